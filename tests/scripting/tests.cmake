# Tests of scripting, one file per class family.
vmr_test_suite(test_scripting
  ${CMAKE_CURRENT_LIST_DIR}/zorInterpreterParameterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPERLEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMethodsFactoryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfPackageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfPageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfImageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfRunTest.cpp
)

# The shared library loaded with dlopen and local symbols, as a plug-in
# host loads it: a script's compiled Perl modules still find the
# interpreter, and a script's exit does not end the host.
add_executable(velmora_dlopen_client ${CMAKE_CURRENT_LIST_DIR}/velmoraDlopenClient.c)
target_include_directories(velmora_dlopen_client PRIVATE ${PROJECT_SOURCE_DIR}/core/General)
target_link_libraries(velmora_dlopen_client PRIVATE ${CMAKE_DL_LIBS})
if(VMR_SANITIZE AND CMAKE_C_COMPILER_ID MATCHES "Clang")
  # The library's C++ checks need the C++ part of the sanitizer runtime.
  target_link_options(velmora_dlopen_client PRIVATE -fsanitize-link-c++-runtime -lstdc++)
endif()
add_dependencies(velmora_dlopen_client vmrsdk50)
add_test(NAME velmora_dlopen_client
         COMMAND velmora_dlopen_client $<TARGET_FILE:vmrsdk50> ${VMR_TEST_DATA_DIR}/afp/fop-twopages.afp)
# LeakSanitizer's tracer faults on this process's dynamic TLS blocks (a
# dlopen'd library with Perl's modules and poppler beside it) before it has
# checked anything; the same runs are leak-checked in process by the scripting
# and run suites, so this one checks loading and behaviour only.
set_tests_properties(velmora_dlopen_client PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
