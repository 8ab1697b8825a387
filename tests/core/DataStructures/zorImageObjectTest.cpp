// Image objects and the image library: input descriptions, the outputs of
// PDF, AFP and raster output built once, the pass-through test and the
// unique id.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "iocaTestSupport.h"
#include "vmrAfpFixture.h"
#include "vmrTestSupport.h"
#include "zorImgTestSupport.h"
#include "zorImgTIFFTestSupport.h"
#include "zorCell.h"
#include "zorException.h"
#include "zorImageConversion.h"
#include "zorImageContentKey.h"
#include "zorImageObject.h"
#include "zorImageSegment.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorImgDIBUtils.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorModelRecords.h"

namespace {
// Callers pass temporaries such as greyDib(16, 4), whose bytes are gone when the calling statement
// ends, while the create calls come later. The tests therefore count on the image not needing the
// caller's buffer once this returns.
std::unique_ptr<zorImageObject> imageOf(int type, const Bytes& bytes)
{
    std::unique_ptr<zorImageObject> image(new zorImageObject());
    image->setImageType(type);
    image->setImageBuffer(bytes.data(), bytes.size());
    return image;
}

// A packed 8-bit grey bitmap (header, 256 grey entries, rows top first)
// whose pixel (x, y) is x + 16 y.
Bytes greyDib(int width, int height)
{
    // Rows follow each other with no padding, so this is a regular bitmap only for widths that are
    // a multiple of four, as 8, 16 and 70000 are. A 16 x 4 picture takes 40 + 1024 + 64 = 1128
    // bytes. The cast comes first so that the product is worked out in size_t.
    Bytes dib(40 + 256 * 4 + static_cast<size_t>(width) * height, 0);
    tagBITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biSizeImage = static_cast<uint32_t>(width * height);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 11811; // 300 per inch
    h.biClrUsed = 256;
    std::memcpy(dib.data(), &h, 40);
    // The loop fills three bytes of an entry; the fourth keeps the 0 the vector was built with.
    // Entry i is grey level i, so a pel's index is also its brightness.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            dib[40 + i * 4 + c] = static_cast<unsigned char>(i);
    // In a 16 x 4 picture the values run from 0 to 15 + 48 = 63 without a repeat, so a pel copied
    // from the wrong place shows up by its value. Larger pictures wrap at 256, and there the tests
    // look only at sizes and depth.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dib[40 + 1024 + static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(x + 16 * y);
    return dib;
}

class zorImageObjectTest : public vmrTempDirTest {};
} // namespace

TEST_F(zorImageObjectTest, BandedIocaImageIsOneSegmentWithFourBandsAndAnRgbJpeg)
{
    auto image = imageOf(zorImageObject::IMG_IOCA, iocaSegmentOf("bim.afp"));
    image->createOPImageForPDF();
    // An image split into segments carries its output on the segments and leaves its own buffer
    // null; the one-bit image of the next test does the reverse. Code that takes the output has to
    // look in both places.
    EXPECT_EQ(nullptr, image->getOPImageBuffer());
    zorLinkedList<zorImageSegment>* segments = image->getOPImageSegmentList();
    ASSERT_NE(nullptr, segments);
    ASSERT_EQ(1, segments->getCount());
    zorImageSegment* segment = segments->getFirst()->getInfo();
    EXPECT_EQ(0, segment->getNr());
    ASSERT_NE(nullptr, segment->getImgBandData());
    EXPECT_EQ(4, segment->getImgBandData()->bandCount);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(segment->getImgBandData()->bandLengths[i], 0) << i;
    ASSERT_NE(nullptr, segment->getOPImageBuffer());
    ASSERT_NE(nullptr, segment->getOPImgInfo());
    EXPECT_EQ(ZORIMG_COMPRESSION_JPEG, segment->getOPImgInfo()->Compression);
    const std::string jpeg = path("tile.jpg");
    vmrWriteFile(jpeg, Bytes(segment->getOPImageBuffer(), segment->getOPImageBuffer() + segment->getOPImageLength()));
    // djpeg writes PNM, whose first two bytes are P6 for colour and P5 for grey, so they tell the
    // sample layout without parsing the JPEG. The tool has to be on the path of the machine
    // running the tests.
    std::string header = imgRun("djpeg -pnm " + jpeg + " | head -c 2");
    EXPECT_EQ("P6", header); // three colour samples
    EXPECT_EQ(711, segment->getIPImgInfo()->Width);
    EXPECT_EQ(497, segment->getIPImgInfo()->Height);
}

TEST_F(zorImageObjectTest, OneBitIocaOutputIsTheDecodersBitmapBuiltOnce)
{
    Bytes segment = iocaSegmentOf("resource_name_match.afp");
    auto image = imageOf(zorImageObject::IMG_IOCA, segment);
    ASSERT_NE(nullptr, image->getIPImgInfo());
    EXPECT_EQ(1, image->getIPImgInfo()->BitsPerPixel);
    image->createOPImageForPDF();
    ASSERT_NE(nullptr, image->getOPImageBuffer());
    ASSERT_NE(nullptr, image->getOPImgInfo());
    EXPECT_EQ(nullptr, image->getOPImageSegmentList());

    // A second decoder over the same bytes gives the reference bitmap, so the test needs no stored
    // copy of the expected pels.
    zorImgProcessor decoder(ZORIMG_IMGTYPE_IOCA, segment.data(), segment.size());
    _zorImgDIB* dib = decoder.getDIBData();
    ASSERT_NE(nullptr, dib);
    // A row is counted as whole bytes without padding to four, so 21 pels would take 3 bytes. The
    // comparison below holds only while the decoder's bitmap and the output both pack their rows
    // this way.
    uint64_t rows = (uint64_t)dib->Header->biHeight * ((dib->Header->biWidth + 7) / 8);
    // Only uncompressed output can be compared with the bitmap byte for byte. If the output is
    // coded, the checks fall back on its description.
    if (image->getOPImgInfo()->Compression == ZORIMG_COMPRESSION_UNCOMPRESSED) {
        ASSERT_EQ(rows, image->getOPImageLength());
        EXPECT_EQ(0, std::memcmp(dib->Bits, image->getOPImageBuffer(), rows));
    }
    EXPECT_EQ(1, image->getOPImgInfo()->BitsPerPixel);
    EXPECT_EQ(1, image->getOPImgInfo()->SamplesPerPixel);
    EXPECT_EQ(dib->Header->biWidth, image->getOPImgInfo()->Width);

    // An unchanged pointer after two more calls, one of them through the other PDF entry point,
    // shows that finished output is kept and not built again. This is why the tests set trims,
    // masks and options before the first create call.
    const unsigned char* first = image->getOPImageBuffer();
    image->createOPImageForPDF();
    image->createOPImageForPDFWithBestCompression();
    EXPECT_EQ(first, image->getOPImageBuffer());
}

