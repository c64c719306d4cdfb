// References.h - the corpus images decoded by independent tools: what a
// page should show.
#pragma once

#include <string>

#include "Raster.h"

// libjpeg-turbo's djpeg, with its default (smooth, "fancy") chroma
// upsampling, or with -nosmooth, which repeats each chroma sample.
enum class JPEG_UPSAMPLING { Smooth, Repeat };

bool DecodeJpegReference(const std::string &jpegPath, JPEG_UPSAMPLING upsampling,
                         const std::string &workDir, RASTER *pRaster, std::string *pError);

// libtiff's tiffcp decompresses page iPage (0 for the first) of the
// black-and-white TIFF into one uncompressed strip, most significant bit
// first; its bits, black for 1 in a min-is-white page and for 0 in a
// min-is-black one, are the page.
bool DecodeFaxReference(const std::string &tiffPath, const std::string &workDir, RASTER *pRaster,
                        std::string *pError, int iPage = 0);

// libpng's decode of the PNG image, its samples as stored (no gamma),
// grey and palette images as RGB, and its transparent pixels (tRNS) white,
// as the page shows them.
bool DecodePngReference(const std::string &pngPath, RASTER *pRaster, std::string *pError);
