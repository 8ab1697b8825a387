// Tests of the bitmap utilities.
#include "zorImgDIBUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

namespace {
// Copies the table as raw bytes, four for each entry in the order blue, green, red, reserved. The
// caller must not ask for more entries than the table has.
Bytes tableBytes(const _zorImgDIB* dib, int entries)
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(dib->ColorTable);
    return Bytes(t, t + 4 * entries);
}
} // namespace

TEST(zorImgDIBUtilsTest, SizesPadRowsToBytesOnly)
{
    // Rows end on a byte, not on the four-byte boundary of Windows bitmaps. Three pixels of 4 bits
    // need 12 bits, so the row takes 2 bytes and the aligned width is 4 pixels.
    struct Case {
        int width, bpp, aligned, row;
    } cases[] = {
        {10, 1, 16, 2}, {3, 4, 4, 2}, {10, 24, 10, 30}, {8, 1, 8, 1}, {5, 8, 5, 5}, {1, 32, 1, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.aligned, zorImgDIBUtils::getByteAlignedWidth(c.width, c.bpp)) << c.width << "x" << c.bpp;
        EXPECT_EQ(c.row, zorImgDIBUtils::getScanlineSize(c.width, c.bpp)) << c.width << "x" << c.bpp;
    }
    // A 40-byte header, two table entries of 4 bytes and ten rows of 2 bytes make 68.
    EXPECT_EQ(68ul, zorImgDIBUtils::getDIBDataLength(1, 10, 10));
    EXPECT_EQ(0ul, zorImgDIBUtils::getDIBDataLength(nullptr));
}

TEST(zorImgDIBUtilsTest, NewBitmapsHaveTheirTablesAndRows)
{
    // With 0 as the last argument entry 0 is white, so the zero-filled rows show a white page;
    // with 1, as below, black comes first.
    std::unique_ptr<_zorImgDIB> white(zorImgDIBUtils::createDIB(10, 2, 1, 300, 300, 0, nullptr, 0));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), tableBytes(white.get(), 2));
    EXPECT_EQ(Bytes(4, 0), Bytes(white->Bits, white->Bits + 4));
    EXPECT_EQ(4u, white->Header->biSizeImage);
    // The header counts pixels per metre: 300 / 0.0254 is 11811.02, cut to 11811.
    EXPECT_EQ(11811, white->Header->biXPelsPerMeter);
    // Header, table and rows lie in one buffer, so Bits is found by skipping 40 bytes of header
    // and 8 of table.
    EXPECT_EQ(white->Buffer + 40 + 8, white->Bits);

    std::unique_ptr<_zorImgDIB> black(zorImgDIBUtils::createDIB(10, 2, 1, 300, 300, 0, nullptr, 1));
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}), tableBytes(black.get(), 2));

    _zorRGBQuad two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    // Two colours are supplied for a table of 256; the rest must be zero and not left as garbage.
    std::unique_ptr<_zorImgDIB> gray(zorImgDIBUtils::createDIB(3, 3, 8, 72, 72, 2, two, 0));
    Bytes table = tableBytes(gray.get(), 256);
    EXPECT_EQ((Bytes{1, 2, 3, 0, 4, 5, 6, 0, 0, 0}), Bytes(table.begin(), table.begin() + 10));
    EXPECT_EQ(Bytes(9, 0xFF), Bytes(gray->Bits, gray->Bits + 9));

    std::unique_ptr<_zorImgDIB> rgb(zorImgDIBUtils::createDIB(2, 2, 24, 72, 72, 0, nullptr, 0));
    // A 24-bit bitmap has no table, so ColorTable points at the pixels and must not be read as
    // colours.
    EXPECT_EQ(rgb->ColorTable, reinterpret_cast<_zorRGBQuad*>(rgb->Bits));

    _zorImgDIB* copy = nullptr;
    zorImgDIBUtils::copyDIB(&copy, gray.get());
    std::unique_ptr<_zorImgDIB> owned(copy);
    EXPECT_NE(gray->Buffer, copy->Buffer);
    EXPECT_EQ(zorImgDIBUtils::getDIBDataLength(gray.get()), zorImgDIBUtils::getDIBDataLength(copy));
    // The copy's pointers have to lead into its own buffer, here past 40 bytes of header and 256 *
    // 4 of table. Pointing into the source would leave them dangling once it is freed.
    EXPECT_EQ(copy->Buffer + 40 + 1024, copy->Bits);
}

