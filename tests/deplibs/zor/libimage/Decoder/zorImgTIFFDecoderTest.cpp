/*
 * Checks the TIFF decoder against the libtiff tools: a test makes a page with shell commands, with
 * the TIFF library or from hand-made directory fields, decodes it and compares bits, header fields
 * or error text. Where pixels are compared, the expected values often come from a reference RGBA
 * conversion of the same file. The fixture supplies a temporary folder and a zeroed parameter
 * array; a parameter a test sets stays set until it is changed or that test ends. Pictures have to
 * be written before the commands that read them, and some tests reuse intermediate files such as
 * p.tif left by an earlier command.
 */
#include "zorImgTIFFDecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "vmrTestSupport.h"
#include "zorImgDIBUtils.h"
#include "zorImgProcessor.h"
#include "zorImgTIFFTestSupport.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"

namespace {

// Decoders are locals of the test bodies and are gone by TearDown, which lets it demand that no
// TIFF context is left open.
class TIFFDecoderTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        std::memset(params, 0, sizeof params);
    }
    void TearDown() override
    {
        // The cap is static and outlives the fixture. Resetting it here covers a test that lowers
        // it and then leaves early, which would otherwise starve the tests that follow.
        zorImgDIBUtils::setMaxDIBSize(zorImgDIBUtils::DEFAULT_MAX_DIB_SIZE);
        EXPECT_EQ(0, getTIFFContextCount());
        vmrTempDirTest::TearDown();
    }
    // A file made by a shell command run in the test folder.
    std::string made(const std::string& name, const std::string& command)
    {
        // A command has to be silent to pass, so one that is allowed to complain discards its
        // messages itself and ends in true. A failure is recorded but does not stop the test, and
        // the path is returned either way.
        std::string out = imgRun("cd '" + std::string(dir) + "' && " + command, true);
        EXPECT_EQ("", out) << command;
        return path(name);
    }
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
};

// tolerance is the largest difference from the reference that still passes: 0 for the lossless
// pages, 1 for the lossy JPEG one.
struct PixelCase {
    const char* name;
    const char* command; // makes case.tif from pic.pbm, pic.pgm or pic.ppm
    int paletteAsRGB;
    int decodedDepth;
    int tolerance;
};

// Pages the TIFF tools make from small pictures; the decoded pixels are
// those tiff2rgba gives.
const PixelCase PIXEL_CASES[] = {
    {"G4 MSB first", "ppm2tiff pic.pbm p.tif && tiffcp -c g4 p.tif case.tif", 0, 1, 0},
    {"G4 LSB first", "ppm2tiff pic.pbm p.tif && tiffcp -c g4 -f lsb2msb p.tif case.tif", 0, 1, 0},
    {"G3 1D", "ppm2tiff pic.pbm p.tif && tiffcp -c g3 p.tif case.tif", 0, 1, 0},
    {"G3 2D", "ppm2tiff pic.pbm p.tif && tiffcp -c g3:2d -r 16 p.tif case.tif", 0, 1, 0},
    {"grey PackBits", "ppm2tiff pic.pgm p.tif && tiffcp -c packbits -r 7 p.tif case.tif", 0, 8, 0},
    {"RGB LZW with predictor", "ppm2tiff pic.ppm p.tif && tiffcp -c lzw:2 -r 16 p.tif case.tif", 0, 24, 0},
    {"RGB in 64 x 64 tiles", "ppm2tiff pic.ppm p.tif && tiffcp -t -w 64 -l 64 p.tif case.tif", 0, 24, 0},
    {"YCbCr JPEG", "ppm2tiff pic.ppm p.tif && tiffcp -c jpeg -r 16 p.tif case.tif", 0, 24, 1},
};

TEST_F(TIFFDecoderTest, PixelsEqualTheToolsReference)
{
    // These sizes do not divide evenly: 61 pixels leave 3 spare bits in the eighth byte, 45 rows
    // in strips of 7 leave a last strip of 3, and 100 x 90 in 64 x 64 tiles needs four tiles, of
    // which three are only partly used.
    imgWritePBM(path("pic.pbm"), 61, 37);
    imgWritePNM(path("pic.pgm"), 70, 45, false);
    imgWritePNM(path("pic.ppm"), 100, 90, true);
    for (const PixelCase& c : PIXEL_CASES) {
        SCOPED_TRACE(c.name);
        std::string file = made("case.tif", c.command);
        imgBytes reference = imgReferenceRGBA(file, path("ref.tif"));
        ASSERT_FALSE(reference.empty());
        zorImgTIFFDecoder decoder(file.c_str());
        params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = c.paletteAsRGB;
        decoder.decode(params);
        _zorImgDIB* dib = decoder.getDIBBuffer();
        ASSERT_NE(nullptr, dib);
        EXPECT_EQ(c.decodedDepth, dib->Header->biBitCount);
        EXPECT_LE(imgLargestDifference(dib, reference), c.tolerance);
        // A negative result would slip under the tolerance, so the lower bound has to be checked
        // as well.
        EXPECT_GE(imgLargestDifference(dib, reference), 0);
    }
}

