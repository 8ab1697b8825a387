# Tests of core/Builder, one file per class.
vmr_test_suite(test_core_builder
  ${CMAKE_CURRENT_LIST_DIR}/zorGDImplementorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalAFPIndexTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIndexImplementorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMemoryIndexImplementorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIndexFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorZFMVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorASCIIVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCompositeVisitorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorGeometryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorFontsTest.cpp
)
