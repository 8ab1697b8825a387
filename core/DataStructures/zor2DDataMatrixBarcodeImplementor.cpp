#include "zor2DDataMatrixBarcodeImplementor.h"

zor2DDataMatrixBarcodeImplementor::zor2DDataMatrixBarcodeImplementor()
{
}

zor2DDataMatrixBarcodeImplementor::~zor2DDataMatrixBarcodeImplementor()
{
}
