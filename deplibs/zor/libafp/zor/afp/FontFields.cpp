/*
 * Turns the fields of a font character set or code page into bytes on a DataStream. The write
 * methods share one pattern: a null stream gives -1, a template is copied and patched with the
 * length and the object's own values, and writeField sends it after the X'5A' that the flags may
 * ask for. Group and pattern fields send an 8-byte head first and their collected data behind it,
 * so groups and patterns must be added before the write. Begin Font, Font Control and Font
 * Descriptor send their triplets last. The length in the head has to cover all that follows, since
 * it is sent before the data.
 */
#include "FontFields.h"

#include <cstring>

#include "DataPool.h"
#include "DataStream.h"
#include "Logger.h"
#include "ResCharacterSet.h"
#include "ResCodePage.h"
#include "SFITemplates.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

namespace {

// Translates in place, n bytes whatever they hold, with the table of the shared DataPool.
void toEbcdic(unsigned char* bytes, int n)
{
    DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(bytes), n);
}

// n bytes of text at `at`, cut, blank-padded to n and in EBCDIC.
void putText(unsigned char* at, const char* text, size_t n)
{
    // The blanks go in before the translation, so the padding turns to EBCDIC along with the text:
    // "ABC" with n = 8 becomes three letters and five X'40'. Text longer than n loses its tail,
    // and no terminator is written.
    std::memset(at, ' ', n);
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    std::memcpy(at, text, length < n ? length : n);
    toEbcdic(at, (int)n);
}

// X'5A' when asked; a failed introducer is returned.
int writeField(DataStream* stream, unsigned short flags, const unsigned char* bytes, unsigned int n)
{
    // The introducer must come first; if it fails, none of the field's own bytes go out.
    int result = StructuredField::writeIntroducer(stream, flags);
    if (result != 0)
        return result;
    return stream->write(bytes, (int)n);
}

// A null stream gives -1; otherwise X'5A' when asked and the 8-byte
// introducer with the field's length.
int writeIntroducerAndHead(DataStream* stream, unsigned short flags, const unsigned char* introducer,
                           unsigned int length)
{
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = (null)");
        return -1;
    }
    // The length is patched into a copy because the templates are shared by all fields of a kind.
    // Only these 8 bytes are sent here although length counts the whole field; the caller must
    // write the other length - 8 bytes next.
    unsigned char head[8];
    std::memcpy(head, introducer, sizeof head);
    put16(head, length);
    return writeField(stream, flags, head, sizeof head);
}

} // namespace

void putGCGID(unsigned char* at, const char* name)
{
    // Empty or null: no identifier, eight blanks.
    char id[9] = {0};
    // The buffer is one byte longer than the eight that go out and starts as zeros, which leaves
    // room for the terminator putText looks for.
    ResCharacterSet::fillGlyphNameForGCGIDValidity(name, id);
    putText(at, id, 8);
}

int FontNameField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    // The three tables are indexed by kind, so their entries must keep the order of
    // FontNameField::Kind.
    static const unsigned char* const templates[] = {SFI_BFN, SFI_EFN, SFI_BCP, SFI_ECP};
    static const char* const qualified[] = {"zor::afp::BeginFont::write", "zor::afp::EndFont::write",
                                            "zor::afp::BeginCodePage::write", "zor::afp::EndCodePage::write"};
    static const char* const info[] = {"BeginFont : %s", "EndFont : %s", "BeginCodePage: %s", "EndCodePage : %s"};
    _ao_logDebugInfo(qualified[kind]);
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = (null)");
        return -1;
    }
    int result = writeIntroducer(stream, flags);
    // The End Code Page goes on whatever its introducer did.
    if (result != 0 && kind != END_CODE_PAGE)
        return result;
    unsigned char bytes[16];
    std::memcpy(bytes, templates[kind], sizeof bytes);
    unsigned int n = 16;
    if (getName() != nullptr) {
        _ao_logInfoVA(info[kind], getName());
        putName(bytes + 8);
    } else if (kind == END_CODE_PAGE) {
        _ao_logInfoVA(info[kind], "(null)");
    } else {
        // Without a name the field leaves its name bytes out.
        _ao_logInfo(kind == BEGIN_FONT ? "BeginFont: (null)" : kind == BEGIN_CODE_PAGE ? "BeginCodePage: (null)"
                                                                                      : "EndFont: (null)");
        n = 8;
    }
    // BeginFont starts its total at 16, so whatever exceeds 16 is triplets. With a total of 34
    // there are 18 triplet bytes: the length becomes 34 with a name, and 26 without one, where n
    // is 8. The other three kinds carry no triplets.
    const unsigned int triplets = kind == BEGIN_FONT ? getTotalLength() - 16u : 0u;
    put16(bytes, n + triplets);
    result = stream->write(bytes, (int)n);
    if (kind == BEGIN_FONT) {
        writeTriplets(stream, flags);
        return 0;
    }
    return result;
}

