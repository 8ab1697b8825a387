// The PDF engine: documents and pages through the exported API (checked with
// qpdf and poppler's tools), and the engine's page, colour and extras
// operations on pages built in the test (checked in the uncompressed file).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <iterator>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MetainfoComment.h"
#include "velmora.h"
#include "vmrAfpFixture.h"
#include "vmrAfpRepeat.h"
#include "vmrApiTest.h"
#include "vmrConsoleCapture.h"
#include "zorAFPFont.h"
#include "zorContainerObject.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorCodePage.h"
#include "zorFontMetrics.h"
#include "zorGCGID2UnicodeDef.h"
#include "zorString.h"
#include "zorFontRecords.h"
#include "zorTTFRepresentation.h"
#include "zorTTFTables.h"
#include "zorTextObject.h"
#include "zorException.h"
#include "zorGOCAObjects.h"
#include "zorAnnotationObject.h"
#include "zorBarcodeObject.h"
#include "zorCODE128BarcodeImplementor.h"
#include "zorCODE39BarcodeImplementor.h"
#include "zor2DDataMatrixBarcodeImplementor.h"
#include <cstring>
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorPDFAVisitor.h"
#include "zorPDFOutConfig.h"
#include "zorPDFVisitor.h"
#include "zorPtocaPage.h"
#include "zorResObjectContainer.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A document of empty pages of width by height units at the resolution
// (units per inch), as BDT, pages of BPG BAG PGD EAG EPG, EDT.
vmrBytes afpDocument(int pages, int width, int height, int resolution, const char* name = "DOC00001")
{
    // The page size field carries units per ten inches in two bytes and the sizes in three, high
    // byte first. For 240 per inch that is 2400, bytes 09 60; a width of 1984 becomes 00 07 C0. A
    // resolution above 6553 would no longer fit the two bytes.
    const int per10 = resolution * 10;
    const vmrBytes size = {0x00,
                           0x00,
                           static_cast<unsigned char>(per10 >> 8),
                           static_cast<unsigned char>(per10),
                           static_cast<unsigned char>(per10 >> 8),
                           static_cast<unsigned char>(per10),
                           static_cast<unsigned char>(width >> 16),
                           static_cast<unsigned char>(width >> 8),
                           static_cast<unsigned char>(width),
                           static_cast<unsigned char>(height >> 16),
                           static_cast<unsigned char>(height >> 8),
                           static_cast<unsigned char>(height),
                           0x00,
                           0x00,
                           0x00};
    vmrBytes out = vmrField(0xA8A8, vmrEbcdic(name));
    for (int i = 0; i < pages; ++i) {
        vmrBytes page = vmrJoin({vmrField(0xA8AF, vmrEbcdic("PGN00001")), vmrField(0xA8C9, vmrEbcdic("AEG00001")),
                                 vmrField(0xA6AF, size), vmrField(0xA9C9, vmrEbcdic("AEG00001")),
                                 vmrField(0xA9AF, vmrEbcdic("PGN00001"))});
        out.insert(out.end(), page.begin(), page.end());
    }
    // The end field repeats the name of the begin field, so documents of different names can be
    // joined into one print file, as the test of gathered documents does.
    vmrBytes end = vmrField(0xA9A8, vmrEbcdic(name));
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// A library report through the document handler of the PDF engine.
int reportToEngine(int level, const char* format, ...)
{
    // The handler takes a va_list, as the library calls it, so the variable arguments are packed
    // here and released after the call. The result is whatever the handler returns to the library.
    va_list args;
    va_start(args, format);
    int result = zorPDFVisitor::zorPDFVisitorErrorHandler(nullptr, level, "zorPDFLib", format, args);
    va_end(args);
    return result;
}

// A4 at 240 units per inch.
const int A4_WIDTH = 1984;
// With a width of 1984 these units give 595.2 by 841.8 points (times 72, divided by 240). One unit
// is 0.3 points, the factor behind most of the coordinates expected further down.
const int A4_HEIGHT = 2806;

// Whole runs through the exported API: a print file goes in, and PDF and log files are then looked
// for in the test's folder by their extension. Nothing is removed between two runs of one test, so
// a test that runs more than once deletes the earlier output itself before it asks for the only
// PDF.
class PdfOutputRunTest : public vmrApiTest
{
protected:
    // Goes by the name alone, so a folder called like an output file is listed too, and subfolders
    // are not searched. The name must be longer than the extension. The order is that of readdir,
    // and a folder that cannot be opened gives an empty list.
    std::vector<std::string> filesEnding(const std::string& ext)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder())) {
            while (struct dirent* entry = readdir(d)) {
                std::string name = entry->d_name;
                if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
                    names.push_back(path(name));
            }
            closedir(d);
        }
        return names;
    }

    // One file through velmora_File with PDF output, uncompressed, plus
    // the given settings.
    int run(const std::string& input, std::vector<std::pair<std::string, std::string>> settings = {})
    {
        // The defaults are put in front, so the settings of the test come after them in the list
        // handed to the API.
        settings.insert(settings.begin(), {{"OutputFormat", "PDF"}, {"PDFCompression", "off"}});
        // The handler lasts one run.
        velmora_setErrorHandler(recordError);
        // The API takes a list of writable strings closed by a null pointer, hence the copy of the
        // name.
        std::string name = input;
        vmrFilenameList files = {&name[0], nullptr};
        return velmora_File(attributes(settings), &files);
    }

    std::string writeAfp(const std::string& name, const vmrBytes& bytes)
    {
        EXPECT_TRUE(vmrWriteFile(path(name), bytes));
        return path(name);
    }

    // The only PDF written, or "" when there is not exactly one.
    std::string onlyPdf()
    {
        // Fails the test when the count is wrong, but still returns, so callers that would pass
        // the name to a tool check for an empty string first.
        std::vector<std::string> pdfs = filesEnding(".pdf");
        EXPECT_EQ(1u, pdfs.size());
        return pdfs.size() == 1 ? pdfs[0] : std::string();
    }

    // The messages recorded by the error handler, a line for each, in the order of the calls.
    // Tests that provoke several errors clear the calls between runs, or older messages would
    // match as well.
    std::string errors()
    {
        std::string all;
        for (const vmrErrorCall& c : calls())
            all += c.message + "\n";
        return all;
    }

    std::string logText()
    {
        std::string all;
        for (const std::string& f : filesEnding(".log"))
            all += vmrReadFile(f);
        return all;
    }
};

// ---- documents and pages through the API

TEST_F(PdfOutputRunTest, FopPagesKeepTheirCountSizeAndRotation)
{
    // FOP's own PDFs of the same FO files give these pages and sizes.
    struct Case {
        const char* afp;
        const char* pageRotation;
        const char* pages;
        const char* size;
        const char* rotation;
    } cases[] = {
        {"fop-twopages.afp", "0", "Pages:           2", "Page size:       595.2 x 841.8 pts (A4)", "rot:   0\n"},
        {"fop-landscape.afp", "0", "Pages:           1", "Page size:       841.8 x 595.2 pts (A4)", "rot:   0\n"},
        {"fop-twopages.afp", "landscape", "Pages:           2", "Page size:       595.2 x 841.8 pts (A4)",
         "rot:   270\n"},
        {"fop-landscape.afp", "portrait", "Pages:           1", "Page size:       841.8 x 595.2 pts (A4)",
         "rot:   90\n"},
        {"fop-rotated.afp", "0", "Pages:           4", "Page size:       595.2 x 841.8 pts (A4)", "rot:   0\n"},
    };
    // The setting turns pages through the rotation entry only: a portrait page under "landscape"
    // gets 270 and a landscape page under "portrait" 90, while the page size reported stays as it
    // was.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.afp) + " PageRotation " + c.pageRotation);
        // Output of the case before would make onlyPdf count two files when the input names
        // differ.
        for (const std::string& old : filesEnding(".pdf"))
            std::remove(old.c_str());
        ASSERT_EQ(0, run(sample(c.afp), {{"PageRotation", c.pageRotation}})) << errors();
        const std::string pdf = onlyPdf();
        ASSERT_FALSE(pdf.empty());
        int status = -1;
        std::string check = zpdfRun("qpdf --check " + pdf, &status);
        EXPECT_EQ(0, status) << check;
        std::string info = zpdfRun("pdfinfo " + pdf);
        EXPECT_THAT(info, HasSubstr(c.pages));
        EXPECT_THAT(info, HasSubstr(c.size));
        EXPECT_THAT(zpdfRun("pdfinfo -f 1 -l 1 " + pdf), HasSubstr(c.rotation));
    }
}

TEST_F(PdfOutputRunTest, FopSvgGraphicsAreDrawnInsideThePage)
{
    ASSERT_EQ(0, run(sample("fop-svg.afp"), {{"Color", "on"}})) << errors();
    const std::string pdf = onlyPdf();
    ASSERT_FALSE(pdf.empty());
    int status = -1;
    // The comma expression runs the tool first, which fills the status, and then yields that
    // status for the comparison.
    EXPECT_EQ(0, (zpdfRun("qpdf --check " + pdf, &status), status));
    // Renders without complaint: every path has its current point.
    EXPECT_EQ("", zpdfRun("pdftoppm -r 30 -png -singlefile " + pdf + " " + path("svg")));
    const std::string bytes = vmrReadFile(pdf);
    EXPECT_THAT(bytes, HasSubstr(" re\n"));
    // Matches the points of move and line operators. They must lie within the 595.2 by 841.8
    // points of the page.
    static const std::regex point(R"(\n(-?[0-9.]+) (-?[0-9.]+) [ml]\n)");
    int points = 0;
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), point), end; it != end; ++it, ++points) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]);
        EXPECT_TRUE(x >= 0 && x <= 595.2 && y >= 0 && y <= 841.8) << (*it)[0];
    }
    // Without a minimum count the loop would also pass on a page where nothing was drawn.
    EXPECT_GT(points, 100);
}

// FOP writes its TrueType fonts into the print file (object containers
// named in full by their Begin Resource) and maps them by Map Data
// Resource: the text is shown in that font, embedded, at the mapped size.
TEST_F(PdfOutputRunTest, TrueTypeFontOfThePrintFileIsEmbeddedAtItsMappedSize)
{
    ASSERT_EQ(0, run(sample("fop-twopages-ttf.afp"))) << errors();
    const std::string pdf = onlyPdf();
    ASSERT_FALSE(pdf.empty());
    // Six capitals and a plus sign in front of the name mark a font subset. The two "yes" columns
    // say that it is embedded and that it is a subset.
    EXPECT_THAT(zpdfRun("pdffonts " + pdf), ::testing::ContainsRegex("\n[A-Z]{6}\\+LiberationSans +TrueType +WinAnsi +yes +yes"));
    EXPECT_THAT(zpdfRun("pdftotext " + pdf + " -"),
                HasSubstr("Structured fields, page one.\nSecond line of text with some words."));
    // The 14-point heading and the 12-point lines.
    const std::string bytes = vmrReadFile(pdf);
    EXPECT_THAT(bytes, ::testing::ContainsRegex(" 14(\\.0+)? Tf"));
    EXPECT_THAT(bytes, ::testing::ContainsRegex(" 12(\\.0+)? Tf"));
}

// An AFP file that names printer fonts it does not carry, read without a
// mapping definition (the common case): the standard fonts standing in for
// them say their text is in the Windows code page, so accented letters print
// and extract as FOP's own PDF of the same page has them; Times and Courier
// stay Times and Courier.
TEST_F(PdfOutputRunTest, SubstitutedStandardFontsKeepAccentedLetters)
{
    // The literals are split where a letter follows a hexadecimal escape: "\x9f" directly before
    // "e" would be read as one longer escape.
    const std::string words = "M\xc3\xbcller Stra\xc3\x9f" "e caf\xc3\xa9 \xc3\xa4\xc3\xb6\xc3\xbc "
                              "\xc3\x84\xc3\x96\xc3\x9c \xc3\x9f";
    std::string fo = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
                     "<fo:simple-page-master master-name=\"A4\" page-height=\"29.7cm\" page-width=\"21cm\" "
                     "margin=\"2cm\"><fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
                     "<fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\">";
    for (const char* family : {"Helvetica", "Times", "Courier"})
        fo += std::string("<fo:block font-family=\"") + family + "\">" + words + "</fo:block>";
    fo += "</fo:flow></fo:page-sequence></fo:root>\n";
    ASSERT_TRUE(vmrWriteFile(path("accents.fo"), vmrBytes(fo.begin(), fo.end())));
    // FOP's own files go to a folder below the test's, which filesEnding does not enter. FOP's PDF
    // is thus not counted as output of the run.
    ASSERT_EQ(0, std::system(("mkdir -p '" + path("fop") + "'").c_str()));
    for (const char* kind : {"afp", "pdf"})
        ASSERT_EQ(0, std::system(("fop -q -fo '" + path("accents.fo") + "' -" + kind + " '" + path("fop/accents.") +
                                  kind + "' >/dev/null 2>&1")
                                     .c_str()));
    ASSERT_EQ(0, run(path("fop/accents.afp"))) << errors();
    const std::string pdf = onlyPdf();
    ASSERT_FALSE(pdf.empty());
    const std::string ours = zpdfRun("pdftotext '" + pdf + "' - 2>/dev/null");
    const std::string theirs = zpdfRun("pdftotext '" + path("fop/accents.pdf") + "' - 2>/dev/null");
    // Counts occurrences of the whole line of words. The line stands once in each of the three
    // families, so three hits mean that no family lost an accented letter; FOP's PDF is held to
    // the same count.
    auto countOf = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(3, countOf(ours, words)) << ours;
    EXPECT_EQ(3, countOf(theirs, words)) << theirs;
    const std::string fonts = zpdfRun("pdffonts '" + pdf + "'");
    // The blank after each name keeps "Helvetica" from matching a line of "Helvetica-Bold".
    for (const char* standard : {"Helvetica ", "Times-Roman ", "Courier "})
        EXPECT_THAT(fonts, ::testing::ContainsRegex(std::string(standard) + " *Type 1 +WinAnsi")) << fonts;
}

// The file and the buffer are compared byte for byte, so both runs need the same settings and the
// same input. The buffer belongs to the caller and is released with free.
TEST_F(PdfOutputRunTest, MemoryOutputGivesTheBytesOfTheFile)
{
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"DevTest", "on"}})) << errors();
    const std::string file = vmrReadFile(onlyPdf());
    std::vector<unsigned char> afp = bytesOf(sample("fop-twopages.afp"));
    unsigned char* out = nullptr;
    long length = 0;
    ASSERT_EQ(0, velmora_Mem(attributes({{"OutputFormat", "PDF"}, {"PDFCompression", "off"}, {"DevTest", "on"}}),
                             afp.data(), static_cast<long>(afp.size()), &out, &length))
        << errors();
    // When no buffer came back the length is taken as zero, so no byte is read through the null
    // pointer, and the check for an empty result then reports it.
    std::string memory(reinterpret_cast<char*>(out), out != nullptr ? static_cast<size_t>(length) : 0);
    free(out);
    EXPECT_FALSE(memory.empty());
    EXPECT_EQ(file, memory);
}

