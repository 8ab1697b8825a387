// Outline character sets: the font programs their Font Patterns fields
// carry, collected across the fields they span and handed to the font: a
// Type 1 program as the font's data, the objects of a CID-keyed font as its
// CID font data with the rearranged font built after the End Font.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vmrOutlineFixture.h"
#include "vmrSharedStreamTest.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

using namespace vmrOutline;

namespace
{
class zorAFPFontParserOutlineTest : public vmrSharedStreamTest
{
protected:
    std::unique_ptr<zorAFPFontParser> parser;

    std::unique_ptr<zorAFPFontRepresentation> parse(const vmrBytes& fields, const char* name = "CZHR0000",
                                                    const std::string& devTestFolder = "")
    {
        feed(fields);
        parser.reset(new zorAFPFontParser());
        parser->setName(name);
        parser->setLogStream(zorGlobalDSPool::getSingleton()->getLogStream());
        parser->setDevTestFolder(devTestFolder.c_str());
        return std::unique_ptr<zorAFPFontRepresentation>(
            static_cast<zorAFPFontRepresentation*>(parser->parse(&in)));
    }
};

// Bytes that differ from position to position, so a shifted or cut copy
// shows.
vmrBytes program(size_t n, unsigned seed)
{
    vmrBytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = (unsigned char)((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
    return out;
}

vmrBytes fontData(const zorAFPFontRepresentation& rep)
{
    if (rep.getData() == nullptr)
        return {};
    return vmrBytes(rep.getData(), rep.getData() + rep.getDataLen());
}

vmrBytes cut(const vmrBytes& bytes, size_t from, size_t to)
{
    return vmrBytes(bytes.begin() + (long)from, bytes.begin() + (long)std::min(to, bytes.size()));
}

vmrBytes withTotalLength(vmrBytes object, uint32_t total)
{
    const vmrBytes t = be32(total);
    std::copy(t.begin(), t.end(), object.begin());
    return object;
}
} // namespace

TEST_F(zorAFPFontParserOutlineTest, Type1ObjectCollectedAcrossFields)
{
    // An 8-byte identifier (length field 10) and 4,992 bytes of program:
    // a total length of 5,010.
    const vmrBytes body = program(4992, 1);
    const vmrBytes obj = type1Object("QHVR0000", body);
    ASSERT_EQ(5010u, obj.size());
    struct
    {
        const char* what;
        vmrBytes fngFields;
        bool whole;
    } cases[] = {
        {"three fields", patterns(obj, {2000, 2000, 1010}), true},
        {"one field", patterns(obj), true},
        {"the header alone in the first field", patterns(obj, {18, 4992}), true},
        {"one byte between two fields", patterns(obj, {1000, 1, 4009}), true},
        // The last field holds more than the object lacks: the rest is not
        // the program's.
        {"a longer last field", patterns(vmrJoin({obj, program(90, 9)}), {2000, 2000, 1100}), true},
        {"cut after the second field", patterns(cut(obj, 0, 4000), {2000, 2000}), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto rep = parse(characterSet("CZHR0000", TYPE1, someChars(), c.fngFields));
        ASSERT_NE(nullptr, rep);
        EXPECT_TRUE(rep->isOutlineFont());
        if (c.whole)
            EXPECT_EQ(body, fontData(*rep));
        else
            EXPECT_EQ(nullptr, rep->getData());
        // The index and name records around the patterns are read too.
        ASSERT_EQ(3, rep->getFontMetrics()->getCharMetricsCount());
        EXPECT_STREQ("a", static_cast<zorAFPCharMetrics*>(rep->getFontMetrics()->getCharMetricsArr()[0])->getPSName());
    }
}

TEST_F(zorAFPFontParserOutlineTest, TexGyreProgramComesBackWhole)
{
    const vmrBytes pfb = texGyreProgram();
    ASSERT_GT(pfb.size(), 50000u) << texGyrePath() << " (Debian package tex-gyre)";
    // The header alone, odd cuts, then fields as large as a field can be.
    auto rep = parse(type1Set(pfb, {18, 7, 1001}));
    ASSERT_NE(nullptr, rep);
    EXPECT_TRUE(fontData(*rep) == pfb);
}

TEST_F(zorAFPFontParserOutlineTest, SecondType1ObjectReplacesTheFirst)
{
    const vmrBytes first = program(700, 2), second = program(500, 3);
    auto rep = parse(characterSet("CZHR0000", TYPE1, someChars(),
                                  patternsOf({type1Object("FIRST", first), type1Object("SECOND", second)},
                                             {300, 200})));
    ASSERT_NE(nullptr, rep);
    EXPECT_EQ(second, fontData(*rep));
}

// A header the field cannot hold stores nothing, and the next field starts
// an object again.
TEST_F(zorAFPFontParserOutlineTest, CutHeadersStoreNothing)
{
    const vmrBytes good = type1Object("GOOD", program(400, 4));
    const vmrBytes bad = type1Object("QHVR0000", program(100, 5));
    vmrBytes longId = bad;
    longId[8] = 0x01; // an identifier length of 266 in a field of 118 bytes
    vmrBytes noId = bad;
    noId[9] = 0x00; // an identifier length of 0, below its own two bytes
    struct
    {
        const char* what;
        vmrBytes first; // one FNG field
    } cases[] = {
        // Below the 18 header bytes: no data length is left, whatever the
        // 32-bit arithmetic would make of it.
        {"total length below the header", withTotalLength(bad, 5)},
        {"total length 0", withTotalLength(bad, 0)},
        {"identifier longer than the field", longId},
        {"identifier length 0", noId},
        {"nine bytes", cut(bad, 0, 9)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto alone = parse(characterSet("CZHR0000", TYPE1, someChars(), vmrField(FNG, c.first)));
        ASSERT_NE(nullptr, alone);
        EXPECT_EQ(nullptr, alone->getData());
        auto rep = parse(characterSet("CZHR0000", TYPE1, someChars(), vmrJoin({vmrField(FNG, c.first), patterns(good)})));
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ(program(400, 4), fontData(*rep));
    }
}

TEST_F(zorAFPFontParserOutlineTest, CIDKeyedSetGivesEntitiesAndRearrangedFont)
{
    std::string log = vmrOpenLog(path("run.log"), "5");
    const vmrBytes component = program(300, 6);
    // Cut at odd places, so objects end inside their fields.
    auto rep = parse(cidSet(component, {40, 9, 133}), "CZJR0000");
    ASSERT_NE(nullptr, rep);
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_TRUE(rep->isOutlineFont());
    EXPECT_EQ(nullptr, rep->getData());
    zorAFPCIDFontData* cid = rep->getCIDFontData();
    ASSERT_NE(nullptr, cid);
    struct
    {
        CID_FONT_ENTITY_TYPE type;
        const char* name;
        std::string data;
    } expected[] = {
        {CID_FONT_ENTITY_RAF, "RAF00001", rearrangedFontText()},
        {CID_FONT_ENTITY_CMAP, "UNIH0001", "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\nendcmap\n"},
        {CID_FONT_ENTITY_CID, "CIDFONT1", "%!PS-Adobe-3.0 Resource-CIDFont\n"},
        {CID_FONT_ENTITY_PFB, "F0", std::string(component.begin(), component.end())},
        {CID_FONT_ENTITY_PFB, "F1", std::string(component.begin(), component.end())},
    };
    _cid_font_entity* e = cid->getEntityList()->head;
    for (const auto& x : expected)
    {
        SCOPED_TRACE(x.name);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(x.type, e->type);
        EXPECT_STREQ(x.name, e->name);
        EXPECT_EQ(x.data, std::string((const char*)e->data, e->length));
        e = e->next;
    }
    EXPECT_EQ(nullptr, e);
    // The rearranged font names component fonts that come after it in the
    // patterns: it is read after the End Font, when they are all there.
    _dbcp2sbcp* m = cid->mapCodePoint(0x8141);
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, m->entity);
    EXPECT_STREQ("F1", m->entity->name);
    m = cid->mapCodePoint(0x4142);
    ASSERT_NE(nullptr, m->entity);
    EXPECT_STREQ("F0", m->entity->name);

    const std::string text = vmrReadFile(log);
    for (const char* line : {
             "Technology specific object identifier: RAF00001",
             "Technology-specific Object Descriptor: Type: 0x01 (1) - CMAP File",
             "Technology-specific Object Descriptor: Precendence Code: 0x01 (1) - Auxiliary",
             "Technology-specific Object Descriptor: Linkage Code: 0x01 (1) - Unlinked",
             "Technology-specific Object Descriptor: Writing Direction Code: 0x01 (1) - Horizontal",
             "Technology-specific Object Descriptor: IBM GCSGID of the CMAP: 0x3E9 (1001)",
             "Technology-specific Object Descriptor: IBM CPGID of the CMAP: 0x12C (300)",
             "Technology-specific Object Descriptor: Type: 0x05 (5) - CID File",
             "Technology-specific Object Descriptor: Maximum V(y): 0x370 (880)",
             "Technology-specific Object Descriptor: Type: 0x06 (6) - PFB File",
         })
        EXPECT_NE(std::string::npos, text.find(line)) << line;
}

// Each descriptor type takes its own fields out of the header; the object
// data behind it comes out whole.
TEST_F(zorAFPFontParserOutlineTest, CIDDescriptorsAndTheirEntities)
{
    const vmrBytes data = program(200, 7);
    struct
    {
        const char* what;
        std::string id;
        vmrBytes descriptor; // type and fields; the length goes before
        CID_FONT_ENTITY_TYPE type; // NONE: no entity
    } cases[] = {
        {"CMap, 10 bytes", "CMAP1", cmapDescriptor(0, 0, 2, 1001, 300), CID_FONT_ENTITY_CMAP},
        {"CID file, 8 bytes", "CID1", cidFileDescriptor(1, 880, 1000), CID_FONT_ENTITY_CID},
        {"PFB, 3 bytes", "PFB1", typeDescriptor(6), CID_FONT_ENTITY_PFB},
        {"AFM, 3 bytes", "AFM1", typeDescriptor(7), CID_FONT_ENTITY_AFM},
        {"file name map, 3 bytes", "MAP1", typeDescriptor(8), CID_FONT_ENTITY_DATA},
        {"empty identifier", "", typeDescriptor(6), CID_FONT_ENTITY_PFB},
        // Bytes of the descriptor beyond its type's fields are passed over
        // by the declared length, not taken as data.
        {"PFB with 4 more descriptor bytes", "PFB2", vmrJoin({typeDescriptor(6), vmrHex("AABBCCDD")}),
         CID_FONT_ENTITY_PFB},
        {"CMap with 1 more descriptor byte", "CMAP2", vmrJoin({cmapDescriptor(0, 0, 2, 1, 2), vmrHex("EE")}),
         CID_FONT_ENTITY_CMAP},
        {"type 0", "NA1", typeDescriptor(0), CID_FONT_ENTITY_NONE},
        {"reserved type 3", "RES1", typeDescriptor(3), CID_FONT_ENTITY_NONE},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto rep = parse(characterSet("CZJR0000", CID_KEYED, someChars(),
                                      patterns(cidObject(c.id, c.descriptor, data), {40, 50})),
                         "CZJR0000");
        ASSERT_NE(nullptr, rep);
        ASSERT_NE(nullptr, rep->getCIDFontData());
        _cid_font_entity* e = rep->getCIDFontData()->getEntityList()->head;
        if (c.type == CID_FONT_ENTITY_NONE)
        {
            EXPECT_EQ(nullptr, e);
            continue;
        }
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.type, e->type);
        EXPECT_EQ(c.id, e->name);
        EXPECT_EQ(data, vmrBytes(e->data, e->data + e->length));
        EXPECT_EQ(nullptr, e->next);
    }
}

TEST_F(zorAFPFontParserOutlineTest, CutCIDDescriptorsStoreNothing)
{
    const vmrBytes obj = cidObject("CMAP1", cmapDescriptor(0, 0, 2, 1001, 300), program(50, 8));
    // Header: 4 + 4 + 2 + 5 identifier bytes, then the descriptor length at
    // 15 and the descriptor (type and fields) at 17 to 25.
    vmrBytes tooLong = obj;
    tooLong[16] = 0x60; // a descriptor of 94 bytes in a field of 75
    vmrBytes shortFields = cut(obj, 0, 20);
    shortFields[16] = 0x03; // a CMap declared with its type alone, its fields cut
    struct
    {
        const char* what;
        vmrBytes field;
    } cases[] = {
        {"no descriptor length", cut(obj, 0, 16)},
        {"descriptor longer than the field", tooLong},
        {"descriptor cut", cut(obj, 0, 20)},
        {"descriptor fields past the field", shortFields},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto rep = parse(characterSet("CZJR0000", CID_KEYED, someChars(), vmrField(FNG, c.field)), "CZJR0000");
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ(nullptr, rep->getCIDFontData());
    }
}

// Developer tests write every object into a folder: font names and object
// identifiers from the print file become plain file names inside it.
TEST_F(zorAFPFontParserOutlineTest, DevTestFilesStayInTheirFolder)
{
    const std::string folder = path("dev");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const vmrBytes body = program(120, 9);
    struct
    {
        const char* what;
        const char* fontName;
        vmrBytes set;
        const char* file;
    } cases[] = {
        {"Type 1", "../up/CZ", characterSet("CZHR0000", TYPE1, someChars(), patterns(type1Object("X", body))),
         "___up_CZ.pfb"},
        {"CID-keyed", "CZJR0000",
         characterSet("CZJR0000", CID_KEYED, someChars(), patterns(cidObject("../a/b", typeDescriptor(7), body))),
         "CZJR0000____a_b.afm"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto rep = parse(c.set, c.fontName, folder);
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ(std::string(body.begin(), body.end()), vmrReadFile(folder + "/" + c.file));
    }
    // Nothing was written beside the folder.
    EXPECT_EQ("", vmrReadFile(path("up/CZ.pfb")));
    EXPECT_EQ("", vmrReadFile(path("a/b.afm")));
}
