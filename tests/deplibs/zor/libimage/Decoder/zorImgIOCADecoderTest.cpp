/*
 * Runs the IOCA decoder and the band handlers behind it on segments that are built byte by byte or
 * taken from AFP files, and compares the bitmaps with pixels from netpbm, djpeg or the source
 * data. The fixture opens a decoder over a segment, hands it one shared parameter array and puts
 * process-wide settings back after each test. A decoder gets only a pointer and a size, so the
 * tests keep each segment alive while its decoder is in use. Later tests call the handlers
 * directly to pin the colour arithmetic, and the last goes through the processor.
 */
#include "zorImgIOCADecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "iocaTestSupport.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOCABandHandler.h"
#include "zorImgProcessor.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTestSupport.h"
#include "zorImgUtils.h"
#include "zorModelRecords.h"

namespace {

// Each test gets a fresh fixture, so parameters set in one test don't reach the next. The width
// and temporary folder settings are static in zorImgProcessor and would, which is why TearDown
// restores them.
class IOCADecoderTest : public ::testing::Test {
protected:
    // All zero means no option is on; a test then sets just the entries it is about.
    void SetUp() override { std::memset(params, 0, sizeof params); }
    void TearDown() override
    {
        zorImgProcessor::setGetWidthFromData(true);
        if (tempPathSet)
            zorImgProcessor::setTempPath(savedTempPath.empty() ? nullptr : savedTempPath.c_str());
    }
    // Debug files are written only with a temporary folder known.
    void useTempPath()
    {
        // A null path is kept as an empty string, because a std::string can't be built from null.
        // TearDown turns it back into null.
        savedTempPath = zorImgProcessor::getTempPath() != nullptr ? zorImgProcessor::getTempPath() : "";
        tempPathSet = true;
        zorImgProcessor::setTempPath(::testing::TempDir().c_str());
    }
    // Where the run's debug folder keeps name; an older copy is removed.
    static std::string freshDebugFile(const char* name)
    {
        // The path comes as an array that the caller must delete[]. The folder has to be set with
        // useTempPath first. Since the old copy is removed, a file found later must come from this
        // run.
        std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath(name));
        std::string text = path ? std::string(path.get()) : std::string();
        std::remove(text.c_str());
        return text;
    }
    // Decodes with decompression errors ignored: the results say the
    // image is partial.
    std::unique_ptr<zorImgIOCADecoder> decodePartially(Bytes& segment)
    {
        // The switch stays set in params. A test that also wants to see the strict failure must
        // call failure before this helper.
        params[ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR].ByteValue = 1;
        auto decoder = open(segment);
        decoder->decode(params);
        _zorDecodeResults* results = decoder->getDecodeResults();
        EXPECT_TRUE(results != nullptr && results->Status == 1);
        return decoder;
    }
    std::string savedTempPath;
    bool tempPathSet = false;
    void widthFromData(bool on) { zorImgProcessor::setGetWidthFromData(on); }
    // Takes a non-const reference, so a temporary segment can't be passed and leave the decoder
    // with a dangling pointer.
    std::unique_ptr<zorImgIOCADecoder> open(Bytes& segment)
    {
        return std::unique_ptr<zorImgIOCADecoder>(new zorImgIOCADecoder(segment.data(), segment.size()));
    }
    // Takes the segment by value, so callers can pass one built on the spot, and it lives until
    // decoding ends. The message may come from opening or from decoding.
    std::string failure(Bytes segment)
    {
        return imgMessageOf(imgThrown([&] {
            auto decoder = open(segment);
            decoder->decode(params);
        }));
    }
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
};

// A single-band segment with the given IDE size and unit base.
Bytes segmentOf(unsigned width, unsigned height, unsigned char compression, unsigned char ideSize,
                const Bytes& data, unsigned char unitBase = 0)
{
    Bytes out = iocaBilevelSegment(width, height, compression, data);
    // The offsets fit only the layout iocaBilevelSegment writes: the Image Size field starts at 5
    // with its unit base at 7, width at 12 and height at 14; encoding follows at 16 and IDE Size
    // at 20, with its value at 22. A change to that builder must be followed here.
    out[7] = unitBase; // Image Size's unit base
    out[22] = ideSize; // IDE Size's value
    return out;
}

// The rows a bitmap holds, byte-aligned, top row first.
Bytes rowsOf(const _zorImgDIB* dib, size_t bytes)
{
    // Copies from the first row on without looking at the header; the caller must know that the
    // bitmap holds that many bytes.
    return Bytes(dib->Bits, dib->Bits + bytes);
}

