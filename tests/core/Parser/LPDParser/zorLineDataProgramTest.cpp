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

#include <sys/stat.h>
#include <sys/wait.h>

#include "vmrAfpFixture.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

namespace
{

// The default page: lines 1/6 inch apart below a top margin of 1/3 inch,
// from a left margin of 1/2 inch, in 10-point Courier (6 points a column).
const double kLeft = 36, kTop = 24, kPitch = 12, kColumn = 6;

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

// One segment of a spanned record: its record descriptor word carries the
// segment flag.
std::string segment(const std::string& data, char flag)
{
    std::string out = rdw(data);
    out[2] = flag;
    return out;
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
        else if (c == ':')
            out += static_cast<char>(0x7A);
        else if (c == '.')
            out += static_cast<char>(0x4B);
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

// A report longer than any form: 140 single-spaced lines after a skip to
// channel 1 run on over 66-line pages (a report of up to 132 lines is its
// own longer form).
Case overflowingReport()
{
    Case c{"ASA report longer than a page", "-lpdin", "", {}};
    for (int i = 1; i <= 140; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "REPORT LINE %03d", i);
        c.input += std::string(i == 1 ? "1" : " ") + text + "\n";
        c.records.push_back({text, (i - 1) / 66 + 1, (i - 1) % 66 + 1});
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
        // X'8B' skips to channel 1 at once: its own text is not printed.
        {"machine code ASCII LF",
         "-lpdin -sft:MC_ASCII_LF",
         "\x8B" "FIRST\n" "\x11" "SECOND\n" "\x09" "THIRD\n" "\x89" "FOURTH\n" "\x09" "NEXT PAGE\n",
         {{"SECOND", 1, 1}, {"THIRD", 1, 3}, {"FOURTH", 1, 4}, {"NEXT PAGE", 2, 1}}},
        {"machine code EBCDIC 500 RDW, X'09' has no character",
         "-lpdin -sft:MC_500_RDW",
         rdw("\x09" + ebcdic("PAGE ONE")) + rdw("\x09" + ebcdic("LINE TWO")) + rdw("\x09" + ebcdic("LINE THREE")) +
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
        // Lines that end in CR alone, the input's last byte ending the
        // first record.
        {"ASA ASCII, one record ending in CR", "-lpdin", "1ALONE\r", {{"ALONE", 1, 1}}},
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

namespace {
// A text output row without its first n letters (UTF-8).
std::string withoutLetters(const std::string& row, size_t n)
{
    size_t at = 0;
    for (; n > 0 && at < row.size(); --n)
        for (++at; at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80;)
            ++at;
    return row.substr(at);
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
                std::string row = withoutLetters(rows[i++], 1);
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

// Reports as shops send them, one table: code pages 037 and 500 with the
// characters where they differ, 80, 132 and 133 columns, 60 and 66 lines a
// page, machine codes that act at once, table reference characters, text
// without carriage controls and long records. Every record's words must be
// found by pdftotext once, on their page, line and column; a -q run says
// nothing unless the row expects its numbered message.

// The layout of a page: its top (above line 1), distance of lines and
// width of a column, in points; portrait for up to 90 columns, landscape
// for more.
struct Layout {
    double top, pitch, column;
};
const Layout kPortrait{24, 12, 6};
const Layout kLandscape{14, 8.5, 4.8};

struct ShopRecord {
    std::string text; // as printed: without carriage control and TRC
    int page;
    int line;
};

struct ShopReport {
    const char* name;
    std::string options;
    std::string input;
    std::vector<ShopRecord> records;
    int pages;
    Layout layout;
    int status = 0;
    const char* message = nullptr; // the start of standard error; null: none
    // Bytes before the printed text in a row of text output (carriage
    // control, table reference character); -1: the row is checked by PDF
    // only.
    int controls = -1;
    // The layout of each page where the pages differ; empty: layout.
    std::vector<Layout> pageLayouts = {};
};

// Text in code page 037 or 500: the letters, digits and blank they share,
// and '[', ']', '!', '|', '^' and the not sign ('~' stands for it), where
// they differ.
std::string inCodePage(const std::string& text, bool is037)
{
    const std::string differing = "[]!|^~";
    const char* const codes = is037 ? "\xBA\xBB\x5A\x4F\xB0\x5F" : "\x4A\x5A\x4F\xBB\x5F\xBA";
    std::string out;
    for (char c : text) {
        const size_t at = differing.find(c);
        out += at != std::string::npos ? std::string(1, codes[at]) : ebcdic(std::string(1, c));
    }
    return out;
}

// A record of `columns` columns: its name at column 1 and `last` ending at
// the last column.
std::string wide(const std::string& name, const std::string& last, size_t columns)
{
    return name + std::string(columns - name.size() - last.size(), ' ') + last;
}

// Two report pages of `lines` lines each, a skip to channel 1 before each,
// with the ASA spacings: a blank line before the fifth ('0'), two before
// the ninth ('-') and the twelfth overprinted on the eleventh ('+').
ShopReport asaReport(int lines)
{
    ShopReport r{lines == 66 ? "ASA 66 lines a page" : "ASA 60 lines a page", "-lpdin", "", {}, 2, kPortrait};
    for (int page = 1; page <= 2; ++page) {
        int at = 0;
        for (int n = 1; at < lines; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "P%dR%02d", page, n);
            char cc = n == 1 ? '1' : n == 5 ? '0' : n == 9 ? '-' : n == 12 ? '+' : ' ';
            const int step = cc == '0' ? 2 : cc == '-' ? 3 : cc == '+' ? 0 : 1;
            if (at + step > lines)
                break;
            at = n == 1 ? 1 : at + step;
            std::string text = cc == '+' ? std::string(20, ' ') + name : std::string(name);
            r.input += cc + text + "\n";
            r.records.push_back({text, page, at});
        }
    }
    return r;
}

void transferredReports(std::vector<ShopReport>& all);

std::vector<ShopReport> shopReports()
{
    std::vector<ShopReport> all;
    const std::string differ = "[ABC] AND ! BANG | BAR ^ CARET ~ NOT";
    const std::string shown = "[ABC] AND ! BANG | BAR ^ CARET \xC2\xAC NOT"; // pdftotext's UTF-8
    all.push_back({"code page 037 keeps its brackets, bar, caret and not sign", "-lpdin -sft:ASA_037_RDW",
                   rdw(inCodePage("1" + differ, true)) + rdw(inCodePage(" SECOND LINE", true)), {{shown, 1, 1}, {"SECOND LINE", 1, 2}}, 1,
                   kPortrait});
    all.push_back({"code page 500 keeps its own", "-lpdin -sft:ASA_500_RDW",
                   rdw(inCodePage("1" + differ, false)) + rdw(inCodePage(" SECOND LINE", false)), {{shown, 1, 1}, {"SECOND LINE", 1, 2}}, 1,
                   kPortrait});

    // 80 columns fit the portrait page; 132 turn it to landscape.
    all.push_back({"80 columns", "-lpdin", "1" + wide("A80", "Z80END", 80) + "\n " + wide("B80", "Y80END", 80) + "\n",
                   {{wide("A80", "Z80END", 80), 1, 1}, {wide("B80", "Y80END", 80), 1, 2}}, 1, kPortrait});
    {
        ShopReport r{"132 columns", "-lpdin", "", {}, 2, kLandscape};
        for (int page = 1; page <= 2; ++page)
            for (int line = 1; line <= 66; ++line) {
                const std::string n = std::to_string(page) + "L" + std::to_string(line);
                const std::string text = wide("A" + n, "Z" + n, 132);
                r.input += (line == 1 ? "1" : " ") + text + "\n";
                r.records.push_back({text, page, line});
            }
        all.push_back(r);
    }
    // The shipped type for 133-byte records: carriage control and 132
    // columns of EBCDIC.
    all.push_back({"133-byte records", "-lpdin -sft:ASA_500_F133",
                   ebcdic("1" + wide("HEAD", "COLUMN132", 132)) + ebcdic(" " + wide("NEXT", "END132", 132)),
                   {{wide("HEAD", "COLUMN132", 132), 1, 1}, {wide("NEXT", "END132", 132), 1, 2}}, 1, kLandscape});

    all.push_back(asaReport(60));
    all.push_back(asaReport(66));
    // A record spaced below the last line starts the next page on line 1,
    // when no skip within a form's reach (132 lines) ends the page.
    {
        ShopReport r{"an overflowing '0' starts the next page on line 1", "-lpdin", "1TOP\n", {{"TOP", 1, 1}}, 3,
                     kPortrait};
        for (int line = 2; line <= 65; ++line) {
            r.input += " L" + std::to_string(line) + "\n";
            r.records.push_back({"L" + std::to_string(line), 1, line});
        }
        r.input += "0SPACED\n AFTER\n";
        r.records.push_back({"SPACED", 2, 1});
        r.records.push_back({"AFTER", 2, 2});
        for (int n = 1; n <= 70; ++n) {
            r.input += " M" + std::to_string(n) + "\n";
            r.records.push_back({"M" + std::to_string(n), n <= 64 ? 2 : 3, n <= 64 ? n + 2 : n - 64});
        }
        all.push_back(r);
    }

    // Machine code: X'8B' skips to channel 1 at once and prints nothing;
    // X'0B' spaces a line at once; X'09', X'11', X'19' print and space 1, 2,
    // 3 lines; X'89' prints and skips to channel 1.
    {
        ShopReport r{"X'8B' then 64 records fill one page, twice", "-lpdin -sft:MC_ASCII_LF", "", {}, 2, kPortrait};
        for (int page = 1; page <= 2; ++page) {
            r.input += "\x8B" "SKIPPED\n";
            for (int line = 1; line <= 64; ++line) {
                const std::string text = "M" + std::to_string(page) + "R" + std::to_string(line);
                r.input += "\x09" + text + "\n";
                r.records.push_back({text, page, line});
            }
        }
        all.push_back(r);
    }
    all.push_back({"machine codes that print and that act at once", "-lpdin -sft:MC_ASCII_LF",
                   "\x8B" "NOT PRINTED\n" "\x09" "ONE\n" "\x11" "TWO\n" "\x19" "THREE\n" "\x0B" "NOT EITHER\n"
                   "\x09" "FOUR\n" "\x89" "FIVE\n" "\x09" "SIX\n",
                   {{"ONE", 1, 1}, {"TWO", 1, 2}, {"THREE", 1, 4}, {"FOUR", 1, 8}, {"FIVE", 1, 9}, {"SIX", 2, 1}}, 2,
                   kPortrait});

    // A table reference character after the carriage control is not printed
    // either (the type TRC_ASCII is the test's own, beside the shipped ones).
    all.push_back({"TRC on", "-lpdin -sft:TRC_ASCII", "11FIRST LINE\n 2SECOND LINE\n",
                   {{"FIRST LINE", 1, 1}, {"SECOND LINE", 1, 2}}, 1, kPortrait});

    // Text without carriage controls: every character printed, 66 lines a
    // page; read as ASA, its first characters are lost and a numbered
    // warning says so.
    {
        ShopReport r{"text without carriage control", "-lpdin -sft:TEXT_ASCII", "", {}, 2, kPortrait};
        for (int line = 1; line <= 70; ++line) {
            char text[16];
            std::snprintf(text, sizeof text, "R%04d", line);
            r.input += std::string(text) + "\n";
            r.records.push_back({text, line <= 66 ? 1 : 2, line <= 66 ? line : line - 66});
        }
        all.push_back(r);
    }
    {
        ShopReport r{"text without carriage control read as ASA", "-lpdin", "R0001 A\nR0002 B\n1R0003 C\n",
                     {{"0001 A", 1, 1}, {"0002 B", 1, 2}, {"R0003 C", 2, 1}}, 2, kPortrait};
        r.message = "W025: 2 record(s) of ./in.dat begin with a byte that is no carriage control of spool file type "
                    "ASA_ASCII, the first record 1";
        all.push_back(r);
    }

    // Records up to the type's record length (4,096 bytes) are kept whole, on
    // a page whose Courier shrinks to fit them; a longer one ends the run
    // with E116 once the pages before it are written.
    {
        const std::string longest = wide("HEAD", "TAIL", 4095);
        const double points = static_cast<int>((842 - 36 - 18) / (0.6 * 4095) * 10) / 10.0;
        ShopReport r{"a record of 4,096 bytes", "-lpdin", "1FIRST\n " + longest + "\n", {{"FIRST", 1, 1}, {longest, 1, 2}},
                     1, Layout{14, 8.5, 0.6 * points}};
        all.push_back(r);
        ShopReport over{"a record over 4,096 bytes", "-lpdin", "1FIRST\n " + longest + "X\n LOST\n", {{"FIRST", 1, 1}},
                        1, kPortrait, 116};
        over.message = "E116: Invalid line data record format (record 2 of ./in.dat is longer than 4096 bytes, the "
                       "record length of spool file type ASA_ASCII)";
        all.push_back(over);
    }
    transferredReports(all);
    return all;
}

// A report of `pages` pages of `lines` lines each, a skip to channel 1
// before each page.
ShopReport longForm(int lines, int pages)
{
    ShopReport r{"", "-lpdin", "", {}, pages, Layout{24, 12.0 * 66 / lines, 6}, 0, nullptr, 1};
    for (int page = 1; page <= pages; ++page)
        for (int line = 1; line <= lines; ++line) {
            const std::string text = "F" + std::to_string(page) + "L" + std::to_string(line);
            r.input += (line == 1 ? "1" : " ") + text + "\n";
            r.records.push_back({text, page, line});
        }
    return r;
}

// Reports as transfers carry them: low-values and control bytes inside
// records, tabs, carriage returns, form feeds, block descriptor words,
// UTF-8 and forms longer than 66 lines.
void transferredReports(std::vector<ShopReport>& all)
{
    const std::string nul(10, '\0');
    // Low-values print as blanks; a record's low-value tail is no text, and
    // X'00' is no carriage control (W025 counts it).
    {
        ShopReport r{"low-values in 133-byte records", "-lpdin -sft:ASA_500_F133",
                     fixed(ebcdic("1CUSTOMER:") + nul + ebcdic(" BALANCE: 123.45"), 133) +
                         ebcdic(" AFTER NUL TAIL") + std::string(133 - 15, '\0') +
                         fixed(std::string(1, '\0') + ebcdic("NUL CC RECORD"), 133),
                     {{"CUSTOMER:" + std::string(11, ' ') + "BALANCE: 123.45", 1, 1},
                      {"AFTER NUL TAIL", 1, 2},
                      {"NUL CC RECORD", 1, 3}},
                     1, kPortrait, 0, nullptr, 1};
        r.message = "W025: 1 record(s) of ./in.dat begin with a byte that is no carriage control of spool file type "
                    "ASA_500_F133, the first record 3";
        all.push_back(r);
        ShopReport a{"low-values in ASCII records", "-lpdin",
                     "1CUSTOMER:" + nul + " BALANCE: 123.45\n AFTER NUL TAIL" + nul + "\n" + std::string(1, '\0') +
                         "NUL CC RECORD\n",
                     r.records, 1, kPortrait, 0, nullptr, 1};
        a.message = "W025: 1 record(s) of ./in.dat begin with a byte that is no carriage control of spool file type "
                    "ASA_ASCII, the first record 3";
        all.push_back(a);
    }
    // Control bytes at each column of an EBCDIC record keep the columns
    // after them; so do low-values and control bytes in ASCII records.
    {
        ShopReport e{"EBCDIC control bytes at each column", "-lpdin -sft:ASA_500_RDW", "", {}, 1, kPortrait, 0, nullptr, 1};
        ShopReport a{"ASCII control bytes at each column", "-lpdin", "", {}, 1, kPortrait, 0, nullptr, 1};
        int line = 0;
        for (char control : {'\x00', '\x25', '\x0D', '\x0C', '\xFF', '\x3F', '\x15', '\x07'}) {
            for (int column = 1; column <= 9; column += 4) {
                const std::string before(static_cast<size_t>(column - 1), 'B'), after = "AFTER" + std::to_string(column);
                const std::string text = before + " " + after;
                ++line;
                e.input += rdw(ebcdic(line == 1 ? "1" : " ") + ebcdic(before) + control + ebcdic(after));
                e.records.push_back({text, 1, line});
                const char ascii = control == '\x25' ? '\x0B' : control == '\xFF' ? '\x7F' : control == '\x3F' ? '\x1A' : control;
                a.input += std::string(line == 1 ? "1" : " ") + before + ascii + after + "\n";
                a.records.push_back({text, 1, line});
            }
        }
        all.push_back(e);
        all.push_back(a);
    }
    // Tabs stop every eight printed columns.
    all.push_back({"tabs", "-lpdin", "1WIDGET\t12\t3.50\n T0001\tcol9\tcol17\n \tINDENTED\n 12345678\tNINE\n",
                   {{"WIDGET  12      3.50", 1, 1},
                    {"T0001   col9    col17", 1, 2},
                    {"        INDENTED", 1, 3},
                    {"12345678        NINE", 1, 4}},
                   1, kPortrait, 0, nullptr, 1});
    all.push_back({"EBCDIC tabs (X'05')", "-lpdin -sft:ASA_500_RDW",
                   rdw(ebcdic("1WIDGET") + "\x05" + ebcdic("12") + "\x05" + ebcdic("3.50")),
                   {{"WIDGET  12      3.50", 1, 1}}, 1, kPortrait, 0, nullptr, 1});
    // A CR inside a record is a blank; CR alone ends the records of a file
    // that has no LF.
    for (const char* type : {"", " -sft:ASA_ASCII_LF", " -sft:ASA_ASCII_CRLF"})
        all.push_back({"a CR inside a record", std::string("-lpdin") + type,
                       std::string(type).find("CRLF") != std::string::npos ? "1ABC\rDEF\r\n AFTER\r\n"
                                                                           : "1ABC\rDEF\n AFTER\n",
                       {{"ABC DEF", 1, 1}, {"AFTER", 1, 2}}, 1, kPortrait, 0, nullptr, 1});
    all.push_back({"CR-only line ends", "-lpdin", "1FIRST\r SECOND\r0THIRD\r1NEXT PAGE\r",
                   {{"FIRST", 1, 1}, {"SECOND", 1, 2}, {"THIRD", 1, 4}, {"NEXT PAGE", 2, 1}}, 2, kPortrait, 0, nullptr,
                   1});
    // Form feeds start the pages of text without carriage control; one at
    // the end adds no page.
    all.push_back({"form feeds in plain text", "-lpdin -sft:TEXT_ASCII",
                   "PAGE ONE\nSECOND\n\fPAGE TWO\n\f\nPAGE THREE\nLAST\n\f\n",
                   {{"PAGE ONE", 1, 1}, {"SECOND", 1, 2}, {"PAGE TWO", 2, 1}, {"PAGE THREE", 3, 1}, {"LAST", 3, 2}},
                   3, kPortrait, 0, nullptr, 0});
    // Forms of 60 and 66 lines keep 1/6 inch a line; an 88-line form (its
    // skips to channel 1 tell) is printed on the same page at 8 lines an
    // inch.
    for (int lines : {60, 66, 88}) {
        ShopReport r = longForm(lines, 3);
        r.name = lines == 60 ? "a 60-line form" : lines == 66 ? "a 66-line form" : "an 88-line form";
        if (lines != 88)
            r.layout = kPortrait;
        all.push_back(r);
    }
    // The last page of a report that does not skip after it is measured to
    // the end of the input: one long page, and a long page after a short
    // one (whose form is not known yet when it is printed).
    {
        ShopReport r = longForm(88, 1);
        r.name = "one 88-line page";
        all.push_back(r);
        ShopReport after = longForm(88, 1);
        after.name = "a 40-line page, then an 88-line page";
        after.pages = 2;
        after.input.clear();
        after.records.clear();
        for (int line = 1; line <= 40; ++line) {
            const std::string text = "S" + std::to_string(line);
            after.input += (line == 1 ? "1" : " ") + text + "\n";
            after.records.push_back({text, 1, line});
        }
        for (const ShopRecord& record : r.records)
            after.records.push_back({record.text, 2, record.line});
        after.input += r.input;
        after.pageLayouts = {kPortrait, r.layout};
        all.push_back(after);
    }
    // Trailing skips to channel 1 (and form feeds) that print nothing after
    // them add no blank page, however many.
    all.push_back({"a trailing X'8B'", "-lpdin -sft:MC_ASCII_LF", "\x09ONE\n\x09TWO\n\x8B\n",
                   {{"ONE", 1, 1}, {"TWO", 1, 2}}, 1, kPortrait, 0, nullptr, 1});
    all.push_back({"a trailing skip to channel 1 in EBCDIC", "-lpdin -sft:MC_500_RDW",
                   rdw("\x09" + ebcdic("ONE")) + rdw("\x8B"), {{"ONE", 1, 1}}, 1, kPortrait, 0, nullptr, 1});
    all.push_back({"two trailing X'8B'", "-lpdin -sft:MC_ASCII_LF", "\x09ONE\n\x09TWO\n\x8B\n\x8B\n",
                   {{"ONE", 1, 1}, {"TWO", 1, 2}}, 1, kPortrait, 0, nullptr, 1});
    // Fixed-length EBCDIC records pad a skip's empty line with blanks (X'40').
    all.push_back({"trailing ASA '1' records in EBCDIC padded with blanks", "-lpdin -sft:ASA_500_RDW",
                   rdw(ebcdic("1ONE")) + rdw(ebcdic(" TWO")) + rdw("\xF1" + std::string(8, '\x40')) +
                       rdw("\xF1" + std::string(3, '\x40')),
                   {{"ONE", 1, 1}, {"TWO", 1, 2}}, 1, kPortrait, 0, nullptr, 1});
    all.push_back({"trailing ASA '1' records without text", "-lpdin", "1ONE\n TWO\n1\n1   \n1\n",
                   {{"ONE", 1, 1}, {"TWO", 1, 2}}, 1, kPortrait, 0, nullptr, 1});
    all.push_back({"two trailing form feeds", "-lpdin -sft:TEXT_ASCII", "ONE\nTWO\n\f\n\f\n",
                   {{"ONE", 1, 1}, {"TWO", 1, 2}}, 1, kPortrait, 0, nullptr, 0});
    {
        ShopReport r = longForm(66, 1);
        r.name = "66 full lines, then '1'";
        r.input += "1\n";
        r.layout = kPortrait;
        all.push_back(r);
    }
    // A blank page between pages is the report's own.
    all.push_back({"a blank page inside the report", "-lpdin", "1ONE\n1\n1THREE\n1\n",
                   {{"ONE", 1, 1}, {"THREE", 3, 1}}, 3, kPortrait});
    // A variable-blocked file sent with its block descriptor words: 39
    // records in blocks of five.
    {
        ShopReport r{"block descriptor words", "-lpdin -sft:ASA_500_RDW", "", {}, 1, kPortrait, 0, nullptr, 1};
        std::string block;
        for (int n = 1; n <= 39; ++n) {
            const std::string text = "RECORD " + std::to_string(n);
            block += rdw(ebcdic(n == 1 ? "1" : " ") + ebcdic(text));
            r.records.push_back({text, 1, n});
            if (n % 5 == 0 || n == 39) {
                r.input += rdw(block);
                block.clear();
            }
        }
        all.push_back(r);
        // A block that claims more than the input holds ends the run.
        ShopReport broken{"a block descriptor word past the end", "-lpdin -sft:ASA_500_RDW",
                          rdw(rdw(ebcdic("1FIRST")) + rdw(ebcdic(" SECOND"))) + std::string("\x00\x40\x00\x00", 4) +
                              rdw(ebcdic(" LOST")),
                          {{"FIRST", 1, 1}, {"SECOND", 1, 2}}, 1, kPortrait, 116};
        broken.message = "E116: Invalid line data record format (block descriptor word length 64";
        all.push_back(broken);
    }
    // Variable spanned records: the segments of a record (flags X'01',
    // X'03', X'02' in the third byte of their words) print as one line, in
    // a plain file and across blocks; a segment out of order ends the run.
    {
        const std::string first = rdw(ebcdic("1FIRST")), last = rdw(ebcdic(" LAST"));
        const std::string head = segment(ebcdic(" SPANNED "), 1), middle = segment(ebcdic("ACROSS "), 3),
                          tail = segment(ebcdic("SEGMENTS"), 2);
        const std::vector<ShopRecord> records{{"FIRST", 1, 1}, {"SPANNED ACROSS SEGMENTS", 1, 2}, {"LAST", 1, 3}};
        all.push_back({"spanned records", "-lpdin -sft:ASA_500_RDW", first + head + middle + tail + last, records, 1,
                       kPortrait, 0, nullptr, 1});
        all.push_back({"spanned records across blocks", "-lpdin -sft:ASA_500_RDW",
                       rdw(first + head) + rdw(middle) + rdw(tail + last), records, 1, kPortrait, 0, nullptr, 1});
        ShopReport orphan{"a last segment without its first", "-lpdin -sft:ASA_500_RDW", first + tail + last,
                          {{"FIRST", 1, 1}}, 1, kPortrait, 116};
        orphan.message = "E116: Invalid line data record format (last segment (X'02') of a spanned record without its "
                         "first segment. ./in.dat Offset=0xa)";
        all.push_back(orphan);
        ShopReport open{"a spanned record cut by the end", "-lpdin -sft:ASA_500_RDW", first + head + middle,
                        {{"FIRST", 1, 1}}, 1, kPortrait, 116};
        open.message = "E116: Invalid line data record format (spanned record without its last segment at the end "
                       "of the input. ./in.dat Offset=0x";
        all.push_back(open);
    }
    // UTF-8, declared (code page 1208) or found in ASCII records; a byte
    // that is no UTF-8 prints as the substitute, with a warning, and a
    // letter beyond Windows-1252 as itself (text output, which writes
    // Windows-1252, has "?" for it: the row is checked by PDF).
    for (const char* type : {" -sft:ASA_UTF8", ""})
        all.push_back({"UTF-8", std::string("-lpdin") + type, "1\xC3\xA4\xC3\xB6\xC3\xBC \xC3\x84\xC3\x96\xC3\x9C\tSTRASSE \xC3\x9F\n END\n",
                       {{"\xC3\xA4\xC3\xB6\xC3\xBC \xC3\x84\xC3\x96\xC3\x9C STRASSE \xC3\x9F", 1, 1}, {"END", 1, 2}},
                       1, kPortrait, 0, nullptr, 1});
    {
        ShopReport r{"a byte that is no UTF-8", "-lpdin -sft:ASA_UTF8", "1A \xFF B\n",
                     {{"A ? B", 1, 1}}, 1, kPortrait, 0, nullptr, 1};
        r.message = "W027: 1 character(s) of ./in.dat have no character in the text of a line-data page, the first in "
                    "record 1";
        all.push_back(r);
    }
    for (const char* type : {" -sft:ASA_UTF8", ""})
        all.push_back({"UTF-8 beyond Windows-1252", std::string("-lpdin") + type, "1A B \xC5\x81\xC3\xB3" "d\xC5\xBA\n",
                       {{"A B \xC5\x81\xC3\xB3" "d\xC5\xBA", 1, 1}}, 1, kPortrait});
}


// The words of a record with the column (from 1) each starts at.
std::vector<std::pair<std::string, size_t>> wordsOf(const std::string& text)
{
    std::vector<std::pair<std::string, size_t>> out;
    size_t at = 0, column = 0;
    while (at < text.size()) {
        if (text[at] == ' ') {
            ++at;
            ++column;
            continue;
        }
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        out.push_back({text.substr(at, end - at), column + 1});
        // A UTF-8 character is one column.
        for (size_t i = at; i < end; ++i)
            column += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        at = end;
    }
    return out;
}

struct BoxedWord {
    int page;
    double xMin, yMin, yMax;
    std::string text;
};

std::vector<BoxedWord> boxedWords(const std::string& pdf, int* pages)
{
    std::vector<BoxedWord> words;
    const std::string html = zpdfRun("pdftotext -q -bbox '" + pdf + "' -");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)</word>)re");
    *pages = 0;
    std::istringstream lines(html);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line.find("<page ") != std::string::npos)
            ++*pages;
        else if (std::regex_search(line, m, word))
            words.push_back({*pages, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), m[4]});
    }
    for (BoxedWord& w : words) {
        std::string t = w.text;
        for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                                {"&quot;", "\""}, {"&apos;", "'"}})
            for (size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + 1))
                t.replace(at, from.size(), to);
        w.text = t;
    }
    return words;
}

