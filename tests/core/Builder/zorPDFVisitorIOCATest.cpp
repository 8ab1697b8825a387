// The PDF engine's IOCA, IM raster and GOCA images: whole images passed
// through, trimmed and replicated ones, tiles as stencils, images and colour
// planes, cells as images or shared tiling patterns; read back with
// pdfimages, qpdf and pdftoppm.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "vmrApiTest.h"
#include "vmrTestSupport.h"
#include "zorCell.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImageSegment.h"
#include "zorIni.h"
#include "zorPDFVisitor.h"
#include "zorPtocaPage.h"
#include "zpdfTestSupport.h"
#include "../../deplibs/zor/libioca/General/iocaTestSupport.h"

namespace {

class PdfIocaTest : public vmrTempDirTest
{
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini()->setMemoryOutputStream(true);
        ini()->setPDFCompression(false);
        ini()->setAttribute("Color", "on", false);
        ini()->setAttribute("PKEY", "", false);
    }

    void TearDown() override
    {
        ini()->setAttribute("PKEY", "", false);
        ini()->setCMYKTORGB(false);
        ini()->setImageProcessFlags(uint64_t{7});
        vmrTempDirTest::TearDown();
    }

    // Pages of 8.5 x 11 inches at 240 units per inch; the file's bytes.
    std::string write(zorPDFVisitor& engine, int pages, const std::function<void(zorPDFVisitor&, int)>& draw)
    {
        zorDocument document("DOC", zorDocument::DOC_AFP);
        EXPECT_EQ(1, engine.initializeDoc(&document));
        for (int i = 0; i < pages; ++i) {
            zorPtocaPage page;
            page.setWidth(2040);
            page.setHeight(2640);
            page.setResolution(240);
            engine.initializePage(&page);
            engine.setCoordinateSystemAxisOrigin();
            draw(engine, i);
            engine.finalizePage();
        }
        engine.finalizeDoc();
        engine.cleanup();
        long length = engine.getOutputBufferLength();
        std::unique_ptr<char[]> bytes(engine.getOutputBuffer());
        return bytes ? std::string(bytes.get(), static_cast<size_t>(length)) : std::string();
    }

    std::string saved(const std::string& pdf, const std::string& name)
    {
        const std::string file = path(name);
        EXPECT_TRUE(vmrWriteFile(file, std::vector<unsigned char>(pdf.begin(), pdf.end())));
        return file;
    }

    // qpdf finds nothing to say about the file.
    void expectCleanQpdf(const std::string& file)
    {
        int status = 0;
        const std::string out = zpdfRun("qpdf --check " + file, &status);
        EXPECT_EQ(0, status) << out;
        EXPECT_EQ(std::string::npos, out.find("WARNING")) << out;
    }

    // The data rows of pdfimages -list (after its two header lines).
    static std::vector<std::string> listed(const std::string& file)
    {
        std::vector<std::string> rows;
        std::istringstream lines(zpdfRun("pdfimages -list " + file));
        std::string line;
        for (int n = 0; std::getline(lines, line); ++n)
            if (n >= 2 && !line.empty())
                rows.push_back(std::regex_replace(line, std::regex(" +"), " "));
        return rows;
    }

    // An IOCA image object over a segment, in an area of the given size
    // (object units at units per inch).
    static std::unique_ptr<zorImageObject> ioca(const Bytes& segment, const char* name, int units, tagSIZE area,
                                                unsigned char mapping)
    {
        auto image = std::make_unique<zorImageObject>();
        image->setImageType(zorImageObject::IMG_IOCA);
        image->setImgName(name);
        image->setUniqueImgName(name);
        image->setImageBuffer(segment.data(), segment.size());
        image->setUnitsPerInch(static_cast<unsigned short>(units));
        image->setXUnitsPerInch(static_cast<unsigned short>(units));
        image->setYUnitsPerInch(static_cast<unsigned short>(units));
        image->setFullImageSize(area);
        image->setMappingOption(mapping);
        return image;
    }

