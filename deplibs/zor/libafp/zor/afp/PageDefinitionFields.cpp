/*
 * Builds the byte form of page-definition fields and answers the questions line-data formatting
 * asks of them. Most writers refuse a null stream with -1, copy a constant template into a local
 * buffer, patch length and values into the copy and send it after the introducer. LineDescriptor
 * also searches its attached triplets, remembering a position for some types so that a caller can
 * step through them. ConditionalProcessingControl holds CCPRepeatingGroup conditions in the list
 * its base class uses for triplets, tests a record's data against them in list order and keeps
 * that data for the next test. Set a control's comparison string length before adding conditions,
 * because adding stamps it on each one.
 */
#include "PageDefinitionFields.h"

#include <cstring>
#include <string>
#include <vector>

#include "DataPool.h"
#include "DataStream.h"
#include "FontColorTriplets.h"
#include "Logger.h"
#include "PageMapTriplets.h"
#include "SFITemplates.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

// The entry of every page-definition field writer: the qualified name, and
// without a stream the refusal line.
bool refuses(DataStream* stream, const char* qualified)
{
    // The name is logged before the stream is tested, so a refused call still shows which writer
    // it was.
    _ao_logDebugInfo(qualified);
    if (stream != nullptr)
        return false;
    _ao_logDebugInfo("Stream or Data = (NULL)");
    return true;
}

// An owned copy of a text, null for null.
char* copyOf(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text);
    // The extra byte takes the terminating zero, which the copy of n + 1 bytes brings along. The
    // caller owns the array and must free it with delete[].
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Swaps an owned string for a copy of text. The copy is made before the old string is freed, so
// text may be the very string being replaced. Null leaves the member null and logs nullLine.
void replace(char*& owned, const char* text, const char* nullLine)
{
    char* copy = copyOf(text);
    delete[] owned;
    owned = copy;
    if (text == nullptr)
        _ao_logDebugInfo(nullLine);
}

// A name as 8 EBCDIC bytes, blank-padded.
void putEbcdicName(unsigned char* at, const char* name)
{
    // The padding is written as ASCII blanks and translated together with the name, so all 8 bytes
    // must be in place before the translation. "ABC" becomes three letters and five blanks, a
    // ten-character name loses its last two, and null gives eight blanks.
    std::memset(at, ' ', 8);
    if (name != nullptr) {
        size_t n = std::strlen(name);
        std::memcpy(at, name, n > 8 ? 8 : n);
    }
    DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(at), 8);
}

// Log lines format names with %s, for which a null pointer is undefined behaviour, so null is
// turned into a printable word first.
const char* orNull(const char* text) { return text != nullptr ? text : "(null)"; }

// A field of fixed bytes with the introducer asked for.
int writeFixed(DataStream* stream, unsigned short flags, const unsigned char* bytes, int n)
{
    // The introducer has to precede the field in the stream. When it fails, its result goes back
    // to the caller and none of the field's bytes are sent.
    int result = StructuredField::writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    return stream->write(bytes, n);
}

} // namespace

// ---- fields of a name only

NamedPageMapField::NamedPageMapField(const unsigned char* form, const char* title, const char* name)
    : form(form), title(title)
{
    setName(name);
    // 16 is the length with a name: 8 header bytes and 8 name bytes. The shorter form is worked
    // out only in write.
    setTotalLength(16);
}

int NamedPageMapField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    std::string qualified = std::string("zor::afp::") + title + "::write";
    if (refuses(stream, qualified.c_str()))
        return -1;
    unsigned char bytes[16];
    // The template is a shared constant, so the name and length are patched into a local copy. The
    // member is a bare pointer without a size, which is why every template passed to the
    // constructor must have at least 16 bytes.
    std::memcpy(bytes, form, sizeof bytes);
    int n = 16;
    if (getName() != nullptr) {
        putName(bytes + 8);
    } else {
        // Without a name only the header goes out, and the length in its first two bytes has to be
        // lowered to 8 to match. With a name the template's own length stands.
        n = 8;
        put16(bytes, 8);
    }
    _ao_logInfoVA("%s: %s", title, orNull(getName()));
    return writeFixed(stream, flags, bytes, n);
}

