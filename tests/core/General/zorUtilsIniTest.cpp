// INI lines and sections, OCA colours and the colour table, MIME types, paper
// sizes, trimmed images and masked parameter lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "zorColor.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Turns a text that the caller owns into a std::string and frees it with delete[], so it may be
// given only results of new char[] and the pointer is dead afterwards. Null becomes "<null>",
// which lets the tables below tell a missing field from an empty one.
std::string take(char* text)
{
    if (!text)
        return "<null>";
    std::string s(text);
    delete[] text;
    return s;
}

// A temporary file with the given content, opened for reading.
struct TempFile {
    // tmpfile opens in binary update mode, so line ends reach the reader as written. The rewind is
    // needed both to start reading at the first byte and because C demands a reposition between
    // writing and reading the same stream.
    explicit TempFile(const std::string& content)
    {
        file = tmpfile();
        fwrite(content.data(), 1, content.size(), file);
        rewind(file);
    }
    // Closing the stream also deletes the file, so a test must not close file itself.
    ~TempFile() { fclose(file); }
    FILE* file;
};

// Each test gets a fresh registry, as every exported API call does.
class zorUtilsIniTest : public ::testing::Test {
protected:
    // Colours and tables set through the registry's ini would otherwise carry over into the next
    // test. Asking hasSingleton first keeps a test that never touched the registry from deleting
    // one.
    void TearDown() override
    {
        if (zorGlobalDSPool::hasSingleton())
            delete zorGlobalDSPool::getSingleton();
    }
};

// ---------------------------------------------------------------------------
// Key=value fields
// ---------------------------------------------------------------------------

struct FieldCase {
    const char* line;
    // Fields count from 1; 0 is no field and gives null in both forms.
    int n;
    const char* withKey;    // fetchValue, "<null>" for null
    const char* withoutKey; // fetchValueWithoutKey
};

// The two forms differ in where field 1 begins: fetchValue starts after the "=",
// fetchValueWithoutKey at the start of the line, so "key=a,b,c" gives "a" and "key=a". Later
// fields agree except for an empty one in the middle, which is "" with the key form and null
// without. A line with no "=" has no fields at all for fetchValue, even when it holds separators.
const FieldCase kFieldCases[] = {
    {"key=a,b,c", 1, "a", "key=a"},
    {"key=a,b,c", 2, "b", "b"},
    {"key=a,b,c", 3, "c", "c"},
    {"key=a,b,c", 4, "<null>", "<null>"},
    {"key=a,,c", 2, "", "<null>"},       // empty field: empty text vs null
    {"key=a,,c", 3, "c", "c"},
    {"key=,b", 1, "<null>", "key="},     // sep right after "="
    {"key=a,", 2, "<null>", "<null>"},   // trailing separator
    {"key=", 1, "<null>", "key="},       // "=" is the last character
    {"key= a , b", 1, " a ", "key= a "}, // blanks are kept
    {"novalue", 1, "<null>", "novalue"},
    {"novalue", 2, "<null>", "<null>"},
    {";key=a", 1, "<null>", "<null>"},   // comment line
    {" ;key=a", 1, "a", " ;key=a"},       // not a comment for the fetch routines
    {"a,,c", 2, "<null>", "<null>"},
    {"a,b,c", 3, "<null>", "c"},
    {"key=a,b", 0, "<null>", "<null>"},
    {"", 1, "<null>", "<null>"},
};

TEST_F(zorUtilsIniTest, FetchValueFieldsTable)
{
    for (const FieldCase& c : kFieldCases) {
        std::string line(c.line);
        // The routines take a writable char*, so each gets its own copy of the line, and nothing
        // one of them did to its text could change the answer of the other.
        std::vector<char> a(line.begin(), line.end()), b(line.begin(), line.end());
        a.push_back(0);
        b.push_back(0);
        EXPECT_EQ(take(zorUtils::fetchValueWithoutKey(b.data(), c.n, ',')), c.withoutKey)
            << c.line << " field " << c.n;
        EXPECT_EQ(take(zorUtils::fetchValue(a.data(), c.n, ',')), c.withKey)
            << c.line << " field " << c.n;
    }
    // A null line is answered with null, just like a missing field.
    EXPECT_EQ(zorUtils::fetchValue(nullptr, 1, ','), nullptr);
    EXPECT_EQ(zorUtils::fetchValueWithoutKey(nullptr, 1, ','), nullptr);
}

