// Code pages: finding the code page file, loading it, translating with it,
// and the fixed 256-byte tables. glibc's iconv is the oracle for the
// generated IBM code page files.

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorCodePage.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorMappingDef.h"
#include "zorUtils.h"

namespace {

std::string dataFile(const char* name)
{
    return vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/codepages/" + name);
}

class zorCodePageTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setDefaultCodePagePath(dir);
        ini->setMappingDefFileName("mapping.def");
    }
    void TearDown() override
    {
        // The core tables are process-wide: leave them as the library starts.
        std::memcpy(zorUtils::getASCIICodePage(), zorUtils::getBuiltInASCIICodePage(), 256);
        std::memcpy(zorUtils::getEBCDICCodePage(), zorUtils::getBuiltInEBCDICCodePage(), 256);
        vmrTempDirTest::TearDown();
    }
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    void copyData(const char* name) { write(name, dataFile(name)); }
    void loadMappingDef(const std::string& text)
    {
        write("mapping.def", text);
        ASSERT_EQ(1, zorGlobalDSPool::getSingleton()->getMappingDef()->load());
    }
    // A code page of that name and CPGID, searched and loaded.
    std::unique_ptr<zorCodePage> mapped(const char* name, const char* cpgid, bool withDefault = true)
    {
        std::unique_ptr<zorCodePage> cp(new zorCodePage(name, ini->getCodePagePath()));
        cp->setCPGID(cpgid);
        cp->mapCodePage(withDefault);
        return cp;
    }

    zorIni* ini = nullptr;
};

TEST_F(zorCodePageTest, SearchOrderFindsTheFileAndTellsWhere)
{
    struct Case {
        const char* mappingDef; // null: not loaded
        const char* files;      // blank-separated files present
        const char* name;
        const char* cpgid;
        bool withDefault;
        const char* file;
        int location;
        const char* encoding;
        const char* console;
    } cases[] = {
        {"[CODEPG]\nT1V10500=37,1252\n", "37.cp 500.cp", "T1V10500", "500", true, "37.cp", 2, "1252", ""},
        {"[CODEPG]\nT1V10500=99,1252\n", "500.cp", "T1V10500", "500", true, "500.cp", 1, "ANSI", ""},
        // A code page that names a number nobody has (4711: no file, no IBM
        // code page) is replaced by another with a numbered warning.
        {"[CODEPG]\nDEFAULT=273,1250\n", "273.cp", "T1004711", "4711", true, "273.cp", 4, "1250",
         "W024: Code page 4711 not found in DIR nor among the IBM code pages of the system; its text is read "
         "with the DEFAULT code page of the mapping definition (273.cp)."},
        // Without default the DEFAULT entry is not the code page's own; the
        // settings' code page still looks up with it.
        {"[CODEPG]\nDEFAULT=273,1250\n", "273.cp 382.cp", "T1004711", "4711", false, "273.cp", 5, "ANSI",
         "W024: Code page 4711 not found in DIR nor among the IBM code pages of the system; its text is read "
         "with the default code page of the settings (273.cp)."},
        {"[CODEPG]\n", "382.cp", "T1004711", "4711", true, "382.cp", 6, "ANSI",
         "W024: Code page 4711 not found in DIR nor among the IBM code pages of the system; its text is read "
         "with code page 382.cp."},
        {nullptr, "", "T1004711", "4711", true, nullptr, 0, "ANSI",
         "W024: Code page 4711 not found in DIR nor among the IBM code pages of the system; its text is read "
         "with the built-in code page 500."},
        {nullptr, "T1OWN.cp 382.cp", "T1OWN", nullptr, true, "T1OWN.cp", 0, "ANSI", ""},
        // Without a CPGID nothing names the code page: the fall-backs say so
        // as they always did.
        {"[CODEPG]\n", "500.cp 382.cp", "T1004711", nullptr, true, "500.cp", 5, "ANSI",
         "Warning! Unable to load codepage (null).cp, using DEFAULT Codepage (500.cp) of INI File\n"},
        {nullptr, "382.cp", "T1ABCD", nullptr, true, "382.cp", 6, "ANSI",
         "Warning! Unable to load codepage (null).cp, using default Codepage 382.cp\n"},
        // The CPGID as the line data's spool file type gives it: a file name,
        // a number with leading zeros, a name with its prefix. Its file is
        // found by number; without one, IBM's code page of that number.
        {nullptr, "37.cp", "37.cp", "37.cp", false, "37.cp", 1, "ANSI", ""},
        {nullptr, "37.cp", "037", "037", false, "37.cp", 1, "ANSI", ""},
        {nullptr, "500.cp", "cp500", "cp500", false, "500.cp", 1, "ANSI", ""},
        {nullptr, "", "37.cp", "37.cp", false, "IBM037", 7, "ANSI", ""},
        {"[CODEPG]\nDEFAULT=273,1250\n", "273.cp", "T1001140", "1140", true, "IBM1140", 7, "ANSI", ""},
        {"[CODEPG]\n", "", "DEFAULT", nullptr, true, nullptr, 0, "ANSI", ""},
    };
    for (const Case& c : cases) {
        vmrResetRegistry();
        vmrRemoveTree(dir);
        SetUp();
        ini->setDefaultAFPCodePage("T1V10500");
        if (c.mappingDef)
            loadMappingDef(c.mappingDef);
        std::string files = c.files;
        for (size_t at = 0; at < files.size();) {
            size_t end = files.find(' ', at);
            std::string name = files.substr(at, end == std::string::npos ? std::string::npos : end - at);
            write(name, "LA010000 C1 0041 41\n");
            at = end == std::string::npos ? files.size() : end + 1;
        }
        vmrConsoleCapture console;
        std::unique_ptr<zorCodePage> cp = mapped(c.name, c.cpgid, c.withDefault);
        SCOPED_TRACE(c.name + std::string(" ") + c.files);
        EXPECT_STREQ(c.file, cp->getMapFileName());
        EXPECT_EQ(c.location, cp->getMapFileLocation());
        EXPECT_STREQ(c.encoding, cp->getEncoding());
        std::string expected = c.console;
        if (expected.find(" DIR ") != std::string::npos)
            expected.replace(expected.find(" DIR ") + 1, 3, ini->getCodePagePath());
        EXPECT_EQ(expected, console.text().substr(0, expected.size()));
        if (expected.empty())
            EXPECT_EQ("", console.text());
    }
}

