# OrvImgPDFPackaging.cmake - the release packages, made by CPack from the
# install components of cmake/OrvImgPDFInstall.cmake (scripts/package makes
# them all):
#   Linux     three Debian packages: liborvimgpdf2 (runtime), liborvimgpdf-dev
#             (dev) and orvimgpdf (cli), from a build configured with
#             CMAKE_INSTALL_PREFIX=/usr and ORVIMGPDF_DEBIAN_PACKAGES=ON
#   Windows   one ZIP archive per architecture holding every component:
#             bin/, lib/, include/, LICENSE, README.md
# Included from the top-level CMakeLists.txt after the install rules.

set(CPACK_PACKAGE_NAME OrvImgPDF)
set(CPACK_PACKAGE_VENDOR "the OrvImgPDF developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# Packages carry no trace of the build tree's permissions.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "PDF documents from JPEG and fax TIFF images, one page per image")
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(orvimgpdf_system win64)
  else()
    set(orvimgpdf_system win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME OrvImgPDF-${PROJECT_VERSION}-${orvimgpdf_system})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  include(CPack)
  return()
endif()

# --- Debian packages -------------------------------------------------------

# Each package's summary is the first line of its own description below.
# (CPack would put the project's summary, CPACK_PACKAGE_DESCRIPTION_SUMMARY,
# in front of each of them, giving all three the same first line, so that
# apt's searches could not tell them apart: it is left unset here.)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev cli)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "OrvImgPDF developers <dev@orvimgpdf.example>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE orvimgpdf)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# orvimgpdf needs libOrvImgPDF.so.2, which no installed package provides
# yet: dpkg-shlibdeps is shown it in the build tree, and the dependency on
# liborvimgpdf2 is written out below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(orvimgpdf_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liborvimgpdf2)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "PDF documents from JPEG and fax TIFF images - shared library
OrvImgPDF assembles a PDF 1.3 document from image files, one image per
page, without decoding or re-encoding them: JPEG files are embedded whole,
single-strip CCITT Group 3 fax TIFF files have their strip embedded.  It
writes the document as pages are added, never overwrites a file, and
reports every result as 1 or 0.

This package holds the shared library.")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME liborvimgpdf-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "liborvimgpdf2 (= ${orvimgpdf_deb_version})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "PDF documents from JPEG and fax TIFF images - development files
OrvImgPDF assembles a PDF 1.3 document from image files, one image per
page, without decoding or re-encoding them: JPEG files are embedded whole,
single-strip CCITT Group 3 fax TIFF files have their strip embedded.

This package holds what building a host of the library takes: the header
OrvImgPDF.h, the link to the shared library, a CMake package
(find_package(OrvImgPDF)) and a pkg-config file (orvimgpdf).")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME orvimgpdf)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION graphics)
# As the shlibs file of liborvimgpdf2 has it.
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "liborvimgpdf2 (>= ${orvimgpdf_deb_version})")
set(CPACK_DEBIAN_CLI_DESCRIPTION
  "make a PDF of JPEG and fax TIFF images, one page per image
orvimgpdf makes a PDF 1.3 document with one page per image file, in the
order given, without re-encoding the images: JPEG files are embedded
whole, single-strip CCITT Group 3 fax TIFF files have their strip
embedded.  It reads each file's type, size and density from the file,
never overwrites its output, and says of each file it cannot add why.")

# The Debian files: each package's copyright file (the licence in the
# machine-readable format) and changelog, the manual page compressed as
# Debian wants it, and the library's symbols and ldconfig trigger.
if(ORVIMGPDF_DEBIAN_PACKAGES)
  set(orvimgpdf_deb_dir ${PROJECT_BINARY_DIR}/debian)
  file(MAKE_DIRECTORY ${orvimgpdf_deb_dir})

  # The copyright file from LICENSE: its notice line, then its text as the
  # format's indented block, blank lines written " .".
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE orvimgpdf_license_lines)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  set(ORVIMGPDF_DEB_COPYRIGHT "")
  set(ORVIMGPDF_DEB_LICENSE "")
  set(orvimgpdf_in_text OFF)
  foreach(line IN LISTS orvimgpdf_license_lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(ORVIMGPDF_DEB_COPYRIGHT "${CMAKE_MATCH_1}")
      set(orvimgpdf_in_text ON)
    elseif(orvimgpdf_in_text AND line STREQUAL "")
      string(APPEND ORVIMGPDF_DEB_LICENSE " .\n")
    elseif(orvimgpdf_in_text)
      string(APPEND ORVIMGPDF_DEB_LICENSE " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" ORVIMGPDF_DEB_LICENSE "${ORVIMGPDF_DEB_LICENSE}")
  string(REGEX REPLACE "\n$" "" ORVIMGPDF_DEB_LICENSE "${ORVIMGPDF_DEB_LICENSE}")
  if(ORVIMGPDF_DEB_COPYRIGHT STREQUAL "")
    message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${orvimgpdf_deb_dir}/copyright @ONLY)

  # gzip -9n: the best compression, no name or time stamp in the file.
  find_program(ORVIMGPDF_GZIP gzip REQUIRED)
  foreach(file packaging/debian/changelog packaging/orvimgpdf.1)
    get_filename_component(name ${file} NAME)
    execute_process(COMMAND ${ORVIMGPDF_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${file}
      OUTPUT_FILE ${orvimgpdf_deb_dir}/${name}.gz RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip of ${file} failed")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${file})
  endforeach()

  foreach(component runtime dev cli)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${orvimgpdf_deb_dir}/copyright
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
    install(FILES ${orvimgpdf_deb_dir}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} RENAME changelog.Debian.gz
      COMPONENT ${component})
  endforeach()
  install(FILES ${orvimgpdf_deb_dir}/orvimgpdf.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)

  # The symbols file lists the exports of OrvImgPDF.def, each present since
  # the first release of the major version.
  file(STRINGS ${PROJECT_SOURCE_DIR}/api/OrvImgPDF.def orvimgpdf_exports REGEX "^[ \t]+[A-Za-z_]")
  list(TRANSFORM orvimgpdf_exports STRIP)
  list(SORT orvimgpdf_exports)
  set(orvimgpdf_symbols "libOrvImgPDF.so.${PROJECT_VERSION_MAJOR} liborvimgpdf2 #MINVER#\n")
  string(APPEND orvimgpdf_symbols "* Build-Depends-Package: liborvimgpdf-dev\n")
  foreach(name IN LISTS orvimgpdf_exports)
    string(APPEND orvimgpdf_symbols " ${name}@Base ${PROJECT_VERSION_MAJOR}.0.0\n")
  endforeach()
  file(MAKE_DIRECTORY ${orvimgpdf_deb_dir}/liborvimgpdf2)
  file(WRITE ${orvimgpdf_deb_dir}/liborvimgpdf2/symbols "${orvimgpdf_symbols}")
  file(WRITE ${orvimgpdf_deb_dir}/liborvimgpdf2/triggers "activate-noawait ldconfig\n")
  # The trigger updates the loader's cache.  CPack would also write postinst
  # and postrm scripts that run ldconfig themselves, as packages did before
  # triggers, unless its control files include scripts of those names:
  # they are named here without being made, and CPack, finding no such
  # files, leaves them out ("#missing file" in its output).
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${orvimgpdf_deb_dir}/liborvimgpdf2/symbols ${orvimgpdf_deb_dir}/liborvimgpdf2/triggers
    ${orvimgpdf_deb_dir}/no-scripts/postinst ${orvimgpdf_deb_dir}/no-scripts/postrm)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
