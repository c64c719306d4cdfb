#!/bin/sh
# orvimgpdf.exe under Wine as a Windows user runs it, each case compared
# with the Linux orvimgpdf given the same files and the same command line:
# the same exit status, the same messages, the same files afterwards, the
# same documents byte for byte.
#   - the samples;
#   - names in Cyrillic and Japanese, for the images, the output and its
#     folder, which reach the file system whole through the UTF-8 code page
#     of the exe's manifest: pages made, a missing image, an output that
#     exists already, a folder that does not;
#   - multi-page TIFF files of the producers' corpus, one under a Japanese
#     name: every page in, as it is, its strips joined or coded as Group 4
#     in the temporary folder, a grey page refused by name, --verbose's
#     lines;
#   - wildcards, which on Windows the program expands itself: '*.jpg'
#     gives the JPEG files, a pattern that matches nothing stays a name,
#     which the message says matches no file;
#   - the Windows ways of the usage text: /? asks for it, and it names the
#     temporary folder the exe uses (GetTempPath), not TMPDIR.
#
#   cli_windows.sh WINE_SH PREFIX ARCH EXE LINUX_ORVIMGPDF SAMPLES_DIR WORK_DIR
set -eu
wine_sh=$1
prefix=$2
arch=$3
exe=$4
linux_cli=$5
samples=$6
work=$7

if [ ! -x "$linux_cli" ]; then
    echo "FAIL no Linux orvimgpdf at $linux_cli: build the Linux build first"
    exit 1
fi
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

# Each case runs in two fresh folders holding the same files, named as below.
cyrillic='Скан-страницы.jpg'
japanese='ファクス.tif'
taken='既存-существует.pdf'
multipage='ファクス-複数.tif'
producers=$samples/../tests/data/producers
rm -rf "$work"
mkdir -p "$work"
cd "$work"
setup() {
    rm -rf "$1"
    mkdir "$1"
    cp "$samples"/*.jpg "$samples"/*.tif "$1"/
    cp "$samples/colour.jpg" "$1/$cyrillic"
    cp "$samples/fax.tif" "$1/$japanese"
    cp "$producers/gs-tiffg4.tif" "$producers/gs-faxg3.tif" "$1"/
    cp "$producers/tiffcp-mixed.tif" "$1/$multipage"
    printf 'not to be touched\n' >"$1/$taken"
}

# same_as_linux CASE ARG...: runs both programs on the arguments.
same_as_linux() {
    name=$1
    shift
    setup linux
    setup windows
    linux_status=0
    (cd linux && "$linux_cli" "$@" >../out.linux 2>../err.linux) || linux_status=$?
    windows_status=0
    (cd windows && sh "$wine_sh" "$prefix" "$arch" run "$exe" "$@" >../out.raw 2>../err.raw) ||
        windows_status=$?
    tr -d '\r' <out.raw >out.windows
    tr -d '\r' <err.raw >err.windows
    [ $windows_status -eq $linux_status ] ||
        fail "$name: exit status $windows_status, on Linux $linux_status"
    for stream in out err; do
        cmp -s $stream.linux $stream.windows ||
            fail "$name: the exe wrote '$(cat $stream.windows)', Linux '$(cat $stream.linux)'"
    done
    # Every file afterwards, by name and content.
    if ! diff -r linux windows >/dev/null; then
        fail "$name: the folders differ afterwards:"
        diff -r linux windows | head -5
    fi
    echo "$name: status $linux_status, $(wc -l <err.linux) error lines, the same files"
}

same_as_linux "samples" -o samples.pdf colour.jpg gray.jpg fax.tif fax_fill_lsb.tif
same_as_linux "Unicode names" -o '文書-документ.pdf' "$cyrillic" "$japanese"
[ "$(qpdf --show-npages windows/'文書-документ.pdf' 2>/dev/null)" = 2 ] ||
    fail "Unicode names: no two-page document was made"
same_as_linux "Unicode missing image" -o 'пусто.pdf' 'нет-такого-файла.jpg'
same_as_linux "Unicode existing output" -o "$taken" "$cyrillic"
same_as_linux "Unicode missing folder" -o 'нет-папки/文書.pdf' "$cyrillic"
# The mixed file's grey page is written again as a PNG in the private folder.
same_as_linux "multi-page TIFF" --verbose -o 'ページ.pdf' "$multipage" gs-tiffg4.tif gs-faxg3.tif fax.tif
[ "$(qpdf --show-npages windows/'ページ.pdf' 2>/dev/null)" = 8 ] ||
    fail "multi-page TIFF: no eight-page document was made"

# Wildcards: the program is given '*.jpg' and 'none*.tif' as they are.
setup windows
status=0
(cd windows && sh "$wine_sh" "$prefix" "$arch" run "$exe" -o wildcard.pdf '*.jpg' 'none*.tif' \
    >../out.raw 2>../err.raw) || status=$?
tr -d '\r' <err.raw >err.windows
[ $status -eq 1 ] || fail "wildcards: exit status $status, expected 1"
grep -qxF "orvimgpdf: 'none*.tif': no file matches this pattern" err.windows ||
    fail "wildcards: 'none*.tif' is not reported as a pattern that matched nothing: $(cat err.windows)"
[ "$(grep -c . err.windows)" -eq 2 ] || fail "wildcards: $(cat err.windows)"
# colour.jpg, gray.jpg and the Cyrillic copy of colour.jpg.
[ "$(qpdf --show-npages windows/wildcard.pdf 2>/dev/null)" = 3 ] ||
    fail "wildcards: '*.jpg' did not give the three JPEG files"
echo "wildcards: '*.jpg' gave 3 pages, 'none*.tif' stayed a name"

# /? gives the usage text, as --help does; both name the folder GetTempPath
# gives, which takes TMP, else TEMP, from the environment, else the
# user's profile folder (a prefix may set neither).
status=0
sh "$wine_sh" "$prefix" "$arch" run "$exe" '/?' >out.raw 2>err.raw || status=$?
tr -d '\r' <out.raw >usage.slash
sh "$wine_sh" "$prefix" "$arch" run "$exe" --help 2>/dev/null | tr -d '\r' >usage.help
[ $status -eq 0 ] || fail "/?: exit status $status: $(tr -d '\r' <err.raw)"
head -n 1 usage.slash | grep -q '^Usage: orvimgpdf ' || fail "/? gave no usage text: $(head -n 3 usage.slash)"
cmp -s usage.slash usage.help || fail "/? and --help give different texts"
temp=$(sh "$wine_sh" "$prefix" "$arch" run cmd /c \
    'if defined TMP (echo %TMP%) else if defined TEMP (echo %TEMP%) else echo %USERPROFILE%' | tr -d '\r')
temp=${temp%\\}
grep -qF "under $temp." usage.help || fail "--help does not name the temporary folder: $(grep -F under usage.help)"
grep -q TMPDIR usage.help && fail "--help names TMPDIR, which the exe does not read"
printf 'usage: /? as --help, naming the temporary folder %s\n' "$temp"

[ $failed -eq 0 ] || exit 1
echo "PASS orvimgpdf.exe did as the Linux orvimgpdf in every case"
