// zorGraphicObject: the abstract base of every object a page holds (text runs,
// lines, images, GOCA figures, bar codes, ...). This is the part of the base
// that the core services and the resources use; the page-object subsystem
// grows it in place.
#ifndef ZORGRAPHICOBJECT_H
#define ZORGRAPHICOBJECT_H

#include "zorFloatPoint.h"

class zorRes;
class zorVisitor;

class zorGraphicObject {
public:
    // Colour space of a colour value. Packed values: RGB red | green << 8 |
    // blue << 16; CMYK cyan << 24 | magenta << 16 | yellow << 8 | black; a
    // standard OCA colour is its code.
    enum zorColorSpace {
        COLOR_SPACE_NONE = 0,
        COLOR_SPACE_RGB = 1,
        COLOR_SPACE_CMYK = 2,
        COLOR_SPACE_HIGHLIGHT = 3,
        COLOR_SPACE_CIELAB = 4,
        COLOR_SPACE_SOCA = 5,
        COLOR_SPACE_YCBCR = 6
    };
    // The kind of content that presents the object; it decides how the
    // object's position is mapped.
    enum MediaType {
        MEDIA_NONE = 0,
        MEDIA_PAGE = 1,
        MEDIA_OVERLAY = 2,
        MEDIA_PAGESEGMENT = 3,
        MEDIA_GOCA = 4,
        MEDIA_OBJECTCONTAINER = 5
    };
    // Object kinds that the resources tell apart.
    enum GraphObjectType {
        OBJ_TEXT = 0,
        OBJ_IMAGE = 2,
        OBJ_CONTAINER = 7,
        OBJ_GOCA = 8,
        OBJ_AREA = 9,
        OBJ_REFERENCE_LIST = 24
    };

    zorGraphicObject();
    virtual ~zorGraphicObject();
    zorGraphicObject(const zorGraphicObject&) = default;
    zorGraphicObject& operator=(const zorGraphicObject&) = default;

    // Object kind code (GraphObjectType).
    virtual int getType() = 0;
    // Writes the object through the visitor; positions it (the kinds do).
    virtual void write(zorVisitor*) {}
    virtual void fixAbsPosition() {}

    // True when the object was built from MO:DCA structured fields.
    bool isSFObject() const { return sfObject; }
    void setSFObject(bool b) { sfObject = b; }

    // Where the including resource places the object.
    void setIncludePos(_zorFloatPoint p) { includePos = p; }
    _zorFloatPoint getIncludePos() const { return includePos; }
    // The resource that holds the object while it writes, or none.
    void setParent(zorRes* res) { parent = res; }
    zorRes* getParent() const { return parent; }
    void setSequenceId(long id) { sequenceId = id; }
    long getSequenceId() const { return sequenceId; }
    void setContainerSequenceId(long id) { containerSequenceId = id; }
    long getContainerSequenceId() const { return containerSequenceId; }
    void setPresentationMedia(MediaType media) { presentationMedia = media; }
    MediaType getPresentationMedia() const { return presentationMedia; }
    void setContainerResolution(unsigned short r) { containerResolution = r; }
    unsigned short getContainerResolution() const { return containerResolution; }
    void setUnitsPerInch(unsigned short u) { unitsPerInch = u; }
    unsigned short getUnitsPerInch() const { return unitsPerInch; }
    void setRemove(bool b) { removed = b; }
    bool isRemoved() const { return removed; }

private:
    bool sfObject;
    _zorFloatPoint includePos;
    zorRes* parent;
    long sequenceId;
    long containerSequenceId;
    MediaType presentationMedia;
    unsigned short containerResolution;
    unsigned short unitsPerInch;
    bool removed;
};

#endif
