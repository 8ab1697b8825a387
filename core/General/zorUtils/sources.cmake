# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsCodePages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsFontFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSystemFonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsDetect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsIni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsCompositions.cpp
)
