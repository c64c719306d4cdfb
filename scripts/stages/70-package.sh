#!/usr/bin/env bash
# The release packages as their users get them.  scripts/package makes the
# three .deb files and the two zips; lintian checks each .deb (an error
# fails the stage; the warnings are shown); the .debs are unpacked into a
# throwaway root, where a C host is built against liborvimgpdf-dev (through
# pkg-config and the CMake package) and run on liborvimgpdf2, with the
# README's C#, Python and C examples and the packaged orvimgpdf; each zip is
# unpacked and its orvimgpdf.exe run under Wine, which must write the Linux
# package's document.
set -euo pipefail
. scripts/lib/version.sh
scripts/package >/dev/null
packages=build/packages
version=$(project_version)
major=${version%%.*}
deb_version=$version-1
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

work=$(mktemp -d)
wine_prefix=$PWD/build/package-wine
stop_wine() {
    if [ -d "$wine_prefix" ]; then
        WINEPREFIX=$wine_prefix timeout 30 wineserver -k </dev/null 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_wine EXIT
fail() { echo "70-package: $*" >&2; exit 1; }

# --- the Debian packages ---------------------------------------------------

lib_deb=$packages/liborvimgpdf2_${deb_version}_$arch.deb
dev_deb=$packages/liborvimgpdf-dev_${deb_version}_$arch.deb
cli_deb=$packages/orvimgpdf_${deb_version}_$arch.deb
for deb in "$lib_deb" "$dev_deb" "$cli_deb"; do
    [ -f "$deb" ] || fail "$deb was not made"
done

# lintian exits non-zero on an error; warnings and notes are only shown.
status=0
lintian --fail-on error --display-info "$lib_deb" "$dev_deb" "$cli_deb" >"$work/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.txt" | sed 's/^/lintian: /' || true
[ $status -eq 0 ] || fail "lintian found errors"
echo "lintian: no errors"

# Who depends on whom, and what each package holds.
depends() { dpkg-deb -f "$1" Depends; }
[[ "$(depends "$dev_deb")" == *"liborvimgpdf2 (= $deb_version)"* ]] ||
    fail "liborvimgpdf-dev depends on '$(depends "$dev_deb")'"
[[ "$(depends "$cli_deb")" == *"liborvimgpdf2 (>= $deb_version)"* ]] ||
    fail "orvimgpdf depends on '$(depends "$cli_deb")'"
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./||' | grep -v '/$' | sort | tr '\n' ' '; }
libdir=usr/lib/$multiarch
expect_contents() {
    local deb=$1 package=$2
    shift 2
    local expected
    expected=$(printf '%s\n' "$@" usr/share/doc/"$package"/changelog.Debian.gz usr/share/doc/"$package"/copyright |
        sort | tr '\n' ' ')
    [ "$(contents "$deb")" = "$expected" ] || fail "$package holds: $(contents "$deb")"
}
expect_contents "$lib_deb" liborvimgpdf2 $libdir/libOrvImgPDF.so.2 $libdir/libOrvImgPDF.so.2.0.0
expect_contents "$dev_deb" liborvimgpdf-dev usr/include/OrvImgPDF.h $libdir/libOrvImgPDF.so \
    $libdir/cmake/OrvImgPDF/OrvImgPDFConfig.cmake $libdir/cmake/OrvImgPDF/OrvImgPDFConfigVersion.cmake \
    $libdir/cmake/OrvImgPDF/OrvImgPDFTargets.cmake $libdir/cmake/OrvImgPDF/OrvImgPDFTargets-release.cmake \
    $libdir/pkgconfig/orvimgpdf.pc
expect_contents "$cli_deb" orvimgpdf usr/bin/orvimgpdf usr/share/man/man1/orvimgpdf.1.gz
echo "packages: the expected files and dependencies"

# Unpacked into a root of their own.
root=$work/root
for deb in "$lib_deb" "$dev_deb" "$cli_deb"; do
    dpkg -x "$deb" "$root"
done
export LD_LIBRARY_PATH=$root/$libdir

check_pdf() {
    qpdf --check "$1" >/dev/null || fail "qpdf rejects $1"
    [ "$(qpdf --show-npages "$1")" = "$2" ] || fail "$1 has not $2 pages"
}
image=tests/data/rgb.jpg

# A C host through pkg-config and through the CMake package.
PKG_CONFIG_PATH=$root/$libdir/pkgconfig pkg-config --cflags --libs orvimgpdf >"$work/pc-flags"
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror tests/host/PageHost.c $(cat "$work/pc-flags") -o "$work/pc-host"
"$work/pc-host" -q "$work/pc.pdf" jpeg 64 48 72 72 "$image" || fail "the pkg-config host failed"
check_pdf "$work/pc.pdf" 1
cmake -S tests/package -B "$work/cmake-host" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$root/usr" \
    -DORVIMGPDF_MAJOR="$major" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/package_host" -q "$work/cmake.pdf" jpeg 64 48 72 72 "$image" ||
    fail "the CMake-package host failed"
check_pdf "$work/cmake.pdf" 1
echo "liborvimgpdf-dev: hosts built through pkg-config and the CMake package, run on liborvimgpdf2"

sh tests/package/bindings.sh "$PWD/README.md" "$root/usr/include" "$root/$libdir" "$PWD/samples" "$work/bindings"

# The packaged command on the samples; its document is the zips' reference.
set -- colour.jpg gray.jpg fax.tif fax_fill_lsb.tif
mkdir "$work/samples"
(cd samples && cp "$@" "$work/samples/")
(cd "$work/samples" && "$root/usr/bin/orvimgpdf" -q -o linux.pdf "$@") || fail "the packaged orvimgpdf failed"
check_pdf "$work/samples/linux.pdf" 4
man -l "$root/usr/share/man/man1/orvimgpdf.1.gz" >/dev/null 2>&1 || fail "the manual page does not format"
echo "orvimgpdf: the samples make a 4-page document"

# --- the Windows archives -------------------------------------------------

# One 64-bit Wine prefix of this stage's own runs both architectures.
export WINEPREFIX=$wine_prefix WINEARCH=win64 WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME=${HOME:-$PWD/build}
unset DISPLAY WAYLAND_DISPLAY
timeout -k 10 240 wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || {
    cat "$work/wineboot.log"
    fail "wineboot failed"
}

for system in win64 win32; do
    zip=$packages/OrvImgPDF-$version-$system.zip
    [ -f "$zip" ] || fail "$zip was not made"
    zip_path=$PWD/$zip
    (cd "$work" && cmake -E tar xf "$zip_path")
    top=$work/OrvImgPDF-$version-$system
    for f in bin/OrvImgPDF.dll bin/orvimgpdf.exe include/OrvImgPDF.h lib/libOrvImgPDF.dll.a \
        lib/OrvImgPDF.lib lib/OrvImgPDF.def lib/cmake/OrvImgPDF/OrvImgPDFConfig.cmake \
        lib/pkgconfig/orvimgpdf.pc LICENSE README.md; do
        [ -f "$top/$f" ] || fail "$(basename "$zip") lacks $f"
    done
    if [ $system = win32 ]; then
        [ -f "$top/lib/OrvImgPDF-stdcall.def" ] || fail "$(basename "$zip") lacks lib/OrvImgPDF-stdcall.def"
    fi
    # Run from the unpacked bin/ folder as a user would, on copies of the
    # samples beside it.
    run=$work/run-$system
    mkdir "$run"
    (cd samples && cp "$@" "$run/")
    (cd "$run" && timeout -k 10 120 wine "$top/bin/orvimgpdf.exe" -q -o windows.pdf "$@" </dev/null) ||
        fail "$(basename "$zip"): orvimgpdf.exe failed"
    cmp "$work/samples/linux.pdf" "$run/windows.pdf" ||
        fail "$(basename "$zip"): orvimgpdf.exe wrote another document than the Linux package's"
    echo "$(basename "$zip"): orvimgpdf.exe wrote the Linux package's document"
done
