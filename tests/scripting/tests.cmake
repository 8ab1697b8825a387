# Tests of scripting, one file per class family.
vmr_test_suite(test_scripting
  ${CMAKE_CURRENT_LIST_DIR}/zorInterpreterParameterTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPERLEngineTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vmrsfStateTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorMethodsFactoryTest.cpp
)
