/*
 * OrvImgPDF.h - public interface of the OrvImgPDF library.
 *
 * The library assembles a PDF 1.3 document from image files, one image per
 * page, without decoding or re-encoding them: JPEG files are embedded whole,
 * single-strip CCITT Group 3 one-dimensional fax TIFF files have their strip
 * embedded.
 *
 * A host uses it in a fixed order:
 *
 *     OrvImgPdfOpen("out.pdf");                 once, on a file that does not exist
 *     OrvImgPdfFileWrite("page1.jpg", &info);   once per page, in page order
 *     OrvImgPdfClose();                         once
 *
 * At most one document is open in a process at a time; after a close the
 * next one may be opened.  The calls may come from any thread: each holds
 * one process-wide lock while it runs, so calls that overlap run one after
 * the other.  A second open while a document is open returns 0, and pages
 * added from several threads go into the one open document in the order
 * their calls took the lock.  Every call returns 1 on success and 0 on
 * failure, never another value, and shows, logs or reads nothing else.
 *
 * The library never overwrites, truncates or deletes a file.  A failed call
 * leaves whatever bytes were already appended to the output, but a closed
 * document refers only to pages whose call returned 1.
 *
 * Paths are byte strings, ending in a NUL byte, handed to the system as
 * they are: on Linux and other POSIX systems the bytes go to open(2)
 * unchanged, whatever their encoding; on Windows they go to the ANSI file
 * calls (CreateFileA), which read them in the process's ANSI code page.
 * That is the system's legacy code page (1252 on Western European systems,
 * for instance), in which a name outside it cannot be written, unless the
 * program's manifest makes the code page UTF-8 (activeCodePage, heeded by
 * Windows 10 version 1903 and later): then a path is UTF-8 and may name any
 * file.  The library converts nothing.
 *
 * Hosts in other languages call the three functions as C functions:
 *   - IMGFILE_INFO is five unsigned 32-bit integers in this order, 20
 *     bytes without padding, passed by address;
 *   - on 32-bit Windows the calls are __stdcall (the callee removes the
 *     arguments); on 64-bit Windows and elsewhere they use the platform's
 *     default C convention;
 *   - paths are bytes as above, not UTF-16 strings: a C# string parameter
 *     needs CharSet.Ansi (the marshaller then converts it to the ANSI code
 *     page on Windows and to UTF-8 elsewhere), a Python ctypes function
 *     needs its argtypes declared (c_char_p) and bytes for the path;
 *   - every result is the int 1 (success) or 0 (failure).
 *
 * This header compiles as C and as C++ and needs no system header beyond
 * <stdint.h>.
 */
#ifndef ORVIMGPDF_H
#define ORVIMGPDF_H

#include <stdint.h>

/* The release of the library this header belongs to, 2.0.0.  The shared
 * library's file name carries its major version (libOrvImgPDF.so.2), the
 * DLL's version resource all of it (2.0.0.0). */
#define ORVIMGPDF_VERSION_MAJOR 2
#define ORVIMGPDF_VERSION_MINOR 0
#define ORVIMGPDF_VERSION_PATCH 0

/* Calling convention of the exported functions: __stdcall on 32-bit
 * Windows, the platform's default everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#define ORVIMGPDF_CALL __stdcall
#else
#define ORVIMGPDF_CALL
#endif

/* Linkage of the exported functions.  On Windows the library's export list
 * comes from its module-definition file, so hosts only mark the imports;
 * elsewhere the library is built with hidden visibility and these three
 * names are the only ones made visible. */
#if defined(_WIN32)
#if defined(ORVIMGPDF_BUILDING)
#define ORVIMGPDF_API
#else
#define ORVIMGPDF_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define ORVIMGPDF_API __attribute__((visibility("default")))
#else
#define ORVIMGPDF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Kinds of image file (IMGFILE_INFO.dwFileType). */
#define IMGFILE_TYPE_JPEG 1 /* a JPEG file, embedded whole */
#define IMGFILE_TYPE_TIFF 2 /* a TIFF holding one strip of CCITT Group 3 1-D fax data */

/* The host's description of one image.  Size and resolution are taken from
 * here, never from the file: they become the image's size in the PDF and fix
 * the page size (pixels * 100 / resolution, cut to whole hundredths of an
 * inch, times 72 points).  The library reads the record only during the
 * page call and never writes it. */
typedef struct IMGFILE_INFO {
    uint32_t dwFileType;    /* IMGFILE_TYPE_JPEG or IMGFILE_TYPE_TIFF */
    uint32_t dwWidth;       /* image width in pixels */
    uint32_t dwHeight;      /* image height in pixels */
    uint32_t dwXResolution; /* horizontal resolution, pixels per inch, at least 1 */
    uint32_t dwYResolution; /* vertical resolution, pixels per inch, at least 1 */
} IMGFILE_INFO;

/* Creates the PDF file pszPdfPath, which must not exist yet, and opens it as
 * the process's document; while it is open no other handle can open it.
 * 1: the document is open and its file holds the PDF header line.
 * 0: no document was opened: the path is null or empty, a document is
 *    already open (it stays open, untouched, whichever thread opened it),
 *    the file exists (it is left byte for byte as it was) or cannot be
 *    created, the new file could not be held, or the header line could
 *    not be written.
 * A refused open may leave behind the file it created, which the library
 * never deletes: empty, when another process locked the new file between
 * its creation and the library's lock and held it for longer than the
 * library waits (about 100 ms; only where locks are advisory, as on Linux:
 * on Windows the file is held from its creation on); or holding part of
 * the header line, when that could not be written.  In every other case a
 * refused open leaves no file. */
ORVIMGPDF_API int ORVIMGPDF_CALL OrvImgPdfOpen(const char *pszPdfPath);

/* Appends one page showing the image file pszImagePath, described by
 * *pImageInfo, to the open document.  The image file is opened without
 * sharing for the length of the call; on Linux, where the hold is an
 * flock, a lock that someone else lets go of within about 100 ms is waited
 * for.  Only a regular file is taken.
 * 1: the page's objects are written; the page is the next page of the
 *    document.
 * 0: no page was added: no document is open, the path or record is null,
 *    the path is empty, the file type is unknown, a resolution is 0, the
 *    size is out of range or smaller than 1/100 inch, the file is missing,
 *    not a regular file or open elsewhere, a fax TIFF is refused, another
 *    program has written to the output, or a read or write failed.  The
 *    document stays open and valid; bytes already appended stay in the
 *    file, but nothing refers to them. */
ORVIMGPDF_API int ORVIMGPDF_CALL OrvImgPdfFileWrite(const char *pszImagePath,
                                                    const IMGFILE_INFO *pImageInfo);

/* Completes and closes the open document.
 * 1: the page tree, catalog, cross-reference table and trailer are written
 *    and the file is closed: it is a complete PDF.
 * 0: no document was open, the document has no page (its file then holds
 *    the header line alone), or a closing section could not be written.
 * Whatever the result, no document is open afterwards. */
ORVIMGPDF_API int ORVIMGPDF_CALL OrvImgPdfClose(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVIMGPDF_H */
