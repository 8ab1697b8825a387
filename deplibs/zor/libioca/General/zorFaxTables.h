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

#endif
