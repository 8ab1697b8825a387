// The transformation kernel: input detection and parser choice, the document
// loop from AFP to text, where the output ends up (file, memory, writer
// callback) and the refusals with their numbered messages.

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "DataStream.h"
#include "Image.h"
#include "Resource.h"
#include "ResourceGroup.h"
#include "Spool.h"
#include "vmrAfpFixture.h"
#include "vmrAfpWalk.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"
#include "zorDocument.h"
#include "zorDocumentParser.h"
#include "zorDocumentWriter.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorHTMLVisitor.h"
#include "zorIni.h"
#include "zorStatistic.h"
#include "zorVelmora.h"
#include "zpdfTestSupport.h"
#include "../../deplibs/zor/libimage/General/zorImgTIFFTestSupport.h"

namespace
{
zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

std::string sample(const char* name) { return std::string(VMR_TEST_DATA_DIR) + "/afp/" + name; }

std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The text of every page of fop-twopages.afp, as pdftotext reads the PDF
// FOP made from the same FO.
const char* const kPageWords[] = {"Structured fields, page one.", "Page two."};

// What the writer callback received, one entry per call.
struct Received {
    std::string name;
    std::string bytes;
    std::vector<std::string> properties;
    std::vector<std::string> index;
};
std::vector<Received> received;

int keepingWriter(vmrDocument* doc)
{
    Received r;
    r.name = doc->name != nullptr ? doc->name : "";
    if (doc->buffer != nullptr)
        r.bytes.assign(reinterpret_cast<char*>(doc->buffer), static_cast<size_t>(doc->length));
    for (vmrPropertyList* p = doc->properties; p != nullptr; p = p->next)
        r.properties.push_back(std::string(p->name) + "=" + (p->value != nullptr ? p->value : ""));
    for (vmrPropertyList* p = doc->indexList; p != nullptr; p = p->next)
        r.index.push_back(std::string(p->name != nullptr ? p->name : "") + "=" + (p->value != nullptr ? p->value : ""));
    received.push_back(r);
    free(doc->buffer); // the writer owns what it receives
    return 0;
}

class VelmoraTest : public vmrTempDirTest {
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        zorStatistic::resetAll();
        settings()->setQuiet(true);
        settings()->setOutputFormat("ASCII");
        settings()->setOutputFilePath((std::string(dir) + "/").c_str());
        received.clear();
    }
    void TearDown() override
    {
        velmora_setDocumentWriter(nullptr);
        vmrTempDirTest::TearDown();
    }

    // One run as the run frame drives it: a failure marks the run aborted
    // before the per-input finalise and the end of the run, which then
    // discard the partial output. The exception is returned.
    template <class F> zorException* run(zorVelmora& kernel, F setUp, int* setUpResult)
    {
        kernel.initialize();
        zorException* e = vmrThrown([&] {
            int rc = setUp();
            if (setUpResult != nullptr)
                *setUpResult = rc;
            if (rc == 0)
                kernel.process();
        });
        if (e != nullptr)
            kernel.setAbortProcess(true);
        kernel.finalizeFileProcess();
        kernel.finalize();
        return e;
    }

    zorException* runFile(const std::string& input, zorVelmora& kernel, int* setUp = nullptr)
    {
        return run(kernel, [&] { return kernel.initializeFileProcess(input.c_str()); }, setUp);
    }

    zorException* runBuffer(const std::vector<unsigned char>& data, zorVelmora& kernel, int* setUp = nullptr)
    {
        std::vector<unsigned char> copy = data;
        return run(kernel,
                   [&] {
                       return kernel.initializeBufferProcess(copy.empty() ? nullptr : copy.data(), copy.size(),
                                                             "BufferInput");
                   },
                   setUp);
    }

    std::vector<std::string> outputs() const
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir)) {
            while (struct dirent* e = readdir(d))
                if (std::strstr(e->d_name, ".txt") != nullptr)
                    names.push_back(path(e->d_name));
            closedir(d);
        }
        return names;
    }
};

void expectTwoPages(const std::string& text)
{
    size_t first = text.find("- Page 1 - \n");
    size_t second = text.find("- Page 2 - \n");
    ASSERT_NE(std::string::npos, first) << text;
    ASSERT_NE(std::string::npos, second) << text;
    EXPECT_LT(first, second);
    EXPECT_NE(std::string::npos, text.substr(0, first).find(kPageWords[0])) << text;
    EXPECT_NE(std::string::npos, text.substr(first, second - first).find(kPageWords[1])) << text;
}
} // namespace

// ---------------------------------------------------------------- AFP to text

