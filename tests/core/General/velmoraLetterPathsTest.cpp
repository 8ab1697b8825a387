// Letters on the paths beside the page's text, run as a user runs the
// program (an empty folder, the installed settings): index values read by
// the code page their own triplet names, in the XML index, the PDF/A
// metadata and the bookmarks; a control byte inside letters. Outside tools
// judge each output: xmllint, pdfinfo -meta, qpdf --json, pdftotext and
// PDFBox Preflight.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrPdfFixture.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

class velmoraLetterPathsTest : public vmrTempDirTest
{
protected:
    std::string path(const std::string& name) const { return std::string(dir) + "/" + name; }
    // Runs the program in the test's folder; its exit status, its console
    // output in *console.
    int velmora(const std::string& arguments, std::string* console)
    {
        return zpdfRunIn(dir, VMR_VELMORA_PROGRAM, arguments, console);
    }
    void write(const std::string& name, const std::string& bytes)
    {
        EXPECT_TRUE(vmrWriteFile(path(name), std::vector<unsigned char>(bytes.begin(), bytes.end())));
    }
    // The files of a folder with that extension.
    std::vector<std::string> filesOf(const std::string& folder, const std::string& extension)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(path(folder).c_str())) {
            while (struct dirent* entry = readdir(d)) {
                const std::string name = entry->d_name;
                if (name.size() > extension.size() &&
                    name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
                    names.push_back(path(folder + "/" + name));
            }
            closedir(d);
        }
        return names;
    }
    // A UTF-8 text in a code of iconv's.
    std::string encoded(const std::string& utf8, const std::string& code)
    {
        write("value.txt", utf8);
        return zpdfRun("iconv -f UTF-8 -t " + code + " '" + path("value.txt") + "'");
    }
};

vmrBytes bytesOf(const std::string& text) { return vmrBytes(text.begin(), text.end()); }

vmrBytes padded(const std::string& name) { return vmrEbcdic((name + "        ").substr(0, 8)); }

} // namespace

// A page group's Tag Logical Element whose Coded Graphic Character Set
// triplet names the value's code page (by CPGID or by CCSID, before or after
// the value) gives its letters to the XML index (ISO-8859-1, letters beyond
// it as character references), to the PDF/A metadata and to the bookmarks.
// Without the triplet the value reads as before, by the default code page.
TEST_F(velmoraLetterPathsTest, IndexValuesAreReadByTheirOwnCodePage)
{
    struct Case {
        const char* name;
        const char* value; // the letters, UTF-8
        const char* code;  // iconv's name of the value's bytes
        const char* cgcs;  // the X'01' triplet's data; null: none
        bool after;        // the triplet after the value
    } cases[] = {
        {"875 by CPGID", "Ωμέγα ηθχψως", "IBM875", "FFFF 036B", false},
        {"1025 by CCSID, after the value", "Съешь же ещё", "IBM1025", "0000 0401", true},
        {"UTF-16 by CCSID", "Łódź Ωμέγα", "UTF-16BE", "0000 04B0", false},
        {"1140 by CPGID: the euro", "Preis 5 €", "IBM1140", "FFFF 0474", false},
        {"none: the default code page", "Größe café", "IBM500", nullptr, false},
    };
    const std::string program = VMR_VELMORA_PROGRAM;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string value = encoded(c.value, c.code);
        ASSERT_FALSE(value.empty());
        vmrBytes triplets = vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic("TITLE")}))});
        const vmrBytes cgcs = c.cgcs != nullptr ? vmrTriplet(0x01, vmrHex(c.cgcs)) : vmrBytes();
        const vmrBytes av = vmrTriplet(0x36, vmrJoin({vmrHex("0000"), bytesOf(value)}));
        triplets = c.after ? vmrJoin({triplets, av, cgcs}) : vmrJoin({triplets, cgcs, av});
        const vmrBytes afp = vmrJoin({vmrField(0xA8A8, padded("DOC1")), vmrField(0xA8AD, padded("G1")),
                                      vmrField(0xA090, triplets), vmrField(0xA8AF, padded("P1")),
                                      vmrField(0xA9AF, padded("P1")), vmrField(0xA9AD, padded("G1")),
                                      vmrField(0xA9A8, padded("DOC1"))});
        ASSERT_TRUE(vmrWriteFile(path("tle.afp"), afp));
        const std::string folder = "out" + std::to_string(++n);
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        write(folder + ".ini", vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini"));
        std::string ini = vmrReadFile(path(folder + ".ini"));
        const size_t settings = ini.find("[Settings]\n");
        ASSERT_NE(std::string::npos, settings);
        ini.insert(settings + 11, "IndexPath=" + path(folder) + "/\n");
        write(folder + ".ini", ini);
        std::string console;
        ASSERT_EQ(0, velmora("-if:" + folder + ".ini -PDFA:B -DOC_INDEX:xml -bm -op:" + folder + " tle.afp", &console))
            << console;
        const std::vector<std::string> xml = filesOf(folder, ".xml");
        const std::vector<std::string> pdf = filesOf(folder, ".pdf");
        ASSERT_EQ(1u, xml.size());
        ASSERT_EQ(1u, pdf.size());
        EXPECT_TRUE(vmrValidIndexXml(xml[0])) << vmrReadFile(xml[0]);
        EXPECT_EQ(std::string(c.value) + "\n", zpdfRun("xmllint --xpath 'string(//Data/Value)' '" + xml[0] + "'"))
            << vmrReadFile(xml[0]);
        EXPECT_THAT(zpdfRun("pdfinfo -meta '" + pdf[0] + "'"), HasSubstr(std::string(">") + c.value + "<"));
        EXPECT_THAT(zpdfRun("qpdf --json --json-key=outlines '" + pdf[0] + "'"),
                    HasSubstr(std::string("\"title\": \"") + c.value + "\""));
    }
}