TEST_F(zorImageObjectTest, DamagedTileDataRaisesException13WithoutOutput)
{
    Bytes segment = iocaSegmentOf("resource_name_match.afp");
    // Half the segment still begins like a proper one, so the damage is met when the picture data
    // runs out and not at the first field.
    segment.resize(segment.size() / 2);
    auto image = imageOf(zorImageObject::IMG_IOCA, segment);
    // A throw from the PDF call ends the lambda, so the AFP call runs only if the PDF call came
    // back normally. The test accepts the exception from either of them.
    zorException* e = vmrThrown([&] {
        image->createOPImageForPDF();
        image->createOPImageForAFP();
    });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(13, e->getErrorCode());
    std::string message = vmrMessageOf(e);
    // A find result of 0 means the message starts with the code; having it somewhere in the text
    // would not be enough.
    EXPECT_EQ(0u, message.find("E013: ")) << message;
    EXPECT_EQ(nullptr, image->getOPImageBuffer());
    EXPECT_EQ(nullptr, image->getOPImageSegmentList());
}

TEST_F(zorImageObjectTest, TrimmedImageOfMapping10IsTheTrimSize)
{
    auto image = imageOf(zorImageObject::IMG_DIB, greyDib(16, 4));
    image->setMappingOption(0x10);
    // The cut takes columns 4 to 11 and rows 1 to 2 of the 16 x 4 picture, well inside its edges
    // on the right and at the bottom.
    image->setLeftTrim(4);
    image->setTopTrim(1);
    image->setTrimSize(tagSIZE{8, 2});
    image->createOPImageForPDF();
    ASSERT_NE(nullptr, image->getOPImgInfo());
    // Trimming does not replace the output: the whole 16 x 4 picture stays as the output and the 8
    // x 2 cut is kept beside it with its own description and buffer.
    EXPECT_EQ(16, image->getOPImgInfo()->Width);
    EXPECT_EQ(4, image->getOPImgInfo()->Height);
    ASSERT_NE(nullptr, image->getTrimImgInfo());
    EXPECT_EQ(8, image->getTrimImgInfo()->Width);
    EXPECT_EQ(2, image->getTrimImgInfo()->Height);
    ASSERT_EQ(16u, image->getTrimImageLength());
    // The first trimmed pel is source pel (4, 1), value 4 + 16 = 20, and the last is (11, 2),
    // value 11 + 32 = 43. One byte a pel and no row padding give the 16 bytes asserted above.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ((x + 4) + 16 * (y + 1), image->getTrimImageBuffer()[y * 8 + x]) << x << "," << y;
}

// Crops of pictures under a byte a pel, from a byte's start (whole bytes
// copied, a part byte after them) and from within a byte, are the pels of
// the picture bit for bit, rows padded with 0 bits.
TEST(zorImageConversionTest, CropsOfPartByteSamplesAreTheirPelsBitForBit)
{
    // 21 pels fill no whole number of bytes at either depth: a row is 3 bytes at 1 bit, with 3
    // bits spare, and 11 bytes at 4 bits, with 4 bits spare. A crop that ignored the row padding
    // would drift from the second row on.
    const int width = 21, height = 3;
    // Among the cases, x 8 with w 9 at 1 bit starts on a byte, copies one whole byte and then a
    // single bit. x 3 at 1 bit and x 1 at 4 bits start inside a byte, so the samples have to be
    // shifted.
    struct Case {
        int bpp;
        int64_t x, y, w, h;
    } cases[] = {{1, 0, 0, 13, 3}, {1, 8, 1, 9, 2}, {1, 3, 0, 10, 3}, {1, 0, 2, 21, 1}, {4, 2, 0, 3, 3}, {4, 1, 1, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bpp << " bits, x " << c.x << ", y " << c.y << ", w " << c.w);
        const int64_t row = (width * c.bpp + 7) / 8;
        zorImageConversion::Output in;
        in.length = static_cast<uint64_t>(row * height);
        in.data.reset(new unsigned char[in.length]);
        // 37 is odd, so the values do not repeat within 256 bytes, and the longest input here is
        // 33 bytes. With no two bytes alike, a byte taken from the wrong place is likely to show.
        for (uint64_t i = 0; i < in.length; ++i)
            in.data[i] = static_cast<unsigned char>(i * 37 + 11);
        in.info.Width = width;
        in.info.Height = height;
        in.info.BitsPerPixel = static_cast<uint16_t>(c.bpp);
        const zorImageConversion::Output out = zorImageConversion::cropSamples(in, c.x, c.y, c.w, c.h);
        const int64_t outRow = (c.w * c.bpp + 7) / 8;
        ASSERT_EQ(static_cast<uint64_t>(outRow * c.h), out.length);
        EXPECT_EQ(c.w, out.info.Width);
        EXPECT_EQ(c.h, out.info.Height);
        // Bits are numbered from the most significant one of the first byte, the order in which
        // the packed pels lie. Bit 9 is thus the second highest bit of byte 1.
        auto bitOf = [](const unsigned char* bytes, int64_t at) { return (bytes[at >> 3] >> (7 - (at & 7))) & 1; };
        // The inner loop runs to the end of the padded row, not to the last pel, so that the spare
        // bits are checked too. A 13 pel crop at 1 bit has 2-byte rows, and bits 13 to 15 must be
        // 0.
        for (int64_t r = 0; r < c.h; ++r)
            for (int64_t b = 0; b < outRow * 8; ++b) {
                // The source position is a row offset in bytes plus a bit offset within that row.
                // For the 4-bit case with x 1 and y 1, the first wanted bit is bit 4 of byte 11,
                // the start of that byte's low half.
                const int want = b < c.w * c.bpp ? bitOf(in.data.get() + (c.y + r) * row, c.x * c.bpp + b) : 0;
                ASSERT_EQ(want, bitOf(out.data.get() + r * outRow, b)) << "row " << r << " bit " << b;
            }
    }
}

