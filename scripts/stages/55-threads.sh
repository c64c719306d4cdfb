#!/usr/bin/env bash
# The three calls from several threads at once, built with ThreadSanitizer
# (gcc, whose runtime the shared library links too) in a build folder of
# its own: threads hammering open, page and
# close, five runs, any data race fatal, and the host checking pages on
# threads of its own.  (The same test runs without the
# sanitizer in the core stage, and with Windows threads under Wine in the
# windows stage.)
set -euo pipefail
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target api_tests
ctest --preset tsan

# The host checks the pages it takes as they are ahead of their page calls,
# and joins a page's Deflate strips, on threads of its own: orvimgpdf built
# with the sanitizer, on the TIFF files of both producers' corpora, whose
# refused pages (16-bit, alpha, codings without a codec here) end the run
# with 1 (a race ends it with 66), with several processors and with the
# four the checks and the join take.
# (The preset builds the library's tests alone; the host is built beside
# it, in a folder of its own, with the same flags.)
host=build/tsan-host
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_C_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DORVIMGPDF_BUILD_TESTS=OFF -DORVIMGPDF_WERROR=ON >/dev/null
cmake --build "$host" -j "$(nproc)" --target orvimgpdf >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for cpus in 0-1 0-3; do
    status=0
    TSAN_OPTIONS=halt_on_error=1:exitcode=66 taskset -c "$cpus" "$host/tools/orvimgpdf" -q \
        -o "$work/out-$cpus.pdf" tests/data/producers/*.tif tests/data/producers-lossless/*.tif || status=$?
    if [ $status -ne 1 ]; then
        echo "55-threads: orvimgpdf under ThreadSanitizer on processors $cpus ended with $status, not 1" >&2
        exit 1
    fi
done
cmp "$work/out-0-1.pdf" "$work/out-0-3.pdf"
echo "orvimgpdf under ThreadSanitizer: no race, the same PDF on 2 and 4 processors"
