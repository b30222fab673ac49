# Renders one manual page as plain text for the Windows release:
#   cmake -DGROFF=groff -DPAGE=x.1 -DTEXT=x.txt -P render-manual.cmake
# groff's ASCII output without overstrikes or escape sequences or words
# broken across lines (HY=0), with CR LF line ends, which every Windows text
# viewer shows.
execute_process(
  COMMAND ${GROFF} -man -Tascii -rHY=0 -P-c -P-b -P-u ${PAGE}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff could not render ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
