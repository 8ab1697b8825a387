// The file index writers: CSV and XML, each with its single-page form, byte
// for byte (CR LF included), read back with xmllint against our Index.dtd,
// and the kernel's choice of writer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "vmrFileSizeLimit.h"
#include "vmrTestSupport.h"
#include "zorDocument.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIndexImplementor.h"
#include "zorIni.h"
#include "zorPage.h"
#include "zorVelmora.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace {
const char XML_HEAD[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"
                        "<!DOCTYPE Index SYSTEM \"Index.dtd\" >\r\n";
const char DEFAULT_RECORD[] = "PAGE_GROUP_NAME,PAGE_NAME,PAGE_COUNT,FILE_NAME,FILE_TYPE,INDEX,FILE_SIZE";
} // namespace

// Runs in its own folder (the current one), where the index files go to
// idx/ and the outputs they index stand in out/.
class zorIndexImplementorTest : public vmrApiTest
{
protected:
    void SetUp() override
    {
        vmrApiTest::SetUp();
        mkdir("idx", 0755);
        mkdir("out", 0755);
        ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setDefaultIndexFilePath("idx/");
        ini->setOutputFormat("PDF");
        ini->setQuiet(true);
    }
    void TearDown() override
    {
        for (zorDocument* d : docs)
            delete d;
        vmrApiTest::TearDown();
    }

    // A document of n pages P1..Pn; page k gets the attributes of attrs[k-1].
    zorDocument* document(const char* name, int n, std::vector<std::vector<std::pair<const char*, const char*>>> attrs)
    {
        zorDocument* doc = new zorDocument(name, 1);
        docs.push_back(doc);
        for (int k = 1; k <= n; ++k) {
            zorPage* page = new zorPage();
            page->setName(("P" + std::to_string(k)).c_str());
            doc->addPage(page, static_cast<unsigned>(k));
            if (static_cast<size_t>(k) <= attrs.size())
                for (auto& a : attrs[static_cast<size_t>(k - 1)])
                    page->addIndex(a.first, a.second);
        }
        return doc;
    }
    static void sizedFile(const char* name, size_t size) { vmrWriteFile(name, std::vector<unsigned char>(size, 'x')); }
    static void write(zorIndexImplementor& writer, const char* output, std::initializer_list<zorDocument*> written)
    {
        for (zorDocument* d : written)
            writer.addIndexes(d);
        writer.writeIndex(output);
    }

    zorIni* ini = nullptr;
    std::vector<zorDocument*> docs;
};

TEST_F(zorIndexImplementorTest, XmlIndexOfOneOutputFile)
{
    ini->setIndexFormat("xml");
    sizedFile("out/doc1.pdf", 900);
    zorDocument* doc = document("doc1", 3, {{{"ACCOUNT", "17"}, {"NAME", "a<b"}}, {}, {{"Q", nullptr}}});
    // A page group entry of the document, named with markup characters.
    zorPagePageGroupIndex* group = new zorPagePageGroupIndex("G\"1'&", OBJECT_PAGE_GROUP);
    group->addAttribute("KIND", "x>y");
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->addDocIndex(group);
    doc->getPage(1)->setName("a\"b");
    doc->getPage(1)->addIndex("ID", "7");
    zorXMLIndexImplementor writer;
    write(writer, "out/doc1.pdf", {doc});
    EXPECT_STREQ("idx/doc1.xml", writer.getIndexFileName());
    EXPECT_EQ(std::string(XML_HEAD) +
                  "<Index Doctype=\"PDF\" DocName=\"out/doc1.pdf\" PageCount=\"3\" Size=\"900\">\r\n"
                  "\t<PageGroupIndex PageGroup=\"G&quot;1&apos;&amp;\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>KIND</Name>\r\n\t\t\t<Value>x&gt;y</Value>\r\n\t\t</Data>\r\n"
                  "\t</PageGroupIndex>\r\n"
                  "\t<PageIndex Page=\"P1\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>ACCOUNT</Name>\r\n\t\t\t<Value>17</Value>\r\n\t\t</Data>\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>NAME</Name>\r\n\t\t\t<Value>a&lt;b</Value>\r\n\t\t</Data>\r\n"
                  "\t</PageIndex>\r\n"
                  "\t<PageIndex Page=\"a&quot;b\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>ID</Name>\r\n\t\t\t<Value>7</Value>\r\n\t\t</Data>\r\n"
                  "\t</PageIndex>\r\n"
                  "\t<PageIndex Page=\"P3\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>Q</Name>\r\n\t\t\t<Value> </Value>\r\n\t\t</Data>\r\n"
                  "\t</PageIndex>\r\n"
                  "</Index>\r\n",
              vmrReadFile("idx/doc1.xml"));
    EXPECT_TRUE(vmrValidIndexXml("idx/doc1.xml"));
}

