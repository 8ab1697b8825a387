#include "zorMMDSiemensMachineCodeDataParser.h"

#include "zorMMDFormatter.h"

zorMMDSiemensMachineCodeDataParser::zorMMDSiemensMachineCodeDataParser() { initCarriageControlValueArray(); }

zorMMDSiemensMachineCodeDataParser::~zorMMDSiemensMachineCodeDataParser() {}

void zorMMDSiemensMachineCodeDataParser::initCarriageControlValueArray()
{
    clearCarriageControlValues();
    for (int i = 0; i < 16; ++i) {
        setCarriageControlValue(CC_SPACE_BEFORE + i, static_cast<unsigned char>(0x40 + i));
        // X'00' is one line after printing: the only defined entry that is 0.
        setCarriageControlValue(CC_SPACE_AFTER + i, static_cast<unsigned char>(i));
    }
    for (int i = 0; i < 12; ++i) {
        setCarriageControlValue(CC_SKIP_BEFORE + i, static_cast<unsigned char>(0xC1 + i));
        setCarriageControlValue(CC_SKIP_AFTER + i, static_cast<unsigned char>(0x81 + i));
    }
}

bool zorMMDSiemensMachineCodeDataParser::isNewPage(_zorDataLine* line)
{
    return nextRecordOpensPage(line, getCarriageControlValue(CC_SKIP_BEFORE), getCarriageControlValue(CC_SKIP_AFTER));
}

zorMMDFormatter* zorMMDSiemensMachineCodeDataParser::createFormatter()
{
    return new zorMMDSiemensMachineCodeFormatter();
}
