/*
 * Tests how CxImage decodes and encodes pictures held in memory, mainly the bare DIB block without
 * a file header. Decoded wraps a byte vector in a CxMemFile and decodes it at once, so a test
 * builds or loads bytes, constructs a Decoded and then looks at ok, the pixels or the last error.
 * The blocks come from imgDIBBlock() and the sample files from fileBytes(). Besides correct
 * pictures, the tests cover cut, damaged and oversized input and runs that are longer than their
 * row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CxFile.h"
#include "CxImage.h"
#include "zorImgDIBUtils.h"
#include "zorImgTestSupport.h"

namespace {
// A kit image decoded from bytes by format id.
struct Decoded {
    // The file reads from the vector's memory, so bytes must be declared before file: members are
    // initialised in the order of declaration and destroyed in reverse. The vector must not be
    // resized afterwards.
    Decoded(std::vector<unsigned char> data, unsigned int type)
        : bytes(std::move(data)), file(bytes.data(), static_cast<unsigned int>(bytes.size()))
    {
        ok = image.Decode(&file, type);
    }
    std::vector<unsigned char> bytes;
    CxMemFile file;
    CxImage image;
    bool ok;
};

// Returns the bytes of a test data file, or an empty vector when it can't be opened.
std::vector<unsigned char> fileBytes(const std::string& name)
{
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(imgDataPath(name).c_str(), "rb")) {
        // An int, because EOF has to differ from every byte value; in a char, the byte 0xFF could
        // end the loop early.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    return bytes;
}
} // namespace

// A 32-bit DIB is read as CMYK and stored as 24-bit blue, green, red. Cyan takes away red, magenta
// green and yellow blue, so cyan 128 leaves red 255 - 128 = 127, and full black gives 0 everywhere
// whatever the other inks are.
TEST(CxImageDIBTest, CMYKPixelsBecomeBlueGreenRed)
{
    struct Case {
        unsigned char c, m, y, k;
        unsigned char blue, green, red;
    } cases[] = {
        {0, 0, 0, 0, 255, 255, 255},
        {255, 0, 0, 0, 255, 255, 0},
        {10, 200, 30, 255, 0, 0, 0},
        {128, 0, 0, 0, 255, 255, 127},
    };
    for (const Case& c : cases) {
        Decoded d(imgDIBBlock(1, 1, 32, {}, {c.c, c.m, c.y, c.k}, 3780), CxImage::FORMAT_DIB);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(24u, d.image.GetBpp());
        const unsigned char* p = d.image.GetBits(0);
        EXPECT_EQ(c.blue, p[0]);
        EXPECT_EQ(c.green, p[1]);
        EXPECT_EQ(c.red, p[2]);
        // 3780 pels per metre times 0.0254 is 96.01, which becomes 96 per inch.
        EXPECT_EQ(96, d.image.GetXDPI());
    }
}

// GetBits(0) is the bottom row. A positive height stores the bottom row first and a negative one
// the top row first, and the height reported is positive either way.
TEST(CxImageDIBTest, RowOrderFollowsTheSignOfTheHeight)
{
    std::vector<unsigned char> rows = {1, 2, 3, 4, 5, 6};
    Decoded up(imgDIBBlock(1, 2, 24, {}, rows), CxImage::FORMAT_DIB);
    Decoded down(imgDIBBlock(1, -2, 24, {}, rows), CxImage::FORMAT_DIB);
    ASSERT_TRUE(up.ok && down.ok);
    EXPECT_EQ(1, up.image.GetBits(0)[0]);   // first stored row at the bottom
    EXPECT_EQ(1, down.image.GetBits(1)[0]); // first stored row at the top
    EXPECT_EQ(2u, down.image.GetHeight());
}

TEST(CxImageDIBTest, ByteAlignedRowsAndTheStoredTable)
{
    // Width 10 at 1 bit: rows of 2 bytes, not 4.
    Decoded mono(imgDIBBlock(10, 2, 1, imgBlackFirst(), {0xFF, 0xC0, 0x00, 0x40}), CxImage::FORMAT_DIB);
    ASSERT_TRUE(mono.ok);
    // With rows padded to 4 bytes, all four bytes would belong to row 0. Finding 0x00 0x40 in row
    // 1 shows that the second row starts after two.
    EXPECT_EQ(0xFF, mono.image.GetBits(0)[0]);
    EXPECT_EQ(0x00, mono.image.GetBits(1)[0]);
    EXPECT_EQ(0x40, mono.image.GetBits(1)[1]);

    // biClrUsed 0 at 8 bits: the whole 1,024-byte table comes first.
    std::vector<unsigned char> table = imgGrayTable();
    // Table entries take four bytes in the order blue, green, red, unused, so the red of entry 7
    // is at 4 * 7 + 2 = 30.
    table[4 * 7 + 2] = 0x80; // entry 7 gets red 0x80
    Decoded gray(imgDIBBlock(2, 1, 8, table, {7, 9}), CxImage::FORMAT_DIB);
    ASSERT_TRUE(gray.ok);
    EXPECT_EQ(7, gray.image.GetBits(0)[0]);
    EXPECT_EQ(0x80, gray.image.GetPalette()[7].Red);

    // A table longer than the palette: two entries read, the rows start
    // after all five.
    std::vector<unsigned char> block = imgDIBBlock(8, 1, 1, {}, {});
    // Byte 32 is the low byte of biClrUsed in the 40-byte header. It is set by hand to announce
    // five colours, although 1 bit can address only two.
    block[32] = 5;
    std::vector<unsigned char> five = {0, 0, 0, 0, 255, 255, 255, 0, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0};
    block.insert(block.end(), five.begin(), five.end());
    block.push_back(0xA5);
    Decoded wide(block, CxImage::FORMAT_DIB);
    ASSERT_TRUE(wide.ok);
    // The pixel byte lies behind all 20 bytes of the table. Had the rows started after the two
    // usable entries, a 9 from the third entry would appear here.
    EXPECT_EQ(0xA5, wide.image.GetBits(0)[0]);
    EXPECT_EQ(255, wide.image.GetPalette()[1].Red);
}

TEST(CxImageDIBTest, RefusalsAndPartialData)
{
    // One byte short of the 40-byte header.
    Decoded shortHeader(std::vector<unsigned char>(39, 0x28), CxImage::FORMAT_DIB);
    EXPECT_FALSE(shortHeader.ok);
    EXPECT_STREQ("Error reading DIB Header info", shortHeader.image.GetLastError());

    // 16 bits: an image without pixels read, and still a success.
    Decoded sixteen(imgDIBBlock(2, 2, 16, {}, {1, 2, 3, 4}), CxImage::FORMAT_DIB);
    EXPECT_TRUE(sixteen.ok);

    // Fewer bytes than the rows need: the rows read are kept.
    Decoded cut(imgDIBBlock(1, 3, 8, imgGrayTable(), {5}), CxImage::FORMAT_DIB);
    ASSERT_TRUE(cut.ok);
    // One of three rows is present. It ends up as the bottom row, and the decode still reports
    // success.
    EXPECT_EQ(5, cut.image.GetBits(0)[0]);

    // A size beyond the bitmap cap is refused before any allocation.
    Decoded huge(imgDIBBlock(200000, 200000, 24, {}, {}), CxImage::FORMAT_DIB);
    EXPECT_FALSE(huge.ok);
    // 200,000 by 200,000 pels at 3 bytes would take 120,000,000,000 bytes, more than 32 bits can
    // count.
    EXPECT_STREQ("Can't allocate memory", huge.image.GetLastError());

    // Dimensions only.
    std::vector<unsigned char> block = imgDIBBlock(3, 4, 24, {}, {});
    CxMemFile file(block.data(), static_cast<unsigned int>(block.size()));
    CxImage image;
    // Must be set before Decode: the value -1 makes it stop once the dimensions are known, so a
    // block without pixels is enough.
    image.SetEscape(-1);
    EXPECT_TRUE(image.Decode(&file, CxImage::FORMAT_DIB));
    EXPECT_EQ(3u, image.GetWidth());
    EXPECT_EQ(4u, image.GetHeight());
}

// The same image is encoded to a file that grows as needed and to a fixed buffer. The 16 bytes of
// the buffer can't even hold the 40-byte header, so Encode has to notice the short write and
// return false.
TEST(CxImageDIBTest, EncodeFailsWhenTheFileTakesLess)
{
    Decoded d(imgDIBBlock(4, 4, 24, {}, std::vector<unsigned char>(48, 7)), CxImage::FORMAT_DIB);
    ASSERT_TRUE(d.ok);
    CxMemFile grows;
    EXPECT_TRUE(d.image.Encode(&grows, CxImage::FORMAT_DIB));
    EXPECT_EQ(static_cast<long>(d.image.GetSize()), grows.Size());
    unsigned char room[16];
    CxMemFile fixed(room, sizeof room);
    EXPECT_FALSE(d.image.Encode(&fixed, CxImage::FORMAT_DIB));
    // getType() tells the two kinds of file apart: 1 for memory, 0 for disk.
    EXPECT_EQ(1, fixed.getType());
    CxIOFile disk;
    EXPECT_EQ(0, disk.getType());
}

// With FORMAT_UNKNOWN, Decode finds the format from the content, and GetType() then says which one
// matched. A DIB block without a file header is recognised too, while twenty letters match nothing
// and give an error.
TEST(CxImageTest, DetectionEndsWithTheBareBlock)
{
    struct Case {
        const char* file;
        unsigned int type;
    } cases[] = {{"kit/sample.bmp", CxImage::FORMAT_BMP}, {"kit/sample.png", CxImage::FORMAT_PNG},
                 {"kit/sample.pcx", CxImage::FORMAT_PCX}, {"kit/palette.gif", CxImage::FORMAT_GIF},
                 {"tiny.jpg", CxImage::FORMAT_JPG}};
    for (const Case& c : cases) {
        Decoded d(fileBytes(c.file), CxImage::FORMAT_UNKNOWN);
        EXPECT_TRUE(d.ok) << c.file;
        EXPECT_EQ(c.type, d.image.GetType()) << c.file;
    }
    Decoded dib(imgDIBBlock(2, 2, 8, imgGrayTable(), {1, 2, 3, 4}), CxImage::FORMAT_UNKNOWN);
    EXPECT_EQ(CxImage::FORMAT_DIB, dib.image.GetType());
    Decoded nothing(std::vector<unsigned char>(20, 'x'), CxImage::FORMAT_UNKNOWN);
    EXPECT_FALSE(nothing.ok);
    EXPECT_STREQ("Decode: Unknown or wrong format", nothing.image.GetLastError());
}

TEST(CxImageTest, DamagedFilesFailWithTheReason)
{
    struct Case {
        const char* file;
        unsigned int type;
        // Number of bytes kept from the front of the file. The values of 20 end inside the
        // headers: BMP has 14 + 40 bytes of them, and a PNG's first chunk runs up to byte 32.
        size_t keep;
    } cases[] = {{"kit/sample.bmp", CxImage::FORMAT_BMP, 200}, {"kit/sample.png", CxImage::FORMAT_PNG, 100},
                 {"kit/palette.gif", CxImage::FORMAT_GIF, 100}, {"kit/sample.pcx", CxImage::FORMAT_PCX, 300},
                 {"kit/sample.bmp", CxImage::FORMAT_BMP, 20},   {"kit/sample.png", CxImage::FORMAT_PNG, 20}};
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = fileBytes(c.file);
        bytes.resize(c.keep);
        Decoded d(bytes, c.type);
        EXPECT_FALSE(d.ok) << c.file << " " << c.keep;
        EXPECT_STRNE("", d.image.GetLastError()) << c.file;
    }
    // A corrupted PNG chunk fails its check sum.
    std::vector<unsigned char> png = fileBytes("kit/sample.png");
    // The signature and the first chunk end at byte 32, and the second chunk has its length in 33
    // to 36 and its type in 37 to 40. The check sum covers the type, so changing byte 40 breaks
    // it.
    png[40] ^= 0xFF;
    Decoded bad(png, CxImage::FORMAT_PNG);
    EXPECT_FALSE(bad.ok);
}

TEST(CxImageTest, RunsPastTheirRowAreClipped)
{
    // PCX, 8 bits, width 2: a run of 5 crosses the row's end.
    std::vector<unsigned char> pcx(128, 0);
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[8] = 1;  // xmax
    pcx[10] = 1; // ymax
    // One plane, and below it two bytes per line, which match the width xmax + 1 = 2.
    pcx[65] = 1;
    pcx[66] = 2;
    // 0xC5 has its two top bits set, which marks a run, and the other six give the count 5. Two of
    // the five 0x11 fill the first row and the rest are dropped, so 0x22 and 0x33 form the second
    // row. PCX stores the top row first, hence GetBits(1) for the first one.
    for (unsigned char b : {0xC5, 0x11, 0x22, 0x33})
        pcx.push_back(b);
    Decoded p(pcx, CxImage::FORMAT_PCX);
    ASSERT_TRUE(p.ok) << p.image.GetLastError();
    EXPECT_EQ(0x11, p.image.GetBits(1)[1]);
    EXPECT_EQ(0x22, p.image.GetBits(0)[0]);
    EXPECT_EQ(0x33, p.image.GetBits(0)[1]);

    // BMP RLE8, width 2: a run of 9 stays in its row.
    std::vector<unsigned char> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned char> info = imgDIBBlock(2, 2, 8, {}, {});
    info[16] = 1; // RLE8
    info[32] = 2; // two colours
    bmp.insert(bmp.end(), info.begin(), info.end());
    for (unsigned char b : {0, 0, 0, 0, 255, 255, 255, 0})
        bmp.push_back(b);
    // The offset of the pixels, 14 + 40 + 8 = 62. It has to be set after the colour table is
    // appended and before the pixel data is.
    bmp[10] = static_cast<unsigned char>(bmp.size());
    // Pairs of count and value: nine times 1, then 0 0 ends the row, one time 0 starts the next
    // row, and 0 1 ends the bitmap. The first row read is the bottom one, GetBits(0).
    for (unsigned char b : {9, 1, 0, 0, 1, 0, 0, 1})
        bmp.push_back(b);
    Decoded r(bmp, CxImage::FORMAT_BMP);
    ASSERT_TRUE(r.ok) << r.image.GetLastError();
    EXPECT_EQ(1, r.image.GetBits(0)[1]);
    EXPECT_EQ(0, r.image.GetBits(1)[0]);
}
