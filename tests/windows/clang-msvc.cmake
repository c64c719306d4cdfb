# A toolchain of the Microsoft ABI without the Microsoft tools, for the test
# hosts that find OrvImgPDF through its installed CMake package as a host of
# that toolchain does: clang compiles for ORVIMGPDF_MSVC_TARGET
# (x86_64-pc-windows-msvc or i686-pc-windows-msvc) and lld-link links.
#
# There is no Windows SDK and no C runtime here: the programs bring their own
# entry point, and kernel32 is their one system library, through the import
# library ORVIMGPDF_MSVC_KERNEL32.  Packages are looked for in
# CMAKE_FIND_ROOT_PATH, which the caller gives.
set(CMAKE_SYSTEM_NAME Windows)
if(ORVIMGPDF_MSVC_TARGET MATCHES "^x86_64-")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR X86)
endif()
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${ORVIMGPDF_MSVC_TARGET})
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar)
set(CMAKE_RC_COMPILER llvm-rc)
set(CMAKE_MT llvm-mt)

# Without a C runtime no program of CMake's checks could link: they compile.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVIMGPDF_MSVC_TARGET ORVIMGPDF_MSVC_KERNEL32)
set(CMAKE_C_STANDARD_LIBRARIES "${ORVIMGPDF_MSVC_KERNEL32}")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
