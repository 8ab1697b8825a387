// zorTripletParser: the one process-wide decoder of the triplets that follow
// the fixed parameters of a MO:DCA or FOCA structured field. A triplet is a
// length byte (counting itself), an identifier and length - 2 data bytes.
// A parser hands the decoder a field right after its fixed parameters with
// two masks (the triplets it requires and the triplets it allows; bit N is
// 2 to the power N, the bit of each identifier fixed by the dispatch table)
// and reads the results through the getters at once: the next walk of any
// parser overwrites them. Index and attribute elements bound by the caller
// are filled and stay the caller's. A Map Coded Font group fills the
// zorMapCodedFont it is given, a Map Data Resource group the record it is
// given; both are bound only during their walk.
#ifndef ZORTRIPLETPARSER_H
#define ZORTRIPLETPARSER_H

#include <cstdint>
#include <string>

#include "zorGraphicObject.h"
#include "zorLinkedList.h"
#include "zorModelRecords.h"
#include "zorSize.h"

class zorStructuredField;
class zorTriplet;
class zorLogStream;
class zorMapCodedFont;
class zorIndexElement;
class zorAttributeElement;
struct _zorResourceObjectInclude;
struct _zor_MDRRepeatingGroup;

class zorTripletParser {
public:
    zorTripletParser();
    ~zorTripletParser();
    zorTripletParser(const zorTripletParser&) = delete;
    zorTripletParser& operator=(const zorTripletParser&) = delete;

    // The reset every walk performs first.
    void initialize();
    // Walks every triplet left in the field; bits of the triplets met are
    // cleared in both masks. E009 when a required triplet is missing.
    void parse(long& mandatory, long& optional, zorStructuredField* field);
    // Walks one repeating group of length bytes from the field's cursor and
    // leaves the cursor at the end of the group.
    void repeatedTriplets(long mandatory, long optional, int length, zorStructuredField* field);

    // Walks one Map Coded Font repeating group of length bytes into font
    // (cleared first) and leaves the field at the group's end. E053 without
    // a font, E009 when a required triplet is missing.
    void MCF_Triplets(long mandatory, long optional, long length, zorStructuredField* field,
                      zorMapCodedFont* font);
    // Walks one Map Data Resource repeating group of length bytes into group
    // (reset first), leaves the field at the group's end and checks that the
    // group names its resource completely (E009). A context of 1 to 3 asks a
    // data-object font for its internal reference.
    void parseMDRRepeatingTriplets(unsigned short length, zorStructuredField* field,
                                   _zor_MDRRepeatingGroup* group, unsigned char context);

    bool isIDCorrect(int id, const char* name);
    bool isLengthCorrect(int length, const char* name);
    bool isLengthCorrect(int min, int max, const char* name);
    void validateIDAndLength(const char* file, int line, int id, int length, const char* name);
    void validateIDAndLength(const char* file, int line, int id, int min, int max, const char* name);

    // The mask of a colour component of size bits: its lowest bits, all eight from 8 on.
    static unsigned int componentMask(unsigned char size) { return size >= 8 ? 0xFFu : (1u << size) - 1u; }

