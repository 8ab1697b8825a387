# Sources of this folder, in order.
list(APPEND SVR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/svrPropertyList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SignalHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Response.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransformScenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VMRTransformAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/H2XTransformAction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VMRStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/URLStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebClient.cpp
)
