// FOCA character sets read through the font library: the name asked for and
// the BFN's, the size and pattern technology the font takes over, the
// records passed over, and character sets the library cannot read.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrSharedStreamTest.h"
#include "vmrConsoleCapture.h"
#include "vmrOutlineFixture.h"
#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorCharSetParser.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorParser.h"

namespace
{
// Each constant is the last two bytes of a three-byte structured field identifier whose first byte
// is D3, so FND stands for D3A689 on the wire.
const unsigned int BFN = 0xA889, EFN = 0xA989, FND = 0xA689, FNC = 0xA789, FNO = 0xAE89, FNI = 0x8C89,
                   FNG = 0xEE89, NOP = 0xEEEE;

class zorCharSetParserTest : public vmrSharedStreamTest
{
protected:
    // Puts the fields on the shared stream first, because the pooled parser reads from there and
    // is not handed the bytes. The caller owns the returned font; a failed parse stays null
    // through the cast and gives an empty pointer.
    std::unique_ptr<zorAFPFont> parse(const char* name, const vmrBytes& fields)
    {
        feed(fields);
        zorCharSetParser* parser = zorGlobalDSPool::getSingleton()->getCharSetParser();
        zorRes* r = parser->parse(name, zorResParser::SPOOL_LEVEL, nullptr);
        return std::unique_ptr<zorAFPFont>(static_cast<zorAFPFont*>(r));
    }
    // Needs a non-null font. The result is null when the representation is of another type, so a
    // wrong kind shows up as a null pointer and not as a bad cast.
    static zorAFPFontRepresentation* afp(zorAFPFont* font)
    {
        return dynamic_cast<zorAFPFontRepresentation*>(font->getIPFontRepresentation());
    }
    // An FND: typeface, weight and width class, then the six sizes.
    static vmrBytes descriptor(const char* typeface, unsigned nominal)
    {
        std::string face = typeface;
        // The typeface field has a fixed width of 32 bytes, so a shorter name is padded with
        // blanks and a longer one would be cut; otherwise the fields behind it would shift.
        face.resize(32, ' ');
        // The nominal size is the second of the six sizes, high byte first, in tenths of a point:
        // 100 becomes 00 64, which is 10 points. Weight class 07 is the one read back as Bold.
        vmrBytes d = vmrJoin({vmrEbcdic(face), vmrHex("07 05 0078"),
                              {(unsigned char)(nominal >> 8), (unsigned char)nominal}, vmrHex("0064 0078 0064 0050")});
        return vmrField(FND, d);
    }
    // An FNC: pattern technology, unit bases and units, the largest box.
    static vmrBytes control(unsigned char technology, const char* units, unsigned boxHeight)
    {
        // The units string must give six bytes: two unit bases, then the X and Y units. With base
        // 00, X'0960' is 2400 units per ten inches, hence 240 pels per inch.
        vmrBytes d = vmrJoin({{0x01, technology, 0x00, 0x00}, vmrHex(units),
                              {0x00, 0x1F, (unsigned char)(boxHeight >> 8), (unsigned char)boxHeight}});
        return vmrField(FNC, d);
    }
};
} // namespace

TEST_F(zorCharSetParserTest, FontTakesNameSizeAndTechnology)
{
    struct
    {
        const char* what;
        vmrBytes fields;
        const char* alias;
        // In tenths of a point. The case without a nominal size gets it from the box: 43 pels /
        // 240 per inch * 720 = 129.
        int height;
        bool outline;
        // The technology as read back, not as sent: the illegal value 7 comes back as 0 and the
        // font counts as raster.
        unsigned char technology;
    } cases[] = {
        {"raster, size from the descriptor",
         vmrJoin({vmrField(BFN, vmrEbcdic("C0H20000")), descriptor("Helvetica", 100),
                  control(0x05, "0000 0960 0960", 30), vmrField(EFN, vmrEbcdic("C0H20000"))}),
         "C0H20000", 100, false, 5},
        // No descriptor size: the tallest box (42 + 1 pels at 240 per inch)
        // in tenths of a point.
        {"CID-keyed outline, size from the largest box",
         vmrJoin({vmrField(BFN, vmrEbcdic("CZH20000")), descriptor("Helvetica", 0), control(0x1E, "0000 0960 0960", 42),
                  vmrField(EFN)}),
         "CZH20000", 129, true, 30},
        {"Type 1 outline, relative units and no BFN name",
         vmrJoin({vmrField(BFN), descriptor("Times", 120), control(0x1F, "0202 03E8 03E8", 900), vmrField(EFN)}),
         nullptr, 120, true, 31},
        {"illegal technology", vmrJoin({vmrField(BFN), descriptor("X", 80), control(0x07, "0000 0960 0960", 9), vmrField(EFN)}),
         nullptr, 80, false, 0},
    };
    for (const auto& c : cases)
    {
        // Each case asks for the same name, whatever its BFN bears. The CZH20000 case thereby
        // shows that the name asked for becomes the font's name while the BFN's goes to the alias.
        auto font = parse("C0H20000", c.fields);
        ASSERT_NE(nullptr, font) << c.what;
        EXPECT_STREQ("C0H20000", font->getName()) << c.what;
        if (c.alias != nullptr)
            EXPECT_STREQ(c.alias, font->getAliasName()) << c.what;
        else
            EXPECT_EQ(nullptr, font->getAliasName()) << c.what;
        EXPECT_EQ(c.height, font->getHeight()) << c.what;
        EXPECT_EQ(c.height, font->getOriginalFontHeight()) << c.what;
        EXPECT_EQ(c.outline ? 1 : 0, font->getFontType()) << c.what;
        EXPECT_TRUE(font->isCharSetFound()) << c.what;
        zorAFPFontRepresentation* rep = afp(font.get());
        ASSERT_NE(nullptr, rep) << c.what;
        EXPECT_EQ(c.outline, rep->isOutlineFont()) << c.what;
        EXPECT_EQ(c.technology, rep->getPatTechId()) << c.what;
        // The representation too carries the name asked for, even where the BFN says CZH20000.
        EXPECT_STREQ("C0H20000", rep->getCharacterSetName()) << c.what;
        // No CID data is built: double-byte text takes the UCS-2 path.
        EXPECT_EQ(nullptr, rep->getCIDFontData()) << c.what;
    }

    // A name longer than the format's 8 characters is kept as asked.
    auto font = parse("C0H2000012345", vmrJoin({vmrField(BFN, vmrEbcdic("C0H20000")), vmrField(EFN)}));
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("C0H2000012345", font->getName());
}

