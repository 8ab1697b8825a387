// IM image objects read into images made of cells: cell geometry and
// scan lines, placement, colour, scale to the page, shared cells, and
// raster data spilled beyond the cache size.

#include <gtest/gtest.h>

#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "zorCell.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorImImageParser.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLogStream.h"

namespace
{
// IM Image Input Descriptor: points per unit base, size, default cell
// size and colour (units base X and Y 0 unless given).
vmrBytes iid(unsigned xUnits, unsigned xSize, unsigned ySize, unsigned xCell = 0, unsigned yCell = 0,
             unsigned colour = 0x0008, unsigned base = 0)
{
    // Splits a value high byte first, the byte order of the stream: 2400 (0x0960) becomes 09 60.
    // Bits above the low 16 are dropped.
    auto u16 = [](unsigned v) { return vmrBytes{(unsigned char)(v >> 8), (unsigned char)v}; };
    // The values must stay in this order, as the descriptor is read by position: 12 fixed bytes, 2
    // of units base, 4 of units, 4 of size, 6 fixed, 4 of cell size, 2 fixed and 2 of colour, 36
    // in all.
    return vmrJoin({vmrHex("0000 0960 0960 0000 0000 0000"), {(unsigned char)base, (unsigned char)base}, u16(xUnits),
                    u16(xUnits), u16(xSize), u16(ySize), vmrHex("0000 0000 2D00"), u16(xCell), u16(yCell),
                    vmrHex("0001"), u16(colour)});
}

// The name is padded with blanks to eight EBCDIC characters, yet the tests expect plain "IMG1", so
// the parser has to drop the padding.
vmrBytes bii() { return vmrField(0xA87B, vmrEbcdic("IMG1    ")); }
vmrBytes eii() { return vmrField(0xA97B, vmrEbcdic("IMG1    ")); }
// One call is one raster field filled with a single value. Giving neighbouring fields different
// values shows where each one landed in the joined data.
vmrBytes ird(size_t n, unsigned char value) { return vmrField(0xEE7B, vmrBytes(n, value)); }

// Fixture that feeds hand-built fields to the pool's IM parser and keeps the resulting image.
// Parser and settings come from the singleton, so a test changes shared objects, not copies of its
// own.
class zorImImageParserTest : public vmrSharedStreamTest
{
protected:
    // Owned here and replaced by every parse; pointers taken from cells() belong to the image of
    // the last parse and should not be kept across the next one.
    std::unique_ptr<zorImageObject> image;

    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        // Spill files go into the same folder that leftOver() lists, so one that is not removed
        // shows up there.
        ini()->setTempPath(dir);
    }
    void TearDown() override
    {
        // Members are destroyed only after TearDown() has returned, so without this reset the
        // image would outlive what the base class takes down.
        image.reset();
        vmrSharedStreamTest::TearDown();
    }
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    zorImImageParser* parser() { return zorGlobalDSPool::getSingleton()->getImImageParser(); }

    // Parses the fields into image; the exception when one was thrown.
    zorException* parse(const std::vector<vmrBytes>& fields)
    {
        // Dropping the old image first means that a parse that throws leaves null here, not the
        // result of an earlier call.
        image.reset();
        vmrBytes joined;
        for (const vmrBytes& f : fields)
            joined.insert(joined.end(), f.begin(), f.end());
        feed(joined);
        zorLinkedList<zorImageObject>* list = nullptr;
        // The first getSFIBlock() reads the begin field and parse() takes it from there. Both run
        // inside the lambda, so an exception from either is caught and list stays null.
        zorException* e = vmrThrown([&] { list = parser()->parse(parser()->getSFIBlock()); });
        if (list != nullptr) {
            EXPECT_EQ(1, list->getCount());
            // The image moves to the fixture and only the list around it is deleted; the tests
            // rely on that delete leaving the image alone.
            image.reset(list->getFirst()->getInfo());
            delete list;
        }
        return e;
    }
    void parseOk(const std::vector<vmrBytes>& fields)
    {
        zorException* e = parse(fields);
        if (e != nullptr)
            ADD_FAILURE() << vmrMessageOf(e);
        ASSERT_NE(nullptr, image);
    }
    // Gives the cells in list order, or an empty vector when there is no image or no list, so that
    // cells().at(0) throws where a bare index would read past the end.
    std::vector<zorCell*> cells()
    {
        std::vector<zorCell*> out;
        if (image && image->getCellList() != nullptr)
            for (auto* n = image->getCellList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
                out.push_back(n->getInfo());
        return out;
    }
    std::vector<std::string> leftOver()
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir)) {
            // Skipping names that start with a dot removes the entries for the folder itself and
            // its parent, so an empty folder gives an empty vector.
            while (dirent* entry = readdir(d))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            closedir(d);
        }
        return names;
    }
};
} // namespace

