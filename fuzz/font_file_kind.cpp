// The kind of a font file from its leading bytes, and the font folder search
// that asks it: the input is a file of the scratch folder, looked for as a
// Type 1 pair, as its program only and as its metrics only. The first byte
// picks the file's extension, which the kind must not depend on.
#include <cstring>

#include "vmrFuzz.h"
#include "zorFontUtils.h"
#include "zorUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const names[] = {"Face.pfb", "Face.pfm", "Face.ttf", "Face.otf"};
    const char* name = names[size > 0 ? data[0] % 4 : 0];
    std::string path = vmrFuzz::writeFile(name, data, size);
    vmrFuzz::run([&] {
        ZOR_FONT_TYPE kind = ZOR_FONT_AFP;
        zorFontUtils::getFontType(&path[0], &kind);
        if (kind > ZOR_FONT_UNKNOWN)
            abort();
        std::string folder = vmrFuzz::scratch() + "/";
        char metrics[zorUtils::FONT_PATH_SIZE];
        char font[zorUtils::FONT_PATH_SIZE];
        for (int want = 0; want < 3; ++want)
            zorUtils::findExternalFontFile(folder.c_str(), "Face", nullptr, metrics, font, want != 1, want != 2,
                                           &kind, nullptr, nullptr);
    });
    std::remove(path.c_str());
    return 0;
}
