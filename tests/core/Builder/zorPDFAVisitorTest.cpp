// PDF/A and PDF/UA output through the exported API: FOP statements written
// as PDF/A and checked by PDFBox Preflight, pdfinfo, pdffonts and qpdf; the
// index data in the XMP packet; the outline of the index entries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrAfpFixture.h"
#include "vmrApiTest.h"
#include "vmrPdfFixture.h"
#include "vmrType3Pdf.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PdfAOutputTest : public vmrApiTest
{
protected:
    void SetUp() override
    {
        vmrApiTest::SetUp();
        // The PC fonts the statements' fonts are embedded as: Liberation
        // Sans under the names the AFP fonts go by.
        fonts = path("fonts");
        ASSERT_EQ(0, std::system(("mkdir -p '" + fonts + "'").c_str()));
        const std::string liberation = "/usr/share/fonts/truetype/liberation/LiberationSans-";
        for (const char* name : {"Helvetica", "TimesNewRoman", "Courier"})
            for (const char* face : {"", "-Bold", "-Italic", "-BoldItalic"}) {
                const std::string copy = "cp " + liberation + (*face != '\0' ? face + 1 : "Regular") + ".ttf '" +
                                         fonts + "/" + name + face + ".ttf'";
                ASSERT_EQ(0, std::system(copy.c_str())) << copy;
            }
    }

    int run(const std::string& input, std::vector<std::pair<std::string, std::string>> settings)
    {
        settings.insert(settings.begin(), {{"PDFCompression", "off"}, {"ExtFontPath", fonts + "/"}});
        velmora_setErrorHandler(recordError);
        std::string name = input;
        vmrFilenameList files = {&name[0], nullptr};
        return velmora_File(attributes(settings), &files);
    }

    std::vector<std::string> pdfs()
    {
        std::vector<std::string> names;
        for (const std::string& f : filesStartingWith(""))
            if (f.size() > 4 && f.compare(f.size() - 4, 4, ".pdf") == 0)
                names.push_back(path(f));
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string errors()
    {
        std::string all;
        for (const vmrErrorCall& c : calls())
            all += c.message + "\n";
        return all;
    }

    static std::string info(const std::string& pdf, const char* options = "")
    {
        return zpdfRun(std::string("pdfinfo ") + options + " '" + pdf + "' 2>&1");
    }

    std::string fonts;
};

} // namespace

TEST_F(PdfAOutputTest, StatementIsAValidPdfA1bFileWithEveryFontEmbedded)
{
    ASSERT_EQ(0, run(sample("fop-statement.afp"), {{"OutputFormat", "PDFA"}, {"PDFALevel", "B"}})) << errors();
    ASSERT_EQ(1u, pdfs().size());
    const std::string pdf = pdfs()[0];
    int status = -1;
    const std::string verdict = zpdfPreflightA1b(pdf, &status);
    EXPECT_THAT(verdict, HasSubstr("is a valid PDF/A-1b file")) << verdict;
    EXPECT_EQ(0, status);
    EXPECT_THAT(info(pdf), ::testing::ContainsRegex("PDF version: +1\\.4"));
    const std::string meta = info(pdf, "-meta");
    EXPECT_THAT(meta, HasSubstr("<pdfaid:part>1</pdfaid:part>"));
    EXPECT_THAT(meta, HasSubstr("<pdfaid:conformance>B</pdfaid:conformance>"));
    const std::string fontList = zpdfRun("pdffonts '" + pdf + "'");
    // The emb column follows the encoding.
    EXPECT_THAT(fontList, ::testing::ContainsRegex("WinAnsi +yes "));
    EXPECT_THAT(fontList, Not(::testing::ContainsRegex("(WinAnsi|Custom|Builtin) +no ")));
    EXPECT_TRUE(vmrQpdfCheck(pdf));
}

