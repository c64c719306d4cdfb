#!/bin/sh
# The README's examples of the API, run as they are written against an
# installed library: the C function make_pdf (with a main of its own), the
# C# program under Mono and the Python ctypes script.  Each makes out.pdf
# of scan.jpg and fax.tif in a folder of its own; the three documents must
# be one, byte for byte, and sound to qpdf.
#
#   bindings.sh README INCLUDE_DIR LIB_DIR SAMPLES_DIR WORK_DIR
#
# LIB_DIR holds libOrvImgPDF.so.2 and the libOrvImgPDF.so link.
set -eu
readme=$1
include=$2
lib=$3
samples=$4
work=$5

rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The first block of the given language in the README.
example() {
    awk -v fence="\`\`\`$1" '
        !inside && $0 == fence { inside = 1; next }
        inside && $0 == "```" { found = 1; exit }
        inside { print }
        END { exit !found }' "$readme"
}

failed=0
fail() {
    echo "FAIL $*"
    failed=1
}
for lang in c csharp python; do
    mkdir "$lang"
    cp "$samples/colour.jpg" "$lang/scan.jpg"
    cp "$samples/fax.tif" "$lang/fax.tif"
    example "$lang" >"$lang/example.txt" || { echo "FAIL README.md has no $lang example"; exit 1; }
done

export LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

mv c/example.txt c/example.c
printf 'int make_pdf(void);\nint main(void) { return make_pdf() ? 0 : 1; }\n' >c/main.c
cc -std=c99 -Wall -Wextra -Werror -I"$include" c/example.c c/main.c -L"$lib" -lOrvImgPDF -o c/example
(cd c && ./example) || fail "the C example failed"

mv csharp/example.txt csharp/MakePdf.cs
mcs -warnaserror -out:csharp/MakePdf.exe csharp/MakePdf.cs >csharp/mcs.log 2>&1 ||
    { cat csharp/mcs.log; fail "the C# example does not compile"; }
(cd csharp && mono MakePdf.exe) || fail "the C# example failed"

mv python/example.txt python/make_pdf.py
(cd python && python3 make_pdf.py) || fail "the Python example failed"

for lang in c csharp python; do
    if [ ! -f "$lang/out.pdf" ]; then
        fail "the $lang example made no out.pdf"
    elif ! qpdf --check "$lang/out.pdf" >/dev/null; then
        fail "qpdf rejects the $lang example's out.pdf"
    fi
done
[ $failed -eq 0 ] || exit 1
cmp c/out.pdf csharp/out.pdf || fail "the C# example's document differs from the C example's"
cmp c/out.pdf python/out.pdf || fail "the Python example's document differs from the C example's"
[ $failed -eq 0 ] || exit 1
echo "PASS the README's C, C# and Python examples made the same $(qpdf --show-npages c/out.pdf)-page document"
