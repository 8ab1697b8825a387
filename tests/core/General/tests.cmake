# Tests of core/General, one file per class.
vmr_test_suite(test_core_general
  ${CMAKE_CURRENT_LIST_DIR}/zorIniTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorStringTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorExceptionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorLogStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsFontFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsDetectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsIniTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniValuesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFOutConfigTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVelmoraTest.cpp
)
