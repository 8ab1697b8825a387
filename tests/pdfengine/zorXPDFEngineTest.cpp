#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <poppler/Link.h>
#include <poppler/Object.h>
#include <poppler/OutputDev.h>
#include <poppler/Stream.h>

#include "vmrEngineMessages.h"
#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"
#include "zorGlobalParams.h"
#include "zorPDFDoc.h"
#include "zorXPDFEngine.h"

// fontconfig's lifelong pattern of the engine's first base-font lookup is
// left out of the leak report by tests/lsan.supp.

namespace {

using Messages = vmrEngineMessages;

// A document of the bytes, which stay with the test.
std::unique_ptr<zorPDFDoc> documentOf(const std::string& bytes)
{
    auto* stream = new MemStream(const_cast<char*>(bytes.data()), 0, static_cast<Goffset>(bytes.size()),
                                 Object(objNull));
    return std::make_unique<zorPDFDoc>(stream);
}

class EngineTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorGlobalParams::install(std::make_unique<zorGlobalParams>(nullptr, nullptr));
    }
    void TearDown() override
    {
        zorGlobalParams::uninstall();
        vmrTempDirTest::TearDown();
    }
    std::string writeConf(const std::string& name, const std::string& text)
    {
        vmrWriteFile(path(name), std::vector<unsigned char>(text.begin(), text.end()));
        return path(name);
    }
};

} // namespace

TEST(XPDFFunctions, VersionAndCategoryNames)
{
    EXPECT_STREQ("22.12.0", xpdf_getVersion());
    EXPECT_STREQ("Syntax Warning", xpdf_getErrorCategoryName(0));
    EXPECT_STREQ("I/O Error", xpdf_getErrorCategoryName(4));
    EXPECT_STREQ("Internal Error", xpdf_getErrorCategoryName(7));
    EXPECT_STREQ("", xpdf_getErrorCategoryName(9));
    EXPECT_STREQ("", xpdf_getErrorCategoryName(-1));
}

// The callback is one for the process: set gives back the one it replaced,
// get tells the current one, and the library's start removes it.
TEST(XPDFFunctions, ErrorHandlerIsReplacedAndRestored)
{
    int seen = 0;
    auto count = [](void* data, ErrorCategory, int code, char*) { *static_cast<int*>(data) = code; };
    zorXPDFErrorHandler before = xpdf_setErrorHandler(count, &seen);
    EXPECT_EQ(static_cast<zorXPDFErrorHandler>(count), xpdf_getErrorHandler());
    EXPECT_EQ(&seen, xpdf_getErrorHandlerData());
    error(errSyntaxError, 1234, "a syntax error");
    EXPECT_EQ(1234, seen);
    error(errIO, -1, "no position");
    EXPECT_EQ(-1, seen);
    EXPECT_EQ(static_cast<zorXPDFErrorHandler>(count), xpdf_setErrorHandler(before, nullptr));

    xpdf_finalizeLibrary();
    xpdf_setErrorHandler(count, &seen);
    xpdf_initializeLibrary();
    EXPECT_EQ(nullptr, xpdf_getErrorHandler());
    xpdf_setErrorHandler(count, &seen);
    xpdf_initializeLibrary(); // started already: the callback stays
    EXPECT_EQ(static_cast<zorXPDFErrorHandler>(count), xpdf_getErrorHandler());
    xpdf_setErrorHandler(before, nullptr);
}

