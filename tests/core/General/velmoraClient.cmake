# Installs the build into PREFIX, compiles the C client against the installed
# header and library, and runs it on the sample AFP with the installed
# velmora.ini.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror ${flags} ${SOURCE}
                        -I${PREFIX}/include -L${PREFIX}/${LIBDIR} -lvmrsdk50
                        -Wl,-rpath,${PREFIX}/${LIBDIR} -o ${PREFIX}/client
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the C client does not compile against the installed header: ${rc}")
endif()
execute_process(COMMAND ${PREFIX}/client ${AFP} ${PREFIX}/bin RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the C client failed: ${rc}")
endif()