// Pages written here: 4-bit grey of width 9, an 8-bit palette, RGBA.
TEST_F(TIFFDecoderTest, PagesWrittenByTheLibraryDecodeAsTheToolsSeeThem)
{
    std::string grey = path("grey4.tif");
    // Nine 4-bit pixels take 36 bits, so a row is 5 bytes and the low half of its last byte is
    // padding: 0x80 ends row 0 with pixel value 8.
    imgWriteTIFF(grey, 1, [](TIFF* t, int) { imgPageTags(t, 9, 4, 4, 1, PHOTOMETRIC_MINISBLACK); },
                 [](int) {
                     return imgBytes{0x01, 0x23, 0x45, 0x67, 0x80, 0xFE, 0xDC, 0xBA, 0x98, 0x70,
                                     0x11, 0x22, 0x33, 0x44, 0x50, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0};
                 },
                 5);
    std::string palette = path("palette.tif");
    std::vector<uint16_t> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        // Colour maps hold 16-bit values. Multiplying by 257 repeats the byte in both halves, 0x12
        // becoming 0x1212 and 255 becoming 65535, so reducing to 8 bits returns the original
        // exactly.
        red[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 257);
        green[static_cast<size_t>(i)] = static_cast<uint16_t>((255 - i) * 257);
        blue[static_cast<size_t>(i)] = static_cast<uint16_t>((i * 7 % 256) * 257);
    }
    imgWriteTIFF(palette, 1,
                 [&](TIFF* t, int) {
                     imgPageTags(t, 20, 6, 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW, 4);
                     TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
                 },
                 [](int) {
                     // The cast keeps i * 37 modulo 256, so i = 7 gives 259 - 256 = 3. As 37 is
                     // odd, the 120 indices are all different.
                     imgBytes rows;
                     for (int i = 0; i < 120; ++i)
                         rows.push_back(static_cast<unsigned char>(i * 37));
                     return rows;
                 },
                 20);
    struct Case {
        std::string file;
        int paletteAsRGB;
        int depth;
    } cases[] = {{grey, 0, 4}, {palette, 1, 24}, {palette, 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.paletteAsRGB));
        imgBytes reference = imgReferenceRGBA(c.file, path("ref.tif"));
        zorImgTIFFDecoder decoder(c.file.c_str());
        params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = c.paletteAsRGB;
        decoder.decode(params);
        EXPECT_EQ(c.depth, decoder.getDIBBuffer()->Header->biBitCount);
        EXPECT_EQ(0, imgLargestDifference(decoder.getDIBBuffer(), reference));
    }
    // Rows of 4-bit width 9 are 5 bytes, from readNextLine as in the bitmap.
    zorImgTIFFDecoder rows(grey.c_str());
    EXPECT_EQ(5, rows.getScanLineSize());
    unsigned char line[5];
    ASSERT_EQ(1, rows.readNextLine(line));
    EXPECT_EQ(imgBytes({0x01, 0x23, 0x45, 0x67, 0x80}), imgBytes(line, line + 5));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(1, rows.readNextLine(line));
    EXPECT_EQ(0, rows.readNextLine(line));
    // A null row gives -1 even after the last row, where a real buffer gives 0, so the two results
    // can be told apart.
    EXPECT_EQ(-1, rows.readNextLine(nullptr));
}

