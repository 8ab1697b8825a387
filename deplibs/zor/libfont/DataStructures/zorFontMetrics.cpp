/*
 * Keeps a font's characters and glyphs in two owned arrays and finds characters by identifier or
 * glyph index. Characters only borrow their glyph, so replacing the glyph array also repoints
 * them. Lookup by identifier scans the array while identifiers are still changing and builds an
 * index once two lookups in a row see the same change count. The methods here that replace the
 * character array or set its count drop that index first. The AFP classes add values that start as
 * unset markers and a sequence of up to four orientations.
 */
#include "zorFontMetrics.h"

#include <cstring>
#include <strings.h>
#include <unordered_set>

#include "zorUtils.h"

zorMetrics::~zorMetrics() = default;

// ---------------------------------------------------------------------------
// zorFontGlyph

zorFontGlyph::zorFontGlyph() : name(nullptr), width(0), height(0), dataLen(0), data(nullptr) {}

zorFontGlyph::~zorFontGlyph()
{
    delete[] name;
    delete[] data;
}

void zorFontGlyph::setName(const char* text)
{
    name = zorUtils::copyText(name, text);
}

void zorFontGlyph::setData(const unsigned char* bytes, int32_t len)
{
    unsigned char* copy = nullptr;
    if (bytes) {
        // A length of 0 or less still gets a one-byte buffer, so data is non-null whenever bytes
        // were given.
        copy = new unsigned char[len > 0 ? len : 1];
        if (len > 0)
            memcpy(copy, bytes, len);
        dataLen = len;
    }
    // Freed only after the copy is made, so bytes may point into the buffer held until now.
    delete[] data;
    data = copy;
}

// ---------------------------------------------------------------------------
// zorCharMetrics, zorAFPCharMetrics

zorCharMetrics::zorCharMetrics()
    : id(nullptr), aliasId(nullptr), glyphIndex(-1), fontGlyph(nullptr), bmpIndex(-1)
{
}

zorCharMetrics::~zorCharMetrics()
{
    // The glyph is not deleted here: it is borrowed from the glyph array of the font metrics.
    delete[] id;
    delete[] aliasId;
}

// One counter serves the characters of all fonts, so an identifier set in one font also makes the
// index of another out of date. That costs a rebuild but never gives a stale answer.
uint64_t zorCharMetrics::idChanges = 0;

void zorCharMetrics::setId(const char* text)
{
    id = zorUtils::copyText(id, text);
    ++idChanges;
}

void zorCharMetrics::setAliasId(const char* text)
{
    aliasId = zorUtils::copyText(aliasId, text);
}

zorAFPCharMetrics::zorAFPCharMetrics()
    : width(ZOR_FONTLIB_UNSET_UNSIGNED), ascender(ZOR_FONTLIB_UNSET_SIGNED),
      descender(ZOR_FONTLIB_UNSET_SIGNED), aSpace(ZOR_FONTLIB_UNSET_SIGNED),
      bSpace(ZOR_FONTLIB_UNSET_UNSIGNED), cSpace(ZOR_FONTLIB_UNSET_SIGNED),
      baselineOffset(ZOR_FONTLIB_UNSET_SIGNED), psName(nullptr)
{
}

zorAFPCharMetrics::~zorAFPCharMetrics()
{
    delete[] psName;
}

void zorAFPCharMetrics::setId(int orientation, const char* text)
{
    // Orientation 0 decides the identifier, even when it passes null. Another orientation only
    // fills an identifier that is still missing, and orientation 0 replaces it if it comes later.
    if (orientation == ZOR_FONTLIB_ORN_0 || (getId() == nullptr && text != nullptr))
        setId(text);
}

void zorAFPCharMetrics::setPSName(const char* text)
{
    psName = zorUtils::copyText(psName, text);
}

// ---------------------------------------------------------------------------
// zorFontMetrics