// A NUL separator is never inside a line: the whole value is one field and
// no later field exists. Each line sits in a heap buffer of its exact size,
// so a read past the terminator shows under AddressSanitizer.
TEST_F(zorUtilsIniTest, NulSeparatorMakesTheLineOneField)
{
    struct {
        const char* line;
        int n;
        const char* withKey;
        const char* withoutKey;
        // The buffer forms have no way to return null: a field that does not exist shows as empty
        // text, where the fetch forms give null.
        const char* buffered; // getValue, then getValueWithoutKey
        const char* bufferedWithoutKey;
    } cases[] = {
        {"key=a,b", 1, "a,b", "key=a,b", "a,b", "key=a,b"},
        {"key=a,b", 2, "<null>", "<null>", "", ""},
        {"key=", 2, "<null>", "<null>", "", ""},
        {"novalue", 3, "<null>", "<null>", "", ""},
    };
    for (const auto& c : cases) {
        size_t size = strlen(c.line) + 1;
        // One routine per round, each on a freshly allocated line, so the four answers do not
        // depend on the order of the calls.
        for (int form = 0; form < 4; ++form) {
            std::unique_ptr<char[]> line(new char[size]);
            memcpy(line.get(), c.line, size);
            char buf[32];
            switch (form) {
            case 0:
                EXPECT_EQ(take(zorUtils::fetchValue(line.get(), c.n, '\0')), c.withKey) << c.line << " " << c.n;
                break;
            case 1:
                EXPECT_EQ(take(zorUtils::fetchValueWithoutKey(line.get(), c.n, '\0')), c.withoutKey)
                    << c.line << " " << c.n;
                break;
            case 2:
                zorUtils::getValue(line.get(), c.n, buf, sizeof buf, '\0');
                EXPECT_STREQ(buf, c.buffered) << c.line << " " << c.n;
                break;
            default:
                zorUtils::getValueWithoutKey(line.get(), c.n, buf, sizeof buf, '\0');
                EXPECT_STREQ(buf, c.bufferedWithoutKey) << c.line << " " << c.n;
                break;
            }
        }
    }
}

TEST_F(zorUtilsIniTest, KeyOfLineStripsAndMatchesIgnoringCase)
{
    char line[] = "  Key =v\r\n";
    // Blanks before the key go, but the one before "=" stays in the fetched key. isKeyFound still
    // matches "key" against this line, so the comparison does not count that trailing blank.
    EXPECT_EQ(take(zorUtils::fetchKeyOfLine(line)), "Key ");
    char line2[] = "  Key =v\r\n";
    EXPECT_TRUE(zorUtils::isKeyFound(line2, "key"));
    // The whole key must match; a mere beginning of it does not.
    EXPECT_FALSE(zorUtils::isKeyFound(line2, "ke"));

    struct {
        const char* line;
    } nullKeys[] = {{"=v"}, {"novalue"}, {"   "}, {";k=v"}, {"  ;k=v"}};
    // No key comes from an empty name, a line without "=", blanks alone or a comment. Here a
    // comment may be indented, unlike in the fetch routines above, where " ;key=a" still yields
    // its value.
    for (auto& c : nullKeys) {
        std::vector<char> buf(c.line, c.line + strlen(c.line) + 1);
        EXPECT_EQ(zorUtils::fetchKeyOfLine(buf.data()), nullptr) << c.line;
    }
    char comment[] = "  ;k=v";
    EXPECT_FALSE(zorUtils::isKeyFound(comment, "k"));
    char any[] = "k=v";
    // An empty key matches nothing, so it cannot be used to accept whatever line comes next.
    EXPECT_FALSE(zorUtils::isKeyFound(any, ""));
    EXPECT_FALSE(zorUtils::isKeyFound(nullptr, "k"));
}

TEST_F(zorUtilsIniTest, BufferFormsStripAndCountFromLineStart)
{
    char buf[16];
    char line[] = "key= a ,b ,c";
    // Unlike fetchValue, which gives " a " with its blanks, the buffer form strips the field.
    zorUtils::getValue(line, 1, buf, sizeof buf, ',');
    EXPECT_STREQ(buf, "a");
    zorUtils::getValue(line, 2, buf, sizeof buf, ',');
    EXPECT_STREQ(buf, "b");
    // The line has three fields. Asking for a fourth must overwrite the "b" left by the call
    // before, or a caller reusing its buffer would take the old value for the new one.
    zorUtils::getValue(line, 4, buf, sizeof buf, ',');
    EXPECT_STREQ(buf, "");
    // A separator inside the key counts for the later fields.
    char keyed[] = "k,x=1,2";
    // Field 1 starts after the "=" and comes out as "1,2" with its comma. Field 2 is counted from
    // the start of the line, between the first and second comma, and is therefore "x=1".
    zorUtils::getValue(keyed, 1, buf, sizeof buf, ',');
    EXPECT_STREQ(buf, "1,2");
    zorUtils::getValue(keyed, 2, buf, sizeof buf, ',');
    EXPECT_STREQ(buf, "x=1");
    char small[4];
    char longer[] = "k=abcdef";
    // A value too long for the buffer is cut to fit: four bytes hold "abc" and the terminator.
    zorUtils::getValue(longer, 1, small, sizeof small, ',');
    EXPECT_STREQ(small, "abc");
    char nokey[] = "a,,c";
    // The old text makes it visible that an empty field clears the buffer instead of leaving it as
    // it was.
    strcpy(buf, "junk");
    zorUtils::getValueWithoutKey(nokey, 2, buf, sizeof buf, ',');
    EXPECT_STREQ(buf, "");
    zorUtils::getValueWithoutKey(nokey, 3, buf, sizeof buf, ',');
    EXPECT_STREQ(buf, "c");
}