// An untiled CMYK segment of four bands of bitsPerBand each (IDE Size four
// times that), one Band Image Data field per band.
Bytes bandSegmentOf(unsigned width, unsigned height, unsigned char compression, unsigned char bitsPerBand,
                    const std::vector<Bytes>& bands)
{
    // 0B B8 is 3000 units per ten inches, so both resolutions are 300 dpi.
    Bytes out = iocaHex("70 00 91 01 FF 94 09 00 0B B8 0B B8");
    // Sizes are two bytes, high byte first, so 65535 is the largest that can be written.
    for (unsigned v : {width, height}) {
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    }
    unsigned char b = bitsPerBand;
    iocaAppend(out, {0x95, 0x02, compression, 0x01, 0x96, 0x01, static_cast<unsigned char>(4 * b)});
    // The lengths count what follows them: 5 is the band count and four depths, 9 is five fixed
    // bytes and four depths. Another number of bands would need other lengths.
    iocaAppend(out, {0x98, 0x05, 0x04, b, b, b, b, 0x9B, 0x09, 0x00, 0x04, 0x00, 0x00, 0x00, b, b, b, b});
    for (size_t i = 0; i < bands.size(); ++i) {
        // The length covers the band number and two zero bytes as well as the data. It has 16
        // bits, so a band may hold at most 65532 bytes. Bands are numbered from 1.
        size_t n = bands[i].size() + 3;
        iocaAppend(out, {0xFE, 0x9C, static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n),
                         static_cast<unsigned char>(i + 1), 0x00, 0x00});
        iocaAppend(out, bands[i]);
    }
    // Closes the image content opened by 91 and the segment opened by 70, in that order.
    iocaAppend(out, iocaHex("93 00 71 00"));
    return out;
}

// The pixels netpbm reads from a P4 or P6 picture: one number per sample.
std::vector<int> netpbmSamples(const std::string& head, const Bytes& raster)
{
    std::string path = ::testing::TempDir() + "iocanetpbm.pnm";
    Bytes file(head.begin(), head.end());
    iocaAppend(file, raster);
    EXPECT_TRUE(vmrWriteFile(path, file));
    std::string plain = imgRun("pnmtopnm -plain '" + path + "'");
    std::remove(path.c_str());
    // "P1" or "P3", width, height, (maximum,) then the samples; P1 samples
    // may stand without spaces.
    std::vector<int> numbers;
    // Starts behind the magic, so that the digit of P1 or P3 is not taken for the width.
    size_t at = 2;
    // P1 has only width and height before its samples; P3 also has the maximum.
    int header = plain.compare(0, 2, "P1") == 0 ? 2 : 3;
    while (at < plain.size()) {
        while (at < plain.size() && !isdigit(static_cast<unsigned char>(plain[at])))
            ++at;
        if (at >= plain.size())
            break;
        size_t end = at;
        // Once the header is used up, each P1 digit is a sample of its own: 0110 gives four
        // numbers. Header numbers are still read whole, or a width of 30 would become 3 and 0.
        if (header == 0 && plain[1] == '1')
            end = at + 1;
        else
            while (end < plain.size() && isdigit(static_cast<unsigned char>(plain[end])))
                ++end;
        if (header > 0)
            --header;
        else
            numbers.push_back(std::stoi(plain.substr(at, end - at)));
        at = end;
    }
    return numbers;
}

} // namespace

// Every bilevel layout decodes to the page's pixels, with 0 white and 1
// black, at the segment's resolution.
TEST_F(IOCADecoderTest, BilevelTilesDecodeToThePage)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    const struct {
        const char* name;
        unsigned char compression;
        const char* file;
        ZORIMG_COMPRESSION described;
    } cases[] = {
        {"G4", 0x82, "ioca/page-g4.bin", ZORIMG_COMPRESSION_G4},
        {"G3 1D", 0x80, "ioca/page-g3.bin", ZORIMG_COMPRESSION_G3_1D},
        {"IBM MMR", 0x01, "ioca/page-mmr.bin", ZORIMG_COMPRESSION_IBM_MMR},
        {"uncompressed", 0x03, "ioca/page.pbm", ZORIMG_COMPRESSION_UNCOMPRESSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // page.pbm has a text header, so the uncompressed case uses the rows already read from it
        // instead of the file's bytes.
        Bytes data = c.compression == 0x03 ? page : iocaFileBytes(c.file);
        // 2400 units per ten inches are the 240 dpi expected below.
        Bytes segment = iocaBilevelSegment(width, height, c.compression, data, 2400);
        auto decoder = open(segment);
        _zorImgInfo* info = decoder->getInfo();
        EXPECT_EQ(ZORIMG_IMGTYPE_IOCA, info->Type);
        EXPECT_EQ(c.described, info->Compression);
        EXPECT_EQ(320, info->Width);
        EXPECT_EQ(240, info->Height);
        EXPECT_EQ(240, info->XResolution);
        // -1 stands for an image without a tile position; the tiled picture further down must give
        // something else.
        EXPECT_EQ(-1, info->TileHorizontalOffset);
        decoder->decode(params);
        _zorImgDIB* dib = decoder->getDIBBuffer();
        ASSERT_NE(nullptr, dib);
        EXPECT_EQ(1, dib->Header->biBitCount);
        EXPECT_EQ(240, dib->Header->biHeight);
        // Index 0 is white and 1 is black, as in PBM, so the rows compare without inversion. A row
        // of 320 pixels is 40 bytes.
        EXPECT_EQ(0xFF, dib->ColorTable[0].Red);
        EXPECT_EQ(0x00, dib->ColorTable[1].Red);
        EXPECT_EQ(page, rowsOf(dib, page.size()));
    }
}

