// Tests of the image processor: construction, library state, parameters,
// decoding, one-shot encodes, best match, output processors and the
// transformations it offers.
#include "zorImgProcessor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgConverter.h"
#include "zorImgDecoder.h"
#include "zorImgRawDataDecoder.h"
#include "zorImgTIFFEncoder.h"
#include "zorImgIOStream.h"
#include "vmrPicture.h"
#include "zorImgTIFFTestSupport.h"
#include "zorImgTestSupport.h"
#include "zorImgUtils.h"
#include "zorModelRecords.h"

using Bytes = std::vector<unsigned char>;

namespace {
Bytes inflated(const unsigned char* data, unsigned long length)
{
    // The buffer holds 65536 bytes, which bounds what a test may unpack: a longer result makes
    // uncompress return Z_BUF_ERROR and the check below fails.
    Bytes out(1 << 16);
    // size goes in as the room in out and comes back as the number of bytes written, so out can be
    // cut to the real length afterwards.
    uLongf size = out.size();
    EXPECT_EQ(Z_OK, uncompress(out.data(), &size, data, length));
    out.resize(size);
    return out;
}

// Owns the array an encode hands out and frees it with delete[]. bytes() makes a copy, so its
// result stays valid after the record is gone.
struct Encoded {
    std::unique_ptr<unsigned char[]> data;
    unsigned long length = 0;
    Bytes bytes() const { return Bytes(data.get(), data.get() + length); }
};

Encoded encodeAs(zorImgProcessor& p, ZORIMG_ENCODETYPE type)
{
    // The raw pointer is needed because encode writes through an unsigned char**. It passes to the
    // record after encode has returned; when encode throws, the exception leaves this function and
    // the record is dropped with a null pointer.
    unsigned char* data = nullptr;
    Encoded e;
    p.encode(&data, &e.length, type);
    e.data.reset(data);
    return e;
}

// 17 x 3, 1 bit, black first; the bits past the width are white already.
Bytes sampleBlock()
{
    // A row of 17 pixels takes three bytes and is not padded to four, so three rows are nine
    // bytes. The last byte of a row holds one pixel and seven spare bits; 0xFF, 0x7F and 0xFF have
    // those seven set. The whole block is 40 header bytes, 8 table bytes and 9 row bytes, 57
    // together.
    return imgDIBBlock(17, 3, 1, imgBlackFirst(), {0xF0, 0x0F, 0xFF, 0x01, 0x02, 0x7F, 0xAA, 0x55, 0xFF});
}

// The record of raw pixel rows.
_zorImgInfo rawInfo(int width, int height, int bpp)
{
    // Sets just the fields that describe the rows. A test that needs a palette or a resolution
    // adds ColorCount, XResolution and YResolution to the returned record itself.
    _zorImgInfo info;
    info.Type = ZORIMG_IMGTYPE_RAW;
    info.Width = width;
    info.Height = height;
    info.BitsPerPixel = bpp;
    return info;
}

// Cuts off the 40-byte header and the colour table, so two blocks can be compared by their pixels
// even where their header fields differ. With a table of 8 bytes the 57-byte sample leaves 9.
Bytes rowsOf(const Bytes& block, size_t tableBytes)
{
    return Bytes(block.begin() + 40 + static_cast<long>(tableBytes), block.end());
}
} // namespace

// Gives a test a temporary directory and clears the library's static state afterwards. Title,
// logger and input resolutions belong to the class and not to one processor, so without the call
// in TearDown they would carry over into the next test.
class zorImgProcessorTest : public vmrTempDirTest {
protected:
    void TearDown() override
    {
        zorImgProcessor::finalizeLibrary();
        vmrTempDirTest::TearDown();
    }
};

TEST_F(zorImgProcessorTest, BitmapEncodesAsBlockAndDecodesBack)
{
    Bytes block = sampleBlock();
    zorImgProcessor p(block.data(), block.size());
    EXPECT_EQ(ZORIMG_IMGTYPE_DIB, p.getType());
    EXPECT_EQ(300, p.getInfo()->XResolution);
    EXPECT_EQ(300, p.getParameterAsInt(ZORIMG_PARAM_X_RESOLUTION));
    Encoded e = encodeAs(p, ZORIMG_ENCODETYPE_DIB);
    // 40 header bytes, two table entries of 4 bytes and 3 rows of 3 bytes give 57. The rows are
    // compared without the header and the table.
    EXPECT_EQ(57ul, e.length);
    EXPECT_EQ(rowsOf(block, 8), rowsOf(e.bytes(), 8));
    // The encoded block is a valid input again: a second processor reads it from memory and must
    // arrive at the nine row bytes that start at offset 48 of the source.
    zorImgProcessor back(e.data.get(), e.length);
    _zorImgDIB* dib = back.getDIBData();
    EXPECT_EQ(Bytes(block.begin() + 48, block.end()), Bytes(dib->Bits, dib->Bits + 9));

    // The same bytes that load from memory are refused as a file, because the bitmap decoder has
    // no constructor for file names. The write is asserted first, so the message cannot come from
    // a missing file.
    std::string file = path("x.dib");
    ASSERT_TRUE(vmrWriteFile(file, block));
    EXPECT_EQ("ZIL026: zorImgDIBDecoder(char *pcFileNamePar) not implemented for zorImgDIBDecoder",
              imgMessageOf(imgThrown([&] { zorImgProcessor q(file.c_str()); })));
}

