# Tests of core/Parser, one file per class.
vmr_test_suite(test_core_parser
  ${CMAKE_CURRENT_LIST_DIR}/zorIniParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVMRIniParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSpoolFileTypeParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorOptionsParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorDocumentParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorResParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AFPParser/zorZFMParserTest.cpp
)
