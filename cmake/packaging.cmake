# Installation, the Debian package and the tests of both.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# The one place that names the team: the package's Maintainer field, the
# changelog's trailer and the copyright file's contact all come from here.
set(TALVO_PACKAGE_MAINTAINER "TALVO utilities maintainers <maintainers@talvo-utilities.invalid>"
  CACHE STRING "Maintainer field of the Debian package")
set(TALVO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TALVO_PACKAGE_NAME})

# Every page under man/ is installed; a new program's page needs only to be
# put there (CONFIGURE_DEPENDS makes the build notice it).
file(GLOB TALVO_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
list(SORT TALVO_MAN_PAGES)

# Debian wants manual pages and the changelog compressed, and reproducibly so
# (-n: no name or time stamp in the header).
find_program(TALVO_GZIP gzip REQUIRED)
set(talvo_gzipped)
function(talvo_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TALVO_GZIP} ${source} ${target}
    DEPENDS ${source}
    VERBATIM)
  set(talvo_gzipped ${talvo_gzipped} ${target} PARENT_SCOPE)
endfunction()

set(talvo_man_dir ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${talvo_man_dir})
set(talvo_man_gz)
foreach(page ${TALVO_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  talvo_gzip(${page} ${talvo_man_dir}/${name}.gz)
  list(APPEND talvo_man_gz ${talvo_man_dir}/${name}.gz)
endforeach()

# The licence is written once, in LICENSE; the copyright file in Debian's
# machine-readable form takes its notice (read by release.cmake) and its
# text from there.
string(FIND "${talvo_license}" "Permission is hereby granted" talvo_text_start)
if(NOT TALVO_COPYRIGHT OR talvo_text_start EQUAL -1)
  message(FATAL_ERROR "LICENSE lacks its copyright notice or its permission text")
endif()
string(SUBSTRING "${talvo_license}" ${talvo_text_start} -1 talvo_text)
string(STRIP "${talvo_text}" talvo_text)
# A licence text in that form: each line indented by one space, a blank
# line written as " .".
string(REGEX REPLACE "\n\n" "\n.\n" talvo_text "${talvo_text}")
string(REPLACE "\n" "\n " TALVO_LICENSE_TEXT " ${talvo_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)

# The changelog's newest entry must be this version's, or the package
# would describe another release.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in talvo_changelog_head LIMIT_COUNT 1)
if(NOT talvo_changelog_head MATCHES "^@TALVO_PACKAGE_NAME@ \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in has no entry for version ${PROJECT_VERSION} at its top")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
talvo_gzip(${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)

add_custom_target(talvo_compressed_docs ALL DEPENDS ${talvo_gzipped})

install(TARGETS ${TALVO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${talvo_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# One bash completion a program, named after it, where bash-completion
# loads it the first time the program's name is completed.
list(TRANSFORM TALVO_PROGRAMS PREPEND ${PROJECT_SOURCE_DIR}/completions/ OUTPUT_VARIABLE talvo_completions)
install(FILES ${talvo_completions} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES
    ${PROJECT_SOURCE_DIR}/docs/file-formats.md
    ${PROJECT_BINARY_DIR}/doc/copyright
    ${PROJECT_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${TALVO_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT ${TALVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "utilities for the files of the TALVO database-language interpreter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TALVO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Console programs that prepare, maintain and inspect the files of a TALVO
interpreter installation. dbmake, cfgtalvo and libinit ask their questions
on the console, one line per answer; dbmake and libinit also do the same
job from options, with no questions, a dry run and one line of outcome for
scripts. Bash completions come with them.

dbmake creates or expands the database file database.dat in units of maps
(groups of 512 blocks of 1024 bytes). cfgtalvo edits, in place, the 512-byte
configuration block inside an interpreter executable. libinit creates a new,
empty routine library file and never replaces an existing one. talvoinfo
shows what a database, library or interpreter file holds and checks it
against its layout, writing nothing.")

find_program(TALVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TALVO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)

if(TALVO_TESTS)
  add_test(NAME install.layout
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
      ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${TALVO_PROGRAMS})
  # The Windows build's pages are linted here too, where groff runs anyway.
  file(GLOB talvo_windows_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/windows/*.1)
  add_test(NAME install.man_lint
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/man_lint.sh ${TALVO_MAN_PAGES} ${talvo_windows_pages})
  set_tests_properties(install.man_lint PROPERTIES SKIP_RETURN_CODE 77)
endif()
