// Tests of the image library's names, parameter defaults, type detection,
// encoder factory, colour formulas and small utilities.
#include "zorImgUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgIOStream.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

// The getters do not share one fallback: an encode type, compression or image type without a name
// gives "Unhandled", a parameter gives "Unknown parameter" and a photometric value gives
// "Unknown". Spacing counts too, as in the two blanks of "IOCA  ABIC".
TEST(zorImgUtilsTest, NamesOfEveryEnum)
{
    // The getters all run while this array is being filled, before the first comparison. The texts
    // they return must therefore stay valid side by side; one buffer reused by a getter would make
    // its earlier rows show its last name.
    struct Case {
        const char* got;
        const char* want;
    } cases[] = {
        {zorImgUtils::getEncodeTypeName(ZORIMG_ENCODETYPE_IOCA), "ICOA"},
        {zorImgUtils::getEncodeTypeName(ZORIMG_ENCODETYPE_IOCA_RL4), "ICOA RL4"},
        {zorImgUtils::getEncodeTypeName(ZORIMG_ENCODETYPE_IOCA_G3_MH), "ICOA G3MH"},
        {zorImgUtils::getEncodeTypeName(ZORIMG_ENCODETYPE_FLATE), "Flate"},
        {zorImgUtils::getEncodeTypeName(ZORIMG_ENC_G4), "TIFF G4"},
        {zorImgUtils::getEncodeTypeName(1), "Unhandled"},
        {zorImgUtils::getEncodeTypeName(17), "Unhandled"},
        {zorImgUtils::getEncodeTypeName(32), "Unhandled"},
        {zorImgUtils::getEncodeTypeName(-1), "Unhandled"},
        {zorImgUtils::getCompressionName(ZORIMG_COMPRESSION_IOCA_ABIC), "IOCA  ABIC"},
        {zorImgUtils::getCompressionName(ZORIMG_COMPRESSION_IOCA_OS2_COLOR), "IOCA  OS2 COLOR"},
        {zorImgUtils::getCompressionName(19), "Unhandled"},
        {zorImgUtils::getCompressionName(ZORIMG_COMPRESSION_JP2000), "JP2000"},
        {zorImgUtils::getCompressionName(37), "Unhandled"},
        {zorImgUtils::getParameterName(ZORIMG_PARAM_CREATOR), "Creator"},
        {zorImgUtils::getParameterName(ZORIMG_PARAM_TITLE), "Unknown parameter"},
        {zorImgUtils::getParameterName(ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS), "Write IOCA Image With Wrapper SFIs"},
        {zorImgUtils::getParameterName(ZORIMG_PARAM_RESIZE_HEIGHT), "Resize Height"},
        {zorImgUtils::getParameterName(ZORIMG_PARAM_PREDICTOR), "Unknown parameter"},
        {zorImgUtils::getResizeFilterName(18), "End"},
        {zorImgUtils::getResizeFilterName(ZORIMG_IPM_MITCHELL), "Mitchell"},
        {zorImgUtils::getResizeFilterName(-1), ""},
        {zorImgUtils::getFilterName(ZORIMG_IPM_NEAREST_NEIGHBOUR), "NEAREST_NEIGHBOUR"},
        {zorImgUtils::getTransparencyName(ZORIMG_TRANSPARENCY_NONE), "none"},
        {zorImgUtils::getTransparencyName(ZORIMG_TRANSPARENCY_ALPHA), "Alpha"},
        {zorImgUtils::getPhotometricName(7), "Unknown"},
        {zorImgUtils::getPhotometricName(32845), "LOGLUV"},
        {zorImgUtils::getColorSpaceName(ZORIMG_COLORSPACE_CMYK), "CMYK"},
        {zorImgUtils::getImageTypeName(ZORIMG_IMGTYPE_RAW), "Raw"},
        {zorImgUtils::getImageTypeName(ZORIMG_IMGTYPE_UNKNOWN), "Unhandled"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.want, c.got);
}

TEST(zorImgUtilsTest, ImageDescriptionDefaultsAndDecodeParameters)
{
    std::unique_ptr<_zorImgInfo> info(new _zorImgInfo());
    EXPECT_EQ(ZORIMG_IMGTYPE_UNKNOWN, info->Type);
    EXPECT_EQ(300, info->XResolution);
    EXPECT_EQ(300, info->YResolution);
    EXPECT_EQ(1, info->BitsPerPixel);
    EXPECT_EQ(1, info->SamplesPerPixel);
    EXPECT_EQ(1, info->FillOrder);
    EXPECT_EQ(1, info->RelativeResolution);
    // Offset 0 and colour index 0 are usable values, so these fields start at -1, where Width
    // starts at 0.
    EXPECT_EQ(-1, info->Predictor);
    EXPECT_EQ(-1, info->TileHorizontalOffset);
    EXPECT_EQ(-1, info->TileVerticalOffset);
    EXPECT_EQ(-1, info->TransparentColorIndex);
    EXPECT_EQ(0, info->Width);
    EXPECT_FALSE(info->Tiled);

    zorImgParamValue value;
    // Clears the whole value, because the assignment below sets just IntValue and the later zero
    // case should carry no leftover bytes.
    std::memset(&value, 0, sizeof value);
    value.IntValue = 2;
    info->addDecodeParm(ZORIMG_PARAM_COLUMNS, value);
    info->addDecodeParm(ZORIMG_PARAM_JPEG_QUALITY, value); // not a decode parameter
    // The next line dereferences the result, so a null has to end the test here.
    ASSERT_NE(nullptr, info->getDecodeParm(ZORIMG_PARAM_COLUMNS));
    EXPECT_EQ(2, info->getDecodeParm(ZORIMG_PARAM_COLUMNS)->IntValue);
    // The value handed over was 2, so this null comes from the parameter being refused, not from
    // the zero rule tested below.
    EXPECT_EQ(nullptr, info->getDecodeParm(ZORIMG_PARAM_JPEG_QUALITY));
    value.IntValue = 0; // a zero reads back as absent
    info->addDecodeParm(ZORIMG_PARAM_K, value);
    EXPECT_EQ(nullptr, info->getDecodeParm(ZORIMG_PARAM_K));
}

TEST(zorImgUtilsTest, ParameterDefaultsAndInformationTexts)
{
    std::vector<zorImgParamValue> table(ZORIMG_PARAM_COUNT);
    // A pattern other than zero lets the checks tell an entry that was never written from one that
    // was set to 0.
    std::memset(table.data(), 0x5A, table.size() * sizeof(zorImgParamValue));
    std::string longTitle(2000, 't');
    const char* texts[7] = {"(c) Velmora", nullptr, "Creator", nullptr, nullptr, nullptr, longTitle.c_str()};
    zorImgUtils::fillDefaultParamValue(table.data(), texts);
    EXPECT_EQ(50, table[ZORIMG_PARAM_JPEG_QUALITY].IntValue);
    EXPECT_EQ(-1, table[ZORIMG_PARAM_ZLIB_COMPRESSION_LEVEL].IntValue);
    EXPECT_EQ(8, table[ZORIMG_PARAM_ZLIB_COMPRESSION_METHOD].ByteValue);
    EXPECT_EQ(4, table[ZORIMG_PARAM_DITHER_METHOD].ByteValue);
    EXPECT_EQ(ZORIMG_IPM_MITCHELL, table[ZORIMG_PARAM_RESIZE_FILTER].IntValue);
    EXPECT_EQ(-1, table[ZORIMG_PARAM_TRANSPARENT_COLOR_INDEX].LongValue);
    EXPECT_STREQ("(c) Velmora", table[ZORIMG_PARAM_COPYRIGHT].StringValue);
    EXPECT_EQ(0x5A, table[ZORIMG_PARAM_PRODUCER].ByteValue); // no text: unchanged
    // The title of 2000 characters is cut to 1023, which with the terminating zero makes 1024
    // bytes.
    EXPECT_EQ(1023u, std::strlen(table[ZORIMG_PARAM_TITLE].StringValue));
    EXPECT_EQ(0x5A, table[ZORIMG_PARAM_PREDICTOR].ByteValue); // no default
}

TEST(zorImgUtilsTest, DetectsTheTypeFromTheFirstBytes)
{
    // Pads a signature with zeros to a given size, so that a row can test the minimum length apart
    // from the first bytes: the same DIB head counts at 40 bytes and not at 39.
    auto with = [](Bytes head, size_t size) {
        head.resize(size, 0);
        return head;
    };
    // Many rows come in pairs on either side of a limit. For IOCA the second byte is the length of
    // a name to skip: in "IOCA named" it is 2, so 0x91 is expected at offset 2 + 2 = 4. With
    // length 4 in a block of 7 bytes, 0x91 at offset 6 is the last byte and what should follow it
    // is gone, so the type is unknown. A single 0x0A is enough for PCX, which is why it wins over
    // DIB.
    struct Case {
        const char* what;
        Bytes data;
        ZORIMG_IMGTYPE type;
    } cases[] = {
        {"TIFF II", {0x49, 0x49, 0x2A, 0x00}, ZORIMG_IMGTYPE_TIFF},
        {"TIFF MM", {0x4D, 0x4D, 0x00, 0x2A}, ZORIMG_IMGTYPE_TIFF},
        {"BigTIFF II", {0x49, 0x49, 0x2B, 0x00}, ZORIMG_IMGTYPE_TIFF},
        {"BigTIFF MM", {0x4D, 0x4D, 0x00, 0x2B}, ZORIMG_IMGTYPE_TIFF},
        {"TIFF cut", {0x49, 0x49, 0x2A}, ZORIMG_IMGTYPE_UNKNOWN},
        {"JPEG", {0xFF, 0xD8, 0xFF, 0xE0}, ZORIMG_IMGTYPE_JPEG},
        {"JPEG cut", {0xFF, 0xD8}, ZORIMG_IMGTYPE_UNKNOWN},
        {"IOCA", {0x70, 0x00, 0x91, 0x01, 0xFF}, ZORIMG_IMGTYPE_IOCA},
        {"IOCA named", {0x70, 0x02, 0xC1, 0xC2, 0x91, 0x01, 0xFF}, ZORIMG_IMGTYPE_IOCA},
        {"IOCA name too long", {0x70, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x91, 0x01, 0xFF}, ZORIMG_IMGTYPE_UNKNOWN},
        {"IOCA content past the end", {0x70, 0x04, 0x00, 0x00, 0x00, 0x00, 0x91}, ZORIMG_IMGTYPE_UNKNOWN},
        {"DIB", with({0x28, 0x00, 0x00, 0x00}, 40), ZORIMG_IMGTYPE_DIB},
        {"DIB of 39 bytes", with({0x28, 0x00, 0x00, 0x00}, 39), ZORIMG_IMGTYPE_UNKNOWN},
        {"PCX before DIB", with({0x0A, 0x00, 0x00, 0x00}, 40), ZORIMG_IMGTYPE_PCX},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a'}, ZORIMG_IMGTYPE_GIF},
        {"gif lower case", {'g', 'i', 'f', '8', '9', 'a'}, ZORIMG_IMGTYPE_UNKNOWN},
        {"BMP", with({'B', 'M'}, 14), ZORIMG_IMGTYPE_BMP},
        {"OS/2 pointer", with({'P', 'T'}, 14), ZORIMG_IMGTYPE_BMP},
        {"BM in 10 bytes", with({'B', 'M'}, 10), ZORIMG_IMGTYPE_UNKNOWN},
        {"PCX one byte", {0x0A}, ZORIMG_IMGTYPE_PCX},
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ZORIMG_IMGTYPE_PNG},
        {"png lower case", {0x89, 'p', 'n', 'g', 0x0D, 0x0A, 0x1A, 0x0A}, ZORIMG_IMGTYPE_PNG},
        {"PNG cut", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}, ZORIMG_IMGTYPE_UNKNOWN},
        {"one byte", {0x70}, ZORIMG_IMGTYPE_UNKNOWN},
    };
    for (const Case& c : cases) {
        // An exact-size heap copy, so a read past the end shows (ASan).
        std::unique_ptr<unsigned char[]> exact(new unsigned char[c.data.size()]);
        std::memcpy(exact.get(), c.data.data(), c.data.size());
        EXPECT_EQ(c.type, zorImgUtils::getImageType(exact.get(), c.data.size())) << c.what;
    }
    // The length claims 4 bytes, so the pointer itself has to be checked before anything is read.
    EXPECT_EQ(ZORIMG_IMGTYPE_UNKNOWN, zorImgUtils::getImageType(nullptr, 4));
}

