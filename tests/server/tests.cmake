# Tests of the web service (server/): one program; the process tests start
# vmrserver itself, directly on a socket and behind Apache.
vmr_test_suite(test_server
  ${CMAKE_CURRENT_LIST_DIR}/general/ConfigTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/builder/JSONBuilderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datastructures/URLStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/datastructures/WebClientTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modules/h2xConverterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser/RequestFlowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/services/TransformFlowTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/general/VmrserverProcessTest.cpp
)
target_link_libraries(test_server PRIVATE vmrserver_internal)
target_include_directories(test_server PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_dependencies(test_server vmrserver)
target_compile_definitions(test_server PRIVATE VMRSERVER_PROGRAM="$<TARGET_FILE:vmrserver>"
  VMRSERVER_SCRIPTS="${CMAKE_CURRENT_LIST_DIR}")