// These classes differ only in the template and the title they hand over; the title supplies both
// the log line and the class part of the qualified name.
BeginPageMap::BeginPageMap(const char* name) : NamedPageMapField(SFI_BPM, "BeginPageMap", name) {}
EndPageMap::EndPageMap(const char* name) : NamedPageMapField(SFI_EPM, "EndPageMap", name) {}
EndDataMap::EndDataMap(const char* name) : NamedPageMapField(SFI_EDM, "EndDataMap", name) {}
BeginDataMapTransmissionSubcase::BeginDataMapTransmissionSubcase(const char* name)
    : NamedPageMapField(SFI_BDX, "BeginDataMapTransmissionSubcase", name)
{
}
EndDataMapTransmissionSubcase::EndDataMapTransmissionSubcase(const char* name)
    : NamedPageMapField(SFI_EDX, "EndDataMapTransmissionSubcase", name)
{
}

// ---- Begin Data Map

BeginDataMap::BeginDataMap(const char* name)
{
    setName(name);
    // The starting length counts the line format byte, although the default LF_NONE leaves it out;
    // write makes up the difference.
    setTotalLength(sizeof SFI_BDM);
}

int BeginDataMap::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::BeginDataMap::write"))
        return -1;
    unsigned char bytes[sizeof SFI_BDM];
    std::memcpy(bytes, SFI_BDM, sizeof bytes);
    putName(bytes + 8);
    int n = (int)sizeof bytes;
    unsigned short total = getTotalLength();
    // Leaving out the line format shortens both the bytes sent and the length announced by one,
    // since a reader would otherwise run one byte into whatever follows. Only locals change, so
    // setting a format later and writing again still gives a correct length.
    if (lineFormat == LF_NONE) {
        n--;
        total--;
    } else {
        bytes[16] = (unsigned char)lineFormat;
    }
    put16(bytes, total);
    _ao_logInfoVA("BeginDataMap: %s", orNull(getName()));
    int result = writeFixed(stream, flags, bytes, n);
    // The triplets follow the fixed part directly and are tried only when that part was written,
    // so the first failure is the one returned.
    if (result == 0 && hasTriplets())
        result = writeTriplets(stream, flags);
    return result;
}

int DataMapTransmissionSubcaseDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::DataMapTransmissionSubcaseDescriptor::write"))
        return -1;
    _ao_logInfo("DataMapTransmissionSubcaseDescriptor");
    // Nothing in this field varies, so the template is sent directly without a working copy.
    return writeFixed(stream, flags, SFI_DXD, sizeof SFI_DXD);
}

namespace {

// A field of one two-byte value after its header (Line Descriptor Count,
// Fixed Data Size); the info line carries the value.
int writeValueField(DataStream* stream, unsigned short flags, const unsigned char (&form)[10], const char* qualified,
                    const char* line, unsigned short value)
{
    if (refuses(stream, qualified))
        return -1;
    _ao_logInfoVA("%s: %d", line, value);
    unsigned char bytes[10];
    // The template parameter is a reference to an array of exactly ten bytes, so a template of
    // another size is rejected at compile time and this copy cannot read past it.
    std::memcpy(bytes, form, sizeof bytes);
    // The value fills offsets 8 and 9, high byte first: 300 goes out as X'01' X'2C'.
    put16(bytes + 8, value);
    return writeFixed(stream, flags, bytes, sizeof bytes);
}

} // namespace

int LineDescriptorCount::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    return writeValueField(stream, flags, SFI_LNC, "zor::afp::LineDescriptorCount::write", "Line Descriptor Count",
                           count);
}

int FixedDataSize::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    return writeValueField(stream, flags, SFI_FDS, "zor::afp::FixedDataSize::write", "Fixed Data Size", fdxLength);
}

void FixedDataText::setOriginalText(const char* bytes, unsigned short length)
{
    // Unusable input returns without touching the stored data, so this call cannot be used to
    // clear the text.
    if (bytes != nullptr && length != 0)
        setData(reinterpret_cast<const unsigned char*>(bytes), length);
}

