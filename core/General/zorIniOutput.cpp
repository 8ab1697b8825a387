// Option values of AFP output, PDF output and PDF input that are more than a
// number or a switch: AFP IS/2 compliance and output flags, IOCA colour space,
// PDF custom filter stream flags, Flate parameters, the PDF/A extension
// schema, PDF/UA identification and the output language.
#include "zorIni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/stat.h>

#include "zorLogStream.h"
#include "zorPDFOutConfig.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Parses output options into bit masks, codes and owned strings of zorIni. The flag setters store
// a default mask first and then let item i of the list change bit i, using the on and off tests
// below to tell a valid token from one that needs a warning. The extension schema is loaded in
// steps: setPDFAExtSchemaDefFile fixes the path, loadPDFAExtSchemaDefinition reads that file, and
// the takeover setter stores the buffer without copying it. String fields own heap blocks, and
// replacing one gives up the block before it.
bool isOnText(const char* text) { return text != nullptr && strcasecmp(text, "on") == 0; }
bool isOffText(const char* text) { return text != nullptr && strcasecmp(text, "off") == 0; }

// The PDF/A extension schema container of ISO 19005 with the system's own
// schema: the document index list that PDF/A output writes as XMP metadata.
const char kDefaultSchemaDefinition[] =
    "<rdf:Description rdf:about=\"\"\n"
    "    xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
    "    xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"\n"
    "    xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\"\n"
    "    xmlns:pdfaType=\"http://www.aiim.org/pdfa/ns/type#\"\n"
    "    xmlns:pdfaField=\"http://www.aiim.org/pdfa/ns/field#\">\n"
    "  <pdfaExtension:schemas>\n"
    "    <rdf:Bag>\n"
    "      <rdf:li rdf:parseType=\"Resource\">\n"
    "        <pdfaSchema:schema>Velmora Schema</pdfaSchema:schema>\n"
    "        <pdfaSchema:namespaceURI>http://ns.velmora.invalid/vmr/1.0/</pdfaSchema:namespaceURI>\n"
    "        <pdfaSchema:prefix>vmr</pdfaSchema:prefix>\n"
    "        <pdfaSchema:property>\n"
    "          <rdf:Seq>\n"
    "            <rdf:li rdf:parseType=\"Resource\">\n"
    "              <pdfaProperty:name>IndexList</pdfaProperty:name>\n"
    "              <pdfaProperty:valueType>seq Index</pdfaProperty:valueType>\n"
    "              <pdfaProperty:category>internal</pdfaProperty:category>\n"
    "              <pdfaProperty:description>Document indexes list</pdfaProperty:description>\n"
    "            </rdf:li>\n"
    "          </rdf:Seq>\n"
    "        </pdfaSchema:property>\n"
    "        <pdfaSchema:valueType>\n"
    "          <rdf:Seq>\n"
    "            <rdf:li rdf:parseType=\"Resource\">\n"
    "              <pdfaType:type>Index</pdfaType:type>\n"
    "              <pdfaType:namespaceURI>http://ns.velmora.invalid/vmr/1.0/</pdfaType:namespaceURI>\n"
    "              <pdfaType:prefix>vmr</pdfaType:prefix>\n"
    "              <pdfaType:description>Document index</pdfaType:description>\n"
    "              <pdfaType:field>\n"
    "                <rdf:Seq>\n"
    "                  <rdf:li rdf:parseType=\"Resource\">\n"
    "                    <pdfaField:name>Name</pdfaField:name>\n"
    "                    <pdfaField:valueType>Text</pdfaField:valueType>\n"
    "                    <pdfaField:description>Name of attribute, index etc</pdfaField:description>\n"
    "                  </rdf:li>\n"
    "                  <rdf:li rdf:parseType=\"Resource\">\n"
    "                    <pdfaField:name>Value</pdfaField:name>\n"
    "                    <pdfaField:valueType>Text</pdfaField:valueType>\n"
    "                    <pdfaField:description>Value of attribute, index etc</pdfaField:description>\n"
    "                  </rdf:li>\n"
    "                </rdf:Seq>\n"
    "              </pdfaType:field>\n"
    "            </rdf:li>\n"
    "          </rdf:Seq>\n"
    "        </pdfaSchema:valueType>\n"
    "      </rdf:li>\n"
    "    </rdf:Bag>\n"
    "  </pdfaExtension:schemas>\n"
    "</rdf:Description>\n";

