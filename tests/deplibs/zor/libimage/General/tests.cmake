# Tests of deplibs/zor/libimage/General, one file per class.
vmr_test_suite(test_libimage_general
  ${CMAKE_CURRENT_LIST_DIR}/zorImgUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgExceptionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgIOStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgDIBUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgMetaUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgProcessorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFProcessorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgProcessorAFPTest.cpp
)
target_include_directories(test_libimage_general PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../libioca/General)
target_link_libraries(test_libimage_general PRIVATE ZLIB::ZLIB)
