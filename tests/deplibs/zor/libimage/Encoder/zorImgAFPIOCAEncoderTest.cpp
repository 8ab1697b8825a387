/*
 * Checks the AFP IOCA image objects that zorImgAFPIOCAEncoder writes, by feeding it TIFF files or
 * single rows and taking the result apart again. The fixture holds a temporary directory and a
 * parameter table; a test changes entries, encodes into a buffer stream, splits the bytes into
 * structured fields and compares the IOCA parameters and the image data with expected bytes. Data
 * passed through is compared byte for byte, data coded again by its decoded pixels. The encoder is
 * driven in one order: encode type, initialize, encode or writeLine, finalize. Further tests cover
 * the choices offered to callers, refusals and the library's state after a failure.
 */
#include "zorImgAFPIOCAEncoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include <regex>

#include "vmrTestSupport.h"
#include "zorImgAFPTestSupport.h"
#include "zorImgProcessor.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFTestSupport.h"
#include "zorImgUtils.h"

namespace {

// googletest builds a new fixture for each test, so a changed parameter lasts through the
// remaining cases of one test's loop but does not reach the next test. A loop therefore has to set
// every entry its cases differ in.
class AFPIOCAEncoderTest : public vmrTempDirTest {
protected:
    // Zeroing comes before the defaults, so an entry or byte that the defaults do not touch reads
    // 0 and not whatever the memory held.
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        std::memset(params, 0, sizeof params);
        zorImgUtils::fillDefaultParamValue(params);
    }

    // The IOCA image of a TIFF file, as the encoder writes it.
    imgBytes encodeFile(const std::string& file, ZORIMG_ENCODETYPE type = ZORIMG_ENCODETYPE_IOCA)
    {
        // The decoder and the stream are declared before the encoder and so outlive it, as the
        // encoder is given the stream's address and reads from the decoder. The page is selected
        // before getInfo(), whose result sizes the output.
        zorImgTIFFDecoder source(file.c_str());
        source.setPageNumber(0);
        zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
        zorImgAFPIOCAEncoder encoder(&stream);
        encoder.setEncodeType(type);
        encoder.initialize(params, source.getInfo());
        encoder.encode(&source);
        encoder.finalize();
        return imgStreamData(stream);
    }

    // A PBM picture made into a Group 4 TIFF by tiffcp; its rows.
    imgBytes toolMadeG4(int width, int height)
    {
        imgWritePBM(path("p.pbm"), width, height);
        // Old output is removed first because a test calls this once per case in the same
        // directory. p.tif and g4.tif stay behind, and callers use them by name.
        imgRun("cd '" + std::string(dir) + "' && rm -f p.tif g4.tif && ppm2tiff p.pbm p.tif && tiffcp -c g4 p.tif g4.tif",
               true);
        imgBytes pbm = imgReadAll(path("p.pbm"));
        // The rows are cut from the end of the file, so the length of the PBM header does not
        // matter. At width 1730 a row takes (1730 + 7) / 8 = 217 bytes, and 40 rows make 8680.
        size_t rows = static_cast<size_t>((width + 7) / 8) * height;
        return imgBytes(pbm.end() - static_cast<long>(rows), pbm.end());
    }

    // The bytes of the file's one strip where tiffdump says they lie.
    imgBytes stripByTiffdump(const std::string& file)
    {
        std::string dump = imgRun("tiffdump '" + file + "'");
        std::smatch offset, count;
        // The count of 1 in both patterns matches a file with a single strip. With several strips
        // nothing matches and the result is empty, so a comparison with real image data fails
        // instead of covering just part of it.
        if (!std::regex_search(dump, offset, std::regex("StripOffsets \\(273\\) LONG \\(4\\) 1<(\\d+)>")) ||
            !std::regex_search(dump, count, std::regex("StripByteCounts \\(279\\) \\w+ \\(\\d\\) 1<(\\d+)>")))
            return {};
        imgBytes all = imgReadAll(file);
        size_t at = std::stoul(offset[1]), n = std::stoul(count[1]);
        return imgBytes(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n));
    }

    zorImgParamValue params[ZORIMG_PARAM_COUNT];
};

imgBytes hexBytes(const char* text)
{
    return afpHex(text);
}

