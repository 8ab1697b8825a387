#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/Dict.h>
#include <poppler/XRef.h>

#include "vmrEngineMessages.h"
#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"
#include "zorGlobalParams.h"
#include "zorPDFDoc.h"
#include "zorPDFStreamInfo.h"
#include "zorVMRCCITTFaxStream.h"
#include "zorXPDFEngine.h"
#include "zorZlibFlateStream.h"

namespace {

using Messages = vmrEngineMessages;


// A memory stream over bytes that stay with the caller.
Stream* memoryOf(const std::string& bytes)
{
    return new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull));
}

std::string readAll(Stream* str)
{
    std::string out;
    str->reset();
    for (int c; (c = str->getChar()) != EOF;)
        out += static_cast<char>(c);
    return out;
}

class StreamTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorGlobalParams::install(std::make_unique<zorGlobalParams>(nullptr, nullptr));
    }
    void TearDown() override
    {
        zorGlobalParams::uninstall();
        vmrTempDirTest::TearDown();
    }
    // The image stream object number of a PDF of one page whose extra
    // object is the image.
    std::unique_ptr<zorPDFDoc> openBytes(const std::string& bytes)
    {
        pdfBytes = bytes;
        auto* stream = new MemStream(pdfBytes.data(), 0, static_cast<Goffset>(pdfBytes.size()), Object(objNull));
        return std::make_unique<zorPDFDoc>(stream);
    }
    std::string pdfBytes;
};

std::string imageObject(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

} // namespace

// Parameters and their flags as the filter factory reads them.
TEST(FilterParamsTest, ParametersGivenAndDefaults)
{
    struct Case {
        const char* filter;
        const char* params;
        std::vector<DecodeParms> found;
        const char* intName;
        int intValue;
        const char* boolName;
        bool boolValue;
    };
    const std::vector<Case> cases = {
        {"CCITTFaxDecode", "<< /K -1 /Columns 2480 >>", {dpK, dpColumns}, "k", -1, "endOfBlock", true},
        {"CCITTFaxDecode", "<< /K -1 /Columns 2480 >>", {dpK, dpColumns}, "ROWS", 0, "blackis1", false},
        {"CCF", "<< /EndOfLine true /K (x) >>", {dpEndOfLine}, "k", 0, "endOfLine", true},
        {"FlateDecode", "<< /Predictor 1 >>", {dpPredictor}, "predictor", -1, "x", false},
        {"Fl", "<< /Predictor 12 /Columns 100 /Colors 3 >>", {dpPredictor, dpColumns, dpColors}, "Columns", 100,
         "x", false},
        {"LZWDecode", "<< /EarlyChange 0 >>", {dpEarlyChange}, "early", 0, "x", false},
        {"DCTDecode", "<< >>", {}, "colorxform", -1, "x", false},
        {"DCTDecode", "<< /ColorTransform 0 >>", {dpColorTransform}, "colorxform", 0, "x", false},
        {"JBIG2Decode", "<< >>", {dpJBIG2Globals}, "k", -1, "x", false},
    };
    for (const Case& c : cases) {
        const std::string bytes = vmrPdfFile({"<< /Type /Catalog >>", c.params});
        auto* stream = new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull));
        zorPDFDoc doc(stream);
        Object params = doc.getXRef()->fetch(2, 0);
        const zorFilterParams p(c.filter, &params);
        for (int id = 0; id <= 13; ++id) {
            const bool want = std::find(c.found.begin(), c.found.end(), static_cast<DecodeParms>(id)) != c.found.end();
            EXPECT_EQ(p.isDecodeParmFound(static_cast<DecodeParms>(id)), want) << c.filter << " " << c.params << " " << id;
        }
        EXPECT_EQ(p.getIntProperty(c.intName), c.intValue) << c.filter << " " << c.params;
        EXPECT_EQ(p.getBoolProperty(c.boolName), c.boolValue) << c.filter << " " << c.params;
    }
}

