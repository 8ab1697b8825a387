# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorFontMetrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontRepresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSFontRepresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPFontRepresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPCIDFontData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType3FontRepresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPResourceRepresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorTTFRepresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFMRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFBRepresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFMRepresentation.cpp
)
