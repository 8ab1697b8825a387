/*
 * Turns data bytes into a string of one-module bars and spaces. The encoder first collects symbol
 * values, switching between code sets B and C as digit runs allow, then appends the check value
 * and the stop, and only then expands each value through the width table. The symbol-filling
 * method runs it on the symbol's own data and stores the modules and the sizes; an empty string is
 * the sign that the data could not be encoded.
 */
#include "zorCODE128BarcodeImplementor.h"

#include <cstring>
#include <vector>

#include "zorBarcodeObject.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

namespace {
// Bar and space widths of each value, from a bar; the stop has seven.
const char* const kWidths[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", // 0
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", // 10
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", // 20
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313", // 30
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331", // 40
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111", // 50
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214", // 60
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", // 70
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141", // 80
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141", // 90
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",                             // 100
};

// These values serve both as indexes into kWidths and as terms of the check sum, so they must
// match the table's order.
enum {
    SHIFT = 98,
    CODE_C = 99,
    CODE_B = 100,
    FNC1 = 102,
    START_B = 104,
    START_C = 105,
    STOP = 106
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Counts the consecutive digits starting at from; at the end of the data the result is 0 and no
// byte is read.
int digitRun(const char* data, int length, int from)
{
    int n = 0;
    while (from + n < length && isDigit(data[from + n]))
        ++n;
    return n;
}

// One character of code set B, or a shift to A and its value for a control
// character; false for a byte above 127.
bool addCodeB(std::vector<int>& values, unsigned char c)
{
    if (c >= 32 && c <= 127) {
        values.push_back(c - 32);
        return true;
    }
    if (c < 32) {
        values.push_back(SHIFT);
        // The shifted character takes its code set A value: a tab, byte 9, becomes 73.
        values.push_back(c + 64);
        return true;
    }
    return false;
}
} // namespace

zorCODE128BarcodeImplementor::zorCODE128BarcodeImplementor()
{
}

zorCODE128BarcodeImplementor::~zorCODE128BarcodeImplementor()
{
}

std::string zorCODE128BarcodeImplementor::encode(const char* data, int length, bool fnc1, int* check)
{
    // Set before encoding, so refused data leaves -1 behind.
    if (check != nullptr)
        *check = -1;
    if (length < 0)
        length = 0;
    std::vector<int> values;
    values.reserve(static_cast<size_t>(length) + 4);
    // With "12345" the symbol starts in set C and holds the pairs 12 and 34; the last digit then
    // needs a switch to set B, where it has the value 21.
    bool setC = digitRun(data, length, 0) >= 4;
    values.push_back(setC ? START_C : START_B);
    if (fnc1)
        values.push_back(FNC1);
    int i = 0;
    while (i < length) {
        int run = digitRun(data, length, i);
        if (setC) {
            if (run >= 2) {
                values.push_back((data[i] - '0') * 10 + (data[i + 1] - '0'));
                i += 2;
                continue;
            }
            // Fewer than two digits are left here, so the test for six below fails and the current
            // character goes out in set B.
            values.push_back(CODE_B);
            setC = false;
        }
        if (run >= 6) {
            // An odd run shows its first digit in code set B, the rest as pairs.
            if (run % 2 != 0) {
                // For "A1234567" the run is 7: the 1 goes out as 17 in set B, then come the switch
                // and the pairs 23, 45 and 67.
                values.push_back(data[i] - '0' + 16);
                ++i;
            }
            values.push_back(CODE_C);
            setC = true;
            continue;
        }
        if (!addCodeB(values, static_cast<unsigned char>(data[i])))
            return std::string();
        ++i;
    }
    // The start value counts once and every later value is weighted by its position, the first one
    // after the start by 1. A lone "A" without FNC1 gives 104 + 1 * 33 = 137, so the check value
    // is 34.
    long sum = values[0];
    for (size_t k = 1; k < values.size(); ++k)
        sum += static_cast<long>(k) * values[k];
    int checkValue = static_cast<int>(sum % 103);
    values.push_back(checkValue);
    values.push_back(STOP);
    if (check != nullptr)
        *check = checkValue;

    std::string out;
    // Each value takes 11 modules and the stop 13, hence the 2 extra.
    out.reserve(values.size() * 11 + 2);
    for (int v : values) {
        // Every pattern begins with a bar. Six widths end on a space, so the next pattern's bar
        // stays separate from this one.
        bool bar = true;
        for (const char* w = kWidths[v]; *w != '\0'; ++w) {
            out.append(static_cast<size_t>(*w - '0'), bar ? 'b' : 's');
            bar = !bar;
        }
    }
    return out;
}

void zorCODE128BarcodeImplementor::encodeSymbol(const zorBarcodeObject* barcode, zorBarcodeSymbol* symbol) const
{
    if (barcode == nullptr || symbol == nullptr)
        return;
    int check = -1;
    std::string modules = encode(symbol->getData(), symbol->getDataLength(), barcode->getModifier() != 2, &check);
    symbol->setCheckDigit(check);
    symbol->setHeight(barcode->getSymbolHeight());
    // Empty data still yields a start, a check and a stop, so no modules at all can only mean a
    // refused byte.
    if (modules.empty()) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "\n\tWarning! Code 128 data >%s< holds a byte Code 128 cannot show",
                               symbol->getData() != nullptr ? symbol->getData() : "");
        symbol->setPrintData(nullptr, 0);
        symbol->setWidth(0);
        return;
    }
    unsigned char* print = new unsigned char[modules.size()];
    std::memcpy(print, modules.data(), modules.size());
    symbol->setPrintData(print, static_cast<int>(modules.size()));
    // One character is one module, so the width is the module count times the module width, with
    // no quiet zone included.
    symbol->setWidth(static_cast<float>(barcode->getModuleWidth(zorBarcodeObject::DEFAULT_MODULE_INCHES) * modules.size()));
}
