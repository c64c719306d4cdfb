#!/bin/sh
# The host of the Microsoft toolchain's ABI (MsvcHost.c, linked by lld-link
# against OrvImgPDF.lib) runs under Wine beside the DLL and makes the worked
# example's document, byte for byte.
#
#   msvc_host.sh WINE_SH PREFIX ARCH WORKED_EXAMPLE_FILES_EXE HOST_EXE DLL WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
wine_sh=$1
prefix=$2
arch=$3
example_files=$4
host=$5
dll=$6
work=$7
. "$here/worked_example_check.sh"

rm -rf "$work"
mkdir -p "$work"
cp "$host" "$dll" "$work"/
cd "$work"
sh "$wine_sh" "$prefix" "$arch" run "$example_files"
run_host "$(basename "$host")"
