#!/bin/sh
# Checks that a shared library exports exactly the calls named, the export
# list of api/OrvImgPDF.def.
#
#   check_exports.sh LIBRARY NAME...
set -eu
library=$1
shift
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
if [ "$actual" != "$expected" ]; then
    echo "exports: '$actual', expected '$expected'" >&2
    exit 1
fi
echo "exports: $actual"