int FixedDataText::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::FixedDataText::write"))
        return -1;
    // Checked before the introducer is written, so a field without text leaves the stream
    // untouched. The result differs from the -1 given for a missing stream.
    if (getData() == nullptr || getDataLength() == 0) {
        _ao_logInfo("Fixed Data Text: (null)");
        return -2;
    }
    // The field's length bytes hold at most 32,767: a longer text is cut to
    // what the field can carry rather than giving a wrong length.
    uint64_t n = getDataLength();
    // This threshold only chooses the log line and shortens nothing. It is tested before the cut
    // below, so the logged number is the full length of the text.
    if (n >= 32744)
        _ao_logInfoVA("Fixed Data Text: Text is too long (%ld)", (long)n);
    else
        _ao_logInfo("Fixed Data Text");
    // The header counts towards the field's length, so the text may use only what the header
    // leaves of the maximum.
    if (n > MAX_FIELD_LENGTH - sizeof SFI_FDX)
        n = MAX_FIELD_LENGTH - sizeof SFI_FDX;
    std::vector<unsigned char> bytes(sizeof SFI_FDX + n);
    std::memcpy(bytes.data(), SFI_FDX, sizeof SFI_FDX);
    put16(bytes.data(), (unsigned int)bytes.size());
    std::memcpy(bytes.data() + sizeof SFI_FDX, getData(), n);
    DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(
        reinterpret_cast<char*>(bytes.data() + sizeof SFI_FDX), (int)n);
    return writeFixed(stream, flags, bytes.data(), (int)bytes.size());
}

// ---- Line Descriptor

LineDescriptor::LineDescriptor() { setTotalLength(FIXED_LENGTH); }

// The three remembered positions point into the triplet list and are not owned here, so there is
// nothing to free for them.
LineDescriptor::~LineDescriptor() {}

void LineDescriptor::setSuppressionTokenName(const char* name)
{
    // The buffer has nine bytes and at most eight are copied, so the last one stays zero and ends
    // the string even when strncpy adds no terminator. "DEPARTMENT" is kept as "DEPARTME".
    std::memset(suppressionToken, 0, sizeof suppressionToken);
    if (name != nullptr)
        std::strncpy(suppressionToken, name, 8);
}

void LineDescriptor::addTriplet(Triplet* triplet)
{
    if (triplet == nullptr) {
        _ao_logDebugInfo("Triplet = (NULL)");
        return;
    }
    StructuredField::addTriplet(triplet);
}

// Returns the address of the slot rather than its content, so that the same call serves both to
// read the remembered position and to move it. A new type that callers should step through needs a
// slot of its own here.
DNode<WritableContext>** LineDescriptor::positionOf(int type)
{
    switch (type) {
    case 0x4E: return &colorPosition;
    case 0x6C: return &includePosition;
    case 0x93: return &type93Position;
    default: return nullptr;
    }
}

// Searches from node onwards, node included. Entries without a context, or whose object is not a
// Triplet, are passed over by the dynamic_cast. found is set only on a hit, so callers may use it
// only when the result is not null.
Triplet* LineDescriptor::tripletOfType(DNode<WritableContext>* node, int type, DNode<WritableContext>** found)
{
    for (; node != nullptr; node = node->getNextNode()) {
        WritableContext* context = node->getInfo();
        Triplet* triplet = context != nullptr ? dynamic_cast<Triplet*>(context->getWritable()) : nullptr;
        if (triplet != nullptr && triplet->getType() == type) {
            *found = node;
            return triplet;
        }
    }
    return nullptr;
}

// Searches from the head of the list each time and so restarts the stepping for that type. A
// position is stored only on a hit.
Triplet* LineDescriptor::findFirstTriplet(int type)
{
    if (getTripletList() == nullptr)
        return nullptr;
    DNode<WritableContext>* node = nullptr;
    Triplet* triplet = tripletOfType(getTripletList()->getFirst(), type, &node);
    DNode<WritableContext>** position = positionOf(type);
    if (triplet != nullptr && position != nullptr)
        *position = node;
    return triplet;
}

// Continues behind the remembered triplet, so findFirstTriplet must have found one of this type
// before. With triplets X'6C', X'4E', X'6C', the first search for X'6C' gives entry one, the next
// gives entry three, and further calls give null because the position stays on entry three. Each
// kept type has its own slot, so a colour lookup in between does not disturb the stepping through
// includes.
Triplet* LineDescriptor::findNextTriplet(int type)
{
    DNode<WritableContext>** position = positionOf(type);
    if (position == nullptr || *position == nullptr)
        return nullptr;
    DNode<WritableContext>* node = nullptr;
    Triplet* triplet = tripletOfType((*position)->getNextNode(), type, &node);
    if (triplet != nullptr)
        *position = node;
    return triplet;
}

