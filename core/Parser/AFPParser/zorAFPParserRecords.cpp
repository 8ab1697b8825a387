/*
 * Implements construction, cleanup and bounded text copies for the parsers' records. A text chunk
 * makes its own copies of code points and text and frees them, while its font entity is merely
 * pointed to. The other records keep text in fixed arrays, so their copies are cut to fit and
 * zero-terminated.
 */
#include "zorAFPParserRecords.h"

#include <cstdio>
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
    // The length test comes before new[] and memcpy, where a negative number would turn into a
    // huge size.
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
    // strncpy adds no zero when it fills its limit, so the cleared ninth byte ends the name:
    // "ABCDEFGHIJ" is stored as "ABCDEFGH".
    std::memset(name, 0, sizeof name);
    if (text != nullptr)
        std::strncpy(name, text, sizeof name - 1);
}

void _zor_MDRRepeatingGroup::defValue()
{
    // Emptying a text resets only its first character. The bytes behind it are not cleared, so
    // read the arrays as zero-terminated text, not as whole blocks.
    referenceType = 0;
    referenceName[0] = '\0';
    objectClass = 0;
    objectIdentifier[0] = '\0';
    objectTypeName[0] = '\0';
    releaseLevel[0] = '\0';
    companyName[0] = '\0';
    gcsgid = cpgid = 0;
    localName[0] = '\0';
    codePageName[0] = '\0';
    encodingSchemeCodePage = encodingSchemeUserData = 0;
    fontFlags = fontTechnology = 0;
    verticalFontSize = horizontalScaleFactor = characterRotation = 0;
    encodingEnvironment = encodingIdentifier = 0;
}

void _zor_MDRRepeatingGroup::copyText(char* to, unsigned size, const char* text)
{
    std::snprintf(to, size, "%s", text != nullptr ? text : "");
}
