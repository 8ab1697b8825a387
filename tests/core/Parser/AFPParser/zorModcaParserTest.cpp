// The MO:DCA document parser pulled document by document: statuses by mode
// and limit, structure errors at the end of the input, page groups, NOPs and
// Tag Logical Elements.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrAnsweringScript.h"
#include "vmrTestSupport.h"
#include "zorBufferStream.h"
#include "zorIOStream.h"
#include "zorDocument.h"
#include "zorFormDefParser.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIndexEntries.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorMedia.h"
#include "zorMediumMap.h"
#include "zorModcaParser.h"
#include "zorNOP.h"
#include "zorPage.h"
#include "zorRes.h"
#include "zorResGroupParser.h"
#include "zorResourceNameMapper.h"
#include "zorSFMethodsFactory.h"
#include "zorStream.h"
#include "velmora.h"

namespace
{
// One answer of parseFirst() or parseNext(), or the failure that ended the run. A plain print file
// with one page gives three of them: {1, 2}, {0, 8} and {0, 32}.
struct Pull
{
    // The document's page count, or -1 for the entry pullFile() adds when an exception ended the
    // run.
    int pages;
    // The parser status read right after this pull. It belongs to the parser, not to the document,
    // so a later pull can change it.
    unsigned int status;
};

class zorModcaParserTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    // Grows with each pull and is not cleared by pullFile(); a test that pulls twice and compares
    // names clears it in between. A document without pages adds an empty list, so the closing
    // pulls leave empty entries here.
    std::vector<std::vector<std::string>> pageNames; // per document
    // Documents pulled with keep set. The fixture owns them and deletes them in TearDown(), so a
    // test that deletes them earlier must also clear the list.
    std::vector<zorDocument*> kept;

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // Nearly every expectation below depends on this mode, which hands out a page per pull.
        // vmrResetRegistry() starts the settings anew, so tests that call it choose the mode again
        // afterwards.
        ini()->setOPFileCreationMode(zorIni::FCM_DOC);
    }
    void TearDown() override
    {
        // The documents go first, while what the base class set up is still there.
        for (zorDocument* d : kept)
            delete d;
        vmrTempDirTest::TearDown();
    }
    // Asks the singleton on each call instead of keeping a pointer, so it can be used again after
    // vmrResetRegistry().
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    // Pulls every document of the bytes, read from a file; the message of
    // the exception that ended the run, if any.
    std::vector<Pull> pullAll(const vmrBytes& bytes, std::string* error = nullptr, bool keep = false)
    {
        // Each call overwrites the same file. The parser puts this path into its messages, which
        // is why tests build their expected texts from path("in.afp").
        std::string file = path("in.afp");
        EXPECT_TRUE(vmrWriteFile(file, bytes));
        return pullFile(file, error, keep);
    }
    // Drives the parser as a caller would: parseFirst() once, then parseNext() until it returns
    // null. Page count, status and page names are noted for each document before the next pull.
    std::vector<Pull> pullFile(const std::string& file, std::string* error = nullptr, bool keep = false)
    {
        zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
        parser->setStreamType(zorStream::STREAM_FILE);
        parser->setFileName(file.c_str());
        std::vector<Pull> pulls;
        // The lambda works on the outer variables by reference, so pulls made before an exception
        // are kept: a file without EDT still shows {1, 2} ahead of {-1, 64}.
        zorException* e = vmrThrown([&] {
            zorDocument* doc = parser->parseFirst(nullptr);
            while (doc != nullptr)
            {
                // Both values must be taken here, before the document is deleted and before
                // parseNext() moves the parser on.
                pulls.push_back({doc->getPageCount(), parser->getParserStatus()});
                std::vector<std::string> names;
                // A document may come without a page list; the loop is then skipped and its name
                // list stays empty.
                for (zorNode<zorPage>* n = doc->getPageList() != nullptr ? doc->getPageList()->getFirst() : nullptr;
                     n != nullptr; n = n->getNextNodePtr())
                    names.push_back(n->getInfo()->getName() != nullptr ? n->getInfo()->getName() : "");
                pageNames.push_back(names);
                // The caller owns each pulled document. It is either handed to the fixture or
                // deleted before the next one is asked for.
                if (keep)
                    kept.push_back(doc);
                else
                    delete doc;
                doc = parser->parseNext(nullptr);
            }
        });
        // The failed pull gave no document, so it gets its own entry; pulls.back() then shows the
        // status the failure left behind.
        if (e != nullptr)
            pulls.push_back({-1, parser->getParserStatus()});
        // Called whether or not something was thrown; a run without an exception gives an empty
        // message.
        std::string message = vmrMessageOf(e);
        // Written on success too, so a string used for several runs does not keep the message of
        // an earlier one.
        if (error != nullptr)
            *error = message;
        return pulls;
    }
    // For every pull that gives a document with a page: the first page's
    // name and the values of the document index list as the page sees it.
    std::vector<std::string> indexSeenByPages(const vmrBytes& bytes)
    {
        // Does not go through pullAll(), because the index list has to be read between two pulls,
        // while the document just returned is still the current one.
        EXPECT_TRUE(vmrWriteFile(path("in.afp"), bytes));
        zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
        parser->setStreamType(zorStream::STREAM_FILE);
        parser->setFileName(path("in.afp").c_str());
        zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
        std::vector<std::string> seen;
        zorException* e = vmrThrown([&] {
            for (zorDocument* doc = parser->parseFirst(nullptr); doc != nullptr; doc = parser->parseNext(nullptr)) {
                zorPage* first = doc->getPageList() != nullptr && doc->getPageList()->getFirst() != nullptr
                                     ? doc->getPageList()->getFirst()->getInfo()
                                     : nullptr;
                // The closing pulls return documents without pages; they add no line.
                if (first != nullptr) {
                    std::string line = first->getName() + std::string(":");
                    // The position of this walk is kept inside the index object, so one walk has
                    // to end before another begins. Each entry is expected to hold at least one
                    // attribute, and only the first one's value is taken: a line looks like "P1:
                    // DE00000001".
                    for (zorPagePageGroupIndex* entry = index->getFirstDocIndex(); entry != nullptr;
                         entry = index->getNextDocIndex())
                        line += std::string(" ") +
                                entry->getAttributeList()->getFirst()->getInfo()->getAttributeValue();
                    seen.push_back(line);
                }
                delete doc;
            }
        });
        // An exception fails the test here, but the lines gathered so far are still returned and
        // compared by the caller.
        EXPECT_EQ("", vmrMessageOf(e));
        return seen;
    }
};