// The stream below a single filter is the document's data with its length;
// a chain's outermost filter is the last named, its first the first.
TEST_F(StreamTest, KindsLengthsAndFilterNames)
{
    const std::string data = vmrDeflate("abc");
    auto doc = openBytes(vmrPdfFile({"<< /Type /Catalog >>", imageObject("/Filter /FlateDecode", data),
                                     imageObject("/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << "
                                                 "/Predictor 2 >>]",
                                                 "00>")}));
    Object single = doc->getXRef()->fetch(2, 0);
    ASSERT_TRUE(single.isStream());
    Stream* str = single.getStream();
    EXPECT_EQ(xpdf_getActualKind(str), STREAM_CLASS_FLATE);
    EXPECT_EQ(xpdf_getActualKind(str->getNextStream()), STREAM_CLASS_MEMORY);
    EXPECT_EQ(xpdf_getLength(str->getNextStream()), static_cast<int64_t>(data.size()));
    EXPECT_EQ(xpdf_getLength(str), -1);
    EXPECT_EQ(xpdf_getFilterCount(str), 1);

    Object chain = doc->getXRef()->fetch(3, 0);
    Stream* two = chain.getStream();
    EXPECT_EQ(xpdf_getFilterCount(two), 2);
    EXPECT_EQ(xpdf_getFirstFilterName(two), "ASCIIHexDecode");
    const zorFilterParams outer = zorFilterParams::ofStream(two);
    EXPECT_EQ(outer.getFilter(), "FlateDecode");
    EXPECT_EQ(outer.getIntProperty("predictor"), 2);
    EXPECT_EQ(xpdf_getActualKind(two->getNextStream()), 1);
}

// Chunks of the output buffer's size, then the end; cut or damaged data end
// after what was inflated before, with one message of the loss (a picture
// read through it is then named as not decoded whole).
TEST_F(StreamTest, ZlibFlateChunksAndDamage)
{
    std::string plain(1200000, '\0');
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>((i * 7 + i / 1000) & 0xFF);
    const std::string packed = vmrDeflate(plain);
    {
        ZlibFlateStream flate(memoryOf(packed), 1, 1, 1, 8);
        flate.reset();
        std::vector<int> fills;
        while (flate.fill_buffer() == 0)
            fills.push_back(flate.getChunkLength());
        EXPECT_EQ(fills, (std::vector<int>{524288, 524288, 151424}));
        EXPECT_EQ(flate.fill_buffer(), -1);
    }
    {
        ZlibFlateStream flate(memoryOf(packed), 1, 1, 1, 8);
        EXPECT_TRUE(readAll(&flate) == plain);
        EXPECT_TRUE(readAll(&flate) == plain) << "a reset decodes again";
    }
    // Cut data: the bytes inflated before the cut.
    const std::string cut = packed.substr(0, packed.size() / 2);
    {
        Messages messages;
        ZlibFlateStream partial(memoryOf(cut), 1, 1, 1, 8);
        const std::string head = readAll(&partial);
        EXPECT_GT(head.size(), 0u);
        EXPECT_LT(head.size(), plain.size());
        EXPECT_TRUE(head == plain.substr(0, head.size()));
        EXPECT_EQ(messages.texts, std::vector<std::string>{"Unexpected end of file in flate stream"});
    }
    // Damaged data: the same.
    std::string damaged = packed;
    for (size_t i = packed.size() / 2; i < packed.size() / 2 + 16; ++i)
        damaged[i] = static_cast<char>(0xFF);
    {
        Messages messages;
        ZlibFlateStream broken(memoryOf(damaged), 1, 1, 1, 8);
        const std::string before = readAll(&broken);
        // What inflates after the damage is not known, what comes before is.
        ASSERT_GT(before.size(), 100000u);
        EXPECT_TRUE(before.compare(0, 100000, plain, 0, 100000) == 0);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(messages.texts[0].find(" in flate stream"), std::string::npos) << messages.texts[0];
    }
    // A checksum found wrong follows the last byte: all is there, nothing said.
    std::string checksum = packed;
    checksum.back() = static_cast<char>(checksum.back() ^ 0x5A);
    Messages messages;
    ZlibFlateStream whole(memoryOf(checksum), 1, 1, 1, 8);
    EXPECT_TRUE(readAll(&whole) == plain);
    EXPECT_TRUE(messages.texts.empty());
}

// Predictor 12 with 100 columns of 3 colours: rows of 300 bytes.
TEST_F(StreamTest, ZlibFlatePredictorRows)
{
    std::string raw, plain;
    for (int row = 0; row < 4; ++row) {
        raw += '\0'; // PNG "None" rows
        for (int i = 0; i < 300; ++i) {
            raw += static_cast<char>(row * 10 + i);
            plain += static_cast<char>(row * 10 + i);
        }
    }
    const std::string packed = vmrDeflate(raw);
    ZlibFlateStream flate(memoryOf(packed), 12, 100, 3, 8);
    const std::string got = readAll(&flate);
    EXPECT_EQ(got.size(), plain.size());
    EXPECT_TRUE(got == plain);
    EXPECT_EQ(flate.getKind(), strFlate);
    EXPECT_EQ(xpdf_getActualKind(&flate), STREAM_CLASS_FILTER);
}

