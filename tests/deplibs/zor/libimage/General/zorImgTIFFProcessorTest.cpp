// Tests of the TIFF library's memory and stream access, the synthetic
// headers, the TIFF page container and the TIFF read stream.
#include "zorImgTIFFProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrTestSupport.h"
#include "zorImgProcessor.h"
#include "zorImgTIFF.h"
#include "zorImgTIFFIOStreamProcessor.h"
#include "zorImgTestSupport.h"
#include "zorTIFFAdditions.h"

using Bytes = std::vector<unsigned char>;

namespace {

// Strip 0 of a TIFF file as stored.
Bytes rawStrip(const std::string& name)
{
    // Reads the strip without decompressing it, so the coded bytes can be placed behind a header
    // built by the tests. The buffer is sized from the byte count the file itself records.
    TIFF* tif = zorTIFFOpen(imgDataPath(name).c_str(), "r", nullptr);
    EXPECT_NE(nullptr, tif);
    Bytes strip(static_cast<size_t>(TIFFGetStrileByteCount(tif, 0)));
    TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tif);
    return strip;
}

// Photometric 1, as the test strips were written.
Bytes layout1(int width, int height, int bits, int compression, const Bytes& data, const _zorRGBQuad* table = nullptr)
{
    // The header function allocates the header with new[], and it is freed here once copied. The
    // strip is appended directly behind it, so the strip offset in the header has to equal the
    // header's length. The data size is passed in because the strip does not exist in the file
    // yet.
    unsigned char* header = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(0, zorImg_getTIFFHeader(width, height, bits, compression, 1, 1, 1, 300, 300, data.size(), &header,
                                      &length, table));
    Bytes file(header, header + length);
    delete[] header;
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// What the SDK's error stream receives while body runs.
template <class F> std::string errorStreamOf(F body)
{
    // The SDK writes through the global pSTDERR, so the text is caught by pointing it at a
    // temporary file while body runs. It is put back right after body, which therefore has to
    // return normally. The file must be rewound, since its position is at the end after the
    // writes.
    FILE* capture = std::tmpfile();
    FILE* saved = pSTDERR;
    pSTDERR = capture;
    body();
    pSTDERR = saved;
    std::string text;
    std::rewind(capture);
    int c;
    while ((c = std::fgetc(capture)) != EOF)
        text.push_back(static_cast<char>(c));
    std::fclose(capture);
    return text;
}

// Checks after a test that both context tables are empty again. A test must therefore close the
// handles it opened, or it fails here even if its own checks passed.
class TIFFAccessTest : public vmrTempDirTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(0, getTIFFContextCount());
        EXPECT_EQ(0, getTIFFStreamContextCount());
        vmrTempDirTest::TearDown();
    }
    // Returns the full path so that the call can stand directly inside a command line.
    std::string save(const Bytes& b, const char* name)
    {
        std::string file = path(name);
        vmrWriteFile(file, b);
        return file;
    }
};

