/*
 * Sets up and tears down the plain records that describe fonts, their names, code pages and
 * character widths. The constructors put fields into a known empty state: empty names, null
 * pointers and, for some numbers, -1. The destructors carry the ownership rules: texts and arrays
 * are freed with delete[], owned objects with delete, and pointers that are merely referred to are
 * just cleared. Code that fills a record has to follow the same split, or memory is leaked or
 * freed twice.
 */
#include "zorFontRecords.h"

#include <cstring>

#include "ResFont.h"
#include "zorAliasFont.h"
#include "zorFontRepresentation.h"
#include "zorString.h"

// ------------------------------------------------------- _zorCharWidthArray

_zorCharWidthArray::_zorCharWidthArray()
{
    // The loop variable is a reference to the pointer, so the array itself is cleared, not a copy
    // of each entry.
    for (unsigned short*& w : widths)
        w = nullptr;
}

_zorCharWidthArray::~_zorCharWidthArray()
{
    for (unsigned short*& w : widths) {
        delete[] w;
        w = nullptr;
    }
}

void _zorCharWidthArray::setCharWidthArray(int index, const unsigned short* values)
{
    // There are four slots, 0 to 3; another index is ignored without an error.
    if (index < 0 || index > 3)
        return;
    delete[] widths[index];
    widths[index] = nullptr;
    // values must hold at least WIDTH_COUNT entries, as that many are copied whatever the caller
    // has. A null leaves the slot empty, which is how a table is removed.
    if (values != nullptr) {
        widths[index] = new unsigned short[WIDTH_COUNT];
        std::memcpy(widths[index], values, WIDTH_COUNT * sizeof(unsigned short));
    }
}

// ----------------------------------------------------- tagCHARSET_RENDERING

tagCHARSET_RENDERING::tagCHARSET_RENDERING()
    : mode(3), subMode(4)
{
    charSetName[0] = '\0';
}

tagCHARSET_RENDERING::~tagCHARSET_RENDERING()
{
}

// --------------------------------------------------------- tagFOCA_FONTNAME

tagFOCA_FONTNAME::tagFOCA_FONTNAME()
    : aliasList(nullptr)
{
    // Only the terminator is written, so the name reads as empty; the rest of the array is not
    // set.
    logicalName[0] = '\0';
    fontName[0] = '\0';
}

tagFOCA_FONTNAME::~tagFOCA_FONTNAME()
{
    // The alias list belongs to the record, so a list stored here must not be deleted elsewhere or
    // shared with a second record.
    delete aliasList;
    aliasList = nullptr;
}

// ---------------------------------------------------------- tagAFP_FONTNAME

tagAFP_FONTNAME::tagAFP_FONTNAME()
    : key(nullptr), typeFace(nullptr), size(0.0f), weight(0), italic(false), outline(false)
{
    codedFontName[0] = '\0';
    charSetName[0] = '\0';
    codePageName[0] = '\0';
}

tagAFP_FONTNAME::~tagAFP_FONTNAME()
{
    // key and typeFace must be new[] texts owned by this record; the other names are arrays inside
    // it and need no release.
    delete[] key;
    key = nullptr;
    delete[] typeFace;
    typeFace = nullptr;
}

// -------------------------------------------------------- tagInputFontAlias

tagInputFontAlias::tagInputFontAlias()
    : aliasList(nullptr)
{
    fontName[0] = '\0';
}

tagInputFontAlias::~tagInputFontAlias()
{
    delete aliasList;
    aliasList = nullptr;
}

// ---------------------------------------------------------------- tagGCSGID

tagGCSGID::tagGCSGID()
    : gcsgid(255), cpgid(255)
{
    charSetName[0] = '\0';
}

tagGCSGID::~tagGCSGID()
{
}

// ------------------------------------------- tagZOR_PHYSICAL_FONT_FILE_NAME

tagZOR_PHYSICAL_FONT_FILE_NAME::tagZOR_PHYSICAL_FONT_FILE_NAME()
    : size(0.0f),
      codedFontName(nullptr),
      charSetName(nullptr),
      codePageName(nullptr),
      codePage(nullptr),
      codedFontPhysicalName(nullptr),
      charSetPhysicalName(nullptr),
      codePagePhysicalName(nullptr),
      flag(false),
      mappingKind(0),
      baseFont(nullptr),
      resFont(nullptr)
{
}

tagZOR_PHYSICAL_FONT_FILE_NAME::~tagZOR_PHYSICAL_FONT_FILE_NAME()
{
    // Holds the addresses of the fields, so the loop can free each text and also null the field
    // itself. All six must be separate new[] texts or null.
    char** texts[] = {&codedFontName, &charSetName, &codePageName,
                      &codedFontPhysicalName, &charSetPhysicalName, &codePagePhysicalName};
    for (char** text : texts) {
        delete[] *text;
        *text = nullptr;
    }
    // The record owns resFont alone among its objects; codePage and baseFont are only referred to,
    // so they are cleared and their owners delete them.
    delete resFont;
    resFont = nullptr;
    codePage = nullptr;
    baseFont = nullptr;
}

// ----------------------------------------------------- tagCODEPAGE_USEDCHAR

tagCODEPAGE_USEDCHAR::tagCODEPAGE_USEDCHAR()
    : subsetId(-1),
      firstUsedChar(-1),
      lastUsedChar(-1),
      fontRep(nullptr),
      usedCharCount(0),
      unicodes(nullptr),
      bold(0),
      italic(0),
      light(0),
      fontKind(0),
      widths(nullptr),
      widthCount(0),
      embeddingMode(3),
      fontOrigin(4),
      encoding(nullptr)
{
    codePageName[0] = '\0';
    std::memset(afpCodePoint, 0, sizeof afpCodePoint);
    for (int i = 0; i < CODE_POINT_COUNT; ++i) {
        // The per-character tables run in step: index i means the same code point in each. usage
        // starts at -1, unlike afpCodePoint, which starts at 0.
        usage[i] = -1;
        gcgidName[i] = nullptr;
        charMetrics[i] = nullptr;
    }
    usedFontName[0] = '\0';
    fontFileName[0] = '\0';
}

tagCODEPAGE_USEDCHAR::~tagCODEPAGE_USEDCHAR()
{
    for (int i = 0; i < CODE_POINT_COUNT; ++i) {
        // Each character name is a text of its own and is freed here, while the metrics belong to
        // someone else and are only let go.
        delete[] gcgidName[i];
        gcgidName[i] = nullptr;
        charMetrics[i] = nullptr;
    }
    // Only a kind-4 representation belongs to the record; the others are
    // referred to, and their owner deletes them.
    if (fontKind == 4)
        delete fontRep;
    // fontKind is read at destruction, so it has to match fontRep until then: a shared
    // representation marked as kind 4 would be deleted here and again by its owner.
    fontRep = nullptr;
    delete[] unicodes;
    unicodes = nullptr;
    delete[] widths;
    widths = nullptr;
    // A single object, hence plain delete, unlike the two arrays above it.
    delete encoding;
    encoding = nullptr;
}

// --------------------------------------------------------- tagGCGID2UNICODE

tagGCGID2UNICODE::tagGCGID2UNICODE()
    : gcgidName(nullptr), unicode(-1)
{
}

tagGCGID2UNICODE::~tagGCGID2UNICODE()
{
    // The name must come from new[] or be null; a literal stored here would break the release.
    delete[] gcgidName;
    gcgidName = nullptr;
}
