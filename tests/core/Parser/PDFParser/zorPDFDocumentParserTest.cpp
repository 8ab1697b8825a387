/*
 * Runs a PDF document parser over small sample files and over PDFs built in memory, and checks the
 * documents, pages, log lines and errors that come out. Most tests set options on the shared
 * zorIni, give the parser its input, then pull documents until it returns null. Where a test loops
 * over cases that use those options, it calls vmrResetRegistry first and sets the options
 * afterwards, so that order has to be kept. Two tests go below the parser: one asks the output
 * device for colours, the other works out a scaled resolution from an opened engine document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <poppler/Catalog.h>
#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>

#include "vmrConsoleCapture.h"
#include "vmrPdfFixture.h"
#include "vmrAnsweringScript.h"
#include "vmrTestSupport.h"
#include "zorBufferStream.h"
#include "zorDocument.h"
#include "zorIPSOutputDev.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLinkedList.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorPDFPageParser.h"
#include "zorSFMethodsFactory.h"
#include "zorStream.h"

// fontconfig's lifelong pattern of the engine's first base-font lookup is
// left out of the leak report by tests/lsan.supp.

namespace {

// The path is also part of an expected console message, so tests compare against the same string
// they passed to the parser.
std::string data(const char* name) { return std::string(VMR_TEST_DATA_DIR) + "/pdf/" + name; }

// Gathers the option setting, input opening and document pulling that the tests share. The base
// class supplies the temporary directory used for logs and configuration files.
class PDFParserTest : public vmrTempDirTest {
protected:
    // Looked up afresh on each call, so no pointer to the options is held across a
    // vmrResetRegistry in the middle of a test.
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    void mode(int fileCreationMode, bool immediate)
    {
        ini()->setOPFileCreationMode(fileCreationMode);
        ini()->setImmediatePageWrite(immediate);
    }
    // The name need not be a path: the standard input case passes "STDIN" through here with the
    // same stream type.
    void openFile(zorPDFDocumentParser& parser, const std::string& name)
    {
        parser.setStreamType(zorStream::STREAM_FILE);
        parser.setFileName(name.c_str());
    }
    // Every document of the input: its page count and id, in order.
    struct Pull {
        // May be 0: a document without pages is a valid result and does not mean the end of the
        // input.
        int pages;
        unsigned id;
    };
    // Pulls until the parser returns null and frees each document on the way, since the caller
    // owns what parseFirst and parseNext return. With pageIds given, it gains one inner list per
    // document, which stays empty for a document without pages.
    std::vector<Pull> pullAll(zorPDFDocumentParser& parser, std::vector<std::vector<unsigned>>* pageIds = nullptr)
    {
        std::vector<Pull> pulls;
        std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
        // The guard ends the loop after 20 documents, so a parser that never returns null gives a
        // wrong result instead of a hanging test.
        for (int guard = 0; doc && guard < 20; ++guard) {
            pulls.push_back({doc->getPageCount(), doc->getId()});
            if (pageIds != nullptr) {
                pageIds->emplace_back();
                for (int i = 0; i < doc->getPageCount(); ++i)
                    pageIds->back().push_back(doc->getPage(i)->getParseId());
            }
            // The argument is evaluated before reset frees the old document, so the previous
            // document is still alive while parseNext runs.
            doc.reset(parser.parseNext(nullptr));
        }
        return pulls;
    }
    // Writes each document as pages#id and a space, so one document of three pages with id 1
    // becomes "3#1 ". The trailing space belongs to the expected strings in the case tables.
    static std::string counts(const std::vector<Pull>& pulls)
    {
        std::string out;
        for (const Pull& p : pulls)
            out += std::to_string(p.pages) + "#" + std::to_string(p.id) + " ";
        return out;
    }
};

} // namespace

// Immediate page write gives a one-page document a call, all of id 1; without
// it one document holds the pages; PAGE numbers its documents. The call
// after the last page ends the input with the file's name.
TEST_F(PDFParserTest, FileCreationModesGroupThePages)
{
    // The same three-page file is read in each case; only the grouping differs. Three documents
    // that all carry id 1 are pieces of one document, while ids 1, 2, 3 are documents of their
    // own.
    struct Case {
        int mode;
        bool immediate;
        const char* pulls;
    } cases[] = {
        {zorIni::FCM_DOC, true, "1#1 1#1 1#1 "},
        {zorIni::FCM_DOC_INDEX, false, "3#1 "},
        {zorIni::FCM_PAGE, true, "1#1 1#2 1#3 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulls);
        vmrResetRegistry();
        mode(c.mode, c.immediate);
        vmrConsoleCapture console;
        zorPDFDocumentParser parser;
        openFile(parser, data("fop-three.pdf"));
        std::vector<std::vector<unsigned>> ids;
        EXPECT_EQ(c.pulls, counts(pullAll(parser, &ids)));
        // Joins the page ids of all documents in order. The result has to be 1, 2, 3 however the
        // pages were grouped, which shows that no page is lost, repeated or renumbered at a
        // document boundary.
        std::vector<unsigned> all;
        for (auto& d : ids)
            all.insert(all.end(), d.begin(), d.end());
        EXPECT_EQ((std::vector<unsigned>{1, 2, 3}), all);
        EXPECT_EQ(zorDocumentParser::STATUS_END_OF_INPUT, parser.getParserStatus());
        EXPECT_NE(std::string::npos, console.text().find("End of File - " + data("fop-three.pdf") + "\n"));
        EXPECT_NE(std::string::npos, console.text().find("Parsing Page 3\n"));
    }
}

// Pages before StartingPage are passed over unannounced; EndingPage and
// PageParse end the input with the page limit.
TEST_F(PDFParserTest, PageRangeLimitsThePages)
{
    // A value of -1 sets no limit, whereas a parse count of 0 allows no page at all, so the very
    // first call returns null. Starting at page 2 gives "0#1 1#1 ": the call that passes over page
    // 1 still returns a document, an empty one, and the next call brings page 2. Callers must
    // therefore stop on null and not on a page count of 0.
    struct Case {
        int start, end, parse;
        const char* pulls;
        const char* pages;
    } cases[] = {
        {2, 2, -1, "0#1 1#1 ", "2 "},
        {-1, -1, 0, "", ""},
        {-1, 2, -1, "1#1 1#1 ", "1 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulls);
        vmrResetRegistry();
        mode(zorIni::FCM_DOC, true);
        ini()->setStartPageId(c.start);
        ini()->setEndPageId(c.end);
        ini()->setPageParseCount(c.parse);
        vmrConsoleCapture console;
        zorPDFDocumentParser parser;
        openFile(parser, data("fop-three.pdf"));
        std::vector<std::vector<unsigned>> ids;
        EXPECT_EQ(c.pulls, counts(pullAll(parser, &ids)));
        std::string pages;
        for (auto& d : ids)
            for (unsigned id : d)
                pages += std::to_string(id) + " ";
        EXPECT_EQ(c.pages, pages);
        // In each case the range or count stops the run, even where no page was read, so the
        // status is the page limit and not the end of the input.
        EXPECT_EQ(zorDocumentParser::STATUS_PAGE_LIMIT, parser.getParserStatus());
        if (c.start == 2) {
            EXPECT_EQ(std::string::npos, console.text().find("Parsing Page 1"));
            EXPECT_NE(std::string::npos, console.text().find("Parsing Page 2"));
        }
    }
}

// Under immediate page write the engine lets go of the pages before the
// one read last but one, so a long input reads in flat memory; pages held
// to their document's end stay.
TEST_F(PDFParserTest, WrittenPagesLeaveTheEngine)
{
    // Both runs use the same one-document-per-page mode, so the only difference between them is
    // the immediate write flag.
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "immediate" : "kept");
        vmrResetRegistry();
        mode(zorIni::FCM_PAGE, immediate);
        vmrConsoleCapture console;
        zorPDFDocumentParser parser;
        openFile(parser, data("fop-three.pdf"));
        // The documents stay alive until after the checks, so a page missing from the engine was
        // released by the parser and not by deleting its document. Declared after the parser, they
        // are also destroyed before it.
        std::vector<std::unique_ptr<zorDocument>> kept;
        for (zorDocument* doc = parser.parseFirst(nullptr); doc != nullptr; doc = parser.parseNext(nullptr))
            kept.emplace_back(doc);
        ASSERT_EQ(kept.size(), 3u);
        Catalog* catalog = parser.getEngineDocument()->getCatalog();
        // The null test is compared with the flag itself: page 1 must be gone under immediate
        // write and present without it. Page 3 was read last and page 2 just before it, so both
        // remain in either case.
        EXPECT_EQ(catalog->getPage(1) == nullptr, immediate);
        EXPECT_NE(catalog->getPage(2), nullptr);
        EXPECT_NE(catalog->getPage(3), nullptr);
        // Pages are still found by reference.
        Ref* first = catalog->getPageRef(1);
        ASSERT_NE(first, nullptr);
        // Looks page 1 up by its reference, which must give its number even after the page object
        // itself has been released.
        EXPECT_EQ(catalog->findPage(*first), 1);
    }
}

// A file, a memory buffer, a caller's stream and standard input (a pipe,
// named in any case) read alike.
TEST_F(PDFParserTest, EveryKindOfInputReads)
{
    const std::string bytes = vmrReadFile(data("fop-three.pdf"));
    ASSERT_FALSE(bytes.empty());
    // Declared outside the loop, so it outlives each parser and stream that is handed a pointer
    // into it.
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    // 0 is a file, 1 a memory buffer, 2 a stream owned by the test and 3 standard input fed from a
    // pipe.
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        vmrResetRegistry();
        mode(zorIni::FCM_DOC_INDEX, false);
        zorPDFDocumentParser parser;
        std::unique_ptr<zorBufferStream> stream;
        int savedStdin = -1;
        switch (kind) {
        case 0: openFile(parser, data("fop-three.pdf")); break;
        case 1:
            parser.setStreamType(zorStream::STREAM_BUFFER);
            parser.setParseBuffer(buffer.data(), static_cast<long>(buffer.size()));
            break;
        case 2:
            stream.reset(new zorBufferStream(buffer.data(), static_cast<long>(buffer.size()), false));
            parser.setStreamType(zorStream::STREAM_CALLER);
            parser.setStream(stream.get());
            break;
        default: {
            int fds[2];
            ASSERT_EQ(0, pipe(fds));
            // The whole file goes into the pipe before anything reads from it, so the sample must
            // fit the pipe's buffer; a larger one would block here forever.
            ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fds[1], bytes.data(), bytes.size()));
            // With the write end closed, the reader meets the end of the input after the last byte
            // instead of waiting for more.
            close(fds[1]);
            // Keeps a duplicate of the real standard input, because dup2 on the next line replaces
            // descriptor 0 for the whole test process.
            savedStdin = dup(0);
            dup2(fds[0], 0);
            close(fds[0]);
            openFile(parser, "STDIN");
            break;
        }
        }
        std::vector<Pull> pulls = pullAll(parser);
        // Puts the real standard input back before any check. clearerr then drops an end-of-file
        // mark that reading the pipe may have left on stdin, which would otherwise affect later
        // readers.
        if (savedStdin >= 0) {
            dup2(savedStdin, 0);
            close(savedStdin);
            clearerr(stdin);
        }
        EXPECT_EQ("3#1 ", counts(pulls));
    }
}

// Inputs the engine cannot use stop the run with E231 and the step; a
// password opens the encrypted copy.
TEST_F(PDFParserTest, RefusedInputsGiveE231)
{
    // The object number that the first extra object will get in a one-page PDF; the catalog needs
    // it to refer to that object.
    const int extra = vmrPdfFirstExtra(1);
    // Builds a PDF whose form holds XFA data and differs only in the NeedsRendering flag. With
    // true the form counts as dynamic and is refused; with false the pages are read.
    auto xfa = [&](const char* needsRendering) {
        vmrPdfSpec spec;
        spec.catalog = std::string("/AcroForm ") + std::to_string(extra) + " 0 R /NeedsRendering " + needsRendering;
        spec.extra = {"<< /Fields [] /XFA (<xdp/>) >>"};
        return vmrPdf(spec);
    };
    // An engine configuration that includes itself is given up at once.
    const std::string selfIncluding = path("pdfparser.conf");
    const std::string conf = "include " + selfIncluding + "\ninclude " + selfIncluding + "\n";
    vmrWriteFile(selfIncluding, std::vector<unsigned char>(conf.begin(), conf.end()));
    struct Case {
        std::string bytes;    // empty: the encrypted file
        // Two parts separated by a comma. The ",u" case leaves the first part empty and still
        // opens the encrypted file, while an empty setting does not open it.
        const char* security; // PDFSecurity
        const char* error;    // null: the pages are read
        const char* conf = nullptr; // PDFParserConfFile
    } cases[] = {
        {xfa("true"), "",
         "E231: libXPDF Error (rc=-1): Unsupported object (dynamic XFAForm) found, transformation aborted at "
         "PDFDocumentParser::initialize()"},
        {xfa("false"), "", nullptr},
        {"", "", " at PDFDoc()"},
        {"", "o,u", nullptr},
        {"", ",u", nullptr},
        {"%PDF-1.4\nnothing else\n", "", " at PDFDoc()"},
        {"not a PDF at all", "", " at PDFDoc()"},
        {xfa("false"), "", "Config file includes a file that is being read", selfIncluding.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.security) + (c.bytes.empty() ? " encrypted" : " " + c.bytes.substr(0, 40)));
        vmrResetRegistry();
        mode(zorIni::FCM_DOC_INDEX, false);
        ini()->setQuiet(true);
        if (*c.security != '\0')
            ini()->loadPDFSecurityOptions(c.security);
        if (c.conf != nullptr)
            ini()->setPDFParseConfFile(c.conf);
        zorPDFDocumentParser parser;
        std::vector<unsigned char> buffer(c.bytes.begin(), c.bytes.end());
        if (c.bytes.empty()) {
            openFile(parser, data("fop-three-encrypted.pdf"));
        } else {
            parser.setStreamType(zorStream::STREAM_BUFFER);
            parser.setParseBuffer(buffer.data(), static_cast<long>(buffer.size()));
        }
        // Only the first document is asked for, since a refusal has to show up in that call.
        // Deleting a null result is harmless.
        zorException* e = vmrThrown([&] { delete parser.parseFirst(nullptr); });
        if (c.error == nullptr) {
            EXPECT_EQ(nullptr, e) << vmrMessageOf(e);
            continue;
        }
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(zorException::XPDF_ERROR, e->getErrorCode());
        const std::string message = vmrMessageOf(e);
        // An expected text beginning with E is the complete message and must match exactly; the
        // others are fragments to be found anywhere in it. A new fragment in the table must
        // therefore not begin with a capital E.
        if (c.error[0] == 'E')
            EXPECT_EQ(c.error, message);
        else
            EXPECT_NE(std::string::npos, message.find(c.error)) << message;
    }
}

// Damaged copies of a good file, cut at any point or with bytes overwritten,
// end in pages or in E231: never a crash, never a hang.
TEST_F(PDFParserTest, DamagedInputsEndCleanly)
{
    const std::string whole = vmrReadFile(data("fop-three.pdf"));
    ASSERT_FALSE(whole.empty());
    std::vector<std::string> inputs;
    // The cuts leave just the first 20 bytes, a third, a half, and all but the last 40 bytes,
    // where a PDF keeps the pointer to its cross-reference table.
    for (size_t cut : {size_t{20}, whole.size() / 3, whole.size() / 2, whole.size() - 40})
        inputs.push_back(whole.substr(0, cut));
    std::string scribbled = whole;
    // Overwrites bytes 200, 297, 394 and so on, which keeps the length and the file header intact
    // but spreads damage over the rest.
    for (size_t i = 200; i < scribbled.size(); i += 97)
        scribbled[i] = '\x7f';
    inputs.push_back(scribbled);
    for (const std::string& bytes : inputs) {
        SCOPED_TRACE(bytes.size());
        vmrResetRegistry();
        mode(zorIni::FCM_DOC, true);
        ini()->setQuiet(true);
        zorPDFDocumentParser parser;
        std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
        parser.setStreamType(zorStream::STREAM_BUFFER);
        parser.setParseBuffer(buffer.data(), static_cast<long>(buffer.size()));
        // The pulled documents are discarded, since any number of pages is acceptable here. What
        // counts is that the run ends, and that an exception, if there is one, carries the
        // engine's error code.
        zorException* e = vmrThrown([&] { pullAll(parser); });
        if (e != nullptr)
            EXPECT_EQ(zorException::XPDF_ERROR, vmrCodeOf(e));
    }
}

// With PDFINFO the device logs each page's start with its size and
// rotation, and the colours as they change; a rotated page takes its
// rotation and turned size.
TEST_F(PDFParserTest, PageStartAndColoursAreLogged)
{
    vmrLogCapture log;
    log.open(dir, "pdf.log");
    mode(zorIni::FCM_DOC_INDEX, false);
    zorPDFDocumentParser parser;
    openFile(parser, data("fop-three-rotated.pdf"));
    std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
    ASSERT_TRUE(doc);
    ASSERT_EQ(3, doc->getPageCount());
    auto* first = dynamic_cast<zorPDFPage*>(doc->getPage(0));
    auto* second = dynamic_cast<zorPDFPage*>(doc->getPage(1));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(0, first->getPageRotation());
    EXPECT_EQ(90, second->getPageRotation());
    // The page is US Letter turned by 90 degrees, measured at 2880 units an inch: the width is 11
    // * 2880 = 31680 and the height 8.5 * 2880 = 24480.
    EXPECT_EQ(31680, second->getWidth());
    EXPECT_EQ(24480, second->getHeight());
    EXPECT_EQ(2880, second->getResolution());
    EXPECT_STREQ("Page0002", second->getName());
    EXPECT_EQ(parser.getEngineDocument(), second->getPDFDocumentRef());
    const std::string text = log.written();
    EXPECT_NE(std::string::npos,
              text.find("Begin page (1): Resolution=2880, Width=24480.00, Height=31680.00, Rotation:0\r\n"))
        << text;
    EXPECT_NE(std::string::npos,
              text.find("Begin page (2): Resolution=2880, Width=31680.00, Height=24480.00, Rotation:90\r\n"));
    EXPECT_NE(std::string::npos, text.find("End page\r\n"));
    // In the property list the names are right-aligned to 20 columns, so the number of leading
    // spaces in these strings matters: 15 before Title, 11 before PageCount.
    EXPECT_NE(std::string::npos, text.find("\nPDF document properties\n"));
    EXPECT_NE(std::string::npos, text.find("               Title : Three statements\n"));
    EXPECT_NE(std::string::npos, text.find("           PageCount : 3\n"));
    EXPECT_NE(std::string::npos, text.find("              Tagged : no\n"));
    EXPECT_NE(std::string::npos, text.find("   Document Metadata :\n"));

    // The second half starts over with a fresh registry and its own log file, so the colour lines
    // cannot be mixed up with those of the rotated file.
    vmrResetRegistry();
    vmrLogCapture colours;
    colours.open(dir, "colours.log");
    vmrPdfSpec spec;
    // Sets the fill to RGB red, the stroke to RGB green, then the fill again to CMYK cyan, and
    // after that a line width and a dash pattern. Each colour change must appear in the log,
    // including the red that is replaced before anything is painted.
    spec.pages = {"1 0 0 rg 0 1 0 RG 1 0 0 0 k 2 w [6 4] 3 d 72 72 144 144 re f"};
    const std::string bytes = vmrPdf(spec);
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    mode(zorIni::FCM_DOC_INDEX, false);
    zorPDFDocumentParser second_parser;
    second_parser.setStreamType(zorStream::STREAM_BUFFER);
    second_parser.setParseBuffer(buffer.data(), static_cast<long>(buffer.size()));
    delete second_parser.parseFirst(nullptr);
    const std::string lines = colours.written();
    // R=F marks a fill colour and R=S a stroke colour. Components are logged on a scale of 0 to
    // 255, so 1 in the page content becomes 255.
    EXPECT_NE(std::string::npos, lines.find("clr> R=F, S=RGB, R=255(0xFF) G=0(0x00) B=0(0x00)\r\n")) << lines;
    EXPECT_NE(std::string::npos, lines.find("clr> R=S, S=RGB, R=0(0x00) G=255(0xFF) B=0(0x00)\r\n"));
    EXPECT_NE(std::string::npos, lines.find("clr> R=F, S=CMYK, C=255(0xFF) M=0(0x00) Y=0(0x00) K=0(0x00)\r\n"));
    // 6 and 4 points at 2880 units an inch; the phase as given.
    EXPECT_NE(std::string::npos, lines.find("LineDashPattern: DashArray=(240.00 160.00) SP=3.00\r\n"));
}

namespace {
// Has the engine build the space from its name alone, without an underlying colour space. The
// caller owns the result.
GfxColorSpace* pattern()
{
    Object name(objName, "Pattern");
    return GfxColorSpace::parse(nullptr, &name, nullptr, nullptr);
}
} // namespace

// The colour of each space as our colour space and packed value.
TEST(PDFDeviceColour, SpacesAndValues)
{
    const PDFRectangle box(0, 0, 612, 792);
    // CMYK is packed with cyan in the highest byte and black in the lowest, so {0, 0.5, 0, 1}
    // gives 0x008000FF. RGB has red in the lowest byte, so pure red is 0x0000FF and pure blue
    // 0xFF0000. Gray is reported as RGB with three equal bytes, 0.5 becoming 0x80 in each.
    struct Case {
        GfxColorSpace* space;
        std::vector<double> components;
        int expectedSpace;
        unsigned long value;
    } cases[] = {
        {new GfxDeviceCMYKColorSpace(), {1, 0, 0, 0}, 2, 0xFF000000ul},
        {new GfxDeviceCMYKColorSpace(), {0, 0.5, 0, 1}, 2, 0x008000FFul},
        {new GfxDeviceRGBColorSpace(), {1, 0, 0}, 1, 0x0000FFul},
        {new GfxDeviceRGBColorSpace(), {0, 0, 1}, 1, 0xFF0000ul},
        {new GfxDeviceGrayColorSpace(), {0.5}, 1, 0x808080ul},
        {pattern(), {}, 7, 0},
    };
    zorIPSOutputDev device;
    for (Case& c : cases) {
        SCOPED_TRACE(c.expectedSpace);
        GfxState state(72, 72, &box, 0, true);
        GfxColor colour;
        for (size_t i = 0; i < c.components.size(); ++i)
            colour.c[i] = dblToCol(c.components[i]);
        // The state takes ownership of the space and frees it, so the table's pointers are not
        // deleted here and each can be used for one state only.
        state.setFillColorSpace(c.space);
        state.setFillColor(&colour);
        zorGraphicObject::zorColorSpace space = zorGraphicObject::COLOR_SPACE_NONE;
        // Starts at 1 so that the 0 expected for a pattern proves that getColorInfo wrote the
        // value.
        unsigned long value = 1;
        device.getColorInfo(&state, &space, &value, true, false);
        EXPECT_EQ(c.expectedSpace, static_cast<int>(space));
        EXPECT_EQ(c.value, value);
    }
}

// Fitted to ScaleToSize: each axis scaled by target over media size, both
// the smaller with proportions kept; a size the test accepts stays.
TEST_F(PDFParserTest, ScaleToSizeSetsTheResolution)
{
    PDFDoc* letter = zorPDFDocumentParser::openEngineDocument(data("fop-three.pdf").c_str());
    ASSERT_NE(nullptr, letter);
    // Target sizes are in 1/240 inch. Across, 1984 / 240 = 8.27 inches over the 8.5 of Letter
    // gives about 2800.94; down, 2806 / 240 = 11.69 inches over 11 gives about 3061.09. With
    // proportions kept, both axes take the smaller, 2800.94.
    const double h = 2880.0 * (1984.0 / 240.0) / 8.5;
    const double v = 2880.0 * (2806.0 / 240.0) / 11.0;
    struct Case {
        float width, height;
        int mode;
        bool proportional;
        double horizontal, vertical;
    } cases[] = {
        {1984, 2806, _ScaleSize::MODE_NE, false, h, v},
        {1984, 2806, _ScaleSize::MODE_NE, true, std::min(h, v), std::min(h, v)},
        {1984, 2806, _ScaleSize::MODE_GT, true, std::min(h, v), std::min(h, v)},
        // Letter in 1/240 inch: nothing to fit.
        {2040, 2640, _ScaleSize::MODE_NE, true, 2880, 2880},
    };
    for (const Case& c : cases) {
        _ScaleSize target;
        target.width = c.width;
        target.height = c.height;
        target.mode = c.mode;
        // With no tolerance, any difference from the target size counts as a mismatch, and only
        // the exact 2040 by 2640 of the last case is left alone.
        target.widthTolerance = target.heightTolerance = 0;
        target.proportional = c.proportional;
        double horizontal = 0, vertical = 0;
        zorPDFPageParser::getScaledResolution(letter, 1, 2880, &target, &horizontal, &vertical);
        EXPECT_NEAR(c.horizontal, horizontal, 0.01);
        EXPECT_NEAR(c.vertical, vertical, 0.01);
    }
    // Without a target, both axes must come back as the resolution passed in, hence the exact
    // comparison.
    double horizontal = 0, vertical = 0;
    zorPDFPageParser::getScaledResolution(letter, 1, 2880, nullptr, &horizontal, &vertical);
    EXPECT_EQ(2880, horizontal);
    EXPECT_EQ(2880, vertical);
    zorPDFDocumentParser::closeEngineDocument(letter);
}

// The script's answers: 1 drops the page, 2 starts a new document once the
// document has pages, 3 drops and ends, any other value appends; document
// limits end the input.
TEST_F(PDFParserTest, ScriptAnswersCutDocuments)
{
    // One answer is given per page. {0, 2, 0} cuts before page 2, giving one page and then two;
    // {2, 0, 0} cuts nothing because the document is still empty. With 3, page 2 is dropped and
    // page 3 opens document 2. With 4, page 2 is kept but the document ends after it, hence "2#1
    // 1#2 ". A limit of 0 means none, and a document before the starting one is still returned,
    // without pages.
    struct Case {
        std::vector<int> answers;
        int startingDocument, endingDocument;
        const char* pulls;
    } cases[] = {
        {{0, 2, 0}, 0, 0, "1#1 2#2 "},
        {{2, 0, 0}, 0, 0, "3#1 "},
        {{1, 0, 0}, 0, 0, "2#1 "},
        {{0, 3, 0}, 0, 0, "1#1 1#2 "},
        {{0, 4, 0}, 0, 0, "2#1 1#2 "},
        {{0, 2, 0}, 0, 1, "1#1 "},
        {{0, 2, 0}, 2, 0, "0#1 2#2 "},
        // Without a script: one document of every page.
        {{}, 0, 0, "3#1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pulls) + std::to_string(c.answers.size()));
        vmrResetRegistry();
        mode(zorIni::FCM_DOC_COLD, false);
        ini()->setStartDocumentID(c.startingDocument);
        ini()->setEndDocumentID(c.endingDocument);
        ini()->setQuiet(true);
        // Declared before the parser, which is given its address, so that it outlives the parser.
        vmrAnsweringScript script(c.answers);
        zorPDFDocumentParser parser;
        // No answers means no script is attached at all, which differs from a script that answers
        // 0.
        if (!c.answers.empty())
            parser.setSFMethodsFactory(&script);
        openFile(parser, data("fop-three.pdf"));
        EXPECT_EQ(c.pulls, counts(pullAll(parser)));
        if (c.endingDocument > 0)
            EXPECT_EQ(zorDocumentParser::STATUS_DOC_LIMIT, parser.getParserStatus());
    }
}

// The PDF's information reaches every document: texts, version, count and
// flags; an open action counts as unsupported.
TEST_F(PDFParserTest, DocumentsCarryTheProperties)
{
    const int extra = vmrPdfFirstExtra(1);
    vmrPdfSpec spec;
    spec.catalog = "/OpenAction " + std::to_string(extra) + " 0 R";
    spec.extra = {"<< /S /URI /URI (http://example.com/) >>"};
    // The title is UTF-16 with a byte order mark, holding the code units 00E9 and 0074. The
    // property must come back as the two single bytes E9 and 74.
    spec.info = "/Title <FEFF00E90074> /Trapped /True";
    const std::string bytes = vmrPdf(spec);
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    mode(zorIni::FCM_DOC, true);
    zorPDFDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_BUFFER);
    parser.setParseBuffer(buffer.data(), static_cast<long>(buffer.size()));
    std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
    ASSERT_TRUE(doc);
    EXPECT_STREQ("\xE9t", doc->getProperty("Title"));
    EXPECT_STREQ("True", doc->getProperty("Trapped"));
    EXPECT_STREQ("1.4", doc->getProperty("DocumentVersion"));
    // Properties are plain text throughout, so the page count is compared as a string, and flags
    // read as "no" or "True".
    EXPECT_STREQ("1", doc->getProperty("PageCount"));
    EXPECT_STREQ("no", doc->getProperty("Encrypted"));
    EXPECT_EQ(1u, parser.getUnsupportedObjectCount());
}
