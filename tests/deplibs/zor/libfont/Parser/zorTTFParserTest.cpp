// The TrueType parser: every installed DejaVu and Liberation font against
// independent readers (FreeType for charmaps and advances, python3-fonttools
// for names), the reduced fixtures for style flags, OS/2 and post versions
// and name platforms, and damaged fonts, which give E120 and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "vmrTestSupport.h"
#include "zorLogStream.h"
#include "zorTTFTestSupport.h"
#include "zorUtils.h"

namespace {

// How the parser's messages begin. The file name and the reason follow, as reason() puts them
// together.
const std::string E120 = "E120: Error while parsing True Type font file ";

// Makes the parser's names comparable with the hex output of fontTools. A null name gives "",
// which is also what the script prints for a missing name. The cast to unsigned char matters where
// char is signed: byte 0xE9 would otherwise be widened to ffffffe9 and cut to "ff" by the 3-byte
// buffer.
std::string hexOf(const char* text)
{
    std::string out;
    char b[3];
    for (const char* p = text != nullptr ? text : ""; *p != 0; p++)
    {
        std::snprintf(b, sizeof b, "%02x", (unsigned char)*p);
        out += b;
    }
    return out;
}

// The (1, 0, 0) names 6 and 1 of each font as python3-fonttools reads them,
// hex-coded, one line per font: "path\tname6\tname1".
std::map<std::string, std::pair<std::string, std::string>> fontToolsNames(const std::vector<std::string>& fonts)
{
    // The script stands in double quotes for the shell, so its Python strings use single quotes.
    // It takes the font paths as arguments, which lets one interpreter run serve the whole list.
    std::string command =
        "/usr/bin/python3 -c \"import sys\nfrom fontTools.ttLib import TTFont\n"
        "for p in sys.argv[1:]:\n"
        "  n = TTFont(p, lazy=True)['name']\n"
        "  h = lambda i: (n.getName(i, 1, 0, 0).toBytes().hex() if n.getName(i, 1, 0, 0) else '')\n"
        "  print(p + '\\t' + h(6) + '\\t' + h(1))\n\"";
    // The single quotes keep a path with spaces in one argument. A path must not contain a single
    // quote itself.
    for (const std::string& f : fonts)
        command += " '" + f + "'";
    std::map<std::string, std::pair<std::string, std::string>> out;
    FILE* pipe = popen(command.c_str(), "r");
    // An empty map is the sign of failure here, and also when the script prints nothing; the
    // caller notices it by comparing the number of names with the number of fonts.
    if (pipe == nullptr)
        return out;
    char line[2048];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        // Splits at the two tabs and the line end. For "f.ttf\t44\t45\n" these are at 5, 8 and 11,
        // which gives the key "f.ttf" and the values "44" and "45". A line has to fit into the
        // 2,047 characters that fgets can return at once.
        std::string l(line);
        size_t a = l.find('\t'), b = l.find('\t', a + 1), e = l.find('\n');
        out[l.substr(0, a)] = {l.substr(a + 1, b - a - 1), l.substr(b + 1, e - b - 1)};
    }
    pclose(pipe);
    return out;
}

// The 256 widths FreeType gives for the codes as PDF output shows them,
// Windows ANSI: floor(0.5 + advance * 1000 / unitsPerEm) of the glyph of each
// code's character in the font's Unicode charmap (glyph 0 for the codes
// Windows-1252 leaves undefined).
std::vector<int> freeTypeWidths(FT_Library lib, const std::string& path)
{
    // Stays empty if the face cannot be opened or has no Unicode charmap, so the caller has to
    // check for 256 entries before using it.
    std::vector<int> widths;
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
        return widths;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0)
    {
        for (int c = 0; c < 256; c++)
        {
            const int u = zorUtils::windows1252ToUnicode(static_cast<unsigned char>(c));
            FT_Fixed advance = 0;
            // FT_LOAD_NO_SCALE gives the advance in font units, which is why no size is set on the
            // face and the division is by units_per_EM. For 1,229 units of 2,048 the result is
            // floor(0.5 + 600.098) = 600.
            FT_Get_Advance(face, u < 0 ? 0 : FT_Get_Char_Index(face, static_cast<FT_ULong>(u)), FT_LOAD_NO_SCALE,
                           &advance);
            widths.push_back((int)std::floor(0.5 + (double)advance * 1000.0 / face->units_per_EM));
        }
    }
    FT_Done_Face(face);
    return widths;
}

