// zorMedia: the content container of a page, overlay or page segment: size and
// resolution, the objects in their order, the resources it includes and maps,
// the objects scripts add below and above, and the walks outputs use.
//
// Lists are made on first use and own what they hold, except in a copy
// (setCopyPage), which shares the lists of the container it was copied from
// and never frees them.
#ifndef ZORMEDIA_H
#define ZORMEDIA_H

#include <cstdint>

#include "zorLinkedList.h"
#include "zorModelRecords.h"
#include "zorSize.h"

class zorGraphicObject;
class zorIncludedRes;
class zorMappedRes;
class zorRes;
class zorVisitor;

class zorMedia {
public:
    enum mediaType {
        MEDIA_NONE = 0,
        MEDIA_LINEDATA = 2,
        MEDIA_TIFF = 3,
        MEDIA_PDF = 4,
        MEDIA_AFPPAGE = 5,
        MEDIA_OVERLAY = 6,
        MEDIA_GOCA = 7,
        MEDIA_RASTER = 8,
        MEDIA_MIXEDMODE = 9
    };
    // Object kinds 0 to 15 are counted.
    enum { OBJECT_TYPE_COUNT = 16 };
    // Bind state flags (the PDF page adds 4 and 16-128).
    enum BindFlags { BIND_INCLUDES = 0x2, BIND_SCRIPT_INCLUDES = 0x8 };
    // The medium offset nobody set.
    static const int MEDIUM_OFFSET_UNSET = 0x8000;
    // Font sizes before any font was seen.
    static const int NO_FONT_SIZE = 9999;

    zorMedia();
    explicit zorMedia(mediaType type);
    virtual ~zorMedia();
    zorMedia(const zorMedia&) = delete;
    zorMedia& operator=(const zorMedia&) = delete;

    // ---- Size and resolution --------------------------------------------
    void setMediaType(mediaType t) { type = t; }
    mediaType getMediaType() const { return type; }
    // True for AFP pages, overlays and GOCA resources.
    bool isMODCA() const;
    // 0 ten inches, 1 ten centimetres.
    void setUnitBase(unsigned char b) { unitBase = b; }
    unsigned char getUnitBase() const { return unitBase; }
    void setResolution(unsigned short r) { resolution = r; }
    unsigned short getResolution() const { return resolution; }
    void setWidth(int64_t w) { width = w; }
    void setHeight(int64_t h) { height = h; }
    int64_t getWidth() const { return width; }
    int64_t getHeight() const { return height; }
    void setSize(int64_t w, int64_t h) { width = w; height = h; }
    void setSize(tagSIZE s) { width = s.cx; height = s.cy; }
    tagSIZE getSize() const { return tagSIZE{width, height}; }
    // The medium's size (media units), as the medium map gives it.
    void setMediumSize(tagSIZE s) { mediumSize = s; }
    tagSIZE getMediumSize() const { return mediumSize; }
    // Keeps the larger of the current and the given depth.
    void setColorDepth(int d);
    int getColorDepth() const { return colorDepth; }
    // 0 counts as 100; a smaller value replaces the current one.
    void setMinFontValues(int fontWidth, int fontHeight);
    int getMinFontWidth() const { return minFontWidth; }
    int getMinFontHeight() const { return minFontHeight; }
    // Where the page lies on the medium (media units); 0x8000 in each
    // coordinate until set.
    void setMediumOffsetPosition(int x, int y) { mediumOffset = tagSIZE{x, y}; }
    tagSIZE getMediumOffsetPosition() const { return mediumOffset; }
    void setGOCAObjectCount(int n) { gocaCount = n; }
    int getGOCAObjectCount() const { return gocaCount; }

