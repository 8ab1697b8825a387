// The cutting of a whole Type 1 program to the glyphs shown, and the
// rewriting of its glyphs' advances.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"

namespace {

std::string sealed(const std::string& plain, uint16_t key)
{
    std::string out(plain.size(), '\0');
    for (size_t i = 0; i < plain.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(plain[i]) ^ (key >> 8));
        key = static_cast<uint16_t>((static_cast<unsigned char>(out[i]) + key) * 52845u + 22719u);
    }
    return out;
}

// A charstring entry: "/name length RD binary ND".
std::string entry(const std::string& name, const std::string& binary)
{
    return "/" + name + " " + std::to_string(binary.size()) + " RD " + binary + " ND\n";
}

// The clear part, the encrypted part of a program with these charstrings
// (Private dictionary text before them), and the trailer; lengths set.
std::string program(const std::string& privateText, const std::vector<std::string>& entries, size_t lengths[3])
{
    const std::string clear = "%!PS-AdobeFont-1.0: Cut 001.000\n/FontName /Cut def\ncurrentfile eexec\n";
    std::string plain = std::string(4, '\0') + "dup /Private 8 dict dup begin\n" + privateText +
                        "/Subrs 0 array\n/CharStrings " + std::to_string(entries.size()) + " dict dup begin\n";
    for (const std::string& e : entries)
        plain += e;
    plain += "end\nend\nreadonly put\nmark currentfile closefile\n";
    const std::string trailer = std::string(64, '0') + "\ncleartomark\n";
    const std::string secret = sealed(plain, 55665);
    lengths[0] = clear.size();
    lengths[1] = secret.size();
    lengths[2] = trailer.size();
    return clear + secret + trailer;
}

} // namespace

// The Private dictionary's lenIV holds, not bytes that spell "/lenIV" in a
// charstring after it: a dropped glyph whose binary reads "/lenIV 9" left
// the program uncut (a lenIV above 8), and one reading "/lenIV -1" would
// have its kept glyphs judged unencrypted.
TEST(zpdfType1, CutKeepsTheGlyphsShownAndTheLenIVOfThePrivateDictionary)
{
    // hsbw 0 500, endchar, behind lenIV's four bytes.
    const std::string plainGlyph("\0\0\0\0\x8b\xf8\x88\x0d\x0e", 9);
    const std::string glyph = sealed(plainGlyph, 4330);
    const struct {
        const char* privateText;
        const char* stray; // the bytes of the dropped glyph
    } cases[] = {
        {"", "xx/lenIV 9 xx"},
        {"", "xx/lenIV -1 xx"},
        {"/lenIV 4 def\n", "xx/lenIV 9 xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.privateText) + c.stray);
        size_t lengths[3];
        const std::string whole = program(c.privateText, {entry(".notdef", glyph), entry("a", glyph), entry("b", c.stray)},
                                          lengths);
        size_t cutLengths[3] = {};
        std::string charSet;
        const std::vector<unsigned char> cut = zpdfType1Subset(reinterpret_cast<const unsigned char*>(whole.data()),
                                                               lengths, {"a"}, cutLengths, &charSet);
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ("/a", charSet);
        EXPECT_EQ(cut.size(), cutLengths[0] + cutLengths[1] + cutLengths[2]);
        EXPECT_LT(cutLengths[1], lengths[1]);
        // The cut cuts again to the same glyphs.
        size_t againLengths[3] = {};
        std::string again;
        EXPECT_FALSE(zpdfType1Subset(cut.data(), cutLengths, {"a"}, againLengths, &again).empty());
        EXPECT_EQ("/a", again);
    }
}

// A Type 1 program as a PDF embeds it (Nimbus Sans, binary after eexec)
// made PFB segments, its glyphs of the names given set to advance by the
// widths given, read back by FreeType: those glyphs advance so, the others
// as before; a name the program lacks is passed over; what is no Type 1
// program is refused.
TEST(zpdfType1, GlyphsAdvanceByTheWidthsGivenAsFreeTypeReadsThem)
{
    const std::string t1 = vmrReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    ASSERT_FALSE(t1.empty());
    const auto* raw = reinterpret_cast<const unsigned char*>(t1.data());
    unsigned char* pfb = nullptr;
    int64_t pfbLength = 0;
    ASSERT_EQ(0, zpdf_type1Segments(raw, static_cast<int64_t>(t1.size()), &pfb, &pfbLength));
    const char* const names[] = {"a", "W", "nosuchglyph"};
    const int32_t widths[] = {777, 1234, 5};
    unsigned char* out = nullptr;
    int64_t outLength = 0;
    ASSERT_EQ(0, zpdf_type1WithAdvances(pfb, pfbLength, names, widths, 3, &out, &outLength));
    FT_Library library = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    auto advances = [&](const unsigned char* program, int64_t length) {
        std::vector<long> values;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, program, static_cast<FT_Long>(length), 0, &face) != 0)
            return values;
        for (const char* name : {"a", "W", "b"}) {
            FT_Fixed advance = -1;
            FT_Get_Advance(face, FT_Get_Name_Index(face, const_cast<char*>(name)), FT_LOAD_NO_SCALE, &advance);
            values.push_back(advance);
        }
        FT_Done_Face(face);
        return values;
    };
    const std::vector<long> before = advances(pfb, pfbLength), after = advances(out, outLength);
    ASSERT_EQ(3u, before.size());
    EXPECT_NE(777, before[0]);
    EXPECT_EQ((std::vector<long>{777, 1234, before[2]}), after);
    FT_Done_FreeType(library);
    std::free(out);
    std::free(pfb);
    const std::string junk = "%!PS-AdobeFont-1.0: nothing encrypted";
    out = nullptr;
    EXPECT_EQ(-1, zpdf_type1Segments(reinterpret_cast<const unsigned char*>(junk.data()),
                                     static_cast<int64_t>(junk.size()), &out, &outLength));
    EXPECT_EQ(-1, zpdf_type1WithAdvances(reinterpret_cast<const unsigned char*>(junk.data()),
                                         static_cast<int64_t>(junk.size()), names, widths, 3, &out, &outLength));
    EXPECT_EQ(nullptr, out);
}
