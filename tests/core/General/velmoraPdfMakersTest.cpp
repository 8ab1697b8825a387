// PDF input from the programs that make PDFs on Unix systems: each page's
// words as pdftotext reads them, through text, PDF and AFP output; damaged
// copies against pdfinfo's verdict; form field values; the word gaps that
// spacing sets.
//
// The PDFs are made here by tests/support/make-maker-pdfs.sh from Debian's
// groff with Ghostscript, ReportLab, cairo, wkhtmltopdf, FOP and qpdf; the
// pdfTeX page is tests/data/pdf/tex-report.pdf. Words are compared by
// tests/support/pdf-words.py, which bench/pdf_makers.sh uses too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "vmrAfpWalk.h"
#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "vmrPdfFixture.h"
#include "vmrPicture.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;

namespace
{

const std::string kSupport = std::string(VMR_TEST_DATA_DIR) + "/../support/";

// The makers' files, made once for the suite.
std::string& makersFolder()
{
    static std::string folder;
    return folder;
}

// Makes a suite's files once with a script of tests/support into a folder
// beside the test program, named for the script, and checks what the script
// said it made. The parts of a suite that ctest runs side by side share the
// folder: the first makes it under a lock while the others wait; it is made
// again when the script is newer than what it made.
void makeSuiteFiles(const char* script, const char* made, std::string& folder)
{
    char program[4096] = {0};
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    ASSERT_GT(n, 0);
    std::string beside(program, static_cast<size_t>(n));
    beside.erase(beside.rfind('/') + 1);
    mkdir((beside + "suite-files").c_str(), 0755);
    folder = beside + "suite-files/" + script;
    const int lock = open((folder + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0) << folder;
    ASSERT_EQ(0, flock(lock, LOCK_EX)) << folder;
    const std::string stamp = folder + "/made-by-script";
    struct stat source, stamped;
    std::string out = vmrReadFile(stamp);
    if (stat((kSupport + script).c_str(), &source) != 0 || stat(stamp.c_str(), &stamped) != 0 ||
        source.st_mtime >= stamped.st_mtime || out.find(made) == std::string::npos) {
        zpdfRun("rm -rf '" + folder + "' && mkdir '" + folder + "'");
        out = zpdfRun("'" + kSupport + script + "' '" + folder + "'");
        if (out.find(made) != std::string::npos)
            vmrWriteFile(stamp, std::vector<unsigned char>(out.begin(), out.end()));
    }
    flock(lock, LOCK_UN);
    close(lock);
    ASSERT_THAT(out, HasSubstr(made)) << out;
}

// One page's verdict of pdf-words.py: "page N equal|differs FOUND TOTAL ...".
struct PageVerdict {
    bool equal = false;
    std::string line;
};

// The words of actual against expected, page by page (either file is
// pdftotext's text or our text output).
std::vector<PageVerdict> judge(const std::string& expected, const std::string& actual)
{
    std::vector<PageVerdict> pages;
    std::istringstream lines(zpdfRun("/usr/bin/python3 '" + kSupport + "pdf-words.py' '" + expected + "' '" + actual + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 5, "page ") != 0)
            continue;
        PageVerdict v;
        v.equal = line.find(" equal ") != std::string::npos;
        v.line = line;
        pages.push_back(v);
    }
    return pages;
}

// Every page equal, and as many pages as expected.
void expectSameWords(const std::string& expected, const std::string& actual)
{
    const std::vector<PageVerdict> pages = judge(expected, actual);
    ASSERT_FALSE(pages.empty()) << expected;
    for (const PageVerdict& p : pages)
        EXPECT_TRUE(p.equal) << p.line;
}

// Helvetica's widths of codes 32 to 126, as a /Widths array's numbers.
std::string helveticaWidths()
{
    std::string widths;
    for (int code = 32; code <= 126; ++code) {
        static const int helvetica[] = {278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
                                        556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
                                        1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
                                        667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
                                        333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
                                        556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
        widths += (code == 32 ? "" : " ") + std::to_string(helvetica[code - 32]);
    }
    return widths;
}

int exitOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

class PdfMakersTest : public vmrApiTest
{
public:
    static void SetUpTestSuite() { makeSuiteFiles("make-maker-pdfs.sh", "6", makersFolder()); }

protected:
    int run(std::vector<std::string> args, std::string* console = nullptr)
    {
        return runVelmora(std::move(args), console);
    }
    // Converts the PDF file "pdf" by "type" (-PDF, -PDFA:B, -PNG, ...) into
    // the fresh folder "out"; gives back the run's exit code.
    int convertAfresh(const std::string& type, const std::string& pdf, std::string* console)
    {
        const std::string out = path("out");
        zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
        return run({"-pdfin", type, "-op:" + out, pdf}, console);
    }
    // A page of content in Helvetica (/F1) and Times (/F2), neither
    // embedded, written as name.pdf (its page dictionary given entries) and
    // read as text: the words of name.txt as pdftotext reads the page.
    void expectTextAsPdftotextReadsIt(const std::string& content, const std::string& name,
                                      const std::string& entries = "")
    {
        vmrPdfSpec spec;
        spec.pages = {content};
        spec.page = entries + "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R /F2 " +
                    std::to_string(vmrPdfFirstExtra(1) + 1) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path(name + ".pdf");
        vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        std::remove(path(name + ".txt").c_str());
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", pdf}));
        expectSameWords(pdftotext(pdf, name + ".expected"), path(name + ".txt"));
    }
    // A maker's PDF copied into the test's folder as name.pdf.
    std::string input(const std::string& file, const std::string& name)
    {
        const std::string copy = path(name + ".pdf");
        const std::string bytes = vmrReadFile(file);
        EXPECT_FALSE(bytes.empty()) << file;
        vmrWriteFile(copy, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return copy;
    }
    std::string pdftotext(const std::string& pdf, const std::string& name)
    {
        const std::string text = path(name);
        zpdfRun("pdftotext -enc UTF-8 '" + pdf + "' '" + text + "'");
        return text;
    }
    // The text velmora reads back from the AFP output of a PDF (written into
    // the test's folder "afp", with its resource file when there is one).
    std::string afpReadBack(const std::string& pdf, const std::string& name)
    {
        mkdir(path("afp").c_str(), 0755);
        EXPECT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), pdf}));
        std::vector<std::string> back = {"-ASCII", "-op:" + path("afp"), path("afp/" + name + ".afp")};
        if (!vmrReadFile(path("afp/" + name + ".rgp")).empty())
            back.insert(back.begin(), "-rf:" + path("afp/" + name + ".rgp"));
        EXPECT_EQ(0, run(back));
        return vmrReadFile(path("afp/" + name + ".txt"));
    }
    static std::string maker(const char* name) { return makersFolder() + "/" + name + ".pdf"; }
    static std::string texPage() { return std::string(VMR_TEST_DATA_DIR) + "/pdf/tex-report.pdf"; }
};

const char* const kMakers[] = {"ghostscript", "reportlab", "cairo", "wkhtmltopdf", "fop", "qpdf"};

} // namespace

// Each page of each maker's PDF read as text holds the words pdftotext reads
// from it: Ghostscript's character and word spacing (its word gaps are
// mostly spacing, not blanks, and some blanks are cancelled by it), pdfTeX's
// kerned strings and ligatures, ReportLab's justified lines, cairo's words
// placed one by one, Qt's and FOP's text, qpdf's object streams.
TEST_F(PdfMakersTest, TextOutputHasEachPagesWordsAsPdftotextReadsThem)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* m : kMakers)
        files.emplace_back(m, maker(m));
    files.emplace_back("pdftex", texPage());
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        const std::string pdf = input(f.second, f.first);
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", pdf}));
        expectSameWords(pdftotext(pdf, f.first + ".expected"), path(f.first + ".txt"));
    }
}

// PDF input written as AFP and read back as text gives the input's words:
// a blank stands where a reader of the page parts words (blank characters
// or a gap that spacing sets, also after an empty string) and ligatures
// are written as their letters;
// the resident fonts the AFP names need no library to read it. The cells
// of wkhtmltopdf's table lie in the raster block of their grey borders:
// their words are written as text over the block.
TEST_F(PdfMakersTest, AfpOutputReadBackHasTheInputsWords)
{
    writeIni("Strict=on\n");
    // pdftocairo's rewrite of Ghostscript's file sets each ligature in a
    // font of its own, its TJ array opened by an empty string.
    zpdfRun("pdftocairo -pdf '" + maker("ghostscript") + "' '" + path("rewritten.pdf") + "'");
    for (const char* m : {"reportlab", "cairo", "fop", "pdftex", "wkhtmltopdf", "pdftocairo"}) {
        SCOPED_TRACE(m);
        const std::string pdf = input(std::string(m) == "pdftex"       ? texPage()
                                      : std::string(m) == "pdftocairo" ? path("rewritten.pdf")
                                                                       : maker(m),
                                      m);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-AFP", pdf}, &console)) << console;
        const std::string afp = path(std::string(m) + ".afp");
        std::vector<std::string> args = {"-ASCII", afp};
        if (!vmrReadFile(path(std::string(m) + ".rgp")).empty())
            args.insert(args.begin(), "-rf:" + path(std::string(m) + ".rgp"));
        ASSERT_EQ(0, run(args, &console)) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("E058")));
        expectSameWords(pdftotext(pdf, std::string(m) + ".expected"), path(std::string(m) + ".txt"));
    }
}

// Ghostscript's ligatures (fi, fl, ff by glyph name) and word gaps set by
// spacing, through AFP: every word (a text with the minus sign travels in a
// carried TrueType font, the sign as itself).
TEST_F(PdfMakersTest, AfpOutputOfGhostscriptKeepsLigaturesAndWordGaps)
{
    const std::string pdf = input(maker("ghostscript"), "gs");
    ASSERT_EQ(0, run({"-pdfin", "-AFP", pdf}));
    // The resource file is there only when a font travels with the text.
    if (access(path("gs.rgp").c_str(), F_OK) == 0)
        ASSERT_EQ(0, run({"-ASCII", "-rf:" + path("gs.rgp"), path("gs.afp")}));
    else
        ASSERT_EQ(0, run({"-ASCII", path("gs.afp")}));
    // The words, one blank apart: the reader's rows keep the page's layout.
    std::istringstream read(vmrReadFile(path("gs.txt")));
    std::string text, each;
    while (read >> each)
        text += " " + each;
    for (const char* word : {"official", "different", "affluent", "workflows", "shuffle", "baffling", "fjord",
                             "difficulty", "afflicted", "flight", "fifth", "Efficient", "offered"})
        EXPECT_THAT(text, HasSubstr(std::string(" ") + word)) << word;
    EXPECT_THAT(text, HasSubstr("five affluent travellers, five more than"));
}

// Manual pages as man -t sets them (groff, then Ghostscript) keep their
// words through AFP output and back: each word starts where the input
// placed it, with its blank where the word before ends, also where a move
// inside the shown string parts the words; a word whose minus sign or
// apostrophe travels in a carried font is placed letter by letter like its
// other letters.
TEST_F(PdfMakersTest, ManualPagesKeepTheirWordsThroughAfpOutput)
{
    // grep's manual sets its angle brackets in PostScript's Symbol, which
    // the system has as a CFF program only: they travel in a TrueType font
    // that holds them.
    std::vector<std::pair<std::string, std::string>> pages = {{"gs", maker("ghostscript")}};
    for (const char* name : {"ls", "tar", "grep"}) {
        std::string source = zpdfRun(std::string("man -w ") + name + " 2>/dev/null");
        source.erase(source.find_last_not_of("\n") + 1);
        if (source.empty())
            continue;
        const std::string pdf = path(std::string(name) + "-man.pdf");
        zpdfRun("zcat -f '" + source + "' | groff -k -Tps -man -t 2>/dev/null | ps2pdf - '" + pdf + "'");
        pages.emplace_back(name, pdf);
    }
    for (const auto& page : pages) {
        SCOPED_TRACE(page.first);
        long found = 0, total = 0;
        const std::string pdf = input(page.second, page.first);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-AFP", pdf}, &console)) << console;
        std::vector<std::string> args = {"-ASCII", path(page.first + ".afp")};
        if (!vmrReadFile(path(page.first + ".rgp")).empty())
            args.insert(args.begin(), "-rf:" + path(page.first + ".rgp"));
        ASSERT_EQ(0, run(args, &console)) << console;
        for (const PageVerdict& v : judge(pdftotext(pdf, page.first + ".expected"), path(page.first + ".txt"))) {
            std::istringstream fields(v.line);
            std::string word, verdict;
            long n = 0, pageFound = 0, pageTotal = 0;
            fields >> word >> n >> verdict >> pageFound >> pageTotal;
            found += pageFound;
            total += pageTotal;
        }
        // At least 99.5 % of each manual's words (ls and tar: 99.8 and
        // 99.9 %), 99 % of grep's (99.0 %: its dots set apart read as one word).
        ASSERT_GT(total, 0);
        EXPECT_GE(found * 1000, total * (page.first == "grep" ? 990 : 995)) << found << " of " << total << " words";
    }
}

// PDF input written as PDF keeps each page's words. Ghostscript's and
// pdfTeX's ligature glyphs need output fonts that carry them.
TEST_F(PdfMakersTest, PdfOutputHasTheInputsWords)
{
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const char* m : {"reportlab", "cairo", "wkhtmltopdf", "fop"}) {
        SCOPED_TRACE(m);
        const std::string pdf = input(maker(m), m);
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}));
        expectSameWords(pdftotext(pdf, std::string(m) + ".expected"),
                        pdftotext(path("out/") + m + ".pdf", std::string(m) + ".actual"));
    }
}

// Each word of PDF output stands where pdftotext finds it in the input, to
// a hundredth of a point (its left and right edges and its top: the bottom
// follows the descent of the program, which a maker's descriptor may round
// otherwise), and text placed glyph by glyph (wkhtmltopdf, cairo) costs
// about what it costs the input, not a text object a glyph: its glyphs go
// on in one text object, a line's glyphs in one kerned array, and the
// programs made of the input's glyphs are compressed. wkhtmltopdf's sizes
// in fractions of a point (16 pixels at its zoom) are drawn at those sizes.
TEST_F(PdfMakersTest, PdfOutputKeepsEachWordsPlaceAtTheInputsCost)
{
    const auto boxes = [](const std::string& pdf) {
        std::multimap<std::string, std::vector<double>> words;
        const std::string xml = zpdfRun("pdftotext -bbox '" + pdf + "' -");
        static const std::regex word(
            R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="[-0-9.]+">([^<]*)</word>)re");
        for (std::sregex_iterator m(xml.begin(), xml.end(), word), end; m != end; ++m)
            words.emplace((*m)[4].str(), std::vector<double>{std::stod((*m)[1].str()), std::stod((*m)[2].str()),
                                                             std::stod((*m)[3].str())});
        return words;
    };
    const struct {
        const char* maker;
        double size; // largest size of ours over the input's, 0 unjudged
    } rows[] = {{"wkhtmltopdf", 1.06}, {"cairo", 1.14}, {"fop", 0}, {"reportlab", 0}, {"ghostscript", 0}};
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.maker);
        const std::string pdf = input(maker(row.maker), row.maker), ours = path("out/") + row.maker + ".pdf";
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}));
        if (row.size > 0)
            EXPECT_LE(static_cast<double>(vmrReadFile(ours).size()), row.size * static_cast<double>(vmrReadFile(pdf).size()));
        const auto theirs = boxes(pdf), mine = boxes(ours);
        ASSERT_GT(theirs.size(), 100u);
        ASSERT_EQ(theirs.size(), mine.size());
        double worst = 0;
        std::string where;
        for (const auto& w : theirs) {
            // The nearest word of the same letters.
            double best = 1e9;
            const auto same = mine.equal_range(w.first);
            for (auto m = same.first; m != same.second; ++m) {
                double d = 0;
                for (size_t i = 0; i < 3; ++i)
                    d = std::max(d, std::fabs(m->second[i] - w.second[i]));
                best = std::min(best, d);
            }
            if (best > worst)
                worst = best, where = w.first;
        }
        EXPECT_LE(worst, 0.01) << where;
    }
}

// The same for the files whose ligatures are glyphs of their own.
// Their words are placed where the input has them, so that gaps set by
// spacing stay gaps and no word runs into the next. PDF/A embeds a font of
// each input font's name where the input's program (CFF, or Type 1 without
// its metrics) cannot be carried.
TEST_F(PdfMakersTest, PdfOutputOfLigatureGlyphsHasTheInputsWords)
{
    const struct {
        const char* type;
        const char* folder;
    } outputs[] = {{"-PDF", "pdf"}, {"-PDFA:B", "pdfa"}};
    for (const auto& o : outputs) {
        const char* type = o.type;
        const std::string out = path(o.folder);
        ASSERT_EQ(0, mkdir(out.c_str(), 0755));
        for (const char* m : {"ghostscript", "qpdf", "pdftex"}) {
            SCOPED_TRACE(std::string(type) + " " + m);
            const std::string pdf = input(std::string(m) == "pdftex" ? texPage() : maker(m), m);
            std::string console;
            ASSERT_EQ(0, run({"-pdfin", type, "-op:" + out, pdf}, &console)) << console;
            expectSameWords(pdftotext(pdf, std::string(m) + ".expected"),
                            pdftotext(out + "/" + m + ".pdf", std::string(m) + ".actual"));
        }
    }
}

// PDF/A-1b of every maker's PDF is valid, as PDFBox Preflight judges it:
// the symbolic TrueType subsets of cairo and Qt carry two cmap encodings,
// of which PDF/A admits one; pdfTeX's and Ghostscript's fonts are embedded
// afresh.
TEST_F(PdfMakersTest, PdfAOfEveryMakerIsValid)
{
    const std::string out = path("pdfa");
    ASSERT_EQ(0, mkdir(out.c_str(), 0755));
    for (const char* m : {"ghostscript", "reportlab", "cairo", "wkhtmltopdf", "fop", "qpdf", "pdftex"}) {
        SCOPED_TRACE(m);
        const std::string pdf = input(std::string(m) == "pdftex" ? texPage() : maker(m), m);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDFA:B", "-op:" + out, pdf}, &console)) << console;
        int status = -1;
        const std::string verdict = zpdfPreflightA1b(out + "/" + m + ".pdf", &status);
        EXPECT_EQ(0, status) << verdict;
    }
}

// A book whose fonts are bitmap Type 3 fonts with glyphs named by code, as
// pdfTeX writes METAFONT fonts (/a97, /a115; fonts from object 218 on, their
// encodings indirect, some shown at size 1), as made and as each optimiser
// rewrites it: every output exits 0 and the text outputs hold the words
// pdftotext reads from that file; PDF/A passes Preflight, PNG draws each
// page, the first with the ink pdftoppm gives it (the fonts shown at size 1
// with their size in the font matrix too). cairo's copy maps every glyph to
// U+FFFD, so it carries no words to keep: its text output is held against
// its own reading, and its PDF and PDF/A draw the first page's glyphs with
// the ink pdftoppm gives the copy itself (they were rows of replacement
// glyphs).
TEST_F(PdfMakersTest, BitmapFontBookOfEveryOptimiserKeepsItsWordsInEveryOutput)
{
    const std::string book = path("book.pdf");
    int status = 0;
    const std::string made = zpdfRun("/usr/bin/python3 '" + kSupport + "make-type3-book.py' '" + book + "'", &status);
    ASSERT_EQ(0, exitOf(status)) << made;
    const struct {
        const char* name;
        const char* command; // %s the book, then the copy
        bool words;          // the copy carries the book's words
    } variants[] = {
        {"made", "cp '%s' '%s'", true},
        {"objstm", "qpdf --object-streams=generate '%s' '%s'", true},
        {"linear", "qpdf --linearize '%s' '%s'", true},
        {"gs", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile='%2$s' '%1$s'", true},
        {"mutool", "mutool clean -gggz '%s' '%s'", true},
        {"cairo", "pdftocairo -pdf '%s' '%s'", false},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        const std::string pdf = path(std::string(v.name) + ".pdf");
        char command[1024];
        std::snprintf(command, sizeof command, v.command, book.c_str(), pdf.c_str());
        zpdfRun(command, &status);
        ASSERT_EQ(0, exitOf(status)) << command;
        const std::string expected = pdftotext(pdf, std::string(v.name) + ".expected");
        const struct {
            const char* type;
            const char* folder;
        } outputs[] = {{"-PDFA:B", "pdfa"}, {"-PDF", "pdf"}, {"-ASCII", "text"}, {"-PNG", "png"}, {"-AFP", "afp"}};
        for (const auto& o : outputs) {
            SCOPED_TRACE(o.type);
            const std::string out = path(std::string(v.name) + "-" + o.folder);
            ASSERT_EQ(0, mkdir(out.c_str(), 0755));
            std::string console;
            ASSERT_EQ(0, run({"-pdfin", o.type, "-op:" + out, pdf}, &console)) << console;
            EXPECT_THAT(console, ::testing::Not(::testing::ContainsRegex("E[0-9]+:"))) << console;
            const std::string base = out + "/" + v.name;
            if (std::string(o.folder) == "pdfa") {
                const std::string verdict = zpdfPreflightA1b(base + ".pdf", &status);
                EXPECT_EQ(0, status) << verdict;
            }
            if ((std::string(o.folder) == "pdfa" || std::string(o.folder) == "pdf") && v.words)
                expectSameWords(expected, pdftotext(base + ".pdf", std::string(v.name) + o.folder + ".actual"));
            if ((std::string(o.folder) == "pdfa" || std::string(o.folder) == "pdf") && !v.words) {
                // Letters that read as U+FFFD are drawn as the page shows
                // them, in their own glyphs: never the replacement glyph.
                for (const std::string& which : {pdf, base + ".pdf"}) {
                    zpdfRun("pdftoppm -r 120 -gray -f 1 -l 1 -singlefile '" + which + "' '" +
                                (which == pdf ? out + "/input" : out + "/written") + "'",
                            &status);
                    ASSERT_EQ(0, exitOf(status)) << which;
                }
                const std::string verdict = zpdfRun("/usr/bin/python3 '" + kSupport + "ink-match.py' '" + out +
                                                    "/written.pgm' '" + out + "/input.pgm'");
                double ratio = 0, unmatched = 1;
                ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
                EXPECT_GT(ratio, 0.9) << verdict;
                EXPECT_LT(ratio, 1.1) << verdict;
                EXPECT_LT(unmatched, 0.003) << verdict;
            }
            else if (std::string(o.folder) == "text")
                expectSameWords(expected, base + ".txt");
            else if (std::string(o.folder) == "png")
                for (int page = 1; page <= 3; ++page) {
                    SCOPED_TRACE(page);
                    const std::string png = base + ".1." + std::to_string(page) + ".png";
                    ASSERT_FALSE(vmrReadFile(png).empty());
                    // The glyphs at the size the page shows them, as
                    // pdftoppm draws them at the same resolution.
                    if (page != 1)
                        continue;
                    const std::string theirs = out + "/theirs";
                    zpdfRun("pdftoppm -r 240 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + theirs + "'", &status);
                    ASSERT_EQ(0, exitOf(status));
                    zpdfRun("pngtopnm '" + png + "' | ppmtopgm > '" + out + "/ours.pgm'", &status);
                    ASSERT_EQ(0, exitOf(status));
                    const std::string verdict = zpdfRun("/usr/bin/python3 '" + kSupport + "ink-match.py' '" + out +
                                                        "/ours.pgm' '" + theirs + ".pgm'");
                    double ratio = 0, unmatched = 1;
                    ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched))
                        << verdict;
                    EXPECT_GT(ratio, 0.85) << verdict;
                    EXPECT_LT(ratio, 1.15) << verdict;
                    EXPECT_LT(unmatched, 0.003) << verdict;
                }
        }
    }
}

// The Type 3 fonts of a long book are objects of six digits that share
// their first five (102180, 102185, 102188): AFP output carries a
// character set and a code page of its own for each, as FOP's reader
// of the resource group counts them, not one under the names of all three.
TEST_F(PdfMakersTest, BitmapFontsOfSixDigitObjectsKeepTheirOwnAfpResources)
{
    const std::string book = path("long.pdf");
    int status = 0;
    const std::string made =
        zpdfRun("/usr/bin/python3 '" + kSupport + "make-type3-book.py' --high '" + book + "'", &status);
    ASSERT_EQ(0, exitOf(status)) << made;
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", book}, &console)) << console;
    const std::string group = vmrReadFile(path("long.rgp"));
    ASSERT_FALSE(group.empty());
    const std::vector<vmrWalk> walks = vmrWalkWithFop({vmrBytes(group.begin(), group.end())}, folder());
    ASSERT_EQ(1u, walks.size());
    EXPECT_EQ("", walks[0].error);
    size_t characterSets = 0, codePages = 0;
    for (const vmrWalkedField& f : walks[0].fields) {
        characterSets += f.id == 0xD3A889; // Begin Font
        codePages += f.id == 0xD3A887;     // Begin Code Page
    }
    EXPECT_EQ(3u, characterSets);
    EXPECT_EQ(3u, codePages);
}

// Ghostscript embeds its URW fonts (NimbusRoman, NimbusSans, NimbusMonoPS)
// as CFF programs: PDF output carries each program the input embeds, so
// every word keeps its letters, its glyphs and the blanks between them.
TEST_F(PdfMakersTest, NimbusFontsOfGhostscriptAreCarriedAsTheirOwnPrograms)
{
    const std::string ps = "%!PS\n"
                           "/NimbusRoman-Regular findfont 14 scalefont setfont 72 700 moveto "
                           "(The quick brown fox jumps over the lazy dog.) show\n"
                           "/NimbusSans-Bold findfont 14 scalefont setfont 72 670 moveto "
                           "(Sphinx of black quartz, judge my vow.) show\n"
                           "/NimbusMonoPS-Regular findfont 12 scalefont setfont 72 640 moveto "
                           "(Pack my box with five dozen jugs.) show\nshowpage\n";
    ASSERT_TRUE(vmrWriteFile(path("nimbus.ps"), std::vector<unsigned char>(ps.begin(), ps.end())));
    ASSERT_EQ(0, std::system(("ps2pdf '" + path("nimbus.ps") + "' '" + path("nimbus.pdf") + "'").c_str()));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), path("nimbus.pdf")}, &console)) << console;
    const std::string fonts = zpdfRun("pdffonts '" + path("out/nimbus.pdf") + "'");
    for (const char* program : {"NimbusRoman-Regular +Type 1C +Custom +yes", "NimbusSans-Bold +Type 1C +Custom +yes",
                                "NimbusMonoPS-Regular +Type 1C +Custom +yes"})
        EXPECT_THAT(fonts, ::testing::ContainsRegex(program)) << fonts;
    expectSameWords(pdftotext(path("nimbus.pdf"), "nimbus.expected"),
                    pdftotext(path("out/nimbus.pdf"), "nimbus.actual"));
}

// The program in file creation mode DOC writes the PDF of PDF input: each
// page of the input in it, with its words.
TEST_F(PdfMakersTest, ProgramWritesThePdfOfPdfInputByDocuments)
{
    const std::string pdf = input(maker("reportlab"), "in");
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    int status = 0;
    const std::string console = zpdfRun("cd '" + std::string(folder()) + "' && '" VMR_VELMORA_PROGRAM
                                        "' -DOC -pdfin -PDF -q -op:out in.pdf",
                                        &status);
    ASSERT_EQ(0, exitOf(status)) << console;
    const std::vector<std::string> written = [&] {
        std::vector<std::string> names;
        std::istringstream ls(zpdfRun("ls '" + path("out") + "'"));
        for (std::string n; ls >> n;)
            names.push_back(n);
        return names;
    }();
    ASSERT_EQ(1u, written.size()) << console;
    const std::string out = path("out/") + written[0];
    EXPECT_EQ(zpdfRun("pdfinfo '" + pdf + "' | grep Pages"), zpdfRun("pdfinfo '" + out + "' | grep Pages"));
    expectSameWords(pdftotext(pdf, "in.expected"), pdftotext(out, "in.actual"));
}

// Every PDF a run names is read from its first page: the second of two
// files (fewer pages than the first, or more) keeps each of its pages in
// text and PDF output, where it once began after the first file's last
// page (no page and W023, or its first pages lost without a word).
TEST_F(PdfMakersTest, EveryPdfOfARunIsReadFromItsFirstPage)
{
    const auto pages = [](const char* word, int n) {
        std::vector<std::string> streams;
        for (int i = 1; i <= n; ++i)
            streams.push_back("BT /F1 14 Tf 72 700 Td (" + std::string(word) + " page " + std::to_string(i) + ") Tj ET");
        return streams;
    };
    const struct {
        const char* first;
        int firstPages;
        const char* second;
        int secondPages;
    } runs[] = {{"alpha", 1, "beta", 1}, {"gamma", 3, "delta", 2}, {"epsilon", 2, "zeta", 4}};
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const auto& r : runs) {
        SCOPED_TRACE(r.second);
        for (const auto& [word, n] : {std::make_pair(r.first, r.firstPages), std::make_pair(r.second, r.secondPages)}) {
            vmrPdfSpec spec;
            spec.pages = pages(word, n);
            spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(spec.pages.size())) +
                        " 0 R >> >>";
            spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
            const std::string bytes = vmrPdf(spec);
            ASSERT_TRUE(vmrWriteFile(path(std::string(word) + ".pdf"),
                                     std::vector<unsigned char>(bytes.begin(), bytes.end())));
        }
        for (const char* type : {"-ASCII", "-PDF"}) {
            std::string console;
            ASSERT_EQ(0, run({"-pdfin", type, "-op:" + path("out"), path(std::string(r.first) + ".pdf"),
                              path(std::string(r.second) + ".pdf")},
                             &console))
                << console;
            EXPECT_THAT(console, ::testing::Not(HasSubstr("W023"))) << console;
            const std::string second = path("out/") + r.second + (std::string(type) == "-PDF" ? ".pdf" : ".txt");
            const std::string text = std::string(type) == "-PDF" ? vmrReadFile(pdftotext(second, "second.txt"))
                                                                 : vmrReadFile(second);
            for (int i = 1; i <= r.secondPages; ++i)
                EXPECT_THAT(text, HasSubstr(std::string(r.second) + " page " + std::to_string(i))) << type;
        }
    }
}

// Damaged copies: where pdfinfo refuses a file the run fails with a number
// and writes nothing; where it reads it the run gives every page pdftotext
// gives, or fails with a number when pdftotext loses pages the page tree
// counts (never fewer pages and success).
TEST_F(PdfMakersTest, DamagedCopiesFollowPdfinfosVerdict)
{
    const std::string whole = vmrReadFile(maker("ghostscript"));
    ASSERT_FALSE(whole.empty());
    auto flipped = [&](const std::string& near, size_t offset) {
        std::string copy = whole;
        const size_t at = copy.find(near);
        EXPECT_NE(std::string::npos, at) << near;
        if (at != std::string::npos)
            copy[at + offset] = static_cast<char>(copy[at + offset] ^ 0x20);
        return copy;
    };
    std::string zeroed = whole;
    const size_t table = zeroed.rfind("xref");
    for (size_t line = zeroed.find(" n", table); line != std::string::npos; line = zeroed.find(" n", line + 2))
        if (line >= 16 && zeroed[line - 6] == ' ')
            zeroed.replace(line - 16, 10, "0000000000");
    // The catalog's entry, not the tree node's "/Type /Pages".
    std::smatch catalogPages;
    const size_t catalog = whole.rfind(" obj", whole.find("/Catalog"));
    ASSERT_NE(std::string::npos, catalog);
    const std::string catalogObject = whole.substr(catalog, whole.find("endobj", catalog) - catalog);
    ASSERT_TRUE(std::regex_search(catalogObject, catalogPages, std::regex("/Pages ([0-9]+) 0 R")));
    const std::string pages = catalogPages[1];
    auto inCatalog = [&](const std::string& to) {
        std::string copy = whole;
        copy.replace(catalog + catalogPages.position(0), catalogPages.length(0), to);
        return copy;
    };
    struct Copy {
        const char* what;
        std::string bytes;
    };
    const std::vector<Copy> copies = {
        {"cross-reference offsets zeroed", zeroed},
        {"page tree null", inCatalog("/Pages null" + std::string(pages.size(), ' '))},
        {"page tree an array", inCatalog("/Pages [" + pages + "]  ")},
        {"kids flipped", flipped("/Kids", 1)},
        {"page type flipped", flipped("/Type/Page/", 6)},
        {"trailer flipped", flipped("trailer", 2)},
        {"startxref flipped", flipped("startxref", 11)},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.what);
        const std::string pdf = path("damaged.pdf");
        std::remove(path("damaged.txt").c_str());
        vmrWriteFile(pdf, std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
        int info = 0, totext = 0;
        const std::string infoText = zpdfRun("pdfinfo '" + pdf + "'", &info);
        zpdfRun("pdftotext -enc UTF-8 '" + pdf + "' '" + path("damaged.expected") + "'", &totext);
        std::string console;
        const int rc = run({"-pdfin", "-ASCII", pdf}, &console);
        const std::string expected = vmrReadFile(path("damaged.expected"));
        const size_t counted = infoText.find("Pages:") != std::string::npos
                                   ? std::stoul(infoText.substr(infoText.find("Pages:") + 6))
                                   : 0;
        size_t given = 0;
        for (char ch : expected)
            given += ch == '\f';
        // A catalog without a page tree is the engine's refusal.
        if (std::string(c.what) == "page tree null") {
            EXPECT_NE(0, rc);
            EXPECT_THAT(console, HasSubstr("E231")) << console;
        }
        if (exitOf(info) != 0 || given < counted) {
            EXPECT_NE(0, rc) << infoText;
            EXPECT_THAT(console, ::testing::ContainsRegex("E[0-9]+:")) << console;
            EXPECT_TRUE(vmrReadFile(path("damaged.txt")).empty());
        } else {
            ASSERT_EQ(0, rc) << console;
            expectSameWords(path("damaged.expected"), path("damaged.txt"));
        }
    }
}