// Schema files are small XMP fragments; anything larger is not one.
const long long kMaxSchemaFileSize = 16LL * 1024 * 1024;

} // namespace

// Defined where zorPDFOutConfig is a complete type; deleting through a merely declared type would
// not run its destructor.
void zorIniRecordDeleter::operator()(zorPDFOutConfig* p) const { delete p; }

// ------------------------------------------------------- [PDFOutput] record

zorPDFOutConfig* zorIni::getPDFOutConfig()
{
    // Created on first use, so callers never receive null. The record stays owned by this object,
    // and the returned pointer must not be deleted.
    if (!pdfOutConfig) {
        zorPDFOutConfig* config = new (std::nothrow) zorPDFOutConfig();
        if (config == nullptr)
            throw "Unable to allocate PDF output config";
        pdfOutConfig.reset(config);
    }
    return pdfOutConfig.get();
}

// ------------------------------------------------------------ AFP IS/2 flags

void zorIni::setAFPIS2Flags(const char* value)
{
    // Bit 0 starts on and the others off, which is also the result for null or empty text.
    // "off,on" first clears bit 0 and then sets bit 1, giving 2.
    afpIS2Flags = 1;
    if (value == nullptr || *value == '\0')
        return;
    zorIniItems items(value);
    const char* format = "Warning! Invalid token \" %s \"given for AFP IS2 compliance flag, Using default value (%s)\n";
    // Items after the fourth are ignored without a warning.
    for (int i = 0; i < items.count && i < 4; ++i) {
        const char* item = items.item[i];
        uint64_t bit = 1ULL << i;
        if (isOnText(item)) {
            afpIS2Flags |= bit;
        } else if (isOffText(item)) {
            afpIS2Flags &= ~bit;
        } else {
            // An invalid token leaves its bit at the default. The text reports "on" for the first
            // item only, in line with the starting value 1.
            reportOptionWarning(true, ZOR_LOG_WARNINGS, format, item, i == 0 ? "on" : "off");
        }
    }
}

// ---------------------------------------------------------- AFP output flags

void zorIni::setAFPOutputFlags(const char* value)
{
    // 13 is binary 01101: bits 0, 2 and 3 on, bits 1 and 4 off. "off,on" clears bit 0, leaving 12,
    // and then sets bit 1, giving 14.
    afpOutputFlags = 13;
    if (value == nullptr || *value == '\0')
        return;
    zorIniItems items(value);
    // A list that is too long is dropped whole and the defaults stay. The limit also keeps i
    // inside kWarnings below.
    if (items.count > 5)
        return;
    // Entry i belongs to bit i, and the default each text names has to agree with the starting
    // value 13.
    static const char* const kWarnings[5] = {
        "Warning! Invalid token \"%s\" given for AFP output flags to write 5A, Using default value (on)\n",
        "Warning! Invalid token \"%s\" given for AFP output flags to transform page segment images, Using default "
        "value (off)\n",
        "Warning! Invalid token \"%s\" given for AFP output flags to write Begin Document/End Document SFIs, Using "
        "default value (on)\n",
        "Warning! Invalid token \"%s\" given for AFP output flags to write Begin Named Page Group/End Named Page "
        "Group SFIs, Using default value (on)\n",
        "Warning! Invalid token \"%s\" given for AFP output flags to force PDF images as page segment, Using default "
        "value (off)\n",
    };
    for (int i = 0; i < items.count; ++i) {
        const char* item = items.item[i];
        uint64_t bit = 1ULL << i;
        if (isOnText(item))
            afpOutputFlags |= bit;
        else if (isOffText(item))
            afpOutputFlags &= ~bit;
        else
            reportOptionWarning(true, ZOR_LOG_WARNINGS, kWarnings[i], item);
    }
}