namespace {
// A print file inside Begin and End Print File whose text shows in a
// TrueType font mapped by a Map Data Resource (CCSID 1200), one UTF-16
// character at a time at its own position, as FOP writes such fonts.
vmrBytes trueTypePrintFile(const std::string& text)
{
    vmrBytes name = vmrHex("DE00");
    for (char c : std::string("DejaVuSans"))
        name.insert(name.end(), {0x00, static_cast<unsigned char>(c)});
    vmrBytes triplets = vmrJoin(
        {vmrTriplet(0x01, vmrHex("000004B0")), vmrTriplet(0x02, name), vmrTriplet(0x02, vmrHex("BE0001")),
         vmrHex("6010 0041 0000 5400 06072B12000401013300000000000000"
                "E399A485E3A8978561D6978595E3A8978540C69695A340D985A296A4998385"
                "4040404040404040404040404040404040404040404040404040404040404040404040404040404040"),
         vmrHex("108B 00 20 00F0 0000 0000 0003 0001 0000")});
    vmrBytes group = {static_cast<unsigned char>((triplets.size() + 2) >> 8),
                      static_cast<unsigned char>(triplets.size() + 2)};
    group.insert(group.end(), triplets.begin(), triplets.end());
    // Baseline 223, font 1, variable space 13; then every character with
    // its absolute inline position and a width of its own kind, near the
    // font's own (a reader of the page parts a word at a wider gap).
    vmrBytes ptx = vmrHex("2BD3 04D300DF 03F101 04C5000D");
    int x = 189;
    for (char c : text) {
        ptx.insert(ptx.end(), {0x04, 0xC7, static_cast<unsigned char>(x >> 8), static_cast<unsigned char>(x),
                               0x04, 0xDB, 0x00, static_cast<unsigned char>(c)});
        x += c == ' ' ? 13 : std::strchr("filrtI:", c) != nullptr ? 14 : std::strchr("mwD", c) != nullptr ? 34 : 24;
    }
    const vmrBytes size = vmrHex("0000 0960 0960 0007C0 000AF6");
    return vmrJoin({vmrField(0xA8A5, vmrEbcdic("PRTFILE1")), vmrField(0xA8A8, vmrEbcdic("DOC00001")),
                    vmrField(0xA8AF, vmrEbcdic("PGN00001")), vmrField(0xA8C9, vmrEbcdic("AEG00001")),
                    vmrField(0xABC3, group), vmrField(0xA6AF, vmrJoin({size, vmrHex("000000")})),
                    vmrField(0xB19B, vmrJoin({size, vmrHex("0000")})), vmrField(0xA9C9, vmrEbcdic("AEG00001")),
                    vmrField(0xA89B, vmrEbcdic("PTX00001")), vmrField(0xEE9B, ptx),
                    vmrField(0xA99B, vmrEbcdic("PTX00001")), vmrField(0xA9AF, vmrEbcdic("PGN00001")),
                    vmrField(0xA9A8, vmrEbcdic("DOC00001")), vmrField(0xA9A5, vmrEbcdic("PRTFILE1"))});
}
} // namespace

// Each line comes out with the single blanks pdftotext reads from FOP's PDF
// of the same FO, and a clean run prints no warning about valid fields.
TEST_F(VelmoraTest, WordsComeOutWithSingleBlanksAndNoFalseWarnings)
{
    struct Case {
        const char* name;
        std::string afp;
        std::vector<const char*> lines;
    } cases[] = {
        {"fop-twopages.afp", vmrReadFile(sample("fop-twopages.afp")),
         {"Structured fields, page one.", "Second line of text with some words.", "Page two."}},
        {"fop-statement5.afp", vmrReadFile(sample("fop-statement5.afp")),
         {"Statement 1 of 5", "Date of Instruction: 12 March 2026",
          "Please bring your car to the workshop before noon.",
          "The quick brown fox jumps over the lazy dog while the software group handles the rest of the "
          "account details in a justified paragraph",
          "that runs over more than one line of text.", "Statement 4 of 5"}},
        {"TrueType font in a print file", "", {"Date of Instruction: your car"}},
    };
    vmrBytes trueType = trueTypePrintFile("Date of Instruction: your car");
    cases[2].afp.assign(trueType.begin(), trueType.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vmrResetRegistry();
        SetUp();
        settings()->setQuiet(false);
        settings()->setMemoryOutputStream(true);
        vmrConsoleCapture console;
        zorVelmora kernel;
        zorException* e = runBuffer(bytesOf(c.afp), kernel);
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        ASSERT_NE(nullptr, kernel.getDocumentBuffer());
        std::string text(reinterpret_cast<char*>(kernel.getDocumentBuffer()), kernel.getDocumentBufferLength());
        unsigned char* taken = kernel.getDocumentBuffer();
        kernel.resetDocumentBufferAndLength();
        free(taken);
        for (const char* line : c.lines)
            EXPECT_NE(std::string::npos, text.find(std::string(line) + "\n")) << line << "\n" << text;
        std::string printed = console.text();
        EXPECT_EQ(std::string::npos, printed.find("W060")) << printed;
        EXPECT_EQ(std::string::npos, printed.find("Unexpected")) << printed;
    }
}

TEST_F(VelmoraTest, AfpFileBecomesOneTextFileWithEachPageClosed)
{
    zorVelmora kernel;
    int setUp = -2;
    zorException* e = runFile(sample("fop-twopages.afp"), kernel, &setUp);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    EXPECT_EQ(0, setUp);
    std::vector<std::string> files = outputs();
    ASSERT_EQ(1u, files.size());
    expectTwoPages(vmrReadFile(files[0]));
}

TEST_F(VelmoraTest, MemoryOutputHoldsTheSameTextAsTheFile)
{
    std::string fileText;
    {
        zorVelmora kernel;
        ASSERT_EQ(nullptr, runFile(sample("fop-twopages.afp"), kernel));
        ASSERT_EQ(1u, outputs().size());
        fileText = vmrReadFile(outputs()[0]);
    }
    vmrResetRegistry();
    SetUp();
    settings()->setMemoryOutputStream(true);
    std::string afp = vmrReadFile(sample("fop-twopages.afp"));
    zorVelmora kernel;
    zorException* e = runBuffer(bytesOf(afp), kernel);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    ASSERT_NE(nullptr, kernel.getDocumentBuffer());
    std::string memory(reinterpret_cast<char*>(kernel.getDocumentBuffer()), kernel.getDocumentBufferLength());
    EXPECT_EQ(fileText, memory);
    // The caller takes the malloc'd buffer over.
    unsigned char* taken = kernel.getDocumentBuffer();
    kernel.resetDocumentBufferAndLength();
    free(taken);
    EXPECT_TRUE(outputs().empty());
}

