#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "IncludeObject.h"
#include "PresentationText.h"
#include "ResFont.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;

class ActiveEnvironmentGroupTest : public afpStreamTest
{
protected:
    std::vector<std::unique_ptr<zor::ResFont>> fonts;

    ActiveEnvironmentGroup* newGroup()
    {
        return new ActiveEnvironmentGroup(0, 0, 14400, 14400, 11906, 16838, 0, 0, 14400, 14400, 11906, 16838);
    }
    zor::ResFont* font(const char* name, float size, bool bold = false, bool italic = false)
    {
        fonts.emplace_back(new zor::ResFont(name, size, bold ? zor::ResFont::WEIGHT_BOLD : zor::ResFont::WEIGHT_NORMAL,
                                            italic, 0));
        return fonts.back().get();
    }
    static vmrBytes written(ActiveEnvironmentGroup& group)
    {
        afpMemoryOut out;
        group.write(&out.stream, zor::WRITE_INTRODUCER, nullptr);
        return out.bytes();
    }
};

} // namespace

TEST_F(ActiveEnvironmentGroupTest, GeneratedCharacterSetNames)
{
    struct
    {
        const char* name;
        float size;
        bool bold;
        bool italic;
        const char* expected;
    } cases[] = {
        {"Times New Roman", 12, true, false, "C0N400B0"},  {"Times New Roman", 10, true, false, "C0N40000"},
        {"Times New Roman", 4.5f, true, false, "C0N40060"}, {"Times New Roman", 40, true, false, "C0N400Z0"},
        {"HELVETICA", 10, false, false, "C0H20000"},       {"Helvetica", 7, false, true, "C0H30070"},
        {"Courier New", 36, true, true, "C04500Z0"},       {"Letter Gothic", 11, false, false, "C05200A0"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<char[]> name(ActiveEnvironmentGroup::buildCharacterSetName(c.name, c.size, c.bold, c.italic));
        ASSERT_NE(nullptr, name.get()) << c.name;
        EXPECT_STREQ(c.expected, name.get()) << c.name << " " << c.size;
    }
    EXPECT_EQ(nullptr, ActiveEnvironmentGroup::buildCharacterSetName(nullptr, 10, false, false));
    EXPECT_EQ(nullptr, ActiveEnvironmentGroup::buildCharacterSetName("Courier", 0, false, false));
    std::unique_ptr<char[]> coded(ActiveEnvironmentGroup::buildCodedFontName("Courier", 10, false, false));
    EXPECT_STREQ("X0421E02", coded.get());
    struct
    {
        char c1, c2;
        int type;
    } pages[] = {{'5', 'D', 2}, {'5', 'A', 1}, {'7', 'C', 1}, {'4', 'X', 2}, {'3', 'Z', 1}, {'6', 'E', 2}, {'\0', '1', 2}};
    for (const auto& p : pages)
        EXPECT_EQ(p.type, ActiveEnvironmentGroup::detectCodePageType(p.c1, p.c2)) << p.c1 << p.c2;
}

// Local ids in order of first use; the same font keeps its id; fonts
// without AFP names get generated ones.
TEST_F(ActiveEnvironmentGroupTest, FontLocalIds)
{
    std::unique_ptr<ActiveEnvironmentGroup> group(newGroup());
    zor::ResFont* times = font("Times New Roman", 12, true);
    times->setINICodePageName("T1V10500");
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(1, group->generateFontLocalId(times)->localId);
    EXPECT_STREQ("C0N400B0", times->getCharacterSetName());
    EXPECT_STREQ("T1V10500", times->getCodePageName());
    EXPECT_EQ(2, group->generateFontLocalId(font("Times New Roman", 10, true))->localId);
    zor::ResFont* coded = new zor::ResFont("Any", "X0GT10", nullptr, nullptr, 10, zor::ResFont::WEIGHT_NORMAL, false, 0);
    fonts.emplace_back(coded);
    coded->setTranslationEncoding(zor::ResFont::NO_TRANSLATION);
    EXPECT_EQ(3, group->generateFontLocalId(coded)->localId);
    EXPECT_EQ(zor::ResFont::EBCDIC_TRANSLATION, coded->getTranslationEncoding());
    EXPECT_EQ(3, group->generateFontLocalId(coded)->localId);
    // A "DEFAULT" code page never matches: every run takes a new id.
    zor::ResFont* fallback = new zor::ResFont("Any", nullptr, "C0H20000", "DEFAULT", 10, zor::ResFont::WEIGHT_NORMAL,
                                              false, 0);
    fonts.emplace_back(fallback);
    EXPECT_EQ(4, group->generateFontLocalId(fallback)->localId);
    EXPECT_EQ(5, group->generateFontLocalId(fallback)->localId);
    EXPECT_EQ(nullptr, group->generateFontLocalId(nullptr));
}

// Outline fonts carry an FDS triplet with their point size in 1440ths.
TEST_F(ActiveEnvironmentGroupTest, MapCodedFontAndMapPageOverlay)
{
    std::unique_ptr<ActiveEnvironmentGroup> group(newGroup());
    zor::ResFont* outline = new zor::ResFont("Outline", "XZH200", nullptr, nullptr, 10, zor::ResFont::WEIGHT_NORMAL,
                                             false, 0);
    outline->setType(zor::ResFont::TYPE_TYPE1);
    fonts.emplace_back(outline);
    group->generateFontLocalId(outline);
    zor::ResFont* named = new zor::ResFont("Named", nullptr, "C0H20000", "T1V10500", 10, zor::ResFont::WEIGHT_NORMAL,
                                           false, 0);
    fonts.emplace_back(named);
    group->generateFontLocalId(named);
    IncludePageOverlay overlay("OVL1", 0, 0, 0);
    EXPECT_EQ(0, group->generateOlyLocalId(&overlay));
    EXPECT_EQ(1, group->generateOlyLocalId(&overlay));
    IncludePageOverlay unnamed(nullptr, 0, 0, 0);
    EXPECT_EQ(-1, group->generateOlyLocalId(&unnamed));
    group->setWritePresentationTextDescriptor(false);
    vmrBytes bytes = written(*group);
    std::vector<std::pair<unsigned, unsigned>> fields = afpFieldsOf(bytes, true);
    ASSERT_EQ(5u, fields.size());
    EXPECT_EQ((std::vector<unsigned>{0xD3A8C9, 0xD3AB8A, 0xD3ABD8, 0xD3A6AF, 0xD3A9C9}),
              (std::vector<unsigned>{fields[0].first, fields[1].first, fields[2].first, fields[3].first,
                                     fields[4].first}));
    EXPECT_EQ(nullptr, group->getPresentationTextDescriptor());
    // MCF: an FQN X'8E' with the coded font name, the FDS (vertical size
    // 200: 10 points), the RLI; then FQN X'86' and X'85' and the RLI.
    size_t mcf = 9 + 9;
    EXPECT_EQ(afpHexOf("00 26 0C 02 8E 00 E7 E9 C8 F2 F0 F0 40 40 14 1F 05 05 00 C8 00 00 00 00 00 00 00 00 00 00 00 00 "
                       "00 60 04 24 05 01"
                       " 00 1E 0C 02 86 00 C3 F0 C8 F2 F0 F0 F0 F0 0C 02 85 00 E3 F1 E5 F1 F0 F5 F0 F0 04 24 05 02"),
              afpHexText(vmrBytes(bytes.begin() + (long)mcf, bytes.begin() + (long)mcf + fields[1].second - 8)));
    size_t mpo = mcf + fields[1].second - 8 + 1;
    EXPECT_EQ(afpHexOf("00 2C D3 AB D8 00 00 00 00 12 0C 02 84 00 D6 E5 D3 F1 40 40 40 40 04 24 02 01"
                       " 00 12 0C 02 84 00 D6 E5 D3 F1 40 40 40 40 04 24 02 02"),
              afpHexText(vmrBytes(bytes.begin() + (long)mpo, bytes.begin() + (long)mpo + fields[2].second)));
}

// 254 local ids: a further font with the names of an entry shares it, any
// other is refused with a warning; nothing is written past the table.
TEST_F(ActiveEnvironmentGroupTest, AFullFontTableIsNeverWrittenPast)
{
    std::unique_ptr<ActiveEnvironmentGroup> group(newGroup());
    for (int i = 0; i < 300; i++)
    {
        std::string name = "Font" + std::to_string(i);
        zor::ResFont* f = font(name.c_str(), 10);
        f->setINICodePageName("T1V10500");
        _MappedFontEntry* entry = group->generateFontLocalId(f);
        if (i < 254)
        {
            ASSERT_NE(nullptr, entry);
            EXPECT_EQ(i + 1, entry->localId);
        }
        else
        {
            // The same generated names and size as the first: it shares id 1.
            ASSERT_NE(nullptr, entry) << i;
            EXPECT_EQ(1, entry->localId);
        }
    }
    zor::ResFont* other = font("Other", 11);
    EXPECT_EQ(nullptr, group->generateFontLocalId(other));
    EXPECT_NE(std::string::npos, log.lines.find("All 254 font local ids of the page are used, unable to map font \"Other\""));
    EXPECT_EQ(254, group->getMappedFontCount());
    vmrBytes bytes = written(*group);
    std::vector<std::pair<unsigned, unsigned>> fields = afpFieldsOf(bytes, true);
    ASSERT_EQ(5u, fields.size()); // BAG, MCF, PGD, PTD, EAG
    EXPECT_EQ(0xD3AB8Au, fields[1].first);
    EXPECT_EQ(8u + 254 * 30, fields[1].second);
}

// With every local id in use, a font shares the entry of its names only
// where size, style, rotation and horizontal scale agree too; another scale
// takes the closest one of its names (the widest not wider, else the
// narrowest, 200 being the 10-point font's own proportions) and is counted
// as given way, as is a font whose names no entry has.
TEST_F(ActiveEnvironmentGroupTest, AFullTableSharesAnEntryOnlyWhereItDrawsTheFontAlike)
{
    std::unique_ptr<ActiveEnvironmentGroup> group(newGroup());
    auto named = [&](const char* name, float size, unsigned short scale, short rotation) {
        zor::ResFont* f = font(name, size);
        f->setINICodePageName("T1V10500");
        f->setHorizontalScale(scale);
        f->setCharacterRotation(rotation);
        return f;
    };
    EXPECT_EQ(1, group->generateFontLocalId(named("Font0", 10, 0, 0))->localId);
    EXPECT_EQ(2, group->generateFontLocalId(named("Font0", 10, 100, 0))->localId);
    EXPECT_EQ(3, group->generateFontLocalId(named("Font0", 10, 0, 90))->localId);
    for (int i = 4; i <= ActiveEnvironmentGroup::TABLE_SIZE; i++)
        ASSERT_EQ(i, group->generateFontLocalId(named(("Font" + std::to_string(i)).c_str(), 10, 0, 0))->localId);
    const struct {
        const char* name;
        float size;
        unsigned short scale;
        short rotation;
        int localId; // 0: unmapped
        long givenWay;
    } cases[] = {
        {"Later", 10, 0, 0, 1, 0},  {"Later", 10, 100, 0, 2, 0},  {"Later", 10, 0, 90, 3, 0},
        {"Later", 10, 300, 0, 1, 1}, {"Later", 10, 150, 0, 2, 2}, {"Later", 10, 50, 0, 2, 3},
        {"Later", 11, 0, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.rotation) + " " + std::to_string(c.size));
        _MappedFontEntry* entry = group->generateFontLocalId(named(c.name, c.size, c.scale, c.rotation));
        EXPECT_EQ(c.localId, entry != nullptr ? entry->localId : 0);
        EXPECT_EQ(c.givenWay, group->getFontsGivenWay());
    }
}

