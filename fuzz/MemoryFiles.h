// MemoryFiles.h - the file layer held in memory, for the fuzz targets: the
// library's sources run on it in place of the system's, so an input costs
// no system call and leaves nothing on disk.
//
// It keeps the file layer's rules (FileApi.h): a create fails on an
// existing name, an open fails on a missing file and on one that is open
// already, seeks beyond 0x7FFFFFFF fail, reads stop at the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Forgets every file and handle.
void ResetMemoryFiles();

// Makes pszPath a file holding the cb bytes at pData.
void PutMemoryFile(const char *pszPath, const uint8_t *pData, size_t cb);

// The bytes of pszPath; "" when there is no such file.
std::string GetMemoryFile(const char *pszPath);

// Handles not closed yet.
int CountOpenMemoryHandles();
