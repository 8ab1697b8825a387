# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorFontBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType3FontBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPCSBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorAFPCPBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFBBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorType1PFMBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorOutlineTrueType.cpp
)
