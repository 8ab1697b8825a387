/*
 * Checks the library's exported C interface from the caller's side: the redirectable console
 * stream, password encryption and decryption, the error and statistics handlers, the version texts
 * and single options. Much of what it touches belongs to the whole process: environment variables,
 * the stream behind pSTDERR and the zorGlobalDSPool singleton. Helpers and fixtures therefore put
 * that state back, so that the tests do not depend on their order. Password texts come back as
 * memory of the library, which a small wrapper turns into std::string and hands back for freeing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vmrConsoleCapture.h"
#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "vmrTestSupport.h"

// The console stream is standard error from load time and can be pointed at
// a stream of the host's own; every console message follows it.
TEST(velmoraTest, ConsoleStreamIsStandardErrorAndRedirectable)
{
    EXPECT_EQ(stderr, pSTDERR);
    {
        vmrConsoleCapture console;
        EXPECT_NE(stderr, pSTDERR);
        // The message is printed while the exception is constructed, so deleting the object at
        // once still leaves the text in the capture.
        delete new zorException(__FILE__, __LINE__, 72, zorException::SEVERITY_ERROR, false, "a.afp");
        EXPECT_EQ("E072: File (a.afp) is empty.\r\n", console.text());
    }
    EXPECT_EQ(stderr, pSTDERR);
    if (zorGlobalDSPool::hasSingleton())
        delete zorGlobalDSPool::getSingleton();
}

namespace
{
// Owns a malloc'd text returned by the library.
std::string take(char* text)
{
    // Null becomes "<null>" so that a test can tell it from an empty result. The copy has to be
    // made before the text is freed, and velmora_freePassword is also called with null here.
    std::string out = text != nullptr ? text : "<null>";
    velmora_freePassword(text);
    return out;
}

std::string encrypt(const char* plain)
{
    // The library takes char*, but the tests pass string literals, so the call must not write to
    // its argument.
    return take(velmora_encryptPassword(const_cast<char*>(plain)));
}

std::string decrypt(const char* hex)
{
    return take(velmora_decryptPassword(const_cast<char*>(hex)));
}

// Sets (or with null unsets) an environment variable for one test and puts
// the old state back afterwards.
class EnvSetting
{
public:
    // The name is kept as a pointer and used again in the destructor, so it has to outlive the
    // object; a literal does. The old value is copied instead, because setenv may invalidate what
    // getenv returned.
    EnvSetting(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        hadOld = old != nullptr;
        if (hadOld)
            oldValue = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvSetting()
    {
        if (hadOld)
            setenv(name, oldValue.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    // Kept apart from oldValue because a variable set to empty text and one not set at all must be
    // restored differently.
    bool hadOld = false;
    std::string oldValue;
};

// Both settings are unset for the length of a test, since a key exported in the calling shell
// would change the expected cipher texts. A test may lay its own EnvSetting on top; that one is
// destroyed first and returns to unset, then the members restore the shell's values.
class PasswordTest : public ::testing::Test
{
protected:
    EnvSetting key{"VMR_PASSWORD_KEY", nullptr};
    EnvSetting iv{"VMR_PASSWORD_IV", nullptr};

    void TearDown() override
    {
        if (zorGlobalDSPool::hasSingleton())
            delete zorGlobalDSPool::getSingleton();
    }
};

// The cipher text of this password under the built-in key and vector: the
// passwords users stored before the settings existed must still decrypt.
const char kPlain[] = "Password1234567!";
// The 16 characters give 32 digits, in groups of 8, 9, 9 and 6. The second group ends in the
// middle of a byte, so the separators have to go before digits are paired.
const char kDefaultCipher[] = "CAAD825D-D0FA5E500-54463D429-34E43A";
} // namespace

TEST_F(PasswordTest, BuiltInKeyGivesGroupedUpperCaseHex)
{
    EXPECT_EQ(kDefaultCipher, encrypt(kPlain));
    EXPECT_EQ("", encrypt(""));
    EXPECT_EQ("<null>", encrypt(nullptr));
    EXPECT_EQ("<null>", decrypt(nullptr));
}

TEST_F(PasswordTest, DecryptionIgnoresSeparatorsCaseAndBlanks)
{
    EXPECT_EQ(kPlain, decrypt(kDefaultCipher));
    EXPECT_EQ(kPlain, decrypt("caad825dd0fa5e50054463d42934e43a"));
    // The blanks here stand inside groups as well as in place of two of the dashes.
    EXPECT_EQ(kPlain, decrypt("CAAD 825D-D0FA 5E500 54463D429 34E43A"));
    EXPECT_EQ("", decrypt(""));
}

TEST_F(PasswordTest, PasswordWithZeroCipherByteDecryptsCompletely)
{
    // The first block's key stream does not depend on the text, so a probe
    // reveals it: a password byte equal to its key stream byte enciphers to 0.
    const std::string probe = "AAAAAAAA";
    std::string hex = encrypt(probe.c_str());
    // Without this, the offset 2 * k would be one digit off from k = 4 on.
    hex.erase(8, 1); // the one separator
    ASSERT_EQ(16u, hex.size());
    for (size_t k = 0; k < probe.size(); ++k)
    {
        // Cipher byte XOR plain byte gives the key stream byte. If the cipher byte were 0x13, 0x13
        // ^ 0x41 is 0x52, and an 'R' at that place would encipher to 00.
        char stream = static_cast<char>(std::stoi(hex.substr(2 * k, 2), nullptr, 16) ^ 'A');
        // A zero here would put a terminator into the password and cut it short, so the next
        // position is tried.
        if (stream == '\0')
            continue;
        std::string plain = probe;
        plain[k] = stream;
        std::string cipher = encrypt(plain.c_str());
        cipher.erase(8, 1);
        ASSERT_EQ("00", cipher.substr(2 * k, 2));
        // Code that took the deciphered bytes' source for a C string would stop at the 00; the
        // full text has to come back.
        EXPECT_EQ(plain, decrypt(cipher.c_str()));
        return;
    }
    FAIL() << "no usable key stream byte";
}

TEST_F(PasswordTest, KeyAndVectorComeFromTheSettings)
{
    {
        EnvSetting otherKey("VMR_PASSWORD_KEY", "abcdefghijklmnopqrstuvwxyz012345");
        EXPECT_EQ("FD1A2272-BC1846CB8-8B79FAED4-4E12C7", encrypt(kPlain));
        EXPECT_EQ(kPlain, decrypt("FD1A2272-BC1846CB8-8B79FAED4-4E12C7"));
        // A wrong key yields some other text here, not the password.
        EXPECT_NE(kPlain, decrypt(kDefaultCipher));
    }
    {
        EnvSetting otherVector("VMR_PASSWORD_IV", "0123456789abcdef");
        EXPECT_EQ("2412257C-7B173D2B4-820D55825-723F38", encrypt(kPlain));
    }
    // Read at every call: with the settings gone the built-in values count.
    EXPECT_EQ(kDefaultCipher, encrypt(kPlain));
}

TEST_F(PasswordTest, BadSettingIsRefusedWithoutShowingItAndTheDefaultKept)
{
    struct Case
    {
        const char* name;
        const char* value;
        const char* warning;
    };
    // The values are 14 and 33 characters long, 32 with a tab among them, 17 for the vector, and
    // empty. The empty one shows that a variable set to nothing is refused with a warning, while
    // an unset one is passed over silently.
    const Case cases[] = {
        {"VMR_PASSWORD_KEY", "tooShortSecret",
         "Warning! VMR_PASSWORD_KEY must be 32 printable ASCII characters; the built-in value is used.\n"},
        {"VMR_PASSWORD_KEY", "abcdefghijklmnopqrstuvwxyz0123456",
         "Warning! VMR_PASSWORD_KEY must be 32 printable ASCII characters; the built-in value is used.\n"},
        {"VMR_PASSWORD_KEY", "abcdefghijklmnop\tqrstuvwxyz01234",
         "Warning! VMR_PASSWORD_KEY must be 32 printable ASCII characters; the built-in value is used.\n"},
        {"VMR_PASSWORD_IV", "0123456789abcdeF0",
         "Warning! VMR_PASSWORD_IV must be 16 printable ASCII characters; the built-in value is used.\n"},
        {"VMR_PASSWORD_IV", "",
         "Warning! VMR_PASSWORD_IV must be 16 printable ASCII characters; the built-in value is used.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name + std::string("=") + c.value);
        EnvSetting bad(c.name, c.value);
        vmrConsoleCapture console;
        EXPECT_EQ(kDefaultCipher, encrypt(kPlain));
        // Read before decrypt runs, so this is the output of one encrypt call: a single warning,
        // without the refused value.
        EXPECT_EQ(c.warning, console.text());
        EXPECT_EQ(kPlain, decrypt(kDefaultCipher));
    }
}

// ---- run frame: callbacks, console redirection, versions ----

namespace
{
int ignoreError(vmrException*)
{
    return 0;
}

// A fresh temporary folder as TMPDIR for one test.
class RedirectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the name has to be in a writable array.
        std::snprintf(dir, sizeof dir, "/tmp/vmrRedirect.XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(dir));
        const char* old = std::getenv("TMPDIR");
        hadOld = old != nullptr;
        if (hadOld)
            oldTmp = old;
        setenv("TMPDIR", dir, 1);
    }
    void TearDown() override
    {
        // Closed before the folder is removed, so that pSTDERR does not stay on a file that is
        // gone.
        closeSTDERRFile();
        if (hadOld)
            setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        vmrRemoveTree(dir);
        if (zorGlobalDSPool::hasSingleton())
            delete zorGlobalDSPool::getSingleton();
    }
    // The order is whatever readdir gives, so callers use the count or a sole entry.
    std::vector<std::string> messageFiles()
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir)) {
            while (struct dirent* entry = readdir(d))
                if (std::strncmp(entry->d_name, "vmr_msg_", 8) == 0)
                    names.push_back(std::string(dir) + "/" + entry->d_name);
            closedir(d);
        }
        return names;
    }

    char dir[64] = {0};
    bool hadOld = false;
    std::string oldTmp;
};
} // namespace

TEST(velmoraFrameTest, FirstErrorHandlerOfTheProcessReplacesNone)
{
    // The setter returns the handler it replaces, so this holds only if nothing run earlier in the
    // process left one installed. The next call gets ignoreError back and leaves none.
    EXPECT_EQ(nullptr, velmora_setErrorHandler(ignoreError));
    EXPECT_EQ(ignoreError, velmora_setErrorHandler(nullptr));
    EXPECT_EQ(nullptr, velmora_setStatisticsHandler(nullptr));
}

TEST_F(RedirectionTest, UnwritablePathFallsBackToAnExclusiveDefaultFile)
{
    char bad[] = "/nonexistent-folder/console.txt";
    // Falling back to the default file still counts as success; the reason is written at the top
    // of that file.
    ASSERT_EQ(0, openSTDERRFile(bad));
    EXPECT_NE(stderr, pSTDERR);
    fprintf(pSTDERR, "a message\n");
    ASSERT_EQ(0, closeSTDERRFile());
    EXPECT_EQ(stderr, pSTDERR);
    std::vector<std::string> files = messageFiles();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(std::string("Unable to open console redirection file /nonexistent-folder/console.txt, reason: "
                          "No such file or directory\nUsing default console redirection file ") +
                  files[0] + "\na message\n",
              vmrReadFile(files[0]));
    // A second redirection in the same second gets a name of its own.
    ASSERT_EQ(0, openSTDERRFile(nullptr));
    // Opened while the previous redirection is still in place. With the file from the first half
    // that makes three.
    ASSERT_EQ(0, openSTDERRFile(nullptr));
    closeSTDERRFile();
    EXPECT_EQ(3u, messageFiles().size());
    // Closing without a redirection only points the console back.
    EXPECT_EQ(0, closeSTDERRFile());
    EXPECT_EQ(stderr, pSTDERR);
}

TEST_F(RedirectionTest, NoWritableFileAtAllKeepsTheConsole)
{
    // Read and search rights only, so no default file can be created either. The mode has to be
    // set before access() asks about it.
    chmod(dir, 0500);
    setenv("TMPDIR", dir, 1);
    char bad[] = "/nonexistent-folder/console.txt";
    // Skipped as root, who may write anywhere.
    if (access(dir, W_OK) == 0)
        GTEST_SKIP();
    EXPECT_NE(0, openSTDERRFile(bad));
    EXPECT_EQ(stderr, pSTDERR);
}

TEST(velmoraVersionTest, ReleaseNumbersAndComponentList)
{
    EXPECT_STREQ("5.0.51", velmora_getBuildVersion());
    EXPECT_STREQ("5", velmora_getMajorRelease());
    EXPECT_EQ(0, velmora_getMinorReleaseAsInt());
    EXPECT_EQ(51, velmora_getPatchReleaseAsInt());
    // 47 is the length of the whole literal; what follows "on " is not compared.
    EXPECT_EQ(0, std::strncmp(velmora_getVersion(), "Velmora SDK v5.0.51 [Built for Linux 64-bit on ", 47));

    const char* all = velmora_getVersionAll();
    std::string text = all;
    EXPECT_EQ(0u, text.find(std::string(velmora_getVersion()) + "\n"));
    // Component lines: the name in 36 columns, then ": V" and the version.
    char freetype[64];
    std::snprintf(freetype, sizeof freetype, "%-36s: V", "Freetype Library");
    EXPECT_NE(std::string::npos, text.find(freetype)) << text;
    char uuid[80];
    std::snprintf(uuid, sizeof uuid, "%-36s: V1.6.2\n", "UUID Library");
    EXPECT_NE(std::string::npos, text.find(uuid)) << text;
    char script[80];
    std::snprintf(script, sizeof script, "%-36s: V2.2\n%-36s: V5.", "Script Library", "Perl");
    EXPECT_NE(std::string::npos, text.find(script)) << text;
    // Built once and kept.
    EXPECT_EQ(all, velmora_getVersionAll());
}

TEST(velmoraParameterTest, SingleOptionsAndTheIniPath)
{
    char name[] = "OutputFormat";
    char value[] = "ASCII";
    char unknown[] = "NoSuchOption";
    EXPECT_EQ(0, setParameter(name, value));
    EXPECT_STREQ("ASCII", getParameter(name));
    EXPECT_EQ(-1, setParameter(unknown, value));
    EXPECT_EQ(-1, setParameter(nullptr, value));
    EXPECT_EQ(nullptr, getParameter(nullptr));
    {
        vmrConsoleCapture console;
        setIniPath(nullptr);
        EXPECT_EQ("setIniPath called with NULL value, discarded\n", console.text());
    }
    // Drops the pool so that OutputFormat=ASCII does not reach later tests.
    if (zorGlobalDSPool::hasSingleton())
        delete zorGlobalDSPool::getSingleton();
}
