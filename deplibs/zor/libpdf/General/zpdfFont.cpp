// Fonts: the 52 predefined fonts, external Type 1 fonts found by name, fonts
// handed over in memory or as a file, Type 3 fonts of glyph procedures, and
// the metrics that text layout asks for.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zpdfFontData.h"
#include "zpdfPrivate.h"

namespace {

// Keeps a document's fonts as records in the table doc->fonts and makes one of them the current
// font, whose widths then measure text. Each setter first looks for a record with the same lookup
// name and encoding. If there is none, it fills the slot at fontCount and counts that slot only
// once the record is complete. Embedded programs live apart in doc->externalFonts, so several
// fonts can point to one program through descriptor->extFont. The field kind steers later work: 0,
// 1 and 3 take built-in metrics, 2, 4 and 5 carry a width row of their own, and 6 is shown by
// glyph id.
const char* const encodingNames[4] = {"WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding",
                                      "StandardEncoding"};

// The index in encodingNames is the encoding code kept in a font record. A null or unknown name
// gives -1, and each caller chooses its own substitute. The order of the names matters:
// zpdf_stringWidth uses code 0 without translation and reads table code - 1 for the others, so
// StandardEncoding (3) uses table 2.
int encodingCodeOf(const char* name)
{
    for (int i = 0; name != nullptr && i < 4; ++i)
        if (std::strcmp(name, encodingNames[i]) == 0)
            return i;
    return -1;
}

bool sameText(const char* a, const char* b)
{
    // Two nulls count as equal, so a font set without an encoding is found again by a call that
    // also gives none. One null against a text is a difference.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// 0 the same font (index), 1 another font of that name (its index in
// sameName), 2 a new name; index is then the next free slot.
int findFont(_zpdf_doc* doc, const char* name, const char* encoding, int* index, int* sameName)
{
    // Starts as "new name" and is lowered when a font with that name turns up, but the scan goes
    // on, since an exact match may still follow. With records A/WinAnsiEncoding and
    // A/MacRomanEncoding, asking for A/MacRomanEncoding passes the first, noting sameName 0, and
    // returns 0 with index 1.
    int result = 2;
    *sameName = -1;
    for (int i = 0; i < doc->fontCount; ++i) {
        if (!sameText(doc->fonts[i].lookupName, name))
            continue;
        if (sameText(doc->fonts[i].encodingName, encoding)) {
            *index = i;
            return 0;
        }
        // Only the first font of that name is noted, so sameName stays on the oldest record when
        // several encodings of it exist.
        if (result == 2) {
            *sameName = i;
            result = 1;
        }
    }
    *index = doc->fontCount;
    return result;
}

// A free font record at fontCount, the table grown to it; false when full.
bool roomForFont(_zpdf_doc* doc)
{
    // The report has the positive level 1, so zpdf_Error does not mark the document failed. The
    // setters pass this case on as result 1, apart from the -1 of other failures.
    if (doc->fontCount >= doc->maxFonts) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Too many fonts in this PDF: %d. Increase limit by zpdf_open()",
                   doc->fontCount);
        return false;
    }
    void* fonts = doc->fonts;
    if (!zpdfGrowTable(&fonts, &doc->fontCapacity, doc->fontCount, doc->maxFonts, sizeof(_zpdf_font), 8))
        return false;
    // Growing may move the table, so a _zpdf_font pointer taken before this call must be taken
    // again afterwards. Indexes such as currentFont stay valid.
    doc->fonts = static_cast<_zpdf_font*>(fonts);
    _zpdf_font* font = &doc->fonts[doc->fontCount];
    // The slot may hold leftovers of an attempt that was given up, so it is cleared each time. The
    // fields where 0 has a meaning of its own, such as kind and encodingCode, then get -1 for "not
    // set".
    std::memset(font, 0, sizeof *font);
    font->fontIndex = -1;
    font->encodingCode = -1;
    font->kind = -1;
    font->firstChar = -1;
    font->lastChar = -1;
    return true;
}

// The record comes zeroed, so its text pointers can be freed at any moment. _zpdf_malloc_check
// only reports a null through the global handler and returns, which is why each caller still has
// to test the result.
_zpdf_font_desc* newDescriptor()
{
    _zpdf_font_desc* d = static_cast<_zpdf_font_desc*>(std::calloc(1, sizeof(_zpdf_font_desc)));
    _zpdf_malloc_check(d);
    return d;
}

// A descriptor from the built-in metrics of a predefined font.
_zpdf_font_desc* predefinedDescriptor(int index, const char* fontName)
{
    // The texts are copied because freeDescriptor frees them, while the metrics table has to stay
    // untouched. An empty style in the table becomes a null pointer instead of an empty text.
    _zpdf_font_desc* d = newDescriptor();
    if (d == nullptr)
        return nullptr;
    const zpdfFontMetrics& m = zpdf_fontMetrics[index];
    d->ascent = m.ascent;
    d->capHeight = m.capHeight;
    d->descent = m.descent;
    d->flags = m.flags;
    for (int i = 0; i < 4; ++i)
        d->bbox[i] = m.bbox[i];
    d->fontName = zpdfCopy(fontName);
    d->italicAngle = m.italicAngle;
    d->stemV = m.stemV;
    d->stemH = m.stemH;
    d->xHeight = m.xHeight;
    d->missingWidth = m.missingWidth;
    d->leading = m.leading;
    d->maxWidth = m.maxWidth;
    d->avgWidth = m.avgWidth;
    d->style = m.style[0] != '\0' ? zpdfCopy(m.style) : nullptr;
    return d;
}

// The structure copy takes over the numbers and also the extFont pointer, so the copy refers to
// the same program as its source. A caller that wants another program, or none, must set extFont
// afterwards.
_zpdf_font_desc* copyDescriptor(const _zpdf_font_desc* from, const char* fallbackName)
{
    _zpdf_font_desc* d = newDescriptor();
    if (d == nullptr)
        return nullptr;
    *d = *from;
    // The object number and state belong to the source's own object, so the copy starts without
    // them. The two texts are duplicated, because with shared pointers freeing both descriptors
    // would free the same memory twice.
    d->objectNumber = 0;
    d->state = 0;
    d->fontName = zpdfCopy(from->fontName != nullptr ? from->fontName : fallbackName);
    d->style = zpdfCopy(from->style);
    return d;
}

// The program in extFont is left alone: it belongs to doc->externalFonts and may serve other
// fonts.
void freeDescriptor(_zpdf_font_desc* d)
{
    if (d == nullptr)
        return;
    std::free(d->fontName);
    std::free(d->style);
    std::free(d);
}

void freeGlyphList(_zpdf_glyph_list* g)
{
    if (g == nullptr)
        return;
    std::free(g->glyphs);
    std::free(g->widths);
    std::free(g->unicodes);
    std::free(g);
}

// A copy of the glyphs with their widths and Unicode values; null when
// memory runs out.
_zpdf_glyph_list* copyGlyphList(int count, const uint16_t* glyphs, const uint16_t* widths, const int32_t* unicodes)
{
    _zpdf_glyph_list* g = static_cast<_zpdf_glyph_list*>(std::calloc(1, sizeof(_zpdf_glyph_list)));
    _zpdf_malloc_check(g);
    if (g == nullptr)
        return nullptr;
    // At least one element is allocated, since malloc(0) may return null and an empty list would
    // then look like a lack of memory.
    const size_t n = count > 0 ? static_cast<size_t>(count) : 1;
    g->glyphs = static_cast<uint16_t*>(std::malloc(n * sizeof(uint16_t)));
    g->widths = static_cast<uint16_t*>(std::malloc(n * sizeof(uint16_t)));
    g->unicodes = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    _zpdf_malloc_check(g->glyphs);
    _zpdf_malloc_check(g->widths);
    _zpdf_malloc_check(g->unicodes);
    // The list was zeroed when it was made, so freeGlyphList can take it with one, two or all
    // three of its arrays missing.
    if (g->glyphs == nullptr || g->widths == nullptr || g->unicodes == nullptr) {
        freeGlyphList(g);
        return nullptr;
    }
    if (count > 0) {
        std::memcpy(g->glyphs, glyphs, static_cast<size_t>(count) * sizeof(uint16_t));
        std::memcpy(g->widths, widths, static_cast<size_t>(count) * sizeof(uint16_t));
        std::memcpy(g->unicodes, unicodes, static_cast<size_t>(count) * sizeof(int32_t));
    }
    g->count = count;
    return g;
}

