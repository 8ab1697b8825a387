// Type 1 fonts made from AFP outline fonts: the PFB font program renamed
// and re-encoded for the used code points, and its PFM metrics.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "vmrOutlineFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "vmrType1Input.h"
#include "zorAFPFontParser.h"
#include "zorFontConverter.h"
#include "zorFontUtils.h"
#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorType1PFBBuilder.h"
#include "zorType1PFBParser.h"
#include "zorType1PFBRepresentation.h"
#include "zorType1PFMBuilder.h"
#include "zorType1PFMParser.h"
#include "zorType1PFMRepresentation.h"
#include "zorUtils.h"

namespace {

// Given to the builders as the output font name, it is expected back unchanged in the PFB clear
// text, in FreeType's view of the font and in the parsed PFM. Its first eight characters are the
// character set name, which names the font when no output name is given.
const char* const kOutputName = "C0H200A0-T1V10500";
// The loop sets all 256 codes to /.notdef, so a code without a later "dup" line has no glyph. The
// text stops before the closing "def" so that a test can append the "dup" lines it expects.
const char* const kEncodingHead = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put } for\n";

std::string clearText(const zorType1PFBRepresentation& rep)
{
    return std::string((const char*)rep.getASCII1Data(), rep.getASCII1DataLen());
}

// Captures standard output only and discards the exit status. A command that can't be run yields
// an empty string, so the caller's searches for expected text fail.
std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// What FreeType reads from a Type 1 file: its PostScript name and, through
// the font's own encoding (the custom charmap), the glyph name of each code
// ("" for none).
struct FreeTypeView {
    std::string psName;
    // Parallel to the codes asked for, one entry per code in the same order. It stays empty when
    // the font can't be opened or has no custom charmap.
    std::vector<std::string> glyphs;
};

// Failures aren't reported separately: the view comes back with an empty name or no glyphs, which
// then differs from what the caller expects.
FreeTypeView readWithFreeType(const std::string& file, const std::vector<FT_ULong>& codes)
{
    FreeTypeView view;
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0)
        return view;
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
        const char* ps = FT_Get_Postscript_Name(face);
        // FreeType returns null when a font has no PostScript name, and a std::string must not be
        // assigned from null.
        view.psName = ps != nullptr ? ps : "";
        // FreeType may pick a Unicode charmap by default, where 193 would mean an accented letter.
        // Selecting the custom one looks the codes up in the /Encoding array that the builder
        // wrote.
        if (FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM) == 0) {
            for (FT_ULong code : codes) {
                char name[64] = {0};
                FT_UInt index = FT_Get_Char_Index(face, code);
                // Index 0 is the missing glyph. Skipping it leaves the zeroed buffer as "", so an
                // unencoded code and one set to /.notdef look the same to the caller.
                if (index != 0)
                    FT_Get_Glyph_Name(face, index, name, sizeof name);
                view.glyphs.push_back(name);
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return view;
}

// Builds the two halves of a Type 1 font from one input, with both builders writing warnings to
// the same log file in the test's temporary directory. A test builds first and calls logged()
// afterwards to check the warnings.
class zorType1BuildersTest : public vmrTempDirTest {
protected:
    // The caller owns the result. The parameter has the base type so that tests can also pass null
    // or a font of the wrong kind, and a null name makes the builder fall back to the character
    // set name.
    zorType1PFBRepresentation* buildPfb(zorRepresentation* input, const char* name = kOutputName)
    {
        zorType1PFBBuilder builder;
        builder.setOPFontName(name);
        builder.setLogStream(&log);
        return static_cast<zorType1PFBRepresentation*>(builder.build(input));
    }
    zorType1PFMRepresentation* buildPfm(zorRepresentation* input, const char* name = kOutputName)
    {
        zorType1PFMBuilder builder;
        builder.setOPFontName(name);
        builder.setLogStream(&log);
        return static_cast<zorType1PFMRepresentation*>(builder.build(input));
    }
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        log.logLevel = 0x2;
        log.open(path("build.log").c_str());
    }
    // Closing the log first gets buffered text into the file before it is read. Messages from
    // builds made after this call are not in the returned string.
    std::string logged()
    {
        log.close();
        return vmrReadFile(path("build.log"));
    }

    zorLogStream log;
};

