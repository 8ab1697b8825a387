// Tests of the bare bitmap block encoder.
#include "zorImgDIBEncoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zorImgDIBDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOStream.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;


TEST(zorImgDIBEncoderTest, WholeBitmapIsWrittenAsItsBlock)
{
    // Seventeen pixels of one bit take 3 bytes a row, so the nine bytes are three rows, not padded
    // to four bytes.
    Bytes block = imgDIBBlock(17, 3, 1, imgBlackFirst(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    std::unique_ptr<_zorImgDIB> dib(imgDIB(block));
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgDIBEncoder encoder(&stream);
    EXPECT_EQ(ZORIMG_ENCODETYPE_UNKNOWN, encoder.getEncodeType());
    EXPECT_EQ(0, encoder.getType());
    _zorImgInfo info;
    info.Width = 17;
    info.Height = 3;
    info.BitsPerPixel = 1;
    // Null parameters are accepted here, as a whole bitmap brings its own header and colour table.
    encoder.initialize(nullptr, &info);
    encoder.encode(dib.get());
    encoder.finalize();
    EXPECT_EQ(block, imgStreamData(stream));
    // 40 bytes of header, 8 of colour table and 9 of rows.
    EXPECT_EQ(57u, block.size());
    EXPECT_EQ("ZIL006: DIB buffer is null", imgMessageOf(imgThrown([&] { encoder.encode((_zorImgDIB*)nullptr); })));
}

TEST(zorImgDIBEncoderTest, RowByRowWithHeaderAndDefaultTables)
{
    // The table is what writeColorTable should produce by itself for the depth: a grey ramp for 8
    // bits, black then white for 1 bit, none for 24 bits.
    struct Case {
        int bpp;
        Bytes table;
    } cases[] = {
        {8, imgGrayTable()},
        {1, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {24, {}},
    };
    for (const Case& c : cases) {
        zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
        params[ZORIMG_PARAM_X_RESOLUTION].IntValue = 300;
        params[ZORIMG_PARAM_Y_RESOLUTION].IntValue = 300;
        _zorImgInfo info;
        info.Width = 8;
        info.Height = 2;
        info.BitsPerPixel = c.bpp;
        zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
        zorImgDIBEncoder encoder(&stream);
        encoder.initialize(params, &info);
        // The order of the calls is the order of the block: header, colour table, rows.
        encoder.writeDIBHeader();
        EXPECT_EQ(0, encoder.writeColorTable());
        // A row of 8 pixels takes 8 * bpp / 8 bytes, which is just bpp: 1, 8 or 24.
        Bytes row(static_cast<size_t>(c.bpp), 0x5A);
        encoder.writeLine(row.data(), row.size());
        encoder.writeLine(row.data(), row.size());
        encoder.finalize();
        Bytes rows;
        rows.insert(rows.end(), row.begin(), row.end());
        rows.insert(rows.end(), row.begin(), row.end());
        Bytes expected = imgDIBBlock(8, 2, c.bpp, c.table, rows);
        EXPECT_EQ(expected, imgStreamData(stream)) << c.bpp;
        // And back: the decoder reads what the encoder wrote.
        Bytes written = imgStreamData(stream);
        zorImgDIBDecoder d(written.data(), written.size());
        // The resolution comes back as 300 although the header stores pixels per metre, so the
        // rounding both ways must agree.
        EXPECT_EQ(300, d.getInfo()->XResolution);
    }
}

TEST(zorImgDIBEncoderTest, HeaderDepthsRoundUp)
{
    // Depths between the supported ones go up to the next, 5 to 8 and 16 to 24, but one above 32
    // falls back to 4.
    struct Case {
        int in, out;
    } cases[] = {{2, 4}, {5, 8}, {16, 24}, {32, 32}, {40, 4}};
    zorImgDIBEncoder encoder;
    for (const Case& c : cases) {
        std::unique_ptr<tagBITMAPINFOHEADER> h(encoder.createDIBHeader(3, 1, c.in, 300, 300, nullptr));
        EXPECT_EQ(c.out, h->biBitCount) << c.in;
        EXPECT_EQ(0u, h->biClrUsed);
    }
}
