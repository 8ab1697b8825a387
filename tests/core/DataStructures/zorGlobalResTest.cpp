// The resource pool: lookups by name and level with the second-character
// rule, parsing on demand through a kind's parser, placeholders and E084,
// CPGIDs from names, the per-file lifecycle, the resource listing, fonts of
// object containers and the lists of scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorCell.h"
#include "zorImageObject.h"
#include "zorPtocaPage.h"
#include "zorCodePage.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorFileFontMapper.h"
#include "zorFormDefParser.h"
#include "zorGlobalZFM.h"
#include "zorMapCodedFont.h"
#include "zorMappingDef.h"
#include "zorToviFontMetric.h"
#include "zorMediumMap.h"
#include "zorOverlayParser.h"
#include "zorResObjectContainer.h"
#include "zorResOverlay.h"
#include "zorResourceNameMapper.h"

namespace {

// An overlay parser of the test's own: counts its calls and knows the
// overlays named in `known`.
class CountingOverlayParser : public zorOverlayParser
{
public:
    // Counts and records every request before looking at `known`, so refused names are counted
    // too. That lets a test tell "never asked" (calls is 0) from "asked and refused" (calls is 1,
    // result null).
    zorRes* parse(const char* name, ResLocation location, const char* physical) override
    {
        ++calls;
        lastLocation = location;
        // A null physical name is stored as an empty string, because a std::string can't be
        // assigned from a null pointer. Tests therefore read "" as "no physical name was passed".
        lastPhysical = physical ? physical : "";
        // The comma is part of the search: "O1HERE" is looked up as "O1HERE,". A name without its
        // trailing comma in `known` is never matched. The match is on a substring, so a name that
        // is the tail of a listed one would match as well.
        if (known.find(std::string(name) + ",") == std::string::npos)
            return nullptr;
        return new zorResOverlay(name);
    }
    int calls = 0;
    // Stays -1 until the first call, which keeps "not asked yet" apart from the level constants
    // the tests compare it with.
    int lastLocation = -1;
    std::string lastPhysical;
    // Holds each name followed by a comma. While it is empty, every request is refused.
    std::string known;
};

// A form definition parser that knows F1FORM with the medium map M1MAP and
// pools the medium map as the real one does.
class FormDefParser : public zorFormDefParser
{
public:
    zorRes* parse(const char* name, ResLocation, const char*) override
    {
        // Recorded before the name is checked, so the string is the full sequence of requests,
        // refused ones included, in call order.
        asked += std::string(name) + ",";
        if (std::string(name) != "F1FORM")
            return nullptr;
        zorFORMDEF* form = new zorFORMDEF();
        form->setName(name);
        zorMediumMap* map = new zorMediumMap("M1MAP");
        map->setParent(form);
        map->setFound(true);
        // parse can return one resource only, so the medium map goes into the pool here while the
        // form definition goes back to the caller. Parent and found flag are set first, so the map
        // is complete once lookups can reach it. This call re-enters the pool during its own get.
        zorGlobalDSPool::getSingleton()->getGlobalRes()->add(map);
        return form;
    }
    std::string asked;
};

// The caller gets a new font and hands it to the pool or a list. `inlineRes` decides the level: an
// inline font is searched at level 0, before the others.
zorAFPFont* font(const char* name, bool inlineRes)
{
    zorAFPFont* f = new zorAFPFont();
    f->setName(name);
    f->setInline(inlineRes);
    f->setFound(true);
    return f;
}

class zorGlobalResTest : public vmrTempDirTest
{
protected:
    // The base class set-up runs before anything is taken from the singleton. The pool receives
    // the parser as a raw pointer; the fixture keeps a copy only to read its counters and never
    // deletes it.
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        pool = zorGlobalDSPool::getSingleton();
        res = pool->getGlobalRes();
        parser = new CountingOverlayParser();
        pool->setOverlayParser(parser);
        pool->getIni()->setCodePagePath(VMR_TEST_DATA_DIR "/codepages/");
    }

    // The stream is closed before the level changes and reopened afterwards, so the file res.log
    // in the test's directory is written under the new level only.
    void openLog(const char* level)
    {
        zorLogStream* log = pool->getLogStream();
        log->close();
        log->setLogLevel(level);
        log->open("res.log", dir);
    }
    // Closing first gets buffered output into the file before it is read. Anything a test wants to
    // see must be printed before this call.
    std::string logText()
    {
        pool->getLogStream()->close();
        return vmrReadFile(path("res.log"));
    }

