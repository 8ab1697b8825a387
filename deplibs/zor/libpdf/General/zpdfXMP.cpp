// XMP packets of PDF/A and PDF/UA documents and of the font programs they
// embed, written with libxml2's text writer into a libxml2 memory buffer.
// Texts of the document are ISO-8859-1 and are converted to UTF-8 before
// they enter a packet, so every packet is well-formed UTF-8 XML.
//
// libxml2's global clean-up is never called here: it resets the library for
// the whole process, and other parts of the SDK use libxml2 at the same time.
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <string>

#include <libxml/encoding.h>
#include <libxml/xmlmemory.h>
#include <libxml/xmlwriter.h>
#include "zorLazyXml.h"

#include "zpdfPrivate.h"

extern "C" {
// The property writers: the text writer's result, -1 for no writer or name.
int _zpdf_metadata_writeSimpleElement(xmlTextWriterPtr writer, const char* name, const char* value);
// Both writers are declared up here because the helpers and schema writers below call them, while
// their definitions stand near the end with the other extern "C" functions.
int _zpdf_metadata_writeLangAltComplexElement(xmlTextWriterPtr writer, const char* name, const char* value);
}

namespace {

const char packetHeader[] = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
// By the XMP convention, end="r" marks the packet as read-only, so a consumer shouldn't edit it in
// place.
const char packetTrailer[] = "<?xpacket end=\"r\"?>";

const char nsRDF[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char nsIX[] = "http://ns.adobe.com/iX/1.0/";
const char nsPDF[] = "http://ns.adobe.com/pdf/1.3/";
const char nsXMP[] = "http://ns.adobe.com/xap/1.0/";
const char nsDC[] = "http://purl.org/dc/elements/1.1/";
const char nsPDFAId[] = "http://www.aiim.org/pdfa/ns/id/";
const char nsPDFUAId[] = "http://www.aiim.org/pdfua/ns/id/";
const char nsXMPMM[] = "http://ns.adobe.com/xap/1.0/mm/";
const char nsStEvt[] = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
const char nsXMPRights[] = "http://ns.adobe.com/xap/1.0/rights/";

// Only the pointer type changes: nothing is copied or converted. The bytes must already be UTF-8,
// so document text goes through xmlText first, while literals and namespace URIs can be passed
// directly.
const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// A missing text ends up in the packet as the literal word NULL, not as an empty or absent
// element. Writers that need another outcome test the field themselves, as the Dublin Core writer
// does for author and language.
const char* orNull(const char* text)
{
    return text != nullptr ? text : "NULL";
}

// The UTF-8 form of an ISO-8859-1 text, with the control characters XML
// cannot carry turned into blanks.
std::string xmlText(const char* text)
{
    // A null text gives an empty string, so callers can use c_str() on the result without a test
    // of their own.
    if (text == nullptr)
        return std::string();
    char* converted = _zpdf_metadata_convertEncoding(text, "ISO-8859-1");
    std::string out = converted != nullptr ? converted : text;
    // The converted text comes from libxml2's allocator and has to go back through xmlFree. A null
    // result from a failed conversion is harmless here.
    xmlFree(converted);
    // Working byte by byte can't damage multi-byte characters, since every byte of a UTF-8
    // sequence is 0x80 or higher. Tab, line feed and carriage return stay. The bytes 41 01 42, for
    // instance, come out as "A B".
    for (char& c : out) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below as
        // control characters. The cast keeps accented letters from being blanked.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
            c = ' ';
    }
    return out;
}

// The creation time in the UTC form XMP dates take.
std::string createDate(const _zpdf_doc* doc)
{
    // The stamp is built in this local array and copied into the returned string before the array
    // goes out of scope.
    char stamp[20];
    return std::string(_zpdf_time_generateTimeStamp(doc->creationTime, 1, stamp)) + "Z";
}

// Each call gives the writer's result; the first negative one ends the
// schema with it.
#define ZPDF_XMP_TRY(call)        \
    do {                          \
        const int rc_ = (call);   \
        if (rc_ < 0)              \
            return rc_;           \
    } while (0)

// Leaves rdf:Description open with its start tag unfinished: the caller may still add attributes,
// but only before the first child, and must end the element itself. The prefix argument is the
// whole attribute name, such as "xmlns:pdf".
int startDescription(xmlTextWriterPtr w, const char* prefix, const char* ns)
{
    ZPDF_XMP_TRY(xmlTextWriterStartElement(w, X("rdf:Description")));
    ZPDF_XMP_TRY(xmlTextWriterWriteAttribute(w, X("rdf:about"), X("")));
    return xmlTextWriterWriteAttribute(w, X(prefix), X(ns));
}

// "<name><container><rdf:li>value</rdf:li></container></name>"
int writeListElement(xmlTextWriterPtr w, const char* name, const char* container, const char* value)
{
    // Opens two elements and closes both, so the writer is back at the caller's nesting level on
    // success. After a failure they stay open, which is acceptable because the callers then give
    // up the packet.
    ZPDF_XMP_TRY(xmlTextWriterStartElement(w, X(name)));
    ZPDF_XMP_TRY(xmlTextWriterStartElement(w, X(container)));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "rdf:li", value));
    ZPDF_XMP_TRY(xmlTextWriterEndElement(w));
    return xmlTextWriterEndElement(w);
}

