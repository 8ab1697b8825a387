// zorBarcodeObject: a BCOCA bar code (kind 16) with its symbols, and the
// symbol classes the bar code parser fills.
#ifndef ZORBARCODEOBJECT_H
#define ZORBARCODEOBJECT_H

#include "zorGraphicObject.h"
#include "zorLinkedList.h"

class zorMappedRes;
class zorTextObject;

class zorBarcodeSymbol {
public:
    // Where the human-readable text goes.
    enum { HRI_DEFAULT = 0, HRI_ABOVE = 1, HRI_BELOW = 2 };

    zorBarcodeSymbol();
    virtual ~zorBarcodeSymbol();
    zorBarcodeSymbol(const zorBarcodeSymbol&) = delete;
    zorBarcodeSymbol& operator=(const zorBarcodeSymbol&) = delete;

    void setPresentSymbol(bool b) { present = b; }
    bool isPresentSymbol() const { return present; }
    void setSuppressBlanks(bool b) { suppressBlanks = b; }
    bool isSuppressBlanks() const { return suppressBlanks; }
    void setPrintHRI(bool b) { printHRI = b; }
    bool isPrintHRI() const { return printHRI; }
    void setPrintAsterisk(bool b) { printAsterisk = b; }
    bool isPrintAsterisk() const { return printAsterisk; }
    void setHRIPosition(int p) { hriPosition = p; }
    int getHRIPosition() const { return hriPosition; }
    void setXPosition(float x) { xPos = x; }
    float getXPosition() const { return xPos; }
    void setYPosition(float y) { yPos = y; }
    float getYPosition() const { return yPos; }
    // Copies n bytes and adds a terminating zero; null or n < 1 clears.
    void setData(const char* data, int n);
    char* getData() const { return data; }
    int getDataLength() const { return dataLength; }
    // The human-readable text object, owned.
    void setHRIText(zorTextObject* t);
    zorTextObject* getHRIText() const { return hriText; }
    // What the encoder made: 'W'/'N' or 'b'/'s' per element, or packed bits.
    void setPrintData(unsigned char* d, int n); // taken over
    unsigned char* getPrintData() const { return printData; }
    int getPrintDataLength() const { return printDataLength; }
    void setWidth(float w) { width = w; }
    float getWidth() const { return width; }
    void setHeight(float h) { height = h; }
    float getHeight() const { return height; }
    void setCheckDigit(int c) { checkDigit = c; }
    int getCheckDigit() const { return checkDigit; }
    bool isEncoded() const { return encoded; }
    void setEncoded(bool b) { encoded = b; }

private:
    bool present;
    bool suppressBlanks;
    bool printHRI;
    bool printAsterisk;
    int hriPosition;
    float xPos;
    float yPos;
    char* data;
    int dataLength;
    zorTextObject* hriText;
    unsigned char* printData;
    int printDataLength;
    float width;
    float height;
    int checkDigit;
    bool encoded;
};

class zorCODE39BarcodeSymbol : public zorBarcodeSymbol {};
class zorCODE128BarcodeSymbol : public zorBarcodeSymbol {};

class zor2DDataMatrixBarcodeSymbol : public zorBarcodeSymbol {
public:
    zor2DDataMatrixBarcodeSymbol();
    ~zor2DDataMatrixBarcodeSymbol() override;
    zor2DDataMatrixBarcodeSymbol(const zor2DDataMatrixBarcodeSymbol&) = delete;
    zor2DDataMatrixBarcodeSymbol& operator=(const zor2DDataMatrixBarcodeSymbol&) = delete;

    void setEBCDIC2ASCII(bool b) { ebcdic2ascii = b; }
    bool isEBCDIC2ASCII() const { return ebcdic2ascii; }
    void setProcessEscSeq(bool b) { processEscSeq = b; }
    bool isProcessEscSeq() const { return processEscSeq; }
    void setRowSize(int n) { rowSize = n; }
    int getRowSize() const { return rowSize; }
    void setRowCount(int n) { rowCount = n; }
    int getRowCount() const { return rowCount; }
    void setSeqIndicator(int n) { seqIndicator = n; }
    int getSeqIndicator() const { return seqIndicator; }
    void setSeqCount(int n) { seqCount = n; }
    int getSeqCount() const { return seqCount; }
    void setSeqId(int n) { seqId = n; }
    int getSeqId() const { return seqId; }
    void setUCCEANStd(bool b) { uccEanStd = b; }
    bool isUCCEANStd() const { return uccEanStd; }
    void setIndustryStd(bool b) { industryStd = b; }
    bool isIndustryStd() const { return industryStd; }
    void setDataSymbol(bool b) { dataSymbol = b; }
    bool isDataSymbol() const { return dataSymbol; }
    // Name shared by symbols of one structured append (copy; null clears).
    void setUniqueName(const char* n);
    char* getUniqueName() const { return uniqueName; }

private:
    bool ebcdic2ascii;
    bool processEscSeq;
    int rowSize;
    int rowCount;
    int seqIndicator;
    int seqCount;
    int seqId;
    bool uccEanStd;
    bool industryStd;
    bool dataSymbol;
    char* uniqueName;
};

