/*
 * Writes the identifying and naming triplets as byte strings. Those with fixed data copy their
 * template to the stack, patch the values in and write it in one call; FQN and AV build a 4-byte
 * head and append their text. The length that evaluateLength stored decides how many text bytes go
 * out, so it must run after the text and encoding are set and before write. Most writers begin
 * with refuses, and the values written are also logged.
 */
#include "Triplet.h"

#include <cstring>
#include <vector>

#include "DataPool.h"
#include "DataStream.h"
#include "Logger.h"
#include "Utils.h"

namespace zor {
namespace afp {

bool Triplet::refuses(DataStream* stream, const char* qualified, const char* line, bool lengthTested) const
{
    _ao_logDebugInfo(qualified);
    // A stream is required in every case. The length counts only when lengthTested is set, and
    // then 0 is refused.
    if (stream != nullptr && (!lengthTested || length != 0))
        return false;
    _ao_logDebugInfo(line);
    return true;
}

int Triplet::emit(DataStream* stream, const unsigned char* bytes, int n)
{
    return stream != nullptr ? stream->write(bytes, n) : -1;
}

void Triplet::toEbcdic(unsigned char* bytes, int n)
{
    // A count of zero or less does nothing, so callers may pass an empty text.
    if (n > 0)
        DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(bytes), n);
}

namespace {

// The characters of a text a triplet carries: at most 250.
unsigned char textLength(const char* text)
{
    size_t n = text != nullptr ? std::strlen(text) : 0;
    // The cap keeps the length within one byte: 4 head bytes and 250 characters make 254. A null
    // text counts as empty.
    return (unsigned char)(n > 250 ? 250 : n);
}

struct FQNLine {
    unsigned char type;
    const char* line;
};

// Used only for logging. Each line serves as a format string with the name as its one argument, so
// a new entry needs exactly one %s.
const FQNLine fqnLines[] = {
    {0x01, "Replace First Global ID: %s"},
    {0x07, "Font Family Name: %s"},
    {0x08, "Font Typeface Name: %s"},
    {0x09, "Resource Hierarchy Reference: %s"},
    {0x0A, "Begin Resource Group Reference: %s"},
    {0x0B, "Attribute Global ID: %s"},
    {0x0C, "Process Element Global ID: %s"},
    {0x0D, "Begin Page Group Reference: %s"},
    {0x11, "Media Type Reference: %s"},
    {0x6E, "Data Object Font Base Font ID: %s"},
    {0x7E, "Data Object Font Linked Font ID: %s"},
    {0x83, "Begin Document Reference: %s"},
    {0x84, "Resource Object Reference: %s"},
    {0x85, "Code Page Name: %s"},
    {0x86, "Character Set Name: %s"},
    {0x87, "Begin Page Reference: %s"},
    {0x8D, "Begin Medium Map Reference: %s"},
    {0x8E, "Coded Font Name: %s"},
    {0x98, "Begin Document Index Reference: %s"},
    {0xB0, "Begin Overlay Reference: %s"},
    {0xBE, "Data Object Internal Resource Reference: %s"},
    {0xCA, "Index Element Global ID: %s"},
    {0xCE, "Other Object Data Reference: %s"},
    {0xDE, "Data Object External Resource Reference: %s"},
};

const char* fqnLine(unsigned char type)
{
    for (const FQNLine& entry : fqnLines)
        if (entry.type == type)
            return entry.line;
    // An unknown type only changes the log line; the triplet is still written with that type.
    return "Invalid type: %s";
}

// Writes a triplet of a fixed header and a text, the text in EBCDIC when
// asked.
int writeWithText(DataStream* stream, unsigned char length, const unsigned char* head, const char* text,
                  bool translate)
{
    // The length must come from evaluateLength for this same text, since it alone sets how many
    // characters are copied: "ABC" gives 7, so 3 follow the head. It must be at least 4. A null
    // text gives exactly 4, and text is then not read.
    std::vector<unsigned char> bytes(length);
    std::memcpy(bytes.data(), head, 4);
    int n = length - 4;
    if (n > 0) {
        std::memcpy(bytes.data() + 4, text, (size_t)n);
        // Only the text is translated; the head holds binary values and must stay as it is.
        if (translate)
            DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(bytes.data() + 4), n);
    }
    return stream->write(bytes.data(), (int)length);
}

} // namespace

