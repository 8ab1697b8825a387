// The cmap parser over the reduced fixtures: every format it reads, the
// subtables it declines, and subtables whose lengths lie.
#include <gtest/gtest.h>

#include <memory>

#include "vmrTestSupport.h"
#include "zorLogStream.h"
#include "zorTTFCMapParser.h"
#include "zorTTFTestSupport.h"

namespace {

// The log lives in the temporary folder and is opened before each test. A test that looks at
// warnings hands &log to its parser and reads the text back through logged().
class zorTTFCMapTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        log.logLevel = 0x2;
        log.open(path("cmap.log").c_str());
    }
    // Closes the log first so that all its text is in the file before it is read. Call it after
    // the last parser call whose messages matter, since the log is not opened again.
    std::string logged()
    {
        log.close();
        return vmrReadFile(path("cmap.log"));
    }
    zorLogStream log;
};

// The code is a long because format 12 goes past 16 bits, as with 0x10000. An expected value of 0
// means that the code has no glyph.
struct Lookup
{
    unsigned short platform, encoding;
    long code;
    unsigned expected;
};

} // namespace

// The row for 0xFFFF rests on 16-bit arithmetic: 0xFFFF + 1 is 0x10000, which wraps to glyph 0.
// The format 2 rows mix code lengths: 0x41 is looked up as a single byte, while 0x8140 is split
// into the lead byte 0x81 and the second byte 0x40.
TEST_F(zorTTFCMapTest, LooksCodesUpInEveryFormat)
{
    // Glyph order of the fixture: .notdef A B C Z a z ... eacute.
    const Lookup cases[] = {
        {1, 1, 0x41, 1},     {1, 1, 0x42, 2},     {1, 1, 0x43, 0},  // format 2, one byte
        {1, 1, 0x8140, 3},   {1, 1, 0x8141, 4},   {1, 1, 0x8142, 0}, // format 2, two bytes
        {3, 1, 0x41, 1},     {3, 1, 0x43, 3},     {3, 1, 0x5A, 4},  // format 4
        {3, 1, 0x44, 0},     {3, 1, 0x60, 0},                      // between two segments
        {3, 1, 0xFFFF, 0},                                         // 0xFFFF + idDelta 1
        {3, 1, 0xE9, 9},
        {3, 10, 0x10000, 1}, {3, 10, 0x10001, 2}, {3, 10, 0x10002, 0}, // format 12
        {3, 10, 0x20, 0},    {3, 10, 0x7A, 7},
    };
    ttfReader font(vmrReadFile(ttfFixture("DejaVuSans-cmaps.ttf")));
    zorTTFCMapParser parser(&font.stream, font.dir(), &log);
    for (const Lookup& c : cases)
    {
        // Platform and encoding choose the subtable and with it the format under test. Each row
        // reads its own copy and releases it through the same parser.
        tt_cmap* cmap = parser.cmapRead(c.platform, c.encoding);
        ASSERT_NE(nullptr, cmap);
        EXPECT_EQ(c.expected, parser.cmapLookup(cmap, c.code))
            << c.platform << "," << c.encoding << " code 0x" << std::hex << c.code;
        parser.cmapRelease(cmap);
    }
}

TEST_F(zorTTFCMapTest, FormatSixFromItsFirstCode)
{
    ttfReader font(vmrReadFile(ttfFixture("DejaVuSans-mac6.ttf")));
    zorTTFCMapParser parser(&font.stream, font.dir(), &log);
    tt_cmap* cmap = parser.cmapRead(1, 0);
    ASSERT_NE(nullptr, cmap);
    // This has to hold before the cast below, which checks nothing itself: on another format the
    // fields of cmap6 would be read from a different structure.
    ASSERT_EQ(6, cmap->format);
    cmap6* t = static_cast<cmap6*>(cmap->subtable);
    EXPECT_EQ(32, t->firstCode);
    EXPECT_EQ(95, t->entryCount);
    // The array starts at firstCode, so code 65 is at 65 - 32 = 33. With 95 entries the last code
    // is 32 + 95 - 1 = 126, which makes 31 and 127 the nearest codes outside.
    EXPECT_EQ(t->glyphIdArray[33], parser.cmapLookup(cmap, 65));
    // Without this the comparison above would also pass if both sides were 0.
    EXPECT_NE(0, parser.cmapLookup(cmap, 65));
    EXPECT_EQ(0, parser.cmapLookup(cmap, 31));
    EXPECT_EQ(0, parser.cmapLookup(cmap, 127));
    parser.cmapRelease(cmap);
    EXPECT_EQ(nullptr, parser.cmapRead(3, 1)); // no such pair: nothing made
}

