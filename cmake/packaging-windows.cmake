# The Windows release: a ZIP (cpack -G ZIP) of the programs, the README and
# the manual pages as plain text, all in one folder.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# Manual pages rendered for a reader with no man: groff's ASCII output
# without overstrikes or escape sequences, and CR LF line ends.
find_program(TALVO_GROFF groff)
set(TALVO_MANUALS)
if(NOT TALVO_GROFF)
  message(WARNING "groff not found: the ZIP will lack its manual pages")
endif()
foreach(program IN LISTS TALVO_PROGRAMS)
  set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  if(NOT TALVO_GROFF OR NOT EXISTS ${page})
    continue()
  endif()
  set(text ${PROJECT_BINARY_DIR}/manuals/${program}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${TALVO_GROFF} -DPAGE=${page} -DTEXT=${text}
      -P ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
    COMMENT "Rendering ${program}.1 as text")
  list(APPEND TALVO_MANUALS ${text})
endforeach()
add_custom_target(manuals ALL DEPENDS ${TALVO_MANUALS})

install(TARGETS ${TALVO_PROGRAMS} RUNTIME DESTINATION .)
install(FILES ${TALVO_MANUALS} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/file-formats.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
include(CPack)
