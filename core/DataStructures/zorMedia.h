// zorMedia: the content container of pages and overlays: its objects, its
// included and medium-included resources, its mapped resources, and its
// size and resolution. (This is the part that the resources use; the
// document model grows it in place.)
#ifndef ZORMEDIA_H
#define ZORMEDIA_H

class zorGraphicObject;
class zorIncludedRes;
class zorMappedRes;
template <class T> class zorLinkedList;

class zorMedia {
public:
    enum mediaType {
        MEDIA_NONE = 0,
        MEDIA_LINEDATA = 2,
        MEDIA_TIFF = 3,
        MEDIA_AFPPAGE = 5,
        MEDIA_OVERLAY = 6,
        MEDIA_GOCA = 7,
        MEDIA_RASTER = 8,
        MEDIA_MIXEDMODE = 9
    };
    enum { OBJECT_TYPE_COUNT = 16 };

    zorMedia();
    virtual ~zorMedia();
    zorMedia(const zorMedia&) = delete;
    zorMedia& operator=(const zorMedia&) = delete;

    mediaType getMediaType() const { return type; }
    void setMediaType(mediaType t) { type = t; }
    // Units per inch (240 by default); width and height in units.
    unsigned short getResolution() const { return resolution; }
    void setResolution(unsigned short r) { resolution = r; }
    unsigned short getWidth() const { return width; }
    void setWidth(unsigned short w) { width = w; }
    unsigned short getHeight() const { return height; }
    void setHeight(unsigned short h) { height = h; }

    // Lists; each null before its first element. The setters replace the
    // pointer without deleting the old list.
    zorLinkedList<zorGraphicObject>* getObjectList() { return objects; }
    void setObjectList(zorLinkedList<zorGraphicObject>* list) { objects = list; }
    zorLinkedList<zorIncludedRes>* getInclResList() { return includes; }
    void setInclResList(zorLinkedList<zorIncludedRes>* list) { includes = list; }
    zorLinkedList<zorIncludedRes>* getMediumInclResList() { return mediumIncludes; }
    zorLinkedList<zorMappedRes>* getMappedResList() { return mappedRes; }
    void setMappedResList(zorLinkedList<zorMappedRes>* list) { mappedRes = list; }

    // Appends the object (null ignored), gives it the next sequence id from
    // 1 and counts it by type (type 8 is not counted).
    virtual void addObject(zorGraphicObject* object);
    // Counts an object of a type 0 to 15.
    void incrementObjectCount(int objectType);
    unsigned short getObjectCount(int objectType) const;
    // Append an include and give it its sequence id, counted from 1.
    void addInclRes(zorIncludedRes* include);
    void addMediumInclRes(zorIncludedRes* include);
    void addMappedRes(zorMappedRes* mapped);

protected:
    // Deletes the lists with what they hold.
    void deleteLists();

private:
    mediaType type;
    unsigned short resolution;
    unsigned short width;
    unsigned short height;
    zorLinkedList<zorGraphicObject>* objects;
    zorLinkedList<zorIncludedRes>* includes;
    zorLinkedList<zorIncludedRes>* mediumIncludes;
    zorLinkedList<zorMappedRes>* mappedRes;
    unsigned short objectCounts[OBJECT_TYPE_COUNT];
};

#endif