class zorBarcodeObject : public zorGraphicObject {
public:
    zorBarcodeObject();
    ~zorBarcodeObject() override;
    zorBarcodeObject(const zorBarcodeObject&) = delete;
    zorBarcodeObject& operator=(const zorBarcodeObject&) = delete;

    int getType() override { return GOT_BARCODE; }
    void write(zorVisitor* visitor) override;
    // Display name of a type; "Invalid Barcode Type" for unknown codes.
    static const char* getTypeAsString(int type);

    void setName(const char* n);
    char* getName() const { return name; }
    void setWidth(float w) { width = w; }
    float getWidth() const { return width; }
    void setHeight(float h) { height = h; }
    float getHeight() const { return height; }
    void setBarcodeType(int t) { barcodeType = t; }
    int getBarcodeType() const { return barcodeType; }
    void setModifier(int m) { modifier = m; }
    int getModifier() const { return modifier; }
    // Mils; 255 means the type's default.
    void setBarWidth(int w) { barWidth = w; }
    int getBarWidth() const { return barWidth; }
    // Object units; 65535 means the default.
    void setBarHeight(int h) { barHeight = h; }
    int getBarHeight() const { return barHeight; }
    // The module of a printer default, inches.
    static constexpr double DEFAULT_MODULE_INCHES = 0.00745;
    // One module (the narrow element) in object units: the bar width, or
    // defaultInches when it is the default.
    double getModuleWidth(double defaultInches) const;
    // A symbol's height in object units: the bar height, else the object's
    // height, else half an inch.
    float getSymbolHeight() const;
    void setWeNeRatio(float r) { weNeRatio = r; }
    float getWeNeRatio() const { return weNeRatio; }
    void setContentXOrigin(int x) { contentXOrigin = x; }
    int getContentXOrigin() const { return contentXOrigin; }
    void setContentYOrigin(int y) { contentYOrigin = y; }
    int getContentYOrigin() const { return contentYOrigin; }
    void setRefCoordinateSystem(unsigned char r) { refCoordinateSystem = r; }
    unsigned char getRefCoordinateSystem() const { return refCoordinateSystem; }
    void setMappingOption(unsigned char m) { mappingOption = m; }
    unsigned char getMappingOption() const { return mappingOption; }
    void setHRIFontLocalId(unsigned char id) { hriFontLocalId = id; }
    unsigned char getHRIFontLocalId() const { return hriFontLocalId; }

    // Symbols and mapped fonts, owned (lists made on first add).
    void addBarcodeSymbol(zorBarcodeSymbol* s);
    zorLinkedList<zorBarcodeSymbol>* getSymbolList() const { return symbols; }
    void addMappedRes(zorMappedRes* m);
    zorLinkedList<zorMappedRes>* getMappedResList() const { return mappedRes; }
    bool isMappedResListBounded() const { return mappedResBound; }
    // Fetches the mapped fonts from the resource pool.
    void bindMappedRes();
    // Encodes each present symbol not yet encoded (Code 39, Code 128, Data
    // Matrix); other types are logged as unsupported. write calls it first.
    void encodeSymbols();

private:
    char* name;
    float width;
    float height;
    int barcodeType;
    int modifier;
    int barWidth;
    int barHeight;
    float weNeRatio;
    int contentXOrigin;
    int contentYOrigin;
    unsigned char refCoordinateSystem;
    unsigned char mappingOption;
    unsigned char hriFontLocalId;
    zorLinkedList<zorBarcodeSymbol>* symbols;
    zorLinkedList<zorMappedRes>* mappedRes;
    bool mappedResBound;
};

#endif