    // ---- Objects --------------------------------------------------------
    // Appends (null ignored), gives the next sequence id from 1, counts the
    // object by type (0-15 but 8) and raises the colour depth for images.
    virtual void addObject(zorGraphicObject* object);
    // Appends every object of the list (which keeps its nodes).
    void appendObjectList(zorLinkedList<zorGraphicObject>* list);
    zorLinkedList<zorGraphicObject>* getObjectList() const { return objects; }
    // The list setters replace the pointer only.
    void setObjectList(zorLinkedList<zorGraphicObject>* l) { objects = l; }
    int getObjectCount() const { return objectCount; }
    // Objects counted for one type (0-15); 0 for any other type.
    unsigned short getObjectCount(int objectType) const;
    // Counts an object of a type 0 to 15 (others are not counted).
    void incrementObjectCount(int objectType);
    // Script objects below or above the content (owning lists, made on first use).
    virtual void addSFObject(zorGraphicObject* object, bool below);
    zorLinkedList<zorGraphicObject>* getBelowSFObjectsList() const { return below; }
    zorLinkedList<zorGraphicObject>* getAboveSFObjectsList() const { return above; }
    void setBelowSFObjectsList(zorLinkedList<zorGraphicObject>* l) { below = l; }
    void setAboveSFObjectsList(zorLinkedList<zorGraphicObject>* l) { above = l; }
    // A link annotation (colour: packed RGB) appended through addObject.
    void addAnnotation(_zorFloatPoint pos, unsigned short w, unsigned short h, const char* url,
                       float borderWidth, long color, uint32_t flags, uint32_t actionFlags);

    // ---- Resources ------------------------------------------------------
    // Append (owned) and number from 1.
    void addInclRes(zorIncludedRes* inc);
    void addMediumInclRes(zorIncludedRes* inc);
    zorLinkedList<zorIncludedRes>* getInclResList() const { return includes; }
    zorLinkedList<zorIncludedRes>* getMediumInclResList() const { return mediumIncludes; }
    zorLinkedList<zorIncludedRes>* getScriptIncludedResList() const { return scriptIncludes; }
    void setInclResList(zorLinkedList<zorIncludedRes>* l) { includes = l; }
    void setMediumInclResList(zorLinkedList<zorIncludedRes>* l) { mediumIncludes = l; }
    // Medium overlays: records of type 0xDF (overlay) are taken; the others
    // are ignored. The names form adds each name at (0, 0).
    void addMediumOverlays(zorLinkedList<struct _zorResourceObjectInclude>* records);
    void addMediumOverlays(const char* const* names, int count);
    void addMappedRes(zorMappedRes* m);
    zorLinkedList<zorMappedRes>* getMappedResList() const { return mappedRes; }
    void setMappedResList(zorLinkedList<zorMappedRes>* l) { mappedRes = l; }
    void setActiveMappedRes(zorMappedRes* m) { activeMappedRes = m; }
    // By local id; an unknown id leaves the active resource as it was.
    void setActiveMappedRes(unsigned char localId);
    zorMappedRes* getActiveMappedRes() const { return activeMappedRes; }
    // A script's include of a page segment (0x5F), overlay (0xDF), GOCA
    // object (0xBB) or file (0x92, typed by objectTypeName or the file's
    // extension). 0xEB and 0xFB are accepted and ignored.
    void includeObject(unsigned char type, const char* name, float x, float y,
                       unsigned short resolution, int w, int h, unsigned short xOrientation,
                       const char* objectTypeName, bool below);
    // The object type of an included file's type name or extension (case
    // ignored); 32 for a name nobody knows.
    static int getIncludeObjectType(const char* typeName);

    // ---- Binding --------------------------------------------------------
    virtual void bind();
    bool isBounded() const { return bound; }
    void setBind(int flags) { bindFlags |= flags; }
    int getBindFlags() const { return bindFlags; }
    bool isIncludedResListBounded() const { return (bindFlags & BIND_INCLUDES) != 0; }
    bool isScriptIncludedResListBounded() const { return (bindFlags & BIND_SCRIPT_INCLUDES) != 0; }
    // Bind the includes through the resource pool by name and type.
    void bindIncludedRes();
    void bindIncludedResources() { bindIncludedRes(); }
    void bindMappedRes() { fetchMappedRes(); }
    void bindMediumRes();
    // Also binds the texts of the below and above lists (bindSFObjects).
    void bindScriptIncludedRes();
    // The texts scripts added: the form a script changed (or the only one it
    // gave) is translated into the other through the text's code page, and
    // the font records the characters used.
    void bindSFObjects();
    void fetchMappedRes();

