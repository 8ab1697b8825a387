/*
 * Checks how the text of a rearranged font becomes a table from two-byte codes to single-byte
 * codes, range blocks and component fonts. Several tests fill a zorAFPCIDFontData through load,
 * run processRearrangedFont and read codes back through map. That order matters, because a lookup
 * gives null before a font has been built. Another test drives the range classes directly to reach
 * their limits, and the last one reads the tables back from a log file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vmrTestSupport.h"
#include "zorAFPCIDFontData.h"
#include "zorLogStream.h"
#include "zorUtils.h"

namespace {

// A rearranged font of three component fonts; F1 comes as PFB data. Its
// first block declares two ranges and brings three.
const char* const kRearranged[] = {
    "%!PS-Adobe-3.0 Resource-CMap",
    "/CIDInit /ProcSet findresource begin",
    "StartRearrangedFont",
    "[",
    "/F0",
    "/F1",
    "/F2",
    "] beginrearrangedfont",
    "1 usefont",
    "2 beginbfrange",
    "<8140> <81FE> 1",
    "<8240> <8240> 200",
    "<8340> <8341> 5",
    "endbfrange",
    "2 usefont",
    "1 beginbfrange",
    "<FF00> <FFFF> 0",
    "endbfrange",
    "endrearrangedfont",
};

// Puts eol after the last line too, so the closing keyword is a complete line.
std::string join(const char* const* lines, size_t n, const char* eol)
{
    std::string text;
    for (size_t i = 0; i < n; ++i)
        text += std::string(lines[i]) + eol;
    return text;
}

// The buffer has no terminating zero, so its length must be passed along with it. The font data
// takes it over once addCIDFontEntity returns 0.
unsigned char* bytes(const std::string& s)
{
    unsigned char* b = new unsigned char[s.size()];
    memcpy(b, s.data(), s.size());
    return b;
}

// A successful addCIDFontEntity takes the name over; after a refused one the caller must release
// it with delete[].
char* name(const char* s)
{
    return zorUtils::newText(s, strlen(s));
}

// Font data holding the text as its rearranged font and F1 as a component.
void load(zorAFPCIDFontData& data, const std::string& text)
{
    // 14 is the length of the header text without a terminator. A failed ASSERT leaves only load,
    // so the calling test goes on.
    ASSERT_EQ(0, data.addCIDFontEntity(CID_FONT_ENTITY_PFB, name("f1"), bytes("%!PS-AdobeFont"), 14));
    if (!text.empty()) {
        ASSERT_EQ(0, data.addCIDFontEntity(CID_FONT_ENTITY_RAF, name("RAF"), bytes(text), text.size()));
    }
}

// sb is the single-byte code and index the number of the block, counted from 1, with 0 for an
// unmapped code. component tells whether an entity was found for the font of the block.
struct Mapped {
    int sb, index;
    bool component;
};

// Copies the fields out of the record the lookup returns. A font must have been built before,
// since the pointer is used without a null check.
Mapped map(zorAFPCIDFontData& data, uint16_t code)
{
    _dbcp2sbcp* r = data.mapCodePoint(code);
    EXPECT_EQ(code, r->dbCode);
    return {r->sbCode, r->rangeIndex, r->entity != nullptr};
}

} // namespace

// Blocks are numbered from 1 in the order of the text, while usefont counts the names from 0. So
// "1 usefont" picks F1, and the block after it is number 1 only because it comes first.
TEST(zorAFPCIDFontDataTest, RearrangedFontMapsEveryTwoByteCode)
{
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
        zorAFPCIDFontData data;
        EXPECT_EQ(nullptr, data.mapCodePoint(0x8140));
        load(data, join(kRearranged, sizeof kRearranged / sizeof *kRearranged, eol));
        ASSERT_EQ(0, data.processRearrangedFont());

        // A code maps to the single byte of its range plus the distance from the range's start:
        // 0x81FE - 0x8140 = 190, and 190 + 1 = 191. 0x8340 is in the third range of a block that
        // declares two, so it stays unmapped. 0xFF00 maps in block 2 but has no component, because
        // F2 was not added.
        const struct {
            uint16_t code;
            Mapped expected;
        } cases[] = {
            {0x8140, {1, 1, true}},   {0x81FE, {191, 1, true}}, {0x8240, {200, 1, true}},
            {0x8340, {0, 0, false}},  {0x81FF, {0, 0, false}},  {0xFF00, {0, 2, false}},
            {0xFFFF, {255, 2, false}}, {0x0000, {0, 0, false}},
        };
        for (const auto& c : cases) {
            Mapped m = map(data, c.code);
            EXPECT_EQ(c.expected.sb, m.sb) << std::hex << c.code;
            EXPECT_EQ(c.expected.index, m.index) << std::hex << c.code;
            EXPECT_EQ(c.expected.component, m.component) << std::hex << c.code;
        }
        EXPECT_EQ(data.mapCodePoint(0x81, 0x40), data.mapCodePoint(0x8140)); // one record
        // The text says F1 and the entity is called f1, so the component is found without regard
        // to case.
        EXPECT_STREQ("f1", data.mapCodePoint(0x8140)->entity->name);

        const _cid_raf_bfrange* block = data.getFontRangeCollection(1);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(2, block->count);
        // The way back, from single byte to two-byte code: the first range covers 1 to 191, so 200
        // comes from the second.
        EXPECT_EQ(0x8140, block->getDoubleByteCodePoint(1));
        EXPECT_EQ(0x8240, block->getDoubleByteCodePoint(200));
        EXPECT_EQ(0x8140, block->dbMin);
        EXPECT_EQ(0x8240, block->dbMax);
        // The capacity follows the three names in the brackets, not the two blocks. Number 3 is
        // therefore within the capacity but has no block, and 4 is beyond it; both give null.
        EXPECT_EQ(3, data.getRearrangedFont()->capacity);
        EXPECT_STREQ("RAF", data.getRearrangedFont()->name);
        EXPECT_EQ(nullptr, data.getFontRangeCollection(3));
        EXPECT_EQ(nullptr, data.getFontRangeCollection(4));
    }
}

TEST(zorAFPCIDFontDataTest, RangesBeyondTheirLimitsAreRefused)
{
    _cid_rearranged_font font("R", 1);
    EXPECT_EQ(1, font.addBFRange(nullptr, 4));
    // The capacity is 1, so a second block gets 0xFFFF instead of a number.
    EXPECT_EQ(0xFFFF, font.addBFRange(nullptr, 1));
    EXPECT_EQ(0, font.addRange(1, 0x4100, 0x41FF, 0));    // 256 codes
    EXPECT_EQ(-3, font.addRange(1, 0x4200, 0x4300, 0));   // 257
    EXPECT_EQ(-3, font.addRange(1, 0x4402, 0x4401, 0));   // start above end
    EXPECT_EQ(0, font.addRange(1, 0xFFFF, 0xFFFF, 7));
    EXPECT_EQ(-1, font.addRange(2, 0x4500, 0x4500, 0));
    EXPECT_EQ(-2, font.addRange(0, 0x4500, 0x4500, 0));
    // Refused ranges leave no trace: 0x4200 still has index 0, and of the four ranges tried on
    // block 1 just two are counted.
    EXPECT_EQ(0, font.rangeIndex[0x4200]);
    EXPECT_EQ(7, font.sbCode[0xFFFF]);
    EXPECT_EQ(2, font.bfRanges[1]->count);

    _cid_raf_bfrange block(nullptr, 1);
    // The reversed range does not use up the single place, so the next one still fits. The third
    // call then finds the block full.
    EXPECT_EQ(-3, block.addRange(2, 1, 0));
    EXPECT_EQ(0, block.addRange(0xFF00, 0xFFFF, 0));
    EXPECT_EQ(-1, block.addRange(0, 0, 0));
    EXPECT_EQ(0xFFFF, block.getDoubleByteCodePoint(255));
}

// Processing returns 0 for each of these texts, even where no font results. Just sb and index are
// compared, not the component flag.
TEST(zorAFPCIDFontDataTest, TextsOutOfShapeBuildWhatTheyCan)
{
    // Two names make room for two blocks, so the third block of "more blocks than names" is
    // dropped.
    const std::string head = "StartRearrangedFont\n[\n/F0\n/F1\n] beginrearrangedfont\n";
    // A range line that ends the text is not mapped, so a case that needs its last range adds an
    // empty line. In "not hexadecimal" the bad line does not use up the declared count and x reads
    // as 0, so 0x4142 gives 0 + 1 = 1. The text with a zero byte needs its length of 51, or the
    // string would stop at that byte.
    struct Case {
        const char* what;
        std::string text;
        uint16_t code;
        Mapped expected;
        bool built;
    } cases[] = {
        {"no start", "[\n/F0\n] beginrearrangedfont\n1 beginbfrange\n<4141> <4141> 1\nendbfrange\n", 0, {}, false},
        {"one byte", "S", 0, {}, false},
        {"missing >", head + "1 beginbfrange\n<4141 <4142> 1\n<4143> <4143\n", 0x4141, {0, 0, false}, true},
        {"not hexadecimal", head + "1 beginbfrange\n<41G1> <4142> 1\n<4141> <4142> x\n\n", 0x4142, {1, 1, false}, true},
        {"start above end", head + "1 beginbfrange\n<4142> <4141> 1\n\n", 0x4141, {0, 0, false}, true},
        {"last line without LF", head + "1 beginbfrange\n<4141> <4141> 9", 0x4141, {0, 0, false}, true},
        {"range line with LF at the very end", head + "1 beginbfrange\n<4141> <4141> 9\n", 0x4141, {0, 0, false}, true},
        {"count not a number", head + "x beginbfrange\n<4141> <4141> 9\n\n", 0x4141, {0, 0, false}, true},
        {"more blocks than names",
         head + "1 beginbfrange\n<4141> <4141> 9\nendbfrange\n1 beginbfrange\n<4142> <4142> 9\nendbfrange\n"
                "1 beginbfrange\n<4143> <4143> 9\nendbfrange\n",
         0x4143, {0, 0, false}, true},
        {"zero bytes", std::string("StartRearrangedFont\n[\n/F0\0x\n] beginrearrangedfont\n\n", 51), 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorAFPCIDFontData data;
        load(data, c.text);
        EXPECT_EQ(0, data.processRearrangedFont());
        ASSERT_EQ(c.built, data.getRearrangedFont() != nullptr);
        // Without a font the lookup gives null, which map must not be handed.
        if (!c.built)
            continue;
        Mapped m = map(data, c.code);
        EXPECT_EQ(c.expected.sb, m.sb);
        EXPECT_EQ(c.expected.index, m.index);
    }
}

TEST(zorAFPCIDFontDataTest, ComponentFontsFollowUsefont)
{
    zorAFPCIDFontData data;
    load(data, "StartRearrangedFont\n[\n/F0\n/F1\n] beginrearrangedfont\n"
               "1 usefont\n0 usefont\n1 beginbfrange\n<4141> <4141> 1\nendbfrange\n"
               "1 beginbfrange\n<4142> <4142> 1\nendbfrange\n\n");
    ASSERT_EQ(0, data.processRearrangedFont());
    EXPECT_TRUE(map(data, 0x4141).component);  // 0 usefont keeps F1
    EXPECT_FALSE(map(data, 0x4142).component); // after endbfrange: none
}

TEST(zorAFPCIDFontDataTest, NamesBeyondTheLimitAreOnlyLogged)
{
    std::string text = "StartRearrangedFont\n[\n";
    // Four names more than the 4096 that are kept.
    for (int i = 0; i < 4100; ++i)
        text += "/N" + std::to_string(i) + "\n";
    text += "] beginrearrangedfont\n\n";
    zorAFPCIDFontData data;
    load(data, text);
    ASSERT_EQ(0, data.processRearrangedFont());
    EXPECT_EQ(4096, data.getRearrangedFont()->capacity);
}

TEST(zorAFPCIDFontDataTest, DeclaredRangeCountsAreOnlyALimit)
{
    // Every block declares the most ranges a count can say and brings one:
    // a block costs what it brings, so a small text stays small.
    std::string text = "StartRearrangedFont\n[\n";
    // The capacity comes from the names, so 2048 blocks need 2048 names.
    for (int i = 0; i < 2048; ++i)
        text += "/F1\n";
    text += "] beginrearrangedfont\n";
    char range[32];
    // Block i + 1 maps the single code 0x8000 + i to 7; the last one is 0x87FF in block 2048.
    for (int i = 0; i < 2048; ++i) {
        snprintf(range, sizeof range, "<%04X> <%04X> 7\n", 0x8000 + i, 0x8000 + i);
        text += std::string("1 usefont\n65535 beginbfrange\n") + range + "endbfrange\n";
    }
    text += "endrearrangedfont\n";
    zorAFPCIDFontData data;
    load(data, text);
    ASSERT_EQ(0, data.processRearrangedFont());
    const Mapped last = map(data, 0x8000 + 2047);
    EXPECT_EQ(7, last.sb);
    EXPECT_EQ(2048, last.index);
    EXPECT_TRUE(last.component);
    EXPECT_EQ(1, data.getFontRangeCollection(2048)->count);
}

TEST(zorAFPCIDFontDataTest, EntitiesAndMissingParts)
{
    zorAFPCIDFontData data;
    EXPECT_EQ(-1, data.processRearrangedFont());
    EXPECT_EQ(-1, data.addCIDFontEntity(CID_FONT_ENTITY_NONE, nullptr, nullptr, 0));
    EXPECT_EQ(nullptr, data.getEntityList());
    char* kept = name("kept");
    EXPECT_EQ(-1, data.addCIDFontEntity(CID_FONT_ENTITY_CMAP, kept, nullptr, 4)); // caller keeps it
    delete[] kept;
    // The result was -1 on the empty object and is -2 now, after a refused entity and still
    // without a rearranged font.
    EXPECT_EQ(-2, data.processRearrangedFont());
    load(data, "");
    ASSERT_EQ(0, data.addCIDFontEntity(CID_FONT_ENTITY_AFM, name("F1"), bytes("x"), 1));
    _cid_font_entity_list* list = data.getEntityList();
    EXPECT_EQ(2, list->count);
    EXPECT_EQ(2, list->getEntity(CID_FONT_ENTITY_AFM)->id);
    // The AFM entity is named exactly F1 and the PFB entity f1, so this lookup must go by type and
    // ignore case.
    EXPECT_EQ(CID_FONT_ENTITY_PFB, list->getPFBDataEntity("F1")->type);
    EXPECT_EQ(nullptr, list->getPFBDataEntity(""));
    EXPECT_EQ(nullptr, list->getEntity(CID_FONT_ENTITY_NONE));
    EXPECT_EQ(nullptr, list->getRearrangedFontEntity());
}

class zorAFPCIDFontLogTest : public vmrTempDirTest {};

// logLevel works as a set of bits: 0x20 is bit 5 and lets the tables through, 0x2 is bit 1 and
// does not.
TEST_F(zorAFPCIDFontLogTest, TablesAreLoggedAtLevelFive)
{
    for (uint32_t level : {0x20u, 0x2u}) {
        // Declared before data, so the stream outlives the font data that is given its address.
        zorLogStream log;
        log.logLevel = level;
        const std::string file = path("raf" + std::to_string(level) + ".log");
        log.open(file.c_str());
        zorAFPCIDFontData data;
        data.setLogStream(&log);
        load(data, join(kRearranged, sizeof kRearranged / sizeof *kRearranged, "\n"));
        ASSERT_EQ(0, data.processRearrangedFont());
        // Closing writes out what is still buffered before the file is read.
        log.close();
        const std::string written = vmrReadFile(file);
        if (level == 0x2u) {
            EXPECT_EQ(std::string::npos, written.find("Rearranged")) << written;
            continue;
        }
        for (const char* line : {"Rearranged Font Data:", " 001    F1", "Using font: 001=>F1",
                                 "BFRange: Font=F1 Count=002", " 0001     8140       81FE     001",
                                 " Double byte: Min=8140(33088) Max=8240(33344) SingleByte: Min=1 Max=200"})
            EXPECT_NE(std::string::npos, written.find(line)) << line << "\n" << written;
    }
}
