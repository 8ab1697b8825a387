// zorTextObject: a run of text on a page (kind 0). This is the part the core
// services read (the font logging); the page-object subsystem grows it in place.
#ifndef ZORTEXTOBJECT_H
#define ZORTEXTOBJECT_H

#include "zorGraphicObject.h"

class zorTextObject : public zorGraphicObject {
public:
    zorTextObject();
    ~zorTextObject() override;

    int getType() override { return 0; }

    // Current font height in tenths of a point (the log prints it / 10).
    int getCurrentFontHeight() const { return currentFontHeight; }
    void setCurrentFontHeight(int h) { currentFontHeight = h; }

private:
    int currentFontHeight;
};

#endif