TEST_F(LineDataProgramTest, ReportsAsShopsPrintThemKeepEveryRecordOnItsPageLineAndColumn)
{
    // The test's own spool file type with table reference characters.
    const std::string ini = vmrReadFile(std::string(VMR_VELMORA_PROGRAM).substr(0, std::string(VMR_VELMORA_PROGRAM).rfind('/')) +
                                        "/velmora.ini");
    ASSERT_FALSE(ini.empty());
    ASSERT_TRUE(vmrWriteFile(path("velmora.ini"), bytesOf(ini + "[TRC_ASCII]\ndef=ASA,ASCII,VAR,4096,on\nbody=REPORT\n"
                                                                   "[ASA_UTF8]\ndef=ASA,1208,VAR,4096\nbody=REPORT\n")));
    for (const ShopReport& r : shopReports()) {
        // The code page rows run with and without a code page file in the
        // folder: the file and IBM's code page of its number agree.
        const bool codePage = r.options.find("_037_") != std::string::npos || r.options.find("_500_") != std::string::npos;
        for (bool files : codePage ? std::vector<bool>{true, false} : std::vector<bool>{true}) {
            SCOPED_TRACE(std::string(r.name) + (files ? "" : " (no code page file)"));
            if (!files)
                for (const char* cp : {"500.cp", "37.cp"})
                    std::remove(path(cp).c_str());
            ASSERT_TRUE(vmrWriteFile(path("in.dat"), bytesOf(r.input)));
            EXPECT_EQ(r.status, run(program() + " -ip:" + dir + "/ -if:velmora.ini " + r.options + " -q -PDF -so in.dat",
                                    "out.pdf"));
            const std::string err = vmrReadFile(path("run.err"));
            if (r.message == nullptr)
                EXPECT_EQ("", err);
            else
                EXPECT_EQ(0u, err.find(r.message)) << err;

            int pages = 0;
            const std::vector<BoxedWord> words = boxedWords(path("out.pdf"), &pages);
            EXPECT_EQ(r.pages, pages);
            size_t expected = 0;
            for (const ShopRecord& record : r.records) {
                const Layout& layout = r.pageLayouts.empty() ? r.layout : r.pageLayouts.at(record.page - 1);
                const double baseline = layout.top + layout.pitch * record.line;
                for (const auto& [text, column] : wordsOf(record.text)) {
                    ++expected;
                    int found = 0;
                    for (const BoxedWord& w : words)
                        if (w.text == text && w.page == record.page && w.yMin <= baseline && baseline <= w.yMax &&
                            std::fabs(w.xMin - (kLeft + layout.column * (column - 1))) < 0.5)
                            ++found;
                    EXPECT_EQ(1, found) << "'" << text << "' of page " << record.page << " line " << record.line
                                        << " column " << column;
                }
            }
            EXPECT_EQ(expected, words.size()) << "words that are no record's";
            if (r.controls < 0 || r.status != 0)
                continue;

            // Text output: a row per record, its control bytes first, then
            // the record as printed, column for column.
            ASSERT_EQ(0, run(program() + " -ip:" + dir + "/ -if:velmora.ini " + r.options + " -q -ASCII -so in.dat",
                             "out.txt"));
            const auto text = textPages(vmrReadFile(path("out.txt")));
            ASSERT_EQ(static_cast<size_t>(r.pages), text.size()) << vmrReadFile(path("out.txt"));
            std::vector<std::vector<std::string>> want(text.size()), got(text.size());
            for (const ShopRecord& record : r.records)
                want[record.page - 1].push_back(record.text);
            for (size_t p = 0; p < text.size(); ++p)
                for (const std::string& row : text[p]) {
                    std::string printed = withoutLetters(row, static_cast<size_t>(r.controls));
                    printed.erase(printed.find_last_not_of(' ') + 1);
                    got[p].push_back(printed);
                }
            EXPECT_EQ(want, got);

            // AFP output read back: every record's words on its page.
            ASSERT_EQ(0, run(program() + " -ip:" + dir + "/ -if:velmora.ini " + r.options + " -q -AFP -so in.dat",
                             "out.afp"));
            ASSERT_EQ(0, run(program() + " -q -so out.afp -ASCII", "back.txt")) << vmrReadFile(path("run.err"));
            const auto back = textPages(vmrReadFile(path("back.txt")));
            ASSERT_EQ(static_cast<size_t>(r.pages), back.size()) << vmrReadFile(path("back.txt"));
            for (int page = 1; page <= r.pages; ++page) {
                std::vector<std::string> wantWords, gotWords;
                for (const ShopRecord& record : r.records)
                    if (record.page == page)
                        for (const std::string& w : split(record.text))
                            wantWords.push_back(w);
                for (const std::string& row : back[page - 1])
                    for (const std::string& w : split(row))
                        gotWords.push_back(w);
                std::sort(wantWords.begin(), wantWords.end());
                std::sort(gotWords.begin(), gotWords.end());
                EXPECT_EQ(wantWords, gotWords) << "AFP page " << page;
            }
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
    // Text composed in PTOCA among the records: a text data field alone,
    // and a whole page (BPG ... EPG) with it.
    const std::string ptx = record(vmrField(0xEE9B, vmrJoin({vmrHex("2BD3 04D30090 04C70090 0FDA"),
                                                             vmrEbcdic("COMPOSED TEXT")})));
    const std::string offPage = record(vmrField(0xEE9B, vmrJoin({vmrHex("2BD3 04D32D00 04C72D00 0EDA"),
                                                                 vmrEbcdic("OFF THE PAGE")})));
    // Below the page, its x inside: off the page all the same.
    const std::string belowPage = record(vmrField(0xEE9B, vmrJoin({vmrHex("2BD3 04D30100 04C72D00 10DA"),
                                                                   vmrEbcdic("BELOW THE PAGE")})));
    const std::string composed = record(vmrField(0xA8AF, vmrEbcdic("PAGE0001"))) +
                                 record(vmrField(0xA89B, vmrEbcdic("PT000001"))) + ptx +
                                 record(vmrField(0xA99B, vmrEbcdic("PT000001"))) +
                                 record(vmrField(0xA9AF, vmrEbcdic("PAGE0001")));
    const std::string firstPage = rdw(ebcdic("1AAA")) + rdw(ebcdic(" BBB"));
    // The same page definition with a page descriptor: a letter page in
    // points, and a text 14.2 inches down it.
    const std::string letterDefinition =
        record(vmrField(0xA8CB, vmrEbcdic("P1      "))) +
        record(vmrField(0xA8CA, vmrJoin({vmrEbcdic("D1      "), vmrHex("00")}))) +
        record(vmrField(0xA8C9, vmrEbcdic("A1      "))) + record(vmrField(0xA6AF, vmrHex("00 00 02D0 02D0 000264 000318 000000"))) +
        record(vmrField(0xA9C9, vmrEbcdic("A1      "))) + record(vmrField(0xAAE7, vmrHex("0001"))) + record(lnd) +
        record(vmrField(0xA9CA, vmrEbcdic("D1      "))) + record(vmrField(0xA9CB, vmrEbcdic("P1      ")));
    const std::string offLetter = record(vmrField(0xEE9B, vmrJoin({vmrHex("2BD3 04D30400 04C70048 0EDA"),
                                                                   vmrEbcdic("OFF THE PAGE")})));
    struct {
        const char* name;
        std::string input;
        int status;
        std::vector<std::vector<std::string>> pages;
        const char* message;
    } cases[] = {
        {"inline page definition", definition + lines, 0, {{"AAA", "BBB"}, {"CCC"}}, nullptr},
        {"no page definition", lines, 84, {}, "E084: Required Resource (none named"},
        {"a composed page between line pages", definition + firstPage + composed + rdw(ebcdic("1CCC")), 0,
         {{"AAA", "BBB"}, {"COMPOSED TEXT"}, {"CCC"}}, nullptr},
        {"a composed page last", definition + firstPage + composed, 0, {{"AAA", "BBB"}, {"COMPOSED TEXT"}}, nullptr},
        {"a composed page first", definition + composed + firstPage, 0, {{"COMPOSED TEXT"}, {"AAA", "BBB"}}, nullptr},
        {"a text data field among the records", definition + firstPage + ptx + rdw(ebcdic("1CCC")), 0,
         {{"AAA", "BBB", "COMPOSED TEXT"}, {"CCC"}}, nullptr},
        // Positioned in 1440ths on a page definition without a page
        // descriptor (whose page is A4 in points): placed off the page, and
        // the run says so.
        {"a text data field off its page", definition + firstPage + offPage + rdw(ebcdic("1CCC")), 0,
         {{"AAA", "BBB"}, {"CCC"}},
         "size: a page definition without a page descriptor lays its pages out in points on A4)."},
        {"a text data field below its page", definition + firstPage + belowPage + rdw(ebcdic("1CCC")), 0,
         {{"AAA", "BBB"}, {"CCC"}},
         "size: a page definition without a page descriptor lays its pages out in points on A4)."},
        // The page descriptor's page: the warning names its size, not A4.
        {"a text data field off a letter page", letterDefinition + firstPage + offLetter + rdw(ebcdic("1CCC")), 0,
         {{"AAA", "BBB"}, {"CCC"}},
         "size: its page definition's page descriptor makes it 8.50 by 11.00 inches)."},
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
                if (c.status != 0)
                    continue;
                // A warning of a run that goes on says what it left out.
                EXPECT_NE(std::string::npos, vmrReadFile(path("run.err")).find(
                                                 " are placed outside their page, the first on page 1, and are not printed"));
            } else {
                // Quiet: the fields of the page definition the data carries
                // are read without a word (no W062 for their record words).
                EXPECT_EQ("", vmrReadFile(path("run.err")));
            }
            auto pages = textPages(vmrReadFile(path("out.txt")));
            for (auto& page : pages)
                for (auto& row : page)
                    row = row.substr(row.find_first_not_of(' '));
            EXPECT_EQ(c.pages, pages) << vmrReadFile(path("out.txt"));
            if (pipe)
                continue;
            // PDF: the same pages, each with its words.
            ASSERT_EQ(0, run(program() + " -mmdin -sft:ASA_500_RDW -PDF -q -so in.dat", "out.pdf"));
            int pdfPages = 0;
            const std::vector<BoxedWord> words = boxedWords(path("out.pdf"), &pdfPages);
            EXPECT_EQ(static_cast<int>(c.pages.size()), pdfPages);
            for (size_t p = 0; p < c.pages.size(); ++p)
                for (const std::string& row : c.pages[p])
                    for (const std::string& w : split(row))
                        EXPECT_TRUE(std::any_of(words.begin(), words.end(), [&](const BoxedWord& b) {
                            return b.page == static_cast<int>(p + 1) && b.text == w;
                        })) << w << " on PDF page " << p + 1;
            // AFP output leaves out text that far off the page, as the page
            // leaves it out, and the run names it as the others do.
            if (c.message != nullptr) {
                EXPECT_EQ(0, run(program() + " -mmdin -sft:ASA_500_RDW -AFP -q -so in.dat", "out.afp"));
                EXPECT_NE(std::string::npos, vmrReadFile(path("run.err")).find(c.message))
                    << vmrReadFile(path("run.err"));
                continue;
            }
            // AFP: the same pages read back, each with its words (the page
            // definition and the composed text name no font: the printer's
            // resident font prints them).
            ASSERT_EQ(0, run(program() + " -mmdin -sft:ASA_500_RDW -AFP -q -so in.dat", "out.afp"))
                << vmrReadFile(path("run.err"));
            ASSERT_EQ(0, run(program() + " -q -so out.afp -ASCII", "back.txt")) << vmrReadFile(path("run.err"));
            const auto back = textPages(vmrReadFile(path("back.txt")));
            ASSERT_EQ(c.pages.size(), back.size()) << vmrReadFile(path("back.txt"));
            for (size_t p = 0; p < c.pages.size(); ++p) {
                std::vector<std::string> want, got;
                for (const std::string& row : c.pages[p])
                    for (const std::string& w : split(row))
                        want.push_back(w);
                for (const std::string& row : back[p])
                    for (const std::string& w : split(row))
                        got.push_back(w);
                std::sort(want.begin(), want.end());
                std::sort(got.begin(), got.end());
                EXPECT_EQ(want, got) << "AFP page " << p + 1;
            }
        }
    }
}

