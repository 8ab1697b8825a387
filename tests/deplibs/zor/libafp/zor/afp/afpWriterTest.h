#ifndef AFPWRITERTEST_H
#define AFPWRITERTEST_H

// Helpers of the AFP writer library's tests: a memory output stream, hex
// texts of what was written, and a fixture that leaves the library as a
// run finds it (no data pool, no loggers bound).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DataPool.h"
#include "DataStream.h"
#include "Library.h"
#include "vmrAfpFixture.h"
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

#endif
