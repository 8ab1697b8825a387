// Object containers and the image library: the output picture of a
// container built once, its trimmed part, and containers without data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrTestSupport.h"
#include "zorContainerObject.h"
#include "zorException.h"
#include "zorImgRecords.h"
#include "zorImgTIFFTestSupport.h"
#include "zorLogStream.h"

namespace {
class zorContainerObjectTest : public vmrTempDirTest {
protected:
    std::unique_ptr<zorContainerObject> containerOf(int type, const std::string& bytes)
    {
        std::unique_ptr<zorContainerObject> c(new zorContainerObject());
        c->setObjectType(type);
        c->setName("OC1");
        unsigned char* copy = new unsigned char[bytes.size()];
        std::memcpy(copy, bytes.data(), bytes.size());
        c->setData(copy, (int64_t)bytes.size());
        return c;
    }
    // A 40 x 20 RGB picture as a TIFF of two LZW strips; pnm gets the
    // samples.
    std::string twoStripLzwTiff(std::string* pnm)
    {
        imgWritePNM(path("in.ppm"), 40, 20, true);
        std::system(("pnmtotiff " + path("in.ppm") + " > " + path("plain.tif") + " 2>/dev/null && tiffcp -c lzw -r 10 " +
                     path("plain.tif") + " " + path("lzw.tif"))
                        .c_str());
        std::string ppm = vmrReadFile(path("in.ppm"));
        *pnm = ppm.substr(ppm.size() - 40 * 20 * 3);
        return vmrReadFile(path("lzw.tif"));
    }
};
} // namespace

TEST_F(zorContainerObjectTest, JpegOutputIsItsBytes)
{
    std::string jpeg = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg");
    ASSERT_FALSE(jpeg.empty());
    auto c = containerOf(IOB_JPEG, jpeg);
    c->createOPImage();
    ASSERT_NE(nullptr, c->getOPImageBuffer());
    EXPECT_EQ(jpeg, std::string(reinterpret_cast<char*>(c->getOPImageBuffer()), c->getOPImageLength()));
    ASSERT_NE(nullptr, c->getOPImgInfo());
    EXPECT_EQ(ZORIMG_COMPRESSION_JPEG, c->getOPImgInfo()->Compression);
    EXPECT_EQ(32, c->getOPImgInfo()->Width);
    EXPECT_EQ(16, c->getOPImgInfo()->Height);
}

TEST_F(zorContainerObjectTest, TwoStripLzwTiffIsConvertedOnceAndTrimmedByMapping10)
{
    std::string samples;
    std::string tiff = twoStripLzwTiff(&samples);
    ASSERT_FALSE(tiff.empty());
    auto c = containerOf(IOB_TIFF, tiff);
    ASSERT_NE(nullptr, c->getIPImgInfo());
    c->setMappingOption(0x10);
    c->setTrimSize(tagSIZE{10, 5});
    c->setLeftTrim(3);
    c->setTopTrim(2);
    c->createOPImage();
    ASSERT_NE(nullptr, c->getOPImgInfo());
    EXPECT_EQ(ZORIMG_COMPRESSION_UNCOMPRESSED, c->getOPImgInfo()->Compression);
    EXPECT_EQ(40, c->getOPImgInfo()->Width);
    EXPECT_EQ(20, c->getOPImgInfo()->Height);
    ASSERT_EQ(samples.size(), c->getOPImageLength());
    EXPECT_EQ(samples, std::string(reinterpret_cast<char*>(c->getOPImageBuffer()), c->getOPImageLength()));

    ASSERT_NE(nullptr, c->getTrimImgInfo());
    EXPECT_EQ(10, c->getTrimImgInfo()->Width);
    EXPECT_EQ(5, c->getTrimImgInfo()->Height);
    ASSERT_EQ(10u * 5 * 3, c->getTrimImageLength());
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(samples.substr(((y + 2) * 40 + 3) * 3, 30),
                  std::string(reinterpret_cast<char*>(c->getTrimImageBuffer()) + y * 30, 30))
            << "row " << y;

    const unsigned char* first = c->getOPImageBuffer();
    c->createOPImage();
    EXPECT_EQ(first, c->getOPImageBuffer());
}

TEST_F(zorContainerObjectTest, DamagedPictureRaisesException13WithoutOutput)
{
    std::string samples;
    std::string tiff = twoStripLzwTiff(&samples);
    ASSERT_GT(tiff.size(), 400u);
    // The strips are cut short; the header and directory stay.
    std::string damaged = tiff;
    for (size_t i = 8; i < 200; ++i)
        damaged[i] = '\xFF';
    auto c = containerOf(IOB_TIFF, damaged);
    zorException* e = vmrThrown([&] { c->createOPImage(); });
    if (c->getIPImgInfo() != nullptr) {
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(13, e->getErrorCode());
    }
    delete e;
    EXPECT_EQ(nullptr, c->getOPImageBuffer());
}

TEST_F(zorContainerObjectTest, ContainerWithoutDataWarnsAndIsReadOnTheNextCall)
{
    std::string log = vmrOpenLog(path("run.log"), "2");
    zorContainerObject c;
    c.setObjectType(IOB_JPEG);
    c.setName("NODATA");
    EXPECT_EQ(nullptr, c.getIPImgInfo());
    c.createOPImage();
    EXPECT_EQ(nullptr, c.getOPImageBuffer());
    std::string jpeg = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg");
    unsigned char* copy = new unsigned char[jpeg.size()];
    std::memcpy(copy, jpeg.data(), jpeg.size());
    c.setData(copy, (int64_t)jpeg.size());
    ASSERT_NE(nullptr, c.getIPImgInfo());
    EXPECT_EQ(32, c.getIPImgInfo()->Width);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_NE(std::string::npos, vmrReadFile(log).find("Warning! Container Object <NODATA> data is null"));
}