    // An IM raster image of one cell per entry, each at its own place.
    struct CellSpec {
        int x, y, width, height, fillWidth, fillHeight;
        Bytes data; // empty: none
    };
    static std::unique_ptr<zorImageObject> imRaster(const char* name, int units, const std::vector<CellSpec>& cells)
    {
        auto image = std::make_unique<zorImageObject>();
        image->setImageType(zorImageObject::IMG_IM);
        image->setImgName(name);
        image->setUniqueImgName(name);
        image->setUnitsPerInch(static_cast<unsigned short>(units));
        image->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
        image->setForeColor(0x0000FF); // red in the low byte
        for (const CellSpec& c : cells) {
            auto* cell = new zorCell();
            cell->setAbsoluteXPos(static_cast<float>(c.x));
            cell->setAbsoluteYPos(static_cast<float>(c.y));
            cell->setCellSize(tagSIZE{c.width, c.height});
            cell->setFillRectWidth(c.fillWidth);
            cell->setFillRectHeight(c.fillHeight);
            if (!c.data.empty()) {
                unsigned char* copy = new unsigned char[c.data.size()];
                std::copy(c.data.begin(), c.data.end(), copy);
                cell->setData(copy, c.data.size());
            }
            image->addCell(cell);
        }
        return image;
    }
};

// An IOCA segment of two G4 tiles side by side at x = 0 and 320, each the
// whole 320 x 240 test page; the second one with that page as its
// transparency mask when asked.
Bytes twoG4Tiles(const Bytes& g4, bool maskSecond)
{
    const Bytes length = {0xFE, 0x92, static_cast<unsigned char>(g4.size() >> 8), static_cast<unsigned char>(g4.size())};
    Bytes segment = iocaHex("70 00 91 01 FF 94 09 00 09 60 09 60 02 80 00 F0 FE BB 00 02 00 00");
    for (unsigned x : {0u, 320u}) {
        iocaAppend(segment, iocaHex("8C 00 B5 08 00 00"));
        iocaAppend(segment, {static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x), 0, 0, 0, 0});
        iocaAppend(segment, iocaHex("B6 09 00 00 01 40 00 00 00 F0 01 95 02 82 01 96 01 01"));
        iocaAppend(segment, length);
        iocaAppend(segment, g4);
        if (x == 320 && maskSecond) {
            iocaAppend(segment, iocaHex("8E 00 94 09 00 09 60 09 60 01 40 00 F0 95 02 82 01"));
            iocaAppend(segment, length);
            iocaAppend(segment, g4);
            iocaAppend(segment, iocaHex("8F 00"));
        }
        iocaAppend(segment, iocaHex("8D 00"));
    }
    iocaAppend(segment, iocaHex("93 00 71 00"));
    return segment;
}

// The error code of what fn throws, or 0; its message into *message.
template <typename Fn> int thrownCode(Fn fn, std::string* message = nullptr)
{
    try {
        fn();
    } catch (zorException* e) {
        int code = e->getErrorCode();
        if (message != nullptr && e->getExceptionMessage() != nullptr)
            *message = e->getExceptionMessage();
        delete e;
        return code;
    }
    return 0;
}

// How often a part occurs in a text.
int occurrences(const std::string& text, const std::string& part) { return zpdfCount(text, part); }

} // namespace

// A 1-bit and an 8-bit image pass through at their own depth and size; the
// 1-bit one decodes to the rows of the source; drawn on two pages, each is
// one image object.
TEST_F(PdfIocaTest, WholeImagesPassThroughAtTheirDepth)
{
    struct Case {
        const char* file;
        const char* row; // pdfimages -list: page num type width height color comp bpc
    } cases[] = {
        {"../ioca/fop-bw.afp", "stencil 30 16 - 1 1"},
        {"expected_resource.afp", "image 221 96 gray 1 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes segment = iocaSegmentOf(c.file);
        ASSERT_FALSE(segment.empty());
        zorPDFVisitor engine;
        const std::string pdf = write(engine, 2, [&](zorPDFVisitor& e, int) {
            auto image = ioca(segment, "IMG1", 240, tagSIZE{480, 240}, 0x60);
            e.writeImageObject(image.get());
        });
        const std::string file = saved(pdf, "whole.pdf");
        expectCleanQpdf(file);
        EXPECT_EQ(1, occurrences(pdf, "/Subtype /Image"));
        const std::vector<std::string> rows = listed(file);
        ASSERT_EQ(2u, rows.size()) << zpdfRun("pdfimages -list " + file);
        for (const std::string& row : rows)
            EXPECT_NE(std::string::npos, row.find(c.row)) << row;
    }

    // Drawn at its own size (30 x 16 points at 72 pixels an inch) and
    // rendered at 720 dots per inch, the centre of each pixel is the
    // source's, 1 black; the bits past the 30th pixel are FOP's filling.
    const Bytes segment = iocaSegmentOf("../ioca/fop-bw.afp");
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
        auto image = ioca(segment, "BW", 240, tagSIZE{100, 53}, 0x10);
        e.writeImageObject(image.get());
    });
    const std::string prefix = path("bw");
    zpdfRun("pdftoppm -gray -r 720 -x 0 -y 0 -W 300 -H 160 " + saved(pdf, "bw.pdf") + " " + prefix);
    const std::string pgm = vmrReadFile(prefix + "-1.pgm");
    const std::string head = "P5\n300 160\n255\n";
    ASSERT_EQ(head, pgm.substr(0, head.size()));
    // The segment's picture data (uncompressed, 4 bytes a row) is its last
    // 64 bytes before the end fields.
    const Bytes rows(segment.end() - 4 - 64, segment.end() - 4);
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool source = (rows[y * 4 + x / 8] & (0x80 >> (x % 8))) != 0;
            const bool drawn = static_cast<unsigned char>(pgm[head.size() + (y * 10 + 5) * 300 + x * 10 + 5]) < 128;
            wrong += source != drawn ? 1 : 0;
        }
    EXPECT_EQ(0, wrong);
}

