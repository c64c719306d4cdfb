#!/usr/bin/env bash
# Makes the lossless producers' corpus again: grey, colour and
# black-and-white pages as scanner front ends and imaging programs of
# Debian write them, as TIFF (every lossless coding, and the codings and
# layouts the host refuses or prepares) and as PNG.  Every file comes from
# the two small pages of page.ps or from the SANE test backend's pictures.
# README.md says what each file is; expectations.tsv what the host does
# with each page.
#
#   make-corpus.sh           writes the files into this folder
#   make-corpus.sh --check   writes them into a temporary folder and
#                            compares them with the files here, byte for
#                            byte
#
# The programs come from the Debian packages of scripts/deps/corpus.txt;
# the missing ones are installed when run as root (otherwise they are
# named).  The producers are run with the options that keep dates out of
# their files (Ghostscript's -dTIFFDateTime=false, ImageMagick's
# png:exclude-chunks), so the same versions (README.md) give the same
# bytes.  scanimage reads its backends from sane/ here (SANE_CONFIG_DIR):
# the test backend alone, whatever the machine's /etc/sane.d enables.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
check=0
[ "${1:-}" = --check ] && check=1

(cd "$root" && . scripts/lib/packages.sh && install_packages make-corpus.sh corpus)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
mkdir "$out"
cd "$work"
export TZ=UTC LC_ALL=C
# GDAL writes no .aux.xml files beside its outputs.
export GDAL_PAM_ENABLED=NO

# Debian's programs, ahead of anything of the same name elsewhere on PATH.
python=/usr/bin/python3
convert=/usr/bin/convert
gs=(/usr/bin/gs -q -dNOPAUSE -dBATCH -dSAFER -dTIFFDateTime=false -r100)
page=$here/page.ps

# --- the pages, as the programs take them ----------------------------------
# Ghostscript renders page.ps at 100 dpi: 127 x 95 pixels a page.  netpbm
# rewrites its PNM files without Ghostscript's comment, which the imaging
# programs would carry into their files.
"${gs[@]}" -sDEVICE=ppmraw -sOutputFile=gs-%d.ppm "$page"
"${gs[@]}" -sDEVICE=pgmraw -sOutputFile=gs-%d.pgm "$page"
"${gs[@]}" -sDEVICE=pbmraw -sOutputFile=gs-%d.pbm "$page"
for n in 1 2; do
    ppmtoppm <gs-$n.ppm >page-$n.ppm
    pgmtopgm <gs-$n.pgm >page-$n.pgm
    pamtopnm <gs-$n.pbm >page-$n.pbm
done
# page.pdf for pdftoppm; its dates do not reach pdftoppm's files.
"${gs[@]}" -sDEVICE=pdfwrite -sOutputFile=page.pdf "$page"
# Page 1's colour picture and page 2's grey with a transparency mask that
# goes from opaque to clear across the page, for the files with alpha.
pamgradient black white white black 127 95 | pamtopnm | ppmtopgm >alpha.pgm
# The same in four steps: few enough (colour, alpha) pairs for a palette.
pamdepth 3 alpha.pgm | pamdepth 255 >alpha4.pgm

# --- SANE: scanimage and the test backend ----------------------------------
# 30 x 20 mm at 100 dpi: 118 x 78 pixels.  The backend leaves the last bits
# of a 1-bit row that does not fill its last byte as they were in memory,
# so the line-art scans are 49 mm wide: 192 pixels, whole bytes.
scan() { # OUT MODE DEPTH FORMAT PICTURE [WIDTH-MM]
    SANE_CONFIG_DIR=$here/sane scanimage -d test --mode "$2" --depth "$3" --resolution 100 \
        --test-picture "$5" -x "${6:-30}" -y 20 --format="$4" -o "$out/$1"
}
scan sane-gray.tif Gray 8 tiff "Color pattern"
scan sane-color.tif Color 8 tiff "Color pattern"
scan sane-lineart.tif Gray 1 tiff Grid 49
scan sane-gray.png Gray 8 png "Color pattern"
scan sane-color.png Color 8 png "Color pattern"
scan sane-lineart.png Gray 1 png Grid 49
scan sane-color16.tif Color 16 tiff "Color pattern"
scan sane-gray16.png Gray 16 png "Color pattern"

