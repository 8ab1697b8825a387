// Line data through the velmora program with the velmora.ini it ships: small
// spool files of every common kind, from a file and from a pipe, to text and
// to PDF. Every record's text must come out once, on its page; in PDF
// (judged by pdftotext) on its line of the default page as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "vmrAfpFixture.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

namespace
{

// The default page: lines 1/6 inch apart below a top margin of 1/2 inch,
// from a left margin of 1/2 inch, in 10-point Courier (6 points a column).
const double kLeft = 36, kTop = 36, kPitch = 12, kColumn = 6;

// A record as it must come out: its text without carriage control, the
// page (from 1) and the line of the default page (from 1) it prints on.
struct Record {
    std::string text;
    int page;
    int line;
};

struct Case {
    const char* name;
    const char* options; // the spool file type and input format
    std::string input;
    std::vector<Record> records;
};

std::string rdw(const std::string& data)
{
    const size_t n = data.size() + 4;
    return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF), 0, 0} + data;
}

std::string ebcdic(const std::string& text)
{
    // The letters, digits, '-' and blank of code pages 500 and 037.
    std::string out;
    for (char c : text) {
        if (c >= 'A' && c <= 'I')
            out += static_cast<char>(0xC1 + (c - 'A'));
        else if (c >= 'J' && c <= 'R')
            out += static_cast<char>(0xD1 + (c - 'J'));
        else if (c >= 'S' && c <= 'Z')
            out += static_cast<char>(0xE2 + (c - 'S'));
        else if (c >= '0' && c <= '9')
            out += static_cast<char>(0xF0 + (c - '0'));
        else if (c == '-')
            out += static_cast<char>(0x60);
        else
            out += static_cast<char>(0x40);
    }
    return out;
}

std::string fixed(const std::string& record, size_t length)
{
    std::string out = record;
    out.resize(length, static_cast<char>(0x40));
    return out;
}

// A report longer than a page: 70 single-spaced lines after a skip to
// channel 1.
Case overflowingReport()
{
    Case c{"ASA report longer than a page", "-lpdin", "", {}};
    for (int i = 1; i <= 70; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "REPORT LINE %02d", i);
        c.input += std::string(i == 1 ? "1" : " ") + text + "\n";
        c.records.push_back({text, i <= 64 ? 1 : 2, i <= 64 ? i : i - 64});
    }
    return c;
}

std::vector<Case> cases()
{
    std::vector<Case> all = {
        {"ASA ASCII LF, the shipped default",
         "-lpdin",
         "1FIRST LINE\n SECOND LINE\n0THIRD LINE\n-FOURTH LINE\n+               OVER\n1PAGE TWO\n",
         {{"FIRST LINE", 1, 1},
          {"SECOND LINE", 1, 2},
          {"THIRD LINE", 1, 4},
          {"FOURTH LINE", 1, 7},
          {"OVER", 1, 7},
          {"PAGE TWO", 2, 1}}},
        {"ASA ASCII CRLF",
         "-lpdin -sft:ASA_ASCII_CRLF",
         "1ALPHA\r\n BETA\r\n1GAMMA\r\n",
         {{"ALPHA", 1, 1}, {"BETA", 1, 2}, {"GAMMA", 2, 1}}},
        {"machine code ASCII LF",
         "-lpdin -sft:MC_ASCII_LF",
         "\x8B" "FIRST\n" "\x11" "SECOND\n" "\x09" "THIRD\n" "\x89" "FOURTH\n" "\x09" "NEXT PAGE\n",
         {{"FIRST", 1, 1}, {"SECOND", 1, 2}, {"THIRD", 1, 4}, {"FOURTH", 1, 5}, {"NEXT PAGE", 2, 1}}},
        {"machine code EBCDIC 500 RDW, X'09' has no character",
         "-lpdin -sft:MC_500_RDW",
         rdw("\x8B" + ebcdic("PAGE ONE")) + rdw("\x09" + ebcdic("LINE TWO")) + rdw("\x09" + ebcdic("LINE THREE")) +
             rdw("\x89" + ebcdic("LINE FOUR")) + rdw("\x09" + ebcdic("PAGE TWO")),
         {{"PAGE ONE", 1, 1}, {"LINE TWO", 1, 2}, {"LINE THREE", 1, 3}, {"LINE FOUR", 1, 4}, {"PAGE TWO", 2, 1}}},
        {"ASA EBCDIC 037 fixed 133",
         "-lpdin -sft:ASA_037_F133",
         fixed(ebcdic("1HEADER"), 133) + fixed(ebcdic("0BODY TEXT"), 133) + fixed(ebcdic("1LAST PAGE"), 133),
         {{"HEADER", 1, 1}, {"BODY TEXT", 1, 3}, {"LAST PAGE", 2, 1}}},
        {"ASA EBCDIC 500 RDW",
         "-lpdin -sft:ASA_500_RDW",
         rdw(ebcdic("1TOP")) + rdw(ebcdic(" NEXT")) + rdw(ebcdic("-LOWER")),
         {{"TOP", 1, 1}, {"NEXT", 1, 2}, {"LOWER", 1, 5}}},
    };
    all.push_back(overflowingReport());
    return all;
}

class LineDataProgramTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // The EBCDIC spool file types find their code pages in CpPath, the
        // folder the program runs in.
        for (const char* cp : {"500.cp", "37.cp"})
            ASSERT_TRUE(vmrWriteFile(path(cp), bytesOf(vmrReadFile(VMR_TEST_DATA_DIR "/codepages/" + std::string(cp)))));
    }
    static std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

    // Runs a shell command in the test folder: its exit status; standard
    // output goes to the file `out`.
    int run(const std::string& command, const std::string& out)
    {
        const std::string line = "cd " + std::string(dir) + " && " + command + " >" + out + " 2>run.err";
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string program() const { return VMR_VELMORA_PROGRAM; }
};

// The rows of each page of text output ("- Page n - " closes a page).
std::vector<std::vector<std::string>> textPages(const std::string& text)
{
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 7, "- Page ") == 0) {
            pages.emplace_back();
            continue;
        }
        if (!line.empty())
            pages.back().push_back(line);
    }
    pages.pop_back();
    return pages;
}

// The words of a PDF by pdftotext -bbox: page (from 1), box and text.
struct Word {
    int page;
    double xMin, yMax;
    std::string text;
};

std::vector<Word> pdfWords(const std::string& pdf)
{
    std::vector<Word> words;
    const std::string html = zpdfRun("pdftotext -q -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
    int page = 0;
    std::istringstream lines(html);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line.find("<page ") != std::string::npos)
            ++page;
        else if (std::regex_search(line, m, word))
            words.push_back({page, std::stod(m[1]), std::stod(m[2]), m[3]});
    }
    return words;
}

std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

} // namespace

TEST_F(LineDataProgramTest, EveryRecordOnItsPageAndLineFromAFileAndFromAPipe)
{
    for (const Case& c : cases()) {
        for (bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pipe ? " (pipe)" : " (file)"));
            ASSERT_TRUE(vmrWriteFile(path("in.dat"), bytesOf(c.input)));
            const std::string source = pipe ? "cat in.dat | " + program() + " " + c.options + " -q -std"
                                            : program() + " " + c.options + " -q -so in.dat";
            int pages = 0;
            for (const Record& r : c.records)
                pages = std::max(pages, r.page);

            // Text: a row per record, in record order, page by page.
            ASSERT_EQ(0, run(source + " -ASCII", "out.txt")) << vmrReadFile(path("run.err"));
            const auto text = textPages(vmrReadFile(path("out.txt")));
            ASSERT_EQ(static_cast<size_t>(pages), text.size()) << vmrReadFile(path("out.txt"));
            std::vector<size_t> next(text.size(), 0);
            for (const Record& r : c.records) {
                const auto& rows = text[r.page - 1];
                size_t& i = next[r.page - 1];
                ASSERT_LT(i, rows.size()) << r.text;
                // The row is the record: its carriage control, then its text
                // and nothing of the record after it.
                std::string row = rows[i++].substr(1);
                row.erase(row.find_last_not_of(' ') + 1);
                EXPECT_EQ(r.text, row.substr(row.find_first_not_of(' ')));
            }
            for (size_t p = 0; p < text.size(); ++p)
                EXPECT_EQ(text[p].size(), next[p]) << "rows beyond the records on page " << p + 1;

            // PDF: each record's words on its page and line, once.
            ASSERT_EQ(0, run(source + " -PDF", "out.pdf")) << vmrReadFile(path("run.err"));
            std::vector<Word> words = pdfWords(path("out.pdf"));
            ASSERT_FALSE(words.empty());
            const double lineOffset = words[0].yMax - (kTop + kPitch * c.records[0].line);
            EXPECT_GT(lineOffset, -1.0);
            EXPECT_LT(lineOffset, 4.0);
            size_t placed = 0;
            for (const Record& r : c.records) {
                const double y = kTop + kPitch * r.line + lineOffset;
                const std::vector<std::string> expected = split(r.text);
                std::vector<std::string> found;
                for (const Word& w : words)
                    if (w.page == r.page && std::fabs(w.yMax - y) < 1.0 &&
                        std::find(expected.begin(), expected.end(), w.text) != expected.end())
                        found.push_back(w.text);
                EXPECT_EQ(expected, found) << r.text << " on page " << r.page << " line " << r.line;
                placed += expected.size();
            }
            EXPECT_EQ(words.size(), placed) << "words that are no record's";
            // Records start at the left margin (after their own blanks).
            const Word& first = words[0];
            EXPECT_NEAR(kLeft + kColumn * (c.records[0].text.find_first_not_of(' ')), first.xMin, 0.5);
        }
    }
}

