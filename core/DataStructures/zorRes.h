// zorRes: the base of every AFP resource the pool holds: overlays, page
// segments, fonts, code pages, medium maps, form definitions, GOCA objects,
// object containers and page definitions. A resource knows its names, where
// it came from, and, while an include writes it, the includer's position,
// rotation and content container; it positions its objects once
// (fixAbsPosition), writes itself through an output visitor and renders its
// row of the resource listing (toString).
#ifndef ZORRES_H
#define ZORRES_H

#include <string>

#include "zorFloatPoint.h"

class zorMedia;
class zorString;
class zorVisitor;

class zorRes {
public:
    // Resource kinds.
    enum ResType {
        RES_NONE = 0,
        RES_OVERLAY = 1,
        RES_PAGESEGMENT = 2,
        RES_FONT = 3,
        RES_CODEPAGE = 4,
        RES_MEDIUMMAP = 5,
        RES_FORMDEF = 6,
        RES_GOCA = 7,
        RES_OBJECTCONTAINER = 8
    };

    zorRes();
    virtual ~zorRes();
    zorRes(const zorRes&) = delete;
    zorRes& operator=(const zorRes&) = delete;

    // The listing text "Type:%s Name:%s  Alias Name:%s"; the caller deletes
    // it (delete[]).
    virtual char* toString();
    virtual void write(zorVisitor* visitor, _zorFloatPoint position) = 0;
    virtual void fixAbsPosition() = 0;
    virtual void writeObjectReference(zorVisitor* visitor) = 0;

    // The short form of a type: "OLY", "PSEG", "CDP", ...; for fonts
    // "XFNT", "CFNT" or "Unknown Type" by the name.
    static const char* getTypeAsString(ResType type, const char* name);

    // Texts: copies; null clears.
    void setName(const char* name);
    char* getName() const;
    void setAliasName(const char* name);
    char* getAliasName() const;
    void setPhysicalName(const char* name);
    char* getPhysicalName() const;
    void setFileName(const char* name);
    char* getFileName() const;

    void setType(ResType t) { type = t; }
    ResType getType() const { return type; }
    void setFound(bool b) { found = b; }
    bool isFound() const { return found; }
    void setInline(bool b) { inlineRes = b; }
    bool isInline() const { return inlineRes; }
    // The resource belongs to objects of the scripting facility.
    void setSFResource(bool b) { sfResource = b; }
    bool isSFResource() const { return sfResource; }
    void setAbsolutePositionFixed(bool b) { absolutePositionFixed = b; }
    bool isAbsolutePositionFixed() const { return absolutePositionFixed; }
    // The includer's content container while an include writes it.
    void setParent(zorMedia* media) { parent = media; }
    zorMedia* getParent() const { return parent; }
    void setIncludePos(_zorFloatPoint p) { includePos = p; }
    _zorFloatPoint getIncludePos() const { return includePos; }
    unsigned short getIncludedXPosition() const;
    unsigned short getIncludedYPosition() const;
    void setIncludedRotation(unsigned short degrees) { includedRotation = degrees; }
    unsigned short getIncludedRotation() const { return includedRotation; }
    void setReferenceCount(int n) { referenceCount = n; }
    void incrementReferenceCount(int n) { referenceCount += n; }
    void decrementReferenceCount(int n) { referenceCount -= n; }
    int getReferenceCount() const { return referenceCount; }
    void setId(int i) { id = i; }
    int getId() const { return id; }
    void setSequenceId(long sequence) { sequenceId = sequence; }
    long getSequenceId() const { return sequenceId; }
    // Set while an include draws the resource's objects in place: an
    // include met again meanwhile would include the resource in itself.
    void setExpanding(bool b) { expanding = b; }
    bool isExpanding() const { return expanding; }

protected:
    // The common start of a listing row: the name cell (with "(*)" for a
    // resource that was not found) and the inline column.
    void appendListingRow(std::string& row) const;

private:
    ResType type;
    bool absolutePositionFixed;
    zorMedia* parent;
    _zorFloatPoint includePos;
    unsigned short includedRotation;
    int referenceCount;
    bool sfResource;
    int id;
    long sequenceId;
    bool inlineRes;
    zorString* name;
    zorString* aliasName;
    zorString* physicalName;
    bool found;
    zorString* fileName;
    bool expanding;
};

#endif