// Group 4 data passes unchanged when its rows can: whole bytes, or unpadded
// rows allowed (Byte Align Data 0); otherwise it is coded again byte-aligned.
TEST_F(AFPIOCAEncoderTest, G4DataPassesOrIsByteAligned)
{
    // 1728 pixels are 216 whole bytes, so Byte Align Data makes no difference there. 1730 pixels
    // leave 2 bits in a 217th byte: unaligned they pass with recording 04 and width 06 C2 (1730),
    // aligned they are coded again with recording 01 and width 06 C8 (1736).
    struct Case {
        int width;
        int byteAlign;
        bool passes;
        const char* compression; // IOCA Image Encoding: G4, recording, bit order
        // The resolution is stored times ten: 300 gives 3000, which is 0B B8. The last two bytes
        // are the 40 rows, 00 28.
        const char* size;        // Image Size at 300 dpi: units, width, height
    } cases[] = {
        {1728, 0, true, "95 03 82 01 00", "94 09 00 0B B8 0B B8 06 C0 00 28"},
        {1728, 1, true, "95 03 82 01 00", "94 09 00 0B B8 0B B8 06 C0 00 28"},
        {1730, 0, true, "95 03 82 04 00", "94 09 00 0B B8 0B B8 06 C2 00 28"},
        {1730, 1, false, "95 03 82 01 00", "94 09 00 0B B8 0B B8 06 C8 00 28"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 10 + c.byteAlign);
        imgBytes rows = toolMadeG4(c.width, 40);
        params[ZORIMG_PARAM_BYTE_ALIGN_DATA].IntValue = c.byteAlign;
        imgBytes afp = encodeFile(path("g4.tif"));
        ASSERT_GE(afp.size(), 9u);
        // The length 0008 leaves out the 5A before it: 2 bytes of length, 3 of identifier, 1 of
        // flags and 2 of sequence number. With the 5A that makes the 9 bytes compared here.
        EXPECT_EQ(hexBytes("5A 0008 D3A8FB 00 0000"), imgBytes(afp.begin(), afp.begin() + 9));
        std::vector<afpField> fields = afpFields(afp);
        // Fields are looked up by the last two bytes of their identifier, so D3A6FB is 0xA6FB.
        const afpField* idd = afpFirst(fields, 0xA6FB);
        ASSERT_NE(nullptr, idd);
        ASSERT_GE(idd->data.size(), 4u);
        // The function set is the last byte of the descriptor, so it is read from the end,
        // whatever length the part before it has. 0A stands for bilevel images here; the JPEG
        // tests below expect 0B.
        EXPECT_EQ(hexBytes("F7 02 01 0A"), imgBytes(idd->data.end() - 4, idd->data.end()));
        iocaParts ioca = iocaOfObject(fields);
        EXPECT_TRUE(ioca.complete);
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.compression)));
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.size)));
        EXPECT_EQ(0xA9FB, fields.back().id);
        if (c.passes) {
            // The position comes from tiffdump and not from the library under test, so an error in
            // the library's own strip handling cannot hide on both sides of the comparison.
            EXPECT_EQ(stripByTiffdump(path("g4.tif")), ioca.imageData);
            continue;
        }
        // 1,736 pixels: the source's rows with white beyond them.
        EXPECT_EQ(rows, afpDecodeG4(path("check.tif"), ioca.imageData, 1736, 40));
    }
}

