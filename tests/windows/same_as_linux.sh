#!/bin/sh
# The DLL under Wine and the Linux shared library, given the same pages,
# report the same results and write the same document, byte for byte.
# Both documents are made by page_host (tests/host/PageHost.c), built once
# against each library; the pages mix every test JPEG and fax TIFF, shown
# as stored and in orientations 2 to 8 (the numbers are the kind and
# IMGFILE_ORIENTATION(n)), PNG pages and a JPEG described by its headers
# (kinds 5 and 4, their numbers from the files), the second page of a G4
# file by its index (65539: IMGFILE_TYPE_TIFF_PAGE with page index 1), a
# grey LZW and a palette Deflate TIFF page (kind 3, numbers from the files),
# with four pages that are refused (one for orientation 9, one an
# interlaced PNG), so both exit with 1.
#
#   same_as_linux.sh LINUX_PAGE_HOST WINDOWS_PAGE_HOST WINE_SH PREFIX ARCH DATA_DIR WORK_DIR
set -eu
linux_page_host=$1
windows_page_host=$2
wine_sh=$3
prefix=$4
arch=$5
data=$6
work=$7

if [ ! -x "$linux_page_host" ]; then
    echo "FAIL no Linux page_host at '$linux_page_host': build one with" \
        "'cmake -S . -B build/windows-linux && cmake --build build/windows-linux --target page_host'" \
        "and name it in ORVIMGPDF_LINUX_PAGE_HOST (scripts/stages/40-windows.sh does both)"
    exit 1
fi

# Both run in the same folder on copies of the images, so that they are
# given the very same relative paths.
rm -rf "$work"
mkdir -p "$work"
cp "$data"/*.jpg "$data"/*.tif "$data"/*.png "$work"/
cd "$work"
set -- \
    jpeg 64 48 72 72 rgb.jpg \
    tiff 1728 120 204 98 fax_g3.tif \
    jpeg 64 48 96 96 gray.jpg \
    tiff 1728 120 204 98 fax_g3_lsb.tif \
    jpeg 64 48 72 72 missing.jpg \
    jpeg 64 48 150 150 cmyk_adobe.jpg \
    tiff 1728 120 204 98 fax_g3_fill.tif \
    tiff 64 48 72 72 rgb.jpg \
    tiff 1728 120 204 98 fax_g3_fill_lsb.tif \
    tiff 1728 120 204 98 fax_g3.tif \
    65539 0 0 0 0 fax_g4_pages.tif \
    jpeg 64 48 300 200 rgb.jpg \
    514 1728 120 204 98 fax_g3_lsb.tif \
    769 64 48 300 200 rgb.jpg \
    1026 1728 120 204 98 fax_g3_fill.tif \
    1281 64 48 96 96 gray.jpg \
    1538 1728 120 204 98 fax_g3.tif \
    1793 64 48 150 150 cmyk_adobe.jpg \
    2049 64 48 300 200 rgb.jpg \
    2305 64 48 72 72 rgb.jpg \
    5 0 0 0 0 palette8_pil.png \
    4 0 0 0 0 gray.jpg \
    5 0 0 0 0 interlaced_im.png \
    5 0 0 0 0 gray1_pil.png \
    3 0 0 0 0 gray8_lzw_im.tif \
    3 0 0 0 0 palette8_zip_pil.tif

expected="open 1
page 1 rgb.jpg
page 1 fax_g3.tif
page 1 gray.jpg
page 1 fax_g3_lsb.tif
page 0 missing.jpg
page 1 cmyk_adobe.jpg
page 1 fax_g3_fill.tif
page 0 rgb.jpg
page 1 fax_g3_fill_lsb.tif
page 1 fax_g3.tif
page 1 fax_g4_pages.tif
page 1 rgb.jpg
page 1 fax_g3_lsb.tif
page 1 rgb.jpg
page 1 fax_g3_fill.tif
page 1 gray.jpg
page 1 fax_g3.tif
page 1 cmyk_adobe.jpg
page 1 rgb.jpg
page 0 rgb.jpg
page 1 palette8_pil.png
page 1 gray.jpg
page 0 interlaced_im.png
page 1 gray1_pil.png
page 1 gray8_lzw_im.tif
page 1 palette8_zip_pil.tif
close 1"

linux_status=0
"$linux_page_host" linux.pdf "$@" >linux.txt || linux_status=$?
windows_status=0
sh "$wine_sh" "$prefix" "$arch" run "$windows_page_host" windows.pdf "$@" >windows-raw.txt || windows_status=$?
tr -d '\r' <windows-raw.txt >windows.txt

failed=0
if [ "$linux_status" != 1 ] || [ "$windows_status" != 1 ]; then
    echo "FAIL exit statuses $linux_status (Linux) and $windows_status (Windows), expected 1 for both"
    failed=1
fi
if [ "$(cat linux.txt)" != "$expected" ]; then
    echo "FAIL the Linux build's results differ from the expected ones:"
    cat linux.txt
    failed=1
fi
if ! cmp -s linux.txt windows.txt; then
    echo "FAIL the DLL's results differ from the Linux build's:"
    diff linux.txt windows.txt || true
    failed=1
fi
if ! cmp linux.pdf windows.pdf; then
    echo "FAIL the documents differ ($(wc -c <linux.pdf) and $(wc -c <windows.pdf) bytes)"
    failed=1
fi
if command -v qpdf >/dev/null && ! qpdf --check linux.pdf >qpdf.txt 2>&1; then
    echo "FAIL qpdf --check of the document:"
    cat qpdf.txt
    failed=1
fi
[ $failed -eq 0 ] || exit 1
echo "PASS the DLL wrote the Linux build's document: $(wc -c <windows.pdf) bytes, 22 pages"