// Uses a new parser for each font, and the caller owns the result. The parser is gone by the time
// the representation is used, so the representation must not depend on it. With widths false the
// width array stays null.
std::unique_ptr<zorTTFRepresentation> parseFile(const std::string& path, bool widths = true)
{
    zorTTFParser parser;
    parser.setParseWidth(widths);
    return std::unique_ptr<zorTTFRepresentation>(parser.parse(const_cast<char*>(path.c_str())));
}

class zorTTFParserTest : public vmrTempDirTest
{
protected:
    // The font written to the temporary folder and parsed; the message of
    // what it threw, or "" with the representation in rep.
    std::string parseBytes(const std::string& bytes, bool widths = true)
    {
        // The name is the same for each call in a test, which lets reason() predict the full
        // message.
        const std::string file = path("font.ttf");
        vmrWriteFile(file, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        // Drops the result of the call before, so that rep is null after a failed parse and cannot
        // show old values.
        rep.reset();
        return vmrMessageOf(vmrThrown([&] { rep = parseFile(file, widths); }));
    }
    // The message ends with a full stop of its own, so a reason that already ends in one, such as
    // "Unknown metricDataFormat.", comes out with two.
    std::string reason(const std::string& text) { return E120 + path("font.ttf") + ". Reason: " + text + "."; }
    std::unique_ptr<zorTTFRepresentation> rep;
};

} // namespace

TEST_F(zorTTFParserTest, InstalledFontsMatchIndependentReaders)
{
    const std::vector<std::string> fonts = ttfInstalledFonts();
    // Guards against a missing font package: with an empty list the loop below would pass without
    // checking anything.
    ASSERT_GE(fonts.size(), 30u) << "fonts-dejavu-core and fonts-liberation";
    const auto names = fontToolsNames(fonts);
    // Has to come before the loop, where names.at() would throw for a font the script did not
    // report.
    ASSERT_EQ(fonts.size(), names.size());
    FT_Library lib;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    for (const std::string& font : fonts)
    {
        ZOR_FONT_TYPE type = ZOR_FONT_AFP;
        EXPECT_EQ(0, zorTTFParser::getFontType(const_cast<char*>(font.c_str()), &type)) << font;
        EXPECT_EQ(ZOR_FONT_TRUETYPE, type) << font;
        std::unique_ptr<zorTTFRepresentation> rep = parseFile(font);
        ASSERT_NE(nullptr, rep) << font;
        EXPECT_EQ(ZOR_REP_TRUETYPE, rep->getType());
        EXPECT_EQ(names.at(font).first, hexOf(rep->getPSFontName())) << font;
        EXPECT_EQ(names.at(font).second, hexOf(rep->getWinFontName())) << font;
        const std::vector<int> expected = freeTypeWidths(lib, font);
        ASSERT_EQ(256u, expected.size()) << font;
        // Width arrays are indexed from the first used character, so the range 0 to 255 has to be
        // certain before the code itself can serve as the index.
        ASSERT_EQ(0, rep->getFirstUsedChar());
        ASSERT_EQ(255, rep->getLastUsedChar());
        const int16_t* widths = rep->getUsedCharWidthArray();
        for (int c = 0; c < 256; c++)
            ASSERT_EQ(expected[c], widths[c]) << font << " code " << c;
    }
    FT_Done_FreeType(lib);

    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    std::unique_ptr<zorTTFRepresentation> sans = parseFile(dejavu + "DejaVuSans.ttf");
    // Fixed values stand beside the comparison with FreeType, so a mistake shared by the formulas
    // of both sides would still show.
    EXPECT_EQ(684, sans->getUsedCharWidthArray()[65]);
    EXPECT_FALSE(sans->isBold());
    // Weight and italic angle come from tables that are read without widths too, so the width work
    // is left out. The temporary representation lives until the end of the statement, long enough
    // for the value to be taken from it.
    EXPECT_TRUE(parseFile(dejavu + "DejaVuSans-Bold.ttf", false)->isBold());
    EXPECT_EQ(-11, parseFile(dejavu + "DejaVuSans-Oblique.ttf", false)->getPostTable()->italicAngle);
    std::unique_ptr<zorTTFRepresentation> mono = parseFile("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf");
    EXPECT_TRUE(mono->isFixedPitch());
    for (int c = 32; c <= 126; c++)
        EXPECT_EQ(600, mono->getUsedCharWidthArray()[c]) << c;
}

