// The HTML converter layer and the HTML module over the packaged programs: pages to one PDF
// joined from a PDF per page, pages as images, a page that answers 404, a
// page-load password and a proxy login kept out of the process list,
// settings the layer does not know, and the reader of the programs' output.
#include "h2xConverter.h"
#include "mod_h2x.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "svrTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::vector<std::string> gErrors;
std::vector<std::string> gWarnings;
void onPdfError(wkhtmltopdf_converter*, const char* text) { gErrors.push_back(text); }
void onPdfWarning(wkhtmltopdf_converter*, const char* text) { gWarnings.push_back(text); }

std::string run(const std::string& command) { return svrShell(command); }

class h2xConverterTest : public svrWorkFolderTest {
protected:
    void SetUp() override
    {
        svrWorkFolderTest::SetUp();
        gErrors.clear();
        gWarnings.clear();
        snprintf(sTempDir, sizeof(sTempDir), "%s/", dir);
        // The pages' server listens on the loopback.
        svrUseSettings("AllowedHost: 127.0.0.1\n");
    }
    void TearDown() override
    {
        sTempDir[0] = '\0';
        svrWorkFolderTest::TearDown();
    }
    std::string page(const std::string& name, const std::string& text)
    {
        std::ofstream(path(name)) << "<html><body><p>" << text << "</p></body></html>\n";
        return path(name);
    }
    // A converter with one object per page; "out" when given.
    wkhtmltopdf_converter* converter(const std::vector<std::string>& pages, const std::string& out)
    {
        wkhtmltopdf_global_settings* global = wkhtmltopdf_create_global_settings();
        if (!out.empty())
            EXPECT_EQ(1, wkhtmltopdf_set_global_setting(global, "out", out.c_str()));
        EXPECT_EQ(1, wkhtmltopdf_set_global_setting(global, "size.paperSize", "A4"));
        EXPECT_EQ(0, wkhtmltopdf_set_global_setting(global, "no.such.setting", "1"));
        wkhtmltopdf_converter* c = wkhtmltopdf_create_converter(global);
        wkhtmltopdf_set_error_callback(c, onPdfError);
        wkhtmltopdf_set_warning_callback(c, onPdfWarning);
        for (const std::string& p : pages) {
            wkhtmltopdf_object_settings* object = wkhtmltopdf_create_object_settings();
            EXPECT_EQ(1, wkhtmltopdf_set_object_setting(object, "page", p.c_str()));
            EXPECT_EQ(1, wkhtmltopdf_set_object_setting(object, "web.printMediaType", "true"));
            wkhtmltopdf_add_object(c, object, nullptr);
        }
        return c;
    }
};

TEST_F(h2xConverterTest, PagesBecomeOnePdfJoinedFromAPdfEach)
{
    std::string a = page("a.html", "Alpha page text");
    std::string b = page("b.html", "Bravo page text");
    std::string out = path("ab.pdf");
    wkhtmltopdf_converter* c = converter({a, b}, out);
    ASSERT_EQ(1, wkhtmltopdf_convert(c)) << (gErrors.empty() ? "" : gErrors[0]);
    EXPECT_EQ(0, wkhtmltopdf_http_error_code(c));
    wkhtmltopdf_destroy_converter(c);
    EXPECT_EQ("2\n", run("pdfinfo " + out + " | awk '/^Pages:/ {print $2}'"));
    std::string text = run("pdftotext " + out + " -");
    EXPECT_NE(std::string::npos, text.find("Alpha page text")) << text;
    EXPECT_NE(std::string::npos, text.find("Bravo page text")) << text;
    EXPECT_EQ(std::vector<std::string>({"Unknown setting: no.such.setting"}), gWarnings);

    // In memory: the bytes of a PDF, kept until the converter goes; no file is left.
    c = converter({a}, "");
    ASSERT_EQ(1, wkhtmltopdf_convert(c));
    const unsigned char* data = nullptr;
    long length = wkhtmltopdf_get_output(c, &data);
    ASSERT_GT(length, 100);
    EXPECT_EQ("%PDF-", std::string(reinterpret_cast<const char*>(data), 5));
    wkhtmltopdf_destroy_converter(c);
    EXPECT_EQ(0, system(("test -z \"$(ls -A " + std::string(dir) + " | grep h2x)\"").c_str()));
}

