# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorFontParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPFontParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPFontParserOutline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFCMapParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFGlyphParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFBParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFMParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontFileType.cpp
)
