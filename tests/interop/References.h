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

// The lossless producers' corpus (tests/data/producers-lossless): pages
// decoded by libtiff and libpng, as 8-bit RGB with grey and palette pages
// converted the plain way PDF readers convert them (no gamma, no colour
// management).
//
// Page iPage (0 for the first) of a TIFF file: tiffcp -c none writes it as
// uncompressed strips (JPEG data through libjpeg into RGB), and tiff2rgba
// turns grey, min-is-white, palette and CMYK samples into RGB by libtiff's
// own conversion (of a 16-bit colour map entry, its high byte).
// *pbInexactColorMap says whether the page has a colour map with an entry
// that is not a multiple of 257: such an entry has no exact 8-bit value
// (Pillow writes 8-bit colours times 256), so a page may show it one away
// from libtiff's high byte (rounding v / 257 gives one less from 129 up).
bool DecodeTiffPageReference(const std::string &tiffPath, int iPage, const std::string &workDir, RASTER *pRaster,
                             bool *pbInexactColorMap, std::string *pError);

// A PNG file as libpng decodes it, through netpbm's pngtopam: samples as
// stored (gAMA, iCCP and sRGB are not applied), depths below 8 bits scaled
// to 8 by pamdepth, and the pixels that tRNS makes transparent white, as
// the page beneath them shows.
bool DecodePngWithNetpbm(const std::string &pngPath, const std::string &workDir, RASTER *pRaster,
                         std::string *pError);

// The JPEG data of a one-strip JPEG-in-TIFF page (the first of the file)
// as one JPEG file: the segments of its JPEGTables, then its strip's,
// after a single SOI.  djpeg decodes it as libtiff decodes the page; its
// -nosmooth decode is pdf.js's reference (PageCheck.cpp).
bool WriteTiffStripJpeg(const std::string &tiffPath, const std::string &jpegPath, std::string *pError);
