// The run functions of the exported API: the memory, file and stream
// families and the command-line entry, with their results, callbacks, error
// records and statistics.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include <climits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "vmrAfpFixture.h"
#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "vmrHeapPeak.h"
#include "vmrPicture.h"
#include "zorBufferStream.h"
#include "zorUtils.h"
#include "zpdfTestSupport.h"
#include "vmrPdfFixture.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace
{

// The words of a text, page by page: pages end at "- Page n - " lines.
std::vector<std::vector<std::string>> wordsByPage(const std::string& text)
{
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 7, "- Page ") == 0) {
            pages.emplace_back();
            continue;
        }
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            pages.back().push_back(word);
    }
    if (pages.back().empty())
        pages.pop_back();
    return pages;
}

// pdftotext's words of FOP's PDF of tests/data/afp/fop-twopages.fo.
const std::vector<std::vector<std::string>> kSampleWords = {
    {"Structured", "fields,", "page", "one.", "Second", "line", "of", "text", "with", "some", "words."},
    {"Page", "two."},
};

// Settings that look for resources on an FTP location; the library has no
// FTP client.
const char kFtpResources[] = "ResPath=@remote\n[remote]\nType=FTP\nHostName=files.example:2121\nUserName=print\n";

class MemoryFamilyTest : public vmrApiTest
{
public:
    // velmora_Mem over bytes; the output (freed here) as text.
    int convert(vmrPropertyList* attrs, std::vector<unsigned char> input, std::string* text = nullptr)
    {
        unsigned char* out = nullptr;
        long length = 0;
        int rc = velmora_Mem(attrs, input.empty() ? nullptr : input.data(), static_cast<long>(input.size()), &out,
                             &length);
        if (text != nullptr)
            text->assign(reinterpret_cast<char*>(out), out != nullptr ? static_cast<size_t>(length) : 0);
        free(out);
        return rc;
    }
};

} // namespace

TEST_F(MemoryFamilyTest, AfpToTextGivesEveryPageInAMallocdBufferOfItsOwn)
{
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    unsigned char* first = nullptr;
    unsigned char* second = nullptr;
    long firstLength = 0, secondLength = 0;
    ASSERT_EQ(0, velmora_Mem(attributes({{"OutputFormat", "ASCII"}}), afp.data(), static_cast<long>(afp.size()),
                             &first, &firstLength));
    ASSERT_EQ(0, velmora_Mem(attributes({{"OutputFormat", "ASCII"}}), afp.data(), static_cast<long>(afp.size()),
                             &second, &secondLength));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    ASSERT_NE(first, second);
    // The first buffer is still the caller's after the second run.
    std::string a(reinterpret_cast<char*>(first), static_cast<size_t>(firstLength));
    std::string b(reinterpret_cast<char*>(second), static_cast<size_t>(secondLength));
    free(first);
    free(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(kSampleWords, wordsByPage(a));
    EXPECT_THAT(a, HasSubstr("- Page 1 - \n"));
    EXPECT_TRUE(filesStartingWith("error").empty());
}

// FOP-made print files with resource groups (IOCA images, a GOCA drawing),
// tag logical elements and a landscape page: every page reaches the text,
// each with words of its own.
TEST_F(MemoryFamilyTest, FopPrintFilesGiveEveryPageAsText)
{
    struct Case {
        const char* file;
        std::vector<std::vector<std::string>> someWordsByPage;
    } cases[] = {
        {"fop-statement.afp", {{"Account", "statement", "0012-3456-78,", "Amount", "137.01"}, {"Balance", "1,234.56", "2"}}},
        {"fop-landscape.afp", {{"Landscape", "page"}}},
        {"fop-images.afp", {{"PNG", "GIF", "Group", "4", "TIFF"}, {"the", "PNG", "again,", "larger"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string text;
        ASSERT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}}), bytesOf(sample(c.file)), &text));
        std::vector<std::vector<std::string>> pages = wordsByPage(text);
        ASSERT_EQ(c.someWordsByPage.size(), pages.size()) << text;
        for (size_t p = 0; p < pages.size(); ++p)
            for (const std::string& word : c.someWordsByPage[p])
                EXPECT_THAT(pages[p], ::testing::Contains(word)) << "page " << p + 1;
    }
    EXPECT_TRUE(filesStartingWith("error").empty());
}

// The words of each page as pdftotext reads them, pages split at form feeds.
std::vector<std::vector<std::string>> pdftotextWordsByPage(const std::string& file)
{
    const std::string text = zpdfRun("pdftotext -enc UTF-8 '" + file + "' -");
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream words;
    for (char c : text) {
        if (c == '\f')
            pages.emplace_back();
        else if (std::isspace(static_cast<unsigned char>(c))) {
            if (!pages.back().empty() && !pages.back().back().empty())
                pages.back().emplace_back();
        } else {
            if (pages.back().empty())
                pages.back().emplace_back();
            pages.back().back() += c;
        }
    }
    for (auto& page : pages)
        if (!page.empty() && page.back().empty())
            page.pop_back();
    while (!pages.empty() && pages.back().empty())
        pages.pop_back();
    return pages;
}

// PDFs of several makers read as text give each page the words pdftotext
// reads from it, whatever the order: TeX's kerned strings and ligatures,
// Qt's tab-mapped blanks, cairo's and qpdf's rewrites, turned blocks.
TEST_F(MemoryFamilyTest, PdfsOfEveryMakerGiveThePagesWordsAsPdftotextReadsThem)
{
    const char* files[] = {"tex-report.pdf", "wkhtml-invoice.pdf", "cairo-three.pdf", "qpdf-letter.pdf",
                           "fop-three.pdf",  "fop-letter.pdf",     "fop-turned.pdf",  "fop-dejavu.pdf"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string file = std::string(VMR_TEST_DATA_DIR) + "/pdf/" + name;
        std::string text;
        ASSERT_EQ(0, convert(attributes({{"InputFormat", "PDF"}, {"OutputFormat", "ASCII"}}), bytesOf(file), &text));
        std::vector<std::vector<std::string>> ours = wordsByPage(text);
        std::vector<std::vector<std::string>> theirs = pdftotextWordsByPage(file);
        ASSERT_EQ(theirs.size(), ours.size()) << text;
        for (size_t p = 0; p < ours.size(); ++p) {
            std::sort(ours[p].begin(), ours[p].end());
            std::sort(theirs[p].begin(), theirs[p].end());
            EXPECT_EQ(theirs[p], ours[p]) << "page " << p + 1 << "\n" << text;
        }
    }
}

// PDF input to PDF gives every page in every file creation mode that
// gathers pages: by documents the last page ends the document.
TEST_F(MemoryFamilyTest, PdfInputToPdfKeepsEveryPageByDocumentsToo)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-three.pdf";
    for (const char* mode : {"ALL", "DOC"}) {
        SCOPED_TRACE(mode);
        std::string pdf;
        ASSERT_EQ(0, convert(attributes({{"InputFormat", "PDF"}, {"OutputFormat", "PDF"}, {"FileCreationMode", mode}}),
                             bytesOf(input), &pdf));
        ASSERT_FALSE(pdf.empty());
        vmrWriteFile(path("out.pdf"), std::vector<unsigned char>(pdf.begin(), pdf.end()));
        EXPECT_THAT(zpdfRun("pdfinfo " + path("out.pdf")), ::testing::ContainsRegex("Pages: +3"));
        EXPECT_EQ(pdftotextWordsByPage(input), pdftotextWordsByPage(path("out.pdf")));
    }
}

// Damaged copies of PDFs (cut short, bytes changed) give either every page
// of the original or a numbered failure with no output: never fewer pages
// and success.
TEST_F(MemoryFamilyTest, DamagedPdfsGiveEveryPageOrANumberedFailure)
{
    unsigned int seed = 7;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (const char* name : {"fop-three.pdf", "tex-report.pdf"}) {
        const std::string file = std::string(VMR_TEST_DATA_DIR) + "/pdf/" + name;
        const std::vector<unsigned char> whole = bytesOf(file);
        const size_t pages = pdftotextWordsByPage(file).size();
        std::vector<std::vector<unsigned char>> copies;
        for (double cut : {0.3, 0.9, 0.97})
            copies.emplace_back(whole.begin(), whole.begin() + static_cast<long>(whole.size() * cut));
        for (int k = 0; k < 4; ++k) {
            std::vector<unsigned char> flipped = whole;
            for (int j = 0; j < 5; ++j)
                flipped[next() * 32768u % flipped.size()] = static_cast<unsigned char>(next());
            copies.push_back(flipped);
        }
        for (size_t i = 0; i < copies.size(); ++i) {
            SCOPED_TRACE(std::string(name) + " copy " + std::to_string(i));
            std::string text;
            const int rc = convert(attributes({{"InputFormat", "PDF"}, {"OutputFormat", "ASCII"}}), copies[i], &text);
            if (rc == 0)
                EXPECT_EQ(pages, wordsByPage(text).size()) << text;
            else
                EXPECT_TRUE(text.empty()) << rc;
        }
    }
}

// A blank between words of an AFP run is one blank of the text, however
// wide the page sets it; FOP's own PDF of the statement has the same words.
TEST_F(MemoryFamilyTest, AfpTextHasOneBlankWhereThePageHasOne)
{
    std::string text;
    ASSERT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}}), bytesOf(sample("fop-statement5.afp")), &text));
    EXPECT_THAT(text, HasSubstr("Please bring your car to the workshop before noon."));
    std::vector<std::vector<std::string>> ours = wordsByPage(text);
    std::vector<std::vector<std::string>> theirs = pdftotextWordsByPage(sample("fop-statement5.pdf"));
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t p = 0; p < ours.size(); ++p) {
        std::sort(ours[p].begin(), ours[p].end());
        std::sort(theirs[p].begin(), theirs[p].end());
        EXPECT_EQ(theirs[p], ours[p]) << "page " << p + 1;
    }
}

TEST_F(MemoryFamilyTest, ErrorHandlerIsCalledOnceAndForgottenAfterTheRun)
{
    EXPECT_EQ(nullptr, velmora_setErrorHandler(recordError));
    std::vector<unsigned char> zeros(100, 0);
    EXPECT_EQ(-46, convert(attributes(), zeros));
    ASSERT_EQ(1u, calls().size());
    // Gone after the run: the next one installs the default handler again.
    EXPECT_NE(recordError, velmora_setErrorHandler(nullptr));
}

// Each bad input: its result, its message, one callback and, for errors
// that reach a run, one error record.
TEST_F(MemoryFamilyTest, BadInputGivesItsResultMessageCallbackAndErrorRecord)
{
    struct Case {
        const char* what;
        int expected;
        const char* message; // null: no callback
        bool record;
        std::function<int(MemoryFamilyTest*)> call;
    };
    const std::vector<Case> cases = {
        {"velmora_Mem without input", -1, nullptr, false,
         [](MemoryFamilyTest* t) { return t->convert(t->attributes(), {}); }},
        {"velmora_Mem without attributes", -1, nullptr, false,
         [](MemoryFamilyTest* t) { return t->convert(nullptr, {1, 2, 3}); }},
        {"velmora without input", -200, "E200: Null Input Buffer", true,
         [](MemoryFamilyTest* t) {
             setIniPath(t->folder());
             char* out = nullptr;
             long length = 0;
             return velmora(3, nullptr, 10, &out, &length);
         }},
        {"100 zero bytes", -46, "E046: Velmora could not recognize input format. Source: BufferInput ", true,
         [](MemoryFamilyTest* t) { return t->convert(t->attributes(), std::vector<unsigned char>(100, 0)); }},
        {"HTML output without its output script", -88, nullptr, true,
         [](MemoryFamilyTest* t) {
             return t->convert(t->attributes({{"OutputFormat", "HTML"}}), bytesOf(sample("fop-twopages.afp")));
         }},
        // Bytes the configured format cannot read: the PDF engine refuses them.
        {"PDF input configured", -231,
         "E231: libXPDF Error (rc=3): The PDF file is damaged and couldn't be repaired at PDFDoc()", true,
         [](MemoryFamilyTest* t) {
             return t->convert(t->attributes({{"InputFormat", "PDF"}, {"OutputFormat", "ASCII"}}),
                               bytesOf(sample("fop-twopages.afp")));
         }},
        {"INI file missing", -104, nullptr, false,
         [](MemoryFamilyTest* t) {
             return t->convert(t->attributes({{"IniFilename", "nothere.ini"}}), {1, 2, 3});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : filesStartingWith("error"))
            unlink(path(name).c_str());
        calls().clear();
        velmora_setErrorHandler(recordError);
        EXPECT_EQ(c.expected, c.call(this));
        if (c.message != nullptr) {
            ASSERT_EQ(1u, calls().size());
            EXPECT_EQ(c.expected, calls()[0].number);
            EXPECT_EQ(c.message, calls()[0].message);
        } else if (c.expected == -1) {
            EXPECT_TRUE(calls().empty());
        }
        EXPECT_EQ(c.record ? 1u : 0u, filesStartingWith("error").size());
        velmora_setErrorHandler(nullptr);
        cleanVelmora();
    }
}

// Every lookup on an FTP location ends in error 198; the fonts are then
// missing like any other: stand-ins in the text, an error under Strict.
TEST_F(MemoryFamilyTest, FontsOnAnFtpLocationEndInNullFtpConnection)
{
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    writeIni(kFtpResources);
    velmora_setErrorHandler(recordError);
    std::string text, console;
    {
        vmrConsoleCapture capture;
        EXPECT_EQ(0, convert(attributes(), afp, &text));
        console = capture.text();
    }
    EXPECT_THAT(console, HasSubstr("E198: Null FTP Connection."));
    EXPECT_EQ(kSampleWords, wordsByPage(text));
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(filesStartingWith("error").empty());

    velmora_setErrorHandler(recordError);
    {
        vmrConsoleCapture capture;
        EXPECT_EQ(-84, convert(attributes({{"Strict", "on"}}), afp, &text));
        console = capture.text();
    }
    EXPECT_THAT(console, HasSubstr("E198: Null FTP Connection."));
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(-84, calls()[0].number);
    EXPECT_EQ("E084: Required Resource (C0H200B0) of Type (Character Set) not Found", calls()[0].message);
    EXPECT_EQ(1u, filesStartingWith("error").size());
}

TEST_F(MemoryFamilyTest, CutOrCorruptAfpEndsWithTheReadersErrorAndNoOutput)
{
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    std::vector<std::vector<unsigned char>> inputs;
    for (size_t cut : {size_t(9), afp.size() / 2, afp.size() - 3})
        inputs.emplace_back(afp.begin(), afp.begin() + static_cast<long>(cut));
    std::vector<unsigned char> badLength = afp;
    badLength[2] = 0x03; // the first field claims fewer bytes than its header
    inputs.push_back(badLength);
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.size());
        velmora_setErrorHandler(recordError);
        calls().clear();
        unsigned char* out = reinterpret_cast<unsigned char*>(this);
        long length = -7;
        int rc = velmora_Mem(attributes({{"OutputFormat", "ASCII"}}), const_cast<unsigned char*>(input.data()),
                             static_cast<long>(input.size()), &out, &length);
        EXPECT_LT(rc, 0);
        ASSERT_EQ(1u, calls().size());
        EXPECT_EQ(rc, calls()[0].number);
        // A failed run leaves the caller's output parameters alone.
        EXPECT_EQ(reinterpret_cast<unsigned char*>(this), out);
        EXPECT_EQ(-7, length);
    }
}

TEST_F(MemoryFamilyTest, FormatIndexChoosesTheOutputFormat)
{
    writeIni("OutputFormat=ASCII\n");
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    struct Case {
        int index;
        int expected;
    };
    // 3 is ASCII, 7 and -1 keep the INI file's ASCII, 1 asks for PDF, 2 for
    // PDF/A, which embeds every font: with no font files at hand, the
    // system's.
    for (Case c : {Case{3, 0}, Case{7, 0}, Case{-1, 0}, Case{1, 0}, Case{2, 0}}) {
        SCOPED_TRACE(c.index);
        setIniPath(dir);
        ASSERT_EQ(0, initVelmora());
        char* out = nullptr;
        long length = 0;
        EXPECT_EQ(c.expected,
                  velmora(c.index, reinterpret_cast<char*>(afp.data()), static_cast<long>(afp.size()), &out, &length));
        if (c.expected == 0 && (c.index == 1 || c.index == 2)) {
            EXPECT_EQ("%PDF-", std::string(out, 5));
        } else if (c.expected == 0) {
            EXPECT_EQ(kSampleWords, wordsByPage(std::string(out, static_cast<size_t>(length))));
        }
        free(out);
        cleanVelmora();
    }
}

// The answer is built in the block handed to the caller: while it is made
// the heap grows by little more than the answer itself (every block counted,
// the old and the new one of a buffer that moves included), never by copies
// of it, nor by copies of the input or by pages kept at their worst-case size.
TEST_F(MemoryFamilyTest, AnswerNeedsAtMostThreeTimesItsSize)
{
    // FOP's ten-page statement 100 times: 1,000 pages of 45 text lines each.
    const std::vector<unsigned char> statement = bytesOf(sample("fop-statement10.afp"));
    std::vector<unsigned char> afp;
    for (int i = 0; i < 100; ++i)
        afp.insert(afp.end(), statement.begin(), statement.end());
    struct Case {
        const char* format;
        const char* start;
        const char* end;
    } cases[] = {{"PDF", "%PDF-", "%%EOF\n"}, {"ASCII", "", "- Page 10 - \n"}, {"AFP", "\x5a", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A first run loads the fonts and code pages that later runs share.
        std::vector<unsigned char> one = statement;
        ASSERT_EQ(0, convert(attributes({{"OutputFormat", c.format}}), one));
        vmrPropertyList* list = attributes({{"OutputFormat", c.format}});
        unsigned char* out = nullptr;
        long length = 0;
        int rc = -1;
        const size_t growth = vmrExactPeakHeapGrowth(
            [&] { rc = velmora_Mem(list, afp.data(), static_cast<long>(afp.size()), &out, &length); });
        std::string answer(reinterpret_cast<char*>(out), out != nullptr ? static_cast<size_t>(length) : 0);
        free(out);
        ASSERT_EQ(0, rc);
        EXPECT_THAT(answer, StartsWith(c.start));
        EXPECT_THAT(answer, EndsWith(c.end));
        EXPECT_LE(growth, 3 * answer.size()) << growth << " bytes for an answer of " << answer.size();
    }
}

// The family's flag is set before the INI file is read: an initialisation
// that fails must clear it again, or the next call would run on defaults
// without reading the INI file.
TEST_F(MemoryFamilyTest, FailedInitialisationReadsTheIniFileAgainNextTime)
{
    unlink(path("velmora.ini").c_str());
    setIniPath(dir);
    char* out = nullptr;
    long length = 0;
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    EXPECT_EQ(-104, velmora(-1, reinterpret_cast<char*>(afp.data()), static_cast<long>(afp.size()), &out, &length));
    // Only the INI file asks for ASCII: the default output is not built.
    writeIni("OutputFormat=ASCII\n");
    setIniPath(dir);
    EXPECT_EQ(0, velmora(-1, reinterpret_cast<char*>(afp.data()), static_cast<long>(afp.size()), &out, &length));
    EXPECT_EQ(kSampleWords, wordsByPage(std::string(out, static_cast<size_t>(length))));
    free(out);
}

TEST_F(MemoryFamilyTest, AttributesOverrideTheProfileWhichOverridesTheIniFile)
{
    writeIni("OutputFormat=PDFA\n[Plain]\nOutputFormat=XML\n");
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    // PDF/A, its fonts the system's: a file that names its conformance.
    std::string pdfa;
    EXPECT_EQ(0, convert(attributes(), afp, &pdfa));
    EXPECT_EQ("%PDF-", pdfa.substr(0, 5));
    EXPECT_NE(std::string::npos, pdfa.find("pdfaid:part")) << "the XMP packet of a PDF/A file";
    velmora_setErrorHandler(recordError);
    EXPECT_EQ(-12, convert(attributes({{"transformationprofile", "Plain"}}), afp));
    ASSERT_EQ(1u, calls().size());
    EXPECT_THAT(calls()[0].message, HasSubstr("XML"));
    // Unknown names are skipped; primary names in any case; IniPath as IniFilePath.
    EXPECT_EQ(0, convert(attributes({{"TRANSFORMATIONPROFILE", "Plain"}, {"NoSuchOption", "x"},
                                     {"OutputFormat", "ASCII"}, {"iNiPaTh", dir}}),
                         afp));
}

std::vector<vmrStatistics> statisticsSeen;
int keepStatistics(vmrStatistics* s);

int countFiles(const std::string& folder, const char* prefix)
{
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += strncmp(e->d_name, prefix, strlen(prefix)) == 0;
        closedir(d);
    }
    return n;
}

int keepStatistics(vmrStatistics* s)
{
    statisticsSeen.push_back(*s);
    return 0;
}

TEST_F(MemoryFamilyTest, StatisticsReachTheHandlerElseTheStatFile)
{
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    statisticsSeen.clear();
    velmora_setStatisticsHandler(keepStatistics);
    EXPECT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}, {"Statistic", "ON"}, {"OutputFilePath", dir}}), afp));
    velmora_setStatisticsHandler(nullptr);
    ASSERT_EQ(1u, statisticsSeen.size());
    EXPECT_EQ(2, statisticsSeen[0].inputPages);
    EXPECT_EQ(2, statisticsSeen[0].pages);
    EXPECT_EQ(1, statisticsSeen[0].documents);
    EXPECT_EQ(1, statisticsSeen[0].files);
    EXPECT_EQ(0, countFiles(dir, "stat_"));
    // Without a handler: the "stat" file in the output folder. Rates are
    // per whole second of the run: none for a run within one second.
    time_t before = time(nullptr);
    EXPECT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}, {"Statistic", "ON"}, {"OutputFilePath", dir}}), afp));
    time_t after = time(nullptr);
    std::vector<std::string> stats = filesStartingWith("stat_");
    ASSERT_EQ(1u, stats.size());
    EXPECT_THAT(stats[0], ::testing::MatchesRegex("stat_[0-9]{8}_[0-9]{6}\\.txt"));
    std::string record = vmrReadFile(path(stats[0]));
    if (before == after) {
        EXPECT_THAT(record, HasSubstr("Document processed:          1 (0 Documents/min)\r\n"));
    } else {
        EXPECT_THAT(record, HasSubstr("Document processed:          1 ("));
    }
    EXPECT_THAT(record, HasSubstr("Total Input Pages processed: 2 ("));
}

// ---- file family ----

using FileFamilyTest = vmrApiTest;

std::string statisticsOutputName;
int keepOutputName(vmrStatistics* s)
{
    statisticsOutputName = s->outputFileName != nullptr ? s->outputFileName : "(null)";
    return 0;
}

TEST_F(FileFamilyTest, StatisticsNameTheOutputFileWritten)
{
    // The engine that named the file is gone when the run's statistics are
    // made: the name is kept for them.
    writeIni(std::string("OutputFormat=ASCII\nStatistic=ON\nOutputFilePath=") + dir + "/\n");
    std::string input = sample("fop-twopages.afp");
    vmrFilenameList files = {&input[0], nullptr};
    statisticsOutputName.clear();
    velmora_setStatisticsHandler(keepOutputName);
    EXPECT_EQ(0, velmora_File(attributes(), &files));
    velmora_setStatisticsHandler(nullptr);
    EXPECT_THAT(statisticsOutputName, HasSubstr("fop-twopages"));
}

TEST_F(FileFamilyTest, ListsAreCheckedBeforeAnythingIsTransformed)
{
    writeIni("OutputFormat=ASCII\n");
    std::string good = sample("fop-twopages.afp");
    std::string missing = path("nofile.afp");
    vmrFilenameList second = {&missing[0], nullptr};
    vmrFilenameList first = {&good[0], &second};

    EXPECT_EQ(-1, velmora_File(attributes(), nullptr));

    velmora_setErrorHandler(recordError);
    EXPECT_EQ(-23, velmora_File(attributes(), &first));
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ("E023: Input file (" + missing + ") not found.", calls()[0].message);
    EXPECT_TRUE(filesStartingWith("fop-twopages").empty());
    EXPECT_EQ(1u, filesStartingWith("error").size());

    calls().clear();
    setIniPath(dir);
    ASSERT_EQ(0, initVelmora_f());
    velmora_setErrorHandler(recordError);
    EXPECT_EQ(-209, velmora_f(nullptr));
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ(-209, calls()[0].number);
    EXPECT_EQ("E209: Null FileList.", calls()[0].message);
    EXPECT_EQ(2u, filesStartingWith("error").size());
    cleanVelmora_f();
}

