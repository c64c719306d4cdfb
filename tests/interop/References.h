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

// libtiff's tiffcp decompresses the fax TIFF into one uncompressed strip,
// most significant bit first; its bits, 1 for black (min-is-white), are
// the page.
bool DecodeFaxReference(const std::string &tiffPath, const std::string &workDir, RASTER *pRaster,
                        std::string *pError);
