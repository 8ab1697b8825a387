# Tests of deplibs/zor/libimage/Transformation, one file per class.
vmr_test_suite(test_libimage_transformation
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTransformerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgColorUtilsTest.cpp
)
target_include_directories(test_libimage_transformation PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../General)