// A file that cannot be transformed: its error, one record, one callback
// and no output file.
TEST_F(FileFamilyTest, BadFileEndsWithItsErrorOneRecordAndNoOutput)
{
    std::string afp = vmrReadFile(sample("fop-twopages.afp"));
    struct Case {
        const char* what;
        std::string content; // the input file's bytes; empty: no file
        std::string ini;
        int expected;
        const char* message; // null: the message is the reader's own
    };
    const std::vector<Case> cases = {
        {"missing file", "", "", -23, nullptr},
        {"cut in a field", afp.substr(0, afp.size() / 2), "", -1, nullptr},
        {"fonts on an FTP location, Strict", afp, std::string("Strict=on\n") + kFtpResources, -84,
         "E084: Required Resource (C0H200B0) of Type (Character Set) not Found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(c.ini);
        std::string input = path("statement.afp");
        unlink(input.c_str());
        if (!c.content.empty()) {
            std::ofstream(input, std::ios::binary) << c.content;
        }
        vmrFilenameList files = {&input[0], nullptr};
        calls().clear();
        velmora_setErrorHandler(recordError);
        int rc = velmora_File(attributes(), &files);
        if (c.expected == -1) {
            EXPECT_LT(rc, -1);
        } else {
            EXPECT_EQ(c.expected, rc);
        }
        ASSERT_EQ(1u, calls().size());
        EXPECT_EQ(rc, calls()[0].number);
        if (c.message != nullptr) {
            EXPECT_EQ(c.message, calls()[0].message);
        }
        std::vector<std::string> records = filesStartingWith("error");
        EXPECT_EQ(1u, records.size());
        for (const std::string& name : records)
            unlink(path(name).c_str());
        std::vector<std::string> outputs = filesStartingWith("statement");
        EXPECT_EQ(c.content.empty() ? 0u : 1u, outputs.size()) << "only the input is there";
    }
}

TEST_F(FileFamilyTest, EachFileIsWrittenAsTextIntoTheOutputFolder)
{
    writeIni("OutputFormat=ASCII\nFileCreationMode=DOC\n");
    std::string good = sample("fop-twopages.afp");
    vmrFilenameList files = {&good[0], nullptr};
    ASSERT_EQ(0, velmora_File(attributes(), &files));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages");
    ASSERT_EQ(1u, outputs.size());
    EXPECT_EQ(kSampleWords, wordsByPage(vmrReadFile(path(outputs[0]))));
}

// An output named like its input in the input's own folder (AFP to AFP,
// text of a .txt) would empty the input before it is read: the document is
// refused with E098 and the input stays as it was.
TEST_F(FileFamilyTest, OutputThatIsTheInputFileIsRefused)
{
    struct Case {
        const char* format;
        const char* name;
    } cases[] = {{"AFP", "in.afp"}, {"ASCII", "in.txt"}};
    const vmrBytes original = bytesOf(sample("fop-statement.afp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_TRUE(vmrWriteFile(path(c.name), original));
        writeIni(std::string("OutputFormat=") + c.format + "\nInputFormat=AFP\n");
        std::string input = path(c.name);
        vmrFilenameList files = {&input[0], nullptr};
        EXPECT_EQ(-98, velmora_File(attributes(), &files));
        EXPECT_EQ(original, bytesOf(path(c.name)));
    }
}

// ---- stream family ----

namespace
{
// A stream of the caller's own: the library reads it and leaves it alone.
class CallerStream : public zorBufferStream
{
public:
    using zorBufferStream::zorBufferStream;
    Type getType() override { return STREAM_CALLER; }
};

std::vector<std::string> writtenDocuments;
int keepDocument(vmrDocument* document)
{
    writtenDocuments.emplace_back(reinterpret_cast<char*>(document->buffer), static_cast<size_t>(document->length));
    free(document->buffer);
    return 0;
}
} // namespace

class StreamFamilyTest : public vmrApiTest
{
protected:
    void TearDown() override
    {
        velmora_setDocumentWriter(nullptr);
        vmrApiTest::TearDown();
    }
};

TEST_F(StreamFamilyTest, EachSetIsOneRunUpToTheFirstFailure)
{
    writeIni("OutputFormat=ASCII\nMemoryOutputStream=on\n");
    EXPECT_EQ(-1, velmora_Stream(attributes(), nullptr));

    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    CallerStream input(afp.data(), static_cast<long>(afp.size()), true);
    vmrStreamSet third = {};
    third.input = &input;
    vmrStreamSet broken = {};
    broken.next = &third;
    vmrStreamSet first = {};
    first.input = &input;
    first.next = &broken;

    writtenDocuments.clear();
    velmora_setDocumentWriter(keepDocument);
    std::string console;
    {
        vmrConsoleCapture capture;
        EXPECT_EQ(-200, velmora_Stream(attributes(), &first));
        console = capture.text();
    }
    // The error handler of a caller lasts one run: the second set's error
    // reaches the default handler, which adds its number to the message
    // printed once.
    EXPECT_THAT(console, HasSubstr("E200: Null Input Buffer"));
    EXPECT_EQ(console.find("E200"), console.rfind("E200")) << console;
    EXPECT_THAT(console, HasSubstr("Error Number : -200\n"));
    // The first set was transformed, the third not touched.
    ASSERT_EQ(1u, writtenDocuments.size());
    EXPECT_EQ(kSampleWords, wordsByPage(writtenDocuments[0]));
}

// ---- command line ----

class CommandLineTest : public vmrApiTest
{
protected:
    int run(std::vector<std::string> args, std::string* console) { return runVelmora(std::move(args), console); }
};

TEST_F(CommandLineTest, UsageVersionAndRejectedOptions)
{
    std::string console;
    EXPECT_EQ(-1, run({}, &console));
    EXPECT_THAT(console, HasSubstr("Usage : "));

    EXPECT_EQ(0, run({"-v"}, &console));
    EXPECT_THAT(console, StartsWith("\nRunning Velmora v5.0.51 [Built for Linux 64-bit on "));
    EXPECT_THAT(velmora_getVersion(), StartsWith("Velmora v5.0.51"));

    // A rejected option is a failure: nothing is transformed.
    EXPECT_EQ(-1, run({"-x"}, &console));
    EXPECT_THAT(console, StartsWith("\n ==> Unknown or wrong use of Option: -x"));
    EXPECT_EQ(-1, run({"-x", sample("fop-twopages.afp")}, &console));
    EXPECT_THAT(console, StartsWith("\n ==> Unknown or wrong use of Option: -x"));

    EXPECT_EQ(-108, run({"-ASCII"}, &console));
    EXPECT_THAT(console, HasSubstr("E108: Missing Input File parameter"));
    // After a failed call the library's own version text is back.
    EXPECT_THAT(velmora_getVersion(), StartsWith("Velmora SDK v5.0.51"));
}

TEST_F(CommandLineTest, TakesTheIniFileBesideTheProgram)
{
    writeIni("OutputFormat=HTML\n");
    std::string console;
    EXPECT_EQ(-88, run({sample("fop-twopages.afp")}, &console));
    EXPECT_THAT(console, HasSubstr("E088: Scripting Facility Error (rc=-998): Unable to parse the file " +
                                   std::string(folder()) + "/html.pm"));
}

TEST_F(CommandLineTest, NoConsoleMessagesGoToARedirectionFileClosedAtTheEnd)
{
    std::string console;
    std::string tmp = std::string("TMPDIR=") + dir;
    char* saved = getenv("TMPDIR");
    std::string old = saved != nullptr ? saved : "";
    setenv("TMPDIR", dir, 1);
    EXPECT_EQ(-108, run({"-NCM", "-ASCII"}, &console));
    if (saved != nullptr)
        setenv("TMPDIR", old.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(stderr, pSTDERR);
    std::vector<std::string> files = filesStartingWith("vmr_msg_");
    ASSERT_EQ(1u, files.size());
    EXPECT_THAT(vmrReadFile(path(files[0])), HasSubstr("E108: Missing Input File parameter"));
}

// Every output file gets its index file in IndexPath, named after it; the
// FOP statement's page group and pages carry tag logical elements. In
// DOC_COLD an index is made only when the user chose its format.
TEST_F(CommandLineTest, IndexFileBesideEveryOutputFile)
{
    const std::string group = "\t<PageGroupIndex PageGroup=\"PGP00001\">\r\n"
                              "\t\t<Data>\r\n\t\t\t<Name>ACCOUNT</Name>\r\n\t\t\t<Value>0012-3456-78</Value>\r\n"
                              "\t\t</Data>\r\n"
                              "\t\t<Data>\r\n\t\t\t<Name>CUSTOMER</Name>\r\n\t\t\t<Value>A. Sample</Value>\r\n"
                              "\t\t</Data>\r\n"
                              "\t</PageGroupIndex>\r\n"
                              "\t<PageIndex Page=\"PGN00001\">\r\n";
    struct Case {
        const char* mode;
        const char* extension;
        std::string expected;
    } cases[] = {
        {"-DOC_INDEX:xml", ".xml", group},
        {"-DOC_INDEX:csv", ".csv",
         "PAGE_GROUP_NAME,PAGE_NAME,PAGE_COUNT,FILE_NAME,FILE_TYPE,INDEX,FILE_SIZE\r\n"
         "PGP00001,,2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string idx = path(std::string("idx") + (c.mode + 1));
        ASSERT_EQ(0, mkdir(idx.c_str(), 0755));
        writeIni("IndexPath=" + idx + "/\n");
        std::string console;
        EXPECT_EQ(0, run({"-ASCII", c.mode, sample("fop-statement.afp")}, &console));
        std::vector<std::string> found;
        if (DIR* d = opendir(idx.c_str())) {
            while (struct dirent* entry = readdir(d))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    found.push_back(entry->d_name);
            closedir(d);
        }
        // The index has its name: no hidden file is left beside it.
        ASSERT_EQ(1u, found.size()) << ::testing::PrintToString(found);
        const std::string& name = found[0];
        ASSERT_GT(name.size(), 4u);
        EXPECT_EQ(c.extension, name.substr(name.size() - 4));
        // Named after the text file it indexes.
        const std::string output = name.substr(0, name.size() - 4) + ".txt";
        EXPECT_EQ(0, access(path(output).c_str(), F_OK));
        EXPECT_THAT(vmrReadFile(idx + "/" + name), HasSubstr(c.expected));
        if (std::string(c.extension) == ".xml")
            EXPECT_TRUE(vmrValidIndexXml(idx + "/" + name));
    }
}

// A print file with its own document index (BDI, IEL, TLE, EDI) before two
// page groups: in DOC_INDEX each group is a document with its text file, and
// each text file gets the XML index of its group's attributes.
TEST_F(CommandLineTest, DocumentIndexOfAPrintFileGivesEachGroupItsIndexFile)
{
    auto padded = [](const std::string& name) { return vmrEbcdic((name + "        ").substr(0, 8)); };
    auto group = [&](const std::string& name, const std::string& page) {
        return vmrJoin({vmrField(0xA8AD, padded(name)), vmrField(0xA8AF, padded(page)),
                        vmrField(0xA9AF, padded(page)), vmrField(0xA9AD)});
    };
    // The group's name and the byte offset of its BNG.
    auto iel = [](const std::string& name, size_t offset) {
        vmrBytes at = {static_cast<unsigned char>(offset >> 24), static_cast<unsigned char>(offset >> 16),
                       static_cast<unsigned char>(offset >> 8), static_cast<unsigned char>(offset)};
        return vmrField(0xB2A7, vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0D00"), vmrEbcdic(name)})),
                                         vmrTriplet(0x2D, at)}));
    };
    auto tle = [](const std::string& name, const std::string& value) {
        return vmrField(0xA090, vmrJoin({vmrTriplet(0x02, vmrJoin({vmrHex("0B00"), vmrEbcdic(name)})),
                                         vmrTriplet(0x36, vmrJoin({vmrHex("0000"), vmrEbcdic(value)}))}));
    };
    auto build = [&](size_t first, size_t second) {
        return vmrJoin({vmrField(0xA8A8, padded("DOC1")), vmrField(0xA8A7, padded("INDEX")), iel("G1", first),
                        tle("ACCOUNT", "17"), iel("G2", second), tle("ACCOUNT", "18"), tle("NAME", "Smith"),
                        vmrField(0xA9A7, padded("INDEX"))});
    };
    const size_t first = build(0, 0).size();
    const size_t second = first + group("G1", "P1").size();
    vmrBytes afp = vmrJoin({build(first, second), group("G1", "P1"), group("G2", "P2"), vmrField(0xA9A8, padded("DOC1"))});
    ASSERT_TRUE(vmrWriteFile(path("groups.afp"), afp));
    const std::string idx = path("idx");
    ASSERT_EQ(0, mkdir(idx.c_str(), 0755));
    writeIni("IndexPath=" + idx + "/\n");
    std::string console;
    EXPECT_EQ(0, run({"-ASCII", "-DOC_INDEX:xml", path("groups.afp")}, &console));
    std::vector<std::string> names;
    if (DIR* d = opendir(idx.c_str())) {
        while (struct dirent* entry = readdir(d))
            if (entry->d_name[0] != '.')
                names.push_back(idx + "/" + entry->d_name);
        closedir(d);
    }
    std::vector<std::string> indexes;
    for (const std::string& name : names) {
        indexes.push_back(vmrReadFile(name));
        EXPECT_TRUE(vmrValidIndexXml(name)) << name;
    }
    ASSERT_EQ(2u, indexes.size());
    std::sort(indexes.begin(), indexes.end());
    EXPECT_NE(std::string::npos, indexes[0].find("\t<PageGroupIndex PageGroup=\"G1\">\r\n\t\t<Data>\r\n"
                                                 "\t\t\t<Name>ACCOUNT</Name>\r\n\t\t\t<Value>17</Value>\r\n"
                                                 "\t\t</Data>\r\n\t</PageGroupIndex>\r\n</Index>\r\n"))
        << indexes[0];
    EXPECT_NE(std::string::npos, indexes[1].find("<Value>18</Value>\r\n\t\t</Data>\r\n\t\t<Data>\r\n"
                                                 "\t\t\t<Name>NAME</Name>\r\n\t\t\t<Value>Smith</Value>\r\n"))
        << indexes[1];
}

// ---- the velmora program ----

namespace
{
// A fresh folder to run the program in, removed at the end.
using ScratchFolder = vmrScratchFolder;

// Runs a shell command in a folder; its exit status, standard output and
// standard error (kept outside the folder).
int runIn(const std::string& folder, const std::string& command, std::string* out, std::string* err)
{
    std::string errName = folder + ".stderr";
    std::string line = "cd " + folder + " && " + command + " 2>" + errName;
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    out->clear();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out->append(buf, n);
    int status = pclose(pipe);
    *err = vmrReadFile(errName);
    unlink(errName.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program with the arguments in a fresh folder (where its outputs
// and error records go); its exit status, standard output and standard error.
int runProgram(const std::string& arguments, std::string* out, std::string* err)
{
    ScratchFolder scratch;
    if (scratch.path.empty())
        return -1;
    return runIn(scratch.path, std::string(VMR_VELMORA_PROGRAM) + " " + arguments, out, err);
}

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(d))
            if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
                names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}
} // namespace

TEST(velmoraProgramTest, PrintsTheTextOfTheSampleAndExitsNonZeroOnEveryFailure)
{
    std::string out, err;
    ASSERT_EQ(0, runProgram("-ASCII -so " + std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp", &out, &err))
        << err;
    // The words of each page are those pdftotext finds in FOP's PDF of the
    // same document; each page is closed by its number.
    EXPECT_EQ(kSampleWords, wordsByPage(out));
    EXPECT_THAT(out, HasSubstr("\n- Page 1 - \n"));
    EXPECT_THAT(out, HasSubstr("\n- Page 2 - \n"));

    EXPECT_NE(0, runProgram("", &out, &err));
    EXPECT_THAT(err, HasSubstr("Usage : "));
    EXPECT_EQ(0, runProgram("-v", &out, &err));
    EXPECT_THAT(err, StartsWith("\nRunning Velmora v5.0.51 [Built for Linux 64-bit on "));
    EXPECT_NE(0, runProgram("-x a.afp", &out, &err));
    EXPECT_THAT(err, StartsWith("\n ==> Unknown or wrong use of Option: -x"));
    EXPECT_EQ(23, runProgram("-ASCII -so /nonexistent/nofile.afp", &out, &err));
    EXPECT_THAT(err, HasSubstr("E023: Input file (/nonexistent/nofile.afp) not found."));
}

TEST_F(MemoryFamilyTest, BufferHoldsWhatTheProgramPrints)
{
    std::string printed, err;
    ASSERT_EQ(0, runProgram("-ASCII -so " + sample("fop-twopages.afp"), &printed, &err)) << err;
    std::string text;
    ASSERT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}}), bytesOf(sample("fop-twopages.afp")), &text));
    EXPECT_EQ(printed, text);
}

// The program writes its outputs, logs and error records where it is run
// (or where -op names, relative to there), and says where unless quiet.
TEST(velmoraProgramTest, WritesWhereItIsRunAndSaysSo)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    const std::string sample = vmrApiTest::sample("fop-twopages.afp");
    struct Case {
        const char* what;
        std::string arguments;
        const char* folder; // the output's folder under the scratch folder ("" itself)
        bool says;
    };
    const std::vector<Case> cases = {
        {"current directory", "-ASCII " + sample, "", true},
        {"quiet", "-ASCII -q " + sample, "", false},
        {"relative -op: to an existing folder", "-ASCII -q -op:out/ " + sample, "out", false},
        {"relative -op: without the slash", "-ASCII -op:out " + sample, "out", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
        std::string out, err;
        ASSERT_EQ(0, runIn(scratch.path, program + " " + c.arguments, &out, &err)) << err;
        std::string folder = *c.folder != '\0' ? scratch.file(c.folder) : scratch.path;
        EXPECT_EQ(kSampleWords, wordsByPage(vmrReadFile(folder + "/fop-twopages.txt")));
        std::string line = "Output written to " + folder + "/\n";
        EXPECT_EQ(c.says, err.find(line) != std::string::npos) << err;
    }

    // A failed run leaves its error record where it was run.
    ScratchFolder scratch;
    std::string out, err;
    EXPECT_EQ(23, runIn(scratch.path, program + " -ASCII -q nofile.afp", &out, &err));
    EXPECT_EQ(1u, namesIn(scratch.path, "error_").size()) << err;
}

TEST(velmoraProgramTest, FindsItsIniFileFromPathAndThroughASymbolicLink)
{
    ScratchFolder scratch;
    ASSERT_EQ(0, mkdir(scratch.file("bin").c_str(), 0755));
    ASSERT_EQ(0, symlink(VMR_VELMORA_PROGRAM, scratch.file("bin/vm").c_str()));
    const std::string sample = vmrApiTest::sample("fop-twopages.afp");
    for (const std::string& command :
         {"bin/vm -ASCII -so " + sample, "PATH=" + scratch.file("bin") + ":$PATH vm -ASCII -so " + sample}) {
        SCOPED_TRACE(command);
        std::string out, err;
        ASSERT_EQ(0, runIn(scratch.path, command, &out, &err)) << err;
        EXPECT_EQ(kSampleWords, wordsByPage(out));
    }
}

// An output that cannot be written whole ends the run with error 75, the
// output's name and the system's reason; no short file is left behind.
TEST(velmoraProgramTest, OutputCutShortEndsTheRunWithItsReason)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    const std::string sample = vmrApiTest::sample("fop-twopages.afp");
    std::string out, err;
    {
        ScratchFolder scratch;
        EXPECT_EQ(75, runIn(scratch.path, program + " -ASCII -so " + sample + " >/dev/full", &out, &err));
        EXPECT_THAT(err, HasSubstr("E075: Unable to write data into the stream: File standard output, "
                                   "ErrorMsg: No space left on device"));
    }
    {
        // A file-size limit of 512 bytes, which the messages fit in and
        // the text of 40 pages does not (the file is written under a
        // hidden name and renamed when whole, so a name that leads to a
        // full device is replaced, not written through).
        ScratchFolder scratch;
        std::string output = scratch.file("fop-statement40.txt");
        EXPECT_EQ(75, runIn(scratch.path,
                            "ulimit -f 1; " + program + " -ASCII -q " + vmrApiTest::sample("fop-statement40.afp"),
                            &out, &err));
        EXPECT_THAT(err, HasSubstr("E075: Unable to write data into the stream: File " + output +
                                   ", ErrorMsg: File too large"));
        EXPECT_FALSE(exists(output));
        EXPECT_EQ("", zpdfRun("ls -A " + scratch.path + " | grep '^\\.' || true"));
    }
}

// TIFF output on a full disk: the message's first line says what failed,
// in which file and why.
TEST(velmoraProgramTest, TiffOnAFullDiskNamesTheFileAndTheCause)
{
    ScratchFolder scratch;
    const std::string full = scratch.file("full");
    ASSERT_EQ(0, mkdir(full.c_str(), 0755));
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=16k tmpfs " + full + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    struct Unmount {
        std::string folder;
        ~Unmount() { std::system(("umount " + folder).c_str()); }
    } unmount{full};
    std::string out, err;
    EXPECT_NE(0, runIn(scratch.path,
                       std::string(VMR_VELMORA_PROGRAM) + " -TIFF -q -op:" + full + " " +
                           vmrApiTest::sample("fop-statement40.afp"),
                       &out, &err));
    const std::string first = err.substr(0, err.find('\n'));
    EXPECT_THAT(first, ::testing::ContainsRegex("^E[0-9]{3}: "));
    EXPECT_THAT(first, HasSubstr(full + "/fop-statement40.tif: No space left on device")) << err;
    EXPECT_EQ("", zpdfRun("ls " + full));
}

TEST(velmoraProgramTest, StandardInputIsDetectedLikeABuffer)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    const std::string sample = vmrApiTest::sample("fop-twopages.afp");
    ScratchFolder scratch;
    std::string out, err;
    for (const std::string& command : {"cat " + sample + " | " + program + " -ASCII -std",
                                       program + " -ASCII -std -afpin < " + sample}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(0, runIn(scratch.path, command, &out, &err)) << err;
        EXPECT_EQ(kSampleWords, wordsByPage(out));
    }
    // Bytes that tell no format: the message says what to do.
    EXPECT_EQ(46, runIn(scratch.path, "echo plain words | " + program + " -ASCII -std", &out, &err));
    EXPECT_THAT(err, HasSubstr("E046: Velmora could not recognize input format. Source: stdin (name the input "
                               "format with an option such as -afpin)"));
}

// An input that is there but cannot be read says why, with its name.
TEST(velmoraProgramTest, UnreadableInputSaysWhy)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    ScratchFolder scratch;
    ASSERT_EQ(0, chmod(scratch.path.c_str(), 0755));
    std::string locked = scratch.file("locked.afp");
    std::ofstream(locked) << vmrReadFile(vmrApiTest::sample("fop-twopages.afp"));
    ASSERT_EQ(0, chmod(locked.c_str(), 0));
    // Permissions do not stop the superuser: the run drops to nobody.
    std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    std::string out, err;
    EXPECT_EQ(98, runIn(scratch.path, as + program + " -ASCII -so " + locked, &out, &err));
    EXPECT_THAT(err, HasSubstr("E098: Unable to open file (" + locked + "). Reason: Permission denied"));

    EXPECT_EQ(98, runIn(scratch.path, program + " -ASCII -so " + scratch.path, &out, &err));
    EXPECT_THAT(err, HasSubstr("E098: Unable to open file (" + scratch.path + "). Reason: Is a directory"));
}

namespace
{
// A PDF of two letter pages: the first a blue box, the second a text in a
// font that is not embedded and found nowhere, so rendering it fails.
std::string pdfWhoseSecondPageFails()
{
    const std::vector<std::string> contents = {"0 0 1 rg 72 600 200 100 re f",
                                               "BT /F1 24 Tf 72 700 Td (Second page) Tj ET"};
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /NoSuchFontAnywhere /Encoding /WinAnsiEncoding >>",
    };
    for (size_t i = 0; i < contents.size(); ++i) {
        std::string resources = i == 1 ? "/Resources << /Font << /F1 3 0 R >> >>" : "/Resources << >>";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + resources + " /Contents " +
                          std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" + contents[i] +
                          "\nendstream");
    }
    return vmrPdfFile(objects);
}

// The names in a folder, sorted; error records read "error_", page images
// "*.png".
std::vector<std::string> folderContents(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : namesIn(folder, "")) {
        if (name == "." || name == "..")
            continue;
        if (name.compare(0, 6, "error_") == 0)
            names.push_back("error_");
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            names.push_back("*.png");
        else
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The first bytes of an AFP stream that opens with a resource group: the
// carriage control 0x5A, two length bytes, then Begin Resource Group.
bool opensWithResourceGroup(const std::string& afp)
{
    return afp.size() > 6 && afp[0] == '\x5A' && afp.compare(3, 3, "\xD3\xA8\xC6") == 0;
}
} // namespace