// The width of a glyph of a font shown by glyph id; 0 for one not listed.
int glyphWidth(const _zpdf_glyph_list* g, int glyph)
{
    // A binary search, so the glyph ids must be in ascending order; nothing here sorts them. With
    // ids 3, 10, 36 and glyph 36, the middle is first index 1 (10, too small), low becomes 2, and
    // index 2 matches. A null list gives high = -1 and the loop is skipped.
    int low = 0, high = g != nullptr ? g->count - 1 : -1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (g->glyphs[middle] == glyph)
            return g->widths[middle];
        if (g->glyphs[middle] < glyph)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

// The program of a TrueType (1), other (2) or compact (4 a simple font's,
// 5 a CID-keyed one) font kept in memory for the record; PDF/A files learn
// the notices of the TrueType ones for the font's metadata.
bool holdProgram(_zpdf_doc* doc, _zpdf_ext_font* record, int type, const unsigned char* program,
                 int64_t programLength)
{
    // The stream belongs to the record, which the document owns, so freeExtFont closes it even
    // after a failure here. The caller keeps its own buffer and may free it after the call.
    record->program = zpdf_openMemoryStream();
    // The length is tested before it is narrowed to 32 bits; a program of 2 GiB or more is refused
    // instead of being written with a wrapped length.
    const bool ok = record->program != nullptr && programLength < INT32_MAX &&
                    zpdf_writeMemoryStream(record->program, program, static_cast<int32_t>(programLength)) == 0;
    record->length = record->length1 = programLength;
    record->kind = type;
    if (ok && doc->pdfaEnabled) {
        if (type == 1 || type == 2)
            _zpdf_font_ttf_readMetadata(record);
        zpdf_setPDFLevel(doc, 1, 4);
    }
    return ok;
}

// Frees what belongs to this record alone. The pointer widths is left out, because it is either
// the same memory as ownWidths or a row of the built-in table. The encoding dictionary belongs to
// the document's list and the program to doc->externalFonts. The record itself is a table slot, so
// it is not freed and the caller clears it.
void freeFont(_zpdf_font* f)
{
    std::free(f->resourceName);
    std::free(f->baseFontName);
    std::free(f->lookupName);
    std::free(f->encodingName);
    std::free(f->fontTypeName);
    std::free(f->ownWidths);
    std::free(f->fineWidths);
    std::free(f->unicodes);
    std::free(f->cid);
    freeDescriptor(f->descriptor);
    freeGlyphList(f->glyphList);
}

void freeOwnType3(_zpdf_type3_own* own)
{
    if (own == nullptr)
        return;
    std::free(own->matrix);
    std::free(own->bbox);
    std::free(own->widths);
    std::free(own->resources);
    // objectCount says how many entries were begun, so a copy that broke off half-way is freed
    // correctly too. Entries not reached are not touched.
    for (int i = 0; own->objects != nullptr && i < own->objectCount; ++i) {
        std::free(own->objects[i].text);
        std::free(own->objects[i].data);
    }
    std::free(own->objects);
    std::free(own);
}

// A copy of a Type 3 font's own parts; null when one cannot be made.
_zpdf_type3_own* copyOwnType3(const _zpdf_type3_own* from)
{
    auto* own = static_cast<_zpdf_type3_own*>(std::calloc(1, sizeof(_zpdf_type3_own)));
    _zpdf_malloc_check(own);
    if (own == nullptr)
        return nullptr;
    bool ok = true;
    // Copies a text that may be absent. A null source is no failure and stays null; only a copy
    // that could not be made clears ok, so a whole run of copies can be tested once at the end.
    auto text = [&ok](const char* t) {
        char* c = t != nullptr ? zpdfCopy(t) : nullptr;
        ok = ok && (t == nullptr || c != nullptr);
        return c;
    };
    own->matrix = text(from->matrix);
    own->bbox = text(from->bbox);
    own->widths = text(from->widths);
    own->resources = text(from->resources);
    if (from->objectCount > 0 && from->objects != nullptr) {
        own->objects = static_cast<_zpdf_type3_object*>(
            std::calloc(static_cast<size_t>(from->objectCount), sizeof(_zpdf_type3_object)));
        _zpdf_malloc_check(own->objects);
        ok = ok && own->objects != nullptr;
        for (int i = 0; ok && i < from->objectCount; ++i) {
            // The entry is counted before it is filled, so that freeOwnType3 also frees what this
            // entry already holds when one of its allocations fails.
            ++own->objectCount;
            // An object without text gets the PDF keyword null, so each copied entry has some text
            // for its object.
            own->objects[i].text = text(from->objects[i].text != nullptr ? from->objects[i].text : "null");
            // Data of length 0 is kept as a non-null pointer to one unused byte, which keeps
            // "empty data" apart from "no data".
            if (from->objects[i].data != nullptr && from->objects[i].length >= 0) {
                const size_t n = static_cast<size_t>(from->objects[i].length);
                own->objects[i].data = static_cast<unsigned char*>(std::malloc(n > 0 ? n : 1));
                _zpdf_malloc_check(own->objects[i].data);
                ok = ok && own->objects[i].data != nullptr;
                if (ok && n > 0)
                    std::memcpy(own->objects[i].data, from->objects[i].data, n);
                own->objects[i].length = static_cast<int64_t>(n);
            }
        }
    }
    if (!ok) {
        freeOwnType3(own);
        return nullptr;
    }
    return own;
}

// The record's descriptor is not freed here: it is borrowed from the font that first used the
// program, and freeFont frees it there.
void freeExtFont(_zpdf_ext_font* e)
{
    if (e == nullptr)
        return;
    std::free(e->name);
    zpdf_closeMemoryStream(e->program);
    for (int i = 0; i < e->charCount; ++i) {
        std::free(e->chars[i].name);
        std::free(e->chars[i].data);
    }
    std::free(e->chars);
    std::free(e->copyright);
    std::free(e->charSet);
    std::free(e->vendor);
    std::free(e->rights);
    freeOwnType3(e->own);
    std::free(e);
}

// The font's common fields; the name of a resource follows its index.
bool nameFont(_zpdf_font* font, int index, const char* lookup, const char* base,
              const char* encoding, const char* typeName)
{
    char resource[16];
    // The first font of a document is F1, as the index counts from 0. Sixteen bytes hold the
    // letter, any int's digits and the closing zero.
    std::snprintf(resource, sizeof resource, "F%d", index + 1);
    font->resourceName = zpdfCopy(resource);
    font->lookupName = zpdfCopy(lookup);
    font->baseFontName = zpdfCopy(base);
    font->encodingName = zpdfCopy(encoding);
    font->fontTypeName = zpdfCopy(typeName);
    // A missing encoding is allowed and leaves encodingName null. When one was given, its copy
    // must exist too, otherwise findFont would later take the font for one without an encoding.
    return font->resourceName != nullptr && font->lookupName != nullptr &&
           font->baseFontName != nullptr && font->fontTypeName != nullptr &&
           (encoding == nullptr || font->encodingName != nullptr);
}

// Entry i of the row is the width of code first + i, and both ends are included: codes 32 to 126
// make 95 entries. The source must hold that many. Null also stands for a missing row or an empty
// range, so callers that need widths treat it as failure.
uint16_t* copyWidths(const uint16_t* widths, int first, int last)
{
    if (widths == nullptr || last < first)
        return nullptr;
    const size_t count = static_cast<size_t>(last - first + 1);
    uint16_t* out = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
    _zpdf_malloc_check(out);
    if (out != nullptr)
        std::memcpy(out, widths, count * sizeof(uint16_t));
    return out;
}

// Laid out like the width row, one value for each code from first to last. A negative value means
// that the code has no known character, which zpdf_setOwnType3Font relies on when it fills gaps.
int32_t* copyUnicodes(const int32_t* values, int first, int last)
{
    if (values == nullptr || last < first)
        return nullptr;
    const size_t count = static_cast<size_t>(last - first + 1);
    int32_t* out = static_cast<int32_t*>(std::malloc(count * sizeof(int32_t)));
    _zpdf_malloc_check(out);
    if (out != nullptr)
        std::memcpy(out, values, count * sizeof(int32_t));
    return out;
}

// Records the font on the current page and writes the selection.
void addFontToPage(_zpdf_doc* doc, float size)
{
    // The page has to be initialised before its record is used. If that fails, the font is not
    // listed on the page but the code below still runs.
    _zpdf_page_info* page = zpdfInitialisedPage(doc, doc->currentPage) != nullptr
                                ? zpdfPage(doc, doc->currentPage)
                                : nullptr;
    if (page != nullptr) {
        // link walks along the addresses of the next pointers, so after the loop it points to the
        // null at the end of the list. Storing the node there appends it and needs no special case
        // for an empty list.
        _zpdf_index_node** link = &page->fontRefs;
        bool listed = false;
        for (; *link != nullptr; link = &(*link)->next)
            if ((*link)->index == doc->currentFont)
                listed = true;
        // A font is listed once a page, however often it is selected, so fontRefCount equals the
        // number of different fonts listed here.
        if (!listed) {
            _zpdf_index_node* node = static_cast<_zpdf_index_node*>(std::calloc(1, sizeof(_zpdf_index_node)));
            _zpdf_malloc_check(node);
            if (node != nullptr) {
                node->index = doc->currentFont;
                *link = node;
                ++page->fontRefCount;
            }
        }
    }
    doc->inTextObject = 1;
    doc->fontSize = size;
    // A text object that goes on from another has its font still selected.
    zpdfTextOperator text(doc);
    // The operator is left out only when the text object is a rejoined one and both font and size
    // equal those last written. A change of size alone, say from 10 to 12 for the third font,
    // still writes "/F3 12.000 Tf".
    if (doc->textRejoined && doc->chainFont == doc->currentFont && doc->chainSize == size)
        return;
    zpdfContentPrintf(doc, "/%s %.3f Tf\n", doc->fonts[doc->currentFont].resourceName,
                      static_cast<double>(size));
    // Remembered only after the operator was written, so the pair describes what the content
    // stream really selected last.
    doc->chainFont = doc->currentFont;
    doc->chainSize = size;
}

// The end of making a font record in the next slot: a record made (ok)
// becomes the current font, selected on the page (0); a failed one is
// freed and its slot cleared (-1).
int closeNewFont(_zpdf_doc* doc, _zpdf_font* font, bool ok, float size)
{
    // fontCount has not moved yet, so clearing the slot undoes the attempt in the table, and the
    // next font uses the same slot and the same resource name. Programs and encoding dictionaries
    // added on the way stay with the document.
    if (!ok) {
        freeFont(font);
        std::memset(font, 0, sizeof *font);
        return -1;
    }
    // The count goes up before the page is touched, because addFontToPage reads the record through
    // currentFont, which must lie below fontCount.
    doc->currentFont = doc->fontCount++;
    addFontToPage(doc, size);
    return 0;
}

// An encoding dictionary: a named one is shared, an unnamed one is new.
_zpdf_encoding_dict* encodingDict(_zpdf_doc* doc, const char* name, const char* base,
                                  const char* differences, int64_t length)
{
    // A dictionary found by name is returned as it is; the base and differences of this call are
    // then ignored. Fonts that name the same dictionary share one object, so a later change
    // through replaceDifferences shows in all of them.
    if (name != nullptr)
        for (_zpdf_encoding_dict* e = doc->encodingDictsHead; e != nullptr; e = e->next)
            if (e->name != nullptr && std::strcmp(e->name, name) == 0)
                return e;
    _zpdf_encoding_dict* e = static_cast<_zpdf_encoding_dict*>(std::calloc(1, sizeof(_zpdf_encoding_dict)));
    _zpdf_malloc_check(e);
    if (e == nullptr)
        return nullptr;
    e->name = zpdfCopy(name);
    e->baseEncoding = zpdfCopy(base);
    if (differences != nullptr && length > 0) {
        e->differences = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
        _zpdf_malloc_check(e->differences);
        if (e->differences != nullptr) {
            std::memcpy(e->differences, differences, static_cast<size_t>(length));
            // The differences come with a length and need not end in a zero. The extra byte ends
            // the copy, while differencesLength leaves it out.
            e->differences[length] = '\0';
            e->differencesLength = length;
        }
    }
    // New dictionaries go to the tail, so the list keeps the order in which they were made.
    if (doc->encodingDictsTail != nullptr)
        doc->encodingDictsTail->next = e;
    else
        doc->encodingDictsHead = e;
    doc->encodingDictsTail = e;
    return e;
}

void replaceDifferences(_zpdf_encoding_dict* e, const char* differences, int64_t length)
{
    if (e == nullptr || differences == nullptr || length <= 0)
        return;
    // The new text is complete before the old one is freed, so a lack of memory leaves the
    // dictionary as it was.
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    _zpdf_malloc_check(copy);
    if (copy == nullptr)
        return;
    std::memcpy(copy, differences, static_cast<size_t>(length));
    copy[length] = '\0';
    std::free(e->differences);
    e->differences = copy;
    e->differencesLength = length;
}

// A font given again with more character entries takes the new widths,
// /Differences and Unicode values.
void refreshFont(_zpdf_font* font, const uint16_t* widths, int firstChar, int lastChar,
                 const char* differences, int64_t differencesLength, const int32_t* unicodes)
{
    // The copy is made first and the old rows are given up only when it exists. ownWidths and
    // widths must change together, as both point to the same row, and the first and last code with
    // them, since each lookup subtracts firstChar.
    uint16_t* fresh = copyWidths(widths, firstChar, lastChar);
    if (fresh != nullptr) {
        // Fine widths given before were for the codes the font had then.
        std::free(font->fineWidths);
        font->fineWidths = nullptr;
        std::free(font->ownWidths);
        font->ownWidths = fresh;
        font->widths = fresh;
        font->firstChar = firstChar;
        font->lastChar = lastChar;
    }
    replaceDifferences(font->encodingDict, differences, differencesLength);
    if (unicodes != nullptr) {
        std::free(font->unicodes);
        font->unicodes = copyUnicodes(unicodes, firstChar, lastChar);
    }
}

} // namespace