TEST_F(TIFFDecoderTest, RGBAPageGivesColourRowsAndAnAlphaMask)
{
    std::string file = path("rgba.tif");
    imgWriteAlphaTIFF(file);
    zorImgTIFFDecoder decoder(file.c_str());
    _zorImgInfo* info = decoder.getInfo();
    // Alpha is counted apart from the colours: four stored samples are reported as 3 colour
    // samples of 24 bits in all plus one extra sample, which becomes the 8-bit mask.
    EXPECT_EQ(3, info->SamplesPerPixel);
    EXPECT_EQ(24, info->BitsPerPixel);
    EXPECT_EQ(1, info->ExtraSamples);
    EXPECT_FALSE(info->AssociatedAlpha);
    EXPECT_EQ(ZORIMG_TRANSPARENCY_MASK, info->TransparencyType);
    ASSERT_TRUE(decoder.hasMask());
    EXPECT_EQ(8, decoder.getMaskInfo()->BitsPerPixel);
    decoder.decode(params);
    imgBytes reference = imgReferenceRGBA(file, path("ref.tif"));
    _zorImgDIB* dib = decoder.getDIBBuffer();
    _zorImgDIB* mask = decoder.getMaskDIBBuffer();
    ASSERT_NE(nullptr, mask);
    ASSERT_EQ(reference.size(), 1200u);
    for (int p = 0; p < 300; ++p) {
        EXPECT_EQ(reference[4 * p + 3], mask->Bits[p]) << p;
        int rgb[3];
        imgPixelRGB(dib, p % 100, p / 100, rgb);
        // The reference tool multiplies colours by unassociated alpha, so its red is comparable
        // only where alpha is 255. The decoder leaves colour unscaled: its red is expected to be p
        // % 256 at every alpha.
        if (reference[4 * p + 3] == 255) {
            EXPECT_EQ(reference[4 * p], rgb[0]) << p;
        }
        EXPECT_EQ(p % 256, rgb[0]);
    }
}

TEST_F(TIFFDecoderTest, CMYKRowsKeepTheirInksOrBecomeRGB)
{
    std::string file = path("cmyk.tif");
    imgWriteTIFF(file, 1, [](TIFF* t, int) { imgPageTags(t, 2, 1, 8, 4, PHOTOMETRIC_SEPARATED); },
                 [](int) { return imgBytes{0, 0, 0, 0, 10, 20, 30, 255}; }, 8);
    zorImgTIFFDecoder inks(file.c_str());
    inks.decode(params);
    ASSERT_EQ(32, inks.getDIBBuffer()->Header->biBitCount);
    EXPECT_EQ(imgBytes({0, 0, 0, 0, 10, 20, 30, 255}), imgBytes(inks.getDIBBuffer()->Bits, inks.getDIBBuffer()->Bits + 8));
    zorImgTIFFDecoder rgb(file.c_str());
    // The palette flag also switches CMYK to RGB. No ink becomes white, and black at 255 gives 0,
    // 0, 0 despite the other inks being low.
    params[ZORIMG_PARAM_DECODE_PALETTE_AS_RGB].IntValue = 1;
    rgb.decode(params);
    ASSERT_EQ(24, rgb.getDIBBuffer()->Header->biBitCount);
    EXPECT_EQ(imgBytes({255, 255, 255, 0, 0, 0}), imgBytes(rgb.getDIBBuffer()->Bits, rgb.getDIBBuffer()->Bits + 6));
}

TEST_F(TIFFDecoderTest, RecordResolutionsAndCompression)
{
    struct Case {
        const char* name;
        std::function<void(TIFF*)> tags;
        uint32_t width, height;
        int x, y;
    } cases[] = {
        {"centimetres", [](TIFF* t) { TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
                                      // 100 dots per centimetre are 100 * 2.54 = 254 per inch, the
                                      // unit the record reports.
                                      TIFFSetField(t, TIFFTAG_XRESOLUTION, 100.0f);
                                      TIFFSetField(t, TIFFTAG_YRESOLUTION, 100.0f); }, 8, 8, 254, 254},
        {"fax 200 x 100", [](TIFF* t) { TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
                                        TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0f);
                                        TIFFSetField(t, TIFFTAG_YRESOLUTION, 100.0f); }, 8, 8, 200, 100},
        {"no tags on A4", [](TIFF*) {}, 2480, 3508, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("res.tif");
        uint32_t w = c.width, h = c.height;
        imgWriteTIFF(file, 1, [&](TIFF* t, int) { imgPageTags(t, w, h, 1, 1, 0, COMPRESSION_CCITTFAX4); c.tags(t); },
                     [&](int) { return imgBytes(static_cast<size_t>((w + 7) / 8) * h, 0); },
                     static_cast<int>((w + 7) / 8));
        zorImgTIFFDecoder decoder(file.c_str());
        // For the page without tags, 300 is the density at which 2,480 x 3,508 pixels cover an A4
        // sheet: 8.27 by 11.69 inches.
        EXPECT_EQ(c.x, decoder.getInfo()->XResolution);
        EXPECT_EQ(c.y, decoder.getInfo()->YResolution);
    }
    zorImgTIFFDecoder twoD(imgDataPath("g3-2d.tif").c_str());
    EXPECT_EQ(ZORIMG_COMPRESSION_G3_2D, twoD.getInfo()->Compression);
    EXPECT_EQ(32946, zorImgTIFFDecoder::getLibtiffCompression(28));
    EXPECT_EQ(19, zorImgTIFFDecoder::getLibtiffCompression(4));
    EXPECT_TRUE(zorImgTIFFDecoder::isTIFF(reinterpret_cast<const unsigned char*>("II*\0"), 4));
    // Four bytes are required. The literal does have a fourth byte, its terminator, but the length
    // of 3 decides.
    EXPECT_FALSE(zorImgTIFFDecoder::isTIFF(reinterpret_cast<const unsigned char*>("II*"), 3));
}