// Command lines as a user types them, each run in a scratch folder of its
// own that holds copies of the inputs: the exit status, what reaches
// standard output and standard error, and the files left behind. No run
// leaves an empty file, and no input is changed.
TEST(velmoraProgramTest, CommandLinesEndWithTheirStatusAndLeaveWholeFiles)
{
    const std::string twoPages = vmrReadFile(vmrApiTest::sample("fop-twopages.afp"));
    const std::string statement = vmrReadFile(vmrApiTest::sample("fop-statement.afp"));
    const std::string failing = pdfWhoseSecondPageFails();
    // The PDF engine's font lookup keeps fontconfig's memory to the end.
    const std::string pdfEngine = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";
    // A font configuration that lists no font at all.
    const std::string noFonts = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const std::string report = "1PAGE ONE\n FIRST LINE\n0AFTER A BLANK LINE\n1PAGE TWO\n";
    const std::string threePdf = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-three.pdf");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> inputs; // name, bytes
        std::string command;                                      // "velmora" is the program
        int status;
        std::string outputHas;     // in standard output ("" none expected)
        std::string outputStarts;  // standard output begins so
        std::vector<std::string> files;
        std::string message;       // in standard error
    };
    std::vector<Case> cases = {
        {"AFP to a full standard output", {{"in.afp", twoPages}}, "velmora -AFP -q -so in.afp >/dev/full", 75, "", "",
         {"error_", "in.afp"}, "E075: Unable to write data into the stream: File standard output, ErrorMsg: No space "
                               "left on device"},
        // The PDF library reports its own write error.
        {"PDF to a full standard output", {{"in.afp", twoPages}}, "velmora -PDF -q -so in.afp >/dev/full", 86, "", "",
         {"error_", "in.afp"}, "No space left on device"},
        {"AFP to standard output of an input named like its output", {{"mix.afp", statement}},
         "velmora -AFP -q -so mix.afp", 0, "", "\x5A", {"mix.afp"}, ""},
        {"text to standard output of an input named like its output", {{"doc.txt", twoPages}},
         "velmora -afpin -ASCII -q -so doc.txt", 0, "Page two.", "", {"doc.txt"}, ""},
        {"PDF to standard output", {{"in.afp", twoPages}}, "velmora -PDF -q -so in.afp", 0, "", "%PDF-", {"in.afp"},
         ""},
        {"a real output file that is the input", {{"doc.txt", twoPages}}, "velmora -afpin -ASCII -q doc.txt", 98, "",
         "", {"doc.txt", "error_"}, "the output file is an input file of the run"},
        {"a pipe in and standard output", {{"in.afp", twoPages}}, "cat in.afp | velmora -ASCII -q -std", 0,
         "Page two.", "", {"in.afp"}, ""},
        {"AFP from a pipe to a pipe", {{"in.afp", statement}}, "cat in.afp | velmora -AFP -q -std | cat", 0,
         "", "\x5A", {"in.afp"}, ""},
        // The second page's rendering fails for a font that a system
        // without fonts cannot give: the first page's file, written whole
        // before, goes with the failed run too.
        {"a failure on the second page", {{"two.pdf", failing}, {"fonts.conf", noFonts}},
         pdfEngine + "FONTCONFIG_FILE=$PWD/fonts.conf velmora -pdfin -PNG -nco -q two.pdf", 231, "", "",
         {"error_", "fonts.conf", "two.pdf"}, "E231: "},
        // Line data is named after its input and document, the same on
        // every run.
        {"line data to PDF", {{"report.txt", report}}, "velmora -lpdin -PDF -q report.txt", 0, "", "",
         {"report.1.pdf", "report.txt"}, ""},
    };
    // Text that no font can draw, on a system without fonts: the run fails
    // with the fonts and the number of texts, and leaves no output. PDF
    // names the standard fonts every reader has, so its text is kept.
    const std::string undrawn = "E020: Unable to find any substitutable external font for CS=C0H200D0 TF=Helvetica (1 "
                                "text), CS=C0H200B0 TF=Helvetica (1 text): 2 texts of the page cannot be drawn";
    const std::vector<std::pair<std::string, std::string>> withoutFonts = {{"in.afp", twoPages},
                                                                          {"fonts.conf", noFonts}};
    const std::string noFontsRun = "FONTCONFIG_FILE=$PWD/fonts.conf velmora -q ";
    for (const char* format : {"-PDFA:B", "-PNG", "-TIFF", "-JPEG", "-GIF", "-PCX"})
        cases.push_back({format, withoutFonts, noFontsRun + format + " in.afp", 20, "", "",
                         {"error_", "fonts.conf", "in.afp"}, undrawn});
    cases.push_back({"-PDF", withoutFonts, noFontsRun + "-PDF in.afp", 0, "", "", {"fonts.conf", "in.afp", "in.pdf"},
                     ""});
    cases.push_back({"line data to PDF/A", {{"report.txt", report}, {"fonts.conf", noFonts}},
                     noFontsRun + "-lpdin -PDFA:B report.txt", 20, "", "", {"error_", "fonts.conf", "report.txt"},
                     "E020: Unable to find any substitutable external font for TF=Courier: 3 texts of the page "
                     "cannot be drawn"});
    cases.push_back({"line data to PNG, by documents", {{"report.txt", report}, {"fonts.conf", noFonts}},
                     noFontsRun + "-lpdin -PNG report.txt", 20, "", "", {"error_", "fonts.conf", "report.txt"},
                     "TF=Helvetica: 3 texts of the page cannot be drawn"});
    // Letters the printer's resident fonts lack (code pages 500 and 1148,
    // whose euro holds the euro; the dashes and quotes are in neither) need
    // a font file to travel in: without one the AFP document is refused
    // whole.
    cases.push_back({"PDF with signs outside code page 500 to AFP",
                     {{"signs.pdf", vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-signs.pdf")},
                      {"fonts.conf", noFonts}},
                     pdfEngine + noFontsRun + "-pdfin -AFP signs.pdf", 20, "", "", {"error_", "fonts.conf", "signs.pdf"},
                     "E020: Unable to find any substitutable external font for TF=Helvetica (3 letters), "
                     "TF=Times-Bold (4 letters): 7 letters of the page cannot be written"});
    cases.push_back({"PDF with standard fonts to TIFF", {{"three.pdf", threePdf}, {"fonts.conf", noFonts}},
                     pdfEngine + noFontsRun + "-pdfin -TIFF three.pdf", 20, "", "",
                     {"error_", "fonts.conf", "three.pdf"}, "TF=Helvetica: 2 texts of the page cannot be drawn"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        for (const auto& input : c.inputs)
            std::ofstream(scratch.file(input.first), std::ios::binary) << input.second;
        std::string command = std::regex_replace(c.command, std::regex("\\bvelmora\\b"), VMR_VELMORA_PROGRAM);
        std::string out, err;
        EXPECT_EQ(c.status, runIn(scratch.path, command, &out, &err)) << err;
        if (!c.outputHas.empty())
            EXPECT_THAT(out, HasSubstr(c.outputHas));
        if (!c.outputStarts.empty())
            EXPECT_THAT(out, StartsWith(c.outputStarts));
        if (c.outputHas.empty() && c.outputStarts.empty())
            EXPECT_EQ("", out);
        if (!c.message.empty())
            EXPECT_THAT(err, HasSubstr(c.message));
        // A quiet run prints no banner.
        EXPECT_THAT(err, Not(HasSubstr("Running "))) << err;
        EXPECT_EQ(c.files, folderContents(scratch.path)) << err;
        for (const std::string& name : namesIn(scratch.path, ""))
            if (name != "." && name != "..")
                EXPECT_FALSE(vmrReadFile(scratch.file(name)).empty()) << name;
        for (const auto& input : c.inputs)
            EXPECT_TRUE(vmrReadFile(scratch.file(input.first)) == input.second) << input.first;
    }
}

// A print file piped to standard output carries its resource group at its
// start, so read back alone it shows what the file written with its
// resource file beside it shows.
TEST(velmoraProgramTest, AfpOnStandardOutputCarriesItsResources)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    const std::string sample = vmrApiTest::sample("fop-statement.afp");
    ScratchFolder scratch;
    std::string out, err;
    // The documents wait in a spool file in the temporary folder, gone when
    // the print file has been written.
    ASSERT_EQ(0, mkdir(scratch.file("spool").c_str(), 0755));
    ASSERT_EQ(0, runIn(scratch.path, program + " -AFP -q -tp:" + scratch.file("spool/") + " -so " + sample +
                                         " > piped.afp",
                       &out, &err))
        << err;
    EXPECT_EQ((std::vector<std::string>{"piped.afp", "spool"}), folderContents(scratch.path));
    EXPECT_EQ((std::vector<std::string>{}), folderContents(scratch.file("spool")));
    EXPECT_TRUE(opensWithResourceGroup(vmrReadFile(scratch.file("piped.afp"))));
    // Written to a file, the group is the resource file beside it.
    ASSERT_EQ(0, runIn(scratch.path, program + " -AFP -q " + sample, &out, &err)) << err;
    EXPECT_FALSE(opensWithResourceGroup(vmrReadFile(scratch.file("fop-statement.afp"))));
    EXPECT_TRUE(exists(scratch.file("fop-statement.rgp")));

    ASSERT_EQ(0, runIn(scratch.path, program + " -PDF -q piped.afp", &out, &err)) << err;
    ASSERT_EQ(0, mkdir(scratch.file("direct").c_str(), 0755));
    ASSERT_EQ(0, runIn(scratch.path, program + " -PDF -q -op:direct " + sample, &out, &err)) << err;
    std::string piped, direct;
    ASSERT_EQ(0, runIn(scratch.path, "pdfimages -list piped.pdf | tail -n +3 | wc -l", &piped, &err));
    ASSERT_EQ(0, runIn(scratch.path, "pdfimages -list direct/fop-statement.pdf | tail -n +3 | wc -l", &direct, &err));
    EXPECT_NE("0\n", direct);
    EXPECT_EQ(direct, piped);
}

// User scripts as the program runs them from a folder of the user's: the
// default writer found beside the program, each script in its own unit,
// handles of deleted objects refused, output names from the root kept.
TEST(velmoraProgramTest, ScriptsRunFromTheUsersFolder)
{
    // The program loads the Perl interpreter and unloads it again: the
    // sanitizer build's leak checker is kept from following the stale
    // thread-local blocks it leaves, as in the scripting tests.
    const std::string program =
        std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS}:intercept_tls_get_addr=0\" ") + VMR_VELMORA_PROGRAM;
    const std::string sample = vmrApiTest::sample("fop-twopages.afp");
    std::string out, err;
    {
        ScratchFolder scratch;
        ASSERT_EQ(0, runIn(scratch.path, program + " -html -q " + sample, &out, &err)) << err;
        EXPECT_THAT(vmrReadFile(scratch.file("fop-twopages_1.html")), HasSubstr("Page two."));
    }
    {
        // The input script reads the first text of every page in pixels, the
        // run's unit, also once the HTML writer, working in inches, has
        // written the first document (the second page begins another).
        ScratchFolder scratch;
        std::ofstream(scratch.file("unit.pm"))
            << "my ($page, $n) = (undef, 0);\n"
               "sub initialize { vmr::Page->bootstrap; vmr::Text->bootstrap; 0 }\n"
               "sub initializeDoc { 0 }\n"
               "sub initializePage { $page = shift; 0 }\n"
               "sub velmora { my $t = $page->getFirstText; open(my $f, '>>', 'trace') or die;\n"
               "  print $f int($t->getXPos), ';'; close $f; return ++$n == 2 ? 2 : 0 }\n"
               "sub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n";
        const std::string threePages = vmrApiTest::sample("fop-threepages.afp");
        ASSERT_EQ(0, runIn(scratch.path, program + " -PDF -DOC_COLD -q -sp:unit.pm " + threePages, &out, &err))
            << err;
        const std::string inPdfRun = vmrReadFile(scratch.file("trace"));
        EXPECT_THAT(inPdfRun, ::testing::MatchesRegex("[1-9][0-9]*;[1-9][0-9]*;[1-9][0-9]*;"));
        unlink(scratch.file("trace").c_str());
        ASSERT_EQ(0, runIn(scratch.path, program + " -html -DOC_COLD -q -sp:unit.pm " + threePages, &out, &err))
            << err;
        EXPECT_EQ(inPdfRun, vmrReadFile(scratch.file("trace")));
        // The writer's own positions are inches of a letter page.
        const std::string html = vmrReadFile(scratch.file("fop-threepages_2.html"));
        EXPECT_THAT(html, HasSubstr("in;top:"));
        std::smatch left;
        for (std::string rest = html; std::regex_search(rest, left, std::regex("left:([0-9.]+)in"));
             rest = left.suffix())
            EXPECT_LT(std::stod(left[1]), 8.5) << left[0];
    }
    {
        // A handle of a dropped page, used on the next page.
        ScratchFolder scratch;
        std::ofstream(scratch.file("stale.pm"))
            << "my ($page, $first, $n) = (undef, undef, 0);\n"
               "sub initialize { vmr::Page->bootstrap; 0 }\n"
               "sub initializeDoc { 0 }\n"
               "sub initializePage { $page = shift; ++$n;\n"
               "  if ($n == 1) { $first = $page } else { open(my $f, '>', 'trace') or die;\n"
               "    print $f defined($first->getWidth) ? 'defined' : 'undef'; close $f } 0 }\n"
               "sub velmora { return $n == 1 ? 1 : 0 }\n"
               "sub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n";
        ASSERT_EQ(0, runIn(scratch.path, program + " -PDF -DOC_COLD -q -sp:stale.pm " + sample, &out, &err)) << err;
        EXPECT_EQ("undef", vmrReadFile(scratch.file("trace")));
        EXPECT_THAT(err, HasSubstr("vmr::Page::getWidth() -- THIS is not a blessed SV reference"));
    }
    {
        // An image named by its path, from the root or from the folder the
        // program runs in, is that file.
        ScratchFolder scratch;
        ASSERT_EQ(0, mkdir(scratch.file("art").c_str(), 0755));
        std::ofstream(scratch.file("art/logo.png"), std::ios::binary)
            << vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/logo.png");
        for (const std::string& name : {scratch.file("art/logo.png"), std::string("art/logo.png")}) {
            SCOPED_TRACE(name);
            std::ofstream(scratch.file("image.pm"))
                << "my $page;\n"
                   "sub initialize { vmr::Page->bootstrap; 0 }\n"
                   "sub initializeDoc { 0 }\n"
                   "sub initializePage { $page = shift; 0 }\n"
                   "sub velmora { $page->addImage('"
                << name
                << "', 100, 100, 480, 240, 0); 0 }\n"
                   "sub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n";
            ASSERT_EQ(0, runIn(scratch.path, "rm -f *.pdf && " + program + " -PDF -DOC_COLD -q -sp:image.pm " + sample,
                               &out, &err))
                << err;
            EXPECT_EQ(std::string::npos, err.find("E058")) << err;
            // One picture on each of the two pages of the one PDF written.
            ASSERT_EQ(0, runIn(scratch.path, "for f in *.pdf; do pdfimages -list \"$f\" | tail -n +3; done | wc -l",
                               &out, &err));
            EXPECT_EQ("2\n", out);
        }
    }
    {
        // An output name from the root stands as given.
        ScratchFolder scratch;
        ASSERT_EQ(0, mkdir(scratch.file("elsewhere").c_str(), 0755));
        const std::string target = scratch.file("elsewhere") + "/statement_page_1.pdf";
        std::ofstream(scratch.file("name.pm"))
            << "sub initialize { vmr::Document->bootstrap; 0 }\n"
               "sub initializeDoc { shift->setOutputFilename('"
            << target
            << "'); 0 }\n"
               "sub initializePage { 0 } sub velmora { 0 }\n"
               "sub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n";
        ASSERT_EQ(0, runIn(scratch.path, program + " -PDF -DOC_COLD -q -sp:name.pm " + sample, &out, &err)) << err;
        ASSERT_TRUE(exists(target)) << err;
        EXPECT_EQ(0, runIn(scratch.path, "qpdf --check " + target, &out, &err)) << out << err;
    }
}


// A script runs only when the run names it or the installation has it: a
// velmora.pm lying in the folder the program is started in never runs, and a
// named script that is not there ends every kind of input with E088.
TEST(velmoraProgramTest, NoScriptRunsFromTheCurrentFolderAndANamedOneMustBeThere)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    const std::string afp = vmrApiTest::sample("fop-twopages.afp");
    const std::string pdf = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-three.pdf";
    ScratchFolder scratch;
    std::ofstream(scratch.file("velmora.pm"))
        << "sub initialize { open(my $f, '>', 'planted-ran'); close($f); 0 }\n"
           "sub initializeDoc { 0 } sub initializePage { 0 } sub velmora { 0 }\n"
           "sub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n1;\n";
    std::ofstream(scratch.file("r.txt")) << " first record\n second record\n";
    std::string out, err;

    // Line data is read as a DOC_COLD run without a script of the folder's.
    ASSERT_EQ(0, runIn(scratch.path, program + " -lpdin -q -PDF r.txt", &out, &err)) << err;
    EXPECT_FALSE(exists(scratch.file("planted-ran")));
    EXPECT_TRUE(exists(scratch.file("r.1.pdf"))) << err;
    // DOC_COLD without a script named looks beside the program only.
    EXPECT_EQ(88, runIn(scratch.path, program + " -DOC_COLD -q -PDF " + afp, &out, &err));
    EXPECT_THAT(err, HasSubstr("Unable to parse the file " + std::string(VMR_VELMORA_PROGRAM).substr(
                                   0, std::string(VMR_VELMORA_PROGRAM).rfind('/') + 1) + "velmora.pm"));
    EXPECT_FALSE(exists(scratch.file("planted-ran")));

    struct Case {
        const char* arguments;
        std::string input;
    } cases[] = {
        {"-lpdin -DOC_COLD -q -PDF -sp:nosuch.pm", "r.txt"},
        {"-lpdin -q -PDF -sp:nosuch.pm", "r.txt"},
        {"-DOC_COLD -q -PDF -sp:nosuch.pm", afp},
        {"-DOC_COLD -q -ASCII -sp:nosuch.pm", pdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        unlink(scratch.file("r.1.pdf").c_str());
        EXPECT_EQ(88, runIn(scratch.path, program + " " + c.arguments + " " + c.input, &out, &err));
        EXPECT_THAT(err, HasSubstr("E088: Scripting Facility Error (rc=-998): Unable to parse the file " +
                                   scratch.file("nosuch.pm")));
        EXPECT_EQ(std::vector<std::string>{}, namesIn(scratch.path, "r.1")) << err;
        EXPECT_EQ(std::vector<std::string>{}, namesIn(scratch.path, "fop-")) << err;
    }
    EXPECT_FALSE(exists(scratch.file("planted-ran")));

    // Named by the user, the script of the folder runs.
    ASSERT_EQ(0, runIn(scratch.path, program + " -lpdin -q -PDF -sp:velmora.pm r.txt", &out, &err)) << err;
    EXPECT_TRUE(exists(scratch.file("planted-ran")));
}
namespace
{
// One page of runs times "1 0 Td (x) Tj" in one Flate stream: some tens of
// kilobytes that draw a text run each.
std::string operatorBomb(long runs)
{
    std::string content = "BT /F1 12 Tf 10 10 Td ";
    for (long i = 0; i < runs; ++i)
        content += "1 0 Td (x) Tj ";
    content += "ET";
    uLongf size = compressBound(content.size());
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(content.data()),
                  content.size(), 9) != Z_OK)
        return std::string();
    packed.resize(size);
    return vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
                       "/Contents 4 0 R >>",
                       "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
                           "\nendstream",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// A damaged form: a multiline text field without appearance, with no room
// for its text or a text size below 0, in a font of the form's resources
// that lacks its letters (ZapfDingbats named /Helv). The engine lays its
// text out without end when it makes the field's appearance (pdftoppm and
// pdftotext hang on it).
std::string endlessForm(const std::string& rect, const std::string& size = "0")
{
    return vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /NeedAppearances true "
                       "/DA (/Helv " + size + " Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >> >>",
                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] /Contents 4 0 R "
                       "/Resources << /Font << /F1 7 0 R >> >> >>",
                       vmrPdfStream("BT /F1 12 Tf 72 72 Td (Beside the form.) Tj ET"),
                       "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (c) /Ff 4096 /V (hello world foo) "
                       "/Rect [" + rect + "] >>",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

long peakKilobytes(const std::string& stderrText)
{
    std::smatch peak;
    return std::regex_search(stderrText, peak, std::regex("peak ([0-9]+)")) ? std::stol(peak[1]) : -1;
}
} // namespace

// A page of PDF input cannot cost without bound: one that meets its limit of
// drawing operations ends the run with E233 and writes nothing of it, within
// a minute and a gigabyte; a page under the limit converts whole; a form
// field the engine could not lay out ends as a whole page too.
TEST(velmoraProgramTest, PdfPagesEndAtTheirLimitsOrWhole)
{
    const std::string program = VMR_VELMORA_PROGRAM;
    ScratchFolder scratch;
    ASSERT_EQ(0, mkdir(scratch.file("conf").c_str(), 0755));
    // The installed settings, with a lower limit so the test runs fast.
    std::ofstream(scratch.file("conf/velmora.ini"))
        << "[Settings]\nOutputFilePath=.\nLogPath=.\nResPath=.\nCpPath=.\nPDFInputPageOperations=50000\n";
    std::ofstream(scratch.file("bomb.pdf"), std::ios::binary) << operatorBomb(2000000);
    std::ofstream(scratch.file("small.pdf"), std::ios::binary) << operatorBomb(20000);
    EXPECT_LT(vmrReadFile(scratch.file("bomb.pdf")).size(), 100000u);
    // The PDF engine's font lookup keeps fontconfig's memory to the end.
    const std::string engine = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 timeout 60 ";
    const std::string measured = engine + "/usr/bin/time -f 'peak %M' " + program + " -ip:conf -q ";
    std::string out, err;
    for (const char* format : {"-ASCII -so", "-PNG", "-PDF"}) {
        SCOPED_TRACE(format);
        const time_t start = time(nullptr);
        EXPECT_EQ(233, runIn(scratch.path, measured + format + " bomb.pdf", &out, &err)) << err;
        EXPECT_LE(time(nullptr) - start, 60);
        EXPECT_THAT(err, HasSubstr("E233: Page 1 of the PDF input exceeds its limit of 50000 drawing operations "
                                   "(setting PDFInputPageOperations): the page is not converted."));
        EXPECT_EQ("", out);
        EXPECT_EQ(std::vector<std::string>{}, namesIn(scratch.path, "bomb.1"));
        const long peak = peakKilobytes(err);
        EXPECT_GT(peak, 0) << err;
        EXPECT_LT(peak, 1024L * 1024) << "peak resident kilobytes";
    }
    ASSERT_EQ(0, runIn(scratch.path, program + " -ip:conf -q -ASCII -so small.pdf", &out, &err)) << err;
    EXPECT_THAT(out, HasSubstr("xxxxxxxxxx"));

    // The form, with the installed settings: its page, whole, in every path.
    std::ofstream(scratch.file("form.pdf"), std::ios::binary) << endlessForm("50 600 50 700");
    std::ofstream(scratch.file("narrow.pdf"), std::ios::binary) << endlessForm("50 600 53 700");
    std::ofstream(scratch.file("negative.pdf"), std::ios::binary) << endlessForm("50 600 300 700", "-5");
    for (const char* input : {"form.pdf", "narrow.pdf", "negative.pdf"}) {
        SCOPED_TRACE(input);
        EXPECT_EQ(0, runIn(scratch.path, engine + program + " -q -ASCII -so " + input, &out, &err)) << err;
        EXPECT_THAT(out, HasSubstr("Beside the form."));
        EXPECT_EQ(0, runIn(scratch.path, engine + program + " -q -PNG " + input, &out, &err)) << err;
        EXPECT_EQ(1u, namesIn(scratch.path, std::string(input).substr(0, std::string(input).find('.')) + ".1.1.png")
                          .size());
    }
    // A field with room keeps the appearance the engine makes for it.
    std::ofstream(scratch.file("roomy.pdf"), std::ios::binary) << endlessForm("50 600 300 700");
    EXPECT_EQ(0, runIn(scratch.path, engine + program + " -q -PNG roomy.pdf", &out, &err)) << err;
}

// ---- AFP to text: turned pages, overlays, cut files ----

namespace
{
// pdftotext's words of FOP's PDF of tests/data/afp/fop-rotated.fo: a
// landscape page, then blocks turned by 90, 180 and 270 degrees.
const std::vector<std::vector<std::string>> kTurnedWords = {
    {"Landscape", "title", "line.", "Second", "line", "of", "the", "landscape", "page.", "Third", "line", "ends",
     "here."},
    {"Turned", "block", "ONE", "TWO", "next", "turned", "row"},
    {"Upside", "down", "words", "and", "a", "second", "row"},
    {"Turned", "thrice", "THREE", "FOUR", "last", "row", "here"},
};

vmrBytes bigEndian(int value, int bytes)
{
    vmrBytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return out;
}

// A page or overlay descriptor: units per inch, width and height.
vmrBytes descriptor(int unitsPerInch, int width, int height)
{
    return vmrField(0xA6AF, vmrJoin({vmrHex("0000"), bigEndian(unitsPerInch * 10, 2), bigEndian(unitsPerInch * 10, 2),
                                     bigEndian(width, 3), bigEndian(height, 3), vmrHex("000000")}));
}

// A text object of one run at (inline, baseline).
vmrBytes textObject(int inlinePosition, int baseline, const std::string& words)
{
    vmrBytes sequences = vmrJoin({vmrHex("2BD3 04C7"), bigEndian(inlinePosition, 2), vmrHex("04D3"),
                                  bigEndian(baseline, 2), bigEndian(static_cast<int>(words.size()) + 2, 1),
                                  vmrHex("DA"), vmrEbcdic(words)});
    return vmrJoin({vmrField(0xA89B), vmrField(0xEE9B, sequences), vmrField(0xA99B)});
}

// Begin Resource of a resource of the given object type (triplet X'21').
vmrBytes beginResource(const char* name, const char* type)
{
    return vmrField(0xA8CE, vmrJoin({vmrEbcdic(name), vmrHex("0000"), vmrTriplet(0x21, vmrHex(type))}));
}

// Overlay O1 at 300 units per inch, 8.5 by 11 inches, with one run at
// baseline 3014: past the end of a page of 240 units per inch unless it is
// scaled to it.
vmrBytes overlayResource()
{
    return vmrJoin({beginResource("O1      ", "FC00000000000000"), vmrField(0xA8DF, vmrEbcdic("O1      ")),
                    vmrField(0xA8C9), descriptor(300, 2550, 3300), vmrField(0xA9C9),
                    textObject(300, 3014, "OVERLAY LINE"), vmrField(0xA9DF, vmrEbcdic("O1      ")),
                    vmrField(0xA9CE)});
}

// A JPEG object container resource holding 120 bytes.
vmrBytes containerResource()
{
    vmrBytes classification =
        vmrTriplet(0x10, vmrJoin({vmrHex("00 01 0000 0000"), vmrHex("06072B12000401011700000000000000")}));
    return vmrJoin({beginResource("OC1     ", "9200000000000000"),
                    vmrField(0xA892, vmrJoin({vmrEbcdic("OC1     "), vmrHex("0000"), classification})),
                    vmrField(0xEE92, vmrBytes(120, 0xFF)), vmrField(0xA992), vmrField(0xA9CE)});
}

// A font character set resource whose descriptor holds 120 bytes.
vmrBytes characterSetResource()
{
    return vmrJoin({beginResource("C0H20000", "4000000000000000"), vmrField(0xA889, vmrEbcdic("C0H20000")),
                    vmrField(0xA689, vmrBytes(120, 0x00)), vmrField(0xA989), vmrField(0xA9CE)});
}

// A page of 240 units per inch with the given objects.
vmrBytes page(int number, const vmrBytes& objects)
{
    return vmrJoin({vmrField(0xA8AF, vmrEbcdic("PAGE000" + std::to_string(number))), vmrField(0xA8C9),
                    descriptor(240, 2040, 2640), vmrField(0xA9C9), objects, vmrField(0xA9AF)});
}

vmrBytes document(const vmrBytes& resources, const vmrBytes& pages)
{
    vmrBytes group = resources.empty() ? vmrBytes() : vmrJoin({vmrField(0xA8C6), resources, vmrField(0xA9C6)});
    return vmrJoin({group, vmrField(0xA8A8, vmrEbcdic("DOC1    ")), pages, vmrField(0xA9A8)});
}

// The bytes of a print file up to n bytes into its last field of the given
// id (the two bytes after X'D3').
vmrBytes cutInto(const vmrBytes& afp, unsigned int id, size_t n)
{
    size_t last = 0;
    for (size_t at = 0; at + 9 <= afp.size(); at += 1 + ((static_cast<size_t>(afp[at + 1]) << 8) | afp[at + 2]))
        if (((static_cast<unsigned int>(afp[at + 4]) << 8) | afp[at + 5]) == id)
            last = at;
    return vmrBytes(afp.begin(), afp.begin() + static_cast<long>(last + n));
}

// The text of each page, without the line that ends it.
std::vector<std::string> pageTexts(const std::string& text)
{
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t end; (end = text.find("- Page ", start)) != std::string::npos;) {
        pages.push_back(text.substr(start, end - start));
        start = text.find('\n', end);
        start = start == std::string::npos ? text.size() : start + 1;
    }
    return pages;
}
} // namespace

TEST_F(MemoryFamilyTest, TurnedPagesAndBlocksReadInOrder)
{
    std::string text;
    ASSERT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}}), bytesOf(sample("fop-rotated.afp")), &text));
    EXPECT_EQ(kTurnedWords, wordsByPage(text)) << text;
}

TEST_F(MemoryFamilyTest, OverlayAtItsOwnResolutionLeavesThePagesAlone)
{
    // Pages 1 and 2 include the overlay, page 3 holds its run where the
    // overlay puts it at 240 units per inch (3014 x 240 / 300).
    vmrBytes include = vmrField(0xAFD8, vmrJoin({vmrEbcdic("O1      "), vmrHex("000000 000000 0000")}));
    vmrBytes own = textObject(240, 480, "PAGE TEXT");
    vmrBytes afp = document(overlayResource(),
                            vmrJoin({page(1, vmrJoin({include, own})), page(2, vmrJoin({include, own})),
                                     page(3, vmrJoin({own, textObject(240, 2411, "OVERLAY LINE")}))}));
    std::string text;
    ASSERT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}}), afp, &text));
    std::vector<std::string> pages = pageTexts(text);
    ASSERT_EQ(3u, pages.size()) << text;
    EXPECT_THAT(pages[0], HasSubstr("PAGE TEXT"));
    EXPECT_THAT(pages[0], HasSubstr("OVERLAY LINE"));
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_EQ(pages[2], pages[0]);
}

