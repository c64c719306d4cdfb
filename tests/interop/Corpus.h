// Corpus.h - the interop corpus as pages: each image file with the size
// and resolution the host gives for it, the page size that follows, and
// the reference that the page must show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Raster.h"
#include "Readers.h"
#include "OrvImgPDF.h"

// Png and TiffPage are lossless: their page is described by the file
// alone (the record's size and resolution 0), at the file's densities, and
// shows its samples exactly.
enum class PAGE_KIND { JpegRgb, JpegGray, JpegCmyk, Fax, Png, TiffPage };

inline bool IsLosslessKind(PAGE_KIND kind)
{
    return kind == PAGE_KIND::Png || kind == PAGE_KIND::TiffPage;
}

struct CORPUS_PAGE {
    std::string file; // in tests/interop/data
    PAGE_KIND kind;
    uint32_t dwWidth, dwHeight; // pixels, as stored
    uint32_t dwXDpi, dwYDpi;    // of the record; of the file for a lossless kind
    uint32_t dwOrientation = 1; // how the page shows the image (TIFF/EXIF Orientation)

    IMGFILE_INFO Info() const;
    // The page size rule: each side is pixels * 100 / resolution, cut to
    // whole hundredths of an inch, times 72: hundredths of a point (for a
    // lossless kind pixels * 7200 / resolution, rounded).  For
    // orientations 5 to 8 the page's width is the image's height, and its
    // height the image's width, each at its own resolution.
    PAGE_BOX Box() const;
    // Rendering one image pixel on one device pixel; only meaningful where
    // the cut above loses nothing.  Turned a quarter, the page is rendered
    // at the vertical resolution across and the horizontal one down.
    PAGE_REQUEST Request(int nPage) const;
    // The page's name in messages: the file, and its orientation but for 1.
    std::string Name() const;
};

// Every image of the corpus, as the mixed document holds them, in order.
// Resolutions are chosen so that no page loses anything to the cut.
const std::vector<CORPUS_PAGE> &MixedPages();

std::string CorpusPath(const std::string &name);

// The reference rasters of one page, decoded by independent tools: for
// JPEG pages djpeg's default decode and its -nosmooth decode (see
// PageCheck.h), for fax pages tiffcp's, for PNG pages libpng's and for
// TIFF pages libtiff's tiff2rgba (both held in smooth and repeat); turned, when the page's
// orientation asks for it, by ImageMagick.
struct PAGE_REFERENCE {
    RASTER smooth;
    RASTER repeat;
    // Fax pages: the page's size, black where the image's last row is shown
    // (the last row as stored, turned with the rest), white elsewhere.
    RASTER lastRow;
};
bool DecodePageReference(const CORPUS_PAGE &page, const std::string &workDir, PAGE_REFERENCE *pReference,
                         std::string *pError);
// The same for a page whose image is the file at path, outside the corpus.
bool DecodeFileReference(const std::string &path, const CORPUS_PAGE &page, const std::string &workDir,
                         PAGE_REFERENCE *pReference, std::string *pError);