TEST_F(zorImImageParserTest, RasterWithoutCellPositionIsOneCellOverTheImage)
{
    // A line of 100 one-bit points needs 12.5 bytes, rounded up to 13, and 13 x 50 lines gives the
    // 650 bytes sent in two halves.
    parseOk({bii(), vmrField(0xA67B, iid(2400, 100, 50)), ird(325, 0xAA), ird(325, 0xBB), eii()});
    EXPECT_STREQ("IMG1", image->getImgName());
    EXPECT_FALSE(image->isCelled());
    EXPECT_TRUE(image->isSimpleImage());
    EXPECT_FALSE(image->isInline());
    ASSERT_EQ(1u, cells().size());
    zorCell* cell = cells()[0];
    EXPECT_EQ(0.0f, cell->getAbsoluteXPos());
    EXPECT_EQ(100, cell->getCellSize().cx);
    EXPECT_EQ(50, cell->getCellSize().cy);
    ASSERT_EQ(650u, cell->getDataLength());
    // Offsets 324 and 325 are the last byte of the first field and the first byte of the second:
    // the halves must meet without a gap.
    EXPECT_EQ(0xAA, cell->getCellData()[324]);
    EXPECT_EQ(0xBB, cell->getCellData()[325]);
    EXPECT_EQ(13, cell->getScanLineWidth());
    EXPECT_EQ(52, cell->getScanLineCount()); // 650 x 8 / 100
    // The descriptor counts units per ten inches, so 2400 becomes 240 per inch.
    EXPECT_EQ(240, cell->getUnitsPerInch());
    // The one cell covers the image: its full size is the IID's.
    EXPECT_EQ(100, image->getFullImageWidth());
    EXPECT_EQ(50, image->getFullImageHeight());
}

TEST_F(zorImImageParserTest, CellPositionsMakeCellsInStreamOrder)
{
    std::string log = vmrOpenLog(path("run.log"), "2");
    // The first position is 0,0 with a fill rectangle of 0x80 x 0x40, or 128 x 64. The second is
    // at 64,32 with a 16 x 8 cell and stops before the fill sizes. Its two raster fields, 16 and 4
    // bytes, must end up in one cell of 20.
    parseOk({bii(), vmrField(0xA67B, iid(2400, 200, 100, 64, 32)),
             vmrField(0xAC7B, vmrHex("0000 0000 FFFF FFFF 0080 0040")), ird(256, 1),
             vmrField(0xAC7B, vmrHex("0040 0020 0010 0008")), ird(16, 2), ird(4, 3), eii()});
    // Closing the log before it is read makes sure that buffered lines have reached the file.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_TRUE(image->isCelled());
    EXPECT_FALSE(image->isSimpleImage());
    auto all = cells();
    ASSERT_EQ(2u, all.size());
    // X'FFFF' takes the default cell size; a larger fill rectangle tiles.
    EXPECT_EQ(64, all[0]->getCellSize().cx);
    EXPECT_EQ(32, all[0]->getCellSize().cy);
    EXPECT_EQ(128, all[0]->getFillRectWidth());
    EXPECT_TRUE(all[0]->hasToBeTiled());
    EXPECT_EQ(256u, all[0]->getDataLength());
    // Without fill sizes the fill rectangle is the cell.
    EXPECT_EQ(64.0f, all[1]->getAbsoluteXPos());
    EXPECT_EQ(32.0f, all[1]->getAbsoluteYPos());
    EXPECT_EQ(16, all[1]->getFillRectWidth());
    EXPECT_EQ(8, all[1]->getFillRectHeight());
    EXPECT_FALSE(all[1]->hasToBeTiled());
    EXPECT_EQ(20u, all[1]->getDataLength());
    // The full size is what the cells cover, the first over its fill
    // rectangle.
    EXPECT_EQ(128, image->getFullImageWidth());
    // The second cell ends at 64 + 16 = 80 and 32 + 8 = 40, inside the first one's 128 x 64, so it
    // adds nothing. The descriptor's 200 x 100 does not count here.
    EXPECT_EQ(64, image->getFullImageHeight());
    std::string text = vmrReadFile(log);
    // Missing fill sizes are logged as errors, but the parse goes on and the cell is kept.
    EXPECT_NE(std::string::npos, text.find("ERROR: XFilSize missing in IMAGE CELL POSITION: D3AC7B")) << text;
    EXPECT_NE(std::string::npos, text.find("ERROR: YFilSize missing in IMAGE CELL POSITION: D3AC7B")) << text;
    EXPECT_NE(std::string::npos, text.find("using default cell width   64 specified in IID")) << text;
}

