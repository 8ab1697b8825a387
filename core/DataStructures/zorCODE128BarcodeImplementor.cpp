#include "zorCODE128BarcodeImplementor.h"

zorCODE128BarcodeImplementor::zorCODE128BarcodeImplementor()
{
}

zorCODE128BarcodeImplementor::~zorCODE128BarcodeImplementor()
{
}