TEST_F(zorImgProcessorTest, RawDataWithPaletteExpansion)
{
    _zorImgInfo info = rawInfo(12, 2, 1);
    info.ColorCount = 2;
    info.XResolution = info.YResolution = 200;
    // Two rows of 12 pixels at two bytes a row. 0x80 sets the first pixel of the first row to
    // index 1, and the pixels after it in that row have index 0.
    Bytes data = {0x80, 0x00, 0x00, 0x10};
    _zorRGBQuad table[2] = {{3, 2, 1, 0}, {6, 5, 4, 0}};
    zorImgProcessor p(&info, data.data(), data.size(), table);
    EXPECT_EQ(ZORIMG_IMGTYPE_UNKNOWN, p.getType());
    EXPECT_EQ(200, p.getParameterAsInt(ZORIMG_PARAM_Y_RESOLUTION));
    p.setParameter(ZORIMG_PARAM_DECODE_PALETTE_AS_RGB, 1);
    // The palette parameter has to be set before this call, which decodes the data. 12 pixels of 3
    // bytes in 2 rows make the 72 bytes checked below.
    _zorImgDIB* dib = p.getDIBData();
    EXPECT_EQ(24, dib->Header->biBitCount);
    EXPECT_EQ(72u, dib->Header->biSizeImage);
    // Pixel 0 has index 1, whose entry {6, 5, 4} comes out as 4, 5, 6; pixel 1 has index 0, and
    // {3, 2, 1} comes out as 1, 2, 3. The expansion thus writes the first three members of an
    // entry in reverse.
    EXPECT_EQ((Bytes{4, 5, 6, 1, 2, 3}), Bytes(dib->Bits, dib->Bits + 6));
    EXPECT_EQ("ZIL005: Image header information is null",
              imgMessageOf(imgThrown([&] { zorImgProcessor q(nullptr, data.data(), data.size(), nullptr); })));
}

namespace {
// A decoder whose rows ran out after the first.
class PartlyDecoded : public zorImgRawDataDecoder {
public:
    using zorImgRawDataDecoder::zorImgRawDataDecoder;
    // Decodes the full data first and then reports a partial result, so the bitmap exists with
    // three rows while the results claim one. This is the state in which the processor has to
    // correct the header.
    void decode(zorImgParamValue* params) override
    {
        zorImgRawDataDecoder::decode(params);
        _zorDecodeResults* results = new _zorDecodeResults();
        results->Status = 1;
        results->RowsDecoded = 1;
        std::snprintf(results->Message, sizeof results->Message, "Only 1 of 3 rows");
        setDecodeResults(results);
    }
};
} // namespace

TEST_F(zorImgProcessorTest, PartlyDecodedBitmapsAreRepaired)
{
    imgCaptureLogger log(1);
    _zorImgInfo info = rawInfo(5, 3, 8);
    // Five pixels of one byte in three rows, 15 bytes. After the repair the header must describe
    // one row: the height falls from 3 to 1 and the image size from 15 to 5.
    Bytes data(15, 7);
    zorImgProcessor p;
    // A default-constructed processor has no decoder, so the test can put in its own. It hands
    // over a bare pointer and does not delete it itself.
    p.setDecoder(new PartlyDecoded(&info, data.data(), data.size(), nullptr));
    _zorImgDIB* dib = p.getDIBData();
    EXPECT_EQ(1, dib->Header->biHeight);
    EXPECT_EQ(5u, dib->Header->biSizeImage);
    EXPECT_NE(std::string::npos, log.all().find("Only 1 of 3 rows"));
}

namespace {
// A decoder that holds its pixels as two bands.
class TwoBands : public zorImgRawDataDecoder {
public:
    using zorImgRawDataDecoder::zorImgRawDataDecoder;
    // Fills the record the caller passes in and keeps no pointer to the arrays. The lengths 3 and
    // 1 differ on purpose, so a mix-up of the bands or their lengths shows in the comparison.
    void getEncodedBandData(_zorImgBandData* bands) override
    {
        bands->bandCount = 2;
        bands->bands = new unsigned char*[2];
        bands->bandLengths = new int64_t[2]{3, 1};
        bands->bands[0] = new unsigned char[3]{1, 2, 3};
        bands->bands[1] = new unsigned char[1]{9};
    }
};
} // namespace