// With no font folder at all, FOP's statements embed the system's
// metric-compatible fonts in the face each run asks for (bold, italic,
// monospaced), and the file is valid PDF/A-1b.
TEST_F(PdfAOutputTest, SystemFontsServeEveryFaceWithoutAFontFolder)
{
    const struct {
        const char* input;
        std::vector<const char*> faces; // PostScript names pdffonts must list
    } cases[] = {
        {"fop-statement.afp", {"LiberationSans-Bold ", "LiberationMono ", "LiberationSerif "}},
        {"fop-landscape.afp", {"LiberationSans ", "LiberationSerif-Italic ", "LiberationMono-Bold "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        for (const std::string& old : pdfs())
            std::remove(old.c_str());
        velmora_setErrorHandler(recordError);
        std::string name = sample(c.input);
        vmrFilenameList files = {&name[0], nullptr};
        ASSERT_EQ(0, velmora_File(attributes({{"OutputFormat", "PDFA"}, {"PDFALevel", "B"}}), &files)) << errors();
        ASSERT_EQ(1u, pdfs().size());
        const std::string pdf = pdfs()[0];
        int status = -1;
        const std::string verdict = zpdfPreflightA1b(pdf, &status);
        EXPECT_THAT(verdict, HasSubstr("is a valid PDF/A-1b file")) << verdict;
        EXPECT_EQ(0, status);
        const std::string fontList = zpdfRun("pdffonts '" + pdf + "'");
        for (const char* face : c.faces)
            EXPECT_THAT(fontList, HasSubstr(face)) << fontList;
        EXPECT_THAT(fontList, Not(::testing::ContainsRegex("(WinAnsi|Custom|Builtin) +no "))) << fontList;
    }
}

TEST_F(PdfAOutputTest, IdentifierAndLevelChooseThePartAndTheVersion)
{
    struct Case {
        const char* identifier;
        const char* level;
        const char* part;
        const char* conformance;
        const char* version;
    } cases[] = {
        {"2", "u", "2", "U", "1.7"},
        {"4", "B", "1", "B", "1.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        for (const std::string& old : pdfs())
            std::remove(old.c_str());
        ASSERT_EQ(0, run(sample("fop-twopages.afp"),
                         {{"OutputFormat", "PDFA"}, {"PDFAIdentifier", c.identifier}, {"PDFALevel", c.level}}))
            << errors();
        ASSERT_EQ(1u, pdfs().size());
        const std::string meta = info(pdfs()[0], "-meta");
        EXPECT_THAT(meta, HasSubstr(std::string("<pdfaid:part>") + c.part + "</pdfaid:part>"));
        EXPECT_THAT(meta, HasSubstr(std::string("<pdfaid:conformance>") + c.conformance + "</pdfaid:conformance>"));
        EXPECT_THAT(info(pdfs()[0]), ::testing::ContainsRegex(std::string("PDF version: +") + c.version));
    }
}

// FOP writes a character its code page lacks (Greek, the euro sign,
// typographic quotes in code page 500) as the substitute byte: in PDF/A that
// byte shows a glyph the embedded font has, never a control code, and the
// file is valid PDF/A-1b; the words around it keep their letters.
TEST_F(PdfAOutputTest, SubstituteByteOfFopIsValidPdfA)
{
    const std::string fo =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:layout-master-set>"
        "<fo:simple-page-master master-name=\"A4\" page-height=\"29.7cm\" page-width=\"21cm\" margin=\"2cm\">"
        "<fo:region-body/></fo:simple-page-master></fo:layout-master-set>"
        "<fo:page-sequence master-reference=\"A4\"><fo:flow flow-name=\"xsl-region-body\">"
        "<fo:block font-family=\"Helvetica\">Price \xe2\x82\xac 12 \xe2\x80\x9c" "quoted\xe2\x80\x9d "
        "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 end</fo:block>"
        "<fo:block font-family=\"Times\">Caf\xc3\xa9 \xe2\x80\x93 \xc5\x81\xc3\xb3" "d\xc5\xba done</fo:block>"
        "</fo:flow></fo:page-sequence></fo:root>\n";
    ASSERT_TRUE(vmrWriteFile(path("subst.fo"), vmrBytes(fo.begin(), fo.end())));
    ASSERT_EQ(0, std::system(("fop -q -fo '" + path("subst.fo") + "' -afp '" + path("subst.afp") + "' >/dev/null 2>&1")
                                 .c_str()));
    ASSERT_EQ(0, run(path("subst.afp"), {{"OutputFormat", "PDFA"}, {"PDFALevel", "B"}})) << errors();
    ASSERT_EQ(1u, pdfs().size());
    int status = -1;
    const std::string verdict = zpdfPreflightA1b(pdfs()[0], &status);
    EXPECT_EQ(0, status) << verdict;
    const std::string text = zpdfRun("pdftotext -enc UTF-8 '" + pdfs()[0] + "' -");
    for (const char* word : {"Price", "12", "end", "Caf\xc3\xa9", "done"})
        EXPECT_THAT(text, HasSubstr(word)) << text;
    EXPECT_EQ(std::string::npos, text.find('\x1a')) << text;
}

// A book set by pdfTeX draws its text in bitmap fonts: Type 3 fonts whose
// /Differences name a few letters, text in TJ arrays with no blank. As
// written and rewritten with object streams (as an optimiser leaves it),
// the file is valid PDF/A-1b and keeps its words, with no code page
// missing.
TEST_F(PdfAOutputTest, Type3FontsOfATeXBookMakeValidPdfA)
{
    auto proc = [](int width) {
        return vmrPdfStream(std::to_string(width) + " 0 40 0 " + std::to_string(width - 40) + " 600 d1\n40 0 " +
                            std::to_string(width - 80) + " 600 re f\n");
    };
    const std::string pdf = vmrPdfFile({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type3 /Name /F1 /FontBBox [0 0 600 700] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs 6 0 R /Encoding << /Type /Encoding /Differences [104 /h /i 115 /s /t] >> /FirstChar 104 "
        "/LastChar 116 /Widths [500 300 0 0 0 0 0 0 0 0 0 450 350] /Resources << >> >>",
        vmrPdfStream("BT /F1 12 Tf 20 50 Td [(this)-333(is)-333(this)] TJ ET\n"),
        "<< /h 7 0 R /i 8 0 R /s 9 0 R /t 10 0 R >>",
        proc(500), proc(300), proc(450), proc(350),
    });
    ASSERT_EQ(0, std::system(("mkdir -p '" + path("in") + "'").c_str()));
    ASSERT_TRUE(vmrWriteFile(path("in/tex.pdf"), vmrBytes(pdf.begin(), pdf.end())));
    ASSERT_EQ(0, std::system(("qpdf --object-streams=generate '" + path("in/tex.pdf") + "' '" +
                              path("in/texos.pdf") + "' >/dev/null 2>&1")
                                 .c_str()));
    for (const char* input : {"tex.pdf", "texos.pdf"}) {
        SCOPED_TRACE(input);
        calls().clear();
        const std::string out = path(input);
        std::remove(out.c_str());
        ASSERT_EQ(0, run(path(std::string("in/") + input),
                         {{"InputFormat", "PDF"}, {"OutputFormat", "PDFA"}, {"PDFALevel", "B"}}))
            << errors();
        EXPECT_THAT(errors(), Not(HasSubstr("W024"))) << errors();
        int status = -1;
        const std::string verdict = zpdfPreflightA1b(out, &status);
        EXPECT_EQ(0, status) << verdict;
        const std::string text = zpdfRun("pdftotext '" + out + "' -");
        EXPECT_THAT(text, ::testing::ContainsRegex("this *is *this")) << text;
    }
}

// A file claims only a level it meets: PDF/A-1 has no level U, and level A
// asks for a structure tree that untagged output lacks. Either is refused
// by number, with no file written; level U of part 2 stays.
TEST_F(PdfAOutputTest, LevelTheFileCannotMeetIsRefused)
{
    struct Case {
        const char* identifier;
        const char* level;
        bool refused;
    } cases[] = {{"1", "U", true}, {"", "u", true}, {"1", "A", true}, {"2", "A", true}, {"2", "U", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.identifier) + " " + c.level);
        for (const std::string& old : pdfs())
            std::remove(old.c_str());
        calls().clear();
        const int rc = run(sample("fop-twopages.afp"),
                           {{"OutputFormat", "PDFA"}, {"PDFAIdentifier", c.identifier}, {"PDFALevel", c.level}});
        if (!c.refused) {
            EXPECT_EQ(0, rc) << errors();
            EXPECT_EQ(1u, pdfs().size());
            continue;
        }
        EXPECT_NE(0, rc);
        EXPECT_THAT(errors(), HasSubstr("E050")) << errors();
        EXPECT_THAT(errors(), HasSubstr(std::string("Conformance level ") + static_cast<char>(std::toupper(*c.level))))
            << errors();
        EXPECT_TRUE(pdfs().empty());
    }
}

TEST_F(PdfAOutputTest, LevelUGivesEveryFontAToUnicodeMapOfItsCodes)
{
    // The same statement as PDF/A-2b and PDF/A-2u: at level U every font
    // object carries a ToUnicode map, each code used maps to its character,
    // and the text reads back the same.
    std::map<std::string, std::string> text;
    for (const char* level : {"B", "u"}) {
        SCOPED_TRACE(level);
        for (const std::string& old : pdfs())
            std::remove(old.c_str());
        ASSERT_EQ(0, run(sample("fop-twopages.afp"),
                         {{"OutputFormat", "PDFA"}, {"PDFAIdentifier", "2"}, {"PDFALevel", level}}))
            << errors();
        ASSERT_EQ(1u, pdfs().size());
        const std::string pdf = pdfs()[0];
        text[level] = zpdfRun("pdftotext -q -enc UTF-8 '" + pdf + "' -");
        const std::string bytes = vmrReadFile(pdf);
        const int fonts = zpdfCount(bytes, "/Type /Font\n");
        ASSERT_GT(fonts, 0);
        if (*level == 'B') {
            EXPECT_EQ(0, zpdfCount(bytes, "/ToUnicode "));
            continue;
        }
        EXPECT_EQ(fonts, zpdfCount(bytes, "/ToUnicode "));
        // Read back by qpdf: every font dictionary names its map, and a map
        // gives the letters their own values.
        const std::string json = zpdfRun("qpdf --json=1 --json-key=objects '" + pdf + "'");
        EXPECT_EQ(fonts, zpdfCount(json, "\"/Type\": \"/Font\""));
        EXPECT_EQ(fonts, zpdfCount(json, "\"/ToUnicode\": \""));
        EXPECT_THAT(bytes, HasSubstr("<41> <41> <0041>"));
        EXPECT_THAT(bytes, HasSubstr("<61> <61> <0061>"));
        EXPECT_TRUE(vmrQpdfCheck(pdf));
    }
    EXPECT_FALSE(text["u"].empty());
    EXPECT_EQ(text["B"], text["u"]);
}

TEST_F(PdfAOutputTest, AnAttachmentRaisesThePartToThree)
{
    ASSERT_TRUE(vmrWriteFile(path("data.xml"), vmrBytes{'<', 'a', '/', '>'}));
    writeIni("[PDFOutput]\nAttachments=[{\"filename\":\"data.xml\", \"desc\":\"Data\", \"relation\":\"Data\", "
             "\"mime\":\"text/xml\"}]\n");
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"OutputFormat", "PDFA"}})) << errors();
    ASSERT_EQ(1u, pdfs().size());
    EXPECT_THAT(info(pdfs()[0], "-meta"), HasSubstr("<pdfaid:part>3</pdfaid:part>"));
    EXPECT_THAT(vmrReadFile(pdfs()[0]), HasSubstr("/AFRelationship /data"));
    EXPECT_TRUE(vmrQpdfCheck(pdfs()[0]));
}

