// AFP fonts drawn as themselves in PDF: raster sets as Type 3 fonts that
// grow with the characters used, outline sets as embedded Type 1 fonts and
// CID-keyed sets as one font per font subset. The files are read back with
// pdffonts, qpdf and pdftoppm.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "vmrBdfFixture.h"
#include "vmrOutlineFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "vmrType3Pdf.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPParserRecords.h"
#include "zorCharSetParser.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorMappedRes.h"
#include "zorCodePage.h"
#include "zorPDFAVisitor.h"
#include "zorPDFVisitor.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaPage.h"
#include "zorResParser.h"
#include "zorString.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace {

const char* const CODE_PAGE = "T1V10500";

class PdfAfpFontTest : public vmrSharedStreamTest
{
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        ini()->setMemoryOutputStream(true);
        ini()->setPDFCompression(false);
        ini()->setDefaultAFPCodePage(CODE_PAGE);
    }

    // A character set read by the character set parser.
    std::unique_ptr<zorAFPFont> parse(const char* name, const vmrBytes& fields)
    {
        feed(fields);
        zorRes* r = zorGlobalDSPool::getSingleton()->getCharSetParser()->parse(name, zorResParser::SPOOL_LEVEL, nullptr);
        return std::unique_ptr<zorAFPFont>(static_cast<zorAFPFont*>(r));
    }

    // The record of the code page (and subset) that counts the codes as
    // used with the GCGIDs given; made on first use.
    static tagCODEPAGE_USEDCHAR* use(zorAFPFont& font, int subset, const std::vector<std::pair<int, std::string>>& codes)
    {
        tagCODEPAGE_USEDCHAR* used = font.getCodePageUsedChar(CODE_PAGE, subset);
        if (used == nullptr) {
            used = new tagCODEPAGE_USEDCHAR();
            std::snprintf(used->codePageName, sizeof used->codePageName, "%s", CODE_PAGE);
            used->subsetId = subset;
            font.addCodePageUsedChar(used);
        }
        for (const auto& c : codes) {
            if (used->usage[c.first] != -1)
                continue;
            used->usage[c.first] = 1;
            used->gcgidName[c.first] = new char[c.second.size() + 1];
            std::snprintf(used->gcgidName[c.first], c.second.size() + 1, "%s", c.second.c_str());
            ++used->usedCharCount;
            if (used->firstUsedChar == -1 || c.first < used->firstUsedChar)
                used->firstUsedChar = c.first;
            if (c.first > used->lastUsedChar)
                used->lastUsedChar = c.first;
        }
        return used;
    }

    static void textAt(zorTextObject& text, zorAFPFont& font, const char* chars, int localId)
    {
        text.setText(reinterpret_cast<const unsigned char*>(chars));
        text.setTextLen(static_cast<unsigned short>(std::strlen(chars)));
        text.setUnitsPerInch(240);
        text.setAbsoluteXPos(240);
        text.setAbsoluteYPos(480);
        text.setAfpFont(&font);
        text.setCodedFontLocalId(static_cast<unsigned char>(localId));
    }

    // Pages of A4 at 240 units per inch, each drawn by draw; the PDF is
    // written to out.pdf and its path returned.
    std::string write(int pages, const std::function<void(zorPDFVisitor&, int)>& draw)
    {
        zorPDFVisitor engine;
        return write(engine, pages, draw);
    }

    std::string write(zorPDFVisitor& engine, int pages, const std::function<void(zorPDFVisitor&, int)>& draw)
    {
        zorDocument document("DOC", zorDocument::DOC_AFP);
        EXPECT_EQ(1, engine.initializeDoc(&document));
        for (int i = 0; i < pages; ++i) {
            zorPtocaPage page;
            page.setWidth(1984);
            page.setHeight(2806);
            page.setResolution(240);
            engine.initializePage(&page);
            draw(engine, i);
            engine.finalizePage();
        }
        engine.finalizeDoc();
        engine.cleanup();
        std::unique_ptr<char[]> bytes(engine.getOutputBuffer());
        const std::string pdf = bytes ? std::string(bytes.get(), static_cast<size_t>(engine.getOutputBufferLength()))
                                      : std::string();
        EXPECT_TRUE(vmrWriteFile(path("out.pdf"), vmrBytes(pdf.begin(), pdf.end())));
        return path("out.pdf");
    }

    // The pdffonts lines of the fonts, without the header.
    static std::vector<std::string> fonts(const std::string& pdf)
    {
        std::vector<std::string> lines;
        std::istringstream in(zpdfRun("pdffonts '" + pdf + "'"));
        std::string line;
        for (int n = 0; std::getline(in, line); ++n)
            if (n >= 2)
                lines.push_back(line);
        return lines;
    }

    static int inkOf(const vmrPbm& page)
    {
        int ink = 0;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                ink += page.ink(x, y) ? 1 : 0;
        return ink;
    }
};

