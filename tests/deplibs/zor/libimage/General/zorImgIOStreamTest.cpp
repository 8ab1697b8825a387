// Tests of the image streams: the growable memory stream, the file stream
// and the read-only buffer stream.
#include "zorImgIOStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgInputStream.h"
#include "zorImgTestSupport.h"

using Bytes = std::vector<unsigned char>;

TEST(zorImgIOStreamTest, MemoryStreamGrowsAndKeepsItsExamples)
{
    Bytes data(30000, 0x11);
    zorImgBufferIOStream a("a", ZORIMG_SRM_OPRN_READWRITE);
    a.open();
    EXPECT_EQ(10240ul, a.getCapacity());
    EXPECT_EQ(10239, a.writeBytes(data.data(), 10239));
    EXPECT_EQ(10240ul, a.getCapacity()); // one byte always stays free
    EXPECT_EQ(1, a.writeByte(0x22));
    EXPECT_EQ(20480ul, a.getCapacity());

    zorImgBufferIOStream b("b", ZORIMG_SRM_OPRN_WRITE);
    b.open();
    EXPECT_EQ(30000, b.writeBytes(data.data(), data.size()));
    EXPECT_EQ(30001ul, b.getCapacity());
    // Small writes double the buffer rather than adding a fixed step.
    b.writeByte(1);
    EXPECT_EQ(60002ul, b.getCapacity());

    // A write past the end leaves zeros in the gap.
    zorImgBufferIOStream c("c", ZORIMG_SRM_OPRN_READWRITE, 4);
    c.open();
    c.setOffset(6);
    const unsigned char tail[] = {7, 8};
    c.writeBytes(tail, 2);
    EXPECT_EQ(8ul, c.getDataLength());
    unsigned char* copy = nullptr;
    unsigned long length = 0;
    c.getData(&copy, &length, false);
    std::unique_ptr<unsigned char[]> owned(copy);
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 7, 8}), Bytes(copy, copy + length));
    owned[0] = 9; // an independent copy
    c.setOffset(0);
    EXPECT_EQ(0, c.readByte());
}

TEST(zorImgIOStreamTest, MemoryStreamReadsWhatIsLeft)
{
    zorImgBufferIOStream s("s", ZORIMG_SRM_OPRN_READWRITE);
    unsigned char* none = reinterpret_cast<unsigned char*>(1);
    unsigned long length = 5;
    s.getData(&none, &length, true);
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(0ul, length);

    s.open();
    Bytes data(20, 3);
    s.writeBytes(data.data(), data.size());
    s.setOffset(10);
    unsigned char buffer[100];
    EXPECT_EQ(10, s.readBytes(buffer, 100));
    EXPECT_EQ(-1, s.readBytes(buffer, 100));
    EXPECT_EQ(-1, s.readByte());
    EXPECT_EQ(1, s.skipBytes(100)); // past the end is allowed; reads there fail
    EXPECT_EQ(120, s.getOffset());
    EXPECT_EQ(-1, s.readByte());

    unsigned char* copy = nullptr;
    s.getData(&copy, &length, true);
    EXPECT_EQ(20ul, length);
    std::free(copy);
}

