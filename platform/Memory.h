// Memory.h - the library's heap: every allocation it makes goes through
// MemAlloc, so that there is one place to account for them.
#pragma once

#include <cstddef>
#include <memory>

// A block of cb bytes, or null when no memory is left.
void *MemAlloc(size_t cb);
void MemFree(void *pBlock);

struct MemDeleter {
    void operator()(void *pBlock) const { MemFree(pBlock); }
};

// Owns a heap block and releases it on every path out of its scope.
template <typename T>
using MemPtr = std::unique_ptr<T, MemDeleter>;

template <typename T>
MemPtr<T> MemNew()
{
    return MemPtr<T>(static_cast<T *>(MemAlloc(sizeof(T))));
}
