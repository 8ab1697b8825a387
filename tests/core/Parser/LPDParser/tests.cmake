# Tests of core/Parser/LPDParser, one file per class.
vmr_test_suite(test_core_parser_lpdparser
  ${CMAKE_CURRENT_LIST_DIR}/zorDataParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorCarriageControlKindsTest.cpp
)
# Line data through the program, with the velmora.ini it ships.
vmr_test_suite(test_line_data_program
  ${CMAKE_CURRENT_LIST_DIR}/zorLineDataProgramTest.cpp
)
add_dependencies(test_line_data_program velmora)
target_compile_definitions(test_line_data_program PRIVATE VMR_VELMORA_PROGRAM="$<TARGET_FILE:velmora>")
