// The IOCA segment parser: walks the self-defining fields of one segment and
// builds its image contents, tiles, parameters and data segment positions.
// Data is not copied while parsing; a tile's bands are gathered once when
// the tile is read.
#include "zorIOCAInternal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// ---- trace ----------------------------------------------------------------

static bool bTrace = false;
// Borrowed from the handle given to setTrace, which keeps ownership. Together with bTrace and
// iTraceIndent it is shared by the whole program, so one trace is active at a time.
static _zorTraceList* pmTraceList = nullptr;
static int iTraceIndent = 1;

// Points tracing at the handle's list, or turns it off when the handle or its list is null.
// Starting a trace also resets the indent to 1, so a level left by setTraceIndent does not carry
// over.
void setTrace(_zorIOCA* handle)
{
    if (handle != nullptr && handle->traceList != nullptr) {
        bTrace = true;
        pmTraceList = handle->traceList;
        iTraceIndent = 1;
    } else {
        clearTrace();
    }
}

void clearTrace()
{
    bTrace = false;
    pmTraceList = nullptr;
}

bool isTraceOn()
{
    return bTrace && pmTraceList != nullptr;
}

// Affects only addMessageToTrace, because addFormattedToTrace takes its own level with each call.
void setTraceIndent(int level)
{
    iTraceIndent = level;
}

// Copies the text behind one to three tabs and links it at the tail of the current list. Level 1
// gives one tab, level 2 gives two, and any other value gives three. Nodes and texts come from
// malloc because freeTraceList releases them with free.
static void appendTrace(int level, const char* text)
{
    if (!isTraceOn())
        return;
    const char* indent = level == 1 ? "\t" : level == 2 ? "\t\t" : "\t\t\t";
    size_t size = strlen(indent) + strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    _zorTraceNode* node = static_cast<_zorTraceNode*>(malloc(sizeof(_zorTraceNode)));
    // Tracing must not disturb the parse, so a failed allocation just drops this line. Since free
    // accepts null, both pointers can be passed whichever one failed.
    if (copy == nullptr || node == nullptr) {
        free(copy);
        free(node);
        return;
    }
    snprintf(copy, size, "%s%s", indent, text);
    node->text = copy;
    node->next = nullptr;
    // A null tail means the list is empty, so the node also becomes the head. Keeping the tail
    // makes each append constant time however long the trace grows.
    if (pmTraceList->tail != nullptr)
        pmTraceList->tail->next = node;
    else
        pmTraceList->head = node;
    pmTraceList->tail = node;
}

void addMessageToTrace(const char* text)
{
    appendTrace(iTraceIndent, text);
}

void addFormattedToTrace(int level, const char* format, ...)
{
    // Tested here as well as in appendTrace, so the many calls made while parsing skip the
    // formatting cost when tracing is off.
    if (!isTraceOn())
        return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf limits the text to 1023 characters plus the terminator; a longer line is cut, not
    // rejected.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    appendTrace(level, line);
}

// Frees the nodes, their texts and the list itself, which must have been allocated with new. The
// next pointer is saved before its node is freed. pmTraceList is not reset here, so call
// clearTrace first if this list is the active one.
void freeTraceList(_zorTraceList* list)
{
    if (list == nullptr)
        return;
    for (_zorTraceNode* node = list->head; node != nullptr;) {
        _zorTraceNode* next = node->next;
        free(node->text);
        free(node);
        node = next;
    }
    delete list;
}

// ---- records ----------------------------------------------------------------

_zorImageProps* newImageProps()
{
    _zorImageProps* props = new _zorImageProps();
    // Zeroing the bytes relies on the struct holding plain data only. A member with its own
    // constructor, such as a string, would be corrupted here; the same holds for the tile, content
    // and offset records.
    memset(props, 0, sizeof *props);
    props->compression = ZIOCA_COMP_NONE;
    props->ideSize = 1;
    props->bitsPerComponent1 = 1;
    // Both offsets keep this value until a Tile TOC entry or a Tile Position field overwrites
    // them, so it also marks properties that were given no position.
    props->xOffset = 2147483647;
    props->yOffset = 2147483647;
    props->relativeResolution = 1;
    return props;
}

static _zorTile* newTile()
{
    // A new tile has no properties, no bands and no successor. Its props stay null until Begin
    // Tile or End Image Content attaches them, so code that receives a tile must allow for null.
    _zorTile* tile = new _zorTile();
    memset(tile, 0, sizeof *tile);
    return tile;
}

static void freeOffsets(_zorImageDataoffset* offsets)
{
    if (offsets == nullptr)
        return;
    // Offsets and lengths are two separate lists with their own nodes, so both are walked. The
    // lastOffset and lastLength members point into these same nodes and are not freed on their
    // own.
    for (_zorOffsetNode* list : {offsets->segmentOffsets, offsets->segmentLengths}) {
        while (list != nullptr) {
            _zorOffsetNode* next = list->next;
            delete list;
            list = next;
        }
    }
    delete offsets;
}

static void freeData(_zorImageData* data)
{
    if (data == nullptr)
        return;
    delete[] data->data;
    delete data;
}

// Frees this tile and every tile linked after it, with their properties, gathered blocks and
// offset records. To free a single tile, clear its next pointer first.
void freeTile(_zorTile* tile)
{
    // Iterative, so a segment of many tiles cannot exhaust the stack.
    while (tile != nullptr) {
        _zorTile* next = tile->next;
        delete tile->props;
        delete tile->maskProps;
        for (int i = 0; i < 4; i++) {
            freeData(tile->bandData[i]);
            freeOffsets(tile->bandOffsets[i]);
            freeData(tile->maskData[i]);
            freeOffsets(tile->maskOffsets[i]);
        }
        delete tile;
        tile = next;
    }
}

