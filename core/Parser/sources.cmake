# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorDocumentParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVMRIniParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSpoolFileTypeParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorOptionsParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorResParser.cpp
)