// For pages held until the end, the limit is the setting plus the pages of the document: 200 + 3 =
// 203. Images are 25 for each page (203 x 25 = 5075) and objects 50 (203 x 50 = 10150),
// annotations as many as pages. A value of its own replaces a derived one, as the 7 fonts and 9
// annotations do, while a 0 leaves the derived one: 13 pages give 325 images.
TEST_F(PdfOutputRunTest, DocumentLimitsFollowTheSettingAndThePageCount)
{
    struct Case {
        const char* immediate;
        const char* limits;
        const char* line;
    } cases[] = {
        {"on", "200", "PDFDocLimits=>MaxPages=20000, MaxFonts=200, MaxImages=500000, MaxAnnots=20000, MaxObjects=1000000"},
        {"off", "200", "PDFDocLimits=>MaxPages=203, MaxFonts=200, MaxImages=5075, MaxAnnots=203, MaxObjects=10150"},
        {"off", "10,7,0,9", "PDFDocLimits=>MaxPages=13, MaxFonts=7, MaxImages=325, MaxAnnots=9, MaxObjects=650"},
        {"on", "0,0,0,0,0", "PDFDocLimits=>MaxPages=20000, MaxFonts=200, MaxImages=500000, MaxAnnots=20000"},
        // Unset, pages written as they end bound nothing but the 32-bit
        // counts: a statement run of millions of pages is one document.
        {"on", nullptr,
         "PDFDocLimits=>MaxPages=2147483647, MaxFonts=200, MaxImages=2147483647, MaxAnnots=2147483647, "
         "MaxObjects=2147483647"},
        {"off", nullptr, "PDFDocLimits=>MaxPages=203, MaxFonts=200, MaxImages=5075, MaxAnnots=203, MaxObjects=10150"},
        // Set so high that the derived counts pass 32 bits: they stop there.
        {"on", "30000000", "PDFDocLimits=>MaxPages=2147483647, MaxFonts=200, MaxImages=2147483647"},
    };
    const std::string afp = writeAfp("three.afp", afpDocument(3, A4_WIDTH, A4_HEIGHT, 240));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.immediate) + " " + (c.limits != nullptr ? c.limits : "unset"));
        // The log is searched as a whole, so a line left by the case before could satisfy this
        // one.
        for (const std::string& old : filesEnding(".log"))
            std::remove(old.c_str());
        std::vector<std::pair<std::string, std::string>> settings = {{"LoggingLevel", "ALL"},
                                                                     {"ImmediatePageWrite", c.immediate}};
        if (c.limits != nullptr)
            settings.emplace_back("PDFDocLimits", c.limits);
        ASSERT_EQ(0, run(afp, settings)) << errors();
        EXPECT_THAT(logText(), HasSubstr(c.line)) << logText().substr(0, 3000);
    }
}

// The sixth page meets a limit of five. The test fixes the whole chain: a negative return code, a
// first line naming cause and file, the library's message with its module and level, the engine
// call it came from, and no half-written PDF left behind.
TEST_F(PdfOutputRunTest, TooManyPagesEndTheRunWithoutAFile)
{
    const std::string afp = writeAfp("six.afp", afpDocument(6, A4_WIDTH, A4_HEIGHT, 240));
    EXPECT_LT(run(afp, {{"ImmediatePageWrite", "on"}, {"PDFDocLimits", "5,200"}}), 0);
    // The first line says what failed and names the file.
    EXPECT_THAT(errors(), ::testing::ContainsRegex("E086: PDF Library Error: Too many pages: 5\\. Increase limit by "
                                        "zpdf_open\\(\\) \\([^\n]*six[^\n]*\\.pdf\\)\\.\n"));
    EXPECT_THAT(errors(), HasSubstr("\nModule Name: zorPDFLib\nLevel Number: 1\n"
                                    "Msg: Too many pages: 5. Increase limit by zpdf_open()"));
    EXPECT_THAT(errors(), HasSubstr("Function Name : initializePage()->zpdf_pageInit()\nReturn Code : -1"));
    EXPECT_TRUE(filesEnding(".pdf").empty());
}

// A limit taken from the first document alone would be 150 + 200 = 350 pages when pages are held
// to the end, too few for the 450 gathered here. The run passes only if later documents raise it.
TEST_F(PdfOutputRunTest, DocumentsGatheredInOneFileRaiseItsLimits)
{
    vmrBytes three = vmrJoin({afpDocument(150, A4_WIDTH, A4_HEIGHT, 240, "DOC00001"),
                              afpDocument(150, A4_WIDTH, A4_HEIGHT, 240, "DOC00002"),
                              afpDocument(150, A4_WIDTH, A4_HEIGHT, 240, "DOC00003")});
    ASSERT_EQ(0, run(writeAfp("three.afp", three), {{"FileCreationMode", "ALL"}})) << errors();
    const std::string pdf = onlyPdf();
    EXPECT_THAT(zpdfRun("pdfinfo " + pdf), HasSubstr("Pages:           450"));
    int status = -1;
    EXPECT_EQ(0, status = (zpdfRun("qpdf --check " + pdf, &status), status));
}

// Covers errors at different stages: opening the output, setting the encryption, and unlocking the
// signing password. Each has to end the run with a negative code and its own message.
TEST_F(PdfOutputRunTest, FailuresEndTheRunWithTheirMessageAndNoFile)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        const char* message;
    } cases[] = {
        {{{"PDFSecurity", "owner,,296"}},
         "E086: PDF Library Error: Unable to set encrpyt options, failed with return code -1"},
        {{{"Sign", "on"}, {"SignCertificateFile", "some.p12"}, {"SignPassword", "not-hex"}},
         "E049: Crypt Library (OpenSSL) Error: Password decryption failed."},
    };
    // Only its presence is checked before the run.
    ASSERT_TRUE(vmrWriteFile(path("some.p12"), {'p', '1', '2'}));
    // A folder where the output file would go.
    ASSERT_EQ(0, run(sample("fop-twopages.afp"))) << errors();
    // A successful run tells the name the engine builds for this input. The file is then replaced
    // by a folder of that name, which makes the next open fail with a cause known in advance.
    const std::string output = onlyPdf();
    ASSERT_EQ(0, std::remove(output.c_str()));
    ASSERT_EQ(0, mkdir(output.c_str(), 0700));
    calls().clear();
    EXPECT_LT(run(sample("fop-twopages.afp")), 0);
    // The message names the file the user asked for and the cause.
    EXPECT_THAT(errors(),
                HasSubstr("E086: PDF Library Error: Cannot open " + output + " for PDF output: Is a directory.\n"));
    EXPECT_THAT(errors(), HasSubstr("Msg: Cannot open " + output + " for PDF output: Is a directory.\n"));
    EXPECT_THAT(errors(), HasSubstr("Function Name : InitPDFDoc()->zpdf_init()"));
    // The folder must go before the loop: its name ends in .pdf, so the checks for no output would
    // count it.
    ASSERT_EQ(0, rmdir(output.c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        calls().clear();
        EXPECT_LT(run(sample("fop-twopages.afp"), c.settings), 0);
        EXPECT_THAT(errors(), HasSubstr(c.message));
        EXPECT_TRUE(filesEnding(".pdf").empty());
    }
}

// Three runs over the same two pages. The PDF of each is deleted before the next so that onlyPdf
// sees one file.
TEST_F(PdfOutputRunTest, SecurityVersionAndWatermark)
{
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"PDFSecurity", "owner"}})) << errors();
    std::string pdf = onlyPdf();
    EXPECT_THAT(zpdfRun("qpdf --show-encryption " + pdf), HasSubstr("R = 2"));
    std::remove(pdf.c_str());

    // The watermark's blend mode needs 1.4: 1.3 is too low, 1.6 is taken.
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"Watermark", "Confidential,Helvetica,600,0,189,219,231"},
                                                  {"PDFVersion", "1.3"},
                                                  {"LoggingLevel", "PDFINFO"}}))
        << errors();
    EXPECT_THAT(logText(), HasSubstr("Warning! Ignored configured PDFVersion (1.3). Reason: Version (1.4) "
                                     "determined on demand is greater than configured"));
    pdf = onlyPdf();
    const std::string text = zpdfRun("pdftotext " + pdf + " -");
    // Once for each of the two pages; a watermark written to the first page alone would give 1.
    EXPECT_EQ(2, zpdfCount(text, "Confidential")) << text;
    std::remove(pdf.c_str());

    // A configured version above the 1.4 that the watermark needs is kept as it is.
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"Watermark", "Confidential"}, {"PDFVersion", "1.6"}}))
        << errors();
    EXPECT_THAT(zpdfRun("pdfinfo " + onlyPdf()), HasSubstr("PDF version:     1.6"));
}

TEST_F(PdfOutputRunTest, SignedWithAPkcs12Certificate)
{
    // Key and certificate are made anew by openssl for this run and packed with a password. The
    // setting takes the password in the encrypted form that velmora_encryptPassword returns as a
    // string to be released with free.
    int status = -1;
    const std::string out = zpdfRun("(cd " + std::string(folder()) +
                                        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem"
                                        " -days 30 -subj /CN=Velmora-Test"
                                        " && openssl pkcs12 -export -inkey key.pem -in cert.pem -out test.p12"
                                        " -passout pass:secret)",
                                    &status);
    ASSERT_EQ(0, status) << out;
    char plain[] = "secret";
    char* encrypted = velmora_encryptPassword(plain);
    ASSERT_NE(nullptr, encrypted);
    std::string hex = encrypted;
    free(encrypted);
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"Sign", "on"},
                                                  {"SignCertificateFile", path("test.p12")},
                                                  {"SignPassword", hex},
                                                  {"SignName", "Velmora Test"}}))
        << errors();
    // This line of pdfsig speaks of the signature over the bytes of the file. What it says of the
    // certificate, which is signed by itself, is not looked at.
    EXPECT_THAT(zpdfRun("pdfsig " + onlyPdf()), HasSubstr("Signature is Valid."));
}

// ---- the engine on pages built here

class PdfEngineTest : public vmrTempDirTest
{
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }

    // Puts the output in memory and leaves it uncompressed so that tests can search the operators,
    // and turns colour on. Tests of grey output or of rendered pages change these settings for
    // themselves.
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        ini()->setMemoryOutputStream(true);
        ini()->setPDFCompression(false);
        ini()->setAttribute("DevTest", "on", false);
        ini()->setAttribute("Color", "on", false);
    }

    // What a test says about a page. A negative rotation means that the page sets none, which is
    // not the same as 0: the page rotation setting applies only where none was set.
    struct PageShape {
        long width;
        long height;
        unsigned short resolution;
        int rotation;
        // An RGB background when not 0.
        uint32_t background = 0;
    };

    static std::unique_ptr<zorPtocaPage> makePage(const PageShape& shape)
    {
        auto page = std::make_unique<zorPtocaPage>();
        page->setWidth(shape.width);
        page->setHeight(shape.height);
        page->setResolution(shape.resolution);
        if (shape.rotation >= 0)
            page->setRotation(shape.rotation);
        // Zero stands for no background, so a black one cannot be asked for through this shape.
        if (shape.background != 0)
            page->setBackgroundColor(zorGraphicObject::COLOR_SPACE_RGB, shape.background);
        return page;
    }

    // Writes one page per shape through the engine; draw runs on each open
    // page. The PDF's bytes.
    std::string write(zorPDFVisitor& engine, const std::vector<PageShape>& pages,
                      const std::function<void(zorPDFVisitor&, int)>& draw = {}, zorDocument* document = nullptr)
    {
        zorDocument own("DOC", zorDocument::DOC_AFP);
        EXPECT_EQ(1, engine.initializeDoc(document != nullptr ? document : &own));
        for (size_t i = 0; i < pages.size(); ++i) {
            // Each page is gone at the end of its turn, after it has been finalized. Callers that
            // need something of a page must take it in draw.
            std::unique_ptr<zorPtocaPage> page = makePage(pages[i]);
            engine.initializePage(page.get());
            if (draw)
                draw(engine, static_cast<int>(i));
            engine.finalizePage();
        }
        engine.finalizeDoc();
        engine.cleanup();
        // Length and buffer are read after cleanup, when the document is complete. The buffer is
        // then owned here; a missing one gives an empty string.
        long length = engine.getOutputBufferLength();
        std::unique_ptr<char[]> bytes(engine.getOutputBuffer());
        return bytes ? std::string(bytes.get(), static_cast<size_t>(length)) : std::string();
    }

    // A new engine for each call, so colour, font and text state of one call cannot suppress
    // operators in the next. The page has its own rotation of 0.
    std::string writeOne(const std::function<void(zorPDFVisitor&, int)>& draw)
    {
        zorPDFVisitor engine;
        return write(engine, {{A4_WIDTH, A4_HEIGHT, 240, 0}}, draw);
    }

    // Colour, blend and grey operators of the page contents, in order.
    static std::vector<std::string> paintOperators(const std::string& pdf)
    {
        std::vector<std::string> ops;
        // The line end after an operator is only looked at and not consumed, since it is also the
        // line end that must stand before the next operator. Otherwise every second one of a run
        // of colour lines would be lost.
        static const std::regex op(R"((?:^|\n)((?:[-0-9.]+ )+(?:rg|RG|g|G|k|K)|/GS\d+ gs)(?=\n))");
        for (std::sregex_iterator it(pdf.begin(), pdf.end(), op), end; it != end; ++it)
            ops.push_back((*it)[1]);
        return ops;
    }
};

