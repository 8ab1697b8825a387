# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorImgDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgDIBDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgRawDataDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgJPEGDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFDecoderDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFDecoderData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgCxDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgIOCABandHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgIOCADecoder.cpp
)
