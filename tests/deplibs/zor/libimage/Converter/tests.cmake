# Tests of deplibs/zor/libimage/Converter, one file per class.
vmr_test_suite(test_libimage_converter
  ${CMAKE_CURRENT_LIST_DIR}/zorImgConverterTest.cpp
)
target_include_directories(test_libimage_converter PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../General)
