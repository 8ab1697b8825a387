// Stand-in bodies of base services that are built elsewhere, so this folder
// links on its own until they land.
#include "zorCoordinateSystem.h"
#include "zorGraphicObject.h"
#include "zorVisitor.h"

void zorVisitor::moveAbsolutePosition(zorGraphicObject* object)
{
    if (object == nullptr || coordinateSystem == nullptr)
        return;
    // Brings the object's units to those of the coordinate system: at 1440 per inch against 240, a
    // position of 720 becomes 120. An object without units is taken as already scaled.
    float scale = object->getUnitsPerInch() != 0
                      ? static_cast<float>(coordinateSystem->getResolution()) / object->getUnitsPerInch()
                      : 1.0f;
    _zorFloatPoint include = object->getIncludePos();
    // Absolute positions are measured along the unturned page, so the axes go to 0 and 90 before
    // these moves.
    coordinateSystem->setIAxisOrientation(0);
    coordinateSystem->setBAxisOrientation(90);
    if (object->isIAbsolute()) {
        coordinateSystem->absoluteMoveInline(object->getAbsoluteXPos() * scale + include.x);
        if (pageOffset.cx != 0)
            coordinateSystem->incrementIValue(static_cast<float>(pageOffset.cx));
    }
    if (object->isBAbsolute()) {
        coordinateSystem->absoluteMoveBaseline(object->getAbsoluteYPos() * scale + include.y);
        if (pageOffset.cy != 0)
            coordinateSystem->incrementBValue(static_cast<float>(pageOffset.cy));
    }
    // The object's own rotation is set before the relative moves, because they run along its
    // turned axes.
    coordinateSystem->setIAxisOrientation(object->getIAxisRot());
    coordinateSystem->setBAxisOrientation(object->getBAxisRot());
    if (object->isIRelative())
        coordinateSystem->relativeMoveInline(object->getRelativeXPos() * scale);
    if (object->isBRelative())
        coordinateSystem->relativeMoveBaseline(object->getRelativeYPos() * scale);
    // The include offset is now part of the position. Clearing it keeps a second call from adding
    // it again.
    object->setIncludePos(0, 0);
}

tagCODEPAGE_USEDCHAR* zorVisitor::getCodePageUsedCharObj(zorTextObject*, zorAFPFont*, bool) { return nullptr; }
