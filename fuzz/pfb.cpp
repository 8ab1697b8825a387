// The PFB reader over a Type 1 program held in memory (its three segments),
// then the notice of its clear-text part; read twice into one record, as a
// font chosen again is.
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::quietPdf();
    // An exact copy, so that a read past the end is seen.
    std::vector<unsigned char> program(data, data + size);
    _zpdf_ext_font record = {};
    for (int round = 0; round < 2; ++round) {
        if (_zpdf_readPFBFromBuffer(nullptr, program.empty() ? nullptr : program.data(),
                                    static_cast<int64_t>(program.size()), &record, "fuzz.pfb") == 0)
            _zpdf_font_pfb_readMetadata(&record);
    }
    vmrFuzz::freeExtFont(record);
    return 0;
}