TEST_F(TIFFAccessTest, SyntheticHeadersAsTiffdumpReadsThem)
{
    Bytes g4 = rawStrip("g4.tif");
    Bytes plain = layout1(64, 8, 1, COMPRESSION_CCITTFAX4, g4);
    // The header for a 1-bit image takes 194 bytes, and the dump below must give the same number
    // as the strip's offset.
    EXPECT_EQ(194 + g4.size(), plain.size());
    std::string dump = imgRun("tiffdump '" + save(plain, "g4.tif") + "'", true);
    EXPECT_TRUE(has(dump, "Directory 0: offset 8 (0x8) next 0 (0)")) << dump;
    EXPECT_TRUE(has(dump, "StripOffsets (273) LONG (4) 1<194>")) << dump;
    EXPECT_TRUE(has(dump, "XResolution (282) RATIONAL (5) 1<300>")) << dump;
    // The resolution is stored as the fraction 3000 / 10, low byte first: 184 + 11 x 256 = 3000 at
    // offset 178, and the divisor 10 four bytes later.
    EXPECT_EQ(3000, plain[178] | plain[179] << 8);
    EXPECT_EQ(10, plain[182]);

    std::vector<_zorRGBQuad> table(256);
    // The three members grow at different rates, so a swap of two colour channels would show in
    // the map.
    for (int i = 0; i < 256; ++i)
        table[i] = {static_cast<unsigned char>(i / 2), static_cast<unsigned char>(i / 3), static_cast<unsigned char>(i),
                    0};
    Bytes mapped = layout1(4, 2, 8, COMPRESSION_NONE, Bytes(8, 7), table.data());
    // The map holds 768 values of two bytes, 1536 bytes from offset 206 on, which puts the strip
    // at 1742. The 8 bytes behind it are the 4 x 2 pixels.
    EXPECT_EQ(1742u + 8, mapped.size());
    dump = imgRun("tiffdump '" + save(mapped, "map.tif") + "'");
    EXPECT_TRUE(has(dump, "Colormap (320) SHORT (3) 768<0 256 512 ")) << dump;
    EXPECT_TRUE(has(dump, "StripOffsets (273) LONG (4) 1<1742>")) << dump;
    // The map scales an 8-bit value by 256, and the red values come first. Entry 200 sits at 206 +
    // 400 and holds 200 x 256 = 51200.
    EXPECT_EQ(200 * 256, mapped[206 + 2 * 200] | mapped[207 + 2 * 200] << 8); // red of entry 200

    unsigned char* g3 = nullptr;
    unsigned long g3Length = 0;
    zorImg_getTIFFG3Header(64, 8, 1, 1, 1, 0, 1, 1, 200, 200, 10, &g3, &g3Length);
    Bytes g3File(g3, g3 + g3Length);
    delete[] g3;
    EXPECT_EQ(206u, g3Length);
    // Adds the 10 strip bytes that the header was told of, 206 + 10 = 216, so that the file is as
    // long as its tags say.
    g3File.resize(216, 0);
    dump = imgRun("tiffdump '" + save(g3File, "g3.tif") + "'");
    // The value 5 is bit 0, two-dimensional coding, together with bit 2, fill bits before the
    // end-of-line codes.
    EXPECT_TRUE(has(dump, "Group3Options (292) LONG (4) 1<5>")) << dump;

    // The strip behind the synthetic header reads as in its own file.
    std::string synthetic = save(plain, "synthetic.tif");
    // Both files are converted to RGBA first, so the comparison below is about the decoded pixels
    // and not about the coded strips.
    EXPECT_EQ("", imgRun("tiff2rgba '" + imgDataPath("g4.tif") + "' '" + path("a.tif") + "'", true));
    EXPECT_EQ("", imgRun("tiff2rgba '" + synthetic + "' '" + path("b.tif") + "'", true));
    // Only the tags differ (resolution, document name), never a pixel.
    std::string differences = imgRun("tiffcmp -t '" + path("a.tif") + "' '" + path("b.tif") + "'", true);
    EXPECT_FALSE(has(differences, "Scanline")) << differences;
    EXPECT_TRUE(has(differences, "XResolution tag appears only in")) << differences;

    // Sizes beyond 16 bits keep every bit.
    Bytes wide = layout1(70000, 3, 1, COMPRESSION_CCITTFAX4, Bytes(4, 0));
    TIFF* tif = zorImg_openTIFFMemoryToRead(wide.data(), static_cast<int64_t>(wide.size()));
    ASSERT_NE(nullptr, tif);
    uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_EQ(70000u, width);
    TIFFClose(tif);
}

TEST_F(TIFFAccessTest, MemoryHandlesTakeSlotsAndGiveThemBack)
{
    Bytes file = layout1(64, 8, 1, COMPRESSION_CCITTFAX4, rawStrip("g4.tif"));
    std::vector<TIFF*> handles;
    // Fills the table of 256 slots. The descriptor of a handle is its slot as a negative number,
    // from -1 for the first to -256 for the last.
    for (int i = 0; i < 256; ++i) {
        handles.push_back(zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size())));
        ASSERT_NE(nullptr, handles.back());
    }
    EXPECT_EQ(-1, TIFFFileno(handles[0]));
    EXPECT_EQ(-256, TIFFFileno(handles[255]));
    // With the table full the call throws, whereas data that is not a TIFF file gives a null
    // handle, as the end of this test shows.
    EXPECT_EQ("ZIL063: Could not create new TIFF Buffer Context for an image. Maximum TIFF Buffer Context limit "
              "reached",
              imgMessageOf(imgThrown([&] { zorImg_openTIFFMemoryToRead(file.data(), 10); })));
    // Stream handles have a table of their own.
    zorImgTIFFStream stream("s", ZORIMG_SRM_OPRN_READ, file.data(), 0, file.data(), file.size());
    TIFF* streamed = zorImg_iosrm_openTIFFIOStreamToRead(&stream);
    ASSERT_NE(nullptr, streamed);
    EXPECT_EQ(-1, TIFFFileno(streamed));
    TIFFClose(streamed);
    for (TIFF* tif : handles)
        TIFFClose(tif);
    // After the handles are closed the first slot is given out again.
    TIFF* again = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    EXPECT_EQ(-1, TIFFFileno(again));
    TIFFClose(again);

    // Failed opens give their slots back.
    Bytes junk(64, 0x55);
    zorImgTIFFStream junkStream("s", ZORIMG_SRM_OPRN_READ, junk.data(), 0, junk.data(), junk.size());
    // More rounds than there are slots: if a failed open kept its slot, the table would be full
    // after 256 of them and the call would throw instead of returning null.
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(nullptr, zorImg_openTIFFMemoryToRead(junk.data(), static_cast<int64_t>(junk.size())));
        EXPECT_EQ(nullptr, zorImg_iosrm_openTIFFIOStreamToRead(&junkStream));
    }
}

