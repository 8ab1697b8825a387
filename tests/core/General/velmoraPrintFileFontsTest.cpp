// A print file's own fonts reach every output: a raster character set and
// its code page carried in the print file's resource group, mapped by a
// Map Coded Font on a page and in an overlay. The program is run as a user
// runs it, in a folder of its own; outside tools judge what it wrote.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <regex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrBdfFixture.h"
#include "vmrOutlineFixture.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

const char* const kCharSet = "C0TEST01";
const char* const kCodePage = "T1TEST01";
// The letters the code page maps, and the blank.
const char* const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

vmrBytes be(unsigned value, int bytes)
{
    vmrBytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

vmrBytes name8(const std::string& name)
{
    std::string padded = name;
    padded.resize(8, ' ');
    return vmrEbcdic(padded);
}

// A resource of the group: Begin Resource with its object type, the
// resource's own fields, End Resource.
vmrBytes resource(const std::string& name, const char* type, const vmrBytes& fields)
{
    return vmrJoin({vmrField(0xA8CE, vmrJoin({name8(name), vmrHex("0000"), vmrTriplet(0x21, vmrHex(type))})), fields,
                    vmrField(0xA9CE, name8(name))});
}

struct RasterFont {
    vmrBdfFont bdf;
    vmrBytes charSet;  // BFN to EFN
    vmrBytes codePage; // BCP to ECP

    // The BDF glyph of an ASCII character.
    size_t glyphOf(char c) const
    {
        for (size_t i = 0; i < bdf.glyphs.size(); ++i)
            if (bdf.glyphs[i].encoding == c)
                return i;
        return 0;
    }
};

// The set of a BDF font under kCharSet and a code page kCodePage that maps
// the EBCDIC capitals and the blank to the set's characters. Without a
// blank pattern the set has no character for the blank, as many raster sets
// have it: the code page names the blank SP010000 and the set gives only
// its space increment. A blank increment above 0 is the blank's own in
// the set's index, in place of the BDF font's.
RasterFont rasterFont(bool blankPattern = true, int blankIncrement = 0)
{
    RasterFont f;
    f.bdf = vmrReadBdf(vmrBdfPath("helvB12.bdf"));
    for (vmrBdfGlyph& g : f.bdf.glyphs)
        if (g.encoding == ' ' && blankIncrement > 0)
            g.advance = blankIncrement;
    if (!blankPattern)
        f.bdf.glyphs.erase(std::remove_if(f.bdf.glyphs.begin(), f.bdf.glyphs.end(),
                                          [](const vmrBdfGlyph& g) { return g.encoding == ' '; }),
                           f.bdf.glyphs.end());
    vmrFocaOptions o;
    o.name = kCharSet;
    f.charSet = vmrFocaFromBdf(f.bdf, o);
    const std::string blank = blankPattern ? vmrFocaGcgid(f.glyphOf(' ')) : "SP010000";
    vmrBytes index;
    for (const char* c = kLetters; *c != 0; ++c)
        index = vmrJoin({index, vmrEbcdic(vmrFocaGcgid(f.glyphOf(*c))), vmrHex("00"), vmrEbcdic(std::string(1, *c))});
    index = vmrJoin({index, vmrEbcdic(blank), vmrHex("00 40")});
    const vmrBytes descriptor = vmrJoin(
        {vmrEbcdic("TEST PAGE                       "), vmrHex("0008"), be(27, 4), vmrHex("0001 01F4")});
    const vmrBytes control = vmrJoin({vmrEbcdic(blank), vmrHex("00 0A 00 40 88")});
    f.codePage = vmrJoin({vmrField(0xA887, name8(kCodePage)), vmrField(0xA687, descriptor),
                          vmrField(0xA787, control), vmrField(0x8C87, index), vmrField(0xA987, name8(kCodePage))});
    return f;
}

// Map Coded Font format 1: local id 1, the set and code page by name.
vmrBytes mapCodedFont(const char* codePage = kCodePage)
{
    return vmrField(0xB18A, vmrJoin({vmrHex("1C 0000 00"), vmrHex("01 00 00 00"), name8(""), name8(codePage),
                                     name8(kCharSet)}));
}

// A descriptor of 240 units an inch, 8.5 by 11 inches.
vmrBytes descriptor(unsigned id)
{
    return vmrField(id, vmrJoin({vmrHex("0000"), be(2400, 2), be(2400, 2), be(2040, 3), be(2640, 3), vmrHex("000000")}));
}

// A text object: font 1, one line of words a line at the given baselines.
vmrBytes textObject(int inlinePosition, int baseline, const std::vector<std::string>& lines)
{
    vmrBytes chain = vmrHex("2BD3 03F1 01");
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line ends its chain with an unchained TRN: the next begins
        // a chain of its own.
        chain = vmrJoin({chain, i == 0 ? vmrBytes() : vmrHex("2BD3"), vmrHex("04C7"), be(static_cast<unsigned>(inlinePosition), 2), vmrHex("04D3"),
                         be(static_cast<unsigned>(baseline + 60 * static_cast<int>(i)), 2),
                         be(static_cast<unsigned>(lines[i].size()) + 2, 1), vmrHex("DA"), vmrEbcdic(lines[i])});
    }
    return vmrJoin({vmrField(0xA89B), vmrField(0xEE9B, chain), vmrField(0xA99B)});
}

const std::vector<std::string> kPageLines = {"ABC CBA", "HELLO WORLD"};
const std::vector<std::string> kOverlayLines = {"OVERLAY WORDS"};

// The print file: the set, its code page and an overlay in the resource
// group, then one page that maps the font, includes the overlay and writes
// its own lines.
// The code page may be one the print file names but does not carry.
vmrBytes printFile(const RasterFont& font, const char* codePage = kCodePage,
                   const std::vector<std::string>& lines = kPageLines, bool carried = false)
{
    carried = carried || std::string(codePage) == kCodePage;
    const vmrBytes overlay = vmrJoin({vmrField(0xA8DF, name8("O1")), vmrField(0xA8C9), mapCodedFont(codePage),
                                      descriptor(0xA6AF), vmrField(0xA9C9), textObject(240, 1200, kOverlayLines),
                                      vmrField(0xA9DF, name8("O1"))});
    const vmrBytes group = vmrJoin({vmrField(0xA8C6), resource(kCharSet, "4000000000000000", font.charSet),
                                    carried ? resource(codePage, "4100000000000000", font.codePage) : vmrBytes(),
                                    resource("O1", "FC00000000000000", overlay), vmrField(0xA9C6)});
    const vmrBytes page = vmrJoin({vmrField(0xA8AF, name8("PAGE0001")), vmrField(0xA8C9), mapCodedFont(codePage),
                                   descriptor(0xA6AF), vmrField(0xA9C9),
                                   vmrField(0xAFD8, vmrJoin({name8("O1"), vmrHex("000000 000000 0000")})),
                                   textObject(240, 480, lines), vmrField(0xA9AF, name8("PAGE0001"))});
    return vmrJoin({group, vmrField(0xA8A8, name8("DOC1")), page, vmrField(0xA9A8, name8("DOC1"))});
}