// Red is the low byte of an RGB value and blue the high one, so 0x0000FF is red. A highlight
// colour of 20 percent moves towards white: blue at 0.2 leaves 1 - 0.2 = 0.8 in red and green.
// Percentages of 0 or above 100 give the full colour. With colour off the result is one grey
// value, where no ink is 1 and full black ink 0.
TEST_F(PdfEngineTest, ColoursBecomeRgbCmykOrGreyOperators)
{
    const auto R = zorGraphicObject::COLOR_SPACE_RGB;
    const auto C = zorGraphicObject::COLOR_SPACE_CMYK;
    const auto H = zorGraphicObject::COLOR_SPACE_HIGHLIGHT;
    struct Case {
        zorGraphicObject::zorColorSpace space;
        unsigned long value;
        unsigned char percentage;
        bool color;
        const char* op;
    } cases[] = {
        {H, 0xFF0000, 20, true, "0.8000 0.8000 1.0000 rg"},
        {H, 0xFF0000, 101, true, "0.0000 0.0000 1.0000 rg"},
        {H, 0xFF0000, 0, true, "0.0000 0.0000 1.0000 rg"},
        {R, 0x0000FF, 0, true, "1.0000 0.0000 0.0000 rg"},
        {zorGraphicObject::COLOR_SPACE_YCBCR, 0x00FF00, 0, true, "0.0000 1.0000 0.0000 rg"},
        {C, 0xFF000000, 0, true, "1.0000 0.0000 0.0000 0.0000 k"},
        {C, 0, 0, false, "1.0000 g"},
        {C, 0xFF, 0, false, "0.0000 g"},
        {R, 0xFFFFFF, 0, false, "1.0000 g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        ini()->setAttribute("Color", c.color ? "on" : "off", false);
        // Each case is a document of its own, so its single operator is all that the page
        // contains.
        const std::string pdf = writeOne([&](zorPDFVisitor& e, int) { e.setZPDFColor(c.space, c.value, 1, c.percentage, 0); });
        EXPECT_THAT(paintOperators(pdf), ::testing::ElementsAre(c.op));
    }
}

// The second red adds nothing. The invisible line changes the stroke colour alone. The reset
// writes black for filling and stroking, so the black object after it is silent, and red has to be
// written in full again because the reset replaced it.
TEST_F(PdfEngineTest, ObjectColoursAreWrittenOnlyWhenTheyChange)
{
    zorLineObject red, invisible, black;
    red.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    red.setForeColor(0x0000FF);
    invisible.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    invisible.setForeColor(0x0000FF);
    // The colour set on this object is red as well; what must show is the white its line type
    // calls for.
    invisible.setLineType(static_cast<LineType>(8));
    black.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    black.setForeColor(0);
    const std::string pdf = writeOne([&](zorPDFVisitor& e, int) {
        e.setZPDFColor(&red);
        e.setZPDFColor(&red);
        // An invisible line strokes in the colour of medium (white).
        e.setZPDFColor(&invisible);
        e.resetZPDFColor();
        e.setZPDFColor(&black);
        e.setZPDFColor(&red);
    });
    EXPECT_THAT(paintOperators(pdf),
                ::testing::ElementsAre("1.0000 0.0000 0.0000 RG", "1.0000 0.0000 0.0000 rg", "1.0000 1.0000 1.0000 RG",
                                       "0.0000 0.0000 0.0000 rg", "0.0000 0.0000 0.0000 RG", "1.0000 0.0000 0.0000 RG",
                                       "1.0000 0.0000 0.0000 rg"));
}

// A colour counts as light when none of its parts falls below the limit of 200. 0xDCDCDC has 220
// in all three; 0xFAFA64 has 100 in red and so needs Multiply. Blend modes are written on a change
// only, and before the colour they apply to. The closing switch to Normal belongs to the end of
// the page.
TEST_F(PdfEngineTest, TransparentOutputSwitchesBlendModesByTheLightColourLimit)
{
    ini()->setAttribute("PKEY", "Transparent", false);
    ini()->setLightColorLimit(200, 200, 200);
    const auto R = zorGraphicObject::COLOR_SPACE_RGB;
    zorPDFVisitor engine;
    const std::string pdf = write(engine, {{A4_WIDTH, A4_HEIGHT, 240, 0}}, [&](zorPDFVisitor& e, int) {
        e.setZPDFColor(R, 0xDCDCDC, 1, 0, 0); // light: back to Normal
        e.setZPDFColor(R, 0xFAFA64, 1, 0, 0); // 100, 250, 250: Multiply
        e.setZPDFColor(R, 0xDCDCDC, 1, 0, 0); // Normal
        e.setZPDFColor(R, 0xF0F0F0, 1, 0, 0); // light again: no change
    });
    // GS0 is Multiply (the page starts in it), GS1 Normal.
    EXPECT_THAT(paintOperators(pdf),
                ::testing::ElementsAre("/GS0 gs", "/GS1 gs", "0.8627 0.8627 0.8627 rg", "/GS0 gs",
                                       "0.3922 0.9804 0.9804 rg", "/GS1 gs", "0.8627 0.8627 0.8627 rg",
                                       "0.9412 0.9412 0.9412 rg", "/GS1 gs"));
    EXPECT_THAT(pdf, HasSubstr("/BM /Multiply"));
}

// "landscape" and "portrait" turn only pages of the other shape, by 270 and 90 degrees, while a
// plain angle turns every page without its own rotation. The last case has its own 90, which wins
// over the setting.
TEST_F(PdfEngineTest, PageRotationAppliesOnlyToPagesWithoutOwnRotation)
{
    struct Case {
        const char* setting;
        int value;
        PageShape page;
        const char* rotate;
    } cases[] = {
        {"landscape", 363, {A4_WIDTH, A4_HEIGHT, 240, -1}, "/Rotate 270"},
        {"landscape", 363, {A4_HEIGHT, A4_WIDTH, 240, -1}, "/Rotate 0"},
        {"portrait", 362, {A4_HEIGHT, A4_WIDTH, 240, -1}, "/Rotate 90"},
        {"portrait", 362, {A4_WIDTH, A4_HEIGHT, 240, -1}, "/Rotate 0"},
        {"180", 180, {A4_WIDTH, A4_HEIGHT, 240, -1}, "/Rotate 180"},
        {"landscape", 363, {A4_WIDTH, A4_HEIGHT, 240, 90}, "/Rotate 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.rotate);
        ini()->setPageRotation(c.setting);
        // The two names are kept as numbers beyond any angle, 363 and 362, and the angle follows
        // for each page from its shape.
        ASSERT_EQ(c.value, static_cast<int>(ini()->getPageRotation()));
        zorPDFVisitor engine;
        EXPECT_THAT(write(engine, {c.page}), HasSubstr(c.rotate));
    }
}

// Which domain serves a page is told by what it maps (the page's units) and
// by a mark each page leaves on it: a page that finds the mark of the page
// before got that page's domain, a new domain starts unmarked. Addresses
// tell nothing here: a freed domain's memory may come back as the next one.
TEST_F(PdfEngineTest, APlotDomainServesPagesUntilTheResolutionChanges)
{
    // Values are copied out while the page is open, because the domain may be released before the
    // checks run.
    struct Served {
        float xMax, yMax; // the page's extent in its units
        int markFound;    // 0 for a new domain, else the page that marked it, from 1
    };
    zorPDFVisitor engine;
    std::vector<Served> served;
    const std::string pdf =
        write(engine, {{A4_WIDTH, A4_HEIGHT, 240, 0}, {2480, 3508, 300, 0}, {2480, 3508, 300, 0}},
              [&](zorPDFVisitor& e, int page) {
                  _zpdf_domain* domain = e.getPlotDomain();
                  ASSERT_NE(nullptr, domain);
                  // The mark is read before the page leaves its own, or each page would find its
                  // own number. Marks start at 1, so that 0 can stand for a new domain.
                  served.push_back({domain->xMax, domain->yMax, domain->reserved});
                  domain->reserved = page + 1;
              });
    // A failed assertion inside the lambda leaves the lambda only, not the test. This count makes
    // sure that all three pages were recorded before they are indexed.
    ASSERT_EQ(3u, served.size());
    EXPECT_EQ(0, served[0].markFound);
    EXPECT_EQ(static_cast<float>(A4_WIDTH), served[0].xMax);
    EXPECT_EQ(static_cast<float>(A4_HEIGHT), served[0].yMax);
    // The new resolution gets a new domain over the page's own units ...
    EXPECT_EQ(0, served[1].markFound);
    EXPECT_EQ(2480.0f, served[1].xMax);
    EXPECT_EQ(3508.0f, served[1].yMax);
    // ... which the next page at that resolution keeps.
    EXPECT_EQ(2, served[2].markFound);
    EXPECT_EQ(2480.0f, served[2].xMax);
    // Both sizes come out as A4 in points.
    EXPECT_EQ(3, zpdfCount(pdf, "/MediaBox [0 0 595.19"));
}

TEST_F(PdfEngineTest, BackgroundWatermarkAndComments)
{
    // Given without values: the default mark.
    ini()->setAttribute("Watermark", nullptr, false);
    ini()->setAttribute("PDFDocLimits", "200", false);
    zorDocument document("DOC", zorDocument::DOC_AFP);
    // This page is never drawn. It only lends its comments to the call with a page number beyond
    // the limit, so their absence from the PDF shows that the refusal worked.
    zorPtocaPage commented;
    for (const char* text : {"first", "second", "third"}) {
        // Document and page get separate comment objects of the same text. "%first" must then
        // stand in the file once, from the document.
        document.addComment(new de::tovi::ips::metainfo::Comment(text));
        commented.addComment(new de::tovi::ips::metainfo::Comment(text));
    }
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    vmrOpenLog(path("engine.log"), "PDFINFO");
    zorPDFVisitor engine;
    const std::string pdf = write(
        engine, {{A4_WIDTH, A4_HEIGHT, 240, 0, 0x0000FF}},
        [&](zorPDFVisitor& e, int) {
            e.writeWatermark();
            // A page beyond the document's limits (20,000 pages from the
            // set limit of 200) refuses the first comment: the others are
            // not tried.
            e.addPageComments(e.getPDFDoc(), &commented, 1000000);
        },
        &document);
    // The log is closed before it is read, so that the lines are in the file.
    log->close();
    EXPECT_THAT(pdf, HasSubstr("%first\n%second\n%third\n"));
    EXPECT_EQ(1, zpdfCount(pdf, "%first"));
    const std::string logged = vmrReadFile(path("engine.log"));
    EXPECT_THAT(logged, HasSubstr("Error! Unable to add page comment (first), rc=-3"));
    EXPECT_THAT(logged, Not(HasSubstr("(second)")));
    // The background fills the page in units: 1984 by 2806 at 240 per inch.
    EXPECT_THAT(pdf, HasSubstr("q\n0.000 0.000 595.200 841.800 re\n"));
    EXPECT_THAT(pdf, HasSubstr("/F1 60.000 Tf\n"));
    EXPECT_THAT(pdf, HasSubstr("(Confidential) Tj\n"));
    // In order: the background in red, the blend mode of the watermark, its default colour for
    // filling and stroking (189, 219 and 231 divided by 255), black restored for both, and the
    // normal blend mode again. What is drawn after the watermark thus starts from black and
    // Normal.
    EXPECT_THAT(paintOperators(pdf),
                ::testing::ElementsAre("1.0000 0.0000 0.0000 rg", "/GS0 gs", "0.7412 0.8588 0.9059 rg", "0.7412 0.8588 0.9059 RG",
                                       "0.0000 0.0000 0.0000 rg", "0.0000 0.0000 0.0000 RG", "/GS1 gs"));
}

TEST_F(PdfEngineTest, AttachmentsOfTheSettingsAndOfTheDocumentAreEmbedded)
{
    ASSERT_TRUE(vmrWriteFile(path("notes.txt"), {'n', 'o', 't', 'e', 's'}));
    ASSERT_TRUE(vmrWriteFile(path("data.csv"), {'1', ',', '2'}));
    zorPDFOutConfig* config = ini()->getPDFOutConfig();
    // The second entry has no file name and is dropped; the count of two file specifications below
    // consists of notes.txt and the document's own data.csv.
    config->setAttachments(("[{filename:\"" + path("notes.txt") + "\", desc:\"Notes\", relation:\"Data\"}, "
                            "{desc:\"no file\"}]")
                               .c_str());
    ASSERT_TRUE(config->processAttachments());
    zorDocument document("DOC", zorDocument::DOC_AFP);
    document.addAttachment(path("data.csv").c_str(), nullptr, "other", "text/csv");
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    vmrOpenLog(path("engine.log"), "PDFINFO");
    zorPDFVisitor engine;
    const std::string pdf = write(
        engine, {{A4_WIDTH, A4_HEIGHT, 240, 0}}, [&](zorPDFVisitor& e, int) { e.writeAttachments(&document); },
        &document);
    log->close();
    EXPECT_THAT(pdf, HasSubstr("/F (notes.txt) /UF (notes.txt) /Desc (Notes)"));
    // The document's attachment has no description, so the embedded file entry follows the name
    // directly. In the log the missing description reads "null".
    EXPECT_THAT(pdf, HasSubstr("/F (data.csv) /UF (data.csv) /EF"));
    EXPECT_EQ(2, zpdfCount(pdf, "<</Type /Filespec"));
    const std::string logged = vmrReadFile(path("engine.log"));
    EXPECT_THAT(logged, HasSubstr("==>ATT Filename=" + path("notes.txt") + " Description=Notes"));
    EXPECT_THAT(logged, HasSubstr("==>ATT Filename=" + path("data.csv") + " Description=null"));
    // Without a library document there is nothing to attach to.
    EXPECT_EQ(-1, engine.addDocumentAttachments(engine.getPDFDoc(), ini()));
}

// A document's own attachment makes a PDF/A file part 3 as one of the
// settings does.
TEST_F(PdfEngineTest, ADocumentsOwnAttachmentRaisesPdfAToPartThree)
{
    ASSERT_TRUE(vmrWriteFile(path("data.csv"), {'1', ',', '2'}));
    zorDocument document("DOC", zorDocument::DOC_AFP);
    document.addAttachment(path("data.csv").c_str(), nullptr, "Data", "text/csv");
    zorPDFAVisitor engine;
    const std::string pdf = write(
        engine, {{A4_WIDTH, A4_HEIGHT, 240, 0}}, [&](zorPDFVisitor& e, int) { e.writeAttachments(&document); },
        &document);
    // The part number stands in the metadata, which pdfinfo reads from a file, so the buffer is
    // written out first.
    ASSERT_TRUE(vmrWriteFile(path("own.pdf"), vmrBytes(pdf.begin(), pdf.end())));
    EXPECT_THAT(zpdfRun("pdfinfo -meta " + path("own.pdf")), HasSubstr("<pdfaid:part>3</pdfaid:part>"));
    EXPECT_EQ(1, zpdfCount(pdf, "<</Type /Filespec"));
}

// The handler returns level -99 to the library and keeps the text. The next checked call throws
// it, together with the name of that call, as a char pointer. Throwing uses the text up, so the
// call after it passes. The pending text belongs to the class and not to an engine object.
TEST_F(PdfEngineTest, OutOfMemoryTextIsThrownOnce)
{
    zorPDFVisitor engine;
    EXPECT_EQ(-99, reportToEngine(-99, "No %s", "memory"));
    try {
        zorPDFVisitor::checkLibraryCall("test()->zpdf_open()");
        ADD_FAILURE() << "nothing thrown";
    } catch (char* text) {
        EXPECT_THAT(std::string(text), HasSubstr("Msg: No memory.\n\nFunction Name : test()->zpdf_open()"));
    }
    EXPECT_NO_THROW(zorPDFVisitor::checkLibraryCall("test()->zpdf_init()"));
}

// A name is built even when the output goes to memory, and another program may own a file of that
// name. Cleaning up after an error must not delete it, since this run never wrote it.
TEST_F(PdfEngineTest, AnAbortedMemoryRunLeavesAFileOfTheBuiltNameAlone)
{
    ini()->setOutputFilePath((std::string(dir) + "/").c_str());
    zorPDFVisitor engine;
    zorDocument document("DOC", zorDocument::DOC_AFP);
    ASSERT_EQ(1, engine.initializeDoc(&document));
    ASSERT_NE(nullptr, engine.getOutputFileName());
    const std::string name = engine.getOutputFileName();
    {
        std::ofstream other(name);
        other << "another run's file";
    }
    // Marks the run as failed, the state in which cleanup has output to discard.
    engine.setExceptionProcess(true);
    engine.cleanup();
    EXPECT_FALSE(engine.isInitialized());
    EXPECT_EQ("another run's file", vmrReadFile(name));
}

// ---- text

// The words of each page of a PDF as pdftotext reads them, sorted: columns
// may be read in another order than FOP's, the words must be the same.
std::vector<std::vector<std::string>> wordsPerPage(const std::string& text)
{
    // Starts with one page already open, so text without any form feed is a page too.
    std::vector<std::vector<std::string>> pages(1);
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            pages.back().push_back(word);
        word.clear();
    };
    for (char c : text) {
        // A form feed ends the word as well as the page, so words never run together across pages.
        if (c == '\f') {
            flush();
            pages.emplace_back();
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            flush();
        } else {
            word += c;
        }
    }
    // The last word may end with the text and not with a blank.
    flush();
    // pdftotext closes each page with a form feed, which leaves one empty page behind the last.
    // Empty pages are cut at the end only; one in the middle stays, so page numbers keep their
    // meaning.
    while (!pages.empty() && pages.back().empty())
        pages.pop_back();
    for (auto& page : pages)
        std::sort(page.begin(), page.end());
    return pages;
}

// The characters of each page but white space, sorted.
std::vector<std::string> charactersPerPage(const std::string& text)
{
    // Joining the words before sorting removes any trace of where the gaps lay: "ab c" and "a bc"
    // both give "abc". The sort works on bytes, so a character of several bytes is taken apart, in
    // the same way in both texts that are compared.
    std::vector<std::string> pages;
    for (const std::vector<std::string>& words : wordsPerPage(text)) {
        std::string all;
        for (const std::string& w : words)
            all += w;
        std::sort(all.begin(), all.end());
        pages.push_back(all);
    }
    return pages;
}

// A font mapping definition naming the typefaces of FOP's character sets.
const char fopStatementMapping[] = "[CHARSET]\n"
                                   "C0N20080=2308,80,0\n"
                                   "C0N20090=2308,90,0\n"
                                   "C0420090=416,90,0\n"
                                   "[FGID]\n"
                                   "2308=Times,Roman,Medium,0\n"
                                   "416=Courier,Roman,Medium,0\n";

// Compares the PDF of each print file with the text of the PDF that FOP made from the same source,
// then looks at the fonts and images. The statement runs twice: without a mapping definition only
// its characters have to agree, with one its words as well.
TEST_F(PdfOutputRunTest, FopStatementsReadLikeFopsOwnPdf)
{
    struct Case {
        const char* afp;
        bool exactWords;
        std::vector<std::string> fonts;
        // A font mapping definition naming the typefaces of FOP's
        // character sets, or none.
        const char* mapping;
    } cases[] = {
        {"fop-twopages.afp", true, {"Helvetica "}, nullptr},
        {"fop-statement.afp", false, {"Helvetica-Bold ", "Times-Roman ", "Courier "}, nullptr},
        {"fop-statement.afp", true, {"Helvetica-Bold ", "Times-Roman ", "Courier "}, fopStatementMapping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.afp) + (c.mapping != nullptr ? " with mapping.def" : ""));
        for (const std::string& old : filesEnding(".pdf"))
            std::remove(old.c_str());
        std::vector<std::pair<std::string, std::string>> settings;
        if (c.mapping != nullptr) {
            ASSERT_TRUE(vmrWriteFile(path("mapping.def"), vmrBytes(c.mapping, c.mapping + std::strlen(c.mapping))));
            settings.push_back({"MappingDefFilename", path("mapping.def")});
        }
        ASSERT_EQ(0, run(sample(c.afp), settings)) << errors();
        const std::string pdf = onlyPdf();
        ASSERT_FALSE(pdf.empty());
        int status = -1;
        std::string check = zpdfRun("qpdf --check " + pdf, &status);
        EXPECT_EQ(0, status) << check;
        // The expected text lies beside the print file under the same name, with the four
        // characters ".afp" replaced.
        const std::string oracle = vmrReadFile(sample((std::string(c.afp).substr(0, std::strlen(c.afp) - 4) + ".pdf.txt").c_str()));
        const std::string ours = zpdfRun("pdftotext -q " + pdf + " -");
        if (c.exactWords) {
            EXPECT_EQ(wordsPerPage(oracle), wordsPerPage(ours));
        } else {
            // Fonts the print file does not carry are the standard faces of
            // their typefaces, measured by the AFP widths of the built-in
            // table's sets: a gap between two runs may read differently,
            // the characters of each page are the same.
            EXPECT_EQ(charactersPerPage(oracle), charactersPerPage(ours));
        }
        const std::string fonts = zpdfRun("pdffonts " + pdf);
        for (const std::string& f : c.fonts) {
            static const std::regex notEmbedded("Type 1 +[A-Za-z]+ +no ");
            std::string line;
            // The line break in front makes the name match at the start of a table row, and the
            // blank at its end keeps shorter names from matching longer ones.
            size_t at = fonts.find("\n" + f);
            ASSERT_NE(std::string::npos, at) << fonts;
            line = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
            EXPECT_TRUE(std::regex_search(line, notEmbedded)) << line;
        }
        // FOP's logo, 48 x 24 pels at 72 per inch, an IOCA image included by
        // the page scaled to fit its 189 x 95 units (240 per inch) area: it
        // fills the area's width at about 61 pels per inch on both pages. The
        // other print files carry no image.
        std::istringstream images(zpdfRun("pdfimages -list " + pdf));
        std::string row;
        int logos = 0;
        while (std::getline(images, row)) {
            std::istringstream fields(row);
            std::vector<std::string> column{std::istream_iterator<std::string>(fields),
                                            std::istream_iterator<std::string>()};
            // Skips the heading and the dashes of the table. The columns used are width and height
            // in pixels (3 and 4) and the two resolutions (12 and 13). An area 189 units wide is
            // 189 / 240 = 0.7875 inch, and 48 / 0.7875 gives the 61 expected.
            if (column.size() < 14 || !std::isdigit(static_cast<unsigned char>(column[0][0])))
                continue;
            logos++;
            EXPECT_EQ("48", column[3]) << row;
            EXPECT_EQ("24", column[4]) << row;
            EXPECT_EQ("61", column[12]) << row;
            EXPECT_EQ("61", column[13]) << row;
        }
        EXPECT_EQ(std::strcmp(c.afp, "fop-statement.afp") == 0 ? 2 : 0, logos);
    }
}