TEST_F(h2xConverterTest, APageThatAnswers404FailsWithItsCodeAndLeavesNoOutput)
{
    svrHttpFolder server(dir, false);
    ASSERT_TRUE(server.running());
    std::string out = path("missing.pdf");
    wkhtmltopdf_converter* c = converter({server.url("none.html")}, out);
    EXPECT_EQ(0, wkhtmltopdf_convert(c));
    EXPECT_EQ(404, wkhtmltopdf_http_error_code(c));
    wkhtmltopdf_destroy_converter(c);
    // The program reports the failed load as a warning or an error.
    EXPECT_FALSE(gErrors.empty() && gWarnings.empty());
    struct stat info;
    EXPECT_NE(0, stat(out.c_str(), &info));
}

TEST_F(h2xConverterTest, APageBecomesAnImage)
{
    std::string a = page("a.html", "Image page");
    wkhtmltoimage_global_settings* global = wkhtmltoimage_create_global_settings();
    EXPECT_EQ(1, wkhtmltoimage_set_global_setting(global, "in", a.c_str()));
    EXPECT_EQ(1, wkhtmltoimage_set_global_setting(global, "fmt", "png"));
    EXPECT_EQ(1, wkhtmltoimage_set_global_setting(global, "screenWidth", "200"));
    wkhtmltoimage_converter* c = wkhtmltoimage_create_converter(global, nullptr);
    wkhtmltoimage_set_error_callback(c, [](wkhtmltoimage_converter*, const char* t) { gErrors.push_back(t); });
    ASSERT_EQ(1, wkhtmltoimage_convert(c)) << (gErrors.empty() ? "" : gErrors[0]);
    const unsigned char* data = nullptr;
    long length = wkhtmltoimage_get_output(c, &data);
    ASSERT_GT(length, 8);
    EXPECT_EQ("\x89PNG", std::string(reinterpret_cast<const char*>(data), 4));
    wkhtmltoimage_destroy_converter(c);
}

