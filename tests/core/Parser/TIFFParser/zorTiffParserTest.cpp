// The TIFF page reader: one document of type 3 with a page per directory,
// the fields each page keeps, the page limits and the TIFF library's errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorTiffPage.h"
#include "zorTiffParser.h"
#include "../../../deplibs/zor/libimage/General/zorImgTIFFTestSupport.h"

namespace {

// The tags a directory is written with; a negative value leaves it out.
struct PageTags {
    int unit;
    float xResolution;
    float yResolution;
    // Width and height are unsigned, so the rule about negative values cannot apply to them and
    // each page writes both.
    uint32_t width;
    uint32_t height;
    int orientation;
};

// Tests write their TIFF into the fixture's temporary folder, parse it and compare the pages. The
// page limits are not held here but in the ini object of the singleton pool.
class TiffParserTest : public vmrTempDirTest
{
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    void TearDown() override
    {
        // The ini object belongs to the singleton pool rather than to the fixture, so both limits
        // are put back to 0, which the parser takes as no limit.
        ini()->setStartPageId(0);
        ini()->setEndPageId(0);
        vmrTempDirTest::TearDown();
    }

    // Writes one directory per entry, in the order given, and returns the file's path. The name is
    // fixed, so a second call in the same test would replace the first file.
    std::string writeTiff(const std::vector<PageTags>& pages)
    {
        const std::string file = path("in.tif");
        // Row length in bytes at one bit per pixel, rounded up: widths 16, 24 and 8 give 2, 3 and
        // 1, so widest becomes 3. One length is handed over for the whole file, hence the maximum.
        // Starting at 1 keeps it above zero for an empty list.
        int widest = 1;
        for (const PageTags& t : pages)
            widest = std::max(widest, static_cast<int>((t.width + 7) / 8));
        imgWriteTIFF(
            file, static_cast<int>(pages.size()),
            [&](TIFF* tif, int p) {
                const PageTags& t = pages[p];
                imgPageTags(tif, t.width, t.height, 1, 1, PHOTOMETRIC_MINISWHITE);
                // A skipped tag is absent from the directory, which makes the reader fall back on
                // its own default. RESUNIT_NONE is not negative and so is written.
                if (t.unit >= 0)
                    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, t.unit);
                if (t.xResolution >= 0)
                    TIFFSetField(tif, TIFFTAG_XRESOLUTION, t.xResolution);
                if (t.yResolution >= 0)
                    TIFFSetField(tif, TIFFTAG_YRESOLUTION, t.yResolution);
                if (t.orientation >= 0)
                    TIFFSetField(tif, TIFFTAG_ORIENTATION, t.orientation);
            },
            // Rows as long as the widest page's; each page reads its own part.
            [&](int p) { return imgBytes(widest * pages[p].height, 0); }, widest);
        return file;
    }

    // The pages' parse ids.
    static std::vector<unsigned> ids(zorDocument* document)
    {
        std::vector<unsigned> out;
        // The table is built before the walk. getNextPage takes no argument, so the position is
        // kept in the document and two walks over it cannot be interleaved.
        document->buildPageTable();
        for (zorPage* p = document->getFirstPage(); p != nullptr; p = document->getNextPage())
            out.push_back(p->getParseId());
        return out;
    }
};

