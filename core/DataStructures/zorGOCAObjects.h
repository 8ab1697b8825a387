// GOCA page objects: the graphics object bracket (kind 8), areas (9), boxes
// (10), full and partial arcs (12, 13), fillets (14), markers (15), curves (21)
// and line lists (22).
#ifndef ZORGOCAOBJECTS_H
#define ZORGOCAOBJECTS_H

#include <functional>

#include "zorGraphicObject.h"
#include "zorLinkedList.h"
#include "zorStrokeStyle.h"

// A GOCA graphics object: its drawing objects in order (owned).
//
// A drawing mapped to be trimmed to its object area (position and trim
// X'10', centre and trim X'30') keeps its figures in the content they are
// drawn in, one after another, between two bracket objects: the first
// opens the area's clip (beginGOCAObject), the second lifts it
// (endGOCAObject). A bracket holds no figures; its position is the area's
// origin, its size the area's in its own units, its I axis the area's.
class zorGOCAObject : public zorGraphicObject {
public:
    enum Role { WHOLE, CLIP_BEGIN, CLIP_END };

    zorGOCAObject();
    explicit zorGOCAObject(Role role);
    ~zorGOCAObject() override;
    zorGOCAObject(const zorGOCAObject&) = delete;
    zorGOCAObject& operator=(const zorGOCAObject&) = delete;

    int getType() override { return GOT_GOCA; }
    // beginGOCAObject, each drawing object, endGOCAObject; a bracket only
    // its own call.
    void write(zorVisitor* visitor) override;
    void addObject(zorGraphicObject* object);
    zorLinkedList<zorGraphicObject>* getObjectList() const { return objects; }

    Role getRole() const { return role; }
    // The object area of a clip bracket, in the bracket's units.
    void setAreaSize(float width, float height) { areaWidth = width; areaHeight = height; }
    float getAreaWidth() const { return areaWidth; }
    float getAreaHeight() const { return areaHeight; }
    void setMappingOption(unsigned char option) { mappingOption = option; }
    unsigned char getMappingOption() const { return mappingOption; }
    // Position and trim, centre and trim: what falls outside the area is
    // not shown.
    bool clipsToArea() const
    {
        return role == CLIP_BEGIN && (mappingOption == 0x10 || mappingOption == 0x30) && areaWidth > 0 &&
               areaHeight > 0;
    }

private:
    zorLinkedList<zorGraphicObject>* objects;
    Role role = WHOLE;
    float areaWidth = 0, areaHeight = 0;
    unsigned char mappingOption = 0;
};

// A GOCA area: a filled path made of child objects (owned).
class zorAreaObject : public zorGraphicObject {
public:
    zorAreaObject();
    ~zorAreaObject() override;
    zorAreaObject(const zorAreaObject&) = delete;
    zorAreaObject& operator=(const zorAreaObject&) = delete;

    int getType() override { return GOT_AREA; }
    // Nothing for a suppressed or empty area; otherwise beginAreaObject,
    // each child at the area's include position, endAreaObject.
    void write(zorVisitor* visitor) override;

    void addObject(zorGraphicObject* object);
    zorLinkedList<zorGraphicObject>* getObjectList() const { return objects; }
    bool isEmpty() const { return objects == nullptr || objects->getCount() == 0; }
    // True for an area of the page itself rather than of a resource.
    void setInline(bool b) { inlineArea = b; }
    bool isInline() const { return inlineArea; }

    void setFillType(eFillType t) { fillType = t; }
    eFillType getFillType() const { return fillType; }
    void setDrawBoundary(bool b) { drawBoundary = b; }
    bool isDrawBoundary() const { return drawBoundary; }
    void setPatternSymbol(PatternSymbolType p) { patternSymbol = p; }
    PatternSymbolType getPatternSymbol() const { return patternSymbol; }
    void setLineWidth(float w) { lineWidth = w; }
    float getLineWidth() const { return lineWidth; }
    void setSubPathCount(int n) { subPathCount = n; }
    int getSubPathCount() const { return subPathCount; }
    void setTotalPoints(int n) { totalPoints = n; }
    int getTotalPoints() const { return totalPoints; }
    void setGOCAObjectCount(int n) { gocaObjectCount = n; }
    int getGOCAObjectCount() const { return gocaObjectCount; }
    void setMinPoint(_zorFloatPoint p) { minPoint = p; }
    _zorFloatPoint getMinPoint() const { return minPoint; }
    void setMaxPoint(_zorFloatPoint p) { maxPoint = p; }
    _zorFloatPoint getMaxPoint() const { return maxPoint; }
    void setPathRectangle(bool b) { pathRectangle = b; }
    bool isPathRectangle() const { return pathRectangle; }
    void setPathHLine(bool b) { pathHLine = b; }
    bool isPathHLine() const { return pathHLine; }
    void setPathVLine(bool b) { pathVLine = b; }
    bool isPathVLine() const { return pathVLine; }
    void setPatternSet(int s) { patternSet = s; }
    int getPatternSet() const { return patternSet; }
    void setLineType(LineType t) { lineType = t; }
    LineType getLineType() const { return lineType; }
    void setPathRectWithMinSize(bool b) { pathRectWithMinSize = b; }
    bool isPathRectWithMinSize() const { return pathRectWithMinSize; }
    // How its boundary is stroked (dashes, ends, corners), as the page read
    // gave it; plain for areas of other inputs.
    void setStrokeStyle(const zorStrokeStyle& s) { strokeStyle = s; }
    const zorStrokeStyle& getStrokeStyle() const { return strokeStyle; }

