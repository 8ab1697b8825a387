// zorBarcodeParser: reads one BCOCA bar code object, Begin Bar Code Object
// to End Bar Code Object, into a zorBarcodeObject: the object area, the fonts
// of the human-readable interpretation (HRI), the bar code parameters and
// one symbol per Bar Code Data field. Symbol data is translated from EBCDIC
// through a 256-byte table chosen by the bar code type; the table outlives
// the object, so a run of bar codes of one code page loads it once.
#ifndef ZORBARCODEPARSER_H
#define ZORBARCODEPARSER_H

#include <cstdint>

#include "zorAFPParser.h"
#include "zorFloatPoint.h"

class zorBarcodeObject;
class zorBarcodeSymbol;
class zor2DDataMatrixBarcodeSymbol;
class zorTextObject;

class zorBarcodeParser : public zorAFPParser {
public:
    // The current code page before any table was loaded.
    static const uint32_t kNoCodePage = 0xFFFFFFFFu;

    zorBarcodeParser();
    ~zorBarcodeParser() override;

    int getType() override { return 23; }

    // Reads the object that begins with bbc (already read) up to and
    // including its end field; the caller owns the result. An exception
    // while the next field is read leaves with no object.
    zorBarcodeObject* parse(zorStructuredField* bbc);
    // Forgets the object and symbol being built and the HRI font.
    void initialize();

    // Chooses and loads the table of a bar code type: "<id>.cp" in CpPath,
    // else the built-in table of the id. The id, 0 for the default table.
    uint32_t fillCodePageArray(int type);
    uint32_t getCurrentCodePage() const { return currentCodePage; }
    const unsigned char* getCodePageTable() const { return codePage; }
    // Replaces each source byte by its table entry; the bytes written.
    uint64_t mapData(const unsigned char* src, unsigned char* dst, uint64_t length) const;
    void fillCodePage500();
    void fillCodePage893();
    void fillCodePage1303();
    void fillDefaultCodePage();
    void logBarcodeType(int type);
    // The HRI text of a symbol at its origin; the caller owns it.
    zorTextObject* createHRIText(const char* data, const unsigned char* translated, uint32_t length,
                                 _zorFloatPoint origin);
    // One Map Data Resource repeating group.
    void mapDataResource();

    // The wide-to-narrow ratio of a Bar Code Data Descriptor value: 0 is 0,
    // X'FFFF' the default (3.0 above 20 mils of module width, else 2.2), any
    // other value a decimal number whose first digit is the integer part.
    static float wideToNarrowRatio(unsigned int value, int moduleWidth);
    // One codeword per pair of consecutive digits, one per other character.
    static int estimateDataMatrixCodewords(const unsigned char* data, uint32_t length);

private:
    void beginBarcodeObject();
    void endBarcodeObject();
    // False when the object ended inside the group.
    bool objectEnvironmentGroup();
    void beginObjectEnvironmentGroup();
    void endObjectEnvironmentGroup();
    void objectAreaDescriptor();
    void objectAreaPosition();
    void mapBarcodeObject();
    void mapCodedFontFormat2();
    void barcodeDataDescriptor();
    void barcodeSymbolData();
    void parseDataMatrixData(zor2DDataMatrixBarcodeSymbol* symbol);
    // The symbol's data: translated, logged, with its HRI text.
    void symbolData(zorBarcodeSymbol* symbol, bool translate);
    // Runs the handler of one field; a field cut short loses only itself.

    zorBarcodeObject* barcode; // being built, owned by parse
    unsigned char codePage[256];
    uint32_t currentCodePage;
    uint8_t hriFontLocalId;
};

#endif
