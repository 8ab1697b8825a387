/*
 * Writes the triplets that describe fonts, colours, time stamps and object origins. A write first
 * asks the shared refuses check and returns -1 if it objects. It then fills a local buffer from
 * the triplet's template, patches the values in at fixed offsets and hands the buffer to the
 * stream. Font descriptor and colour triplets also work out their length separately, and that must
 * agree with what their write sends.
 */
#include "FontColorTriplets.h"

#include <cstring>
#include <ctime>

#include "DataPool.h"
#include "DataStream.h"
#include "Logger.h"
#include "Utils.h"

namespace zor {
namespace afp {

namespace {

const char* const missingStream = "\tStream or Data = (NULL)";

// Indexed by the weight of an FDS triplet, 0 to 9. The write method checks the range before it
// indexes, so a new row also needs a new limit there.
const char* const weightLines[] = {
    "Font Width Not Specified", "Font Width:Ultra-light", "Font Width:Extra-light",
    "Font Width:Light",         "Font Width:Semi-light", "Font Width:Medium (normal)",
    "Font Width:Semi-bold",     "Font Width:Bold",       "Font Width:Extra-bold",
    "Font Width:Ultra-bold",
};

const char* const widthLines[] = {
    "Width to Height Ratio Not Specified",     "Width to Height Ratio: Ultra-condensed ",
    "Width to Height Ratio: Extra-condensed ", "Width to Height Ratio: Condensed ",
    "Width to Height Ratio: Semi-condensed ",  "Width to Height Ratio: Medium (normal) ",
    "Width to Height Ratio: Semi-expanded ",   "Width to Height Ratio: Expanded ",
    "Width to Height Ratio: Extra-expanded ",  "Width to Height Ratio: Ultra-expanded ",
};

} // namespace

// -------------------------------------------------------------------- FDS

FDSTriplet::FDSTriplet(unsigned short height, unsigned short width, unsigned char designFlags,
                       CharStrokeThickness weight, W2HRatio widthClass)
    : weight(weight), widthClass(widthClass), height(height), width(width), designFlags(designFlags)
{
}

FDSTriplet::FDSTriplet(unsigned short height, unsigned short width, bool italic, bool underscored, bool hollow,
                       bool overstruck, bool proportional, bool kerned, CharStrokeThickness weight,
                       W2HRatio widthClass)
    : weight(weight), widthClass(widthClass), height(height), width(width)
{
    // Italic and kerned together give 0x80 | 0x02 = 0x82.
    designFlags = (unsigned char)((italic ? 0x80 : 0) | (underscored ? 0x40 : 0) | (hollow ? 0x10 : 0) |
                                  (overstruck ? 0x08 : 0) | (proportional ? 0x04 : 0) | (kerned ? 0x02 : 0));
    // Below level IS1 any design flag brings bit 0x01 with it, so 0x82 becomes 0x83. With no flag
    // set the byte stays 0 at every level.
    if (designFlags != 0 && !levelAtLeastIS1())
        designFlags |= 0x01;
}

unsigned char FDSTriplet::evaluateLength()
{
    // The full template is used at level IS2 or for an outline font. Otherwise the triplet ends
    // after byte 8, the design flags, which makes 9 bytes. The result is also stored, since write
    // takes its size from the stored length.
    bool full = levelIsIS2() || getOutlineFont();
    return length = full ? sizeof TRP_FDS : 9;
}

int FDSTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::FDSTriplet::write", missingStream, true))
        return -1;
    unsigned char bytes[sizeof TRP_FDS];
    std::memcpy(bytes, TRP_FDS, sizeof bytes);
    // The stored length is capped at the buffer size, so the stream never reads past the array.
    // The same number goes into byte 0 and to the stream, which keeps the announced and the actual
    // length equal.
    int n = length < sizeof bytes ? length : (int)sizeof bytes;
    bytes[0] = (unsigned char)n;
    bytes[2] = weight;
    bytes[3] = widthClass;
    put16(bytes + 4, height);
    put16(bytes + 6, width);
    bytes[8] = designFlags;
    // The usage flags sit at offset 19 and exist only in the full form. In the 9-byte form that
    // byte is not sent.
    if (n > 9)
        bytes[19] = usageFlags;
    int result = stream->write(bytes, n);
    _ao_logInfo("TRP_FDS Triplet");
    // A value above 9 is still written as it is; only its log line falls back to the invalid text.
    // The check keeps the index inside the ten rows.
    _ao_logInfo(weight <= 9 ? weightLines[weight] : "Invalid Font Width");
    _ao_logInfo(widthClass <= 9 ? widthLines[widthClass] : "Invalid Width to Height Ratio");
    _ao_logInfoVA("Length of triplet: 0x%X", n);
    _ao_logInfoVA("Vertical font size in 1440ths of an inch: %d", height);
    _ao_logInfoVA("Horizontal font size in 1440ths of an inch: %d", width);
    _ao_logInfoVA("Font Design flags: 0x%X", designFlags);
    _ao_logInfoVA("Font use flags: 0x%X", usageFlags);
    return result;
}

// --------------------------------------------------------------------- CS

void ColorSpecificationTriplet::setColorSpace(ColorSpace space)
{
    _ao_logDebugInfoVA("zor::afp::ColorSpecificationTriplet::setColorSpace ( %d )", (int)space);
    colorSpace = space;
}

void ColorSpecificationTriplet::setValue(unsigned long newValue)
{
    _ao_logDebugInfoVA("zor::afp::ColorSpecificationTriplet::setValue( %lu )", newValue);
    value = newValue;
}

unsigned char ColorSpecificationTriplet::evaluateLength()
{
    // Any other colour space counts as 0 bytes. That matches write, which sends nothing for it and
    // returns -1.
    return length = colorSpace == CS_RGB || colorSpace == CS_CMYK ? sizeof TRP_CS : 0;
}

// Fills colour space, component sizes and value into a buffer that must already hold the whole
// TRP_CS template. For an unsupported space it returns false and leaves the buffer untouched.
bool ColorSpecificationTriplet::putColor(unsigned char* bytes, int space, unsigned long value)
{
    if (space != CS_RGB && space != CS_CMYK)
        return false;
    bytes[3] = (unsigned char)space;
    // Eight bits for each of the first three components. The fourth size, byte 11, is set only for
    // CMYK.
    bytes[8] = bytes[9] = bytes[10] = 8;
    // RGB values carry red in the lowest byte. Red 255, green 128 and blue 0 arrive as 0x0080FF
    // and are written as FF 80 00.
    if (space == CS_RGB) {
        bytes[12] = (unsigned char)value;         // red
        bytes[13] = (unsigned char)(value >> 8);  // green
        bytes[14] = (unsigned char)(value >> 16); // blue
    } else {
        bytes[11] = 8;
        // The mask drops anything above 32 bits, as unsigned long is 64 bits wide on some
        // platforms.
        put32(bytes + 12, value & 0xFFFFFFFFUL); // cyan, magenta, yellow, black
    }
    return true;
}

int ColorSpecificationTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::ColorSpecificationTriplet::write", "Stream = (NULL)", false))
        return -1;
    unsigned char bytes[sizeof TRP_CS];
    std::memcpy(bytes, TRP_CS, sizeof bytes);
    // Checked before the stream is touched, so an unsupported colour space leaves no partial
    // triplet in the output.
    if (!putColor(bytes, colorSpace, value))
        return -1;
    _ao_logInfo("ColorSpecificationTriplet");
    _ao_logInfoVA("Color Space: %s", colorSpace == CS_RGB ? "RGB" : "CMYK");
    // Four lines appear for RGB too; the last one then shows the template's byte 11, which
    // putColor leaves alone in that case.
    for (int i = 0; i < 4; ++i)
        _ao_logInfoVA("No. of bits in Component %d: 0x%02X", i + 1, bytes[8 + i]);
    _ao_logInfoVA("Color value: 0x%08lX", value);
    return stream->write(bytes, (int)sizeof bytes);
}