// The band record is the caller's; a decoder without bands frees it and
// passes its failure on, the page counted as read either way.
TEST_F(zorImgProcessorTest, ReadPageOfBands)
{
    imgCaptureLogger log(3);
    _zorImgInfo info = rawInfo(4, 1, 8);
    Bytes data(4, 7);
    zorImgProcessor p;
    p.setDecoder(new TwoBands(&info, data.data(), data.size(), nullptr));
    // One page is on offer before the read and none after it, which is how a caller's page loop
    // ends.
    EXPECT_TRUE(p.hasMorePages());
    _zorImgBandData* bands = nullptr;
    EXPECT_EQ(0, p.readPage(nullptr, &bands));
    ASSERT_NE(nullptr, bands);
    // The record was allocated inside readPage and now belongs to the test, so it is taken over
    // before the checks that follow.
    std::unique_ptr<_zorImgBandData> owned(bands);
    EXPECT_EQ(2, bands->bandCount);
    EXPECT_EQ((Bytes{1, 2, 3}), Bytes(bands->bands[0], bands->bands[0] + bands->bandLengths[0]));
    EXPECT_EQ((Bytes{9}), Bytes(bands->bands[1], bands->bands[1] + bands->bandLengths[1]));
    EXPECT_FALSE(p.hasMorePages());
    EXPECT_NE(std::string::npos, log.all().find("\t\tBand Count=>2"));

    // The same data with the plain raw decoder, which has no bands. The exception must reach the
    // caller and the caller's pointer must stay null. The page still counts as read, so a loop
    // over hasMorePages ends here as well.
    zorImgProcessor raw(&info, data.data(), data.size(), nullptr);
    _zorImgBandData* none = nullptr;
    EXPECT_EQ("ZIL026: getEncodedBandData not implemented for zorImgRawDataDecoder",
              imgMessageOf(imgThrown([&] { raw.readPage(nullptr, &none); })));
    EXPECT_EQ(nullptr, none);
    EXPECT_FALSE(raw.hasMorePages());
    // Without a decoder the call fails before any band is asked for, with a message of its own.
    zorImgProcessor empty;
    EXPECT_EQ("ZIL024:  Image decoder is null", imgMessageOf(imgThrown([&] { empty.readPage(nullptr, &none); })));
}

