# Tests of deplibs/zor/libimage/Afp.
vmr_test_suite(test_libimage_afp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPWriterTest.cpp
)
target_include_directories(test_libimage_afp PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../General)