// The position in the name list is also the index into the metrics table and, for the simple
// fonts, the width table. The first 45 names must match exactly. From index 45 on the known name
// need only be the beginning, so a name with something appended still finds its font. The first
// match wins.
int zpdfPredefinedIndex(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < ZPDF_PREDEFINED_FONTS; ++i) {
        const char* known = zpdf_fontnamelist[i];
        if (i < 45 ? std::strcmp(name, known) == 0 : std::strncmp(name, known, std::strlen(known)) == 0)
            return i;
    }
    return -1;
}

namespace {

// Whether a font of its own widths has one for the code.
bool hasWidth(const _zpdf_font* font, int code)
{
    // Tested before a width is read as widths[code - firstChar]; outside this range that read
    // would leave the row. For a row of codes 65 to 90, code 65 reads entry 0 and code 32 has
    // none.
    return font->widths != nullptr && code >= font->firstChar && code <= font->lastChar;
}

// Fonts whose width rows are their own, measured code by code.
bool ownWidthsFont(const _zpdf_font* font)
{
    // Kinds 0 and 1 read a built-in row directly by code, 3 is measured by byte pairs and 6 by
    // glyph ids. The rest, such as 2, 4 and 5, have a row that starts at firstChar and may lack
    // codes.
    return font != nullptr && font->kind != 0 && font->kind != 1 && font->kind != 3 && font->kind != 6;
}

void warnWidthless(_zpdf_font* font, int code)
{
    // One bit for each of the 256 codes: code 65 is bit 1 of byte 8. A set bit means the code was
    // already reported for this font, so a long text gives one warning instead of one for each
    // occurrence.
    const int bit = code & 0xFF;
    if (font->widthlessWarned[bit / 8] & (1 << (bit % 8)))
        return;
    font->widthlessWarned[bit / 8] = static_cast<unsigned char>(font->widthlessWarned[bit / 8] | (1 << (bit % 8)));
    const int shown = zpdfShownCode(font, code);
    zpdf_GlobalWarning(2, ZPDF_MODULE,
                       "Font %s has no character %d (0x%02X) (its characters are %d to %d): %s",
                       font->baseFontName != nullptr ? font->baseFontName : "(unnamed)", code, code,
                       font->firstChar, font->lastChar,
                       shown != code ? "its blank is shown in its place" : "nothing is shown in its place");
}

} // namespace

// Gives the code that is really shown for a byte. A code within the widths stays, and one outside
// becomes the blank if the font has a width for it. For codes 32 to 126, byte 200 gives 32; for
// codes 65 to 90 it comes back as 200, because there is no blank to use. A caller that needs a
// width must therefore test the result again.
int zpdfShownCode(const _zpdf_font* font, int code)
{
    if (!ownWidthsFont(font) || font->widths == nullptr || hasWidth(font, code))
        return code;
    return hasWidth(font, ' ') ? ' ' : code;
}

// True as soon as one byte would be replaced by the blank. A byte without a width in a font
// without a blank does not count, since zpdfShownCode returns it unchanged.
bool zpdfShowsStandIns(const _zpdf_font* font, const char* text, int64_t length)
{
    if (!ownWidthsFont(font) || font->widths == nullptr || text == nullptr)
        return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int64_t i = 0; i < length; ++i)
        if (zpdfShownCode(font, p[i]) != p[i])
            return true;
    return false;
}

bool zpdfShowsBlankForUnassigned(const _zpdf_font* font)
{
    // Plain WinAnsiEncoding only: differences may give any code a glyph,
    // and a font whose widths stop short of the blank has none to show.
    if (font == nullptr || font->kind == 3 || font->kind == 6 || font->encodingName == nullptr ||
        !sameText(font->encodingName, "WinAnsiEncoding"))
        return false;
    if (font->encodingDict != nullptr && font->encodingDict->differences != nullptr &&
        font->encodingDict->differencesLength > 0)
        return false;
    if (font->fontTypeName != nullptr && sameText(font->fontTypeName, "Type3"))
        return false;
    // Kinds 0 and 1 need no look at their row. Another font must have a blank within its range and
    // with a width above 0; with firstChar 30 that is entry 2. The range is tested first, as the
    // index would be negative for a font starting after the blank.
    return font->kind == 0 || font->kind == 1 ||
           (font->widths != nullptr && font->firstChar <= ' ' && font->lastChar >= ' ' &&
            font->widths[' ' - font->firstChar] != 0);
}

// The pointer leads into the font table and lasts only until the table grows or is freed. Null
// means that no font was selected yet, or that the fonts were freed.
_zpdf_font* zpdfCurrentFont(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->currentFont < 0 || doc->currentFont >= doc->fontCount)
        return nullptr;
    return &doc->fonts[doc->currentFont];
}

// The name is the key under which a program is shared: a font name for fonts loaded by name, a
// path or a caller's program name for the others. Records that have no name are passed over.
_zpdf_ext_font* zpdfFindExtFont(_zpdf_doc* doc, const char* name)
{
    for (int i = 0; name != nullptr && i < doc->externalFontCount; ++i)
        if (doc->externalFonts[i]->name != nullptr && std::strcmp(doc->externalFonts[i]->name, name) == 0)
            return doc->externalFonts[i];
    return nullptr;
}

