# Tests of deplibs/zor/libfont/Builder. FreeType is the independent reader of
# the Type 1 fonts the builders make.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
vmr_test_suite(test_libfont_builder
  ${CMAKE_CURRENT_LIST_DIR}/zorFontBuilderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType3FontBuilderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPResourceBuilderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1BuildersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontConverterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorOutlineTrueTypeTest.cpp
)
target_link_libraries(test_libfont_builder PRIVATE PkgConfig::FREETYPE)
