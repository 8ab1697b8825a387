#include "zorMMDMachineCodeDataParser.h"

#include "zorMMDFormatter.h"

zorMMDMachineCodeDataParser::zorMMDMachineCodeDataParser() { initCarriageControlValueArray(); }

zorMMDMachineCodeDataParser::~zorMMDMachineCodeDataParser() {}

void zorMMDMachineCodeDataParser::initCarriageControlValueArray()
{
    clearCarriageControlValues();
    const unsigned char before[] = {0x03, 0x0B, 0x13, 0x1B};
    const unsigned char after[] = {0x01, 0x09, 0x11, 0x19};
    for (int i = 0; i < 4; ++i) {
        setCarriageControlValue(CC_SPACE_BEFORE + i, before[i]);
        setCarriageControlValue(CC_SPACE_AFTER + i, after[i]);
    }
    for (int i = 0; i < 12; ++i) {
        setCarriageControlValue(CC_SKIP_BEFORE + i, static_cast<unsigned char>(0x8B + 8 * i));
        setCarriageControlValue(CC_SKIP_AFTER + i, static_cast<unsigned char>(0x89 + 8 * i));
    }
}

bool zorMMDMachineCodeDataParser::isNewPage(_zorDataLine* line)
{
    return nextRecordOpensPage(line, getCarriageControlValue(CC_SKIP_BEFORE), getCarriageControlValue(CC_SKIP_AFTER));
}

zorMMDFormatter* zorMMDMachineCodeDataParser::createFormatter() { return new zorMMDMachineCodeFormatter(); }
