# vmr_benchmark(NAME SOURCE... [INCLUDES FOLDER...] [LIBRARIES LIBRARY...]):
# one benchmark program. Every program gets what the benchmarks share here,
# so a new one cannot miss it: the library, Google Benchmark, the tests'
# helpers (tests/support: the statement builder, the recording visitor, the
# fixtures), and the folders of the test data and of the benchmarks' scripts.
# INCLUDES and LIBRARIES add what only this program needs. In a build with
# tests each program is also a test that starts it and lists its cases, so
# a program that does not build or start fails the tests.
function(vmr_benchmark_flags name)
  target_link_libraries(${name} PRIVATE vmrsdk50_internal benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE VMR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                             VMR_BENCH_DIR="${PROJECT_SOURCE_DIR}/bench")
  # The test build only builds and starts them: unoptimised, they compile
  # fastest. Measuring is done in the release build.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0> ${VMR_UNWATCHED_CODE})
endfunction()

# The headers the benchmarks share, parsed once for all the programs.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/vmrBenchHeaders.cpp "int main() { return 0; }\n")
add_executable(vmr_bench_headers ${CMAKE_CURRENT_BINARY_DIR}/vmrBenchHeaders.cpp)
vmr_benchmark_flags(vmr_bench_headers)
vmr_shared_headers(vmr_bench_headers vmr_bench_headers <benchmark/benchmark.h> <string> <vector>
                   <memory> <cstdio> <cstdlib> <cstring> [["zorIni.h"]] [["zorGlobalDSPool.h"]] [["zorDocument.h"]])

function(vmr_benchmark name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "INCLUDES;LIBRARIES")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  vmr_benchmark_flags(${name})
  vmr_shared_headers(${name} vmr_bench_headers)
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  if(VMR_BUILD_TESTS)
    add_test(NAME ${name} COMMAND ${name} --benchmark_list_tests)
    set_tests_properties(${name} PROPERTIES LABELS bench)
  endif()
endfunction()

# One benchmark program per conversion path.
vmr_benchmark(bench_afpwriter ${CMAKE_CURRENT_LIST_DIR}/bench_afpwriter.cpp)
vmr_benchmark(bench_afpspool ${CMAKE_CURRENT_LIST_DIR}/bench_afpspool.cpp)
vmr_benchmark(bench_sfreader ${CMAKE_CURRENT_LIST_DIR}/bench_sfreader.cpp)
vmr_benchmark(bench_imgstream ${CMAKE_CURRENT_LIST_DIR}/bench_imgstream.cpp)
vmr_benchmark(bench_fontmodel ${CMAKE_CURRENT_LIST_DIR}/bench_fontmodel.cpp)
vmr_benchmark(bench_codepages ${CMAKE_CURRENT_LIST_DIR}/bench_codepages.cpp)
vmr_benchmark(bench_pdfwriter ${CMAKE_CURRENT_LIST_DIR}/bench_pdfwriter.cpp)
vmr_benchmark(bench_ttf ${CMAKE_CURRENT_LIST_DIR}/bench_ttf.cpp INCLUDES ${PROJECT_SOURCE_DIR}/tests/deplibs/zor/libfont/Parser)
vmr_benchmark(bench_ioca ${CMAKE_CURRENT_LIST_DIR}/bench_ioca.cpp)
vmr_benchmark(bench_document ${CMAKE_CURRENT_LIST_DIR}/bench_document.cpp)
vmr_benchmark(bench_modca ${CMAKE_CURRENT_LIST_DIR}/bench_modca.cpp)
vmr_benchmark(bench_imgconvert ${CMAKE_CURRENT_LIST_DIR}/bench_imgconvert.cpp)
vmr_benchmark(bench_resources ${CMAKE_CURRENT_LIST_DIR}/bench_resources.cpp)
vmr_benchmark(bench_pagewrite ${CMAKE_CURRENT_LIST_DIR}/bench_pagewrite.cpp)
vmr_benchmark(bench_pdfimages ${CMAKE_CURRENT_LIST_DIR}/bench_pdfimages.cpp)
vmr_benchmark(bench_pdfioca ${CMAKE_CURRENT_LIST_DIR}/bench_pdfioca.cpp)
vmr_benchmark(bench_jpegtiff ${CMAKE_CURRENT_LIST_DIR}/bench_jpegtiff.cpp)
vmr_benchmark(bench_pageresources ${CMAKE_CURRENT_LIST_DIR}/bench_pageresources.cpp)
vmr_benchmark(bench_pdfencrypt ${CMAKE_CURRENT_LIST_DIR}/bench_pdfencrypt.cpp)
vmr_benchmark(bench_tiffpages ${CMAKE_CURRENT_LIST_DIR}/bench_tiffpages.cpp)
vmr_benchmark(bench_rasterinput ${CMAKE_CURRENT_LIST_DIR}/bench_rasterinput.cpp)
vmr_benchmark(bench_pdftagged ${CMAKE_CURRENT_LIST_DIR}/bench_pdftagged.cpp)
vmr_benchmark(bench_textout ${CMAKE_CURRENT_LIST_DIR}/bench_textout.cpp)
vmr_benchmark(bench_pdftiff ${CMAKE_CURRENT_LIST_DIR}/bench_pdftiff.cpp)
vmr_benchmark(bench_imgkit ${CMAKE_CURRENT_LIST_DIR}/bench_imgkit.cpp)
vmr_benchmark(bench_linedata ${CMAKE_CURRENT_LIST_DIR}/bench_linedata.cpp)
vmr_benchmark(bench_mixedmode ${CMAKE_CURRENT_LIST_DIR}/bench_mixedmode.cpp)
vmr_benchmark(bench_kernel ${CMAKE_CURRENT_LIST_DIR}/bench_kernel.cpp)
vmr_benchmark(bench_afpout ${CMAKE_CURRENT_LIST_DIR}/bench_afpout.cpp)
vmr_benchmark(bench_pdfsign ${CMAKE_CURRENT_LIST_DIR}/bench_pdfsign.cpp LIBRARIES OpenSSL::Crypto)
vmr_benchmark(bench_ptoca ${CMAKE_CURRENT_LIST_DIR}/bench_ptoca.cpp)
vmr_benchmark(bench_iocaobject ${CMAKE_CURRENT_LIST_DIR}/bench_iocaobject.cpp)
vmr_benchmark(bench_afpcharset ${CMAKE_CURRENT_LIST_DIR}/bench_afpcharset.cpp)
# The tile is cut from the AFP file as the IOCA tests cut it.
vmr_benchmark(bench_iocadecode ${CMAKE_CURRENT_LIST_DIR}/bench_iocadecode.cpp
              INCLUDES ${PROJECT_SOURCE_DIR}/tests/deplibs/zor/libioca/General)
