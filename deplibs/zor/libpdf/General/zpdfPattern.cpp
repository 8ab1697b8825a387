// Tiling patterns: cells of content defined with the ordinary operators
// between zpdf_beginPattern and zpdf_endPattern, selected as fill colour in a
// pattern colour space, and the 16 predefined fill patterns built on them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include "zpdfPrivate.h"

namespace {

// Indexed by the kind of a pattern colour space. Slot 0 stays null because _zpdf_createPatternCS
// records only kinds 1 to 3, so zpdfWritePatterns can use the entry unchecked.
const char* const patternBases[4] = {nullptr, "DeviceGray", "DeviceRGB", "DeviceCMYK"};

double asDouble(float v)
{
    return static_cast<double>(v);
}

// One 1-bit image mask of a dot cell, at (x, y) scaled by s. The first image
// of a cell has no leading line feed; an image at the origin has its origin
// written as "0 0".
void dotImage(_zpdf_doc* doc, bool first, bool atOrigin, float s, float x, float y, int w, int h,
              const unsigned char* data, size_t length)
{
    // This branch ignores x, y and first: dotPattern takes it only for cells with a single image.
    // The first image of a two-image cell goes through the other branch even when its x is 0.
    if (atOrigin)
        zpdfContentPrintf(doc, "q\n%f 0 0 %f 0 0 cm\nBI\n/W %d\n/H %d\n/BPC 1\n/IM true\nID ", asDouble(s), asDouble(s), w, h);
    else
        zpdfContentPrintf(doc, "%sq\n%f 0 0 %f %f %f cm\nBI\n/W %d\n/H %d\n/BPC 1\n/IM true\nID ",
                          first ? "" : "\n", asDouble(s), asDouble(s), asDouble(x), asDouble(y), w, h);
    // The mask is binary and may hold zero bytes, so it goes out with an explicit length and not
    // through the formatter, which would stop at the first zero.
    zpdfContentWrite(doc, data, length);
    // Five bytes with no line feed after the Q, which is why a second image has to begin with one.
    zpdfContentWrite(doc, "\nEI\nQ", 5);
}

// Opens a cell of kind 2, uncoloured: it holds shapes only, and the colour comes with each
// selection. That lets one cell serve every colour. The result is negative when the cell could not
// be opened.
int begin(_zpdf_doc* doc, float xStep, float yStep, float boxWidth, float boxHeight)
{
    return zpdf_beginPattern(doc, 2, 1, "1 0 0 1 0 0", nullptr, xStep, yStep, boxWidth, boxHeight);
}

const unsigned char dot1[] = {0x00};
const unsigned char dot4x4[] = {0x90, 0x00, 0x00, 0x90};
// Rows of a 1-bit mask are padded to whole bytes, so eight rows of 8 bits take 8 bytes, just as
// the four 4-bit rows above take 4. Width, height and length must agree, or the reader loses the
// EI that ends the image.
const unsigned char round8[] = {0xC3, 0x81, 0x00, 0x00, 0x00, 0x00, 0x81, 0xC3};

// Dot screens 1 to 8: one or two image masks per cell.
int dotPattern(_zpdf_doc* doc, int n)
{
    float s = 0, step = 0, stepY = 0, box = 0, boxY = 0;
    const unsigned char* data = dot1;
    size_t length = 1;
    int w = 1;
    // Offsets a case leaves alone stay 0, so the first image then sits on the left or lower edge
    // of the cell.
    float ox1 = 0, oy1 = 0, ox2 = 0, oy2 = 0;
    bool two = true;
    switch (n) {
    case 1:
        s = 0.3f;
        // The cell is two dots wide and high, 0.6 by 0.6, with dots at (0, 0) and (0.3, 0.3),
        // which gives a checkerboard.
        step = stepY = box = boxY = 2 * s;
        ox2 = s;
        oy2 = s;
        break;
    case 2:
        s = 0.3f;
        // The step of 0.6 is twice the box of 0.3, so the gap between dots comes from the spacing
        // of the cells and one image is enough.
        step = stepY = 2 * s;
        box = boxY = s;
        two = false;
        break;
    case 3:
        s = 0.6f;
        step = stepY = 2 * s;
        box = boxY = s;
        two = false;
        break;
    case 4:
        s = 0.6f;
        // A cell of 2.4 points with dots of 0.6 at (0, 0.6) and (1.2, 1.8): the second is half a
        // cell further on in both directions.
        step = stepY = box = boxY = 4 * s;
        oy1 = s;
        ox2 = 2 * s;
        oy2 = 3 * s;
        break;
    case 5:
        s = 1.2f;
        // The one dot cell that is not square: 2.4 wide and 4.8 high, with images at (0, 1.2) and
        // (1.2, 3.6).
        step = box = 2 * s;
        stepY = boxY = 4 * s;
        oy1 = s;
        ox2 = s;
        oy2 = 3 * s;
        data = dot4x4;
        length = sizeof dot4x4;
        w = 4;
        break;
    case 6: {
        // Static because data still points here after the block of this case has ended, when
        // dotImage reads it. Sixteen rows of 16 bits make the 32 bytes.
        static unsigned char cell[32];
        for (int r = 0; r < 16; ++r) {
            // Rows 0 to 2 and 13 to 15 have their outer three bits set at both ends. A set bit of
            // an image mask is left unpainted by default, so the square loses its four corners.
            const bool corner = r < 3 || r >= 13;
            cell[2 * r] = corner ? 0xE0 : 0x00;
            cell[2 * r + 1] = corner ? 0x07 : 0x00;
        }
        s = 1.5f;
        const float g = 0.3f;
        // With s = 1.5 and a gap g of 0.3 the cell is 4.8 points, and the images land at (0, 0.9)
        // and (2.4, 3.15).
        step = stepY = box = boxY = 3 * s + g;
        oy1 = s / 2 + g / 2;
        ox2 = s / 2 + s + g / 2;
        oy2 = 2 * s + g / 2;
        data = cell;
        length = sizeof cell;
        w = 16;
        break;
    }
    case 7: {
        s = 2.725f;
        const float a = 1.5f * s;
        const float b = a / 2;
        // Here a = 4.0875 and b = 2.04375, so the cell is 9.5375 points. The images go to (0,
        // 2.04375) and (4.76875, 6.8125), half a cell apart both ways.
        step = stepY = box = boxY = 2 * s + a;
        oy1 = b;
        ox2 = s + b;
        // Summed in double and rounded to float once, at the end.
        oy2 = static_cast<float>(2.0 * asDouble(b) + asDouble(s));
        data = round8;
        length = sizeof round8;
        w = 8;
        break;
    }
    default: // 8
        s = 2.7f;
        // The step is 9.45 points for a box of 2.7, so wide gaps surround the single dot.
        step = stepY = 3.5f * s;
        box = boxY = s;
        data = round8;
        length = sizeof round8;
        w = 8;
        two = false;
        break;
    }
    // The cell must be open before an image is written. If begin fails, the content target is
    // still the page's, and the masks would land there.
    const int id = begin(doc, step, stepY, box, boxY);
    if (id < 0)
        return -1;
    // The masks are square, so w serves as width and height.
    dotImage(doc, true, !two, s, ox1, oy1, w, w, data, length);
    if (two)
        dotImage(doc, false, false, s, ox2, oy2, w, w, data, length);
    zpdf_endPattern(doc, id);
    return id;
}

// A closed band of four corners, filled and stroked.
void band(_zpdf_doc* doc, const float (&c)[4][2])
{
    zpdf_newpath(doc);
    zpdf_rawMoveto(doc, c[0][0], c[0][1]);
    for (int i = 1; i < 4; ++i)
        zpdf_rawLineto(doc, c[i][0], c[i][1]);
    // The outline returns to its first corner with a line of its own before the path is closed.
    zpdf_rawLineto(doc, c[0][0], c[0][1]);
    zpdf_closepath(doc);
    zpdf_fillAndStroke(doc);
}

// Diagonal bands 11 to 14 in a cell of 9.65 points.
int diagonalPattern(_zpdf_doc* doc, int n)
{
    const float e = 9.65f;
    const float q = e / 4;
    // Half the extent of a band along the vertical edge of the cell: 11 and 13 cover 2.3 points of
    // it, 12 and 14 cover 1.1.
    const float dd = (n == 11 || n == 13) ? 1.15f : 0.55f;
    const int id = begin(doc, e, e, e, e);
    if (id < 0)
        return -1;
    // Set after begin so that the operator lands in the cell. The bands are stroked as well as
    // filled, and a line this thin hardly widens them.
    zpdf_setlinewidth(doc, 0.0001f);
    if (n == 11) {
        // With q = 2.4125 and dd = 1.15 the corners are (0, 8.3875), (1.2625, 9.65), (3.5625,
        // 9.65) and (0, 6.0875), a rise of 45 degrees. Where this band leaves the top, around x =
        // q, the next one enters at the bottom, so neighbouring cells join without a break.
        band(doc, {{0, 3 * q + dd}, {q - dd, e}, {q + dd, e}, {0, 3 * q - dd}});
        band(doc, {{q - dd, 0}, {e, 3 * q + dd}, {e, 3 * q - dd}, {q + dd, 0}});
    } else if (n == 12) {
        // Half the slope of 11: a band moves two units across for one up. It therefore takes three
        // pieces to meet the edges at q, 2q and 3q, and each piece must end where the neighbouring
        // cell goes on.
        band(doc, {{0, 3 * q + dd}, {2 * q - 2 * dd, e}, {2 * q + 2 * dd, e}, {0, 3 * q - dd}});
        band(doc, {{0, q + dd}, {e, 3 * q + dd}, {e, 3 * q - dd}, {0, q - dd}});
        band(doc, {{2 * q - 2 * dd, 0}, {e, q + dd}, {e, q - dd}, {2 * q + 2 * dd, 0}});
    } else if (n == 13) {
        // The bands of 11 mirrored left to right, each x replaced by e - x, so they fall instead
        // of rise.
        band(doc, {{e, 3 * q + dd}, {3 * q + dd, e}, {3 * q - dd, e}, {e, 3 * q - dd}});
        band(doc, {{3 * q + dd, 0}, {0, 3 * q + dd}, {0, 3 * q - dd}, {3 * q - dd, 0}});
    } else {
        // The bands of 12 mirrored in the same way.
        band(doc, {{e, 3 * q + dd}, {2 * q + 2 * dd, e}, {2 * q - 2 * dd, e}, {e, 3 * q - dd}});
        band(doc, {{e, q + dd}, {0, 3 * q + dd}, {0, 3 * q - dd}, {e, q - dd}});
        band(doc, {{2 * q + 2 * dd, 0}, {0, q + dd}, {0, q - dd}, {2 * q - 2 * dd, 0}});
    }
    zpdf_endPattern(doc, id);
    return id;
}

// Pattern 9 is an upright bar over a third of a 2-point cell; 10 is a level bar over the lower
// half of a 4-point cell. As step and box are equal, the bars of adjacent cells join into
// continuous lines.
int linePattern(_zpdf_doc* doc, int n)
{
    const float size = n == 9 ? 2.0f : 4.0f;
    const int id = begin(doc, size, size, size, size);
    if (id < 0)
        return -1;
    if (n == 9)
        zpdf_rawRect(doc, 0, 0, 0.667f, 2);
    else
        zpdf_rawRect(doc, 0, 0, 4, 2);
    zpdf_fillAndStroke(doc);
    zpdf_endPattern(doc, id);
    return id;
}

// 15 an empty cell, 16 a solid one.
int plainPattern(_zpdf_doc* doc, int n)
{
    const int id = begin(doc, 1, 1, 1, 1);
    if (id < 0)
        return -1;
    zpdf_setlinewidth(doc, 0.0001f);
    zpdf_newpath(doc);
    zpdf_rawRect(doc, 0, 0, 1, 1);
    zpdf_closepath(doc);
    // Both cells hold the same unit square as a path; painting it is what makes 16 solid.
    if (n == 16)
        zpdf_fillAndStroke(doc);
    zpdf_endPattern(doc, id);
    return id;
}

// Writes only the name of the space. The page must list that name in its resources, so the caller
// also adds the index to the page's colorSpaceRefs.
void setPatternCS(_zpdf_doc* doc, int index)
{
    if (index < 0 || index >= doc->patternColorSpaceCount) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Pattern Colorspace Index not found: %d", index);
        return;
    }
    zpdfContentPrintf(doc, "/%s cs\n", doc->patternColorSpaces[index].name);
}

} // namespace

