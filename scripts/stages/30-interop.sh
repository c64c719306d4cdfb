#!/usr/bin/env bash
# What real PDF readers show of the library's documents: poppler, MuPDF,
# Ghostscript and pdf.js render every page of the interop corpus, qpdf
# checks every document.  pdf.js and its canvas come from the lock file in
# tests/interop; nothing else is downloaded.  Built in build/interop
# (preset interop: the default build with the interop tests).
set -euo pipefail
(cd tests/interop && npm ci --no-audit --no-fund --loglevel=error)
cmake --preset interop >/dev/null
cmake --build --preset interop -j "$(nproc)" --target interop_tests
ctest --preset interop -j "$(nproc)"