# --- Ghostscript's devices ---------------------------------------------------
# Both pages for the TIFF devices; the PNG devices write page 1 (page 2 for
# the black-and-white one).  Strips are Ghostscript's 8 KiB unless
# -dMaxStripSize=0 asks for one.
"${gs[@]}" -sDEVICE=tiffgray -sOutputFile="$out/gs-tiffgray.tif" "$page"
"${gs[@]}" -sDEVICE=tiffgray -sCompression=lzw -dMaxStripSize=0 -sOutputFile="$out/gs-tiffgray-lzw.tif" "$page"
"${gs[@]}" -sDEVICE=tiff24nc -sOutputFile="$out/gs-tiff24nc.tif" "$page"
"${gs[@]}" -sDEVICE=tiff24nc -sCompression=pack -dMaxStripSize=0 -sOutputFile="$out/gs-tiff24nc-pack.tif" "$page"
"${gs[@]}" -sDEVICE=tiff48nc -sCompression=lzw -sOutputFile="$out/gs-tiff48nc.tif" "$page"
"${gs[@]}" -sDEVICE=tifflzw -sOutputFile="$out/gs-tifflzw.tif" "$page"
"${gs[@]}" -sDEVICE=tiffpack -sOutputFile="$out/gs-tiffpack.tif" "$page"
for device in png16m pnggray png256 png48 pngalpha; do
    "${gs[@]}" -sDEVICE=$device -dFirstPage=1 -dLastPage=1 -sOutputFile="$out/gs-$device.png" "$page"
done
"${gs[@]}" -sDEVICE=pngmono -dFirstPage=2 -dLastPage=2 -sOutputFile="$out/gs-pngmono.png" "$page"

# --- poppler's pdftoppm --------------------------------------------------------
pdftoppm -r 100 -f 1 -l 1 -singlefile -png page.pdf "$out/pdftoppm"
pdftoppm -r 100 -f 1 -l 1 -singlefile -png -gray page.pdf "$out/pdftoppm-gray"
pdftoppm -r 100 -f 2 -l 2 -singlefile -png -mono page.pdf "$out/pdftoppm-mono"
# (libtiff warns that poppler's deflate is the legacy code 32946.)
for compression in none packbits lzw deflate jpeg; do
    pdftoppm -r 100 -f 1 -l 1 -singlefile -tiff -tiffcompression $compression page.pdf \
        "$out/pdftoppm-$compression" 2>/dev/null
done
pdftoppm -r 100 -f 1 -l 1 -singlefile -tiff -tiffcompression lzw -gray page.pdf "$out/pdftoppm-gray-lzw"
pdftoppm -r 100 -f 2 -l 2 -singlefile -tiff -tiffcompression deflate -mono page.pdf "$out/pdftoppm-mono-deflate" \
    2>/dev/null