// Amendment and corrigendum are optional: a major number of 0 or less leaves the element out. With
// part 2, amdMajor 1, amdMinor 2005 and corrMajor 0, it writes part "2" and amd "1:2005" and no
// corr.
int writeIdentification(xmlTextWriterPtr w, const char* prefix, int part, int amdMajor, int amdMinor,
                        int corrMajor, int corrMinor)
{
    const std::string p(prefix);
    // The concatenated name is a temporary that lives until the end of the full expression, so the
    // pointer from c_str() stays valid for the whole call.
    ZPDF_XMP_TRY(xmlTextWriterWriteFormatElement(w, X((p + ":part").c_str()), "%d", part));
    if (amdMajor > 0)
        ZPDF_XMP_TRY(xmlTextWriterWriteFormatElement(w, X((p + ":amd").c_str()), "%d:%d", amdMajor, amdMinor));
    if (corrMajor > 0)
        ZPDF_XMP_TRY(xmlTextWriterWriteFormatElement(w, X((p + ":corr").c_str()), "%d:%d", corrMajor, corrMinor));
    // Success is a plain 0 here, whereas the text writer's own calls return a byte count. Callers
    // therefore test only for negative results.
    return 0;
}

// ------------------------------------------------------------- schemas

int _zpdf_metadata_writeAdobePDFSchemaForDocument(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    // The pattern shared by the schema writers starts here: refuse null arguments with -1, open a
    // description with its namespace, write the properties, then close the description with the
    // last call.
    ZPDF_XMP_TRY(startDescription(w, "xmlns:pdf", nsPDF));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "pdf:Producer", _zpdf_getProducer()));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "pdf:Keywords", orNull(doc->keywords)));
    return xmlTextWriterEndElement(w);
}

int _zpdf_metadata_writeBasicXMPSchemaForDocument(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    ZPDF_XMP_TRY(startDescription(w, "xmlns:xmp", nsXMP));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "xmp:CreateDate", createDate(doc).c_str()));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "xmp:CreatorTool", orNull(doc->creator)));
    // The bare UUID goes in here, while the media management schema writes the same field with
    // "uuid:" in front.
    ZPDF_XMP_TRY(writeListElement(w, "xmp:Identifier", "rdf:Bag", doc->documentUuid));
    return xmlTextWriterEndElement(w);
}

int _zpdf_metadata_writeDublinCoreSchemaForDocument(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    ZPDF_XMP_TRY(startDescription(w, "xmlns:dc", nsDC));
    // Without an author the sequence holds one empty item.
    ZPDF_XMP_TRY(writeListElement(w, "dc:creator", "rdf:Seq", doc->author != nullptr ? doc->author : ""));
    ZPDF_XMP_TRY(_zpdf_metadata_writeLangAltComplexElement(w, "dc:title", orNull(doc->title)));
    ZPDF_XMP_TRY(_zpdf_metadata_writeLangAltComplexElement(w, "dc:description", orNull(doc->subject)));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "dc:format", "application/pdf"));
    // A missing language drops the whole element, unlike title and subject, which are written as
    // NULL.
    if (doc->language != nullptr)
        ZPDF_XMP_TRY(writeListElement(w, "dc:language", "rdf:Bag", doc->language));
    return xmlTextWriterEndElement(w);
}