// Frees the whole chain of contents from this one on, each with its tiles. A handle's
// currentContent and currentTile may point into the chain and must not be used afterwards.
void freeImageContent(_zorImageContent* content)
{
    while (content != nullptr) {
        _zorImageContent* next = content->next;
        freeTile(content->firstTile);
        delete content;
        content = next;
    }
}

// Mirrors the bits by swapping nibbles, then pairs, then neighbouring bits. For example 0x13
// becomes 0x31, then 0xC4, then 0xC8. Applying it twice gives the original byte back, so data must
// pass through it exactly once.
unsigned char reverseByte(unsigned char value)
{
    value = static_cast<unsigned char>((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = static_cast<unsigned char>((value & 0xCC) >> 2 | (value & 0x33) << 2);
    value = static_cast<unsigned char>((value & 0xAA) >> 1 | (value & 0x55) << 1);
    return value;
}

// ---- buffer reader ------------------------------------------------------------

namespace {

// A bounds-checked cursor over a buffer it does not own. A read or skip that does not fit returns
// false and leaves the offset where it was, and no operation moves the offset past size.
struct _zorBufferReader {
    const unsigned char* data;
    uint64_t size;
    uint64_t offset;

    bool readByte(uint8_t* value)
    {
        if (offset >= size)
            return false;
        *value = data[offset++];
        return true;
    }
    // Two bytes big-endian: 0x01 0x2C gives 300.
    bool readShort(uint16_t* value)
    {
        if (size - offset < 2 || offset > size)
            return false;
        *value = static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]);
        offset += 2;
        return true;
    }
    // Four bytes big-endian. Sizes in the segment are unsigned 32-bit values.
    bool readLong(uint64_t* value)
    {
        // Testing offset > size first keeps the unsigned subtraction from wrapping to a huge
        // value. The bytes are widened before shifting, since a top byte of 0x80 or more shifted
        // by 24 would not fit a signed int.
        if (offset > size || size - offset < 4)
            return false;
        *value = static_cast<uint64_t>(data[offset]) << 24 | static_cast<uint64_t>(data[offset + 1]) << 16 |
                 static_cast<uint64_t>(data[offset + 2]) << 8 | data[offset + 3];
        offset += 4;
        return true;
    }
    // A zero or negative count succeeds without moving, so callers may pass a computed remainder
    // directly. Comparing with the bytes left, and not adding to the offset first, avoids
    // overflow.
    bool skipBytes(int64_t count)
    {
        if (count <= 0)
            return true;
        if (offset > size || static_cast<uint64_t>(count) > size - offset)
            return false;
        offset += static_cast<uint64_t>(count);
        return true;
    }
    bool isEndOfBuffer() const { return offset >= size; }
};

} // namespace

// Parse state shared by all the field readers and set up by readHeader. Being static, it allows
// only one parse at a time. The current content and tile always belong to the handle's chain; the
// current properties belong to the parser until a tile takes them over.
static _zorBufferReader pmBufReader;
static _zorIOCA* pmHandle = nullptr;
static _zorImageContent* pmCurrentImageContent = nullptr;
static _zorTile* pmCurrentTile = nullptr;
static _zorImageProps* pmCurrentImageProps = nullptr;

// Returns ZIOCA_BEYOND_BUFFER from the enclosing function, so it fits only functions that return a
// status code. The do/while wrapper makes it a single statement, which lets it follow an if or for
// without braces. In a chain of reads the earlier ones may already have advanced the offset; that
// does no harm, as the error ends the parse.
#define READ_OR_FAIL(call)                                                                                       \
    do {                                                                                                         \
        if (!(call))                                                                                             \
            return ZIOCA_BEYOND_BUFFER;                                                                          \
    } while (0)

static const char* unitBaseText(uint8_t unitBase)
{
    return unitBase == 0 ? "Unitbase 10 Inches" : unitBase == 1 ? "Unitbase 10 Centimeters" : "Unitbase is Logical";
}

// Keeps width and actualWidth equal whenever a field supplies a width, so the readers should set
// the width through here and not assign one member alone.
static void setWidth(_zorImageProps* props, uint64_t width)
{
    props->width = width;
    props->actualWidth = width;
}

// Serves both the tile's own properties and those of its transparency mask. All nine bytes after
// the length are read before anything is stored, so a field that is cut short leaves the
// properties unchanged.
static int readImageSize(_zorImageProps* props)
{
    uint8_t length, unitBase;
    uint16_t xRes, yRes, width, height;
    READ_OR_FAIL(pmBufReader.readByte(&length));
    addFormattedToTrace(3, "Length: %d", length);
    // The layout is fixed whatever the length says.
    READ_OR_FAIL(pmBufReader.readByte(&unitBase) && pmBufReader.readShort(&xRes) && pmBufReader.readShort(&yRes) &&
                 pmBufReader.readShort(&width) && pmBufReader.readShort(&height));
    props->unitBase = unitBase;
    props->xResolution = xRes;
    props->yResolution = yRes;
    setWidth(props, width);
    props->height = height;
    addFormattedToTrace(3, "%s", unitBaseText(unitBase));
    addFormattedToTrace(3, "Pixels Per unitbase in X Axis: %d", xRes);
    addFormattedToTrace(3, "Pixels Per unitbase in Y Axis: %d", yRes);
    addFormattedToTrace(3, "Image Width: %d", width);
    addFormattedToTrace(3, "Image Height: %d", height);
    return ZIOCA_OK;
}

