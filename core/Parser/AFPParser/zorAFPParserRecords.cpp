#include "zorAFPParserRecords.h"

#include <cstring>
#include "zorUtils.h"

_vmr_text_chunk::_vmr_text_chunk(const unsigned char* aCodePoints, int length, const char* aText,
                                 int aTextLength, int subsetId, _cid_font_entity* entity)
    : codePoints(nullptr),
      codePointsLength(0),
      text(nullptr),
      textLength(0),
      fontEntity(entity),
      fontSubsetId(subsetId)
{
    if (aCodePoints != nullptr && length > 0) {
        codePoints = new unsigned char[length];
        std::memcpy(codePoints, aCodePoints, length);
        codePointsLength = length;
    }
    if (aText != nullptr && aTextLength > 0) {
        text = zorUtils::newText(aText, static_cast<size_t>(aTextLength));
        textLength = aTextLength;
    }
}

_vmr_text_chunk::~_vmr_text_chunk()
{
    delete[] codePoints;
    codePoints = nullptr;
    delete[] text;
    text = nullptr;
    fontEntity = nullptr;
}

_zorResourceObjectInclude::_zorResourceObjectInclude()
    : objectType(0), xOrigin(0), yOrigin(0), orientation(0)
{
    std::memset(name, 0, sizeof name);
}

_zorResourceObjectInclude::~_zorResourceObjectInclude()
{
    name[0] = '\0';
}

void _zorResourceObjectInclude::setName(const char* text)
{
    std::memset(name, 0, sizeof name);
    if (text != nullptr)
        std::strncpy(name, text, sizeof name - 1);
}