    zorGlobalDSPool* pool = nullptr;
    zorGlobalRes* res = nullptr;
    CountingOverlayParser* parser = nullptr;
};

// The first miss asks the parser once and pools a placeholder that is marked as not found. The
// second request, in lower case, gets that same object and leaves the call count at 1, so a
// missing resource costs one library search rather than one per use.
TEST_F(zorGlobalResTest, MissingOverlayBecomesOnePlaceholderOrE084)
{
    zorRes* first = res->get("O1MISS", zorRes::RES_OVERLAY);
    ASSERT_NE(nullptr, first);
    EXPECT_FALSE(first->isFound());
    EXPECT_STREQ("O1MISS", first->getPhysicalName());
    EXPECT_EQ(1, parser->calls);
    EXPECT_EQ(zorResParser::PROCESS_LEVEL, parser->lastLocation);
    EXPECT_EQ(first, res->get("o1miss", zorRes::RES_OVERLAY));
    EXPECT_EQ(1, parser->calls);

    // Strict mode throws both for a name already pooled as a placeholder and for a new one. The
    // final count of 2 is the O1MISS placeholder plus O1HERE, which shows that the failed O1OTHER
    // request leaves nothing in the pool.
    pool->getIni()->setStrict(true);
    for (const char* name : {"O1MISS", "O1OTHER"})
        EXPECT_EQ(std::string("E084: Required Resource (") + name + ") of Type (Overlay) not Found",
                  vmrMessageOf(vmrThrown([&] { res->get(name, zorRes::RES_OVERLAY); })));

    // A resource the parser supplies is pooled found, at process level.
    parser->known = "O1HERE,";
    zorRes* found = res->get("O1HERE", zorRes::RES_OVERLAY);
    ASSERT_NE(nullptr, found);
    EXPECT_TRUE(found->isFound());
    EXPECT_FALSE(found->isInline());
    EXPECT_EQ(2, res->getCount()); // with the one placeholder before it
}

TEST_F(zorGlobalResTest, NamesLeavingTheLibraryAreNeverParsed)
{
    // The parser is told to accept this name, so a call count of 0 can only mean that the pool
    // turned the name away before asking. With an empty `known` the result alone would look the
    // same either way.
    parser->known = "../O1X,";
    zorRes* r = res->get("../O1X", zorRes::RES_OVERLAY);
    ASSERT_NE(nullptr, r);
    EXPECT_FALSE(r->isFound());
    EXPECT_EQ(0, parser->calls);

    // Nor a hash id from a NOP record.
    pool->getIni()->setZORNOP(true);
    // Here the requested name is harmless and the path characters come in through the alias. The
    // placeholder still carries the alias as its physical name, but the parser must not be called
    // with it.
    zorOverlayAliasName* alias = new zorOverlayAliasName();
    alias->setResourceName("O1HASH");
    alias->setAliasName("O/../../etc");
    pool->getResourceNameMapper()->addAliasName(alias);
    EXPECT_STREQ("O/../../etc", res->get("O1HASH", zorRes::RES_OVERLAY)->getPhysicalName());
    EXPECT_EQ(0, parser->calls);
}

// A lookup ignores the second character of a font name, so C1H20000 and even c?h20000 find
// C0H20000. The order of preference is level first, then an exact name, then the pattern match
// added last.
TEST_F(zorGlobalResTest, FontsBySecondCharacterAndLevel)
{
    res->add(font("C0H20000", false));
    zorRes* c0 = res->getResource("C0H20000", zorRes::RES_FONT, nullptr);
    ASSERT_NE(nullptr, c0);
    EXPECT_EQ(c0, res->get("C1H20000", zorRes::RES_FONT));
    EXPECT_EQ(c0, res->get("c?h20000", zorRes::RES_FONT));

    // Level 0 first, even a pattern match over an exact one at level 1.
    res->add(font("C1H20001", false));
    // The request for C1H20001 has an exact match outside the spool and only a pattern match,
    // C2H20001, inside it. The inline one wins because level 0 is searched completely before level
    // 1.
    zorAFPFont* spool = font("C2H20001", true);
    res->add(spool);
    EXPECT_EQ(spool, res->get("C1H20001", zorRes::RES_FONT));

    // Of two pattern matches the later one; an exact match beats both.
    res->add(font("C3H20002", false));
    // C3H20002 and C4H20002 both fit a request for C5H20002, and the one added later, C4H20002, is
    // returned. Once C5H20002 itself is added, the same request returns that one.
    zorAFPFont* later = font("C4H20002", false);
    res->add(later);
    EXPECT_EQ(later, res->getResource("C5H20002", zorRes::RES_FONT, nullptr));
    zorAFPFont* exact = font("C5H20002", false);
    res->add(exact);
    EXPECT_EQ(exact, res->getResource("C5H20002", zorRes::RES_FONT, nullptr));

    // Longer names never match by pattern; names of no list are not pooled.
    res->add(font("C0LONGNAME", false));
    EXPECT_EQ(nullptr, res->getResource("C1LONGNAME", zorRes::RES_FONT, nullptr));
    // The prefix of this name belongs to no list, so add does not take the font over and the test
    // has to delete it. The lookup gives null here, not a placeholder.
    zorAFPFont* stray = font("Z0H20000", false);
    res->add(stray);
    EXPECT_EQ(nullptr, res->get("Z0H20000", zorRes::RES_FONT));
    delete stray;

    // remove deletes exactly the matching resource and keeps the index true.
    EXPECT_TRUE(res->remove(exact));
    // With the exact font removed, the request falls back to the pattern match C4H20002. `exact`
    // has been deleted by remove and must not be used from here on.
    EXPECT_EQ(later, res->getResource("C5H20002", zorRes::RES_FONT, nullptr));
    // This font lives on the stack and was never added, so remove has to report false and leave
    // the object alone.
    zorAFPFont other;
    other.setName("C9NOTHERE");
    EXPECT_FALSE(res->remove(&other));
}