zorFontMetrics::zorFontMetrics()
    : maximumXBoundary(0), maximumYBoundary(0), minimumXBoundary(0), minimumYBoundary(0),
      capHeight(ZOR_FONTLIB_UNSET_SIGNED), xHeight(ZOR_FONTLIB_UNSET_SIGNED),
      underscoreWidth(ZOR_FONTLIB_UNSET_SIGNED), underscorePosition(ZOR_FONTLIB_UNSET_SIGNED),
      charMetricsArr(nullptr), charMetricsCount(0), fontGlyphArr(nullptr), fontGlyphCount(0),
      characterIncrement(ZOR_FONTLIB_UNSET_UNSIGNED), uniformCharIncrement(false), kern(false),
      charIndexOk(false), charIndexFolded(false), indexedChanges(0), lookupChanges(0)
{
}

zorFontMetrics::~zorFontMetrics()
{
    // The characters go first, so the glyph step finds no character array and has nothing to
    // repoint.
    deleteCharMetricArr();
    deleteFontGlyphArr();
}

namespace {

// Deletes the non-null elements and the array; the count becomes 0. An
// array is freed whenever one is held, also with a count of 0, so none leaks.
template <class T> void deleteOwned(T**& array, int32_t& count)
{
    if (!array)
        return;
    for (int32_t i = 0; i < count; ++i) {
        delete array[i];
        array[i] = nullptr;
    }
    delete[] array;
    array = nullptr;
    count = 0;
}

template <class T> void replaceOwned(T**& array, int32_t& count, T** value, int32_t n)
{
    // Handing in the array already held only changes the count; deleting first would leave the
    // caller's array freed.
    if (value && value == array) {
        count = n;
        return;
    }
    // With a null value the array stays null and the count 0, whatever n says.
    deleteOwned(array, count);
    if (value) {
        array = value;
        count = n;
    }
}

} // namespace

void zorFontMetrics::deleteCharMetricArr()
{
    // The index stores positions in this array, so it must not outlive it.
    dropCharIndex();
    deleteOwned(charMetricsArr, charMetricsCount);
}

void zorFontMetrics::deleteFontGlyphArr()
{
    // Goes through the setter so that characters still borrowing a glyph are set to null.
    setFontGlyphArr(nullptr, 0);
}

void zorFontMetrics::setCharMetricsArr(zorCharMetrics** array, int32_t count)
{
    dropCharIndex();
    replaceOwned(charMetricsArr, charMetricsCount, array, count);
}

void zorFontMetrics::setCharMetricsCount(int32_t n)
{
    // Scans and deletion walk as far as this count, so n must not exceed the elements the array
    // really has.
    dropCharIndex();
    charMetricsCount = n;
}

void zorFontMetrics::setFontGlyphArr(zorFontGlyph** array, int32_t count)
{
    // Characters borrow their glyph from this array: one that holds a glyph
    // about to be deleted takes the glyph at its index in the new array (or
    // none), so no character is left pointing at freed memory (a font whose
    // pattern map comes again after its index).
    std::unordered_set<const zorFontGlyph*> leaving;
    // The old glyphs are noted before they are deleted. Afterwards their addresses serve only for
    // comparison and are not followed.
    if (fontGlyphArr && array != fontGlyphArr && charMetricsArr)
        for (int32_t i = 0; i < fontGlyphCount; ++i)
            if (fontGlyphArr[i])
                leaving.insert(fontGlyphArr[i]);
    replaceOwned(fontGlyphArr, fontGlyphCount, array, count);
    if (leaving.empty())
        return;
    for (int32_t i = 0; i < charMetricsCount; ++i) {
        zorCharMetrics* c = charMetricsArr[i];
        // A character with glyph index 5 gets null when the new array has three glyphs, as does
        // one whose index is still -1.
        if (c && leaving.count(c->getFontGlyph()))
            c->setFontGlyph(getFontGlyph(c->getGlyphIndex()));
    }
}

void zorFontMetrics::dropCharIndex()
{
    charIndex.clear();
    charIndexOk = false;
}

namespace {
// Identifiers are ASCII once read; case is folded to upper case.
std::string foldedId(const char* id)
{
    std::string s = id;
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}
} // namespace

