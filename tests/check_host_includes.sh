#!/bin/sh
# The command-line host is a host like any other: of the library it
# includes the public header, "OrvImgPDF.h", and nothing else but the TIFF
# format numbers, tiff/TiffFormat.h, the header-only TIFF reader and fax
# edge checks it shares with the library, tiff/TiffDirectory.h and
# tiff/FaxEdges.h, and the page-size and density arithmetic, pdf/PageSize.h.
# Its build can reach the whole tree (it includes its own headers as
# "tools/..."), so this is checked here.
#
#   check_host_includes.sh TOOLS_DIR
set -eu
found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](api|pdf|jpeg|png|tiff|platform)/' "$1" |
    grep -vE '[<"](tiff/(TiffFormat|TiffDirectory|FaxEdges)|pdf/PageSize)\.h[>"]' || true)
if [ -n "$found" ]; then
    echo "the host includes headers internal to the library:" >&2
    echo "$found" >&2
    exit 1
fi
echo "the host includes the public header and the shared format headers only"
