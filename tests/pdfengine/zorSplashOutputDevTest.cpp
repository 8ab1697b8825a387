#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include <poppler/GfxFont.h>
#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/splash/SplashBitmap.h>

#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorMappingDef.h"
#include "zorGlobalParams.h"
#include "zorPDFDoc.h"
#include "zorSplashOutputDev.h"

namespace {

const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SplashFonts : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorGlobalParams::install(std::make_unique<zorGlobalParams>(nullptr, nullptr));
    }
    void TearDown() override
    {
        doc.reset();
        zorGlobalParams::uninstall();
        vmrTempDirTest::TearDown();
    }
    // The folder fonts, holding FooSans.ttf, as the external font folder.
    static void useFontFolder(zorIni* ini, const std::string& fonts)
    {
        ASSERT_EQ(0, mkdir(fonts.c_str(), 0755));
        ASSERT_EQ(0, symlink(DEJAVU, (fonts + "/FooSans.ttf").c_str()));
        ini->setExtFontDir((fonts + "/").c_str());
    }
    // A page showing text in the font dictionary given.
    // Written inline in the resources, the font has no object of its own.
    void open(const std::string& fontDict, const std::string& text = "(Hi) Tj", bool inlineFont = false)
    {
        vmrPdfSpec spec;
        const int extra = vmrPdfFirstExtra(1);
        spec.pages = {"BT /F1 12 Tf 72 72 Td " + text + " ET"};
        spec.page = "/Resources << /Font << /F1 " + (inlineFont ? fontDict : std::to_string(extra) + " 0 R") + " >> >>";
        if (!inlineFont)
            spec.extra = {fontDict};
        open(spec);
    }
    void open(const vmrPdfSpec& spec)
    {
        bytes = vmrPdf(spec);
        auto* stream = new MemStream(const_cast<char*>(bytes.data()), 0, static_cast<Goffset>(bytes.size()),
                                     Object(objNull));
        doc = std::make_unique<zorPDFDoc>(stream);
        ASSERT_TRUE(doc->isOk());
    }
    std::unique_ptr<GfxFont> font()
    {
        const Ref ref{vmrPdfFirstExtra(1), 0};
        Object dict = doc->getXRef()->fetch(ref);
        return GfxFont::makeFont(doc->getXRef(), "F1", ref, dict.getDict());
    }
    // The message of the rendering's failure; empty when it renders.
    std::string render(std::string* pixels = nullptr)
    {
        SplashColor white = {255, 255, 255, 0};
        zorSplashOutputDev device(splashModeRGB8, 1, false, white, true, false);
        device.startDoc(doc.get());
        try {
            doc->displayPage(&device, 1, 72, 72, 0, false, true, false);
            device.raisePendingError();
            SplashBitmap* bitmap = device.getBitmap();
            if (pixels != nullptr && bitmap != nullptr)
                pixels->assign(reinterpret_cast<const char*>(bitmap->getDataPtr()),
                               static_cast<size_t>(bitmap->getRowSize()) * static_cast<size_t>(bitmap->getHeight()));
        } catch (zorException* e) {
            return vmrMessageOf(e);
        }
        return "";
    }
    std::string bytes;
    std::unique_ptr<zorPDFDoc> doc;
};

} // namespace

