// RL4 decoding: IOCA run-length data in scan-line records (line number,
// record length, then runs coded in one to five nibbles) into one-bit rows.
#include "zorIOCAInternal.h"
#include "zorImgRecords.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A read cursor over the caller's bytes, which it does not own. offset counts the bytes consumed,
// and moves both here and in readScanLine, which skips the run data in one step.
struct _zorRL4Buffer {
    const unsigned char* data;
    int64_t size;
    int64_t offset;

    bool readShort(uint16_t* value)
    {
        // With fewer than two bytes left, neither offset nor value changes. The high byte comes
        // first: 0x01 0x2C gives 300.
        if (size - offset < 2)
            return false;
        *value = static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]);
        offset += 2;
        return true;
    }
    bool isEndOfBuffer() const { return offset >= size; }
};

struct _zorRL4ScanLine {
    uint16_t lineNumber = 0;
    uint16_t length = 0;           // bytes of run data
    const unsigned char* data = nullptr; // inside the caller's buffer: nothing is copied
    uint32_t nibbleCount = 0;

    bool getNextNibble(int* nibble)
    {
        // The high half of a byte comes before the low half, so nibble 5 is the low half of byte
        // 2. The limit is this record's own length, which keeps a damaged run from reading into
        // the next record.
        uint32_t byte = nibbleCount / 2;
        if (data == nullptr || byte >= length)
            return false;
        *nibble = (nibbleCount & 1) ? data[byte] & 0x0F : data[byte] >> 4;
        nibbleCount++;
        return true;
    }
};

} // namespace

static int readScanLine(_zorRL4Buffer* buffer, _zorRL4ScanLine* line)
{
    // A return of -1 is the normal end of the data, while a cut-off record gives the error code.
    // Either one ends the loop in decodeRL4.
    if (buffer == nullptr || line == nullptr || buffer->isEndOfBuffer())
        return -1;
    uint16_t lineNumber = 0, length = 0;
    if (!buffer->readShort(&lineNumber) || !buffer->readShort(&length)) {
        addFormattedToTrace(2, "zorRL4Decoder:readScanLine() LineNr:%d Reading beyond boundary from buffer(1)",
                            lineNumber);
        return ZIOCA_RL4_BEYOND_BUFFER;
    }
    // The stored length includes the four bytes just read: a value of 10 leaves 6 bytes of run
    // data. The test for 4 or less also keeps the subtraction below from giving zero or a negative
    // count.
    if (length <= 4 || buffer->size - buffer->offset < length - 4) {
        addFormattedToTrace(2, "zorRL4Decoder:readScanLine() LineNr:%d Reading beyond boundary from buffer(3)",
                            lineNumber);
        return ZIOCA_RL4_BEYOND_BUFFER;
    }
    line->lineNumber = lineNumber;
    line->length = static_cast<uint16_t>(length - 4);
    line->data = buffer->data + buffer->offset;
    // decodeRL4 reuses one line object, so the nibble position has to go back to the start for the
    // new record.
    line->nibbleCount = 0;
    // The cursor passes the whole record now, so a line that ends early through an end code still
    // leaves it at the next record.
    buffer->offset += length - 4;
    return 0;
}

// Sets bits [from, to) of one row, most significant bit first.
static void setBits(unsigned char* row, uint64_t from, uint64_t to)
{
    // Single bits up to a byte boundary, then whole bytes, then the remaining bits. From 3 to 20
    // this sets bits 3 to 7 singly, byte 1 by memset, and bits 16 to 19 singly.
    while (from < to && (from & 7) != 0) {
        row[from >> 3] |= static_cast<unsigned char>(0x80 >> (from & 7));
        from++;
    }
    if (to - from >= 8) {
        uint64_t whole = (to - from) >> 3;
        memset(row + (from >> 3), 0xFF, whole);
        from += whole << 3;
    }
    while (from < to) {
        row[from >> 3] |= static_cast<unsigned char>(0x80 >> (from & 7));
        from++;
    }
}