int GroupField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    // The length is known up front because the groups are already rendered in one buffer: three
    // 28-byte Font Index groups give 8 + 84 = 92.
    const int result = writeIntroducerAndHead(stream, flags, introducer, getFieldLength());
    if (result != 0)
        return result;
    if (groups.empty())
        return -1;
    return stream->write(groups.data(), (int)groups.size());
}

void RotationGroupField::setGroup(int slot, const unsigned char* bytes)
{
    // Reads groupLength bytes, so the caller must supply a whole group. A slot outside 0 to 3 is
    // ignored, and assign replaces the old bytes, so setting a rotation twice does not lengthen
    // the field.
    if (slot >= 0 && slot < 4)
        slots[slot].assign(bytes, bytes + groupLength);
}

unsigned int RotationGroupField::getFieldLength() const
{
    unsigned int n = 8;
    // A rotation without a group adds nothing. A Font Orientation field with two rotations gives 8
    // + 2 * 26 = 60.
    for (const std::vector<unsigned char>& g : slots)
        n += (unsigned int)g.size();
    return n;
}

int RotationGroupField::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    const int result = writeIntroducerAndHead(stream, flags, introducer, getFieldLength());
    if (result != 0)
        return result;
    // Skips the same empty slots that added 0 to getFieldLength, so the bytes sent agree with the
    // length in the head.
    for (const std::vector<unsigned char>& g : slots)
        if (!g.empty())
            stream->write(g.data(), (int)g.size());
    return 0;
}

FontOrientation::FontOrientation() : RotationGroupField(SFI_FNO, FNO_GROUP_LENGTH) {}

void FontOrientation::setFNINumber(int slot, int fniNumber)
{
    // The group must be set first: there is no byte to patch in an empty slot, and a later
    // setGroup would overwrite the number.
    if (slot < 0 || slot > 3 || slots[slot].empty())
        return;
    // Multiplying by 32 shifts the number up five bits, so 3 gives 0x60 and the low five flag bits
    // survive. Only 0 to 7 fit; 8 gives 256, which the mask cuts to 0. The bits are ORed in, so
    // set the number once per group: 1 and then 2 would leave 3.
    slots[slot][12] = (unsigned char)(slots[slot][12] | ((fniNumber * 32) & 0xFF));
}

FontPosition::FontPosition() : RotationGroupField(SFI_FNP, FNP_GROUP_LENGTH) {}
FontIndex::FontIndex() : GroupField(SFI_FNI) {}
FontPatternsMap::FontPatternsMap() : GroupField(SFI_FNM) {}
CodePageIndex::CodePageIndex() : GroupField(SFI_CPI) {}

int FontPatterns::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::FontPatterns::write");
    int result = writeIntroducerAndHead(stream, flags, SFI_FNG, 8 + dataLength);
    if (result != 0)
        return result;
    if (dataLength == 0)
        return -1;
    // The slices only point at the patterns, so the memory given to addPattern must still be there
    // now. Zero-length patterns are passed over.
    for (const Slice& p : patterns)
        if (p.length > 0)
            result = stream->write(p.bytes, (int)p.length);
    return result;
}

int FontControl::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::FontControl::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = (null)");
        return -1;
    }
    // Done on the first write only, so writing again does not add a second triplet; an extension
    // changed after that has no effect. The base length is set before the triplet is added,
    // because setting it afterwards would drop the triplet from the total.
    if (!attached) {
        attached = true;
        setTotalLength(sizeof SFI_FNC);
        if (extension != 0)
            addTriplet(new EFTTriplet(extension));
    }
    unsigned char bytes[sizeof SFI_FNC];
    std::memcpy(bytes, SFI_FNC, sizeof bytes);
    put16(bytes, getTotalLength());
    bytes[9] = 5; // raster patterns
    bytes[11] = fontUseFlags;
    bytes[12] = xUnitBase;
    bytes[13] = yUnitBase;
    // Units and resolutions are given per inch, written per ten inches.
    put16(bytes + 14, (unsigned int)(xUnits * 10));
    put16(bytes + 16, (unsigned int)(yUnits * 10));
    // Box sizes are stored less one, so a box 32 wide is written as 31; the sizes must be at least
    // 1.
    put16(bytes + 18, (unsigned int)(maxBoxWidth - 1));
    put16(bytes + 20, (unsigned int)(maxBoxHeight - 1));
    bytes[23] = fniGroupLength;
    bytes[24] = alignment;
    // The count takes three bytes, 25 to 27. Offsets not set in this method, such as 28, keep the
    // template's values.
    put24(bytes + 25, (unsigned long)patternDataCount);
    bytes[29] = fnmGroupLength;
    put16(bytes + 32, (unsigned int)(xShapeResolution * 10));
    put16(bytes + 34, (unsigned int)(yShapeResolution * 10));
    int result = writeField(stream, flags, bytes, sizeof bytes);
    if (result != 0)
        return result;
    writeTriplets(stream, flags);
    return 0;
}

int FontDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::FontDescriptor::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = (null)");
        return -1;
    }
    if (!attached) {
        attached = true;
        setTotalLength(sizeof SFI_FND);
        // The flag decides, not the text, so a name that was given but is empty still gets its
        // triplet. As in FontControl, the triplets are built once, on the first write.
        if (hasFamilyName)
            addTriplet(new FQNTriplet(0x07, familyName.c_str()));
        if (hasTypefaceName)
            addTriplet(new FQNTriplet(0x08, typefaceName.c_str()));
    }
    unsigned char bytes[sizeof SFI_FND];
    std::memcpy(bytes, SFI_FND, sizeof bytes);
    put16(bytes, getTotalLength());
    _ao_logInfoVA("FontDescriptor : %s", typefaceDescription.c_str());
    // An empty description leaves the template's bytes alone instead of blanking them. The 32
    // bytes end at offset 39, right before the weight class.
    if (!typefaceDescription.empty())
        putText(bytes + 8, typefaceDescription.c_str(), 32);
    bytes[40] = weightClass;
    bytes[41] = widthClass;
    put16(bytes + 42, maxVerticalSize);
    put16(bytes + 44, nominalVerticalSize);
    put16(bytes + 46, minVerticalSize);
    put16(bytes + 48, maxHorizontalSize);
    put16(bytes + 50, nominalHorizontalSize);
    put16(bytes + 52, minHorizontalSize);
    bytes[54] = designGeneralClass;
    bytes[55] = designSubclass;
    bytes[56] = designSpecificGroup;
    // Offsets 57 to 71 and 74 to 83 are not set here and go out as the template has them.
    put16(bytes + 72, fontDesignFlags);
    put16(bytes + 84, gcsgid);
    put16(bytes + 86, fgid);
    int result = writeField(stream, flags, bytes, sizeof bytes);
    if (result != 0)
        return result;
    writeTriplets(stream, flags);
    return 0;
}

int CodePageDescriptor::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::CodePageDescriptor::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = (null)");
        return -1;
    }
    unsigned char bytes[sizeof SFI_CPD];
    std::memcpy(bytes, SFI_CPD, sizeof bytes);
    _ao_logInfoVA("CodePageDescriptor : %s", description.c_str());
    // The description's characters only; the rest of its 32 bytes stays 0.
    std::memcpy(bytes + 8, description.data(), description.size());
    // Only the copied characters are translated, so the filler behind them is not run through the
    // table.
    toEbcdic(bytes + 8, (int)description.size());
    put32(bytes + 42, (unsigned long)graphicCharacters);
    put16(bytes + 46, gcsgid);
    put16(bytes + 48, cpgid);
    unsigned int n = 50;
    // The encoding scheme is an optional tail: without it the field ends after the code page
    // number at 50 bytes, with it at 52. The same n goes into the head and to writeField, so
    // length and data agree.
    if (scheme != NO_ENCODING_SCHEME) {
        put16(bytes + 50, scheme);
        n = 52;
    }
    put16(bytes, n);
    return writeField(stream, flags, bytes, n);
}

int CodePageControl::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::CodePageControl::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = (null)");
        return -1;
    }
    _ao_logInfo("CodePageControl");
    unsigned char bytes[sizeof SFI_CPC];
    std::memcpy(bytes, SFI_CPC, sizeof bytes);
    // putGCGID would turn an empty name into eight blanks, so it is skipped and bytes 8 to 15 keep
    // the template's default.
    if (!defaultGcgid.empty())
        putGCGID(bytes + 8, defaultGcgid.c_str());
    bytes[16] = defaultCharUseFlags;
    bytes[17] = (unsigned char)type;
    bytes[18] = spaceCharSection;
    bytes[19] = spaceCharCodePoint;
    bytes[20] = codePageUseFlags;
    return writeField(stream, flags, bytes, sizeof bytes);
}

} // namespace afp
} // namespace zor