// A font the PDF does not embed and no external file provides is rendered
// in the system's font of its family and face, its subset tag dropped: the
// page has its text.
TEST_F(SplashFonts, MissingExternalFontRendersInTheSystemsFont)
{
    vmrResetRegistry();
    for (const char* font : {"<< /Type /Font /Subtype /Type1 /BaseFont /FooSans >>",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica-Bold >>"}) {
        SCOPED_TRACE(font);
        open(font);
        std::string pixels;
        EXPECT_EQ("", render(&pixels));
        ASSERT_FALSE(pixels.empty());
        EXPECT_NE(std::string::npos, pixels.find_first_not_of('\xFF'));
    }
}

// A font file in the external font folder under the font's name, or the
// mapping definition's DEFAULT alias, renders the text.
TEST_F(SplashFonts, ExternalFontFileRenders)
{
    vmrResetRegistry();
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const std::string fonts = path("fonts");
    ASSERT_NO_FATAL_FAILURE(useFontFolder(ini, fonts));
    const char* const font = "<< /Type /Font /Subtype /TrueType /BaseFont /FooSans /Encoding /WinAnsiEncoding >>";
    std::string text, blank;
    open(font);
    EXPECT_EQ("", render(&text));
    // A tab in WinAnsi text is drawn as a space (not the font's box for a
    // missing glyph): the page stays blank.
    open(font, "(\\t\\t) Tj");
    EXPECT_EQ("", render(&blank));
    ASSERT_FALSE(blank.empty());
    EXPECT_EQ(std::string::npos, blank.find_first_not_of('\xFF'));
    EXPECT_NE(std::string::npos, text.find_first_not_of('\xFF'));

    vmrResetRegistry();
    ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setExtFontDir((fonts + "/").c_str());
    ini->setDefaultCodePagePath(dir);
    ini->setMappingDefFileName("mapping.def");
    std::ofstream(path("mapping.def"), std::ios::binary) << "[INPUT FONT ALIASES]\nDEFAULT=FooSans\n";
    ASSERT_EQ(1, zorGlobalDSPool::getSingleton()->getMappingDef()->load());
    open("<< /Type /Font /Subtype /Type1 /BaseFont /BarSerif >>");
    EXPECT_EQ("", render());
}

// A font written inline in the resources, with its own Differences, draws
// the page as the same font given by reference does.
TEST_F(SplashFonts, InlineFontRendersAsByReference)
{
    vmrResetRegistry();
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const std::string fonts = path("fonts");
    ASSERT_NO_FATAL_FAILURE(useFontFolder(ini, fonts));
    const char* const font = "<< /Type /Font /Subtype /Type1 /BaseFont /FooSans /Encoding << /BaseEncoding "
                             "/WinAnsiEncoding /Differences [9 /H] >> >>";
    std::string pixels[2];
    for (int inlineFont = 0; inlineFont < 2; ++inlineFont) {
        open(font, "(\\ti\\t) Tj", inlineFont != 0);
        EXPECT_EQ("", render(&pixels[inlineFont]));
    }
    ASSERT_FALSE(pixels[0].empty());
    EXPECT_NE(std::string::npos, pixels[0].find_first_not_of('\xFF'));
    EXPECT_TRUE(pixels[0] == pixels[1]);
}

// Names split at their style words; encodings by their canonical names.
TEST_F(SplashFonts, NamesAndEncodings)
{
    struct Case {
        const char* dict;
        const char* base;
        bool bold, italic;
        const char* encoding;
    } cases[] = {
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Arial,BoldItalic /Encoding /WinAnsiEncoding >>", "Arial", true,
         true, "WinAnsi"},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Oblique /Encoding /MacRomanEncoding >>", "Times", false,
         true, "MacRoman"},
        {"<< /Type /Font /Subtype /TrueType /BaseFont /ArialBold >>", "Arial", true, false, "Built-in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dict);
        open(c.dict);
        std::unique_ptr<GfxFont> f = font();
        ASSERT_NE(nullptr, f);
        char name[64], base[64];
        bool bold = false, italic = false;
        zorSplashOutputDev::parseFontname(f.get(), name, base, &bold, &italic);
        EXPECT_STREQ(c.base, base);
        EXPECT_EQ(c.bold, bold);
        EXPECT_EQ(c.italic, italic);
        EXPECT_STREQ(c.encoding, zorSplashOutputDev::getFontEncodingName(f.get()));
    }
}

// A pattern whose cells lie closer than the engine paints them as one
// repeated bitmap (its step differs from its cell) is drawn cell by cell; a
// page of 121,000 cells is painted on a coarser grid of larger cells
// instead, in a bounded time, and as densely: one square point in every
// four is blue.
TEST_F(SplashFonts, DensePatternIsPaintedInABoundedTimeAsDensely)
{
    vmrResetRegistry();
    vmrPdfSpec spec;
    const std::string cell = "0 0 1 rg 0 0 1 1 re f";
    spec.pages = {"/Pattern cs /P1 scn 0 0 612 792 re f"};
    spec.page = "/Resources << /Pattern << /P1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
    spec.extra = {"<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 2 /YStep 2 "
                  "/Resources << >> /Length " +
                  std::to_string(cell.size()) + " >>\nstream\n" + cell + "\nendstream"};
    open(spec);
    std::string pixels;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("", render(&pixels));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    ASSERT_EQ(612u * 792u * 3u, pixels.size());
    size_t blue = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        blue += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == '\xFF';
    const double share = static_cast<double>(blue) / (612.0 * 792.0);
    EXPECT_GT(share, 0.15);
    EXPECT_LT(share, 0.35);
}