// Rows that are coded again read as the source's pixels, padded with
// white to the output width and cut at a narrower one, also when 0 is
// black in the source. The image keeps its width in pels (its recording
// unpadded where rows are no whole bytes); Byte Align Data widens it to
// whole bytes.
TEST_F(AFPIOCAEncoderTest, RecodedRowsKeepThePixels)
{
    struct Case {
        int photometric;
        // 0 keeps the source's width of 70.
        int outputWidth;
        int byteAlign;
        // The width the data is decoded at: the output width, or 70 when that is 0, rounded up to
        // a multiple of 8 with Byte Align Data. So 70 becomes 72 (00 48) and 100 becomes 104 (00
        // 68), while 40 is whole bytes already and gets recording 01 without alignment.
        int codedWidth;
        const char* encoding; // G4, recording, bit order
        const char* size;     // Image Size at 300 dpi: units, width, height
    } cases[] = {
        {PHOTOMETRIC_MINISBLACK, 0, 0, 70, "95 03 82 04 00", "94 09 00 0B B8 0B B8 00 46 00 09"},
        {PHOTOMETRIC_MINISBLACK, 0, 1, 72, "95 03 82 01 00", "94 09 00 0B B8 0B B8 00 48 00 09"},
        {PHOTOMETRIC_MINISBLACK, 100, 0, 100, "95 03 82 04 00", "94 09 00 0B B8 0B B8 00 64 00 09"},
        {PHOTOMETRIC_MINISWHITE, 100, 1, 104, "95 03 82 01 00", "94 09 00 0B B8 0B B8 00 68 00 09"},
        {PHOTOMETRIC_MINISWHITE, 100, 0, 100, "95 03 82 04 00", "94 09 00 0B B8 0B B8 00 64 00 09"},
        {PHOTOMETRIC_MINISWHITE, 40, 0, 40, "95 03 82 01 00", "94 09 00 0B B8 0B B8 00 28 00 09"},
    };
    const int width = 70, height = 9, rowBytes = 9;
    // Diagonal stripes shift by one pixel per row, so a lost, repeated or shifted row shows. The
    // last column is black in every row, which marks the exact spot where padding has to begin.
    // Row 0 starts with pixels 0, 3 and 6 set, byte 0x92, and ends with pixels 66 and 69, byte
    // 0x24.
    imgBytes black(static_cast<size_t>(rowBytes * height)); // 1 black, bits beyond the width 0
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 3 == 0 || x == width - 1)
                black[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photometric * 10000 + c.outputWidth * 10 + c.byteAlign);
        // Where 0 is black the file gets the complement, so both photometric values describe the
        // same picture and share one expected result. The complement also sets the two spare bits
        // after pixel 69; at coded width 72 these become real pixels and have to read white.
        imgBytes stored = black;
        if (c.photometric == PHOTOMETRIC_MINISBLACK)
            for (unsigned char& b : stored)
                b = static_cast<unsigned char>(~b);
        imgWriteTIFF(
            path("s.tif"), 1,
            [&](TIFF* tif, int) {
                imgPageTags(tif, width, height, 1, 1, c.photometric, COMPRESSION_CCITTFAX4);
            },
            [&](int) { return stored; }, rowBytes);
        params[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue = c.outputWidth;
        params[ZORIMG_PARAM_BYTE_ALIGN_DATA].IntValue = c.byteAlign;
        iocaParts ioca = iocaOfObject(afpFields(encodeFile(path("s.tif"))));
        int codedBytes = (c.codedWidth + 7) / 8;
        // Builds each row from the source's 9 bytes. A wider output gets zero bytes after them: at
        // width 100 a row has 13 bytes, the last 4 white. A narrower one stops early: at width 40
        // the first 5 bytes are taken, but the next row still starts 9 bytes further on.
        imgBytes expected;
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < codedBytes; ++i)
                expected.push_back(i < rowBytes ? black[static_cast<size_t>(y * rowBytes + i)] : 0);
        EXPECT_EQ(expected, afpDecodeG4(path("check.tif"), ioca.imageData, static_cast<uint32_t>(c.codedWidth), height));
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.encoding)));
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.size)));
    }
    // Back to the source's own width without alignment, so that the height is all that differs
    // from the source below.
    params[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue = 0;
    params[ZORIMG_PARAM_BYTE_ALIGN_DATA].IntValue = 0;

    // A taller output than the source ends in white rows: the image holds
    // every row its size declares.
    imgWriteTIFF(
        path("t.tif"), 1,
        [&](TIFF* tif, int) { imgPageTags(tif, width, height, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX4); },
        [&](int) {
            imgBytes inverted = black;
            for (unsigned char& b : inverted)
                b = static_cast<unsigned char>(~b);
            return inverted;
        },
        rowBytes);
    params[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue = height + 4;
    iocaParts taller = iocaOfObject(afpFields(encodeFile(path("t.tif"))));
    params[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue = 0;
    // 13 rows of 9 bytes: the 9 source rows, then 4 rows of zero bytes. Data that ended after the
    // source's rows would not fill the declared height.
    imgBytes expected;
    for (int y = 0; y < height + 4; ++y)
        for (int i = 0; i < 9; ++i)
            expected.push_back(y < height ? black[static_cast<size_t>(y * rowBytes + i)] : 0);
    EXPECT_EQ(expected, afpDecodeG4(path("check.tif"), taller.imageData, width, height + 4));
}

// Grey and colour images go out as JPEG (FS11); a wider output than the
// source is padded with white.
TEST_F(AFPIOCAEncoderTest, ColourImagesBecomeJPEG)
{
    const int width = 10, height = 6;
    imgWriteTIFF(
        path("rgb.tif"), 1, [&](TIFF* tif, int) { imgPageTags(tif, width, height, 8, 3, PHOTOMETRIC_RGB); },
        [&](int) { return imgBytes(static_cast<size_t>(width * height * 3), 40); }, width * 3);
    // Colour space 0 yields one grey sample of 8 bits (08), 1 yields three samples, 24 bits (18),
    // both from the same RGB file. The third case widens 10 pixels to 16.
    struct Case {
        int colorSpace;
        int outputWidth;
        const char* ideSize;
    } cases[] = {{0, 0, "96 01 08"}, {1, 0, "96 01 18"}, {1, 16, "96 01 18"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorSpace * 100 + c.outputWidth);
        params[ZORIMG_PARAM_COLOR_SPACE].IntValue = c.colorSpace;
        params[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue = c.outputWidth;
        // High quality keeps the coding loss small enough for the tolerances on the pixel values
        // below.
        params[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 95;
        std::vector<afpField> fields = afpFields(encodeFile(path("rgb.tif")));
        const afpField* idd = afpFirst(fields, 0xA6FB);
        ASSERT_NE(nullptr, idd);
        EXPECT_EQ(0x0B, idd->data.back());
        iocaParts ioca = iocaOfObject(fields);
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes("95 03 83 01 00")));
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.ideSize)));
        ASSERT_TRUE(vmrWriteFile(path("i.jpg"), ioca.imageData));
        std::string pnm = imgRun("djpeg -pnm '" + path("i.jpg") + "'");
        int outWidth = c.outputWidth > 0 ? c.outputWidth : width;
        // djpeg answers P5 for grey and P6 for colour, so the header confirms the number of
        // components as well as the size. It has to match before going on, because its length is
        // used to find the first sample.
        std::string head = std::string(c.colorSpace == 0 ? "P5" : "P6") + "\n" + std::to_string(outWidth) + " " +
                           std::to_string(height) + "\n255\n";
        ASSERT_EQ(head, pnm.substr(0, head.size()));
        int samples = c.colorSpace == 0 ? 1 : 3;
        // Rows: the source's dark pixels, then white where the output is wider.
        const unsigned char* px = reinterpret_cast<const unsigned char*>(pnm.data() + head.size());
        // Looks at row 2, at the first column, one near the source's right edge and the last
        // output column. At output width 16 in colour, column 8 is at sample (2 * 16 + 8) * 3 =
        // 120. It shares an 8-pixel JPEG block with the white that starts at column 10, hence a
        // tolerance and not an exact match. Column 15 is padding and has to be nearly white.
        for (int x : {0, width - 2, outWidth - 1}) {
            int value = px[(2 * outWidth + x) * samples];
            if (x < width)
                EXPECT_NEAR(40, value, 12) << x;
            else
                EXPECT_GE(value, 235) << x;
        }
    }
}

