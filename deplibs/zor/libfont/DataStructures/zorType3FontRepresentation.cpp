/*
 * Manages what a Type 3 font owns: its encoding text, glyph records and bounding box. Releasing
 * the records relies on the count still belonging to the old array, so set a new array first and
 * its count afterwards.
 */
#include "zorType3FontRepresentation.h"

#include <cstring>

#include "zorString.h"
#include "zorUtils.h"

zorType3FontRepresentation::zorType3FontRepresentation()
    : encodeStream(nullptr), charInfoArr(nullptr), charInfoCount(0), vectorGlyph(false), fontBBox(nullptr)
{
}

zorType3FontRepresentation::~zorType3FontRepresentation()
{
    deleteCharInfoArr();
    delete encodeStream;
    delete[] fontBBox;
}

void zorType3FontRepresentation::setEncodeStream(zorString* text)
{
    zorUtils::takeOver(encodeStream, text);
}

void zorType3FontRepresentation::deleteCharInfoArr()
{
    if (!charInfoArr)
        return;
    for (int i = 0; i < charInfoCount; ++i) {
        _zorFontCharInfo* info = charInfoArr[i];
        if (!info)
            continue;
        delete[] info->glyphName;
        delete[] info->procedure;
        delete info;
    }
    delete[] charInfoArr;
    charInfoArr = nullptr;
}

void zorType3FontRepresentation::setCharInfoArr(_zorFontCharInfo** array)
{
    // Setting the array already held must not free it.
    if (array == charInfoArr)
        return;
    deleteCharInfoArr();
    charInfoArr = array;
}

void zorType3FontRepresentation::setFontBBox(double* box)
{
    if (box == fontBBox)
        return;
    delete[] fontBBox;
    fontBBox = box;
}

void zorType3CharMetrics::setCharmetrics(const double* values)
{
    // A null pointer leaves the earlier values in place; otherwise six doubles must be readable.
    if (values)
        memcpy(charmetrics, values, sizeof charmetrics);
}