class velmoraPrintFileFontsTest : public vmrTempDirTest
{
protected:
    // Runs the program in the test's folder; its exit status, its console
    // output in *console.
    int velmora(const std::string& arguments, std::string* console)
    {
        const std::string line =
            "cd '" + std::string(dir) + "' && " + VMR_VELMORA_PROGRAM + " " + arguments + " 2>&1";
        FILE* pipe = popen(line.c_str(), "r");
        if (pipe == nullptr)
            return -1;
        console->clear();
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
            console->append(buf, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string write(const std::string& name, const vmrBytes& bytes)
    {
        EXPECT_TRUE(vmrWriteFile(path(name), bytes));
        return path(name);
    }
    // Writes stem.afp and plain.afp as PDF and as PDF/A: the text of stem's
    // is want, it draws what plain's draws, and its PDF/A passes Preflight.
    void expectPdfsReadAndDrawAsPlain(const std::string& stem, const std::vector<std::string>& want);
    // FOP's own PDF of the stand-in fonts' page (stand-in/fop-substitutes.fo
    // with its set-up), drawn by pdftoppm at 240 pels an inch in grey as
    // "fop.pgm" in the test's folder; what FOP printed, *status its exit.
    std::string drawFopsStandInPage(int* status)
    {
        const std::string folder = std::string(VMR_TEST_DATA_DIR) + "/afp/stand-in/";
        return zpdfRun("cd '" + std::string(dir) + "' && fop -q -c '" + folder + "fop-substitutes.xconf' -fo '" +
                           folder + "fop-substitutes.fo' -pdf fop.pdf 2>&1 && pdftoppm -r 240 -gray -singlefile "
                           "fop.pdf fop",
                       status);
    }
};

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        if (w.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos)
            words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

std::vector<std::string> expectedWords()
{
    std::string all;
    for (const auto& l : kPageLines)
        all += l + " ";
    for (const auto& l : kOverlayLines)
        all += l + " ";
    return wordsOf(all);
}

} // namespace

TEST_F(velmoraPrintFileFontsTest, RasterSetOfThePrintFileDrawsPdfTextAsItsOwnType3Font)
{
    for (bool blankPattern : {true, false}) {
        SCOPED_TRACE(blankPattern ? "blank with a pattern" : "blank without a pattern");
        const RasterFont font = rasterFont(blankPattern);
        write("raster.afp", printFile(font));
        std::string console;
        ASSERT_EQ(0, velmora("-PDF raster.afp", &console)) << console;
        const std::string fonts = zpdfRun("pdffonts '" + path("raster.pdf") + "'");
        EXPECT_THAT(fonts, HasSubstr("C0TEST01_T1TEST01")) << fonts;
        EXPECT_THAT(fonts, HasSubstr("Type 3")) << fonts;
        EXPECT_THAT(fonts, ::testing::Not(HasSubstr("Helvetica"))) << fonts;
        EXPECT_EQ(expectedWords(), wordsOf(zpdfRun("pdftotext '" + path("raster.pdf") + "' -")));
    }
}

namespace
{

// The set with IBM's own character names (LA020000 for A: the capitals,
// SP010000 for the blank), as the sets of a print system carry them; the
// small letters it lacks. Its code page names the small letters too and
// takes X as its default character.
RasterFont ibmRasterFont()
{
    RasterFont font = rasterFont();
    auto rename = [&font](const std::string& from, const std::string& to) {
        const vmrBytes own = vmrEbcdic(from), ibm = vmrEbcdic(to);
        for (auto at = std::search(font.charSet.begin(), font.charSet.end(), own.begin(), own.end());
             at != font.charSet.end(); at = std::search(at, font.charSet.end(), own.begin(), own.end()))
            at = std::copy(ibm.begin(), ibm.end(), at);
    };
    for (const char* c = kLetters; *c != 0; ++c)
        rename(vmrFocaGcgid(font.glyphOf(*c)), std::string("L") + *c + "020000");
    rename(vmrFocaGcgid(font.glyphOf(' ')), "SP010000");
    vmrBytes index;
    for (const char* c = kLetters; *c != 0; ++c)
        for (bool small : {true, false}) {
            const char letter = small ? static_cast<char>(std::tolower(*c)) : *c;
            index = vmrJoin({index, vmrEbcdic(std::string("L") + *c + (small ? "01" : "02") + "0000"), vmrHex("00"),
                             vmrEbcdic(std::string(1, letter))});
        }
    index = vmrJoin({index, vmrEbcdic("SP010000"), vmrHex("00 40")});
    const vmrBytes descriptor = vmrJoin(
        {vmrEbcdic("TEST PAGE                       "), vmrHex("0008"), be(53, 4), vmrHex("0001 01F4")});
    const vmrBytes control = vmrJoin({vmrEbcdic("LX020000"), vmrHex("00 0A 00 40 88")});
    font.codePage = vmrJoin({vmrField(0xA887, name8(kCodePage)), vmrField(0xA687, descriptor),
                             vmrField(0xA787, control), vmrField(0x8C87, index), vmrField(0xA987, name8(kCodePage))});
    return font;
}

} // namespace

// A character the set lacks is drawn and measured as the code page's
// default character, in raster output and in PDF alike: "Hello World" in a
// set of capitals shows "HXXXX WXXXX" in both, each letter in a place of
// its own, where raster output used to draw "H W" with the small letters
// collapsed onto each other and PDF blanks.
TEST_F(velmoraPrintFileFontsTest, CharacterTheSetLacksShowsTheDefaultCharacter)
{
    write("lacks.afp", printFile(ibmRasterFont(), kCodePage, {"ABC CBA", "Hello World"}));
    std::string console;
    ASSERT_EQ(0, velmora("-PNG -pr:240 lacks.afp", &console)) << console;
    ASSERT_EQ(0, velmora("-PDF lacks.afp", &console)) << console;
    const vmrPicture png = vmrReadNetpbm(zpdfRun("pngtopnm '" + path("lacks.1.1.png") + "'"));
    const vmrPicture pdf = vmrReadNetpbm(zpdfRun("pdftoppm -r 240 -f 1 -l 1 '" + path("lacks.pdf") + "'"));
    ASSERT_EQ(2040u, png.width);
    ASSERT_EQ(png.width, pdf.width);
    ASSERT_EQ(png.height, pdf.height);
    // The ink of the second line (baseline 540 of 2640 rows) from left to
    // right, and how many of its columns are inked.
    auto ink = [](const vmrPicture& p, int* first, int* last, int* columns) {
        *first = -1;
        *last = -1;
        *columns = 0;
        for (uint32_t x = 0; x < p.width; ++x) {
            bool inked = false;
            for (uint32_t y = 500; y < 550 && !inked; ++y)
                inked = p.rgb[(static_cast<size_t>(y) * p.width + x) * 3] < 128;
            if (!inked)
                continue;
            *first = *first < 0 ? static_cast<int>(x) : *first;
            *last = static_cast<int>(x);
            ++*columns;
        }
    };
    int pngFirst, pngLast, pngColumns, pdfFirst, pdfLast, pdfColumns;
    ink(png, &pngFirst, &pngLast, &pngColumns);
    ink(pdf, &pdfFirst, &pdfLast, &pdfColumns);
    EXPECT_NEAR(240, pngFirst, 2);
    EXPECT_NEAR(pngLast, pdfLast, 3);
    EXPECT_NEAR(pngColumns, pdfColumns, 12);
    // Ten letters of about nine pels and a blank: nothing drawn over
    // another.
    EXPECT_GT(pngLast - pngFirst, 80);
    EXPECT_GT(pngColumns, 60);
    EXPECT_GT(pdfColumns, 60);
    EXPECT_THAT(zpdfRun("qpdf --check '" + path("lacks.pdf") + "' 2>&1"), ::testing::Not(HasSubstr("duplicated")));
}

// A blank moves as far as its own increment in the set's index says, in
// PDF and raster output alike; the set's default space increment is for
// a blank the index lacks. "A A" at 240 pels an inch: the second A starts
// an A's increment and the blank's beyond the first.
TEST_F(velmoraPrintFileFontsTest, BlankMovesByItsOwnIncrementInEveryOutput)
{
    // The first inked column of each run of ink on the line at baseline 480.
    auto starts = [](const vmrPicture& p) {
        std::vector<int> at;
        bool before = false;
        for (uint32_t x = 0; x < p.width; ++x) {
            bool inked = false;
            for (uint32_t y = 440; y < 490 && !inked; ++y)
                inked = p.rgb[(static_cast<size_t>(y) * p.width + x) * 3] < 128;
            if (inked && !before)
                at.push_back(static_cast<int>(x));
            before = inked;
        }
        return at;
    };
    for (int blank : {4, 10, 20}) {
        SCOPED_TRACE("blank increment " + std::to_string(blank));
        const RasterFont font = rasterFont(true, blank);
        const int a = font.bdf.glyphs[font.glyphOf('A')].advance;
        write("blank.afp", printFile(font, kCodePage, {"A A"}));
        std::string console;
        ASSERT_EQ(0, velmora("-PNG -pr:240 blank.afp", &console)) << console;
        ASSERT_EQ(0, velmora("-PDF blank.afp", &console)) << console;
        const vmrPicture png = vmrReadNetpbm(zpdfRun("pngtopnm '" + path("blank.1.1.png") + "'"));
        const vmrPicture pdf = vmrReadNetpbm(zpdfRun("pdftoppm -r 240 -f 1 -l 1 '" + path("blank.pdf") + "'"));
        for (const auto* picture : {&png, &pdf}) {
            SCOPED_TRACE(picture == &png ? "PNG" : "PDF");
            const std::vector<int> at = starts(*picture);
            ASSERT_EQ(2u, at.size());
            EXPECT_NEAR(a + blank, at[1] - at[0], 1);
        }
    }
}

// A code page the print file names by IBM's number but does not carry:
// the file converts to PDF and PDF/A and raster output, never ending in a
// missing width, and the text is drawn in the print file's raster set just
// as with a code page it carries (IBM's code page 1140 names the capitals
// and the blank as that one does).
TEST_F(velmoraPrintFileFontsTest, RasterSetWithACodePageItDoesNotCarryConverts)
{
    write("ibm.afp", printFile(ibmRasterFont(), "T1001140"));
    write("own.afp", printFile(ibmRasterFont(), kCodePage));
    std::string console;
    for (const char* format : {"-PDF", "-PDFA", "-PNG"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(0, velmora(std::string(format) + " ibm.afp", &console)) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("E086"))) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("E058"))) << console;
    }
    const std::string fonts = zpdfRun("pdffonts '" + path("ibm.pdf") + "'");
    EXPECT_THAT(fonts, HasSubstr("C0TEST01_T1001140")) << fonts;
    EXPECT_THAT(fonts, ::testing::Not(HasSubstr("TrueType"))) << fonts;
    ASSERT_EQ(0, velmora("-PNG own.afp", &console)) << console;
    ASSERT_EQ(0, velmora("-PDF own.afp", &console)) << console;
    const vmrPicture png = vmrReadNetpbm(zpdfRun("pngtopnm '" + path("ibm.1.1.png") + "'"));
    const vmrPicture ownPng = vmrReadNetpbm(zpdfRun("pngtopnm '" + path("own.1.1.png") + "'"));
    ASSERT_GT(png.width, 0u);
    EXPECT_TRUE(png.rgb == ownPng.rgb) << "PNG differs from the one with the carried code page";
    EXPECT_TRUE(zpdfRun("pdftoppm -r 72 '" + path("ibm.pdf") + "'") ==
                zpdfRun("pdftoppm -r 72 '" + path("own.pdf") + "'"))
        << "PDF differs from the one with the carried code page";
}

// A page that maps the printer's outline font (CZH200, code page T1V10500)
// at a size its Map Coded Font names in a Font Descriptor Specification
// (1440ths of an inch): raster output draws it at that size, as PDF does.
TEST_F(velmoraPrintFileFontsTest, OutlineFontKeepsTheSizeItsMapNamesInEveryOutput)
{
    struct Case {
        unsigned twips;
        int capitalPels; // the capitals' height at 240 dpi
    } cases[] = {{540, 65}, {180, 22}, {0, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twips);
        // Without the size the map names (no X'1F') the font is drawn at 10
        // points, with a warning, never a tenth of a point.
        const vmrBytes group = vmrJoin(
            {vmrTriplet(0x02, vmrJoin({vmrHex("8600"), name8("CZH200")})),
             vmrTriplet(0x02, vmrJoin({vmrHex("8500"), name8("T1V10500")})), vmrTriplet(0x24, vmrHex("0501")),
             c.twips == 0 ? vmrBytes()
                          : vmrTriplet(0x1F, vmrJoin({vmrHex("0505"), be(c.twips, 2), be(c.twips, 2), vmrHex("00")}))});
        const vmrBytes page = vmrJoin(
            {vmrField(0xA8AF, name8("PAGE0001")), vmrField(0xA8C9),
             vmrField(0xAB8A, vmrJoin({be(static_cast<unsigned>(group.size()) + 2, 2), group})), descriptor(0xA6AF),
             vmrField(0xA9C9), textObject(240, 480, {"HHHHH"}), vmrField(0xA9AF, name8("PAGE0001"))});
        write("outline.afp", vmrJoin({vmrField(0xA8A8, name8("DOC1")), page, vmrField(0xA9A8, name8("DOC1"))}));
        std::string console;
        ASSERT_EQ(0, velmora("-PNG -pr:240 outline.afp", &console)) << console;
        ASSERT_EQ(0, velmora("-PDF outline.afp", &console)) << console;
        EXPECT_EQ(c.twips == 0, console.find("CZH200 is mapped without a size") != std::string::npos) << console;
        // The rows with ink.
        auto inkedRows = [](const vmrPicture& p) {
            int rows = 0;
            for (uint32_t y = 0; y < p.height; ++y)
                for (uint32_t x = 0; x < p.width; ++x)
                    if (p.rgb[(static_cast<size_t>(y) * p.width + x) * 3] < 128) {
                        ++rows;
                        break;
                    }
            return rows;
        };
        const int png = inkedRows(vmrReadNetpbm(zpdfRun("pngtopnm '" + path("outline.1.1.png") + "'")));
        const int pdf = inkedRows(vmrReadNetpbm(zpdfRun("pdftoppm -r 240 '" + path("outline.pdf") + "'")));
        // Within a twelfth: the two draw the capitals of different
        // Helvetica-like fonts, anti-aliased differently.
        EXPECT_NEAR(c.capitalPels, pdf, c.capitalPels / 12 + 1);
        EXPECT_NEAR(pdf, png, c.capitalPels / 12 + 1);
    }
}