// A script's page answers: 3 drops the page and ends the document, 1 drops
// it; a run whose every page is dropped writes nothing and says so with
// W023, for line data, AFP and PDF input alike, and one that keeps a page
// writes it without a word. An answer outside 0 to 5 ends the run with
// E088 naming it and the script, before any page is lost.
TEST_F(LineDataProgramTest, AScriptThatDropsEveryPageSaysSo)
{
    ASSERT_TRUE(vmrWriteFile(path("in.txt"), bytesOf("1PAGE ONE\n1PAGE TWO\n1PAGE THREE\n")));
    ASSERT_TRUE(vmrWriteFile(path("in.afp"), bytesOf(vmrReadFile(VMR_TEST_DATA_DIR "/afp/fop-threepages.afp"))));
    // Beside the outputs, not among them.
    ASSERT_EQ(0, run("mkdir -p input", "out"));
    ASSERT_TRUE(vmrWriteFile(path("input/in.pdf"), bytesOf(vmrReadFile(VMR_TEST_DATA_DIR "/pdf/fop-three.pdf"))));
    struct {
        const char* input;
        const char* answer;
        int status;
        std::string message; // the start of standard error; empty: none
        int pdfs;
        std::string own = ""; // subs of the case's own, in place of the plain ones
    } cases[] = {{"-lpdin in.txt", "3", 0, "W023: No page found in ./in.txt", 0},
                 {"-lpdin in.txt", "1", 0, "W023: No page found in ./in.txt", 0},
                 {"-lpdin in.txt", "$n == 2 ? 0 : 3", 0, "", 1},
                 {"in.afp", "1", 0, "W023: No page found in ./in.afp", 0},
                 {"in.afp", "5", 0, "W023: No page found in ./in.afp", 0},
                 {"input/in.pdf", "3", 0, "W023: No page found in input/in.pdf", 0},
                 {"in.afp", "$n == 2 ? 0 : 1", 0, "", 1},
                 // The input's pages dropped, the script's own page written.
                 {"in.afp", "1", 0, "", 1,
                  "sub initialize { vmr::Document->bootstrap; vmr::Page->bootstrap; vmr::Line->bootstrap; 0 }\n"
                  "sub initializeDoc { my $p = vmr::Page->new(1); my $l = vmr::Line->new; $l->setHorizontal(1); "
                  "$l->setXPos(240); $l->setYPos(480); $l->setLength(480); $l->setWidth(24); $p->addLine($l); "
                  "$_[0]->addPage($p, 0); 0 }\n"},
                 {"-lpdin in.txt", "7", 88, "E088: Scripting Facility Error (rc=7): velmora of script " + path("drop.pm") + " answered 7", 0},
                 {"in.afp", "$n == 2 ? 7 : 0", 88, "E088: Scripting Facility Error (rc=7): velmora of script " + path("drop.pm") + " answered 7", 0},
                 {"input/in.pdf", "6", 88, "E088: Scripting Facility Error (rc=6): velmora of script " + path("drop.pm") + " answered 6", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " answering " + c.answer);
        ASSERT_TRUE(vmrWriteFile(path("drop.pm"),
                                 bytesOf(std::string("my $n = 0;\nsub initialize { 0 }\nsub initializeDoc { 0 }\n"
                                                     "sub initializePage { ++$n; 0 }\nsub velmora { return ") +
                                         c.answer +
                                         " }\nsub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n" + c.own)));
        EXPECT_EQ(c.status, run("rm -f *.pdf && " + program() + " -PDF -DOC_COLD -q -sp:" + path("drop.pm") + " " +
                                    c.input, "out"));
        const std::string err = vmrReadFile(path("run.err"));
        if (c.message.empty())
            EXPECT_EQ("", err);
        else
            EXPECT_EQ(0u, err.find(c.message)) << err;
        ASSERT_EQ(0, run("ls *.pdf 2>/dev/null | wc -l", "count"));
        EXPECT_EQ(std::to_string(c.pdfs) + "\n", vmrReadFile(path("count")));
    }
}