int _zpdf_metadata_writePDFAIdentificationSchemaForDocument(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    ZPDF_XMP_TRY(startDescription(w, "xmlns:pdfaid", nsPDFAId));
    ZPDF_XMP_TRY(writeIdentification(w, "pdfaid", doc->pdfaPart, doc->pdfaAmendmentMajor, doc->pdfaAmendmentMinor,
                                     doc->pdfaCorrigendumMajor, doc->pdfaCorrigendumMinor));
    // Conformance is one character, printed with %c. It is written here and not in
    // writeIdentification because the PDF/UA identification, which shares that helper, has no such
    // property.
    ZPDF_XMP_TRY(xmlTextWriterWriteFormatElement(w, X("pdfaid:conformance"), "%c", doc->pdfaConformance));
    return xmlTextWriterEndElement(w);
}

// PDF/A admits a schema outside its own list only with its description in
// the packet: the PDF/UA identification is one of them.
const char pdfuaIdExtension[] =
    "\n    <rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\""
    " xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\""
    " xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
    "      <pdfaExtension:schemas>\n"
    "        <rdf:Bag>\n"
    "          <rdf:li rdf:parseType=\"Resource\">\n"
    "            <pdfaSchema:schema>PDF/UA Universal Accessibility Schema</pdfaSchema:schema>\n"
    "            <pdfaSchema:namespaceURI>http://www.aiim.org/pdfua/ns/id/</pdfaSchema:namespaceURI>\n"
    "            <pdfaSchema:prefix>pdfuaid</pdfaSchema:prefix>\n"
    "            <pdfaSchema:property>\n"
    "              <rdf:Seq>\n"
    "                <rdf:li rdf:parseType=\"Resource\">\n"
    "                  <pdfaProperty:name>part</pdfaProperty:name>\n"
    "                  <pdfaProperty:valueType>Integer</pdfaProperty:valueType>\n"
    "                  <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "                  <pdfaProperty:description>Indicates, which part of ISO 14289 standard is followed</pdfaProperty:description>\n"
    "                </rdf:li>\n"
    "                <rdf:li rdf:parseType=\"Resource\">\n"
    "                  <pdfaProperty:name>amd</pdfaProperty:name>\n"
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "                  <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "                  <pdfaProperty:description>Optional PDF/UA amendment identifier</pdfaProperty:description>\n"
    "                </rdf:li>\n"
    "                <rdf:li rdf:parseType=\"Resource\">\n"
    "                  <pdfaProperty:name>corr</pdfaProperty:name>\n"
    "                  <pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "                  <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "                  <pdfaProperty:description>Optional PDF/UA corrigenda identifier</pdfaProperty:description>\n"
    "                </rdf:li>\n"
    "              </rdf:Seq>\n"
    "            </pdfaSchema:property>\n"
    "          </rdf:li>\n"
    "        </rdf:Bag>\n"
    "      </pdfaExtension:schemas>\n"
    "    </rdf:Description>";

// Uses the same helper as the PDF/A identification but with the pdfuaid prefix. In a combined
// PDF/A and PDF/UA packet, the raw extension block above describes the part, amd and corr
// properties written here.
int _zpdf_metadata_writePDFUAIdentificationSchemaForDocument(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    ZPDF_XMP_TRY(startDescription(w, "xmlns:pdfuaid", nsPDFUAId));
    ZPDF_XMP_TRY(writeIdentification(w, "pdfuaid", doc->pdfuaPart, doc->pdfuaAmendmentMajor,
                                     doc->pdfuaAmendmentMinor, doc->pdfuaCorrigendumMajor,
                                     doc->pdfuaCorrigendumMinor));
    return xmlTextWriterEndElement(w);
}

// The description of the PDF/UA identification schema, for a file that is
// PDF/A as well.
int writePDFUAIdentificationExtension(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    // Raw output skips escaping, which would turn the markup into text. The block declares its own
    // pdfa namespaces but takes the rdf prefix from the enclosing rdf:RDF, so it is only valid
    // inside that element. The document is checked but adds nothing; the parameter fits the
    // signature the schema table needs.
    return xmlTextWriterWriteRaw(w, X(pdfuaIdExtension));
}

