// HostFileWin.cpp - the host's system calls on Windows.
//
// Paths are in the ANSI code page, as the library takes them, so the ...A
// calls take them as they are.  A file the library holds open (without
// sharing) cannot be removed, so an interruption is only noted here and the
// main flow closes the document before it removes anything.  A private
// folder is held by a handle that does not share deletion, so that no one
// can rename it, or put another in its place, while the run uses it.
//
// Local functions: OnConsoleEvent, ReadUntilFull, FindHeldFolder.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/platform/HostFile.h"
#include "tools/platform/UniqueText.h"

namespace {

// 128 + this is the exit status after an interruption, as on POSIX
// systems: Ctrl-C and Ctrl-Break count as SIGINT, the console's close,
// log-off and shut-down as SIGHUP.
constexpr LONG INTERRUPT_CTRL_C = 2;
constexpr LONG INTERRUPT_CLOSE = 1;

volatile LONG g_nInterrupt = 0;

// ERROR_DISK_QUOTA_EXCEEDED, which the mingw-w64 headers lack.
constexpr DWORD ERROR_QUOTA_EXCEEDED_ON_DISK = 1295;

// The private folders held open: a run makes one.
struct HELD_FOLDER {
    std::string path;
    HANDLE hFolder = INVALID_HANDLE_VALUE;
};
std::array<HELD_FOLDER, 4> g_aHeldFolders;

HELD_FOLDER *FindHeldFolder(const char *pszPath)
{
    for (HELD_FOLDER &folder : g_aHeldFolders) {
        if (folder.hFolder != INVALID_HANDLE_VALUE && folder.path == pszPath)
            return &folder;
    }
    return nullptr;
}

BOOL WINAPI OnConsoleEvent(DWORD dwEvent)
{
    switch (dwEvent) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        InterlockedCompareExchange(&g_nInterrupt, INTERRUPT_CTRL_C, 0);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends as soon as this returns: give the main flow the
        // few seconds the system allows to close the document and clean up;
        // its exit ends this thread too.
        InterlockedCompareExchange(&g_nInterrupt, INTERRUPT_CLOSE, 0);
        Sleep(4500);
        return TRUE;
    default:
        return FALSE;
    }
}

// Reads until cbWant bytes or the end of the file: where the file stands,
// or from *pibAt.  On a handle opened for synchronous reads, the offset in
// an OVERLAPPED structure says where a read starts.
int ReadUntilFull(HANDLE hFile, const uint64_t *pibAt, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError)
{
    char *pDest = static_cast<char *>(pBuffer);
    size_t cbDone = 0;
    *pnError = 0;
    while (cbDone < cbWant) {
        OVERLAPPED at = {};
        if (pibAt != nullptr) {
            uint64_t ibRead = *pibAt + cbDone;
            at.Offset = static_cast<DWORD>(ibRead & 0xFFFFFFFF);
            at.OffsetHigh = static_cast<DWORD>(ibRead >> 32);
        }
        DWORD cbAsk = cbWant - cbDone > 0x40000000 ? 0x40000000 : static_cast<DWORD>(cbWant - cbDone);
        DWORD cbGot = 0;
        if (!ReadFile(hFile, pDest + cbDone, cbAsk, &cbGot, pibAt != nullptr ? &at : nullptr)) {
            DWORD dwError = GetLastError();
            // A read at an offset that starts at or past the end.
            if (dwError == ERROR_HANDLE_EOF)
                break;
            *pnError = static_cast<int>(dwError);
            *pcbRead = cbDone;
            return 0;
        }
        if (cbGot == 0)
            break;
        cbDone += cbGot;
    }
    *pcbRead = cbDone;
    return 1;
}

} // namespace