// ---------------------------------------------------------------------------
// Lines and sections
// ---------------------------------------------------------------------------

TEST_F(zorUtilsIniTest, ReadLineSkipsCommentsAndEndsWithNull)
{
    TempFile f("; comment\nkey=1\n ; indented\n");
    char buf[64];
    FILE* fp = f.file;
    // With the last argument true, lines starting with ";" are skipped, so the first read already
    // gives the second line. The line end stays in the buffer; callers that need the bare value
    // must strip it.
    ASSERT_NE(zorUtils::readLine(fp, buf, sizeof buf, true), nullptr);
    EXPECT_STREQ(buf, "key=1\n");
    ASSERT_NE(zorUtils::readLine(fp, buf, sizeof buf, true), nullptr);
    EXPECT_STREQ(buf, " ; indented\n"); // a comment must start in column 1
    // At the end of the file the buffer is emptied as well, so a caller that misses the null does
    // not work on the previous line again.
    EXPECT_EQ(zorUtils::readLine(fp, buf, sizeof buf, true), nullptr);
    EXPECT_EQ(buf[0], 0);
}

TEST_F(zorUtilsIniTest, OverlongLineIsNotSplitIntoTwoLines)
{
    // The tail of a long value holds "=": read as a line of its own it would
    // look like a key line.
    std::string longValue = "Password=" + std::string(200, 'x') + "=tail\nNext=1\n";
    TempFile f(longValue);
    char buf[64];
    FILE* fp = f.file;
    ::testing::internal::CaptureStderr();
    ASSERT_NE(zorUtils::readLine(fp, buf, sizeof buf, true), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning! Line longer than 63 characters cut\n"); // never the line: it may be a secret
    // 64 bytes hold 63 characters and the terminator. The rest of the long line is read and
    // dropped, which is why the next call gives "Next=1" and not the tail.
    EXPECT_EQ(strlen(buf), 63u);
    ASSERT_NE(zorUtils::readLine(fp, buf, sizeof buf, true), nullptr);
    EXPECT_STREQ(buf, "Next=1\n");

    // The whole-line form keeps everything.
    rewind(fp);
    zorString line;
    ASSERT_TRUE(zorUtils::readLine(fp, &line, true));
    // The expected text includes its line end: 9 characters of key and "=", 200 of filling, 5 of
    // "=tail" and the newline make 215, all returned in one piece.
    EXPECT_EQ(std::string(line.getValue()), longValue.substr(0, longValue.find('\n') + 1));
    ASSERT_TRUE(zorUtils::readLine(fp, &line, true));
    EXPECT_STREQ(line.getValue(), "Next=1\n");
    EXPECT_FALSE(zorUtils::readLine(fp, &line, true));
}

TEST_F(zorUtilsIniTest, GoToSectionFindsHeadersIgnoringCaseAndOuterBlanks)
{
    // This header is far longer than the 64-byte buffer used for reading below, so goToSection
    // must not depend on headers being short.
    const std::string longName(298, 'S'); // "[" + 298 + "]" = 300 characters
    TempFile f("[Other]\nkey=0\n  [SETTINGS]  \nkey=1\n[ Inner ]\nkey=2\n[" + longName +
               "]\nkey=3\n");
    char buf[64];
    FILE* fp = f.file;

    // On success the file stands just behind the header, so the next readLine gives the first line
    // of the section.
    ASSERT_TRUE(zorUtils::goToSection("settings", fp, "test.ini"));
    ASSERT_NE(zorUtils::readLine(fp, buf, sizeof buf, true), nullptr);
    EXPECT_STREQ(buf, "key=1\n");

    EXPECT_FALSE(zorUtils::goToSection("Inner", fp, "test.ini")); // inner blanks count
    // This header is found directly after a failed search, so a search does not start where the
    // last one stopped; sections can be asked for in whatever order.
    EXPECT_TRUE(zorUtils::goToSection(" Inner ", fp, "test.ini"));

    ASSERT_TRUE(zorUtils::goToSection(longName.c_str(), fp, "test.ini"));
    ASSERT_NE(zorUtils::readLine(fp, buf, sizeof buf, true), nullptr);
    EXPECT_STREQ(buf, "key=3\n");

    // A section that is absent, empty or null is answered with false and no exception; the
    // exception in the next test is for a file that cannot be positioned.
    EXPECT_FALSE(zorUtils::goToSection("Missing", fp, "test.ini"));
    EXPECT_FALSE(zorUtils::goToSection("", fp, "test.ini"));
    EXPECT_FALSE(zorUtils::goToSection(nullptr, fp, "test.ini"));
}

TEST_F(zorUtilsIniTest, GoToSectionOnUnseekableFileRaises70)
{
    // A pipe can be read but not positioned, which makes the seek inside goToSection fail without
    // needing a damaged file.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* fp = fdopen(fds[0], "r");
    ::testing::internal::CaptureStderr();
    zorException* caught = nullptr;
    try {
        zorUtils::goToSection("S", fp, nullptr);
    } catch (zorException* e) {
        // Exceptions are thrown as pointers, so whoever catches one owns it and must delete it. It
        // is kept until after the capture of stderr has ended, since a failing ASSERT would leave
        // the test before that.
        caught = e;
    }
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(caught, nullptr);
    EXPECT_EQ(caught->getErrorCode(), 70);
    // A null file name is written as NULL in the message instead of being passed on as a null
    // text.
    EXPECT_STREQ(caught->getExcMsg(),
                 "E070: Unable to move a file pointer to specified location. File Name: NULL");
    delete caught;
    // fclose also closes fds[0], which fdopen took over; the write end was never wrapped and is
    // closed by itself.
    fclose(fp);
    close(fds[1]);
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

TEST_F(zorUtilsIniTest, OcaCodesGiveTheStandardRgbWithoutSettings)
{
    // Start from an empty colour list, so only the built-in values count.
    zorGlobalDSPool::getSingleton()->getIni()->setAFPColorList(nullptr);
    // Red is the lowest byte of the result: code 2, red, is 0x0000FF and code 1, blue, is
    // 0xFF0000. The 0xFF forms do not simply repeat the low codes: 7 is white and 8 black, but
    // 0xFF07 is black and 0xFF08 white. Masking off the high byte would swap them.
    struct {
        unsigned long code;
        unsigned long rgb;
    } cases[] = {
        {1, 0xFF0000},      {0xFF01, 0xFF0000}, {2, 0x0000FF},  {0xFF02, 0x0000FF},
        {3, 0xFF00FF},      {4, 0x00FF00},      {5, 0xFFFF00},  {6, 0x00FFFF},
        {7, 0xFFFFFF},      {8, 0x000000},      {9, 0xAA0000},  {10, 0x0080FF},
        {11, 0xAA00AA},     {12, 0x009200},     {13, 0xAA9200}, {14, 0x02A0C4},
        {15, 0x838383},     {16, 0x003090},     {0xFF08, 0xFFFFFF},
        {0, 0x000000},      {0xFF00, 0x000000}, {0xFF07, 0x000000},
    };
    for (auto& c : cases)
        EXPECT_EQ(zorUtils::toRGB(5, c.code), c.rgb) << std::hex << c.code;
    // Values of colour spaces 1 and 2 come back unchanged, without any conversion.
    EXPECT_EQ(zorUtils::toRGB(1, 0x123456), 0x123456u);
    EXPECT_EQ(zorUtils::toRGB(2, 0x01020304), 0x01020304u);
}

TEST_F(zorUtilsIniTest, SettingsColourTableOverridesTheBuiltInValue)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->addAFPColor("Red", (unsigned char)200, 0, 0, 0, 0);
    // The entry's red of 200 is 0xC8 and lands in the lowest byte, replacing the built-in
    // 0x0000FF.
    EXPECT_EQ(zorUtils::toRGB(5, 2), 0x0000C8u);
    ini->addAFPColor("default", (unsigned char)1, 2, 3, 0, 0);
    // 0xFF07 is looked up under the name "default": 1, 2, 3 packs to 0x030201.
    EXPECT_EQ(zorUtils::toRGB(5, 0xFF07), 0x030201u);
    // Code 3 is found under either of its names.
    ini->addAFPColor("Magenta", (unsigned char)200, 0, 100, 0, 0);
    EXPECT_EQ(zorUtils::toRGB(5, 3), 0x6400C8u);
    ini->addAFPColor("Pink", (unsigned char)10, 0, 10, 0, 0);
    // Both names are in the list by now, and 0xFF03 takes Pink: 10, 0, 10 is 0x0A000A.
    EXPECT_EQ(zorUtils::toRGB(5, 0xFF03), 0x0A000Au);
}

TEST_F(zorUtilsIniTest, RgbValuesMapBackToOcaCodes)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setAFPColorList(nullptr);
    // A starting value that no colour has shows whether the routine wrote the code, as black's
    // answer is 0.
    unsigned long code = 99;
    EXPECT_TRUE(zorUtils::doesAFPSOCAColorExist(0x000000, 1, &code));
    EXPECT_EQ(code, 0u); // black is 0 without a list entry named Black
    EXPECT_TRUE(zorUtils::doesAFPSOCAColorExist(0x0080FF, 1, &code));
    EXPECT_EQ(code, 10u);
    EXPECT_FALSE(zorUtils::doesAFPSOCAColorExist(0x010203, 1, &code));
    // The value 0 was found in space 1 but is refused in space 2: the lookup does not treat the
    // number alike in both. In space 5 the value already is a code and is handed back as it is.
    EXPECT_FALSE(zorUtils::doesAFPSOCAColorExist(0, 2, &code));
    EXPECT_TRUE(zorUtils::doesAFPSOCAColorExist(0xFF08, 5, &code));
    EXPECT_EQ(code, 0xFF08u);

    ini->addAFPColor("Black", (unsigned char)0, 0, 0, 0, 0);
    ini->addAFPColor("Corporate", (unsigned char)1, 2, 3, 0, 0);
    EXPECT_TRUE(zorUtils::doesAFPSOCAColorExist(0x000000, 1, &code));
    EXPECT_EQ(code, 8u);
    code = 42;
    // True means that the colour is in the list, not that a code was stored. A caller must give
    // the variable a sensible value before the call.
    EXPECT_TRUE(zorUtils::doesAFPSOCAColorExist(0x030201, 1, &code));
    EXPECT_EQ(code, 42u); // an entry of another name names no code
}

