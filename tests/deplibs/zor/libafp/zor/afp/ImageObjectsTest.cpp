// IOCA and IM image objects: their descriptors byte for byte, picture and
// raster data cut into fields (also past the sizes a 16-bit count of
// fields could hold), and real IOCA segments wrapped, written and read back
// unchanged by the core's IOCA parser.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/mman.h>
#include <vector>

#include "IOCAImage.h"
#include "ImImage.h"
#include "afpWriterTest.h"
#include "vmrSharedStreamTest.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorIocaParser.h"
#include "zorSFIBlock.h"

namespace {

using namespace zor::afp;

// A stream that keeps only the lengths of the fields written to it.
struct afpFieldSink : zorBufferStream
{
    std::vector<unsigned> lengths; // from each field's length bytes
    afpFieldSink() : zorBufferStream(16L) {}
    // The bytes themselves are dropped, so a test can push a gigabyte through this sink and keep
    // no more than one number per field.
    void write(unsigned char* data, unsigned long length) override
    {
        // A write of exactly eight bytes is taken for a field header, whose first two bytes are
        // the length, high byte first. This relies on the header arriving in a write of its own
        // and on no piece of data being eight bytes long; the last pieces in these tests have 100
        // bytes.
        if (length == 8 && data[0] != 0x5A)
            lengths.push_back((unsigned)(data[0] << 8 | data[1]));
    }
    using zorBufferStream::write;
};

// Read-only zero pages of the given size, never touched by the test.
struct afpLargeBuffer
{
    size_t size;
    void* pages;
    // Anonymous pages read as zeros and get no memory of their own while nothing writes to them,
    // so a size past a gigabyte mainly costs address space. Inside the initialisers `size` is the
    // parameter, so the order of the members does not matter here.
    explicit afpLargeBuffer(size_t size) : size(size), pages(mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~afpLargeBuffer()
    {
        // mmap reports failure with MAP_FAILED, not with null, and such a value must not be
        // unmapped.
        if (pages != MAP_FAILED)
            munmap(pages, size);
    }
    const unsigned char* bytes() const { return (const unsigned char*)pages; }
};

// Builds the image the cutting tests share: 100 by 50 pixels at 2400 units on both axes, function
// set 10 and colour 8, the pair that makes the data descriptor 27 bytes long. Empty data are
// handed over as null with length 0. The caller owns the result and may still change it before
// writing, as the mapping cases do.
IOCAImage* bilevel(const char* name, const vmrBytes& data)
{
    IOCAImage* image = new IOCAImage(name, data.empty() ? nullptr : data.data(), data.size(), 100, 200, 0, 0, 2400,
                                     2400, 0, 90);
    image->setUnitBase(0);
    image->setXResol(2400);
    image->setYResol(2400);
    image->setXSize(100);
    image->setYSize(50);
    image->setIOCA_FCNSET(10);
    image->setColor(8);
    image->setXoaSize(100);
    image->setYoaSize(50);
    image->setMappingOption(0x10);
    return image;
}

class ImageObjectsTest : public afpStreamTest
{
};

// The descriptor grows with what it has to say. Header and fixed part take 8 + 9 = 17 bytes
// (X'11'), the function set adds 4 (X'15') and the colour 6 more (X'1B'). The colour appears for
// function set 10 only, and there not for the values 0xFF00 and 0xFFFF; function set 0xFF leaves
// out both parts.
TEST_F(ImageObjectsTest, ImageDataDescriptorCarriesFunctionSetAndBilevelColour)
{
    const struct
    {
        unsigned char functionSet;
        long color;
        const char* hex;
    } cases[] = {
        {10, 8, "00 1B D3 A6 FB 00 00 00 00 09 60 09 60 00 64 00 32 F7 02 01 0A F6 04 00 00 00 08"},
        {10, 0xFF00, "00 15 D3 A6 FB 00 00 00 00 09 60 09 60 00 64 00 32 F7 02 01 0A"},
        {10, 0xFFFF, "00 15 D3 A6 FB 00 00 00 00 09 60 09 60 00 64 00 32 F7 02 01 0A"},
        {11, 8, "00 15 D3 A6 FB 00 00 00 00 09 60 09 60 00 64 00 32 F7 02 01 0B"},
        {0xFF, 8, "00 11 D3 A6 FB 00 00 00 00 09 60 09 60 00 64 00 32"},
    };
    for (const auto& c : cases)
    {
        ImageDataDescriptor idd;
        idd.setXResol(2400);
        idd.setYResol(2400);
        idd.setXSize(100);
        idd.setYSize(50);
        idd.setIOCA_FCNSET(c.functionSet);
        idd.setColor(c.color);
        afpMemoryOut out;
        // Flags of 0 write the field without the X'5A' in front, so the expected bytes start with
        // the length.
        EXPECT_EQ(0, idd.write(&out.stream, 0, nullptr));
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes())) << (int)c.functionSet << " " << c.color;
    }
}

