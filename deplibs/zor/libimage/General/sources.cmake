# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorImgRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgUtilsHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgLogger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgException.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgErrorHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgIOStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgInputStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgDIBUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgMetaUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgProcessorEncode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgProcessorColors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgProcessorAFP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFIOStreamProcessor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFF.cpp
)
