/*
 * Checks the AFP overlays that zorImgAFPOlyEncoder writes around an embedded IOCA image. The
 * helpers write a white Group 4 TIFF and run it through the encoder into a buffer stream; the
 * tests then compare the overlay's first and last bytes or split it into structured fields. The
 * parameter table is shared in both directions: the tests set it, and the encoder changes one of
 * its entries. Other tests finish an overlay without an image and check the error for calls made
 * too early or not supported.
 */
#include "zorImgAFPOlyEncoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cstdio>
#include <functional>

#include "vmrTestSupport.h"
#include "zorImgAFPTestSupport.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFTestSupport.h"
#include "zorImgUtils.h"

namespace {

// The table belongs to one test's fixture, but the encoder writes to it, so a loop that encodes
// more than once has to set the affected entry again.
class AFPOlyEncoderTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        std::memset(params, 0, sizeof params);
        zorImgUtils::fillDefaultParamValue(params);
    }

    // A white Group 4 page of the given size.
    void whitePage(const std::string& file, int width, int height)
    {
        // Zero bits are white under the photometric value used here, so a buffer of zeros is the
        // whole page. Rows are rounded up to whole bytes: 1728 pixels take 216.
        int rowBytes = (width + 7) / 8;
        imgWriteTIFF(
            file, 1,
            [&](TIFF* tif, int) {
                imgPageTags(tif, width, height, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
            },
            [&](int) { return imgBytes(static_cast<size_t>(rowBytes) * height, 0); }, rowBytes);
    }

    // No encode type is set, unlike with the IOCA encoder. The stream is declared before the
    // encoder and so outlives it.
    imgBytes overlayOf(const std::string& file)
    {
        zorImgTIFFDecoder source(file.c_str());
        source.setPageNumber(0);
        zorImgBufferIOStream stream("out.oly", ZORIMG_SRM_OPRN_WRITE);
        zorImgAFPOlyEncoder encoder(&stream);
        encoder.initialize(params, source.getInfo());
        encoder.encode(&source);
        encoder.finalize();
        return imgStreamData(stream);
    }

    zorImgParamValue params[ZORIMG_PARAM_COUNT];
};

