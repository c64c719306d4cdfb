# WindowsDll.cmake - what makes the OrvImgPDF target a DLL that hosts can
# drop next to their program: no compiler runtime DLLs beside it, a version
# resource, and import libraries that match the host's declarations, one
# for each kind of linker: libOrvImgPDF.dll.a for mingw-w64's ld and
# OrvImgPDF.lib for linkers of the Microsoft toolchain's kind (link.exe,
# lld-link).  Included from the top-level CMakeLists.txt when building for
# Windows.

# The version resource, numbered from the project version.
if(PROJECT_VERSION_TWEAK STREQUAL "")
  set(orvimgpdf_tweak 0)
else()
  set(orvimgpdf_tweak ${PROJECT_VERSION_TWEAK})
endif()
target_sources(OrvImgPDF PRIVATE api/OrvImgPDF.rc)
set_property(SOURCE api/OrvImgPDF.rc APPEND PROPERTY COMPILE_DEFINITIONS
  ORVIMGPDF_RC_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  ORVIMGPDF_RC_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  ORVIMGPDF_RC_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  ORVIMGPDF_RC_VERSION_TWEAK=${orvimgpdf_tweak})

# Who makes it and its copyright, from LICENSE's "Copyright (c) YEAR WHO"
# line, for the version resources of the DLL and of orvimgpdf.exe
# (cmake/WindowsTool.cmake): a header in the build tree, since quoted
# definitions reach resource compilers differently.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ORVIMGPDF_RC_COPYRIGHT REGEX "^Copyright \\(c\\) [0-9]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT ORVIMGPDF_RC_COPYRIGHT MATCHES "^Copyright \\(c\\) [0-9, -]+ ([^\"]+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\" (without quotes)")
endif()
set(ORVIMGPDF_RC_COMPANY "${CMAKE_MATCH_1}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/rc/OrvImgPDFOwner.h CONTENT
  "/* Written by cmake/WindowsDll.cmake from LICENSE. */\n#define ORVIMGPDF_RC_COMPANY \"@ORVIMGPDF_RC_COMPANY@\"\n#define ORVIMGPDF_RC_COPYRIGHT \"@ORVIMGPDF_RC_COPYRIGHT@\"\n"
  @ONLY)
set_property(SOURCE api/OrvImgPDF.rc APPEND PROPERTY INCLUDE_DIRECTORIES ${PROJECT_BINARY_DIR}/rc)

# The export lists a Windows build installs beside its import libraries.
set(ORVIMGPDF_DEF_FILES ${PROJECT_SOURCE_DIR}/api/OrvImgPDF.def)

