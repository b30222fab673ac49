# The Windows release: a ZIP (cpack -G ZIP) of the programs, the licence,
# the README, the file formats and the manual pages of the Windows build as
# plain text, all in one folder, every text with CR LF line ends.
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)

# Manual pages rendered for a reader with no man: groff's ASCII output
# without overstrikes or escape sequences, and CR LF line ends. The pages
# are the Windows build's own (man/windows), not the Linux ones.
find_program(TALVO_GROFF groff)
set(TALVO_RELEASE_TEXTS)
if(NOT TALVO_GROFF)
  message(WARNING "groff not found: the ZIP will lack its manual pages")
endif()
foreach(program IN LISTS TALVO_PROGRAMS)
  set(page ${PROJECT_SOURCE_DIR}/man/windows/${program}.1)
  if(NOT TALVO_GROFF OR NOT EXISTS ${page})
    continue()
  endif()
  set(text ${PROJECT_BINARY_DIR}/release/${program}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${TALVO_GROFF} -DPAGE=${page} -DTEXT=${text}
      -P ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/render-manual.cmake
    COMMENT "Rendering ${program}.1 as text")
  list(APPEND TALVO_RELEASE_TEXTS ${text})
endforeach()

# The other texts as they stand, only with CR LF line ends.
foreach(source LICENSE README.md docs/file-formats.md)
  get_filename_component(name ${source} NAME)
  set(text ${PROJECT_BINARY_DIR}/release/${name})
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/${source} -DTEXT=${text}
      -P ${PROJECT_SOURCE_DIR}/cmake/crlf-text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/crlf-text.cmake
    COMMENT "Writing ${name} with CR LF line ends")
  list(APPEND TALVO_RELEASE_TEXTS ${text})
endforeach()
add_custom_target(release_texts ALL DEPENDS ${TALVO_RELEASE_TEXTS})

install(TARGETS ${TALVO_PROGRAMS} RUNTIME DESTINATION .)
install(FILES ${TALVO_RELEASE_TEXTS} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
include(CPack)
