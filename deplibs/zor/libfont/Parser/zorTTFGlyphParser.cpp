/*
 * Collects the glyphs of a subset font under new numbers and adapts the head, hhea and maxp
 * records to them. buildInit makes a list that already holds glyph 0, addGlyph extends it, and
 * buildTables walks it, appending the components of composite glyphs until no entry is left to
 * visit. The entry array, the bitmap of used numbers and the two lookup maps describe the same
 * glyphs, and addGlyph updates them together. buildTables reorders the entries, so positions
 * obtained before it are no longer valid afterwards. buildFinish releases the list.
 */
#include "zorTTFGlyphParser.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorTTFUtils.h"

namespace {

const uint16_t kMaxGlyphs = 0xFFFD; // glyphs and numbers a list can hold
const uint32_t kFirstCapacity = 256;
// Held in 32 bits because 65536 does not fit a uint16_t; doubling from 256 reaches it exactly
// after eight steps.
const uint32_t kMaxCapacity = 65536;
const uint64_t kMinGlyphData = 10;  // numberOfContours and the bounding box
const uint64_t kShortLocaLimit = 0x1FFFF; // largest glyf a short loca can address

// Component flags of composite glyphs.
const uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
const uint16_t WE_HAVE_A_SCALE = 0x0008;
const uint16_t MORE_COMPONENTS = 0x0020;
const uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
const uint16_t WE_HAVE_A_TWO_BY_TWO = 0x0080;

// The highest bit of a byte stands for the lowest number: number 10 is in byte 1 under mask 0x20.
bool isUsed(const tt_glyphs* list, uint16_t n)
{
    return (list->usedNumbers[n / 8] & (0x80 >> (n % 8))) != 0;
}

} // namespace

void zorTTFGlyphParser::fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    zorTTFUtils::vfail(zorTTFUtils::nameOf(stream, "NULL"), format, args);
}

void zorTTFGlyphParser::needList(tt_glyphs* list)
{
    if (list == nullptr)
        fail("Glyph is null");
}

tt_glyphs* zorTTFGlyphParser::buildInit()
{
    std::unique_ptr<tt_glyphs> list(new tt_glyphs);
    // 8192 bytes give one bit for each of the 65536 possible numbers, all cleared at the start.
    list->usedNumbers = new unsigned char[8192]();
    // Glyph 0 takes number 0 first, so findEmptySlot never hands out 0, the value findGlyph
    // returns for an unlisted glyph.
    addGlyph(list.get(), 0, 0);
    return list.release();
}

// A number already in use keeps its first glyph: the call only warns, adds nothing and still
// returns the number.
uint16_t zorTTFGlyphParser::addGlyph(tt_glyphs* list, unsigned short fontIndex, unsigned short newNumber)
{
    needList(list);
    if (isUsed(list, newNumber))
    {
        if (log != nullptr && (log->logLevel & 0x2) != 0)
            log->logInfo("Warning! Slot %u already used.", (unsigned)newNumber);
    }
    else
    {
        if (list->count >= kMaxGlyphs)
            fail("Too many glyphs.");
        if (list->count >= list->capacity)
        {
            // Doubling, so a list that fills up costs linear time, not a
            // copy of the whole list every 256 glyphs.
            uint32_t capacity = list->capacity == 0 ? kFirstCapacity : list->capacity * 2;
            if (capacity > kMaxCapacity)
                capacity = kMaxCapacity;
            tt_glyph_entry* grown = new tt_glyph_entry[capacity];
            if (list->count > 0)
                std::memcpy(grown, list->entries, sizeof(tt_glyph_entry) * list->count);
            // The old array goes only after the new one is allocated and filled, so a failed
            // allocation leaves the list as it was.
            delete[] list->entries;
            list->entries = grown;
            list->capacity = capacity;
        }
        tt_glyph_entry& e = list->entries[list->count];
        e = tt_glyph_entry();
        e.newNumber = newNumber;
        e.fontIndex = fontIndex;
        list->usedNumbers[newNumber / 8] |= (unsigned char)(0x80 >> (newNumber % 8));
        // emplace keeps an existing key, so a font glyph listed under several numbers is found by
        // its first one.
        list->firstByFontIndex.emplace(fontIndex, newNumber);
        list->positionByNumber.emplace(newNumber, list->count);
        list->count++;
    }
    if (newNumber > list->maxNumber)
        list->maxNumber = newNumber;
    return newNumber;
}

// A result of 0 means either not listed or glyph 0 itself; the caller cannot tell the two apart.
uint16_t zorTTFGlyphParser::findGlyph(tt_glyphs* list, unsigned short fontIndex)
{
    needList(list);
    auto it = list->firstByFontIndex.find(fontIndex);
    return it == list->firstByFontIndex.end() ? 0 : it->second;
}

