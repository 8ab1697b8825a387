#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>
#include <poppler/goo/gfile.h>

#include "vmrEngineMessages.h"
#include "vmrHeapPeak.h"
#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"
#include "zorGlobalParams.h"
#include "zorPDFDoc.h"
#include "zorPDFInputStream.h"

namespace {

std::string readAll(Stream* str)
{
    std::string out;
    str->reset();
    for (int c; (c = str->getChar()) != EOF;)
        out += static_cast<char>(c);
    str->close();
    return out;
}

std::string streamObject(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class PDFInputStreamTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorGlobalParams::install(std::make_unique<zorGlobalParams>(nullptr, nullptr));
    }
    void TearDown() override
    {
        document.reset();
        zorGlobalParams::uninstall();
        vmrTempDirTest::TearDown();
    }
    // A document of the catalogue and one stream object (number 2), in
    // memory or read in place from a file.
    void open(const std::string& dict, const std::string& data, bool inflating = true, bool fromFile = false)
    {
        openObjects({"<< /Type /Catalog >>", streamObject(dict, data)}, inflating, fromFile);
    }
    // A document of the objects, numbered from 1.
    void openObjects(const std::vector<std::string>& objects, bool inflating, bool fromFile)
    {
        bytes = vmrPdfFile(objects);
        input = nullptr;
        file = nullptr;
        if (fromFile) {
            ASSERT_TRUE(vmrWriteFile(path("in.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end())));
            file = zorPDFFileInputStream::open(path("in.pdf").c_str());
            ASSERT_NE(nullptr, file);
            document = std::make_unique<zorPDFDoc>(file);
            file->setInflating(inflating);
            return;
        }
        input = new zorPDFInputStream(bytes.data(), static_cast<Goffset>(bytes.size()));
        document = std::make_unique<zorPDFDoc>(input);
        input->setInflating(inflating);
    }
    long inflatedCount() const { return input != nullptr ? input->getInflatedCount() : file->getInflatedCount(); }
    long keptServed() const { return input != nullptr ? input->getKeptServed() : file->getKeptServed(); }
    std::string bytes;
    zorPDFInputStream* input = nullptr;
    zorPDFFileInputStream* file = nullptr;
    std::unique_ptr<zorPDFDoc> document;
};

} // namespace

// Each kind of stream reads the same bytes whoever inflates it; only a
// sound FlateDecode stream without parameters that is not an image is
// inflated here, once: its second fetch takes the bytes just inflated, and
// from its third fetch on it comes from the kept bytes;
// alike from memory and from a file read in place.
TEST_F(PDFInputStreamTest, InflatedHereOrByTheEngine)
{
    std::string plain;
    for (int i = 0; i < 400; ++i)
        plain += "BT /F1 10 Tf 72 " + std::to_string(i) + " Td (line " + std::to_string(i) + ") Tj ET\n";
    const std::string packed = vmrDeflate(plain);
    std::string badSum = packed;
    badSum.back() = static_cast<char>(badSum.back() ^ 0x55);
    const std::string cut = packed.substr(0, packed.size() / 2);
    struct Case {
        const char* what;
        std::string dict;
        std::string data;
        bool inflating;
        bool here;
        std::string read;
    } cases[] = {
        {"FlateDecode", "/Filter /FlateDecode", packed, true, true, plain},
        {"abbreviated in an array", "/Filter [/Fl] /DecodeParms [null]", packed, true, true, plain},
        {"font file", "/Filter /FlateDecode /Subtype /Type1C", packed, true, true, plain},
        {"with a predictor", "/Filter /FlateDecode /DecodeParms << /Predictor 1 >>", packed, true, false, plain},
        {"image", "/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode",
         packed, true, false, plain},
        {"two filters", "/Filter [/FlateDecode /ASCIIHexDecode]", vmrDeflate("414243>"), true, false, "ABC"},
        // The last of two keys is the one read, by the engine as here.
        {"Filter given twice, the last one Flate", "/Filter /Junk /Filter /FlateDecode", packed, true, true, plain},
        {"Filter given twice, Flate both times", "/Filter /FlateDecode /Filter /FlateDecode", packed, true, true, plain},
        {"Filter given twice, not inflating", "/Filter /Junk /Filter /FlateDecode", packed, false, false, plain},
        {"not inflating (encrypted)", "/Filter /FlateDecode", packed, false, false, plain},
        {"bad checksum", "/Filter /FlateDecode", badSum, true, false, plain},
        {"cut short", "/Filter /FlateDecode", cut, true, false, ""},
    };
    for (bool fromFile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fromFile ? " (file)" : " (memory)"));
            open(c.dict, c.data, c.inflating, fromFile);
            ASSERT_TRUE(document->isOk());
            for (int fetch = 1; fetch <= 3; ++fetch) {
                Object object = document->getXRef()->fetch(2, 0);
                ASSERT_TRUE(object.isStream());
                Stream* str = object.getStream();
                EXPECT_EQ(str->getKind() != strFlate && str->getKind() != strASCIIHex, c.here);
                const std::string read = readAll(str);
                if (c.what == std::string("cut short"))
                    EXPECT_EQ(read, plain.substr(0, read.size()));
                else
                    EXPECT_EQ(read, c.read);
            }
            EXPECT_EQ(inflatedCount(), c.here ? 1 : 0);
            EXPECT_EQ(keptServed(), c.here ? 1 : 0);
            document.reset();
        }
    }
}

