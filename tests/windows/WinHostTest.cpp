// WinHostTest.cpp - a Windows host of OrvImgPDF.dll.  It loads the DLL as
// host programs do (LoadLibraryA, GetProcAddress), makes documents with it
// and checks what a host sees on Windows: the bytes written, the call
// sequence, the exclusive opens that kernel32's share mode 0 gives, the
// effect of unloading, and the version resource.
//
//     win_host_test.exe [DLL]        (default: OrvImgPDF.dll, found as
//                                     Windows finds a host's DLLs)
//
// Works in the folder win_host_test.tmp under the current one.  Prints one
// PASS or FAIL line per test and "N passed, N failed"; exits 1 on a failure.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/OrvImgPDF.h"
#include "tests/support/DocumentCases.h"
#include "tests/windows/WinFiles.h"

namespace {

typedef int(ORVIMGPDF_CALL *PFN_ORVIMGPDFOPEN)(const char *);
typedef int(ORVIMGPDF_CALL *PFN_ORVIMGPDFFILEWRITE)(const char *, const IMGFILE_INFO *);
typedef int(ORVIMGPDF_CALL *PFN_ORVIMGPDFCLOSE)(void);

// --- checks -------------------------------------------------------------

bool g_bTestFailed = false;

void Check(bool bOk, const char *pszWhat, int nLine)
{
    if (!bOk) {
        std::printf("  line %d: %s\n", nLine, pszWhat);
        g_bTestFailed = true;
    }
}
#define CHECK(expr) Check((expr), #expr, __LINE__)

// --- the DLL --------------------------------------------------------------

std::string g_strDllName = "OrvImgPDF.dll";
HMODULE g_hDll = nullptr;
PFN_ORVIMGPDFOPEN g_pfnOpen = nullptr;
PFN_ORVIMGPDFFILEWRITE g_pfnFileWrite = nullptr;
PFN_ORVIMGPDFCLOSE g_pfnClose = nullptr;

template <typename PFN> PFN GetCall(const char *pszName)
{
    // GetProcAddress gives a generic function pointer; the detour through
    // void (*)(void) says the cast to the call's real type is meant.
    return reinterpret_cast<PFN>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(g_hDll, pszName)));
}

bool LoadDll()
{
    g_hDll = LoadLibraryA(g_strDllName.c_str());
    if (g_hDll == nullptr)
        return false;
    g_pfnOpen = GetCall<PFN_ORVIMGPDFOPEN>("OrvImgPdfOpen");
    g_pfnFileWrite = GetCall<PFN_ORVIMGPDFFILEWRITE>("OrvImgPdfFileWrite");
    g_pfnClose = GetCall<PFN_ORVIMGPDFCLOSE>("OrvImgPdfClose");
    return g_pfnOpen != nullptr && g_pfnFileWrite != nullptr && g_pfnClose != nullptr;
}

int Open(const std::string &path) { return g_pfnOpen(path.c_str()); }
int FileWrite(const std::string &path, const IMGFILE_INFO &info)
{
    return g_pfnFileWrite(path.c_str(), &info);
}
int Close() { return g_pfnClose(); }

// --- files ----------------------------------------------------------------

const char *const WORK_DIR = "win_host_test.tmp";

std::string Path(const std::string &name) { return std::string(WORK_DIR) + "\\" + name; }

// Empties the work folder, or makes it.  Files still held open by an
// earlier run's leaked handles are gone once that process has ended.
void ClearWorkDir()
{
    CreateDirectoryA(WORK_DIR, nullptr);
    WIN32_FIND_DATAA find;
    HANDLE hFind = FindFirstFileA(Path("*").c_str(), &find);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            DeleteFileA(Path(find.cFileName).c_str());
        else if (find.cFileName[0] != '.')
            RemoveDirectoryA(Path(find.cFileName).c_str());
    } while (FindNextFileA(hFind, &find));
    FindClose(hFind);
}

bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's size from its directory entry, which can be had while the
// file is held without sharing; -1 if there is no such file.
long long FileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return static_cast<long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD cbWritten = 0;
    bool bOk = hFile != INVALID_HANDLE_VALUE &&
               WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten,
                         nullptr) &&
               cbWritten == bytes.size();
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    CHECK(bOk);
}