TEST_F(h2xConverterTest, APageLoadPasswordOrProxyLoginNeverAppearsInTheProcessList)
{
    svrHttpFolder server(dir, false);
    ASSERT_TRUE(server.running());
    // A program of that name first on the path notes the arguments it is
    // given, then runs the real converter with the same input.
    std::string bin = path("bin");
    ASSERT_EQ(0, mkdir(bin.c_str(), 0700));
    std::ofstream(bin + "/wkhtmltopdf") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " << path("argv.log")
                                        << "\nexec /usr/bin/wkhtmltopdf \"$@\"\n";
    ASSERT_EQ(0, chmod((bin + "/wkhtmltopdf").c_str(), 0700));
    const std::string oldPath = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    // Blanks, quotes and backslashes reach the server as they stand.
    const std::string password = "pa ss\"wo\\rd'x";
    std::string out = path("login.pdf");
    wkhtmltopdf_object_settings* object = wkhtmltopdf_create_object_settings();
    wkhtmltopdf_set_object_setting(object, "page", server.url("auth").c_str());
    wkhtmltopdf_set_object_setting(object, "load.username", "reader");
    wkhtmltopdf_set_object_setting(object, "load.password", password.c_str());
    wkhtmltopdf_global_settings* global = wkhtmltopdf_create_global_settings();
    wkhtmltopdf_set_global_setting(global, "out", out.c_str());
    wkhtmltopdf_converter* c = wkhtmltopdf_create_converter(global);
    wkhtmltopdf_set_error_callback(c, onPdfError);
    wkhtmltopdf_add_object(c, object, nullptr);
    int converted = wkhtmltopdf_convert(c);
    wkhtmltopdf_destroy_converter(c);
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(1, converted) << (gErrors.empty() ? "" : gErrors[0]);
    EXPECT_NE(std::string::npos, server.requests().find("AUTH reader:" + password + "\n")) << server.requests();
    EXPECT_NE(std::string::npos, run("pdftotext " + out + " -").find("Behind a login"));
    std::string argv = run("cat " + path("argv.log"));
    EXPECT_NE(std::string::npos, argv.find("--read-args-from-stdin")) << argv;
    EXPECT_EQ(std::string::npos, argv.find("pa ss")) << argv;
    // Logged settings show the password masked.
    EXPECT_EQ(std::string::npos, svrShownValue("load.password", password.c_str()).find("pa ss"));

    // A proxy's login takes the same way. The page lies behind the proxy
    // alone: the converter goes to 127.0.0.1 directly, to 127.0.0.2 through
    // the proxy.
    std::string proxy = "http://carrier:pr0xy-pw@127.0.0.1:" + server.url("").substr(17);
    proxy.pop_back();
    std::ofstream(path("argv.log"), std::ios::trunc).flush();
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    object = wkhtmltopdf_create_object_settings();
    wkhtmltopdf_set_object_setting(object, "page", "http://127.0.0.2/proxied");
    wkhtmltopdf_set_object_setting(object, "load.proxy", proxy.c_str());
    global = wkhtmltopdf_create_global_settings();
    wkhtmltopdf_set_global_setting(global, "out", out.c_str());
    c = wkhtmltopdf_create_converter(global);
    wkhtmltopdf_set_error_callback(c, onPdfError);
    wkhtmltopdf_add_object(c, object, nullptr);
    converted = wkhtmltopdf_convert(c);
    wkhtmltopdf_destroy_converter(c);
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(1, converted) << (gErrors.empty() ? "" : gErrors[0]);
    EXPECT_NE(std::string::npos, server.requests().find("PROXY carrier:pr0xy-pw\n")) << server.requests();
    EXPECT_NE(std::string::npos, run("pdftotext " + out + " -").find("Through a proxy"));
    argv = run("cat " + path("argv.log"));
    EXPECT_NE(std::string::npos, argv.find("--read-args-from-stdin")) << argv;
    EXPECT_EQ(std::string::npos, argv.find("pr0xy-pw")) << argv;
    EXPECT_EQ("http://********@127.0.0.1:9", svrShownValue("load.proxy", "http://carrier:pr0xy-pw@127.0.0.1:9"));
    EXPECT_EQ("127.0.0.1:9", svrShownValue("load.proxy", "127.0.0.1:9"));

    // What cannot reach a program unseen is refused, never put in its arguments.
    struct Refused {
        bool image;
        const char* setting;
        const char* password;
        const char* error;
    };
    const Refused refused[] = {
        {false, "load.password", "two\nlines", "A page-load setting holds a line break or is too long"},
        {true, "load.password", "secret", "A page-load password is not supported for images"},
        {true, "load.proxy", "user:secret@127.0.0.1:9", "A proxy login is not supported for images"},
    };
    for (const Refused& r : refused) {
        gErrors.clear();
        std::string a = page("r.html", "Refused");
        int rc;
        if (r.image) {
            wkhtmltoimage_global_settings* g = wkhtmltoimage_create_global_settings();
            wkhtmltoimage_set_global_setting(g, "in", a.c_str());
            wkhtmltoimage_set_global_setting(g, r.setting, r.password);
            wkhtmltoimage_converter* ic = wkhtmltoimage_create_converter(g, nullptr);
            wkhtmltoimage_set_error_callback(ic, [](wkhtmltoimage_converter*, const char* t) { gErrors.push_back(t); });
            rc = wkhtmltoimage_convert(ic);
            wkhtmltoimage_destroy_converter(ic);
        } else {
            wkhtmltopdf_object_settings* o = wkhtmltopdf_create_object_settings();
            wkhtmltopdf_set_object_setting(o, "page", a.c_str());
            wkhtmltopdf_set_object_setting(o, r.setting, r.password);
            wkhtmltopdf_converter* pc = wkhtmltopdf_create_converter(wkhtmltopdf_create_global_settings());
            wkhtmltopdf_set_error_callback(pc, onPdfError);
            wkhtmltopdf_add_object(pc, o, nullptr);
            rc = wkhtmltopdf_convert(pc);
            wkhtmltopdf_destroy_converter(pc);
        }
        EXPECT_EQ(0, rc) << r.error;
        EXPECT_EQ(std::vector<std::string>({r.error}), gErrors);
    }
}

