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
  ${CMAKE_CURRENT_LIST_DIR}/zorIniPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFOutConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraPassword.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorStatistic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVelmora.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVelmoraWrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorDocumentWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraMem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraStream.cpp
)
