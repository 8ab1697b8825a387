// Tests of the image library's exceptions, its logger and the error handler
// of the TIFF and JPEG libraries.
#include "zorImgException.h"

#include <gtest/gtest.h>

#include <string>

#include "vmrTestSupport.h"
#include "zorImgErrorHandler.h"
#include "zorImgTestSupport.h"

namespace {
// Checks how exceptions build their text and reach the logger, and how TIFF and JPEG library
// failures turn into C++ exceptions. A library failure is first stored as one pending exception;
// the assert call made after the library call appends its context to that object, throws it and
// leaves nothing pending. The log level, the pending exception and the TIFF handlers are shared
// across tests, so the fixture prepares the error handler before each test and puts all three back
// afterwards.
class zorImgExceptionTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorImgErrorHandler::initialize();
    }
    void TearDown() override
    {
        // The first test ends with level 0, which gives empty reports; the logger test expects
        // message-only reports, so the level has to be restored.
        zorImgException::setLogLevel(zorImgException::ZORIMG_EXCEP_LOGLEVEL_MESSAGE);
        // The object is deleted while its pointer can still be fetched, then the pointer is reset.
        // With nothing pending this deletes null, which does nothing.
        delete zorImgErrorHandler::getCurrentException();
        zorImgErrorHandler::resetCurrentException();
        zorImgErrorHandler::resetLibTIFFHandlers();
        vmrTempDirTest::TearDown();
    }
};
} // namespace

TEST_F(zorImgExceptionTest, MessagesAndReportsByLogLevel)
{
    // Id 13 picks the message text and the last argument, 51, fills its placeholder. The flag
    // before it is false, so creating the exception logs nothing.
    zorImgException e("deplibs/zor/libimage/General/zorImgUtils", 256, 13,
                      zorImgException::ZORIMG_SEVERITY_ERROR, false, 51);
    EXPECT_STREQ("ZIL013: Invalid compression parameter id: 51", e.getExcMsg());
    EXPECT_EQ(13, e.getErrorCode());
    // Only the last part of the path is kept.
    EXPECT_STREQ("zorImgUtils", e.getFileOfException());
    EXPECT_EQ(zorImgException::ZORIMG_EXCP_ERROR, e.getExceptionType());
    // Ids outside the message table, above or below it, fall back to message 2; id 65 is the
    // closing entry and still has its own text.
    EXPECT_STREQ(zorImgException::getMessage(2), zorImgException::getMessage(70));
    EXPECT_STREQ(zorImgException::getMessage(2), zorImgException::getMessage(-1));
    EXPECT_STREQ("ZIL999: End Of Messages.", zorImgException::getMessage(65));

    struct Case {
        zorImgException::ZORIMG_EXCEP_LOGLEVEL level;
        std::string report;
    } cases[] = {
        {zorImgException::ZORIMG_EXCEP_LOGLEVEL_FILE_AND_LINE,
         "Exception occured: File: zorImgUtils Line: 256\r\nMsg : ZIL013: Invalid compression parameter id: 51\r\n"},
        {zorImgException::ZORIMG_EXCEP_LOGLEVEL_FILE,
         "Exception occured: File: zorImgUtils\r\nMsg : ZIL013: Invalid compression parameter id: 51\r\n"},
        {zorImgException::ZORIMG_EXCEP_LOGLEVEL_MESSAGE, "ZIL013: Invalid compression parameter id: 51\r\n"},
        {static_cast<zorImgException::ZORIMG_EXCEP_LOGLEVEL>(0), ""},
    };
    for (const Case& c : cases) {
        zorImgException::setLogLevel(c.level);
        // Each level needs a new object, because a report that has been built no longer follows
        // the level or appended text.
        zorImgException fresh("deplibs/zor/libimage/General/zorImgUtils", 256, 13,
                              zorImgException::ZORIMG_SEVERITY_ERROR, false, 51);
        EXPECT_EQ(c.report, fresh.getExceptionMessage()) << c.level;
        // Built once: later changes do not show.
        fresh.appendExceptionMessage(" more");
        EXPECT_EQ(c.report, fresh.getExceptionMessage());
    }
    // An unknown id yields message 2 with the requested id in it, and a null file name stays null
    // instead of being searched for a path separator.
    zorImgException unknown(nullptr, 1, 99, zorImgException::ZORIMG_SEVERITY_ERROR, false, 99);
    EXPECT_EQ(nullptr, unknown.getFileOfException());
    EXPECT_EQ(0u, std::string(unknown.getExcMsg()).find("ZIL002: Message id 99 define"));
}

