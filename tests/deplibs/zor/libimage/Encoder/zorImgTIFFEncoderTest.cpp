/*
 * Drives the TIFF encoder through whole pages and judges the result from outside, with libtiff,
 * command line tools and the project's own decoder. Pages follow one order: set the encode type,
 * initialize the page, encode it, and finalize before the finished file is read back. The
 * fixture's parameter array is refilled before each test, but a value changed within a test stays
 * in force for its later pages. After each test the count of open TIFF contexts must be back at
 * zero.
 */
#include "zorImgTIFFEncoder.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <regex>

#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zorImgConverter.h"
#include "zorImgProcessor.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFTestSupport.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a compiler without
// that macro could not parse the inner condition.
#define VMR_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VMR_ASAN)
// GCC announces the sanitizer with its own macro; the VMR_ASAN check keeps a compiler that offers
// both from defining it twice.
#define VMR_ASAN 1
#endif
#ifdef VMR_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Bytes of heap the process holds now. The address sanitizer keeps freed
// blocks resident for a while (its quarantine), so the resident size would
// grow with every page freed; its own count of live blocks does not.
size_t heapInUse()
{
#ifdef VMR_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    // glibc counts ordinary blocks in use and blocks mapped on their own separately. Large buffers
    // fall in the second group, so both are needed to notice pages kept in memory.
    return m.uordblks + m.hblkhd;
#endif
}

class TIFFEncoderTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorImgUtils::fillDefaultParamValue(params);
        // DocumentTagsOnEveryDirectory depends on this value: it expects no DateTime tag under
        // this producer, and one after setting another.
        std::snprintf(params[ZORIMG_PARAM_PRODUCER].StringValue, 1024, "%s", "DevTest");
        std::snprintf(params[ZORIMG_PARAM_CREATOR].StringValue, 1024, "%s", "Tester");
    }
    void TearDown() override
    {
        // Encoders and decoders are locals of the test body, destroyed before this runs, so any
        // count left over is a context that was not released.
        EXPECT_EQ(0, getTIFFContextCount());
        vmrTempDirTest::TearDown();
    }
    // Encodes each bitmap as a page of type and returns the file written.
    std::string encodePages(ZORIMG_ENCODETYPE type, const std::vector<imgBytes>& blocks, const std::string& name)
    {
        zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
        zorImgTIFFEncoder encoder(&stream);
        encoder.setEncodeType(type);
        for (const imgBytes& block : blocks) {
            // Bitmap and info are freed at the end of each turn, so the encoder must not need them
            // once the next page starts or finalize runs.
            std::unique_ptr<_zorImgDIB> dib(imgDIB(block));
            std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(dib->Header));
            encoder.pageInitialize(params, info.get());
            encoder.encode(dib.get());
        }
        // Finalize comes before the stream's bytes are taken, so the copy written to disk is the
        // finished file.
        encoder.finalize();
        std::string file = path(name);
        imgWriteAll(file, imgStreamData(stream));
        return file;
    }
    // A tag's field as tiffdump prints it.
    static std::string dumpOf(const std::string& file) { return imgRun("tiffdump '" + file + "'", true); }

    zorImgParamValue params[ZORIMG_PARAM_COUNT];
};

// 1-bit 13 x 4 page, white first; 8-bit grey 16 x 4.
imgBytes bilevelBlock()
{
    // Each row is two bytes of pixels and two of padding to a four-byte boundary. In the first row
    // 0xF0 0x08 sets pixels 0 to 3 and pixel 12, the last one, so a row cut short shows up as a
    // difference.
    return imgDIBBlock(13, 4, 1, imgWhiteFirst(), {0xF0, 0x08, 0, 0, 0x0F, 0xF0, 0, 0, 0xAA, 0x50, 0, 0, 0x01, 0x80, 0, 0});
}

imgBytes greyBlock(int width = 16)
{
    // Values run from 0 to 252 (15 * 16 + 3 * 4) at the default width and wrap beyond it. Rows
    // carry no padding, which agrees with four-byte alignment only for widths divisible by 4.
    imgBytes rows;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x)
            rows.push_back(static_cast<unsigned char>(x * 16 + y * 4));
    return imgDIBBlock(width, 4, 8, imgGrayTable(), rows);
}

