// zorContainerObject: an object container or an included object file (kind 7),
// typed by its registered object type (IOBObjIdentifier).
#ifndef ZORCONTAINEROBJECT_H
#define ZORCONTAINEROBJECT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zorGraphicObject.h"
#include "zorSize.h"

class zorImgProcessor;
class zorString;
class zorVisitor;
struct _zorImgInfo;
struct tagBITMAPINFOHEADER;

class zorContainerObject : public zorGraphicObject {
public:
    zorContainerObject();
    ~zorContainerObject() override;
    zorContainerObject(const zorContainerObject&) = delete;
    zorContainerObject& operator=(const zorContainerObject&) = delete;

    int getType() override { return GOT_OBJECTCONTAINER; }
    void write(zorVisitor* visitor) override;

    // Stores a copy of the name and derives the unique name "<name>_<id>",
    // where the id comes from the type's file extension (or "Img"); an
    // empty name gives the id alone. Set the object type first.
    void setName(const char* name);
    char* getName() const { return name; }
    char* getUniqueImgName() const { return uniqueImgName; }

    void setObjectType(int t) { objectType = t; }
    int getObjectType() const { return objectType; }
    // Display name of an object type; "Unknown" for 0 and unknown codes.
    static const char* getObjectTypeAsString(int type);
    // File extension of an object type, null when it has none.
    static const char* getTypeBasedExt(int type);
    // A new file path in the system's temporary folder for a container's
    // cache file, named by the system (never by the container's name, which
    // comes from the input); ext without its dot, or null. Empty without a
    // temporary folder.
    static std::string newCacheFilePath(const char* ext);
    // True for the raster image formats the image library reads (TIFF, DIB,
    // PCX, GIF, JPEG, PNG, BMP); other containers are not drawn as images.
    bool isImage() const;

    // Takes the data over (new[]).
    void setData(unsigned char* data, int64_t length);
    // The data held in memory; null (and length 0) once spilled to a file.
    unsigned char* getBuffer() const { return data; }
    int64_t getBufferLength() const { return dataLength; }
    // The data now lies in the named file: the memory copy is dropped.
    void moveDataToFile(const char* path);
    // Writes the data held in memory to a new cache file (ext as for
    // newCacheFilePath) that goes with the container, and keeps only the
    // file; false, with the data left in memory, when no file could be
    // written whole.
    bool moveDataToCacheFile(const char* ext);
    // Keeps the path of the file that holds the data when SaveOCDataOnDisk
    // is set; otherwise reads the file into memory.
    void fillBuffer(const char* path);
    void setFileName(const char* path);
    zorString* getFileName() const { return fileName; }
    void setDeleteCacheFile(bool b) { deleteCacheFile = b; }
    bool isDeleteCacheFile() const { return deleteCacheFile; }
    void setOCDOrigin(OCD_Origin o) { ocdOrigin = o; }
    OCD_Origin getOCDOrigin() const { return ocdOrigin; }
    // True when the data lies in the named file rather than in memory.
    bool isDataSavedToDisk() const { return ocdOrigin == OCD_FILE; }

    void setSize(tagSIZE s) { size = s; }
    void setSize(int64_t w, int64_t h) { size = tagSIZE{w, h}; }
    tagSIZE getSize() const { return size; }
    // Offset of the object content in its area.
    void setXOriginOfObjectContent(unsigned short o) { xOrigin = o; }
    unsigned short getXOriginOfObjectContent() const { return xOrigin; }
    void setYOriginOfObjectContent(unsigned short o) { yOrigin = o; }
    unsigned short getYOriginOfObjectContent() const { return yOrigin; }
    void setRefCoordinateSystem(unsigned char r) { refCoordinateSystem = r; }
    unsigned char getRefCoordinateSystem() const { return refCoordinateSystem; }
    // 0x10 positions and trims the object to its area.
    void setMappingOption(unsigned char m) { mappingOption = m; }
    unsigned char getMappingOption() const { return mappingOption; }
    void setTransparent(bool b) { transparent = b; }
    bool isTransparent() const { return transparent; }
    // Handle of the opened image (not owned: the image library's).
    void setHandle(void* h) { imageHandle = h; }
    void* getHandle() const { return imageHandle; }
    void setTransparentIndex(int i) { transparentIndex = i; }
    int getTransparentIndex() const { return transparentIndex; }
    // The colour table of a palette picture's output samples: entries of
    // four bytes, blue first; null when the samples are colours themselves.
    const unsigned char* getColorTable() const { return colorTable.empty() ? nullptr : colorTable.data(); }
    int getColorTableSize() const { return static_cast<int>(colorTable.size() / 4); }
    // How the picture is see-through, as zorImageObject::TransparencyType
    // numbers it (1 binary, 2 alpha, 3 mask), and its one transparent
    // colour (0xRRGGBB) for the binary kind. The picture's description sets
    // them when it is first read.
    void setTransparencyType(int t) { transparencyType = t; }
    int getTransparencyType() const { return transparencyType; }
    void setTransparentColor(long c) { transparentColor = c; }
    long getTransparentColor() const { return transparentColor; }

