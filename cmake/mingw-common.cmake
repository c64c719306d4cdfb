# The parts of the mingw-w64 toolchain files that only differ by the target
# triplet, ORVIMGPDF_MINGW_TRIPLET.
set(CMAKE_C_COMPILER ${ORVIMGPDF_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${ORVIMGPDF_MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${ORVIMGPDF_MINGW_TRIPLET}-windres)

# Headers and libraries come from the target's trees only; programs that
# run during the build come from the build machine.  The mingw-w64 tree is
# added to whatever the caller gives, so that a host reusing these files
# finds an installed OrvImgPDF with -DCMAKE_FIND_ROOT_PATH=<its prefix>.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ORVIMGPDF_MINGW_TRIPLET})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
