// The mixed-mode reader: print lines placed by the line descriptors of the
// active data map, the carriage-control kinds, and the structured fields
// carried in the data (IDM switching data maps, IPO at the current line,
// fields that are no MO:DCA fields).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrLineData.h"
#include "PageDefinitionFields.h"
#include "ResPageDefinition.h"
#include "ActiveEnvironmentGroup.h"
#include "zorFormDefParser.h"
#include "zorGlobalRes.h"
#include "zorIncludedRes.h"
#include "zorException.h"
#include "zorLogStream.h"
#include "zorMMDASADataParser.h"
#include "zorMMDFormatter.h"
#include "zorMMDMachineCodeDataParser.h"
#include "zorMMDPage.h"
#include "zorMMDSiemensMachineCodeDataParser.h"
#include "zorResPageDef.h"

using ::testing::HasSubstr;
using ::testing::Not;
using zor::afp::CCPRepeatingGroup;
using zor::afp::ConditionalProcessingControl;
using zor::afp::DataMap;
using zor::afp::LineDescriptor;

namespace {

struct Lnd {
    unsigned short flags;
    short baseline;
    unsigned short nextSpace;
    unsigned long start;
    unsigned short length;
    unsigned short nextReuse = 0;
    unsigned char channel = 0;
    unsigned short nextCCP = 0;
    unsigned short ccpId = 0;
};

// One placed text: its bytes as read and its baseline.
struct Placed {
    std::string text;
    int y;
    bool operator==(const Placed& o) const { return text == o.text && y == o.y; }
};
std::ostream& operator<<(std::ostream& os, const Placed& p) { return os << p.text << "@" << p.y; }
using MMDPages = std::vector<std::vector<Placed>>;

class MMDDataParserTest : public vmrLineDataTest
{
protected:
    // A data map of the descriptors, numbered from 1 in order.
    static DataMap* dataMap(const char* name, const std::vector<Lnd>& lnds)
    {
        DataMap* map = new DataMap(name);
        for (const Lnd& l : lnds) {
            LineDescriptor* d = new LineDescriptor();
            d->setFlags(l.flags);
            d->setBaselinePosition(l.baseline);
            d->setNextSpaceLND(l.nextSpace);
            d->setDataStart(l.start);
            d->setDataLength(l.length);
            d->setNextReuseDataLND(l.nextReuse);
            d->setChannelCode(l.channel);
            d->setNextCCPLND(l.nextCCP);
            d->setCCPId(l.ccpId);
            map->addLineDescriptor(d);
        }
        return map;
    }
    // The page definition of the run holds the maps and controls.
    static void pageDefinition(std::vector<DataMap*> maps, std::vector<ConditionalProcessingControl*> controls = {})
    {
        zor::afp::ResPageDefinition* def = new zor::afp::ResPageDefinition();
        for (DataMap* m : maps)
            def->addDataMap(m);
        for (ConditionalProcessingControl* c : controls)
            def->addConditionalProcessingControl(c);
        zorResPageDef* res = new zorResPageDef();
        res->setResPageDefinition(def);
        zorGlobalDSPool::getSingleton()->getGlobalRes()->setResPageDef(res);
    }
    // Records with a record descriptor word each.
    static std::string rdw(const std::vector<std::string>& records)
    {
        std::string out;
        for (const std::string& r : records) {
            const size_t n = r.size() + 4;
            out += static_cast<char>(n >> 8);
            out += static_cast<char>(n & 0xFF);
            out += std::string(2, '\0');
            out += r;
        }
        return out;
    }
    static MMDPages placed(zorDocument* doc)
    {
        MMDPages pages;
        if (doc == nullptr || doc->getPageList() == nullptr)
            return pages;
        for (zorNode<zorPage>* n = doc->getPageList()->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
            pages.emplace_back();
            zorMMDPage* page = dynamic_cast<zorMMDPage*>(n->getInfo());
            if (page == nullptr || page->getObjectList() == nullptr)
                continue;
            for (zorNode<zorGraphicObject>* o = page->getObjectList()->getFirst(); o != nullptr;
                 o = o->getNextNodePtr())
                if (zorTextObject* t = dynamic_cast<zorTextObject*>(o->getInfo())) {
                    std::string bytes(t->getOrgText() != nullptr ? t->getOrgText() : "",
                                      t->getOrgText() != nullptr ? t->getTextLen() : 0);
                    // A line end read with the record is a zero byte.
                    while (!bytes.empty() && bytes.back() == '\0')
                        bytes.pop_back();
                    pages.back().push_back({bytes, static_cast<int>(t->getAbsoluteYPos())});
                }
        }
        return pages;
    }
    // F1SAMPLE's medium maps NOPAR, BIN2, BIN3, DUPNOR and NUP2 in the pool.
    std::unique_ptr<zorRes> sampleFormDefinition()
    {
        ini()->setResourcePath(VMR_TEST_DATA_DIR "/afp/");
        ini()->setFormDefExtension("afp");
        return std::unique_ptr<zorRes>(zorGlobalDSPool::getSingleton()->getFormDefParser()->parse(
            "F1SAMPLE", zorResParser::PROCESS_LEVEL, nullptr));
    }
    std::vector<MMDPages> runMMD(zorMMDDataParser& parser)
    {
        std::vector<MMDPages> docs;
        for (zorDocument* doc = parser.parseFirst(nullptr); doc != nullptr; doc = parser.parseNext(nullptr)) {
            docs.push_back(placed(doc));
            delete doc;
        }
        return docs;
    }
};

// A control of one condition on a comparison string.
ConditionalProcessingControl* control(unsigned short id, CCPRepeatingGroup::Comparison comparison, const char* string,
                                      CCPRepeatingGroup::TimingOfAction timing,
                                      CCPRepeatingGroup::MediumMapAction mediumAction,
                                      CCPRepeatingGroup::DataMapAction dataAction, const char* dataMap = nullptr)
{
    ConditionalProcessingControl* ccp = new ConditionalProcessingControl(id);
    ccp->setComparisonStringLength(static_cast<unsigned short>(std::strlen(string)));
    CCPRepeatingGroup* group = new CCPRepeatingGroup();
    group->setComparison(comparison);
    group->setComparisonString(string);
    group->setTimingOfAction(timing);
    group->setMediumMapAction(mediumAction);
    group->setDataMapAction(dataAction);
    group->setDataMapName(dataMap);
    ccp->addRepeatingGroup(group);
    return ccp;
}

// "DM2" in EBCDIC, padded with blanks.
const std::string kDM2("\xC4\xD4\xF2\x40\x40\x40\x40\x40", 8);

TEST_F(MMDDataParserTest, LinesPlacedAlongTheSpaceChainAndReused)
{
    // Relative baselines add up record by record on the one descriptor.
    spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
    pageDefinition({dataMap("DM1", {{0x1000 | 0x0004, 40, 1, 0, 10}})});
    vmrLogCapture log;
    log.open(dir, "mmd.log");
    log.get()->setLogLevel("1");
    {
        zorMMDASADataParser parser;
        attach(parser, " L1\n L2\n L3\n");
        std::vector<MMDPages> docs = runMMD(parser);
        ASSERT_EQ(1u, docs.size());
        EXPECT_EQ((MMDPages{{{"L1", 40}, {"L2", 80}, {"L3", 120}}}), docs[0]);
    }
    const std::string text = log.written();
    for (const char* at : {"@(0, 40)", "@(0, 80)", "@(0, 120)"})
        EXPECT_THAT(text, HasSubstr(at));

    // A descriptor that hands the record on: one text per descriptor, each
    // from its own part of the record.
    pageDefinition({dataMap("DM1", {{0x1000 | 0x0200, 10, 0, 0, 2, 3}, {0x1000, 20, 0, 0, 1}, {0x1000, 30, 0, 2, 3}})});
    zorMMDASADataParser parser;
    attach(parser, "+ABCDE\n");
    std::vector<MMDPages> docs = runMMD(parser);
    ASSERT_EQ(1u, docs.size());
    EXPECT_EQ((MMDPages{{{"AB", 10}, {"CDE", 30}}}), docs[0]);
}

TEST_F(MMDDataParserTest, CarriageControlKinds)
{
    // LND 1 at baseline 10 carries channel 1 and spaces to LND 2 at 20.
    struct Case {
        const char* name;
        int kind; // 1 ASA, 2 machine code, 3 Siemens
        std::vector<std::string> records;
        MMDPages pages;
    };
    const Case cases[] = {
        // ASA in EBCDIC: X'F1' opens a page, X'4E' neither spaces nor skips,
        // a blank spaces one line.
        {"ASA", 1, {"\xF1\xC1", "\x4E\xC2", "\x40\xC3", "\xF1\xC4"},
         {{{"\xC1", 10}, {"\xC2", 10}, {"\xC3", 20}}, {{"\xC4", 10}}}},
        // Machine code: X'89' makes the next record open a page, X'8B' opens
        // one itself; X'09' places at the base and moves it one step on;
        // X'01' moves no line.
        {"machine code", 2, {"\x89\xC1", "\x01\xC2", "\x8B\xC3", "\x09\xC4", "\x01\xC5"},
         {{{"\xC1", 10}}, {{"\xC2", 10}}, {{"\xC3", 10}, {"\xC4", 10}, {"\xC5", 20}}}},
        // Siemens: X'81' makes the next record open a page, X'C1' opens one;
        // X'40' is one line before printing, X'00' one line after, which
        // moves before the record is placed.
        {"Siemens", 3, {"\x81\xC1", "\x40\xC2", "\xC1\xC3", std::string("\x00\xC4", 2), "\x03\xC5"},
         {{{"\xC1", 10}}, {{"\xC2", 20}}, {{"\xC3", 10}, {"\xC4", 20}, {"\xC5", 20}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(zorSpoolFileType::RF_RDW, 0, "500");
        pageDefinition({dataMap("DM1", {{0x1000, 10, 2, 0, 5, 0, 1}, {0x1000, 20, 0, 0, 5}})});
        zorMMDASADataParser asa;
        zorMMDMachineCodeDataParser machine;
        zorMMDSiemensMachineCodeDataParser siemens;
        zorMMDDataParser& parser =
            c.kind == 1 ? static_cast<zorMMDDataParser&>(asa)
                        : (c.kind == 2 ? static_cast<zorMMDDataParser&>(machine) : static_cast<zorMMDDataParser&>(siemens));
        attach(parser, rdw(c.records));
        std::vector<MMDPages> docs = runMMD(parser);
        ASSERT_EQ(1u, docs.size()) << ::testing::PrintToString(docs);
        EXPECT_EQ(c.pages, docs[0]);
    }
}

// Machine codes space after printing: from the last line (its descriptor
// ends the page when spacing) the record after it starts the next page.
TEST_F(MMDDataParserTest, MachineCodeSpacingPastTheLastLineStartsAPage)
{
    spoolType(zorSpoolFileType::RF_RDW, 0, "500");
    pageDefinition({dataMap("DM1", {{0x1000, 10, 2, 0, 5}, {0x1000 | 0x4000, 20, 1, 0, 5}})});
    zorMMDMachineCodeDataParser parser;
    attach(parser, rdw({"\x09\xC1", "\x09\xC2", "\x09\xC3", "\x09\xC4"}));
    std::vector<MMDPages> docs = runMMD(parser);
    ASSERT_EQ(1u, docs.size());
    EXPECT_EQ((MMDPages{{{"\xC1", 10}, {"\xC2", 20}}, {{"\xC3", 10}, {"\xC4", 20}}}), docs[0]);
}

TEST_F(MMDDataParserTest, InvokeDataMapAndFieldsInTheData)
{
    struct Case {
        const char* name;
        std::vector<std::string> records;
        MMDPages pages;
    };
    const std::string idm = vmrFieldText(0xABCA, kDM2);
    const Case cases[] = {
        // Before the first line the switch stays on the page.
        {"IDM first", {idm, " A"}, {{{"A", 50}}}},
        // After text it ends the page; the next lines follow DM2.
        {"IDM after text", {" A", idm, " B"}, {{{"A", 10}}, {{"B", 50}}}},
        // Without X'5A', or too short to be a field, a record is a line.
        {"no introducer", {" A", idm.substr(1)}, {{{"A", 10}, {idm.substr(2, 4), 10}}}},
        {"4-byte record", {" A", std::string("\x5A\x00\x10\xD3", 4)}, {{{"A", 10}, {std::string("\x00\x10\xD3", 3), 10}}}},
        // A field that is no MO:DCA field is skipped; the page stays.
        {"unknown field", {" A", vmrFieldText(0x1234, "xx"), " B"}, {{{"A", 10}, {"B", 10}}}},
        // A field longer than its record is dropped.
        {"field cut short", {" A", vmrFieldText(0xABCA, kDM2).substr(0, 12), " B"}, {{{"A", 10}, {"B", 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(zorSpoolFileType::RF_RDW, 0, "ASCII");
        pageDefinition({dataMap("DM1", {{0x1000, 10, 0, 0, 4}}), dataMap("DM2", {{0x1000, 50, 0, 0, 4}})});
        zorMMDASADataParser parser;
        attach(parser, rdw(c.records));
        std::vector<MMDPages> docs = runMMD(parser);
        ASSERT_EQ(1u, docs.size()) << ::testing::PrintToString(docs);
        EXPECT_EQ(c.pages, docs[0]);
    }
    EXPECT_THAT(console.text(), HasSubstr("W060: Invalid SFI. MMDDataParser Offset="));
}

// A data map invoked after text sizes the page after it; the page whose
// lines are laid out keeps its size.
TEST_F(MMDDataParserTest, InvokeDataMapAfterTextSizesTheNextPage)
{
    using zor::afp::ActiveEnvironmentGroup;
    spoolType(zorSpoolFileType::RF_RDW, 0, "ASCII");
    DataMap* portrait = dataMap("DM1", {{0x1000, 10, 0, 0, 4}});
    DataMap* landscape = dataMap("DM2", {{0x1000, 50, 0, 0, 4}});
    portrait->setActiveEnvironmentGroup(
        new ActiveEnvironmentGroup(0, 0, 14400, 14400, 12240, 15840, 0, 0, 14400, 14400, 12240, 15840));
    landscape->setActiveEnvironmentGroup(
        new ActiveEnvironmentGroup(0, 0, 14400, 14400, 15840, 12240, 0, 0, 14400, 14400, 15840, 12240));
    pageDefinition({portrait, landscape});
    zorMMDASADataParser parser;
    attach(parser, rdw({" A", vmrFieldText(0xABCA, kDM2), " B"}));
    std::vector<std::pair<long, long>> sizes;
    for (zorDocument* doc = parser.parseFirst(nullptr); doc != nullptr; doc = parser.parseNext(nullptr)) {
        for (zorNode<zorPage>* n = doc->getPageList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
            if (zorMMDPage* page = dynamic_cast<zorMMDPage*>(n->getInfo()))
                sizes.emplace_back(static_cast<long>(page->getWidth()), static_cast<long>(page->getHeight()));
        delete doc;
    }
    EXPECT_EQ((std::vector<std::pair<long, long>>{{12240, 15840}, {15840, 12240}}), sizes);
}

TEST_F(MMDDataParserTest, IncludeAtTheCurrentLineAndTrace)
{
    spoolType(zorSpoolFileType::RF_RDW, 0, "ASCII");
    pageDefinition({dataMap("DM1", {{0x1000 | 0x0004, 40, 1, 0, 10}})});
    vmrLogCapture log;
    log.open(dir, "mmd.log");
    log.get()->setLogLevel("ALL");
    const std::string ipo = vmrFieldText(0xAFD8, "\xC9\xD6\xF1\x40\x40\x40\x40\x40" + std::string("\x00\x00\x64\x00\xFF\xFF\x00\x00", 8));
    const std::string idm = vmrFieldText(0xABCA, kDM2);
    {
        zorMMDASADataParser parser;
        attach(parser, rdw({" L1", " L2", " L3", ipo, vmrFieldText(0xEE9B, "x")}));
        zorDocument* doc = parser.parseFirst(nullptr);
        ASSERT_NE(nullptr, doc);
        zorMMDPage* page = dynamic_cast<zorMMDPage*>(doc->getPageList()->getFirst()->getInfo());
        ASSERT_NE(nullptr, page);
        ASSERT_NE(nullptr, page->getInclResList());
        zorIncludedRes* inc = page->getInclResList()->getFirst()->getInfo();
        EXPECT_EQ(100.0f, inc->getIncludePos().x);
        EXPECT_EQ(120.0f, inc->getIncludePos().y);
        delete doc;
    }
    const std::string text = log.written();
    EXPECT_THAT(text, HasSubstr("Y-Origin/Position modified as 0x0078 (120)"));
    // The text data field among the records is read (its text is the page's).
    EXPECT_THAT(text, HasSubstr("PTX Presentation Text Data"));
    EXPECT_THAT(text, Not(HasSubstr("Unsupported Presentation Text Data SFI skipped")));
}

TEST_F(MMDDataParserTest, PageDefinitionNeededAndEmptyInput)
{
    spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
    {
        zorMMDASADataParser parser;
        attach(parser, " A\n");
        // The error names what is missing.
        zorException* e = vmrThrown([&] { delete parser.parseFirst(nullptr); });
        ASSERT_NE(nullptr, e);
        EXPECT_THAT(vmrMessageOf(e), HasSubstr("E084: Required Resource (none named"));
    }
    pageDefinition({dataMap("DM1", {{0x1000, 10, 0, 0, 4}})});
    zorMMDASADataParser parser;
    attach(parser, "");
    std::vector<MMDPages> docs;
    try {
        docs = runMMD(parser);
    } catch (zorException* e) {
        ADD_FAILURE() << e->getErrorCode() << " " << e->getExceptionType();
        delete e;
    }
    ASSERT_EQ(1u, docs.size());
    EXPECT_EQ((MMDPages{{}}), docs[0]);
}

TEST_F(MMDDataParserTest, ConditionalProcessingSwitchesTheDataMap)
{
    // LND 1 asks LND 2, whose field is the record's first two bytes, to
    // compare with "AB": a match places the line by DM2 at once.
    struct Case {
        const char* name;
        std::string record;
        MMDPages pages; // empty: not checked
        const char* logged;
    };
    const Case cases[] = {
        {"match", "\x4E\xC1\xC2", {{{"\xC1\xC2", 50}}}, " Result: Condition Match"},
        {"field shorter than the string", "\x4E\xC1", {{{"\xC1", 10}}}, " Result: Condition failed"},
        {"empty field", "\x4E", {}, "Warning! Data used for Conditional Control Processing is null or empty."},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spoolType(zorSpoolFileType::RF_RDW, 0, "500");
        pageDefinition({dataMap("DM1", {{0x1000, 10, 0, 0, 4, 0, 0, 2}, {0x0010, 0, 0, 0, 2, 0, 0, 0, 1}}),
                        dataMap("DM2", {{0x1000, 50, 0, 0, 4}})},
                       {control(1, CCPRepeatingGroup::EQ, "AB", CCPRepeatingGroup::AIBPCL, CCPRepeatingGroup::MM_IGN,
                                CCPRepeatingGroup::IDM, "DM2")});
        vmrLogCapture log;
        log.open(dir, ("ccp" + std::to_string(++run) + ".log").c_str());
        log.get()->setLogLevel("1");
        std::vector<MMDPages> docs;
        {
            zorMMDASADataParser parser;
            attach(parser, rdw({c.record}));
            docs = runMMD(parser);
        }
        ASSERT_EQ(1u, docs.size());
        if (!c.pages.empty())
            EXPECT_EQ(c.pages, docs[0]);
        EXPECT_THAT(log.written(), HasSubstr(c.logged));
    }
}

TEST_F(MMDDataParserTest, ConditionalNextMediumMapStepsOncePerLine)
{
    // The condition of LND 1 holds for every field and moves to the next
    // medium map of F1SAMPLE after the line; the lines after it start at
    // LND 3, which has no conditional processing and repeats the action.
    const char* const expected[] = {"NOPAR", "BIN2", "BIN3", "DUPNOR"};
    for (int lines = 1; lines <= 4; ++lines) {
        SCOPED_TRACE(lines);
        std::unique_ptr<zorRes> formDef = sampleFormDefinition();
        ASSERT_NE(nullptr, formDef);
        spoolType(zorSpoolFileType::RF_LF, 512, "ASCII");
        pageDefinition({dataMap("DM1", {{0x1000 | 0x0004, 10, 3, 0, 4, 0, 0, 2},
                                        {0x0010, 0, 0, 0, 1, 0, 0, 0, 1},
                                        {0x1000 | 0x0004, 10, 3, 0, 4}})},
                       {control(1, CCPRepeatingGroup::NC, "A", CCPRepeatingGroup::AIAPCL, CCPRepeatingGroup::INM,
                                CCPRepeatingGroup::DM_IGN)});
        std::string input;
        for (int i = 0; i < lines; ++i)
            input += " L" + std::to_string(i) + "\n";
        zorMMDASADataParser parser;
        attach(parser, input);
        runMMD(parser);
        zorRes* active = parser.getActiveMediumMap();
        ASSERT_NE(nullptr, active);
        EXPECT_STREQ(expected[lines - 1], active->getName());
    }
}

TEST_F(MMDDataParserTest, InvokeMediumMapOfTheFormDefinition)
{
    std::unique_ptr<zorRes> formDef = sampleFormDefinition();
    ASSERT_NE(nullptr, formDef);
    spoolType(zorSpoolFileType::RF_RDW, 0, "ASCII");
    pageDefinition({dataMap("DM1", {{0x1000, 10, 0, 0, 4}})});
    zorMMDASADataParser parser;
    attach(parser, rdw({vmrFieldText(0xABCC, "\xC2\xC9\xD5\xF2\x40\x40\x40\x40"), " A"}));
    zorDocument* doc = parser.parseFirst(nullptr);
    ASSERT_NE(nullptr, doc);
    ASSERT_NE(nullptr, parser.getActiveMediumMap());
    EXPECT_STREQ("BIN2", parser.getActiveMediumMap()->getName());
    zorPage* first = doc->getPageList() != nullptr ? doc->getPageList()->getFirst()->getInfo() : nullptr;
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("BIN2", first->getActiveMediumMapName());
    delete doc;
}

} // namespace
