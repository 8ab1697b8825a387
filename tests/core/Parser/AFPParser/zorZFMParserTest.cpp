// The ".zfm" reader on damaged files: short files and counts that claim more
// than the file holds raise E073; a count below 1 gives no record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "vmrTestSupport.h"
#include "zorToviFontMetric.h"
#include "zorZFMParser.h"

namespace {

// Version text, header with the count, names and width blocks.
std::vector<unsigned char> zfm(const char* version, int32_t count, size_t names, size_t blocks)
{
    std::vector<unsigned char> bytes(16 + 312 + names * 9 + blocks * 8192, 0);
    std::memcpy(bytes.data(), version, std::strlen(version));
    for (int i = 0; i < 4; ++i)
        bytes[16 + 308 + i] = static_cast<unsigned char>(static_cast<uint32_t>(count) >> (8 * i));
    return bytes;
}

class zorZFMParserTest : public vmrRegistryTest
{
};

TEST_F(zorZFMParserTest, DamagedFilesRaiseE073)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> header = zfm("ZOR V1.0", 1, 1, 1);
    const Case cases[] = {
        {"empty", {}},
        {"cut in the header", std::vector<unsigned char>(header.begin(), header.begin() + 200)},
        {"cut in the widths", std::vector<unsigned char>(header.begin(), header.end() - 1)},
        {"count beyond the file", zfm("ZOR V1.0", 0x7FFFFFFF, 1, 1)},
        {"second page missing", zfm("ZOR V1.0", 2, 2, 1)},
    };
    for (const Case& c : cases) {
        zorException* e = vmrThrown([&] {
            delete zorZFMParser::parse("C0H200A0", c.bytes.data(), c.bytes.size(), "C0H200A0.zfm");
        });
        EXPECT_EQ(73, vmrCodeOf(e)) << c.what;
    }
}

TEST_F(zorZFMParserTest, CountBelowOneOrUnknownVersion)
{
    std::vector<unsigned char> none = zfm("ZOR V1.0", 0, 0, 0);
    EXPECT_EQ(nullptr, zorZFMParser::parse("C0H200A0", none.data(), none.size(), nullptr));
    std::vector<unsigned char> negative = zfm("ZOR V1.0", -4, 0, 0);
    EXPECT_EQ(nullptr, zorZFMParser::parse("C0H200A0", negative.data(), negative.size(), nullptr));
    // An unknown version has no names, only width blocks.
    std::vector<unsigned char> odd = zfm("OTHER", 1, 0, 1);
    std::unique_ptr<zorToviFontMetric> r(zorZFMParser::parse("C0H200A0", odd.data(), odd.size(), nullptr));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(nullptr, r->getMCPNameArray());
    EXPECT_NE(nullptr, r->getCharWidthArray(0));
    EXPECT_FALSE(r->doesCodePageExist("T1V10500"));
}

} // namespace