TEST(zorImgIOStreamTest, BufferStreamReadsAllOrNothing)
{
    std::unique_ptr<unsigned char[]> data(new unsigned char[12]{0x12, 0x34, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    zorImgBufferStream s("in", data.get(), 12);
    EXPECT_EQ(0, s.getType());
    EXPECT_EQ(4660, s.readShort());
    s.setOffset(2);
    unsigned char buffer[100];
    EXPECT_EQ(-1, s.readBytes(buffer, 100));
    EXPECT_EQ(2ul, s.getOffset());
    EXPECT_EQ(10, s.readBytes(buffer, 10));
    EXPECT_EQ(-1, s.readByte());
    s.setOffset(11);
    EXPECT_EQ(-1, s.readShort()); // the first byte is read, the second is not there
    EXPECT_EQ(12ul, s.getOffset());
    s.setOffset(4);
    EXPECT_EQ(-1, s.skipBytes(~0ul)); // no wrap-around past the end
    EXPECT_EQ(8, s.skipBytes(8));

    zorImgBufferStream empty("none");
    EXPECT_EQ(-1, empty.readByte());
    EXPECT_EQ(-1, empty.readBytes(buffer, 0));
}

class zorImgFileIOStreamTest : public vmrTempDirTest {};

TEST_F(zorImgFileIOStreamTest, OpensByOperationAndFailsWithNumberedMessages)
{
    EXPECT_EQ("ZIL008: File name parameter is null or empty",
              imgMessageOf(imgThrown([] { zorImgFileIOStream(nullptr, ZORIMG_SRM_OPRN_WRITE).open(); })));
    EXPECT_EQ("ZIL008: File name parameter is null or empty",
              imgMessageOf(imgThrown([] { zorImgFileIOStream("", ZORIMG_SRM_OPRN_WRITE).open(); })));
    std::string missing = path("no/such.tif");
    EXPECT_EQ("ZIL018: Error while opening file (" + missing + "). Rc:2 Msg:No such file or directory",
              imgMessageOf(imgThrown([&] { zorImgFileIOStream(missing.c_str(), ZORIMG_SRM_OPRN_READ).open(); })));

    ASSERT_TRUE(vmrWriteFile(path("in.bin"), {1, 2, 3, 4}));
    {
        // Reading never empties the file.
        zorImgFileIOStream in(path("in.bin").c_str(), ZORIMG_SRM_OPRN_READ);
        EXPECT_EQ(1, in.open());
        EXPECT_EQ(2, in.getType());
        unsigned char buffer[4];
        EXPECT_EQ(4, in.readBytes(buffer, 4));
        EXPECT_EQ(4ul, in.getDataLength());
        EXPECT_EQ(-1, in.readByte());
        in.setOffset(1);
        EXPECT_EQ(2, in.readByte());
        EXPECT_EQ(-1, in.writeByte(9));
    }
    EXPECT_EQ(4u, vmrReadFile(path("in.bin")).size());

    {
        // Writing starts the file afresh.
        zorImgFileIOStream out(path("in.bin").c_str(), ZORIMG_SRM_OPRN_WRITE);
        EXPECT_EQ(-1, out.writeByte(1)); // not open yet
        EXPECT_EQ(-1, out.getOffset());
        out.open();
        const unsigned char bytes[] = {'a', 'b'};
        EXPECT_EQ(2, out.writeBytes(bytes, 2));
        EXPECT_EQ(1, out.writeByte('c'));
        EXPECT_EQ(3ul, out.getDataLength());
        EXPECT_EQ(3, out.getOffset());
        unsigned char* data = nullptr;
        unsigned long length = 7;
        out.getData(&data, &length, false);
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(7ul, length);
    }
    EXPECT_EQ("abc", vmrReadFile(path("in.bin")));
}

// Encoders write without looking at each result: the bytes a full disk
// refuses (often only when the buffer is flushed at the close) are kept as
// the stream's write error for its owner to ask after the close.
TEST_F(zorImgFileIOStreamTest, WriteErrorOfAFullDiskIsKeptUntilAsked)
{
    const std::vector<unsigned char> page(1000, 'x');
    struct Case {
        std::string file;
        int error;
    } cases[] = {{path("page.png"), 0}, {"/dev/full", ENOSPC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        zorImgFileIOStream out(c.file.c_str(), ZORIMG_SRM_OPRN_WRITE);
        out.open();
        out.writeBytes(page.data(), page.size());
        out.writeByte('y');
        EXPECT_EQ(1, out.close());
        EXPECT_EQ(c.error, out.getWriteError());
        EXPECT_EQ(1, out.close()); // closing again changes nothing
        EXPECT_EQ(c.error, out.getWriteError());
    }
}