// Index of the BDF glyph of an ASCII character.
size_t glyphOf(const vmrBdfFont& bdf, char c)
{
    for (size_t i = 0; i < bdf.glyphs.size(); ++i)
        if (bdf.glyphs[i].encoding == c)
            return i;
    return 0;
}

} // namespace

TEST_F(PdfAfpFontTest, RasterSetIsOneType3FontThatGrowsWithTheCharactersUsed)
{
    const vmrBdfFont bdf = vmrReadBdf(vmrBdfPath("helvB12.bdf"));
    vmrFocaOptions o;
    o.name = "C0BDF000";
    std::unique_ptr<zorAFPFont> font = parse("C0BDF000", vmrFocaFromBdf(bdf, o));
    ASSERT_NE(nullptr, font);
    ASSERT_EQ(5, static_cast<zorAFPFontRepresentation*>(font->getIPFontRepresentation())->getPatTechId());
    font->setCharSetFound(true);
    auto gcgid = [&](char c) { return vmrFocaGcgid(glyphOf(bdf, c)); };
    use(*font, -1, {{'A', gcgid('A')}, {'B', gcgid('B')}});

    const std::string pdf = write(2, [&](zorPDFVisitor& e, int page) {
        zorTextObject first, second;
        if (page == 0) {
            // Two texts in the same font and code page: one font set.
            textAt(first, *font, "AB", 1);
            textAt(second, *font, "BA", 1);
            e.writeTextUsingAFPFont(&first);
            e.writeTextUsingAFPFont(&second);
        } else {
            // One more character: the same font, rebuilt with all three.
            use(*font, -1, {{'C', gcgid('C')}});
            textAt(first, *font, "C", 1);
            e.writeTextUsingAFPFont(&first);
        }
    });
    const std::vector<std::string> made = fonts(pdf);
    ASSERT_EQ(1u, made.size()) << zpdfRun("pdffonts '" + pdf + "'");
    EXPECT_THAT(made[0], ::testing::MatchesRegex("C0BDF000_T1V10500 +Type 3 .*"));
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    const std::string bytes = vmrReadFile(pdf);
    EXPECT_EQ(1, zpdfCount(bytes, "/Subtype /Type3"));
    for (char c : {'A', 'B', 'C'})
        EXPECT_THAT(bytes, HasSubstr("/" + gcgid(c))) << c;
    // Both pages draw through the one font: page 1 its first glyphs, page 2
    // the glyph added later.
    ASSERT_EQ(0, std::system(("qpdf '" + pdf + "' --pages . 2 -- '" + path("p2.pdf") + "'").c_str()));
    EXPECT_GT(inkOf(vmrRenderMono(pdf, 240)), 100);
    EXPECT_GT(inkOf(vmrRenderMono(path("p2.pdf"), 240)), 10);
}

