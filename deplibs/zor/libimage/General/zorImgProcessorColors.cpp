// Thresholds and colour counting of the image processor.
#include "zorImgProcessor.h"

#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <vector>

#include "zorImgColorUtils.h"
#include "zorImgDecoder.h"
#include "zorImgLogger.h"

// A null bitmap gives null, and so does a failed conversion: failure is logged at debug level
// only, not thrown, so callers have to test the result.
_zorImgDIB* zorImgProcessor::threshold(_zorImgDIB* dib, unsigned char percent)
{
    trace("threshold");
    if (dib == nullptr)
        return nullptr;
    zorImgLogger* log = getLogger();
    if (log != nullptr)
        log->logDebug("\tApplying threshold (%d) on image", percent);
    zorImgColorUtils utils;
    _zorImgDIB* result = utils.threshold(dib, percent);
    if (log != nullptr)
        log->logDebug(result != nullptr ? "\tThreshold applied successfully." : "\tApplying Threshold Failed.");
    return result;
}

// Follows the same contract as threshold, but takes no percentage from the caller.
_zorImgDIB* zorImgProcessor::adaptiveThreshold(_zorImgDIB* dib)
{
    trace("adaptiveThreshold");
    if (dib == nullptr)
        return nullptr;
    zorImgLogger* log = getLogger();
    if (log != nullptr)
        log->logDebug("\tApplying adaptive threshold on image");
    zorImgColorUtils utils;
    _zorImgDIB* result = utils.adaptiveThreshold(dib);
    if (log != nullptr)
        log->logDebug(result != nullptr ? "\tAdaptive Threshold applied successfully."
                                        : "\tApplying Adaptive Threshold Failed.");
    return result;
}

namespace {
// The colours seen: 24-bit values in a set of 2^24 bits (2 MiB), 32-bit
// values in a hash set.
class ColourSet {
public:
    explicit ColourSet(bool wide) : wide(wide), count(0)
    {
        // The bit table is set aside for narrow values only: 2^21 bytes of 8 bits hold one bit for
        // each of the 2^24 values.
        if (!wide)
            bits.assign(1u << 21, 0);
    }
    void add(uint32_t value)
    {
        if (wide) {
            values.insert(value);
            count = values.size();
            return;
        }
        // The upper bits pick the byte and the lowest three the bit in it. Value 0x010203 is
        // 66051, which falls in byte 8256, bit 3, as 8256 * 8 + 3 = 66051.
        unsigned char& cell = bits[(value & 0xFFFFFF) >> 3];
        unsigned char bit = static_cast<unsigned char>(1u << (value & 7));
        // Counting only when the bit was clear keeps repeated colours out and saves a scan of the
        // table in size().
        if ((cell & bit) == 0) {
            cell = static_cast<unsigned char>(cell | bit);
            ++count;
        }
    }
    size_t size() const { return count; }

private:
    bool wide;
    size_t count;
    std::vector<unsigned char> bits;
    std::unordered_set<uint32_t> values;
};
} // namespace

// Counts distinct pixel values row by row as the decoder delivers them. Negative results are
// errors: -3 for a bad maximum, -4 without a decoder, -5 without an image description, and -6 for
// an unsupported depth or row size or a failed allocation.
int zorImgProcessor::getUniqueColorsCount(int maximum)
{
    trace("getUniqueColorsCount");
    if (maximum == -1)
        maximum = 16777215;
    if (maximum <= 0)
        return -3;
    if (decoder == nullptr)
        return -4;
    if (maximum == 1)
        return 1;
    _zorImgInfo* info = nullptr;
    try {
        info = decoder->getInfo();
    } catch (zorImgException* e) {
        // The exception is thrown by pointer, so it has to be deleted here; the null info then
        // leads to -5.
        delete e;
    }
    if (info == nullptr)
        return -5;
    int lineSize = decoder->getScanLineSize();
    int depth = info->BitsPerPixel;
    // The most values the depth can yield. Once they are all seen, further rows cannot change the
    // count, so a 1-bit image showing both values in its first row is read no further.
    uint64_t limit;
    switch (depth) {
    case 1: limit = 2; break;
    case 4: limit = 16; break;
    case 8: limit = 256; break;
    case 24: limit = 16777216; break;
    case 32: limit = UINT64_MAX; break;
    default: return -6;
    }
    // A row must hold whole pixels: at 24 bits, 300 bytes are 100 pixels, while 301 bytes are
    // refused.
    if (lineSize <= 0 || (depth == 24 && lineSize % 3 != 0) || (depth == 32 && lineSize % 4 != 0))
        return -6;
    std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[static_cast<size_t>(lineSize)]);
    if (!row)
        return -6;
    std::unique_ptr<ColourSet> seen(new (std::nothrow) ColourSet(depth == 32));
    if (!seen)
        return -6;
    size_t size = static_cast<size_t>(lineSize);
    // Both bounds are tested between rows, not within one, so the result may pass maximum: with a
    // maximum of 10, a first row of 50 colours returns 50.
    while (seen->size() < limit && seen->size() < static_cast<size_t>(maximum)) {
        // Clearing the row makes bytes that the decoder leaves unwritten count as zero instead of
        // as the previous row's colours.
        std::memset(row.get(), 0, size);
        if (decoder->readNextLine(row.get()) <= 0)
            break;
        const unsigned char* p = row.get();
        switch (depth) {
        case 1:
            // Eight pixels are judged at once: 0xFF holds ones only, 0x00 zeros only, and any
            // other byte, such as 0xF0, holds both.
            for (size_t i = 0; i < size; ++i) {
                if (p[i] != 0xFF)
                    seen->add(0);
                if (p[i] != 0x00)
                    seen->add(1);
            }
            break;
        case 4:
            for (size_t i = 0; i < size; ++i) {
                // Each byte carries two pixels, so 0x3A adds 3 and 10.
                seen->add(p[i] >> 4);
                seen->add(p[i] & 0x0F);
            }
            break;
        case 8:
            for (size_t i = 0; i < size; ++i)
                seen->add(p[i]);
            break;
        case 24:
            for (size_t i = 0; i + 3 <= size; i += 3)
                seen->add((static_cast<uint32_t>(p[i]) << 16) | (static_cast<uint32_t>(p[i + 1]) << 8) | p[i + 2]);
            break;
        default:
            // All four bytes form the value, so pixels that differ in the fourth byte alone count
            // as different colours.
            for (size_t i = 0; i + 4 <= size; i += 4)
                seen->add((static_cast<uint32_t>(p[i]) << 24) | (static_cast<uint32_t>(p[i + 1]) << 16) |
                          (static_cast<uint32_t>(p[i + 2]) << 8) | p[i + 3]);
        }
    }
    return static_cast<int>(seen->size());
}