_zpdf_ext_font* zpdfNewExtFont(_zpdf_doc* doc)
{
    if (doc->externalFontCount >= doc->maxFonts) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Too many fonts in this PDF: %d. Increase limit by zpdf_open()",
                   doc->fontCount);
        return nullptr;
    }
    // The array holds pointers, so it may move while the records stay in place. The extFont
    // pointers kept in descriptors depend on that.
    void* grown = std::realloc(doc->externalFonts,
                               static_cast<size_t>(doc->externalFontCount + 1) * sizeof(_zpdf_ext_font*));
    _zpdf_malloc_check(grown);
    if (grown == nullptr)
        return nullptr;
    // Stored before the record is allocated: realloc may already have released the old array, so
    // the document must hold the new one even if the next step fails. The count goes up only with
    // a finished record.
    doc->externalFonts = static_cast<_zpdf_ext_font**>(grown);
    _zpdf_ext_font* e = static_cast<_zpdf_ext_font*>(std::calloc(1, sizeof(_zpdf_ext_font)));
    _zpdf_malloc_check(e);
    if (e == nullptr)
        return nullptr;
    e->objectNumber = -1;
    e->kind = -1;
    e->length = e->length1 = e->length2 = e->length3 = -1;
    doc->externalFonts[doc->externalFontCount++] = e;
    return e;
}

// Fonts, programs and encoding dictionaries are freed as three separate sets, each from its own
// list, so what is shared between fonts is freed once. Pointers and counts are reset afterwards;
// with currentFont at -1 zpdfCurrentFont returns null, and a second call finds nothing to free.
void zpdfFreeFonts(_zpdf_doc* doc)
{
    for (int i = 0; i < doc->fontCount; ++i)
        freeFont(&doc->fonts[i]);
    std::free(doc->fonts);
    doc->fonts = nullptr;
    doc->fontCount = doc->fontCapacity = 0;
    for (int i = 0; i < doc->externalFontCount; ++i)
        freeExtFont(doc->externalFonts[i]);
    std::free(doc->externalFonts);
    doc->externalFonts = nullptr;
    doc->externalFontCount = 0;
    for (_zpdf_encoding_dict* e = doc->encodingDictsHead; e != nullptr;) {
        _zpdf_encoding_dict* next = e->next;
        std::free(e->name);
        std::free(e->baseEncoding);
        std::free(e->differences);
        std::free(e);
        e = next;
    }
    doc->encodingDictsHead = doc->encodingDictsTail = nullptr;
    doc->currentFont = -1;
}

