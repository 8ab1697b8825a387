#include "zorImgG4Coder.h"

#include <algorithm>
#include <cstring>

#include "zorFaxTables.h"

namespace {

// Bytes past a row's end that a word read may touch.
const size_t WORD_ROOM = 8;

inline int pel(const unsigned char* row, uint32_t at) { return (row[at >> 3] >> (7 - (at & 7))) & 1; }

// The first pel at or after from, before end, whose colour is not colour;
// end when there is none.
uint32_t nextChange(const unsigned char* row, uint32_t from, uint32_t end, int colour)
{
    uint32_t at = from;
    while (at < end) {
        // Eight bytes from the one that holds at, the first the highest.
        uint64_t word;
        std::memcpy(&word, row + (at >> 3), sizeof word);
        word = __builtin_bswap64(word);
        if (colour != 0)
            word = ~word;
        // The pel at is now the highest bit; the bits shifted in are no
        // change of colour.
        const uint32_t skip = at & 7;
        word <<= skip;
        if (word != 0)
            return std::min(end, at + static_cast<uint32_t>(__builtin_clzll(word)));
        at += 64 - skip;
    }
    return end;
}

// The same from a position that may lie at or past the end.
inline uint32_t nextChangeFrom(const unsigned char* row, uint32_t from, uint32_t end, int colour)
{
    return from < end ? nextChange(row, from, end, colour) : end;
}

} // namespace

zorImgG4Coder::zorImgG4Coder(uint32_t pels)
    : faxCodes(zorGetFaxCodes()), width(pels > 0 ? pels : 1), rowBytes((static_cast<size_t>(width) + 7) / 8),
      current(rowBytes + WORD_ROOM, 0), reference(rowBytes + WORD_ROOM, 0)
{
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
    codeRow();
    current.swap(reference);
}

void zorImgG4Coder::codeRow()
{
    const zorFaxCodes& codes = faxCodes;
    const unsigned char* bp = current.data();
    const unsigned char* rp = reference.data();
    const uint32_t bits = width;
    uint32_t a0 = 0;
    uint32_t a1 = pel(bp, 0) != 0 ? 0 : nextChange(bp, 0, bits, 0);
    uint32_t b1 = pel(rp, 0) != 0 ? 0 : nextChange(rp, 0, bits, 0);
    for (;;) {
        const uint32_t b2 = nextChangeFrom(rp, b1, bits, b1 < bits ? pel(rp, b1) : 0);
        if (b2 >= a1) {
            const int64_t d = static_cast<int64_t>(b1) - static_cast<int64_t>(a1);
            if (d < -3 || d > 3) {
                // Horizontal mode: the two runs from a0, the first in a0's
                // colour (white at a row's start).
                const uint32_t a2 = nextChangeFrom(bp, a1, bits, a1 < bits ? pel(bp, a1) : 0);
                put(codes.Horizontal.Bits, codes.Horizontal.Length);
                const bool whiteFirst = a0 + a1 == 0 || pel(bp, a0) == 0;
                putRun(a1 - a0, !whiteFirst);
                putRun(a2 - a1, whiteFirst);
                a0 = a2;
            } else {
                put(codes.Vertical[d + 3].Bits, codes.Vertical[d + 3].Length);
                a0 = a1;
            }
        } else {
            put(codes.Pass.Bits, codes.Pass.Length);
            a0 = b2;
        }
        if (a0 >= bits)
            break;
        const int colour = pel(bp, a0);
        a1 = nextChange(bp, a0, bits, colour);
        b1 = nextChange(rp, a0, bits, colour == 0 ? 1 : 0);
        b1 = nextChangeFrom(rp, b1, bits, colour);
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