// An id is the position in patternById, counted from 0. The same object is also linked in
// doc->patterns, so the pointer returned is not the caller's to free.
_zpdf_pattern* zpdfPatternById(_zpdf_doc* doc, int id)
{
    if (doc == nullptr || id < 0 || id >= doc->patternCount)
        return nullptr;
    return doc->patternById[id];
}

extern "C" {

// Registers a new pattern and redirects page content into its stream until zpdf_endPattern.
// Returns the id, 0 or more; -2 when a pattern is already open; -1 for a bad kind or failed
// allocation. The matrix is copied into a fixed field and cut if too long.
int zpdf_beginPattern(_zpdf_doc* doc, int kind, int tilingType, const char* matrix,
                      const char* lookupName, float xStep, float yStep, float bboxWidth,
                      float bboxHeight)
{
    if (doc == nullptr)
        return -1;
    // There is a single slot for the saved content target, so a second level would overwrite the
    // way back to the page.
    if (doc->patternOpen) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Nested Patterns not supported");
        return -2;
    }
    if (kind < 1 || kind > 3) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Invalid Pattern Type: %d", kind);
        return -1;
    }
    // Capacity goes 16, 32, 64 and so on. The result of realloc is kept apart until checked,
    // because the old array remains valid when it fails.
    if (doc->patternCount >= doc->patternCapacity) {
        const int capacity = doc->patternCapacity == 0 ? 16 : doc->patternCapacity * 2;
        void* grown = std::realloc(doc->patternById, static_cast<size_t>(capacity) * sizeof(_zpdf_pattern*));
        _zpdf_malloc_check(grown);
        if (grown == nullptr)
            return -1;
        doc->patternById = static_cast<_zpdf_pattern**>(grown);
        doc->patternCapacity = capacity;
    }
    // Zeroed memory matters: next, lookupName and imageRefs must start as null for the list, the
    // name search and the writer.
    _zpdf_pattern* p = static_cast<_zpdf_pattern*>(std::calloc(1, sizeof(_zpdf_pattern)));
    _zpdf_malloc_check(p);
    if (p == nullptr)
        return -1;
    p->stream = zpdf_openMemoryStream();
    if (p->stream == nullptr) {
        std::free(p);
        return -1;
    }
    // Kind 1 becomes a coloured tiling pattern, 2 an uncoloured one, and 3 gets pattern type 2
    // with no paint or tiling type.
    p->patternType = kind == 3 ? 2 : 1;
    p->paintType = kind == 1 ? 1 : kind == 2 ? 2 : 0;
    p->tilingType = kind == 3 ? 0 : tilingType;
    p->bboxWidth = bboxWidth;
    p->bboxHeight = bboxHeight;
    p->xStep = xStep;
    p->yStep = yStep;
    std::snprintf(p->matrix, sizeof p->matrix, "%s", matrix != nullptr ? matrix : "");
    if (lookupName != nullptr)
        p->lookupName = zpdfCopy(lookupName);
    // The pattern is linked in only now, after its stream exists, so the failures above leave no
    // half-built entry. The name follows from the id: the first pattern is P0.
    const int id = doc->patternCount;
    std::snprintf(p->name, sizeof p->name, "P%d", id);
    if (doc->patternsTail != nullptr)
        doc->patternsTail->next = p;
    else
        doc->patterns = p;
    doc->patternsTail = p;
    doc->patternById[id] = p;
    doc->patternCount = id + 1;
    // From here every content operator writes into the cell, also when the
    // page itself writes to a temporary file.
    zpdf_settleText(doc);
    // Pending text was settled first, so that what is still due to the page does not end up in the
    // cell. The content file needs no saving: zpdfContentWrite does not look at it while
    // contentInMemory is set.
    doc->savedContentInMemory = doc->contentInMemory;
    doc->savedContentStream = doc->currentContentStream;
    doc->contentInMemory = 1;
    doc->currentContentStream = p->stream;
    doc->patternOpen = 1;
    return id;
}