TEST_F(TIFFDecoderTest, PagesItCannotDecodeAreRefusedByName)
{
    struct Case {
        const char* name;
        std::function<void(TIFF*)> tags;
        int rowBytes;
        const char* message;
    } cases[] = {
        {"16-bit grey", [](TIFF* t) { imgPageTags(t, 4, 2, 16, 1, PHOTOMETRIC_MINISBLACK); }, 8,
         "ZIL052: Decompression of 16 Bits/Pixel \"TIFF\" images is not supported"},
        {"planar RGB", [](TIFF* t) { imgPageTags(t, 4, 2, 8, 3, PHOTOMETRIC_RGB);
                                     TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE); }, 4,
         "ZIL057: TIFF Images with Planar format(separate planes of data) are not supported"},
        {"CIELab", [](TIFF* t) { imgPageTags(t, 4, 2, 8, 3, PHOTOMETRIC_CIELAB); }, 12,
         "ZIL053: Decompression of \"TIFF\" images having"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path("refused.tif");
        int rowBytes = c.rowBytes;
        imgWriteTIFF(file, 1, [&](TIFF* t, int) { c.tags(t); }, [&](int) { return imgBytes(static_cast<size_t>(rowBytes) * 2, 0); },
                     rowBytes);
        // The constructor takes these pages; the refusal comes from decode, which is why only that
        // call is wrapped.
        zorImgTIFFDecoder decoder(file.c_str());
        std::string message = imgMessageOf(imgThrown([&] { decoder.decode(params); }));
        EXPECT_EQ(0u, message.find(c.message)) << message;
    }
}

TEST_F(TIFFDecoderTest, StripsPassThroughJoinedAndMostSignificantBitFirst)
{
    imgWritePBM(path("pic.pbm"), 64, 30);
    std::string g4 = made("lsb.tif", "ppm2tiff pic.pbm p.tif && tiffcp -c g4 -f lsb2msb -r 10 p.tif lsb.tif");
    zorImgTIFFDecoder decoder(g4.c_str());
    EXPECT_EQ(3, decoder.getInfo()->StripCount);
    // Has to be read before getEncodedData, which reverses the bits of each byte and sets the
    // record's FillOrder to 1 to match. A stored 0x01 is returned as 0x80.
    EXPECT_EQ(2, decoder.getInfo()->FillOrder);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder.getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(1, decoder.getInfo()->FillOrder);
    imgBytes joined = imgRawStrips(g4);
    ASSERT_EQ(joined.size(), length);
    for (size_t i = 0; i < length; ++i)
        ASSERT_EQ(zorImgUtils::reverseByte(joined[i]), data[i]) << i;
    // Each G4 strip ends with its own end-of-block code, so the fax tools
    // read the joined data as far as the first strip's rows.
    imgWriteAll(path("raw.g4"), imgBytes(data, data + length));
    // The raw data carries no header, so the tool has to be told G4, most significant bit first
    // and a width of 64.
    made("fax.tif", "fax2tiff -4 -M -X 64 -o fax.tif raw.g4 2>/dev/null; true");
    imgBytes source = imgReferenceRGBA(path("p.tif"), path("b.tif"));
    imgBytes fax = imgReferenceRGBA(path("fax.tif"), path("a.tif"));
    ASSERT_GE(fax.size(), 10u * 64 * 4);
    EXPECT_EQ(imgBytes(source.begin(), source.begin() + 10 * 64 * 4), imgBytes(fax.begin(), fax.begin() + 10 * 64 * 4));
    made("lzw.tif", "ppm2tiff pic.pbm p1.tif && tiffcp -c lzw -r 8 p1.tif lzw.tif");
    zorImgTIFFDecoder lzw(path("lzw.tif").c_str());
    unsigned char* lzwData = nullptr;
    unsigned long lzwLength = 0;
    lzw.getEncodedData(&lzwData, &lzwLength);
    std::unique_ptr<unsigned char[]> ownedLzw(lzwData);
    EXPECT_EQ(imgRawStrips(path("lzw.tif")), imgBytes(lzwData, lzwData + lzwLength));
}

