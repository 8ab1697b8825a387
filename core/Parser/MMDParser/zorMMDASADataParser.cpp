#include "zorMMDASADataParser.h"

#include "zorMMDFormatter.h"

zorMMDASADataParser::zorMMDASADataParser() { initCarriageControlValueArray(); }

zorMMDASADataParser::~zorMMDASADataParser() {}

void zorMMDASADataParser::initCarriageControlValueArray()
{
    clearCarriageControlValues();
    const char before[] = "+ 0-";
    for (int i = 0; i < 4; ++i)
        setCarriageControlValue(CC_SPACE_BEFORE + i, static_cast<unsigned char>(before[i]));
    const char channels[] = "123456789ABC";
    for (int i = 0; i < 12; ++i)
        setCarriageControlValue(CC_SKIP_BEFORE + i, static_cast<unsigned char>(channels[i]));
}

bool zorMMDASADataParser::isNewPage(_zorDataLine* line)
{
    if (line == nullptr || line->data == nullptr || line->length <= 0)
        return false;
    unsigned char first = line->data[0];
    if (!isASCII())
        getCodePage()->mapData(&first, &first, 1);
    return first == getCarriageControlValue(CC_SKIP_BEFORE);
}

zorMMDFormatter* zorMMDASADataParser::createFormatter() { return new zorMMDASAFormatter(); }