// In most rows the id is the last four characters without leading zeros: T1V10500 gives 0500 and
// then 500, T1GIG500 keeps G500. T1AB12SS gives its third to sixth characters instead. T1000000
// has nothing left after the zeros, and T10500 and DEFAULT yield no id.
TEST_F(zorGlobalResTest, CodePagePlaceholdersTakeTheirCPGIDFromTheName)
{
    struct Case {
        const char* name;
        const char* cpgid;
    };
    const Case cases[] = {{"T1001141", "1141"}, {"T1GI0361", "361"}, {"T1GIG500", "G500"},
                          {"T1000000", ""},     {"DEFAULT", ""},      {"T10500", ""},
                          {"T1V10500", "500"},  {"T1AB12SS", "AB12"}};
    for (const Case& c : cases) {
        zorCodePage* cp = dynamic_cast<zorCodePage*>(res->get(c.name, zorRes::RES_CODEPAGE));
        ASSERT_NE(nullptr, cp) << c.name;
        // A null CPGID is compared as an empty string, so the rows without an id accept either
        // form.
        EXPECT_STREQ(c.cpgid, cp->getCPGID() ? cp->getCPGID() : "") << c.name;
        EXPECT_FALSE(cp->isFound());
    }
    // The cache maps a name once, whatever its case.
    EXPECT_EQ(res->getCodePage("T1V10500"), res->getCodePage("t1v10500"));
}

// The alias turns the request for O1FIRST into physical name OHASH1, which reaches both the
// placeholder and the parser. After the file end the same request must go to the parser again, now
// without a physical name. Only the code page from getCodePage survives, as the same object.
TEST_F(zorGlobalResTest, FileEndDropsResourcesAndAliasesButKeepsTheCache)
{
    res->add(font("C0H20000", false));
    zorCodePage* cached = res->getCodePage("T1V10500");
    pool->getIni()->setZORNOP(true);
    zorOverlayAliasName* alias = new zorOverlayAliasName();
    alias->setResourceName("O1FIRST");
    alias->setAliasName("OHASH1");
    pool->getResourceNameMapper()->addAliasName(alias);
    EXPECT_STREQ("OHASH1", res->get("O1FIRST", zorRes::RES_OVERLAY)->getPhysicalName());
    EXPECT_EQ("OHASH1", parser->lastPhysical);

    // Pointers to pooled resources from before this call must not be used after it; `cached` is
    // the exception the test checks.
    res->deleteSpoolGlobalResList();
    EXPECT_EQ(0, res->getCount());
    EXPECT_EQ(cached, res->getCodePage("T1V10500"));
    // The next file does not inherit the aliases of the one before.
    EXPECT_STREQ("O1FIRST", res->get("O1FIRST", zorRes::RES_OVERLAY)->getPhysicalName());
    EXPECT_EQ("", parser->lastPhysical);
}

