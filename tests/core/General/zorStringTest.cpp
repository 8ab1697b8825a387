/*
 * Pins the behaviour of zorString, both as an object that holds its own text buffer and as a set
 * of static helpers on plain char arrays. The object tests follow two numbers that can differ from
 * the length of the visible text: the length field, which includes reserved or padded bytes, and
 * the offset, which follows what was appended. The helper tests run tables of cases and put weight
 * on null, empty and out-of-range input, where one helper gives null and another an empty text.
 * Results allocated by a helper belong to the caller, so they go into an owner that frees them or
 * through split(), which copies and then frees the tokens.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zorString.h"

namespace
{
// Owns a new[] text returned by a helper.
struct Text
{
    // Takes over the pointer, which may be null: deleting null does nothing, so a failed helper
    // needs no special case.
    explicit Text(char* p) : p(p) {}
    ~Text() { delete[] p; }
    // Two copies would delete the same array twice, so copying is ruled out.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    char* p;
};

// The tokens a splitter hands out, as strings; the arrays are freed.
using Splitter = int (*)(const char*, const char*, char**&);
// The splitter allocates both the array and each token and returns their number. Each token is
// copied before it is deleted, and the array goes last because the loop still reads it.
std::vector<std::string> split(Splitter splitter, const char* text, const char* separators)
{
    char** tokens = nullptr;
    int n = splitter(text, separators, tokens);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
    {
        out.emplace_back(tokens[i]);
        delete[] tokens[i];
    }
    delete[] tokens;
    return out;
}

using Tokens = std::vector<std::string>;
} // namespace

TEST(zorStringTest, ObjectBufferKeepsLengthOffsetAndBinaryBytes)
{
    // The 5 bytes reserved here count in the length: 5 + 2 appended gives 7, while the offset
    // holds only the 2 appended bytes.
    zorString padded(5);
    padded.append("ab");
    EXPECT_STREQ("ab", padded.getValue());
    EXPECT_EQ(7, padded.getLength());
    EXPECT_EQ(2, padded.getOffset());

    zorString binary;
    const char bytes[] = {0x41, 0x00, 0x42};
    // appendHex goes by the count, so the zero byte in the middle is stored and counted. Read as a
    // C string, the same buffer ends after "A".
    binary.appendHex(bytes, 3);
    EXPECT_EQ(3, binary.getLength());
    EXPECT_EQ(3, binary.getOffset());
    EXPECT_EQ(0, std::memcmp(bytes, binary.getValue(), 3));
    EXPECT_STREQ("A", binary.getValue());

    // A null source leaves the object without a buffer. The queries must cope with that and give
    // true or 0 instead of reading through null.
    zorString fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(nullptr, fromNull.getValue());
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_EQ(0, fromNull.toInt());
    EXPECT_EQ(0, fromNull.getChar(0));
}

TEST(zorStringTest, ResizeShrinksKeepingPrefixAndLeavesOffset)
{
    zorString s("abcdefghij");
    // Only the length follows the new size. The offset keeps the 10 of the original text, so after
    // a shrink it can be larger than the length.
    s.resize(4);
    EXPECT_STREQ("abcd", s.getValue());
    EXPECT_EQ(4, s.getLength());
    EXPECT_EQ(10, s.getOffset());

    try
    {
        // The size is refused with a thrown text before the buffer is touched, which is why "abcd"
        // is still there afterwards.
        s.resize(-1);
        FAIL() << "negative size accepted";
    }
    catch (const char* text)
    {
        EXPECT_STREQ("Negative value passed to resize string memory", text);
    }
    EXPECT_STREQ("abcd", s.getValue());
}

TEST(zorStringTest, CopyStringWithCountGrowsByCount)
{
    zorString s("abcdef");
    // The count is added to the old length, 6 + 2 = 8, although the visible text is now just two
    // characters long.
    s.copyString("xy", 2);
    EXPECT_STREQ("xy", s.getValue());
    EXPECT_EQ(8, s.getLength());

    // A count of 0 means the whole text, and here the length is that of the new text, 11, with
    // nothing added to the old 8.
    s.copyString("longer text", 0);
    EXPECT_STREQ("longer text", s.getValue());
    EXPECT_EQ(11, s.getLength());
}

TEST(zorStringTest, InsertAtPositionsInsideAndOutside)
{
    zorString s("abc");
    s.insert(0, 'x');
    EXPECT_STREQ("xabc", s.getValue());

    zorString t("abc");
    // A position equal to the length is still valid and appends. The text is then 5 long, so 6 is
    // the first position that is refused.
    t.insert(3, "de");
    EXPECT_STREQ("abcde", t.getValue());
    t.insert(6, "zz"); // beyond the length: nothing
    EXPECT_STREQ("abcde", t.getValue());
    t.insert(1, static_cast<const char*>(nullptr));
    EXPECT_STREQ("abcde", t.getValue());

    zorString u("abc");
    // Position 4 is one past the end of a 3 character text, so nothing is inserted, not even at
    // the end.
    u.insert(4, "de");
    EXPECT_STREQ("abc", u.getValue());
}

TEST(zorStringTest, AppendOwnTextAndJoinOfTwo)
{
    zorString s("ab");
    s.append(s.getValue()); // the source is the buffer that grows
    EXPECT_STREQ("abab", s.getValue());
    // Appending the object to itself must take the source length before growing: 4 characters
    // become 8, not an endless copy.
    s.append(&s);
    EXPECT_STREQ("abababab", s.getValue());

    // Another object adds its length field, not the length of its text.
    zorString padded(3);
    // t has length 2 and padded has length 3 with no text, so the sum is 5 while the text and the
    // offset stay at 2.
    zorString t("ab");
    t.append(&padded);
    EXPECT_EQ(5, t.getLength());
    EXPECT_STREQ("ab", t.getValue());
    EXPECT_EQ(2, t.getOffset());

    zorString a(4);
    a.append("x"); // length 5, text "x"
    zorString b("yz");
    // The lengths add up to 5 + 2 = 7. The second text therefore starts at index 5, and a reader
    // who stops at the first zero byte sees only "x".
    zorString joined(&a, &b);
    EXPECT_EQ(7, joined.getLength());
    // b's text goes to a's length field, after a's padding.
    EXPECT_STREQ("x", joined.getValue());
    EXPECT_STREQ("yz", joined.getValue() + 5);
}

TEST(zorStringTest, AppendFormattedNumberIsBounded)
{
    zorString s("n=");
    s.append(42, "%04d");
    EXPECT_STREQ("n=0042", s.getValue());
    // The format would produce 301 characters, 300 letters and one digit. The formatted text is
    // cut at 255, so a long format does not run past the limit.
    std::string wide(300, 'w');
    wide += "%d";
    zorString t;
    t.append(1, wide.c_str());
    EXPECT_EQ(255, zorString::strLength(t.getValue()));
}

TEST(zorStringTest, DeleteRemovesRunAndClampsAtEnd)
{
    zorString s("abcdef");
    // Removes two characters from index 1, "bc", and the length drops from 6 to 4.
    s.del(1, 2);
    EXPECT_STREQ("adef", s.getValue());
    EXPECT_EQ(4, s.getLength());
    // From index 2 only "ef" is left, so the count of 100 is cut to 2.
    s.del(2, 100);
    EXPECT_STREQ("ad", s.getValue());
    s.del(0, 0);
    EXPECT_STREQ("ad", s.getValue());
}

TEST(zorStringTest, CompareCases)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool ignoreCase;
        // Number of characters to compare. With 0 or -1 the whole texts count, so "ab" and "abc"
        // differ; with 2, "abc" and "ABD" are equal when case is ignored, because the third letter
        // is not looked at.
        int n;
        bool equal;
    };
    const Case cases[] = {
        {nullptr, "abc", true, 0, false},
        {"abc", nullptr, false, 0, false},
        {"abc", "ABD", true, 2, true},
        {"abc", "abd", false, -1, false},
        {"abc", "ABC", false, 0, false},
        {"abc", "ABC", true, 0, true},
        {"ab", "abc", false, 0, false},
        {"", "", false, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, zorString::compare(c.a, c.b, c.ignoreCase, c.n))
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

TEST(zorStringTest, StartsAndEndsWith)
{
    // endsWith ignores case while startsWith below does not: ".PDF" matches ".pdf", but "abc" does
    // not start with "AB".
    EXPECT_TRUE(zorString::endsWith("file.PDF", ".pdf"));
    EXPECT_FALSE(zorString::endsWith("a", "abc"));
    EXPECT_TRUE(zorString::endsWith("abc", ""));
    // A null text has no suffix at all, not even the empty one that every other text here ends
    // with.
    EXPECT_FALSE(zorString::endsWith(nullptr, ""));
    EXPECT_TRUE(zorString::startsWith("abc", ""));
    EXPECT_FALSE(zorString::startsWith("abc", "AB"));
    EXPECT_FALSE(zorString::startsWith(nullptr, ""));
}

TEST(zorStringTest, WildcardMatch)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool match;
    };
    // The pattern must cover the whole text, so "a*c" fails on "abcd". "*" does not match an empty
    // text, yet the last star of "a*b*" may stand for nothing. For "*abd" on "abcabd" the match
    // that starts at index 0 breaks at "c", and the star has to be extended to index 3.
    const Case cases[] = {
        {"", "*", false},       {"", "", true},          {"abc", "*", true},
        {"abcd", "a*c", false}, {"ABC", "a?c", true},    {"aXbYc", "a*b*c", true},
        {"abcabd", "*abd", true}, {"abc", "a?", false},  {"file.afp", "*.AFP", true},
        {"abc", "", false},     {nullptr, "*", false},   {"ab", "a*b*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, zorString::isLike(c.text, c.pattern, '*', '?', true))
            << (c.text ? c.text : "null") << " ~ " << c.pattern;

    // many = one = 0: a case-insensitive equality.
    EXPECT_TRUE(zorString::isLike("Name", "NAME", 0, 0, true));
    EXPECT_FALSE(zorString::isLike("Name", "NAMES", 0, 0, true));
}

TEST(zorStringTest, SubStringPointsIntoText)
{
    char text[] = "Hello";
    // The last argument is true for a case-sensitive search, the opposite sense of the flag that
    // compare() takes. The result points into the given text and is not a copy.
    EXPECT_EQ(text + 2, zorString::subString(text, "LL", false));
    EXPECT_EQ(nullptr, zorString::subString(text, "LL", true));
    // An empty pattern is found at the start of a text that has characters, but an empty text
    // gives null for the same pattern.
    EXPECT_EQ(text, zorString::subString(text, "", true));
    EXPECT_EQ(nullptr, zorString::subString("ab", "abc", true));
    EXPECT_EQ(nullptr, zorString::subString("", "", true));
    EXPECT_EQ(nullptr, zorString::subString(static_cast<const char*>(nullptr), "a", true));
}

TEST(zorStringTest, ReplaceFirstOccurrence)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"abc", "", "X", "Xabc"},
        {"abcabc", "b", "X", "aXcabc"},
        {"abc", "B", "X", "abc"},
        {"abc", "abcd", "X", "abc"},
        {"", "a", "X", ""},
        // The search finds nothing in the empty text, not even the empty
        // pattern: the result is a copy of it.
        {"", "", "X", ""},
    };
    for (const Case& c : cases)
    {
        // The result is a new array even when nothing was replaced, so it has to be freed in every
        // case. Only the first match changes, and case matters: "B" is not found in "abc".
        Text r(zorString::replace(c.text, c.pattern, c.replacement));
        ASSERT_NE(nullptr, r.p);
        EXPECT_STREQ(c.result, r.p);
    }
    EXPECT_EQ(nullptr, zorString::replace("abc", nullptr, "X"));

    zorString s("one two");
    // The member form changes the object itself and updates its length, here from 7 to 5.
    EXPECT_STREQ("one 2", s.replace("two", "2"));
    EXPECT_EQ(5, s.getLength());
}

TEST(zorStringTest, ReplaceAllNeverRescansInsertedText)
{
    // The first "aa" becomes "b" and the search goes on behind it, where a single "a" is left: the
    // result is "ba".
    std::unique_ptr<zorString> r(zorString::replaceAll("aaa", "aa", "b"));
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("ba", r->getValue());
    // An empty pattern leaves the text as it is, unlike replace(), which puts the replacement in
    // front.
    r.reset(zorString::replaceAll("abc", "", "X"));
    EXPECT_STREQ("abc", r->getValue());
    // The replacement contains the pattern. Searching the inserted text again would find a dot
    // each time and never end.
    r.reset(zorString::replaceAll("a.b.c", ".", ".."));
    EXPECT_STREQ("a..b..c", r->getValue());
    // An empty text gives null, not an empty object, so a caller has to test the pointer before
    // using it.
    EXPECT_EQ(nullptr, zorString::replaceAll("", "a", "b"));
}

TEST(zorStringTest, TokenizeLikeStrtok)
{
    // Separators at the ends and in a row produce no empty tokens, so ",a,,b," yields two.
    EXPECT_EQ((Tokens{"a", "b"}), split(zorString::tokenizeToArray, ",a,,b,", ","));

    // Starts from a pointer that is neither null nor valid, to show that the function sets the
    // output to null when it finds no token.
    char** tokens = reinterpret_cast<char**>(1);
    EXPECT_EQ(0, zorString::tokenizeToArray(",,,", ",", tokens));
    EXPECT_EQ(nullptr, tokens);
}

TEST(zorStringTest, SplitKeepsSeparatorRuns)
{
    // Here a run of separators is a token of its own. Nothing of the text is lost, and joining the
    // tokens gives the input again.
    EXPECT_EQ((Tokens{"  ", "a"}), split(zorString::splTokenizeArray, "  a", " "));
    EXPECT_EQ((Tokens{"a", "  ", "b"}), split(zorString::splTokenizeArray, "a  b", " "));
    EXPECT_EQ((Tokens{"abc"}), split(zorString::splTokenizeArray, "abc", ","));
}

TEST(zorStringTest, StripWhiteSpace)
{
    char blanks[] = "  ";
    EXPECT_STREQ("", zorString::stripTrailingSpaces(blanks));
    // Only the ends are stripped; the blank between the two letters stays.
    char mixed[] = " \t a b \r\n";
    EXPECT_STREQ("a b", zorString::stripSpaces(mixed));
    char vt[] = "\va\v";
    EXPECT_STREQ("a", zorString::stripSpaces(vt));
    EXPECT_EQ(nullptr, zorString::stripSpaces(nullptr));

    // Only blanks are counted, not tabs: the count stops at the tab after two blanks, and in the
    // next line after the one blank behind it.
    EXPECT_EQ(2, zorString::getLeadingSpaceCount("  \tx"));
    EXPECT_EQ(1, zorString::getTrailingSpaceCount("x\t "));
}

TEST(zorStringTest, IndexSearchesAndCounts)
{
    // The terminator can be searched for as well and is found at the index equal to the text
    // length.
    EXPECT_EQ(3, zorString::indexOf("abc", '\0'));
    EXPECT_EQ(3, zorString::lastIndexOf("abca", 'a'));
    EXPECT_EQ(-1, zorString::indexOf("", 'a'));
    EXPECT_EQ(-1, zorString::indexOf("abc", 'z'));
    EXPECT_EQ(3, zorString::getCharCount("a,b,,c", ','));
    EXPECT_EQ(0, zorString::getCharCount(nullptr, ','));

    char text[] = "a/b/c";
    // The last argument picks the direction: true gives the first slash at index 1, false the last
    // one at index 3.
    EXPECT_EQ(text + 1, zorString::searchChar(text, '/', true));
    EXPECT_EQ(text + 3, zorString::searchChar(text, '/', false));
    // The match that comes first in the text wins, not the first character of the set: "/" at
    // index 1 is ahead of "c" at index 4.
    EXPECT_EQ(text + 1, zorString::findAnyChar(text, "/c"));
    EXPECT_EQ(nullptr, zorString::findAnyChar(text, "xyz"));
}

TEST(zorStringTest, ExtractString)
{
    // Both positions are inclusive, so 1 to 3 gives three characters.
    Text a(zorString::extractString("abcdef", 1, 3));
    EXPECT_STREQ("bcd", a.p);
    // Without an end the rest of the text is taken. A start equal to the length leaves an empty
    // text, and one further, 4, gives null.
    Text b(zorString::extractString("abc", 3));
    ASSERT_NE(nullptr, b.p);
    EXPECT_STREQ("", b.p);
    EXPECT_EQ(nullptr, zorString::extractString("abc", 4));
    // An end before the start or a negative start is refused with null.
    EXPECT_EQ(nullptr, zorString::extractString("abc", 2, 1));
    EXPECT_EQ(nullptr, zorString::extractString("abc", -1, 1));
    // A start past the text's end gives the empty text, not a read beyond it.
    Text c(zorString::extractString("abc", 10, 12));
    ASSERT_NE(nullptr, c.p);
    EXPECT_STREQ("", c.p);
}

TEST(zorStringTest, EncloseAndIsEnclosed)
{
    Text q(zorString::enclose("abc", '"'));
    EXPECT_STREQ("\"abc\"", q.p);
    // A zero byte as the quote would end the text at once, so no result is made.
    EXPECT_EQ(nullptr, zorString::enclose("abc", '\0'));
    EXPECT_TRUE(zorString::isEnclosed("\"\"", '"'));
    // One character cannot be the opening and the closing quote at the same time, so at least two
    // are needed.
    EXPECT_FALSE(zorString::isEnclosed("\"", '"'));

    zorString s("x");
    EXPECT_STREQ("'x'", s.enclose('\''));
    EXPECT_EQ(3, s.getLength());
}

TEST(zorStringTest, CaseChangesTouchOnlyAsciiLetters)
{
    char text[] = "aZ\xe4\xc4 1";
    EXPECT_STREQ("AZ\xe4\xc4 1", zorString::upperCase(text));
    // Works on the array that the line above has already changed, so the "Z" it lowers was there
    // from the start and the "A" was not. The bytes e4 and c4 lie outside ASCII and keep their
    // value both ways.
    EXPECT_STREQ("az\xe4\xc4 1", zorString::lowerCase(text));
    char upper[] = "mixed Case";
    EXPECT_STREQ("MIXED CASE", strupr(upper));
    EXPECT_STREQ("MIXED CASE", _strupr(upper));
    EXPECT_EQ(nullptr, strupr(nullptr));
    char c = 'q';
    // The overload for one character takes it by reference: it changes the variable and also
    // returns the new value.
    EXPECT_EQ('Q', zorString::upperCase(c));
    EXPECT_EQ('Q', c);
}

TEST(zorStringTest, ReplaceWhiteSpaceCharsSkipsVerticalTabAndBlank)
{
    unsigned char bytes[] = {9, 11, 32, 13};
    // Tab (9) and carriage return (13) are replaced and counted, which gives 2. The length is
    // passed in because the bytes are not a terminated text.
    EXPECT_EQ(2, zorString::replaceWhiteSpaceChars(bytes, 4, '_'));
    const unsigned char expected[] = {'_', 11, 32, '_'};
    EXPECT_EQ(0, std::memcmp(expected, bytes, 4));
    EXPECT_EQ(-1, zorString::replaceWhiteSpaceChars(nullptr, 4, '_'));
}

TEST(zorStringTest, HexStringAndFill)
{
    EXPECT_TRUE(zorString::isHexString("09afAF"));
    // An empty text holds no character that is not a hex digit, so it passes; null does not.
    EXPECT_TRUE(zorString::isHexString(""));
    EXPECT_FALSE(zorString::isHexString("0g"));
    EXPECT_FALSE(zorString::isHexString(nullptr));
    Text f(zorString::fillString(3, '-'));
    EXPECT_STREQ("---", f.p);
}

TEST(zorStringTest, StaticCopyAndAppendHelpers)
{
    // The buffer is filled with "z" first, so a missing terminator after a short copy would show
    // up in the comparison.
    char buf[16] = "zzzzzzzzzzzzzzz";
    EXPECT_STREQ("ab", zorString::copyString(buf, "abcdef", 2));
    // A count of 0 copies the whole text, whereas the 2 in the line before cuts "abcdef" to "ab".
    EXPECT_STREQ("xy", zorString::copyString(buf, "xy", 0));
    EXPECT_STREQ("xyab", zorString::append(buf, "abc", 2));
    // Numbers are written with at least two digits. The flag chooses the base: 7 in decimal gives
    // "07", 15 in hex gives "0f".
    EXPECT_STREQ("xyab07", zorString::append(buf, 7, false));
    EXPECT_STREQ("xyab070f", zorString::append(buf, 15, true));
    EXPECT_EQ(nullptr, zorString::copyString(nullptr, "a", 0));
}

TEST(zorStringTest, ItoaWritesSignedMagnitudeInRadix)
{
    struct Case
    {
        int value;
        int radix;
        const char* text;
    };
    // INT_MIN is the hard case: its magnitude, 2147483648, does not fit into an int, so negating
    // the value first would overflow.
    const Case cases[] = {
        {INT_MIN, 10, "-2147483648"}, {0, 10, "0"},   {255, 16, "ff"},
        {-42, 10, "-42"},             {12, 16, "c"},  {INT_MAX, 10, "2147483647"},
    };
    for (const Case& c : cases)
    {
        // Room for 32 binary digits, a sign and the terminator; the longest text here, that of
        // INT_MIN, needs 11 characters and the terminator.
        char buf[34];
        _itoa(c.value, buf, c.radix);
        EXPECT_STREQ(c.text, buf);
    }
}