// --------------------------------------------------------- IOCA colour space

void zorIni::setIOCAColorSpace(const char* value)
{
    // Stored first, so null and unknown names both end as 6.
    iocaColorSpace = 6;
    if (value == nullptr)
        return;
    if (strcasecmp(value, "RGB") == 0)
        iocaColorSpace = 1;
    else if (strcasecmp(value, "CMYK") == 0)
        iocaColorSpace = 2;
    else if (strcasecmp(value, "YCRCB") == 0)
        iocaColorSpace = 7;
    else if (strcasecmp(value, "CIELAB") == 0)
        iocaColorSpace = 4;
}

// ------------------------------------------------- PDF custom filter stream

void zorIni::setPDFCustomFilterStream(const char* value)
{
    // Both bits start on, and only "off" clears one; any other text leaves its bit set. "off"
    // gives 2, "on,off" gives 1 and "off,off" gives 0. Three or more items match neither branch
    // and leave 3.
    pdfCustomFilterStream = 3;
    if (value == nullptr || *value == '\0')
        return;
    zorIniItems items(value);
    if (items.count == 1) {
        if (isOffText(items.item[0]))
            pdfCustomFilterStream &= static_cast<unsigned short>(~1u);
    } else if (items.count == 2) {
        if (isOffText(items.item[1]))
            pdfCustomFilterStream &= static_cast<unsigned short>(~2u);
        if (isOffText(items.item[0]))
            pdfCustomFilterStream &= static_cast<unsigned short>(~1u);
    }
}

// ------------------------------------------------------------ Flate params

void zorIni::setFlateParams(const char* value)
{
    // The whole text is kept whatever it holds, while flateLevel changes only if the first field
    // is an integer. For "9,15" n is 1, the field is "9" and the level becomes 9.
    flateParams.reset(setMutator(flateParams.release(), value, 1));
    const char* text = flateParams.get();
    if (text == nullptr || *text == '\0')
        return;
    // The first field by position: an empty first field is missing.
    const char* comma = strchr(text, ',');
    size_t n = comma != nullptr ? static_cast<size_t>(comma - text) : strlen(text);
    if (n == 0)
        return;
    // The field is cut out of a copy, since trimming and terminating it in place would damage the
    // stored text.
    std::unique_ptr<char[]> field(new char[n + 1]);
    memcpy(field.get(), text, n);
    field[n] = '\0';
    zorString::stripSpaces(field.get());
    if (field[0] != '\0' && zorUtils::isInt(field.get()))
        flateLevel = zorIniToInt(field.get());
}

// ---------------------------------------------------- PDF/A extension schema

void zorIni::setPDFAExtSchemaDefFile(const char* value)
{
    if (value == nullptr)
        return;
    // Must be a string, empty when there is no base folder, because its first character is read
    // without a null test.
    const char* folder = getRelativePathBase();
    if (zorUtils::isAbsolutePath(value) || *folder == '\0') {
        pdfaExtSchemaDefFile.reset(strdup(value));
        return;
    }
    size_t a = strlen(folder);
    size_t b = strlen(value);
    // Folder and name are joined with nothing between them, so the folder has to end in its own
    // separator. The extra byte is for the terminator, which the b + 1 copy below brings along.
    char* joined = static_cast<char*>(malloc(a + b + 1));
    // On a failed allocation the earlier path stays in place.
    if (joined == nullptr)
        return;
    memcpy(joined, folder, a);
    memcpy(joined + a, value, b + 1);
    pdfaExtSchemaDefFile.reset(joined);
}

void zorIni::setPDFAExtSchemaDefinition(const char* value)
{
    if (value == nullptr)
        return;
    // Stores a copy, so the caller keeps its own buffer.
    pdfaExtSchemaDefinition.reset(setMutator(pdfaExtSchemaDefinition.release(), value, 1));
}

