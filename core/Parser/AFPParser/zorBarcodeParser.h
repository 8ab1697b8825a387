// zorBarcodeParser: the parser of BCOCA bar code objects.
#ifndef ZORBARCODEPARSER_H
#define ZORBARCODEPARSER_H

#include "zorAFPParser.h"

class zorBarcodeParser : public zorAFPParser {
public:
    zorBarcodeParser();
    ~zorBarcodeParser() override;
};

#endif
