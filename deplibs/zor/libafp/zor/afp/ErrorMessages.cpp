// The message table of zor::Error, one row per code.
#include "Error.h"

namespace zor {

extern const char* const asErrorMsg[];
const char* const asErrorMsg[] = {
    "E000: Undefined Message",
    "E001: Error while writing file \"%s\"",
    "E002: Error while adding text/line to Page as PTOCA object. Msg: \"%s\"",
};
extern const int errorMessageCount;
const int errorMessageCount = sizeof asErrorMsg / sizeof asErrorMsg[0];

} // namespace zor
