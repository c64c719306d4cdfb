#!/bin/sh
# Checks that a shared library exports exactly the three calls.
set -eu
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected="OrvImgPdfClose OrvImgPdfFileWrite OrvImgPdfOpen "
if [ "$actual" != "$expected" ]; then
    echo "exports: '$actual', expected '$expected'" >&2
    exit 1
fi
echo "exports: $actual"
