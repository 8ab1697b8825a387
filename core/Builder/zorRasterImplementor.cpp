/*
 * Keeps the state raster back ends share, frees what they own of it, and gives the optional
 * drawing calls defaults. The clip and area defaults do nothing, while fillStrokePieces passes its
 * work to fillArea, so a back end that overrides only fillArea gets strokes too.
 */
#include "zorRasterImplementor.h"

#include "zorGlobalDSPool.h"
#include "zorImgDecoder.h"
#include "zorImgRecords.h"
#include "zorString.h"

zorRasterImplementor::zorRasterImplementor(zorVisitor* visitor)
    : pageWidth(0), pageHeight(0), pageResolution(0), outputResolution(0), pageNumber(0), settings(nullptr),
      pageDecoder(nullptr), pageDIB(nullptr), pageRotation(0), outputFilename(nullptr), parentVisitor(visitor)
{
    // Borrowed from the pool and not deleted here; stays null when there is no pool.
    if (zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton())
        settings = pool->getIni();
}

zorRasterImplementor::~zorRasterImplementor()
{
    delete outputFilename;
    delete pageDecoder;
    // A bitmap the visitor has kept must be unlinked before this runs, or both would delete it.
    delete pageDIB;
}

const char* zorRasterImplementor::fetchNativeOPColorSpace() { return "RGB"; }

void zorRasterImplementor::setImageClip(float, float, float, float) {}

void zorRasterImplementor::clearImageClip() {}

void zorRasterImplementor::setDrawingClip(float, float, float, float) {}

void zorRasterImplementor::clearDrawingClip() {}

void zorRasterImplementor::fillArea(zorGraphicObject::zorColorSpace, unsigned long,
                                    const std::vector<std::vector<_zorFloatPoint>>&)
{
}

void zorRasterImplementor::fillStrokePieces(zorGraphicObject::zorColorSpace space, unsigned long colour,
                                            const std::vector<std::vector<_zorFloatPoint>>& pieces)
{
    // One call a piece: under the even-odd rule, a spot covered by two overlapping pieces would
    // count twice and stay unpainted.
    for (const std::vector<_zorFloatPoint>& piece : pieces)
        fillArea(space, colour, {piece});
}

void zorRasterImplementor::setOutputFilename(const char* name)
{
    if (name == nullptr)
        return;
    delete outputFilename;
    outputFilename = new zorString(name);
}

const char* zorRasterImplementor::getOutputFilename() const
{
    return outputFilename != nullptr ? outputFilename->getValue() : nullptr;
}

void zorRasterImplementor::dropPageDIB()
{
    delete pageDIB;
    // Cleared so that a second drop or the destructor deletes null.
    pageDIB = nullptr;
}