// Filled-in form fields and annotations show in the text as pdftotext
// reads them: their appearances are drawn.
TEST_F(PdfMakersTest, FormFieldValuesAreRead)
{
    const std::string script = "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas('form.pdf')\n"
                               "c.drawString(72, 760, 'First party:')\n"
                               "c.acroForm.textfield(name='first', value='Alice', x=250, y=750, width=150, height=20)\n"
                               "c.drawString(72, 720, 'Second party:')\n"
                               "c.acroForm.textfield(name='second', value='Bob', x=250, y=710, width=150, height=20)\n"
                               "c.showPage()\nc.save()\n";
    vmrWriteFile(path("form.py"), std::vector<unsigned char>(script.begin(), script.end()));
    int status = 0;
    const std::string made = zpdfRun("cd '" + std::string(folder()) + "' && /usr/bin/python3 form.py", &status);
    ASSERT_EQ(0, exitOf(status)) << made;
    ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("form.pdf")}));
    const std::string text = vmrReadFile(path("form.txt"));
    EXPECT_THAT(text, HasSubstr("Alice"));
    EXPECT_THAT(text, HasSubstr("Bob"));
    expectSameWords(pdftotext(path("form.pdf"), "form.expected"), path("form.txt"));

    // Written as AFP, the values are text a reader of the AFP finds.
    const std::string read = afpReadBack(path("form.pdf"), "form");
    EXPECT_THAT(read, HasSubstr("Alice"));
    EXPECT_THAT(read, HasSubstr("Bob"));

    // The fields drawn: the rows of ink right of the labels are those
    // pdftoppm draws at the same resolution, give or take two rows.
    ASSERT_EQ(0, run({"-pdfin", "-PNG", path("form.pdf")}));
    zpdfRun("pngtopnm '" + path("form.1.1.png") + "' > '" + path("ours.ppm") + "'");
    zpdfRun("pdftoppm -r 240 '" + path("form.pdf") + "' > '" + path("theirs.ppm") + "'");
    auto inkRows = [](const vmrPicture& p) {
        std::vector<bool> rows(p.height, false);
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = p.width * 2 / 5; x < p.width && !rows[y]; ++x)
                rows[y] = p.rgb[(y * p.width + x) * 3] < 128;
        return rows;
    };
    const vmrPicture ours = vmrReadNetpbm(vmrReadFile(path("ours.ppm")));
    const vmrPicture theirs = vmrReadNetpbm(vmrReadFile(path("theirs.ppm")));
    ASSERT_NEAR(static_cast<double>(theirs.height), static_cast<double>(ours.height), 2.0);
    const std::vector<bool> a = inkRows(ours), b = inkRows(theirs);
    int wanted = 0, found = 0;
    for (size_t y = 0; y < b.size(); ++y) {
        if (!b[y])
            continue;
        ++wanted;
        for (size_t near = y >= 2 ? y - 2 : 0; near <= y + 2 && near < a.size(); ++near)
            if (a[near]) {
                ++found;
                break;
            }
    }
    EXPECT_GT(wanted, 20);
    EXPECT_GE(found * 10, wanted * 9) << found << " of " << wanted;
}

// Text in a clip area that the clip path cuts elsewhere (a cell's clip
// over a wider background, as HTML and report makers draw table cells):
// through AFP, a string the rectangle holds whole is text a reader of the
// AFP finds, drawn over the cell's raster block where the input draws it;
// a string the clip cuts stays part of the picture, cut as the input shows it.
TEST_F(PdfMakersTest, ClippedTextTheClipDoesNotCutIsWrittenAsAfpText)
{
    const std::string script = "from reportlab.pdfgen import canvas\n"
                               "c = canvas.Canvas('clip.pdf')\n"
                               "def cell(x, y, w, h, text, grey):\n"
                               "    c.saveState()\n"
                               "    p = c.beginPath()\n"
                               "    p.rect(x, y, w, h)\n"
                               "    c.clipPath(p, stroke=0, fill=0)\n"
                               "    c.setFillColorRGB(0.8, 0.9, 0.8 if grey else 0.5)\n"
                               "    c.rect(x - 10, y - 10, w + 20, h + 20, fill=1, stroke=0)\n"
                               "    c.setFillColorRGB(0, 0, 0)\n"
                               "    c.drawString(x + 6, y + 10, text)\n"
                               "    c.restoreState()\n"
                               "cell(100, 700, 200, 30, 'Kept whole', True)\n"
                               "cell(100, 640, 240, 30, 'Second cell here', False)\n"
                               "cell(100, 580, 60, 30, 'Cutoffwordhere', True)\n"
                               "c.drawString(72, 500, 'Plain line')\n"
                               "c.showPage()\nc.save()\n";
    vmrWriteFile(path("clip.py"), std::vector<unsigned char>(script.begin(), script.end()));
    int status = 0;
    const std::string made = zpdfRun("cd '" + std::string(folder()) + "' && /usr/bin/python3 clip.py", &status);
    ASSERT_EQ(0, exitOf(status)) << made;
    const std::string read = afpReadBack(path("clip.pdf"), "clip");
    EXPECT_THAT(read, HasSubstr("Kept whole"));
    EXPECT_THAT(read, HasSubstr("Second cell here"));
    EXPECT_THAT(read, HasSubstr("Plain line"));
    EXPECT_THAT(read, ::testing::Not(HasSubstr("Cutoff")));

    // The look: drawn once, where the input draws it. The dark pels of each
    // cell's rows, as pdftoppm draws the AFP written as PDF and the input.
    ASSERT_EQ(0, mkdir(path("pdf").c_str(), 0755));
    ASSERT_EQ(0, run({"-PDF", "-op:" + path("pdf"), path("afp/clip.afp")}));
    zpdfRun("pdftoppm -r 100 '" + path("pdf/clip.pdf") + "' > '" + path("ours.ppm") + "'");
    zpdfRun("pdftoppm -r 100 '" + path("clip.pdf") + "' > '" + path("theirs.ppm") + "'");
    const vmrPicture ours = vmrReadNetpbm(vmrReadFile(path("ours.ppm")));
    const vmrPicture theirs = vmrReadNetpbm(vmrReadFile(path("theirs.ppm")));
    ASSERT_EQ(theirs.width, ours.width);
    ASSERT_EQ(theirs.height, ours.height);
    // Rows of the cells at 100 pels an inch: 842 - y - h points down.
    for (int top : {112, 172, 232}) {
        SCOPED_TRACE(top);
        auto ink = [&](const vmrPicture& p, long* columns) {
            long dark = 0;
            *columns = 0;
            for (uint32_t x = 0; x < p.width; ++x) {
                bool any = false;
                for (uint32_t y = static_cast<uint32_t>(top * 100 / 72); y < static_cast<uint32_t>((top + 30) * 100 / 72);
                     ++y) {
                    const size_t at = (static_cast<size_t>(y) * p.width + x) * 3;
                    const bool d = p.rgb[at] < 100 && p.rgb[at + 1] < 100 && p.rgb[at + 2] < 100;
                    dark += d;
                    any = any || d;
                }
                *columns += any;
            }
            return dark;
        };
        long ourColumns = 0, theirColumns = 0;
        const long a = ink(ours, &ourColumns), b = ink(theirs, &theirColumns);
        ASSERT_GT(b, 50);
        EXPECT_GE(a * 100, b * 80) << a << " of " << b;
        EXPECT_LE(a * 100, b * 120) << a << " of " << b;
        EXPECT_NEAR(static_cast<double>(theirColumns), static_cast<double>(ourColumns), theirColumns * 0.15);
    }
}

// Where the gap that spacing sets between two glyphs parts words: more
// than a tenth of the font size, or a blank character whose gap spacing
// leaves at three hundredths or more; character spacing, word spacing, TJ
// moves and horizontal scaling all count. Helvetica at 10 points (F2 a
// font of fixed widths no output font has). The same words come out of
// text output and, as pdftotext reads them, of PDF output: each word there
// fills the input's width whatever scaling the word before it took.
TEST_F(PdfMakersTest, SpacingPartsWordsAsReadersDo)
{
    struct Case {
        const char* content;
        const char* words;
    };
    const Case cases[] = {
        {"(abcd) Tj", "abcd"},
        {"(ab) Tj 2 Tc (c) Tj 0 Tc (de) Tj", "abc de"},   // 0.2 em after the c
        {"(ab) Tj 0.5 Tc (c) Tj 0 Tc (de) Tj", "abcde"},  // 0.05 em: kerning
        {"[(ab) -150 (cd)] TJ", "ab cd"},                 // a move of 0.15 em
        {"[(ab) -50 (cd)] TJ", "abcd"},                   // 0.05 em
        {"[(ab) 80 (cd)] TJ", "abcd"},                    // glyphs drawn closer
        {"-2.6 Tw (ab cd) Tj", "abcd"},                   // a blank word spacing cancels
        {"-1.5 Tw (ab cd) Tj", "ab cd"},                  // one it narrows
        {"(ab) Tj 200 Tz 0.6 Tc (c) Tj 0 Tc 100 Tz (de) Tj", "abc de"}, // 0.06 em, doubled
        {"(ab) Tj 0.6 Tc (c) Tj 0 Tc (de) Tj", "abcde"},
        // Letter-spaced lines: each letter apart, the words still whole.
        {"2 Tc (Tc2: Character spaced line here) Tj", "Tc2: Character spaced line here"},
        {"1.5 Tc (Letter spaced) Tj", "Letter spaced"},
        {"3 Tc (A B C) Tj", "A B C"},
        // Letters set apart one by one are judged over the whole line: in
        // strings of their own, and two letters alone; a line that is not
        // all single letters keeps its gaps.
        {"[(S) -250 (P) -250 (A) -250 (C) -250 (E) -250 (D) -800 (O) -250 (U) -250 (T)] TJ", "SPACED OUT"},
        {"3 Tc (A) Tj (B) Tj ( ) Tj (C) Tj (D) Tj", "AB CD"},
        {"3 Tc (OK) Tj", "OK"},
        {"[(H) -300 (I)] TJ", "HI"},
        {"2 Tc (Go) Tj 0 Tc ( now) Tj", "G o now"},
        {"[(1) -2000 (2) -2000 (3)] TJ", "1 2 3"},
        // Single letters parted by blanks are judged alike: in one string,
        // at the end or start of a string, in two sizes, and in a font
        // whose blank is half its size wide (apart).
        {"(g G) Tj", "gG"},
        {"(x = a + b) Tj", "x=a+b"},
        {"(a b c  d) Tj", "abc d"},
        {"(a ) Tj (b) Tj", "ab"},
        {"(a) Tj ( b) Tj", "ab"},
        {"(a b) Tj /F1 7 Tf ( c d) Tj", "a bcd"},
        {"/F2 10 Tf (a b) Tj", "a b"},
        {"(I am a) Tj", "I am a"},
        // A manual's command letters set apart, their description a column
        // further on: the gap of more than a font size parts the line.
        {"2.5 Tc (gG) Tj 0 Tc 36 0 Td (Copy hold space) Tj", "gG Copy hold space"},
        // Ghostscript's justified line: word gaps set as character spacing
        // inside strings of single letters among whole words.
        {"(act as if it had been invoke) Tj 2.5 Tc [(da) 250 (sal)] TJ 0 Tc [250 (ogin shell)] TJ",
         "act as if it had been invoked as a login shell"},
        // Negative spacing and condensed lines keep their blanks.
        {"-0.5 Tc (Tc-0.5: Character spaced line here) Tj", "Tc-0.5: Character spaced line here"},
        {"-1 Tc (Tc-1: Tight letters in a line) Tj", "Tc-1: Tight letters in a line"},
        {"85 Tz (Condensed at eighty-five percent) Tj", "Condensed at eighty-five percent"},
        // Letters a tenth of the size apart (1.5 points at 80 % at 12
        // points), where readers part words or not by the last bits of
        // their sums: the letters joined stay joined in PDF output.
        {"/F1 12 Tf 1.5 Tc 4 Tw 80 Tz (Spaced words of the office file) Tj", "S p a c e d w or ds of the office file"},
        {"150 Tz (Expanded at one fifty) Tj", "Expanded at one fifty"},
        // pdfTeX's way: kerned words in a TJ array, in a font whose widths
        // are not the output font's, one after a change of font.
        {"(REAL) Tj /F2 10 Tf 29 0 Td [(t)28(yp)-28(e.)-885(It)-481(do)-27(es)] TJ", "REAL type. It does"},
        {"/F2 10 Tf [(The)-333(notation)-333(to)-333(the)-333(t)28(yp)-28(e)-333(of)-333(it)28(self)] TJ",
         "The notation to the type of itself"},
    };
    std::string widths;
    for (int code = 32; code <= 126; ++code)
        widths += code == 32 ? "500" : " 500";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        vmrPdfSpec spec;
        spec.pages = {std::string("BT /F1 10 Tf 72 700 Td ") + c.content + " ET"};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R /F2 " +
                    std::to_string(vmrPdfFirstExtra(1) + 1) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /CMR10 /FirstChar 32 /LastChar 126 /Widths [" +
                          widths + "] >>"};
        const std::string bytes = vmrPdf(spec);
        vmrWriteFile(path("gap.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        std::remove(path("gap.txt").c_str());
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("gap.pdf")}));
        std::istringstream ours(vmrReadFile(path("gap.txt")));
        std::string words, word;
        while (ours >> word && word != "-")
            words += (words.empty() ? "" : " ") + word;
        EXPECT_EQ(c.words, words);
        const auto pdftextWords = [&](const std::string& pdf) {
            std::istringstream theirs(zpdfRun("pdftotext '" + pdf + "' -"));
            std::string all, one;
            while (theirs >> one)
                all += (all.empty() ? "" : " ") + one;
            return all;
        };
        const std::string expected = pdftextWords(path("gap.pdf"));
        EXPECT_EQ(expected, words) << "pdftotext";
        std::remove(path("out/gap.pdf").c_str());
        mkdir(path("out").c_str(), 0755);
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), path("gap.pdf")}));
        EXPECT_EQ(expected, pdftextWords(path("out/gap.pdf"))) << "PDF output";
    }
}

// Ligature glyphs that a ToUnicode map gives as U+FB00 to U+FB06 read as
// their letters in the text, and are written as their letters in AFP
// output, which reads back with the same words: with glyph names that say
// the ligature (/fi) and with names that say nothing (/g2), where the map is
// all there is.
TEST_F(PdfMakersTest, LigatureGlyphsReadAsTheirLetters)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Lig def\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "6 beginbfchar <02> <FB01> <03> <FB02> <04> <FB00> <05> <FB03> <06> <FB04> <07> <FB06>"
                             " endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end";
    // Widths of their own, so that no glyph name is looked up for one.
    std::string widths;
    for (int code = 2; code <= 126; ++code)
        widths += " 500";
    const char* namings[] = {"/fi /fl /ff /ffi /ffl /st", "/g2 /g3 /g4 /g5 /g6 /g7"};
    for (const char* names : namings) {
        SCOPED_TRACE(names);
        vmrPdfSpec spec;
        spec.pages = {"BT /F1 12 Tf 72 700 Td (The \\002le \\003ow and the di\\004erent o\\005ce, ba\\006e \\007ill) Tj ET"};
        const int font = vmrPdfFirstExtra(1);
        spec.page = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /FirstChar 2 /LastChar 126 /Widths [" +
                          widths + "] /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [2 " +
                          names + "] >> /ToUnicode " + std::to_string(font + 1) + " 0 R >>",
                      vmrPdfStream(cmap)};
        const std::string bytes = vmrPdf(spec);
        vmrWriteFile(path("lig.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        std::remove(path("lig.txt").c_str());
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("lig.pdf")}));
        EXPECT_THAT(vmrReadFile(path("lig.txt")), HasSubstr("The file flow and the different office, baffle still"));
        expectSameWords(pdftotext(path("lig.pdf"), "lig.expected"), path("lig.txt"));

        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-AFP", path("lig.pdf")}, &console)) << console;
        std::vector<std::string> args = {"-ASCII", path("lig.afp")};
        if (!vmrReadFile(path("lig.rgp")).empty())
            args.insert(args.begin(), "-rf:" + path("lig.rgp"));
        std::remove(path("lig.txt").c_str());
        ASSERT_EQ(0, run(args, &console)) << console;
        expectSameWords(path("lig.expected"), path("lig.txt"));
        std::remove(path("lig.afp").c_str());
        std::remove(path("lig.rgp").c_str());
    }
}

// A ligature glyph the standard Times has no advance for (ff, ffi, ffl;
// fi and fl it has), shown through a Custom encoding of a font without
// Widths, advances by its letters' advances: the letter after it is not
// set on top of it, in its string or in the strings after it on its line
// (a TJ array, a Tj after it), and PDF, text and AFP output read
// "different" whole (pdftotext parted it over two lines when the ligature
// advanced by 0).
TEST_F(PdfMakersTest, LigaturesAStandardFontHasNoWidthForTakeTheirLetters)
{
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 14 Tf 72 700 Td (The di\\001erent a\\002uent e\\005cient \\003nal \\004ow) Tj ET "
                  "BT /F1 14 Tf 72 680 Td [(the su) (\\001) (ix a) -20 (\\002) (uent) -300 (o) (\\001)] TJ "
                  "(ered here) Tj ET BT /F1 14 Tf 72 660 Td (the next line) Tj ET"};
    spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding << /Type /Encoding /BaseEncoding "
                  "/WinAnsiEncoding /Differences [1 /ff /ffl /fi /fl /ffi] >> >>"};
    const std::string bytes = vmrPdf(spec);
    const std::string pdf = path("ffs.pdf");
    vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const std::string expected = pdftotext(pdf, "ffs.expected");
    ASSERT_THAT(vmrReadFile(expected), HasSubstr("The different affluent efficient final flow"));
    std::string console;
    ASSERT_EQ(0, convertAfresh("-PDF", pdf, &console)) << console;
    const std::string ours = pdftotext(path("out/ffs.pdf"), "ffs.pdf.txt");
    EXPECT_THAT(vmrReadFile(ours), HasSubstr("The different affluent efficient final flow"));
    EXPECT_THAT(vmrReadFile(ours), HasSubstr("the suffix affluent offered here"));
    expectSameWords(expected, ours);
    // Each word's box as pdftotext finds it: the glyph after a ligature
    // starts where the ligature's letters end.
    const std::string boxes = zpdfRun("pdftotext -bbox '" + path("out/ffs.pdf") + "' - | grep -c '>different<'");
    EXPECT_EQ("1\n", boxes);
    std::remove(path("ffs.txt").c_str());
    ASSERT_EQ(0, run({"-pdfin", "-ASCII", pdf}));
    expectSameWords(expected, path("ffs.txt"));
    const std::string back = afpReadBack(pdf, "ffs");
    EXPECT_THAT(back, HasSubstr("The different affluent efficient final flow"));
    EXPECT_THAT(back, HasSubstr("the suffix affluent offered here"));
}

namespace
{

// The rules-and-frames files of each maker, made once for their suite.
std::string& rulesFolder()
{
    static std::string folder;
    return folder;
}

const char* const kRuleMakers[] = {"ghostscript", "reportlab", "cairo", "qpdf"};
const int kRulePages = 5; // A4, letter, legal, A3 landscape, tabloid

// Dark pels of a picture, one flag a pel.
struct InkMask {
    uint32_t width = 0, height = 0;
    std::vector<unsigned char> dark;
};

InkMask inkOf(const vmrPicture& p)
{
    InkMask m;
    m.width = p.width;
    m.height = p.height;
    m.dark.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = p.rgb[i * 3] < 128 && p.rgb[i * 3 + 1] < 128 && p.rgb[i * 3 + 2] < 128;
    return m;
}

// The share of a's dark pels with no dark pel of b within reach pels
// (both pictures taken from their top left corner).
double unmatchedInk(const InkMask& a, const InkMask& b, int reach)
{
    // b grown by reach: rows first, then columns.
    std::vector<unsigned char> rows(b.dark.size(), 0), grown(b.dark.size(), 0);
    for (uint32_t y = 0; y < b.height; ++y) {
        int last = -1000000;
        for (uint32_t x = 0; x < b.width; ++x)
            if (b.dark[y * b.width + x])
                last = static_cast<int>(x);
            else if (static_cast<int>(x) - last <= reach)
                rows[y * b.width + x] = 1;
        for (uint32_t x = 0; x < b.width; ++x)
            rows[y * b.width + x] |= b.dark[y * b.width + x];
        int next = 1000000;
        for (int x = static_cast<int>(b.width) - 1; x >= 0; --x)
            if (b.dark[y * b.width + x])
                next = x;
            else if (next - x <= reach)
                rows[y * b.width + x] = 1;
    }
    for (uint32_t x = 0; x < b.width; ++x)
        for (uint32_t y = 0; y < b.height; ++y) {
            if (!rows[y * b.width + x])
                continue;
            const uint32_t from = y >= static_cast<uint32_t>(reach) ? y - reach : 0;
            const uint32_t to = std::min(b.height - 1, y + reach);
            for (uint32_t z = from; z <= to; ++z)
                grown[z * b.width + x] = 1;
        }
    size_t dark = 0, lost = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            if (!a.dark[y * a.width + x])
                continue;
            ++dark;
            if (y >= b.height || x >= b.width || !grown[y * b.width + x])
                ++lost;
        }
    return dark == 0 ? 0.0 : static_cast<double>(lost) / static_cast<double>(dark);
}

// Ours against the peer's picture as tests/support/ink-match.py judges
// them: our dark pels over theirs, and the share of the dark pels of both
// with no dark pel of the other within reach pels.
struct InkVerdict {
    double ratio = 0, unmatched = 1;
};

InkVerdict inkMatch(const vmrPicture& ours, const vmrPicture& theirs, int reach)
{
    const InkMask a = inkOf(ours), b = inkOf(theirs);
    const auto darkOf = [](const InkMask& m) {
        return static_cast<double>(std::count(m.dark.begin(), m.dark.end(), 1));
    };
    const double darkA = darkOf(a), darkB = darkOf(b);
    InkVerdict v;
    if (darkB == 0 || darkA + darkB == 0)
        return v;
    v.ratio = darkA / darkB;
    v.unmatched = (unmatchedInk(a, b, reach) * darkA + unmatchedInk(b, a, reach) * darkB) / (darkA + darkB);
    return v;
}

// The first pages of two PDFs as pdftoppm draws them at dpi (pictures kept
// in folder), ours against theirs as inkMatch judges them, within two pels.
InkVerdict firstPagesInk(const std::string& ours, const std::string& theirs, int dpi, const std::string& folder)
{
    // Quiet: a warning would land in the picture.
    const std::string r = "pdftoppm -q -r " + std::to_string(dpi) + " -f 1 -l 1 '";
    zpdfRun(r + theirs + "' > '" + folder + "/theirs.ppm'");
    zpdfRun(r + ours + "' > '" + folder + "/ours.ppm'");
    return inkMatch(vmrReadNetpbm(vmrReadFile(folder + "/ours.ppm")), vmrReadNetpbm(vmrReadFile(folder + "/theirs.ppm")),
                    2);
}

// Our PDF's first page inks as pdftoppm draws the input's at 150 dpi:
// within a tenth of its ink, at most 1 % of its pels unmatched.
void expectInkOfInput(const std::string& ours, const std::string& input, const std::string& folder)
{
    const InkVerdict v = firstPagesInk(ours, input, 150, folder);
    EXPECT_GE(v.ratio, 0.9);
    EXPECT_LE(v.ratio, 1.1);
    EXPECT_LE(v.unmatched, 0.01);
}

// PDFBox Preflight's verdict: a valid PDF/A-1b file.
void expectValidPdfA(const std::string& pdf)
{
    int status = -1;
    const std::string verdict = zpdfPreflightA1b(pdf, &status);
    EXPECT_THAT(verdict, HasSubstr("is a valid PDF/A-1b file")) << verdict;
}

class PdfRulesTest : public vmrApiTest
{
public:
    static void SetUpTestSuite() { makeSuiteFiles("make-rule-pdfs.sh", "4", rulesFolder()); }

protected:
    std::string input(const char* maker)
    {
        const std::string bytes = vmrReadFile(rulesFolder() + "/" + maker + ".pdf");
        EXPECT_FALSE(bytes.empty()) << maker;
        const std::string copy = path(std::string(maker) + ".pdf");
        vmrWriteFile(copy, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return copy;
    }
    // Page n of a PDF as pdftoppm draws it at the resolution.
    vmrPicture drawn(const std::string& pdf, int n, int resolution)
    {
        const std::string ppm = path("page.ppm");
        zpdfRun("pdftoppm -r " + std::to_string(resolution) + " -f " + std::to_string(n) + " -l " +
                std::to_string(n) + " '" + pdf + "' > '" + ppm + "'");
        return vmrReadNetpbm(vmrReadFile(ppm));
    }
    // Each page's ink against the peer's, both ways: a rule or frame cut
    // short, turned round or misplaced leaves ink of one without the other.
    void expectSameInk(const vmrPicture& ours, const vmrPicture& theirs, const std::string& what)
    {
        ASSERT_NEAR(static_cast<double>(theirs.width), static_cast<double>(ours.width), 2.0) << what;
        ASSERT_NEAR(static_cast<double>(theirs.height), static_cast<double>(ours.height), 2.0) << what;
        const InkMask a = inkOf(ours), b = inkOf(theirs);
        EXPECT_LT(unmatchedInk(b, a, 3), 0.02) << what << ": the peer's ink missing from ours";
        EXPECT_LT(unmatchedInk(a, b, 3), 0.02) << what << ": our ink where the peer has none";
    }
};

} // namespace

// Rules and frames at the edges of A4, letter, legal, A3 landscape and
// tabloid pages of every maker span in PNG output what they span in
// pdftoppm's picture of the input: a rule longer than 819.2 points (A3's
// and tabloid's, a legal page's margin rule, a filled bar 1119 points wide)
// neither stops short nor turns round.
TEST_F(PdfRulesTest, PngOutputDrawsLongRulesAndFramesWhereThePeerDoes)
{
    // At 100 pels an inch: the pictures of twenty pages stay quick to judge.
    writeIni("Resolution=100\n");
    for (const char* m : kRuleMakers) {
        const std::string pdf = input(m);
        std::string console;
        ASSERT_EQ(0, runVelmora({"-pdfin", "-PNG", pdf}, &console)) << m << console;
        for (int n = 1; n <= kRulePages; ++n) {
            const std::string what = std::string(m) + " page " + std::to_string(n);
            const std::string png = path(std::string(m) + ".1." + std::to_string(n) + ".png");
            zpdfRun("pngtopnm '" + png + "' > '" + path("ours.ppm") + "'");
            expectSameInk(vmrReadNetpbm(vmrReadFile(path("ours.ppm"))), drawn(pdf, n, 100), what);
        }
    }
}