TEST_F(zorType1BuildersTest, PfbFontIsRenamedAndEncodedForTheCodePage)
{
    vmrType1Input input;
    std::unique_ptr<zorType1PFBRepresentation> pfb(buildPfb(input.rep.get()));
    ASSERT_NE(nullptr, pfb);
    const std::string text = clearText(*pfb);
    // The expected texts include their line ends, so a leftover from the old line would break the
    // match. The "dup" lines must follow in ascending code order, directly after the .notdef loop.
    for (const std::string& expected :
         {std::string("/FontName /C0H200A0-T1V10500 def\n"), std::string("/FullName (C0H200A0-T1V10500) readonly def\n"),
          std::string("/FamilyName (C0H200A0-T1V10500) readonly def\n"),
          std::string(kEncodingHead) + "dup 64 /space put\ndup 129 /a put\ndup 193 /A put\ndup 194 /B put\ndef\n"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected;
    // The font's own encoding array, closed by "readonly def", is gone whole.
    EXPECT_EQ(std::string::npos, text.find("dup 32/space put"));
    EXPECT_EQ(std::string::npos, text.find("/FontName /TeXGyreHeros-Regular"));

    // The encrypted and trailing parts are those of the font program.
    zorType1PFBParser parser;
    // Parses the untouched input program again as the reference, because only its clear text may
    // differ from the built font.
    zorIOStream stream(input.rep->getData(), (long)input.rep->getDataLen());
    std::unique_ptr<zorType1PFBRepresentation> original(parser.parse(&stream));
    // The lengths must be equal before memcmp runs, or it could read past the end of the shorter
    // block.
    ASSERT_EQ(original->getBinaryDataLen(), pfb->getBinaryDataLen());
    EXPECT_EQ(0, memcmp(original->getBinaryData(), pfb->getBinaryData(), pfb->getBinaryDataLen()));
    ASSERT_EQ(original->getASCII2DataLen(), pfb->getASCII2DataLen());

    // FreeType and t1disasm read the written font.
    const std::string file = path("C0H200A0-T1V10500.pfb");
    ASSERT_EQ(0, pfb->writeToFile(file.c_str()));
    const FreeTypeView view = readWithFreeType(file, {193, 194, 129, 64, 65});
    EXPECT_EQ(kOutputName, view.psName);
    const std::vector<std::string> expected = {"A", "B", "a", "space", ""}; // 65: not used by the code page
    EXPECT_EQ(expected, view.glyphs);

    // In a Type 1 font /CharStrings lies in the encrypted part, so finding it shows that the tool
    // could decrypt what follows the rewritten clear text.
    const std::string disassembled = commandOutput("t1disasm " + file);
    for (const char* expected :
         {"/FontName /C0H200A0-T1V10500 def", "/FullName (C0H200A0-T1V10500) readonly def", "/Encoding 256 array",
          "0 1 255 {1 index exch /.notdef put } for", "dup 193 /A put", "/CharStrings"})
        EXPECT_NE(std::string::npos, disassembled.find(expected)) << expected;
}

// Calls the rewriting step directly on small texts, with one used character: code 65, named A. No
// complete font program is needed for this.
TEST_F(zorType1BuildersTest, ClearTextRewriteByLine)
{
    vmrType1Input input({{65, "LA010000", "A", 667}}, 65, 65);
    const std::string encoding = std::string(kEncodingHead) + "dup 65 /A put\ndef\n";
    // An /Encoding entry is replaced whole, up to its closing "def" or "readonly def", and the
    // line after it survives. Keys match in either case but only at the start of a line:
    // "/fontname" is rewritten, while the indented "/FontName" is copied as it stands. Other lines
    // pass through byte for byte, without a line end being added or a long line being split.
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"standard encoding in one line", "%!PS\n/Encoding StandardEncoding def\n/X 1 def\n",
         "%!PS\n" + encoding + "/X 1 def\n"},
        {"array closed by readonly def", "/Encoding 256 array\n0 1 255 {} for\ndup 65/A put\nreadonly def\n/X 1 def\n",
         encoding + "/X 1 def\n"},
        {"array closed by def", "/Encoding 256 array\ndup 65/A put\ndef\n", encoding},
        {"key in lower case", "/fontname /Old def\n/FULLNAME (Old) def\n", "/FontName /C0H200A0-T1V10500 def\n"
                                                                          "/FullName (C0H200A0-T1V10500) readonly def\n"},
        {"key after blanks", "  /FontName /Old def\n", "  /FontName /Old def\n"},
        {"last line without line end", "/X 1 def", "/X 1 def"},
        {"line longer than 1024 bytes", std::string(1500, 'x') + "\n", std::string(1500, 'x') + "\n"},
    };
    zorType1PFBBuilder builder;
    builder.setOPFontName(kOutputName);
    // One builder runs all the cases, so nothing remembered from one text, such as being inside an
    // encoding array, may carry over to the next.
    for (const auto& c : cases)
        EXPECT_EQ(c.out, builder.parseAndModifyASCII1Data(input.rep.get(), (const unsigned char*)c.in.data(),
                                                          c.in.size()))
            << c.what;

    // A used range whose code points have no GCGIDs.
    vmrType1Input none({{-1, "LA010000", "A", 667}}, 70, 80);
    // The count is set to 1 although no code from 70 to 80 has an identifier. The encoding is then
    // just the .notdef loop and its closing "def".
    none.rep->setUsedCharCount(1);
    EXPECT_EQ(std::string(kEncodingHead) + "def\n", builder.getEncodingStream(none.rep.get()));
}

