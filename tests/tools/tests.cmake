# Test drivers: built with the tests, never installed.
add_executable(zilcli ${CMAKE_CURRENT_LIST_DIR}/zilcli.cpp)
target_link_libraries(zilcli PRIVATE vmrsdk50_internal)
target_compile_options(zilcli PRIVATE -Wall -Wextra)

vmr_test_suite(test_tools ${CMAKE_CURRENT_LIST_DIR}/zilcliTest.cpp)
target_compile_definitions(test_tools PRIVATE ZILCLI="$<TARGET_FILE:zilcli>")
target_include_directories(test_tools PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/deplibs/zor/libimage/General)
add_dependencies(test_tools zilcli)

# The supported-conversion generator: its steps, and the program itself.
vmr_test_suite(test_tools_convgen ${CMAKE_CURRENT_LIST_DIR}/zorSupportedConversionTest.cpp)
target_link_libraries(test_tools_convgen PRIVATE vmrconvgen_objects)
target_compile_definitions(test_tools_convgen PRIVATE VMRCONVGEN="$<TARGET_FILE:vmrconvgen>")
add_dependencies(test_tools_convgen vmrconvgen)
