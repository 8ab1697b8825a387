// Input and output font blocks of the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "FontResource.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"

namespace {

// An AFP font representation, or for kind 9 one of a font of PDF input.
zorIPSFontRepresentation* rep(int kind, unsigned char patTech, const char* typeFace = nullptr)
{
    // The caller gets a raw pointer and, in these tests, always passes it straight to
    // setIPFontRepresentation; nothing here deletes it afterwards.
    zorIPSFontRepresentation* r = nullptr;
    if (kind == ZOR_REP_PDF)
        r = new zorPDFFontRepresentation();
    else
        r = new zorAFPFontRepresentation();
    // The AFP input tests pass 5 and expect the RF item; the PDF input test passes 0.
    r->setPatTechId(patTech);
    // A null type face is handed on as it is. codedFont() relies on this to leave the coded font
    // without a face of its own.
    r->setAFPTypeFaceName(typeFace);
    return r;
}

// Gives each test a temporary folder, the pool singleton and a log opened at level FONT. A test
// logs through the pool's log stream, then compares the whole file through written(), so a changed
// blank or separator fails it. TearDown runs before the members are destroyed, so text and the
// font in owned outlive the pool.
class zorFontLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/zorFontLogTestXXXXXX";
        dir = mkdtemp(tmpl);
        pool = zorGlobalDSPool::getSingleton();
        ini = pool->getIni();
        log = pool->getLogStream();
        // Tests of other outputs call setOutputFormat again after this; the format is looked at
        // when a line is logged, not when the log is opened.
        ini->setOutputFormat(32); // PDF
        // Comes last because openLog needs both dir and log.
        openLog("FONT");
    }
    void TearDown() override
    {
        // Deleting the singleton also ends the use of ini and log, which were only borrowed from
        // it. SetUp asks for the singleton again, so options changed by one test are not meant to
        // reach the next.
        delete zorGlobalDSPool::getSingleton();
        std::string cmd = "rm -rf '" + dir + "'";
        // ADD_FAILURE records the problem without leaving the function.
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << dir;
    }

    void openLog(const char* level)
    {
        // The log may still be open from SetUp, so it is closed before the level and the file are
        // set. A second call must start with an empty file: the mask test reopens the log and
        // expects no text.
        log->close();
        log->setLogLevel(level);
        log->open("font.log", dir.c_str());
    }

    // Everything written since the log was opened.
    std::string written()
    {
        // Closing first brings buffered text into the file. The log stays closed afterwards, so a
        // test that wants to log again has to call openLog.
        log->close();
        std::ifstream in(dir + "/font.log", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // A coded font X0TIMES over the character set C0TIMES of the pool.
    zorAFPFont* codedFont(bool charSetFound)
    {
        // The representation first: the font's attributes live in it.
        zorAFPFont* cs = new zorAFPFont();
        // Only this representation carries the face Times. An expected TF=Times for the coded font
        // therefore shows that the face was taken from the character set.
        cs->setIPFontRepresentation(rep(0, 5, "Times"));
        cs->setName("C0TIMES");
        cs->setCharacterSetName("C0TIMES");
        // False makes the log put (*) after the character set name.
        cs->setCharSetFound(charSetFound);
        // Heights are in tenths of a point: 120 appears as S=12.00.
        cs->setOriginalFontHeight(120);
        // The pool keeps the pointer, so the character set does not go into owned.
        pool->getGlobalRes()->add(cs);

        zorAFPFont* font = new zorAFPFont();
        font->setIPFontRepresentation(rep(0, 5));
        font->setCodedFontName("X0TIMES");
        font->setCharacterSetName("C0TIMES");
        font->setCodedFontFound(true);
        // The fixture owns the font and the returned pointer is borrowed. A second call in the
        // same test would delete the first font.
        owned.reset(font);
        return font;
    }

    std::string dir;
    zorGlobalDSPool* pool = nullptr;
    zorIni* ini = nullptr;
    zorLogStream* log = nullptr;
    zorTextObject text;
    std::unique_ptr<zorAFPFont> owned;
};

// With no mapped resource the block names the coded font and the character set. Each block starts
// with a line break and its marker, so even the first one is preceded by an empty line.
TEST_F(zorFontLogTest, AfpInputFontWithFoundCodedFontAndCharacterSet)
{
    log->logInputFontDetails(&text, nullptr, codedFont(true));
    EXPECT_EQ(written(), "\n==>CF=X0TIMES, CS=C0TIMES, TF=Times, W=M, S=12.00, RF");
    EXPECT_FALSE(log->isInputFont());
}

// The code page item appears only because a name is set here; the test before has none. No such
// code page is added to the pool, so its name gets the (*) mark as well.
TEST_F(zorFontLogTest, AfpInputFontWithMissingCharacterSetIsMarked)
{
    zorAFPFont* font = codedFont(false);
    font->setCodePageName("T1V10500");
    log->logInputFontDetails(&text, nullptr, font);
    EXPECT_EQ(written(),
              "\n==>CF=X0TIMES, CS=C0TIMES(*), TF=Times, W=M, S=12.00, RF, CP=T1V10500(*)");
}

// With the FGID flag set, the CF and CS items give way to a CPGID item. The size comes from the
// mapping too: its height of -1 gives S=10.00(D), although the character set has 120.
TEST_F(zorFontLogTest, AfpInputFontMappedByFgid)
{
    zorAFPFont* font = codedFont(true);
    zorMappedRes mapped;
    mapped.setFGIDFont(true);
    zorMapCodedFont* mcf = new zorMapCodedFont();
    mcf->setCPGID("500");
    mcf->setFontHeight(-1);
    mapped.setMapCodedFont(mcf);
    log->logInputFontDetails(&text, &mapped, font);
    EXPECT_EQ(written(), "\n==>TF=Times, W=M, S=10.00(D), RF, CPGID=500");
}

// The expected text ends with a second marker. It belongs to the call without a text object, which
// writes the marker and then stops.
TEST_F(zorFontLogTest, AfpInputFontWithoutCharacterSetResource)
{
    zorAFPFont font;
    font.setIPFontRepresentation(rep(0, 5));
    font.setCodedFontName("X0NONE");
    // The pool gives a placeholder for any missing "C" name; a character set
    // name of no list has no resource at all.
    font.setCharacterSetName("N0NONE");
    log->logInputFontDetails(&text, nullptr, &font);
    log->logInputFontDetails(nullptr, nullptr, &font); // no text object: nothing
    EXPECT_EQ(written(), "\n==>CharacterSet resource is NULL\n==>");
}

TEST_F(zorFontLogTest, DeveloperTraceLinesFrameTheAfpBlocks)
{
    // Bit 1 turns the trace lines on; the OR leaves other test bits as they are.
    ini->devTestLevel |= 1;
    zorAFPFont* font = codedFont(true);
    ::testing::internal::CaptureStderr();
    log->logInputFontDetails(&text, nullptr, font);
    log->logInputFontDetails(nullptr, nullptr, font); // ends before anything: no End line
    // Two calls give three lines: Begin and End for the full block, then a Begin alone for the
    // call that returned early.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[zorLogStream]: (Begin): logAFPInputFont\n"
              "[zorLogStream]: (End): logAFPInputFont\n"
              "[zorLogStream]: (Begin): logAFPInputFont\n");
}

