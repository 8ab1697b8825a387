// The T.4 / T.6 code tables, one row per code as the recommendations list
// them (code bits as written, most significant first), and the look-up
// tables built from them.
#include "zorFaxTables.h"

#include <cstddef>

namespace {

// Codes are kept as text because leading zeros count: the string length is the code's width, which
// a plain number could not show. param is the run length in pels.
struct zorFaxCode {
    const char* bits;
    uint32_t param;
};

// White terminating codes 0-63.
const zorFaxCode kWhiteTerm[] = {
    {"00110101", 0},  {"000111", 1},    {"0111", 2},      {"1000", 3},      {"1011", 4},      {"1100", 5},
    {"1110", 6},      {"1111", 7},      {"10011", 8},     {"10100", 9},     {"00111", 10},    {"01000", 11},
    {"001000", 12},   {"000011", 13},   {"110100", 14},   {"110101", 15},   {"101010", 16},   {"101011", 17},
    {"0100111", 18},  {"0001100", 19},  {"0001000", 20},  {"0010111", 21},  {"0000011", 22},  {"0000100", 23},
    {"0101000", 24},  {"0101011", 25},  {"0010011", 26},  {"0100100", 27},  {"0011000", 28},  {"00000010", 29},
    {"00000011", 30}, {"00011010", 31}, {"00011011", 32}, {"00010010", 33}, {"00010011", 34}, {"00010100", 35},
    {"00010101", 36}, {"00010110", 37}, {"00010111", 38}, {"00101000", 39}, {"00101001", 40}, {"00101010", 41},
    {"00101011", 42}, {"00101100", 43}, {"00101101", 44}, {"00000100", 45}, {"00000101", 46}, {"00001010", 47},
    {"00001011", 48}, {"01010010", 49}, {"01010011", 50}, {"01010100", 51}, {"01010101", 52}, {"00100100", 53},
    {"00100101", 54}, {"01011000", 55}, {"01011001", 56}, {"01011010", 57}, {"01011011", 58}, {"01001010", 59},
    {"01001011", 60}, {"00110010", 61}, {"00110011", 62}, {"00110100", 63},
};

// White make-up codes 64-1728.
const zorFaxCode kWhiteMakeUp[] = {
    {"11011", 64},      {"10010", 128},     {"010111", 192},    {"0110111", 256},   {"00110110", 320},
    {"00110111", 384},  {"01100100", 448},  {"01100101", 512},  {"01101000", 576},  {"01100111", 640},
    {"011001100", 704}, {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960},
    {"011010101", 1024}, {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600},
    {"011000", 1664},   {"010011011", 1728},
};

// Black terminating codes 0-63.
const zorFaxCode kBlackTerm[] = {
    {"0000110111", 0},    {"010", 1},           {"11", 2},            {"10", 3},            {"011", 4},
    {"0011", 5},          {"0010", 6},          {"00011", 7},         {"000101", 8},        {"000100", 9},
    {"0000100", 10},      {"0000101", 11},      {"0000111", 12},      {"00000100", 13},     {"00000111", 14},
    {"000011000", 15},    {"0000010111", 16},   {"0000011000", 17},   {"0000001000", 18},   {"00001100111", 19},
    {"00001101000", 20},  {"00001101100", 21},  {"00000110111", 22},  {"00000101000", 23},  {"00000010111", 24},
    {"00000011000", 25},  {"000011001010", 26}, {"000011001011", 27}, {"000011001100", 28}, {"000011001101", 29},
    {"000001101000", 30}, {"000001101001", 31}, {"000001101010", 32}, {"000001101011", 33}, {"000011010010", 34},
    {"000011010011", 35}, {"000011010100", 36}, {"000011010101", 37}, {"000011010110", 38}, {"000011010111", 39},
    {"000001101100", 40}, {"000001101101", 41}, {"000011011010", 42}, {"000011011011", 43}, {"000001010100", 44},
    {"000001010101", 45}, {"000001010110", 46}, {"000001010111", 47}, {"000001100100", 48}, {"000001100101", 49},
    {"000001010010", 50}, {"000001010011", 51}, {"000000100100", 52}, {"000000110111", 53}, {"000000111000", 54},
    {"000000100111", 55}, {"000000101000", 56}, {"000001011000", 57}, {"000001011001", 58}, {"000000101011", 59},
    {"000000101100", 60}, {"000001011010", 61}, {"000001100110", 62}, {"000001100111", 63},
};

// Black make-up codes 64-1728.
const zorFaxCode kBlackMakeUp[] = {
    {"0000001111", 64},     {"000011001000", 128},  {"000011001001", 192},  {"000001011011", 256},
    {"000000110011", 320},  {"000000110100", 384},  {"000000110101", 448},  {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Extended make-up codes 1792-2560, shared by both colours.
const zorFaxCode kMakeUp[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// Two-dimensional mode codes (T.6); the extension is its 7-bit prefix and
// the end of line its first 7 zeros (the decoder checks the rest).
const struct {
    const char* bits;
    zorFaxState state;
    // Distance in pels for S_VR and S_VL, 1 to 3; 0 for the other modes.
    uint32_t param;
} kModes[] = {
    {"0001", S_Pass, 0},   {"001", S_Horiz, 0},    {"1", S_V0, 0},         {"011", S_VR, 1},
    {"000011", S_VR, 2},   {"0000011", S_VR, 3},   {"010", S_VL, 1},       {"000010", S_VL, 2},
    {"0000010", S_VL, 3},  {"0000001", S_Ext, 0},  {"0000000", S_EOL, 0},
};

// End of line seen from a run table: its eleven zeros.
const char* const kEOL = "00000000000";

// Enters one code in every slot whose low bits are that code, so a single indexed read with
// lookupBits of look-ahead finds it whatever follows. The code may not be longer than lookupBits,
// or the shift count in the second loop would be negative.
void put(zorFaxTableEntry* table, int lookupBits, const char* bits, zorFaxState state, uint32_t param)
{
    int width = 0;
    uint32_t reversed = 0;
    // The first bit of the code goes to bit 0, since the decoder's accumulator holds the stream's
    // first bit at its low end. "011" gives 6 (binary 110) and width 3.
    for (; bits[width] != '\0'; width++)
        reversed |= static_cast<uint32_t>(bits[width] == '1') << width;
    // The bits above the code belong to whatever comes next and may have any value. For "011" in
    // the 7-bit table, high runs from 0 to 15 and fills the slots 6, 14, 22 and so on up to 126.
    for (uint32_t high = 0; high < (1u << (lookupBits - width)); high++)
        table[reversed | high << width] = {static_cast<uint8_t>(state), static_cast<uint8_t>(width), param};
}

template <std::size_t N>
void putAll(zorFaxTableEntry* table, int lookupBits, const zorFaxCode (&codes)[N], zorFaxState state)
{
    for (const zorFaxCode& code : codes)
        put(table, lookupBits, code.bits, state, code.param);
}

zorFaxTables build()
{
    // Slots that no code claims stay zero, which reads as S_Null with width 0: the decoder takes
    // no bits for them and reports a bad code.
    zorFaxTables tables{};
    // The eleven modes fill all 128 slots: 64 for "1", 16 for each three-bit code, 8 for "0001", 2
    // for each six-bit code and 1 for each seven-bit code.
    for (const auto& mode : kModes)
        put(tables.Main, 7, mode.bits, mode.state, mode.param);
    putAll(tables.White, 12, kWhiteTerm, S_TermW);
    putAll(tables.White, 12, kWhiteMakeUp, S_MakeUpW);
    // The shared codes keep a state of their own, so expandRun can accept them in runs of either
    // colour.
    putAll(tables.White, 12, kMakeUp, S_MakeUp);
    // Eleven zeros in a 12-bit table take the slots 0 and 2048. Only the zeros are consumed by a
    // look-up; the 1 that closes the end of line stays in the accumulator.
    put(tables.White, 12, kEOL, S_EOL, 0);
    // Black needs 13 bits of look-ahead because its longest make-up codes, such as the one for
    // 512, have 13.
    putAll(tables.Black, 13, kBlackTerm, S_TermB);
    putAll(tables.Black, 13, kBlackMakeUp, S_MakeUpB);
    putAll(tables.Black, 13, kMakeUp, S_MakeUp);
    put(tables.Black, 13, kEOL, S_EOL, 0);
    return tables;
}

// Reads the text the other way round from put: the first bit ends up highest. "000011" gives Bits
// 3 and Length 6, and only the length keeps the four leading zeros.
zorFaxCodeWord word(const char* bits)
{
    zorFaxCodeWord code = {0, 0};
    for (; bits[code.Length] != '\0'; ++code.Length)
        code.Bits = static_cast<uint16_t>(code.Bits << 1 | (bits[code.Length] == '1'));
    return code;
}

template <std::size_t N> void putRuns(zorFaxCodeWord* runs, const zorFaxCode (&codes)[N])
{
    // Terminating codes go to 0 to 63 and make-up codes follow without a gap: 64 lands at 64, 1728
    // at 63 + 27 = 90, 1792 at 91 and 2560 at 103, the last of the 104 entries.
    for (const zorFaxCode& code : codes)
        runs[code.param < 64 ? code.param : 63 + code.param / 64] = word(code.bits);
}

// Takes the mode words from kModes, so the coder's words and the decoder's Main table come from
// the same rows.
const char* modeBits(zorFaxState state, uint32_t param)
{
    for (const auto& mode : kModes)
        if (mode.state == state && mode.param == param)
            return mode.bits;
    return "";
}

zorFaxCodes buildCodes()
{
    zorFaxCodes codes{};
    putRuns(codes.White, kWhiteTerm);
    putRuns(codes.White, kWhiteMakeUp);
    putRuns(codes.White, kMakeUp);
    putRuns(codes.Black, kBlackTerm);
    putRuns(codes.Black, kBlackMakeUp);
    putRuns(codes.Black, kMakeUp);
    codes.Pass = word(modeBits(S_Pass, 0));
    codes.Horizontal = word(modeBits(S_Horiz, 0));
    // A change to the right of b1 makes b1 - a1 negative, so right codes go below the middle and
    // left ones above it: VR2 at index 1, VL2 at index 5.
    for (uint32_t n = 1; n <= 3; ++n) {
        codes.Vertical[3 - n] = word(modeBits(S_VR, n));
        codes.Vertical[3 + n] = word(modeBits(S_VL, n));
    }
    codes.Vertical[3] = word(modeBits(S_V0, 0));
    // The end of line: eleven zeros and a one.
    codes.EndOfLine = word("000000000001");
    return codes;
}

} // namespace

// Built on the first call and kept for the life of the process, so callers may hold the reference.
// C++ initialises a local static once, even when threads arrive together.
const zorFaxTables& zorGetFaxTables()
{
    static const zorFaxTables tables = build();
    return tables;
}

const zorFaxCodes& zorGetFaxCodes()
{
    static const zorFaxCodes codes = buildCodes();
    return codes;
}
