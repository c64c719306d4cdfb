#!/bin/sh
# Checks the built OrvImgPDF.dll from its file alone, the way a host's
# installer or a reviewer sees it: its name, exactly the calls of
# api/OrvImgPDF.def exported under their plain names, imports from system
# DLLs only, and the version resource of the project's version (VERSION,
# three numbers, with a fourth of 0) and of LICENSE's copyright
# (check_version.sh).
#
#   check_dll.sh DLL OBJDUMP VERSION LICENSE NAME...
set -eu
dll=$1
objdump=$2
version=$3.0
license=$4
shift 4
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

[ "$(basename "$dll")" = OrvImgPDF.dll ] || fail "file name $(basename "$dll"), expected OrvImgPDF.dll"

headers=$("$objdump" -p "$dll")

# The export table's names: the lines after "[Ordinal/Name Pointer] Table"
# up to the blank line that ends it.
exports=$(printf '%s\n' "$headers" |
    sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' |
    sort | tr '\n' ' ')
[ "$exports" = "$expected" ] ||
    fail "exports '$exports', expected exactly '$expected'"
printf '%s\n' "$headers" | grep -q '^Name[[:space:]].* OrvImgPDF\.dll$' ||
    fail "the export table does not name the module OrvImgPDF.dll"

# Imports: kernel32 and the C runtime of Windows (msvcrt, or the UCRT's
# ucrtbase and api-ms-win-crt-* sets); no DLL of the compiler's runtime.
imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')
for name in $imports; do
    case $(printf '%s' "$name" | tr 'A-Z' 'a-z') in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) fail "imports $name (all imports: $imports)" ;;
    esac
done

# The version resource.
sh "$(dirname "$0")/check_version.sh" "$dll" "${version%.0}" OrvImgPDF.dll OrvImgPDF "$license" || failed=1

if [ $failed -ne 0 ]; then
    exit 1
fi
echo "OrvImgPDF.dll exports: $exports"
echo "OrvImgPDF.dll imports: $imports"
