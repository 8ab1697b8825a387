// Text in TrueType fonts as outside readers see it. FOP makes a print file
// of a small XSL-FO document (Cyrillic, Greek, Polish, arrows, Windows-1252's
// quotes and dashes, accented letters, a 27-point heading and a bold line)
// whose fonts are carried in the file as TrueType object containers, or,
// with the resource group cut off, only named by Map Data Resource; FOP's
// own PDF of the same document with the same fonts is the peer. Our PDF and
// PDF/A are held against it word by word (pdftotext -bbox), our PNG line by
// line (the ink of pdftoppm's page), and PDF/A against PDFBox Preflight.
// PDF input with ligatures (pdfTeX's "fi", "ff", "fl") keeps its words.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrAfpFixture.h"
#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "vmrPdfFixture.h"
#include "vmrPicture.h"
#include "vmrType3Pdf.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace {

const char* const DOCUMENT = R"(<?xml version="1.0" encoding="UTF-8"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <fo:layout-master-set>
    <fo:simple-page-master master-name="A4" page-height="29.7cm" page-width="21cm" margin="2cm">
      <fo:region-body/>
    </fo:simple-page-master>
  </fo:layout-master-set>
  <fo:page-sequence master-reference="A4">
    <fo:flow flow-name="xsl-region-body" font-family="Arial" font-size="9pt">
      <fo:block font-size="27pt">Heading Hxy</fo:block>
      <fo:block font-weight="bold" space-before="6pt">Bold words stay bold: Größe Übergröße</fo:block>
      <fo:block font-size="14pt" space-before="6pt">Привет мир Съешь же ещё этих мягких</fo:block>
      <fo:block font-size="14pt" space-before="6pt">Ωmega αβγ Λόγος</fo:block>
      <fo:block font-size="14pt" space-before="6pt">Łódź Zażółć gęślą jaźń</fo:block>
      <fo:block font-size="14pt" space-before="6pt">a → b ≤ c café</fo:block>
      <fo:block font-size="14pt" space-before="6pt">€ – — “quoted” ‘single’ … Müller äöüÄÖÜß</fo:block>
    </fo:flow>
  </fo:page-sequence>
</fo:root>
)";

// Arial and Arial Bold are Liberation Sans (Debian's fonts-liberation) for
// both renderers; AFP carries them as TrueType object containers mapped by
// Map Data Resource under those names.
const char* const CONFIGURATION = R"(<?xml version="1.0" encoding="UTF-8"?>
<fop version="1.0">
  <renderers>
    <renderer mime="application/x-afp">
      <fonts>
        <font name="Arial" embed-url="file:///usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf">
          <afp-font type="truetype" codepage="T1V10500" encoding="Cp500"/>
          <font-triplet name="Arial" style="normal" weight="normal"/>
          <font-triplet name="any" style="normal" weight="normal"/>
          <font-triplet name="any" style="italic" weight="normal"/>
        </font>
        <font name="Arial Bold" embed-url="file:///usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf">
          <afp-font type="truetype" codepage="T1V10500" encoding="Cp500"/>
          <font-triplet name="Arial" style="normal" weight="bold"/>
          <font-triplet name="any" style="normal" weight="bold"/>
          <font-triplet name="any" style="italic" weight="bold"/>
        </font>
      </fonts>
    </renderer>
    <renderer mime="application/pdf">
      <fonts>
        <font embed-url="file:///usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf">
          <font-triplet name="Arial" style="normal" weight="normal"/>
        </font>
        <font embed-url="file:///usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf">
          <font-triplet name="Arial" style="normal" weight="bold"/>
        </font>
      </fonts>
    </renderer>
  </renderers>
</fop>
)";

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