TEST_F(zorGlobalResTest, MediumMapsComeWithTheirFormDefinition)
{
    FormDefParser* forms = new FormDefParser();
    pool->setFormDefParser(forms);
    // This entry says that form definition F1FORM holds M1MAP and M2MAP. A request for M1MAP
    // therefore makes the pool parse F1FORM, and the parser adds the map as a side effect. The
    // line is passed as a heap copy which the test does not free.
    pool->getIni()->addFormdef(strdup("F1FORM=M1MAP,M2MAP"));
    zorRes* m1 = res->get("M1MAP", zorRes::RES_MEDIUMMAP);
    ASSERT_NE(nullptr, m1);
    EXPECT_TRUE(m1->isFound());
    EXPECT_STREQ("F1FORM", dynamic_cast<zorMediumMap*>(m1)->getFormdefName());
    EXPECT_TRUE(res->getResource("F1FORM", zorRes::RES_FORMDEF, nullptr)->isFound());
    // The form definition is loaded and lacks M2MAP: nothing, not even E084.
    pool->getIni()->setStrict(true);
    EXPECT_EQ(nullptr, res->get("M2MAP", zorRes::RES_MEDIUMMAP));
    pool->getIni()->setStrict(false);
    // Without a [FORMDEF] line the parser is asked for the medium map's name.
    zorRes* m3 = res->get("M3MAP", zorRes::RES_MEDIUMMAP);
    ASSERT_NE(nullptr, m3);
    EXPECT_FALSE(m3->isFound());
    // F1FORM appears once although M2MAP also belongs to it, so a loaded form definition is not
    // parsed again for a map it lacks.
    EXPECT_EQ("F1FORM,M3MAP,", forms->asked);
}

// The pool keeps the position between calls. After M3 comes one null, and the next call begins at
// M1 again, so a loop must stop at the first null or it would run round for ever. A kind with no
// resources gives null at once.
TEST_F(zorGlobalResTest, MediumMapsIterateInOrderAndStartAgain)
{
    for (const char* name : {"M1", "M2", "M3"})
        res->add(new zorMediumMap(name));
    EXPECT_STREQ("M1", res->getFirstRes(zorRes::RES_MEDIUMMAP, zorResParser::PROCESS_LEVEL)->getName());
    EXPECT_STREQ("M2", res->getNextRes(zorRes::RES_MEDIUMMAP, zorResParser::PROCESS_LEVEL)->getName());
    EXPECT_STREQ("M3", res->getNextRes(zorRes::RES_MEDIUMMAP, zorResParser::PROCESS_LEVEL)->getName());
    EXPECT_EQ(nullptr, res->getNextRes(zorRes::RES_MEDIUMMAP, zorResParser::PROCESS_LEVEL));
    EXPECT_STREQ("M1", res->getNextRes(zorRes::RES_MEDIUMMAP, zorResParser::PROCESS_LEVEL)->getName());
    EXPECT_EQ(nullptr, res->getFirstRes(zorRes::RES_OVERLAY, zorResParser::PROCESS_LEVEL));
}

// Only code pages are selected by the log level, so the overlay must leave no trace, not even a
// "None" line. The code page is not inline and shows in the process listing; "CDP:None" is then
// the one line from the spool listing. The short forms are printed once although requested twice.
TEST_F(zorGlobalResTest, ListingOfCodePagesOnly)
{
    openLog("CDP,");
    res->get("T1V10500", zorRes::RES_CODEPAGE);
    res->add(new zorResOverlay("O1LISTED"));
    res->printShortForms();
    res->printShortForms();
    res->printProcessResourceInfo();
    res->printSpoolResourceInfo();
    std::string text = logText();
    // Continuation lines start under the "Attributes" heading: 7 characters up to "Name", 13 up to
    // "Inline" and 8 more make 28.
    const std::string blanks(28, ' ');
    // Counting occurrences, instead of just searching, is what catches a heading or row printed
    // twice.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(1u, count("Expansion of shortforms used in Global Resource Listing:"));
    EXPECT_EQ(1u, count("CDP:   Name         Inline  Attributes"));
    EXPECT_EQ(1u, count("T1V10500(*)  No      CPGID=500"));
    EXPECT_EQ(1u, count(blanks + "Filled from mapping def=Yes"));
    EXPECT_EQ(1u, count(blanks + "CPFileName=" VMR_TEST_DATA_DIR "/codepages/500.cp"));
    EXPECT_EQ(1u, count(blanks + "Encoding=ANSI"));
    EXPECT_EQ(1u, count("CDP:None"));
    EXPECT_EQ(0u, count("OLY:None"));
    EXPECT_EQ(0u, count("OLY:   Name"));
    EXPECT_EQ(0u, count("O1LISTED"));
}