// The weight letters come in the order B, L, I, and M stands when none is set, so all three flags
// give BLI. A height of 120 gives 12.00, 0 gives 0.10 and -1 gives 10.00(D). The null font adds
// nothing, so four calls leave three groups.
TEST_F(zorFontLogTest, WeightAndSizeRules)
{
    zorAFPFont font;
    struct {
        bool bold, light, italic;
        int height;
    } cases[] = {{false, false, false, 120}, {true, false, true, 0}, {true, true, true, -1}};
    for (auto& c : cases) {
        font.setBold(c.bold);
        font.setLight(c.light);
        font.setItalic(c.italic);
        font.setHeight(c.height);
        log->logFontWeightAndSlant(&font);
    }
    log->logFontWeightAndSlant(nullptr);
    EXPECT_EQ(written(), ", W=M, S=12.00, W=BI, S=0.10, W=BLI, S=10.00(D)");
}

// For PDF input the size follows the text object's current height: 0 gives S=1.00 and -10 gives
// S=10.00(D). In the second block the encoding is still set on the font, yet Type3 shows no ENC
// item.
TEST_F(zorFontLogTest, PdfInputFont)
{
    zorAFPFont font;
    font.setIPFontRepresentation(rep(9, 0));
    font.setFontTypeFaceName("Arial");
    font.setBold(true);
    font.setFontType(zorAFPFont::FONT_TYPE_TRUETYPE);
    font.setEncoding("WinAnsiEncoding");
    font.setFontEmbeded(true);
    text.setCurrentFontHeight(0);
    log->logInputFontDetails(&text, nullptr, &font);
    text.setCurrentFontHeight(-10);
    font.setFontType(zorAFPFont::FONT_TYPE_TYPE3);
    font.setFontEmbeded(false);
    log->logInputFontDetails(&text, nullptr, &font);
    EXPECT_EQ(written(), "\n==>TF=Arial, W=B, S=1.00, TrueType, ENC=WinAnsiEncoding, Emb"
                         "\n==>TF=Arial, W=B, S=10.00(D), Type3");
}