// ------------------------------------------------- extension font, RMT, FRMT

int EFTTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::EFTTriplet::write", missingStream, true))
        return -1;
    // Only the first two bytes come from the template. The others start as 0, and the id is put at
    // offsets 2 and 3.
    unsigned char bytes[sizeof TRP_EFT] = {TRP_EFT[0], TRP_EFT[1]};
    put16(bytes + 2, gid);
    return stream->write(bytes, (int)sizeof bytes);
}

int FHSFTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::FHSFTriplet::write", missingStream, true))
        return -1;
    unsigned char bytes[sizeof TRP_FHSF] = {TRP_FHSF[0], TRP_FHSF[1]};
    put16(bytes + 2, scale);
    _ao_logInfoVA("Font Horizontal Scale Factor: %d", scale);
    return emit(stream, bytes, (int)sizeof bytes);
}

int DOFDTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::DOFDTriplet::write", missingStream, false))
        return -1;
    unsigned char bytes[sizeof TRP_DOFD];
    std::memcpy(bytes, TRP_DOFD, sizeof bytes);
    put16(bytes + 4, verticalSize);
    put16(bytes + 6, horizontalScale);
    put16(bytes + 8, rotation);
    _ao_logInfo("Data Object Font Descriptor Triplet");
    _ao_logInfoVA("Vertical Font Size: %d", verticalSize);
    // A scale of 0 only loses its log line; the two bytes at offset 6 are written either way.
    if (horizontalScale != 0)
        _ao_logInfoVA("Horizontal Scale Factor: %d", horizontalScale);
    return emit(stream, bytes, (int)sizeof bytes);
}

int RMTTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::RMTTriplet::write", missingStream, true))
        return -1;
    unsigned char bytes[sizeof TRP_RMT_CRC];
    std::memcpy(bytes, TRP_RMT_CRC, sizeof bytes);
    // Byte 5 is the only one that differs from the template.
    bytes[5] = (unsigned char)flag;
    return stream->write(bytes, (int)sizeof bytes);
}

int FRMTTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::FRMTTriplet::write", missingStream, true))
        return -1;
    unsigned char bytes[sizeof TRP_RMT_FONT];
    std::memcpy(bytes, TRP_RMT_FONT, sizeof bytes);
    // The step through unsigned int stops sign extension: a signed -1 becomes 0xFFFFFFFF, not 64
    // set bits. From here the values lie back to back, with widths of 4, 1, 2, 3 and four times 2
    // bytes, and fill offsets 3 to 20.
    put32(bytes + 3, (unsigned long)(unsigned int)engChange);
    bytes[7] = thouHund;
    put16(bytes + 8, tenUnit);
    put24(bytes + 10, (unsigned long)(unsigned int)dayOfYear);
    put16(bytes + 13, hour);
    put16(bytes + 15, minute);
    put16(bytes + 17, second);
    put16(bytes + 19, hundredths);
    return stream->write(bytes, (int)sizeof bytes);
}

// ------------------------------------------------------------------- LDTS

LDTSTriplet::LDTSTriplet(const long* time, TimeStampType type) { setTime(time, type); }

void LDTSTriplet::setTime(const long* time, TimeStampType stampType)
{
    // The type is stored before the time is looked at, so a null or unconvertible time still
    // changes it while the date and time fields keep their values.
    type = stampType;
    if (time == nullptr)
        return;
    std::time_t seconds = (std::time_t)*time;
    std::tm calendar;
    // The calendar is in UTC, so the stamp does not depend on the local time zone. gmtime_r fills
    // the local struct instead of a shared static one, and it fails if the year does not fit an
    // int.
    if (gmtime_r(&seconds, &calendar) == nullptr)
        return;
    // tm_year counts from 1900, so 0 to 99 means 1900 to 1999. The year 1999 gives 99 and sets
    // 0x40; 2000 gives 100 and leaves the field as it stands.
    if (calendar.tm_year >= 0 && calendar.tm_year <= 99)
        thousHundr = 0x40;
    dayOfYear = calendar.tm_yday;
    hour = (unsigned short)calendar.tm_hour;
    minute = (unsigned short)calendar.tm_min;
    second = (unsigned short)calendar.tm_sec;
}

int LDTSTriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::LDTSTriplet::write", missingStream, true))
        return -1;
    unsigned char bytes[sizeof TRP_LDTST];
    std::memcpy(bytes, TRP_LDTST, sizeof bytes);
    bytes[2] = (unsigned char)type;
    bytes[3] = thousHundr;
    // The numeric fields follow each other without gaps, 2 + 3 + 2 + 2 + 2 + 2 bytes, and replace
    // offsets 4 to 16 of the template. Changing one width would shift all the offsets behind it.
    put16(bytes + 4, tens);
    put24(bytes + 6, (unsigned long)(unsigned int)dayOfYear);
    put16(bytes + 9, hour);
    put16(bytes + 11, minute);
    put16(bytes + 13, second);
    put16(bytes + 15, hundredths);
    return stream->write(bytes, (int)sizeof bytes);
}

// -------------------------------------------------------------------- OOI

OOITriplet::OOITriplet(const char* hostText, const char* mediaText, const char* dataSetText,
                       FormatQualifier formatQualifier)
    : qualifier(formatQualifier)
{
    setHostIdentifier(hostText);
    setMediaIdentifier(mediaText);
    setDataSetIdentifier(dataSetText);
}

OOITriplet::~OOITriplet()
{
    // The identifiers are owned copies, and deleting one that is null does nothing.
    delete[] host;
    delete[] media;
    delete[] dataSet;
}

namespace {

// Logs the calling setter's name and the new text, then swaps the held copy. The caller must store
// the returned pointer in place of the held one.
char* replaceIdentifier(const char* qualified, char* held, const char* text)
{
    _ao_logDebugInfo(qualified);
    _ao_logDebugInfoVA("Name=%s", text != nullptr ? text : "(null)");
    return Utils::setMutator(held, text, 0);
}

// The identifier's first characters up to the field's width, zero-filled,
// the whole field in EBCDIC.
void putIdentifier(unsigned char* field, int width, const char* text)
{
    size_t n = std::strlen(text);
    // A text of six characters in a field of eight leaves the last two template bytes in place;
    // one of ten loses its last two.
    std::memcpy(field, text, n < (size_t)width ? n : (size_t)width);
    // Translation happens in the output buffer and not in the held string, so a repeated write
    // starts from the original characters again.
    DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(field), width);
}

} // namespace

void OOITriplet::setHostIdentifier(const char* text)
{
    host = replaceIdentifier("zor::afp::OOITriplet::setHostIdentifier", host, text);
}

void OOITriplet::setMediaIdentifier(const char* text)
{
    media = replaceIdentifier("zor::afp::OOITriplet::setMediaIdentifier", media, text);
}

void OOITriplet::setDataSetIdentifier(const char* text)
{
    dataSet = replaceIdentifier("zor::afp::OOITriplet::setDataSetIdentifier", dataSet, text);
}

int OOITriplet::write(DataStream* stream, unsigned short, DNode<WritableContext>*)
{
    if (refuses(stream, "zor::afp::OOITriplet::write", "Stream is (null)", false))
        return -1;
    unsigned char bytes[sizeof TRP_OOI];
    std::memcpy(bytes, TRP_OOI, sizeof bytes);
    bytes[2] = (unsigned char)qualifier;
    _ao_logInfoVA("Host / System Identifier : %s", host != nullptr ? host : "(null)");
    // The three fields adjoin: 3 + 8 = 11, 11 + 6 = 17 and 17 + 44 = 61. A null identifier leaves
    // its template bytes unchanged and untranslated, while an empty one still has its whole field
    // translated.
    if (host != nullptr)
        putIdentifier(bytes + 3, 8, host);
    if (media != nullptr) {
        _ao_logInfoVA("Media Identifier : %s", media);
        putIdentifier(bytes + 11, 6, media);
    }
    if (dataSet != nullptr) {
        _ao_logInfoVA("Data Set Identifier: %s", dataSet);
        putIdentifier(bytes + 17, 44, dataSet);
    }
    return stream->write(bytes, (int)sizeof bytes);
}

} // namespace afp
} // namespace zor
