// PageCheck.cpp - the bounds every rendered page is held to.
//
// Every page is rendered so that one image pixel falls on one device pixel
// (Readers.cpp), so the page is the image, pixel for pixel:
//
//  - Fax pages: identical to libtiff's decode in every reader, except the
//    image's last row in pdf.js (wherever a turned page shows it), which
//    is not compared: pdf.js's G3 decoder drops the last line unless an
//    EOL code follows it, and libtiff (and so ImageMagick) ends a G3 1-D
//    strip right after the last line's codes.  pdf.js leaves that row
//    white, or, with /BlackIs1 in /DecodeParms, white but for its first
//    pixel.
//  - Lossless pages (PNG, and TIFF pages of grey or colour samples):
//    identical to libpng's or libtiff's decode in every reader.
//  - JPEG pages in DeviceRGB or DeviceGray: poppler, MuPDF and Ghostscript
//    decode with libjpeg and are identical to djpeg's default decode.
//    pdf.js has a JPEG decoder of its own, which repeats each chroma
//    sample where libjpeg interpolates, as djpeg -nosmooth does, and
//    rounds its inverse DCT and colour conversion its own way: it is held
//    to djpeg -nosmooth's decode within 3 in every sample (measured: at
//    most 3; against the smooth decode 4:2:0 pages differ by up to 47 at
//    colour edges).
//  - JPEG pages in DeviceCMYK: every reader turns CMYK into RGB its own
//    way (poppler, MuPDF, Ghostscript and pdf.js measure an RMSE of 13 to
//    30 from djpeg's plain conversion), so these are held to an RMSE of at
//    most 32 from djpeg: a page with inverted or swapped inks measures
//    over 100.
#include "PageCheck.h"

#include <algorithm>

namespace {

const int PDFJS_JPEG_MAX_DELTA = 3;
const double CMYK_MAX_RMSE = 32.0;

// The reference with the rendered page's pixels where mask is black: a
// comparison with it counts the differences everywhere else.
RASTER TakeMasked(const RASTER &reference, const RASTER &rendered, const RASTER &mask)
{
    RASTER taken = reference;
    for (uint32_t y = 0; y < taken.dwHeight; y++)
        for (uint32_t x = 0; x < taken.dwWidth; x++)
            if (mask.Pixel(x, y)[0] == 0)
                std::copy(rendered.Pixel(x, y), rendered.Pixel(x, y) + 3, taken.Pixel(x, y));
    return taken;
}

PAGE_VERDICT CheckFax(READER reader, const RASTER &rendered, const PAGE_REFERENCE &reference)
{
    PAGE_VERDICT verdict;
    RASTER_DIFF whole = CompareRasters(rendered, reference.smooth);
    verdict.measure = whole.bSameSize && whole.cDiffering == 0 ? "identical" : DescribeDiff(whole);
    if (!whole.bSameSize || reference.smooth.dwHeight == 0)
        return verdict;
    if (reader != READER::PdfJs) {
        verdict.bShowsImage = whole.cDiffering == 0;
        return verdict;
    }
    if (reference.lastRow.dwWidth != reference.smooth.dwWidth ||
        reference.lastRow.dwHeight != reference.smooth.dwHeight) {
        verdict.measure += "; the reference does not say where the last row is shown";
        return verdict;
    }
    RASTER_DIFF others = CompareRasters(rendered, TakeMasked(reference.smooth, rendered, reference.lastRow));
    verdict.bShowsImage = others.cDiffering == 0;
    if (verdict.bShowsImage && whole.cDiffering != 0)
        verdict.measure = "identical but the last row (" + std::to_string(whole.cDiffering) + " pixels differ)";
    return verdict;
}

} // namespace

PAGE_VERDICT CheckPage(READER reader, PAGE_KIND kind, const RASTER &rendered, const PAGE_REFERENCE &reference)
{
    if (kind == PAGE_KIND::Fax)
        return CheckFax(reader, rendered, reference);

    PAGE_VERDICT verdict;
    if (IsLosslessKind(kind)) {
        RASTER_DIFF diff = CompareRasters(rendered, reference.smooth);
        verdict.bShowsImage = diff.bSameSize && diff.cDiffering == 0;
        verdict.measure = verdict.bShowsImage ? "identical" : DescribeDiff(diff);
        return verdict;
    }
    bool bOwnDecoder = reader == READER::PdfJs && kind != PAGE_KIND::JpegCmyk;
    RASTER_DIFF diff = CompareRasters(rendered, bOwnDecoder ? reference.repeat : reference.smooth);
    verdict.measure = diff.bSameSize && diff.cDiffering == 0 ? "identical" : DescribeDiff(diff);
    if (bOwnDecoder)
        verdict.measure += " (djpeg -nosmooth)";
    if (!diff.bSameSize)
        return verdict;
    if (kind == PAGE_KIND::JpegCmyk)
        verdict.bShowsImage = diff.dRmse <= CMYK_MAX_RMSE;
    else if (bOwnDecoder)
        verdict.bShowsImage = diff.nMaxDelta <= PDFJS_JPEG_MAX_DELTA;
    else
        verdict.bShowsImage = diff.cDiffering == 0;
    return verdict;
}

PAGE_REFERENCE InvertReference(const PAGE_REFERENCE &reference)
{
    return PAGE_REFERENCE{InvertRaster(reference.smooth), InvertRaster(reference.repeat), reference.lastRow};
}
