// Raster image input: how the pages of an image file are grouped into
// documents by the file creation mode and the page limits, what each page's
// image objects hold (data passed through or decoded, size, place, name,
// resolution), the script's cuts, the page log and the errors of bad images.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vmrAnsweringScript.h"
#include "vmrTestSupport.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorRASTERDocumentParser.h"
#include "zorRasterPage.h"
#include "zorSFMethodsFactory.h"
#include "zorBufferStream.h"
#include "zorStream.h"
#include "../../../deplibs/zor/libimage/General/zorImgTIFFTestSupport.h"

namespace {

// Settings changed through this go to the one shared zorIni object, not to a copy, so they outlast
// the statement, and the loop pass, that made them.
zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

// What one call gave: the pages' parse ids and the status after it.
struct Call {
    // Empty when a document came back without pages, which differs from no document at all: the
    // latter adds no Call and ends the pull.
    std::vector<unsigned> pages;
    unsigned status;
    // EXPECT_EQ on whole vectors of calls needs this comparison, so both the grouping of pages and
    // the status after each step must match.
    bool operator==(const Call& o) const { return pages == o.pages && status == o.status; }
};

// GoogleTest finds this operator by the type of its argument and uses it to print a mismatch.
// Pages 1 and 2 with status 32 print as {1 2 | 32}, a document without pages as {| 16}.
std::ostream& operator<<(std::ostream& out, const Call& c)
{
    out << "{";
    for (unsigned p : c.pages)
        out << p << " ";
    return out << "| " << c.status << "}";
}

// Collects the pages through the document's own first/next walk, after building its page table.
// The pointers are not owned here: they serve as long as the document lives, so read what is
// needed before deleting it.
std::vector<zorPage*> pagesOf(zorDocument* document)
{
    std::vector<zorPage*> out;
    document->buildPageTable();
    for (zorPage* p = document->getFirstPage(); p != nullptr; p = document->getNextPage())
        out.push_back(p);
    return out;
}

// Keeps the order of the object list, which the tile test relies on when it compares by index.
// Graphic objects of other kinds are skipped, and a page that is no zorMedia or has no list gives
// an empty result, not a failure.
std::vector<zorImageObject*> imagesOf(zorPage* page)
{
    std::vector<zorImageObject*> out;
    zorMedia* media = dynamic_cast<zorMedia*>(page);
    if (media == nullptr || media->getObjectList() == nullptr)
        return out;
    for (zorNode<zorGraphicObject>* n = media->getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (auto* image = dynamic_cast<zorImageObject*>(n->getInfo()))
            out.push_back(image);
    return out;
}

class RasterParserTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini()->setQuiet(true);
    }

    // Pages of 16 x 8 + 8p 1-bit pels at 300 dpi in the compression, one
    // strip each unless rowsPerStrip says otherwise.
    std::string writeTiff(const std::string& name, int pages, int compression, uint32_t rowsPerStrip = 0)
    {
        const std::string file = path(name);
        // Page numbers p start at 0 here, so three pages are 8, 16 and 24 rows high. The closing 2
        // equals the bytes of one row: 16 pels of one bit.
        imgWriteTIFF(
            file, pages,
            [&](TIFF* tif, int p) {
                imgPageTags(tif, 16, 8 + 8 * p, 1, 1, PHOTOMETRIC_MINISWHITE, compression, rowsPerStrip);
                TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
                TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
                TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
            },
            [&](int p) {
                imgBytes rows(2 * (8 + 8 * p));
                // The pattern repeats after three bytes while a row has two, so neighbouring rows
                // differ: F0 0F, then 0F F0, then 0F 0F, then from the start again.
                for (size_t i = 0; i < rows.size(); ++i)
                    rows[i] = static_cast<unsigned char>(i % 3 == 0 ? 0xF0 : 0x0F);
                return rows;
            },
            2);
        return file;
    }

