// TrueType records, the representation that owns them, and the shared
// table utilities (lookup, positioning, long metrics, big-endian writing).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrTestSupport.h"
#include "zorIOStream.h"
#include "zorTTFRepresentation.h"
#include "zorTTFUtils.h"

namespace {

// A directory of the given (tag, offset, length) records.
std::unique_ptr<sfnt_table_directory> directoryOf(std::initializer_list<sfnt_table> tables)
{
    std::unique_ptr<sfnt_table_directory> d(new sfnt_table_directory);
    d->numTables = (uint16_t)tables.size();
    // The record array is handed to the directory; the tests do not free it themselves.
    d->tables = new sfnt_table[tables.size()];
    std::copy(tables.begin(), tables.end(), d->tables);
    return d;
}

sfnt_table record(const char* tag, uint64_t offset, uint64_t length)
{
    sfnt_table t;
    // A tag is exactly four bytes with no terminator, so the text passed in must have at least
    // four.
    std::memcpy(t.tag, tag, 4);
    t.offset = offset;
    t.length = length;
    return t;
}

} // namespace

TEST(zorTTFUtils, PutBigEndian)
{
    // The low n bytes are written, highest first, and n is returned: 262 is 0x0106, giving 01 06.
    // A negative value keeps its two's complement bytes. The expected texts carry explicit lengths
    // because they contain zero bytes.
    struct Case
    {
        long value;
        int n;
        std::string bytes;
    } cases[] = {
        {262, 2, std::string("\x01\x06", 2)},
        {12, 4, std::string("\x00\x00\x00\x0C", 4)},
        {0x123456, 3, std::string("\x12\x34\x56", 3)},
        {-1, 2, std::string("\xFF\xFF", 2)},
    };
    for (const Case& c : cases)
    {
        unsigned char out[8] = {0};
        EXPECT_EQ(c.n, zorTTFUtils::putBigEndian(out, c.value, c.n));
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<char*>(out), c.n)) << c.value;
    }
}

TEST(zorTTFUtils, TablesByTheirFourTagBytes)
{
    auto d = directoryOf({record("head", 100, 54), record("OS/2", 200, 96), record("post", 0, 32)});
    EXPECT_EQ(1, zorTTFUtils::findTableIndex(d.get(), "OS/2"));
    // Just the first four characters of the searched name count, so this finds "head".
    EXPECT_EQ(0, zorTTFUtils::findTableIndex(d.get(), "headache"));
    EXPECT_EQ(-1, zorTTFUtils::findTableIndex(d.get(), "name"));
    EXPECT_EQ(-1, zorTTFUtils::findTableIndex(nullptr, "head"));
    EXPECT_EQ(200, zorTTFUtils::findTablePos(d.get(), "OS/2"));
    EXPECT_EQ(96, zorTTFUtils::findTableLen(d.get(), "OS/2"));
    // A tag that is absent gives position 0, while a null tag gives -1, so callers must tell two
    // failure values apart.
    EXPECT_EQ(0, zorTTFUtils::findTablePos(d.get(), "name"));
    EXPECT_EQ(-1, zorTTFUtils::findTablePos(d.get(), nullptr));
    EXPECT_EQ(-1, zorTTFUtils::findTableLen(d.get(), nullptr));

    // A table at offset 0 counts as missing.
    std::string bytes(400, '\0');
    zorIOStream stream(reinterpret_cast<unsigned char*>(&bytes[0]), (long)bytes.size());
    for (const char* tag : {"post", "name"})
    {
        const std::string reason = std::string(". Reason: Table ") + tag + " not found.";
        const std::string message = vmrMessageOf(vmrThrown([&] { zorTTFUtils::locateTable(&stream, d.get(), tag); }));
        EXPECT_EQ(0u, message.find("E120: Error while parsing True Type font file ")) << message;
        // The message is pinned at its start and its end; whatever stands between the two is left
        // open.
        EXPECT_EQ(message.size() - reason.size(), message.rfind(reason)) << message;
    }
    EXPECT_EQ(200, zorTTFUtils::locateTable(&stream, d.get(), "OS/2"));
    // locateTable also moves the stream to the table, so reading can start at once.
    EXPECT_EQ(200, stream.getOffset());
}

