// A recording visitor whose current page extent a test sets, and which keeps
// the curve points handed to it: for the base's log, geometry and font
// services.
#ifndef VMRPAGEVISITOR_H
#define VMRPAGEVISITOR_H

#include <vector>

#include "vmrRecordingVisitor.h"

class vmrPageVisitor : public vmrRecordingVisitor {
public:
    struct CurvePoint {
        float x;
        float y;
        bool continuing;
    };
    std::vector<CurvePoint> curve;

    vmrPageVisitor() : vmrRecordingVisitor(false) {}
    void setPage(long width, long height, long resolution)
    {
        pageWidth = width;
        pageHeight = height;
        pageResolution = resolution;
    }
    void addCurvePoint(float x, float y, bool continuing) override { curve.push_back({x, y, continuing}); }
};

#endif