TEST(zorImgDIBUtilsTest, HeaderDepthsAndTheWarning)
{
    imgCaptureLogger log(3);
    tagBITMAPINFOHEADER* header = nullptr;
    zorImgDIBUtils::createDIBHeader(4, 4, 32, 300, 300, &header);
    std::unique_ptr<tagBITMAPINFOHEADER> owned(header);
    EXPECT_EQ(4, header->biBitCount);
    EXPECT_EQ(16u, header->biClrUsed);
    ASSERT_LE(2u, log.lines.size());
    EXPECT_EQ("\tzorImgDIBUtils::createDIBHeader\n", log.lines[0]);
    EXPECT_EQ("Warning! \t\tzorImgDecoder::createDIBHeader() Invalid BitsPerPixel:32. BitsPerPixel set as 4.\n",
              log.lines[1]);
    // 40 for the header, 16 entries of 4 bytes and four rows of 2 bytes add up to 112.
    EXPECT_NE(std::string::npos, log.all().find("\t\tDIBImageSize=>112\n"));

    struct Case {
        int bpp, depth;
    } cases[] = {{0, 1}, {2, 4}, {5, 8}, {16, 24}, {24, 24}};
    for (const Case& c : cases) {
        std::unique_ptr<tagBITMAPINFOHEADER> h(zorImgDIBUtils::createDIBHeader(4, 4, c.bpp, 300, 300, nullptr));
        EXPECT_EQ(c.depth, h->biBitCount) << c.bpp;
    }
}

TEST(zorImgDIBUtilsTest, OversizedBitmapsFailBeforeAllocating)
{
    // 100,000 x 100,000 x 3 bytes does not fit the header's 32-bit image size.
    EXPECT_EQ("ZIL021: Memory allocation error",
              imgMessageOf(imgThrown([] { zorImgDIBUtils::createDIB(100000, 100000, 24, 300, 300, 0, nullptr, 0); })));
    // Above the size cap.
    zorImgDIBUtils::setMaxDIBSize(1000);
    EXPECT_EQ("ZIL021: Memory allocation error",
              imgMessageOf(imgThrown([] { zorImgDIBUtils::createDIB(100, 100, 8, 300, 300, 0, nullptr, 0); })));
    tagBITMAPINFOHEADER big = {};
    big.biSize = 40;
    big.biBitCount = 24;
    // Adding the 40-byte header to this size in 32 bits would wrap round to 24 and pass the cap of
    // 1000, so the sum has to be made in a wider type.
    big.biSizeImage = 0xFFFFFFF0u;
    EXPECT_EQ(21, [&] {
        // Exceptions are thrown as pointers, so the handler must delete them; -1 stands for
        // nothing thrown.
        zorImgException* e = imgThrown([&] { zorImgDIBUtils::createDIB(&big, 0, nullptr, 0); });
        int code = e != nullptr ? e->getErrorCode() : -1;
        delete e;
        return code;
    }());
    zorImgDIBUtils::setMaxDIBSize(zorImgDIBUtils::DEFAULT_MAX_DIB_SIZE);
    // Three bytes for each of 2147483647 pixels is 6442450941, more than 32 bits hold, even in a
    // single row.
    EXPECT_EQ("ZIL021: Memory allocation error",
              imgMessageOf(imgThrown([] { zorImgDIBUtils::createDIB(0x7FFFFFFFul, 1, 24, 300, 300, 0, nullptr, 0); })));
}

