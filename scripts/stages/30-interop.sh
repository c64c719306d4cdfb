#!/usr/bin/env bash
# What real PDF readers show of the library's documents: poppler, MuPDF,
# Ghostscript and pdf.js render every page of the interop corpus, qpdf
# checks every document.  pdf.js and its canvas come from the lock file in
# tests/interop; nothing else is downloaded.
set -euo pipefail
(cd tests/interop && npm ci --no-audit --no-fund --loglevel=error)
cmake --preset default -DORVIMGPDF_INTEROP_TESTS=ON >/dev/null
cmake --build --preset default -j "$(nproc)"
ctest --preset default -L interop -j "$(nproc)"
