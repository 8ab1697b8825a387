#include "zorCODE39BarcodeImplementor.h"

zorCODE39BarcodeImplementor::zorCODE39BarcodeImplementor()
{
}

zorCODE39BarcodeImplementor::~zorCODE39BarcodeImplementor()
{
}