TEST_F(zorImageObjectTest, ReplicatedImageHasEdgeAndCornerTrimCellsWithTheirMasks)
{
    struct Case {
        unsigned short unitsPerInch;
        int64_t fullWidth, fullHeight;
        int hWidth, vHeight; // 0: no such cell
    };
    // A cell's size is what remains after whole copies of the 16 x 4 source: 40 = 2 * 16 + 8 and
    // 10 = 2 * 4 + 2. In the second case 80 x 20 units at 600 an inch are first brought to the
    // source's 300, which gives the same 40 x 10 pels. Where nothing remains, there is no cell on
    // that side.
    const Case cases[] = {
        {300, 40, 10, 8, 2},  // the source is 300 pels per inch
        {600, 80, 20, 8, 2},  // the area in other units
        {300, 32, 8, 0, 0},   // whole cells only
        {300, 36, 8, 4, 0},   // a right edge only
        {300, 16, 6, 0, 2},   // a bottom edge only
    };
    // A 16 x 4 mask whose pel (x, y) is set where x + y is even.
    _zorImgInfo maskInfo;
    maskInfo.Width = 16;
    maskInfo.Height = 4;
    maskInfo.BitsPerPixel = 1;
    maskInfo.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    // 16 pels at 1 bit are 2 bytes a row. Even rows become 0xAA bytes and odd rows 0x55, so a mask
    // copied one pel or one row off would have each bit inverted.
    Bytes mask(2 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) % 2 == 0)
                mask[y * 2 + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    for (const Case& c : cases) {
        auto image = imageOf(zorImageObject::IMG_DIB, greyDib(16, 4));
        image->setMappingOption(0x50);
        image->setUnitsPerInch(c.unitsPerInch);
        image->setFullImageSize(tagSIZE{c.fullWidth, c.fullHeight});
        image->setUniqueImgName("IMG1");
        // The same local description and mask bytes are handed to the image of each case in turn,
        // so an image must neither free nor alter them.
        image->setMaskInfo(&maskInfo);
        image->setMaskBuffer(mask.data(), mask.size());
        image->createOPImageForPDF();
        ASSERT_NE(nullptr, image->getOPImageBuffer());
        struct Expect {
            _TrimCelltag* cell;
            int width, height;
            const char* name;
        };
        // The H cell is a strip as tall as the source for the right edge, the V cell a strip as
        // wide as the source for the bottom edge, and the C cell the corner where both meet.
        const Expect cells[] = {
            {image->getHTrimCell(), c.hWidth, 4, "IMG1_H"},
            {image->getVTrimCell(), 16, c.vHeight, "IMG1_V"},
            {image->getCTrimCell(), c.hWidth, c.vHeight, "IMG1_C"},
        };
        for (const Expect& e : cells) {
            // The corner cell needs a remainder both ways. With a 36 x 8 area only the H cell
            // exists, 4 x 4 pels; the V and C cells must be null, not empty cells.
            if (e.width == 0 || e.height == 0) {
                EXPECT_EQ(nullptr, e.cell) << e.name << " " << c.fullWidth;
                continue;
            }
            ASSERT_NE(nullptr, e.cell) << e.name << " " << c.fullWidth;
            EXPECT_EQ(e.width, zorImageObject::getTrimCellWidth(e.cell)) << e.name;
            EXPECT_EQ(e.height, zorImageObject::getTrimCellHeight(e.cell)) << e.name;
            EXPECT_STREQ(e.name, zorImageObject::getTrimCellUniqueName(e.cell));
            ASSERT_EQ(static_cast<uint64_t>(e.width * e.height), zorImageObject::getTrimCellDataLen(e.cell));
            const unsigned char* d = zorImageObject::getTrimCellData(e.cell);
            // The expected value has no offset because the partial copy at an edge starts again at
            // the source's top left. An H cell 8 wide holds columns 0 to 7, not the last 8
            // columns.
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x)
                    ASSERT_EQ(x + 16 * y, d[y * e.width + x]) << e.name << " " << x << "," << y;
            // The cell's mask is the mask's corner of the cell's size.
            ASSERT_NE(nullptr, e.cell->maskInfo);
            EXPECT_EQ(e.width, e.cell->maskInfo->Width);
            EXPECT_EQ(e.height, e.cell->maskInfo->Height);
            // Mask rows are padded to whole bytes, so cells 4 and 8 pels wide both take 1 byte a
            // row and cells 16 wide take 2.
            int row = (e.width + 7) / 8;
            ASSERT_EQ(static_cast<uint64_t>(row * e.height), e.cell->maskLength);
            for (int y = 0; y < e.height; ++y)
                for (int x = 0; x < e.width; ++x)
                    ASSERT_EQ((x + y) % 2 == 0, (e.cell->mask[y * row + x / 8] & (0x80 >> (x % 8))) != 0)
                        << e.name << " " << x << "," << y;
        }
    }
}

