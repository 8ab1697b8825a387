# Tests of core/Parser/MMDParser, one file per class.
vmr_test_suite(test_core_parser_mmdparser
  ${CMAKE_CURRENT_LIST_DIR}/zorPageDefParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFormDefParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMMDDataParserTest.cpp
)