// Relative names of the path commands join the base folder, with or
// without its separator; absolute ones stay; a line short of its file is a
// bad command and registers nothing.
// What a page's drawing could not decode, by kind: a filter of no known name
// belongs to the stream made at the place the engine names, other decoder
// failures to the picture being read or else to the content; the first
// reason of a kind stays, and other messages are no failure.
TEST(XPDFFunctions, UndecodableDataIsCollectedForThePageBeingDrawn)
{
    zorUndecodableData page;
    EXPECT_EQ(zorUndecodableData::current(), nullptr);
    {
        zorUndecodableData::Drawing drawing(&page);
        ASSERT_EQ(zorUndecodableData::current(), &page);
        EXPECT_FALSE(page.engineMessage(10, "Leftover args in content stream"));
        page.streamMade(500, true);
        EXPECT_TRUE(page.engineMessage(500, "Unknown filter 'Junk'"));
        page.streamMade(900, false);
        EXPECT_TRUE(page.engineMessage(900, "Unknown filter 'Other'"));
        // A filter at a place the input made no stream is an inline
        // picture's; the first reason of a kind stays.
        EXPECT_TRUE(page.engineMessage(950, "Unknown filter 'Inline'"));
        {
            zorUndecodableData::Picture reading;
            EXPECT_TRUE(page.engineMessage(
                40, "Error while getting DIB at decode(3)<0a>XPDFDecoder=>RC=2, Msg:CCITTFax row is wrong length (65)"
                    "<0a>ZILDecoder=>RC=20"));
        }
        EXPECT_TRUE(page.engineMessage(60, "Bad block header in flate stream"));
    }
    EXPECT_EQ(zorUndecodableData::current(), nullptr);
    EXPECT_EQ(page.reason(zorUndecodableData::PICTURE), "unknown filter Junk");
    EXPECT_EQ(page.reason(zorUndecodableData::CONTENT_STREAM), "unknown filter Other");
    page.clear();
    zorUndecodableData::Drawing drawing(&page);
    {
        zorUndecodableData::Picture reading;
        page.engineMessage(40, "XPDFDecoder=>RC=2, Msg:CCITTFax row is wrong length (65)<0a>ZILDecoder=>RC=20");
    }
    page.engineMessage(60, "Bad block header in flate stream");
    EXPECT_EQ(page.reason(zorUndecodableData::PICTURE), "CCITTFaxDecode: CCITTFax row is wrong length (65)");
    EXPECT_EQ(page.reason(zorUndecodableData::CONTENT_STREAM), "FlateDecode: Bad block header in flate stream");
}

TEST_F(EngineTest, ConfigurationResolvesNamesAgainstTheBaseFolder)
{
    struct Case {
        const char* base;
        const char* line;
        const char* registered; // null: nothing registered
        const char* message;    // part of the engine's message, null: none
    } cases[] = {
        {"/opt/conf/", "fontFile Arial fonts/arial.pfb", "/opt/conf/fonts/arial.pfb", nullptr},
        {"/opt/conf", "fontFile Arial fonts/arial.pfb", "/opt/conf/fonts/arial.pfb", nullptr},
        {"/opt/conf/", "fontFile Arial /usr/share/arial.pfb", "/usr/share/arial.pfb", nullptr},
        {"/opt/conf/", "fontFile \"Arial Bold\" 'my fonts/arialbd.pfb'", "/opt/conf/my fonts/arialbd.pfb", nullptr},
        {"/opt/conf/", "# fontFile Arial fonts/arial.pfb", nullptr, nullptr},
        {"/opt/conf/", "fontFile Arial", nullptr, "Bad 'fontFile' config file command"},
        {"/opt/conf/", "psFile", nullptr, "Bad 'psFile' config file command"},
        {"/opt/conf/", "fontFileCC Adobe-Japan1", nullptr, "Bad 'fontFileCC' config file command"},
        {"/opt/conf/", "psFile out.ps", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " | " + c.line);
        const std::string conf = writeConf("engine.conf", std::string(c.line) + "\n");
        Messages messages;
        zorGlobalParams params(conf.c_str(), c.base);
        if (c.registered != nullptr) {
            ASSERT_EQ(1u, params.getFontFiles().size());
            EXPECT_EQ(c.registered, params.getFontFiles()[0].second);
        } else {
            EXPECT_TRUE(params.getFontFiles().empty());
        }
        if (c.message != nullptr)
            EXPECT_NE(std::string::npos, messages.all().find(c.message)) << messages.all();
        else
            EXPECT_EQ("", messages.all());
    }
}

TEST_F(EngineTest, UpdatePathJoinsOnlyRelativeNames)
{
    zorGlobalParams params(nullptr, "/opt/conf/");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"cjk/font.ttf", "/opt/conf/cjk/font.ttf"}, {"/abs/font.ttf", "/abs/font.ttf"}, {"", ""}};
    for (const Case& c : cases) {
        GooString path(c.in);
        updatePath(&params, &path);
        EXPECT_EQ(c.out, path.toStr());
    }
    GooString untouched("x");
    updatePath(nullptr, &untouched);
    EXPECT_EQ("x", untouched.toStr());
}