    // Every call until none comes back (at most limit); calls keeps those
    // made before an exception.
    std::vector<Call> pull(zorRASTERDocumentParser& parser, int limit = 10)
    {
        // The member is filled, not a local, because an exception from the parser would lose a
        // return value. Clearing it first keeps the calls of an earlier case out of this one.
        calls.clear();
        zorDocument* doc = parser.parseFirst(nullptr);
        // The limit keeps a parser that never returns null from looping for ever; the longest
        // sequence expected in these tests has four calls.
        while (doc != nullptr && static_cast<int>(calls.size()) < limit) {
            // The status must be taken before parseNext runs, as it describes the call that gave
            // this document.
            Call c{{}, parser.getParserStatus()};
            for (zorPage* p : pagesOf(doc))
                c.pages.push_back(p->getParseId());
            calls.push_back(c);
            // The caller owns each document. It is deleted before the next one is asked for, after
            // its page ids have been copied into the call.
            delete doc;
            doc = parser.parseNext(nullptr);
        }
        // Frees the document left over when the limit stopped the loop; after a normal end the
        // pointer is null and this does nothing.
        delete doc;
        return calls;
    }
    std::vector<Call> calls;

    // Makes a new parser for each file, so no parser state carries over between cases. Settings in
    // the ini have to be made before this is called.
    std::vector<Call> pullFile(const std::string& file)
    {
        zorRASTERDocumentParser parser;
        parser.setStreamType(zorStream::STREAM_FILE);
        parser.setFileName(file.c_str());
        return pull(parser);
    }
};