extern "C" {

// Selects a font by name: a predefined one, one already in the table, or an external one loaded
// from its files. Returns 0 when the font is selected, 1 when the table is full and -1 on other
// failures. An external font that cannot be loaded is replaced by Times-Roman and still gives 0,
// so the caller learns of it only from the report.
int zpdf_setFont(_zpdf_doc* doc, const char* fontName, const char* encoding, int embed,
                 int trueType, long descriptorFlags, float size, const char* metricsPath,
                 const char* programPath)
{
    if (doc == nullptr || fontName == nullptr)
        return -1;
    const char* name = fontName;
    int index = zpdfPredefinedIndex(name);
    _zpdf_ext_font* record = nullptr;
    _zpdf_font loaded;
    std::memset(&loaded, 0, sizeof loaded);
    _zpdf_font_desc* loadedDescriptor = nullptr;
    int position = 0, sameName = -1;
    if (index < 0) {
        if (embed == 1)
            record = zpdfFindExtFont(doc, name);
        // A font already in the table lends its metrics: an external font's
        // files are read once per document.
        const bool known = findFont(doc, name, encoding, &position, &sameName) != 2;
        // Files are read only when neither a program record nor a font of that name exists. With
        // embed at 1 a program record is made first, for the loader to fill; otherwise only
        // metrics are loaded and fresh stays null.
        if (record == nullptr && !known) {
            _zpdf_ext_font* fresh = embed == 1 ? zpdfNewExtFont(doc) : nullptr;
            if (embed == 1 && fresh == nullptr)
                return -1;
            loadedDescriptor = newDescriptor();
            if (loadedDescriptor == nullptr)
                return -1;
            int code = _zpdf_loadExternalFont(doc, name, &loaded, loadedDescriptor, fresh, embed,
                                              descriptorFlags, metricsPath, programPath);
            if (code != 0) {
                zpdf_Error(doc, 1, ZPDF_MODULE, "Font not found: %s >> substituting Times-Roman.", name);
                freeDescriptor(loadedDescriptor);
                loadedDescriptor = nullptr;
                // What the loader had already stored is released and the structure cleared, so the
                // releases further down meet null pointers. Index 4 is the place of the substitute
                // in the list of predefined names and has to go with the name set just before.
                std::free(loaded.ownWidths);
                std::free(loaded.baseFontName);
                std::memset(&loaded, 0, sizeof loaded);
                name = "Times-Roman";
                index = 4;
            } else {
                record = fresh;
                if (record != nullptr) {
                    // The record borrows the descriptor; the font made below becomes its owner.
                    record->descriptor = loadedDescriptor;
                    record->name = zpdfCopy(name);
                }
            }
        }
    }
    // Searched again because the name may have become Times-Roman, which may be in the table
    // already. It is then simply selected.
    const int found = findFont(doc, name, encoding, &position, &sameName);
    if (found == 0) {
        freeDescriptor(loadedDescriptor);
        std::free(loaded.ownWidths);
        std::free(loaded.baseFontName);
        doc->currentFont = position;
        addFontToPage(doc, size);
        return 0;
    }
    if (!roomForFont(doc)) {
        freeDescriptor(loadedDescriptor);
        std::free(loaded.ownWidths);
        std::free(loaded.baseFontName);
        return 1;
    }
    _zpdf_font* font = &doc->fonts[doc->fontCount];
    const char* base = name;
    const char* typeName = "Type1";
    // The index decides the kind: 0 to 13 gives 0, 14 to 44 gives 1, and from 45 on 3, a composite
    // font that needs PDF 1.2. A negative index is an external font, kind 2 when its program is
    // embedded and 4 when it is only named.
    if (index >= 0 && index <= 13) {
        font->kind = 0;
    } else if (index >= 14 && index <= 44) {
        font->kind = 1;
    } else if (index >= 45) {
        font->kind = 3;
        typeName = "Type0";
        zpdf_setPDFLevel(doc, 1, 2);
    } else {
        font->kind = embed == 1 ? 2 : 4;
        if (trueType == 1)
            typeName = "TrueType";
        if (loadedDescriptor != nullptr) {
            font->firstChar = loaded.firstChar;
            font->lastChar = loaded.lastChar;
            // The width row and the descriptor now belong to the font record, so they are no
            // longer freed through loaded.
            font->ownWidths = loaded.ownWidths;
            font->descriptor = loadedDescriptor;
            if (loaded.baseFontName != nullptr)
                base = loaded.baseFontName;
            descriptorFlags = 0;
        } else {
            // Another encoding of a font already loaded, or its program's record.
            const _zpdf_font* model = sameName >= 0 ? &doc->fonts[sameName] : nullptr;
            // No font has this name, but its program is there, perhaps brought in by a font with
            // another lookup name. Any font whose descriptor points to that program can lend its
            // widths and metrics.
            if (model == nullptr && record != nullptr && record->descriptor != nullptr)
                for (int i = 0; i < doc->fontCount && model == nullptr; ++i)
                    if (doc->fonts[i].descriptor != nullptr &&
                        doc->fonts[i].descriptor->extFont == record)
                        model = &doc->fonts[i];
            if (model == nullptr || model->descriptor == nullptr) {
                zpdf_Error(doc, 1, ZPDF_MODULE, "Font Descriptor is empty for font.Name:%s (%s) Type:%s",
                           name, name, typeName);
                return -1;
            }
            font->firstChar = model->firstChar;
            font->lastChar = model->lastChar;
            // The new record gets copies, since freeFont frees each font's row and descriptor by
            // itself. Sharing the model's pointers would free them twice.
            font->ownWidths = copyWidths(model->widths, model->firstChar, model->lastChar);
            font->descriptor = copyDescriptor(model->descriptor, model->baseFontName);
            base = model->baseFontName;
            if (font->ownWidths == nullptr || font->descriptor == nullptr) {
                std::free(font->ownWidths);
                freeDescriptor(font->descriptor);
                std::memset(font, 0, sizeof *font);
                return -1;
            }
        }
        font->widths = font->ownWidths;
        // A descriptor copied from an embedded font still points to that font's program. A font
        // that is not to be embedded must drop the link.
        if (embed != 1 && font->descriptor != nullptr)
            font->descriptor->extFont = nullptr;
    }
    const bool named = nameFont(font, doc->fontCount, name, base, encoding, typeName);
    // base may point to this very text, so it can be freed only after nameFont has made its
    // copies.
    std::free(loaded.baseFontName);
    font->fontIndex = index >= 0 ? index : 999;
    if (index < 0)
        font->fontIndex = 52 + doc->externalFontCount;
    // No encoding at all means code 3, StandardEncoding, while an unknown name counts as 0,
    // WinAnsiEncoding. _zpdf_createFontUsingStream differs here: it gives 0 in both cases.
    font->encodingCode = encoding == nullptr ? 3 : (encodingCodeOf(encoding) < 0 ? 0 : encodingCodeOf(encoding));
    if (font->kind == 0 || font->kind == 1) {
        font->firstChar = 32;
        font->lastChar = 255;
        // This row is indexed by the code itself, not by code - firstChar as a font's own row is.
        // It belongs to the built-in tables, so ownWidths stays null and nothing frees it.
        font->widths = charWidth[index];
    }
    if (font->kind == 1 || font->kind == 3) {
        // The fonts of kind 0 go without a descriptor, so only kinds 1 and 3 get one here, and the
        // test at the end fails the font if it could not be made.
        font->descriptor = predefinedDescriptor(index, base);
        if (font->kind == 3) {
            font->cid = static_cast<_zpdf_cid_info*>(std::calloc(1, sizeof(_zpdf_cid_info)));
            _zpdf_malloc_check(font->cid);
            if (font->cid != nullptr) {
                font->cid->defaultWidth = 1000;
                font->cid->systemInfo = zpdf_fontMetrics[index].cidSystemInfo;
                font->cid->widths = zpdf_fontMetrics[index].cidFontWidth;
            }
        }
    }
    return closeNewFont(doc, font,
                        named && !((font->kind == 1 || font->kind == 3) && font->descriptor == nullptr) &&
                            !(font->kind == 3 && font->cid == nullptr),
                        size);
}

int zpdf_setFontUsingStream(_zpdf_doc* doc, int type, const char* fontName,
                            const char* baseFontName, const char* encoding, int firstChar,
                            float size, int lastChar, const uint16_t* widths,
                            const _zpdf_font_desc* descriptor, const char* programName,
                            const unsigned char* program, int64_t programLength,
                            const char* encodingDictName, const char* differences,
                            int64_t differencesLength, const int32_t* unicodes, int charEntries)
{
    // The font is made or found without touching the page; only on success is it then listed and
    // selected there. Code that wants a font without a selection calls the inner function itself.
    const int result = _zpdf_createFontUsingStream(doc, type, fontName, baseFontName, encoding, firstChar, size,
                                                   lastChar, widths, descriptor, programName, program,
                                                   programLength, encodingDictName, differences,
                                                   differencesLength, unicodes, charEntries);
    if (result == 0)
        addFontToPage(doc, size);
    return result;
}

// Gives the current font widths with fractions, which zpdf_stringWidth then prefers to the whole
// ones. The array must hold one value for each code from the font's firstChar to its lastChar.
// Fonts that read built-in rows, composite fonts and glyph fonts are refused.
int zpdf_setFontFineWidths(_zpdf_doc* doc, const float* widths)
{
    if (doc == nullptr || widths == nullptr || doc->currentFont < 0 || doc->currentFont >= doc->fontCount)
        return -1;
    _zpdf_font* font = &doc->fonts[doc->currentFont];
    if ((font->kind != 2 && font->kind != 4 && font->kind != 5) || font->ownWidths == nullptr ||
        font->lastChar < font->firstChar)
        return -1;
    const size_t n = static_cast<size_t>(font->lastChar - font->firstChar + 1);
    // An existing row can be reused because its length still fits: refreshFont frees it whenever
    // the range of codes changes.
    if (font->fineWidths == nullptr) {
        font->fineWidths = static_cast<float*>(std::malloc(n * sizeof(float)));
        _zpdf_malloc_check(font->fineWidths);
        if (font->fineWidths == nullptr)
            return -1;
    }
    for (size_t i = 0; i < n; ++i) {
        // A width no program has stays the whole one given with the font.
        const float w = widths[i];
        // A NaN, an infinity, a negative value or one of 65536 and more is replaced by the whole
        // width of the same code, so a caller can mark single codes as unknown, for example with
        // -1.
        font->fineWidths[i] = std::isfinite(w) && w >= 0 && w < 65536 ? w : static_cast<float>(font->ownWidths[i]);
    }
    return 0;
}

// Makes a font from data the caller supplies, or finds it, and makes it current without writing to
// the page. The record is built step by step under the flag ok: each step runs only if those
// before it succeeded, and one place near the end frees the unfinished record. The result is 0, 1
// for a full table, -1, or the error of the Type 1 reader.
int _zpdf_createFontUsingStream(_zpdf_doc* doc, int type, const char* fontName,
                                const char* baseFontName, const char* encoding, int firstChar,
                                float, int lastChar, const uint16_t* widths,
                                const _zpdf_font_desc* descriptor, const char* programName,
                                const unsigned char* program, int64_t programLength,
                                const char* encodingDictName, const char* differences,
                                int64_t differencesLength, const int32_t* unicodes, int charEntries)
{
    if (doc == nullptr || (type != 0 && type != 1 && type != 2 && type != 6 && type != 7) || fontName == nullptr ||
        baseFontName == nullptr)
        return -1;
    int position = 0, sameName = -1;
    if (findFont(doc, fontName, encoding, &position, &sameName) == 0) {
        _zpdf_font* font = &doc->fonts[position];
        // A font seen before is refreshed only when this call brings more character entries than
        // any earlier one. The same or fewer entries leave it unchanged, so repeated calls stay
        // cheap and a shorter row never replaces a longer description.
        if (font->charEntryCount < charEntries && (font->kind == 2 || font->kind == 4 || font->kind == 5) &&
            widths != nullptr && lastChar >= firstChar) {
            refreshFont(font, widths, firstChar, lastChar, differences, differencesLength, unicodes);
            font->charEntryCount = charEntries;
        }
        doc->currentFont = position;
        return 0;
    }
    if (!roomForFont(doc))
        return 1;
    _zpdf_font* font = &doc->fonts[doc->fontCount];
    const char* typeName = type == 1 ? "TrueType" : type == 2 ? "Type1c" : "Type1";
    // A compact program of a simple font is a Type 1 font's.
    const int programKind = type == 7 ? 4 : type;
    const int index = zpdfPredefinedIndex(baseFontName);
    font->fontIndex = index >= 0 ? index : 999;
    // The order of the tests matters: a predefined name with widths must become 5 before the tests
    // for 0 and 1 see it. Index 3 gives 5 with widths and 0 without, index 20 without widths gives
    // 1, index 47 gives 3 and an unknown name 4. A program found or given further down turns the
    // kind into 2.
    if (index >= 0 && index <= 44 && widths != nullptr)
        font->kind = 5;
    else if (index >= 0 && index <= 13)
        font->kind = 0;
    else if (index >= 14 && index <= 44)
        font->kind = 1;
    else if (index >= 45)
        font->kind = 3;
    else
        font->kind = 4;
    bool ok = nameFont(font, doc->fontCount, fontName, baseFontName, encoding, typeName);
    const int code = encodingCodeOf(encoding);
    font->encodingCode = code < 0 ? 0 : code;
    // Widths from the caller win. Without them only kinds 0 and 1 can go on, with the built-in
    // row; any other font fails, since its text could not be measured.
    if (widths != nullptr && lastChar >= firstChar) {
        font->ownWidths = copyWidths(widths, firstChar, lastChar);
        font->widths = font->ownWidths;
        font->firstChar = firstChar;
        font->lastChar = lastChar;
        ok = ok && font->ownWidths != nullptr;
    } else if ((font->kind == 0 || font->kind == 1) && index >= 0) {
        font->widths = charWidth[index];
        font->firstChar = 32;
        font->lastChar = 255;
    } else {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Width information is not given for font. Name:%s (%s) Type:%s",
                   baseFontName, fontName, typeName);
        ok = false;
    }
    if (ok && differences != nullptr && differencesLength > 0) {
        font->encodingDict = encodingDict(doc, encodingDictName, encoding, differences, differencesLength);
        ok = font->encodingDict != nullptr;
    }
    // The range is the one settled above, so the Unicode array must cover firstChar to lastChar,
    // which is 32 to 255 when the built-in row is used.
    if (ok && unicodes != nullptr && font->lastChar >= font->firstChar) {
        font->unicodes = copyUnicodes(unicodes, font->firstChar, font->lastChar);
        ok = font->unicodes != nullptr;
    }
    if (ok) {
        // The caller's descriptor comes first, then the built-in metrics for a predefined name.
        // Only kind 0 may go without; for other fonts a missing one is reported and ends the
        // attempt.
        if (descriptor != nullptr) {
            font->descriptor = copyDescriptor(descriptor, baseFontName);
        } else if ((font->kind == 1 || font->kind == 3 || font->kind == 5) && index >= 0) {
            font->descriptor = predefinedDescriptor(index, baseFontName);
        } else if (font->kind != 0) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "Font Descriptor is empty for font.Name:%s (%s) Type:%s",
                       baseFontName, fontName, typeName);
            ok = false;
        }
        if (font->kind != 0 && font->descriptor == nullptr)
            ok = false;
    }
    if (ok && font->kind == 3) {
        font->cid = static_cast<_zpdf_cid_info*>(std::calloc(1, sizeof(_zpdf_cid_info)));
        _zpdf_malloc_check(font->cid);
        ok = font->cid != nullptr;
        if (ok) {
            font->cid->defaultWidth = 1000;
            font->cid->systemInfo = zpdf_fontMetrics[index].cidSystemInfo;
            font->cid->widths = zpdf_fontMetrics[index].cidFontWidth;
        }
    }
    // A program already loaded under its name serves every font naming it:
    // the caller need not read the file again.
    _zpdf_ext_font* loaded = ok && programName != nullptr ? zpdfFindExtFont(doc, programName) : nullptr;
    // The program's bytes are needed only the first time. When the name is already loaded, the
    // call succeeds with a null program, which zpdf_setFontUsingFile makes use of.
    if (ok && programName != nullptr && (loaded != nullptr || (program != nullptr && programLength > 0))) {
        font->kind = 2;
        _zpdf_ext_font* record = loaded;
        if (record == nullptr) {
            record = zpdfNewExtFont(doc);
            if (record == nullptr) {
                ok = false;
            } else {
                record->name = zpdfCopy(programName);
                record->descriptor = font->descriptor;
                // Types 0 and 6 are taken apart by the Type 1 reader and stored as kind 0. The
                // others are kept whole by holdProgram, under the kind chosen above.
                if (type == 0 || type == 6) {
                    int result = _zpdf_readPFBFromBuffer(doc, program, programLength, record, programName);
                    if (result != 0) {
                        // This path leaves early so that the reader's own result reaches the
                        // caller, and it must therefore free and clear the slot itself.
                        freeFont(font);
                        std::memset(font, 0, sizeof *font);
                        return result;
                    }
                    record->kind = 0;
                } else {
                    ok = holdProgram(doc, record, programKind, program, programLength);
                }
            }
        }
        if (ok && font->descriptor != nullptr)
            font->descriptor->extFont = record;
    }
    if (!ok) {
        freeFont(font);
        std::memset(font, 0, sizeof *font);
        return -1;
    }
    font->charEntryCount = charEntries;
    if (font->kind == 3 || font->kind == 2)
        zpdf_setPDFLevel(doc, 1, 2);
    // The slot is counted only now, with the record complete. Until this line each failure left
    // fontCount unchanged, so the slot stayed free.
    doc->currentFont = doc->fontCount++;
    zpdf_setPDFLevel(doc, 1, 2);
    return 0;
}