namespace
{

bool holds(const vmrBytes& file, const vmrBytes& part)
{
    return !part.empty() && std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

vmrBytes bytesOf(const std::string& file)
{
    const std::string text = vmrReadFile(file);
    return vmrBytes(text.begin(), text.end());
}

// The fields of an AFP file without the No Operation that tells when the
// file was made (the one field two runs differ in).
vmrBytes withoutCreationDate(const vmrBytes& afp)
{
    const vmrBytes label = vmrEbcdic("Creation Date");
    vmrBytes out;
    for (size_t at = 0; at + 9 <= afp.size();) {
        const size_t length = (static_cast<size_t>(afp[at + 1]) << 8) | afp[at + 2];
        const size_t end = std::min(afp.size(), at + 1 + length);
        const bool dated = afp[at + 3] == 0xD3 && afp[at + 4] == 0xEE && afp[at + 5] == 0xEE &&
                           end - at >= 9 + label.size() &&
                           std::equal(label.begin(), label.end(), afp.begin() + static_cast<long>(at + 9));
        if (!dated)
            out.insert(out.end(), afp.begin() + static_cast<long>(at), afp.begin() + static_cast<long>(end));
        at = end;
    }
    return out;
}

} // namespace

// AFP output carries the set and code page it names, byte for byte, in its
// resource file, and writes the text as it was read: the resource file and
// the output together read as the input does.
TEST_F(velmoraPrintFileFontsTest, RasterSetAndCodePageTravelWithAfpOutput)
{
    const RasterFont font = rasterFont();
    write("in.afp", printFile(font));
    std::string console;
    ASSERT_EQ(0, velmora("-ASCII in.afp", &console)) << console;
    const std::string text = vmrReadFile(path("in.txt"));
    ASSERT_EQ(expectedWords(), wordsOf(text)) << text;

    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    ASSERT_EQ(0, velmora("-AFP in.afp -op:" + path("out"), &console)) << console;
    const vmrBytes resources = bytesOf(path("out/in.rgp"));
    EXPECT_TRUE(holds(resources, font.charSet)) << "the character set is not carried whole";
    EXPECT_TRUE(holds(resources, font.codePage)) << "the code page is not carried whole";

    vmrBytes both = resources;
    const vmrBytes afp = bytesOf(path("out/in.afp"));
    both.insert(both.end(), afp.begin(), afp.end());
    write("both.afp", both);
    ASSERT_EQ(0, velmora("-ASCII both.afp", &console)) << console;
    // The words of the page; the text output spaces lines by the smallest
    // font a page maps, which a Map Coded Font of the other format gives
    // differently.
    EXPECT_EQ(wordsOf(text), wordsOf(vmrReadFile(path("both.txt"))));
}

// Logging only reads: a run with the font log or the full log writes the
// same bytes as one without.
TEST_F(velmoraPrintFileFontsTest, LoggingNeverChangesAfpOutput)
{
    write("raster.afp", printFile(rasterFont()));
    const std::vector<std::string> inputs = {path("raster.afp"),
                                             std::string(VMR_TEST_DATA_DIR) + "/afp/fop-threepages.afp",
                                             std::string(VMR_TEST_DATA_DIR) + "/afp/fop-statement.afp"};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string stem = input.substr(input.rfind('/') + 1, input.size() - input.rfind('/') - 5);
        std::vector<vmrBytes> outputs;
        for (const char* logging : {"", "-lf", "-l"}) {
            const std::string folder = path(stem + logging);
            ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
            std::string console;
            ASSERT_EQ(0, velmora(std::string("-AFP ") + logging + " -lp:" + folder + " -op:" + folder + " " + input,
                                 &console))
                << console;
            vmrBytes both = bytesOf(folder + "/" + stem + ".rgp");
            const vmrBytes afp = bytesOf(folder + "/" + stem + ".afp");
            ASSERT_FALSE(afp.empty());
            both.insert(both.end(), afp.begin(), afp.end());
            outputs.push_back(withoutCreationDate(both));
        }
        EXPECT_TRUE(outputs[0] == outputs[1]) << "-lf changed the output";
        EXPECT_TRUE(outputs[0] == outputs[2]) << "-l changed the output";
    }
}

// Every word of the input reaches AFP output: TrueType fonts of object
// containers travel with it, and texts whose fonts it cannot name as the
// input did (standard fonts of PDF input) go to a printer's resident font.
TEST_F(velmoraPrintFileFontsTest, AfpOutputKeepsTheTextOfFontsItCannotCarry)
{
    struct Case {
        const char* input;
        const char* options;
        const char* stem;
    } cases[] = {
        {"afp/fop-twopages-ttf.afp", "", "fop-twopages-ttf"},
        {"pdf/fop-three.pdf", "-pdfin", "fop-three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string input = std::string(VMR_TEST_DATA_DIR) + "/" + c.input;
        const std::string folder = path(c.stem);
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
        std::string console;
        ASSERT_EQ(0, velmora(std::string(c.options) + " -ASCII -op:" + folder + " " + input, &console)) << console;
        const std::string text = vmrReadFile(folder + "/" + c.stem + ".txt");
        ASSERT_NE(std::string::npos, text.find_first_of("abcdefghijklmnopqrstuvwxyz")) << text;
        ASSERT_EQ(0, velmora(std::string(c.options) + " -AFP -op:" + folder + " " + input, &console)) << console;
        vmrBytes both = bytesOf(folder + "/" + c.stem + ".rgp");
        const vmrBytes afp = bytesOf(folder + "/" + c.stem + ".afp");
        both.insert(both.end(), afp.begin(), afp.end());
        write("both.afp", both);
        ASSERT_EQ(0, velmora("-ASCII both.afp", &console)) << console;
        std::istringstream want(text), got(vmrReadFile(path("both.txt")));
        std::vector<std::string> wanted, gotten;
        for (std::string w; want >> w;)
            wanted.push_back(w);
        for (std::string w; got >> w;)
            gotten.push_back(w);
        EXPECT_EQ(wanted, gotten);
    }
}

namespace
{

// The structured fields of an AFP file.
std::vector<vmrBytes> fieldsOf(const vmrBytes& afp)
{
    std::vector<vmrBytes> out;
    for (size_t at = 0; at + 9 <= afp.size() && afp[at] == 0x5A;) {
        const size_t end = std::min(afp.size(), at + 1 + ((static_cast<size_t>(afp[at + 1]) << 8) | afp[at + 2]));
        out.emplace_back(afp.begin() + static_cast<long>(at), afp.begin() + static_cast<long>(end));
        at = end;
    }
    return out;
}

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(d))
            names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}

unsigned idOf(const vmrBytes& field)
{
    return (static_cast<unsigned>(field[4]) << 8) | field[5];
}

// The print file with its first page's fonts (Map Data Resource) and text
// moved into an overlay O1 of the resource group, which the page includes
// at its origin: the page looks as before.
vmrBytes firstPageAsOverlay(const vmrBytes& afp)
{
    const std::vector<vmrBytes> in = fieldsOf(afp);
    auto first = [&](unsigned id) {
        return static_cast<size_t>(std::find_if(in.begin(), in.end(), [&](const vmrBytes& f) { return idOf(f) == id; }) -
                                   in.begin());
    };
    const size_t begin = first(0xA8AF), end = first(0xA9AF), groupEnd = first(0xA9C6);
    std::vector<vmrBytes> fonts, descriptors, text;
    for (size_t i = begin; i <= end; ++i) {
        const unsigned id = idOf(in[i]);
        if (id == 0xABC3)
            fonts.push_back(in[i]);
        else if (id == 0xA6AF || id == 0xB19B)
            descriptors.push_back(in[i]);
        else if (id == 0xA89B || id == 0xEE9B || id == 0xA99B)
            text.push_back(in[i]);
    }
    vmrBytes out;
    auto add = [&](const vmrBytes& b) { out.insert(out.end(), b.begin(), b.end()); };
    for (size_t i = 0; i < groupEnd; ++i)
        add(in[i]);
    add(vmrField(0xA8CE, vmrJoin({name8("O1"), vmrHex("0000"), vmrTriplet(0x21, vmrHex("FC00000000000000"))})));
    add(vmrField(0xA8DF, name8("O1")));
    add(vmrField(0xA8C9));
    for (const vmrBytes& f : fonts)
        add(f);
    add(descriptors.front());
    add(vmrField(0xA9C9));
    for (const vmrBytes& f : text)
        add(f);
    add(vmrField(0xA9DF, name8("O1")));
    add(vmrField(0xA9CE, name8("O1")));
    for (size_t i = groupEnd; i < begin; ++i)
        add(in[i]);
    add(in[begin]);
    add(vmrField(0xA8C9));
    for (const vmrBytes& f : descriptors)
        add(f);
    add(vmrField(0xA9C9));
    add(vmrField(0xAFD8, vmrJoin({name8("O1"), vmrHex("000000 000000 0000")})));
    for (size_t i = end; i < in.size(); ++i)
        add(in[i]);
    return out;
}

} // namespace

