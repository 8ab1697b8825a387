# Sources of this folder, in order.
list(APPEND SVR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/JSONBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResponseWriter.cpp
)
