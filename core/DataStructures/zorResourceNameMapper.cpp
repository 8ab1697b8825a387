#include "zorResourceNameMapper.h"

zorResourceNameMapper::zorResourceNameMapper()
{
}

zorResourceNameMapper::~zorResourceNameMapper()
{
}