static int readImageEncoding(_zorImageProps* props)
{
    uint8_t length, compression, recording, bitOrder;
    READ_OR_FAIL(pmBufReader.readByte(&length));
    addFormattedToTrace(3, "Length: %d", length);
    READ_OR_FAIL(pmBufReader.readByte(&compression) && pmBufReader.readByte(&recording));
    props->compression = compression;
    props->recordingAlgorithm = recording;
    addFormattedToTrace(3, "Compression Type (%d): %s", compression, zioca_getCompressionName(compression));
    addFormattedToTrace(3, "Recording Algorithm Id:(%d)", recording);
    // The bit order byte is present only when the length is 3. Otherwise fillBitOrder keeps its
    // earlier value, which is 0 in new properties, and gatherBands then leaves the bits as they
    // are.
    if (length == 3) {
        READ_OR_FAIL(pmBufReader.readByte(&bitOrder));
        props->fillBitOrder = bitOrder;
        addFormattedToTrace(3, "Fill Bit Order: %d", bitOrder);
    }
    return ZIOCA_OK;
}

// Adds a value at the end in constant time. Head and tail must both start as null, which the
// zeroed offset record ensures.
static void appendNode(_zorOffsetNode** head, _zorOffsetNode** tail, uint64_t value)
{
    _zorOffsetNode* node = new _zorOffsetNode{value, nullptr};
    if (*tail != nullptr)
        (*tail)->next = node;
    else
        *head = node;
    *tail = node;
}

// Image Data (band 0) or Band Image Data: records one segment of the band in
// the tile's (or mask's) segment lists.
static int readDataSegment(bool banded, _zorImageDataoffset** offsets, int32_t* bandCount)
{
    uint16_t length;
    READ_OR_FAIL(pmBufReader.readShort(&length));
    int64_t dataLength = length;
    int band = 1;
    if (banded) {
        uint8_t bandNr, reserved1, reserved2;
        addFormattedToTrace(3, "Length: %d", length - 1);
        READ_OR_FAIL(pmBufReader.readByte(&bandNr) && pmBufReader.readByte(&reserved1) &&
                     pmBufReader.readByte(&reserved2));
        addFormattedToTrace(3, "Band Nr: %d", bandNr);
        if (reserved1 != 0)
            addFormattedToTrace(3, "Warning:Reserved Byte in Band Image Data is not zero");
        if (reserved2 != 0)
            addFormattedToTrace(3, "Warning:Reserved Byte in Band Image Data is not zero");
        // A tile holds four bands; any other number would address no slot.
        if (bandNr < 1 || bandNr > 4) {
            addFormattedToTrace(3, "Band count is invalid. Band Nr:%d", bandNr);
            return ZIOCA_BAND_COUNT;
        }
        band = bandNr;
        // The length also counts the band number and the two reserved bytes just read: a length of
        // 103 leaves 100 bytes of data. A length below 3 gives a negative result, which is raised
        // to zero further down.
        dataLength = static_cast<int64_t>(length) - 3;
    } else {
        addFormattedToTrace(3, "Length: %d", length);
    }
    // Taken after the field's own header, so it is the position of the first data byte within the
    // handle's data.
    uint64_t start = pmBufReader.offset;
    if (dataLength < 0)
        dataLength = 0;
    // Moves past the data without copying it, and also proves that the segment lies inside the
    // buffer. This must come before the segment is recorded, because gatherBands copies from the
    // recorded positions without checking them again.
    READ_OR_FAIL(pmBufReader.skipBytes(dataLength));
    // For banded data the count is the highest band number met, not the number of distinct bands.
    // Bands 1 and 3 alone give a count of 3 with a null slot for band 2, which gatherBands reports
    // as an error.
    if (banded) {
        if (*bandCount < band)
            *bandCount = band;
    } else {
        *bandCount = 1;
    }
    // A reference to the slot itself, so a record created here is stored directly in the tile.
    // Later segments of the same band find it and append to it.
    _zorImageDataoffset*& record = offsets[band - 1];
    if (record == nullptr) {
        record = new _zorImageDataoffset();
        memset(record, 0, sizeof *record);
        record->bandIndex = static_cast<uint32_t>(band - 1);
    }
    // One node goes onto each list for every segment, even an empty one, because gatherBands walks
    // the two lists in step. totalLength must stay the sum of the lengths, as it sizes the block
    // they are copied into.
    appendNode(&record->segmentOffsets, &record->lastOffset, start);
    appendNode(&record->segmentLengths, &record->lastLength, static_cast<uint64_t>(dataLength));
    record->totalLength += static_cast<uint64_t>(dataLength);
    record->segmentCount++;
    return ZIOCA_OK;
}

// Skips a field that has a one-byte length, which counts only the bytes after it. A length of 5
// therefore moves the reader six bytes in all.
static int skipShortLength()
{
    uint8_t length;
    READ_OR_FAIL(pmBufReader.readByte(&length));
    addFormattedToTrace(3, "Length: %d", length);
    READ_OR_FAIL(pmBufReader.skipBytes(length));
    return ZIOCA_OK;
}