// A picture data field carries at most 8192 bytes, and its length counts the 8 header bytes too.
// So 20000 bytes become 8192 + 8192 + 3616, with lengths X'2008', X'2008' and X'0E28'. One byte
// past a full field opens another of length 9, and no data means no field at all.
TEST_F(ImageObjectsTest, IocaObjectCutsPictureDataIntoFields)
{
    const struct
    {
        size_t length;
        unsigned char mapping;
        std::vector<unsigned> ipd;
    } cases[] = {
        {20000, 0x10, {0x2008, 0x2008, 0x0E28}},
        {8192, 0x10, {0x2008}},
        {8193, 0x10, {0x2008, 0x0009}},
        {0, 0x10, {}},
        {100, 255, {0x006C}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        vmrBytes data(c.length);
        // The multiplier is odd, so the pattern runs through all 256 byte values before it
        // repeats, and a byte lost or doubled at a cut shifts what follows.
        for (size_t i = 0; i < data.size(); i++)
            data[i] = (unsigned char)(i * 7);
        std::unique_ptr<IOCAImage> image(bilevel("IMG1", data));
        image->setMappingOption(c.mapping);
        afpMemoryOut out;
        image->write(&out.stream, 1, nullptr);
        const vmrBytes bytes = out.bytes();
        // The order of an image object: its begin field, the environment group with area
        // descriptor, position, mapping and data descriptor, then the picture data and the end
        // field. Each pair is a field type and its length without the X'5A'.
        std::vector<std::pair<unsigned, unsigned>> meant = {{0xD3A8FB, 16}, {0xD3A8C7, 8}, {0xD3A66B, 28},
                                                            {0xD3AC6B, 32}};
        // Mapping option 255 means that no mapping field is written; the rest of the group stays
        // as it is.
        if (c.mapping != 255)
            meant.push_back({0xD3ABFB, 13});
        meant.push_back({0xD3A6FB, 27});
        meant.push_back({0xD3A9C7, 8});
        for (unsigned length : c.ipd)
            meant.push_back({0xD3EEFB, length});
        meant.push_back({0xD3A9FB, 16});
        EXPECT_EQ(meant, afpFieldsOf(bytes, true));
        EXPECT_EQ(afpHexOf("5A 00 10 D3 A8 FB 00 00 00 C9 D4 C7 F1 40 40 40 40"),
                  afpHexText(vmrBytes(bytes.begin(), bytes.begin() + 17)));
        // The picture data come out as they went in.
        vmrBytes joined;
        // Offset of the current field's X'5A'. The data start 9 bytes on, after that byte and the
        // 8 header bytes, and end at `at + 1 + length`, since the length does not count the X'5A'.
        size_t at = 0;
        for (const auto& f : afpFieldsOf(bytes, true))
        {
            if (f.first == 0xD3EEFB)
                joined.insert(joined.end(), bytes.begin() + (long)at + 9, bytes.begin() + (long)(at + 1 + f.second));
            at += 1 + f.second;
        }
        EXPECT_EQ(data, joined);
        if (c.length == 20000)
            expectWalks(bytes, meant);
    }
    // A name past eight characters keeps its first eight.
    std::unique_ptr<IOCAImage> named(bilevel("IMAGE12345", vmrBytes(4, 1)));
    // Written without the X'5A', so the name starts at offset 8 here and not at 9 as in the fields
    // above.
    afpMemoryOut out;
    named->write(&out.stream, 0, nullptr);
    const vmrBytes bytes = out.bytes();
    EXPECT_EQ(vmrEbcdic("IMAGE123"), vmrBytes(bytes.begin() + 8, bytes.begin() + 16));
}

// Chunks counted in 16 bits stopped at 268,435,455 bytes (IPD) and
// 1,073,446,911 bytes (IRD): larger pictures lost their tail.
TEST_F(ImageObjectsTest, PicturesPastSixteenBitChunkCountsKeepEveryByte)
{
    zor::finalizeLibrary(); // no trace lines for thousands of fields
    // Each length is 32768 full chunks and 100 bytes more, which makes 32769 fields, two more than
    // a signed 16-bit count can reach. The raster chunk of 32759 is the largest that fits: with
    // its 8 header bytes the field is 32767 (X'7FFF') long.
    const struct
    {
        uint64_t length;
        unsigned chunk;
        bool ioca;
    } cases[] = {
        {32768ull * 8192 + 100, 8192, true},
        {32768ull * 32759 + 100, 32759, false},
    };
    for (const auto& c : cases)
    {
        afpLargeBuffer big((size_t)c.length);
        ASSERT_NE(MAP_FAILED, big.pages);
        // The test keeps its own pointer so that it can read the collected lengths after the
        // write, while the stream is still in scope.
        afpFieldSink* sink = new afpFieldSink();
        zor::DataStream stream(sink);
        if (c.ioca)
        {
            ImagePictureData ipd;
            ipd.lend(big.bytes(), c.length);
            EXPECT_EQ(0, ipd.write(&stream, 0, nullptr));
        }
        else
        {
            ImImageRasterData ird;
            ird.lend(big.bytes(), c.length);
            EXPECT_EQ(0, ird.write(&stream, 0, nullptr));
        }
        // Must stop the test on a mismatch, because front() and back() below need a list that is
        // not empty.
        ASSERT_EQ(32769u, sink->lengths.size());
        uint64_t total = 0;
        // Each length includes the 8 header bytes; without them the sum has to give the whole
        // picture, so a lost tail shows up at once.
        for (unsigned length : sink->lengths)
            total += length - 8;
        EXPECT_EQ(c.length, total);
        EXPECT_EQ(8 + c.chunk, sink->lengths.front());
        EXPECT_EQ(108u, sink->lengths.back());
    }
}

TEST_F(ImageObjectsTest, ImFieldsAndRasterData)
{
    // The same angle may come in as degrees or already coded. Degrees are coded times 128: 90
    // gives X'2D00' and 270 gives X'8700'. The output control takes degrees, so 0x2D00 handed to
    // it as an angle comes out as 0 in the second case.
    ImImageInputDescriptor iid(0, 0, 2400, 2400, 200, 100, 200, 100, 0xFFFF);
    ImImageOutputControl ioc(100, 200, 0, 90, 1000, 1000);
    ImImageOutputControl encoded(0, 0, 0x2D00, 270, 1, 1);
    ImImageCellPosition icp(ImCellGeometry{0, 0, 200, 100, 200, 100});
    const struct
    {
        StructuredField* field;
        const char* hex;
    } cases[] = {
        {&iid, "00 2C D3 A6 7B 00 00 00 00 00 09 60 09 60 00 00 00 00 00 00 00 00 09 60 09 60 00 C8 00 64 00 00 00 00"
               " 2D 00 00 C8 00 64 00 01 FF FF"},
        {&ioc, "00 20 D3 A7 7B 00 00 00 00 00 64 00 00 C8 00 00 2D 00 00 00 00 00 00 00 00 00 03 E8 03 E8 FF FF"},
        {&encoded, "00 20 D3 A7 7B 00 00 00 00 00 00 00 00 00 00 00 87 00 00 00 00 00 00 00 00 00 00 01 00 01 FF FF"},
        {&icp, "00 14 D3 AC 7B 00 00 00 00 00 00 00 00 C8 00 64 00 C8 00 64"},
    };
    for (const auto& c : cases)
    {
        afpMemoryOut out;
        EXPECT_EQ(0, c.field->write(&out.stream, 0, nullptr));
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes()));
    }

    // Raster data are cut at 32759 bytes: 100000 is three full fields and a rest of 1723, which
    // with the header is X'06C3'. Exactly 32759 bytes fill one field and leave no empty one
    // behind.
    const struct
    {
        size_t length;
        std::vector<unsigned> ird;
    } rasters[] = {
        {100000, {0x7FFF, 0x7FFF, 0x7FFF, 0x06C3}},
        {32759, {0x7FFF}},
        {0, {}},
    };
    for (const auto& r : rasters)
    {
        vmrBytes data(r.length, 0x55);
        ImImage image("IM1", data.empty() ? nullptr : data.data(), data.size(), 0, 0, 0, 0, 2400, 2400, 0, 90);
        afpMemoryOut out;
        image.write(&out.stream, 1, nullptr);
        // An IM image has no environment group: the output control (32) and input descriptor (44)
        // follow the begin field directly, and the raster data come after them.
        std::vector<std::pair<unsigned, unsigned>> meant = {{0xD3A87B, 16}, {0xD3A77B, 32}, {0xD3A67B, 44}};
        for (unsigned length : r.ird)
            meant.push_back({0xD3EE7B, length});
        meant.push_back({0xD3A97B, 16});
        EXPECT_EQ(meant, afpFieldsOf(out.bytes(), true)) << r.length;
    }
}