// Reads the program file when it is needed and passes the rest on. The path doubles as the name of
// the program, so a second font with the same path shares the record.
int zpdf_setFontUsingFile(_zpdf_doc* doc, int type, const char* fontName,
                          const char* baseFontName, const char* encoding, int firstChar,
                          float size, int lastChar, const uint16_t* widths,
                          const _zpdf_font_desc* descriptor, const char* programPath,
                          const char* encodingDictName, const char* differences,
                          int64_t differencesLength, const int32_t* unicodes, int charEntries)
{
    if (doc == nullptr)
        return -1;
    unsigned char* data = nullptr;
    uint64_t size64 = 0;
    int position = 0, sameName = -1;
    const bool known = findFont(doc, fontName, encoding, &position, &sameName) == 0;
    // The file is read only if the font is new and no program of that path is loaded;
    // _zpdf_readFile reports success with 1. In the other cases data stays null and the length 0,
    // which the stream function accepts because it finds the font or the program by name.
    if (!known && programPath != nullptr && zpdfFindExtFont(doc, programPath) == nullptr &&
        _zpdf_readFile(programPath, &data, &size64) != 1) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Error while opening Font File: %s", programPath);
        return -1;
    }
    int result = zpdf_setFontUsingStream(doc, type, fontName, baseFontName, encoding, firstChar, size,
                                         lastChar, widths, descriptor, programPath, data,
                                         static_cast<int64_t>(size64), encodingDictName, differences,
                                         differencesLength, unicodes, charEntries);
    std::free(data);
    return result;
}

// Derives a font with other widths from the current one, under a new lookup name, and selects it.
// The encoding, the base name and the known characters come from the current font. A lookup name
// already used with the same encoding just selects that font, and the widths of this call are then
// not looked at.
int zpdf_setFontWithWidths(_zpdf_doc* doc, const char* fontName, int firstChar, int lastChar, const uint16_t* widths,
                           float size)
{
    _zpdf_font* from = zpdfCurrentFont(doc);
    if (from == nullptr || fontName == nullptr || widths == nullptr || firstChar < 0 || lastChar > 255 ||
        lastChar < firstChar)
        return -1;
    _zpdf_ext_font* program = from->descriptor != nullptr ? from->descriptor->extFont : nullptr;
    // A font by name (its widths a reader's), or one over a TrueType program,
    // whose advances can be made the widths'.
    const bool byName = from->kind == 0 || from->kind == 1 || from->kind == 4 || from->kind == 5;
    const bool trueType = from->kind == 2 && program != nullptr && program->kind == 1 && program->program != nullptr &&
                          program->program->buffer != nullptr;
    if (!byName && !trueType)
        return -1;
    // Kept as an index, because roomForFont may move the table and leave the pointer from stale;
    // it is taken afresh after the call.
    const int fromIndex = doc->currentFont;
    int position = 0, sameName = -1;
    const int found = findFont(doc, fontName, from->encodingName, &position, &sameName);
    // The name exists with another encoding, so it stands for a different font and is refused
    // rather than given a second meaning.
    if (found == 1)
        return -1;
    if (found == 0) {
        doc->currentFont = position;
        addFontToPage(doc, size);
        return 0;
    }
    if (!roomForFont(doc))
        return 1;
    from = &doc->fonts[fromIndex];
    _zpdf_font* font = &doc->fonts[doc->fontCount];
    bool ok = nameFont(font, doc->fontCount, fontName, from->baseFontName, from->encodingName, from->fontTypeName);
    font->fontIndex = from->fontIndex;
    font->encodingCode = from->encodingCode;
    // A predefined font of widths of its own is written with them (5).
    font->kind = byName && from->fontIndex >= 0 && from->fontIndex <= 44 ? 5 : from->kind;
    font->ownWidths = copyWidths(widths, firstChar, lastChar);
    font->widths = font->ownWidths;
    font->firstChar = firstChar;
    font->lastChar = lastChar;
    font->encodingDict = from->encodingDict;
    font->charEntryCount = from->charEntryCount;
    ok = ok && font->ownWidths != nullptr;
    if (ok && from->unicodes != nullptr) {
        // The Unicode values are moved to the new range of codes. Codes the old font did not cover
        // get -1. With an old range of 32 to 126 and a new one of 65 to 200, entry 0 takes old
        // entry 33, and codes 127 to 200 stay at -1.
        std::vector<int32_t> values(static_cast<size_t>(lastChar - firstChar + 1), -1);
        for (int c = std::max(firstChar, from->firstChar); c <= std::min(lastChar, from->lastChar); ++c)
            values[static_cast<size_t>(c - firstChar)] = from->unicodes[c - from->firstChar];
        font->unicodes = copyUnicodes(values.data(), firstChar, lastChar);
        ok = font->unicodes != nullptr;
    }
    // A font that had no descriptor gets one from the built-in metrics once it has become kind 5.
    // A copied descriptor still refers to the old program, which is replaced below for TrueType.
    if (ok && from->descriptor != nullptr)
        ok = (font->descriptor = copyDescriptor(from->descriptor, from->baseFontName)) != nullptr;
    else if (ok && font->kind == 5)
        ok = (font->descriptor = predefinedDescriptor(font->fontIndex, from->baseFontName)) != nullptr;
    if (ok && trueType) {
        // A program of its own, whose glyphs advance as the widths say
        // (PDF/A holds a font's widths to its program's).
        const std::string name = std::string(program->name != nullptr ? program->name : "") + "#" + fontName;
        _zpdf_ext_font* own = zpdfFindExtFont(doc, name.c_str());
        if (own == nullptr) {
            own = zpdfNewExtFont(doc);
            ok = own != nullptr && (own->name = zpdfCopy(name.c_str())) != nullptr &&
                 holdProgram(doc, own, 1, program->program->buffer, program->program->length);
            if (ok) {
                own->descriptor = font->descriptor;
                // Marks that the glyph advances of this copy are to follow the widths. The mark is
                // on the copy alone, so fonts over the original program keep their advances.
                own->advancesByWidths = 1;
            }
        }
        if (ok)
            font->descriptor->extFont = own;
    }
    return closeNewFont(doc, font, ok, size);
}