// Names are written into PostScript source, where a blank, parenthesis or slash would end the name
// or start another token. The font name is altered to fit, while an unsuitable glyph name is
// dropped with a warning.
TEST_F(zorType1BuildersTest, NamesFromTheInputStayPlainPostScriptNames)
{
    // Of the four glyph names only "A" is usable. The others hold parentheses and a blank, a
    // slash, or bytes outside ASCII, so codes 66 to 68 get no "dup" line and stay /.notdef.
    vmrType1Input input({{65, "LA010000", "A", 667}, {66, "LB010000", "B(x) show", 667}, {67, "LC010000", "C/D", 1},
                         {68, "LD010000", "\xC3\xA9", 1}},
                        65, 68);
    std::unique_ptr<zorType1PFBRepresentation> pfb(buildPfb(input.rep.get(), "Bad (Name)/x\\y"));
    ASSERT_NE(nullptr, pfb);
    const std::string text = clearText(*pfb);
    // As a name, the blank, both parentheses and the slash each become a hyphen, so " (" turns
    // into "--", and the backslash stays.
    EXPECT_NE(std::string::npos, text.find("/FontName /Bad--Name--x\\y def\n"));
    // As a string, the same text keeps its characters, but parentheses and backslashes get a
    // backslash in front.
    EXPECT_NE(std::string::npos, text.find("/FullName (Bad \\(Name\\)/x\\\\y) readonly def\n"));
    EXPECT_NE(std::string::npos, text.find(std::string(kEncodingHead) + "dup 65 /A put\ndef\n"));
    const std::string lines = logged();
    for (const char* gcgid : {"LB010000", "LC010000", "LD010000"})
        EXPECT_NE(std::string::npos, lines.find(std::string("PostScript name of GCCID ") + gcgid + " is not a plain name"))
            << gcgid;

    // Without an output font name the character set names the font.
    pfb.reset(buildPfb(input.rep.get(), nullptr));
    EXPECT_NE(std::string::npos, clearText(*pfb).find("/FontName /C0H200A0 def\n"));
}