// With cells, each position field must come right before the raster that belongs to it. A cell of
// 200 by 100 pixels at one bit each takes 25 bytes a row, so 2500 bytes, and its raster field is
// 2508 long.
TEST_F(ImageObjectsTest, CelledImWritesEachCellWithItsRaster)
{
    ImImage image("CELLS", nullptr, 0, 0, 0, 0, 0, 2400, 2400, 0, 90);
    image.setXSize(200);
    image.setYSize(200);
    image.setXCSizeD(200);
    image.setYCSizeD(100);
    // Different fill bytes tell the two rasters apart, so a swap of the cells cannot go unnoticed.
    const vmrBytes top(2500, 0xF0), bottom(2500, 0x0F);
    image.addCell(top.data(), top.size(), 0, 0, 200, 100, 200, 100);
    image.addCell(bottom.data(), bottom.size(), 0, 100, 200, 100, 200, 100);
    afpMemoryOut out;
    image.write(&out.stream, 1, nullptr);
    const vmrBytes bytes = out.bytes();
    const std::vector<std::pair<unsigned, unsigned>> meant = {
        {0xD3A87B, 16}, {0xD3A77B, 32}, {0xD3A67B, 44}, {0xD3AC7B, 20}, {0xD3EE7B, 2508},
        {0xD3AC7B, 20}, {0xD3EE7B, 2508}, {0xD3A97B, 16}};
    EXPECT_EQ(meant, afpFieldsOf(bytes, true));
    // The second cell's position and raster.
    const size_t second = 1 + 16 + 1 + 32 + 1 + 44 + 1 + 20 + 1 + 2508;
    // `second` adds up to 2625, the X'5A' of the second position field. That field takes 21 bytes
    // with its X'5A'; its vertical offset of 100 is the X'0064' after the zero horizontal one.
    EXPECT_EQ(afpHexOf("5A 00 14 D3 AC 7B 00 00 00 00 00 00 64 00 C8 00 64 00 C8 00 64"),
              afpHexText(vmrBytes(bytes.begin() + (long)second, bytes.begin() + (long)second + 21)));
    // Past the position field, 9 more bytes skip the raster field's X'5A' and header and reach its
    // first data byte.
    EXPECT_EQ(0x0F, bytes[second + 21 + 9]);
    expectWalks(bytes, meant);
}

