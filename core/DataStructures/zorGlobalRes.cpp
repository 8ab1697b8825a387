#include "zorGlobalRes.h"

zorGlobalRes::zorGlobalRes()
{
}

zorGlobalRes::~zorGlobalRes()
{
}