// Replicate and trim repeats the image over its area as whole tiles; where
// the area ends inside a tile the right-edge cell closes each row. Position
// and trim without a trim size passes the image through, with one draws the
// trimmed part.
TEST_F(PdfIocaTest, ReplicatedAndTrimmedImages)
{
    // fop-bw.afp: 30 x 16 pixels at 72 per inch, 300 x 160 units at 720.
    const Bytes segment = iocaSegmentOf("../ioca/fop-bw.afp");
    struct Case {
        const char* what;
        unsigned char mapping;
        tagSIZE area;
        tagSIZE trim;
        int placements;
        std::vector<std::string> images; // width and height of each image, in order
    } cases[] = {
        {"3 x 2 tiles", 0x50, {900, 320}, {0, 0}, 6, {"30 16"}},
        {"2.5 x 2 tiles", 0x50, {750, 320}, {0, 0}, 6, {"30 16", "15 16"}},
        {"2.5 x 1.5 tiles", 0x50, {750, 240}, {0, 0}, 6, {"30 16", "15 16", "30 8", "15 8"}},
        {"trim size (0, 0)", 0x10, {300, 160}, {0, 0}, 1, {"30 16"}},
        {"trim size (10, 8)", 0x10, {300, 160}, {10, 8}, 1, {"10 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorPDFVisitor engine;
        const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
            auto image = ioca(segment, "REP", 720, c.area, c.mapping);
            image->setTrimSize(c.trim);
            e.writeImageObject(image.get());
        });
        const std::string file = saved(pdf, "rep.pdf");
        expectCleanQpdf(file);
        EXPECT_EQ(c.placements, occurrences(pdf, " Do"));
        std::vector<std::string> rows = listed(file);
        std::vector<std::string> sizes;
        for (const std::string& row : rows) {
            std::istringstream fields(row);
            std::string page, num, type, w, h;
            fields >> page >> num >> type >> w >> h;
            if (std::find(sizes.begin(), sizes.end(), w + " " + h) == sizes.end())
                sizes.push_back(w + " " + h);
        }
        EXPECT_EQ(c.images, sizes);
    }
}

// A bilevel tile replicated and trimmed over its area inks as the tile
// says: an 8 x 8 tile with a few pels set, over 2.5 x 2.5 tiles, darkens
// the area's pels that the tile's pattern (repeated from the area's top
// left corner and cut at its right and bottom edges) sets, and no others.
// The tile was placed as Group 4 data read as samples (noise, and its
// polarity turned), and its rows from the area's bottom upwards.
TEST_F(PdfIocaTest, ReplicatedBilevelTileInksAsTheTileSays)
{
    const char* rows[8] = {"10000001", "01000000", "00100000", "00011000",
                           "00001000", "00000100", "00000010", "10000001"};
    Bytes data;
    for (const char* row : rows) {
        unsigned char byte = 0;
        for (int x = 0; x < 8; ++x)
            byte = static_cast<unsigned char>(byte | (row[x] == '1' ? 0x80 >> x : 0));
        data.push_back(byte);
    }
    // 72 pels an inch: one pel a pixel at 72 dpi; the area is 200 units of
    // 720 an inch, 20 pels each way.
    const Bytes segment = iocaBilevelSegment(8, 8, 0x03, data, 720);
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
        auto image = ioca(segment, "REP", 720, tagSIZE{200, 200}, 0x50);
        e.writeImageObject(image.get());
    });
    const std::string file = saved(pdf, "tile.pdf");
    expectCleanQpdf(file);
    zpdfRun("pdftoppm -gray -r 72 -singlefile " + file + " " + path("tile"));
    const std::string pgm = vmrReadFile(path("tile") + ".pgm");
    const std::string head = "P5\n612 792\n255\n";
    ASSERT_EQ(head, pgm.substr(0, head.size()));
    int wrong = 0;
    std::string drawn;
    for (int y = 0; y < 24; ++y, drawn += '\n')
        for (int x = 0; x < 24; ++x) {
            const bool dark = static_cast<unsigned char>(pgm[head.size() + static_cast<size_t>(y) * 612 + x]) < 128;
            const bool inked = x < 20 && y < 20 && rows[y % 8][x % 8] == '1';
            // The renderer may spread an image's last row or column into
            // the next pel.
            wrong += dark != inked && x != 20 && y != 20 ? 1 : 0;
            drawn += dark ? '#' : '.';
        }
    EXPECT_EQ(0, wrong) << drawn;
}

