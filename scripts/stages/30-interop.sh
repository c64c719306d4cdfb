#!/usr/bin/env bash
# What real PDF readers show of the library's documents: poppler, MuPDF,
# Ghostscript and pdf.js render every page of the interop corpus, qpdf
# checks every document.  pdf.js and its canvas come from the lock file in
# tests/interop, through npm ci from the npm registry (which must be
# reachable; the stage says so when it is not); nothing else is downloaded.
# Built in build/interop (preset interop: the default build with the
# interop tests).
set -euo pipefail
sh tests/interop/npm_ci.sh tests/interop
cmake --preset interop >/dev/null
cmake --build --preset interop -j "$(nproc)" --target interop_tests
ctest --preset interop -j "$(nproc)"
