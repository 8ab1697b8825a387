# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DLinkedList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetainfoTag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetainfoComment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlyphCollection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EncodingTableResource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontResource.cpp
)