// The same pages through PDF output, both drawn by pdftoppm.
TEST_F(PdfRulesTest, PdfOutputKeepsLongRulesAndFrames)
{
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const char* m : kRuleMakers) {
        const std::string pdf = input(m);
        std::string console;
        ASSERT_EQ(0, runVelmora({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << m << console;
        const std::string ours = path("out/") + m + ".pdf";
        for (int n = 1; n <= kRulePages; ++n)
            expectSameInk(drawn(ours, n, 72), drawn(pdf, n, 72), std::string(m) + " page " + std::to_string(n));
    }
}

// Text in the Type 1 and CFF programs a PDF embeds (Ghostscript's manual
// page and its qpdf rewrite in CFF, pdfTeX's Computer Modern in Type 1) is
// drawn in PNG and TIFF with those programs, as pdftoppm draws it: a
// substitute at its own advances runs letters together, loses the fi and ff
// glyphs and the bold. The rules and frames of the same output paths are
// judged above.
TEST_F(PdfMakersTest, PngAndTiffDrawTheEmbeddedFontProgramsAsThePeerDoes)
{
    const int resolution = 240;
    writeIni("Resolution=" + std::to_string(resolution) + "\n");
    const struct {
        const char* name;
        std::string file;
    } inputs[] = {{"ghostscript", maker("ghostscript")}, {"qpdf", maker("qpdf")}, {"pdftex", texPage()}};
    for (const auto& in : inputs) {
        const std::string pdf = input(in.file, in.name);
        zpdfRun("pdftoppm -r " + std::to_string(resolution) + " -f 1 -l 1 '" + pdf + "' > '" + path("theirs.ppm") +
                "'");
        const vmrPicture theirs = vmrReadNetpbm(vmrReadFile(path("theirs.ppm")));
        ASSERT_GT(theirs.width, 0u) << in.name;
        for (const char* type : {"-PNG", "-TIFF"}) {
            SCOPED_TRACE(std::string(in.name) + " " + type);
            std::string console;
            ASSERT_EQ(0, run({"-pdfin", type, pdf}, &console)) << console;
            vmrPicture ours;
            if (std::string(type) == "-PNG") {
                zpdfRun("pngtopnm '" + path(std::string(in.name) + ".1.1.png") + "' > '" + path("ours.ppm") + "'");
                ours = vmrReadNetpbm(vmrReadFile(path("ours.ppm")));
            } else {
                ours = vmrShownByLibtiff(path(std::string(in.name) + ".tif"));
            }
            ASSERT_NEAR(static_cast<double>(theirs.width), static_cast<double>(ours.width), 2.0);
            ASSERT_NEAR(static_cast<double>(theirs.height), static_cast<double>(ours.height), 2.0);
            const InkVerdict v = inkMatch(ours, theirs, 2);
            EXPECT_GE(v.ratio, 0.85);
            EXPECT_LE(v.ratio, 1.15);
            EXPECT_LE(v.unmatched, 0.003);
        }
    }
}

// Character spacing, word spacing and horizontal scaling are drawn in PNG
// and TIFF as pdftoppm draws them: in the standard fonts a substitute
// draws (each glyph at the page's own width, at the size the page shows
// it), in an embedded TrueType font (ReportLab's), and in FOP's
// letter-spaced, word-spaced and justified lines. FOP's AFP of its
// letter-spaced and word-spaced lines (an intercharacter adjustment, a
// variable space increment that holds the letter spacing already, in a
// font only named) is drawn as FOP's own PDF of the same lines. A run
// drawn at the substitute's own advances, or unscaled, leaves a tenth of
// the ink or more unmatched.
TEST_F(PdfMakersTest, PngAndTiffDrawSpacingAndScalingAsThePeerDoes)
{
    const int resolution = 240;
    writeIni("Resolution=" + std::to_string(resolution) + "\n");
    std::string lines;
    const char* spacings[] = {"", "3 Tc", "50 Tz", "10 Tw", "150 Tz 2 Tc 5 Tw", "80 Tz -0.5 Tc", "/F2 14 Tf 70 Tz 4 Tw"};
    int y = 760;
    for (const char* spacing : spacings) {
        // Spacing and scaling are text state: each line sets its own.
        lines += "BT /F1 14 Tf 0 Tc 0 Tw 100 Tz " + std::string(spacing) + " 72 " + std::to_string(y) +
                 " Td (Spaced and scaled: the quick brown fox) Tj ET\n";
        y -= 30;
    }
    vmrPdfSpec spec;
    spec.pages = {lines};
    spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R /F2 " +
                std::to_string(vmrPdfFirstExtra(1) + 1) + " 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>"};
    const std::string bytes = vmrPdf(spec);
    ASSERT_TRUE(vmrWriteFile(path("standard.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end())));

    const std::string script = "import sys\n"
                               "from reportlab.pdfgen import canvas\n"
                               "from reportlab.pdfbase import pdfmetrics\n"
                               "from reportlab.pdfbase.ttfonts import TTFont\n"
                               "pdfmetrics.registerFont(TTFont('Serif', sys.argv[1]))\n"
                               "c = canvas.Canvas('embedded.pdf')\n"
                               "y = 760\n"
                               "for cs, ws, hs in [(0, 0, 100), (3, 0, 100), (0, 0, 50), (0, 10, 100), (2, 5, 150)]:\n"
                               "    t = c.beginText(72, y)\n"
                               "    t.setFont('Serif', 14)\n"
                               "    t.setCharSpace(cs); t.setWordSpace(ws); t.setHorizScale(hs)\n"
                               "    t.textLine('Spaced and scaled: the quick brown fox')\n"
                               "    c.drawText(t)\n"
                               "    y -= 30\n"
                               "c.showPage()\nc.save()\n";
    vmrWriteFile(path("embedded.py"), std::vector<unsigned char>(script.begin(), script.end()));
    const std::string fo =
        "<?xml version=\"1.0\"?>\n<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">"
        "<fo:layout-master-set><fo:simple-page-master master-name=\"p\" page-width=\"210mm\" page-height=\"297mm\" "
        "margin=\"20mm\"><fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
        "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\" font-family=\"Helvetica\" "
        "font-size=\"14pt\">"
        "<fo:block letter-spacing=\"3pt\">Letter spaced line of text</fo:block>"
        "<fo:block word-spacing=\"10pt\">Word spaced line of text here</fo:block>"
        "<fo:block letter-spacing=\"1pt\" word-spacing=\"4pt\" font-family=\"Times\">Both at once in Times</fo:block>"
        "<fo:block text-align=\"justify\">This paragraph is justified, so that its lines are stretched to the full "
        "measure of the column by word spacing, as FOP sets justified text: each line has gaps of its own.</fo:block>"
        "</fo:flow></fo:page-sequence></fo:root>\n";
    vmrWriteFile(path("spaced.fo"), std::vector<unsigned char>(fo.begin(), fo.end()));
    const std::string lettersFo =
        "<?xml version=\"1.0\"?>\n<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">"
        "<fo:layout-master-set><fo:simple-page-master master-name=\"p\" page-width=\"210mm\" page-height=\"297mm\" "
        "margin=\"20mm\"><fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
        "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\" font-family=\"Helvetica\" "
        "font-size=\"14pt\">"
        "<fo:block letter-spacing=\"3pt\">Letter spaced line of text</fo:block>"
        "<fo:block word-spacing=\"10pt\">Word spaced line of text here</fo:block>"
        "</fo:flow></fo:page-sequence></fo:root>\n";
    vmrWriteFile(path("letters.fo"), std::vector<unsigned char>(lettersFo.begin(), lettersFo.end()));
    int status = 0;
    const std::string made = zpdfRun("cd '" + std::string(folder()) +
                                         "' && /usr/bin/python3 embedded.py /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
                                         " && fop -q -fo spaced.fo -pdf fop.pdf 2>&1 && fop -q -fo letters.fo -pdf"
                                         " letters.pdf 2>&1 && fop -q -fo letters.fo -afp letters.afp 2>&1",
                                     &status);
    ASSERT_EQ(0, exitOf(status)) << made;

    const struct {
        const char* name;
        const char* input; // the PDF itself when null
    } inputs[] = {{"standard", nullptr}, {"embedded", nullptr}, {"fop", nullptr}, {"letters", "letters.afp"}};
    for (const auto& in : inputs) {
        const char* name = in.name;
        const std::string pdf = path(std::string(name) + ".pdf");
        zpdfRun("pdftoppm -r " + std::to_string(resolution) + " -f 1 -l 1 '" + pdf + "' > '" + path("theirs.ppm") +
                "'");
        const vmrPicture theirs = vmrReadNetpbm(vmrReadFile(path("theirs.ppm")));
        ASSERT_GT(theirs.width, 0u) << name;
        for (const char* type : {"-PNG", "-TIFF"}) {
            SCOPED_TRACE(std::string(name) + " " + type);
            std::string console;
            if (in.input == nullptr)
                ASSERT_EQ(0, run({"-pdfin", type, pdf}, &console)) << console;
            else
                ASSERT_EQ(0, run({type, path(in.input)}, &console)) << console;
            vmrPicture ours;
            if (std::string(type) == "-PNG") {
                zpdfRun("pngtopnm '" + path(std::string(name) + ".1.1.png") + "' > '" + path("ours.ppm") + "'");
                ours = vmrReadNetpbm(vmrReadFile(path("ours.ppm")));
            } else {
                ours = vmrShownByLibtiff(path(std::string(name) + ".tif"));
            }
            ASSERT_NEAR(static_cast<double>(theirs.width), static_cast<double>(ours.width), 2.0);
            ASSERT_NEAR(static_cast<double>(theirs.height), static_cast<double>(ours.height), 2.0);
            const InkVerdict v = inkMatch(ours, theirs, 2);
            EXPECT_GE(v.ratio, 0.9);
            EXPECT_LE(v.ratio, 1.1);
            EXPECT_LE(v.unmatched, 0.003);
        }
    }
}

// The standard fonts a page names without carrying them are drawn in PNG
// and TIFF with the glyphs and the weight pdftoppm draws them with: from
// the free programs of their own glyphs (Nimbus Mono PS for Courier, not
// the far heavier Liberation Mono of its widths), and with thin stems as
// light as the peer's at low resolutions, where hinting and a one-bit
// rasteriser would widen every stem to a whole pel. TIFF pages (G4, one bit
// a pel) draw them as pdftoppm -mono does, pel for pel: cut at half
// coverage, the hairlines of small text at 100 dpi would break away.
TEST_F(PdfMakersTest, StandardFontsInkAsThePeerDrawsThem)
{
    const struct {
        const char* font;
        int resolution;
    } rows[] = {{"Courier", 300}, {"Courier", 150}, {"Times-Roman", 100}, {"Helvetica-BoldOblique", 150}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.font) + " at " + std::to_string(row.resolution));
        writeIni("Resolution=" + std::to_string(row.resolution) + "\n");
        std::string lines;
        double y = 780;
        for (int size : {8, 10, 12, 14, 18, 24})
            for (const char* line : {"The quick brown fox jumps over the lazy dog 0123456789",
                                     "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS !?&%$[]"}) {
                lines += "BT /F1 " + std::to_string(size) + " Tf 40 " + std::to_string(y) + " Td (" + line + ") Tj ET\n";
                y -= size * 1.4;
            }
        vmrPdfSpec spec;
        spec.pages = {lines};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(row.font) +
                      " /Encoding /WinAnsiEncoding >>"};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path("face.pdf");
        ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        for (const char* type : {"-PNG", "-TIFF"}) {
            SCOPED_TRACE(type);
            const bool png = std::string(type) == "-PNG";
            zpdfRun(std::string("pdftoppm ") + (png ? "-gray" : "-mono") + " -r " + std::to_string(row.resolution) +
                    " '" + pdf + "' > '" + path("theirs.pnm") + "'");
            const vmrPicture theirs = vmrReadNetpbm(vmrReadFile(path("theirs.pnm")));
            ASSERT_GT(theirs.width, 0u);
            std::string console;
            ASSERT_EQ(0, run({"-pdfin", type, pdf}, &console)) << console;
            vmrPicture ours;
            if (png) {
                zpdfRun("pngtopnm '" + path("face.1.1.png") + "' > '" + path("ours.ppm") + "'");
                ours = vmrReadNetpbm(vmrReadFile(path("ours.ppm")));
            } else {
                ours = vmrShownByLibtiff(path("face.tif"));
            }
            ASSERT_NEAR(static_cast<double>(theirs.width), static_cast<double>(ours.width), 2.0);
            const InkVerdict v = inkMatch(ours, theirs, 2);
            EXPECT_GE(v.ratio, png ? 0.95 : 0.98);
            EXPECT_LE(v.ratio, png ? 1.05 : 1.02);
            EXPECT_LE(v.unmatched, png ? 0.003 : 0.001);
        }
    }
}

namespace
{
// A groff eqn page: a radical and big parentheses, which groff draws from
// pieces of Symbol at private code points, between words.
const std::string kEqnPage = ".EQ\nx = sqrt {a sup 2 + b sup 2} over {left ( c + d right )}\n.EN\n.sp\n"
                             "The square root of\n.EQ\nsqrt {x + y} + left ( {a over b} right )\n.EN\nis drawn.\n";
} // namespace

// PDF and PDF/A output carry the Type 1 and CFF programs a PDF embeds
// (Ghostscript's manual page in CFF, pdfTeX's Computer Modern in Type 1, a
// groff eqn page whose radicals and big parentheses are drawn from pieces of
// Ghostscript's embedded Symbol, at private code points no other font has):
// PDF output inks as pdftoppm draws the input and keeps its words where a
// substitute drew other glyphs at other widths, PDF/A is valid where the
// substitute lacked the pieces (E020, no file), and AFP output writes the
// eqn page (the pieces drawn as the page shows them) with its words.
TEST_F(PdfMakersTest, PdfPdfAAndAfpCarryTheEmbeddedFontPrograms)
{
    ASSERT_TRUE(vmrWriteFile(path("eqn.tr"), std::vector<unsigned char>(kEqnPage.begin(), kEqnPage.end())));
    ASSERT_EQ(0, std::system(("groff -e -Tps '" + path("eqn.tr") + "' | ps2pdf -dPDFSETTINGS=/prepress - '" +
                              path("made-eqn.pdf") + "'")
                                 .c_str()));
    const struct {
        const char* name;
        std::string file;
        const char* program; // as pdffonts names the carried programs
        bool words;          // the words of PDF output as pdftotext reads the input's
    } inputs[] = {{"ghostscript", maker("ghostscript"), "Type 1C", true},
                  {"pdftex", texPage(), "Type 1 ", true},
                  {"eqn", path("made-eqn.pdf"), "Type 1C", false}};
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    ASSERT_EQ(0, mkdir(path("pdfa").c_str(), 0755));
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.name);
        const std::string pdf = input(in.file, in.name);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
        const std::string ours = path("out/") + in.name + ".pdf";
        // Every font embedded, as the input's program.
        std::istringstream fonts(zpdfRun("pdffonts '" + ours + "'"));
        std::string line;
        int carried = 0;
        for (int n = 0; std::getline(fonts, line); ++n) {
            if (n < 2)
                continue;
            EXPECT_THAT(line, HasSubstr(in.program));
            EXPECT_THAT(line, ::testing::ContainsRegex(" yes +(yes|no) +yes +[0-9]+ +0$"));
            ++carried;
        }
        EXPECT_GT(carried, 0);
        expectInkOfInput(ours, pdf, path(""));
        if (in.words)
            expectSameWords(pdftotext(pdf, "expected.txt"), pdftotext(ours, "actual.txt"));

        ASSERT_EQ(0, run({"-pdfin", "-PDFA:B", "-op:" + path("pdfa"), pdf}, &console)) << console;
        expectValidPdfA(path("pdfa/") + in.name + ".pdf");
    }
    const std::string back = afpReadBack(path("eqn.pdf"), "eqn");
    for (const char* word : {"square", "root", "drawn."})
        EXPECT_THAT(back, HasSubstr(word)) << back;
}

// Paths of curves and their fill rules are drawn in PDF output as pdftoppm
// draws the input: a disc and a ring of Bezier segments, contours that run
// the same way filled by the nonzero rule (a letter's outline), a curve and
// a zigzag stroked open, a circle and a wedge stroked closed (joined where
// they start), and a line of text that
// Ghostscript writes as outlines (-dNoOutputFonts).
TEST_F(PdfMakersTest, PdfOutputDrawsCurvesOpenStrokesAndFillRulesOfPaths)
{
    const std::string disc = "300 500 m 355 500 400 545 400 600 c 400 655 355 700 300 700 c "
                             "245 700 200 655 200 600 c 200 545 245 500 300 500 c h";
    const std::string inner = "300 550 m 272 550 250 572 250 600 c 250 628 272 650 300 650 c "
                              "328 650 350 628 350 600 c 350 572 328 550 300 550 c h";
    const struct {
        const char* name;
        std::string page; // the content stream; empty: made by command
        const char* command;
    } cases[] = {
        {"disc", "0 g " + disc + " f", nullptr},
        {"ring", "0 g " + disc + " " + inner + " f", nullptr},
        {"ring-even-odd", "0 g " + disc + " 300 550 m 328 550 350 572 350 600 c 350 628 328 650 300 650 c "
                          "272 650 250 628 250 600 c 250 572 272 550 300 550 c h f*", nullptr},
        {"squares-nonzero", "0 g 100 100 m 400 100 l 400 400 l 100 400 l h 150 150 m 350 150 l 350 350 l 150 350 l h f",
         nullptr},
        {"curve-open", "0 G 4 w 100 300 m 200 500 350 500 450 300 c S", nullptr},
        {"zigzag-open", "0 G 4 w 100 300 m 200 500 l 300 300 l 400 500 l S", nullptr},
        {"circle-closed", "0 G 4 w " + disc + " S", nullptr},
        // Closed where it starts: the sharp corner there is mitered.
        {"wedge-closed", "0 G 24 w 150 150 m 450 150 l 450 230 l h S", nullptr},
        {"outlined-text", "",
         "printf '/Times-Roman findfont 28 scalefont setfont 72 700 moveto (Outlined office figures) show "
         "72 640 moveto (of the fifth floor) show showpage\n' | ps2pdf -dNoOutputFonts - "},
    };
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = path(std::string(c.name) + ".pdf");
        if (c.command == nullptr) {
            vmrPdfSpec spec;
            spec.pages = {c.page};
            const std::string bytes = vmrPdf(spec);
            ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        } else {
            ASSERT_EQ(0, std::system((c.command + std::string("'") + pdf + "'").c_str()));
        }
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
        const std::string ours = path("out/") + c.name + ".pdf";
        // Every subpath starts where a reader expects one.
        int status = -1;
        const std::string drawn = zpdfRun("{ pdftoppm -r 20 '" + ours + "' >/dev/null; }", &status);
        EXPECT_THAT(drawn, ::testing::Not(HasSubstr("No current point"))) << drawn;
        expectInkOfInput(ours, pdf, path(""));
    }
}

// Text that its matrices turn to any angle, slant, mirror, widen or narrow
// (the text matrix, the page's CTM, both, with Tz among them) is drawn in
// PDF and PDF/A output as pdftoppm draws the input: standard Helvetica,
// cairo's subsets (a turned context; a font matrix wider than high, as
// cairo writes horizontal scaling), ReportLab's TrueType and Ghostscript's
// Type 1 turned and slanted by the page. AFP, which turns text by right
// angles only, draws the slanted and mirrored lines as the page shows them
// (read back as PDF, its raster blocks inking a little lighter).
TEST_F(PdfMakersTest, TextTurnedSlantedOrScaledByItsMatricesInksAsTheInputDoes)
{
    const std::string line = "(Turned text at an angle) Tj";
    auto turned = [&](int degrees, int x, int y) {
        const double r = degrees * M_PI / 180;
        char m[128];
        std::snprintf(m, sizeof m, "%.6f %.6f %.6f %.6f %d %d", std::cos(r), std::sin(r), -std::sin(r), std::cos(r), x, y);
        return std::string(m);
    };
    const std::string cairo = "/usr/bin/python3 -c 'import cairo, math, sys\n"
                              "s = cairo.PDFSurface(sys.argv[1], 612, 792); c = cairo.Context(s)\n"
                              "c.select_font_face(\"DejaVu Sans\"); c.set_font_size(18)\n";
    // Letters, bars and rules across the page's edges, in each turn of the
    // line and of the page: AFP places text and rules from the edge on, so
    // it keeps what the page shows inside it and says (W043) what it cuts
    // of letters across the edge. A position before the edge was written
    // wrapped to far beyond the page; one beyond what the moves reach ended
    // the run with E201.
    const std::string edges = "BT /F1 18 Tf -20 700 Td (Hello world) Tj ET BT /F1 18 Tf " + turned(90, 300, -30) +
                              " Tm (Up from below) Tj ET BT /F1 18 Tf " + turned(180, 640, 500) +
                              " Tm (Back from the right) Tj ET BT /F1 18 Tf " + turned(270, 200, 820) +
                              " Tm (Down from the top) Tj ET BT /F1 18 Tf 100 794 Td (Descenders gjpq) Tj ET "
                              "BT /F1 18 Tf 30000 400 Td (Far beyond) Tj ET "
                              "0 g -30 600 100 50 re f 150 -20 60 40 re f 580 300 60 30 re f 300 770 40 40 re f";
    // Pictures across each edge and corner (as the XObject /P and inline),
    // one turned by a right angle: each output draws what of them lies on
    // the page. AFP, where no picture starts before the page's left or top
    // edge, draws those from the page, cut at the edge; they were moved
    // onto the page.
    std::string checker;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            checker += (x / 4 + y / 4) % 2 != 0 ? "20" : "E0";
    const std::string inlinePicture = "BI /W 16 /H 16 /CS /G /BPC 8 /F /AHx ID " + checker + "> EI";
    const std::string pictures = "BT /F1 18 Tf 200 400 Td (Inside words) Tj ET "
                                 "q 150 0 0 100 -50 600 cm /P Do Q q 100 0 0 150 300 -60 cm /P Do Q "
                                 "q 120 0 0 80 540 300 cm /P Do Q q 100 0 0 100 250 740 cm /P Do Q "
                                 "q 100 0 0 100 -40 -40 cm /P Do Q q 100 0 0 100 560 740 cm " + inlinePicture +
                                 " Q q 100 0 0 100 -30 720 cm " + inlinePicture + " Q "
                                 "q 0 80 -120 0 60 200 cm /P Do Q";
    const struct {
        const char* name;
        std::string page; // a page in Helvetica (/F1); empty: made by command
        std::string command;
        bool afp;                 // AFP output read back is judged too
        bool png = false;         // PNG output is judged too
        bool words = false;       // PDF output reads as pdftotext reads the input
        std::string entries = ""; // the page dictionary's own
        const char* afpSays = ""; // what AFP output says of what it cuts or draws otherwise
    } cases[] = {
        {"text-matrix", "BT /F1 18 Tf " + turned(30, 150, 150) + " Tm " + line + " ET BT /F1 18 Tf " +
                            turned(45, 300, 300) + " Tm " + line + " ET BT /F1 18 Tf " + turned(90, 500, 200) +
                            " Tm " + line + " ET BT /F1 18 Tf " + turned(180, 450, 650) + " Tm " + line +
                            " ET BT /F1 18 Tf " + turned(270, 100, 600) + " Tm " + line + " ET",
         "", true},
        {"page-matrix", "q " + turned(45, 300, 300) + " cm BT /F1 18 Tf 0 0 Td " + line + " ET Q "
                        "BT /F1 18 Tf 1 0 0.4 1 100 600 Tm (Skewed text line) Tj ET "
                        "BT /F1 18 Tf -1 0 0 1 500 700 Tm (Mirrored) Tj ET "
                        "BT /F1 18 Tf 1.5 0 0 1 100 100 Tm (Stretched by the matrix) Tj ET "
                        "BT /F1 1 Tf 9 0 0 18 100 60 Tm (Narrowed by the matrix) Tj ET "
                        "BT /F1 18 Tf 150 Tz " + turned(60, 350, 100) + " Tm (Tz turned) Tj ET",
         "", true},
        // Lines mirrored by the text matrix, by the page's, by a negative
        // scaling (upright and turned), and turned half round by a
        // negative size: their glyphs drawn and their word gaps read as
        // the input's.
        {"mirrored", "BT /F1 18 Tf -1 0 0 1 500 700 Tm (Mirrored words of the line) Tj ET "
                     "q -1 0 0 1 612 0 cm BT /F1 18 Tf 100 620 Td (Page mirrored words here) Tj ET Q "
                     "BT /F1 -18 Tf 1 0 0 1 450 540 Tm (Negative size words) Tj ET "
                     "BT /F1 18 Tf -50 Tz 1 0 0 1 400 460 Tm (Negative scaling words) Tj ET "
                     "BT /F1 18 Tf -80 Tz 0 1 -1 0 300 100 Tm (Turned and mirrored) Tj ET",
         "", true, true, true},
        // ReportLab's text objects in its embedded TrueType subset: a
        // negative scaling, a negative size, and its mirroring matrix.
        {"reportlab-mirrored", "",
         "/usr/bin/python3 -c 'import sys\nfrom reportlab.pdfgen import canvas\n"
         "from reportlab.pdfbase import pdfmetrics\nfrom reportlab.pdfbase.ttfonts import TTFont\n"
         "pdfmetrics.registerFont(TTFont(\"L\", \"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf\"))\n"
         "c = canvas.Canvas(sys.argv[1])\n"
         "t = c.beginText(400, 700); t.setFont(\"L\", 18); t.setHorizScale(-50); t.textLine(\"Negative half scaling\"); c.drawText(t)\n"
         "t = c.beginText(400, 600); t.setFont(\"L\", -18); t.textLine(\"Negative size words\"); c.drawText(t)\n"
         "t = c.beginText(0, 0); t.setFont(\"L\", 18); t.setTextTransform(-1, 0, 0, 1, 500, 500); "
         "t.textLine(\"Mirrored words of the line\"); c.drawText(t)\n"
         "c.showPage(); c.save()' ",
         true, true},
        {"cairo-turned", "",
         cairo + "for a, x, y in ((30, 150, 600), (45, 300, 450), (90, 500, 600), (180, 450, 100), (270, 100, 200)):\n"
                 "    c.save(); c.move_to(x, y); c.rotate(-math.radians(a)); c.show_text(\"Turned text at an angle\"); c.restore()\n"
                 "s.finish()' ",
         false},
        {"cairo-scaled", "",
         cairo + "for y, sx, sy, k in ((100, 27, 18, 0), (160, 12, 18, 0), (220, 30, 12, 0), (280, 18, 18, -6)):\n"
                 "    c.move_to(60, y); c.set_font_matrix(cairo.Matrix(sx, 0, k, sy)); c.show_text(\"Scaled words of the font\")\n"
                 "s.finish()' ",
         false},
        {"reportlab-turned", "",
         "/usr/bin/python3 -c 'import sys\nfrom reportlab.pdfgen import canvas\n"
         "from reportlab.pdfbase import pdfmetrics\nfrom reportlab.pdfbase.ttfonts import TTFont\n"
         "pdfmetrics.registerFont(TTFont(\"L\", \"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf\"))\n"
         "c = canvas.Canvas(sys.argv[1])\n"
         "for a, x, y in ((30, 150, 150), (45, 300, 300), (90, 500, 200), (180, 450, 650), (270, 100, 600)):\n"
         "    c.saveState(); c.translate(x, y); c.rotate(a); c.setFont(\"L\", 16); c.drawString(0, 0, \"Turned words\"); c.restoreState()\n"
         "c.saveState(); c.translate(100, 400); c.skew(0, 20); c.setFont(\"L\", 16); c.drawString(0, 0, \"Skewed words\"); c.restoreState()\n"
         "c.showPage(); c.save()' ",
         false},
        {"gs-turned", "",
         "printf '/NimbusSans-Regular findfont 16 scalefont setfont [30 45 90 180 270] { /a exch def gsave 300 400 "
         "translate a rotate 20 0 moveto (Turned Type 1 words) show grestore } forall gsave 100 100 translate "
         "[1 0 0.4 1 0 0] concat 0 0 moveto (Slanted Type 1 words) show grestore showpage\n' | ps2pdf - ",
         false},
        {"edges", edges, "", true, false, false, "", "W043: "},
        {"edges-turned-90", edges, "", true, false, false, "/Rotate 90", "W043: "},
        {"edges-turned-180", edges, "", true, false, false, "/Rotate 180", "W043: "},
        {"edges-turned-270", edges, "", true, false, false, "/Rotate 270", "W043: "},
        // A pen the page's matrix stretches (an oval), which AFP draws
        // round, is named with W042.
        {"oval-pen", "BT /F1 18 Tf 72 400 Td (Oval pen) Tj ET q 1 0 0 3 0 0 cm 1 w 100 100 m 130 101 l S Q", "", true,
         false, false, "", "W042: 1 stroke"},
        {"pictures-edges", pictures, "", true, true},
        {"pictures-edges-turned-90", pictures, "", true, true, false, "/Rotate 90"},
        {"pictures-edges-turned-180", pictures, "", true, true, false, "/Rotate 180"},
        {"pictures-edges-turned-270", pictures, "", true, true, false, "/Rotate 270"},
        // Wholly beyond the edge: nothing the page shows is cut.
        {"beyond-edges", "BT /F1 18 Tf -300 700 Td (Hello world) Tj ET BT /F1 18 Tf 100 830 Td (Above) Tj ET "
                         "BT /F1 18 Tf 30000 400 Td (Far beyond) Tj ET 0 g -300 600 100 50 re f "
                         "BT /F1 18 Tf 72 400 Td (Inside) Tj ET",
         "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = path(std::string(c.name) + ".pdf");
        if (c.command.empty()) {
            vmrPdfSpec spec;
            spec.pages = {c.page};
            const int first = vmrPdfFirstExtra(1);
            spec.page = "/Resources << /Font << /F1 " + std::to_string(first) + " 0 R >> /XObject << /P " +
                        std::to_string(first + 1) + " 0 R >> >> " + c.entries;
            spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                          "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8 /Filter /ASCIIHexDecode /Length " + std::to_string(checker.size() + 1) +
                              " >>\nstream\n" + checker + ">\nendstream"};
            const std::string bytes = vmrPdf(spec);
            ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        } else {
            ASSERT_EQ(0, std::system((c.command + "'" + pdf + "'").c_str()));
        }
        for (const char* type : {"-PDF", "-PDFA:B"}) {
            SCOPED_TRACE(type);
            const std::string out = path("out");
            std::string console;
            ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << console;
            const std::string ours = out + "/" + c.name + ".pdf";
            expectInkOfInput(ours, pdf, path(""));
            if (type[4] == 'A')
                expectValidPdfA(ours);
            if (c.words)
                expectSameWords(pdftotext(pdf, "input.txt"), pdftotext(ours, "ours.txt"));
        }
        if (c.png) {
            SCOPED_TRACE("-PNG");
            writeIni("Resolution=150\n");
            const std::string out = path("png");
            zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
            ASSERT_EQ(0, run({"-pdfin", "-PNG", "-op:" + out, pdf}));
            zpdfRun("pngtopnm \"$(ls '" + out + "'/*.png | head -1)\" > '" + path("ours.ppm") + "'");
            zpdfRun("pdftoppm -q -gray -r 150 -f 1 -l 1 '" + pdf + "' > '" + path("theirs.pnm") + "'");
            const InkVerdict v = inkMatch(vmrReadNetpbm(vmrReadFile(path("ours.ppm"))),
                                          vmrReadNetpbm(vmrReadFile(path("theirs.pnm"))), 2);
            EXPECT_GE(v.ratio, 0.9);
            EXPECT_LE(v.ratio, 1.1);
            EXPECT_LE(v.unmatched, 0.01);
            writeIni("");
        }
        if (c.afp) {
            zpdfRun("rm -rf '" + path("afp") + "' '" + path("back") + "'; mkdir '" + path("afp") + "' '" + path("back") + "'");
            std::string said;
            ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), pdf}, &said)) << said;
            if (*c.afpSays != '\0')
                EXPECT_THAT(said, HasSubstr(c.afpSays)) << said;
            else
                EXPECT_EQ(std::string::npos, said.find("W043")) << said;
            std::vector<std::string> back = {"-PDF", "-op:" + path("back"), path("afp/") + c.name + ".afp"};
            if (!vmrReadFile(path("afp/") + c.name + ".rgp").empty())
                back.insert(back.begin(), "-rf:" + path("afp/") + c.name + ".rgp");
            ASSERT_EQ(0, run(back));
            // Its raster blocks ink a little lighter than the page's text.
            const InkVerdict v = firstPagesInk(path("back/") + c.name + ".pdf", pdf, 150, path(""));
            EXPECT_GE(v.ratio, 0.85);
            EXPECT_LE(v.ratio, 1.1);
            EXPECT_LE(v.unmatched, 0.01);
        }
    }
}