// The stream inflated last, asked for again at once (a page's contents are
// measured before the page is drawn), is served from its bytes instead of
// inflated anew; another stream between the two, or the end of a page,
// lets it go. Each letter fetches a stream (a, b), / ends the page.
TEST_F(PDFInputStreamTest, AStreamAskedForAgainAtOnceIsInflatedOnce)
{
    const std::string one = "BT (one) Tj ET", two = "BT (two) Tj ET";
    const struct {
        const char* fetches;
        long inflated;
    } cases[] = {{"a", 1}, {"aa", 1}, {"aaa", 1}, {"ab", 2}, {"aba", 3}, {"abab", 3},
                 {"a/a", 2}, {"aa/a", 1}, {"abba", 3}};
    for (bool fromFile : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.fetches) + (fromFile ? " (file)" : " (memory)"));
            openObjects({"<< /Type /Catalog >>", streamObject("/Filter /FlateDecode", vmrDeflate(one)),
                         streamObject("/Filter /FlateDecode", vmrDeflate(two))},
                        true, fromFile);
            ASSERT_TRUE(document->isOk());
            zorPDFInflatedStreams& streams = fromFile ? file->getInflatedStreams() : input->getInflatedStreams();
            for (const char* f = c.fetches; *f != '\0'; ++f) {
                if (*f == '/') {
                    streams.endPage();
                    continue;
                }
                Object object = document->getXRef()->fetch(*f == 'a' ? 2 : 3, 0);
                ASSERT_TRUE(object.isStream());
                EXPECT_EQ(*f == 'a' ? one : two, readAll(object.getStream()));
            }
            EXPECT_EQ(c.inflated, inflatedCount());
            document.reset();
        }
    }
}

// Every page brings streams of its own (its contents): what is remembered of
// the streams seen once is bounded, so memory stays flat over the pages. A
// record of each was kept to the end, some 64 bytes a stream.
TEST_F(PDFInputStreamTest, WhatIsRememberedOfStreamsSeenIsBounded)
{
    const int streams = 30000;
    std::vector<std::string> objects = {"<< /Type /Catalog >>"};
    for (int i = 0; i < streams; ++i)
        objects.push_back(streamObject("/Filter /FlateDecode", vmrDeflate("BT (" + std::to_string(i) + ") Tj ET")));
    bytes = vmrPdfFile(objects);
    input = new zorPDFInputStream(bytes.data(), static_cast<Goffset>(bytes.size()));
    document = std::make_unique<zorPDFDoc>(input);
    input->setInflating(true);
    ASSERT_TRUE(document->isOk());
    const size_t before = vmrHeapInUse();
    for (int i = 0; i < streams; ++i) {
        Object object = document->getXRef()->fetch(2 + i, 0);
        ASSERT_TRUE(object.isStream());
        ASSERT_EQ("BT (" + std::to_string(i) + ") Tj ET", readAll(object.getStream()));
    }
    EXPECT_EQ(streams, input->getInflatedCount());
    const size_t after = vmrHeapInUse();
    EXPECT_LT(after, before + 512 * 1024) << (after - before) << " bytes more after " << streams << " streams";
}