    // The input picture's description as the image library reads it (size,
    // depth, resolution, strips, predictor), from the data or its file at
    // the first call and kept; null for containers that are no picture.
    // Owned by the object. A container without data logs "Warning!
    // Container Object <%s> data is null" ("... Filename is null" when its
    // data is kept in a file without a name) and is read again on the next
    // call; a picture the library cannot open throws exception 13.
    _zorImgInfo* getIPImgInfo();
    // The picture's size, depth and resolution (pels per metre) as a bitmap
    // header, built once from getIPImgInfo; null when there is none.
    const tagBITMAPINFOHEADER* getBitmapInfoHdr();

    // The part of the picture inside the object area (mapping 0x10), pels;
    // (0, 0) means no trim.
    void setTrimSize(tagSIZE s) { trimSize = s; }
    tagSIZE getTrimSize() const { return trimSize; }
    void setLeftTrim(int64_t t) { leftTrim = t; }
    int64_t getLeftTrim() const { return leftTrim; }
    void setTopTrim(int64_t t) { topTrim = t; }
    int64_t getTopTrim() const { return topTrim; }

    // The output picture, built once by createOPImage: JPEG data as read,
    // any other picture decoded to plain samples (compression 0); with
    // mapping 0x10 and a trim size also the trimmed samples. A picture the
    // image library cannot read throws exception 13 and leaves no output.
    void createOPImage();
    _zorImgInfo* getOPImgInfo() const { return opImgInfo; }
    unsigned char* getOPImageBuffer() const { return opBuffer; }
    uint64_t getOPImageLength() const { return opLength; }
    _zorImgInfo* getTrimImgInfo() const { return trimImgInfo; }
    unsigned char* getTrimImageBuffer() const { return trimBuffer; }
    uint64_t getTrimImageLength() const { return trimLength; }
    // For a picture whose data is kept in a file: builds the output picture
    // and puts what the visitor places from the file (the trimmed picture
    // for mapping 0x10, else the output) into it, bilevel samples as Group
    // 4. A file the container was given is left alone: a cache file of its
    // own takes its place. Done once.
    void compress(zorVisitor* visitor);

private:
    // The data changed: the description is read again when asked for.
    void forgetIPImgInfo();
    // The name of the file that holds the data; null when none or empty.
    const char* dataFileName() const;
    // The picture opened through the image library, from memory or its file.
    zorImgProcessor* openPicture();
    // The transparency the picture's description gives.
    void takeTransparency(const _zorImgInfo& info);

    char* name;
    char* uniqueImgName;
    int objectType;
    unsigned char* data;
    int64_t dataLength;
    zorString* fileName;
    bool deleteCacheFile;
    OCD_Origin ocdOrigin;
    tagSIZE size;
    unsigned short xOrigin;
    unsigned short yOrigin;
    unsigned char refCoordinateSystem;
    unsigned char mappingOption;
    bool transparent;
    void* imageHandle;
    int transparentIndex;
    int transparencyType = 0;
    long transparentColor = 0;
    std::vector<unsigned char> colorTable;
    _zorImgInfo* ipImgInfo = nullptr;
    std::unique_ptr<tagBITMAPINFOHEADER> bitmapHeader;
    bool compressedToDisk = false;
    tagSIZE trimSize{0, 0};
    int64_t leftTrim = 0;
    int64_t topTrim = 0;
    _zorImgInfo* opImgInfo = nullptr;
    unsigned char* opBuffer = nullptr;
    uint64_t opLength = 0;
    _zorImgInfo* trimImgInfo = nullptr;
    unsigned char* trimBuffer = nullptr;
    uint64_t trimLength = 0;
};

#endif