// The table count after the version decides: 8 to 64 is accepted, 7 and 65 are not. "OTTO" and
// "true" are refused even with a count of 10, which is in range. A short or foreign file is not an
// error, so the result stays 0.
TEST_F(zorTTFParserTest, FontTypeFromTheFirstBytes)
{
    const std::string header = be32(0x00010000);
    struct Case
    {
        std::string bytes;
        int result;
        ZOR_FONT_TYPE type;
    } cases[] = {
        {"1234567", 0, ZOR_FONT_UNKNOWN},
        {header + be16(7) + std::string(16, 0), 0, ZOR_FONT_UNKNOWN},
        {header + be16(8) + std::string(16, 0), 0, ZOR_FONT_TRUETYPE},
        {header + be16(64) + std::string(16, 0), 0, ZOR_FONT_TRUETYPE},
        {header + be16(65) + std::string(16, 0), 0, ZOR_FONT_UNKNOWN},
        {"OTTO" + be16(10) + std::string(16, 0), 0, ZOR_FONT_UNKNOWN},
        {"true" + be16(10) + std::string(16, 0), 0, ZOR_FONT_UNKNOWN},
    };
    for (const Case& c : cases)
    {
        vmrWriteFile(path("probe"), std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
        // A value that no case expects, so that a type left unwritten is noticed.
        ZOR_FONT_TYPE type = ZOR_FONT_AFP;
        EXPECT_EQ(c.result, zorTTFParser::getFontType(const_cast<char*>(path("probe").c_str()), &type));
        EXPECT_EQ(c.type, type) << c.bytes.size();
    }
    ZOR_FONT_TYPE type = ZOR_FONT_AFP;
    // A missing file gives the system's error number here, unlike zorFontUtils::getFontType, which
    // gives -2. The type is set to unknown all the same.
    EXPECT_EQ(ENOENT, zorTTFParser::getFontType(const_cast<char*>(path("missing").c_str()), &type));
    EXPECT_EQ(ZOR_FONT_UNKNOWN, type);
}

TEST_F(zorTTFParserTest, StyleFlagsFromWeightAndSelection)
{
    const std::string font = vmrReadFile(ttfFixture("DejaVuSans-mac6.ttf"));
    // The weights stand on both sides of each limit: light reaches up to 300, bold runs from 600
    // to 900, and 901 is neither. Selection bit 0 means italic and bit 5 bold, so 0x0021 sets
    // both, and bold comes out true although the weight is 400.
    struct Case
    {
        unsigned weight, selection;
        bool light, bold, italic;
    } cases[] = {
        {100, 0, true, false, false}, {300, 0, true, false, false},  {301, 0, false, false, false},
        {599, 0, false, false, false}, {600, 0, false, true, false}, {900, 0, false, true, false},
        {901, 0, false, false, false}, {400, 0x0021, false, true, true}, {400, 0x0001, false, false, true},
    };
    for (const Case& c : cases)
    {
        // In the OS/2 table the weight class is at offset 4 and the selection flags at 62. Both
        // are patched for each case, so nothing is left from the fixture's own style.
        std::string bytes = ttfPatch(ttfPatch(font, "OS/2", 4, be16(c.weight)), "OS/2", 62, be16(c.selection));
        ASSERT_EQ("", parseBytes(bytes, false));
        EXPECT_EQ(c.light, rep->isLight()) << c.weight;
        EXPECT_EQ(c.bold, rep->isBold()) << c.weight << " " << c.selection;
        EXPECT_EQ(c.italic, rep->isItalic()) << c.selection;
    }
}

TEST_F(zorTTFParserTest, FixturesReadTheirRecords)
{
    // The cap height also decides which x-height is expected: 1120 where it is set, otherwise 0.
    // The width of glyph 0 is 1229 * 1000 / 2048 = 600.1, stored as 600.
    struct Case
    {
        const char* file;
        int capHeight;
        const char* ps;
        const char* win;
        int width65, width0;
    } cases[] = {
        {"DejaVuSans-os2v2.ttf", 1493, "DejaVuSans", "DejaVu Sans", 684, 600},
        {"DejaVuSans-os2v3.ttf", 0, "DejaVuSans", "DejaVu Sans", 684, 600},
        // Platform 3 names only: decoded to single bytes; (3,1) widths.
        {"DejaVuSans-win.ttf", 0, "DejaVuSans", "DejaVu Sans", 684, 600},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<zorTTFRepresentation> rep = parseFile(ttfFixture(c.file));
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ(c.capHeight, rep->getOS2Table()->sCapHeight) << c.file;
        EXPECT_EQ(c.capHeight != 0 ? 1120 : 0, rep->getOS2Table()->sxHeight) << c.file;
        EXPECT_STREQ(c.ps, rep->getPSFontName()) << c.file;
        EXPECT_STREQ(c.win, rep->getWinFontName()) << c.file;
        EXPECT_EQ(c.width65, rep->getUsedCharWidthArray()[65]) << c.file;
        // Code 0 has no glyph: the width of glyph 0 (1229 of 2048 units).
        EXPECT_EQ(c.width0, rep->getUsedCharWidthArray()[0]) << c.file;
        EXPECT_EQ(0x00030000u, rep->getPostTable()->version);
        EXPECT_STREQ(ttfFixture(c.file).c_str(), rep->getName());
    }
}

TEST_F(zorTTFParserTest, PostVersionsAndMissingTables)
{
    const std::string font = vmrReadFile(ttfFixture("DejaVuSans-mac6.ttf"));
    // Hides tables by overwriting their tags in the directory. The number of records and all
    // offsets stay as they were, so the lookup by tag is the sole thing that changes.
    auto renamed = [&](const std::vector<const char*>& tags) {
        std::string b = font;
        for (const char* t : tags)
            b.replace(ttfRecord(b, t), 4, "zzzz");
        return b;
    };
    EXPECT_EQ(reason("Table post not found"), parseBytes(renamed({"post"})));
    // Version 4.0 is refused, while 2.5 is accepted and leaves the table without glyph names.
    // Version 1.0 stores no names in the font: it stands for the 258 standard Macintosh names.
    EXPECT_EQ(reason("Unknown Post Table Version"), parseBytes(ttfPatch(font, "post", 0, be32(0x00040000))));
    EXPECT_EQ("", parseBytes(ttfPatch(font, "post", 0, be32(0x00025000))));
    EXPECT_EQ(0, rep->getPostTable()->numberOfGlyphs);
    EXPECT_EQ("", parseBytes(ttfPatch(font, "post", 0, be32(0x00010000))));
    // Has to hold before the name at index 2 is read.
    ASSERT_EQ(258, rep->getPostTable()->numberOfGlyphs);
    EXPECT_STREQ("nonmarkingreturn", rep->getPostTable()->glyphNames[2]);
    // Without widths the metric tables are never looked for.
    EXPECT_EQ("", parseBytes(renamed({"hhea", "maxp", "cmap", "hmtx", "loca", "glyf"}), false));
    EXPECT_EQ(nullptr, rep->getUsedCharWidthArray());
    // The same kind of damage is an error once widths are wanted, which is the default of
    // parseBytes.
    EXPECT_EQ(reason("Table hmtx not found"), parseBytes(renamed({"hmtx"})));
}

TEST_F(zorTTFParserTest, WidthsOfManyEmsStopAtTheLargestWidth)
{
    // Two units per em: glyph 0 (1,229 units) would be 614,500 thousandths.
    const std::string font = vmrReadFile(ttfFixture("DejaVuSans-mac6.ttf"));
    // Offset 18 of the head table is unitsPerEm. The widths are 16-bit signed numbers, so 614,500
    // has to be held at 32,767; a plain conversion would keep the low 16 bits and give an
    // unrelated width.
    ASSERT_EQ("", parseBytes(ttfPatch(font, "head", 18, be16(2))));
    EXPECT_EQ(32767, rep->getUsedCharWidthArray()[0]);
    ASSERT_EQ("", parseBytes(ttfPatch(font, "head", 18, be16(4096))));
    // 1229 * 1000 / 4096 is 300.05, well inside the range, so ordinary rounding applies.
    EXPECT_EQ(300, rep->getUsedCharWidthArray()[0]);
}

TEST_F(zorTTFParserTest, DamagedFontsGiveE120)
{
    const std::string font = vmrReadFile(ttfFixture("DejaVuSans-mac6.ttf"));
    std::string shortOS2 = font;
    // A directory record is 16 bytes: tag, checksum, offset at 8 and length at 12. Here the length
    // shrinks to 20 while the data stays in place, so the limit that counts is the record's length
    // and not the end of the file.
    shortOS2.replace(ttfRecord(font, "OS/2") + 12, 4, be32(20));
    std::string farOS2 = font;
    // Puts the start 10 bytes before the end of the file and keeps the length, so the table begins
    // inside the file and ends outside.
    farOS2.replace(ttfRecord(font, "OS/2") + 8, 4, be32(font.size() - 10));
    // Offset 2 of the name table is the number of records. With 0 the table is well formed but has
    // no PostScript name, which the parser requires.
    std::string noNames = ttfPatch(font, "name", 2, be16(0));
    // The records start after the 6-byte header, and the length is 8 bytes into a record.
    std::string hugeName = ttfPatch(font, "name", 6 + 8, be16(0xFFFF)); // length of the first record
    // The 40 bytes of the first case hold the 12-byte header, one full directory record and part
    // of the second. In the last case glyf is cut as well, but the message names post, so the
    // order in which the parser reaches the tables is part of what is expected.
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"directory cut", font.substr(0, 40), "Table directory cut by the end of the file"},
        {"huge numTables", font.substr(0, 4) + be16(0xFFFF) + font.substr(6),
         "Table directory cut by the end of the file"},
        {"OS/2 shorter than its fields", shortOS2, "Read past the end of table OS/2"},
        {"OS/2 past the end", farOS2, "Table OS/2 runs past the end of the file"},
        {"no names", noNames, "PostScript name is not given"},
        {"name longer than the table", hugeName, "Read past the end of table name"},
        {"unitsPerEm 0", ttfPatch(font, "head", 18, be16(0)), "Units per em is 0"},
        {"metricDataFormat 1", ttfPatch(font, "hhea", 32, be16(1)), "Unknown metricDataFormat."},
        {"indexToLocFormat 2", ttfPatch(font, "head", 50, be16(2)), "Unknown IndexToLocFormat."},
        {"no (1,0) or (3,1) cmap", ttfPatch(font, "cmap", 4, be16(7)),
         "Neither MAC-Roman nor Windows-UCS-2 cmap sub table exists in given font"},
        {"cut inside glyf, before post", font.substr(0, ttfTable(font, "glyf") + 100),
         "Table post runs past the end of the file"},
    };
    // Widths stay on, since the damage to hhea, cmap and the loca format would not be noticed
    // without them.
    for (const Case& c : cases)
        EXPECT_EQ(reason(c.reason), parseBytes(c.bytes)) << c.what;
}