// The shadings of a page are drawn in PDF, PDF/UA and PDF/A output as
// pdftoppm draws the input, in the page's order: an axial shading clipped
// to a box under white words (which stay words, above it), words half
// under a shading, a radial shading filling a circle as a pattern, two
// shadings on one page, a shading cut by a circle it is clipped to (SVG's
// gradients in circles, as FOP and ReportLab write them), a shading on a
// turned page, a function shading of a PostScript function, shadings side by side and
// overlapping with words between them, and FOP's
// gradient boxes. A shading that paints
// part of its box (the disc drawn after the box of "two") leaves the rest
// as the page has it, also in PDF/A, which has no see-through pictures.
// The meshes too, with colours at their vertices or a parameter, by `sh`,
// as a pattern, clipped, turned (and on a turned page), with a box, a
// background and smoothing,
// as Ghostscript and cairo write them; and cairo's gradients under a soft
// mask (see-through stops, a gradient as a mask), the mask applied; and
// text, strokes and pictures under soft masks of every kind (luminosity,
// alpha, a backdrop and a transfer function, a mask within a mask; by hand
// and by cairo), the mask applied and the words kept. A shading that
// paints part of its box leaves the rest of the box seen in PDF/A too.
// PDF/A is valid. PDF output wrote such pages without their shadings (the
// meshes with W048), a soft-masked gradient as an opaque box, and masked
// text, strokes and pictures unmasked; PDF/A covered the words in the
// corners of a disc's box, and those under a fade, with white.
TEST_F(PdfMakersTest, PdfOutputDrawsTheShadingsOfThePage)
{
    const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [100 0 500 0] /Extend [true true] "
                              "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
    const std::string radial = "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 400 0 300 400 150] "
                               "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0.3] /C1 [1 1 0.8] /N 1 >> >>";
    const std::string resources = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                  ">> >> /Shading << /A " + axial + " /R " + radial + " /F << /ShadingType 1 /ColorSpace /DeviceGray "
                                  "/Domain [0 1 0 1] /Matrix [300 0 0 300 100 250] /Function " +
                                  std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >> /Pattern << /P << /PatternType 2 "
                                  "/Shading " + radial + " >> >> >>";
    const std::string circle = "300 250 m 383 250 450 317 450 400 c 450 483 383 550 300 550 c 217 550 150 483 150 400 "
                               "c 150 317 217 250 300 250 c h";
    // A mesh of 8-bit coordinates (0 to 255 onto the box) whose vertices
    // carry colours, or with function one parameter; more: entries.
    auto mesh = [](int type, bool function, const std::string& box, const std::string& more) {
        static const unsigned char colours[][3] = {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {255, 255, 0},
                                                   {0, 255, 255}, {255, 0, 255}};
        static const unsigned char parameters[] = {0, 128, 255, 64, 200, 30};
        std::string data;
        auto colour = [&](int i) {
            if (function)
                data += static_cast<char>(parameters[i]);
            else
                data.append(reinterpret_cast<const char*>(colours[i]), 3);
        };
        if (type == 4) {
            const unsigned char vertices[][3] = {{0, 0, 0}, {0, 255, 0}, {0, 128, 255}, {1, 255, 255}};
            for (int i = 0; i < 4; ++i) {
                data.append(reinterpret_cast<const char*>(vertices[i]), 3);
                colour(i);
            }
        } else if (type == 5) {
            const unsigned char vertices[][2] = {{0, 0}, {128, 0}, {255, 0}, {0, 255}, {128, 225}, {255, 255}};
            for (int i = 0; i < 6; ++i) {
                data.append(reinterpret_cast<const char*>(vertices[i]), 2);
                colour(i);
            }
        } else {
            // A wavy square: its twelve points round, four more inside.
            const unsigned char points[] = {0,   0,   30,  85,  0,   170, 0,   255, 85,  225, 170, 255,
                                            255, 255, 225, 170, 255, 85,  255, 0,   170, 30,  85,  0,
                                            85,  85,  85,  170, 170, 170, 170, 85};
            data += '\0';
            data.append(reinterpret_cast<const char*>(points), type == 7 ? 32 : 24);
            for (int i = 0; i < 4; ++i)
                colour(i);
        }
        std::string stream = vmrPdfStream(data);
        stream.insert(3, "/ShadingType " + std::to_string(type) + (type == 5 ? " /VerticesPerRow 3" : " /BitsPerFlag 8") +
                             " /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [" + box +
                             (function ? " 0 1]" : " 0 1 0 1 0 1]") +
                             (function ? " /Function << /FunctionType 2 /Domain [0 1] /C0 [0.8 0 0] /C1 [0 0 0.6] "
                                         "/N 1 >> "
                                       : " ") +
                             more + " ");
        return stream;
    };
    // The meshes on one page: a triangle mesh by `sh`, a lattice as a
    // pattern, a Coons patch clipped to a triangle, a tensor patch turned.
    const std::string meshes = "q /M4 sh Q /Pattern cs /P5 scn 320 60 240 240 re f q 60 380 m 300 380 l 180 620 l h W n "
                               "/M6 sh Q q 0.866 0.5 -0.5 0.866 430 360 cm /M7 sh Q";
    auto meshResources = [] {
        const int first = vmrPdfFirstExtra(1);
        return "/Resources << /Shading << /M4 " + std::to_string(first + 1) + " 0 R /M6 " + std::to_string(first + 3) +
               " 0 R /M7 " + std::to_string(first + 4) + " 0 R >> /Pattern << /P5 << /PatternType 2 /Shading " +
               std::to_string(first + 2) + " 0 R >> >> >>";
    };
    auto meshObjects = [&](bool function) {
        return std::vector<std::string>{mesh(4, function, "60 280 60 280", function ? "/BBox [60 60 240 280]" : ""),
                                        mesh(5, function, "330 550 70 290", function ? "/Background [0.9 0.9 0.6]" : ""),
                                        mesh(6, function, "60 300 380 620", function ? "/AntiAlias true" : ""),
                                        mesh(7, function, "0 180 0 180", "")};
    };
    const std::string cairo = "/usr/bin/python3 -c 'import cairo, sys\n"
                              "s = cairo.PDFSurface(sys.argv[1], 612, 792); c = cairo.Context(s)\n";
    // Soft masks of the graphics state over text, strokes and pictures:
    // a luminosity mask of a grey ramp (with a backdrop where its group
    // draws nothing and a transfer function turning it round), an alpha
    // mask of a disc, and a mask whose group is drawn under another mask.
    auto maskObjects = [] {
        const std::string ramp = "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [100 0 500 0] /Extend [true true] "
                                 "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
        const std::string disc = "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [300 400 0 300 400 200] "
                                 "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
        auto group = [&](const std::string& content, const std::string& more) {
            std::string form = vmrPdfStream(content);
            form.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS "
                           "/DeviceGray >> /Resources << /Shading << /A " + ramp + " /D " + disc + " >> " + more +
                               " >> ");
            return form;
        };
        const int first = vmrPdfFirstExtra(1);
        std::string picture = vmrPdfStream(std::string("\xc0\x10\x10\x10\x40\xc0\x10\xa0\x10\xe0\xe0\x10", 12));
        picture.insert(3, "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                          "/BitsPerComponent 8 ");
        // A tiling pattern of blue and red squares, 18 points a cell: whole
        // pels at the outputs' 240 and pdftoppm's 100 dpi.
        std::string tiles = vmrPdfStream("0 0 0.6 rg 0 0 9 9 re f 0.8 0 0 rg 9 9 9 9 re f");
        tiles.insert(3, "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 18 18] /XStep 18 "
                        "/YStep 18 /Resources << >> ");
        // A Type 3 font whose one glyph, a, is a filled square.
        std::string square = vmrPdfStream("1000 0 0 0 800 800 d1 0 0 800 800 re f");
        return std::vector<std::string>{
            group("/A sh", ""), group("/D sh", ""), group("q 100 100 400 600 re W n /A sh Q", ""),
            group("/L gs /D sh", "/ExtGState << /L << /SMask << /S /Luminosity /G " + std::to_string(first + 1) +
                                     " 0 R >> >> >>"),
            picture, tiles, square,
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs "
            "<< /a " + std::to_string(first + 7) + " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
            "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << >> >>"};
    };
    auto maskResources = [] {
        const int first = vmrPdfFirstExtra(1);
        auto ref = [&](int n) { return std::to_string(first + n) + " 0 R"; };
        // T4: the same Type 3 font written inline, an object of no number.
        return "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> /T3 " + ref(8) +
               " /T4 << /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /a " + ref(7) + " >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
               "/LastChar 97 /Widths [1000] /Resources << >> >>"
               " >> /XObject << /Im " + ref(5) + " >> /ExtGState << /L << /SMask << /S /Luminosity /G " + ref(1) + " >> >> /D << /SMask << /S "
               "/Alpha /G " + ref(2) + " >> >> /B << /SMask << /S /Luminosity /BC [0.8] /G " + ref(3) + " /TR << "
               "/FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >> >> /N << /SMask << /S /Alpha /G " + ref(4) +
               " >> >> /U << /SMask /None >> /H << /ca 0.4 /CA 0.4 >> >> /Pattern << /T " + ref(6) + " >> /Shading << /R << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [300 400 0 300 400 150] "
               "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.5 0 0] /C1 [0.9 0.8 0.2] /N 1 >> >> >> >>";
    };
    const struct {
        const char* name;
        std::string page;
        const char* entries;
        // Meshes with a parameter (1) or colours at their vertices (0),
        // when the page draws them, or soft masks (-2); a command that
        // makes the page instead.
        int meshes = -1;
        std::string command{};
        // PDF/A (which has no see-through pictures) takes the page's masked
        // picture over other drawing composed over white paper, and says so
        // with W046.
        bool composedInPdfA = false;
    } cases[] = {
        {"clipped", "q 100 500 400 200 re W n /A sh Q 1 g BT /F1 30 Tf 110 580 Td (White words over it) Tj ET", ""},
        {"over-words", "0 g BT /F1 30 Tf 110 600 Td (Words half under) Tj ET q 100 560 400 30 re W n /A sh Q", ""},
        {"pattern-circle", "/Pattern cs /P scn " + circle + " f 0 g BT /F1 20 Tf 100 200 Td (Below the disc) Tj ET",
         ""},
        {"two", "q 50 50 200 200 re W n /A sh Q q /R sh Q", ""},
        {"circle-clip", "q " + circle + " W n /A sh Q", ""},
        {"turned", "q 100 500 400 200 re W n /A sh Q 1 g BT /F1 30 Tf 110 580 Td (Turned words) Tj ET",
         "/Rotate 90 "},
        {"function", "q /F sh Q 1 g BT /F1 30 Tf 120 420 Td (Function) Tj ET", ""},
        // Shadings side by side and overlapping, words between them: the
        // shadings drawn one after another are one picture, placed where
        // the first was drawn, and words keep their place between them.
        {"words-between",
         "q 100 450 200 200 re W n /A sh Q q 300 450 200 200 re W n /A sh Q q 250 600 100 100 re W n /F sh Q 0 g BT "
         "/F1 30 Tf 110 500 Td (Words over both) Tj ET q /R sh Q q 1 0 0 1 0 -200 cm /R sh Q 1 g BT /F1 20 Tf 240 "
         "400 Td (On the disc) Tj ET",
         ""},
        {"fop", "", nullptr},
        {"meshes", meshes, "", 0},
        {"meshes-parameter-turned", meshes, "/Rotate 90 ", 1},
        {"gs-meshes", "", "", -1,
         "printf '%s' '<< /ShadingType 4 /ColorSpace /DeviceRGB /DataSource [0 100 100 1 0 0 0 300 100 0 1 0 "
         "0 200 300 0 0 1 1 300 300 1 1 0] >> shfill << /ShadingType 5 /ColorSpace /DeviceRGB /VerticesPerRow 3 "
         "/DataSource [350 100 1 0 0 450 100 0 1 0 550 100 0 0 1 350 250 0 1 1 450 250 1 0 1 550 250 1 1 0] >> shfill "
         "<< /ShadingType 6 /ColorSpace /DeviceRGB /DataSource [0 100 400 130 467 100 533 100 600 167 570 233 600 300 600 "
         "300 533 270 467 300 400 233 400 167 430 1 0 0 0 1 0 0 0 1 1 1 0] >> shfill << /ShadingType 7 /ColorSpace "
         "/DeviceGray /Function << /FunctionType 2 /Domain [0 1] /C0 [0.1] /C1 [0.9] /N 1 >> /DataSource [0 350 400 "
         "350 467 380 533 350 600 417 600 483 570 550 600 550 533 550 467 520 400 483 400 417 430 417 467 417 533 483 533 "
         "483 467 0 0.3 1 0.6] >> shfill showpage' | gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile=- - > ",
        },
        {"cairo-mesh", "", "", -1,
         cairo + "m = cairo.MeshPattern(); m.begin_patch(); m.move_to(100, 100)\n"
                 "m.curve_to(200, 50, 300, 150, 400, 100); m.line_to(400, 300); m.curve_to(300, 350, 200, 250, 100, 300)\n"
                 "for i, rgb in enumerate(((1, 0, 0), (0, 0.6, 0), (0, 0, 1), (1, 1, 0))): m.set_corner_color_rgb(i, *rgb)\n"
                 "m.end_patch(); c.set_source(m); c.rectangle(50, 50, 450, 300); c.fill()\n"
                 "c.arc(300, 550, 120, 0, 6.2832); c.clip(); c.set_source(m); c.paint(); s.finish()' "},
        {"cairo-soft-mask", "", "", -1,
         cairo + "g = cairo.LinearGradient(50, 0, 550, 0); g.add_color_stop_rgba(0, 0.6, 0, 0, 1)\n"
                 "g.add_color_stop_rgba(1, 0, 0, 0.5, 0); c.set_source(g); c.rectangle(50, 80, 500, 200); c.fill()\n"
                 "c.set_source_rgb(0, 0.3, 0); r = cairo.RadialGradient(300, 500, 10, 300, 500, 150)\n"
                 "r.add_color_stop_rgba(0, 0, 0, 0, 1); r.add_color_stop_rgba(1, 0, 0, 0, 0); c.mask(r)\n"
                 "c.rectangle(50, 680, 500, 80); c.clip(); c.set_source(g); r = cairo.LinearGradient(0, 680, 0, 760)\n"
                 "r.add_color_stop_rgba(0, 0, 0, 0, 0); r.add_color_stop_rgba(1, 0, 0, 0, 1); c.mask(r); s.finish()' "},
        // Text, a stroke and a picture under soft masks, by hand and by
        // cairo's mask() and paint_with_alpha() (a group painted through a
        // constant alpha); the words stay words. A glyph shown before a
        // mask is taken away stays masked, one after it not.
        {"mask-luminosity-text", "/L gs 0 0 0.5 rg BT /F1 44 Tf 60 400 Td (Luminosity masked words) Tj ET", "", -2, ""},
        {"mask-alpha-stroke-picture",
         "/D gs 0.6 0 0 RG 24 w 100 100 m 500 700 l S q 400 0 0 300 100 250 cm /Im Do Q", "", -2, ""},
        {"mask-backdrop-transfer", "/B gs q 400 0 0 500 100 150 cm /Im Do Q 0 g BT /F1 30 Tf 60 60 Td (Backdrop) Tj ET",
         "", -2, ""},
        {"mask-nested", "/N gs 0 0.3 0 rg 50 300 500 200 re f 0 g BT /F1 36 Tf 80 380 Td (Nested masks) Tj ET", "",
         -2, "", true},
        {"mask-cleared-after-a-glyph",
         "/L gs 0 g BT /F1 36 Tf 60 660 Td (Words under a mask) Tj 0 -60 Td (W) Tj /U gs (W) Tj ET", "", -2, ""},
        // Type 3 text under a luminosity mask: PDF output drew it unmasked.
        {"mask-type3-text", "/L gs 0 0 0.5 rg BT /T3 60 Tf 60 400 Td (aaaaaaa) Tj ET", "", -2, ""},
        {"mask-inline-type3-text", "/L gs 0 0 0.5 rg BT /T4 60 Tf 60 400 Td (aaaaaaa) Tj ET", "", -2, ""},
        // A tiling pattern under a luminosity mask and through a constant
        // alpha, half over a green band: PDF output drew no tiling pattern.
        {"mask-tiling-pattern", "0 1 0 rg 0 300 612 100 re f /L gs /Pattern cs /T scn 100 200 400 400 re f", "", -2,
         "", true},
        {"alpha-tiling-pattern", "0 1 0 rg 0 300 612 100 re f /H gs /Pattern cs /T scn 100 200 400 400 re f", "", -2,
         "", true},
        // ReportLab's setFillAlpha over words and a square, half over red:
        // PDF output drew them opaque.
        {"reportlab-fill-alpha", "", "", -1,
         "/usr/bin/python3 -c 'import sys\nfrom reportlab.pdfgen import canvas\n"
         "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792)); c.setFillColorRGB(1, 0, 0)\n"
         "c.rect(0, 600, 612, 192, fill=1, stroke=0); c.setFillColorRGB(0, 0, 0.6); c.setFillAlpha(0.5)\n"
         "c.setFont(\"Helvetica\", 48); c.drawString(40, 650, \"Half seen over red\")\n"
         "c.drawString(40, 400, \"Half seen on white\"); c.rect(100, 100, 200, 200, fill=1, stroke=0); c.save()' ",
         true},
        {"cairo-paint-with-alpha", "", "", -1,
         cairo + "c.select_font_face(\"DejaVu Sans\"); c.set_font_size(30); c.move_to(60, 300)\n"
                 "c.show_text(\"Under a group half seen\"); c.push_group(); c.set_source_rgb(0.9, 0.5, 0)\n"
                 "c.rectangle(40, 250, 500, 80); c.fill(); c.pop_group_to_source(); c.paint_with_alpha(0.5)\n"
                 "s.finish()' ", true},
        {"cairo-mask-text", "", "", -1,
         cairo + "c.select_font_face(\"DejaVu Sans\"); c.set_font_size(44); c.push_group(); c.set_source_rgb(0, 0, 0.4)\n"
                 "c.move_to(60, 200); c.show_text(\"Faded words\"); c.pop_group_to_source()\n"
                 "r = cairo.LinearGradient(60, 0, 400, 0); r.add_color_stop_rgba(0, 0, 0, 0, 1)\n"
                 "r.add_color_stop_rgba(1, 0, 0, 0, 0.2); c.mask(r); s.finish()' "},
        {"cairo-mask-stroke-picture", "", "", -1,
         cairo + "c.push_group(); c.set_source_rgb(0.5, 0, 0); c.set_line_width(14); c.move_to(60, 100)\n"
                 "c.line_to(550, 400); c.stroke(); c.pop_group_to_source(); r = cairo.LinearGradient(60, 0, 550, 0)\n"
                 "r.add_color_stop_rgba(0, 0, 0, 0, 1); r.add_color_stop_rgba(1, 0, 0, 0, 0); c.mask(r)\n"
                 "i = cairo.ImageSurface(cairo.FORMAT_RGB24, 40, 40); d = cairo.Context(i); d.set_source_rgb(0.1, 0.2, 0.6)\n"
                 "d.paint(); d.set_source_rgb(0.9, 0.1, 0); d.rectangle(0, 0, 20, 20); d.fill()\n"
                 "c.translate(100, 450); c.scale(8, 8); c.set_source_surface(i, 0, 0)\n"
                 "c.get_source().set_filter(cairo.FILTER_NEAREST); r = cairo.RadialGradient(20, 20, 2, 20, 20, 20)\n"
                 "r.add_color_stop_rgba(0, 0, 0, 0, 1); r.add_color_stop_rgba(1, 0, 0, 0, 0); c.mask(r); s.finish()' "},
        // A disc of a radial shading without Extend over words: words in
        // the corners of its box, outside the disc, stay seen in PDF/A too,
        // and so do words in the box of cairo's fade below where it ends.
        {"disc-corners", "0 g BT /F1 16 Tf 155 262 Td (Corner) Tj 230 0 Td (words) Tj ET q /R sh Q", "", -2, ""},
        {"cairo-fade-over-words", "", "", -1,
         cairo + "c.select_font_face(\"DejaVu Sans\"); c.set_font_size(40); c.move_to(60, 360)\n"
                 "c.show_text(\"Words below a fade\"); g = cairo.LinearGradient(0, 200, 0, 280)\n"
                 "g.add_color_stop_rgba(0, 0.9, 0.5, 0, 1); g.add_color_stop_rgba(1, 0.9, 0.5, 0, 0)\n"
                 "c.set_source(g); c.rectangle(40, 200, 520, 200); c.fill(); s.finish()' "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pdf = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-shadings.pdf";
        if (!c.command.empty()) {
            pdf = path(std::string(c.name) + ".pdf");
            ASSERT_EQ(0, std::system((c.command + "'" + pdf + "'").c_str())) << c.command;
        } else if (c.entries != nullptr) {
            vmrPdfSpec spec;
            spec.pages = {c.page};
            spec.page = c.entries + (c.meshes >= 0 ? meshResources() : c.meshes == -2 ? maskResources() : resources);
            // The function shading's function: a PostScript calculator.
            std::string function = vmrPdfStream("{ add 0.5 mul }");
            function.insert(3, "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1] ");
            spec.extra = {function};
            if (c.meshes >= 0)
                for (const std::string& object : meshObjects(c.meshes == 1))
                    spec.extra.push_back(object);
            if (c.meshes == -2)
                for (const std::string& object : maskObjects())
                    spec.extra.push_back(object);
            const std::string bytes = vmrPdf(spec);
            pdf = path(std::string(c.name) + ".pdf");
            ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        }
        for (const char* type : {"-PDF", "-PDFUA", "-PDFA:B"}) {
            SCOPED_TRACE(type);
            const std::string out = path(std::string("out") + (type + 1));
            zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
            std::string console;
            // In colour, as pdftoppm draws the input.
            ASSERT_EQ(0, run({"-pdfin", type, "-c", "-op:" + out, pdf}, &console)) << console;
            EXPECT_THAT(console, ::testing::Not(HasSubstr("W048"))) << console;
            const std::string ours = zpdfRun("printf %s \"$(ls '" + out + "'/*.pdf | head -1)\"");
            // Judged in grey: a gradient between two bright colours has
            // no dark pel in colour.
            const std::string r = "pdftoppm -q -gray -r 100 -f 1 -l 1 '";
            zpdfRun(r + pdf + "' > '" + path("theirs.pgm") + "'");
            zpdfRun(r + ours + "' > '" + path("ours.pgm") + "'");
            const InkVerdict v = inkMatch(vmrReadNetpbm(vmrReadFile(path("ours.pgm"))),
                                          vmrReadNetpbm(vmrReadFile(path("theirs.pgm"))), 2);
            if (c.composedInPdfA && std::string(type) == "-PDFA:B") {
                EXPECT_THAT(console, HasSubstr("W046")) << console;
            } else {
                EXPECT_GE(v.ratio, 0.95);
                EXPECT_LE(v.ratio, 1.05);
                EXPECT_LE(v.unmatched, 0.005);
            }
            EXPECT_EQ(vmrPdftotext(pdf), vmrPdftotext(ours));
            if (std::string(type) == "-PDFA:B")
                expectValidPdfA(ours);
        }
    }
}

// Soft masks within soft masks, four deep, each mask's group drawing
// sixteen shadings under the next: PDF output draws each mask once for the
// shadings drawn under it, and the page inks as pdftoppm draws it. Each
// mask was drawn again for every shading of the one around it (16 to the
// fourth shadings for one fill): the page ran out of its time, E233.
TEST_F(PdfMakersTest, SoftMasksWithinSoftMasksAreDrawnOnceAPicture)
{
    const int depth = 4, shadings = 16;
    const int first = vmrPdfFirstExtra(1);
    // A grey ramp across the filled square, dark to light.
    vmrPdfSpec spec;
    spec.extra = {"<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [100 0 400 0] /Extend [true true] /Function "
                  "<< /FunctionType 2 /Domain [0 1] /C0 [0.2] /C1 [1] /N 1 >> >>"};
    // Mask group i (object first + 1 + 2i) and its graphics state (the
    // object after it); group i draws its shadings under mask i + 1.
    for (int i = 0; i < depth; ++i) {
        std::string content = i + 1 < depth ? "/G gs " : "";
        for (int k = 0; k < shadings; ++k)
            content += "/S sh ";
        std::string group = vmrPdfStream(content);
        group.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS "
                        "/DeviceGray >> /Resources << /Shading << /S " + std::to_string(first) + " 0 R >> " +
                            (i + 1 < depth ? "/ExtGState << /G " + std::to_string(first + 4 + 2 * i) + " 0 R >> " : "") +
                            ">> ");
        spec.extra.push_back(group);
        spec.extra.push_back("<< /Type /ExtGState /SMask << /S /Luminosity /G " + std::to_string(first + 1 + 2 * i) +
                             " 0 R >> >>");
    }
    spec.pages = {"/G gs 0 0 0.6 rg 100 400 300 300 re f"};
    spec.page = "/Resources << /ExtGState << /G " + std::to_string(first + 2) + " 0 R >> >>";
    const std::string bytes = vmrPdf(spec);
    const std::string pdf = path("nested-masks.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    const std::string out = path("out");
    zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + out, pdf}, &console)) << console;
    EXPECT_THAT(console, ::testing::Not(HasSubstr("W044"))) << console;
    const std::string r = "pdftoppm -q -gray -r 50 -f 1 -l 1 '";
    zpdfRun(r + pdf + "' > '" + path("theirs.pgm") + "'");
    zpdfRun(r + out + "/nested-masks.pdf' > '" + path("ours.pgm") + "'");
    const InkVerdict v =
        inkMatch(vmrReadNetpbm(vmrReadFile(path("ours.pgm"))), vmrReadNetpbm(vmrReadFile(path("theirs.pgm"))), 2);
    EXPECT_GE(v.ratio, 0.95);
    EXPECT_LE(v.ratio, 1.05);
    EXPECT_LE(v.unmatched, 0.01);
}

// The same page as groff and Ghostscript's default setting write it, which
// names Symbol without embedding it: the pieces, which have no letter of
// their own, are drawn from the system's own Symbol program carried as an
// embedded one, so PDF output draws them (not empty boxes, W036), PDF/A is
// valid (not E020 without a file), and AFP output draws them in the page's
// raster block and keeps the words.
TEST_F(PdfMakersTest, SignsOfASymbolTheInputDoesNotEmbedAreDrawnFromTheSystemsProgram)
{
    ASSERT_TRUE(vmrWriteFile(path("eqn.tr"), std::vector<unsigned char>(kEqnPage.begin(), kEqnPage.end())));
    ASSERT_EQ(0, std::system(("groff -e -Tps '" + path("eqn.tr") + "' | ps2pdf - '" + path("made.pdf") + "'").c_str()));
    const std::string pdf = input(path("made.pdf"), "eqn");
    ASSERT_THAT(zpdfRun("pdffonts '" + pdf + "'"), ::testing::ContainsRegex("\nSymbol +Type 1 +Custom +no "));
    for (const char* type : {"-PDF", "-PDFA:B"}) {
        SCOPED_TRACE(type);
        const std::string out = path("out");
        std::string console;
        ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << console;
        EXPECT_THAT(console, ::testing::Not(HasSubstr("W036"))) << console;
        const std::string ours = out + "/eqn.pdf";
        EXPECT_THAT(zpdfRun("pdffonts '" + ours + "'"), ::testing::ContainsRegex("StandardSymbolsPS +Type 1 .* yes "));
        expectInkOfInput(ours, pdf, path(""));
        if (type[4] == 'A')
            expectValidPdfA(ours);
    }
    const std::string back = afpReadBack(pdf, "eqn");
    for (const char* word : {"square", "root", "drawn."})
        EXPECT_THAT(back, HasSubstr(word)) << back;
}

// The standard fonts FOP and ReportLab name without embedding them go into
// PDF/A as the system's programs cut to the glyphs the text shows (the
// Type 1 programs viewers draw them with, else TrueType ones): each font a
// subset by its tag, the file far smaller than one whole Liberation
// program (some 140 KB; the whole programs made 303 and 445 KB), and still
// valid, with the input's words and look. Plain PDF output of
// letters beyond Windows ANSI (shown by glyph id) embeds a subset too.
TEST_F(PdfMakersTest, PdfAEmbedsTheSystemFontsAsSubsetsOfTheGlyphsShown)
{
    {
        vmrPdfSpec spec;
        spec.pages = {"BT /F1 14 Tf 72 700 Td (Zazo\x41\x42\x43 g\x44\x45 words) Tj ET"};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                      "/BaseEncoding /WinAnsiEncoding /Differences [65 /Lslash /aogonek /cacute /Gamma /Omega] >> >>"};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path("letters.pdf");
        vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
        const std::string ours = path("out/letters.pdf");
        EXPECT_THAT(zpdfRun("pdffonts '" + ours + "'"),
                    ::testing::ContainsRegex("\n[A-Z]{6}\\+LiberationSans +CID TrueType +Identity-H +yes +yes +yes "));
        EXPECT_LT(vmrReadFile(ours).size(), 60000u);
        EXPECT_THAT(zpdfRun("qpdf --check '" + ours + "' 2>&1"), HasSubstr("No syntax or stream encoding errors"));
        expectSameWords(pdftotext(pdf, "expected.txt"), pdftotext(ours, "actual.txt"));
    }
    ASSERT_EQ(0, mkdir(path("pdfa").c_str(), 0755));
    for (const char* name : {"fop", "reportlab"}) {
        SCOPED_TRACE(name);
        const std::string pdf = input(maker(name), name);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDFA:B", "-op:" + path("pdfa"), pdf}, &console)) << console;
        const std::string ours = path("pdfa/") + name + ".pdf";
        std::istringstream fonts(zpdfRun("pdffonts '" + ours + "'"));
        std::string line;
        int subsets = 0;
        for (int n = 0; std::getline(fonts, line); ++n) {
            if (n < 2)
                continue;
            EXPECT_THAT(line, ::testing::ContainsRegex("^[A-Z]{6}\\+(Liberation[A-Za-z-]+ +TrueType +WinAnsi|Nimbus[A-Za-z-]+ "
                                                       "+Type 1 +Custom) +yes +yes "));
            ++subsets;
        }
        EXPECT_GE(subsets, 2);
        EXPECT_LT(vmrReadFile(ours).size(), 100000u);
        EXPECT_THAT(zpdfRun("qpdf --check '" + ours + "' 2>&1"), HasSubstr("No syntax or stream encoding errors"));
        expectValidPdfA(ours);
        expectSameWords(pdftotext(pdf, "expected.txt"), pdftotext(ours, "actual.txt"));
        // Every letter inked (an emptied glyph would leave its place
        // blank); Liberation, where it stands in, draws a little heavier
        // than the peer's own stand-in for the unembedded fonts.
        const InkVerdict v = firstPagesInk(ours, pdf, 100, path(""));
        EXPECT_GE(v.ratio, 0.9);
        EXPECT_LE(v.ratio, 1.15);
        EXPECT_LE(v.unmatched, 0.01);
    }
}

// A page tree with a bad kid (a missing object, the tree itself) gives the
// pages it can: each readable page is converted, each bad kid is a numbered
// warning, and only a tree with no readable page fails (E231).
TEST_F(PdfMakersTest, PagesOfADamagedPageTreeAreConverted)
{
    auto file = [](const std::string& kids, int count) {
        const std::string font = "/Resources << /Font << /F1 5 0 R >> >>";
        return vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                           "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + font + " >>",
                           vmrPdfStream("BT /F1 12 Tf 72 700 Td (The good page survives) Tj ET"),
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 7 0 R " + font + " >>",
                           vmrPdfStream("BT /F1 12 Tf 72 700 Td (Another readable page) Tj ET")});
    };
    const struct {
        const char* what;
        std::string bytes;
        int pages; // pages pdftotext gives; 0: the run fails
        std::string range = "";
    } cases[] = {
        {"a missing kid between two pages", file("3 0 R 99 0 R 6 0 R", 3), 2},
        {"the tree its own kid", file("3 0 R 2 0 R 6 0 R", 3), 2},
        {"a missing first kid", file("99 0 R 3 0 R", 2), 1},
        {"no readable kid", file("99 0 R 2 0 R", 2), 0},
        {"no readable kid, two of three pages asked for", file("99 0 R 98 0 R 2 0 R", 3), 0, "-pp:1-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pdf = path("tree.pdf");
        vmrWriteFile(pdf, std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
        std::remove(path("tree.txt").c_str());
        std::string console;
        std::vector<std::string> args = {"-pdfin", "-ASCII", pdf};
        if (!c.range.empty())
            args.insert(args.begin() + 2, c.range);
        const int rc = run(args, &console);
        const std::string expected = pdftotext(pdf, "tree.expected");
        if (c.pages == 0) {
            EXPECT_NE(0, rc);
            EXPECT_THAT(console, HasSubstr("E231"));
            EXPECT_TRUE(vmrReadFile(path("tree.txt")).empty());
            continue;
        }
        ASSERT_EQ(0, rc) << console;
        EXPECT_THAT(console, HasSubstr("W026"));
        expectSameWords(expected, path("tree.txt"));
        EXPECT_THAT(vmrReadFile(path("tree.txt")), HasSubstr("The good page survives"));
        // PDF output holds the same pages.
        zpdfRun("rm -rf '" + path("out") + "'; mkdir '" + path("out") + "'");
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
        EXPECT_THAT(zpdfRun("pdfinfo '" + path("out/tree.pdf") + "'"),
                    ::testing::ContainsRegex("Pages: +" + std::to_string(c.pages) + "\n"));
    }
}

// A page whose MediaBox is 3e9 points high (beyond any count of its units),
// with a rule, a filled bar and a line up its height, is held to the range
// of the page's units: text, PDF and AFP output convert it without a fault.
TEST_F(PdfMakersTest, APageBeyondAnyDeviceCountIsHeldToItsRange)
{
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const char* height : {"3000000000", "100000000000000000000"}) {
        SCOPED_TRACE(height);
        vmrPdfSpec spec;
        spec.pages = {"2 w 36 100 m 1155 100 l S 36 200 1119 20 re f 0 0 m 0 3000000000 l S "
                      "BT /F1 12 Tf 72 700 Td (A very tall page) Tj ET"};
        spec.page = "/MediaBox [0 0 612 " + std::string(height) + "] /Resources << /Font << /F1 " +
                    std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
        std::string bytes = vmrPdf(spec);
        // The fixture's own MediaBox blanked out, the page's stands (offsets kept).
        bytes.replace(bytes.find("/MediaBox [0 0 612 792] "), 24, std::string(24, ' '));
        vmrWriteFile(path("tall.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        for (const char* type : {"-ASCII", "-PDF"}) {
            SCOPED_TRACE(type);
            std::string console;
            EXPECT_EQ(0, run({"-pdfin", type, "-op:" + path("out"), path("tall.pdf")}, &console)) << console;
        }
        // AFP's page and position fields hold 16 bits: such a page ends the
        // run with its number rather than be written wrapped.
        std::string console;
        EXPECT_EQ(-201, run({"-pdfin", "-AFP", "-op:" + path("out"), path("tall.pdf")}, &console)) << console;
        EXPECT_THAT(console, HasSubstr("E201")) << console;
    }
}

// A two-column index whose left entries' leaders run under the right
// column's entries: text output keeps both columns' words as pdftotext reads
// them, neither written over the other nor run together.
TEST_F(PdfMakersTest, IndexColumnsThatRunIntoEachOtherKeepTheirWords)
{
    std::string content;
    for (int i = 0; i < 5; ++i) {
        const std::string y = std::to_string(700 - 14 * i), n = std::to_string(i);
        content += "BT /F1 10 Tf 72 " + y + " Td (asn1_expand_octet_string" + n + " . . . . . . 12) Tj ET ";
        content += "BT /F1 10 Tf 300 " + y + " Td (asn1_read_value_type" + n + " . . 14) Tj ET\n";
    }
    vmrPdfSpec spec;
    spec.pages = {content};
    spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"};
    const std::string bytes = vmrPdf(spec);
    vmrWriteFile(path("index.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("index.pdf")}));
    expectSameWords(pdftotext(path("index.pdf"), "index.expected"), path("index.txt"));
}

// Text in a font whose glyph names no code page here holds (the Symbol and
// Dingbats sets FOP, groff and ReportLab leave unembedded) is the text a
// reader gets from the codes: PDF and PDF/A output keep the words pdftotext
// reads from the input, text output writes every one of them (UTF-8), and
// AFP output writes them as text. With and without a ToUnicode
// map, and in a TrueType font of the name. PDF and PDF/A output draw them
// as pdftoppm does, from the system's programs of those fonts.
TEST_F(PdfMakersTest, TextOfSymbolAndDingbatsFontsIsKeptInEveryOutput)
{
    const int first = vmrPdfFirstExtra(1);
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const std::string dingbats = "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>";
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS def "
        "/CMapType 2 def 1 begincodespacerange <00> <FF> endcodespacerange 7 beginbfchar <20> <0020> "
        "<61> <03B1> <A3> <2264> <62> <03B2> <E5> <2211> <57> <03A9> <B7> <2022> endbfchar endcmap "
        "CMapName currentdict /CMap defineresource pop end end";
    std::string widths;
    for (int code = 32; code <= 255; ++code)
        widths += code == 32 ? "600" : " 600";
    struct Case {
        const char* name;
        std::string symbol;
        std::vector<std::string> more;
    };
    const Case cases[] = {
        {"own codes", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", {}},
        {"ToUnicode", "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /ToUnicode " + std::to_string(first + 3) +
                          " 0 R >>",
         {vmrPdfStream(cmap)}},
        {"TrueType", "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol /FirstChar 32 /LastChar 255 /Widths [" +
                         widths + "] /FontDescriptor << /Type /FontDescriptor /FontName /Symbol /Flags 4 "
                                  "/FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
                                  "/CapHeight 700 /StemV 80 >> >>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vmrPdfSpec spec;
        spec.pages = {"BT /F1 14 Tf 72 700 Td (Greek) Tj /F2 14 Tf ( a \\243 b \\345 W \\267) Tj "
                      "/F1 14 Tf (  end) Tj ET\n"
                      "BT /F1 14 Tf 72 670 Td (Marks) Tj /F3 14 Tf (  4  8  \\336) Tj /F1 14 Tf (  done) Tj ET\n"
                      "BT /F1 14 Tf 72 640 Td (List) Tj /F2 14 Tf (  \\267) Tj /F1 14 Tf (  item) Tj ET"};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(first) + " 0 R /F2 " + std::to_string(first + 1) +
                    " 0 R /F3 " + std::to_string(first + 2) + " 0 R >> >>";
        spec.extra = {helvetica, c.symbol, dingbats};
        spec.extra.insert(spec.extra.end(), c.more.begin(), c.more.end());
        const std::string bytes = vmrPdf(spec);
        vmrWriteFile(path("sym.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        const std::string expected = pdftotext(path("sym.pdf"), "sym.expected");
        ASSERT_THAT(vmrReadFile(expected), HasSubstr("α")) << "the peer reads the Greek letters";

        // PDF output's letters are compared whole.
        const auto letters = [](const std::string& file) {
            std::istringstream in(vmrReadFile(file));
            std::string all, word;
            while (in >> word)
                all += (all.empty() ? "" : " ") + word;
            return all;
        };
        mkdir(path("out").c_str(), 0755);
        for (const char* type : {"-PDF", "-PDFA:B"}) {
            SCOPED_TRACE(type);
            std::remove(path("out/sym.pdf").c_str());
            ASSERT_EQ(0, run({"-pdfin", type, "-op:" + path("out"), path("sym.pdf")}));
            EXPECT_EQ(letters(expected), letters(pdftotext(path("out/sym.pdf"), "sym.pdf.txt")));
            // Drawn as pdftoppm draws the input: from the system's program
            // of each font, the Greek letters in Symbol's own design.
            const InkVerdict v = firstPagesInk(path("out/sym.pdf"), path("sym.pdf"), 150, path(""));
            EXPECT_GE(v.ratio, 0.95);
            EXPECT_LE(v.ratio, 1.05);
            EXPECT_LE(v.unmatched, 0.001);
            if (type[4] == 'A')
                expectValidPdfA(path("out/sym.pdf"));
        }

        std::remove(path("sym.txt").c_str());
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("sym.pdf")}));
        expectSameWords(expected, path("sym.txt"));

        // AFP output read back through PDF output: the signs in a face of
        // the Symbol set's widths, so that none runs into the next.
        std::remove(path("sym.afp").c_str());
        ASSERT_EQ(0, run({"-pdfin", "-AFP", path("sym.pdf")}));
        std::remove(path("out/sym.pdf").c_str());
        ASSERT_EQ(0, run({"-PDF", "-op:" + path("out"), path("sym.afp")}));
        expectSameWords(expected, pdftotext(path("out/sym.pdf"), "sym.afp.txt"));
        // Each of its words where the input has it: the Symbol and Dingbats
        // glyphs go by the sets' own widths, not by the substitute's.
        const auto placedWords = [](const std::string& pdf) {
            const std::string html = zpdfRun("pdftotext -bbox '" + pdf + "' -");
            const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
            std::multimap<std::string, std::pair<double, double>> words;
            for (std::sregex_iterator m(html.begin(), html.end(), word), end; m != end; ++m)
                words.emplace((*m)[3].str(), std::make_pair(std::stod((*m)[1].str()), std::stod((*m)[2].str())));
            return words;
        };
        const auto theirs = placedWords(path("sym.pdf"));
        const auto ours = placedWords(path("out/sym.pdf"));
        for (const auto& w : theirs) {
            const auto range = ours.equal_range(w.first);
            bool near = false;
            for (auto o = range.first; o != range.second; ++o)
                near = near || (std::fabs(o->second.first - w.second.first) < 1.5 &&
                                std::fabs(o->second.second - w.second.second) < 4);
            EXPECT_TRUE(near) << w.first << " at " << w.second.first << " " << w.second.second;
        }
    }
}

// Letters set above or below their line inside a word (pdfTeX's raised
// asterisk, the LaTeX logo's lowered E and raised small A, superscripts and
// subscripts set with a Td move or a Ts rise, a larger sign lowered among
// smaller words) stay in their word on their line, as pdftotext reads them; lines of their own (a smaller line set
// close below, tight line spacing, a subscript inside a formula's line)
// stay lines of their own. PDF output draws each word where the input does,
// the rise included.
TEST_F(PdfMakersTest, LettersRaisedOrLoweredInsideAWordStayInIt)
{
    const char* const cases[] = {
        // A Td move up and back down, as pdfTeX sets "8*N_ALIASES".
        "BT /F1 10 Tf 72 700 Td (the size 8) Tj 40.02 3 Td (*) Tj 3.89 -3 Td (N_ALIASES bytes) Tj ET",
        // The LaTeX logo: a small A raised and kerned back, a lowered E,
        // each in a text object of its own.
        ("BT /F2 10 Tf 72 700 Td (with L) Tj ET BT /F2 7 Tf 98.5 702.2 Td (A) Tj ET BT /F2 10 Tf 102.2 700 Td (T) Tj "
         "ET BT /F2 10 Tf 107.9 697.85 Td (E) Tj ET BT /F2 10 Tf 113.5 700 Td (X and more) Tj ET"),
        // A Ts rise up, and down in a smaller size.
        "BT /F1 10 Tf 72 700 Td (area x) Tj 3 Ts (2) Tj 0 Ts (y of it) Tj ET",
        "BT /F1 10 Tf 72 700 Td (water H) Tj -2.5 Ts /F1 7 Tf (2) Tj 0 Ts /F1 10 Tf (O here) Tj ET",
        // A superscript with blanks in a run of word spacing.
        "BT /F1 10 Tf 72 700 Td 1 Tw (see note) Tj 3.5 Ts /F1 7 Tf (a b) Tj 0 Ts /F1 10 Tf ( then more) Tj ET",
        // groff's caret: a 12-point sign lowered among 10-point words.
        ("BT /F2 10 Tf 72 700 Td (Equivalent to !!:s) Tj /F2 12 Tf 69.44 -5 Td (^) Tj /F2 10 Tf 5.63 5 Td (string1) Tj "
         "/F2 12 Tf 27.78 -5 Td (^) Tj /F2 10 Tf 5.63 5 Td (and so on) Tj ET"),
        // A raised letter in a line turned against the page's own text.
        ("BT /F1 10 Tf 72 700 Td (an upright line of many words to read here first) Tj 0 -14 Td (and a second "
         "upright line of words below it) Tj ET BT /F1 10 Tf 0 1 -1 0 500 200 Tm (the size 8) Tj 40.02 3 Td (*) Tj "
         "3.89 -3 Td (N_ALIASES bytes) Tj ET"),
        // A subscript inside a formula's line.
        "BT /F1 10 Tf 72 700 Td (sum x) Tj 26.67 -3 Td /F1 7 Tf (i) Tj 1.6 3 Td /F1 10 Tf ( over all) Tj ET",
        // A footnote number raised half its word's size (ReportLab's
        // <super>), and a 7-point 2 raised 5 points in a 10-point line.
        ("BT /F1 10 Tf 72 700 Td (see the footnote) Tj 5 Ts /F1 8 Tf (5) Tj 0 Ts /F1 10 Tf ( for more) Tj ET BT /F1 10 "
         "Tf 72 688 Td (next line of text here) Tj ET"),
        "BT /F1 10 Tf 72 700 Td (area x) Tj 5 Ts /F1 7 Tf (2) Tj 0 Ts /F1 10 Tf (y of it) Tj ET",
        // Formulas of single glyphs in several sizes: an index lowered or
        // raised less than a tenth of the size after its letter joins it,
        // each glyph a text object of its own, placed by Td or by a rise.
        ("BT /F1 11 Tf 72 700 Td (=) Tj ET BT /F1 16 Tf 90 697 Td (S) Tj ET BT /F1 11 Tf 104 700 Td (q) Tj ET BT /F1 7 "
         "Tf 110.6 697.5 Td (i) Tj ET"),
        "BT /F1 11 Tf 72 700 Td (=) Tj 18 0 Td /F1 16 Tf (S) Tj 14 0 Td /F1 11 Tf (x) Tj 5.95 4 Td /F1 7 Tf (2) Tj ET",
        ("BT /F1 11 Tf 72 700 Td (=) Tj 18 0 Td /F1 16 Tf (S) Tj 14 0 Td /F1 11 Tf 0.45 Tc (x) Tj 0 Tc 4 Ts /F1 7 Tf "
         "(2) Tj ET"),
        // The line's first glyph sets the most a join spans: at 7 points
        // the index 3 points on is apart, at 16 it joins.
        ("BT /F1 7 Tf 72 700 Td (x) Tj ET BT /F1 11 Tf 80 700 Td (A) Tj ET BT /F1 11 Tf 89.937 700 Td (q) Tj ET BT /F1 7 "
         "Tf 99.016 703 Td (i) Tj ET"),
        ("BT /F1 16 Tf 72 700 Td (B) Tj ET BT /F1 11 Tf 85.172 700 Td (A) Tj ET BT /F1 11 Tf 95.109 700 Td (q) Tj ET BT "
         "/F1 7 Tf 104.188 703 Td (i) Tj ET"),
        // A word of two letters on the line: the raised 2 half a point
        // after its letter stays apart.
        "BT /F1 11 Tf 72 700 Td (b) Tj 6.6 4 Td /F1 7 Tf (2) Tj 6 -4 Td /F1 11 Tf (ac) Tj ET",
        // One size, the baseline moved: more than half a point parts words
        // a twentieth of the size apart, less keeps them.
        "BT /F1 12 Tf 72 700 Td (Xq) Tj 15.276 2 Td (ii) Tj 6.288 -2.55 Td (ab) Tj 13.944 0.45 Td (cd) Tj ET",
        "BT /F1 12 Tf 72 700 Td (Xq) Tj 0.6 Tc 2 Ts (ii) Tj 0.96 Tc -0.55 Ts (ab) Tj 0.6 Tc -0.1 Ts (cd) Tj ET",
        // Raised further than half the line's size: a line of its own,
        // by its rise alone.
        "BT /F1 10 Tf 72 700 Td (base line words) Tj 6 Ts /F1 7 Tf (high) Tj 0 Ts /F1 10 Tf ( more words) Tj ET",
        // Lines of their own: a small line close below, tight spacing.
        "BT /F1 10 Tf 72 700 Td (first line of words) Tj ET BT /F1 7 Tf 72 694 Td (a note line below) Tj ET",
        "BT /F1 10 Tf 72 700 Td (upper line here) Tj 0 -8 Td (lower line there) Tj ET",
    };
    for (const char* content : cases) {
        SCOPED_TRACE(content);
        expectTextAsPdftotextReadsIt(content, "rise");
        // Each word's box as pdftotext finds it, in the input and in ours.
        const auto boxes = [&](const std::string& pdf) {
            std::istringstream lines(zpdfRun("pdftotext -bbox '" + pdf + "' -"));
            std::string line, all;
            while (std::getline(lines, line))
                if (line.find("<word") != std::string::npos)
                    all += line.substr(line.find("<word")) + "\n";
            return all;
        };
        std::remove(path("out/rise.pdf").c_str());
        mkdir(path("out").c_str(), 0755);
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), path("rise.pdf")}));
        EXPECT_EQ(boxes(path("rise.pdf")), boxes(path("out/rise.pdf")));
    }
}

