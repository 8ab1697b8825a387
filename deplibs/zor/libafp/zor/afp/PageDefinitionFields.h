// The fields of a page definition: Begin and End Page Map, Begin and End
// Data Map, the data map transmission subcase fields, Line Descriptor Count,
// Fixed Data Size and Fixed Data Text, the Line Descriptor (LND) and the
// Conditional Processing Control (CCP) with its conditions.
//
// Page definitions are input to the system: the page-definition parser
// fills these fields and the line-data formatters query them. Their writers
// give the byte form of each field (an optional X'5A', then the field as
// MO:DCA lays it out, numbers big-endian, names 8 EBCDIC bytes).
#ifndef ZOR_AFP_PAGEDEFINITIONFIELDS_H
#define ZOR_AFP_PAGEDEFINITIONFIELDS_H

#include "Drawable.h"
#include "StructuredField.h"

namespace zor {
namespace afp {

class Triplet;

// A field of a name only (Begin/End Page Map, End Data Map, Begin/End Data
// Map Transmission Subcase): 16 bytes with the name, 8 without one.
class NamedPageMapField : public StructuredField {
public:
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    NamedPageMapField(const unsigned char* form, const char* title, const char* name);

private:
    const unsigned char* form; // 16 bytes: header and blank name
    const char* title;         // the info line's lead ("BeginPageMap")
};

class BeginPageMap : public NamedPageMapField {
public:
    explicit BeginPageMap(const char* name = nullptr);
};

class EndPageMap : public NamedPageMapField {
public:
    explicit EndPageMap(const char* name = nullptr);
};

class EndDataMap : public NamedPageMapField {
public:
    explicit EndDataMap(const char* name = nullptr);
};

class BeginDataMapTransmissionSubcase : public NamedPageMapField {
public:
    explicit BeginDataMapTransmissionSubcase(const char* name = nullptr);
};

class EndDataMapTransmissionSubcase : public NamedPageMapField {
public:
    explicit EndDataMapTransmissionSubcase(const char* name = nullptr);
};

// Begin Data Map: name, line format (written only when not 255) and the
// attached triplets.
class BeginDataMap : public StructuredField {
public:
    enum eLineFormat : unsigned char { LF_TRADITIONAL = 0, LF_RECORD = 1, LF_NONE = 255 };

    explicit BeginDataMap(const char* name = nullptr);
    void setLineFormat(eLineFormat format) { lineFormat = format; }
    eLineFormat getLineFormat() const { return lineFormat; }

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    eLineFormat lineFormat = LF_NONE;
};

// Data Map Transmission Subcase Descriptor: constant data.
class DataMapTransmissionSubcaseDescriptor : public StructuredField {
public:
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

class LineDescriptorCount : public StructuredField {
public:
    void setLNDCount(unsigned short value) { count = value; }
    unsigned short getLNDCount() const { return count; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short count = 0;
};

class FixedDataSize : public StructuredField {
public:
    void setFDXLength(unsigned short value) { fdxLength = value; }
    unsigned short getFDXLength() const { return fdxLength; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short fdxLength = 0;
};

// Fixed Data Text: the bytes as read from the page definition are the
// field's data; their ASCII translation is kept as its name.
class FixedDataText : public StructuredField {
public:
    // A copy; null bytes or length 0 keep the text there was.
    void setOriginalText(const char* bytes, unsigned short length);
    const char* getOriginalText() const { return reinterpret_cast<const char*>(getData()); }
    unsigned short getOriginalTextLength() const { return (unsigned short)getDataLength(); }
    void setTranslatedText(const char* text) { setName(text); }
    const char* getTranslatedText() const { return getName(); }

    // -2 and nothing written without text.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
};

// Line Descriptor: where and how a record, or a part of it, is printed,
// and which descriptor follows a channel skip, a spacing, a reuse of the
// record or conditional processing. The link numbers are line numbers of
// the same data map (0: none).
class LineDescriptor : public StructuredField {
public:
    // Bits of the flag word.
    enum eFlags : unsigned short {
        SKIP = 0x8000,
        SPACE = 0x4000,
        INLINE_POSITION = 0x2000,
        BASELINE_POSITION = 0x1000,
        FONT = 0x0800,
        REUSE_RECORD = 0x0200,
        FIXED_DATA = 0x0100,
        TRC_LOW_NIBBLE = 0x0040,
        COLOR = 0x0020,
        CONDITIONAL_PROCESSING = 0x0010,
        RESOURCE_INCLUDE = 0x0008,
        RELATIVE_BASELINE = 0x0004
    };
    // The field's length without triplets.
    static const unsigned short FIXED_LENGTH = 48;

    LineDescriptor();
    ~LineDescriptor() override;