TEST_F(zorImgProcessorTest, ConstructorFailures)
{
    Bytes junk = {1, 2, 3, 4};
    // A constructor call is wrapped in a function so that imgThrown can run it and catch what it
    // throws. The casts on null pick the overload, since a bare nullptr would fit several pointer
    // constructors.
    struct Case {
        std::function<void()> build;
        const char* message;
    } cases[] = {
        {[] { zorImgProcessor p(static_cast<const char*>(nullptr)); }, "ZIL008: File name parameter is null or empty"},
        {[] { zorImgProcessor p(""); }, "ZIL008: File name parameter is null or empty"},
        {[] { zorImgProcessor p(nullptr, 5); },
         "ZIL012: Source image buffer is null or buffer length parameter is zero"},
        {[&] { zorImgProcessor p(junk.data(), junk.size()); }, "ZIL009: Unsupported image type "},
        {[] { zorImgProcessor p(3); }, "ZIL026: zorImgProcessor( int iFileDescPar) not implemented for zorImgProcessor"},
        {[] { zorImgProcessor p(static_cast<zorImgProcessor*>(nullptr)); },
         "ZIL026: zorImgProcessor( pmProcessorPar ) not implemented for zorImgProcessor"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, imgMessageOf(imgThrown(c.build)));
}

TEST_F(zorImgProcessorTest, ParametersAndLibraryState)
{
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    // This processor has an encoder on a stream but no decoder. Asking for image information
    // therefore throws, while the questions about pages and segments answer with false and 0.
    zorImgProcessor out(&stream, ZORIMG_ENCODETYPE_FLATE);
    EXPECT_EQ("ZIL024:  Image decoder is null", imgMessageOf(imgThrown([&] { out.getInfo(); })));
    EXPECT_FALSE(out.hasMorePages());
    EXPECT_EQ(0, out.getSegmentCount());

    // 51 lies above the valid parameter ids and -1 below them. Both are refused with the id in the
    // message, by the static setter as well as by a getter of one processor.
    zorImgException* e = imgThrown([] { zorImgProcessor::setGlobalParameter(static_cast<ZORIMG_PARAM>(51), 5); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(zorImgException::ZORIMG_SEVERITY_WARNING, e->getSeverity());
    EXPECT_EQ("ZIL013: Invalid compression parameter id: 51", imgMessageOf(e));
    EXPECT_EQ("ZIL013: Invalid compression parameter id: -1",
              imgMessageOf(imgThrown([&] { out.getParameterAsByte(static_cast<ZORIMG_PARAM>(-1)); })));

    std::string title(2000, 't');
    // A string parameter keeps at most 1023 characters: of the 2000 given here the rest is cut off
    // without an error.
    out.setParameter(ZORIMG_PARAM_TITLE, title.c_str());
    EXPECT_EQ(title.substr(0, 1023), out.getParameterAsString(ZORIMG_PARAM_TITLE));
    // A null string is ignored and does not clear the value, so the length is still 1023
    // afterwards.
    out.setParameter(ZORIMG_PARAM_TITLE, static_cast<const char*>(nullptr));
    EXPECT_EQ(1023u, std::strlen(out.getParameterAsString(ZORIMG_PARAM_TITLE)));
    zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_COPYRIGHT, "");
    EXPECT_STREQ("", zorImgProcessor::getGlobalParameterAsString(ZORIMG_PARAM_COPYRIGHT));

    EXPECT_STREQ("", zorImgProcessor::getTitle());
    zorImgProcessor::setTitle("Report");
    // Null leaves the library title as it was, in the same way as for a string parameter.
    zorImgProcessor::setTitle(nullptr);
    EXPECT_STREQ("Report", zorImgProcessor::getTitle());
    // The library title becomes the title parameter of a processor constructed after it was set.
    zorImgProcessor fresh;
    EXPECT_STREQ("Report", fresh.getParameterAsString(ZORIMG_PARAM_TITLE));

    zorImgProcessor::initializeLibrary();
    zorImgProcessor::setGlobalParameter(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR, 0);
    // A second initialization must not put the defaults back: the value 0 set between the two
    // calls is still there. Code that initializes the library again therefore keeps its global
    // settings.
    zorImgProcessor::initializeLibrary();
    EXPECT_EQ(0, zorImgProcessor::getGlobalParameterAsInt(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR));
    imgCaptureLogger log(1);
    // The library is given a pointer to this local array, and finalizeLibrary runs while the array
    // is still in scope.
    int list[2] = {200, 300};
    zorImgProcessor::setInputResolutionsRef(list);
    zorImgProcessor::setInputResolutionsCount(2);
    // Finalizing drops the logger and the title and sets the resolution count to -1, which differs
    // from an empty list's 0.
    zorImgProcessor::finalizeLibrary();
    EXPECT_EQ(nullptr, zorImgProcessor::getLogger());
    EXPECT_EQ(-1, zorImgProcessor::getInputResolutionsCount());
    EXPECT_STREQ("", zorImgProcessor::getTitle());
}

TEST_F(zorImgProcessorTest, TempPathAndVersionTexts)
{
    // The path is given in double quotes. The setter must strip them and add the closing slash, so
    // the result can be put in front of a file name.
    std::string quoted = "\"" + std::string(dir) + "\"";
    zorImgProcessor::setTempPath(quoted.c_str());
    EXPECT_EQ(std::string(dir) + "/", zorImgProcessor::getTempPath());
    // A directory that does not exist is not taken over. The getter may return null at this point,
    // and a std::string must not be compared with a null pointer, hence the fallback to an empty
    // text.
    zorImgProcessor::setTempPath(path("missing").c_str());
    EXPECT_NE(path("missing/"), zorImgProcessor::getTempPath() ? zorImgProcessor::getTempPath() : "");

    EXPECT_STREQ("1.14", zorImgProcessor::getVersionNr());
    EXPECT_NE(std::string::npos, std::string(zorImgProcessor::getVersion()).find(" Version 1.14 [Compiled on "));
    // The list is a new[] array that the caller frees.
    std::unique_ptr<char[]> list(zorImgProcessor::getSubComponentList());
    std::string text = list.get();
    std::vector<std::string> lines;
    // Splits at each newline, and text behind the last newline is not collected. The list
    // therefore has to end with a newline for its last component to be seen.
    for (size_t from = 0, nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    // The TIFF library's banner may run over several lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(0u, lines[0].find("    Velmora IOCA Decoding Library   : V"));
    EXPECT_EQ(0u, lines[1].find("    TIFF Library                    : LIBTIFF"));
    // The last two components are counted from the end, because the number of lines the TIFF
    // library takes before them can vary. The size check above keeps this index from wrapping
    // below zero.
    EXPECT_EQ("    JPEG Library                    : V6", lines[lines.size() - 2]);
    EXPECT_EQ(0u, lines.back().find("    CxImage Library                 : V"));
}

TEST_F(zorImgProcessorTest, PreprocessingWorksOnACopy)
{
    Bytes block = imgDIBBlock(3, 2, 8, imgGrayTable(), {1, 2, 3, 4, 5, 6});
    zorImgProcessor p(block.data(), block.size());
    // The cast selects the overload of setParameter that takes a byte.
    p.setParameter(ZORIMG_PARAM_FLIP_IMAGE, static_cast<unsigned char>(1));
    // Encoding twice shows that the flip is made on a copy. Were it made on the decoded bitmap,
    // the second encode would flip the rows back and the two results would differ.
    Encoded first = encodeAs(p, ZORIMG_ENCODETYPE_DIB);
    Encoded second = encodeAs(p, ZORIMG_ENCODETYPE_DIB);
    EXPECT_EQ(first.bytes(), second.bytes());
    // The pixels start at 1064, after 40 header bytes and 256 table entries of 4 bytes. The flip
    // swaps the rows 1, 2, 3 and 4, 5, 6, while the decoder's own bitmap, checked next, keeps
    // their order.
    EXPECT_EQ((Bytes{4, 5, 6, 1, 2, 3}), Bytes(first.data.get() + 1064, first.data.get() + 1070));
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6}), Bytes(p.getDIBData()->Bits, p.getDIBData()->Bits + 6));

    // Grey for Flate: 24-bit pixels compress as their grey values.
    Bytes rgb = imgDIBBlock(2, 1, 24, {}, {255, 0, 0, 128, 128, 128});
    zorImgProcessor c(rgb.data(), rgb.size());
    c.setParameter(ZORIMG_PARAM_COLOR_SPACE, 0);
    Encoded flate = encodeAs(c, ZORIMG_ENCODETYPE_FLATE);
    // The first byte of a pixel weighs as red: 0.299 x 255 is 76.2 and gives 76. Three times 128
    // gives 127, one below the input, so the test holds the exact integer result.
    EXPECT_EQ((Bytes{76, 127}), inflated(flate.data.get(), flate.length));
    unsigned char* data = nullptr;
    unsigned long length = 0;
    _zorImgInfo* info = nullptr;
    // This overload also returns a record of the encoded data. It describes the output and not the
    // source: 8 bits per pixel here, although the bitmap has 24. Both the data and the record are
    // the caller's to free.
    c.encode(&data, &length, &info, ZORIMG_ENCODETYPE_FLATE);
    std::unique_ptr<unsigned char[]> ownedData(data);
    std::unique_ptr<_zorImgInfo> ownedInfo(info);
    EXPECT_EQ(ZORIMG_COMPRESSION_ADOBE_DEFLATE, info->Compression);
    EXPECT_EQ(8, info->BitsPerPixel);
}