// -------------------------------------------------------------------- FQN

FQNTriplet::FQNTriplet(unsigned char type, const char* text) : fqnType(type) { setName(text); }

FQNTriplet::~FQNTriplet() { delete[] name; }

void FQNTriplet::setName(const char* text)
{
    _ao_logDebugInfo("zor::afp::FQNTriplet::setName");
    if (text == nullptr)
        _ao_logDebugInfo("\tName = (NULL)");
    name = Utils::setMutator(name, text, 0);
}

namespace {

// Two bytes a character plus the 4-byte head make 250 at most, which fits the length byte.
const size_t maxUTF16Characters = 123;

size_t utf16Characters(const char* text)
{
    size_t n = text != nullptr ? std::strlen(text) : 0;
    return n > maxUTF16Characters ? maxUTF16Characters : n;
}

} // namespace

unsigned char FQNTriplet::evaluateLength()
{
    // "ABC" gives 10 here and 7 in the single-byte form below, so switching the encoding changes
    // the length and has to happen before this call.
    if (utf16)
        return length = (unsigned char)(4 + 2 * utf16Characters(name));
    return length = (unsigned char)(4 + textLength(name));
}

int FQNTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::FQNTriplet::write", "\tStream or Data = (NULL)", true))
        return -1;
    unsigned char head[4] = {length, TRP_FQN[1], fqnType, 0x00}; // format 0: a character string
    _ao_logInfoVA(fqnLine(fqnType), name != nullptr ? name : "(null)");
    if (utf16) {
        std::vector<unsigned char> bytes(head, head + 4);
        size_t n = utf16Characters(name);
        // The second condition keeps the output within the evaluated length. If that was 10 and
        // the name has since grown to five characters, the loop stops after three.
        for (size_t i = 0; i < n && bytes.size() + 2 <= length; i++) {
            // High byte zero, low byte the character as stored, so each byte of the name is taken
            // as a code point up to U+00FF.
            bytes.push_back(0x00);
            bytes.push_back((unsigned char)name[i]);
        }
        return stream->write(bytes.data(), (int)bytes.size());
    }
    return writeWithText(stream, length, head, name, translate);
}

// ---------------------------------------------------------------- CGCSGID

int CGCSGIDTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    unsigned char bytes[sizeof TRP_CGCSGID];
    std::memcpy(bytes, TRP_CGCSGID, sizeof bytes);
    // A GCSGID wins when a CCSID is set as well, and the CCSID is then not written.
    if (gcsgid != 0) {
        put16(bytes + 2, gcsgid);
        put16(bytes + 4, cpgid);
    } else if (ccsid != 0) {
        // Bytes 2 and 3 keep the template's value in this form; a CCSID of 1208 puts X'04B8' into
        // bytes 4 and 5.
        put16(bytes + 4, ccsid);
    } else {
        // Neither given: every character of the code page.
        gcsgid = 0xFFFF;
        put16(bytes + 2, gcsgid);
        put16(bytes + 4, cpgid);
    }
    int result = stream->write(bytes, (int)sizeof bytes);
    if (gcsgid != 0)
        _ao_logInfoVA("GCSGID/CPGID Form\n\t\t   GCSGID Value : %d\n\t\t   CPGID Value  : %d", gcsgid, cpgid);
    else
        _ao_logInfoVA("CCSGID Form\n\t\t   CCSGID Value : %d", ccsid);
    return result;
}

// --------------------------------------------------------------------- IS

int ISTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    // The length is not tested because the size written comes from the template.
    if (refuses(stream, "zor::afp::ISTriplet::write", "Stream = (NULL)", false))
        return -1;
    unsigned char bytes[sizeof TRP_IS];
    std::memcpy(bytes, TRP_IS, sizeof bytes);
    // Any type other than these two, the unset value included, is written as 0.
    bytes[2] = isType == IS_TYPE_PRESENTATION ? 0x01 : isType == IS_TYPE_ARCHIVE ? 0x03 : 0x00;
    // Both IS2 values write the same identifier. An unset id matches neither branch and leaves the
    // template's bytes 3 and 4.
    if (isId == IS_ID_IS1)
        put16(bytes + 3, 0x0900);
    else if (isId == IS_ID_IS2 || isId == IS_ID_IS2_ALSO)
        put16(bytes + 3, 0x0C00);
    int result = stream->write(bytes, (int)sizeof bytes);
    _ao_logInfo("Modca Interchange Set Triplet");
    // Logged from the patched bytes, so the log shows what was written and not the enum values.
    _ao_logInfoVA("ISType: 0x%02X", bytes[2]);
    _ao_logInfoVA("IS Identifier: 0x%02X%02X ", bytes[3], bytes[4]);
    return result;
}

// --------------------------------------------------------------------- AV

AVTriplet::AVTriplet(const char* text) { setValue(text); }

AVTriplet::~AVTriplet() { delete[] value; }

void AVTriplet::setValue(const char* text)
{
    _ao_logDebugInfo("zor::afp::AVTriplet::setValue");
    if (text == nullptr)
        _ao_logDebugInfo("\tValue = (NULL)");
    value = Utils::setMutator(value, text, 0);
}

unsigned char AVTriplet::evaluateLength() { return length = (unsigned char)(4 + textLength(value)); }

int AVTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::AVTriplet::write", "\tStream or valuelength = (NULL)", true))
        return -1;
    // Two zero bytes fill the head up to the 4 bytes writeWithText expects. A null value has
    // length 4, so the head goes out alone.
    unsigned char head[4] = {length, TRP_AV[1], 0x00, 0x00};
    _ao_logInfo("Attribute Value Triplet");
    _ao_logInfoVA("Attribute Value: %s", value != nullptr ? value : "null");
    return writeWithText(stream, length, head, value, translate);
}

// -------------------------------------------------------------------- RLI

int RLITriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::RLITriplet::write", "Stream = (NULL)", true))
        return -1;
    unsigned char bytes[sizeof TRP_RLI];
    std::memcpy(bytes, TRP_RLI, sizeof bytes);
    bytes[2] = resourceType;
    bytes[3] = localId;
    _ao_logInfo("Resource Local Identifier Triplet");
    // The switch serves the log only; a type without a case is written just the same.
    switch (resourceType) {
    case 0:
        _ao_logInfo("Resource Type: Usage-dependent");
        break;
    case 2:
        _ao_logInfo("Resource Type: Page Overlay");
        break;
    case 5:
        _ao_logInfo("Resource Type: Coded Font");
        break;
    case 7:
        _ao_logInfo("Resource Type: Color Attribute Table");
        break;
    default:
        break;
    }
    _ao_logInfoVA("Local Id: %d", localId);
    return stream->write(bytes, (int)sizeof bytes);
}

// ------------------------------------------------------------------- ERLI

int ERLITriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::ERLITriplet::write", "\tStream or valuelength = (NULL", true))
        return -1;
    unsigned char bytes[sizeof TRP_ERLI];
    std::memcpy(bytes, TRP_ERLI, sizeof bytes);
    // The id fills bytes 3 to 6, and byte 2 stays as in the template. The mask keeps the low 32
    // bits where unsigned long is wider.
    put32(bytes + 3, localId & 0xFFFFFFFFUL);
    _ao_logInfo("Extended Resource Local Id Triplet");
    // The smaller of the two sizes is taken, so the write can't run past the array. After
    // evaluateLength both are 7 and the whole triplet goes out.
    return stream->write(bytes, length < sizeof bytes ? length : (int)sizeof bytes);
}

} // namespace afp
} // namespace zor