// Replicated tiles beyond a few thousand placements fill their regions as
// coloured tiling patterns drawing the tile and the edge cells once: the
// page looks as it does with one placement a tile, just over the count.
TEST_F(PdfIocaTest, ManyReplicatedTilesFillAsPatterns)
{
    // fop-bw.afp: 30 x 16 pixels at 72 per inch, 300 x 160 units at 720;
    // 60.5 x 60.5 tiles are 3,721 placements, 70.5 x 70.5 tiles 5,111.
    const Bytes segment = iocaSegmentOf("../ioca/fop-bw.afp");
    struct Drawn {
        std::string pdf, pgm;
    };
    auto draw = [&](tagSIZE area, const char* name) {
        zorPDFVisitor engine;
        Drawn out;
        out.pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
            auto image = ioca(segment, "REP", 720, area, 0x50);
            e.writeImageObject(image.get());
        });
        const std::string file = saved(out.pdf, std::string(name) + ".pdf");
        expectCleanQpdf(file);
        zpdfRun("pdftoppm -gray -r 72 -singlefile " + file + " " + path(name));
        out.pgm = vmrReadFile(path(name) + ".pgm");
        return out;
    };
    const Drawn each = draw(tagSIZE{18150, 9680}, "each");
    const Drawn filled = draw(tagSIZE{21150, 11280}, "filled");
    EXPECT_EQ(3721, occurrences(each.pdf, " Do"));
    EXPECT_EQ(0, occurrences(each.pdf, "/PaintType 1"));
    // A pattern for the tiles, the right-edge column and the bottom row;
    // each draws its image once, and the corner is one placement.
    EXPECT_EQ(3, occurrences(filled.pdf, "/PaintType 1"));
    EXPECT_EQ(4, occurrences(filled.pdf, " Do"));
    EXPECT_LT(filled.pdf.size(), 20000u);
    const std::string head = "P5\n612 792\n255\n";
    ASSERT_EQ(head, each.pgm.substr(0, head.size()));
    ASSERT_EQ(head, filled.pgm.substr(0, head.size()));
    // The renderer may round a pattern cell's edge one pixel apart from a
    // placed image's: a pixel matches when one at most a pixel away in the
    // other drawing is as dark. A tile out of place or missing differs in
    // many thousands.
    const int w = 612, h = 792;
    auto darkAt = [&](const std::string& pgm, int x, int y) {
        return static_cast<unsigned char>(pgm[head.size() + static_cast<size_t>(y) * w + x]) < 128;
    };
    int differ = 0, dark = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool v = darkAt(filled.pgm, x, y);
            dark += darkAt(each.pgm, x, y) ? 1 : 0;
            bool near = false;
            for (const auto& d : {std::make_pair(0, 0), {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int xx = x + d.first, yy = y + d.second;
                near = near || (xx >= 0 && yy >= 0 && xx < w && yy < h && darkAt(each.pgm, xx, yy) == v);
            }
            differ += near ? 0 : 1;
        }
    EXPECT_GT(dark, w * h / 20) << "the tiles cover the page";
    EXPECT_LT(differ, w * h / 500);
}