HOST_ERROR_KIND ClassifyHostError(int nError)
{
    if (nError == HOST_ERROR_FOLDER_REPLACED)
        return HOST_ERROR_REPLACED;
    switch (static_cast<DWORD>(nError)) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return HOST_ERROR_EXISTS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return HOST_ERROR_NOT_FOUND;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return HOST_ERROR_DEVICE_FULL;
    case ERROR_QUOTA_EXCEEDED_ON_DISK:
        return HOST_ERROR_QUOTA;
    case ERROR_FILE_TOO_LARGE:
        return HOST_ERROR_TOO_LARGE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return HOST_ERROR_UNSUPPORTED;
    default:
        return HOST_ERROR_OTHER;
    }
}

std::string DescribeHostError(int nError)
{
    if (nError == HOST_ERROR_FOLDER_REPLACED)
        return "another folder was put in its place";
    char szText[512];
    DWORD cch = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               static_cast<DWORD>(nError), 0, szText, sizeof(szText), nullptr);
    std::string text(szText, cch);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(nError) : text;
}

int HostOpenRegularFile(const char *pszPath, HOSTFILE *phFile, uint64_t *pcbFile, HOST_FILE_KIND *pKind,
                        int *pnError)
{
    *phFile = HOSTFILE_NONE;
    *pnError = 0;
    HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        *pnError = static_cast<int>(GetLastError());
        // The start-up code hands on a pattern that matches nothing as it
        // is, and no Windows name holds * or ?.
        if (std::strpbrk(pszPath, "*?") != nullptr) {
            *pKind = HOST_KIND_NO_MATCH;
            return 0;
        }
        DWORD dwAttributes = GetFileAttributesA(pszPath);
        *pKind = dwAttributes == INVALID_FILE_ATTRIBUTES       ? (ClassifyHostError(*pnError) == HOST_ERROR_NOT_FOUND
                                                                      ? HOST_KIND_MISSING
                                                                      : HOST_KIND_OTHER)
                 : (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? HOST_KIND_FOLDER
                                                                  : HOST_KIND_OTHER;
        return 0;
    }
    switch (GetFileType(hFile)) {
    case FILE_TYPE_DISK:
        *pKind = HOST_KIND_REGULAR;
        break;
    case FILE_TYPE_CHAR:
        *pKind = HOST_KIND_CHAR_DEVICE;
        break;
    case FILE_TYPE_PIPE:
        *pKind = HOST_KIND_FIFO;
        break;
    default:
        *pKind = HOST_KIND_OTHER;
        break;
    }
    LARGE_INTEGER size;
    if (*pKind != HOST_KIND_REGULAR || !GetFileSizeEx(hFile, &size)) {
        if (*pKind == HOST_KIND_REGULAR)
            *pnError = static_cast<int>(GetLastError());
        CloseHandle(hFile);
        return 0;
    }
    *phFile = reinterpret_cast<HOSTFILE>(hFile);
    *pcbFile = static_cast<uint64_t>(size.QuadPart);
    return 1;
}

int HostReadFile(HOSTFILE hFile, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError)
{
    return ReadUntilFull(reinterpret_cast<HANDLE>(hFile), nullptr, pBuffer, cbWant, pcbRead, pnError);
}

int HostReadFileAt(HOSTFILE hFile, uint64_t ibAt, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError)
{
    return ReadUntilFull(reinterpret_cast<HANDLE>(hFile), &ibAt, pBuffer, cbWant, pcbRead, pnError);
}

void HostCloseFile(HOSTFILE hFile)
{
    if (hFile != HOSTFILE_NONE)
        CloseHandle(reinterpret_cast<HANDLE>(hFile));
}

HOST_LOCK HostProbeLock(const char *pszPath)
{
    HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(hFile);
        return HOST_LOCK_FREE;
    }
    DWORD dwError = GetLastError();
    return dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_LOCK_VIOLATION ? HOST_LOCK_HELD
                                                                                 : HOST_LOCK_UNKNOWN;
}

bool HostImageOpensExclusively()
{
    return true;
}