TEST_F(TIFFDecoderTest, OneStripG4PassedThroughReadsBackInFaxTools)
{
    imgWritePBM(path("pic.pbm"), 64, 30);
    // With a single strip there is one end-of-block code, at the very end, so all 30 rows can be
    // compared and not just the first strip.
    std::string g4 = made("one.tif", "ppm2tiff pic.pbm p.tif && tiffcp -c g4 -f lsb2msb p.tif one.tif");
    zorImgTIFFDecoder decoder(g4.c_str());
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder.getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    imgWriteAll(path("raw.g4"), imgBytes(data, data + length));
    made("fax.tif", "fax2tiff -4 -M -X 64 -o fax.tif raw.g4 2>/dev/null; true");
    imgBytes faxPixels = imgReferenceRGBA(path("fax.tif"), path("a.tif"));
    imgBytes sourcePixels = imgReferenceRGBA(path("p.tif"), path("b.tif"));
    ASSERT_GE(faxPixels.size(), sourcePixels.size());
    EXPECT_EQ(sourcePixels, imgBytes(faxPixels.begin(), faxPixels.begin() + static_cast<long>(sourcePixels.size())));
}

TEST_F(TIFFDecoderTest, JPEGStripsBecomeOneStreamWithRestartMarkers)
{
    imgWritePNM(path("pic.ppm"), 64, 48, true);
    // 48 rows in strips of 16 make three strips, and three strips joined need two restart markers,
    // 0xD0 and 0xD1, between them.
    std::string file = made("jpeg.tif", "ppm2tiff pic.ppm p.tif && tiffcp -c jpeg -r 16 p.tif jpeg.tif");
    zorImgTIFFDecoder decoder(file.c_str());
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder.getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    std::string stream(reinterpret_cast<char*>(data), length);
    // A restart interval segment: length 4, interval 4. With 16 x 16 pixel units a 64-pixel strip
    // of 16 rows holds 64 / 16 = 4 of them, so a marker falls at each strip boundary. The explicit
    // 6 keeps the zero bytes in the search string.
    EXPECT_NE(std::string::npos, stream.find(std::string("\xFF\xDD\x00\x04\x00\x04", 6)));
    EXPECT_NE(std::string::npos, stream.find("\xFF\xD0"));
    EXPECT_NE(std::string::npos, stream.find("\xFF\xD1"));
    EXPECT_EQ("\xFF\xD9", stream.substr(stream.size() - 2));
    imgWriteAll(path("joined.jpg"), imgBytes(data, data + length));
    std::string ppm = imgRun("djpeg -pnm '" + path("joined.jpg") + "'", true);
    EXPECT_EQ(0u, ppm.find("P6\n64 48\n255\n")) << ppm.substr(0, 200);
    // A good header does not prove good scan data, so djpeg's corruption warning is searched for
    // too.
    EXPECT_EQ(std::string::npos, ppm.find("Corrupt"));

    std::string tiled = made("tiled.tif", "tiffcp -c jpeg -t -w 16 -l 16 p.tif tiled.tif");
    zorImgTIFFDecoder tiles(tiled.c_str());
    EXPECT_EQ("ZIL038: Decompression of \"TIFF\" \"JPEG (tiled)\" images is not supported",
              imgMessageOf(imgThrown([&] { tiles.getEncodedData(&data, &length); })));
    unsigned char* tile = nullptr;
    unsigned long tileLength = 0;
    // One tile, taken alone, comes back as a complete JPEG of the tile's own size, 16 x 16.
    tiles.getEncodedTileData(&tile, &tileLength, 1);
    std::unique_ptr<unsigned char[]> ownedTile(tile);
    imgWriteAll(path("tile.jpg"), imgBytes(tile, tile + tileLength));
    EXPECT_EQ(0u, imgRun("djpeg -pnm '" + path("tile.jpg") + "'", true).find("P6\n16 16\n"));
}

TEST_F(TIFFDecoderTest, JPEGStripsTheLibraryRefusesAreDecodedAsOneStream)
{
    // A strip without a scan: message 43 names it.
    imgWritePNM(path("pic.ppm"), 64, 48, true);
    std::string file = made("jpeg.tif", "ppm2tiff pic.ppm p.tif && tiffcp -c jpeg -r 16 p.tif jpeg.tif");
    imgBytes bytes = imgReadAll(file);
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    uint64_t offset = TIFFGetStrileOffset(tif, 1);
    TIFFClose(tif);
    bytes[offset] = 0x00; // strip 1 no longer starts with a marker
    unsigned char* data = nullptr;
    unsigned long length = 0;
    zorImgTIFFDecoder broken(bytes.data(), bytes.size());
    // Strips count from 0, so this is the second one: strip 0 was taken without complaint.
    EXPECT_EQ("ZIL043: Error while extracting TIFF image data from strip 1",
              imgMessageOf(imgThrown([&] { broken.getEncodedData(&data, &length); })));
}

