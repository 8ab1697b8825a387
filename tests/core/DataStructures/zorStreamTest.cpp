// Byte stream base, memory stream and file stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorBufferStream.h"
#include "zorException.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorIni.h"

namespace
{
class zorStreamTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
};
}

TEST_F(zorStreamTest, BigEndianReaders)
{
    // Read in turn as 0x0102 = 258, 0xFFFE = -2 as a signed number, 0x00000100 = 256, and eight
    // bytes with 1 in the upper half and 2 in the lower. That is 2 + 2 + 4 + 8 = 16 bytes, the
    // whole array.
    unsigned char bytes[] = {0x01, 0x02, 0xFF, 0xFE, 0x00, 0x00, 0x01, 0x00,
                             0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02};
    // With true as the last argument the stream works on the caller's array; with false it makes a
    // copy.
    zorBufferStream s(bytes, sizeof bytes, true);
    EXPECT_EQ(258, s.getShort());
    EXPECT_EQ(-2, s.getSignedShort());
    EXPECT_EQ(256u, s.getInt());
    EXPECT_EQ((1L << 32) | 2L, s.getLong());
    EXPECT_EQ(0, s.getAvailableBytes());
    EXPECT_TRUE(s.isEmpty());
    zorException* e = vmrThrown([&] { s.getByte(); });
    ASSERT_NE(nullptr, e);
    // The end of the data is reported as information, not as an error, so a reading loop can take
    // it as its normal end.
    EXPECT_EQ(zorException::TYPE_INFO, e->getExceptionType());
    EXPECT_EQ("I199: Reading bytes beyond the bounds.", vmrMessageOf(e));

    // A memory stream accepts an offset behind its end. The available count then stays at 0
    // instead of going negative, and a negative length is likewise stored as 0.
    s.setOffset(100);
    EXPECT_EQ(0, s.getAvailableBytes());
    s.setDataLen(-5);
    EXPECT_EQ(0, s.getDataLen());
    EXPECT_EQ(nullptr, s.getBytes(0));
}

TEST_F(zorStreamTest, TextLineReaders)
{
    // The result counts the bytes stored, with line ends turned into zeros. getASCIIChars turns CR
    // and LF into a zero each, so "AB\r\n" gives 4. UptoCRLF makes one zero of the pair, and
    // UptoCR stops at the CR, so both give 3. For UptoLF a CR is plain data. When n is reached
    // first, no zero is added: "abcdef" with n = 3 gives just "abc".
    struct Case
    {
        const char* name;
        int (zorStream::*read)(char*, int);
        const char* input;
        int n;
        int result;
        const char* buffer; // bytes expected at the buffer's start
        int bufferLength;
    } cases[] = {
        {"getASCIIChars", &zorStream::getASCIIChars, "AB\r\n", 10, 4, "AB\0\0", 4},
        {"UptoCRLF", &zorStream::getASCIICharsUptoCRLF, "AB\r\n", 10, 3, "AB\0", 3},
        {"UptoCR", &zorStream::getASCIICharsUptoCR, "AB\r\n", 10, 3, "AB\0", 3},
        {"UptoLF", &zorStream::getASCIICharsUptoLF, "x\r\n", 10, 3, "x\r\0", 3},
        {"cut by n", &zorStream::getASCIICharsUptoLF, "abcdef\n", 3, 3, "abc", 3},
    };
    for (const Case& c : cases)
    {
        zorBufferStream s((unsigned char*)c.input, (long)std::strlen(c.input), true);
        char buffer[16];
        // The filling makes sure that a zero found in the buffer was written by the reader.
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(c.result, (s.*c.read)(buffer, c.n)) << c.name;
        // The expected bytes contain zeros, so a string comparison would stop too early.
        EXPECT_EQ(0, std::memcmp(buffer, c.buffer, c.bufferLength)) << c.name;
    }
    // A CR that is the last of the n bytes does not pair with the LF that
    // the next call reads: that LF is data.
    {
        zorBufferStream split((unsigned char*)"A\r\nB\r\n", 6, true);
        char line[16];
        EXPECT_EQ(2, split.getASCIICharsUptoCRLF(line, 2));
        EXPECT_EQ(0, std::memcmp(line, "A\r", 2));
        // What is left is LF, B, CR, LF: the first LF is kept as data and the closing pair becomes
        // one zero, three bytes in all.
        EXPECT_EQ(3, split.getASCIICharsUptoCRLF(line, 10));
        EXPECT_EQ(0, std::memcmp(line, "\nB\0", 3));
    }
    zorBufferStream s((unsigned char*)"A", 1, true);
    EXPECT_EQ(-1, s.getASCIIChars(nullptr, 4));
    EXPECT_EQ("Warning! Buffer is NULL at zorStream::getASCIIChars", console.text());
    // A null buffer is refused even when no bytes are asked for.
    EXPECT_EQ(-1, s.getASCIIChars(nullptr, 0));
    // Reading beyond the data ends with the stream's end exception.
    char buffer[8];
    // The data holds no LF and fewer than 8 bytes, so the reader runs into the end: it throws and
    // does not return a short count.
    zorException* e = vmrThrown([&] { s.getASCIICharsUptoLF(buffer, 8); });
    EXPECT_EQ(199, e ? e->getErrorCode() : -1);
    delete e;
}