void HostSleep(uint32_t dwMilliseconds)
{
    Sleep(dwMilliseconds);
}

int HostRenameNoReplace(const char *pszFrom, const char *pszTo, int *pnError)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when pszTo exists.
    *pnError = 0;
    if (MoveFileExA(pszFrom, pszTo, 0))
        return 1;
    *pnError = static_cast<int>(GetLastError());
    return 0;
}

int HostMoveByLink(const char *pszFrom, const char *pszTo, int *pnError)
{
    *pnError = 0;
    if (!CreateHardLinkA(pszTo, pszFrom, nullptr)) {
        *pnError = static_cast<int>(GetLastError());
        return 0;
    }
    if (!DeleteFileA(pszFrom))
        *pnError = static_cast<int>(GetLastError());
    return 1;
}

int HostRemoveFile(const char *pszPath, int *pnError)
{
    if (DeleteFileA(pszPath))
        return 1;
    if (pnError != nullptr)
        *pnError = static_cast<int>(GetLastError());
    return 0;
}

int HostRemoveFolder(const char *pszPath, int *pnError)
{
    // The handle that keeps the folder in place would keep it from going.
    if (HELD_FOLDER *pFolder = FindHeldFolder(pszPath)) {
        CloseHandle(pFolder->hFolder);
        pFolder->hFolder = INVALID_HANDLE_VALUE;
    }
    if (RemoveDirectoryA(pszPath))
        return 1;
    if (pnError != nullptr)
        *pnError = static_cast<int>(GetLastError());
    return 0;
}

int HostMakePrivateFolder(const std::string &prefix, std::string *pPath, int *pnError)
{
    HELD_FOLDER *pFree = nullptr;
    for (HELD_FOLDER &folder : g_aHeldFolders) {
        if (folder.hFolder == INVALID_HANDLE_VALUE)
            pFree = &folder;
    }
    if (pFree == nullptr) {
        *pnError = ERROR_TOO_MANY_OPEN_FILES;
        return 0;
    }
    for (int nTry = 0; nTry < 100; nTry++) {
        std::string path = prefix + HostMakeUniqueText();
        if (!CreateDirectoryA(path.c_str(), nullptr)) {
            *pnError = static_cast<int>(GetLastError());
            if (*pnError != ERROR_ALREADY_EXISTS)
                return 0;
            continue;
        }
        // Held without FILE_SHARE_DELETE: no rename or removal while held.
        // A reparse point put in its place in between is opened as itself,
        // and refused.
        HANDLE hFolder = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        if (hFolder == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(hFolder, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (hFolder != INVALID_HANDLE_VALUE)
                CloseHandle(hFolder);
            *pnError = HOST_ERROR_FOLDER_REPLACED;
            return 0;
        }
        pFree->path = path;
        pFree->hFolder = hFolder;
        *pPath = path;
        *pnError = 0;
        return 1;
    }
    return 0;
}

int HostCreateNewFile(const char *pszPath, std::FILE **ppFile, int *pnError)
{
    *ppFile = nullptr;
    *pnError = 0;
    // CREATE_NEW fails on any name that exists, a link's included; no
    // sharing, as the library opens its files.
    HANDLE hFile = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        *pnError = static_cast<int>(GetLastError());
        return 0;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        *pnError = ERROR_TOO_MANY_OPEN_FILES;
        CloseHandle(hFile);
        DeleteFileA(pszPath);
        return 0;
    }
    *ppFile = _fdopen(fd, "wb");
    if (*ppFile == nullptr) {
        *pnError = ERROR_TOO_MANY_OPEN_FILES;
        _close(fd);
        DeleteFileA(pszPath);
        return 0;
    }
    return 1;
}

std::string HostGetHeldPath(const std::string &path)
{
    // A held folder cannot be renamed: its path leads to it.
    return path;
}

size_t HostGetNameMax(const std::string &folder)
{
    (void)folder;
    // NTFS, FAT32's long names, exFAT and ReFS all take 255 UTF-16 units.
    return 255;
}