# --- ImageMagick -------------------------------------------------------------
im() { # OUT ARGUMENT...: page 1 in colour at 100 dpi, then the arguments
    local name=$1
    shift
    "$convert" page-1.ppm -density 100 -units PixelsPerInch -define png:exclude-chunks=date,time "$@" "$out/$name"
}
im im-lzw.tif -compress LZW
im im-zip.tif -compress Zip
im im-rle.tif -compress RLE
im im-none.tif -compress None
im im-jpeg.tif -compress JPEG -quality 85
im im-planar.tif -interlace Plane -compress LZW
im im-tiled.tif -define tiff:tile-geometry=64x64 -compress Zip
im im-16bit.tif -depth 16 -compress Zip
im im-ycbcr.tif -colorspace YCbCr -compress LZW
im im-palette.tif -type Palette -compress LZW
im im-gray-zip.tif -colorspace Gray -compress Zip
im im-rgba.tif -compress Zip alpha.pgm -alpha off -compose CopyOpacity -composite
im im-palette.png
im im-rgb.png -define png:color-type=2
im im-gray.png -colorspace Gray
im im-interlaced.png -interlace PNG -define png:color-type=2
im im-graya.png -colorspace Gray alpha.pgm -alpha off -compose CopyOpacity -composite
im im-cmyk.tif -colorspace CMYK -compress LZW
"$convert" page-2.pbm -density 100 -units PixelsPerInch -compress LZW "$out/im-bilevel-lzw.tif"
"$convert" page-1.ppm -density 100 -units PixelsPerInch -define png:exclude-chunks=date,time -depth 16 \
    "PNG48:$out/im-rgb16.png"
"$convert" page-2.ppm -density 100 -units PixelsPerInch -define png:exclude-chunks=date,time \
    -transparent white "$out/im-trns-palette.png"

# --- GraphicsMagick ----------------------------------------------------------
# Run in the output folder: gm names the file it writes in its TIFFs.
(
    cd "$out"
    gm convert ../page-1.ppm -compress LZW gm-lzw.tif
    gm convert ../page-1.ppm -compress Zip gm-zip.tif
    gm convert ../page-1.ppm gm-rgb.png
    gm convert ../page-1.pgm gm-gray.png
    gm convert ../page-1.ppm -interlace Line gm-interlaced.png
)

# --- libvips -----------------------------------------------------------------
# 3.937 pixels a millimetre: 100 dpi.
vt() { # OUT ARGUMENT...
    local name=$1
    shift
    vips tiffsave page-1.ppm "$out/$name" --xres 3.937 --yres 3.937 --resunit inch "$@"
}
vt vips-deflate.tif --compression deflate --predictor horizontal
vt vips-lzw.tif --compression lzw --predictor none
vt vips-packbits.tif --compression packbits
vt vips-jpeg.tif --compression jpeg --Q 85
vt vips-tiled.tif --compression deflate --tile --tile-width 64 --tile-height 64
vt vips-bigtiff.tif --compression deflate --bigtiff
vt vips-zstd.tif --compression zstd
vt vips-webp.tif --compression webp --lossless
vt vips-jp2k.tif --compression jp2k --lossless
vips pngsave page-1.ppm "$out/vips-rgb.png"
vips pngsave page-1.ppm "$out/vips-interlaced.png" --interlace
vips pngsave page-1.pgm "$out/vips-gray4.png" --bitdepth 4

# --- GDAL --------------------------------------------------------------------
gt() { # OUT CREATION-OPTION...
    local name=$1 args=()
    shift
    for option in "$@"; do args+=(-co "$option"); done
    gdal_translate -q -of GTiff "${args[@]}" page-1.ppm "$out/$name"
}
gt gdal-deflate.tif COMPRESS=DEFLATE PREDICTOR=2
gt gdal-lzw.tif COMPRESS=LZW BLOCKYSIZE=95
gt gdal-band.tif COMPRESS=LZW INTERLEAVE=BAND BLOCKYSIZE=95
gt gdal-lzma.tif COMPRESS=LZMA
gt gdal-jpeg.tif COMPRESS=JPEG PHOTOMETRIC=YCBCR BLOCKYSIZE=96 JPEG_QUALITY=85
gt gdal-bigendian.tif COMPRESS=DEFLATE BLOCKYSIZE=95 ENDIANNESS=BIG
gdal_translate -q -of PNG page-1.ppm "$out/gdal.png"

# --- Pillow ------------------------------------------------------------------
"$python" - "$out" <<'PY'
import sys
from PIL import Image
out = sys.argv[1]
colour, grey, bilevel = Image.open("page-1.ppm"), Image.open("page-1.pgm"), Image.open("page-2.pbm")
alpha = Image.open("alpha.pgm")
dpi = {"dpi": (100, 100)}
for compression in ["tiff_lzw", "tiff_adobe_deflate", "packbits", "raw", "jpeg"]:
    colour.save("%s/pillow-%s.tif" % (out, compression), compression=compression, **dpi)
