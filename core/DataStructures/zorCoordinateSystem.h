// zorCoordinateSystem: the page coordinate system of a run (one per run, held by the registry).
#ifndef ZORCOORDINATESYSTEM_H
#define ZORCOORDINATESYSTEM_H

class zorCoordinateSystem {
public:
    // Where the native axes start: 0 bottom-left (PDF), 1 bottom-right,
    // 2 top-left (AFP, raster, text), 3 top-right.
    enum nativeAxisOrigin { ORIGIN_BOTTOM_LEFT = 0, ORIGIN_BOTTOM_RIGHT = 1, ORIGIN_TOP_LEFT = 2,
                            ORIGIN_TOP_RIGHT = 3 };

    zorCoordinateSystem();
    ~zorCoordinateSystem();
    zorCoordinateSystem(const zorCoordinateSystem&) = delete;
    zorCoordinateSystem& operator=(const zorCoordinateSystem&) = delete;

    // Units per inch; 0 while unset.
    unsigned short getResolution() const { return resolution; }
    void setResolution(unsigned short r) { resolution = r; }
    void setNativeAxisOrgin(nativeAxisOrigin origin) { nativeOrigin = origin; }
    nativeAxisOrigin getNativeAxisOrgin() const { return nativeOrigin; }
    // Page width (I extent) and height (B extent) in units.
    void setIExtent(unsigned short extent) { iExtent = extent; }
    unsigned short getIExtent() const { return iExtent; }
    void setBExtent(unsigned short extent) { bExtent = extent; }
    unsigned short getBExtent() const { return bExtent; }

private:
    unsigned short resolution;
    nativeAxisOrigin nativeOrigin;
    unsigned short iExtent;
    unsigned short bExtent;
};

#endif