// The id is ignored, since at most one pattern is open. Without an open one the call does nothing,
// so the saved target is not restored twice.
void zpdf_endPattern(_zpdf_doc* doc, int)
{
    if (doc == nullptr || !doc->patternOpen)
        return;
    // Has to come before the target is restored: text begun in the cell must also end there.
    zpdf_settleText(doc);
    doc->contentInMemory = doc->savedContentInMemory;
    doc->currentContentStream = doc->savedContentStream;
    doc->savedContentInMemory = 0;
    doc->savedContentStream = nullptr;
    doc->patternOpen = 0;
}

// Compares names exactly and returns the first match. Duplicates are not refused when a pattern is
// begun, so a later one with the same name is reachable only by its id.
int zpdf_getPattern(_zpdf_doc* doc, const char* name)
{
    if (doc == nullptr || name == nullptr)
        return -1;
    for (int id = 0; id < doc->patternCount; ++id)
        if (doc->patternById[id]->lookupName != nullptr && std::strcmp(doc->patternById[id]->lookupName, name) == 0)
            return id;
    return -1;
}

// At most one space exists per kind, because _zpdf_createPatternCS looks here before it adds one.
int _zpdf_getCSIdx(_zpdf_doc* doc, int kind)
{
    if (doc == nullptr)
        return -1;
    for (int i = 0; i < doc->patternColorSpaceCount; ++i)
        if (doc->patternColorSpaces[i].kind == kind)
            return i;
    return -1;
}