// The words pdftotext reads, with their boxes in points.
std::vector<Word> wordsOf(const std::string& pdf)
{
    const std::string out = zpdfRun("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    static const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    std::vector<Word> words;
    for (auto m = std::sregex_iterator(out.begin(), out.end(), word); m != std::sregex_iterator(); ++m)
        words.push_back({(*m)[5].str(), std::stod((*m)[1].str()), std::stod((*m)[2].str()), std::stod((*m)[3].str()),
                         std::stod((*m)[4].str())});
    return words;
}

double heightOf(const std::vector<Word>& words, const std::string& text)
{
    for (const Word& w : words)
        if (w.text == text)
            return w.yMax - w.yMin;
    return 0;
}

// Ink (pels darker than mid grey) of each pel row of a grey picture.
std::vector<long> inkRows(const vmrPicture& p)
{
    std::vector<long> rows(p.height, 0);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            rows[y] += p.rgb[3 * (static_cast<size_t>(y) * p.width + x)] < 128 ? 1 : 0;
    return rows;
}

// Each line of the peer's page (a run of rows with ink) against the same
// rows of ours, eight rows of room above and below: the ink within a tenth.
// The number of lines.
int expectLinesInkAsThePeers(const std::vector<long>& theirs, const std::vector<long>& ours)
{
    int lines = 0;
    for (size_t y = 0; y < theirs.size(); ++y) {
        if (theirs[y] == 0)
            continue;
        size_t end = y;
        while (end < theirs.size() && theirs[end] > 0)
            ++end;
        long a = 0, b = 0;
        for (size_t r = y >= 8 ? y - 8 : 0; r < end + 8 && r < theirs.size() && r < ours.size(); ++r) {
            a += theirs[r];
            b += ours[r];
        }
        EXPECT_NEAR(1.0, static_cast<double>(b) / static_cast<double>(a), 0.1) << "rows " << y << "-" << end;
        ++lines;
        y = end;
    }
    return lines;
}

class FontTextTest : public vmrApiTest
{
public:
    // FOP runs twice for the whole suite: the print file and the peer.
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/vmrFontText.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        shared() = folder;
        const std::string fo = shared() + "/fonts.fo", xconf = shared() + "/fonts.xconf";
        ASSERT_TRUE(vmrWriteFile(fo, vmrBytes(DOCUMENT, DOCUMENT + std::strlen(DOCUMENT))));
        ASSERT_TRUE(vmrWriteFile(xconf, vmrBytes(CONFIGURATION, CONFIGURATION + std::strlen(CONFIGURATION))));
        for (const char* kind : {"afp", "pdf"})
            ASSERT_EQ(0, std::system(("fop -q -c '" + xconf + "' -fo '" + fo + "' -" + kind + " '" + shared() +
                                      (kind[0] == 'a' ? "/carried.afp" : "/peer.pdf") + "' >/dev/null 2>&1")
                                         .c_str()));
        // The same print file without its resource group: the fonts are
        // named, not carried.
        const std::string afp = vmrReadFile(shared() + "/carried.afp");
        size_t at = 0;
        while (at + 6 <= afp.size() && afp.compare(at + 3, 3, "\xd3\xa8\xa8") != 0)
            at += 1 + ((static_cast<unsigned char>(afp[at + 1]) << 8) | static_cast<unsigned char>(afp[at + 2]));
        ASSERT_LT(at, afp.size());
        ASSERT_TRUE(vmrWriteFile(shared() + "/named.afp", vmrBytes(afp.begin() + static_cast<long>(at), afp.end())));
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + shared() + "'").c_str()); }
    static std::string& shared()
    {
        static std::string folder;
        return folder;
    }

protected:
    // Runs the installed layout's defaults on a print file of the suite
    // (no font folder of our own: fonts come from the file or the system).
    void run(const char* input, std::vector<std::pair<std::string, std::string>> settings)
    {
        velmora_setErrorHandler(recordError);
        std::string name = shared() + "/" + input;
        vmrFilenameList files = {&name[0], nullptr};
        std::string errors;
        ASSERT_EQ(0, velmora_File(attributes(settings), &files)) << [&] {
            for (const vmrErrorCall& c : calls())
                errors += c.message + "\n";
            return errors;
        }();
    }
};

} // namespace

