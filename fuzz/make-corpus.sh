#!/usr/bin/env bash
# Makes the seed corpora in fuzz/corpus from the test images in tests/data
# (and, for the command-line host's readers, tests/tools/data).
# The seeds are committed; run this again when the test images change.
set -euo pipefail
cd "$(dirname "$0")"
data=../tests/data

# Little-endian 32-bit numbers: type, width, height, x and y resolution,
# and the failure (7: none; 0x0605: the seventh write fails).
info() {
    for n in "$@"; do
        printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) $((n >> 24 & 255)))"
    done
}

rm -rf corpus
mkdir -p corpus/fuzz_tiff_scan corpus/fuzz_page corpus/fuzz_cli_headers corpus/fuzz_fax corpus/fuzz_png \
    corpus/fuzz_jpeg_file
for tif in "$data"/*.tif; do
    cp "$tif" corpus/fuzz_tiff_scan/
    { info 2 1728 120 204 98 7; cat "$tif"; } > "corpus/fuzz_page/$(basename "$tif")"
done
for jpg in "$data"/*.jpg; do
    { info 1 64 48 72 72 7; cat "$jpg"; } > "corpus/fuzz_page/$(basename "$jpg")"
done
{ info 2 1728 120 204 98 $((0x0605)); cat "$data/fax_g3_lsb.tif"; } > corpus/fuzz_page/fax_g3_lsb-write7.tif
{ info 1 64 48 72 72 $((0x010D)); cat "$data/gray.jpg"; } > corpus/fuzz_page/gray-short-write2.jpg
# Turned pages: a JPEG in orientation 6 and a fax in 3 (the kind with
# IMGFILE_ORIENTATION(n) above it).
{ info $((0x0601)) 64 48 300 200 7; cat "$data/rgb.jpg"; } > corpus/fuzz_page/rgb-orientation6.jpg
{ info $((0x0302)) 1728 120 204 98 7; cat "$data/fax_g3.tif"; } > corpus/fuzz_page/fax_g3-orientation3.tif
# The host's readers: the test images as they are, the refused TIFFs of
# the host's tests, and the samples' JPEGs (densities in dpi and dots/cm).
cp "$data"/*.jpg "$data"/*.tif ../tests/tools/data/*.tif corpus/fuzz_cli_headers/
cp ../samples/colour.jpg corpus/fuzz_cli_headers/sample-colour.jpg
cp ../samples/gray.jpg corpus/fuzz_cli_headers/sample-gray.jpg
# The host's fax codec: a byte 0 and the strip's format (coding, width in
# 16 bits, rows - 1, bit order and fill bits) before one page's strip; the
# TIFF reader and page preparation: a byte 1 before a file.
strip_of() { # file: the bytes of its single strip
    local offset count
    offset=$(tiffdump "$1" | sed -n 's/^StripOffsets ([0-9]*) [A-Z]* ([0-9]*) 1<\([0-9]*\)>$/\1/p' | head -n 1)
    count=$(tiffdump "$1" | sed -n 's/^StripByteCounts ([0-9]*) [A-Z]* ([0-9]*) 1<\([0-9]*\)>$/\1/p' | head -n 1)
    tail -c +$((offset + 1)) "$1" | head -c "$count"
}
codec_seed() { # name coding width rows flags file
    { printf "\\x00\\x$(printf %02x "$2")\\x$(printf %02x $((($3 - 1) & 255)))\\x$(printf %02x $((($3 - 1) >> 8)))"
      printf "\\x$(printf %02x $(($4 - 1)))\\x$(printf %02x "$5")"; strip_of "$6"; } > "corpus/fuzz_fax/$1"
}
producers=../tests/data/producers
codec_seed g3_1d 0 1728 120 0 "$data/fax_g3.tif"
codec_seed g3_1d_fill_lsb 0 1728 120 1 "$data/fax_g3_fill_lsb.tif"
codec_seed g4 2 1728 120 0 "$data/fax_g4.tif"
codec_seed g3_2d 1 1728 163 0 "$producers/tiffcp-g3-2d-k2.tif"
codec_seed g4_lsb 2 1728 163 3 "$producers/tiffcp-g4-lsb.tif"
codec_seed rle 3 1728 163 0 "$producers/pillow-tiff_ccitt.tif"
codec_seed packbits 4 1728 163 0 "$producers/pillow-packbits.tif"
for tif in "$data"/fax_g3.tif "$data"/fax_g4.tif "$producers"/tiffcp-g4-lsb.tif "$producers"/im-jpeg.tif \
    "$producers"/im-tiled.tif "$producers"/pamtotiff-packbits.tif "$producers"/gs-tiffg32d.tif \
    "$producers"/gs-tiffcrle.tif "$producers"/pamtotiff-g3-lsb-fill.tif "$producers"/tiffcp-mixed.tif; do
    { printf '\x01'; cat "$tif"; } > "corpus/fuzz_fax/$(basename "$tif")"
done

# The kinds that read the file: the failure (7: none; 0x0102: the second
# read fails; 0x0006: the first allocation), then every test PNG and JPEG.
for png in "$data"/*.png; do
    { info 7; cat "$png"; } > "corpus/fuzz_png/$(basename "$png")"
done
{ info $((0x0102)); cat "$data/palette8_pil.png"; } > corpus/fuzz_png/palette8_pil-read2.png
{ info 6; cat "$data/rgb8_pil.png"; } > corpus/fuzz_png/rgb8_pil-alloc1.png
# Noise in IDAT chunks of 8 KiB (pnmtopng's), larger than the walk's window.
{ info 7; convert -size 96x96 -seed 1 xc: +noise Random -depth 8 ppm:- | pnmtopng; } > corpus/fuzz_png/chunks_pnm.png
for jpg in "$data"/*.jpg; do
    { info 7; cat "$jpg"; } > "corpus/fuzz_jpeg_file/$(basename "$jpg")"
done
{ info $((0x0102)); cat "$data/cmyk_adobe.jpg"; } > corpus/fuzz_jpeg_file/cmyk_adobe-read2.jpg
# The density from an EXIF block (ExifTool's, big-endian), JFIF's giving none.
exif_scratch=$(mktemp -d)
cp "$data/rgb.jpg" "$exif_scratch/exif.jpg"
exiftool -q -q -overwrite_original -IFD0:XResolution=300 -IFD0:YResolution=150 -IFD0:ResolutionUnit=inches \
    "$exif_scratch/exif.jpg"
{ info 7; cat "$exif_scratch/exif.jpg"; } > corpus/fuzz_jpeg_file/rgb-exif.jpg
rm -rf "$exif_scratch"

# TIFF pages by index: page indexes, the record's choices (bit 0 a width,
# bit 1 resolutions) and no failure, then a file: the multi-page G4 file,
# big-endian and BigTIFF files made by tiffcp, and producers' files of
# strips and of 2-D data.
mkdir -p corpus/fuzz_tiff_page
page_seed() { # name first second record file
    { printf "\\x$(printf %02x "$2")\\x$(printf %02x "$3")\\x$(printf %02x "$4")\\x07"; cat "$5"; } \
        > "corpus/fuzz_tiff_page/$1"
}
scratch=$(mktemp -d)
tiffcp -B -c g3:2d "$data/fax_g3.tif" "$scratch/be-2d.tif"
tiffcp -8 -c g4 "$data/fax_g3_lsb.tif" "$data/fax_g3.tif" "$scratch/bigtiff.tif"
page_seed g4-pages-1-2 1 2 0 "$data/fax_g4_pages.tif"
page_seed g4-pages-2-0 2 0 3 "$data/fax_g4_pages.tif"
page_seed g3-lsb 0 0 1 "$data/fax_g3_lsb.tif"
page_seed be-2d 0 0 2 "$scratch/be-2d.tif"
page_seed bigtiff-0-1 0 1 0 "$scratch/bigtiff.tif"
page_seed strips-lsb-fill 0 0 0 "$producers/pamtotiff-g3-lsb-fill.tif"
page_seed strips-2d 1 0 0 "$producers/tiffcp-g3-2d-fill-strips.tif"
# Grey, colour and palette pages of every coding a filter reads as it is,
# a file of several codings by index, and uncompressed and PackBits strips.
page_seed lzw-grey 0 0 0 "$data/gray8_lzw_im.tif"
page_seed zip-cmyk 0 0 0 "$data/cmyk_zip_im.tif"
page_seed packbits-rgb 0 0 2 "$data/rgb8_packbits_pil.tif"
page_seed zip-palette 0 0 0 "$data/palette8_zip_pil.tif"
page_seed none-grey1 0 0 0 "$data/gray1_none_pil.tif"
tiffcp "$data/gray8_lzw_im.tif" "$data/rgb8_packbits_pil.tif" "$data/fax_g3.tif" "$scratch/mixed.tif"
page_seed mixed-1-0 1 0 0 "$scratch/mixed.tif"
tiffcp -c packbits -r 7 "$data/gray8_lzw_im.tif" "$scratch/packbits-strips.tif"
tiffcp -c none -r 5 -f lsb2msb "$data/rgb8_packbits_pil.tif" "$scratch/none-strips-lsb.tif"
page_seed packbits-strips 0 0 0 "$scratch/packbits-strips.tif"
page_seed none-strips-lsb 0 0 0 "$scratch/none-strips-lsb.tif"
rm -rf "$scratch"

# The host's lossless codecs.  Pictures made here with ImageMagick: a
# shaded one and a noisy one.
codecs=$(mktemp -d)
trap 'rm -rf "$codecs"' EXIT
convert -size 61x40 gradient:navy-orange -depth 8 "$codecs/shade.ppm"
convert -size 37x23 xc: -seed 5 +noise Random -depth 8 "$codecs/noise.ppm"
convert "$codecs/shade.ppm" -colorspace gray "$codecs/grey.pgm"
mkdir -p corpus/fuzz_lzw corpus/fuzz_packbits corpus/fuzz_inflate corpus/fuzz_png_codec
# LZW: a byte of piece sizes, then a strip (ImageMagick's, through
# libtiff, and one of the old bit order, coded by old_lzw below).
old_lzw() { # file: its bytes coded as old-style LZW (LSB first, late width change)
    /usr/bin/python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
out, acc, nbits, width, dnext, ncodes = bytearray(), 0, 0, 9, 258, 0
def put(code):
    global acc, nbits, width, dnext, ncodes
    acc |= code << nbits; nbits += width
    while nbits >= 8:
        out.append(acc & 255); acc >>= 8; nbits -= 8
    if code == 256:
        width, dnext, ncodes = 9, 258, 0
        return
    ncodes += 1
    if ncodes >= 2 and dnext < 4096:
        dnext += 1
        if dnext >= (1 << width) and width < 12:
            width += 1
table, nxt, s = {}, 258, None
put(256)
for b in data:
    if s is None:
        s = b; continue
    if (s, b) in table:
        s = table[(s, b)]; continue
    put(s)
    if nxt < 4093:
        table[(s, b)] = nxt; nxt += 1
    else:
        put(256); table.clear(); nxt = 258
    s = b
if s is not None:
    put(s)
put(257)
if nbits:
    out.append(acc & 255)
sys.stdout.buffer.write(bytes(out))
PY
}
for picture in shade noise; do
    convert "$codecs/$picture.ppm" -compress lzw -define tiff:rows-per-strip=64 "$codecs/$picture-lzw.tif"
    { printf '\x00'; strip_of "$codecs/$picture-lzw.tif"; } > "corpus/fuzz_lzw/$picture"
    { printf '\x3A'; strip_of "$codecs/$picture-lzw.tif"; } > "corpus/fuzz_lzw/$picture-pieces"
    { printf '\x21'; old_lzw "$codecs/$picture.ppm"; } > "corpus/fuzz_lzw/$picture-old"
    # PackBits: piece sizes, the bytes wanted (16 bits, big-endian), a strip.
    convert "$codecs/$picture.ppm" -compress rle -define tiff:rows-per-strip=64 "$codecs/$picture-packbits.tif"
    { printf '\x52\x10\x00'; strip_of "$codecs/$picture-packbits.tif"; } > "corpus/fuzz_packbits/$picture"
done
printf '\x00\x00\x10\x80\x41\xFD\x42\x80\x02\x43\x44\x45' > corpus/fuzz_packbits/no-ops
# Deflate: the format (width in 16 bits, rows, bits, samples, flags), then
# a strip, differenced or not.
for predictor in 1 2; do
    convert "$codecs/shade.ppm" -compress zip -define tiff:predictor=$predictor -define tiff:rows-per-strip=40 \
        "$codecs/shade-zip$predictor.tif"
    { printf '\x3D\x00\x27\x03\x02\x0%d' $((predictor - 1)); strip_of "$codecs/shade-zip$predictor.tif"; } \
        > "corpus/fuzz_inflate/shade-predictor$predictor"
done
convert "$codecs/grey.pgm" -compress zip -define tiff:rows-per-strip=40 "$codecs/grey-zip.tif"
{ printf '\x3D\x00\x27\x03\x00\x00'; strip_of "$codecs/grey-zip.tif"; } > corpus/fuzz_inflate/grey
# PNG: a byte saying whether to set the CRCs right (1 here), then files of
# each kind, interlaced and not.
png_options=(-define png:exclude-chunk=date,time)
convert "$codecs/shade.ppm" "${png_options[@]}" "$codecs/rgb.png"
convert "$codecs/shade.ppm" -interlace PNG "${png_options[@]}" "$codecs/rgb-interlaced.png"
convert "$codecs/grey.pgm" -depth 16 -interlace PNG "${png_options[@]}" "$codecs/grey16-interlaced.png"
convert "$codecs/noise.ppm" -colors 13 "${png_options[@]}" "PNG8:$codecs/palette.png"
convert "$codecs/grey.pgm" -threshold 50% -depth 1 -interlace PNG "${png_options[@]}" "$codecs/bilevel-interlaced.png"
convert "$codecs/noise.ppm" -alpha set -channel A -evaluate set 50% "${png_options[@]}" "$codecs/rgba.png"
for png in "$codecs"/*.png; do
    { printf '\x01'; cat "$png"; } > "corpus/fuzz_png_codec/$(basename "$png")"
done
# The host's plan of a PNG page: the same byte, then every test PNG and
# the codecs' pictures.
mkdir -p corpus/fuzz_png_plan
for png in "$data"/*.png "$codecs"/*.png; do
    { printf '\x01'; cat "$png"; } > "corpus/fuzz_png_plan/$(basename "$png")"
done
