#!/bin/sh
# Checks the built OrvImgPDF.dll from its file alone, the way a host's
# installer or a reviewer sees it: its name, exactly the calls of
# api/OrvImgPDF.def exported under their plain names, imports from system
# DLLs only, and the version resource of the project's version (VERSION,
# three numbers, with a fourth of 0).
#
#   check_dll.sh DLL OBJDUMP VERSION NAME...
set -eu
dll=$1
objdump=$2
version=$3.0
shift 3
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

# The version resource.  Its fixed part: the signature 0xFEEF04BD, the
# structure version 1.0, then file and product version, each as the words
# MAJOR << 16 | MINOR and PATCH << 16 | TWEAK, all little-endian.
le16() { printf ' %02x %02x' $(($1 & 255)) $(($1 >> 8)); }
IFS=. read -r major minor patch tweak <<EOF
$version
EOF
words="$(le16 "$minor")$(le16 "$major")$(le16 "$tweak")$(le16 "$patch")"
bytes=$(od -An -v -tx1 "$dll" | tr -s ' \n' '  ')
fixed=" bd 04 ef fe 00 00 01 00$words$words "
case $bytes in
*"$fixed"*) ;;
*) fail "no VS_FIXEDFILEINFO with file and product version $version" ;;
esac

# Its strings, UTF-16 in the file: each name followed by its value.
strings=$(strings -el "$dll")
for pair in FileVersion=$version ProductVersion=$version InternalName=OrvImgPDF \
    OriginalFilename=OrvImgPDF.dll; do
    key=${pair%%=*}
    value=${pair#*=}
    printf '%s\n' "$strings" | awk -v k="$key" -v v="$value" 'prev == k && $0 == v { found = 1 } { prev = $0 } END { exit !found }' ||
        fail "version string $key is not $value"
done
for key in ProductName FileDescription; do
    printf '%s\n' "$strings" | grep -qx "$key" || fail "no version string $key"
done

if [ $failed -ne 0 ]; then
    exit 1
fi
echo "OrvImgPDF.dll exports: $exports"
echo "OrvImgPDF.dll imports: $imports"
echo "OrvImgPDF.dll version resource: $version"