// Encode types 22 and 23 take the bilevel path (coded data passed on as it
// is when it may, else Group 4 coded again), 25 the JPEG path whatever the
// source: one walk of each output's fields.
TEST_F(AFPIOCAEncoderTest, BilevelAndJPEGTypesWriteTheirFunctionSet)
{
    const int width = 1728, height = 40;
    imgBytes rows = toolMadeG4(width, height); // also p.tif and g4.tif
    // The same picture coded as one- and two-dimensional Group 3, so the rows read back from
    // p.tif's PBM stay the expected pixels for these files too.
    imgRun("cd '" + std::string(dir) + "' && tiffcp -c g3:1d p.tif mh.tif && tiffcp -c g3:2d p.tif mr.tif", true);
    // Complemented bits together with a tag that says 0 is black show the same picture, so a
    // result that is coded again has to decode to the original rows.
    imgBytes inverted = rows;
    for (unsigned char& b : inverted)
        b = static_cast<unsigned char>(~b);
    imgWriteTIFF(
        path("mh-black.tif"), 1,
        [&](TIFF* tif, int) { imgPageTags(tif, width, height, 1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_CCITTFAX3); },
        [&](int) { return inverted; }, width / 8);
    const int cw = 24, ch = 16;
    imgWriteTIFF(
        path("rgb.tif"), 1, [&](TIFF* tif, int) { imgPageTags(tif, cw, ch, 8, 3, PHOTOMETRIC_RGB); },
        [&](int) { return imgBytes(static_cast<size_t>(cw * ch * 3), 60); }, cw * 3);
    imgWriteTIFF(
        path("grey.tif"), 1, [&](TIFF* tif, int) { imgPageTags(tif, cw, ch, 8, 1, PHOTOMETRIC_MINISBLACK); },
        [&](int) { return imgBytes(static_cast<size_t>(cw * ch), 60); }, cw);

    // Selects how the image data is checked: PASSED equals the source's raw strips byte for byte,
    // G4_ROWS decodes to the expected pixels, JPEG is opened by djpeg.
    enum Data { PASSED, G4_ROWS, JPEG };
    struct Case {
        ZORIMG_ENCODETYPE type;
        const char* source;
        int colorSpace;
        Data data;
        unsigned char functionSet;
        // The third byte tells the coding: 80 for MH, 81 for MR, 82 for Group 4 and 83 for JPEG.
        // It follows the data that is written, which is why the MH type with g4.tif expects 82.
        const char* encoding; // Image Encoding: compression, recording, bit order
        const char* ideSize;
        const char* size;     // Image Size at 300 dpi
        const char* pnm;      // djpeg's header of a JPEG image
    } cases[] = {
        {ZORIMG_ENCODETYPE_IOCA_G3_MH, "mh.tif", 1, PASSED, 0x0A, "95 03 80 01 00", "96 01 01",
         "94 09 00 0B B8 0B B8 06 C0 00 28", nullptr},
        {ZORIMG_ENCODETYPE_IOCA_G3_MR, "mr.tif", 1, PASSED, 0x0A, "95 03 81 01 00", "96 01 01",
         "94 09 00 0B B8 0B B8 06 C0 00 28", nullptr},
        // The type names the function set, not the coding: other coded
        // data passes as it is.
        {ZORIMG_ENCODETYPE_IOCA_G3_MH, "g4.tif", 1, PASSED, 0x0A, "95 03 82 01 00", "96 01 01",
         "94 09 00 0B B8 0B B8 06 C0 00 28", nullptr},
        {ZORIMG_ENCODETYPE_IOCA_G3_MR, "mh.tif", 1, PASSED, 0x0A, "95 03 80 01 00", "96 01 01",
         "94 09 00 0B B8 0B B8 06 C0 00 28", nullptr},
        // 0 black cannot pass: coded again as Group 4.
        {ZORIMG_ENCODETYPE_IOCA_G3_MH, "mh-black.tif", 1, G4_ROWS, 0x0A, "95 03 82 01 00", "96 01 01",
         "94 09 00 0B B8 0B B8 06 C0 00 28", nullptr},
        {ZORIMG_ENCODETYPE_IOCA_JPEG, "rgb.tif", 1, JPEG, 0x0B, "95 03 83 01 00", "96 01 18",
         "94 09 00 0B B8 0B B8 00 18 00 10", "P6\n24 16\n255\n"},
        {ZORIMG_ENCODETYPE_IOCA_JPEG, "grey.tif", 0, JPEG, 0x0B, "95 03 83 01 00", "96 01 08",
         "94 09 00 0B B8 0B B8 00 18 00 10", "P5\n24 16\n255\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.source);
        params[ZORIMG_PARAM_COLOR_SPACE].IntValue = c.colorSpace;
        // The expected sizes hold 0B B8 for both axes, so 300 is set here and does not depend on
        // the defaults.
        params[ZORIMG_PARAM_X_RESOLUTION].IntValue = 300;
        params[ZORIMG_PARAM_Y_RESOLUTION].IntValue = 300;
        imgBytes afp = encodeFile(path(c.source), c.type);
        std::vector<afpField> fields = afpFields(afp);
        ASSERT_GE(fields.size(), 2u);
        EXPECT_EQ(0xA8FB, fields.front().id);
        EXPECT_EQ(0xA9FB, fields.back().id);
        const afpField* idd = afpFirst(fields, 0xA6FB);
        ASSERT_NE(nullptr, idd);
        ASSERT_GE(idd->data.size(), 4u);
        EXPECT_EQ(imgBytes({0xF7, 0x02, 0x01, c.functionSet}), imgBytes(idd->data.end() - 4, idd->data.end()));
        iocaParts ioca = iocaOfObject(fields);
        EXPECT_TRUE(ioca.complete);
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.encoding)));
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.ideSize)));
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.size)));
        if (c.data == PASSED) {
            EXPECT_EQ(imgRawStrips(path(c.source)), ioca.imageData);
        } else if (c.data == G4_ROWS) {
            EXPECT_EQ(rows, afpDecodeG4(path("check.tif"), ioca.imageData, width, height));
        } else {
            ASSERT_TRUE(vmrWriteFile(path("i.jpg"), ioca.imageData));
            std::string pnm = imgRun("djpeg -pnm '" + path("i.jpg") + "'");
            // Compares just the length of the expected header, since the samples follow it in the
            // same string.
            EXPECT_EQ(c.pnm, pnm.substr(0, std::strlen(c.pnm)));
        }
    }
    // A bilevel source asked as JPEG meets the JPEG encoder's refusal.
    std::string message = imgMessageOf(imgThrown([&] { encodeFile(path("g4.tif"), ZORIMG_ENCODETYPE_IOCA_JPEG); }));
    EXPECT_NE(std::string::npos, message.find("One bit per pixel image can not be compressed using jpeg")) << message;
}

