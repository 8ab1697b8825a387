// zorIncludedRes: a resource placed on a page or overlay at a position: an
// Include Page Overlay, Include Page Segment or Include Object, a medium
// overlay, or an object a script includes. The content container keeps it,
// numbers it and binds it to the pool's resource by name and type; when the
// page is written the include either lets the visitor reference the resource
// or draws the resource at its position. The resource belongs to the pool.
#ifndef ZORINCLUDEDRES_H
#define ZORINCLUDEDRES_H

#include <string>

#include "zorFloatPoint.h"
#include "zorGraphicObject.h"
#include "zorLinkedList.h"
#include "zorRes.h"
#include "zorSize.h"

class zorMedia;
class zorReferenceObjectList;
class zorString;
class zorVisitor;

class zorIncludedRes {
public:
    zorIncludedRes();
    // An include of a resource taken from the pool already. A null resource
    // warns ("Warning! Include Resource cannot be empty.") and leaves an
    // empty include.
    zorIncludedRes(_zorFloatPoint position, zorRes* resource);
    // An include to be bound later by name (copied) and type.
    zorIncludedRes(_zorFloatPoint position, zorRes* resource, const char* name,
                   zorRes::ResType type);
    ~zorIncludedRes();
    zorIncludedRes(const zorIncludedRes&) = delete;
    zorIncludedRes& operator=(const zorIncludedRes&) = delete;

    // Writes a medium include or an ordinary one through the visitor.
    void write(zorVisitor* visitor, bool medium);
    int writeIndirectObjectReference(zorVisitor* visitor);
    // Copies this include's size, units, mapping, orientation and (on a
    // page) position into the first object of the bound object container.
    void setDetailsToObject();
    // Lets a reference object list stand for the resource's objects among
    // the page's objects; an overlay writes its own includes now.
    void setObjectList(zorRes* res, zorReferenceObjectList* list, zorVisitor* visitor);

    void setIncludePos(_zorFloatPoint p) { includePos = p; }
    _zorFloatPoint getIncludePos() const { return includePos; }
    void setParent(zorMedia* media) { parent = media; }
    zorMedia* getParent() const { return parent; }
    void setIncludeRes(zorRes* res) { includedRes = res; }
    // The bound resource (null while unbound).
    zorRes* getIncludeRes();
    // Copy; null clears.
    void setResName(const char* name);
    char* getResName() const;
    void setResType(zorRes::ResType t) { resType = t; }
    zorRes::ResType getResType() const { return resType; }
    void setScannedGlobalRes(bool b) { scannedGlobalRes = b; }
    bool isScannedGlobalRes() const { return scannedGlobalRes; }
    void setObjectType(int t) { objectType = t; }
    int getObjectType() const { return objectType; }
    void setObjectSize(int width, int height) { objectSize = tagSIZE{width, height}; }
    void setObjectSize(tagSIZE size) { objectSize = size; }
    tagSIZE getObjectSize() const { return objectSize; }
    void setResolution(unsigned short r) { resolution = r; }
    unsigned short getResolution() const { return resolution; }
    void setContainerType(zorGraphicObject::MediaType t) { containerType = t; }
    zorGraphicObject::MediaType getContainerType() const { return containerType; }
    void setXOrientation(unsigned short o) { xOrientation = o; }
    unsigned short getXOrientation() const { return xOrientation; }
    void setYOrientation(unsigned short o) { yOrientation = o; }
    unsigned short getYOrientation() const { return yOrientation; }
    void setXOriginOfObjectContent(unsigned short o) { xOrigin = o; }
    unsigned short getXOriginOfObjectContent() const { return xOrigin; }
    void setYOriginOfObjectContent(unsigned short o) { yOrigin = o; }
    unsigned short getYOriginOfObjectContent() const { return yOrigin; }
    void setRefCoordinateSystem(unsigned char r) { refCoordinateSystem = r; }
    unsigned char getRefCoordinateSystem() const { return refCoordinateSystem; }
    void setXoaBase(unsigned char b) { xoaBase = b; }
    unsigned char getXoaBase() const { return xoaBase; }
    void setYoaBase(unsigned char b) { yoaBase = b; }
    unsigned char getYoaBase() const { return yoaBase; }
    void setXoaUnits(unsigned short u) { xoaUnits = u; }
    unsigned short getXoaUnits() const { return xoaUnits; }
    void setYoaUnits(unsigned short u) { yoaUnits = u; }
    unsigned short getYoaUnits() const { return yoaUnits; }
    void setMappingOption(unsigned char o) { mappingOption = o; }
    unsigned char getMappingOption() const { return mappingOption; }
    // The page object that stands for the include in the page's object
    // order, not owned.
    void setMediaReferenceObject(zorGraphicObject* object) { mediaReference = object; }
    zorGraphicObject* getMediaReferenceObject() const { return mediaReference; }
    void setSequenceId(long id) { sequenceId = id; }
    long getSequenceId() const { return sequenceId; }
    // Copy; null clears.
    void setResExt(const char* ext);
    char* getResExt() const { return resExt; }
    // The folder of a file a script named by its path (with its '/'); it
    // is looked in before the resource folders. Null clears.
    void setResFolder(const char* folder) { resFolder = folder != nullptr ? folder : ""; }
    const char* getResFolder() const { return resFolder.empty() ? nullptr : resFolder.c_str(); }
    // The whole path of a file a script named by a path that reads (its
    // real path): with its contents it tells the file from others of the
    // same name. Null clears.
    void setResFile(const char* file) { resFile = file != nullptr ? file : ""; }
    const char* getResFile() const { return resFile.empty() ? nullptr : resFile.c_str(); }

private:
    // A medium include is always drawn through the resource's write; only
    // an ordinary one may stand in a reference object list.
    void writeInclude(zorVisitor* visitor, bool medium);
    void setUnits(zorGraphicObject* object) const;
    static void fillList(zorReferenceObjectList* list, zorLinkedList<zorGraphicObject>* objects,
                         zorGraphicObject::MediaType media, unsigned short unitsPerInch);
    // Draws R at the include (the answer 2 of the visitor).
    void drawInPlace(zorVisitor* visitor, zorRes* res, bool medium);

    _zorFloatPoint includePos;
    zorRes* includedRes;
    zorString* resName;
    zorRes::ResType resType;
    bool scannedGlobalRes;
    zorMedia* parent;
    unsigned char xoaBase;
    unsigned char yoaBase;
    unsigned short yoaUnits;
    unsigned short xoaUnits;
    int objectType;
    tagSIZE objectSize;
    unsigned short resolution;
    zorGraphicObject::MediaType containerType;
    unsigned char mappingOption;
    unsigned short xOrientation;
    unsigned short yOrientation;
    unsigned short xOrigin;
    unsigned short yOrigin;
    unsigned char refCoordinateSystem;
    zorGraphicObject* mediaReference;
    long sequenceId;
    char* resExt;
    std::string resFolder;
    std::string resFile;
};

#endif
