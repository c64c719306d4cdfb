#!/usr/bin/env bash
# Makes the producer corpus again: black-and-white (and a few other) TIFF
# files written by fax and imaging programs from Debian packages, from the
# two pages of page.ps.  See README.md for what each file is.
#
#   make-corpus.sh           writes the files into this folder
#   make-corpus.sh --check   writes them into a temporary folder and
#                            compares them with the files here
#
# The producers stamp no dates with the options used (Ghostscript's
# -dTIFFDateTime=false), so the same versions (README.md) give the same
# bytes.  mgetty's pbm2g3 and g3cat come from the mgetty-fax package; when
# they are not installed, the package is fetched with apt-get download and
# unpacked in the temporary folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=0
[ "${1:-}" = --check ] && check=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out
mkdir "$out"
cd "$work"
export TZ=UTC LC_ALL=C

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
convert=convert
[ -x /usr/bin/convert ] && convert=/usr/bin/convert

pbm2g3=$(command -v pbm2g3 || true)
g3cat=$(command -v g3cat || true)
if [ -z "$pbm2g3" ] || [ -z "$g3cat" ]; then
    (cd "$work" && apt-get download mgetty-fax >/dev/null 2>&1) || { echo "make-corpus.sh: cannot get mgetty-fax" >&2; exit 1; }
    dpkg -x "$work"/mgetty-fax_*.deb "$work/mgetty"
    pbm2g3=$work/mgetty/usr/bin/pbm2g3
    g3cat=$work/mgetty/usr/bin/g3cat
fi

gs=(gs -q -dNOPAUSE -dBATCH -dSAFER -dTIFFDateTime=false)
page=$here/page.ps

# The pages as bitmaps, for the programs that take PBM.
"${gs[@]}" -r204x196 -sDEVICE=pbmraw -sOutputFile=page-%d.pbm "$page"

# Ghostscript.
for device in tiffg3 tiffg32d tiffg4 tiffcrle; do
    "${gs[@]}" -r204x196 -sDEVICE=$device -sOutputFile="$out/gs-$device.tif" "$page"
done
# As a fax server stores a reception: 2-D, FillOrder 2.
"${gs[@]}" -r204x196 -sDEVICE=tiffg32d -dFillOrder=2 -sOutputFile="$out/gs-tiffg32d-lsb.tif" "$page"
"${gs[@]}" -r50 -sDEVICE=tiffgray -sCompression=lzw -sOutputFile="$out/gs-tiffgray.tif" "$page"
"${gs[@]}" -r30 -sDEVICE=tiff24nc -sCompression=lzw -sOutputFile="$out/gs-tiff24nc.tif" "$page"
"${gs[@]}" -r204x196 -sDEVICE=faxg3 -sOutputFile=gs-%d.g3 "$page"
fax2tiff -M -5 -o "$out/gs-faxg3.tif" gs-1.g3 gs-2.g3
"${gs[@]}" -r204x98 -sDEVICE=tiffg3 -sOutputFile=standard.tif "$page"

# efax.
efix -v '' -i pbm -o tiffg3 page-1.pbm >"$out/efix.tif"

# mgetty, and libtiff's fax2tiff for the raw data.
"$pbm2g3" page-1.pbm >mgetty-1.g3
"$pbm2g3" page-2.pbm >mgetty-2.g3
fax2tiff -M -6 -a -o "$out/mgetty-fax2tiff.tif" mgetty-1.g3 mgetty-2.g3
"$g3cat" mgetty-1.g3 mgetty-2.g3 >mgetty-both.g3
fax2tiff -M -5 -o "$out/mgetty-g3cat.tif" mgetty-both.g3

# netpbm.
pbmtog3 page-1.pbm >netpbm.g3
fax2tiff -M -5 -p -m -o "$out/netpbm-pbmtog3.tif" netpbm.g3
pamtotiff -g3 -rowsperstrip=40 -xresolution=80 -yresolution=77 -resolutionunit=centimeter page-1.pbm \
    >"$out/pamtotiff-g3-strips-cm.tif"
pamtotiff -g3 -lsb2msb -fill -rowsperstrip=25 page-1.pbm >"$out/pamtotiff-g3-lsb-fill.tif"
pamtotiff -g4 -minisblack page-1.pbm >"$out/pamtotiff-g4-minisblack.tif"
pamtotiff -packbits page-2.pbm >"$out/pamtotiff-packbits.tif"
# The first page with a last row that ends in black, coded without an EOL
# after it.
pbmmake -white 1600 1 >white.pbm
pbmmake -black 128 1 >black.pbm
pamcat -lr white.pbm black.pbm >last-row.pbm
pamcat -tb page-1.pbm last-row.pbm >black-last-row.pbm
pamtotiff -g3 -rowsperstrip=164 black-last-row.pbm >"$out/pamtotiff-g3-black-last-row.tif"

# libtiff's tiffcp.
tiffcp -c g3:2d:fill -r 16 "$out/gs-tiffg3.tif" "$out/tiffcp-g3-2d-fill-strips.tif"
tiffcp -c g3:2d standard.tif "$out/tiffcp-g3-2d-k2.tif"
tiffcp -c g4 -f lsb2msb "$out/gs-tiffg3.tif,1" "$out/tiffcp-g4-lsb.tif"
tiffcp "$out/gs-tiffg3.tif,0" "$out/gs-tiffgray.tif,0" "$out/gs-tiffg4.tif,1" "$out/tiffcp-mixed.tif"
tiffcp -B -c g4 -f lsb2msb "$out/gs-tiffg3.tif,0" "$out/tiffcp-g4-lsb-big-endian.tif"
tiffcp -c g4 -t -w 512 -l 128 "$out/gs-tiffg3.tif,1" "$out/tiffcp-g4-tiled.tif"
tiffcp -8 -c g4 "$out/gs-tiffg3.tif" "$out/tiffcp-bigtiff.tif"

# ImageMagick.
"$convert" page-1.pbm -compress Fax "$out/im-fax.tif"
"$convert" page-1.pbm page-2.pbm -density 204x196 -units PixelsPerInch -compress Group4 "$out/im-group4.tif"
"$convert" -size 48x24 gradient:red-blue -compress JPEG -quality 50 "$out/im-jpeg.tif"
"$convert" page-2.pbm -define tiff:tile-geometry=128x64 -compress Group4 "$out/im-tiled.tif"

# Pillow.
"$python" - "$out" <<'PY'
import sys
from PIL import Image
page = Image.open("page-1.pbm")
for compression in ["group4", "group3", "tiff_ccitt", "packbits"]:
    page.save("%s/pillow-%s.tif" % (sys.argv[1], compression), compression=compression, dpi=(204, 196))
page.crop((0, 0, 1728, 60)).save("%s/pillow-raw.tif" % sys.argv[1], compression="raw", dpi=(204, 196))
PY

if [ $check = 1 ]; then
    status=0
    for f in "$out"/*.tif; do
        name=$(basename "$f")
        if cmp -s "$f" "$here/$name"; then
            echo "same:    $name"
        else
            echo "differs: $name"
            status=1
        fi
    done
    exit $status
fi
cp "$out"/*.tif "$here/"
ls -l "$here"/*.tif | awk '{ total += $5 } END { print total " bytes in " NR " files" }'
