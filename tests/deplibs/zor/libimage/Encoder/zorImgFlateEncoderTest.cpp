// Tests of the zlib stream encoder.
#include "zorImgFlateEncoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOStream.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {

// Inflates with zlib; windowBits as inflateInit2 takes them.
Bytes inflateWith(const Bytes& in, int windowBits)
{
    // With windowBits of 15 inflate expects the zlib header and checksum, with -15 a bare deflate
    // stream.
    z_stream s{};
    EXPECT_EQ(Z_OK, inflateInit2(&s, windowBits));
    // The 64 KB must hold the whole output because inflate is called once; the largest stream here
    // is 18000 bytes.
    Bytes out(1 << 16);
    s.next_in = const_cast<unsigned char*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END shows that the encoder closed the stream and did not merely flush its rows.
    EXPECT_EQ(Z_STREAM_END, inflate(&s, Z_FINISH));
    out.resize(s.total_out);
    inflateEnd(&s);
    return out;
}

// Sets the three fields the encoder tests vary and leaves the rest as _zorImgInfo constructs them.
_zorImgInfo describe(int width, int height, int bpp)
{
    _zorImgInfo info;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = bpp;
    return info;
}
} // namespace

class zorImgFlateEncoderTest : public vmrTempDirTest {};

TEST_F(zorImgFlateEncoderTest, RowsInflateWithZlibFlate)
{
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_ZLIB_COMPRESSION_LEVEL].IntValue = 9;
    params[ZORIMG_PARAM_ZLIB_COMPRESSION_METHOD].ByteValue = 8;
    params[ZORIMG_PARAM_ZLIB_STRATEGY].IntValue = 1;
    params[ZORIMG_PARAM_ZLIB_WINDOW_BITS].IntValue = 15;
    params[ZORIMG_PARAM_ZLIB_MEM_LEVEL].IntValue = 9;
    _zorImgInfo info = describe(100, 10, 1);
    std::string file = path("rows.zlib");
    Bytes expected;
    {
        // The inner block ends the life of the stream and the encoder before the tool below opens
        // the file.
        zorImgFileIOStream stream(file.c_str(), ZORIMG_SRM_OPRN_WRITE);
        zorImgFlateEncoder encoder(&stream);
        // Before initialize a row is refused with -1, not with an exception, and the null pointer
        // does no harm.
        EXPECT_EQ(-1, encoder.writeLine(nullptr, 13));
        encoder.initialize(params, &info);
        // A row of 100 one-bit pixels takes 13 bytes. The values run on from row to row, up to
        // 129, so a lost or exchanged row would be noticed.
        for (int r = 0; r < 10; ++r) {
            Bytes row(13);
            for (int i = 0; i < 13; ++i)
                row[static_cast<size_t>(i)] = static_cast<unsigned char>(r * 13 + i);
            expected.insert(expected.end(), row.begin(), row.end());
            EXPECT_EQ(1, encoder.writeLine(row.data(), row.size()));
        }
        encoder.finalize();
    }
    std::string command = "zlib-flate -uncompress < " + file;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    Bytes inflated;
    int c;
    while ((c = std::fgetc(pipe)) != EOF)
        inflated.push_back(static_cast<unsigned char>(c));
    // An exit status of 0 means the tool accepted the stream up to its end.
    EXPECT_EQ(0, pclose(pipe));
    EXPECT_EQ(expected, inflated);
}

TEST_F(zorImgFlateEncoderTest, OutputAreaAndRawDeflate)
{
    // Both sizes fit the row length plus a thousandth of it plus 16: 13 + 0 + 16 = 29 and 6000 + 6
    // + 16 = 6022.
    EXPECT_EQ(29u, zorImgFlateEncoder::outputAreaSize(13));
    EXPECT_EQ(6022u, zorImgFlateEncoder::outputAreaSize(6000));

    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    // -1 asks zlib for its default level.
    params[ZORIMG_PARAM_ZLIB_COMPRESSION_LEVEL].IntValue = -1;
    params[ZORIMG_PARAM_ZLIB_COMPRESSION_METHOD].ByteValue = 8;
    // Negative window bits make zlib leave out its header and checksum, so the result has to be
    // inflated with -15 too.
    params[ZORIMG_PARAM_ZLIB_WINDOW_BITS].IntValue = -15;
    params[ZORIMG_PARAM_ZLIB_MEM_LEVEL].IntValue = 9;
    _zorImgInfo info = describe(2000, 3, 24);
    zorImgBufferIOStream stream("flate", ZORIMG_SRM_OPRN_WRITE);
    zorImgFlateEncoder encoder(&stream);
    encoder.initialize(params, &info);
    // 2000 pixels of 3 bytes. The values wrap at 256, so the pattern repeats and compresses well.
    Bytes row(6000);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>(i * 7);
    for (int r = 0; r < 3; ++r)
        encoder.writeLine(row.data(), row.size());
    encoder.finalize();
    Bytes raw = imgStreamData(stream);
    Bytes all;
    for (int r = 0; r < 3; ++r)
        all.insert(all.end(), row.begin(), row.end());
    EXPECT_EQ(all, inflateWith(raw, -15));
}

TEST_F(zorImgFlateEncoderTest, EmptyRowIsZlibsError)
{
    zorImgParamValue params[ZORIMG_PARAM_COUNT] = {};
    params[ZORIMG_PARAM_ZLIB_COMPRESSION_LEVEL].IntValue = -1;
    params[ZORIMG_PARAM_ZLIB_COMPRESSION_METHOD].ByteValue = 8;
    params[ZORIMG_PARAM_ZLIB_WINDOW_BITS].IntValue = 15;
    params[ZORIMG_PARAM_ZLIB_MEM_LEVEL].IntValue = 9;
    _zorImgInfo info = describe(100, 10, 1);
    zorImgBufferIOStream stream("flate", ZORIMG_SRM_OPRN_WRITE);
    zorImgFlateEncoder encoder(&stream);
    encoder.initialize(params, &info);
    // The pointer is valid and the encoder initialized, so the length of 0 is all there is to
    // refuse. The text after the prefix is zlib's own for Z_BUF_ERROR.
    unsigned char byte = 0;
    EXPECT_EQ("ZIL035: Zlib Library Error: buffer error",
              imgMessageOf(imgThrown([&] { encoder.writeLine(&byte, 0); })));
}

TEST_F(zorImgFlateEncoderTest, WholeBitmapIsItsRowsCompressed)
{
    Bytes rows(300);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<unsigned char>(i);
    Bytes block = imgDIBBlock(10, 10, 24, {}, rows);
    std::unique_ptr<_zorImgDIB> dib(imgDIB(block));
    zorImgBufferIOStream stream("flate", ZORIMG_SRM_OPRN_WRITE);
    zorImgFlateEncoder encoder(&stream);
    _zorImgInfo info = describe(10, 10, 24);
    // Null parameters leave the encoder to its defaults, which must still give a zlib stream.
    encoder.initialize(nullptr, &info);
    encoder.encode(dib.get());
    encoder.finalize();
    Bytes out = imgStreamData(stream);
    // 0x78 is the first byte of a zlib header for deflate with a 32 KB window.
    EXPECT_EQ(0x78, out.at(0));
    // The rows alone are compressed, without bitmap header or colour table, and their 30 bytes
    // each are not padded to 32.
    EXPECT_EQ(rows, inflateWith(out, 15));
}