TEST_F(zorImgProcessorTest, FailedFileEncodeRemovesTheFile)
{
    Bytes block = sampleBlock();
    zorImgProcessor p(block.data(), block.size());
    // A bitmap whose header declares more rows than its block holds.
    Bytes header = imgDIBBlock(8, 8, 8, imgGrayTable(), {});
    // The header promises 8 x 8 pixels of one byte, 64 bytes, and the block ends after its table.
    // The encode finds this out when it reads the rows, and the file it was writing must be gone
    // afterwards.
    std::unique_ptr<_zorImgDIB> broken(imgDIB(header));
    std::string file = path("broken.zlib");
    EXPECT_EQ("ZIL055: Insufficient data read from \"\". ExpectedBytes=64 ReadBytes=0",
              imgMessageOf(imgThrown([&] { p.encode(file.c_str(), broken.get(), ZORIMG_ENCODETYPE_FLATE); })));
    EXPECT_FALSE(zorImgUtils::isFile(file.c_str()));

    // A type without an encoder never touches an existing file.
    std::string kept = path("kept.unknown");
    ASSERT_TRUE(vmrWriteFile(kept, {1, 2, 3}));
    EXPECT_EQ("ZIL050: Unknown compression is not supported",
              imgMessageOf(imgThrown([&] { p.encode(kept.c_str(), ZORIMG_ENCODETYPE_UNKNOWN); })));
    EXPECT_EQ(3u, vmrReadFile(kept).size());

    std::string good = path("good.dib");
    // The processor still works after two failed encodes, and the file holds the same 57 bytes as
    // an encode to memory.
    p.encode(good.c_str(), ZORIMG_ENCODETYPE_DIB);
    std::string written = vmrReadFile(good);
    EXPECT_EQ(57u, written.size());
    EXPECT_EQ(rowsOf(block, 8), rowsOf(Bytes(written.begin(), written.end()), 8));
}

