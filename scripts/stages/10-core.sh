#!/usr/bin/env bash
# The library, built as it ships (Release, warnings as errors), and its
# tests.
set -euo pipefail
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j "$(nproc)"