// The words of our PDF and PDF/A are FOP's, each in its place (to 1.5
// points: FOP places words by its own kerning-free widths too), whether the
// fonts are carried or only named; PDF/A-1b is valid; the 27-point heading
// is three times the height of the 9-point line; named fonts keep their
// weight.
TEST_F(FontTextTest, PdfWordsAndSizesAreThePeers)
{
    const std::vector<Word> peer = wordsOf(shared() + "/peer.pdf");
    ASSERT_EQ(36u, peer.size());
    const struct {
        const char* input;
        const char* format;
        const char* output;
    } cases[] = {
        {"carried.afp", "PDF", "carried.pdf"},
        {"named.afp", "PDF", "named.pdf"},
        {"carried.afp", "PDFA", "carried.pdf"},
        {"named.afp", "PDFA", "named.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.format);
        run(c.input, {{"OutputFormat", c.format}, {"PDFALevel", "B"}});
        const std::string pdf = path(c.output);
        const std::vector<Word> ours = wordsOf(pdf);
        ASSERT_EQ(peer.size(), ours.size()) << zpdfRun("pdftotext '" + pdf + "' -");
        for (size_t i = 0; i < peer.size(); ++i) {
            EXPECT_EQ(peer[i].text, ours[i].text);
            EXPECT_NEAR(peer[i].xMin, ours[i].xMin, 1.5) << peer[i].text;
            EXPECT_NEAR(peer[i].xMax, ours[i].xMax, 1.5) << peer[i].text;
        }
        // One family of equal ascent and descent in every face: the boxes
        // are as tall as the sizes, 27, 14 and 9 points.
        EXPECT_NEAR(27.0 / 9, heightOf(ours, "Heading") / heightOf(ours, "Bold"), 0.05);
        EXPECT_NEAR(14.0 / 9, heightOf(ours, "Łódź") / heightOf(ours, "Bold"), 0.05);
        const std::string fonts = zpdfRun("pdffonts '" + pdf + "'");
        EXPECT_THAT(fonts, HasSubstr("LiberationSans-Bold ")) << fonts;
        // Plain PDF embeds the glyph-id font as a subset; PDF/A keeps the
        // program whole (a subset there would need a CIDSet).
        const bool plain = std::string(c.format) == "PDF";
        EXPECT_THAT(fonts, ::testing::ContainsRegex(plain ? "CID TrueType +Identity-H +yes yes +yes"
                                                          : "CID TrueType +Identity-H +yes no +yes"))
            << fonts;
        if (std::string(c.format) == "PDFA") {
            int status = -1;
            const std::string verdict = zpdfPreflightA1b(pdf, &status);
            EXPECT_THAT(verdict, HasSubstr("is a valid PDF/A-1b file")) << verdict;
        }
        EXPECT_TRUE(vmrQpdfCheck(pdf));
        std::remove(pdf.c_str());
    }
}

// Our PNG inks each line of text as pdftoppm inks the peer's at the same
// resolution, to a tenth: no character drawn as '?' or as an empty box, the
// bold line bold, the heading at its size.
TEST_F(FontTextTest, PngLinesInkAsThePeers)
{
    zpdfRun("pdftoppm -r 240 -gray -singlefile '" + shared() + "/peer.pdf' '" + path("peer") + "'");
    const vmrPicture peer = vmrReadNetpbm(vmrReadFile(path("peer.pgm")));
    ASSERT_GT(peer.height, 2000u);
    const std::vector<long> theirs = inkRows(peer);
    for (const char* input : {"carried", "named"}) {
        SCOPED_TRACE(input);
        run((std::string(input) + ".afp").c_str(), {{"OutputFormat", "PNG"}});
        const vmrPicture page =
            vmrReadNetpbm(zpdfRun("pngtopnm '" + path(std::string(input) + ".1.1.png") + "' | ppmtopgm"));
        ASSERT_GT(page.height, 2000u);
        const std::vector<long> ours = inkRows(page);
        const int lines = expectLinesInkAsThePeers(theirs, ours);
        EXPECT_GE(lines, 7);
    }
}

// An accented PDF, as PDF/A: the embedded TrueType fonts' widths are those
// of the Windows ANSI codes shown, so Preflight finds every width as the
// program has it and the words stand where the input has them.
TEST_F(FontTextTest, AccentedPdfAsPdfAKeepsItsWidths)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-signs.pdf";
    velmora_setErrorHandler(recordError);
    std::string name = input;
    vmrFilenameList files = {&name[0], nullptr};
    ASSERT_EQ(0, velmora_File(attributes({{"InputFormat", "PDF"}, {"OutputFormat", "PDFA"}, {"PDFALevel", "B"}}),
                              &files));
    const std::string pdf = path("fop-signs.pdf");
    int status = -1;
    const std::string verdict = zpdfPreflightA1b(pdf, &status);
    EXPECT_THAT(verdict, HasSubstr("is a valid PDF/A-1b file")) << verdict;
    const std::vector<Word> theirs = wordsOf(input), ours = wordsOf(pdf);
    ASSERT_EQ(theirs.size(), ours.size()) << zpdfRun("pdftotext '" + pdf + "' -");
    for (size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_EQ(theirs[i].text, ours[i].text);
        EXPECT_NEAR(theirs[i].xMax, ours[i].xMax, 1.0) << theirs[i].text;
    }
}