// Resolutions per ten centimetres become dots per inch, truncated.
TEST_F(IOCADecoderTest, CentimetreResolutionsAndLogicalUnits)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    // 1181 per ten centimetres is 1181 * 2.54 / 10 = 299.97 dpi, which becomes 299 and not 300.
    Bytes segment = iocaBilevelSegment(width, height, 0x03, page, 1181);
    segment[7] = 1;
    EXPECT_EQ(299, open(segment)->getInfo()->XResolution);
    // Unit base 2 is refused as soon as the segment is opened; no decode is needed to get the
    // message.
    segment[7] = 2;
    EXPECT_EQ("ZIL037: IOCA logical resolution unit not handled", imgMessageOf(imgThrown([&] { open(segment); })));
}

// The segment form a G4 page arrives in (Image Encoding with its bit
// order, 300 dpi), around the strip of a tiffcp G4 file; with width from
// data off, a RIDIC G4 width is whole bytes.
TEST_F(IOCADecoderTest, G4SegmentAndWidths)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    // Field 95 is one byte longer here than in the built segments, because it also carries the bit
    // order. 01 40 and 00 F0 are the size, 320 x 240.
    Bytes segment = iocaHex("70 00 91 01 FF 94 09 00 0B B8 0B B8 01 40 00 F0 95 03 82 01 00 96 01 01");
    // The length has two bytes, so the strip must stay below 65536 bytes.
    iocaAppend(segment, {0xFE, 0x92, static_cast<unsigned char>(g4.size() >> 8), static_cast<unsigned char>(g4.size())});
    iocaAppend(segment, g4);
    iocaAppend(segment, iocaHex("93 00 71 00"));
    auto decoder = open(segment);
    EXPECT_EQ(300, decoder->getInfo()->XResolution);
    EXPECT_EQ(300, decoder->getInfo()->YResolution);
    decoder->decode(params);
    EXPECT_EQ(page, rowsOf(decoder->getDIBBuffer(), page.size()));

    // At log level 3 the synthetic TIFF files and the bitmap land in the
    // run's debug folder.
    useTempPath();
    // The names are the decoder's own. They are looked up only after the temporary folder is set,
    // since the paths depend on it.
    std::string probe = freshDebugFile("iocag3g4d.tif"), tif = freshDebugFile("noname.tif"),
                dib = freshDebugFile("noname.dib");
    {
        // The level holds for this block alone, so just this decode writes the debug files.
        imgCaptureLogger log(ZORIMG_LOGLEVEL(3));
        open(segment)->decode(params);
    }
    for (const std::string& file : {probe, tif})
        EXPECT_NE(std::string::npos, imgRun("tiffinfo '" + file + "'").find("Image Width: 320 Image Length: 240"))
            << file;
    // 40 bytes of header, two colour entries of 4 bytes and the rows.
    EXPECT_EQ(40u + 8u + page.size(), vmrReadFile(dib).size());

    // Declared 1,700 wide, a RIDIC row is 1,704 pixels.
    segment[12] = 0x06;
    segment[13] = 0xA4;
    widthFromData(false);
    EXPECT_EQ(1704, open(segment)->getInfo()->Width);
}

// A G4 strip that ends after 500 of the 1,000 rows it declares.
TEST_F(IOCADecoderTest, ShortG4StripKeepsItsRowsWhenAsked)
{
    std::string pbm = ::testing::TempDir() + "iocahalf.pbm";
    std::string tif = ::testing::TempDir() + "iocahalf.tif";
    // The header is exactly 12 bytes long; the comparison at the end skips that many to reach the
    // rows.
    Bytes file = {'P', '4', '\n', '1', '7', '2', '8', ' ', '5', '0', '0', '\n'};
    // Blocks 9 bytes wide and 20 rows high, every third one striped. The pattern changes down the
    // page, so rows out of place would be noticed.
    for (int row = 0; row < 500; ++row)
        for (int x = 0; x < 216; ++x)
            file.push_back(static_cast<unsigned char>((row / 20 + x / 9) % 3 == 0 ? 0xF0 : 0x00));
    ASSERT_TRUE(vmrWriteFile(pbm, file));
    // With 500 rows per strip the whole picture is a single strip, so the encoded data is one
    // unbroken G4 stream.
    imgRun("pnmtotiff -g4 -rowsperstrip 500 '" + pbm + "' > '" + tif + "'");
    Bytes strip;
    {
        // The inner block ends the TIFF decoder before its file is removed.
        zorImgTIFFDecoder tiff(const_cast<char*>(tif.c_str()));
        unsigned char* data = nullptr;
        unsigned long length = 0;
        tiff.getEncodedData(&data, &length);
        strip.assign(data, data + length);
        delete[] data;
    }
    std::remove(pbm.c_str());
    std::remove(tif.c_str());
    ASSERT_FALSE(strip.empty());
    Bytes segment = iocaBilevelSegment(1728, 1000, 0x82, strip);

    // Rows count from 0: rows 0 to 499 decode, and 500 is the first that fails.
    EXPECT_EQ("ZIL020: TIFF Library Error: Error while decompressing line 500 of IOCA Image Mask with G4 "
              "compression",
              failure(segment));

    // The logger must exist before the decode, or the warning would be missed.
    imgCaptureLogger log(ZORIMG_LOGLEVEL(2));
    auto decoder = decodePartially(segment);
    _zorDecodeResults* results = decoder->getDecodeResults();
    ASSERT_NE(nullptr, results);
    EXPECT_EQ(500, results->RowsDecoded);
    // The bitmap's height shrinks to the rows decoded, so nobody reads the 500 rows that never
    // came.
    EXPECT_EQ(500, decoder->getDIBBuffer()->Header->biHeight);
    EXPECT_NE(std::string::npos,
              log.all().find("Warning! Error occurred while decoding IOCA image. Image Height=1000. Rows decoded=500"))
        << log.all();
    EXPECT_EQ(Bytes(file.begin() + 12, file.end()), rowsOf(decoder->getDIBBuffer(), 216u * 500u));
}

