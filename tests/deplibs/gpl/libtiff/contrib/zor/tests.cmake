# Tests of deplibs/gpl/libtiff/contrib/zor, one file per class.
vmr_test_suite(test_libtiff_contrib
  ${CMAKE_CURRENT_LIST_DIR}/zorTIFFAdditionsTest.cpp
)
target_include_directories(test_libtiff_contrib PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../../../zor/libimage/General
                           ${CMAKE_CURRENT_LIST_DIR}/../../../../zor/libimage/Decoder
                           ${CMAKE_CURRENT_LIST_DIR}/../../../../zor/libimage/Encoder
                           ${CMAKE_CURRENT_LIST_DIR}/../../../../zor/libioca/General
                           ${CMAKE_CURRENT_LIST_DIR}/../../../../zor/libpdf/General)