// The counterpart of skipShortLength for fields whose identifier starts with 0xFE, which carry a
// two-byte length.
static int skipLongLength()
{
    uint16_t length;
    READ_OR_FAIL(pmBufReader.readShort(&length));
    addFormattedToTrace(3, "Length: %d", length);
    READ_OR_FAIL(pmBufReader.skipBytes(length));
    return ZIOCA_OK;
}

static int readTransparencyMask()
{
    uint8_t length;
    READ_OR_FAIL(pmBufReader.readByte(&length));
    addFormattedToTrace(3, "Length: %d", length);
    // Created once per tile and owned by it. A second mask field in the same tile reuses these
    // properties and appends its data to the same band records.
    if (pmCurrentTile->maskProps == nullptr)
        pmCurrentTile->maskProps = newImageProps();
    _zorImageProps* props = pmCurrentTile->maskProps;
    // Reads the nested fields itself and does not return to readField, so size and encoding go to
    // the mask's properties and data to the mask's bands, leaving the tile's own untouched. The
    // loop ends at End Transparency Mask (0x8F); reaching the end of the buffer between fields
    // also counts as success.
    while (!pmBufReader.isEndOfBuffer()) {
        uint8_t id;
        READ_OR_FAIL(pmBufReader.readByte(&id));
        int result = ZIOCA_OK;
        if (id == 0x94) {
            addFormattedToTrace(2, "Image Size");
            result = readImageSize(props);
        } else if (id == 0x95) {
            addFormattedToTrace(2, "Image Encoding");
            result = readImageEncoding(props);
        } else if (id == 0x8F) {
            uint8_t endLength;
            READ_OR_FAIL(pmBufReader.readByte(&endLength));
            addFormattedToTrace(2, "End Transparency Mask");
            return ZIOCA_OK;
        } else if (id == 0xFE) {
            uint8_t second;
            READ_OR_FAIL(pmBufReader.readByte(&second));
            if (second == 0x92 || second == 0x9C) {
                addFormattedToTrace(2, second == 0x92 ? "Image Data" : "Band Image Data");
                result = readDataSegment(second == 0x9C, pmCurrentTile->maskOffsets, &pmCurrentTile->maskBandCount);
            } else {
                // Unknown fields inside a mask are skipped by their own length, two bytes wide
                // after 0xFE and one byte wide otherwise, so the reader lands on the next
                // identifier.
                uint16_t fieldLength;
                READ_OR_FAIL(pmBufReader.readShort(&fieldLength));
                addFormattedToTrace(2, "Unhandled Self defining field:0x%2x%2x  Lenght:%d", 0xFE, second, fieldLength);
                READ_OR_FAIL(pmBufReader.skipBytes(fieldLength));
            }
        } else {
            uint8_t fieldLength;
            READ_OR_FAIL(pmBufReader.readByte(&fieldLength));
            addFormattedToTrace(2, "Unhandled Self defining field:0x%2x Lenght:%d", id, fieldLength);
            READ_OR_FAIL(pmBufReader.skipBytes(fieldLength));
        }
        if (result != ZIOCA_OK)
            return result;
    }
    return ZIOCA_OK;
}

static int readTileToc()
{
    // End Image Content checks this flag: with a table of contents it leaves the tile count and
    // the attaching of properties to Begin Tile.
    pmCurrentImageContent->hasTileToc = true;
    uint16_t length;
    uint8_t reserved1, reserved2;
    READ_OR_FAIL(pmBufReader.readShort(&length));
    addFormattedToTrace(3, "Length: %d", length);
    READ_OR_FAIL(pmBufReader.readByte(&reserved1) && pmBufReader.readByte(&reserved2));
    if (reserved1 != 0)
        addFormattedToTrace(3, "Warning:Reserved Bytes in TOC is not zero");
    if (reserved2 != 0)
        addFormattedToTrace(3, "Warning:Reserved Bytes in TOC is not zero");
    // The length counts the two reserved bytes, and each group takes 26: four 4-byte values, two
    // single bytes and an 8-byte position. A length of 54 leaves 52, which is two groups; a length
    // of 40 leaves 38, so one group is read and the remaining 12 bytes raise
    // ZIOCA_TILE_TOC_LENGTH.
    int remaining = static_cast<int>(length) - 2;
    int tileNumber = 0;
    while (remaining > 0) {
        if (remaining < 26) {
            addFormattedToTrace(3, "Tile TOC repeating group length invalid.Length:%d", remaining);
            return ZIOCA_TILE_TOC_LENGTH;
        }
        uint64_t xOffset, yOffset, width, height;
        uint8_t relRes, compression, position[8];
        READ_OR_FAIL(pmBufReader.readLong(&xOffset) && pmBufReader.readLong(&yOffset) &&
                     pmBufReader.readLong(&width) && pmBufReader.readLong(&height) &&
                     pmBufReader.readByte(&relRes) && pmBufReader.readByte(&compression));
        for (uint8_t& byte : position)
            READ_OR_FAIL(pmBufReader.readByte(&byte));
        // Every group writes to the same current properties, so after the loop they hold the
        // values of the last group. The other groups show up only in the trace.
        pmCurrentImageProps->xOffset = static_cast<int64_t>(xOffset);
        pmCurrentImageProps->yOffset = static_cast<int64_t>(yOffset);
        setWidth(pmCurrentImageProps, width);
        pmCurrentImageProps->height = height;
        pmCurrentImageProps->relativeResolution = relRes;
        pmCurrentImageProps->compression = compression;
        addFormattedToTrace(3, "Tile Number: %d\n", ++tileNumber);
        addFormattedToTrace(3, "Horrizontal Offset relative to Image Origin:%llu", (unsigned long long)xOffset);
        addFormattedToTrace(3, "Vertical Offset relative to Image Origin:%llu", (unsigned long long)yOffset);
        addFormattedToTrace(3, "Horrizontal size:%llu", (unsigned long long)width);
        addFormattedToTrace(3, "Vertical size:%llu", (unsigned long long)height);
        addFormattedToTrace(3, "Relative Resolution:%d", relRes);
        addFormattedToTrace(3, "Compression Type (%d): %s", compression, zioca_getCompressionName(compression));
        addFormattedToTrace(3, "Tile Data Position:0x%02X%02X%02X%02X%02X%02X%02X%02X", position[0], position[1],
                            position[2], position[3], position[4], position[5], position[6], position[7]);
        remaining -= 26;
    }
    return ZIOCA_OK;
}