TEST_F(PdfAOutputTest, IndexDataGoIntoTheMetadataBesideTheirExtensionSchema)
{
    ASSERT_EQ(0, run(sample("fop-statement.afp"), {{"OutputFormat", "PDFA"}, {"FileCreationMode", "DOC_INDEX"}}))
        << errors();
    ASSERT_EQ(1u, pdfs().size());
    const std::string meta = info(pdfs()[0], "-meta");
    EXPECT_THAT(meta, HasSubstr("<pdfaSchema:prefix>vmr</pdfaSchema:prefix>"));
    EXPECT_THAT(meta, ::testing::ContainsRegex("vmr:Name>ACCOUNT<"));
    ASSERT_TRUE(vmrWriteFile(path("meta.xml"), vmrBytes(meta.begin(), meta.end())));
    int status = -1;
    EXPECT_EQ("", zpdfRun("xmllint --noout '" + path("meta.xml") + "'", &status));
    EXPECT_EQ(0, status);

    // An empty schema file describes nothing: the document fails and leaves
    // no file.
    for (const std::string& old : pdfs())
        std::remove(old.c_str());
    ASSERT_TRUE(vmrWriteFile(path("empty.xmp"), vmrBytes()));
    EXPECT_NE(0, run(sample("fop-statement.afp"), {{"OutputFormat", "PDFA"},
                                                    {"FileCreationMode", "DOC_INDEX"},
                                                    {"PDFAExtSchemaDefFile", path("empty.xmp")}}));
    EXPECT_THAT(errors(), HasSubstr("E189: Error Unable to add index data as XMP RDF due to missing PDF/A Extension "
                                    "Schema Definition."));
    EXPECT_TRUE(pdfs().empty());
}