// Rows handed in one by one: bilevel rows are coded as Group 4 at their
// width (inverted where 0 is black; byte-aligned with Byte Align Data),
// grey rows as JPEG.
TEST_F(AFPIOCAEncoderTest, RowsHandedInLineByLine)
{
    const int width = 13, height = 5;
    // Two bytes per row for 13 pixels: row 0 is 81 F0, row 1 is 40 E0. The mask F8 keeps the five
    // pixels that lie in the second byte and leaves its three spare bits 0.
    imgBytes black;
    for (int y = 0; y < height; ++y) {
        black.push_back(static_cast<unsigned char>(0x81 >> y));
        black.push_back(static_cast<unsigned char>(0xF8 & (0xF0 << (y % 2))));
    }
    struct Case {
        int bitsPerPixel;
        int photometric;
        int byteAlign;
        const char* encoding;
        const char* size; // bilevel: Image Size at 300 dpi
        // The width used for decoding: 13 as given, or 16 with Byte Align Data. The grey case has
        // no Group 4 data to decode, so its 0 and its empty size are not used.
        int codedWidth;
    } cases[] = {
        {1, 0, 0, "95 03 82 04 00", "94 09 00 0B B8 0B B8 00 0D 00 05", 13},
        {1, 1, 0, "95 03 82 04 00", "94 09 00 0B B8 0B B8 00 0D 00 05", 13},
        {1, 1, 1, "95 03 82 01 00", "94 09 00 0B B8 0B B8 00 10 00 05", 16},
        {8, 1, 0, "95 03 83 01 00", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitsPerPixel * 100 + c.photometric * 10 + c.byteAlign);
        params[ZORIMG_PARAM_BYTE_ALIGN_DATA].IntValue = c.byteAlign;
        _zorImgInfo info;
        info.Width = width;
        info.Height = height;
        info.BitsPerPixel = c.bitsPerPixel;
        info.Photometric = c.photometric;
        params[ZORIMG_PARAM_COLOR_SPACE].IntValue = 0;
        zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
        zorImgAFPIOCAEncoder encoder(&stream);
        encoder.setEncodeType(ZORIMG_ENCODETYPE_IOCA);
        // The third argument is passed here, where rows follow through writeLine(), and left out
        // where encode() reads from a decoder.
        encoder.initialize(params, &info, true);
        for (int y = 0; y < height; ++y) {
            imgBytes row(black.begin() + 2 * y, black.begin() + 2 * y + 2);
            // Grey rows have one byte per pixel and one value per row, 0 to 200 in steps of 50.
            // Bilevel rows with 0 as black are complemented, spare bits included: 81 F0 goes in as
            // 7E 0F. The result still has to be 81 F0, so the spare bits must come out white,
            // above all at width 16, where they are pixels.
            if (c.bitsPerPixel == 8)
                row.assign(static_cast<size_t>(width), static_cast<unsigned char>(y * 50));
            else if (c.photometric == 1)
                for (unsigned char& b : row)
                    b = static_cast<unsigned char>(~b);
            encoder.writeLine(row.data(), static_cast<unsigned long>(row.size()));
        }
        encoder.finalize();
        iocaParts ioca = iocaOfObject(afpFields(imgStreamData(stream)));
        EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.encoding)));
        if (c.bitsPerPixel == 1) {
            EXPECT_TRUE(afpContains(ioca.parameters, hexBytes(c.size)));
            EXPECT_EQ(black, afpDecodeG4(path("check.tif"), ioca.imageData, static_cast<uint32_t>(c.codedWidth),
                                         height));
        } else {
            // FF D8 is the marker that opens a JPEG stream; the pixels themselves are not checked
            // here.
            EXPECT_EQ(0xFF, ioca.imageData.at(0));
            EXPECT_EQ(0xD8, ioca.imageData.at(1));
        }
    }
}