TEST_F(IOCADecoderTest, TruncatedG4KeepsRowsOnlyWhenAsked)
{
    unsigned width = 0, height = 0;
    iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    // Where half a strip breaks off depends on its content, so only a range is checked. What must
    // hold exactly is that the result and the bitmap agree on the number of rows.
    g4.resize(g4.size() / 2);
    Bytes segment = iocaBilevelSegment(width, height, 0x82, g4, 2400);

    std::string failed = failure(segment);
    EXPECT_NE(std::string::npos, failed.find("ZIL020: TIFF Library Error")) << failed;

    imgCaptureLogger log(ZORIMG_LOGLEVEL(2));
    auto decoder = decodePartially(segment);
    _zorDecodeResults* results = decoder->getDecodeResults();
    ASSERT_NE(nullptr, results);
    EXPECT_GT(results->RowsDecoded, 0);
    EXPECT_LT(results->RowsDecoded, 240);
    EXPECT_EQ(results->RowsDecoded, decoder->getDIBBuffer()->Header->biHeight);
    EXPECT_NE(std::string::npos,
              std::string(results->Message)
                  .find("Warning! Error occurred while decoding IOCA image. Image Height=240"))
        << results->Message;
}

// A grey tile keeps its bytes, under the ascending grey table.
TEST_F(IOCADecoderTest, UncompressedGreyIsCopied)
{
    Bytes pixels = {0, 50, 100, 150, 200, 250, 255, 1};
    Bytes segment = segmentOf(4, 2, 0x03, 8, pixels);
    auto decoder = open(segment);
    decoder->decode(params);
    _zorImgDIB* dib = decoder->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(8, dib->Header->biBitCount);
    EXPECT_EQ(pixels, rowsOf(dib, pixels.size()));
    // Samples the table at both ends and in the middle: entry i is the grey i, so pixel bytes are
    // grey values directly.
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(i, dib->ColorTable[i].Red);
        EXPECT_EQ(i, dib->ColorTable[i].Blue);
    }
    // A second decode on the same decoder does no work: it logs that the image is decoded already
    // and leaves the same bitmap in place, so pointers to it stay valid.
    imgCaptureLogger log(ZORIMG_LOGLEVEL(3));
    decoder->decode(params);
    EXPECT_NE(std::string::npos, log.all().find("Image is already decoded"));
    EXPECT_EQ(dib, decoder->getDIBBuffer());
}

// Layouts that cannot be turned into pixels fail with their message rather
// than leaving no bitmap.
TEST_F(IOCADecoderTest, RefusedLayouts)
{
    const struct {
        const char* name;
        Bytes segment;
        const char* message;
    } cases[] = {
        {"8-bit RL4", segmentOf(8, 1, 0x06, 8, Bytes(8, 0)),
         "ZIL010: Decompression of 8 Bits/Pixel \"RL4 (Run Length 4) IOCA\" images is not supported"},
        {"ABIC", segmentOf(8, 1, 0x08, 1, Bytes(1, 0)),
         "ZIL038: Decompression of \"IOCA\" \"ABIC (Bilevel Q-Coder)\" images is not supported"},
        {"4-bit uncompressed", segmentOf(2, 1, 0x03, 4, Bytes(1, 0)),
         "ZIL038: Decompression of \"IOCA\" \"Uncompressed\" images is not supported"},
        {"4-bit LZW", segmentOf(2, 1, 0x0D, 4, Bytes(3, 0)),
         "ZIL038: Decompression of \"IOCA\" \"TIFF LZW\" images is not supported"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, failure(c.segment)) << c.name;
}

TEST_F(IOCADecoderTest, DamagedAndUnusualSegments)
{
    Bytes cut = iocaBilevelSegment(8, 8, 0x03, Bytes(8, 0));
    // Twelve bytes end inside the Image Size field, just before the width, so opening already
    // fails. Only the sign of the library's return code is pinned.
    cut.resize(12);
    std::string damaged = imgMessageOf(imgThrown([&] { open(cut); }));
    EXPECT_EQ(0u, damaged.find("ZIL015: IOCA Library Error: Rc:-")) << damaged;

    // One segment with two image contents, each 91 to 93 and 8 x 1 pixels. Opening it merely logs
    // a warning; asking for the info is what fails.
    Bytes two = iocaHex("70 00 91 01 FF 94 09 00 0B B8 0B B8 00 08 00 01 FE 92 00 01 00 93 00"
                        "91 01 FF 94 09 00 0B B8 0B B8 00 08 00 01 FE 92 00 01 00 93 00 71 00");
    imgCaptureLogger log(ZORIMG_LOGLEVEL(2));
    auto decoder = open(two);
    EXPECT_NE(std::string::npos, log.all().find("Warning! IOCA with Multiple Image Contents not yet supported"));
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] { decoder->getInfo(); })).find("ZIL005"));

    EXPECT_EQ("ZIL012", imgMessageOf(imgThrown([] { zorImgIOCADecoder(nullptr, 0); })).substr(0, 6));
}

