// The search for external font files in a font folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>
#include <sys/stat.h>

#include "vmrFontFiles.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorSystemFonts.h"
#include "zorUtils.h"

namespace {

class zorUtilsFontFileTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        folder = std::string(dir) + "/";
    }
    int find(const char* name, bool wantPfm, bool wantPfb, const char* suffix = nullptr, zorLogStream* log = nullptr)
    {
        pfm[0] = pfb[0] = 'x';
        pfm[1] = pfb[1] = 0;
        type = ZOR_FONT_AFP;
        return zorUtils::findExternalFontFile(folder.c_str(), name, suffix, pfm, pfb, wantPfm, wantPfb, &type,
                                              "C0H200", log);
    }
    std::string folder;
    char pfm[zorUtils::FONT_PATH_SIZE];
    char pfb[zorUtils::FONT_PATH_SIZE];
    ZOR_FONT_TYPE type = ZOR_FONT_AFP;
};

TEST_F(zorUtilsFontFileTest, Type1PairInAnyLetterCase)
{
    ASSERT_TRUE(vmrWriteFile(path("Typeface.PFB"), vmrPfbBytes()));
    ASSERT_TRUE(vmrWriteFile(path("typeface.pfm"), vmrPfmBytes()));
    EXPECT_EQ(1, find(" TYPEFACE ", true, true));
    EXPECT_EQ(path("typeface.pfm"), pfm);
    EXPECT_EQ(path("Typeface.PFB"), pfb);
    EXPECT_EQ(ZOR_FONT_TYPE1, type);

    // Only one half wanted: that half names both paths.
    EXPECT_EQ(1, find("Typeface", false, true));
    EXPECT_EQ(path("Typeface.PFB"), pfm);
    EXPECT_EQ(path("Typeface.PFB"), pfb);
    EXPECT_EQ(1, find("Typeface", true, false));
    EXPECT_EQ(path("typeface.pfm"), pfb);
    // Neither half wanted: Type 1 halves are passed over.
    EXPECT_EQ(-1, find("Typeface", false, false));
    EXPECT_STREQ("", pfm);
    EXPECT_STREQ("", pfb);
}

