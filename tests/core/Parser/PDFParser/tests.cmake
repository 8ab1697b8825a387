# Tests of core/Parser/PDFParser, one file per class; the page device's
# tests make the engine's graphics states themselves.
vmr_test_suite(test_core_parser_pdfparser
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFDocumentParserTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDevTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDevImageTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIPSOutputDevPathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFOutlinesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFType3ProceduresTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFUndecodableTest.cpp
)
target_include_directories(test_core_parser_pdfparser PRIVATE ${POPPLER_INCLUDE_DIRS})
# Damaged input is judged through the command-line program, run as a user runs it.
add_dependencies(test_core_parser_pdfparser velmora)
target_compile_definitions(test_core_parser_pdfparser PRIVATE VMR_VELMORA_PROGRAM="$<TARGET_FILE:velmora>")
