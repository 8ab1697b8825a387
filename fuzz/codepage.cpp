// The code page file reader: the input as "900.cp" found through the CPGID
// and loaded (twice, as a reload does), as the non-standard encoding's
// "nostdencoding.def", as a bar code table and as the core tables of a
// [CODEPG] entry; each loaded table then translates every byte value, the
// Unicode values it gave and the glyph names it holds.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vmrFuzz.h"
#include "zorCodePage.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorMappingDef.h"
#include "zorUtils.h"

namespace {
void translate(zorCodePage& cp)
{
    unsigned char bytes[256], out[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    cp.mapData(bytes, out, 256);
    cp.mapDataToEbcdic(bytes, out, 256);
    int* unicodes = nullptr;
    int count = 0;
    cp.mapDataToUnicode(bytes, 256, &unicodes, &count);
    std::unique_ptr<int[]> fromData(unicodes);
    unicodes = nullptr;
    cp.mapAsciiToUnicode(bytes, 256, &unicodes, &count);
    std::unique_ptr<int[]> fromAscii(unicodes);
    if (fromData) {
        unsigned char* mapped = nullptr;
        unsigned short n = 0;
        cp.mapUnicodeToASCII(fromData.get(), 256, &mapped, &n);
        delete[] mapped;
        mapped = nullptr;
        cp.mapUnicodeToEbcdic(fromData.get(), 256, &mapped, &n);
        delete[] mapped;
    }
    const int odd[] = {-1, 0, 0x20, 0xFFFF, 0x10000, 0x7FFFFFFF};
    unsigned char* mapped = nullptr;
    unsigned short n = 0;
    cp.mapUnicodeToASCII(odd, 6, &mapped, &n);
    delete[] mapped;

    // The glyph names the table holds, one missing name and a null.
    std::vector<std::string> names;
    for (int i = 0; i < cp.getMaxSize() && names.size() < 64; ++i)
        if (const char* name = cp.getCharName(i))
            names.push_back(name);
    names.push_back("ZZ000000");
    std::vector<char*> list;
    for (std::string& name : names)
        list.push_back(&name[0]);
    list.push_back(nullptr);
    int* values = nullptr;
    unsigned short valueCount = 0;
    cp.mapCharNameToUnicode(list.data(), static_cast<unsigned short>(list.size()), &values, &valueCount);
    delete[] values;
    values = nullptr;
    char* ansi = nullptr;
    (void)cp.mapCharNameToUnicodeANSI(list.data(), static_cast<int>(list.size()), &values, &valueCount,
                                      &ansi, nullptr);
    delete[] values;
    delete[] ansi;
    (void)cp.getCPMappingForGlyph(names[0].c_str());
    (void)cp.getDifferences();
    delete[] cp.toString();
    zorCodePage copy(cp);
    (void)copy.getDifferences();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = vmrFuzz::scratch() + "/";
    static const char mappingDef[] = "[CODEPG]\nT1000900=900,1252\n";
    static const bool ready = !vmrFuzz::writeFile("mapping.def", mappingDef, sizeof mappingDef - 1).empty();
    (void)ready;
    vmrFuzz::writeFile("900.cp", data, size);
    vmrFuzz::writeFile("nostdencoding.def", data, size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setDefaultCodePagePath(dir.c_str());
        ini->setMappingDefFileName("mapping.def");
        ini->setDevTest(true);
        {
            zorCodePage cp("T1000900", ini->getCodePagePath());
            cp.setCPGID("900");
            cp.mapCodePage(true);
            translate(cp);
            (void)cp.fillCodePageArray();
            translate(cp);
        }
        {
            zorCodePage glyphs("nostdencoding", ini->getCodePagePath());
            glyphs.mapCodePage(false);
            translate(glyphs);
        }
        unsigned char table[256];
        (void)zorCodePage::fillCodePageArray(table, ini->getCodePagePath(), 900);
        vmrFuzz::step([&] { (void)zorGlobalDSPool::getSingleton()->getMappingDef()->load(); });
        (void)zorCodePage::fillCodePageArray(zorUtils::getASCIICodePage(), "T1000900");
        // The core tables are process-wide: the next input starts from the
        // built-in ones.
        std::memcpy(zorUtils::getASCIICodePage(), zorUtils::getBuiltInASCIICodePage(), 256);
        std::memcpy(zorUtils::getEBCDICCodePage(), zorUtils::getBuiltInEBCDICCodePage(), 256);
    });
    return 0;
}