TEST_F(zorStreamTest, NegativeSkipIsAnError)
{
    zorBufferStream s((unsigned char*)"ABCDEF", 6, true);
    s.skipBytes(2);
    EXPECT_EQ(2, s.getOffset());
    zorException* e = vmrThrown([&] { s.skipBytes(-1); });
    EXPECT_EQ("E117: Negative byte count (-1) passed to zorStream::skipBytes.", vmrMessageOf(e));
    // The refused call must not have moved the offset back.
    EXPECT_EQ(2, s.getOffset());
}

TEST_F(zorStreamTest, MemoryStreamGrowsGeometrically)
{
    std::vector<unsigned char> block(4096, 0x41);
    zorBufferStream fresh(1024L);
    // A write that brings the data up to the starting size of 1024 already doubles the buffer.
    fresh.write(block.data(), 1024);
    EXPECT_EQ(2048u, fresh.getCapacity());
    EXPECT_EQ(1024, fresh.getDataLen());
    EXPECT_EQ(1024, fresh.getOffset());

    // Doubling zero would lead nowhere, so the buffer takes the size of the write itself.
    zorBufferStream empty(0L);
    empty.write(block.data(), 2000);
    EXPECT_EQ(2000u, empty.getCapacity());

    // Many small writes reallocate only a logarithmic number of times.
    zorBufferStream out(1024L);
    // The writes add up to 10,000,000 bytes. Doubling from 1024 reaches a megabyte in 10 steps,
    // and growing by a quarter takes about 11 more, so some 21 growths are expected and 25 leaves
    // a little room. Growth by a fixed amount would need far more.
    int growths = 0;
    uint64_t capacity = out.getCapacity();
    for (int i = 0; i < 100000; i++)
    {
        out.write(block.data(), 100);
        if (out.getCapacity() != capacity)
        {
            growths++;
            capacity = out.getCapacity();
        }
    }
    EXPECT_EQ(10000000, out.getDataLen());
    EXPECT_LT(growths, 25);
    // Past a megabyte by a quarter at a time: the spare room stays small.
    EXPECT_LE(out.getCapacity(), 10000000u + 10000000u / 4);

    // A write in the middle cuts the data off behind it.
    zorBufferStream middle(block.data(), 100, false);
    middle.setOffset(0);
    middle.write(block.data(), 10);
    EXPECT_EQ(10, middle.getDataLen());

    // A write behind the end leaves zeros in between: no earlier data and no
    // uninitialised memory of a grown buffer.
    middle.setOffset(3000);
    unsigned char z = 'Z';
    middle.write(&z, 1);
    ASSERT_EQ(3001, middle.getDataLen());
    EXPECT_EQ(std::string(10, 'A') + std::string(2990, '\0') + "Z",
              std::string((const char*)middle.getData(), 3001));
}