void LineDescriptor::getColorInfo(Drawable::ColorSpace* space, unsigned long* value)
{
    // The cast is unchecked and relies on the type code: a triplet reporting X'4E' must be a
    // ColorSpecificationTriplet. The lookup also moves the remembered colour position back to the
    // first such triplet.
    auto* color = static_cast<ColorSpecificationTriplet*>(findFirstTriplet(0x4E));
    Drawable::ColorSpace s = Drawable::NAMED;
    unsigned long v = textColor;
    if (color != nullptr) {
        // The triplet's colour-space codes are MO:DCA's; the drawables
        // number their spaces on their own.
        switch (color->getColorSpace()) {
        case ColorSpecificationTriplet::CS_RGB: s = Drawable::RGB; break;
        case ColorSpecificationTriplet::CS_CMYK: s = Drawable::CMYK; break;
        case ColorSpecificationTriplet::CS_HIGHLIGHT: s = Drawable::HIGHLIGHT; break;
        case ColorSpecificationTriplet::CS_CIELAB: s = Drawable::CIELAB; break;
        case ColorSpecificationTriplet::CS_STANDARD_OCA: s = Drawable::NAMED; break;
        // An unlisted colour space is reported as NO_COLOR, yet the triplet's value is still
        // handed out, so callers should look at the space before using the value.
        default: s = Drawable::NO_COLOR; break;
        }
        v = color->getValue();
    }
    if (space != nullptr)
        *space = s;
    if (value != nullptr)
        *value = v;
}

// Shared by the first and next lookups. A null triplet still fills the outputs, so no caller is
// left with stale values from the round before. Any output pointer may be null when that item is
// not wanted, and the name is the triplet's own pointer, not a copy made here.
void LineDescriptor::resourceInfo(Triplet* triplet, const char** name, short* iOffset, short* bOffset,
                                  unsigned short* orientation, unsigned char* type)
{
    auto* include = static_cast<ROITriplet*>(triplet);
    if (name != nullptr)
        *name = include != nullptr ? include->getObjectName() : nullptr;
    if (iOffset != nullptr)
        *iOffset = include != nullptr ? include->getRelativeIAxisOffset() : 0;
    if (bOffset != nullptr)
        *bOffset = include != nullptr ? include->getRelativeBAxisOffset() : 0;
    if (orientation != nullptr)
        *orientation = include != nullptr ? include->getObjectOrientation() : 0;
    if (type != nullptr)
        *type = include != nullptr ? include->getObjectType() : 0;
}

void LineDescriptor::getFirstResourceInfo(const char** name, short* iOffset, short* bOffset,
                                          unsigned short* orientation, unsigned char* type)
{
    resourceInfo(findFirstTriplet(0x6C), name, iOffset, bOffset, orientation, type);
}

void LineDescriptor::getNextResourceInfo(const char** name, short* iOffset, short* bOffset,
                                         unsigned short* orientation, unsigned char* type)
{
    // Depends on the position left by getFirstResourceInfo, which has to be called first to start
    // the sequence.
    resourceInfo(findNextTriplet(0x6C), name, iOffset, bOffset, orientation, type);
}

int LineDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::LineDescriptor::write"))
        return -1;
    _ao_logInfo("Line Descriptor");
    int result = writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    unsigned char bytes[sizeof SFI_LND];
    std::memcpy(bytes, SFI_LND, sizeof bytes);
    // The announced length comes from the field's running total, not from the template, because
    // triplets may follow the 48 fixed bytes.
    put16(bytes, getTotalLength());
    // The parameter flags hides the member of the same name. Here the descriptor's flag word is
    // meant; the parameter holds the options for writing the introducer.
    put16(bytes + 8, this->flags);
    put16(bytes + 10, inlinePosition);
    // The baseline position is signed, and the cast keeps its two's complement bits: -2 is written
    // as X'FFFE'.
    put16(bytes + 12, (unsigned short)baselinePosition);
    // An unsigned long has 64 bits on some platforms, so the mask keeps just the four bytes the
    // field has room for. The data start below is treated the same way.
    put32(bytes + 14, textOrientation & 0xFFFFFFFFUL);
    bytes[18] = fontLocalId;
    bytes[19] = channelCode;
    put16(bytes + 20, nextSkip);
    put16(bytes + 22, nextSpace);
    put16(bytes + 24, nextReuse);
    // An unset token is an empty string here, not null, and comes out as eight EBCDIC blanks.
    putEbcdicName(bytes + 26, suppressionToken);
    bytes[34] = shiftOutFontLocalId;
    put32(bytes + 35, dataStart & 0xFFFFFFFFUL);
    put16(bytes + 39, dataLength);
    put16(bytes + 41, textColor);
    put16(bytes + 43, nextCCP);
    bytes[45] = suppageId;
    // The last value fills offsets 46 and 47, which ends the fixed part at FIXED_LENGTH, 48 bytes.
    put16(bytes + 46, ccpId);
    result = stream->write(bytes, sizeof bytes);
    if (result == 0 && hasTriplets())
        result = writeTriplets(stream, flags);
    return result;
}

// ---- conditions

CCPRepeatingGroup::CCPRepeatingGroup(unsigned short comparisonStringLength, const char* mediumMapName,
                                     const char* dataMapName, const char* comparisonString,
                                     const unsigned char* originalComparisonString, TimingOfAction timing,
                                     MediumMapAction mediumMapAction, DataMapAction dataMapAction,
                                     Comparison comparison)
    : comparisonStringLength(comparisonStringLength), mediumMapName(copyOf(mediumMapName)),
      dataMapName(copyOf(dataMapName)), comparisonString(copyOf(comparisonString)), timing(timing),
      mediumMapAction(mediumMapAction), dataMapAction(dataMapAction), comparison(comparison)
{
    // The original bytes are copied by count, not as a string, because they may contain zeros.
    // Without them the pointer keeps its null default, which the destructor can delete.
    if (originalComparisonString != nullptr && comparisonStringLength != 0) {
        original = new unsigned char[comparisonStringLength];
        std::memcpy(original, originalComparisonString, comparisonStringLength);
    }
}

CCPRepeatingGroup::~CCPRepeatingGroup()
{
    delete[] mediumMapName;
    delete[] dataMapName;
    delete[] comparisonString;
    delete[] original;
}

void CCPRepeatingGroup::setMediumMapName(const char* name) { replace(mediumMapName, name, "Name=(null)"); }
void CCPRepeatingGroup::setDataMapName(const char* name) { replace(dataMapName, name, "Name=(null)"); }
void CCPRepeatingGroup::setComparisonString(const char* text) { replace(comparisonString, text, "null value"); }

void CCPRepeatingGroup::setOriginalComparisonString(const unsigned char* bytes, unsigned short n)
{
    // The old bytes are freed before the new ones are read, so bytes must not point into the
    // buffer already held, unlike with the string setters above. Null or empty input drops the
    // bytes but leaves the comparison string length as it was.
    delete[] original;
    original = nullptr;
    if (bytes == nullptr || n == 0) {
        _ao_logDebugInfo("null value");
        return;
    }
    original = new unsigned char[n];
    std::memcpy(original, bytes, n);
    comparisonStringLength = n;
}

unsigned short CCPRepeatingGroup::evaluateLength()
{
    // 20 is the size of the fixed part that write sends ahead of the comparison string, so a
    // string length of 8 gives 28. The result is stored as well as returned.
    length = (unsigned short)(20 + comparisonStringLength);
    return length;
}

