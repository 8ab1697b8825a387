# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorScriptResult.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorInterpreterParameter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorInterpreterEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NOP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Comment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Bookmark.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PSEG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MediumMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPerlPackages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPERLEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSFMethodsFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorMethodsFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorScriptExecutor.cpp
)