TEST_F(zorTTFParserTest, DamagedCopiesNeverEscapeAndRestoreTheSharedStream)
{
    const std::string fonts[] = {vmrReadFile(ttfFixture("DejaVuSans-mac6.ttf")),
                                 vmrReadFile(ttfFixture("DejaVuSans-composite.ttf")),
                                 vmrReadFile(ttfFixture("DejaVuSans-cmaps.ttf"))};
    // Used for its address alone: parsing by file name has to put back the stream that was shared
    // before, whether it succeeds or throws.
    zorIOStream sentinel;
    zorParser::pmIOStream = &sentinel;
    // A fixed seed makes each run damage the same bytes, so the number in a failure message can be
    // reproduced. The multiplication is meant to wrap, which is well defined for unsigned numbers,
    // and the shift drops the low bits, which are the least random ones of such a generator.
    unsigned long seed = 12345;
    auto next = [&] { return (seed = seed * 6364136223846793005ul + 1442695040888963407ul) >> 33; };
    int parsed = 0, failed = 0;
    for (int i = 0; i < 300; i++)
    {
        // The fonts take turns by i % 3. Every fourth copy, 75 of the 300, is cut to a random
        // shorter length that may be 0; the others have 1 to 7 random bytes written. For i = 5
        // that is the cmaps fixture with 6 writes.
        std::string bytes = fonts[i % 3];
        if (i % 4 == 0)
            bytes.resize(next() % bytes.size());
        else
            for (int k = 0; k < 1 + i % 7; k++)
                bytes[next() % bytes.size()] = (char)next();
        const std::string message = parseBytes(bytes);
        // Checked before looking at the outcome, so it covers the successful parses and the failed
        // ones alike.
        ASSERT_EQ(&sentinel, zorParser::pmIOStream) << i;
        if (message.empty())
        {
            ASSERT_NE(nullptr, rep) << i;
            parsed++;
            continue;
        }
        // Position 0 means that the message starts with the prefix; an exception of another kind
        // would not.
        ASSERT_EQ(0u, message.find(E120)) << i << ": " << message;
        failed++;
    }
    // The sentinel is a local object, so the shared pointer must not keep its address after the
    // test.
    zorParser::pmIOStream = nullptr;
    // Both outcomes have to occur, otherwise one branch of the loop would have checked nothing.
    EXPECT_GT(parsed, 0);
    EXPECT_GT(failed, 0);
}