// Text data outside Begin/End Presentation Text, on a page and in an
// overlay: shown where it stands, and the run names each page and overlay
// that holds such text (W070) instead of dropping it with a line of its own.
TEST_F(MemoryFamilyTest, TextOutsideATextObjectIsShownAndNamed)
{
    auto loose = [](int inlinePosition, int baseline, const std::string& words) {
        vmrBytes object = textObject(inlinePosition, baseline, words);
        // The text object without its first and last field.
        const size_t begin = 1 + ((static_cast<size_t>(object[1]) << 8) | object[2]);
        const size_t end = object.size() - 9;
        return vmrBytes(object.begin() + static_cast<long>(begin), object.begin() + static_cast<long>(end));
    };
    const vmrBytes overlay =
        vmrJoin({beginResource("O2      ", "FC00000000000000"), vmrField(0xA8DF, vmrEbcdic("O2      ")),
                 vmrField(0xA8C9), descriptor(240, 2040, 2640), vmrField(0xA9C9), loose(240, 960, "LOOSE OVERLAY"),
                 vmrField(0xA9DF, vmrEbcdic("O2      ")), vmrField(0xA9CE)});
    const vmrBytes include = vmrField(0xAFD8, vmrJoin({vmrEbcdic("O2      "), vmrHex("000000 000000 0000")}));
    const vmrBytes afp = document(overlay, page(1, vmrJoin({include, loose(240, 480, "LOOSE PAGE")})));
    std::string text;
    vmrConsoleCapture capture;
    ASSERT_EQ(0, convert(attributes({{"OutputFormat", "ASCII"}}), afp, &text));
    EXPECT_THAT(text, HasSubstr("LOOSE PAGE"));
    EXPECT_THAT(text, HasSubstr("LOOSE OVERLAY"));
    const std::string console = capture.text();
    EXPECT_THAT(console, HasSubstr("W070: 1 presentation text field(s) of page 1 stand outside"));
    EXPECT_THAT(console, HasSubstr("W070: 1 presentation text field(s) of overlay O2"));
    EXPECT_THAT(console, Not(HasSubstr("Unexpected SFType ID")));
}

// A file cut inside a resource or a page: the reader's E041 ends the run
// with its number, on every road, and no output is left behind.
TEST_F(MemoryFamilyTest, FilesCutInsideResourcesOrPagesEndWithTheReadersError)
{
    vmrBytes pages = vmrJoin({page(1, textObject(240, 480, "FIRST PAGE")), page(2, textObject(240, 480, "SECOND"))});
    const std::vector<std::pair<const char*, vmrBytes>> cases = {
        {"container after an inline overlay",
         cutInto(document(vmrJoin({overlayResource(), containerResource()}), pages), 0xEE92, 60)},
        {"container alone", cutInto(document(containerResource(), pages), 0xEE92, 60)},
        {"character set", cutInto(document(characterSetResource(), pages), 0xA689, 60)},
        {"second page", cutInto(document({}, pages), 0xEE9B, 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const vmrBytes& afp = c.second;
        velmora_setErrorHandler(recordError);
        calls().clear();
        std::string console;
        int rc;
        {
            vmrConsoleCapture capture;
            rc = convert(attributes({{"OutputFormat", "ASCII"}, {"QuietMode", "off"}}), afp);
            console = capture.text();
        }
        EXPECT_EQ(-41, rc);
        ASSERT_EQ(1u, calls().size());
        EXPECT_THAT(calls()[0].message, StartsWith("E041: Structured field runs past the end of the input."));
        EXPECT_THAT(console, Not(HasSubstr("I002")));

        std::string input = path("cut.afp");
        std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(afp.data()),
                                                     static_cast<std::streamsize>(afp.size()));
        vmrFilenameList files = {&input[0], nullptr};
        EXPECT_EQ(-41, velmora_File(attributes({{"OutputFormat", "ASCII"}}), &files));
        EXPECT_EQ(std::vector<std::string>{"cut.afp"}, filesStartingWith("cut")) << "no output left";

        std::string out, err;
        EXPECT_EQ(41, runProgram("-ASCII -so " + input, &out, &err));
        EXPECT_THAT(err, HasSubstr("E041"));
        EXPECT_THAT(err, Not(HasSubstr("I002")));
        if (std::string(c.first) == "second page") {
            EXPECT_THAT(out, HasSubstr("FIRST PAGE"));
        }
        unlink(input.c_str());
    }
}

// PDF output of FOP's samples carries their pictures: the JPEG object
// containers as their own bytes.
TEST(velmoraProgramTest, PdfOutputCarriesTheSamplesPictures)
{
    struct Case {
        const char* name;
        std::vector<const char*> jpegs; // files whose bytes the PDF holds
        int images;                     // pdfimages' rows
    } cases[] = {
        {"fop-jpeg-container", {"grey32x16.jpg", "rgb32x16.jpg"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        std::string out, err;
        ASSERT_EQ(0, runIn(scratch.path,
                           std::string(VMR_VELMORA_PROGRAM) + " -PDF -q " + vmrApiTest::sample((std::string(c.name) + ".afp").c_str()),
                           &out, &err))
            << err;
        const std::string pdf = scratch.file(std::string(c.name) + ".pdf");
        const std::string bytes = vmrReadFile(pdf);
        for (const char* jpeg : c.jpegs)
            EXPECT_NE(std::string::npos, bytes.find(vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/" + jpeg)))
                << jpeg;
        std::string check, checkErr;
        EXPECT_EQ(0, runIn(scratch.path, "qpdf --check " + pdf, &check, &checkErr)) << check << checkErr;
        std::string list;
        ASSERT_EQ(0, runIn(scratch.path, "pdfimages -list " + pdf, &list, &checkErr)) << checkErr;
        std::istringstream lines(list);
        std::string line;
        int rows = -2; // two heading lines
        while (std::getline(lines, line))
            ++rows;
        EXPECT_EQ(c.images, rows) << list;
        int jpegRows = 0;
        for (size_t at = list.find(" jpeg "); at != std::string::npos; at = list.find(" jpeg ", at + 1))
            ++jpegRows;
        if (!c.jpegs.empty())
            EXPECT_EQ(c.images, jpegRows) << list;
    }
}

// AFP to AFP: every field of the output keeps its X'5A', the comments name
// the producer, the statement's page groups and index tags travel, the
// included logo goes into the resource file as a page segment, and the
// resource file followed by the output reads as the same text as the input.
TEST_F(CommandLineTest, AFPOutputOfAFOPStatementReadsAsTheInput)
{
    auto fields = [](const vmrBytes& bytes) {
        std::vector<std::pair<unsigned, vmrBytes>> out;
        size_t i = 0;
        while (i + 9 <= bytes.size() && bytes[i] == 0x5A) {
            size_t length = (bytes[i + 1] << 8) | bytes[i + 2];
            if (length < 8 || i + 1 + length > bytes.size())
                break;
            unsigned id = (bytes[i + 3] << 16) | (bytes[i + 4] << 8) | bytes[i + 5];
            out.emplace_back(id, vmrBytes(bytes.begin() + i + 9, bytes.begin() + i + 1 + length));
            i += 1 + length;
        }
        EXPECT_EQ(bytes.size(), i) << "a field without its X'5A' or cut short";
        return out;
    };
    auto count = [](const std::vector<std::pair<unsigned, vmrBytes>>& list, unsigned id) {
        return std::count_if(list.begin(), list.end(), [id](const auto& f) { return f.first == id; });
    };
    auto bytesOf = [](const std::string& name) {
        std::string text = vmrReadFile(name);
        return vmrBytes(text.begin(), text.end());
    };
    const unsigned NOP = 0xD3EEEE, TLE = 0xD3A090, BNG = 0xD3A8AD, BPG = 0xD3A8AF, IPS = 0xD3AF5F, BPS = 0xD3A85F;
    std::string console;
    ASSERT_EQ(0, run({"-ASCII", sample("fop-statement.afp")}, &console)) << console;
    const std::string text = vmrReadFile(path("fop-statement.txt"));
    ASSERT_FALSE(text.empty());

    ASSERT_EQ(0, run({"-AFP", sample("fop-statement.afp")}, &console)) << console;
    auto input = fields(bytesOf(sample("fop-statement.afp")));
    auto output = fields(bytesOf(path("fop-statement.afp")));
    ASSERT_FALSE(output.empty());
    auto nop = std::find_if(output.begin(), output.end(), [&](const auto& f) { return f.first == NOP; });
    ASSERT_NE(output.end(), nop);
    std::string producer;
    for (unsigned char c : nop->second)
        producer += static_cast<char>(zorUtils::toAscii[c]);
    // The version up to its first bracket, which code pages place apart.
    std::string version = velmora_getVersion();
    EXPECT_THAT(producer, StartsWith("Producer      : " + version.substr(0, version.find('['))));
    EXPECT_EQ(count(input, TLE), count(output, TLE));
    EXPECT_EQ(count(input, BNG), count(output, BNG));
    EXPECT_EQ(count(input, BPG), count(output, BPG));
    EXPECT_EQ(count(input, BPG), count(output, IPS));
    auto resources = fields(bytesOf(path("fop-statement.rgp")));
    EXPECT_EQ(1, count(resources, BPS));

    vmrBytes both = bytesOf(path("fop-statement.rgp"));
    vmrBytes afp = bytesOf(path("fop-statement.afp"));
    both.insert(both.end(), afp.begin(), afp.end());
    ASSERT_TRUE(vmrWriteFile(path("both.afp"), both));
    ASSERT_EQ(0, run({"-ASCII", path("both.afp")}, &console)) << console;
    EXPECT_EQ(text, vmrReadFile(path("both.txt")));
}

// PDF input: every page rendered whole into the raster output, grouped by
// the file creation mode; the page range keeps its pages only.
TEST_F(CommandLineTest, PdfInputRendersEveryPageWhole)
{
    const std::string pdf = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-three.pdf";
    struct Case {
        std::vector<std::string> options;
        size_t files;
        int pages;
    } cases[] = {
        {{}, 1, 3},
        {{"-PAGE"}, 3, 3},
        {{"-pp:2-2"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "DOC" : c.options[0]);
        std::vector<std::string> tiffs;
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).find(".tif") != std::string::npos)
                    unlink(path(e->d_name).c_str());
            closedir(d);
        }
        std::vector<std::string> args = {"-pdfin", "-TIFF:G4", "-pr:150"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(pdf);
        std::string console;
        ASSERT_EQ(0, run(args, &console)) << console;
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).find(".tif") != std::string::npos)
                    tiffs.push_back(path(e->d_name));
            closedir(d);
        }
        EXPECT_EQ(c.files, tiffs.size());
        int pages = 0;
        for (const std::string& tiff : tiffs) {
            FILE* p = popen(("tiffinfo '" + tiff + "' 2>/dev/null").c_str(), "r");
            ASSERT_NE(nullptr, p);
            char line[256];
            while (std::fgets(line, sizeof line, p) != nullptr)
                if (std::strstr(line, "Image Width: 1275 Image Length: 1650") != nullptr)
                    ++pages;
            pclose(p);
        }
        EXPECT_EQ(c.pages, pages);
    }
    std::string console;
    EXPECT_EQ(0, run({"-vall"}, &console));
    EXPECT_THAT(console, HasSubstr("XPDF Library                        : V22.12.0\n"));
}

// PDF input's outline reaches PDF output on the pages it points to, the
// child below its parent: qpdf lists a child's entry inside its parent's,
// before the parent's title.
TEST_F(CommandLineTest, PdfInputOutlineReachesPdfOutput)
{
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-bookmarks.pdf"}, &console))
        << console;
    std::string json;
    FILE* p = popen(("qpdf --json --json-key=outlines '" + path("fop-bookmarks.pdf") + "' 2>&1").c_str(), "r");
    ASSERT_NE(nullptr, p);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
        json.append(buffer, n);
    pclose(p);
    std::string outline;
    const std::regex entry("\"destpageposfrom1\": (\\d+)|\"title\": \"([^\"]*)\"");
    for (std::sregex_iterator i(json.begin(), json.end(), entry), end; i != end; ++i)
        outline += (outline.empty() ? "" : " ") + ((*i)[1].matched ? (*i)[1].str() : (*i)[2].str());
    EXPECT_EQ("3 3 S1.1 Ch1", outline) << json;
}

namespace
{

// pdftotext's words, page by page (pages end at form feeds).
std::vector<std::vector<std::string>> pdfWords(const std::string& pdf)
{
    std::vector<std::vector<std::string>> pages;
    std::istringstream text(zpdfRun("pdftotext '" + pdf + "' -"));
    std::string page;
    while (std::getline(text, page, '\f')) {
        std::istringstream words(page);
        pages.emplace_back();
        for (std::string word; words >> word;)
            pages.back().push_back(word);
    }
    while (!pages.empty() && pages.back().empty())
        pages.pop_back();
    return pages;
}

// pdffonts' fonts as "name emb", the subset tag left off the name.
std::vector<std::string> pdfFonts(const std::string& pdf)
{
    std::vector<std::string> fonts;
    std::istringstream lines(zpdfRun("pdffonts '" + pdf + "'"));
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 2)
            continue;
        std::istringstream fields(line);
        std::string name, field, emb;
        fields >> name;
        if (name.size() > 7 && name[6] == '+')
            name = name.substr(7);
        // The type may be two words; "yes"/"no" in the embedded column
        // follows the encoding.
        std::vector<std::string> rest;
        while (fields >> field)
            rest.push_back(field);
        if (rest.size() >= 5)
            emb = rest[rest.size() - 5];
        fonts.push_back(name + " " + emb);
    }
    std::sort(fonts.begin(), fonts.end());
    return fonts;
}

} // namespace

// PDF input's text reaches PDF output page by page, in the fonts of the
// input: a font the input embeds (DejaVu Sans, a CID-keyed TrueType subset
// without a character map) is embedded again and shown by its glyphs, a
// standard font stays referenced by name; the file passes qpdf's check.
TEST_F(CommandLineTest, PdfInputTextReachesPdfOutput)
{
    for (const char* name : {"fop-dejavu", "fop-three", "fop-letter"}) {
        SCOPED_TRACE(name);
        const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/" + name + ".pdf";
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDF", input}, &console)) << console;
        const std::string output = path(std::string(name) + ".pdf");
        EXPECT_THAT(zpdfRun("qpdf --check '" + output + "'"), HasSubstr("No syntax or stream encoding errors"));
        EXPECT_EQ(pdfWords(input), pdfWords(output));
        EXPECT_EQ(pdfFonts(input), pdfFonts(output));
    }
}

namespace
{

// The pages of a PDF drawn in grey at 50 pixels an inch, one PGM file a
// page, their pixels in page order.
std::vector<std::string> pagePixels(const std::string& pdf, const std::string& stem)
{
    std::vector<std::string> pages;
    zpdfRun("pdftoppm -r 50 -gray '" + pdf + "' '" + stem + "'");
    for (int n = 1;; ++n) {
        const std::string image = vmrReadFile(stem + "-" + std::to_string(n) + ".pgm");
        if (image.empty())
            break;
        // The header: "P5", the size and the maximum, each on a line.
        size_t at = 0;
        for (int line = 0; line < 3 && at != std::string::npos; ++line)
            at = image.find('\n', at) + 1;
        pages.push_back(image.substr(at));
    }
    return pages;
}

// The share of a one-page PDF's pels that differ by more than 32 from the
// input's drawing (all of them, if either is not one page of that size).
double pelsApart(const std::string& ours, const std::string& input, const std::string& stem)
{
    const std::vector<std::string> a = pagePixels(ours, stem + "-ours"), b = pagePixels(input, stem + "-theirs");
    if (a.size() != 1 || b.size() != 1 || a[0].size() != b[0].size())
        return 1.0;
    size_t differ = 0;
    for (size_t i = 0; i < a[0].size(); ++i)
        differ += std::abs(static_cast<int>(static_cast<unsigned char>(a[0][i])) -
                           static_cast<int>(static_cast<unsigned char>(b[0][i]))) > 32;
    return static_cast<double>(differ) / static_cast<double>(a[0].size());
}

} // namespace

// A font the input embeds whole, with glyph ids past 255 (FOP's full
// embedding of DejaVu Sans): each block of 256 glyphs becomes a font of its
// own, and the pages look as the input's do, pixel for pixel.
TEST_F(CommandLineTest, PdfInputWholeEmbeddedFontKeepsItsGlyphs)
{
    std::ofstream(path("full.xconf"))
        << "<fop version=\"1.0\"><renderers><renderer mime=\"application/pdf\"><fonts>"
           "<font embedding-mode=\"full\" embed-url=\"file:///usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\">"
           "<font-triplet name=\"DejaVu\" style=\"normal\" weight=\"normal\"/></font>"
           "</fonts></renderer></renderers></fop>";
    std::ofstream(path("full.fo"))
        << "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
           "<fo:simple-page-master master-name=\"p\" page-width=\"8.5in\" page-height=\"11in\" margin=\"1in\">"
           "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
           "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">"
           "<fo:block font-family=\"DejaVu\" font-size=\"12pt\">Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
           "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C \xE2\x86\x92 caf\xC3\xA9</fo:block></fo:flow></fo:page-sequence>"
           "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">"
           "<fo:block font-family=\"DejaVu\" font-size=\"12pt\">Second page \xCE\xA9 \xE2\x88\x9E</fo:block>"
           "</fo:flow></fo:page-sequence></fo:root>";
    // The input in a folder of its own: the output takes its name.
    const std::string input = path("in/full.pdf");
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0700));
    const std::string log = path("fop.log");
    ASSERT_EQ(0, std::system(("fop -q -c " + path("full.xconf") + " -fo " + path("full.fo") + " -pdf " + input +
                              " > " + log + " 2>&1")
                                 .c_str()))
        << vmrReadFile(log);
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", input}, &console)) << console;
    const std::string output = path("full.pdf");
    EXPECT_THAT(zpdfRun("qpdf --check '" + output + "'"), HasSubstr("No syntax or stream encoding errors"));
    EXPECT_EQ(pdfWords(input), pdfWords(output));
    const std::vector<std::string> fonts = pdfFonts(output);
    EXPECT_GE(fonts.size(), 2u);
    for (const std::string& font : fonts)
        EXPECT_EQ("DejaVuSans yes", font);
    const std::vector<std::string> want = pagePixels(input, path("in/page"));
    const std::vector<std::string> got = pagePixels(output, path("page"));
    ASSERT_EQ(2u, want.size());
    ASSERT_EQ(want.size(), got.size());
    for (size_t page = 0; page < want.size(); ++page) {
        ASSERT_EQ(want[page].size(), got[page].size());
        size_t differ = 0;
        for (size_t i = 0; i < want[page].size(); ++i)
            differ += std::abs(static_cast<unsigned char>(want[page][i]) - static_cast<unsigned char>(got[page][i])) > 64;
        EXPECT_EQ(0u, differ) << "page " << page + 1;
    }
}

// PDF, PDF/UA and PDF/A output draw a page's shadings (FOP's gradient
// boxes) and its patch meshes and say nothing (W048 named the meshes,
// left out); a soft mask whose group draws words beside its shading they
// apply without the words and say so with W044, once for the two uses of
// the page, where AFP and PNG output draw it and say nothing.
TEST_F(CommandLineTest, ShadingsPdfOutputLeavesOutAreNamed)
{
    // A Coons patch of 8-bit coordinates and colours: its flag, its twelve
    // points around a square, the colours of its four corners.
    const unsigned char patch[] = {0,   50,  50,  50,  80,  50,  120, 50,  150, 80,  150, 120, 150, 150,
                                   150, 150, 120, 150, 80,  150, 50,  120, 50,  80,  50,  255, 0,   0,
                                   0,   255, 0,   0,   0,   255, 255, 255, 0};
    std::string mesh = vmrPdfStream(std::string(reinterpret_cast<const char*>(patch), sizeof patch));
    mesh.insert(3, "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 "
                   "/BitsPerFlag 8 /Decode [0 255 0 255 0 1 0 1 0 1] ");
    const std::string first = std::to_string(vmrPdfFirstExtra(1));
    const std::string shading = "/Shading << /M " + first + " 0 R >>";
    std::string group = vmrPdfStream("BT /F1 40 Tf 60 60 Td (Mask) Tj ET /M sh");
    group.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 600 600] /Group << /S /Transparency /CS /DeviceGray >> "
                    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> " +
                        shading + " >> ");
    vmrPdfSpec spec;
    spec.pages = {"q /M sh Q q 1 0 0 1 200 300 cm /M sh Q q /S gs /M sh Q q /S gs 0 0 1 rg 0 0 300 300 re f Q"};
    spec.page = "/Resources << " + shading + " /ExtGState << /S << /SMask << /S /Luminosity /G " +
                std::to_string(vmrPdfFirstExtra(1) + 1) + " 0 R >> >> >> >>";
    spec.extra = {mesh, group};
    const std::string bytes = vmrPdf(spec);
    // Apart from the folder the outputs are written to.
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    const std::string meshes = path("in/meshes.pdf");
    ASSERT_TRUE(vmrWriteFile(meshes, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    const std::string fop = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-shadings.pdf";
    for (const char* type : {"-PDF", "-PDFUA", "-PDFA:B", "-PNG", "-AFP"}) {
        for (const std::string& pdf : {fop, meshes}) {
            SCOPED_TRACE(std::string(type) + " " + pdf);
            std::string console;
            ASSERT_EQ(0, run({"-pdfin", type, pdf}, &console)) << console;
            EXPECT_EQ(std::string::npos, console.find("W048")) << console;
            const size_t named = console.find("W044: A soft mask on page 1 draws more than its shadings");
            if (pdf == meshes && type[2] == 'D') {
                ASSERT_NE(std::string::npos, named) << console;
                EXPECT_EQ(std::string::npos, console.find("W044", named + 1)) << console;
            } else {
                EXPECT_EQ(std::string::npos, named) << console;
            }
        }
    }
}

// A glyph the rasteriser cannot draw (an embedded TrueType "l" whose
// outline FreeType refuses) is left out of raster output, as pdftoppm and
// mutool leave it out, and named: W049 once a font and page however many
// of its glyphs fail there. PDF output carries the program as it is, AFP
// output writes the font's substitute (W037), text output reads the words:
// none of them has a glyph to name.
TEST_F(CommandLineTest, PdfInputGlyphsTheRasteriserCannotDrawAreNamed)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/broken-glyph.pdf";
    const struct {
        const char* type;
        bool named;
    } cases[] = {{"-PNG", true}, {"-TIFF", true}, {"-PDF", false}, {"-AFP", false}, {"-ASCII", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", c.type, input}, &console)) << console;
        size_t at = 0;
        std::vector<std::string> named;
        while ((at = console.find("W049: ", at)) != std::string::npos) {
            named.push_back(console.substr(at, console.find('\n', at) - at));
            ++at;
        }
        if (!c.named) {
            EXPECT_TRUE(named.empty()) << console;
            continue;
        }
        ASSERT_EQ(2u, named.size()) << console;
        for (int page = 1; page <= 2; ++page)
            EXPECT_THAT(named[static_cast<size_t>(page - 1)],
                        HasSubstr("Font DejaVuSans cannot draw a glyph on page " + std::to_string(page) + " ("));
    }
}

// Glyphs shown in a clipping rendering mode whose outlines are not at hand
// (a Type 3 font's, too many) clip nothing in PDF, PNG or AFP output, which draw what
// they clip whole: the run says so with W040, once however many such texts;
// text output, which draws nothing, says nothing.
TEST_F(CommandLineTest, TextThatClipsIsNamed)
{
    vmrPdfSpec spec;
    spec.pages = {"BT 7 Tr /F3 120 Tf 72 400 Td (aaa) Tj ET 0 0 0.4 rg 0 0 612 792 re f",
                  "BT 4 Tr /F3 60 Tf 72 400 Td (aa) Tj ET"};
    const int font = vmrPdfFirstExtra(2);
    spec.page = "/Resources << /Font << /F3 " + std::to_string(font) + " 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /a " + std::to_string(font + 1) + " 0 R >> /Encoding << /Type /Encoding "
                  "/Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] >>",
                  vmrPdfStream("1000 0 0 0 800 800 d1 0 0 800 800 re f")};
    const std::string bytes = vmrPdf(spec);
    const std::string pdf = path("textclip.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    for (const char* type : {"-PDF", "-PNG", "-AFP", "-ASCII"}) {
        SCOPED_TRACE(type);
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", type, "-op:" + path("out"), pdf}, &console)) << console;
        const size_t first = console.find("W040: Text on page 1 clips by glyphs whose outlines are not at hand");
        if (std::string(type) == "-ASCII") {
            EXPECT_EQ(std::string::npos, console.find("W040")) << console;
            continue;
        }
        ASSERT_NE(std::string::npos, first) << console;
        EXPECT_EQ(std::string::npos, console.find("W040", first + 1)) << console;
    }
    // Outlines of more than 100,000 points in one text object (3,000 "@" of
    // Helvetica) are not kept either.
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "(" + std::string(150, '@') + ") Tj 0 -5 Td ";
    spec.pages = {"BT 7 Tr /F1 4 Tf 10 780 Td " + lines + "ET 0 0 0.4 rg 0 0 612 792 re f"};
    spec.page = "/Resources << /Font << /F1 " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R >> >>";
    spec.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    const std::string many = vmrPdf(spec);
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(many.begin(), many.end())));
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
    EXPECT_THAT(console, HasSubstr("W040: Text on page 1 clips by glyphs")) << console;
}