TEST_F(VelmoraTest, DocumentModeHandsEachDocumentToTheWriterInCheckIn)
{
    settings()->setCheckIn(true);
    settings()->setMemoryOutputStream(true);
    settings()->setOPFileCreationMode(zorIni::FCM_DOC);
    velmora_setDocumentWriter(keepingWriter);
    zorVelmora kernel;
    zorException* e = runFile(sample("fop-twopages.afp"), kernel);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    ASSERT_EQ(1u, received.size());
    expectTwoPages(received[0].bytes);
    // The kernel forgot the buffer it handed over.
    EXPECT_EQ(nullptr, kernel.getDocumentBuffer());
    const std::vector<std::string>& p = received[0].properties;
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(0u, p[0].rfind("Name=", 0));
    EXPECT_EQ("ID=1", p[1]);
    EXPECT_EQ("Format=txt", p[2]);
    EXPECT_NE(p.end(), std::find(p.begin(), p.end(), "Size=" + std::to_string(received[0].bytes.size())));
}

// Check-in in DOC_INDEX: the kernel indexes in memory (no index file) and
// releases that chain itself; the writer gets the document's own index.
TEST_F(VelmoraTest, DocIndexInCheckInGivesTheIndexToTheWriter)
{
    settings()->setCheckIn(true);
    settings()->setMemoryOutputStream(true);
    settings()->setOPFileCreationMode(zorIni::FCM_DOC_INDEX);
    settings()->setDefaultIndexFilePath(dir);
    velmora_setDocumentWriter(keepingWriter);
    zorVelmora kernel;
    zorException* e = runFile(sample("fop-statement.afp"), kernel);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ((std::vector<std::string>{"ACCOUNT=0012-3456-78", "CUSTOMER=A. Sample", "PAGE KIND=STATEMENT",
                                        "PAGE KIND=STATEMENT"}),
              received[0].index);
    EXPECT_TRUE(outputs().empty());
    bool indexFile = false;
    if (DIR* d = opendir(dir)) {
        while (struct dirent* entry = readdir(d))
            indexFile = indexFile || std::strstr(entry->d_name, ".xml") != nullptr;
        closedir(d);
    }
    EXPECT_FALSE(indexFile);
}

// Two documents of two pages each, one output per input, per document or
// per page; with DocumentCount 1 every document opens its own numbered
// sub-directory of the output folder.
TEST_F(VelmoraTest, FileCreationModeDecidesWhereEachOutputEnds)
{
    struct Case {
        int mode;
        int documentCount;
        std::vector<std::string> files;  // relative to the output folder, sorted
        std::vector<int> pagesPerFile;
    } cases[] = {
        {zorIni::FCM_ALL, 0, {"twodocs.txt"}, {4}},
        {zorIni::FCM_DOC, 0, {"twodocs.1.txt", "twodocs.2.txt"}, {2, 2}},
        {zorIni::FCM_PAGE, 0, {"twodocs.1.txt", "twodocs.2.txt", "twodocs.3.txt", "twodocs.4.txt"}, {1, 1, 1, 1}},
        {zorIni::FCM_DOC, 1, {"00/twodocs.1.txt", "01/twodocs.2.txt"}, {2, 2}},
    };
    std::string afp = vmrReadFile(sample("fop-twopages.afp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.documentCount);
        vmrResetRegistry();
        vmrRemoveTree(dir);
        ASSERT_EQ(0, mkdir(dir, 0700));
        SetUp();
        std::string input = path("in/twodocs.afp");
        ASSERT_EQ(0, mkdir(path("in").c_str(), 0700));
        ASSERT_TRUE(vmrWriteFile(input, bytesOf(afp + afp)));
        settings()->setOPFileCreationMode(c.mode);
        settings()->setDocumentCount(c.documentCount);
        ASSERT_TRUE(settings()->validateSelf());
        zorVelmora kernel;
        zorException* e = runFile(input, kernel);
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);

        std::vector<std::string> found;
        for (const char* sub : {"", "00/", "01/"}) {
            if (DIR* d = opendir(path(sub).c_str())) {
                while (struct dirent* entry = readdir(d))
                    if (std::strstr(entry->d_name, ".txt") != nullptr)
                        found.push_back(std::string(sub) + entry->d_name);
                closedir(d);
            }
        }
        std::sort(found.begin(), found.end());
        ASSERT_EQ(c.files.size(), found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(0u, found[i].rfind(c.files[i], 0)) << found[i];
            std::string text = vmrReadFile(path(found[i]));
            int pages = 0;
            for (size_t at = text.find("- Page "); at != std::string::npos; at = text.find("- Page ", at + 1))
                ++pages;
            EXPECT_EQ(c.pagesPerFile[i], pages) << text;
        }
    }
}

// ---------------------------------------------------------------- images to PDF

