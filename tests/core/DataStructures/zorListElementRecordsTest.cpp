/*
 * Checks that the element records free just what they own when they are deleted, alone or through
 * an owning list. The tests fill records with heap strings and arrays, hand them to zorLinkedList
 * objects built with true, and let destruction do the work. For the resource font and the font
 * representation, two counting subclasses show through a static tally whether the object was
 * deleted. The fixture zeroes both tallies before each test and drops the registry singleton after
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ResFont.h"
#include "zorAFPParserRecords.h"
#include "zorAliasFont.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorPDFFont.h"
#include "zorString.h"
#include "zorUserText.h"

// The records own what their destructors free; the sanitizer build reports a
// leak, a double free or an array freed as a single object.

namespace {

// Copies a literal into an array from new[], terminator included ("F1" takes 3 bytes). The records
// free their strings as arrays, so a literal or a malloc'ed copy must not be put in these fields.
char* newText(const char* s)
{
    char* t = new char[std::strlen(s) + 1];
    std::strcpy(t, s);
    return t;
}

struct CountingRep : zorFontRepresentation {
    // The tally is static so that it can still be read once the object itself is gone.
    static int deaths;
    ZOR_REP_TYPE getType() override { return ZOR_REP_TYPE3; }
    ~CountingRep() override { ++deaths; }
};
int CountingRep::deaths = 0;

struct CountingResFont : zor::ResFont {
    static int deaths;
    ~CountingResFont() override { ++deaths; }
};
int CountingResFont::deaths = 0;

class zorListElementRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static tallies outlive a test, so a count left by an earlier one would add to the next.
        CountingRep::deaths = 0;
        CountingResFont::deaths = 0;
    }
    // Lists print their warnings through the registry; leave none behind.
    void TearDown() override { delete zorGlobalDSPool::getSingleton(); }
};

TEST_F(zorListElementRecordsTest, RecordsWithNothingSetAreDestroyedQuietly)
{
    // A record with nothing set holds no pointers, and deleting it frees
    // nothing (the sanitizer build reports a free of anything else). What a
    // destructor leaves behind is not looked at: the object is gone.
    {
        tagCODEPAGE_USEDCHAR* rec = new tagCODEPAGE_USEDCHAR();
        EXPECT_EQ(3u, rec->embeddingMode);
        EXPECT_EQ(0, rec->fontKind);
        EXPECT_EQ(nullptr, rec->fontRep);
        EXPECT_EQ(nullptr, rec->unicodes);
        EXPECT_EQ(nullptr, rec->widths);
        EXPECT_EQ(nullptr, rec->encoding);
        delete rec;
    }
    {
        tagZOR_PHYSICAL_FONT_FILE_NAME* rec = new tagZOR_PHYSICAL_FONT_FILE_NAME();
        EXPECT_EQ(nullptr, rec->codedFontName);
        EXPECT_EQ(nullptr, rec->resFont);
        delete rec;
    }
    zorLinkedList<_zorCharWidthArray> a(true);
    a.add(new _zorCharWidthArray());
    zorLinkedList<tagCHARSET_RENDERING> b(true);
    b.add(new tagCHARSET_RENDERING());
    zorLinkedList<tagFOCA_FONTNAME> c(true);
    c.add(new tagFOCA_FONTNAME());
    zorLinkedList<tagAFP_FONTNAME> d(true);
    d.add(new tagAFP_FONTNAME());
    zorLinkedList<tagInputFontAlias> e(true);
    e.add(new tagInputFontAlias());
    zorLinkedList<tagGCSGID> f(true);
    f.add(new tagGCSGID());
    zorLinkedList<tagGCGID2UNICODE> g(true);
    g.add(new tagGCGID2UNICODE());
    zorLinkedList<tagZOR_PDFFONT> h(true);
    h.add(new tagZOR_PDFFONT());
    zorLinkedList<_zorUserText> i(true);
    i.add(new _zorUserText());
    zorLinkedList<_vmr_text_chunk> j(true);
    // A length of 4 with null code points must not be believed: the chunk ends with no code points
    // and a length of 0, so nothing later reads four bytes through a null pointer.
    j.add(new _vmr_text_chunk(nullptr, 4, nullptr, 3, -1, nullptr));
    EXPECT_EQ(nullptr, j.getFirst()->getInfo()->codePoints);
    EXPECT_EQ(0, j.getFirst()->getInfo()->codePointsLength);
}

TEST_F(zorListElementRecordsTest, OwningListsFreeWhatTheRecordsHold)
{
    // Two values are given and the language zero-fills the rest, so the whole table can be copied
    // safely.
    const unsigned short widths[_zorCharWidthArray::WIDTH_COUNT] = {500, 600};
    _zorCharWidthArray* w = new _zorCharWidthArray();
    w->setCharWidthArray(0, widths);
    w->setCharWidthArray(3, widths);
    w->setCharWidthArray(4, widths); // no such rotation
    // Index 3 is the last rotation that is stored. The value 600 is still there after the call
    // with index 4, which has to be ignored rather than written behind the table.
    EXPECT_EQ(600, w->widths[3][1]);

    tagAFP_FONTNAME* afp = new tagAFP_FONTNAME();
    afp->key = newText("Times New Roman,12");
    afp->typeFace = newText("Times");

    tagGCGID2UNICODE* gcgid = new tagGCGID2UNICODE();
    gcgid->gcgidName = newText("LA010000");

    tagZOR_PDFFONT* pdfFont = new tagZOR_PDFFONT();
    pdfFont->name = newText("F1");

    // The code points are counted in bytes and the text in characters, hence 4 against 2 for the
    // same two characters.
    const unsigned char codePoints[] = {0x45, 0x41, 0x45, 0x42};
    _vmr_text_chunk* chunk = new _vmr_text_chunk(codePoints, 4, "AB", 2, 1, nullptr);
    EXPECT_STREQ("AB", chunk->text);

    tagZOR_PHYSICAL_FONT_FILE_NAME* physical = new tagZOR_PHYSICAL_FONT_FILE_NAME();
    physical->codedFontName = newText("X0T055");
    physical->charSetName = newText("C0T055");
    physical->codePageName = newText("T1V10500");
    physical->codedFontPhysicalName = newText("x0t055.fnt");
    physical->charSetPhysicalName = newText("c0t055.fnt");
    physical->codePagePhysicalName = newText("t1v10500.cdp");
    physical->resFont = new CountingResFont();

    // Each list is a temporary that dies at the end of its statement and deletes the record just
    // added. The raw pointers dangle from there on, so every check on a record's content has to
    // come before this block.
    zorLinkedList<_zorCharWidthArray>(true).add(w);
    zorLinkedList<tagAFP_FONTNAME>(true).add(afp);
    zorLinkedList<tagGCGID2UNICODE>(true).add(gcgid);
    zorLinkedList<tagZOR_PDFFONT>(true).add(pdfFont);
    zorLinkedList<_vmr_text_chunk>(true).add(chunk);
    zorLinkedList<tagZOR_PHYSICAL_FONT_FILE_NAME>(true).add(physical);
    // The strings leave no trace a test could count; the resource font does, and exactly one
    // deletion is expected.
    EXPECT_EQ(1, CountingResFont::deaths);
}

TEST_F(zorListElementRecordsTest, UsedCharRecordDeletesItsRepresentationOnlyForKindFour)
{
    // Kind 4 hands the representation to the record, kind 5 leaves it with the test. The tally is
    // zeroed in each round because SetUp() runs once for both.
    for (int kind : {4, 5}) {
        SCOPED_TRACE(kind);
        CountingRep::deaths = 0;
        CountingRep* rep = new CountingRep();
        tagCODEPAGE_USEDCHAR* rec = new tagCODEPAGE_USEDCHAR();
        rec->fontKind = kind;
        rec->fontRep = rep;
        rec->gcgidName[0x41] = newText("LA020000");
        // The record points at itself here, so a destructor that deleted its metrics would free
        // the same record a second time.
        rec->charMetrics[0x41] = rec; // referred to only
        rec->unicodes = new int[256]();
        rec->widths = new unsigned short[256]();
        rec->encoding = new zorString("WinAnsiEncoding");
        delete rec;
        EXPECT_EQ(kind == 4 ? 1 : 0, CountingRep::deaths);
        // With kind 5 the record has left the representation alone, so the test still owns it and
        // must free it. With kind 4 it is already gone.
        if (kind != 4)
            delete rep;
    }
}

TEST_F(zorListElementRecordsTest, AliasListsGoWithTheirRecordAsTheirOwnModeSays)
{
    // One alias passes through both records. The referring record has to go first: once the owning
    // list has been deleted, the pointer is no longer valid.
    zorAliasFont* shared = new zorAliasFont("Helvetica", "helv.pfb");
    {
        tagFOCA_FONTNAME* referring = new tagFOCA_FONTNAME();
        // The record deletes the list object itself; the list's false mode is what keeps the alias
        // alive.
        referring->aliasList = new zorLinkedList<zorAliasFont>(false);
        referring->aliasList->add(shared);
        delete referring; // the alias belongs to another owner and stays
    }
    EXPECT_STREQ("helv.pfb", shared->getPFBName());

    tagInputFontAlias* owning = new tagInputFontAlias();
    owning->aliasList = new zorLinkedList<zorAliasFont>(true);
    owning->aliasList->add(shared);
    owning->aliasList->add(new zorAliasFont("Arial", nullptr));
    delete owning; // both aliases go with the owning list
}

// The include record owns nothing: its name lives in the record, bounded to
// eight characters whatever text is set, and an owning list deletes records
// with names set without freeing anything else (the sanitizer build watches).
TEST_F(zorListElementRecordsTest, ResourceObjectIncludeKeepsItsNameInTheRecord)
{
    _zorResourceObjectInclude inc;
    EXPECT_EQ(0, inc.objectType);
    EXPECT_EQ(0, inc.xOrigin);
    EXPECT_EQ(0, inc.yOrigin);
    EXPECT_EQ(0, inc.orientation);
    // The field is nine bytes, eight characters and a terminator. The whole field is compared, so
    // stray bytes behind the terminator would show as well.
    EXPECT_EQ(std::string(9, '\0'), std::string(inc.name, sizeof inc.name));

    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"O1OVLY", "O1OVLY"},
        {"S1SEGMENT9", "S1SEGMEN"},
        {"O1", "O1"}, // after a longer name: no tail of it stays
        {"", ""},
        {nullptr, ""},
    };
    // Fills all eight characters first, so that the shorter names that follow have something to
    // clear. After "S1SEGMEN", setting "O1" must leave two letters and seven zero bytes.
    inc.setName("O1LONGER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        inc.setName(c.text);
        std::string expected(c.name);
        // Pads the expected name with zeros to the field's size, as a plain string comparison
        // would stop at the first terminator.
        expected.resize(sizeof inc.name, '\0');
        EXPECT_EQ(expected, std::string(inc.name, sizeof inc.name));
    }

    zorLinkedList<_zorResourceObjectInclude> includes(true);
    for (const char* name : {"O1OVLY", "S1SEG"}) {
        _zorResourceObjectInclude* r = new _zorResourceObjectInclude();
        r->setName(name);
        r->objectType = 0xDF;
        r->xOrigin = 100;
        includes.add(r);
    }
    EXPECT_STREQ("S1SEG", includes.getLast()->getInfo()->name);
    includes.removeAll();
    EXPECT_EQ(0, includes.getCount());
}

TEST_F(zorListElementRecordsTest, UserTextDeletesItsObjectList)
{
    _zorUserText* text = new _zorUserText();
    // The list is empty, so what is at stake is the list object itself, which would leak if the
    // record did not delete it.
    text->objectList = new zorLinkedList<zorGraphicObject>(true);
    delete text;

    // The same destructor now runs with no object list set, reached through removeAll() instead of
    // a direct delete.
    zorLinkedList<_zorUserText> list(true);
    list.add(new _zorUserText());
    list.removeAll();
    EXPECT_EQ(0, list.getCount());
}

} // namespace