TEST_F(zorImageObjectTest, EncodedOutputIsTrimmedFromItsDecodedSamplesWithItsMask)
{
    Bytes segment = iocaSegmentOf("resource_name_match.afp");
    zorImgProcessor decoder(ZORIMG_IMGTYPE_IOCA, segment.data(), segment.size());
    _zorImgDIB* dib = decoder.getDIBData();
    ASSERT_NE(nullptr, dib);
    int width = dib->Header->biWidth, height = std::abs(dib->Header->biHeight);
    // The trim below reaches column 5 + 19 = 24 and row 3 + 9 = 12. These checks make sure it lies
    // inside the picture, so that the pel comparison never reads past the bitmap.
    ASSERT_GT(width, 24);
    ASSERT_GT(height, 12);
    int row = zorImgDIBUtils::getScanlineSize(width, 1);

    auto image = imageOf(zorImageObject::IMG_IOCA, segment);
    image->setMappingOption(0x10);
    // A left trim of 5 starts inside a byte, so the one-bit rows have to be shifted and not just
    // copied. The 19 pels then need 3 bytes a row, 27 bytes for the 9 rows.
    image->setLeftTrim(5);
    image->setTopTrim(3);
    image->setTrimSize(tagSIZE{19, 9});
    _zorImgInfo maskInfo;
    maskInfo.Width = width;
    maskInfo.Height = height;
    maskInfo.BitsPerPixel = 1;
    maskInfo.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    Bytes mask(static_cast<size_t>(row) * height, 0);
    // Only columns 5 to 7 of this byte fall inside the trim, where they become columns 0 to 2 and
    // show the low three bits of y. Source row 3 must therefore begin 0, 1, 1 in the trimmed mask,
    // and the row after it 1, 0, 0.
    for (int y = 0; y < height; ++y)
        mask[y * row] = static_cast<unsigned char>(y); // a different first byte per row
    image->setMaskInfo(&maskInfo);
    image->setMaskBuffer(mask.data(), mask.size());
    image->createOPImageForPDF();
    ASSERT_NE(nullptr, image->getTrimImgInfo());
    EXPECT_EQ(19, image->getTrimImgInfo()->Width);
    EXPECT_EQ(9, image->getTrimImgInfo()->Height);
    // The source is encoded, yet its trim is plain samples, because a cut can be made only in
    // decoded rows. The trim's description must say so and not repeat the source's coding.
    EXPECT_EQ(ZORIMG_COMPRESSION_UNCOMPRESSED, image->getTrimImgInfo()->Compression);
    ASSERT_EQ(3u * 9, image->getTrimImageLength());
    auto bit = [](const unsigned char* rows, int stride, int x, int y) { return (rows[y * stride + x / 8] >> (7 - x % 8)) & 1; };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 19; ++x) {
            // The picture is compared with the separate decoder's bitmap and the mask with its own
            // source, both at the same offset. A mask cut at another place would cover the wrong
            // pels.
            ASSERT_EQ(bit(dib->Bits, row, x + 5, y + 3), bit(image->getTrimImageBuffer(), 3, x, y)) << x << "," << y;
            ASSERT_EQ(bit(mask.data(), row, x + 5, y + 3), bit(image->getTrimMaskBuffer(), 3, x, y)) << x << "," << y;
        }
    ASSERT_NE(nullptr, image->getTrimMaskInfo());
    EXPECT_EQ(19, image->getTrimMaskInfo()->Width);
    EXPECT_EQ(9u * 3, image->getTrimMaskLen());
}

TEST_F(zorImageObjectTest, AlphaMaskOfTheSourceIsKeptAndTrimmed)
{
    std::string file = path("alpha.tif");
    imgWriteAlphaTIFF(file);
    imgBytes tiff = imgReadAll(file);
    // No mask is set by hand here: the one checked below has to come out of the TIFF's alpha
    // samples.
    auto image = imageOf(zorImageObject::IMG_TIFF, tiff);
    image->setMappingOption(0x10);
    image->setLeftTrim(5);
    image->setTopTrim(1);
    image->setTrimSize(tagSIZE{10, 2});
    image->createOPImageForPDF();
    ASSERT_NE(nullptr, image->getMaskInfo());
    EXPECT_EQ(100, image->getMaskInfo()->Width);
    EXPECT_EQ(3, image->getMaskInfo()->Height);
    ASSERT_NE(nullptr, image->getTrimMaskInfo());
    EXPECT_EQ(10, image->getTrimMaskInfo()->Width);
    EXPECT_EQ(2, image->getTrimMaskInfo()->Height);
    int bpp = image->getTrimMaskInfo()->BitsPerPixel;
    ASSERT_EQ(8, bpp);
    ASSERT_EQ(20u, image->getTrimMaskLen());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) {
            // The alpha value follows a running index over rows of 100 pels. The first trimmed pel
            // has index 105, a multiple of 3, and so 255; its right neighbour has index 106 and
            // the value 106.
            int i = (y + 1) * 100 + x + 5;
            EXPECT_EQ(i % 3 == 0 ? 255 : (i & 0xFF), image->getTrimMaskBuffer()[y * 10 + x]) << x << "," << y;
        }
}

