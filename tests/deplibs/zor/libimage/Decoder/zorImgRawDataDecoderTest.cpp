// Tests of the raw pixel data decoder.
#include "zorImgRawDataDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {
_zorImgInfo describe(int width, int height, int bpp, int colors)
{
    _zorImgInfo info;
    info.Type = ZORIMG_IMGTYPE_RAW;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = bpp;
    info.ColorCount = colors;
    info.XResolution = info.YResolution = 300;
    return info;
}
} // namespace

TEST(zorImgRawDataDecoderTest, RowsFollowTheDescription)
{
    // Twelve pixels of one bit fill (12 + 7) / 8 = 2 bytes, so the four data bytes are exactly the
    // two rows.
    _zorImgInfo info = describe(12, 2, 1, 2);
    Bytes data = {0x80, 0x10, 0x00, 0x00};
    // Entries are stored blue, green, red: entry 1 is {0x60, 0x50, 0x40} here and comes out as
    // 0x40, 0x50, 0x60 in an expanded row.
    _zorRGBQuad table[2] = {{0x30, 0x20, 0x10, 0}, {0x60, 0x50, 0x40, 0}};
    zorImgRawDataDecoder d(&info, data.data(), data.size(), table);
    EXPECT_EQ(ZORIMG_IMGTYPE_UNKNOWN, d.getImgInfo()->Type);
    EXPECT_EQ(3, d.getType());
    EXPECT_EQ(2, d.getScanLineSize());
    // Sized for the larger of the two layouts, 12 pixels of 3 bytes, since the same buffer takes
    // packed and expanded rows.
    Bytes row(36);
    EXPECT_EQ(1, d.readNextLine(row.data()));
    EXPECT_EQ((Bytes{0x80, 0x10}), Bytes(row.begin(), row.begin() + 2));

    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = 1;
    d.setParameters(params);
    // One row has been read by now. After this call reading starts again at the first row, which
    // is why two more reads succeed before the third gives 0.
    d.setPageNumber(3);
    EXPECT_EQ(36, d.getScanLineSize());
    EXPECT_EQ(1, d.readNextLine(row.data()));
    // Red first: pixel 0 is entry 1, pixel 1 entry 0.
    EXPECT_EQ((Bytes{0x40, 0x50, 0x60, 0x10, 0x20, 0x30}), Bytes(row.begin(), row.begin() + 6));
    EXPECT_EQ(1, d.readNextLine(row.data()));
    EXPECT_EQ(0, d.readNextLine(row.data()));
}

TEST(zorImgRawDataDecoderTest, IndicesBeyondTheCallersTableReadAsTheFirstColour)
{
    _zorImgInfo info = describe(3, 1, 8, 2);
    // Index 1 is in the table; 200 and 2 are not, and 2 is the first index past its end.
    Bytes data = {1, 200, 2};
    _zorRGBQuad table[2] = {{0x30, 0x20, 0x10, 0}, {0x60, 0x50, 0x40, 0}};
    zorImgRawDataDecoder d(&info, data.data(), data.size(), table);
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = 1;
    d.setParameters(params);
    Bytes row(9);
    EXPECT_EQ(1, d.readNextLine(row.data()));
    EXPECT_EQ((Bytes{0x40, 0x50, 0x60, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}), row);
}

