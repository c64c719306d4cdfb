// PngRgba.h - a PNG file as libpng shows it, for the tests that hold pages
// and prepared files to it.  Header-only, so that only the tests that link
// libpng take it in.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

namespace png_rgba_detail {

// libpng's part apart, so that its setjmp has nothing but plain values
// between it and the calls that may jump back to it.
inline bool ReadRgba(FILE *pFile, uint32_t *pdwWidth, uint32_t *pdwHeight, std::vector<uint8_t> *pRgba)
{
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng != nullptr ? png_create_info_struct(pPng) : nullptr;
    if (pInfo == nullptr) {
        png_destroy_read_struct(&pPng, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(pPng))) {
        png_destroy_read_struct(&pPng, &pInfo, nullptr);
        return false;
    }
    png_init_io(pPng, pFile);
    png_read_info(pPng, pInfo);
    // Samples as stored, no gamma: palette and low depths to 8 bits, tRNS
    // to an alpha channel, grey to RGB.
    png_set_expand(pPng);
    png_set_strip_16(pPng);
    png_set_gray_to_rgb(pPng);
    png_set_add_alpha(pPng, 0xFF, PNG_FILLER_AFTER);
    // An interlaced file's rows come once for each pass, each time with
    // that pass's pixels put in place.
    int cPasses = png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);
    *pdwWidth = png_get_image_width(pPng, pInfo);
    *pdwHeight = png_get_image_height(pPng, pInfo);
    if (png_get_rowbytes(pPng, pInfo) != size_t(*pdwWidth) * 4)
        png_error(pPng, "not RGBA");
    pRgba->assign(size_t(*pdwWidth) * *pdwHeight * 4, 0);
    for (int nPass = 0; nPass < cPasses; nPass++)
        for (uint32_t y = 0; y < *pdwHeight; y++)
            png_read_row(pPng, pRgba->data() + size_t(y) * *pdwWidth * 4, nullptr);
    png_read_end(pPng, nullptr);
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    return true;
}

} // namespace png_rgba_detail

// The file at path as 8-bit RGBA rows, transparent pixels with alpha 0.
// false when it cannot be opened or libpng cannot read it.
inline bool ReadPngRgba(const std::string &path, uint32_t *pdwWidth, uint32_t *pdwHeight,
                        std::vector<uint8_t> *pRgba)
{
    FILE *pFile = std::fopen(path.c_str(), "rb");
    if (pFile == nullptr)
        return false;
    bool bRead = png_rgba_detail::ReadRgba(pFile, pdwWidth, pdwHeight, pRgba);
    std::fclose(pFile);
    return bRead;
}