    void setFlags(unsigned short value) { flags = value; }
    unsigned short getFlags() const { return flags; }
    bool isFlagTurnedOn(eFlags bit) const { return (flags & bit) != 0; }
    void addFlags(eFlags bit) { flags = (unsigned short)(flags | bit); }
    void addFlags(unsigned short bits) { flags = (unsigned short)(flags | bits); }
    void setInlinePosition(unsigned short value) { inlinePosition = value; }
    unsigned short getInlinePosition() const { return inlinePosition; }
    void setBaselinePosition(short value) { baselinePosition = value; }
    short getBaselinePosition() const { return baselinePosition; }
    // Inline orientation in the high 16 bits, baseline in the low.
    void setTextOrientation(unsigned long value) { textOrientation = value; }
    unsigned long getTextOrientation() const { return textOrientation; }
    void setFontLocalId(unsigned char value) { fontLocalId = value; }
    unsigned char getFontLocalId() const { return fontLocalId; }
    void setChannelCode(unsigned char value) { channelCode = value; }
    unsigned char getChannelCode() const { return channelCode; }
    void setNextSkipLND(unsigned short value) { nextSkip = value; }
    unsigned short getNextSkipLND() const { return nextSkip; }
    void setNextSpaceLND(unsigned short value) { nextSpace = value; }
    unsigned short getNextSpaceLND() const { return nextSpace; }
    void setNextReuseDataLND(unsigned short value) { nextReuse = value; }
    unsigned short getNextReuseDataLND() const { return nextReuse; }
    // A copy of at most 8 characters; null clears it.
    void setSuppressionTokenName(const char* name);
    const char* getSuppressionTokenName() const { return suppressionToken[0] != '\0' ? suppressionToken : nullptr; }
    void setShiftOutFontLocalId(unsigned char value) { shiftOutFontLocalId = value; }
    unsigned char getShiftOutFontLocalId() const { return shiftOutFontLocalId; }
    void setDataStart(unsigned long value) { dataStart = value; }
    unsigned long getDataStart() const { return dataStart; }
    void setDataLength(unsigned short value) { dataLength = value; }
    unsigned short getDataLength() const { return dataLength; }
    void setTextColor(unsigned short value) { textColor = value; }
    unsigned short getTextColor() const { return textColor; }
    void setNextCCPLND(unsigned short value) { nextCCP = value; }
    unsigned short getNextCCPLND() const { return nextCCP; }
    void setSuppageId(unsigned char value) { suppageId = value; }
    unsigned char getSuppageId() const { return suppageId; }
    void setCCPId(unsigned short value) { ccpId = value; }
    unsigned short getCCPId() const { return ccpId; }
    // Given by the data map: 1 for its first descriptor.
    void setLineNumber(unsigned short value) { lineNumber = value; }
    unsigned short getLineNumber() const { return lineNumber; }

    // Attaches the triplet to the field; null is logged and ignored.
    void addTriplet(Triplet* triplet);
    // The attached triplets of one type (Triplet::getType), in attachment
    // order. The next one is kept for Color Specification (X'4E'), Resource
    // Object Include (X'6C') and X'93' only; other types give null.
    Triplet* findFirstTriplet(int type);
    Triplet* findNextTriplet(int type);

    // The first Color Specification's space and value; without one a named
    // colour (space 5) of the text colour.
    void getColorInfo(Drawable::ColorSpace* space, unsigned long* value);
    // The resources the Resource Object Include triplets name, first and
    // next; past the last, a null name and zeros.
    void getFirstResourceInfo(const char** name, short* iOffset, short* bOffset, unsigned short* orientation,
                              unsigned char* type);
    void getNextResourceInfo(const char** name, short* iOffset, short* bOffset, unsigned short* orientation,
                             unsigned char* type);

    // The 48 bytes of the field, then its triplets.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    // The remembered position of a type, null for the types not kept.
    DNode<WritableContext>** positionOf(int type);
    static Triplet* tripletOfType(DNode<WritableContext>* node, int type, DNode<WritableContext>** found);
    static void resourceInfo(Triplet* triplet, const char** name, short* iOffset, short* bOffset,
                             unsigned short* orientation, unsigned char* type);

    DNode<WritableContext>* colorPosition = nullptr;
    DNode<WritableContext>* type93Position = nullptr;
    DNode<WritableContext>* includePosition = nullptr;
    unsigned short flags = 0;
    unsigned short inlinePosition = 0;
    short baselinePosition = 0;
    unsigned long textOrientation = 0;
    unsigned char fontLocalId = 0;
    unsigned char channelCode = 0;
    unsigned short nextSkip = 0;
    char suppressionToken[9] = {};
    unsigned short nextSpace = 0;
    unsigned short nextReuse = 0;
    unsigned char shiftOutFontLocalId = 0;
    unsigned long dataStart = 0;
    unsigned short dataLength = 0;
    unsigned short textColor = 0;
    unsigned short nextCCP = 0;
    unsigned char suppageId = 0;
    unsigned short ccpId = 0;
    unsigned short lineNumber = 0;
};

// One condition of a Conditional Processing Control: a comparison of the
// record's field with the comparison string, and the medium-map and
// data-map actions with the moment they take effect.
class CCPRepeatingGroup : public RepeatingGroup {
public:
    enum TimingOfAction : int { DEF = 0, AIBPCL = 1, ABPCSP = 2, AIAPCL = 0x81, AAPCSP = 0x82 };
    enum MediumMapAction : int { MM_IGN = 0, CCM = 1, IMM = 2, IFM = 3, INM = 4 };
    enum DataMapAction : int { DM_IGN = 0, CCD = 1, IDM = 2, IFD = 3, IND = 4 };
    enum Comparison : int { AC = 0, EQ = 1, LT = 2, LE = 3, GT = 4, GE = 5, NE = 6, NC = 7 };

