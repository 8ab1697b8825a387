// Tests of the bare bitmap block decoder.
#include "zorImgDIBDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgProcessor.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {
// Reads one row and expects it to succeed. The buffer starts out as 0xAA, so a byte the decoder
// leaves unwritten shows up in the comparison instead of passing as 0. The 8 spare bytes are cut
// off before the row is returned.
Bytes readRow(zorImgDecoder& d)
{
    Bytes row(static_cast<size_t>(d.getScanLineSize()) + 8, 0xAA);
    EXPECT_EQ(1, d.readNextLine(row.data()));
    row.resize(static_cast<size_t>(d.getScanLineSize()));
    return row;
}
} // namespace

TEST(zorImgDIBDecoderTest, HeaderGivesTheRecord)
{
    // 17 pixels of one bit need 3 bytes a row, so three rows make 9 bytes: rows in a block are
    // byte-aligned, not padded to 4 bytes.
    Bytes block = imgDIBBlock(17, 3, 1, imgBlackFirst(), Bytes(9, 0));
    zorImgDIBDecoder d(block.data(), block.size());
    _zorImgInfo* info = d.getInfo();
    EXPECT_EQ(ZORIMG_IMGTYPE_DIB, info->Type);
    EXPECT_EQ(17, info->Width);
    EXPECT_EQ(3, info->Height);
    EXPECT_EQ(300, info->XResolution);
    EXPECT_EQ(300, info->YResolution);
    EXPECT_EQ(2, info->ColorCount);
    EXPECT_EQ(4, d.getType());
    EXPECT_STREQ("DIB Image Decoder", d.getTypeString());
    EXPECT_TRUE(zorImgDIBDecoder::isDIB(block.data(), block.size()));
    // One byte short of the 40-byte bitmap header.
    EXPECT_FALSE(zorImgDIBDecoder::isDIB(block.data(), 39));
    EXPECT_TRUE(d.doesPageExist(0));
    EXPECT_FALSE(d.doesPageExist(1));
    EXPECT_EQ(1, d.getPageCount());
}

// For one bit the colour table decides: black first gives 1, white first gives 0. An 8-bit block
// counts as palette (3) even when its table is all greys, 24 bits give 2 and 32 bits give 0.
TEST(zorImgDIBDecoderTest, PhotometricFollowsDepthAndTable)
{
    struct Case {
        int bpp;
        Bytes table;
        int photometric;
    } cases[] = {
        {1, imgBlackFirst(), 1}, {1, imgWhiteFirst(), 0}, {8, imgGrayTable(), 3}, {24, {}, 2}, {32, {}, 0},
    };
    for (const Case& c : cases) {
        // Eight data bytes are enough for the deepest case: 2 pixels of 32 bits.
        Bytes block = imgDIBBlock(2, 1, c.bpp, c.table, Bytes(8, 0));
        zorImgDIBDecoder d(block.data(), block.size());
        EXPECT_EQ(c.photometric, d.getInfo()->Photometric) << c.bpp;
    }
}

TEST(zorImgDIBDecoderTest, ZeroResolutionTakesTheDefault)
{
    // The default is shared by the whole process, so it is set back to 300 at the end; otherwise
    // later tests would see 200.
    zorImgProcessor::setDefaultInputImageResolution(200.0f);
    Bytes block = imgDIBBlock(8, 1, 8, imgGrayTable(), Bytes(8, 0), 0);
    zorImgDIBDecoder d(block.data(), block.size());
    EXPECT_EQ(200, d.getInfo()->XResolution);
    EXPECT_EQ(200, d.getInfo()->YResolution);
    zorImgProcessor::setDefaultInputImageResolution(300.0f);
}

TEST(zorImgDIBDecoderTest, PadBitsOfOneBitRowsReadWhite)
{
    // Width 10: 2-byte rows, the last 6 bits lie past the image.
    Bytes black = imgDIBBlock(10, 1, 1, imgBlackFirst(), {0x00, 0x00});
    zorImgDIBDecoder d1(black.data(), black.size());
    // 0x3F is 0011 1111: pixels 8 and 9 stay black and the six pad bits become 1, which is white
    // in this table. With the white-first table below, white is 0, so the same bits are cleared
    // and 0xC0 remains.
    EXPECT_EQ((Bytes{0x00, 0x3F}), readRow(d1));
    EXPECT_EQ(0, d1.readNextLine(Bytes(2).data()));

    Bytes white = imgDIBBlock(10, 1, 1, imgWhiteFirst(), {0xFF, 0xFF});
    zorImgDIBDecoder d2(white.data(), white.size());
    EXPECT_EQ((Bytes{0xFF, 0xC0}), readRow(d2));
}

