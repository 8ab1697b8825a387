// Record files of a run: error file, protocol file and the shared header.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorProcessInfo.h"

namespace {

// Writes error, protocol and statistics records into a fresh temporary directory and checks their
// names, text and console messages. Each test sets the time stamp and texts on a record object,
// calls its write methods, then reads the file back. The start time gives the file name, and the
// end time gives the elapsed time and the clock shown on document lines. Error files take their
// directory from the object itself, protocol files from the ini held by the global pool. Expected
// names and lines hold only while the fixture keeps the time zone at UTC.
const time_t kStart = 1709647387; // 5 March 2024 14:03:07 UTC

std::string readAll(const std::string& path)
{
    // Binary mode keeps each \r\n as written, so the comparisons also check the line ends. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class zorProcessInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Record names and lines use local time: pin it.
        const char* tz = getenv("TZ");
        // The value is copied before setenv runs, because the pointer from getenv may not survive
        // a change to the environment. hadTZ tells an unset variable from one set to an empty
        // string, so that TearDown can restore either.
        savedTZ = tz ? tz : "";
        hadTZ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/zorProcessInfoTestXXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        // The ini inside the pool keeps the output path a test has set. Deleting the pool makes
        // the next test start with a new one instead of a path to a removed directory.
        if (zorGlobalDSPool::hasSingleton())
            delete zorGlobalDSPool::getSingleton();
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir;
        if (hadTZ)
            setenv("TZ", savedTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    void fill(zorProcessInfo& p)
    {
        // The end lies three seconds after the start, which the error file shows as an elapsed
        // time of 00:00:03.
        p.setTimeStamp(kStart, kStart + 3);
        p.setVersion("Velmora 5.0.0");
        p.setCopyRight("(c) Velmora");
        p.setSupport("support@velmora.example");
        // Holds two options with passwords. In the file both names after -ps: and the whole value
        // of -spwd: become eight asterisks, while the key length 128 and the other options stay
        // readable.
        p.setParmList("-if:run.ini -ps:ownerSecret,userSecret,128 -spwd:C0FFEE -of:pdf ");
        p.setInputFileName("in.afp");
    }

    std::string dir;
    std::string savedTZ;
    bool hadTZ = false;
};

TEST_F(zorProcessInfoTest, ErrorFileHasItsNameAndColumnLayout)
{
    zorError e;
    fill(e);
    e.setErrorFilePath(dir.c_str()); // without trailing "/"
    // The %s and %d must reach the file unchanged. They would be replaced by garbage if the
    // message were ever used as a format string.
    e.setErrorString("E074: SFI does not begin with 5A. %s %d");
    e.write();

    const std::string path = dir + "/error_20240305_140307.txt";
    ASSERT_TRUE(exists(path));
    EXPECT_STREQ(e.getFileName(), path.c_str());
    // The comparison covers the whole file: the blank lines between entries, the blank that ends
    // the parameter list, and the error text, which closes the file without a line end.
    EXPECT_EQ(readAll(path),
              "Version:                     Velmora 5.0.0\r\n\r\n"
              "Copyright:                   (c) Velmora\r\n"
              "                             support@velmora.example\r\n"
              "Started at:                  05.03.2024 14:03:07\r\n\r\n"
              "Ended at:                    05.03.2024 14:03:10\r\n\r\n"
              "Elapsed time:                00:00:03\r\n\r\n"
              "List of Parameters:          -if:run.ini -ps:********,********,128 -spwd:******** -of:pdf "
              "\r\n\r\n"
              "Input File:                  in.afp\r\n\r\n"
              "E074: SFI does not begin with 5A. %s %d");
    EXPECT_EQ(e.getFile(), nullptr); // closed after writing
}

TEST_F(zorProcessInfoTest, ErrorFileReplacementTexts)
{
    zorError e;
    e.setTimeStamp(kStart, kStart);
    e.setErrorFilePath((dir + "/").c_str()); // no second "/"
    // Additional information takes the place of the input file entry: it follows the empty
    // parameter list directly, and no message about a missing input name appears.
    e.setAdditionalProcessInfo("Request 17");
    e.write();
    const std::string text = readAll(dir + "/error_20240305_140307.txt");
    EXPECT_NE(text.find("List of Parameters:          \r\n\r\nRequest 17\r\n"
                        "no error message available!"),
              std::string::npos)
        << text;
    // An entry whose text was never set is left out together with its label.
    EXPECT_EQ(text.find("Version:"), std::string::npos);

    zorError f;
    // One minute later gives the name error_20240305_140407.txt, so this record does not meet the
    // file written above.
    f.setTimeStamp(kStart + 60, kStart + 60);
    f.setErrorFilePath(dir.c_str());
    f.write();
    EXPECT_NE(readAll(dir + "/error_20240305_140407.txt")
                  .find("Input File:                  no input filename available!\r\n\r\n"),
              std::string::npos);
}

TEST_F(zorProcessInfoTest, TwoRunsInTheSameSecondWriteTwoFiles)
{
    zorError first, second;
    fill(first);
    fill(second);
    first.setErrorFilePath(dir.c_str());
    second.setErrorFilePath(dir.c_str());
    first.setErrorString("first");
    second.setErrorString("second");
    // Both objects are fully set up before either writes, so the name is still free at that point.
    // The second write finds it taken and adds _1 instead of overwriting the first file.
    first.write();
    second.write();
    const std::string a = dir + "/error_20240305_140307.txt";
    const std::string b = dir + "/error_20240305_140307_1.txt";
    ASSERT_TRUE(exists(a));
    ASSERT_TRUE(exists(b));
    EXPECT_NE(readAll(a).find("first"), std::string::npos);
    EXPECT_NE(readAll(b).find("second"), std::string::npos);

    // Prefix and suffix frame the kind and the time.
    zorError named;
    fill(named);
    named.setFileNamePrefix("job");
    named.setFileNameSuffix("42");
    named.setErrorFilePath(dir.c_str());
    named.write();
    EXPECT_TRUE(exists(dir + "/job_error_20240305_140307_42.txt"));
}

TEST_F(zorProcessInfoTest, ErrorFileWithoutPathWritesNothing)
{
    zorError e;
    fill(e);
    ::testing::internal::CaptureStderr();
    e.write();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The name stays null, so a caller can tell that no file was made.
    EXPECT_EQ(e.getFileName(), nullptr);
}

TEST_F(zorProcessInfoTest, UnwritableErrorPathFallsBackToTheCurrentDirectory)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The fallback writes to the current directory, so the test moves into its temporary one,
    // where TearDown removes the file. The old directory is restored before the results are
    // checked.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    zorError e;
    fill(e);
    e.setErrorFilePath("/no/such/dir");
    ::testing::internal::CaptureStderr();
    e.write();
    const std::string console = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_NE(console.find("Warning! Unable to open the ERROR File in Path /no/such/dir\n"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("Writing the error file (error_20240305_140307.txt) in the current "
                           "directory\n"),
              std::string::npos)
        << console;
    EXPECT_TRUE(exists(dir + "/error_20240305_140307.txt"));
}

TEST_F(zorProcessInfoTest, StatisticsFileThatCannotBeOpenedRaises102)
{
    // A local type is enough here, since only the record kind has to be set. The kind selects the
    // wording "Statistics file" and the error raised in place of the fallback that error files
    // use.
    struct Stat : zorProcessInfo {
        Stat() { setProcessInfoType(PROCESS_INFO_STATISTIC); }
    } s;
    s.setTimeStamp(kStart, kStart);
    // The exception is thrown as a pointer, so the catcher owns it and deletes it at the end.
    zorException* caught = nullptr;
    ::testing::internal::CaptureStderr();
    try {
        s.open("stat", "/no/such/dir");
    } catch (zorException* e) {
        caught = e;
    }
    // The capture is ended outside the try block, so it stops whether or not open throws. Google
    // Test allows one stderr capture at a time.
    const std::string console = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->getErrorCode(), 102);
    EXPECT_STREQ(caught->getExcMsg(), "E102: Error while opening Statistics file("
                                      "/no/such/dir/stat_20240305_140307.txt).");
    delete caught;
}

TEST_F(zorProcessInfoTest, ProtocolFileRecordsEachDocument)
{
    zorGlobalDSPool::getSingleton()->getIni()->setOutputFilePath((dir + "/").c_str());
    zorProtocol p;
    p.setTimeStamp(kStart, kStart);
    p.setVersion("Velmora 5.0.0");
    p.setParmList("-ps:owner,user -of:pdf");
    // The header opens the file and must come first. Each document then needs write for the start
    // of its line and writeProcessStatus for the status that ends it.
    p.writeHeader();
    p.setInputFileName("in.afp");
    p.writeFileHeader();

    // The end time supplies the clock in the brackets: kStart + 1 prints as [14:03:08].
    p.setTimeStamp(kStart, kStart + 1);
    p.incrementDocumentId(1);
    p.setFQOPFileName("/out/doc1.pdf");
    p.write();
    p.setCurrentDocumentStatus(zorProtocol::DOC_STATUS_OK);
    p.writeProcessStatus();

    p.setTimeStamp(kStart, kStart + 2);
    p.incrementDocumentId(1);
    p.setFQOPFileName("/out/doc2.pdf");
    p.write();
    p.setCurrentDocumentStatus(zorProtocol::DOC_STATUS_ERROR);
    p.writeProcessStatus();

    // With a null file name the comma and name are dropped. The id is set to 2 and raised by 1, so
    // the line shows 3, and DOC_STATUS_NONE leaves the text after the colon empty.
    p.setFQOPFileName(nullptr);
    p.setDocumentId(2);
    p.incrementDocumentId(1);
    p.write();
    p.setCurrentDocumentStatus(zorProtocol::DOC_STATUS_NONE);
    p.writeProcessStatus();
    // Writes a complete line from its arguments instead of the object's own id, time and name.
    // Here a null name keeps its comma, giving "4,  : Ok".
    p.writeVMRSProcessStatus(4, kStart + 2, nullptr, zorProtocol::DOC_STATUS_OK);

    // A run longer than a day keeps its hours.
    p.setTimeStamp(kStart, kStart + 25 * 3600 + 61);
    p.writeFooter();
    p.writeFooter(); // closed: writes nothing

    const std::string path = dir + "/protocol_20240305_140307.txt";
    ASSERT_STREQ(p.getFileName(), path.c_str());
    EXPECT_EQ(readAll(path),
              "Running Velmora 5.0.0 at 14:03:07 on 05 March 2024 using : -ps:********,******** -of:pdf\r\n"
              "\r\n"
              "Processing Spool File: in.afp\r\n"
              "[14:03:08] Processing Document Id : 1, /out/doc1.pdf : Ok\r\n"
              "[14:03:09] Processing Document Id : 2, /out/doc2.pdf : Error\r\n"
              "[14:03:09] Processing Document Id : 3 : \r\n"
              "[14:03:09] Processing Document Id : 4,  : Ok\r\n"
              "\r\n"
              "Velmora 5.0.0 ended at 15:04:08 on 06 March 2024, Elapsed Time 25:01:01\r\n");
}

TEST_F(zorProcessInfoTest, ProtocolWithRequestIdAndUnopenableFile)
{
    zorGlobalDSPool::getSingleton()->getIni()->setOutputFilePath("/no/such/dir/");
    zorProtocol p;
    p.setTimeStamp(kStart, kStart);
    ::testing::internal::CaptureStderr();
    p.writeHeader();
    const std::string console = ::testing::internal::GetCapturedStderr();
    // The failure is reported, and every later write does nothing.
    EXPECT_NE(console.find("/no/such/dir/protocol_20240305_140307.txt"), std::string::npos)
        << console;
    // The null handle marks the protocol as not open. The four calls below must return without
    // touching it.
    EXPECT_EQ(p.getFile(), nullptr);
    p.writeFileHeader();
    p.write();
    p.writeProcessStatus();
    p.writeFooter();

    // This path has no trailing slash, yet the file is expected inside the directory, so the
    // separator has to be added.
    zorGlobalDSPool::getSingleton()->getIni()->setOutputFilePath(dir.c_str());
    zorProtocol q;
    q.setTimeStamp(kStart, kStart);
    q.writeHeader();
    // Set after the header, the request id adds its own line before the spool file line. The
    // version, parameters and input name were never set and print as empty text.
    q.setRequestId("R-1");
    q.writeFileHeader();
    q.writeFooter();
    EXPECT_EQ(readAll(dir + "/protocol_20240305_140307.txt"),
              "Running  at 14:03:07 on 05 March 2024 using : \r\n"
              "\r\nProcess Spool Request Id: R-1\r\nProcessing Spool File: \r\n"
              "\r\n ended at 14:03:07 on 05 March 2024, Elapsed Time 00:00:00\r\n");
}

TEST(zorProcessInfoElapsedTest, HoursAreNotWrappedAtADay)
{
    char buf[32];
    zorProcessInfo::formatElapsed(25 * 3600 + 61, buf, sizeof buf);
    EXPECT_STREQ(buf, "25:01:01");
    zorProcessInfo::formatElapsed(0, buf, sizeof buf);
    EXPECT_STREQ(buf, "00:00:00");
    // A negative span keeps its sign in front of the whole time, and the fields themselves stay
    // positive.
    zorProcessInfo::formatElapsed(-5, buf, sizeof buf);
    EXPECT_STREQ(buf, "-00:00:05");
}

} // namespace
