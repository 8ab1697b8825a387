#include "zorImgG4Coder.h"

#include <algorithm>
#include <cstring>

#include "zorFaxTables.h"

namespace {

// Bytes past a row's end that a word read may touch.
const size_t WORD_ROOM = 8;


// Sentinels after a row's changes: the coder looks up to two changes past
// the one it stands at.
const size_t SENTINELS = 3;

} // namespace

zorImgG4Coder::zorImgG4Coder(uint32_t pels)
    : faxCodes(zorGetFaxCodes()), width(pels > 0 ? pels : 1), rowBytes((static_cast<size_t>(width) + 7) / 8),
      current(rowBytes + WORD_ROOM, 0), referenceChanges(SENTINELS, width)
{
    currentChanges.reserve(SENTINELS);
}

void zorImgG4Coder::put(uint32_t bits, int length)
{
    pending = pending << length | (bits & ((1u << length) - 1));
    pendingBits += length;
    while (pendingBits >= 8) {
        pendingBits -= 8;
        coded.push_back(static_cast<unsigned char>(pending >> pendingBits));
    }
}

void zorImgG4Coder::putRun(uint32_t run, bool black)
{
    const zorFaxCodeWord* codes = black ? faxCodes.Black : faxCodes.White;
    // Runs beyond the longest make-up code take it as often as needed.
    while (run >= 2624) {
        put(codes[63 + 2560 / 64].Bits, codes[63 + 2560 / 64].Length);
        run -= 2560;
    }
    if (run >= 64) {
        put(codes[63 + run / 64].Bits, codes[63 + run / 64].Length);
        run -= run / 64 * 64;
    }
    put(codes[run].Bits, codes[run].Length);
}

void zorImgG4Coder::addRow(const unsigned char* row)
{
    if (finished || row == nullptr)
        return;
    std::memcpy(current.data(), row, rowBytes);
    findChanges();
    codeRow();
    currentChanges.swap(referenceChanges);
}

void zorImgG4Coder::findChanges()
{
    // Where a pel's colour differs from the one before it (white before the
    // first), 64 pels at a time; bits past the width are none of the row's.
    currentChanges.clear();
    uint64_t before = 0;
    for (uint32_t base = 0; base < width; base += 64) {
        uint64_t word;
        std::memcpy(&word, current.data() + base / 8, sizeof word);
        word = __builtin_bswap64(word);
        uint64_t changed = word ^ (word >> 1 | before << 63);
        before = word & 1;
        while (changed != 0) {
            const uint32_t k = static_cast<uint32_t>(__builtin_clzll(changed));
            if (base + k >= width)
                break;
            currentChanges.push_back(base + k);
            changed &= ~(0x8000000000000000ull >> k);
        }
    }
    currentChanges.insert(currentChanges.end(), SENTINELS, width);
}

void zorImgG4Coder::codeRow()
{
    const zorFaxCodes& codes = faxCodes;
    const uint32_t* cc = currentChanges.data();
    const uint32_t* rc = referenceChanges.data();
    const uint32_t bits = width;
    // a0, the colour of the pel at a0 (white before the row), the change of
    // the row that is a1, and the first change of the row above past a0.
    uint32_t a0 = 0;
    uint32_t colour = 0;
    size_t ia = 0, ib = 0;
    bool start = true;
    for (;;) {
        const uint32_t a1 = cc[ia];
        // b1: the first change above past a0 (from the row's start at its
        // start) to the colour opposite a0's; the changes to black are the
        // even ones.
        if (!start)
            while (rc[ib] <= a0)
                ++ib;
        const size_t j = ib + ((ib & 1) != colour ? 1 : 0);
        const uint32_t b1 = rc[j], b2 = rc[j + 1];
        if (b2 >= a1) {
            const int64_t d = static_cast<int64_t>(b1) - static_cast<int64_t>(a1);
            if (d < -3 || d > 3) {
                // Horizontal mode: the two runs from a0, the first in a0's
                // colour.
                const uint32_t a2 = cc[ia + 1];
                put(codes.Horizontal.Bits, codes.Horizontal.Length);
                const bool whiteFirst = colour == 0;
                putRun(a1 - a0, !whiteFirst);
                putRun(a2 - a1, whiteFirst);
                a0 = a2;
                ia += 2;
            } else {
                put(codes.Vertical[d + 3].Bits, codes.Vertical[d + 3].Length);
                a0 = a1;
                ia += 1;
                colour ^= 1;
            }
        } else {
            put(codes.Pass.Bits, codes.Pass.Length);
            a0 = b2;
        }
        start = false;
        if (a0 >= bits)
            break;
    }
}

const std::vector<unsigned char>& zorImgG4Coder::finish()
{
    if (!finished) {
        finished = true;
        put(faxCodes.EndOfLine.Bits, faxCodes.EndOfLine.Length);
        put(faxCodes.EndOfLine.Bits, faxCodes.EndOfLine.Length);
        if (pendingBits > 0)
            coded.push_back(static_cast<unsigned char>(pending << (8 - pendingBits)));
        pendingBits = 0;
    }
    return coded;
}