// In these helpers the first byte of the code tells begin (A8) from end (A9) and the second names
// the kind of object. Names are eight EBCDIC characters, filled up with blanks.
vmrBytes bdt() { return vmrField(0xA8A8, vmrEbcdic("DOC1    ")); }
vmrBytes edt() { return vmrField(0xA9A8, vmrEbcdic("DOC1    ")); }
// A page with no content at all: its begin field followed at once by its end field, both with the
// same name.
vmrBytes page(const std::string& name)
{
    // Adding eight blanks and cutting at eight pads short names and shortens long ones: "P1"
    // becomes ten characters, then "P1" and six blanks.
    std::string padded = (name + "        ").substr(0, 8);
    return vmrJoin({vmrField(0xA8AF, vmrEbcdic(padded)), vmrField(0xA9AF, vmrEbcdic(padded))});
}
vmrBytes bng(const std::string& name) { return vmrField(0xA8AD, vmrEbcdic((name + "        ").substr(0, 8))); }
// Carries no name, so the same field closes any group; with nested groups the first one closes the
// inner group.
vmrBytes eng() { return vmrField(0xA9AD); }
vmrBytes nop(const std::string& text) { return vmrField(0xEEEE, vmrEbcdic(text)); }
} // namespace

// Runs small inputs in the page-wise mode and compares the whole sequence of pulls, not just the
// last. The failing cases show that the first begin field of the input picks the error: an open
// page after a BDT is reported as a missing EDT, not as a missing end of page.
TEST_F(zorModcaParserTest, StatusesOfAPrintFile)
{
    std::string file = path("in.afp");
    struct
    {
        const char* name;
        vmrBytes bytes;
        // Without a BDT each page is a document of its own and no {0, 8} pull follows, since that
        // one comes with the EDT. The pull with status 32 closes an input that ended properly; 64
        // goes with a failure.
        std::vector<std::pair<int, unsigned int>> pulls; // pages, status; -1 pages: the run failed
        std::string error;
    } cases[] = {
        {"BDT page EDT", vmrJoin({bdt(), page("P1"), edt()}), {{1, 2}, {0, 8}, {0, 32}}, ""},
        {"no BDT: the page begins the document", vmrJoin({page("P1"), page("P2")}), {{1, 2}, {1, 2}, {0, 32}}, ""},
        {"no EDT", vmrJoin({bdt(), page("P1")}), {{1, 2}, {-1, 64}}, "E006: Missing End Document SFI. File Name: " + file},
        {"no ENG", vmrJoin({bng("G1"), page("P1")}), {{1, 2}, {-1, 64}}, "E005: Missing End Page Group SFI. File Name: " + file},
        {"cut inside a page", vmrField(0xA8AF), {{-1, 64}}, "E014: Missing End Page SFI. File Name: " + file},
        {"cut inside an overlay", vmrField(0xA8DF), {{-1, 64}}, "E015: Missing End Overlay SFI. File Name: " + file},
        {"the first begin decides", vmrJoin({bdt(), vmrField(0xA8AF)}), {{-1, 64}}, "E006: Missing End Document SFI. File Name: " + file},
        {"no begin field", vmrJoin({vmrField(0xA6AF), vmrField(0xA69B)}), {{-1, 64}},
         "E010: Valid spool beginning not found. File Name: " + file},
    };
    for (const auto& c : cases)
    {
        // Each case starts with a fresh parser and fresh settings, so a case that broke off in the
        // middle does not affect the next.
        vmrResetRegistry();
        ini()->setOPFileCreationMode(zorIni::FCM_DOC);
        // Declared inside the loop so that the text searched below is this case's output only.
        vmrConsoleCapture out;
        std::string error;
        std::vector<Pull> pulls = pullAll(c.bytes, &error);
        // Pull has no comparison of its own; pairs can be compared as a whole and are printed when
        // they differ.
        std::vector<std::pair<int, unsigned int>> got;
        for (const Pull& p : pulls)
            got.push_back({p.pages, p.status});
        EXPECT_EQ(c.pulls, got) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
        // The end message is looked for only in runs meant to succeed.
        if (c.error.empty())
        {
            EXPECT_NE(std::string::npos, out.text().find("End of File - " + file + "\n")) << c.name;
        }
    }
}