bool CCPRepeatingGroup::doesConditionMatch(const char* data, int n, const char* previous, int previousLength) const
{
    if (data == nullptr || n < 1)
        return false;
    // Indexed by comparison minus EQ, so the order must follow the enumeration from EQ to NC. AC
    // comes before EQ and has its own log line.
    static const char* const kNames[] = {"Equal To", "Less Than", "Equal To or Less Than", "Greater Than",
                                         "Equal To or Greater Than", "Not Equal", "Take Action without comparison"};
    if (_ao_logTakes(LOG_DEBUG)) {
        if (comparison == AC)
            _ao_logDebugInfo("\n\tCCT=>Any change<");
        else if (comparison >= EQ && comparison <= NC)
            _ao_logDebugInfoVA("\n\tCCPT=>%s< CCT=>%s<", orNull(comparisonString), kNames[comparison - EQ]);
    }
    switch (comparison) {
    case AC:
        // Any change needs an earlier field to compare with, so the first record never matches.
        // Both strings are compared up to their terminating zeros; the lengths only tell whether
        // there is data.
        return previous != nullptr && previousLength > 0 && std::strcmp(previous, data) != 0;
    case NC:
        // Matches without looking at the content, but empty data was already turned away above.
        return true;
    case EQ:
    case LT:
    case LE:
    case GT:
    case GE:
    case NE: {
        // Data longer than the comparison string length meets none of these six comparisons, not
        // even NE.
        if (comparisonString == nullptr || comparisonStringLength == 0 || n > comparisonStringLength)
            return false;
        std::string field(data, strnlen(data, comparisonStringLength));
        // The comparison string is the left operand: with "100" against a field of "250" the
        // result is negative, so LT holds and GT does not. The comparison is by character, not by
        // number, so "9" ranks above "10".
        int c = std::strcmp(comparisonString, field.c_str());
        switch (comparison) {
        case EQ: return c == 0;
        case LT: return c < 0;
        case LE: return c <= 0;
        case GT: return c > 0;
        case GE: return c >= 0;
        default: return c != 0;
        }
    }
    default:
        return false;
    }
}

int CCPRepeatingGroup::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream is (null)");
        return -1;
    }
    // The fixed part is timing at 0, medium map action at 1, medium map name at 2 to 9, data map
    // action at 10, data map name at 11 to 18 and comparison at 19. The buffer starts as zeros, so
    // a null name goes out as eight zero bytes, not as blanks.
    unsigned char bytes[20] = {};
    bytes[0] = (unsigned char)timing;
    bytes[1] = (unsigned char)mediumMapAction;
    if (mediumMapName != nullptr) {
        putEbcdicName(bytes + 2, mediumMapName);
        _ao_logInfoVA("Medium Map Name: %s", mediumMapName);
    } else {
        _ao_logInfo("Medium Map Name: (null)");
    }
    bytes[10] = (unsigned char)dataMapAction;
    if (dataMapName != nullptr) {
        putEbcdicName(bytes + 11, dataMapName);
        _ao_logInfoVA("Data Map Name: %s", dataMapName);
    } else {
        _ao_logInfo("Data Map Name : (null)");
    }
    bytes[19] = (unsigned char)comparison;
    int result = stream->write(bytes, sizeof bytes);
    if (result != 0)
        return result;
    // The string always takes up the full comparison string length, which is what evaluateLength
    // counted. Only the characters present are translated and the rest stays zero: "AB" with
    // length 5 gives two EBCDIC bytes and three zeros.
    std::vector<unsigned char> text(comparisonStringLength, 0);
    if (comparisonString != nullptr) {
        size_t n = strnlen(comparisonString, comparisonStringLength);
        std::memcpy(text.data(), comparisonString, n);
        if (n > 0)
            DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(text.data()),
                                                                            (int)n);
    }
    _ao_logInfoVA("Comparison String: %s", orNull(comparisonString));
    if (text.empty())
        return -1;
    return stream->write(text.data(), (int)text.size());
}

ConditionalProcessingControl::ConditionalProcessingControl(unsigned short id) : id(id)
{
    // Starts with the fixed part alone; addRepeatingGroup adds the length of each condition it
    // takes.
    setTotalLength(sizeof SFI_CCP);
}

ConditionalProcessingControl::~ConditionalProcessingControl() { delete[] previous; }

void ConditionalProcessingControl::setPreviousLineData(const char* data)
{
    // Copied before the old data is freed, so the stored string itself may be passed in. The
    // length is always derived from the copy and becomes 0 for null, which keeps an any-change
    // condition from matching.
    char* copy = copyOf(data);
    delete[] previous;
    previous = copy;
    previousLength = copy != nullptr ? (int)std::strlen(copy) : 0;
}

