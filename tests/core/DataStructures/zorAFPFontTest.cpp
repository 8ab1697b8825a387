// The AFP font resource: representation rules, width arrays from character
// maps, the font-metric check-and-write with its .zfm files, and glyph ids
// through encoding tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "vmrFontFiles.h"
#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAliasFont.h"
#include "zorCodePage.h"
#include "zorLinkedList.h"
#include "zorFontRecords.h"
#include "zorGlobalZFM.h"
#include "zorIPSFontRepresentation.h"
#include "zorType3FontRepresentation.h"
#include "zorIni.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"

namespace {

using de::tovi::ips::EncodingTableResource;
using de::tovi::ips::FontResource;

// A character map whose glyph i is "G<i>" with width i + base; count glyphs.
std::unique_ptr<_zorCharacterMap[]> glyphs(int count, int base)
{
    std::unique_ptr<_zorCharacterMap[]> m(new _zorCharacterMap[1024]);
    for (int i = 0; i < count; ++i) {
        std::strncpy(m[i].gcgid, ("G" + std::to_string(i)).c_str(), sizeof m[i].gcgid - 1);
        m[i].value = static_cast<int16_t>(i + base);
    }
    return m;
}

class zorAFPFontTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorGlobalDSPool::getSingleton()->getIni()->setZFMFontPath((std::string(dir) + "/").c_str());
        // Code page T1V10500 maps code point j to glyph G(j - 64) from 64
        // on, and 200 to a glyph no character set has.
        cpMap.reset(new _zorCharacterMap[1024]);
        // The names start with a small "g" while the character maps use "G", so a match depends on
        // ignoring case. Code points 64 to 199 name g0 to g135, but the maps hold G0 to G99, so
        // 164 to 199 find no glyph.
        for (int j = 64; j < 200; ++j)
            std::strncpy(cpMap[j].gcgid, ("g" + std::to_string(j - 64)).c_str(), sizeof cpMap[j].gcgid - 1);
        std::strcpy(cpMap[200].gcgid, "NOGLYPH");
        codePage.setName("T1V10500");
        codePage.setCharacterMap(cpMap.get());
    }

    // Sets maps for 0 and 90 degrees and leaves out 180 and 270, which the font has to derive from
    // them. The caller owns the font, but the maps stay with the fixture.
    zorAFPFont* makeFont()
    {
        zorAFPFont* f = new zorAFPFont("C0H200A0", "T1V10500");
        f->setFound(true);
        f->setCharacterMap(m0.get(), 0);
        f->setCharacterMap(m90.get(), 90);
        return f;
    }

    // The fixture owns these maps, and the fonts and the code page get bare pointers to them.
    // Members are destroyed in reverse order, so codePage goes before the map it points to.
    std::unique_ptr<_zorCharacterMap[]> cpMap;
    // The bases 1000 and 2000 tell the rotations apart: glyph G5 is 1005 wide at 0 degrees and
    // 2005 at 90.
    std::unique_ptr<_zorCharacterMap[]> m0 = glyphs(100, 1000);
    std::unique_ptr<_zorCharacterMap[]> m90 = glyphs(100, 2000);
    zorCodePage codePage;
};

TEST_F(zorAFPFontTest, RepresentationGatesTheAttributes)
{
    zorAFPFont none(ZOR_REP_TYPE3);
    EXPECT_EQ(nullptr, none.getIPFontRepresentation());
    // Without a representation there is nothing to ask, so these getters throw with code 8 instead
    // of returning null.
    EXPECT_EQ(8, vmrCodeOf(vmrThrown([&] { none.getFontTypeFaceName(); })));
    EXPECT_EQ(8, vmrCodeOf(vmrThrown([&] { none.getCharacterSetName(); })));
    none.setItalic(true); // gives it an AFP representation
    EXPECT_TRUE(none.isAFPFont());
    EXPECT_TRUE(none.isItalic());

    zorAFPFont pdf(ZOR_REP_PDF);
    pdf.setFontWeight("BOLD");
    EXPECT_STREQ("BOLD", pdf.getFontWeight());
    // The new representation replaces the one that held "BOLD". A Type 3 representation doesn't
    // keep a weight, so the setter below has no effect and the getters answer null and 0.
    pdf.setIPFontRepresentation(new zorType3FontRepresentation());
    pdf.setFontWeight("LIGHT");
    EXPECT_EQ(nullptr, pdf.getFontWeight());
    EXPECT_EQ(0, pdf.getFGID());
}

