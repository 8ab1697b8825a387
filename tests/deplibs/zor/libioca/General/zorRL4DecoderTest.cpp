/*
 * Checks the RL4 decoder, first on its own and then through the whole library. A record holds a
 * two-byte row number, a two-byte length that counts the whole record, and runs coded in half
 * bytes that alternate between white and black, starting with white. The helpers turn a bitmap
 * into a set of pixel positions, so an expected result can be written as ranges of columns.
 */
#include "iocaTestSupport.h"
#include "zorIOCAInternal.h"
#include "zorImgRecords.h"

#include <set>

namespace {

tagBITMAPINFOHEADER header(int width, int height)
{
    tagBITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 1;
    return h;
}

// The set pixels of a one-bit bitmap, as row * width + column.
std::set<int> blackPixels(const Bytes& pixels, int width, int height)
{
    std::set<int> black;
    int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (pixels[static_cast<size_t>(y * rowBytes + x / 8)] & (0x80 >> (x % 8)))
                black.insert(y * width + x);
    return black;
}

// Both ends are included.
std::set<int> range(int row, int width, int from, int to)
{
    std::set<int> out;
    for (int x = from; x <= to; x++)
        out.insert(row * width + x);
    return out;
}

std::set<int> join(std::set<int> a, const std::set<int>& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

} // namespace

// Records and the pixels they set, one case per row.
TEST(zorRL4Decoder, RecordsSetTheirBlackRuns)
{
    // A half byte n from 0 to 7 is a run of n + 1, so 12 34 is white 2, black 3, white 4, black 5.
    // In the longer runs, the black run that follows marks where the white one ended. A second
    // record for a row adds to it: 01 sets columns 1 to 2 and 21 sets 3 to 4, so 1 to 4 are black.
    const struct {
        const char* name;
        const char* records;
        int width, height;
        std::set<int> black;
    } cases[] = {
        {"white 2, black 3, white 4, black 5", "00 05 00 06 12 34", 16, 8, join(range(5, 16, 2, 4), range(5, 16, 9, 13))},
        {"F E swaps the colours", "00 00 00 06 FE 12", 16, 1, range(0, 16, 0, 1)},
        {"passed-over pair", "00 00 00 06 F9 12", 16, 1, range(0, 16, 2, 4)},
        {"F F ends the line", "00 00 00 06 1F F3", 16, 1, {}},
        {"run of 12", "00 00 00 06 83 00", 16, 1, range(0, 16, 12, 12)},
        {"run of 347", "00 00 00 06 D1 20", 400, 1, range(0, 400, 347, 347)},
        {"run of 4681", "00 00 00 08 F0 00 00 FF", 4700, 1, range(0, 4700, 4681, 4681)},
        {"black run clipped at the row's end", "00 00 00 06 85 83", 16, 2, range(0, 16, 14, 15)},
        {"rows in any order, twice", "00 01 00 05 01 00 00 00 05 06 00 01 00 05 21", 8, 2,
         join(range(0, 8, 1, 7), range(1, 8, 1, 4))},
        {"row beyond the image", "00 09 00 05 01", 8, 2, {}},
        {"record of length 4 ends the data", "00 00 00 05 06 00 01 00 04 00 01 00 05 06", 8, 2, range(0, 8, 1, 7)},
        {"data ends in a record header", "00 00 00 05 06 00 01", 8, 2, range(0, 8, 1, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = iocaHex(c.records);
        tagBITMAPINFOHEADER h = header(c.width, c.height);
        // Starts as all white, because the expected sets rely on pixels outside the black runs
        // being zero.
        Bytes pixels(static_cast<size_t>((c.width + 7) / 8 * c.height), 0);
        EXPECT_EQ(0, decodeRL4(&h, data.data(), static_cast<int64_t>(data.size()), pixels.data()));
        EXPECT_EQ(c.black, blackPixels(pixels, c.width, c.height));
    }
}

TEST(zorRL4Decoder, InvalidArguments)
{
    tagBITMAPINFOHEADER h = header(8, 1);
    Bytes data = iocaHex("00 00 00 05 01");
    Bytes pixels(1, 0);
    // No data, no output buffer and no header are all refused with the same code.
    EXPECT_EQ(-4, decodeRL4(&h, data.data(), 0, pixels.data()));
    EXPECT_EQ(-4, decodeRL4(&h, data.data(), 5, nullptr));
    EXPECT_EQ(-4, decodeRL4(nullptr, data.data(), 5, pixels.data()));
}

TEST(zorRL4Decoder, TileOfRl4DecodesThroughTheLibrary)
{
    Bytes segment = iocaBilevelSegment(16, 2, 0x06, iocaHex("00 01 00 06 12 34"));
    _zorIOCA* handle = nullptr;
    zioca_initialize(segment.data(), segment.size(), 0, &handle);
    ASSERT_EQ(0, zioca_readHeader(handle));
    _zorTile* tile = nullptr;
    zioca_getFirstTile(handle, &tile);
    zioca_readTileImageData(handle, tile);
    _zorDIB* dib = nullptr;
    ASSERT_EQ(0, zioca_decompress(handle, tile, &dib));
    // The pixels follow 40 bytes of header and 8 of colour table. The record is for row 1 and a
    // row takes two bytes, so row 0 stays empty and the runs begin at offset 2: columns 2 to 4 are
    // 0x38, and 9 to 13 are 0x7C.
    const unsigned char* pixels = dib->buffer + 48;
    EXPECT_EQ(0, pixels[0]);
    EXPECT_EQ(0x38, pixels[2]);
    EXPECT_EQ(0x7C, pixels[3]);
    // The bitmap belongs to the caller and is deleted apart from the handle.
    delete dib;
    zioca_finalize(&handle);
}
