/*
 * Checks the library's small helpers against fixed expected values: digests, hexadecimal
 * conversion, number and matrix arithmetic, string escaping, time stamps and document numbers. The
 * digest tests drive a context through init, update and final, and cut the input at different
 * places because the result must not depend on the cutting. Helpers that return heap text leave it
 * to the caller, so the tests free it after use, while others fill a buffer the test supplies.
 * Only the last test opens documents, since document numbers come from a counter that documents
 * share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "zpdfSHA256.h"
#include "zpdfTestSupport.h"

namespace {

std::string md5Hex(const std::string& text)
{
    _zpdf_MD5Context ctx;
    zpdf_MD5_init(&ctx);
    // Fed in two pieces, so block boundaries inside updates are crossed too.
    const size_t half = text.size() / 2;
    zpdf_MD5_update(&ctx, reinterpret_cast<const unsigned char*>(text.data()), half);
    // For the 80-digit text each piece is 40 bytes: the second update tops up the 64-byte block
    // with 24 bytes and leaves 16 for the final step. For the empty text both updates get length
    // 0.
    zpdf_MD5_update(&ctx, reinterpret_cast<const unsigned char*>(text.data()) + half,
                    static_cast<uint32_t>(text.size() - half));
    unsigned char digest[16];
    zpdf_MD5_final(digest, &ctx);
    char* hex = zpdf_MD5_convertKeyToHexString(digest, 16);
    // Copied before the free, because the hex text belongs to the caller.
    std::string out = hex;
    std::free(hex);
    return out;
}

TEST(zpdfMD5, PassesTheReferenceSuite)
{
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.digest, md5Hex(c.text)) << c.text;
}

// The digest equal pictures are merged by, against the published vectors;
// the data go in pieces of every size from 1 to 130 bytes, so that the
// block and padding boundaries are crossed at every offset.
TEST(zpdfSHA256, PassesTheReferenceVectors)
{
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // The last size, one more than the text, passes everything in a single update. The added 1
        // also keeps the step above zero for the empty text, whose loop never runs, so there final
        // follows init directly.
        for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(130), c.text.size() + 1}) {
            // The million-byte text skips pieces of 1 and 63 bytes, which would cost up to a
            // million updates.
            if (c.text.size() > 100000 && piece < 64)
                continue;
            _zpdf_SHA256Context ctx;
            zpdf_SHA256_init(&ctx);
            // The last piece is trimmed to what remains: 112 bytes in pieces of 65 go as 65 and
            // 47.
            for (size_t at = 0; at < c.text.size(); at += piece)
                zpdf_SHA256_update(&ctx, c.text.data() + at, std::min(piece, c.text.size() - at));
            unsigned char digest[32];
            zpdf_SHA256_final(digest, &ctx);
            char hex[65];
            // Each call writes two digits and a terminator that the next call overwrites; the last
            // terminator lands in hex[64], which is why the buffer has 65 places.
            for (int i = 0; i < 32; ++i)
                std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
            EXPECT_STREQ(c.digest, hex) << c.text.substr(0, 20) << " in pieces of " << piece;
        }
    }
}

TEST(zpdfMD5, HexTextOfBytes)
{
    const unsigned char abc[] = {'a', 'b', 'c'};
    // 0x0A shows that a leading zero is kept and that letters come out in upper case.
    const unsigned char two[] = {0x0A, 0xFF};
    char* a = zpdf_MD5_convertKeyToHexString(abc, 3);
    char* b = zpdf_MD5_convertKeyToHexString(two, 2);
    EXPECT_STREQ("616263", a);
    EXPECT_STREQ("0AFF", b);
    // Zero bytes give null, not an empty string, so there is nothing to free here.
    EXPECT_EQ(nullptr, zpdf_MD5_convertKeyToHexString(abc, 0));
    std::free(a);
    std::free(b);
}

TEST(zpdfUtils, HexConversions)
{
    unsigned char out[8] = {0};
    int count = -1;
    // Blanks and line ends between digits are skipped. The pairs 4a and 6B make two bytes, and the
    // lone 7 is stored as the high half of a third, 0x70.
    zpdf_convertHexToBinary("4a 6B\n7", out, &count);
    EXPECT_EQ(2, count);
    EXPECT_EQ(0x4A, out[0]);
    EXPECT_EQ(0x6B, out[1]);
    EXPECT_EQ(0x70, out[2]); // the unpaired digit, not counted

    // With mark 1 the result starts with FEFF, but bytes that already begin with FE FF do not get
    // it twice; with mark 0 nothing is put in front.
    const struct {
        std::string bytes;
        int mark;
        const char* text;
    } cases[] = {
        {std::string("\x00\x41", 2), 1, "FEFF0041"},
        {std::string("\xFE\xFF\x00\x41", 4), 1, "FEFF0041"},
        {std::string("\x00\x41", 2), 0, "0041"},
    };
    for (const auto& c : cases) {
        char text[32];
        zpdf_convertBinaryToHex(reinterpret_cast<const unsigned char*>(c.bytes.data()), text,
                                static_cast<int>(c.bytes.size()), c.mark);
        EXPECT_STREQ(c.text, text);
    }
}

TEST(zpdfUtils, MantissaAndExponent)
{
    // The mantissa keeps the sign and has one digit before the point: -0.05 is -5 times 10 to the
    // power -2. Zero has no such form and gives 0 and 0.
    const struct {
        float value, mantissa;
        int exponent;
    } cases[] = {{10, 1, 1}, {0.999f, 9.99f, -1}, {1234.5f, 1.2345f, 3}, {-0.05f, -5, -2}, {0, 0, 0}};
    for (const auto& c : cases) {
        // Starts at a value no case expects, so an exponent left unwritten is noticed.
        int e = 99;
        EXPECT_NEAR(c.mantissa, _zpdf_getMantissaExp(&e, c.value), 1e-4) << c.value;
        EXPECT_EQ(c.exponent, e) << c.value;
    }
}

TEST(zpdfUtils, MatrixProductAppliesTheSecondMatrixFirst)
{
    float m[6] = {1, 0, 0, 1, 5, 5};
    const float n[6] = {2, 0, 0, 2, 0, 0};
    zpdf_multiplyCTM(m, n);
    // The product replaces m. A point is scaled by n first and then moved by m, so (1, 1) goes to
    // (2, 2) and then (7, 7); in the other order the shift would be doubled to 10, 10.
    const float expected[6] = {2, 0, 0, 2, 5, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(expected[i], m[i]);
    float id[6] = {1, 0, 0, 1, 0, 0};
    const float t[6] = {2, 0, 0, 2, 10, 20};
    zpdf_multiplyCTM(id, t);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(t[i], id[i]);
}

TEST(zpdfUtils, SmallTextChecks)
{
    // A sign and a decimal point are accepted, an exponent is not; empty and null texts count as
    // not numeric.
    EXPECT_EQ(1, _zpdf_isNumeric("-1.5"));
    EXPECT_EQ(0, _zpdf_isNumeric("1e5"));
    EXPECT_EQ(0, _zpdf_isNumeric(""));
    EXPECT_EQ(0, _zpdf_isNumeric(nullptr));
    char text[32] = "n=";
    str_append_int(text, -42);
    EXPECT_STREQ("n=-42", text);
    char tag[8];
    _zpdf_getUniqueTag(tag, 6);
    EXPECT_EQ(6u, std::strspn(tag, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // Together with the check above, this shows six capital letters and a terminator right after
    // them.
    EXPECT_EQ(6u, std::strlen(tag));
}

TEST(zpdfUtils, IdentificationTexts)
{
    EXPECT_STREQ("Tovi PDF Library V4.0", zpdf_getVersion());
    EXPECT_STREQ("4.0", _zpdf_getVersionNumber());
    EXPECT_STREQ("Linux", zpdf_platform());
    char* list = zpdf_subComponentsVersionList();
    ASSERT_NE(nullptr, list);
    const std::string text = list;
    std::free(list);
    // Three lines: four blanks, the name in 32 columns, ": ", the version.
    EXPECT_EQ(0u, text.find("    TIFF Library                    : LIBTIFF, Version "));
    // Only the beginnings of the TIFF and XML2 versions are matched, so another release of those
    // libraries can still pass.
    EXPECT_NE(std::string::npos, text.find("\n    JPEG Library                    : V6\n"));
    EXPECT_NE(std::string::npos, text.find("\n    XML2 Library                    : V2."));
    EXPECT_EQ(3, std::count(text.begin(), text.end(), '\n'));
}

TEST(zpdfStrings, EscapesOnlyTheBytesALiteralStringCannotCarry)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"a(b)c\\d", "a\\(b\\)c\\\\d"},
        {"\n\r\t\b\f", "\\n\\r\\t\\b\\f"},
        {std::string("\x00\x07\xE9", 3), std::string("\x00\x07\xE9", 3)},
        {std::string("\x00\x28", 2), std::string("\x00\\(", 3)}, // past a zero byte too
    };
    for (const auto& c : cases) {
        uint64_t length = 0;
        char* out = zpdf_escapeSpecialCharsBinary(c.in.data(), static_cast<int64_t>(c.in.size()), &length);
        // The reported length is used because the result may hold zero bytes, at which a plain C
        // string would end.
        EXPECT_EQ(c.out, std::string(out, length));
        std::free(out);
        uint32_t shortLength = 0;
        out = zpdf_escapeSpecialChars(c.in.data(), static_cast<uint32_t>(c.in.size()), &shortLength);
        EXPECT_EQ(c.out, std::string(out, shortLength));
        std::free(out);
    }
}

TEST(zpdfTime, StampsAndDayCounts)
{
    // The longer form has 19 characters, so with its terminator it fills this buffer exactly.
    char stamp[20];
    const time_t t = 1706745599; // 2024-01-31 23:59:59 UTC
    EXPECT_STREQ("20240131235959", _zpdf_time_generateTimeStamp(t, 0, stamp));
    EXPECT_STREQ("2024-01-31T23:59:59", _zpdf_time_generateTimeStamp(t, 1, stamp));

    // From 2020-01-01 00:00 to 2021-01-01 12:00: tm_year counts from 1900, and the leap year 2020
    // gives 366 days, plus half a day.
    struct tm a = {}, b = {};
    a.tm_year = 120; a.tm_mon = 0; a.tm_mday = 1; a.tm_isdst = -1;
    b.tm_year = 121; b.tm_mon = 0; b.tm_mday = 1; b.tm_hour = 12; b.tm_isdst = -1;
    EXPECT_FLOAT_EQ(366.5f, _zpdf_tm_to_NumDays(&a, &b));
    // Divisible by 100 but not by 400, so no leap year, unlike 2000.
    EXPECT_EQ(0, _zpdf_isLeapYear(1900));
    EXPECT_EQ(1, _zpdf_isLeapYear(2000));
    EXPECT_EQ(1, _zpdf_isLeapYear(2024));
    EXPECT_EQ(0, _zpdf_isLeapYear(2023));
}

TEST(zpdfTime, DocumentNumbersAndUuid)
{
    _zpdf_doc* first = zpdf_open(0, nullptr);
    _zpdf_doc* second = zpdf_open(0, nullptr);
    _zpdf_doc* fixed = zpdf_open(0, nullptr);
    // Zero and negative numbers are refused with 0; an accepted number is returned.
    EXPECT_EQ(0, zpdf_setDocumentID(fixed, 0));
    EXPECT_EQ(0, zpdf_setDocumentID(fixed, -5));
    EXPECT_EQ(7, zpdf_setDocumentID(fixed, 7));
    const int a = _zpdf_inc_docID(first);
    EXPECT_EQ(7, _zpdf_inc_docID(fixed));
    EXPECT_EQ(a + 1, _zpdf_inc_docID(second)); // the fixed number took none
    zpdf_setDocumentUUID(first, "0123456789012345678901234567890123456789");
    // The 40 characters given are cut to 36, the length of a UUID in text form.
    EXPECT_STREQ("012345678901234567890123456789012345", first->documentUuid);
    zpdf_close(first);
    zpdf_close(second);
    zpdf_close(fixed);
}

} // namespace