TEST_F(zorType1BuildersTest, MissingMetricsFallBackToTheSpaceCharacter)
{
    vmrType1Input input;
    // Code 200 now has an identifier that the font has no metrics for. Both builders must
    // substitute the space character, so that the glyph and its width agree.
    input.useUnknown(200, "ZZ990000");
    std::unique_ptr<zorType1PFBRepresentation> pfb(buildPfb(input.rep.get()));
    ASSERT_NE(nullptr, pfb);
    EXPECT_NE(std::string::npos, clearText(*pfb).find("dup 200 /space put\n"));
    std::unique_ptr<zorType1PFMRepresentation> pfm(buildPfm(input.rep.get()));
    ASSERT_NE(nullptr, pfm);
    // Widths are indexed by code minus the first used code, which is 32 for this input. Entry 168
    // therefore belongs to code 200 and holds the space's width of 278.
    EXPECT_EQ(278, pfm->getUsedCharWidthArray()[200 - 32]);
    const std::string lines = logged();
    EXPECT_NE(std::string::npos, lines.find("\n==>CS=C0H200A0, Warning! Type1 PFB Font conversion: Char metrics is "
                                            "not found for GCCID ZZ990000.Using Char Metrics of Space Char GCCID "
                                            "SP010000."));
    EXPECT_NE(std::string::npos, lines.find("\n==>CS=C0H200A0, Warning! Type1 Font conversion:Char Metrics is not "
                                            "found for GCCID ZZ990000.Using Char Metrics of Space Char GCCID "
                                            "SP010000."));
}

// Each input breaks one precondition, and both builders must throw with the exact message instead
// of returning a font. The builders word some of these messages differently, so each case lists
// both texts.
TEST_F(zorType1BuildersTest, BuildersRefuseWhatTheyCannotBuild)
{
    vmrType1Input noMetrics;
    noMetrics.rep->setFontMetrics(nullptr);
    vmrType1Input noIds;
    noIds.rep->setUsedCharIdArray(nullptr);
    vmrType1Input reversed({{65, "LA010000", "A", 1}}, 90, 80);
    vmrType1Input unknown({{-1, "SP010000", "space", 1}}, 65, 65);
    // With no space identifier and no default one, the fallback has nowhere left to go, and the
    // warning of the previous test becomes the reason for the failure.
    unknown.rep->setSpaceCharGCGID(nullptr);
    unknown.useUnknown(65, "ZZ990000");
    unknown.rep->setUsedCharCount(1);
    // The range ends one past the largest one-byte code. That alone is enough for refusal,
    // although the only character with an identifier is at 65.
    vmrType1Input wide({{65, "LA010000", "A", 1}}, 0, 256);
    zorType1PFBRepresentation other;
    other.setName("other.pfb");

    const std::string reason = "E114: Error while setting font. CharsetName: C0H200A0 Reason: ";
    const struct {
        const char* what;
        zorRepresentation* input;
        std::string pfbMessage;
        std::string pfmMessage;
    } cases[] = {
        {"null", nullptr, "E114: Error while setting font. CharsetName: (null) Reason: Input font representation is null",
         "E114: Error while setting font. CharsetName: (null) Reason: Input font representation is null"},
        {"not an AFP font", &other, "E114: Error while setting font. CharsetName: other.pfb Reason: Invalid input font "
                                    "representation",
         "E114: Error while setting font. CharsetName: other.pfb Reason: Invalid input font representation"},
        {"no metrics", noMetrics.rep.get(), reason + "Font metrics is null", reason + "Font Metrics is NULL"},
        {"no GCGID array", noIds.rep.get(), reason + "GCGID array is empty", reason + "GCGID Array is empty"},
        {"last below first", reversed.rep.get(),
         reason + "Code point of last character is less than the code point of first character",
         reason + "Code point of last character is less than the code point of first character"},
        {"no metrics anywhere", unknown.rep.get(),
         reason + "==>CS=C0H200A0, Warning! Type1 PFB Font conversion: Char metrics is not found for GCCID "
                  "ZZ990000.Char metrics for Space Char GCCID (null) is also not found.Char metrics for Default Char "
                  "GCCID (null) is also not found.",
         reason + "==>CS=C0H200A0, Warning! Type1 Font conversion:Char Metrics is not found for GCCID ZZ990000."},
        {"code points beyond one byte", wide.rep.get(), reason + "Code point of a used character lies outside 0 to 255",
         reason + "Code point of a used character lies outside 0 to 255"},
    };
    for (const auto& c : cases) {
        // The delete matters only if the builder unexpectedly returns a font: it is then freed,
        // and the null check below fails the test.
        zorException* e = vmrThrown([&] { delete buildPfb(c.input); });
        ASSERT_NE(nullptr, e) << c.what;
        EXPECT_EQ(c.pfbMessage, vmrMessageOf(e)) << c.what;
        e = vmrThrown([&] { delete buildPfm(c.input); });
        ASSERT_NE(nullptr, e) << c.what;
        EXPECT_EQ(c.pfmMessage, vmrMessageOf(e)) << c.what;
    }
}