// Glyphs shown in a clipping rendering mode (4 to 7) cut what follows them
// until the state is restored, by their outlines in the font the page draws
// them with (Helvetica by its substitute): each row's page, written as PDF,
// PNG and AFP (read back as PDF), inks as pdftoppm draws the input, and the
// text of mode 7, which shows nothing, still reads from PDF and text output.
// Without the glyph clip each page inked tens of times the input's (a
// gradient box over a heading, a page-wide fill over a word).
TEST_F(CommandLineTest, TextThatClipsCutsWhatFollows)
{
    struct Row {
        const char* what;
        const char* content;
        const char* entries; // further entries of the page
    };
    const Row rows[] = {
        {"mode 7, then a fill of its first letters",
         "BT 7 Tr /F1 110 Tf 60 400 Td (CLIP) Tj ET 0 0 0.4 rg 0 0 180 792 re f", ""},
        {"mode 4, a fill, restored, a box",
         "q BT 4 Tr /F1 110 Tf 60 400 Td (FILL) Tj ET 0 0 0.5 rg 0 0 612 792 re f Q 300 600 100 100 re f", ""},
        {"mode 5 stroked, then a shading",
         "q 3 w BT 5 Tr /F1 110 Tf 60 400 Td (EDGE) Tj ET /S sh Q", ""},
        {"a shading pattern as the text's fill", "/Pattern cs /P scn BT /F1 110 Tf 60 400 Td (HEAD) Tj ET", ""},
        {"spaced, scaled and raised, in two strings",
         "BT 7 Tr 5 Tc 20 Tw 80 Tz 10 Ts /F1 80 Tf 40 400 Td [(A B) 300 (C)] TJ ET 0 g 0 0 612 792 re f", ""},
        {"inside a form", "q 1 0 0 1 0 -100 cm /X Do Q 0 g 300 600 100 100 re f", ""},
        {"a page turned by 90 degrees", "BT 6 Tr 2 w /F1 110 Tf 60 400 Td (TURN) Tj ET 0 0 0.4 rg 0 0 612 792 re f",
         "/Rotate 90 "},
        // Blanks have no outlines: the clip they leave has no area.
        {"mode 7 showing blanks alone, then fills",
         "BT /F1 60 Tf 60 650 Td (KEPT) Tj ET q BT 7 Tr /F1 60 Tf 60 400 Td (   ) Tj ET 0 0 0.4 rg 0 0 612 600 re f "
         "BT /F1 60 Tf 60 200 Td (CUT) Tj ET Q 300 600 100 100 re f", ""},
        // A text object that shows nothing clips nothing, as the peer has it.
        {"mode 7 with no string", "BT 7 Tr ET 0 0 0.4 rg 100 100 300 300 re f", ""},
    };
    const size_t pages = sizeof rows / sizeof rows[0];
    const int shared = 3 + 2 * static_cast<int>(pages);
    const std::string resources = "/Resources << /Font << /F1 " + std::to_string(shared) +
                                  " 0 R >> /Shading << /S " + std::to_string(shared + 1) +
                                  " 0 R >> /Pattern << /P " + std::to_string(shared + 2) +
                                  " 0 R >> /XObject << /X " + std::to_string(shared + 3) + " 0 R >> >>";
    vmrPdfSpec spec;
    spec.page = resources;
    spec.pages.clear();
    for (const auto& row : rows) {
        spec.pages.push_back(row.content);
        spec.pageEntries.push_back(row.entries);
    }
    const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 560 0] /Function << "
                              "/FunctionType 2 /Domain [0 1] /C0 [0 0 0.2] /C1 [1 0.8 0] /N 1 >> "
                              "/Extend [true true] >>";
    std::string form = vmrPdfStream("BT 7 Tr /F1 110 Tf 60 400 Td (FORM) Tj ET 0 0 0.5 rg 0 0 612 792 re f");
    form.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources + " ");
    spec.extra.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    spec.extra.push_back(axial);
    spec.extra.push_back("<< /PatternType 2 /Shading " + axial + " >>");
    spec.extra.push_back(form);
    const std::string bytes = vmrPdf(spec);
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    const std::string pdf = path("in/clips.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    // A page as pdftoppm draws it, grey at 50 pels an inch.
    auto grey = [&](const std::string& file, size_t page, const std::string& name) {
        const std::string n = std::to_string(page + 1), stem = path(name + "-" + n);
        zpdfRun("pdftoppm -gray -singlefile -r 50 -f " + n + " -l " + n + " '" + file + "' '" + stem + "'");
        return stem + ".pgm";
    };
    auto theirs = [&](size_t page) { return grey(pdf, page, "theirs"); };
    // most: the share of pels unmatched allowed (PNG smooths the edges of
    // its own drawing otherwise than pdftoppm does).
    auto judge = [&](const std::string& ours, const std::string& input, const Row& row, double most) {
        SCOPED_TRACE(row.what);
        const std::string verdict =
            zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" + ours + "' '" + input + "'");
        double ratio = 0, unmatched = 1;
        ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
        // Our substitute of Helvetica is not pdftoppm's: its letters differ
        // a little in shape.
        EXPECT_GE(ratio, 0.8) << verdict;
        EXPECT_LE(ratio, 1.2) << verdict;
        EXPECT_LE(unmatched, most) << verdict;
    };
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", pdf}, &console)) << console;
    EXPECT_EQ(std::string::npos, console.find("W040")) << console;
    EXPECT_THAT(zpdfRun("pdftotext '" + path("clips.pdf") + "' -"), HasSubstr("CLIP"));
    for (size_t i = 0; i < pages; ++i)
        judge(grey(path("clips.pdf"), i, "ours"), theirs(i), rows[i], 0.03);
    // The AFP output, read back (through its resources, if any) as PDF.
    ASSERT_EQ(0, mkdir(path("afp").c_str(), 0755));
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), pdf}, &console)) << console;
    EXPECT_EQ(std::string::npos, console.find("W040")) << console;
    std::vector<std::string> back = {"-PDF", "-op:" + path("afp"), path("afp/clips.afp")};
    if (access(path("afp/clips.rgp").c_str(), F_OK) == 0)
        back.insert(back.begin(), "-rf:" + path("afp/clips.rgp"));
    ASSERT_EQ(0, run(back, &console)) << console;
    for (size_t i = 0; i < pages; ++i)
        judge(grey(path("afp/clips.pdf"), i, "back"), theirs(i), rows[i], 0.03);
    writeIni("Resolution=50\n");
    ASSERT_EQ(0, run({"-pdfin", "-PNG", pdf}, &console)) << console;
    for (size_t i = 0; i < pages; ++i) {
        const std::vector<std::string> images = filesStartingWith("clips.1." + std::to_string(i + 1) + ".");
        ASSERT_EQ(1u, images.size()) << rows[i].what;
        const std::string ours = path("png-" + std::to_string(i + 1) + ".pgm");
        zpdfRun("pngtopnm '" + path(images[0]) + "' | ppmtopgm > '" + ours + "'");
        judge(ours, theirs(i), rows[i], 0.06);
    }
    ASSERT_EQ(0, run({"-pdfin", "-ASCII", pdf}, &console)) << console;
    EXPECT_THAT(vmrReadFile(path("clips.txt")), HasSubstr("CLIP"));
}

// A picture of an 8 by 8 checker of dark red and white.
static std::string checkerPicture()
{
    std::string checker;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            checker += (x / 4 + y / 4) % 2 == 0 ? "aa2020" : "ffffff";
    std::string image = vmrPdfStream(checker + ">");
    image.insert(3, "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                    "/Filter /ASCIIHexDecode ");
    return image;
}

// A stencil picture of 8 by 8 pels: four rows marked on the left half, then
// four on the right.
static std::string stencilPicture()
{
    std::string stencil = vmrPdfStream("f0f0f0f00f0f0f0f>");
    stencil.insert(3, "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1 "
                      "/Decode [1 0] /Filter /ASCIIHexDecode ");
    return stencil;
}

// Pages whose drawing the raster and AFP outputs render from the page: each
// row's page, written as colour PNG, one-bit TIFF, AFP (read back as PNG)
// and PDF, inks as pdftoppm draws the input (colour and grey against its
// grey page, one-bit against its one-bit page). Without their mends a
// pattern cell of a picture was blank in colour (the area taken for a block
// of the engine's stand-in black) and its area lay a cell off, cells
// stepped apart were left out of PDF output and a pattern on a stroke
// filled the stroke's whole box there, a clip of no area drew everything
// it should cut (24 times the ink), and a pen of another colour than the
// fill vanished from outlined text in a clip.
TEST_F(CommandLineTest, PagesRenderedFromThePageInkAsTheInput)
{
    struct Row {
        const char* what;
        const char* content;
    };
    const Row rows[] = {
        {"a coloured tiling pattern of a picture", "/Pattern cs /P scn 72 72 300 200 re f"},
        {"its cells stepped apart", "/Pattern cs /Q scn 72 72 300 200 re f"},
        {"a pattern on a wide pen", "/Pattern CS /P SCN 12 w 100 350 300 150 re S"},
        {"a clip of one point", "0 0 0.4 rg 50 700 200 50 re f q 300 400 m 300 400 l h W n 0 0 612 792 re f Q "
                                "50 50 100 100 re f"},
        {"a clip of a box of no width", "q 300 400 0 100 re W n 0 g 0 0 612 792 re f Q 50 50 100 100 re f"},
        {"a clip of a line, even-odd", "q 100 400 m 400 400 l W* n 0 g 0 0 612 792 re f Q 50 50 100 100 re f"},
        {"outlined text with a wide pen in a clip that cuts it",
         "q 50 300 300 200 re W n 3 w 0 0 0.5 RG BT 1 Tr /F 72 Tf 60 380 Td (Wide pen) Tj ET Q"},
        {"filled and outlined text in a clip that cuts it",
         "q 50 300 300 200 re W n 3 w 0 0 0.5 RG BT 2 Tr /F 72 Tf 60 380 Td (Wide pen) Tj ET Q"},
    };
    const size_t pages = sizeof rows / sizeof rows[0];
    const int shared = 3 + 2 * static_cast<int>(pages);
    const std::string resources = "/Resources << /Font << /F " + std::to_string(shared) + " 0 R >> /Pattern << /P " +
                                  std::to_string(shared + 1) + " 0 R /Q " + std::to_string(shared + 2) + " 0 R >> >>";
    vmrPdfSpec spec;
    spec.page = resources;
    spec.pages.clear();
    for (const auto& row : rows)
        spec.pages.push_back(row.content);
    spec.extra.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    // A cell of an 8 by 8 checker of dark red and white, drawn 20 points
    // wide; the second pattern steps its cells 30 by 25 points apart.
    const std::string picture = std::to_string(shared + 3) + " 0 R";
    for (const char* steps : {"/XStep 20 /YStep 20", "/XStep 30 /YStep 25"}) {
        std::string cell = vmrPdfStream("q 20 0 0 20 0 0 cm /Im Do Q");
        cell.insert(3, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] " + std::string(steps) +
                           " /Resources << /XObject << /Im " + picture + " >> >> ");
        spec.extra.push_back(cell);
    }
    spec.extra.push_back(checkerPicture());
    const std::string bytes = vmrPdf(spec);
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    const std::string pdf = path("in/drawn.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    // A page as pdftoppm draws it at 72 pels an inch, grey or one-bit.
    auto theirs = [&](size_t page, const char* kind) {
        const std::string n = std::to_string(page + 1), stem = path(std::string("theirs") + kind + "-" + n);
        zpdfRun("pdftoppm " + std::string(kind) + " -singlefile -r 72 -f " + n + " -l " + n + " '" + pdf + "' '" +
                stem + "'");
        return stem + (std::string(kind) == "-mono" ? ".pbm" : ".pgm");
    };
    auto judge = [&](const std::string& ours, size_t page, const char* kind, const char* output) {
        SCOPED_TRACE(std::string(rows[page].what) + " in " + output);
        const std::string verdict =
            zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" + ours + "' '" + theirs(page, kind) + "'");
        double ratio = 0, unmatched = 1;
        ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
        // A page of no ink against none; one-bit, pdftoppm draws the
        // pels a clip of no area passes through. Our substitute of
        // Helvetica differs a little in shape from pdftoppm's, and PDF
        // output places the cells' picture on whole pels.
        if (verdict.find("ink 0.000 unmatched 1.00000") == 0 && std::string(kind) == "-mono")
            return;
        EXPECT_GE(ratio, 0.85) << verdict;
        EXPECT_LE(ratio, 1.15) << verdict;
        EXPECT_LE(unmatched, 0.03) << verdict;
    };
    // The page's one picture of a PNG output, as a greymap.
    auto page = [&](const std::string& prefix, size_t i) {
        const std::vector<std::string> images = filesStartingWith(prefix + std::to_string(i + 1) + ".");
        EXPECT_EQ(1u, images.size()) << rows[i].what;
        const std::string ours = path(prefix + "ours-" + std::to_string(i + 1) + ".pnm");
        if (!images.empty())
            zpdfRun("pngtopnm '" + path(images[0]) + "' | ppmtopgm > '" + ours + "'");
        return ours;
    };
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PNG", "-c", "-pr:72", pdf}, &console)) << console;
    for (size_t i = 0; i < pages; ++i)
        judge(page("drawn.1.", i), i, "-gray", "PNG");
    ASSERT_EQ(0, mkdir(path("tif").c_str(), 0755));
    ASSERT_EQ(0, run({"-pdfin", "-TIFF", "-G4", "-pr:72", "-op:" + path("tif"), pdf}, &console)) << console;
    const std::string bitmaps = path("tif/pages");
    zpdfRun("tifftopnm -byrow '" + path("tif/drawn.tif") + "' 2>/dev/null | pamsplit - '" + bitmaps + "-%d.pbm'");
    for (size_t i = 0; i < pages; ++i)
        judge(bitmaps + "-" + std::to_string(i) + ".pbm", i, "-mono", "one-bit TIFF");
    ASSERT_EQ(0, mkdir(path("afp").c_str(), 0755));
    ASSERT_EQ(0, run({"-pdfin", "-AFP", "-op:" + path("afp"), pdf}, &console)) << console;
    std::vector<std::string> back = {"-PNG", "-c", "-pr:72", path("afp/drawn.afp")};
    if (access(path("afp/drawn.rgp").c_str(), F_OK) == 0)
        back.insert(back.begin(), "-rf:" + path("afp/drawn.rgp"));
    ASSERT_EQ(0, run(back, &console)) << console;
    for (size_t i = 0; i < pages; ++i)
        judge(page("drawn.1.", i), i, "-gray", "AFP");
    ASSERT_EQ(0, run({"-pdfin", "-PDF", pdf}, &console)) << console;
    for (size_t i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i + 1), stem = path("pdf-" + n);
        zpdfRun("pdftoppm -gray -singlefile -r 72 -f " + n + " -l " + n + " '" + path("drawn.pdf") + "' '" + stem +
                "'");
        judge(stem + ".pgm", i, "-gray", "PDF");
    }
}

// Tiling patterns on pens and under turned or skewed matrices, small pages
// at 72 dpi: one-bit TIFF inks as pdftoppm draws the input one-bit, PNG as
// it draws it in grey, and PDF output as Ghostscript draws the input (the
// engine repeats turned cells as one bitmap out of step with the cells, a
// little differently at each resolution; Ghostscript and MuPDF agree), at
// 144 dpi.
// Without their mends a large cell on a pen filled the pen's whole box in
// PDF output, turned cells on a one-bit page were enlarged and thinned
// into other shapes, and PDF output's turned cells, and cells under a
// space turned upside down (as cairo writes its pages), lay out of step.
TEST_F(CommandLineTest, PatternsOnPensAndTurnedCellsInkAsTheInput)
{
    struct Row {
        const char* what;
        const char* content;
    };
    const Row rows[] = {
        {"a 48-point picture cell on a wide pen", "/Pattern CS /B SCN 16 w 30 30 140 140 re S"},
        {"small cells turned by 45 degrees", "/Pattern cs /T scn 10 10 180 180 re f"},
        {"small turned cells on a round pen", "/Pattern CS /T SCN 20 w 1 J 20 100 m 80 20 120 180 180 100 c S"},
        {"22-point uncoloured cells turned by 30 degrees", "/U cs 0.1 0.5 0.2 /L scn 10 10 180 180 re f"},
        {"skewed picture cells", "/Pattern cs /S scn 10 10 180 180 re f"},
        {"picture cells under a space turned upside down, on a pen",
         "1 0 0 -1 0 200 cm /Pattern CS /F SCN 12 w 30 30 140 140 re S"},
        {"20-point uncoloured cells of a stencil picture turned by 45 degrees",
         "/U cs 0.1 0.5 0.2 /M scn 10 10 180 90 re f 20 110 m 60 190 120 110 190 170 c h f"},
    };
    const size_t pages = sizeof rows / sizeof rows[0];
    const int shared = 3 + 2 * static_cast<int>(pages);
    auto ref = [&](int k) { return std::to_string(shared + k) + " 0 R"; };
    const std::string resources = "/Resources << /ColorSpace << /U [/Pattern /DeviceRGB] >> /Pattern << /B " +
                                  ref(0) + " /T " + ref(1) + " /L " + ref(2) + " /S " + ref(3) + " /F " + ref(4) + " /M " + ref(5) + " >> >>";
    vmrPdfSpec spec;
    spec.mediaBox = "0 0 200 200";
    spec.page = resources;
    spec.pages.clear();
    for (const Row& row : rows)
        spec.pages.push_back(row.content);
    // Each pattern: its cell's drawing, paint type, size and matrix.
    struct Pattern {
        const char* cell;
        int paint;
        int size;
        const char* matrix;
    };
    const Pattern patterns[] = {
        {"q 48 0 0 48 0 0 cm /Im Do Q", 1, 48, "1 0 0 1 0 0"},
        {"0.1 0.2 0.7 rg 0 0 5 5 re f 0.7 0.1 0.1 rg 5 5 5 5 re f", 1, 10, "0.7071 0.7071 -0.7071 0.7071 0 0"},
        {"0 0 11 11 re f 11 11 9 9 re f", 2, 22, "0.866 0.5 -0.5 0.866 0 0"},
        {"q 10 0 0 10 0 0 cm /Im Do Q", 1, 10, "1 0 0.4 1 0 0"},
        {"q 16 0 0 16 0 0 cm /Im Do Q", 1, 16, "1 0 0 1 0 7"},
        {"q 20 0 0 20 0 0 cm /St Do Q", 2, 20, "0.7 0.7 -0.7 0.7 30 10"},
    };
    for (const Pattern& p : patterns) {
        std::string cell = vmrPdfStream(p.cell);
        const std::string size = std::to_string(p.size);
        cell.insert(3, "/PatternType 1 /PaintType " + std::to_string(p.paint) + " /TilingType 1 /BBox [0 0 " + size +
                           " " + size + "] /XStep " + size + " /YStep " + size + " /Matrix [" + p.matrix +
                           "] /Resources << /XObject << /Im " + ref(6) + " /St " + ref(7) + " >> >> ");
        spec.extra.push_back(cell);
    }
    spec.extra.push_back(checkerPicture());
    spec.extra.push_back(stencilPicture());
    const std::string bytes = vmrPdf(spec);
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    const std::string pdf = path("in/cells.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    // Page i of a PDF drawn at 72 pels an inch by a peer, into stem.
    auto drawn = [&](const std::string& file, size_t i, const std::string& how, const std::string& stem) {
        const std::string n = std::to_string(i + 1);
        if (how == "gs") {
            zpdfRun("gs -q -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r144 -dFirstPage=" + n + " -dLastPage=" + n +
                    " -sOutputFile='" + stem + ".pgm' '" + file + "' 2>/dev/null");
            return stem + ".pgm";
        }
        zpdfRun("pdftoppm " + how + " -singlefile -r 72 -f " + n + " -l " + n + " '" + file + "' '" + stem + "'");
        return stem + (how == "-mono" ? ".pbm" : ".pgm");
    };
    auto judge = [&](const std::string& ours, const std::string& theirs, size_t i, const char* output) {
        SCOPED_TRACE(std::string(rows[i].what) + " in " + output);
        const std::string verdict = zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" + ours + "' '" +
                                            theirs + "'");
        double ratio = 0, unmatched = 1;
        ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
        // PDF output's picture of the cells, drawn finer and resampled,
        // is a little paler at the cells' edges.
        EXPECT_GE(ratio, 0.85) << verdict;
        EXPECT_LE(ratio, 1.15) << verdict;
        EXPECT_LE(unmatched, 0.01) << verdict;
    };
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PNG", "-c", "-pr:72", pdf}, &console)) << console;
    for (size_t i = 0; i < pages; ++i) {
        const std::vector<std::string> images = filesStartingWith("cells.1." + std::to_string(i + 1) + ".");
        ASSERT_EQ(1u, images.size()) << rows[i].what;
        const std::string ours = path("png-" + std::to_string(i + 1) + ".pgm");
        zpdfRun("pngtopnm '" + path(images[0]) + "' | ppmtopgm > '" + ours + "'");
        judge(ours, drawn(pdf, i, "-gray", path("theirs-" + std::to_string(i + 1))), i, "PNG");
    }
    ASSERT_EQ(0, mkdir(path("tif").c_str(), 0755));
    ASSERT_EQ(0, run({"-pdfin", "-TIFF", "-G4", "-pr:72", "-op:" + path("tif"), pdf}, &console)) << console;
    const std::string bitmaps = path("tif/pages");
    zpdfRun("tifftopnm -byrow '" + path("tif/cells.tif") + "' 2>/dev/null | pamsplit - '" + bitmaps + "-%d.pbm'");
    for (size_t i = 0; i < pages; ++i)
        judge(bitmaps + "-" + std::to_string(i) + ".pbm",
              drawn(pdf, i, "-mono", path("theirs-mono-" + std::to_string(i + 1))), i, "one-bit TIFF");
    ASSERT_EQ(0, mkdir(path("pdf").c_str(), 0755));
    ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("pdf"), pdf}, &console)) << console;
    for (size_t i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i + 1);
        judge(drawn(path("pdf/cells.pdf"), i, "gs", path("ours-gs-" + n)), drawn(pdf, i, "gs", path("gs-" + n)), i,
              "PDF");
    }
}

// A page of cells of a stencil picture, 20 points wide, turned by 45
// degrees: its box on the device passes for a cell too large to repeat, so
// its cells were drawn one by one as ordinary content, where the engine
// refused the turned stencil and PDF output ended with E231 and no file.
TEST_F(CommandLineTest, TurnedStencilCellsConvertToPdf)
{
    const int first = vmrPdfFirstExtra(1);
    vmrPdfSpec spec;
    spec.pages = {"/U cs 0.1 0.5 0.2 /P scn 72 72 300 200 re f 100 300 m 200 500 400 300 450 450 c h f"};
    spec.page = "/Resources << /ColorSpace << /U [/Pattern /DeviceRGB] >> /Pattern << /P " + std::to_string(first) +
                " 0 R >> >>";
    std::string cell = vmrPdfStream("q 20 0 0 20 0 0 cm /St Do Q");
    cell.insert(3, "/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /Matrix [0.7 "
                   "0.7 -0.7 0.7 30 10] /Resources << /XObject << /St " +
                       std::to_string(first + 1) + " 0 R >> >> ");
    spec.extra = {cell, stencilPicture()};
    const std::string bytes = vmrPdf(spec);
    const std::string pdf = path("stencil.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    std::string console;
    EXPECT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
    EXPECT_EQ(0, access(path("out/stencil.pdf").c_str(), F_OK)) << console;
}

// Clips nested 400 deep, a fill inside each (and the clips after the last
// given back one by one with nothing drawn): PDF output writes each clip
// path a few times at most, not once for every clip of the chain it cuts,
// and no saved state around nothing; the page looks as the input does.
// Each block wrote its whole chain: 400 deep took over a megabyte.
TEST_F(CommandLineTest, NestedClipsAreWrittenOnce)
{
    std::string content;
    const int depth = 400;
    for (int i = 0; i < depth; ++i) {
        const double x = 50 + 200.0 * i / depth;
        char clip[160];
        std::snprintf(clip, sizeof clip, "q %.2f %.2f m 560 %.2f l 300 %.2f l h W n %.2f g 0 0 612 792 re f ", x, x,
                      x + 1, 700 - x / 10, 0.9 * (depth - i) / depth);
        content += clip;
    }
    for (int i = 0; i < depth; ++i)
        content += "q 10 10 5 5 re W n Q Q ";
    vmrPdfSpec spec;
    spec.pages = {content};
    const std::string bytes = vmrPdf(spec);
    const std::string pdf = path("nested.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0755));
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
    const std::string ours = path("out/nested.pdf");
    EXPECT_THAT(zpdfRun("qpdf --check '" + ours + "'"), HasSubstr("No syntax or stream encoding errors"));
    EXPECT_LT(vmrReadFile(ours).size(), 100000u);
    EXPECT_LE(pelsApart(ours, pdf, path("pels")), 0.005);
}

// Clips nested one short of a power of two (255 deep, then 1023), and
// inside the deepest one clip after clip set and taken back, each with a
// fill: PDF output writes each clip path a few times over, not the whole
// chain again at each of them; the page looks as the input does. Each
// clip set there joined every saved state into one and each taken back
// wrote the chain again: 1023 deep and 400 clips wrote over 800,000 clip
// paths, and the run met its memory bound.
TEST_F(CommandLineTest, ClipsSetAndTakenBackAtAPowerOfTwoAreWrittenAFewTimes)
{
    for (const int depth : {255, 1023}) {
        SCOPED_TRACE(depth);
        const int blocks = 400;
        std::string content;
        for (int i = 0; i < depth; ++i)
            content += "q " + std::to_string(10 + i % 5) + " 10 " + std::to_string(590 - i % 5) + " 770 re W n ";
        for (int i = 0; i < blocks; ++i) {
            const int x = 50 + (i % 40) * 12, y = 100 + (i / 40) * 12;
            content += "q " + std::to_string(x) + " " + std::to_string(y) + " 10 10 re W n 0 g " +
                       std::to_string(x - 5) + " " + std::to_string(y - 5) + " 20 20 re f Q ";
        }
        for (int i = 0; i < depth; ++i)
            content += "Q ";
        vmrPdfSpec spec;
        spec.pages = {content};
        const std::string bytes = vmrPdf(spec);
        const std::string pdf = path("deep.pdf");
        ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        zpdfRun("rm -rf '" + path("out") + "'; mkdir '" + path("out") + "'");
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDF", "-op:" + path("out"), pdf}, &console)) << console;
        const std::string ours = path("out/deep.pdf");
        EXPECT_THAT(zpdfRun("qpdf --check '" + ours + "'"), HasSubstr("No syntax or stream encoding errors"));
        const std::string expanded = zpdfRun("qpdf --qdf --object-streams=disable '" + ours + "' -");
        size_t clips = 0;
        for (size_t at = expanded.find("\nW\n"); at != std::string::npos; at = expanded.find("\nW\n", at + 1))
            ++clips;
        EXPECT_GE(clips, static_cast<size_t>(depth + blocks));
        EXPECT_LE(clips, static_cast<size_t>(20 * (depth + blocks)));
        EXPECT_LE(pelsApart(ours, pdf, path("pels")), 0.005);
    }
}

// Coded AFP output of a PDF page with two shaded boxes far apart: each is
// rendered into a raster block of its own, images R0000001 and R0000002.
TEST_F(CommandLineTest, PdfInputRasterBlocksInCodedAfp)
{
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-AFP", std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-shadings.pdf"}, &console))
        << console;
    const std::string afp = vmrReadFile(path("fop-shadings.afp"));
    std::vector<std::string> begun;
    for (size_t i = 0; i + 17 <= afp.size() && static_cast<unsigned char>(afp[i]) == 0x5A;) {
        const size_t length = static_cast<unsigned char>(afp[i + 1]) << 8 | static_cast<unsigned char>(afp[i + 2]);
        const unsigned id = static_cast<unsigned char>(afp[i + 3]) << 16 | static_cast<unsigned char>(afp[i + 4]) << 8 |
                            static_cast<unsigned char>(afp[i + 5]);
        // Begin Image (BIM): its name in EBCDIC.
        if (id == 0xD3A8FB) {
            vmrBytes name(afp.begin() + static_cast<long>(i) + 9, afp.begin() + static_cast<long>(i) + 17);
            std::string text;
            for (unsigned char c : name)
                text += static_cast<char>(zorUtils::toAscii[c]);
            begun.push_back(text);
        }
        if (length < 8)
            break;
        i += 1 + length;
    }
    EXPECT_EQ((std::vector<std::string>{"R0000001", "R0000002"}), begun);
}