TEST_F(zorTTFParserTest, StreamsAndNullArguments)
{
    const std::string font = vmrReadFile(ttfFixture("DejaVuSans-composite.ttf"));
    // A font carried in memory, as in an object container.
    zorIOStream stream(reinterpret_cast<unsigned char*>(const_cast<char*>(font.data())), (long)font.size());
    // This parser is used again below for the null arguments, after the stream has been parsed.
    zorTTFParser parser;
    parser.setQuietMode(true);
    std::unique_ptr<zorTTFRepresentation> rep(parser.parse(&stream));
    ASSERT_NE(nullptr, rep);
    // Unlike a parse by file name, a parse from a stream leaves the caller's stream set as the
    // shared one. It is a local object, so the pointer is cleared by hand below.
    EXPECT_EQ(&stream, zorParser::pmIOStream);
    EXPECT_STREQ("DejaVuSans", rep->getPSFontName());
    // Composite Aacute is Windows ANSI 0xC1 (the Mac cmap leaves it out);
    // 0xE7 (ccedilla) is not in the font: glyph 0's width.
    EXPECT_EQ(684, rep->getUsedCharWidthArray()[int{'A'}]);
    EXPECT_EQ(684, rep->getUsedCharWidthArray()[0xC1]);
    EXPECT_EQ(600, rep->getUsedCharWidthArray()[0xE7]);
    EXPECT_EQ(632, rep->getUsedCharWidthArray()[int{'E'}]);
    EXPECT_EQ(38, parser.getType());
    zorParser::pmIOStream = nullptr;

    zorLogStream log;
    log.logLevel = 0x2;
    log.open(path("null.log").c_str());
    parser.setLogStream(&log);
    // A stream has no file name, so the name set here is what the message about a null stream
    // shows.
    parser.setName("font.ttf");
    // The cast picks the overload, since a bare nullptr would fit both. Null arguments give a null
    // result and a log entry, not an E120 exception.
    EXPECT_EQ(nullptr, parser.parse((char*)nullptr));
    EXPECT_EQ(nullptr, parser.parse((zorIOStream*)nullptr));
    log.close();
    const std::string text = vmrReadFile(path("null.log"));
    EXPECT_NE(std::string::npos, text.find("Error! NULL Filename parameter passed to zorTTFParser::parse()"));
    EXPECT_NE(std::string::npos, text.find("Error! NULL IOStream passed to zorTTFParser::parse(). Name:font.ttf"));
}