    // ---- Copies ---------------------------------------------------------
    // Shares the lists of other (not freed by this container).
    void setCopyPage(const zorMedia& other);
    bool isCopyPage() const { return copyPage; }
    // Ends the sharing of a copy: its lists are dropped (the original keeps
    // them) and the lists it gets from now on are its own. A constant back
    // side starts so, with nothing but the medium overlays it is given.
    void dropSharedLists();

    // ---- Walks (removed objects are passed over) -------------------------
    zorGraphicObject* getFirstText();
    zorGraphicObject* getNextText();
    // Reference objects stand for their target.
    zorGraphicObject* getFirstImage();
    zorGraphicObject* getNextImage();
    // Lines test their own removed flag.
    zorGraphicObject* getFirstLine();
    zorGraphicObject* getNextLine();
    zorGraphicObject* getFirstVector();
    zorGraphicObject* getNextVector();
    // The containers of the included object containers first (each given
    // its include's position and sequence id), then those of the objects.
    zorGraphicObject* getFirstContainer();
    zorGraphicObject* getNextContainer();
    // Bound overlays and page segments of the includes, and bound medium overlays.
    zorRes* getFirstOverlay();
    zorRes* getNextOverlay();
    zorRes* getFirstPageSegment();
    zorRes* getNextPageSegment();
    zorRes* getFirstMediumOverlay();
    zorRes* getNextMediumOverlay();
    // A bound overlay of that name (case ignored) among the medium includes, then the includes.
    bool isOverlayFound(const char* name) const;

protected:
    void setBounded(bool b) { bound = b; }
    // Frees what this container owns (nothing for a copy) and forgets it.
    void deleteLists();

private:
    typedef bool (*ObjectTest)(zorGraphicObject*);
    zorGraphicObject* walkObjects(zorNode<zorGraphicObject>*& cursor, bool fromStart, ObjectTest test);
    zorRes* walkIncludes(zorLinkedList<zorIncludedRes>* list, zorNode<zorIncludedRes>*& cursor,
                         bool fromStart, int resType);
    // The next bound object container include after the cursor (from the
    // start for null), with its details copied into the resource.
    zorRes* nextContainerResource();
    void countObject(zorGraphicObject* object);

    mediaType type;
    unsigned char unitBase;
    unsigned short resolution;
    int64_t width;
    int64_t height;
    int colorDepth;
    int minFontWidth;
    int minFontHeight;
    tagSIZE mediumSize;
    tagSIZE mediumOffset;
    int gocaCount;

    zorLinkedList<zorGraphicObject>* objects;
    zorLinkedList<zorGraphicObject>* below;
    zorLinkedList<zorGraphicObject>* above;
    zorLinkedList<zorIncludedRes>* includes;
    zorLinkedList<zorIncludedRes>* mediumIncludes;
    zorLinkedList<zorIncludedRes>* scriptIncludes;
    zorLinkedList<zorMappedRes>* mappedRes;
    zorMappedRes* activeMappedRes;
    int objectCount;
    unsigned short typeCounts[OBJECT_TYPE_COUNT];
    int bindFlags;
    bool bound;
    bool copyPage;

    zorNode<zorGraphicObject>* textCursor;
    zorNode<zorGraphicObject>* imageCursor;
    zorNode<zorGraphicObject>* lineCursor;
    zorNode<zorGraphicObject>* vectorCursor;
    zorNode<zorGraphicObject>* containerCursor;
    zorNode<zorIncludedRes>* containerResCursor;
    bool containerResStarted;
    bool containerObjectsStarted;
    zorNode<zorIncludedRes>* overlayCursor;
    zorNode<zorIncludedRes>* segmentCursor;
    zorNode<zorIncludedRes>* mediumOverlayCursor;
};

#endif