TEST_F(zorCharSetParserTest, RecordsPassedOverAndFieldsCutShort)
{
    // Per-character records and No Operation fields are passed over without
    // a warning; an unknown field warns and the font is still built; a
    // descriptor cut short keeps what it gave.
    vmrBytes shortDescriptor = vmrField(FND, vmrJoin({vmrEbcdic("Courier                         "), vmrHex("0705 00")}));
    // The first NOP stands ahead of the BFN, so it must be passed over before the check that a
    // character set starts with a BFN. The short descriptor ends after one byte of its first size.
    auto font = parse("C0H20000", vmrJoin({vmrField(NOP, vmrEbcdic("hello")), vmrField(BFN, vmrEbcdic("C0H20000")),
                                           shortDescriptor, control(0x05, "0000 0960 0960", 30), vmrField(FNO, vmrHex("0000 0000")),
                                           vmrField(NOP), vmrField(FNI, vmrHex("01")), vmrField(FNG, vmrHex("FF00")),
                                           vmrField(0xA8DF, vmrEbcdic("O1")), vmrField(EFN)}));
    ASSERT_NE(nullptr, font);
    // The blanks that pad the typeface to 32 bytes are gone from the name.
    EXPECT_STREQ("Courier", afp(font.get())->getAFPTypeFaceName());
    EXPECT_STREQ("Bold", afp(font.get())->getFontWeight());
    // The FNC follows the short descriptor, so its value shows that reading went on at the next
    // field.
    EXPECT_EQ(0x05, afp(font.get())->getPatTechId());
    std::string printed = console.text();
    // This expected warning also proves that console output is captured, which gives the two
    // absence checks below their meaning.
    EXPECT_NE(std::string::npos, printed.find("Unexpected SFType ID : 0xa8df"));
    EXPECT_EQ(std::string::npos, printed.find("0xae89"));
    EXPECT_EQ(std::string::npos, printed.find("0xee89"));
}

TEST_F(zorCharSetParserTest, UnreadableCharacterSets)
{
    struct
    {
        const char* what;
        vmrBytes fields;
        bool reportsNull; // E094: the font library gave no font
        // The last case announces a length of X'0030', 48 bytes, but only four of them follow the
        // 5A. Input that ends between two fields, as in the missing EFN case, is no cut: it gives
        // null without an error.
        bool cut;         // the print file is cut: the reader's error ends the run
    } cases[] = {
        {"first field not a BFN", vmrJoin({descriptor("Helvetica", 100), vmrField(EFN)}), true, false},
        {"input ends before EFN", vmrJoin({vmrField(BFN, vmrEbcdic("C0H20000")), descriptor("Helvetica", 100)}), false,
         false},
        {"one byte", vmrHex("5A"), false, true},
        {"cut inside a field", vmrJoin({vmrField(BFN, vmrEbcdic("C0H20000")), {0x5A, 0x00, 0x30, 0xD3, 0xA6}}), false,
         true},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case, so that a message printed by one cannot satisfy or spoil
        // the check of the next.
        vmrConsoleCapture own;
        // The null check inside the lambda is reached only when parse returns; in the cut cases it
        // throws, and the exception is handed back here for the test to delete.
        zorException* e = vmrThrown([&] { EXPECT_EQ(nullptr, parse("C0H20000", c.fields)) << c.what; });
        EXPECT_EQ(c.cut, zorAFPParser::isInputCut(e)) << c.what << ": " << vmrMessageOf(e);
        delete e;
        EXPECT_EQ(c.reportsNull,
                  own.text().find("E094: AFP font representation object for Characterset C0H20000 is null.") !=
                      std::string::npos)
            << c.what << ": " << own.text();
    }
}

