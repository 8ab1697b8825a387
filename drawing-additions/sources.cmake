# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gd_ext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gd_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zor_gdft.cpp
)