TEST_F(zorImageObjectTest, AfpOutputOfAnEightBitImageIsFunctionSet11)
{
    auto grey = imageOf(zorImageObject::IMG_DIB, greyDib(16, 4));
    grey->createOPImageForAFP();
    ASSERT_NE(nullptr, grey->getOPImageBuffer());
    EXPECT_EQ(11, grey->getIOCA_FCNSET());
    ASSERT_NE(nullptr, grey->getOPImgInfo());
    // The library may widen a palette to colour: 8 or 24 bits, both set 11.
    int bpp = grey->getOPImgInfo()->BitsPerPixel;
    EXPECT_TRUE(bpp == 8 || bpp == 24) << bpp;

    Bytes segment = iocaSegmentOf("resource_name_match.afp");
    auto bilevel = imageOf(zorImageObject::IMG_IOCA, segment);
    bilevel->createOPImageForAFP();
    ASSERT_NE(nullptr, bilevel->getOPImageBuffer());
    EXPECT_EQ(10, bilevel->getIOCA_FCNSET());
    // Group 4 data as read goes out unchanged.
    TIFF* tif = TIFFOpen((std::string(VMR_TEST_DATA_DIR) + "/images/g4.tif").c_str(), "r");
    ASSERT_NE(nullptr, tif);
    // The raw strip calls return the strip as stored, without decoding it, so these are the coded
    // bytes themselves. Only strip 0 is read, so the test needs a picture held in a single strip.
    Bytes raw(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(tif);
    // The 64 x 8 size has to agree with the picture the strip was taken from, as the coded data
    // does not carry its own width.
    auto g4 = imageOf(zorImageObject::IMG_IOCA, iocaBilevelSegment(64, 8, 0x82, raw));
    g4->createOPImageForAFP();
    ASSERT_NE(nullptr, g4->getOPImageBuffer());
    EXPECT_EQ(10, g4->getIOCA_FCNSET());
    EXPECT_EQ(ZORIMG_COMPRESSION_G4, g4->getOPImgInfo()->Compression);
    // Both strings are built with explicit ends, so zero bytes in the coded data do not cut them
    // short. Finding the whole strip inside the output shows it was wrapped and not decoded and
    // coded again.
    std::string out(reinterpret_cast<char*>(g4->getOPImageBuffer()), g4->getOPImageLength());
    EXPECT_NE(std::string::npos, out.find(std::string(raw.begin(), raw.end())));
}

namespace {
// A packed 24-bit bitmap of one colour per column.
Bytes rgbDib(int width, int height)
{
    // A 24-bit bitmap stores blue, green, red. Column 0 is 00 40 FF and column 15 is F0 40 0F;
    // beyond 16 columns the values wrap and the colours repeat.
    Bytes rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows.insert(rows.end(), {static_cast<unsigned char>(16 * x), 0x40, static_cast<unsigned char>(255 - 16 * x)});
    return imgDIBBlock(width, height, 24, {}, rows);
}

// A 1-bit bitmap, white but for the first pel of the first stored row.
Bytes markedBilevelDib(int width, int height)
{
    // Rows are whole bytes without further padding: 2 bytes for 16 pels, 1 for 3 and 8751 for
    // 70001.
    int row = (width + 7) / 8;
    Bytes rows(static_cast<size_t>(row) * height, 0);
    rows[0] = 0x80;
    return imgDIBBlock(width, height, 1, imgWhiteFirst(), rows);
}

// The AFP output read back by the IOCA decoder: its description and bitmap.
struct AfpReadBack {
    // The zeros stand for output that could not be decoded. A caller comparing sizes then fails
    // its check with a plain mismatch and needs no null test.
    int width = 0, height = 0, depth = 0;
    Bytes bits;
};
AfpReadBack readAfpOutput(zorImageObject& image)
{
    AfpReadBack r;
    zorImgProcessor reader(ZORIMG_IMGTYPE_IOCA, image.getOPImageBuffer(), image.getOPImageLength());
    _zorImgDIB* dib = reader.getDIBData();
    if (dib == nullptr)
        return r;
    r.width = dib->Header->biWidth;
    r.height = std::abs(dib->Header->biHeight);
    r.depth = dib->Header->biBitCount;
    // The bits are copied because the bitmap comes from the reader, which is destroyed on return.
    // The length uses the absolute height, since a bitmap may give its height as negative.
    r.bits.assign(dib->Bits, dib->Bits + zorImgDIBUtils::getScanlineSize(r.width, r.depth) * r.height);
    return r;
}

// Options "Name=value;..." set as the exported API sets them.
void setOptions(const char* options)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    std::string all = options;
    size_t at = 0;
    // For "Color=on;FormatType=JPG" the first pass takes characters 0 to 7 and moves on to 9; the
    // second finds no semicolon, takes the rest and ends the loop.
    while (at < all.size()) {
        size_t end = all.find(';', at);
        std::string item = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? all.size() : end + 1;
        // Each item needs its equals sign. Without one, eq is npos, eq + 1 wraps to 0, and the
        // whole item would be set as both name and value.
        size_t eq = item.find('=');
        ini->setAttribute(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), false);
    }
}
} // namespace

TEST_F(zorImageObjectTest, AfpOutputTakesBilevelGreyOrColourByTheOptions)
{
    struct Case {
        const char* source; // "grey", "rgb" or "bilevel"
        const char* options;
        int functionSet, depth, readDepth;
    };
    // Function set 10 goes with one bit a pel and set 11 with 8 or 24. A format option can bring
    // grey down to one bit, as G4 does, but JPG does not widen a bilevel source. The depth is
    // given twice because the image's own description and the data read back are checked
    // separately.
    const Case cases[] = {
        {"grey", "", 11, 8, 8},
        {"rgb", "", 11, 8, 8}, // Color off: grey
        {"rgb", "Color=on", 11, 24, 24},
        {"rgb", "Color=on;IOCAColorSpace=RGB", 11, 24, 24},
        {"rgb", "Color=on;IOCAColorSpace=CMYK", 11, 24, 24}, // CMYK only from CMYK data
        {"grey", "Color=on", 11, 8, 8},
        {"rgb", "Color=on;PKEY=ForceAFPBilevelColor", 10, 1, 1},
        {"rgb", "Color=on;AFPComplianceLevel=modcais1", 10, 1, 1},
        {"grey", "FormatType=G4", 10, 1, 1},
        {"grey", "FormatType=JPG", 11, 8, 8},
        {"bilevel", "Color=on;FormatType=JPG", 10, 1, 1},
    };
    for (const Case& c : cases) {
        // The options live in a process-wide singleton, so each case starts from a reset.
        // Otherwise a Color=on would carry over into the cases after it.
        vmrResetRegistry();
        setOptions(c.options);
        std::string kind = c.source;
        Bytes dib = kind == "grey" ? greyDib(16, 4) : (kind == "rgb" ? rgbDib(16, 4) : markedBilevelDib(16, 4));
        auto image = imageOf(zorImageObject::IMG_DIB, dib);
        image->createOPImageForAFP();
        ASSERT_NE(nullptr, image->getOPImageBuffer()) << c.source << " " << c.options;
        EXPECT_EQ(c.functionSet, image->getIOCA_FCNSET()) << c.source << " " << c.options;
        ASSERT_NE(nullptr, image->getOPImgInfo());
        EXPECT_EQ(c.depth, image->getOPImgInfo()->BitsPerPixel) << c.source << " " << c.options;
        EXPECT_EQ(16, image->getOPImgInfo()->Width);
        EXPECT_EQ(4, image->getOPImgInfo()->Height);
        AfpReadBack back = readAfpOutput(*image);
        EXPECT_EQ(c.readDepth, back.depth) << c.source << " " << c.options;
        EXPECT_EQ(16, back.width);
        EXPECT_EQ(4, back.height);
    }
}

