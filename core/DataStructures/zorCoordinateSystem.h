// zorCoordinateSystem: the page coordinate system of a run (one per run, held
// by the registry). It turns AFP inline (I) and baseline (B) coordinates into
// the native coordinates of an output and keeps the current position.
//
// Page space has x to the right and y downward over a page of I extent by B
// extent. Native space is the same, mirrored in x for an origin on the right
// and in y for an origin at the bottom. The I and B axes run along the
// directions of their orientations: 0 right, 90 down, 180 left, 270 up.
#ifndef ZORCOORDINATESYSTEM_H
#define ZORCOORDINATESYSTEM_H

#include "zorModelRecords.h"

class zorCoordinateSystem {
public:
    enum Orientation { ORIENT_0 = 0, ORIENT_90 = 90, ORIENT_180 = 180, ORIENT_270 = 270 };
    // Where the output puts (0, 0): PDF bottom-left; AFP, raster and text top-left.
    enum nativeAxisOrigin {
        ORIGIN_BOTTOM_LEFT = 0,
        ORIGIN_BOTTOM_RIGHT = 1,
        ORIGIN_TOP_LEFT = 2,
        ORIGIN_TOP_RIGHT = 3
    };

    zorCoordinateSystem();
    ~zorCoordinateSystem();
    zorCoordinateSystem(const zorCoordinateSystem&) = delete;
    zorCoordinateSystem& operator=(const zorCoordinateSystem&) = delete;

    // Position (0, 0), orientations (0, 90), extents and resolution 0, origin top-left.
    void initialize();

    // Orientations other than 0, 90, 180 and 270 are taken as 0.
    void setIAxisOrientation(int o);
    void setBAxisOrientation(int o);
    int getIAxisOrientation() const { return iOrientation; }
    int getBAxisOrientation() const { return bOrientation; }
    // The page's extents in its units: a large page at a fine resolution
    // (a 34-inch drawing at 2880 units an inch) exceeds 16 bits.
    void setIExtent(float e) { iExtent = e; }
    void setBExtent(float e) { bExtent = e; }
    float getIExtent() const { return iExtent; }
    float getBExtent() const { return bExtent; }
    // Device units per inch; 0 when unset.
    void setResolution(unsigned short r) { resolution = r; }
    unsigned short getResolution() const { return resolution; }
    // Origins other than 0-3 are taken as top-left.
    void setNativeAxisOrgin(int origin);
    int getNativeAxisOrgin() const { return origin; }

    // The current position, native.
    void setNativePos(_zorFloatPoint p) { nativePos = p; }
    void setNativeXPos(float x) { nativePos.x = x; }
    void setNativeYPos(float y) { nativePos.y = y; }
    _zorFloatPoint getNativePos() const { return nativePos; }
    float getNativeXPos() const { return nativePos.x; }
    float getNativeYPos() const { return nativePos.y; }

    // Set the current position's I or B coordinate to v.
    void absoluteMoveInline(float v);
    void absoluteMoveBaseline(float v);
    // Move the current position by d along the I or B axis.
    void relativeMoveInline(float d);
    void relativeMoveBaseline(float d);
    void incrementIValue(float d) { relativeMoveInline(d); }
    void incrementBValue(float d) { relativeMoveBaseline(d); }

    // An (I, B) point as a native point; the current position stays.
    _zorFloatPoint translatePoint(_zorFloatPoint ib) const;
    _zorFloatPoint translatePoint(float i, float b) const { return translatePoint(_zorFloatPoint{i, b}); }
    // A native point as (I, B).
    _zorFloatPoint translatePointAxis(_zorFloatPoint native) const;

private:
    // Native and page space are mirror images of each other: one function
    // turns either into the other.
    _zorFloatPoint flip(_zorFloatPoint p) const;
    float axisCoordinate(_zorFloatPoint page, int orientation) const;
    void setAxisCoordinate(_zorFloatPoint& page, int orientation, float v) const;

    _zorFloatPoint nativePos;
    int iOrientation;
    int bOrientation;
    float iExtent;
    float bExtent;
    unsigned short resolution;
    int origin;
};

// Keeps the resolution, the extents and the native origin of a coordinate
// system and gives them back when it goes out of scope, on every path: a
// resource positioned or written at its own resolution and size leaves the
// page's behind for the objects that follow.
class zorCoordinateSystemGuard {
public:
    explicit zorCoordinateSystemGuard(zorCoordinateSystem* cs)
        : cs(cs), resolution(cs != nullptr ? cs->getResolution() : 0),
          iExtent(cs != nullptr ? cs->getIExtent() : 0), bExtent(cs != nullptr ? cs->getBExtent() : 0),
          origin(cs != nullptr ? cs->getNativeAxisOrgin() : 0)
    {
    }
    ~zorCoordinateSystemGuard()
    {
        if (cs == nullptr)
            return;
        cs->setResolution(resolution);
        cs->setIExtent(iExtent);
        cs->setBExtent(bExtent);
        cs->setNativeAxisOrgin(origin);
    }
    zorCoordinateSystemGuard(const zorCoordinateSystemGuard&) = delete;
    zorCoordinateSystemGuard& operator=(const zorCoordinateSystemGuard&) = delete;

private:
    zorCoordinateSystem* cs;
    unsigned short resolution;
    float iExtent;
    float bExtent;
    int origin;
};

#endif
