// Fax code lookup tables in the form of the TIFF library's fax state tables:
// one entry per possible look-ahead (least significant bit first), giving the
// code's state, its width in bits and its parameter (run length or offset).
// They are built from the T.4 and T.6 code tables on first use.
#ifndef ZORFAXTABLES_H
#define ZORFAXTABLES_H

#include <cstdint>

enum zorFaxState : uint8_t {
    S_Null = 0, // no code: a bad code word at this point
    S_Pass,
    S_Horiz,
    S_V0,
    S_VR,
    S_VL,
    S_Ext,
    S_TermW,
    S_TermB,
    S_MakeUpW,
    S_MakeUpB,
    S_MakeUp,
    S_EOL
};

struct zorFaxTableEntry {
    uint8_t State;
    uint8_t Width;
    uint32_t Param;
};

// 7-bit mode codes, 12-bit white runs, 13-bit black runs.
struct zorFaxTables {
    zorFaxTableEntry Main[128];
    zorFaxTableEntry White[4096];
    zorFaxTableEntry Black[8192];
};

const zorFaxTables& zorGetFaxTables();

// A code word to write: its bits right-aligned (the first to go out is the
// highest of them) and their count.
struct zorFaxCodeWord {
    uint16_t Bits;
    uint8_t Length;
};

// The same codes for a coder: runs of each colour by the index a run of n
// pels takes (n for 0 to 63, 63 + n / 64 for the make-up codes of 64 to
// 2560), the two-dimensional modes and the end of line.
struct zorFaxCodes {
    zorFaxCodeWord White[104];
    zorFaxCodeWord Black[104];
    zorFaxCodeWord Pass;
    zorFaxCodeWord Horizontal;
    // By b1 - a1 + 3: VR3, VR2, VR1, V0, VL1, VL2, VL3.
    zorFaxCodeWord Vertical[7];
    zorFaxCodeWord EndOfLine;
};

const zorFaxCodes& zorGetFaxCodes();

#endif
