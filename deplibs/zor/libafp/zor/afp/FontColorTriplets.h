// The triplets that describe a font to the printer, give a colour, or say
// where and when a resource was made: Font Descriptor Specification
// (X'1F'), Color Specification (X'4E'), the extension font triplet (X'6D'),
// Resource Management in its CRC and font forms (X'63'), Local Date and
// Time Stamp (X'62'), Object Origin Identifier (X'64') and Data Object Font
// Descriptor (X'8B').
#ifndef ZOR_AFP_FONTCOLORTRIPLETS_H
#define ZOR_AFP_FONTCOLORTRIPLETS_H

#include "Triplet.h"

namespace zor {
namespace afp {

// Sizes are in 1440ths of an inch. The full 20-byte form (with the usage
// flags) goes out at compliance level 4 or for an outline font, the short
// 9-byte form otherwise.
class FDSTriplet : public Triplet {
public:
    // Weight class, 1 ultra-light to 9 ultra-bold, 0 not given.
    enum CharStrokeThickness : unsigned char {
        WEIGHT_NOT_SPECIFIED = 0,
        WEIGHT_ULTRA_LIGHT = 1,
        WEIGHT_EXTRA_LIGHT = 2,
        WEIGHT_LIGHT = 3,
        WEIGHT_SEMI_LIGHT = 4,
        WEIGHT_MEDIUM = 5,
        WEIGHT_SEMI_BOLD = 6,
        WEIGHT_BOLD = 7,
        WEIGHT_EXTRA_BOLD = 8,
        WEIGHT_ULTRA_BOLD = 9
    };
    // Width class, 1 ultra-condensed to 9 ultra-expanded, 0 not given.
    enum W2HRatio : unsigned char {
        WIDTH_NOT_SPECIFIED = 0,
        WIDTH_ULTRA_CONDENSED = 1,
        WIDTH_EXTRA_CONDENSED = 2,
        WIDTH_CONDENSED = 3,
        WIDTH_SEMI_CONDENSED = 4,
        WIDTH_MEDIUM = 5,
        WIDTH_SEMI_EXPANDED = 6,
        WIDTH_EXPANDED = 7,
        WIDTH_EXTRA_EXPANDED = 8,
        WIDTH_ULTRA_EXPANDED = 9
    };

    FDSTriplet() = default;
    FDSTriplet(unsigned short height, unsigned short width, unsigned char designFlags, CharStrokeThickness weight,
               W2HRatio widthClass);
    // The flags set design bits 0x80 italic, 0x40 underscored, 0x10 hollow,
    // 0x08 overstruck, 0x04 proportionally spaced, 0x02 pairwise kerned;
    // below compliance level 3 any of them also sets 0x01.
    FDSTriplet(unsigned short height, unsigned short width, bool italic, bool underscored, bool hollow,
               bool overstruck, bool proportional, bool kerned, CharStrokeThickness weight, W2HRatio widthClass);

    void setCharacterStrokeThickness(CharStrokeThickness value) { weight = value; }
    void setCharacterWidthToHeightRatio(W2HRatio value) { widthClass = value; }
    void setHeight(unsigned short value) { height = value; }
    void setWidth(unsigned short value) { width = value; }
    void setDescriptorFlags(unsigned char value) { designFlags = value; }
    void setOutlineFont(bool on) { usageFlags = (unsigned char)(on ? usageFlags | 0x40 : usageFlags & ~0x40); }
    void setTransForm(bool on) { usageFlags = (unsigned char)(on ? usageFlags | 0x20 : usageFlags & ~0x20); }
    CharStrokeThickness getCharacterStrokeThickness() const { return weight; }
    W2HRatio getCharacterWidthToHeightRatio() const { return widthClass; }
    unsigned short getHeight() const { return height; }
    unsigned short getWidth() const { return width; }
    unsigned char getDescriptorFlags() const { return designFlags; }
    bool getOutlineFont() const { return (usageFlags & 0x40) != 0; }
    bool getTransform() const { return (usageFlags & 0x20) != 0; }

    unsigned char evaluateLength() override;
    int getType() override { return 31; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    CharStrokeThickness weight = WEIGHT_MEDIUM;
    W2HRatio widthClass = WIDTH_MEDIUM;
    unsigned short height = 0;
    unsigned short width = 0;
    unsigned char designFlags = 0;
    unsigned char usageFlags = 0;
};

// RGB values are packed 0x00BBGGRR (red lowest), CMYK 0xCCMMYYKK. Only RGB
// and CMYK are written; other colour spaces count 0 bytes and write
// nothing.
class ColorSpecificationTriplet : public Triplet {
public:
    enum ColorSpace : int { CS_NONE = 0, CS_RGB = 1, CS_CMYK = 4, CS_HIGHLIGHT = 6, CS_CIELAB = 8, CS_STANDARD_OCA = 64 };