// Bytes kept that neither the page that ended nor the one before used go;
// a stream already made from them still reads them. A page's contents,
// which its drawing reads twice, filled the kept bytes to their limit with
// what no later page reads (32 MB over a statement of 5,000 pages).
TEST_F(PDFInputStreamTest, KeptBytesThatNoRecentPageUsedGo)
{
    std::string plain;
    for (int i = 0; i < 100; ++i)
        plain += "BT (line " + std::to_string(i) + ") Tj ET\n";
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        open("/Filter /FlateDecode", vmrDeflate(plain), true, fromFile);
        ASSERT_TRUE(document->isOk());
        zorPDFInflatedStreams& streams = fromFile ? file->getInflatedStreams() : input->getInflatedStreams();
        Object first = document->getXRef()->fetch(2, 0);
        Object second = document->getXRef()->fetch(2, 0);
        ASSERT_TRUE(second.isStream());
        EXPECT_EQ(plain.size(), streams.getKeptBytes());
        // Used on the next page: kept on.
        streams.endPage();
        EXPECT_EQ(plain, readAll(document->getXRef()->fetch(2, 0).getStream()));
        streams.endPage();
        streams.endPage();
        EXPECT_EQ(plain.size(), streams.getKeptBytes());
        // Two pages without it: gone, while the stream made before reads on.
        streams.endPage();
        EXPECT_EQ(0u, streams.getKeptBytes());
        EXPECT_EQ(plain, readAll(second.getStream()));
        first = Object();
        second = Object();
        document.reset();
    }
}

// A file read in place gives the engine its objects from the blocks last
// read: every object of a document larger than the blocks kept reads as
// from memory, fetched in any order and again, from a few reads of the file
// (each fetch read a piece of its own, a few hundred bytes at a time).
TEST_F(PDFInputStreamTest, ObjectsOfAFileComeFromItsKeptBlocks)
{
    const int count = 3000;
    std::vector<std::string> objects = {"<< /Type /Catalog >>"};
    for (int i = 0; i < count; ++i)
        objects.push_back("<< /N " + std::to_string(i) + " /Name (object " + std::to_string(i) + ") /Pad [" +
                          std::string(static_cast<size_t>(i % 97), ' ') + "] >>");
    bytes = vmrPdfFile(objects);
    ASSERT_GT(bytes.size(), 20 * zorPDFFileBlocks::BLOCK);
    ASSERT_TRUE(vmrWriteFile(path("in.pdf"), std::vector<unsigned char>(bytes.begin(), bytes.end())));
    file = zorPDFFileInputStream::open(path("in.pdf").c_str());
    ASSERT_NE(nullptr, file);
    document = std::make_unique<zorPDFDoc>(file);
    ASSERT_TRUE(document->isOk());
    const long opening = file->getBlocksRead();
    auto check = [&](int i) {
        Object object = document->getXRef()->fetch(2 + i, 0);
        ASSERT_TRUE(object.isDict()) << i;
        EXPECT_EQ(i, object.dictLookup("N").getInt());
        EXPECT_EQ("object " + std::to_string(i), object.dictLookup("Name").getString()->toStr());
    };
    for (int i = 0; i < count; ++i)
        check(i);
    for (int i = count - 1; i >= 0; i -= 7)
        check(i);
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 40; ++i)
            check(i * 31 % 200);
    const long blocks = static_cast<long>((bytes.size() + zorPDFFileBlocks::BLOCK - 1) / zorPDFFileBlocks::BLOCK);
    const long reads = file->getBlocksRead() - opening;
    EXPECT_GT(reads, 0);
    // Forward, back and a few blocks over again.
    EXPECT_LE(reads, 2 * blocks + 8) << reads << " reads of a file of " << blocks << " blocks";
}