// The reading side: format-1 fonts looked up by local id.
TEST_F(ActiveEnvironmentGroupTest, FormatOneFontsByLocalId)
{
    ActiveEnvironmentGroup group;
    MapCodedFont1* first = new MapCodedFont1();
    first->setRepeatingGroupLength(30);
    for (unsigned id : {0x00u, 0x01u, 0x7Fu, 0x80u, 0xFEu, 0xFFu})
        first->addRepeatingGroup((unsigned char)id, 0, "X0GT10", "C0GT10", "T1V10500", 0x2D00);
    first->addRepeatingGroup(0x01, 0, "X0SECOND", nullptr, nullptr, 0xFFFF);
    MapCodedFont1* second = new MapCodedFont1();
    second->addRepeatingGroup(0x02, 0, "X0THIRD", nullptr, nullptr, 0xFFFF);
    second->addRepeatingGroup(0x7F, 0, "X0LATER", nullptr, nullptr, 0xFFFF);
    group.addMapCodedFont1(first);
    group.addMapCodedFont1(second);
    EXPECT_EQ(nullptr, first->getRepeatingGroup(0x00));
    EXPECT_EQ(nullptr, first->getRepeatingGroup(0x80));
    EXPECT_EQ(nullptr, first->getRepeatingGroup(0xFF));
    EXPECT_EQ(28, first->getRepeatingGroup(0x01)->getGroupLength());
    EXPECT_EQ(0x01, first->getFirstValidRepeatingGroup()->getFontLocalId());
    struct
    {
        unsigned char id;
        const char* coded;
        unsigned short rotation;
    } lookups[] = {{0x01, "X0SECOND", 0}, {0x02, "X0THIRD", 0}, {0x7F, "X0GT10", 0x2D00}, {0xFE, "X0GT10", 0x2D00}};
    for (const auto& l : lookups)
    {
        std::unique_ptr<_MappedResInfo> info(group.getNthMappedRes(l.id));
        ASSERT_NE(nullptr, info.get()) << (int)l.id;
        EXPECT_STREQ(l.coded, info->codedFontName);
        EXPECT_EQ(l.rotation, info->characterRotation);
    }
    EXPECT_EQ(nullptr, group.getNthMappedRes(0x03));
    afpMemoryOut out;
    EXPECT_EQ(0, first->write(&out.stream, 0, nullptr));
    vmrBytes bytes = out.bytes();
    EXPECT_EQ(12u + 30 + 30 + 30 + 28, bytes.size());
    EXPECT_EQ(afpHexOf("01 00 00 00 E7 F0 C7 E3 F1 F0 40 40 E3 F1 E5 F1 F0 F5 F0 F0 C3 F0 C7 E3 F1 F0 40 40 2D 00"),
              afpHexText(vmrBytes(bytes.begin() + 12, bytes.begin() + 42)));
}

