// Raster character sets and code pages written as FOCA resources: the
// fields byte for byte, where Font Index and Font Patterns fields split,
// pattern map offsets across the split, the glyph identifier rule, and the
// refusals that keep the offsets and lengths true.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ResCharacterSet.h"
#include "ResCodePage.h"
#include "ResourceGroup.h"
#include "afpWriterTest.h"
#include "vmrBdfFixture.h"
#include "vmrSharedStreamTest.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPResourceRepresentation.h"
#include "zorCodePage.h"
#include "zorCodePageParser.h"
#include "zorFontConverter.h"
#include "zorFontMetrics.h"
#include "zorGlobalDSPool.h"
#include "zorType3FontRepresentation.h"

namespace {

using namespace zor::afp;

// One pair for each field in stream order: its identifier and its length. The length leaves out
// the 5A byte in front, so a field takes one byte more in the stream.
typedef std::vector<std::pair<unsigned, unsigned>> Fields;

// Structured field identifiers. In the middle byte A8 begins and A9 ends a resource; the last byte
// is 89 for fonts and 87 for code pages.
const unsigned BFN = 0xD3A889, FND = 0xD3A689, FNC = 0xD3A789, FNM = 0xD3A289, FNO = 0xD3AE89, FNP = 0xD3AC89,
               FNI = 0xD38C89, FNG = 0xD3EE89, EFN = 0xD3A989, BCP = 0xD3A887, CPD = 0xD3A687, CPC = 0xD3A787,
               CPI = 0xD38C87, ECP = 0xD3A987;

// Shares the steps of the tests below: build a set, write it with introducers, cut the bytes into
// fields and look at the data of one kind.
class FontResourcesTest : public afpStreamTest
{
protected:
    // A raster set as the font library starts it.
    static ResCharacterSet* rasterSet(const char* name = "C0TEST01")
    {
        // Returned as a plain pointer that the caller must own, either in a unique_ptr or by
        // giving it to a resource group.
        ResCharacterSet* set = new ResCharacterSet(name, 2);
        set->initialize();
        set->addFontDescriptor("TEST", FontDescriptor::WEIGHT_MEDIUM, FontDescriptor::WIDTH_MEDIUM, 80, 80, 80, 50,
                               50, 50, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
        // The resolution is passed per inch, but with a unit base of ten inches it is written
        // tenfold: 300 becomes 3000, or 0B B8.
        set->addFontControl(0, 300, 300, FontControl::UNIT_BASE_TEN_INCHES, FontControl::UNIT_BASE_TEN_INCHES, 0, 0,
                            FontControl::ALIGN_1_BYTE, 0, 300, 300);
        return set;
    }
    static _CharacterDetails details(const char* id, uint16_t increment)
    {
        // The three spaces add up to the increment: 30 is 1 + 28 + 1. An increment below 2 would
        // wrap round in the unsigned middle value.
        return _CharacterDetails{id, 1, (uint16_t)(increment - 2), 1, increment, 20, 5, 20};
    }
    vmrBytes written(zor::Resource& resource)
    {
        afpMemoryOut out;
        // The 1 asks for the 5A introducer before each field, which afpFieldsOf is told to expect
        // and dataOf counts on.
        resource.write(&out.stream, 1, nullptr);
        return out.bytes();
    }
    // The data bytes (after the introducer) of every field of the kind.
    static std::vector<vmrBytes> dataOf(const vmrBytes& bytes, unsigned id)
    {
        std::vector<vmrBytes> out;
        // Start of the current field, kept by hand because the pairs carry no offsets.
        size_t at = 0;
        for (const auto& f : afpFieldsOf(bytes, true))
        {
            // Data starts 9 bytes in: the 5A, 2 of length, 3 of identifier and 3 more of header. A
            // field of length 16 takes 17 bytes and so has 8 of data.
            if (f.first == id)
                out.emplace_back(bytes.begin() + (long)at + 9, bytes.begin() + (long)(at + 1 + f.second));
            at += 1 + f.second;
        }
        return out;
    }
};

TEST_F(FontResourcesTest, GlyphIdentifierRule)
{
    const struct
    {
        // Names shorter than eight characters are filled with zeros behind a leading digit for
        // their letters: 0 for none, 1 for lower case, 2 for upper case, 3 for both. So "Ab" gives
        // 300000Ab. Eight characters stay as they are, and longer names are cut to eight.
        const char* name;
        const char* id;
    } cases[] = {
        {"A", "2000000A"},   {"g12", "10000g12"}, {"Ab", "300000Ab"},     {"12", "00000012"},
        {"space", "100space"}, {"SP", "200000SP"}, {"A2B", "20000A2B"},    {"abcdefg", "1abcdefg"},
        {"LA010000", "LA010000"}, {"ZORSPACEX", "ZORSPACE"}, {"", "--------"}, {nullptr, "--------"},
    };
    for (const auto& c : cases)
    {
        // The dashes show what the call leaves alone: an empty or null name must not touch the
        // buffer. The ninth byte is the terminating null.
        char id[9] = "--------";
        ResCharacterSet::fillGlyphNameForGCGIDValidity(c.name, id);
        EXPECT_STREQ(c.id, id) << (c.name != nullptr ? c.name : "(null)");
    }
}

TEST_F(FontResourcesTest, BeginAndEndFields)
{
    const struct
    {
        // A name is translated to EBCDIC, filled with blanks (40) and cut at eight characters. A
        // null name drops these eight bytes and the length falls from 16 to 8, but EndCodePage
        // without an argument writes eight blanks.
        std::function<StructuredField*()> make;
        const char* hex;
    } cases[] = {
        {[] { return new BeginFont("F1ABC"); }, "00 10 D3 A8 89 00 00 00 C6 F1 C1 C2 C3 40 40 40"},
        {[] { return new BeginFont("F1ABCDEFGH"); }, "00 10 D3 A8 89 00 00 00 C6 F1 C1 C2 C3 C4 C5 C6"},
        {[] { return new BeginFont(nullptr); }, "00 08 D3 A8 89 00 00 00"},
        {[] { return new EndFont("F1ABC"); }, "00 10 D3 A9 89 00 00 00 C6 F1 C1 C2 C3 40 40 40"},
        {[] { return new EndFont(nullptr); }, "00 08 D3 A9 89 00 00 00"},
        {[] { return new BeginCodePage("T1V10500"); }, "00 10 D3 A8 87 00 00 00 E3 F1 E5 F1 F0 F5 F0 F0"},
        {[] { return new BeginCodePage(nullptr); }, "00 08 D3 A8 87 00 00 00"},
        {[] { return new EndCodePage(); }, "00 10 D3 A9 87 00 00 00 40 40 40 40 40 40 40 40"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<StructuredField> field(c.make());
        afpMemoryOut out;
        // The 0 leaves out the introducer, so these images start with the length.
        field->write(&out.stream, 0, nullptr);
        EXPECT_EQ(afpHexOf(c.hex), afpHexText(out.bytes()));
    }
    // The character set's triplets go into its Begin Font and its length.
    std::unique_ptr<ResCharacterSet> set(rasterSet("F1ABC"));
    const long time = 0;
    // The time stamp adds 17 bytes to the Begin Font field, whose length goes from 16 to 33.
    set->setTimeStamp(&time, zor::afp::LDTSTriplet::TS_CREATION);
    const Fields fields = afpFieldsOf(written(*set), true);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ((std::pair<unsigned, unsigned>{BFN, 33}), fields.front());
}

TEST_F(FontResourcesTest, CharacterSetFieldsInFocaOrder)
{
    std::unique_ptr<ResCharacterSet> set(rasterSet());
    // Sizes of whole pel rows: 16 by 3 pels take 6 bytes, 24 by 3 take 9.
    const vmrBytes a(6, 0xAA), b(9, 0xBB);
    _CharacterDetails da = details("LA010000", 30), db = details("B", 40);
    // A glyph larger than the old -256 to 256 limit of unit base 0 keeps
    // its metrics.
    db.ascender = 300;
    // In the Font Index, 300 must appear as 01 2C and -300 as FE D4.
    db.aSpace = -300;
    // The order of these calls numbers the patterns: LA010000 gets map entry 0 at offset 0, and B
    // entry 1 at offset 6, right after the first pattern.
    set->addGlyph(&da, nullptr, nullptr, nullptr, a.data(), (unsigned short)a.size(), 16, 3);
    set->addGlyph(&db, nullptr, nullptr, nullptr, b.data(), (unsigned short)b.size(), 24, 3);
    // The largest box is set by hand here; the control field holds each size less one, so 24 by 3
    // is written as 00 17 and 00 02.
    set->getFontControl()->setMaxCharBoxWidth(24);
    set->getFontControl()->setMaxCharBoxHeight(3);
    set->addFontOrientation(20, 40, 30, 25, 0, 0, 0, 0, 45, 1, FNORepeatingGroup::ROTATION_0);
    // A second group for a rotation replaces the first.
    set->addFontOrientation(21, 40, 30, 25, 0, 0, 0, 0, 45, 1, FNORepeatingGroup::ROTATION_0);
    // Positions replace by rotation as orientations do. The value 20 of the first call must not
    // appear, only 21 (00 15) of the second, and there must be one group, not two.
    set->addFontPosition(0, 0, 20, 5, 0, 0, FNPRepeatingGroup::CharacterRotation(FNORepeatingGroup::ROTATION_0));
    set->addFontPosition(0, 0, 21, 5, 0, 0, FNPRepeatingGroup::CharacterRotation(FNORepeatingGroup::ROTATION_0));
    const vmrBytes bytes = written(*set);
    // The lengths follow from 8 bytes of header plus the groups: FNM is 8 + 2 x 8 = 24, FNO 8 + 26
    // = 34, FNP 8 + 22 = 30, FNI 8 + 2 x 28 = 64, and FNG 8 + 15 = 23.
    const Fields meant = {{BFN, 16}, {FND, 88}, {FNC, 36}, {FNM, 24}, {FNO, 34},
                          {FNP, 30}, {FNI, 64}, {FNG, 23}, {EFN, 16}};
    EXPECT_EQ(meant, afpFieldsOf(bytes, true));

    // Resolution 300 per inch, per ten inches; box 24 by 3 less one; FNO
    // and FNI group lengths; 15 pattern bytes; FNP and FNM group lengths;
    // shape resolution.
    EXPECT_EQ(afpHexOf("00 05 00 00 00 00 0B B8 0B B8 00 17 00 02 1A 1C 00 00 00 0F 16 08 00 00 0B B8 0B B8"),
              afpHexText(dataOf(bytes, FNC)[0]));
    // Each map entry is width less one, height less one and a four-byte offset: 15, 2, 0 and then
    // 23, 2, 6.
    EXPECT_EQ(afpHexOf("00 0F 00 02 00 00 00 00 00 17 00 02 00 00 00 06"), afpHexText(dataOf(bytes, FNM)[0]));
    EXPECT_EQ(afpHexOf("00 00 00 00 00 15 00 28 00 1E 00 19 00 00 00 00 00 00 00 00 00 00 00 2D 00 01"),
              afpHexText(dataOf(bytes, FNO)[0]));
    EXPECT_EQ(afpHexOf("00 00 00 00 00 00 00 15 00 05 00 00 00 00 00 00 00 00 00 00 00 00"),
              afpHexText(dataOf(bytes, FNP)[0]));
    const vmrBytes fni = dataOf(bytes, FNI)[0];
    // An entry has the eight-byte identifier and then 20 bytes. For LA010000 these are increment
    // 30, ascender 20, descender 5, two zero bytes, map entry 0, the spaces 1, 28 and 1, two zero
    // bytes and the baseline offset 20.
    EXPECT_EQ(afpHexText(vmrJoin({vmrEbcdic("LA010000"), vmrHex("00 1E 00 14 00 05 00 00 00 00 00 01 00 1C 00 01 00 00 00 14"),
                                  vmrEbcdic("2000000B"), vmrHex("00 28 01 2C 00 05 00 00 00 01 FE D4 00 26 00 01 00 00 00 14")})),
              afpHexText(fni));
    EXPECT_EQ(afpHexText(vmrJoin({a, b})), afpHexText(dataOf(bytes, FNG)[0]));
    // A second write gives the same bytes.
    EXPECT_EQ(bytes, written(*set));
    expectWalks(bytes, meant);
}

TEST_F(FontResourcesTest, IndexAndPatternFieldsSplitAtTheirLimit)
{
    std::unique_ptr<ResCharacterSet> set(rasterSet());
    std::vector<std::string> ids;
    // One glyph more than a Font Index field takes. G1000000 and its followers have eight
    // characters, so the identifier rule leaves them as they are. The strings are all stored
    // before any c_str() is taken, because a growing vector would invalidate those pointers.
    for (int i = 0; i < 1161; i++)
        ids.push_back("G" + std::to_string(1000000 + i));
    // 32,492 bytes fill the first Font Patterns field to 32,500.
    const vmrBytes big(32492 - 1159 * 2, 0x11), small(2, 0x22);
    for (int i = 0; i < 1161; i++)
    {
        _CharacterDetails d = details(ids[(size_t)i].c_str(), 10);
        // The first pattern has 30,174 bytes. The next 1,159 of 2 bytes add 2,318 and reach
        // 32,492, so the last glyph has to open a second field.
        const vmrBytes& pattern = i == 0 ? big : small;
        // The first and third details put the glyph into the index for 0 and for 180 degrees, with
        // one pattern shared by both. The split follows the byte count passed here, not the box of
        // 8 by 1.
        set->addGlyph(&d, nullptr, &d, nullptr, pattern.data(), (unsigned short)pattern.size(), 8, 1);
    }
    set->addFontOrientation(0, 10, 10, 10, 0, 0, 0, 0, 10, 0, FNORepeatingGroup::ROTATION_0);
    set->addFontOrientation(0, 10, 10, 10, 0, 0, 0, 0, 10, 0, FNORepeatingGroup::ROTATION_180);
    const vmrBytes bytes = written(*set);
    Fields fni, fng;
    for (const auto& f : afpFieldsOf(bytes, true))
    {
        if (f.first == FNI)
            fni.push_back(f);
        if (f.first == FNG)
            fng.push_back(f);
    }
    // The 1,161st glyph of each rotation starts a second Font Index field.
    EXPECT_EQ((Fields{{FNI, 32488}, {FNI, 36}, {FNI, 32488}, {FNI, 36}}), fni);
    // The second field holds just the last pattern, 2 bytes and 8 of header.
    EXPECT_EQ((Fields{{FNG, 32500}, {FNG, 10}}), fng);
    // 180 degrees names its first Font Index field: the third, index 2.
    const vmrBytes fno = dataOf(bytes, FNO)[0];
    EXPECT_EQ(0x00, fno[12]);
    // Groups are 26 bytes apart, so this is the same byte in the second group. The index number
    // sits in its top three bits: 2 shifted left by 5 is 40.
    EXPECT_EQ(0x40, fno[26 + 12]);
    // The map offsets count across the Font Patterns fields.
    const vmrBytes fnm = dataOf(bytes, FNM)[0];
    // Two rotations still share one map entry for each pattern, all in a single field.
    ASSERT_EQ(1161u * 8, fnm.size());
    // Skips width and height of the last entry. 7E EC is 32,492, the total of all the patterns
    // before it and not a position within the second field.
    EXPECT_EQ(afpHexOf("00 00 7E EC"), afpHexText(vmrBytes(fnm.begin() + 1160 * 8 + 4, fnm.end())));
}

TEST_F(FontResourcesTest, GlyphsThatWouldCorruptOffsetsAreRefused)
{
    std::unique_ptr<ResCharacterSet> set(rasterSet());
    // 32,760 bytes exceed the 32,492 that a single Font Patterns field holds in the test above,
    // and a pattern is not spread over two fields.
    const vmrBytes a(4, 0xAA), tooLarge(32760, 0x33), c(4, 0xCC);
    _CharacterDetails da = details("A", 10), dn = details("NULLDATA", 10), dl = details("TOOLARGE", 10),
                      dc = details("C", 10);
    set->addGlyph(&da, nullptr, nullptr, nullptr, a.data(), 4, 8, 4);
    // The glyph claims 40 bytes but brings none. Counting them would move the offset of each later
    // pattern.
    set->addGlyph(&dn, nullptr, nullptr, nullptr, nullptr, 40, 8, 40);
    set->addGlyph(&dl, nullptr, nullptr, nullptr, tooLarge.data(), (unsigned short)tooLarge.size(), 8, 32760);
    // Added after the two refused glyphs, so a number or an offset used up by either would show in
    // its entries.
    set->addGlyph(&dc, nullptr, nullptr, nullptr, c.data(), 4, 8, 4);
    EXPECT_NE(std::string::npos, log.lines.find("glyph NULLDATA has no pattern data; the glyph is left out"));
    EXPECT_NE(std::string::npos, log.lines.find("the pattern of glyph TOOLARGE (32760 bytes) does not fit"));
    const vmrBytes bytes = written(*set);
    // C points at the map entry 1, whose pattern starts at byte 4.
    const vmrBytes fni = dataOf(bytes, FNI)[0];
    // Two entries of 28 bytes: neither refused glyph has an index entry.
    ASSERT_EQ(56u, fni.size());
    // The map entry number stands 16 bytes into an index entry, here the second.
    EXPECT_EQ(afpHexOf("00 01"), afpHexText(vmrBytes(fni.begin() + 28 + 16, fni.begin() + 28 + 18)));
    // Both boxes are 8 by 4. The second offset is 4, the size of the first pattern alone.
    EXPECT_EQ(afpHexOf("00 07 00 03 00 00 00 00 00 07 00 03 00 00 00 04"), afpHexText(dataOf(bytes, FNM)[0]));
    EXPECT_EQ(afpHexText(vmrJoin({a, c})), afpHexText(dataOf(bytes, FNG)[0]));
}

TEST_F(FontResourcesTest, CodePageFields)
{
    ResCodePage page("T1TEST01");
    page.initialize();
    page.addDescriptorDetails("TEST CODE PAGE", 0, 500, CodePageDescriptor::SINGLE_BYTE_EBCDIC);
    // Fills the whole page first, so the calls that follow must replace. An entry added instead
    // would make the index longer than 8 + 256 x 10 = 2568 bytes.
    for (int c = 0; c < 256; c++)
        page.addCodePoint(("G" + std::to_string(c)).c_str(), 0, (unsigned char)c);
    // A code point added again replaces its entry; no identifier is
    // written as eight EBCDIC digits 0.
    page.addCodePoint("space", 0x10, 0x40);
    page.addCodePoint(nullptr, 0, 0x41);
    page.addCodePoint("123", 0, 0x42);
    // Gives the control field its 13 data bytes: the eight of the identifier, 80, the entry length
    // 0A (10), the two 40 and 02.
    page.addControlDetails("space", 0x80, 0x40, 0x40, 0x02, CodePageControl::SINGLE_BYTE);
    const vmrBytes bytes = written(page);
    const Fields meant = {{BCP, 16}, {CPD, 52}, {CPC, 21}, {CPI, 2568}, {ECP, 16}};
    EXPECT_EQ(meant, afpFieldsOf(bytes, true));
    const vmrBytes cpd = dataOf(bytes, CPD)[0];
    // The name is filled up to 32 bytes with zeros, not blanks. After 00 08 come the count of code
    // points, 00 00 01 00 for 256, then the code page number 01 F4 for 500, and the encoding
    // scheme 61 00 last.
    EXPECT_EQ(afpHexText(vmrJoin({vmrEbcdic("TEST CODE PAGE"), vmrBytes(18, 0),
                                  vmrHex("00 08 00 00 01 00 00 00 01 F4 61 00")})),
              afpHexText(cpd));
    EXPECT_EQ(afpHexText(vmrJoin({vmrEbcdic("100space"), vmrHex("80 0A 40 40 02")})),
              afpHexText(dataOf(bytes, CPC)[0]));
    const vmrBytes cpi = dataOf(bytes, CPI)[0];
    // Entries stand in code point order, so code point c starts at c x 10; each is an identifier,
    // a flag byte and the code point. The three replaced ones are looked at together.
    EXPECT_EQ(afpHexText(vmrJoin({vmrEbcdic("100space"), vmrHex("10 40"), vmrEbcdic("00000000"), vmrHex("00 41"),
                                  vmrEbcdic("00000123"), vmrHex("00 42")})),
              afpHexText(vmrBytes(cpi.begin() + 0x40 * 10, cpi.begin() + 0x43 * 10)));
    expectWalks(bytes, meant);

    // Without code points: no index; without an encoding scheme 50 bytes.
    ResCodePage bare("T1BARE");
    bare.initialize();
    bare.addDescriptorDetails("BARE", 0, 0, CodePageDescriptor::NO_ENCODING_SCHEME);
    bare.addControlDetails("SP", 0, 0x40, 0x40, 0, CodePageControl::SINGLE_BYTE);
    const vmrBytes plain = written(bare);
    EXPECT_EQ((Fields{{BCP, 16}, {CPD, 50}, {CPC, 21}, {ECP, 16}}), afpFieldsOf(plain, true));
    const vmrBytes bareCpd = dataOf(plain, CPD)[0], bareCpc = dataOf(plain, CPC)[0];
    // With no code points the count is zero, and the two bytes of the encoding scheme are absent,
    // which makes the field 50 long instead of 52.
    EXPECT_EQ(afpHexOf("00 08 00 00 00 00 00 00 00 00"), afpHexText(vmrBytes(bareCpd.end() - 10, bareCpd.end())));
    EXPECT_EQ(vmrEbcdic("200000SP"), vmrBytes(bareCpc.begin(), bareCpc.begin() + 8));
}

// In a resource group each resource is written once, wrapped in Begin and
// End Resource; a second one of the same name is refused.
TEST_F(FontResourcesTest, ResourceGroupWritesEachResourceOnce)
{
    ResourceGroup group;
    // A plain pointer, because the group takes over the resources it accepts.
    ResCharacterSet* set = rasterSet();
    const vmrBytes a(4, 0xAA);
    _CharacterDetails d = details("A", 10);
    set->addGlyph(&d, nullptr, nullptr, nullptr, a.data(), 4, 8, 4);
    ResCodePage* page = new ResCodePage("T1TEST01");
    page->initialize();
    page->addDescriptorDetails("T1TEST01", 0, 0, CodePageDescriptor::SINGLE_BYTE_EBCDIC);
    page->addCodePoint("A", 0, 0xC1);
    page->addControlDetails("A", 0, 0x40, 0x40, 0, CodePageControl::SINGLE_BYTE);
    EXPECT_EQ(0, group.addResource(set, ResourceGroup::CHARACTER_SET, true));
    EXPECT_EQ(0, group.addResource(page, ResourceGroup::CODE_PAGE, true));
    // Has the same name as the first set, C0TEST01. The refused set stays ours, so the unique_ptr
    // has to free it.
    std::unique_ptr<ResCharacterSet> again(rasterSet());
    EXPECT_EQ(-1, group.addResource(again.get(), ResourceGroup::CHARACTER_SET, true));
    afpMemoryOut out;
    EXPECT_EQ(0, group.write(&out.stream, 1, nullptr));
    // The outer pair begins and ends the group, the inner pairs wrap each resource, in the order
    // of adding. FNO and FNP are missing because this set was given no orientation or position.
    const Fields meant = {{0xD3A8C6, 16}, {0xD3A8CE, 28}, {BFN, 16}, {FND, 88}, {FNC, 36}, {FNM, 16},
                          {FNI, 36},      {FNG, 12},      {EFN, 16}, {0xD3A9CE, 16}, {0xD3A8CE, 28}, {BCP, 16},
                          {CPD, 52},      {CPC, 21},      {CPI, 18}, {ECP, 16}, {0xD3A9CE, 16}, {0xD3A9C6, 16}};
    EXPECT_EQ(meant, afpFieldsOf(out.bytes(), true));
    expectWalks(out.bytes(), meant);
}

// A raster font made from a BDF font goes through the font library as the
// AFP output uses it (raster set, Type 3 font, AFP character set; a code
// page to an AFP code page), is written, and is read back by our parsers
// and by FOP.
class RasterFontReadBackTest : public vmrSharedStreamTest
{
protected:
    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        // Drops any library state left from before and starts anew, after the base class has set
        // itself up; TearDown undoes this in reverse order.
        zor::finalizeLibrary();
        zor::initializeLibrary();
    }
    void TearDown() override
    {
        zor::finalizeLibrary();
        vmrSharedStreamTest::TearDown();
    }
    static vmrBytes writtenWithIntroducers(zor::Resource& resource)
    {
        afpMemoryOut out;
        resource.write(&out.stream, 1, nullptr);
        return out.bytes();
    }
};

TEST_F(RasterFontReadBackTest, BdfFontsReadBackPelForPelAndFopLoadsThem)
{
    // Code points 34 to 70: character c is BDF glyph c - 33; 34 is the
    // space.
    const int first = 34, last = 70, space = 34;
    for (const char* file : {"courR08.bdf", "helvB12.bdf"})
    {
        SCOPED_TRACE(file);
        // The BDF font is the reference for the whole trip: its bitmaps are compared again at the
        // end with what was written.
        const vmrBdfFont bdf = vmrReadBdf(vmrBdfPath(file));
        vmrFocaOptions options;
        options.names = false;
        // Gives the bytes to the input that parse(&in) reads. Each later parse needs its own feed
        // first.
        feed(vmrFocaFromBdf(bdf, options));
        zorAFPFontParser raster;
        raster.setName("C0BDF000");
        raster.setQuietMode(true);
        std::unique_ptr<zorAFPFontRepresentation> font(static_cast<zorAFPFontRepresentation*>(raster.parse(&in)));
        ASSERT_NE(nullptr, font);
        // Indexed by code point. ids points into these strings, so both vectors get their full
        // size at once and are not resized; code points outside 34 to 70 stay null.
        std::vector<std::string> names(256);
        std::vector<char*> ids(256, nullptr);
        for (int c = first; c <= last; ++c)
        {
            names[(size_t)c] = vmrFocaGcgid((size_t)(c - 33));
            ids[(size_t)c] = &names[(size_t)c][0];
        }
        font->setUsedCharIdArray(ids.data());
        // Both ends count: 70 - 34 + 1 = 37 characters.
        font->setUsedCharCount(last - first + 1);
        font->setFirstUsedChar(first);
        font->setLastUsedChar(last);
        font->setSpaceCharCodePoint(space);

        zorFontConverter converter;
        std::unique_ptr<zorRepresentation> type3(converter.convert(font.get(), ZOR_REP_TYPE3));
        ASSERT_NE(nullptr, type3);
        zorType3FontRepresentation* t3 = static_cast<zorType3FontRepresentation*>(type3.get());
        // The chain leaves these unset: the BDF font's resolution, its size
        // in tenths of a point, and the name the character set takes.
        t3->setFontResolution(75);
        // Set before the next conversion, which takes its values from this font.
        t3->setHeight(bdf.pointSize);
        t3->setUniqueId("C0BDF001");
        // Starts at the first used character, so the width of c is widths[c - first]. The array
        // belongs to the Type 3 font, which must stay alive until the comparison.
        const int16_t* widths = t3->getUsedCharWidthArray();
        ASSERT_NE(nullptr, widths);
        std::unique_ptr<zorRepresentation> csRep(converter.convert(type3.get(), ZOR_REP_AFP_CHARSET));
        ASSERT_NE(nullptr, csRep);
        // Still owned by csRep; only the name and the written bytes are copied out.
        zor::afp::ResCharacterSet* set = static_cast<zorAFPCSRepresentation*>(csRep.get())->getResCharacterSet();
        ASSERT_NE(nullptr, set);
        ASSERT_STREQ("C0BDF001", set->getName());
        const std::string setName = set->getName();
        const vmrBytes setBytes = writtenWithIntroducers(*set);

        // Our character set parser: every glyph pel for pel, every
        // increment equal.
        feed(setBytes);
        zorAFPFontParser parser;
        parser.setName(setName.c_str());
        parser.setQuietMode(true);
        std::unique_ptr<zorAFPFontRepresentation> back(static_cast<zorAFPFontRepresentation*>(parser.parse(&in)));
        ASSERT_NE(nullptr, back);
        zorFontMetrics* metrics = back->getFontMetrics();
        ASSERT_NE(nullptr, metrics);
        // The index for rotation 0. It is compared with the parsed metrics by position, so both
        // must have the same number of entries in the same order.
        const auto& index = set->getFontIndex(0);
        ASSERT_EQ((int)index.size(), metrics->getCharMetricsCount());
        for (size_t i = 0; i < index.size(); ++i)
        {
            auto* ch = static_cast<zorAFPCharMetrics*>(metrics->getCharMetricsArr()[i]);
            ASSERT_NE(nullptr, ch);
            EXPECT_EQ(index[i].gcgid, ch->getId());
            EXPECT_EQ(index[i].details.charIncrement, ch->getWidth(0)) << i;
            zorFontGlyph* g = ch->getFontGlyph();
            ASSERT_NE(nullptr, g);
            // The index entry leads to its pattern by number, the same link that the written map
            // entry expresses.
            const zor::afp::FontPattern& written = set->getPatterns()[index[i].patternIndex];
            EXPECT_EQ(written.width, g->getWidth()) << i;
            EXPECT_EQ(written.height, g->getHeight()) << i;
            EXPECT_EQ(written.data, vmrBytes(g->getData(), g->getData() + g->getDataLen())) << i;
            // The space is code point 34 but stands last in the index, so entry i is character 35
            // + i: entry 0 is 35, BDF glyph 2, with its width at widths[1].
            if (i + 1 < index.size())
            {
                // Not the space: the BDF bitmap and its Type 3 width.
                const int c = 35 + (int)i;
                EXPECT_EQ(vmrFocaPattern(bdf.glyphs[(size_t)(c - 33)], 0).bits, written.data) << c;
                EXPECT_EQ(widths[c - first], (int16_t)ch->getWidth(0)) << c;
            }
        }

        // The code page: EBCDIC A to I and the space map to characters of
        // the set.
        zorCodePage page;
        page.setCodePageName("T1BDF001");
        page.createAndInitMappingTable(256);
        // Nine code points, C1 to C9, take the identifiers of characters 35 to 43.
        for (int k = 0; k < 9; k++)
            page.setCharName(0xC1 + k, names[(size_t)(35 + k)].c_str());
        // The identifier is taken from the set itself, so the page names the space exactly as the
        // set does.
        page.setCharName(0x40, index.back().gcgid.c_str());
        page.setSpaceCharCodePoint(0x40);
        zorCodePageConverter pages;
        std::unique_ptr<zorRepresentation> cpRep(pages.convert(&page, ZOR_REP_AFP_CODEPAGE));
        ASSERT_NE(nullptr, cpRep);
        zor::afp::ResCodePage* codePage = static_cast<zorAFPCPRepresentation*>(cpRep.get())->getResCodePage();
        ASSERT_NE(nullptr, codePage);
        const vmrBytes pageBytes = writtenWithIntroducers(*codePage);
        feed(pageBytes);
        // Comes from the shared pool but reads the page just fed; the name asked for is the one
        // the page was given above.
        std::unique_ptr<zorCodePage> read(static_cast<zorCodePage*>(
            zorGlobalDSPool::getSingleton()->getCodePageParser()->parse("T1BDF001", zorResParser::SPOOL_LEVEL, nullptr)));
        ASSERT_NE(nullptr, read);
        for (int k = 0; k < 9; k++)
            EXPECT_STREQ(names[(size_t)(35 + k)].c_str(), read->getCharName(0xC1 + k)) << k;
        EXPECT_EQ(0x40, read->getSpaceCharCodePoint());

        // FOP loads the two as a raster font and sets text with it.
        std::ofstream(path(setName), std::ios::binary).write((const char*)setBytes.data(), (long)setBytes.size());
        std::ofstream(path("T1BDF001"), std::ios::binary).write((const char*)pageBytes.data(), (long)pageBytes.size());
        // pointSize counts tenths of a point, so 80 stands for size 8; the text below asks for the
        // same size. Encoding Cp500 turns A into C1, which is where the code page begins its
        // characters.
        std::ofstream(path("fop.xconf"))
            << "<fop version=\"1.0\"><renderers><renderer mime=\"application/x-afp\"><fonts><font>"
               "<afp-font name=\"Bdf\" type=\"raster\" codepage=\"T1BDF001\" encoding=\"Cp500\" base-uri=\"file://"
            << dir << "/\"><afp-raster-font size=\"" << bdf.pointSize / 10
            << "\" characterset=\"" << setName << "\"/></afp-font>"
               "<font-triplet name=\"Bdf\" style=\"normal\" weight=\"normal\"/>"
               // FOP asks for a default font as well.
               "<font-triplet name=\"any\" style=\"normal\" weight=\"normal\"/>"
               "<font-triplet name=\"any\" style=\"italic\" weight=\"normal\"/>"
               "<font-triplet name=\"any\" style=\"normal\" weight=\"bold\"/>"
               "<font-triplet name=\"any\" style=\"italic\" weight=\"bold\"/></font></fonts></renderer>"
               "</renderers></fop>";
        // The text AB C needs just C1, C2, C3 and the blank 40, which the code page maps.
        std::ofstream(path("text.fo"))
            << "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
               "<fo:simple-page-master master-name=\"p\"><fo:region-body/></fo:simple-page-master>"
               "</fo:layout-master-set><fo:page-sequence master-reference=\"p\"><fo:flow flow-name=\"xsl-region-body\">"
               "<fo:block font-family=\"Bdf\" font-size=\""
            << bdf.pointSize / 10 << "pt\">AB C</fo:block></fo:flow></fo:page-sequence></fo:root>";
        const std::string log = path("fop.log");
        // Both output streams go to the log, so a failed run can show what FOP said. The command
        // needs fop on the search path.
        const std::string command = "fop -q -c " + path("fop.xconf") + " -fo " + path("text.fo") + " -afp " +
                                    path("text.afp") + " > " + log + " 2>&1";
        EXPECT_EQ(0, std::system(command.c_str())) << vmrReadFile(log);
        const std::string fopLines = vmrReadFile(log);
        // An exit code of 0 does not rule out that FOP warned and went on, for instance with
        // another font, so the log is searched too.
        EXPECT_EQ(std::string::npos, fopLines.find("WARN")) << fopLines;
        EXPECT_EQ(std::string::npos, fopLines.find("SEVERE")) << fopLines;
        EXPECT_EQ(std::string::npos, fopLines.find("Exception")) << fopLines;
        EXPECT_FALSE(vmrReadFile(path("text.afp")).empty());
    }
}

} // namespace