// The overlay's own fields follow parameter 6; the embedded image object
// always has its 0x5A.
TEST_F(AFPOlyEncoderTest, OverlayFieldsAndTheEmbeddedImage)
{
    whitePage(path("page.tif"), 64, 20);
    // The begin field's length 0010 is 16: 8 bytes of field introducer and 8 of data. The end
    // field has no data, so its length is 8. Neither length counts the 5A.
    struct Case {
        int with5A;
        const char* begin;
        const char* end;
    } cases[] = {
        {0, "0010 D3A8DF 00 0000 E9D6D9 0000000000", "0008 D3A9DF 00 0000"},
        {1, "5A 0010 D3A8DF 00 0000 E9D6D9 0000000000", "5A 0008 D3A9DF 00 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with5A);
        params[ZORIMG_PARAM_SFI_WITH_5A].IntValue = c.with5A;
        // Set back to 0 in each pass, because encoding turns it to 1 in this same table. Without
        // this line the second pass would not show that change.
        params[ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS].IntValue = 0;
        imgBytes overlay = overlayOf(path("page.tif"));
        imgBytes begin = afpHex(c.begin), end = afpHex(c.end);
        // The overlay has to be longer than both fields together, so the two slices below stay
        // inside the buffer and do not overlap.
        ASSERT_GT(overlay.size(), begin.size() + end.size());
        EXPECT_EQ(begin, imgBytes(overlay.begin(), overlay.begin() + static_cast<long>(begin.size())));
        EXPECT_EQ(end, imgBytes(overlay.end() - static_cast<long>(end.size()), overlay.end()));
        EXPECT_TRUE(afpContains(overlay, afpHex("5A 0008 D3A8FB 00 0000")));
        EXPECT_TRUE(afpContains(overlay, afpHex("5A 0008 D3A9FB 00 0000")));
        // The caller's table asks for the wrapper from now on.
        EXPECT_EQ(1, params[ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS].IntValue);
    }
}

// The Page Descriptor holds the image's size and, per axis, ten times its
// resolution: fax pages have fewer rows per inch than columns.
TEST_F(AFPOlyEncoderTest, PageDescriptorPerAxis)
{
    // For the fax page, 204 * 10 = 2040 is 07F8 and 98 * 10 = 980 is 03D4, followed by the size in
    // three bytes each, 1728 as 0006C0 and 60 as 00003C. Different values per axis show a swap
    // that the 300 by 300 page would not.
    struct Case {
        int width, height, xResolution, yResolution;
        const char* descriptor;
    } cases[] = {
        {2480, 3508, 300, 300, "0000 0BB8 0BB8 0009B0 000DB4 000000"},
        {1728, 60, 204, 98, "0000 07F8 03D4 0006C0 00003C 000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        whitePage(path("page.tif"), c.width, c.height);
        params[ZORIMG_PARAM_X_RESOLUTION].IntValue = c.xResolution;
        params[ZORIMG_PARAM_Y_RESOLUTION].IntValue = c.yResolution;
        std::vector<afpField> fields = afpFields(overlayOf(path("page.tif")));
        const afpField* pgd = afpFirst(fields, 0xA6AF);
        ASSERT_NE(nullptr, pgd);
        EXPECT_EQ(afpHex(c.descriptor), pgd->data);
        EXPECT_EQ(0xA8DF, fields.front().id);
        EXPECT_EQ(0xA9DF, fields.back().id);
        EXPECT_FALSE(iocaOfObject(fields).imageData.empty());
    }
}

// Without an image the overlay holds its comments and an empty environment.
TEST_F(AFPOlyEncoderTest, OverlayWithoutImage)
{
    zorImgBufferIOStream stream("a.oly", ZORIMG_SRM_OPRN_WRITE);
    zorImgAFPOlyEncoder encoder(&stream);
    _zorImgInfo info;
    info.Width = 10;
    info.Height = 10;
    info.BitsPerPixel = 1;
    // The size of the string member bounds the copy. The creator is given a value here, as it is
    // one of the comments counted below.
    std::snprintf(params[ZORIMG_PARAM_CREATOR].StringValue, sizeof params[0].StringValue, "C");
    encoder.initialize(params, &info);
    // finalize() follows initialize() directly. The descriptor is then all zeros although the info
    // says 10 by 10, so its size and resolution come with an encoded image and not from
    // initialize().
    encoder.finalize();
    std::vector<afpField> fields = afpFields(imgStreamData(stream));
    const afpField* pgd = afpFirst(fields, 0xA6AF);
    ASSERT_NE(nullptr, pgd);
    EXPECT_EQ(afpHex("0000 0000 0000 000000 000000 000000"), pgd->data);
    EXPECT_EQ(nullptr, afpFirst(fields, 0xA8FB));
    size_t comments = 0;
    for (const afpField& f : fields)
        comments += f.id == 0xEEEE ? 1 : 0;
    // Three texts, each written twice, make six fields with the identifier D3EEEE.
    EXPECT_EQ(6u, comments); // creator, date, overlay name; EBCDIC, then ASCII
}

TEST_F(AFPOlyEncoderTest, RefusesWhatItDoesNotTake)
{
    zorImgBufferIOStream stream("a.oly", ZORIMG_SRM_OPRN_WRITE);
    zorImgAFPOlyEncoder encoder(&stream);
    EXPECT_EQ(4, encoder.getType());
    // Comes before any initialize(), as do the calls below, up to the last check.
    EXPECT_EQ("ZIL064: AFP Overlay Encoder is not initialized.", imgMessageOf(imgThrown([&] { encoder.finalize(); })));
    _zorImgInfo info;
    info.Width = 10;
    info.Height = 10;
    info.BitsPerPixel = 1;
    // A typed null picks the decoder overload. The encoder is still not initialized when it is
    // passed, and the error names the null decoder, so that check comes first; with a real decoder
    // the missing initialization is reported.
    zorImgTIFFDecoder* none = nullptr;
    whitePage(path("page.tif"), 8, 2);
    zorImgTIFFDecoder source(path("page.tif").c_str());
    EXPECT_EQ("ZIL064: AFP Overlay Encoder is not initialized.",
              imgMessageOf(imgThrown([&] { encoder.encode(&source); })));
    EXPECT_EQ("ZIL024:  Image decoder is null", imgMessageOf(imgThrown([&] { encoder.encode(none); })));
    // These calls fail with their own message even on an encoder that is not initialized. The
    // lambdas hold it by reference and run in the loop below.
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { encoder.writeLine(nullptr, 0); }, "ZIL026: writeLine() not implemented for zorImgAFPOlyEncoder"},
        {[&] { encoder.writeColorTable(nullptr, 0); },
         "ZIL026: writeColorTable() not implemented for zorImgAFPOlyEncoder"},
        {[&] { encoder.encode(static_cast<_zorImgDIB*>(nullptr)); },
         "ZIL026: encode() not implemented for zorImgAFPOlyEncoder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, imgMessageOf(imgThrown(c.call)));
    info.BitsPerPixel = 4;
    EXPECT_EQ("ZIL045: Images with \"4\" Bits/Pixel can not converted to AFP Overlay",
              imgMessageOf(imgThrown([&] { encoder.initialize(params, &info); })));
}

} // namespace