if(MINGW)
  # libgcc and libstdc++ are linked into the DLL, so that it imports from
  # kernel32 and the system's C runtime only.
  target_link_options(OrvImgPDF PRIVATE -static)
  # A release DLL leaves out the symbol table and the debugging sections
  # that the static runtime brings along (two thirds of its size).
  target_link_options(OrvImgPDF PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  # No link time in the file: the linker would write it into the export
  # table (whatever SOURCE_DATE_EPOCH says), and two builds of one commit
  # would differ.
  target_link_options(OrvImgPDF PRIVATE LINKER:--no-insert-timestamp)

  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # On 32-bit Windows the calls are __stdcall, so their object-file names
    # carry the size of their arguments (_OrvImgPdfOpen@4), while the DLL
    # exports the plain names of OrvImgPDF.def.  The linker binds those
    # names to the decorated functions (its stdcall fixup, asked for here
    # so that it does so without a warning), but the import library it
    # writes would know the plain names alone, and hosts compiled with
    # OrvImgPDF.h refer to the decorated ones.  dlltool --kill-at writes
    # the import library hosts need: decorated names that import the plain
    # exports.
    target_link_options(OrvImgPDF PRIVATE LINKER:--enable-stdcall-fixup)

    # Argument bytes of each call, as in OrvImgPDF.h.
    set(orvimgpdf_stdcall_names OrvImgPdfOpen@4 OrvImgPdfFileWrite@8 OrvImgPdfClose@0)

    # The list above must name the calls of OrvImgPDF.def, no more, no less.
    file(STRINGS ${PROJECT_SOURCE_DIR}/api/OrvImgPDF.def orvimgpdf_def_names REGEX "^[ \t]+[A-Za-z_]")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/api/OrvImgPDF.def)
    list(TRANSFORM orvimgpdf_def_names STRIP)
    list(TRANSFORM orvimgpdf_stdcall_names REPLACE "@[0-9]+$" "" OUTPUT_VARIABLE orvimgpdf_plain_names)
    list(SORT orvimgpdf_def_names)
    list(SORT orvimgpdf_plain_names)
    if(NOT orvimgpdf_def_names STREQUAL orvimgpdf_plain_names)
      message(FATAL_ERROR "api/OrvImgPDF.def exports ${orvimgpdf_def_names}; "
        "cmake/WindowsDll.cmake decorates ${orvimgpdf_plain_names}")
    endif()

    # The decorated export list, which hosts of other import-library tools
    # can use as well.
    list(JOIN orvimgpdf_stdcall_names "\n    " orvimgpdf_def_body)
    set(orvimgpdf_stdcall_def ${PROJECT_BINARY_DIR}/OrvImgPDF-stdcall.def)
    file(WRITE ${orvimgpdf_stdcall_def}
      "; Export list of OrvImgPDF.dll with the __stdcall names of OrvImgPDF.h,\n"
      "; for import libraries written with --kill-at (dlltool, llvm-dlltool).\n"
      "LIBRARY OrvImgPDF.dll\nEXPORTS\n    ${orvimgpdf_def_body}\n")
    list(APPEND ORVIMGPDF_DEF_FILES ${orvimgpdf_stdcall_def})

    if(NOT CMAKE_DLLTOOL)
      message(FATAL_ERROR "the toolchain's dlltool was not found (CMAKE_DLLTOOL)")
    endif()
    # dlltool names the archive's members and the import table's symbols
    # after its output file, path and all: given a bare name in the
    # library's folder, it writes the same bytes wherever the build is.
    add_custom_command(TARGET OrvImgPDF POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} --kill-at --deterministic-libraries
              --input-def ${orvimgpdf_stdcall_def}
              --dllname $<TARGET_FILE_NAME:OrvImgPDF>
              --output-lib $<TARGET_LINKER_FILE_NAME:OrvImgPDF>
      WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:OrvImgPDF>
      COMMENT "Writing the import library with __stdcall names"
      VERBATIM)
    set(orvimgpdf_lib_args -m i386 --kill-at -d ${orvimgpdf_stdcall_def})
  else()
    set(orvimgpdf_lib_args -m i386:x86-64 -d ${PROJECT_SOURCE_DIR}/api/OrvImgPDF.def)
  endif()

  # OrvImgPDF.lib, the import library of the Microsoft toolchain's format,
  # for hosts linked by link.exe or lld-link.  On x86 it is written from the
  # decorated names with --kill-at, like the .dll.a above: the host's
  # _OrvImgPdfOpen@4 then imports the DLL's plain OrvImgPdfOpen.  The mingw
  # .dll.a would not do there: its objects carry no SAFESEH mark, and those
  # linkers refuse them when they make a SAFESEH image, as they do for x86
  # by default.  llvm-dlltool writes members they accept.
  find_program(ORVIMGPDF_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14
    DOC "llvm-dlltool, which writes OrvImgPDF.lib (Debian package llvm)")
  if(NOT ORVIMGPDF_LLVM_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool was not found: it writes OrvImgPDF.lib (Debian package llvm)")
  endif()
  set(ORVIMGPDF_MSVC_IMPORT_LIB ${PROJECT_BINARY_DIR}/OrvImgPDF.lib)
  add_custom_command(TARGET OrvImgPDF POST_BUILD
    COMMAND ${ORVIMGPDF_LLVM_DLLTOOL} ${orvimgpdf_lib_args}
            -D $<TARGET_FILE_NAME:OrvImgPDF> -l ${ORVIMGPDF_MSVC_IMPORT_LIB}
    COMMENT "Writing OrvImgPDF.lib for Microsoft-style linkers"
    VERBATIM)
endif()