// Lines set with character spacing, word spacing and scaling whose letters
// stand a tenth of the font size apart (1.5 points at 80 % at 12 points,
// 2 points at 60 %, 3 points at 80 % scaled to a half), where pdftotext
// parts a word or not by the last bits of its sums: text output reads each
// line's words as pdftotext does, in Helvetica and Times, raised by a rise,
// under a scaled matrix, and on a page turned a quarter.
TEST_F(PdfMakersTest, LettersSpacedATenthOfTheSizeApartPartAsPdftotextPartsThem)
{
    const std::string line = "(Spaced words of the office file) Tj";
    const struct {
        const char* page; // entries of the page dictionary
        std::string content;
    } cases[] = {
        {"", "BT /F1 12 Tf 1.5 Tc 4 Tw 80 Tz 72 680 Td " + line + " 0 -20 Td /F2 12 Tf " + line + " ET"},
        {"", "BT /F1 12 Tf 2 Tc 5 Tw 60 Tz 72 680 Td " + line + " 0 -20 Td 3 Ts " + line + " ET"},
        {"", "q 0.5 0 0 0.5 0 0 cm BT /F1 24 Tf 3 Tc 8 Tw 80 Tz 144 1360 Td " + line + " ET Q"},
        {"/Rotate 90 ", "BT /F2 12 Tf 1.5 Tc 4 Tw 80 Tz 72 680 Td " + line + " ET"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page + c.content);
        expectTextAsPdftotextReadsIt(c.content, "spaced", c.page);
    }
}

// groff eqn's radicals and big brackets as Ghostscript writes them, with
// Symbol embedded (prepress) and named only. A radical: the sign, its bar
// drawn back over it (negative character spacing inside one string) and on
// over the letters under it, set lower than they are. A bracket: a column
// of pieces drawn first, the letters beside them after, a little higher.
// Text output reads the sign, the bar and the letters as the words
// pdftotext reads, not run into one, and a letter with the bracket's
// pieces beside it as one word.
TEST_F(PdfMakersTest, EqnRadicalsAndBracketsReadAsPdftotextReadsThem)
{
    const char* const formulas[] = {"sqrt {x + y}",
                                    "sqrt {a sup 2 + b sup 2}",
                                    "x = sqrt {a + b} + 1",
                                    "left ( {a over b} right )",
                                    "left [ matrix { ccol { a above c } ccol { b above d } } right ]",
                                    "left \"{\" {x over y} right \"}\" + 1",
                                    "y = left ( {n over k} right ) sup 2",
                                    "sum from i=1 to n x sub i = int from 0 to 1 f(x) dx",
                                    "sqrt {x + y} + left ( {a over b} right )"};
    for (const char* setting : {"-dPDFSETTINGS=/prepress", ""}) {
        for (const char* formula : formulas) {
            SCOPED_TRACE(std::string(formula) + " " + setting);
            const std::string source = std::string("The square root of\n.EQ\n") + formula + "\n.EN\nis drawn.\n";
            vmrWriteFile(path("radical.tr"), std::vector<unsigned char>(source.begin(), source.end()));
            ASSERT_EQ(0, std::system(("groff -e -Tps '" + path("radical.tr") + "' | ps2pdf " + setting + " - '" +
                                      path("radical.pdf") + "'")
                                         .c_str()));
            std::remove(path("radical.txt").c_str());
            ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("radical.pdf")}));
            expectSameWords(pdftotext(path("radical.pdf"), "radical.expected"), path("radical.txt"));
        }
    }
}

// The text layer of a scanned page (render mode 3 over the page's picture,
// as OCR programs write it) stays text that shows nothing: text and PDF
// output read it as pdftotext reads the input, PDF and PDF/A draw only what
// the input draws, PNG draws no letter of it. AFP has no unseen text: its
// output leaves the layer out, says so with W041, and draws the page as it
// looks. The layer in
// Helvetica, and as an OCR engine writes it: codes that are the letters'
// Unicode values (Identity-H) in an embedded TrueType program whose every
// code shows one glyph, the letters known only by the ToUnicode map.
TEST_F(PdfMakersTest, TheTextLayerOfAScanStaysTextThatShowsNothing)
{
    writeIni("Resolution=100\n");
    const std::string lines[] = {"Scanned words stay searchable", "second line of the scan"};
    const auto unicodeHex = [](const std::string& text) {
        std::string hex = "<";
        char four[8];
        for (unsigned char c : text) {
            std::snprintf(four, sizeof four, "%04X", c);
            hex += four;
        }
        return hex + ">";
    };
    const std::string program = vmrReadFile("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    ASSERT_FALSE(program.empty());
    for (const bool ocrFont : {false, true}) {
        const std::string name = ocrFont ? "ocr" : "scan";
        SCOPED_TRACE(name);
        vmrPdfSpec spec;
        const auto shown = [&](const std::string& line) {
            return ocrFont ? unicodeHex(line) + " Tj " : "(" + line + ") Tj ";
        };
        spec.pages = {"q 400 0 0 120 72 560 cm /Im1 Do Q BT 3 Tr /F1 24 Tf 80 600 Td " + shown(lines[0]) +
                      "0 -40 Td " + shown(lines[1]) + "ET BT 0 Tr /F2 12 Tf 72 400 Td (A visible line below) Tj ET"};
        const int first = vmrPdfFirstExtra(1);
        const auto ref = [&](int k) { return std::to_string(first + k) + " 0 R"; };
        spec.page = "/Resources << /Font << /F1 " + ref(ocrFont ? 3 : 0) + " /F2 " + ref(0) + " >> /XObject << /Im1 " +
                    ref(1) + " >> >>";
        const std::string pixels = "\x30\xd0\x60\xf0\x50\xe0\x20\xc0";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                      "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace "
                      "/DeviceGray /Length 8 >>\nstream\n" +
                          pixels + "\nendstream"};
        if (ocrFont) {
            // Every CID shows glyph 3.
            std::string toGlyph;
            for (int cid = 0; cid < 256; ++cid)
                toGlyph += std::string("\0\3", 2);
            spec.extra.push_back(
                vmrPdfStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Adobe-Identity-UCS "
                             "def /CMapType 2 def 1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange "
                             "<0000> <FFFF> <0000> endbfrange endcmap CMapName currentdict /CMap defineresource pop end "
                             "end"));
            spec.extra.push_back("<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H "
                                 "/DescendantFonts [" +
                                 ref(4) + "] /ToUnicode " + ref(2) + " >>");
            spec.extra.push_back("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont /CIDSystemInfo << "
                                 "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                                 ref(5) + " /CIDToGIDMap " + ref(6) + " /DW 500 >>");
            spec.extra.push_back("<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 4 /FontBBox [0 -200 1000 900] "
                                 "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " +
                                 ref(7) + " >>");
            spec.extra.push_back(vmrPdfStream(toGlyph));
            spec.extra.push_back("<< /Length " + std::to_string(program.size()) + " /Length1 " +
                                 std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream");
        }
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path(name + ".pdf");
        vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        const std::string expected = pdftotext(pdf, name + ".expected");
        ASSERT_THAT(vmrReadFile(expected), HasSubstr("Scanned words stay searchable"));
        const auto drawn = [&](const std::string& file) {
            zpdfRun("pdftoppm -r 100 -f 1 -l 1 '" + file + "' > '" + path("drawn.ppm") + "'");
            return vmrReadNetpbm(vmrReadFile(path("drawn.ppm")));
        };
        const vmrPicture theirs = drawn(pdf);
        const auto expectDrawnAsTheInput = [&](const vmrPicture& ours) {
            const InkVerdict v = inkMatch(ours, theirs, 2);
            EXPECT_GE(v.ratio, 0.95);
            EXPECT_LE(v.ratio, 1.05);
            EXPECT_LE(v.unmatched, 0.003);
        };
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", pdf}, &console)) << console;
        expectSameWords(expected, path(name + ".txt"));
        for (const char* type : {"-PDF", "-PDFA:B"}) {
            SCOPED_TRACE(type);
            const std::string out = path(name + (type[4] == 'A' ? "-outa" : "-out"));
            ASSERT_EQ(0, mkdir(out.c_str(), 0755));
            ASSERT_EQ(0, run({"-pdfin", type, "-op:" + out, pdf}, &console)) << console;
            expectSameWords(expected, pdftotext(out + "/" + name + ".pdf", name + type + ".actual"));
            expectDrawnAsTheInput(drawn(out + "/" + name + ".pdf"));
            // The visible line after the layer shows (the rendering mode,
            // a state that outlives its text object, is set back after the
            // layer): judged in its own strip, where the picture's ink
            // cannot drown its loss.
            const auto strip = [&](const std::string& file) {
                zpdfRun("pdftoppm -r 100 -f 1 -l 1 -x 90 -y 500 -W 450 -H 70 '" + file + "' > '" + path("strip.ppm") +
                        "'");
                return vmrReadNetpbm(vmrReadFile(path("strip.ppm")));
            };
            const InkVerdict line = inkMatch(strip(out + "/" + name + ".pdf"), strip(pdf), 2);
            EXPECT_GE(line.ratio, 0.9);
            EXPECT_LE(line.ratio, 1.1);
            if (type[4] == 'A') {
                int status = -1;
                const std::string verdict = zpdfPreflightA1b(out + "/" + name + ".pdf", &status);
                EXPECT_EQ(0, status) << verdict;
            }
        }
        ASSERT_EQ(0, run({"-pdfin", "-PNG", pdf}, &console)) << console;
        zpdfRun("pngtopnm '" + path(name + ".1.1.png") + "' > '" + path("ours.ppm") + "'");
        expectDrawnAsTheInput(vmrReadNetpbm(vmrReadFile(path("ours.ppm"))));
        ASSERT_EQ(0, run({"-pdfin", "-AFP", pdf}, &console)) << console;
        EXPECT_THAT(console, HasSubstr("(the text layer of a scanned page), the first on page 1, are not written"))
            << console;
        EXPECT_THAT(console, HasSubstr("W041: ")) << console;
    }
}

// An outline whose entries point to pages a page range leaves out: the
// file has the pages asked for, each entry that points to one of them on
// its page as the file numbers it, and the children of an entry whose page
// is not written in its place. PDF/A the same.
TEST_F(PdfMakersTest, AnOutlineKeepsTheEntriesOfThePagesWritten)
{
    vmrPdfSpec spec;
    spec.pages = {"", "", "", ""};
    for (size_t i = 0; i < spec.pages.size(); ++i)
        spec.pages[i] = "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET";
    const int o = vmrPdfFirstExtra(4); // the outline root; the font after the entries
    auto ref = [&](int i) { return std::to_string(o + i) + " 0 R"; };
    auto page = [](int n) { return std::to_string(1 + 2 * n) + " 0 R"; };
    spec.page = "/Resources << /Font << /F1 " + ref(6) + " >> >>";
    spec.catalog = "/Outlines " + ref(0);
    spec.extra = {
        "<< /Type /Outlines /First " + ref(1) + " /Last " + ref(3) + " /Count 5 >>",
        "<< /Title (One) /Parent " + ref(0) + " /Next " + ref(3) + " /First " + ref(2) + " /Last " + ref(2) +
            " /Count 1 /Dest [" + page(1) + " /Fit] >>",
        "<< /Title (One.Two) /Parent " + ref(1) + " /Dest [" + page(2) + " /Fit] >>",
        "<< /Title (Four) /Parent " + ref(0) + " /Prev " + ref(1) + " /First " + ref(4) + " /Last " + ref(5) +
            " /Count 2 /Dest [" + page(4) + " /Fit] >>",
        "<< /Title (Four.Three) /Parent " + ref(3) + " /Next " + ref(5) + " /Dest [" + page(3) + " /Fit] >>",
        "<< /Title (Four.One) /Parent " + ref(3) + " /Prev " + ref(4) + " /Dest [" + page(1) + " /Fit] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    const std::string bytes = vmrPdf(spec);
    const std::string pdf = path("marks.pdf");
    vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // "title>page" of each entry, children in brackets, as qpdf reads them.
    const auto outline = [&](const std::string& file) {
        zpdfRun("qpdf --json --json-key=outlines '" + file + "' > '" + path("outline.json") + "'");
        return zpdfRun("/usr/bin/python3 -c 'import json, sys\n"
                       "def walk(es): return \" \".join(e[\"title\"] + \">\" + str(e[\"destpageposfrom1\"]) + "
                       "(\" [\" + walk(e[\"kids\"]) + \"]\" if e[\"kids\"] else \"\") for e in es)\n"
                       "print(walk(json.load(open(sys.argv[1]))[\"outlines\"]), end=\"\")' '" +
                       path("outline.json") + "'");
    };
    ASSERT_EQ("One>1 [One.Two>2] Four>4 [Four.Three>3 Four.One>1]", outline(pdf)) << "the fixture";
    const struct {
        const char* range;
        int pages;
        const char* entries;
    } cases[] = {
        {"-pp:1-4", 4, "One>1 [One.Two>2] Four>4 [Four.Three>3 Four.One>1]"},
        {"-pp:2-4", 3, "One.Two>1 Four>3 [Four.Three>2]"},
        {"-pp:1-2", 2, "One>1 [One.Two>2] Four.One>1"},
        {"-pp:3-3", 1, "Four.Three>1"},
    };
    for (const char* type : {"-PDF", "-PDFA:B"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(type) + " " + c.range);
            const std::string out = path("out");
            zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
            std::string console;
            ASSERT_EQ(0, run({"-pdfin", type, c.range, "-op:" + out, pdf}, &console)) << console;
            EXPECT_THAT(zpdfRun("pdfinfo '" + out + "/marks.pdf'"),
                        ::testing::ContainsRegex("Pages: +" + std::to_string(c.pages) + "\n"));
            EXPECT_EQ(c.entries, outline(out + "/marks.pdf"));
        }
}

// What a run goes past is never an error with exit 0: a picture declared
// far larger than its data (100000 x 100000 pels in 23 bytes) is left out
// with a numbered warning by the outputs that draw pictures, and a Type 3 font drawn in colour (an emoji
// font: its glyph a picture, no mask to measure) keeps its text and its
// drawing without a message. Every output keeps the page's text.
TEST_F(PdfMakersTest, WhatARunGoesPastIsNeverAnErrorMessage)
{
    writeIni("Resolution=100\n");
    const int first = vmrPdfFirstExtra(1);
    const std::string font = "/F1 " + std::to_string(first) + " 0 R";
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    // 2000 zero bytes, deflated.
    const std::string bomb("\x78\x9c\x63\x60\x18\x05\xa3\x60\x14\x8c\x82\x51\x30\x0a\x46\xc1\x50\x07\x00\x07\xd0\x00\x01",
                           23);
    const std::string glyph = "1000 0 d0 q 800 0 0 800 100 0 cm BI /W 2 /H 2 /BPC 8 /CS /RGB ID \xff\x01\x01\x01\xff"
                              "\x01\x01\x01\xff\x20\x20\x20 EI Q";
    const std::string smile = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /E def 1 "
                              "begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <41> <D83DDE00> "
                              "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    const struct {
        const char* what;
        std::string content, resources;
        std::vector<std::string> extra;
        const char* warning; // the console's warning, or none
    } cases[] = {
        {"a picture bomb",
         "BT /F1 12 Tf 72 700 Td (Text beside a picture) Tj ET q 200 0 0 200 72 400 cm /Im1 Do Q",
         "/Font << " + font + " >> /XObject << /Im1 " + std::to_string(first + 1) + " 0 R >>",
         {helvetica,
          "<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
          "/Filter /FlateDecode /Length 23 >>\nstream\n" +
              bomb + "\nendstream"},
         "W029"},
        {"an emoji font",
         "BT /F1 12 Tf 72 700 Td (Smile ) Tj /F2 24 Tf (A) Tj /F1 12 Tf ( after the smile) Tj ET",
         "/Font << " + font + " /F2 " + std::to_string(first + 1) + " 0 R >>",
         {helvetica,
          "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << "
          "/smile " + std::to_string(first + 2) + " 0 R >> /Encoding << /Type /Encoding /Differences [65 /smile] >> "
          "/FirstChar 65 /LastChar 65 /Widths [1000] /ToUnicode " + std::to_string(first + 3) + " 0 R "
          "/Resources << >> >>",
          vmrPdfStream(glyph), vmrPdfStream(smile)},
         nullptr},
    };
    const std::regex errorMessage("(^|\n)E[0-9]{3}:");
    for (const auto& c : cases) {
        vmrPdfSpec spec;
        spec.pages = {c.content};
        spec.page = "/Resources << " + c.resources + " >>";
        spec.extra = c.extra;
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path("past.pdf");
        vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        const std::string expected = pdftotext(pdf, "past.expected");
        for (const char* type : {"-ASCII", "-PDF", "-PNG", "-AFP"}) {
            SCOPED_TRACE(std::string(c.what) + " " + type);
            const std::string out = path("out");
            std::string console;
            ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << console;
            EXPECT_FALSE(std::regex_search(console, errorMessage)) << console;
            // Text output writes no pictures and reads none: nothing is left out.
            if (c.warning != nullptr && std::string(type) != "-ASCII")
                EXPECT_THAT(console, HasSubstr(c.warning));
            if (c.warning != nullptr && std::string(type) == "-ASCII")
                EXPECT_THAT(console, ::testing::Not(HasSubstr(c.warning)));
            if (std::string(type) == "-ASCII")
                expectSameWords(expected, out + "/past.txt");
            if (std::string(type) == "-PDF")
                expectSameWords(expected, pdftotext(out + "/past.pdf", "past.actual"));
            if (std::string(type) == "-PNG" && c.warning == nullptr) {
                // The colour glyph is drawn as pdftoppm draws it (in grey,
                // as the PNG is).
                zpdfRun("pdftoppm -r 100 -gray '" + pdf + "' > '" + path("theirs.ppm") + "'; pngtopnm '" + out +
                        "/past.1.1.png' > '" + path("ours.ppm") + "'");
                const InkVerdict v = inkMatch(vmrReadNetpbm(vmrReadFile(path("ours.ppm"))),
                                              vmrReadNetpbm(vmrReadFile(path("theirs.ppm"))), 2);
                EXPECT_GE(v.ratio, 0.9);
                EXPECT_LE(v.ratio, 1.1);
                EXPECT_LE(v.unmatched, 0.01);
            }
        }
    }
}

// A run that begins with its own blank right where the run before ends
// reads with that one blank, as pdftotext reads the line, however much
// wider the font's letters are than the text's cells; so do runs raised
// into their line, and runs after one of several words under word spacing
// (ReportLab's justified lines), whether that run ends in a blank or not.
TEST_F(PdfMakersTest, RunsSetOneAfterAnotherKeepTheBlanksOfTheirLine)
{
    const char* const cases[] = {
        "BT /F1 12 Tf 72 700 Td (Hello) Tj (2) Tj ( world) Tj ET",
        "BT /F1 12 Tf 72 700 Td (word x ) Tj 5 Ts /F1 7 Tf (2) Tj 0 Ts /F1 12 Tf ( y word) Tj ET",
        "BT /F1 12 Tf 72 700 Td (A footnote) Tj 5 Ts /F1 8 Tf (1) Tj 0 Ts /F1 12 Tf ( follows here) Tj ET",
        "BT /F1 10 Tf 72 700 Td 1 Tw (see note) Tj (a b) Tj ( then more) Tj ET",
        ("BT /F1 10 Tf 72 700 Td 0.6 Tw (with a note) Tj /F1 8 Tf 5 Ts (1 a) Tj /F1 10 Tf 0 Ts ( set in it and ) Tj "
         "(a change of font) Tj ET"),
    };
    for (const char* content : cases) {
        SCOPED_TRACE(content);
        vmrPdfSpec spec;
        spec.pages = {content};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
        const std::string bytes = vmrPdf(spec);
        vmrWriteFile(path("runs.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        std::remove(path("runs.txt").c_str());
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("runs.pdf")}));
        const auto firstLine = [](const std::string& text) {
            std::istringstream lines(text);
            std::string line;
            while (std::getline(lines, line)) {
                const size_t from = line.find_first_not_of(' ');
                if (from != std::string::npos)
                    return line.substr(from, line.find_last_not_of(' ') + 1 - from);
            }
            return std::string();
        };
        EXPECT_EQ(firstLine(vmrReadFile(pdftotext(path("runs.pdf"), "runs.expected"))),
                  firstLine(vmrReadFile(path("runs.txt"))));
    }
}