TEST_F(PdfAfpFontTest, OutlineSetIsAnEmbeddedType1Font)
{
    // Outline sets measure in relative units, 1000 to the em.
    std::unique_ptr<zorAFPFont> font =
        parse("CZHR0000", vmrOutline::type1Set(vmrOutline::texGyreProgram(), {}, vmrOutline::RELATIVE));
    ASSERT_NE(nullptr, font);
    font->setCharSetFound(true);
    font->setHeight(120);
    use(*font, -1, {{'a', "LA010000"}, {'b', "LB010000"}, {' ', "SP010000"}});
    const auto draw = [&](zorPDFVisitor& e, int) {
        zorTextObject text;
        textAt(text, *font, "a b", 1);
        text.setCurrentFontHeight(120);
        e.writeTextUsingAFPFont(&text);
    };
    std::string pdf = write(1, draw);
    const std::vector<std::string> made = fonts(pdf);
    ASSERT_EQ(1u, made.size()) << zpdfRun("pdffonts '" + pdf + "'");
    EXPECT_THAT(made[0], ::testing::MatchesRegex("TeX-Gyre-Heros +Type 1 +Custom +yes .*"));
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    std::string bytes = vmrReadFile(pdf);
    EXPECT_THAT(bytes, HasSubstr("/F1 12.000 Tf"));
    // The widths are the set's own character increments: the space 278, a
    // and b 556.
    EXPECT_THAT(bytes, HasSubstr("/FirstChar 32\n/LastChar 98\n/Widths [\n278 "));
    EXPECT_THAT(bytes, HasSubstr(" 556 556 ]"));

    // As PDF/A-1b: the embedded program and its widths pass Preflight.
    ini()->setPDFAIdentifier("1");
    ini()->setPDFAConformanceLevel('B');
    zorPDFAVisitor archive;
    pdf = write(archive, 1, draw);
    int status = -1;
    const std::string verdict = zpdfPreflightA1b(pdf, &status);
    EXPECT_THAT(verdict, HasSubstr("is a valid PDF/A-1b file")) << verdict;
    EXPECT_EQ(0, status);
}

TEST_F(PdfAfpFontTest, CidSetIsOneFontPerFontSubset)
{
    // The set's two font subsets (code ranges 1 and 2 of its rearranged
    // font): single-byte codes 0 to 63 of one component font, 65 to 90 of
    // the other.
    std::unique_ptr<zorAFPFont> font = parse("CZJR0000", vmrOutline::cidSet(vmrOutline::texGyreProgram()));
    ASSERT_NE(nullptr, font);
    font->setCharSetFound(true);
    const std::vector<std::pair<int, const char*>> subsets = {{1, "\x01\x02"}, {2, "AB"}};
    for (const auto& subset : subsets) {
        const int first = static_cast<unsigned char>(subset.second[0]);
        tagCODEPAGE_USEDCHAR* used = use(*font, subset.first, {{first, "LA010000"}, {first + 1, "LB010000"}});
        used->widths = new unsigned short[2]{556, 556};
        used->widthCount = 2;
    }
    const std::string pdf = write(1, [&](zorPDFVisitor& e, int) {
        for (int round = 0; round < 2; ++round)
            for (const auto& subset : subsets) {
                zorTextObject text;
                textAt(text, *font, subset.second, 1);
                text.setCurrentFontHeight(100);
                text.setFontSubsetId(subset.first);
                zorException* failed = vmrThrown([&] { e.writeTextUsingAFPFont(&text); });
                EXPECT_EQ("", vmrMessageOf(failed));
            }
    });
    const std::vector<std::string> made = fonts(pdf);
    ASSERT_EQ(2u, made.size()) << zpdfRun("pdffonts '" + pdf + "'");
    for (const std::string& line : made)
        EXPECT_THAT(line, ::testing::MatchesRegex(".*Type 1 .* yes .*"));
    // Each font its subset's code range.
    const std::string bytes = vmrReadFile(pdf);
    EXPECT_THAT(bytes, HasSubstr("/FirstChar 0\n/LastChar 63"));
    EXPECT_THAT(bytes, HasSubstr("/FirstChar 65\n/LastChar 90"));
    EXPECT_TRUE(vmrQpdfCheck(pdf));
}

