// The TrueType table directory and metadata reader of the PDF writing
// library: the offsets of the tables an embedded program is asked for, then
// the copyright, vendor and embedding rights read from it; and the program
// rewritten with one cmap encoding, as PDF/A embeds a symbolic font.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::quietPdf();
    // An exact copy, so that a read past the end is seen.
    std::vector<unsigned char> font(data, data + size);
    const unsigned char* bytes = font.empty() ? nullptr : font.data();
    for (const char* tag : {"name", "OS/2", "head", "cmap", "glyf", "loca", "hmtx", "post", "xyz"}) {
        int64_t length = 0;
        int64_t offset = _zpdf_font_ttf_fetchTableOffset(bytes, static_cast<int64_t>(font.size()), tag, &length);
        if (offset >= 0 && length > 0) {
            volatile unsigned char last = bytes[offset + length - 1];
            (void)last;
        }
    }
    const std::vector<unsigned char> single = zpdfTrueTypeWithOneCmap(bytes, font.size());
    if (!single.empty() && single.size() != font.size())
        abort();
    _zpdf_ext_font record = {};
    record.kind = 1;
    record.program = zpdf_openMemoryStream();
    if (record.program == nullptr)
        return 0;
    // The program's buffer holds exactly its bytes and the terminator every
    // memory stream keeps, so that a read past them is seen.
    std::free(record.program->buffer);
    record.program->buffer = static_cast<unsigned char*>(std::malloc(font.size() + 1));
    if (!font.empty())
        std::memcpy(record.program->buffer, font.data(), font.size());
    record.program->buffer[font.size()] = 0;
    record.program->length = static_cast<int32_t>(font.size());
    record.program->capacity = static_cast<int32_t>(font.size() + 1);
    _zpdf_font_ttf_readMetadata(&record);
    _zpdf_font_ttf_readMetadata(&record);
    vmrFuzz::freeExtFont(record);
    return 0;
}