colour.quantize(64).save(out + "/pillow-palette.tif", compression="tiff_lzw", **dpi)
bilevel.save(out + "/pillow-bilevel-deflate.tif", compression="tiff_adobe_deflate", **dpi)
colour.save(out + "/pillow-rgb.png", **dpi)
icc = open("/usr/share/color/icc/ghostscript/default_rgb.icc", "rb").read()
colour.save(out + "/pillow-icc.png", icc_profile=icc, **dpi)
# Palettes with a transparent entry: index 0 or 5 of 64 colours, index 2 of
# page 2's four colours in two bits; and entries of graded alpha.
palette = colour.quantize(64)
palette.save(out + "/pillow-palette-trns.png", transparency=0, **dpi)
palette.save(out + "/pillow-palette-trns5.png", transparency=5, **dpi)
Image.open("page-2.ppm").quantize(4).save(out + "/pillow-palette2-trns2.png", bits=2, transparency=2, **dpi)
palette.save(out + "/pillow-palette-alpha.png", transparency=bytes(range(0, 256, 4)), **dpi)
rgba = colour.copy()
rgba.putalpha(alpha)
rgba.save(out + "/pillow-rgba.png", **dpi)
la = grey.copy()
la.putalpha(alpha)
la.save(out + "/pillow-la.png", **dpi)
grey.convert("I").point(lambda v: v * 257).convert("I;16").save(out + "/pillow-gray16.png", **dpi)
PY

# --- optipng and pngcrush: the same pages at reduced depths -----------------
# optipng reduces page 2's four colours to a 2-bit palette, page 1 in
# sixteen greys to a 4-bit palette and page 2 in black and white to a
# 1-bit palette; pngcrush takes an RGB file of grey pixels to 8-bit grey
# and recompresses a palette file.
pnmtopng -force page-2.ppm >rgb-2.png
pamdepth 15 page-1.pgm | pamdepth 255 | pnmtopng -force >grey-levels.png
pgmtopbm -threshold page-2.pgm | pbmtopgm 1 1 | pnmtopng -force >grey-bilevel.png
ppmtopgm page-2.ppm | pgmtoppm white | pnmtopng -force >rgb-of-grey.png
"$python" -c 'from PIL import Image; Image.open("page-2.ppm").quantize(4).save("palette-8bit.png")'
optipng -quiet -o2 -out "$out/optipng-palette.png" rgb-2.png
optipng -quiet -o2 -out "$out/optipng-gray-levels.png" grey-levels.png
optipng -quiet -o2 -out "$out/optipng-bilevel.png" grey-bilevel.png
pngcrush -q -reduce rgb-of-grey.png "$out/pngcrush-gray.png" >/dev/null 2>&1
pngcrush -q -reduce palette-8bit.png "$out/pngcrush-palette.png" >/dev/null 2>&1