TEST_F(PdfAfpFontTest, DoubleByteTextIsShownChunkByChunkInItsSubsetsFontsAndReadsBack)
{
    // Three UCS-2 code points cut by the text parser through the set's
    // rearranged font: two its subset 2 maps to the single bytes 65 and
    // 66, one subset 1 maps to 1.
    std::unique_ptr<zorAFPFont> font = parse("CZJR0000", vmrOutline::cidSet(vmrOutline::texGyreProgram()));
    ASSERT_NE(nullptr, font);
    font->setCharSetFound(true);
    font->setHeight(100);
    char codePoints[] = "\x41\x41\x41\x42\x81\x41";
    char converted[8] = {};
    zorLinkedList<_vmr_text_chunk>* chunks = zorPresentationTextParser().translateCIDKeyedCodePoints(
        static_cast<zorAFPFontRepresentation*>(font->getIPFontRepresentation())->getCIDFontData(), codePoints, 6,
        converted);
    ASSERT_NE(nullptr, chunks);
    EXPECT_STREQ("AB\x01", converted);
    zorTextObject text;
    textAt(text, *font, converted, 1);
    text.setCurrentFontHeight(100);
    text.setTextLen(6);
    text.setOrgText(codePoints);
    text.setCodePointLength(2);
    text.setTextChunks(chunks);
    text.fillCodePageUsedChar();
    // Each subset's record covers its whole code range from its first
    // text on (0 to 63, 65 to 90); the text starts in its first chunk's
    // subset.
    EXPECT_EQ(2, text.getFontSubsetId());
    for (int subset : {1, 2}) {
        const tagCODEPAGE_USEDCHAR* used = font->getCodePageUsedChar("ALLCDEPG", subset);
        ASSERT_NE(nullptr, used) << subset;
        EXPECT_EQ(subset == 2 ? 26 : 64, used->usedCharCount);
        EXPECT_EQ(subset == 2 ? 65 : 0, used->firstUsedChar);
        EXPECT_EQ(subset == 2 ? 90 : 63, used->lastUsedChar);
    }

    const std::string pdf = write(1, [&](zorPDFVisitor& e, int) {
        EXPECT_EQ("", vmrMessageOf(vmrThrown([&] { e.writeTextUsingAFPFont(&text); })));
    });
    const std::vector<std::string> made = fonts(pdf);
    ASSERT_EQ(2u, made.size()) << zpdfRun("pdffonts '" + pdf + "'");
    const std::string bytes = vmrReadFile(pdf);
    EXPECT_EQ(1, zpdfCount(bytes, "/F1 10.000 Tf"));
    EXPECT_EQ(1, zpdfCount(bytes, "/F2 10.000 Tf"));
    // The characters advance: the widths of the used codes are not 0.
    std::smatch widths;
    ASSERT_TRUE(std::regex_search(bytes, widths, std::regex("/FirstChar 65\n/LastChar 90\n/Widths \\[\\s*(\\d+) (\\d+)")));
    EXPECT_NE("0", widths[1].str());
    EXPECT_NE("0", widths[2].str());
    // The text reads back as the double-byte characters it was written in.
    EXPECT_EQ("\xE4\x85\x81\xE4\x85\x82\xE8\x85\x81",
              zpdfRun("pdftotext -q -enc UTF-8 '" + pdf + "' - | tr -d '\\n\\f '"));
    EXPECT_TRUE(vmrQpdfCheck(pdf));
}