static int readIDEStructure()
{
    uint8_t length, flags, format, reserved[3], size1, size2 = 0, size3 = 0, size4 = 0;
    READ_OR_FAIL(pmBufReader.readByte(&length));
    addFormattedToTrace(3, "Length: %d", length);
    READ_OR_FAIL(pmBufReader.readByte(&flags) && pmBufReader.readByte(&format));
    for (uint8_t& byte : reserved)
        READ_OR_FAIL(pmBufReader.readByte(&byte));
    READ_OR_FAIL(pmBufReader.readByte(&size1));
    // The length tells how many component sizes follow: 6 covers the flags, format, reserved bytes
    // and first size, while 7, 8 and 9 add the second, third and fourth. Sizes that are not
    // present are stored as 0.
    if (length > 6)
        READ_OR_FAIL(pmBufReader.readByte(&size2));
    if (length > 7)
        READ_OR_FAIL(pmBufReader.readByte(&size3));
    if (length == 9)
        READ_OR_FAIL(pmBufReader.readByte(&size4));
    // Stored only after every read has succeeded, so a field that is cut short changes nothing.
    pmCurrentImageProps->ideFlags = flags;
    pmCurrentImageProps->colorSpace = format;
    pmCurrentImageProps->bitsPerComponent1 = size1;
    pmCurrentImageProps->bitsPerComponent2 = size2;
    pmCurrentImageProps->bitsPerComponent3 = size3;
    pmCurrentImageProps->bitsPerComponent4 = size4;
    addFormattedToTrace(3, "%s", (flags & 1) ? "Subtractive" : "Additive");
    addFormattedToTrace(3, "%s", (flags & 2) ? "Gray Coding off" : "Gray Coding on");
    addFormattedToTrace(3, "ColorSpace Id (%d): %s", format, zioca_getColorSpaceName(format));
    for (uint8_t byte : reserved)
        if (byte != 0)
            addFormattedToTrace(3, "Warning:Reserved Byte  in IDE Structure is not zero");
    addFormattedToTrace(3, "Bits Per Component 1:%d", size1);
    if (length > 6)
        addFormattedToTrace(3, "Bits Per Component 2:%d", size2);
    if (length > 7)
        addFormattedToTrace(3, "Bits Per Component 3:%d", size3);
    if (length == 9)
        addFormattedToTrace(3, "Bits Per Component 4:%d", size4);
    return ZIOCA_OK;
}

static int readBandImage()
{
    uint8_t length, count;
    READ_OR_FAIL(pmBufReader.readByte(&length));
    addFormattedToTrace(3, "Length: %d", length);
    // The count byte is part of the length, so a length of zero leaves no room for it.
    if (length < 1)
        return ZIOCA_BEYOND_BUFFER;
    READ_OR_FAIL(pmBufReader.readByte(&count));
    // The band list must lie within the field.
    if (static_cast<int>(count) + 1 > length)
        return ZIOCA_BEYOND_BUFFER;
    // Only the number of bands is kept; the bits of each band go to the trace. This is the
    // properties' bandCount, separate from the tile's bandCount that readDataSegment maintains and
    // gatherBands uses.
    pmCurrentImageProps->bandCount = count;
    addFormattedToTrace(3, "Number of bands: %d", count);
    for (int i = 1; i <= count; i++) {
        uint8_t bits;
        READ_OR_FAIL(pmBufReader.readByte(&bits));
        addFormattedToTrace(3, "Band Nr: %d Bits Per Band: %d", i, bits);
    }
    // Passes over whatever the field holds beyond its band list. With length 6 and count 3, two
    // bytes are skipped; with length 4 and count 3, none.
    READ_OR_FAIL(pmBufReader.skipBytes(static_cast<int64_t>(length) - 1 - count));
    return ZIOCA_OK;
}

// Reads a fixed layout of 16 bytes after the length, whatever the length says, and only traces it.
// Nothing is stored in the tile or its properties.
static int readTileSetColor()
{
    uint8_t length, space, reserved[3], sizes[4];
    uint16_t values[4];
    READ_OR_FAIL(pmBufReader.readByte(&length));
    addFormattedToTrace(3, "Length: %d", length);
    READ_OR_FAIL(pmBufReader.readByte(&space));
    for (uint8_t& byte : reserved)
        READ_OR_FAIL(pmBufReader.readByte(&byte));
    for (uint8_t& byte : sizes)
        READ_OR_FAIL(pmBufReader.readByte(&byte));
    for (uint16_t& value : values)
        READ_OR_FAIL(pmBufReader.readShort(&value));
    addFormattedToTrace(3, "ColorSpace Id (%d): %s", space, zioca_getColorSpaceName(space));
    for (uint8_t byte : reserved)
        if (byte != 0)
            addFormattedToTrace(3, "Warning:Reserved Bytes in Tile Set Color is not zero");
    for (int i = 0; i < 4; i++)
        addFormattedToTrace(3, "Bits Per Component %d:%d", i + 1, sizes[i]);
    for (int i = 0; i < 4; i++)
        addFormattedToTrace(3, "Color value of Component %d:%d", i + 1, values[i]);
    return ZIOCA_OK;
}

