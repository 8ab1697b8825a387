// An AFP outline font representation as the outputs hand it to the Type 1
// builders: the TeX Gyre Heros program of tests/data as its font data, a
// few characters with GCGIDs, widths and PostScript glyph names, and a
// used-character array indexed by code point.
#ifndef VMRTYPE1INPUT_H
#define VMRTYPE1INPUT_H

#include <memory>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"

struct vmrType1Char {
    int codePoint; // -1: metrics only, no code point uses it
    const char* gcgid;
    const char* psName;
    uint16_t width;
};

class vmrType1Input {
public:
    explicit vmrType1Input(const std::vector<vmrType1Char>& chars = defaultChars(), int first = 32, int last = 255)
        : ids(256, nullptr), rep(new zorAFPFontRepresentation)
    {
        const std::string pfb = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/fonts/qhvr.pfb");
        rep->setCharacterSetName("C0H200A0");
        rep->setData((unsigned char*)pfb.data(), pfb.size(), true);
        zorAFPFontMetrics* metrics = new zorAFPFontMetrics;
        metrics->setMaxAscender(0, 800);
        metrics->setMaxDescender(0, -300);
        metrics->setMaximumXBoundary(1000);
        metrics->setMaximumYBoundary(1100);
        zorCharMetrics** array = new zorCharMetrics*[chars.size()];
        int used = 0;
        for (size_t i = 0; i < chars.size(); i++) {
            zorAFPCharMetrics* m = new zorAFPCharMetrics;
            m->setId(chars[i].gcgid);
            m->setPSName(chars[i].psName);
            m->setWidth(0, chars[i].width);
            array[i] = m;
            if (chars[i].codePoint >= 0) {
                ids[chars[i].codePoint] = const_cast<char*>(chars[i].gcgid);
                used++;
            }
        }
        metrics->setCharMetricsArr(array, (int32_t)chars.size());
        rep->setFontMetrics(metrics);
        rep->setUsedCharIdArray(ids.data());
        rep->setUsedCharCount(used);
        rep->setFirstUsedChar(first);
        rep->setLastUsedChar(last);
        rep->setSpaceCharCodePoint(64);
        rep->setSpaceCharGCGID("SP010000");
    }
    // Code point of an unknown GCGID (no metrics).
    void useUnknown(int codePoint, const char* gcgid) { ids[codePoint] = const_cast<char*>(gcgid); }

    static std::vector<vmrType1Char> defaultChars()
    {
        return {{64, "SP010000", "space", 278}, {193, "LA010000", "A", 667}, {194, "LB010000", "B", 667},
                {129, "LA020000", "a", 556}};
    }

    std::vector<char*> ids;
    std::unique_ptr<zorAFPFontRepresentation> rep;
};

#endif