TEST(zorImgDIBDecoderTest, ParametersExpandPalettesAndConvertCMYK)
{
    // Zeroed, so that just the options set below are on.
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = 1;
    // Table entries are stored blue, green, red and a reserved byte, while decoded rows come out
    // red, green, blue.
    Bytes table = {0x30, 0x20, 0x10, 0, 0x60, 0x50, 0x40, 0}; // entry 0 red 10 green 20 blue 30
    // 0x80 sets only the first pixel to index 1; the other nine use entry 0.
    Bytes block = imgDIBBlock(10, 1, 1, table, {0x80, 0x00});
    zorImgDIBDecoder d(block.data(), block.size());
    d.setParameters(params);
    EXPECT_EQ(24, d.getDecodeBPS());
    // 10 pixels of 3 bytes: the row size follows the expanded depth, not the stored one, so it
    // must be asked for after the parameters are set.
    EXPECT_EQ(30, d.getScanLineSize());
    Bytes row = readRow(d);
    EXPECT_EQ((Bytes{0x40, 0x50, 0x60, 0x10, 0x20, 0x30}), Bytes(row.begin(), row.begin() + 6));

    params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = 0;
    params[ZORIMG_PARAM_CONVERT_CMYK_TO_RGB].IntValue = 1;
    Bytes cmyk = imgDIBBlock(1, 1, 32, {}, {0, 0, 0, 0});
    zorImgDIBDecoder c(cmyk.data(), cmyk.size());
    c.setParameters(params);
    // Four zero bytes mean no ink, which converts to white.
    EXPECT_EQ((Bytes{255, 255, 255}), readRow(c));
    // The change takes effect without another setParameters call: the decoder reads the caller's
    // array itself, so the array has to outlive its use.
    params[ZORIMG_PARAM_CONVERT_CMYK_TO_RGB].IntValue = 0;
    // Page 5 does not exist, so the number stays 0. The single row, already read above, can be
    // read again afterwards.
    c.setPageNumber(5);
    EXPECT_EQ(0, c.getPageNumber());
    EXPECT_EQ((Bytes{0, 0, 0, 0}), readRow(c));
}

TEST(zorImgDIBDecoderTest, DecodeCopiesTheRowsAndEncodedDataIsTheRows)
{
    Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Bytes block = imgDIBBlock(2, 2, 24, {}, rows);
    zorImgDIBDecoder d(block.data(), block.size());
    // Null parameters are accepted and stand for no options.
    d.decode(nullptr);
    _zorImgDIB* dib = d.getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(rows, Bytes(dib->Bits, dib->Bits + 12));
    // 40 bytes of header plus 12 bytes of rows; 24-bit blocks have no colour table.
    EXPECT_EQ(52ul, d.getDIBDataLength());
    unsigned char* data = nullptr;
    unsigned long length = 0;
    d.getEncodedData(&data, &length);
    // The caller owns the returned array and must release it with delete[].
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(rows, Bytes(data, data + length));

    Bytes sixteen = imgDIBBlock(2, 2, 16, {}, Bytes(8, 0));
    zorImgDIBDecoder s(sixteen.data(), sixteen.size());
    s.getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> none(data);
    // 16-bit rows are not handed out as encoded data: the call succeeds with length 0.
    EXPECT_EQ(0ul, length);
}

TEST(zorImgDIBDecoderTest, DepthsWithoutBitmapLayoutStayInsideTheirRows)
{
    struct Case {
        int bpp, kept;
    } cases[] = {{16, 24}, {64, 4}, {0, 1}};
    for (const Case& c : cases) {
        Bytes block = imgDIBBlock(4, 2, c.bpp, {}, Bytes(64, 0x11));
        zorImgDIBDecoder d(block.data(), block.size());
        d.decode(nullptr);
        EXPECT_EQ(c.kept, d.getDIBBuffer()->Header->biBitCount) << c.bpp;
    }
}

// A negative height is not read as a top-down bitmap; it counts as an image without rows.
TEST(zorImgDIBDecoderTest, NegativeHeightYieldsNoRows)
{
    Bytes block = imgDIBBlock(4, -3, 8, imgGrayTable(), Bytes(12, 0));
    zorImgDIBDecoder d(block.data(), block.size());
    Bytes row(4);
    EXPECT_EQ(0, d.readNextLine(row.data()));
    d.decode(nullptr);
    EXPECT_EQ(0, d.getDIBBuffer()->Header->biHeight);
}