TEST_F(PdfAfpFontTest, CidWidthsComeFromTheCharacterEachCodeStandsFor)
{
    // The double-byte code page names X'4141' LA010000 (increment 556) and
    // X'4143' SP010000 (278); X'4142' it leaves out shows its default
    // character, SP010000 too. Subset 2 maps them to the codes 65 to 67.
    std::unique_ptr<zorAFPFont> font = parse("CZJR0000", vmrOutline::cidSet(vmrOutline::texGyreProgram()));
    ASSERT_NE(nullptr, font);
    font->setCharSetFound(true);
    font->setHeight(100);
    zorCodePage page;
    page.setCodePageName(CODE_PAGE);
    page.setFound(true);
    page.createAndInitMappingTable(65536);
    page.setCharName(0x4141, "LA010000");
    page.setCharName(0x4143, "SP010000");
    page.setDefaultCharName("SP010000");
    zorMappedRes mapped(1, font.get());
    mapped.setMappedCodePage(&page);
    mapped.setCodePageName(CODE_PAGE);
    zorTextObject text;
    textAt(text, *font, "ABC", 1);
    text.setMappedFont(&mapped);
    text.setCurrentFontHeight(100);
    text.setTextLen(6);
    text.setOrgText("\x41\x41\x41\x42\x41\x43");
    text.setCodePointLength(2);
    auto* chunks = new zorLinkedList<_vmr_text_chunk>(true);
    chunks->add(new _vmr_text_chunk(reinterpret_cast<const unsigned char*>("\x41\x41\x41\x42\x41\x43"), 6, "ABC", 3,
                                    2, nullptr));
    text.setTextChunks(chunks);
    text.fillCodePageUsedChar();

    const std::string pdf = write(1, [&](zorPDFVisitor& e, int) {
        EXPECT_EQ("", vmrMessageOf(vmrThrown([&] { e.writeTextUsingAFPFont(&text); })));
    });
    const std::string bytes = vmrReadFile(pdf);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bytes, m, std::regex("/FirstChar 65\n/LastChar 90\n/Widths \\[([\\s\\d]*)\\]")));
    std::vector<int> widths;
    std::istringstream in(m[1].str());
    for (int w; in >> w;)
        widths.push_back(w);
    ASSERT_EQ(26u, widths.size());
    EXPECT_GT(widths[1], 0);
    EXPECT_NEAR(widths[0], 2 * widths[1], 1);
    EXPECT_EQ(widths[1], widths[2]);
    // Codes of the range the text has not used yet are in the font from
    // the start: the code page does not name them, so they are default
    // characters.
    EXPECT_EQ(widths[1], widths[25]);
    EXPECT_EQ("\xE4\x85\x81\xE4\x85\x82\xE4\x85\x83", zpdfRun("pdftotext -q -enc UTF-8 '" + pdf + "' - | tr -d '\\n\\f '"));
    EXPECT_TRUE(vmrQpdfCheck(pdf));
}

TEST_F(PdfAfpFontTest, FontsThatCannotBeSetStopTheirText)
{
    // A CID subset without a code range.
    std::unique_ptr<zorAFPFont> cid = parse("CZJR0000", vmrOutline::cidSet(vmrOutline::texGyreProgram()));
    ASSERT_NE(nullptr, cid);
    cid->setCharSetFound(true);
    use(*cid, 7, {{65, "LA010000"}});
    cid->setCharSetFound(true);
    // A raster set whose texts were never counted.
    const vmrBdfFont bdf = vmrReadBdf(vmrBdfPath("courR08.bdf"));
    std::unique_ptr<zorAFPFont> raster = parse("C0BDF000", vmrFocaFromBdf(bdf, vmrFocaOptions()));
    ASSERT_NE(nullptr, raster);
    // A raster set drawn at 90 degrees, which its metrics do not cover.
    std::unique_ptr<zorAFPFont> upright = parse("C0BDF001", vmrFocaFromBdf(bdf, vmrFocaOptions()));
    ASSERT_NE(nullptr, upright);
    upright->setCharSetFound(true);
    upright->setCharRotation(90);
    use(*upright, -1, {{'A', vmrFocaGcgid(glyphOf(bdf, 'A'))}});
    struct Case {
        zorAFPFont* font;
        int subset;
        bool strict;
        const char* message;
    } cases[] = {
        {cid.get(), 7, false,
         "E114: Error while setting font. CharsetName: CZJR0000 Reason: Unable to find font range collection"},
        {raster.get(), -1, false,
         "E095: Used code point information is missing. CharacterSet: C0BDF000 CodePage: T1V10500"},
        {upright.get(), -1, true, "E011: Character metrics missing for 90 degree rotation. CharsetName: C0BDF001."},
    };
    for (const Case& c : cases) {
        ini()->setStrict(c.strict);
        zorException* thrown = nullptr;
        write(1, [&](zorPDFVisitor& e, int) {
            zorTextObject text;
            textAt(text, *c.font, "A", 1);
            text.setFontSubsetId(c.subset);
            text.setCharRotation(static_cast<unsigned short>(c.font->getCharRotation()));
            thrown = vmrThrown([&] { e.writeTextUsingAFPFont(&text); });
        });
        EXPECT_NE(nullptr, thrown) << c.message;
        EXPECT_EQ(c.message, vmrMessageOf(thrown));
    }
    ini()->setStrict(false);
}

