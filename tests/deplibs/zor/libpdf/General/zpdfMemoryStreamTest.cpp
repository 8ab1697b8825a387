/*
 * Exercises the growing byte buffer that holds PDF output: how its capacity follows the data, how
 * it is cleared, how bad streams are refused and how it is saved. The tests keep coming back to
 * one rule, that a zero byte follows the data and needs room in the capacity although the length
 * leaves it out. Two tests build the stream struct by hand, since a wrong marker or a length near
 * the 32-bit limit can't be reached cheaply through the normal calls.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

namespace {

struct GrowthCase {
    std::vector<int> writes; // byte counts written one after the other
    int32_t capacity;
};

class zpdfMemoryStreamGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(zpdfMemoryStreamGrowth, DoublesUntilTheBytesAndTheirTerminatorFit)
{
    _zpdf_memoryStream* s = zpdf_openMemoryStream();
    int32_t total = 0;
    for (int n : GetParam().writes) {
        std::vector<char> bytes(static_cast<size_t>(n), 'x');
        ASSERT_EQ(0, zpdf_writeMemoryStream(s, bytes.data(), n));
        total += n;
    }
    // Starting at -1 and null makes sure the values compared below were filled in by the call.
    unsigned char* buffer = nullptr;
    int32_t length = -1, capacity = -1;
    zpdf_getMemoryBuffer(s, &buffer, &length, &capacity);
    EXPECT_EQ(total, length);
    EXPECT_EQ(GetParam().capacity, capacity);
    EXPECT_EQ(0, buffer[length]);
    zpdf_closeMemoryStream(s);
}

// The terminator decides the edge cases: 255 bytes plus one fill 256 exactly, and one byte more
// needs 257, hence 512. Three writes of 65536 need 196609, so the capacity doubles from 131072 to
// 262144.
INSTANTIATE_TEST_SUITE_P(Cases, zpdfMemoryStreamGrowth,
                         ::testing::Values(GrowthCase{{}, 256}, GrowthCase{{0}, 256},
                                           GrowthCase{{255}, 256}, GrowthCase{{255, 1}, 512},
                                           GrowthCase{{70000}, 131072},
                                           // geometric past 64 KiB, not 64 KiB steps
                                           GrowthCase{{65536, 65536, 65536}, 262144}));

TEST(zpdfMemoryStream, ClearKeepsCapacityAndPutsCountBytes)
{
    _zpdf_memoryStream* s = zpdf_openMemoryStream();
    // 0x141 loses its high bits and leaves 0x41, the letter A.
    EXPECT_EQ(1, zpdf_memPutc(0x141, s)); // the low 8 bits
    EXPECT_EQ(5, zpdf_memPuts("hello", s));
    std::vector<char> big(600, 'y');
    zpdf_writeMemoryStream(s, big.data(), 600);
    EXPECT_EQ(std::string("Ahello") + std::string(600, 'y'),
              std::string(reinterpret_cast<char*>(s->buffer), s->length));
    // 606 bytes and their terminator took the capacity through 512 to 1024. Clearing resets the
    // length but keeps that room for the next writes.
    zpdf_clearMemoryStream(s);
    EXPECT_EQ(0, s->length);
    EXPECT_EQ(1024, s->capacity);
    // The new text overwrites the start of the old one. Without a fresh terminator the string
    // would read on into the remains of "Ahello".
    zpdf_memPuts("ab", s);
    EXPECT_STREQ("ab", reinterpret_cast<char*>(s->buffer));
    zpdf_closeMemoryStream(s);
}

// A whole PDF in memory grows over many megabytes, its pages mapped ahead
// in steps and, past 32 MiB, asked for as huge pages: writes ending exactly
// on a step, crossing one, spanning several and of single bytes keep every
// byte in its place, also through the growth after the huge pages.
TEST(zpdfMemoryStream, LargeStreamsKeepEveryByteAcrossTheirGrowth)
{
    const int32_t mib = 1 << 20;
    // The first two writes end exactly on 4 MiB and the third steps one byte past it. The 15 MiB
    // write goes from 19 MiB + 19 to 34 MiB + 19, across the 32 MiB mark, and the last one grows
    // the stream once more to 37 MiB + 24.
    const std::vector<int32_t> writes = {4 * mib - 3, 3, 1, 80000, 9 * mib + 17, 1, 1, 2 * mib, 4 * mib - 80000 - 1,
                                         15 * mib, 3 * mib + 5};
    _zpdf_memoryStream* s = zpdf_openMemoryStream();
    std::string expected;
    for (size_t i = 0; i < writes.size(); ++i) {
        std::string bytes(static_cast<size_t>(writes[i]), '\0');
        // Shifting the first letter by 7 from one write to the next makes blocks that were swapped
        // or moved show up in the comparison.
        for (size_t j = 0; j < bytes.size(); ++j)
            bytes[j] = static_cast<char>('a' + (i * 7 + j) % 26);
        ASSERT_EQ(0, zpdf_writeMemoryStream(s, bytes.data(), writes[i]));
        expected += bytes;
    }
    ASSERT_EQ(static_cast<int32_t>(expected.size()), s->length);
    // Grown by a quarter at a time: never more than a quarter beyond the data.
    EXPECT_GT(s->capacity, s->length);
    // For the final 37 MiB + 24 bytes this allows 46.25 MiB + 31 bytes at most; the last 1 leaves
    // room for the terminator.
    EXPECT_LE(s->capacity, s->length + s->length / 4 + 1);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two strings of 37 MiB.
    EXPECT_TRUE(expected == std::string(reinterpret_cast<char*>(s->buffer), static_cast<size_t>(s->length)));
    EXPECT_EQ(0, s->buffer[s->length]);
    zpdf_closeMemoryStream(s);
}

TEST(zpdfMemoryStream, BadStreamsAreReportedAndLeftAlone)
{
    zpdfReportCatcher catcher;
    zpdf_clearMemoryStream(nullptr);
    zpdf_closeMemoryStream(nullptr);
    EXPECT_TRUE(catcher.reports().empty());

    unsigned char bytes[8] = {'k', 'e', 'e', 'p', 0};
    // The marker differs from ZPDF_MEMORY_STREAM_MAGIC and the buffer lies on the stack, so the
    // calls must stop at the marker check, before they write to the buffer or try to resize it.
    // Write and clear each add one report.
    _zpdf_memoryStream fake = {0x12345678u, bytes, 4, 8};
    EXPECT_EQ(-1, zpdf_writeMemoryStream(&fake, "zz", 2));
    zpdf_clearMemoryStream(&fake);
    ASSERT_EQ(2u, catcher.reports().size());
    char expected[128];
    std::snprintf(expected, sizeof expected, "3 zorPDFLib: Corrupted memory stream: 0x%lx (%lu)",
                  reinterpret_cast<unsigned long>(&fake), reinterpret_cast<unsigned long>(&fake));
    EXPECT_EQ(expected, catcher.reports()[0]);
    EXPECT_EQ(4, fake.length);
    EXPECT_STREQ("keep", reinterpret_cast<char*>(bytes));
}

TEST(zpdfMemoryStream, AWritePastTwoGibIsRefused)
{
    zpdfReportCatcher catcher;
    unsigned char bytes[8] = {0};
    // 16 more bytes would end 6 past INT32_MAX. The real array has 8 bytes, so the refusal has to
    // come before anything is copied.
    _zpdf_memoryStream nearlyFull = {ZPDF_MEMORY_STREAM_MAGIC, bytes, INT32_MAX - 10, INT32_MAX};
    EXPECT_EQ(-1, zpdf_writeMemoryStream(&nearlyFull, "0123456789abcdef", 16));
    EXPECT_EQ(INT32_MAX - 10, nearlyFull.length);
    ASSERT_EQ(1u, catcher.reports().size());
    EXPECT_NE(std::string::npos, catcher.reports()[0].find("Memory stream is full"));
}

class zpdfMemoryStreamSave : public vmrTempDirTest {};

TEST_F(zpdfMemoryStreamSave, WritesFilesAndStandardOutputWhichStaysOpen)
{
    _zpdf_memoryStream* s = zpdf_openMemoryStream();
    zpdf_memPuts("content", s);
    EXPECT_EQ(0, zpdf_saveMemoryStreamToFile(s, path("out.bin").c_str()));
    EXPECT_EQ("content", vmrReadFile(path("out.bin")));

    // Text still buffered must leave before descriptor 1 is switched, or it would end up in
    // stdout.bin ahead of the content.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open(path("stdout.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    EXPECT_EQ(0, zpdf_saveMemoryStreamToFile(s, "-"));
    EXPECT_NE(-1, fcntl(STDOUT_FILENO, F_GETFD)); // descriptor 1 still open
    // The saved duplicate brings the real standard output back before the file is read, so later
    // test output goes where it should.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ("content", vmrReadFile(path("stdout.bin")));

    zpdfReportCatcher catcher;
    const std::string missing = path("no/such/dir.bin");
    EXPECT_EQ(-1, zpdf_saveMemoryStreamToFile(s, missing.c_str()));
    ASSERT_EQ(1u, catcher.reports().size());
    EXPECT_EQ("1 zorPDFLib: Cannot open output file: " + missing, catcher.reports()[0]);
    // This device opens normally and fails on writing, so the error has to be noticed after the
    // open has succeeded.
    EXPECT_EQ(-1, zpdf_saveMemoryStreamToFile(s, "/dev/full")); // a full disk is a failure
    zpdf_closeMemoryStream(s);
}

} // namespace