    ColorSpecificationTriplet() = default;
    ColorSpecificationTriplet(ColorSpace space, unsigned long value) : colorSpace(space), value(value) {}
    void setColorSpace(ColorSpace space);
    void setValue(unsigned long value);
    ColorSpace getColorSpace() const { return colorSpace; }
    unsigned long getValue() const { return value; }

    unsigned char evaluateLength() override;
    int getType() override { return 78; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

    // The colour space (byte 3), the component sizes (bytes 8-11) and the
    // components (bytes 12-15) of an RGB or CMYK colour, in the layout the
    // text colour sequence shares. False, and nothing written, for any
    // other space.
    static bool putColor(unsigned char* bytes, int space, unsigned long value);

private:
    ColorSpace colorSpace = CS_NONE;
    unsigned long value = 0;
};

// The graphic character set of an extension font.
class EFTTriplet : public Triplet {
public:
    EFTTriplet() = default;
    explicit EFTTriplet(unsigned short gid) : gid(gid) {}
    void setGraphicCharacterSetGID(unsigned short value) { gid = value; }
    unsigned short getGraphicCharacterSetGID() const { return gid; }

    unsigned char evaluateLength() override { return length = sizeof TRP_EFT; }
    int getType() override { return 152; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short gid = 0;
};

// Font Horizontal Scale Factor (X'5D') of an outline font a Map Coded Font
// maps: the width its characters are drawn at, as the size they would
// have at their own proportions, in 1440ths of an inch. It follows the
// Font Descriptor Specification that gives the size.
class FHSFTriplet : public Triplet {
public:
    explicit FHSFTriplet(unsigned short scale) : scale(scale) {}
    unsigned short getHorizontalScale() const { return scale; }

    unsigned char evaluateLength() override { return length = sizeof TRP_FHSF; }
    int getType() override { return 0x5D; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short scale = 0;
};

// Data Object Font Descriptor (X'8B') of a TrueType/OpenType font mapped
// by Map Data Resource: font technology X'20', the vertical size and the
// horizontal scale in 1440ths of an inch (the width the characters are
// drawn at as the size they would have at their own proportions; 0, the
// font's own proportions), the character rotation, and the Microsoft
// encoding environment with the Unicode BMP encoding.
class DOFDTriplet : public Triplet {
public:
    DOFDTriplet() = default;
    DOFDTriplet(unsigned short verticalSize, unsigned short rotation, unsigned short horizontalScale = 0)
        : verticalSize(verticalSize), horizontalScale(horizontalScale), rotation(rotation)
    {
    }
    unsigned short getVerticalSize() const { return verticalSize; }
    unsigned short getHorizontalScale() const { return horizontalScale; }

    unsigned char evaluateLength() override { return length = sizeof TRP_DOFD; }
    int getType() override { return 0x8B; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short verticalSize = 0;
    unsigned short horizontalScale = 0;
    unsigned short rotation = 0;
};

// Resource Management, CRC form: a resource class flag; the CRC is 0.
class RMTTriplet : public Triplet {
public:
    enum ResClassFlag : int { RES_CLASS_PUBLIC = 0, RES_CLASS_PRIVATE = 0x80 };

    RMTTriplet() = default;
    explicit RMTTriplet(ResClassFlag flag) : flag(flag) {}
    void setResClassFlag(ResClassFlag value) { flag = value; }
    ResClassFlag getResClassFlag() const { return flag; }

    unsigned char evaluateLength() override { return length = sizeof TRP_RMT_CRC; }
    int getType() override { return 148; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ResClassFlag flag = RES_CLASS_PUBLIC;
};

// Resource Management, font form: engineering change level and the time of
// the font's making, each as a big-endian number.
class FRMTTriplet : public Triplet {
public:
    FRMTTriplet() = default;
    FRMTTriplet(int engChange, unsigned char thouHund, unsigned short tenUnit, int dayOfYear, unsigned short hour,
                unsigned short minute, unsigned short second, unsigned short hundredths)
        : engChange(engChange), thouHund(thouHund), tenUnit(tenUnit), dayOfYear(dayOfYear), hour(hour),
          minute(minute), second(second), hundredths(hundredths)
    {
    }
    void setEngChangeInfo(int value) { engChange = value; }
    void setThouHundYearPos(unsigned char value) { thouHund = value; }
    void setTenUnitYearPos(unsigned short value) { tenUnit = value; }
    void setDayOfYear(int value) { dayOfYear = value; }
    void setHourOfDay(unsigned short value) { hour = value; }
    void setMinOfHour(unsigned short value) { minute = value; }
    void setSecOfMin(unsigned short value) { second = value; }
    void setHundOFSec(unsigned short value) { hundredths = value; }
    int getEngChangeInfo() const { return engChange; }
    unsigned char getThouHundYearPos() const { return thouHund; }
    unsigned short getTenUnitYearPos() const { return tenUnit; }
    int getDayOfYear() const { return dayOfYear; }
    unsigned short getHourOfDay() const { return hour; }
    unsigned short getMinOfHour() const { return minute; }
    unsigned short getSecOfMin() const { return second; }
    unsigned short getHundOFSec() const { return hundredths; }

