# Installs the build into PREFIX, compiles the C client against the installed
# header and library with the flags of the installed vmrsdk50.pc, and runs it
# on the sample AFP with the installed velmora.ini.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs vmrsdk50 OUTPUT_VARIABLE pc
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find vmrsdk50 in ${PREFIX}/${LIBDIR}/pkgconfig: ${rc}")
endif()
separate_arguments(pc UNIX_COMMAND "${pc}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror ${flags} ${SOURCE} ${pc}
                        -Wl,-rpath,${PREFIX}/${LIBDIR} -o ${PREFIX}/client
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the C client does not compile against the installed header: ${rc}")
endif()
execute_process(COMMAND ${PREFIX}/client ${AFP} ${PREFIX}/bin RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the C client failed: ${rc}")
endif()
