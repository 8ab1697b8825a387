/*
 * Translates text into a string of wide and narrow elements, framed by the start/stop pattern,
 * with an optional mod-43 check character. A character's position in the character list is both
 * its check value and its index into the pattern table. The symbol-filling method runs the encoder
 * on the symbol's data, then adds up the element widths; an empty string means that a character
 * was refused.
 */
#include "zorCODE39BarcodeImplementor.h"

#include <cstring>

#include "zorBarcodeObject.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

namespace {
// The characters in the order of their mod-43 values, and each one's nine
// elements (bar, space, bar, ...), 1 for a wide element.
const char kCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// Must stay in step with kCharacters: 'A' is at position 10 in both. Each pattern has exactly
// three wide elements.
const char* const kPatterns[] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", // 0-4
    "100110000", "001110000", "000100101", "100100100", "001100100", // 5-9
    "100001001", "001001001", "101001000", "000011001", "100011000", // A-E
    "001011000", "000001101", "100001100", "001001100", "000011100", // F-J
    "100000011", "001000011", "101000010", "000010011", "100010010", // K-O
    "001010010", "000000111", "100000110", "001000110", "000010110", // P-T
    "110000001", "011000001", "111000000", "010010001", "110010000", // U-Y
    "011010000", "010000101", "110000100", "011000100", "010101000", // Z - . space $
    "010100010", "010001010", "000101010",                            // / + %
};
// Kept out of the table because it has no check value. A '*' inside the data is therefore refused
// like any other unlisted character.
const char kStartStop[] = "010010100";

void appendCharacter(std::string& out, const char* pattern)
{
    for (int i = 0; i < 9; ++i)
        out += pattern[i] == '1' ? 'W' : 'N';
    out += 'N'; // the gap between characters
}
} // namespace

zorCODE39BarcodeImplementor::zorCODE39BarcodeImplementor()
{
}

zorCODE39BarcodeImplementor::~zorCODE39BarcodeImplementor()
{
}

std::string zorCODE39BarcodeImplementor::encode(const char* data, int length, bool addCheck, int* check)
{
    if (check != nullptr)
        *check = -1;
    std::string out;
    // Ten elements per character, with room for the start, the stop and a check character.
    out.reserve(static_cast<size_t>(length > 0 ? length + 3 : 3) * 10);
    appendCharacter(out, kStartStop);
    int sum = 0;
    for (int i = 0; i < length; ++i) {
        // strchr also finds the terminating zero, which would give position 43, one past the last
        // pattern, so a zero byte is sorted out first.
        const char* at = data[i] != '\0' ? std::strchr(kCharacters, data[i]) : nullptr;
        if (at == nullptr)
            return std::string();
        int value = static_cast<int>(at - kCharacters);
        sum += value;
        appendCharacter(out, kPatterns[value]);
    }
    if (addCheck) {
        // For "ZZ" the sum is 35 + 35 = 70, and 70 % 43 = 27 selects 'R'.
        int value = sum % 43;
        appendCharacter(out, kPatterns[value]);
        if (check != nullptr)
            *check = value;
    }
    appendCharacter(out, kStartStop);
    return out;
}

void zorCODE39BarcodeImplementor::encodeSymbol(const zorBarcodeObject* barcode, zorBarcodeSymbol* symbol) const
{
    if (barcode == nullptr || symbol == nullptr)
        return;
    int check = -1;
    std::string elements = encode(symbol->getData(), symbol->getDataLength(), barcode->getModifier() == 2, &check);
    symbol->setCheckDigit(check);
    if (elements.empty()) {
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "\n\tWarning! Code 39 data >%s< holds a character Code 39 cannot show",
                               symbol->getData() != nullptr ? symbol->getData() : "");
        symbol->setPrintData(nullptr, 0);
        symbol->setWidth(0);
        symbol->setHeight(barcode->getSymbolHeight());
        return;
    }
    double narrow = barcode->getModuleWidth(zorBarcodeObject::DEFAULT_MODULE_INCHES);
    double ratio = barcode->getWeNeRatio();
    double width = 0;
    // The gap after the closing start/stop pattern is counted too. With a ratio of 2.5 each
    // character takes 3 * 2.5 + 7 = 14.5 narrow widths.
    for (char e : elements)
        width += e == 'W' ? narrow * ratio : narrow;
    unsigned char* print = new unsigned char[elements.size()];
    std::memcpy(print, elements.data(), elements.size());
    symbol->setPrintData(print, static_cast<int>(elements.size()));
    symbol->setWidth(static_cast<float>(width));
    symbol->setHeight(barcode->getSymbolHeight());
}
