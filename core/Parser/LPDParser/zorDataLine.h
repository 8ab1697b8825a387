// The records of line data as the line-data and mixed-mode parsers read
// them, and the carriage-control value table that says which code of a
// carriage-control kind means which spacing or skipping command.
#ifndef ZORDATALINE_H
#define ZORDATALINE_H

#include <cstdint>

// One record as read: the carriage-control byte first, the bytes of the
// record, then one zero byte. The parser that reads it owns the bytes.
struct _zorDataLine {
    int64_t length = 0;            // bytes in data, 0 when the line holds nothing
    unsigned char* data = nullptr; // length bytes and a zero byte after them
};

// The commands of the carriage-control value table, by index.
enum zorCarriageControlCommand {
    CC_SPACE_BEFORE = 0,    // 0-15: space 0 to 15 lines before printing
    CC_SKIP_BEFORE = 16,    // 16-27: skip to channel 1 to 12 before printing
    CC_SPACE_AFTER = 28,    // 28-43: space 0 to 15 lines after printing
    CC_SKIP_AFTER = 44,     // 44-55: skip to channel 1 to 12 after printing
    CC_END = 56             // end of the table, always 0
};

// One entry of the table: the kind's code for the command, 0 when the kind
// has none.
struct _zorCarriageControlValue {
    unsigned char code = 0;
};

#endif