TEST_F(zorType1BuildersTest, PfmRecordsFollowTheOutlineFont)
{
    vmrType1Input input;
    input.rep->setItalic(true);
    std::unique_ptr<zorType1PFMRepresentation> pfm(buildPfm(input.rep.get(), "C0H200A0-T1V"));
    ASSERT_NE(nullptr, pfm);
    const ZOR_FONT_PFM_Header* h = pfm->getPFMHeader();
    // The offsets follow from the record sizes. The 12-character name and its terminator take 13
    // bytes, giving 210 to 223 and 223 to 236. The remaining 684 - 236 = 448 bytes are 224
    // two-byte widths, for codes 32 to 255.
    EXPECT_EQ(199u, h->dfDevice);
    EXPECT_EQ(210u, h->dfFace);
    EXPECT_EQ(223u, h->dfDriverInfo);
    EXPECT_EQ(236u, h->dfExtentTable);
    EXPECT_EQ(684u, h->dfSize);
    EXPECT_EQ(100, h->dfInternalLeading);
    EXPECT_EQ(175, pfm->getPFMExtTextMetrics()->etmSlant);
    EXPECT_EQ(0, pfm->getUsedCharWidthArray()[65 - 32]); // no GCGID

    // Written and read back: the probe knows it, the parser reads it.
    const std::string file = path("C0H200A0-T1V.pfm");
    ASSERT_EQ(0, pfm->writeToFile(file.c_str()));
    EXPECT_EQ(684u, vmrReadFile(file).size());
    // Starts as a type other than the expected one, so the check below can pass only if the probe
    // sets it.
    ZOR_FONT_TYPE type = ZOR_FONT_AFP;
    EXPECT_EQ(0, zorFontUtils::getFontType(const_cast<char*>(file.c_str()), &type));
    EXPECT_EQ(ZOR_FONT_PFM, type);
    zorType1PFMParser parser;
    std::unique_ptr<zorType1PFMRepresentation> back(parser.parse(const_cast<char*>(file.c_str())));
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ("C0H200A0-T1V", back->getPSFontName());
    // The slant changes sign on the way through the file: 175 in the built font, -175 once parsed.
    EXPECT_EQ(-175, back->getPFMExtTextMetrics()->etmSlant);
    EXPECT_TRUE(back->isItalic());
    EXPECT_EQ(667, back->getUsedCharWidthArray()[193 - 32]);
    EXPECT_EQ(0, back->getUsedCharWidthArray()[65 - 32]);

    // Without widths nothing is written.
    pfm->setUsedCharWidthArray(nullptr);
    EXPECT_EQ(-1, pfm->writeToFile(file.c_str()));
    // The same path held 684 bytes a moment ago, so a failed write must not leave the earlier
    // metrics behind.
    EXPECT_EQ("", vmrReadFile(file));
}