TEST_F(zorTTFParserTest, NamesAreCutAndDecodedToSingleBytes)
{
    // A Mac name id 6 of 300 bytes; a Windows name id 1 of Ł x é and one
    // character beyond the Basic Multilingual Plane (a surrogate pair).
    const std::string mac(300, 'M');
    const std::string win = be16(0x0141) + be16('x') + be16(0x00E9) + be16(0xD83D) + be16(0xDE00);
    // A header of 6 bytes and two records of 12 put the strings at 6 + 24 = 30. The Mac name
    // starts the string area with 300 bytes, so the Windows name is at offset 300 in it, with a
    // length of 10 bytes.
    const std::string name = be16(0) + be16(2) + be16(6 + 24) + //
                             be16(1) + be16(0) + be16(0) + be16(6) + be16(300) + be16(0) +
                             be16(3) + be16(1) + be16(0x409) + be16(1) + be16(win.size()) + be16(300) + mac + win;
    ttfReader font(ttfBuild({{"name", name}}));
    zorLogStream log;
    log.logLevel = 0x2;
    log.open(path("names.log").c_str());
    font.parser.setLogStream(&log);
    char buffer[257] = {0};
    // The size of 256 includes the terminating zero, so 255 characters remain of the 300 and 255
    // is returned. The cut is reported as a warning and is not an error.
    EXPECT_EQ(255, font.parser.getFontName(buffer, 256, 6));
    EXPECT_EQ(std::string(255, 'M'), buffer);
    // Ten bytes are five UTF-16 units but four characters, because the surrogate pair counts as
    // one. It becomes a single "?", as does 0x0141, which has no place in the single-byte result;
    // 0x00E9 becomes the byte E9.
    EXPECT_EQ(4, font.parser.getFontName(buffer, 256, 1));
    EXPECT_EQ("?x\xE9?", std::string(buffer));
    log.close();
    EXPECT_NE(std::string::npos,
              vmrReadFile(path("names.log"))
                  .find("Warning! Buffer passed to  zorTTFParser::getValueFromNameTable() to store value of name id 6 "
                        "is small, trucating to a length of 256"));
}

