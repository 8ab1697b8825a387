/*
 * Turns the data of a bar code symbol into a one-bit image of a Data Matrix code. encodeSymbol
 * clears the symbol's earlier results, has render ask Zint for one pixel per module, then enlarges
 * each module to a square of object units and stores the packed bits, size and name in the symbol.
 * render works from its arguments alone and reports failure by an empty matrix and an error text.
 * One size table serves both the option numbers passed to Zint and the index that getIndex gives.
 */
#include "zor2DDataMatrixBarcodeImplementor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <zint.h>

#include "zorBarcodeObject.h"
#include "zorCrypter.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

namespace {
// ECC 200 sizes in Zint's order of option_2 (1 first): rows, columns.
struct Size {
    int rows;
    int columns;
};
// The order is fixed: optionOfSize derives Zint's option number from the position, and getIndex
// relies on the first 15 entries being the squares up to 52 x 52.
const Size kSizes[] = {
    {10, 10},   {12, 12},   {14, 14},   {16, 16},   {18, 18},   {20, 20},   {22, 22},   {24, 24}, // 1-8
    {26, 26},   {32, 32},   {36, 36},   {40, 40},   {44, 44},   {48, 48},   {52, 52},   {64, 64}, // 9-16
    {72, 72},   {80, 80},   {88, 88},   {96, 96},   {104, 104}, {120, 120}, {132, 132}, {144, 144}, // 17-24
    {8, 18},    {8, 32},    {12, 26},   {12, 36},   {16, 36},   {16, 48},                           // 25-30
};
const int kSquareIndexCount = 15; // 10 x 10 to 52 x 52

// Largest rendered symbol kept (a 144-module symbol at 300 units a module).
const size_t kMaxPrintDataBytes = 256u << 20;

// Gives the position in kSizes plus one, so 12 x 36 gives 28. 0 x 0 gives 0, which leaves the size
// to Zint, and a pair not in the table gives -1, which render turns into an error.
int optionOfSize(int rows, int columns)
{
    if (rows == 0 && columns == 0)
        return 0;
    for (int i = 0; i < static_cast<int>(sizeof kSizes / sizeof kSizes[0]); ++i)
        if (kSizes[i].rows == rows && kSizes[i].columns == columns)
            return i + 1;
    return -1;
}

// Frees the Zint symbol on each way out of render, including the early returns.
struct ZintSymbol {
    zint_symbol* symbol = ZBarcode_Create();
    ~ZintSymbol()
    {
        if (symbol != nullptr)
            ZBarcode_Delete(symbol);
    }
};
} // namespace

zor2DDataMatrixBarcodeImplementor::zor2DDataMatrixBarcodeImplementor()
{
}

zor2DDataMatrixBarcodeImplementor::~zor2DDataMatrixBarcodeImplementor()
{
}

// Positions count from 0 here, unlike the option numbers: 16 x 16 gives 3, while 64 x 64 and the
// rectangles lie beyond the searched part and give 15.
int zor2DDataMatrixBarcodeImplementor::getIndex(int rows, int columns) const
{
    for (int i = 0; i < kSquareIndexCount; ++i)
        if (kSizes[i].rows == rows && kSizes[i].columns == columns)
            return i;
    return kSquareIndexCount;
}

zor2DDataMatrixBarcodeImplementor::Matrix zor2DDataMatrixBarcodeImplementor::render(
    const unsigned char* data, int length, int rows, int columns, int seqIndex, int seqCount, int seqId,
    std::string* error)
{
    Matrix matrix;
    int option = optionOfSize(rows, columns);
    if (option < 0) {
        if (error != nullptr)
            *error = "no Data Matrix size of " + std::to_string(rows) + " x " + std::to_string(columns);
        return matrix;
    }
    if (data == nullptr || length < 1) {
        if (error != nullptr)
            *error = "no data";
        return matrix;
    }
    ZintSymbol z;
    if (z.symbol == nullptr) {
        if (error != nullptr)
            *error = "out of memory";
        return matrix;
    }
    zint_symbol* s = z.symbol;
    s->symbology = BARCODE_DATAMATRIX;
    s->option_2 = option;
    // The input is taken as raw bytes, so Zint does not convert it from UTF-8.
    s->input_mode = DATA_MODE;
    // One pixel per module, nothing around the symbol.
    s->scale = 0.5f;
    s->whitespace_width = 0;
    s->whitespace_height = 0;
    s->border_width = 0;
    s->show_hrt = 0;
    // Structured append needs at least two symbols; with a smaller count the fields stay as Zint
    // created them. A seqId of 258 is written as "1 2", high byte first.
    if (seqCount >= 2) {
        s->structapp.index = seqIndex;
        s->structapp.count = seqCount;
        // The file identification: two bytes, each 1 to 254.
        std::snprintf(s->structapp.id, sizeof s->structapp.id, "%d %d", (seqId >> 8) & 0xFF, seqId & 0xFF);
    }
    // Zint's warnings lie below ZINT_ERROR and still give a usable symbol, so only codes from
    // there on stop the rendering.
    int rc = ZBarcode_Encode(s, data, length);
    if (rc < ZINT_ERROR)
        rc = ZBarcode_Buffer(s, 0);
    if (rc >= ZINT_ERROR || s->bitmap == nullptr || s->bitmap_width < 1 || s->bitmap_height < 1) {
        if (error != nullptr)
            *error = s->errtxt;
        return matrix;
    }
    matrix.rows = s->bitmap_height;
    matrix.columns = s->bitmap_width;
    matrix.dark.resize(static_cast<size_t>(matrix.rows) * matrix.columns);
    // Three bytes (red, green, blue) per pixel; the foreground is black.
    for (size_t i = 0; i < matrix.dark.size(); ++i)
        matrix.dark[i] = s->bitmap[i * 3] < 128;
    return matrix;
}