TEST_F(zorImgExceptionTest, LoggerLevelsAndLoggingAtCreation)
{
    struct Case {
        // Levels add up: 0 passes errors only, 1 adds information, 2 warnings and 3 debug lines.
        // Only warnings get a prefix.
        int level;
        std::string text;
    } cases[] = {
        {0, "e\n"},
        {1, "e\ni\n"},
        {2, "e\ni\nWarning! w\n"},
        {3, "e\ni\nWarning! w\nd\n"},
    };
    for (const Case& c : cases) {
        imgCaptureLogger log(c.level);
        log.logError("%s", "e");
        log.logInfo("i");
        log.logWarn("w");
        log.logDebug("d");
        EXPECT_EQ(c.text, log.all()) << c.level;
    }

    imgCaptureLogger log(3);
    // This constructor also takes an exception type; the warning type sends the report through the
    // logger's warning path, hence the prefix in the expected text.
    delete new zorImgException("a/x.cpp", 1, zorImgException::ZORIMG_EXCP_WARNING, 13,
                               zorImgException::ZORIMG_SEVERITY_WARNING, true, 7);
    delete new zorImgException("a/x.cpp", 1, 21, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    // Built with the log flag false, so it must leave no trace in the captured text.
    delete new zorImgException("a/x.cpp", 1, 21, zorImgException::ZORIMG_SEVERITY_ERROR, false);
    // Each entry ends with the report's own CR LF followed by the newline the logger adds.
    EXPECT_EQ("Warning! ZIL013: Invalid compression parameter id: 7\r\n\nZIL021: Memory allocation error\r\n\n",
              log.all());
}

TEST_F(zorImgExceptionTest, TIFFLibraryErrorBecomesOnePendingException)
{
    ASSERT_TRUE(vmrWriteFile(path("text.tif"), {'h', 'e', 'l', 'l', 'o', ' ', 't', 'e', 'x', 't'}));
    // Handles opened through the library report to it while an operation's
    // window is open.
    zorImgErrorHandler::setLibTIFFHandlers();
    TIFF* tif = zorTIFFOpen(path("text.tif").c_str(), "r", zorImgErrorHandler::tiffHandlers());
    EXPECT_EQ(nullptr, tif);
    zorImgException* pending = zorImgErrorHandler::getCurrentException();
    ASSERT_NE(nullptr, pending);
    // Copied, because the check further down appends its context to this same object.
    std::string first = pending->getExcMsg();
    // The first line says what failed and in which file.
    EXPECT_EQ(0u, first.find("ZIL020: TIFF Library Error: Not a TIFF")) << first;
    // Cut to the first line so that the path is not found in the File Name line below it.
    const std::string line = first.substr(0, first.find('\n'));
    EXPECT_NE(std::string::npos, line.find(" in " + path("text.tif") + ".")) << first;
    EXPECT_NE(std::string::npos, first.find("\nFile Name: ")) << first;
    EXPECT_NE(std::string::npos, first.find("LibTiffMsg: ")) << first;
    // A second error of the same call does not replace the first.
    EXPECT_EQ(nullptr, zorTIFFOpen(path("missing.tif").c_str(), "r", zorImgErrorHandler::tiffHandlers()));
    EXPECT_EQ(pending, zorImgErrorHandler::getCurrentException());
    EXPECT_EQ(first, pending->getExcMsg());

    // The pending object itself is thrown, not a copy. With a return code of 0 the appended
    // context has no rc part, unlike the -1 in the JPEG tests.
    zorImgException* thrown =
        imgThrown([] { zorImgErrorHandler::assertLibTIFFCall("zorImgTIFFDecoder", "TIFFOpen", 0); });
    ASSERT_EQ(pending, thrown);
    EXPECT_EQ(nullptr, zorImgErrorHandler::getCurrentException());
    EXPECT_EQ(first + "(Lib: LibTIFF, Function: TIFFOpen, Class: zorImgTIFFDecoder)", imgMessageOf(thrown));
    // Nothing pending: the check returns.
    zorImgErrorHandler::assertLibTIFFCall("c", "f", -1);
}

TEST_F(zorImgExceptionTest, AssertContextAndPendingReplacement)
{
    zorImgErrorHandler::setCurrentException(
        new zorImgException("x", 1, 21, zorImgException::ZORIMG_SEVERITY_ERROR, false));
    // Replacing deletes the first one (ASan shows a leak otherwise).
    zorImgErrorHandler::setCurrentException(
        new zorImgException("x", 1, 48, zorImgException::ZORIMG_SEVERITY_ERROR, false));
    // A null class and a null function are left out of the context, which leaves the library and
    // the return code. Message 48 shows that the second exception won.
    EXPECT_EQ("ZIL048: Image data is null(Lib: LibJPEG, rc=-1)",
              imgMessageOf(imgThrown([] { zorImgErrorHandler::assertLibJPEGCall(nullptr, nullptr, -1); })));
}

TEST_F(zorImgExceptionTest, JPEGLibraryErrorReachesTheCallersCheck)
{
    const unsigned char notJpeg[] = {'P', 'N', 'G', 0, 1, 2, 3, 4};
    jpeg_decompress_struct cinfo;
    zorImgJPEGErrorMgr errors;
    // jpeg_std_error fills in all the function pointers, so error_exit may be replaced only after
    // it. The manager must be in place before jpeg_create_decompress, which can already report
    // errors.
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = zorImgErrorHandler::libJPEG_ErrorExit;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, notJpeg, sizeof notJpeg);
    bool failed = false;
    // libjpeg does not expect error_exit to return, so the handler jumps back here with a non-zero
    // value and the else branch runs.
    if (setjmp(errors.jump) == 0)
        jpeg_read_header(&cinfo, TRUE);
    else
        failed = true;
    // Reached on both paths, so the decompressor is released before the check below throws.
    jpeg_destroy_decompress(&cinfo);
    EXPECT_TRUE(failed);
    std::string message = imgMessageOf(
        imgThrown([] { zorImgErrorHandler::assertLibJPEGCall("zorImgJPEGDecoder", "jpeg_read_header", -1); }));
    // 0x50 0x4e are the letters P and N that start the buffer.
    EXPECT_EQ("ZIL044: JPEG Library Error: Not a JPEG file: starts with 0x50 0x4e"
              "(Lib: LibJPEG, Function: jpeg_read_header, Class: zorImgJPEGDecoder, rc=-1)",
              message);
}
