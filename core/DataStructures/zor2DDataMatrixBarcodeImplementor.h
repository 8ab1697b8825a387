// zor2DDataMatrixBarcodeImplementor: the Data Matrix bar code encoder (one instance, held by the registry).
// Symbols are encoded (ECC 200) and rendered by the Zint library.
#ifndef ZOR2DDATAMATRIXBARCODEIMPLEMENTOR_H
#define ZOR2DDATAMATRIXBARCODEIMPLEMENTOR_H

#include <string>
#include <vector>

class zorBarcodeObject;
class zor2DDataMatrixBarcodeSymbol;

class zor2DDataMatrixBarcodeImplementor {
public:
    zor2DDataMatrixBarcodeImplementor();
    ~zor2DDataMatrixBarcodeImplementor();
    zor2DDataMatrixBarcodeImplementor(const zor2DDataMatrixBarcodeImplementor&) = delete;
    zor2DDataMatrixBarcodeImplementor& operator=(const zor2DDataMatrixBarcodeImplementor&) = delete;

    // Index 0 to 14 of a square ECC 200 size up to 52 x 52; 15 for any other.
    int getIndex(int rows, int columns) const;

    // One module per entry (row by row, top row first, true dark) of the
    // symbol for data at rows x columns modules (0 x 0: the smallest that
    // holds it). Empty when Zint refuses the data or the size; error then
    // gets Zint's text.
    struct Matrix {
        int rows = 0;
        int columns = 0;
        std::vector<bool> dark;
    };
    static Matrix render(const unsigned char* data, int length, int rows, int columns, int seqIndex, int seqCount,
                         int seqId, std::string* error);

    // Fills the symbol's print data (one bit per object unit, rows padded to
    // whole bytes, 1 a dark module), width and height (object units) and
    // unique name. Data Zint refuses leaves the print data empty.
    void encodeSymbol(const zorBarcodeObject* barcode, zor2DDataMatrixBarcodeSymbol* symbol) const;
};

#endif
