# Sources of this folder, in order (the program's main is apart: vmrserverMain.cpp).
list(APPEND SVR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/svrGlobals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svrMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServiceSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server.cpp
)