// At statement length the file stays sound and every page reads as FOP's.
TEST_F(PdfOutputRunTest, AFiveThousandPageStatementChecksCleanAndReadsLikeFops)
{
    const int pages = 5000;
    // The pages are copies of the statement's first page, so each can be compared with page one of
    // the expected text. An empty result would mean that no print file was made.
    const std::string afp = vmrRepeatFirstPage(vmrReadFile(sample("fop-statement.afp")), pages);
    ASSERT_FALSE(afp.empty());
    const std::string input = writeAfp("statement5000.afp", vmrBytes(afp.begin(), afp.end()));
    ASSERT_TRUE(vmrWriteFile(path("mapping.def"),
                             vmrBytes(fopStatementMapping, fopStatementMapping + std::strlen(fopStatementMapping))));
    ASSERT_EQ(0, run(input, {{"MappingDefFilename", path("mapping.def")}})) << errors();
    const std::string pdf = onlyPdf();
    ASSERT_FALSE(pdf.empty());
    int status = -1;
    std::string check = zpdfRun("qpdf --check " + pdf, &status);
    EXPECT_EQ(0, status) << check.substr(0, 2000);
    const std::vector<std::vector<std::string>> oracle = wordsPerPage(vmrReadFile(sample("fop-statement.pdf.txt")));
    ASSERT_FALSE(oracle.empty());
    const std::vector<std::vector<std::string>> ours = wordsPerPage(zpdfRun("pdftotext -q " + pdf + " -"));
    ASSERT_EQ((size_t)pages, ours.size());
    int differing = 0;
    // All differing pages are counted, but only the first is reported, to keep a failure of
    // thousands of pages readable.
    for (int p = 0; p < pages; p++)
        if (ours[p] != oracle[0] && differing++ == 0)
            ADD_FAILURE() << "page " << p + 1 << " reads otherwise than FOP's first page";
    EXPECT_EQ(0, differing);
}

// Family and weight are found regardless of case, and a full face name such as "Helvetica-Bold" is
// accepted as the family. Symbol has no bold face, so the buffer keeps what it held, here an empty
// string.
TEST_F(PdfEngineTest, StandardFontNamesFromTheTable)
{
    struct Case {
        const char* family;
        const char* weight;
        bool italic;
        const char* name;
    } cases[] = {
        {"Times", "BOLD", false, "Times-Bold"},       {"Symbol", "BOLD", false, ""},
        {"helvetica", "MEDIUM", true, "Helvetica-Oblique"}, {"Helvetica-Bold", "BOLD", false, "Helvetica-Bold"},
        {"Arial-BoldItalic", "BOLD", true, "Arial-BoldItalic"}, {"ZapfChancery-MediumItalic", "MEDIUM", true, "ZapfChancery-MediumItalic"},
        {"Frutiger", "BOLD", true, ""},              {"Courier", "bold", true, "Courier-BoldOblique"},
    };
    for (const Case& c : cases) {
        char out[256] = "";
        EXPECT_STREQ(c.name, zorPDFVisitor::getFontNameFromArray(out, c.family, c.weight, c.italic)) << c.family;
    }
    // A face the group lacks leaves the name as it was; an unknown family
    // empties it.
    char kept[256] = "kept";
    EXPECT_STREQ("kept", zorPDFVisitor::getFontNameFromArray(kept, "Symbol", "BOLD", false));
    EXPECT_STREQ("", zorPDFVisitor::getFontNameFromArray(kept, "Frutiger", "BOLD", false));
    // Heights are tenths of a point: 120 is 12 points. Height 0 is raised to one tenth, so the
    // size is never zero, and -1 stands for the default of 10 points.
    EXPECT_FLOAT_EQ(0.1f, zorPDFVisitor::fontSizeOf(0));
    EXPECT_FLOAT_EQ(10.0f, zorPDFVisitor::fontSizeOf(-1));
    EXPECT_FLOAT_EQ(12.0f, zorPDFVisitor::fontSizeOf(120));
}

// Adds texts and fonts to the engine tests. Positions are in units of 240 per inch, and font
// heights in tenths of a point.
class PdfTextTest : public PdfEngineTest
{
protected:
    static void textAt(zorTextObject& text, const char* chars, float x, float y)
    {
        text.setText(reinterpret_cast<const unsigned char*>(chars));
        text.setTextLen(static_cast<unsigned short>(std::strlen(chars)));
        text.setUnitsPerInch(240);
        text.setAbsoluteXPos(x);
        text.setAbsoluteYPos(y);
    }
    // A font of the name and attributes with an empty record for all code
    // pages.
    static tagCODEPAGE_USEDCHAR* fontOf(zorAFPFont& font, const char* name, bool bold, bool italic, int height)
    {
        font.setAfpFontName(name);
        font.setCharacterSetName("C0TEST01");
        font.setBold(bold);
        font.setItalic(italic);
        font.setHeight(height);
        // The font takes the record, and the engine notes in it which kind of font it chose and
        // under what name. The pointer returned lets a test read that after writing, as long as
        // the font exists.
        auto* record = new tagCODEPAGE_USEDCHAR();
        std::snprintf(record->codePageName, sizeof record->codePageName, "ALLCDEPG");
        font.addCodePageUsedChar(record);
        return record;
    }
    static int count(const std::string& pdf, const std::string& what)
    {
        int n = 0;
        for (size_t at = pdf.find(what); at != std::string::npos; at = pdf.find(what, at + 1))
            ++n;
        return n;
    }
};

// Font and size must be set once for both texts, and the second text stays in the text object that
// the first one opened. Two BT operators would mean that the engine closed it in between.
TEST_F(PdfTextTest, TextWithoutFontIsHelveticaAtTenPointsSetOnce)
{
    zorTextObject first, second;
    textAt(first, "Hello", 240, 240);
    textAt(second, "world", 480, 240);
    const std::string pdf = writeOne([&](zorPDFVisitor& e, int) {
        e.writeTextObject(&first);
        e.writeTextObject(&second);
    });
    EXPECT_EQ(1, count(pdf, " 10.000 Tf\n"));
    // The name is counted with a line end or a slash behind it, so that Helvetica-Bold and other
    // faces are left out.
    EXPECT_EQ(1, count(pdf, "/BaseFont /Helvetica\n") + count(pdf, "/BaseFont /Helvetica/"));
    // The second run goes on in the first one's text object.
    EXPECT_EQ(1, count(pdf, "BT\n"));
    EXPECT_EQ(1, count(pdf, "ET\n"));
    EXPECT_THAT(pdf, HasSubstr("(Hello) Tj"));
    EXPECT_THAT(pdf, HasSubstr("(world) Tj"));
}

// A name found in the table of standard fonts gives kind 3. For any other name the bold and italic
// attributes choose among the Helvetica faces, which gives kind 1. Both are used by reference, so
// no font file may appear in the PDF.
TEST_F(PdfTextTest, FontsByNameElseTheHelveticaFaceOfTheirAttributes)
{
    struct Case {
        const char* name;
        bool bold;
        bool italic;
        int kind;
        const char* base;
    } cases[] = {
        {"Times", true, false, 3, "Times-Bold"},
        {"Frutiger", true, true, 1, "Helvetica-BoldOblique"},
        {"Courier", false, false, 3, "Courier"},
        {"Unknown", false, false, 1, "Helvetica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zorAFPFont font;
        tagCODEPAGE_USEDCHAR* record = fontOf(font, c.name, c.bold, c.italic, 120);
        zorTextObject text;
        textAt(text, "Text", 240, 240);
        text.setAfpFont(&font);
        const std::string pdf = writeOne([&](zorPDFVisitor& e, int) { e.writeTextObject(&text); });
        EXPECT_EQ(c.kind, record->fontKind);
        EXPECT_STREQ(c.base, record->usedFontName);
        EXPECT_EQ(1u, record->embeddingMode);
        EXPECT_THAT(pdf, HasSubstr(std::string("/BaseFont /") + c.base));
        EXPECT_THAT(pdf, HasSubstr(" 12.000 Tf\n"));
        EXPECT_THAT(pdf, Not(HasSubstr("/FontFile")));
    }
}

// An increment of 20 units at 240 per inch is 20 x 72 / 240 = 6 points. 65535 and 0 both mean that
// nothing was set. The spacing is put back to 0 before the text object ends, since it would
// otherwise go on into later text.
TEST_F(PdfTextTest, CharacterSpacingOnlyForSetIncrements)
{
    struct Case {
        float increment;
        const char* spacing;
    } cases[] = {{65535, nullptr}, {0, nullptr}, {20, "6.000 Tc"}};
    for (const Case& c : cases) {
        zorTextObject text;
        textAt(text, "Spaced", 240, 240);
        text.setInterCharacterIncrement(c.increment);
        const std::string pdf = writeOne([&](zorPDFVisitor& e, int) { e.writeTextObject(&text); });
        if (c.spacing == nullptr) {
            EXPECT_THAT(pdf, Not(HasSubstr(" Tc\n"))) << c.increment;
        } else {
            EXPECT_THAT(pdf, HasSubstr(c.spacing));
            EXPECT_THAT(pdf, HasSubstr("0.000 Tc\nET"));
        }
    }
}

// The blanks of a text with a variable space are runs of their own,
// scaled to the space's advance; the letters between keep the scaling they
// are shown with (a page's or the font's mapping's), each run placed after
// the letters before at their scaled width.
TEST_F(PdfTextTest, VariableSpacesWidenTheSpaceRunsByScaling)
{
    // A blank of 12 units at 1440 a inch is 0.6 points: 24 % of Courier's.
    const struct {
        // Worked for a scaling of 100: A is 2.5 points wide, so the blanks start at 2.5; two of
        // 0.6 points put B at 3.7, its end at 6.2, and one more blank puts C at 6.8. At 50 the
        // letters take 1.25 points, but the blanks keep their 0.6.
        float scaling;   // of the letters
        float spacing;   // of the letters, in points: none between blanks
        std::vector<std::string> shown;
        std::vector<float> at; // each run's place after the first's, in points
    } cases[] = {
        {100, 0, {"(A)", "24.00", "(  )", "100.00", "(B)", "24.00", "( )", "100.00", "(C)"}, {0, 2.5f, 3.7f, 6.2f, 6.8f}},
        {50, 0, {"(A)", "24.00", "(  )", "50.00", "(B)", "24.00", "( )", "50.00", "(C)"}, {0, 1.25f, 2.45f, 3.7f, 4.3f}},
        {100, 1, {"(A)", "24.00", "(  )", "100.00", "(B)", "24.00", "( )", "100.00", "(C)"}, {0, 2.5f, 3.7f, 6.2f, 6.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scaling) + " " + std::to_string(c.spacing));
        zorAFPFont font;
        fontOf(font, "Courier", false, false, 100);
        zorTextObject text;
        textAt(text, "A  B C", 240, 240);
        text.setUnitsPerInch(1440);
        text.setVariableSpaceIncrement(12);
        text.setAfpFont(&font);
        const std::string pdf = writeOne([&](zorPDFVisitor& e, int) {
            // The method called below shows text within an open text object and relies on the font
            // and scaling set before it, so the test prepares these through the library itself.
            zpdf_beginText(e.getPDFDoc(), 0);
            // Courier's space is 0.6 em: 2.5 points at 25/6 points.
            zpdf_setFont(e.getPDFDoc(), "Courier", "WinAnsiEncoding", 0, 0, 0, 25.0f / 6, nullptr, nullptr);
            if (c.scaling != 100)
                zpdf_setHorizontalScaling(e.getPDFDoc(), c.scaling);
            if (c.spacing != 0)
                zpdf_setCharacterSpacing(e.getPDFDoc(), c.spacing);
            e.writeVSpaceTextUsingAFPFont(&text, &font, "A  B C", 6, ' ');
            zpdf_endText(e.getPDFDoc());
        });
        // Either a shown text with the x position of its matrix, or a change of horizontal
        // scaling. Their order in the list shows that the scaling is narrowed before each run of
        // blanks and restored after it.
        static const std::regex shows(R"(([-0-9.]+) [-0-9.]+ Tm\n\(([^)]*)\) Tj\n|([0-9.]+) Tz\n)");
        std::vector<std::string> seen;
        std::vector<float> at;
        for (std::sregex_iterator it(pdf.begin(), pdf.end(), shows), end; it != end; ++it) {
            if ((*it)[3].matched) {
                if (!seen.empty()) // the letters' own scaling, set before the text
                    seen.push_back((*it)[3].str());
                continue;
            }
            seen.push_back("(" + (*it)[2].str() + ")");
            at.push_back(std::stof((*it)[1].str()));
        }
        EXPECT_EQ(c.shown, seen) << pdf;
        ASSERT_EQ(c.at.size(), at.size()) << pdf;
        // Places are compared relative to the first run, so the start position of the text does
        // not matter.
        for (size_t k = 0; k < at.size(); ++k)
            EXPECT_NEAR(c.at[k], at[k] - at[0], 0.01) << k;
    }
}

TEST_F(PdfTextTest, UnderscoreAndUpsideDownCharacters)
{
    zorAFPFont font;
    fontOf(font, "Helvetica", false, false, 100);
    zorTextObject underscored;
    textAt(underscored, "Line", 240, 480);
    underscored.setAfpFont(&font);
    underscored.setUnderScore(true);
    std::string pdf = writeOne([&](zorPDFVisitor& e, int) { e.writeTextObject(&underscored); });
    // 0.5 point wide, 2.5 units (0.75 point) below the baseline plus half its
    // width: 1 point.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex(R"(([-0-9.]+) ([-0-9.]+) Tm\n\(Line\) Tj)"))) << pdf;
    const float baseline = std::stof(m[2]);
    std::smatch line;
    ASSERT_TRUE(std::regex_search(pdf, line, std::regex(R"(0\.5000 w\n(?:[^\n]*\n)*?([-0-9.]+) ([-0-9.]+) m\n([-0-9.]+) ([-0-9.]+) l\n)"))) << pdf;
    EXPECT_NEAR(1.0, std::fabs(std::stof(line[2]) - baseline), 0.01);
    // Both ends have the same height: the rule runs parallel to the baseline.
    EXPECT_EQ(line[2], line[4]);

    zorTextObject turned;
    textAt(turned, "AB", 240, 480);
    turned.setAfpFont(&font);
    turned.setCharRotation(180);
    turned.setIAxisRot(180);
    pdf = writeOne([&](zorPDFVisitor& e, int) { e.writeTextObject(&turned); });
    EXPECT_THAT(pdf, HasSubstr("(A) Tj"));
    EXPECT_THAT(pdf, HasSubstr("(B) Tj"));
    EXPECT_THAT(pdf, Not(HasSubstr("(AB) Tj")));
    static const std::regex halfTurn(R"(-1\.0000 -?0\.0000 -?0\.0000 -1\.0000 -?0\.0000 -?0\.0000 cm)");
    // A matrix for a half turn stands before each of the two characters, so two of them are
    // counted.
    EXPECT_EQ(2, std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), halfTurn), std::sregex_iterator())) << pdf;
}

