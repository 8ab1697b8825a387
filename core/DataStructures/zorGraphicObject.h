// zorGraphicObject: the abstract base of every object a page holds (text runs,
// lines, images, GOCA figures, bar codes, ...). This is the part of the base
// that the core services use; the page-object subsystem grows it in place.
#ifndef ZORGRAPHICOBJECT_H
#define ZORGRAPHICOBJECT_H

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

    zorGraphicObject();
    virtual ~zorGraphicObject();
    zorGraphicObject(const zorGraphicObject&) = default;
    zorGraphicObject& operator=(const zorGraphicObject&) = default;

    // Object kind code (0 text, 1 line, 2 image, ...).
    virtual int getType() = 0;

    // True when the object was built from MO:DCA structured fields.
    bool isSFObject() const { return sfObject; }
    void setSFObject(bool b) { sfObject = b; }

private:
    bool sfObject;
};

#endif
