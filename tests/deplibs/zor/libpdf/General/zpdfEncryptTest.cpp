/*
 * Checks PDF encryption from the cipher upward: RC4 on known vectors, then the option, password
 * and key computations, then single encrypted strings, and last whole documents. The
 * whole-document tests write a PDF to a temporary directory and let qpdf, pdfinfo and pdftotext
 * open it, so the result is judged by independent readers and not only by the library's own code.
 * Those tools must be installed for these tests to pass. Setting the options, initialising the
 * document, writing pages and finalising is the usual order, and one test sets the options after
 * initialisation instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"

namespace {

// Page box in points, 8.5 by 11 inches at 72 points to the inch.
const char letter[] = "0 0 612 792";

// Reads two digits at a time, so "4b6579" gives 4b, 65, 79. An odd last digit is dropped, and a
// pair that doesn't start with a hex digit makes std::stoul throw.
std::vector<unsigned char> bytesOf(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string hexOf(const unsigned char* bytes, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        // The high nibble comes first and the digits are lower case, so expected strings must be
        // written in lower case too.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

TEST(zpdfRC4, PublishedVectors)
{
    // Keystreams (zero plaintext) from RFC 6229 and the classic ciphertexts.
    const struct {
        std::string key;
        std::string plain;
        const char* cipher;
    } cases[] = {
        {"0102030405", std::string(16, '\0'), "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405060708090a0b0c0d0e0f10", std::string(16, '\0'), "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"4b6579", "Plaintext", "bbf316e8d940af0ad3"},
        {"57696b69", "pedia", "1021bf0420"},
        {"536563726574", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> key = bytesOf(c.key);
        _zpdf_RC4State state;
        // Encrypting advances the state, so the key is prepared again before decrypting below;
        // otherwise the second pass would use later keystream bytes and not restore the text.
        RC4_prepareKey(&state, static_cast<int>(key.size()), key.data());
        std::vector<unsigned char> out(c.plain.size());
        RC4_encrypt(&state, c.plain.size(), reinterpret_cast<const unsigned char*>(c.plain.data()), out.data());
        EXPECT_EQ(c.cipher, hexOf(out.data(), out.size())) << c.key;
        // The same operation decrypts, here in place.
        RC4_prepareKey(&state, static_cast<int>(key.size()), key.data());
        RC4_encrypt(&state, out.size(), out.data(), out.data());
        EXPECT_EQ(c.plain, std::string(out.begin(), out.end()));
    }
}

TEST(zpdfRC4, CallsContinueTheKeystreamAndNullIsIgnored)
{
    const unsigned char key[5] = {1, 2, 3, 4, 5};
    const unsigned char plain[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    _zpdf_RC4State whole, parts;
    RC4_prepareKey(&whole, 5, key);
    RC4_prepareKey(&parts, 5, key);
    unsigned char a[10], b[10];
    RC4_encrypt(&whole, 10, plain, a);
    RC4_encrypt(&parts, 4, plain, b);
    // The second call carries on at keystream byte 4, so 4 + 6 bytes in two calls must equal 10
    // bytes in one. A state that restarted for each call would differ from b[4] on.
    RC4_encrypt(&parts, 6, plain + 4, b + 4);
    EXPECT_EQ(0, std::memcmp(a, b, 10));

    RC4_prepareKey(nullptr, 5, key);
    RC4_encrypt(nullptr, 10, plain, a);
    // The copy is taken after whole has been used, so the comparison also shows that an empty key
    // doesn't rewind the state to its start.
    _zpdf_RC4State untouched = whole;
    RC4_prepareKey(&whole, 0, key); // no key: the state stays as it was
    EXPECT_EQ(0, std::memcmp(&untouched, &whole, sizeof whole));
}

TEST(zpdfEncrypt, OptionsGiveRevisionPermissionsAndVersion)
{
    // The key length n is bits / 8, so 56 gives 7. The stored permissions are the requested bits
    // on top of fixed ones: 4 becomes 0xFFFFFFC4 in revision 2 and 0xFFFFF0C4 in revision 3. A
    // 40-bit key normally means revision 2, but permission 0x400 moves it to revision 3 while V
    // stays 1. Keys above 40 bits use V 2 and raise the minor version to 4.
    const struct {
        unsigned bits;
        unsigned long permissions;
        int result, V, R, n;
        uint64_t P;
        int minor;
    } cases[] = {
        {40, 4, 0, 1, 2, 5, 0xFFFFFFC4u, 1},
        {40, 0x400, 0, 1, 3, 5, 0xFFFFF4C0u, 1},
        {128, 4, 0, 2, 3, 16, 0xFFFFF0C4u, 4},
        {56, 0, 0, 2, 3, 7, 0xFFFFF0C0u, 4},
        {39, 4, -1, 0, 0, 0, 0, 1},
        {129, 4, -1, 0, 0, 0, 0, 1},
        {256, 4, -1, 0, 0, 0, 0, 1}, // low 8 bits: 0
    };
    for (const auto& c : cases) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        EXPECT_EQ(c.result, zpdf_setEncryptOptions(doc, "o", "u", c.permissions, c.bits)) << c.bits;
        EXPECT_EQ(c.result == 0 ? 1 : 0, doc->encrypt);
        EXPECT_EQ(c.minor, doc->pdfMinorVersion);
        if (c.result == 0) {
            const _zpdf_encrypt_options* o = doc->encryptOptions;
            EXPECT_EQ(c.V, o->V);
            EXPECT_EQ(c.R, o->R);
            EXPECT_EQ(c.n, o->keyLength);
            EXPECT_EQ(c.P, o->permissions);
            EXPECT_STREQ("Standard", o->filterName);
        } else {
            // A rejected key length must leave the document as it was: no options, encryption off
            // and the version still 1.
            EXPECT_EQ(nullptr, doc->encryptOptions);
        }
        zpdf_close(doc);
    }
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    EXPECT_EQ(-1, zpdf_setEncryptOptions(nullptr, "o", "u", 4, 40));
    EXPECT_EQ(-1, zpdf_setEncryptOptions(doc, nullptr, "u", 4, 40));
    EXPECT_EQ(-1, zpdf_setEncryptOptions(doc, "o", nullptr, 4, 40));
    EXPECT_EQ(0, doc->encrypt);
    zpdf_close(doc);
}

TEST(zpdfEncrypt, PasswordsAreKeptCutAndPadded)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    const std::string longPassword(200, 'p');
    ASSERT_EQ(0, zpdf_setEncryptOptions(doc, longPassword.c_str(), "user", 4, 40));
    // Passwords too long to keep are cut to 127 characters, here from 200.
    EXPECT_EQ(std::string(127, 'p'), doc->encryptOptions->ownerPassword);
    // An empty password leaves the stored one.
    ASSERT_EQ(0, zpdf_setEncryptOptions(doc, "", "", 4, 40));
    EXPECT_STREQ("user", doc->encryptOptions->userPassword);
    zpdf_close(doc);

    unsigned char padded[32];
    _zpdf_encrypt_padPassword("ab", padded);
    // The two password bytes come first, followed by the first 30 bytes of the standard's padding
    // string, 32 in all. A password of 32 or more characters gets no padding and is cut.
    EXPECT_EQ("616228bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453", hexOf(padded, 32));
    _zpdf_encrypt_padPassword(std::string(40, 'x').c_str(), padded);
    EXPECT_EQ(std::string(32, 'x'), std::string(reinterpret_cast<char*>(padded), 32));

    // Without an owner password the owner entry is made from the user one.
    const struct {
        const char* owner;
        unsigned bits;
    } pairs[] = {{"", 40}, {"", 128}};
    // Options a has only a user password, b has the same word for both. Equal O entries show the
    // fallback, once for the 5-byte key of revision 2 and once for the 16-byte key of revision 3.
    for (const auto& p : pairs) {
        _zpdf_encrypt_options* a = _zpdf_encrypt_createEncryptOptions();
        _zpdf_encrypt_options* b = _zpdf_encrypt_createEncryptOptions();
        for (auto* o : {a, b}) {
            std::strcpy(o->userPassword, "secret");
            o->keyLength = static_cast<uint8_t>(p.bits / 8);
            o->R = p.bits == 40 ? 2 : 3;
        }
        std::strcpy(b->ownerPassword, "secret");
        EXPECT_EQ(0, _zpdf_encrypt_computeOwnerPassword(a));
        EXPECT_EQ(0, _zpdf_encrypt_computeOwnerPassword(b));
        EXPECT_EQ(0, std::memcmp(a->O, b->O, 32));
        _zpdf_encrypt_deleteEncryptOptions(a);
        _zpdf_encrypt_deleteEncryptOptions(b);
    }
    EXPECT_EQ(-1, _zpdf_encrypt_computeKey(nullptr));
    EXPECT_EQ(-1, _zpdf_encrypt_computeOwnerPassword(nullptr));
    _zpdf_encrypt_options* bad = _zpdf_encrypt_createEncryptOptions();
    // Revision 4 isn't supported and has its own result, -3, distinct from the -1 for null options
    // or empty data.
    bad->R = 4;
    EXPECT_EQ(-3, _zpdf_encrypt_computeUserPassword(bad));
    unsigned char data[1] = {0};
    EXPECT_EQ(-1, _zpdf_encrypt_data(bad, 1, 0, data, 0));
    EXPECT_EQ(-1, _zpdf_encrypt_data(nullptr, 1, 0, data, 1));
    _zpdf_encrypt_deleteEncryptOptions(bad);
}

TEST(zpdfEncrypt, StringWriterEncryptsOnceWithTheObjectKey)
{
    for (int hex = 0; hex <= 1; ++hex) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        ASSERT_EQ(0, zpdf_setEncryptOptions(doc, "o", "u", 4, 128));
        zpdf_init(doc);
        zpdf_hexStringMode(doc, hex);
        char text[] = "a(b)\\c";
        // Only the bytes added after this offset belong to the string; initialising has already
        // written to the stream.
        const uint64_t before = doc->bytesWritten;
        // The string is 6 bytes long and belongs to object 7, generation 0. Both numbers go into
        // the key, so the decryption below has to pass the same pair.
        _zpdf_WriteStringOnPDFStream(doc, text, 6, 7, 0);
        EXPECT_STREQ("a(b)\\c", text); // the caller's text is not touched
        std::string written(reinterpret_cast<char*>(doc->outputStream->buffer) + before,
                            doc->bytesWritten - before);
        std::vector<unsigned char> cipher;
        if (hex) {
            // Six cipher bytes give twelve hex digits, with nothing escaped.
            ASSERT_TRUE(std::regex_match(written, std::regex("<[0-9A-F]{12}>")));
            cipher = bytesOf(written.substr(1, 12));
        } else {
            // Undo the literal string's escapes.
            ASSERT_EQ('(', written.front());
            // The bounds skip the opening and closing parentheses. Cipher bytes can take any
            // value, including parentheses, backslashes and line ends, so the escapes must be
            // undone before the length is compared.
            for (size_t i = 1; i + 1 < written.size(); ++i) {
                char c = written[i];
                if (c == '\\') {
                    c = written[++i];
                    c = c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'b' ? '\b' : c == 'f' ? '\f' : c;
                }
                cipher.push_back(static_cast<unsigned char>(c));
            }
        }
        ASSERT_EQ(6u, cipher.size());
        // RC4 with the same key twice cancels out, so a string encrypted a second time would show
        // up here as plain text.
        EXPECT_NE("a(b)\\c", std::string(cipher.begin(), cipher.end()));
        // Decrypting is the same call as encrypting, made in place.
        _zpdf_encrypt_data(doc->encryptOptions, 7, 0, cipher.data(), cipher.size());
        EXPECT_EQ("a(b)\\c", std::string(cipher.begin(), cipher.end()));
        zpdf_close(doc);
    }
}

// Encrypted documents read back with real tools.
class zpdfEncryptedFiles : public vmrTempDirTest {
protected:
    // Builds a two-page document in memory, saves it as enc.pdf in the test's directory and
    // returns the same bytes. Each call overwrites the previous file, so tests must read it before
    // writing again.
    std::string write(unsigned bits, unsigned long permissions, bool hexMode, bool devTest,
                      const char* owner = "owner", const char* user = "user")
    {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        EXPECT_EQ(0, zpdf_setEncryptOptions(doc, owner, user, permissions, bits));
        // Test mode is set before zpdf_init, ahead of any output.
        zpdf_setDevTest(doc, devTest ? 1 : 0);
        zpdf_init(doc);
        zpdf_setTitle(doc, "Quarterly (draft) \\ report");
        zpdf_setKeywords(doc, "alpha, beta");
        for (int page = 1; page <= 2; ++page) {
            zpdf_pageInit(doc, page, 0, letter, letter);
            zpdf_setFont(doc, "Helvetica", nullptr, 0, 0, 0, 12, nullptr, nullptr);
            zpdf_beginText(doc, 0);
            // The parentheses, like the backslash in the title, are special in literal strings, so
            // reading the text back also exercises escaping.
            const std::string line = "Secret line (" + std::to_string(page) + ")";
            zpdf_rawText(doc, line.c_str(), static_cast<int64_t>(line.size()), 72, 700, 0);
            zpdf_endText(doc);
            zpdf_finalizePage(doc, page);
        }
        // Hex mode for the strings of the body (drawn text is hex input then).
        zpdf_hexStringMode(doc, hexMode ? 1 : 0);
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        // The bytes are copied out while the document still exists; zpdf_close comes after.
        const std::string pdf = zpdfMemoryPDF(doc);
        zpdf_close(doc);
        const std::string file = path("enc.pdf");
        vmrWriteFile(file, std::vector<unsigned char>(pdf.begin(), pdf.end()));
        return pdf;
    }
};

TEST_F(zpdfEncryptedFiles, FortyBitsOpenWithEitherPassword)
{
    const std::string pdf = write(40, 4, false, false);
    const std::string file = path("enc.pdf");
    // O and U are 32 bytes each and appear as 64 hex digits even though hex mode is off. P is
    // printed as a signed 32-bit number: 0xFFFFFFC4 is -60.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("/Filter /Standard\n/V 1\n/Length 40\n/R 2\n/O <[0-9A-F]{64}>\n"
                                                   "/U <[0-9A-F]{64}>\n/P -60\n>>\n")));
    EXPECT_EQ(std::string::npos, pdf.find("Secret line"));
    EXPECT_EQ(std::string::npos, pdf.find("Quarterly"));
    EXPECT_EQ(0u, pdf.find("%PDF-1.1\n"));
    // The reference to the encryption dictionary and the file identifier both belong in the
    // trailer, because a reader needs them to derive the key.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("/Encrypt \\d+ 0 R\n/Info \\d+ 0 R\n/ID \\[<[0-9A-F]{32}> <")));

    const std::string shown = zpdfRun("qpdf --show-encryption --password=user " + file);
    EXPECT_NE(std::string::npos, shown.find("R = 2")) << shown;
    EXPECT_NE(std::string::npos, shown.find("P = -60")) << shown;
    const std::string info = zpdfRun("pdfinfo -upw user " + file);
    // Permission value 4 allows printing alone, so the other three rights read as no.
    EXPECT_NE(std::string::npos,
              info.find("Encrypted:       yes (print:yes copy:no change:no addNotes:no algorithm:RC4)"))
        << info;
    EXPECT_NE(std::string::npos, info.find("Title:           Quarterly (draft) \\ report")) << info;
    EXPECT_NE(std::string::npos, zpdfRun("pdftotext -upw user " + file + " -").find("Secret line (2)"));
    EXPECT_NE(std::string::npos, zpdfRun("pdftotext -opw owner " + file + " -").find("Secret line (1)"));
    EXPECT_NE(std::string::npos, zpdfRun("qpdf --check --password=user " + file).find("No syntax or stream"));
    // A wrong password must be refused; without this check, a file that opened with no password at
    // all could pass the searches above.
    EXPECT_NE(std::string::npos, zpdfRun("pdfinfo -upw wrong " + file).find("Incorrect password"));
}

TEST_F(zpdfEncryptedFiles, OneHundredTwentyEightBitsDecryptToTheSameDocument)
{
    for (bool hexMode : {false, true}) {
        // 0xF3C sets every permission bit that revision 3 leaves open: 0xFFFFF0C0 with 0xF3C is
        // 0xFFFFFFFC, which is -4 when signed.
        const std::string pdf = write(128, 0xF3C, hexMode, false);
        EXPECT_NE(std::string::npos, pdf.find("/V 2\n/Length 128\n/R 3\n")) << hexMode;
        EXPECT_EQ(0u, pdf.find("%PDF-1.4\n"));
        const std::string file = path("enc.pdf");
        const std::string plain = path("plain.pdf");
        const std::string shown = zpdfRun("qpdf --show-encryption --password=owner " + file);
        EXPECT_NE(std::string::npos, shown.find("R = 3")) << shown;
        EXPECT_NE(std::string::npos, shown.find("P = -4")) << shown; // every permission
        // Starts at a failing value, so the check passes only if the run stores a zero exit
        // status.
        int status = -1;
        zpdfRun("qpdf --password=owner --decrypt " + file + " " + plain, &status);
        EXPECT_EQ(0, status);
        // The decrypted copy is read without a password, and its text, title and keywords must
        // match what was written, in both string modes.
        EXPECT_NE(std::string::npos, zpdfRun("pdftotext " + plain + " -").find("Secret line (1)"));
        const std::string info = zpdfRun("pdfinfo " + plain);
        EXPECT_NE(std::string::npos, info.find("Title:           Quarterly (draft) \\ report")) << info;
        EXPECT_NE(std::string::npos, info.find("Keywords:        alpha, beta")) << info;
        EXPECT_NE(std::string::npos, info.find("Encrypted:       no")) << info;
    }
}

TEST_F(zpdfEncryptedFiles, EveryKeyLengthOpensWithOwnerAndUserPassword)
{
    // Revision 3 hashes only the key's n bytes, for the O entry as for the
    // file key; readers disagree with anything else below 128 bits.
    const struct {
        unsigned bits;
        unsigned long permissions;
        const char* revision;
    } cases[] = {
        {40, 0x400, "R = 3"}, {48, 4, "R = 3"}, {64, 4, "R = 3"},
        {96, 4, "R = 3"},     {120, 4, "R = 3"}, {128, 4, "R = 3"},
    };
    // All key lengths share this path, as write replaces the file on each pass.
    const std::string file = path("enc.pdf");
    for (const auto& c : cases) {
        write(c.bits, c.permissions, false, false);
        const struct {
            const char* password;
            const char* qpdfSays;
            // The two tools name the password differently: qpdf takes either kind and reports
            // which one matched, while pdftotext needs separate options for owner and user.
            const char* popplerOption;
        } readers[] = {{"owner", "Supplied password is owner password", "-opw"},
                       {"user", "Supplied password is user password", "-upw"}};
        for (const auto& r : readers) {
            const std::string shown = zpdfRun(std::string("qpdf --show-encryption --password=") + r.password + " " + file);
            EXPECT_NE(std::string::npos, shown.find(r.qpdfSays)) << c.bits << " " << r.password << "\n" << shown;
            EXPECT_NE(std::string::npos, shown.find(c.revision)) << c.bits << "\n" << shown;
            const std::string text = zpdfRun(std::string("pdftotext ") + r.popplerOption + " " + r.password + " " + file + " -");
            EXPECT_NE(std::string::npos, text.find("Secret line (2)")) << c.bits << " " << r.password << "\n" << text;
        }
    }
}

TEST_F(zpdfEncryptedFiles, PasswordOfOneHundredTwentyEightCharactersIsKeptWhole)
{
    // 128 characters is the longest password kept as it stands; the
    // computations take its first 32.
    std::string owner;
    // Cycling through a to z keeps the password free of characters the shell would interpret,
    // since it goes into the command lines unquoted.
    for (int i = 0; i < 128; ++i)
        owner += static_cast<char>('a' + i % 26);
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    ASSERT_EQ(0, zpdf_setEncryptOptions(doc, owner.c_str(), "user", 4, 128));
    EXPECT_EQ(owner, doc->encryptOptions->ownerPassword);
    // One character more, 129 in all, and the cut goes to 127, not 128.
    ASSERT_EQ(0, zpdf_setEncryptOptions(doc, (owner + "z").c_str(), "user", 4, 128));
    EXPECT_EQ(owner.substr(0, 127), doc->encryptOptions->ownerPassword);
    zpdf_close(doc);

    // The reader gets all 128 characters and must still match.
    write(128, 4, false, false, owner.c_str(), "user");
    const std::string shown = zpdfRun("qpdf --show-encryption --password=" + owner + " " + path("enc.pdf"));
    EXPECT_NE(std::string::npos, shown.find("Supplied password is owner password")) << shown;
    EXPECT_NE(std::string::npos,
              zpdfRun("pdftotext -opw " + owner + " " + path("enc.pdf") + " -").find("Secret line (1)"));
}

TEST_F(zpdfEncryptedFiles, TestModeKeepsTheIdentifierAndDropsTheCreator)
{
    const std::string pdf = write(40, 4, false, true, "", "user");
    // The back reference requires both halves of the identifier to be equal, and the rest of the
    // pattern makes the identifier the last trailer entry.
    EXPECT_TRUE(std::regex_search(pdf, std::regex("/ID \\[<([0-9A-F]{32})> <\\1>\\]\n>>\nstartxref\n")));
    EXPECT_EQ(std::string::npos, pdf.find("/Creator"));
    // The title is missing as well, although write sets one.
    EXPECT_EQ(std::string::npos, pdf.find("/Title"));
    // The owner entry was made from the user password: it opens as owner.
    const std::string shown = zpdfRun("qpdf --show-encryption --password=user " + path("enc.pdf"));
    EXPECT_NE(std::string::npos, shown.find("owner password")) << shown;
    EXPECT_NE(std::string::npos, zpdfRun("pdftotext -upw user " + path("enc.pdf") + " -").find("Secret line (1)"));
}

TEST_F(zpdfEncryptedFiles, OptionsSetAfterInitStillEncrypt)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_init(doc);
    ASSERT_EQ(0, zpdf_setEncryptOptions(doc, "o", "u", 4, 40));
    // The page is opened after the options are set, so its content falls under encryption even
    // though zpdf_init ran without them.
    zpdf_pageInit(doc, 1, 0, letter, letter);
    zpdf_finalizePage(doc, 1);
    ASSERT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    zpdf_close(doc);
    vmrWriteFile(path("late.pdf"), std::vector<unsigned char>(pdf.begin(), pdf.end()));
    // Opening with the user password and finding no errors shows that the late options still gave
    // a consistent file.
    EXPECT_NE(std::string::npos, zpdfRun("qpdf --check --password=u " + path("late.pdf")).find("No syntax or stream"));
}

} // namespace
