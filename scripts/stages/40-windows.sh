#!/usr/bin/env bash
# OrvImgPDF.dll for 64- and 32-bit Windows, cross-built with mingw-w64 as it
# ships (Release, warnings as errors); the DLL's file is checked and its
# tests run under Wine, in a prefix inside each build tree.
set -euo pipefail

# However the stage ends, no Wine server or program is left running.
stop_wine() {
    for preset in windows-x64 windows-x86; do
        if [ -d "build/$preset/wineprefix" ]; then
            WINEPREFIX="$PWD/build/$preset/wineprefix" timeout 30 wineserver -k </dev/null 2>/dev/null || true
        fi
    done
}
trap stop_wine EXIT

# A Linux build in build/windows-linux (which the presets'
# ORVIMGPDF_LINUX_PAGE_HOST names): its page_host and orvimgpdf write the
# documents the DLL and orvimgpdf.exe must reproduce, and its tools_tests
# runs the command-line tests on orvimgpdf.exe.
cmake -S . -B build/windows-linux -DCMAKE_BUILD_TYPE=Release -DORVIMGPDF_BUILD_TESTS=ON \
    -DORVIMGPDF_WERROR=ON >/dev/null
cmake --build build/windows-linux -j "$(nproc)" --target page_host orvimgpdf tools_tests

for preset in windows-x64 windows-x86; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
    ctest --preset "$preset" -j "$(nproc)"
done