TEST_F(zorModcaParserTest, UnreadableInputsFail)
{
    std::string error;
    std::vector<Pull> pulls = pullFile(std::string(VMR_TEST_DATA_DIR) + "/afp/unknownSF.afp", &error);
    // A position of 0 means the message begins with this text; the path after it depends on where
    // the test data lies and is left out of the comparison.
    EXPECT_EQ(0u, error.find("E010: Valid spool beginning not found. File Name: ")) << error;
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(pulls.empty());
    EXPECT_EQ(64u, pulls.back().status);

    vmrResetRegistry();
    // Plain text of more than 5000 bytes without any structured field. It is turned down with
    // E076, while the file above, with fields but no valid beginning, gives E010.
    std::string html = "<!DOCTYPE html><html><head><title>x</title></head><body>" + std::string(5000, 'x') + "</body></html>";
    pulls = pullAll(vmrBytes(html.begin(), html.end()), &error);
    EXPECT_EQ(0u, error.find("E076: ")) << error;
    EXPECT_EQ(64u, pulls.back().status);
}

TEST_F(zorModcaParserTest, SampleFiles)
{
    struct
    {
        const char* file;
        // Pageless closing pulls count as well: a file with only BDT and EDT gives {0, 0}, and two
        // pages in a group give one pull each before the same two zeros.
        std::vector<int> pages; // per pull
    } cases[] = {
        {"hello.afp", {0, 0}},               // BDT EDT only
        {"fop-twopages.afp", {1, 1, 0, 0}},  // two pages in a page group
    };
    for (const auto& c : cases)
    {
        vmrResetRegistry();
        ini()->setOPFileCreationMode(zorIni::FCM_DOC);
        std::vector<Pull> pulls = pullFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + c.file);
        std::vector<int> pages;
        for (const Pull& p : pulls)
            pages.push_back(p.pages);
        EXPECT_EQ(c.pages, pages) << c.file;
        EXPECT_EQ(32u, pulls.back().status) << c.file;
    }
}

TEST_F(zorModcaParserTest, PageLimits)
{
    vmrBytes five = vmrJoin({bdt(), page("P1"), page("P2"), page("P3"), page("P4"), page("P5"), edt()});
    ini()->setPageParseCount(3);
    std::vector<Pull> pulls = pullAll(five);
    // The limit is checked on the sum, so it does not matter how the three pages are spread over
    // the pulls.
    int pages = 0;
    for (const Pull& p : pulls)
        pages += p.pages;
    EXPECT_EQ(3, pages);
    // Stopping at the page limit leaves status 16 on the last pull instead of the 32 of an input
    // read to its end.
    EXPECT_EQ(16u, pulls.back().status);

    vmrResetRegistry();
    ini()->setOPFileCreationMode(zorIni::FCM_DOC);
    ini()->setStartPageId(3);
    vmrConsoleCapture out;
    pullAll(five);
    std::string text = out.text();
    // Looks for the first page message of the run, so a message for page 1 or 2 ahead of it would
    // fail the test.
    size_t first = text.find("Parsing Page ");
    ASSERT_NE(std::string::npos, first);
    // The 15 characters include the line end, so "Parsing Page 30" would not pass for page 3.
    EXPECT_EQ(0u, text.compare(first, 15, "Parsing Page 3\n"));
}

TEST_F(zorModcaParserTest, AliasEntriesFromNoOperationTexts)
{
    // Must be set before the pull: it makes the parser read these NOP texts as alias entries. The
    // next test shows the same text with the setting left alone.
    ini()->setZORNOP(true);
    // One text for each outcome: '=' makes an alias in use, '#' one that is stored but not in use,
    // and a text with neither gives a warning without ending the run. All three stand before the
    // BDT.
    vmrBytes bytes = vmrJoin({nop("ZOR,M O1INVOICE=O1X12345"), nop("ZOR,M O2INVOICE#O2X12345"), nop("ZOR,M NOSEPARATOR"),
                              bdt(), page("P1"), edt()});
    vmrConsoleCapture out;
    pullAll(bytes);
    zorResourceNameMapper* mapper = zorGlobalDSPool::getSingleton()->getResourceNameMapper();
    // The text left of the separator is the key, and the text right of it is the alias name.
    zorResourceAliasName* inUse = mapper->getAliasNameObject("O1INVOICE", zorRes::RES_OVERLAY);
    ASSERT_NE(nullptr, inUse);
    EXPECT_STREQ("O1X12345", inUse->getAliasName());
    EXPECT_TRUE(inUse->isUsed());
    // The entry marked '#' can still be found; only its used flag differs, so callers have to ask
    // isUsed().
    zorResourceAliasName* unused = mapper->getAliasNameObject("O2INVOICE", zorRes::RES_OVERLAY);
    ASSERT_NE(nullptr, unused);
    EXPECT_FALSE(unused->isUsed());
    EXPECT_NE(std::string::npos, out.text().find("Warning! Alias record without '=' or '#' ignored"));
}