    // One piece of the area's path as its members give it, in their own
    // units: a line (points 2) or a cubic curve (points 4), and whether it
    // goes on from the piece before; or the end of a subpath its member
    // marks closed (points 0).
    struct Segment {
        zorGraphicObject* object;
        _zorFloatPoint p[4];
        int points;
        bool consecutive;
    };
    // Each piece in order; a curve without its four points is passed over.
    void forEachSegment(const std::function<void(const Segment&)>& visit) const;

    // Whether the area has to be drawn as an image rather than as vectors:
    // the option MaxVectorObjects (-1 no limit, 0 always) against count plus
    // the area's own orders, a missing path, then the path's shape.
    bool hasObjectTobeRasterized(int count) const;
    // The distinct packed RGB colours of the area and of its members (begin
    // and end controls aside), counted up to limit: 0 gives 0, -1 stands for
    // 2^24 - 1, any other negative limit gives -1.
    int getUniqueColorsCount(int limit);

private:
    zorLinkedList<zorGraphicObject>* objects;
    eFillType fillType;
    bool drawBoundary;
    PatternSymbolType patternSymbol;
    float lineWidth;
    int subPathCount;
    int totalPoints;
    int gocaObjectCount;
    _zorFloatPoint minPoint;
    _zorFloatPoint maxPoint;
    bool pathRectangle;
    bool pathHLine;
    bool pathVLine;
    bool pathRectWithMinSize;
    bool inlineArea;
    int patternSet = 0;
    LineType lineType = LT_SOLID;
    zorStrokeStyle strokeStyle;
};

// A GOCA box: two corners, corner rounding, fill and boundary.
class zorBoxObject : public zorGraphicObject {
public:
    zorBoxObject();
    int getType() override { return GOT_BOX; }
    void write(zorVisitor* visitor) override;
    void setCorners(_zorFloatPoint a, _zorFloatPoint b) { corner1 = a; corner2 = b; }
    _zorFloatPoint getCorner1() const { return corner1; }
    _zorFloatPoint getCorner2() const { return corner2; }
    void setRounding(float h, float v) { hRounding = h; vRounding = v; }
    float getHRounding() const { return hRounding; }
    float getVRounding() const { return vRounding; }
    void setFill(bool b) { fill = b; }
    bool isFill() const { return fill; }
    void setBoundary(bool b) { boundary = b; }
    bool isBoundary() const { return boundary; }
    // The boundary's line and whether the box belongs to an area.
    void setLineType(LineType t) { lineType = t; }
    LineType getLineType() const { return lineType; }
    void setLineWidth(float w) { lineWidth = w; }
    float getLineWidth() const { return lineWidth; }
    void setAreaFlag(bool b) { areaFlag = b; }
    bool isAreaFlag() const { return areaFlag; }
    // Whether the order gave ellipse lengths for the corners (they may be 0).
    void setRounded(bool b) { rounded = b; }
    bool isRounded() const { return rounded; }
    // The order's drawing control flags as read (X'40' fill, X'20' boundary).
    void setControlFlags(unsigned char f) { controlFlags = f; }
    unsigned char getControlFlags() const { return controlFlags; }

private:
    LineType lineType = LT_SOLID;
    float lineWidth = 0;
    bool areaFlag = false;
    bool rounded = false;
    unsigned char controlFlags = 0;
    _zorFloatPoint corner1;
    _zorFloatPoint corner2;
    float hRounding;
    float vRounding;
    bool fill;
    bool boundary;
};

