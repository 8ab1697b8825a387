/*
 * Stores the font-wide values of a font, answers width lookups, and ties header, glyphs and
 * encoding tables to one owner. Both classes start through initInstance, which nulls the owned
 * pointers so that the setters and destructors can work on them. A width request goes to
 * getWidthExcept, which picks direct indexing or a binary search by font type, so the type and the
 * layout of the width array must be set to match. The encoding calls of the font pass through to
 * its collection, including that collection's one cursor.
 */
#include "FontResource.h"

#include "EncodingTableResource.h"
#include "GlyphCollection.h"
#include "ipsText.h"
#include "zorUtils.h"

namespace de {
namespace tovi {
namespace ips {

// ---------------------------------------------------------------------------
// FontHeader
// ---------------------------------------------------------------------------

FontHeader::FontHeader()
{
    initInstance();
}

FontHeader::~FontHeader()
{
    deleteWidthExcept();
    delete name;
    delete aliasName;
    delete fontTypeFaceName;
    delete spaceCharId;
    delete defCharId;
    delete brkCharId;
}

void FontHeader::initInstance()
{
    // The owned pointers are overwritten without being freed, so this may run only on a new
    // object, as the constructor does; on a header in use it would leak the texts and the width
    // array.
    name = nullptr;
    aliasName = nullptr;
    fontType = FONT_TYPE_UNDETERMINED;
    fgid = 0;
    fontTypeFaceName = nullptr;
    height = 0;
    width = 0;
    italic = false;
    bold = false;
    light = false;
    underLine = false;
    hollow = false;
    strikeOver = false;
    uniformCharIncrement = false;
    shapeResolution = 0;
    metricResolution = 0;
    spaceCharId = nullptr;
    defCharId = nullptr;
    brkCharId = nullptr;
    figureSpaceIncrement = 0;
    micrPrint = false;
    extensionFont = false;
    kerning = false;
    uniformASpace = false;
    uniformBaselineOffset = false;
    strikeOverChar = 0;
    charRotation = 0;
    // A fresh RotationMetric holds METRIC_NOT_SET in its four slots, not 0, so a metric that was
    // never set can be told from a real zero.
    maxAscender = RotationMetric();
    maxDescender = RotationMetric();
    maxCharInc = RotationMetric();
    avgWidth = 0;
    maximumXBoundary = 0;
    maximumYBoundary = 0;
    minimumXBoundary = 0;
    minimumYBoundary = 0;
    capHeight = RotationMetric();
    xHeight = RotationMetric();
    underscoreWidth = RotationMetric();
    underscorePosition = RotationMetric();
    intLeading = 0;
    extLeading = 0;
    widthExcept = nullptr;
    widthExceptCount = 0;
    widthArrayExists = false;
    described = false;
}

void FontHeader::setName(const char* text) { name = zorUtils::copyText(name, text); }
char* FontHeader::getName() const { return textOf(name); }
void FontHeader::setAliasName(const char* text) { aliasName = zorUtils::copyText(aliasName, text); }
char* FontHeader::getAliasName() const { return textOf(aliasName); }
void FontHeader::setFontTypeFaceName(const char* text)
{
    fontTypeFaceName = zorUtils::copyText(fontTypeFaceName, text);
}
char* FontHeader::getFontTypeFaceName() const { return textOf(fontTypeFaceName); }
void FontHeader::setSpaceCharId(const char* text) { spaceCharId = zorUtils::copyText(spaceCharId, text); }
char* FontHeader::getSpaceCharId() const { return textOf(spaceCharId); }
void FontHeader::setDefCharId(const char* text) { defCharId = zorUtils::copyText(defCharId, text); }
char* FontHeader::getDefCharId() const { return textOf(defCharId); }
void FontHeader::setBrkCharId(const char* text) { brkCharId = zorUtils::copyText(brkCharId, text); }
char* FontHeader::getBrkCharId() const { return textOf(brkCharId); }

void FontHeader::setWidthExcept(_WidthExcept** entries, int count)
{
    // Handing in the held array again only changes the count.
    if (entries != widthExcept)
        deleteWidthExcept();
    // Stored only after the old array is gone, because deleteWidthExcept works on the held pointer
    // and count and resets both.
    widthExcept = entries;
    widthExceptCount = count;
}

void FontHeader::deleteWidthExcept()
{
    // The array goes also when its count is 0 or below, so an empty array
    // handed to the header is not lost.
    if (widthExcept == nullptr)
        return;
    // The count drives this loop, so it must not exceed the real number of entries. Null entries,
    // as the arrays of simple fonts may have, are harmless to delete.
    for (int i = 0; i < widthExceptCount; ++i)
        delete widthExcept[i];
    delete[] widthExcept;
    widthExcept = nullptr;
    widthExceptCount = 0;
}

double FontHeader::getWidthExcept(int id) const
{
    // The array carries no mark of its own layout; the font type alone says whether id is an index
    // or a value to find among ranges. Types outside these three cases give 0.0 even when an array
    // is held.
    switch (fontType) {
    case FONT_TYPE_TYPE1:
    case FONT_TYPE_TRUETYPE:
        return getWidthExceptAt(id);
    case FONT_TYPE_CID:
        return getWidthExceptByBSearch(id);
    default:
        return 0.0;
    }
}

double FontHeader::getWidthExceptAt(int id) const
{
    if (widthExcept == nullptr || id < 0 || id >= widthExceptCount)
        return 0.0;
    const _WidthExcept* entry = widthExcept[id];
    // The two results differ on purpose: in an array of 256 entries, code 65 with a null entry
    // gives -1.0, while code 256 lies outside and gives 0.0. The first and last of the entry are
    // not consulted here.
    return entry != nullptr ? entry->width : -1.0;
}

double FontHeader::getWidthExceptByBSearch(int id) const
{
    if (widthExcept == nullptr || widthExceptCount <= 0 || widthExcept[0] == nullptr)
        return 0.0;
    // Codes and CIDs compare as unsigned 32-bit numbers.
    const uint32_t key = static_cast<uint32_t>(id);
    // Establishes what the search needs: entry lo starts at or below the key. A key below the
    // first range has no such entry.
    if (key < widthExcept[0]->first)
        return 0.0;
    int lo = 0;
    int hi = widthExceptCount;
    // Throughout the loop, entry lo starts at or below the key, and hi is either the count or an
    // entry that starts above it. The loop ends when they are neighbours, so lo is the last range
    // that can contain the key. This holds only for entries sorted by first.
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        const _WidthExcept* entry = widthExcept[mid];
        if (entry == nullptr) // not a valid range array: no width rather than a fault
            return 0.0;
        if (entry->first > key)
            hi = mid;
        else
            lo = mid;
    }
    // The search looked at range starts only, so the end is tested here. With ranges 1-10, 20-30
    // and 40-50, key 25 ends at lo 1 and gets that width, since 25 <= 30; key 15 ends at lo 0 and
    // gets 0.0, since 15 > 10.
    return key <= widthExcept[lo]->last ? widthExcept[lo]->width : 0.0;
}

// ---------------------------------------------------------------------------
// FontResource
// ---------------------------------------------------------------------------

FontResource::FontResource()
{
    initInstance();
}

FontResource::~FontResource()
{
    delete header;
    delete glyphCollection;
    delete encodingCollection;
}

void FontResource::initInstance()
{
    header = nullptr;
    glyphCollection = nullptr;
    encodingCollection = nullptr;
}

void FontResource::setHeader(FontHeader* h)
{
    zorUtils::takeOver(header, h);
}

void FontResource::setGlyphCollection(GlyphCollection* c)
{
    zorUtils::takeOver(glyphCollection, c);
}

void FontResource::setEncodingCollection(EncodingCollection* c)
{
    zorUtils::takeOver(encodingCollection, c);
}

void FontResource::addEncodingTableResource(EncodingTableResource* table)
{
    // Tested before the collection is created, so that a null table does not leave an empty
    // collection behind.
    if (table == nullptr)
        return;
    if (encodingCollection == nullptr)
        encodingCollection = new EncodingCollection();
    encodingCollection->addEncodingTableResource(table);
}

EncodingTableResource* FontResource::getFirstEncodingTableResource()
{
    return encodingCollection != nullptr ? encodingCollection->getFirstEncodingTableResource()
                                         : nullptr;
}

EncodingTableResource* FontResource::getNextEncodingTableResource()
{
    return encodingCollection != nullptr ? encodingCollection->getNextEncodingTableResource()
                                         : nullptr;
}

} // namespace ips
} // namespace tovi
} // namespace de
