# Read by ctest before it runs (a test include file of tests/CMakeLists.txt):
# adds one test per GoogleTest test suite of the program VMR_SUITE_PROGRAM,
# run in VMR_SUITE_DIR. A suite's tests share one process: starting a
# sanitized test program costs about half a second, more than most tests.
if(NOT EXISTS "${VMR_SUITE_PROGRAM}")
  get_filename_component(program "${VMR_SUITE_PROGRAM}" NAME)
  add_test("${program}_NOT_BUILT" "${program}_NOT_BUILT")
  return()
endif()
execute_process(COMMAND "${VMR_SUITE_PROGRAM}" --gtest_list_tests WORKING_DIRECTORY "${VMR_SUITE_DIR}"
                TIMEOUT 60 OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${VMR_SUITE_PROGRAM} --gtest_list_tests failed (${rc}):\n${errors}")
endif()
# Suite lines start in the first column and end in a dot ("Suite." or
# "Prefix/Suite/0.  # TypeParam = ..."); the tests under them are indented.
# gtest_main's own first line is no suite.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\.( [^\n]*)?(\n|$)" lines "${listing}")
# The longest suites start first, so that none of them is left running alone
# at the end of a parallel run; a fresh build has no timings of its own yet.
# Seconds each took in a parallel run of the suite.
set(long_suites FailedRunTest=220 PdfMakersTest=175 PdfSweepTest=160 PictureTest=80 PicturePlacementTest=110 PictureRoundTripTest=50 velmoraPrintFileFontsTest=100 velmoraLettersTest=90 PdfOutputRunTest=95
    LineDataProgramTest=55 SimpleRasterTest=50 PooledOutputTest=50 BehindApache=45
    velmoraProgramTest=45 StoppedRunTest=40 HtmlFlowTest=40 CommandLineTest=40 RasterOutputTest=25
    PictureSweepTest=90)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "\\..*$" "" suite "${line}")
  add_test("${suite}" "${VMR_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${VMR_SUITE_DIR}" TIMEOUT 900
                       ENVIRONMENT "FONTCONFIG_FILE=${VMR_FONTS_CONF}")
  if(";${long_suites};" MATCHES ";${suite}=([0-9]+);")
    set_tests_properties("${suite}" PROPERTIES COST ${CMAKE_MATCH_1})
  endif()
endforeach()
