# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGraphicObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTextObject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCoordinateSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalRes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalNOP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalZFM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorResourceNameMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPageOffset.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGCGID2UnicodeDef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPageTextList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCODE128BarcodeImplementor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCODE39BarcodeImplementor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zor2DDataMatrixBarcodeImplementor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCrypter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalDSPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorLinkedList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMappingDef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAliasFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUserText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFileInfo.cpp
)