// A link annotation is an object the outputs do not carry: with INWARN the
// log names it and its address, and the run's result is 2.
TEST_F(CommandLineTest, PdfInputAnnotationMakesTheResultTwo)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-link.pdf";
    std::string console;
    EXPECT_EQ(2, run({"-pdfin", "-PDF", "-l", "-ll:INWARN", input}, &console)) << console;
    EXPECT_THAT(vmrReadFile(path("fop-link.pdf.log")),
                HasSubstr("Warning! Unsupported object. T=Annot, ST=Link, A=URI Load, URI=http://example.com/\n"));
    EXPECT_EQ(std::vector<std::vector<std::string>>({{"See", "the", "site."}}), pdfWords(path("fop-link.pdf")));
}

namespace
{

// The blocks of ink of a picture, top down: rows with a dark pixel grouped
// while less than `gap` rows apart, each with its columns' extent, as
// (top, bottom, left, right).
std::vector<std::vector<int>> inkBlocks(const vmrPicture& picture, int gap)
{
    auto dark = [&](uint32_t x, uint32_t y) { return picture.rgb[(y * picture.width + x) * 3] < 128; };
    std::vector<std::vector<int>> blocks;
    for (uint32_t y = 0; y < picture.height; ++y) {
        int left = INT_MAX, right = -1;
        for (uint32_t x = 0; x < picture.width; ++x)
            if (dark(x, y)) {
                left = std::min(left, static_cast<int>(x));
                right = static_cast<int>(x);
            }
        if (right < 0)
            continue;
        const int row = static_cast<int>(y);
        if (!blocks.empty() && row - blocks.back()[1] <= gap) {
            blocks.back()[1] = row;
            blocks.back()[2] = std::min(blocks.back()[2], left);
            blocks.back()[3] = std::max(blocks.back()[3], right);
        } else {
            blocks.push_back({row, row, left, right});
        }
    }
    return blocks;
}

// The ink blocks of a PDF's first page drawn by pdftoppm at 240 pixels an
// inch.
std::vector<std::vector<int>> pdfInk(const std::string& pdf, const std::string& stem)
{
    zpdfRun("pdftoppm -r 240 -gray -f 1 -l 1 '" + pdf + "' '" + stem + "'");
    return inkBlocks(vmrReadNetpbm(vmrReadFile(stem + "-1.pgm")), 12);
}

void expectSameInk(const std::vector<std::vector<int>>& want, const std::vector<std::vector<int>>& got)
{
    ASSERT_EQ(want.size(), got.size());
    for (size_t b = 0; b < want.size(); ++b)
        for (size_t edge = 0; edge < 4; ++edge)
            EXPECT_NEAR(want[b][edge], got[b][edge], 4) << "block " << b << " edge " << edge;
}

} // namespace

// Text turned by 90, 180 and 270 degrees (FOP block containers, a font the
// input embeds) lands where it stands on the input's page: the PDF output
// and the raster output show the same blocks of ink as the input does.
TEST_F(CommandLineTest, PdfInputTurnedTextKeepsItsPlace)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-turned.pdf";
    const std::vector<std::vector<int>> want = pdfInk(input, path("input"));
    // "Upright", the three lines of the turned texts.
    ASSERT_EQ(5u, want.size());

    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", input}, &console)) << console;
    {
        SCOPED_TRACE("PDF");
        expectSameInk(want, pdfInk(path("fop-turned.pdf"), path("output")));
    }

    ASSERT_EQ(0, run({"-pdfin", "-PNG", input}, &console)) << console;
    const std::vector<std::string> images = filesStartingWith("fop-turned.1.");
    ASSERT_EQ(1u, images.size());
    SCOPED_TRACE("PNG");
    expectSameInk(want, inkBlocks(vmrReadNetpbm(zpdfRun("pngtopnm '" + path(images[0]) + "' | ppmtopgm")), 12));
}

// AFP output writes turned text at the I and B position the model holds: an
// AFP print file with text turned by 90, 180 and 270 degrees, passed through
// AFP output and then drawn as PDF, shows the same blocks of ink on every
// page as the print file drawn directly.
TEST_F(CommandLineTest, AFPOutputKeepsTurnedTextInPlace)
{
    auto ink = [&](const std::string& pdf, const std::string& stem, int page) {
        const std::string n = std::to_string(page);
        zpdfRun("pdftoppm -r 100 -gray -f " + n + " -l " + n + " '" + pdf + "' '" + stem + "'");
        return inkBlocks(vmrReadNetpbm(vmrReadFile(stem + "-" + n + ".pgm")), 5);
    };
    std::string console;
    ASSERT_EQ(0, run({"-PDF", sample("fop-rotated.afp")}, &console)) << console;
    ASSERT_EQ(0, std::rename(path("fop-rotated.pdf").c_str(), path("direct.pdf").c_str()));
    ASSERT_EQ(0, run({"-AFP", sample("fop-rotated.afp")}, &console)) << console;
    // The fonts travel in the resource file beside the print file.
    std::string both = vmrReadFile(path("fop-rotated.rgp")) + vmrReadFile(path("fop-rotated.afp"));
    ASSERT_TRUE(vmrWriteFile(path("both.afp"), vmrBytes(both.begin(), both.end())));
    ASSERT_EQ(0, run({"-PDF", path("both.afp")}, &console)) << console;
    // The landscape page, then the blocks turned by 90, 180 and 270 degrees.
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::vector<std::vector<int>> want = ink(path("direct.pdf"), path("direct"), page);
        const std::vector<std::vector<int>> got = ink(path("both.pdf"), path("both"), page);
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(want.size(), got.size());
        for (size_t b = 0; b < want.size(); ++b)
            for (size_t edge = 0; edge < 4; ++edge)
                EXPECT_NEAR(want[b][edge], got[b][edge], 2) << "block " << b << " edge " << edge;
    }
}

// Text whose box lies beyond a clip while its ink reaches into it (accents
// above a short ascent, the 3 point pen of outlined letters below a short
// descent) is drawn through the clip in PDF and PNG output, as pdftoppm
// draws the input: it was left out by its box (PDF), or drawn whole once
// kept (PNG, many times the input's ink).
TEST_F(CommandLineTest, TextWhoseInkAloneReachesAClipIsDrawnThroughIt)
{
    const char* const rows[] = {
        "q 50 444 300 60 re W n BT /F1 60 Tf 60 400 Td (\304\326\334) Tj ET Q",
        "q 50 300 300 89 re W n BT 1 Tr 3 w /F1 60 Tf 60 400 Td (gjpq) Tj ET Q",
    };
    const size_t pages = sizeof rows / sizeof rows[0];
    const int font = vmrPdfFirstExtra(pages);
    vmrPdfSpec spec;
    spec.page = "/Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>";
    spec.pages.assign(std::begin(rows), std::end(rows));
    // DejaVu Sans embedded, its descriptor's ascent and descent shorter than
    // its letters.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(program.empty());
    spec.extra.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
                      "/FirstChar 32 /LastChar 255 /Widths [" +
                      [] {
                          std::string w;
                          for (int c = 32; c <= 255; ++c)
                              w += c == 32 ? "318 " : "600 ";
                          return w;
                      }() +
                      "] /FontDescriptor " + std::to_string(font + 1) + " 0 R >>");
    spec.extra.push_back("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                      "/ItalicAngle 0 /Ascent 700 /Descent -150 /CapHeight 700 /StemV 80 /FontFile2 " +
                      std::to_string(font + 2) + " 0 R >>");
    std::string file = vmrPdfStream(program);
    file.insert(3, "/Length1 " + std::to_string(program.size()) + " ");
    spec.extra.push_back(file);
    const std::string bytes = vmrPdf(spec);
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    const std::string pdf = path("in/ink.pdf");
    ASSERT_TRUE(vmrWriteFile(pdf, std::vector<unsigned char>(bytes.begin(), bytes.end())));
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/";
    auto grey = [&](const std::string& file, size_t page, const std::string& name) {
        const std::string n = std::to_string(page + 1), stem = path(name + "-" + n);
        zpdfRun("pdftoppm -gray -singlefile -r 240 -f " + n + " -l " + n + " '" + file + "' '" + stem + "'");
        return stem + ".pgm";
    };
    auto judge = [&](const std::string& ours, size_t page) {
        SCOPED_TRACE(rows[page]);
        const std::string verdict = zpdfRun("/usr/bin/python3 '" + support + "ink-match.py' '" + ours + "' '" +
                                            grey(pdf, page, "theirs") + "'");
        double ratio = 0, unmatched = 1;
        ASSERT_EQ(2, std::sscanf(verdict.c_str(), "ink %lf unmatched %lf", &ratio, &unmatched)) << verdict;
        EXPECT_GE(ratio, 0.9) << verdict;
        EXPECT_LE(ratio, 1.1) << verdict;
        EXPECT_LE(unmatched, 0.03) << verdict;
    };
    std::string console;
    ASSERT_EQ(0, run({"-pdfin", "-PDF", pdf}, &console)) << console;
    for (size_t i = 0; i < pages; ++i) {
        SCOPED_TRACE("PDF");
        judge(grey(path("ink.pdf"), i, "ours"), i);
    }
    ASSERT_EQ(0, mkdir(path("png").c_str(), 0755));
    ASSERT_EQ(0, run({"-pdfin", "-PNG", "-op:" + path("png"), pdf}, &console)) << console;
    for (size_t i = 0; i < pages; ++i) {
        SCOPED_TRACE("PNG");
        const std::string ours = path("png-" + std::to_string(i + 1) + ".pgm");
        zpdfRun("pngtopnm '" + path("png/ink.1." + std::to_string(i + 1) + ".png") + "' | ppmtopgm > '" + ours + "'");
        judge(ours, i);
    }
}

// PDF/A output embeds every font: one the input does not embed (FOP's
// Helvetica) is looked for in the external font folder by its name, else
// among the system's fonts (Nimbus Sans, which viewers draw Helvetica
// with); either is embedded, the folder's first.
TEST_F(CommandLineTest, PdfInputToPdfAEmbedsFontsTheInputLeavesOut)
{
    const std::string input = std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-dejavu.pdf";
    ASSERT_EQ(0, mkdir(path("fonts").c_str(), 0755));
    writeIni("ExtFontPath=" + path("fonts") + "/\n");
    for (const char* expected : {"NimbusSans", "DejaVuSans"}) {
        SCOPED_TRACE(expected);
        if (std::string(expected) == "DejaVuSans") {
            std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
            std::ofstream(path("fonts/Helvetica.ttf"), std::ios::binary) << font.rdbuf();
        }
        std::remove(path("fop-dejavu.pdf").c_str());
        std::string console;
        ASSERT_EQ(0, run({"-pdfin", "-PDFA", input}, &console)) << console;
        const std::vector<std::string> fonts = pdfFonts(path("fop-dejavu.pdf"));
        ASSERT_FALSE(fonts.empty());
        bool named = false;
        for (const std::string& f : fonts) {
            EXPECT_THAT(f, EndsWith(" yes"));
            named = named || f.find(expected) != std::string::npos;
        }
        EXPECT_TRUE(named) << ::testing::PrintToString(fonts);
        EXPECT_EQ(pdfWords(input), pdfWords(path("fop-dejavu.pdf")));
    }
}

namespace
{
// An IOCA image object of 48 x 24 black pels directly in a page: object
// area and image at 240 units per inch, its area at (x, y) of the page in
// the given reference coordinate system, scaled to fill.
vmrBytes pageImage(const char* name, int x, int y, int referenceSystem)
{
    const vmrBytes area = vmrJoin({vmrTriplet(0x43, vmrHex("01")), vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                                   vmrTriplet(0x4C, vmrHex("02 000030 000018"))});
    const vmrBytes position = vmrJoin({vmrHex("01 17"), bigEndian(x, 3), bigEndian(y, 3), vmrHex("0000 2D00 00"),
                                       vmrHex("000000 000000 0000 2D00"), bigEndian(referenceSystem, 1)});
    const vmrBytes segment =
        vmrJoin({vmrHex("70 00 91 01 FF 94 09 00 0960 0960 0030 0018 95 02 03 01 96 01 01 FE 92 0090"),
                 vmrBytes(6 * 24, 0xFF), vmrHex("93 00 71 00")});
    return vmrJoin({vmrField(0xA8FB, vmrEbcdic(name)), vmrField(0xA8C7), vmrField(0xA66B, area),
                    vmrField(0xAC6B, position), vmrField(0xABFB, vmrHex("0005 03 04 60")),
                    vmrField(0xA6FB, vmrHex("00 0960 0960 0030 0018 F7 02 01 0A")), vmrField(0xA9C7),
                    vmrField(0xEEFB, segment), vmrField(0xA9FB, vmrEbcdic(name))});
}

// An IM image object of 48 x 24 black pels at 240 units per inch directly in
// a page, its area at (x, y) of the page: one cell that fills the image.
// An IM image of 48 x 24 black pels; without a cell position its raster
// data is the one cell of the image's own size.
vmrBytes pageImImage(int x, int y, const char* name = "IMAGE003", bool cellPosition = true)
{
    const vmrBytes output = vmrJoin({bigEndian(x, 3), bigEndian(y, 3), vmrHex("0000 2D00 0000000000000000 03E8 03E8")});
    const vmrBytes input = vmrHex("0000 0960 0960 0000 0000 0000 00 00 0960 0960 0030 0018 0000 0000 2D00 0000 0000 "
                                  "0001 0008");
    const vmrBytes cell = cellPosition ? vmrField(0xAC7B, vmrHex("0000 0000 0030 0018 0030 0018")) : vmrBytes();
    return vmrJoin({vmrField(0xA87B, vmrEbcdic(name)), vmrField(0xA77B, output), vmrField(0xA67B, input), cell,
                    vmrField(0xEE7B, vmrBytes(6 * 24, 0xFF)), vmrField(0xA97B, vmrEbcdic(name))});
}
} // namespace

// Image objects that stand directly in a page (not in a page segment or an
// overlay), IOCA ones whichever reference coordinate system their position
// names and IM ones alike (with a cell position or without), are drawn at the
// origin of their object area: PDF and raster output show each block of ink
// where the page puts it.
TEST_F(CommandLineTest, ImagesDirectlyInAPageLandAtTheirObjectAreaPosition)
{
    const vmrBytes afp = document({}, page(1, vmrJoin({pageImage("IMG00001", 240, 245, 0),
                                                        pageImage("IMG00002", 1073, 1578, 1), pageImImage(480, 800),
                                                        pageImImage(1200, 400, "IMAGE004", false)})));
    ASSERT_TRUE(vmrWriteFile(path("pageimages.afp"), afp));
    // (top, bottom, left, right) in pels at 240 an inch.
    const std::vector<std::vector<int>> want = {
        {245, 268, 240, 287}, {400, 423, 1200, 1247}, {800, 823, 480, 527}, {1578, 1601, 1073, 1120}};

    std::string console;
    ASSERT_EQ(0, run({"-PDF", path("pageimages.afp")}, &console)) << console;
    {
        SCOPED_TRACE("PDF");
        expectSameInk(want, pdfInk(path("pageimages.pdf"), path("output")));
    }

    ASSERT_EQ(0, run({"-PNG", path("pageimages.afp")}, &console)) << console;
    const std::vector<std::string> images = filesStartingWith("pageimages.1.");
    ASSERT_EQ(1u, images.size());
    SCOPED_TRACE("PNG");
    expectSameInk(want, inkBlocks(vmrReadNetpbm(zpdfRun("pngtopnm '" + path(images[0]) + "' | ppmtopgm")), 12));
}

namespace
{
// An IOCA image object directly in a page at (x, y): its object area of
// areaWidth x areaHeight units of 240 an inch, mapped by mapping, holding
// width x height bilevel pels at 240 an inch (rows of whole bytes, 1 ink),
// with an IDE Size parameter or without one (one bit a pel all the same).
vmrBytes mappedImage(const char* name, int x, int y, int areaWidth, int areaHeight, unsigned char mapping, int width,
                     int height, const vmrBytes& rows, bool ideSize, int turn = 0)
{
    // The area's X axis turned by turn degrees, its Y axis 90 further.
    const auto orientation = [](int degrees) { return bigEndian((degrees % 360) << 7, 2); };
    const vmrBytes area =
        vmrJoin({vmrTriplet(0x43, vmrHex("01")), vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                 vmrTriplet(0x4C, vmrJoin({vmrHex("02"), bigEndian(areaWidth, 3), bigEndian(areaHeight, 3)}))});
    const vmrBytes position = vmrJoin({vmrHex("01 17"), bigEndian(x, 3), bigEndian(y, 3), orientation(turn),
                                       orientation(turn + 90), vmrHex("00 000000 000000 0000 2D00 00")});
    const vmrBytes segment =
        vmrJoin({vmrHex("70 00 91 01 FF 94 09 00 0960 0960"), bigEndian(width, 2), bigEndian(height, 2),
                 vmrHex("95 02 03 01"), ideSize ? vmrHex("96 01 01") : vmrBytes(), vmrHex("FE 92"),
                 bigEndian(static_cast<int>(rows.size()), 2), rows, vmrHex("93 00 71 00")});
    return vmrJoin({vmrField(0xA8FB, vmrEbcdic(name)), vmrField(0xA8C7), vmrField(0xA66B, area),
                    vmrField(0xAC6B, position), vmrField(0xABFB, vmrJoin({vmrHex("0005 03 04"), {mapping}})),
                    vmrField(0xA6FB, vmrJoin({vmrHex("00 0960 0960"), bigEndian(width, 2), bigEndian(height, 2),
                                              vmrHex("F7 02 01 0A")})),
                    vmrField(0xA9C7), vmrField(0xEEFB, segment), vmrField(0xA9FB, vmrEbcdic(name))});
}

// A GOCA drawing directly in a page at (x, y): its object area of
// areaWidth x areaHeight units of 240 an inch, turned by turn degrees and
// mapped by mapping, and a window of windowWidth x windowHeight units
// (twice the area's size each way when 0). The drawing (orders, GOCA y
// upwards) runs over the whole window: the default drawing outlines the
// window, draws its diagonal and a line down at a quarter of its width,
// fills a triangle in its top-right corner and, unless told not to, writes
// a string from the middle of its top-left quarter.
vmrBytes gocaDrawing(const char* name, int x, int y, int areaWidth, int areaHeight, unsigned char mapping,
                     int turn = 0, const vmrBytes& orders = {}, int windowWidth = 0, int windowHeight = 0,
                     bool string = true)
{
    const auto orientation = [](int degrees) { return bigEndian((degrees % 360) << 7, 2); };
    const int W = windowWidth > 0 ? windowWidth / 2 : areaWidth, H = windowHeight > 0 ? windowHeight / 2 : areaHeight;
    const vmrBytes area =
        vmrJoin({vmrTriplet(0x43, vmrHex("01")), vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                 vmrTriplet(0x4C, vmrJoin({vmrHex("02"), bigEndian(areaWidth, 3), bigEndian(areaHeight, 3)}))});
    const vmrBytes position = vmrJoin({vmrHex("01 17"), bigEndian(x, 3), bigEndian(y, 3), orientation(turn),
                                       orientation(turn + 90), vmrHex("00 000000 000000 0000 2D00 00")});
    const vmrBytes window = vmrJoin({vmrHex("F6 12 00 00 00 00 0960 0960 0000 0000"), bigEndian(2 * W, 2),
                                     vmrHex("0000"), bigEndian(2 * H, 2)});
    const auto point = [](int px, int py) { return vmrJoin({bigEndian(px, 2), bigEndian(py, 2)}); };
    const vmrBytes drawing =
        !orders.empty()
            ? orders
            : vmrJoin({vmrHex("C0 0A 20 00"), point(0, 0), point(2 * W, 2 * H), vmrHex("C1 08"), point(0, 0),
                       point(2 * W, 2 * H), vmrHex("C1 08"), point(W / 2, 0), point(W / 2, 2 * H),
                       vmrHex("68 00 C1 0C"), point(W / 2, 2 * H), point(2 * W, 2 * H), point(2 * W, H / 2),
                       vmrHex("60 00"),
                       string ? vmrJoin({vmrHex("C3 0C"), point(W * 3 / 4, H * 3 / 2), vmrEbcdic("GOCATEXT")})
                              : vmrBytes()});
    return vmrJoin({vmrField(0xA8BB, vmrEbcdic(name)), vmrField(0xA8C7), vmrField(0xA66B, area),
                    vmrField(0xAC6B, position), vmrField(0xABBB, vmrJoin({vmrHex("0005 03 04"), {mapping}})),
                    vmrField(0xA9C7), vmrField(0xA6BB, window), vmrField(0xEEBB, drawing),
                    vmrField(0xA9BB, vmrEbcdic(name))});
}

// The first page of a PDF, PNG or TIFF output as its outside reader draws
// it, PDF at 240 pixels an inch.
vmrPicture shownPage(const std::string& file)
{
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".pdf") == 0)
        return vmrReadNetpbm(zpdfRun("pdftoppm -r 240 -gray -f 1 -l 1 -singlefile '" + file + "' 2>/dev/null"));
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0)
        return vmrReadNetpbm(zpdfRun("pngtopnm '" + file + "' 2>/dev/null"));
    return vmrShownByLibtiff(file);
}

// The share of dark pels of a page picture inside a rectangle given in
// units of 240 an inch on a page 2040 units wide.
double darkShare(const vmrPicture& p, int x, int y, int width, int height)
{
    const double scale = p.width / 2040.0;
    const auto x0 = static_cast<uint32_t>(x * scale), y0 = static_cast<uint32_t>(y * scale);
    const auto x1 = static_cast<uint32_t>((x + width) * scale), y1 = static_cast<uint32_t>((y + height) * scale);
    long dark = 0, all = 0;
    for (uint32_t row = y0; row < y1 && row < p.height; ++row)
        for (uint32_t column = x0; column < x1 && column < p.width; ++column, ++all)
            dark += p.rgb[(static_cast<size_t>(row) * p.width + column) * 3] < 128 ? 1 : 0;
    return all > 0 ? static_cast<double>(dark) / static_cast<double>(all) : -1;
}
} // namespace

// A bilevel IOCA tile inks as its tile says in every output, whether its
// image names its IDE size or leaves it to the default of one bit a pel, and
// whether it is replicated over its area (X'50') or drawn once scaled to it
// (X'60'): 11 of the tile's 64 pels are ink. Replicated tiles without an IDE
// size were drawn as solid black bars in PNG and TIFF.
TEST_F(CommandLineTest, BilevelTilesInkAsTheirTilesSayWithOrWithoutAnIdeSize)
{
    const vmrBytes tile = vmrHex("81 40 20 18 08 04 02 81");
    struct Area {
        const char* name;
        int x, y;
        unsigned char mapping;
        bool ideSize;
    };
    const std::vector<Area> areas = {{"REPIDE  ", 240, 240, 0x50, true},
                                     {"REPNOIDE", 720, 240, 0x50, false},
                                     {"ONEIDE  ", 240, 720, 0x60, true},
                                     {"ONENOIDE", 720, 720, 0x60, false}};
    vmrBytes objects;
    for (const Area& a : areas)
        objects = vmrJoin({objects, mappedImage(a.name, a.x, a.y, 384, 384, a.mapping, 8, 8, tile, a.ideSize)});
    ASSERT_TRUE(vmrWriteFile(path("tiles.afp"), document({}, page(1, objects))));
    for (const std::vector<std::string>& output :
         std::vector<std::vector<std::string>>{{"-PDF"}, {"-PNG"}, {"-TIFF"}, {"-PNG", "-c"}, {"-TIFF", "-c"}}) {
        SCOPED_TRACE(output[0] + (output.size() > 1 ? " -c" : ""));
        for (const std::string& name : filesStartingWith("tiles."))
            if (name != "tiles.afp")
                std::remove(path(name).c_str());
        std::vector<std::string> args = output;
        args.push_back(path("tiles.afp"));
        std::string console;
        ASSERT_EQ(0, run(args, &console)) << console;
        std::vector<std::string> written = filesStartingWith("tiles.");
        written.erase(std::remove(written.begin(), written.end(), "tiles.afp"), written.end());
        ASSERT_EQ(1u, written.size());
        const vmrPicture shown = shownPage(path(written[0]));
        ASSERT_FALSE(shown.rgb.empty()) << written[0];
        for (const Area& a : areas) {
            SCOPED_TRACE(a.name);
            EXPECT_NEAR(11.0 / 64, darkShare(shown, a.x, a.y, 384, 384), 0.05);
        }
    }
}

// Every mapping option draws a picture over the same pels in PDF as in
// PNG: a 48 x 24 black picture in areas of 240 x 120 units positioned
// (X'00'), positioned and trimmed (X'10'), scaled to fit (X'20'), replicated
// (X'50') and scaled to fill (X'60'); and FOP's JPEG object container mapped
// to fit an 80 x 25 mm area its picture (3 by 2) does not share the shape of:
// it keeps its shape, 37.5 x 25 mm centred in the area, in both (FOP's own
// PDF stretches it over the area, which the mapping it wrote does not say).
TEST_F(CommandLineTest, EveryMappingOptionCoversTheSamePelsInPdfAsInPng)
{
    const vmrBytes black(6 * 24, 0xFF);
    vmrBytes objects;
    const unsigned char mappings[] = {0x00, 0x10, 0x20, 0x50, 0x60};
    int y = 240;
    for (unsigned char mapping : mappings) {
        const std::string name = "MAP" + std::to_string(mapping) + "     ";
        objects = vmrJoin({objects, mappedImage(name.substr(0, 8).c_str(), 240, y, 240, 120, mapping, 48, 24, black,
                                                true)});
        y += 240;
    }
    ASSERT_TRUE(vmrWriteFile(path("mapped.afp"), document({}, page(1, objects))));
    // FOP's page: the picture as a native JPEG object container, mapped to
    // fit, in an 80 x 25 mm area.
    std::string ppm = "P5\n300 200\n255\n" + std::string(300 * 200, '\0');
    ASSERT_TRUE(vmrWriteFile(path("pic.pgm"), vmrBytes(ppm.begin(), ppm.end())));
    const std::string fo = "<?xml version=\"1.0\"?>\n"
                           "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
                           "<fo:simple-page-master master-name=\"p\" page-width=\"210mm\" page-height=\"297mm\" "
                           "margin=\"20mm\"><fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
                           "<fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">"
                           "<fo:block line-height=\"0\"><fo:external-graphic src=\"pic.jpg\" content-width=\"80mm\" "
                           "content-height=\"25mm\" scaling=\"non-uniform\"/></fo:block></fo:flow></fo:page-sequence>"
                           "</fo:root>\n";
    ASSERT_TRUE(vmrWriteFile(path("fill.fo"), vmrBytes(fo.begin(), fo.end())));
    ASSERT_EQ(0, std::system(("cd '" + path("") + "' && cjpeg pic.pgm > pic.jpg && fop -q -c '" +
                              sample("fop-native-images.xconf") + "' -fo fill.fo -afp fill.afp >/dev/null 2>&1")
                                 .c_str()));

    for (const char* stem : {"mapped", "fill"}) {
        SCOPED_TRACE(stem);
        const std::string input = path(std::string(stem) + ".afp");
        std::string console;
        ASSERT_EQ(0, run({"-PDF", input}, &console)) << console;
        const std::vector<std::vector<int>> pdf = pdfInk(path(std::string(stem) + ".pdf"), path("output"));
        ASSERT_EQ(0, run({"-PNG", input}, &console)) << console;
        const std::vector<std::string> images = filesStartingWith(std::string(stem) + ".1.");
        ASSERT_EQ(1u, images.size());
        const std::vector<std::vector<int>> png =
            inkBlocks(vmrReadNetpbm(zpdfRun("pngtopnm '" + path(images[0]) + "' | ppmtopgm")), 12);
        expectSameInk(pdf, png);
        if (std::string(stem) == "fill") {
            // 37.5 x 25 mm at the middle of the area 80 mm wide from 20 mm
            // in, at 240 pixels an inch.
            ASSERT_EQ(1u, pdf.size());
            EXPECT_NEAR(37.5 / 25.4 * 240, pdf[0][3] - pdf[0][2] + 1, 4);
            EXPECT_NEAR(25 / 25.4 * 240, pdf[0][1] - pdf[0][0] + 1, 4);
            EXPECT_NEAR(60 / 25.4 * 240, (pdf[0][3] + pdf[0][2]) / 2.0, 4);
        } else {
            ASSERT_EQ(5u, pdf.size());
            // A picture of its area's shape fitted fills the area.
            EXPECT_NEAR(240, pdf[2][3] - pdf[2][2] + 1, 2);
            EXPECT_NEAR(120, pdf[2][1] - pdf[2][0] + 1, 2);
        }
    }
}

