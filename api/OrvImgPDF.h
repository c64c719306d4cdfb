/*
 * OrvImgPDF.h - public interface of the OrvImgPDF library.
 *
 * The library assembles a PDF 1.3 document from image files, one image per
 * page, without decoding or re-encoding them: JPEG files are embedded whole;
 * of TIFF and PNG images, the coded data goes in as it is, described to the
 * PDF filter that reads it.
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

/* Kinds of image file: the low 8 bits of IMGFILE_INFO.dwFileType.
 *
 * Kinds 1 and 2 take the image's size and resolution from the record alone,
 * never from the file, and need all four of them (page size: pixels * 100
 * / resolution, cut to whole hundredths of an inch, times 72 points).
 *
 * Kinds 3 to 5 read what describes the image from the file itself, and
 * decode nothing:
 *   - a width or height of 0 in the record is taken from the file; any
 *     other value must equal the file's, or the page is refused;
 *   - a resolution of 0 is the file's own (one given for one axis holds
 *     for both), or IMGFILE_DEFAULT_DPI_FAX for a TIFF page of 1-bit
 *     samples and IMGFILE_DEFAULT_DPI otherwise when the file declares
 *     none; any other value is used as it is, whatever the file says;
 *   - the page is the image's size at its resolution exactly, to 1/100
 *     point (pixels * 72 / resolution, rounded), so that a reader rendering
 *     at that resolution draws each image pixel as one pixel. */
#define IMGFILE_TYPE_JPEG 1      /* a JPEG file, embedded whole */
#define IMGFILE_TYPE_TIFF 2      /* a TIFF holding one strip of CCITT Group 3 1-D fax data */
#define IMGFILE_TYPE_TIFF_PAGE 3 /* a page of a TIFF file whose data a PDF filter reads as it is */
#define IMGFILE_TYPE_JPEG_FILE 4 /* a JPEG file, embedded whole, described by its own headers */
#define IMGFILE_TYPE_PNG 5       /* a PNG image that is not interlaced, its data embedded as it is */

/* Resolutions of kinds 3 to 5 for a file that declares none, in pixels per
 * inch: a fax machine's for black-and-white TIFF pages, the common screen
 * default for everything else. */
#define IMGFILE_DEFAULT_DPI_FAX 200
#define IMGFILE_DEFAULT_DPI 72

/* Above its kind, dwFileType may ask for two things, for any kind:
 *
 *   bits 8-11   the orientation: how the stored image is to be shown, as
 *               TIFF and EXIF Orientation number it (0, or 1: as stored;
 *               2 mirrored left to right; 3 turned 180 degrees; 4 mirrored
 *               top to bottom; 5 mirrored along the top-left to
 *               bottom-right diagonal; 6 turned 90 degrees clockwise; 7
 *               mirrored along the top-right to bottom-left diagonal; 8
 *               turned 90 degrees counter-clockwise).  The record's width
 *               and height stay the stored image's: the page takes the
 *               turned size, and the image data is never changed.  Above 8
 *               the page is refused.
 *   bits 16-31  the page index, for IMGFILE_TYPE_TIFF_PAGE: 0 for a TIFF
 *               file's first page, 1 for its second, up to 65,535.  A page
 *               index past the file's last page, or one given for any other
 *               kind, refuses the page.
 *
 * Bits 12-15 are reserved and must be 0.  For instance, page 7 of a
 * received fax, shown as stored:
 *     info.dwFileType = IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(6);
 * and a phone photo whose EXIF Orientation is 6:
 *     info.dwFileType = IMGFILE_TYPE_JPEG_FILE | IMGFILE_ORIENTATION(6); */
#define IMGFILE_TYPE_MASK 0x000000FFu
#define IMGFILE_ORIENTATION(nOrientation) ((uint32_t)(nOrientation) << 8)
#define IMGFILE_PAGE_INDEX(nIndex) ((uint32_t)(nIndex) << 16)

/* The host's description of one image (see the kinds above for which of
 * its fields may be 0).  The library reads the record only during the page
 * call and never writes it. */
typedef struct IMGFILE_INFO {
    uint32_t dwFileType;    /* the kind, with the orientation and page index above it */
    uint32_t dwWidth;       /* image width in pixels, as stored */
    uint32_t dwHeight;      /* image height in pixels, as stored */
    uint32_t dwXResolution; /* horizontal resolution, pixels per inch */
    uint32_t dwYResolution; /* vertical resolution, pixels per inch */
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
 *    the path is empty, the file type is unknown or asks for what its
 *    kind cannot give (an orientation above 8, reserved bits, a page index
 *    past the file's pages or for a kind of one image), a resolution is 0
 *    (kinds 1 and 2), the size is out of range or smaller than 1/100 inch
 *    (of the page as turned), a size given does not match the file's, the
 *    file is missing, not a regular file or open elsewhere, the file is not
 *    of its kind or holds what its kind refuses, another program has
 *    written to the output, or a read or write failed.  The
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