TEST_F(zorGlobalResTest, ResourcesWrappedUnderAnotherNameAreFoundByIt)
{
    // A resource group wraps container OC000001 in Begin Resource RES00001;
    // the page includes RES00001.
    zorResObjectContainer* c = new zorResObjectContainer("OC000001");
    // The second name is set before add. The container is then found under both names, in either
    // case.
    c->setAliasName("RES00001");
    c->setInline(true);
    c->setFound(true);
    res->add(c);
    EXPECT_EQ(c, res->getResource("RES00001", zorRes::RES_OBJECTCONTAINER, nullptr));
    EXPECT_EQ(c, res->getResource("oc000001", zorRes::RES_OBJECTCONTAINER, nullptr));
    // A resource of the wrapper's own name added first keeps that name.
    zorResObjectContainer* other = new zorResObjectContainer("RES00002");
    other->setInline(true);
    res->add(other);
    // RES00002 is already the real name of `other`, so this container's second name must not
    // displace it in the lookup.
    zorResObjectContainer* wrapped = new zorResObjectContainer("OC000002");
    wrapped->setAliasName("RES00002");
    wrapped->setInline(true);
    res->add(wrapped);
    EXPECT_EQ(other, res->getResource("RES00002", zorRes::RES_OBJECTCONTAINER, nullptr));
}

// The font name is built from the kind and the height in hexadecimal: kind 1 with height 120 gives
// F1TT0078, since 120 is 0x78, and kind 2 gives F1TC0078. Height and width are stored times ten,
// 120 and 60 becoming 1200 and 600. An unsupported kind or a null container name gives null.
TEST_F(zorGlobalResTest, FontsOfObjectContainers)
{
    for (const char* name : {"TTFONE", "TTFTWO"}) {
        zorResObjectContainer* c = new zorResObjectContainer(name);
        c->setInline(true);
        c->setFound(true);
        res->add(c);
    }
    zorAFPFont* one = dynamic_cast<zorAFPFont*>(res->getDataObjectFont("TTFONE", 1, 120, 60));
    ASSERT_NE(nullptr, one);
    EXPECT_STREQ("F1TT0078", one->getName());
    EXPECT_EQ(1200, one->getHeight());
    EXPECT_EQ(600, one->getWidth());
    EXPECT_TRUE(one->isDataObject());
    // An identical request returns the existing font instead of building a second one.
    EXPECT_EQ(one, res->getDataObjectFont("TTFONE", 1, 120, 60));
    // Two containers of one height: two fonts, each with its own program.
    zorAFPFont* two = dynamic_cast<zorAFPFont*>(res->getDataObjectFont("TTFTWO", 1, 120, 60));
    // The container is not part of a name made from kind and height, so a search by that name
    // alone would hand TTFTWO the font of TTFONE. The font data must point to the container asked
    // for.
    ASSERT_NE(nullptr, two);
    EXPECT_NE(one, two);
    EXPECT_EQ(res->getResource("TTFTWO", zorRes::RES_OBJECTCONTAINER, nullptr), two->getFontData());
    EXPECT_STREQ("F1TC0078", res->getDataObjectFont("TTFONE", 2, 120, 60)->getName());
    EXPECT_EQ(nullptr, res->getDataObjectFont("TTFONE", 3, 120, 60));
    EXPECT_EQ(nullptr, res->getDataObjectFont(nullptr, 1, 120, 60));
}

TEST_F(zorGlobalResTest, ImagesCellsAndScriptPagesAreShared)
{
    zorImageObject* image = new zorImageObject();
    image->setUniqueImgName("IMG0001");
    res->addImage(image);
    EXPECT_EQ(image, res->getImage("img0001"));
    EXPECT_EQ(nullptr, res->getImage("IMG0002"));

    zorCell* cell = new zorCell();
    cell->setCellSize(tagSIZE{8, 16});
    cell->setFillRectWidth(80);
    cell->setFillRectHeight(160);
    // The buffer comes from new[] and is zeroed by the empty parentheses. Its length, 16, is part
    // of what getCell compares: the same sizes with length 17 find nothing.
    cell->setData(new unsigned char[16](), 16);
    res->addCell(cell);
    EXPECT_EQ(cell, res->getCell(tagSIZE{8, 16}, tagSIZE{80, 160}, 16));
    EXPECT_EQ(nullptr, res->getCell(tagSIZE{8, 16}, tagSIZE{80, 160}, 17));

    res->addPageToSFGlobalList(new zorPtocaPage());
    EXPECT_EQ(nullptr, res->getPageFromSFGlobalList(1, "P1"));

    // The images and cells are dropped together with the spool's resources, so `image` and `cell`
    // must not be used after this line.
    res->deleteSpoolGlobalResList();
    EXPECT_EQ(nullptr, res->getImage("IMG0001"));
    EXPECT_EQ(nullptr, res->getCell(tagSIZE{8, 16}, tagSIZE{80, 160}, 16));
}