TEST_F(TiffParserTest, EveryDirectoryIsOnePageWithItsFields)
{
    // The first page leaves out its orientation and the third both resolutions, so the defaults
    // are tested beside stored values. 299.7 is there to show what happens to a fraction.
    const std::vector<PageTags> pages = {
        {RESUNIT_INCH, 299.7f, 98.0f, 16, 8, -1},
        {RESUNIT_CENTIMETER, 118.0f, 118.0f, 24, 40, ORIENTATION_LEFTBOT},
        {RESUNIT_NONE, -1, -1, 8, 4, ORIENTATION_BOTRIGHT},
    };
    zorTiffParser parser;
    parser.setFileName(writeTiff(pages).c_str());
    std::unique_ptr<zorDocument> document(parser.parseFirst(nullptr));
    ASSERT_NE(nullptr, document);
    EXPECT_EQ(zorDocument::DOC_TIFF, document->getDocType());
    EXPECT_STREQ("in", document->getDocName());
    // 32 is the status once the last directory has been read. A document cut short by an ending
    // page gives 16 instead, as PageLimitsCutTheDocument shows.
    EXPECT_EQ(32u, parser.getParserStatus());
    // The whole file is one document, so there is no second one to fetch.
    EXPECT_EQ(nullptr, parser.parseNext(nullptr));

    struct Expected {
        int unit;
        // Resolutions are compared as whole numbers with the fraction dropped, not rounded: 299.7
        // is expected as 299.
        unsigned short x, y;
        // Width and height are expected as stored. The second page stays 24 by 40 even though its
        // orientation, 8, turns rows into columns.
        int width, height, orientation;
    } expected[] = {
        {2, 299, 98, 16, 8, 1},
        {3, 118, 118, 24, 40, 8},
        {2, 0, 0, 8, 4, 3}, // no absolute unit counts as inches; no resolution as 0
    };
    std::vector<zorTiffPage*> read;
    document->buildPageTable();
    // A page of another class would enter the list as null and fail the check inside the loop,
    // where the trace names its index.
    for (zorPage* p = document->getFirstPage(); p != nullptr; p = document->getNextPage())
        read.push_back(dynamic_cast<zorTiffPage*>(p));
    // This has to stop the test on a mismatch, because the loop uses the same index for expected,
    // which holds three entries.
    ASSERT_EQ(3u, read.size());
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, read[i]);
        EXPECT_EQ(expected[i].unit, read[i]->getResolutionUnit());
        EXPECT_EQ(expected[i].x, read[i]->getResolutionX());
        EXPECT_EQ(expected[i].y, read[i]->getResolutionY());
        EXPECT_EQ(expected[i].width, read[i]->getWidth());
        EXPECT_EQ(expected[i].height, read[i]->getHeight());
        EXPECT_EQ(expected[i].orientation, read[i]->getOrientation());
        // Page number and parse id both count from 1, while i counts from 0.
        EXPECT_EQ(static_cast<int>(i + 1), read[i]->getPageNumber());
        EXPECT_EQ(i + 1, read[i]->getParseId());
    }
}

// An orientation of 9 is outside the 1 to 8 that TIFF defines and is read as 1, with the rest of
// the page kept. The image is 8 pixels wide and 2 rows high at one bit per pixel, hence two data
// bytes and a strip byte count of 2 in tag 279.
TEST_F(TiffParserTest, AnOrientationBeyondEightIsTopLeft)
{
    // Written byte by byte: the TIFF library would not write orientation 9.
    const imgBytes file = imgTIFFFromFields(
        {{256, 3, {8}}, {257, 3, {2}}, {258, 3, {1}}, {259, 3, {1}}, {262, 3, {0}}, {273, 4, {0}, true},
         {274, 3, {9}}, {277, 3, {1}}, {278, 3, {2}}, {279, 4, {2}}},
        imgBytes{0x0F, 0xF0});
    imgWriteAll(path("nine.tif"), file);
    zorTiffParser parser;
    parser.setFileName(path("nine.tif").c_str());
    std::unique_ptr<zorDocument> document(parser.parseFirst(nullptr));
    ASSERT_NE(nullptr, document);
    document->buildPageTable();
    auto* page = dynamic_cast<zorTiffPage*>(document->getFirstPage());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(1, page->getOrientation());
    EXPECT_EQ(8, page->getWidth());
}

TEST_F(TiffParserTest, PageLimitsCutTheDocument)
{
    const std::vector<PageTags> pages(4, PageTags{RESUNIT_INCH, 200, 200, 8, 8, -1});
    const std::string file = writeTiff(pages);
    struct Case {
        // A limit of 0 means none: starting 2 with ending 0 keeps pages 2 to 4, and starting 0
        // with ending 2 keeps pages 1 and 2.
        int starting, ending;
        // Pages keep the ids they have in the file. After a start at page 2 the first id is 2, not
        // 1.
        std::vector<unsigned> pages;
        unsigned status;
    } cases[] = {
        {2, 0, {2, 3, 4}, 32},
        {0, 2, {1, 2}, 16},
        {2, 3, {2, 3}, 16},
    };
    for (const Case& c : cases) {
        // Joins both limits into one number for the failure message: starting 2 and ending 3 show
        // as 23.
        SCOPED_TRACE(c.starting * 10 + c.ending);
        ini()->setStartPageId(c.starting);
        ini()->setEndPageId(c.ending);
        // The limits are set before parsing, and each case gets a new parser so that no status or
        // position carries over.
        zorTiffParser parser;
        parser.setFileName(file.c_str());
        std::unique_ptr<zorDocument> document(parser.parseFirst(nullptr));
        ASSERT_NE(nullptr, document);
        EXPECT_EQ(c.pages, ids(document.get()));
        EXPECT_EQ(c.status, parser.getParserStatus());
    }
}