TEST(h2xOutputReaderTest, MessagesAndNetworkErrorsOfTheProgramsOutput)
{
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> errors;
        std::vector<std::string> warnings;
        int http;
    };
    const Case cases[] = {
        {{"Loading pages (1/6)\r[====>   ] 10%\rError: Failed loading page x\nExit with code 1 due to network "
          "error: ContentNotFoundError\n"},
         {"Failed loading page x"},
         {},
         404},
        {{"Warning: Blocked access to file /etc/x\n", "Exit with code 1 due to network error: Authentication",
          "RequiredError"},
         {},
         {"Blocked access to file /etc/x"},
         401},
        {{"Err", "or:   split line\r\n", "network error: ContentAccessDenied"}, {"split line"}, {}, 403},
        {{"Done\n", "Error:"}, {""}, {}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors, warnings;
        h2xOutputReader reader([&](const std::string& t) { errors.push_back(t); },
                               [&](const std::string& t) { warnings.push_back(t); });
        for (const std::string& p : c.pieces)
            reader.feed(p.data(), p.size());
        reader.finish();
        EXPECT_EQ(c.errors, errors) << c.pieces[0];
        EXPECT_EQ(c.warnings, warnings) << c.pieces[0];
        EXPECT_EQ(c.http, reader.httpErrorCode()) << c.pieces[0];
    }
}

} // namespace

namespace {

// The HTML module over the layer: objects from the action's list, the
// module's options applied to each, failures as E101 with the converter's
// last error and HTTP code.
class ModH2XTest : public h2xConverterTest {};

TEST_F(ModH2XTest, ObjectsOfTheListBecomePagesOfOnePdf)
{
    std::string a = page("a.html", "Alpha module page");
    std::string b = page("b.html", "Bravo module page");
    std::string c = page("c.html", "Charlie never closed");
    svrPropertyList settings, objects, objectOptions;
    settings.add("out", path("ab.pdf").c_str());
    for (const std::string& p : {a, b}) {
        objects.add("page", p.c_str());
        objects.add("===object===", nullptr);
    }
    objects.add("page", c.c_str());
    objectOptions.add("web.printMediaType", "true");
    EXPECT_EQ(0, h2x_transform2PDF(nullptr, &settings, &objects, &objectOptions));
    EXPECT_EQ("2\n", run("pdfinfo " + path("ab.pdf") + " | awk '/^Pages:/ {print $2}'"));
    std::string text = run("pdftotext " + path("ab.pdf") + " -");
    EXPECT_NE(std::string::npos, text.find("Bravo module page")) << text;
    EXPECT_EQ(std::string::npos, text.find("Charlie")) << text;

    unsigned char* data = nullptr;
    unsigned long length = 0;
    svrPropertyList image;
    image.add("in", a.c_str());
    EXPECT_EQ(0, h2x_transform2Image(nullptr, &image, &data, &length));
    ASSERT_GT(length, 8u);
    EXPECT_EQ(0, memcmp(data, "\x89PNG", 4));
    free(data);
    EXPECT_EQ(0, h2x_finalize());
    EXPECT_FALSE(bPDFInitialized || bImageInitialized);
}

TEST_F(ModH2XTest, FailuresCarryTheConvertersErrorAndHttpCode)
{
    svrHttpFolder server(dir, false);
    ASSERT_TRUE(server.running());
    svrPropertyList settings, objects;
    settings.add("out", path("none.pdf").c_str());
    objects.add("page", server.url("none.html").c_str());
    objects.add("===object===", nullptr);
    std::string failure = svrThrownText([&] { h2x_transform2PDF(nullptr, &settings, &objects, nullptr); });
    EXPECT_EQ(0u, failure.find("E101: H2X Module Error: HTML to PDF transformation failed. Reason: ")) << failure;
    EXPECT_NE(std::string::npos, failure.find(" rc: 0, HttpErrorCode: 404")) << failure;
    EXPECT_EQ(0, h2x_getErrorCode());

    EXPECT_EQ("E002: Invalid parameter passed to function: h2x_transform2PDF(FileIn-FileOut): NULL list of global "
              "or object properties",
              svrThrownText([&] { h2x_transform2PDF(nullptr, &settings, nullptr, nullptr); }));
    // A converter message longer than the buffer is kept cut.
    std::string longMessage(2000, 'x');
    _h2p_Error(nullptr, longMessage.c_str());
    EXPECT_EQ(std::string(1023, 'x'), h2x_getErrorMessage());
}

} // namespace