TEST_F(zorTTFCMapTest, DeclinedSubtablesAndFourByteCodesAreWarnings)
{
    ttfReader font(vmrReadFile(ttfFixture("DejaVuSans-cmaps.ttf")));
    zorTTFCMapParser parser(&font.stream, font.dir(), &log);
    EXPECT_EQ(nullptr, parser.cmapRead(0, 5)); // format 14
    tt_cmap* cmap = parser.cmapRead(3, 1);
    // 0x10000 does not fit the 16-bit codes of format 4, so the result is glyph 0 and a warning,
    // not an exception.
    EXPECT_EQ(0, parser.cmapLookup(cmap, 0x10000));
    parser.cmapRelease(cmap);
    const std::string text = logged();
    EXPECT_NE(std::string::npos, text.find("Warning! Unrecognized TrueType cmap format.")) << text;
    EXPECT_NE(std::string::npos,
              text.find("Warning! Four bytes charcode not supported in TrueType cmap format 0...6."))
        << text;
    EXPECT_EQ("CMAP Table is null.", ttfReason(vmrThrown([&] { parser.cmapLookup(nullptr, 65); })));
}

TEST_F(zorTTFCMapTest, LyingSubtablesFailWithinTheTable)
{
    const std::string good = vmrReadFile(ttfFixture("DejaVuSans-cmaps.ttf"));
    // Offsets of the subtables from the encoding records (the order of the
    // fixture: (0,5), (1,1), (3,1), (3,10)).
    const size_t cmap = ttfTable(good, "cmap");
    // Gives the position of a subtable in the file. The cmap header takes 4 bytes and each
    // encoding record 8, with the offset in its last 4. For record 2 that offset is read at cmap +
    // 4 + 16 + 4 = cmap + 24, and it counts from the start of the cmap table.
    auto subtable = [&](int record) { return cmap + ttfGet32(good, cmap + 4 + 8 * record + 4); };
    // One field is overwritten at the file position "at". A null reason marks the case that has to
    // be read without an exception. In format 4 the field at 6 is twice the segment count, so
    // 0xFFFE claims 32,767 segments; the field at 2 is the length in formats 2 and 4.
    struct Case
    {
        const char* what;
        size_t at;
        std::string bytes;
        unsigned short platform, encoding;
        const char* reason;
    } cases[] = {
        {"format 12 with 0xFFFFFFF groups", subtable(3) + 12, be32(0x0FFFFFFF), 3, 10,
         "Read past the end of table cmap"},
        {"format 4 with 32767 segments", subtable(2) + 6, be16(0xFFFE), 3, 1, "Read past the end of table cmap"},
        {"format 4 shorter than its segments", subtable(2) + 2, be16(8), 3, 1, nullptr},
        {"format 2 claiming 0xFFFF bytes", subtable(1) + 2, be16(0xFFFF), 1, 1, "Read past the end of table cmap"},
        {"format 2 shorter than its keys", subtable(1) + 2, be16(100), 1, 1, "Invalid CMAP Sub Table"},
        {"subtable beyond the table", cmap + 4 + 8 * 2 + 4, be32(0x7FFFFFF0), 3, 1,
         "Read past the end of table cmap"},
    };
    for (const Case& c : cases)
    {
        std::string bytes = good;
        // The replacement is as long as what it replaces, so the other offsets in the font stay
        // valid and the one field is the sole difference from the good copy.
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        ttfReader font(bytes);
        zorTTFCMapParser parser(&font.stream, font.dir(), nullptr);
        tt_cmap* read = nullptr;
        zorException* e = vmrThrown([&] { read = parser.cmapRead(c.platform, c.encoding); });
        if (c.reason == nullptr)
        {
            // A length too short for the glyph array leaves it empty: every
            // lookup through it gives 0.
            ASSERT_EQ(nullptr, e) << c.what;
            // This segment computes its glyphs from idDelta and needs no glyph array, so the
            // lookup still works with a claimed length of 8.
            EXPECT_EQ(4, parser.cmapLookup(read, 0x5A)) << c.what; // idDelta segment
            parser.cmapRelease(read);
            continue;
        }
        EXPECT_EQ(std::string(c.reason) + ".", ttfReason(e))
            << c.what;
    }
}