// The byte after 70 says how many name bytes to skip before 91 01 FF must follow. With 70 02 the
// check lands behind C1 C2; with 70 05 it lands on zeros; with 70 03 it would lie at the end of
// the data, which has to give false.
TEST(IOCADecoder, RecognisesSegments)
{
    const struct {
        Bytes data;
        bool ioca;
    } cases[] = {
        {iocaHex("70 00 91 01 FF"), true},
        {iocaHex("70 02 C1 C2 91 01 FF"), true},
        {iocaHex("70 05 91 01 FF 00 00 00 00 00 00"), false},
        {iocaHex("70 00 91 01"), false},
        {iocaHex("70 03 91 01 FF"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ioca, zorImgIOCADecoder::isIOCA(c.data.data(), c.data.size()));
}

// bim.afp holds one tile of four JPEG bands: its description and band data.
TEST_F(IOCADecoderTest, TiledBandsAreDescribedAndHandedOut)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    auto decoder = open(segment);
    _zorImgInfo* info = decoder->getInfo();
    EXPECT_EQ(ZORIMG_COMPRESSION_JPEG, info->Compression);
    EXPECT_EQ(4, info->BandCount);
    EXPECT_EQ(711, info->Width);
    EXPECT_EQ(497, info->Height);
    EXPECT_NE(-1, info->TileHorizontalOffset);
    // The description is available before any segment is read. The single tile counts as still to
    // come until readNextSegment moves on to it.
    EXPECT_TRUE(decoder->hasMoreSegments());
    decoder->readNextSegment();
    EXPECT_FALSE(decoder->hasMoreSegments());

    _zorImgBandData bands;
    decoder->getEncodedBandData(&bands);
    ASSERT_EQ(4, bands.bandCount);
    for (int i = 0; i < 4; ++i) {
        // An ASSERT, because the next two checks index the band: FF D8 is the marker every JPEG
        // starts with.
        ASSERT_GT(bands.bandLengths[i], 2);
        EXPECT_EQ(0xFF, bands.bands[i][0]);
        EXPECT_EQ(0xD8, bands.bands[i][1]);
    }
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder->getEncodedData(&data, &length);
    std::unique_ptr<unsigned char[]> owned(data);
    // For a banded tile the plain call hands out the first band only. Callers that want all the
    // planes must use getEncodedBandData.
    EXPECT_EQ(static_cast<unsigned long>(bands.bandLengths[0]), length);
}

// The tile of four JPEG bands joins into one RGB bitmap of the tile's size.
TEST_F(IOCADecoderTest, CMYKBandsJoinIntoRGB)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    auto decoder = open(segment);
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = 1;
    // At 100 the planes are not encoded again, so the comparison below sees no second JPEG loss.
    params[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 100;
    decoder->decode(params);
    _zorImgDIB* dib = decoder->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(24, dib->Header->biBitCount);
    EXPECT_EQ(711, dib->Header->biWidth);
    // The sign of the height is left open; the pixel comparison below shows that the top row comes
    // first in memory.
    EXPECT_EQ(497, std::abs(dib->Header->biHeight));

    // djpeg's pictures of the four bands, joined by the CMYK to RGB rule.
    _zorImgBandData bands;
    decoder->getEncodedBandData(&bands);
    ASSERT_EQ(4, bands.bandCount);
    std::vector<Bytes> grey;
    for (int i = 0; i < 4; ++i) {
        std::string band = ::testing::TempDir() + "iocaband" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(vmrWriteFile(band, Bytes(bands.bands[i], bands.bands[i] + bands.bandLengths[i])));
        std::string pgm = imgRun("djpeg -pnm '" + band + "'");
        std::remove(band.c_str());
        std::string head = "P5\n711 497\n255\n";
        // Checking the whole header pins size and maximum before the pixels are cut off behind it.
        ASSERT_EQ(head, pgm.substr(0, head.size()));
        grey.emplace_back(pgm.begin() + static_cast<long>(head.size()), pgm.end());
        ASSERT_EQ(711u * 497u, grey.back().size());
    }
    int worst = 0;
    for (size_t p = 0; p < 711u * 497u; ++p)
        for (int colour = 0; colour < 3; ++colour) {
            // Doubling before the division and halving afterwards rounds to the nearest number.
            // Colour 100 and black 50 give 155 * 205 * 2 / 255 = 249, then (249 + 1) / 2 = 125,
            // where plain division would give 124.
            int expected = (255 - grey[static_cast<size_t>(colour)][p]) * (255 - grey[3][p]) * 2 / 255;
            expected = (expected + 1) / 2;
            // Pixels are addressed without regard to rows, which works because a row is exactly
            // 711 * 3 = 2133 bytes, with no padding to a multiple of 4.
            int got = dib->Bits[3 * p + static_cast<size_t>(colour)];
            worst = std::max(worst, std::abs(expected - got));
        }
    // Leaves room for a rounding step of one and no more.
    EXPECT_LE(worst, 1);

    // Space 4 is refused for this join, and the message says which conversion was wanted.
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = 4;
    EXPECT_EQ(0u, failure(segment).find("ZIL029: Cannot convert IOCA CMYK image planes to color space"));
}

// Below quality 100 each plane is encoded again as a grey JPEG of that
// quality before the join; at log level 3 the planes as given, as
// re-encoded and as read land in the run's debug folder.
TEST_F(IOCADecoderTest, CMYKPlanesAtLowerQuality)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = 1;
    params[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 100;
    auto best = open(segment);
    best->decode(params);

    // Set after the best decode, so the debug files can come only from the reduced one.
    useTempPath();
    std::string given = freshDebugFile("c.jpeg"), again = freshDebugFile("kr.jpeg"), rows = freshDebugFile("k.raw");
    params[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 40;
    auto reduced = open(segment);
    {
        imgCaptureLogger log(ZORIMG_LOGLEVEL(3));
        reduced->decode(params);
    }
    // The caller's parameters must come back unchanged although the planes are encoded with
    // settings of their own.
    EXPECT_EQ(params[ZORIMG_PARAM_COLOR_SPACE].IntValue, 1);

    _zorImgDIB* a = best->getDIBBuffer();
    _zorImgDIB* b = reduced->getDIBBuffer();
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(a->Header->biWidth, b->Header->biWidth);
    ASSERT_EQ(a->Header->biHeight, b->Header->biHeight);
    size_t size = 711u * 497u * 3u;
    long total = 0;
    int worst = 0;
    for (size_t i = 0; i < size; ++i) {
        int d = std::abs(a->Bits[i] - b->Bits[i]);
        total += d;
        worst = std::max(worst, d);
    }
    // A difference proves that the planes really were encoded again; the mean below 8 shows that
    // the picture is still the same one.
    EXPECT_GT(worst, 0);
    EXPECT_LT(total / static_cast<long>(size), 8);

    EXPECT_EQ("\xFF\xD8", vmrReadFile(again).substr(0, 2));
    EXPECT_EQ("\xFF\xD8", vmrReadFile(given).substr(0, 2));
    // The raw plane has one byte per pixel, 711 * 497 = 353367 in all.
    EXPECT_EQ(711u * 497u, vmrReadFile(rows).size());
}

// Apache FOP's IOCA images (tests/data/ioca/NOTICE): a PNG as 1-bit and
// as 24-bit uncompressed data, and a JPEG embedded as it is.
TEST_F(IOCADecoderTest, FOPImagesDecodeToTheirData)
{
    const struct {
        const char* file;
        int bitsPerPixel;
    } cases[] = {{"fop-bw.afp", 1}, {"fop-colour.afp", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes segment = iocaSegmentOf(std::string("../ioca/") + c.file);
        auto decoder = open(segment);
        _zorImgInfo* info = decoder->getInfo();
        // These are ASSERTs because the loops below use 30 and 16 as fixed numbers.
        ASSERT_EQ(30, info->Width);
        ASSERT_EQ(16, info->Height);
        EXPECT_EQ(72, info->XResolution);
        EXPECT_EQ(c.bitsPerPixel, info->BitsPerPixel);
        unsigned char* data = nullptr;
        unsigned long length = 0;
        decoder->getEncodedData(&data, &length);
        Bytes raw(data, data + length);
        delete[] data;
        decoder->decode(params);
        _zorImgDIB* dib = decoder->getDIBBuffer();
        ASSERT_NE(nullptr, dib);
        EXPECT_EQ(c.bitsPerPixel, dib->Header->biBitCount);
        // The encoded data gets a netpbm header put in front, so netpbm and not the decoder says
        // which samples it holds.
        std::vector<int> expected = netpbmSamples(c.bitsPerPixel == 1 ? "P4\n30 16\n" : "P6\n30 16\n255\n", raw);
        ASSERT_EQ(30u * 16u * (c.bitsPerPixel == 1 ? 1u : 3u), expected.size());
        std::vector<int> got;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 30; ++x) {
                if (c.bitsPerPixel == 1) {
                    // netpbm's 1 is black: the bitmap's colour there is black.
                    const _zorRGBQuad& colour = dib->ColorTable[zorImgDIBUtils::getPixelIndex(dib, x, y)];
                    got.push_back(colour.Red == 0 && colour.Green == 0 && colour.Blue == 0 ? 1 : 0);
                } else {
                    for (int s = 0; s < 3; ++s)
                        got.push_back(dib->Bits[static_cast<size_t>(y) * 90 + static_cast<size_t>(x) * 3 + s]);
                }
            }
        EXPECT_EQ(expected, got);
        // The samples must not all be equal; otherwise a blank bitmap could pass for the picture.
        EXPECT_NE(std::count(expected.begin(), expected.end(), expected[0]), static_cast<long>(expected.size()));
    }

    // The JPEG object holds the source file's bytes and decodes to djpeg's
    // pixels of it.
    Bytes jpeg = iocaFileBytes("images/rgb32x16.jpg");
    Bytes segment = iocaSegmentOf("../ioca/fop-jpeg.afp");
    auto decoder = open(segment);
    EXPECT_EQ(ZORIMG_COMPRESSION_JPEG, decoder->getInfo()->Compression);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    decoder->getEncodedData(&data, &length);
    EXPECT_EQ(jpeg, Bytes(data, data + length));
    delete[] data;
    decoder->decode(params);
    _zorImgDIB* dib = decoder->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    std::string ppm = imgRun("djpeg -pnm '" + std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg'");
    std::string head = "P6\n32 16\n255\n";
    ASSERT_EQ(head, ppm.substr(0, head.size()));
    // Exact although JPEG is lossy: the same bytes are decoded on both sides and nothing is
    // encoded again.
    EXPECT_EQ(Bytes(ppm.begin() + static_cast<long>(head.size()), ppm.end()), rowsOf(dib, 32u * 16u * 3u));
}

// Four-band tiles: IBM MMR planes of one bit and uncompressed planes of
// eight, joined by the CMYK handler.
TEST_F(IOCADecoderTest, CMYKBandTiles)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes mmr = iocaFileBytes("ioca/page-mmr.bin");
    // The same plane is used four times, so each pixel has either all four inks or none.
    Bytes segment = bandSegmentOf(width, height, 0x01, 1, {mmr, mmr, mmr, mmr});
    auto decoder = open(segment);
    EXPECT_EQ(4, decoder->getInfo()->BandCount);
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = ZORIMG_COLORSPACE_RGB;
    decoder->decode(params);
    _zorImgDIB* dib = decoder->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    // One-bit planes are not widened to RGB, although RGB is asked for: they stay a 4-bit index
    // with one bit per ink.
    ASSERT_EQ(4, dib->Header->biBitCount);
    ASSERT_EQ(240, std::abs(dib->Header->biHeight));
    int wrong = 0;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // The page has 40 bytes a row with the leftmost pixel in the top bit. Black there
            // means all four ink bits, 8 + 4 + 2 + 1 = 15.
            bool black = (page[y * 40 + x / 8] & (0x80 >> (x % 8))) != 0;
            if (zorImgDIBUtils::getPixelIndex(dib, static_cast<int>(x), static_cast<int>(y)) != (black ? 15 : 0))
                ++wrong;
        }
    EXPECT_EQ(0, wrong);

    // 2 x 1 pixels of eight-bit planes: cyan alone, then black alone.
    params[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 100;
    // The lists are the cyan, magenta, yellow and black planes. Pixel 0 has only cyan, which takes
    // away red and gives 0, 255, 255; pixel 1 has only black and gives 0, 0, 0.
    Bytes flat = bandSegmentOf(2, 1, 0x03, 8, {{255, 0}, {0, 0}, {0, 0}, {0, 255}});
    auto eight = open(flat);
    eight->decode(params);
    EXPECT_EQ(Bytes({0, 255, 255, 0, 0, 0}), rowsOf(eight->getDIBBuffer(), 6));

    // A size far beyond its planes is refused before any room is taken.
    Bytes huge = bandSegmentOf(65535, 65535, 0x03, 8, {{1}, {2}, {3}, {4}});
    EXPECT_EQ("ZIL021", failure(huge).substr(0, 6));
}

// An IBM MMR plane that breaks off: its rows stand only when the caller
// accepts a partial image and some were decoded; otherwise message 51,
// with everything the handler made released.
TEST_F(IOCADecoderTest, BrokenMMRPlanes)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes cut = iocaFileBytes("ioca/page-mmr.bin");
    cut.resize(cut.size() / 2);
    Bytes segment = bandSegmentOf(width, height, 0x01, 1, {cut, cut, cut, cut});
    const char* failed = "ZIL051: Error while decompressing IOCA CMYK Image data";
    EXPECT_EQ(failed, failure(segment));

    params[ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR].ByteValue = 1;
    auto decoder = open(segment);
    decoder->decode(params);
    _zorImgDIB* dib = decoder->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    // As with the other joined bitmaps, the sign of the height is not relied on.
    int rows = std::abs(dib->Header->biHeight);
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 240);

    // Data no row can be read from (the width is not asked of it).
    widthFromData(false);
    // Errors are still being ignored at this point, yet the decode fails: with no row at all there
    // is no partial image to keep.
    Bytes noise(64, 0x00);
    EXPECT_EQ(failed, failure(bandSegmentOf(width, height, 0x01, 1, {noise, noise, noise, noise})));
}

