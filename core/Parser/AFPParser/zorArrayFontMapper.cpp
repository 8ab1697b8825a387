#include "zorArrayFontMapper.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "zorAFPFont.h"
#include "zorString.h"

namespace {

// The code page of every coded font of the built-in table.
const char* const kCodedFontCodePage = "T1DABASE";

typedef std::unordered_map<std::string, int> NameIndex;

// An index of the names of a table's rows.
template <class Row> NameIndex indexOf(const Row* rows, int count, const char* Row::*name)
{
    NameIndex m;
    m.reserve(count);
    for (int i = 0; i < count; ++i)
        m.emplace(rows[i].*name, i);
    return m;
}

const NameIndex& codedFontIndex()
{
    static const NameIndex index = indexOf(zorArrayFontMapper::aCODEDFontMap, zorArrayFontMapper::CODED_FONT_ROWS,
                                           &zorArrayFontMapper::CodedFontRow::codedFontName);
    return index;
}

const NameIndex& characterSetIndex()
{
    static const NameIndex index = indexOf(zorArrayFontMapper::aAFPFontMap, zorArrayFontMapper::AFP_FONT_ROWS,
                                           &zorArrayFontMapper::AFPFontRow::characterSetName);
    return index;
}

// The row of name, else of name with '?' in second place (the tables hold
// one row for all rotation families), else -1. Outline names ('Z' second)
// and the default name are taken as they are.
int find(const NameIndex& index, const char* name, bool defaultIgnoringCase)
{
    std::string key(name);
    auto hit = index.find(key);
    if (hit != index.end())
        return hit->second;
    bool isDefault = defaultIgnoringCase ? zorString::compare(name, "DEFAULT", true)
                                         : std::strcmp(name, "DEFAULT") == 0;
    if (key.size() < 2 || key[1] == 'z' || key[1] == 'Z' || isDefault)
        return -1;
    key[1] = '?';
    hit = index.find(key);
    return hit == index.end() ? -1 : hit->second;
}

// A character set the table has no row for, though its name says its
// typeface, style and size: "C", the rotation family, two characters of
// typeface and style ("H2" Helvetica, "N3" Times New Roman italic, "44"
// Courier bold), two of variant and the size in the last two ("00" 10
// points, a digit that many points, a letter from "A" on 11 points and up,
// then "0"). The row of the same typeface and style at 10 points, with the
// height of the name; -1 when the name is not of that form or the table
// has no such typeface.
int familyRow(const NameIndex& index, const char* name, int* height)
{
    if (name == nullptr || std::strlen(name) != 8 || (name[0] != 'C' && name[0] != 'c') || name[7] != '0')
        return -1;
    const char size = name[6];
    int points = 0;
    if (size == '0')
        points = 10;
    else if (size >= '1' && size <= '9')
        points = size - '0';
    else if (size >= 'A' && size <= 'Z')
        points = 10 + (size - 'A' + 1);
    else
        return -1;
    for (const char* variant : {static_cast<const char*>(nullptr), "00"}) {
        std::string key(name);
        if (variant != nullptr)
            key.replace(4, 2, variant);
        key.replace(6, 2, "00");
        int row = find(index, key.c_str(), false);
        if (row >= 0) {
            *height = points * 10;
            return row;
        }
    }
    return -1;
}

void copyName(char* out, const char* name)
{
    std::strncpy(out, name, zorArrayFontMapper::NAME_SIZE - 1);
    out[zorArrayFontMapper::NAME_SIZE - 1] = '\0';
}

// Family, style and size from the font's own name, the typeface defaulting
// to the AFP font name, then the table's row.
void complete(zorArrayFontMapper* mapper, zorAFPFont* font)
{
    zorAFPFont::fillAttrUsingName(font);
    if (font->getFontTypeFaceName() == nullptr || *font->getFontTypeFaceName() == '\0')
        font->setFontTypeFaceName(font->getAfpFontName());
    mapper->fillFont(font);
}

} // namespace

