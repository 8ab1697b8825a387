# One benchmark program per conversion path.
vmr_benchmark(bench_sfreader ${CMAKE_CURRENT_LIST_DIR}/bench_sfreader.cpp)
# The damaged-file case reads as the parsers do, through the tests' helper.
target_include_directories(bench_sfreader PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
vmr_benchmark(bench_imgstream ${CMAKE_CURRENT_LIST_DIR}/bench_imgstream.cpp)
vmr_benchmark(bench_fontmodel ${CMAKE_CURRENT_LIST_DIR}/bench_fontmodel.cpp)
vmr_benchmark(bench_codepages ${CMAKE_CURRENT_LIST_DIR}/bench_codepages.cpp)
vmr_benchmark(bench_pdfwriter ${CMAKE_CURRENT_LIST_DIR}/bench_pdfwriter.cpp)
target_compile_definitions(bench_pdfwriter PRIVATE VMR_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
vmr_benchmark(bench_ttf ${CMAKE_CURRENT_LIST_DIR}/bench_ttf.cpp)
target_include_directories(bench_ttf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/deplibs/zor/libfont/Parser)
vmr_benchmark(bench_ioca ${CMAKE_CURRENT_LIST_DIR}/bench_ioca.cpp)
vmr_benchmark(bench_document ${CMAKE_CURRENT_LIST_DIR}/bench_document.cpp)
vmr_benchmark(bench_modca ${CMAKE_CURRENT_LIST_DIR}/bench_modca.cpp)
vmr_benchmark(bench_imgconvert ${CMAKE_CURRENT_LIST_DIR}/bench_imgconvert.cpp)
vmr_benchmark(bench_resources ${CMAKE_CURRENT_LIST_DIR}/bench_resources.cpp)
vmr_benchmark(bench_pagewrite ${CMAKE_CURRENT_LIST_DIR}/bench_pagewrite.cpp)
# The empty visitor is the tests' recording visitor with recording off.
target_include_directories(bench_pagewrite PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