// The stream an object is read through behaves as the engine's own stream
// of the file: positions from the start and from the end, past the end,
// across the blocks, and a reset that starts over.
TEST_F(PDFInputStreamTest, AFilesObjectStreamReadsAsTheEnginesOwn)
{
    std::string data;
    for (int i = 0; data.size() < 3 * zorPDFFileBlocks::BLOCK + 100; ++i)
        data += std::to_string(i * 7919 % 1000) + (i % 13 == 0 ? "\n" : " ");
    ASSERT_TRUE(vmrWriteFile(path("data"), std::vector<unsigned char>(data.begin(), data.end())));
    const Goffset size = static_cast<Goffset>(data.size());
    const Goffset block = static_cast<Goffset>(zorPDFFileBlocks::BLOCK);
    // Each step: g reads one byte, l looks at one, c reads n at once, s
    // goes to n from the start, e to n from the end, r resets, p reads the
    // position.
    struct Step {
        char what;
        Goffset n;
    };
    const struct Case {
        const char* what;
        Goffset start;
        std::vector<Step> steps;
    } cases[] = {
        {"from the start", 0, {{'g', 0}, {'g', 0}, {'l', 0}, {'p', 0}, {'c', 40}, {'p', 0}}},
        {"across a block's end", block - 3, {{'c', 10}, {'p', 0}, {'g', 0}, {'l', 0}}},
        {"many blocks at once", 5, {{'c', 3 * block}, {'p', 0}, {'g', 0}}},
        {"to a place and back", 100, {{'s', 2 * block - 1}, {'g', 0}, {'g', 0}, {'s', 7}, {'g', 0}, {'p', 0}}},
        {"from the end", 0, {{'e', 5}, {'c', 10}, {'p', 0}, {'g', 0}, {'e', size + 10}, {'p', 0}, {'g', 0}}},
        {"past the end", 0, {{'s', size - 2}, {'g', 0}, {'g', 0}, {'g', 0}, {'l', 0}, {'p', 0}, {'c', 4}}},
        {"starting at the last byte", size - 1, {{'g', 0}, {'g', 0}, {'p', 0}}},
        {"reset", block + 50, {{'c', 20}, {'r', 0}, {'p', 0}, {'g', 0}, {'c', 300}, {'p', 0}}},
    };
    auto run = [&](Stream* str, const Case& c) {
        std::string out;
        for (const Step& step : c.steps) {
            switch (step.what) {
            case 'g': out += std::to_string(str->getChar()) + ","; break;
            case 'l': out += std::to_string(str->lookChar()) + ","; break;
            case 'c': {
                std::vector<unsigned char> got(static_cast<size_t>(step.n));
                const int n = str->doGetChars(static_cast<int>(step.n), got.data());
                out += std::string(got.begin(), got.begin() + n) + ",";
                break;
            }
            case 's': str->setPos(step.n); break;
            case 'e': str->setPos(step.n, -1); break;
            case 'r': str->reset(); break;
            case 'p': out += "@" + std::to_string(str->getPos()) + ","; break;
            }
        }
        return out;
    };
    std::unique_ptr<GooFile> engineFile = GooFile::open(path("data"));
    ASSERT_TRUE(engineFile);
    FileStream engine(engineFile.get(), 0, false, size, Object(objNull));
    std::unique_ptr<zorPDFFileInputStream> input(zorPDFFileInputStream::open(path("data").c_str()));
    ASSERT_TRUE(input);
    input->setInflating(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Stream> theirs(engine.makeSubStream(c.start, false, 0, Object(objNull)));
        std::unique_ptr<Stream> ours(input->makeSubStream(c.start, false, 0, Object(objNull)));
        EXPECT_EQ(run(theirs.get(), c), run(ours.get(), c));
    }
}