// Each image page is a PDF page of its size at its resolution; G4 and JPEG
// data reach the PDF as stored.
TEST_F(VelmoraTest, ImageFilesBecomePdfPagesAtTheirResolution)
{
    // A letter page at 300 dpi, two of them.
    const std::string g4 = path("letter.tif");
    imgWriteTIFF(
        g4, 2,
        [](TIFF* tif, int) {
            imgPageTags(tif, 2550, 3300, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        },
        [](int) {
            imgBytes rows(319 * 3300, 0);
            for (size_t i = 0; i < rows.size(); i += 977)
                rows[i] = 0xFF;
            return rows;
        },
        319);
    imgWritePNM(path("pic.ppm"), 144, 72, true);
    ASSERT_EQ(0, std::system(("cjpeg " + path("pic.ppm") + " > " + path("pic.jpg") + " && pnmtopng " +
                              path("pic.ppm") + " > " + path("pic.png") + " 2>/dev/null")
                                 .c_str()));
    // 72 dots per inch in the JPEG's JFIF header.
    std::string jpeg = vmrReadFile(path("pic.jpg"));
    ASSERT_EQ(0, jpeg.compare(6, 5, std::string("JFIF\0", 5)));
    jpeg.replace(13, 5, std::string("\x01\x00\x48\x00\x48", 5));
    ASSERT_TRUE(vmrWriteFile(path("pic.jpg"), bytesOf(jpeg)));
    struct Case {
        std::string input;
        int pages;
        const char* size; // pdfinfo's page size
        const char* kind; // pdfimages' encoding of every image
    } cases[] = {
        {g4, 2, "612 x 792 pts", "ccitt"},
        {path("pic.jpg"), 1, "144 x 72 pts", "jpeg"},
        // Grey output's best match keeps the smallest of its encodings: a
        // grey JPEG of the picture's grey rows here, a third of Flate's.
        {path("pic.png"), 1, nullptr, "jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        vmrResetRegistry();
        SetUp();
        settings()->setOutputFormat("PDF");
        zorVelmora kernel;
        zorException* e = runFile(c.input, kernel);
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        std::vector<std::string> pdfs;
        if (DIR* d = opendir(dir)) {
            while (struct dirent* entry = readdir(d))
                if (std::strstr(entry->d_name, ".pdf") != nullptr)
                    pdfs.push_back(path(entry->d_name));
            closedir(d);
        }
        ASSERT_EQ(1u, pdfs.size());
        int status = -1;
        zpdfRun("qpdf --check " + pdfs[0], &status);
        EXPECT_EQ(0, status);
        const std::string info = zpdfRun("pdfinfo " + pdfs[0]);
        EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(c.pages) + "\n"))) << info;
        if (c.size != nullptr)
            EXPECT_NE(std::string::npos, info.find(c.size)) << info;
        // One image a page, of the encoding the case names (pdfimages' "enc" column).
        const std::string images = zpdfRun("pdfimages -list " + pdfs[0]);
        std::istringstream rows(images);
        int encoded = 0;
        for (std::string row; std::getline(rows, row);) {
            std::istringstream fields(row);
            std::vector<std::string> column{std::istream_iterator<std::string>(fields), {}};
            if (column.size() > 8 && column[8] == c.kind)
                ++encoded;
        }
        EXPECT_EQ(c.pages, encoded) << images;
        vmrRemoveTree(dir);
        ASSERT_EQ(0, mkdir(dir, 0700));
    }
}

// Check-out input: the default reader fetches each id as a file, and the
// documents read one after another become one text.
TEST_F(VelmoraTest, CheckoutDocumentsAreReadOneAfterAnother)
{
    settings()->setMemoryOutputStream(true);
    std::string file = sample("fop-twopages.afp");
    vmrFilenameList second = {const_cast<char*>(file.c_str()), nullptr};
    vmrFilenameList first = {const_cast<char*>(file.c_str()), &second};
    zorVelmora kernel;
    zorException* e = run(kernel, [&] { return kernel.initializeCheckoutProcess(&first, "checkout"); }, nullptr);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    ASSERT_NE(nullptr, kernel.getDocumentBuffer());
    std::string text(reinterpret_cast<char*>(kernel.getDocumentBuffer()), kernel.getDocumentBufferLength());
    size_t second2 = text.rfind(kPageWords[1]);
    EXPECT_NE(text.find(kPageWords[1]), second2) << text;
    EXPECT_EQ(-1, kernel.initializeCheckoutProcess(nullptr, "checkout"));
}

// ---------------------------------------------------------------- refusals