TEST_F(PdfTextTest, SubstituteFontFilesByReferenceOrEmbedded)
{
    ini()->setExtFontDir((std::string(dir) + "/").c_str());
    const std::string fonts = std::string(VMR_TEST_DATA_DIR) + "/fonts/";
    // The PFM/PFB pair of TeX Gyre Heros under a name of its own.
    const std::pair<const char*, const char*> files[] = {
        {"DejaVuSans-os2v3.ttf", "DejaVuSans-os2v3.ttf"}, {"qhvr.pfm", "Heros.pfm"}, {"qhvr.pfb", "Heros.pfb"}};
    // The copies give the files the names that the fonts of the cases ask for. The PFM and the PFB
    // must keep the same base name to be found as a pair.
    for (const auto& f : files) {
        const std::string bytes = vmrReadFile(fonts + f.first);
        ASSERT_TRUE(vmrWriteFile(path(f.second), vmrBytes(bytes.begin(), bytes.end())));
    }
    struct Case {
        const char* name;
        bool bold;
        // The mode decides what may be searched: 1 refers to a font, 2 embeds it. In both modes a
        // Type 1 pair found on disk gives kind 6 and a TrueType file kind 7, and kind 3 is left
        // for the standard fonts.
        int mode;
        int kind;
        const char* pdffonts;
        std::vector<const char*> inFile;
    } cases[] = {
        // A standard font by reference: no file searched, no descriptor.
        {"Times", true, 1, 3, "Times-Bold +Type 1 +WinAnsi +no", {}},
        // Embedding searches the files; without them the standard font.
        {"Times", true, 2, 3, "Times-Bold +Type 1 +WinAnsi +no", {}},
        // A Type 1 pair: embedded in mode 2, by reference in mode 1.
        {"Heros", false, 2, 6, "TeXGyreHeros-Regular +Type 1 +WinAnsi +yes", {"/FontFile "}},
        {"Heros", false, 1, 6, "TeXGyreHeros-Regular +Type 1 +WinAnsi +no", {"/FontDescriptor"}},
        // OS/2 version 3: the x-height is not read.
        {"DejaVuSans-os2v3", false, 2, 7, "DejaVuSans +TrueType +WinAnsi +yes",
         {"/FontFile2 ", "/CapHeight 0\n", "/XHeight 0\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(c.mode));
        zorAFPFont font;
        tagCODEPAGE_USEDCHAR* record = fontOf(font, c.name, c.bold, false, 100);
        zorTextObject text;
        textAt(text, "Substitute", 240, 240);
        text.setAfpFont(&font);
        const std::string pdf = writeOne([&](zorPDFVisitor& e, int) { e.writeTextUsingSub(&text, c.mode); });
        EXPECT_EQ(c.kind, record->fontKind);
        ASSERT_TRUE(vmrWriteFile(path("out.pdf"), vmrBytes(pdf.begin(), pdf.end())));
        EXPECT_TRUE(std::regex_search(zpdfRun("pdffonts " + path("out.pdf")), std::regex(c.pdffonts)))
            << zpdfRun("pdffonts " + path("out.pdf"));
        // Only the first line is compared, without its line end. It proves that the encoding of
        // the chosen font still gives back the text.
        EXPECT_EQ("Substitute", zpdfRun("pdftotext -q " + path("out.pdf") + " - | head -1 | tr -d '\\n'"));
        for (const char* part : c.inFile)
            EXPECT_THAT(pdf, HasSubstr(part));
        if (c.kind == 3)
            EXPECT_THAT(pdf, Not(HasSubstr("/FontDescriptor")));
    }
}

// The font program comes from an object container, either as a file on disk or as bytes in memory;
// both must be embedded. A container of another type, or none at all, falls back to Helvetica by
// reference and still shows the text.
TEST_F(PdfTextTest, DataObjectFontsEmbedTheTrueTypeTheyCarryElseHelvetica)
{
    const std::string file = std::string(VMR_TEST_DATA_DIR) + "/fonts/DejaVuSans-subset.ttf";
    const std::string program = vmrReadFile(file);
    struct Case {
        const char* what;
        int objectType; // -1: no container object
        bool onDisk;
        const char* pdffonts;
    } cases[] = {
        {"file", 23, true, "DejaVuSans +TrueType +WinAnsi +yes"},
        {"memory", 23, false, "DejaVuSans +TrueType +WinAnsi +yes"},
        {"not a font", 5, true, "Helvetica +Type 1 +WinAnsi +no"},
        {"no object", -1, true, "Helvetica +Type 1 +WinAnsi +no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorResObjectContainer data("TTFONE");
        if (c.objectType >= 0) {
            auto* object = new zorContainerObject();
            object->setObjectType(c.objectType);
            if (c.onDisk) {
                object->setFileName(file.c_str());
            } else {
                // The container gets an array of its own, because the string that holds the
                // program stays with the test.
                auto* bytes = new unsigned char[program.size()];
                std::memcpy(bytes, program.data(), program.size());
                object->setData(bytes, static_cast<int64_t>(program.size()));
            }
            data.addObject(object);
        }
        zorAFPFont font;
        font.setDataObject(true);
        font.setFontData(&data);
        // The typeface name of the font is the same as the name of the resource that carries the
        // program.
        font.setFontTypeFaceName("TTFONE");
        font.setHeight(120);
        auto* record = new tagCODEPAGE_USEDCHAR();
        std::snprintf(record->codePageName, sizeof record->codePageName, "ALLCDEPG");
        font.addCodePageUsedChar(record);
        zorTextObject text;
        textAt(text, "Carried", 240, 240);
        text.setAfpFont(&font);
        const std::string pdf = writeOne([&](zorPDFVisitor& e, int) { e.writeTextObject(&text); });
        ASSERT_TRUE(vmrWriteFile(path("data.pdf"), vmrBytes(pdf.begin(), pdf.end())));
        const std::string fonts = zpdfRun("pdffonts " + path("data.pdf"));
        EXPECT_TRUE(std::regex_search(fonts, std::regex(c.pdffonts))) << fonts;
        EXPECT_EQ("Carried", zpdfRun("pdftotext -q " + path("data.pdf") + " - | head -1 | tr -d '\\n'"));
        EXPECT_THAT(zpdfRun("qpdf --check " + path("data.pdf")), HasSubstr("No syntax or stream encoding errors"));
        // Only the cases with an embedded font go on to PDF/A. The same text and font are then
        // written by a second engine, so the record already filled by the first must not stand in
        // its way.
        if (c.objectType != 23)
            continue;
        // PDF/A embeds the carried font as it is.
        zorPDFAVisitor pdfa;
        const std::string archived = write(pdfa, {{A4_WIDTH, A4_HEIGHT, 240, 0}},
                                           [&](zorPDFVisitor& e, int) { e.writeTextObject(&text); });
        ASSERT_TRUE(vmrWriteFile(path("dataa.pdf"), vmrBytes(archived.begin(), archived.end())));
        const std::string archivedFonts = zpdfRun("pdffonts " + path("dataa.pdf"));
        EXPECT_TRUE(std::regex_search(archivedFonts, std::regex(c.pdffonts))) << archivedFonts;
    }
}

// The text goes in as single bytes of the Windows code page and comes back in UTF-8. The literal
// is split before the "e", as it would otherwise count as part of the escape.
TEST_F(PdfTextTest, LatinCharactersBeyondAsciiReadBack)
{
    zorAFPFont font;
    fontOf(font, "Times", false, false, 120);
    zorTextObject text;
    textAt(text, "Caf\xE9 \xFC\xDF" "e", 240, 240);
    text.setAfpFont(&font);
    const std::string pdf = writeOne([&](zorPDFVisitor& e, int) { e.writeTextObject(&text); });
    ASSERT_TRUE(vmrWriteFile(path("latin.pdf"), vmrBytes(pdf.begin(), pdf.end())));
    EXPECT_EQ("Caf\xC3\xA9 \xC3\xBC\xC3\x9F"
              "e",
              zpdfRun("pdftotext -q -enc UTF-8 " + path("latin.pdf") + " - | head -1 | tr -d '\\n'"));
}

// Values of the font tables are scaled from 2048 units per em to 1000: an x-height of 1024 gives
// the 500 returned, xMin -2048 gives -1000, and yMax 4096 gives 2000. The stem width fits 50 +
// (650 / 65) squared = 150.
TEST_F(PdfTextTest, TrueTypeDescriptorValues)
{
    zorTTFRepresentation rep;
    auto* head = new tt_head_table();
    head->unitsPerEm = 2048;
    head->xMin = -2048;
    head->yMax = 4096;
    rep.setHeadTable(head);
    auto* post = new tt_post_table();
    post->italicAngle = -12;
    rep.setPostTable(post);
    auto* os2 = new tt_os2__table();
    // At version 2 the x-height of this table is used; a table of version 3 leaves it at 0, as the
    // case with the substitute font file shows.
    os2->version = 2;
    os2->sxHeight = 1024;
    os2->usWeightClass = 650;
    rep.setOS2Table(os2);
    _zpdf_font_desc desc;
    EXPECT_FLOAT_EQ(500.0f, zorPDFVisitor::fillFontDesc(&rep, &desc));
    EXPECT_FLOAT_EQ(-12.0f, desc.italicAngle);
    EXPECT_EQ(500, desc.capHeight);
    EXPECT_EQ(-1000, desc.bbox[0]);
    EXPECT_EQ(2000, desc.bbox[3]);
    EXPECT_EQ(150, desc.stemV);
    EXPECT_EQ(-1, desc.missingWidth);
}

// A character set at 240 units per inch with "LA010000" 20 units wide and
// "LB010000" 30, used at code points 65 (A) and 67 (B) of a record; 66 is
// not used and 68 names a glyph the font lacks.
class PdfWidthTest : public PdfTextTest
{
protected:
    void SetUp() override
    {
        PdfTextTest::SetUp();
        arrange();
    }
    // Can be called again to undo what a test changed: it sets the metrics, the resolution, the
    // name and the metric flag anew. It does not touch the strict setting or the rotation of the
    // font, so a case that changes those has to come last.
    void arrange()
    {
        font.setFontMetricExist(false);
        font.setCharacterSetName("C0TEST01");
        font.setHeight(100);
        font.setFontResolution(240);
        auto* metrics = new zorAFPFontMetrics();
        auto** chars = new zorCharMetrics*[2];
        const char* names[] = {"LA010000", "LB010000"};
        for (int i = 0; i < 2; ++i) {
            auto* c = new zorAFPCharMetrics();
            c->setId(names[i]);
            c->setWidth(0, static_cast<uint16_t>(20 + 10 * i));
            chars[i] = c;
        }
        metrics->setCharMetricsArr(chars, 2);
        font.getIPFontRepresentation()->setFontMetrics(metrics);
        std::snprintf(used.codePageName, sizeof used.codePageName, "T1V10500");
        // The range includes both ends, so the width array has four entries although only three
        // codes are used.
        used.firstUsedChar = 65;
        used.lastUsedChar = 68;
        used.usedCharCount = 3;
        used.embeddingMode = 1;
        for (int j : {65, 67, 68}) {
            used.usage[j] = 1;
            // The code in the print file lies 0x80 above the one in the PDF: 65 stands for 0xC1.
            // The Unicode test fills its code page at these higher positions.
            used.afpCodePoint[j] = static_cast<unsigned char>(j + 0x80);
        }
        // These pointers lead into the metrics just given to the font, so they have to be renewed
        // whenever the metrics are. Code 68 gets none, which makes it the glyph that the font
        // lacks.
        used.charMetrics[65] = chars[0];
        used.charMetrics[67] = chars[1];
        // Releases the name of an earlier call, so that arranging twice does not leave it behind.
        delete[] used.gcgidName[68];
        used.gcgidName[68] = new char[9];
        std::snprintf(used.gcgidName[68], 9, "LZ990000");
    }
    // The array spans the codes from first to last, used or not. Entries are read as signed 16-bit
    // numbers, and no array gives an empty list.
    std::vector<int> widths() const
    {
        std::vector<int> w;
        for (int i = 0; used.widths != nullptr && i < used.lastUsedChar - used.firstUsedChar + 1; ++i)
            w.push_back(static_cast<int16_t>(used.widths[i]));
        return w;
    }
    zorAFPFont font;
    tagCODEPAGE_USEDCHAR used;
};

// An absolute width is scaled by 72000 / (resolution x size in points): 20 units at 20 points give
// 20 x 15 = 300. Relative widths are taken as they are. Code 66 is not used and gets 0.
TEST_F(PdfWidthTest, AfpMetricsScaleToGlyphSpaceOnceForEachUsedCount)
{
    struct Case {
        bool relative;
        int height;
        std::vector<int> expected;
    } cases[] = {
        // 72000 / (240 x 10 points) = 30.
        {false, 100, {600, 0, 900, 0}},
        {false, 200, {300, 0, 450, 0}},
        // Height 0 counts as one point, -1 as ten.
        {false, 0, {6000, 0, 9000, 0}},
        {false, -1, {600, 0, 900, 0}},
        {true, 100, {20, 0, 30, 0}},
    };
    zorPDFVisitor engine;
    {
        // A glyph the font lacks gets width 0 and a warning.
        vmrConsoleCapture console;
        engine.prepareWidthArray(nullptr, &font, &used);
        EXPECT_EQ("==>CS=C0TEST01, Warning! Char Metrics is not found for GCCID LZ990000.\n", console.text());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + (c.relative ? " relative" : " absolute"));
        font.setRelativeMetricUnitBase(c.relative);
        font.setHeight(c.height);
        // A count unlike the used count makes the engine build the array anew; without this line
        // the case would see the widths of the one before.
        used.widthCount = 0;
        engine.prepareWidthArray(nullptr, &font, &used);
        EXPECT_EQ(c.expected, widths());
        EXPECT_EQ(3, used.widthCount);
    }
    // Kept while the used count stays; rebuilt once it grows.
    font.setRelativeMetricUnitBase(false);
    // The font is absolute again but the count is unchanged, so the relative widths of the last
    // case must remain. Raising the used count is what brings the new scale into effect.
    engine.prepareWidthArray(nullptr, &font, &used);
    EXPECT_EQ((std::vector<int>{20, 0, 30, 0}), widths());
    used.usedCharCount = 4;
    engine.prepareWidthArray(nullptr, &font, &used);
    EXPECT_EQ(4, used.widthCount);
    EXPECT_EQ((std::vector<int>{600, 0, 900, 0}), widths());
}

// The file supplies the glyphs, but ascent, descent, cap height and box come from the AFP
// character set. Absolute values are multiplied by 30: 30 gives 900, 10 gives 300, 24 gives 720,
// and the box of 40 by 36 gives 1200 by 1080. Relative values stay, with a box of 1000 by 1000.
TEST_F(PdfWidthTest, PcFontFilesTakeTheVerticalMetricsOfTheCharacterSetTheyStandFor)
{
    auto* metrics = static_cast<zorAFPFontMetrics*>(font.getIPFontRepresentation()->getFontMetrics());
    metrics->setMaxAscender(0, 30);
    metrics->setMaxDescender(0, 10);
    metrics->setCapHeight(0, 24);
    metrics->setMaximumXBoundary(40);
    metrics->setMaximumYBoundary(36);
    std::string file = std::string(VMR_TEST_DATA_DIR) + "/fonts/DejaVuSans-os2v3.ttf";
    struct Case {
        bool relative;
        const char* ascent;
        const char* descent;
        const char* capHeight;
        const char* box;
    } cases[] = {
        // 72000 / (240 x 10 points) = 30.
        {false, "/Ascent 900\n", "/Descent 300\n", "/CapHeight 720\n", "/FontBBox [0 0 1200 1080]"},
        {true, "/Ascent 30\n", "/Descent 10\n", "/CapHeight 24\n", "/FontBBox [0 0 1000 1000]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative ? "relative" : "absolute");
        font.setRelativeMetricUnitBase(c.relative);
        // Forces the widths to be worked out again for the changed unit base.
        used.widthCount = 0;
        const std::string pdf = writeOne([&](zorPDFVisitor& e, int) {
            used.fontRep = e.parseFontFile(&file[0], ZOR_FONT_TRUETYPE, true);
            ASSERT_NE(nullptr, used.fontRep);
            used.fontKind = 7;
            std::snprintf(used.usedFontName, sizeof used.usedFontName, "DejaVuSans");
            zorTextObject text;
            textAt(text, "AC", 240, 240);
            text.setAfpFont(&font);
            // The font is set inside a text object opened by hand, which the engine must close
            // again before the page ends.
            e.beginText(0);
            e.setType1TTFontForRef(&text, &font, &used, false);
            e.endText(0);
        });
        // The font was parsed by the engine of this case, which is gone by now, so the pointer is
        // not carried into the next one.
        used.fontRep = nullptr;
        for (const char* part : {c.ascent, c.descent, c.capHeight, c.box})
            EXPECT_THAT(pdf, HasSubstr(part));
    }
}

// Each case removes one thing the width calculation needs and expects an error naming the
// character set. No width array may be left behind, since a later call could take it for a
// finished one.
TEST_F(PdfWidthTest, MissingMetricsResolutionOrFontMetricRecordRaiseE114)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {"no metrics", [&] { font.getIPFontRepresentation()->setFontMetrics(nullptr); },
         "E114: Error while setting font. CharsetName: C0TEST01 Reason: Font Metrics Object is NULL"},
        {"no resolution", [&] { font.setFontResolution(0); },
         "E114: Error while setting font. CharsetName: C0TEST01 Reason: Font Resolution is zero"},
        {"no .zfm record", [&] { font.setFontMetricExist(true); },
         "E114: Error while setting font. CharsetName: C0TEST01 Reason: Tovi font metric object is null"},
        // Strict checking asks for metrics of the font's rotation.
        {"strict, no rotation",
         [&] {
             ini()->setStrict(true);
             font.setCharRotation(90);
         },
         "E011: Character metrics missing for 90 degree rotation. CharsetName: C0TEST01."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the state first and then breaks one part of it, so that the cases do not add
        // up.
        arrange();
        c.arrange();
        zorPDFVisitor engine;
        const std::string message = vmrMessageOf(vmrThrown([&] { engine.prepareWidthArray(nullptr, &font, &used); }));
        EXPECT_THAT(message, HasSubstr(c.reason));
        EXPECT_EQ(nullptr, used.widths);
    }
    // The settings are shared by the whole program, so strict checking is switched off again.
    ini()->setStrict(false);
}

// An encoding writes a code once and then the names of the glyphs that follow it without a gap. A
// new number is needed only after a jump: 65 covers A, B and C, and 70 starts again for F.
TEST_F(PdfWidthTest, EncodingNamesTheGlyphsAndBreaksOnlyWhereCodesJump)
{
    // Used 65, 66, 67 and 70: A, B, C and F; 68 and 69 name no glyph.
    auto* metrics = font.getIPFontRepresentation()->getFontMetrics();
    const char* names[][2] = {{"LA010000", "A"}, {"LB010000", "B"}, {"LC010000", "C"}, {"LF010000", "F"},
                              {"SP010000", "space"}};
    auto** chars = new zorCharMetrics*[5];
    for (int i = 0; i < 5; ++i) {
        auto* c = new zorAFPCharMetrics();
        c->setId(names[i][0]);
        c->setPSName(names[i][1]);
        chars[i] = c;
    }
    metrics->setCharMetricsArr(chars, 5);
    used.lastUsedChar = 70;
    // Drops the names set by the fixture, including the unknown glyph at 68, before the names of
    // this test are filled in.
    for (int j : {65, 66, 67, 68, 70}) {
        delete[] used.gcgidName[j];
        used.gcgidName[j] = nullptr;
    }
    const char* gcgids[] = {"LA010000", "LB010000", "LC010000", nullptr, nullptr, "LF010000"};
    for (int j = 65; j <= 70; ++j)
        if (gcgids[j - 65] != nullptr) {
            used.gcgidName[j] = new char[9];
            std::snprintf(used.gcgidName[j], 9, "%s", gcgids[j - 65]);
        }
    zorPDFVisitor engine;
    std::unique_ptr<zorString> stream(engine.getEncodeStream(nullptr, &font, &used));
    ASSERT_NE(nullptr, stream);
    EXPECT_STREQ(" 65 /A /B /C 70 /F", stream->getValue());

    // A glyph the font lacks, without a space to stand in: no name.
    std::snprintf(used.gcgidName[66], 9, "LZ990000");
    // Code 66 now has no name, so the run breaks there and C needs its own number 67.
    stream.reset(engine.getEncodeStream(nullptr, &font, &used));
    EXPECT_STREQ(" 65 /A 67 /C 70 /F", stream->getValue());
    font.getIPFontRepresentation()->setFontMetrics(nullptr);
    EXPECT_THAT(vmrMessageOf(vmrThrown([&] { engine.getEncodeStream(nullptr, &font, &used); })),
                HasSubstr("Font Metrics Object is NULL"));
}

// The array has an entry for each code from first to last, found through the code of the print
// file: 65 leads to 0xC1 and its value 0x41. Codes without a value get -1, here 66, which is not
// used, and 68, which is not mapped. The caller deletes the array.
TEST_F(PdfWidthTest, UnicodeValuesFromTheCodePageElseNone)
{
    zorCodePage page;
    page.setName("T1TEST01");
    page.createAndInitMappingTable(256);
    // The code page maps the print file's bytes (0xC1, 0xC3 for 65, 67).
    page.setCharName(0xC1, "LA010000");
    page.getCPMapping()[0xC1]->unicode = 0x41;
    page.setCharName(0xC3, "LB010000");
    page.getCPMapping()[0xC3]->unicode = 0xE9;
    zorPDFVisitor engine;
    // Neither a Unicode code page nor a GCGID table: nothing to pass on.
    EXPECT_EQ(nullptr, engine.getUnicodeArray(&font, &page, &used));
    // This flag makes the code page count as a source of Unicode values. Until it is set, the
    // values already entered above are not used.
    page.setCPUnicode(true);
    std::unique_ptr<int[]> unicodes(engine.getUnicodeArray(&font, &page, &used));
    ASSERT_NE(nullptr, unicodes);
    EXPECT_EQ((std::vector<int>{0x41, -1, 0xE9, -1}), std::vector<int>(unicodes.get(), unicodes.get() + 4));
    // No code point with a value: no array.
    page.getCPMapping()[0xC1]->unicode = 0;
    page.getCPMapping()[0xC3]->unicode = 0;
    EXPECT_EQ(nullptr, engine.getUnicodeArray(&font, &page, &used));
}

// ---- drawing: rules, GOCA lines, figures, areas and links

// A page object placed in pixels of a 240-units page (absolute I and B).
template <class T>
void placeInPixels(T& object, float x, float y)
{
    // At 240 units per inch a unit is a pixel of the page, so test coordinates can be read as
    // pixels from the top left; the PDF counts from the bottom.
    object.setUnitsPerInch(240);
    object.setIAbsolute(true);
    object.setBAbsolute(true);
    object.setAbsolutePos(x, y);
}

// Pages of A4 at 240 pixels per inch, drawn in the page's own coordinates.
class PdfDrawingTest : public PdfEngineTest
{
protected:
    std::string drawA4(const std::function<void(zorPDFVisitor&)>& draw)
    {
        return writeOne([&](zorPDFVisitor& e, int) {
            // The coordinate system is shared and not tied to the page, so its extent has to be
            // set before the origin is placed, and the origin before anything is drawn. The scale
            // is 0.3 points for a pixel, and y becomes (2806 - y) x 0.3.
            zorCoordinateSystem* cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
            cs->setResolution(240);
            cs->setIExtent(A4_WIDTH);
            cs->setBExtent(A4_HEIGHT);
            e.setCoordinateSystemAxisOrigin();
            draw(e);
        });
    }
};

// The page contents from the first path operator on, one operator a line.
std::string drawing(const std::string& pdf)
{
    // Starts at the first stream after a page's contents entry, so that operators in other objects
    // before it are not counted. Without one the whole text is returned.
    const size_t begin = pdf.find("stream\n", pdf.find("/Contents"));
    return begin == std::string::npos ? pdf : pdf.substr(begin);
}

// The position is an edge of the rule, the stroke its middle. The wide rule starts 700 pixels
// above the bottom and is 4 thick, so it is stroked at 698 x 0.3 = 209.4. The vertical one is a
// pixel wide and moves by half of it: 50.5 x 0.3 = 15.15.
TEST_F(PdfDrawingTest, RulesAreStrokedAlongTheirCentreLine)
{
    zorLineObject rule, empty, thin;
    for (zorLineObject* r : {&rule, &empty, &thin}) {
        placeInPixels(*r, 50, A4_HEIGHT - 700);
        r->setILine(true);
    }
    rule.setLineLength(100);
    rule.setLineWidth(4);
    thin.setBLine(true);
    thin.setLineLength(100);
    const std::string pdf = drawA4([&](zorPDFVisitor& e) {
        e.writeLineObject(&rule);
        e.writeLineObject(&empty);
        e.writeLineObject(&thin);
    });
    // (50, 698) to (150, 698) in pixels at 240 per inch, 4 pixels wide.
    EXPECT_THAT(pdf, HasSubstr("1.2000 w\n15.000 209.400 m\n45.000 209.400 l\nS\n"));
    // A rule of no width is one pixel wide; one of no length and no width
    // draws nothing.
    EXPECT_THAT(pdf, HasSubstr("0.3000 w\n15.150 210.000 m\n15.150 180.000 l\nS\n"));
    // Three rules are written but only two strokes appear, since the empty one is left out.
    EXPECT_EQ(2, zpdfCount(drawing(pdf), "\nS\n"));
}

TEST_F(PdfDrawingTest, GocaLinesCarryTheirDashAndContinueAPathInsideAnArea)
{
    zorLineObject dashed;
    // Placed in units of 1440 per inch: 1440 x 100 / 240 = 600 units are 100 pixels, so the line
    // starts at 30 points. This checks that the units of the object are used and not those of the
    // page.
    placeInPixels(dashed, 1440 * 100 / 240, 1440 * 100 / 240);
    dashed.setUnitsPerInch(1440);
    dashed.setGOCALine(true);
    dashed.setLineWidth(10);
    dashed.setLineType(static_cast<LineType>(2));
    dashed.setLineTo(_zorFloatPoint{1440 * 300 / 240, 1440 * 200 / 240});
    // A slanted line is drawn from its left end; the second one ends outside
    // the page and is clamped.
    zorLineObject back, edges[3];
    placeInPixels(back, 300, 100);
    back.setGOCALine(true);
    back.setLineWidth(20);
    back.setLineTo(_zorFloatPoint{3000, 200});
    zorAreaObject area;
    area.setUnitsPerInch(240);
    area.setLineWidth(1);
    // A triangle whose last point repeats the first. Each edge runs from one corner to the next.
    const float corners[4][2] = {{10, 10}, {110, 10}, {110, 60}, {10, 10}};
    for (int i = 0; i < 3; ++i) {
        placeInPixels(edges[i], corners[i][0], corners[i][1]);
        edges[i].setGOCALine(true);
        edges[i].setLineWidth(1);
        edges[i].setLineTo(_zorFloatPoint{corners[i + 1][0], corners[i + 1][1]});
        // The first edge starts the path; the others are marked as going on from the edge before,
        // so they must add line operators without a new move.
        edges[i].setConsecutive(i > 0);
    }
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    vmrOpenLog(path("engine.log"), "LOGGING");
    const std::string pdf = drawA4([&](zorPDFVisitor& e) {
        e.writeLineObject(&dashed);
        e.writeLineObject(&back);
        e.beginAreaObject(&area);
        for (zorLineObject& edge : edges)
            e.writeLineObject(&edge);
        e.endAreaObject(&area);
    });
    log->close();
    EXPECT_THAT(pdf, HasSubstr("[0.150000 0.150000]0 d\n30.000 811.800 m\n90.000 781.800 l\nS\n[] 0 d\n"));
    // Width 20 pixels at 240 an inch: 6 points, as a box's edge of that
    // width; solid, so no dash is written.
    EXPECT_THAT(pdf, HasSubstr("6.0000 w\n90.000 811.800 m\n595.200 781.800 l\nS\n"));
    // The line is cut at the page width of 1984 but keeps its height of 2806 - 200 = 2606. The
    // warning gives both points in pixels counted from the bottom.
    EXPECT_THAT(vmrReadFile(path("engine.log")),
                HasSubstr("Warning! -->GLine ending point(3000.00, 2606.00) is out of page, so adjusted to "
                          "(1984.00, 2606.00)"));
    // The closing edge runs right to left and still ends the path at its start.
    EXPECT_THAT(pdf, HasSubstr("3.000 838.800 m\n33.000 838.800 l\n33.000 823.800 l\n3.000 838.800 l\nh\nf*\n"));
}

TEST_F(PdfDrawingTest, BoxesArcsAndFilletsBecomePaths)
{
    // A box given from its right corner is drawn; one of no width is not.
    zorBoxObject fromRight, noWidth, rounded, filled;
    for (zorBoxObject* b : {&fromRight, &noWidth, &rounded, &filled}) {
        // Placed at the origin, so that the corners set below are page positions.
        placeInPixels(*b, 0, 0);
        b->setLineWidth(1);
        b->setRounding(0, 0);
        b->setFill(false);
        b->setBoundary(false);
    }
    // From x 9 to 558 is 549 pixels, 164.7 points; from y 9 to 180 is 171, 51.3 points, written as
    // a negative height because the box is drawn downwards from its top edge.
    fromRight.setCorners(_zorFloatPoint{558, 9}, _zorFloatPoint{9, 180});
    noWidth.setCorners(_zorFloatPoint{100, 9}, _zorFloatPoint{100, 180});
    rounded.setCorners(_zorFloatPoint{100, 100}, _zorFloatPoint{300, 200});
    rounded.setRounded(true);
    // Only one radius is given. The expected path uses 20 pixels, 6 points, in both directions, so
    // its first edge runs from 36 to 84 instead of from 30 to 90.
    rounded.setRounding(20, 0);
    filled.setCorners(_zorFloatPoint{100, 100}, _zorFloatPoint{300, 200});
    filled.setFill(true);
    filled.setBoundary(true);
    zorFullArcObject ellipse;
    placeInPixels(ellipse, 0, 0);
    ellipse.setLineWidth(1);
    ellipse.setMultiplier(1);
    ellipse.setCenter(_zorFloatPoint{500, 500});
    // Minor-axis point (0, Q), major-axis point (P, 0): P across, Q down.
    ellipse.setAxisPoints(_zorFloatPoint{0, 50}, _zorFloatPoint{100, 0});
    zorFilletObject fillet;
    placeInPixels(fillet, 0, 0);
    fillet.setLineWidth(1);
    // Four points: down from 900 to 1000, along to x 200, and back up to 900. The curve meets the
    // middle of the two lower points at x 150, 45 points, where the first curve ends and the
    // second begins.
    for (float x : {0.0f, 100.0f, 200.0f, 300.0f})
        fillet.addPoint(_zorFloatPoint{x, x == 100 || x == 200 ? 1000.0f : 900.0f});
    zorFilletObject lonely;
    placeInPixels(lonely, 0, 0);
    // No point is added to this one, so it must be skipped with a warning and leave no path.
    lonely.setLineWidth(1);
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    vmrOpenLog(path("engine.log"), "LOGGING");
    const std::string pdf = drawA4([&](zorPDFVisitor& e) {
        for (zorBoxObject* b : {&fromRight, &noWidth, &rounded, &filled})
            e.writeBoxObject(b);
        e.writeFullArcObject(&ellipse);
        e.writeFilletObject(&fillet);
        e.writeFilletObject(&lonely);
    });
    log->close();
    const std::string logged = vmrReadFile(path("engine.log"));
    EXPECT_EQ(1, zpdfCount(logged, "Warning! Box Object co ordinates are not valid"));
    EXPECT_THAT(logged, HasSubstr("Warning! No points to draw the fillet curve"));
    EXPECT_THAT(pdf, HasSubstr("0.3000 w\n2.700 839.100 164.700 -51.300 re\nS\n"));
    // Corner radii 20 both ways; the path ends at its start.
    EXPECT_THAT(pdf, HasSubstr("36.000 781.800 m\n84.000 781.800 l\n90.000 781.800 90.000 787.800 90.000 787.800 c\n"));
    EXPECT_THAT(pdf, HasSubstr("30.000 781.800 36.000 781.800 36.000 781.800 c\nS\n"));
    EXPECT_THAT(pdf, HasSubstr("30.000 811.800 60.000 -30.000 re\nB*\n"));
    // 360 one-degree segments around the centre, 200 by 100 pixels.
    const std::string arc = pdf.substr(pdf.find("180.000 691.800 m\n"));
    // The text is cut at the first stroke after the start of the ellipse, so lines of other
    // objects are not counted.
    EXPECT_EQ(360, zpdfCount(arc.substr(0, arc.find("\nS\n") + 1), " l\n"));
    // Two curves: to the midpoint of P2 and P3, then on to P4.
    EXPECT_THAT(pdf, HasSubstr("0.000 571.800 m\n30.000 541.800 45.000 541.800 45.000 541.800 c\n"
                               "60.000 541.800 90.000 571.800 90.000 571.800 c\nS\n"));
}

// The cell of 8 pixels is 2.4 points wide and centred on the marker at 30 by 30 points, so the
// symbols reach from 28.8 to 31.2 in both directions.
TEST_F(PdfDrawingTest, MarkersDrawTheirSymbolInTheMarkerCell)
{
    ini()->setMarkerCellWd(8);
    ini()->setMarkerCellHt(8);
    struct Case {
        int symbol;
        const char* path;
    } cases[] = {
        {0, "28.800 28.800 m\n31.200 31.200 l\n31.200 28.800 m\n28.800 31.200 l\nS\n"},
        {4, "28.800 28.800 2.400 2.400 re\nS\n"},
        {7, "30.000 28.800 m\n31.200 30.000 l\n30.000 31.200 l\n28.800 30.000 l\n30.000 28.800 l\nB*\n"},
        {9, " c\nh\nB*\n"},
        // A blank symbol draws nothing.
        {64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        zorMarkerObject marker;
        placeInPixels(marker, 100, A4_HEIGHT - 100);
        marker.setSymbol(c.symbol);
        const std::string pdf = drawA4([&](zorPDFVisitor& e) { e.writeMarkerObject(&marker); });
        EXPECT_THAT(pdf, HasSubstr(c.path));
        // Only an open path is stroked; filled symbols are painted at once.
        EXPECT_EQ(c.symbol <= 6 ? 1 : 0, zpdfCount(drawing(pdf), "\nS\n"));
    }
}

// Between begin and end the objects only add to the path, and the end paints it once: with a
// pattern colour, solid, as an outline, or filled and stroked together when the boundary is
// wanted. The second end must not close or paint anything, which the single closing operator
// proves.
TEST_F(PdfDrawingTest, AreasFillSolidOrWithPatternsInTheirColour)
{
    const auto R = zorGraphicObject::COLOR_SPACE_RGB;
    struct Case {
        int pattern;
        unsigned long blueRedOrGrey;
        bool boundary;
        const char* paint;
    } cases[] = {
        {9, 0xFF0000, false, "0.0000 0.0000 1.0000 /"},
        {16, 0x0000FF, false, "h\nf*\n"},
        {15, 0x0000FF, false, "h\nS\n"},
        {0, 0x0000FF, true, "h\nB*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        zorAreaObject area;
        area.setUnitsPerInch(240);
        area.setLineWidth(1);
        area.setFGColorSpace(R);
        area.setForeColor(static_cast<long>(c.blueRedOrGrey));
        area.setPatternSymbol(static_cast<PatternSymbolType>(c.pattern));
        area.setDrawBoundary(c.boundary);
        zorBoxObject inside;
        placeInPixels(inside, 0, 0);
        inside.setLineWidth(1);
        inside.setCorners(_zorFloatPoint{10, 10}, _zorFloatPoint{20, 20});
        const std::string pdf = drawA4([&](zorPDFVisitor& e) {
            e.beginAreaObject(&area);
            // Written between begin and end, so this box becomes the outline of the area.
            e.writeBoxObject(&inside);
            e.endAreaObject(&area);
            // An end without a begin writes nothing.
            e.endAreaObject(&area);
        });
        EXPECT_THAT(pdf, HasSubstr(c.paint));
        // The box adds to the area's path and is not painted on its own.
        EXPECT_THAT(pdf, HasSubstr("re\nh\n"));
        EXPECT_EQ(1, zpdfCount(drawing(pdf), "\nh\n"));
    }
    // An area without boundary segments paints nothing.
    zorAreaObject empty;
    empty.setUnitsPerInch(240);
    empty.setLineWidth(1);
    const std::string pdf = drawA4([&](zorPDFVisitor& e) {
        e.beginAreaObject(&empty);
        e.endAreaObject(&empty);
    });
    EXPECT_EQ(0, zpdfCount(drawing(pdf), "\nh\n"));
    EXPECT_EQ(0, zpdfCount(drawing(pdf), "f*\n"));
}

// The two areas differ in colour only. The first comes out in light grey, 180 / 255 = 0.7059, the
// second in red. Both use the same dot pattern, which is uncoloured and gets its colour on use, so
// the file holds it once.
TEST_F(PdfDrawingTest, TheGreyAreaSwitchLightensGrayAndSharesOneDotPattern)
{
    ini()->setAttribute("PKEY", "GRAYAREA", false);
    std::vector<std::unique_ptr<zorAreaObject>> areas;
    for (unsigned long colour : {0x000Ful, 0x0002ul}) {
        areas.push_back(std::make_unique<zorAreaObject>());
        zorAreaObject& area = *areas.back();
        area.setUnitsPerInch(240);
        area.setLineWidth(1);
        area.setFGColorSpace(zorGraphicObject::COLOR_SPACE_SOCA);
        area.setForeColor(static_cast<long>(colour));
        area.setPatternSymbol(static_cast<PatternSymbolType>(7));
    }
    const std::string pdf = drawA4([&](zorPDFVisitor& e) {
        for (auto& area : areas) {
            e.beginAreaObject(area.get());
            e.endAreaObject(area.get());
        }
    });
    EXPECT_THAT(pdf, HasSubstr("0.7059 0.7059 0.7059 rg\n0.7059 0.7059 0.7059 RG\n"));
    EXPECT_THAT(pdf, HasSubstr("0.7059 0.7059 0.7059 /"));
    EXPECT_THAT(pdf, HasSubstr("1.0000 0.0000 0.0000 /"));
    EXPECT_EQ(1, zpdfCount(pdf, "/PatternType 1"));
    EXPECT_THAT(pdf, HasSubstr("0.000 0.250 1.000 0.500 re\n"));
}

// The rectangle is 100 to 340 pixels across, 30 to 102 points. Its top lies 200 pixels above the
// bottom edge, 60 points, and 48 pixels lower are 45.6 points, written as 46. An annotation
// without an address makes no link and leaves a warning.
TEST_F(PdfDrawingTest, LinkAnnotationsBecomeUriLinksOverTheirRectangle)
{
    zorAnnotationObject link, noUrl;
    for (zorAnnotationObject* a : {&link, &noUrl}) {
        placeInPixels(*a, 100, A4_HEIGHT - 200);
        a->setWidth(240);
        a->setHeight(48);
        a->setBorderWidth(0);
    }
    link.setUrlText("https://example.com/statement");
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    vmrOpenLog(path("engine.log"), "LOGGING");
    const std::string pdf = drawA4([&](zorPDFVisitor& e) {
        e.writeAnnotationObject(&link);
        e.writeAnnotationObject(&noUrl);
    });
    log->close();
    EXPECT_THAT(pdf, HasSubstr("/Border [0 0 0.000000]"));
    EXPECT_THAT(pdf, HasSubstr("(https://example.com/statement)"));
    EXPECT_THAT(pdf, HasSubstr("/Rect [30 46 102 60]"));
    EXPECT_EQ(1, zpdfCount(pdf, "/Subtype /Link"));
    EXPECT_THAT(vmrReadFile(path("engine.log")), HasSubstr("Warning! Link annotation without URL skipped."));
}

// A bar code object of one symbol with the print data given, placed in
// pixels of a 240-units page.
std::unique_ptr<zorBarcodeObject> barcodeOf(int type, const std::string& printData, const char* data, float width,
                                            float height, unsigned short iAxis)
{
    // Callers give the elements of the symbol already encoded; an empty string makes a symbol
    // without bars. The object is placed 1200 pixels across and 1400 down.
    auto barcode = std::make_unique<zorBarcodeObject>();
    placeInPixels(*barcode, 1200, 1400);
    barcode->setName("BCD00001");
    barcode->setBarcodeType(type);
    barcode->setBarWidth(255);
    barcode->setWeNeRatio(2.5f);
    barcode->setIAxisRot(iAxis);
    // The second axis is always a quarter turn ahead, so 270 goes with 0.
    barcode->setBAxisRot(static_cast<unsigned short>((iAxis + 90) % 360));
    auto* symbol = new zorBarcodeSymbol();
    symbol->setPresentSymbol(true);
    symbol->setData(data, static_cast<int>(std::strlen(data)));
    // The symbol gets its own array with a length, since the string belongs to the caller.
    auto* bytes = new unsigned char[printData.size()];
    std::memcpy(bytes, printData.data(), printData.size());
    symbol->setPrintData(bytes, static_cast<int>(printData.size()));
    symbol->setWidth(width);
    symbol->setHeight(height);
    barcode->addBarcodeSymbol(symbol);
    return barcode;
}

// First the bars of two characters are compared number by number, then a real symbol is rendered
// and scanned in each of four rotations. A narrow bar is 0.00745 x 72 = 0.536 points, a wide one
// 2.5 times that, 1.341. The lower edge lies at (2806 - 1400 - 240) x 0.3 = 349.8.
TEST_F(PdfDrawingTest, Code39BarsUseTheNarrowElementAndReadBackInEveryRotation)
{
    int check = 0;
    const std::string elements = zorCODE39BarcodeImplementor::encode("VELMORA", 7, false, &check);
    ASSERT_FALSE(elements.empty());
    // Bar width 255: a narrow element of 0.00745 inch; elements 0, 2, ... 8
    // of each character are bars.
    auto first = barcodeOf(1, "NNNNNNNNNNWWWWWWWWWW", "x", 0, 240, 0);
    const std::string ten = drawA4([&](zorPDFVisitor& e) { e.writeBarcodeObject(first.get()); });
    // Twenty elements are two characters of ten, with five bars each; the spaces and the gap
    // between characters are not drawn.
    EXPECT_EQ(10, zpdfCount(drawing(ten), " re\n"));
    EXPECT_THAT(ten, HasSubstr("360.000 349.800 0.536 72.000 re\n361.073 349.800 0.536 72.000 re\n"
                               "362.146 349.800 0.536 72.000 re\n363.218 349.800 0.536 72.000 re\n"
                               "364.291 349.800 0.536 72.000 re\n365.364 349.800 1.341 72.000 re\n"));
    for (unsigned short rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        auto barcode = barcodeOf(1, elements, "VELMORA", 0, 120, rotation);
        ini()->setPDFCompression(true);
        const std::string pdf = drawA4([&](zorPDFVisitor& e) { e.writeBarcodeObject(barcode.get()); });
        ASSERT_TRUE(vmrWriteFile(path("code39.pdf"), vmrBytes(pdf.begin(), pdf.end())));
        zpdfRun("pdftoppm -r 300 -png -singlefile " + path("code39.pdf") + " " + path("code39"));
        EXPECT_THAT(zpdfRun("zbarimg -q " + path("code39.png")), HasSubstr("CODE-39:VELMORA"));
    }
}

// The three objects lie at the same place, so a turned symbol drawn by mistake would cover the
// upright one. A single hit of the scanner and the warning in the log show that it was skipped.
TEST_F(PdfDrawingTest, Code128ReadsBackUprightAndIsSkippedTurned)
{
    int check = 0;
    const std::string modules = zorCODE128BarcodeImplementor::encode("Velmora 128", 11, false, &check);
    ASSERT_FALSE(modules.empty());
    // Three pixels for each module, so that the modules fall on whole pixels of the page.
    auto upright = barcodeOf(17, modules, "Velmora 128", static_cast<float>(modules.size()) * 3, 120, 0);
    auto turned = barcodeOf(17, modules, "Velmora 128", static_cast<float>(modules.size()) * 3, 120, 90);
    // No modules: nothing to draw.
    auto empty = barcodeOf(17, "", "", 100, 120, 0);
    ini()->setPDFCompression(true);
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    vmrOpenLog(path("engine.log"), "LOGGING");
    const std::string pdf = drawA4([&](zorPDFVisitor& e) {
        e.writeBarcodeObject(upright.get());
        e.writeBarcodeObject(turned.get());
        e.writeBarcodeObject(empty.get());
    });
    log->close();
    ASSERT_TRUE(vmrWriteFile(path("code128.pdf"), vmrBytes(pdf.begin(), pdf.end())));
    zpdfRun("pdftoppm -r 300 -png -singlefile " + path("code128.pdf") + " " + path("code128"));
    // Only the upright symbol is drawn.
    EXPECT_EQ(1, zpdfCount(zpdfRun("zbarimg -q " + path("code128.png")), "CODE-128:Velmora 128\n"));
    EXPECT_THAT(vmrReadFile(path("engine.log")),
                HasSubstr("Warning! Orientation other than IAxis=0, BAxis=90 not supported for barcode objects. "
                          "Object Name=BCD00001."));
}

// The human-readable text of a symbol, as the parser makes it: at the
// symbol's own position, turned with the object.
void giveHRI(zorBarcodeObject& barcode, int position, zorBarcodeSymbol* symbol = nullptr)
{
    // Without a symbol the first of the object is meant. The text copies the rotation and units of
    // the object, so these have to be set before this call.
    if (symbol == nullptr)
        symbol = barcode.getSymbolList()->getFirst()->getInfo();
    const char* data = symbol->getData();
    auto* text = new zorTextObject(_zorFloatPoint{symbol->getXPosition(), symbol->getYPosition()}, nullptr, data,
                                   reinterpret_cast<const unsigned char*>(data),
                                   static_cast<unsigned short>(std::strlen(data)), barcode.getIAxisRot(),
                                   barcode.getBAxisRot(), 0, 1);
    text->setIAbsolute(true);
    text->setBAbsolute(true);
    text->setUnitsPerInch(barcode.getUnitsPerInch());
    symbol->setPrintHRI(true);
    symbol->setHRIPosition(position);
    symbol->setHRIText(text);
}

struct Box {
    float x0, y0, x1, y1; // points, from the page's top left
};

// The box around every rectangle of the page's contents.
Box barsOf(const std::string& pdf)
{
    // Starts turned inside out, so that the first rectangle sets all four sides. When the page has
    // no rectangle it stays that way.
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    std::istringstream lines(drawing(pdf));
    std::string line;
    while (std::getline(lines, line)) {
        float x, y, w, h;
        char re[3] = {};
        if (std::sscanf(line.c_str(), "%f %f %f %f %2s", &x, &y, &w, &h, re) != 5 || std::string(re) != "re")
            continue;
        // The PDF counts y from the bottom and pdftotext from the top. The box is turned over
        // here, at a page height of 841.8 points, so that it can be compared with that of a word.
        const float top = A4_HEIGHT * 72.0f / 240;
        box = {std::min(box.x0, x), std::min(box.y0, top - (y + h)), std::max(box.x1, x + w),
               std::max(box.y1, top - y)};
    }
    return box;
}

// The box of the first word pdftotext finds.
Box wordOf(const std::string& file)
{
    const std::string html = zpdfRun("pdftotext -bbox " + file + " -");
    // All zero when no word was found. The caller sees this because the left side is then not
    // smaller than the right.
    Box box{0, 0, 0, 0};
    const size_t at = html.find("<word ");
    if (at != std::string::npos)
        std::sscanf(html.c_str() + at, "<word xMin=\"%f\" yMin=\"%f\" xMax=\"%f\" yMax=\"%f\"", &box.x0, &box.y0,
                    &box.x1, &box.y1);
    return box;
}

// Below means below in the direction of the symbol. When the symbol is turned by 90 degrees its
// text lies to the left on the page, by 180 above and by 270 to the right. The side is checked by
// comparing the box of the bars with the box of the word, without overlap.
TEST_F(PdfDrawingTest, HriTextIsCentredBesideItsSymbolInEveryRotation)
{
    int check = 0;
    const std::string elements = zorCODE39BarcodeImplementor::encode("VELMORA", 7, false, &check);
    const std::string modules = zorCODE128BarcodeImplementor::encode("Velmora", 7, false, &check);
    // Side: where the text lies from the bars, in page terms.
    enum Side { BELOW, ABOVE, LEFT, RIGHT };
    struct Case {
        int type;
        unsigned short rotation;
        int position;
        Side side;
    } cases[] = {
        {17, 0, zorBarcodeSymbol::HRI_DEFAULT, BELOW}, {17, 0, zorBarcodeSymbol::HRI_ABOVE, ABOVE},
        {1, 0, zorBarcodeSymbol::HRI_BELOW, BELOW},    {1, 90, zorBarcodeSymbol::HRI_BELOW, LEFT},
        {1, 180, zorBarcodeSymbol::HRI_BELOW, ABOVE},  {1, 270, zorBarcodeSymbol::HRI_BELOW, RIGHT},
        {1, 90, zorBarcodeSymbol::HRI_ABOVE, RIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.rotation) + ", HRI " +
                     std::to_string(c.position));
        // Code 128 is drawn upright only, so its cases all have rotation 0.
        auto barcode = c.type == 1 ? barcodeOf(1, elements, "VELMORA", 0, 120, c.rotation)
                                   : barcodeOf(17, modules, "Velmora", static_cast<float>(modules.size()) * 3, 120, 0);
        giveHRI(*barcode, c.position);
        const std::string pdf = drawA4([&](zorPDFVisitor& e) { e.writeBarcodeObject(barcode.get()); });
        ASSERT_TRUE(vmrWriteFile(path("hri.pdf"), vmrBytes(pdf.begin(), pdf.end())));
        const Box bars = barsOf(pdf), word = wordOf(path("hri.pdf"));
        ASSERT_LT(word.x0, word.x1) << drawing(pdf);
        // For text at the left or right the symbol runs down the page, so the middle is compared
        // in y and not in x.
        const bool across = c.side == LEFT || c.side == RIGHT;
        // Centred along the symbol, within a point.
        if (across)
            EXPECT_NEAR((bars.y0 + bars.y1) / 2, (word.y0 + word.y1) / 2, 1);
        else
            EXPECT_NEAR((bars.x0 + bars.x1) / 2, (word.x0 + word.x1) / 2, 1);
        switch (c.side) {
        case BELOW:
            EXPECT_LT(bars.y1, word.y0);
            break;
        case ABOVE:
            EXPECT_LT(word.y1, bars.y0);
            break;
        case LEFT:
            EXPECT_LT(word.x1, bars.x0);
            break;
        case RIGHT:
            EXPECT_LT(bars.x1, word.x0);
            break;
        }
        // The parsed position stays for a page written again.
        EXPECT_EQ(0, barcode->getSymbolList()->getFirst()->getInfo()->getHRIText()->getAbsoluteXPos());
    }
}

// The default size of 10 points is 10 x 240 / 72 = 33.33 pixels. The baseline is thus fixed at one
// font height below the bars, whatever the symbol.
TEST_F(PdfDrawingTest, HriBaselineLiesOneFontHeightBelowTheBars)
{
    int check = 0;
    const std::string modules = zorCODE128BarcodeImplementor::encode("Velmora", 7, false, &check);
    auto barcode = barcodeOf(17, modules, "Velmora", static_cast<float>(modules.size()) * 3, 120, 0);
    giveHRI(*barcode, zorBarcodeSymbol::HRI_BELOW);
    // A suppressed symbol shows its text alone, as wide as the one before.
    auto* suppressed = new zorBarcodeSymbol();
    // No bars are drawn for this symbol, and it has no width of its own. Its text must still
    // appear, so one symbol that is not presented may not end the loop over the symbols.
    suppressed->setPresentSymbol(false);
    suppressed->setData("Suppressed", 10);
    suppressed->setXPosition(0);
    suppressed->setYPosition(400);
    suppressed->setHeight(120);
    barcode->addBarcodeSymbol(suppressed);
    giveHRI(*barcode, zorBarcodeSymbol::HRI_BELOW, suppressed);
    const std::string pdf = drawA4([&](zorPDFVisitor& e) { e.writeBarcodeObject(barcode.get()); });
    // No font: the 10-point default. ty + Hs + 10 R/72 pixels from the top:
    // 1400 + 120 + 33.33 = 1553.33 pixels, 375.8 points from the bottom.
    EXPECT_THAT(drawing(pdf), testing::ContainsRegex(" 375\\.8[0-9]* Tm"));
    EXPECT_EQ(1, zpdfCount(pdf, "(Velmora) Tj"));
    EXPECT_EQ(1, zpdfCount(pdf, "(Suppressed) Tj"));
}

// Tagged by its own text, a page makes a symbol's text a paragraph and
// keeps the bars around it artifacts: the bars of the next symbol were
// drawn inside the text's paragraph.
TEST_F(PdfDrawingTest, HriTextIsAParagraphAndTheBarsArtifactsOnATaggedPage)
{
    int check = 0;
    const std::string modules = zorCODE128BarcodeImplementor::encode("Velmora", 7, false, &check);
    auto barcode = barcodeOf(17, modules, "Velmora", static_cast<float>(modules.size()) * 3, 120, 0);
    giveHRI(*barcode, zorBarcodeSymbol::HRI_BELOW);
    auto* second = new zorBarcodeSymbol();
    second->setPresentSymbol(true);
    second->setData("Second", 6);
    auto* bytes = new unsigned char[modules.size()];
    std::memcpy(bytes, modules.data(), modules.size());
    second->setPrintData(bytes, static_cast<int>(modules.size()));
    second->setWidth(static_cast<float>(modules.size()) * 3);
    second->setHeight(120);
    // Lies 400 pixels below the first symbol, so its text is on another line and becomes a second
    // paragraph.
    second->setYPosition(400);
    barcode->addBarcodeSymbol(second);
    giveHRI(*barcode, zorBarcodeSymbol::HRI_BELOW, second);
    zorPDFVisitor engine;
    // Tagging has to be switched on before the document is opened, so the page is prepared here
    // step by step as drawA4 does, with an engine of the test's own.
    engine.setUniversalAccessibility(true);
    const std::string pdf = write(engine, {{A4_WIDTH, A4_HEIGHT, 240, 0}}, [&](zorPDFVisitor& e, int) {
        zorCoordinateSystem* cs = zorGlobalDSPool::getSingleton()->getCoordinateSystem();
        cs->setResolution(240);
        cs->setIExtent(A4_WIDTH);
        cs->setBExtent(A4_HEIGHT);
        e.setCoordinateSystemAxisOrigin();
        e.writeBarcodeObject(barcode.get());
    });
    // Bars, text, bars, text: each in its sequence.
    std::vector<std::string> marks;
    static const std::regex op(R"(/(\w+) (?:<</MCID (\d+)>> BDC|BMC)|( re)\n|\((\w+)\) Tj)");
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), op), end; it != end; ++it) {
        const std::string m = (*it)[1].matched ? (*it)[1].str() + ((*it)[2].matched ? " " + (*it)[2].str() : "")
                              : (*it)[3].matched ? "bar"
                                                 : (*it)[4].str();
        // A symbol has many bars; a run of them is kept as one entry, so the list shows the order
        // of bars and texts and not their number.
        if (m != "bar" || marks.empty() || marks.back() != "bar")
            marks.push_back(m);
    }
    EXPECT_THAT(marks, ::testing::ElementsAre("Artifact", "bar", "P 0", "Velmora", "Artifact", "bar", "P 1", "Second",
                                              "Artifact"))
        << drawing(pdf);
}