zorCharMetrics* zorFontMetrics::getCharMetrics(const char* text, bool ignoreCase)
{
    if (!text || !charMetricsArr || charMetricsCount <= 0)
        return nullptr;
    const uint64_t changes = zorCharMetrics::getIdChanges();
    // An index fits only one case mode, because its keys are stored folded or unfolded; asking in
    // the other mode drops it.
    if (charIndexOk && (changes != indexedChanges || charIndexFolded != ignoreCase))
        dropCharIndex();
    if (!charIndexOk) {
        // With 12 identifiers set, the first lookup sees 12 against 0, scans and remembers 12. The
        // second sees 12 again and builds the index. One more setId makes it 13, and the next
        // lookup scans again.
        const bool steady = changes == lookupChanges;
        lookupChanges = changes;
        if (!steady) {
            // Identifiers are still being set: one scan costs less than an index.
            for (int32_t i = 0; i < charMetricsCount; ++i) {
                zorCharMetrics* c = charMetricsArr[i];
                if (c && c->getId() && (ignoreCase ? strcasecmp(c->getId(), text) : strcmp(c->getId(), text)) == 0)
                    return c;
            }
            return nullptr;
        }
        charIndex.reserve(charMetricsCount);
        for (int32_t i = 0; i < charMetricsCount; ++i) {
            const zorCharMetrics* c = charMetricsArr[i];
            // The first holder stays.
            if (c && c->getId())
                charIndex.emplace(ignoreCase ? foldedId(c->getId()) : std::string(c->getId()), i);
        }
        charIndexOk = true;
        charIndexFolded = ignoreCase;
        indexedChanges = changes;
    }
    // The text is folded the same way as the keys, so "sa01" finds "SA01" when case is ignored.
    auto it = charIndex.find(ignoreCase ? foldedId(text) : std::string(text));
    if (it == charIndex.end())
        return nullptr;
    return charMetricsArr[it->second];
}

zorCharMetrics* zorFontMetrics::getCharMetrics(int32_t glyphIndex) const
{
    // Refusing negative values keeps characters that have no glyph yet, whose index is -1, from
    // matching.
    if (glyphIndex < 0 || !charMetricsArr || charMetricsCount <= 0)
        return nullptr;
    for (int32_t i = 0; i < charMetricsCount; ++i) {
        if (charMetricsArr[i] && charMetricsArr[i]->getGlyphIndex() == glyphIndex)
            return charMetricsArr[i];
    }
    return nullptr;
}

zorFontGlyph* zorFontMetrics::getFontGlyph(int32_t index) const
{
    if (!fontGlyphArr || index < 0 || index >= fontGlyphCount)
        return nullptr;
    return fontGlyphArr[index];
}

// ---------------------------------------------------------------------------
// zorAFPFontMetrics

zorAFPFontMetrics::zorAFPFontMetrics()
    : orientationCount(0),
      ornSequence{ZOR_FONTLIB_ORN_NONE, ZOR_FONTLIB_ORN_NONE, ZOR_FONTLIB_ORN_NONE, ZOR_FONTLIB_ORN_NONE},
      maxAscender(ZOR_FONTLIB_UNSET_SIGNED), maxDescender(ZOR_FONTLIB_UNSET_SIGNED),
      maxCharInc(ZOR_FONTLIB_UNSET_UNSIGNED), spaceCharacterIncrement(0),
      aSpace(ZOR_FONTLIB_UNSET_SIGNED), uniformASpace(false)
{
}

zorAFPFontMetrics::~zorAFPFontMetrics() = default;

void zorAFPFontMetrics::addOrnSequence(ZOR_FONTLIB_ORIENTATION orientation)
{
    // There are four slots, 0 to 3; a fifth orientation is dropped silently.
    if (orientationCount >= 0 && orientationCount <= 3)
        ornSequence[orientationCount++] = orientation;
}

bool zorAFPFontMetrics::isOrnExists(int orientation) const
{
    // All four slots are compared, not just the filled ones, so ZOR_FONTLIB_ORN_NONE counts as
    // present while a slot is unused.
    for (ZOR_FONTLIB_ORIENTATION o : ornSequence) {
        if (o == orientation)
            return true;
    }
    return false;
}
