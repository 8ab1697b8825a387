// The reader of what the HTML converter programs print: progress lines,
// "Error:" and "Warning:" messages and network errors, fed in pieces whose
// sizes come from the input.
#include "h2xConverter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    size_t seen = 0;
    h2xOutputReader reader([&](const std::string& t) { seen += t.size(); },
                           [&](const std::string& t) { seen += t.size(); });
    while (input.remaining_bytes() > 0) {
        std::string piece = input.ConsumeRandomLengthString(512);
        reader.feed(piece.data(), piece.size());
    }
    reader.finish();
    int code = reader.httpErrorCode();
    if (code != 0 && code != 401 && code != 403 && code != 404)
        __builtin_trap();
    return 0;
}