// Letters a TJ array kerns or moves apart inside a word, and dot leaders
// set one dot a string right after their term (as FOP sets them), keep
// their words through AFP output: read back as text and through PDF output
// as pdftotext reads the input, in a standard font without widths (written
// as runs in a resident font of other widths), with widths (placed letter
// by letter), and in Times and Courier; a word space below nothing is
// written, never a failed document.
TEST_F(PdfMakersTest, KernedWordsAndLeadersKeepTheirWordsThroughAfpOutput)
{
    // Leaders right after a term, in Helvetica at 11 points: "Introduction"
    // ends 57.475 points on, "Getting started with the system" 151.008.
    const auto leader = [](const char* term, double end) {
        std::string line = std::string("/F1 11 Tf 1 0 0 1 72 700 Tm (") + term + ") Tj ";
        for (int i = 0; i < 20; ++i)
            line += "1 0 0 1 " + std::to_string(72 + end + i * 3.058) + " 700 Tm (.) Tj ";
        return line + "1 0 0 1 300 700 Tm (12) Tj";
    };
    const std::string contents[] = {
        "72 700 Td [(Ker)20(ned)] TJ ( text) Tj",
        "72 700 Td [(Ker)-80(ned)] TJ ( text) Tj",
        "72 700 Td [(K)20(e)-30(r)20(ned)-300(text)] TJ",
        "72 700 Td [(Ker)-200(ned)] TJ ( apart) Tj",
        // Letters kerned closer by just a fifth of their size.
        "72 700 Td [(Ker)200(ned)] TJ ( text) Tj",
        // Closer by a third of their size (readers join letters set back
        // by up to half of it).
        "72 700 Td [(Ker)300(ned)] TJ ( text) Tj",
        // Letters kerned closer by more than a tenth of their size, as a
        // "T" and an "o" are.
        "72 700 Td [(Ker)120(ned)] TJ ( text) Tj",
        "72 700 Td [(T)150(oday)] TJ ( text) Tj",
        // A word gap of a quarter of the size at 6 points (5 units of the
        // page, half a cell of a reader that knows no widths), and a gap
        // after an empty string that opens the array, as cairo writes its
        // arrays.
        "72 700 Td /F1 6 Tf [(Ker)-250(ned)] TJ ( text) Tj",
        "72 700 Td [(a different )] TJ [()-8(figure)] TJ",
        // Letters set back by more than half their size (a word apart for
        // readers), and apart by just a tenth of it at 6 points (one word):
        // placed by the font's widths, not by the input's.
        "72 700 Td [(Ker)520(ned)] TJ ( text) Tj",
        "72 700 Td /F1 6 Tf [(Ker)-100(ned)] TJ ( text) Tj",
        // Word spacing that sets a word back over its blank, plain and on a
        // condensed line (where it is scaled too).
        "72 700 Td -5 Tw (Tight words here) Tj",
        "72 700 Td 70 Tz -1 Tc -2 Tw (Tight words here) Tj",
        leader("Introduction", 57.475),
        leader("Getting started with the system", 151.008),
        // Large letters set back by four tenths of their size and more
        // (their AFP font's metrics not at hand: judged by the widths of
        // the font standing in for it), and a heading letter-spaced by a
        // quarter of its size.
        "72 700 Td /F1 24 Tf [(Ker)400(ned)] TJ ( text) Tj",
        "72 700 Td /F1 24 Tf [(Ker)450(ned)] TJ ( text) Tj",
        // Set back, or apart, by just half their size: whole units of the
        // page put such a move on either side of the half by the last bit
        // of a reader's arithmetic.
        "72 700 Td /F1 24 Tf [(Ker)500(ned)] TJ ( text) Tj",
        "72 700 Td /F1 24 Tf [(Ker)-500(ned)] TJ ( text) Tj",
        "72 700 Td /F1 12 Tf 3 Tc (TECHNICAL) Tj",
    };
    const std::string widths = helveticaWidths();
    const std::string fonts[] = {
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 "
        "/Widths [" + widths + "] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
    };
    // The words, without the page line of our text output.
    const auto wordsOf = [](const std::string& text) {
        std::istringstream lines(text);
        std::string all, line, one;
        while (std::getline(lines, line)) {
            if (line.find("- Page ") != std::string::npos)
                continue;
            std::istringstream in(line);
            while (in >> one)
                all += (all.empty() ? "" : " ") + one;
        }
        return all;
    };
    mkdir(path("out").c_str(), 0755);
    for (const std::string& font : fonts) {
        for (const std::string& content : contents) {
            SCOPED_TRACE(font + " " + content);
            // The leaders are placed by Helvetica's widths.
            if (content.find("11 Tf") != std::string::npos && font.find("Helvetica") == std::string::npos)
                continue;
            // Letters placed one by one by the input's widths stand at
            // whole units of the page, which put a move of just over half
            // the size on either side of it.
            if (content.find(")520(") != std::string::npos && font.find("/Widths") != std::string::npos)
                continue;
            vmrPdfSpec spec;
            spec.pages = {"BT /F1 10 Tf " + content + " ET"};
            spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
            spec.extra = {font};
            const std::string bytes = vmrPdf(spec);
            vmrWriteFile(path("kern.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
            // A blank below nothing is written as none: its letters all
            // there, whether a reader takes the blank or not.
            const bool blankBelowNothing = content.find(" Tw ") != std::string::npos;
            const auto judged = [&](std::string words) {
                if (blankBelowNothing)
                    words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
                return words;
            };
            const std::string expected = judged(wordsOf(zpdfRun("pdftotext '" + path("kern.pdf") + "' -")));
            for (const char* stale : {"afp/kern.afp", "afp/kern.rgp", "afp/kern.txt", "out/kern.pdf"})
                std::remove(path(stale).c_str());
            EXPECT_EQ(expected, judged(wordsOf(afpReadBack(path("kern.pdf"), "kern")))) << "AFP read back";
            std::vector<std::string> args = {"-PDF", "-op:" + path("out"), path("afp/kern.afp")};
            if (!vmrReadFile(path("afp/kern.rgp")).empty())
                args.insert(args.begin(), "-rf:" + path("afp/kern.rgp"));
            ASSERT_EQ(0, run(args));
            EXPECT_EQ(expected, judged(wordsOf(zpdfRun("pdftotext '" + path("out/kern.pdf") + "' -"))))
                << "AFP to PDF";
        }
    }
}

// Fonts the page does not embed, drawn by a stand-in, whose Widths array
// stops short of the codes shown, so that their glyphs stand on one another
// at no width (Helvetica, Times, a TrueType font not embedded):
// PDF and PDF/A output set each glyph where the input's widths put it, as
// pdftoppm draws the input, each glyph as wide as the stand-in draws it.
// Each word was narrowed to its width instead (a fifth of the ink
// unmatched).
TEST_F(PdfMakersTest, StandInsSetEachGlyphWhereTheInputsWidthsPutIt)
{
    std::vector<std::string> helvetica;
    {
        std::istringstream in(helveticaWidths());
        std::string w;
        while (in >> w)
            helvetica.push_back(w);
    }
    const auto widths = [&](int count, const std::function<std::string(size_t)>& width) {
        std::string array;
        for (int i = 0; i < count; ++i)
            array += " " + width(static_cast<size_t>(i));
        return " /FirstChar 32 /LastChar " + std::to_string(31 + count) + " /Widths [" + array + " ]";
    };
    const auto helv = [&](size_t i) { return helvetica[i]; };
    const int font = vmrPdfFirstExtra(1);
    const std::string descriptor = " /FontDescriptor " + std::to_string(font + 1) + " 0 R";
    const struct {
        const char* name;
        std::string font;
    } rows[] = {
        {"helvetica", "/Subtype /Type1 /BaseFont /Helvetica" + widths(69, helv)},
        {"times", "/Subtype /Type1 /BaseFont /Times-Roman" + widths(69, helv)},
        {"truetype", "/Subtype /TrueType /BaseFont /Arial" + widths(69, helv) + descriptor},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vmrPdfSpec spec;
        spec.pages = {"BT /F1 18 Tf 50 700 Td (Typesetting quality matters) Tj 0 -40 Td (Helvetica with its widths "
                      "wrong) Tj 0 -40 Td (The quick brown fox jumps over lazy dogs) Tj ET"};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
        spec.extra = {"<< /Type /Font " + row.font + " /Encoding /WinAnsiEncoding >>",
                      "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontBBox [-665 -325 2000 1006] "
                      "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>"};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path(std::string(row.name) + ".pdf");
        ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        for (const char* type : {"-PDF", "-PDFA:B"}) {
            SCOPED_TRACE(type);
            std::string console;
            ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << console;
            const std::string ours = path("out/") + row.name + ".pdf";
            const InkVerdict v = firstPagesInk(ours, pdf, 100, folder());
            EXPECT_LE(v.unmatched, 0.025);
            if (std::string(type) == "-PDFA:B") {
                // The stand-in PDF/A embeds draws its strokes a weight of
                // its own: only the places of the glyphs are judged there.
                expectValidPdfA(ours);
                continue;
            }
            EXPECT_GE(v.ratio, 0.95);
            EXPECT_LE(v.ratio, 1.05);
            EXPECT_LE(v.unmatched, 0.01);
        }
    }
}

// Fonts the page names but does not embed, whose Widths array sets their
// letters wider or narrower than the stand-in's (every width 900 or 400, a
// width a letter, a short array with and without MissingWidth, Times,
// Courier, a TrueType font, a symbolic one, a line spaced by Tc, Tw and Tz):
// PDF, PDF/UA and PDF/A output draw each letter where pdftoppm draws the
// input's, of the stand-in's shape (narrower as a whole where viewers draw
// a font without descriptor so), and pdftotext reads the words and gaps of
// the input; PDF/A stays valid. Each word was fitted to its width by
// horizontal scaling (ink 1.88, a third of it unmatched, on the 900 page).
// PDF/A embeds for Helvetica, Times and Courier the Type 1 programs viewers
// draw them with, their glyphs advancing by the input's widths: Liberation
// drew Courier half as heavy again and Times Italic 1.16 times.
TEST_F(PdfMakersTest, StandInsAreWrittenWithTheInputsWidths)
{
    const auto widths = [](int count, const std::function<int(int)>& width) {
        std::string array;
        for (int i = 0; i < count; ++i)
            array += " " + std::to_string(width(i));
        return " /FirstChar 32 /LastChar " + std::to_string(31 + count) + " /Widths [" + array + " ]";
    };
    const int font = vmrPdfFirstExtra(1);
    const std::string descriptor = " /FontDescriptor " + std::to_string(font + 1) + " 0 R";
    const std::string lines = "BT /F1 18 Tf 50 700 Td (Typesetting quality matters) Tj 0 -40 Td (Widths of its own, "
                              "wrong) Tj 0 -40 Td (The quick brown fox jumps over lazy dogs.) Tj ET";
    const std::string spaced = "BT /F1 14 Tf 50 700 Td 2 Tc (Letter spaced line here) Tj 0 -30 Td 0 Tc 8 Tw (Word "
                               "spaced line here) Tj 0 -30 Td 0 Tw 70 Tz (Condensed line of text) Tj 0 -30 Td 130 Tz "
                               "1 Tc 3 Tw (Wide spaced words) Tj ET";
    const struct {
        const char* name;
        std::string font;
        int flags; // of the descriptor; 0 for none
        const std::string& content;
        // How far PDF/A's ink may lie from 1 (0.1 in the other outputs).
        double pdfaReach = 0.1;
    } rows[] = {
        {"helvetica900", "/Subtype /Type1 /BaseFont /Helvetica" + widths(95, [](int) { return 900; }), 0, lines},
        {"helvetica400", "/Subtype /Type1 /BaseFont /Helvetica" + widths(95, [](int) { return 400; }), 0, lines},
        {"helveticaEach", "/Subtype /Type1 /BaseFont /Helvetica" + widths(95, [](int i) { return 300 + i * 37 % 600; }),
         0, lines},
        {"helveticaShort", "/Subtype /Type1 /BaseFont /Helvetica" + widths(70, [](int) { return 700; }), 0, lines},
        {"helveticaMissing", "/Subtype /Type1 /BaseFont /Helvetica" + widths(70, [](int) { return 700; }) + descriptor,
         32, lines},
        {"times", "/Subtype /Type1 /BaseFont /Times-Bold" + widths(95, [](int) { return 900; }), 0, lines},
        {"times-italic", "/Subtype /Type1 /BaseFont /Times-Italic", 0, lines},
        {"helvetica-bold", "/Subtype /Type1 /BaseFont /Helvetica-Bold" + widths(95, [](int) { return 900; }), 0,
         lines},
        // PDF/A embeds Nimbus Mono PS, which pdftoppm draws a Courier of
        // no widths with; one of widths it draws in TeX Gyre Cursor where
        // that is installed, lighter. Liberation Mono inked 1.54 and 1.84.
        {"courier-named", "/Subtype /Type1 /BaseFont /Courier", 0, lines},
        {"courier", "/Subtype /Type1 /BaseFont /Courier" + widths(95, [](int) { return 900; }), 0, lines, 0.25},
        {"courier-oblique", "/Subtype /Type1 /BaseFont /Courier-Oblique" + widths(95, [](int) { return 700; }), 0,
         lines, 0.25},
        {"truetype", "/Subtype /TrueType /BaseFont /Arial" + widths(95, [](int i) { return 450 + i % 7 * 40; }) +
                         descriptor, 32, lines},
        {"symbolic", "/Subtype /TrueType /BaseFont /Arial" + widths(95, [](int) { return 800; }) + descriptor, 4,
         lines},
        {"spaced900", "/Subtype /Type1 /BaseFont /Helvetica" + widths(95, [](int) { return 900; }), 0, spaced},
        {"spaced450", "/Subtype /Type1 /BaseFont /Helvetica" + widths(95, [](int) { return 450; }), 0, spaced},
    };
    const auto layout = [](const std::string& pdf) { return zpdfRun("pdftotext -layout '" + pdf + "' -"); };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        vmrPdfSpec spec;
        spec.pages = {row.content};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
        const bool symbolic = row.flags == 4;
        spec.extra = {"<< /Type /Font " + row.font + (symbolic ? "" : " /Encoding /WinAnsiEncoding") + " >>",
                      "<< /Type /FontDescriptor /FontName /Arial /Flags " + std::to_string(row.flags) +
                          " /FontBBox [-665 -325 2000 1006] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 "
                          "/StemV 80 /MissingWidth 600 >>"};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path(std::string(row.name) + ".pdf");
        ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        for (const char* type : {"-PDF", "-PDFUA", "-PDFA:B"}) {
            SCOPED_TRACE(type);
            const bool pdfa = std::string(type) == "-PDFA:B";
            std::string console;
            ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << console;
            const std::string ours = path("out/") + row.name + ".pdf";
            const InkVerdict v = firstPagesInk(ours, pdf, 150, folder());
            const double reach = pdfa ? row.pdfaReach : 0.1;
            EXPECT_GE(v.ratio, 1 - reach);
            EXPECT_LE(v.ratio, 1 + reach);
            EXPECT_LE(v.unmatched, 0.01);
            EXPECT_EQ(layout(pdf), layout(ours));
            if (pdfa)
                expectValidPdfA(ours);
        }
    }
}

// An embedded program FreeType cannot read (a Type 1 header over bytes that
// decrypt to nothing, a TrueType table directory over nothing, as a simple
// and as a composite font) travels with AFP output neither as itself nor as
// a TrueType font: W037 names it, and its text goes in the substitute, read
// back as the input reads. Each font is flagged as of fixed pitch, as FOP
// flags its TrueType fonts, but its widths differ: its substitute is not
// the resident Courier.
TEST_F(PdfMakersTest, AnEmbeddedProgramThatCannotBeConvertedIsNamedAndItsTextKept)
{
    std::string type1 = "%!PS-AdobeFont-1.0: Junk 001\n/FontName /Junk def\ncurrentfile eexec\n";
    for (int i = 0; i < 1024; ++i)
        type1 += static_cast<char>(i & 0xFF);
    type1 += "\ncleartomark\n";
    // Four tables, each said to lie beyond the end of the file.
    std::string trueType("\0\1\0\0\0\4\0\x40\0\2\0\0", 12);
    for (const char* tag : {"glyf", "head", "loca", "maxp"})
        trueType += std::string(tag) + std::string("\0\0\0\0\0\1\0\0\0\0\1\0", 12);
    std::string widths;
    for (int code = 32; code <= 126; ++code)
        widths += code % 2 != 0 ? " 600" : " 278";
    const int font = vmrPdfFirstExtra(1);
    const std::string descriptor = " /FontDescriptor " + std::to_string(font + 1) + " 0 R";
    // CIDs are the letters' ASCII codes.
    const std::string toUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n/CMapName /Junk-UCS def "
                                  "/CMapType 2 def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n1 beginbfrange "
                                  "<0020> <007E> <0020> endbfrange\nendcmap CMapName currentdict /CMap defineresource pop "
                                  "end end\n";
    const struct {
        const char* what;
        const char* file;
        std::string program;
        std::string lengths;
        std::vector<std::string> fonts; // the font and its further objects
        const char* shown;
    } programs[] = {
        {"Type 1", "FontFile", type1, " /Length1 60 /Length2 1024 /Length3 13",
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Junk /FirstChar 32 /LastChar 126 /Widths [" + widths +
          " ] /Encoding /WinAnsiEncoding" + descriptor + " >>"},
         "(Hello junk)"},
        {"TrueType", "FontFile2", trueType, " /Length1 " + std::to_string(trueType.size()),
         {"<< /Type /Font /Subtype /TrueType /BaseFont /Junk /FirstChar 32 /LastChar 126 /Widths [" + widths +
          " ] /Encoding /WinAnsiEncoding" + descriptor + " >>"},
         "(Hello junk)"},
        {"composite TrueType", "FontFile2", trueType, " /Length1 " + std::to_string(trueType.size()),
         {"<< /Type /Font /Subtype /Type0 /BaseFont /Junk /Encoding /Identity-H /DescendantFonts [" +
              std::to_string(font + 3) + " 0 R] /ToUnicode " + std::to_string(font + 4) + " 0 R >>",
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Junk /CIDSystemInfo << /Registry (Adobe) /Ordering "
          "(Identity) /Supplement 0 >>" +
              descriptor + " /DW 500 /W [32 [" + widths + "]] >>",
          "<< /Length " + std::to_string(toUnicode.size()) + " >>\nstream\n" + toUnicode + "\nendstream"},
         "<00480065006C006C006F0020006A0075006E006B>"},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.what);
        vmrPdfSpec spec;
        spec.pages = {std::string("BT /F1 24 Tf 72 700 Td ") + p.shown + " Tj ET"};
        spec.page = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
        spec.extra = {p.fonts.front(),
                      std::string("<< /Type /FontDescriptor /FontName /Junk /Flags 33 /FontBBox [0 -200 1000 800] "
                                  "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /") +
                          p.file + " " + std::to_string(font + 2) + " 0 R >>",
                      "<< /Length " + std::to_string(p.program.size()) + p.lengths + " >>\nstream\n" + p.program +
                          "\nendstream"};
        spec.extra.insert(spec.extra.end(), p.fonts.begin() + 1, p.fonts.end());
        const std::string bytes = vmrPdf(spec);
        vmrWriteFile(path("junk.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        zpdfRun("rm -rf '" + path("afp") + "'");
        mkdir(path("afp").c_str(), 0755);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("junk.pdf")}, &console));
        EXPECT_THAT(console, HasSubstr("W037: The font program Junk of font Junk cannot be carried")) << console;
        // Courier's character sets are "CZ4...".
        EXPECT_EQ(std::string::npos, vmrReadFile(path("afp/junk.afp")).find("\xC3\xE9\xF4")) << "a resident Courier";
        EXPECT_THAT(afpReadBack(path("junk.pdf"), "junk"), HasSubstr("Hello junk"));
    }
}

namespace {

// A page whose fonts /F0, /F1 ... (Italic0, Italic1 ... with the widths of
// 'a' to 'z') embed the given CFF programs, each stream deflated when it is
// larger than a megabyte.
std::string pdfOfCffPrograms(const std::vector<std::string>& programs, const std::string& content,
                             const std::vector<int>& letterWidths = {})
{
    vmrPdfSpec spec;
    std::string fonts;
    for (size_t i = 0; i < programs.size(); ++i) {
        const int font = vmrPdfFirstExtra(1) + 3 * static_cast<int>(i);
        const std::string n = std::to_string(i);
        fonts += "/F" + n + " " + std::to_string(font) + " 0 R ";
        std::string widths;
        for (int k = 0; k < 26; ++k)
            widths += " " + std::to_string(i < letterWidths.size() ? letterWidths[i] : 500);
        spec.extra.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Italic" + n +
                             " /FirstChar 97 /LastChar 122 /Widths [" + widths +
                             " ] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(font + 1) + " 0 R >>");
        spec.extra.push_back("<< /Type /FontDescriptor /FontName /Italic" + n +
                             " /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 "
                             "/CapHeight 700 /StemV 80 /FontFile3 " + std::to_string(font + 2) + " 0 R >>");
        std::string data = programs[i], filter;
        if (data.size() > (1u << 20)) {
            uLongf size = compressBound(static_cast<uLong>(data.size()));
            std::string packed(size, '\0');
            compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), 9);
            packed.resize(size);
            data.swap(packed);
            filter = " /Filter /FlateDecode";
        }
        spec.extra.push_back("<< /Subtype /Type1C" + filter + " /Length " + std::to_string(data.size()) +
                             " >>\nstream\n" + data + "\nendstream");
    }
    spec.pages = {content};
    spec.page = "/Resources << /Font << " + fonts + ">> >>";
    return vmrPdf(spec);
}

// Copies of a small CFF program (Times-Italic, glyphs a b c d f i n x y),
// apart by three letters of their notice, each padded to `size` bytes
// (none: as they are).
std::vector<std::string> cffProgramCopies(int count, size_t size = 0)
{
    const std::string program =
        vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/../../fuzz/corpus/outline_truetype/gs-eqn-times-italic-subset.cff");
    const size_t notice = program.find("Design & Development");
    EXPECT_NE(std::string::npos, notice);
    std::vector<std::string> copies;
    for (int i = 0; i < count && notice != std::string::npos; ++i) {
        std::string own = program;
        own.replace(notice, 3, {char('A' + i / 676 % 26), char('A' + i / 26 % 26), char('A' + i % 26)});
        if (own.size() < size)
            own.resize(size, '\0');
        copies.push_back(own);
    }
    return copies;
}

// The names of the converted programs' containers ("VMROT...") of a
// resource group, in its order.
std::vector<std::string> convertedContainers(const std::string& read)
{
    const std::vector<unsigned char> group(read.begin(), read.end());
    std::vector<std::string> names;
    for (size_t at = 0; at + 17 <= group.size();) {
        EXPECT_EQ(0x5A, group[at]) << "at " << at;
        if (group[at] != 0x5A)
            break;
        const size_t length = static_cast<size_t>(group[at + 1]) << 8 | group[at + 2];
        if (group[at + 3] == 0xD3 && group[at + 4] == 0xA8 && group[at + 5] == 0xCE) {
            std::string name;
            for (size_t k = 0; k < 8; ++k) {
                const unsigned char c = group[at + 9 + k];
                name += c >= 0xF0 && c <= 0xF9 ? char('0' + c - 0xF0)
                        : c >= 0xC1 && c <= 0xC9 ? char('A' + c - 0xC1)
                        : c >= 0xD1 && c <= 0xD9 ? char('J' + c - 0xD1)
                        : c >= 0xE2 && c <= 0xE9 ? char('S' + c - 0xE2)
                                                 : '?';
            }
            if (name.compare(0, 5, "VMROT") == 0)
                names.push_back(name);
        }
        at += 1 + length;
    }
    return names;
}

} // namespace

// Each embedded program carried as a TrueType font has a container of its
// own in the resource group, past a thousand programs too: a name given
// twice left the later font out, its text mapped to the earlier one.
TEST_F(PdfMakersTest, EveryConvertedProgramHasAContainerOfItsOwn)
{
    const int programs = 1002;
    std::string shown = "BT 20 780 Td";
    for (int i = 0; i < programs; ++i)
        shown += " /F" + std::to_string(i) + " 10 Tf " + (i % 50 == 0 && i > 0 ? "-490 -14" : "10 0") + " Td (a) Tj";
    const std::string bytes = pdfOfCffPrograms(cffProgramCopies(programs), shown + " ET");
    vmrWriteFile(path("many.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    mkdir(path("afp").c_str(), 0755);
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("many.pdf")}, &console)) << console;
    const std::vector<std::string> names = convertedContainers(vmrReadFile(path("afp/many.rgp")));
    EXPECT_EQ(static_cast<size_t>(programs), names.size());
    EXPECT_EQ(static_cast<size_t>(programs), std::set<std::string>(names.begin(), names.end()).size());
}

// Two programs of one size and one std::hash are still two programs: the
// later gets a font of its own rather than the earlier's. The hash mixes
// each 8-byte word into its state by an exclusive or and an odd product,
// so two words that each flip the state's top bit cancel; the copy differs
// from the program so in two words of its notice.
TEST_F(PdfMakersTest, ProgramsOfOneDigestAreConvertedApart)
{
    const std::string program = cffProgramCopies(1).front();
    const size_t notice = program.find("Design & Development");
    ASSERT_NE(std::string::npos, notice);
    const size_t at = (notice + 7) / 8 * 8;
    const uint64_t mul = (uint64_t(0xc6a4a793) << 32) + 0x5bd1e995;
    uint64_t inverse = mul;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - mul * inverse;
    const auto mix = [&](uint64_t k) {
        const uint64_t v = k * mul;
        return (v ^ v >> 47) * mul;
    };
    const auto unmix = [&](uint64_t y) {
        const uint64_t v = y * inverse;
        return (v ^ v >> 47) * inverse;
    };
    std::string other = program;
    for (size_t word = at; word < at + 16; word += 8) {
        uint64_t k;
        std::memcpy(&k, program.data() + word, 8);
        k = unmix(mix(k) ^ (uint64_t(1) << 63));
        std::memcpy(&other[word], &k, 8);
    }
    ASSERT_NE(program, other);
    ASSERT_EQ(std::hash<std::string>()(program), std::hash<std::string>()(other));
    const std::string bytes =
        pdfOfCffPrograms({program, other}, "BT 72 700 Td /F0 20 Tf (a) Tj /F1 20 Tf (b) Tj ET");
    vmrWriteFile(path("two.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    mkdir(path("afp").c_str(), 0755);
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("two.pdf")}, &console)) << console;
    const std::vector<std::string> names = convertedContainers(vmrReadFile(path("afp/two.rgp")));
    EXPECT_EQ((std::vector<std::string>{"VMROT001", "VMROT002"}), names);
}

// Two fonts of one program that give its glyphs other widths have a
// converted font each: in one font, the later font's glyphs at their other
// advance were glyphs of their own at private code points, and its text
// read back from the print file as no letters at all.
TEST_F(PdfMakersTest, FontsOfOneProgramAndOtherWidthsAreConvertedApart)
{
    const std::string program = cffProgramCopies(1).front();
    const std::string bytes = pdfOfCffPrograms(
        {program, program}, "BT 72 700 Td /F0 20 Tf (dinx) Tj 0 -40 Td /F1 20 Tf (dinx) Tj ET", {500, 650});
    vmrWriteFile(path("widths.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    mkdir(path("afp").c_str(), 0755);
    mkdir(path("back").c_str(), 0755);
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("widths.pdf")}, &console)) << console;
    EXPECT_EQ((std::vector<std::string>{"VMROT001", "VMROT002"}),
              convertedContainers(vmrReadFile(path("afp/widths.rgp"))));
    ASSERT_EQ(0, run({"-PDF", "-op:" + path("back"), "-rf:" + path("afp/widths.rgp"), path("afp/widths.afp")},
                     &console))
        << console;
    EXPECT_EQ((std::vector<std::string>{"dinx", "dinx"}), zpdfSortedWords(vmrPdftotext(path("back/widths.pdf"))));
}

// A TrueType program without a name of its own (cairo's subsets have no
// name table) whose glyph cannot be carried (a CIDToGIDMap that points past
// its glyphs) is named in W037 by its font, and its text read back whole.
TEST_F(PdfMakersTest, AProgramWithoutANameIsNamedByItsFontWhenNotCarried)
{
    const std::string program =
        vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/../../fuzz/corpus/outline_truetype/cairo-dejavuserif-subset.ttf");
    ASSERT_FALSE(program.empty());
    vmrPdfSpec spec;
    const int font = vmrPdfFirstExtra(1);
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Far def\n"
                             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "1 beginbfchar <0001> <0061> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end";
    spec.extra = {"<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+DejaVuSerif /Encoding /Identity-H "
                  "/DescendantFonts [" + std::to_string(font + 1) + " 0 R] /ToUnicode " + std::to_string(font + 5) +
                      " 0 R >>",
                  "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+DejaVuSerif /CIDSystemInfo << /Registry "
                  "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " + std::to_string(font + 2) +
                      " 0 R /DW 600 /CIDToGIDMap " + std::to_string(font + 4) + " 0 R >>",
                  "<< /Type /FontDescriptor /FontName /ABCDEF+DejaVuSerif /Flags 32 /FontBBox [0 -200 1000 800] "
                  "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " +
                      std::to_string(font + 3) + " 0 R >>",
                  "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream",
                  vmrPdfStream(std::string("\x00\x00\xEA\x60", 4)), vmrPdfStream(cmap)};
    spec.pages = {"BT /F0 20 Tf 72 700 Td <00010001> Tj ET"};
    spec.page = "/Resources << /Font << /F0 " + std::to_string(font) + " 0 R >> >>";
    const std::string bytes = vmrPdf(spec);
    vmrWriteFile(path("far.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    mkdir(path("afp").c_str(), 0755);
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("far.pdf")}, &console)) << console;
    EXPECT_THAT(console, HasSubstr("W037: The font program DejaVuSerif of font DejaVuSerif cannot be carried"));
    std::vector<std::string> back = {"-ASCII", "-op:" + path("afp"), path("afp/far.afp")};
    if (!vmrReadFile(path("afp/far.rgp")).empty())
        back.insert(back.begin(), "-rf:" + path("afp/far.rgp"));
    ASSERT_EQ(0, run(back, &console)) << console;
    expectSameWords(pdftotext(path("far.pdf"), "far.expected"), path("afp/far.txt"));
}

// A letter beyond the basic plane (the mathematical italic x, U+1D465,
// that a ToUnicode map gives a glyph) travels in AFP output as itself, a
// pair of UTF-16 surrogates that the carried font maps to its glyph, alone
// and beside letters placed one by one: read back, the text holds it where
// pdftotext reads it in the input, not a private code point.
TEST_F(PdfMakersTest, LettersBeyondTheBasicPlaneTravelInAFPOutput)
{
    const std::string program = cffProgramCopies(1).front();
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Astral def\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "4 beginbfchar <61> <0061> <62> <0062> <6E> <006E> <78> <D835DC65> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end";
    const char* const contents[] = {"BT /F0 20 Tf 72 700 Td (anxb) Tj ET",
                                    "BT /F0 20 Tf 72 700 Td 3 Tc (anxxb) Tj ET"};
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        vmrPdfSpec spec;
        const int font = vmrPdfFirstExtra(1);
        std::string widths;
        for (int code = 32; code <= 122; ++code)
            widths += " 500";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Italic /FirstChar 32 /LastChar 122 /Widths [" +
                          widths + " ] /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(font + 1) +
                          " 0 R /ToUnicode " + std::to_string(font + 3) + " 0 R >>",
                      "<< /Type /FontDescriptor /FontName /Italic /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0 "
                      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 " +
                          std::to_string(font + 2) + " 0 R >>",
                      "<< /Subtype /Type1C /Length " + std::to_string(program.size()) + " >>\nstream\n" + program +
                          "\nendstream",
                      vmrPdfStream(cmap)};
        spec.pages = {content};
        spec.page = "/Resources << /Font << /F0 " + std::to_string(font) + " 0 R >> >>";
        const std::string bytes = vmrPdf(spec);
        vmrWriteFile(path("astral.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        const std::string expected = pdftotext(path("astral.pdf"), "astral.expected");
        ASSERT_THAT(vmrReadFile(expected), HasSubstr("\xF0\x9D\x91\xA5"));
        mkdir(path("afp").c_str(), 0755);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("astral.pdf")}, &console)) << console;
        std::remove(path("afp/astral.txt").c_str());
        ASSERT_EQ(0, run({"-rf:" + path("afp/astral.rgp"), "-ASCII", "-op:" + path("afp"), path("afp/astral.afp")},
                         &console))
            << console;
        expectSameWords(expected, path("afp/astral.txt"));
    }
}

// The runs of a word the input kerned inside its TJ array go on from the
// run before by the kern, back as well: the word ends where pdftotext finds
// it in the input, and the word after it stands apart (left out, eight kerns
// of 0.15 em moved the word's end 29 points on, over the next word).
TEST_F(PdfMakersTest, KernedWordsKeepTheirPlaceInAFPOutput)
{
    vmrPdfSpec spec;
    const int font = vmrPdfFirstExtra(1);
    spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    spec.pages = {"BT /F1 24 Tf 72 700 Td [(W)150(A)150(V)150(A)150(V)150(A)150(V)150(A)150(T)] TJ ( next) Tj ET"};
    spec.page = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
    const std::string bytes = vmrPdf(spec);
    vmrWriteFile(path("kerned.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // Each word and its horizontal extent, as pdftotext finds them.
    const auto words = [&](const std::string& pdf) {
        std::vector<std::pair<std::string, std::pair<double, double>>> found;
        const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)<");
        const std::string html = zpdfRun("pdftotext -bbox '" + pdf + "' -");
        for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
            found.push_back({(*it)[3].str(), {std::stod((*it)[1].str()), std::stod((*it)[2].str())}});
        return found;
    };
    const auto expected = words(path("kerned.pdf"));
    ASSERT_EQ(2u, expected.size());
    mkdir(path("afp").c_str(), 0755);
    mkdir(path("back").c_str(), 0755);
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("kerned.pdf")}, &console)) << console;
    ASSERT_EQ(0, run({"-PDF", "-op:" + path("back"), path("afp/kerned.afp")}, &console)) << console;
    const auto written = words(path("back/kerned.pdf"));
    ASSERT_EQ(expected.size(), written.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, written[i].first);
        EXPECT_NEAR(expected[i].second.first, written[i].second.first, 0.5) << expected[i].first;
        EXPECT_NEAR(expected[i].second.second, written[i].second.second, 0.5) << expected[i].first;
    }
}

// A word the input kerned inside its TJ array ("Ker", kerned by 0, 0.3 and
// 0.45 em closer, or just a tenth of an em apart, where the last bits of a
// reader's sums part the word or not, then "ned"), on upright, turned and
// upside-down lines, at 10 and 24 points, in Helvetica, in Helvetica with
// its widths (placed letter by letter; set back 0.6 em too, over the "r":
// a word apart for readers), and in an embedded TrueType font (placed
// letter by letter and measured by its program when read back; at 6 points
// too, where a letter set back by 0.45 em lands on the place of the letter
// before): text output, the AFP output read back as text, and the AFP
// written on as PDF read by pdftotext hold the words pdftotext reads in the
// input, page by page.
TEST_F(PdfMakersTest, KernedWordsOnTurnedLinesKeepTheirWordsInTextAndAfpOutput)
{
    struct Turn {
        const char* matrix;  // the text matrix's first four numbers
        const char* at;      // where its line starts
    };
    const Turn turns[] = {{"1 0 0 1", "72 700"}, {"0 1 -1 0", "300 300"}, {"-1 0 0 -1", "500 500"},
                          {"0 -1 1 0", "300 600"}};
    struct Font {
        std::string font;
        std::vector<int> kerns;
        std::vector<int> sizes;
        std::string program; // the TrueType program it embeds, if any
    };
    // DejaVu Sans's widths of the letters shown.
    std::string dejaVuWidths;
    const std::map<char, int> shown = {{' ', 318}, {'K', 656}, {'d', 635}, {'e', 615},
                                       {'n', 634}, {'r', 411}, {'t', 392}, {'x', 592}};
    for (char c = ' '; c <= 'x'; ++c)
        dejaVuWidths += (c == ' ' ? "" : " ") + std::to_string(shown.count(c) != 0 ? shown.at(c) : 0);
    const std::string dejaVu = vmrReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(dejaVu.empty());
    // Letters placed one by one and set back over the glyph before, past
    // its start, are left out (a reader of the AFP takes such a letter for
    // one written over the glyph before).
    const Font fonts[] = {
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", {0, 300, 450, -100},
         {10, 24}, ""},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126 "
         "/Widths [" + helveticaWidths() + "] >>",
         {0, 300, 600, -100},
         {10, 24},
         ""},
        {"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar "
         "120 /Widths [" + dejaVuWidths + "] /FontDescriptor %DESC% >>",
         {450, 500, -100},
         {6, 10, 24},
         dejaVu},
    };
    mkdir(path("afp").c_str(), 0755);
    mkdir(path("back").c_str(), 0755);
    for (const Font& font : fonts) {
        SCOPED_TRACE(font.font);
        std::vector<std::string> pages;
        for (const Turn& turn : turns)
            for (int size : font.sizes)
                for (int kern : font.kerns)
                    pages.push_back("BT /F1 " + std::to_string(size) + " Tf " + turn.matrix + " " + turn.at +
                                    " Tm [(Ker)" + std::to_string(kern) + "(ned)] TJ ( text) Tj ET");
        vmrPdfSpec spec;
        spec.pages = pages;
        const int first = vmrPdfFirstExtra(pages.size());
        spec.page = "/Resources << /Font << /F1 " + std::to_string(first) + " 0 R >> >>";
        spec.extra = {font.font};
        if (!font.program.empty()) {
            spec.extra[0].replace(spec.extra[0].find("%DESC%"), 6, std::to_string(first + 1) + " 0 R");
            spec.extra.push_back("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 "
                                 "1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 " +
                                 std::to_string(first + 2) + " 0 R >>");
            spec.extra.push_back("<< /Length " + std::to_string(font.program.size()) + " /Length1 " +
                                 std::to_string(font.program.size()) + " >>\nstream\n" + font.program +
                                 "\nendstream");
        }
        const std::string bytes = vmrPdf(spec);
        vmrWriteFile(path("turned.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        for (const char* stale : {"turned.txt", "afp/turned.afp", "afp/turned.rgp", "afp/turned.txt", "back/turned.pdf"})
            std::remove(path(stale).c_str());
        const std::string expected = pdftotext(path("turned.pdf"), "turned.expected");
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", path("turned.pdf")}));
        expectSameWords(expected, path("turned.txt"));
        afpReadBack(path("turned.pdf"), "turned");
        expectSameWords(expected, path("afp/turned.txt"));
        std::vector<std::string> args = {"-PDF", "-op:" + path("back"), path("afp/turned.afp")};
        if (!vmrReadFile(path("afp/turned.rgp")).empty())
            args.insert(args.begin(), "-rf:" + path("afp/turned.rgp"));
        ASSERT_EQ(0, run(args));
        expectSameWords(expected, pdftotext(path("back/turned.pdf"), "back.txt"));
    }
}

// A page of more fonts than AFP's 254 font local ids (the twelve standard
// faces of text at 48 sizes): a scale no entry of its font has is drawn at
// the closest one, and a font no entry has in the page's current font, said
// with W047 (it went silently); the words at a scale mapped before the
// table filled keep their extent.
TEST_F(PdfMakersTest, TextOfAPageOfMoreFontsThanLocalIdsIsWarnedOf)
{
    const char* faces[] = {"Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                           "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
                           "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};
    vmrPdfSpec spec;
    const int first = vmrPdfFirstExtra(1);
    std::string fonts;
    for (size_t f = 0; f < 12; ++f) {
        spec.extra.push_back(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + faces[f] +
                             " /Encoding /WinAnsiEncoding >>");
        fonts += " /F" + std::to_string(f + 1) + " " + std::to_string(first + static_cast<int>(f)) + " 0 R";
    }
    std::string page = "BT";
    auto word = [&page](int face, double size, int scale, int x, int y, const std::string& text) {
        char op[160];
        std::snprintf(op, sizeof op, " /F%d %.1f Tf %d Tz 1 0 0 1 %d %d Tm (%s) Tj", face, size, scale, x, y,
                      text.c_str());
        page += op;
    };
    for (int size = 0; size < 48; ++size) {
        for (int face = 0; face < 12; ++face)
            word(face + 1, 6 + 0.5 * size, 100, 20 + 95 * face, 1060 - 20 * size, "f" + std::to_string(face));
        if (size == 2)
            word(1, 10, 50, 1160, 1060, "half");
    }
    for (int i = 0; i < 3; ++i) {
        word(1, 10, 50, 1160, 1000 - 14 * i, "scaled" + std::to_string(i));
        word(1, 10, 150, 1160, 900 - 14 * i, "wide" + std::to_string(i));
    }
    spec.pages = {page + " ET"};
    spec.page = "/MediaBox [0 0 1250 1100] /Resources << /Font <<" + fonts + " >> >>";
    const std::string bytes = vmrPdf(spec);
    vmrWriteFile(path("fonts.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // The words at another scale and their horizontal extent, as pdftotext
    // finds them.
    const auto words = [&](const std::string& pdf) {
        std::map<std::string, std::pair<double, double>> found;
        const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">"
                              "(scaled[0-9]|wide[0-9]|half)<");
        const std::string html = zpdfRun("pdftotext -bbox '" + pdf + "' -");
        for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
            found[(*it)[3].str()] = {std::stod((*it)[1].str()), std::stod((*it)[2].str())};
        return found;
    };
    const auto expected = words(path("fonts.pdf"));
    ASSERT_EQ(7u, expected.size());
    mkdir(path("afp").c_str(), 0755);
    mkdir(path("back").c_str(), 0755);
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("fonts.pdf")}, &console)) << console;
    EXPECT_TRUE(std::regex_search(console, std::regex("W047: [0-9]+ text\\(s\\) of [^\n]*fonts.pdf, the first on "
                                                      "page 1, are drawn at another horizontal scale")))
        << console;
    ASSERT_EQ(0, run({"-PDF", "-op:" + path("back"), path("afp/fonts.afp")}, &console)) << console;
    const auto written = words(path("back/fonts.pdf"));
    for (const auto& w : expected) {
        SCOPED_TRACE(w.first);
        ASSERT_EQ(1u, written.count(w.first));
        EXPECT_NEAR(w.second.first, written.at(w.first).first, 1.0);
        if (w.first.compare(0, 4, "wide") != 0)
            EXPECT_NEAR(w.second.second, written.at(w.first).second, 1.0);
    }
}