int _zpdf_metadata_writeMediaManagementSchemaForDocument(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    ZPDF_XMP_TRY(startDescription(w, "xmlns:xmpMM", nsXMPMM));
    // This second namespace can still be added because startDescription leaves the start tag open.
    // It must come before the first child element, and the stEvt properties below depend on it.
    ZPDF_XMP_TRY(xmlTextWriterWriteAttribute(w, X("xmlns:stEvt"), X(nsStEvt)));
    const std::string id = std::string("uuid:") + doc->documentUuid;
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "xmpMM:DocumentID", id.c_str()));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "xmpMM:VersionID", "1.0.0"));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "xmpMM:RenditionClass", "default"));
    ZPDF_XMP_TRY(xmlTextWriterStartElement(w, X("xmpMM:History")));
    ZPDF_XMP_TRY(xmlTextWriterStartElement(w, X("rdf:Seq")));
    ZPDF_XMP_TRY(xmlTextWriterStartElement(w, X("rdf:li")));
    // With parseType "Resource", the children of this list item are read as properties of one
    // event, so no nested rdf:Description is needed.
    ZPDF_XMP_TRY(xmlTextWriterWriteAttribute(w, X("rdf:parseType"), X("Resource")));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "stEvt:action", "created"));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "stEvt:parameters", _zpdf_getProducer()));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "stEvt:softwareAgent", orNull(doc->creator)));
    // Taken from the same creationTime as xmp:CreateDate, so the history's "created" event and the
    // creation date agree.
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "stEvt:when", createDate(doc).c_str()));
    // The four ends close, in order, rdf:li, rdf:Seq, xmpMM:History and rdf:Description. A new
    // level above needs a matching end here.
    ZPDF_XMP_TRY(xmlTextWriterEndElement(w));
    ZPDF_XMP_TRY(xmlTextWriterEndElement(w));
    ZPDF_XMP_TRY(xmlTextWriterEndElement(w));
    return xmlTextWriterEndElement(w);
}

int _zpdf_metadata_writeAdditionalMetadataForDocument(const _zpdf_doc* doc, xmlTextWriterPtr w)
{
    if (doc == nullptr || w == nullptr)
        return -1;
    const _zpdf_memoryStream* s = doc->rdfDescriptionStream;
    // Having nothing to add counts as success: 0 lets documentPacket go on with the packet.
    if (s == nullptr || s->length <= 0)
        return 0;
    // The bytes enter the packet as they were supplied, without escaping or the ISO-8859-1
    // conversion. They have to be well-formed UTF-8 XML that fits directly inside rdf:RDF, with
    // any prefix other than the packet's rdf and iX declared by themselves.
    return xmlTextWriterWriteRawLen(w, s->buffer, s->length);
}

int _zpdf_metadata_writeDublinCoreSchemaForFont(const _zpdf_ext_font* font, xmlTextWriterPtr w)
{
    if (font == nullptr || w == nullptr)
        return -1;
    ZPDF_XMP_TRY(startDescription(w, "xmlns:dc", nsDC));
    // The title is the font's name as its descriptor gives it (readers
    // compare the two); the program's file name only when there is none.
    const char* title = font->descriptor != nullptr && font->descriptor->fontName != nullptr
                            ? font->descriptor->fontName
                            : font->name;
    ZPDF_XMP_TRY(_zpdf_metadata_writeLangAltComplexElement(w, "dc:title", orNull(title)));
    ZPDF_XMP_TRY(_zpdf_metadata_writeLangAltComplexElement(w, "dc:rights", orNull(font->copyright)));
    return xmlTextWriterEndElement(w);
}

// Second and last schema of a font packet. Vendor and rights fall back to the word NULL when
// missing, so Owner and UsageTerms are present in each packet.
int _zpdf_metadata_writeRightsManagementXMPSchemaForFont(const _zpdf_ext_font* font, xmlTextWriterPtr w)
{
    if (font == nullptr || w == nullptr)
        return -1;
    ZPDF_XMP_TRY(startDescription(w, "xmlns:xmpRights", nsXMPRights));
    ZPDF_XMP_TRY(_zpdf_metadata_writeSimpleElement(w, "xmpRights:Marked", "True"));
    ZPDF_XMP_TRY(writeListElement(w, "xmpRights:Owner", "rdf:Bag", orNull(font->vendor)));
    ZPDF_XMP_TRY(_zpdf_metadata_writeLangAltComplexElement(w, "xmpRights:UsageTerms", orNull(font->rights)));
    return xmlTextWriterEndElement(w);
}

// ------------------------------------------------------------- packets