// Properties made at Begin Image Content stay unattached until Begin Tile or
// End Image Content; a content cut short leaves them to the parser to free.
static void releaseDanglingProps()
{
    // If the current tile already holds this pointer, freeTile will delete it, and deleting it
    // here too would free it twice.
    if (pmCurrentImageProps != nullptr && (pmCurrentTile == nullptr || pmCurrentTile->props != pmCurrentImageProps))
        delete pmCurrentImageProps;
    pmCurrentImageProps = nullptr;
}

// One field after its identifier.
static int readField(uint8_t id)
{
    // Parameter fields need current properties, checked before the length.
    auto needProps = [](const char* label) {
        // The label is traced before the test, so the trace still names the field that stopped the
        // parse. Properties are missing only until the first Begin Image Content.
        addFormattedToTrace(2, "%s", label);
        return pmCurrentImageProps != nullptr;
    };
    uint8_t length8;
    // Each case consumes its whole field and leaves the reader on the next identifier. A result
    // other than ZIOCA_OK stops the loop in readHeader.
    switch (id) {
    case 0x70:
        addFormattedToTrace(2, "Begin Segment");
        return skipShortLength();
    case 0x71:
        addFormattedToTrace(2, "End Segment");
        return skipShortLength();
    case 0x8C:
        addFormattedToTrace(2, "Begin Tile");
        if (pmCurrentImageContent == nullptr)
            return ZIOCA_NO_CONTENT;
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        // The first Begin Tile takes over the tile and properties made at Begin Image Content, so
        // parameters read in between apply to the first tile. Each later one links a new tile with
        // default properties and inherits nothing from the tile before. The previous properties
        // are already attached by then, so replacing the pointer loses nothing.
        if (pmCurrentImageContent->tileCount != 0) {
            _zorTile* tile = newTile();
            pmCurrentTile->next = tile;
            pmCurrentTile = tile;
            pmCurrentImageProps = newImageProps();
        }
        pmCurrentImageContent->tileCount++;
        // From here on the tile owns the properties, while pmCurrentImageProps still points to
        // them so that the fields that follow can fill them in.
        if (pmCurrentTile->props != pmCurrentImageProps) {
            delete pmCurrentTile->props;
            pmCurrentTile->props = pmCurrentImageProps;
        }
        return ZIOCA_OK;
    case 0x8D:
        addFormattedToTrace(2, "End Tile");
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        return ZIOCA_OK;
    case 0x8E:
        addFormattedToTrace(2, "Begin Transparency Mask");
        if (pmCurrentTile == nullptr)
            return ZIOCA_NO_TILE;
        return readTransparencyMask();
    case 0x91: {
        addFormattedToTrace(2, "Begin Image Content");
        uint8_t type;
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        READ_OR_FAIL(pmBufReader.readByte(&type));
        if (type != 0xFF) {
            addFormattedToTrace(3, "Object type is not a IOCA Image.");
            return ZIOCA_NOT_IOCA;
        }
        _zorImageContent* content = new _zorImageContent();
        memset(content, 0, sizeof *content);
        // Added at the end of the chain, so getNextTile visits contents in the order of the
        // segment. Once linked, the content is reachable from the handle even if a later field
        // fails.
        if (pmHandle->firstContent == nullptr) {
            pmHandle->firstContent = content;
        } else {
            _zorImageContent* last = pmHandle->firstContent;
            while (last->next != nullptr)
                last = last->next;
            last->next = content;
        }
        // Must run before pmCurrentTile moves on, because it compares the current properties with
        // those of the old tile. Run later, it would delete properties that the old tile still
        // owns.
        releaseDanglingProps();
        content->firstTile = newTile();
        pmCurrentTile = content->firstTile;
        pmCurrentImageProps = newImageProps();
        pmCurrentImageContent = content;
        return ZIOCA_OK;
    }
    case 0x93:
        addFormattedToTrace(2, "End Image Content");
        if (pmCurrentTile == nullptr)
            return ZIOCA_NO_TILE;
        if (pmCurrentImageProps == nullptr)
            return ZIOCA_NO_PROPS;
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        // Without a table of contents there may have been no Begin Tile, so the count is set and
        // the properties are attached here. The content pointer needs no test, as it is set
        // together with pmCurrentTile.
        if (!pmCurrentImageContent->hasTileToc) {
            pmCurrentImageContent->tileCount = 1;
            if (pmCurrentTile->props != pmCurrentImageProps) {
                delete pmCurrentTile->props;
                pmCurrentTile->props = pmCurrentImageProps;
            }
        }
        return ZIOCA_OK;
    case 0x94:
        if (!needProps("Image Size"))
            return ZIOCA_NO_PROPS;
        return readImageSize(pmCurrentImageProps);
    case 0x95:
        if (!needProps("Image Encoding"))
            return ZIOCA_NO_PROPS;
        return readImageEncoding(pmCurrentImageProps);
    case 0x96: {
        if (!needProps("IDE Size"))
            return ZIOCA_NO_PROPS;
        uint8_t size;
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        READ_OR_FAIL(pmBufReader.readByte(&size));
        pmCurrentImageProps->ideSize = size;
        addFormattedToTrace(3, "IDE Size( BitsPerPixel): %d", size);
        return ZIOCA_OK;
    }
    case 0x97: {
        if (!needProps("Image LUT Id"))
            return ZIOCA_NO_PROPS;
        uint8_t lut;
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        READ_OR_FAIL(pmBufReader.readByte(&lut));
        addFormattedToTrace(3, "Image LUT Identifier: %d", lut);
        return ZIOCA_OK;
    }
    case 0x98:
        if (!needProps("Band Image"))
            return ZIOCA_NO_PROPS;
        return readBandImage();
    case 0x9B:
        if (!needProps("IDE Structure"))
            return ZIOCA_NO_PROPS;
        return readIDEStructure();
    // The contents are skipped, but the field is still refused with ZIOCA_NO_PROPS when it comes
    // before any image content.
    case 0x9F:
        if (!needProps("External Algorithm Specification"))
            return ZIOCA_NO_PROPS;
        return skipShortLength();
    case 0xB5: {
        if (!needProps("Tile Position"))
            return ZIOCA_NO_PROPS;
        uint64_t x, y;
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        READ_OR_FAIL(pmBufReader.readLong(&x) && pmBufReader.readLong(&y));
        pmCurrentImageProps->xOffset = static_cast<int64_t>(x);
        pmCurrentImageProps->yOffset = static_cast<int64_t>(y);
        addFormattedToTrace(3, "Horizontal offset of tile origin: %llu", (unsigned long long)x);
        addFormattedToTrace(3, "Vertical offset of tile origin: %llu", (unsigned long long)y);
        return ZIOCA_OK;
    }
    case 0xB6: {
        if (!needProps("Tile Size"))
            return ZIOCA_NO_PROPS;
        uint64_t width, height;
        READ_OR_FAIL(pmBufReader.readByte(&length8));
        addFormattedToTrace(3, "Length: %d", length8);
        READ_OR_FAIL(pmBufReader.readLong(&width) && pmBufReader.readLong(&height));
        setWidth(pmCurrentImageProps, width);
        pmCurrentImageProps->height = height;
        addFormattedToTrace(3, "Width of the tile: %llu", (unsigned long long)width);
        addFormattedToTrace(3, "Height of the tile: %llu", (unsigned long long)height);
        // Two 4-byte sizes take eight bytes; a length of 9 means that a relative resolution byte
        // follows. Otherwise the value already in the properties stays, which is 1 by default.
        if (length8 == 9) {
            uint8_t relRes;
            READ_OR_FAIL(pmBufReader.readByte(&relRes));
            pmCurrentImageProps->relativeResolution = relRes;
            addFormattedToTrace(3, "Relative Resolution:%d", relRes);
        }
        return ZIOCA_OK;
    }
    case 0xB7:
        if (!needProps("Tile Set Color"))
            return ZIOCA_NO_PROPS;
        return readTileSetColor();
    // 0xFE starts a two-byte identifier. Its second byte selects the field, and the length that
    // follows is two bytes wide.
    case 0xFE: {
        uint8_t second;
        READ_OR_FAIL(pmBufReader.readByte(&second));
        switch (second) {
        case 0x92:
        case 0x9C:
            addFormattedToTrace(2, second == 0x92 ? "Image Data" : "Band Image Data");
            if (pmCurrentTile == nullptr)
                return ZIOCA_NO_TILE;
            return readDataSegment(second == 0x9C, pmCurrentTile->bandOffsets, &pmCurrentTile->bandCount);
        case 0xB8:
            if (!needProps("Include Tile"))
                return ZIOCA_NO_PROPS;
            return skipLongLength();
        case 0xBB:
            if (!needProps("Tile TOC"))
                return ZIOCA_NO_PROPS;
            if (pmCurrentImageContent == nullptr)
                return ZIOCA_NO_CONTENT;
            return readTileToc();
        case 0xCE:
            if (!needProps("Image Subsampling"))
                return ZIOCA_NO_PROPS;
            return skipLongLength();
        default:
            addFormattedToTrace(2, "Unhandled Self defining field:0x%2x%2x", 0xFE, second);
            return skipLongLength();
        }
    }
    default:
        // Unknown identifiers are no error: their length is enough to step over them and carry on.
        addFormattedToTrace(2, "Unhandled Self defining field:0x%2x", id);
        return skipShortLength();
    }
}

