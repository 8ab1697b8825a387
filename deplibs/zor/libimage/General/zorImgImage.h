// zorImgImage: one image of the library with its name, description, colour
// table and bitmap, all owned; the base of the TIFF container's pages.
#ifndef ZORIMGIMAGE_H
#define ZORIMGIMAGE_H

#include "zorImgRecords.h"

class zorString;

class zorImgImage {
public:
    explicit zorImgImage(const char* name);
    virtual ~zorImgImage();
    zorImgImage(const zorImgImage&) = delete;
    zorImgImage& operator=(const zorImgImage&) = delete;

    void setName(const char* name);
    const char* getName() const;
    // Takes the record over; a record stored before is left to its owner.
    void setInfo(_zorImgInfo* info) { Info = info; }
    _zorImgInfo* getInfo() const { return Info; }
    // Stores a copy of count entries (none for null); the size is set
    // apart with setColorTableSize.
    void setColorTable(const _zorRGBQuad* table, int count);
    void setColorTableSize(int size) { ColorTableSize = size; }
    int getColorTableSize() const { return ColorTableSize; }
    _zorRGBQuad* getColorTable() const { return ColorTable; }
    // Frees the old bitmap and takes over dib's block: dib is left empty,
    // so it can be deleted without touching the block.
    void setDIB(_zorImgDIB* dib);
    _zorImgDIB* getDIB() const { return DIB; }

private:
    zorString* Name;
    _zorImgInfo* Info;
    _zorRGBQuad* ColorTable;
    int ColorTableSize;
    _zorImgDIB* DIB;
};

#endif