// pdfTeX's ligatures are printed as the letters they stand for: every word
// of the input with "fi", "ff" or "fl" is found in the output's text (word
// gaps aside), and no "?" stands in for one.
TEST_F(FontTextTest, LigaturesOfPdfInputKeepTheirLetters)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/tex-report.pdf";
    velmora_setErrorHandler(recordError);
    std::string name = input;
    vmrFilenameList files = {&name[0], nullptr};
    ASSERT_EQ(0, velmora_File(attributes({{"InputFormat", "PDF"}, {"OutputFormat", "PDF"}}), &files));
    auto squeezed = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
                   text.end());
        return text;
    };
    const std::string theirs = zpdfRun("pdftotext '" + input + "' - 2>/dev/null");
    const std::string ours = zpdfRun("pdftotext '" + path("tex-report.pdf") + "' - 2>/dev/null");
    EXPECT_EQ(std::string::npos, ours.find('?')) << ours;
    const std::string whole = squeezed(ours);
    static const std::regex ligatureWord("[A-Za-z]*(fi|ff|fl)[A-Za-z]*");
    int checked = 0;
    for (auto m = std::sregex_iterator(theirs.begin(), theirs.end(), ligatureWord); m != std::sregex_iterator(); ++m) {
        EXPECT_THAT(whole, HasSubstr(m->str()));
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

namespace {

// Letters Liberation Sans lacks: Vietnamese "ế" and "ệ", and Armenian, a
// script it has none of. DejaVu Sans (Debian's fonts-dejavu-core) has both.
// FOP places each character on its own in the print file and writes it as
// UTF-16, the font carried as a TrueType object container.
const char* const LACKING_DOCUMENT = R"(<?xml version="1.0" encoding="UTF-8"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <fo:layout-master-set>
    <fo:simple-page-master master-name="A4" page-height="29.7cm" page-width="21cm" margin="2cm">
      <fo:region-body/>
    </fo:simple-page-master>
  </fo:layout-master-set>
  <fo:page-sequence master-reference="A4">
    <fo:flow flow-name="xsl-region-body" font-family="Arial" font-size="14pt">
      <fo:block>Tiếng Việt</fo:block>
      <fo:block space-before="6pt">Բարեւ Armenian</fo:block>
      <fo:block space-before="6pt" font-weight="bold">Tiếng Việt</fo:block>
    </fo:flow>
  </fo:page-sequence>
</fo:root>
)";

// A letter no font of the system has (Thai).
const char* const NOWHERE_DOCUMENT = R"(<?xml version="1.0" encoding="UTF-8"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <fo:layout-master-set>
    <fo:simple-page-master master-name="A4" page-height="29.7cm" page-width="21cm" margin="2cm">
      <fo:region-body/>
    </fo:simple-page-master>
  </fo:layout-master-set>
  <fo:page-sequence master-reference="A4">
    <fo:flow flow-name="xsl-region-body" font-family="Arial" font-size="14pt">
      <fo:block>Thai ก here</fo:block>
    </fo:flow>
  </fo:page-sequence>
</fo:root>
)";

// The code points of UTF-8 text.
std::vector<unsigned> codePointsOf(const std::string& utf8)
{
    std::vector<unsigned> points;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        unsigned u = n == 1 ? b : b & (0x3Fu >> (n - 1));
        for (int k = 1; k < n && i + static_cast<size_t>(k) < utf8.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3Fu);
        points.push_back(u);
        i += static_cast<size_t>(n);
    }
    return points;
}

