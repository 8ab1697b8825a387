// zorCODE128BarcodeImplementor: the Code 128 bar code encoder (one instance, held by the registry).
#ifndef ZORCODE128BARCODEIMPLEMENTOR_H
#define ZORCODE128BARCODEIMPLEMENTOR_H

class zorCODE128BarcodeImplementor {
public:
    zorCODE128BarcodeImplementor();
    ~zorCODE128BarcodeImplementor();
    zorCODE128BarcodeImplementor(const zorCODE128BarcodeImplementor&) = delete;
    zorCODE128BarcodeImplementor& operator=(const zorCODE128BarcodeImplementor&) = delete;
};

#endif