// Index file names drop only the last extension; documents in one output
// file add up their pages; a writer without entries writes nothing; entries
// without attributes give the form of a document without index data.
TEST_F(zorIndexImplementorTest, XmlNamesTotalsAndEmptyForms)
{
    ini->setIndexFormat("xml");
    zorDocument* first = document("a", 2, {{{"K", "1"}}});
    zorDocument* second = document("b", 3, {{}, {{"K", "2"}}});
    {
        zorXMLIndexImplementor writer;
        write(writer, "out/a.b.pdf", {first, second});
        EXPECT_STREQ("idx/a.b.xml", writer.getIndexFileName());
    }
    EXPECT_THAT(vmrReadFile("idx/a.b.xml"),
                HasSubstr("<Index Doctype=\"PDF\" DocName=\"out/a.b.pdf\" PageCount=\"5\" Size=\"0\">\r\n"
                          "\t<PageIndex Page=\"P1\">\r\n"));
    {
        zorXMLIndexImplementor writer;
        writer.writeIndex("out/none.pdf");
    }
    EXPECT_EQ(-1, access("idx/none.xml", F_OK));
    {
        zorXMLIndexImplementor writer;
        zorDocument* bare = document("c", 1, {});
        zorPagePageGroupIndex* empty = new zorPagePageGroupIndex("E", OBJECT_PAGE);
        zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(
            new zorLinkedList<zorPagePageGroupIndex>(true));
        zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->getDocIndexList()->add(empty);
        write(writer, "out/c.pdf", {bare});
    }
    EXPECT_EQ(std::string(XML_HEAD) + "<Index Doctype=\"PDF\" DocName=\"out/c.pdf\" PageCount=\"1\" Size=\"0\">\r\n" +
                  "</Index>\r\n",
              vmrReadFile("idx/c.xml"));
}