namespace
{

vmrBytes be(unsigned value, int bytes)
{
    vmrBytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

// One page whose line of bytes is set in the printer's outline font
// CZH200 with the code page the print file names (carried by none: the
// system's table of that number reads it), at 12 points.
vmrBytes outlinePage(const std::string& codePage, const std::string& line)
{
    const vmrBytes group =
        vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("8600"), padded("CZH200")})),
                 vmrTriplet(0x02, vmrJoin({vmrHex("8500"), padded(codePage)})), vmrTriplet(0x24, vmrHex("0501")),
                 vmrTriplet(0x1F, vmrJoin({vmrHex("0505"), be(240, 2), be(240, 2), vmrHex("00")}))});
    const vmrBytes chain = vmrJoin({vmrHex("2BD3 03F1 01 04C7"), be(240, 2), vmrHex("04D3"), be(480, 2),
                                    be(static_cast<unsigned>(line.size()) + 2, 1), vmrHex("DA"), bytesOf(line)});
    const vmrBytes descriptor =
        vmrField(0xA6AF, vmrJoin({vmrHex("0000"), be(2400, 2), be(2400, 2), be(2040, 3), be(2640, 3), vmrHex("000000")}));
    const vmrBytes page = vmrJoin({vmrField(0xA8AF, padded("PAGE0001")), vmrField(0xA8C9),
                                   vmrField(0xAB8A, vmrJoin({be(static_cast<unsigned>(group.size()) + 2, 2), group})),
                                   descriptor, vmrField(0xA9C9), vmrField(0xA89B), vmrField(0xEE9B, chain),
                                   vmrField(0xA99B), vmrField(0xA9AF, padded("PAGE0001"))});
    return vmrJoin({vmrField(0xA8A8, padded("DOC1")), page, vmrField(0xA9A8, padded("DOC1"))});
}

} // namespace

