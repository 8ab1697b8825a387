# The README's script example as printed: the script and the command line
# taken out of README.md and run in an empty folder that holds only the
# script and the input, with the installed bin/ on PATH. Every page must
# become a PDF of its own, named as the script names it, and nothing else
# may be left in the folder.
file(READ ${README} readme)

# An indented block of the README that starts with the given text; it ends
# at the first line that is neither indented nor empty.
function(readme_block first out)
  string(FIND "${readme}" "    ${first}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md shows no block starting with ${first}")
  endif()
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(REGEX MATCH "^((    [^\n]*)?\n)*" block "${rest}")
  string(REGEX REPLACE "(^|\n)    " "\\1" text "${block}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

readme_block("# pages.pm:" script)
readme_block("velmora -PDF -DOC_COLD" command)
string(STRIP "${command}" command)

file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/install
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(run ${WORK}/run)
file(MAKE_DIRECTORY ${run})
file(WRITE ${run}/pages.pm "${script}")
file(COPY_FILE ${AFP} ${run}/statement.afp)

execute_process(COMMAND sh -c "PATH='${WORK}/install/bin':\"$PATH\" ${command}" WORKING_DIRECTORY ${run}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's script run failed (${rc}): ${out}${err}")
endif()

file(GLOB left RELATIVE ${run} ${run}/*)
list(SORT left)
set(expected pages.pm statement.afp statement_page_1.pdf statement_page_2.pdf)
if(NOT left STREQUAL expected)
  message(FATAL_ERROR "the README's script run left ${left}, not ${expected}: ${err}")
endif()
# Each file is a sound PDF of one page, the page of its name.
foreach(page 1 2)
  set(pdf ${run}/statement_page_${page}.pdf)
  execute_process(COMMAND qpdf --check ${pdf} RESULT_VARIABLE rc OUTPUT_VARIABLE check ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qpdf finds fault with ${pdf}: ${check}")
  endif()
  execute_process(COMMAND pdfinfo ${pdf} OUTPUT_VARIABLE info)
  if(NOT info MATCHES "Pages: +1\n")
    message(FATAL_ERROR "${pdf} is not one page: ${info}")
  endif()
  execute_process(COMMAND pdftotext ${pdf} - OUTPUT_VARIABLE text)
  if(page EQUAL 1 AND NOT text MATCHES "page one")
    message(FATAL_ERROR "${pdf} is not the first page: ${text}")
  endif()
  if(page EQUAL 2 AND NOT text MATCHES "Page two")
    message(FATAL_ERROR "${pdf} is not the second page: ${text}")
  endif()
endforeach()
