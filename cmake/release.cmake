# What a release holds on either host: the package's name, its programs (a
# new program is one more name here) and the fields CPack gives both.
set(TALVO_PACKAGE_NAME talvo-utilities)
set(TALVO_PROGRAMS dbmake cfgtalvo libinit talvoinfo)

set(CPACK_PACKAGE_NAME ${TALVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TALVO utilities")
set(CPACK_STRIP_FILES ON)

# The licence's notice, for the Debian copyright file and the programs'
# version information.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE talvo_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" talvo_notice "${talvo_license}")
set(TALVO_COPYRIGHT ${CMAKE_MATCH_1})
