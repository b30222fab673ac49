# Installation, the Debian package and the tests of both.
include(GNUInstallDirs)

set(TALVO_PACKAGE_NAME talvo-utilities)
set(TALVO_MAN_PAGES
  ${PROJECT_SOURCE_DIR}/man/dbmake.1
  ${PROJECT_SOURCE_DIR}/man/cfgtalvo.1
  ${PROJECT_SOURCE_DIR}/man/libinit.1
  ${PROJECT_SOURCE_DIR}/man/talvoinfo.1)

install(TARGETS dbmake cfgtalvo libinit talvoinfo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TALVO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/file-formats.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TALVO_PACKAGE_NAME})

set(TALVO_PACKAGE_MAINTAINER "TALVO utilities maintainers <maintainers@talvo-utilities.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TALVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TALVO utilities")
set(CPACK_PACKAGE_CONTACT ${TALVO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "utilities for the files of the TALVO database-language interpreter")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TALVO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis line comes from CPACK_PACKAGE_DESCRIPTION_SUMMARY.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Three console programs that prepare and maintain the files of a TALVO
interpreter installation. Each takes no arguments and asks its questions
on the console, one line per answer, so it can also be driven from a script.

dbmake creates or expands the database file database.dat in units of maps
(groups of 512 blocks of 1024 bytes). cfgtalvo edits, in place, the 512-byte
configuration block inside an interpreter executable. libinit creates a new,
empty routine library file and never replaces an existing one.")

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
      ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  add_test(NAME install.man_lint
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install/man_lint.sh ${TALVO_MAN_PAGES})
  set_tests_properties(install.man_lint PROPERTIES SKIP_RETURN_CODE 77)
endif()
