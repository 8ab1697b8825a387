# Tests of core/Parser/AFPParser, one file per class.
vmr_test_suite(test_core_parser_afpparser
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTripletParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPDocumentIndexParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorModcaParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAEGParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPageParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorResGroupParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCodePageParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCodedFontParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPresentationTextParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorBarcodeParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorObjectContainerParserTest.cpp
)
