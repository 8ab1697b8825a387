# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorImgEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgDIBEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgFlateEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgJPEGEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgG4Coder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgTIFFEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgCCITTEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgCxEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPIOCAEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPOlyEncoder.cpp
)