// EBCDIC's X'3F' (and the other control bytes) is no letter of any code
// page: inside a line whose letters Windows ANSI lacks it is a blank, never
// the font's glyph 0 (a box on the page, refused by PDF/A's checks). PDF/A
// passes Preflight, its text reads the words apart, and no glyph 0 is shown.
TEST_F(velmoraLetterPathsTest, AControlByteInsideLettersIsABlank)
{
    struct Case {
        const char* name;
        const char* code;     // iconv's name of the letters' code page
        const char* codePage; // the code page the print file names
        const char* before;
        unsigned char control;
        const char* after;
    } cases[] = {
        {"X'3F' in Cyrillic", "IBM1025", "T1001025", "Съешь же", 0x3F, "ещё"},
        {"X'3F' in Greek", "IBM875", "T1000875", "Ωμέγα", 0x3F, "Λόγος"},
        {"X'07' in Cyrillic", "IBM1025", "T1001025", "Съешь", 0x07, "ещё"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line =
            encoded(c.before, c.code) + std::string(1, static_cast<char>(c.control)) + encoded(c.after, c.code);
        ASSERT_TRUE(vmrWriteFile(path("control.afp"), outlinePage(c.codePage, line)));
        const std::string folder = "out" + std::to_string(++n);
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        std::string console;
        ASSERT_EQ(0, velmora("-PDFA:B -op:" + folder + " control.afp", &console)) << console;
        const std::vector<std::string> pdf = filesOf(folder, ".pdf");
        ASSERT_EQ(1u, pdf.size());
        int status = -1;
        const std::string verdict = zpdfPreflightA1b(pdf[0], &status);
        EXPECT_EQ(0, status) << verdict;
        const std::string text = zpdfRun("pdftotext '" + pdf[0] + "' -");
        EXPECT_THAT(text, HasSubstr(std::string(c.before) + " " + c.after)) << text;
        // The content holds no glyph 0 (two-byte codes: <...0000...> at an
        // even offset).
        const std::string content = zpdfRun("qpdf --qdf --object-streams=disable '" + pdf[0] + "' -");
        for (size_t at = 0; (at = content.find("> Tj", at)) != std::string::npos; ++at) {
            const size_t open = content.rfind('<', at);
            const std::string hex = content.substr(open + 1, at - open - 1);
            if (open == std::string::npos || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                continue;
            for (size_t i = 0; i + 4 <= hex.size(); i += 4)
                EXPECT_NE("0000", hex.substr(i, 4)) << hex;
        }
    }
}

namespace
{

// The box (left, top, right, bottom) and count of the pels with ink (below
// half grey) in the top sixth of a picture; a box of -1 without ink.
struct Ink {
    long count = 0;
    long box[4] = {-1, -1, -1, -1};
};

Ink inkOf(const vmrPicture& p)
{
    Ink ink;
    for (uint32_t y = 0; y < p.height / 6; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * p.width + x) * 3;
            if (p.rgb[at] >= 128)
                continue;
            if (ink.count++ == 0) {
                ink.box[0] = ink.box[2] = x;
                ink.box[1] = ink.box[3] = y;
            }
            ink.box[0] = std::min<long>(ink.box[0], x);
            ink.box[1] = std::min<long>(ink.box[1], y);
            ink.box[2] = std::max<long>(ink.box[2], x);
            ink.box[3] = std::max<long>(ink.box[3], y);
        }
    return ink;
}

} // namespace

// Letters beyond U+FFFF (a mathematical bold capital, an emoji) in UTF-8
// line data: PNG and TIFF draw them from the system's fonts that have them,
// where pdftoppm draws them in the PDF output of the same page (never as
// the replacement character); a letter no font has (CJK, on a system
// without such a font) is the font's empty box with W036, as in PDF.
TEST_F(velmoraLetterPathsTest, RasterOutputDrawsEveryLetterTheFontsHave)
{
    if (zpdfRun("fc-list ':charset=1d400' family").empty() || zpdfRun("fc-list ':charset=1f600' family").empty())
        GTEST_SKIP() << "the system has no font with U+1D400 or U+1F600";
    write("beyond.txt", "1\xF0\x9D\x90\x80 \xF0\x9F\x98\x80\n");
    std::string console;
    ASSERT_EQ(0, mkdir(path("pdf").c_str(), 0700));
    ASSERT_EQ(0, velmora("-q -lpdin -PDF -op:pdf beyond.txt", &console)) << console;
    const std::vector<std::string> pdf = filesOf("pdf", ".pdf");
    ASSERT_EQ(1u, pdf.size());
    EXPECT_EQ("\xF0\x9D\x90\x80 \xF0\x9F\x98\x80\n\n\f", zpdfRun("pdftotext '" + pdf[0] + "' -"));
    const Ink want = inkOf(vmrReadNetpbm(zpdfRun("{ pdftoppm -r 150 '" + pdf[0] + "' 2>/dev/null; }")));
    ASSERT_GT(want.count, 0);
    struct Case {
        const char* format;
        const char* extension;
        const char* reader; // the netpbm reader of the format
    } cases[] = {{"PNG", ".png", "pngtopnm"}, {"TIFF", ".tif", "tifftopnm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string folder = std::string("out-") + c.format;
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        ASSERT_EQ(0, velmora(std::string("-lpdin -pr:150 -") + c.format + " -op:" + folder + " beyond.txt", &console))
            << console;
        EXPECT_EQ(std::string::npos, console.find("W036")) << console;
        const std::vector<std::string> pictures = filesOf(folder, c.extension);
        ASSERT_EQ(1u, pictures.size());
        const Ink got =
            inkOf(vmrReadNetpbm(zpdfRun(std::string("{ ") + c.reader + " '" + pictures[0] + "' 2>/dev/null; }")));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(want.box[i], got.box[i], 2) << "edge " << i;
        EXPECT_NEAR(want.count, got.count, want.count / 4);
    }
    if (!zpdfRun("fc-list ':charset=6f22' family").empty())
        return;
    write("cjk.txt", "1A \xE6\xBC\xA2 B\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("CJK ") + c.format);
        const std::string folder = std::string("cjk-") + c.format;
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        EXPECT_EQ(0, velmora(std::string("-lpdin -") + c.format + " -op:" + folder + " cjk.txt", &console)) << console;
        EXPECT_THAT(console, HasSubstr("W036: Character U+6F22")) << console;
    }
}

// A line-data record whose letters no one font of the system holds (the
// emoji is DejaVu Sans's, the mathematical capital DejaVu Serif's) goes to
// AFP output in pieces, each in a carried font that has its letters: read
// back as text and as PDF, every word is there, in its order.
TEST_F(velmoraLetterPathsTest, AfpOutputCarriesLettersNoOneFontHolds)
{
    if (zpdfRun("fc-list ':charset=1d400' family").empty() || zpdfRun("fc-list ':charset=1f600' family").empty())
        GTEST_SKIP() << "the system has no font with U+1D400 or U+1F600";
    const std::string words = "Math \xF0\x9D\x90\x80 smile \xF0\x9F\x98\x80 end";
    write("beyond.txt", "1" + words + "\n");
    std::string console;
    ASSERT_EQ(0, mkdir(path("afp").c_str(), 0700));
    ASSERT_EQ(0, velmora("-lpdin -AFP -op:afp beyond.txt", &console)) << console;
    const std::vector<std::string> afp = filesOf("afp", ".afp");
    const std::vector<std::string> groups = filesOf("afp", ".rgp");
    ASSERT_EQ(1u, afp.size());
    ASSERT_EQ(1u, groups.size());
    ASSERT_EQ(0, velmora("-q -ASCII -so -rf:" + groups[0] + " " + afp[0], &console)) << console;
    EXPECT_THAT(console, HasSubstr(words));
    ASSERT_EQ(0, velmora("-q -PDF -op:afp -rf:" + groups[0] + " " + afp[0], &console)) << console;
    const std::vector<std::string> pdf = filesOf("afp", ".pdf");
    ASSERT_EQ(1u, pdf.size());
    EXPECT_THAT(zpdfRun("pdftotext '" + pdf[0] + "' -"), HasSubstr(words));
}

// Decomposed letters (a letter and its combining marks, as some systems
// write UTF-8) in line data share their letter's column: the text output
// reads the words whole, and PDF (drawn by pdftoppm) and PNG show the page
// as they show it for the same words precomposed.
TEST_F(velmoraLetterPathsTest, CombiningMarksShareTheirLettersColumn)
{
    struct Case {
        const char* name;
        const char* decomposed;
        const char* composed;
    } cases[] = {
        {"Latin", "nai\xCC\x88ve cafe\xCC\x81 re\xCC\x81sume\xCC\x81 end", "na\xC3\xAFve caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9 end"},
        // Two marks on one letter; letters beyond Latin-1.
        {"two marks, Vietnamese and Greek", "Vie\xCC\xA3\xCC\x82t \xCE\xB1\xCC\x81\xCE\xBB\xCF\x86\xCE\xB1 end",
         "Vi\xE1\xBB\x87t \xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1 end"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = "out" + std::to_string(++n);
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        write(folder + "/nfd.txt", std::string("1") + c.decomposed + "\n");
        write(folder + "/nfc.txt", std::string("1") + c.composed + "\n");
        std::string console;
        ASSERT_EQ(0, velmora("-q -lpdin -ASCII -so " + folder + "/nfd.txt", &console)) << console;
        EXPECT_THAT(console, HasSubstr(std::string("1") + c.composed + "\n")) << console;
        for (const char* stem : {"nfd", "nfc"}) {
            const std::string input = folder + "/" + stem + ".txt";
            ASSERT_EQ(0, velmora("-q -lpdin -PDF -op:" + folder + " " + input, &console)) << console;
            ASSERT_EQ(0, velmora("-q -lpdin -PNG -pr:150 -op:" + folder + " " + input, &console)) << console;
        }
        const std::vector<std::string> pdf = filesOf(folder, ".pdf");
        const std::vector<std::string> png = filesOf(folder, ".png");
        ASSERT_EQ(2u, pdf.size());
        ASSERT_EQ(2u, png.size());
        EXPECT_THAT(zpdfRun("pdftotext '" + pdf[0] + "' -"), HasSubstr(c.composed));
        EXPECT_TRUE(zpdfRun("{ pdftoppm -r 150 '" + pdf[0] + "' 2>/dev/null; }") ==
                    zpdfRun("{ pdftoppm -r 150 '" + pdf[1] + "' 2>/dev/null; }"))
            << "PDF draws the decomposed letters otherwise";
        EXPECT_TRUE(zpdfRun("{ pngtopnm '" + png[0] + "' 2>/dev/null; }") ==
                    zpdfRun("{ pngtopnm '" + png[1] + "' 2>/dev/null; }"))
            << "PNG draws the decomposed letters otherwise";
    }
}

namespace
{

// The glyph of a Unicode value in a TrueType program's Windows Unicode
// character map (format 4); 0 for none.
int glyphOf(const std::string& font, unsigned int u)
{
    const auto u16 = [&](size_t at) -> unsigned int {
        return at + 2 <= font.size() ? (static_cast<unsigned char>(font[at]) << 8) | static_cast<unsigned char>(font[at + 1])
                                     : 0u;
    };
    const auto u32 = [&](size_t at) -> size_t { return (static_cast<size_t>(u16(at)) << 16) | u16(at + 2); };
    size_t cmap = 0;
    for (unsigned int i = 0, n = u16(4); i < n; ++i)
        if (font.compare(12 + 16 * i, 4, "cmap") == 0)
            cmap = u32(12 + 16 * i + 8);
    size_t sub = 0;
    for (unsigned int i = 0, n = u16(cmap + 2); cmap != 0 && i < n; ++i)
        if (u16(cmap + 4 + 8 * i) == 3 && u16(cmap + 6 + 8 * i) == 1)
            sub = cmap + u32(cmap + 8 + 8 * i);
    if (sub == 0 || u16(sub) != 4)
        return 0;
    const size_t segments = u16(sub + 6) / 2, ends = sub + 14, starts = ends + 2 * segments + 2,
                 deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
    for (size_t s = 0; s < segments; ++s) {
        if (u > u16(ends + 2 * s))
            continue;
        const unsigned int start = u16(starts + 2 * s), delta = u16(deltas + 2 * s), range = u16(ranges + 2 * s);
        if (u < start)
            return 0;
        if (range == 0)
            return static_cast<int>((u + delta) & 0xFFFF);
        const unsigned int g = u16(ranges + 2 * s + range + 2 * (u - start));
        return g == 0 ? 0 : static_cast<int>((g + delta) & 0xFFFF);
    }
    return 0;
}

} // namespace

// A word processor's PDF sets its Arabic in a CID TrueType font (Identity-H)
// whose ToUnicode map leaves out the glyphs of no one letter (ligatures,
// contextual forms): those glyphs add no letter to the text of our PDF and
// PDF/A output (pdftotext reads them as it reads the input), and they are
// still drawn (pdftoppm inks our page as the input's).
TEST_F(velmoraLetterPathsTest, AGlyphOfNoLetterAddsNoneToTheText)
{
    const std::string program = vmrReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(program.empty());
    // A glyph by the Unicode value whose glyph it is, and whether the
    // input's map gives it that letter.
    struct Glyph {
        unsigned int u;
        bool mapped;
    };
    const auto latin = [](const char* text) {
        std::vector<Glyph> glyphs;
        for (const char* c = text; *c != '\0'; ++c)
            glyphs.push_back({static_cast<unsigned char>(*c), true});
        return glyphs;
    };
    struct Case {
        const char* name;
        const char* word; // a word pdftotext reads in the input
        std::vector<Glyph> glyphs;
    } cases[] = {
        // Letters around the lam-alef ligature and a final alef form; a
        // Latin glyph of none among Latin letters (one font of the output).
        {"among letters", "Salam", [&] {
             std::vector<Glyph> g = latin("Salam");
             g.push_back({0xE6, false});
             g.push_back({' ', true});
             const std::vector<Glyph> arabic = {{0x645, true},   {0x631, true}, {0xFEFB, false}, {0x62D, true},
                                                {0xFE8E, false}, {0x628, true}, {0x627, true}};
             g.insert(g.end(), arabic.begin(), arabic.end());
             const std::vector<Glyph> end = latin(" end");
             g.insert(g.end(), end.begin(), end.end());
             return g;
         }()},
        // A word of such glyphs only, between Latin words.
        {"a word of them alone", "two", [&] {
             std::vector<Glyph> g = latin("one ");
             const std::vector<Glyph> forms = {{0xFEFB, false}, {0xFEDF, false}, {0xFE8E, false}};
             g.insert(g.end(), forms.begin(), forms.end());
             const std::vector<Glyph> end = latin(" two");
             g.insert(g.end(), end.begin(), end.end());
             return g;
         }()},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = "<", map;
        int mapped = 0;
        char hex[32];
        for (const Glyph& g : c.glyphs) {
            const int glyph = glyphOf(program, g.u);
            ASSERT_NE(0, glyph) << std::hex << g.u;
            std::snprintf(hex, sizeof hex, "%04X", glyph);
            shown += hex;
            if (g.mapped) {
                std::snprintf(hex, sizeof hex, "<%04X> <%04X>\n", glyph, g.u);
                map += hex;
                ++mapped;
            }
        }
        const int first = vmrPdfFirstExtra(1);
        const auto ref = [&](int k) { return std::to_string(first + k) + " 0 R"; };
        const std::string pdf = vmrPdfOnePage(
            "0 0 612 792", "/Resources << /Font << /F1 " + ref(0) + " >> >>",
            "BT /F1 24 Tf 72 700 Td " + shown + "> Tj ET",
            {"<< /Type /Font /Subtype /Type0 /BaseFont /QWERTY+DejaVuSans /Encoding /Identity-H /DescendantFonts [" +
                 ref(1) + "] /ToUnicode " + ref(2) + " >>",
             "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /QWERTY+DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
             "/Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                 ref(3) + " /CIDToGIDMap /Identity /DW 600 >>",
             vmrPdfStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS "
                          "def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange " +
                          std::to_string(mapped) + " beginbfchar\n" + map +
                          "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"),
             "<< /Type /FontDescriptor /FontName /QWERTY+DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] "
             "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 " +
                 ref(4) + " >>",
             "<< /Length " + std::to_string(program.size()) + " /Length1 " + std::to_string(program.size()) +
                 " >>\nstream\n" + program + "\nendstream"});
        const std::string folder = "out" + std::to_string(++n);
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0700));
        write(folder + "/in.pdf", pdf);
        const std::string input = path(folder + "/in.pdf");
        const std::string theirs = zpdfRun("pdftotext -q '" + input + "' -");
        ASSERT_THAT(theirs, HasSubstr(c.word));
        const Ink want = inkOf(vmrReadNetpbm(zpdfRun("{ pdftoppm -r 100 '" + input + "' 2>/dev/null; }")));
        ASSERT_GT(want.count, 0);
        for (const char* type : {"PDF", "PDFA:B"}) {
            SCOPED_TRACE(type);
            const std::string out = folder + "/" + (type[3] == 'A' ? "a" : "p");
            ASSERT_EQ(0, mkdir(path(out).c_str(), 0700));
            std::string console;
            ASSERT_EQ(0, velmora(std::string("-q -pdfin -") + type + " -op:" + out + " " + input, &console)) << console;
            const std::vector<std::string> written = filesOf(out, ".pdf");
            ASSERT_EQ(1u, written.size());
            EXPECT_EQ(theirs, zpdfRun("pdftotext -q '" + written[0] + "' -"));
            // PDFBox takes every font's map whole: a map it cannot read
            // loses all the letters of its font there.
            const std::string pdfbox =
                zpdfRun(VMR_JAVA "-cp /usr/share/java/pdfbox2.jar:/usr/share/java/fontbox2.jar:/usr/share/java/"
                                 "commons-logging.jar:/usr/share/java/pdfbox2-tools.jar "
                                 "org.apache.pdfbox.tools.ExtractText -console '" +
                        written[0] + "' 2>&1");
            EXPECT_THAT(pdfbox, ::testing::Not(HasSubstr("Invalid ToUnicode"))) << pdfbox;
            EXPECT_THAT(pdfbox, HasSubstr(c.word)) << pdfbox;
            EXPECT_THAT(pdfbox, ::testing::Not(HasSubstr("\xC3"))) << pdfbox;
            const Ink got = inkOf(vmrReadNetpbm(zpdfRun("{ pdftoppm -r 100 '" + written[0] + "' 2>/dev/null; }")));
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(want.box[i], got.box[i], 2) << "edge " << i;
            EXPECT_NEAR(want.count, got.count, want.count / 20);
        }
    }
}
