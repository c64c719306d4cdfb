#!/usr/bin/env bash
# The release packages as their users get them.  scripts/package makes the
# three .deb files and the two zips; lintian checks each .deb (an error
# fails the stage; the warnings are shown); the .debs are unpacked into a
# throwaway root, where a C host is built against liborvimgpdf-dev (through
# pkg-config and the CMake package) and run on liborvimgpdf2, with the
# README's C#, Python and C examples and the packaged orvimgpdf; each zip is
# unpacked and its orvimgpdf.exe run under Wine, which must write the Linux
# package's document.  scripts/package runs twice, the second time with the
# libraries and programs linked anew, and must make the same five files.
set -euo pipefail
. scripts/lib/version.sh
packages=build/packages
fail() { echo "70-package: $*" >&2; exit 1; }

# --- reproducible ---------------------------------------------------------

scripts/package >/dev/null
first=$(cd "$packages" && sha256sum -- *)
[ "$(printf '%s\n' "$first" | wc -l)" -eq 5 ] || fail "scripts/package made: $(ls "$packages")"
# The second run reuses the compiled objects and relinks what they make,
# where a link time or a path would show.
find build/package-linux build/package-windows-x64 build/package-windows-x86 -maxdepth 2 -type f \
    \( -name 'libOrvImgPDF.so.*' -o -name orvimgpdf -o -name '*.dll' -o -name '*.exe' -o -name '*.dll.a' \
    -o -name '*.lib' \) -delete
sleep 1
scripts/package >/dev/null
second=$(cd "$packages" && sha256sum -- *)
[ "$first" = "$second" ] || fail "a second run made other files:
$(diff <(printf '%s\n' "$first") <(printf '%s\n' "$second"))"
# The zips' members are in name order, dated with the last commit, with no
# owner: what makes them the same on another machine and for another user.
python3 - "$(git log -1 --format=%ct)" "$packages"/*.zip <<'PY' || fail "the zips are not normalised"
import sys, time, zipfile
stamp = time.gmtime(int(sys.argv[1]))
expected = stamp[:5] + (stamp.tm_sec // 2 * 2,)
for path in sys.argv[2:]:
    infos = zipfile.ZipFile(path).infolist()
    names = [info.filename for info in infos]
    assert names == sorted(names), f"{path}: members out of order: {names}"
    for info in infos:
        assert info.date_time == expected, f"{path}: {info.filename} dated {info.date_time}, not {expected}"
        assert info.extra == b"", f"{path}: {info.filename} has extra fields (owner, times)"
PY
echo "reproducible: a second run made the same five files"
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
# Each package has a summary of its own, the first line of its description,
# which apt's searches show.
summaries=$(for deb in "$lib_deb" "$dev_deb" "$cli_deb"; do dpkg-deb -f "$deb" Description | sed -n 1p; done)
[ "$(printf '%s\n' "$summaries" | sort -u | wc -l)" -eq 3 ] || fail "the packages' summaries are not three:
$summaries"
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

# The pkg-config file names the folders under /usr, which pkgconf knows as
# the system's and leaves out of the flags; in the unpacked root, it is
# read with that root as the system root.
pc() { PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig pkgconf "$@" orvimgpdf; }
for pair in prefix=/usr libdir=/$libdir includedir=/usr/include; do
    [ "$(pc --variable="${pair%%=*}")" = "${pair#*=}" ] || fail "orvimgpdf.pc: ${pair%%=*} is '$(pc --variable="${pair%%=*}")'"
done
[ "$(pc --cflags --libs | sed 's/ *$//')" = "-lOrvImgPDF" ] || fail "orvimgpdf.pc gives '$(pc --cflags --libs)'"
[ "$(PKG_CONFIG_SYSROOT_DIR=$root pc --cflags --libs | sed 's/ *$//')" = "-I$root/usr/include -L$root/$libdir -lOrvImgPDF" ] ||
    fail "orvimgpdf.pc in $root gives '$(PKG_CONFIG_SYSROOT_DIR=$root pc --cflags --libs)'"

# A C host through pkg-config and through the CMake package.
PKG_CONFIG_SYSROOT_DIR=$root pc --cflags --libs >"$work/pc-flags"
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
    # The zip's pkg-config file finds the folder it was unpacked in: its
    # prefix is its own folder's, two up, which --define-prefix spells out.
    flags=$(PKG_CONFIG_LIBDIR=$top/lib/pkgconfig pkgconf --define-prefix --cflags --libs orvimgpdf | sed 's/ *$//')
    [ "$flags" = "-I$top/include -L$top/lib -lOrvImgPDF" ] ||
        fail "$(basename "$zip"): orvimgpdf.pc gives '$flags' with --define-prefix"
    include=$(PKG_CONFIG_LIBDIR=$top/lib/pkgconfig pkgconf --cflags-only-I orvimgpdf | sed 's/^-I//; s/ *$//')
    [ "$(cd "$include" && pwd -P)" = "$(cd "$top/include" && pwd -P)" ] ||
        fail "$(basename "$zip"): orvimgpdf.pc gives -I$include"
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