// A TrueType font of an object container, mapped by Map Data Resource in an
// overlay, is bound there as on a page: the PDF embeds it and the raster
// output draws the same picture as with the text on the page itself.
TEST_F(velmoraPrintFileFontsTest, DataObjectFontOfAnOverlayDrawsAsOnThePage)
{
    const vmrBytes page = bytesOf(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages-ttf.afp");
    write("page.afp", page);
    write("overlay.afp", firstPageAsOverlay(page));
    std::string console;
    for (const char* name : {"page", "overlay"}) {
        ASSERT_EQ(0, velmora(std::string("-PDF ") + name + ".afp", &console)) << console;
        ASSERT_EQ(0, velmora(std::string("-PNG -PAGE ") + name + ".afp", &console)) << console;
    }
    // The same fonts; each a subset of the glyphs its file shows, so its
    // tag is the file's own.
    const std::string untagged = "sed -E 's/^[A-Z]{6}\\+//'";
    const std::string fonts = zpdfRun("pdffonts '" + path("overlay.pdf") + "' | " + untagged);
    EXPECT_EQ(zpdfRun("pdffonts '" + path("page.pdf") + "' | " + untagged), fonts);
    EXPECT_THAT(fonts, HasSubstr("LiberationSans")) << fonts;
    EXPECT_EQ(zpdfRun("pdftotext '" + path("page.pdf") + "' -"), zpdfRun("pdftotext '" + path("overlay.pdf") + "' -"));
    std::vector<std::string> pictures[2];
    for (int i = 0; i < 2; ++i)
        for (const std::string& name : filesIn(dir))
            if (name.compare(0, i == 0 ? 5 : 8, i == 0 ? "page." : "overlay.") == 0 &&
                name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
                pictures[i].push_back(name);
    ASSERT_EQ(2u, pictures[0].size());
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    std::sort(pictures[0].begin(), pictures[0].end());
    std::sort(pictures[1].begin(), pictures[1].end());
    for (size_t n = 0; n < pictures[0].size(); ++n)
        EXPECT_TRUE(vmrReadFile(path(pictures[0][n])) == vmrReadFile(path(pictures[1][n]))) << pictures[1][n];
}

// AFP output carries the object containers the input's pages and overlays
// name (TrueType fonts mapped by Map Data Resource, included pictures) in
// its resource file: the output read back (resource file first) embeds the
// same font in PDF, has the same words, and shows the same pictures.
TEST_F(velmoraPrintFileFontsTest, AfpOutputCarriesTheObjectContainersItNames)
{
    const std::string data = std::string(VMR_TEST_DATA_DIR) + "/afp/";
    write("page.afp", bytesOf(data + "fop-twopages-ttf.afp"));
    write("overlay.afp", firstPageAsOverlay(bytesOf(data + "fop-twopages-ttf.afp")));
    write("jpeg.afp", bytesOf(data + "fop-jpeg-container.afp"));
    write("native.afp", bytesOf(data + "fop-native-images.afp"));
    struct Case {
        const char* stem;
        const char* font; // embedded in PDF, or null
    } cases[] = {{"page", "LiberationSans"}, {"overlay", "LiberationSans"}, {"jpeg", nullptr}, {"native", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string in = std::string(c.stem) + ".afp";
        const std::string out = path(std::string("out-") + c.stem);
        ASSERT_EQ(0, mkdir(out.c_str(), 0700));
        std::string console;
        ASSERT_EQ(0, velmora("-AFP -op:" + out + " " + in, &console)) << console;
        vmrBytes both = bytesOf(out + "/" + c.stem + ".rgp");
        ASSERT_FALSE(both.empty()) << "no resource file";
        const vmrBytes afp = bytesOf(out + "/" + in);
        both.insert(both.end(), afp.begin(), afp.end());
        const std::string again = std::string("again-") + c.stem;
        write(again + ".afp", both);
        for (const std::string& stem : {std::string(c.stem), again}) {
            ASSERT_EQ(0, velmora("-PDF " + stem + ".afp", &console)) << console;
            ASSERT_EQ(0, velmora("-ASCII " + stem + ".afp", &console)) << console;
        }
        EXPECT_EQ(vmrReadFile(path(std::string(c.stem) + ".txt")), vmrReadFile(path(again + ".txt")));
        const std::string pdf = path(again + ".pdf");
        if (c.font != nullptr) {
            const std::string fonts = zpdfRun("pdffonts '" + pdf + "'");
            EXPECT_THAT(fonts, ::testing::ContainsRegex(std::string(c.font) + " +TrueType +WinAnsi +yes")) << fonts;
            EXPECT_EQ(zpdfRun("pdftotext '" + path(std::string(c.stem) + ".pdf") + "' -"),
                      zpdfRun("pdftotext '" + pdf + "' -"));
        } else {
            // The pictures of the containers (JPEG, and TIFF G4 as CCITT),
            // each as the input gives it: type, size, colour, depth,
            // encoding and length.
            auto pictures = [](const std::string& file) {
                std::istringstream list(zpdfRun("pdfimages -list '" + file + "'"));
                std::vector<std::string> rows;
                int n = 0;
                for (std::string row; std::getline(list, row); ++n) {
                    std::istringstream in(row);
                    std::vector<std::string> cells;
                    for (std::string cell; in >> cell;)
                        cells.push_back(cell);
                    if (n < 2 || cells.size() < 15 || cells[2] != "image" ||
                        (cells[8] != "jpeg" && cells[8] != "ccitt"))
                        continue;
                    rows.push_back(cells[2] + " " + cells[3] + "x" + cells[4] + " " + cells[5] + " " + cells[7] +
                                   " " + cells[8] + " " + cells[13]);
                }
                std::sort(rows.begin(), rows.end());
                return rows;
            };
            const std::vector<std::string> wanted = pictures(path(std::string(c.stem) + ".pdf"));
            ASSERT_FALSE(wanted.empty());
            for (const std::string& row : wanted) {
                const std::vector<std::string> got = pictures(pdf);
                EXPECT_NE(got.end(), std::find(got.begin(), got.end(), row)) << row;
            }
        }
    }
}

// A print file written as AFP and read back (its resource file first) keeps
// every word: on each page, the PDF of the round trip (pdftotext judges)
// holds the words the text output of the original has on that page.
TEST_F(velmoraPrintFileFontsTest, AfpRoundTripKeepsTheWordsOfEveryPage)
{
    const char* const documents[] = {"fop-image",    "fop-images",      "fop-jpeg-container", "fop-landscape",
                                     "fop-native-images", "fop-rotated", "fop-statement",      "fop-statement40",
                                     "fop-statement5", "fop-svg",        "fop-threepages",     "fop-twopages",
                                     "fop-twopages-ttf"};
    for (const char* stem : documents) {
        SCOPED_TRACE(stem);
        const std::string input = std::string(VMR_TEST_DATA_DIR) + "/afp/" + stem + ".afp";
        const std::string folder = path(stem);
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
        std::string console;
        ASSERT_EQ(0, velmora("-ASCII -op:" + folder + " " + input, &console)) << console;
        ASSERT_EQ(0, velmora("-AFP -op:" + folder + " " + input, &console)) << console;
        vmrBytes both = bytesOf(folder + "/" + stem + ".rgp");
        const vmrBytes afp = bytesOf(folder + "/" + stem + ".afp");
        ASSERT_FALSE(afp.empty());
        both.insert(both.end(), afp.begin(), afp.end());
        write(std::string(stem) + ".afp", both);
        ASSERT_EQ(0, velmora(std::string("-PDF ") + stem + ".afp", &console)) << console;
        // The text output's pages end in "- Page n -" lines.
        std::vector<std::vector<std::string>> pages(1);
        std::istringstream text(vmrReadFile(folder + "/" + stem + ".txt"));
        for (std::string line; std::getline(text, line);) {
            if (line.compare(0, 7, "- Page ") == 0) {
                pages.emplace_back();
                continue;
            }
            std::istringstream in(line);
            for (std::string w; in >> w;)
                pages.back().push_back(w);
        }
        pages.pop_back();
        ASSERT_FALSE(pages.empty());
        const std::string pdf = path(std::string(stem) + ".pdf");
        EXPECT_THAT(zpdfRun("pdfinfo '" + pdf + "'"),
                    ::testing::ContainsRegex("Pages: +" + std::to_string(pages.size()) + "\n"));
        for (size_t n = 0; n < pages.size(); ++n) {
            std::istringstream shown(zpdfRun("pdftotext -f " + std::to_string(n + 1) + " -l " +
                                             std::to_string(n + 1) + " '" + pdf + "' -"));
            std::vector<std::string> got;
            for (std::string w; shown >> w;)
                got.push_back(w);
            std::vector<std::string> want = pages[n];
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            std::vector<std::string> missing;
            std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
            EXPECT_TRUE(missing.empty()) << "page " << n + 1 << " lacks " << ::testing::PrintToString(missing);
        }
    }
}

// PDF input to AFP: the standard fonts of FOP's PDFs go to the printer's
// resident fonts in code page 500 and the programs it embeds travel as
// TrueType fonts made of them, so every letter pdftotext finds on a page
// (accented ones included) is on that page of the AFP read back; no
// character set is generated for them. FOP flags its TrueType fonts as of
// fixed pitch, but their widths differ: none of them is the resident
// Courier.
TEST_F(velmoraPrintFileFontsTest, PdfInputToAfpKeepsEveryLetterOfEveryPage)
{
    // The letters of a page as UTF-8 characters, white space left out.
    auto lettersOf = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0xF0)
                n = 4;
            else if (c >= 0xE0)
                n = 3;
            else if (c >= 0xC0)
                n = 2;
            if (!std::isspace(c))
                out.push_back(text.substr(i, n));
            i += n;
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Case {
        const char* stem;
        bool carried; // a program embedded, or letters outside code pages 500 and 1148: a TrueType font travels
    } cases[] = {{"fop-three", false}, {"fop-letter", false}, {"fop-dejavu", true}, {"fop-signs", true},
                   {"fop-mixed", true}};
    const vmrBytes courier = vmrEbcdic("CZ4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/" + c.stem + ".pdf";
        const std::string folder = path(c.stem);
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
        std::string console;
        ASSERT_EQ(0, velmora("-pdfin -AFP -op:" + folder + " " + input, &console)) << console;
        const vmrBytes resources = bytesOf(folder + "/" + c.stem + ".rgp");
        if (c.carried)
            EXPECT_TRUE(holds(resources, vmrHex("D3A892"))) << "no font container";
        else
            EXPECT_TRUE(resources.empty()) << "a resource file for fonts the printer holds";
        EXPECT_FALSE(holds(bytesOf(folder + "/" + c.stem + ".afp"), courier)) << "a resident Courier";
        write(std::string(c.stem) + ".afp", vmrJoin({resources, bytesOf(folder + "/" + c.stem + ".afp")}));
        ASSERT_EQ(0, velmora(std::string("-PDF ") + c.stem + ".afp", &console)) << console;
        const std::string pdf = path(std::string(c.stem) + ".pdf");
        const std::string info = zpdfRun("pdfinfo '" + input + "'");
        const size_t at = info.find("Pages:");
        ASSERT_NE(std::string::npos, at);
        const int pages = std::atoi(info.c_str() + at + 6);
        ASSERT_GT(pages, 0);
        for (int n = 1; n <= pages; ++n) {
            const std::string range = " -f " + std::to_string(n) + " -l " + std::to_string(n) + " ";
            const std::vector<std::string> want = lettersOf(zpdfRun("pdftotext" + range + "'" + input + "' -"));
            const std::vector<std::string> got = lettersOf(zpdfRun("pdftotext" + range + "'" + pdf + "' -"));
            std::vector<std::string> missing;
            std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
            EXPECT_TRUE(missing.empty()) << "page " << n << " lacks " << ::testing::PrintToString(missing);
        }
    }
}

// Text whose letters the printer's resident code page 500 lacks (the euro
// sign, typographic quotes and dashes) travels in the TrueType font the
// system has for its font, carried once as an object container of the
// resource file; a Latin-1 line keeps the resident font. The print file read
// back (resource file first) has every word and sign of the input, in text
// output and in PDF.
TEST_F(velmoraPrintFileFontsTest, AfpOutputCarriesLettersTheResidentFontsLackInATrueTypeFont)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-signs.pdf";
    const std::string folder = path("out");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    std::string console;
    ASSERT_EQ(0, velmora("-pdfin -AFP -op:" + folder + " " + input, &console)) << console;
    const vmrBytes resources = bytesOf(folder + "/fop-signs.rgp");
    const vmrBytes afp = bytesOf(folder + "/fop-signs.afp");
    // Begin Object Container fields: one a font (Helvetica, Times-Bold),
    // however many texts use it.
    int containers = 0;
    const vmrBytes begin = vmrHex("D3A892");
    for (auto at = resources.begin();
         (at = std::search(at, resources.end(), begin.begin(), begin.end())) != resources.end(); at += 3)
        ++containers;
    EXPECT_EQ(2, containers);
    EXPECT_FALSE(holds(afp, begin)) << "the fonts belong in the resource file";
    // The Latin-1 line keeps the printer's resident font.
    EXPECT_TRUE(holds(afp, vmrEbcdic("T1V10500")));
    write("both.afp", vmrJoin({resources, afp}));
    ASSERT_EQ(0, velmora("-ASCII both.afp", &console)) << console;
    ASSERT_EQ(0, velmora("-PDF both.afp", &console)) << console;

    const std::vector<std::string> want = zpdfSortedWords(zpdfRun("pdftotext '" + input + "' -"));
    ASSERT_THAT(want, ::testing::IsSupersetOf({"M\xC3\xBCller", "\xE2\x80\x93", "\xE2\x80\x9Cquoted\xE2\x80\x9D",
                                               "\xE2\x82\xAC", "\xE2\x80\x98single\xE2\x80\x99", "\xE2\x80\xA6"}));
    const std::string text = vmrReadFile(path("both.txt"));
    for (const auto& got :
         {zpdfSortedWords(text), zpdfSortedWords(zpdfRun("pdftotext '" + path("both.pdf") + "' -"))}) {
        std::vector<std::string> missing;
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
        EXPECT_TRUE(missing.empty()) << "lacks " << ::testing::PrintToString(missing);
    }
}

// A page that invokes a medium map whose form definition is nowhere: the run
// says so by number, AFP output writes the page without it and leaves no
// empty resource file behind.
TEST_F(velmoraPrintFileFontsTest, MediumMapWithoutItsFormDefinitionIsReportedNotDroppedSilently)
{
    const vmrBytes afp = vmrJoin({vmrField(0xA8A8, name8("DOC1")), vmrField(0xABCC, name8("MMGONE")),
                                  vmrField(0xA8AF, name8("PAGE0001")), vmrField(0xA8C9), descriptor(0xA6AF),
                                  vmrField(0xA9C9), vmrField(0xA9AF, name8("PAGE0001")), vmrField(0xA9A8, name8("DOC1"))});
    write("in.afp", afp);
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    std::string console;
    EXPECT_EQ(0, velmora("-AFP in.afp -op:" + path("out"), &console)) << console;
    EXPECT_THAT(console, HasSubstr("E058: Resource (MMGONE) not found")) << console;
    EXPECT_FALSE(bytesOf(path("out/in.afp")).empty());
    struct stat st;
    EXPECT_TRUE(stat(path("out/in.rgp").c_str(), &st) != 0 || st.st_size > 0) << "an empty resource file was left";
}

// No Operation fields inside a page stay inside it in AFP output, in their
// page group, the last page's too.
TEST_F(velmoraPrintFileFontsTest, NopsInsideAPageStayInsideIt)
{
    auto page = [](int n) {
        const std::string name = "PAGE000" + std::to_string(n);
        return vmrJoin({vmrField(0xA8AF, name8(name)), vmrField(0xEEEE, vmrEbcdic("INSIDE " + std::to_string(n) + " A")),
                        vmrField(0xA8C9), descriptor(0xA6AF), vmrField(0xA9C9),
                        vmrField(0xEEEE, vmrEbcdic("INSIDE " + std::to_string(n) + " B")), vmrField(0xA9AF, name8(name))});
    };
    write("in.afp", vmrJoin({vmrField(0xA8A8, name8("DOC1")), vmrField(0xA8AD, name8("GRP1")), page(1), page(2),
                             vmrField(0xA9AD, name8("GRP1")), vmrField(0xA8AD, name8("GRP2")), page(3),
                             vmrField(0xA9AD, name8("GRP2")), vmrField(0xA9A8, name8("DOC1"))}));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    std::string console;
    ASSERT_EQ(0, velmora("-AFP in.afp -op:" + path("out"), &console)) << console;
    // The order of pages, groups and the NOPs of the input.
    std::string order;
    for (const vmrBytes& f : fieldsOf(bytesOf(path("out/in.afp")))) {
        const unsigned id = idOf(f);
        if (id == 0xA8AF || id == 0xA9AF || id == 0xA8AD || id == 0xA9AD)
            order += std::string(id == 0xA8AF ? "BPG" : id == 0xA9AF ? "EPG" : id == 0xA8AD ? "BNG" : "ENG") + " ";
        else if (id == 0xEEEE && holds(f, vmrEbcdic("INSIDE")))
            order += "NOP ";
    }
    EXPECT_EQ("BNG BPG NOP NOP EPG BPG NOP NOP EPG ENG BNG BPG NOP NOP EPG ENG ", order);
}

namespace
{

// A code page of the print file's resource group under a name with no
// number in it and no CPGID in its descriptor, that maps only the letters
// given (no blank) and names as its default a character the set lacks.
vmrBytes ownCodePage(const RasterFont& font, const std::string& name, const char* letters)
{
    vmrBytes index;
    for (const char* c = letters; *c != 0; ++c)
        index = vmrJoin({index, vmrEbcdic(vmrFocaGcgid(font.glyphOf(*c))), vmrHex("00"), vmrEbcdic(std::string(1, *c))});
    const vmrBytes descriptor =
        vmrJoin({vmrEbcdic("OWN PAGE                        "), vmrHex("0008"),
                 be(static_cast<unsigned>(std::strlen(letters)), 4), vmrHex("FFFF FFFF")});
    const vmrBytes control = vmrJoin({vmrEbcdic("NOSUCH01"), vmrHex("00 0A 00 40 88")});
    return vmrJoin({vmrField(0xA887, name8(name)), vmrField(0xA687, descriptor), vmrField(0xA787, control),
                    vmrField(0x8C87, index), vmrField(0xA987, name8(name))});
}

} // namespace

// A code page the print file carries without a CPGID is the print file's
// own, found by its name: its text is drawn in the raster set in every
// output, with no warning that a code page "AAAA" is missing. A code it does
// not map (the blank here) is no failure of the file: it moves by the set's
// blank, in PDF and PDF/A as in raster output.
TEST_F(velmoraPrintFileFontsTest, CodePageWithoutCpgidIsFoundInThePrintFile)
{
    RasterFont font = rasterFont();
    font.codePage = ownCodePage(font, "T1AAAAAA", "ABCDEF");
    write("own.afp", printFile(font, "T1AAAAAA", {"ABC FED", "FACE DEAF"}, true));
    std::string console;
    for (const char* format : {"-PDF", "-PDFA:B", "-PNG -pr:240", "-ASCII"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(0, velmora(std::string(format) + " own.afp", &console)) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("E086"))) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("W024"))) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("Unable to load codepage"))) << console;
    }
    const std::string fonts = zpdfRun("pdffonts '" + path("own.pdf") + "'");
    EXPECT_THAT(fonts, HasSubstr("C0TEST01_T1AAAAAA")) << fonts;
    EXPECT_THAT(fonts, ::testing::Not(HasSubstr("Helvetica"))) << fonts;
    const std::string text = zpdfRun("pdftotext '" + path("own.pdf") + "' -");
    EXPECT_THAT(text, HasSubstr("ABC FED")) << text;
    EXPECT_THAT(text, HasSubstr("FACE DEAF")) << text;
    int status = 0;
    const std::string verdict = zpdfPreflightA1b(path("own.pdf"), &status);
    EXPECT_EQ(0, status) << verdict;
}