// A tile of 16 x 2 pixels at 4,711 pixels per inch over its whole area
// would be millions of placements: filled as a pattern, the work is bounded
// by what the file holds (a few cells of at most 1,024 placements), and the
// file stays small and valid. The count is the judge, not the clock: a
// loaded machine makes any time limit a coin toss.
TEST_F(PdfIocaTest, TinyTileOverLargeAreaEndsQuickly)
{
    const Bytes segment = iocaHex("70 00 91 01 FF 94 09 00 B8 0B 0B B8 00 10 00 02 95 02 03 01 96 01 01 "
                                  "FE 92 00 04 01 4C 0F F0 93 01 00 00 71 00");
    for (tagSIZE area : {tagSIZE{600, 400}, tagSIZE{60000, 40000}}) {
        SCOPED_TRACE(area.cx);
        zorPDFVisitor engine;
        const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
            auto image = ioca(segment, "TINY", 240, area, 0x50);
            image->setXResol(2400);
            image->setYResol(2400);
            e.writeImageObject(image.get());
        });
        // Uncompressed, the cells of at most 1,024 placements each.
        EXPECT_LT(pdf.size(), 400000u);
        EXPECT_LT(occurrences(pdf, " Do"), 3 * 1024 + 2);
        EXPECT_GE(occurrences(pdf, "/PaintType 1"), 1);
        const std::string file = saved(pdf, "tiny.pdf");
        expectCleanQpdf(file);
        // The tiles fill the area's part of the page: dark pixels in every
        // row of it.
        int status = 0;
        const std::string out = zpdfRun("timeout 60 pdftoppm -gray -r 72 -singlefile " + file + " " + path("tiny"),
                                        &status);
        ASSERT_EQ(0, status) << out;
        const std::string pgm = vmrReadFile(path("tiny") + ".pgm");
        std::istringstream header(pgm);
        std::string magic;
        int w = 0, h = 0, max = 0;
        header >> magic >> w >> h >> max;
        ASSERT_EQ("P5", magic);
        const size_t pixels = pgm.size() - static_cast<size_t>(w) * h;
        int darkRows = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (static_cast<unsigned char>(pgm[pixels + static_cast<size_t>(y) * w + x]) < 128) {
                    ++darkRows;
                    break;
                }
        // 400 units at 240 per inch are 120 points; the larger area covers
        // the page.
        EXPECT_GE(darkRows, area.cy == 400 ? 110 : h - 2);
    }
}

// IM raster images cell by cell: a cell the size of its fill rectangle is
// an image under the image's name and its number, one image object for
// equal cells (under the first one's name); a cell repeated over a larger
// rectangle is an uncoloured tiling pattern, one per document for equal
// cells, stepping by the cell's own size; a cell without data is a
// rectangle in the image's colour.
TEST_F(PdfIocaTest, RasterCellsAreImagesPatternsOrRectangles)
{
    ini()->setAttribute("PKEY", "CELLS", false);
    // 8 x 8 pixels, only the top-left one black.
    Bytes dot(8, 0);
    dot[0] = 0x80;
    std::vector<std::string> names;
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 2, [&](zorPDFVisitor& e, int page) {
        // At 240 units per inch: the dot cell repeated over 80 x 80 units
        // (a hundred times), a plain cell, and one without data.
        auto image = imRaster(page == 0 ? "IM1" : "IM2", 240,
                              {{240, 240, 8, 8, 80, 80, dot},
                               {480, 240, 8, 8, 8, 8, dot},
                               {720, 240, 8, 8, 40, 20, {}}});
        image->setXocaOset(0);
        e.writeImageObject(image.get());
        _zpdf_doc* doc = e.getPDFDoc();
        for (int i = 0; i < doc->imageCount; ++i)
            if (doc->images[i]->lookupName != nullptr &&
                std::find(names.begin(), names.end(), doc->images[i]->lookupName) == names.end())
                names.push_back(doc->images[i]->lookupName);
    });
    const std::string file = saved(pdf, "cells.pdf");
    expectCleanQpdf(file);
    EXPECT_EQ((std::vector<std::string>{"IM1C002"}), names);
    EXPECT_EQ(1, occurrences(pdf, "/Subtype /Image"));
    // One pattern for the two equal cells, stepping 8 pixels at 240 per
    // inch: 2.4 points.
    EXPECT_EQ(1, occurrences(pdf, "/PatternType 1"));
    EXPECT_NE(std::string::npos, pdf.find("/XStep 2.4")) << pdf;
    // The rectangle without data in red, filled and stroked.
    EXPECT_NE(std::string::npos, pdf.find("1.0000 0.0000 0.0000 rg\n1.0000 w\n")) << pdf;

    // Rendered at 720 dots per inch (3 pixels a unit), the part from 230 to
    // 530 units: the replicated cell has its dot every 8 units from (240,
    // 240) on, for ten cells each way, and nothing between; the plain
    // cell's dot stands at (480, 240).
    const std::string prefix = path("cells");
    zpdfRun("pdftoppm -gray -r 720 -f 1 -l 1 -x 690 -y 690 -W 900 -H 300 " + file + " " + prefix);
    const std::string pgm = vmrReadFile(prefix + "-1.pgm");
    const std::string head = "P5\n900 300\n255\n";
    ASSERT_EQ(head, pgm.substr(0, head.size()));
    auto dark = [&](double ux, double uy) {
        const size_t at = head.size() + static_cast<size_t>(uy * 3 - 690) * 900 + static_cast<size_t>(ux * 3 - 690);
        return static_cast<unsigned char>(pgm[at]) < 128;
    };
    int dots = 0, between = 0;
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) {
            dots += dark(240.5 + 8 * i, 240.5 + 8 * j) ? 1 : 0;
            between += dark(244.5 + 8 * i, 244.5 + 8 * j) ? 1 : 0;
        }
    EXPECT_EQ(100, dots);
    EXPECT_EQ(0, between);
    EXPECT_TRUE(dark(480.5, 240.5));
    EXPECT_FALSE(dark(484.5, 244.5));
}

