# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorPageDefParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFormDefParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMMDFormatter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMMDDataParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMMDASADataParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMMDMachineCodeDataParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMMDSiemensMachineCodeDataParser.cpp
)
