# Tests of core/Parser/TIFFParser, one file per class.
vmr_test_suite(test_core_parser_tiffparser
  ${CMAKE_CURRENT_LIST_DIR}/zorTiffParserTest.cpp
)
