#!/bin/sh
# Checks that a shared library loads no C++ runtime (libstdc++, libgcc_s):
# a host of the C calls then loads the C library alone, which saves it
# about a millisecond and a half of every start.
#
#   check_no_cxx_runtime.sh LIBRARY
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p' | tr '\n' ' ')
case " $needed" in
    *" libstdc++"* | *" libgcc_s"*)
        echo "needs: $needed- a C++ runtime among them" >&2
        exit 1 ;;
esac
echo "needs: $needed"
