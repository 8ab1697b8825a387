// The ".zfm" font metric reader over a file held in memory, then the record
// used as a run uses it: its names, the widths of every code page it names,
// and a code page mapped into it.
#include <memory>
#include <string>
#include <vector>

#include "vmrFuzz.h"
#include "zorFontRecords.h"
#include "zorToviFontMetric.h"
#include "zorZFMParser.h"

// Where the widths read go, so that the reads stay.
volatile unsigned widthSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        // An exact copy, so that a read past the end is seen.
        std::vector<unsigned char> file(data, data + size);
        std::unique_ptr<zorToviFontMetric> record(
            zorZFMParser::parse("C0H200A0", file.empty() ? nullptr : file.data(), file.size(), "fuzz"));
        if (!record)
            return;
        (void)record->getCharacterSetName();
        (void)record->getVersion();
        _zorFontMetricHeader* header = record->getHeader();
        int count = header ? header->codePageCount : 0;
        std::vector<std::string> names;
        unsigned sum = 0;
        for (int i = 0; i < count && i < 64; ++i) {
            if (auto* n10 = record->getMCPNameArray10())
                names.push_back(n10[i]);
            else if (auto* n11 = record->getMCPNameArray11())
                names.push_back(n11[i]);
            if (_zorCharWidthArray* widths = record->getCharWidthArray(i))
                for (int r = 0; r < 4; ++r)
                    if (widths->widths[r] != nullptr)
                        sum += widths->widths[r][0] + widths->widths[r][_zorCharWidthArray::WIDTH_COUNT - 1];
        }
        widthSink = sum;
        names.push_back("T1V10500");
        for (const std::string& name : names) {
            (void)record->doesCodePageExist(name.c_str());
            (void)record->getCharWidthArray(name.c_str());
        }
        record->addMappedCodePageName("T1V10500");
        (void)record->getCharWidthArray("T1V10500");
    });
    return 0;
}
