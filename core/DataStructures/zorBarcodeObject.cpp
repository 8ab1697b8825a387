/*
 * Keeps a bar code's settings and symbols, and has the symbols encoded just before output. write
 * runs encodeSymbols, which picks an encoder from the shared pool by bar code type and gives it
 * the object and the symbol, and then passes the object to the visitor. Each symbol is encoded at
 * most once unless its flag is reset, so the type, sizes and data must be in place before the
 * first write. Symbols, mapped fonts and copied texts are owned and go with their holder.
 */
#include "zorBarcodeObject.h"

#include <cstring>

#include "zor2DDataMatrixBarcodeImplementor.h"
#include "zorCODE128BarcodeImplementor.h"
#include "zorCODE39BarcodeImplementor.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"
#include "zorUtils.h"
#include "zorVisitor.h"

zorBarcodeSymbol::zorBarcodeSymbol()
    : present(true), suppressBlanks(false), printHRI(false), printAsterisk(false),
      hriPosition(HRI_DEFAULT), xPos(0), yPos(0), data(nullptr), dataLength(0), hriText(nullptr),
      printData(nullptr), printDataLength(0), width(0), height(0), checkDigit(0), encoded(false)
{
}

zorBarcodeSymbol::~zorBarcodeSymbol()
{
    delete[] data;
    delete hriText;
    delete[] printData;
}

void zorBarcodeSymbol::setData(const char* d, int n)
{
    // The copy is made before the old data is freed, so d may point into the current data.
    char* copy = d != nullptr && n > 0 ? zorUtils::newText(d, static_cast<size_t>(n)) : nullptr;
    delete[] data;
    data = copy;
    dataLength = copy != nullptr ? n : 0;
}

void zorBarcodeSymbol::setHRIText(zorTextObject* t)
{
    zorUtils::takeOver(hriText, t);
}

void zorBarcodeSymbol::setPrintData(unsigned char* d, int n)
{
    // A negative count is passed on as length 0.
    zorUtils::takeOverArray(printData, printDataLength, d, n > 0 ? n : 0);
}

zor2DDataMatrixBarcodeSymbol::zor2DDataMatrixBarcodeSymbol()
    : ebcdic2ascii(true), processEscSeq(false), rowSize(0), rowCount(0), seqIndicator(0),
      seqCount(0), seqId(0), uccEanStd(false), industryStd(false), dataSymbol(false),
      uniqueName(nullptr)
{
}

zor2DDataMatrixBarcodeSymbol::~zor2DDataMatrixBarcodeSymbol()
{
    delete[] uniqueName;
}

void zor2DDataMatrixBarcodeSymbol::setUniqueName(const char* n)
{
    uniqueName = zorUtils::copyText(uniqueName, n);
}

// 255 for the bar width and 65535 for the bar height mean "not given"; getModuleWidth and
// getSymbolHeight fall back to defaults while they stand.
zorBarcodeObject::zorBarcodeObject()
    : name(nullptr), width(0), height(0), barcodeType(0), modifier(0), barWidth(255),
      barHeight(65535), weNeRatio(0), contentXOrigin(0), contentYOrigin(0),
      refCoordinateSystem(255), mappingOption(0), hriFontLocalId(255), symbols(nullptr),
      mappedRes(nullptr), mappedResBound(false)
{
}

zorBarcodeObject::~zorBarcodeObject()
{
    delete[] name;
    delete symbols;
    delete mappedRes;
}

