// Tests of the TIFF library additions: the padded-data test of Group 3
// data, the scan-line hooks and the row reads that count rows past a
// strip's end as failed.
#include "zorTIFFAdditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgTIFFProcessor.h"

using Bytes = std::vector<unsigned char>;

namespace {

struct HookCall {
    std::string module;
    uint32_t row, a, b;
};
std::vector<HookCall> badLengths, prematureEnds;

void onBadLength(TIFF*, const char* module, uint32_t row, uint32_t decoded, uint32_t expected)
{
    badLengths.push_back({module != nullptr ? module : "", row, decoded, expected});
}

void onPrematureEOF(TIFF*, const char* module, uint32_t row, uint32_t position)
{
    prematureEnds.push_back({module != nullptr ? module : "", row, position, 0});
}

std::string dataPath(const std::string& name)
{
    return std::string(VMR_TEST_DATA_DIR) + "/images/" + name;
}

Bytes readImage(const std::string& name)
{
    std::string text = vmrReadFile(dataPath(name));
    return Bytes(text.begin(), text.end());
}

// A layout-2 Group 3 file around data.
Bytes g3File(int width, int height, const Bytes& data)
{
    unsigned char* header = nullptr;
    unsigned long length = 0;
    zorImg_getTIFFG3Header(width, height, 1, 0, 0, 0, 1, 1, 200, 200, data.size(), &header, &length);
    Bytes file(header, header + length);
    delete[] header;
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Sets the value of tag in the first directory of a little-endian file (the
// low 16 bits of a SHORT, all 32 of a LONG); false when the tag is absent.
bool patchTag(Bytes& file, uint16_t tag, uint32_t value)
{
    size_t directory = file[4] | file[5] << 8 | file[6] << 16 | static_cast<size_t>(file[7]) << 24;
    uint16_t entries = static_cast<uint16_t>(file[directory] | file[directory + 1] << 8);
    for (uint16_t i = 0; i < entries; ++i) {
        size_t at = directory + 2 + 12u * i;
        if ((file[at] | file[at + 1] << 8) != tag)
            continue;
        bool isShort = (file[at + 2] | file[at + 3] << 8) == TIFF_SHORT;
        for (int b = 0; b < (isShort ? 2 : 4); ++b)
            file[at + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
        return true;
    }
    return false;
}

int paddedOf(Bytes file)
{
    TIFF* tif = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    EXPECT_NE(nullptr, tif);
    int answer = TIFFIsDataPadded(tif);
    TIFFClose(tif);
    return answer;
}

class TIFFAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        badLengths.clear();
        prematureEnds.clear();
        oldBadLength = TIFFSetScanlineBadLengthHandler(onBadLength);
        oldPrematureEOF = TIFFSetScanlinePrematureEOFHandler(onPrematureEOF);
        oldWarning = TIFFSetWarningHandler(nullptr); // the warnings are expected here
    }
    void TearDown() override
    {
        TIFFSetScanlineBadLengthHandler(oldBadLength);
        TIFFSetScanlinePrematureEOFHandler(oldPrematureEOF);
        TIFFSetWarningHandler(oldWarning);
    }
    TIFFScanlineBadLengthHandler oldBadLength = nullptr;
    TIFFScanlinePrematureEOFHandler oldPrematureEOF = nullptr;
    TIFFErrorHandler oldWarning = nullptr;
};

TEST_F(TIFFAdditionsTest, PaddedDataAnswers)
{
    struct Case {
        const char* file;
        int expected;
    } cases[] = {{"g3.tif", 1}, {"g3fill.tif", 1}, {"g3-2d.tif", 1}, {"g3onerow.tif", 0}, {"g4.tif", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, paddedOf(readImage(c.file))) << c.file;
    EXPECT_EQ(-1, TIFFIsDataPadded(nullptr));
    // A strip declared far past the file's end is refused before any
    // allocation for it.
    Bytes huge = readImage("g3.tif");
    ASSERT_TRUE(patchTag(huge, TIFFTAG_STRIPBYTECOUNTS, 0x7FFFFFFF));
    EXPECT_EQ(-1, paddedOf(huge));

    // tiffcp's one-row strip ends with its row. One row of 64 white pixels: end of line, make-up 64, terminating 0.
    const Bytes oneRow = {0x00, 0x1D, 0x9A, 0x80};
    EXPECT_EQ(0, paddedOf(g3File(64, 1, oneRow)));
    Bytes withMore = oneRow;
    withMore.push_back(0);
    EXPECT_EQ(1, paddedOf(g3File(64, 1, withMore)));
    EXPECT_TRUE(badLengths.empty());

    // The data ends right behind row 0's end of line.
    EXPECT_EQ(0, paddedOf(g3File(64, 4, {0x00, 0x01})));
    ASSERT_EQ(1u, prematureEnds.size());
    EXPECT_EQ("Fax3DataPadded1D", prematureEnds[0].module);
    EXPECT_EQ(0u, prematureEnds[0].row);
    ASSERT_FALSE(badLengths.empty());
    EXPECT_EQ(0u, badLengths[0].a);
    EXPECT_EQ(64u, badLengths[0].b);
}

TEST_F(TIFFAdditionsTest, RowsOfTheWrongLengthReachTheHookAndTheWidthStays)
{
    // The page's rows are 1,728 pixels; its directory claims 2,048.
    Bytes file = readImage("g3page.tif");
    ASSERT_TRUE(patchTag(file, TIFFTAG_IMAGEWIDTH, 2048));

    zorImgErrorHandler::initialize();
    zorImgErrorHandler::setLibTIFFHandlers();
    TIFF* tif = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_NE(nullptr, tif);
    Bytes row(2048 / 8);
    EXPECT_EQ(1, zorTIFFReadScanline(tif, row.data(), 0, 0));
    EXPECT_EQ(0u, zorImgErrorHandler::getLine());
    EXPECT_EQ(1728u, zorImgErrorHandler::getActualWidth());
    EXPECT_EQ(2048u, zorImgErrorHandler::getExpected());
    uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_EQ(2048u, width);
    TIFFClose(tif);
    zorImgErrorHandler::resetLibTIFFHandlers();
    delete zorImgErrorHandler::getCurrentException();
    zorImgErrorHandler::resetCurrentException();
}

TEST_F(TIFFAdditionsTest, RowsPastTheStripsEndFail)
{
    // Group 3 rows that stop after the first of eight.
    Bytes file = readImage("g3.tif");
    TIFF* probe = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_NE(nullptr, probe);
    uint64_t offset = TIFFGetStrileOffset(probe, 0);
    TIFFClose(probe);
    Bytes strip(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset) + 6);
    Bytes cut = g3File(64, 8, strip);
    TIFF* tif = zorImg_openTIFFMemoryToRead(cut.data(), static_cast<int64_t>(cut.size()));
    ASSERT_NE(nullptr, tif);
    Bytes row(8);
    int last = 1;
    for (uint32_t r = 0; r < 8 && last == 1; ++r)
        last = zorTIFFReadScanline(tif, row.data(), r, 0);
    EXPECT_EQ(-1, last);
    EXPECT_FALSE(prematureEnds.empty() && badLengths.empty());
    TIFFClose(tif);
}

TEST_F(TIFFAdditionsTest, SettersHandBackThePreviousHook)
{
    EXPECT_EQ(onBadLength, TIFFSetScanlineBadLengthHandler(nullptr));
    TIFFScanlineBadLength(nullptr, "m", 1, 2, 3);
    EXPECT_TRUE(badLengths.empty());
    EXPECT_EQ(nullptr, TIFFSetScanlineBadLengthHandler(onBadLength));
    TIFFScanlineBadLength(nullptr, "m", 1, 2, 3);
    ASSERT_EQ(1u, badLengths.size());
    EXPECT_EQ(3u, badLengths[0].b);
}

} // namespace
