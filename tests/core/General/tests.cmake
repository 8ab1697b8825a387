# Tests of core/General, one file per class.
vmr_test_suite(test_core_general
  ${CMAKE_CURRENT_LIST_DIR}/zorIniTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorStringTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorExceptionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorLogStreamTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraCostBombTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraFailedRunTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraPdfMakersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraPictureTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraPrintFileFontsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraLettersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraLetterPathsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraScriptTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraScriptPicturesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraScriptLettersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraTIFF2PDFTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraCheckinTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/velmoraCheckoutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorStatisticTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsTextTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsFontFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsDetectTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorUtilsIniTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorIniValuesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorPDFOutConfigTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorFontLogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorVelmoraTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zorLazyLibraryTest.cpp
)
# The command-line program, run as a user runs it.
add_dependencies(test_core_general velmora)
target_compile_definitions(test_core_general PRIVATE VMR_VELMORA_PROGRAM="$<TARGET_FILE:velmora>")
# Preloaded into the program: a file system without unnamed files.
add_library(vmr_no_unnamed_files MODULE ${PROJECT_SOURCE_DIR}/tests/support/vmrNoUnnamedFiles.c)
target_compile_options(vmr_no_unnamed_files PRIVATE -fno-sanitize=all)
target_link_options(vmr_no_unnamed_files PRIVATE -fno-sanitize=all)
target_link_libraries(vmr_no_unnamed_files PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(test_core_general vmr_no_unnamed_files)
target_compile_definitions(test_core_general PRIVATE VMR_NO_UNNAMED_FILES="$<TARGET_FILE:vmr_no_unnamed_files>")

# A C caller compiled against the installed header and library, with the
# flags pkg-config gives for the installed vmrsdk50.pc.
set(VMR_CLIENT_FLAGS "")
if(VMR_SANITIZE)
  set(VMR_CLIENT_FLAGS "-fsanitize=address,undefined")
  if(CMAKE_C_COMPILER_ID MATCHES "Clang")
    # The library's C++ checks need the C++ part of clang's sanitizer runtime
    # and the C++ library under it, which a C link leaves out.
    string(APPEND VMR_CLIENT_FLAGS " -fsanitize-link-c++-runtime -lstdc++")
  endif()
endif()
add_test(NAME velmora_c_client
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/c-client -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
                 -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/velmoraClient.c -DCC=${CMAKE_C_COMPILER}
                 -DPKG_CONFIG=${PKG_CONFIG_EXECUTABLE}
                 "-DFLAGS=${VMR_CLIENT_FLAGS}" -DAFP=${VMR_TEST_DATA_DIR}/afp/fop-twopages.afp
                 -P ${CMAKE_CURRENT_LIST_DIR}/velmoraClient.cmake)

# The README's C example, built and run as printed.
add_test(NAME velmora_readme_client
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/readme-client
                 -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DCC=${CMAKE_C_COMPILER}
                 "-DFLAGS=${VMR_CLIENT_FLAGS}" -DAFP=${VMR_TEST_DATA_DIR}/afp/fop-twopages-ttf.afp
                 -P ${CMAKE_CURRENT_LIST_DIR}/velmoraReadmeClient.cmake)
# The shared library exports the C API of velmora.h and nothing else.
add_test(NAME velmora_exports
         COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vmrsdk50> -DHEADER=${PROJECT_SOURCE_DIR}/core/General/velmora.h
                 -DNM=${CMAKE_NM} -P ${CMAKE_CURRENT_LIST_DIR}/velmoraExports.cmake)
# The README's script example, run as printed from an empty folder.
add_test(NAME velmora_readme_script
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/readme-script
                 -DREADME=${PROJECT_SOURCE_DIR}/README.md -DAFP=${VMR_TEST_DATA_DIR}/afp/fop-twopages-ttf.afp
                 -P ${CMAKE_CURRENT_LIST_DIR}/velmoraReadmeScript.cmake)