// The id "12" alone identifies the font: later calls with other names and styles return the same
// object. The first call gives size 0, so the height stays 0 until a call supplies one; 10.5 is
// then stored as 10, without its fraction.
TEST_F(zorGlobalResTest, FontsOfPdfInput)
{
    zorAFPFont* f = res->getFontResource("12", "Helvetica-Bold", "Helvetica", true, false, 0, true);
    ASSERT_NE(nullptr, f);
    EXPECT_TRUE(f->isPDFFont());
    EXPECT_TRUE(f->isInline());
    EXPECT_EQ(0, f->getHeight());
    EXPECT_EQ(f, res->getFontResource("12", "x", "y", false, false, 0, true));
    EXPECT_EQ(f, res->getFontResource("12", "x", "y", false, false, 10.5f, true));
    EXPECT_EQ(10, f->getHeight());
}

// Each list numbers its own entries, the global one from 1001 and the document one from 501.
// Lookups in the global list follow the second-character rule, so C1SCRIPT finds C0SCRIPT, but the
// resource type must match too.
TEST_F(zorGlobalResTest, ScriptListsGiveIdsAndKeepUsedResources)
{
    zorAFPFont* a = font("X0SCRIPT", false);
    zorAFPFont* b = font("C0SCRIPT", false);
    res->addResourceToSFGlobalList(a);
    res->addResourceToSFGlobalList(b);
    zorAFPFont* c = font("X0DOC", false);
    res->addResourceToSFDocumentList(c);
    EXPECT_EQ(1001, a->getId());
    EXPECT_EQ(1002, b->getId());
    EXPECT_EQ(501, c->getId());
    EXPECT_EQ(b, res->getResourceFromSFGlobalList("C1SCRIPT", zorRes::RES_FONT));
    EXPECT_EQ(nullptr, res->getResourceFromSFGlobalList("C0SCRIPT", zorRes::RES_OVERLAY));

    zorAFPFont* used = font("X1DOC", false);
    // The raised reference count is what keeps this font through the reset. X0DOC and X2DOC, whose
    // counts are left alone, are dropped, so `c` is not to be used afterwards.
    used->setReferenceCount(2);
    res->addResourceToSFDocumentList(used);
    res->addResourceToSFDocumentList(font("X2DOC", false));
    res->resetSFDocumentList();
    ASSERT_EQ(1, res->getSFDocumentList()->getCount());
    EXPECT_EQ(used, res->getSFDocumentList()->getElementAt(0));
    // A font added after the reset goes behind the one that was kept, at index 1.
    zorAFPFont* after = font("X3DOC", false);
    res->addResourceToSFDocumentList(after);
    EXPECT_EQ(after, res->getSFDocumentList()->getElementAt(1));
}

TEST_F(zorGlobalResTest, ScriptCodedFontsComeWithTheirPair)
{
    // Both pointers start as null, so the checks below prove that the call filled them even though
    // the coded font itself is not found.
    _zorCSAndCPReference pair = {nullptr, nullptr};
    // A coded font of the built-in table (character set C?H20000).
    zorAFPFont* f = res->getCodedFont("X0H2100A", &pair, true);
    ASSERT_NE(nullptr, f);
    EXPECT_FALSE(f->isFound());
    ASSERT_NE(nullptr, pair.charSet);
    ASSERT_NE(nullptr, pair.codePage);
    // The font and the pair refer to one and the same code page object, so neither may be treated
    // as a separate copy.
    EXPECT_EQ(pair.codePage, f->getMappedCodePage());
    EXPECT_EQ(0, res->getCount()); // nothing went into the pool's lists
    // The second call returns the same font although the pool's count is 0: it is remembered
    // outside the lists that getCount covers.
    EXPECT_EQ(f, res->getCodedFont("X0H2100A", &pair, true));
}

TEST_F(zorGlobalResTest, CharacterSetAndCodePagePairs)
{
    res->add(font("C0H20000", false));
    _zorCSAndCPReference pair = {nullptr, nullptr};
    // C1H20000 is resolved to the pooled C0H20000 by the second-character rule. The call also
    // writes the code page's name into that shared font.
    res->getCharSetAndCodePage("C1H20000", "T1V10500", &pair, 0, nullptr, 0, 0);
    EXPECT_EQ(res->getResource("C0H20000", zorRes::RES_FONT, nullptr), pair.charSet);
    ASSERT_NE(nullptr, pair.codePage);
    EXPECT_STREQ("T1V10500", pair.charSet->getCodePageName());
    EXPECT_FALSE(pair.charSet->isCodePageFound());

    // The pair still holds the results of the previous call. Getting null twice shows that a
    // failed character set clears both members, even though the code page itself was available a
    // moment ago.
    res->getCharSetAndCodePage("N0NOLIST", "T1V10500", &pair, 0, nullptr, 0, 0);
    EXPECT_EQ(nullptr, pair.charSet);
    EXPECT_EQ(nullptr, pair.codePage);
}

