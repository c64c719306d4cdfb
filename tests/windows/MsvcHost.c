/*
 * MsvcHost.c - a host of OrvImgPDF.dll built as programs of the Microsoft
 * toolchain's ABI are: compiled by clang for *-pc-windows-msvc and linked by
 * lld-link against OrvImgPDF.lib, with kernel32 as its only other import
 * and no C runtime at all (so none of the compiler's or the system's C
 * library hides a calling-convention or import-library fault).
 *
 * In the current folder it makes worked.pdf of the image worked.jpg,
 * 1728 x 2200 pixels at 200 dpi, through the three calls of OrvImgPDF.h,
 * and prints "open R", "page R" and "close R".  Exits 0 when every call
 * returned 1.
 */
#include "OrvImgPDF.h"

/* The kernel32 calls used, declared here: there is no Windows SDK. */
typedef void *HANDLE;
__declspec(dllimport) HANDLE __stdcall GetStdHandle(unsigned long nStdHandle);
__declspec(dllimport) int __stdcall WriteFile(HANDLE hFile, const void *pBuffer, unsigned long cbWrite,
                                              unsigned long *pcbWritten, void *pOverlapped);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int uExitCode);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)

static void PrintResult(const char *pszCall, int nResult)
{
    char szLine[16];
    unsigned long cb = 0, cbWritten;
    while (pszCall[cb] != '\0') {
        szLine[cb] = pszCall[cb];
        cb++;
    }
    szLine[cb++] = ' ';
    szLine[cb++] = nResult >= 0 && nResult <= 9 ? (char)('0' + nResult) : '?';
    szLine[cb++] = '\n';
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), szLine, cb, &cbWritten, 0);
}

/* The program's entry point: the loader calls it with no C runtime set up. */
void MsvcHostMain(void)
{
    IMGFILE_INFO info;
    int bOpen, bPage, bClose;
    info.dwFileType = IMGFILE_TYPE_JPEG;
    info.dwWidth = 1728;
    info.dwHeight = 2200;
    info.dwXResolution = 200;
    info.dwYResolution = 200;

    bOpen = OrvImgPdfOpen("worked.pdf");
    PrintResult("open", bOpen);
    bPage = OrvImgPdfFileWrite("worked.jpg", &info);
    PrintResult("page", bPage);
    bClose = OrvImgPdfClose();
    PrintResult("close", bClose);
    ExitProcess(bOpen == 1 && bPage == 1 && bClose == 1 ? 0 : 1);
}
