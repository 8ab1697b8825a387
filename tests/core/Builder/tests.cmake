# Tests of core/Builder, one file per class.
vmr_test_suite(test_core_builder
  ${CMAKE_CURRENT_LIST_DIR}/zorGDImplementorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalAFPIndexTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIndexImplementorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMemoryIndexImplementorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIndexFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorZFMVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorASCIIVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPVisitorObjectsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorScriptVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCompositeVisitorsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorRasterVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSimpleRasterVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPVisitorRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorRasterVisitorDrawingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorRasterVisitorTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCodedRasterBlocksTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorXPDFSplashVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorGeometryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorFontsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFVisitorImagesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFVisitorFonts3Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFGlyphProgramTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFVisitorFontTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFVisitorTaggingTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFAVisitorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFVisitorIOCATest.cpp
)
# The index tests read the XML written with libxml2's own parser.
target_link_libraries(test_core_builder PRIVATE PkgConfig::LIBXML2)
