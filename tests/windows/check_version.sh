#!/bin/sh
# Checks the version resource of a Windows file (OrvImgPDF.dll,
# orvimgpdf.exe), as Explorer's properties and installers read it: the
# project's version (VERSION, three numbers, with a fourth of 0) in its
# fixed part and its strings, the file's own names, and the maker and
# copyright of LICENSE's "Copyright (c) YEAR WHO" line.
#
#   check_version.sh FILE VERSION ORIGINAL_FILENAME INTERNAL_NAME LICENSE
set -eu
file=$1
version=$2.0
original=$3
internal=$4
license=$5
failed=0
fail() {
    echo "FAIL $(basename "$file"): $*"
    failed=1
}

copyright=$(grep -m 1 '^Copyright (c) [0-9]' "$license") || { echo "FAIL no copyright line in $license"; exit 1; }
company=$(printf '%s\n' "$copyright" | sed 's/^Copyright (c) [0-9, -]* //')

# The fixed part: the signature 0xFEEF04BD, the structure version 1.0, then
# file and product version, each as the words MAJOR << 16 | MINOR and
# PATCH << 16 | TWEAK, all little-endian.
le16() { printf ' %02x %02x' $(($1 & 255)) $(($1 >> 8)); }
IFS=. read -r major minor patch tweak <<EOF_VERSION
$version
EOF_VERSION
words="$(le16 "$minor")$(le16 "$major")$(le16 "$tweak")$(le16 "$patch")"
bytes=$(od -An -v -tx1 "$file" | tr -s ' \n' '  ')
fixed=" bd 04 ef fe 00 00 01 00$words$words "
case $bytes in
*"$fixed"*) ;;
*) fail "no VS_FIXEDFILEINFO with file and product version $version" ;;
esac

# Its strings, UTF-16 in the file: each name followed by its value.
strings=$(strings -el "$file")
for pair in "FileVersion=$version" "ProductVersion=$version" "InternalName=$internal" \
    "OriginalFilename=$original" "CompanyName=$company" "LegalCopyright=$copyright"; do
    key=${pair%%=*}
    value=${pair#*=}
    printf '%s\n' "$strings" | awk -v k="$key" -v v="$value" 'prev == k && $0 == v { found = 1 } { prev = $0 } END { exit !found }' ||
        fail "version string $key is not '$value'"
done
for key in ProductName FileDescription; do
    printf '%s\n' "$strings" | grep -qx "$key" || fail "no version string $key"
done

[ $failed -eq 0 ] || exit 1
echo "$(basename "$file") version resource: $version, $copyright"
