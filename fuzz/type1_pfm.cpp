// Printer font metrics files: read from the scratch folder with and without
// their width tables, written back, and told apart by the font file probe.
#include "vmrFuzz.h"
#include "zorFontUtils.h"
#include "zorType1PFMParser.h"
#include "zorType1PFMRepresentation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = vmrFuzz::writeFile("in.pfm", data, size);
    for (int widths = 0; widths < 2; ++widths) {
        vmrFuzz::run([&] {
            zorType1PFMParser parser;
            parser.setQuietMode(true);
            parser.setParseWidth(widths == 1);
            zorType1PFMRepresentation* rep = parser.parse(&path[0]);
            if (rep != nullptr) {
                vmrFuzz::readText(rep->getPSFontName());
                std::string out = vmrFuzz::scratch() + "/out.pfm";
                rep->writeToFile(out.c_str());
                delete rep;
            }
        });
    }
    ZOR_FONT_TYPE kind = ZOR_FONT_AFP;
    zorFontUtils::getFontType(&path[0], &kind);
    if (kind > ZOR_FONT_UNKNOWN)
        abort();
    std::remove(path.c_str());
    return 0;
}