TEST_F(zorGlobalResTest, FontListingShowsAliases)
{
    zorAFPFont f;
    f.setName("C0F1");
    f.setAfpFontName("F1");
    f.addAliasName("A1", "A1.PFB");
    f.addAliasName("A2", nullptr);
    // toString returns an array from new[] that belongs to the caller, so the text is copied
    // before it is released with delete[].
    char* text = f.toString();
    std::string row(text);
    delete[] text;
    // An alias with a file is shown as name:file, one added with a null file as the bare name.
    EXPECT_NE(std::string::npos, row.find("AliasNameList=(F1=A1:A1.PFB,A2)\r\n")) << row;
    EXPECT_NE(std::string::npos, row.find("No      TypeFaceName=NULL")) << row;
}

class zorGlobalResMappingTest : public zorGlobalResTest
{
protected:
    // Directory and file name are set before load, which finds the file through them. The
    // temporary stream is closed at the end of its statement, so the text is complete on disk by
    // then. A failing ASSERT leaves only this helper; the calling test goes on.
    void load(const std::string& text)
    {
        pool->getIni()->setDefaultCodePagePath(dir);
        pool->getIni()->setMappingDefFileName("mapping.def");
        std::ofstream(path("mapping.def"), std::ios::binary) << text;
        ASSERT_EQ(1, pool->getMappingDef()->load());
    }
    // The list pointer may be null when a font has no aliases, which gives an empty string.
    // Otherwise each name is followed by a comma, so one comparison checks names, number and
    // order.
    static std::string aliases(zorAFPFont& f)
    {
        std::string names;
        for (zorNode<zorAliasFont>* n = f.getAliasNamesList() ? f.getAliasNamesList()->getFirst() : nullptr; n;
             n = n->getNextNodePtr())
            names += std::string(n->getInfo()->getName()) + ",";
        return names;
    }
};

TEST_F(zorGlobalResMappingTest, FontSectionsAndInputFontAliasesCompleteFonts)
{
    pool->getIni()->setOutputFormat(32); // PDF: [PDFFONT] and [FONT]
    load("[PDFFONT]\n"
         "Helvetica=Arial:arial.pfb,Sans\n"
         "[INPUT FONT ALIASES]\n"
         "Times*=Serif,Roman\n");
    // A script's font name takes the output font and its aliases.
    zorAFPFont script;
    // Setting the script name is enough to trigger the mapping. The first output font, Arial,
    // becomes the font's name and also heads its alias list; its file name is not part of the
    // alias.
    script.setSFFontName("Helvetica");
    EXPECT_STREQ("Arial", script.getAfpFontName());
    EXPECT_EQ("Arial,Sans,", aliases(script));

    zorFileFontMapper* mapper = pool->getFileFontMapper();
    zorAFPFont input;
    input.setAfpFontName("Times Bold");
    mapper->fillFromMappingDef(&input, 0x10); // selects nothing
    EXPECT_EQ("", aliases(input));
    // The second argument selects which sections are applied. With 0x20 the entry "Times*" matches
    // "Times Bold" by its wildcard and adds the aliases, while the font keeps its own name, unlike
    // the script font above.
    mapper->fillFromMappingDef(&input, 0x20);
    EXPECT_EQ("Serif,Roman,", aliases(input));
    EXPECT_STREQ("Times Bold", input.getAfpFontName());

    // AFP coded output chooses AFP font resources instead.
    pool->getIni()->setOutputFormat(1);
    pool->getIni()->setCodedOutput(true);
    zorAFPFont coded;
    coded.setSFFontName("Helvetica");
    EXPECT_STREQ("Helvetica", coded.getAfpFontName());
}