TEST_F(TIFFAccessTest, StreamHandlesStopAt256)
{
    Bytes file = layout1(64, 8, 1, COMPRESSION_CCITTFAX4, rawStrip("g4.tif"));
    // Gives each handle its own stream, so that no two share a read position. The streams are
    // owned by this vector and live until after the handles are closed.
    std::vector<std::unique_ptr<zorImgTIFFStream>> streams;
    std::vector<TIFF*> handles;
    for (int i = 0; i < 257; ++i)
        streams.emplace_back(new zorImgTIFFStream("s", ZORIMG_SRM_OPRN_READ, file.data(), 0, file.data(), file.size()));
    for (int i = 0; i < 256; ++i)
        handles.push_back(zorImg_iosrm_openTIFFIOStreamToRead(streams[i].get()));
    EXPECT_EQ("ZIL063: Could not create new TIFF Stream Context for an image. Maximum TIFF Stream Context limit "
              "reached",
              imgMessageOf(imgThrown([&] { zorImg_iosrm_openTIFFIOStreamToRead(streams[256].get()); })));
    // The other direction of the separation: a full stream table does not stop a memory handle
    // from opening.
    TIFF* memory = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    EXPECT_NE(nullptr, memory);
    TIFFClose(memory);
    for (TIFF* tif : handles)
        TIFFClose(tif);
}

TEST_F(TIFFAccessTest, ResettingTheTablesNamesOpenSlots)
{
    Bytes file = layout1(64, 8, 1, COMPRESSION_CCITTFAX4, rawStrip("g4.tif"));
    TIFF* a = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    TIFF* b = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    zorImgTIFFStream s1("s", ZORIMG_SRM_OPRN_READ, file.data(), 0, file.data(), file.size());
    zorImgTIFFStream s2("s", ZORIMG_SRM_OPRN_READ, file.data(), 0, file.data(), file.size());
    TIFF* c = zorImg_iosrm_openTIFFIOStreamToRead(&s1);
    TIFF* d = zorImg_iosrm_openTIFFIOStreamToRead(&s2);
    // Both resets run while two handles of each kind are open. They report the slots still in use
    // by index, memory slots first because that reset is called first, and set the count to 0.
    std::string text = errorStreamOf([] {
        resetTIFFContextArray();
        resetTIFFStreamContextArray();
    });
    EXPECT_EQ("TIFF Context Array entry(0) is not null.\nTIFF Context Array entry(1) is not null.\n"
              "TIFF Stream Context Array entry(0) is not null.\nTIFF Stream Context Array entry(1) is not null.\n",
              text);
    EXPECT_EQ(0, getTIFFContextCount());
    // The handles still close (and free their contexts).
    for (TIFF* tif : {a, b, c, d})
        TIFFClose(tif);
}

