# Tests of deplibs/zor/libioca/General, one file per module.
vmr_test_suite(test_libioca_general
  ${CMAKE_CURRENT_LIST_DIR}/zorIOCAParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ziocaTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorRL4DecoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIOCAJpegTest.cpp
)