// A memory output handed over: the data alone, in a block released with
// free(), the stream left empty; a caller's buffer is copied, never given.
TEST_F(zorStreamTest, TakenDataIsTheDataInABlockOfItsOwn)
{
    std::string text(3000000, 'x');
    text += "end";
    zorBufferStream out(1024L);
    out.write(reinterpret_cast<unsigned char*>(text.data()), text.size());
    // A start value that no length can have shows that the call sets it.
    long length = -1;
    unsigned char* taken = out.takeData(&length);
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(text, std::string(reinterpret_cast<char*>(taken), static_cast<size_t>(length)));
    free(taken);
    EXPECT_EQ(0, out.getDataLen());
    // Nothing is left after the first call, so a second one returns null and sets the length to 0.
    EXPECT_EQ(nullptr, out.takeData(&length));
    EXPECT_EQ(0, length);

    unsigned char callers[4] = {'a', 'b', 'c', 'd'};
    zorBufferStream attached(callers, 4, true);
    taken = attached.takeData(&length);
    ASSERT_NE(nullptr, taken);
    // The caller's array lies on the stack and free() on it would be invalid, so the block handed
    // out must be another one.
    EXPECT_NE(callers, taken);
    EXPECT_EQ("abcd", std::string(reinterpret_cast<char*>(taken), static_cast<size_t>(length)));
    free(taken);
}

TEST_F(zorStreamTest, CallersBufferIsNeverWrittenOrReleased)
{
    unsigned char* mine = new unsigned char[4]{1, 2, 3, 4};
    {
        zorBufferStream s(mine, 4, true);
        EXPECT_EQ(mine, s.getData());
        s.setOffset(1);
        unsigned char x = 9;
        s.write(&x, 1);
        // The first write makes the stream move to a buffer of its own. Offset 1 plus one byte
        // gives the length 2, and the caller's second byte is still 2, not 9.
        EXPECT_NE(mine, s.getData());
        EXPECT_EQ(2, s.getDataLen());
    }
    EXPECT_EQ(2, mine[1]);
    delete[] mine;
}

TEST_F(zorStreamTest, MemoryStreamNameAnd5A)
{
    unsigned char bytes[120] = {0x5A};
    zorBufferStream s(bytes, sizeof bytes, true);
    std::string name = s.getName();
    // With no file behind it, the stream goes by a name that starts with 0x and ends in a colon
    // and the data length.
    EXPECT_EQ(0u, name.find("0x"));
    EXPECT_EQ(":120", name.substr(name.size() - 4));
    s.setIf5A();
    EXPECT_TRUE(s.is5A());
    unsigned char other[] = {0x00, 0x01};
    s.setData(other, 2, false);
    // The check looks at the first byte of the current data, so it is made again after the data
    // has been replaced.
    s.setIf5A();
    EXPECT_FALSE(s.is5A());

    zorBufferStream none(nullptr, 0, true);
    EXPECT_EQ("E061: Input Stream Open Failed", vmrMessageOf(vmrThrown([&] { none.setIf5A(); })));
}