// Adds nothing to vmrTempDirTest; it gives the tests that need real files their own suite name,
// with dir and path() from the base.
class zorImgUtilsFileTest : public vmrTempDirTest {};

// Unlike the memory overload, which answers UNKNOWN, the path overload throws a zorImgException
// pointer when it cannot read. imgThrown catches it, and imgMessageOf copies the text and deletes
// the exception.
TEST_F(zorImgUtilsFileTest, DetectsFilesAndFailsWithNumberedMessages)
{
    struct Case {
        const char* name;
        ZORIMG_IMGTYPE type;
    } cases[] = {
        {"tiny.jpg", ZORIMG_IMGTYPE_JPEG}, {"tiny-mm.tif", ZORIMG_IMGTYPE_TIFF}, {"tiny.png", ZORIMG_IMGTYPE_PNG},
        {"tiny.gif", ZORIMG_IMGTYPE_GIF},  {"tiny.bmp", ZORIMG_IMGTYPE_BMP},     {"tiny.pcx", ZORIMG_IMGTYPE_PCX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, zorImgUtils::getImageType(imgDataPath(c.name).c_str())) << c.name;

    ASSERT_TRUE(vmrWriteFile(path("empty"), {}));
    std::string empty = imgMessageOf(imgThrown([&] { zorImgUtils::getImageType(path("empty").c_str()); }));
    // Position 0 means the message starts with this text; what follows it is left open and shown
    // on failure.
    EXPECT_EQ(0u, empty.find("ZIL007: Error while reading file (" + path("empty") + ")")) << empty;
    // A directory can be opened for reading but not read, so it gives the read error ZIL007 and
    // not the open error ZIL018.
    std::string folder = imgMessageOf(imgThrown([&] { zorImgUtils::getImageType(dir); }));
    EXPECT_EQ(0u, folder.find("ZIL007: ")) << folder;
    // Here the whole message is compared, including the system's error number 2 (ENOENT) and its
    // text, so the check depends on the platform's English wording.
    std::string missing = imgMessageOf(imgThrown([&] { zorImgUtils::getImageType(path("missing").c_str()); }));
    EXPECT_EQ("ZIL018: Error while opening file (" + path("missing") + "). Rc:2 Msg:No such file or directory",
              missing);
    // The argument 3 is an int and so picks the file descriptor overload, which is expected to
    // throw; the test opens no such descriptor.
    EXPECT_EQ("ZIL026: getImageType( int iFileDescPar) not implemented for zorImgUtils",
              imgMessageOf(imgThrown([] { zorImgUtils::getImageType(3); })));
}

TEST(zorImgUtilsTest, EncoderFactoryReportsTypesWithoutEncoder)
{
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    // The compression name inside the message is the one getEncodeTypeName gives, so a change to
    // those names changes these texts as well. Type 1 has no name and shows up as "Unhandled".
    EXPECT_EQ("ZIL050: ICOA RL4 compression is not supported",
              imgMessageOf(imgThrown([&] { zorImgUtils::getEncoder(ZORIMG_ENCODETYPE_IOCA_RL4, &stream); })));
    EXPECT_EQ("ZIL050: Unhandled compression is not supported",
              imgMessageOf(imgThrown([&] { zorImgUtils::getEncoder(1, &stream); })));
}

TEST(zorImgUtilsTest, ColourFormulas)
{
    // Takes ints to keep the casts out of the checks, and returns ints so that a failure prints
    // numbers instead of characters.
    auto rgb = [](int c, int m, int y, int k) {
        unsigned char r, g, b;
        zorImgUtils::cmyk2rgb(static_cast<unsigned char>(c), static_cast<unsigned char>(m),
                              static_cast<unsigned char>(y), static_cast<unsigned char>(k), &r, &g, &b);
        return std::vector<int>{r, g, b};
    };
    // The extra parentheses are needed: without them the preprocessor would split the braced list
    // at its commas into several macro arguments.
    EXPECT_EQ((std::vector<int>{255, 255, 255}), rgb(0, 0, 0, 0));
    // Full black ink gives black whatever the other inks are.
    EXPECT_EQ((std::vector<int>{0, 0, 0}), rgb(10, 200, 0, 255));
    EXPECT_EQ((std::vector<int>{0, 255, 255}), rgb(255, 0, 0, 0));
    // Packed: C in the top byte, K in the low one; red comes back in the low byte.
    EXPECT_EQ(0x00FFFFL, zorImgUtils::cmyk2rgb(0x0000FF00L));

    auto gray = [](int r, int g, int b) {
        unsigned char v;
        zorImgUtils::rgb2gs(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                            static_cast<unsigned char>(b), &v);
        return static_cast<int>(v);
    };
    // The wanted values fit the usual luma weights: 0.299 * 255 = 76.2 gives 76 here, and 0.587 *
    // 255 = 149.7 gives 150 for the packed green below, so the result is rounded and not cut off.
    EXPECT_EQ(76, gray(255, 0, 0));
    EXPECT_EQ(255, gray(255, 255, 255));
    // Green sits in the middle byte, so this check holds whichever end of the packed value carries
    // red.
    EXPECT_EQ(150, zorImgUtils::rgb2gs(0x00FF00L));

    auto cmykGray = [](int c, int m, int y, int k) {
        unsigned char v;
        zorImgUtils::cmyk2gs(static_cast<unsigned char>(c), static_cast<unsigned char>(m),
                             static_cast<unsigned char>(y), static_cast<unsigned char>(k), &v);
        return static_cast<int>(v);
    };
    EXPECT_EQ(255, cmykGray(0, 0, 0, 0));
    // Full cyan, magenta and yellow reach black without any black ink, just as black ink alone
    // does in the next check.
    EXPECT_EQ(0, cmykGray(255, 255, 255, 0));
    EXPECT_EQ(0, cmykGray(0, 0, 0, 255));
    // With no colour ink the grey is what black leaves over: 255 - 76 = 179.
    EXPECT_EQ(179, cmykGray(0, 0, 0, 76));
}

TEST(zorImgUtilsTest, RoundingBytesAndEbcdic)
{
    // Positive numbers go to the nearest integer with halves upward, but -2.3 and -2.7 both give
    // -3. Callers must not expect negative input to be rounded to the nearest integer.
    struct Case {
        float x;
        int want;
    } cases[] = {{2.5f, 3}, {2.49f, 2}, {-2.7f, -3}, {-2.3f, -3}, {0.0f, 0}, {299.99f, 300}};
    for (const Case& c : cases)
        EXPECT_EQ(c.want, zorImgUtils::roundOff(c.x)) << c.x;

    EXPECT_EQ(0x80, zorImgUtils::reverseByte(0x01));
    // The order of the bits is mirrored: 0x34 is 0011 0100, which read backwards is 0010 1100, or
    // 0x2C.
    EXPECT_EQ(0x2C, zorImgUtils::reverseByte(0x34));
    unsigned char data[] = {0x00, 0xF0};
    // Works in place and returns the number of bytes. The 0x00 that becomes 0xFF shows that bits
    // are complemented; for 0xF0 alone, mirroring would give the same 0x0F.
    EXPECT_EQ(2ul, zorImgUtils::inverseBytes(data, 2));
    EXPECT_EQ(0xFF, data[0]);
    EXPECT_EQ(0x0F, data[1]);

    // The hex escape ends before z, which is no hex digit, so the text holds seven characters.
    // Among them 0x80 lies outside ASCII and is expected as 0xFF.
    const unsigned char text[] = "A[]^\n\x80z";
    std::unique_ptr<unsigned char[]> ebcdic(zorImgUtils::asciiToEBCDIC(text));
    const unsigned char want[] = {0xC1, 0xAD, 0xBD, 0x5F, 0x15, 0xFF, 0xA9};
    // Compares the seven converted characters and says nothing about a terminator behind them.
    EXPECT_EQ(0, std::memcmp(want, ebcdic.get(), sizeof want));
    EXPECT_EQ(nullptr, zorImgUtils::asciiToEBCDIC(reinterpret_cast<const unsigned char*>("")));
}

TEST(zorImgUtilsTest, DescriptionOfABitmapHeader)
{
    // Zeroed first, so the fields not set below, such as the number of colours used, are 0 and the
    // colour count has to come from the bit depth.
    tagBITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = 17;
    header.biHeight = 3;
    header.biBitCount = 24;
    header.biXPelsPerMeter = 11811;
    header.biYPelsPerMeter = 2835;
    std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(&header));
    EXPECT_EQ(ZORIMG_IMGTYPE_DIB, info->Type);
    EXPECT_EQ(17, info->Width);
    EXPECT_EQ(3, info->SamplesPerPixel);
    EXPECT_EQ(8, info->BitsPerSample);
    // The header stores pixels per metre and the description pixels per inch: 11811 * 0.0254 =
    // 299.9994, which must be rounded to 300, and 2835 * 0.0254 = 72.009 gives 72.
    EXPECT_EQ(300, info->XResolution);
    EXPECT_EQ(72, info->YResolution);
    EXPECT_EQ(0, info->ColorCount);
    header.biBitCount = 4;
    // The second description replaces and frees the first. At 4 bits a pel is a single sample with
    // 2^4 = 16 colours, whereas 24 bits are split into three samples and have no colour table.
    info.reset(zorImgUtils::getImgInfo(&header));
    EXPECT_EQ(4, info->BitsPerSample);
    EXPECT_EQ(1, info->SamplesPerPixel);
    EXPECT_EQ(16, info->ColorCount);
}

