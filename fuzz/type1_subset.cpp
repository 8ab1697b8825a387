// The writer's cutting of a whole Type 1 program to the glyphs a page shows.
// The input is the program's encrypted part as clear text (so that the
// mutations reach its dictionaries and charstrings, not the cipher): it is
// sealed with the eexec key between a fixed clear part and trailer, and cut
// to the glyphs its first byte picks. What is cut cuts again to the same
// glyphs and reads back to the same names. The same program, as a PDF
// embeds it, is made PFB segments and its picked glyphs given other
// advances: what is rewritten rewrites again to the same bytes.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "vmrFuzz.h"
#include "vmrFuzzPdf.h"

namespace
{
std::vector<unsigned char> sealed(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> out(size);
    uint16_t key = 55665;
    for (size_t i = 0; i < size; ++i) {
        out[i] = static_cast<unsigned char>(data[i] ^ (key >> 8));
        key = static_cast<uint16_t>((out[i] + key) * 52845u + 22719u);
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const names[] = {"A", "a", "space", "alpha", "summation", "parenlefttp", ".notdef", "a1"};
    std::set<std::string> keep;
    for (int bit = 0; bit < 8; ++bit)
        if ((data[0] >> bit) & 1)
            keep.insert(names[bit]);
    const std::string clear = "%!PS-AdobeFont-1.0: Fuzz 001.000\n/FontName /Fuzz def\ncurrentfile eexec\n";
    const std::string trailer = std::string(64, '0') + "\ncleartomark\n";
    std::vector<unsigned char> program(clear.begin(), clear.end());
    const std::vector<unsigned char> secret = sealed(data + 1, size - 1);
    program.insert(program.end(), secret.begin(), secret.end());
    program.insert(program.end(), trailer.begin(), trailer.end());
    unsigned char* pfb = nullptr;
    int64_t pfbLength = 0;
    if (zpdf_type1Segments(program.data(), static_cast<int64_t>(program.size()), &pfb, &pfbLength) == 0) {
        std::vector<const char*> glyphs;
        std::vector<int32_t> widths;
        for (const std::string& name : keep) {
            glyphs.push_back(name.c_str());
            widths.push_back(static_cast<int32_t>(100 * glyphs.size()) + data[0]);
        }
        const int count = static_cast<int>(glyphs.size());
        unsigned char* once = nullptr;
        int64_t onceLength = 0;
        if (zpdf_type1WithAdvances(pfb, pfbLength, glyphs.data(), widths.data(), count, &once, &onceLength) == 0) {
            unsigned char* twice = nullptr;
            int64_t twiceLength = 0;
            if (zpdf_type1WithAdvances(once, onceLength, glyphs.data(), widths.data(), count, &twice, &twiceLength) !=
                    0 ||
                twiceLength != onceLength || std::memcmp(once, twice, static_cast<size_t>(onceLength)) != 0)
                abort();
            std::free(twice);
        }
        std::free(once);
    }
    std::free(pfb);
    // An exact copy of each part's bytes, so that a read past the end is seen.
    const size_t lengths[3] = {clear.size(), secret.size(), trailer.size()};
    size_t cutLengths[3] = {};
    std::string charSet;
    const std::vector<unsigned char> cut = zpdfType1Subset(program.data(), lengths, keep, cutLengths, &charSet);
    if (cut.empty())
        return 0;
    if (cutLengths[0] + cutLengths[1] + cutLengths[2] != cut.size())
        abort();
    size_t againLengths[3] = {};
    std::string again;
    const std::vector<unsigned char> twice = zpdfType1Subset(cut.data(), cutLengths, keep, againLengths, &again);
    if (twice.empty() || again != charSet)
        abort();
    return 0;
}
