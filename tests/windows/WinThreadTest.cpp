// WinThreadTest.cpp - the DLL's three calls from several Windows threads at
// once (CreateThread), as a host with worker threads makes them.  One
// document per process stays the rule: an open while another document is
// open fails, and the pages of every thread land in the open document in
// the order the calls run.
//
//     win_thread_test.exe FOLDER     (an empty folder for the documents)
//
// Afterwards every document in FOLDER is either the header line alone or
// a complete PDF, and the pages in them are exactly the page calls that
// returned 1.  The program checks what it can without a PDF reader (the
// counts, the last line) and prints the complete documents' names, one a
// line after "complete:", for threads.sh to hand to qpdf.  Prints
// "N passed, N failed"; exits 1 on a failure.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OrvImgPDF.h"
#include "WinFiles.h"

namespace {

constexpr int THREADS = 4, ROUNDS = 40, PAGES = 3;
const IMGFILE_INFO JPEG = {IMGFILE_TYPE_JPEG, 64, 48, 72, 72};

std::string g_strFolder;
std::string g_strImage;
volatile LONG g_cOpened = 0, g_cPages = 0, g_cClosed = 0;

std::string DocumentPath(int nThread, int nRound)
{
    return g_strFolder + "\\t" + std::to_string(nThread) + "-" + std::to_string(nRound) + ".pdf";
}

DWORD WINAPI Hammer(LPVOID pParam)
{
    int nThread = static_cast<int>(reinterpret_cast<INT_PTR>(pParam));
    for (int r = 0; r < ROUNDS; r++) {
        InterlockedExchangeAdd(&g_cOpened, OrvImgPdfOpen(DocumentPath(nThread, r).c_str()));
        for (int p = 0; p < PAGES; p++)
            InterlockedExchangeAdd(&g_cPages, OrvImgPdfFileWrite(g_strImage.c_str(), &JPEG));
        InterlockedExchangeAdd(&g_cClosed, OrvImgPdfClose());
    }
    return 0;
}

// Copies the test JPEG into the folder.
bool WriteImage(const std::string &path, const std::string &source)
{
    std::string bytes = ReadBytes(source);
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD cbWritten = 0;
    bool bOk = bytes != "<none>" && hFile != INVALID_HANDLE_VALUE &&
               WriteFile(hFile, bytes.data(), static_cast<DWORD>(bytes.size()), &cbWritten, nullptr) &&
               cbWritten == bytes.size();
    if (hFile != INVALID_HANDLE_VALUE)
        CloseHandle(hFile);
    return bOk;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::printf("usage: win_thread_test.exe FOLDER JPEG\n0 passed, 1 failed\n");
        return 1;
    }
    g_strFolder = argv[1];
    g_strImage = g_strFolder + "\\page.jpg";
    if (!WriteImage(g_strImage, argv[2])) {
        std::printf("FAIL cannot copy %s\n0 passed, 1 failed\n", argv[2]);
        return 1;
    }

    HANDLE ahThreads[THREADS];
    for (int t = 0; t < THREADS; t++)
        ahThreads[t] = CreateThread(nullptr, 0, Hammer, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(t)), 0, nullptr);
    WaitForMultipleObjects(THREADS, ahThreads, TRUE, INFINITE);
    for (HANDLE hThread : ahThreads)
        CloseHandle(hThread);

    int cFailed = 0;
    int cDocuments = 0, cInDocuments = 0;
    std::vector<std::string> complete;
    for (int t = 0; t < THREADS; t++) {
        for (int r = 0; r < ROUNDS; r++) {
            std::string path = DocumentPath(t, r);
            std::string bytes = ReadBytes(path);
            if (bytes == "<none>")
                continue;
            cDocuments++;
            if (bytes == "%PDF-1.3\r\n")
                continue;
            size_t at = bytes.rfind("/Count ");
            bool bEnds = bytes.size() >= 7 && bytes.compare(bytes.size() - 7, 7, "%%EOF\r\n") == 0;
            if (at == std::string::npos || !bEnds) {
                std::printf("  %s is neither the header line nor a complete document\n", path.c_str());
                cFailed++;
                continue;
            }
            cInDocuments += std::atoi(bytes.c_str() + at + 7);
            complete.push_back(path);
        }
    }
    if (g_cOpened == 0 || cDocuments != g_cOpened) {
        std::printf("  %ld opens returned 1, %d documents were made\n", g_cOpened, cDocuments);
        cFailed++;
    }
    if (cInDocuments != g_cPages) {
        std::printf("  %ld page calls returned 1, the documents hold %d pages\n", g_cPages, cInDocuments);
        cFailed++;
    }
    if (OrvImgPdfClose() != 0) {
        std::printf("  a document was left open\n");
        cFailed++;
    }
    std::printf("%ld opens, %ld pages, %ld closes returned 1\ncomplete:\n", g_cOpened, g_cPages, g_cClosed);
    for (const std::string &path : complete)
        std::printf("%s\n", path.c_str());
    std::printf("%s ThreadsHammeringOpenPageAndClose\n%d passed, %d failed\n", cFailed ? "FAIL" : "PASS",
                cFailed ? 0 : 1, cFailed ? 1 : 0);
    return cFailed ? 1 : 0;
}
