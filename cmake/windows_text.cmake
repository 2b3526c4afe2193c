# A text file for a Windows sysop, with CR LF line ends: a man page rendered by groff as plain
# text (no overstrike, no escape sequences), or any other file (README.md) as it is.
#   cmake -DIN=FILE -DOUT=FILE [-DGROFF=groff] -P windows_text.cmake   (GROFF for .1/.5 pages)
if(IN MATCHES "\\.[15]$")
  # -rW1: the pages' Windows wording (%COMSPEC%, drive letters, the zip's folders).
  execute_process(COMMAND ${GROFF} -t -man -Tascii -P-cbu -rW1 ${IN} OUTPUT_VARIABLE text
                  RESULT_VARIABLE failed ERROR_VARIABLE complaints)
  if(failed OR NOT complaints STREQUAL "")
    message(FATAL_ERROR "groff could not render ${IN}: ${failed} ${complaints}")
  endif()
else()
  file(READ ${IN} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
