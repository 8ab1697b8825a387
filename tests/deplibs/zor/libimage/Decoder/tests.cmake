# Tests of deplibs/zor/libimage/Decoder, one file per class.
vmr_test_suite(test_libimage_decoder
  ${CMAKE_CURRENT_LIST_DIR}/zorImgDIBDecoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgRawDataDecoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgJPEGDecoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFDecoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgCxDecoderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgIOCADecoderTest.cpp
)
target_include_directories(test_libimage_decoder PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../General
  ${CMAKE_CURRENT_LIST_DIR}/../../libioca/General)