# --- netpbm ------------------------------------------------------------------
pnmtopng page-1.ppm >"$out/pnmtopng-rgb.png"
pnmtopng page-2.ppm >"$out/pnmtopng-palette.png"
pamdepth 3 page-1.pgm | pnmtopng >"$out/pnmtopng-gray2.png"
pamdepth 15 page-1.pgm | pnmtopng >"$out/pnmtopng-gray4.png"
pnmtopng -force -transparent =rgb:ff/ff/ff page-2.pgm >"$out/pnmtopng-trns-gray.png"
pnmtopng -transparent =rgb:ff/ff/ff page-2.pgm >"$out/pnmtopng-trns-palette.png"
pnmtopng -force -transparent =rgb:ff/ff/f0 page-1.ppm >"$out/pnmtopng-trns-rgb.png"
pnmtopng -interlace page-1.ppm >"$out/pnmtopng-interlace.png"
pnmtopng -force -gamma 0.45455 page-1.ppm >"$out/pnmtopng-gama.png"
pnmtopng -force -srgbintent perceptual page-1.ppm >"$out/pnmtopng-srgb.png"
pnmtopng -alpha alpha4.pgm page-2.ppm >"$out/pnmtopng-palette-alpha.png"
pamtotiff -quiet -lzw page-1.ppm >"$out/pamtotiff-palette-lzw.tif"
pamtotiff -quiet -lzw -truecolor page-1.ppm >"$out/pamtotiff-lzw.tif"
pamtotiff -quiet -lzw -predictor=2 -truecolor -rowsperstrip=95 page-1.ppm >"$out/pamtotiff-lzw-predictor.tif"
pamtotiff -quiet -flate -truecolor -rowsperstrip=95 page-1.ppm >"$out/pamtotiff-flate.tif"
pamtotiff -quiet -packbits page-1.pgm >"$out/pamtotiff-packbits-gray.tif"
pamtotiff -quiet -flate -rowsperstrip=16 page-1.pgm >"$out/pamtotiff-flate-strips.tif"
pamtotiff -quiet -miniswhite -rowsperstrip=95 page-1.pgm >"$out/pamtotiff-miniswhite.tif"

# --- libtiff's tiffcp ----------------------------------------------------------
# From one uncompressed strip of page 1 (and of page 2 in black and white).
"${gs[@]}" -sDEVICE=tiff24nc -dMaxStripSize=0 -dFirstPage=1 -dLastPage=1 -sOutputFile=rgb.tif "$page"
"${gs[@]}" -sDEVICE=tiffg4 -dFirstPage=2 -dLastPage=2 -sOutputFile=bilevel.tif "$page"
tiffcp -c zstd -r 95 rgb.tif "$out/tiffcp-zstd.tif"
tiffcp -c lzma -r 95 rgb.tif "$out/tiffcp-lzma.tif"
tiffcp -c webp -r 95 rgb.tif "$out/tiffcp-webp.tif"
tiffcp -c jbig bilevel.tif "$out/tiffcp-jbig.tif"
tiffcp -c jpeg:90 -r 96 rgb.tif "$out/tiffcp-jpeg.tif"
tiffcp -c jpeg:r:90 -r 96 rgb.tif "$out/tiffcp-jpeg-rgb.tif"
tiffcp -c lzw:2 -r 95 rgb.tif "$out/tiffcp-lzw-predictor.tif"
tiffcp -c zip:2 -r 16 rgb.tif "$out/tiffcp-zip-strips.tif"
tiffcp -c lzw -p separate rgb.tif "$out/tiffcp-separate.tif"
tiffcp -c packbits -t -w 64 -l 64 rgb.tif "$out/tiffcp-tiled.tif"
tiffcp -c zip -B -r 95 rgb.tif "$out/tiffcp-bigendian.tif"

# --- made by hand: what no program here writes ---------------------------------
"$python" "$here/handmade.py" lzw-oldstyle page-1.pgm "$out/handmade-lzw-oldstyle.tif"
"$python" "$here/handmade.py" packbits-0x80 page-1.pgm "$out/handmade-packbits-0x80.tif"

# --- the result ----------------------------------------------------------------
if [ $check = 1 ]; then
    status=0
    for f in "$out"/*; do
        name=$(basename "$f")
        if cmp -s "$f" "$here/$name"; then
            echo "same:    $name"
        else
            echo "differs: $name"
            status=1
        fi
    done
    for f in "$here"/*.tif "$here"/*.png; do
        [ -e "$out/$(basename "$f")" ] || { echo "missing: $(basename "$f")"; status=1; }
    done
    exit $status
fi
rm -f "$here"/*.tif "$here"/*.png
cp "$out"/* "$here/"
ls -l "$out" | awk 'NR > 1 { total += $5; n++ } END { print total " bytes in " n " files" }'