bool zorArrayFontMapper::isResidentFont(const char* name)
{
    if (name == nullptr)
        return false;
    if (strcasecmp(name, "T1V10500") == 0)
        return true;
    if (strncasecmp(name, "CZ", 2) != 0)
        return false;
    for (int row = 0; row < AFP_FONT_ROWS - 1; ++row)
        if (strcasecmp(aAFPFontMap[row].characterSetName, name) == 0)
            return true;
    return false;
}

zorArrayFontMapper::zorArrayFontMapper()
{
}

zorArrayFontMapper::~zorArrayFontMapper()
{
}

char* zorArrayFontMapper::getCharSetName(const char* codedFontName, char* out)
{
    if (out == nullptr)
        return nullptr;
    out[0] = '\0';
    if (codedFontName == nullptr)
        return out;
    int row = find(codedFontIndex(), codedFontName, true);
    if (row >= 0)
        copyName(out, aAFPFontMap[aCODEDFontMap[row].characterSetRow].characterSetName);
    return out;
}

char* zorArrayFontMapper::getCharSetName(int row, char* out)
{
    if (out == nullptr)
        return nullptr;
    out[0] = '\0';
    if (row >= 0 && row < AFP_FONT_ROWS)
        copyName(out, aAFPFontMap[row].characterSetName);
    return out;
}

int zorArrayFontMapper::getIndexOfCSFromAFPFonts(const char* characterSetName)
{
    int row = characterSetName ? find(characterSetIndex(), characterSetName, false) : -1;
    return row >= 0 ? row : AFP_FONT_ROWS - 1;
}

zorAFPFont* zorArrayFontMapper::fetchAfpFont(const char* codedFontName)
{
    if (codedFontName == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont(codedFontName);
    font->setName(codedFontName);
    font->setCodePageName(kCodedFontCodePage);
    char characterSet[NAME_SIZE];
    font->setCharacterSetName(getCharSetName(codedFontName, characterSet));
    setKeyName(codedFontName);
    complete(this, font);
    return font;
}

zorAFPFont* zorArrayFontMapper::fetchAfpFont(const char* characterSetName, const char* codePageName)
{
    if (characterSetName == nullptr)
        return nullptr;
    zorAFPFont* font = new zorAFPFont(characterSetName, codePageName);
    font->setName(characterSetName);
    setKeyName(characterSetName);
    complete(this, font);
    return font;
}

void zorArrayFontMapper::fillFont(zorAFPFont* font)
{
    if (font == nullptr)
        return;
    const char* name = font->getCharacterSetName();
    if (name == nullptr || *name == '\0')
        return;
    int height = 0;
    const int row = find(characterSetIndex(), name, false) < 0 ? familyRow(characterSetIndex(), name, &height) : -1;
    if (row >= 0) {
        // Its own typeface rather than the default row's.
        fillFont(font, row);
        font->setHeight(height);
        return;
    }
    fillFont(font, getIndexOfCSFromAFPFonts(name));
}

void zorArrayFontMapper::fillFont(zorAFPFont* font, int row)
{
    if (font == nullptr || row < 0 || row >= AFP_FONT_ROWS)
        return;
    const AFPFontRow& r = aAFPFontMap[row];
    const FontListRow& face = aFontList[r.typeFaceRow];
    font->setHeight(r.height);
    font->setStrikeOver(r.strikeOver != 0);
    font->setUnderline(r.underline != 0);
    font->setItalic(r.italic != 0);
    font->setStyle(r.familyName);
    font->setFontWeight(r.weight);
    font->setBold(r.weight);
    font->setLight(r.weight);
    font->setAfpFontName(face.typeFace);
    // Substitutes in order; a typeface without substitute adds none.
    for (const char* substitute : {face.firstSubstitute, face.secondSubstitute})
        if (*substitute != '\0')
            font->addAliasName(substitute, nullptr);
}