TEST_F(zorCharSetParserTest, LibraryFileAndItsCutShortCopy)
{
    // The trailing slash is needed because file names are appended directly to this string.
    std::string library = path("fonts") + "/";
    mkdir(library.c_str(), 0700);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setAFPFontPathList(library.c_str());
    // The parser comes from the pool and outlives a single lookup, so its flag is cleared after
    // the path list has changed.
    zorGlobalDSPool::getSingleton()->getCharSetParser()->setPathValidityChecked(false);
    vmrBytes whole = vmrJoin({vmrField(BFN, vmrEbcdic("C0H20000")), descriptor("Helvetica", 100),
                              control(0x05, "0000 0960 0960", 30), vmrField(EFN)});
    ASSERT_TRUE(vmrWriteFile(library + "C0H20000.afp", whole));
    // The BFN with its eight-byte name takes 17 bytes, so 20 bytes end just inside the
    // descriptor's introducer.
    ASSERT_TRUE(vmrWriteFile(library + "C0H20001.afp", vmrBytes(whole.begin(), whole.begin() + 20)));

    // The print file holds only an empty page, so a character set that is found must have come
    // from the library folder.
    feed(vmrJoin({vmrField(0xA8AF, vmrEbcdic("PAGE0001")), vmrField(0xA9AF)}));
    zorCharSetParser* parser = zorGlobalDSPool::getSingleton()->getCharSetParser();
    std::unique_ptr<zorRes> found(parser->parse("C0H20000", zorResParser::PROCESS_LEVEL, nullptr));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(100, static_cast<zorAFPFont*>(found.get())->getHeight());
    // A cut library file yields null, whereas a cut print file ends in an exception.
    EXPECT_EQ(nullptr, parser->parse("C0H20001", zorResParser::PROCESS_LEVEL, nullptr));
    // Checked after the failed parse as well: a stream left pointing at the library file would
    // make later reads of the print file go wrong.
    EXPECT_EQ(&in, zorParser::pmIOStream); // the caller's stream is back
}

TEST_F(zorCharSetParserTest, FontDetailTrace)
{
    // The log has to be open at this level before the parse, since the trace is written while the
    // fields are read.
    std::string log = vmrOpenLog(path("run.log"), "5");
    auto font = parse("C0H20000", vmrJoin({vmrField(BFN, vmrEbcdic("C1H20000")), descriptor("Helvetica", 100),
                                           control(0x1F, "0000 0960 0960", 30), vmrField(EFN, vmrEbcdic("C1H20000"))}));
    ASSERT_NE(nullptr, font);
    // Closing comes before reading the file back, so that buffered lines are in it.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    for (const char* line : {"Begin Font", "Typeface Name : Helvetica", "Weight Class (0x7): Bold",
                             "Nominal Vertical Size 100", "Pattern Technology Identifier (0x1f): PFB (Type 1)",
                             "Font Units per Unit Base Y-value ( 0x960 ) = 240 Pel Fixed", "End Font"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
}

TEST(zorAFPFontParser, OnlyAStreamIsRead)
{
    zorAFPFontParser parser;
    parser.setName("C0H20000");
    // The cast picks the stream overload, which a bare nullptr would not name clearly.
    EXPECT_EQ(nullptr, parser.parse(static_cast<zorIOStream*>(nullptr)));
    char file[] = "C0H20000.afp";
    EXPECT_EQ(nullptr, parser.parse(file));
    EXPECT_EQ(37, parser.getType());
}

// With developer tests on, the font program of an outline set is also
// written into the temp folder, under the name the set was asked for.
TEST_F(zorCharSetParserTest, DevTestWritesTheFontProgramIntoTheTempFolder)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setTempPath((std::string(dir) + "/").c_str());
    ini->setDevTest(true);
    const vmrBytes program = vmrOutline::ascii("%!PS-AdobeFont-1.0: Test 001\n");
    auto font = parse("CZHR0000", vmrOutline::type1Set(program));
    // Switched off before the assertions, because a failing ASSERT leaves the test at once and the
    // setting lives in the pooled ini object.
    ini->setDevTest(false);
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, afp(font.get()));
    // The length and the file's text both match the program exactly, so nothing of the surrounding
    // fields has slipped into it.
    EXPECT_EQ(program.size(), afp(font.get())->getDataLen());
    EXPECT_EQ("%!PS-AdobeFont-1.0: Test 001\n", vmrReadFile(path("CZHR0000.pfb")));
}