vmr_benchmark(bench_pageimages ${CMAKE_CURRENT_LIST_DIR}/bench_pageimages.cpp)
vmr_benchmark(bench_pdfpages ${CMAKE_CURRENT_LIST_DIR}/bench_pdfpages.cpp)
vmr_benchmark(bench_checkinout ${CMAKE_CURRENT_LIST_DIR}/bench_checkinout.cpp)
vmr_benchmark(bench_index ${CMAKE_CURRENT_LIST_DIR}/bench_index.cpp)
vmr_benchmark(bench_rasterout ${CMAKE_CURRENT_LIST_DIR}/bench_rasterout.cpp)
vmr_benchmark(bench_afptextpages ${CMAKE_CURRENT_LIST_DIR}/bench_afptextpages.cpp)
vmr_benchmark(bench_gocaioca ${CMAKE_CURRENT_LIST_DIR}/bench_gocaioca.cpp)
vmr_benchmark(bench_pagedefinition ${CMAKE_CURRENT_LIST_DIR}/bench_pagedefinition.cpp)
vmr_benchmark(bench_pdfcontainers ${CMAKE_CURRENT_LIST_DIR}/bench_pdfcontainers.cpp)
vmr_benchmark(bench_pdfrender ${CMAKE_CURRENT_LIST_DIR}/bench_pdfrender.cpp)
vmr_benchmark(bench_scripting ${CMAKE_CURRENT_LIST_DIR}/bench_scripting.cpp)
vmr_benchmark(bench_pdfinput ${CMAKE_CURRENT_LIST_DIR}/bench_pdfinput.cpp)
vmr_benchmark(bench_pdftext ${CMAKE_CURRENT_LIST_DIR}/bench_pdftext.cpp INCLUDES ${POPPLER_INCLUDE_DIRS})
vmr_benchmark(bench_pdfrasterblocks ${CMAKE_CURRENT_LIST_DIR}/bench_pdfrasterblocks.cpp)
vmr_benchmark(bench_pdfscans ${CMAKE_CURRENT_LIST_DIR}/bench_pdfscans.cpp INCLUDES ${POPPLER_INCLUDE_DIRS})
vmr_benchmark(bench_imagesave ${CMAKE_CURRENT_LIST_DIR}/bench_imagesave.cpp)
