// zorCODE128BarcodeImplementor: the Code 128 bar code encoder (one instance, held by the registry).
#ifndef ZORCODE128BARCODEIMPLEMENTOR_H
#define ZORCODE128BARCODEIMPLEMENTOR_H

#include <string>

class zorBarcodeObject;
class zorBarcodeSymbol;

class zorCODE128BarcodeImplementor {
public:
    zorCODE128BarcodeImplementor();
    ~zorCODE128BarcodeImplementor();
    zorCODE128BarcodeImplementor(const zorCODE128BarcodeImplementor&) = delete;
    zorCODE128BarcodeImplementor& operator=(const zorCODE128BarcodeImplementor&) = delete;

    // The modules of the symbol, 'b' bar and 's' space: start (code set B,
    // or C when the data begins with four digits or more), FNC1 after the
    // start when fnc1 is set, the data (code set C for runs of six digits or
    // more, a shift for control characters), the check character and the
    // stop. check gets the check value. Bytes above 127 give an empty text.
    static std::string encode(const char* data, int length, bool fnc1, int* check);

    // Fills the symbol's print data, check digit, width and height (object
    // units); modifier 2 leaves FNC1 out.
    void encodeSymbol(const zorBarcodeObject* barcode, zorBarcodeSymbol* symbol) const;
};

#endif