// In developer test mode a damaged block is one Data Error line and every
// chunk is kept in the temporary folder under the object and chunk.
TEST_F(StreamTest, ZlibFlateDeveloperTrace)
{
    zorGlobalParams::current()->setDevTest(1);
    const std::string folder = path("");
    zorGlobalParams::current()->setTempPath(folder.c_str());
    std::string plain(5000, 'x');
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 13);
    std::string damaged = vmrDeflate(plain);
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    Messages messages;
    ZlibFlateStream flate(memoryOf(damaged), 1, 1, 1, 8);
    flate.setObjectId(25);
    const std::string got = readAll(&flate);
    int dataErrors = 0;
    for (const std::string& t : messages.texts)
        dataErrors += t.find("(Data Error).") != std::string::npos ? 1 : 0;
    EXPECT_EQ(dataErrors, 1);
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts[0].rfind("Object 25: Chunk 1: Available Input ", 0), 0u) << messages.texts[0];
    if (!got.empty()) {
        EXPECT_EQ(vmrReadFile(folder + "25_1.dat"), got);
    }
}

namespace {
std::string g4Pdf() { return vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/pdf/tiff2pdf-g4.pdf"); }

} // namespace

// A sound Group 4 image comes as the engine decodes it.
TEST_F(StreamTest, CCITTSoundImageAsTheEngineDecodes)
{
    auto doc = openBytes(g4Pdf());
    Object image = doc->getXRef()->fetch(7, 0);
    ASSERT_TRUE(image.isStream());
    Stream* str = image.getStream();
    const std::string engine = readAll(str);
    const zorFilterParams p = zorFilterParams::ofStream(str);
    VMRCCITTFaxStream ours(str->getNextStream(), p.k, p.endOfLine, p.byteAlign, p.faxColumns, p.rows, p.endOfBlock,
                           p.blackIs1, false);
    EXPECT_EQ(readAll(&ours), engine);
    EXPECT_EQ(engine.size(), 9u * 20u);
    EXPECT_TRUE(ours.isDecodedByXPDF());
    EXPECT_EQ(readAll(&ours), engine) << "a reset delivers again";
}

// A dictionary without Height: reported, and no data.
TEST_F(StreamTest, CCITTWithoutHeight)
{
    auto doc = openBytes(vmrPdfFile({"<< /Type /Catalog >>", imageObject("/Width 8 /Filter /CCITTFaxDecode", "xx")}));
    Object image = doc->getXRef()->fetch(2, 0);
    Messages messages;
    VMRCCITTFaxStream ours(image.getStream()->getNextStream(), -1, false, false, 8, 0, true, false, false);
    EXPECT_EQ(readAll(&ours), "");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "BadImageParameters: Image height is invalid");
}

// A Group 4 image with damaged lines: the engine's error switches the decode
// to the image library, whose rows come inverted to the PDF convention: the
// sound rows before the damage are the engine's.
TEST_F(StreamTest, CCITTDamagedImageGoesToTheImageLibrary)
{
    std::string bytes = g4Pdf();
    const size_t data = bytes.find("stream", bytes.find("/Name /Im1")) + 7;
    // A line the engine refuses and the image library reads past.
    bytes[data + 101] = static_cast<char>(~bytes[data + 101]);
    auto doc = openBytes(bytes);
    Object image = doc->getXRef()->fetch(7, 0);
    ASSERT_TRUE(image.isStream());
    Stream* str = image.getStream();
    const zorFilterParams p = zorFilterParams::ofStream(str);
    Messages messages;
    VMRCCITTFaxStream ours(str->getNextStream(), p.k, p.endOfLine, p.byteAlign, p.faxColumns, p.rows, p.endOfBlock,
                           p.blackIs1, false);
    const std::string got = readAll(&ours);
    std::string all;
    for (const std::string& t : messages.texts)
        all += t + "\n";
    ASSERT_EQ(got.size(), 9u * 20u);
    EXPECT_FALSE(ours.isDecodedByXPDF()) << all;
    EXPECT_TRUE(messages.texts.empty()) << "the engine's error is not reported: " << all;
    auto soundDoc = openBytes(g4Pdf());
    Object soundImage = soundDoc->getXRef()->fetch(7, 0);
    const std::string engine = readAll(soundImage.getStream());
    // The rows before the damage (101 bytes into 264: at least the first
    // four rows) as the engine decodes the sound image, so inverted from
    // the library's 1 for black; the two pad bits of each row (70 pixels)
    // aside.
    for (size_t row = 0; row < 4; ++row) {
        std::string ourRow = got.substr(row * 9, 9), engineRow = engine.substr(row * 9, 9);
        ourRow[8] = static_cast<char>(ourRow[8] & 0xFC);
        engineRow[8] = static_cast<char>(engineRow[8] & 0xFC);
        EXPECT_EQ(ourRow, engineRow) << row;
    }
}