TEST(zorImgDIBUtilsTest, PixelAccessAndColourTables)
{
    std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(10, 3, 4, 300, 300, 0, nullptr, 0));
    zorImgDIBUtils::setPixelIndex(dib.get(), 0, 1, 0x0A);
    zorImgDIBUtils::setPixelIndex(dib.get(), 1, 1, 0x05);
    zorImgDIBUtils::setPixelIndex(dib.get(), 10, 1, 0x07); // outside: nothing
    // Rows are 5 bytes, so byte 5 opens row 1. The even pixel takes the high half and the odd one
    // the low half: 0xA and 0x5 give 0xA5.
    EXPECT_EQ(0xA5, dib->Bits[5]);
    // Pixel 10 of row 1 would fall on byte 10, the start of the next row, if the column were not
    // checked.
    EXPECT_EQ(0xFF, dib->Bits[10]);
    EXPECT_EQ(0x05, zorImgDIBUtils::getPixelIndex(dib.get(), 1, 1));
    EXPECT_EQ(0, zorImgDIBUtils::getPixelIndex(dib.get(), 10, 0));
    EXPECT_EQ(0, zorImgDIBUtils::getPixelIndex(dib.get(), 0, -1));

    unsigned char row[2] = {0, 0};
    zorImgDIBUtils::setPixelIndex(row, 9, 1, 1);
    // Pixel 9 lies in byte 1 as its second bit from the top, which is 0x40.
    EXPECT_EQ(0x40, row[1]);
    EXPECT_EQ(1, zorImgDIBUtils::getPixelIndex(row, 9, 1));

    std::unique_ptr<_zorRGBQuad[]> up(zorImgDIBUtils::getGrayColorTable(2, true));
    EXPECT_EQ(0, up[0].Red);
    EXPECT_EQ(255, up[1].Blue);
    std::unique_ptr<_zorRGBQuad[]> down(zorImgDIBUtils::getGrayColorTable(16, false));
    EXPECT_EQ(255, down[0].Green);
    // Sixteen greys are 255 / 15 = 17 apart, so the second one down is 238.
    EXPECT_EQ(238, down[1].Green);
    EXPECT_TRUE(zorImgDIBUtils::isColorTableGray(down.get(), 16));
    EXPECT_EQ(nullptr, zorImgDIBUtils::getGrayColorTable(0, true));

    // The start colour keeps red in its lowest byte, so 0x0000FF is pure red. The steps lead to
    // white, and the middle one is 255 / 2 cut to 127.
    std::unique_ptr<_zorRGBQuad[]> gradient(zorImgDIBUtils::getGradientColorTable(0x0000FF, 3, true));
    EXPECT_EQ((Bytes{0, 0, 255}), (Bytes{gradient[0].Blue, gradient[0].Green, gradient[0].Red}));
    EXPECT_EQ((Bytes{127, 127, 255}), (Bytes{gradient[1].Blue, gradient[1].Green, gradient[1].Red}));
    EXPECT_EQ((Bytes{255, 255, 255}), (Bytes{gradient[2].Blue, gradient[2].Green, gradient[2].Red}));

    std::unique_ptr<_zorRGBQuad[]> cmyk(zorImgDIBUtils::getCMYKColorTableFor4BPP());
    const unsigned char* e9 = reinterpret_cast<const unsigned char*>(&cmyk[9]);
    EXPECT_EQ((Bytes{255, 0, 0, 255}), Bytes(e9, e9 + 4));
    std::unique_ptr<_zorRGBQuad[]> rgb(zorImgDIBUtils::getRGBColorTableFor4BPPCMYK());
    EXPECT_EQ((Bytes{255, 255, 0}), (Bytes{rgb[8].Blue, rgb[8].Green, rgb[8].Red})); // cyan
    std::unique_ptr<_zorRGBQuad[]> gs(zorImgDIBUtils::getGSColorTableFor4BPPCMYK());
    EXPECT_EQ(255, gs[0].Red);
    EXPECT_EQ(0, gs[1].Red);

    std::unique_ptr<_zorImgDIB> bw(zorImgDIBUtils::createDIB(8, 1, 1, 300, 300, 0, nullptr, 0));
    EXPECT_EQ(1, zorImgDIBUtils::getColorTableIndex(bw.get(), 0x000000));
    // A colour that is not in the table also gives 0, so callers cannot tell it from a match on
    // entry 0. Only a missing table or bitmap gives -1.
    EXPECT_EQ(0, zorImgDIBUtils::getColorTableIndex(bw.get(), 0x123456)); // missing
    std::unique_ptr<_zorImgDIB> rgb24(zorImgDIBUtils::createDIB(1, 1, 24, 300, 300, 0, nullptr, 0));
    EXPECT_EQ(-1, zorImgDIBUtils::getColorTableIndex(rgb24.get(), 0));
    EXPECT_EQ(-1, zorImgDIBUtils::getColorTableIndex(nullptr, 0));
}