TEST_F(zorType1BuildersTest, PfmHeaderFromStyleAndFamily)
{
    // The leading fits ascender plus depth minus 1000, not below zero: 800 + 300 gives 100, while
    // 700 + 200 gives 0. For the family, a uniform increment outranks the typeface name, as the
    // two Times rows show. "Sans Serif" must not be taken for a serif face although it contains
    // that word.
    const struct {
        int16_t ascender, descender;
        bool uniform;
        const char* typeface;
        uint16_t leading;
        uint8_t family;
    } cases[] = {
        {800, -300, false, nullptr, 100, 0x20},        {700, -200, false, "Times New Roman", 0, 0x10},
        {700, -200, false, "Century Serif", 0, 0x10},  {700, -200, false, "Sans Serif", 0, 0x20},
        {700, -200, true, "Times New Roman", 0, 0x30},
    };
    for (const auto& c : cases) {
        vmrType1Input input;
        zorAFPFontMetrics* m = static_cast<zorAFPFontMetrics*>(input.rep->getFontMetrics());
        m->setMaxAscender(0, c.ascender);
        m->setMaxDescender(0, c.descender);
        input.rep->setUniformCharIncrement(c.uniform);
        input.rep->setAFPTypeFaceName(c.typeface);
        input.rep->setBold(true);
        zorType1PFMBuilder builder;
        // The header is built on its own, without an output name or log, and belongs to the
        // caller.
        std::unique_ptr<ZOR_FONT_PFM_Header> h(builder.buildHeader(input.rep.get()));
        EXPECT_EQ(c.leading, h->dfInternalLeading) << c.ascender;
        EXPECT_EQ(c.family, h->dfPitchAndFamily) << (c.typeface ? c.typeface : "none");
        EXPECT_EQ(700, h->dfWeight);
        EXPECT_EQ(c.ascender, h->dfAscent);
        // The default input has its space at code 64, not at the ASCII position 32.
        EXPECT_EQ(64, h->dfBreakChar);
    }
}

TEST_F(zorType1BuildersTest, FontSearchFindsABuiltPair)
{
    vmrType1Input input;
    std::unique_ptr<zorType1PFMRepresentation> pfm(buildPfm(input.rep.get()));
    std::unique_ptr<zorType1PFBRepresentation> pfb(buildPfb(input.rep.get()));
    // Either half may come first in the folder.
    for (const char* pfmName : {"X.PFM", "X.pfm"}) {
        // Starts from an empty folder in each round, so the X.PFM of the first can't satisfy the
        // search in the second. The log file opened in SetUp goes too, which is harmless because
        // this test doesn't read it.
        vmrRemoveTree(dir);
        ASSERT_EQ(0, mkdir(dir, 0700));
        ASSERT_EQ(0, pfm->writeToFile(path(pfmName).c_str()));
        ASSERT_EQ(0, pfb->writeToFile(path("X.pfb").c_str()));
        char metrics[zorUtils::FONT_PATH_SIZE];
        char font[zorUtils::FONT_PATH_SIZE];
        ZOR_FONT_TYPE type = ZOR_FONT_AFP;
        EXPECT_EQ(1, zorUtils::findExternalFontFile((std::string(dir) + "/").c_str(), "X", nullptr, metrics, font, true,
                                                    true, &type, "C0H200A0", nullptr))
            << pfmName;
        EXPECT_EQ(path(pfmName), metrics);
        EXPECT_EQ(path("X.pfb"), font);
    }
}

class zorType1OutlineFontTest : public vmrSharedStreamTest {};