TEST_F(zorAFPFontTest, WidthArraysFollowTheCodePage)
{
    std::unique_ptr<zorAFPFont> f(makeFont());
    // A width is found in two steps: code point 69 leads to "g5" in the code page, and that name
    // to glyph G5 in the character map of the rotation, 1005 wide at 0 degrees.
    std::unique_ptr<_zorCharWidthArray> w(f->buildCharWidthArray(&codePage));
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(1000 + 5, w->widths[0][64 + 5]);   // case of GCGIDs ignored
    EXPECT_EQ(2000 + 5, w->widths[1][64 + 5]);   // 270 takes 90
    EXPECT_EQ(1000 + 5, w->widths[2][64 + 5]);   // 180 takes 0
    EXPECT_EQ(2000 + 5, w->widths[3][64 + 5]);
    EXPECT_EQ(0, w->widths[0][200]);             // a GCGID no glyph has
    EXPECT_EQ(0, w->widths[0][180]);             // glyph G116 is not in the set
    EXPECT_EQ(0, w->widths[0][10]);

    // The last glyph of a GCGID wins.
    std::strcpy(m0[50].gcgid, "G5");
    // G5 now stands at index 5 with 1005 and at index 50 with 1050, and the later one counts. The
    // font sees the change without a new setCharacterMap because it works on the fixture's own
    // map.
    w.reset(f->buildCharWidthArray(&codePage));
    EXPECT_EQ(1050, w->widths[0][64 + 5]);

    // 180 degrees alone fills all four; 90 and 270 alone give nothing.
    zorAFPFont only180;
    // Code point 65 names g1, which is 1001 wide in this map, and with no other rotation set that
    // one width serves the whole array.
    only180.setCharacterMap(m0.get(), 180);
    w.reset(only180.buildCharWidthArray(&codePage));
    ASSERT_NE(nullptr, w);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(1001, w->widths[r][65]) << r;
    zorAFPFont sideways;
    sideways.setCharacterMap(m90.get(), 90);
    EXPECT_EQ(nullptr, sideways.buildCharWidthArray(&codePage));
    EXPECT_EQ(nullptr, only180.buildCharWidthArray(nullptr));
}

TEST_F(zorAFPFontTest, CheckAndWriteKeepsOneRecordAndOneWholeFile)
{
    std::unique_ptr<zorAFPFont> f(makeFont());
    EXPECT_EQ(-1, f->checkAndWriteZFM(nullptr, &codePage, nullptr));
    EXPECT_EQ(-1, f->checkAndWriteZFM("C0H200A0", nullptr, nullptr));
    // A code page without a name can't be entered in the record, and this has its own code, -2,
    // apart from the -1 for null arguments.
    zorCodePage unnamed;
    EXPECT_EQ(-2, f->checkAndWriteZFM("C0H200A0", &unnamed, nullptr));

    // With null as the version the file gets the V1.0 layout: 328 + 9 + 8192 = 8529 bytes for one
    // code page.
    ASSERT_EQ(0, f->checkAndWriteZFM("C0H200A0", &codePage, nullptr));
    EXPECT_TRUE(f->doesFontMetricExist());
    EXPECT_EQ(8529u, vmrReadFile(path("C0H200A0.zfm")).size());
    // Code point 128 names g64, which is 1000 + 64 wide at 0 degrees.
    EXPECT_EQ(1064, f->getCharacterWidth(0)[64 + 64]);

    zorCodePage second;
    second.setName("T1001141");
    second.setCharacterMap(cpMap.get());
    // The second code page joins the record of the first, and the file is written anew with both:
    // 328 + 2 * 9 + 2 * 8192 = 16730 bytes.
    ASSERT_EQ(0, f->checkAndWriteZFM("C0H200A0", &second, nullptr));
    std::string bytes = vmrReadFile(path("C0H200A0.zfm"));
    ASSERT_EQ(16730u, bytes.size());
    // The lowest byte of the count at offset 324 is enough for a number this small.
    EXPECT_EQ(2, bytes[324]);
    EXPECT_EQ(std::string("T1001141"), bytes.substr(328 + 9, 8));

    // A fresh store reads the file back with the same widths.
    zorGlobalDSPool::getSingleton()->setGlobalZFM(new zorGlobalZFM());
    zorToviFontMetric* back = zorGlobalDSPool::getSingleton()->getGlobalZFM()->get("C0H200A0");
    ASSERT_NE(nullptr, back);
    // getCharacterWidth takes degrees while widths is indexed by quarter turn, so 90 is compared
    // with index 1. The 2048 bytes are 1024 widths of two bytes.
    EXPECT_EQ(0, std::memcmp(f->getCharacterWidth(90), back->getCharWidthArray("T1001141")->widths[1], 2048));
    std::unique_ptr<zorAFPFont> again(makeFont());
    // The record read back already has this code page, and the font must still end up with its
    // widths.
    ASSERT_EQ(0, again->checkAndWriteZFM("C0H200A0", &codePage, nullptr));
    EXPECT_EQ(1064, again->getCharacterWidth(0)[128]);
}

TEST_F(zorAFPFontTest, VersionOneOneNamesTakeSixtyFourBytes)
{
    std::unique_ptr<zorAFPFont> f(makeFont());
    ASSERT_EQ(0, f->checkAndWriteZFM("C0H200A0", &codePage, "ZOR V1.1"));
    // One name entry grows from 9 to 64 bytes, so the file is 55 bytes longer than the 8529 of
    // V1.0.
    EXPECT_EQ(8584u, vmrReadFile(path("C0H200A0.zfm")).size());
}

