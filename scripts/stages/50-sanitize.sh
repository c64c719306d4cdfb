#!/usr/bin/env bash
# The whole test suite, the failure sweep and the slow tests included, built
# with AddressSanitizer (and LeakSanitizer) and UndefinedBehaviorSanitizer,
# every finding fatal.
set -euo pipefail
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"
