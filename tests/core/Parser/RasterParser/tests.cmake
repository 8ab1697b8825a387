# Tests of core/Parser/RasterParser, one file per class.
vmr_test_suite(test_core_parser_rasterparser
  ${CMAKE_CURRENT_LIST_DIR}/zorRASTERDocumentParserTest.cpp
)