TEST_F(zorStreamTest, FileOf5000BytesEndsTheSpool)
{
    std::vector<unsigned char> bytes(5000);
    // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats, and
    // a lost or doubled byte shows up in the comparison.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (unsigned char)(i * 7);
    std::string name = path("in.dat");
    ASSERT_TRUE(vmrWriteFile(name, bytes));
    zorFileStream s((char*)name.c_str());
    EXPECT_EQ(5000, s.getDataLen());
    s.open();
    // Looking at the first byte must not consume it: the loop below still expects the file from
    // its beginning.
    s.setIf5A();
    std::vector<unsigned char> got;
    zorException* e = nullptr;
    try
    {
        // The loop has no other way out than the exception that getByte throws at the end of the
        // file.
        for (;;)
            got.push_back(s.getByte());
    }
    catch (zorException* end)
    {
        e = end;
    }
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(5000, s.getOffset());
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(zorException::TYPE_INFO, e->getExceptionType());
    EXPECT_EQ("I001: End of spool " + name + ".", vmrMessageOf(e));

    // The same through bulk reads: one short count, then the end.
    zorFileStream bulk((char*)name.c_str());
    bulk.open();
    std::vector<unsigned char> all(6000);
    EXPECT_EQ(100, bulk.readBytes(all.data(), 100));
    // 5900 bytes are asked for and 4900 are left: the short count is returned without an
    // exception, and the next call gives 0. Only the byte reader throws at the end.
    EXPECT_EQ(4900, bulk.readBytes(all.data() + 100, 5900));
    all.resize(5000);
    EXPECT_TRUE(all == bytes);
    EXPECT_EQ(0, bulk.readBytes(all.data(), 10));
}

TEST_F(zorStreamTest, PositionAtOrPastTheEndEndsTheSpool)
{
    std::string name = path("short.dat");
    ASSERT_TRUE(vmrWriteFile(name, {0x01, 0x02, 0x03}));
    // Offset 3 is just behind the last byte and 10 well past it. Both throw, unlike the memory
    // stream, which accepts such an offset.
    for (long at : {3L, 10L})
    {
        zorFileStream s((char*)name.c_str());
        s.open();
        s.setOffset(2);
        EXPECT_EQ(0x03, s.getByte());
        zorException* e = vmrThrown([&] { s.setOffset(at); });
        ASSERT_NE(nullptr, e) << at;
        EXPECT_EQ(zorException::TYPE_INFO, e->getExceptionType());
        EXPECT_EQ("I001: End of spool " + name + ".", vmrMessageOf(e));
    }
}

TEST_F(zorStreamTest, OpenWithAnotherOperationTypeMarksTheStreamOpen)
{
    zorFileStream s((char*)path("none.dat").c_str());
    // The file does not exist, yet open succeeds: with operation type 0 the stream is marked open
    // without needing it.
    s.setOperationType(0);
    s.open();
    EXPECT_TRUE(s.isOpen());
}

TEST_F(zorStreamTest, FirstByteFFIsDataAndOnlyAnEmptyFileIsEmpty)
{
    std::string ff = path("ff.dat");
    // Held in a signed char, 0xFF would equal -1, the usual end-of-file mark, and the file would
    // look empty.
    ASSERT_TRUE(vmrWriteFile(ff, {0xFF, 0x5A}));
    zorFileStream s((char*)ff.c_str());
    s.open();
    s.setIf5A();
    EXPECT_FALSE(s.is5A());
    EXPECT_EQ(0xFF, s.getByte());

    std::string empty = path("empty.dat");
    ASSERT_TRUE(vmrWriteFile(empty, {}));
    zorFileStream e((char*)empty.c_str());
    e.open();
    // Opening an empty file succeeds; the error comes when the first byte is looked at.
    EXPECT_EQ("E072: File (" + empty + ") is empty.", vmrMessageOf(vmrThrown([&] { e.setIf5A(); })));
}

TEST_F(zorStreamTest, ReadReportsTheBytesThatCame)
{
    std::string name = path("grow.dat");
    ASSERT_TRUE(vmrWriteFile(name, std::vector<unsigned char>(100, 0x41)));
    // The size is taken when the stream is built, so after the file shrinks the stream still
    // claims 100 bytes. The count is put right to 60 by read, not by open.
    zorFileStream s((char*)name.c_str());
    ASSERT_TRUE(vmrWriteFile(name, std::vector<unsigned char>(60, 0x42))); // shrinks after the size was taken
    s.open();
    EXPECT_EQ(100, s.getDataLen());
    s.read();
    EXPECT_EQ(60, s.getDataLen());
    EXPECT_EQ(0x42, s.getData()[59]);
}