// The choices offered to callers: the IOCA type an image suits, and
// whether its data can go out unchanged.
TEST_F(AFPIOCAEncoderTest, EncodeTypeAndPassThroughChoices)
{
    // For one bit per pixel, Group 3 keeps its own type at 1728 pixels, but at 1730, which is no
    // whole number of bytes, the choice is Group 4. LZW gets Group 4 as well. A depth and a
    // compression that do not fit together, such as 1 bit with JPEG or 8 bits with Group 4, give
    // UNKNOWN, and so does a depth of 4.
    struct TypeCase {
        int bitsPerPixel, width;
        ZORIMG_COMPRESSION compression;
        ZORIMG_ENCODETYPE chosen;
    } types[] = {
        {1, 1730, ZORIMG_COMPRESSION_G3_1D, ZORIMG_ENCODETYPE_IOCA_G4},
        {1, 1728, ZORIMG_COMPRESSION_G3_1D, ZORIMG_ENCODETYPE_IOCA_G3_MH},
        {1, 1728, ZORIMG_COMPRESSION_G3_2D, ZORIMG_ENCODETYPE_IOCA_G3_MR},
        {1, 1728, ZORIMG_COMPRESSION_LZW, ZORIMG_ENCODETYPE_IOCA_G4},
        {1, 1728, ZORIMG_COMPRESSION_JPEG, ZORIMG_ENCODETYPE_UNKNOWN},
        {24, 100, ZORIMG_COMPRESSION_JPEG, ZORIMG_ENCODETYPE_IOCA_JPEG},
        {8, 100, ZORIMG_COMPRESSION_G4, ZORIMG_ENCODETYPE_UNKNOWN},
        {4, 100, ZORIMG_COMPRESSION_UNCOMPRESSED, ZORIMG_ENCODETYPE_UNKNOWN},
    };
    for (const TypeCase& c : types) {
        zorImgAFPIOCAEncoder encoder;
        EXPECT_EQ(c.chosen, encoder.findEncodeType(c.bitsPerPixel, c.width, c.compression))
            << c.bitsPerPixel << "/" << c.width << "/" << c.compression;
    }
    // A type set beforehand wins over the choice: JPEG comes back even for a bilevel image.
    zorImgAFPIOCAEncoder set;
    set.setEncodeType(ZORIMG_ENCODETYPE_IOCA_JPEG);
    EXPECT_EQ(ZORIMG_ENCODETYPE_IOCA_JPEG, set.findEncodeType(1, 1728, ZORIMG_COMPRESSION_G4));

    // This answer is stricter than what encode() does. The type has to match the coding, so Group
    // 4 data under the MH type gives 0, although encode() passes it on in the test above. A width
    // of 1730 gives 0 too, while JPEG data passes at the odd width of 99. The PNG source gives 0
    // even with matching type, width and compression.
    struct PassCase {
        ZORIMG_ENCODETYPE type;
        ZORIMG_IMGTYPE source;
        int bitsPerPixel, width;
        ZORIMG_COMPRESSION compression;
        int passes;
    } passes[] = {
        {ZORIMG_ENCODETYPE_IOCA_G4, ZORIMG_IMGTYPE_TIFF, 1, 1728, ZORIMG_COMPRESSION_G4, 1},
        {ZORIMG_ENCODETYPE_IOCA_G3_MH, ZORIMG_IMGTYPE_TIFF, 1, 1728, ZORIMG_COMPRESSION_G4, 0},
        {ZORIMG_ENCODETYPE_IOCA_G4, ZORIMG_IMGTYPE_TIFF, 1, 1730, ZORIMG_COMPRESSION_G4, 0},
        {ZORIMG_ENCODETYPE_IOCA_G4, ZORIMG_IMGTYPE_PNG, 1, 1728, ZORIMG_COMPRESSION_G4, 0},
        {ZORIMG_ENCODETYPE_IOCA_JPEG, ZORIMG_IMGTYPE_JPEG, 24, 99, ZORIMG_COMPRESSION_JPEG, 1},
        {ZORIMG_ENCODETYPE_IOCA_G4, ZORIMG_IMGTYPE_JPEG, 24, 99, ZORIMG_COMPRESSION_JPEG, 0},
    };
    for (const PassCase& c : passes) {
        zorImgAFPIOCAEncoder encoder;
        encoder.setEncodeType(c.type);
        _zorImgInfo info;
        info.BitsPerPixel = c.bitsPerPixel;
        info.Width = c.width;
        EXPECT_EQ(c.passes, encoder.isDataPassThrough(&info, c.source, c.compression))
            << c.type << "/" << c.source << "/" << c.width << "/" << c.compression;
    }
}