TEST_F(zorUtilsFontFileTest, HalfAPairIsNotEnough)
{
    ASSERT_TRUE(vmrWriteFile(path("Face.pfb"), vmrPfbBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Other.pfm"), vmrPfmBytes()));
    EXPECT_EQ(1, find("Face", false, true));
    EXPECT_EQ(-1, find("Face", true, false));
    EXPECT_EQ(-1, find("Face", true, true));
    EXPECT_STREQ("", pfm);
    EXPECT_STREQ("", pfb);
}

TEST_F(zorUtilsFontFileTest, SuffixesAndOtherKinds)
{
    ASSERT_TRUE(vmrWriteFile(path("ArialBold.bin"), vmrTrueTypeBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Arial.txt"), {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}));
    ASSERT_TRUE(vmrWriteFile(path("Arial.otf"), vmrOpenTypeBytes()));
    ASSERT_TRUE(vmrWriteFile(path("ArialX"), vmrTrueTypeBytes())); // no extension: no match
    EXPECT_EQ(1, find("Arial", true, true, "Bold"));
    EXPECT_EQ(path("ArialBold.bin"), pfm);
    EXPECT_EQ(path("ArialBold.bin"), pfb);
    EXPECT_EQ(ZOR_FONT_TRUETYPE, type);
    // The text file is passed over for the OpenType one.
    EXPECT_EQ(1, find("Arial", false, false));
    EXPECT_EQ(path("Arial.otf"), pfb);
    EXPECT_EQ(ZOR_FONT_OPENTYPE, type);
    EXPECT_EQ(-1, find("Aria", true, true));
}

// Typeface names come from the input: they are compared with the folder's
// entries, never used as a path or a pattern.
TEST_F(zorUtilsFontFileTest, NamesNeverReachTheFileSystem)
{
    ASSERT_TRUE(vmrWriteFile(path("Face.ttf"), vmrTrueTypeBytes()));
    ASSERT_EQ(0, mkdir(path("sub").c_str(), 0700));
    ASSERT_TRUE(vmrWriteFile(path("sub/Inner.ttf"), vmrTrueTypeBytes()));
    std::string up = std::string("../") + (std::strrchr(dir, '/') + 1) + "/Face";
    for (const char* name : {"*", "F*", "Fac?", "[F]ace", "sub/Inner", up.c_str(), "..", "sub\\Inner", "", " "}) {
        EXPECT_EQ(-1, find(name, true, true)) << name;
        EXPECT_STREQ("", pfb) << name;
    }
    EXPECT_EQ(-1, find("Face", true, true, "/../Face"));
    EXPECT_EQ(-1, find(nullptr, true, true));
    EXPECT_STREQ("x", pfm); // a null name leaves the outputs alone
}

TEST_F(zorUtilsFontFileTest, LogLines)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel("ALL");
    log->open("font.log", dir);
    ASSERT_TRUE(vmrWriteFile(path("Bad.ttf"), std::vector<unsigned char>(300, 'x')));
    ASSERT_TRUE(vmrWriteFile(path("Good.ttf"), vmrTrueTypeBytes()));
    EXPECT_EQ(-1, find("None", true, true, nullptr, log));
    EXPECT_EQ(-1, find("Bad", true, true, nullptr, log));
    EXPECT_EQ(1, find("Good", true, true, nullptr, log));
    log->close();
    std::string text = vmrReadFile(path("font.log"));
    EXPECT_NE(std::string::npos, text.find("\n==>CS=C0H200 TF=None Warning! No File found matching \"None.*\" in dir \"" +
                                           folder + "\"."));
    EXPECT_NE(std::string::npos, text.find("\n==>CS=C0H200 TF=Bad Warning! Font File Name=\"" + path("Bad.ttf") +
                                           "\". It is not a font file or unhandled font type"));
    EXPECT_NE(std::string::npos,
              text.find("\n==>CS=C0H200 TF=Good Font File Found=\"" + path("Good.ttf") + "\". Font type=TrueType."));
}

} // namespace

// Fonts a document names without carrying them are found among the system's
// fonts by family, weight and slant: the standard names give their
// metric-compatible free fonts (fonts-liberation), whatever spelling the
// document uses.
TEST(zorSystemFontsTest, StandardNamesFindTheirMetricCompatibleFonts)
{
    struct Case {
        const char* name;
        bool bold, italic;
        const char* family; // as familyOf gives it
        bool nameBold, nameItalic;
        const char* file;   // the file find gives
    } cases[] = {
        {"Helvetica", false, false, "Helvetica", false, false, "LiberationSans-Regular.ttf"},
        {"Helvetica", true, false, "Helvetica", true, false, "LiberationSans-Bold.ttf"},
        {"Helvetica-BoldOblique", false, false, "Helvetica", true, true, "LiberationSans-BoldItalic.ttf"},
        {"ABCDEF+Arial,Italic", false, false, "Arial", false, true, "LiberationSans-Italic.ttf"},
        {"Times-Roman", false, false, "Times", false, false, "LiberationSerif-Regular.ttf"},
        {"Times-Italic", false, false, "Times", false, true, "LiberationSerif-Italic.ttf"},
        {"TimesNewRoman", false, true, "Times New Roman", false, true, "LiberationSerif-Italic.ttf"},
        {"TimesNewRomanPS-BoldMT", false, false, "Times New Roman", true, false, "LiberationSerif-Bold.ttf"},
        {"Courier New Bold", false, false, "Courier New", true, false, "LiberationMono-Bold.ttf"},
        {"Courier", true, true, "Courier", true, true, "LiberationMono-BoldItalic.ttf"},
        // A configured name with its style glued on, as FOP writes it.
        {"ArialBold", false, false, "Arial", true, false, "LiberationSans-Bold.ttf"},
        {"TimesNewRomanBoldItalic", false, false, "Times New Roman", true, true, "LiberationSerif-BoldItalic.ttf"},
        {"SegoeUIBold", false, false, "Segoe UI", true, false, "DejaVuSans-Bold.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool bold = c.bold, italic = c.italic;
        EXPECT_EQ(c.family, zorSystemFonts::familyOf(c.name, &bold, &italic));
        EXPECT_EQ(c.nameBold, bold);
        EXPECT_EQ(c.nameItalic, italic);
        char file[zorUtils::FONT_PATH_SIZE] = "x";
        ASSERT_TRUE(zorSystemFonts::find(c.name, c.bold, c.italic, file, sizeof file));
        const char* slash = std::strrchr(file, '/');
        EXPECT_STREQ(c.file, slash != nullptr ? slash + 1 : file);
    }
}

// The standard fonts and their aliases give the free programs of their own
// glyphs (fonts-urw-base35), the face of the weight and slant asked or
// named; other families, and no name, give none: a font of another family
// is no stand-in for them.
TEST(zorSystemFontsTest, StandardNamesGiveTheProgramsOfTheirGlyphs)
{
    const struct {
        const char* name;
        bool bold, italic;
        const char* face; // the program's file name without its extension
    } cases[] = {
        {"Courier", false, false, "NimbusMonoPS-Regular"},
        {"Helvetica-BoldOblique", false, false, "NimbusSans-BoldItalic"},
        {"ABCDEF+Times-Italic", false, false, "NimbusRoman-Italic"},
        {"Arial,Bold", false, false, "NimbusSans-Bold"},
        {"TimesNewRomanPS-BoldItalicMT", false, false, "NimbusRoman-BoldItalic"},
        {"CourierNew", true, false, "NimbusMonoPS-Bold"},
        {"Symbol", true, false, "StandardSymbolsPS"},
        {"ZapfDingbats", false, false, "D050000L"},
        {"Verdana", false, false, ""},
        {"", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = zorSystemFonts::standardProgram(c.name, c.bold, c.italic);
        if (file.empty()) {
            EXPECT_STREQ("", c.face);
            continue;
        }
        struct stat st;
        EXPECT_EQ(0, stat(file.c_str(), &st)) << file;
        file.erase(0, file.rfind('/') + 1);
        EXPECT_EQ(c.face, file.substr(0, file.rfind('.')));
    }
}

// A family the system does not have still gets a TrueType font, so its text
// is drawn; an empty name or no room for the path finds nothing.
TEST(zorSystemFontsTest, UnknownFamiliesFallBackAndEmptyNamesFindNothing)
{
    char file[zorUtils::FONT_PATH_SIZE] = "x";
    ASSERT_TRUE(zorSystemFonts::find("No Such Typeface 4711", false, false, file, sizeof file));
    const size_t n = std::strlen(file);
    EXPECT_TRUE(n > 4 && strcasecmp(file + n - 4, ".ttf") == 0) << file;
    struct stat st;
    EXPECT_EQ(0, stat(file, &st));

    std::strcpy(file, "x");
    EXPECT_FALSE(zorSystemFonts::find("", false, false, file, sizeof file));
    EXPECT_STREQ("", file);
    EXPECT_FALSE(zorSystemFonts::find(nullptr, false, false, file, sizeof file));
    char tiny[4] = "x";
    EXPECT_FALSE(zorSystemFonts::find("Helvetica", false, false, tiny, sizeof tiny));
}

// The Symbol and Dingbats fonts by name, a subset tag (six capitals and a
// plus) ignored; anything short of a tag, or beside the name, is another
// font.
TEST(zorSystemFontsTest, StandardSymbolicNamesWithAndWithoutTag)
{
    const struct {
        const char* name;
        bool symbolic;
    } cases[] = {{"Symbol", true},          {"ZapfDingbats", true},        {"ABCDEF+Symbol", true},
                 {"QWERTY+ZapfDingbats", true}, {"ABCDE+Symbol", false},   {"abcdef+Symbol", false},
                 {"ABCDEFG+Symbol", false},  {"ABCDEF-Symbol", false},     {"SymbolMT", false},
                 {"ABCDEF+", false},         {"ABCDEF", false},            {"ABC", false},
                 {"", false},                {nullptr, false},             {"Symbol ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.symbolic, zorSystemFonts::isStandardSymbolic(c.name)) << (c.name != nullptr ? c.name : "null");
}

// Whether the font drawn sets the widths of the font named, and stands in
// for it, by the system's aliases (fonts-liberation, fonts-urw-base35 and
// fonts-dejavu-core, which scripts/install-deps.sh installs). The answers
// are the system's configuration's, kept for the process: several
// conversions side by side ask at once and get what one alone gets.
TEST(zorSystemFontsTest, StandInsAndTheirWidthsAreJudgedAlikeFromEveryThread)
{
    const std::string liberation = "/usr/share/fonts/truetype/liberation/";
    const struct {
        std::string named, drawn;
        bool widths, standsIn;
    } cases[] = {
        {"Helvetica", liberation + "LiberationSans-Regular.ttf", true, false},
        {"Arial,Bold", "Helvetica", true, false},
        {"Liberation Sans", "Helvetica", true, false},
        {"Times New Roman", liberation + "LiberationSerif-Regular.ttf", true, false},
        {"TimesNewRomanPS-BoldMT", "Times", true, false},
        {"Courier", "NimbusMonoPS-Regular", true, false},
        {"ABCDEF+Courier New", "Courier", true, false},
        {"Helvetica", "Courier", false, true},
        {"Times", liberation + "LiberationSans-Regular.ttf", false, true},
        {"DejaVu Sans", "Helvetica", false, true},
        {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, false},
        {"Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, true},
        {"", "Helvetica", false, false},
    };
    auto judgeAll = [&](std::vector<std::string>* wrong) {
        for (int round = 0; round < 20; ++round)
            for (const auto& c : cases)
                if (zorSystemFonts::setsTheWidthsOf(c.named.c_str(), c.drawn.c_str()) != c.widths ||
                    zorSystemFonts::standsIn(c.named.c_str(), c.drawn.c_str()) != c.standsIn)
                    wrong->push_back(c.named + " / " + c.drawn);
    };
    std::vector<std::vector<std::string>> wrong(4);
    std::vector<std::thread> side;
    for (auto& w : wrong)
        side.emplace_back(judgeAll, &w);
    for (auto& t : side)
        t.join();
    for (const auto& w : wrong)
        EXPECT_TRUE(w.empty()) << w.front() << " and " << w.size() - 1 << " more";
    EXPECT_FALSE(zorSystemFonts::setsTheWidthsOf(nullptr, "Helvetica"));
    EXPECT_FALSE(zorSystemFonts::standsIn("Helvetica", nullptr));
}