TEST_F(TIFFAccessTest, WriteHandleGrowsAndReadsBack)
{
    TIFF* out = zorImg_openTIFFMemoryToWrite();
    ASSERT_NE(nullptr, out);
    const uint32_t width = 100, height = 10;
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // One row per strip, so the ten rows are stored as ten strips.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1);
    Bytes row(width);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            row[x] = static_cast<unsigned char>(x + y);
        ASSERT_EQ(1, TIFFWriteScanline(out, row.data(), y, 0));
    }
    // Writes the tag directory into memory, so the file is complete while the handle is still
    // open. Its bytes have to be copied out before TIFFClose, which ends the use of the context.
    ASSERT_EQ(1, TIFFWriteDirectory(out));
    thandle_t context = TIFFClientdata(out);
    toff_t size = zorImg_TIFF_MEM_W_Size(context);
    Bytes file(static_cast<size_t>(size));
    zorImg_TIFF_MEM_W_Seek(context, 0, SEEK_SET);
    EXPECT_EQ(static_cast<tmsize_t>(size), zorImg_TIFF_MEM_W_Read(context, file.data(), static_cast<tmsize_t>(size)));
    // A write after a seek past the end leaves a zero gap.
    zorImg_TIFF_MEM_W_Seek(context, size + 10, SEEK_SET);
    unsigned char tail[4] = {1, 2, 3, 4};
    EXPECT_EQ(4, zorImg_TIFF_MEM_W_Write(context, tail, 4));
    EXPECT_EQ(size + 14, zorImg_TIFF_MEM_W_Size(context));
    unsigned char gap[14] = {0};
    zorImg_TIFF_MEM_W_Seek(context, size, SEEK_SET);
    // The 14 bytes are ten of gap and four of tail: index 9 is the last zero and index 13 the last
    // written value, 4.
    EXPECT_EQ(14, zorImg_TIFF_MEM_W_Read(context, gap, 14));
    EXPECT_EQ(0, gap[9]);
    EXPECT_EQ(4, gap[13]);
    TIFFClose(out);

    TIFF* in = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_NE(nullptr, in);
    ASSERT_EQ(1, TIFFReadScanline(in, row.data(), 7, 0));
    // The pixel was written as x + y, so column 50 of row 7 holds 57.
    EXPECT_EQ(7 + 50, row[50]);
    // Reads past the end give fewer bytes, then none.
    thandle_t readContext = TIFFClientdata(in);
    unsigned char buffer[16];
    // The distance from the end counts backwards here, unlike in lseek: 10 with SEEK_END stands
    // ten bytes before the end, so ten bytes can still be read.
    zorImg_TIFF_MEM_R_Seek(readContext, 10, SEEK_END);
    EXPECT_EQ(10, zorImg_TIFF_MEM_R_Read(readContext, buffer, 16));
    EXPECT_EQ(0, zorImg_TIFF_MEM_R_Read(readContext, buffer, 16));
    EXPECT_EQ(-1, zorImg_TIFF_MEM_R_Read(readContext, nullptr, 16));
    TIFFClose(in);

    // Each kind of bad argument has its own negative result: -1 above for a null buffer, -2 for a
    // null context, -3 for a context without data and -4 for a stream context without a stream.
    EXPECT_EQ(-2, zorImg_TIFF_MEM_R_Read(nullptr, buffer, 1));
    _zorTIFFContext blank = {};
    EXPECT_EQ(-3, zorImg_TIFF_MEM_R_Read(&blank, buffer, 1));
    _zorTIFFStreamContext noStream = {1, 1, nullptr, 0};
    EXPECT_EQ(-4, zorImg_iosrm_TIFF_IOSRM_R_Read(&noStream, buffer, 1));
}