// A picture with more pels a side than IOCA's size fields and the JPEG
// coder hold (65,500) is brought down to that, its shape and its size on
// the page kept (its resolution falls with its pels): colour, grey and
// bilevel, wide and tall, each written whole and read back at that size.
TEST_F(zorImageObjectTest, AfpOutputOfAPictureBeyondIocaSizesIsBroughtDown)
{
    struct Case {
        const char* source; // "grey", "rgb" or "bilevel"
        const char* options;
        int width, height;
        int outWidth, outHeight, depth;
    };
    // The long side is cut to 65500 and the short side scaled by the same 65500 / 70000, about
    // 0.936. 2 pels become 1.87 and 3 become 2.81, which round back to 2 and 3. The resolution
    // falls from 300 to about 280.7, and the tolerance in the check leaves room for rounding and
    // for the width of 70001.
    const Case cases[] = {
        {"rgb", "Color=on", 70000, 2, 65500, 2, 24},
        {"grey", "", 70000, 2, 65500, 2, 8},
        {"bilevel", "", 70001, 2, 65500, 2, 1},
        {"bilevel", "", 3, 70000, 3, 65500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        vmrResetRegistry();
        setOptions(c.options);
        std::string kind = c.source;
        Bytes dib = kind == "grey"  ? greyDib(c.width, c.height)
                    : kind == "rgb" ? rgbDib(c.width, c.height)
                                    : markedBilevelDib(c.width, c.height);
        auto image = imageOf(zorImageObject::IMG_DIB, dib);
        image->createOPImageForAFP();
        ASSERT_NE(nullptr, image->getOPImageBuffer());
        const _zorImgInfo* info = image->getOPImgInfo();
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.outWidth, info->Width);
        EXPECT_EQ(c.outHeight, info->Height);
        EXPECT_EQ(c.depth, info->BitsPerPixel);
        // 300 pels an inch brought down with the pels.
        EXPECT_NEAR(300.0 * 65500 / 70000, info->XResolution, 1.5);
        AfpReadBack back = readAfpOutput(*image);
        EXPECT_EQ(c.outWidth, back.width);
        EXPECT_EQ(c.outHeight, back.height);
    }
}

TEST_F(zorImageObjectTest, AfpOutputIsTrimmedResizedAndTurnedByTheRule)
{
    struct Case {
        const char* options;
        int64_t areaWidth, areaHeight;
        unsigned short rotation;
        unsigned char mapping;
        int width, height;
        int markX, markY; // where the first stored pel lands
    };
    // The source is 16 x 8, a ratio of 2. An area of 16 x 32 has ratio 0.5, so the height grows to
    // 32; one of 64 x 8 has ratio 8, so the width grows to 64. 2000 x 1003 is 1.994, too close to
    // 2 to reshape. On a quarter turn the sides swap, and the first pel goes to the top right at
    // 90 degrees and to the bottom left at 270.
    const Case cases[] = {
        {"", 16, 32, 0, 0x20, 16, 8, 0, 0},
        // IS/2: the short side grows to the area's shape.
        {"AFPComplianceLevel=modcais2", 16, 32, 0, 0x20, 16, 32, 0, 0},
        {"AFPComplianceLevel=MODCAIS2", 64, 8, 0, 0x20, 64, 8, 0, 0},
        {"AFPComplianceLevel=modcais2;PKEY=NoImageResize", 16, 32, 0, 0x20, 16, 8, 0, 0},
        {"AFPComplianceLevel=modcais2", 2000, 1003, 0, 0x20, 16, 8, 0, 0}, // within 1 %
        // Turned clockwise with the I axis.
        {"AutoRotateImage=on", 16, 8, 90, 0x20, 8, 16, 7, 0},
        {"AutoRotateImage=on", 16, 8, 180, 0x20, 16, 8, 15, 7},
        {"AutoRotateImage=on", 16, 8, 270, 0x20, 8, 16, 0, 15},
        {"", 16, 8, 90, 0x20, 16, 8, 0, 0},
        // Mapping 0x10 keeps the trim.
        {"", 16, 8, 0, 0x10, 8, 8, -1, -1},
    };
    for (const Case& c : cases) {
        vmrResetRegistry();
        setOptions(c.options);
        auto image = imageOf(zorImageObject::IMG_DIB, markedBilevelDib(16, 8));
        image->setSize(c.areaWidth, c.areaHeight);
        image->setIAxisRot(c.rotation);
        image->setMappingOption(c.mapping);
        // Cutting off the left 8 columns also removes the marked pel, which is why this case has
        // -1 for its mark.
        if (c.mapping == 0x10) {
            image->setLeftTrim(8);
            image->setTrimSize(tagSIZE{8, 8});
        }
        image->createOPImageForAFP();
        ASSERT_NE(nullptr, image->getOPImageBuffer()) << c.options;
        EXPECT_EQ(10, image->getIOCA_FCNSET());
        AfpReadBack back = readAfpOutput(*image);
        EXPECT_EQ(c.width, back.width) << c.options << " " << c.rotation;
        EXPECT_EQ(c.height, back.height) << c.options << " " << c.rotation;
        EXPECT_EQ(c.width, image->getOPImgInfo()->Width);
        EXPECT_EQ(c.height, image->getOPImgInfo()->Height);
        // A mark at (0, 0) would only be compared with itself, and -1 means there is none. The
        // turned cases have at least one coordinate above 0 and go on.
        if (c.markX <= 0 && c.markY <= 0)
            continue;
        int row = zorImgDIBUtils::getScanlineSize(back.width, 1);
        // 1 is black in the decoder's bitmap when its first entry is white.
        auto black = [&](int x, int y) { return (back.bits[y * row + x / 8] & (0x80 >> (x % 8))) != 0; };
        // The mark is compared with the corner pel and not with a fixed colour, so the check holds
        // whichever bit value the decoder uses for black.
        bool firstBlack = black(c.markX, c.markY);
        bool cornerBlack = black(0, 0);
        EXPECT_NE(firstBlack, cornerBlack) << c.rotation;
    }
}

