# WindowsTool.cmake - what makes orvimgpdf.exe a program that runs on its own
# beside OrvImgPDF.dll, as a Windows user runs it: the compiler's runtime
# linked in, wildcards in its arguments expanded, and UTF-8 as its ANSI code
# page.  Included from tools/CMakeLists.txt when building for Windows.

if(MINGW)
  # libgcc and libstdc++ are linked in, so that the program imports from
  # system DLLs and OrvImgPDF.dll only.  (Only these two: were anything to
  # pull in the threading library, its DLL would show among the imports,
  # which the tests check, instead of hiding inside.)
  target_link_options(orvimgpdf PRIVATE -static-libgcc -static-libstdc++)
  target_link_options(orvimgpdf PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  # No link time in the file, so that two builds of one commit are the same.
  target_link_options(orvimgpdf PRIVATE LINKER:--no-insert-timestamp)
  target_sources(orvimgpdf PRIVATE ${PROJECT_SOURCE_DIR}/tools/platform/Wildcard.cpp)
endif()

# In the build tree too it sits beside the DLL, where Windows looks first
# for a program's DLLs, so that it runs from there as it does once installed.
set_target_properties(orvimgpdf PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The application manifest, as resource 1 of type RT_MANIFEST.
set(ORVIMGPDF_EXE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(ORVIMGPDF_EXE_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/tools/windows/orvimgpdf.exe.manifest.in ${ORVIMGPDF_EXE_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/tools/windows/orvimgpdf.rc.in
  ${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.rc @ONLY)
target_sources(orvimgpdf PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.rc)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/orvimgpdf.rc APPEND PROPERTY
  OBJECT_DEPENDS ${ORVIMGPDF_EXE_MANIFEST})