namespace
{
// One picture kind of the placement sweep: an IOCA image directly in the
// page, bilevel, grey or colour, or a JPEG object container of the resource
// group placed by Include Object or standing in the page, a TIFF container
// by Include Object. Each picture is
// 48 x 24 pels at 240 an inch, inked in its top left 24 x 16 pels.
enum class SweepKind { Ioca1, Ioca8, Ioca24, JpegByInclude, JpegInPage, TiffByInclude };

// An IOCA image of the given depth at (x, y) in an area of aw x ah units of
// 240 an inch, turned by turn degrees, mapped by mapping.
vmrBytes sweepIoca(const std::string& name, int x, int y, int aw, int ah, unsigned char mapping, int bits, int turn)
{
    const int width = 48, height = 24;
    const auto orientation = [](int degrees) { return bigEndian((degrees % 360) << 7, 2); };
    const vmrBytes area = vmrJoin({vmrTriplet(0x43, vmrHex("01")), vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                                   vmrTriplet(0x4C, vmrJoin({vmrHex("02"), bigEndian(aw, 3), bigEndian(ah, 3)}))});
    const vmrBytes position = vmrJoin({vmrHex("01 17"), bigEndian(x, 3), bigEndian(y, 3), orientation(turn),
                                       orientation(turn + 90), vmrHex("00 000000 000000 0000 2D00 00")});
    // Ink in the top left 24 x 16 pels: bilevel pels are ink where set,
    // grey and colour ones black; the rest white.
    vmrBytes rows;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; column += bits == 1 ? 8 : 1) {
            const bool ink = row < 16 && column < 24;
            if (bits == 1)
                rows.push_back(ink ? 0xFF : 0x00);
            else
                rows.insert(rows.end(), static_cast<size_t>(bits / 8), ink ? 0x00 : 0xFF);
        }
    const vmrBytes depth = bits == 1    ? vmrHex("96 01 01")
                           : bits == 8  ? vmrHex("96 01 08")
                                        : vmrHex("96 01 18 9B 08 00 01 00 00 00 08 08 08");
    vmrBytes data;
    for (size_t at = 0; at < rows.size(); at += 4000) {
        const vmrBytes part(rows.begin() + static_cast<long>(at),
                            rows.begin() + static_cast<long>(std::min(rows.size(), at + 4000)));
        data = vmrJoin({data, vmrHex("FE 92"), bigEndian(static_cast<int>(part.size()), 2), part});
    }
    const vmrBytes segment =
        vmrJoin({vmrHex("70 00 91 01 FF 94 09 00 0960 0960"), bigEndian(width, 2), bigEndian(height, 2),
                 vmrHex("95 02 03 01"), depth, data, vmrHex("93 00 71 00")});
    const vmrBytes label = vmrEbcdic((name + "        ").substr(0, 8));
    return vmrJoin({vmrField(0xA8FB, label), vmrField(0xA8C7), vmrField(0xA66B, area), vmrField(0xAC6B, position),
                    vmrField(0xABFB, vmrJoin({vmrHex("0005 03 04"), {mapping}})),
                    vmrField(0xA6FB, vmrJoin({vmrHex("00 0960 0960"), bigEndian(width, 2), bigEndian(height, 2),
                                              vmrHex("F7 02 01 0A")})),
                    vmrField(0xA9C7), vmrField(0xEEFB, segment), vmrField(0xA9FB, label)});
}

// An object container of the registered object id (the hexadecimal of its
// last byte), its data in its Object Container Data fields.
vmrBytes containerClassification(const char* lastByte)
{
    const std::string oid = std::string("06072B1200040101") + lastByte + "00000000000000";
    return vmrTriplet(0x10, vmrJoin({vmrHex("00 10 0000 DC00"), vmrHex(oid.c_str())}));
}

const vmrBytes jpegClassification = containerClassification("17");

// A picture file as the object container resource of the given name.
vmrBytes sweepContainerResource(const char* name, const vmrBytes& classification, const vmrBytes& file)
{
    vmrBytes data;
    for (size_t at = 0; at < file.size(); at += 8000)
        data = vmrJoin({data, vmrField(0xEE92, vmrBytes(file.begin() + static_cast<long>(at),
                                                         file.begin() + static_cast<long>(
                                                                            std::min(file.size(), at + 8000))))});
    return vmrJoin({vmrField(0xA8CE, vmrJoin({vmrEbcdic(name), vmrHex("0000"),
                                               vmrTriplet(0x21, vmrHex("9200000000000000")), classification})),
                    vmrField(0xA892, vmrJoin({vmrEbcdic(name), classification})), data, vmrField(0xA992),
                    vmrField(0xA9CE)});
}

// Include Object of the named container at (x, y) in an area of aw x ah
// units, turned and mapped.
vmrBytes sweepInclude(const char* name, const vmrBytes& classification, int x, int y, int aw, int ah,
                      unsigned char mapping, int turn)
{
    const auto orientation = [](int degrees) { return bigEndian((degrees % 360) << 7, 2); };
    return vmrField(0xAFC3, vmrJoin({vmrEbcdic(name), vmrHex("00 92"), bigEndian(x, 3), bigEndian(y, 3),
                                      orientation(turn), orientation(turn + 90), vmrHex("000000 000000 01"),
                                      vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                                      vmrTriplet(0x4C, vmrJoin({vmrHex("02"), bigEndian(aw, 3), bigEndian(ah, 3)})),
                                      vmrTriplet(0x04, {mapping}), classification}));
}

// The JPEG file as an object container directly in the page, its area and
// mapping in its own environment group.
vmrBytes sweepJpegInPage(const vmrBytes& jpeg, const std::string& name, int x, int y, int aw, int ah,
                         unsigned char mapping, int turn)
{
    const auto orientation = [](int degrees) { return bigEndian((degrees % 360) << 7, 2); };
    const vmrBytes area = vmrJoin({vmrTriplet(0x43, vmrHex("01")), vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                                   vmrTriplet(0x4C, vmrJoin({vmrHex("02"), bigEndian(aw, 3), bigEndian(ah, 3)}))});
    const vmrBytes position = vmrJoin({vmrHex("01 17"), bigEndian(x, 3), bigEndian(y, 3), orientation(turn),
                                       orientation(turn + 90), vmrHex("00 000000 000000 0000 2D00 00")});
    vmrBytes data;
    for (size_t at = 0; at < jpeg.size(); at += 8000)
        data = vmrJoin({data, vmrField(0xEE92, vmrBytes(jpeg.begin() + static_cast<long>(at),
                                                         jpeg.begin() + static_cast<long>(
                                                                            std::min(jpeg.size(), at + 8000))))});
    const vmrBytes label = vmrEbcdic((name + "        ").substr(0, 8));
    return vmrJoin({vmrField(0xA892, vmrJoin({label, jpegClassification})), vmrField(0xA8C7),
                    vmrField(0xA66B, area), vmrField(0xAC6B, position),
                    vmrField(0xAB92, vmrJoin({vmrHex("0005 03 04"), {mapping}})), vmrField(0xA9C7), data,
                    vmrField(0xA992, label)});
}

// The ink's box (left, top, width, height) the placement rule gives a
// 48 x 24 picture inked in its top left 24 x 16 pels, in an aw x ah area
// whose origin is at (x, y), turned clockwise by turn degrees: what shows
// of the picture's ink, of its tiles' ink and within its trim.
std::vector<double> ruleBox(unsigned char mapping, int x, int y, int aw, int ah, int turn)
{
    const double w = 48, h = 24, inkW = 24, inkH = 16;
    double l = 0, t = 0, sx = 1, sy = 1; // the picture's corner and scales along the area's own axes
    double r = 0, b = 0;
    bool clip = true;
    switch (mapping) {
    case 0x00: clip = false; break;
    case 0x20:
        sx = sy = std::min(aw / w, ah / h);
        l = (aw - w * sx) / 2, t = (ah - h * sy) / 2, clip = false;
        break;
    case 0x30: l = (aw - w) / 2, t = (ah - h) / 2; break;
    case 0x60: sx = aw / w, sy = ah / h, clip = false; break;
    default: break;
    }
    r = l + inkW * sx, b = t + inkH * sy;
    if (mapping == 0x50) {
        // The last column and row of tiles start inside the area.
        const double columns = std::ceil(aw / w - 1e-9), rows = std::ceil(ah / h - 1e-9);
        r = (columns - 1) * w + inkW, b = (rows - 1) * h + inkH;
    }
    if (clip)
        l = std::max(0.0, l), t = std::max(0.0, t), r = std::min<double>(aw, r), b = std::min<double>(ah, b);
    switch (turn) {
    case 90: return {x - b, y + l, b - t, r - l};
    case 180: return {x - r, y - b, r - l, b - t};
    case 270: return {x + t, y - r, b - t, r - l};
    default: return {x + l, y + t, r - l, b - t};
    }
}

// The ink's box (left, top, width, height) of a page picture at 240 pels an
// inch within a square of 2 * reach around (x, y); empty without ink.
std::vector<double> inkBoxNear(const vmrPicture& p, int x, int y, int reach)
{
    int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
    for (int v = std::max(0, y - reach); v < std::min<int>(static_cast<int>(p.height), y + reach); ++v)
        for (int u = std::max(0, x - reach); u < std::min<int>(static_cast<int>(p.width), x + reach); ++u)
            if (p.rgb[(static_cast<size_t>(v) * p.width + u) * 3] < 160)
                l = std::min(l, u), t = std::min(t, v), r = std::max(r, u), b = std::max(b, v);
    if (r < 0)
        return {};
    return {static_cast<double>(l), static_cast<double>(t), static_cast<double>(r - l + 1),
            static_cast<double>(b - t + 1)};
}
} // namespace

std::string writtenIn(const std::string& folder, const std::string& extension);

// Where a picture sits in its area, decided once: pictures (IOCA of 1, 8
// and 24 bits in the page, a JPEG container by Include Object) x mappings
// (position, position and trim, scale to fit, centre and trim, replicate
// and trim, scale to fill) x areas (smaller, larger, whole multiples of
// the picture, one picture, one picture wide) x turns of the area (0, 90,
// 180, 270), each drawn in PDF (pdftoppm), PNG and AFP output read back as
// PDF, its ink box held against the box the rule gives within two pels.
// Scale to fit was drawn as scale to fill; tiles of areas of whole
// multiples were lost in PDF; turned pictures landed elsewhere in PNG.
// A suite of its own: CI runs it as the placement sweep, beside the others.
class PictureSweepTest : public CommandLineTest
{
};

TEST_F(PictureSweepTest, PicturesSitInTheirAreasAsTheMappingRuleSaysInEveryOutput)
{
    const unsigned char mappings[] = {0x00, 0x10, 0x20, 0x30, 0x50, 0x60};
    const struct Area {
        const char* name;
        int width, height;
    } areas[] = {{"smaller", 30, 18}, {"larger", 96, 84}, {"whole multiples", 96, 72}, {"one tile", 48, 24},
                 {"one tile wide", 48, 60}};
    const int turns[] = {0, 90, 180, 270};
    // A 48 x 24 JPEG at 240 pels an inch (its JFIF density set), black in
    // its top left 24 x 16 pels and white elsewhere.
    std::string pgm = "P5\n48 24\n255\n";
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 48; ++column)
            pgm += row < 16 && column < 24 ? '\0' : '\xFF';
    ASSERT_TRUE(vmrWriteFile(path("sweep.pgm"), vmrBytes(pgm.begin(), pgm.end())));
    const std::string made = zpdfRun("cjpeg '" + path("sweep.pgm") + "'");
    vmrBytes jpeg(made.begin(), made.end());
    ASSERT_GT(jpeg.size(), 20u);
    ASSERT_EQ(0xE0, jpeg[3]);
    jpeg[13] = 1, jpeg[14] = 0, jpeg[15] = 240, jpeg[16] = 0, jpeg[17] = 240;

    const struct {
        const char* name;
        SweepKind kind;
    } kinds[] = {{"IOCA 1 bit", SweepKind::Ioca1},
                 {"IOCA 8 bits", SweepKind::Ioca8},
                 {"IOCA 24 bits", SweepKind::Ioca24},
                 {"JPEG by Include Object", SweepKind::JpegByInclude},
                 {"JPEG container in the page", SweepKind::JpegInPage},
                 {"TIFF by Include Object", SweepKind::TiffByInclude}};
    // The same picture as a TIFF file of 240 pels an inch.
    ASSERT_EQ(0, std::system(("cd '" + path("") + "' && pnmtotiff -xresolution 240 -yresolution 240 sweep.pgm > " +
                              "sweep.tif 2>/dev/null")
                                 .c_str()));
    const std::string tiffText = vmrReadFile(path("sweep.tif"));
    const vmrBytes tiff(tiffText.begin(), tiffText.end());
    ASSERT_GT(tiff.size(), 8u);
    const vmrBytes tiffClassification = containerClassification("0E");
    // A cell of 300 x 480 units for each mapping and area; the area's
    // origin inside it, so that it may turn any way.
    const auto origin = [](size_t m, size_t a) {
        return std::make_pair(170 + 300 * static_cast<int>(m), 230 + 480 * static_cast<int>(a));
    };
    for (const auto& kind : kinds) {
        vmrBytes pages;
        int n = 0;
        for (int turn : turns) {
            vmrBytes objects;
            for (size_t m = 0; m < sizeof mappings; ++m)
                for (size_t a = 0; a < sizeof areas / sizeof areas[0]; ++a) {
                    const auto at = origin(m, a);
                    const std::string name = "P" + std::to_string(++n) + "        ";
                    if (kind.kind == SweepKind::JpegInPage)
                        objects = vmrJoin({objects, sweepJpegInPage(jpeg, name, at.first, at.second, areas[a].width,
                                                                    areas[a].height, mappings[m], turn)});
                    else if (kind.kind == SweepKind::TiffByInclude)
                        objects = vmrJoin({objects, sweepInclude("TIF1    ", tiffClassification, at.first, at.second,
                                                                 areas[a].width, areas[a].height, mappings[m], turn)});
                    else if (kind.kind == SweepKind::JpegByInclude)
                        objects = vmrJoin({objects, sweepInclude("JPG1    ", jpegClassification, at.first, at.second,
                                                                 areas[a].width, areas[a].height, mappings[m], turn)});
                    else
                        objects = vmrJoin(
                            {objects, sweepIoca(name, at.first, at.second, areas[a].width, areas[a].height,
                                                mappings[m],
                                                kind.kind == SweepKind::Ioca1   ? 1
                                                : kind.kind == SweepKind::Ioca8 ? 8
                                                                                : 24,
                                                turn)});
                }
            pages = vmrJoin({pages, page(turn / 90 + 1, objects)});
        }
        const vmrBytes resources =
            kind.kind == SweepKind::JpegByInclude   ? sweepContainerResource("JPG1    ", jpegClassification, jpeg)
            : kind.kind == SweepKind::TiffByInclude ? sweepContainerResource("TIF1    ", tiffClassification, tiff)
                                                    : vmrBytes();
        ASSERT_TRUE(vmrWriteFile(path("sweep.afp"), document(resources, pages)));

        struct Output {
            const char* name;
            std::vector<std::string> options;
            const char* extension;
        } outputs[] = {{"PDF", {"-PDF"}, ".pdf"}, {"PNG", {"-PNG", "-pr:240"}, ".png"}, {"AFP output", {"-AFP"}, ".afp"}};
        for (const Output& o : outputs) {
            const std::string out = path("sweep-" + std::to_string(static_cast<int>(kind.kind)) + "-" +
                                         std::string(o.extension + 1));
            ASSERT_EQ(0, mkdir(out.c_str(), 0755));
            std::vector<std::string> args = o.options;
            args.push_back("-op:" + out + "/");
            args.push_back(path("sweep.afp"));
            std::string console;
            ASSERT_EQ(0, run(args, &console)) << kind.name << " " << o.name << console;
            // Every picture stays on its page.
            EXPECT_THAT(console, ::testing::Not(::testing::HasSubstr("W050"))) << kind.name << " " << o.name;
            std::string pdf = writtenIn(out, ".pdf");
            if (std::string(o.name) == "AFP output") {
                // Read back with its resource group, where it has one.
                std::vector<std::string> back = {"-PDF", "-op:" + out + "/"};
                if (!writtenIn(out, ".rgp").empty())
                    back.push_back("-rf:" + writtenIn(out, ".rgp"));
                back.push_back(writtenIn(out, ".afp"));
                ASSERT_EQ(0, run(back, &console)) << console;
                pdf = out + "/sweep.pdf";
            }
            for (size_t t = 0; t < sizeof turns / sizeof turns[0]; ++t) {
                const std::string number = std::to_string(t + 1);
                const vmrPicture shown =
                    std::string(o.name) == "PNG"
                        ? vmrReadNetpbm(zpdfRun("pngtopnm '" + writtenIn(out, "sweep.1." + number + ".png") + "'" +
                                                " 2>/dev/null"))
                        : vmrReadNetpbm(zpdfRun("pdftoppm -r 240 -gray -f " + number + " -l " + number +
                                                " -singlefile '" + pdf + "' 2>/dev/null"));
                ASSERT_EQ(2040u, shown.width) << kind.name << " " << o.name << " page " << number << ": "
                                              << ::testing::PrintToString(namesIn(out, ""));
                for (size_t m = 0; m < sizeof mappings; ++m)
                    for (size_t a = 0; a < sizeof areas / sizeof areas[0]; ++a) {
                        const auto at = origin(m, a);
                        const std::vector<double> want = ruleBox(mappings[m], at.first, at.second, areas[a].width,
                                                                 areas[a].height, turns[t]);
                        const std::vector<double> got = inkBoxNear(shown, at.first, at.second, 140);
                        bool same = got.size() == 4;
                        for (size_t i = 0; same && i < 4; ++i)
                            same = std::fabs(want[i] - got[i]) <= 2;
                        if (!same) {
                            std::ostringstream row;
                            row << kind.name << ", " << o.name << ", mapping X'" << std::hex << std::uppercase
                                << static_cast<int>(mappings[m]) << std::dec << "', " << areas[a].name << " area, turned "
                                << turns[t] << ": want " << want[0] << "," << want[1] << " " << want[2] << "x"
                                << want[3] << ", got ";
                            if (got.empty())
                                row << "no ink";
                            else
                                row << got[0] << "," << got[1] << " " << got[2] << "x" << got[3];
                            ADD_FAILURE() << row.str();
                        }
                    }
            }
        }
    }
}

// Pictures that reach past the edge of their page are said with a numbered
// warning in PDF and in PNG output, once with their count and first page,
// and the run still succeeds: one positioned across the right edge, one in
// an area turned a quarter back that runs up past the top, one whose
// replicated tiles run past the bottom; the picture inside the page and the
// one trimmed to an area inside it are not counted. They were cut at the
// edge unsaid.
TEST_F(CommandLineTest, PicturesReachingPastTheirPageAreSaidWithANumberedWarning)
{
    const vmrBytes objects =
        vmrJoin({sweepIoca("ACROSS", 2010, 300, 60, 40, 0x00, 1, 0), sweepIoca("UPWARDS", 300, 30, 60, 40, 0x00, 1, 270),
                 sweepIoca("TILES", 600, 2600, 96, 96, 0x50, 1, 0), sweepIoca("INSIDE", 900, 900, 60, 40, 0x00, 1, 0),
                 sweepIoca("TRIMMED", 1990, 600, 40, 30, 0x10, 1, 0)});
    ASSERT_TRUE(vmrWriteFile(path("edge.afp"), document({}, page(1, objects))));
    for (const char* output : {"-PDF", "-PNG"}) {
        SCOPED_TRACE(output);
        std::string console;
        ASSERT_EQ(0, run({output, "-op:" + path("") , path("edge.afp")}, &console)) << console;
        EXPECT_THAT(console, HasSubstr("W050: 3 picture(s), the first on page 1, reach past the edge of their page"));
    }
}

// The file a run wrote into a folder of its own whose name holds the
// extension; empty when there is none.
std::string writtenIn(const std::string& folder, const std::string& extension)
{
    for (const std::string& name : namesIn(folder, ""))
        if (name.find(extension) != std::string::npos)
            return folder + "/" + name;
    return "";
}

// The ink of a page picture in each wanted place, checked place by place:
// the extent of the dark pels within the wanted (top, bottom, left, right)
// grown by `margin` pels on every side, so that a picture or drawing that
// runs past its place fails its own row; and no ink outside all of them.
void expectInkInPlaces(const std::vector<std::vector<int>>& want, const vmrPicture& picture, int margin)
{
    ASSERT_FALSE(picture.rgb.empty());
    const auto dark = [&](int x, int y) {
        return picture.rgb[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 3] < 128;
    };
    const int width = static_cast<int>(picture.width), height = static_cast<int>(picture.height);
    std::vector<char> placed(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t b = 0; b < want.size(); ++b) {
        const int top = std::max(0, want[b][0] - margin), bottom = std::min(height - 1, want[b][1] + margin);
        const int left = std::max(0, want[b][2] - margin), right = std::min(width - 1, want[b][3] + margin);
        std::vector<int> got = {INT_MAX, -1, INT_MAX, -1};
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                placed[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 1;
                if (dark(x, y)) {
                    got = {std::min(got[0], y), std::max(got[1], y), std::min(got[2], x), std::max(got[3], x)};
                }
            }
        if (got[1] < 0) {
            ADD_FAILURE() << "place " << b << " has no ink";
            continue;
        }
        for (size_t edge = 0; edge < 4; ++edge)
            EXPECT_NEAR(want[b][edge], got[edge], 4) << "place " << b << " edge " << edge;
    }
    long stray = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            stray += !placed[at] && dark(x, y);
        }
    EXPECT_EQ(0, stray) << "dark pels outside every place";
}

// The trimmed mappings draw a picture at its own size and show only what
// falls inside its area, in PDF, PDF/A, PNG, TIFF and in AFP output read
// back: a 12.7 x 6.35 mm picture positioned and trimmed (X'10') in an
// 8 x 4 mm area fills just that area; centred and trimmed (X'30') in a
// 60 x 40 mm area it keeps its size at the area's centre, and in the
// 8 x 4 mm area it is cut to it on every side; a picture smaller than its
// area keeps its size. The positioned picture ran past its area, and the
// centred one was stretched over the whole area. A GOCA drawing (an
// outlined box, lines, a filled area, a string) twice its area's size each
// way shows only what falls inside its area, trimmed from the area's
// origin or centred, upright and turned by 90 degrees: it was drawn whole.
// A drawing whose window has another shape than its area is scaled to fit
// it (one scale, centred across the room left over) or to fill it (each
// axis to the area), upright and turned; a wide line keeps its width: both
// were placed at their own size.
TEST_F(CommandLineTest, TrimmedMappingsKeepThePictureInItsArea)
{
    const vmrBytes black(15 * 60, 0xFF), small(6 * 24, 0xFF);
    const auto point = [](int px, int py) { return vmrJoin({bigEndian(px, 2), bigEndian(py, 2)}); };
    // Ten times the normal width (24 pels), across the middle of a
    // 480 x 120 window.
    const vmrBytes wide = vmrJoin({vmrHex("19 0A C1 08"), point(0, 60), point(480, 60)});
    const vmrBytes objects =
        vmrJoin({gocaDrawing("GPOS    ", 240, 1850, 120, 60, 0x10), gocaDrawing("GCENT   ", 240, 1990, 120, 60, 0x30),
                 gocaDrawing("GPOS90  ", 600, 2120, 120, 60, 0x10, 90),
                 gocaDrawing("GCENT90 ", 600, 2300, 120, 60, 0x30, 90),
                 // Windows of 480 x 120 and 240 x 240 in 120 x 60 areas.
                 gocaDrawing("GFIT    ", 1000, 240, 120, 60, 0x20, 0, {}, 480, 120, false),
                 gocaDrawing("GFILL   ", 1000, 400, 120, 60, 0x60, 0, {}, 480, 120, false),
                 gocaDrawing("GFIT90  ", 1400, 560, 120, 60, 0x20, 90, {}, 480, 120, false),
                 gocaDrawing("GFILL90 ", 1400, 760, 120, 60, 0x60, 90, {}, 480, 120, false),
                 gocaDrawing("GFITTALL", 1000, 960, 120, 60, 0x20, 0, {}, 240, 240, false),
                 gocaDrawing("GWIDE   ", 1000, 1100, 120, 60, 0x20, 0, wide, 480, 120),
                 mappedImage("TRIMPOS ", 240, 240, 76, 38, 0x10, 120, 60, black, true),
                 mappedImage("CENTRE  ", 240, 480, 567, 378, 0x30, 120, 60, black, true),
                 mappedImage("CENTCUT ", 240, 1000, 76, 38, 0x30, 120, 60, black, true),
                 mappedImage("TRIMFITS", 240, 1200, 240, 120, 0x10, 48, 24, small, true),
                 // Areas turned by 90, 180 and 270 degrees: the picture turns
                 // with its area and still fills just the area.
                 mappedImage("TURN90  ", 1400, 1300, 76, 38, 0x10, 120, 60, black, true, 90),
                 mappedImage("TURN180 ", 1800, 1500, 76, 38, 0x10, 120, 60, black, true, 180),
                 mappedImage("TURN270 ", 1400, 1600, 76, 38, 0x10, 120, 60, black, true, 270),
                 mappedImage("CENTRE90", 1800, 1700, 76, 38, 0x30, 120, 60, black, true, 90)});
    ASSERT_TRUE(vmrWriteFile(path("trimmed.afp"), document({}, page(1, objects))));
    // (top, bottom, left, right) in pels at 240 an inch.
    const std::vector<std::vector<int>> want = {
        {240, 277, 240, 315},     {639, 698, 464, 583},     {1000, 1037, 240, 315},   {1200, 1223, 240, 287},
        {1300, 1375, 1362, 1399}, {1462, 1499, 1724, 1799}, {1524, 1599, 1400, 1437}, {1700, 1775, 1762, 1799},
        {1850, 1909, 240, 359},   {1990, 2049, 240, 359},   {2120, 2239, 540, 599},   {2300, 2419, 540, 599},
        // Fitted: a quarter of the window's size, 120 x 30, centred down
        // the area; turned, across it.
        {255, 284, 1000, 1119},   {400, 459, 1000, 1119},   {560, 679, 1355, 1384},   {760, 879, 1340, 1399},
        // A square window fitted into a 2:1 area: 60 x 60, centred along.
        {960, 1019, 1030, 1089},
        // The wide line 24 pels wide at the middle of the fitted window.
        {1118, 1141, 1000, 1119}};

    // Each output into a folder of its own; the AFP output is read back to
    // PDF: it keeps each mapping.
    struct Output {
        const char* name;
        std::vector<std::string> options;
        const char* extension;
    } outputs[] = {{"PDF", {"-PDF"}, ".pdf"},
                   {"PDF/A", {"-PDFA:B"}, ".pdf"},
                   {"PNG", {"-PNG"}, ".png"},
                   {"TIFF", {"-TIFF"}, ".tif"},
                   {"AFP output", {"-AFP"}, ".afp"}};
    int n = 0;
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        const std::string out = path("out" + std::to_string(++n));
        ASSERT_EQ(0, mkdir(out.c_str(), 0755));
        std::vector<std::string> args = o.options;
        args.push_back("-op:" + out + "/");
        args.push_back(path("trimmed.afp"));
        std::string console;
        ASSERT_EQ(0, run(args, &console)) << console;
        std::string written = writtenIn(out, o.extension);
        ASSERT_FALSE(written.empty()) << o.extension;
        if (std::string(o.name) == "AFP output") {
            ASSERT_EQ(0, run({"-PDF", "-op:" + out + "/", written}, &console)) << console;
            written = out + "/trimmed.pdf";
        }
        expectInkInPlaces(want, shownPage(written), 30);
    }
}