TEST_F(zorFontLogTest, PdfOutputDefaultLineAndEmbeddedType1)
{
    // With neither a font nor a usage record, the line is built from the arguments alone: the
    // height 100 becomes S=10.00 and the face is marked (D).
    log->logOutputFontDetails(true, &text, nullptr, nullptr, 100, "Helvetica", "Helvetica", "SF",
                              nullptr);

    zorAFPFont font;
    font.setBold(true);
    font.setHeight(120);
    font.setEncoding("WinAnsiEncoding");
    tagCODEPAGE_USEDCHAR used;
    strcpy(used.usedFontName, "Arial");
    // When a font file is named, UsedFont shows the file and TF shows the face. Kind 6 appears as
    // T1 and embedding mode 2 as Emb.
    strcpy(used.fontFileName, "/fonts/arial.pfb");
    used.fontKind = 6;
    used.embeddingMode = 2;
    used.bold = 1;
    log->logOutputFontDetails(true, &text, nullptr, &font, 100, nullptr, nullptr, nullptr, &used);
    // The same font without a usage record writes the marker and nothing else.
    log->logOutputFontDetails(true, &text, nullptr, &font, 100, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(written(),
              "\n-->UsedFont=Helvetica, TF=Helvetica(D), W=M, S=10.00, SF,  ACP=INI:, ENC=Ansi"
              "\n-->UsedFont=/fonts/arial.pfb, TF=Arial, W=B, S=12.00, T1, Emb, "
              "ACP=PG-DEF:500.cp, ENC=WinAnsiEncoding"
              "\n-->");
}

// The two entries differ in size, 100 and 101, so the font's height decides which one is logged.
// CZH200 comes out as OF and C0H200 as RF. Without a font all three names are Undefined.
TEST_F(zorFontLogTest, AfpOutputOutlineOrRasterByCharacterSetName)
{
    ini->setOutputFormat(1);
    zorAFPFont font;
    font.setHeight(100);
    font.setFontTypeFaceName("Courier");
    struct {
        const char* cs;
        const char* tech;
    } cases[] = {{"CZH200", "OF"}, {"C0H200", "RF"}};
    std::string expected;
    for (auto& c : cases) {
        tagZOR_PHYSICAL_FONT_FILE_NAME* pf = new tagZOR_PHYSICAL_FONT_FILE_NAME();
        pf->size = 100.0f + (c.tech[0] == 'O' ? 0 : 1);
        // Eight bytes hold the six characters and the terminator. The entry and its name are
        // handed to the font and not freed here.
        pf->charSetName = new char[8];
        strcpy(pf->charSetName, c.cs);
        pf->mappingKind = 0;
        font.addPhysicalFileName(pf);
    }
    font.setCharSetFound(true);
    log->logOutputFontDetails(true, &text, nullptr, &font, 0, nullptr, nullptr, nullptr, nullptr);
    font.setHeight(101);
    log->logOutputFontDetails(true, &text, nullptr, &font, 0, nullptr, nullptr, nullptr, nullptr);
    log->logOutputFontDetails(true, &text, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(written(), "\n-->CS=CZH200, TF=Courier, W=M, S=10.00, OF, ACP=PG-DEF:500.cp"
                         "\n-->CS=C0H200, TF=Courier, W=M, S=10.10, RF, ACP=PG-DEF:500.cp"
                         "\n-->CS=Undefined, TF=Undefined, CP=Undefined");
}

// Each location value gets its own code page and its own size, so a height of loc * 10 selects
// exactly one entry. For location 3 the height is 30, the line shows S=3.00 and the prefix is
// CP-DSC. Location 0 shows PG-DEF without the file name.
TEST_F(zorFontLogTest, AfpOutputNamesWhereTheCodePageMappingCameFrom)
{
    ini->setOutputFormat(1);
    const char* const expected[] = {", ACP=PG-DEF",         ", ACP=NC:T1V10500.cp",
                                    ", ACP=MD:T1V10500.cp", ", ACP=CP-DSC:T1V10500.cp",
                                    ", ACP=MD-DEF:T1V10500.cp", ", ACP=INI:T1V10500.cp",
                                    ", ACP=HC:T1V10500.cp", ", ACP=IBM:T1V10500.cp"};
    zorAFPFont font;
    // Owns the code pages while the font's entries point to them, so it has to live through all
    // the logging below.
    std::vector<std::unique_ptr<zorCodePage>> pages;
    std::string want;
    for (int loc = 0; loc < 8; ++loc) {
        pages.emplace_back(new zorCodePage());
        pages.back()->setMapFileLocation(static_cast<zorCodePage::zorMapFileLocation>(loc));
        pages.back()->setMapFileName("T1V10500.cp");
        tagZOR_PHYSICAL_FONT_FILE_NAME* pf = new tagZOR_PHYSICAL_FONT_FILE_NAME();
        pf->size = static_cast<float>(loc * 10);
        pf->codePage = pages.back().get();
        font.addPhysicalFileName(pf);
    }
    for (int loc = 0; loc < 8; ++loc) {
        font.setHeight(loc * 10); // the entry of the font's height is used
        log->logOutputFontDetails(true, &text, nullptr, &font, 0, nullptr, nullptr, nullptr,
                                  nullptr);
        char size[16];
        // Height 0 is shown as 0.10, so the first entry cannot use the plain division by ten.
        snprintf(size, sizeof size, "%.2f", loc == 0 ? 0.1 : loc * 1.0);
        want += std::string("\n-->TF= , W=M, S=") + size + ", RF" + expected[loc];
    }
    EXPECT_EQ(written(), want);
}

// The font has no face, weight or height of its own. Helvetica, bold and 9.00 come from the
// character set in the structured-field list, found because its name equals the font's character
// set name.
TEST_F(zorFontLogTest, AfpOutputOfAStructuredFieldFontUsesItsCharacterSetFont)
{
    ini->setOutputFormat(1);
    zorAFPFont* cs = new zorAFPFont();
    cs->setName("C0PDF001");
    cs->setFontTypeFaceName("Helvetica");
    cs->setCodePageName("T1PDF001");
    cs->setCharSetFound(true);
    cs->setBold(true);
    cs->setHeight(90);
    pool->getGlobalRes()->addResourceToSFDocumentList(cs);
    zorAFPFont font;
    font.setSFResource(true);
    font.setCodedFontName("X0PDF001");
    font.setCharacterSetName("C0PDF001");
    log->logOutputFontDetails(true, &text, nullptr, &font, 0, nullptr, nullptr, nullptr, nullptr);
    // No coded font item for structured-field fonts; the character set is
    // found but has no mapping mark, so it shows no item either.
    EXPECT_EQ(written(), "\n-->TF=Helvetica, W=B, S=9.00, RF, CP=T1PDF001(*), ACP=PG-DEF:500.cp");
}

// Kind 4 adds no kind text, and embedding mode 0 adds RF. For Type3 the line ends there.
TEST_F(zorFontLogTest, RasterOutputOfType3HasNoCodePageItems)
{
    ini->setOutputFormat(128); // TIFF
    zorAFPFont font;
    font.setFontType(zorAFPFont::FONT_TYPE_TYPE3);
    font.setFontTypeFaceName("T3Font");
    font.setHeight(80);
    tagCODEPAGE_USEDCHAR used;
    strcpy(used.usedFontName, "T3Font");
    used.fontKind = 4;
    used.embeddingMode = 0;
    log->logOutputFontDetails(true, &text, nullptr, &font, 0, nullptr, nullptr, nullptr, &used);
    EXPECT_EQ(written(), "\n-->UsedFont=T3Font, TF=T3Font, W=M, S=8.00, RF");
}

TEST_F(zorFontLogTest, RasterOutputKindAndEncodingByEmbedding)
{
    ini->setOutputFormat(64); // PNG
    zorCodePage page;
    page.setMapFileLocation(zorCodePage::MAP_INI);
    page.setMapFileName("T1000500.cp");
    page.setEncoding("CP500");
    zorMappedRes mapped;
    mapped.setMappedCodePage(&page);

    zorAFPFont font;
    font.setCharacterSetName("C0H200");
    font.setCodePageName("T1000500");
    font.setEncoding("WinAnsiEncoding");
    font.setHeight(100);
    tagCODEPAGE_USEDCHAR used;
    strcpy(used.usedFontName, "Helvetica");
    struct {
        int kind;
        unsigned mode;
    } cases[] = {{3, 1}, {7, 1}, {4, 0}, {0, 0}};
    for (auto& c : cases) {
        used.fontKind = c.kind;
        used.embeddingMode = c.mode;
        log->logOutputFontDetails(true, &text, &mapped, &font, 0, nullptr, nullptr, nullptr, &used);
    }
    // A font resource with a header names the font technology.
    de::tovi::ips::FontResource* res = new de::tovi::ips::FontResource();
    de::tovi::ips::FontHeader* header = new de::tovi::ips::FontHeader();
    header->setFontType(de::tovi::ips::FONT_TYPE_CID_OT_TRUETYPE);
    res->setHeader(header);
    font.setFontResource(res);
    // Set only after the loop, so the earlier lines show a font name in UsedFont and this one
    // shows the file.
    strcpy(used.fontFileName, "/fonts/a.otf");
    used.fontKind = 8;
    used.embeddingMode = 2;
    log->logOutputFontDetails(true, &text, &mapped, &font, 0, nullptr, nullptr, nullptr, &used);
    EXPECT_EQ(written(),
              // kind 3 referenced: no Ref item, encoding of the mapped code page
              "\n-->UsedFont=Helvetica, TF=Helvetica, W=M, S=10.00, SF, ACP=INI:T1000500.cp, ENC=CP500"
              // kind 7 referenced: the font's encoding
              "\n-->UsedFont=Helvetica, TF=Helvetica, W=M, S=10.00, TT, Ref, ACP=INI:T1000500.cp, "
              "ENC=WinAnsiEncoding"
              // not embedded: ", RF" unless the kind text says so; code page name
              "\n-->UsedFont=C0H200, TF=Helvetica, W=M, S=10.00, RF, ACP=INI:T1000500.cp, ENC=T1000500"
              "\n-->UsedFont=Helvetica, TF=Helvetica, W=M, S=10.00, SF, RF, ACP=INI:T1000500.cp, "
              "ENC=T1000500"
              "\n-->UsedFont=/fonts/a.otf, TF=Helvetica, W=M, S=10.00, CID-OT, Emb, "
              "ACP=INI:T1000500.cp, ENC=WinAnsiEncoding");
}

// Each call still writes its marker, so two formats leave two markers.
TEST_F(zorFontLogTest, OutputFormatsWithoutFontsWriteOnlyTheMarker)
{
    zorAFPFont font;
    for (uint64_t format : {2u, 8u}) { // ASCII, HTML
        ini->setOutputFormat(format);
        log->logOutputFontDetails(true, &text, nullptr, &font, 0, nullptr, nullptr, nullptr,
                                  nullptr);
    }
    EXPECT_EQ(written(), "\n-->\n-->");
}

// The two blocks take their sizes from different places: the input block shows 12.00 from the
// character set, the output block shows 10.00(D) from the font. With the levels 1 and 2 the call
// returns false and writes not even a marker.
TEST_F(zorFontLogTest, TextObjectFontsAreLoggedOnlyWhenTheMaskAsksForThem)
{
    zorAFPFont* font = codedFont(true);
    tagCODEPAGE_USEDCHAR used;
    strcpy(used.usedFontName, "Times");
    used.fontKind = 0;
    used.embeddingMode = 1;
    // The font's height is that of its new representation: not set yet.
    EXPECT_TRUE(log->logTextObjectFonts(&text, nullptr, font, 100, nullptr, nullptr, nullptr, &used));
    EXPECT_EQ(written(), "\n==>CF=X0TIMES, CS=C0TIMES, TF=Times, W=M, S=12.00, RF"
                         "\n-->UsedFont=Times, TF=Times, W=M, S=10.00(D), SF, Ref, ACP=PG-DEF:500.cp, "
                         "ENC=ANSI");

    openLog("1,2");
    EXPECT_FALSE(log->logTextObjectFonts(&text, nullptr, font, 100, nullptr, nullptr, nullptr, &used));
    EXPECT_EQ(written(), "");
}

} // namespace
