# Tests of pdfengine, one file per class; they talk to the engine itself.
vmr_test_suite(test_pdfengine
  ${CMAKE_CURRENT_LIST_DIR}/zorXPDFEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFFontTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFStreamsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFInputStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSplashOutputDevTest.cpp
)
target_include_directories(test_pdfengine PRIVATE ${POPPLER_INCLUDE_DIRS})