TEST(zorImgUtilsTest, TextHelpers)
{
    // Values are counted from 1, so 0 gives null just as a number past the last value does. An
    // empty value between two separators is null too, a line starting with a semicolon has no
    // values, and the newline is not part of the last value.
    struct Value {
        const char* line;
        int n;
        const char* want;
    } values[] = {
        {"key=a,b,c", 2, "b"}, {"key=a,b,c", 1, "a"}, {"key=a,b,c\n", 3, "c"}, {"key=a,,c", 2, nullptr},
        {"key=a,b,c", 4, nullptr}, {"key=a", 0, nullptr}, {";key=a", 1, nullptr}, {"", 1, nullptr},
    };
    for (const Value& v : values) {
        // Each result is an array the caller must free; a null result is fine for the unique_ptr.
        std::unique_ptr<char[]> got(zorImgUtils::fetchValue(v.line, v.n, ','));
        if (v.want == nullptr)
            EXPECT_EQ(nullptr, got.get()) << v.line << " " << v.n;
        else
            EXPECT_STREQ(v.want, got.get()) << v.line << " " << v.n;
    }

    char line[] = "  Name = value ";
    // Both the blanks around the key and its case are ignored.
    EXPECT_TRUE(zorImgUtils::isKeyFound(line, "NAME"));
    std::unique_ptr<char[]> mutated(zorImgUtils::setMutator(nullptr, "\"quoted\"", 2));
    EXPECT_STREQ("quoted", mutated.get());
    // release() hands the old text over to setMutator. Had the unique_ptr kept it, reset would
    // delete it after the call had already taken it over.
    mutated.reset(zorImgUtils::setMutator(mutated.release(), "\"\"", 2));
    EXPECT_STREQ("", mutated.get());
    std::unique_ptr<char[]> bare(zorImgUtils::removeDelimiters("'x'", '\''));
    EXPECT_STREQ("x", bare.get());
    bare.reset(zorImgUtils::removeDelimiters("'", '\''));
    EXPECT_STREQ("", bare.get());
    // Positions count from 0 and the end is included, so 1 to 3 picks three characters. An end
    // before the start, as in the check below, gives null.
    bare.reset(zorImgUtils::subStringByPos("abcdef", 1, 3));
    EXPECT_STREQ("bcd", bare.get());
    EXPECT_EQ(nullptr, zorImgUtils::subStringByPos("abc", 2, 1));
    // Just the last four digits, 16 bits, survive: the leading 1 of 12345 is lost.
    EXPECT_EQ(0x2345, zorImgUtils::strToHex("12345"));
    EXPECT_EQ(0xBEEF, zorImgUtils::strToHex("beef"));
    EXPECT_TRUE(zorImgUtils::isInt("0042"));
    EXPECT_FALSE(zorImgUtils::isInt("4.2"));
    EXPECT_TRUE(zorImgUtils::isFloat("-4.2"));
    // With false the extension goes as well as the folders.
    std::unique_ptr<char[]> name(zorImgUtils::getFileNameOnly("/a/b/page.tif", false));
    EXPECT_STREQ("page", name.get());
}

