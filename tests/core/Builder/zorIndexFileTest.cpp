// The delimited index file writer: records from the template, runs of equal
// values merged, one open file per index file name, and its failures.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrFileSizeLimit.h"
#include "vmrTestSupport.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIndexFile.h"
#include "zorIni.h"

using ::testing::HasSubstr;

class zorIndexFileTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setDefaultIndexFilePath(dir);
        ini->setQuiet(false);
        writer.setIndexFilePath();
        writer.setRecordDelimiter(';');
        writer.setDocumentIndexFile("index.txt");
    }
    // One document with the values (a leading '!' marks a duplicate record).
    void document(const char* name, std::vector<std::string> values)
    {
        writer.setPDFFileName(name);
        writer.setDocumentCounter();
        writer.setPageCount(static_cast<int>(values.size()));
        writer.resetIndexRecordList();
        for (const std::string& v : values) {
            writer.newIndexRecord();
            writer.setDuplicateRecord(v[0] == '!');
            writer.setIndex(v[0] == '!' ? v.c_str() + 1 : v.c_str());
            writer.setIndexRecordList();
        }
        writer.write();
    }
    std::string written()
    {
        writer.closeIndexFiles();
        return vmrReadFile(path("index.txt"));
    }
    zorIndexFile writer;
};

TEST_F(zorIndexFileTest, RecordFieldsFromTheTemplate)
{
    struct Case {
        const char* record;
        const char* expected;
    } cases[] = {
        {"DOC_COUNTER;PAGE_NR;\"X\";INDEX", "1;4;\"X\";ABC;\r\n"},
        {"DOC_COUNTER;PAGE_COUNT;PDFFILE;INDEX;", "1;4;a.pdf;ABC;\r\n"},   // a closing delimiter adds nothing
        {"PDFFILE;;INDEX", "a.pdf;\r\n"},                                  // an empty field ends the fields
        {";INDEX", "\r\n"},                                                // no fields at all
        {" INDEX;index;X", ";;;\r\n"},                                     // tokens match exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        zorIndexFile one;
        one.setRecordDelimiter(';');
        one.setIndexRecordStructure(c.record);
        one.setDocumentCounter();
        one.setPageCount(4);
        one.setPDFFileName("out/a.pdf");
        FILE* f = std::fopen(path("one.txt").c_str(), "wb");
        ASSERT_NE(nullptr, f);
        one.writeIndexRecord(f, "ABC", 4);
        std::fclose(f);
        EXPECT_EQ(c.expected, vmrReadFile(path("one.txt")));
    }
}

// Equal values in a row (case ignored) give one line numbered with the
// last of them; duplicate records always stand alone. A second document
// with the same index file name appends to the open file.
TEST_F(zorIndexFileTest, RunsOfEqualValuesMergeAndFilesStayOpen)
{
    writer.setIndexRecordStructure("DOC_COUNTER;PAGE_NR;INDEX");
    document("a.pdf", {"A", "a", "B"});
    document("b.pdf", {"A", "B"});
    document("c.pdf", {"X", "!X", "X", "Y"});
    ASSERT_EQ(1u, writer.getIndexFileHdlList().size());
    // Under a hidden name until it is closed whole.
    EXPECT_EQ(-1, access(path("index.txt").c_str(), F_OK));
    EXPECT_EQ("1;2;A;\r\n1;3;B;\r\n"
              "2;1;A;\r\n2;2;B;\r\n"
              "3;1;X;\r\n3;1;X;\r\n3;2;X;\r\n3;3;Y;\r\n",
              written());
}

TEST_F(zorIndexFileTest, FailuresAreReportedNotCrashed)
{
    // No records, no file name: nothing is opened.
    writer.write();
    writer.setDocumentIndexFile(nullptr);
    document("a.pdf", {"A"});
    EXPECT_EQ("", vmrReadFile(path("index.txt")));

    // No template: a warning and no line.
    writer.setDocumentIndexFile("index.txt");
    {
        vmrConsoleCapture capture;
        document("a.pdf", {"A"});
        EXPECT_THAT(capture.text(), HasSubstr("Warning! No Index Record structure for the document\n"));
    }
    EXPECT_EQ("", written());

    // An index file that cannot be opened: the open warning and error 155.
    writer.setDocumentIndexFile("missing/index.txt");
    writer.setIndexRecordStructure("INDEX");
    vmrConsoleCapture capture;
    zorException* e = vmrThrown([&] { document("a.pdf", {"A"}); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(155, e->getErrorCode());
    EXPECT_THAT(vmrMessageOf(e), HasSubstr("E155: Error while opening the Index File (" + path("missing/index.txt")));
    EXPECT_THAT(capture.text(), HasSubstr("Warning! Unable to open file " + path("missing/index.txt")));

    // A file the disk cannot take whole (a file-size limit): E075 naming
    // it, and nothing left in the folder.
    writer.setDocumentIndexFile("index.txt");
    vmrRemoveTree(path("index.txt"));
    document("a.pdf", std::vector<std::string>(100, "!ABCDEFGH"));
    zorException* cut = nullptr;
    ASSERT_TRUE(vmrUnderFileSizeLimit(64, [&] { cut = vmrThrown([&] { writer.closeIndexFiles(); }); }));
    EXPECT_EQ("E075: Unable to write data into the stream: File " + path("index.txt") + ", ErrorMsg: File too large",
              vmrMessageOf(cut));
    if (DIR* d = opendir(dir)) {
        while (struct dirent* entry = readdir(d))
            EXPECT_THAT(entry->d_name, ::testing::Not(HasSubstr("index.txt")));
        closedir(d);
    }

    // Null texts never crash.
    writer.setIndex(nullptr);
    writer.setPDFFileName(nullptr);
    writer.setDocumentType(nullptr);
    EXPECT_EQ(nullptr, writer.getPDFFileName());
}