// Gives the position in the entry array, not a glyph number; 0 is also the answer for an unknown
// number.
uint16_t zorTTFGlyphParser::getIndex(tt_glyphs* list, unsigned short newNumber)
{
    needList(list);
    auto it = list->positionByNumber.find(newNumber);
    return it == list->positionByNumber.end() ? 0 : it->second;
}

// Only finds a number and does not reserve it: without an addGlyph in between, a second call
// returns the same one. With 0 to 9 used, byte 0 is full and skipped, and byte 1 yields 10.
// Numbers above 0xFFFD are not given out.
uint16_t zorTTFGlyphParser::findEmptySlot(tt_glyphs* list)
{
    needList(list);
    for (uint32_t byte = list->firstFree / 8; byte <= kMaxGlyphs / 8; byte++)
    {
        if (list->usedNumbers[byte] == 0xFF)
            continue;
        for (uint32_t n = byte * 8; n < byte * 8 + 8 && n <= kMaxGlyphs; n++)
        {
            if (!isUsed(list, (uint16_t)n))
            {
                list->firstFree = n;
                return (uint16_t)n;
            }
        }
    }
    fail("No empty glyph slot available.");
}

// Records length and advance of one entry and lists the components it names. The entry is written
// through list->entries before any addGlyph call, as that call may move the array.
void zorTTFGlyphParser::walkGlyph(tt_glyphs* list, uint16_t pos, const uint64_t* offsets, uint16_t numGlyphs,
                                  long glyfPos, long glyfEnd, const tt_longMetrics* const* metrics,
                                  std::unordered_map<uint16_t, uint32_t>& walked)
{
    unsigned g = list->entries[pos].fontIndex;
    if (g >= numGlyphs)
        fail("Invalid glyph index (gid %u)", g);
    // A loca that runs backwards or past the glyf table would ask for a
    // glyph of any size: refused before anything is read.
    if (offsets[g + 1] < offsets[g] || glyfPos + offsets[g + 1] > (uint64_t)glyfEnd)
        fail("Invalid TrueType glyph data (gid %u).", g);
    uint64_t length = offsets[g + 1] - offsets[g];
    list->entries[pos].dataLength = length;
    list->entries[pos].advanceWidth = metrics[g]->advance;
    // A glyph listed again (glyph 0, which a component naming it lists once
    // more) is not read again: its other components are listed since its
    // first walk, so only those naming glyph 0 add an entry each. Reading it
    // again would make a font that names glyph 0 inside glyph 0 cost a read
    // of the glyph per entry of the whole list.
    auto seen = walked.find((uint16_t)g);
    if (seen != walked.end())
    {
        for (uint32_t i = 0; i < seen->second; i++)
            addGlyph(list, 0, findEmptySlot(list));
        return;
    }
    // Created before the empty-glyph return, so an empty glyph counts as walked too. The reference
    // stays valid because nothing else is inserted into the map during this walk.
    uint32_t& zeros = walked[(uint16_t)g];
    if (length == 0)
        return;
    if (length < kMinGlyphData)
        fail("Invalid TrueType glyph data (gid %u).", g);

    std::vector<unsigned char> data(length);
    stream->setOffset(glyfPos + (long)offsets[g]);
    zorTTFUtils::readBytes(stream, directory, data.data(), (long)length);
    // A negative contour count marks a composite glyph; simple glyphs name no components.
    int16_t contours = (int16_t)((data[0] << 8) | data[1]);
    if (contours >= 0)
        return;

    // Component records follow the 10-byte header and vary in size: 4 bytes of flags and index, 2
    // or 4 of arguments, and up to 8 of scaling. With word arguments and separate x and y scales a
    // record takes 12 bytes, so the second starts at 22.
    uint64_t at = kMinGlyphData;
    uint16_t flags;
    do
    {
        // The first test guards the unsigned subtraction, which would wrap when skipped arguments
        // end past the data.
        if (at > length || length - at < 4)
            fail("Invalid TrueType glyph data (gid %u): %u bytes", g, (unsigned)length);
        flags = (uint16_t)((data[at] << 8) | data[at + 1]);
        unsigned c = (unsigned)((data[at + 2] << 8) | data[at + 3]);
        at += 4;
        if (c >= numGlyphs)
            fail("Invalid gid (%u > %u) in composite glyph %u.", c, (unsigned)numGlyphs, g);
        if (c == 0)
            zeros++;
        // Listing a component only once also ends the walk for glyphs that name each other in a
        // circle.
        if (findGlyph(list, (uint16_t)c) == 0)
            addGlyph(list, (uint16_t)c, findEmptySlot(list));
        at += (flags & ARG_1_AND_2_ARE_WORDS) ? 4 : 2;
        if (flags & WE_HAVE_A_SCALE)
            at += 2;
        else if (flags & WE_HAVE_AN_X_AND_Y_SCALE)
            at += 4;
        else if (flags & WE_HAVE_A_TWO_BY_TWO)
            at += 8;
    } while (flags & MORE_COMPONENTS);
}

