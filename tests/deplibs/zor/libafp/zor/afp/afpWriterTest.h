#ifndef AFPWRITERTEST_H
#define AFPWRITERTEST_H

// Helpers of the AFP writer library's tests: a memory output stream, hex
// texts of what was written, and a fixture that leaves the library as a
// run finds it (no data pool, no loggers bound).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DataPool.h"
#include "DataStream.h"
#include "DocumentFields.h"
#include "Image.h"
#include "Library.h"
#include "Logger.h"
#include "vmrAfpFixture.h"
#include "vmrAfpWalk.h"
#include "vmrTestSupport.h"
#include "zorBufferStream.h"

// A DataStream over a growing memory buffer.
struct afpMemoryOut
{
    zorBufferStream* core = new zorBufferStream(16L);
    zor::DataStream stream{core};

    vmrBytes bytes() const
    {
        return vmrBytes(core->getData(), core->getData() + core->getDataLen());
    }
    std::string text() const { return std::string((const char*)core->getData(), (size_t)core->getDataLen()); }
    // How many bytes X'5A' were written.
    long introducers() const
    {
        vmrBytes all = bytes();
        return (long)std::count(all.begin(), all.end(), 0x5A);
    }
};

// A memory stream that records the length of every write it is given.
struct afpCountingBuffer : zorBufferStream
{
    std::vector<unsigned long> writes;
    afpCountingBuffer() : zorBufferStream(16L) {}
    void write(unsigned char* data, unsigned long length) override
    {
        writes.push_back(length);
        zorBufferStream::write(data, length);
    }
    using zorBufferStream::write;
};

// An image that writes itself as one No Operation field carrying its name
// (untranslated), so that its place in a stream can be seen.
struct afpProbeImage : zor::Image
{
    explicit afpProbeImage(const char* name) { setName(name); }
    int write(zor::DataStream* stream, unsigned short flags, zor::DNode<zor::WritableContext>*) override
    {
        zor::afp::NoOperation nop((const unsigned char*)getName(), std::strlen(getName()));
        nop.setEBCDICTranslationEncoding(false);
        return nop.write(stream, flags, nullptr);
    }
    using zor::Image::write;
};

// The library's log lines as text: attach, then initializeLibrary.
struct afpCapturedLog : zor::Logger
{
    std::string lines;
    int log(const char* text) override
    {
        lines += text;
        return (int)std::strlen(text);
    }
    int getType() override { return 2; }
};

// The fields of an AFP byte image as (identifier, length); with
// `introducers` each must follow one X'5A' (a missing one ends the list
// with {0, 0}).
inline std::vector<std::pair<unsigned, unsigned>> afpFieldsOf(const vmrBytes& bytes, bool introducers)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    size_t at = 0;
    while (at + 5 <= bytes.size())
    {
        if (introducers && bytes[at++] != 0x5A)
        {
            out.push_back({0, 0});
            break;
        }
        unsigned length = (unsigned)(bytes[at] << 8 | bytes[at + 1]);
        out.push_back({(unsigned)(bytes[at + 2] << 16 | bytes[at + 3] << 8 | bytes[at + 4]), length});
        if (length < 8)
            break;
        at += length;
    }
    return out;
}

// Upper-case hex, one blank between bytes, as the tables of the tests.
inline std::string afpHexText(const vmrBytes& bytes)
{
    std::string out;
    char pair[4];
    for (unsigned char b : bytes)
    {
        std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", b);
        out += pair;
    }
    return out;
}

// The table's hex text in the same form.
inline std::string afpHexOf(const char* text) { return afpHexText(vmrHex(text)); }

class afpWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { zor::finalizeLibrary(); }
    void TearDown() override { zor::finalizeLibrary(); }
    static void setLevel(int level)
    {
        zor::DataPool::getSingleton()->getOutputProfile()->setActiveComplianceLevel(
            (zor::OutputProfile::eComplianceLevel)level);
    }
};

// A test of written streams: a temporary folder, the library's warning
// and information lines, and both independent walks of a stream.
class afpStreamTest : public vmrTempDirTest
{
protected:
    afpCapturedLog log;

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zor::finalizeLibrary();
        log.setLogLevel(zor::LOG_WARNING | zor::LOG_INFO);
        zor::DataPool::getSingleton()->attachLogger(&log);
        zor::initializeLibrary();
    }
    void TearDown() override
    {
        zor::finalizeLibrary();
        vmrTempDirTest::TearDown();
    }
    // FOP's parser (which needs X'5A') and the core's reader agree with the
    // fields meant.
    void expectWalks(const vmrBytes& withIntroducers, const std::vector<std::pair<unsigned, unsigned>>& meant)
    {
        std::vector<vmrWalkedField> fields;
        for (const auto& f : meant)
            fields.push_back({f.first, f.second});
        std::vector<vmrWalk> fop = vmrWalkWithFop({withIntroducers}, dir);
        EXPECT_EQ("", fop[0].error);
        EXPECT_EQ(fields, fop[0].fields);
        // The core's reader passes over No Operation fields.
        std::vector<vmrWalkedField> content;
        for (const vmrWalkedField& f : fields)
            if (f.id != 0xD3EEEE)
                content.push_back(f);
        vmrWalk core = vmrWalkWithReader(withIntroducers);
        EXPECT_EQ("", core.error);
        EXPECT_EQ(content, core.fields);
    }
};

// The compliance level of the data pool's output profile.
inline void afpSetComplianceLevel(int level)
{
    zor::DataPool::getSingleton()->getOutputProfile()->setActiveComplianceLevel(
        (zor::OutputProfile::eComplianceLevel)level);
}

#endif
