// The [PDFOutput] settings: keys, the checks before a PDF run and the
// attachment list.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorPDFOutAttachment.h"
#include "zorPDFOutConfig.h"

using ::testing::HasSubstr;

namespace {

class PDFOutConfigTest : public vmrRegistryTest {
protected:
    // The error code validateSelf throws, or 0 when it returns true.
    int validate(zorPDFOutConfig& config, const char* folder, std::string* console = nullptr)
    {
        // The capture lives for this one call, so the text handed back never includes output of an
        // earlier validation.
        vmrConsoleCapture capture;
        int code = 0;
        try {
            // A false return without an exception also gives code 0, but fails the test here.
            EXPECT_TRUE(config.validateSelf(folder));
        } catch (zorException* e) {
            code = e->getErrorCode();
            delete e;
        }
        if (console != nullptr)
            *console = capture.text();
        return code;
    }
};

TEST_F(PDFOutConfigTest, KeysAndReadBack)
{
    zorPDFOutConfig config;
    EXPECT_STREQ(config.getAttribute("Sign"), "off");
    // Keys match in any case, and the value is trimmed and compared without regard to case, so "
    // ON " turns signing on. The values are arrays because setAttribute is given a writable
    // buffer.
    char on[] = "  ON ";
    EXPECT_EQ(config.setAttribute("sign", on, true), 0);
    EXPECT_TRUE(config.isSign());
    // Only a form of "on" counts: "yes" is no error but switches signing off again.
    char yes[] = "yes";
    config.setAttribute("Sign", yes, true);
    EXPECT_FALSE(config.isSign());
    // The enclosing quotes are removed before the value is stored.
    char quoted[] = "\"UseOutlines\"";
    EXPECT_EQ(config.setAttribute("PAGEMODE", quoted, false), 0);
    EXPECT_STREQ(config.getAttribute("PageMode"), "UseOutlines");
    char any[] = "x";
    // An unknown key and a null key are both answered with -1, not with an exception.
    EXPECT_EQ(config.setAttribute("Unknown", any, true), -1);
    EXPECT_EQ(config.setAttribute(nullptr, any, true), -1);
    EXPECT_EQ(config.getAttribute("Unknown"), nullptr);
    // The decrypted password set to itself stays (copied before the old one
    // is wiped).
    config.setSignDecryptedPassword("secret");
    config.setSignDecryptedPassword(config.getSignDecryptedPassword());
    EXPECT_STREQ(config.getSignDecryptedPassword(), "secret");
}

TEST_F(PDFOutConfigTest, SigningNeedsPasswordThenCertificate)
{
    zorPDFOutConfig config;
    config.setSign("on");
    // The certificate is missing from the start, yet the first validation reports the password,
    // which shows the order of the checks. Once a password is set, the same path gives error 4.
    config.setSignCerficateFile("/nonexistent/cert.p12");
    std::string console;
    EXPECT_EQ(validate(config, "/tmp/", &console), 48);
    EXPECT_THAT(console, HasSubstr("E048: Missing or invalid value for Velmora parameter. Section: PDFOutput, Parameter "
                                   "Name: SignPassword, Value: <null>"));
    config.setSignEncryptedPassword("00AA");
    EXPECT_EQ(validate(config, "/tmp/", &console), 4);
    EXPECT_THAT(console, HasSubstr("E004: PFX Certificate File /nonexistent/cert.p12 not Found."));
}

TEST_F(PDFOutConfigTest, PDFVersion)
{
    struct Case {
        const char* text;
        int minor;  // -1: dropped
        const char* reason;
    };
    // A version needs exactly one separator, so "14" and "1.4.1" get the same reason. The leading
    // separator is checked before the digits: ".4" is reported for its start, not for a major
    // version that is no number.
    const Case cases[] = {
        {"1.4", 4, nullptr},
        {"1.0", 0, nullptr},
        {"1.7", -1, "Invalid minor version (7)"},
        {"2.0", -1, "Invalid major version (2)"},
        {"14", -1, "Missing '.' separator"},
        {"1.4.1", -1, "Missing '.' separator"},
        {".4", -1, "Version (.4) starts with '.' separator"},
        {"a.4", -1, "Major version is not number"},
        {"1.", -1, "Minor version is not number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        zorPDFOutConfig config;
        config.setVersion(c.text);
        std::string console;
        // A bad version does not stop the run: validation still succeeds, and the value is dropped
        // with a warning.
        EXPECT_EQ(validate(config, "/tmp/", &console), 0);
        EXPECT_EQ(config.getMinorVersion(), c.minor);
        if (c.reason == nullptr) {
            EXPECT_EQ(config.getMajorVersion(), 1);
            EXPECT_EQ(console, "");
        } else {
            // Dropping clears the text as well as the numbers, so reading the key back gives null,
            // as if it had never been set.
            EXPECT_EQ(config.getAttribute("PDFVersion"), nullptr);
            EXPECT_EQ(console, std::string("Warning! Ignored invalid PDFVersion (") + c.text + "). Reason: " + c.reason +
                                   ". Using the default (PDF version auto determined on demand)\n");
        }
    }
}

TEST_F(PDFOutConfigTest, AttachmentsList)
{
    zorPDFOutConfig config;
    // Of four entries two survive. The second shows that a key may stand without quotes, the third
    // is left out for want of a filename, and the fourth lacks its closing brace and is reported
    // from the text after its opening one.
    config.setAttachments("[{\"desc\":\"First\",\"filename\":\"a.txt\"}, {filename:\"b.pdf\",\"mime\":\"application/pdf\"},"
                          "{\"desc\":\"no file\"}, {\"filename\":\"c.txt\"]");
    vmrConsoleCapture console;
    // A malformed entry costs only itself; the result stays true and the entries before it are
    // kept.
    EXPECT_TRUE(config.processAttachments());
    EXPECT_THAT(console.text(), HasSubstr("Warning! Invalid entry (at \"filename\":\"c.txt\"]) on attachments list\n"));
    _conf_pdfout_attachment_list* list = config.getAttachmentsList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2);
    EXPECT_STREQ(list->first->filename, "a.txt");
    EXPECT_STREQ(list->first->description, "First");
    EXPECT_EQ(list->first->mimeType, nullptr);
    EXPECT_STREQ(list->last->filename, "b.pdf");
    EXPECT_STREQ(list->last->mimeType, "application/pdf");
    // A new value discards the list parsed from the old one, so the pointer taken above must not
    // be used past this point.
    config.setAttachments("[]");
    EXPECT_EQ(config.getAttachmentsList(), nullptr);
}

TEST_F(PDFOutConfigTest, RelativeAttachmentIsJoinedToTheIniFolder)
{
    char tmpl[] = "/tmp/vmr_att_XXXXXX";
    // mkdtemp writes the real folder name over the X characters, so tmpl must be a writable array
    // and is read only afterwards.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = std::string(tmpl) + "/";
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // validation looks for it.
    std::ofstream(dir + "a.txt") << "x";
    zorPDFOutConfig config;
    config.setAttachments("[{\"filename\":\"a.txt\"}]");
    std::string console;
    EXPECT_EQ(validate(config, dir.c_str(), &console), 0);
    EXPECT_THAT(console, HasSubstr("Info: Relative attachment file (a.txt) made absolute with INI path (" + dir + "a.txt)\n"));
    // The joined path replaces the stored filename, so later users of the list no longer need the
    // ini folder. With "a.txt" the entry becomes the folder, including its closing slash, followed
    // by "a.txt".
    EXPECT_EQ(config.getAttachmentsList()->first->filename, dir + "a.txt");

    zorPDFOutConfig missing;
    missing.setAttachments("[{\"filename\":\"nope.txt\"}]");
    // Unlike a malformed entry, a well-formed one whose file cannot be found ends validation with
    // error 48. The message shows the joined path, so the relative name was resolved before the
    // check.
    EXPECT_EQ(validate(missing, dir.c_str(), &console), 48);
    EXPECT_THAT(console, HasSubstr("Error! Attachment file (" + dir + "nope.txt) does not exist or not readable\n"));
    EXPECT_THAT(console, HasSubstr("Parameter Name: Attachments, Value: <Attachment file (" + dir +
                                   "nope.txt) does not exist or not readable>"));
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

} // namespace