// Records the space without writing it; a kind already present is left as it is. Callers learn of
// a failure by asking _zpdf_getCSIdx again.
void _zpdf_createPatternCS(_zpdf_doc* doc, int kind)
{
    if (doc == nullptr)
        return;
    if (kind < 1 || kind > 3) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Invalid color space passed: %d", kind);
        return;
    }
    if (_zpdf_getCSIdx(doc, kind) >= 0)
        return;
    if (doc->patternColorSpaceCount >= ZPDF_MAX_PATTERN_COLORSPACES) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Too many Colorspaces in this PDF: %d", doc->patternColorSpaceCount);
        return;
    }
    const int index = doc->patternColorSpaceCount++;
    _zpdf_pattern_colorspace& cs = doc->patternColorSpaces[index];
    cs.objectNumber = 0;
    cs.kind = kind;
    // The number in the name is the order of creation, not the kind: if kind 2 is used first, it
    // becomes Cs0.
    std::snprintf(cs.name, sizeof cs.name, "Cs%d", index);
}

int zpdf_setColoredPattern(_zpdf_doc* doc, int id)
{
    if (doc == nullptr)
        return -1;
    // Only kind 1 gives paint type 1, so an uncoloured pattern is refused here, as it would have
    // no colour to paint with.
    const _zpdf_pattern* p = zpdfPatternById(doc, id);
    if (p == nullptr || p->paintType != 1) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Invalid pattern id: %d", id);
        return -1;
    }
    // Noting the id on the page is what later puts the name into its resources; the reader cannot
    // resolve the scn operand without it.
    if (_zpdf_page_info* page = zpdfCurrentPageInfo(doc))
        zpdfAddIndexOnce(&page->patternRefs, id);
    zpdfContentPrintf(doc, "/Pattern cs\n/%s scn\n", p->name);
    doc->currentPattern = id;
    // -1 because the plain Pattern space has no entry in patternColorSpaces.
    doc->currentPatternColorSpace = -1;
    return 0;
}