TEST_F(zorCodePageTest, AfpResourceLocationStaysWhenTheCpgidFileIsFound)
{
    copyData("500.cp");
    zorCodePage cp("T1V10500", ini->getCodePagePath());
    cp.setCPGID(500);
    cp.setMapFileLocation(zorCodePage::MAP_CPGID);
    cp.mapCodePage(true);
    EXPECT_EQ(zorCodePage::MAP_CPGID, cp.getMapFileLocation());
    EXPECT_STREQ("500.cp", cp.getMapFileName());
}

TEST_F(zorCodePageTest, WithoutFileTheBuiltInTableTranslates)
{
    std::unique_ptr<zorCodePage> cp = mapped("T1NOFILE", nullptr);
    unsigned char in[256], out[256];
    for (int i = 0; i < 256; ++i)
        in[i] = static_cast<unsigned char>(i);
    cp->mapData(in, out, 256);
    EXPECT_EQ(0, std::memcmp(out, zorUtils::getBuiltInASCIICodePage(), 256));
    EXPECT_EQ(nullptr, cp->getCharName(0xC1));
    // A short text, translated in place, reads as the whole table does.
    const unsigned char text[] = {0xC8, 0x85, 0x93, 0x93, 0x96, 0x40, 0x5A};
    unsigned char run[sizeof text];
    std::memcpy(run, text, sizeof text);
    cp->mapData(run, run, sizeof run);
    for (size_t i = 0; i < sizeof text; ++i)
        EXPECT_EQ(out[text[i]], run[i]) << i;
}

