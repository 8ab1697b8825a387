// The server message table: one printf format per error code, rows 0 to 102.
#include "Exception.h"

#include <cstdio>

namespace {
const char* const namedRows[] = {
    "E000: Reserved. Do not use",
    "E001: Unknown error.",
    "E002: Invalid parameter passed to function: %s",
    "E003: Invalid request %d. Reason: %s",
    "E004: Message id %d define into ErrorCode enum structure, but Error message missing within error message list. Check code.",
};
const char* const moduleRows[] = {
    "E100: VMR Module Error: %s",
    "E101: H2X Module Error: %s",
    "E999: NOT USED.",
};

// Rows 5 to 99 are reserved: "E005 NOT USED" up to "E099 NOT USED".
struct UnusedRows {
    char text[95][16];
    UnusedRows()
    {
        for (int i = 0; i < 95; ++i)
            snprintf(text[i], sizeof(text[i]), "E%03d NOT USED", i + 5);
    }
};
const UnusedRows unusedRows;
} // namespace

const char* Exception::rowFormat(int code)
{
    if (code >= 0 && code <= 4)
        return namedRows[code];
    if (code >= 5 && code <= 99)
        return unusedRows.text[code - 5];
    if (code >= 100 && code <= 102)
        return moduleRows[code - 100];
    return nullptr;
}