namespace
{

// The letters of the GCGID rows: capital A, B, C, the euro and the blank.
const char* const kGcgidA = "LA020000";
const char* const kGcgidB = "LB020000";
const char* const kGcgidC = "LC020000";
const char* const kGcgidEuro = "SC200000";
const char* const kGcgidBlank = "SP010000";

// Every 8-byte EBCDIC GCGID "from" in bytes becomes "to".
void renameGcgid(vmrBytes& bytes, const std::string& from, const std::string& to)
{
    const vmrBytes a = vmrEbcdic(from), b = vmrEbcdic(to);
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), a.begin(), a.end())) != bytes.end();
         at += static_cast<long>(b.size()))
        std::copy(b.begin(), b.end(), at);
}

// A code page under kCodePage that names code points by the GCGIDs given,
// with a CPGID in its descriptor or without one (X'FFFF').
vmrBytes gcgidCodePage(const std::vector<std::pair<unsigned char, const char*>>& points, unsigned cpgid)
{
    vmrBytes index;
    for (const auto& p : points)
        index = vmrJoin({index, vmrEbcdic(p.second), vmrHex("00"), vmrBytes{p.first}});
    const vmrBytes descriptor = vmrJoin({vmrEbcdic("GCGID PAGE                      "), vmrHex("0008"),
                                         be(static_cast<unsigned>(points.size()), 4), vmrHex("FFFF"), be(cpgid, 2)});
    const vmrBytes control = vmrJoin({vmrEbcdic(kGcgidBlank), vmrHex("00 0A 00 40 88")});
    return vmrJoin({vmrField(0xA887, name8(kCodePage)), vmrField(0xA687, descriptor), vmrField(0xA787, control),
                    vmrField(0x8C87, index), vmrField(0xA987, name8(kCodePage))});
}

// The raster set of the BDF font under kCharSet whose characters (of the
// font's own letters) bear the GCGIDs given.
vmrBytes renamedRasterSet(const std::vector<std::pair<char, const char*>>& named)
{
    RasterFont f = rasterFont();
    vmrBytes set = f.charSet;
    for (const auto& n : named)
        renameGcgid(set, vmrFocaGcgid(f.glyphOf(n.first)), n.second);
    return set;
}

// The set of a print file under kCharSet whose characters A, B, C, the
// euro (the raster font has none: its currency sign stands in) and the
// blank bear their GCGIDs: the raster set of a BDF font, or a Type 1
// outline set (TeX Gyre Heros).
vmrBytes gcgidCharSet(bool outline)
{
    if (outline)
        return vmrOutline::characterSet(kCharSet, vmrOutline::TYPE1,
                                        {{kGcgidA, "A", 667}, {kGcgidB, "B", 667}, {kGcgidC, "C", 722},
                                         {kGcgidEuro, "Euro", 556}, {kGcgidBlank, "space", 278}},
                                        vmrOutline::patterns(vmrOutline::type1Object("QHVR0000",
                                                                                     vmrOutline::texGyreProgram())),
                                        vmrOutline::RELATIVE);
    return renamedRasterSet({{'A', kGcgidA}, {'B', kGcgidB}, {'C', kGcgidC}, {'\xA4', kGcgidEuro}, {' ', kGcgidBlank}});
}

// A print file of one page of two lines of the given bytes in the set and
// code page, mapped at 12 points (an outline set needs its size).
vmrBytes gcgidPrintFile(const vmrBytes& charSet, const vmrBytes& codePage, const std::vector<vmrBytes>& lines)
{
    const vmrBytes group = vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("8600"), name8(kCharSet)})),
                                    vmrTriplet(0x02, vmrJoin({vmrHex("8500"), name8(kCodePage)})),
                                    vmrTriplet(0x24, vmrHex("0501")),
                                    vmrTriplet(0x1F, vmrJoin({vmrHex("0505"), be(240, 2), be(240, 2), vmrHex("00")}))});
    vmrBytes chain = vmrHex("2BD3 03F1 01");
    for (size_t i = 0; i < lines.size(); ++i)
        chain = vmrJoin({chain, i == 0 ? vmrBytes() : vmrHex("2BD3"), vmrHex("04C7"), be(240, 2), vmrHex("04D3"),
                         be(480 + 120 * static_cast<unsigned>(i), 2), be(static_cast<unsigned>(lines[i].size()) + 2, 1),
                         vmrHex("DA"), lines[i]});
    const vmrBytes page =
        vmrJoin({vmrField(0xA8AF, name8("PAGE0001")), vmrField(0xA8C9),
                 vmrField(0xAB8A, vmrJoin({be(static_cast<unsigned>(group.size()) + 2, 2), group})), descriptor(0xA6AF),
                 vmrField(0xA9C9), vmrField(0xA89B), vmrField(0xEE9B, chain), vmrField(0xA99B),
                 vmrField(0xA9AF, name8("PAGE0001"))});
    return vmrJoin({vmrField(0xA8C6), resource(kCharSet, "4000000000000000", charSet),
                    resource(kCodePage, "4100000000000000", codePage), vmrField(0xA9C6),
                    vmrField(0xA8A8, name8("DOC1")), page, vmrField(0xA9A8, name8("DOC1"))});
}