TEST_F(zorImageObjectTest, ReshapingIsLoggedInDeveloperTestMode)
{
    // The log is opened before the output is made, since the line is written while the picture is
    // being reshaped.
    std::string log = vmrOpenLog(path("run.log"), "2");
    setOptions("AFPComplianceLevel=modcais2;DevTest=on");
    auto image = imageOf(zorImageObject::IMG_DIB, markedBilevelDib(16, 8));
    image->setImgName("IMG1");
    image->setSize(16, 32);
    image->setMappingOption(0x20);
    image->createOPImageForAFP();
    ASSERT_NE(nullptr, image->getOPImageBuffer());
    // Closing the stream brings buffered text into the file before it is read back.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    // The ratios are width over height in percent: 16 / 8 gives 200 for the picture and 16 / 32
    // gives 50 for the area. The leading and trailing line breaks in the pattern make it match a
    // complete line.
    EXPECT_NE(std::string::npos, text.find("\nResize Image: Name=IMG1 IW=16 IH=8 PW=16 PH=32 IRatio=200(2.00) "
                                           "PRatio=50(0.50) SymmetricalScale=Y\r\n"))
        << text;
}

TEST_F(zorImageObjectTest, RasterOutputIsThePackedBitmap)
{
    Bytes dib = greyDib(16, 4);
    auto image = imageOf(zorImageObject::IMG_DIB, dib);
    image->createOPImageForTIFF();
    ASSERT_NE(nullptr, image->getOPImageBuffer());
    tagBITMAPINFOHEADER h;
    // The output begins with the 40-byte bitmap header. It is copied into a local one because a
    // byte buffer need not be aligned for the structure.
    std::memcpy(&h, image->getOPImageBuffer(), 40);
    EXPECT_EQ(16, h.biWidth);
    EXPECT_EQ(8, h.biBitCount);
}

TEST(zorImageObjectIdTest, UniqueIdsAreSixCharactersAndEqualForEqualData)
{
    // The first two hold equal bytes in separate buffers, so equal ids must come from the contents
    // and not from addresses. The third differs in its width.
    Bytes a = greyDib(16, 4), b = greyDib(16, 4), c = greyDib(8, 4);
    auto first = imageOf(zorImageObject::IMG_DIB, a);
    auto second = imageOf(zorImageObject::IMG_DIB, b);
    auto other = imageOf(zorImageObject::IMG_DIB, c);
    EXPECT_EQ(6u, std::strlen(first->getUniqueId()));
    EXPECT_STREQ(first->getUniqueId(), second->getUniqueId());
    EXPECT_STRNE(first->getUniqueId(), other->getUniqueId());

    struct Case {
        int64_t objectId;
        const char* uniqueName;
        const char* id;
    };
    const Case cases[] = {
        {42, "IMG12345678", "000042"},
        {-1, "IMG12345678", "I12345"},
        {-1, "IMG12", "I12000"}, // a short name is padded
        {-1, "AB", "I00000"},
        {-1, nullptr, "I00000"},
    };
    for (const Case& k : cases) {
        zorImageObject empty;
        empty.setObjectId(k.objectId);
        empty.setUniqueImgName(k.uniqueName);
        EXPECT_STREQ(k.id, empty.getUniqueId()) << k.objectId << " " << (k.uniqueName ? k.uniqueName : "null");
    }
}