// Four uncompressed 8-bit planes re-encoded as one JPEG: djpeg reads the
// joined RGB picture back, within JPEG's tolerance.
TEST(IOCABandHandler, PlanesJoinIntoAJPEG)
{
    const int width = 16, height = 8;
    std::vector<Bytes> planes(4, Bytes(width * height));
    // i runs to 127, so each formula stays within a byte: at most 254, 255, 240 and 56. The four
    // planes differ, so planes passed in the wrong order would show in the result.
    for (int i = 0; i < width * height; ++i) {
        planes[0][i] = static_cast<unsigned char>(i * 2);
        planes[1][i] = static_cast<unsigned char>(255 - i);
        planes[2][i] = static_cast<unsigned char>((i % width) * 16);
        planes[3][i] = static_cast<unsigned char>((i / width) * 8);
    }
    // No decoder is involved, so the record is filled by hand. 32 bits per pixel are four planes
    // of 8.
    _zorImgInfo info;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = 32;
    info.BitsPerSample = 8;
    info.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    info.XResolution = info.YResolution = 300;
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
    std::memset(params, 0, sizeof params);
    params[ZORIMG_PARAM_COLOR_SPACE].IntValue = ZORIMG_COLORSPACE_RGB;
    params[ZORIMG_PARAM_JPEG_QUALITY].IntValue = 100;
    zorImgBufferIOStream stream("jpeg", ZORIMG_SRM_OPRN_WRITE);
    {
        zorImgIOCACMYKHandler handler(&stream);
        handler.setSource(&info, planes[0].data(), planes[0].size(), planes[1].data(), planes[1].size(),
                          planes[2].data(), planes[2].size(), planes[3].data(), planes[3].size());
        handler.convert(ZORIMG_ENCODETYPE_JPEG, params);
    }
    Bytes jpeg = imgStreamData(stream);
    std::string path = ::testing::TempDir() + "iocajoined.jpg";
    ASSERT_TRUE(vmrWriteFile(path, jpeg));
    std::string ppm = imgRun("djpeg -pnm '" + path + "'");
    std::remove(path.c_str());
    std::string head = "P6\n16 8\n255\n";
    ASSERT_EQ(head, ppm.substr(0, head.size()));
    int worst = 0;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) {
            // The same rounding rule as for the decoded tile: plane c and the black plane give the
            // red, green or blue sample.
            int expected = ((255 - planes[static_cast<size_t>(c)][i]) * (255 - planes[3][i]) * 2 / 255 + 1) / 2;
            // The cast matters where char is signed: a sample above 127 would otherwise come out
            // negative.
            int got = static_cast<unsigned char>(ppm[head.size() + static_cast<size_t>(i) * 3 + c]);
            worst = std::max(worst, std::abs(expected - got));
        }
    // Allows for the loss of one JPEG encoding at quality 100.
    EXPECT_LE(worst, 4);
}