TEST_F(zorModcaParserTest, NoOperationRecordsGoToTheNextPage)
{
    // Without ZORNOP an alias text is a NOP record of the next page.
    pullAll(vmrJoin({bdt(), nop("ZOR,M O1INVOICE=O1X12345"), page("P1"), edt()}), nullptr, true);
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(1, kept[0]->getPageCount());
    // The NOP stood after the BDT and before the page, so it is found in the page's list of
    // records that come before it.
    zorLinkedList<zorNOP>* before = kept[0]->getPageList()->getFirst()->getInfo()->getBeforePageNopList();
    ASSERT_NE(nullptr, before);
    ASSERT_EQ(1, before->getCount());
    // The record keeps the whole text, not split at '=', and converted back from EBCDIC.
    EXPECT_STREQ("ZOR,M O1INVOICE=O1X12345", before->getFirst()->getInfo()->getValue());
}

TEST_F(zorModcaParserTest, PageGroups)
{
    // An EDT inside a nested group ends that document only.
    vmrBytes bytes = vmrJoin({bdt(), bng("G1"), bng("G2"), page("P1"), edt(), bdt(), page("P2"), edt()});
    vmrConsoleCapture out;
    std::vector<Pull> pulls = pullAll(bytes);
    // Joined into one list because the pageless pulls leave empty entries between the names.
    std::vector<std::string> all;
    for (const auto& names : pageNames)
        all.insert(all.end(), names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"P1", "P2"}), all);
    EXPECT_EQ(32u, pulls.back().status);
    // G1 and G2 are both open when the EDT comes, hence level 2. The EDT closes them with the
    // document, so the run still ends with status 32 and not with the missing end group error.
    EXPECT_NE(std::string::npos, out.text().find("Warning! EDT occurs within nested pagegroup at level 2\n"));

    // Nested groups closed in order, page-wise.
    vmrResetRegistry();
    ini()->setOPFileCreationMode(zorIni::FCM_DOC);
    pageNames.clear();
    pulls = pullAll(vmrJoin({bdt(), bng("A"), bng("B"), page("P1"), eng(), page("P2"), eng(), edt()}));
    std::vector<std::pair<int, unsigned int>> got;
    for (const Pull& p : pulls)
        got.push_back({p.pages, p.status});
    // P2 follows the end of B but is still inside A. In this mode groups give no pulls of their
    // own: two pages, the end of the document and the end of the input make four.
    EXPECT_EQ((std::vector<std::pair<int, unsigned int>>{{1, 2}, {1, 2}, {0, 8}, {0, 32}}), got);
}

TEST_F(zorModcaParserTest, GroupTagLogicalElementMakesAPageGroupEntry)
{
    // The first triplet carries the attribute name and the second its value, each behind two
    // leading bytes that are not part of the text read back below.
    vmrBytes tle = vmrField(0xA090, vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic("ACCOUNT")})),
                                             vmrTriplet(0x36, vmrJoin({vmrHex("0000"), vmrEbcdic("DE00000001")}))}));
    vmrBytes bytes = vmrJoin({bdt(), bng("PGP00001"), tle, page("P1"), eng(), edt()});
    // Written whole, the document keeps the entry past its group's end.
    ini()->setImmediatePageWrite("off");
    pullAll(bytes);
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    ASSERT_NE(nullptr, index->getDocIndexList());
    // The TLE stands between the BNG and the first page, so its entry takes the group's name and
    // type, not the page's.
    zorPagePageGroupIndex* entry = index->getDocIndexList()->getFirst()->getInfo();
    EXPECT_STREQ("PGP00001", entry->getIndexedObjectName());
    EXPECT_EQ(OBJECT_PAGE_GROUP, entry->getObjectType());
    zorAttributeElement* a = entry->getAttributeList()->getFirst()->getInfo();
    EXPECT_STREQ("ACCOUNT", a->getAttributeName());
    EXPECT_STREQ("DE00000001", a->getAttributeValue());
}

TEST_F(zorModcaParserTest, PagesSeeOnlyTheIndexEntriesOfTheirOwnGroup)
{
    // Page groups that share a name and differ in their values (statements
    // of two print files, or a statement's groups repeated in one document):
    // the index list a page sees, written page by page, holds its own
    // group's entry only, and no list keeps an entry of every group.
    auto tle = [](const char* value) {
        return vmrField(0xA090, vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic("ACCOUNT")})),
                                         vmrTriplet(0x36, vmrJoin({vmrHex("0000"), vmrEbcdic(value)}))}));
    };
    // The first input spreads the groups over two documents, the second holds both in one. Either
    // way the group name is the same, so only the value tells the entries apart.
    const vmrBytes inputs[] = {
        vmrJoin({bdt(), bng("PGP00001"), tle("DE00000001"), page("P1"), eng(), edt(), bdt(), bng("PGP00001"),
                 tle("DE00000002"), page("P2"), eng(), edt()}),
        vmrJoin({bdt(), bng("PGP00001"), tle("DE00000001"), page("P1"), eng(), bng("PGP00001"), tle("DE00000002"),
                 page("P2"), eng(), edt()}),
    };
    // The registry is not reset between the two inputs, so an entry left over from the first run
    // would show up in the second.
    for (const vmrBytes& bytes : inputs)
        EXPECT_EQ((std::vector<std::string>{"P1: DE00000001", "P2: DE00000002"}), indexSeenByPages(bytes));
}

