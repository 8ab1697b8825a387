# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorXPDFEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFDoc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSplashOutputDev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFFontText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFStreamInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorZlibFlateStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFInputStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVMRCCITTFaxStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorJpegStream.cpp
)
