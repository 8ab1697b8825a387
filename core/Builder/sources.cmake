# Sources of this folder, in order.
list(APPEND VMR_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/zorIndexFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIndexEntries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalAFPIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIndexImplementor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMemoryIndexImplementors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGDImplementor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVisitorFonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorZFMVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorASCIIVisitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCompositeVisitors.cpp
)
