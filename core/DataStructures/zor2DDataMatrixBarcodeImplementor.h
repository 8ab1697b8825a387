// zor2DDataMatrixBarcodeImplementor: the Data Matrix bar code encoder (one instance, held by the registry).
#ifndef ZOR2DDATAMATRIXBARCODEIMPLEMENTOR_H
#define ZOR2DDATAMATRIXBARCODEIMPLEMENTOR_H

class zor2DDataMatrixBarcodeImplementor {
public:
    zor2DDataMatrixBarcodeImplementor();
    ~zor2DDataMatrixBarcodeImplementor();
    zor2DDataMatrixBarcodeImplementor(const zor2DDataMatrixBarcodeImplementor&) = delete;
    zor2DDataMatrixBarcodeImplementor& operator=(const zor2DDataMatrixBarcodeImplementor&) = delete;
};

#endif
