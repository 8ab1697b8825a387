// zorTiffObject: a TIFF file drawn as a whole page image (kind 4).
#ifndef ZORTIFFOBJECT_H
#define ZORTIFFOBJECT_H

#include "zorGraphicObject.h"
#include "zorSize.h"

class zorTiffObject : public zorGraphicObject {
public:
    zorTiffObject();
    ~zorTiffObject() override;
    zorTiffObject(const zorTiffObject&) = delete;
    zorTiffObject& operator=(const zorTiffObject&) = delete;

    int getType() override { return GOT_TIFF; }
    void write(zorVisitor* visitor) override;
    // Copy; null clears.
    void setFilename(const char* name);
    char* getFilename() const { return fileName; }
    void setSize(tagSIZE s) { size = s; }
    tagSIZE getSize() const { return size; }

private:
    char* fileName;
    tagSIZE size;
};

#endif
