// Image objects and the image library: input descriptions, the outputs of
// PDF, AFP and raster output built once, the pass-through test and the
// unique id.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "iocaTestSupport.h"
#include "vmrTestSupport.h"
#include "zorImgTestSupport.h"
#include "zorCell.h"
#include "zorException.h"
#include "zorImageObject.h"
#include "zorImageSegment.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorModelRecords.h"

namespace {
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
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            dib[40 + i * 4 + c] = static_cast<unsigned char>(i);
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

    zorImgProcessor decoder(ZORIMG_IMGTYPE_IOCA, segment.data(), segment.size());
    _zorImgDIB* dib = decoder.getDIBData();
    ASSERT_NE(nullptr, dib);
    uint64_t rows = (uint64_t)dib->Header->biHeight * ((dib->Header->biWidth + 7) / 8);
    if (image->getOPImgInfo()->Compression == ZORIMG_COMPRESSION_UNCOMPRESSED) {
        ASSERT_EQ(rows, image->getOPImageLength());
        EXPECT_EQ(0, std::memcmp(dib->Bits, image->getOPImageBuffer(), rows));
    }
    EXPECT_EQ(1, image->getOPImgInfo()->BitsPerPixel);
    EXPECT_EQ(1, image->getOPImgInfo()->SamplesPerPixel);
    EXPECT_EQ(dib->Header->biWidth, image->getOPImgInfo()->Width);

    const unsigned char* first = image->getOPImageBuffer();
    image->createOPImageForPDF();
    image->createOPImageForPDFWithBestCompression();
    EXPECT_EQ(first, image->getOPImageBuffer());
}

TEST_F(zorImageObjectTest, DamagedTileDataRaisesException13WithoutOutput)
{
    Bytes segment = iocaSegmentOf("resource_name_match.afp");
    segment.resize(segment.size() / 2);
    auto image = imageOf(zorImageObject::IMG_IOCA, segment);
    zorException* e = vmrThrown([&] {
        image->createOPImageForPDF();
        image->createOPImageForAFP();
    });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(13, e->getErrorCode());
    std::string message = vmrMessageOf(e);
    EXPECT_EQ(0u, message.find("E013: ")) << message;
    EXPECT_EQ(nullptr, image->getOPImageBuffer());
    EXPECT_EQ(nullptr, image->getOPImageSegmentList());
}

TEST_F(zorImageObjectTest, TrimmedImageOfMapping10IsTheTrimSize)
{
    auto image = imageOf(zorImageObject::IMG_DIB, greyDib(16, 4));
    image->setMappingOption(0x10);
    image->setLeftTrim(4);
    image->setTopTrim(1);
    image->setTrimSize(tagSIZE{8, 2});
    image->createOPImageForPDF();
    ASSERT_NE(nullptr, image->getOPImgInfo());
    EXPECT_EQ(16, image->getOPImgInfo()->Width);
    EXPECT_EQ(4, image->getOPImgInfo()->Height);
    ASSERT_NE(nullptr, image->getTrimImgInfo());
    EXPECT_EQ(8, image->getTrimImgInfo()->Width);
    EXPECT_EQ(2, image->getTrimImgInfo()->Height);
    ASSERT_EQ(16u, image->getTrimImageLength());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ((x + 4) + 16 * (y + 1), image->getTrimImageBuffer()[y * 8 + x]) << x << "," << y;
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

    auto bilevel = imageOf(zorImageObject::IMG_IOCA, iocaSegmentOf("resource_name_match.afp"));
    bilevel->createOPImageForAFP();
    ASSERT_NE(nullptr, bilevel->getOPImageBuffer());
    EXPECT_EQ(10, bilevel->getIOCA_FCNSET());
}

TEST_F(zorImageObjectTest, RasterOutputIsThePackedBitmap)
{
    Bytes dib = greyDib(16, 4);
    auto image = imageOf(zorImageObject::IMG_DIB, dib);
    image->createOPImageForTIFF();
    ASSERT_NE(nullptr, image->getOPImageBuffer());
    tagBITMAPINFOHEADER h;
    std::memcpy(&h, image->getOPImageBuffer(), 40);
    EXPECT_EQ(16, h.biWidth);
    EXPECT_EQ(8, h.biBitCount);
}

TEST(zorImageObjectIdTest, UniqueIdsAreSixCharactersAndEqualForEqualData)
{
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

TEST(zorImageObjectPassTest, PassableOnlyWhenTheDataAsReadIsTheOutputsEncoding)
{
    struct Case {
        int compression, bpp;
        unsigned format;
        int formatType;
        bool color, flipped, passable;
    };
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
        image.setCompressedData(new unsigned char[4](), 4);
        image.setFlip(c.flipped ? 1 : 0);
        EXPECT_EQ(c.passable, image.isPassable(c.format, c.formatType, c.color))
            << c.compression << " " << c.bpp << " " << c.format << " " << c.formatType;
    }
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
        cell.createOPImageForPDF(!c.fromFillRect);
        EXPECT_EQ(first, cell.getOPImageBuffer());
    }
}