TEST(zorImgDIBUtilsTest, RowConversions)
{
    const unsigned char cmyk[] = {0, 0, 0, 0, 255, 0, 0, 0};
    unsigned char rgb[6];
    zorImgDIBUtils::convertCMYKtoRGB(cmyk, rgb, 2);
    // The output order is red, green, blue: no ink gives white, and full cyan takes away the red
    // alone.
    EXPECT_EQ((Bytes{255, 255, 255, 0, 255, 255}), Bytes(rgb, rgb + 6));

    _zorRGBQuad table[2] = {{0, 0, 0, 0}, {10, 20, 30, 0}};
    // 0x40 is 0100 0000, so the three pixels are entries 0, 1 and 0. Entry 1 is stored blue first
    // as 10, 20, 30 and comes out red first as 30, 20, 10.
    const unsigned char row[] = {0x40};
    unsigned char out[9];
    EXPECT_EQ(1, zorImgDIBUtils::changeDataAsRGB(row, 1, 1, 3, table, 2, out));
    EXPECT_EQ((Bytes{0, 0, 0, 30, 20, 10, 0, 0, 0}), Bytes(out, out + 9));

    _zorRGBTRIPLE pixel = {1, 2, 3};
    zorImgDIBUtils::swapRedAndBlue(&pixel, 1);
    EXPECT_EQ(3, pixel.Blue);
    EXPECT_EQ(1, pixel.Red);
}

TEST(zorImgDIBUtilsTest, AlphaBitmapOfExtraSamples)
{
    _zorImgInfo info;
    info.Width = 3;
    info.Height = 2;
    info.ExtraSamples = 1;
    // A depth of 16 is widened to 24. A depth of 72 is refused with -2 and must leave the bitmap
    // without a buffer.
    struct Case {
        int bits;
        int result;
        int depth;
    } cases[] = {{16, 0, 24}, {8, 0, 8}, {1, 0, 1}, {72, -2, 0}};
    for (const Case& c : cases) {
        info.AlphaBitsPerPixel = c.bits;
        _zorImgDIB dib;
        EXPECT_EQ(c.result, zorImgDIBUtils::createAlphaData(&info, &dib)) << c.bits;
        if (c.result == 0)
            EXPECT_EQ(c.depth, dib.Header->biBitCount);
        else
            EXPECT_EQ(nullptr, dib.Buffer);
    }
    _zorImgDIB dib;
    // With no extra samples there is no alpha to hold, which has its own result, -1, apart from an
    // unusable depth.
    info.ExtraSamples = 0;
    EXPECT_EQ(-1, zorImgDIBUtils::createAlphaData(&info, &dib));
}

class zorImgDIBUtilsFileTest : public vmrTempDirTest {};

TEST_F(zorImgDIBUtilsFileTest, WritesTheBlockAndReportsFailedWrites)
{
    std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(10, 10, 1, 300, 300, 0, nullptr, 0));
    EXPECT_EQ(1, zorImgDIBUtils::writeDIB(path("a.dib").c_str(), dib.get()));
    // The file is the block as it lies in memory, 40 + 8 + 20 bytes, with no file header in front.
    EXPECT_EQ(68u, vmrReadFile(path("a.dib")).size());
    // A missing directory is not created, and like a null path it is reported by the return value,
    // not by an exception.
    EXPECT_EQ(-1, zorImgDIBUtils::writeDIB(path("no/dir/a.dib").c_str(), dib.get()));
    EXPECT_EQ(-1, zorImgDIBUtils::writeDIB(nullptr, dib.get()));
}