TEST_F(zorModcaParserTest, DocumentWrittenWholeKeepsItsGroupsEntries)
{
    // Not written page by page (an index file is made at the document's
    // end), a document keeps the entries of all its groups.
    ini()->setOPFileCreationMode(zorIni::FCM_DOC);
    // With this off a pull returns the document with all its pages, so the helper, which names a
    // document's first page only, gives one line for P1 and P2 together.
    ini()->setImmediatePageWrite("off");
    auto tle = [](const char* value) {
        return vmrField(0xA090, vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic("ACCOUNT")})),
                                         vmrTriplet(0x36, vmrJoin({vmrHex("0000"), vmrEbcdic(value)}))}));
    };
    EXPECT_EQ((std::vector<std::string>{"P1: DE00000001 DE00000002"}),
              indexSeenByPages(vmrJoin({bdt(), bng("PGP00001"), tle("DE00000001"), page("P1"), eng(),
                                        bng("PGP00002"), tle("DE00000002"), page("P2"), eng(), edt()})));
    // The next document of the input starts a list of its own.
    EXPECT_EQ((std::vector<std::string>{"P1: DE00000001", "P2: DE00000002"}),
              indexSeenByPages(vmrJoin({bdt(), bng("PGP00001"), tle("DE00000001"), page("P1"), eng(), edt(), bdt(),
                                        bng("PGP00001"), tle("DE00000002"), page("P2"), eng(), edt()})));
}

namespace
{
vmrBytes imm(const std::string& name) { return vmrField(0xABCC, vmrEbcdic((name + "        ").substr(0, 8))); }
// Null for a document without pages, as the closing pulls return. In the page-wise mode this one
// page is all the document has.
zorPage* firstPage(zorDocument* doc)
{
    return doc->getPageList() != nullptr && doc->getPageList()->getFirst() != nullptr
               ? doc->getPageList()->getFirst()->getInfo()
               : nullptr;
}
} // namespace

// 14400 units are given for ten inches, so 12240 is 8.5 inches, or 2040 on a 240 page, and 15840
// is 11 inches, or 2640.
TEST_F(zorModcaParserTest, MediumSizeFromTheMediumMapOrTheFormDefinition)
{
    struct
    {
        const char* name;
        bool mediumMap;
        unsigned short xSize, ySize;
        // -1 means the value is worked out below from the page's own size. In the second case
        // 40000 units are almost 28 inches; width and height then both stay 0, although the height
        // alone would fit.
        float width, height;
        int offsetX, offsetY; // the page's medium offset; 0x8000 not set
    } cases[] = {
        // 1440 units per inch on a 240 page: a sixth.
        {"medium map", true, 12240, 15840, 2040, 2640, 0x8000, 0x8000},
        {"wider than 22 inches: not taken", true, 40000, 15840, 0, 0, 0x8000, 0x8000},
        // Placed at (240, 480): the page's extent beyond the offset counts.
        {"form definition places the page", false, 12240, 15840, -1, -1, 240, 480},
    };
    for (const auto& c : cases)
    {
        // Done before the pool is fetched, so the map or form definition values set below go to
        // the objects this case's parser will use.
        vmrResetRegistry();
        ini()->setOPFileCreationMode(zorIni::FCM_DOC);
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        if (c.mediumMap)
        {
            // The map is put straight into the global resources under the name the IMM field calls
            // for; the test does not delete it.
            zorMediumMap* map = new zorMediumMap("MM1");
            map->setXmUnits(14400);
            map->setXmSize(c.xSize);
            map->setYmSize(c.ySize);
            pool->getGlobalRes()->add(map);
        }
        else
        {
            // The values are set directly on the form definition parser, as if it had read them.
            // The offsets 1440 and 2880 are one and two inches, or 240 and 480 on the page.
            zorFormDefParser* formDef = pool->getFormDefParser();
            formDef->setPageOffset(1440, 2880);
            formDef->setXmUnits(14400);
            formDef->setXmSize(c.xSize);
            formDef->setYmSize(c.ySize);
        }
        // The checks look at kept[0], so documents of the previous case have to go; clearing the
        // list keeps TearDown() from deleting them again.
        for (zorDocument* d : kept)
            delete d;
        kept.clear();
        // Without a medium map the empty bytes add nothing to the joined input.
        vmrBytes invoke = c.mediumMap ? imm("MM1") : vmrBytes();
        pullAll(vmrJoin({bdt(), invoke, page("P1"), edt()}), nullptr, true);
        ASSERT_FALSE(kept.empty()) << c.name;
        zorPage* p = firstPage(kept[0]);
        ASSERT_NE(nullptr, p) << c.name;
        zorMedia* media = dynamic_cast<zorMedia*>(p);
        // The medium has to hold the page where it is placed: with an offset of 240 a page wider
        // than 1800 makes it wider than 2040. The height grows in the same way beyond 2640 - 480 =
        // 2160.
        float width = c.width >= 0 ? c.width : std::max(2040.0f, 240.0f + media->getWidth());
        float height = c.height >= 0 ? c.height : std::max(2640.0f, 480.0f + media->getHeight());
        EXPECT_EQ(width, p->getMediumWidth()) << c.name;
        EXPECT_EQ(height, p->getMediumHeight()) << c.name;
        tagSIZE offset = media->getMediumOffsetPosition();
        EXPECT_EQ(c.offsetX, offset.cx) << c.name;
        EXPECT_EQ(c.offsetY, offset.cy) << c.name;
        if (c.mediumMap)
        {
            EXPECT_STREQ("MM1", pool->getModcaParser()->getActiveMedMapName());
        }
    }
}

