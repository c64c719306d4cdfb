// HostFile.h - the system calls of orvimgpdf beyond the library's: its own
// reading of image files, lock probing, publishing by a rename that never
// replaces, removing what it made, interrupt handlers, a private temporary
// folder and the files made in it, and telling a full device from other
// write errors.
//
// HostFilePosix.cpp and HostFileWin.cpp implement it side by side, as
// NativePathPosix.cpp and NativePathWin.cpp do NativePath.h; nothing
// outside tools/platform/ knows which system it is built for.  Every call
// that can fail returns 1 or 0; where a caller needs to know why, the
// system's error number (errno, or GetLastError on Windows) comes back in
// *pnError, to be put in words by ClassifyHostError and DescribeHostError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A file opened by the host itself: a descriptor, or a Windows HANDLE.
typedef intptr_t HOSTFILE;
constexpr HOSTFILE HOSTFILE_NONE = -1;

// What a path names.
enum HOST_FILE_KIND : uint32_t {
    HOST_KIND_MISSING,
    HOST_KIND_REGULAR,
    HOST_KIND_FOLDER,
    HOST_KIND_FIFO,
    HOST_KIND_CHAR_DEVICE,
    HOST_KIND_BLOCK_DEVICE,
    HOST_KIND_SOCKET,
    HOST_KIND_OTHER,
    HOST_KIND_NO_MATCH, // Windows: a wildcard pattern that matched no file,
                        // which the program was given as it is
};

// The errors the host's messages name on their own.
enum HOST_ERROR_KIND : uint32_t {
    HOST_ERROR_OTHER,
    HOST_ERROR_EXISTS,
    HOST_ERROR_NOT_FOUND,
    HOST_ERROR_DEVICE_FULL, // ENOSPC; ERROR_DISK_FULL
    HOST_ERROR_QUOTA,       // EDQUOT; ERROR_NOT_ENOUGH_QUOTA
    HOST_ERROR_TOO_LARGE,   // EFBIG: beyond the process's file-size limit
    HOST_ERROR_UNSUPPORTED, // the file system cannot do what was asked
    HOST_ERROR_REPLACED,    // HOST_ERROR_FOLDER_REPLACED
};

// The host's own error number, beside the system's: a private folder's name
// no longer leads to the folder made (another user renamed something of
// theirs into its place, as it was made or later).
constexpr int HOST_ERROR_FOLDER_REPLACED = -1;

HOST_ERROR_KIND ClassifyHostError(int nError);
// The system's own words for the error.
std::string DescribeHostError(int nError);

// --- reading image files -----------------------------------------------

// Opens pszPath for reading without waiting for anything (a FIFO without a
// writer, a device) and accepts it only when it is a regular file.  1 with
// *phFile and *pcbFile; 0 with *pKind saying what the path names and
// *pnError the open's error (0 when the path was opened but is no regular
// file).
int HostOpenRegularFile(const char *pszPath, HOSTFILE *phFile, uint64_t *pcbFile, HOST_FILE_KIND *pKind,
                        int *pnError);

// Reads until cbWant bytes or the end of the file; the count in *pcbRead.
int HostReadFile(HOSTFILE hFile, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError);

// The same from byte ibAt of the file, wherever the last read left it.
int HostReadFileAt(HOSTFILE hFile, uint64_t ibAt, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError);

void HostCloseFile(HOSTFILE hFile);

// --- the library's lock --------------------------------------------------

enum HOST_LOCK : uint32_t {
    HOST_LOCK_FREE,    // the library's exclusive open would succeed now
    HOST_LOCK_HELD,    // another open file holds the lock
    HOST_LOCK_UNKNOWN, // the file could not be opened to tell
};

// Takes the lock the library takes on an image (flock LOCK_EX|LOCK_NB; an
// open with share mode 0 on Windows) and releases it at once.
HOST_LOCK HostProbeLock(const char *pszPath);

// Whether the library's open of an image fails while the host has the
// file open itself: true on Windows, where it opens with share mode 0; on
// POSIX systems its lock is advisory, and the host's reads take none.
bool HostImageOpensExclusively();

void HostSleep(uint32_t dwMilliseconds);

// --- publishing and cleaning up ------------------------------------------

// Moves pszFrom to pszTo in the same folder, never replacing a file that
// exists under pszTo (then 0 with an error of kind HOST_ERROR_EXISTS).
// Where the file system has no such rename, HostMoveByLink does it.
int HostRenameNoReplace(const char *pszFrom, const char *pszTo, int *pnError);

// The same by a hard link to pszTo, which fails when the name exists, then
// removing pszFrom.  1 once pszTo is in place, even if pszFrom could not be
// removed (then *pnError is that error, else 0).
int HostMoveByLink(const char *pszFrom, const char *pszTo, int *pnError);

// Remove a file, or an empty folder; 0 with *pnError (when given) on
// failure.  Safe to call from a signal handler.  A file in a private folder
// (HostMakePrivateFolder) is removed through the folder's handle, and
// removing the folder lets go of the handle; a private folder whose name
// leads elsewhere now is not removed (HOST_ERROR_FOLDER_REPLACED).
int HostRemoveFile(const char *pszPath, int *pnError = nullptr);
int HostRemoveFolder(const char *pszPath, int *pnError = nullptr);

