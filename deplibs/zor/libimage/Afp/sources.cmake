# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPSFI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorImgAFPEncoder.cpp
)