// A page range that none of the input's pages falls in (past the last page,
// or its end before its start) writes nothing and says so with W023,
// whatever the input; a range that holds a page writes it without a word.
TEST_F(LineDataProgramTest, APageRangeThatHoldsNoPageSaysSo)
{
    ASSERT_TRUE(vmrWriteFile(path("in.txt"), bytesOf("1PAGE ONE\n1PAGE TWO\n1PAGE THREE\n")));
    ASSERT_TRUE(vmrWriteFile(path("in.afp"), bytesOf(vmrReadFile(VMR_TEST_DATA_DIR "/afp/fop-threepages.afp"))));
    ASSERT_TRUE(vmrWriteFile(path("in.pdf"), bytesOf(vmrReadFile(VMR_TEST_DATA_DIR "/pdf/fop-three.pdf"))));
    ASSERT_TRUE(vmrWriteFile(path("in.tif"), bytesOf(vmrReadFile(VMR_TEST_DATA_DIR "/images/g3.tif"))));
    const struct {
        const char* input;
        const char* range;
        const char* message; // in standard error; empty: nothing there
        int files;
    } cases[] = {{"-lpdin in.txt", "-pp:5-9", "W023: No page found in ./in.txt", 0},
                 {"-lpdin in.txt", "-pp:3-2", "W023: No page found in ./in.txt", 0},
                 {"in.afp", "-pp:5-9", "W023: No page found in ./in.afp", 0},
                 {"-pdfin in.pdf", "-pp:5-9", "W023: No page found in ./in.pdf", 0},
                 {"-pdfin in.pdf", "-pp:3-2", "W023: No page found in ./in.pdf", 0},
                 {"in.tif", "-pp:2-3", "W023: No page found in ./in.tif", 0},
                 {"in.afp", "-pp:3-5", "", 1},
                 {"-pdfin in.pdf", "-pp:3-5", "", 1}};
    for (const auto& c : cases) {
        for (const char* format : {"-PDF", "-ASCII"}) {
            SCOPED_TRACE(std::string(c.input) + " " + c.range + " " + format);
            EXPECT_EQ(0, run("rm -rf o && mkdir o && " + program() + " " + format + " -q " + c.range + " -op:o " +
                                 c.input,
                             "out"));
            const std::string err = vmrReadFile(path("run.err"));
            if (*c.message == '\0')
                EXPECT_EQ("", err);
            else
                EXPECT_THAT(err, ::testing::HasSubstr(c.message));
            ASSERT_EQ(0, run("ls o | wc -l", "count"));
            EXPECT_EQ(std::to_string(c.files) + "\n", vmrReadFile(path("count")));
        }
    }
}