TEST_F(TIFFDecoderTest, WidthFromDataIsTheWidthTheFaxRowsCode)
{
    std::string file = made("wide.tif", "true");
    imgBytes page;
    {
        // A G3 page coding 1,728-pixel rows that declares 2,048.
        imgWritePBM(path("fax.pbm"), 1728, 6);
        made("g3.tif", "ppm2tiff fax.pbm p.tif && tiffcp -c g3 p.tif g3.tif");
        // Only the width tag changes. The coded rows remain 1,728 pixels long, which gives a page
        // whose tag and data disagree.
        TIFF* tif = TIFFOpen(path("g3.tif").c_str(), "r+");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2048);
        TIFFRewriteDirectory(tif);
        TIFFClose(tif);
    }
    zorImgTIFFDecoder decoder(path("g3.tif").c_str());
    EXPECT_EQ(2048, decoder.getInfo()->Width);
    EXPECT_EQ(1728, decoder.getWidthFromData());
    zorImgTIFFDecoder plain(imgDataPath("g4.tif").c_str());
    EXPECT_EQ(64, plain.getWidthFromData());
}

TEST_F(TIFFDecoderTest, BadInputGivesTheLibraryMessages)
{
    // An undecodable strip: message 20, the handle closed.
    imgBytes g4 = imgReadAll(imgDataPath("g4.tif"));
    TIFF* tif = TIFFOpen(imgDataPath("g4.tif").c_str(), "r");
    // Offset and byte count are read from the intact file; the loop then overwrites exactly that
    // strip and leaves the directory readable, so construction succeeds and only decoding fails.
    uint64_t offset = TIFFGetStrileOffset(tif, 0), count = TIFFGetStrileByteCount(tif, 0);
    TIFFClose(tif);
    for (uint64_t i = 0; i < count; ++i)
        g4[offset + i] = 0x00;
    zorImgTIFFDecoder broken(g4.data(), g4.size());
    std::string message = imgMessageOf(imgThrown([&] { broken.decode(params); }));
    EXPECT_EQ(0u, message.find("ZIL020: TIFF Library Error: ")) << message;
    EXPECT_EQ(-1, broken.getWidthFromData());

    // An image beyond the size cap is refused before the bitmap.
    zorImgDIBUtils::setMaxDIBSize(100);
    zorImgTIFFDecoder big(imgDataPath("g3page.tif").c_str());
    EXPECT_EQ("ZIL021: Memory allocation error", imgMessageOf(imgThrown([&] { big.decode(params); })));
    // Put back before the remaining checks, so that they do not run under the cap of 100.
    zorImgDIBUtils::setMaxDIBSize(zorImgDIBUtils::DEFAULT_MAX_DIB_SIZE);

    // Not a TIFF, and a truncated one.
    unsigned char junk[] = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] { zorImgTIFFDecoder d(junk, sizeof junk); })).find("ZIL020"));
    EXPECT_EQ("ZIL012: Source image buffer is null or buffer length parameter is zero",
              imgMessageOf(imgThrown([&] { zorImgTIFFDecoder d(nullptr, 0); })));
    EXPECT_EQ("ZIL008: File name parameter is null or empty",
              imgMessageOf(imgThrown([&] { zorImgTIFFDecoder d(""); })));
}

// A 4 x 2 page of one strip whose samples and bits come straight from the
// file, with extra samples (unspecified) when asked.
imgBytes pageWithSamples(uint32_t samples, uint32_t bits, uint32_t extras, uint32_t photometric)
{
    // Fields are tag, type and values, with type 3 a 16-bit and type 4 a 32-bit number; the true
    // flag marks a position counted from the start of data. The 64 zero bytes do not depend on the
    // sizes asked for, so huge declared samples cost nothing here.
    imgBytes data(64, 0);
    std::vector<imgTIFFField> fields = {{256, 4, {4}},           {257, 4, {2}},         {258, 3, {bits}},
                                        {259, 3, {1}},           {262, 3, {photometric}}, {273, 4, {0}, true},
                                        {277, 3, {samples}},     {278, 4, {2}},         {279, 4, {64}}};
    // Tags in a directory go in ascending order, and 338 is above 279, so appending keeps the
    // order.
    if (extras > 0)
        fields.push_back({338, 3, std::vector<uint32_t>(extras, EXTRASAMPLE_UNSPECIFIED)});
    return imgTIFFFromFields(fields, data);
}

