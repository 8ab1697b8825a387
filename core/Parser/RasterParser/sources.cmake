# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorRASTERDocumentParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorRASTERPageParser.cpp
)
