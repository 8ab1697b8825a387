# Tests of drawing-additions, one file per source.
vmr_test_suite(test_drawing_additions
  ${CMAKE_CURRENT_LIST_DIR}/gd_extTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gd_loadTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zor_gdftTest.cpp
)