TEST_F(zorModcaParserTest, IndexEntriesGoToTheirPagesAndDocuments)
{
    // An entry of an external index for page P2 (by name) and one for the
    // page at the offset of P1's BPG; a TLE inside P3 makes its own entry.
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    zorPagePageGroupIndex* byName = new zorPagePageGroupIndex("P2", OBJECT_PAGE);
    byName->addAttribute(new zorAttributeElement(), false);
    // The store hands on this very object: the page returns the same pointer below, so the test
    // must not delete it.
    index->addAFPIndex(byName);
    vmrBytes tle = vmrField(0xA090, vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic("ACCOUNT")})),
                                             vmrTriplet(0x36, vmrJoin({vmrHex("0000"), vmrEbcdic("DE1")}))}));
    // Built by hand because the TLE has to stand between the begin and the end of the page; page()
    // leaves no room for it.
    vmrBytes p3 = vmrJoin({vmrField(0xA8AF, vmrEbcdic("P3      ")), tle, vmrField(0xA9AF, vmrEbcdic("P3      "))});
    pullAll(vmrJoin({bdt(), page("P1"), page("P2"), p3, edt()}), nullptr, true);
    // Passes with three or more documents, since the pageless closing ones are kept too, and
    // otherwise shows the real count. It guards the access to kept[2].
    ASSERT_EQ(3u, kept.size() >= 3 ? 3u : kept.size());
    zorPage* pages[3] = {firstPage(kept[0]), firstPage(kept[1]), firstPage(kept[2])};
    EXPECT_EQ(nullptr, pages[0]->getFirstIndex());
    EXPECT_EQ(byName, pages[1]->getFirstIndex());
    EXPECT_EQ(nullptr, pages[1]->getNextIndex());
    // This entry was made by the parser from the TLE inside the page, not taken from the store.
    zorPagePageGroupIndex* own = pages[2]->getFirstIndex();
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("ACCOUNT", own->getAttributeList()->getFirst()->getInfo()->getAttributeName());
    EXPECT_EQ(nullptr, index->getAFPIndex("P2", OBJECT_PAGE)); // taken out of the store

    // A page's own attributes go to its first page entry.
    EXPECT_EQ(0, pages[0]->addIndex("K1", "V1"));
    EXPECT_EQ(0, pages[0]->addIndex("K2", "V2"));
    EXPECT_EQ(-1, pages[0]->addIndex(static_cast<zorAttributeElement*>(nullptr)));
    ASSERT_NE(nullptr, pages[0]->getFirstIndex());
    EXPECT_STREQ("P1", pages[0]->getFirstIndex()->getIndexedObjectName());
    EXPECT_EQ(2, pages[0]->getFirstIndex()->getAttributeList()->getCount());
    EXPECT_EQ(0, pages[0]->addIndex(new zorPagePageGroupIndex("X", OBJECT_PAGE))); // no attributes: deleted
    // The entry without attributes was accepted with 0 but not listed, so the count is still one.
    EXPECT_EQ(1, pages[0]->getIndexList()->getCount());

    // A document's attributes wait in the store under its name until the
    // parser moves them to the document index list.
    zorDocument doc("INV1", 2);
    EXPECT_EQ(0, doc.addIndex("ACCOUNT", "A1"));
    EXPECT_EQ(-1, doc.addIndex(nullptr, "A1"));
    // Before the parser moves the entry, the document itself does not show it, even though
    // addIndex() succeeded.
    EXPECT_EQ(nullptr, doc.getFirstIndex());
    zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
    parser->retrieveCurrentDocIndex(&doc);
    zorPagePageGroupIndex* entry = doc.getFirstIndex();
    ASSERT_NE(nullptr, entry);
    EXPECT_STREQ("INV1", entry->getIndexedObjectName());
    EXPECT_EQ(nullptr, doc.getNextIndex());
    // A document's entry is stored under the page group type; after the move it is gone from the
    // store, so a second call finds nothing to add.
    EXPECT_EQ(nullptr, index->getAFPIndex("INV1", OBJECT_PAGE_GROUP));
    parser->retrieveCurrentDocIndex(&doc); // nothing left: nothing happens
    EXPECT_EQ(1, doc.getIndexList()->getCount());
}