const char* zorBarcodeObject::getTypeAsString(int type)
{
    struct Name {
        int type;
        const char* name;
    };
    static const Name kNames[] = {
        {1, "Code 39 (3-of-9 Code), AIM USS-39"},
        {2, "MSI (modified Plessey code)"},
        {3, "UPC/CGPC Version A"},
        {5, "UPC/CGPC Version E"},
        {6, "UPC Two-digit Supplemental (Periodicals)"},
        {7, "UPC Five-digit Supplemental (Paperbacks)"},
        {8, "EAN-8 (includes JAN-short)"},
        {9, "EAN-13 (includes JAN-standard)"},
        {10, "Industrial 2-of-5"},
        {11, "Matrix 2-of-5"},
        {12, "Interleaved 2-of-5, AIM USS-I 2/5"},
        {13, "Codabar 2-of-7, AIM USS-Codabar"},
        {17, "Code 128, AIM USS-128"},
        {22, "EAN Two-digit Supplemental"},
        {23, "EAN Five-digit Supplemental"},
        {24, "POSTNET"},
        {26, "RM4SCC"},
        {27, "Japan Postal Bar Code"},
        {28, "2D Data Matrix"},
        {29, "2D MaxiCode"},
        {30, "2D PDF417"},
        {31, "Australia Post Bar Code"},
        {32, "2D QR Code"},
        {33, "Code 93"},
        {34, "USPS Four State"},
    };
    // The codes have gaps, so the table is searched rather than indexed; type 4, for example, ends
    // at the invalid text. The result is a literal and must not be freed.
    for (const Name& n : kNames)
        if (n.type == type)
            return n.name;
    return "Invalid Barcode Type";
}

void zorBarcodeObject::setName(const char* n)
{
    name = zorUtils::copyText(name, n);
}

void zorBarcodeObject::addBarcodeSymbol(zorBarcodeSymbol* s)
{
    if (s == nullptr)
        return;
    zorAppendOwned(symbols, s);
}

void zorBarcodeObject::addMappedRes(zorMappedRes* m)
{
    if (m == nullptr)
        return;
    zorAppendOwned(mappedRes, m);
}

void zorBarcodeObject::bindMappedRes()
{
    zorMappedRes::bindAll(mappedRes);
    // Records that binding has run, even with no list; it does not tell whether each font was
    // found.
    mappedResBound = true;
}

double zorBarcodeObject::getModuleWidth(double defaultInches) const
{
    // Mils to inches: a width of 10 is 0.010 inch, or 14.4 units at 1440 units per inch. At 255 a
    // default of 0.00745 inch gives about 10.7 units.
    double inches = barWidth == 255 ? defaultInches : barWidth / 1000.0;
    return inches * getUnitsPerInch();
}

float zorBarcodeObject::getSymbolHeight() const
{
    // The first height given wins: with a bar height of 65535 and an object height of 300 the
    // result is 300; with neither, at 1440 units per inch, it is 720.
    if (barHeight != 65535)
        return static_cast<float>(barHeight);
    if (height > 0)
        return height;
    return getUnitsPerInch() * 0.5f;
}

void zorBarcodeObject::encodeSymbols()
{
    if (symbols == nullptr)
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    bool unsupportedLogged = false;
    for (zorNode<zorBarcodeSymbol>* node = symbols->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        zorBarcodeSymbol* s = node->getInfo();
        // Skipping encoded symbols lets write run repeatedly, and lets symbols added later be
        // encoded on the next call.
        if (s == nullptr || !s->isPresentSymbol() || s->isEncoded())
            continue;
        // Set before the encoder runs, so a symbol that could not be encoded is not tried again on
        // each write.
        s->setEncoded(true);
        switch (barcodeType) {
        case BCT_CODE39:
            pool->getCODE39BarcodeImplementor()->encodeSymbol(this, s);
            break;
        case BCT_CODE128:
            pool->getCODE128BarcodeImplementor()->encodeSymbol(this, s);
            break;
        case BCT_DATAMATRIX:
            // This encoder needs the fields of the Data Matrix symbol class; a symbol of another
            // class is passed over but stays marked as encoded.
            if (auto* matrix = dynamic_cast<zor2DDataMatrixBarcodeSymbol*>(s))
                pool->get2DDataMatrixBarcodeImplementor()->encodeSymbol(this, matrix);
            break;
        default:
            // One message per call is enough, as the type belongs to the whole object and not to a
            // symbol.
            if (!unsupportedLogged)
                zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "\n\tWarning! Barcode type %d <%s> is not supported. Object Name:%s",
                                       barcodeType, getTypeAsString(barcodeType), name != nullptr ? name : "None");
            unsupportedLogged = true;
            break;
        }
    }
}

void zorBarcodeObject::write(zorVisitor* visitor)
{
    // Must come before the visitor call, so that the symbols already hold their print data when
    // the visitor gets them.
    encodeSymbols();
    if (visitor != nullptr)
        visitor->writeBarcodeObject(this);
}
