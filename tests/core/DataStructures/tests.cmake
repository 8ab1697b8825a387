# Tests of core/DataStructures, one file per class.
vmr_test_suite(test_core_datastructures
  ${CMAKE_CURRENT_LIST_DIR}/zorCrypterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorLinkedListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorGlobalDSPoolTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorListElementRecordsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFileInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCheckoutStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorSFIBlockTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIOStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorColorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorProcessInfoTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorLogicalLocationTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFTPStreamTest.cpp
)
