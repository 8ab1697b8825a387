# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zpdfError.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfMemoryStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfMD5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfDomain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfDocument.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfFontData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfType1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfFontObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfCalendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfProfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfGraphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfPattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfAxis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zpdfWriter.cpp
)
