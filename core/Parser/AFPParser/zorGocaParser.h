// zorGocaParser: reads one GOCA graphics object (BGR to EGR) into a
// zorResGOCA whose content holds the page objects the drawing orders make:
// lines, boxes, arcs, fillets, markers, character strings, areas and
// images.
//
// The object environment group gives the object area (OBD, OBP, MGO, MCF),
// the graphics data descriptor the window and the drawing defaults; the
// graphics data fields are collected and their drawing orders interpreted
// as one stream at EGR, so an order may run across two fields.
//
// Points of the GOCA window (left, right, bottom, top) map into the object
// area as (x - left, top - y): the window's top-left corner is the area's
// origin and y grows downwards.
#ifndef ZORGOCAPARSER_H
#define ZORGOCAPARSER_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "zorFloatPoint.h"
#include "zorResParser.h"

class zorResGOCA;
class zorAreaObject;
class zorImageObject;
class zorGraphicObject;
class zorFullArcObject;
class zorMedia;
class zorPtocaMedia;
class zorLogStream;
struct tagZOR_DATA_BUFFER_LIST;
class zorSpillFile;

class zorGocaParser : public zorResParser {
public:
    zorGocaParser();
    ~zorGocaParser() override;

    // Reads the object whose BGR the caller handed over with setSFIBlock,
    // up to and including its EGR. The new resource is the caller's.
    zorRes* parse(const char* name, ResLocation location, const char* physical) override;
    bool isSFTypeMatching(unsigned int id) override { return id == 0xA8BB; }
    void setSFIBlock(zorStructuredField* field) { currentField = field; }

    // The page or overlay content the object sits in (fonts of its text).
    void setParentMediaReference(zorPtocaMedia* media) { parentMedia = media; }
    zorPtocaMedia* getParentMediaReference() const { return parentMedia; }
    void setInPageParse(bool b) { inPage = b; }
    bool isInPageParse() const { return inPage; }
    int64_t getObjectXPos() const { return objectX; }
    int64_t getObjectYPos() const { return objectY; }

    // Reads the object of begin for a page, overlay or page segment: each
    // object made goes to add (which takes it over); the resource goes.
    // The caller's presentation-process default colour comes in and goes
    // back; parent gives the fonts of the object's text.
    void parseInto(zorAFPParser* caller, zorPtocaMedia* parent, bool inPageParse, zorStructuredField* begin,
                   const std::function<void(zorGraphicObject*)>& add);

    void initialize();
    void setToDefaults();

    // Interprets the drawing orders of the collected data fields.
    void parseGraphicsDataCollection(tagZOR_DATA_BUFFER_LIST* list);

    // ---- Coordinates ----------------------------------------------------
    _zorFloatPoint convertToAFPPoint(_zorFloatPoint p);
    bool isWithinRegion(const _zorFloatPoint* p) const;
    void chkAndAdjustPoint(_zorFloatPoint* p);
    void chkAndAdjustCoords(_zorFloatPoint* p1, _zorFloatPoint* p2);
    void chkAndAdjustBoxCoords(_zorFloatPoint* p1, _zorFloatPoint* p2);
    static void modifyBoxPositionToTopLeft(_zorFloatPoint* p1, _zorFloatPoint* p2);

    // ---- State the descriptor and the orders leave ------------------------
    struct Window {
        int32_t left, right, bottom, top;
        int quadrant, originQuadrant;
        int32_t width, height;
        int32_t imageResolution;
    };
    const Window& getWindow() const { return window; }
    // Window edges (GOCA units), as the window specification sets them.
    void setWindow(int32_t left, int32_t right, int32_t bottom, int32_t top);
    unsigned short getResolution() const { return resolution; }
    uint32_t getOrderCount() const { return orderCount; }

    // The drawing attributes: the descriptor's defaults and the current ones.
    struct Attributes {
        uint64_t color;
        int foreMix, backMix;
        int patternSet, patternSymbol;
        float lineWidth;
        int lineType;
        int markerPrecision, markerSet, markerSymbol;
        _zorFloatPoint minorAxis, majorAxis;
        int charSet, charPrecision, charDirection;
        int32_t charAngle;
        float cellWidth, cellHeight;
    };
    const Attributes& getDefaults() const { return defaults; }
    const Attributes& getCurrent() const { return current; }
    _zorFloatPoint getCurrentPosition() const { return _zorFloatPoint{(float)cpX, (float)cpY}; }

