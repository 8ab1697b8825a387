# Tests of core/Parser/LPDParser, one file per class.
vmr_test_suite(test_core_parser_lpdparser
  ${CMAKE_CURRENT_LIST_DIR}/zorDataParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCarriageControlKindsTest.cpp
)
