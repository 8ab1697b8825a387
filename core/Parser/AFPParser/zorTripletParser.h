// zorTripletParser: the one process-wide decoder of the triplets that follow
// the fixed parameters of a MO:DCA or FOCA structured field. A triplet is a
// length byte (counting itself), an identifier and length - 2 data bytes.
// A parser hands the decoder a field right after its fixed parameters with
// two masks (the triplets it requires and the triplets it allows; bit N is
// 2 to the power N, the bit of each identifier fixed by the dispatch table)
// and reads the results through the getters at once: the next walk of any
// parser overwrites them. Index and attribute elements bound by the caller
// are filled and stay the caller's.
#ifndef ZORTRIPLETPARSER_H
#define ZORTRIPLETPARSER_H

#include <cstdint>

#include "zorLinkedList.h"

class zorStructuredField;
class zorTriplet;
class zorLogStream;
class zorMapCodedFont;
class zorIndexElement;
class zorAttributeElement;
struct _zorResourceObjectInclude;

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

    bool isIDCorrect(int id, const char* name);
    bool isLengthCorrect(int length, const char* name);
    bool isLengthCorrect(int min, int max, const char* name);
    void validateIDAndLength(const char* file, int line, int id, int length, const char* name);
    void validateIDAndLength(const char* file, int line, int id, int min, int max, const char* name);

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
    // How a walk treats one identifier.
    enum Dispatch { DISPATCH_NONE, DISPATCH_HANDLED, DISPATCH_READ_OVER };
    Dispatch dispatch(unsigned char id, bool repeated, long& bits);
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
};

#endif
