#include "zorCoordinateSystem.h"

zorCoordinateSystem::zorCoordinateSystem()
    : resolution(0), nativeOrigin(ORIGIN_TOP_LEFT), iExtent(0), bExtent(0)
{
}

zorCoordinateSystem::~zorCoordinateSystem()
{
}
