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
# Suites of long sweeps, and the number of parts each is run in: GoogleTest
# gives each part every n-th of the suite's tests (its own sharding), so that
# ctest runs the parts side by side and no core waits on one long program.
# Their files made once are shared by the parts (the makers' PDFs are made
# under a lock in a folder beside the program).
set(split_suites PdfMakersTest=6 PdfSweepTest=2 PictureTest=3 FailedRunTest=2)
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "\\..*$" "" suite "${line}")
  set(cost 0)
  if(";${long_suites};" MATCHES ";${suite}=([0-9]+);")
    set(cost ${CMAKE_MATCH_1})
  endif()
  set(parts 1)
  if(";${split_suites};" MATCHES ";${suite}=([0-9]+);")
    set(parts ${CMAKE_MATCH_1})
  endif()
  if(parts EQUAL 1)
    add_test("${suite}" "${VMR_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES WORKING_DIRECTORY "${VMR_SUITE_DIR}" TIMEOUT 900
                         ENVIRONMENT "FONTCONFIG_FILE=${VMR_FONTS_CONF}")
    if(cost GREATER 0)
      set_tests_properties("${suite}" PROPERTIES COST ${cost})
    endif()
  else()
    math(EXPR last "${parts} - 1")
    math(EXPR partCost "${cost} / ${parts}")
    foreach(part RANGE ${last})
      set(name "${suite}/${part}")
      add_test("${name}" "${VMR_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
      set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${VMR_SUITE_DIR}" TIMEOUT 900
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${parts};GTEST_SHARD_INDEX=${part};FONTCONFIG_FILE=${VMR_FONTS_CONF}")
      if(partCost GREATER 0)
        set_tests_properties("${name}" PROPERTIES COST ${partCost})
      endif()
    endforeach()
  endif()
endforeach()