// A PDF that names Arial and Arial Bold without carrying them (the system's
// Liberation Sans stands in), as composite fonts whose codes are the
// letters' Unicode values, and places each word of a line on its own: one
// string a word in a TJ array, a 250-unit move between them and no blank
// (cairo's and ReportLab's way). Each line is a font (1 regular, 2 bold)
// and its text.
std::string placedWordsPdf(const std::vector<std::pair<int, std::string>>& lines)
{
    std::string content = "BT\n";
    int y = 700;
    for (const auto& line : lines) {
        content += "/F" + std::to_string(line.first) + " 14 Tf 1 0 0 1 72 " + std::to_string(y) + " Tm [<";
        for (unsigned u : codePointsOf(line.second)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", u);
            content += u == ' ' ? std::string("> -250 <") : std::string(hex);
        }
        content += ">] TJ\n";
        y -= 24;
    }
    content += "ET";
    const int first = vmrPdfFirstExtra(1);
    auto ref = [&](int k) { return std::to_string(first + k) + " 0 R"; };
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << "
                             "/Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS "
                             "def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 "
                             "beginbfrange <0000> <FFFF> <0000> endbfrange endcmap CMapName currentdict /CMap "
                             "defineresource pop end end";
    vmrPdfSpec spec;
    spec.pages = {content};
    spec.page = "/Resources << /Font << /F1 " + ref(0) + " /F2 " + ref(1) + " >> >>";
    for (const char* name : {"Arial", "Arial,Bold"})
        spec.extra.push_back(std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + name +
                             " /Encoding /Identity-H /DescendantFonts [" + ref(spec.extra.size() + 2) +
                             "] /ToUnicode " + ref(6) + " >>");
    // Arial's widths of the Latin letters used, the others 556.
    const std::string widths[] = {"/W [65 [667] 84 [611] 86 [667] 97 [556] 101 [556] 103 [556] 104 [556] 105 [222] "
                                  "109 [833] 110 [556] 114 [333] 116 [278]]",
                                  "/W [65 [722] 84 [611] 86 [667] 97 [556] 101 [556] 103 [611] 104 [611] 105 [278] "
                                  "109 [889] 110 [611] 114 [389] 116 [333]]"};
    for (const char* name : {"Arial", "Arial,Bold"})
        spec.extra.push_back(std::string("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /") + name +
                             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 556 " +
                             widths[spec.extra.size() - 2] + " /FontDescriptor " + ref(spec.extra.size() + 2) + " >>");
    for (const char* name : {"Arial", "Arial,Bold"})
        spec.extra.push_back(std::string("<< /Type /FontDescriptor /FontName /") + name +
                             " /Flags 32 /FontBBox [-665 -325 2000 1040] /ItalicAngle 0 /Ascent 905 /Descent -212"
                             " /CapHeight 716 /StemV 80 >>");
    spec.extra.push_back(vmrPdfStream(cmap));
    return vmrPdf(spec);
}

class LackingLetterTest : public FontTextTest
{
public:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/vmrLacking.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        shared() = folder;
        const std::string xconf = shared() + "/fonts.xconf";
        ASSERT_TRUE(vmrWriteFile(xconf, vmrBytes(CONFIGURATION, CONFIGURATION + std::strlen(CONFIGURATION))));
        for (const auto& d : {std::make_pair("lacking", LACKING_DOCUMENT), std::make_pair("nowhere", NOWHERE_DOCUMENT)}) {
            const std::string fo = shared() + "/" + d.first + ".fo";
            ASSERT_TRUE(vmrWriteFile(fo, vmrBytes(d.second, d.second + std::strlen(d.second))));
            ASSERT_EQ(0, std::system(("fop -q -c '" + xconf + "' -fo '" + fo + "' -afp '" + shared() + "/" + d.first +
                                      ".afp' >/dev/null 2>&1")
                                         .c_str()));
        }
        const std::string lacking = placedWordsPdf({{1, "Tiếng Việt"}, {1, "Բարեւ Armenian"}, {2, "Tiếng Việt"}});
        const std::string nowhere = placedWordsPdf({{1, "Thai ก here"}});
        ASSERT_TRUE(vmrWriteFile(shared() + "/placed-lacking.pdf", vmrBytes(lacking.begin(), lacking.end())));
        ASSERT_TRUE(vmrWriteFile(shared() + "/placed-nowhere.pdf", vmrBytes(nowhere.begin(), nowhere.end())));
    }

protected:
    // The inputs of each kind: FOP's print file, whose font is carried and
    // whose text is written a character at a time, and a PDF that names
    // its font and places its words one by one.
    struct Input {
        const char* file;
        const char* output;
        const char* kind;
    };
    static constexpr Input LACKING[] = {{"lacking.afp", "lacking", "AFP"}, {"placed-lacking.pdf", "placed-lacking", "PDF"}};
    static constexpr Input NOWHERE[] = {{"nowhere.afp", "nowhere", "AFP"}, {"placed-nowhere.pdf", "placed-nowhere", "PDF"}};
};

} // namespace