// Messages are compared whole, so the odd wording and the double space after ZIL024 are part of
// what callers see.
TEST_F(AFPIOCAEncoderTest, RefusesWhatItCannotWrite)
{
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgAFPIOCAEncoder encoder(&stream);
    EXPECT_EQ(6, encoder.getType());
    for (int depth : {4, 32}) {
        _zorImgInfo info;
        info.Width = 8;
        info.Height = 2;
        info.BitsPerPixel = depth;
        EXPECT_EQ("ZIL045: Images with \"" + std::to_string(depth) + "\" Bits/Pixel can not converted to AFP IOCA",
                  imgMessageOf(imgThrown([&] { encoder.initialize(params, &info); })));
    }
    // The cast gives the null pointer a decoder's type and so picks the overload. No initialize()
    // has succeeded at this point, yet the error names the missing decoder.
    EXPECT_EQ("ZIL024:  Image decoder is null",
              imgMessageOf(imgThrown([&] { encoder.encode(static_cast<zorImgDecoder*>(nullptr)); })));
}

// A failed encode releases what the encoder made and nothing else: the
// library's settings and logger stay for the caller's next image.
TEST_F(AFPIOCAEncoderTest, FailureLeavesTheLibraryAsItWas)
{
    zorImgProcessor::initializeLibrary();
    // Copied into a string, because the creator is replaced on the next line and the old text has
    // to be put back at the end.
    std::string before = zorImgProcessor::getCreator();
    zorImgProcessor::setCreator("Kept creator");
    imgCaptureLogger log(1);
    // An uncompressed colour page whose strip ends early.
    TIFF* tif = TIFFOpen(path("short.tif").c_str(), "w");
    imgPageTags(tif, 10, 6, 8, 3, PHOTOMETRIC_RGB);
    imgBytes part(20, 40);
    // The page needs 10 * 6 * 3 = 180 bytes but its strip holds 20, so the opening succeeds and
    // the failure comes while the rows are read, after the encoder has been set up.
    TIFFWriteRawStrip(tif, 0, part.data(), static_cast<tmsize_t>(part.size()));
    TIFFClose(tif);
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = 1;
    zorImgException* failure = imgThrown([&] { encodeFile(path("short.tif")); });
    EXPECT_NE(nullptr, failure);
    // Exceptions arrive as pointers, and the one handed out by imgThrown() is deleted here.
    // Deleting null is harmless if nothing was thrown.
    delete failure;
    EXPECT_STREQ("Kept creator", zorImgProcessor::getCreator());
    EXPECT_EQ(&log, zorImgLogger::getLibraryLogger());
    // The creator is shared by the whole process. The checks above are EXPECTs, which do not leave
    // the test, so this line is reached even when one of them fails.
    zorImgProcessor::setCreator(before.c_str());
}

} // namespace