// Selects a pattern together with the colour it is painted in. Returns the index of the colour
// space, which may be 0, or -1 on failure.
int zpdf_setUncoloredPattern(_zpdf_doc* doc, int id, int kind, float c1, float c2, float c3, float c4)
{
    if (doc == nullptr)
        return -1;
    if (id < 0 || id >= doc->patternCount) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Invalid pattern id: %d", id);
        return -1;
    }
    const _zpdf_pattern* p = zpdfPatternById(doc, id);
    if (p == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Pattern is null for id: %d", id);
        return -1;
    }
    // The space is created on first use. An invalid kind is reported there and the second lookup
    // still finds nothing, which ends the call before any operator is written.
    int index = _zpdf_getCSIdx(doc, kind);
    if (index < 0) {
        _zpdf_createPatternCS(doc, kind);
        index = _zpdf_getCSIdx(doc, kind);
        if (index < 0)
            return -1;
    }
    if (_zpdf_page_info* page = zpdfCurrentPageInfo(doc)) {
        zpdfAddIndexOnce(&page->colorSpaceRefs, index);
        zpdfAddIndexOnce(&page->patternRefs, id);
    }
    setPatternCS(doc, index);
    // In file mode the selection ends in one more line feed.
    const char* end = doc->contentInMemory ? "" : "\n";
    // The count of components must match the base of the space just selected: one for gray, three
    // for RGB, four for CMYK. The other arguments are ignored.
    if (kind == 1)
        zpdfContentPrintf(doc, "%.4f /%s scn\n%s", asDouble(c1), p->name, end);
    else if (kind == 2)
        zpdfContentPrintf(doc, "%.4f %.4f %.4f /%s scn\n%s", asDouble(c1), asDouble(c2), asDouble(c3), p->name, end);
    else
        zpdfContentPrintf(doc, "%.4f %.4f %.4f %.4f /%s scn\n%s", asDouble(c1), asDouble(c2), asDouble(c3), asDouble(c4), p->name, end);
    doc->currentPattern = id;
    doc->currentPatternColorSpace = index;
    return index;
}

