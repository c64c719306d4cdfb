#!/usr/bin/env bash
# The three calls from several threads at once, built with ThreadSanitizer
# (gcc, whose runtime the shared library links too) in a build folder of
# its own: threads hammering open, page and
# close, five runs, any data race fatal.  (The same test runs without the
# sanitizer in the core stage, and with Windows threads under Wine in the
# windows stage.)
set -euo pipefail
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target api_tests
ctest --preset tsan
