// References.h - the corpus images decoded by independent tools: what a
// page should show.
#pragma once

#include <cstdint>
#include <string>

#include "Raster.h"

// libjpeg-turbo's djpeg, with its default (smooth, "fancy") chroma
// upsampling, or with -nosmooth, which repeats each chroma sample.
enum class JPEG_UPSAMPLING { Smooth, Repeat };

bool DecodeJpegReference(const std::string &jpegPath, JPEG_UPSAMPLING upsampling,
                         const std::string &workDir, RASTER *pRaster, std::string *pError);

// The image as a viewer shows it whose file declares TIFF/EXIF Orientation
// dwOrientation (1 to 8): ImageMagick's convert -orient NAME -auto-orient,
// which turns and mirrors the pixels and changes none of them.
bool TurnRaster(const RASTER &raster, uint32_t dwOrientation, const std::string &workDir, RASTER *pTurned,
                std::string *pError);

// The orientation ImageMagick's identify reads from an image file's EXIF
// or TIFF Orientation, 1 to 8; 0 when it reads none.
bool ReadImageOrientation(const std::string &imagePath, uint32_t *pdwOrientation, std::string *pError);

// libtiff's tiffcp decompresses page iPage (0 for the first) of the
// black-and-white TIFF into one uncompressed strip, most significant bit
// first; its bits, black for 1 in a min-is-white page and for 0 in a
// min-is-black one, are the page.
bool DecodeFaxReference(const std::string &tiffPath, const std::string &workDir, RASTER *pRaster,
                        std::string *pError, int iPage = 0);

// libpng's decode of the PNG image (interlaced or not), its samples as
// stored (no gamma), grey and palette images as RGB, and its transparent
// pixels (tRNS) white, as the page shows them.
bool DecodePngReference(const std::string &pngPath, RASTER *pRaster, std::string *pError);