TEST_F(PdfAOutputTest, UniversalAccessibilityAddsBothIdentifications)
{
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"OutputFormat", "PDFUA"}, {"PDFUALevel", "R"}})) << errors();
    ASSERT_EQ(1u, pdfs().size());
    const std::string meta = info(pdfs()[0], "-meta");
    EXPECT_THAT(meta, HasSubstr("pdfaid:part"));
    EXPECT_THAT(meta, HasSubstr("pdfuaid:part"));
    // PDF/A admits the PDF/UA identification only with its extension schema
    // in the packet, and the packet stays well-formed XML.
    EXPECT_THAT(meta, HasSubstr("<pdfaSchema:namespaceURI>http://www.aiim.org/pdfua/ns/id/</pdfaSchema:namespaceURI>"));
    EXPECT_THAT(meta, HasSubstr("<pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix>"));
    EXPECT_THAT(meta, HasSubstr("<pdfaProperty:name>part</pdfaProperty:name>"));
    {
        std::ofstream xmp(path("meta.xml"));
        xmp << meta.substr(meta.find("<x:xmpmeta"), meta.find("</x:xmpmeta>") + 12 - meta.find("<x:xmpmeta"));
    }
    int status = -1;
    const std::string lint = zpdfRun("xmllint --noout '" + path("meta.xml") + "'", &status);
    EXPECT_EQ(0, status) << lint;
    EXPECT_THAT(info(pdfs()[0]), ::testing::ContainsRegex("Tagged: +yes"));
    // The page content is marked: its text as paragraphs, none of it
    // artifact.
    EXPECT_THAT(vmrReadFile(pdfs()[0]), HasSubstr("/P <</MCID 0>> BDC"));
    EXPECT_THAT(vmrReadFile(pdfs()[0]), Not(HasSubstr("/Artifact BMC")));
    EXPECT_TRUE(vmrQpdfCheck(pdfs()[0]));
}

