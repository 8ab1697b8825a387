# Tests of ips, one file per class family.
vmr_test_suite(test_ips
  ${CMAKE_CURRENT_LIST_DIR}/DLinkedListTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetainfoTagTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetainfoCommentTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GlyphCollectionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EncodingTableResourceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontResourceTest.cpp
)
