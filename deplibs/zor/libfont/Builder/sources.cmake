# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorFontBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFBBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFMBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontConverter.cpp
)