TEST(zorTTFUtils, LongMetricsRepeatTheLastAdvance)
{
    // Two full records of advance and bearing take 8 bytes and three lone bearings take 6, so
    // reading ends at 14 and the last byte stays unread. Glyphs 2 to 4 reuse the second record's
    // advance, 512. Bearings are signed: FF F6 is -10.
    const std::string bytes = std::string("\x01\x00\x00\x0A\x02\x00\xFF\xF6\x00\x01\x00\x02\x00\x03\x99", 15);
    zorIOStream stream(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), (long)bytes.size());
    tt_longMetrics** m = zorTTFUtils::readLongMetrics(&stream, 5, 2);
    EXPECT_EQ(14, stream.getOffset());
    const int advances[] = {256, 512, 512, 512, 512}, bearings[] = {10, -10, 1, 2, 3};
    for (int i = 0; i < 5; i++)
    {
        EXPECT_EQ(advances[i], m[i]->advance) << i;
        EXPECT_EQ(bearings[i], m[i]->sideBearing) << i;
    }
    // The release takes the same glyph count as the read. A null array is accepted with any count.
    zorTTFUtils::releaseLongMetrics(m, 5);
    zorTTFUtils::releaseLongMetrics(nullptr, 3);
}

TEST(zorTTFRepresentation, OwnsItsRecordsAndSharesTheStandardNames)
{
    std::unique_ptr<zorTTFRepresentation> a(new zorTTFRepresentation);
    EXPECT_EQ(ZOR_REP_TRUETYPE, a->getType());
    EXPECT_EQ(nullptr, a->getPSFontName());
    a->setPSFontName("DejaVuSans");
    // The argument points into the text being replaced, so the setter must copy it before freeing
    // the old one.
    a->setPSFontName(a->getPSFontName()); // a copy of its own text
    EXPECT_STREQ("DejaVuSans", a->getPSFontName());
    a->setWinFontName(nullptr);
    EXPECT_EQ(nullptr, a->getWinFontName());
    a->setHeadTable(new tt_head_table);
    a->setHeadTable(new tt_head_table); // the first is freed (the leak check would tell)
    tt_post_table* v1 = new tt_post_table;
    v1->numberOfGlyphs = 258;
    // This table borrows the shared standard names and leaves ownsGlyphNames unset, so its
    // destruction must not free them.
    v1->glyphNames = ttMacGlyphNames;
    a->setPostTable(v1);
    tt_post_table* v2 = new tt_post_table;
    v2->extraNameCount = 2;
    v2->extraNames = new char*[2]{new char[5]{'a', 'b', 'c', 'd', 0}, nullptr};
    // The array belongs to this table, but its entries do not: the first points to a standard
    // name, the second to a text that extraNames owns. Each text is thus freed once, and the null
    // extra name is passed over.
    v2->glyphNames = new const char*[2]{ttMacGlyphNames[3], v2->extraNames[0]};
    v2->ownsGlyphNames = true;
    v2->numberOfGlyphs = 2;
    tt_VORG_table* vorg = new tt_VORG_table;
    vorg->entries = new tt_VORG_entry[3];
    a->setVorgTable(vorg);
    std::unique_ptr<zorTTFRepresentation> b(new zorTTFRepresentation);
    b->setPostTable(v2);
    // Both fonts are destroyed before the standard names are read again, which shows that neither
    // freed the shared texts.
    a.reset();
    b.reset();
    EXPECT_STREQ(".notdef", ttMacGlyphNames[0]);
    EXPECT_STREQ("space", ttMacGlyphNames[3]);
    EXPECT_STREQ("dcroat", ttMacGlyphNames[257]);
}
