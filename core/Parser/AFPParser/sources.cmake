# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorTripletParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTripletParserIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorArrayFontMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPParserNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorModcaParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFileFontMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAEGParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorOverlayParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPSEGParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPageParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorResGroupParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPDocumentIndexParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCharSetParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCodePageParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCodedFontParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImImageParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIocaParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGocaParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorObjectContainerParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPresentationTextParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorBarcodeParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPParserRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorZFMParser.cpp
)