// A replicated cell off the step's grid still starts its first tile at its
// own corner: the dot of an 8 x 8 cell at (243, 245) units repeats from
// there.
TEST_F(PdfIocaTest, ReplicatedCellStartsAtItsCorner)
{
    ini()->setAttribute("PKEY", "CELLS", false);
    Bytes dot(8, 0);
    dot[0] = 0x80;
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
        auto image = imRaster("IMOFF", 240, {{243, 245, 8, 8, 80, 80, dot}});
        image->setXocaOset(0);
        e.writeImageObject(image.get());
    });
    const std::string file = saved(pdf, "offgrid.pdf");
    expectCleanQpdf(file);
    const std::string prefix = path("offgrid");
    zpdfRun("pdftoppm -gray -r 720 -f 1 -l 1 -x 690 -y 690 -W 300 -H 300 " + file + " " + prefix);
    const std::string pgm = vmrReadFile(prefix + "-1.pgm");
    const std::string head = "P5\n300 300\n255\n";
    ASSERT_EQ(head, pgm.substr(0, head.size()));
    auto dark = [&](double ux, double uy) {
        const size_t at = head.size() + static_cast<size_t>(uy * 3 - 690) * 300 + static_cast<size_t>(ux * 3 - 690);
        return static_cast<unsigned char>(pgm[at]) < 128;
    };
    int dots = 0, between = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            dots += dark(243.5 + 8 * i, 245.5 + 8 * j) ? 1 : 0;
            between += dark(247.5 + 8 * i, 249.5 + 8 * j) ? 1 : 0;
        }
    EXPECT_EQ(100, dots);
    EXPECT_EQ(0, between);
    EXPECT_FALSE(dark(240.5, 245.5)) << "nothing left of the cell";
}

// With "ENC_FLATE" a GOCA image goes in as its own rows: 13 pixels wide is
// 16 with the row's padding, at 16 / U inch.
TEST_F(PdfIocaTest, GocaImageWithFlateKeepsItsPaddedRows)
{
    ini()->setAttribute("PKEY", "ENC_FLATE", false);
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
        auto image = std::make_unique<zorImageObject>();
        image->setImageType(zorImageObject::IMG_GOCA);
        image->setImgName("GOCA1");
        image->setUniqueImgName("GOCA1");
        image->setUnitsPerInch(240);
        image->setFullImageSize(tagSIZE{13, 4});
        const Bytes rows = {0xFF, 0xF8, 0x80, 0x08, 0x80, 0x08, 0xFF, 0xF8};
        image->setImageBuffer(rows.data(), rows.size());
        e.writeImageObject(image.get());
    });
    const std::string file = saved(pdf, "goca.pdf");
    expectCleanQpdf(file);
    const std::vector<std::string> rows = listed(file);
    ASSERT_EQ(1u, rows.size());
    EXPECT_NE(std::string::npos, rows[0].find(" 16 4 ")) << rows[0];
    // 16 pixels at 240 per inch: 4.8 points wide, 1.2 high.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("4\\.8000 0\\.0000 0\\.0000 1\\.2000 0\\.0000 0\\.0000 cm"))) << pdf;
}