// Letters the carried font lacks are shown in the system's font that has
// them, embedded beside it, each with its Unicode value: a reader finds the
// words whole, and PDF/A-1b is valid (no glyph 0 shown, none unmapped).
TEST_F(LackingLetterTest, PdfAndPdfAShowTheFallbacksLetters)
{
    for (const Input& input : LACKING) {
        for (const char* format : {"PDF", "PDFA"}) {
            SCOPED_TRACE(std::string(input.file) + " " + format);
            std::string console;
            {
                vmrConsoleCapture capture;
                run(input.file, {{"InputFormat", input.kind}, {"OutputFormat", format}, {"PDFALevel", "B"}});
                console = capture.text();
            }
            EXPECT_THAT(console, ::testing::Not(HasSubstr("W036"))) << console;
            const std::string pdf = path(std::string(input.output) + ".pdf");
            const std::string text = zpdfRun("pdftotext '" + pdf + "' - 2>/dev/null");
            EXPECT_THAT(text, HasSubstr("Tiếng Việt\n")) << text;
            EXPECT_THAT(text, HasSubstr("Բարեւ Armenian")) << text;
            const std::string fonts = zpdfRun("pdffonts '" + pdf + "'");
            EXPECT_THAT(fonts, ::testing::ContainsRegex("DejaVuSans +CID TrueType +Identity-H +yes")) << fonts;
            EXPECT_THAT(fonts, ::testing::ContainsRegex("DejaVuSans-Bold +CID TrueType +Identity-H +yes")) << fonts;
            if (std::string(format) == "PDFA") {
                int status = -1;
                const std::string verdict = zpdfPreflightA1b(pdf, &status);
                EXPECT_THAT(verdict, HasSubstr("is a valid PDF/A-1b file")) << verdict;
            }
            EXPECT_TRUE(vmrQpdfCheck(pdf));
            std::remove(pdf.c_str());
        }
    }
}

// The fallback's letters of placed words stand where the word's letters
// stand: each word of our PDF spans the input's word to a point.
TEST_F(LackingLetterTest, PlacedWordsKeepTheirPlaces)
{
    run("placed-lacking.pdf", {{"InputFormat", "PDF"}, {"OutputFormat", "PDF"}});
    const std::vector<Word> theirs = wordsOf(shared() + "/placed-lacking.pdf");
    const std::vector<Word> ours = wordsOf(path("placed-lacking.pdf"));
    ASSERT_EQ(6u, theirs.size());
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_EQ(theirs[i].text, ours[i].text);
        EXPECT_NEAR(theirs[i].xMin, ours[i].xMin, 1.0) << theirs[i].text;
        EXPECT_NEAR(theirs[i].xMax, ours[i].xMax, 1.0) << theirs[i].text;
    }
}

// PNG draws the fallback's letters too: each line inks as pdftoppm inks the
// same line of our PDF, whose letters pdftotext reads, to a tenth (the
// font's empty boxes ink otherwise, and a named composite font's codes
// read as glyph ids other letters). FOP's own PDF is no peer here: it
// draws a whole word in the font that has its letters.
TEST_F(LackingLetterTest, PngDrawsTheFallbacksLetters)
{
    for (const Input& input : LACKING) {
        SCOPED_TRACE(input.file);
        const std::string pdf = path(std::string(input.output) + ".pdf");
        run(input.file, {{"InputFormat", input.kind}, {"OutputFormat", "PDF"}});
        ASSERT_THAT(zpdfRun("pdftotext '" + pdf + "' -"), HasSubstr("Tiếng Việt"));
        zpdfRun("pdftoppm -r 240 -gray -singlefile '" + pdf + "' '" + path("peer") + "'");
        const vmrPicture peer = vmrReadNetpbm(vmrReadFile(path("peer.pgm")));
        run(input.file, {{"InputFormat", input.kind}, {"OutputFormat", "PNG"}});
        const vmrPicture page =
            vmrReadNetpbm(zpdfRun("pngtopnm '" + path(std::string(input.output) + ".1.1.png") + "' | ppmtopgm"));
        ASSERT_GT(page.height, 2000u);
        const std::vector<long> theirs = inkRows(peer), ours = inkRows(page);
        const int lines = expectLinesInkAsThePeers(theirs, ours);
        EXPECT_EQ(3, lines);
    }
}

