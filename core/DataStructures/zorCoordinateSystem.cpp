#include "zorCoordinateSystem.h"

zorCoordinateSystem::zorCoordinateSystem()
{
}

zorCoordinateSystem::~zorCoordinateSystem()
{
}