// Line data to PDF holds one page at a time, as text and AFP output do:
// ten times the records (50 and 500 pages) to a file, to standard output and
// from block descriptor words peak at about the same resident size. The
// sanitizer's quarantine would hold every freed page, so it is off here.
TEST_F(LineDataProgramTest, LineDataToPdfKeepsOnePageAtATime)
{
    auto report = [](int records, bool blocked) {
        std::string out, block;
        for (int n = 0; n < records; ++n) {
            char line[128];
            std::snprintf(line, sizeof line, "%cRECORD %07d %s", n % 60 == 0 ? '1' : ' ', n,
                          std::string(90, 'X').c_str());
            if (!blocked) {
                out += std::string(line) + "\n";
                continue;
            }
            block += rdw(ebcdic(line));
            if (n % 20 == 19 || n + 1 == records) {
                out += rdw(block);
                block.clear();
            }
        }
        return out;
    };
    const std::string measured = "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0:thread_local_quarantine_size_kb=0 "
                                 "/usr/bin/time -f 'peak %M' " + program() + " -q -PDF ";
    struct {
        const char* name;
        const char* options;
        bool blocked;
    } cases[] = {{"to a file", "-lpdin", false}, {"to standard output", "-lpdin -so", false},
                 {"from blocks", "-lpdin -sft:ASA_500_RDW", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long peaks[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(vmrWriteFile(path("big.dat"), bytesOf(report(i == 0 ? 3000 : 30000, c.blocked))));
            ASSERT_EQ(0, run(measured + c.options + " big.dat", "big.out"));
            std::smatch peak;
            const std::string err = vmrReadFile(path("run.err"));
            ASSERT_TRUE(std::regex_search(err, peak, std::regex("peak ([0-9]+)"))) << err;
            peaks[i] = std::stol(peak[1]);
        }
        EXPECT_LT(peaks[1], peaks[0] * 13 / 10) << peaks[0] << " KB for 50 pages, " << peaks[1] << " KB for 500";
    }
}

// The program says what it did, no less and no more: line data is read
// document by document without a word unless the user chose another file
// creation mode; a run whose script leaves out every page says so (W023)
// and does not claim to have written output; a script's negative answer
// is reported with the answer.
TEST_F(LineDataProgramTest, TheProgramSaysWhatItDid)
{
    ASSERT_TRUE(vmrWriteFile(path("in.dat"), bytesOf(rdw(ebcdic("1AAA")) + rdw(ebcdic("1BBB")))));
    const std::string subs = "sub initialize { 0 }\nsub initializeDoc { 0 }\nsub initializePage { 0 }\n"
                             "sub finalizePage { 0 }\nsub finalizeDoc { 0 }\nsub finalize { 0 }\n";
    ASSERT_TRUE(vmrWriteFile(path("drop.pm"), bytesOf(subs + "sub velmora { 1 }\n1;\n")));
    ASSERT_TRUE(vmrWriteFile(path("minus.pm"), bytesOf(subs + "sub velmora { -1 }\n1;\n")));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    struct Case {
        const char* what;
        const char* options;
        int status;
        const char* said;    // null: nothing to look for
        const char* notSaid; // null: nothing to miss
    } cases[] = {
        {"line data in the default mode", "", 0, "Output written to", "Invalid file creation mode"},
        {"line data in a mode the user chose", "-DOC", 0,
         "Warning! Invalid file creation mode (DOC) for LPD, forcing DOC_COLD\n", nullptr},
        {"a script that leaves out every page", "-sp:drop.pm", 0, "W023: No page found in ", "Output written to"},
        {"a script that answers -1", "-sp:minus.pm", 88,
         "E088: Scripting Facility Error (rc=-1): velmora answered -1", "Unable to execute velmora function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.status, run(program() + " -lpdin -sft:ASA_500_RDW -ASCII -op:out " + c.options + " in.dat",
                                "/dev/null"));
        const std::string err = vmrReadFile(path("run.err"));
        if (c.said != nullptr)
            EXPECT_NE(std::string::npos, err.find(c.said)) << err;
        if (c.notSaid != nullptr)
            EXPECT_EQ(std::string::npos, err.find(c.notSaid)) << err;
    }
}