// A handle must match the font's own height and width as well as the rotation, code page and
// typeface passed in. The first entry differs only in its height of 100 and comes before the right
// one, so ignoring the height would return it. Names are compared without regard to case, and a
// null code page name matches nothing.
TEST_F(zorGlobalResMappingTest, FontHandlesMatchSizeRotationAndNames)
{
    zorAFPFont f;
    f.setHeight(120);
    f.setWidth(60);
    EXPECT_EQ(nullptr, f.getFontHandle(0, false, "T1V10500", "Times"));
    struct
    {
        int height;
        unsigned short rotation;
        const char* typeFace;
    } handles[] = {{100, 0, "Times"}, {120, 90, "Times"}, {120, 0, "Times"}, {120, 0, "Arial"}};
    zorFontHandle* made[4];
    for (int i = 0; i < 4; ++i)
    {
        made[i] = new zorFontHandle();
        made[i]->setFontHeight(handles[i].height);
        made[i]->setFontWidth(60);
        made[i]->setRotation(handles[i].rotation);
        made[i]->setTypeFaceName(handles[i].typeFace);
        made[i]->setCodePageName("T1V10500");
        // The handle passes to the font and is not deleted by the test; `made` only keeps the
        // pointers for comparison.
        f.addFontHandle(made[i]);
    }
    EXPECT_EQ(made[2], f.getFontHandle(0, true, "t1v10500", "TIMES"));
    EXPECT_EQ(made[1], f.getFontHandle(90, false, "T1V10500", "Times"));
    EXPECT_EQ(made[3], f.getFontHandle(0, false, "T1V10500", "Arial"));
    EXPECT_EQ(nullptr, f.getFontHandle(0, false, "T1V10273", "Times"));
    EXPECT_EQ(nullptr, f.getFontHandle(0, false, nullptr, "Times"));
}

TEST_F(zorGlobalResMappingTest, CharacterSetFromAFontMetricRecord)
{
    // Rendering mode 1 and a record holding the code page: the font comes
    // from the record, without a library read.
    pool->getIni()->setZFM(true);
    load("[CHARSET RENDERING]\nC0H20000=1,2\n");
    // The record has to be complete and registered before the lookup below. Its header, the code
    // page name and the version are set by hand in place of a file, and the header and record are
    // handed over, not deleted here.
    zorToviFontMetric* record = new zorToviFontMetric();
    record->setVersion("ZOR V1.0");
    record->setName("C0H20000");
    _zorFontMetricHeader* header = new _zorFontMetricHeader();
    std::strcpy(header->typeFaceName, "Arial");
    // Copies the eight characters without a terminating null, unlike the strcpy fields around it.
    std::memcpy(header->fgidName, "00002304", 8);
    std::strcpy(header->fontWeight, "BOLD");
    // Weight and slant are text in the header; "BOLD" and "on" are what later make isBold and
    // isItalic true.
    std::strcpy(header->italic, "on");
    header->height = 120;
    header->resolution = 1440;
    record->setHeader(header);
    record->addMappedCodePageName("T1V10500");
    pool->getGlobalZFM()->addToviFontMetric(record);

    _zorCSAndCPReference pair = {nullptr, nullptr};
    res->getCharSetAndCodePage("C0H20000", "T1V10500", &pair, 0, nullptr, 0, 0);
    ASSERT_NE(nullptr, pair.charSet);
    ASSERT_NE(nullptr, pair.codePage);
    zorAFPFont* f = pair.charSet;
    EXPECT_TRUE(f->isFound());
    EXPECT_TRUE(f->doesFontMetricExist());
    EXPECT_EQ(record, f->getFontMetricRef());
    EXPECT_STREQ("Arial", f->getFontTypeFaceName());
    EXPECT_STREQ("00002304", f->getFGIDName());
    EXPECT_TRUE(f->isBold());
    EXPECT_TRUE(f->isItalic());
    EXPECT_EQ(120, f->getHeight());
    EXPECT_EQ(1440, f->getFontResolution());
    EXPECT_TRUE(pair.codePage->isFound());
    EXPECT_EQ(pair.codePage, f->getMappedCodePage());
    EXPECT_EQ(f, res->getResource("C0H20000", zorRes::RES_FONT, nullptr));
    EXPECT_EQ(0, parser->calls);
    // The character set and its font group are known to the definition now.
    EXPECT_NE(nullptr, pool->getMappingDef()->getFontGroup("00002304", false));

    // Another code page is not in the record: the usual route.
    _zorCSAndCPReference other = {nullptr, nullptr};
    res->getCharSetAndCodePage("C0H20001", "T1V10273", &other, 0, nullptr, 0, 0);
    // Accepts either outcome, no character set at all or one without a metric record; what must
    // not happen is that the record for C0H20000 gets attached.
    EXPECT_EQ(nullptr, other.charSet == nullptr ? nullptr : other.charSet->getFontMetricRef());
}

} // namespace
