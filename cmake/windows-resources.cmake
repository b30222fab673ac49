# Windows resources: each program carries its version information and a
# manifest (long paths, UTF-8 as its code page), compiled by the toolchain's
# windres. The description is the NAME line of the program's manual page.
# The Win32 layer's tests run under the same manifest (TALVO_TEST_MANIFEST_RC).
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
enable_language(RC)
set(talvo_resources ${PROJECT_BINARY_DIR}/resources)
foreach(program IN LISTS TALVO_PROGRAMS)
  file(STRINGS ${PROJECT_SOURCE_DIR}/man/${program}.1 talvo_name_line REGEX "^${program} \\\\- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^${program} \\\\- " "" talvo_description "${talvo_name_line}")
  if(NOT talvo_description)
    message(FATAL_ERROR "man/${program}.1 has no NAME line to describe ${program}.exe by")
  endif()
  set(talvo_manifest ${talvo_resources}/${program}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${talvo_manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${talvo_resources}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${talvo_resources}/${program}.rc)
  set_source_files_properties(${talvo_resources}/${program}.rc
    TARGET_DIRECTORY ${program} PROPERTIES OBJECT_DEPENDS ${talvo_manifest})
endforeach()

set(program tests)
set(talvo_manifest ${talvo_resources}/tests.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${talvo_manifest} @ONLY)
file(CONFIGURE OUTPUT ${talvo_resources}/tests.rc CONTENT "1 24 \"@talvo_manifest@\"\n" @ONLY)
set(TALVO_TEST_MANIFEST_RC ${talvo_resources}/tests.rc)
