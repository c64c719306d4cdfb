# What `cmake --install` puts in place: the public header, the shared
# library with its SONAME links, the command-line host, a CMake package
# (find_package(OrvImgPDF) gives OrvImgPDF::OrvImgPDF) and a pkg-config
# file.  Both packages find the prefix relative to themselves, so an install
# with --prefix works wherever it lands.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVIMGPDF_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/OrvImgPDF")

install(TARGETS OrvImgPDF EXPORT OrvImgPDFTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

if(TARGET orvimgpdf)
  install(TARGETS orvimgpdf RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

install(EXPORT OrvImgPDFTargets
  NAMESPACE OrvImgPDF::
  DESTINATION "${ORVIMGPDF_CMAKE_DIR}")
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/OrvImgPDFConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfig.cmake"
  INSTALL_DESTINATION "${ORVIMGPDF_CMAKE_DIR}")
write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfigVersion.cmake"
  DESTINATION "${ORVIMGPDF_CMAKE_DIR}")

# pkg-config: the prefix as a path from the .pc file's own folder.
set(ORVIMGPDF_PC_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ORVIMGPDF_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH ORVIMGPDF_PC_UP "/prefix/${ORVIMGPDF_PC_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" ORVIMGPDF_PC_UP "${ORVIMGPDF_PC_UP}")
  set(ORVIMGPDF_PC_PREFIX "\${pcfiledir}/${ORVIMGPDF_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ORVIMGPDF_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ORVIMGPDF_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file("${CMAKE_CURRENT_LIST_DIR}/orvimgpdf.pc.in"
  "${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.pc" DESTINATION "${ORVIMGPDF_PC_DIR}")
