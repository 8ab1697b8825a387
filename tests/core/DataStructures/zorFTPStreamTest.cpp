/*
 * Checks a byte stream that reads a remote file block by block through an exchangeable FTP client.
 * Without a client, the constructors that take a host, and the calls on an empty composition,
 * raise error 198. The other tests hand in a client over a byte vector, so that opening, reading,
 * properties, commands and clean-up can be followed without a network. Errors are thrown as
 * pointers, and one helper catches them, compares the code, frees the object and returns the text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zorException.h"
#include "zorFTPStream.h"
#include "zorGlobalDSPool.h"
#include "zorInet.h"
#include "zorInetComposition.h"

namespace {

// Runs f, expects a zorException with the code, returns its message.
template <class F>
std::string expectException(F f, int code)
{
    // Kept outside the try block so that the checks run after stderr has been given back, whether
    // or not something was thrown.
    zorException* caught = nullptr;
    ::testing::internal::CaptureStderr();
    try {
        f();
    } catch (zorException* e) {
        caught = e;
    }
    ::testing::internal::GetCapturedStderr();
    if (!caught) {
        ADD_FAILURE() << "no exception";
        return "";
    }
    EXPECT_EQ(caught->getErrorCode(), code);
    // The text is copied before the exception is deleted, because the message pointer comes from
    // that object. A null message becomes an empty string.
    std::string msg = caught->getExcMsg() ? caught->getExcMsg() : "";
    delete caught;
    return msg;
}

class zorFTPStreamTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Asks first because getSingleton would build a registry just to have it deleted.
        if (zorGlobalDSPool::hasSingleton())
            delete zorGlobalDSPool::getSingleton();
    }
};

TEST_F(zorFTPStreamTest, WithoutClientEveryPathEndsInError198)
{
    EXPECT_EQ(expectException([] { zorFTPStream s("host", "user", "pw", 21, "/in.afp"); }, 198),
              "E198: Null FTP Connection.");
    EXPECT_EQ(expectException([] { zorInetComposition c("host", "user", "pw", 21); }, 198),
              "E198: Null FTP Connection.");
    // Construction without arguments succeeds; the missing client shows only when a call needs it.
    zorInetComposition empty;
    EXPECT_EQ(expectException([&] { empty.getFileSize(); }, 198), "E198: Null FTP Connection.");
    EXPECT_EQ(expectException([&] { empty.sendCommand("NOOP"); }, 198),
              "E198: Null FTP Connection.");
}

// A client over an in-memory file.
class MemoryInet : public zorInet {
public:
    // The reported size is separate from the real number of bytes, so a server that gives no size
    // can be played. The counter belongs to the test and can still be read after the client is
    // gone.
    MemoryInet(std::vector<unsigned char> data, uint64_t reportedSize, int* finalized)
        : data(std::move(data)), reportedSize(reportedSize), finalized(finalized)
    {
    }
    void setFileName(const char* n) override { fileName = n ? n : ""; }
    void setFileSize(uint64_t) override {}
    char* getFileName() override { return &fileName[0]; }
    uint64_t getFileSize() override { return reportedSize; }
    void open() override { pos = 0; }
    int read(unsigned char* buf, uint64_t max, uint64_t* count) override
    {
        if (failRead)
            return -1;
        // Hands out at most what is left. At the end that is 0 bytes with return code 0, so the
        // end of the data is told by the count and not by an error.
        uint64_t n = std::min<uint64_t>(max, data.size() - pos);
        memcpy(buf, data.data() + pos, n);
        pos += n;
        *count = n;
        return 0;
    }
    void close() override {}
    void setCurrentDirectory(const char* d) override { dir = d ? d : ""; }
    char* getCurrentDirectory() override { return &dir[0]; }
    void initialize() override {}
    void finalize() override { ++*finalized; }
    int sendCommand(const char* c) override
    {
        // A null command must not get this far, since a std::string can't be assigned from null;
        // the stream answers -1 for it beforehand.
        lastCommand = c;
        return 7;
    }

    std::vector<unsigned char> data;
    uint64_t reportedSize;
    int* finalized;
    size_t pos = 0;
    bool failRead = false;
    std::string fileName, dir, lastCommand;
};

TEST_F(zorFTPStreamTest, ReadsBlocksOverAClientUntilTheEndOfSpool)
{
    // All bytes are alike except the first, so a lost or doubled first byte shows up at once.
    std::vector<unsigned char> file(32768, 0x11);
    file[0] = 0x5A;
    int finalized = 0;
    MemoryInet* inet = new MemoryInet(file, file.size(), &finalized);
    {
        // The stream takes over the client, and the enclosing block ends the stream's life before
        // the finalize counter is compared.
        zorFTPStream s(inet, "host", "user", "pw", 21, "/spool/in.afp");
        s.setName(const_cast<char*>("in.afp"));
        s.open();
        EXPECT_EQ(s.getType(), zorStream::STREAM_FTP);
        EXPECT_EQ(s.getDataLen(), 32768);
        // Looks at the first byte without using it up. The loop then reads 1 + 32767 bytes and the
        // offset ends at exactly 32768, so the byte is counted once.
        s.setIf5A();
        EXPECT_TRUE(s.is5A());
        EXPECT_EQ(s.getByte(), 0x5A); // the first byte is read again
        for (int i = 1; i < 32768; ++i)
            ASSERT_EQ(s.getByte(), 0x11);
        EXPECT_EQ(s.getOffset(), 32768);
        EXPECT_EQ(expectException([&] { s.getByte(); }, 1), "I001: End of spool in.afp.");

        char* value = nullptr;
        s.setProperty(zorStream::PROP_DIRECTORY, const_cast<char*>("/spool"));
        s.getProperty(zorStream::PROP_DIRECTORY, value);
        EXPECT_STREQ(value, "/spool");
        s.getProperty(zorStream::PROP_HOST_NAME, value);
        EXPECT_STREQ(value, "host");
        s.getProperty(zorStream::PROP_FILE_NAME, value);
        // The file name property is the path given to the constructor; the shorter name from
        // setName is the one used in the end-of-spool message.
        EXPECT_STREQ(value, "/spool/in.afp");
        EXPECT_EQ(s.sendCommand(nullptr), -1);
        EXPECT_EQ(s.sendCommand("TYPE I"), 7);
        s.close();
    }
    EXPECT_EQ(finalized, 1);
}

TEST_F(zorFTPStreamTest, UnreportedSizeGrowsWithEveryByte)
{
    int finalized = 0;
    // With no size reported, the length reads -1 both before and after the three bytes. The end is
    // noticed on the fourth read, and the message says (null) because setName was not called.
    MemoryInet* inet = new MemoryInet({1, 2, 3}, zorInet::SIZE_NOT_REPORTED, &finalized);
    zorFTPStream s(inet, "h", "u", "p", 21, "f");
    s.open();
    EXPECT_EQ(s.getDataLen(), -1);
    EXPECT_EQ(s.getByte(), 1);
    EXPECT_EQ(s.getByte(), 2);
    EXPECT_EQ(s.getByte(), 3);
    EXPECT_EQ(s.getDataLen(), -1);
    EXPECT_EQ(expectException([&] { s.getByte(); }, 1), "I001: End of spool (null).");
}

TEST_F(zorFTPStreamTest, FailuresUseTheTableTexts)
{
    int finalized = 0;
    // The client holds two bytes and reports size 2, yet a file of 0xFF followed by 0 is treated
    // as empty by setIf5A.
    MemoryInet* inet = new MemoryInet({0xFF, 0}, 2, &finalized);
    zorFTPStream s(inet, "h", "u", "p", 21, "remote.afp");
    s.open();
    EXPECT_EQ(expectException([&] { s.setIf5A(); }, 72), "E072: File ((null)) is empty.");

    MemoryInet* bad = new MemoryInet({1}, 1, &finalized);
    // Opening still works; the failure comes with the first byte asked for, and its message
    // carries the path from the constructor.
    bad->failRead = true;
    zorFTPStream t(bad, "h", "u", "p", 21, "remote.afp");
    t.open();
    EXPECT_EQ(expectException([&] { t.getByte(); }, 193),
              "E193: Unable to read FTP file remote.afp. Reason: .");
}

} // namespace
