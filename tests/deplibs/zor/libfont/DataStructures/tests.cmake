# Tests of deplibs/zor/libfont/DataStructures, one file per class family.
vmr_test_suite(test_libfont_datastructures
  ${CMAKE_CURRENT_LIST_DIR}/zorFontMetricsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontRepresentationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSFontRepresentationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPCIDFontDataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType3FontRepresentationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPResourceRepresentationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFRepresentationTest.cpp
)