TEST_F(zorIndexImplementorTest, CsvLinesFromTheRecordTemplate)
{
    ini->setIndexFormat("csv");
    sizedFile("out/doc1.pdf", 900);
    struct Case {
        const char* record;
        const char* expected;
    } cases[] = {
        {DEFAULT_RECORD,
         "PAGE_GROUP_NAME,PAGE_NAME,PAGE_COUNT,FILE_NAME,FILE_TYPE,INDEX,FILE_SIZE\r\n"
         ",P1,3,out/doc1.pdf,PDF,ACCOUNT=17,900\r\n"
         ",P1,3,out/doc1.pdf,PDF,NAME=Smith,900\r\n"
         ",P3,3,out/doc1.pdf,PDF,=,900\r\n"},
        // Only the first occurrence of a token is replaced.
        {"PAGE_NAME;INDEX;INDEX", "PAGE_NAME;INDEX;INDEX\r\nP1;ACCOUNT=17;INDEX\r\nP1;NAME=Smith;INDEX\r\nP3;=;INDEX\r\n"},
        // Without INDEX every attribute gives the same line.
        {"PAGE_NAME FILE_SIZE", "PAGE_NAME FILE_SIZE\r\nP1 900\r\nP1 900\r\nP3 900\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // Each case's file is a file of its own (a run never gives a name
        // to a second file).
        unlink("idx/doc1.csv");
        ini->setIndexRecordStructure(c.record);
        zorDocument* doc = document("doc1", 3, {{{"ACCOUNT", "17"}, {"NAME", "Smith"}}});
        doc->getPage(2)->addIndex(zorAttributeElement::named(nullptr, nullptr));
        zorCSVIndexImplementor writer;
        write(writer, "out/doc1.pdf", {doc});
        EXPECT_EQ(c.expected, vmrReadFile("idx/doc1.csv"));
    }
    // Entries without attributes: the header and one line of empty names.
    ini->setIndexRecordStructure(DEFAULT_RECORD);
    zorDocument* bare = document("d", 2, {});
    bare->getPage(0)->addIndex(new zorPagePageGroupIndex("G", OBJECT_PAGE_GROUP)); // dropped: no attributes
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->setDocIndexList(new zorLinkedList<zorPagePageGroupIndex>(true));
    zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->getDocIndexList()->add(new zorPagePageGroupIndex("E", OBJECT_PAGE));
    unlink("idx/doc1.csv");
    zorCSVIndexImplementor writer;
    write(writer, "out/doc1.pdf", {bare});
    EXPECT_EQ(std::string(DEFAULT_RECORD) + "\r\n,,2,out/doc1.pdf,PDF,,900\r\n", vmrReadFile("idx/doc1.csv"));
}

// Values holding a comma, a double quote or a line break are quoted as RFC
// 4180 has it, so every reader (Python's csv module here) finds the fields
// of the template; values without them, and the header line, stay as ever.
TEST_F(zorIndexImplementorTest, CsvValuesWithSeparatorsAreQuoted)
{
    ini->setIndexFormat("csv");
    ini->setIndexRecordStructure(DEFAULT_RECORD);
    sizedFile("out/a,b.pdf", 7);
    zorDocument* doc = document("a,b", 2, {{}, {{"PLAIN", "x;y z"}}});
    zorPage* first = doc->getPage(0);
    first->setName("P\"1");
    first->addIndex("NAME", "Smith, John");
    first->addIndex("NOTE", "say \"hi\"");
    first->addIndex("ADDR", "1 Main St\r\nTown");
    zorCSVIndexImplementor writer;
    write(writer, "out/a,b.pdf", {doc});
    const std::string csv = vmrReadFile("idx/a,b.csv");
    EXPECT_EQ(std::string(DEFAULT_RECORD) + "\r\n" +
                  ",\"P\"\"1\",2,\"out/a,b.pdf\",PDF,\"NAME=Smith, John\",7\r\n"
                  ",\"P\"\"1\",2,\"out/a,b.pdf\",PDF,\"NOTE=say \"\"hi\"\"\",7\r\n"
                  ",\"P\"\"1\",2,\"out/a,b.pdf\",PDF,\"ADDR=1 Main St\r\nTown\",7\r\n"
                  ",P2,2,\"out/a,b.pdf\",PDF,PLAIN=x;y z,7\r\n",
              csv);
    // Each data line read back: seven fields, the values as given.
    const std::string read = zpdfRun("python3 -c 'import csv,sys\n"
                                     "for r in list(csv.reader(open(sys.argv[1], newline=\"\")))[1:]: "
                                     "print(len(r), repr(r[1]), repr(r[3]), repr(r[5]))' idx/a,b.csv");
    EXPECT_EQ("7 \'P\"1\' \'out/a,b.pdf\' \'NAME=Smith, John\'\n"
              "7 \'P\"1\' \'out/a,b.pdf\' \'NOTE=say \"hi\"\'\n"
              "7 \'P\"1\' \'out/a,b.pdf\' \'ADDR=1 Main St\\r\\nTown\'\n"
              "7 \'P2\' \'out/a,b.pdf\' \'PLAIN=x;y z\'\n",
              read);
}

// Single-page output: every page entry names its own file and size, kept
// as a list (a comma in a name shifts nothing), pages without a file name
// none.
TEST_F(zorIndexImplementorTest, SinglePageFormsNameEachPageFile)
{
    ini->setDefaultOutputFilePath("out/");
    sizedFile("out/p,1.pdf", 10);
    sizedFile("out/p3.pdf", 30);
    auto make = [&]() {
        zorDocument* doc = document("doc", 3, {{{"A", "1"}}, {{"B", "2"}}, {{"C", "3"}}});
        doc->getPage(0)->setOutputFilename("p,1.pdf");
        doc->getPage(2)->setOutputFilename("p3.pdf");
        zorPagePageGroupIndex* group = new zorPagePageGroupIndex("G1", OBJECT_PAGE_GROUP);
        group->addAttribute("ACCOUNT", "17");
        doc->getPage(1)->addIndex(group);
        return doc;
    };
    ini->setIndexFormat("xml");
    {
        zorSPXMLIndexImplementor writer;
        write(writer, "out/doc.pdf", {make()});
    }
    // Page 2 has no file of its own: P2 takes the next name in the list.
    EXPECT_EQ(std::string(XML_HEAD) + "<Index Doctype=\"PDF\" PageCount=\"3\" >\r\n" +
                  "\t<PageIndex Page=\"P1\" Name=\"out/p,1.pdf\" Size=\"10\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>A</Name>\r\n\t\t\t<Value>1</Value>\r\n\t\t</Data>\r\n"
                  "\t</PageIndex>\r\n"
                  "\t<PageIndex Page=\"P2\" Name=\"out/p3.pdf\" Size=\"30\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>B</Name>\r\n\t\t\t<Value>2</Value>\r\n\t\t</Data>\r\n"
                  "\t</PageIndex>\r\n"
                  "\t<PageGroupIndex PageGroup=\"G1\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>ACCOUNT</Name>\r\n\t\t\t<Value>17</Value>\r\n\t\t</Data>\r\n"
                  "\t</PageGroupIndex>\r\n"
                  "\t<PageIndex Page=\"P3\" Name=\"\" Size=\"0\">\r\n"
                  "\t\t<Data>\r\n\t\t\t<Name>C</Name>\r\n\t\t\t<Value>3</Value>\r\n\t\t</Data>\r\n"
                  "\t</PageIndex>\r\n"
                  "</Index>\r\n",
              vmrReadFile("idx/doc.xml"));
    EXPECT_TRUE(vmrValidIndexXml("idx/doc.xml"));

    ini->setIndexFormat("csv");
    ini->setIndexRecordStructure(DEFAULT_RECORD);
    {
        zorSPCSVIndexImplementor writer;
        write(writer, "out/doc.pdf", {make()});
    }
    EXPECT_EQ(std::string(DEFAULT_RECORD) + "\r\n" +
                  ",P1,1,\"out/p,1.pdf\",PDF,A=1,10\r\n"
                  ",P2,1,out/p3.pdf,PDF,B=2,30\r\n"
                  "G1,,3,,,ACCOUNT=17,0\r\n"
                  ",P3,1,,PDF,C=3,0\r\n",
              vmrReadFile("idx/doc.csv"));
}

// An index file that cannot be opened: the usual warning, no file, no
// crash, and the writer goes on without it.
TEST_F(zorIndexImplementorTest, UnopenableIndexFileLeavesTheRunGoing)
{
    ini->setQuiet(false);
    ini->setIndexFormat("xml");
    ini->setDefaultIndexFilePath("missing/");
    zorDocument* doc = document("doc1", 1, {{{"K", "V"}}});
    vmrConsoleCapture capture;
    zorXMLIndexImplementor writer;
    write(writer, "out/doc1.pdf", {doc});
    EXPECT_THAT(capture.text(), HasSubstr("Warning! Unable to open file missing/doc1.xml : "));
    EXPECT_EQ(-1, access("missing", F_OK));
}

// An index the disk cannot take whole (here a file-size limit) fails with
// E075 naming it, leaves nothing in its folder, and is among the run's
// outputs that a failed run removes.
TEST_F(zorIndexImplementorTest, IndexCutByAFullDiskIsAnError)
{
    ini->setIndexFormat("xml");
    zorDocument* doc = document("doc1", 1, {{{"K", "V"}}});
    zorXMLIndexImplementor writer;
    zorException* e = nullptr;
    ASSERT_TRUE(vmrUnderFileSizeLimit(64, [&] { e = vmrThrown([&] { write(writer, "out/doc1.pdf", {doc}); }); }));
    EXPECT_EQ("E075: Unable to write data into the stream: File idx/doc1.xml, ErrorMsg: File too large",
              vmrMessageOf(e));
    EXPECT_EQ("", zpdfRun("ls -A idx"));
    EXPECT_EQ(std::vector<std::string>{"idx/doc1.xml"}, zorGlobalDSPool::getSingleton()->getOutputFiles());
}

// While it is written the index is a file without a name in its folder (a
// reader, or a run killed outright, never finds a part of it, under its
// name or any other); closed whole, it has its name.
TEST_F(zorIndexImplementorTest, IndexTakesItsNameWhenWhole)
{
    ini->setIndexFormat("xml");
    zorXMLIndexImplementor writer;
    writer.openIndexFile("out/doc1.pdf");
    EXPECT_EQ(-1, access("idx/doc1.xml", F_OK));
    const std::string staged = zorGlobalDSPool::getSingleton()->stagedName("idx/doc1.xml");
    EXPECT_THAT(staged, ::testing::MatchesRegex("/proc/self/fd/[0-9]+"));
    EXPECT_EQ(0, access(staged.c_str(), F_OK));
    EXPECT_EQ("", zpdfRun("ls -A idx"));
    writer.closeIndexFile();
    EXPECT_EQ(0, access("idx/doc1.xml", F_OK));
    EXPECT_EQ("doc1.xml\n", zpdfRun("ls -A idx"));
}

TEST_F(zorIndexImplementorTest, KernelChoosesTheWriterBySettings)
{
    struct Case {
        const char* format;
        const char* record;
        bool pageOutput;
        bool checkIn;
        const char* writer; // "" for none
    } cases[] = {
        {"xml", DEFAULT_RECORD, false, false, "XML"},
        {"xml", "", true, false, "SPXML"},
        {"CSV", DEFAULT_RECORD, false, false, "CSV"},
        {"csv", DEFAULT_RECORD, true, false, "SPCSV"},
        {"CSV", "", false, false, ""},
        {"xml", DEFAULT_RECORD, true, true, "CLIST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.writer);
        vmrResetRegistry();
        zorIni* settings = zorGlobalDSPool::getSingleton()->getIni();
        settings->setIndexFormat(c.format);
        settings->setIndexRecordStructure(c.record);
        settings->setSinglePageOutput(c.pageOutput);
        settings->setCheckIn(c.checkIn);
        zorVelmora kernel;
        std::unique_ptr<zorIndexImplementor> writer(kernel.createIndexImplementor());
        std::string kind;
        if (dynamic_cast<zorSPXMLIndexImplementor*>(writer.get()))
            kind = "SPXML";
        else if (dynamic_cast<zorXMLIndexImplementor*>(writer.get()))
            kind = "XML";
        else if (dynamic_cast<zorSPCSVIndexImplementor*>(writer.get()))
            kind = "SPCSV";
        else if (dynamic_cast<zorCSVIndexImplementor*>(writer.get()))
            kind = "CSV";
        else if (writer != nullptr)
            kind = "CLIST";
        EXPECT_EQ(c.writer, kind);
    }

    // DOC_INDEX always indexes; DOC_COLD only when the user chose the
    // format, in check-in runs and inside the server.
    vmrResetRegistry();
    EXPECT_TRUE(zorVelmora::wantsIndex(zorIni::FCM_DOC_INDEX, false));
    EXPECT_FALSE(zorVelmora::wantsIndex(zorIni::FCM_DOC_COLD, false));
    EXPECT_TRUE(zorVelmora::wantsIndex(zorIni::FCM_DOC_COLD, true));
    zorGlobalDSPool::getSingleton()->getIni()->setIndexFormat("csv");
    EXPECT_TRUE(zorVelmora::wantsIndex(zorIni::FCM_DOC_COLD, false));
}
