# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorTripletParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorArrayFontMapper.cpp
)
