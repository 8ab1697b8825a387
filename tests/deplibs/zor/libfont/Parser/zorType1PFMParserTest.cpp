// Printer font metrics files: records, PostScript name, style and widths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorFontMetrics.h"
#include "zorLogStream.h"
#include "zorType1PFMParser.h"
#include "zorType1PFMRepresentation.h"

namespace {

// Parses printer font metrics files by name and checks the PostScript name, style flags, slant,
// character widths and boundaries that come out. The parse() helper sets up a fresh quiet parser
// per call and gives the caller the result to own; patched() derives variants of a fixture by
// overwriting single bytes at fixed file offsets, which lets a test steer one header field at a
// time. Further cases feed files of zeros, an overlong name, a missing file and null arguments,
// and tell apart the failures that throw from those that are only logged.
const std::string kFonts = std::string(VMR_TEST_DATA_DIR) + "/fonts/";

class zorType1PFMParserTest : public vmrTempDirTest {
protected:
    // The parser is gone when this returns, so the representation has to stand without it; callers
    // put the pointer into a unique_ptr. With widths false the character range and the width array
    // stay unset.
    zorType1PFMRepresentation* parse(const std::string& file, bool widths = true)
    {
        zorType1PFMParser parser;
        parser.setQuietMode(true);
        parser.setParseWidth(widths);
        return parser.parse(const_cast<char*>(file.c_str()));
    }
    // A fixture PFM file with some bytes changed.
    std::string patched(const std::string& font, const std::vector<std::pair<size_t, unsigned char>>& bytes)
    {
        // Offsets count from the start of the file. Bytes are overwritten in place, so the size
        // and the offsets stored in the header keep their meaning, and an offset must lie within
        // the fixture.
        std::string data = vmrReadFile(kFonts + font);
        for (const auto& b : bytes)
            data[b.first] = (char)b.second;
        const std::string out = path("patched.pfm");
        vmrWriteFile(out, std::vector<unsigned char>(data.begin(), data.end()));
        return out;
    }
};

TEST_F(zorType1PFMParserTest, FontforgeFilesGiveNameWidthsAndStyle)
{
    // The italic row expects a negative slant, the upright rows 0. Pitch is independent of the
    // other flags.
    const struct {
        const char* file;
        const char* psName;
        bool italic, bold, fixed;
        int widthOfA;
        int16_t slant;
    } cases[] = {
        {"qhvr.pfm", "TeXGyreHeros-Regular", false, false, false, 667, 0},
        {"qhvb.pfm", "TeXGyreHeros-Bold", false, true, false, 722, 0},
        {"qcrr.pfm", "TeXGyreCursor-Regular", false, false, true, 600, 0},
        {"qtmri.pfm", "TeXGyreTermes-Italic", true, false, false, 611, -150},
    };
    for (const auto& c : cases) {
        std::unique_ptr<zorType1PFMRepresentation> rep(parse(kFonts + c.file));
        ASSERT_NE(nullptr, rep) << c.file;
        EXPECT_EQ(ZOR_REP_PFM, rep->getType());
        EXPECT_STREQ(c.psName, rep->getPSFontName()) << c.file;
        EXPECT_EQ(c.italic, rep->isItalic()) << c.file;
        EXPECT_EQ(c.bold, rep->isBold()) << c.file;
        EXPECT_EQ(c.fixed, rep->isFixedPitch()) << c.file;
        EXPECT_EQ(c.slant, rep->getPFMExtTextMetrics()->etmSlant) << c.file;
        // The same value is expected for all four fonts, the bold one included.
        EXPECT_EQ(80, rep->getStemV());
        // These two are assertions because the width lookup below depends on them: the array
        // starts at the first used character, so 'A' (65) sits at index 33.
        ASSERT_EQ(32, rep->getFirstUsedChar()) << c.file;
        ASSERT_EQ(255, rep->getLastUsedChar()) << c.file;
        EXPECT_EQ(c.widthOfA, rep->getUsedCharWidthArray()['A' - 32]) << c.file;
        // The metric boundaries follow from the header.
        const ZOR_FONT_PFM_Header* h = rep->getPFMHeader();
        EXPECT_EQ(h->dfMaxWidth + 10, rep->getFontMetrics()->getMaximumXBoundary());
        EXPECT_EQ(h->dfAscent + 5, rep->getFontMetrics()->getMaximumYBoundary());
        // The left boundary depends on the pitch alone, while the two above add a fixed margin to
        // a header value.
        EXPECT_EQ(c.fixed ? -20 : -100, rep->getFontMetrics()->getMinimumXBoundary());
    }
}

TEST_F(zorType1PFMParserTest, SlantAndWeightDecideTheStyle)
{
    // etmSlant sits at dfExtMetricsOffset (147, right behind the header) + 22.
    const size_t slant = 147 + 22;
    // The weights probe both sides of the limits: 300 is light and 301 is not, 600 and 900 are
    // bold and 901 is not. Italic needs the header flag and a nonzero slant together, as the last
    // three rows show. The slant comes back negated whether or not the flag is set, so 175 reads
    // as -175.
    const struct {
        int16_t weight;
        uint8_t italic;
        int16_t slantIn;
        bool light, bold, isItalic;
        int16_t slantOut;
    } cases[] = {
        {300, 0, 0, true, false, false, 0},     {301, 0, 0, false, false, false, 0},
        {600, 0, 0, false, true, false, 0},     {901, 0, 0, false, false, false, 0},
        {100, 0, 0, true, false, false, 0},     {900, 0, 0, false, true, false, 0},
        {400, 1, 175, false, false, true, -175}, {400, 0, 175, false, false, false, -175},
        {400, 1, 0, false, false, false, 0},
    };
    for (const auto& c : cases) {
        // Two-byte fields are written low byte first: weight 300 is 0x012C, so 0x2C goes to offset
        // 83 and 0x01 to 84. The italic flag is the single byte at 80.
        std::unique_ptr<zorType1PFMRepresentation> rep(
            parse(patched("qhvr.pfm", {{83, (unsigned char)c.weight},
                                       {84, (unsigned char)(c.weight >> 8)},
                                       {80, c.italic},
                                       {slant, (unsigned char)c.slantIn},
                                       {slant + 1, (unsigned char)(c.slantIn >> 8)}})));
        ASSERT_NE(nullptr, rep);
        EXPECT_EQ(c.light, rep->isLight()) << c.weight;
        EXPECT_EQ(c.bold, rep->isBold()) << c.weight;
        EXPECT_EQ(c.isItalic, rep->isItalic()) << c.weight << " " << c.slantIn;
        EXPECT_EQ(c.slantOut, rep->getPFMExtTextMetrics()->etmSlant);
    }
}

TEST_F(zorType1PFMParserTest, OddFilesAndTheirErrors)
{
    // A file of zeros passes: no size, an empty name, one width.
    ASSERT_TRUE(vmrWriteFile(path("zeros.pfm"), std::vector<unsigned char>(300, 0)));
    std::unique_ptr<zorType1PFMRepresentation> rep(parse(path("zeros.pfm")));
    ASSERT_NE(nullptr, rep);
    EXPECT_STREQ("", rep->getPSFontName());

    // Without the parse-width flag the range stays unset.
    rep.reset(parse(kFonts + "qhvr.pfm", false));
    ASSERT_NE(nullptr, rep);
    // -1 marks an unset first character, since 0 could be a real one.
    EXPECT_EQ(-1, rep->getFirstUsedChar());
    EXPECT_EQ(nullptr, rep->getUsedCharWidthArray());

    // A PostScript name word is cut at 63 characters and ends with the file.
    std::string longName = vmrReadFile(kFonts + "qhvr.pfm").substr(0, 671) + std::string(100, 'N');
    ASSERT_TRUE(vmrWriteFile(path("long.pfm"), std::vector<unsigned char>(longName.begin(), longName.end())));
    rep.reset(parse(path("long.pfm"), false));
    ASSERT_NE(nullptr, rep);
    // The file ends in 100 letters N with no terminating zero, so reading must stop by itself and
    // keep the first 63.
    EXPECT_EQ(std::string(63, 'N'), rep->getPSFontName());

    // Never created, and kept in a variable because both the file name and the expected message
    // need it.
    const std::string missing = path("missing.pfm");
    const struct {
        const char* what;
        std::string file;
        int code;
        std::string message;
    } cases[] = {
        // dfSizeFields 31 with the driver information at 671.
        {"extension size", patched("qhvr.pfm", {{117, 31}, {139, 0xFF}, {140, 0x01}}), 119, ""},
        {"last below first", patched("qhvr.pfm", {{95, 0x40}, {96, 0x20}}), 119, ""},
        {"width table cut", patched("qhvr.pfm", {{123, 0x90}, {124, 0x02}}), 119, ""},
        {"missing", missing, 98, "E098: Unable to open file (" + missing + "). Reason: No such file or directory"},
    };
    for (const auto& c : cases) {
        // A throwing parse() leaves rep as it was, since reset() is not reached; the exception is
        // the only result looked at.
        zorException* e = vmrThrown([&] { rep.reset(parse(c.file)); });
        ASSERT_NE(nullptr, e) << c.what;
        EXPECT_EQ(c.code, e->getErrorCode()) << c.what;
        // An empty message in the table stands for the E119 text with the file name appended,
        // which cannot be a constant because the path lies in the temporary directory.
        EXPECT_EQ(c.message.empty() ? "E119: Invalid Type1 PFM File " + c.file : c.message, vmrMessageOf(e))
            << c.what;
    }
}

TEST_F(zorType1PFMParserTest, NullNameIsLoggedOnly)
{
    zorLogStream log;
    // Level and file are set before parsing, so that the error message has somewhere to go.
    log.logLevel = 0x2;
    log.open(path("null.log").c_str());
    zorType1PFMParser parser;
    parser.setQuietMode(true);
    parser.setLogStream(&log);
    // The casts pick the overload, file name or stream, which a bare nullptr would leave
    // ambiguous. Both calls return null instead of throwing.
    EXPECT_EQ(nullptr, parser.parse((char*)nullptr));
    EXPECT_EQ(nullptr, parser.parse((zorIOStream*)nullptr));
    EXPECT_EQ(39, parser.getType());
    log.close();
    // The log is closed before it is read back; the text looked for is that of the file name
    // overload.
    EXPECT_NE(std::string::npos,
              vmrReadFile(path("null.log")).find("Error! NULL Filename parameter passed to zorType1PFMParser::parse()"));
}

} // namespace