TEST_F(zorImImageParserTest, CellWithoutWidthHasNoScanLines)
{
    // Raster data before any cell position of a celled image.
    parseOk({bii(), vmrField(0xA67B, iid(2400, 100, 50, 8, 8)), ird(10, 1), eii()});
    ASSERT_EQ(1u, cells().size());
    // The line count is data bits divided by cell width, so a width of 0 has to give 0 without
    // dividing. The 10 bytes are still kept.
    EXPECT_EQ(0, cells()[0]->getScanLineCount());
    EXPECT_EQ(0, cells()[0]->getScanLineWidth());
    EXPECT_EQ(10u, cells()[0]->getDataLength());
}

TEST_F(zorImImageParserTest, ColourAndDefaultColourHandOver)
{
    // Only colour 2 names a real colour: it becomes the foreground and replaces the caller's
    // default of 7. With 0xFF07 and 0xFFFF the foreground stays 0 and the 7 goes to the image and
    // back to the caller.
    struct {
        unsigned colour;
        long fore;             // image foreground after parse
        uint64_t handedBack;   // default colour the caller gets back
        uint64_t imageDefault; // image's presentation-process default
    } cases[] = {
        {0xFF07, 0, 7, 7},
        {0x0002, 2, 2, 0},
        {0xFFFF, 0, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        // This parser reads nothing itself. It only carries the default colour into parseFor() and
        // takes the resulting one back.
        zorImImageParser caller;
        caller.setPPDefColor(7);
        feed(vmrJoin({bii(), vmrField(0xA67B, iid(2400, 8, 1, 0, 0, c.colour)), eii()}));
        zorLinkedList<zorImageObject>* list = parser()->parseFor(&caller, parser()->getSFIBlock());
        ASSERT_NE(nullptr, list);
        image.reset(list->getFirst()->getInfo());
        delete list;
        EXPECT_EQ(c.fore, image->getForeColor());
        EXPECT_EQ(c.handedBack, caller.getPPDefColor());
        EXPECT_EQ(c.imageDefault, image->getPPDefColor());
    }
}

TEST_F(zorImImageParserTest, UnitsPerInchAndScaleToThePage)
{
    // The scale is page resolution over image units per inch, 480 / 240 = 2. It falls back to 1
    // when either value is 0, which also avoids a division by zero. For base 1, 945 / 10 x 2.54 is
    // about 240.
    struct {
        unsigned xUnits;
        unsigned base;
        unsigned short page;
        int unitsPerInch;
        float scale;
    } cases[] = {
        {2400, 0, 480, 240, 2.0f}, {2400, 0, 0, 240, 1.0f}, {2400, 0, 240, 240, 1.0f},
        {945, 1, 480, 240, 2.0f}, // 945 points per ten centimetres: 240 per inch
        {0, 0, 480, 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xUnits);
        parser()->setPageResolution(c.page);
        parseOk({bii(), vmrField(0xA67B, iid(c.xUnits, 8, 1, 0, 0, 8, c.base)), ird(1, 0), eii()});
        EXPECT_EQ(c.unitsPerInch, image->getUnitsPerInch());
        EXPECT_EQ(c.scale, image->getScale());
        ASSERT_EQ(1u, cells().size());
        EXPECT_EQ(c.scale, cells()[0]->getScale());
    }
    // The parser is shared through the pool, so the page resolution is put back to 0 to keep it
    // from scaling images parsed later.
    parser()->setPageResolution(0);
}

TEST_F(zorImImageParserTest, OutputControlPlacesAndTurns)
{
    // The offsets are signed three-byte values: FFFFF6 is -10 and 000064 is 100. 2D00 and 5A00
    // stand for 90 and 180 degrees, and the expected rotation of 270 is their sum.
    parseOk({bii(), vmrField(0xA77B, vmrHex("FFFFF6 000064 2D00 5A00 0000000000000000 03E8 03E8 FFFF")), eii()});
    EXPECT_EQ(-10.0f, image->getAbsoluteXPos()); // all three offset bytes count
    EXPECT_EQ(100.0f, image->getAbsoluteYPos());
    EXPECT_EQ(90, image->getIAxisRot());
    EXPECT_EQ(180, image->getBAxisRot());
    EXPECT_EQ(270.0f, image->getRotation());
    EXPECT_EQ(0x03E8, image->getXmap());

    // Cut short: the missing values read as 0.
    parseOk({bii(), vmrField(0xA77B, vmrHex("000010 0000")), eii()});
    // The five bytes hold a whole X offset, 0x10 = 16, and two of the three bytes of Y; the
    // rotation is missing altogether.
    EXPECT_EQ(16.0f, image->getAbsoluteXPos());
    EXPECT_EQ(0, image->getIAxisRot());
}

TEST_F(zorImImageParserTest, SharedCellsMatchOnTheirBytes)
{
    // Sharing is switched on by this key, with a parameter equal to the name the test objects
    // carry.
    ini()->setPrivateKey("ShareIMCells");
    ini()->setPKEYParam("IMG1");
    auto object = [](unsigned char value) {
        return std::vector<vmrBytes>{bii(), vmrField(0xA67B, iid(2400, 16, 2)), ird(4, value), eii()};
    };
    parseOk(object(1));
    // A shared cell holds no bytes of its own; they sit in the cell it refers to. That cell must
    // outlive the image, because the next parse drops the image and still has to find the same
    // pointer.
    zorCell* first = cells().at(0)->getRefCell();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, cells()[0]->getCellData());
    parseOk(object(1));
    EXPECT_EQ(first, cells().at(0)->getRefCell());
    parseOk(object(2)); // same sizes, other bytes: a cell of its own
    zorCell* other = cells().at(0)->getRefCell();
    ASSERT_NE(nullptr, other);
    EXPECT_NE(first, other);
    EXPECT_EQ(2, other->getCellData()[0]);
}

