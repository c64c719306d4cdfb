#!/bin/sh
# Checks that a library holds no symbol of the fault switch, exported or
# internal.  The library's own internal symbols must be visible, or the
# check would pass on a stripped file without looking.
set -eu
symbols=$(nm -C "$1")
if ! echo "$symbols" | grep -q 'CopyImageData'; then
    echo "no internal symbols to look at in $1" >&2
    exit 2
fi
found=$(echo "$symbols" | grep -i 'fault' || true)
if [ -n "$found" ]; then
    echo "fault switch symbols in $1:" >&2
    echo "$found" >&2
    exit 1
fi
echo "no fault switch symbols in $1"