// A GOCA full arc: centre, the axis end points and the size multiplier.
class zorFullArcObject : public zorGraphicObject {
public:
    zorFullArcObject();
    int getType() override { return GOT_FULLARC; }
    void write(zorVisitor* visitor) override;
    void setCenter(_zorFloatPoint p) { center = p; }
    _zorFloatPoint getCenter() const { return center; }
    // The arc parameters as points relative to the centre, unconverted:
    // the minor-axis point (R, Q) first, then the major-axis point (P, S).
    // P is the extent along x, Q the one along y.
    void setAxisPoints(_zorFloatPoint minor, _zorFloatPoint major) { axisP = minor; axisQ = major; }
    // The minor-axis point (R, Q).
    _zorFloatPoint getAxisP() const { return axisP; }
    // The major-axis point (P, S).
    _zorFloatPoint getAxisQ() const { return axisQ; }
    void setMultiplier(float m) { multiplier = m; }
    float getMultiplier() const { return multiplier; }
    void setLineType(LineType t) { lineType = t; }
    LineType getLineType() const { return lineType; }
    void setLineWidth(float w) { lineWidth = w; }
    float getLineWidth() const { return lineWidth; }
    // Whether the arc goes on from the end of the boundary drawn before it.
    void setConsecutive(bool b) { consecutive = b; }
    bool isConsecutive() const { return consecutive; }

private:
    LineType lineType = LT_SOLID;
    float lineWidth = 0;
    bool consecutive = false;
    _zorFloatPoint center;
    _zorFloatPoint axisP;
    _zorFloatPoint axisQ;
    float multiplier;
};

// A GOCA partial arc: a full arc's values plus a start point, start angle
// and sweep (degrees).
class zorPartialArcObject : public zorFullArcObject {
public:
    zorPartialArcObject();
    int getType() override { return GOT_PARTIALARC; }
    void write(zorVisitor* visitor) override;
    void setStartPoint(_zorFloatPoint p) { startPoint = p; }
    _zorFloatPoint getStartPoint() const { return startPoint; }
    void setStartAngle(float a) { startAngle = a; }
    float getStartAngle() const { return startAngle; }
    void setSweepAngle(float a) { sweepAngle = a; }
    float getSweepAngle() const { return sweepAngle; }

private:
    _zorFloatPoint startPoint;
    float startAngle;
    float sweepAngle;
};

// The points of a fillet, curve or line list (owned).
class zorPointsCollectionObject : public zorGraphicObject {
public:
    zorPointsCollectionObject();
    ~zorPointsCollectionObject() override;
    zorPointsCollectionObject(const zorPointsCollectionObject&) = delete;
    zorPointsCollectionObject& operator=(const zorPointsCollectionObject&) = delete;

    void addPoint(_zorFloatPoint p);
    zorLinkedList<_zorFloatPoint>* getPoints() const { return points; }
    int getPointCount() const { return points != nullptr ? points->getCount() : 0; }
    void setConsecutive(bool b) { consecutive = b; }
    bool isConsecutive() const { return consecutive; }
    void setLineWidth(float w) { lineWidth = w; }
    float getLineWidth() const { return lineWidth; }
    void setLineType(LineType t) { lineType = t; }
    LineType getLineType() const { return lineType; }

private:
    zorLinkedList<_zorFloatPoint>* points;
    bool consecutive;
    float lineWidth;
    LineType lineType;
};

class zorFilletObject : public zorPointsCollectionObject {
public:
    int getType() override { return GOT_FILLET; }
    void write(zorVisitor* visitor) override;
};

class zorCurveObject : public zorPointsCollectionObject {
public:
    zorCurveObject() : curveType(CURVE_BEZIER) {}
    int getType() override { return GOT_CURVE; }
    void write(zorVisitor* visitor) override;
    void setCurveType(CurveType t) { curveType = t; }
    CurveType getCurveType() const { return curveType; }

private:
    CurveType curveType;
};

class zorLineListObject : public zorPointsCollectionObject {
public:
    int getType() override { return GOT_LINELIST; }
    void write(zorVisitor* visitor) override;
};

// A GOCA marker: symbol 0-10, or 64 for blank.
class zorMarkerObject : public zorGraphicObject {
public:
    enum { MARKER_BLANK = 64 };
    zorMarkerObject();
    int getType() override { return GOT_MARKER; }
    void write(zorVisitor* visitor) override;
    // Symbols outside 0-10 and 64 give the default symbol 0.
    void setSymbol(int s);
    int getSymbol() const { return symbol; }
    void setCellSize(float w, float h) { cellWidth = w; cellHeight = h; }
    float getCellWidth() const { return cellWidth; }
    float getCellHeight() const { return cellHeight; }
    // The marker set's local id and the marker precision, as drawn with.
    void setMarkerSet(int s) { markerSet = s; }
    int getMarkerSet() const { return markerSet; }
    void setPrecision(int p) { precision = p; }
    int getPrecision() const { return precision; }

private:
    int markerSet = 0;
    int precision = 2;
    int symbol;
    float cellWidth;
    float cellHeight;
};

#endif