// A tiled G4 image of two tiles side by side, each the test page (320 x
// 240 at 240 per inch): a tile without a mask is a stencil in the fill
// colour and renders as the page; a tile with a mask is an image with it.
TEST_F(PdfIocaTest, G4TilesAreStencilsAtTheirPlaces)
{
    unsigned width = 0, height = 0;
    const Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    const Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    // The second tile has a transparency mask: the page again.
    const Bytes segment = twoG4Tiles(g4, true);
    zorPDFVisitor engine;
    const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
        auto image = ioca(segment, "TILED", 240, tagSIZE{640, 240}, 0x00);
        image->setTileCount(2);
        e.writeImageObject(image.get());
    });
    const std::string file = saved(pdf, "tiles.pdf");
    expectCleanQpdf(file);
    const std::vector<std::string> rows = listed(file);
    // The first tile a stencil; the masked one an image with its mask.
    ASSERT_EQ(3u, rows.size()) << zpdfRun("pdfimages -list " + file);
    EXPECT_NE(std::string::npos, rows[0].find("stencil 320 240 - 1 1")) << rows[0];
    EXPECT_NE(std::string::npos, rows[1].find("image 320 240 gray 1 1")) << rows[1];
    EXPECT_NE(std::string::npos, rows[2].find("mask 320 240 - 1 1")) << rows[2];
    EXPECT_EQ(1, occurrences(pdf, "/Mask "));

    const std::string prefix = path("tiles");
    // Rendered at 720 dots per inch, 3 pixels a unit: each pixel's centre.
    zpdfRun("pdftoppm -gray -r 720 -x 0 -y 0 -W 1920 -H 720 " + file + " " + prefix);
    const std::string pgm = vmrReadFile(prefix + "-1.pgm");
    const std::string head = "P5\n1920 720\n255\n";
    ASSERT_EQ(head, pgm.substr(0, head.size()));
    int wrong = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const bool black = (page[y * 40 + x / 8] & (0x80 >> (x % 8))) != 0;
            const bool dark = static_cast<unsigned char>(pgm[head.size() + (y * 3 + 1) * 1920 + x * 3 + 1]) < 128;
            if (black != dark)
                ++wrong;
        }
    EXPECT_EQ(0, wrong);
}

// A black-is-zero G4 tile is the same stencil inverted: rendered, each pixel
// is the opposite of the source bitmap's.
TEST_F(PdfIocaTest, BlackIsZeroG4TileIsInverted)
{
    unsigned width = 0, height = 0;
    const Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    const Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    const Bytes segment = twoG4Tiles(g4, false);
    struct Case {
        int photometric;
        bool inverted;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photometric);
        auto image = ioca(segment, "TILED", 240, tagSIZE{640, 240}, 0x00);
        image->setTileCount(2);
        // Our decoder reports white-is-zero tiles: the output description
        // is set as a black-is-zero tile would bring it.
        image->createOPImageForPDF();
        zorLinkedList<zorImageSegment>* segments = image->getOPImageSegmentList();
        ASSERT_NE(nullptr, segments);
        ASSERT_EQ(2, segments->getCount());
        for (zorNode<zorImageSegment>* n = segments->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
            ASSERT_NE(nullptr, n->getInfo()->getOPImgInfo());
            n->getInfo()->getOPImgInfo()->Photometric = c.photometric;
        }
        zorPDFVisitor engine;
        const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) { e.writeImageObject(image.get()); });
        const std::string file = saved(pdf, "bw" + std::to_string(c.photometric) + ".pdf");
        expectCleanQpdf(file);
        const std::vector<std::string> rows = listed(file);
        ASSERT_EQ(2u, rows.size());
        EXPECT_NE(std::string::npos, rows[0].find("stencil 320 240 - 1 1")) << rows[0];
        const std::string prefix = path("bw" + std::to_string(c.photometric));
        zpdfRun("pdftoppm -gray -r 720 -x 0 -y 0 -W 1920 -H 720 " + file + " " + prefix);
        const std::string pgm = vmrReadFile(prefix + "-1.pgm");
        const std::string head = "P5\n1920 720\n255\n";
        ASSERT_EQ(head, pgm.substr(0, head.size()));
        int wrong = 0;
        for (unsigned tile : {0u, 320u})
            for (unsigned y = 0; y < height; ++y)
                for (unsigned x = 0; x < width; ++x) {
                    const bool black = (page[y * 40 + x / 8] & (0x80 >> (x % 8))) != 0;
                    const size_t at = head.size() + (y * 3 + 1) * 1920 + (tile + x) * 3 + 1;
                    if ((black != c.inverted) != (static_cast<unsigned char>(pgm[at]) < 128))
                        ++wrong;
                }
        EXPECT_EQ(0, wrong);
    }
}