TEST(zorImgDIBDecoderTest, RowBufferFollowsTheRowsAndTheCap)
{
    // Declared sizes no data backs give an empty bitmap, without a row
    // buffer or rows ever being made: a row of 2 GB (262,143 pixels of
    // 65,535 bits) over no rows, and 16,777,216 x 256 pixels of 0 bits
    // (rows of no bytes, 512 MB once kept at 1 bit).
    struct Case {
        int32_t width, height;
        int bpp;
    } cases[] = {{262143, -1, 65535}, {16777216, 256, 0}};
    for (const Case& c : cases) {
        Bytes block = imgDIBBlock(c.width, c.height, c.bpp, {}, Bytes(12, 1));
        zorImgDIBDecoder w(block.data(), block.size());
        w.decode(nullptr);
        EXPECT_EQ(0, w.getDIBBuffer()->Header->biHeight) << c.bpp;
    }

    // A row read longer than the row kept (64 bits stored as 4): the read
    // row alone is above the cap and is refused before the bitmap is made.
    zorImgDIBUtils::setMaxDIBSize(4096);
    // The row read is 1000 * 8 = 8000 bytes, above the cap of 4096, while the row kept at 4 bits
    // would need only 500.
    Bytes deep = imgDIBBlock(1000, 1, 64, {}, Bytes(8000, 0));
    zorImgDIBDecoder d(deep.data(), deep.size());
    EXPECT_EQ("ZIL021: Memory allocation error", imgMessageOf(imgThrown([&] { d.decode(nullptr); })));
    EXPECT_EQ(nullptr, d.getDIBBuffer());
    // The cap is shared as well and has to be put back for the tests that follow.
    zorImgDIBUtils::setMaxDIBSize(zorImgDIBUtils::DEFAULT_MAX_DIB_SIZE);
}

TEST(zorImgDIBDecoderTest, ShortBlocksFailWithTheCounts)
{
    struct Case {
        Bytes block;
        const char* message;
    } cases[] = {
        {Bytes(10, 0), "ZIL055: Insufficient data read from \"\". ExpectedBytes=40 ReadBytes=10"},
        {imgDIBBlock(4, 1, 8, Bytes(100, 0), {}),
         "ZIL055: Insufficient data read from \"\". ExpectedBytes=1024 ReadBytes=100"},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.message, imgMessageOf(imgThrown([&] { zorImgDIBDecoder d(c.block.data(), c.block.size()); })));

    // 20,000 x 20,000 pixels of 24 bits declared in 100 bytes: refused before
    // any bitmap is allocated.
    Bytes huge = imgDIBBlock(20000, 20000, 24, {}, Bytes(60, 0));
    // Construction succeeds because the rows are first checked when they are wanted: 20000 * 20000
    // * 3 bytes for a full decode, but only 20000 * 3 for a single row.
    zorImgDIBDecoder d(huge.data(), huge.size());
    EXPECT_EQ("ZIL055: Insufficient data read from \"\". ExpectedBytes=1200000000 ReadBytes=60",
              imgMessageOf(imgThrown([&] { d.decode(nullptr); })));
    EXPECT_EQ(nullptr, d.getDIBBuffer());
    Bytes row(60000);
    EXPECT_EQ("ZIL055: Insufficient data read from \"\". ExpectedBytes=60000 ReadBytes=60",
              imgMessageOf(imgThrown([&] { d.readNextLine(row.data()); })));

    // Rows times height beyond 64 bits still fails the size check, never wraps.
    Bytes endless = imgDIBBlock(0x7FFFFFFF, 0x7FFFFFFF, 32, {}, Bytes(60, 0));
    zorImgDIBDecoder e(endless.data(), endless.size());
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] { e.decode(nullptr); })).rfind("ZIL055: ", 0));
    EXPECT_EQ(nullptr, e.getDIBBuffer());
}

TEST(zorImgDIBDecoderTest, RefusedSourcesAndOperations)
{
    EXPECT_EQ("ZIL026: zorImgDIBDecoder(char *pcFileNamePar) not implemented for zorImgDIBDecoder",
              imgMessageOf(imgThrown([] { zorImgDIBDecoder d("x.dib"); })));
    // The text names zorImgDecoder: the refusal of a file descriptor comes from the base class.
    EXPECT_EQ("ZIL026: zorImgDecoder( int iFileDescPar) not implemented for zorImgDecoder",
              imgMessageOf(imgThrown([] { zorImgDIBDecoder d(3); })));
    // The null pointer is reported before the length of 10 is measured against the header size.
    EXPECT_EQ("ZIL006: DIB buffer is null", imgMessageOf(imgThrown([] { zorImgDIBDecoder d(nullptr, 10); })));
    Bytes block = imgDIBBlock(1, 1, 24, {}, Bytes(3, 0));
    zorImgDIBDecoder d(block.data(), block.size());
    // Null arguments will do here, because the refusal comes before they are used.
    EXPECT_EQ("ZIL026: getEncodedTileData not implemented for zorImgDIBDecoder",
              imgMessageOf(imgThrown([&] { d.getEncodedTileData(nullptr, nullptr, 0); })));
    EXPECT_EQ("ZIL026: decodeTileImage not implemented for zorImgDIBDecoder",
              imgMessageOf(imgThrown([&] { d.decodeTileImage(nullptr, 0); })));
    EXPECT_EQ("ZIL026: getEncodedBandData not implemented for zorImgDIBDecoder",
              imgMessageOf(imgThrown([&] { d.getEncodedBandData(nullptr); })));
}