// The writer over its buffer; the writer goes first, it flushes into the
// buffer when freed.
struct Packet {
    // Both pointers are owned by the packet and stay null until open() sets them. The destructor
    // can thus clean up after a failure at any step, including one halfway through open().
    xmlBufferPtr buffer = nullptr;
    xmlTextWriterPtr writer = nullptr;

    ~Packet()
    {
        if (writer != nullptr)
            xmlFreeTextWriter(writer);
        if (buffer != nullptr)
            xmlBufferFree(buffer);
    }

    // 0, -2 no buffer, -3 no writer, -4 the header was refused.
    int open()
    {
        buffer = xmlBufferCreate();
        if (buffer == nullptr)
            return -2;
        writer = xmlNewTextWriterMemory(buffer, 0);
        if (writer == nullptr)
            return -3;
        // Indentation is set before anything is written, so it applies to the elements of the
        // whole packet.
        xmlTextWriterSetIndent(writer, 1);
        xmlTextWriterSetIndentString(writer, X("  "));
        // The writer's result is a byte count on success, so it is mapped to 0 here. Callers treat
        // any nonzero value from open() as an error.
        return xmlTextWriterWriteRaw(writer, X(packetHeader)) < 0 ? -4 : 0;
    }

    // "rdf:RDF" with its two namespaces: 0, or the code of the failing step.
    int startRDF(int startCode, int rdfCode, int iXCode)
    {
        if (xmlTextWriterStartElement(writer, X("rdf:RDF")) < 0)
            return startCode;
        if (xmlTextWriterWriteAttribute(writer, X("xmlns:rdf"), X(nsRDF)) < 0)
            return rdfCode;
        if (xmlTextWriterWriteAttribute(writer, X("xmlns:iX"), X(nsIX)) < 0)
            return iXCode;
        return 0;
    }

    // Writes the trailer and hands the bytes over: the length, or code.
    int64_t finish(int trailerCode, unsigned char** out)
    {
        // The trailer belongs outside the XML elements, so the caller must have ended rdf:RDF and
        // x:xmpmeta before calling finish().
        if (xmlTextWriterWriteRaw(writer, X(packetTrailer)) < 0)
            return trailerCode;
        // Freeing the writer flushes its pending output into the buffer; reading the length
        // earlier could cut off the end of the packet. Setting the pointer to null keeps the
        // destructor from freeing it again.
        xmlFreeTextWriter(writer);
        writer = nullptr;
        const int length = xmlBufferLength(buffer);
        // The bytes are copied into a malloc block because the buffer dies with the packet; the
        // block then belongs to the caller. The extra byte holds a terminator that isn't counted:
        // a packet of 500 bytes takes 501, with bytes[500] zero, and 500 is returned.
        unsigned char* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length) + 1));
        _zpdf_malloc_check(bytes);
        // Same code as a failed buffer creation in open(): -2 means that memory ran out in either
        // place.
        if (bytes == nullptr)
            return -2;
        std::memcpy(bytes, xmlBufferContent(buffer), static_cast<size_t>(length));
        bytes[length] = 0;
        *out = bytes;
        return length;
    }
};

// The values are indexes into schemaWriters, so both lists must keep the same order and grow
// together.
enum Schema { PDF, XMP, DC, PDFAID, PDFUAID, XMPMM, EXTRA, PDFUAEXT };

struct SchemaWriter {
    int (*write)(const _zpdf_doc*, xmlTextWriterPtr);
    // Returned by documentPacket in place of the writer's own negative result. The three
    // identification rows share -11, so that code alone doesn't tell which of them failed.
    int code;
};

// Rows are picked by position through the Schema enum. Swapping two rows without changing the enum
// would write the wrong schema and still compile.
const SchemaWriter schemaWriters[] = {
    {_zpdf_metadata_writeAdobePDFSchemaForDocument, -8},
    {_zpdf_metadata_writeBasicXMPSchemaForDocument, -9},
    {_zpdf_metadata_writeDublinCoreSchemaForDocument, -10},
    {_zpdf_metadata_writePDFAIdentificationSchemaForDocument, -11},
    {_zpdf_metadata_writePDFUAIdentificationSchemaForDocument, -11},
    {_zpdf_metadata_writeMediaManagementSchemaForDocument, -12},
    {_zpdf_metadata_writeAdditionalMetadataForDocument, -13},
    {writePDFUAIdentificationExtension, -11},
};

