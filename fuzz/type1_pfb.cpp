// Type 1 font programs in printer font binary form, as an AFP outline font
// carries them: read from memory and written back, then rewritten by the
// PFB builder for a small code page, which cuts the clear text into lines.
#include "vmrFuzz.h"
#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"
#include "zorIOStream.h"
#include "zorType1PFBBuilder.h"
#include "zorType1PFBParser.h"
#include "zorType1PFBRepresentation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorIOStream stream(const_cast<unsigned char*>(data), (long)size);
        zorType1PFBParser parser;
        parser.setName("FUZZ");
        zorType1PFBRepresentation* rep = parser.parse(&stream);
        std::string out = vmrFuzz::scratch() + "/out.pfb";
        rep->writeToFile(out.c_str());
        delete rep;
    });
    vmrFuzz::run([&] {
        static char gcgid[] = "LA010000";
        char* ids[256] = {nullptr};
        ids[65] = gcgid;
        zorAFPFontRepresentation font;
        font.setCharacterSetName("C0FUZZ");
        font.setData(const_cast<unsigned char*>(data), size, true);
        zorAFPFontMetrics* metrics = new zorAFPFontMetrics;
        zorAFPCharMetrics* a = new zorAFPCharMetrics;
        a->setId(gcgid);
        a->setPSName("A");
        metrics->setCharMetricsArr(new zorCharMetrics*[1]{a}, 1);
        font.setFontMetrics(metrics);
        font.setUsedCharIdArray(ids);
        font.setUsedCharCount(1);
        font.setFirstUsedChar(32);
        font.setLastUsedChar(255);
        zorType1PFBBuilder builder;
        builder.setOPFontName("C0FUZZ-T1");
        delete builder.build(&font);
    });
    return 0;
}
