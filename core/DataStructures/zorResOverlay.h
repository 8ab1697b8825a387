// zorResOverlay: an overlay resource joined with the content container its
// parser fills like a page (objects, mapped and included resources). The
// pool lists it as a resource; an include writes it at a position: its own
// included resources first, then its objects.
#ifndef ZORRESOVERLAY_H
#define ZORRESOVERLAY_H

#include "zorPtocaMedia.h"
#include "zorRes.h"

class zorResOverlay : public zorRes, public zorPtocaMedia {
public:
    // Where the overlay was last written; the kernel resets it every run.
    static _zorFloatPoint fptInclResPos;

    zorResOverlay();
    explicit zorResOverlay(const char* name);
    ~zorResOverlay() override;

    char* toString() override;
    void write(zorVisitor* visitor, _zorFloatPoint position) override;
    // Positions the overlay's includes and objects, once in its lifetime.
    void fixAbsPosition() override;
    void writeObjectReference(zorVisitor* visitor) override;
    char* getPtocaMediaName() override { return getName(); }
    // Writes the overlay's included resources alone.
    void writeIncludedRes(zorVisitor* visitor, _zorFloatPoint position);
    void setOverlayPlotDomain() {}
    // Binds the fonts the overlay maps (Map Coded Font and Map Data
    // Resource) and gives its texts their fonts, once: an overlay of the
    // print file's resource group is read before the fonts that follow it
    // there, so its fonts are bound when a page first includes it.
    void bindFonts();

private:
    bool fontsBound = false;
};

#endif
