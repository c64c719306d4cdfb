# What `cmake --install` puts in place: the public header, the shared
# library with its SONAME links, the command-line host, a CMake package
# (find_package(OrvImgPDF) gives OrvImgPDF::OrvImgPDF) and a pkg-config
# file; on Windows also both import libraries and the export lists.  Both
# packages find the prefix relative to themselves, so an install with
# --prefix works wherever it lands.
#
# Each file belongs to one install component, the parts a binary
# distribution ships apart (cmake/OrvImgPDFPackaging.cmake):
#   runtime   the shared library (libOrvImgPDF.so.2.0.0 and .so.2, or the DLL)
#   dev       what building a host takes: header, .so link or import
#             libraries and export lists, CMake package, pkg-config file
#   cli       orvimgpdf and its manual page
#   license   LICENSE (and on Windows README.md), where no package format
#             carries its own copyright file

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(ORVIMGPDF_DEBIAN_PACKAGES
  "Install for the Debian packages: copyright files instead of LICENSE, compressed manual page" OFF)

# The header states the release it belongs to; the project's version is the
# one that counts, and the two must agree.
file(STRINGS ${PROJECT_SOURCE_DIR}/api/OrvImgPDF.h orvimgpdf_header_version
  REGEX "^#define ORVIMGPDF_VERSION_(MAJOR|MINOR|PATCH) ")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/api/OrvImgPDF.h)
foreach(part MAJOR MINOR PATCH)
  set(orvimgpdf_found "")
  foreach(line IN LISTS orvimgpdf_header_version)
    if(line MATCHES "^#define ORVIMGPDF_VERSION_${part} +([0-9]+)")
      set(orvimgpdf_found ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT orvimgpdf_found STREQUAL PROJECT_VERSION_${part})
    message(FATAL_ERROR "api/OrvImgPDF.h defines ORVIMGPDF_VERSION_${part} as '${orvimgpdf_found}', "
      "but the project's version is ${PROJECT_VERSION}: change both together")
  endif()
endforeach()

set(ORVIMGPDF_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/OrvImgPDF")

install(TARGETS OrvImgPDF EXPORT OrvImgPDFTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT dev
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
if(ORVIMGPDF_MSVC_IMPORT_LIB)
  install(FILES "${ORVIMGPDF_MSVC_IMPORT_LIB}" ${ORVIMGPDF_DEF_FILES}
    DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev)
endif()

if(TARGET orvimgpdf)
  install(TARGETS orvimgpdf RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT cli)
endif()

install(EXPORT OrvImgPDFTargets
  NAMESPACE OrvImgPDF::
  DESTINATION "${ORVIMGPDF_CMAKE_DIR}"
  COMPONENT dev)
# On Windows the exported target names libOrvImgPDF.dll.a, the import
# library of the linker the build used; the package's configuration file
# points hosts built for the Microsoft toolchain's ABI at OrvImgPDF.lib.
set(ORVIMGPDF_MSVC_IMPORT_LIB_NAME "")
if(ORVIMGPDF_MSVC_IMPORT_LIB)
  get_filename_component(ORVIMGPDF_MSVC_IMPORT_LIB_NAME "${ORVIMGPDF_MSVC_IMPORT_LIB}" NAME)
endif()
set(ORVIMGPDF_INSTALL_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/OrvImgPDFConfig.cmake.in"
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfig.cmake"
  INSTALL_DESTINATION "${ORVIMGPDF_CMAKE_DIR}"
  PATH_VARS ORVIMGPDF_INSTALL_LIBDIR)
write_basic_package_version_file(
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfig.cmake"
  "${CMAKE_CURRENT_BINARY_DIR}/OrvImgPDFConfigVersion.cmake"
  DESTINATION "${ORVIMGPDF_CMAKE_DIR}"
  COMPONENT dev)

# pkg-config: libdir and includedir as paths under ${prefix}, as Debian's
# own .pc files have them, so that pkgconf recognises the system folders of
# an install under /usr and leaves them out of the flags, and
# `pkgconf --define-prefix` relocates a moved install.  The prefix is the
# one the install is made for, which `cmake --install --prefix` may change
# after the build was configured: the file is finished when it is
# installed.  A Windows install has no fixed place (its archives are
# unpacked anywhere): its prefix is the .pc file's folder, two up.
set(ORVIMGPDF_PC_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(WIN32)
  file(RELATIVE_PATH orvimgpdf_pc_up "/prefix/${ORVIMGPDF_PC_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" orvimgpdf_pc_up "${orvimgpdf_pc_up}")
  set(ORVIMGPDF_PC_PREFIX "\${pcfiledir}/${orvimgpdf_pc_up}")
else()
  set(ORVIMGPDF_PC_PREFIX "@ORVIMGPDF_PC_INSTALL_PREFIX@")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ORVIMGPDF_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ORVIMGPDF_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(orvimgpdf_pc_template "${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.pc.prefix")
set(orvimgpdf_pc "${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.pc")
configure_file("${CMAKE_CURRENT_LIST_DIR}/orvimgpdf.pc.in" "${orvimgpdf_pc_template}" @ONLY)
install(CODE "
  set(ORVIMGPDF_PC_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${orvimgpdf_pc_template}\" \"${orvimgpdf_pc}\" @ONLY)
  " COMPONENT dev)
install(FILES "${orvimgpdf_pc}" DESTINATION "${ORVIMGPDF_PC_DIR}" COMPONENT dev)

# The licence: at the top of a Windows install, beside a README; elsewhere
# with the documentation, unless the install is made for Debian packages,
# which carry it in their copyright files.
if(WIN32)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/README.md"
    DESTINATION . COMPONENT license)
elseif(NOT ORVIMGPDF_DEBIAN_PACKAGES)
  install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT license)
endif()

# The manual page of orvimgpdf (Debian packages install it compressed).
if(TARGET orvimgpdf AND NOT WIN32 AND NOT ORVIMGPDF_DEBIAN_PACKAGES)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/orvimgpdf.1"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT cli)
endif()