// Creates a new folder readable by its owner only, named prefix and six
// characters that make it unique, and holds it open: the files made in it
// later (HostCreateNewFile) are made in this very folder, even if another
// user who may rename entries of its parent (a TMPDIR without the sticky
// bit) moves it away and puts a folder of theirs in its place.  The folder
// is checked once it is held: a folder of its owner's, for its owner alone,
// empty; one taken over in between (0 with HOST_ERROR_FOLDER_REPLACED) is
// left as it is.  On Windows the handle keeps the folder from being renamed
// or removed until HostRemoveFolder.
int HostMakePrivateFolder(const std::string &prefix, std::string *pPath, int *pnError);

// Creates the new file pszPath for writing, never opening a name that
// exists (a symbolic link included), readable by its owner only; inside a
// private folder it is made through the folder's handle.  1 with *ppFile,
// a stream that writes to it; 0 with *pnError.
int HostCreateNewFile(const char *pszPath, std::FILE **ppFile, int *pnError);

// The path by which another component (the library) reaches the file
// pszPath: for a file in a private folder on Linux, one through the
// folder's descriptor (/proc/self/fd/N/NAME), which no rename of the
// folder's name can lead elsewhere; else pszPath itself.
std::string HostGetHeldPath(const std::string &path);

// The longest name a file in folder may have, in the units of
// HostCountNameUnits: the file system's limit, or 255 when it cannot be
// asked.
size_t HostGetNameMax(const std::string &folder);
// The length of a file name as the file system counts it: bytes on POSIX
// systems, UTF-16 units on Windows; and the word for them in a message.
size_t HostCountNameUnits(const std::string &name);
const char *HostGetNameUnit();

// Six characters from [0-9a-z] for a temporary name, different at each
// call and in each process.  Not secret: every temporary file is created
// with an open that fails when the name exists.
std::string HostMakeUniqueText();

// The folder for temporary files: TMPDIR, else /tmp; GetTempPath on Windows.
// Without a trailing separator.
std::string HostGetTempFolder();

// --- interruptions -------------------------------------------------------

// Installs, once, a handler for every signal whose default action ends the
// process (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGALRM, SIGUSR1,
// SIGXCPU, the real-time signals, the faults ...; all but SIGKILL, which no
// program can catch) that calls pfnCleanup, then ends the process as the
// signal would (status 128+signal); pfnCleanup must be async-signal-safe.
// A signal ignored or handled by someone else when the run starts (nohup,
// a sanitizer's runtime) is left so.  A write beyond the file-size limit
// then fails with an error instead of ending the process.  On Windows
// Ctrl-C, Ctrl-Break and the console's close are taken instead, and only
// noted: the main flow acts on them through HostTakeInterrupt, since files
// the library holds open cannot be removed there.
void HostInstallInterruptHandlers(void (*pfnCleanup)());

// The signal number of an interruption noted for the main flow, else 0.
// Only Windows notes any: on POSIX systems the handler itself ends the
// process.
int HostTakeInterrupt();

// Delays interruptions between these two calls, so that a file and its
// place on the cleanup list come into being together.  (The faults the
// run's own code could cause, SIGSEGV and the like, are not held.)
void HostHoldInterrupts();
void HostReleaseInterrupts();

// --- telling a full device from other errors -----------------------------

// Bytes the caller may still write on the device holding pszFolder.
int HostGetFreeSpace(const char *pszFolder, uint64_t *pcbFree);

// Creates pszPath (which must not exist), writes cb bytes to it and removes
// it: 1 when all that worked, else 0 with the first error.
int HostProbeWrite(const char *pszPath, uint32_t cb, int *pnError);

// 1 with the largest size the process may give a file, when it is limited.
int HostGetFileSizeLimit(uint64_t *pcbLimit);

// --- the console ---------------------------------------------------------

// Once, before anything is opened: standard input, output and error that
// the run was started without (a shell's 2>&-) are opened on the null
// device, so that no file the run opens takes their place, where messages
// would be written into it.  1 with *pfClosed saying which were closed
// (bit 0 input, bit 1 output, bit 2 error); 0 when one was closed and the
// null device could not be opened.
int HostOpenStandardStreams(uint32_t *pfClosed);

// nStream 1: standard output, 2: standard error.
bool HostIsTerminal(int nStream);

// Standard output takes bytes as they are (no CR added on Windows).
void HostSetBinaryOutput();
// Writes every byte to standard output.
int HostWriteStandardOutput(const void *pData, size_t cb, int *pnError);

// --- the system's conventions ---------------------------------------------

// The system's own way to ask a program for its usage: "/?" on Windows;
// none elsewhere, where "/?" is a path.
bool HostIsHelpSwitch(const char *pszArg);

// The temporary folder as --help names it: on Windows the folder itself
// (GetTempPath); elsewhere "TMPDIR", which the user sets.
std::string HostDescribeTempFolder();
