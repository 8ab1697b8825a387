# Tests of deplibs/zor/libfont/Builder.
vmr_test_suite(test_libfont_builder
  ${CMAKE_CURRENT_LIST_DIR}/zorFontBuilderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType3FontBuilderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPResourceBuilderTest.cpp
)
