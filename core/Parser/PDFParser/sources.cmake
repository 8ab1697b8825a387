# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDevText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDevFonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType3OutputDev.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFType3Procedures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDevImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDevPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFPageParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFDocumentParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFOutlines.cpp
)
