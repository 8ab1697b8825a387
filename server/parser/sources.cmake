# Sources of this folder, in order.
list(APPEND SVR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FCgiIO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestParser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svrForm.cpp
)