TEST_F(zorImImageParserTest, RasterSpillsBeyondTheCacheSizeAndIsRemoved)
{
    // The setting is in megabytes. The first field of 1000 bytes fits, the second brings the total
    // to 2000 and passes the limit, and the third follows after the spill.
    ini()->setImageMaxCacheSize(1.0f / 1024); // 1024 bytes
    parseOk({bii(), vmrField(0xA67B, iid(2400, 8, 3000)), ird(1000, 1), ird(1000, 2), ird(1000, 3), eii()});
    ASSERT_EQ(1u, cells().size());
    ASSERT_EQ(3000u, cells()[0]->getDataLength());
    EXPECT_EQ(1, cells()[0]->getCellData()[999]);
    EXPECT_EQ(3, cells()[0]->getCellData()[2999]);
    // The image is still alive here, so its data has to be back in memory and the file gone by the
    // time the parse returns.
    EXPECT_TRUE(leftOver().empty());

    // An input ending inside the object is an error and leaves no file.
    zorException* e = parse({bii(), vmrField(0xA67B, iid(2400, 8, 3000)), ird(2000, 1)});
    EXPECT_NE(nullptr, e);
    delete e;
    EXPECT_EQ(nullptr, image);
    EXPECT_TRUE(leftOver().empty());

    // A temporary path that cannot take the file is E098.
    ini()->setTempPath(path("missing").c_str());
    // The folder was never created, so opening the spill file fails. SetUp() sets a usable path
    // again for the next test.
    e = parse({bii(), ird(2000, 1), eii()});
    EXPECT_EQ(98, vmrCodeOf(e));
}