// What the converted programs of a document hold together (their bytes and
// their glyphs) is bounded, 64 MB: a program past it is not converted, nor
// a glyph new to a program once it is reached. W037 gives the reason, and
// the text goes in the substitute, read back whole.
TEST_F(PdfMakersTest, ConvertedProgramsOfADocumentHoldBoundedTogether)
{
    // What the budget counts of a program beside its bytes.
    const size_t share = 24u << 10, budget = 64u << 20;
    const struct {
        const char* what;
        int programs;
        size_t size;
        std::string content;
        size_t containers;
    } cases[] = {
        // Four of 15 MB are held; the fifth is past the budget.
        {"five large programs", 5, 15u << 20,
         "BT 72 700 Td /F0 20 Tf (a) Tj /F1 20 Tf (b) Tj /F2 20 Tf (c) Tj /F3 20 Tf (d) Tj /F4 20 Tf (f) Tj ET", 4},
        // Four programs, read for letters they lack ('e'), fill the budget
        // but for 8 bytes: the first glyph passes it, the next program's
        // glyphs are refused, the first program's glyph is still shown.
        {"glyphs past the budget", 4, budget / 4 - share - 2,
         "BT 72 700 Td /F0 20 Tf (e) Tj /F1 20 Tf (e) Tj /F2 20 Tf (e) Tj /F3 20 Tf (e) Tj /F0 20 Tf (a) Tj "
         "/F1 20 Tf (an) Tj /F0 20 Tf (a) Tj ET",
         1},
    };
    const auto letters = [](const std::string& text) {
        std::string kept;
        for (char c : text)
            if (c >= 'a' && c <= 'z')
                kept += c;
        return kept;
    };
    // Converting programs of 15 MB takes half a minute under the
    // sanitizers, more on a loaded machine: the page's time limit is not
    // what is judged here.
    writeIni("PDFInputPageSeconds=900\n");
    mkdir(path("afp").c_str(), 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = pdfOfCffPrograms(cffProgramCopies(c.programs, c.size), c.content);
        vmrWriteFile(path("held.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), path("held.pdf")}, &console)) << console;
        EXPECT_EQ(c.containers, convertedContainers(vmrReadFile(path("afp/held.rgp"))).size());
        EXPECT_THAT(console, HasSubstr("W037: The font program Times-Italic of font "));
        EXPECT_THAT(console, HasSubstr(" cannot be carried in AFP output as a TrueType font (past the 64 MB a "
                                       "document's converted programs may hold)"));
        size_t warnings = 0;
        for (size_t at = console.find("W037"); at != std::string::npos; at = console.find("W037", at + 1))
            ++warnings;
        EXPECT_EQ(1u, warnings) << console;
        std::remove(path("afp/held.txt").c_str());
        ASSERT_EQ(0, run({"-rf:" + path("afp/held.rgp"), "-ASCII", "-op:" + path("afp"), path("afp/held.afp")}));
        EXPECT_THAT(letters(vmrReadFile(path("afp/held.txt"))),
                    HasSubstr(letters(zpdfRun("pdftotext '" + path("held.pdf") + "' -"))));
    }
}

// Text of a Type 3 font whose letters read as U+FFFD, in an encrypted
// input, whose procedures are not carried (a negative width: PDF output
// draws the glyph images they paint), keeps the lines' horizontal scaling
// and character spacing: the first page inks where pdftoppm inks the
// input's.
TEST_F(PdfMakersTest, Type3GlyphImagesKeepTheLinesSpacing)
{
    int status = 0;
    const std::string made = zpdfRun("/usr/bin/python3 '" + kSupport + "make-type3-book.py' --spaced --negative '" +
                                         path("clear.pdf") + "'",
                                     &status);
    ASSERT_EQ(0, exitOf(status)) << made;
    zpdfRun("qpdf --encrypt '' owner 256 -- '" + path("clear.pdf") + "' '" + path("spaced.pdf") + "'", &status);
    ASSERT_EQ(0, exitOf(status));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), path("spaced.pdf")}, &console)) << console;
    const std::string ours = path("out/spaced.pdf");
    // Drawn from the glyph images (that font's name), not the procedures.
    EXPECT_THAT(zpdfRun("pdffonts '" + ours + "'"), ::testing::ContainsRegex("\nT3G[^ ]* +Type 3")) << console;
    expectInkOfInput(ours, path("spaced.pdf"), path(""));
}

// A Type 3 font's text that shows codes without a glyph of their own (no
// name in its encoding, or beyond its widths) keeps its words and places
// in PDF and PDF/A output: the font is written of its own procedures, the
// codes beyond its widths advance by nothing as readers advance there (not
// by a blank), and PDF/A holds the .notdef procedure Preflight asks for.
TEST_F(PdfMakersTest, Type3CodesWithoutGlyphsKeepTheirLettersAndPlaces)
{
    const int font = vmrPdfFirstExtra(1);
    const std::string box = "600 0 d0 50 0 500 700 re f";
    vmrPdfSpec spec;
    spec.pages = {"BT /F1 20 Tf 72 700 Td (aa 0 aa {|} aa) Tj ET"};
    spec.page = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
    std::string widths;
    for (int c = 32; c <= 97; ++c)
        widths += c == 32 ? "300" : c == 97 ? " 600" : " 0";
    spec.extra = {"<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 600 700] "
                  "/FirstChar 32 /LastChar 97 /Widths [" + widths + "] /Encoding << /Differences [32 /space 97 /a] >> "
                  "/CharProcs << /a " + std::to_string(font + 1) + " 0 R /space " + std::to_string(font + 2) +
                      " 0 R >> >>",
                  vmrPdfStream(box), vmrPdfStream("300 0 d0")};
    const std::string bytes = vmrPdf(spec);
    vmrWriteFile(path("codes.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const std::string expected = pdftotext(path("codes.pdf"), "codes.expected");
    for (const char* type : {"-PDF", "-PDFA:B"}) {
        SCOPED_TRACE(type);
        zpdfRun("rm -rf '" + path("out") + "'; mkdir '" + path("out") + "'");
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", type, "-op:" + path("out"), path("codes.pdf")}, &console)) << console;
        const std::string ours = path("out/codes.pdf");
        EXPECT_THAT(zpdfRun("pdffonts '" + ours + "'"), ::testing::ContainsRegex("\nT3P[^ ]* +Type 3"));
        expectSameWords(expected, pdftotext(ours, "codes.actual"));
        // Where the last two boxes stand: as far from the first as in the input.
        const std::string bbox = "pdftotext -bbox '%s' - | grep -o 'xMin=\"[0-9.]*\"' | tail -1";
        char command[512];
        std::snprintf(command, sizeof command, bbox.c_str(), path("codes.pdf").c_str());
        const std::string theirs = zpdfRun(command);
        std::snprintf(command, sizeof command, bbox.c_str(), ours.c_str());
        EXPECT_EQ(theirs, zpdfRun(command));
        if (type[4] == 'A')
            expectValidPdfA(ours);
    }
}

namespace
{

// The sweep's pages of tests/support/make-sweep-pdfs.py, made once.
std::string& sweepFolder()
{
    static std::string folder;
    return folder;
}

class PdfSweepTest : public PdfMakersTest
{
public:
    static void SetUpTestSuite() { makeSuiteFiles("make-sweep-pdfs.py", "cidcff.pdf", sweepFolder()); }
    static std::string sweep(const char* name) { return sweepFolder() + "/" + name + ".pdf"; }
    // Page "page" of the sweep's file "name" written as PNG (or as one-bit
    // G4 TIFF) at "resolution" inks within "ratio" of pdftoppm's grey (or
    // -mono) picture of it, with at most "unmatched" of its ink unmatched.
    void expectPageInksAsThePeer(const char* name, int page, int resolution, bool oneBit, double ratio,
                                 double unmatched)
    {
        expectFileInksAsThePeer(sweep(name), name, page, resolution, oneBit, ratio, unmatched);
    }
    // The same of any PDF file.
    void expectFileInksAsThePeer(const std::string& file, const char* name, int page, int resolution, bool oneBit,
                                 double ratio, double unmatched)
    {
        SCOPED_TRACE(std::string(name) + " page " + std::to_string(page) + " at " + std::to_string(resolution) +
                     (oneBit ? " in one bit" : ""));
        writeIni("Resolution=" + std::to_string(resolution) + "\n");
        const std::string pdf = input(file, name), out = path("out");
        const std::string pages = std::to_string(page), dpi = std::to_string(resolution);
        zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", oneBit ? "-TIFF:G4" : "-PNG", "-pp:" + pages + "-" + pages, "-op:" + out, pdf},
                         &console))
            << console;
        vmrPicture ours;
        if (oneBit) {
            ours = vmrShownByLibtiff(zpdfRun("printf %s \"$(ls '" + out + "'/*.tif | head -1)\""));
        } else {
            zpdfRun("pngtopnm \"$(ls '" + out + "'/*.png | head -1)\" > '" + path("ours.ppm") + "'");
            ours = vmrReadNetpbm(vmrReadFile(path("ours.ppm")));
        }
        zpdfRun(std::string("pdftoppm -q ") + (oneBit ? "-mono" : "-gray") + " -r " + dpi + " -f " + pages + " -l " +
                pages + " '" + pdf + "' > '" + path("theirs.pnm") + "'");
        const vmrPicture theirs = vmrReadNetpbm(vmrReadFile(path("theirs.pnm")));
        ASSERT_GT(theirs.width, 0u);
        ASSERT_NEAR(static_cast<double>(theirs.width), static_cast<double>(ours.width), 2.0);
        const InkVerdict v = inkMatch(ours, theirs, 2);
        EXPECT_GE(v.ratio, 1.0 - ratio);
        EXPECT_LE(v.ratio, 1.0 + ratio);
        EXPECT_LE(v.unmatched, unmatched);
    }
    // Ghostscript's page of words with ff, fi, fl, ffi and ffl glyphs (TeX
    // Gyre Termes and Heros reencoded to reach them, as pdfTeX's fonts do):
    // a ligature at a word's start, middle and end, two in one word, one
    // before a kern and before a letter set back by a third of an em; its
    // programs embedded as Type 1 or as CFF ("type1" or "cff").
    std::string ligaturePage(const std::string& kind)
    {
        const std::string ps = path("ligatures.ps"), pdf = path("ligatures-" + kind + "-made.pdf");
        const std::string program =
            "%!PS\n/lig { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
            "/Encoding StandardEncoding 256 array copy dup 1 /ff put dup 2 /ffi put dup 3 /ffl put dup 4 /fi put\n"
            "dup 5 /fl put def currentdict end definefont pop } def\n"
            "/Lig /TeXGyreTermes-Regular lig /LigS /TeXGyreHeros-Regular lig\n/Lig findfont 14 scalefont setfont\n"
            "72 720 moveto (\\004le o\\002ce sta\\001 \\005u\\002est o\\003ine a\\003uent) show\n"
            "72 700 moveto (o) show (\\002) show -2.8 0 rmoveto (ce sta) show -4.6 0 rmoveto (\\001) show\n"
            "72 680 moveto (ba\\003e o\\002ce \\004fth \\005ow \\004) show -5 0 rmoveto (. end) show\n"
            "/LigS findfont 7 scalefont setfont\n"
            "72 660 moveto (\\004le o\\002ce sta\\001 \\005u\\002est ba\\003e o\\003ine a\\003uent) show\n"
            "showpage\n";
        vmrWriteFile(ps, std::vector<unsigned char>(program.begin(), program.end()));
        zpdfRun("gs -q -dNOPAUSE -dBATCH -dSAFER -sFONTPATH=/usr/share/fonts/X11/Type1 -sDEVICE=pdfwrite " +
                std::string(kind == "type1" ? "-dCompatibilityLevel=1.1 " : "") + "-sOutputFile='" + pdf + "' '" +
                ps + "'");
        return pdf;
    }
};

} // namespace

// Font programs the input embeds go into PDF and PDF/A output as programs
// of their kind, cut to the glyphs shown where they came whole: ReportLab's
// whole Type 1 programs (TeX Gyre text, and formulas drawn from the pieces
// of an embedded Symbol, as TeX draws them from its extension font) as Type
// 1 subsets, Ghostscript's whole CFF programs (accented Latin 1 letters) as
// CFF subsets, whole CID-keyed CFF programs of two font DICTs (as CJK fonts
// come) as CID-keyed subsets, and cairo's subsets cut again: its CID-keyed
// CFF (Cyrillic, Greek and signs beyond Windows ANSI) as CID-keyed CFF with
// their widths and Unicode values, not in a stand-in font; a Type 3 font as
// a Type 3 font of its own procedures (letters drawn from an embedded Type 1
// program, a bullet from a picture, a dash as a path; text scaled, spaced,
// at size 1 with its size in a second font's matrix, and turned, upside
// down, stretched and slanted by its text matrix), also from the page
// encrypted, and into encrypted output (the bullet's picture has a palette,
// a string the output encrypts).
// Each output is sound to qpdf, reads as pdftotext reads the input, inks as
// pdftoppm draws the input, and its PDF/A passes Preflight; so do the pages
// whose Widths say other than their programs ("-widths": every width a
// tenth wider, and ReportLab's TrueType subset whose metrics give its last
// glyph the advance of the one before; "ttdefault": composite fonts whose
// W leaves letters to DW, or to 1000 without one, two codes of a simple
// font showing one glyph at two widths, and simple fonts showing codes past
// their Widths, which advance by 0), each glyph drawn where the Widths
// place it (in PDF/A, which holds a font's widths to its program's, a Type
// 3 glyph's procedure and a simple TrueType font's program take the widths,
// a glyph shown at two widths copied for the second, a composite font's
// glyph shown from a copy of its program at the input's width, and a glyph
// of another program starts a string of its own where the Widths place
// it). fontTools reads every compact program written; a
// CID-keyed one's PDF/A descriptor lists exactly the CIDs it has (CIDSet).
TEST_F(PdfSweepTest, EmbeddedProgramsAreCarriedAsProgramsOfTheirKind)
{
    const struct {
        const char* name;
        const char* program; // as pdffonts names every font of the output
        bool whole;          // the input embeds its programs whole: every font a subset by its tag
        bool sealed = false; // the page encrypted (AES-256, no user password), and an encrypted output too
    } inputs[] = {{"math", "Type 1 ", true},
                  {"cidcff", "", false},
                  {"cff", "Type 1C", true},
                  {"cidwhole", "CID Type 0C", true},
                  {"type3", "Type 3", false},
                  {"type3", "Type 3", false, true},
                  {"cff-widths", "Type 1C", true},
                  {"cidcff-widths", "", false},
                  {"cidwhole-widths", "CID Type 0C", true},
                  {"type3-widths", "Type 3", false},
                  {"truetype-widths", "TrueType", true},
                  {"ttdefault", "TrueType", true},
                  {"ttligatures", "TrueType", false}};
    const std::string program = VMR_VELMORA_PROGRAM;
    std::string ini = vmrReadFile(program.substr(0, program.rfind('/')) + "/velmora.ini");
    ASSERT_NE(std::string::npos, ini.find("[Settings]\n"));
    ini.insert(ini.find("[Settings]\n") + 11, "PDFSecurity=owner,,128\n");
    vmrWriteFile(path("encrypting.ini"), std::vector<unsigned char>(ini.begin(), ini.end()));
    for (const auto& in : inputs) {
        const std::string name = std::string(in.name) + (in.sealed ? "-sealed" : "");
        std::string pdf = input(sweep(in.name), name);
        std::vector<const char*> types = {"-PDF", "-PDFA:B"};
        if (in.sealed) {
            int status = 0;
            const std::string clear = path(name + "-clear.pdf");
            ASSERT_EQ(0, std::rename(pdf.c_str(), clear.c_str()));
            zpdfRun("qpdf --encrypt '' owner 256 -- '" + clear + "' '" + pdf + "'", &status);
            ASSERT_EQ(0, exitOf(status));
            types.push_back("encrypted");
        }
        for (const char* type : types) {
            SCOPED_TRACE(name + " " + type);
            const std::string out = path("out");
            zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
            std::string console;
            if (type[0] == 'e')
                ASSERT_EQ(0, run({"-pdfin", "-PDF", "-if:" + path("encrypting.ini"), "-op:" + out, pdf}, &console))
                    << console;
            else
                ASSERT_EQ(0, run({"-pdfin", type, "-op:" + out, pdf}, &console)) << console;
            const std::string ours = out + "/" + name + ".pdf";
            if (type[0] == 'e') {
                EXPECT_THAT(zpdfRun("qpdf --show-encryption '" + ours + "'"), HasSubstr("R = 3"));
                // The strings of the objects copied with a Type 3 font (its
                // bullet picture's palette) decrypt to the input's.
                auto palettes = [](const std::string& file) {
                    return zpdfRun("qpdf --decrypt --qdf --object-streams=disable '" + file +
                                   "' - 2>/dev/null | grep -a -A3 '/Indexed' | grep -a -o '<[0-9A-Fa-f]*>' | sort -u");
                };
                const std::string theirs = palettes(path(name + "-clear.pdf"));
                EXPECT_FALSE(theirs.empty());
                EXPECT_EQ(theirs, palettes(ours));
            }
            const std::string fonts = zpdfRun("pdffonts '" + ours + "'");
            std::istringstream lines(fonts);
            std::string line;
            int carried = 0;
            for (int n = 0; std::getline(lines, line); ++n) {
                if (n < 2)
                    continue;
                EXPECT_THAT(line, HasSubstr(in.program));
                EXPECT_THAT(line, ::testing::ContainsRegex(in.whole ? "^[A-Z]{6}\\+.* yes +yes +yes +[0-9]+ +0$"
                                                                      : " yes +(yes|no) +yes +[0-9]+ +0$"));
                ++carried;
            }
            EXPECT_GT(carried, 0);
            if (std::string(in.name).compare(0, 3, "cid") == 0) {
                EXPECT_THAT(fonts, HasSubstr("CID Type 0C")) << fonts;
                const std::string programs = zpdfRun("'" + kSupport + "cff-programs.py' '" + ours + "' 2>&1; echo status $?");
                EXPECT_THAT(programs, HasSubstr("status 0")) << programs;
                EXPECT_THAT(programs, ::testing::ContainsRegex("cid [^ ]+ [0-9]+ (same|none) [0-9]+\n")) << programs;
                // A CIDSet in PDF/A alone.
                EXPECT_THAT(programs, ::testing::Not(::testing::ContainsRegex(
                                          std::string("cid [^ ]+ [0-9]+ ") + (type[4] == 'A' ? "none" : "same"))))
                    << programs;
                EXPECT_THAT(programs, ::testing::Not(HasSubstr(" differs "))) << programs;
            }
            if (std::string(in.name) == "cff") {
                // fontTools reads each cut program, its glyphs those its
                // descriptor's CharSet lists.
                const std::string programs = zpdfRun("'" + kSupport + "cff-programs.py' '" + ours + "' 2>&1; echo status $?");
                EXPECT_THAT(programs, HasSubstr("status 0")) << programs;
                EXPECT_EQ(3, std::count(programs.begin(), programs.end(), '\n') - 1) << programs;
                EXPECT_THAT(programs, ::testing::Not(::testing::ContainsRegex(" (none|differs) "))) << programs;
            }
            EXPECT_THAT(zpdfRun("qpdf --check '" + ours + "' 2>&1"), HasSubstr("No syntax or stream encoding errors"));
            expectSameWords(pdftotext(pdf, "expected.txt"), pdftotext(ours, "actual.txt"));
            expectInkOfInput(ours, pdf, path(""));
            if (type[4] == 'A') {
                expectValidPdfA(ours);
            } else if (in.whole) {
                // Cut to what the page shows: well under the input's whole programs.
                EXPECT_LT(vmrReadFile(ours).size(), vmrReadFile(pdf).size() / 2);
            }
        }
    }
}

// The programs the input embeds travel with AFP output as TrueType fonts
// made from them: pdfTeX's Computer Modern subsets (their ligatures read as
// letters), ReportLab's whole TeX Gyre programs with the pieces of radicals
// and big parentheses of an embedded Symbol, Ghostscript's CFF subsets of
// groff's eqn (a radical's bar of Symbol's pieces) and its whole CFF
// programs, whole CID-keyed CFF programs, cairo's Type 1 and CID-keyed CFF
// subsets; TrueType programs: whole ones as composite fonts with a
// CIDToGIDMap stream and as OpenType, as simple fonts of the WinAnsi
// encoding and symbolic ones, and FOP's CID-keyed subset whose ligature
// glyphs read as their letters (all flagged as of fixed pitch). No text
// becomes a picture, each program travels once (one container a program),
// and the AFP written on as PDF reads as pdftotext reads the input and inks
// as pdftoppm draws it: ligature glyphs drawn as the page draws them, in
// FOP's and pdfTeX's subsets and Ghostscript's Type 1 and CFF programs.
// The AFP read back as text has the words of pages of ligatures: each
// ligature one character that spells its letters. Each glyph of a font made
// advances by the input's widths where they say other than the program's
// metrics: ReportLab's TrueType subset whose metrics give its last glyph
// (ffl) the advance of the one before, and pages of every kind whose
// Widths are a tenth wider than their programs ("-widths").
TEST_F(PdfSweepTest, EmbeddedProgramsTravelWithAfpOutputAsTrueType)
{
    const struct {
        const char* name;
        std::string pdf;
        int programs; // embedded programs, as pdffonts lists them
        bool words;   // (eqn: a power set after its letter reads apart from it)
        bool ink;
        bool text = false; // the AFP read back as text has the input's words too
    } inputs[] = {{"tex", texPage(), 4, true, true, true},
                  {"math", sweep("math"), 5, true, true},
                  {"eqn", sweep("eqn"), 3, false, true},
                  {"cff", sweep("cff"), 3, true, true},
                  {"cidwhole", sweep("cidwhole"), 2, true, true},
                  {"cidcff", sweep("cidcff"), 6, true, true},
                  {"truetype", sweep("truetype"), 4, true, true},
                  {"fop-ligatures", std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-ligatures.pdf", 1, true, true},
                  {"ligatures-type1", ligaturePage("type1"), 2, true, true, true},
                  {"ligatures-cff", ligaturePage("cff"), 2, true, true, true},
                  {"ttligatures", sweep("ttligatures"), 1, true, true, true},
                  {"math-widths", sweep("math-widths"), 5, true, true},
                  {"cff-widths", sweep("cff-widths"), 3, true, true, true},
                  {"cidwhole-widths", sweep("cidwhole-widths"), 2, true, true, true},
                  {"cidcff-widths", sweep("cidcff-widths"), 6, true, true},
                  {"truetype-widths", sweep("truetype-widths"), 4, true, true, true},
                  {"ttligatures-widths", sweep("ttligatures-widths"), 1, true, true, true}};
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.name);
        const std::string pdf = input(in.pdf, in.name);
        zpdfRun("rm -rf '" + path("afp") + "' '" + path("out") + "'; mkdir '" + path("afp") + "' '" + path("out") + "'");
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), pdf}, &console)) << console;
        const std::string afp = vmrReadFile(path("afp/") + in.name + ".afp");
        const std::string group = vmrReadFile(path("afp/") + in.name + ".rgp");
        const auto count = [](const std::string& bytes, const std::string& field) {
            size_t n = 0;
            for (size_t at = bytes.find(field); at != std::string::npos; at = bytes.find(field, at + 3))
                ++n;
            return n;
        };
        // Begin Image (X'D3A8FB'), Begin Object Container (X'D3A892'), one
        // of a font made of a program named "VMROT...".
        const std::string container = "\xD3\xA8\x92";
        EXPECT_EQ(0u, count(afp, "\xD3\xA8\xFB"));
        EXPECT_EQ(size_t(in.programs), count(group, container));
        EXPECT_EQ(size_t(in.programs), count(group, container + std::string(3, '\0') + "\xE5\xD4\xD9\xD6\xE3"));
        ASSERT_EQ(0, run({"-rf:" + path("afp/") + in.name + ".rgp", "-PDF", "-op:" + path("out"),
                          path("afp/") + in.name + ".afp"}));
        const std::string back = path("out/") + in.name + ".pdf";
        if (in.words)
            expectSameWords(pdftotext(pdf, "expected.txt"), pdftotext(back, "back.txt"));
        if (in.ink)
            expectInkOfInput(back, pdf, path(""));
        if (in.text) {
            ASSERT_EQ(0, run({"-rf:" + path("afp/") + in.name + ".rgp", "-ASCII", "-op:" + path("out"),
                              path("afp/") + in.name + ".afp"}));
            expectSameWords(pdftotext(pdf, "expected.txt"), path("out/") + in.name + ".txt");
        }
    }
}

// Text in embedded TrueType programs under character spacing, word spacing
// and horizontal scaling (plus and minus, and kerned arrays), a page a kind:
// a simple font of the WinAnsi encoding and a composite one with a
// CIDToGIDMap stream, their widths with fractions (as ReportLab writes
// them), a symbolic simple font and a composite one by glyph ids, their
// widths whole (as FOP and cairo write them). PDF and PDF/A output place
// each glyph where the input's widths place it, the blanks widened by the
// word spacing as the input widens them: pdftotext reads the words it reads
// in the input (lines whose letters stand a tenth of the size apart among
// them), and pdftoppm draws each page as it draws the input's.
TEST_F(PdfSweepTest, TrueTypeTextKeepsItsPlacesUnderSpacing)
{
    const int resolution = 150;
    const std::string pdf = input(sweep("ttspacing"), "ttspacing");
    const std::string expected = pdftotext(pdf, "ttspacing.expected");
    const char* const kinds[] = {"WinAnsi, widths with fractions", "CIDToGIDMap, widths with fractions",
                                 "symbolic, whole widths", "glyph ids, whole widths"};
    const auto picture = [&](const std::string& file, int page) {
        zpdfRun("pdftoppm -r " + std::to_string(resolution) + " -f " + std::to_string(page) + " -l " +
                std::to_string(page) + " '" + file + "' > '" + path("page.ppm") + "'");
        return vmrReadNetpbm(vmrReadFile(path("page.ppm")));
    };
    for (const std::string type : {"-PDF", "-PDFA:B"}) {
        SCOPED_TRACE(type);
        const std::string out = path("out");
        std::string console;
        ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << console;
        const std::string ours = out + "/ttspacing.pdf";
        expectSameWords(expected, pdftotext(ours, "ttspacing.txt"));
        if (type == "-PDFA:B")
            expectValidPdfA(ours);
        for (int page = 1; page <= 4; ++page) {
            SCOPED_TRACE(kinds[page - 1]);
            const InkVerdict v = inkMatch(picture(ours, page), picture(pdf, page), 2);
            EXPECT_GE(v.ratio, 0.95);
            EXPECT_LE(v.ratio, 1.05);
            EXPECT_LE(v.unmatched, 0.003);
        }
    }
}

// Each page's words as pdftotext reads the input, through the outputs that
// keep them: text output, PDF output, and AFP output read back as text (the
// words of our own text output, the pieces of big delimiters and radicals
// among them, which AFP output writes in the fonts made of the input's
// programs) and written on as PDF (as pdftotext reads that). The runs of
// words stay together: an exponent after a letter that a radical's bar
// covers reads with its letter.
// Footnote numbers, powers and indices raised or lowered inside their words
// stay there through AFP, where the printer's fonts are not the input's and
// a reader of the AFP knows no widths; exponents and signs set apart from
// their neighbours on a baseline of their own stay apart; a heading set
// letter by letter reads as its words, each stretch of the line that a
// word gap of an em parts judged by its own letter spacing; lines set with
// character spacing, word spacing and scaling part where pdftotext parts
// them, gaps of a tenth of the font size among them.
TEST_F(PdfSweepTest, EachPagesWordsThroughTextPdfAndAfpOutput)
{
    const struct {
        const char* name;
        bool text;   // text output as pdftotext reads the input
        bool afpPdf; // AFP written as PDF too (eqn: a power set after its letter reads
                     // apart from it; letterspaced: letters spaced, not placed)
        bool outputs = true; // PDF output and AFP read back judged too
    } pages[] = {{"super", true, true},
                 {"math", true, true},
                 {"letterspaced", true, false},
                 // eqn: pdftotext puts the first radical's bar before its
                 // sign, where both start (a tie it breaks the other way),
                 // our text output after it.
                 {"eqn", false, false},
                 {"spacing", true, false, false}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const std::string pdf = input(sweep(page.name), page.name);
        const std::string expected = pdftotext(pdf, std::string(page.name) + ".expected");
        const std::string text = path(std::string(page.name) + ".txt");
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", pdf}));
        if (page.text)
            expectSameWords(expected, text);
        if (!page.outputs)
            continue;
        zpdfRun("rm -rf '" + path("out") + "' '" + path("afp") + "'; mkdir '" + path("out") + "'");
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}));
        expectSameWords(expected, pdftotext(path("out/") + page.name + ".pdf", "pdf.txt"));

        // The signs without letters (private code points) travel as text in
        // the fonts made of the input's programs; each is judged as a word
        // of its own (a piece of a bracket stands as near its letters as
        // letters stand to each other).
        const auto signsApart = [](const std::string& in) {
            std::string out;
            for (size_t i = 0; i < in.size(); ++i) {
                // U+E000 to U+F8FF: EE xx xx, EF 80..A3 xx.
                const auto b = static_cast<unsigned char>(in[i]);
                const bool sign = i + 2 < in.size() && (b == 0xEE || (b == 0xEF && static_cast<unsigned char>(in[i + 1]) <= 0xA3));
                if (!sign) {
                    out += in[i];
                    continue;
                }
                out += " " + in.substr(i, 3) + " ";
                i += 2;
            }
            return out;
        };
        const std::string ours = signsApart(vmrReadFile(text));
        vmrWriteFile(path("ours.txt"), std::vector<unsigned char>(ours.begin(), ours.end()));
        const std::string back = signsApart(afpReadBack(pdf, page.name));
        vmrWriteFile(path("back.txt"), std::vector<unsigned char>(back.begin(), back.end()));
        {
            SCOPED_TRACE("AFP read back");
            expectSameWords(path("ours.txt"), path("back.txt"));
        }
        if (!page.afpPdf)
            continue;
        const std::string afp = path("afp/") + page.name;
        std::vector<std::string> args = {"-PDF", "-op:" + path("out"), afp + ".afp"};
        if (!vmrReadFile(afp + ".rgp").empty())
            args.insert(args.begin(), "-rf:" + afp + ".rgp");
        std::remove((path("out/") + page.name + ".pdf").c_str());
        ASSERT_EQ(0, run(args));
        SCOPED_TRACE("AFP written as PDF");
        const std::string afpPdf = pdftotext(path("out/") + page.name + ".pdf", "afp-pdf.txt");
        expectSameWords(expected, afpPdf);
    }
}

// Character spacing, word spacing and horizontal scaling (Tz 50, 80, 100
// and 150, with and without Tc and Tw) in every kind of font a page names:
// Helvetica drawn by its substitute, an embedded TrueType font, an embedded
// Type 1 program and a CFF one, one page each. PDF and PDF/A output draw
// each page as pdftoppm draws the input, and so does PNG output: scaling
// written as scaling (the spacing scaled with the glyphs), not the words
// fitted to their places by widening their glyphs, nor left unscaled. So
// does AFP output written on as PDF: each font mapped at the page's scale
// (the resident outline font by a horizontal scale in its Map Coded Font,
// the fonts made of the input's programs by their descriptor), its letters
// placed by the scaled widths, within what the print file's units round.
TEST_F(PdfSweepTest, SpacingAndScalingAreDrawnInEveryFontKind)
{
    const int resolution = 150;
    writeIni("Resolution=" + std::to_string(resolution) + "\n");
    const std::string pdf = input(sweep("spacing"), "spacing");
    const char* const kinds[] = {"Helvetica", "embedded TrueType", "Type 1", "CFF"};
    const std::string fonts = zpdfRun("pdffonts '" + pdf + "'");
    ASSERT_THAT(fonts, HasSubstr("Type 1C")) << fonts;
    const auto picture = [&](const std::string& file, int page) {
        zpdfRun("pdftoppm -r " + std::to_string(resolution) + " -f " + std::to_string(page) + " -l " +
                std::to_string(page) + " '" + file + "' > '" + path("page.ppm") + "'");
        return vmrReadNetpbm(vmrReadFile(path("page.ppm")));
    };
    for (const char* type : {"-PDF", "-PDFA:B", "-PNG"}) {
        const std::string out = path("out");
        std::string console;
        ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << type << console;
        if (std::string(type) == "-PDFA:B")
            expectValidPdfA(out + "/spacing.pdf");
        for (int page = 1; page <= 4; ++page) {
            SCOPED_TRACE(std::string(type) + " " + kinds[page - 1]);
            vmrPicture ours;
            if (std::string(type) == "-PNG") {
                zpdfRun("pngtopnm '" + out + "/spacing.1." + std::to_string(page) + ".png' > '" + path("ours.ppm") + "'");
                ours = vmrReadNetpbm(vmrReadFile(path("ours.ppm")));
            } else {
                ours = picture(out + "/spacing.pdf", page);
            }
            const vmrPicture theirs = picture(pdf, page);
            ASSERT_GT(theirs.width, 0u);
            ASSERT_NEAR(static_cast<double>(theirs.width), static_cast<double>(ours.width), 2.0);
            const InkVerdict v = inkMatch(ours, theirs, 2);
            EXPECT_GE(v.ratio, 0.9);
            EXPECT_LE(v.ratio, 1.1);
            EXPECT_LE(v.unmatched, 0.003);
        }
    }
    const std::string afp = path("afp"), out = path("out");
    zpdfRun("rm -rf '" + afp + "' '" + out + "'; mkdir '" + afp + "' '" + out + "'");
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + afp, pdf}, &console)) << console;
    ASSERT_EQ(0, run({"-rf:" + afp + "/spacing.rgp", "-PDF", "-op:" + out, afp + "/spacing.afp"}, &console)) << console;
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(std::string("AFP written as PDF ") + kinds[page - 1]);
        const vmrPicture ours = picture(out + "/spacing.pdf", page), theirs = picture(pdf, page);
        ASSERT_NEAR(static_cast<double>(theirs.width), static_cast<double>(ours.width), 2.0);
        const InkVerdict v = inkMatch(ours, theirs, 2);
        EXPECT_GE(v.ratio, 0.9);
        EXPECT_LE(v.ratio, 1.1);
        // The resident outline font's letters and spacing are rounded to
        // the print file's units, the fonts made of programs placed by
        // their own widths.
        EXPECT_LE(v.unmatched, page == 1 ? 0.08 : 0.01);
    }
    // Read back as text, letters the page parts by spacing alone (set 2
    // points apart, 5 more between words, widened by half) read as
    // pdftotext reads them.
    ASSERT_EQ(0, run({"-rf:" + afp + "/spacing.rgp", "-ASCII", "-op:" + out, afp + "/spacing.afp"}, &console))
        << console;
    expectSameWords(pdftotext(pdf, "spacing.expected"), out + "/spacing.txt");
}