TEST(zorImgRawDataDecoderTest, DecodeAndEncodedData)
{
    // A colour table without palette expansion leaves the indices as they are.
    _zorImgInfo info = describe(3, 2, 8, 2);
    Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // one byte more than the rows
    _zorRGBQuad table[2] = {{1, 1, 1, 0}, {2, 2, 2, 0}};
    zorImgRawDataDecoder d(&info, data.data(), data.size(), table);
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    d.decode(params);
    EXPECT_EQ(8, d.getDIBBuffer()->Header->biBitCount);
    // The rows lie 3 bytes apart with no filler; rows padded to 4 bytes would put a pad byte after
    // the 3.
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), Bytes(d.getDIBBuffer()->Bits, d.getDIBBuffer()->Bits + 6));
    unsigned char* copy = nullptr;
    unsigned long length = 0;
    d.getEncodedData(&copy, &length);
    // The caller owns the returned array and must release it with delete[], here through the
    // unique_ptr.
    std::unique_ptr<unsigned char[]> owned(copy);
    // Encoded data is the input as given, so the ninth byte, which no row uses, is returned too.
    EXPECT_EQ(data, Bytes(copy, copy + length));

    // A height of 0 is no error: decoding gives a bitmap without rows.
    _zorImgInfo empty = describe(3, 0, 8, 0);
    zorImgRawDataDecoder e(&empty, data.data(), data.size(), nullptr);
    e.decode(nullptr);
    EXPECT_EQ(0, e.getDIBBuffer()->Header->biHeight);

    // Without a description there is no row layout: reading reports -1 and decoding returns
    // quietly with no bitmap. The buffer passed is the copy still held by owned.
    zorImgRawDataDecoder bare(data.data(), data.size());
    EXPECT_EQ(-1, bare.readNextLine(copy));
    bare.decode(nullptr);
    EXPECT_EQ(nullptr, bare.getDIBBuffer());
}

TEST(zorImgRawDataDecoderTest, BadInput)
{
    // A row needs 1000 * 3 = 3,000 bytes and the page 3,000,000, against 100 supplied.
    _zorImgInfo info = describe(1000, 1000, 24, 0);
    Bytes data(100, 0);
    EXPECT_EQ("ZIL012: Source image buffer is null or buffer length parameter is zero",
              imgMessageOf(imgThrown([&] { zorImgRawDataDecoder d(&info, nullptr, 5, nullptr); })));
    EXPECT_EQ("ZIL005: Image header information is null",
              imgMessageOf(imgThrown([&] { zorImgRawDataDecoder d(nullptr, data.data(), data.size(), nullptr); })));
    EXPECT_EQ("ZIL026: zorImgRawDataDecoder(char *pcFileNamePar) not implemented for zorImgRawDataDecoder",
              imgMessageOf(imgThrown([] { zorImgRawDataDecoder d("raw.bin"); })));
    EXPECT_EQ("ZIL026: zorImgDecoder( int iFileDescPar) not implemented for zorImgDecoder",
              imgMessageOf(imgThrown([] { zorImgRawDataDecoder d(3); })));
    // Construction accepts the short buffer; the size is checked when rows are needed.
    zorImgRawDataDecoder d(&info, data.data(), data.size(), nullptr);
    EXPECT_EQ("ZIL055: Insufficient data read from \"\". ExpectedBytes=3000000 ReadBytes=100",
              imgMessageOf(imgThrown([&] { d.decode(nullptr); })));
    EXPECT_EQ(nullptr, d.getDIBBuffer());
    Bytes row(3000);
    // A single row is measured against its own 3,000 bytes, and the failed decode before it has
    // used up none of the 100.
    EXPECT_EQ("ZIL055: Insufficient data read from \"\". ExpectedBytes=3000 ReadBytes=100",
              imgMessageOf(imgThrown([&] { d.readNextLine(row.data()); })));

    // A depth without bits has no rows: the declared size is never made.
    for (int bpp : {0, -8}) {
        _zorImgInfo none = describe(65535, 65535, bpp, 0);
        zorImgRawDataDecoder n(&none, data.data(), data.size(), nullptr);
        EXPECT_EQ(0, n.readNextLine(row.data()));
        EXPECT_EQ("ZIL052: Decompression of " + std::to_string(bpp) + " Bits/Pixel \"Raw\" images is not supported",
                  imgMessageOf(imgThrown([&] { n.decode(nullptr); })));
        EXPECT_EQ(nullptr, n.getDIBBuffer());
    }
}
