/*
 * Tests a document's life from zpdf_open() to zpdf_close(): pages, object numbers, limits,
 * strings, output to memory, file or standard output, and the reports for calls that fail. The
 * usual order is open, settings, zpdf_init(), zpdf_pageInit() for each page, content,
 * zpdf_finalizePage() and zpdf_finalizeAll(), and then the result is read before closing. An
 * output name must be set before zpdf_init(), which opens the file. Many checks rely on the fixed
 * numbering: catalog 1, page tree 2, procedure sets 3, then a page and its contents in pairs from
 * 4, with the information dictionary last in these simple documents. Where outputs are compared as
 * a whole, the test mode and a fixed time and author keep them equal between runs.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"

namespace {

const char letter[] = "0 0 612 792";

// A document with every page listed begun and finished, written to memory.
std::string writeInMemory(std::initializer_list<int> pages, void (*setUp)(_zpdf_doc*) = nullptr,
                          int* result = nullptr)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_init(doc);
    // The hook runs on an initialised document before its first page, so it can override what
    // zpdf_init() has set, such as the file identifier.
    if (setUp != nullptr)
        setUp(doc);
    for (int p : pages) {
        EXPECT_EQ(0, zpdf_pageInit(doc, p, 0, letter, letter));
        zpdf_finalizePage(doc, p);
    }
    int r = zpdf_finalizeAll(doc);
    // A caller that passes result judges the outcome itself; otherwise anything but 0 fails the
    // test here.
    if (result != nullptr)
        *result = r;
    else
        EXPECT_EQ(0, r);
    // The bytes are copied into a string while the document is still open, since its memory buffer
    // goes away with it.
    std::string pdf = zpdfMemoryPDF(doc);
    zpdf_close(doc);
    return pdf;
}

std::string objectBody(const std::string& pdf, int n)
{
    return zpdfObjectBody(pdf, n);
}

class zpdfDocumentFiles : public vmrTempDirTest {
protected:
    // qpdf's verdict on a file: its output, with the exit status checked.
    std::string check(const std::string& pdf)
    {
        // The name is fixed, so each call replaces the file of the one before. The string test
        // counts on finding its document under this name afterwards.
        const std::string file = path("check.pdf");
        vmrWriteFile(file, std::vector<unsigned char>(pdf.begin(), pdf.end()));
        int status = -1;
        std::string out = zpdfRun("qpdf --check " + file, &status);
        EXPECT_EQ(0, status) << out;
        return out;
    }
};

TEST_F(zpdfDocumentFiles, OneEmptyPageInMemory)
{
    const std::string pdf = writeInMemory({1});
    EXPECT_EQ(0u, pdf.find("%PDF-1.1\n%\xD4\xC1\xC1\xE2\n1 0 obj\n"));
    EXPECT_EQ("<<\n/Type /Catalog\n/Pages 2 0 R\n>>\n", objectBody(pdf, 1));
    EXPECT_EQ("<<\n/Type /Pages\n/Count 1\n/Kids [ 4 0 R ]\n>>\n", objectBody(pdf, 2));
    EXPECT_EQ("[/PDF /Text]\n", objectBody(pdf, 3));
    EXPECT_EQ("<<\n/Type /Page\n/Parent 2 0 R\n/Resources <<\n/ProcSet 3 0 R >>\n"
              "/MediaBox [0 0 612 792]\n/CropBox [0 0 612 792]\n/Rotate 0\n/Contents 5 0 R\n>>\n",
              objectBody(pdf, 4));
    EXPECT_EQ("<</Length 0>>\nstream\n\nendstream\n", objectBody(pdf, 5));
    EXPECT_NE(std::string::npos, objectBody(pdf, 6).find("/Producer (Tovi PDF Library V4.0)\n"));

    const size_t xref = pdf.find("xref\n0 7\n0000000000 65535 f \n");
    ASSERT_NE(std::string::npos, xref);
    // Six in-use entries of 20 bytes, each the offset of its object.
    for (int n = 1; n <= 6; ++n) {
        // The first line of the table, its range and entry 0 take 5 + 4 + 20 = 29 bytes, so entry
        // n starts 20 * (n - 1) bytes after that. Its first ten digits are the offset, and the
        // other ten characters are compared below.
        const std::string entry = pdf.substr(xref + 29 + 20 * (n - 1), 20);
        const size_t offset = std::stoul(entry.substr(0, 10));
        // The 7 is the length of " 0 obj" with its line end, so the whole object header is
        // compared and an offset wrong by one byte is noticed.
        EXPECT_EQ(std::to_string(n) + " 0 obj\n", pdf.substr(offset, std::to_string(n).size() + 7));
        EXPECT_EQ(" 00000 n \n", entry.substr(10));
    }
    EXPECT_NE(std::string::npos, pdf.find("trailer\n<<\n/Size 7\n/Root 1 0 R\n/Info 6 0 R\n"));
    // The back reference requires both halves of the identifier to be the same 32 digits, as in a
    // file that has not been updated since it was made.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("/ID \\[<([0-9A-F]{32})> <\\1>\\]\n>>\nstartxref\n")));
    EXPECT_NE(std::string::npos,
              pdf.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n", xref));
    EXPECT_NE(std::string::npos, check(pdf).find("No syntax or stream encoding errors found"));
}

TEST_F(zpdfDocumentFiles, FileStandardOutputAndMemoryGiveTheSameBytes)
{
    // The three documents can match only if nothing depends on the moment or the user, so the test
    // mode, time stamp and author are pinned here. The page is left open for zpdf_finalizeAll() to
    // finish.
    auto build = [](_zpdf_doc* doc) {
        zpdf_setDevTest(doc, 1);
        zpdf_setCreationTimeStamp(doc, 1706745599);
        zpdf_setAuthor(doc, "Fixed Author");
        zpdf_pageInit(doc, 1, 0, letter, letter);
        zpdf_comments(doc, "0 0 m 10 10 l S\n");
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
    };
    _zpdf_doc* memory = zpdf_open(0, nullptr);
    zpdf_init(memory);
    build(memory);
    const std::string expected = zpdfMemoryPDF(memory);
    zpdf_close(memory);

    _zpdf_doc* file = zpdf_open(0, nullptr);
    zpdf_setOutputFilename(file, path("file.pdf").c_str());
    // This run also keeps page contents in temporary files, so it compares that route with
    // contents held in memory. The temporary path is put directly in front of the file names,
    // which is why it ends in a slash.
    zpdf_useContentMemStream(file, 0);
    zpdf_setTemporaryPath(file, (std::string(dir) + "/").c_str());
    zpdf_init(file);
    build(file);
    zpdf_close(file);
    EXPECT_EQ(expected, vmrReadFile(path("file.pdf")));

    // Output the test program has buffered must leave before descriptor 1 is redirected, or it
    // would end up inside the PDF.
    fflush(stdout);
    // The copy keeps the real standard output alive while descriptor 1 points to the file; it is
    // put back after the document is closed and before the file is read.
    int saved = dup(STDOUT_FILENO);
    int fd = open(path("stdout.pdf").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    _zpdf_doc* out = zpdf_open(0, nullptr);
    zpdf_setOutputFilename(out, "-");
    zpdf_init(out);
    build(out);
    zpdf_close(out);
    EXPECT_NE(-1, fcntl(STDOUT_FILENO, F_GETFD)); // standard output stays open
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(expected, vmrReadFile(path("stdout.pdf")));
    // No temporary content file is left behind.
    EXPECT_EQ("", zpdfRun("ls " + std::string(dir) + " | grep _zpdf"));
}

TEST(zpdfDocument, DefaultLimitsOnPagesAndObjects)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_init(doc);
    // The default of 100 pages allows the numbers 1 to 99, because the limit itself is already
    // refused.
    EXPECT_EQ(0, zpdf_pageInit(doc, 99, 0, letter, letter));
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, zpdf_pageInit(doc, 100, 0, letter, letter));
    EXPECT_EQ(-1, zpdf_pageInit(doc, 0, 0, letter, letter));
    EXPECT_EQ("zorPDFLib: Too many pages: 100. Increase limit by zpdf_open().\n"
              "zorPDFLib: Page number must be 1 or greater.\n",
              testing::internal::GetCapturedStderr());
    zpdf_close(doc);

    // The first limit is for pages and the last for objects. Ten objects are rejected outright,
    // although one page needs six, and nothing is written, not even the header.
    _zpdf_limits limits = {0, 0, 0, 0, 10};
    doc = zpdf_open(0, &limits);
    EXPECT_EQ(100, doc->maxPages); // 0 takes the default
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    testing::internal::CaptureStderr();
    EXPECT_GT(0, zpdf_finalizeAll(doc));
    EXPECT_EQ("zorPDFLib: Very less Objects specified for this PDF: 10. Increase limit by zpdf_open().\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("", zpdfMemoryPDF(doc));
    zpdf_close(doc);

    limits.maxObjects = 11; // room for numbers 1 to 10: one page needs 6
    doc = zpdf_open(0, &limits);
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    zpdf_close(doc);

    // Four pages need 3 + 2 * 4 + 1 = 12 objects, while a limit of 12 has room for the numbers 1
    // to 11. The report says 13 because entry 0 counts too.
    limits.maxObjects = 12;
    doc = zpdf_open(0, &limits);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    // The list of caught reports is shared by the tests that use this handler, so it is emptied
    // before use.
    zpdfCaught().clear();
    zpdf_init(doc);
    for (int p = 1; p <= 4; ++p)
        zpdf_pageInit(doc, p, 0, letter, letter);
    EXPECT_GT(0, zpdf_finalizeAll(doc));
    EXPECT_EQ("1 zorPDFLib: Too many Objects in this PDF: 13. Increase limit by zpdf_open()",
              zpdfCaught().back());
    // The shortage shows up only while objects are being written, so the header is already there,
    // unlike with the limit of 10 above.
    EXPECT_EQ(0u, zpdfMemoryPDF(doc).find("%PDF-1.1\n"));
    zpdf_close(doc);
}

TEST(zpdfDocument, PagesGoInNumberOrderWithoutGaps)
{
    // Page 3 is begun before page 2, yet the objects are numbered by page. In the second document
    // page 4 does not exist and takes no number: page 5 simply follows as object 10.
    std::string pdf = writeInMemory({1, 3, 2});
    EXPECT_EQ("<<\n/Type /Pages\n/Count 3\n/Kids [ 4 0 R 6 0 R 8 0 R ]\n>>\n", objectBody(pdf, 2));
    pdf = writeInMemory({1, 2, 3, 5});
    EXPECT_NE(std::string::npos, objectBody(pdf, 2).find("/Count 4\n/Kids [ 4 0 R 6 0 R 8 0 R 10 0 R ]"));
}

TEST(zpdfDocument, RotationTransitionAndViewerPreferences)
{
    // The codes are not multiples of a quarter turn: 1 turns by 270 degrees and 2 by 90. A code
    // outside 1 to 3 gives no rotation.
    const struct {
        int code, degrees;
    } rotations[] = {{1, 270}, {2, 90}, {3, 180}, {0, 0}, {4, 0}};
    for (const auto& r : rotations) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, r.code, letter, letter);
        zpdf_finalizeAll(doc);
        EXPECT_NE(std::string::npos,
                  objectBody(zpdfMemoryPDF(doc), 4).find("/Rotate " + std::to_string(r.degrees) + "\n"));
        zpdf_close(doc);
    }

    // The same arguments are passed for every style, and a style writes just the entries that
    // apply to it: a box has a motion but no /Dm, a wipe has a direction. Styles outside 1 to 6
    // become /R, without a duration.
    const struct {
        int style;
        const char* text;
    } transitions[] = {
        {1, "/S /Split /D 1.500 /Dm /H /M /I"}, {2, "/S /Blinds /D 1.500 /Dm /H"},
        {3, "/S /Box /D 1.500 /M /I"},         {4, "/S /Wipe /D 1.500 /Di 90.00"},
        {5, "/S /Dissolve /D 1.500"},          {6, "/S /Glitter /D 1.500 /Di 90.00"},
        {0, "/S /R"},                          {7, "/S /R"},
    };
    for (const auto& t : transitions) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        EXPECT_EQ(0, zpdf_setPageTransition(doc, t.style, 1, 1, 1.5f, 90.0f));
        // This is how long the page is shown, written as /Dur; the 1.5 given above is the length
        // of the transition and goes into /D.
        zpdf_setPageDuration(doc, 2.0f);
        zpdf_finalizeAll(doc);
        EXPECT_NE(std::string::npos, objectBody(zpdfMemoryPDF(doc), 4)
                                         .find(std::string("/Dur 2.000\n/Trans << ") + t.text + " >>\n"));
        zpdf_close(doc);
    }

    // In the first case the one field 0xF2 gives both the page mode and the mode used after
    // leaving full screen. In the second the value 3 writes no /PageMode at all. Entries that are
    // zero are left out, and so is the whole dictionary when it would be empty.
    const struct {
        _zpdf_viewer_preferences prefs;
        const char* catalog;
    } viewers[] = {
        {{0xF2, 0, 0, 0, 0, 0, 0, 0, 0},
         "/PageMode /FullScreen\n/ViewerPreferences <<\n/NonFullScreenPageMode /UseThumbs\n>>\n>>\n"},
        {{3, 0, 0, 0, 0, 0, 0, 4, 0}, "/PageLayout /SinglePage\n>>\n"},
        {{1, 1, 0, 0, 0, 1, 1, 0, 0},
         "/PageMode /UseOutlines\n/ViewerPreferences <<\n/HideToolbar true\n/CenterWindow true\n"
         "/DisplayDocTitle true\n>>\n>>\n"},
    };
    for (const auto& v : viewers) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_init(doc);
        zpdf_setViewerPreferences(doc, &v.prefs);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        zpdf_finalizeAll(doc);
        EXPECT_EQ(std::string("<<\n/Type /Catalog\n/Pages 2 0 R\n") + v.catalog,
                  objectBody(zpdfMemoryPDF(doc), 1));
        // Showing the title raises the version to 1.4, the first PDF version with that entry; the
        // other preferences leave it at 1.1.
        EXPECT_EQ(v.prefs.displayDocTitle ? 4 : 1, doc->pdfMinorVersion);
        zpdf_close(doc);
    }
}

TEST_F(zpdfDocumentFiles, StringsCannotBreakTheFile)
{
    std::string pdf = writeInMemory({1}, [](_zpdf_doc* doc) {
        // An unescaped parenthesis would end the string early and turn the rest into an entry of
        // the dictionary. The title, subject and language are given such characters to show that
        // they stay inside their strings.
        zpdf_setTitle(doc, "x) /Evil (y");
        zpdf_setSubject(doc, "a(b)c\\d");
        zpdf_setKeywords(doc, "");
        // A comment ends with its line, so the text after the line break needs a percent sign of
        // its own or it would be read as part of the file.
        zpdf_addDocumentComment(doc, "first\nsecond");
        zpdf_addPageComment(doc, std::string(9000, 'c').c_str(), 0);
        zpdf_generatePDFUA(doc, 1, 1, 0, 0, 0, 0);
        zpdf_setLanguage(doc, "en) /X (");
    });
    const std::string info = objectBody(pdf, 6);
    EXPECT_NE(std::string::npos, info.find("/Title (x\\) /Evil \\(y)\n"));
    EXPECT_NE(std::string::npos, info.find("/Subject (a\\(b\\)c\\\\d)\n"));
    EXPECT_NE(std::string::npos, info.find("/Keywords ()\n"));
    EXPECT_NE(std::string::npos, objectBody(pdf, 1).find("/Lang(en\\) /X \\()\n"));
    EXPECT_NE(std::string::npos, pdf.find("%first\n%second\ntrailer\n"));
    EXPECT_NE(std::string::npos, objectBody(pdf, 4).find("%" + std::string(9000, 'c') + "\n>>\n"));
    check(pdf);
    // check() has just written the document here, so pdfinfo can read the title back without
    // another copy.
    const std::string file = path("check.pdf");
    EXPECT_NE(std::string::npos, zpdfRun("pdfinfo " + file).find("Title:           x) /Evil (y\n"));
}

TEST(zpdfDocument, HexStringModeOnTheBodyAndTheContent)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_hexStringMode(doc, 1);
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    // The length is passed because the first byte is zero and would end an ordinary C string.
    _zpdf_WriteStringOnContentStream(doc, "\x00\x41", 2);
    EXPECT_EQ("<0041>", std::string(reinterpret_cast<char*>(doc->currentContentStream->buffer),
                                     doc->currentContentStream->length));
    const uint64_t before = doc->bytesWritten;
    char bytes[] = {0x00, 0x41};
    // Two bytes make four digits and two brackets, hence the six bytes added to the count.
    _zpdf_WriteStringOnPDFStream(doc, bytes, 2, 1, 0);
    EXPECT_EQ(before + 6, doc->bytesWritten);
    // Beginning the document and its page has put nothing into the output yet, so the string is
    // all there is; the header waits for zpdf_finalizeAll().
    EXPECT_EQ("<0041>", zpdfMemoryPDF(doc));
    _zpdf_WriteStringOnPDFStream(doc, bytes, 0, 1, 0); // nothing for nothing
    EXPECT_EQ(before + 6, doc->bytesWritten);
    zpdf_hexStringMode(doc, 0);
    // The literal form is (ab\(), again six bytes, which brings the total to 12.
    _zpdf_WriteLiteralStringOnPDFStream(doc, "ab(", 3);
    EXPECT_EQ(before + 12, doc->bytesWritten);
    zpdf_close(doc);
}

TEST(zpdfDocument, TestModeAndIdentifiers)
{
    const std::string plain = writeInMemory({1}, [](_zpdf_doc* doc) {
        doc->fileId[0] = 0; // the identifier is written whatever its first bytes
        doc->fileId[1] = 0;
    });
    EXPECT_NE(std::string::npos, plain.find("/ID [<0000"));
    EXPECT_NE(std::string::npos, plain.find("/CreationDate (D:"));
    EXPECT_NE(std::string::npos, plain.find("/Title (No Title)"));

    // The test mode leaves out the identifier, the creation date and the default title, so two
    // runs can give the same bytes.
    const std::string test = writeInMemory({1}, [](_zpdf_doc* doc) { zpdf_setDevTest(doc, 1); });
    EXPECT_EQ(std::string::npos, test.find("/ID"));
    EXPECT_EQ(std::string::npos, test.find("/CreationDate"));
    EXPECT_EQ(std::string::npos, test.find("/Title"));
    EXPECT_NE(std::string::npos, test.find("/Creator (A zorPDFLib program)"));

    _zpdf_doc* a = zpdf_open(0, nullptr);
    _zpdf_doc* b = zpdf_open(0, nullptr);
    zpdf_init(a);
    zpdf_init(b);
    // Documents opened one after the other get consecutive numbers, and the number is part of the
    // default names for output and content files.
    EXPECT_EQ(a->documentId + 1, b->documentId);
    zpdf_close(a);
    zpdf_close(b);
}

TEST(zpdfDocument, PageNumbersAreCheckedEverywhere)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdfCaught().clear();
    zpdf_init(doc);
    zpdf_pageInit(doc, 2, 0, letter, letter);
    zpdf_pageInit(doc, 3, 0, letter, letter);
    zpdf_comments(doc, "page3 ");
    // Beginning a page again keeps what is already on it. The texts written to pages 3 and 2 are
    // found separately in the finished file, which shows that each went to its own stream.
    EXPECT_EQ(0, zpdf_pageInit(doc, 2, 0, letter, letter)); // again: made current
    zpdf_comments(doc, "page2 ");
    const struct {
        int page, result;
        const char* report;
    } switches[] = {
        {2, 0, nullptr},
        {7, -1, "2 zorPDFLib: Cannot switch to page 7 because it has not been initialized"},
        {-4, -1, "2 zorPDFLib: Cannot switch to page -4 because it has not been initialized"},
        {1000000, -1, "2 zorPDFLib: Cannot switch to page 1000000 because it has not been initialized"},
        {3, 0, nullptr},
    };
    // The list ends on page 3, making it current for the finalising calls that follow, so the
    // order of the cases matters.
    for (const auto& s : switches) {
        zpdfCaught().clear();
        EXPECT_EQ(s.result, zpdf_setCurrentPage(doc, s.page)) << s.page;
        if (s.report != nullptr) {
            EXPECT_EQ(std::vector<std::string>{s.report}, zpdfCaught());
        }
    }
    EXPECT_EQ(0, zpdf_finalizePage(doc, 3));
    EXPECT_EQ(0, zpdf_finalizePage(doc, 3)); // twice changes nothing
    EXPECT_EQ(0, zpdf_setCurrentPage(doc, 3)); // the current page, even finalised
    zpdf_setCurrentPage(doc, 2);
    // Once another page is current, a finished page cannot be returned to. The result is -2, apart
    // from the -1 for a page that was never begun.
    EXPECT_EQ(-2, zpdf_setCurrentPage(doc, 3));
    EXPECT_EQ(-1, zpdf_finalizePage(doc, 0));
    // Number 101 is beyond the limit of the document and refused, while 50 is a possible page that
    // does not exist and is passed over.
    EXPECT_EQ(-1, zpdf_finalizePage(doc, 101));
    EXPECT_EQ(0, zpdf_finalizePage(doc, 50)); // never initialised: nothing
    EXPECT_EQ(-1, zpdf_pageInit(doc, 4, 0, "0 0 612", letter));
    // The box is copied between brackets into the page object, so it is accepted only as four
    // numbers; this one would close the bracket and add an entry.
    EXPECT_EQ(-1, zpdf_pageInit(doc, 4, 0, letter, "0 0 1 1] /Evil ["));
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    EXPECT_NE(std::string::npos, pdf.find("<</Length 6>>\nstream\npage2 \nendstream"));
    EXPECT_NE(std::string::npos, pdf.find("<</Length 6>>\nstream\npage3 \nendstream"));
    zpdfCaught().clear();
    EXPECT_EQ(-1, zpdf_finalizeAll(doc)); // a second call is refused
    EXPECT_EQ(std::vector<std::string>{"1 zorPDFLib: zpdf_finalizeAll() has already been called"},
              zpdfCaught());
    zpdf_close(doc);
}

TEST(zpdfDocument, NullDocumentsAndTexts)
{
    EXPECT_EQ(-1, zpdf_init(nullptr));
    EXPECT_EQ(-1, zpdf_pageInit(nullptr, 1, 0, letter, letter));
    EXPECT_EQ(-1, zpdf_setCurrentPage(nullptr, 1));
    EXPECT_EQ(-1, zpdf_finalizePage(nullptr, 1));
    EXPECT_EQ(-1, zpdf_finalizeAll(nullptr));
    zpdf_close(nullptr);
    EXPECT_EQ(nullptr, zpdf_getBufferForPDF(nullptr, nullptr));
    EXPECT_EQ(-1, zpdf_savePDFmemoryStreamToFile(nullptr, "x"));
    EXPECT_EQ(0, zpdf_comments(nullptr, "x"));

    _zpdf_doc* doc = zpdf_open(0, nullptr);
    // A null handler drops the reports, but the return values still tell of failures, as the null
    // page box shows.
    zpdf_setErrorHandler(doc, nullptr); // silenced, and still working
    zpdf_init(doc);
    // The refused call leaves page 1 unused, so beginning it again with proper boxes succeeds.
    EXPECT_EQ(-1, zpdf_pageInit(doc, 1, 0, nullptr, letter));
    EXPECT_EQ(0, zpdf_pageInit(doc, 1, 0, letter, letter));
    EXPECT_EQ(0, zpdf_comments(doc, nullptr));
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    int length = 0;
    EXPECT_NE(nullptr, zpdf_getBufferForPDF(doc, &length));
    EXPECT_LT(0, length);
    zpdf_close(doc);
}

TEST(zpdfDocument, FatalReportsFailTheDocument)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdfCaught().clear();
    EXPECT_EQ(0, zpdf_init(doc));
    // The second call does no more than report, but its code is negative, and that marks the
    // document as failed: zpdf_finalizeAll() fails later although the page itself was accepted.
    EXPECT_EQ(-1, zpdf_init(doc)); // not freshly opened any more
    EXPECT_EQ("-1 zorPDFLib: zpdf_open() has not been called.", zpdfCaught().back());
    zpdf_pageInit(doc, 1, 0, letter, letter);
    EXPECT_GT(0, zpdf_finalizeAll(doc));
    zpdf_close(doc);

    doc = zpdf_open(0, nullptr);
    testing::internal::CaptureStderr();
    // The default handler prints the text and returns even for a fatal code, so the program goes
    // on and has to notice the failure by the document's state.
    zpdf_Error(doc, -99, "m", "fatal %d", 1); // the default handler returns
    EXPECT_EQ("m: fatal 1.\n", testing::internal::GetCapturedStderr());
    testing::internal::CaptureStderr();
    // Without a module name the message is printed with no prefix.
    zpdf_Error(doc, 1, nullptr, "no module");
    EXPECT_EQ("no module.\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, doc->failed);
    zpdf_close(doc);
}

// Finished pages of a file hold no contents in memory: they wait in one
// spool (or in their temporary files) and come back byte for byte, in page
// order whatever order they were finished in.
TEST_F(zpdfDocumentFiles, FinishedPagesLeaveMemoryWithTheSameBytes)
{
    struct Case {
        const char* name;
        int compress;
        bool contentFiles;      // Flush: a temporary file per page
        const char* tempFolder; // null: the system's; "" this test's folder
        bool spooled;           // finished contents leave memory
    };
    // The two cases with content files are not spooled because their contents never stay in
    // memory. The last folder does not exist, so no spool can be opened and finished pages have to
    // remain in memory while the output is still right.
    const Case cases[] = {
        {"memory contents, system spool", 0, false, nullptr, true},
        {"compressed, spool in the folder", 1, false, "", true},
        {"content files", 0, true, "", false},
        {"compressed content files", 1, true, "", false},
        {"spool cannot be made", 0, false, "/nonexistent-folder/", false},
    };
    // Pages with more than one line also get text. Page 3 selects a second font, so its font list
    // differs from the one that pages 1 and 2 have in common.
    auto draw = [](_zpdf_doc* doc, int page, int lines) {
        if (lines > 1) {
            // Pages 1 and 2 use the same font, page 3 one more.
            zpdf_setFont(doc, "Helvetica", "WinAnsiEncoding", 0, 0, 0, 10, nullptr, nullptr);
            if (page == 3)
                zpdf_setFont(doc, "Courier", "WinAnsiEncoding", 0, 0, 0, 10, nullptr, nullptr);
            zpdf_beginText(doc, 0);
            zpdf_rawText(doc, "Page", 4, 72, 700, 0);
            zpdf_endText(doc);
        }
        for (int i = 0; i < lines; ++i)
            zpdf_comments(doc, (std::to_string(page) + " " + std::to_string(i) + " m 100 100 l S\n").c_str());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string expected;
        // The first run builds the document in memory and provides the expected bytes; the second
        // writes the same content to a file under the conditions of the case.
        for (int run = 0; run < 2; ++run) {
            const bool toFile = run == 1;
            _zpdf_doc* doc = zpdf_open(0, nullptr);
            zpdf_setDevTest(doc, 1);
            if (toFile) {
                zpdf_setOutputFilename(doc, path("pages.pdf").c_str());
                if (c.tempFolder != nullptr)
                    zpdf_setTemporaryPath(doc, *c.tempFolder != '\0' ? c.tempFolder
                                                                      : (std::string(dir) + "/").c_str());
                if (c.contentFiles)
                    zpdf_useContentMemStream(doc, 0);
            }
            zpdf_init(doc);
            zpdf_enableCompression(doc, c.compress);
            zpdf_setCreationTimeStamp(doc, 1706745599);
            zpdf_setAuthor(doc, "Fixed Author");
            // Page 2 is begun and finished first, page 4 stays empty (but
            // for content files: an empty one is written as an empty stream,
            // never compressed), page 3 is left open for the writer to finish.
            for (int page : {2, 1, 4, 3}) {
                ASSERT_EQ(0, zpdf_pageInit(doc, page, 0, letter, letter));
                // Pages 1, 2 and 3 get 40, 80 and 120 lines, so contents returned to the wrong
                // page would change the file.
                draw(doc, page, page != 4 ? 40 * page : c.contentFiles ? 1 : 0);
                if (page == 3)
                    break;
                zpdf_finalizePage(doc, page);
                const _zpdf_page_slot* slot = zpdfSlot(doc, page, false);
                ASSERT_NE(nullptr, slot);
                if (toFile && c.spooled) {
                    EXPECT_TRUE(slot->flags & ZPDF_PAGE_SPOOLED) << page;
                    // A spooled page may have given up its whole record. If it still has one,
                    // neither the plain nor the compressed contents may remain in it.
                    EXPECT_TRUE(slot->info == nullptr ||
                                (slot->info->contentStream == nullptr && slot->info->compressedContents == nullptr))
                        << page;
                } else {
                    EXPECT_FALSE(slot->flags & ZPDF_PAGE_SPOOLED) << page;
                }
            }
            if (toFile && !c.contentFiles && c.spooled) {
                // The finished text pages keep no record of their own: they
                // share one copy of their font list.
                const _zpdf_page_slot* first = zpdfSlot(doc, 1, false);
                const _zpdf_page_slot* second = zpdfSlot(doc, 2, false);
                EXPECT_EQ(nullptr, first->info);
                EXPECT_EQ(nullptr, second->info);
                EXPECT_NE(nullptr, first->resources);
                // The pointers themselves are compared: equal lists in separate copies would not
                // do.
                EXPECT_EQ(first->resources, second->resources);
            }
            EXPECT_EQ(0, zpdf_finalizeAll(doc));
            if (toFile) {
                EXPECT_EQ(nullptr, doc->contentSpool); // its disk space goes back with the pages written
                zpdf_close(doc);
                // The file is read after closing, when everything still buffered has reached it.
                EXPECT_EQ(expected, vmrReadFile(path("pages.pdf")));
            } else {
                expected = zpdfMemoryPDF(doc);
                zpdf_close(doc);
                // Checking the version made in memory is enough, since the file has to equal it
                // byte for byte.
                check(expected);
            }
        }
        EXPECT_EQ("", zpdfRun("ls " + std::string(dir) + " | grep _zpdf"));
    }
}

// A temporary folder that fills up keeps the pages it cannot take in
// memory: the file is whole, the same as one made in memory, and the pages
// spooled before the disk filled come back whole too.
TEST_F(zpdfDocumentFiles, PagesAFullSpoolCannotTakeStayInMemory)
{
    const std::string spool = path("spool");
    ASSERT_EQ(0, mkdir(spool.c_str(), 0755));
    // Mounting needs root, so other users do not even try, and a refused mount also skips the
    // test.
    if (geteuid() != 0 || std::system(("mount -t tmpfs -o size=8k tmpfs " + spool + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    // The destructor unmounts the folder even when an assertion leaves the test early, so that the
    // temporary folder can be removed afterwards. The object is made only once the mount has
    // succeeded.
    struct Unmount {
        std::string folder;
        ~Unmount() { std::system(("umount " + folder).c_str()); }
    } unmount{spool};
    std::string made[2];
    for (int run = 0; run < 2; ++run) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_setDevTest(doc, 1);
        if (run == 1) {
            // The PDF goes beside the small file system and not into it, so the spool is the one
            // file that runs out of space.
            zpdf_setOutputFilename(doc, path("pages.pdf").c_str());
            zpdf_setTemporaryPath(doc, (spool + "/").c_str());
        }
        zpdf_init(doc);
        zpdf_enableCompression(doc, 0);
        zpdf_setCreationTimeStamp(doc, 1706745599);
        // Some 3 KB a page, less than the spool's buffer: only a flush
        // meets the full disk.
        for (int page = 1; page <= 6; ++page) {
            ASSERT_EQ(0, zpdf_pageInit(doc, page, 0, letter, letter));
            // The lines have 18, 19 or 20 bytes depending on the digits of i: 10 * 18 + 90 * 19 +
            // 50 * 20 = 2890 bytes a page. Six pages come to 17340 bytes, about twice the 8 KB
            // available; compression is off so that they stay this large.
            for (int i = 0; i < 150; ++i)
                zpdf_comments(doc, (std::to_string(page) + " " + std::to_string(i) + " m 100 100 l S\n").c_str());
            zpdf_finalizePage(doc, page);
        }
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        if (run == 1) {
            zpdf_close(doc);
            made[1] = vmrReadFile(path("pages.pdf"));
        } else {
            made[0] = zpdfMemoryPDF(doc);
            zpdf_close(doc);
        }
    }
    // Comparing inside EXPECT_TRUE reports the two sizes on failure instead of printing both
    // files.
    EXPECT_TRUE(made[0] == made[1]) << made[1].size() << " bytes against " << made[0].size() << " made in memory";
    check(made[1]);
}

TEST_F(zpdfDocumentFiles, CompressedContentsAndVersion)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_init(doc);
    zpdf_enableCompression(doc, 1);
    // FlateDecode came with PDF 1.2, so turning compression on raises the version, and the header
    // written later shows it.
    EXPECT_EQ(2, doc->pdfMinorVersion);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    for (int i = 0; i < 100; ++i)
        zpdf_comments(doc, "0 0 m 100 100 l S\n");
    zpdf_pageInit(doc, 2, 0, letter, letter); // left open: finalised by the writer
    zpdf_comments(doc, "1 w\n");
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    zpdf_close(doc);
    EXPECT_EQ(0u, pdf.find("%PDF-1.2\n"));
    EXPECT_NE(std::string::npos, objectBody(pdf, 5).find("/Filter [/FlateDecode]\n>>\nstream\n"));
    check(pdf);

    doc = zpdf_open(0, nullptr);
    // With a compression filter of the caller's own, compression is still on, but the version
    // stays at 1.1.
    zpdf_setCompressionFilter(doc, "prog", "/Other");
    zpdf_enableCompression(doc, 1);
    EXPECT_EQ(1, doc->compress);
    EXPECT_EQ(1, doc->pdfMinorVersion);
    zpdf_close(doc);
}

TEST_F(zpdfDocumentFiles, OutputFilesAreOpenedSafely)
{
    zpdfCaught().clear();
    const std::string prefix = std::string(dir) + "/";
    char name[256];

    // Default output name: created for the owner only.
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdf_setOutputFilename(doc, ""); // file output without a name
    zpdf_setTemporaryPath(doc, prefix.c_str());
    // A fixed document number makes the names predictable. The output is the prefix, _zpdf, the
    // process number and -3, then .pdf; a content file ends in the page number instead, so page 2
    // has -3-2.
    zpdf_setDocumentID(doc, 3);
    zpdf_useContentMemStream(doc, 0);
    EXPECT_EQ(0, zpdf_init(doc));
    std::snprintf(name, sizeof name, "%s_zpdf%ld-3.pdf", prefix.c_str(), static_cast<long>(getpid()));
    EXPECT_STREQ(name, zpdf_getOutputFilename(doc));
    struct stat st;
    ASSERT_EQ(0, stat(name, &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    // A content file planted as a link is not followed.
    std::snprintf(name, sizeof name, "%s_zpdf%ld-3-2", prefix.c_str(), static_cast<long>(getpid()));
    // Opening the content file through the link would create the target. The call has to fail with
    // -2 instead, and the check below confirms that no target has appeared.
    ASSERT_EQ(0, symlink(path("target").c_str(), name));
    EXPECT_EQ(-2, zpdf_pageInit(doc, 2, 0, letter, letter));
    EXPECT_EQ(std::string("2 zorPDFLib: Cannot open ") + name + " as temporary content file",
              zpdfCaught().back());
    EXPECT_NE(0, access(path("target").c_str(), F_OK));
    // The report for page 2 has a positive code, so the document has not failed and can be
    // finished with page 1 alone.
    EXPECT_EQ(0, zpdf_pageInit(doc, 1, 0, letter, letter));
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    zpdf_close(doc);

    // A planted default output file is not written through.
    doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdf_setOutputFilename(doc, "");
    zpdf_setTemporaryPath(doc, prefix.c_str());
    // The same number in the same process gives the name the first document used. Its output is
    // still there and plays the planted file, so the exclusive open fails with "File exists".
    zpdf_setDocumentID(doc, 3);
    EXPECT_EQ(-1, zpdf_init(doc));
    std::snprintf(name, sizeof name, "%s_zpdf%ld-3.pdf", prefix.c_str(), static_cast<long>(getpid()));
    EXPECT_EQ(std::string("2 zorPDFLib: Cannot open ") + name + " for PDF output: File exists", zpdfCaught().back());
    zpdf_pageInit(doc, 1, 0, letter, letter);
    EXPECT_GT(0, zpdf_finalizeAll(doc));
    zpdf_close(doc);

    // A content file that went missing before the file was written.
    doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdf_setTemporaryPath(doc, prefix.c_str());
    zpdf_useContentMemStream(doc, 0);
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    zpdf_finalizePage(doc, 1);
    // The page is already finished and its contents exist only in this file. Without them the
    // document cannot be completed, so the report has a negative code and finalising fails.
    ASSERT_EQ(0, unlink(doc->contentFileName));
    EXPECT_GT(0, zpdf_finalizeAll(doc));
    EXPECT_EQ(std::string("-1 zorPDFLib: Cannot read temporary content file ") + doc->contentFileName,
              zpdfCaught().back());
    zpdf_close(doc);

    // A full disk.
    doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    // On Linux this device opens normally and refuses every write for lack of space, so the error
    // comes out when the document is finalised and not in zpdf_init().
    zpdf_setOutputFilename(doc, "/dev/full");
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    EXPECT_GT(0, zpdf_finalizeAll(doc));
    EXPECT_NE(std::string::npos, zpdfCaught().back().find("Cannot write /dev/full for PDF output"));
    zpdf_close(doc);
}

TEST_F(zpdfDocumentFiles, MemoryResultSavedToAFile)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    zpdf_finalizeAll(doc);
    EXPECT_EQ(0, zpdf_savePDFmemoryStreamToFile(doc, path("saved.pdf").c_str()));
    EXPECT_EQ(zpdfMemoryPDF(doc), vmrReadFile(path("saved.pdf")));
    zpdf_close(doc);

    doc = zpdf_open(0, nullptr);
    zpdf_setOutputFilename(doc, path("direct.pdf").c_str());
    int length = 7;
    // A document that writes to a file has no memory result. The length starts at 7 to show that
    // it is set to 0 together with the null pointer.
    EXPECT_EQ(nullptr, zpdf_getBufferForPDF(doc, &length));
    EXPECT_EQ(0, length);
    // Saving fails because there is nothing in memory, but the name is taken over as the
    // document's output name all the same.
    EXPECT_EQ(-1, zpdf_savePDFmemoryStreamToFile(doc, path("kept.pdf").c_str()));
    EXPECT_EQ(path("kept.pdf"), zpdf_getOutputFilename(doc));
    zpdf_close(doc);
}

TEST_F(zpdfDocumentFiles, BytesAlreadyWrittenArePatchedInPlace)
{
    const unsigned char id[] = {0xAB, 0x01};
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdf_init(doc);
    _zpdf_pdfWrite(doc, "<0000> tail");
    // Two bytes become four digits at positions 1 to 4, replacing the zeros and leaving the
    // brackets in place.
    EXPECT_EQ(0, _zpdf_pdfOverwriteHexString(doc, 1, id, 2));
    // The text is 11 bytes long, and two bytes from position 10 would end at 12. The patch is
    // refused as a whole, since patching must not lengthen the output.
    EXPECT_EQ(-1, _zpdf_pdfOverwrite(doc, 10, id, 2)); // beyond the bytes written
    EXPECT_EQ("<AB01> tail", zpdfMemoryPDF(doc));
    EXPECT_EQ(11u, doc->bytesWritten);
    zpdf_close(doc);

    doc = zpdf_open(0, nullptr);
    zpdf_setOutputFilename(doc, path("patched.pdf").c_str());
    zpdf_init(doc);
    _zpdf_pdfWrite(doc, "<0000> tail");
    EXPECT_EQ(0, _zpdf_pdfOverwriteHexString(doc, 1, id, 2));
    // After a patch in the middle of the file, writing has to carry on at the end. The mark must
    // appear after "tail" and not behind the patched digits.
    _zpdf_pdfWrite(doc, "!");
    zpdf_close(doc);
    EXPECT_EQ("<AB01> tail!", vmrReadFile(path("patched.pdf")));
    unsigned char* data = nullptr;
    uint64_t size = 0;
    // The function returns 1 with a buffer that the caller frees. The size is the 11 bytes first
    // written and the one added. An empty file counts as a failure and gives -1.
    EXPECT_EQ(1, _zpdf_readFile(path("patched.pdf").c_str(), &data, &size));
    EXPECT_EQ(12u, size);
    std::free(data);
    vmrWriteFile(path("empty"), {});
    EXPECT_EQ(-1, _zpdf_readFile(path("empty").c_str(), &data, &size));
}

TEST(zpdfDocument, LargeLimitsCostNothingUntilUsed)
{
    _zpdf_limits limits = {1000000, 0, 0, 0, 10000000};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    // One page touches a single chunk of the page table, and the object table has grown to seven
    // entries, the six objects and entry 0, whatever the limits allow.
    EXPECT_EQ(1, doc->pageChunkCount);
    EXPECT_EQ(7, doc->objectCapacity);
    zpdf_close(doc);
}

} // namespace
