// zorCODE39BarcodeImplementor: the Code 39 bar code encoder (one instance, held by the registry).
#ifndef ZORCODE39BARCODEIMPLEMENTOR_H
#define ZORCODE39BARCODEIMPLEMENTOR_H

class zorCODE39BarcodeImplementor {
public:
    zorCODE39BarcodeImplementor();
    ~zorCODE39BarcodeImplementor();
    zorCODE39BarcodeImplementor(const zorCODE39BarcodeImplementor&) = delete;
    zorCODE39BarcodeImplementor& operator=(const zorCODE39BarcodeImplementor&) = delete;
};

#endif