// Common path of the three document variants: open the buffer, write the wrapper elements, run the
// listed schemas, close and hand over. A failure returns a negative code and leaves *out null, and
// the Packet destructor releases the partial output.
int64_t documentPacket(_zpdf_doc* doc, unsigned char** out, std::initializer_list<Schema> schemas)
{
    if (doc == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    Packet p;
    if (int rc = p.open())
        return rc;
    if (xmlTextWriterStartElement(p.writer, X("x:xmpmeta")) < 0)
        return -5;
    if (xmlTextWriterWriteAttribute(p.writer, X("xmlns:x"), X("adobe:ns:meta/")) < 0)
        return -6;
    // Codes -5 and -6 are reused on purpose of position: -5 stands for either wrapper element
    // failing to start, -6 for either one's first namespace. Only -7, for the iX namespace, is
    // unique to rdf:RDF.
    if (int rc = p.startRDF(-5, -6, -7))
        return rc;
    // Schemas appear in the packet in the order of the caller's list, and the first failing one
    // stops the loop.
    for (Schema s : schemas)
        if (schemaWriters[s].write(doc, p.writer) < 0)
            return schemaWriters[s].code;
    // The first end closes rdf:RDF, the second x:xmpmeta. This only works out if each schema
    // writer has closed what it opened.
    if (xmlTextWriterEndElement(p.writer) < 0 || xmlTextWriterEndElement(p.writer) < 0)
        return -14;
    return p.finish(-15, out);
}

} // namespace