TEST_F(zorUtilsIniTest, WhiteAndMediumByColourSpace)
{
    // White depends on the space: full red, green and blue in 1, no ink at all in 2, code 7 in 5.
    // Code 0xFF08 does not count here, although toRGB turns it into 0xFFFFFF.
    EXPECT_TRUE(zorUtils::isWhite(1, 0xFFFFFF));
    EXPECT_TRUE(zorUtils::isWhite(2, 0));
    EXPECT_TRUE(zorUtils::isWhite(5, 7));
    EXPECT_FALSE(zorUtils::isWhite(5, 0xFF08));
    EXPECT_FALSE(zorUtils::isWhite(3, 0xFFFFFF));
    EXPECT_TRUE(zorUtils::isMediumColor(2, 0));
    EXPECT_TRUE(zorUtils::isMediumColor(5, 0xFFFFFF));
    EXPECT_FALSE(zorUtils::isMediumColor(1, 0));
}

// An 18-slot table of RGB entries with tolerance t.
struct Table {
    // The slots point into the entries of the same object, so a Table must outlive every user of
    // its slots.
    zorColor entries[18];
    zorColor* slots[18];
    Table(int t)
    {
        // Written as red, green, blue. Slots 1 to 16 hold the built-in colours of the codes with
        // the same numbers: slot 10 is 255, 128, 0, which toRGB gives as 0x0080FF. Black and white
        // each stand in two slots, which the test for ties relies on.
        static const unsigned char rgb[18][3] = {
            {0, 0, 0},     {0, 0, 255},   {255, 0, 0},   {255, 0, 255}, {0, 255, 0},
            {0, 255, 255}, {255, 255, 0}, {255, 255, 255}, {0, 0, 0},   {0, 0, 170},
            {255, 128, 0}, {170, 0, 170}, {0, 146, 0},   {0, 146, 170}, {196, 160, 2},
            {131, 131, 131}, {144, 48, 0}, {255, 255, 255}};
        for (int i = 0; i < 18; ++i) {
            entries[i].setColorSpace(zorColor::SPACE_RGB);
            entries[i].setRGB(rgb[i][0], rgb[i][1], rgb[i][2]);
            entries[i].setTolerance(t);
            // The range is worked out after the colour and tolerance are set; changing either
            // later would call for doing it again.
            entries[i].evaluateToleranceRange(t);
            slots[i] = &entries[i];
        }
        // The grey shortcut of the nearest-colour search needs this entry's shading range, 64 to
        // 192.
        entries[15].setName("Gray");
        entries[15].setMinShadingValue(64);
        entries[15].setMaxShadingValue(192);
    }
};