void zor2DDataMatrixBarcodeImplementor::encodeSymbol(const zorBarcodeObject* barcode,
                                                      zor2DDataMatrixBarcodeSymbol* symbol) const
{
    if (barcode == nullptr || symbol == nullptr)
        return;
    // Clearing comes before anything that can fail, so a return further down leaves no image of an
    // earlier encoding behind.
    symbol->setCheckDigit(-1);
    symbol->setPrintData(nullptr, 0);
    symbol->setWidth(0);
    symbol->setHeight(0);
    const char* name = barcode->getName() != nullptr ? barcode->getName() : "None";
    if (symbol->isProcessEscSeq())
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "\n\tWarning! Escape sequences of Data Matrix symbols are not supported. Object Name:%s", name);
    if (symbol->isUCCEANStd() || symbol->isIndustryStd())
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "\n\tWarning! GS1 and industry Data Matrix symbols are not supported. Object Name:%s", name);

    std::string error;
    Matrix m = render(reinterpret_cast<const unsigned char*>(symbol->getData()), symbol->getDataLength(),
                      symbol->getRowCount(), symbol->getRowSize(), symbol->getSeqIndicator(), symbol->getSeqCount(),
                      symbol->getSeqId(), &error);
    if (m.dark.empty()) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "\n\tWarning! Data Matrix symbol of object %s not encoded: %s", name,
                               error.c_str());
        return;
    }
    // A module narrower than one object unit still takes one, or the image
    // would be empty.
    long unit = std::lround(barcode->getModuleWidth(zorBarcodeObject::DEFAULT_MODULE_INCHES));
    if (unit < 1)
        unit = 1;
    long width = m.columns * unit;
    long height = m.rows * unit;
    // Rows are rounded up to whole bytes: 10 modules of 14 units make 140 bits, which take 18
    // bytes.
    long rowBytes = (width + 7) / 8;
    size_t length = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    // Besides bounding the memory, the limit keeps the length within the int that setPrintData is
    // given below.
    if (length > kMaxPrintDataBytes) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "\n\tWarning! Data Matrix symbol of object %s too large: %ld x %ld", name,
                               width, height);
        return;
    }
    unsigned char* bits = new unsigned char[length];
    std::memset(bits, 0, length);
    for (long y = 0; y < height; ++y) {
        unsigned char* row = bits + y * rowBytes;
        // Dividing by unit maps an image position back to its module. Bits fill each byte from the
        // highest down, so x = 10 sets 0x20 in the row's second byte.
        for (long x = 0; x < width; ++x)
            if (m.dark[static_cast<size_t>(y / unit) * m.columns + static_cast<size_t>(x / unit)])
                row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    }
    // Equal symbols share one image name.
    zorDataCrypter md5(zorCrypter::MD5);
    // The name joins a hash of the image with its size, because padded rows can give the same
    // bytes for images of different widths.
    char* key = md5.generateKey(bits, length);
    char unique[80];
    std::snprintf(unique, sizeof unique, "DM%s_%ldx%ld", key != nullptr ? key : "", width, height);
    delete[] key;
    symbol->setUniqueName(unique);
    symbol->setPrintData(bits, static_cast<int>(length));
    symbol->setWidth(static_cast<float>(width));
    symbol->setHeight(static_cast<float>(height));
}