// The expected statuses show the rule: 2 means that parsing goes on, 32 that the input has ended,
// 16 that the last wanted page stopped it. With a page per call, the end comes as a further
// document without pages; with one document for the input, the end status arrives together with
// the pages.
TEST_F(RasterParserTest, PagesAreGroupedByModeAndLimits)
{
    const std::string file = writeTiff("three.tif", 3, COMPRESSION_CCITTFAX4);
    struct Case {
        const char* what;
        int mode;
        // A value of -1 sets no limit. Pages before the starting one still take a call each in the
        // page modes: starting at 3 gives two empty documents with status 2 and then page 3.
        int starting, ending;
        std::vector<Call> calls;
    } cases[] = {
        {"a page per call", zorIni::FCM_ALL, -1, -1, {{{1}, 2}, {{2}, 2}, {{3}, 2}, {{}, 32}}},
        {"one document", zorIni::FCM_DOC_INDEX, -1, -1, {{{1, 2, 3}, 32}}},
        {"a document per page", zorIni::FCM_PAGE, -1, -1, {{{1}, 2}, {{2}, 2}, {{3}, 2}, {{}, 32}}},
        {"from page 3", zorIni::FCM_ALL, 3, -1, {{{}, 2}, {{}, 2}, {{3}, 2}, {{}, 32}}},
        {"to page 2", zorIni::FCM_ALL, -1, 2, {{{1}, 2}, {{2}, 2}, {{}, 16}}},
        {"to page 2 in one", zorIni::FCM_DOC_INDEX, -1, 2, {{{1, 2}, 16}}},
        // A first page beyond the file still ends the input.
        {"from page 9", zorIni::FCM_ALL, 9, -1, {{{}, 2}, {{}, 2}, {{}, 2}, {{}, 32}}},
        {"from page 9 in one", zorIni::FCM_DOC_INDEX, 9, -1, {{{}, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ini()->setOPFileCreationMode(c.mode);
        // Immediate writing goes with the modes that give a page per call and is switched off
        // where the pages are to gather in one document.
        ini()->setImmediatePageWrite(c.mode != zorIni::FCM_DOC_INDEX);
        ini()->setStartPageId(c.starting);
        ini()->setEndPageId(c.ending);
        EXPECT_EQ(c.calls, pullFile(file));
    }
}

// Both ways of input must give the same calls as a two-page file would: a document for each page
// and then an empty one with status 32.
TEST_F(RasterParserTest, InputFromMemoryAndFromACallersStreamReadsTheSamePages)
{
    const std::string bytes = vmrReadFile(writeTiff("two.tif", 2, COMPRESSION_CCITTFAX4));
    // Declared ahead of the parsers and the stream, so the bytes outlive everything that is given
    // a pointer to them.
    std::vector<unsigned char> data(bytes.begin(), bytes.end());
    const std::vector<Call> expected = {{{1}, 2}, {{2}, 2}, {{}, 32}};
    {
        zorRASTERDocumentParser parser;
        parser.setStreamType(zorStream::STREAM_BUFFER);
        parser.setParseBuffer(data.data(), static_cast<long>(data.size()));
        EXPECT_EQ(expected, pull(parser));
        // Counts the pages of the input, not the calls: three documents came back, the last
        // without a page.
        EXPECT_EQ(2, parser.getPageCount());
    }
    // The stream lives on the stack and stays the caller's, so the parser must not delete it.
    // Being declared before the parser, it is also destroyed after it.
    zorBufferStream stream(data.data(), static_cast<long>(data.size()), true);
    zorRASTERDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_CALLER);
    parser.setStream(&stream);
    EXPECT_EQ(expected, pull(parser));
    // The stream's name names the input.
    EXPECT_STREQ(stream.getName(), parser.getFileName());
}

TEST_F(RasterParserTest, ImageObjectsHoldTheDataAsStoredWherePossible)
{
    // A colour picture for JPEG, a grey one (few enough colours for GIF and
    // PCX) for the others.
    imgWritePNM(path("pic.ppm"), 24, 16, true);
    imgWritePNM(path("pic.pgm"), 24, 16, false);
    const std::string grey = path("pic.pgm");
    // The commands are joined by &&, so the result is 0 just when each conversion worked. The test
    // needs cjpeg and the Netpbm tools on the path; without them it stops here instead of failing
    // later on a missing picture.
    ASSERT_EQ(0, std::system(("cjpeg -quality 90 " + path("pic.ppm") + " > " + path("pic.jpg") + " && pnmtopng " +
                              grey + " > " + path("pic.png") + " 2>/dev/null && ppmtobmp " + grey + " > " +
                              path("pic.bmp") + " 2>/dev/null && pamtogif " + grey + " > " + path("pic.gif") +
                              " 2>/dev/null && ppmtopcx " + grey + " > " + path("pic.pcx") + " 2>/dev/null")
                                 .c_str()));
    // An RGB page of JPEG data in one strip.
    const std::string jpegTiff = path("jpeg.tif");
    imgWriteTIFF(
        jpegTiff, 1,
        [](TIFF* tif, int) {
            imgPageTags(tif, 16, 16, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
        },
        [](int) { return imgBytes(16 * 16 * 3, 0x80); }, 16 * 3);
    // The same in two strips: the strips of one image cannot be passed on
    // as one stream, so the page is decoded.
    const std::string jpegStrips = path("jpeg2.tif");
    imgWriteTIFF(
        jpegStrips, 1,
        [](TIFF* tif, int) {
            // Eight rows per strip split the 16 rows into two strips; this argument is what sets
            // the page apart from the one before.
            imgPageTags(tif, 16, 16, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_JPEG, 8);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
        },
        [](int) { return imgBytes(16 * 16 * 3, 0x80); }, 16 * 3);
    struct Case {
        std::string file;
        // The checks below tell the kinds apart: 2 holds a JPEG stream, 3 a TIFF strip in its
        // stored encoding, 5 a decoded bitmap that starts with its header.
        int type;        // of the image object
        // Goes with the type: in these cases a decoded image has 0, while data passed through
        // keeps a code for its encoding, such as 3 for the G4 strip and 11 for the LZW strip.
        int compression; // of its description
        bool asStored;   // the data is the input's own encoded data
        // 0 leaves out the resolution checks, for the pictures made without a resolution set here.
        int xResolution; // per inch
        int width, height;
    } cases[] = {
        {writeTiff("g4.tif", 1, COMPRESSION_CCITTFAX4), 3, 3, true, 300, 16, 8},
        {writeTiff("lzw1.tif", 1, COMPRESSION_LZW), 3, 11, true, 300, 16, 8},
        {writeTiff("lzw2.tif", 1, COMPRESSION_LZW, 4), 5, 0, false, 300, 16, 8},
        {writeTiff("raw.tif", 1, COMPRESSION_NONE), 5, 0, false, 300, 16, 8},
        {writeTiff("g4strips.tif", 1, COMPRESSION_CCITTFAX4, 4), 5, 0, false, 300, 16, 8},
        {jpegTiff, 2, 9, true, 150, 16, 16},
        {jpegStrips, 5, 0, false, 150, 16, 16},
        {path("pic.jpg"), 2, 9, true, 0, 24, 16},
        {path("pic.png"), 5, 0, false, 0, 24, 16},
        {path("pic.bmp"), 5, 0, false, 0, 24, 16},
        {path("pic.gif"), 5, 0, false, 0, 24, 16},
        {path("pic.pcx"), 5, 0, false, 0, 24, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        zorRASTERDocumentParser parser;
        parser.setStreamType(zorStream::STREAM_FILE);
        parser.setFileName(c.file.c_str());
        // The smart pointer frees the document even when an ASSERT leaves the test early. The page
        // and image pointers taken below belong to this document and must not be used after it.
        std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
        ASSERT_NE(nullptr, doc);
        std::vector<zorPage*> pages = pagesOf(doc.get());
        ASSERT_EQ(1u, pages.size());
        auto* page = dynamic_cast<zorRasterPage*>(pages[0]);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(c.width, page->getWidth());
        EXPECT_EQ(c.height, page->getHeight());
        std::vector<zorImageObject*> images = imagesOf(page);
        ASSERT_EQ(1u, images.size());
        zorImageObject* image = images[0];
        EXPECT_EQ(c.type, image->getImageType());
        ASSERT_NE(nullptr, image->getIPImgInfo());
        EXPECT_EQ(c.compression, static_cast<int>(image->getIPImgInfo()->Compression));
        EXPECT_STREQ("00000001", image->getImgName());
        EXPECT_EQ(c.width, image->getXSize());
        EXPECT_EQ(c.height, image->getYSize());
        EXPECT_EQ(0, image->getAbsoluteXPos());
        EXPECT_EQ(0, image->getAbsoluteYPos());
        // For 300 dpi the resolution and the unit are both 3000, and the units per inch come back
        // as 300.
        if (c.xResolution > 0) {
            // Units and resolutions per ten inches.
            EXPECT_EQ(c.xResolution * 10, image->getXResol());
            EXPECT_EQ(c.xResolution * 10, image->getXUnit());
            EXPECT_EQ(c.xResolution, image->getUnitsPerInch());
        }
        // The length is passed because image data may contain zero bytes, at which a plain C
        // string would end.
        const std::string data(reinterpret_cast<const char*>(image->getImageBuffer()), image->getImageDataLength());
        const std::string input = vmrReadFile(c.file);
        // The order of the branches matters. A JPEG file and a TIFF page of JPEG data both have
        // type 2, but just the file can be compared whole; the TIFF page is checked for the FF D8
        // that begins a JPEG stream. For a bitmap the first byte is the low byte of the header's
        // size, 40.
        if (c.type == 2 && c.file.find(".jpg") != std::string::npos)
            EXPECT_EQ(input, data) << "a JPEG file is its own image";
        else if (c.asStored && c.type == 3)
            EXPECT_NE(std::string::npos, input.find(data)) << "the strip as stored";
        else if (c.type == 2)
            EXPECT_EQ(0, data.compare(0, 2, "\xFF\xD8")) << "one JPEG stream";
        else
            EXPECT_EQ(40, static_cast<unsigned char>(data[0])) << "a bitmap with its header";
    }
}

TEST_F(RasterParserTest, TilesArePlacedInRowsAndCutAtTheImageEdge)
{
    // 300 x 300 pels in tiles of 256: two columns and two rows, the last of
    // each 44 pels.
    const std::string file = path("tiled.tif");
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(nullptr, tif);
    imgPageTags(tif, 300, 300, 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
    // One byte per pel, so a tile is 65536 bytes. TIFF stores edge tiles at full size too, which
    // is why the same buffer serves for all four; the parser has to cut off what lies beyond pel
    // 300.
    imgBytes tile(256 * 256, 0x40);
    // Tiles are numbered along a row first and then downwards, so tile 1 lies to the right of tile
    // 0, matching the second expected place, 256, 0.
    for (uint32_t t = 0; t < 4; ++t)
        TIFFWriteEncodedTile(tif, t, tile.data(), static_cast<tmsize_t>(tile.size()));
    // Closing writes the page's directory to the file, so it has to come before the parser opens
    // it.
    TIFFClose(tif);

    zorRASTERDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_FILE);
    parser.setFileName(file.c_str());
    std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
    ASSERT_NE(nullptr, doc);
    std::vector<zorPage*> pages = pagesOf(doc.get());
    ASSERT_EQ(1u, pages.size());
    std::vector<zorImageObject*> images = imagesOf(pages[0]);
    struct Expected {
        const char* name;
        float x, y;
        int width, height;
    } expected[] = {
        {"00000001", 0, 0, 256, 256},
        {"00000002", 256, 0, 44, 256},
        {"00000003", 0, 256, 256, 44},
        {"00000004", 256, 256, 44, 44},
    };
    // Must stop the test on a wrong count, as the loop uses the index of each image in the table
    // of four.
    ASSERT_EQ(4u, images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(expected[i].name, images[i]->getImgName());
        EXPECT_EQ(expected[i].x, images[i]->getAbsoluteXPos());
        EXPECT_EQ(expected[i].y, images[i]->getAbsoluteYPos());
        EXPECT_EQ(expected[i].width, images[i]->getXSize());
        EXPECT_EQ(expected[i].height, images[i]->getYSize());
        EXPECT_EQ(expected[i].width, images[i]->getSize().cx);
        EXPECT_EQ(expected[i].height, images[i]->getSize().cy);
        EXPECT_EQ(5, images[i]->getImageType()) << "an LZW tile is decoded";
        // The bitmap holds the tile's part of the image, no more.
        ASSERT_GE(images[i]->getImageDataLength(), sizeof(tagBITMAPINFOHEADER));
        // The size check above makes sure that a whole header is there before the buffer is read
        // as one.
        const auto* header = reinterpret_cast<const tagBITMAPINFOHEADER*>(images[i]->getImageBuffer());
        EXPECT_EQ(expected[i].width, header->biWidth);
        // A bitmap stored from the top row down has a negative height, so the sign is ignored
        // here.
        EXPECT_EQ(expected[i].height, std::abs(header->biHeight));
        // Header, 256 palette entries of four bytes, then one byte per pel. Bitmap rows are padded
        // to multiples of four bytes, but 256 and 44 already are such multiples. The corner tile
        // has 40 + 1024 + 44 * 44 = 3000 bytes.
        EXPECT_EQ(sizeof(tagBITMAPINFOHEADER) + 4 * 256 + static_cast<size_t>(expected[i].width * expected[i].height),
                  images[i]->getImageDataLength());
    }
}

// Each case answers once for each of the four pages: 0 appends the page, 1 drops it, and the
// others also cut. Status 4 marks a document ended by the script, 32 the one ended by the input.
TEST_F(RasterParserTest, TheScriptCutsDocuments)
{
    const std::string file = writeTiff("four.tif", 4, COMPRESSION_CCITTFAX4);
    ini()->setOPFileCreationMode(zorIni::FCM_DOC_COLD);
    ini()->setImmediatePageWrite(false);
    struct Case {
        const char* what;
        // In the first case, page 1 with answer 2 has nothing to close and is appended, page 2
        // follows it, and the 2 for page 3 closes {1, 2} and opens {3, 4}. Pages dropped at the
        // start make no document of their own, so the case with 1, 1, 0, 1 gives the single
        // document {3}.
        std::vector<int> answers;
        // 0 skips nothing. With 2, the first document still comes back and counts as a call, but
        // without its page 1.
        int startingDocument;
        std::vector<Call> calls;
    } cases[] = {
        // 2 starts the next document with its page; on a first page it
        // appends.
        {"new document", {2, 0, 2, 0}, 0, {{{1, 2}, 4}, {{3, 4}, 32}}},
        // 3 drops the page and ends a document that has pages.
        {"skip and cut", {0, 3, 0, 0}, 0, {{{1}, 4}, {{3, 4}, 32}}},
        // 4 ends the document after the page; 6 is not a decision.
        {"end after", {4, 0, 0, 0}, 0, {{{1}, 4}, {{2, 3, 4}, 32}}},
        {"dropped", {1, 1, 0, 1}, 0, {{{3}, 32}}},
        // Documents before the first wanted one are read and emptied.
        {"from document 2", {0, 2, 0, 2}, 2, {{{}, 4}, {{2, 3}, 4}, {{4}, 32}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ini()->setStartDocumentID(c.startingDocument);
        // A new script for each case, so that the answers start from the first again. It is
        // declared before the parser, which holds its address, and so outlives it.
        vmrAnsweringScript script(c.answers);
        zorRASTERDocumentParser parser;
        parser.setStreamType(zorStream::STREAM_FILE);
        parser.setFileName(file.c_str());
        parser.setSFMethodsFactory(&script);
        EXPECT_EQ(c.calls, pull(parser));
        // The script must have seen as many documents as were handed back, the emptied one
        // included: three in the last case.
        EXPECT_EQ(static_cast<int>(c.calls.size()), script.documents);
    }
    // The ini is shared, so a starting document left at 2 would empty the first document of later
    // parses in the same process.
    ini()->setStartDocumentID(0);
}

TEST_F(RasterParserTest, ThePageDescriptionIsLogged)
{
    const std::string file = writeTiff("one.tif", 1, COMPRESSION_CCITTFAX4);
    vmrLogCapture log;
    // The log has to be open before the page is parsed, since the description is written during
    // parseFirst.
    log.open(dir, "raster.log");
    zorRASTERDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_FILE);
    parser.setFileName(file.c_str());
    // The document itself is not looked at; deleting it at once avoids a leak, and deleting null
    // would do no harm.
    delete parser.parseFirst(nullptr);
    const std::string text = log.written();
    // Each text is searched for on its own, so the order of the lines is not checked, but the
    // spaces that align the columns are. A failure prints the whole log.
    for (const char* line : {"Page 00000001 Information:", "==========================",
                             "Compression         :  G4", "Width               :  16",
                             "StripCount          :  1", "FillOrder           :  Left-to-Right"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\n" << text;
}

TEST_F(RasterParserTest, ImagesTheLibraryCannotReadEndInE013)
{
    imgWritePNM(path("pic.ppm"), 64, 64, true);
    ASSERT_EQ(0, std::system(("pnmtopng " + path("pic.ppm") + " > " + path("pic.png") + " 2>/dev/null").c_str()));
    const std::string png = vmrReadFile(path("pic.png"));
    // The first half keeps the PNG signature and the start of the file, so the error has to come
    // from the data that ends too early.
    vmrWriteFile(path("cut.png"), std::vector<unsigned char>(png.begin(), png.begin() + png.size() / 2));
    // Three G4 pages whose third page's data lies beyond the end of the
    // file, as in a file cut short.
    std::string three = vmrReadFile(writeTiff("three.tif", 3, COMPRESSION_CCITTFAX4));
    // Reads a little-endian 32-bit number. The casts to unsigned char stop bytes from 0x80 up
    // being sign-extended, and the top byte is widened before its shift so that it cannot overflow
    // an int.
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(three[at]) |
                                     static_cast<unsigned char>(three[at + 1]) << 8 |
                                     static_cast<unsigned char>(three[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<unsigned char>(three[at + 3])) << 24);
    };
    // A TIFF file starts with II when it is little-endian, which the offsets read and patched
    // below assume; on another byte order the test stops here.
    ASSERT_EQ('I', three[0]);
    // Byte 4 of the header holds the offset of the first page's directory.
    size_t ifd = u32(4);
    // A directory is a two-byte count, 12 bytes per entry and then the offset of the next
    // directory. With 10 entries that offset stands at ifd + 122. Two steps lead from the first
    // page to the third.
    for (int page = 0; page < 2; ++page)
        ifd = u32(ifd + 2 + 12 * (static_cast<unsigned char>(three[ifd]) | static_cast<unsigned char>(three[ifd + 1]) << 8));
    const int entries = static_cast<unsigned char>(three[ifd]) | static_cast<unsigned char>(three[ifd + 1]) << 8;
    bool patched = false;
    for (int i = 0; i < entries; ++i) {
        const size_t entry = ifd + 2 + 12 * static_cast<size_t>(i);
        // Tag 273 is StripOffsets. Its value field starts at byte 8 of the entry and holds the
        // offset itself because the page has one strip; with several it would point to a list of
        // offsets.
        if ((static_cast<unsigned char>(three[entry]) | static_cast<unsigned char>(three[entry + 1]) << 8) == 273) {
            three[entry + 8] = '\x00';
            three[entry + 9] = '\x00';
            three[entry + 10] = '\x00';
            three[entry + 11] = '\x40'; // 1 GiB into the file
            patched = true;
        }
    }
    // Without the patch the file would still be good, and the case below would fail for a
    // misleading reason.
    ASSERT_TRUE(patched);
    vmrWriteFile(path("cut.tif"), std::vector<unsigned char>(three.begin(), three.end()));
    // A JPEG cut inside its scan data: its header reads, its picture does
    // not end (djpeg: "Premature end of JPEG file").
    const std::string jpeg = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb64x64.jpg");
    vmrWriteFile(path("cut.jpg"), std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3));
    struct Case {
        std::string file;
        // Damage in a single-page picture shows on the first call, so nothing comes before it. In
        // the TIFF, pages 1 and 2 are intact and must be delivered before the third one throws.
        std::vector<Call> before; // the calls that gave documents
    } cases[] = {
        {path("cut.png"), {}},
        {path("cut.tif"), {{{1}, 2}, {{2}, 2}}},
        {path("cut.jpg"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        zorRASTERDocumentParser parser;
        parser.setStreamType(zorStream::STREAM_FILE);
        parser.setFileName(c.file.c_str());
        zorException* e = vmrThrown([&] { pull(parser); });
        ASSERT_NE(nullptr, e) << "read " << calls.size();
        // The exception left pull before it could return, so the comparison uses the member, which
        // still has the calls completed until then.
        EXPECT_EQ(c.before, calls);
        EXPECT_EQ(13, e->getErrorCode());
        const std::string message = vmrMessageOf(e);
        EXPECT_EQ(0u, message.find("E013: ")) << message;
        // Six characters for the prefix "E013: " and at most 511 for the text after it.
        EXPECT_LE(message.size(), 6u + 511u);
    }
}

} // namespace