// Another open of the file, as any other program would try it: 1 if it
// succeeded (and was closed again), 0 if it failed with a sharing
// violation, -1 if it failed otherwise.
int TryOpen(const std::string &path, DWORD dwAccess, DWORD dwShare)
{
    HANDLE hFile = CreateFileA(path.c_str(), dwAccess, dwShare, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? 0 : -1;
    CloseHandle(hFile);
    return 1;
}

const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// --- documents ------------------------------------------------------------

// Makes pdf from nPages copies of jpeg; true if every call returned 1.
bool MakeDocument(const std::string &pdf, const std::string &jpeg, int nPages)
{
    bool bOk = Open(pdf) == 1;
    for (int i = 0; i < nPages; i++)
        bOk = FileWrite(jpeg, LETTER_JPEG) == 1 && bOk;
    return Close() == 1 && bOk;
}

// --- tests ----------------------------------------------------------------

// The call sequences of the Linux document tests, from the same table.
void TestDocumentCases()
{
    const DOC_HOST host = {
        [](const std::string &path) { return Open(path); },
        [](const std::string &path, const IMGFILE_INFO &info) { return FileWrite(path, info); },
        [] { return Close(); },
        [](const std::string &path) { return FileExists(path); },
        [](const std::string &path) { return FileSize(path); },
        [](const std::string &path) { return ReadBytes(path); },
        [](const std::string &path, const std::string &bytes) { WriteBytes(path, bytes); },
    };
    for (const DOC_CASE &c : DocumentCases()) {
        ClearWorkDir();
        for (const std::string &failure : RunDocumentCase(c, host, Path)) {
            std::printf("  %s: %s\n", c.pszName, failure.c_str());
            g_bTestFailed = true;
        }
        Close();
    }
}

void TestCreateNewLeavesFilesAlone()
{
    // A read-only file is neither opened for writing nor changed (an
    // existing file is a document case).
    std::string readOnly = Path("readonly.pdf");
    WriteBytes(readOnly, "read-only bytes");
    CHECK(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    CHECK(Open(readOnly) == 0);
    CHECK(ReadBytes(readOnly) == "read-only bytes");
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    CHECK(Open(Path("no such folder\\out.pdf")) == 0);
    CHECK(Open(Path("")) == 0); // the work folder itself
    CHECK(Close() == 0);        // none of these opened a document
}

void TestOutputIsHeldWithoutSharing()
{
    std::string jpeg = Path("page.jpg");
    WriteBytes(jpeg, HundredBytes());
    std::string pdf = Path("out.pdf");
    CHECK(Open(pdf) == 1);

    // While the document is open no other handle can be had on its file,
    // however much that handle would share.
    CHECK(TryOpen(pdf, GENERIC_READ, SHARE_ALL) == 0);
    CHECK(TryOpen(pdf, GENERIC_WRITE, SHARE_ALL) == 0);
    CHECK(TryOpen(pdf, GENERIC_READ, 0) == 0);
    CHECK(FileWrite(jpeg, LETTER_JPEG) == 1);
    CHECK(TryOpen(pdf, GENERIC_READ, SHARE_ALL) == 0);

    CHECK(Close() == 1);
    CHECK(TryOpen(pdf, GENERIC_READ, 0) == 1);
    CHECK(ReadBytes(pdf) == OnePageDocument());
}

void TestImagesTheLibraryCannotHoldAreRefused()
{
    std::string jpeg = Path("page.jpg");
    WriteBytes(jpeg, HundredBytes());
    std::string folder = Path("folder");
    CHECK(CreateDirectoryA(folder.c_str(), nullptr));
    std::string pdf = Path("out.pdf");
    CHECK(Open(pdf) == 1);

    // Not a file the library can open alone for reading.
    CHECK(FileWrite(Path("missing.jpg"), LETTER_JPEG) == 0);
    CHECK(FileWrite(folder, LETTER_JPEG) == 0);
    CHECK(FileWrite(pdf, LETTER_JPEG) == 0); // the open output itself

    // Only disk files: not a device, nor a pipe (whose reads would wait for
    // its server to write).
    CHECK(FileWrite("NUL", LETTER_JPEG) == 0);
    CHECK(FileWrite("COM1", LETTER_JPEG) == 0);
    const char *pszPipe = "\\\\.\\pipe\\orvimgpdf-test";
    HANDLE hPipe = CreateNamedPipeA(pszPipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                    4096, 4096, 0, nullptr);
    CHECK(hPipe != INVALID_HANDLE_VALUE);
    CHECK(FileWrite(pszPipe, LETTER_JPEG) == 0);
    if (hPipe != INVALID_HANDLE_VALUE)
        CloseHandle(hPipe);

    // The host holds the image: the library's open, which shares nothing,
    // fails whatever the host's handle shares.
    struct Held {
        const char *pszHow;
        DWORD dwAccess;
        DWORD dwShare;
    };
    const Held held[] = {
        {"read, sharing nothing", GENERIC_READ, 0},
        {"read, sharing reads", GENERIC_READ, FILE_SHARE_READ},
        {"read, sharing everything", GENERIC_READ, SHARE_ALL},
        {"write, sharing everything", GENERIC_WRITE, SHARE_ALL},
    };
    for (const Held &h : held) {
        HANDLE hHost = CreateFileA(jpeg.c_str(), h.dwAccess, h.dwShare, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        CHECK(hHost != INVALID_HANDLE_VALUE);
        int nResult = FileWrite(jpeg, LETTER_JPEG);
        if (nResult != 0)
            std::printf("  held by the host (%s): page call returned %d\n", h.pszHow, nResult);
        CHECK(nResult == 0);
        CloseHandle(hHost);
    }

    // Once the host lets go the image is taken, and the refused calls left
    // nothing in the document.
    CHECK(FileWrite(jpeg, LETTER_JPEG) == 1);
    CHECK(Close() == 1);
    CHECK(ReadBytes(pdf) == OnePageDocument());
}

void TestUnloadLeavesTheDocumentAsItIs()
{
    std::string jpeg = Path("page.jpg");
    WriteBytes(jpeg, HundredBytes());
    std::string pdf = Path("abandoned.pdf");
    CHECK(Open(pdf) == 1);
    CHECK(FileWrite(jpeg, LETTER_JPEG) == 1);
    CHECK(FileSize(pdf) == 598); // the header line and one page's objects

    // Unloaded with the document open: it is neither completed nor closed,
    // so its file keeps what was written and stays held.
    CHECK(FreeLibrary(g_hDll));
    CHECK(GetModuleHandleA(g_strDllName.c_str()) == nullptr);
    CHECK(FileSize(pdf) == 598);
    CHECK(TryOpen(pdf, GENERIC_READ, SHARE_ALL) == 0);

    // Loaded again, the library starts with no document open.
    CHECK(LoadDll());
    if (g_hDll == nullptr)
        return;
    CHECK(Close() == 0);
    CHECK(MakeDocument(Path("after.pdf"), jpeg, 1));
    CHECK(ReadBytes(Path("after.pdf")) == OnePageDocument());
}

std::string VersionString(const std::vector<char> &info, const char *pszName)
{
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + pszName;
    void *pValue = nullptr;
    UINT cchValue = 0;
    if (!VerQueryValueA(info.data(), query.c_str(), &pValue, &cchValue) || pValue == nullptr)
        return "<none>";
    return static_cast<const char *>(pValue);
}

void TestVersionResource()
{
    char szPath[MAX_PATH];
    DWORD cchPath = GetModuleFileNameA(g_hDll, szPath, MAX_PATH);
    CHECK(cchPath > 0 && cchPath < MAX_PATH);
    DWORD dwHandle = 0;
    DWORD cbInfo = GetFileVersionInfoSizeA(szPath, &dwHandle);
    CHECK(cbInfo > 0);
    if (cbInfo == 0)
        return;
    std::vector<char> info(cbInfo);
    CHECK(GetFileVersionInfoA(szPath, 0, cbInfo, info.data()));

    void *pFixed = nullptr;
    UINT cbFixed = 0;
    CHECK(VerQueryValueA(info.data(), "\\", &pFixed, &cbFixed));
    CHECK(cbFixed >= sizeof(VS_FIXEDFILEINFO));
    if (pFixed == nullptr || cbFixed < sizeof(VS_FIXEDFILEINFO))
        return;
    // The project's version, which the build passes on, with a fourth
    // number of 0.
    const DWORD dwVersionMS = MAKELONG(ORVIMGPDF_PROJECT_VERSION_MINOR, ORVIMGPDF_PROJECT_VERSION_MAJOR);
    const DWORD dwVersionLS = MAKELONG(0, ORVIMGPDF_PROJECT_VERSION_PATCH);
    const std::string versionText = std::to_string(ORVIMGPDF_PROJECT_VERSION_MAJOR) + "." +
                                    std::to_string(ORVIMGPDF_PROJECT_VERSION_MINOR) + "." +
                                    std::to_string(ORVIMGPDF_PROJECT_VERSION_PATCH) + ".0";
    const VS_FIXEDFILEINFO *pVersion = static_cast<const VS_FIXEDFILEINFO *>(pFixed);
    CHECK(pVersion->dwSignature == VS_FFI_SIGNATURE);
    CHECK(pVersion->dwFileVersionMS == dwVersionMS && pVersion->dwFileVersionLS == dwVersionLS);
    CHECK(pVersion->dwProductVersionMS == dwVersionMS && pVersion->dwProductVersionLS == dwVersionLS);
    CHECK(pVersion->dwFileType == VFT_DLL);

    CHECK(VersionString(info, "FileVersion") == versionText);
    CHECK(VersionString(info, "ProductVersion") == versionText);
    CHECK(VersionString(info, "InternalName") == "OrvImgPDF");
    CHECK(VersionString(info, "OriginalFilename") == "OrvImgPDF.dll");
    CHECK(VersionString(info, "ProductName").find("OrvImgPDF") == 0);
    CHECK(VersionString(info, "FileDescription").find("PDF") != std::string::npos);
}

// Images are read by position: an empty JPEG, whose first read lies at
// the end of the file (where kernel32 fails the read with ERROR_HANDLE_EOF
// rather than give no bytes), goes in with no data, and a JPEG of three
// copy blocks goes in byte for byte.
void TestImagesAreReadByPosition()
{
    const std::string pdf = Path("read.pdf"), empty = Path("empty.jpg"), big = Path("big.jpg");
    std::string bigBytes(600000, '\0');
    for (size_t i = 0; i < bigBytes.size(); i++)
        bigBytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteBytes(empty, "");
    WriteBytes(big, bigBytes);
    CHECK(Open(pdf) == 1);
    CHECK(FileWrite(empty, LETTER_JPEG) == 1);
    CHECK(FileWrite(big, LETTER_JPEG) == 1);
    CHECK(Close() == 1);
    const std::string document = ReadBytes(pdf);
    CHECK(document.find("/Length 0\r\n") != std::string::npos);
    CHECK(document.find("stream\r\n\r\nendstream") != std::string::npos);
    CHECK(document.find("stream\r\n" + bigBytes + "\r\nendstream") != std::string::npos);
}

struct Test {
    const char *pszName;
    void (*pfnRun)();
};

const Test TESTS[] = {
    {"DocumentCases", TestDocumentCases},
    {"CreateNewLeavesFilesAlone", TestCreateNewLeavesFilesAlone},
    {"OutputIsHeldWithoutSharing", TestOutputIsHeldWithoutSharing},
    {"ImagesTheLibraryCannotHoldAreRefused", TestImagesTheLibraryCannotHoldAreRefused},
    {"VersionResource", TestVersionResource},
    {"UnloadLeavesTheDocumentAsItIs", TestUnloadLeavesTheDocumentAsItIs},
    {"ImagesAreReadByPosition", TestImagesAreReadByPosition},
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        g_strDllName = argv[1];
    if (!LoadDll()) {
        std::printf("FAIL cannot load %s and its three calls (error %lu)\n",
                    g_strDllName.c_str(), GetLastError());
        std::printf("0 passed, 1 failed\n");
        return 1;
    }

    int nPassed = 0;
    int nFailed = 0;
    for (const Test &test : TESTS) {
        ClearWorkDir();
        g_bTestFailed = false;
        test.pfnRun();
        // No test leaves a document open for the next one.
        if (g_hDll != nullptr && g_pfnClose() != 0) {
            std::printf("  a document was left open\n");
            g_bTestFailed = true;
        }
        std::printf("%s %s\n", g_bTestFailed ? "FAIL" : "PASS", test.pszName);
        (g_bTestFailed ? nFailed : nPassed)++;
        std::fflush(stdout);
        if (g_hDll == nullptr)
            break;
    }
    ClearWorkDir();
    RemoveDirectoryA(WORK_DIR);
    std::printf("%d passed, %d failed\n", nPassed, nFailed);
    return nFailed == 0 ? 0 : 1;
}