    // ---- results
    void setLogLevel(unsigned short l) { logLevel = l; }
    unsigned short getLogLevel() const { return logLevel; }
    void setGCSGID(uint16_t v) { gcsgid = v; }
    uint16_t getGCSGID() const { return gcsgid; }
    void setCPGID(uint16_t v) { cpgid = v; }
    uint16_t getCPGID() const { return cpgid; }
    void setCCSID(uint16_t v) { ccsid = v; }
    uint16_t getCCSID() const { return ccsid; }
    void setMappingOption(unsigned char v) { mappingOption = v; }
    unsigned char getMappingOption() const { return mappingOption; }
    void setResourceLocalId(unsigned char v) { resourceLocalId = v; }
    unsigned char getResourceLocalId() const { return resourceLocalId; }
    void setResourceType(unsigned char v) { resourceType = v; }
    unsigned char getResourceType() const { return resourceType; }
    // Copies; null clears.
    void setReplaceFirstGID(const char* name);
    char* getReplaceFirstGID() const { return replaceFirstGID; }
    void setResourceName(const char* name);
    char* getResourceName() const { return resourceName; }
    // Keeps at most 8 characters.
    void setMediumMapName(const char* name);
    const char* getMediumMapName() const { return mediumMapName; }
    void resetMediumMapName();
    // Takes the array over.
    void setFullyQualifiedName(char* name);
    char* getFullyQualifiedName() const { return fullyQualifiedName; }
    void setInvalidTripletData();
    char* getInvalidTripletData() const { return invalidTripletData; }
    unsigned char getLastFQNType() const { return lastFQNType; }
    void setTemporaryOrientation(unsigned char v) { temporaryOrientation = v; }
    unsigned char getTemporaryOrientation() const { return temporaryOrientation; }
    void setPGPRGIdentifier(unsigned char v) { pgprgIdentifier = v; }
    unsigned char getPGPRGIdentifier() const { return pgprgIdentifier; }
    void setDescriptorPosition(unsigned char v) { descriptorPosition = v; }
    unsigned char getDescriptorPosition() const { return descriptorPosition; }
    void setSizeType(unsigned char v) { sizeType = v; }
    unsigned char getSizeType() const { return sizeType; }
    // Unit bases: 0 ten inches, 1 ten centimetres.
    void setXUnitBase(unsigned char v) { xUnitBase = v; }
    unsigned char getXUnitBase() const { return xUnitBase; }
    void setYUnitBase(unsigned char v) { yUnitBase = v; }
    unsigned char getYUnitBase() const { return yUnitBase; }
    void setXUnit(uint16_t v) { xUnits = v; }
    uint16_t getXUnit() const { return xUnits; }
    void setYUnit(uint16_t v) { yUnits = v; }
    uint16_t getYUnit() const { return yUnits; }
    // X units per unit base divided by 10.
    void setObjectResolution(int32_t v) { objectResolution = v; }
    int32_t getObjectResolution() const { return objectResolution; }
    void setObjectSize(tagSIZE v) { objectSize = v; }
    tagSIZE getObjectSize() const { return objectSize; }
    void setColorSpecValue(uint64_t v) { colorSpecValue = v; }
    uint64_t getColorSpecValue() const { return colorSpecValue; }
    void setColorSpecSpace(zorGraphicObject::zorColorSpace v) { colorSpecSpace = v; }
    zorGraphicObject::zorColorSpace getColorSpecSpace() const { return colorSpecSpace; }
    // Coverage and shading of a highlight colour.
    void setColorPercentage(unsigned char v) { colorPercentage = v; }
    unsigned char getColorPercentage() const { return colorPercentage; }
    void setShadingPercentage(unsigned char v) { shadingPercentage = v; }
    unsigned char getShadingPercentage() const { return shadingPercentage; }
    // The registered object type of the last Object Classification.
    void setIOBObjIdentifier(IOBObjIdentifier v) { objectIdentifier = v; }
    IOBObjIdentifier getIOBObjIdentifier() const { return objectIdentifier; }
    // Copies; null clears.
    void setResExt(const char* extension);
    char* getResExt() const { return resExt; }
    // The folder an included file is looked in first (a script named the
    // file by its path); null clears.
    void setResFolder(const char* folder) { resFolder = folder != nullptr ? folder : ""; }
    const char* getResFolder() const { return resFolder.empty() ? nullptr : resFolder.c_str(); }
    zorLinkedList<_zorResourceObjectInclude>* getResObjectIncludeList() const { return includeList; }
    // Replaces the pointer without freeing the list held (a caller that took
    // the list over passes null).
    void setResObjectIncludeList(zorLinkedList<_zorResourceObjectInclude>* l) { includeList = l; }
    void bindMapCodedFont(zorMapCodedFont* font) { mappedCodedFont = font; }

    // ---- elements bound by the caller (never deleted here)
    zorIndexElement* createIndexElement();
    zorIndexElement* getIndexElement() const { return indexElement; }
    void resetIndexElement() { indexElement = nullptr; }
    zorAttributeElement* createAttributeElement();
    zorAttributeElement* getAttributeElement() const { return attributeElement; }
    void resetAttributeElement() { attributeElement = nullptr; }

    // ---- handlers: names, references and resources
    void codedGraphicCharacterSetGlobalIdentifierTriplet();
    void fullyQualifiedNameTriplet();
    void mappingOptionTriplet();
    void resourceObjectTypeTriplet();
    void extendedResourceLocalIdentifierTriplet();
    void resourceLocalIdentifierTriplet();
    void resourceUsageAttributeTriplet();
    void resourceObjectIncludeTriplet();
    void extensionFontTriplet();
    void addResourceObjectInclude(unsigned char type, const char* name, short x, short y,
                                  unsigned short orientation);

    // ---- handlers: object classification
    void objectClassification();
    // Looks the hexadecimal text of length identifier bytes up among the
    // registered object identifiers and stores the code of the first match.
    void ObjectIdentifier(const char* oid, int length);

    // ---- handlers: object area, position and medium
    void objectAreaMeasurementUnitsTriplet();
    void objectAreaSizeTriplet();
    void areaDefinitionTriplet();
    void descriptorPositionTriplet();
    void lineDataObjectPositionMigrationTriplet();
    void pagePositionInformationTriplet();
    void mediumOrientationTriplet();
    void mediaEjectControlTriplet();
    void pageOverlayConditionalProcessingTriplet();

    // ---- handlers: colour and mixing
    void colorSpecificationTriplet();
    void presentationSpaceResetMixingTriplet();
    void presentationSpaceMixingRulesTriplet();
    static const char* getMixingRule(unsigned char rule);