TEST_F(TIFFEncoderTest, PagesRoundTripThroughEveryCompression)
{
    // The fax types get a bilevel block because a grey one would be dithered and no longer equal
    // its source. Both Group 3 types share one compression value; Group3Options, tested below,
    // tells them apart.
    struct Case {
        ZORIMG_ENCODETYPE type;
        int compression;
        imgBytes block;
    } cases[] = {
        {ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED, COMPRESSION_NONE, bilevelBlock()},
        {ZORIMG_ENCODETYPE_TIFF_G3_1D, COMPRESSION_CCITTFAX3, bilevelBlock()},
        {ZORIMG_ENCODETYPE_TIFF_G3_2D, COMPRESSION_CCITTFAX3, bilevelBlock()},
        {ZORIMG_ENCODETYPE_TIFF_G4, COMPRESSION_CCITTFAX4, bilevelBlock()},
        {ZORIMG_ENCODETYPE_TIFF_LZW, COMPRESSION_LZW, greyBlock()},
        {ZORIMG_ENCODETYPE_TIFF_PACKBITS, COMPRESSION_PACKBITS, greyBlock()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::string file = encodePages(c.type, {c.block}, "page.tif");
        TIFF* tif = TIFFOpen(file.c_str(), "r");
        ASSERT_NE(nullptr, tif);
        // TIFFGetField writes through an untyped argument list, so the variable must have exactly
        // the 16-bit type libtiff uses for this tag.
        uint16_t compression = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(c.compression, compression);
        TIFFClose(tif);
        std::unique_ptr<_zorImgDIB> source(imgDIB(c.block));
        imgBytes reference = imgReferenceRGBA(file, path("ref.tif"));
        // A difference of 0 is right for each case, since these compressions are all lossless.
        EXPECT_EQ(0, imgLargestDifference(source.get(), reference));
    }
}

TEST_F(TIFFEncoderTest, DocumentTagsOnEveryDirectory)
{
    std::string dev = encodePages(ZORIMG_ENCODETYPE_TIFF_G4, {bilevelBlock(), bilevelBlock()}, "dev.tif");
    std::string dump = dumpOf(dev);
    // tiffdump numbers directories from 0, so the text before this mark belongs to the first page
    // and the rest to the second.
    size_t second = dump.find("Directory 1");
    ASSERT_NE(std::string::npos, second) << dump;
    for (const std::string& part : {dump.substr(0, second), dump.substr(second)}) {
        EXPECT_NE(std::string::npos, part.find("Compression (259) SHORT (3) 1<4>"));
        // The number before the bracket is the field's count, terminator included: seven letters
        // and a NUL make 8.
        EXPECT_NE(std::string::npos, part.find("Software (305) ASCII (2) 8<DevTest\\0>"));
        EXPECT_NE(std::string::npos, part.find("Artist (315) ASCII (2) 7<Tester\\0>"));
    }
    EXPECT_EQ(std::string::npos, dump.find("DateTime"));
    EXPECT_EQ(std::string::npos, dump.find("Copyright"));

    std::snprintf(params[ZORIMG_PARAM_PRODUCER].StringValue, 1024, "%s", "Velmora");
    std::snprintf(params[ZORIMG_PARAM_KEYWORDS].StringValue, 1024, "%s", "a,b");
    std::snprintf(params[ZORIMG_PARAM_COPYRIGHT].StringValue, 1024, "%s", "(c) us");
    dump = dumpOf(encodePages(ZORIMG_ENCODETYPE_TIFF_G3_2D, {bilevelBlock()}, "dated.tif"));
    // The count of 20 is the 19 characters of date and time, as in 2001:02:03 04:05:06, plus the
    // NUL.
    EXPECT_TRUE(std::regex_search(dump, std::regex("DateTime \\(306\\) ASCII \\(2\\) 20<\\d{4}:\\d\\d:\\d\\d \\d\\d:\\d\\d:\\d\\d\\\\0>")))
        << dump;
    // Keywords go into a tag that tiffdump has no name for, with the label as part of the text: 12
    // characters and a NUL give 13.
    EXPECT_NE(std::string::npos, dump.find("667 (0x29b) ASCII (2) 13<Keywords=a,b\\0>")) << dump;
    EXPECT_NE(std::string::npos, dump.find("Copyright (33432) ASCII (2) 7<(c) us\\0>")) << dump;
    // Bit 0 of Group3Options marks two-dimensional coding. The one-dimensional page below must not
    // carry the tag at all.
    EXPECT_NE(std::string::npos, dump.find("Group3Options (292) LONG (4) 1<1>")) << dump;
    dump = dumpOf(encodePages(ZORIMG_ENCODETYPE_TIFF_G3_1D, {bilevelBlock()}, "g3.tif"));
    EXPECT_EQ(std::string::npos, dump.find("Group3Options")) << dump;
}

TEST_F(TIFFEncoderTest, PaletteMapAndDitheredGrey)
{
    imgBytes table(256 * 4, 0);
    // Table entries are four bytes in the order blue, green, red, reserved, so offset 2 within
    // entry 7 is its red.
    table[4 * 7 + 2] = 0xFF; // entry 7 red
    imgBytes rows(16 * 4, 7);
    std::string lzw = encodePages(ZORIMG_ENCODETYPE_TIFF_LZW, {imgDIBBlock(16, 4, 8, table, rows)}, "pal.tif");
    TIFF* tif = TIFFOpen(lzw.c_str(), "r");
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    ASSERT_EQ(1, TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue));
    // TIFF colour maps hold 16-bit values, and the 8-bit level is expected in the high byte: 255 *
    // 256 = 65280. The arrays belong to libtiff, so they are read before TIFFClose.
    EXPECT_EQ(65280, red[7]);
    EXPECT_EQ(0, green[7]);
    TIFFClose(tif);

    // Grey to G4 with Floyd-Steinberg: the dither's rows, PhotometricInterpretation from parameter 16.
    params[ZORIMG_PARAM_DITHER_METHOD].IntValue = ZORIMG_DITHER_FLOYD_STEINBERG;
    params[ZORIMG_PARAM_PHOTOMETRIC].IntValue = 0;
    std::string g4 = encodePages(ZORIMG_ENCODETYPE_TIFF_G4, {greyBlock()}, "fs.tif");
    zorImgTIFFDecoder decoder(g4.c_str());
    EXPECT_EQ(0, decoder.getInfo()->Photometric);
    EXPECT_EQ(1, decoder.getInfo()->BitsPerPixel);
    std::unique_ptr<_zorImgDIB> grey(imgDIB(greyBlock()));
    // The expected rows come from running the converter directly on the same grey block with the
    // same parameters, so the encoder must dither exactly as it does.
    zorImg1BPPConverter converter;
    converter.initialize(params);
    std::unique_ptr<_zorImgDIB> dithered(converter.convert(grey.get(), params));
    // Sixteen 1-bit pixels fill two bytes with no padding, so the four rows are 8 bytes.
    imgBytes expected(dithered->Bits, dithered->Bits + 8);
    imgBytes got;
    unsigned char row[2];
    while (decoder.readNextLine(row) == 1)
        got.insert(got.end(), row, row + 2);
    // Comparing whole vectors also catches a missing or surplus row, because the lengths would
    // differ.
    EXPECT_EQ(expected, got);

    // Parameter 24 left at 0 dithers too: the rows are 1-bit, not grey bytes.
    params[ZORIMG_PARAM_DITHER_METHOD].IntValue = 0;
    std::string plain = encodePages(ZORIMG_ENCODETYPE_TIFF_G4, {greyBlock()}, "plain.tif");
    zorImgTIFFDecoder again(plain.c_str());
    again.decode(params);
    EXPECT_EQ(1, again.getDIBBuffer()->Header->biBitCount);
}

