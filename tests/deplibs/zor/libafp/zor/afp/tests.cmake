# Tests of deplibs/zor/libafp/zor/afp, one file per module.
vmr_test_suite(test_libafp
  ${CMAKE_CURRENT_LIST_DIR}/DLinkedListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WritableTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataPoolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoggerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StructuredFieldTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TripletTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BeginEndTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GenericObjectsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpoolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResourceGroupTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormMapTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageObjectsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontResourcesTest.cpp
)