TEST_F(zorUtilsIniTest, SpotColourMatchesWithinToleranceOnly)
{
    Table t(10);
    // Each channel is 5 away from 255, 0, 0 and so within the tolerance of 10. With the last
    // argument false the same colour finds nothing, and a red of 240, 15 away, is refused either
    // way.
    EXPECT_EQ(zorUtils::getSpotColorFromRGB(t.slots, 250, 5, 5, true), t.slots[2]);
    EXPECT_EQ(zorUtils::getSpotColorFromRGB(t.slots, 250, 5, 5, false), nullptr);
    EXPECT_EQ(zorUtils::getSpotColorFromRGB(t.slots, 240, 5, 5, true), nullptr);
    EXPECT_EQ(zorUtils::getSpotColorFromRGB(nullptr, 0, 0, 0, true), nullptr);
    // Pure cyan (CMYK 255,0,0,0) is RGB 0,255,255.
    EXPECT_EQ(zorUtils::getSpotColorFromCMYK(t.slots, 255, 0, 0, 0, true), t.slots[5]);
    t.slots[5] = nullptr; // missing slots are passed over
    EXPECT_EQ(zorUtils::getSpotColorFromCMYK(t.slots, 255, 0, 0, 0, true), nullptr);
}

TEST_F(zorUtilsIniTest, NearestColourAlwaysReportsItsDistance)
{
    Table t(8);
    double d = -1;
    // Grey shortcut: 100,104,96 lies within 100 +/- 8 and the shading range.
    EXPECT_EQ(zorUtils::getNearestSOCAColorFromRGB(t.slots, 100, 104, 96, &d), t.slots[15]);
    // The shortcut must still report the real distance to the grey entry, 131 in each channel:
    // differences of 31, 27 and 35 give about 53.99.
    EXPECT_NEAR(d, std::sqrt(31.0 * 31 + 27 * 27 + 35 * 35), 1e-9);
    // Outside the shading range the plain distance decides.
    d = -1;
    EXPECT_EQ(zorUtils::getNearestSOCAColorFromRGB(t.slots, 250, 10, 10, &d), t.slots[2]);
    // Differences of 5, 10 and 10 from pure red give exactly 15. The result is reported although
    // it lies outside the tolerance of 8, as the search has no upper limit here.
    EXPECT_NEAR(d, std::sqrt(25.0 + 100 + 100), 1e-9);
    // Ties keep the earlier slot (0 and 8 are both black).
    EXPECT_EQ(zorUtils::getNearestSOCAColorFromRGB(t.slots, 1, 1, 1, &d), t.slots[0]);
    EXPECT_EQ(zorUtils::getNearestSOCAColorFromCMYK(t.slots, 0, 0, 0, 255, &d), t.slots[0]);
    EXPECT_DOUBLE_EQ(d, 0.0);
    EXPECT_EQ(zorUtils::getNearestSOCAColorFromRGB(nullptr, 1, 1, 1, &d), nullptr);
    // A table whose slots are all null gives null like a missing table, so callers must check the
    // result in both cases.
    zorColor* none[18] = {};
    EXPECT_EQ(zorUtils::getNearestSOCAColorFromRGB(none, 1, 1, 1, &d), nullptr);
}