namespace {

// A TrueType font of an object container is mapped by Map Data Resource, a
// named font beside it by Map Coded Font: one local id table for both.
TEST_F(ActiveEnvironmentGroupTest, DataObjectFontsAreMappedByMapDataResource)
{
    std::unique_ptr<ActiveEnvironmentGroup> group(newGroup());
    zor::ResFont* truetype = font("Font A", 12);
    truetype->setType(zor::ResFont::TYPE_DATA_OBJECT);
    _MappedFontEntry* entry = group->generateFontLocalId(truetype);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(1, entry->localId);
    EXPECT_EQ(zor::ResFont::NO_TRANSLATION, truetype->getTranslationEncoding());
    zor::ResFont* same = font("Font A", 12);
    same->setType(zor::ResFont::TYPE_DATA_OBJECT);
    EXPECT_EQ(entry, group->generateFontLocalId(same));
    zor::ResFont* turned = font("Font A", 12);
    turned->setType(zor::ResFont::TYPE_DATA_OBJECT);
    turned->setCharacterRotation(90);
    EXPECT_EQ(2, group->generateFontLocalId(turned)->localId);
    zor::ResFont* named = new zor::ResFont("Font A", nullptr, "C0H20000", "T1V10500", 12,
                                           zor::ResFont::WEIGHT_NORMAL, false, 0);
    fonts.emplace_back(named);
    EXPECT_EQ(3, group->generateFontLocalId(named)->localId);
    group->setWritePresentationTextDescriptor(false);
    vmrBytes bytes = written(*group);
    std::vector<std::pair<unsigned, unsigned>> fields = afpFieldsOf(bytes, true);
    ASSERT_EQ(5u, fields.size());
    EXPECT_EQ((std::vector<unsigned>{0xD3A8C9, 0xD3AB8A, 0xD3ABC3, 0xD3A6AF, 0xD3A9C9}),
              (std::vector<unsigned>{fields[0].first, fields[1].first, fields[2].first, fields[3].first,
                                     fields[4].first}));
    // The MCF holds the named font alone (local id 3).
    EXPECT_EQ(8u + 2 + 12 + 12 + 4, fields[1].second);
    // Each MDR group: CCSID 1200 (the text's encoding), the full name in
    // UTF-16 as external reference X'DE', local id X'BE', the TrueType
    // classification of a data-object font, and the Data Object Font
    // Descriptor: TrueType, 240 (12 points in 1440ths), rotation 0 or
    // X'2D00', Microsoft environment 3, Unicode 1.
    size_t mdr = 9 + 1 + fields[1].second + 1;
    const char* group1 = "00 45 06 01 00 00 04 B0 10 02 DE 00 00 46 00 6F 00 6E 00 74 00 20 00 41 05 02 BE 00 01"
                         " 18 10 00 41 00 00 54 00 06 07 2B 12 00 04 01 01 33 00 00 00 00 00 00 00"
                         " 10 8B 00 20 00 F0 00 00 00 00 00 03 00 01 00 00";
    const char* group2 = "00 45 06 01 00 00 04 B0 10 02 DE 00 00 46 00 6F 00 6E 00 74 00 20 00 41 05 02 BE 00 02"
                         " 18 10 00 41 00 00 54 00 06 07 2B 12 00 04 01 01 33 00 00 00 00 00 00 00"
                         " 10 8B 00 20 00 F0 00 00 2D 00 00 03 00 01 00 00";
    EXPECT_EQ(afpHexOf((std::string("00 92 D3 AB C3 00 00 00 ") + group1 + " " + group2).c_str()),
              afpHexText(vmrBytes(bytes.begin() + (long)mdr, bytes.begin() + (long)mdr + fields[2].second)));
}

// A data-object font at a horizontal scale is a mapping of its own, whose
// Data Object Font Descriptor carries the scale; with every local id in
// use, another scale of the font shares the mapping of the widest scale
// not wider than its own, else the narrowest (its own proportions count as
// its size: 240 at 12 points).
TEST_F(ActiveEnvironmentGroupTest, ScaledDataObjectFontsAreMappingsOfTheirOwn)
{
    std::unique_ptr<ActiveEnvironmentGroup> group(newGroup());
    auto scaled = [&](unsigned short scale) {
        zor::ResFont* f = font("Font A", 12);
        f->setType(zor::ResFont::TYPE_DATA_OBJECT);
        f->setHorizontalScale(scale);
        return f;
    };
    EXPECT_EQ(1, group->generateFontLocalId(scaled(0))->localId);
    EXPECT_EQ(2, group->generateFontLocalId(scaled(200))->localId);
    EXPECT_EQ(1, group->generateFontLocalId(scaled(0))->localId);
    EXPECT_EQ(3, group->generateFontLocalId(scaled(120))->localId);
    const vmrBytes bytes = written(*group);
    const std::string hex = afpHexText(bytes);
    EXPECT_NE(std::string::npos, hex.find(afpHexOf("10 8B 00 20 00 F0 00 C8 00 00 00 03 00 01 00 00")));
    EXPECT_NE(std::string::npos, hex.find(afpHexOf("10 8B 00 20 00 F0 00 78 00 00 00 03 00 01 00 00")));
    for (int i = 3; i < ActiveEnvironmentGroup::TABLE_SIZE; i++)
        ASSERT_NE(nullptr, group->generateFontLocalId(font(("Other" + std::to_string(i)).c_str(), 10)));
    struct Case {
        unsigned short scale;
        int localId;
    } cases[] = {{230, 2}, {250, 1}, {199, 3}, {100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        _MappedFontEntry* entry = group->generateFontLocalId(scaled(c.scale));
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(c.localId, entry->localId);
    }
}

} // namespace

// An outline font at a horizontal scale is a mapping of its own, whose
// Font Descriptor Specification is followed by a Font Horizontal Scale
// Factor (X'5D') with the scale in 1440ths; the font at its own
// proportions has none.
TEST_F(ActiveEnvironmentGroupTest, ScaledOutlineFontsAreMappingsOfTheirOwn)
{
    std::unique_ptr<ActiveEnvironmentGroup> group(newGroup());
    auto outline = [&](unsigned short scale) {
        auto* f = new zor::ResFont("Outline", nullptr, "CZH20000", "T1V10500", 10, zor::ResFont::WEIGHT_NORMAL,
                                   false, 0);
        f->setType(zor::ResFont::TYPE_TYPE1);
        f->setHorizontalScale(scale);
        fonts.emplace_back(f);
        return f;
    };
    const struct {
        unsigned short scale;
        int localId;
    } cases[] = {{0, 1}, {100, 2}, {300, 3}, {0, 1}, {100, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        _MappedFontEntry* entry = group->generateFontLocalId(outline(c.scale));
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(c.localId, entry->localId);
    }
    group->setWritePresentationTextDescriptor(false);
    const vmrBytes bytes = written(*group);
    std::vector<std::pair<unsigned, unsigned>> fields = afpFieldsOf(bytes, true);
    ASSERT_GE(fields.size(), 2u);
    ASSERT_EQ(0xD3AB8Au, fields[1].first);
    // The three repeating groups: FQN X'86' and X'85', the FDS (size 200),
    // the scale where there is one, the RLI.
    const size_t mcf = 9 + 9;
    const std::string names = "0C 02 86 00 C3 E9 C8 F2 F0 F0 F0 F0 0C 02 85 00 E3 F1 E5 F1 F0 F5 F0 F0 ";
    const std::string fds = "14 1F 05 05 00 C8 00 00 00 00 00 00 00 00 00 00 00 00 00 60 ";
    EXPECT_EQ(afpHexOf(("00 32 " + names + fds + "04 24 05 01 00 36 " + names + fds + "04 5D 00 64 04 24 05 02 00 36 " +
                        names + fds + "04 5D 01 2C 04 24 05 03")
                           .c_str()),
              afpHexText(vmrBytes(bytes.begin() + (long)mcf, bytes.begin() + (long)mcf + fields[1].second - 8)));
}
