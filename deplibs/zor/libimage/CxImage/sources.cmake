# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CxFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxImageCodecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxImageLibs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxImageTransform.cpp
)
