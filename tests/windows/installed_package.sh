#!/bin/sh
# The Windows build installed into a prefix, and two hosts built against its
# CMake package, each run under Wine beside the installed DLL:
#   - MsvcHost.c for the Microsoft toolchain's ABI (clang-msvc.cmake): the
#     package must give it OrvImgPDF.lib; it makes the worked example;
#   - tests/host/PageHost.c with mingw-w64 (tests/package), through the very toolchain file
#     that built the DLL, which must add the given CMAKE_FIND_ROOT_PATH to
#     its own instead of replacing it; it makes a one-page document.
# Also checks the install holds what a Windows developer needs.
#
#   installed_package.sh WINE_SH PREFIX ARCH BUILD_DIR SOURCE_DIR MINGW_TOOLCHAIN
#                        MSVC_TARGET KERNEL32_LIB WORKED_EXAMPLE_FILES_EXE WORK_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
wine_sh=$1
prefix=$2
arch=$3
build=$4
source=$5
mingw_toolchain=$6
msvc_target=$7
kernel32=$8
example_files=$9
work=${10}
. "$here/worked_example_check.sh"

rm -rf "$work"
mkdir -p "$work"
install=$work/install
cmake --install "$build" --prefix "$install" >/dev/null

failed=0
for f in bin/OrvImgPDF.dll bin/orvimgpdf.exe include/OrvImgPDF.h lib/libOrvImgPDF.dll.a \
    lib/OrvImgPDF.lib lib/OrvImgPDF.def lib/cmake/OrvImgPDF/OrvImgPDFConfig.cmake \
    lib/pkgconfig/orvimgpdf.pc LICENSE README.md; do
    [ -f "$install/$f" ] || { echo "FAIL $f not installed"; failed=1; }
done
if [ "$arch" = win32 ] && [ ! -f "$install/lib/OrvImgPDF-stdcall.def" ]; then
    echo "FAIL lib/OrvImgPDF-stdcall.def not installed"
    failed=1
fi
[ $failed -eq 0 ]

# Configure and build one host project; its log is shown when that fails.
build_host() {
    name=$1
    shift
    if ! { cmake "$@" -DCMAKE_BUILD_TYPE=Release -DCMAKE_FIND_ROOT_PATH="$install" &&
        cmake --build "$work/$name"; } >"$work/$name.log" 2>&1; then
        echo "FAIL building $name:"
        cat "$work/$name.log"
        return 1
    fi
}

build_host msvc -S "$here/msvc-package" -B "$work/msvc" \
    -DCMAKE_TOOLCHAIN_FILE="$here/clang-msvc.cmake" -DORVIMGPDF_MSVC_TARGET="$msvc_target" \
    -DORVIMGPDF_MSVC_KERNEL32="$kernel32"
major=$(sed -n 's/^project(OrvImgPDF VERSION \([0-9]*\)\..*/\1/p' "$source/CMakeLists.txt")
build_host mingw -S "$source/tests/package" -B "$work/mingw" -DCMAKE_TOOLCHAIN_FILE="$mingw_toolchain" \
    -DORVIMGPDF_MAJOR="$major"

cd "$work"
cp "$install/bin/OrvImgPDF.dll" msvc/msvc_package_host.exe mingw/package_host.exe .
cp "$source/tests/data/rgb.jpg" .
sh "$wine_sh" "$prefix" "$arch" run "$example_files"
run_host msvc_package_host.exe

status=0
sh "$wine_sh" "$prefix" "$arch" run package_host.exe -q mingw.pdf jpeg 64 48 72 72 rgb.jpg || status=$?
if [ $status -ne 0 ] || ! qpdf --check mingw.pdf >/dev/null; then
    echo "FAIL package_host.exe (mingw-w64, through the package) exited with $status"
    exit 1
fi
echo "PASS package_host.exe (mingw-w64, through the package) made a one-page document"
