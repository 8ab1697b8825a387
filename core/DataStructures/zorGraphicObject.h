// zorGraphicObject: the abstract base of every object a page holds (text runs,
// lines, images, GOCA figures, bar codes, ...). Every page object derives from
// it alone, so a page object and its zorGraphicObject part share one address.
//
// Positions are in object units (unitsPerInch per inch); the I axis runs
// along a line of text, the B axis from line to line.
#ifndef ZORGRAPHICOBJECT_H
#define ZORGRAPHICOBJECT_H

#include <cstdint>

#include "zorModelRecords.h"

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

    // The kind of content that presents the object.
    enum MediaType {
        MEDIA_NONE = 0,
        MEDIA_PAGE = 1,
        MEDIA_OVERLAY = 2,
        MEDIA_PAGESEGMENT = 3,
        MEDIA_GOCA = 4,
        MEDIA_OBJECTCONTAINER = 5
    };

    zorGraphicObject();
    // At an absolute position (object units).
    zorGraphicObject(float x, float y);
    virtual ~zorGraphicObject();
    // Copies every field; the texts and the box are copied, the parent is shared.
    zorGraphicObject(const zorGraphicObject& other);
    zorGraphicObject& operator=(const zorGraphicObject&) = delete;

    // Object kind code (GraphObjectType).
    virtual int getType() = 0;
    // Writes the object through the visitor's operation for its kind; the
    // base writes nothing (the kinds give their own).
    virtual void write(zorVisitor*) {}
    // Turns the absolute position into the native offset added to the
    // include position (the object must have units per inch).
    virtual void fixAbsPosition();
    // Writes the object into a file of the given format; the base only
    // checks its arguments: -1 for a null file or format, else 0.
    virtual int saveAs(const char* fileName, const char* format, _FormatParameters* params);

    // ---- Position -------------------------------------------------------
    void setAbsoluteXPos(float x) { absX = x; }
    void setAbsoluteYPos(float y) { absY = y; }
    float getAbsoluteXPos() const { return absX; }
    float getAbsoluteYPos() const { return absY; }
    void setAbsolutePos(float x, float y) { absX = x; absY = y; }
    void setAbsolutePos(_zorFloatPoint p) { absX = p.x; absY = p.y; }
    _zorFloatPoint getAbsolutePos() const { return _zorFloatPoint{absX, absY}; }
    void setRelativeXPos(float x) { relX = x; }
    void setRelativeYPos(float y) { relY = y; }
    void setRelativeXPos(int x) { relX = static_cast<float>(x); }
    void setRelativeYPos(int y) { relY = static_cast<float>(y); }
    float getRelativeXPos() const { return relX; }
    float getRelativeYPos() const { return relY; }
    void setIAbsolute(bool b) { iAbsolute = b; }
    void setBAbsolute(bool b) { bAbsolute = b; }
    bool isIAbsolute() const { return iAbsolute; }
    bool isBAbsolute() const { return bAbsolute; }
    void setIRelative(bool b) { iRelative = b; }
    void setBRelative(bool b) { bRelative = b; }
    bool isIRelative() const { return iRelative; }
    bool isBRelative() const { return bRelative; }
    // Where the includer places the object's content; read at write time.
    void setIncludePos(_zorFloatPoint p) { includePos = p; }
    void setIncludePos(float x, float y) { includePos = _zorFloatPoint{x, y}; }
    _zorFloatPoint getIncludePos() const { return includePos; }
    // Native offset set by fixAbsPosition, added to the include position.
    _zorFloatPoint getNativeAbsPos() const;
    float getNativeAbsX() const { return getNativeAbsPos().x; }
    float getNativeAbsY() const { return getNativeAbsPos().y; }
    // Set by fixAbsPosition; the outputs clear it once the object is placed.
    void setInAbsPosition(bool b) { inAbsolutePosition = b; }
    bool isInAbsPosition() const { return inAbsolutePosition; }

    // Where and how the object is drawn: its position with its flags and
    // native offset, its units and its rotations. A reference object lends
    // its own to the object it places and gives the object its own back.
    struct Placement {
        float absX, absY, relX, relY;
        bool iAbsolute, bAbsolute, iRelative, bRelative, inAbsolutePosition;
        _zorFloatPoint includePos, nativeOffset;
        unsigned short unitsPerInch, xUnitsPerInch, yUnitsPerInch;
        unsigned char xUnitBase, yUnitBase;
        unsigned short xUnits, yUnits, iAxisRot, bAxisRot;
        float rotation;
    };
    Placement getPlacement() const;
    void setPlacement(const Placement& p);

    // ---- Units ----------------------------------------------------------
    void setUnitsPerInch(unsigned short u) { unitsPerInch = u; }
    unsigned short getUnitsPerInch() const { return unitsPerInch; }
    void setXUnitsPerInch(unsigned short u) { xUnitsPerInch = u; }
    unsigned short getXUnitsPerInch() const { return xUnitsPerInch; }
    void setYUnitsPerInch(unsigned short u) { yUnitsPerInch = u; }
    unsigned short getYUnitsPerInch() const { return yUnitsPerInch; }
    void setXUnitBase(unsigned char b) { xUnitBase = b; }
    unsigned char getXUnitBase() const { return xUnitBase; }
    void setYUnitBase(unsigned char b) { yUnitBase = b; }
    unsigned char getYUnitBase() const { return yUnitBase; }
    // Units per unit base.
    void setXUnit(unsigned short u) { xUnits = u; }
    unsigned short getXUnit() const { return xUnits; }
    void setYUnit(unsigned short u) { yUnits = u; }
    unsigned short getYUnit() const { return yUnits; }

    // ---- Rotation (degrees, stored as given) ----------------------------
    void setIAxisRot(unsigned short r) { iAxisRot = r; }
    void setBAxisRot(unsigned short r) { bAxisRot = r; }
    unsigned short getIAxisRot() const { return iAxisRot; }
    unsigned short getBAxisRot() const { return bAxisRot; }
    // Sense 0 turns against the clock: 360 - angle is stored.
    void setRotation(float angle, int sense);
    float getRotation() const { return rotation; }

    // ---- Colour ---------------------------------------------------------
    void setFGColorSpace(zorColorSpace s) { fgColorSpace = s; }
    zorColorSpace getFGColorSpace() const { return fgColorSpace; }
    void setForeColor(long c) { foreColor = c; }
    long getForeColor() const { return foreColor; }
    void setBGColorSpace(zorColorSpace s) { bgColorSpace = s; }
    zorColorSpace getBGColorSpace() const { return bgColorSpace; }
    void setBackColor(long c) { backColor = c; }
    long getBackColor() const { return backColor; }
    void setColorPercentage(int p) { colorPercentage = p; }
    int getColorPercentage() const { return colorPercentage; }
    void setShadingPercentage(int p) { shadingPercentage = p; }
    int getShadingPercentage() const { return shadingPercentage; }
    // The presentation-process default colour the object was made under.
    void setPPDefColor(uint64_t c) { ppDefColor = c; }
    uint64_t getPPDefColor() const { return ppDefColor; }
    void setPPDefColorSpace(zorColorSpace s) { ppDefColorSpace = s; }
    zorColorSpace getPPDefColorSpace() const { return ppDefColorSpace; }
    void setForeMix(ColorMixType m) { fgMix = m; }
    ColorMixType getForeMix() const { return fgMix; }
    void setBkgMix(ColorMixType m) { bgMix = m; }
    ColorMixType getBkgMix() const { return bgMix; }
    // The foreground colour as packed RGB (0x00BBGGRR), converted from its space.
    long getColor() const;
    // Whether the object's CMYK colours are a PDF page's inks: they show as
    // PDF viewers show DeviceCMYK. An AFP colour keeps the plain complement
    // of its inks, as AFP printers and viewers show it.
    void setPageInk(bool b) { pageInk = b; }
    bool isPageInk() const { return pageInk; }
    // A colour of this object (its foreground, stroke or background) as
    // packed RGB: CMYK as its source shows it, highlight at the object's
    // coverage, standard OCA colours from the colour table.
    long rgbOf(zorColorSpace space, long value) const;
    // A colour as the raster writers draw text and pictures in it: CMYK as
    // rgbOf converts it, any other space as zorUtils::toRGB gives it.
    unsigned long drawnRGB(zorColorSpace space, long value) const;
    // The foreground colour for a writer that shows a PDF page's inks in
    // their red, green and blue: RGB for a page's CMYK, else as set.
    zorColorSpace getShownColorSpace() const;
    long getShownColor() const;

    // ---- Flags ----------------------------------------------------------
    void setSuppress(bool b) { suppress = b; }
    bool isSuppressed() const { return suppress; }
    // The general removed mark: the object stays in its lists, walks pass over it.
    void setRemove(bool b) { removed = b; }
    bool isRemoved() const { return removed; }
    // True for an object that the scripting facility made.
    bool isSFObject() const { return sfObject; }
    void setSFObject(bool b) { sfObject = b; }
    void setRasterize(bool b) { rasterize = b; }
    bool hasTobeRasterized() const { return rasterize; }
    // A table cell that goes on from the previous row (tagged PDF).
    void setContinuedCell(bool b) { continuedCell = b; }
    bool isContinuedCell() const { return continuedCell; }

    // ---- Presentation ---------------------------------------------------
    void setPresentationMedia(MediaType m) { presentationMedia = m; }
    MediaType getPresentationMedia() const { return presentationMedia; }
    // The object's own coordinates turn with its axes about its include
    // position (a GOCA drawing's figures about their object area's origin),
    // not about the corner a turned page starts from.
    void setTurnsAboutInclude(bool b) { turnsAboutInclude = b; }
    bool isTurnedAboutInclude() const { return turnsAboutInclude; }
    void setContainerResolution(unsigned short r) { containerResolution = r; }
    unsigned short getContainerResolution() const { return containerResolution; }
    void setSequenceId(int64_t id) { sequenceId = id; }
    int64_t getSequenceId() const { return sequenceId; }
    void setContainerSequenceId(int64_t id) { containerSequenceId = id; }
    int64_t getContainerSequenceId() const { return containerSequenceId; }
    void setParent(zorRes* p) { parent = p; }
    zorRes* getParent() const { return parent; }

    // ---- Tagged PDF -----------------------------------------------------
    void setTagId(long id) { tagId = id; }
    int64_t getTagId() const { return tagId; }
    void setTagClassificationId(unsigned int id) { tagClassificationId = id; }
    uint32_t getTagClassificationId() const { return tagClassificationId; }
    // Copies; null clears.
    void setAlternateText(const char* text);
    char* getAlternateText() const { return alternateText; }
    void setActualText(const char* text);
    char* getActualText() const { return actualText; }

    // ---- Bounding box (object units) -------------------------------------
    void setBBox(const _BBox& box);
    void setBBox(_zorFloatPoint topLeft, _zorFloatPoint bottomRight);
    // Null until set.
    const _BBox* getBBox() const { return hasBBox ? &bbox : nullptr; }

    // ---- Scripts --------------------------------------------------------
    // Makes the object one that script methods accept (the live registry)
    // until it is deleted. Objects join only when a script is first handed
    // one, so the many a run never shows to a script cost nothing.
    void showToScripts();

