#include "zorGlobalNOP.h"

zorGlobalNOP::zorGlobalNOP()
{
}

zorGlobalNOP::~zorGlobalNOP()
{
}