// Sets a composite font whose text is written as two-byte glyph ids. The ids must be ascending,
// because glyphWidth searches them by halving. An empty list is accepted, and then the three
// arrays may be null.
int zpdf_setGlyphFontUsingFile(_zpdf_doc* doc, const char* fontName, const char* baseFontName, float size,
                               const _zpdf_font_desc* descriptor, const char* programPath, int glyphCount,
                               const uint16_t* glyphs, const uint16_t* widths, const int32_t* unicodes)
{
    if (doc == nullptr || fontName == nullptr || baseFontName == nullptr || descriptor == nullptr ||
        programPath == nullptr || glyphCount < 0 ||
        (glyphCount > 0 && (glyphs == nullptr || widths == nullptr || unicodes == nullptr)))
        return -1;
    const char* const encoding = "Identity-H";
    int position = 0, sameName = -1;
    const int found = findFont(doc, fontName, encoding, &position, &sameName);
    if (found == 0) {
        _zpdf_font* font = &doc->fonts[position];
        if (font->kind != 6 || font->glyphList == nullptr)
            return -1;
        // A longer list replaces the old one as a whole, so the caller must pass all glyphs used
        // so far and not just the new ones. A list of the same or a smaller length is ignored.
        if (glyphCount > font->glyphList->count) {
            _zpdf_glyph_list* more = copyGlyphList(glyphCount, glyphs, widths, unicodes);
            if (more == nullptr)
                return -1;
            freeGlyphList(font->glyphList);
            font->glyphList = more;
        }
        doc->currentFont = position;
        addFontToPage(doc, size);
        return 0;
    }
    if (found == 1) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Can not create font %s as Type0 Font. Font %s already exists as %s font",
                   fontName, fontName, doc->fonts[sameName].fontTypeName);
        return -1;
    }
    // The program is read once a document, whichever font names it first.
    _zpdf_ext_font* record = zpdfFindExtFont(doc, programPath);
    if (record == nullptr) {
        unsigned char* data = nullptr;
        uint64_t length = 0;
        if (_zpdf_readFile(programPath, &data, &length) != 1) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "Error while opening Font File: %s", programPath);
            return -1;
        }
        record = zpdfNewExtFont(doc);
        // The steps run from left to right and stop at the first failure: no record, no name, no
        // stored program. The file's bytes are freed in each case, as the record has its own
        // stream.
        const bool held = record != nullptr && (record->name = zpdfCopy(programPath)) != nullptr &&
                          holdProgram(doc, record, 1, data, static_cast<int64_t>(length));
        std::free(data);
        if (!held)
            return -1;
    }
    if (!roomForFont(doc))
        return 1;
    _zpdf_font* font = &doc->fonts[doc->fontCount];
    font->kind = 6;
    font->fontIndex = 999;
    font->encodingCode = 0;
    bool ok = nameFont(font, doc->fontCount, fontName, baseFontName, encoding, "Type0");
    font->descriptor = copyDescriptor(descriptor, baseFontName);
    font->glyphList = copyGlyphList(glyphCount, glyphs, widths, unicodes);
    ok = ok && font->descriptor != nullptr && font->glyphList != nullptr;
    if (ok) {
        font->descriptor->extFont = record;
        // The first font that uses the program lends it its descriptor. Later fonts leave that in
        // place and keep their own, each pointing to the same record.
        if (record->descriptor == nullptr)
            record->descriptor = font->descriptor;
        zpdf_setPDFLevel(doc, 1, 2);
    }
    return closeNewFont(doc, font, ok, size);
}

// Holds a CID-keyed compact program given in memory (kind 5) and then sets the font as if the
// program had come from a file. The bytes are needed only on the first call for a program name;
// later calls may pass null.
int zpdf_setCIDFontUsingStream(_zpdf_doc* doc, const char* fontName, const char* baseFontName, float size,
                               const _zpdf_font_desc* descriptor, const char* programName,
                               const unsigned char* program, int64_t programLength, int glyphCount,
                               const uint16_t* glyphs, const uint16_t* widths, const int32_t* unicodes)
{
    if (doc == nullptr || programName == nullptr)
        return -1;
    // The program is held once under its name; the composite font then
    // finds it there as it finds a file read before.
    if (zpdfFindExtFont(doc, programName) == nullptr) {
        if (program == nullptr || programLength <= 0)
            return -1;
        _zpdf_ext_font* record = zpdfNewExtFont(doc);
        if (record == nullptr || (record->name = zpdfCopy(programName)) == nullptr ||
            !holdProgram(doc, record, 5, program, programLength))
            return -1;
    }
    // The program name stands in for the path. The lookup there finds the record just made or
    // found, so no file of that name is opened.
    return zpdf_setGlyphFontUsingFile(doc, fontName, baseFontName, size, descriptor, programName, glyphCount, glyphs,
                                      widths, unicodes);
}

// Attaches a text to a loaded program, found by its name, and replaces an earlier one. Null or an
// empty text removes it. The result is -1 when no such program is loaded.
int zpdf_setFontCharSet(_zpdf_doc* doc, const char* programName, const char* charSet)
{
    _zpdf_ext_font* record = doc != nullptr ? zpdfFindExtFont(doc, programName) : nullptr;
    if (record == nullptr)
        return -1;
    std::free(record->charSet);
    record->charSet = charSet != nullptr && *charSet != '\0' ? zpdfCopy(charSet) : nullptr;
    return 0;
}

// Sets a font whose glyphs are content procedures. The procedures are kept in a program record of
// kind 3, which fonts of the same name but another encoding share. The name must not belong to a
// font of another type, as the lookup name would then stand for two different things.
int zpdf_setFontUsingType3Stream(_zpdf_doc* doc, int type, const char* fontName,
                                 const char* glyphSetName, const char* encoding, int firstChar,
                                 float size, int lastChar, const uint16_t* widths,
                                 const _zpdf_font_desc* descriptor,
                                 const _zpdf_char_entry* procedures, const char* differences,
                                 int64_t differencesLength, const int32_t* unicodes,
                                 int procedureCount)
{
    if (doc == nullptr || type != 3 || descriptor == nullptr || procedures == nullptr ||
        procedureCount <= 0 || fontName == nullptr || widths == nullptr || lastChar < firstChar)
        return -1;
    // Builds the complete new array first and only then frees the old one, so a failure to
    // allocate the array leaves the record as it was. calloc leaves a procedure without data with
    // a null pointer and length 0.
    auto copyProcedures = [&](_zpdf_ext_font* record) {
        _zpdf_char_entry* entries =
            static_cast<_zpdf_char_entry*>(std::calloc(static_cast<size_t>(procedureCount), sizeof(_zpdf_char_entry)));
        _zpdf_malloc_check(entries);
        if (entries == nullptr)
            return false;
        for (int i = 0; i < procedureCount; ++i) {
            entries[i].name = zpdfCopy(procedures[i].name);
            if (procedures[i].data != nullptr && procedures[i].length > 0) {
                entries[i].data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(procedures[i].length)));
                _zpdf_malloc_check(entries[i].data);
                if (entries[i].data != nullptr) {
                    std::memcpy(entries[i].data, procedures[i].data, static_cast<size_t>(procedures[i].length));
                    entries[i].length = procedures[i].length;
                }
            }
        }
        for (int i = 0; i < record->charCount; ++i) {
            std::free(record->chars[i].name);
            std::free(record->chars[i].data);
        }
        std::free(record->chars);
        record->chars = entries;
        record->charCount = procedureCount;
        return true;
    };
    int position = 0, sameName = -1;
    const int found = findFont(doc, fontName, encoding, &position, &sameName);
    if (found == 0) {
        _zpdf_font* font = &doc->fonts[position];
        // The number of procedures decides: only a call with more of them than the font has seen
        // brings new widths, differences, Unicode values and procedures. They change together,
        // since the widths describe the same set of characters.
        if (font->charEntryCount < procedureCount && font->descriptor != nullptr &&
            font->descriptor->extFont != nullptr) {
            refreshFont(font, widths, firstChar, lastChar, differences, differencesLength, unicodes);
            copyProcedures(font->descriptor->extFont);
            font->charEntryCount = procedureCount;
        }
        doc->currentFont = position;
        addFontToPage(doc, size);
        return 0;
    }
    _zpdf_ext_font* shared = nullptr;
    if (found == 1) {
        const _zpdf_font* other = &doc->fonts[sameName];
        if (!sameText(other->fontTypeName, "Type3")) {
            // Reported, and the call fails; the process goes on.
            zpdf_GlobalError(4, "Font name conflict",
                             "Can not create font %s as Type3 Font. Font %s already exists as %s font",
                             fontName, fontName, other->fontTypeName);
            return -1;
        }
        // A Type 3 font of that name with another encoding exists, so its program record is used
        // again and no second one is made below.
        shared = other->descriptor != nullptr ? other->descriptor->extFont : nullptr;
    }
    if (!roomForFont(doc))
        return 1;
    _zpdf_font* font = &doc->fonts[doc->fontCount];
    font->kind = 2;
    font->fontIndex = 999;
    font->encodingCode = encodingCodeOf(encoding) < 0 ? 0 : encodingCodeOf(encoding);
    bool ok = nameFont(font, doc->fontCount, fontName, fontName, encoding, "Type3");
    font->ownWidths = copyWidths(widths, firstChar, lastChar);
    font->widths = font->ownWidths;
    font->firstChar = firstChar;
    font->lastChar = lastChar;
    font->descriptor = copyDescriptor(descriptor, fontName);
    ok = ok && font->ownWidths != nullptr && font->descriptor != nullptr;
    if (ok && unicodes != nullptr) {
        font->unicodes = copyUnicodes(unicodes, firstChar, lastChar);
        ok = font->unicodes != nullptr;
    }
    if (ok && differences != nullptr && differencesLength > 0) {
        // The dictionary has no name and is therefore never shared, so a later refresh changes
        // this font alone.
        font->encodingDict = encodingDict(doc, nullptr, nullptr, differences, differencesLength);
        ok = font->encodingDict != nullptr;
    }
    _zpdf_ext_font* record = shared;
    if (ok && record == nullptr) {
        record = zpdfNewExtFont(doc);
        if (record != nullptr) {
            record->kind = 3;
            record->name = zpdfCopy(glyphSetName != nullptr ? glyphSetName : fontName);
            record->descriptor = font->descriptor;
        }
        ok = record != nullptr;
    }
    if (ok)
        ok = copyProcedures(record);
    if (ok) {
        font->descriptor->extFont = record;
        font->charEntryCount = procedureCount;
        zpdf_setPDFLevel(doc, 1, 2);
    }
    return closeNewFont(doc, font, ok, size);
}