    // ---- handlers: time stamps, checksums, origin, comments, function sets
    void objectDateAndTimeStampTriplet();
    void objectDateAndTimeStampTriplet_Foca();
    void objectChecksumTriplet();
    void objectChecksumTriplet_Foca();
    void objectOriginIdentifierTriplet();
    void commentTriplet();
    void MODCAInterchangeSetTriplet();
    void objectFunctionSetSpecificationTriplet();
    void parameterValueTriplet();
    static const char* getParamSyntax(unsigned char syntax);

    // ---- handlers: Map Coded Font groups
    void MCFFullyQualifiedNameTriplet();
    void MCFTextOrientationTriplet();
    void MCFFontDescriptorSpecificationTriplet();
    void MCFFontCodedGraphicCharacterSetGlobalIdTriplet();
    void MCFResourceLocalIdentifierTriplet();
    void MCFResourceSectionNumberTriplet();
    void MCFCharacterRotationTriplet();
    void MCFEncodingSchemeIDTriplet();
    void MCFFontHorizontalScaleTriplet();

    // ---- handlers: Map Data Resource groups
    void dataObjectFontDescriptor();
    void localeSelector();
    void colorManagementResourceDescriptor();

    // ---- handlers: index and tag logical element
    void attributeValueTriplet();
    void attributeQualifierTriplet();
    void directByteOffsetTriplet();
    void objectCountTriplet();
    void mediumMapPageNumberTriplet();
    void objectByteExtentTriplet();
    void objectStructuredFieldOffsetTriplet();
    void objectStructuredFieldExtentTriplet();
    void objectOffsetTriplet();

private:
    // The mask bits of an identifier in parse (or, repeated, in
    // repeatedTriplets); false when the walk has no handler for it.
    bool lookup(unsigned char id, bool repeated, long& bits) const;
    // Runs the handler of an identifier that lookup accepted.
    void handle(unsigned char id, bool repeated);
    // The log when this decoder's level and the log's mask meet.
    zorLogStream* traceLog() const;
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Warning on standard error (unless quiet) with a line end, and in the
    // trace log without it.
    void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    unsigned char readByte();
    uint16_t readShort();
    uint32_t readInt();
    long left();
    // The name of an X'02' as text: UTF-16BE under CCSID 1200, else EBCDIC.
    char* nameText(const unsigned char* raw, int n, unsigned char type, unsigned char format);
    void freeResults();
    // The file offset of the field's last data byte, for messages.
    unsigned int lastDataOffset() const;
    // The next triplet of a group that ends at groupEnd (an index into the
    // field's data): null when there is none or when it would run past the
    // group's end, which then leaves the field at that end.
    zorTriplet* nextGroupTriplet(long groupEnd);
    // Puts the field's cursor at groupEnd (never past its data).
    void leaveAtGroupEnd(long groupEnd);
    // The index into the field's data where a group of length bytes from
    // the cursor ends.
    long groupEndFrom(long length) const;
    // An Object Date and Time Stamp, in its FOCA or MO:DCA form.
    void dateAndTimeStamp(bool foca);
    // The next triplet of a repeating group: E052 when the group still has
    // bytes but no triplet; null, with the warning and the field left at the
    // group's end, when its identifier is not a triplet's.
    zorTriplet* validGroupTriplet(long groupEnd, const char* invalidMessage);
    // The time stamp parts after the stamp type, traced as one line; the
    // century digits come from the hundreds byte by the FOCA or MO:DCA rule.
    void traceTimeStamp(bool foca);
    void traceEncodingScheme(uint16_t scheme, bool userData);

    unsigned short logLevel;
    zorStructuredField* field;
    zorTriplet* triplet;
    uint16_t gcsgid, cpgid, ccsid;
    zorLogStream* logStream;
    zorMapCodedFont* mappedCodedFont;
    char* replaceFirstGID;
    unsigned char resourceLocalId;
    char* resourceName;
    char mediumMapName[9];
    zorIndexElement* indexElement;
    zorAttributeElement* attributeElement;
    char* invalidTripletData;
    char* fullyQualifiedName;
    unsigned char resourceType;
    zorLinkedList<_zorResourceObjectInclude>* includeList;
    unsigned char mappingOption;
    unsigned char lastFQNType;
    unsigned char temporaryOrientation;
    unsigned char pgprgIdentifier;
    unsigned char descriptorPosition;
    unsigned char sizeType;
    unsigned char xUnitBase, yUnitBase;
    uint16_t xUnits, yUnits;
    int32_t objectResolution;
    tagSIZE objectSize;
    uint64_t colorSpecValue;
    zorGraphicObject::zorColorSpace colorSpecSpace;
    unsigned char colorPercentage, shadingPercentage;
    IOBObjIdentifier objectIdentifier;
    _zor_MDRRepeatingGroup* repeatingGroup;
    char* resExt;
    std::string resFolder;
};

#endif