TEST_F(zorImgProcessorTest, BestMatch)
{
    imgCaptureLogger log(1);
    Bytes block = sampleBlock();
    zorImgProcessor p(block.data(), block.size());
    // The candidate list is both input and output. A repeated type is overwritten with 32 and not
    // encoded again, so two Flate entries give one log line. A type that cannot hold the image is
    // skipped but stays in the list, and with no type left the choice is 32.
    struct Case {
        std::vector<ZORIMG_ENCODETYPE> candidates;
        int chosen;
        std::vector<ZORIMG_ENCODETYPE> after;
        int bmaLines;
    } cases[] = {
        {{ZORIMG_ENCODETYPE_FLATE, ZORIMG_ENCODETYPE_FLATE}, 30,
         {ZORIMG_ENCODETYPE_FLATE, static_cast<ZORIMG_ENCODETYPE>(32)}, 1},
        {{ZORIMG_ENCODETYPE_JPEG}, 32, {ZORIMG_ENCODETYPE_JPEG}, 0},
        {{ZORIMG_ENCODETYPE_DIB, ZORIMG_ENCODETYPE_FLATE}, 30, {ZORIMG_ENCODETYPE_DIB, ZORIMG_ENCODETYPE_FLATE}, 2},
    };
    // The reference is not const because encode may change the candidates, and the changed list is
    // what the case compares.
    for (Case& c : cases) {
        // The log is emptied so that the lines counted below belong to this case alone.
        log.lines.clear();
        ZORIMG_ENCODETYPE chosen = static_cast<ZORIMG_ENCODETYPE>(32);
        unsigned char* data = nullptr;
        // Starts at 99 so that the case without a usable type can show that the length is set to
        // 0.
        unsigned long length = 99;
        _zorImgInfo* info = nullptr;
        p.encode(&data, &length, c.candidates.data(), static_cast<int>(c.candidates.size()), &chosen, 0, &info);
        std::unique_ptr<unsigned char[]> ownedData(data);
        std::unique_ptr<_zorImgInfo> ownedInfo(info);
        EXPECT_EQ(c.chosen, chosen);
        EXPECT_EQ(c.after, c.candidates);
        int bma = 0;
        for (const std::string& line : log.lines)
            bma += line.compare(0, 11, "BMA: Encode") == 0;
        EXPECT_EQ(c.bmaLines, bma);
        if (c.chosen == 32) {
            EXPECT_EQ(nullptr, data);
            EXPECT_EQ(0ul, length);
            EXPECT_NE(std::string::npos, log.all().find("Warning! Encoding JPEG is not compatible for image bits per "
                                                        "pixel 1, Ignoring from best match algorithm .."));
        }
    }

    // Equal sizes keep the earlier: a 24-bit input's own rows stand for both
    // uncompressed candidates.
    Bytes rgb = imgDIBBlock(2, 1, 24, {}, {1, 2, 3, 4, 5, 6});
    zorImgProcessor q(rgb.data(), rgb.size());
    // Both orders are tried, so the result depends on the position and not on the type. The loop
    // variable is a copy, because the elements of an initializer list are const and encode needs a
    // pointer it can write through.
    for (auto order : {std::vector<ZORIMG_ENCODETYPE>{ZORIMG_ENCODETYPE_DIB, ZORIMG_ENCODETYPE_IOCA_UNCOMPRESSED},
                       std::vector<ZORIMG_ENCODETYPE>{ZORIMG_ENCODETYPE_IOCA_UNCOMPRESSED, ZORIMG_ENCODETYPE_DIB}}) {
        ZORIMG_ENCODETYPE chosen = static_cast<ZORIMG_ENCODETYPE>(32);
        unsigned char* data = nullptr;
        unsigned long length = 0;
        _zorImgInfo* info = nullptr;
        q.encode(&data, &length, order.data(), 2, &chosen, 0, &info);
        std::unique_ptr<unsigned char[]> ownedData(data);
        std::unique_ptr<_zorImgInfo> ownedInfo(info);
        EXPECT_EQ(order[0], chosen);
        // Two pixels of three bytes: the length counts the rows alone, without a header or table,
        // even when the bitmap type is chosen.
        EXPECT_EQ(6ul, length);
    }
}

TEST_F(zorImgProcessorTest, OutputProcessorTakesPages)
{
    Bytes block = imgDIBBlock(4, 2, 8, imgGrayTable(), {1, 2, 3, 4, 5, 6, 7, 8});
    zorImgProcessor p(block.data(), block.size());
    zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
    zorImgProcessor out(&stream, ZORIMG_ENCODETYPE_FLATE);
    int pages = 0;
    // Zero from readFirst or readNext means a page is ready, and another value ends the loop. The
    // count rises after a page has been written, so it is 1 for this input.
    for (int rc = p.readFirst(); rc == 0; rc = p.readNext(), ++pages) {
        _zorImgDIB* dib = p.getDIBData();
        std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(dib->Header));
        // The order per page is initialize with the page's record, pageInitialize, encode,
        // pageFinalize. The record is freed at the end of the pass, and finalize follows once
        // after the last page.
        out.initialize(info.get());
        out.pageInitialize(nullptr);
        out.encode(dib);
        out.pageFinalize();
    }
    out.finalize();
    EXPECT_EQ(1, pages);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    stream.getData(&data, &length, false);
    std::unique_ptr<unsigned char[]> owned(data);
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8}), inflated(data, length));
    // Not every encode type can write to a stream: for this one the constructor itself throws,
    // before a page is given.
    EXPECT_EQ("ZIL009: Unsupported image type ",
              imgMessageOf(imgThrown([&] { zorImgProcessor ccitt(&stream, ZORIMG_ENCODETYPE_CCITT_G4); })));
}

