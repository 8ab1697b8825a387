/*
 * Checks the bare Group 4 and Group 3 data that zorImgCCITTEncoder writes, without a file format
 * around it. Pictures are made by the libtiff tools, read by the library's TIFF decoder and coded
 * into a buffer stream; the result is compared with the tool's own strip or wrapped by fax2tiff
 * and compared as pixels. After each test the fixture also checks that no TIFF context is left
 * open.
 */
#include "zorImgCCITTEncoder.h"

#include <gtest/gtest.h>

#include "vmrTestSupport.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFTestSupport.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"

namespace {

class CCITTEncoderTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorImgUtils::fillDefaultParamValue(params);
    }
    void TearDown() override
    {
        // Runs after the test body, when its decoders and encoders are already destroyed, so a
        // count above 0 is a context that was not released.
        EXPECT_EQ(0, getTIFFContextCount());
        vmrTempDirTest::TearDown();
    }
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
};

TEST_F(CCITTEncoderTest, BareDataEqualsTheToolsStrip)
{
    // 77 pixels are no whole number of bytes, so each row ends with three spare bits that must not
    // reach the coded data.
    imgWritePBM(path("pic.pbm"), 77, 23);
    imgRun("cd '" + std::string(dir) + "' && ppm2tiff pic.pbm p.tif && tiffcp -c g4 p.tif g4.tif", true);
    zorImgTIFFDecoder source(path("p.tif").c_str());
    for (ZORIMG_ENCODETYPE type : {ZORIMG_ENCODETYPE_CCITT_G4, ZORIMG_ENCODETYPE_CCITT_G3}) {
        SCOPED_TRACE(type);
        // One decoder serves both passes, so the page is selected again before each.
        source.setPageNumber(0);
        zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
        zorImgCCITTEncoder encoder(&stream);
        encoder.setEncodeType(type);
        encoder.initialize(params, source.getInfo());
        encoder.encode(&source);
        encoder.finalize();
        // A second finalize() must neither throw nor add bytes; for Group 4 the comparison with
        // the strip below would show any extra.
        encoder.finalize();
        imgBytes bare = imgStreamData(stream);
        ASSERT_FALSE(bare.empty());
        if (type == ZORIMG_ENCODETYPE_CCITT_G4) {
            EXPECT_EQ(imgRawStrips(path("g4.tif")), bare);
            continue;
        }
        imgWriteAll(path("bare.g3"), bare);
        // Bare data has no header, so the width and the bit order are given by hand. Group 3 is
        // compared by its pixels, not by its bytes.
        imgRun("cd '" + std::string(dir) + "' && fax2tiff -3 -1 -M -X 77 -u -o fax.tif bare.g3", true);
        EXPECT_EQ(imgReferenceRGBA(path("p.tif"), path("a.tif")), imgReferenceRGBA(path("fax.tif"), path("b.tif")));
    }
}

// An output taller than the source ends in white rows: the coded data holds
// every row the header declares.
TEST_F(CCITTEncoderTest, TallerOutputEndsInWhiteRows)
{
    imgWritePBM(path("pic.pbm"), 77, 23);
    imgRun("cd '" + std::string(dir) + "' && ppm2tiff pic.pbm p.tif", true);
    zorImgTIFFDecoder source(path("p.tif").c_str());
    source.setPageNumber(0);
    // A copy, so the decoder's own info keeps its 23 rows while the encoder is told 28.
    _zorImgInfo taller = *source.getInfo();
    taller.Height += 5;
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgCCITTEncoder encoder(&stream);
    encoder.setEncodeType(ZORIMG_ENCODETYPE_CCITT_G4);
    encoder.initialize(params, &taller);
    encoder.encode(&source);
    encoder.finalize();
    imgWriteAll(path("bare.g4"), imgStreamData(stream));
    imgRun("cd '" + std::string(dir) + "' && fax2tiff -4 -M -X 77 -o fax.tif bare.g4", true);
    imgBytes expected = imgReferenceRGBA(path("p.tif"), path("a.tif"));
    ASSERT_EQ(size_t(77 * 23 * 4), expected.size());
    // Grows from 7084 to 8624 bytes; the new 1540 are 5 rows of 77 pixels with all four channels
    // at 255, opaque white.
    expected.resize(size_t(77 * 28 * 4), 255);
    // fax2tiff may count one row more at the end of the data.
    imgBytes got = imgReferenceRGBA(path("fax.tif"), path("b.tif"));
    ASSERT_GE(got.size(), expected.size());
    // Cuts off a possible extra row. Fewer than 28 rows have already failed the check above.
    got.resize(expected.size());
    EXPECT_EQ(expected, got);
}

TEST_F(CCITTEncoderTest, RefusesWhatItCannotCode)
{
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgCCITTEncoder encoder(&stream);
    // Fails because nothing was initialized; the repeated finalize() after a complete run in the
    // first test does not.
    EXPECT_EQ("ZIL064: CCITT Encoder is not initialized.", imgMessageOf(imgThrown([&] { encoder.finalize(); })));
    _zorImgInfo grey;
    grey.Width = 8;
    grey.Height = 2;
    grey.BitsPerPixel = 8;
    EXPECT_EQ("ZIL045: Images with \"8\" Bits/Pixel can not converted to CCITT",
              imgMessageOf(imgThrown([&] { encoder.initialize(params, &grey); })));
    EXPECT_EQ(2, encoder.getType());
}

} // namespace