    CCPRepeatingGroup() = default;
    CCPRepeatingGroup(unsigned short comparisonStringLength, const char* mediumMapName, const char* dataMapName,
                      const char* comparisonString, const unsigned char* originalComparisonString,
                      TimingOfAction timing, MediumMapAction mediumMapAction, DataMapAction dataMapAction,
                      Comparison comparison);
    ~CCPRepeatingGroup() override;

    void setComparisonStringLen(unsigned short value) { comparisonStringLength = value; }
    unsigned short getComparisonStringLen() const { return comparisonStringLength; }
    // Each keeps a copy; null clears it.
    void setMediumMapName(const char* name);
    void setDataMapName(const char* name);
    void setComparisonString(const char* text);
    const char* getMediumMapName() const { return mediumMapName; }
    const char* getDataMapName() const { return dataMapName; }
    const char* getComparisonString() const { return comparisonString; }
    // The bytes as read; also sets the comparison string length. Null bytes
    // or length 0 keep nothing.
    void setOriginalComparisonString(const unsigned char* bytes, unsigned short length);
    const unsigned char* getOriginalComparisonString() const { return original; }
    void setTimingOfAction(TimingOfAction value) { timing = value; }
    TimingOfAction getTimingOfAction() const { return timing; }
    void setMediumMapAction(MediumMapAction value) { mediumMapAction = value; }
    MediumMapAction getMediumMapAction() const { return mediumMapAction; }
    void setDataMapAction(DataMapAction value) { dataMapAction = value; }
    DataMapAction getDataMapAction() const { return dataMapAction; }
    void setComparison(Comparison value) { comparison = value; }
    Comparison getComparison() const { return comparison; }

    // 20 + the comparison string length.
    unsigned short evaluateLength() override;
    // Whether the record's field (ASCII, zero-terminated) meets the
    // condition; previous is the field of the record before (for AC).
    bool doesConditionMatch(const char* data, int length, const char* previous, int previousLength) const;

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short comparisonStringLength = 0;
    char* mediumMapName = nullptr;
    char* dataMapName = nullptr;
    char* comparisonString = nullptr;
    unsigned char* original = nullptr;
    TimingOfAction timing = DEF;
    MediumMapAction mediumMapAction = MM_IGN;
    DataMapAction dataMapAction = DM_IGN;
    Comparison comparison = AC;
};

// Conditional Processing Control: an id and its conditions, all of one
// length. It remembers the field of the record last tested for the any-
// change comparison.
class ConditionalProcessingControl : public StructuredField {
public:
    explicit ConditionalProcessingControl(unsigned short id = 0);
    ~ConditionalProcessingControl() override;

    void setId(unsigned short value) { id = value; }
    unsigned short getId() const { return id; }
    void setNextCCPId(unsigned short value) { nextId = value; }
    unsigned short getNextCCPId() const { return nextId; }
    void setCCPFlags(unsigned char value) { ccpFlags = value; }
    unsigned char getCCPFlags() const { return ccpFlags; }
    void setRGCount(unsigned short value) { rgCount = value; }
    unsigned short getRGCount() const { return rgCount; }
    void setRGLength(unsigned short value) { rgLength = value; }
    unsigned short getRGLength() const { return rgLength; }
    void setComparisonStringLength(unsigned short value) { comparisonStringLength = value; }
    unsigned short getComparisonStringLength() const { return comparisonStringLength; }
    // A copy; null forgets it.
    void setPreviousLineData(const char* data);
    void setPreviousLineDataLength(int value) { previousLength = value; }
    // Whether an action of the control has been taken since the last reset.
    void setTriggered(bool on) { triggered = on; }
    bool isTriggered() const { return triggered; }

    // Takes the condition over unless its length differs from the
    // control's; a condition not taken is deleted. Null is ignored.
    void addRepeatingGroup(CCPRepeatingGroup* group);
    // The first condition the data meets, or null.
    CCPRepeatingGroup* doesConditionMatch(const char* data, int length, const char* previous,
                                          int previousLength) const;
    // The same against the data of the call before, which this data then
    // replaces.
    CCPRepeatingGroup* doesConditionMatch(const char* data, int length);
    // Forgets the previous data and the trigger.
    void reset();

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short id = 0;
    unsigned short nextId = 0;
    unsigned char ccpFlags = 0;
    unsigned short rgCount = 0;
    unsigned short rgLength = 0;
    unsigned short comparisonStringLength = 0;
    char* previous = nullptr;
    int previousLength = 0;
    bool triggered = false;
};

} // namespace afp
} // namespace zor

#endif
