# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorIOCAParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIOCALib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFaxTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIBMMMRDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorRL4Decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIOCAJpeg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIOCATiff.cpp
)