std::vector<std::string> gcgidWords(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The words of a text output file, whose pages end in "- Page n -" lines.
std::vector<std::string> gcgidTextWords(const std::string& file)
{
    const std::string text = vmrReadFile(file);
    std::string kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 7, "- Page ") != 0)
            kept += line + "\n";
    return gcgidWords(kept);
}

void velmoraPrintFileFontsTest::expectPdfsReadAndDrawAsPlain(const std::string& stem,
                                                             const std::vector<std::string>& want)
{
    std::string console;
    for (const std::string format : {"-PDF", "-PDFA:B"}) {
        SCOPED_TRACE(format);
        for (const std::string& name : {stem, std::string("plain")})
            ASSERT_EQ(0, velmora(format + " " + name + ".afp", &console)) << console;
        EXPECT_EQ(want, gcgidWords(zpdfRun("pdftotext '" + path(stem + ".pdf") + "' -")));
        EXPECT_TRUE(zpdfRun("pdftoppm -r 72 '" + path(stem + ".pdf") + "'") ==
                    zpdfRun("pdftoppm -r 72 '" + path("plain.pdf") + "'"))
            << "PDF draws other glyphs than the plain code page's";
        if (format == "-PDFA:B") {
            int status = 0;
            const std::string verdict = zpdfPreflightA1b(path(stem + ".pdf"), &status);
            EXPECT_EQ(0, status) << verdict;
        }
    }
}

} // namespace

// A code page's letters are the ones its GCGIDs name, with a CPGID or
// without: X'C1' named LB020000 is the "B" the font draws, not code page
// 500's "A", and X'9F' named SC200000 is the euro, not 500's currency sign,
// in the text of PDF and PDF/A, in text output and in the AFP output read
// back. The pictures are those of a code page that maps the same letters
// where code page 500 has them.
TEST_F(velmoraPrintFileFontsTest, CodePageLettersAreTheOnesItsGcgidsName)
{
    const std::vector<vmrBytes> read = {vmrHex("C1C2C2C1 40 C3C1C2"), vmrHex("9F 40 C1C2C3")};
    const std::vector<vmrBytes> plainRead = {vmrHex("C2C1C1C2 40 C3C2C1"), vmrHex("9F 40 C2C1C3")};
    const std::string euro = "\xE2\x82\xAC";
    const std::vector<std::string> want = {"BAAB", "CBA", euro, "BAC"};
    auto words = gcgidWords;
    auto wordsOfText = gcgidTextWords;
    // Each row one output of PDF, its pictures against the plain code
    // page's where it asks, text output and AFP output read back.
    struct Case {
        bool outline;
        unsigned cpgid; // X'FFFF': none
        const char* pdf;
        bool pictures;
    } cases[] = {{false, 0xFFFF, "-PDFA:B", true},
                 {false, 500, "-PDF", false},
                 {true, 0xFFFF, "-PDFA:B", true},
                 {true, 500, "-PDF", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outline ? "outline" : "raster") + " set, CPGID " + std::to_string(c.cpgid) + " " +
                     c.pdf);
        if (c.outline && vmrOutline::texGyreProgram().empty())
            GTEST_SKIP() << vmrOutline::texGyrePath() << " is missing";
        const vmrBytes set = gcgidCharSet(c.outline);
        write("gcgid.afp", gcgidPrintFile(set,
                                          gcgidCodePage({{0xC1, kGcgidB}, {0xC2, kGcgidA}, {0xC3, kGcgidC},
                                                         {0x9F, kGcgidEuro}, {0x40, kGcgidBlank}},
                                                        c.cpgid),
                                          read));
        std::string console;
        ASSERT_EQ(0, velmora(std::string(c.pdf) + " gcgid.afp", &console)) << console;
        ASSERT_EQ(0, velmora("-ASCII gcgid.afp", &console)) << console;
        EXPECT_EQ(want, words(zpdfRun("pdftotext '" + path("gcgid.pdf") + "' -"))) << "PDF";
        EXPECT_EQ(want, wordsOfText(path("gcgid.txt"))) << "text output";
        if (std::string(c.pdf) == "-PDFA:B") {
            int status = 0;
            const std::string verdict = zpdfPreflightA1b(path("gcgid.pdf"), &status);
            EXPECT_EQ(0, status) << verdict;
        }
        if (c.pictures) {
            write("plain.afp", gcgidPrintFile(set,
                                              gcgidCodePage({{0xC1, kGcgidA}, {0xC2, kGcgidB}, {0xC3, kGcgidC},
                                                             {0x9F, kGcgidEuro}, {0x40, kGcgidBlank}},
                                                            c.cpgid),
                                              plainRead));
            ASSERT_EQ(0, velmora(std::string(c.pdf) + " plain.afp", &console)) << console;
            for (const char* stem : {"gcgid", "plain"})
                ASSERT_EQ(0, velmora(std::string("-PNG -pr:240 ") + stem + ".afp", &console)) << console;
            EXPECT_TRUE(zpdfRun("pdftoppm -r 72 '" + path("gcgid.pdf") + "'") ==
                        zpdfRun("pdftoppm -r 72 '" + path("plain.pdf") + "'"))
                << "PDF draws other letters than the plain code page's";
            EXPECT_TRUE(zpdfRun("pngtopnm '" + path("gcgid.1.1.png") + "'") ==
                        zpdfRun("pngtopnm '" + path("plain.1.1.png") + "'"))
                << "PNG draws other letters than the plain code page's";
        }
        // AFP output read back, its resource file first.
        const std::string out = path(std::string(c.outline ? "outline" : "raster") + std::to_string(c.cpgid));
        ASSERT_EQ(0, mkdir(out.c_str(), 0700));
        ASSERT_EQ(0, velmora("-AFP -op:" + out + " gcgid.afp", &console)) << console;
        write("back.afp", vmrJoin({bytesOf(out + "/gcgid.rgp"), bytesOf(out + "/gcgid.afp")}));
        ASSERT_EQ(0, velmora("-PDF back.afp", &console)) << console;
        EXPECT_EQ(want, words(zpdfRun("pdftotext '" + path("back.pdf") + "' -"))) << "AFP read back";
    }
}

// GCGIDs of letters beyond Latin-1 name their letters as well: Polish,
// Greek and Cyrillic letters and the euro of a code page the print file
// carries, with a CPGID or without, read as those letters (not as code page
// 500's letters of the same code points) in text output, of the print file
// and of the AFP output read back, and in the text of PDF and PDF/A. The
// raster set draws them with its own letters, under their GCGIDs: PDF and
// PDF/A draw the page of a plain code page that names the same glyphs by
// their Latin GCGIDs.
TEST_F(velmoraPrintFileFontsTest, CodePageGcgidsBeyondLatin1NameTheirLetters)
{
    struct Letter {
        unsigned char code;
        const char* gcgid;
        char drawnBy; // the set's character that bears the GCGID
    };
    const Letter letters[] = {{0xC1, "LL620000", 'L'}, {0xC2, "LZ300000", 'Z'}, {0xC3, "LS120000", 'S'},
                              {0xC4, "GA020000", 'A'}, {0xC5, "GG010000", 'G'}, {0xC6, "GD020000", 'D'},
                              {0xC7, "KK020000", 'K'}, {0xC8, "KM010000", 'M'}, {0xC9, "KB020000", 'B'},
                              {0x9F, kGcgidEuro, 'E'}};
    const std::vector<vmrBytes> read = {vmrHex("C1C2C3 40 C4C5C6"), vmrHex("C7C8C9 40 9F")};
    const std::vector<std::string> want = {"\u0141\u017B\u015A", "\u0391\u03B3\u0394", "\u041A\u043C\u0411",
                                           "\u20AC"};
    std::vector<std::pair<unsigned char, const char*>> points = {{0x40, kGcgidBlank}};
    std::vector<std::pair<char, const char*>> named = {{' ', kGcgidBlank}};
    for (const Letter& l : letters) {
        points.push_back({l.code, l.gcgid});
        named.push_back({l.drawnBy, l.gcgid});
    }
    const vmrBytes set = renamedRasterSet(named);
    const RasterFont plainFont = rasterFont();
    std::vector<std::string> plainNames = {vmrFocaGcgid(plainFont.glyphOf(' '))};
    for (const Letter& l : letters)
        plainNames.push_back(vmrFocaGcgid(plainFont.glyphOf(l.drawnBy)));
    std::vector<std::pair<unsigned char, const char*>> plainPoints;
    for (size_t i = 0; i < points.size(); ++i)
        plainPoints.push_back({points[i].first, plainNames[i].c_str()});
    for (const unsigned cpgid : {0xFFFFu, 500u}) {
        SCOPED_TRACE("CPGID " + std::to_string(cpgid));
        write("beyond.afp", gcgidPrintFile(set, gcgidCodePage(points, cpgid), read));
        write("plain.afp", gcgidPrintFile(plainFont.charSet, gcgidCodePage(plainPoints, cpgid), read));
        std::string console;
        ASSERT_EQ(0, velmora("-ASCII beyond.afp", &console)) << console;
        EXPECT_EQ(want, gcgidTextWords(path("beyond.txt"))) << "text output";
        expectPdfsReadAndDrawAsPlain("beyond", want);
        const std::string out = path("beyond" + std::to_string(cpgid));
        ASSERT_EQ(0, mkdir(out.c_str(), 0700));
        ASSERT_EQ(0, velmora("-AFP -op:" + out + " beyond.afp", &console)) << console;
        write("back.afp", vmrJoin({bytesOf(out + "/beyond.rgp"), bytesOf(out + "/beyond.afp")}));
        ASSERT_EQ(0, velmora("-ASCII back.afp", &console)) << console;
        EXPECT_EQ(want, gcgidTextWords(path("back.txt"))) << "AFP read back";
    }
}

