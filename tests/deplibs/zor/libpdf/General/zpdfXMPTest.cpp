/*
 * Checks the XMP packets the library writes for PDF/A, PDF/UA and embedded fonts, first alone and
 * then inside whole PDF files. The packet tests set up a document, call a generator, and compare
 * the text and the order of its schemas, with xmllint judging whether it is well-formed. The file
 * tests choose the conformance before zpdf_init, finish the document, take its bytes from memory
 * and follow object numbers from one dictionary to the next. They also run qpdf and pdfinfo on a
 * saved copy, so these tools have to be installed along with xmllint.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>


#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"

namespace {

// A page box in points: 612 by 792 is 8.5 by 11 inches at 72 points to the inch.
const char letter[] = "0 0 612 792";

// Closes the document when the scope ends, also when a failed ASSERT leaves the test early. It
// must not be copied, since both copies would close the same document.
struct Doc {
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    ~Doc() { zpdf_close(doc); }
};

// Takes the generator as a function pointer so that one helper serves the document generators,
// which share this signature. The generator allocates the bytes, which are copied and freed here.
// A null result becomes an empty string, so the caller's own comparisons can still run and fail.
std::string packetOf(int64_t (*generate)(_zpdf_doc*, unsigned char**), _zpdf_doc* doc)
{
    unsigned char* bytes = nullptr;
    const int64_t length = generate(doc, &bytes);
    EXPECT_LT(0, length);
    std::string out = bytes != nullptr ? std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(length))
                                       : std::string();
    std::free(bytes);
    return out;
}

// What xmllint says of a packet: empty when it is well-formed.
std::string lint(const std::string& xml)
{
    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char name[] = "/tmp/zpdfXMP.XXXXXX";
    const int fd = mkstemp(name);
    // This text is not empty, so a caller expecting "" fails and shows the reason.
    if (fd < 0)
        return "no temporary file";
    // mkstemp has already created the file under a unique name; only the name is needed from here
    // on.
    close(fd);
    vmrWriteFile(name, std::vector<unsigned char>(xml.begin(), xml.end()));
    // With --noout the parsed document is not printed, which leaves only complaints as output.
    std::string out = zpdfRun(std::string("xmllint --noout ") + name);
    std::remove(name);
    return out;
}

// The elements of a packet in order, without their namespaces' values.
std::vector<std::string> descriptions(const std::string& xml)
{
    std::vector<std::string> out;
    // Captures the prefix declared directly after rdf:about, so a description that declares
    // several namespaces is listed once, under its first. The regex needs a name of its own,
    // because the iterators keep pointing to it during the loop.
    const std::regex about("<rdf:Description rdf:about=\"\" xmlns:([A-Za-z]+)=");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), about); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

TEST(zpdfXMP, SchemasOfEachPacket)
{
    Doc d;
    // One document is given both identifications, so the three generators work from the same data
    // and differ only in the schemas they choose.
    zpdf_generatePDFA(d.doc, 1, 2, 0, 0, 0, 0, 'A');
    zpdf_generatePDFUA(d.doc, 1, 1, 0, 0, 0, 0);
    zpdf_setDocumentUUID(d.doc, "0f8e3c2a-1111-4222-8333-444455556666");
    zpdf_setCreationTimeStamp(d.doc, 1706745599);
    using V = std::vector<std::string>;
    const struct {
        int64_t (*generate)(_zpdf_doc*, unsigned char**);
        V schemas;
    } cases[] = {
        {_zpdf_metadata_generateDocumentInfoForPDFA, V{"pdf", "xmp", "dc", "pdfaid", "xmpMM"}},
        {_zpdf_metadata_generateDocumentInfoForPDFUA, V{"pdf", "dc", "pdfuaid"}},
        // PDF/A admits the PDF/UA identification with its extension schema.
        {_zpdf_metadata_generateDocumentInfoForPDFA_UA,
         V{"pdf", "xmp", "dc", "pdfaid", "pdfaExtension", "pdfuaid", "xmpMM"}},
    };
    for (const auto& c : cases) {
        const std::string xml = packetOf(c.generate, d.doc);
        EXPECT_EQ(c.schemas, descriptions(xml)) << xml;
        EXPECT_EQ(0u, xml.find("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                               "  <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                               "xmlns:iX=\"http://ns.adobe.com/iX/1.0/\">\n"));
        // 19 is the length of the closing instruction, so nothing may follow it, not even a line
        // end.
        EXPECT_EQ(xml.size() - 19, xml.rfind("<?xpacket end=\"r\"?>"));
        EXPECT_EQ("", lint(xml));
    }
    const std::string xml = packetOf(_zpdf_metadata_generateDocumentInfoForPDFA_UA, d.doc);
    // The creation time shows up both as CreateDate and in the history event, and the UUID both
    // bare and behind "uuid:". No title was set, so "No Title" takes its place.
    for (const char* line :
         {"<pdf:Producer>Tovi PDF Library V4.0</pdf:Producer>", "<xmp:CreateDate>2024-01-31T23:59:59Z</xmp:CreateDate>",
          "<xmp:CreatorTool>A zorPDFLib program</xmp:CreatorTool>",
          "<rdf:li>0f8e3c2a-1111-4222-8333-444455556666</rdf:li>",
          "<xmpMM:DocumentID>uuid:0f8e3c2a-1111-4222-8333-444455556666</xmpMM:DocumentID>",
          "<rdf:li rdf:parseType=\"Resource\">", "<stEvt:when>2024-01-31T23:59:59Z</stEvt:when>",
          "<dc:format>application/pdf</dc:format>", "<rdf:li xml:lang=\"x-default\">No Title</rdf:li>",
          "<pdfuaid:part>1</pdfuaid:part>", "xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"",
          "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\""})
        EXPECT_NE(std::string::npos, xml.find(line)) << line;
    EXPECT_EQ(std::string::npos, xml.find("dc:language")); // no language set
    EXPECT_EQ(std::string::npos, xml.find("pdfuaid:conformance"));
}

TEST(zpdfXMP, IdentificationAmendmentsAndCorrigenda)
{
    // An amendment or corrigendum is written as major:minor between part and conformance, and a
    // major of 0 leaves it out: in the third case the amendment year 2005 does not appear.
    const struct {
        int amdMajor, amdMinor, corrMajor, corrMinor;
        const char* expected;
    } cases[] = {
        {0, 0, 0, 0, "<pdfaid:part>2</pdfaid:part>\n      <pdfaid:conformance>A</pdfaid:conformance>\n"},
        {1, 2005, 0, 0,
         "<pdfaid:part>2</pdfaid:part>\n      <pdfaid:amd>1:2005</pdfaid:amd>\n      <pdfaid:conformance>A</pdfaid:conformance>\n"},
        {0, 2005, 2, 2011,
         "<pdfaid:part>2</pdfaid:part>\n      <pdfaid:corr>2:2011</pdfaid:corr>\n      <pdfaid:conformance>A</pdfaid:conformance>\n"},
    };
    for (const auto& c : cases) {
        Doc d;
        // The level is given in lower case here, yet the packet is expected to say A.
        zpdf_generatePDFA(d.doc, 1, 2, c.amdMajor, c.amdMinor, c.corrMajor, c.corrMinor, 'a');
        const std::string xml = packetOf(_zpdf_metadata_generateDocumentInfoForPDFA, d.doc);
        EXPECT_NE(std::string::npos, xml.find(c.expected)) << xml;
    }
}

TEST(zpdfXMP, TextsAreUTF8EscapedAndExtraDescriptionsRaw)
{
    Doc d;
    zpdf_generatePDFUA(d.doc, 1, 1, 0, 0, 0, 0);
    // The setters are given Latin-1 bytes: E9 has to come out as the UTF-8 pair C3 A9, and the
    // markup characters as entities.
    zpdf_setTitle(d.doc, "Caf\xE9 <menu> & more");
    zpdf_setKeywords(d.doc, "r\xE9sum\xE9");
    // The tab may stay, but XML 1.0 does not allow byte 1, so a blank is expected in its place.
    zpdf_setSubject(d.doc, "tab\there\x01");
    zpdf_setAuthor(d.doc, "A & B");
    zpdf_setLanguage(d.doc, "fr-FR");
    // Both descriptions use the same prefix and differ in content, so their order in the packet
    // can be told apart.
    const std::string first = "<rdf:Description rdf:about=\"\" xmlns:my=\"urn:x\"><my:a>1</my:a></rdf:Description>";
    const std::string second = "<rdf:Description rdf:about=\"\" xmlns:my=\"urn:x\"><my:b>2</my:b></rdf:Description>";
    EXPECT_EQ(0, zpdf_addRDFDescriptionToDocumentMetadata(d.doc, first.c_str(), static_cast<int64_t>(first.size())));
    EXPECT_EQ(0, zpdf_addRDFDescriptionToDocumentMetadata(d.doc, second.c_str(), static_cast<int64_t>(second.size())));
    // A length of zero, a null text and a null document are each refused with -1.
    EXPECT_EQ(-1, zpdf_addRDFDescriptionToDocumentMetadata(d.doc, first.c_str(), 0));
    EXPECT_EQ(-1, zpdf_addRDFDescriptionToDocumentMetadata(d.doc, nullptr, 5));
    EXPECT_EQ(-1, zpdf_addRDFDescriptionToDocumentMetadata(nullptr, "x", 1));

    const std::string xml = packetOf(_zpdf_metadata_generateDocumentInfoForPDFUA, d.doc);
    EXPECT_EQ("", lint(xml)) << xml;
    EXPECT_NE(std::string::npos, xml.find("<pdf:Keywords>r\xC3\xA9sum\xC3\xA9</pdf:Keywords>"));
    EXPECT_NE(std::string::npos, xml.find("x-default\">Caf\xC3\xA9 &lt;menu&gt; &amp; more</rdf:li>")) << xml;
    EXPECT_NE(std::string::npos, xml.find("x-default\">tab\there </rdf:li>")) << xml; // no control byte
    EXPECT_NE(std::string::npos, xml.find("<rdf:li>A &amp; B</rdf:li>"));
    EXPECT_NE(std::string::npos, xml.find("<dc:language>\n        <rdf:Bag>\n          <rdf:li>fr-FR</rdf:li>"));
    const size_t a = xml.find(first);
    const size_t b = xml.find(second);
    ASSERT_NE(std::string::npos, a);
    // The second description starts exactly where the first ends: both are kept byte for byte, in
    // the order added, with nothing between them.
    EXPECT_EQ(a + first.size(), b);
    // A description of the library's own must have closed before the added ones begin. If none
    // were found, rfind would give npos, the largest value, and the check would fail.
    EXPECT_LT(xml.rfind("</rdf:Description>", a), a);
    EXPECT_LT(b, xml.find("</rdf:RDF>"));
}

TEST(zpdfXMP, EncodingConversionAndBadArguments)
{
    char* text = _zpdf_metadata_convertEncoding("caf\xE9", "ISO-8859-1");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("caf\xC3\xA9", text);
    std::free(text); // libxml2 allocates with malloc
    // An unknown encoding name gives null, as a null text does, so neither call leaves anything to
    // free.
    EXPECT_EQ(nullptr, _zpdf_metadata_convertEncoding("x", "no-such-encoding"));
    EXPECT_EQ(nullptr, _zpdf_metadata_convertEncoding(nullptr, "ISO-8859-1"));

    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(-1, _zpdf_metadata_generateDocumentInfoForPDFA(nullptr, &out));
    EXPECT_EQ(-1, _zpdf_metadata_generateFontInfo(nullptr, nullptr, &out));
}

TEST(zpdfXMP, FontPacket)
{
    Doc d;
    // Zeroed first, so what is not set below is null. No usage terms are given, and the packet is
    // expected to say NULL for them.
    _zpdf_ext_font font = {};
    font.name = const_cast<char*>("DejaVuSans");
    font.copyright = const_cast<char*>("Copyright \xA9 2003 <Bitstream>");
    font.vendor = const_cast<char*>("PfEd");
    unsigned char* bytes = nullptr;
    const int64_t length = _zpdf_metadata_generateFontInfo(d.doc, &font, &bytes);
    ASSERT_LT(0, length);
    const std::string packet(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    std::free(bytes);
    EXPECT_EQ("", lint(packet)) << packet;
    // A packet PDF/A readers take: the RDF inside x:xmpmeta.
    EXPECT_NE(std::string::npos, packet.find("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"));
    EXPECT_EQ((std::vector<std::string>{"dc", "xmpRights"}), descriptions(packet));
    for (const char* part : {"<dc:title>\n        <rdf:Alt>\n          <rdf:li xml:lang=\"x-default\">DejaVuSans</rdf:li>",
                             "x-default\">Copyright \xC2\xA9 2003 &lt;Bitstream&gt;</rdf:li>",
                             "<xmpRights:Marked>True</xmpRights:Marked>", "<rdf:li>PfEd</rdf:li>",
                             "<xmpRights:UsageTerms>\n        <rdf:Alt>\n          <rdf:li xml:lang=\"x-default\">NULL</rdf:li>"})
        EXPECT_NE(std::string::npos, packet.find(part)) << part << "\n" << packet;
}

// Whole PDF/A and PDF/UA files.
class zpdfConformanceFiles : public vmrTempDirTest {
protected:
    // Finalizes the document, writes its bytes to the test's directory under the given name and
    // lets qpdf check that copy. The bytes are also returned for text searches. The document stays
    // open, and the caller has to close it after this call.
    std::string save(_zpdf_doc* doc, const char* name)
    {
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        const std::string pdf = zpdfMemoryPDF(doc);
        vmrWriteFile(path(name), std::vector<unsigned char>(pdf.begin(), pdf.end()));
        int status = -1;
        const std::string out = zpdfRun("qpdf --check " + path(name), &status);
        EXPECT_EQ(0, status) << out;
        return pdf;
    }
};

TEST_F(zpdfConformanceFiles, PDFAWithOutputIntentAndEmbeddedFont)
{
    // One round without and one with compression, as the colour profile's dictionary differs
    // between them while the metadata must not.
    for (int compress = 0; compress <= 1; ++compress) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_generatePDFA(doc, 1, 2, 0, 0, 0, 0, 'B');
        zpdf_enableCompression(doc, compress);
        zpdf_setTitle(doc, "Rapport \xE9t\xE9");
        zpdf_setKeywords(doc, "caf\xE9");
        ASSERT_EQ(1, zpdf_addOutputIntent(doc, 1, "GTS_PDFA1"));
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        const std::string ttf = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/DejaVuSans-subset.ttf");
        ASSERT_FALSE(ttf.empty());
        // One width for each code from 32 to 126, which makes 126 - 32 + 1 = 95.
        std::vector<uint16_t> widths(95, 600);
        _zpdf_font_desc desc = {};
        desc.ascent = 760;
        desc.descent = -240;
        desc.flags = 32;
        desc.fontName = const_cast<char*>("DejaVuSans");
        ASSERT_EQ(0, zpdf_setFontUsingStream(doc, 1, "DejaVu", "DejaVuSans", "WinAnsiEncoding", 32, 12, 126,
                                             widths.data(), &desc, "DejaVuSans.ttf",
                                             reinterpret_cast<const unsigned char*>(ttf.data()),
                                             static_cast<int64_t>(ttf.size()), nullptr, nullptr, 0, nullptr, 0));
        zpdf_beginText(doc, 0);
        zpdf_rawText(doc, "Archive", 7, 72, 700, 0);
        zpdf_endText(doc);
        zpdf_finalizePage(doc, 1);
        const std::string pdf = save(doc, "pdfa.pdf");
        zpdf_close(doc);

        std::smatch m;
        // The catalog must name the output intent and the metadata on adjoining lines. The object
        // numbers are copied into strings because m is reused by the next search.
        ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/OutputIntents \\[(\\d+) 0 R\\]\n/Metadata (\\d+) 0 R\n")));
        const std::string intent = m[1];
        const std::string metadata = m[2];
        // Follows the first number to the output intent object, which in turn gives the number of
        // the colour profile stream.
        ASSERT_TRUE(std::regex_search(pdf, m, std::regex("\n" + intent + " 0 obj\n<<\n/Type /OutputIntent\n/S /GTS_PDFA1\n"
                                                         "/OutputConditionIdentifier \\(sRGB IEC61966-2-1 noBPC\\)\n"
                                                         "/DestOutputProfile (\\d+) 0 R\n>>\nendobj\n")));
        const std::string profile = m[1];
        // The profile has three components. Uncompressed, its length is fixed at 3024 bytes;
        // compressed, the length is left open and a filter must be named.
        const std::string profileHead = compress ? "<<\n/N 3\n/Length \\d+\n/Filter \\[/FlateDecode\\]\n>>\nstream\n"
                                                 : "<</N 3\n/Length 3024>>\nstream\n";
        EXPECT_TRUE(std::regex_search(pdf, std::regex("\n" + profile + " 0 obj\n" + profileHead)));
        // There is no filter entry in either round: the packet stays readable as plain text even
        // with compression on.
        EXPECT_TRUE(std::regex_search(pdf, std::regex("\n" + metadata + " 0 obj\n<</Type /Metadata /Subtype /XML  /Length \\d+>>\nstream\n<\\?xpacket")));

        const std::string meta = zpdfRun("pdfinfo -meta " + path("pdfa.pdf"));
        EXPECT_NE(std::string::npos, meta.find("<pdfaid:part>2</pdfaid:part>"));
        EXPECT_NE(std::string::npos, meta.find("Rapport \xC3\xA9t\xC3\xA9"));
        EXPECT_NE(std::string::npos, meta.find("caf\xC3\xA9"));
        // pdfinfo passes the packet on to xmllint, so empty output means that it is still
        // well-formed once read back from the file.
        EXPECT_EQ("", zpdfRun("pdfinfo -meta " + path("pdfa.pdf") + " | xmllint --noout -"));

        // The embedded program carries its own packet.
        ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/Length1 \\d+\n/Metadata (\\d+) 0 R\n>>")));
        const std::string fontMeta = m[1];
        const size_t at = pdf.find("\n" + fontMeta + " 0 obj\n<</Type /Metadata /Subtype /XML  /Length ");
        ASSERT_NE(std::string::npos, at);
        // The search starts at the font metadata object, so it finds that object's own stream. The
        // 7 skips "stream" and its line end, and the packet runs up to the line end before
        // endstream.
        const size_t start = pdf.find("stream\n", at) + 7;
        const std::string packet = pdf.substr(start, pdf.find("\nendstream", start) - start);
        EXPECT_EQ("", lint(packet));
        EXPECT_NE(std::string::npos, packet.find("DejaVuSans"));
        EXPECT_EQ(0u, pdf.find("%PDF-1.7\n"));
    }
}

TEST_F(zpdfConformanceFiles, PDFUAOnlyAndAMetadataObjectAlwaysWritten)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_generatePDFUA(doc, 1, 1, 0, 0, 0, 0);
    zpdf_setLanguage(doc, "de");
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    zpdf_finalizePage(doc, 1);
    const std::string pdf = save(doc, "ua.pdf");
    zpdf_close(doc);
    // With PDF/UA alone and no output intent added, the file must not contain one.
    EXPECT_EQ(std::string::npos, pdf.find("/OutputIntents"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/Lang\\(de\\)\n/Metadata (\\d+) 0 R\n")));
    const std::string meta = zpdfRun("pdfinfo -meta " + path("ua.pdf"));
    EXPECT_NE(std::string::npos, meta.find("<pdfuaid:part>1</pdfuaid:part>"));
    // The xmp and xmpMM schemas belong to the PDF/A packets; the PDF/UA packet does without them.
    EXPECT_EQ(std::string::npos, meta.find("xmlns:xmp="));
    EXPECT_EQ(std::string::npos, meta.find("xmpMM"));

    // A packet that cannot be made still leaves its object, reported.
    zpdfReportCatcher catcher;
    // Neither PDF/A nor PDF/UA is chosen here, so there is no packet to generate.
    _zpdf_doc* plain = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(plain, zpdfCaughtDocReport);
    zpdf_init(plain);
    // -2 means that the object was written with an empty stream, so references to number 3 still
    // resolve. Object number 0 is refused with -1.
    EXPECT_EQ(-2, _zpdf_WriteDocumentMetadata(plain, 3));
    EXPECT_EQ(-1, _zpdf_WriteDocumentMetadata(plain, 0));
    const std::string body = zpdfMemoryPDF(plain);
    // The whole output is compared, which also shows that the refused call wrote nothing.
    EXPECT_EQ("3 0 obj\n<</Type /Metadata /Subtype /XML  /Length 0>>\nstream\n\nendstream\nendobj\n", body);
    // Only the missing packet is reported; the refused object number gives its return value and no
    // report.
    ASSERT_EQ(1u, catcher.reports().size());
    EXPECT_EQ("1 zpdf: _zpdf_WriteDocumentMetadata:Not build with XMP data generation support", catcher.reports()[0]);
    zpdf_close(plain);
}

} // namespace
