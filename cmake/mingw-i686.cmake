# Cross-compiles for 32-bit Windows with Debian's mingw-w64 toolchain
# (packages g++-mingw-w64-i686-win32, binutils-mingw-w64-i686).
#
# The compilers named are the win32-threading ones: the library starts no
# thread, and this model needs no threading runtime DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(ORVIMGPDF_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
