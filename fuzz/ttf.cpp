// The TrueType parser over a font carried in memory, as in an object
// container, quiet, with the widths read; the first byte chooses whether the
// widths are read. The stream the parser shares is reset after every input.
#include <memory>

#include "vmrFuzz.h"
#include "zorIOStream.h"
#include "zorParser.h"
#include "zorTTFParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorIOStream stream(const_cast<unsigned char*>(data), (long)size);
        zorTTFParser parser;
        parser.setQuietMode(true);
        parser.setParseWidth(size == 0 || (data[0] & 1) == 0);
        parser.setName("fuzz.ttf");
        try
        {
            std::unique_ptr<zorTTFRepresentation> rep(parser.parse(&stream));
        }
        catch (...)
        {
            zorParser::pmIOStream = nullptr;
            throw;
        }
        zorParser::pmIOStream = nullptr;
    });
    return 0;
}