TEST_F(zorImgUtilsFileTest, SectionsFilesAndTemporaryNames)
{
    std::string ini = "; comment\n[Other]\nx=1\n  [ Images ]\n[images]\nkey=v\n";
    ASSERT_TRUE(vmrWriteFile(path("a.ini"), Bytes(ini.begin(), ini.end())));
    FILE* f = std::fopen(path("a.ini").c_str(), "r");
    // The calls below use the stream, so the test cannot go on without it.
    ASSERT_NE(nullptr, f);
    // No heading in the text is written in capitals, so finding one shows that case is ignored.
    // The call leaves the stream behind the heading, ready for readLine.
    EXPECT_TRUE(zorImgUtils::goToSection("IMAGES", f));
    char buffer[64];
    // The newline stays in the returned line; the end of the file is reported by null in the next
    // check.
    EXPECT_STREQ("key=v\n", zorImgUtils::readLine(f, buffer, sizeof buffer, true));
    EXPECT_EQ(nullptr, zorImgUtils::readLine(f, buffer, sizeof buffer, true));
    EXPECT_STREQ("", buffer);
    EXPECT_FALSE(zorImgUtils::goToSection("Missing", f));
    std::fclose(f);

    unsigned char* data = nullptr;
    unsigned long length = 0;
    const unsigned char bytes[] = {1, 2, 3};
    // These two report 1 for success and -1 for failure instead of throwing, as getImageType does
    // for a path.
    EXPECT_EQ(1, zorImgUtils::writeFile(path("b.bin").c_str(), bytes, 3));
    EXPECT_EQ(1, zorImgUtils::readFile(path("b.bin").c_str(), &data, &length));
    // Takes the array over before data is passed to readFile again, so that it is freed whatever
    // that call does to the pointer.
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ(3ul, length);
    EXPECT_EQ(-1, zorImgUtils::readFile(path("none").c_str(), &data, &length));
    // The parent folders do not exist and writeFile is not expected to create them.
    EXPECT_EQ(-1, zorImgUtils::writeFile((path("no/such/dir")).c_str(), bytes, 3));

    // Temporary names are files made for the caller alone.
    setenv("TMP", dir, 1);
    char name[4096];
    ASSERT_NE(nullptr, zorImgUtils::getUniqueTempFileName(name, sizeof name));
    EXPECT_EQ(0, std::strncmp(name, dir, std::strlen(dir)));
    struct stat st;
    // stat succeeds only if the file already exists when the name is returned.
    ASSERT_EQ(0, stat(name, &st));
    // The mask drops the file type bits from st_mode; what remains must be read and write for the
    // owner alone.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    char small[8];
    // A path that does not fit the caller's buffer gives null, not a shortened name.
    EXPECT_EQ(nullptr, zorImgUtils::getUniqueTempFileName(small, sizeof small));
    std::unique_ptr<char[]> temp(zorImgUtils::getSystemTempPath());
    EXPECT_EQ(std::string(dir) + "/", temp.get());
    // The environment belongs to the whole process, so TMP must not stay set to this test's folder
    // for the tests that follow.
    unsetenv("TMP");
}

