#include "zorBarcodeParser.h"

zorBarcodeParser::zorBarcodeParser()
{
}

zorBarcodeParser::~zorBarcodeParser()
{
}
