# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMessageTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmora.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorException.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniFilename.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniAttributes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniLocations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorOpensslHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraCheckout.cpp
)