// What a page draws after a trimmed drawing keeps its own colour and width
// in PDF output: the trimmed drawing sets blue and a wide line inside its
// clip, and a drawing positioned after it (X'00', drawn whole) asks for the
// same blue and width. The writer remembered them from inside the clip,
// which the restore after it had undone, and drew the second line thin and
// black.
TEST_F(CommandLineTest, DrawingAfterATrimmedOneKeepsItsColourAndWidth)
{
    const auto point = [](int px, int py) { return vmrJoin({bigEndian(px, 2), bigEndian(py, 2)}); };
    // Blue, ten times the normal width (24 units of 240 an inch), a line
    // across the window 30 units below the area's top.
    const vmrBytes wideBlue = vmrJoin({vmrHex("0A 01 19 0A C1 08"), point(0, 90), point(240, 90)});
    const vmrBytes objects = vmrJoin({gocaDrawing("TRIMMED ", 240, 240, 120, 60, 0x10, 0, wideBlue),
                                      gocaDrawing("AFTER   ", 240, 720, 120, 60, 0x00, 0, wideBlue)});
    ASSERT_TRUE(vmrWriteFile(path("after.afp"), document({}, page(1, objects))));
    std::string console;
    ASSERT_EQ(0, run({"-PDF", "-c", path("after.afp")}, &console)) << console;
    const vmrPicture shown =
        vmrReadNetpbm(zpdfRun("pdftoppm -r 240 -f 1 -l 1 -singlefile '" + path("after.pdf") + "' 2>/dev/null"));
    ASSERT_FALSE(shown.rgb.empty());
    // Per drawing: the blue pels and the black ones in the area's rows, and
    // the rows the line covers a quarter of the way along it.
    struct Row {
        const char* name;
        int top, left, right;
    } rows[] = {{"trimmed", 240, 240, 360}, {"after", 720, 240, 480}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        int blue = 0, black = 0, covered = 0;
        for (int y = r.top; y < r.top + 60; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const unsigned char* p = &shown.rgb[(static_cast<size_t>(y) * shown.width + x) * 3];
                blue += p[2] > 150 && p[0] < 100 && p[1] < 100 ? 1 : 0;
                black += p[0] < 100 && p[1] < 100 && p[2] < 100 ? 1 : 0;
                if (x == r.left + 60 && (p[2] > 150 && p[0] < 100))
                    ++covered;
            }
        EXPECT_GT(blue, 0);
        EXPECT_EQ(0, black);
        EXPECT_NEAR(24, covered, 3);
    }
}

// The quoted texts of poppler's structure dump: what the tree exposes.
std::string structureText(const std::string& dump)
{
    std::string text;
    static const std::regex quoted("^ *\"(.*)\"$");
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, quoted))
            text += m[1].str() + "\n";
    }
    return text;
}

// PDF/UA output exposes the text of AFP, line data and PDF input to
// assistive technology. PDFBox finds every text-showing operator inside a
// marked sequence that an element of the structure tree lists and that the
// parent tree leads back to, none in an artifact; poppler reads through the
// tree the words pdftotext reads from the pages. A picture a script
// describes is a figure with its alternate text and the layout box of
// the picture as placed on its page, cut to its area when the picture is
// trimmed to it; the other pictures are artifacts. All page content was
// one artifact below an empty section, and every figure's box was
// [10 10 10 10].
TEST_F(CommandLineTest, PdfUaTagsTheTextOfEveryInputKind)
{
    std::string report;
    for (int i = 1; i <= 30; ++i)
        report += " LINE " + std::to_string(i) + " AMOUNT " + std::to_string(i * 7) + ".00 DUE\n";
    ASSERT_TRUE(vmrWriteFile(path("report.txt"), vmrBytes(report.begin(), report.end())));
    writeIni("SpoolFileType=ASA_ASCII\n[ASA_ASCII]\ndef=ASA,ASCII,VAR,4096\nbody=REPORT\n");
    // The script describes each page's first picture.
    const std::string script = "sub initialize { vmr::Page->bootstrap; vmr::Image->bootstrap; 0 }\n"
                               "sub initializeDoc { 0 }\nsub initializePage { $main::page = shift; 0 }\n"
                               "sub velmora { 0 }\nsub finalizePage { my $i = $main::page->getFirstImage; "
                               "$i->setAlternateText('Company logo') if $i; 0 }\n"
                               "sub finalizeDoc { 0 }\nsub finalize { 0 }\n";
    ASSERT_TRUE(vmrWriteFile(path("alt.pm"), vmrBytes(script.begin(), script.end())));
    // A picture larger than its area, positioned and trimmed, above a line.
    const vmrBytes black(15 * 60, 0xFF);
    ASSERT_TRUE(vmrWriteFile(path("trimpic.afp"),
                             document({}, page(1, vmrJoin({mappedImage("TRIMPOS ", 240, 240, 76, 38, 0x10, 120, 60,
                                                                       black, true),
                                                           textObject(240, 400, "TRIMMED PICTURE ABOVE")})))));
    // A script's content blocks: the page's picture and the filled area of
    // a drawing below it one illustration with its alternate text, its text
    // a paragraph. The figure's box covers the picture as placed and the
    // area; it was the fixed [10 10 10 10], and the area was drawn in no
    // marked sequence at all (the drawing's other figures are artifacts).
    const std::string blocks =
        "sub initialize { vmr::Page->bootstrap; vmr::Image->bootstrap; vmr::Text->bootstrap; "
        "vmr::Vector->bootstrap; vmr::ContentBlock->bootstrap; 0 }\nsub initializeDoc { 0 }\n"
        "sub initializePage { $main::page = shift; 0 }\n"
        "sub velmora { 0 }\nsub finalizePage { my $p = $main::page; my $i = $p->getFirstImage; "
        "$i->setTagId(1); $i->setTagClassificationId(0x04000101); my $v = $p->getFirstVector; $v->setTagId(3); "
        "$v->setTagClassificationId(0x04000201); my $f = vmr::ContentBlock->new; $f->setType(4); "
        "$f->addProperty('AlternateText', 'Company logo'); $f->addObject($i, $i->getSequenceId); "
        "$f->addObject($v, $v->getSequenceId); "
        "$p->addContentBlock($f); my $t = $p->getFirstText; $t->setTagId(2); "
        "$t->setTagClassificationId(0x01000301); my $b = vmr::ContentBlock->new; $b->setType(1); "
        "$b->addObject($t, $t->getSequenceId); $p->addContentBlock($b); 0 }\n"
        "sub finalizeDoc { 0 }\nsub finalize { 0 }\n";
    ASSERT_TRUE(vmrWriteFile(path("blocks.pm"), vmrBytes(blocks.begin(), blocks.end())));
    ASSERT_TRUE(vmrWriteFile(path("blockpic.afp"),
                             document({}, page(1, vmrJoin({mappedImage("LOGO    ", 240, 240, 240, 120, 0x00, 120, 60,
                                                                       black, true),
                                                           gocaDrawing("DRAWING ", 480, 480, 120, 60, 0x00, 0, {},
                                                                       240, 120, false),
                                                           textObject(240, 800, "PICTURE ABOVE")})))));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        bool figure;
    } cases[] = {
        {"AFP", {}, sample("fop-twopages.afp"), false},
        {"AFP with pictures", {}, sample("fop-images.afp"), false},
        {"AFP with a described picture", {"-DOC_COLD", "-sp:" + path("alt.pm")}, sample("fop-images.afp"), true},
        {"AFP with a described trimmed picture", {"-DOC_COLD", "-sp:" + path("alt.pm")}, path("trimpic.afp"), true},
        {"AFP with a script's figure block", {"-DOC_COLD", "-sp:" + path("blocks.pm")}, path("blockpic.afp"), true},
        {"line data", {"-lpdin"}, path("report.txt"), false},
        {"PDF", {"-pdfin"}, std::string(VMR_TEST_DATA_DIR) + "/pdf/fop-bookmarks.pdf", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = path("ua" + std::to_string(++n));
        ASSERT_EQ(0, mkdir(out.c_str(), 0755));
        std::vector<std::string> args = c.options;
        for (const std::string& a : {std::string("-PDFUA:R"), "-op:" + out + "/", c.input})
            args.push_back(a);
        std::string console;
        ASSERT_EQ(0, run(args, &console)) << console;
        const std::string pdf = writtenIn(out, ".pdf");
        ASSERT_FALSE(pdf.empty());

        std::map<std::string, std::string> check = zpdfStructureCheck(pdf);
        ASSERT_FALSE(check.empty());
        EXPECT_NE("0", check["text-shown"]);
        EXPECT_EQ(check["text-shown"], check["text-tagged"]);
        EXPECT_EQ("0", check["text-in-artifact"]);
        EXPECT_EQ("0", check["text-unmarked"]);
        EXPECT_EQ("0", check["paths-unmarked"]);
        EXPECT_EQ("0", check["mcids-without-element"]);
        EXPECT_EQ("0", check["mcids-repeated"]);
        EXPECT_EQ("0", check["parent-tree-wrong"]);
        EXPECT_EQ("0", check["figures-without-alt"]);
        EXPECT_EQ(c.figure, check["figure-boxes"] != "0") << check["figure-boxes"];
        EXPECT_EQ("0", check["figure-boxes-wrong"]);
        EXPECT_THAT(check["types"], ::testing::MatchesRegex("Document,(Sect,)?(Figure,)?P"));
        EXPECT_EQ(c.figure, check["types"].find("Figure") != std::string::npos) << check["types"];

        const std::string words = zpdfRun("pdftotext '" + pdf + "' -");
        ASSERT_FALSE(zpdfSortedWords(words).empty());
        const std::string tree = zpdfRun("pdfinfo -struct-text '" + pdf + "'");
        EXPECT_EQ(zpdfSortedWords(words), zpdfSortedWords(structureText(tree))) << tree;
        if (c.figure)
            EXPECT_THAT(zpdfRun("pdfinfo -struct '" + pdf + "'"), HasSubstr("Figure"));
        // The catalog names the language and the title is shown.
        const std::string info = zpdfRun("qpdf --qdf --object-streams=disable '" + pdf +
                                         "' - | grep -a -E '/Lang|/DisplayDocTitle|/Marked'");
        EXPECT_THAT(info, HasSubstr("/Lang"));
        EXPECT_THAT(info, HasSubstr("/DisplayDocTitle true"));
        EXPECT_THAT(info, HasSubstr("/Marked true"));
        int status = -1;
        const std::string qpdf = zpdfRun("qpdf --check '" + pdf + "' 2>&1", &status);
        EXPECT_EQ(0, status) << qpdf;
    }
}

// What a script adds to a page comes back from every output: its text (no
// font named) and a GIF picture read back from AFP output (with the
// resource file it writes) as from PDF and text output. AFP output left the text out, and wrote an include without its
// classification or its resource (unreadable: "E009: Missing Mandatory
// Triplet"), exit 0.
TEST_F(CommandLineTest, AScriptsTextAndPictureComeBackFromEveryOutput)
{
    std::string ppm = "P6\n64 64\n255\n";
    for (int i = 0; i < 64 * 64; ++i)
        ppm += std::string("\xff\xc8\x00", 3);
    ASSERT_TRUE(vmrWriteFile(path("yellow.ppm"), vmrBytes(ppm.begin(), ppm.end())));
    ASSERT_EQ(0, std::system(("ppmtogif '" + path("yellow.ppm") + "' > '" + path("yellow.gif") + "' 2>/dev/null && " +
                              "pnmtopng '" + path("yellow.ppm") + "' > '" + path("yellow.png") + "' 2>/dev/null")
                                 .c_str()));
    auto script = [&](const std::string& picture) {
        const std::string text =
            "sub initialize { vmr::Page->bootstrap; vmr::Text->bootstrap; 0 }\nsub initializeDoc { 0 }\n"
            "sub initializePage { $main::page = shift; 0 }\nsub velmora { 0 }\n"
            "sub finalizePage { my $p = $main::page; my $t = vmr::Text->new; $t->setText('SCRIPTADDED'); "
            "$t->setXPos(240); $t->setYPos(480); $p->addText($t); $p->addImage('" +
            path(picture) + "', 240, 960, 480, 240, 0); 0 }\nsub finalizeDoc { 0 }\nsub finalize { 0 }\n";
        const std::string file = path(picture + ".pm");
        EXPECT_TRUE(vmrWriteFile(file, vmrBytes(text.begin(), text.end())));
        return file;
    };
    const std::string input = sample("fop-twopages.afp");
    for (const char* folder : {"direct", "afp", "back"})
        ASSERT_EQ(0, mkdir(path(folder).c_str(), 0755));
    std::string console;
    // PDF and text output directly, and PDF and text of the AFP output.
    ASSERT_EQ(0, run({"-PDF", "-c", "-DOC_COLD", "-op:" + path("direct") + "/", "-sp:" + script("yellow.gif"), input},
                     &console))
        << console;
    ASSERT_EQ(0, run({"-AFP", "-DOC_COLD", "-op:" + path("afp") + "/", "-sp:" + script("yellow.gif"), input},
                     &console))
        << console;
    const std::string afp = path("afp/fop-twopages.1.afp");
    ASSERT_EQ(0, run({"-PDF", "-c", "-rf:" + path("afp/fop-twopages.1.rgp"), "-op:" + path("back") + "/", afp},
                     &console))
        << console;
    ASSERT_EQ(0, run({"-ASCII", "-rf:" + path("afp/fop-twopages.1.rgp"), "-op:" + path("back") + "/", afp}, &console))
        << console;
    for (const std::string& pdf : {path("direct/fop-twopages.1.pdf"), path("back/fop-twopages.1.pdf")}) {
        SCOPED_TRACE(pdf);
        const std::string words = zpdfRun("pdftotext '" + pdf + "' -");
        EXPECT_EQ(2, zpdfCount(words, "SCRIPTADDED")) << words;
        const std::string list = zpdfRun("pdfimages -list '" + pdf + "'");
        EXPECT_EQ(2, zpdfCount(list, " image      64    64 ")) << list;
    }
    EXPECT_EQ(2, zpdfCount(vmrReadFile(path("back/fop-twopages.1.txt")), "SCRIPTADDED"));
    // The text stands where the PDF output puts it.
    const std::vector<std::vector<int>> direct = pdfInk(path("direct/fop-twopages.1.pdf"), path("d"));
    const std::vector<std::vector<int>> back = pdfInk(path("back/fop-twopages.1.pdf"), path("b"));
    ASSERT_EQ(direct.size(), back.size());
    for (size_t b = 0; b < direct.size(); ++b) {
        EXPECT_NEAR(direct[b][0], back[b][0], 8) << "block " << b;
        EXPECT_NEAR(direct[b][2], back[b][2], 8) << "block " << b;
    }


    // PNG (with an alpha channel and without) and BMP pictures, which no
    // include classifies, go out as IOCA images: read back, a navy left
    // half and a yellow right half are where the picture is. They ended
    // the run with E092. The halves vary a little, so that the picture has
    // more colours than a palette holds. A red and white picture (a palette
    // of two at one bit a pel) keeps its colours with -c.
    std::string halves = "P6\n64 64\n255\n";
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int green = (x * 5 + y * 11) % 40, blue = (x * 7 + y * 13) % 48;
            halves += static_cast<char>(x < 32 ? 0 : 255);
            halves += static_cast<char>(x < 32 ? green : 180 + green);
            halves += static_cast<char>(x < 32 ? 104 + blue : blue);
        }
    // See-through in its top four rows: the PNG keeps its alpha channel.
    std::string opaque = "P5\n64 64\n255\n" + std::string(64 * 4, '\0') + std::string(64 * 60, '\xff');
    ASSERT_TRUE(vmrWriteFile(path("halves.ppm"), vmrBytes(halves.begin(), halves.end())));
    // Red and white halves, which the PNG keeps as a palette of two at one
    // bit a pel: they came back black and white.
    std::string redWhite = "P6\n64 64\n255\n";
    for (int i = 0; i < 64 * 64; ++i)
        redWhite += i % 64 < 32 ? std::string("\xff\x00\x00", 3) : std::string("\xff\xff\xff", 3);
    ASSERT_TRUE(vmrWriteFile(path("redwhite.ppm"), vmrBytes(redWhite.begin(), redWhite.end())));
    ASSERT_TRUE(vmrWriteFile(path("opaque.pgm"), vmrBytes(opaque.begin(), opaque.end())));
    ASSERT_EQ(0, std::system(("cd '" + path("") + "' && pnmtopng halves.ppm > halves.png 2>/dev/null && " +
                              "pnmtopng -alpha=opaque.pgm halves.ppm > alpha.png 2>/dev/null && " +
                              "ppmtobmp halves.ppm > halves.bmp 2>/dev/null && " +
                              "pnmtopng redwhite.ppm > redwhite.png 2>/dev/null")
                                 .c_str()));
    ASSERT_THAT(zpdfRun("file '" + path("redwhite.png") + "'"), HasSubstr("1-bit colormap"));
    for (const char* picture : {"halves.png", "alpha.png", "halves.bmp", "redwhite.png"}) {
        SCOPED_TRACE(picture);
        const std::string out = path(std::string("out-") + picture), readBack = path(std::string("back-") + picture);
        ASSERT_EQ(0, mkdir(out.c_str(), 0755));
        ASSERT_EQ(0, mkdir(readBack.c_str(), 0755));
        ASSERT_EQ(0, run({"-AFP", "-c", "-DOC_COLD", "-op:" + out + "/", "-sp:" + script(picture), input}, &console))
            << console;
        ASSERT_EQ(0, run({"-PDF", "-c", "-op:" + readBack + "/", out + "/fop-twopages.1.afp"}, &console)) << console;
        const vmrPicture shown = vmrReadNetpbm(zpdfRun("pdftoppm -r 240 -f 1 -l 1 -singlefile '" + readBack +
                                                       "/fop-twopages.1.pdf' 2>/dev/null"));
        ASSERT_GT(shown.width, 720u);
        ASSERT_GT(shown.height, 1200u);
        // The area of 480 x 240 pels from (240, 960): each half's middle.
        auto at = [&](uint32_t x, uint32_t y) {
            const size_t i = (static_cast<size_t>(y) * shown.width + x) * 3;
            return std::vector<int>{shown.rgb[i], shown.rgb[i + 1], shown.rgb[i + 2]};
        };
        const std::vector<int> navy = at(360, 1080), yellow = at(600, 1080);
        if (std::string(picture) == "redwhite.png") {
            EXPECT_THAT(navy, ::testing::ElementsAre(255, 0, 0));
            EXPECT_THAT(yellow, ::testing::ElementsAre(255, 255, 255));
            continue;
        }
        EXPECT_NEAR(0, navy[0], 40);
        EXPECT_NEAR(0, navy[1], 40);
        EXPECT_NEAR(128, navy[2], 40);
        EXPECT_NEAR(255, yellow[0], 40);
        EXPECT_NEAR(200, yellow[1], 40);
        EXPECT_NEAR(0, yellow[2], 40);
    }
}

// Concatenated print files, each with its inline resource group (an IOCA
// image): what a print file's group brought goes when the print file ends,
// so ten times the print files (fifty times in PDF) take no more memory at
// their peak, and every page still shows its own print file's image. In PDF
// the same image, named anew by every print file, is one image object: each
// kept a record, its names and a resource list of its page to the end of the
// file (a kilobyte a print file); what stays per page (its place in the page
// table and its objects' offsets) is a few dozen bytes.
TEST_F(MemoryFamilyTest, ConcatenatedPrintFilesKeepMemoryFlat)
{
    const std::string one = vmrReadFile(sample("fop-image.afp"));
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    for (int count : {200, 2000, 10000}) {
        std::string all;
        for (int i = 0; i < count; ++i)
            all += one;
        ASSERT_TRUE(vmrWriteFile(path("in/p" + std::to_string(count) + ".afp"),
                                 std::vector<unsigned char>(all.begin(), all.end())));
    }
    const struct {
        const char* format;
        int count;
    } rows[] = {{"-ASCII", 2000}, {"-AFP", 2000}, {"-PDF", 10000}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        size_t peaks[2];
        const std::string inputs[2] = {"p200.afp", "p" + std::to_string(row.count) + ".afp"};
        for (int i = 0; i < 2; ++i) {
            std::string console;
            int rc = -1;
            peaks[i] =
                vmrPeakHeapGrowth([&] { rc = runVelmora({row.format, "-q", path("in/") + inputs[i]}, &console); });
            ASSERT_EQ(0, rc) << console;
        }
        // A print file kept to the end costs about a kilobyte here (10 MB
        // over the 9,800 more in PDF); the half megabyte is room for what
        // other tests of the process leave to be made on first use.
        EXPECT_LE(peaks[1], peaks[0] * 13 / 10 + 512 * 1024)
            << "200 print files: " << peaks[0] << " bytes, " << row.count << ": " << peaks[1];
    }
    // The last print file's image still reaches its page: every page shows
    // it, from one image object.
    ASSERT_EQ(0, runVelmora({"-PDF", "-q", path("in/p200.afp")}));
    EXPECT_THAT(zpdfRun("pdfimages -list '" + path("p200.pdf") + "' | tail -n +3 | wc -l"), HasSubstr("200"));
    EXPECT_EQ("1\n", zpdfRun("pdfimages -list '" + path("p200.pdf") + "' | tail -n +3 | awk '{ print $11 }' | "
                             "sort -u | wc -l"));
}

// PDF input read in place: ten times the pages take no more than what the
// engine keeps of every page (its cross-reference entries and its list of
// pages, some 120 bytes a page here). The file was read whole, 360 bytes a
// page of this one, and the peak of 50,000 pages was 2.2 times that of 5,000.
TEST_F(MemoryFamilyTest, PdfInputOfTenTimesThePagesIsReadInPlace)
{
    const int counts[2] = {500, 5000};
    size_t peaks[2];
    std::string texts[2];
    ASSERT_EQ(0, mkdir(path("in").c_str(), 0755));
    for (int i = 0; i < 2; ++i) {
        const std::string name = "p" + std::to_string(counts[i]);
        std::string command = "qpdf --empty --remove-page-labels --pages";
        for (int copy = 0; copy < counts[i] / 5; ++copy)
            command += " '" + sample("fop-statement5.pdf") + "'";
        ASSERT_EQ(0, std::system((command + " -- '" + path("in/" + name + ".pdf") + "' 2>/dev/null").c_str()));
        std::string console;
        int rc = -1;
        peaks[i] = vmrPeakHeapGrowth(
            [&] { rc = runVelmora({"-pdfin", "-ASCII", "-q", path("in/" + name + ".pdf")}, &console); });
        ASSERT_EQ(0, rc) << console;
        texts[i] = vmrReadFile(path(name + ".txt"));
    }
    // Every page is read: the statement's first page a thousand times.
    size_t firstPages = 0;
    for (size_t at = 0; (at = texts[1].find("Statement 1 of 5", at)) != std::string::npos; ++at)
        ++firstPages;
    EXPECT_EQ(1000u, firstPages);
    EXPECT_EQ(0u, texts[1].rfind(texts[0], 0));
    const size_t more = peaks[1] > peaks[0] ? peaks[1] - peaks[0] : 0;
    EXPECT_LE(more, 4500u * 250) << "500 pages: " << peaks[0] << " bytes, 5,000: " << peaks[1];
}

// A temporary folder that is full from the start: the contents of finished
// pages, their images among them, stay in memory and the PDF is whole, with
// every image a run with room has.
TEST_F(MemoryFamilyTest, FullTempPathKeepsTheImagesInMemory)
{
    const std::string spool = path("spool");
    ASSERT_EQ(0, mkdir(spool.c_str(), 0755));
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=16k tmpfs " + spool + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    struct Unmount {
        std::string folder;
        ~Unmount() { std::system(("umount " + folder).c_str()); }
    } unmount{spool};
    std::system(("dd if=/dev/zero of=" + spool + "/fill bs=1k count=64 2>/dev/null").c_str());
    ASSERT_TRUE(vmrWriteFile(path("in.afp"), bytesOf(sample("fop-images.afp"))));
    std::string console;
    ASSERT_EQ(0, runVelmora({"-PDF", "-q", path("in.afp")}, &console)) << console;
    const std::string images = zpdfRun("pdfimages -list '" + path("in.pdf") + "'");
    ASSERT_EQ(0, std::remove(path("in.pdf").c_str()));
    writeIni("TempPath=" + spool + "/\n");
    ASSERT_EQ(0, runVelmora({"-PDF", "-q", path("in.afp")}, &console)) << console;
    int status = -1;
    zpdfRun("qpdf --check '" + path("in.pdf") + "'", &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(images, zpdfRun("pdfimages -list '" + path("in.pdf") + "'"));
    EXPECT_GT(std::count(images.begin(), images.end(), '\n'), 3);
}