TEST_F(zorCodePageTest, IbmCodePageTranslatesLikeIconv)
{
    copyData("1141.cp");
    std::unique_ptr<zorCodePage> cp = mapped("T1001141", "1141");
    ASSERT_EQ(1, cp->getMapFileLocation());
    EXPECT_TRUE(cp->isCPUnicode());
    unsigned char in[256], out[256];
    for (int i = 0; i < 256; ++i)
        in[i] = static_cast<unsigned char>(i);
    cp->mapData(in, out, 256);
    EXPECT_EQ(0xC4, out[0x4A]);
    EXPECT_EQ(0x80, out[0x9F]);
    iconv_t cd = iconv_open("CP1252", "IBM1141");
    ASSERT_NE(reinterpret_cast<iconv_t>(-1), cd);
    int compared = 0;
    for (int i = 0; i < 256; ++i) {
        char src = static_cast<char>(i), dst = 0;
        char* ip = &src;
        char* op = &dst;
        size_t il = 1, ol = 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
            continue;
        EXPECT_EQ(static_cast<unsigned char>(dst), out[i]) << "code point " << i;
        ++compared;
    }
    iconv_close(cd);
    EXPECT_GT(compared, 200);

    unsigned char euro = 0x80;
    int* unicodes = nullptr;
    int count = 0;
    cp->mapAsciiToUnicode(&euro, 1, &unicodes, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(0x20AC, unicodes[0]);
    delete[] unicodes;
    int values[] = {0x20AC, 0x10041, -1, 0xFFFF};
    unsigned char* ebcdic = nullptr;
    unsigned short n = 0;
    cp->mapUnicodeToEbcdic(values, 4, &ebcdic, &n);
    ASSERT_EQ(4, n);
    EXPECT_EQ(0x9F, ebcdic[0]);
    // Outside the Basic Multilingual Plane and below 0: the default character.
    EXPECT_EQ(0x6F, ebcdic[1]);
    EXPECT_EQ(0x6F, ebcdic[2]);
    EXPECT_EQ(0x6F, ebcdic[3]);
    delete[] ebcdic;
    unsigned char back[2];
    const unsigned char ansi[2] = {0xC4, 0x80};
    cp->mapDataToEbcdic(ansi, back, 2);
    EXPECT_EQ(0x4A, back[0]);
    EXPECT_EQ(0x9F, back[1]);
}

// Without a file of its own, a numbered code page is IBM's code page of that
// number: every code point the system's iconv defines translates as iconv
// does, with its Unicode value, and carries its glyph id so that AFP fonts
// find their characters.
TEST_F(zorCodePageTest, IbmCodePagesWithoutFileTranslateLikeIconv)
{
    struct Case {
        const char* name;
        const char* cpgid; // as the pool or the line-data reader gives it
        const char* iconvName;
        int codePoint;     // of the character below
        const char* gcgid;
        int windows1252;   // code points that Windows-1252 has, at least
    } cases[] = {
        {"37.cp", "37.cp", "IBM037", 0xBA, "SM060000", 200}, // '[' of code page 037 (X'4A' in 500)
        {"500", "500", "IBM500", 0x4A, "SM060000", 200},
        {"T1001140", "1140", "IBM1140", 0x9F, "SC200000", 200}, // the euro sign
        {"273", "273", "IBM273", 0xC1, "LA020000", 200},
        // Letters beyond Latin-1: Polish, Greek, Cyrillic capitals.
        {"870", "870", "IBM870", 0xBA, "LL620000", 170},
        {"T1000875", "875", "IBM875", 0x41, "GA020000", 140},
        {"1025", "1025", "IBM1025", 0xB9, "KA020000", 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<zorCodePage> cp = mapped(c.name, c.cpgid, false);
        ASSERT_EQ(zorCodePage::MAP_IBM, cp->getMapFileLocation());
        EXPECT_STREQ(c.iconvName, cp->getMapFileName());
        EXPECT_TRUE(cp->isCPUnicode());
        EXPECT_STREQ(c.gcgid, cp->getCharName(c.codePoint));
        iconv_t toAnsi = iconv_open("CP1252", c.iconvName);
        iconv_t toUnicode = iconv_open("UTF-32LE", c.iconvName);
        ASSERT_NE(reinterpret_cast<iconv_t>(-1), toAnsi);
        ASSERT_NE(reinterpret_cast<iconv_t>(-1), toUnicode);
        int compared = 0;
        for (int i = 0; i < 256; ++i) {
            unsigned char in = static_cast<unsigned char>(i), out = 0;
            cp->mapData(&in, &out, 1);
            char src = static_cast<char>(i), dst[4] = {0};
            char* ip = &src;
            char* op = dst;
            size_t il = 1, ol = 1;
            iconv(toAnsi, nullptr, nullptr, nullptr, nullptr);
            // A control is no letter: the code page gives the blank.
            auto control = [](unsigned u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); };
            if (iconv(toAnsi, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) {
                const unsigned char ansi = static_cast<unsigned char>(dst[0]);
                // Windows-1252's 0x80 to 0x9F are letters (the euro, quotes).
                EXPECT_EQ(ansi < 0x20 || ansi == 0x7F ? ' ' : ansi, out) << "code point " << i;
                ++compared;
            }
            ip = &src;
            op = dst;
            il = 1;
            ol = 4;
            iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
            // Code points the code page leaves undefined (Greek's) are not compared.
            if (iconv(toUnicode, &ip, &il, &op, &ol) == static_cast<size_t>(-1))
                continue;
            int* unicode = nullptr;
            int count = 0;
            cp->mapDataToUnicode(&in, 1, &unicode, &count);
            ASSERT_EQ(1, count);
            const unsigned letter = static_cast<unsigned char>(dst[0]) | static_cast<unsigned char>(dst[1]) << 8;
            EXPECT_EQ(control(letter) ? 0x20 : static_cast<int>(letter), unicode[0]) << i;
            delete[] unicode;
        }
        iconv_close(toAnsi);
        iconv_close(toUnicode);
        EXPECT_GE(compared, c.windows1252);
        // A code page that names the character by GCGID gives it the same
        // letter.
        EXPECT_EQ(cp->getCPMapping()[c.codePoint]->unicode, zorCodePage::unicodeOfGcgid(c.gcgid));
        // Back from Windows-1252 and from Unicode to the code page.
        unsigned char question = '?', ebcdic = 0;
        cp->mapDataToEbcdic(&question, &ebcdic, 1);
        EXPECT_EQ(0x6F, ebcdic);
    }
}

// The letters where code pages 037 and 500 differ: both read as their own.
TEST_F(zorCodePageTest, CodePages037And500KeepTheirOwnPunctuation)
{
    std::unique_ptr<zorCodePage> cp037 = mapped("37.cp", "37.cp", false);
    std::unique_ptr<zorCodePage> cp500 = mapped("500", "500", false);
    const unsigned char in037[] = {0xBA, 0xC1, 0xC2, 0xC3, 0xBB, 0x40, 0x5A, 0x40, 0x4F, 0x40, 0xB0, 0x40, 0x5F};
    const unsigned char in500[] = {0x4A, 0xC1, 0xC2, 0xC3, 0x5A, 0x40, 0x4F, 0x40, 0xBB, 0x40, 0x5F, 0x40, 0xBA};
    unsigned char out[13];
    cp037->mapData(in037, out, sizeof out);
    EXPECT_EQ("[ABC] ! | ^ \xAC", std::string(reinterpret_cast<char*>(out), sizeof out));
    cp500->mapData(in500, out, sizeof out);
    EXPECT_EQ("[ABC] ! | ^ \xAC", std::string(reinterpret_cast<char*>(out), sizeof out));
}

TEST_F(zorCodePageTest, FileLinesAreCheckedOneByOne)
{
    ini->setCodePageDefaultCharacter('?');
    write("900.cp", "; comment line\n"
                    "LA010000 C1 0041 41 ; a remark\n"
                    "LA020000 C2 0042 41\n"                  // same single-byte code: later wins
                    "LB010000 C3 0043 nomatch\n"
                    "LC010000 C4 12345 44\n"                 // Unicode not 1-4 digits
                    "LD010000 C5\n"                          // no Unicode, no code: defaults
                    "LE010000 FFFFFFFFFFFF 0045 45\n"        // beyond the table
                    "LF010000 C6 0046 46 DIFF extra\n"       // six fields
                    "LA010000 C7 0047 47 Adiff\n"            // a name twice: lower code wins
                    "   \n" +
                        std::string(5000, 'x') + " C8 0048 48\n" // a long line is one line
                    ".notdef 6F 003F 3F\n");
    vmrConsoleCapture console;
    std::unique_ptr<zorCodePage> cp = mapped("T1000900", "900");
    std::string printed = console.text();
    EXPECT_NE(std::string::npos, printed.find("Warning! 900.cp: invalid entry (LE010000 FFFFFFFFFFFF"));
    EXPECT_NE(std::string::npos, printed.find("invalid entry (LF010000 C6 0046 46 DIFF extra)"));
    unsigned char in[] = {0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC8, 0x20};
    unsigned char out[sizeof in] = {0};
    cp->mapData(in, out, sizeof in);
    const unsigned char want[] = {'A', 'A', 0, '?', '?', 0x48, '?'};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
    unsigned char sb = 0x41, cpOut = 0;
    cp->mapDataToEbcdic(&sb, &cpOut, 1);
    EXPECT_EQ(0xC2, cpOut);
    unsigned char unknown = 0x99;
    cp->mapDataToEbcdic(&unknown, &cpOut, 1);
    EXPECT_EQ(0x6F, cpOut); // the default character's code point
    // C4's Unicode field was invalid: it is not entered at U+FFFF.
    int ffff = 0xFFFF;
    unsigned char* ascii = nullptr;
    unsigned short n = 0;
    cp->mapUnicodeToASCII(&ffff, 1, &ascii, &n);
    EXPECT_EQ(0x3F, ascii[0]);
    delete[] ascii;
    char la[] = "la010000", missing[] = "ZZ000000";
    char* names[] = {la, nullptr, missing};
    int* unicodes = nullptr;
    char* ansi = nullptr;
    unsigned short count = 0;
    EXPECT_EQ(2, cp->mapCharNameToUnicodeANSI(names, 3, &unicodes, &count, &ansi, nullptr));
    EXPECT_EQ(0x41, unicodes[0]);
    EXPECT_EQ(0, unicodes[2]);
    delete[] unicodes;
    delete[] ansi;
    EXPECT_STREQ(" 71 /Adiff", cp->getDifferences());
    zorCodePage copy(*cp);
    EXPECT_STREQ(" 71 /Adiff", copy.getDifferences());
    EXPECT_EQ(nullptr, copy.getCPMapping());
}

TEST_F(zorCodePageTest, FirstLineDecidesWhetherTheFileHasUnicode)
{
    write("901.cp", "LA010000 C1 x41 41\nLB010000 C2 0042 42\n");
    std::unique_ptr<zorCodePage> cp = mapped("T1000901", "901");
    EXPECT_FALSE(cp->isCPUnicode());
    int b = 0x42;
    unsigned char* out = nullptr;
    unsigned short n = 0;
    cp->mapUnicodeToEbcdic(&b, 1, &out, &n);
    EXPECT_EQ(0, out[0]); // no Unicode pages, no default character
    delete[] out;
}

TEST_F(zorCodePageTest, EmptyBinaryAndNonStandardFiles)
{
    write("902.cp", "");
    write("903.cp", std::string("\x00\x01\x02\xff\xfe\n\xc1\xc2 \x80 \x81\n", 12));
    write("nostdencoding.def", "");
    EXPECT_NE(nullptr, mapped("T1000902", "902")->getCPMapping());
    EXPECT_NE(nullptr, mapped("T1000903", "903")->getCPMapping());
    std::unique_ptr<zorCodePage> empty = mapped("nostdencoding", nullptr);
    EXPECT_EQ(nullptr, empty->getCPMapping());
    char a[] = "a";
    char* names[] = {a};
    int* unicodes = nullptr;
    char* ansi = nullptr;
    unsigned short count = 0;
    EXPECT_EQ(0, empty->mapCharNameToUnicodeANSI(names, 1, &unicodes, &count, &ansi, nullptr));
    delete[] unicodes;
    delete[] ansi;

    write("nostdencoding.def", "; glyphs by name\nalpha 03B1 61\nbeta 03B2 62\n.notdef 0020 20\n");
    std::unique_ptr<zorCodePage> glyphs = mapped("nostdencoding", nullptr);
    EXPECT_EQ(256, glyphs->getMaxSize());
    EXPECT_STREQ("beta", glyphs->getCharName(1));
    char alpha[] = "Alpha";
    char* more[] = {alpha};
    EXPECT_EQ(1, glyphs->mapCharNameToUnicodeANSI(more, 1, &unicodes, &count, &ansi, nullptr));
    EXPECT_EQ(0x3B1, unicodes[0]);
    EXPECT_EQ('a', ansi[0]);
    delete[] unicodes;
    delete[] ansi;
}

TEST_F(zorCodePageTest, CoreTablesLoadFromTheMappingDefinitionsFile)
{
    copyData("273.cp");
    loadMappingDef("[CODEPG]\nT1000273=273,1252\n");
    unsigned char* table = zorUtils::getASCIICodePage();
    EXPECT_EQ(1, zorCodePage::fillCodePageArray(table, "T1000273"));
    EXPECT_EQ(0xC4, table[0x4A]);
    EXPECT_EQ(0x4A, zorUtils::getEBCDICCodePage()[0xC4]);
    vmrConsoleCapture console;
    // The default code page the settings were never asked for is the
    // built-in 500 it names: nothing changes, so the console hears nothing.
    EXPECT_EQ(0, zorCodePage::fillCodePageArray(table, "T1V10500"));
    EXPECT_EQ("", console.text());
    EXPECT_EQ(0x5B, table[0x4A]);
    EXPECT_EQ(0, std::memcmp(zorUtils::getEBCDICCodePage(), zorUtils::getBuiltInEBCDICCodePage(), 256));
    EXPECT_EQ(0, zorCodePage::fillCodePageArray(table, ""));
}

TEST_F(zorCodePageTest, FixedTablesRefuseCodesBeyondTheirPlaces)
{
    write("893.cp", "LA010000 C1 0041 41\n.notdef 6F 003F 3F\nLB010000 1C1 0042 42\n"
                    "LC010000 C3 0043 143\n");
    unsigned char table[256];
    vmrConsoleCapture console;
    EXPECT_EQ(1, zorCodePage::fillCodePageArray(table, ini->getCodePagePath(), 893));
    EXPECT_EQ(0x41, table[0xC1]);
    EXPECT_EQ(0x3F, table[0x6F]); // a .notdef line is an ordinary line here
    EXPECT_NE(std::string::npos, console.text().find("Warning! Invalid entry in (LB010000 1C1 0042 42)"));
    EXPECT_EQ(0, zorCodePage::fillCodePageArray(table, ini->getCodePagePath(), 894));

    loadMappingDef("[CODEPG]\nT1000893=893,1252\n");
    unsigned char core[256];
    EXPECT_EQ(1, zorCodePage::fillCodePageArray(core, "T1000893"));
    EXPECT_EQ(' ', core[0x6F]); // .notdef changes nothing in the core tables
    EXPECT_NE(std::string::npos, console.text().find("893.cp: invalid entry in (LC010000 C3 0043 143)"));
}

TEST_F(zorCodePageTest, ConstructionClassifiesTheName)
{
    loadMappingDef("[XFONT]\nX0ABC12=C0ABC,T1V10500\n");
    zorCodePage byFont("x0abc12", ini->getCodePagePath());
    EXPECT_STREQ("x0abc12", byFont.getCodedFontName());
    EXPECT_STREQ("T1V10500", byFont.getName());
    zorCodePage number("500", ini->getCodePagePath());
    EXPECT_STREQ("500", number.getCodePageName());
    EXPECT_EQ(nullptr, number.getCodedFontName());
    vmrResetRegistry();
    zorCodePage unloaded("X0ABC12", nullptr);
    EXPECT_STREQ("DEFAULT", unloaded.getName());
    EXPECT_EQ(nullptr, unloaded.getGlyphNameList(nullptr));
    EXPECT_EQ(unloaded.getGlyphNameList("alpha"), unloaded.getGlyphNameList("Alpha"));
    EXPECT_EQ(unloaded.getGlyphNameList(".notdef"), unloaded.getGlyphNameList("9dot"));
}

TEST_F(zorCodePageTest, ListingRow)
{
    zorCodePage cp("T1V10500", "/cp/");
    cp.setCPGID(500);
    cp.setMapFileName("500.cp");
    std::unique_ptr<char[]> row(cp.toString());
    EXPECT_STREQ("\r\n       T1V10500(*)  No      CPGID=500\r\n"
                 "                            Filled from mapping def=No\r\n"
                 "                            CPFileName=/cp/500.cp\r\n"
                 "                            Encoding=ANSI \r\n",
                 row.get());
}

} // namespace

TEST_F(zorCodePageTest, DefaultCharacterForCodePointsWithoutOne)
{
    write("904.cp", "LA010000 C1 0041 41\nSM560000 6F 003F 3F\n.notdef 5C 002A 2A\n");
    write("905.cp", "LA010000 C1 0041 41\n");
    struct
    {
        const char* cpgid;
        const char* defaultName;
        unsigned char expected;
    } cases[] = {
        {"904", "SM560000", '?'}, // the default GCGID's entry
        {"904", nullptr, '*'},    // else the file's .notdef
        {"904", "ZZ999999", '*'}, // a default GCGID the page lacks
        {"905", nullptr, ' '},    // else a blank
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<zorCodePage> cp = mapped((std::string("T1000") + c.cpgid).c_str(), c.cpgid);
        cp->setDefaultCharName(c.defaultName);
        EXPECT_EQ(c.expected, cp->getDefaultSingleByte()) << c.cpgid << " " << (c.defaultName ? c.defaultName : "-");
    }
}