// With takeOver the buffer passes to this object and the caller must not free it; without it the
// text is copied and the caller still owns value. Null leaves the stored definition alone in both
// cases.
void zorIni::setPDFAExtSchemaDefinition(char* value, bool takeOver)
{
    if (value == nullptr)
        return;
    if (!takeOver) {
        // The cast selects the copying overload that takes a const char*.
        setPDFAExtSchemaDefinition(static_cast<const char*>(value));
        return;
    }
    // The buffer was allocated with malloc and belongs to the record now.
    if (value != pdfaExtSchemaDefinition.get())
        pdfaExtSchemaDefinition.reset(value);
}

// Returns a fresh strdup copy, which the caller has to release with free or hand over.
char* zorIni::newDefaultPDFAExtSchemaDefinition() { return strdup(kDefaultSchemaDefinition); }

// Takes the new copy over directly, so no second copy is made.
void zorIni::setDefaultPDFAExtSchemaDefinition() { pdfaExtSchemaDefinition.reset(newDefaultPDFAExtSchemaDefinition()); }

// Needs the path from setPDFAExtSchemaDefFile. Both failure branches only warn and leave the
// stored definition as it was; the built-in schema is put in place by
// setDefaultPDFAExtSchemaDefinition, not here.
void zorIni::loadPDFAExtSchemaDefinition()
{
    const char* name = pdfaExtSchemaDefFile.get();
    FILE* file = nullptr;
    // The check comes before the open because fopen can succeed on a directory when reading.
    if (name != nullptr && zorUtils::isFile(name))
        file = fopen(name, "rb");
    if (file == nullptr) {
        reportOptionWarning(true, 0,
                            "Warning! PDF/A Extension schema definition file %s does not exist. Using Default "
                            "Extension Schema\n",
                            name != nullptr ? name : "(null)");
        return;
    }
    struct stat info;
    char* content = nullptr;
    // The size is taken from the open handle, so it describes the very file that is read below,
    // even if the path is replaced meanwhile. A file of exactly kMaxSchemaFileSize is still
    // accepted.
    if (fstat(fileno(file), &info) == 0 && info.st_size >= 0 && info.st_size <= kMaxSchemaFileSize) {
        size_t size = static_cast<size_t>(info.st_size);
        content = static_cast<char*>(malloc(size + 1));
        if (content != nullptr) {
            size_t got = fread(content, 1, size, file);
            // Terminated at the count really read, which can be smaller than the size reported by
            // fstat.
            content[got] = '\0';
        }
    }
    // Closed before content is tested, so success and failure both release the handle.
    fclose(file);
    if (content == nullptr) {
        reportOptionWarning(false, ZOR_LOG_WARNINGS,
                            "Warning! PDF/A Extension schema definition file %s cannot be read. Using Default "
                            "Extension Schema\n",
                            name);
        return;
    }
    // Ownership of the malloc block moves to the record, which is why nothing is freed here.
    setPDFAExtSchemaDefinition(content, true);
}

// ------------------------------------------------------------------ PDF/UA

void zorIni::setPDFUAConformanceLevel(char letter)
{
    // Either case is stored as 'R'; any other letter clears the level to 0.
    pdfUAIdentifier.conformance = (letter == 'R' || letter == 'r') ? 'R' : 0;
}

void zorIni::setPDFUAIdentifier(const char* value)
{
    // Reset comes first, so null, an empty list or too many items also remove the numbers of an
    // earlier call.
    pdfUAIdentifier.resetNumbers();
    if (value == nullptr)
        return;
    // Items among the non-empty ones; more than five set none.
    zorIniItems items(value);
    if (items.count < 1 || items.count > 5)
        return;
    for (int i = 0; i < items.count; ++i) {
        // A non-integer item leaves its number at the reset value without shifting the rest:
        // "1,x,3" sets numbers 0 and 2.
        if (zorUtils::isInt(items.item[i]))
            pdfUAIdentifier.number(i) = zorIniToInt(items.item[i]);
    }
}

// ---------------------------------------------------------- output language

void zorIni::setOutputLanguage(const char* value)
{
    // The text is stored as given, with no check against known languages.
    outputLanguage.reset(setMutator(outputLanguage.release(), value, 1));
}
