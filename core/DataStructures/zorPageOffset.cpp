#include "zorPageOffset.h"

zorPageOffset::zorPageOffset()
{
}

zorPageOffset::~zorPageOffset()
{
}