// A report's forms of {60, 66, 88, 100, 132} lines, then a last page of one
// line short of its form, the form, one line past it and twice the form and
// one, in ASA and machine code, ASCII and EBCDIC with record descriptor
// words: every record comes out once, in order, in text and PDF output. A
// last page of up to twice 66 lines is one page; a longer one runs on.
TEST_F(LineDataProgramTest, EveryRecordOfAPageAtItsFormsEdgeComesOutOnce)
{
    struct Kind {
        const char* name;
        const char* options;
        bool asa;
        bool ebcdicRdw;
    } kinds[] = {{"ASA ASCII LF", "-lpdin", true, false},
                 {"machine code ASCII LF", "-lpdin -sft:MC_ASCII_LF", false, false},
                 {"ASA EBCDIC 500 RDW", "-lpdin -sft:ASA_500_RDW", true, true},
                 {"machine code EBCDIC 500 RDW", "-lpdin -sft:MC_500_RDW", false, true}};
    struct Report {
        std::string file;
        std::vector<std::string> records;
        int form, last;
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        std::vector<Report> reports;
        std::string files;
        for (int form : {60, 66, 88, 100, 132}) {
            for (int last : {form - 1, form, form + 1, 2 * form + 1}) {
                Report r{"f" + std::to_string(form) + "p" + std::to_string(last) + ".dat", {}, form, last};
                std::string input;
                for (int page = 1; page <= 2; ++page) {
                    const int lines = page == 1 ? form : last;
                    for (int line = 1; line <= lines; ++line) {
                        char text[32];
                        std::snprintf(text, sizeof text, "F%03dP%dL%03d", form, page, line);
                        r.records.push_back(text);
                        // ASA skips to channel 1 before a page's first line;
                        // machine code after the form's last line.
                        std::string cc = k.asa ? (line == 1 ? "1" : " ")
                                               : std::string(1, page == 1 && line == lines ? '\x89' : '\x09');
                        if (k.ebcdicRdw)
                            input += rdw((k.asa ? ebcdic(cc) : cc) + ebcdic(text));
                        else
                            input += cc + text + "\n";
                    }
                }
                ASSERT_TRUE(vmrWriteFile(path(r.file), bytesOf(input)));
                files += " " + r.file;
                reports.push_back(r);
            }
        }
        ASSERT_EQ(0, run("rm -f *.1.txt *.1.pdf && " + program() + " " + k.options + " -q -ASCII" + files, "out"))
            << vmrReadFile(path("run.err"));
        ASSERT_EQ(0, run(program() + " " + k.options + " -q -PDF" + files, "out")) << vmrReadFile(path("run.err"));
        for (const Report& r : reports) {
            SCOPED_TRACE(r.file);
            const std::string stem = r.file.substr(0, r.file.size() - 4);
            const auto text = textPages(vmrReadFile(path(stem + ".1.txt")));
            std::vector<std::string> rows;
            for (const auto& page : text)
                for (const std::string& row : page)
                    rows.push_back(split(withoutLetters(row, 1)).at(0));
            EXPECT_EQ(r.records, rows);
            std::vector<std::string> words;
            std::vector<int> pages;
            for (const Word& w : pdfWords(path(stem + ".1.pdf"))) {
                words.push_back(w.text);
                pages.push_back(w.page);
            }
            EXPECT_EQ(r.records, words);
            // The form's page and the last page, each whole, when the last
            // is no longer than two forms of 66 lines.
            if (r.last <= 132 && words.size() == r.records.size()) {
                EXPECT_EQ(2u, text.size());
                for (size_t i = 0; i < words.size(); ++i)
                    EXPECT_EQ(i < static_cast<size_t>(r.form) ? 1 : 2, pages[i]) << words[i];
            }
        }
    }
}

