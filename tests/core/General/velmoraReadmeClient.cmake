# The README's C example as printed: taken out of README.md, built against an
# install in WORK/install with the README's command, and run from WORK as the
# README runs it. The text of the sample must reach standard output and
# nothing standard error.
file(READ ${README} readme)
string(FIND "${readme}" "    /* client.c:" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md shows no client.c")
endif()
string(SUBSTRING "${readme}" ${start} -1 rest)
# The example is the indented block: it ends at the first line that is
# neither indented nor empty.
string(REGEX MATCH "^((    [^\n]*)?\n)*" block "${rest}")
string(REGEX REPLACE "(^|\n)    " "\\1" code "${block}")
file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/client.c "${code}")

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/install
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror ${flags} client.c -Iinstall/include
                        -Linstall/${LIBDIR} -lvmrsdk50 -Wl,-rpath,${WORK}/install/${LIBDIR} -o client
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's client.c does not compile: ${rc}")
endif()
execute_process(COMMAND ./client ${AFP} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's client failed (${rc}): ${err}")
endif()
if(NOT out MATCHES "Page two\\.\n" OR NOT out MATCHES "- Page 2 - \n")
  message(FATAL_ERROR "the README's client did not print the sample's text: ${out}")
endif()
# The sample carries its fonts: a clean run says nothing on standard error.
if(NOT err STREQUAL "")
  message(FATAL_ERROR "the README's client printed on standard error: ${err}")
endif()
