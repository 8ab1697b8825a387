/*
 * Checks MD5 hashing, both directly and through a front object that forwards to the crypter of the
 * chosen kind. A digest is built by initialize, any number of update calls and finalize, after
 * which getKey returns it as text; generateKey does all of this in one call. The known digests are
 * compared with input fed whole and in pieces, because the result must not depend on how the input
 * is divided. The key texts are heap arrays that the caller has to free.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "zorCrypter.h"

namespace {

struct Md5Case {
    const char* input;
    const char* digest;
};

// The test suite of RFC 1321, in the upper-case form the library hands out.
const Md5Case kRfc1321Suite[] = {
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

// Takes over the array returned by a key call and frees it with delete[]. Null becomes a visible
// word, because a std::string must not be built from a null pointer.
std::string takeText(char* text)
{
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

// The hashing calls take a pointer to non-const bytes, so const is cast away. The text may be a
// literal, so this is only for calls that read their input.
unsigned char* bytesOf(const char* text)
{
    return reinterpret_cast<unsigned char*>(const_cast<char*>(text));
}

class Rfc1321Test : public ::testing::TestWithParam<Md5Case> {};

TEST_P(Rfc1321Test, OneCallAndAnySplitGiveTheListedDigest)
{
    const Md5Case& c = GetParam();
    const size_t n = std::strlen(c.input);

    zorDataCrypter front(zorCrypter::MD5);
    ASSERT_EQ(0, front.initialize());
    ASSERT_EQ(0, front.update(bytesOf(c.input), n));
    ASSERT_EQ(0, front.finalize());
    EXPECT_EQ(c.digest, takeText(front.getKey()));

    // Every split point, including those that end a call exactly on or next
    // to the 64-byte block boundary and the 56-byte padding limit.
    for (size_t cut = 0; cut <= n; ++cut) {
        zorDataCrypter split(zorCrypter::MD5);
        split.initialize();
        split.update(bytesOf(c.input), cut);
        split.update(bytesOf(c.input) + cut, n - cut);
        split.finalize();
        EXPECT_EQ(c.digest, takeText(split.getKey())) << "split at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Md5, Rfc1321Test, ::testing::ValuesIn(kRfc1321Suite));

TEST(zorMD5CrypterTest, FeedsAwkwardPieceLengthsAcrossManyBlocks)
{
    // 1000 bytes fed in pieces of 1, 55, 56, 57, 63, 64, 65 ... bytes.
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data.push_back(static_cast<char>(i * 7 + 3));
    // The digest made in one call serves as the reference, so no listed value is needed for this
    // data.
    zorMD5Crypter whole;
    std::string expected = takeText(whole.generateKey(bytesOf(data.c_str()), data.size(), 0));

    // One round of these lengths adds up to 748 bytes, so the list is used a second time. The 0
    // tests an empty update in mid-stream and cannot stall the loop, since the other lengths
    // advance it.
    const size_t pieces[] = {1, 55, 56, 57, 63, 64, 65, 127, 128, 129, 0, 3};
    zorMD5Crypter parts;
    parts.initialize();
    size_t at = 0;
    for (size_t i = 0; at < data.size(); ++i) {
        // The last piece is cut to what is left: after 980 bytes the next length of 64 shrinks to
        // 20.
        size_t len = std::min(pieces[i % (sizeof pieces / sizeof pieces[0])], data.size() - at);
        parts.update(bytesOf(data.c_str()) + at, len);
        at += len;
    }
    parts.finalize();
    EXPECT_EQ(expected, takeText(parts.getKey()));
}

TEST(zorMD5CrypterTest, MillionAsMatchesTheKnownDigest)
{
    // Long input in 4096-byte pieces: the byte counter must carry correctly.
    std::string block(4096, 'a');
    zorMD5Crypter md5;
    md5.initialize();
    size_t left = 1000000;
    while (left > 0) {
        // A million bytes are 244 full pieces of 4096 and a last one of 576.
        size_t len = std::min(left, block.size());
        md5.update(bytesOf(block.c_str()), len);
        left -= len;
    }
    md5.finalize();
    EXPECT_EQ("7707D6AE4E027C70EEA2A935C2296F21", takeText(md5.getKey()));
}

TEST(zorMD5CrypterTest, KeyBeforeAnyDigestIsAllZeros)
{
    zorMD5Crypter md5;
    // A digest has 16 bytes, written as two digits each, so the unset key is 32 zeros and not
    // null.
    EXPECT_EQ(std::string(32, '0'), takeText(md5.getKey()));
    EXPECT_FALSE(md5.isInitialized());
    EXPECT_EQ(zorCrypter::MD5, md5.getType());
}

TEST(zorMD5CrypterTest, InitializeRestartsAndFinalizeEndsTheCycle)
{
    zorMD5Crypter md5;
    md5.initialize();
    md5.update(bytesOf("junk"), 4);
    EXPECT_TRUE(md5.isInitialized());
    // The bytes fed so far must be dropped. The result below is therefore the digest of empty
    // input, the first entry of the table above.
    md5.initialize(); // starts over in the middle of a digest
    md5.finalize();
    EXPECT_FALSE(md5.isInitialized());
    EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", takeText(md5.getKey()));
    // The finished digest stays readable.
    EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", takeText(md5.getKey()));
}

TEST(zorMD5CrypterTest, GenerateAndVerifyKey)
{
    zorMD5Crypter md5;
    // Null input yields no key, even with a length other than 0.
    EXPECT_EQ(nullptr, md5.generateKey(nullptr, 3, 0));
    // A flag other than 0 makes no text but leaves the digest readable.
    EXPECT_EQ(nullptr, md5.generateKey(bytesOf("abc"), 3, 1));
    EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", takeText(md5.getKey()));

    // Letter case in the given key does not matter. The failing key further down differs from the
    // right one only in its last digit.
    EXPECT_TRUE(md5.verifyKey("900150983cd24fb0d6963f7d28e17f72", bytesOf("abc"), 3));
    EXPECT_TRUE(md5.verifyKey("900150983CD24FB0D6963F7D28E17F72", bytesOf("abc"), 3));
    EXPECT_FALSE(md5.verifyKey("900150983CD24FB0D6963F7D28E17F73", bytesOf("abc"), 3));
    EXPECT_FALSE(md5.verifyKey(nullptr, bytesOf("abc"), 3));
    EXPECT_FALSE(md5.verifyKey("900150983CD24FB0D6963F7D28E17F72", nullptr, 3));
}

TEST(zorMD5CrypterTest, EncryptAndDecryptReturnTheirInput)
{
    zorMD5Crypter md5;
    unsigned char data[3] = {1, 2, 3};
    // The comparison is between addresses: the same buffer comes back, and no new one is made that
    // would need freeing.
    EXPECT_EQ(data, md5.encrypt(data, 3));
    EXPECT_EQ(data, md5.decrypt(data, 3));
    EXPECT_EQ(nullptr, md5.encrypt(nullptr, 0));
}

TEST(zorMD5CrypterTest, ConvertKeyToHexString)
{
    zorMD5Crypter md5;
    const unsigned char bytes[] = {0x00, 0x0A, 0xFF, 0x5c};
    // Each byte gives two upper-case digits, so 0x0A keeps its leading zero.
    EXPECT_EQ("000AFF5C", takeText(md5.convertKeyToHexString(bytes, 4)));
    EXPECT_EQ(nullptr, md5.convertKeyToHexString(nullptr, 4));
    EXPECT_EQ(nullptr, md5.convertKeyToHexString(bytes, 0));
}

TEST(zorCrypterTest, HexTextHelpers)
{
    zorMD5Crypter md5;
    EXPECT_EQ(31, md5.strToHex("1F"));
    EXPECT_EQ(65535, md5.strToHex("ffff"));
    EXPECT_EQ(0, md5.strToHex(nullptr));
    EXPECT_EQ(0xABCD, md5.strToHex("ABCDEF")); // only four digits count
    // A character that is not a hex digit gives 0, so the result cannot be told from that of the
    // digit 0.
    EXPECT_EQ(0, md5.charToHex('g'));
    EXPECT_EQ(9, md5.charToHex('9'));
    EXPECT_EQ(10, md5.charToHex('a'));
    EXPECT_EQ(15, md5.charToHex('F'));
}

TEST(zorDataCrypterTest, UnknownKindHoldsNoCrypter)
{
    // A kind without a crypter leaves the front object empty. The three steps of a digest still
    // return 0, just as they do on success, so only the null key or the failed verification shows
    // that nothing was hashed.
    zorDataCrypter front(static_cast<zorCrypter::zorType>(1));
    unsigned char data[2] = {1, 2};
    EXPECT_EQ(0, front.initialize());
    EXPECT_EQ(0, front.update(data, 2));
    EXPECT_EQ(0, front.finalize());
    EXPECT_EQ(nullptr, front.getKey());
    EXPECT_EQ(nullptr, front.encrypt(data, 2));
    EXPECT_EQ(nullptr, front.decrypt(data, 2));
    EXPECT_EQ(nullptr, front.generateKey(data, 2));
    EXPECT_FALSE(front.verifyKey("00", data, 2));
}

TEST(zorDataCrypterTest, ForwardsToTheMd5Kind)
{
    zorDataCrypter front(zorCrypter::MD5);
    // Through the front object generateKey takes no flag, and it returns the text of the key.
    EXPECT_EQ("0CC175B9C0F1B6A831C399E269772661", takeText(front.generateKey(bytesOf("a"), 1)));
    EXPECT_TRUE(front.verifyKey("0cc175b9c0f1b6a831c399e269772661", bytesOf("a"), 1));
    unsigned char data[1] = {7};
    EXPECT_EQ(data, front.encrypt(data, 1));
}

} // namespace

namespace {

TEST(zorMD5CrypterTest, ByteCountCarriesIntoTheHighWord)
{
    // The count of bytes hashed is 64-bit: crossing 2^32 bytes carries into
    // the high word instead of wrapping (data beyond 4 GiB keeps its length).
    zorMD5Crypter md5;
    MD5Context ctx;
    // The context has to be set up first, since this also clears the high word of the counter that
    // is checked below.
    md5.MD5Init(&ctx);
    // The low word is set 64 below 2^32, which avoids hashing 4 GiB. The value is a multiple of
    // 64, so no partial block is pending, and one full block takes the low word to exactly 0 with
    // a carry of 1.
    ctx.bytes[0] = 0xFFFFFFC0u;
    unsigned char block[64] = {0};
    md5.MD5Update(&ctx, block, 64);
    EXPECT_EQ(0u, ctx.bytes[0]);
    EXPECT_EQ(1u, ctx.bytes[1]);
}

} // namespace