void ConditionalProcessingControl::reset()
{
    setPreviousLineData(nullptr);
    triggered = false;
}

void ConditionalProcessingControl::addRepeatingGroup(CCPRepeatingGroup* group)
{
    if (group == nullptr) {
        _ao_logDebugInfo("\tRepeatingGroup = (null)");
        return;
    }
    // The control's comparison string length overrides whatever the condition had, and its length
    // is then worked out afresh. It must therefore be set before the first condition is added.
    group->setComparisonStringLen(comparisonStringLength);
    unsigned short n = group->evaluateLength();
    // The first condition fixes the common length unless setRGLength already did. With a string
    // length of 8 that is 28, and a later condition that comes to another length is refused.
    if (rgLength == 0)
        rgLength = n;
    // The sum is tested in a wider type before it is stored as an unsigned short, so the total
    // cannot wrap round. A refused condition is deleted only when nothing else holds a reference
    // to it, and the caller gets no result, so it must not use the pointer afterwards without its
    // own reference.
    if (rgLength != n || getTotalLength() + (unsigned int)n > MAX_FIELD_LENGTH) {
        if (group->getReferenceCount() == 0)
            delete group;
        return;
    }
    // Conditions go into the list the base class uses for triplets. The lookup and the writer read
    // them back from there, so nothing but conditions may be added to a control.
    addToContent(tripletListRef(), group);
    setTotalLength((unsigned short)(getTotalLength() + n));
    rgCount++;
}

// Goes through the conditions in list order and stops at the first match, so an NC condition hides
// all those behind it. The result still belongs to the control.
CCPRepeatingGroup* ConditionalProcessingControl::doesConditionMatch(const char* data, int n, const char* before,
                                                                    int beforeLength) const
{
    ContentList* conditions = getTripletList();
    if (conditions == nullptr || data == nullptr || n <= 0)
        return nullptr;
    for (DNode<WritableContext>* node = conditions->getFirst(); node != nullptr; node = node->getNextNode()) {
        // The cast is unchecked and holds only as long as the list contains nothing but
        // CCPRepeatingGroup objects.
        auto* group = static_cast<CCPRepeatingGroup*>(node->getInfo()->getWritable());
        if (group != nullptr && group->doesConditionMatch(data, n, before, beforeLength))
            return group;
    }
    return nullptr;
}

CCPRepeatingGroup* ConditionalProcessingControl::doesConditionMatch(const char* data, int n)
{
    if (data == nullptr)
        return nullptr;
    // The test must come before the data is stored, or every record would be compared with itself.
    // With an any-change condition, the calls "A", "A", "B" give null, null and a match. The data
    // is stored whether or not a condition matched, while null data leaves the earlier data in
    // place.
    CCPRepeatingGroup* match = doesConditionMatch(data, n, previous, previousLength);
    setPreviousLineData(data);
    return match;
}

int ConditionalProcessingControl::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::ConditionalProcessingControl::write"))
        return -1;
    _ao_logInfo("Conditional Processing Control");
    int result = writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    ContentList* conditions = getTripletList();
    unsigned char bytes[sizeof SFI_CCP];
    std::memcpy(bytes, SFI_CCP, sizeof bytes);
    // The total already includes every accepted condition, so the header announces the whole field
    // before the conditions are sent.
    put16(bytes, getTotalLength());
    put16(bytes + 8, id);
    put16(bytes + 10, nextId);
    bytes[12] = ccpFlags;
    bytes[13] = 0;
    // The number of conditions the field carries, whatever count was set
    // before they were added.
    put16(bytes + 14, conditions != nullptr ? (unsigned int)conditions->getCount() : rgCount);
    put16(bytes + 16, rgLength);
    put16(bytes + 18, comparisonStringLength);
    result = stream->write(bytes, sizeof bytes);
    if (result != 0 || conditions == nullptr)
        return result;
    for (DNode<WritableContext>* node = conditions->getFirst(); node != nullptr; node = node->getNextNode()) {
        // A condition writes only its own bytes, without an introducer, since it is a part of this
        // field. The first one to fail ends the loop and its result is returned.
        result = node->getInfo()->getWritable()->write(stream, flags, nullptr);
        if (result != 0)
            break;
    }
    return result;
}

} // namespace afp
} // namespace zor