TEST_F(zorUtilsIniTest, IsSOCAColorUsesTheSettingsTable)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // In space 5 the value is accepted without looking at a table; none has been set yet, and 1234
    // still passes.
    EXPECT_TRUE(zorUtils::isSOCAColor(5, 1234, false));
    EXPECT_FALSE(zorUtils::isSOCAColor(3, 0, false));
    Table* t = new Table(0);
    zorColor** slots = new zorColor*[18];
    memcpy(slots, t->slots, sizeof t->slots);
    ini->setAFPColorTable(slots);
    EXPECT_TRUE(zorUtils::isSOCAColor(1, 0x0080FF, false));   // orange
    // The tolerance is 0, so a green of 129 instead of 128 is already another colour.
    EXPECT_FALSE(zorUtils::isSOCAColor(1, 0x0081FF, false));
    // The bytes are cyan, magenta, yellow and black from the top: full magenta alone becomes 255,
    // 0, 255, which is slot 3.
    EXPECT_TRUE(zorUtils::isSOCAColor(2, 0x00FF0000, false)); // magenta in CMYK
    // The ini must let go of the table before t is deleted, because the copied pointers still lead
    // to the entries inside t.
    ini->setAFPColorTable(nullptr);
    delete t;
}

// ---------------------------------------------------------------------------
// MIME types, paper sizes, trimmed images
// ---------------------------------------------------------------------------

