#include "zorGCGID2UnicodeDef.h"

zorGCGID2UnicodeDef::zorGCGID2UnicodeDef()
{
}

zorGCGID2UnicodeDef::~zorGCGID2UnicodeDef()
{
}