// Callers give a name and get a path inside one folder that getDebugFilePath makes. Folders in the
// name are dropped, so "../../etc/strip2.tif" ends up beside strip.tif.
TEST(zorImgUtilsTest, DebugFilesGoToAPrivateFolder)
{
    std::unique_ptr<char[]> first(zorImgUtils::getDebugFilePath("strip.tif"));
    std::unique_ptr<char[]> escaped(zorImgUtils::getDebugFilePath("../../etc/strip2.tif"));
    ASSERT_NE(nullptr, first.get());
    ASSERT_NE(nullptr, escaped.get());
    std::string a = first.get(), b = escaped.get();
    std::string folder = a.substr(0, a.rfind('/'));
    EXPECT_EQ(folder + "/strip.tif", a);
    EXPECT_EQ(folder + "/strip2.tif", b);
    struct stat st;
    ASSERT_EQ(0, stat(folder.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 0777);
    // Once folders are dropped, ".." leaves no usable file name, so there is no path to return.
    EXPECT_EQ(nullptr, zorImgUtils::getDebugFilePath(".."));
    // rmdir removes a folder only while it is empty, which holds here because the test asked for
    // names and wrote no files.
    rmdir(folder.c_str());
}

namespace {
// What the header of a sample file must yield. Bits per pixel are not listed, since the test
// derives them as bitsPerSample * samples.
struct HeaderCase {
    const char* name;
    ZORIMG_IMGTYPE type;
    int width, height, bitsPerSample, samples;
};

// A file that cannot be opened gives an empty vector, so callers check for that before using the
// bytes.
Bytes fileBytes(const std::string& path)
{
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    // Must be an int: in a char, the byte 0xFF could not be told from EOF and would end the loop
    // early.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
}

// Puts a description into one line as type, width x height, bits * samples = bits per pixel, for
// example "10 256x2 16*3=48", so that one comparison covers six fields and a failure shows them
// together. A null description reads "none".
std::string describe(const _zorImgInfo* info)
{
    if (info == nullptr)
        return "none";
    return std::to_string(info->Type) + " " + std::to_string(info->Width) + "x" + std::to_string(info->Height) +
           " " + std::to_string(info->BitsPerSample) + "*" + std::to_string(info->SamplesPerPixel) + "=" +
           std::to_string(info->BitsPerPixel);
}

// Goes through the memory overload of readHeaderInfo and frees the description it returns once the
// text is made.
std::string probe(const Bytes& b)
{
    std::unique_ptr<_zorImgInfo> info(zorImgUtils::readHeaderInfo(b.data(), b.size()));
    return describe(info.get());
}
} // namespace

TEST(zorImgUtilsTest, HeaderProbeOfEachPictureKindFromMemoryAndFile)
{
    const HeaderCase cases[] = {
        {"tiny.jpg", ZORIMG_IMGTYPE_JPEG, 4, 4, 8, 3},      {"grey32x16.jpg", ZORIMG_IMGTYPE_JPEG, 32, 16, 8, 1},
        {"progressive.jpg", ZORIMG_IMGTYPE_JPEG, 23, 42, 8, 3}, {"tiny.tif", ZORIMG_IMGTYPE_TIFF, 4, 4, 8, 3},
        {"tiny-mm.tif", ZORIMG_IMGTYPE_TIFF, 4, 4, 8, 3},   {"g4.tif", ZORIMG_IMGTYPE_TIFF, 64, 8, 1, 1},
        {"tiny.png", ZORIMG_IMGTYPE_PNG, 4, 4, 1, 1},       {"tiny.gif", ZORIMG_IMGTYPE_GIF, 4, 4, 1, 1},
        {"tiny.bmp", ZORIMG_IMGTYPE_BMP, 4, 4, 8, 3},       {"tiny.pcx", ZORIMG_IMGTYPE_PCX, 4, 4, 8, 3},
    };
    for (const HeaderCase& c : cases) {
        // Must match the layout of describe character by character; tiny.bmp, for instance, ends
        // in "4x4 8*3=24".
        std::string want = std::to_string(c.type) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                           " " + std::to_string(c.bitsPerSample) + "*" + std::to_string(c.samples) + "=" +
                           std::to_string(c.bitsPerSample * c.samples);
        Bytes bytes = fileBytes(imgDataPath(c.name));
        // Without this check a missing sample would skip the loop over cut files, which has
        // nothing to cut then.
        ASSERT_FALSE(bytes.empty()) << c.name;
        EXPECT_EQ(want, probe(bytes)) << c.name;
        std::unique_ptr<_zorImgInfo> fromFile(zorImgUtils::readHeaderInfo(imgDataPath(c.name).c_str()));
        EXPECT_EQ(want, describe(fromFile.get())) << c.name;
        // A cut file gives either nothing or what the whole header gives,
        // never a description read past the end.
        for (size_t n = 0; n < bytes.size(); ++n) {
            // Tries each length from 0 to one byte short of the whole, each in a vector of its own
            // so that reading past the cut leaves its storage. The copying grows with the square
            // of the file size, so sample files should stay small.
            Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            std::string got = probe(cut);
            EXPECT_TRUE(got == "none" || got == want) << c.name << " cut at " << n << ": " << got;
        }
    }
    // The compression is not part of the text describe makes, so it needs a check of its own.
    std::unique_ptr<_zorImgInfo> g4(zorImgUtils::readHeaderInfo(imgDataPath("g4.tif").c_str()));
    ASSERT_NE(nullptr, g4);
    EXPECT_EQ(ZORIMG_COMPRESSION_G4, g4->Compression);
}

TEST(zorImgUtilsTest, HeaderProbeOfBuiltHeadersAndDamagedOnes)
{
    const Bytes pngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Builds the signature and an IHDR chunk of 256 x 2 pels, big-endian as PNG requires. The data
    // stops after the 13 header bytes, without a checksum or any further chunk, so the probe must
    // manage with that much.
    auto png = [&](unsigned char depth, unsigned char colourType) {
        Bytes b = pngSignature;
        Bytes ihdr = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 1, 0, 0, 0, 0, 2, depth, colourType, 0, 0, 0};
        b.insert(b.end(), ihdr.begin(), ihdr.end());
        return b;
    };
    // Little-endian BigTIFF: header, then one directory of four entries.
    Bytes bigTiff = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    // Appends one 20-byte entry: tag, type 3 (SHORT), an 8-byte count and 8 bytes of value. Up to
    // four SHORTs fit in those bytes, so the four sample depths of tag 258 need no offset. The
    // entry count in the directory is not updated here.
    auto entry = [&bigTiff](uint16_t tag, uint64_t count, uint16_t value) {
        Bytes e = {static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8), 3, 0};
        for (int i = 0; i < 8; ++i)
            e.push_back(static_cast<unsigned char>(count >> (8 * i)));
        Bytes v(8, 0);
        for (uint64_t i = 0; i < count && i < 4; ++i)
            v[2 * i] = static_cast<unsigned char>(value);
        e.insert(e.end(), v.begin(), v.end());
        bigTiff.insert(bigTiff.end(), e.begin(), e.end());
    };
    entry(256, 1, 7);
    entry(257, 1, 5);
    entry(258, 4, 8);
    entry(277, 1, 4);
    // Copied before the alpha entry is added, so these four samples include no extra one and are
    // all reported, while the other picture has 4 - 1 = 3 colour samples.
    Bytes cmykTiff = bigTiff;
    entry(338, 1, 2); // one extra (alpha) sample
    // The directory begins at offset 16 with its entry count, which has to go from 4 to 5 for the
    // entry just added. The copy above keeps its 4.
    bigTiff[16] = 5;
    // GIF without a global colour table: an extension, then an image with a
    // local table of 256 entries.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x00, 0, 0, 0x21, 0xF9, 4, 1, 0, 0, 0, 0,
                 0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x87};
    // A 14-byte file header and the 12-byte OS/2 header, which stores width and height as 16-bit
    // numbers; together they make the 26 given as the place of the pels.
    Bytes os2 = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0, 0, 6, 0, 3, 0, 1, 0, 4, 0};
    // The height of -2 marks rows stored top-down and must be reported as 2. The table is 256 * 4
    // = 1024 bytes, and two rows of 2 pels padded to 4 bytes make 8.
    Bytes dib = imgDIBBlock(2, -2, 8, Bytes(1024, 0), Bytes(8, 0));
    // A complete frame header follows the scan marker, so the probe must stop at the scan to find
    // nothing.
    Bytes sosFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0};
    // The directory offset is 0xFFFF in a file of 8 bytes.
    Bytes tiffPastEnd = {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0};
    Bytes pcxVersion1 = fileBytes(imgDataPath("tiny.pcx"));
    // Guards the write to byte 1, the version, in the next line.
    ASSERT_GT(pcxVersion1.size(), 2u);
    pcxVersion1[1] = 1;
    // The wanted texts have the layout of describe. Alpha is left out of the sample count, so a
    // 16-bit RGBA PNG counts as 16*3=48.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string want;
    } cases[] = {
        {"PNG RGBA 16 bits", png(16, 6), "10 256x2 16*3=48"},
        {"PNG grey 8 bits", png(8, 0), "10 256x2 8*1=8"},
        {"PNG bit depth 3", png(3, 0), "none"},
        {"PNG colour type 5", png(8, 5), "none"},
        {"BigTIFF RGB with alpha", bigTiff, "3 7x5 8*3=24"},
        {"BigTIFF CMYK", cmykTiff, "3 7x5 8*4=32"},
        {"GIF with a local table only", gif, "13 3x2 8*1=8"},
        {"OS/2 bitmap", os2, "6 6x3 4*1=4"},
        {"bare DIB stored top-down", dib, "5 2x2 8*1=8"},
        {"JPEG scan before any frame", sosFirst, "none"},
        {"TIFF directory past the end", tiffPastEnd, "none"},
        {"PCX version 1", pcxVersion1, "none"},
        {"TrueType font", {0, 1, 0, 0, 0, 0x0C, 0x80, 0, 3, 0, 0x40, 0x4F, 0x53, 0x2F, 0x32}, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, probe(c.bytes)) << c.what;
    EXPECT_EQ(nullptr, zorImgUtils::readHeaderInfo(nullptr, 10));
    // The pointer is valid here and the length is 0, the reverse of the check above.
    EXPECT_EQ(nullptr, zorImgUtils::readHeaderInfo(png(8, 0).data(), 0));
    // The cast is needed to choose the path overload for a null.
    EXPECT_EQ(nullptr, zorImgUtils::readHeaderInfo(static_cast<const char*>(nullptr)));
    // A file that cannot be opened gives null here, whereas getImageType throws ZIL018 for it.
    EXPECT_EQ(nullptr, zorImgUtils::readHeaderInfo(imgDataPath("missing.png").c_str()));
}