// AFP output writes each record as text in the printer's resident Courier:
// the print file read back has every record's words on its page, and no
// carriage-control byte.
TEST_F(LineDataProgramTest, AfpOutputHasEveryRecordAsText)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vmrWriteFile(path("in.dat"), bytesOf(c.input)));
        ASSERT_EQ(0, run(program() + " " + c.options + " -q -so in.dat -AFP", "out.afp")) << vmrReadFile(path("run.err"));
        ASSERT_EQ(0, run(program() + " -q -so out.afp -ASCII", "back.txt")) << vmrReadFile(path("run.err"));
        const auto pages = textPages(vmrReadFile(path("back.txt")));
        int count = 0;
        for (const Record& r : c.records)
            count = std::max(count, r.page);
        ASSERT_EQ(static_cast<size_t>(count), pages.size()) << vmrReadFile(path("back.txt"));
        for (int page = 1; page <= count; ++page) {
            std::vector<std::string> want, got;
            for (const Record& r : c.records)
                if (r.page == page)
                    for (const std::string& w : split(r.text))
                        want.push_back(w);
            for (const std::string& row : pages[page - 1])
                for (const std::string& w : split(row))
                    got.push_back(w);
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(want, got) << "page " << page;
        }
    }
}

// The rows of a picture that hold ink, as bands of rows: each band's first
// row and its left-most inked column.
std::vector<std::pair<uint32_t, uint32_t>> inkBands(const vmrPicture& p)
{
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    bool inBand = false;
    for (uint32_t y = 0; y < p.height; ++y) {
        uint32_t left = p.width;
        for (uint32_t x = 0; x < p.width && left == p.width; ++x)
            if (p.rgb[(static_cast<size_t>(y) * p.width + x) * 3] < 128)
                left = x;
        if (left < p.width && !inBand)
            bands.emplace_back(y, left);
        else if (left < p.width)
            bands.back().second = std::min(bands.back().second, left);
        inBand = left < p.width;
    }
    return bands;
}

// Raster output draws the records where PDF output has them: the lines of
// each page ink the same bands of rows from the same left margin, without
// their carriage-control bytes.
TEST_F(LineDataProgramTest, RasterPagesInkTheRecordsWherePdfHasThem)
{
    ASSERT_TRUE(vmrWriteFile(path("in.txt"), bytesOf("1FIRST PAGE LINE ONE\n SECOND LINE\n0THIRD LINE AFTER A BLANK\n"
                                                     "1NEXT PAGE\n")));
    ASSERT_EQ(0, run(program() + " -lpdin -q -so in.txt -PDF", "out.pdf")) << vmrReadFile(path("run.err"));
    ASSERT_EQ(0, run(program() + " -lpdin -q in.txt -PNG", "png.out")) << vmrReadFile(path("run.err"));
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const std::string n = std::to_string(page);
        ASSERT_EQ(0, run("pdftoppm -r 240 -gray -f " + n + " -l " + n + " out.pdf | cat", "theirs.pgm"));
        ASSERT_EQ(0, run("pngtopnm in.1." + n + ".png | ppmtopgm", "ours.pgm"));
        const vmrPicture theirs = vmrReadNetpbm(vmrReadFile(path("theirs.pgm")));
        const vmrPicture ours = vmrReadNetpbm(vmrReadFile(path("ours.pgm")));
        // A4 at 240 dpi: the renderers round its 595.28 points apart.
        EXPECT_NEAR(theirs.width, ours.width, 1.0);
        const auto expected = inkBands(theirs), found = inkBands(ours);
        ASSERT_EQ(expected.size(), found.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(expected[i].first, found[i].first, 4.0) << "line " << i + 1;
            EXPECT_NEAR(expected[i].second, found[i].second, 4.0) << "line " << i + 1;
        }
    }
}