#undef READ_OR_FAIL

// ---- entry points ---------------------------------------------------------------

int readHeader(_zorIOCA* handle)
{
    // Expects a handle with its data already loaded. The buffer is borrowed, and the tiles record
    // positions within it, so it must stay in place and unchanged until their image data has been
    // read.
    pmBufReader.data = handle->data->data;
    pmBufReader.size = handle->data->length;
    pmBufReader.offset = 0;
    pmHandle = handle;
    pmCurrentImageContent = nullptr;
    pmCurrentTile = nullptr;
    pmCurrentImageProps = nullptr;
    int result = ZIOCA_OK;
    // Each pass consumes at least the identifier, so the loop always ends. Running out of data
    // exactly between two fields is success, with or without an End Segment field. After an error,
    // the contents built so far stay on the handle.
    while (result == ZIOCA_OK && !pmBufReader.isEndOfBuffer()) {
        uint8_t id = 0;
        if (!pmBufReader.readByte(&id))
            result = ZIOCA_BEYOND_BUFFER;
        else
            result = readField(id);
    }
    // Must come before pmCurrentTile is cleared. With a null tile the properties would look
    // unattached and be deleted while a tile still owns them.
    releaseDanglingProps();
    pmHandle = nullptr;
    pmCurrentImageContent = nullptr;
    pmCurrentTile = nullptr;
    return result;
}

