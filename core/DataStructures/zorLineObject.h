// zorLineObject: a straight line (kind 1): a rule of presentation text or a
// GOCA line.
#ifndef ZORLINEOBJECT_H
#define ZORLINEOBJECT_H

#include <memory>
#include <vector>

#include "zorGraphicObject.h"

class zorLineObject : public zorGraphicObject {
public:
    // An empty line: type 153 (rule), B direction.
    zorLineObject();
    // A rule: start, width and length (object units), colour, and true for
    // the I direction.
    zorLineObject(_zorFloatPoint start, float width, float length, long color, bool iDirection);
    // A GOCA line from one point to another.
    zorLineObject(_zorFloatPoint from, _zorFloatPoint to, LineType type, float width, long color,
                  ColorMixType fgMix, ColorMixType bgMix);
    ~zorLineObject() override;
    zorLineObject(const zorLineObject&) = delete;
    zorLineObject& operator=(const zorLineObject&) = delete;

    int getType() override { return GOT_LINE; }
    void write(zorVisitor* visitor) override;

    // Direction: true is the I direction.
    void setILine(bool b) { iLine = b; }
    void setBLine(bool b) { iLine = !b; }
    bool isILine() const { return iLine; }
    bool isBLine() const { return !iLine; }

    void setLineLength(float l) { length = l; }
    float getLineLength() const { return length; }
    void setLineWidth(float w) { width = w; }
    float getLineWidth() const { return width; }
    void setNegative(bool b) { negative = b; }
    bool isNegative() const { return negative; }
    void setConsecutive(bool b) { consecutive = b; }
    bool isConsecutive() const { return consecutive; }
    void setGOCALine(bool b) { gocaLine = b; }
    bool isGOCALine() const { return gocaLine; }
    void setLineType(LineType t) { lineType = t; }
    LineType getLineType() const { return lineType; }
    void setLineTo(_zorFloatPoint p) { lineTo = p; }
    _zorFloatPoint getLineTo() const { return lineTo; }
    void setWidthMultiplier(float m) { widthMultiplier = m; }
    float getWidthMultiplier() const { return widthMultiplier; }

    // The line's own removed flag. It hides the base's general mark on
    // purpose: outputs and line walks test this one, through either pointer.
    void setRemove(bool b) { lineRemoved = b; }
    bool isRemoved() const { return lineRemoved; }

    // Dash array (n values stored as float; null or n < 1 clears).
    void setDashArray(const double* dashes, int n);
    // A pattern shared with the other segments drawn with it (null or
    // empty clears).
    void setDashPattern(std::shared_ptr<const std::vector<float>> pattern);
    const float* getDashArray() const { return dashArray != nullptr && !dashArray->empty() ? dashArray->data() : nullptr; }
    int getDashArrayLength() const { return dashArray != nullptr ? static_cast<int>(dashArray->size()) : 0; }
    // Offset into the dash pattern where the line starts.
    void setDashStartPos(int p) { dashStartPos = p; }
    int getDashStartPos() const { return dashStartPos; }
    // The dash pattern of a GOCA line type into out (room for 6 values, in
    // line widths); returns the number of entries, 0 for solid and unknown types.
    static int getDashSpec(int type, float* out);

private:
    float width;
    float length;
    bool iLine;
    bool negative;
    LineType lineType;
    _zorFloatPoint lineTo;
    float widthMultiplier;
    bool consecutive;
    bool gocaLine;
    bool lineRemoved;
    std::shared_ptr<const std::vector<float>> dashArray;
    int dashStartPos;
};

#endif
