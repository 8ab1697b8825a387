# Tests of deplibs/zor/libfont/Parser, one file per class family. FreeType is
# the TrueType tests' independent reader of charmaps and advances.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
vmr_test_suite(test_libfont_parser
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFCMapParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFGlyphParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontFileTypeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPFontParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPFontParserOutlineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPFontParserRasterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFBParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFMParserTest.cpp
)
target_link_libraries(test_libfont_parser PRIVATE PkgConfig::FREETYPE)