// Sets the cursor kept in the handle to the first tile of the first content. Call it before
// getNextTile, and again to restart the walk. The tile returned still belongs to the handle.
int getFirstTile(_zorIOCA* handle, _zorTile** tile)
{
    handle->currentContent = handle->firstContent;
    handle->currentTile = handle->currentContent != nullptr ? handle->currentContent->firstTile : nullptr;
    *tile = handle->currentTile;
    return handle->currentTile != nullptr ? ZIOCA_OK : ZIOCA_NO_TILES;
}

int getNextTile(_zorIOCA* handle, _zorTile** tile)
{
    *tile = nullptr;
    if (handle->currentTile == nullptr)
        return ZIOCA_NO_TILES;
    // Goes on to the next tile of the same content, then to the first tile of the next content, so
    // callers see one continuous sequence. At the end the cursor is cleared, and further calls
    // keep returning ZIOCA_NO_TILES until getFirstTile is called.
    if (handle->currentTile->next != nullptr) {
        handle->currentTile = handle->currentTile->next;
    } else {
        handle->currentContent = handle->currentContent != nullptr ? handle->currentContent->next : nullptr;
        handle->currentTile = handle->currentContent != nullptr ? handle->currentContent->firstTile : nullptr;
        if (handle->currentTile == nullptr) {
            handle->currentContent = nullptr;
            return ZIOCA_NO_TILES;
        }
    }
    *tile = handle->currentTile;
    return ZIOCA_OK;
}

// Gathers the segments of every band into one block per band, reversing the
// bit order once when the data is least significant bit first.
static int gatherBands(_zorIOCA* handle, _zorImageProps* props, int32_t bandCount, bool* read,
                       _zorImageDataoffset** offsets, _zorImageData** blocks, const char* missingText)
{
    // A tile without image data succeeds and leaves its blocks null, so callers must check the
    // block and not just the result. A tile that was already read is not gathered again.
    if (bandCount == 0 || *read)
        return ZIOCA_OK;
    if (bandCount > 4)
        bandCount = 4;
    bool reverse = props != nullptr && props->fillBitOrder == 1;
    for (int i = 0; i < bandCount; i++) {
        _zorImageDataoffset* record = offsets[i];
        // Bands gathered before the gap stay in the tile, but the read flag is not set, so a later
        // call tries again.
        if (record == nullptr) {
            addFormattedToTrace(2, missingText, i + 1);
            return ZIOCA_NO_BAND_OFFSET;
        }
        // Left by an earlier call that failed on a later band. Its bits are already in final
        // order, so gathering or reversing it again must be avoided.
        if (blocks[i] != nullptr)
            continue;
        _zorImageData* block = new _zorImageData();
        block->length = record->totalLength;
        // Sized from the total the parser added up, with at least one byte so that an empty band
        // still gets a block.
        block->data = new unsigned char[record->totalLength > 0 ? record->totalLength : 1];
        uint64_t filled = 0;
        _zorOffsetNode* length = record->segmentLengths;
        // Copies the segments back to back in the order they were met. Segments of 100 bytes at
        // offset 20 and 50 bytes at offset 124 land at 0 and 100 of a 150-byte block.
        for (_zorOffsetNode* offset = record->segmentOffsets; offset != nullptr && length != nullptr;
             offset = offset->next, length = length->next) {
            // The parser checked every segment against the data when it met it.
            if (length->value > 0)
                memcpy(block->data + filled, handle->data->data + offset->value, length->value);
            filled += length->value;
        }
        if (reverse)
            for (uint64_t k = 0; k < block->length; k++)
                block->data[k] = reverseByte(block->data[k]);
        blocks[i] = block;
    }
    // The blocks now hold reversed bits, so the properties must say so too; otherwise a caller
    // that goes by fillBitOrder would reverse them a second time. This waits until all bands are
    // done, so that a call repeated after a failure still reverses the rest.
    if (reverse)
        props->fillBitOrder = 0;
    *read = true;
    return ZIOCA_OK;
}

// The tile must come from this same handle, because its offsets are positions in the handle's
// data. The gathered blocks belong to the tile and are released by freeTile.
int readTileImageData(_zorIOCA* handle, _zorTile* tile)
{
    addFormattedToTrace(2, "Read Tile Image Data");
    if (tile == nullptr)
        return ZIOCA_NO_TILE;
    return gatherBands(handle, tile->props, tile->bandCount, &tile->dataRead, tile->bandOffsets, tile->bandData,
                       "Band Image Data offset is null. Band nr:%d");
}

// Does the same for the transparency mask, with its own properties, count and read flag, so image
// and mask can be read in either order. A tile without a mask returns ZIOCA_OK with no blocks.
int readTileTMImageData(_zorIOCA* handle, _zorTile* tile)
{
    addFormattedToTrace(2, "Read Tile Transparency Image Data");
    if (tile == nullptr)
        return ZIOCA_NO_TILE;
    return gatherBands(handle, tile->maskProps, tile->maskBandCount, &tile->maskRead, tile->maskOffsets,
                       tile->maskData, "Transparency Image Mask Data offset is null. Band nr:%d");
}
