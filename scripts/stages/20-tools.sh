#!/usr/bin/env bash
# The installed packages: the library and the host built as they ship (in
# build/tools, without the tests), `cmake --install` into a temporary
# prefix, the C host of the tests (tests/host/PageHost.c) built against it
# through the CMake package and through pkg-config and run, and the
# installed orvimgpdf run on the samples.  (The command's own tests run in
# ctest, in the core stage.)
set -euo pipefail
. scripts/lib/version.sh
build=build/tools
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVIMGPDF_BUILD_TESTS=OFF -DORVIMGPDF_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p')
libdir=$prefix/${libdir:-lib}

fail() { echo "20-tools: $*" >&2; exit 1; }

# What is installed: the header, the library with its SONAME links, the
# command, both packages.
version=$(project_version)
so=libOrvImgPDF.so
major=${version%%.*}
for f in include/OrvImgPDF.h bin/orvimgpdf; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
done
[ -f "$libdir/$so.$version" ] || fail "$so.$version not installed"
[ "$(readlink "$libdir/$so.$major")" = "$so.$version" ] || fail "$so.$major link"
[ "$(readlink "$libdir/$so")" = "$so.$major" ] || fail "$so link"
soname=$(readelf -d "$libdir/$so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "$so.$major" ] || fail "SONAME is '$soname'"
for f in OrvImgPDFConfig.cmake OrvImgPDFConfigVersion.cmake OrvImgPDFTargets.cmake; do
    [ -f "$libdir/cmake/OrvImgPDF/$f" ] || fail "cmake/OrvImgPDF/$f not installed"
done
[ -f "$libdir/pkgconfig/orvimgpdf.pc" ] || fail "pkgconfig/orvimgpdf.pc not installed"
# The pkg-config file names the prefix the install was made for (given to
# cmake --install, not the one the build was configured with), and the
# folders under it.
flags=$(PKG_CONFIG_LIBDIR=$libdir/pkgconfig pkgconf --cflags --libs orvimgpdf | sed 's/ *$//')
[ "$flags" = "-I$prefix/include -L$libdir -lOrvImgPDF" ] || fail "orvimgpdf.pc gives '$flags'"

# The packages are found where the prefix ends up: move it first.  (The
# pkg-config file through pkgconf's --define-prefix.)
mv "$prefix" "$work/moved"
prefix=$work/moved
libdir=$prefix/${libdir#"$work/prefix/"}

image=tests/data/rgb.jpg
check_pdf() {
    qpdf --check "$1" >/dev/null || fail "qpdf rejects $1"
    pages=$(qpdf --show-npages "$1")
    [ "$pages" = "$2" ] || fail "$1 has $pages pages, not $2"
}

# Through the CMake package.
cmake -S tests/package -B "$work/cmake-host" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" -DORVIMGPDF_MAJOR="$major" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/package_host" -q "$work/cmake.pdf" jpeg 64 48 72 72 "$image" || fail "CMake-built host failed"
check_pdf "$work/cmake.pdf" 1
echo "CMake package: host built and run"

# Through pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion orvimgpdf)" = "$version" ] || fail "pkg-config version"
flags=$(pkgconf --define-prefix --cflags --libs orvimgpdf | sed 's/ *$//')
[ "$flags" = "-I$prefix/include -L$libdir -lOrvImgPDF" ] || fail "orvimgpdf.pc moved gives '$flags'"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Wpedantic -Werror tests/host/PageHost.c $flags -o "$work/pc-host"
LD_LIBRARY_PATH=$libdir "$work/pc-host" -q "$work/pkg-config.pdf" jpeg 64 48 72 72 "$image" ||
    fail "pkg-config-built host failed"
check_pdf "$work/pkg-config.pdf" 1
echo "pkg-config: host built and run"

# The installed command finds the library next to it.
"$prefix/bin/orvimgpdf" -o "$work/cli.pdf" samples/colour.jpg samples/gray.jpg samples/fax.tif \
    samples/fax_fill_lsb.tif >/dev/null || fail "installed orvimgpdf failed"
check_pdf "$work/cli.pdf" 4
echo "installed orvimgpdf: 4 pages"