size_t HostCountNameUnits(const std::string &name)
{
    if (name.empty())
        return 0;
    int cchWide = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    return cchWide > 0 ? static_cast<size_t>(cchWide) : name.size();
}

const char *HostGetNameUnit()
{
    return "characters";
}

std::string HostMakeUniqueText()
{
    static uint64_t s_qwState = 0;
    if (s_qwState == 0) {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        s_qwState = static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^ 1;
    }
    return StepUniqueText(&s_qwState);
}

std::string HostGetTempFolder()
{
    char szPath[MAX_PATH + 2];
    DWORD cch = GetTempPathA(sizeof(szPath), szPath);
    std::string folder = cch > 0 && cch < sizeof(szPath) ? std::string(szPath, cch) : std::string(".");
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

void HostInstallInterruptHandlers(void (*pfnCleanup)())
{
    // The handler only notes the event; pfnCleanup is for the main flow's
    // own way out.
    (void)pfnCleanup;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int HostTakeInterrupt()
{
    return static_cast<int>(g_nInterrupt);
}

void HostHoldInterrupts()
{
}

void HostReleaseInterrupts()
{
}

int HostGetFreeSpace(const char *pszFolder, uint64_t *pcbFree)
{
    ULARGE_INTEGER cbAvailable;
    if (!GetDiskFreeSpaceExA(pszFolder[0] != '\0' ? pszFolder : nullptr, &cbAvailable, nullptr, nullptr))
        return 0;
    *pcbFree = cbAvailable.QuadPart;
    return 1;
}

int HostProbeWrite(const char *pszPath, uint32_t cb, int *pnError)
{
    *pnError = 0;
    HANDLE hFile = CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        *pnError = static_cast<int>(GetLastError());
        return 0;
    }
    static const char s_abZeros[4096] = {};
    uint32_t cbDone = 0;
    while (cbDone < cb && *pnError == 0) {
        DWORD cbAsk = cb - cbDone < sizeof(s_abZeros) ? cb - cbDone : static_cast<DWORD>(sizeof(s_abZeros));
        DWORD cbPut = 0;
        if (!WriteFile(hFile, s_abZeros, cbAsk, &cbPut, nullptr))
            *pnError = static_cast<int>(GetLastError());
        else if (cbPut == 0)
            *pnError = ERROR_DISK_FULL;
        cbDone += cbPut;
    }
    CloseHandle(hFile);
    DeleteFileA(pszPath);
    return *pnError == 0 ? 1 : 0;
}

int HostGetFileSizeLimit(uint64_t *pcbLimit)
{
    (void)pcbLimit;
    return 0;
}

int HostOpenStandardStreams(uint32_t *pfClosed)
{
    // The library's files are handles of their own, which never take the
    // place of a standard stream.
    *pfClosed = 0;
    return 1;
}

bool HostIsTerminal(int nStream)
{
    return _isatty(nStream) != 0;
}

void HostSetBinaryOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

int HostWriteStandardOutput(const void *pData, size_t cb, int *pnError)
{
    HANDLE hOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    const char *pSource = static_cast<const char *>(pData);
    size_t cbDone = 0;
    *pnError = 0;
    while (cbDone < cb) {
        DWORD cbAsk = cb - cbDone > 0x40000000 ? 0x40000000 : static_cast<DWORD>(cb - cbDone);
        DWORD cbPut = 0;
        if (!WriteFile(hOutput, pSource + cbDone, cbAsk, &cbPut, nullptr) || cbPut == 0) {
            *pnError = static_cast<int>(GetLastError());
            return 0;
        }
        cbDone += cbPut;
    }
    return 1;
}

bool HostIsHelpSwitch(const char *pszArg)
{
    return std::strcmp(pszArg, "/?") == 0;
}

std::string HostDescribeTempFolder()
{
    return HostGetTempFolder();
}