// A code point named by a GCGID this system has no letter for is never read
// as another letter. With a CPGID whose IBM table the system has, that table
// gives its letter (Greek eta of 875, Cyrillic zhe of 1025). Without a CPGID
// the set still draws its glyph in PDF, PDF/A and PNG, the text of every
// output (AFP output read back too) holds U+FFFD in its place, and W038 names
// the GCGID; the letters of the code page's known GCGIDs read as themselves.
TEST_F(velmoraPrintFileFontsTest, CodePageGcgidsWithoutALetterAreNeverReadAsAnother)
{
    const char* const unknown = "XX990000";
    struct Case {
        unsigned cpgid; // X'FFFF': none
        const char* letter; // the letter the code point reads as
        bool warned;
    } cases[] = {{0xFFFF, "\uFFFD", true}, {875, "\u03B7", false}, {1025, "\u0416", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("CPGID " + std::to_string(c.cpgid));
        // The code point: where the IBM table has the letter, else X'C8'.
        unsigned char code = 0xC8;
        if (c.cpgid != 0xFFFF) {
            write("letter.txt", vmrBytes(c.letter, c.letter + std::strlen(c.letter)));
            const std::string bytes =
                zpdfRun("iconv -f UTF-8 -t IBM" + std::to_string(c.cpgid) + " '" + path("letter.txt") + "'");
            ASSERT_EQ(1u, bytes.size());
            code = static_cast<unsigned char>(bytes[0]);
        }
        // The set's "H" bears the unknown GCGID; the plain page names it
        // by its own letter's GCGID, to draw the same glyph.
        const vmrBytes line = {0xC2, code, 0xC3};
        const vmrBytes set = renamedRasterSet({{'B', kGcgidB}, {'C', kGcgidC}, {'H', unknown}, {' ', kGcgidBlank}});
        const vmrBytes plainSet =
            renamedRasterSet({{'B', kGcgidB}, {'C', kGcgidC}, {'H', "LH020000"}, {' ', kGcgidBlank}});
        write("unknown.afp",
              gcgidPrintFile(set, gcgidCodePage({{0xC2, kGcgidB}, {code, unknown}, {0xC3, kGcgidC}, {0x40, kGcgidBlank}}, c.cpgid),
                             {line}));
        write("plain.afp", gcgidPrintFile(plainSet,
                                          gcgidCodePage({{0xC2, kGcgidB}, {code, "LH020000"}, {0xC3, kGcgidC},
                                                         {0x40, kGcgidBlank}},
                                                        c.cpgid),
                                          {line}));
        const std::vector<std::string> want = {std::string("B") + c.letter + "C"};
        std::string console;
        ASSERT_EQ(0, velmora("-ASCII unknown.afp", &console)) << console;
        EXPECT_EQ(want, gcgidTextWords(path("unknown.txt"))) << "text output";
        EXPECT_EQ(c.warned, console.find(std::string("W038: Code page ") + kCodePage) != std::string::npos) << console;
        EXPECT_EQ(c.warned, console.find(unknown) != std::string::npos) << console;
        expectPdfsReadAndDrawAsPlain("unknown", want);
        for (const char* stem : {"unknown", "plain"})
            ASSERT_EQ(0, velmora(std::string("-PNG -pr:240 ") + stem + ".afp", &console)) << console;
        EXPECT_TRUE(zpdfRun("pngtopnm '" + path("unknown.1.1.png") + "'") ==
                    zpdfRun("pngtopnm '" + path("plain.1.1.png") + "'"))
            << "PNG draws another glyph than the set's";
        const std::string out = path("unknown" + std::to_string(c.cpgid));
        ASSERT_EQ(0, mkdir(out.c_str(), 0700));
        ASSERT_EQ(0, velmora("-AFP -op:" + out + " unknown.afp", &console)) << console;
        write("back.afp", vmrJoin({bytesOf(out + "/unknown.rgp"), bytesOf(out + "/unknown.afp")}));
        ASSERT_EQ(0, velmora("-ASCII back.afp", &console)) << console;
        EXPECT_EQ(want, gcgidTextWords(path("back.txt"))) << "AFP read back";
    }
}

// Fonts the print file only names (FOP's referenced fonts, laid out with
// narrower metrics than the system's stand-ins have) keep what the page set
// with them: the blanks between signs that are their own runs, the weight
// of "SegoeUIBold", letters beyond Windows ANSI and those the stand-in takes
// from another font in their places, and lines within the page (a line set
// at the right margin, as wide as the left one, within it). pdftotext of
// every output judges the words against the document's text, its boxes the
// places.
TEST_F(velmoraPrintFileFontsTest, StandInFontKeepsTheWordsWeightAndMarginsOfTheNamedFont)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/afp/stand-in/fop-substitutes.afp";
    const std::vector<std::string> lines = {
        "a \u2022 b \u2264 c \u2211 d \u2192", "Bold words stay bold",
        "\u0532\u0561\u0580\u0565\u0582 \u0561\u0577\u056D\u0561\u0580\u0570 "
        "\u0548\u0572\u057B\u0578\u0582\u0575\u0576 \u0393\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5 "
        "\u03BA\u03CC\u03C3\u03BC\u03B5",
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et "
        "dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip ex "
        "ea commodo consequat. Duis aute irure dolor in reprehenderit in voluptate velit esse cillum dolore.",
        "Right aligned words at the margin"};
    std::vector<std::string> want;
    for (const std::string& l : lines) {
        std::istringstream in(l);
        for (std::string w; in >> w;)
            want.push_back(w);
    }
    const double pageWidth = 595.2, rightMargin = pageWidth - 20 / 25.4 * 72;
    for (const char* format : {"-PDF", "-PDFA:B"}) {
        SCOPED_TRACE(format);
        std::string console;
        ASSERT_EQ(0, velmora(std::string(format) + " " + input + " -op:" + path(""), &console)) << console;
        const std::string pdf = path("fop-substitutes.pdf");
        EXPECT_THAT(zpdfRun("pdffonts '" + pdf + "'"), HasSubstr("Bold"));
        // Each line's words in order, none over the next, the last within
        // the margin (a hundredth of a point for rounding). The words are
        // pdftotext's boxes: its reading of FOP's own PDF joins signs set
        // between blanks ("a\u2022b") as it joins ours.
        std::vector<std::string> got;
        const std::string boxes = zpdfRun("pdftotext -bbox-layout '" + pdf + "' -");
        const std::regex lineTag("<line[^>]*>([\\s\\S]*?)</line>");
        const std::regex wordTag("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
        int seen = 0;
        for (auto l = std::sregex_iterator(boxes.begin(), boxes.end(), lineTag); l != std::sregex_iterator(); ++l) {
            const std::string words = (*l)[1].str();
            double end = 0;
            std::string before;
            for (auto w = std::sregex_iterator(words.begin(), words.end(), wordTag); w != std::sregex_iterator();
                 ++w) {
                const double from = std::stod((*w)[1].str()), to = std::stod((*w)[2].str());
                EXPECT_GE(from, end - 0.01) << (*w)[3].str() << " overlaps " << before;
                end = to;
                before = (*w)[3].str();
                got.push_back(before);
            }
            // FOP's own places of a justified line can end past the
            // margin; the line it sets at the margin (the last) keeps it.
            EXPECT_LE(end, ++seen == 8 ? rightMargin + 0.01 : pageWidth) << "a line ending in " << before;
        }
        EXPECT_EQ(8, seen) << boxes;
        EXPECT_EQ(want, got);
        if (std::string(format) == "-PDFA:B") {
            int status = 0;
            const std::string verdict = zpdfPreflightA1b(pdf, &status);
            EXPECT_EQ(0, status) << verdict;
        }
    }
}

// The same stand-in's runs in PNG and TIFF: every run at the font's size
// (FOP's one-letter runs too), a run wider than its room (up to the next
// run, a line's last run up to the right margin) narrowed into it, runs of
// letters beyond Windows ANSI and those another font gives among them as
// well. Drawn as PDF output draws the page, with the ink of FOP's own PDF
// of the document; runs drawn each at a smaller size of its own had 0.88
// of that ink and 2.6 % of the pels apart from PDF output's.
TEST_F(velmoraPrintFileFontsTest, StandInFontRunsAreFittedAtTheirSizeInPngAndTiff)
{
    const std::string folder = std::string(VMR_TEST_DATA_DIR) + "/afp/stand-in/";
    const std::string input = folder + "fop-substitutes.afp";
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    std::string console;
    ASSERT_EQ(0, velmora("-PDF " + input + " -op:" + path(""), &console)) << console;
    int status = 0;
    zpdfRun("pdftoppm -r 240 -gray -singlefile '" + path("fop-substitutes.pdf") + "' '" + path("ours") + "'", &status);
    ASSERT_EQ(0, status);
    const std::string made = drawFopsStandInPage(&status);
    ASSERT_EQ(0, status) << made;
    for (const char* type : {"-PNG", "-TIFF"}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(0, velmora(std::string(type) + " -op:" + path("") + " " + input, &console)) << console;
        const std::string picture = std::string(type) == "-PNG"
                                        ? "pngtopnm '" + path("fop-substitutes.1.1.png") + "'"
                                        : "tifftopnm '" + path("fop-substitutes.tif") + "' 2>/dev/null";
        zpdfRun(picture + " | ppmtopgm > '" + path("raster.pgm") + "'", &status);
        ASSERT_EQ(0, status);
        for (const char* peer : {"ours", "fop"}) {
            SCOPED_TRACE(peer);
            const std::string verdict = zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" +
                                                path("raster.pgm") + "' '" + path(std::string(peer) + ".pgm") + "'");
            double ratio = 0, unmatched = 1;
            ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
            EXPECT_GE(ratio, 0.9) << verdict;
            EXPECT_LE(ratio, 1.1) << verdict;
            // FOP's PDF shows the fonts the print file only names.
            if (std::string(peer) == "ours")
                EXPECT_LE(unmatched, 0.003) << verdict;
        }
    }
}

// AFP output of the stand-in's page carries the stand-in (and the system's
// font of the letters it lacks) with each run narrowed into its room by the
// horizontal scale of its font mapping: the PDF of the AFP output read back
// shows the page as the PDF of the print file does, pel for pel as pdftoppm
// draws them, with the ink of FOP's own PDF and the same words. Drawn at
// the stand-in's own widths (or in the resident Helvetica) its signs and
// words ran over each other.
TEST_F(velmoraPrintFileFontsTest, StandInFontRunsKeepTheirRoomThroughAfpOutput)
{
    const std::string folder = std::string(VMR_TEST_DATA_DIR) + "/afp/stand-in/";
    const std::string input = folder + "fop-substitutes.afp";
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    int status = 0;
    const std::string made = drawFopsStandInPage(&status);
    ASSERT_EQ(0, status) << made;
    for (const char* sub : {"in", "afp", "back"})
        ASSERT_EQ(0, ::mkdir(path(sub).c_str(), 0755)) << sub;
    std::string console;
    ASSERT_EQ(0, velmora("-PDF -op:" + path("in/") + " " + input, &console)) << console;
    ASSERT_EQ(0, velmora("-AFP -op:" + path("afp/") + " " + input, &console)) << console;
    ASSERT_EQ(0, velmora("-PDF -op:" + path("back/") + " -rf:" + path("afp/fop-substitutes.rgp") + " " +
                             path("afp/fop-substitutes.afp"),
                         &console))
        << console;
    for (const char* pdf : {"in", "back"}) {
        zpdfRun("pdftoppm -r 240 -gray -singlefile '" + path(std::string(pdf) + "/fop-substitutes.pdf") + "' '" +
                    path(pdf) + "'",
                &status);
        ASSERT_EQ(0, status) << pdf;
    }
    EXPECT_EQ(zpdfRun("pdftotext '" + path("in/fop-substitutes.pdf") + "' -"),
              zpdfRun("pdftotext '" + path("back/fop-substitutes.pdf") + "' -"));
    for (const std::string peer : {"in", "fop"}) {
        SCOPED_TRACE(peer);
        const std::string verdict = zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" + path("back.pgm") +
                                            "' '" + path(peer + ".pgm") + "'");
        double ratio = 0, unmatched = 1;
        ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
        EXPECT_GE(ratio, 0.97) << verdict;
        EXPECT_LE(ratio, 1.03) << verdict;
        // FOP's PDF shows the fonts the print file only names: its ink alone.
        if (peer == "in")
            EXPECT_LE(unmatched, 0.001) << verdict;
    }
}