TEST_F(zorImgProcessorTest, TransformationEntryPoints)
{
    // Sixteen table entries of 4 bytes make 64, and two rows of eight 4-bit pixels make 8 bytes.
    Bytes block = imgDIBBlock(8, 2, 4, Bytes(64, 0), Bytes(8, 0x12));
    zorImgProcessor p(block.data(), block.size());
    p.setParameter(ZORIMG_PARAM_FLIP_IMAGE, static_cast<unsigned char>(3));
    _zorImgDIB* dib = p.getDIBData();
    // At 4 bits per pixel flip refuses with -3 and leaves the pixels as they are. A null bitmap
    // gives -1, while crop and rotateDIB answer a null bitmap with null.
    EXPECT_EQ(-3, p.flip(dib));
    EXPECT_EQ(Bytes(8, 0x12), Bytes(dib->Bits, dib->Bits + 8));
    EXPECT_EQ(-1, p.flip(nullptr));
    EXPECT_EQ(nullptr, p.crop(nullptr, 0, 0, 1, 1));
    EXPECT_EQ(nullptr, p.rotateDIB(nullptr, 90, ZORIMG_IPM_NONE));
    // Rotation and resizing return a new bitmap that the caller frees. A quarter turn swaps the
    // sides, so 8 x 2 becomes 2 x 8.
    std::unique_ptr<_zorImgDIB> turned(p.rotateDIB(dib, 90, ZORIMG_IPM_NONE));
    EXPECT_EQ(2, turned->Header->biWidth);
    EXPECT_EQ(8, turned->Header->biHeight);
    std::unique_ptr<_zorImgDIB> resized(p.resize(nullptr, dib, 4, 4, ZORIMG_IPM_NONE));
    EXPECT_EQ(4, resized->Header->biWidth);
    EXPECT_EQ("ZIL026: rotate() not implemented for zorImgProcessor",
              imgMessageOf(imgThrown([&] { p.rotate(90, ZORIMG_IPM_NONE); })));
    EXPECT_EQ("ZIL026: bitPromote() not implemented for zorImgProcessor",
              imgMessageOf(imgThrown([&] { p.bitPromote(24); })));

    // Dithering a 24-bit image: its grey version, or message 34 without it.
    Bytes rgb = imgDIBBlock(8, 1, 24, {}, Bytes(24, 255));
    zorImgProcessor c(rgb.data(), rgb.size());
    // Eight white pixels become eight set bits, one byte of 0xFF.
    std::unique_ptr<_zorImgDIB> mono(c.bitDemote(1, 2));
    EXPECT_EQ(0xFF, mono->Bits[0]);
    c.setParameter(ZORIMG_PARAM_SKIP_GRAYSCALING_FOR_DITHER, 1);
    EXPECT_EQ("ZIL034: Black/White conversion of 24 Bits/Pixel images is not supported",
              imgMessageOf(imgThrown([&] { c.bitDemote(1, 2); })));
    // Asking for 24 or 8 bits returns null and does not throw, unlike the 1-bit request just
    // before.
    EXPECT_EQ(nullptr, c.bitDemote(24, 1));
    EXPECT_EQ(nullptr, c.bitDemote(8, 1));
}

// A 1-bit bitmap coded to a fax type goes row by row from the source block
// to the encoder, without a bitmap of the whole page: the same coded rows as
// coding the decoded bitmap, the source's pixels as the TIFF library reads
// them, and a block short of its rows fails as decoding it does. The files
// are held by their strips and pixels, not their bytes: their tags say when
// they were written.
TEST_F(zorImgProcessorTest, FaxCodingOfABitmapReadsItsRowsInPlace)
{
    struct ReadBack {
        Bytes strips;
        vmrPicture picture;
    };
    int files = 0;
    // Puts the coded bytes into a file of its own, numbered by the counter, and reads it two ways:
    // the stored strips, to compare the coding, and the pixels as libtiff shows them, to compare
    // the image.
    auto readBack = [&](const Encoded& e) {
        const std::string file = path("coded" + std::to_string(++files) + ".tif");
        imgWriteAll(file, e.bytes());
        return ReadBack{imgRawStrips(file), vmrShownByLibtiff(file)};
    };
    // The same bits are coded with both table orders, so a set bit means white in one pass and
    // black in the other. An encoder that ignored the table would fail one of the two.
    for (const Bytes& table : {imgBlackFirst(), imgWhiteFirst()}) {
        Bytes block = imgDIBBlock(17, 3, 1, table, {0xF0, 0x0F, 0xFF, 0x01, 0x02, 0x7F, 0xAA, 0x55, 0xFF});
        for (ZORIMG_ENCODETYPE type :
             {ZORIMG_ENCODETYPE_TIFF_G3_1D, ZORIMG_ENCODETYPE_TIFF_G3_2D, ZORIMG_ENCODETYPE_TIFF_G4}) {
            SCOPED_TRACE(type);
            zorImgProcessor rows(block.data(), block.size());
            rows.setParameter(ZORIMG_PARAM_COLOR_SPACE, 6);
            const ReadBack direct = readBack(encodeAs(rows, type));
            // A null buffer after the encode proves that the page was never decoded as a whole.
            // The check would mean nothing after a call to getDIBData on this processor.
            EXPECT_EQ(nullptr, rows.getDecoder()->getDIBBuffer());
            zorImgProcessor decoded(block.data(), block.size());
            decoded.setParameter(ZORIMG_PARAM_COLOR_SPACE, 6);
            // Asking for the bitmap first makes this processor encode from decoded pixels, which
            // gives the second path to compare with.
            const _zorImgDIB* source = decoded.getDIBData();
            ASSERT_NE(nullptr, source);
            const ReadBack fromBitmap = readBack(encodeAs(decoded, type));
            // Two empty results would compare as equal, so the strips must hold something before
            // they are compared.
            ASSERT_FALSE(direct.strips.empty());
            EXPECT_EQ(fromBitmap.strips, direct.strips);
            ASSERT_EQ(17u, direct.picture.width);
            ASSERT_EQ(3u, direct.picture.height);
            // Collects red, green and blue for the 17 x 3 pixels, 153 values from the first row
            // on, in the layout of the picture read back.
            Bytes sourcePixels;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 17; ++x) {
                    int rgb[3];
                    imgPixelRGB(source, x, y, rgb);
                    sourcePixels.insert(sourcePixels.end(), rgb, rgb + 3);
                }
            EXPECT_EQ(sourcePixels, direct.picture.rgb);
            EXPECT_EQ(sourcePixels, fromBitmap.picture.rgb);
            // A second coding reads the rows from the first again.
            EXPECT_EQ(direct.strips, readBack(encodeAs(rows, type)).strips);
        }
    }
    // Four bytes where nine are declared: the first row is complete and the second is cut after
    // one byte. Both constructors accept the block, and the shortage shows when the rows are read.
    Bytes shortBlock = imgDIBBlock(17, 3, 1, imgBlackFirst(), {0xF0, 0x0F, 0xFF, 0x01});
    zorImgProcessor rows(shortBlock.data(), shortBlock.size());
    rows.setParameter(ZORIMG_PARAM_COLOR_SPACE, 6);
    zorImgProcessor decoded(shortBlock.data(), shortBlock.size());
    const std::string expected = imgMessageOf(imgThrown([&] { decoded.decode(); }));
    // Makes sure that decoding did fail; otherwise two empty messages would count as a match.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(expected, imgMessageOf(imgThrown([&] { encodeAs(rows, ZORIMG_ENCODETYPE_TIFF_G4); })));
}

