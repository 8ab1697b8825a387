# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGraphicObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTextObject.cpp
)