    unsigned char evaluateLength() override { return length = sizeof TRP_RMT_FONT; }
    int getType() override { return 132; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    int engChange = 0;
    unsigned char thouHund = 0;
    unsigned short tenUnit = 0;
    int dayOfYear = 0;
    unsigned short hour = 0;
    unsigned short minute = 0;
    unsigned short second = 0;
    unsigned short hundredths = 0;
};

class LDTSTriplet : public Triplet {
public:
    enum TimeStampType : int { TS_CREATION = 0x00, TS_RETIRED = 0x01, TS_REVISION = 0x03 };

    LDTSTriplet() = default;
    LDTSTriplet(const long* time, TimeStampType type);
    LDTSTriplet(unsigned char thousHundr, unsigned short tens, int dayOfYear, unsigned short hour,
                unsigned short minute, unsigned short second, unsigned short hundredths, TimeStampType type)
        : thousHundr(thousHundr), tens(tens), dayOfYear(dayOfYear), hour(hour), minute(minute), second(second),
          hundredths(hundredths), type(type)
    {
    }
    // Seconds since the epoch, as UTC: day of year counted from 0, hour,
    // minute and second, the type; the thousands-and-hundreds position is
    // 0x40 for 1900-1999. Tens, units and hundredths are left as they are.
    void setTime(const long* time, TimeStampType type);
    void setThousHundrYearPosition(unsigned char value) { thousHundr = value; }
    void setTensHundrYearPosition(unsigned short value) { tens = value; }
    void setDayOfYear(int value) { dayOfYear = value; }
    void setHourOfDay(unsigned short value) { hour = value; }
    void setMinuteOfHour(unsigned short value) { minute = value; }
    void setSecondOfMinute(unsigned short value) { second = value; }
    void setHundrOfSecond(unsigned short value) { hundredths = value; }
    void setTimeStampType(TimeStampType value) { type = value; }
    unsigned char getThousHundrYearPosition() const { return thousHundr; }
    unsigned short getTensHundrYearPosition() const { return tens; }
    int getDayOfYear() const { return dayOfYear; }
    unsigned short getHourOfDay() const { return hour; }
    unsigned short getMinuteOfHour() const { return minute; }
    unsigned short getSecondOfMinute() const { return second; }
    unsigned short getHundrOfSecond() const { return hundredths; }
    TimeStampType getTimeStampType() const { return type; }

    unsigned char evaluateLength() override { return length = sizeof TRP_LDTST; }
    int getType() override { return 151; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char thousHundr = 0;
    unsigned short tens = 0;
    int dayOfYear = 0;
    unsigned short hour = 0;
    unsigned short minute = 0;
    unsigned short second = 0;
    unsigned short hundredths = 0;
    TimeStampType type = TS_CREATION;
};

// Host (8 bytes), media (6) and data set (44) identifiers, each cut to its
// field, zero-filled and turned to EBCDIC.
class OOITriplet : public Triplet {
public:
    enum FormatQualifier : int { FQ_SYSTEM_MEDIA_DATASET = 1 };

    OOITriplet() = default;
    OOITriplet(const char* host, const char* media, const char* dataSet, FormatQualifier qualifier);
    ~OOITriplet() override;

    void setHostIdentifier(const char* text);
    void setMediaIdentifier(const char* text);
    void setDataSetIdentifier(const char* text);
    void setFormatQualifier(FormatQualifier value) { qualifier = value; }
    const char* getHostIdentifier() const { return host; }
    const char* getMediaIdentifier() const { return media; }
    const char* getDataSetIdentifier() const { return dataSet; }
    FormatQualifier getFormatQualifier() const { return qualifier; }

    unsigned char evaluateLength() override { return length = sizeof TRP_OOI; }
    int getType() override { return 150; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    char* host = nullptr;
    char* media = nullptr;
    char* dataSet = nullptr;
    FormatQualifier qualifier = FQ_SYSTEM_MEDIA_DATASET;
};

} // namespace afp
} // namespace zor

#endif