TEST_F(PdfDrawingTest, DataMatrixIsPlacedAsItsImageAndReadsBack)
{
    zorBarcodeObject* barcode = nullptr;
    auto owner = barcodeOf(28, "", "", 0, 0, 0);
    barcode = owner.get();
    barcode->setUnitsPerInch(240);
    // The helper always adds a plain symbol, which is removed to make room for symbols of the
    // matrix kind.
    barcode->getSymbolList()->removeAll();
    auto* symbol = new zor2DDataMatrixBarcodeSymbol();
    symbol->setPresentSymbol(true);
    symbol->setData("Velmora statement 42", 20);
    barcode->setBarWidth(10);
    // The encoder takes the object along with the symbol, so the units and the bar width are set
    // before this call. It leaves the finished image in the print data.
    zorGlobalDSPool::getSingleton()->get2DDataMatrixBarcodeImplementor()->encodeSymbol(barcode, symbol);
    ASSERT_NE(nullptr, symbol->getPrintData());
    barcode->addBarcodeSymbol(symbol);
    // A symbol of a known size without its image is reported.
    auto* missing = new zor2DDataMatrixBarcodeSymbol();
    // Has rows and columns but was never encoded. It must be reported and skipped without keeping
    // the first symbol from being read back.
    missing->setPresentSymbol(true);
    missing->setRowSize(10);
    missing->setRowCount(10);
    barcode->addBarcodeSymbol(missing);
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    vmrOpenLog(path("engine.log"), "LOGGING");
    const std::string pdf = drawA4([&](zorPDFVisitor& e) { e.writeBarcodeObject(barcode); });
    log->close();
    ASSERT_TRUE(vmrWriteFile(path("dm.pdf"), vmrBytes(pdf.begin(), pdf.end())));
    zpdfRun("pdftoppm -r 300 -png -singlefile " + path("dm.pdf") + " " + path("dm"));
    EXPECT_THAT(zpdfRun("dmtxread " + path("dm.png")), HasSubstr("Velmora statement 42"));
    EXPECT_THAT(vmrReadFile(path("engine.log")),
                HasSubstr("Warning! Image buffer of 2D Data Matrix Barcode Object (BCD00001) is null"));
}

} // namespace