// Builds a new cell on each call; reuse is up to zpdf_setPredefinedPattern, which keeps the ids.
int _zpdf_createPredefinedPattern(_zpdf_doc* doc, int number)
{
    if (doc == nullptr)
        return -1;
    if (number >= 1 && number <= 8)
        return dotPattern(doc, number);
    if (number == 9 || number == 10)
        return linePattern(doc, number);
    if (number >= 11 && number <= 14)
        return diagonalPattern(doc, number);
    if (number == 15 || number == 16)
        return plainPattern(doc, number);
    zpdf_Error(doc, 1, ZPDF_MODULE, "Pattern %d is not predefined", number);
    return -1;
}

int zpdf_setPredefinedPattern(_zpdf_doc* doc, int number, int kind, uint32_t color)
{
    if (doc == nullptr) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Null document context to set predefined pattern id: %d", number);
        return -1;
    }
    if (number < 1 || number > 16) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Invalid predefined pattern id: %d", number);
        return -2;
    }
    float c[4];
    // CMYK is packed from the high byte down, so 0xFF000000 gives 1, 0, 0, 0. The other kinds
    // start at the low byte: 0x000080FF gives 1, 0.502 and 0, and gray uses only the first of
    // these.
    if (kind == 3) {
        for (int i = 0; i < 4; ++i)
            c[i] = static_cast<float>((color >> (24 - 8 * i)) & 0xFF) / 255.0f;
    } else {
        for (int i = 0; i < 3; ++i)
            c[i] = static_cast<float>((color >> (8 * i)) & 0xFF) / 255.0f;
        c[3] = 0;
    }
    // A negative entry means not built yet. Zero cannot serve for that, since it is a valid id.
    // After a failure the entry stays negative and the next call tries again.
    int id = doc->predefinedPatterns[number];
    if (id < 0) {
        id = _zpdf_createPredefinedPattern(doc, number);
        if (id < 0)
            return 0;
        doc->predefinedPatterns[number] = id;
    }
    zpdf_setUncoloredPattern(doc, id, kind, c[0], c[1], c[2], c[3]);
    return 0;
}

} // extern "C"

// ------------------------------------------------------------- the writer

void zpdfNumberPatterns(_zpdf_doc* doc, int* next)
{
    // Has to run before the patterns or the pages' resources are written, as both print these
    // numbers. With *next at 10, two spaces and three patterns get 10 to 14, and *next is left at
    // 15.
    for (int i = 0; i < doc->patternColorSpaceCount; ++i)
        doc->patternColorSpaces[i].objectNumber = (*next)++;
    for (_zpdf_pattern* p = doc->patterns; p != nullptr; p = p->next)
        p->objectNumber = (*next)++;
}