TEST_F(zorAFPFontTest, NoWidthsMeansNoFile)
{
    zorAFPFont sideways("C0SIDE00", "T1V10500");
    sideways.setCharacterMap(m90.get(), 90);
    // A font with 90 degrees alone yields no width array, and that counts as success: a return of
    // 0 doesn't tell the caller that a file exists.
    EXPECT_EQ(0, sideways.checkAndWriteZFM("C0SIDE00", &codePage, nullptr));
    EXPECT_FALSE(zorUtils::isFile(path("C0SIDE00.zfm").c_str()));
}

TEST_F(zorAFPFontTest, GlyphIdsThroughTheEncodingTable)
{
    zorAFPFont f;
    unsigned char* out = nullptr;
    // Starts at -1 so that the 0 expected below must come from the call, which has no font
    // resource to work with yet.
    int len = -1;
    const unsigned char text[] = {'A', 'B', 'C'};
    f.getTextGID(text, 3, &out, &len);
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, len);

    FontResource* resource = new FontResource();
    EncodingTableResource* table = new EncodingTableResource(256);
    table->setBaseEnconding("ANSI");
    table->setInfo(static_cast<unsigned char>('A'), 0, "A", 0x0102, false);
    table->setInfo(static_cast<unsigned char>('C'), 0, "C", 0x0304, false);
    // The entry for code 0 is a trap: a character without an entry, such as 'B', must give 00 00
    // and not slip to this one, which would give 0A 0B.
    table->setInfo(static_cast<unsigned char>(0), 0, "zero", 0x0A0B, false);
    resource->addEncodingTableResource(table);
    f.setFontResource(resource);

    f.getTextGID(text, 3, &out, &len);
    // Two bytes per input character, the high byte first: 'A' gives 01 02 and 'C' gives 03 04,
    // with zeros holding the place of 'B'.
    ASSERT_EQ(6, len);
    EXPECT_EQ(0, std::memcmp(out, "\x01\x02\x00\x00\x03\x04", 6));
    // The call allocates the result and the caller must release it with delete[].
    delete[] out;

    // CIDs 0x4243 (none) and 0x0043 ('C'): only the found one is written.
    const unsigned char cids[] = {0x42, 0x43, 0x00, 0x43, 0x00};
    // The input is read in pairs, so the fifth byte has no partner and adds nothing. In contrast
    // to getTextGID, a CID that isn't found leaves no zeros, and the output can be shorter than
    // the input suggests.
    f.getTextGIDFromCID(cids, 5, &out, &len);
    ASSERT_EQ(2, len);
    EXPECT_EQ(0, std::memcmp(out, "\x03\x04", 2));
    delete[] out;
}

} // namespace

namespace {

TEST_F(zorAFPFontTest, ExternalFontFilesByTypefaceFamilyAndAliases)
{
    zorGlobalDSPool::getSingleton()->getIni()->setExtFontDir((std::string(dir) + "/").c_str());
    ASSERT_TRUE(vmrWriteFile(path("Family.ttf"), vmrTrueTypeBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Alias.pfb"), vmrPfbBytes()));
    ASSERT_TRUE(vmrWriteFile(path("Alias.pfm"), vmrPfmBytes()));
    char fontFile[1024];
    char metricFile[1024];
    ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
    // No file is named after the typeface "Nothing", so the search goes on to the family name and
    // finds Family.ttf.
    EXPECT_EQ(1, zorAFPFont::findExtFontFile("Nothing", "Family", false, false, nullptr, fontFile, metricFile, &type));
    EXPECT_EQ(path("Family.ttf"), fontFile);
    EXPECT_EQ(ZOR_FONT_TRUETYPE, type);

    zorLinkedList<zorAliasFont> aliases(true);
    aliases.add(new zorAliasFont("Alias", "Alias.pfb"));
    // Family.ttf is still there, yet the alias is taken before the family name. For a Type 1 font
    // the metric file beside it is returned as well.
    EXPECT_EQ(1, zorAFPFont::findExtFontFile("Nothing", "Family", false, false, &aliases, fontFile, metricFile, &type));
    EXPECT_EQ(path("Alias.pfb"), fontFile);
    EXPECT_EQ(path("Alias.pfm"), metricFile);
    EXPECT_EQ(ZOR_FONT_TYPE1, type);

    // Names found in no place of the settings end among the system's fonts,
    // never at a file the name points to.
    EXPECT_EQ(1, zorAFPFont::findExtFontFile("../Family", "None", false, false, nullptr, fontFile, metricFile, &type));
    EXPECT_EQ(std::string::npos, std::string(fontFile).find(dir)) << fontFile;
    EXPECT_EQ(ZOR_FONT_TRUETYPE, type);
    EXPECT_EQ(-1, zorAFPFont::findExtFontFile(nullptr, "Family", false, false, nullptr, fontFile, metricFile, &type));
}

} // namespace
