// zorAnnotationObject: a link annotation over a rectangle of the page (kind 17).
#ifndef ZORANNOTATIONOBJECT_H
#define ZORANNOTATIONOBJECT_H

#include <cstdint>

#include "zorGraphicObject.h"

class zorAnnotationObject : public zorGraphicObject {
public:
    zorAnnotationObject();
    ~zorAnnotationObject() override;
    // Copying is barred because two objects would then free the same url.
    zorAnnotationObject(const zorAnnotationObject&) = delete;
    zorAnnotationObject& operator=(const zorAnnotationObject&) = delete;

    int getType() override { return GOT_ANNOTATION; }
    void write(zorVisitor* visitor) override;
    // Stored as given; no bit is interpreted or checked in this class.
    void setFlags(uint32_t f) { flags = f; }
    uint32_t getFlags() const { return flags; }
    void setActionFlags(uint32_t f) { actionFlags = f; }
    uint32_t getActionFlags() const { return actionFlags; }
    // Size in object units.
    void setWidth(unsigned short w) { width = w; }
    unsigned short getWidth() const { return width; }
    // Sizes above 65535 do not fit: 65536 would arrive as 0.
    void setHeight(unsigned short h) { height = h; }
    unsigned short getHeight() const { return height; }
    void setBorderWidth(float w) { borderWidth = w; }
    float getBorderWidth() const { return borderWidth; }
    // Copy; null clears.
    void setUrlText(const char* url);
    // Points at the object's own buffer, so do not free it or keep it across setUrlText; null when
    // no text is set.
    char* getUrlText() const { return url; }

private:
    uint32_t flags;
    uint32_t actionFlags;
    unsigned short width;
    unsigned short height;
    float borderWidth;
    // Owned; allocated as an array, since the destructor frees it with delete[].
    char* url;
};

#endif