namespace {
// The Group 4 data of the tiff2pdf image (70 x 20, K -1).
std::string g4Data()
{
    const std::string pdf = g4Pdf();
    const size_t data = pdf.find("stream", pdf.find("/Name /Im1")) + 7;
    return pdf.substr(data, 264);
}

// Inline image data as the content interpreter reads them: an embedded
// stream with the image's dictionary over the content, from the data's
// first byte.
struct InlineData {
    InlineData(const std::string& bytes, size_t start, Object dict)
        : content(bytes), memory(content.data(), 0, static_cast<Goffset>(content.size()), Object(objNull))
    {
        memory.reset();
        memory.setPos(static_cast<Goffset>(start));
        embedded = std::make_unique<EmbedStream>(&memory, std::move(dict), false, 0, true);
    }
    // What the interpreter does once the image is drawn: it reads the data
    // on to the E I; then the next byte of the content.
    int afterEngineSearch()
    {
        int c1 = embedded->getChar(), c2 = embedded->getChar();
        while (!(c1 == 'E' && c2 == 'I') && c2 != EOF) {
            c1 = c2;
            c2 = embedded->getChar();
        }
        return memory.getChar();
    }
    std::string content;
    MemStream memory;
    std::unique_ptr<EmbedStream> embedded;
};

Object inlineDict(int width, int height)
{
    Object dict(new Dict(static_cast<XRef*>(nullptr)));
    dict.dictAdd("W", Object(width));
    dict.dictAdd("H", Object(height));
    return dict;
}
} // namespace

// Our decoders over inline image data stop at the data's end: the content
// goes on right after the E I, whatever the data hold.
TEST_F(StreamTest, InlineDataEndAtTheirEI)
{
    auto doc = openBytes(g4Pdf());
    Object xobject = doc->getXRef()->fetch(7, 0);
    const std::string engineRows = readAll(xobject.getStream());
    ASSERT_EQ(engineRows.size(), 9u * 20u);
    const std::string g4 = g4Data();
    // E I within the data (not followed by white space) are data; the
    // decoder ignores bytes after the image's end.
    for (const std::string& data : {g4, g4 + "EIZ"}) {
        const std::string content = "BI /W 70 /H 20 /CCF ID " + data + "\nEI Q 0 0 m";
        InlineData in(content, content.find(" ID ") + 4, inlineDict(70, 20));
        VMRCCITTFaxStream ours(in.embedded.get(), -1, false, false, 70, 20, true, false, false);
        EXPECT_TRUE(readAll(&ours) == engineRows);
        EXPECT_TRUE(ours.isDecodedByXPDF());
        EXPECT_EQ(in.afterEngineSearch(), ' ');
        EXPECT_EQ(in.memory.getChar(), 'Q');
    }
    // Flate read a byte at a time: nothing after the compressed data is taken.
    std::string rows;
    for (int i = 0; i < 3 * 13; ++i)
        rows += static_cast<char>(i % 13 == 0 ? 2 : i * 5);
    const std::string content = "ID " + vmrDeflate(rows) + "\nEI Q";
    InlineData in(content, 3, inlineDict(4, 3));
    ZlibFlateStream flate(in.embedded.get(), 12, 4, 3, 8, 1, ZlibFlateStream::DEFAULT_OUTPUT_SIZE, false);
    EXPECT_EQ(readAll(&flate).size(), 36u);
    EXPECT_EQ(in.memory.getPos(), static_cast<Goffset>(content.size() - 5)) << "at the white space before EI";
    EXPECT_EQ(in.afterEngineSearch(), ' ');
}

// Inline data without their end marker are taken to the content's end;
// empty data are reported.
TEST_F(StreamTest, InlineDataWithoutEI)
{
    const std::string g4 = g4Data();
    {
        InlineData in(g4, 0, inlineDict(70, 20));
        VMRCCITTFaxStream ours(in.embedded.get(), -1, false, false, 70, 20, true, false, false);
        EXPECT_EQ(readAll(&ours).size(), 180u);
    }
    InlineData in("EI Q", 0, inlineDict(70, 20));
    Messages messages;
    VMRCCITTFaxStream ours(in.embedded.get(), -1, false, false, 70, 20, true, false, false);
    EXPECT_EQ(readAll(&ours), "");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Stream Length is zero in VMRCCITTFaxStream::readImageBuffer( 2 )");
    EXPECT_EQ(in.afterEngineSearch(), ' ');
}