// A letter no font of the system has: PDF shows the font's empty box, read
// as U+FFFD, with warning W036; PDF/A, which may show no such box, fails
// the page with E020 naming the letter and leaves no file.
TEST_F(LackingLetterTest, LetterInNoFontWarnsInPdfAndFailsPdfA)
{
    for (const Input& input : NOWHERE) {
        SCOPED_TRACE(input.file);
        std::string console;
        {
            vmrConsoleCapture capture;
            run(input.file, {{"InputFormat", input.kind}, {"OutputFormat", "PDF"}});
            console = capture.text();
        }
        EXPECT_THAT(console, HasSubstr("W036: Character U+0E01 is in neither font LiberationSans")) << console;
        const std::string pdf = path(std::string(input.output) + ".pdf");
        const std::string text = zpdfRun("pdftotext '" + pdf + "' - 2>/dev/null");
        EXPECT_THAT(text, HasSubstr("Thai \xEF\xBF\xBD here")) << text;

        calls().clear();
        velmora_setErrorHandler(recordError);
        std::string name = shared() + "/" + input.file;
        vmrFilenameList files = {&name[0], nullptr};
        std::remove(pdf.c_str());
        EXPECT_NE(0, velmora_File(attributes({{"InputFormat", input.kind}, {"OutputFormat", "PDFA"}, {"PDFALevel", "B"}}),
                                  &files));
        std::string messages;
        for (const vmrErrorCall& c : calls())
            messages += c.message + "\n";
        EXPECT_THAT(messages, HasSubstr("letter U+0E01 of LiberationSans")) << messages;
        EXPECT_TRUE(filesStartingWith(input.output).empty());
    }
}

namespace {

// A 27-point heading in "Segoe UI", which the system has no font of: FOP
// sets it in Liberation Sans Narrow under that name, so the page gives each
// word the room of the narrow face, and the print file names the font
// without carrying it. The stand-in (DejaVu Sans) is wider.
const char* const HEADING_DOCUMENT = R"(<?xml version="1.0" encoding="UTF-8"?>
<fo:root xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <fo:layout-master-set>
    <fo:simple-page-master master-name="A4" page-height="29.7cm" page-width="21cm" margin="2cm">
      <fo:region-body/>
    </fo:simple-page-master>
  </fo:layout-master-set>
  <fo:page-sequence master-reference="A4">
    <fo:flow flow-name="xsl-region-body" font-family="Segoe UI" font-size="27pt">
      <fo:block>Continuing Health Coverage</fo:block>
    </fo:flow>
  </fo:page-sequence>
</fo:root>
)";

const char* const SEGOE_FONT =
    R"(        <font name="Segoe UI" embed-url="file:///usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf">
          <afp-font type="truetype" codepage="T1V10500" encoding="Cp500"/>
          <font-triplet name="Segoe UI" style="normal" weight="normal"/>
        </font>
)";

// FOP places each character on its own (AMI, then TRN of one UTF-16
// character); a letter writer places words. Each word's characters are
// joined into one TRN at its first character's place and the blanks left
// out, so each word is one run placed by the page.
std::string placedByWords(const std::string& afp)
{
    std::string out;
    for (size_t at = 0; at + 9 <= afp.size();) {
        const size_t length = (static_cast<unsigned char>(afp[at + 1]) << 8) | static_cast<unsigned char>(afp[at + 2]);
        std::string field = afp.substr(at, length + 1);
        at += length + 1;
        if (field.compare(3, 3, "\xd3\xee\x9b") != 0) {
            out += field;
            continue;
        }
        std::vector<std::pair<unsigned char, std::string>> in, joined;
        for (size_t p = 11; p + 2 <= field.size();) {
            const auto n = static_cast<unsigned char>(field[p]);
            in.emplace_back(static_cast<unsigned char>(field[p + 1] | 1), field.substr(p + 2, n - 2));
            p += n;
        }
        std::string place, word;
        auto flush = [&] {
            if (!word.empty()) {
                if (!place.empty())
                    joined.emplace_back(0xC7, place);
                joined.emplace_back(0xDB, word);
            }
            place.clear();
            word.clear();
        };
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i].first == 0xC7 && i + 1 < in.size() && in[i + 1].first == 0xDB) {
                if (in[i + 1].second == std::string("\0 ", 2))
                    flush();
                else if (word.empty())
                    place = in[i].second, word = in[i + 1].second;
                else
                    word += in[i + 1].second;
                ++i;
            } else if (in[i].first == 0xDB) {
                word += in[i].second;
            } else {
                flush();
                joined.push_back(in[i]);
            }
        }
        flush();
        std::string body = "\x2b\xd3";
        for (size_t k = 0; k < joined.size(); ++k) {
            body += static_cast<char>(joined[k].second.size() + 2);
            body += static_cast<char>(k + 1 < joined.size() ? joined[k].first : joined[k].first & 0xFE);
            body += joined[k].second;
        }
        const size_t total = 8 + body.size();
        out += std::string("\x5a") + static_cast<char>(total >> 8) + static_cast<char>(total & 0xFF) +
               field.substr(3, 6) + body;
    }
    return out;
}