TEST_F(zorUtilsIniTest, MimeTypesAreTheRegisteredOnes)
{
    struct {
        const char* format;
        const char* type;
    } cases[] = {
        {nullptr, "application/pdf"}, {"", "application/pdf"},  {"PDF", "application/pdf"},
        {"pdfa", "application/pdf"},  {"tif", "image/tiff"},    {"TIFF", "image/tiff"},
        {"jpg", "image/jpeg"},        {"Jpeg", "image/jpeg"},   {"afp", "application/afp"},
        {"ascii", "text/plain"},      {"PNG", "image/png"},     {"gif", "image/gif"},
        {"pcx", "image/vnd.zbrush.pcx"}, {"html", "text/html"}, {"xyz", ""},
    };
    // Without a format the answer is the PDF type, while an unknown format gives empty text, never
    // null, so the result can be used as a string directly.
    for (auto& c : cases)
        EXPECT_STREQ(zorUtils::getMimeType(c.format), c.type) << (c.format ? c.format : "null");
}

TEST_F(zorUtilsIniTest, PaperSizesByNameIgnoringCase)
{
    struct {
        const char* name;
        float w, h;
    } cases[] = {
        {"a4", 8.27f, 11.69f},   {"A0", 33.11f, 46.81f}, {"b5", 7.0f, 9.87f},
        {"C10", 1.12f, 1.67f},   {"4A0", 66.25f, 93.37f}, {"2a0", 46.75f, 66.25f},
        {"LETTER", 8.5f, 11.0f}, {"Ledger", 11.0f, 17.0f}, {"A11", 0, 0}, {nullptr, 0, 0},
    };
    for (auto& c : cases) {
        // Sizes are in inches: A4, 210 by 297 mm, is 8.27 by 11.69. An unknown name and null both
        // give 0 by 0, which a caller must check before dividing by a side.
        zorPaperSize s = zorUtils::getPaperSize(c.name);
        EXPECT_FLOAT_EQ(s.width, c.w) << (c.name ? c.name : "null");
        EXPECT_FLOAT_EQ(s.height, c.h) << (c.name ? c.name : "null");
    }
}

TEST_F(zorUtilsIniTest, TrimSizeCutsWhatLeavesTheArea)
{
    tagSIZE image = {100, 100}, area = {1440, 2880};
    // 100 pixels at 100 per inch are 1440 units wide. Moved right by 720 they end at 2160, 720
    // past the area, so half the width, 50 pixels, remains. The result is the size to keep, not
    // the part cut off: the height of 100 fits and is returned whole.
    tagSIZE r = zorUtils::getTrimSize(image, 100, area, 1440, 0, 720, 0);
    EXPECT_EQ(r.cx, 50);
    EXPECT_EQ(r.cy, 100);
    r = zorUtils::getTrimSize(image, 100, area, 1440, 270, 720, 0); // rotation changes nothing
    EXPECT_EQ(r.cx, 50);
    // Nothing to cut is reported as 0 by 0, not as the full size, so zero must not be read as an
    // empty image. An unknown rotation gives the same answer even where the image sticks out.
    r = zorUtils::getTrimSize(image, 100, area, 1440, 0, 0, 0); // fits
    EXPECT_EQ(r.cx, 0);
    EXPECT_EQ(r.cy, 0);
    r = zorUtils::getTrimSize(image, 100, area, 1440, 45, 720, 0); // unknown rotation
    EXPECT_EQ(r.cx, 0);
    tagSIZE small = {1440, 720};
    r = zorUtils::getTrimSize(image, 100, small, 1440, 90, 0, 0);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.cy, 50);
}