// A page list ("2-3,5") writes its pages and no others, whatever the input:
// line data, and the AFP, PDF and TIFF the program makes of it. Pages are
// told apart by their text (pdftotext) or, for TIFF, by their pictures
// (pdfimages), against those of the whole input.
TEST_F(LineDataProgramTest, APageListWritesItsPagesAndNoOthers)
{
    std::string report;
    for (int page = 1; page <= 6; ++page)
        report += "1PAGE" + std::to_string(page) + "\n";
    ASSERT_TRUE(vmrWriteFile(path("six.txt"), bytesOf(report)));
    for (const char* format : {"-AFP", "-PDF", "-TIFF"})
        ASSERT_EQ(0, run(program() + " -lpdin -q " + format + " six.txt", "out")) << vmrReadFile(path("run.err"));
    // The pictures of a PDF's pages, each as its bytes' digest.
    auto pictures = [&](const std::string& pdf) {
        EXPECT_EQ(0, run("rm -rf img && mkdir img && pdfimages -png " + pdf + " img/p && md5sum img/* | cut -c1-32",
                         "md5"));
        std::vector<std::string> sums;
        std::istringstream in(vmrReadFile(path("md5")));
        for (std::string line; std::getline(in, line);)
            sums.push_back(line);
        return sums;
    };
    ASSERT_TRUE(run(program() + " -q -PDF -so six.1.tif", "all.pdf") == 0 && pictures("all.pdf").size() == 6u);
    const struct {
        const char* range;
        std::vector<int> pages;
    } ranges[] = {{"2-3,5", {2, 3, 5}}, {"5,2-3", {2, 3, 5}}, {"1,5-", {1, 5, 6}}, {"3-2,6", {6}}};
    for (const char* input : {"-lpdin six.txt", "six.1.afp", "-pdfin six.1.pdf", "six.1.tif"}) {
        for (const auto& r : ranges) {
            SCOPED_TRACE(std::string(input) + " -pp:" + r.range);
            ASSERT_EQ(0, run(program() + " -q -PDF -so -pp:" + r.range + " " + input, "part.pdf"))
                << vmrReadFile(path("run.err"));
            std::vector<std::string> expected;
            if (std::string(input) == "six.1.tif") {
                const std::vector<std::string> whole = pictures("all.pdf");
                for (int p : r.pages)
                    expected.push_back(whole[static_cast<size_t>(p - 1)]);
                EXPECT_EQ(expected, pictures("part.pdf"));
                continue;
            }
            for (int p : r.pages)
                expected.push_back("PAGE" + std::to_string(p));
            EXPECT_EQ(expected, split(zpdfRun("pdftotext -q " + path("part.pdf") + " -")));
            ASSERT_EQ(0, run(program() + " -q -ASCII -so -pp:" + r.range + " " + input, "part.txt"));
            std::vector<std::string> rows;
            for (const auto& page : textPages(vmrReadFile(path("part.txt"))))
                for (const std::string& row : page)
                    for (const std::string& word : split(row))
                        rows.push_back(word.find("PAGE") == std::string::npos ? word : word.substr(word.find("PAGE")));
            EXPECT_EQ(expected, rows);
        }
    }
}