// PDF/UA asks for the document's language and for its title in the window
// title: the catalog names OutputLanguage, or en-US when it is not set, and
// the viewer preferences say DisplayDocTitle, as qpdf reads the catalog.
TEST_F(PdfAOutputTest, UniversalAccessibilityNamesLanguageAndShowsTitle)
{
    struct Case {
        const char* language;
        const char* lang;
    } cases[] = {{nullptr, "/Lang (en-US)"}, {"de-CH", "/Lang (de-CH)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        for (const std::string& old : pdfs())
            std::remove(old.c_str());
        std::vector<std::pair<std::string, std::string>> settings = {{"OutputFormat", "PDFUA"}, {"PDFUALevel", "R"}};
        if (c.language != nullptr)
            settings.push_back({"OutputLanguage", c.language});
        ASSERT_EQ(0, run(sample("fop-twopages.afp"), settings)) << errors();
        ASSERT_EQ(1u, pdfs().size());
        std::smatch root;
        const std::string trailer = zpdfRun("qpdf --show-object=trailer '" + pdfs()[0] + "'");
        ASSERT_TRUE(std::regex_search(trailer, root, std::regex("/Root ([0-9]+) 0 R"))) << trailer;
        const std::string catalog = zpdfRun("qpdf --show-object=" + root[1].str() + " '" + pdfs()[0] + "'");
        EXPECT_THAT(catalog, HasSubstr(c.lang));
        EXPECT_THAT(catalog, ::testing::ContainsRegex("/ViewerPreferences << .*/DisplayDocTitle true"));
    }
}

TEST_F(PdfAOutputTest, IndexEntriesBecomeTheOutlineOfEachFile)
{
    ASSERT_EQ(0, run(sample("fop-statement.afp"), {{"OutputFormat", "PDF"}, {"PDFBookMark", "on"}})) << errors();
    ASSERT_EQ(1u, pdfs().size());
    const std::string outline = zpdfRun("qpdf --json --json-key=outlines '" + pdfs()[0] + "'");
    EXPECT_THAT(outline, HasSubstr("\"title\": \"ACCOUNT\""));
    EXPECT_THAT(outline, HasSubstr("\"title\": \"0012-3456-78\""));
    // The group's entries come once, whatever number of its pages.
    EXPECT_EQ(1, zpdfCount(outline, "\"title\": \"ACCOUNT\""));
    EXPECT_EQ(1, zpdfCount(outline, "\"title\": \"0012-3456-78\""));
    EXPECT_TRUE(vmrQpdfCheck(pdfs()[0]));
}

TEST_F(PdfAOutputTest, PartOneDrawsNoTransparency)
{
    // The watermark without Multiply, "Transparent" ignored: no blend mode
    // at all, and the watermark's font embedded like every other.
    ASSERT_EQ(0, run(sample("fop-twopages.afp"), {{"OutputFormat", "PDFA"},
                                                   {"Watermark", "Confidential,Helvetica,600,0,189,219,231"},
                                                   {"PKEY", "Transparent"},
                                                   {"QuietMode", "off"}}))
        << errors();
    ASSERT_EQ(1u, pdfs().size());
    const std::string pdf = vmrReadFile(pdfs()[0]);
    EXPECT_THAT(pdf, HasSubstr("(Confidential) Tj"));
    EXPECT_THAT(pdf, Not(HasSubstr("/BM ")));
    EXPECT_THAT(zpdfRun("pdffonts '" + pdfs()[0] + "'"), Not(::testing::ContainsRegex("(WinAnsi|Custom|Builtin) +no ")));
    EXPECT_TRUE(vmrQpdfCheck(pdfs()[0]));
}