// An include is read relative to the base folder; a missing file or no
// file name leaves the defaults quietly.
TEST_F(EngineTest, ConfigurationIncludesAndDefaults)
{
    writeConf("fonts.conf", "fontFile Courier c.pfb\ninclude nothere.conf\n");
    const std::string main = writeConf("main.conf", "include fonts.conf\ntextEncoding UTF-8\n");
    {
        Messages messages;
        zorGlobalParams params(main.c_str(), dir);
        ASSERT_FALSE(params.getFontFiles().empty());
        EXPECT_EQ(std::string(dir) + "/c.pfb", params.getFontFiles()[0].second);
        EXPECT_EQ("UTF-8", params.getTextEncodingName());
        EXPECT_EQ("", params.getFailure());
        EXPECT_NE(std::string::npos, messages.all().find("Couldn't find included config file"));
    }
    // Zero bytes and a line without its end are read like any other text.
    const std::string odd = writeConf("odd.conf", std::string("\0\nfontFile A a.pfb\0x\nfontFile B b.pfb", 37));
    {
        zorGlobalParams params(odd.c_str(), "/c/");
        ASSERT_EQ(2u, params.getFontFiles().size());
        EXPECT_EQ("/c/b.pfb", params.getFontFiles()[1].second);
    }
    for (const char* name : {"", "/nonexistent/pdfparser.conf"}) {
        Messages messages;
        zorGlobalParams params(name, dir);
        EXPECT_TRUE(params.getFontFiles().empty());
        EXPECT_EQ("Latin1", params.getTextEncodingName());
        EXPECT_EQ(nullptr, params.getTempPath());
        params.setTempPath("/tmp/a");
        params.setTempPath(nullptr);
        EXPECT_STREQ("/tmp/a", params.getTempPath());
        EXPECT_EQ("", messages.all());
    }
}