TEST_F(VelmoraTest, InputsWithoutAParserEndWithANumberedError)
{
    struct Case {
        const char* what;
        std::string data;
        const char* message;
    } cases[] = {
        {"zero bytes", std::string(100, '\0'), "E046: Velmora could not recognize input format. Source: BufferInput "},
        {"html", "<html><body>x</body></html>", "E012: Velmora is not built for HTML input format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vmrResetRegistry();
        SetUp();
        zorVelmora kernel;
        zorException* e = runBuffer(bytesOf(c.data), kernel);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(c.message, vmrMessageOf(e));
        EXPECT_FALSE(kernel.isProcessInitialized());
        EXPECT_TRUE(outputs().empty());
    }
}

TEST_F(VelmoraTest, MissingInputIsRefusedBeforeAnyWork)
{
    zorVelmora kernel;
    int setUp = 0;
    EXPECT_EQ(nullptr, runFile(path("nofile.afp"), kernel, &setUp));
    EXPECT_EQ(-1, setUp);
    setUp = 0;
    EXPECT_EQ(nullptr, runBuffer({}, kernel, &setUp));
    EXPECT_EQ(-1, setUp);
    EXPECT_EQ(-1, kernel.process());
}

// Every output format but XML has an engine now; the kernel refuses XML as
// a format it does not write (the exported functions answer E012 before).
TEST_F(VelmoraTest, OutputFormatWithoutAnEngineIsRefused)
{
    settings()->setOutputFormat("XML");
    zorVelmora kernel;
    zorException* e = runFile(sample("fop-twopages.afp"), kernel);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("E024: Invalid output format: XML", vmrMessageOf(e));
    EXPECT_TRUE(outputs().empty());
}

TEST_F(VelmoraTest, HTMLEngineGetsTheOutputScriptsMethods)
{
    // The output script is compiled and initialised once per input; one
    // that does not compile fails the set-up.
    std::ofstream(path("html.pm")) << "sub initialize { open(my $f, '>>', '" << path("trace")
                                   << "'); print $f 'i'; close $f; 0 }\n";
    struct Case {
        const char* writer;
        bool handler;
        bool compiles;
    } cases[] = {
        {"html.pm", true, true},
        {"nosuch.pm", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        settings()->setScriptWriter(path(c.writer).c_str());
        zorVelmora kernel;
        std::unique_ptr<zorVisitor> engine;
        zorException* e = vmrThrown([&] { engine.reset(kernel.createOutputEngine(zorIni::OUT_HTML, true)); });
        std::string message = vmrMessageOf(e);
        if (!c.compiles) {
            EXPECT_EQ("E088: Scripting Facility Error (rc=-998): Unable to parse the file " + path(c.writer), message);
            continue;
        }
        ASSERT_EQ("", message);
        zorHTMLVisitor* html = dynamic_cast<zorHTMLVisitor*>(engine.get());
        ASSERT_NE(nullptr, html);
        EXPECT_STREQ("html", html->getVisitorType());
        EXPECT_EQ(c.handler, html->getScriptHandlerRef() != nullptr);
        engine.reset();
    }
    EXPECT_EQ("i", vmrReadFile(path("trace")));
}

TEST_F(VelmoraTest, ColdSetUpEndsWithAnErrorWhenTheSettingsAllowNoRun)
{
    // The script runs first (it may change the settings); the check after it
    // refuses the run.
    std::ofstream(path("cold.pm"), std::ios::binary) << "sub initialize { 0 }\n";
    settings()->setOPFileCreationMode(zorIni::FCM_DOC_COLD);
    settings()->setScriptFilename(path("cold.pm").c_str());
    settings()->setOutputFormat("TIFF");
    settings()->setFormatType("HUFFMAN");
    zorVelmora kernel;
    zorException* e = runFile(sample("fop-twopages.afp"), kernel);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(zorException::INVALID_PARAMETER, e->getErrorCode());
    EXPECT_NE(std::string::npos, vmrMessageOf(e).find("Parameter Name: FormatType"));
    EXPECT_FALSE(kernel.isProcessInitialized());
}

TEST_F(VelmoraTest, TruncatedAfpGivesTheReadersErrorAndNoOutput)
{
    std::string afp = vmrReadFile(sample("fop-twopages.afp"));
    ASSERT_GT(afp.size(), 200u);
    // Cuts inside fields and between them, up to the last field.
    std::vector<size_t> cuts;
    for (size_t cut = 9; cut < afp.size(); cut += afp.size() / 11)
        cuts.push_back(cut);
    cuts.push_back(afp.size() - 3);
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        vmrResetRegistry();
        SetUp();
        std::string file = path("cut.afp");
        ASSERT_TRUE(vmrWriteFile(file, bytesOf(afp.substr(0, cut))));
        zorVelmora kernel;
        zorException* e = runFile(file, kernel);
        // A cut between fields still ends in the missing end of the
        // document: an error never passes silently.
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(zorException::TYPE_ERROR, e->getExceptionType());
        EXPECT_GT(e->getErrorCode(), 1);
        delete e;
        EXPECT_TRUE(outputs().empty());
    }
}

// ---------------------------------------------------------------- format choice

TEST_F(VelmoraTest, ConfiguredFormatStandsInForAnUnrecognisedOne)
{
    zorVelmora kernel;
    zorException* e = vmrThrown([&] { kernel.verifyAndGetInputFormat(0, "stdin"); });
    EXPECT_EQ("E046: Velmora could not recognize input format. Source: stdin ", vmrMessageOf(e));
    settings()->setInputFormat("AFP");
    EXPECT_EQ(1u, kernel.verifyAndGetInputFormat(0, "stdin"));
    // A detected format wins over the configured one.
    EXPECT_EQ(16u, kernel.verifyAndGetInputFormat(16, "x.pdf"));
}

// ---------------------------------------------------------------- properties

TEST(VelmoraProperties, ListHoldsTheSetFieldsInKeyOrder)
{
    struct Case {
        _vmrDocProperties record;
        const char* expected;
    } cases[] = {
        {{"out.txt", 1, "txt", 42, 2, 0, nullptr}, "Name=out.txt;ID=1;Format=txt;Size=42;PageCount=2;"},
        {{nullptr, 0, nullptr, 0, 0, 7, "g1"}, "PageID=7;PageGroup=g1;"},
        {{"", 0, nullptr, 5000000000ULL, 0, -1, nullptr}, "Name=;Size=5000000000;"},
        {{nullptr, 0, nullptr, 0, 0, 0, nullptr}, ""},
    };
    for (const Case& c : cases) {
        vmrPropertyList* list = zorVelmora::createCPropertiesList(&c.record);
        std::string text;
        for (vmrPropertyList* p = list; p != nullptr; p = p->next)
            text += std::string(p->name) + "=" + (p->value != nullptr ? p->value : "") + ";";
        EXPECT_EQ(c.expected, text);
        zorVelmora::deleteCPropertiesList(list);
    }
}

// ---------------------------------------------------------------- default writer

TEST_F(VelmoraTest, DefaultWriterWritesTheDocumentAndItsSideFiles)
{
    zorVelmora::sCheckInOutputFilename = path("doc.txt");
    vmrDocument* doc = static_cast<vmrDocument*>(calloc(1, sizeof(vmrDocument)));
    doc->buffer = static_cast<unsigned char*>(malloc(3));
    std::memcpy(doc->buffer, "abc", 3);
    doc->length = 3;
    vmrPropertyList id = {const_cast<char*>("ID"), const_cast<char*>("1"), nullptr};
    vmrPropertyList name = {const_cast<char*>("Name"), const_cast<char*>("doc"), &id};
    doc->properties = &name;
    unsigned char data[2] = {0, 1};
    vmrUserDataList user = {const_cast<char*>("u1"), data, 2, nullptr};
    doc->userDataList = &user;
    EXPECT_EQ(0, invokeDocumentWriterCallback(doc));
    EXPECT_EQ("abc", vmrReadFile(path("doc.txt")));
    EXPECT_EQ("Name=doc\nID=1\n", vmrReadFile(path("doc.prop")));
    EXPECT_EQ(std::string("\0\1", 2), vmrReadFile(path("doc_u1.dat")));
    EXPECT_EQ(nullptr, doc->buffer); // released by the writer that owned it

    zorVelmora::sCheckInOutputFilename = path("no/such/doc.txt");
    doc->buffer = static_cast<unsigned char*>(malloc(1));
    doc->length = 1;
    EXPECT_EQ(-2, invokeDocumentWriterCallback(doc));
    EXPECT_EQ(-1, _defaultDocumentWriterMem(nullptr));
    free(doc);
}

// User-data ids come from the input: one holding a path separator or ".."
// still gets its file, but beside the document, never in another folder.
TEST_F(VelmoraTest, DefaultWriterKeepsUserDataFilesBesideTheDocument)
{
    const std::string out = path("out");
    ASSERT_EQ(0, mkdir(out.c_str(), 0700));
    // Folders that would let the unchecked names lead elsewhere.
    ASSERT_EQ(0, mkdir(path("out/doc_").c_str(), 0700));
    ASSERT_EQ(0, mkdir(path("out/doc_a").c_str(), 0700));
    zorVelmora::sCheckInOutputFilename = path("out/doc.txt");
    const struct {
        const char* id;
        const char* file;    // below the output folder
        const char* escaped; // where the unchecked name would have led, or null
    } cases[] = {
        {"../up", "out/doc_.__up.dat", "out/up.dat"},
        {"../../top", "out/doc_.__.__top.dat", "top.dat"},
        {"a/b", "out/doc_a_b.dat", "out/doc_a/b.dat"},
        {"..\\w", "out/doc_.__w.dat", nullptr},
        {"/abs", "out/doc__abs.dat", nullptr},
        {"v1.2-x", "out/doc_v1.2-x.dat", nullptr},
        {nullptr, "out/doc_.dat", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id != nullptr ? c.id : "(no id)");
        vmrDocument doc = {};
        unsigned char data[3] = {'d', 0, 't'};
        vmrUserDataList user = {const_cast<char*>(c.id), data, 3, nullptr};
        doc.userDataList = &user;
        EXPECT_EQ(0, _defaultDocumentWriterMem(&doc));
        EXPECT_EQ(std::string("d\0t", 3), vmrReadFile(path(c.file)));
        if (c.escaped != nullptr) {
            EXPECT_NE(0, access(path(c.escaped).c_str(), F_OK));
        }
    }
}

namespace {

// The run's resource spool as the AFP output leaves it in the registry: a
// resource group over its own file, holding one resource file.
void registerResourceSpool(const std::string& groupFile, const std::string& resourceFile)
{
    zorFileStream* file = new zorFileStream();
    file->setName((char*)groupFile.c_str());
    zor::afp::ResourceGroup* group = new zor::afp::ResourceGroup(new zor::DataStream(file));
    group->open();
    zor::afp::Resource* overlay = new zor::afp::Resource("O1");
    overlay->add(new zor::FileObject(resourceFile.c_str(), false));
    group->addResource(overlay, zor::afp::ResourceGroup::OVERLAY, true);
    zor::afp::Spool* spool = new zor::afp::Spool();
    spool->setResourceGroup(group);
    zorGlobalDSPool::getSingleton()->setAFPLibResourceSpool(spool);
}

} // namespace

// The shared resource group is written and closed at the end of the run,
// and the spool leaves the registry; a resource file that cannot be read
// ends the run with E201 naming it, and the spool leaves all the same.
TEST_F(VelmoraTest, RunResourceSpoolIsWrittenOnceAndAlwaysReleased)
{
    zorVelmora kernel;
    std::string resource = std::string(dir) + "/o1.afp";
    FILE* f = std::fopen(resource.c_str(), "wb");
    std::fputs("OVERLAY BYTES", f);
    std::fclose(f);

    std::string group = std::string(dir) + "/run.rgp";
    registerResourceSpool(group, resource);
    kernel.writeAFPResourceSpool();
    EXPECT_FALSE(zorGlobalDSPool::getSingleton()->isInstanceCreated(zorGlobalDSPool::DS_AFPLIBRESOURCESPOOL));
    std::string written = vmrReadFile(group);
    ASSERT_EQ(16u + 28 + 13 + 16 + 16, written.size());
    EXPECT_EQ("OVERLAY BYTES", written.substr(44, 13));

    std::string missing = std::string(dir) + "/gone.afp";
    registerResourceSpool(std::string(dir) + "/second.rgp", missing);
    zorException* e = vmrThrown([&] { kernel.writeAFPResourceSpool(); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(201, e->getErrorCode());
    EXPECT_NE(std::string::npos, vmrMessageOf(e).find(missing));
    EXPECT_FALSE(zorGlobalDSPool::getSingleton()->isInstanceCreated(zorGlobalDSPool::DS_AFPLIBRESOURCESPOOL));
}

// ---------------------------------------------------------------- line data

namespace {
// A line-data run: the spool file type LD1 of the INI file in the test
// folder, the input format set as the option does.
class LineDataRunTest : public VelmoraTest {
protected:
    void settingsFor(const char* def)
    {
        std::ofstream ini(path("velmora.ini"), std::ios::binary);
        ini << "[Settings]\n[LD1]\ndef=" << def << "\nbody=STATEMENT\n";
        ini.close();
        settings()->setINIFilePath((std::string(dir) + "/").c_str());
        settings()->setAttribute("InputFormat", "LPD", false);
        settings()->setAttribute("SpoolFileType", "LD1", false);
    }
    std::string writeInput(const std::string& bytes)
    {
        std::ofstream out(path("in.lpd"), std::ios::binary);
        out << bytes;
        return path("in.lpd");
    }
    // A second run of the test in the same folder starts from a fresh
    // registry with the settings of the first.
    void freshRegistry()
    {
        vmrResetRegistry();
        zorStatistic::resetAll();
        settings()->setQuiet(true);
        settings()->setOutputFormat("ASCII");
        settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    }
};
} // namespace

TEST_F(LineDataRunTest, RecordsComeOutPageByPage)
{
    settingsFor("ASA,ASCII,CRLF");
    const std::string input = writeInput("1AAA\r\n BBB\r\n1CCC\r\n");
    zorVelmora kernel;
    zorException* e = runFile(input, kernel);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    std::vector<std::string> files = outputs();
    ASSERT_EQ(1u, files.size());
    const std::string text = vmrReadFile(files[0]);
    // Each record on a row of its own, each page closed by its footer.
    const size_t a = text.find("1AAA\n"), b = text.find(" BBB\n"), c = text.find("1CCC\n");
    const size_t first = text.find("- Page 1 -"), second = text.find("- Page 2 -");
    ASSERT_NE(std::string::npos, a) << text;
    ASSERT_NE(std::string::npos, b) << text;
    ASSERT_NE(std::string::npos, c) << text;
    ASSERT_NE(std::string::npos, second) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, first);
    EXPECT_LT(first, c);
    EXPECT_LT(c, second);
}

// Line data always runs with the COLD writer; a user who never wrote a
// script still gets the records, read as one document.
TEST_F(LineDataRunTest, NoScriptFileReadsOneDocument)
{
    settingsFor("ASA,ASCII,CRLF");
    settings()->setAttribute("ColdFormat", "PERL", false);
    settings()->setOPFileCreationMode(zorIni::FCM_DOC_COLD);
    const std::string input = writeInput("1AAA\r\n1CCC\r\n");
    zorVelmora kernel;
    zorException* e = runFile(input, kernel);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    std::vector<std::string> files = outputs();
    ASSERT_EQ(1u, files.size());
    const std::string text = vmrReadFile(files[0]);
    EXPECT_NE(std::string::npos, text.find("1AAA\n")) << text;
    EXPECT_NE(std::string::npos, text.find("1CCC\n")) << text;
}

// Without a script nothing cuts the COLD document: its pages are written as
// they end and then let go (the document keeps only their count), and the
// file is the one the whole document gives when written at its end.
TEST_F(LineDataRunTest, ColdPagesAreWrittenAndFreedAsTheyEnd)
{
    auto once = [&](bool asTheyEnd) {
        settingsFor("ASA,ASCII,CRLF");
        settings()->setOPFileCreationMode(zorIni::FCM_DOC_COLD);
        const std::string input = writeInput("1AAA\r\n BBB\r\n1CCC\r\n1DDD\r\n");
        zorVelmora kernel;
        kernel.initialize();
        EXPECT_EQ(0, kernel.initializeFileProcess(input.c_str()));
        zorDocumentParser* parser = kernel.getDocumentParser();
        zorDocument* doc = parser != nullptr ? parser->parseFirst(asTheyEnd ? &kernel : nullptr) : nullptr;
        EXPECT_NE(nullptr, doc);
        if (doc != nullptr) {
            EXPECT_EQ(3, doc->getPageCount());
            EXPECT_EQ(asTheyEnd ? 0 : 3, doc->getPageList() != nullptr ? doc->getPageList()->getCount() : 0);
            kernel.writeDocument(doc, parser->getParserStatus());
            delete doc;
            EXPECT_EQ(nullptr, parser->parseNext(&kernel));
        }
        kernel.finalizeFileProcess();
        kernel.finalize();
        std::vector<std::string> files = outputs();
        EXPECT_EQ(1u, files.size());
        const std::string text = files.empty() ? "" : vmrReadFile(files[0]);
        for (const std::string& f : files)
            std::remove(f.c_str());
        return text;
    };
    const std::string atTheEnd = once(false);
    freshRegistry();
    const std::string asTheyEnd = once(true);
    EXPECT_NE(std::string::npos, atTheEnd.find("1DDD")) << atTheEnd;
    EXPECT_EQ(atTheEnd, asTheyEnd);
}

// Mixed-mode data through the kernel: the page definition the settings name
// places the print lines, a page per skip to channel 1, in every output.
TEST_F(LineDataRunTest, MixedModeDataPlacedByThePageDefinition)
{
    // LND 1 at inline 72 and baseline 40, spacing to itself 40 further.
    const vmrBytes lnd = vmrField(0xA6E7, vmrJoin({vmrHex("3004 0048 0028 00000000 00 00 0000 0001 0000"),
                                                   vmrEbcdic("        "), vmrHex("00 00000000 000A 0000 0000 00 0000")}));
    const vmrBytes definition =
        vmrJoin({vmrField(0xA8CB, vmrEbcdic("P1      ")), vmrField(0xA8CA, vmrJoin({vmrEbcdic("D1      "), vmrHex("00")})),
                 vmrField(0xAAE7, vmrHex("0001")), lnd, vmrField(0xA9CA, vmrEbcdic("D1      ")),
                 vmrField(0xA9CB, vmrEbcdic("P1      "))});
    for (const char* format : {"ASCII", "PDF", "AFP"}) {
        SCOPED_TRACE(format);
        freshRegistry();
        settingsFor("ASA,ASCII,LF");
        settings()->setAttribute("InputFormat", "MMD", false);
        settings()->setResourcePath((std::string(dir) + "/").c_str());
        settings()->setPageDefExtension("PDE");
        settings()->setAttribute("PagedefFilename", "P1", false);
        settings()->setOutputFormat(format);
        ASSERT_TRUE(vmrWriteFile(path("P1.PDE"), definition));
        const std::string input = writeInput("1AAA\n BBB\n1CCC\n");
        zorVelmora kernel;
        zorException* e = runFile(input, kernel);
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        if (std::strcmp(format, "ASCII") == 0) {
            const std::string text = vmrReadFile(path("in.txt"));
            const size_t a = text.find("AAA"), b = text.find("BBB"), c = text.find("CCC");
            const size_t first = text.find("- Page 1 -");
            ASSERT_NE(std::string::npos, c) << text;
            ASSERT_NE(std::string::npos, first) << text;
            EXPECT_LT(a, b);
            EXPECT_LT(b, first);
            EXPECT_LT(first, c);
            EXPECT_EQ(std::string::npos, text.find("1AAA")) << "the carriage control is placed: " << text;
        } else if (std::strcmp(format, "PDF") == 0) {
            EXPECT_THAT(zpdfRun("pdfinfo " + path("in.pdf")), ::testing::HasSubstr("Pages:           2"));
            const std::string text = zpdfRun("pdftotext -layout " + path("in.pdf") + " -");
            const size_t a = text.find("AAA"), b = text.find("BBB"), c = text.find("CCC"), page = text.find('\f');
            ASSERT_NE(std::string::npos, c) << text;
            EXPECT_LT(a, b);
            EXPECT_LT(b, page);
            EXPECT_LT(page, c);
        } else {
            const std::string afp = vmrReadFile(path("in.afp"));
            vmrWalk walk = vmrWalkWithReader(vmrBytes(afp.begin(), afp.end()));
            EXPECT_EQ("", walk.error);
            EXPECT_EQ(2, std::count_if(walk.fields.begin(), walk.fields.end(),
                                       [](const vmrWalkedField& f) { return f.id == 0xD3A8AF; }));
        }
    }
}

TEST_F(LineDataRunTest, PdfHasAnA4PagePerLineDataPage)
{
    settingsFor("MachineCode,ASCII,FIXED,4");
    settings()->setOutputFormat("PDF");
    const std::string input = writeInput(std::string("\x8B" "AAA" "\x09" "BBB" "\x89" "CCC" "\x09" "DDD"));
    zorVelmora kernel;
    zorException* e = runFile(input, kernel);
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    const std::string pdf = path("in.pdf");
    const std::string info = zpdfRun("pdfinfo " + pdf);
    EXPECT_THAT(info, ::testing::HasSubstr("Pages:           2"));
    EXPECT_THAT(info, ::testing::HasSubstr("Page size:       595 x 842 pts"));
}

// QuietMode keeps the message of a run that goes on off the console.
TEST_F(LineDataRunTest, MissingPageDefinitionIsReportedOnceAndTheRunGoesOn)
{
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        freshRegistry();
        settingsFor("ASA,ASCII,LF");
        settings()->setQuiet(quiet);
        settings()->setResourcePath((std::string(dir) + "/").c_str());
        settings()->setAttribute("PagedefFilename", "P1X", false);
        const std::string input = writeInput("1AAA\n");
        vmrConsoleCapture console;
        zorVelmora kernel;
        zorException* e = runFile(input, kernel);
        ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
        const std::string printed = console.text();
        const size_t at = printed.find("E058: Resource (P1X) not found");
        EXPECT_EQ(quiet, at == std::string::npos) << printed;
        EXPECT_EQ(std::string::npos, printed.find("E058", at == std::string::npos ? 0 : at + 1));
        EXPECT_TRUE(vmrReadFile(path("in.txt")).size() > 0);
    }
}

TEST_F(LineDataRunTest, SpoolFileTypeWithoutReaderOrSectionIsRefused)
{
    const std::string input = writeInput("1AAA\n");
    // The kinds the INI reader accepts but nothing reads end the run with a
    // number, as line data and as mixed-mode data.
    for (const char* format : {"LPD", "MMD"}) {
        for (const char* kind : {"ASCII", "SCS", "IBM1403", "IBMPrinter"}) {
            SCOPED_TRACE(std::string(format) + " " + kind);
            freshRegistry();
            settingsFor((std::string(kind) + ",ASCII,LF").c_str());
            settings()->setAttribute("InputFormat", format, false);
            zorVelmora kernel;
            int setUp = 0;
            EXPECT_EQ("E012: Velmora is not built for " + std::string(kind) + " carriage control.",
                      vmrMessageOf(runFile(input, kernel, &setUp)));
        }
    }
    vmrResetRegistry();
    settings()->setQuiet(true);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    settings()->setAttribute("InputFormat", "LPD", false);
    zorVelmora kernel;
    zorException* e = runFile(input, kernel);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("E107: Missing or Invalid Spool File Type parameter", vmrMessageOf(e));
}