TEST_F(TIFFEncoderTest, OutputSizeAndResolutionsOfThePage)
{
    // Output Width above the source: rows padded with white.
    params[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue = 40;
    std::string wide = encodePages(ZORIMG_ENCODETYPE_TIFF_G4, {bilevelBlock()}, "wide.tif");
    imgBytes reference = imgReferenceRGBA(wide, path("ref.tif"));
    // 40 pixels by 4 rows by 4 samples is 640 bytes.
    ASSERT_EQ(40u * 4 * 4, reference.size());
    // The source's 13 pixels occupy two bytes, so the check begins at pixel 16, the first one past
    // them. Only the first sample of each pixel is looked at.
    for (int y = 0; y < 4; ++y)
        for (int x = 16; x < 40; ++x)
            EXPECT_EQ(255, reference[(static_cast<size_t>(y) * 40 + x) * 4]) << x << "," << y;
    // Cleared because the fax page below uses the same parameters and would otherwise be given
    // this width too.
    params[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue = 0;

    // A fax page of 204 x 98 keeps both resolutions.
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgTIFFEncoder encoder(&stream);
    encoder.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
    zorImgTIFFDecoder fax(imgDataPath("g4.tif").c_str());
    // The info is changed in place and then handed to pageInitialize, so the expected values come
    // from here and not from the input file.
    fax.getInfo()->XResolution = 204;
    fax.getInfo()->YResolution = 98;
    encoder.pageInitialize(params, fax.getInfo());
    // The page source is the decoder itself, not a bitmap, so it has to outlive this call.
    encoder.encode(&fax);
    encoder.finalize();
    std::string file = path("fax.tif");
    imgWriteAll(file, imgStreamData(stream));
    zorImgTIFFDecoder back(file.c_str());
    EXPECT_EQ(204, back.getInfo()->XResolution);
    EXPECT_EQ(98, back.getInfo()->YResolution);
}

TEST_F(TIFFEncoderTest, FailedPageDropsOnlyItself)
{
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgTIFFEncoder encoder(&stream);
    encoder.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
    std::unique_ptr<_zorImgDIB> good(imgDIB(bilevelBlock()));
    imgBytes rgb(16 * 2 * 3, 0x80);
    std::unique_ptr<_zorImgDIB> colour(imgDIB(imgDIBBlock(16, 2, 24, {}, rgb)));
    // This single call, made without image info, serves the three encode calls below. The failed
    // one must therefore leave the encoder ready for the next page without a new initialization.
    encoder.pageInitialize(params, nullptr);
    encoder.encode(good.get());
    // A 24-bit page cannot be coded as Group 4, so libtiff's refusal has to surface as an
    // exception whose text starts with this prefix, hence position 0.
    std::string message = imgMessageOf(imgThrown([&] { encoder.encode(colour.get()); }));
    EXPECT_EQ(0u, message.find("ZIL020: TIFF Library Error: ")) << message;
    encoder.encode(good.get());
    // Three pages were tried and the one in the middle failed, so both the count here and the
    // directories in the file must be 2.
    EXPECT_EQ(2, encoder.getPageCount());
    encoder.finalize();
    std::string file = path("two.tif");
    imgWriteAll(file, imgStreamData(stream));
    zorImgTIFFDecoder back(file.c_str());
    EXPECT_EQ(2, back.getPageCount());

    // Already compressed data is kept byte for byte.
    zorImgTIFFDecoder g4(imgDataPath("g4.tif").c_str());
    unsigned char* data = nullptr;
    unsigned long length = 0;
    g4.getEncodedData(&data, &length);
    // The buffer from getEncodedData is the caller's to free with delete[]; data stays usable as a
    // plain pointer while owned lives.
    std::unique_ptr<unsigned char[]> owned(data);
    zorImgBufferIOStream out("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgTIFFEncoder passing(&out);
    passing.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
    passing.pageInitialize(params, nullptr);
    passing.addEncodedPageData(g4.getInfo(), data, static_cast<unsigned>(length));
    passing.finalize();
    imgWriteAll(path("passed.tif"), imgStreamData(out));
    // Raw strips are compared, not pixels, because data decoded and coded again could show the
    // same picture in different bytes.
    EXPECT_EQ(imgBytes(data, data + length), imgRawStrips(path("passed.tif")));
}

TEST_F(TIFFEncoderTest, LongRunsHoldOnePageAtATime)
{
    // Noise compresses badly: each Group 4 page is some 60 KB, so 200 pages
    // kept until the file is finished would hold about 12 MB.
    const int side = 512, pages = 200;
    imgBytes rows(static_cast<size_t>(side / 8 * side));
    uint32_t seed = 12345;
    for (unsigned char& b : rows) {
        // The fixed seed and the wrap at 32 bits give the same noise on each run. Bits 16 to 23
        // are taken because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    std::unique_ptr<_zorImgDIB> dib(imgDIB(imgDIBBlock(side, side, 1, imgWhiteFirst(), rows)));
    const std::string file = path("long.tif");
    zorImgFileIOStream stream(file.c_str(), ZORIMG_SRM_OPRN_WRITE);
    {
        zorImgTIFFEncoder encoder(&stream);
        encoder.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
        encoder.pageInitialize(params, nullptr);
        // The level after ten pages is the baseline, so one-time allocations of the encoder and
        // libtiff are not mistaken for growth.
        size_t settled = 0, peak = 0;
        unsigned long written = 0;
        for (int n = 1; n <= pages; ++n) {
            encoder.encode(dib.get());
            // Each page is in the file as soon as it is encoded.
            ASSERT_GT(stream.getDataLength(), written + 30000) << "page " << n;
            written = stream.getDataLength();
            if (n == 10)
                settled = heapInUse();
            if (n > 10)
                peak = std::max(peak, heapInUse());
        }
        EXPECT_EQ(pages, encoder.getPageCount());
        EXPECT_GT(written, 200ul * 30000);
        // The 1 MB allowance equals about 17 pages of 60 KB, while keeping all 190 later pages
        // would add over 11 MB. The subtraction in the message is printed only on failure, when
        // peak is above settled, so it cannot wrap.
        EXPECT_LT(peak, settled + 1024 * 1024) << "heap grew by " << (peak - settled) << " bytes over 190 pages";
        encoder.finalize();
    }
    // Every page reads back, directory by directory, as written.
    // The fields from standard output alone: tiffinfo's warnings about the
    // writer's private tags go to standard error and, mixed in, could split
    // a line of fields. Errors there still fail.
    const std::string info = imgRun("tiffinfo -D '" + file + "' 2>/dev/null");
    const std::string complaints = imgRun("tiffinfo -D '" + file + "' 2>&1 >/dev/null");
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(std::string::npos, complaints.find("rror")) << complaints.substr(0, 2000);
    const std::string mark = "TIFF Directory at offset";
    int directories = 0;
    // Each turn cuts out the text from one mark to the next. The last directory has no following
    // mark, so next is npos, its text runs to the end and the loop stops after counting it.
    for (size_t at = info.find(mark); at != std::string::npos; ++directories) {
        const size_t next = info.find(mark, at + mark.size());
        const std::string one = info.substr(at, next == std::string::npos ? std::string::npos : next - at);
        EXPECT_NE(std::string::npos, one.find("Image Width: 512 Image Length: 512")) << one;
        EXPECT_NE(std::string::npos, one.find("Compression Scheme: CCITT Group 4")) << one;
        at = next;
    }
    EXPECT_EQ(pages, directories);
    zorImgTIFFDecoder back(file.c_str());
    EXPECT_EQ(pages, back.getPageCount());
}

TEST_F(TIFFEncoderTest, JPEGPageCarriesItsTables)
{
    imgBytes rows;
    // Each value of i occurs once, so blue climbs from 0 to 255 while red falls, and swapped
    // channels would show as large differences.
    for (int i = 0; i < 16 * 16; ++i)
        rows.insert(rows.end(), {static_cast<unsigned char>(i), 100, static_cast<unsigned char>(255 - i)});
    std::string file = encodePages(ZORIMG_ENCODETYPE_TIFF_JPEG, {imgDIBBlock(16, 16, 24, {}, rows)}, "jpeg.tif");
    std::string dump = dumpOf(file);
    EXPECT_NE(std::string::npos, dump.find("Compression (259) SHORT (3) 1<7>")) << dump;
    EXPECT_NE(std::string::npos, dump.find("JPEGTables (347)")) << dump;
    // Value 2 is RGB, so the samples must be stored as RGB and not as YCbCr, which would be 6.
    EXPECT_NE(std::string::npos, dump.find("Photometric (262) SHORT (3) 1<2>")) << dump;
    std::unique_ptr<_zorImgDIB> source(imgDIB(imgDIBBlock(16, 16, 24, {}, rows)));
    // JPEG is lossy, so the samples may be off by up to 12 levels of 255.
    EXPECT_LE(imgLargestDifference(source.get(), imgReferenceRGBA(file, path("ref.tif"))), 12);
}

TEST_F(TIFFEncoderTest, GreyJPEGPagesShowTheirSource)
{
    // Grey sources reach the encoder as palette indices; the page declares
    // parameter 16 and its samples follow it, so neither value gives a
    // negative.
    const std::string jpeg = imgDataPath("grey32x16.jpg");
    const std::string png = path("grey.png");
    // The PNG is made from the JPEG's own decoded pixels, so the same picture reaches the encoder
    // through two different decoders.
    imgRun("djpeg -grayscale '" + jpeg + "' | pnmtopng > '" + png + "'");
    const struct {
        std::string source, shownBy;
    } sources[] = {{jpeg, "djpeg -pnm '" + jpeg + "'"}, {png, "pngtopnm '" + png + "'"}};
    for (const auto& s : sources) {
        const vmrPicture expected = vmrReadNetpbm(imgRun(s.shownBy));
        ASSERT_EQ(32u, expected.width) << s.shownBy;
        for (int photometric : {0, 1}) {
            SCOPED_TRACE(s.source + " photometric " + std::to_string(photometric));
            zorImgProcessor processor(s.source.c_str());
            processor.setParameter(ZORIMG_PARAM_PHOTOMETRIC, photometric);
            unsigned char* data = nullptr;
            unsigned long length = 0;
            processor.encode(&data, &length, ZORIMG_ENCODETYPE_TIFF_JPEG);
            std::unique_ptr<unsigned char[]> owned(data);
            const std::string file = path("grey.tif");
            imgWriteAll(file, imgBytes(data, data + length));
            EXPECT_NE(std::string::npos, dumpOf(file).find("Photometric (262) SHORT (3) 1<" +
                                                           std::to_string(photometric) + ">"));
            // With a peak of 255, 40 dB means a root mean square error of about 2.55 levels. JPEG
            // loss can stay within that; a negative cannot.
            EXPECT_GT(vmrPSNR(expected, vmrShownByLibtiff(file)), 40.0);
            // A second reader checks the page, so the result does not hang on how one program
            // treats the photometric value.
            EXPECT_GT(vmrPSNR(expected, vmrReadNetpbm(imgRun("tifftopnm '" + file + "' 2>/dev/null"))), 40.0);
        }
    }
}

TEST_F(TIFFEncoderTest, ProcessorEncodesTIFFAndBareCCITT)
{
    zorImgProcessor processor(imgDataPath("g4.tif").c_str());
    unsigned char* data = nullptr;
    unsigned long length = 0;
    processor.encode(&data, &length, ZORIMG_ENCODETYPE_TIFF_PACKBITS);
    std::unique_ptr<unsigned char[]> owned(data);
    ASSERT_TRUE(zorImgTIFFDecoder::isTIFF(data, length));
    unsigned char* bare = nullptr;
    unsigned long bareLength = 0;
    processor.encode(&bare, &bareLength, ZORIMG_ENCODETYPE_CCITT_G4);
    std::unique_ptr<unsigned char[]> ownedBare(bare);
    // Bare CCITT data is the coded rows without a TIFF header, so the same processor must give a
    // different kind of output for this type.
    EXPECT_FALSE(zorImgTIFFDecoder::isTIFF(bare, bareLength));
    EXPECT_GT(bareLength, 0u);

    // The LZW candidate of a best match is its strip data alone.
    zorImgProcessor grey(imgDataPath("grey32x16.jpg").c_str());
    ZORIMG_ENCODETYPE candidates[] = {ZORIMG_ENCODETYPE_TIFF_LZW};
    ZORIMG_ENCODETYPE chosen = static_cast<ZORIMG_ENCODETYPE>(32);
    unsigned char* best = nullptr;
    unsigned long bestLength = 0;
    grey.encode(&best, &bestLength, candidates, 1, &chosen, 0, nullptr);
    std::unique_ptr<unsigned char[]> ownedBest(best);
    EXPECT_EQ(ZORIMG_ENCODETYPE_TIFF_LZW, chosen);
    // Fatal on failure, because best[0] is read below.
    ASSERT_GT(bestLength, 1u);
    EXPECT_FALSE(zorImgTIFFDecoder::isTIFF(best, bestLength));
    // The clear code is 256 in nine bits, 1 0000 0000, written from the high bit, so the first
    // byte is 1000 0000.
    EXPECT_EQ(0x80, best[0]); // LZW data opens with the clear code
}

} // namespace