// Text in the programs a page embeds (Type 1, CFF, TrueType, and a Type 3
// font drawing its letters from a Type 1 program) is drawn in PNG output
// with the weight pdftoppm draws it with: outlines unhinted, each pel inked
// where the glyph covers half of it. Hinted glyphs of one bit ink a page a
// twentieth to a tenth heavier. Glyphs whose ink reaches past their advance
// (the stem of eqn's big parenthesis) are drawn whole, not cut at the edge
// of their raster block.
TEST_F(PdfSweepTest, EmbeddedProgramsInkAsThePeerDrawsThem)
{
    const struct {
        const char* name;
        int page;
        int resolution;
    } rows[] = {{"spacing", 3, 150}, {"spacing", 4, 300}, {"ttspacing", 1, 100}, {"type3", 1, 100}, {"math", 1, 100},
                {"eqn", 1, 150}};
    for (const auto& row : rows)
        expectPageInksAsThePeer(row.name, row.page, row.resolution, false, 0.03, 0.003);
}

// Paths of curves stroked on their own, and stroked paths left open, are
// drawn in PNG output as pdftoppm draws them: a curve was not drawn at all,
// and an open zigzag was closed by a line back to its start.
TEST_F(PdfSweepTest, StrokedCurvesAndOpenPathsInkAsThePeerDrawsThem)
{
    const struct {
        const char* name;
        const char* page;
    } cases[] = {
        {"s-curve", "1 0 0 RG 4 w 100 450 m 150 550 250 350 300 450 c 350 550 400 350 450 450 c S"},
        {"zigzag-open", "0 G 4 w 100 300 m 200 500 l 300 300 l 400 500 l S"},
        {"curve-and-zigzag", "0 G 2 w 100 300 m 200 500 350 500 450 300 c 50 100 m 100 200 l 150 100 l S"},
        {"triangle-closed", "0 G 4 w 100 100 m 300 100 l 200 250 l h S"},
        {"zigzag-after-fill", "0 g 100 500 m 300 500 l 300 700 l h f 0 G 2 w 50 50 m 100 150 l 150 50 l 200 150 l S"},
    };
    for (const auto& c : cases) {
        vmrPdfSpec spec;
        spec.pages = {c.page};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path(std::string(c.name) + "-made.pdf");
        ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        expectFileInksAsThePeer(pdf, c.name, 1, 100, false, 0.1, 0.005);
    }
}

// The stroke of a page's paths beyond width and colour (dash patterns and
// their phases, before the pattern and far beyond it, patterns of an odd
// count, one of more than 64 entries, line ends, corners, a miter limit,
// width 0 the thinnest line, under a scaled matrix and under one that
// stretches one direction more: an oval pen) and letters whose outlines
// are stroked (rendering modes 1, 2, 5 and 6, in a stroke colour and pen
// of their own, standard, embedded TrueType and CFF fonts, turned text):
// PDF and PNG output draw each page as pdftoppm draws the input, and so do
// one-bit TIFF and AFP output read back where asked. Dashed lines were
// drawn solid, line ends cut off, outlined letters filled (in PNG too), and
// a path of width 0 not at all in PDF output; an oval pen was drawn round
// (in PDF output too, ink 1.07: it is now stroked under its matrix),
// a pen wider than the page not at all round letters' curves, lengths
// beyond a float's reach written "inf" in PDF output,
// a long pattern cut at 64 entries, one-bit pages drew slanted strokes a
// pel or two thinner, outlined letters over a white fill smoothed, and
// those drawn from the page smoothed too, both thinned by the page's
// dithering to 0.7 and 0.8 of the ink; a negative phase counted as positive, one far beyond
// the pattern overflowed, and AFP output drew an odd pattern's second time
// round with its dashes and gaps the wrong way, and lines after a restored
// state with the pattern of the state restored away.
TEST_F(PdfSweepTest, StrokeParametersInkAsThePeerDrawsThem)
{
    std::string longDash = "[";
    for (int i = 0; i < 64; ++i)
        longDash += "4 ";
    longDash += "60] 0 d";
    const std::string beyondFloat = "1" + std::string(40, '0');
    const struct {
        const char* name;
        std::string page;
        bool png;
        bool oneBit;
        bool pdf = true;  // PDF output is judged (PDF/A too, valid, where pdfa)
        bool afp = false; // AFP output read back is judged too
        bool pdfa = false;
        double oneBitRatio = 0.03; // how far one-bit ink may stray
    } cases[] = {
        {"dashes", "0 G 4 w [6 2] 0 d 100 300 m 200 500 l 300 300 l 400 500 l S [3] 1 d 2 w 100 600 m 500 600 l S "
                   "[1 3 5 2] 2 d 3 w 100 650 m 150 750 250 550 300 650 c S [12 4] 3 d 1 w 100 100 200 100 re S", true,
         true},
        {"caps", "0 G 16 w 0 J 100 700 m 300 700 l S 1 J 100 650 m 300 650 l S 2 J 100 600 m 300 600 l S "
                 "1 J [0 30] 0 d 100 550 m 500 550 l S", true, false},
        {"joins", "0 G 14 w 0 j 100 300 m 150 450 l 200 300 l S 1 j 250 300 m 300 450 l 350 300 l S "
                  "2 j 400 300 m 450 450 l 500 300 l S 0 j 1.2 M 100 100 m 150 250 l 200 100 l h S", true, true},
        {"widths", "0 G 0 w 100 100 m 500 400 l S 0.5 w 100 200 m 500 500 l S 10 w 100 300 m 500 600 l S", true, false},
        {"slanted", "0 G 3 w 50 100 m 550 420 l S 6 w 60 700 m 320 380 l S 1 J 4 w 360 380 m 440 700 l S", true, true},
        {"scaled", "q 2 0 0 2 50 100 cm 0 G 3 w [5 3] 2 d 1 J 1 j 20 20 m 100 200 l 200 20 l S Q", true, false},
        {"oval", "q 2 0 0 0.5 100 400 cm 0 G 8 w 150 0 m 150 110 105 200 50 200 c -5 200 -50 110 -50 0 c "
                 "-50 -110 -5 -200 50 -200 c 105 -200 150 -110 150 0 c S Q "
                 "q 1 0.5 -0.25 0.5 300 150 cm 0 G 10 w 1 J 0 0 m 200 0 l 100 150 l S Q",
         true, true, true, false, true},
        // Oval pens turned, sheared and squeezed the other way, with
        // dashes, round and square ends, round and bevelled corners.
        {"oval-dashed", "q 0.6 0 0 2.2 80 120 cm 0 G 9 w [12 6] 3 d 1 J 0 0 m 150 40 l 300 0 l 150 250 l S Q "
                        "q 1.2 1.2 -0.3 0.3 320 420 cm 0.2 G 12 w 2 J 2 j [20 8 4 8] 0 d 0 0 m 160 0 l 160 -120 l S Q "
                        "q 0.4 -0.9 1.8 0.8 80 640 cm 0 G 6 w 1 j 0 0 m 60 0 60 80 0 80 c h S Q",
         true, false, true, false, true},
        {"long-pattern", "0 G 3 w " + longDash + " 50 700 m 550 700 l S 50 600 m 550 300 l S", true, true},
        // Lengths beyond a float's reach: a dash longer than the line, a
        // gap after one short dash (PDF output wrote them as "inf").
        {"beyond-float", "0 G 3 w [" + beyondFloat + " 5] 0 d 50 700 m 550 700 l S [4 " + beyondFloat +
                             "] 2 d 50 600 m 550 600 l S", true, false},
        // Phases before the pattern and beyond it, and patterns of an odd
        // count, whose dashes and gaps trade places each time round. The
        // phase far beyond is drawn in white: pdftoppm's own count of
        // periods overflows there and it draws nothing.
        {"phases", "0 G 3 w [9 3 2] 0 d 50 700 m 550 700 l S [20 20] -10 d 50 600 m 550 600 l S "
                   "[6 2] 1003 d 50 500 m 550 500 l S [5 3 1] 7 d 50 400 m 550 400 l S "
                   "1 G [6 2] 100000000003 d 50 300 m 550 300 l S",
         true, false, true, true},
        // A pattern set in a saved state ends with it: the lines after Q
        // are solid (AFP output drew them with the pattern of the state
        // restored away).
        {"dashes-restored", "q 0 G 3 w [6 6] 0 d 50 700 m 550 700 l S Q 0 G 3 w 50 600 m 550 600 l S "
                            "100 300 m 500 300 l 500 500 l S",
         true, false, true, true},
        {"outlined", "BT /F1 48 Tf 1 Tr 2 w 0.2 G 1 g 72 600 Td (Outline 1) Tj ET "
                     "BT /F1 48 Tf 2 Tr 6 w 0 G 0.9 g 72 450 Td (FillStroke) Tj ET", true, true},
        // Wide pens round filled letters: small text, text scaled by its
        // matrix and narrowed by its scaling, a clipping mode, a turned
        // line. AFP output strokes the outlines over its text (its letters
        // were filled alone, 0.3 to 0.55 of the ink).
        {"outlined-wide-afp", "BT /F1 12 Tf 2 Tr 1.5 w 0 G 0 g 72 700 Td (Small letters outlined wide) Tj ET "
                              "q 2 0 0 2 72 560 cm BT /F2 20 Tf 2 Tr 1 w 0 G 72 0 Td (Scaled) Tj ET Q "
                              "BT /F1 40 Tf 50 Tz 2 Tr 3 w 0 G 72 480 Td (Narrowed by half) Tj ET "
                              "q BT /F3 48 Tf 6 Tr 4 w 0 G 72 380 Td (bandix) Tj ET Q "
                              "BT /F1 36 Tf 2 Tr 5 w 0 G 0 1 -1 0 520 100 Tm (Turned) Tj ET",
         false, false, true, true},
        {"outlined-modes", "q BT /F1 40 Tf 5 Tr 1.5 w 0 G 1 g 72 650 Td (Mode five) Tj ET Q "
                           "q BT /F1 40 Tf 6 Tr 3 w 0 G 0.8 g 72 550 Td (Mode six) Tj ET Q "
                           "BT /F1 40 Tf 1 Tr 2 w 0 G 0 1 -1 0 500 150 Tm (Turned) Tj ET", true, true},
        {"outlined-widths", "BT /F1 36 Tf 1 Tr 1 w 0 G 1 g 72 650 Td (Width one) Tj ET "
                            "BT /F3 36 Tf 1 Tr 1 w 0 G 1 g 72 550 Td (bandix) Tj ET "
                            "BT /F3 36 Tf 1 Tr 0.1 w 0 G 1 g 72 450 Td (bandix) Tj ET", false, true},
        // A pen under a pel draws the outline as the peer's thinnest line,
        // a pel a step, not two or three (a quarter heavier before).
        {"outlined-hairline", "BT /F1 40 Tf 1 Tr 0.1 w 0 G 1 g 72 650 Td (Hairline) Tj ET "
                              "BT /F1 40 Tf 1 Tr 0 w 0 G 72 550 Td (Width zero) Tj ET", false, true, false},
        // One-bit pages stroke a pen the peer draws thinnest (its width
        // times the square of the pels a unit spans 2 or less: 0.1 point,
        // and a point under Ghostscript's tenth-of-a-point matrix) as its
        // thinnest line: slanted lines and curves a pel a step, not two.
        {"hairlines", "0 G 0.1 w 100 300 m 500 100 l S 300 500 m 350 580 400 420 450 500 c S 72 500 200 80 re S "
                      "q 0.1 0 0 0.1 0 0 cm 10 w 1000 6500 m 5000 5500 l S 1000 7000 m 1500 7800 2500 6200 4000 7000 c S Q",
         false, true, false},
        {"outlined-truetype", "BT /F2 44 Tf 1 Tr 1.5 w 0 G 72 650 Td (Stroked TrueType) Tj ET "
                              "BT /F2 44 Tf 2 Tr 2 w 0 G 0.85 g 72 450 Td (Filled too) Tj ET", true, true},
        // A pen wider than the page: the letters' curves stroked so are
        // more than the smoothing rasteriser holds (nothing was drawn).
        {"outlined-wide-pen", "BT /F1 30 Tf 1 Tr 1200 w 0 G 250 380 Td (eo) Tj ET", true, true},
        // Drawn from the page, in its stroke colour and not its fill's.
        {"outlined-cff", "BT /F3 60 Tf 1 Tr 2 w 0 G 1 g 72 650 Td (bandix) Tj ET "
                         "BT /F3 60 Tf 2 Tr 2 w 0 G 0.85 g 72 450 Td (bandix) Tj ET", true, true},
    };
    // An embedded TrueType program whole (/F2) and a CFF program (/F3, the
    // letters a b c d f i n x y), each at widths of its own.
    const std::string trueType = vmrReadFile("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    const std::string cff =
        vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/../../fuzz/corpus/outline_truetype/gs-eqn-times-italic-subset.cff");
    ASSERT_FALSE(trueType.empty());
    ASSERT_FALSE(cff.empty());
    std::string widths;
    for (int code = 32; code <= 126; ++code)
        widths += " 560";
    const int first = vmrPdfFirstExtra(1);
    const auto ref = [&](int k) { return std::to_string(first + k) + " 0 R"; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vmrPdfSpec spec;
        spec.pages = {c.page};
        spec.page = "/Resources << /Font << /F1 " + ref(0) + " /F2 " + ref(1) + " /F3 " + ref(4) + " >> >>";
        spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                      "<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 126 "
                      "/Widths [" + widths + " ] /Encoding /WinAnsiEncoding /FontDescriptor " + ref(2) + " >>",
                      "<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [0 -200 1000 900] "
                      "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " + ref(3) + " >>",
                      "<< /Length " + std::to_string(trueType.size()) + " /Length1 " + std::to_string(trueType.size()) +
                          " >>\nstream\n" + trueType + "\nendstream",
                      "<< /Type /Font /Subtype /Type1 /BaseFont /TimesItalic /FirstChar 32 /LastChar 126 /Widths [" +
                          widths + " ] /Encoding /WinAnsiEncoding /FontDescriptor " + ref(5) + " >>",
                      "<< /Type /FontDescriptor /FontName /TimesItalic /Flags 32 /FontBBox [0 -200 1000 800] "
                      "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 " + ref(6) + " >>",
                      "<< /Subtype /Type1C /Length " + std::to_string(cff.size()) + " >>\nstream\n" + cff +
                          "\nendstream"};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path(std::string(c.name) + "-made.pdf");
        ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        if (c.png)
            expectFileInksAsThePeer(pdf, c.name, 1, 100, false, 0.03, 0.002);
        if (c.oneBit)
            expectFileInksAsThePeer(pdf, c.name, 1, 150, true, c.oneBitRatio, 0.002);
        if (!c.pdf)
            continue;
        const std::string out = path("out");
        std::string console;
        ASSERT_EQ(0, convertAfresh("-PDF", pdf, &console)) << console;
        const InkVerdict v = firstPagesInk(out + "/" + c.name + "-made.pdf", pdf, 100, folder());
        EXPECT_GE(v.ratio, 0.97);
        EXPECT_LE(v.ratio, 1.03);
        EXPECT_LE(v.unmatched, 0.002);
        if (c.pdfa) {
            SCOPED_TRACE("PDF/A");
            ASSERT_EQ(0, convertAfresh("-PDFA:B", pdf, &console)) << console;
            expectValidPdfA(out + "/" + c.name + "-made.pdf");
            const InkVerdict a = firstPagesInk(out + "/" + c.name + "-made.pdf", pdf, 100, folder());
            EXPECT_GE(a.ratio, 0.97);
            EXPECT_LE(a.ratio, 1.03);
            EXPECT_LE(a.unmatched, 0.002);
        }
        if (!c.afp)
            continue;
        SCOPED_TRACE("AFP read back");
        ASSERT_EQ(0, convertAfresh("-AFP", pdf, &console)) << console;
        const std::string back = path("back");
        zpdfRun("rm -rf '" + back + "'; mkdir '" + back + "'");
        ASSERT_EQ(0, run({"-PDF", "-op:" + back, out + "/" + c.name + "-made.afp"}, &console)) << console;
        // A line of 3 points is 4 pels thick or 5, by where the print
        // file's units put it: its dashes are judged by their places.
        const InkVerdict a = firstPagesInk(back + "/" + c.name + "-made.pdf", pdf, 100, folder());
        EXPECT_GE(a.ratio, 0.85);
        EXPECT_LE(a.ratio, 1.15);
        EXPECT_LE(a.unmatched, 0.002);
    }
}

// The same of the strokes four makers write (cairo, ReportLab, Ghostscript,
// FOP's SVG), a page each, in PDF, PDF/A (valid under Preflight) and PNG
// output. AFP output draws what its graphics can say (a dashed straight
// line as its dashes) and names the rest once with W042: line ends and
// corners other than butt and square, dashed curves.
TEST_F(PdfSweepTest, MakersStrokesInkAsThePeerDrawsThem)
{
    const char* const makers[] = {"cairo", "reportlab", "Ghostscript", "FOP"};
    const std::string pdf = input(sweep("strokes"), "strokes");
    const auto picture = [&](const std::string& file, int page) {
        zpdfRun("pdftoppm -q -gray -r 100 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + file +
                "' > '" + path("page.pgm") + "'");
        return vmrReadNetpbm(vmrReadFile(path("page.pgm")));
    };
    for (int page = 1; page <= 4; ++page)
        expectPageInksAsThePeer("strokes", page, 100, false, 0.03, 0.002);
    for (const char* type : {"-PDF", "-PDFA:B"}) {
        const std::string out = path("out");
        std::string console;
        ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << type << console;
        if (std::string(type) == "-PDFA:B")
            expectValidPdfA(out + "/strokes.pdf");
        for (int page = 1; page <= 4; ++page) {
            SCOPED_TRACE(std::string(type) + " " + makers[page - 1]);
            const InkVerdict v = inkMatch(picture(out + "/strokes.pdf", page), picture(pdf, page), 2);
            EXPECT_GE(v.ratio, 0.97);
            EXPECT_LE(v.ratio, 1.03);
            EXPECT_LE(v.unmatched, 0.002);
        }
    }
    const std::string afp = path("afp");
    zpdfRun("rm -rf '" + afp + "'; mkdir '" + afp + "'");
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + afp, pdf}, &console)) << console;
    size_t warnings = 0;
    for (size_t at = console.find("W042"); at != std::string::npos; at = console.find("W042", at + 1))
        ++warnings;
    EXPECT_EQ(1u, warnings) << console;
}

// A line set across the page's top edge (its capital's accent above the
// page) in an embedded CFF program of its own encoding: what is on the page
// is drawn once, from the program, as pdftoppm draws it; the block it lies
// in ends at the edge, and the line was drawn over it a second time.
TEST_F(PdfSweepTest, GlyphsAcrossThePageEdgeInkAsThePeerDrawsThem)
{
    const std::string ps = path("edge.ps"), pdf = path("edge-made.pdf");
    const std::string program =
        "%!PS\n/re { findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
        "/Encoding ISOLatin1Encoding def currentdict end definefont pop } def\n/TI /NimbusRoman-Italic re\n"
        "/TI findfont 48 scalefont setfont 300 800 moveto (\\311f) show showpage\n";
    vmrWriteFile(ps, std::vector<unsigned char>(program.begin(), program.end()));
    zpdfRun("gs -q -dNOPAUSE -dBATCH -dSAFER -sPAPERSIZE=a4 -sDEVICE=pdfwrite -sOutputFile='" + pdf + "' '" + ps + "'");
    expectFileInksAsThePeer(pdf, "edge", 1, 100, false, 0.03, 0.003);
}

// One-bit pages (G4 TIFF) draw the text of embedded programs as pdftoppm
// -mono draws it: unhinted, each pel inked where its centre lies inside the
// outline, stems thinner than a pel kept. Hinted glyphs ink such a page up
// to a twentieth heavier; cut at half coverage, small text at low
// resolutions would lose its thin stems and hairlines.
TEST_F(PdfSweepTest, EmbeddedProgramsInOneBitInkAsThePeerDrawsThem)
{
    const struct {
        const char* name;
        int page;
        int resolution;
    } rows[] = {{"spacing", 3, 300}, {"math", 1, 300}, {"cff", 1, 100},
                {"type3", 1, 100},   {"truetype", 1, 150}, {"cidcff", 1, 100}};
    for (const auto& row : rows)
        expectPageInksAsThePeer(row.name, row.page, row.resolution, true, 0.02, 0.001);
}

// The clip paths of a page cut PDF, PDF/A and PDF/UA output as they cut the
// input: a rectangle over a line of text, a circle over a picture, stars
// by the even-odd and the nonzero rule over fills, nested clips (what
// follows the inner one's restore still cut by the outer one), a clip
// restored before more is drawn, a clip in a form XObject, one on a page
// turned 90, one over a text and several paths and a text after a clip's
// restore in the font the clip's text set (the restore gives the font of
// before back: the text was left with none); and the clips cairo,
// ReportLab and FOP (an SVG clipPath) write. Each page inks as pdftoppm
// draws the input's; the text reads as pdftotext reads the input's, in
// text output too, and the PDF/A passes Preflight. Every clip was left out,
// drawing the whole of what it cut.
TEST_F(PdfSweepTest, ClipPathsCutPdfOutputAsTheyCutTheInput)
{
    const struct {
        const char* name;
        int pages;
    } files[] = {{"clips", 9}, {"clips-cairo", 1}, {"clips-reportlab", 1}, {"clips-fop", 1}};
    const auto page = [&](const std::string& pdf, int n, const std::string& ppm) {
        zpdfRun("pdftoppm -q -gray -r 100 -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + pdf +
                "' > '" + path(ppm) + "'");
        return vmrReadNetpbm(vmrReadFile(path(ppm)));
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string pdf = input(sweep(file.name), file.name);
        const std::string expected = pdftotext(pdf, std::string(file.name) + ".expected");
        ASSERT_EQ(0, run({"-pdfin", "-ASCII", pdf}));
        expectSameWords(expected, path(std::string(file.name) + ".txt"));
        for (const char* type : {"-PDF", "-PDFA:B", "-PDFUA"}) {
            SCOPED_TRACE(type);
            std::string console;
            ASSERT_EQ(0, convertAfresh(type, pdf, &console)) << console;
            const std::string ours = path("out/") + file.name + ".pdf";
            for (int n = 1; n <= file.pages; ++n) {
                SCOPED_TRACE("page " + std::to_string(n));
                const InkVerdict v = inkMatch(page(ours, n, "ours.pgm"), page(pdf, n, "theirs.pgm"), 2);
                EXPECT_GE(v.ratio, 0.97);
                EXPECT_LE(v.ratio, 1.03);
                EXPECT_LE(v.unmatched, 0.005);
            }
            expectSameWords(expected, pdftotext(ours, "ours.txt"));
            if (type[4] == 'A')
                expectValidPdfA(ours);
        }
    }
}

namespace
{

// The pages of tests/support/make-size-pdfs.py, made once.
std::string& sizesFolder()
{
    static std::string folder;
    return folder;
}

// A line of a picture: a band of rows with dark pels between rows with
// none, from its leftmost dark pel to its rightmost.
struct InkLine {
    uint32_t top = 0, bottom = 0, left = 0, right = 0;
};

std::vector<InkLine> inkLines(const vmrPicture& p)
{
    std::vector<InkLine> lines;
    bool open = false;
    InkLine line;
    for (uint32_t y = 0; y <= p.height; ++y) {
        uint32_t left = p.width, right = 0;
        for (uint32_t x = 0; y < p.height && x < p.width; ++x) {
            const unsigned char* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
            if (c[0] < 128 && c[1] < 128 && c[2] < 128) {
                left = std::min(left, x);
                right = x;
            }
        }
        if (left <= right && left < p.width) {
            if (!open)
                line = InkLine{y, y, left, right};
            line.bottom = y;
            line.left = std::min(line.left, left);
            line.right = std::max(line.right, right);
            open = true;
        } else if (open) {
            lines.push_back(line);
            open = false;
        }
    }
    return lines;
}

// Each line of theirs: the length of the line of ours that shares most of
// its rows, over its own length (0 where ours has none).
std::vector<double> lineRatios(const vmrPicture& ours, const vmrPicture& theirs)
{
    const std::vector<InkLine> a = inkLines(ours), b = inkLines(theirs);
    std::vector<double> ratios;
    for (const InkLine& t : b) {
        double best = 0;
        int64_t most = 0;
        for (const InkLine& o : a) {
            const int64_t shared = static_cast<int64_t>(std::min(o.bottom, t.bottom)) -
                                   static_cast<int64_t>(std::max(o.top, t.top)) + 1;
            if (shared > most) {
                most = shared;
                best = static_cast<double>(o.right - o.left + 1) / (t.right - t.left + 1);
            }
        }
        ratios.push_back(best);
    }
    return ratios;
}

// The vertical sizes (twentieths of a point) of every font the AFP file
// maps, from the font descriptor triplet (X'1F') of its Map Coded Font.
std::set<int> mappedSizes(const std::string& afp)
{
    std::set<int> sizes;
    const std::string d = vmrReadFile(afp);
    const auto at = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
    for (size_t i = 0; i + 9 <= d.size();) {
        if (at(i) != 0x5A)
            return {};
        const size_t length = static_cast<size_t>(at(i + 1)) << 8 | at(i + 2);
        if (length < 8 || i + 1 + length > d.size())
            return {};
        if (at(i + 3) == 0xD3 && at(i + 4) == 0xAB && at(i + 5) == 0x8A) {
            for (size_t g = i + 9; g + 2 <= i + 1 + length;) {
                const size_t group = static_cast<size_t>(at(g)) << 8 | at(g + 1);
                if (group < 2 || g + group > i + 1 + length)
                    break;
                for (size_t t = g + 2; t + 2 <= g + group && at(t) >= 2;) {
                    if (at(t + 1) == 0x1F && at(t) >= 6 && t + 6 <= g + group)
                        sizes.insert(at(t + 4) << 8 | at(t + 5));
                    t += at(t);
                }
                g += group;
            }
        }
        i += 1 + length;
    }
    return sizes;
}

class PdfSizesTest : public PdfMakersTest
{
public:
    static void SetUpTestSuite() { makeSuiteFiles("make-size-pdfs.py", "raised.pdf", sizesFolder()); }
    static std::string sized(const char* name) { return sizesFolder() + "/" + name + ".pdf"; }

protected:
    // The PDF that velmora reads back from its AFP output of pdf (in the
    // folder "afp"; the resource file with it when there is one), and the
    // text it reads from it, as "back.pdf" and "back.txt" there.
    void afpBack(const std::string& pdf, const std::string& name)
    {
        const std::string afp = path("afp");
        zpdfRun("rm -rf '" + afp + "'; mkdir -p '" + afp + "/back'");
        ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + afp, pdf}));
        for (const char* type : {"-PDF", "-ASCII"}) {
            std::vector<std::string> back = {type, "-op:" + afp + "/back", afp + "/" + name + ".afp"};
            if (!vmrReadFile(afp + "/" + name + ".rgp").empty())
                back.insert(back.begin(), "-rf:" + afp + "/" + name + ".rgp");
            ASSERT_EQ(0, run(back));
        }
    }
};

} // namespace

// Lines set at 7.5, 9.5, 10, 10.5, 10.9 and 12 points, in an embedded
// TrueType program, an embedded Type 1 program, the standard Helvetica and
// Times and embedded CFF programs, are drawn at their size to the tenth of
// a point by every output: each line's ink is as long as in pdftoppm's
// picture of the input in PDF output, PNG, TIFF and the PDF of the AFP
// output read back. AFP output maps each font at its size in twentieths of
// a point (150 for 7.5, 190 for 9.5, 210 for 10.5), and PDF output sets
// each size as it stands (10.5 Tf, no narrower size widened by Tz). Drawn
// at whole points, the fractional lines come out 5 to 7 % short.
TEST_F(PdfSizesTest, SizesWithAFractionAreDrawnAtTheirSizeInEveryOutput)
{
    const int resolution = 240;
    writeIni("Resolution=" + std::to_string(resolution) + "\n");
    const std::string pdf = input(sized("sizes"), "sizes"), out = path("out");
    zpdfRun("rm -rf '" + out + "'; mkdir '" + out + "'");
    for (const char* type : {"-PDF", "-PNG", "-TIFF"}) {
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", type, "-op:" + out, pdf}, &console)) << console;
    }
    afpBack(pdf, "sizes");
    EXPECT_EQ(std::set<int>({150, 190, 200, 210, 218, 240}), mappedSizes(path("afp/sizes.afp")));
    std::set<double> sizes;
    const std::string content = zpdfRun("qpdf --qdf --object-streams=disable '" + out + "/sizes.pdf' - | tr -d '\\r'");
    const std::regex setSize("([0-9.]+) Tf\n");
    for (std::sregex_iterator m(content.begin(), content.end(), setSize), end; m != end; ++m)
        sizes.insert(std::round(std::stod((*m)[1]) * 100) / 100);
    EXPECT_EQ(std::set<double>({7.5, 9.5, 10, 10.5, 10.9, 12}), sizes);
    EXPECT_EQ(std::string::npos, content.find(" Tz\n"));

    const auto drawn = [&](const std::string& file, int page) {
        const std::string n = std::to_string(page);
        zpdfRun("pdftoppm -q -gray -r " + std::to_string(resolution) + " -f " + n + " -l " + n + " '" + file + "' > '" +
                path("page.pgm") + "'");
        return vmrReadNetpbm(vmrReadFile(path("page.pgm")));
    };
    const char* const fonts[] = {"embedded TrueType", "embedded Type 1", "standard fonts", "embedded CFF"};
    for (int page = 1; page <= 4; ++page) {
        const vmrPicture theirs = drawn(pdf, page);
        const std::vector<InkLine> lines = inkLines(theirs);
        ASSERT_GE(lines.size(), 6u) << page;
        zpdfRun("pngtopnm '" + out + "/sizes.1." + std::to_string(page) + ".png' > '" + path("png.ppm") + "'");
        const struct {
            const char* output;
            vmrPicture picture;
        } outputs[] = {{"PDF", drawn(out + "/sizes.pdf", page)},
                       {"PNG", vmrReadNetpbm(vmrReadFile(path("png.ppm")))},
                       {"TIFF", vmrShownByLibtiff(out + "/sizes.tif", page - 1)},
                       {"AFP read back", drawn(path("afp/back/sizes.pdf"), page)}};
        for (const auto& o : outputs) {
            SCOPED_TRACE(std::string(fonts[page - 1]) + " in " + o.output);
            const std::vector<double> ratios = lineRatios(o.picture, theirs);
            for (size_t i = 0; i < ratios.size(); ++i) {
                EXPECT_GE(ratios[i], 0.99) << "line " << i + 1 << " of " << lines[i].right - lines[i].left + 1;
                EXPECT_LE(ratios[i], 1.01) << "line " << i + 1 << " of " << lines[i].right - lines[i].left + 1;
            }
        }
    }
    // Every word in every output, as pdftotext reads the input.
    const std::string expected = pdftotext(pdf, "sizes.expected");
    expectSameWords(expected, pdftotext(out + "/sizes.pdf", "sizes.pdf.txt"));
    expectSameWords(expected, path("afp/back/sizes.txt"));
}

// ReportLab's superscripts and subscripts (half the size raised, a fifth
// smaller, in words: "H2O", "marker7", "footnote12") of 10.5, 9.5, 10, 11
// and 12 point paragraphs stay in their words in PDF output and in the AFP
// output read back, as pdftotext reads the input.
TEST_F(PdfSizesTest, RaisedLettersOfEverySizeStayInTheirWords)
{
    const std::string pdf = input(sized("raised"), "raised"), out = path("out");
    const std::string expected = pdftotext(pdf, "raised.expected");
    std::string console;
    ASSERT_EQ(0, convertAfresh("-PDF", pdf, &console)) << console;
    expectSameWords(expected, pdftotext(out + "/raised.pdf", "raised.pdf.txt"));
    afpBack(pdf, "raised");
    expectSameWords(expected, path("afp/back/raised.txt"));
    expectSameWords(expected, pdftotext(path("afp/back/raised.pdf"), "raised.back.txt"));
}
