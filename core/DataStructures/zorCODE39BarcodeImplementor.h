// zorCODE39BarcodeImplementor: the Code 39 bar code encoder (one instance, held by the registry).
#ifndef ZORCODE39BARCODEIMPLEMENTOR_H
#define ZORCODE39BARCODEIMPLEMENTOR_H

#include <string>

class zorBarcodeObject;
class zorBarcodeSymbol;

class zorCODE39BarcodeImplementor {
public:
    zorCODE39BarcodeImplementor();
    ~zorCODE39BarcodeImplementor();
    zorCODE39BarcodeImplementor(const zorCODE39BarcodeImplementor&) = delete;
    zorCODE39BarcodeImplementor& operator=(const zorCODE39BarcodeImplementor&) = delete;

    // The elements of "*" + data (+ the mod-43 check character) + "*": nine
    // elements and one gap per character, 'W' wide and 'N' narrow, bars and
    // spaces alternating from a bar. check gets the check value (-1 when
    // none is added). A character Code 39 cannot show gives an empty text.
    static std::string encode(const char* data, int length, bool addCheck, int* check);

    // Fills the symbol's print data, check digit, width and height (object
    // units) from its data and the object's modifier, bar width and ratio.
    void encodeSymbol(const zorBarcodeObject* barcode, zorBarcodeSymbol* symbol) const;
};

#endif