TEST_F(PdfAfpFontTest, FontsWithoutGlyphProceduresEncodingOrRepresentationStopTheirText)
{
    // The font library builds a raster set's Type 3 glyphs whole or raises
    // its own error; a record holding glyphs without procedures or without
    // an encoding stream stops the text all the same.
    const vmrBdfFont bdf = vmrReadBdf(vmrBdfPath("courR08.bdf"));
    std::unique_ptr<zorAFPFont> raster = parse("C0BDF000", vmrFocaFromBdf(bdf, vmrFocaOptions()));
    ASSERT_NE(nullptr, raster);
    raster->setCharSetFound(true);
    tagCODEPAGE_USEDCHAR* used = use(*raster, -1, {{'A', vmrFocaGcgid(glyphOf(bdf, 'A'))}});
    struct Case {
        bool procedures;
        bool encoding;
        const char* message;
    } cases[] = {
        {false, true, "E097: Type3 character bitmap array is null for CharacterSet C0BDF000 and CodePage T1V10500."},
        {true, false, "E106: Type3 encoding stream is null for CharacterSet C0BDF000 and CodePage T1V10500."},
    };
    for (const Case& c : cases) {
        auto* type3 = new zorType3FontRepresentation();
        if (c.procedures)
            type3->setCharInfoArr(new _zorFontCharInfo*[1]());
        if (c.encoding)
            type3->setEncodeStream(new zorString());
        type3->setUsedCharCount(used->usedCharCount);
        if (used->fontKind == 4)
            delete used->fontRep;
        used->fontRep = type3;
        used->fontKind = 4;
        zorException* thrown = nullptr;
        write(1, [&](zorPDFVisitor& e, int) {
            zorTextObject text;
            textAt(text, *raster, "A", 1);
            thrown = vmrThrown([&] { e.writeTextUsingAFPFont(&text); });
        });
        EXPECT_EQ(c.message, vmrMessageOf(thrown));
    }

    // A text reaches the outline and CID setters only with a font
    // representation; called without one they refuse the set (the name of
    // the character set is the representation's: there is none).
    zorAFPFont bare("CZHR0000", CODE_PAGE);
    bare.setIPFontRepresentation(nullptr);
    for (bool cid : {false, true}) {
        zorException* thrown = nullptr;
        write(1, [&](zorPDFVisitor& e, int) {
            zorTextObject text;
            text.setText(reinterpret_cast<const unsigned char*>("a"));
            text.setCodedFontLocalId(1);
            thrown = vmrThrown([&] { cid ? e.setCIDFont(&text, &bare) : e.setOutlineFont(&text, &bare); });
        });
        EXPECT_EQ("E094: AFP font representation object for Characterset (null) is null.", vmrMessageOf(thrown))
            << cid;
    }
}