// bim.afp's tile of four JPEG bands: four separation planes multiplied over
// a white backing; one RGB JPEG with CMYKTORGB; in PDF/A-1b the RGB tile
// too, with no blend mode anywhere.
TEST_F(PdfIocaTest, CmykBandsAsPlanesOrRgb)
{
    const Bytes segment = iocaSegmentOf("bim.afp");
    struct Case {
        const char* what;
        bool cmykToRgb;
        bool pdfa;
        int separations; // planes drawn
        const char* listed; // what pdfimages -list shows of each image
        int images;
    } cases[] = {
        {"planes", false, false, 4, " jpeg ", 4},
        {"CMYKTORGB", true, false, 0, " rgb 3 8 jpeg ", 1},
        {"PDF/A-1b", false, true, 0, " rgb 3 8 jpeg ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ini()->setCMYKTORGB(c.cmykToRgb);
        zorPDFVisitor engine;
        const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
            if (c.pdfa)
                zpdf_generatePDFA(e.getPDFDoc(), 1, 1, 0, 0, 0, 0, 'B');
            // 1422 x 994 pixels at 240 an inch; the tile has half of it.
            auto image = ioca(segment, "BIM", 1440, tagSIZE{1422 * 6, 994 * 6}, 0x00);
            image->setXResol(2400);
            image->setYResol(2400);
            e.writeImageObject(image.get());
        });
        const std::string file = saved(pdf, "bim.pdf");
        expectCleanQpdf(file);
        const std::vector<std::string> rows = listed(file);
        EXPECT_EQ(static_cast<size_t>(c.images), rows.size());
        for (const std::string& row : rows)
            EXPECT_NE(std::string::npos, row.find(c.listed)) << row;
        int separations = 0;
        for (const char* colour : {"/Separation /Cyan", "/Separation /Magenta", "/Separation /Yellow",
                                   "/Separation /Black"})
            separations += pdf.find(colour) != std::string::npos ? 1 : 0;
        EXPECT_EQ(c.separations, separations);
        if (c.separations > 0) {
            EXPECT_NE(std::string::npos, pdf.find("/BM /Multiply"));
            EXPECT_NE(std::string::npos, pdf.find("/BM /Normal"));
            // The white backing is filled before the first plane.
            const size_t white = pdf.find("1.0000 g\n");
            ASSERT_NE(std::string::npos, white) << pdf.substr(0, 3000);
            EXPECT_LT(white, pdf.find(" Do"));
        } else {
            EXPECT_EQ(std::string::npos, pdf.find("/BM"));
        }
    }
}

// Sample images through the IOCA path (a 1-bit page segment's image and a
// formatter's bilevel resource); damaged image data ends with the image
// library's numbered error, never a crash; a depth no path draws is E019.
TEST_F(PdfIocaTest, SampleImagesAndBadData)
{
    struct Case {
        const char* file;
        const char* listed;
    } cases[] = {
        {"resource_name_match.afp", "stencil 608 200 - 1 1"},
        {"fop-image.afp", "stencil 16 8 - 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes segment = iocaSegmentOf(c.file);
        zorPDFVisitor engine;
        const std::string pdf = write(engine, 1, [&](zorPDFVisitor& e, int) {
            auto image = ioca(segment, "SAMPLE", 240, tagSIZE{480, 240}, 0x60);
            e.writeImageObject(image.get());
        });
        const std::string file = saved(pdf, "sample.pdf");
        expectCleanQpdf(file);
        const std::vector<std::string> rows = listed(file);
        ASSERT_EQ(1u, rows.size());
        EXPECT_NE(std::string::npos, rows[0].find(c.listed)) << rows[0];
    }

    const Bytes damaged = iocaSegmentOf("IPDSpan.afp");
    std::string message;
    zorPDFVisitor engine;
    write(engine, 1, [&](zorPDFVisitor& e, int) {
        auto image = ioca(damaged, "DAMAGED", 240, tagSIZE{480, 240}, 0x60);
        EXPECT_NE(0, thrownCode([&] { e.writeImageObject(image.get()); }, &message));
    });
    EXPECT_TRUE(std::regex_search(message, std::regex("^E0[0-9][0-9]: "))) << message;
}
