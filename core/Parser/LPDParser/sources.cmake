# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorDataParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCarriageControlKinds.cpp
)