// A record of 340 letters, printed to AFP and PDF and read back to text at
// the page's own width and at 100, 340 and 400 columns: the rows it wraps
// over hold each of its letters once, in order.
TEST_F(LineDataProgramTest, AWrappedRecordReadBackKeepsEachLetterOnce)
{
    std::string record;
    for (int i = 0; i < 340; ++i)
        record += static_cast<char>(i % 2 == 0 ? '0' + (i / 2) % 10 : 'A' + (i / 2) % 26);
    ASSERT_TRUE(vmrWriteFile(path("long.txt"), bytesOf("1" + record + "\n")));
    for (const char* format : {"-AFP", "-PDF"})
        ASSERT_EQ(0, run(program() + " -lpdin -q " + format + " long.txt", "out")) << vmrReadFile(path("run.err"));
    for (const char* input : {"long.1.afp", "-pdfin long.1.pdf"}) {
        for (const char* columns : {"", "-mc:100", "-mc:340", "-mc:400"}) {
            SCOPED_TRACE(std::string(input) + " " + columns);
            ASSERT_EQ(0, run(program() + " -q -ASCII -so " + columns + " " + input, "long.out"));
            std::string letters;
            for (const auto& page : textPages(vmrReadFile(path("long.out"))))
                for (const std::string& row : page)
                    for (const std::string& word : split(row))
                        letters += word;
            EXPECT_EQ(record, letters);
        }
    }
}