TEST_F(zorStreamTest, MissingFileAndStandardStreams)
{
    std::string missing = path("nothing.afp");
    zorFileStream s((char*)missing.c_str());
    EXPECT_EQ("E098: Unable to open file (" + missing + "). Reason: No such file or directory",
              vmrMessageOf(vmrThrown([&] { s.open(); })));
    EXPECT_FALSE(s.isOpen());

    zorFileStream in((char*)"stdin");
    in.open();
    EXPECT_TRUE(in.isOpen());
    in.close();
    EXPECT_TRUE(in.isOpen()); // standard input is only let go

    // Only the exact lower-case name is standard input; STDIN is a file.
    zorFileStream upper((char*)"STDIN");
    EXPECT_EQ("E098: Unable to open file (STDIN). Reason: No such file or directory",
              vmrMessageOf(vmrThrown([&] { upper.open(); })));
}

TEST_F(zorStreamTest, AFileNamedLikeAStandardStreamIsClosed)
{
    // Only the handles of the process's standard streams are let go at
    // close; a file called Stdout is closed, which flushes what was written.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The stream is given a bare name, so the file lands in the working directory. That directory
    // belongs to the whole process and is set back at the end for the tests that follow.
    ASSERT_EQ(0, chdir(dir));
    // A stream built without a name opens for output, here and in the tests below.
    zorFileStream out;
    out.setName((char*)"Stdout");
    out.open();
    unsigned char bytes[] = {'a', 'b', 'c'};
    out.write(bytes, 3);
    out.close();
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ("abc", vmrReadFile(path("Stdout")));
    ASSERT_EQ(0, chdir(cwd));
}

TEST_F(zorStreamTest, WriteModeComposesThePathAndMakesDirectories)
{
    zorFileStream out;
    // The path is put together at open, so the properties and the name have to be set before it:
    // directory, suffix a/b, name doc and extension afp give a/b/doc.afp below the directory.
    out.setProperty(zorStream::PROP_DIRECTORY, dir);
    out.setProperty(zorStream::PROP_PATH_SUFFIX, (char*)"a/b");
    out.setProperty(zorStream::PROP_FILE_EXTENSION, (char*)"afp");
    out.setName((char*)"doc");
    out.open();
    EXPECT_EQ(path("a/b/doc.afp"), out.getName());
    unsigned char bytes[] = {0x5A, 0x00, 0x08};
    out.write(bytes, 3);
    out.close();
    // The explicit length is needed because the expected data contains a zero byte.
    EXPECT_EQ(std::string("\x5A\x00\x08", 3), vmrReadFile(path("a/b/doc.afp")));
    char* value = (char*)"unchanged";
    // A property that was never set returns 0 and leaves the caller's pointer as it was.
    EXPECT_EQ(0, out.getProperty(zorStream::PROP_HOST_NAME, value));
    EXPECT_STREQ("unchanged", value);
    out.getProperty(zorStream::PROP_PATH_SUFFIX, value);
    EXPECT_STREQ("a/b", value);
}

TEST_F(zorStreamTest, FailedCloseOfAnOutputFileIsAnError)
{
    struct stat st;
    // This device refuses every write as if the disk were full. Where it does not exist the test
    // is skipped.
    if (stat("/dev/full", &st) != 0)
        GTEST_SKIP() << "/dev/full is not available";
    zorFileStream out;
    out.setName((char*)"/dev/full");
    out.open();
    unsigned char bytes[100] = {0};
    out.write(bytes, sizeof bytes); // buffered: the failure shows at close
    zorException* e = vmrThrown([&] { out.close(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(zorException::TYPE_ERROR, e->getExceptionType());
    EXPECT_EQ("E075: Unable to write data into the stream: File /dev/full, ErrorMsg: No space left on device",
              vmrMessageOf(e));
    // The stream counts as closed even though closing it failed.
    EXPECT_FALSE(out.isOpen());
}