// Letters the stand-in of a named font lacks (Armenian, Arabic: "Arial"
// drawn in Liberation Sans) come from the system's font that has them, each
// in its place between its neighbours in PNG, TIFF and PDF: the picture is FOP's
// own PDF of the same document, as pdftoppm draws it, with no pel apart
// beyond a few edges.
TEST_F(velmoraPrintFileFontsTest, FallbackLettersSitBetweenTheirNeighboursInEveryPicture)
{
    const std::string folder = std::string(VMR_TEST_DATA_DIR) + "/afp/stand-in/";
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    const std::string fo =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
        "<fo:simple-page-master master-name=\"A4\" page-width=\"210mm\" page-height=\"297mm\" margin=\"20mm\">"
        "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
        "<fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\" font-family=\"Arial\" "
        "font-size=\"12pt\">"
        "<fo:block>Armenian \u0532\u0561\u0580\u0565\u0582 \u0561\u0577\u056D\u0561\u0580\u0570 "
        "\u0548\u0572\u057B\u0578\u0582\u0575\u0576 end</fo:block>"
        "<fo:block>Arabic \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 end</fo:block>"
        "</fo:flow></fo:page-sequence></fo:root>\n";
    write("fallback.fo", vmrBytes(fo.begin(), fo.end()));
    int status = 0;
    const std::string made = zpdfRun("cd '" + std::string(dir) + "' && fop -q -c '" + folder +
                                         "fop-substitutes.xconf' -fo fallback.fo -afp fallback.afp 2>&1 && fop -q -c '" +
                                         folder + "fop-substitutes.xconf' -fo fallback.fo -pdf fop.pdf 2>&1 && "
                                         "pdftoppm -r 240 -gray -singlefile fop.pdf fop",
                                     &status);
    ASSERT_EQ(0, status) << made;
    std::string console;
    for (const char* type : {"-PNG", "-TIFF", "-PDF"}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(0, velmora(std::string(type) + " -pr:240 fallback.afp", &console)) << console;
        const std::string kind = type;
        const std::string picture = kind == "-PNG"    ? "pngtopnm '" + path("fallback.1.1.png") + "'"
                                    : kind == "-TIFF" ? "tifftopnm '" + path("fallback.tif") + "' 2>/dev/null"
                                                      : "pdftoppm -r 240 -gray -singlefile '" + path("fallback.pdf") + "'";
        zpdfRun(picture + " | ppmtopgm > '" + path("raster.pgm") + "'", &status);
        ASSERT_EQ(0, status);
        const std::string verdict = zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" + path("raster.pgm") +
                                            "' '" + path("fop.pgm") + "'");
        double ratio = 0, unmatched = 1;
        ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
        EXPECT_GE(ratio, 0.95) << verdict;
        EXPECT_LE(ratio, 1.05) << verdict;
        EXPECT_LE(unmatched, 0.002) << verdict;
    }
}

// A variable space is the blank's whole advance: FOP folds a line's
// letter spacing into it, and its blanks take no inter-character
// increment besides. Lines of FOP's print file with letter and word
// spacing (positive, negative, zero, justified) stand word for word where
// FOP's own PDF of the document has them, in PDF and PDF/A output and in
// AFP output read back; PNG output has the ink of FOP's page. With the
// increment added to the blanks, each word stood on by its amount a blank
// (up to 9 points at a line's end).
TEST_F(velmoraPrintFileFontsTest, VariableSpacesTakeNoLetterSpacingInEveryOutput)
{
    const std::string folder = std::string(VMR_TEST_DATA_DIR) + "/afp/";
    const std::string input = folder + "fop-spacing.afp";
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    int status = 0;
    const std::string made = zpdfRun("cd '" + std::string(dir) + "' && fop -q -fo '" + folder +
                                         "fop-spacing.fo' -pdf fop.pdf && pdftoppm -r 144 -gray -singlefile fop.pdf fop",
                                     &status);
    ASSERT_EQ(0, status) << made;
    struct Word {
        std::string text;
        double x, y;
    };
    auto wordsOfPdf = [&](const std::string& pdf) {
        std::vector<Word> words;
        const std::string boxes = zpdfRun("pdftotext -bbox '" + pdf + "' -");
        const std::regex wordTag("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
        for (auto w = std::sregex_iterator(boxes.begin(), boxes.end(), wordTag); w != std::sregex_iterator(); ++w)
            words.push_back({(*w)[3].str(), std::stod((*w)[1].str()), std::stod((*w)[2].str())});
        return words;
    };
    const std::vector<Word> theirs = wordsOfPdf(path("fop.pdf"));
    ASSERT_GE(theirs.size(), 70u);
    for (const char* sub : {"afp", "pdf", "pdfa", "back", "png"})
        ASSERT_EQ(0, ::mkdir(path(sub).c_str(), 0755)) << sub;
    std::string console;
    ASSERT_EQ(0, velmora("-AFP -op:" + path("afp/") + " " + input, &console)) << console;
    const std::string group = path("afp/fop-spacing.rgp");
    const std::string resources = vmrReadFile(group).empty() ? "" : " -rf:" + group;
    struct Case {
        const char* name;
        std::string arguments;
    } cases[] = {
        {"pdf", "-PDF " + input},
        {"pdfa", "-PDFA:B " + input},
        {"back", "-PDF" + resources + " " + path("afp/fop-spacing.afp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = path(std::string(c.name) + "/");
        ASSERT_EQ(0, velmora(c.arguments + " -op:" + out, &console)) << console;
        const std::vector<Word> ours = wordsOfPdf(out + "fop-spacing.pdf");
        ASSERT_EQ(theirs.size(), ours.size());
        // FOP's print file keeps its increments in whole units of 1/240
        // inch, its PDF in points: a line's words may drift apart by a few
        // tenths of a point.
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(theirs[i].text, ours[i].text);
            EXPECT_NEAR(theirs[i].x, ours[i].x, 0.75)
                << "\"" << ours[i].text << "\" on the line at " << theirs[i].y << " pt";
        }
    }
    ASSERT_EQ(0, velmora("-PNG -pr:144 -op:" + path("png/") + " " + input, &console)) << console;
    zpdfRun("pngtopnm '" + path("png/fop-spacing.1.1.png") + "' | ppmtopgm > '" + path("png.pgm") + "'", &status);
    ASSERT_EQ(0, status);
    const std::string verdict =
        zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" + path("png.pgm") + "' '" + path("fop.pgm") + "'");
    double ratio = 0, unmatched = 1;
    ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
    EXPECT_NEAR(1.0, ratio, 0.1) << verdict;
    EXPECT_LE(unmatched, 0.03) << verdict;
}

// Line data keeps every character through AFP output: a report in
// Windows-1252 with the euro, typographic quotes and an en dash, and
// EBCDIC records of code pages 1140 and 1141 with the euro. A record that
// fits code page 500 keeps the resident font as it is; one with the euro
// goes out in code page 1148, one with quotes or a dash in UTF-16 with a
// TrueType font carried in the resource file. Read back, the text is the
// input's.
TEST_F(velmoraPrintFileFontsTest, LineDataKeepsEveryCharacterThroughAfpOutput)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    std::string ini = vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini");
    ini += "\n[TEST_1140]\ndef=ASA,1140,RDW\nbody=REPORT\n[TEST_1141]\ndef=ASA,1141,RDW\nbody=REPORT\n";
    write("test.ini", vmrBytes(ini.begin(), ini.end()));
    // Records with a length word, their text in the code page by iconv.
    auto rdw = [&](const char* codePage, const std::vector<std::string>& lines) {
        vmrBytes out;
        for (const std::string& line : lines) {
            write("line.txt", vmrBytes(line.begin(), line.end()));
            const std::string bytes = zpdfRun(std::string("iconv -f UTF-8 -t ") + codePage + " '" + path("line.txt") + "'");
            const size_t n = bytes.size() + 4;
            out.insert(out.end(), {static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n), 0, 0});
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    };
    const std::string windows = " Report total \x80 100 \x93quoted\x94 \x96 caf\xe9\n Euro only \x80 5\n"
                                " Minus 5 \x96 3\n Plain line \xe9t\xe9\n";
    struct Case {
        const char* name;
        const char* type;
        vmrBytes input;
        const char* codePages; // code pages the print file names
        bool carried;          // a TrueType font travels in the resource file
    } cases[] = {
        {"win.txt", "ASA_ASCII", vmrBytes(windows.begin(), windows.end()), "T1001148", true},
        {"e1140.dat", "TEST_1140", rdw("IBM1140", {" Total 100 \u20ac M\u00fcller", " Plain line"}), "T1001148",
         false},
        {"e1141.dat", "TEST_1141", rdw("IBM1141", {" Gr\u00fc\u00dfe 5 \u20ac Stra\u00dfe", " Plain line"}), "T1001148",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.input);
        const std::string options = std::string("-if:test.ini -sft:") + c.type + " -lpdin ";
        std::string console;
        // The one file of that extension a folder holds.
        auto fileOf = [&](const std::string& folder, const std::string& extension) {
            for (const std::string& name : filesIn(folder))
                if (name.size() > extension.size() &&
                    name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
                    return folder + "/" + name;
            return std::string();
        };
        const std::string text = path(std::string("text-") + c.type);
        ASSERT_EQ(0, mkdir(text.c_str(), 0700));
        ASSERT_EQ(0, velmora(options + "-ASCII -op:" + text + " " + c.name, &console)) << console;
        const std::string folder = path(std::string("out-") + c.type);
        ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
        ASSERT_EQ(0, velmora(options + "-AFP -op:" + folder + " " + c.name, &console)) << console;
        const std::string groupFile = fileOf(folder, ".rgp");
        const vmrBytes resources = groupFile.empty() ? vmrBytes() : bytesOf(groupFile);
        const vmrBytes afp = bytesOf(fileOf(folder, ".afp"));
        ASSERT_FALSE(afp.empty());
        EXPECT_EQ(c.carried, holds(resources, vmrHex("D3A892")));
        EXPECT_TRUE(holds(afp, vmrEbcdic(c.codePages))) << "no code page " << c.codePages;
        write("both.afp", vmrJoin({resources, afp}));
        ASSERT_EQ(0, velmora("-ASCII both.afp", &console)) << console;
        std::istringstream want(vmrReadFile(fileOf(text, ".txt"))), got(vmrReadFile(path("both.txt")));
        std::vector<std::string> wanted, gotten;
        for (std::string w; want >> w;)
            wanted.push_back(w);
        for (std::string w; got >> w;)
            gotten.push_back(w);
        EXPECT_EQ(wanted, gotten);
    }
}
