# Tests of deplibs/zor/libpdf/General.
vmr_test_suite(test_libpdf_general
  ${CMAKE_CURRENT_LIST_DIR}/zpdfMemoryStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfDomainTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfDocumentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfFontTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfType1Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfGraphicsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfAxisTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfImageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfEncryptTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfXMPTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfStructureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfOutlineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfAnnotTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfAttachTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfTIFFTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfFormTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfSignTest.cpp
)
# The tests inflate what the Flate encoders wrote.
target_link_libraries(test_libpdf_general PRIVATE ZLIB::ZLIB)
