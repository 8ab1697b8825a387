#ifndef VMRFUZZTIFF_H
#define VMRFUZZTIFF_H

// What the TIFF harnesses share: body runs with the image library's TIFF
// handlers installed, so a TIFF library error becomes a pending image
// library exception, raised at the check and deleted; afterwards no
// handle's context may be left in either context table.

#include <cstdlib>

#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgTIFFIOStreamProcessor.h"
#include "zorImgTIFFProcessor.h"

namespace vmrFuzz
{
// One step of an image harness: the image library's answers to bad input
// (its exceptions and thrown texts) end the step, not the input.
template <class F> void imgStep(F body)
{
    try
    {
        body();
    }
    catch (zorImgException* e)
    {
        delete e;
    }
    catch (const char*)
    {
    }
}

template <class F> void tiffRun(F body)
{
    zorImgErrorHandler::setLibTIFFHandlers();
    try
    {
        body();
        zorImgErrorHandler::assertLibTIFFCall("fuzz", "read", 0);
    }
    catch (zorImgException* e)
    {
        delete e;
    }
    zorImgErrorHandler::resetLibTIFFHandlers();
    delete zorImgErrorHandler::getCurrentException();
    zorImgErrorHandler::resetCurrentException();
    if (getTIFFContextCount() != 0 || getTIFFStreamContextCount() != 0)
        abort(); // a handle's context outlived it
}
}

#endif