TEST_F(zorTTFParserTest, DetailLogDumpsTheTables)
{
    zorLogStream log;
    // The dump of the tables is written at the detail levels, so the level used for warnings in
    // the other tests would not be enough here.
    log.logLevel = ZOR_LOG_ALL;
    log.open(path("dump.log").c_str());
    const std::string file = ttfFixture("DejaVuSans-os2v2.ttf");
    zorTTFParser parser;
    parser.setLogStream(&log);
    std::unique_ptr<zorTTFRepresentation> rep(parser.parse(const_cast<char*>(file.c_str())));
    log.close();
    ASSERT_NE(nullptr, rep);
    const std::string text = vmrReadFile(path("dump.log"));
    // The fragments include line breaks and tabs, so the layout of the dump is held to as well as
    // its values. Their order in the log is not checked.
    for (const std::string& expected :
         {"\n\tParsing True Type File \"" + file + "\"", std::string("\n\t\tTable Information"),
          std::string("Nr=00. OS/2 - chksm= 0x"), std::string("\n\t\tOS2 Table Information:"),
          std::string("version:0x00000002 xAvgCharWidth:"), std::string("usWeightClass:400 "),
          std::string("sCapHeight:1493 "), std::string("\n\t\t\t\t\tpanose: 2 11 "),
          std::string("\n\t\tHead Table Information"), std::string(" unitsPerEm:2048"),
          std::string("\n\t\tPost Table Information"), std::string("Version: 0x00030000"),
          std::string("\n\tPostScript Name: \"DejaVuSans\""), std::string("\n\tWindows Font Name: \"DejaVu Sans\"")})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
}

TEST_F(zorTTFParserTest, VersionTwoGlyphNames)
{
    // The fixed part of a post table is 32 bytes: the version and 28 more, all zero here. The
    // glyph count and the name indexes of version 2 follow directly.
    const std::string header = be32(0x00020000) + std::string(28, '\0');
    // An index from 258 on selects stored name index - 258. So 258 is "abcd" and 259 the empty
    // one, which is returned as a null pointer. In the second case 261 asks for stored name 3
    // while there are just 0 to 2, so the result is -1, and glyph 0, handled before it, is still
    // checked. The literal "\x04" is kept apart from "abcd" because those letters are hex digits
    // and would join the escape.
    struct Case
    {
        std::string names;
        int result;
        std::vector<const char*> expected;
    } cases[] = {
        // Standard names by number, stored names from 258 on, an empty one.
        {be16(4) + be16(0) + be16(258) + be16(3) + be16(259) + "\x04" "abcd" + std::string(1, '\0'), 0,
         {".notdef", "abcd", "space", nullptr}},
        // Index 0x8000 stands for .notdef but still counts a stored name;
        // 261 is beyond the three stored names.
        {be16(3) + be16(0x8000) + be16(261) + be16(258) + "\x01x\x01y\x01z", -1, {".notdef"}},
    };
    for (const Case& c : cases)
    {
        ttfReader font(ttfBuild({{"post", header + c.names}}));
        std::unique_ptr<tt_post_table> post(font.parser.readPostTable());
        // Reading a version 2 table leaves the names for readV2PostNames, so the count is still 0
        // at this point.
        ASSERT_EQ(0, post->numberOfGlyphs);
        EXPECT_EQ(c.result, font.parser.readV2PostNames(post.get()));
        for (size_t i = 0; i < c.expected.size(); i++)
        {
            if (c.expected[i] == nullptr)
                EXPECT_EQ(nullptr, post->glyphNames[i]);
            else
                EXPECT_STREQ(c.expected[i], post->glyphNames[i]) << i;
        }
    }
}
