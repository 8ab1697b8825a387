#include "zorCarriageControlKinds.h"

#include <cstring>

#include "zorSFMethodsFactory.h"

namespace
{
bool holdsBytes(const _zorDataLine* line)
{
    return line != nullptr && line->data != nullptr && line->length > 0;
}

// The decision of the machine-code kinds: a skip to channel 1 after printing
// opens the page of the record after it, one before printing opens the
// record's own page.
bool machineCodeNewPage(const _zorDataLine* line, bool& nextLineNewPage, unsigned char skipBefore,
                        unsigned char skipAfter)
{
    if (!holdsBytes(line))
        return false;
    if (nextLineNewPage) {
        nextLineNewPage = false;
        return true;
    }
    const unsigned char b = line->data[0];
    if (b == skipAfter)
        nextLineNewPage = true;
    return b == skipBefore;
}
} // namespace

// ---------------------------------------------------------------- ASA

zorASADataParser::zorASADataParser() { initCarriageControlValueArray(); }

void zorASADataParser::initCarriageControlValueArray()
{
    clearCarriageControlValues();
    setCarriageControlValue(CC_SPACE_BEFORE + 0, '+');
    setCarriageControlValue(CC_SPACE_BEFORE + 1, ' ');
    setCarriageControlValue(CC_SPACE_BEFORE + 2, '0');
    setCarriageControlValue(CC_SPACE_BEFORE + 3, '-');
    for (int channel = 1; channel <= 9; ++channel)
        setCarriageControlValue(CC_SKIP_BEFORE + channel - 1, static_cast<unsigned char>('0' + channel));
    setCarriageControlValue(CC_SKIP_BEFORE + 9, 'A');
    setCarriageControlValue(CC_SKIP_BEFORE + 10, 'B');
    setCarriageControlValue(CC_SKIP_BEFORE + 11, 'C');
}

bool zorASADataParser::isNewPage(_zorDataLine* line)
{
    if (!holdsBytes(line))
        return false;
    unsigned char code = line->data[0];
    if (!isASCII())
        getCodePage()->mapData(&line->data[0], &code, 1);
    return code == getCarriageControlValue(CC_SKIP_BEFORE);
}

// ---------------------------------------------------------------- machine code

zorMachineCodeDataParser::zorMachineCodeDataParser() { initCarriageControlValueArray(); }

void zorMachineCodeDataParser::initCarriageControlValueArray()
{
    clearCarriageControlValues();
    for (int n = 0; n <= 3; ++n) {
        setCarriageControlValue(CC_SPACE_BEFORE + n, static_cast<unsigned char>(0x03 + 8 * n));
        setCarriageControlValue(CC_SPACE_AFTER + n, static_cast<unsigned char>(0x01 + 8 * n));
    }
    for (int channel = 0; channel < 12; ++channel) {
        setCarriageControlValue(CC_SKIP_BEFORE + channel, static_cast<unsigned char>(0x8B + 8 * channel));
        setCarriageControlValue(CC_SKIP_AFTER + channel, static_cast<unsigned char>(0x89 + 8 * channel));
    }
}

bool zorMachineCodeDataParser::isNewPage(_zorDataLine* line)
{
    return machineCodeNewPage(line, nextLineNewPage, getCarriageControlValue(CC_SKIP_BEFORE),
                              getCarriageControlValue(CC_SKIP_AFTER));
}

// ---------------------------------------------------------------- Siemens machine code

zorSiemensMachineCodeDataParser::zorSiemensMachineCodeDataParser() { initCarriageControlValueArray(); }

void zorSiemensMachineCodeDataParser::initCarriageControlValueArray()
{
    clearCarriageControlValues();
    for (int n = 0; n <= 15; ++n) {
        setCarriageControlValue(CC_SPACE_BEFORE + n, static_cast<unsigned char>(0x40 + n));
        setCarriageControlValue(CC_SPACE_AFTER + n, static_cast<unsigned char>(n));
    }
    for (int channel = 0; channel < 12; ++channel) {
        setCarriageControlValue(CC_SKIP_BEFORE + channel, static_cast<unsigned char>(0xC1 + channel));
        setCarriageControlValue(CC_SKIP_AFTER + channel, static_cast<unsigned char>(0x81 + channel));
    }
}

bool zorSiemensMachineCodeDataParser::isNewPage(_zorDataLine* line)
{
    return machineCodeNewPage(line, nextLineNewPage, getCarriageControlValue(CC_SKIP_BEFORE),
                              getCarriageControlValue(CC_SKIP_AFTER));
}

// ---------------------------------------------------------------- hexadecimal id

zorHexIDDataParser::zorHexIDDataParser(unsigned char* id, int length) : idBytes(nullptr), idLength(0)
{
    initCarriageControlValueArray();
    idBytes = id;
    idLength = length;
}

void zorHexIDDataParser::initCarriageControlValueArray() { clearCarriageControlValues(); }

bool zorHexIDDataParser::isNewPage(_zorDataLine* line)
{
    if (!holdsBytes(line) || idBytes == nullptr || idLength <= 0 || line->length < idLength)
        return false;
    return std::memcmp(line->data, idBytes, static_cast<size_t>(idLength)) == 0;
}

// ---------------------------------------------------------------- single page

zorS1PDataParser::zorS1PDataParser() { initCarriageControlValueArray(); }

void zorS1PDataParser::initCarriageControlValueArray() { clearCarriageControlValues(); }

bool zorS1PDataParser::isNewPage(_zorDataLine*) { return false; }

// ---------------------------------------------------------------- script

zorSFDataParser::zorSFDataParser() { initCarriageControlValueArray(); }

void zorSFDataParser::initCarriageControlValueArray() { clearCarriageControlValues(); }

bool zorSFDataParser::isNewPage(_zorDataLine* line)
{
    if (!holdsBytes(line))
        return false;
    if (nextLineNewPage) {
        nextLineNewPage = false;
        return true;
    }
    if (sfMethodsFactory == nullptr)
        return false;
    const int answer = sfMethodsFactory->isNewPage(line->data, static_cast<long>(line->length));
    if (answer <= 0)
        return false;
    // Bits other than these three mean nothing and are passed over.
    if ((answer & zorSFMethodsFactory::LINE_DROP) != 0)
        dropLine(line); // nothing of it is placed; the holder reads on
    if ((answer & zorSFMethodsFactory::LINE_NEXT_NEW_PAGE) != 0)
        nextLineNewPage = true;
    return (answer & zorSFMethodsFactory::LINE_NEW_PAGE) != 0;
}