TEST_F(TIFFAccessTest, StreamHandleSeeksFromTheEndAndWritesThrough)
{
    Bytes body(1000, 9);
    zorImgTIFFStream stream("s", ZORIMG_SRM_OPRN_READ, nullptr, 0, body.data(), body.size());
    _zorTIFFStreamContext context = {1, 1, &stream, 0};
    EXPECT_EQ(1000u, zorImg_iosrm_TIFF_IOSRM_Seek(&context, 0, SEEK_END));
    // As with the memory handle, the offset is subtracted from the end: 1000 - 10 = 990.
    EXPECT_EQ(990u, zorImg_iosrm_TIFF_IOSRM_Seek(&context, 10, SEEK_END));
    unsigned char b[4] = {1, 2, 3, 4};
    EXPECT_EQ(4, zorImg_iosrm_TIFF_IOSRM_R_Write(&context, b, 4));

    // A write handle puts a whole TIFF file into its stream.
    zorImgBufferIOStream out("out", ZORIMG_SRM_OPRN_WRITE);
    // The stream is opened by the test before the handle is made on it.
    out.open();
    TIFF* tif = zorImg_iosrm_openTIFFIOStreamToWrite(&out);
    ASSERT_NE(nullptr, tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    unsigned char row[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFWriteScanline(tif, row, 1, 0);
    // Closing writes the directory, so the stream holds a complete file from here on. The data has
    // to be fetched after this line.
    TIFFClose(tif);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    out.getData(&data, &length, false);
    std::unique_ptr<unsigned char[]> owned(data);
    std::string info = imgRun("tiffinfo '" + save(Bytes(data, data + length), "stream.tif") + "'");
    EXPECT_TRUE(has(info, "Image Width: 8 Image Length: 2")) << info;
}

TEST_F(TIFFAccessTest, ContainerKeepsStripsInOrderInMemoryOrFiles)
{
    const unsigned char ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const unsigned char six[6] = {10, 11, 12, 13, 14, 15};
    for (ZORIMG_MEM_USAGE usage : {ZORIMG_MEM_USAGE_MEMORY, ZORIMG_MEM_USAGE_FILE}) {
        // The old value is copied into a string, because the pointer from getenv may not survive
        // the setenv below. The pointer itself then just tells whether the variable was set at
        // all.
        const char* saved = std::getenv("TMPDIR");
        std::string savedDir = saved != nullptr ? saved : "";
        setenv("TMPDIR", dir, 1);
        zorImgProcessor::setMemUsage(usage);
        {
            zorImgTIFF page("TIFF");
            // Values that a real result would not have. A page without strips must answer -1 and
            // leave the length at 77.
            unsigned char* data = reinterpret_cast<unsigned char*>(1);
            unsigned long length = 77;
            EXPECT_EQ(-1, page.getEncodedData(&data, &length));
            EXPECT_EQ(77u, length);
            // Null data is refused and not counted, so two strips are found below after three
            // calls.
            EXPECT_EQ(-1, page.addStripData(nullptr, 4));
            EXPECT_EQ(1, page.addStripData(ten, 10));
            EXPECT_EQ(1, page.addStripData(six, 6));
            EXPECT_EQ(2, page.getStripCount());
            EXPECT_EQ(16u, page.getEncodedDataLength());
            ASSERT_EQ(1, page.getEncodedData(&data, &length));
            std::unique_ptr<unsigned char[]> owned(data);
            Bytes expected(ten, ten + 10);
            expected.insert(expected.end(), six, six + 6);
            EXPECT_EQ(expected, Bytes(data, data + length));
            // In file mode each strip has a file of its own, and they are still there after the
            // data was joined. In memory mode the directory stays empty. Names that begin with a
            // dot are skipped, which leaves out the directory's own entries.
            int files = 0;
            if (DIR* d = opendir(dir)) {
                while (dirent* e = readdir(d))
                    files += e->d_name[0] != '.' ? 1 : 0;
                closedir(d);
            }
            EXPECT_EQ(usage == ZORIMG_MEM_USAGE_FILE ? 2 : 0, files);
        }
        // The page has gone out of scope here, and its destructor must have removed its files.
        int left = 0;
        if (DIR* d = opendir(dir)) {
            while (dirent* e = readdir(d))
                left += e->d_name[0] != '.' ? 1 : 0;
            closedir(d);
        }
        EXPECT_EQ(0, left);
        // The memory mode is a setting of the whole library, so it is put back before the next
        // pass or test.
        zorImgProcessor::setMemUsage(ZORIMG_MEM_USAGE_MEMORY);
        if (saved != nullptr)
            setenv("TMPDIR", savedDir.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    zorImgTIFF page("TIFF");
    const unsigned short values[16] = {1, 2, 3};
    // Without a table size the call has no effect, because the page does not know how many entries
    // to take. The size has to be set first, as the second try shows.
    page.setRed(values);
    EXPECT_EQ(nullptr, page.getRed());
    page.setColorTableSize(16);
    page.setRed(values);
    ASSERT_NE(nullptr, page.getRed());
    EXPECT_EQ(3, page.getRed()[2]);
}

TEST_F(TIFFAccessTest, TIFFStreamReadsHeaderThenBody)
{
    Bytes header(8), body(100);
    for (int i = 0; i < 8; ++i)
        header[i] = static_cast<unsigned char>(200 + i);
    for (int i = 0; i < 100; ++i)
        body[i] = static_cast<unsigned char>(i);
    zorImgTIFFStream stream("s", ZORIMG_SRM_OPRN_READ, header.data(), 8, body.data(), body.size());
    EXPECT_EQ(108u, stream.getDataLength());
    unsigned char out[200];
    // The read crosses the border between the two parts: 8 header bytes and 12 body bytes. The
    // last one is therefore body[11].
    EXPECT_EQ(20, stream.readBytes(out, 20));
    EXPECT_EQ(200, out[0]);
    EXPECT_EQ(11, out[19]);
    // The offset counts from the start of the header. At 100 of 108 there are 8 bytes left,
    // beginning with body[92], and the read after that finds nothing and returns 0.
    stream.setOffset(100);
    EXPECT_EQ(8, stream.readBytes(out, 200));
    EXPECT_EQ(92, out[0]);
    EXPECT_EQ(0, stream.readBytes(out, 200));
    EXPECT_EQ(3, stream.getType());
}

} // namespace