    // The bytes of one order's parameters: reads stop at the order's length
    // (a value past it reads 0) and the rest is skipped when it ends.
    struct Params {
        const unsigned char* data;
        long left;
        unsigned int u8() { return left > 0 ? (--left, *data++) : 0u; }
        int s8() { return (signed char)u8(); }
        unsigned int u16() { unsigned int h = u8(); return (h << 8) | u8(); }
        int s16() { return (int16_t)u16(); }
        int32_t s32() { uint32_t h = u16(); return (int32_t)((h << 16) | u16()); }
        void skip(long n) { n = n < left ? n : left; if (n > 0) { data += n; left -= n; } }
        // The next n bytes (fewer where the order ends) as their own reader.
        Params take(long n) { Params part{data, n < left ? (n > 0 ? n : 0) : left}; skip(part.left); return part; }
        _zorFloatPoint point() { float x = (float)s16(); return _zorFloatPoint{x, (float)s16()}; }
    };

private:
    // ---- Framing --------------------------------------------------------
    void beginGraphicObject();
    void endGraphicObject();
    void objectEnvironmentGroup();
    void objectAreaDescriptor();
    void objectAreaPosition();
    void mapGraphicsObject();
    void graphicsDataDescriptor();
    void setCurrentDefaults(Params& in);
    void windowSpecification(Params& in);
    void drawingOrderSubset(Params& in);
    void graphicsData();
    void centreWindow();
    // A clip bracket of the object area, for a drawing mapped to be
    // trimmed; null for other mappings.
    zorGraphicObject* areaClip(bool begin) const;
    void missingTriplet();

    // ---- Orders ---------------------------------------------------------
    // One order at in's cursor; false ends the interpretation.
    void dispatch(unsigned int code, Params& in, long length);
    float lineWidth(Params& in, bool fractional, float fallback);
    int lineType(Params& in);
    int patternSymbol(Params& in);
    int markerSymbol(Params& in);
    int markerPrecision(Params& in);
    int markerSet(Params& in);
    int charSet(Params& in);
    int charPrecision(Params& in);
    void logPrecision(const char* title, int precision, const char* reserved);
    int charDirection(Params& in);
    int32_t charAngle(Params& in);
    void charCellSize(Params& in, long length, float* width, float* height);
    void arcParameters(Params& in, _zorFloatPoint* major, _zorFloatPoint* minor);
    uint64_t processColor(Params& in);
    void commentDrawOrder(Params& in, long length);
    void endProlog(Params& in);
    void beginSegment(Params& in);
    void unknownDrawOrder(unsigned int code, Params& in, bool twoByte);

    // ---- Figures --------------------------------------------------------
    void createBox(Params& in, bool atCP);
    void createLine(Params& in, bool atCP);
    void createRelativeLine(Params& in, bool atCP);
    void createMarker(Params& in, bool atCP);
    void createText(Params& in, long length, bool atCP);
    void createFillet(Params& in, bool atCP);
    void createFullArc(Params& in, bool atCP);
    void createPartialArc(Params& in, bool atCP);
    void beginArea(Params& in);
    void endArea();
    void beginImage(Params& in, bool atCP);
    void imageData(Params& in);
    void endImage(Params& in);
    // Units, colour space, rotations and object position; then into the
    // pending area or the resource.
    void finish(zorGraphicObject* object, bool rotate);
    // The current colour and mixes; stroke adds line type and width.
    void paint(zorGraphicObject* object) const;
    template <class T> void stroke(T* object) const;
    // The segments of a line order: nextEnd reads the next end from the
    // order (and may adjust the start), one line object per segment.
    void drawSegments(Params& in, bool atCP, const std::function<_zorFloatPoint(Params&, _zorFloatPoint*)>& nextEnd);
    void finishArc(zorFullArcObject* arc, _zorFloatPoint centre, float multiplier, bool atCP);
    void add(zorGraphicObject* object);
    float pageLineWidth() const;
    // Whether the first segment of a figure at the current position joins
    // the boundary drawn before it.
    bool startsConsecutive(bool atCP) const;
    void moveBoundary(int64_t x, int64_t y);
    // Drops an area or image still open at EGR: counted and warned.
    void dropOpenObjects();
    void dropImage();
    void spillImageData(const unsigned char* data, long length);

    zorLogStream* logAt(uint32_t bits) const;

    zorResGOCA* goca;
    zorPtocaMedia* parentMedia; // not owned
    bool inPage;
    tagZOR_DATA_BUFFER_LIST* gadList;
    bool segmentOpen;
    bool prolog;
    bool inArea;
    zorAreaObject* pendingArea;
    int64_t boundaryX, boundaryY;
    int64_t cpX, cpY;
    int64_t objectX, objectY;
    int32_t xRotation, yRotation;
    int64_t areaWidth, areaHeight;
    // The object area's origin (OBP) and the units of its size (OBD): a
    // centred window is placed from that origin, and a trimmed drawing is
    // clipped to the area.
    int64_t areaX = 0, areaY = 0;
    unsigned short areaUnits = 0;
    // A drawing scaled to fit (X'20', one scale for both axes) or to fill
    // (X'60') its area: window units to the drawing's units along x and y.
    // Positions and extents scale; line widths and markers keep their
    // size, as they are the device's.
    float scaleX = 1, scaleY = 1;
    Window window;
    unsigned short resolution;
    float lineWidthFactor;
    Attributes defaults;
    Attributes current;
    zorImageObject* image;
    int32_t imageRows;
    tagZOR_DATA_BUFFER_LIST* imageList;
    zorSpillFile* spill; // owned while an image spills
    uint32_t orderCount;
    long pendingSkip; // bytes of an ignored segment still to pass over
};

#endif
