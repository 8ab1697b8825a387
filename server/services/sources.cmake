# Sources of this folder, in order.
list(APPEND SVR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/svrUsageTexts.cpp
)