TEST(IOCABandHandler, PixelsOfJoinedPlanes)
{
    // No stream is needed as long as only convertLine is called, because it writes to the buffer
    // it is given.
    zorImgIOCACMYKHandler cmyk(nullptr);
    const struct {
        Bytes planes; // c, m, y, k
        ZORIMG_COLORSPACE space;
        Bytes pixel;
    } cases[] = {
        {{255, 0, 0, 0}, ZORIMG_COLORSPACE_RGB, {0, 255, 255}},
        {{255, 0, 0, 0}, ZORIMG_COLORSPACE_GRAYSCALE, {179}},
        {{0, 0, 0, 0}, ZORIMG_COLORSPACE_GRAYSCALE, {255}},
        {{0, 0, 0, 255}, ZORIMG_COLORSPACE_RGB, {0, 0, 0}},
        {{1, 2, 3, 4}, ZORIMG_COLORSPACE_CMYK, {1, 2, 3, 4}},
        {{1, 2, 3, 4}, static_cast<ZORIMG_COLORSPACE>(3), {250, 249, 248}},
    };
    for (auto c : cases) {
        // Four bytes fit the widest result, CMYK; the buffer is then cut to the length the case
        // expects.
        Bytes out(4, 0);
        cmyk.convertLine(1, 32, c.space, &c.planes[0], &c.planes[1], &c.planes[2], &c.planes[3], out.data());
        out.resize(c.pixel.size());
        EXPECT_EQ(c.pixel, out) << c.space;
    }
    // One-bit planes pack into a four-bit index: cyan 8, magenta 4, yellow
    // 2, black 1.
    unsigned char c = 0x80, m = 0x00, y = 0x80, k = 0x80, out = 0;
    cmyk.convertLine(1, 4, ZORIMG_COLORSPACE_RGB, &c, &m, &y, &k, &out);
    // Cyan, yellow and black are set: 8 + 2 + 1 = 11, or B. The first pixel goes into the high
    // half of the byte.
    EXPECT_EQ(0xB0, out);
    // A null plane is reported with message 30 before it is read.
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] {
                      cmyk.convertLine(1, 4, ZORIMG_COLORSPACE_RGB, &c, nullptr, &y, &k, &out);
                  })).find("ZIL030"));

    zorImgIOCARGBHandler rgb(nullptr);
    unsigned char r = 200, g = 100, b = 50, grey = 0;
    rgb.convertLine(1, ZORIMG_COLORSPACE_GRAYSCALE, &r, &g, &b, &grey);
    // 200 * 0.299 + 100 * 0.587 + 50 * 0.114 = 124.2, rounded to 124.
    EXPECT_EQ(124, grey);
    EXPECT_EQ(0u, imgMessageOf(imgThrown([&] {
                      rgb.convertLine(1, ZORIMG_COLORSPACE_CMYK, &r, &g, &b, &grey);
                  })).find("ZIL029: Cannot convert IOCA RGB image planes to color space"));
}

// The processor recognises IOCA data and decodes it through this decoder.
TEST(IOCADecoder, ThroughTheProcessor)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes segment = iocaBilevelSegment(width, height, 0x82, iocaFileBytes("ioca/page-g4.bin"), 2400);
    // Only the bytes are passed, with no hint of the type, so the processor has to recognise the
    // segment by its content before it can choose a decoder.
    zorImgProcessor processor(segment.data(), segment.size());
    ASSERT_NE(nullptr, processor.getDecoder());
    EXPECT_STREQ("IOCA Decoder", processor.getDecoder()->getTypeString());
    EXPECT_EQ(ZORIMG_IMGTYPE_IOCA, processor.getInfo()->Type);
    processor.decode();
    _zorImgDIB* dib = processor.getDecoder()->getDIBBuffer();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(page, rowsOf(dib, page.size()));
}