TEST_F(zorModcaParserTest, CheckoutIndexPairsBecomeDocumentAttributes)
{
    vmrBytes bytes = vmrJoin({bdt(), page("P1"), edt()});
    // The caller's stream: the shared stream reads it, the caller deletes it.
    zorBufferStream* input = new zorBufferStream(bytes.data(), (long)bytes.size(), false);
    // The list is linked by pointers, so it is built from its last element to its first. It lives
    // on the stack and must stay there until the pull is done.
    vmrPropertyList second = {const_cast<char*>("REGION"), const_cast<char*>("NORTH"), nullptr};
    // The pair without a name is in the middle on purpose: it must be skipped without ending the
    // walk, so ACCOUNT and REGION both arrive and the count below is two.
    vmrPropertyList unnamed = {nullptr, const_cast<char*>("X"), &second};
    vmrPropertyList first = {const_cast<char*>("ACCOUNT"), const_cast<char*>("A1"), &unnamed};
    zorStreamState* state = new zorStreamState();
    state->setIndexList(&first);
    input->setState(state);
    zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
    parser->setStreamType(zorStream::STREAM_CALLER);
    // No file of this name is opened, as the stream is given by the caller. The part before the
    // extension, "DOC", becomes the key of the entry.
    parser->setFileName("DOC.afp"); // names the document
    parser->setStream(input);
    zorDocument* doc = parser->parseFirst(nullptr);
    delete doc;
    // Only one pull is made, and the entry is still in the store after the document has been
    // deleted.
    zorPagePageGroupIndex* entry =
        zorGlobalDSPool::getSingleton()->getGlobalAFPIndex()->getAFPIndex("DOC", OBJECT_PAGE_GROUP);
    ASSERT_NE(nullptr, entry);
    ASSERT_EQ(2, entry->getAttributeList()->getCount());
    zorAttributeElement* a = entry->getAttributeList()->getFirst()->getInfo();
    EXPECT_STREQ("ACCOUNT", a->getAttributeName());
    EXPECT_STREQ("A1", a->getAttributeValue());
    ASSERT_EQ(7, a->getNameLength());
    // The name is held in EBCDIC as well. The cast is needed because a signed char would make 0xC1
    // negative and the comparison would fail.
    EXPECT_EQ(0xC1, (unsigned char)a->getEBCDICName()[0]); // 'A'
    zorParser::pmIOStream->setStream(nullptr); // lets it go, undeleted
    delete input;
}

TEST_F(zorModcaParserTest, DocumentOverlaysBecomePagesAndGroupsAreReadOver)
{
    vmrBytes overlay = vmrJoin({vmrField(0xA8DF, vmrEbcdic("O1FORM  ")),
                                vmrField(0xA89B), vmrField(0xEE9B, vmrHex("2BD3")), vmrField(0xA99B),
                                vmrField(0xA9DF, vmrEbcdic("O1FORM  "))});
    vmrBytes unnamed = vmrJoin({vmrField(0xA8DF), vmrField(0xA9DF)});
    // A resource group ahead of the document, holding an overlay and a second resource. Both have
    // to be read past without becoming pages and without a warning.
    vmrBytes group = vmrJoin({vmrField(0xA8C6, vmrEbcdic("G1      ")),
                              vmrField(0xA8CE, vmrJoin({vmrEbcdic("O1LIB   "), vmrHex("0000"),
                                                        vmrTriplet(0x21, vmrHex("FC00000000000000"))})),
                              vmrField(0xA8DF, vmrEbcdic("O1LIB   ")), vmrField(0xA9DF),
                              vmrField(0xA9CE, vmrEbcdic("O1LIB   ")),
                              vmrField(0xA85F, vmrEbcdic("S1      ")), vmrField(0xA95F),
                              vmrField(0xA9C6, vmrEbcdic("G1      "))});
    // The member is static, so a value left by an earlier input would still be there; the overlay
    // numbers checked below start from this zero.
    zorAFPParser::iLastOvlNrThe = 0; // as the kernel does for every input
    vmrConsoleCapture out;
    std::string error;
    pullAll(vmrJoin({group, bdt(), overlay, unnamed, page("P1"), edt()}), &error, true);
    EXPECT_EQ("", error);
    std::vector<std::string> all;
    for (const auto& names : pageNames)
        all.insert(all.end(), names.begin(), names.end());
    // The named overlay keeps its name, the unnamed one gets a made-up name, and O1LIB from the
    // resource group is not among the pages.
    EXPECT_EQ((std::vector<std::string>{"O1FORM", "Ovl1", "P1"}), all);
    zorMedia* media = dynamic_cast<zorMedia*>(firstPage(kept[0]));
    ASSERT_NE(nullptr, media);
    ASSERT_NE(nullptr, media->getInclResList());
    // The page made for an overlay does not hold its content directly but includes the overlay by
    // name, as a resource placed on the page.
    zorIncludedRes* include = media->getInclResList()->getFirst()->getInfo();
    EXPECT_STREQ("O1FORM", include->getResName());
    EXPECT_EQ(zorRes::RES_OVERLAY, include->getResType());
    EXPECT_EQ(zorGraphicObject::MEDIA_PAGE, include->getContainerType());
    EXPECT_NE(std::string::npos, out.text().find("Parsing Overlay 1\n"));
    EXPECT_EQ(std::string::npos, out.text().find("Unexpected")) << out.text();
    EXPECT_EQ(std::string::npos, out.text().find("Unknown")) << out.text();
    // 252 is hexadecimal FC, the first byte of the 0x21 triplet in the group's resource field, so
    // the value was read even though the group made no pages.
    EXPECT_EQ(zorGlobalDSPool::getSingleton()->getResGroupParser()->getResObjectType(), 252);
}

namespace
{
// Turns the pulls into pairs that can be compared as a whole.
std::vector<std::pair<int, unsigned int>> shape(const std::vector<Pull>& pulls)
{
    std::vector<std::pair<int, unsigned int>> got;
    for (const Pull& p : pulls)
        got.push_back({p.pages, p.status});
    return got;
}
} // namespace

