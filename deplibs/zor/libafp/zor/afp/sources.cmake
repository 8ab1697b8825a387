# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Writable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Logger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TranslationTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SFITemplates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StructuredField.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TripletTemplates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Triplet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectTriplets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontColorTriplets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BeginEnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Spool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResFont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResPageDefinition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResCodePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResCharacterSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Library.cpp
)