TEST_F(TIFFDecoderTest, SamplesAndBitsBeyondTheDecoderAreRefusedBeforeAnySize)
{
    // The sample count is checked first: 65,535 * 65,281 is 4,278,190,335, more than a signed
    // 32-bit number holds, and the message names only the samples. With an acceptable count the
    // product is reported, as in 3 * 65,281 = 195,843.
    struct Case {
        const char* name;
        uint32_t samples, bits, extras, photometric;
        const char* message;
    } cases[] = {
        {"huge samples of huge bits", 65535, 65281, 0, PHOTOMETRIC_SEPARATED,
         "ZIL016: Decompression of 65535 Samples/Pixel \"TIFF\" images is not supported"},
        {"many extra samples at 16 bits", 65535, 16, 65534, PHOTOMETRIC_MINISBLACK,
         "ZIL016: Decompression of 65535 Samples/Pixel \"TIFF\" images is not supported"},
        {"RGB of huge bits", 3, 65281, 0, PHOTOMETRIC_RGB,
         "ZIL052: Decompression of 195843 Bits/Pixel \"TIFF\" images is not supported"},
        {"grey of 33 bits", 1, 33, 0, PHOTOMETRIC_MINISBLACK,
         "ZIL052: Decompression of 33 Bits/Pixel \"TIFF\" images is not supported"},
        // The TIFF library itself refuses rows of no bytes.
        {"bits 0", 1, 0, 0, PHOTOMETRIC_MINISBLACK, "ZIL020: TIFF Library Error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imgBytes file = pageWithSamples(c.samples, c.bits, c.extras, c.photometric);
        std::string message = imgMessageOf(imgThrown([&] { zorImgTIFFDecoder d(file.data(), file.size()); }));
        EXPECT_EQ(0u, message.find(c.message)) << message;
    }
    // The widest pixel taken: CMYK and 60 extra samples of 32 bits.
    imgBytes wide = pageWithSamples(64, 32, 60, PHOTOMETRIC_SEPARATED);
    // Four inks of 32 bits make 128 and the 60 extras 1,920. Only the record is read, since the 64
    // data bytes are far fewer than the 2,048 such a 4 x 2 page would hold.
    zorImgTIFFDecoder decoder(wide.data(), wide.size());
    EXPECT_EQ(128, decoder.getInfo()->BitsPerPixel);
    EXPECT_EQ(1920, decoder.getMaskInfo()->BitsPerPixel);
}

TEST_F(TIFFDecoderTest, TileThatCannotBeReadIsAnError)
{
    imgWritePNM(path("pic.ppm"), 40, 40, true);
    // 40 pixels in tiles of 16 need three each way, so there are nine tiles and tile 2 is the
    // right end of the top row.
    std::string file = made("tiles.tif", "ppm2tiff pic.ppm p.tif && tiffcp -c lzw -t -w 16 -l 16 p.tif tiles.tif");
    imgBytes bytes = imgReadAll(file);
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    uint64_t offset = TIFFGetStrileOffset(tif, 2), count = TIFFGetStrileByteCount(tif, 2);
    TIFFClose(tif);
    for (uint64_t i = 0; i < count; ++i)
        bytes[offset + i] = 0xFF;
    zorImgTIFFDecoder good(file.c_str());
    good.decodeTileImage(params, 0);
    EXPECT_EQ(0, good.getCurrentTileNumber());
    zorImgTIFFDecoder decoder(bytes.data(), bytes.size());
    std::string message = imgMessageOf(imgThrown([&] { decoder.decodeTileImage(params, 2); }));
    EXPECT_EQ(0u, message.find("ZIL020: TIFF Library Error: ")) << message;
}

TEST_F(TIFFDecoderTest, PagesAndRawDataThroughTheProcessor)
{
    std::string file = path("three.tif");
    // Page p is 8 pixels wide, p + 1 rows high and filled with p * 40, so height and pixel value
    // each identify the page: page 2 has 3 rows of 80.
    imgWriteTIFF(file, 3, [](TIFF* t, int p) { imgPageTags(t, 8, static_cast<uint32_t>(p + 1), 8, 1, 1); },
                 [](int p) { return imgBytes(static_cast<size_t>(8 * (p + 1)), static_cast<unsigned char>(p * 40)); }, 8);
    zorImgProcessor processor(file.c_str());
    EXPECT_EQ(ZORIMG_IMGTYPE_TIFF, processor.getType());
    EXPECT_EQ(3, processor.getPageCount());
    EXPECT_EQ(3, processor.readPageInfo(2)->Height);
    EXPECT_EQ(80, processor.getDIBData()->Bits[0]);
    EXPECT_FALSE(processor.getDecoder()->doesPageExist(5));
    // Pages asked for in order, backwards, again after their data was read
    // and after the handle moved on: each reads as its own.
    for (int page : {0, 1, 2, 0, 2, 1, 1}) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(processor.getDecoder()->doesPageExist(page));
        EXPECT_EQ(page + 1, processor.readPageInfo(page)->Height);
        EXPECT_EQ(page * 40, processor.getDIBData()->Bits[0]);
        // Asking about another page moves the handle off the current one, so the next pass,
        // including the repeated page 1, has to find its page again.
        processor.getDecoder()->doesPageExist((page + 1) % 3);
    }

    // Raw G4 data described by a record reads behind a synthetic header.
    zorImgTIFFDecoder g4(imgDataPath("g4.tif").c_str());
    unsigned char* data = nullptr;
    unsigned long length = 0;
    g4.getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    // Copied after getEncodedData, which may change FillOrder, so that the record describes the
    // bits as returned and not as stored.
    _zorImgInfo record = *g4.getInfo();
    zorImgProcessor raw(&record, data, length, nullptr);
    g4.decode(params);
    _zorImgDIB* fromRaw = raw.getDIBData();
    ASSERT_NE(nullptr, fromRaw);
    EXPECT_EQ(imgBytes(g4.getDIBBuffer()->Bits, g4.getDIBBuffer()->Bits + g4.getDIBBuffer()->Header->biSizeImage),
              imgBytes(fromRaw->Bits, fromRaw->Bits + fromRaw->Header->biSizeImage));
}

} // namespace