// Real IOCA segments, as the core's parser joins them from their files,
// wrapped in an image object and read back by the same parser.
class IocaReadBackTest : public vmrSharedStreamTest
{
protected:
    // The parser and its settings belong to a process-wide pool. The library is closed first so
    // that nothing from an earlier test stays in it, then the temporary path is pointed at this
    // test's directory before any image is parsed.
    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        zor::finalizeLibrary();
        zorGlobalDSPool::getSingleton()->getIni()->setTempPath(dir);
        zorGlobalDSPool::getSingleton()->getIni()->setImageMaxCacheSize(5.0f);
    }
    // The reverse order of SetUp: the library lets go before the base class cleans up.
    void TearDown() override
    {
        zor::finalizeLibrary();
        vmrSharedStreamTest::TearDown();
    }
    zorIocaParser* parser() { return zorGlobalDSPool::getSingleton()->getIocaParser(); }
    // Feeds the stream, skips fields until the begin of an image (X'D3A8FB', whose type is
    // compared without the leading X'D3') and lets the parser read on from there. The stream has
    // to hold an image, as finding one is what ends the loop. The caller takes over the returned
    // object.
    zorImageObject* firstImage(const vmrBytes& stream)
    {
        feed(stream);
        zorStructuredField* field = nullptr;
        do
            field = parser()->getSFIBlock();
        while (field->getSFTypeID() != 0xA8FB);
        return parser()->parse(field);
    }
};

