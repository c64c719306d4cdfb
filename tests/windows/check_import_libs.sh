#!/bin/sh
# Checks the two import libraries of the build from their files:
#   - libOrvImgPDF.dll.a, for mingw-w64, is reproducible: its members carry
#     no time stamp, owner or path of the build, nor does any symbol;
#   - OrvImgPDF.lib, for the Microsoft toolchain's linkers, imports the
#     three calls from OrvImgPDF.dll under the names hosts compiled with
#     OrvImgPDF.h refer to (__stdcall-decorated on x86).
# Whether hosts link and run with them is the business of the host tests.
#
#   check_import_libs.sh DLL_A LIB POINTER_SIZE BUILD_DIR SOURCE_DIR
set -eu
dll_a=$1
lib=$2
pointer_size=$3
build_dir=$4
source_dir=$5
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

# ar tv: "rw-r--r-- 0/0 SIZE Jan  1 00:00 1970 NAME" for every member.
ar tv "$dll_a" >members.txt
while read -r mode owner size month day time year name; do
    [ "$owner $month $day $time $year" = "0/0 Jan 1 00:00 1970" ] ||
        fail "$(basename "$dll_a") member $name: owner $owner, date $month $day $time $year"
    case $name in
    */*) fail "$(basename "$dll_a") member named $name" ;;
    esac
done <members.txt
rm -f members.txt
for dir in "$build_dir" "$source_dir"; do
    # A path shows either as it is or with every / . - made _, as dlltool
    # makes names of it.
    mangled=$(printf '%s' "$dir" | tr '/.-' '___')
    if grep -a -q -e "$dir" -e "$mangled" "$dll_a"; then
        fail "$(basename "$dll_a") holds the path $dir"
    fi
done

if [ "$pointer_size" = 4 ]; then
    expected="__imp__OrvImgPdfClose@0 __imp__OrvImgPdfFileWrite@8 __imp__OrvImgPdfOpen@4 "
else
    expected="__imp_OrvImgPdfClose __imp_OrvImgPdfFileWrite __imp_OrvImgPdfOpen "
fi
imports=$(llvm-nm "$lib" 2>/dev/null | awk '$2 == "T" || $2 == "D" || $2 == "I" { print $3 }' |
    grep '^__imp_' | sort -u | tr '\n' ' ')
[ "$imports" = "$expected" ] || fail "$(basename "$lib") imports '$imports', expected '$expected'"
strings -a "$lib" | grep -qx OrvImgPDF.dll || fail "$(basename "$lib") does not name OrvImgPDF.dll"

[ $failed -eq 0 ] || exit 1
echo "$(basename "$dll_a"): $(ar t "$dll_a" | wc -l) members, no time stamps or build paths"
echo "$(basename "$lib"): $imports"