TEST_F(zorUtilsIniTest, TrimDIBImageCutsRowsToWholeBytes)
{
    // 1-bit image 20 pixels wide (3 bytes per row), 2 rows, all bits set.
    unsigned char data[6];
    memset(data, 0xFF, sizeof data);
    tagSIZE size = {20, 2}, trim = {10, 0};
    // Ten pixels need two bytes, so rows shrink from 3 bytes to 2 and the width is written back as
    // 16, not 10. The six filler bits are cleared, hence 0xC0. A trim height of 0 keeps both rows.
    std::unique_ptr<unsigned char[]> out(zorUtils::trimDIBImage(data, 1, &size, trim));
    ASSERT_TRUE(out);
    EXPECT_EQ(size.cx, 16);
    EXPECT_EQ(size.cy, 2);
    const unsigned char expected[4] = {0xFF, 0xC0, 0xFF, 0xC0};
    EXPECT_EQ(memcmp(out.get(), expected, 4), 0);

    // 8-bit image 4 x 3 cut to 2 x 2.
    unsigned char grey[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    tagSIZE gs = {4, 3}, gt = {2, 2};
    // The first two bytes of each 4-byte row survive, 1, 2 and 5, 6, and the third row is dropped.
    // The result is a new array that the caller frees with delete[]; size is changed in place.
    std::unique_ptr<unsigned char[]> g(zorUtils::trimDIBImage(grey, 8, &gs, gt));
    const unsigned char ge[4] = {1, 2, 5, 6};
    EXPECT_EQ(memcmp(g.get(), ge, 4), 0);
    EXPECT_EQ(gs.cx, 2);
    EXPECT_EQ(gs.cy, 2);
}

// ---------------------------------------------------------------------------
// Secrets in parameter lists
// ---------------------------------------------------------------------------

TEST_F(zorUtilsIniTest, PasswordsInParameterListsAreMasked)
{
    // In -ps: and PDFSecurity= the first two comma fields are masked and the rest, such as the key
    // length, stays readable. A leading "x=" or "K=" is kept and what follows it is masked. Empty
    // fields remain empty. The mask has eight stars whatever the length of the value, so it does
    // not give the length away. Even the unknown -xyzpwd: is masked, while UserName= is left
    // alone; blanks, tabs, line ends, ";" and "&" end a value.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"-if:run.ini -ps:owner,user,128,1|2 in.afp ",
         "-if:run.ini -ps:********,********,128,1|2 in.afp "},
        {"-PS:owner,,40", "-PS:********,,40"},
        {"PDFSecurity=x=own,usr,128", "PDFSecurity=x=********,********,128"},
        {"-spwd:A1B2 -epwd:secret", "-spwd:******** -epwd:********"},
        {"SignPassword=abc Password=pw UserName=bob", "SignPassword=******** Password=******** UserName=bob"},
        {"-of:pdf", "-of:pdf"},
        {"OutputFormat=pdf;UserPwd=x&ClientSecret=y", "OutputFormat=pdf;UserPwd=********&ClientSecret=********"},
        // The statistics, error-file and log headers and the command line
        // share this one masking.
        {"-if:run.ini -spwd:0A1B-2C3D -of:pdf ", "-if:run.ini -spwd:******** -of:pdf "},
        {"-ps:owner,user,128,1|2 -EPWD:plain", "-ps:********,********,128,1|2 -EPWD:********"},
        {"-ps:K=o,,40 -o:pdf in.afp", "-ps:K=********,,40 -o:pdf in.afp"},
        {"SignPassword=secret;OutputFormat=PDF", "SignPassword=********;OutputFormat=PDF"},
        {"PDFSecurity=o,u,40\tUserPasswd=x\r\nin.afp", "PDFSecurity=********,********,40\tUserPasswd=********\r\nin.afp"},
        {"-xyzpwd:topsecret", "-xyzpwd:********"},
        {"--ps:o,u,40 --spwd:x -:y", "--ps:********,********,40 --spwd:******** -:y"},
        {"-pdfa -ps: -spwd:", "-pdfa -ps: -spwd:"},
        {"in.afp -of:pdf", "in.afp -of:pdf"},
        {"", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(take(zorUtils::maskPasswords(c.in)), c.out) << c.in;
    EXPECT_EQ(zorUtils::maskPasswords(nullptr), nullptr);
    // Masking a masked text changes nothing (the command-line reader masks
    // each argument, the option model the joined text again).
    const char* once = "-ps:********,********,128 -spwd:******** UserPwd=********";
    EXPECT_EQ(take(zorUtils::maskPasswords(once)), once);
}

TEST_F(zorUtilsIniTest, OneArgumentIsMaskedWholeEvenWithBlanks)
{
    // The second argument says that the text is one single argument, so blanks belong to the
    // value. Commas still split it: "own er" and "us er" are masked as two fields and "128,1"
    // stays.
    EXPECT_EQ(take(zorUtils::maskPasswords("-spwd:my long secret", true)), "-spwd:********");
    EXPECT_EQ(take(zorUtils::maskPasswords("-ps:own er,us er,128,1", true)),
              "-ps:********,********,128,1");
    EXPECT_EQ(take(zorUtils::maskPasswords("my file.afp", true)), "my file.afp");
    // Split into words, the same text would leave the rest of the value.
    EXPECT_EQ(take(zorUtils::maskPasswords("-spwd:my long secret")), "-spwd:******** long secret");
}

} // namespace

// Replacing an owned text by a part of itself copies before the old value goes.
TEST(zorUtilsCopyText, ReplacementMayPointIntoTheOldText)
{
    char* name = zorUtils::copyText(static_cast<char*>(nullptr), "dir/file.afp");
    // name + 4 points behind "dir/" in the buffer being replaced. The returned pointer must be
    // stored, since the old one is no longer valid.
    name = zorUtils::copyText(name, name + 4);
    EXPECT_STREQ(name, "file.afp");
    delete[] name;

    zorString* secret = zorUtils::copySecret(nullptr, "user:secret");
    // The same holds for the zorString form: the 5 skips "user:", and the source lies inside the
    // object that the call replaces.
    secret = zorUtils::copySecret(secret, secret->getValue() + 5);
    EXPECT_STREQ(secret->getValue(), "secret");
    delete secret;
}
