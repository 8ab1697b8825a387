# Tests of deplibs/zor/libimage/CxImage, one file per class.
vmr_test_suite(test_libimage_cximage
  ${CMAKE_CURRENT_LIST_DIR}/CxImageTest.cpp
)
target_include_directories(test_libimage_cximage PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../General)
