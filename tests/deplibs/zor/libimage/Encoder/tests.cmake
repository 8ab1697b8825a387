# Tests of deplibs/zor/libimage/Encoder, one file per class.
vmr_test_suite(test_libimage_encoder
  ${CMAKE_CURRENT_LIST_DIR}/zorImgDIBEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgFlateEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgJPEGEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgG4CoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgCCITTEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgCxEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPIOCAEncoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPOlyEncoderTest.cpp
)
target_include_directories(test_libimage_encoder PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../General)
target_link_libraries(test_libimage_encoder PRIVATE ZLIB::ZLIB)