TEST_F(IocaReadBackTest, SampleSegmentsReadBackUnchanged)
{
    for (const char* file : {"bim.afp", "resource_name_match.afp", "expected_resource.afp"})
    {
        SCOPED_TRACE(file);
        const std::string content = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + file);
        std::unique_ptr<zorImageObject> source(firstImage(vmrBytes(content.begin(), content.end())));
        ASSERT_NE(nullptr, source);
        // A copy of the joined segment, which stays valid for the comparison after the parser has
        // been fed another stream.
        const vmrBytes segment(source->getImageBuffer(), source->getImageBuffer() + source->getImageDataLength());

        // The wrapper gets its values from the parsed source, with the area as large as the image
        // itself, so that each value read back can be compared with the one that went in.
        IOCAImage image("SAMPLE", segment.data(), segment.size(), 0, 0, source->getUnitBase(), source->getUnitBase(),
                        source->getXResol(), source->getYResol(), 0, 90);
        image.setUnitBase(source->getUnitBase());
        image.setXResol(source->getXResol());
        image.setYResol(source->getYResol());
        image.setXSize(source->getXSize());
        image.setYSize(source->getYSize());
        image.setIOCA_FCNSET(source->getIOCA_FCNSET());
        image.setColor(source->getForeColor());
        image.setXoaSize(source->getXSize());
        image.setYoaSize(source->getYSize());
        image.setMappingOption(0x10);
        afpMemoryOut out;
        image.write(&out.stream, 1, nullptr);

        // Reads the object just written with the same helper, which shows that the core accepts
        // the fields and joins the data again.
        std::unique_ptr<zorImageObject> back(firstImage(out.bytes()));
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(segment, vmrBytes(back->getImageBuffer(), back->getImageBuffer() + back->getImageDataLength()));
        EXPECT_EQ(source->getXSize(), back->getXSize());
        EXPECT_EQ(source->getYSize(), back->getYSize());
        EXPECT_EQ(source->getXResol(), back->getXResol());
        EXPECT_EQ(source->getYResol(), back->getYResol());
        EXPECT_EQ(source->getUnitBase(), back->getUnitBase());
        EXPECT_EQ(source->getIOCA_FCNSET(), back->getIOCA_FCNSET());
        // Only bilevel images (function set 10) name their colour.
        if (source->getIOCA_FCNSET() == 10)
            EXPECT_EQ(source->getForeColor(), back->getForeColor());
        EXPECT_EQ(source->getColorDepth(), back->getColorDepth());
    }
}

} // namespace