// A file that includes a file being read (itself, many times over, or
// through another) or includes nested deeper than eight files is given up
// at the include: nothing after it is read, and the failure names the
// include. Read on, every include line would read the file again at every
// level.
TEST_F(EngineTest, IncludeCyclesAndDeepNestingEndTheConfiguration)
{
    std::string selfMany;
    for (int i = 0; i < 20; ++i)
        selfMany += "include self.conf\n";
    writeConf("self.conf", selfMany + "textEncoding UTF-8\n");
    writeConf("a.conf", "fontFile A a.pfb\ninclude b.conf\ntextEncoding UTF-8\n");
    writeConf("b.conf", "include a.conf\n");
    for (int i = 1; i <= 9; ++i)
        writeConf("deep" + std::to_string(i) + ".conf",
                  i < 9 ? "include deep" + std::to_string(i + 1) + ".conf\ntextEncoding UTF-8\n" : "fontFile D d.pfb\n");
    struct Case {
        const char* file;
        std::string failure;
    } cases[] = {
        {"self.conf", "Config file includes a file that is being read 'self.conf' (" + std::string(dir) + "/self.conf:1)"},
        {"a.conf", "Config file includes a file that is being read 'a.conf' (" + std::string(dir) + "/b.conf:1)"},
        {"deep1.conf", "Config file includes nested too deep 'deep9.conf' (" + std::string(dir) + "/deep8.conf:1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Messages messages;
        zorGlobalParams params((std::string(dir) + "/" + c.file).c_str(), dir);
        EXPECT_EQ(c.failure, params.getFailure());
        EXPECT_NE(std::string::npos, messages.all().find(c.failure)) << messages.all();
        EXPECT_EQ("Latin1", params.getTextEncodingName());
    }
}

// Information texts arrive in Latin-1 (UTF-16BE after its mark, or
// PDFDocEncoding); Trapped is a name; the XMP stream is kept.
TEST_F(EngineTest, InformationAndMetadata)
{
    vmrPdfSpec spec;
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    spec.catalog = "/Metadata " + std::to_string(vmrPdfFirstExtra(1)) + " 0 R";
    spec.extra = {"<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
                  "\nendstream"};
    spec.info = "/Title <FEFF00E9007400E9> /Author (Jos\\351) /Trapped /True /Custom (x) /Subject ()";
    const std::string bytes = vmrPdf(spec);
    std::unique_ptr<zorPDFDoc> doc = documentOf(bytes);
    ASSERT_TRUE(doc->isOk());
    EXPECT_EQ(nullptr, doc->getInfoProperties());
    doc->processInfo();
    doc->processMetaDataStream();
    ASSERT_NE(nullptr, doc->getInfoProperties());
    EXPECT_STREQ("\xE9t\xE9", doc->getInfoProperty(zorPDFDoc::INFO_TITLE));
    EXPECT_STREQ("Jos\xE9", doc->getInfoProperty(zorPDFDoc::INFO_AUTHOR));
    EXPECT_STREQ("True", doc->getInfoProperty(zorPDFDoc::INFO_TRAPPED));
    EXPECT_EQ(nullptr, doc->getInfoProperty(zorPDFDoc::INFO_SUBJECT));
    EXPECT_EQ(nullptr, doc->getInfoProperty(9));
    ASSERT_NE(nullptr, doc->getMetaDataStream());
    EXPECT_EQ(xmp, doc->getMetaDataStream());

    const std::string bare = vmrPdf(vmrPdfSpec{});
    std::unique_ptr<zorPDFDoc> none = documentOf(bare);
    none->processInfo();
    none->processMetaDataStream();
    EXPECT_EQ(nullptr, none->getInfoProperties());
    EXPECT_EQ(nullptr, none->getMetaDataStream());
}

// The open action is a dictionary's only; its kind follows our numbering,
// the kinds the engine does not know by their action type.
TEST_F(EngineTest, OpenActionKinds)
{
    const int extra = vmrPdfFirstExtra(1);
    struct Case {
        const char* action;
        int kind; // -1: no open action
    } cases[] = {
        {"<< /S /URI /URI (http://example.com/) >>", zorPDFDoc::ACTION_URI},
        {"<< /S /GoTo /D [3 0 R /Fit] >>", zorPDFDoc::ACTION_GOTO},
        {"<< /S /Named /N /NextPage >>", zorPDFDoc::ACTION_NAMED},
        {"<< /S /JavaScript /JS (1) >>", zorPDFDoc::ACTION_JAVASCRIPT},
        {"<< /S /SubmitForm /F (x) >>", zorPDFDoc::ACTION_SUBMIT_FORM},
        {"<< /S /Thread /D 1 >>", zorPDFDoc::ACTION_THREAD},
        {"<< /S /Trans >>", zorPDFDoc::ACTION_TRANSITION},
        {"<< /S /GoTo3DView >>", zorPDFDoc::ACTION_GOTO_3D_VIEW},
        {"<< /S /GoToE /D (x) >>", zorPDFDoc::ACTION_EMBEDDED_GOTO},
        {"<< /S /ResetForm >>", zorPDFDoc::ACTION_UNKNOWN},
        {"<< /S /Whatever >>", zorPDFDoc::ACTION_UNKNOWN},
        {"[3 0 R /Fit]", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        vmrPdfSpec spec;
        spec.catalog = "/OpenAction " + std::to_string(extra) + " 0 R";
        spec.extra = {c.action};
        const std::string bytes = vmrPdf(spec);
        std::unique_ptr<zorPDFDoc> doc = documentOf(bytes);
        ASSERT_TRUE(doc->isOk());
        if (c.kind < 0) {
            EXPECT_EQ(nullptr, doc->getDocOpenAction());
            continue;
        }
        ASSERT_NE(nullptr, doc->getDocOpenAction());
        EXPECT_EQ(c.kind, zorPDFDoc::getActionKind(doc->getDocOpenAction()));
    }
    EXPECT_EQ(zorPDFDoc::ACTION_UNKNOWN, zorPDFDoc::getActionKind(nullptr));
}

namespace {
// A device that draws nothing and counts fills and annotation hooks.
class CountingDevice : public OutputDev, public zorAnnotHooks {
public:
    explicit CountingDevice(bool draw) : drawAnnots(draw) {}
    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    void fill(GfxState*) override { ++fills; }
    bool startAnnot(Annot*) override
    {
        ++started;
        return drawAnnots;
    }
    void endAnnot(Annot*) override { ++ended; }
    bool drawAnnots;
    int fills = 0, started = 0, ended = 0;
};
} // namespace

// Every annotation is asked about and ended; only the ones the device
// accepts are drawn.
TEST_F(EngineTest, AnnotationHooksDecideWhatIsDrawn)
{
    const int extra = vmrPdfFirstExtra(1);
    const std::string look = "0 0 1 rg 0 0 10 10 re f";
    vmrPdfSpec spec;
    spec.pages = {""};
    spec.extra = {"<< /Type /Annot /Subtype /Square /Rect [100 100 110 110] /F 4 /AP << /N " +
                      std::to_string(extra + 1) + " 0 R >> >>",
                  "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " + std::to_string(look.size()) +
                      " >>\nstream\n" + look + "\nendstream"};
    spec.page = "/Annots [" + std::to_string(extra) + " 0 R]";
    const std::string bytes = vmrPdf(spec);
    std::unique_ptr<zorPDFDoc> doc = documentOf(bytes);
    ASSERT_TRUE(doc->isOk());
    for (bool draw : {true, false}) {
        CountingDevice device(draw);
        xpdf_displayPages(doc.get(), &device, &device, 1, 1, 72, 72, 0, false, true, false, nullptr, nullptr);
        EXPECT_EQ(1, device.started);
        EXPECT_EQ(1, device.ended);
        EXPECT_EQ(draw ? 1 : 0, device.fills);
    }
}