TEST_F(zorImgProcessorTest, PalettePagesForFaxDitherAsTheirGreyCopy)
{
    // A page of white and black, greys and colours: blank stretches, runs
    // of one colour and single pels, 37 pels wide (a partial last byte).
    Bytes table(256 * 4, 0);
    const unsigned char colours[][3] = {{255, 255, 255}, {0, 0, 0},     {128, 128, 128}, {0, 0, 255},
                                        {200, 40, 90},   {250, 250, 0}, {30, 200, 220},  {1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        // An entry is stored in the reverse of the order in which the colours are listed above,
        // with its fourth byte left at 0. Entries from 8 on stay black and are not used by the
        // page.
        table[4 * i] = colours[i][2];
        table[4 * i + 1] = colours[i][1];
        table[4 * i + 2] = colours[i][0];
    }
    const int width = 37, height = 9;
    Bytes rows;
    // The top row and the first 16 columns have index 0, white. Columns 16 to 23 hold one colour
    // per row, index 2 + y % 3. From column 24 on neighbours differ: in row 1, column 24 gives 171
    // % 8 = 3 and column 25 gives 178 % 8 = 2.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows.push_back(static_cast<unsigned char>(x < 16 || y == 0 ? 0 : x < 24 ? 2 + y % 3 : (x * 7 + y * 3) % 8));
    Bytes block = imgDIBBlock(width, height, 8, table, rows);
    int files = 0;
    // Reduces a stream to its stored strips by way of a numbered file, so tags that differ between
    // two writes do not disturb the comparison.
    auto strips = [&](zorImgBufferIOStream& stream) {
        const std::string file = path("page" + std::to_string(++files) + ".tif");
        imgWriteAll(file, imgStreamData(stream));
        return imgRawStrips(file);
    };
    // Three fax types, three dither methods and two fill settings give 18 runs, and the trace
    // below names the run that failed.
    for (ZORIMG_ENCODETYPE type : {ZORIMG_ENCODETYPE_TIFF_G3_1D, ZORIMG_ENCODETYPE_TIFF_G3_2D, ZORIMG_ENCODETYPE_TIFF_G4})
        for (int method : {0, static_cast<int>(ZORIMG_DITHER_FLOYD_STEINBERG), static_cast<int>(ZORIMG_DITHER_BAYER)})
            for (int fill : {1, 0}) {
                SCOPED_TRACE(std::to_string(type) + " method " + std::to_string(method) + " fill " +
                             std::to_string(fill));
                std::unique_ptr<_zorImgDIB> dib(imgDIB(block));
                zorImgBufferIOStream pageStream("out", ZORIMG_SRM_OPRN_WRITE);
                zorImgProcessor out(&pageStream, type);
                out.setParameter(ZORIMG_PARAM_COLOR_SPACE, 0);
                out.setParameter(ZORIMG_PARAM_DITHER_METHOD, method);
                out.setParameter(ZORIMG_PARAM_FILL_DATA_WITH_GRAYSCALE_VALUE, fill);
                out.pageInitialize(nullptr);
                out.encode(dib.get());
                out.pageFinalize();
                out.finalize();
                const Bytes fromRows = strips(pageStream);
                // The encode reads the palette page but must not turn it grey in place. The whole
                // block is compared, header and table included.
                EXPECT_EQ(block, Bytes(dib->Buffer, dib->Buffer + block.size()));

                // The page made grey first, as a bitmap of its own.
                std::unique_ptr<_zorImgDIB> grey(out.convertToGrayscale(dib.get(), out.getParameters()));
                std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(grey->Header));
                zorImgBufferIOStream greyStream("out", ZORIMG_SRM_OPRN_WRITE);
                zorImgTIFFEncoder encoder(&greyStream);
                encoder.setEncodeType(type);
                encoder.pageInitialize(out.getParameters(), info.get());
                encoder.encode(grey.get());
                encoder.finalize();
                const Bytes fromGrey = strips(greyStream);
                ASSERT_FALSE(fromGrey.empty());
                EXPECT_EQ(fromGrey, fromRows);
            }
}
