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
mkdir -p corpus/fuzz_tiff_scan corpus/fuzz_page corpus/fuzz_cli_headers
for tif in "$data"/*.tif; do
    cp "$tif" corpus/fuzz_tiff_scan/
    { info 2 1728 120 204 98 7; cat "$tif"; } > "corpus/fuzz_page/$(basename "$tif")"
done
for jpg in "$data"/*.jpg; do
    { info 1 64 48 72 72 7; cat "$jpg"; } > "corpus/fuzz_page/$(basename "$jpg")"
done
{ info 2 1728 120 204 98 $((0x0605)); cat "$data/fax_g3_lsb.tif"; } > corpus/fuzz_page/fax_g3_lsb-write7.tif
{ info 1 64 48 72 72 $((0x010D)); cat "$data/gray.jpg"; } > corpus/fuzz_page/gray-short-write2.jpg
# The host's readers: the test images as they are, the refused TIFFs of
# the host's tests, and the samples' JPEGs (densities in dpi and dots/cm).
cp "$data"/*.jpg "$data"/*.tif ../tests/tools/data/*.tif corpus/fuzz_cli_headers/
cp ../samples/colour.jpg corpus/fuzz_cli_headers/sample-colour.jpg
cp ../samples/gray.jpg corpus/fuzz_cli_headers/sample-gray.jpg