// Runs the whole path: a character set with an embedded font program is parsed, converted to both
// file types, written, and read back by FreeType, the PFM parser and the font search.
TEST_F(zorType1OutlineFontTest, TypeOneFilesFromAnOutlineCharacterSet)
{
    using namespace vmrOutline;
    const vmrBytes program = texGyreProgram();
    // Without the installed font there is nothing to embed, so the test fails here with that
    // reason instead of further on.
    ASSERT_FALSE(program.empty()) << "tex-gyre is not installed";
    feed(characterSet("C0H200A0", TYPE1, {{"LA020000", "A", 667}, {"LB020000", "B", 667}, {"SP010000", "", 278}},
                      patterns(type1Object("QHVR0000", program))));
    zorAFPFontParser parser;
    parser.setName("C0H200A0");
    parser.setQuietMode(true);
    std::unique_ptr<zorAFPFontRepresentation> font(static_cast<zorAFPFontRepresentation*>(parser.parse(&in)));
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, font->getData());
    std::string a = "LA020000", b = "LB020000", space = "SP010000";
    // Indexed by code point, with null for an unused code. The entries point into the three
    // strings above, which must stay unchanged while the font is in use.
    std::vector<char*> ids(256, nullptr);
    ids[193] = &a[0];
    ids[194] = &b[0];
    ids[64] = &space[0];
    font->setUsedCharIdArray(ids.data());
    // Counts the characters with an identifier, not the length of the range: 64 to 194 spans 131
    // codes, of which three are used.
    font->setUsedCharCount(3);
    font->setFirstUsedChar(64);
    font->setLastUsedChar(194);

    zorFontConverter converter;
    converter.setOPFontName(kOutputName);
    std::unique_ptr<zorType1PFBRepresentation> pfb(
        static_cast<zorType1PFBRepresentation*>(converter.convert(font.get(), ZOR_REP_PFB)));
    ASSERT_NE(nullptr, pfb);
    // The space has no PostScript name: its code keeps /.notdef.
    EXPECT_NE(std::string::npos, clearText(*pfb).find(std::string(kEncodingHead) + "dup 193 /A put\ndup 194 /B put\ndef\n"));
    zorType1PFBParser reader;
    // The reference comes from the installed file rather than the parsed font, so the comparison
    // also covers the program's way through the character set and its parser.
    std::unique_ptr<zorType1PFBRepresentation> original(reader.parse(const_cast<char*>(texGyrePath())));
    ASSERT_EQ(original->getBinaryDataLen(), pfb->getBinaryDataLen());
    EXPECT_EQ(0, memcmp(original->getBinaryData(), pfb->getBinaryData(), pfb->getBinaryDataLen()));

    const std::string pfbFile = path(std::string(kOutputName) + ".pfb");
    const std::string pfmFile = path(std::string(kOutputName) + ".pfm");
    ASSERT_EQ(0, pfb->writeToFile(pfbFile.c_str()));
    const FreeTypeView view = readWithFreeType(pfbFile, {193, 194, 64});
    EXPECT_EQ(kOutputName, view.psName);
    const std::vector<std::string> glyphs = {"A", "B", ""};
    EXPECT_EQ(glyphs, view.glyphs);

    // The same font and converter are used a second time, so the PFB conversion must leave both
    // fit for another run.
    std::unique_ptr<zorRepresentation> pfm(converter.convert(font.get(), ZOR_REP_PFM));
    ASSERT_NE(nullptr, pfm);
    ASSERT_EQ(0, static_cast<zorType1PFMRepresentation*>(pfm.get())->writeToFile(pfmFile.c_str()));
    zorType1PFMParser metrics;
    std::unique_ptr<zorType1PFMRepresentation> back(metrics.parse(const_cast<char*>(pfmFile.c_str())));
    ASSERT_NE(nullptr, back);
    EXPECT_STREQ(kOutputName, back->getPSFontName());
    // The range starts at 64 here, so code 193 is entry 129, not 161 as with the input whose range
    // starts at 32.
    EXPECT_EQ(667, back->getUsedCharWidthArray()[193 - 64]);
    char m[zorUtils::FONT_PATH_SIZE];
    char f[zorUtils::FONT_PATH_SIZE];
    ZOR_FONT_TYPE type = ZOR_FONT_AFP;
    EXPECT_EQ(1, zorUtils::findExternalFontFile((std::string(dir) + "/").c_str(), kOutputName, nullptr, m, f, true,
                                                true, &type, "C0H200A0", nullptr));
    EXPECT_EQ(pfmFile, m);
    EXPECT_EQ(pfbFile, f);
}

} // namespace