// Sets a Type 3 font as above and adds the parts kept from its source: matrix, box, widths,
// resources and objects. It passes no encoding, so the lookup name alone tells such fonts apart. A
// result other than 0, including 1 for a full table, is returned unchanged.
int zpdf_setOwnType3Font(_zpdf_doc* doc, const char* fontName, float size, int firstChar, int lastChar,
                         const uint16_t* widths, const _zpdf_font_desc* descriptor,
                         const _zpdf_char_entry* procedures, int procedureCount, const char* differences,
                         int64_t differencesLength, const int32_t* unicodes, const _zpdf_type3_own* own)
{
    if (own == nullptr)
        return -1;
    const int rc = zpdf_setFontUsingType3Stream(doc, 3, fontName, fontName, nullptr, firstChar, size, lastChar,
                                                widths, descriptor, procedures, differences, differencesLength,
                                                unicodes, procedureCount);
    if (rc != 0)
        return rc;
    // The call above has made the font current, whether it was new or found, so currentFont leads
    // to the right record.
    _zpdf_font* font = &doc->fonts[doc->currentFont];
    _zpdf_ext_font* record = font->descriptor != nullptr ? font->descriptor->extFont : nullptr;
    if (record == nullptr)
        return -1;
    // The parts are copied once for each program record; later calls for the same font keep the
    // first copy.
    if (record->own == nullptr) {
        record->own = copyOwnType3(own);
        if (record->own == nullptr)
            return -1;
    }
    // The letters read since the font was first set.
    if (unicodes != nullptr && font->firstChar == firstChar && font->lastChar == lastChar) {
        // Only gaps are filled, and a value already known is kept. Stored values 65, -1 with new
        // values 66, 97 become 65, 97. Both arrays must cover the same codes, hence the comparison
        // of the two ranges.
        if (font->unicodes == nullptr) {
            font->unicodes = copyUnicodes(unicodes, firstChar, lastChar);
        } else {
            for (int c = 0; c <= lastChar - firstChar; ++c)
                if (font->unicodes[c] < 0 && unicodes[c] >= 0)
                    font->unicodes[c] = unicodes[c];
        }
    }
    return 0;
}

void zpdf_setFontMapFile(_zpdf_doc* doc, const char* path)
{
    if (doc != nullptr && path != nullptr)
        std::snprintf(doc->fontMapFile, sizeof doc->fontMapFile, "%s", path); // 1,023 kept
}

// Each directory can be set alone, as null leaves the one set before. Up to 1,020 characters of
// each are kept, since the limit of 1021 includes the closing zero.
void zpdf_setFontDirectories(_zpdf_doc* doc, const char* metricsDirectory,
                             const char* programDirectory)
{
    if (doc == nullptr)
        return;
    if (metricsDirectory != nullptr)
        std::snprintf(doc->fontDirectory1, 1021, "%s", metricsDirectory);
    if (programDirectory != nullptr)
        std::snprintf(doc->fontDirectory2, 1021, "%s", programDirectory);
}

// Font metrics are in thousandths of the font size: a value of 700 at size 12 gives 8.4. Kinds 0,
// 1 and 3 read the built-in table, other fonts their descriptor. Without a current font, or
// without a descriptor where one is needed, the result is 0.
static float metric(_zpdf_doc* doc, int which)
{
    _zpdf_font* font = zpdfCurrentFont(doc);
    if (font == nullptr)
        return 0.0f;
    int value = 0;
    if ((font->kind == 0 || font->kind == 1 || font->kind == 3) && font->fontIndex >= 0 &&
        font->fontIndex < ZPDF_PREDEFINED_FONTS) {
        const zpdfFontMetrics& m = zpdf_fontMetrics[font->fontIndex];
        value = which == 0 ? m.capHeight : which == 1 ? m.ascent : m.descent;
    } else if (font->descriptor != nullptr) {
        const _zpdf_font_desc* d = font->descriptor;
        value = which == 0 ? d->capHeight : which == 1 ? d->ascent : d->descent;
    }
    return static_cast<float>(value) / 1000.0f * doc->fontSize;
}

float zpdf_capHeight(_zpdf_doc* doc)
{
    return metric(doc, 0);
}

float zpdf_ascent(_zpdf_doc* doc)
{
    return metric(doc, 1);
}

float zpdf_descent(_zpdf_doc* doc)
{
    return metric(doc, 2);
}

// Adds up the advance of each code in the way that fits the font's kind, with character and word
// spacing, and then applies the horizontal scaling. The result is -1 when there is no current font
// and 0 for an empty text.
float zpdf_stringWidth(_zpdf_doc* doc, const char* text, int64_t length)
{
    _zpdf_font* font = zpdfCurrentFont(doc);
    if (font == nullptr)
        return -1.0f;
    if (text == nullptr || length <= 0)
        return 0.0f;
    const float s = doc->fontSize * 0.001f;
    const float cs = doc->characterSpacing;
    const float ws = doc->wordSpacing;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    float sum = 0.0f;
    if (font->kind == 3) {
        for (int64_t i = 0; i < length; ++i) {
            // A byte above 127 with another byte after it is a pair one font size wide; any other
            // byte counts half of it. At size 10 and without spacing, the bytes 0x82 0xA0 0x41
            // give 10 + 5 = 15.
            if (p[i] > 127 && i + 1 < length) {
                sum += doc->fontSize + cs;
                ++i;
            } else {
                sum += doc->fontSize * 0.5f + cs + (p[i] == ' ' ? ws : 0.0f);
            }
        }
    } else if (font->kind == 6) {
        // Two bytes a glyph id; word spacing applies to no two-byte code.
        for (int64_t i = 0; i + 1 < length; i += 2)
            sum += glyphWidth(font->glyphList, (p[i] << 8) | p[i + 1]) * s + cs;
    } else if (font->kind == 0 || font->kind == 1) {
        // Codes of other encodings reach the width row through the
        // re-encoding tables; a width is one lookup per byte.
        const bool plain = font->encodingCode <= 0 || font->fontIndex == 12 || font->fontIndex == 13;
        const uint16_t* row = font->widths;
        const bool blanks = zpdfShowsBlankForUnassigned(font);
        for (int64_t i = 0; i < length; ++i) {
            int code = plain ? p[i] : zpdf_encode2WinAnsi[font->encodingCode - 1][p[i]];
            // The test comes after the translation, because it asks about the WinAnsi code. The
            // blank put in its place also counts for word spacing below.
            if (blanks && zpdfWinAnsiUnassigned(static_cast<unsigned char>(code)))
                code = ' ';
            sum += row[code] * s + cs + (code == 32 ? ws : 0.0f);
        }
    } else {
        const bool blanks = zpdfShowsBlankForUnassigned(font);
        for (int64_t i = 0; i < length; ++i) {
            int code = p[i];
            if (blanks && zpdfWinAnsiUnassigned(static_cast<unsigned char>(code)))
                code = ' ';
            if (!hasWidth(font, code)) {
                // The text is shown with the font's stand-in for the code
                // (zpdfShownCode), so it is measured by it: a warning, once
                // a code and font, and the page goes on.
                warnWidthless(font, code);
                code = zpdfShownCode(font, code);
                // There is no blank to measure either. The descriptor's missing width is used, or
                // 0, and no word spacing is added.
                if (!hasWidth(font, code)) {
                    const int missing = font->descriptor != nullptr ? font->descriptor->missingWidth : 0;
                    sum += static_cast<float>(missing) * s + cs;
                    continue;
                }
            }
            const float width = font->fineWidths != nullptr ? font->fineWidths[code - font->firstChar]
                                                            : static_cast<float>(font->widths[code - font->firstChar]);
            sum += width * s + cs + (code == 32 ? ws : 0.0f);
        }
    }
    // Character spacing was added after each code, the last one included, and one is taken off
    // here so that it counts only between codes. Two codes 500 wide at size 10 with spacing 1 give
    // 6 + 6 - 1 = 11, and a scaling of 50 makes that 5.5.
    return (sum - cs) * doc->horizontalScaling / 100.0f;
}

// Measures in units of the font size, for a predefined font given by name: three bytes 600 wide
// give 1.8. The document is not used, so spacing, scaling and the current font have no effect. The
// bytes index the row directly, without translation from another encoding.
float zpdf_stringEMWidth(_zpdf_doc*, const char* fontName, const char* text, int64_t length)
{
    const int index = zpdfPredefinedIndex(fontName);
    if (index < 0 || index >= ZPDF_WIDTH_ROWS || text == nullptr)
        return 0.0f;
    uint64_t sum = 0; // no wrap, whatever the length
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (int64_t i = 0; i < length; ++i)
        sum += charWidth[index][p[i]];
    return static_cast<float>(static_cast<double>(sum) * 0.001);
}

// Which name is returned depends on the type: the lookup name for simple fonts, the resource name
// such as F3 for Type 3, and the base font name for the others, such as Type0. The text belongs to
// the font record, so the caller must not free it or keep it after the fonts are freed.
const char* zpdf_getCurrentFontName(_zpdf_doc* doc)
{
    _zpdf_font* font = zpdfCurrentFont(doc);
    if (font == nullptr || font->fontTypeName == nullptr)
        return nullptr;
    if (sameText(font->fontTypeName, "Type1") || sameText(font->fontTypeName, "TrueType") ||
        sameText(font->fontTypeName, "Type1c"))
        return font->lookupName;
    if (sameText(font->fontTypeName, "Type3"))
        return font->resourceName;
    return font->baseFontName;
}

} // extern "C"