class SubstituteWordsTest : public FontTextTest
{
public:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/vmrSubstitute.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        shared() = folder;
        std::string xconf = CONFIGURATION;
        xconf.insert(xconf.find("      </fonts>"), SEGOE_FONT);
        const std::string fo = shared() + "/heading.fo", conf = shared() + "/heading.xconf";
        ASSERT_TRUE(vmrWriteFile(conf, vmrBytes(xconf.begin(), xconf.end())));
        ASSERT_TRUE(vmrWriteFile(fo, vmrBytes(HEADING_DOCUMENT, HEADING_DOCUMENT + std::strlen(HEADING_DOCUMENT))));
        ASSERT_EQ(0, std::system(("fop -q -c '" + conf + "' -fo '" + fo + "' -afp '" + shared() +
                                  "/carried.afp' >/dev/null 2>&1")
                                     .c_str()));
        // From Begin Document on: the font is named, not carried.
        const std::string afp = vmrReadFile(shared() + "/carried.afp");
        size_t at = 0;
        while (at + 6 <= afp.size() && afp.compare(at + 3, 3, "\xd3\xa8\xa8") != 0)
            at += 1 + ((static_cast<unsigned char>(afp[at + 1]) << 8) | static_cast<unsigned char>(afp[at + 2]));
        ASSERT_LT(at, afp.size());
        const std::string words = placedByWords(afp.substr(at));
        ASSERT_TRUE(vmrWriteFile(shared() + "/heading.afp", vmrBytes(words.begin(), words.end())));
    }
};

// Where each word ends, in points, as pdftotext reads the page: the three
// words apart, each ending before the next begins.
void expectWordsApart(const std::vector<Word>& words)
{
    ASSERT_EQ(3u, words.size());
    EXPECT_EQ("Continuing", words[0].text);
    EXPECT_EQ("Health", words[1].text);
    EXPECT_EQ("Coverage", words[2].text);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        EXPECT_LT(words[i].xMax + 3, words[i + 1].xMin) << words[i].text;
}

} // namespace

// The stand-in's words are squeezed into the room the page gives each
// (horizontal scaling), a blank kept before the next: pdftotext reads the
// three words apart on one line, none running into the next, and the
// heading keeps its height.
TEST_F(SubstituteWordsTest, PdfWordsKeepTheirPlacesAndBlanks)
{
    run("heading.afp", {{"OutputFormat", "PDF"}});
    const std::string pdf = path("heading.pdf");
    EXPECT_THAT(zpdfRun("pdftotext '" + pdf + "' - 2>/dev/null"), HasSubstr("Continuing Health Coverage"));
    const std::vector<Word> words = wordsOf(pdf);
    expectWordsApart(words);
    ASSERT_EQ(3u, words.size());
    // Each word starts where the page placed it: the first at the margin.
    EXPECT_NEAR(56.7, words[0].xMin, 0.5);
    EXPECT_NEAR(words[0].yMax - words[0].yMin, words[2].yMax - words[2].yMin, 0.5);
}

// PNG draws the stand-in's words into the same room (smaller where they
// are wider): between the words, columns without ink as wide as a blank
// at least, where the unfitted words overlapped.
TEST_F(SubstituteWordsTest, PngWordsDoNotOverlap)
{
    run("heading.afp", {{"OutputFormat", "PNG"}, {"PageResolution", "240"}});
    const vmrPicture page = vmrReadNetpbm(zpdfRun("pngtopnm '" + path("heading.1.1.png") + "' | ppmtopgm"));
    ASSERT_GT(page.height, 2000u);
    // The ink of each column over the heading's rows, and the gaps (runs
    // of columns without ink) between its first and last inked column.
    std::vector<long> columns(page.width, 0);
    for (uint32_t y = 0; y < 400 && y < page.height; ++y)
        for (uint32_t x = 0; x < page.width; ++x)
            columns[x] += page.rgb[3 * (static_cast<size_t>(y) * page.width + x)] < 128 ? 1 : 0;
    std::vector<int> gaps;
    int run = 0;
    bool inked = false;
    for (uint32_t x = 0; x < page.width; ++x) {
        if (columns[x] > 0) {
            if (inked && run > 0)
                gaps.push_back(run);
            inked = true;
            run = 0;
        } else if (inked) {
            ++run;
        }
    }
    // Two gaps wider than a 27-point blank's half (about 22 pels at 240
    // dpi): between the three words; letters within a word stand closer.
    const long wide = std::count_if(gaps.begin(), gaps.end(), [](int g) { return g >= 22; });
    EXPECT_EQ(2, wide);
}
