// Tests of the EBCDIC, conversion, text, hexadecimal, number and identifier
// helpers of zorUtils.
#include "zorUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <regex>
#include <string>

namespace {

// Checks the static helpers of zorUtils against fixed expected values, and its two code page
// tables also against glibc iconv. Helpers that return a new char array have it wrapped in Text,
// so it is released with delete[] even when an expectation fails; str then turns it into a
// std::string for comparison. Several tests touch static state of zorUtils, namely the two iconv
// handles and the identifier counters, so the tests set the counters to known values first.
struct ArrayDeleter {
    void operator()(char* p) const { delete[] p; }
};
using Text = std::unique_ptr<char, ArrayDeleter>;

// A null result becomes the text "<null>", because building a std::string from a null pointer is
// undefined; a failed comparison then prints something readable.
std::string str(const Text& t) { return t ? std::string(t.get()) : std::string("<null>"); }

// One byte through glibc iconv; -1 when iconv has no mapping for it.
int iconvByte(const char* to, const char* from, unsigned char b)
{
    iconv_t cd = iconv_open(to, from);
    // -2 means that iconv does not know the pair of character sets, which keeps it apart from -1,
    // a byte without a mapping.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return -2;
    char in[1] = {static_cast<char>(b)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    // iconv moves the pointers and lowers the counts, so one byte written takes ol from 8 to 7.
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Exactly one output byte counts as a mapping; none or several give -1 like a conversion
    // error.
    if (r == static_cast<size_t>(-1) || sizeof out - ol != 1)
        return -1;
    // Without the unsigned cast, 0xE9 could come back as -23 instead of 233 where char is signed.
    return static_cast<unsigned char>(out[0]);
}

} // namespace

TEST(zorUtilsEbcdic, TranslatesTextBothWays)
{
    char e[] = {'\xC1', '\xC2', '\xC3', '\x40', '\xF1'};
    EXPECT_EQ(zorUtils::XlateData(e, 5), 5);
    EXPECT_EQ(std::string(e, 5), "ABC 1");

    // Besides plain letters this covers the special values: line feed gives 0x15, '[' (0x5B) gives
    // 0xAD, '!' (0x21) gives 0x5A, and bytes from 0x80 up give the filler 0xFF.
    unsigned char a[] = {'A', 'B', 'C', ' ', '1', '\n', 0x5B, 0x21, 0x80, 0xFF};
    EXPECT_EQ(zorUtils::reverseXlateData(a, 10), 10);
    const unsigned char expect[] = {0xC1, 0xC2, 0xC3, 0x40, 0xF1, 0x15, 0xAD, 0x5A, 0xFF, 0xFF};
    EXPECT_EQ(0, memcmp(a, expect, 10));

    EXPECT_EQ(zorUtils::XlateData(nullptr, 3), -1);
    EXPECT_EQ(zorUtils::reverseXlateData(nullptr, 3), -1);
    EXPECT_EQ(zorUtils::toAsciiChar(0), 0);
    // A zero byte is treated in two ways: toAsciiChar keeps it as 0, while XlateData turns it into
    // a blank as the table does.
    char zero[1] = {0};
    zorUtils::XlateData(zero, 1);
    EXPECT_EQ(zero[0], ' ');
    // These compare addresses: the getters hand out the tables themselves, not copies.
    EXPECT_EQ(zorUtils::getASCIICodePage(), zorUtils::toAscii);
    EXPECT_EQ(zorUtils::getEBCDICCodePage(), zorUtils::toEbcdic);

    Text eb(zorUtils::asciiToEBCDIC("AB"));
    EXPECT_EQ(static_cast<unsigned char>(eb.get()[0]), 0xC1);
    EXPECT_EQ(static_cast<unsigned char>(eb.get()[1]), 0xC2);
    EXPECT_EQ(zorUtils::asciiToEBCDIC(nullptr), nullptr);
}

// toAscii is IBM 500 to ISO 8859-1 except at these code points, where stored
// AFP names and texts rely on the library's own values.
TEST(zorUtilsEbcdic, ToAsciiAgreesWithIconvIBM500OutsideItsOwnPoints)
{
    struct OwnRange {
        int first, last, ascii;
    } ownRanges[] = {
        {0x00, 0x26, 0x20},   // EBCDIC controls read as blanks
        {0x27, 0x27, 0xB7},   // ESC stays visible as a middle dot
        {0x28, 0x3F, 0x20},   // EBCDIC controls read as blanks
        {0xB3, 0xB3, 0x00},   // IBM 500 has the middle dot 0xB7 here
        {0xFF, 0xFF, 0x20},   // EO reads as a blank
    };
    // The inclusive ranges are spread out to one entry per code point, 66 in all; a code point
    // missing from the map must agree with iconv.
    std::map<int, int> own;
    for (const OwnRange& r : ownRanges)
        for (int i = r.first; i <= r.last; ++i)
            own[i] = r.ascii;

    for (int i = 0; i < 256; ++i) {
        auto it = own.find(i);
        if (it != own.end()) {
            EXPECT_EQ(zorUtils::toAscii[i], it->second) << "EBCDIC 0x" << std::hex << i;
        } else {
            EXPECT_EQ(zorUtils::toAscii[i], iconvByte("ISO-8859-1", "IBM500", static_cast<unsigned char>(i)))
                << "EBCDIC 0x" << std::hex << i;
        }
    }
}

// toEbcdic is ISO 8859-1 to IBM 1047 for 0x00..0x7F except line feed, which
// becomes the EBCDIC new line; nothing above 0x7F has an EBCDIC form here.
TEST(zorUtilsEbcdic, ToEbcdicAgreesWithIconvIBM1047OutsideItsOwnPoints)
{
    for (int i = 0; i < 256; ++i) {
        int want;
        if (i == 0x0A)
            want = 0x15;
        else if (i >= 0x80)
            want = 0xFF;
        else
            want = iconvByte("IBM1047", "ISO-8859-1", static_cast<unsigned char>(i));
        EXPECT_EQ(zorUtils::toEbcdic[i], want) << "ASCII 0x" << std::hex << i;
    }
}

TEST(zorUtilsEbcdic, PrintableRoundTripChangesOnlyFourCharacters)
{
    // The way out follows IBM 1047 and the way back IBM 500, which differ for these four. '!' goes
    // to 0x5A, which reads back as ']' (0x5D); '[' goes to 0xAD and returns as 0xDD; ']' goes to
    // 0xBD and returns as 0xA8; '|' goes to 0x4F and returns as '!'.
    const std::map<int, int> changed = {{0x21, 0x5D}, {0x5B, 0xDD}, {0x5D, 0xA8}, {0x7C, 0x21}};
    for (int c = 0x20; c < 0x7F; ++c) {
        int back = zorUtils::toAscii[zorUtils::toEbcdic[c]];
        auto it = changed.find(c);
        EXPECT_EQ(back, it == changed.end() ? c : it->second) << "ASCII 0x" << std::hex << c;
    }
    // Two controls pass through the table's own points: 0x1B becomes EBCDIC 0x27, read as the
    // middle dot, and 0x7F becomes 0x07, read as a blank.
    EXPECT_EQ(zorUtils::toAscii[zorUtils::toEbcdic[0x1B]], 0xB7);
    EXPECT_EQ(zorUtils::toAscii[zorUtils::toEbcdic[0x7F]], 0x20);
}

TEST(zorUtilsCharset, ConvertsBigEndianUnicodeToCP1252)
{
    // "A", euro sign, "e" acute: the euro is 0x80 in Windows-1252.
    unsigned char in[] = {0x00, 0x41, 0x20, 0xAC, 0x00, 0xE9};
    char out[8] = {};
    // Both lengths are in bytes. Offering 7 of the 8 zeroed output bytes leaves a terminator for
    // the std::string below.
    EXPECT_EQ(zorUtils::translateUTF16BEtoCP1252(in, 6, out, 7), 0);
    EXPECT_EQ(std::string(out), "A\x80\xE9");

    char out2[8] = {};
    EXPECT_EQ(zorUtils::translateUCS2toCP1252(in, 6, out2, 7), 0);
    EXPECT_EQ(std::string(out2), "A\x80\xE9");

    // Null input, an input length of 0 and an output room of 0 are each refused with -1.
    EXPECT_EQ(zorUtils::translateUTF16BEtoCP1252(nullptr, 2, out, 7), -1);
    EXPECT_EQ(zorUtils::translateUCS2toCP1252(in, 0, out, 7), -1);
    EXPECT_EQ(zorUtils::translateUCS2toCP1252(in, 2, out, 0), -1);

    // A character without a CP1252 form fails with a negative error number,
    // and the converter stays usable.
    unsigned char cjk[] = {0x4E, 0x2D};
    char out3[8] = {};
    EXPECT_LT(zorUtils::translateUTF16BEtoCP1252(cjk, 2, out3, 7), 0);
    EXPECT_EQ(zorUtils::translateUTF16BEtoCP1252(in, 2, out3, 7), 0);
    EXPECT_EQ(out3[0], 'A');

    // Closing sets both static handles to null, and a second close with nothing open still
    // succeeds.
    EXPECT_EQ(zorUtils::closeEncodingConverters(), 0);
    EXPECT_EQ(zorUtils::iconvUTF16BEtoCP1252, nullptr);
    EXPECT_EQ(zorUtils::iconvUCS2toCP1252, nullptr);
    EXPECT_EQ(zorUtils::closeEncodingConverters(), 0);
}

TEST(zorUtilsText, StripsAndCompares)
{
    char a[] = " \t a b \r\n";
    EXPECT_STREQ(zorUtils::stripSpaces(a), "a b");
    char b[] = "  ";
    EXPECT_STREQ(zorUtils::stripLeadingSpaces(b), "");
    // Vertical tab counts as a space for stripping, although isBlankChar says no to it.
    char c[] = "\v\f";
    EXPECT_STREQ(zorUtils::stripTrailingSpaces(c), "");
    EXPECT_EQ(zorUtils::stripSpaces(nullptr), nullptr);

    EXPECT_TRUE(zorUtils::areStringsEqual("Abc", "aBC"));
    EXPECT_FALSE(zorUtils::areStringsEqual("Abc", "aBCd"));
    // Two null pointers do not count as equal strings.
    EXPECT_FALSE(zorUtils::areStringsEqual(nullptr, nullptr));
    // The first argument is looked for inside the second, without regard to case.
    EXPECT_TRUE(zorUtils::isSubString("FILE", "file.afp"));
    EXPECT_FALSE(zorUtils::isSubString("file.afpx", "file.afp"));

    EXPECT_EQ(zorUtils::charIndex("abcb", 'b'), 1);
    EXPECT_EQ(zorUtils::charIndex("abc", 'x'), -1);
    EXPECT_EQ(zorUtils::charIndex(nullptr, 'x'), -1);

    char r[] = "a.b.c";
    EXPECT_STREQ(zorUtils::replace(r, '.', '/'), "a/b/c");
    // A lone quote passes because the same character serves as the opening and the closing one.
    EXPECT_TRUE(zorUtils::isConstantString("\""));
    EXPECT_TRUE(zorUtils::isConstantString("\"x\""));
    EXPECT_FALSE(zorUtils::isConstantString("\"x"));

    const unsigned char bytes[] = {1, 2, 3};
    // The value comes before the count: 3 is found among the first three bytes, but not among the
    // first two.
    EXPECT_TRUE(zorUtils::isElementExist(bytes, 3, 3));
    EXPECT_FALSE(zorUtils::isElementExist(bytes, 3, 2));
}

TEST(zorUtilsText, CutsOutSubstrings)
{
    const char* t = "abcdef";
    EXPECT_EQ(str(Text(zorUtils::subString(t, 2))), "cdef");
    // A start equal to the length gives an empty string, not null; this form refuses 0 and
    // anything past the length.
    EXPECT_EQ(str(Text(zorUtils::subString(t, 6))), "");
    EXPECT_EQ(zorUtils::subString(t, 0), nullptr);
    EXPECT_EQ(zorUtils::subString(t, 7), nullptr);
    // The last argument is an inclusive end index, not a length: 1 to 3 gives three characters,
    // and 3 to 2 is refused.
    EXPECT_EQ(str(Text(zorUtils::subString(t, 1, 3))), "bcd");
    EXPECT_EQ(str(Text(zorUtils::subString(t, 4, 20))), "ef");   // stops at the end
    EXPECT_EQ(zorUtils::subString(t, 3, 2), nullptr);
    EXPECT_EQ(zorUtils::subString(t, -1, 2), nullptr);
    EXPECT_EQ(str(Text(zorUtils::subString(t, t + 1, t + 2))), "bc");
    EXPECT_EQ(str(Text(zorUtils::subString(t, t + 3, nullptr))), "def");
    EXPECT_EQ(zorUtils::subString(t, t - 1, nullptr), nullptr);
    // The end pointer is inclusive too, so one at the terminator is refused, whereas the index
    // form cuts a too large end back to the text. A null end pointer means the rest of the text.
    EXPECT_EQ(zorUtils::subString(t, t, t + 6), nullptr);
}

TEST(zorUtilsText, RemovesQuotesAndMutates)
{
    struct Case {
        const char* in;
        const char* out;   // nullptr: null result
    } cases[] = {
        {"\"abc\"", "abc"}, {"\"abc", "abc"}, {"abc", "abc"}, {"", nullptr}, {"\"", ""}, {"\"\"", ""},
    };
    for (const Case& c : cases) {
        Text r(zorUtils::removeDelimiters(c.in, '"'));
        // Null is tested apart from "", since an empty input gives null while a lone quote gives
        // an empty string.
        if (c.out == nullptr)
            EXPECT_EQ(r, nullptr) << c.in;
        else
            EXPECT_EQ(str(r), c.out) << c.in;
    }

    // The old value must come from new[], as setMutator takes it over and frees it; only the
    // returned array may be used afterwards.
    char* old = new char[4];
    strcpy(old, "old");
    Text m(zorUtils::setMutator(old, "\"\"", 1));   // old is freed (ASan checks)
    EXPECT_EQ(str(m), "");
    Text m2(zorUtils::setMutator(nullptr, "\"C:\\x\"", 5));
    EXPECT_EQ(str(m2), "C:\\x");
    EXPECT_EQ(zorUtils::setMutator(nullptr, nullptr, 1), nullptr);
    // Passing the old value as the new one must not read freed memory.
    char* same = new char[6];
    strcpy(same, "\"ab\"");
    Text m3(zorUtils::setMutator(same, same, 1));
    EXPECT_EQ(str(m3), "ab");
}

TEST(zorUtilsText, RecognisesNumbers)
{
    // Despite the name, a decimal point is accepted. One leading minus and one point are allowed
    // and no digit is required, so "-" and "." pass; a true result does not promise a number.
    struct Case {
        const char* text;
        bool isInt;
    } cases[] = {
        {"-12.5", true}, {"12", true}, {"1.2.3", false}, {"", false}, {"-", true},
        {".", true},     {"1a", false}, {"--1", false},  {" 1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zorUtils::isInt(c.text), c.isInt) << c.text;
    EXPECT_FALSE(zorUtils::isInt(nullptr));
}

TEST(zorUtilsText, ConvertsLatin1ToUtf8)
{
    // Length 0 converts the whole string. 0xE9 becomes two bytes: 0xC0 plus its top two bits (3)
    // is 0xC3, and 0x80 plus its low six (0x29) is 0xA9.
    Text u(zorUtils::asciiToUTF8("a\xE9z", 0));
    EXPECT_EQ(str(u), "a\xC3\xA9z");
    // The length counts input bytes: two are read, three are written.
    Text v(zorUtils::asciiToUTF8("\xFFxyz", 2));
    EXPECT_EQ(str(v), "\xC3\xBFx");
}

TEST(zorUtilsHex, ParsesHexadecimalTexts)
{
    EXPECT_EQ(zorUtils::strToHex("1F"), 31);
    // Only the low 16 bits are kept, so 0x10000 gives 0 and 0x12345 gives 0x2345. A character that
    // is no digit counts as 0.
    EXPECT_EQ(zorUtils::strToHex("10000"), 0);
    EXPECT_EQ(zorUtils::strToHex("12345"), 0x2345);
    EXPECT_EQ(zorUtils::strToHex("FFFF"), 65535);
    EXPECT_EQ(zorUtils::strToHex("x1"), 1);
    EXPECT_EQ(zorUtils::strToHex(nullptr), 0);

    EXPECT_EQ(zorUtils::hexToInt("1f"), 31);
    EXPECT_EQ(zorUtils::hexToInt("7FFFFFFF"), 0x7FFFFFFF);
    // Eight digits fill all 32 bits, so the result can be negative.
    EXPECT_EQ(zorUtils::hexToInt("FFFFFFFF"), -1);
    EXPECT_EQ(zorUtils::hexToInt("G"), 'G');   // non-digits count with their code
    EXPECT_EQ(zorUtils::hexToInt(nullptr), 0);

    EXPECT_EQ(zorUtils::charToHex('b'), 11);
    // The 0 for a non-digit looks the same as the digit '0'; binValue answers -1 instead and reads
    // letters up to base 36, so 'z' is 10 + 25.
    EXPECT_EQ(zorUtils::charToHex('g'), 0);
    EXPECT_EQ(zorUtils::binValue('z'), 35);
    EXPECT_EQ(zorUtils::binValue('Z'), 35);
    EXPECT_EQ(zorUtils::binValue('-'), -1);
    EXPECT_TRUE(zorUtils::isBlankChar('\f'));
    EXPECT_FALSE(zorUtils::isBlankChar('\v'));
}

TEST(zorUtilsHex, WritesAndReadsGroupedHex)
{
    const char four[] = {'\x01', '\x23', '\x45', '\x67'};
    char out[64];
    zorUtils::bin2hex(four, out, 4, true);
    EXPECT_STREQ(out, "01234567");
    const char five[] = {'\x01', '\x23', '\x45', '\x67', '\xAB'};
    zorUtils::bin2hex(five, out, 5, true);
    EXPECT_STREQ(out, "01234567-AB");
    zorUtils::bin2hex(five, out, 5, false);
    EXPECT_STREQ(out, "01234567AB");

    char sixteen[16];
    for (int i = 0; i < 16; ++i)
        sixteen[i] = static_cast<char>(0x11 * (i % 16));
    zorUtils::bin2hex(sixteen, out, 16, true);
    // The dashes follow digits 8, 17 and 26, so the second one splits the pair of byte 0x88. A
    // reader has to drop dashes before it pairs digits.
    EXPECT_STREQ(out, "00112233-445566778-899AABBCC-DDEEFF");

    char bin[32];
    zorUtils::hex2bin(out, bin, static_cast<int>(strlen(out)));
    EXPECT_EQ(0, memcmp(bin, sixteen, 16));
    // A zero byte follows the data, so the target needs one byte more than the digits give.
    EXPECT_EQ(bin[16], 0);

    char b2[8];
    const char* spaced = "41 42-43 4";
    zorUtils::hex2bin(spaced, b2, static_cast<int>(strlen(spaced)));
    // Blanks and dashes are skipped, and the last digit without a partner is dropped; the fourth
    // byte compared is the terminator.
    EXPECT_EQ(std::string(b2, 4), std::string("ABC\0", 4));
}

TEST(zorUtilsNumbers, RoundsHalvesDownAndCopiesBits)
{
    // Halves go towards minus infinity, so 2.5 gives 2 and -2.5 gives -3. The extreme values guard
    // against a bare ceil(x - 0.5): for -0.49999999999999994 the subtraction itself rounds to
    // -1.0, giving -1 instead of 0.
    struct Case {
        double in, out;
    } cases[] = {{2.4, 2}, {2.5, 2}, {2.6, 3}, {-2.4, -2}, {-2.5, -3}, {0.5, 0}, {-0.5, -1},
                 {1.5, 1}, {-1.5, -2}, {3.0, 3}, {0.0, 0}, {1.0, 1}, {-3.0, -3},
                 // Beyond 2^52 every number is whole; just below, halves still round down.
                 {4503599627370497.0, 4503599627370497.0}, {-4503599627370497.0, -4503599627370497.0},
                 {4503599627370494.5, 4503599627370494.0}, {-4503599627370494.5, -4503599627370495.0},
                 {1e300, 1e300}, {0.49999999999999994, 0}, {-0.49999999999999994, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(zorUtils::round(c.in), c.out) << c.in;
    // A negative number that rounds to zero keeps its sign, as ceil gives it.
    EXPECT_TRUE(std::signbit(zorUtils::round(-0.3)));
    // -0.0 equals 0.0 in a comparison, so only signbit can show the sign.
    EXPECT_TRUE(std::signbit(zorUtils::round(-0.0)));
    EXPECT_FALSE(std::signbit(zorUtils::round(0.3)));

    unsigned char b = 0xFF;
    zorUtils::clearBits(&b, 2, 3);   // positions 2..4 from the high bit
    // The mask for three bits from position 2 is 0011 1000, and 0xFF without 0x38 is 0xC7.
    EXPECT_EQ(b, 0xC7);
    zorUtils::clearBits(&b, 0, 9);   // out of range: unchanged
    EXPECT_EQ(b, 0xC7);

    unsigned char d = 0x00;
    // The arguments are target, target position, source, source position and count, with positions
    // counted from the high bit; here the high half of 0xF0 lands in the low half.
    zorUtils::copyBits(&d, 4, 0xF0, 0, 4);
    EXPECT_EQ(d, 0x0F);
    d = 0xFF;
    zorUtils::copyBits(&d, 0, 0x05, 5, 3);   // bits 101 to the top
    // Zero bits are copied as well: 101 over the top of 0xFF gives 1011 1111.
    EXPECT_EQ(d, 0xBF);

    struct timeb t0 = {}, t1 = {};
    t0.time = 100;
    t0.millitm = 900;
    t1.time = 102;
    t1.millitm = 100;
    // Milliseconds from the first time to the second: 2 seconds less 800 ms.
    EXPECT_EQ(zorUtils::getTimeDifference(t0, t1), 1200);
}

TEST(zorUtilsIds, MakesUniqueIdentifiers)
{
    Text uuid(zorUtils::generateMACUUID());
    ASSERT_NE(uuid, nullptr);
    // The third group must start with 1, the version digit of a time-based UUID.
    EXPECT_TRUE(std::regex_match(str(uuid), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << str(uuid);

    // The counter is raised before use, so 0 yields number 1. Both prefixes draw on the same
    // counter, which is why the next one is MF2.
    zorUtils::uiResGlobalID = 0;
    EXPECT_EQ(str(Text(zorUtils::getUniqueGlobalID(false))), "MC1");
    EXPECT_EQ(str(Text(zorUtils::getUniqueGlobalID(true))), "MF2");
    zorUtils::uiResGlobalID = 4294967294u;   // the largest number still fits
    EXPECT_EQ(str(Text(zorUtils::getUniqueGlobalID(true))), "MF4294967295");

    // The name is the prefix ("Img" when null), the spool count in four digits and the raised
    // image number in six.
    zorUtils::iSpoolCount = 3;
    zorUtils::iLastImgNrThe = 0;
    char buf[32];
    EXPECT_STREQ(zorUtils::getUniqueImageId(buf, sizeof buf, nullptr), "Img0003000001");
    EXPECT_STREQ(zorUtils::getUniqueImageId(buf, sizeof buf, "Pic"), "Pic0003000002");
    // The name is cut to seven characters and a terminator. Here the prefix alone fills them, so a
    // buffer needs room for the ten digits too if names are to differ.
    char small[8];
    EXPECT_STREQ(zorUtils::getUniqueImageId(small, sizeof small, "LongPrefix"), "LongPre");
    EXPECT_EQ(zorUtils::getUniqueImageId(nullptr, 8, nullptr), nullptr);
}