// Equal pictures are merged by the content key: SHA-256 of the data and
// the colour table. MD5 would let a made collision print as the first
// picture, and a key without the palette would print the same pels under
// another palette in the first one's colours.
TEST(zorImageObjectIdTest, ContentKeyIsTheSHA256OfDataAndPalette)
{
    const Bytes pels = greyDib(16, 4);
    Bytes otherPel = pels;
    // Flipping one bit of the last pel keeps the length the same, so the key can differ only
    // through the contents.
    otherPel.back() ^= 1;
    // Entries are four bytes: blue, green, red and an unused one. Both tables have two entries and
    // equal length, so only their colours can tell the keys apart.
    const unsigned char blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    const unsigned char redBlue[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    auto keyOf = [](const Bytes& data, const unsigned char* table) {
        auto image = imageOf(zorImageObject::IMG_DIB, data);
        // The count is in entries, not bytes: 2 here for the 8 bytes of a table. The 256 grey
        // entries inside the bitmap's bytes are hashed as part of the data.
        image->setColorTable(table, table != nullptr ? 2 : 0);
        return zorImageContentKey(image.get());
    };
    const std::string base = keyOf(pels, blackWhite);
    struct Case {
        const char* what;
        std::string key;
        bool same;
    } cases[] = {
        {"the same pels and palette", keyOf(pels, blackWhite), true},
        {"one pel another", keyOf(otherPel, blackWhite), false},
        {"a palette of the same size in other colours", keyOf(pels, redBlue), false},
        {"no palette", keyOf(pels, nullptr), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, c.key == base) << c.what;

    // The key is the digest sha256sum gives of the lengths (64-bit, most
    // significant byte first), the data and the table.
    Bytes hashed;
    // The lengths go first so that the border between data and table is part of the digest;
    // otherwise bytes moved from one to the other would give the same key. The data's 1128 bytes
    // are written as six zero bytes, then 04 68.
    for (uint64_t n : {static_cast<uint64_t>(pels.size()), static_cast<uint64_t>(sizeof blackWhite)})
        for (int i = 0; i < 8; ++i)
            hashed.push_back(static_cast<unsigned char>(n >> (56 - 8 * i)));
    hashed.insert(hashed.end(), pels.begin(), pels.end());
    hashed.insert(hashed.end(), std::begin(blackWhite), std::end(blackWhite));
    // A writable array is needed because mkstemp puts the name it chose in place of the X
    // characters.
    char path[] = "/tmp/vmrContentKeyXXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(hashed.size()), ::write(fd, hashed.data(), hashed.size()));
    ::close(fd);
    std::string digest;
    FILE* tool = ::popen((std::string("sha256sum ") + path).c_str(), "r");
    ASSERT_NE(nullptr, tool);
    char line[128] = {};
    // The tool prints the digest, blanks and the file name, so the text up to the first blank is
    // the digest. If nothing is read the digest stays empty and the comparison below fails.
    if (std::fgets(line, sizeof line, tool) != nullptr)
        digest.assign(line, std::strcspn(line, " "));
    ::pclose(tool);
    std::remove(path);
    // sha256sum prints lower-case hex while the key is upper-case. The cast to unsigned char keeps
    // toupper within the range it is defined for.
    for (char& ch : digest)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(64u, base.size());
    EXPECT_EQ(digest, base);

    zorImageObject empty;
    EXPECT_EQ("", zorImageContentKey(&empty));
}

TEST(zorImageObjectPassTest, PassableOnlyWhenTheDataAsReadIsTheOutputsEncoding)
{
    struct Case {
        int compression, bpp;
        unsigned format;
        int formatType;
        bool color, flipped, passable;
    };
    // The coding as read must match the wanted format type, but that alone is not enough. Flipped
    // data would come out the wrong way up, a 24-bit JPEG is refused when colour is off although
    // an 8-bit one passes, and PDF output and LZW data are refused even with matching types.
    const Case cases[] = {
        {ZORIMG_COMPRESSION_G4, 1, zorIni::OUT_TIFF, ZORIMG_ENC_G4, false, false, true},
        {ZORIMG_COMPRESSION_G4, 1, zorIni::OUT_TIFF, ZORIMG_ENC_G4, false, true, false},
        {ZORIMG_COMPRESSION_G4, 1, zorIni::OUT_TIFF, ZORIMG_ENC_G3, false, false, false},
        {ZORIMG_COMPRESSION_G3_1D, 1, zorIni::OUT_TIFF, ZORIMG_ENC_G3, false, false, true},
        {ZORIMG_COMPRESSION_JPEG, 24, zorIni::OUT_JPEG, ZORIMG_ENC_JPEG, true, false, true},
        {ZORIMG_COMPRESSION_JPEG, 24, zorIni::OUT_JPEG, ZORIMG_ENC_JPEG, false, false, false},
        {ZORIMG_COMPRESSION_JPEG, 8, zorIni::OUT_JPEG, ZORIMG_ENC_JPEG, false, false, true},
        {ZORIMG_COMPRESSION_JPEG, 24, zorIni::OUT_PDF, ZORIMG_ENC_JPEG, true, false, false},
        {ZORIMG_COMPRESSION_LZW, 24, zorIni::OUT_TIFF, ZORIMG_ENC_LZW, true, false, false},
    };
    for (const Case& c : cases) {
        zorImageObject image;
        _zorImgInfo info;
        info.Compression = static_cast<ZORIMG_COMPRESSION>(c.compression);
        info.BitsPerPixel = c.bpp;
        image.setCompressedDataInfo(&info);
        // The array comes from new[] and the test does not free it; it is left with the image,
        // unlike info, which stays a local of the loop.
        image.setCompressedData(new unsigned char[4](), 4);
        image.setFlip(c.flipped ? 1 : 0);
        EXPECT_EQ(c.passable, image.isPassable(c.format, c.formatType, c.color))
            << c.compression << " " << c.bpp << " " << c.format << " " << c.formatType;
    }
    // With no compressed data set there is nothing to pass on, so the answer is false and not an
    // error.
    zorImageObject none;
    EXPECT_FALSE(none.isPassable(zorIni::OUT_TIFF, ZORIMG_ENC_G4, false));
}

TEST(zorCellOutputTest, CellOutputIsOneBitDataFromCellOrFillRectangle)
{
    struct Case {
        bool fromFillRect;
        int width, height;
        size_t bytes;
    };
    // Rows are one bit a pel in whole bytes: 16 x 2 gives 2 * 2 = 4 bytes and 24 x 3 gives 3 * 3 =
    // 9. The two sources differ in both size and length, so taking the wrong one cannot go
    // unnoticed.
    const Case cases[] = {{false, 16, 2, 4}, {true, 24, 3, 9}};
    for (const Case& c : cases) {
        zorCell cell;
        cell.setCellSize(tagSIZE{16, 2});
        cell.setData(new unsigned char[4]{1, 2, 3, 4}, 4);
        cell.setFillRectWidth(24);
        cell.setFillRectHeight(3);
        cell.setFillRectData(new unsigned char[9]{9, 8, 7, 6, 5, 4, 3, 2, 1}, 9);
        cell.createOPImageForPDF(c.fromFillRect);
        ASSERT_NE(nullptr, cell.getOPImgInfo());
        EXPECT_EQ(c.width, cell.getOPImgInfo()->Width);
        EXPECT_EQ(c.height, cell.getOPImgInfo()->Height);
        EXPECT_EQ(1, cell.getOPImgInfo()->BitsPerPixel);
        ASSERT_EQ(c.bytes, cell.getOPImageLength());
        EXPECT_EQ(0, std::memcmp(c.fromFillRect ? cell.getFillRectData() : cell.getCellData(),
                                 cell.getOPImageBuffer(), c.bytes));
        const unsigned char* first = cell.getOPImageBuffer();
        // The second call asks for the other source and must change nothing. The first call fixes
        // which data the cell's output is made from.
        cell.createOPImageForPDF(!c.fromFillRect);
        EXPECT_EQ(first, cell.getOPImageBuffer());
    }
}