int zpdfWritePatterns(_zpdf_doc* doc)
{
    for (int i = 0; i < doc->patternColorSpaceCount; ++i) {
        const _zpdf_pattern_colorspace& cs = doc->patternColorSpaces[i];
        _zpdf_FillAndWriteIndirectObjectBegin(doc, cs.objectNumber);
        // The underlying space tells the reader how to take the components before the pattern name
        // in scn, for example [/Pattern /DeviceRGB].
        zpdfPrintf(doc, "[/Pattern /%s]\n", patternBases[cs.kind]);
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
    }
    // Every numbered pattern is written, an empty one too: the numbering
    // gave it a place in the cross-reference table.
    for (_zpdf_pattern* p = doc->patterns; p != nullptr; p = p->next) {
        _zpdf_FillAndWriteIndirectObjectBegin(doc, p->objectNumber);
        zpdfPrintf(doc, "<<\n/Type /Pattern\n/PatternType %d\n/PaintType %d\n/TilingType %d\n", p->patternType,
                   p->paintType, p->tilingType);
        zpdfPrintf(doc, "/BBox [0 0 %f %f]\n/XStep %f\n/YStep %f\n", asDouble(p->bboxWidth), asDouble(p->bboxHeight),
                   asDouble(p->xStep), asDouble(p->yStep));
        if (p->imageRefs == nullptr) {
            _zpdf_pdfWrite(doc, "/Resources << /ProcSet [/PDF] >>\n");
        } else {
            _zpdf_pdfWrite(doc, "/Resources << /ProcSet [/PDF /ImageB /ImageC /ImageI]\n/XObject <<\n");
            for (const _zpdf_index_node* n = p->imageRefs; n != nullptr; n = n->next)
                if (n->index >= 0 && n->index < doc->imageCount)
                    zpdfPrintf(doc, "/%s %d 0 R\n", doc->images[n->index]->resourceName,
                               doc->images[n->index]->objectNumber);
            _zpdf_pdfWrite(doc, ">> >>\n");
        }
        // The buffer belongs to the pattern's stream; only packed is owned and freed here.
        unsigned char* data = p->stream->buffer;
        uLongf length = static_cast<uLongf>(p->stream->length);
        unsigned char* packed = nullptr;
        if (doc->compress && length > 0) {
            // Goes in as the room available, with 1024 bytes to spare for data that does not
            // shrink, and holds the packed size afterwards.
            uLongf packedLength = length + 1024;
            packed = static_cast<unsigned char*>(std::malloc(packedLength));
            int code = packed != nullptr ? zpdfCompress(doc, packed, &packedLength, data, length) : Z_MEM_ERROR;
            if (code != Z_OK) {
                // The cell goes uncompressed: a warning, never the end of the run.
                zpdf_GlobalWarning(-1, "ZLIB compress",
                                   "Compressing stream failed with code (%d) for pattern object (%d). Using uncompressed pattern stream.",
                                   code, p->objectNumber);
                std::free(packed);
                // From here on a null packed stands for an uncompressed stream: it decides both
                // the Filter entry and which bytes are written.
                packed = nullptr;
            } else {
                length = packedLength;
            }
        }
        // Length must be the count of bytes actually written, so it is printed only after
        // compression has settled it. No line feed follows the >> because the stream part starts
        // with one.
        zpdfPrintf(doc, "/Matrix [%s]\n%s/Length %lu\n>>", p->matrix, packed != nullptr ? "/Filter /FlateDecode\n" : "",
                   static_cast<unsigned long>(length));
        // _zpdf_WriteStream writes nothing at all for a length of 0, so an empty cell gets its
        // stream keywords here.
        if (length > 0)
            _zpdf_WriteStream(doc, packed != nullptr ? packed : data, length, p->objectNumber, 0);
        else
            _zpdf_pdfWrite(doc, "\nstream\n\nendstream\n");
        std::free(packed);
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
    }
    return 0;
}

// Writes the resource entries for the names the page's operators used, from the lists filled at
// selection. An empty list leaves its dictionary out, and indexes that match no entry are skipped.
void zpdfWritePageGraphicsResources(_zpdf_doc* doc, const _zpdf_page_info* info)
{
    if (info == nullptr)
        return;
    if (info->colorSpaceRefs != nullptr) {
        _zpdf_pdfWrite(doc, "/ColorSpace <<\n");
        for (const _zpdf_index_node* n = info->colorSpaceRefs; n != nullptr; n = n->next)
            if (n->index >= 0 && n->index < doc->patternColorSpaceCount)
                zpdfPrintf(doc, "/%s %d 0 R\n", doc->patternColorSpaces[n->index].name,
                           doc->patternColorSpaces[n->index].objectNumber);
        _zpdf_pdfWrite(doc, ">>\n");
    }
    if (info->patternRefs != nullptr) {
        _zpdf_pdfWrite(doc, "/Pattern <<\n");
        for (const _zpdf_index_node* n = info->patternRefs; n != nullptr; n = n->next)
            if (const _zpdf_pattern* p = zpdfPatternById(doc, n->index))
                zpdfPrintf(doc, "/%s %d 0 R\n", p->name, p->objectNumber);
        _zpdf_pdfWrite(doc, ">>\n");
    }
    if (info->extGStateRefs != nullptr) {
        _zpdf_pdfWrite(doc, "/ExtGState <<\n");
        for (const _zpdf_index_node* n = info->extGStateRefs; n != nullptr; n = n->next)
            if (n->index >= 0 && n->index < doc->blendModeCount)
                zpdfPrintf(doc, "/%s %d 0 R\n", doc->blendModes[n->index].name, doc->blendModes[n->index].objectNumber);
        _zpdf_pdfWrite(doc, ">>\n");
    }
}