// The next run code: its length, or -1 for an empty colour swap, -2 for a
// pair passed over, -3 for the end of the line or of the run data.
static int64_t readRun(_zorRL4ScanLine* line, int first)
{
    int a, b, c, d;
    // Longer codes start where shorter ones stop: one nibble gives 1 to 8, two give 9 to 72, three
    // 73 to 584, four 585 to 4,680 and five 4,681 to 37,448. The constants added below are these
    // lower bounds.
    if ((first & 0x8) == 0)
        return (first & 0x7) + 1;
    if ((first & 0xC) == 0x8) {
        if (!line->getNextNibble(&a))
            return -3;
        return (first & 0x3) * 16 + a + 9;
    }
    if ((first & 0xE) == 0xC) {
        if (!line->getNextNibble(&a) || !line->getNextNibble(&b))
            return -3;
        return (first & 0x1) * 256 + a * 16 + b + 73;
    }
    if (first == 0xE) {
        if (!line->getNextNibble(&a) || !line->getNextNibble(&b) || !line->getNextNibble(&c))
            return -3;
        return a * 256 + b * 16 + c + 585;
    }
    if (!line->getNextNibble(&a))
        return -3;
    if ((a & 0x8) == 0) {
        if (!line->getNextNibble(&b) || !line->getNextNibble(&c) || !line->getNextNibble(&d))
            return -3;
        return (a & 0x7) * 4096 + b * 256 + c * 16 + d + 4681;
    }
    // After a first nibble of 0xF, a second of 0xE is the empty run and 0xF the end of the line.
    // Values 0x8 to 0xD are passed over without changing the colour.
    if (a == 0xE)
        return -1;
    if (a == 0xF)
        return -3;
    return -2;
}

int decodeRL4(const tagBITMAPINFOHEADER* header, const unsigned char* data, int64_t length, unsigned char* pixels)
{
    if (header == nullptr || data == nullptr || pixels == nullptr || length <= 0 || header->biWidth <= 0 ||
        header->biHeight <= 0) {
        addFormattedToTrace(2, "zorRL4Decoder:decodeRL4() Invalid parameters passed to RL4 decompression.");
        return ZIOCA_RL4_PARAMS;
    }
    const uint64_t width = static_cast<uint64_t>(header->biWidth);
    const uint64_t height = static_cast<uint64_t>(header->biHeight);
    // Rows are packed to whole bytes with no further padding: a width of 10 takes 2 bytes.
    const uint64_t rowBytes = (width + 7) / 8;
    _zorRL4Buffer buffer{data, length, 0};
    _zorRL4ScanLine line;
    const bool tracing = isTraceOn();
    while (readScanLine(&buffer, &line) == 0) {
        uint64_t position = 0;
        int64_t runNumber = 0;
        std::string runs;
        std::vector<std::string> runLines;
        int listed = 0;
        int nibble;
        // Line numbers count from 0. A number past the height gets no row, but its runs are still
        // read so that the trace can list them.
        unsigned char* row = line.lineNumber < height ? pixels + line.lineNumber * rowBytes : nullptr;
        while (line.getNextNibble(&nibble)) {
            int64_t run = readRun(&line, nibble);
            if (run == -3)
                break;
            if (run == -2)
                continue;
            // An empty run still counts in runNumber, so it switches the colour without moving. A
            // line that begins with black needs one first, since run 1 is white.
            if (run == -1)
                run = 0;
            runNumber++;
            // Black runs are the even ones. A run that passes the row's width
            // is clipped at its end: rows never spill into the next one.
            if (run > 0 && (runNumber & 1) == 0 && row != nullptr && position < width) {
                // At width 100, a black run of 20 from position 95 sets bits 95 to 99. White runs
                // write nothing, so their pixels keep what the caller's buffer held.
                uint64_t end = position + static_cast<uint64_t>(run);
                setBits(row, position, end < width ? end : width);
            }
            position += static_cast<uint64_t>(run);
            // The trace lists no more runs than the row has pixels, 30 to a text line, which
            // bounds its size for lines with many empty runs.
            if (tracing && static_cast<uint64_t>(runNumber) <= width) {
                char item[16];
                snprintf(item, sizeof item, " %c%06lld", (runNumber & 1) ? 'W' : 'B', static_cast<long long>(run));
                runs += item;
                if (++listed == 30) {
                    runLines.push_back(runs);
                    runs.clear();
                    listed = 0;
                }
            }
        }
        if (tracing) {
            addFormattedToTrace(3, "LineNumber=%d Length=%d Run data", line.lineNumber, line.length + 4);
            if (!runs.empty())
                runLines.push_back(runs);
            for (const std::string& text : runLines)
                addFormattedToTrace(3, "%s", text.c_str());
        }
    }
    return ZIOCA_OK;
}