TEST_F(TiffParserTest, BadInputIsNamedAndGivesNoDocument)
{
    const std::string text = path("text.tif");
    const std::string plain = "plain text, no TIFF\n";
    vmrWriteFile(text, std::vector<unsigned char>(plain.begin(), plain.end()));
    // A TIFF header whose first directory lies beyond the file's end.
    const std::string broken = path("broken.tif");
    // Little-endian mark, the TIFF number 42, then the directory offset 0xF0, which is 240. The
    // file is padded to 24 bytes, so the offset points far outside it.
    std::vector<unsigned char> header = {'I', 'I', 42, 0, 0xF0, 0, 0, 0};
    header.resize(24, 0);
    vmrWriteFile(broken, header);
    struct Case {
        std::string file;
        int code;
        const char* text;
    } cases[] = {
        {text, 32, "E032: Input file ("},
        {broken, 30, "E030: Unable to read a TIFF header of "},
    };
    // Another user's process-wide handler is neither called nor replaced.
    static int othersCalled = 0;
    // A TIFFErrorHandler is a plain function pointer, and a lambda converts to one only without
    // captures. That is why the counter is static.
    const TIFFErrorHandler others = [](const char*, const char*, va_list) { ++othersCalled; };
    const TIFFErrorHandler before = TIFFSetErrorHandler(others);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        zorTiffParser parser;
        parser.setFileName(c.file.c_str());
        std::string console;
        zorException* e = nullptr;
        {
            vmrConsoleCapture capture;
            // Should parseFirst return a document instead of throwing, the delete frees it and the
            // null check below fails the test.
            e = vmrThrown([&] { delete parser.parseFirst(nullptr); });
            console = capture.text();
        }
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.code, e->getErrorCode());
        // Copied because the exception is deleted on the next line while the text is still needed
        // for the checks.
        const std::string message = e->getExceptionMessage();
        delete e;
        EXPECT_EQ(0u, message.find(c.text)) << message;
        // The error was handed out by the throw, and none may remain stored in the parser.
        EXPECT_EQ(nullptr, parser.getCurrentException());
        // A file the TIFF library cannot open shows the library's error
        // first, once.
        if (c.code == 30)
            EXPECT_EQ(1, zpdfCount(console, "E087: LibTIFF Error: \nFile Name: ")) << console;
    }
    // TIFFSetErrorHandler returns the handler it replaces, so one call both proves that others was
    // still installed and puts the earlier handler back.
    EXPECT_EQ(others, TIFFSetErrorHandler(before));
    EXPECT_EQ(0, othersCalled);
    // Without a file name nothing is read.
    zorTiffParser none;
    EXPECT_EQ(nullptr, none.parseFirst(nullptr));
}

// Packs its variable arguments into the va_list that the handler expects. The parser goes in as
// the second argument, which is how the handler finds the object that stores the error, and the
// TIFF handle stays null.
int raise(zorTiffParser* parser, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int rc = zorTiffParser::zorTiffParserErrorHandler(nullptr, parser, "TIFFReadDirectory", format, args);
    va_end(args);
    return rc;
}

TEST_F(TiffParserTest, OneLibraryErrorPerInput)
{
    zorTiffParser parser;
    raise(&parser, "Bad value %d", 7);
    zorException* first = parser.getCurrentException();
    ASSERT_NE(nullptr, first);
    // The third handler argument appears as the file name, and the formatted message gets a full
    // stop: "Bad value %d" with 7 becomes "Bad value 7."
    EXPECT_EQ(0u, std::string(first->getExceptionMessage())
                      .find("E087: LibTIFF Error: \nFile Name: TIFFReadDirectory\nLibTiffMsg: Bad value 7.\n"))
        << first->getExceptionMessage();
    raise(&parser, "Another %s", "one");
    // The same pointer shows that the second error was dropped and the first one kept.
    EXPECT_EQ(first, parser.getCurrentException());
    // A new input starts with none stored.
    parser.setCurrentException(nullptr);
    raise(&parser, "Third");
    EXPECT_NE(nullptr, parser.getCurrentException());
}

} // namespace
