# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorLogStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorLogInfoTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgLogStream.cpp
)