extern "C" {

int _zpdf_metadata_writeSimpleElement(xmlTextWriterPtr writer, const char* name, const char* value)
{
    if (writer == nullptr || name == nullptr)
        return -1;
    // A null value gives an element without content. Many callers never reach this, since orNull
    // has already replaced their null with a word.
    if (value == nullptr)
        return xmlTextWriterWriteElement(writer, X(name), nullptr);
    // The converted string is a temporary that lasts until the write has returned. The text writer
    // escapes markup characters itself, so the value is passed unescaped.
    return xmlTextWriterWriteElement(writer, X(name), X(xmlText(value).c_str()));
}

// Writes a language alternative with a single entry, marked x-default as the one to use for any
// language. A null value becomes an empty entry, so the nesting is the same in both cases.
int _zpdf_metadata_writeLangAltComplexElement(xmlTextWriterPtr writer, const char* name, const char* value)
{
    if (writer == nullptr || name == nullptr)
        return -1;
    ZPDF_XMP_TRY(xmlTextWriterStartElement(writer, X(name)));
    ZPDF_XMP_TRY(xmlTextWriterStartElement(writer, X("rdf:Alt")));
    ZPDF_XMP_TRY(xmlTextWriterStartElement(writer, X("rdf:li")));
    ZPDF_XMP_TRY(xmlTextWriterWriteAttribute(writer, X("xml:lang"), X("x-default")));
    // Converted like every other value, so the packet stays UTF-8.
    ZPDF_XMP_TRY(xmlTextWriterWriteString(writer, X(xmlText(value != nullptr ? value : "").c_str())));
    ZPDF_XMP_TRY(xmlTextWriterEndElement(writer));
    ZPDF_XMP_TRY(xmlTextWriterEndElement(writer));
    return xmlTextWriterEndElement(writer);
}

#undef ZPDF_XMP_TRY

// Converts a zero-terminated text to UTF-8 in a new block that the caller must release with
// xmlFree. Null means failure: a null argument, a text that is too long, an unknown encoding, a
// handler without an input function, incomplete conversion or lack of memory.
char* _zpdf_metadata_convertEncoding(const char* text, const char* encoding)
{
    if (text == nullptr || encoding == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    // Keeps the int arithmetic below from overflowing: the longest accepted text has 1073741822
    // bytes, for which 2 * length + 1 is 2147483645, still within int.
    if (length > static_cast<size_t>(INT_MAX / 2 - 1))
        return nullptr;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    if (handler == nullptr)
        return nullptr;
    char* result = nullptr;
    if (handler->input != nullptr) {
        int inLength = static_cast<int>(length);
        // An ISO-8859-1 character takes at most two bytes in UTF-8, so twice the length is enough
        // for that encoding, plus one for the terminator.
        int outLength = static_cast<int>(2 * length + 1);
        unsigned char* out = static_cast<unsigned char*>(xmlMalloc(static_cast<size_t>(outLength)));
        if (out != nullptr) {
            const int rc = handler->input(out, &outLength, reinterpret_cast<const unsigned char*>(text), &inLength);
            // The handler sets inLength to the bytes consumed and outLength to the bytes produced.
            // Anything short of the full input is dropped, so a truncated text is never returned.
            if (rc < 0 || inLength != static_cast<int>(length)) {
                xmlFree(out);
            } else {
                // Trims the block to the real size. For the two bytes 6E E9, five bytes are
                // reserved, three are produced (6E C3 A9) and four are kept with the terminator.
                unsigned char* shrunk = static_cast<unsigned char*>(xmlRealloc(out, static_cast<size_t>(outLength) + 1));
                if (shrunk == nullptr) {
                    // A failed realloc leaves the old block allocated, so it has to be freed here.
                    xmlFree(out);
                } else {
                    shrunk[outLength] = 0;
                    result = reinterpret_cast<char*>(shrunk);
                }
            }
        }
    }
    // Reached on every path once a handler was found, which is why the failures above fall through
    // instead of returning.
    xmlCharEncCloseFunc(handler);
    return result;
}

// Collects extra RDF for the document's later packets. The upper limit on the length makes the
// narrowing cast below lossless.
int zpdf_addRDFDescriptionToDocumentMetadata(_zpdf_doc* doc, const char* text, int64_t length)
{
    if (doc == nullptr || text == nullptr || length < 1 || length > INT32_MAX)
        return -1;
    // The stream is opened on first use and kept in the document, so later calls write to the same
    // one. If the write then fails, the stream stays in place.
    if (doc->rdfDescriptionStream == nullptr) {
        doc->rdfDescriptionStream = zpdf_openMemoryStream();
        if (doc->rdfDescriptionStream == nullptr)
            return -1;
    }
    return zpdf_writeMemoryStream(doc->rdfDescriptionStream, text, static_cast<int32_t>(length)) < 0 ? -1 : 0;
}

int64_t _zpdf_metadata_generateDocumentInfoForPDFA(_zpdf_doc* doc, unsigned char** out)
{
    return documentPacket(doc, out, {PDF, XMP, DC, PDFAID, XMPMM, EXTRA});
}

// Leaves out the basic XMP and media management schemas, so this packet carries no creation date,
// identifier or history.
int64_t _zpdf_metadata_generateDocumentInfoForPDFUA(_zpdf_doc* doc, unsigned char** out)
{
    return documentPacket(doc, out, {PDF, DC, PDFUAID, EXTRA});
}

// The only variant with the extension description: PDF/A needs it for the pdfuaid properties,
// which don't belong to its own schemas.
int64_t _zpdf_metadata_generateDocumentInfoForPDFA_UA(_zpdf_doc* doc, unsigned char** out)
{
    return documentPacket(doc, out, {PDF, XMP, DC, PDFAID, PDFUAEXT, PDFUAID, XMPMM, EXTRA});
}

// Follows the same steps as documentPacket but numbers its errors differently from -8 on: -8 and
// -9 are the two font schemas, -10 the closing elements and -11 the trailer. The document is only
// checked for null and adds nothing to the output.
int64_t _zpdf_metadata_generateFontInfo(_zpdf_doc* doc, _zpdf_ext_font* font, unsigned char** out)
{
    if (doc == nullptr || font == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    Packet p;
    if (int rc = p.open())
        return rc;
    // An XMP packet is an x:xmpmeta element around the RDF: PDF/A readers
    // accept no bare RDF, in a font's metadata as little as in the
    // document's.
    if (xmlTextWriterStartElement(p.writer, X("x:xmpmeta")) < 0)
        return -5;
    if (xmlTextWriterWriteAttribute(p.writer, X("xmlns:x"), X("adobe:ns:meta/")) < 0)
        return -6;
    if (int rc = p.startRDF(-5, -6, -7))
        return rc;
    if (_zpdf_metadata_writeDublinCoreSchemaForFont(font, p.writer) < 0)
        return -8;
    if (_zpdf_metadata_writeRightsManagementXMPSchemaForFont(font, p.writer) < 0)
        return -9;
    if (xmlTextWriterEndElement(p.writer) < 0 || xmlTextWriterEndElement(p.writer) < 0)
        return -10;
    return p.finish(-11, out);
}

} // extern "C"
