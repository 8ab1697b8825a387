# Sources of this folder, in order.
list(APPEND SVR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/mod_vmr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/h2xProxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/h2xConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mod_h2x.cpp
)