private:
    float absX;
    float absY;
    float relX;
    float relY;
    bool iAbsolute;
    bool bAbsolute;
    bool iRelative;
    bool bRelative;
    _zorFloatPoint includePos;
    _zorFloatPoint nativeOffset;
    unsigned short unitsPerInch;
    unsigned short xUnitsPerInch;
    unsigned short yUnitsPerInch;
    unsigned char xUnitBase;
    unsigned char yUnitBase;
    unsigned short xUnits;
    unsigned short yUnits;
    unsigned short iAxisRot;
    unsigned short bAxisRot;
    float rotation;
    zorColorSpace fgColorSpace;
    long foreColor;
    zorColorSpace bgColorSpace;
    long backColor;
    int colorPercentage;
    int shadingPercentage;
    uint64_t ppDefColor;
    zorColorSpace ppDefColorSpace;
    ColorMixType fgMix;
    ColorMixType bgMix;
    bool pageInk = false;
    bool suppress;
    bool removed;
    bool sfObject;
    bool rasterize;
    bool continuedCell;
    bool inAbsolutePosition;
    MediaType presentationMedia;
    bool turnsAboutInclude = false;
    unsigned short containerResolution;
    int64_t sequenceId;
    int64_t containerSequenceId;
    int64_t tagId;
    uint32_t tagClassificationId;
    char* alternateText;
    char* actualText;
    zorRes* parent; // not owned
    // Kept in the object: every text of a PDF page has one.
    _BBox bbox{};
    bool hasBBox = false;
    bool shownToScripts;
};

#endif