int zorTTFGlyphParser::buildTables(tt_glyphs* list, tt_head_table* head, tt_hhea_table* hhea, tt_maxp_table* maxp,
                                   tt_os2__table*, tt_vhea_table*)
{
    needList(list);
    if (list->count == 0xFFFF)
        fail("Too many glyphs.");
    if (hhea->metricDataFormat != 0)
        fail("Unknown metricDataFormat.");
    list->unitsPerEm = head->unitsPerEm;
    uint16_t numGlyphs = maxp->numGlyphs;

    zorTTFUtils::locateTable(stream, directory, "hmtx");
    tt_longMetrics** hmtx = zorTTFUtils::readLongMetrics(stream, numGlyphs, hhea->numberOfHMetrics, directory);
    // Frees the metrics on every exit, including an exception out of walkGlyph.
    struct Release
    {
        tt_longMetrics** a;
        int n;
        ~Release()
        {
            if (n > 0)
                zorTTFUtils::releaseLongMetrics(a, n);
            else
                delete[] a;
        }
    } release{hmtx, numGlyphs};

    zorTTFUtils::locateTable(stream, directory, "loca");
    if (head->indexToLocFormat != 0 && head->indexToLocFormat != 1)
        fail("Unknown IndexToLocFormat.");
    // One offset more than there are glyphs: a glyph's length is the next offset minus its own,
    // and the last glyph needs that too.
    std::vector<uint64_t> offsets((size_t)numGlyphs + 1);
    const size_t width = head->indexToLocFormat == 0 ? 2 : 4;
    std::vector<unsigned char> loca(width * offsets.size());
    zorTTFUtils::readBytes(stream, directory, loca.data(), (long)loca.size());
    for (size_t i = 0; i < offsets.size(); i++)
    {
        const unsigned char* p = &loca[width * i];
        // Short offsets are stored halved.
        offsets[i] = width == 2 ? 2ull * ((p[0] << 8) | p[1])
                                : ((uint64_t)p[0] << 24) | ((uint64_t)p[1] << 16) | ((uint64_t)p[2] << 8) | p[3];
    }

    long glyfPos = zorTTFUtils::locateTable(stream, directory, "glyf");
    long glyfEnd = glyfPos + zorTTFUtils::findTableLen(directory, "glyf");
    // Components found on the way are appended, so the walk reaches them too.
    std::unordered_map<uint16_t, uint32_t> walked;
    // The count is read again on each pass because walkGlyph makes the list grow.
    for (uint32_t pos = 0; pos <= kMaxGlyphs && pos < list->count; pos++)
        walkGlyph(list, (uint16_t)pos, offsets.data(), numGlyphs, glyfPos, glyfEnd, hmtx, walked);

    // Sorting moves entries, so the map from number to position is rebuilt. The map by font index
    // holds numbers and stays valid.
    std::qsort(list->entries, list->count, sizeof(tt_glyph_entry), zorTTFUtils::glyfCmp);
    list->positionByNumber.clear();
    for (uint16_t i = 0; i < list->count; i++)
        list->positionByNumber.emplace(list->entries[i].newNumber, i);

    // Glyphs after the last change of advance share one long metric.
    uint16_t longMetrics = 1;
    // Needs a list that is not empty, which the glyph 0 added by buildInit provides.
    uint16_t last = list->entries[list->count - 1].advanceWidth;
    for (uint32_t i = list->count; i > 0; i--)
    {
        if (list->entries[i - 1].advanceWidth != last)
        {
            // The glyph after the last differing one carries the shared advance, hence + 2 for a
            // count. Advances 500, 600, 700, 600, 600 for numbers 0 to 4 differ last at 2, which
            // gives 4 long metrics.
            longMetrics = (uint16_t)(list->entries[i - 1].newNumber + 2);
            break;
        }
    }
    // glyf sizes are padded to 4 bytes in a subset.
    uint64_t total = 0;
    for (uint16_t i = 0; i < list->count; i++)
        total += (list->entries[i].dataLength + 3) / 4 * 4;

    hhea->numberOfHMetrics = longMetrics;
    // The total is a multiple of 4, so the largest that keeps short offsets is 0x1FFFC, stored
    // halved as 0xFFFE.
    head->indexToLocFormat = total > kShortLocaLimit ? 1 : 0;
    // The TrueType checksums are computed with this field at zero.
    head->checkSumAdjustment = 0;
    // Counts up to the highest number, gaps included: a list with only numbers 0 and 5 gives 6.
    maxp->numGlyphs = (uint16_t)(list->maxNumber + 1);
    // Must follow the sum above, which is the last use of the lengths measured in the source font.
    for (uint16_t i = 0; i < list->count; i++)
        list->entries[i].dataLength = 0;
    return 0;
}

void zorTTFGlyphParser::buildFinish(tt_glyphs* list)
{
    if (list == nullptr)
        return;
    delete[] list->entries;
    delete[] list->usedNumbers;
    delete list;
}