// A record the input cannot hold ends the run with its message and a
// non-zero exit, after the pages before it are written.
TEST_F(LineDataProgramTest, ABadRecordLengthEndsTheRunNonZero)
{
    ASSERT_TRUE(vmrWriteFile(path("in.dat"), bytesOf(rdw(ebcdic("1GOOD")) + std::string("\x00\x02\x00\x00", 4) +
                                                      rdw(ebcdic(" LOST")))));
    EXPECT_NE(0, run(program() + " -lpdin -sft:ASA_500_RDW -ASCII -q -so in.dat", "out.txt"));
    EXPECT_NE(std::string::npos, vmrReadFile(path("run.err")).find("E116")) << vmrReadFile(path("run.err"));
}

// Mixed-mode data that carries its page definition at its start needs no
// -pd; without any page definition the run names what is missing.
TEST_F(LineDataProgramTest, MixedModeDataWithItsOwnPageDefinition)
{
    auto record = [](const vmrBytes& data) { return rdw(std::string(data.begin(), data.end())); };
    // One data map: LND 1 at inline 72 and baseline 40, each line 40 below
    // the one before.
    const vmrBytes lnd = vmrField(0xA6E7, vmrJoin({vmrHex("3004 0048 0028 00000000 00 00 0000 0001 0000"),
                                                   vmrEbcdic("        "), vmrHex("00 00000000 000A 0000 0000 00 0000")}));
    const std::string definition =
        record(vmrField(0xA8CB, vmrEbcdic("P1      "))) +
        record(vmrField(0xA8CA, vmrJoin({vmrEbcdic("D1      "), vmrHex("00")}))) + record(vmrField(0xAAE7, vmrHex("0001"))) +
        record(lnd) + record(vmrField(0xA9CA, vmrEbcdic("D1      "))) + record(vmrField(0xA9CB, vmrEbcdic("P1      ")));
    const std::string lines = rdw(ebcdic("1AAA")) + rdw(ebcdic(" BBB")) + rdw(ebcdic("1CCC"));
    struct {
        const char* name;
        std::string input;
        int status;
        std::vector<std::vector<std::string>> pages;
        const char* message;
    } cases[] = {
        {"inline page definition", definition + lines, 0, {{"AAA", "BBB"}, {"CCC"}}, nullptr},
        {"no page definition", lines, 84, {}, "E084: Required Resource (none named"},
    };
    for (const auto& c : cases) {
        for (bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pipe ? " (pipe)" : " (file)"));
            ASSERT_TRUE(vmrWriteFile(path("in.dat"), bytesOf(c.input)));
            const std::string options = " -mmdin -sft:ASA_500_RDW -ASCII -q ";
            EXPECT_EQ(c.status, run(pipe ? "cat in.dat | " + program() + options + "-std"
                                         : program() + options + "-so in.dat",
                                    "out.txt"))
                << vmrReadFile(path("run.err"));
            if (c.message != nullptr) {
                EXPECT_NE(std::string::npos, vmrReadFile(path("run.err")).find(c.message)) << vmrReadFile(path("run.err"));
                continue;
            }
            auto pages = textPages(vmrReadFile(path("out.txt")));
            for (auto& page : pages)
                for (auto& row : page)
                    row = row.substr(row.find_first_not_of(' '));
            EXPECT_EQ(c.pages, pages) << vmrReadFile(path("out.txt"));
        }
    }
}