TEST_F(zorModcaParserTest, IndexedDocumentsCutByPageGroup)
{
    vmrBytes groups = vmrJoin({bdt(), bng("G1"), page("P1"), page("P2"), eng(), bng("G2"), page("P3"), eng(),
                               bng("G3"), page("P4"), eng(), edt()});
    ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
    std::vector<Pull> pulls = pullAll(groups);
    // In this mode each page group is one document with status 4, so the groups of two, one and
    // one pages give three pulls before the two pageless ones.
    std::vector<std::pair<int, unsigned int>> expected = {{2, 4}, {1, 4}, {1, 4}, {0, 8}, {0, 32}};
    EXPECT_EQ(expected, shape(pulls));

    vmrResetRegistry();
    ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
    ini()->setEndDocumentID(2);
    vmrConsoleCapture out;
    pulls = pullAll(groups);
    // With the last document set to 2 the third group is not returned. The run ends with a single
    // pageless pull of status 128, and neither the 8 nor the 32 follows.
    expected = {{2, 4}, {1, 4}, {0, 128}};
    EXPECT_EQ(expected, shape(pulls));
    EXPECT_NE(std::string::npos,
              out.text().find("I083: User requested no. of documents parsed. Ignoring other documents"));
}

TEST_F(zorModcaParserTest, IndexedLoopDropsOnlyPagesTheScriptDrops)
{
    // Answers 1, 3 and 5 drop; 0 keeps.
    vmrBytes pages = vmrJoin({bng("G1"), page("P1"), page("P2"), page("P3"), page("P4"), eng()});
    ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
    // The answers are used page by page: P1, P2 and P3 get 1, 3 and 5 and are dropped, and P4 gets
    // 0.
    vmrAnsweringScript script({1, 3, 5, 0});
    // Only a pointer to a local object is passed, so the script has to outlive the pull, and it
    // must be set before the pull starts.
    zorGlobalDSPool::getSingleton()->getModcaParser()->setSFMethodsFactory(&script);
    pullAll(pages);
    ASSERT_FALSE(pageNames.empty());
    EXPECT_EQ(std::vector<std::string>{"P4"}, pageNames[0]);
    EXPECT_EQ(1, script.documents);
}

// A script answer outside 0 to 5 ends the indexed loop with E088, and the
// pages no document holds yet go with the run (the test build's leak check
// fails the program otherwise).
TEST_F(zorModcaParserTest, AnAnswerOutOfRangeEndsTheIndexedLoopAndFreesItsPages)
{
    vmrBytes pages = vmrJoin({bng("G1"), page("P1"), page("P2"), eng()});
    ini()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
    // P1 is kept by the 0 and waits for the end of its group; the 7 for P2 then ends the run while
    // P1 belongs to no document yet.
    vmrAnsweringScript script({0, 7});
    zorGlobalDSPool::getSingleton()->getModcaParser()->setSFMethodsFactory(&script);
    std::string error;
    pullAll(pages, &error);
    EXPECT_EQ(0u, error.find("E088")) << error;
}

TEST_F(zorModcaParserTest, ScriptAnswersCutDocuments)
{
    vmrBytes five = vmrJoin({page("P1"), page("P2"), page("P3"), page("P4"), page("P5")});
    struct
    {
        const char* name;
        // Pages past the end of this list are kept as with 0: {2} still gives all five pages, and
        // {0, 1, 0, 1} drops P2 and P4 but keeps P5.
        std::vector<int> answers;
        // A 2 cuts before its page and a 4 cuts after it: with {0, 0, 0, 2} P4 opens the second
        // document, with {0, 4} P2 closes the first. A 2 on the very first page has nothing to cut
        // off.
        std::vector<std::vector<std::string>> documents;
    } cases[] = {
        {"2 holds the page for the next document", {0, 0, 0, 2}, {{"P1", "P2", "P3"}, {"P4", "P5"}}},
        {"2 on the first page keeps it", {2}, {{"P1", "P2", "P3", "P4", "P5"}}},
        {"4 ends the document after the page", {0, 4}, {{"P1", "P2"}, {"P3", "P4", "P5"}}},
        {"1 drops the page", {0, 1, 0, 1}, {{"P1", "P3", "P5"}}},
    };
    for (const auto& c : cases)
    {
        vmrResetRegistry();
        // The names gathered for the previous case would otherwise be compared with this one.
        pageNames.clear();
        // Here a document gathers pages until something cuts it, unlike the page-wise mode of the
        // fixture; automatic splitting is turned off as well.
        ini()->setOPFileCreationMode(zorIni::FCM_DOC_COLD);
        ini()->setAutoSplit(false);
        vmrAnsweringScript script(c.answers);
        zorGlobalDSPool::getSingleton()->getModcaParser()->setSFMethodsFactory(&script);
        std::vector<Pull> pulls = pullAll(five);
        std::vector<std::vector<std::string>> got;
        // Closing documents without pages are left out, as the table lists only those with pages.
        for (const auto& names : pageNames)
            if (!names.empty())
                got.push_back(names);
        EXPECT_EQ(c.documents, got) << c.name;
        ASSERT_FALSE(pulls.empty());
        // Only the cases with a cut are checked for status 4 on the first document; a document
        // that runs to the end of the input was not ended by an answer.
        if (c.documents.size() > 1)
        {
            EXPECT_EQ(4u, pulls[0].status) << c.name;
        }
    }
}