namespace {

// An old-JPEG page: JPEGInterchangeFormat points at a JPEG's header (up
// to its scan), the one strip holds the rest of the JPEG.
imgBytes oldJPEGPage(const imgBytes& jpeg, uint32_t width, uint32_t height)
{
    // Starts past the two-byte start marker. Each segment is a marker and a big-endian length that
    // counts itself but not the marker: length bytes 00 10 mean 16, so the next marker is 18
    // further on.
    size_t at = 2;
    while (at + 4 <= jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA))
        at += 2 + (static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    // The scan header belongs to the first part, so its length is added as well. The input has to
    // contain a scan marker, as at is taken to point to it.
    uint32_t headerEnd = static_cast<uint32_t>(at + 2 + (static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]));
    // Tags 513 and 514 give position and length of the header part; 273 and 279 do the same for
    // the strip, which begins where the header ends. The two together cover the JPEG with no gap
    // or overlap.
    return imgTIFFFromFields({{256, 4, {width}},
                              {257, 4, {height}},
                              {258, 3, {8}},
                              {259, 3, {6}},
                              {262, 3, {1}},
                              {273, 4, {headerEnd}, true},
                              {277, 3, {1}},
                              {279, 4, {static_cast<uint32_t>(jpeg.size()) - headerEnd}},
                              {513, 4, {0}, true},
                              {514, 4, {headerEnd}}},
                             jpeg);
}

TEST_F(TIFFDecoderTest, OldJPEGPageIsTheStreamItsTagsDescribe)
{
    imgBytes jpeg = imgReadAll(imgDataPath("grey32x16.jpg"));
    imgBytes page = oldJPEGPage(jpeg, 32, 16);
    zorImgTIFFDecoder decoder(page.data(), page.size());
    EXPECT_EQ(ZORIMG_COMPRESSION_OLD_JPEG, decoder.getInfo()->Compression);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder.getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(jpeg, imgBytes(data, data + length));
    decoder.decode(params);
    // Decoding the plain JPEG gives the expected bits, so loss from compression affects both sides
    // alike and equality can be exact.
    zorImgProcessor reference(imgDataPath("grey32x16.jpg").c_str());
    _zorImgDIB* expected = reference.getDIBData();
    ASSERT_NE(nullptr, decoder.getDIBBuffer());
    EXPECT_EQ(imgBytes(expected->Bits, expected->Bits + expected->Header->biSizeImage),
              imgBytes(decoder.getDIBBuffer()->Bits, decoder.getDIBBuffer()->Bits + decoder.getDIBBuffer()->Header->biSizeImage));
}

} // namespace
