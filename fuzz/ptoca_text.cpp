// One presentation text object read into a page: the input is cut into text
// data fields of fuzzed sizes between a begin and an end field, so control
// sequences and free text fall across field boundaries anywhere. Some
// inputs carry initial text conditions; font local id 1 is, by the input's
// choice, missing, a single-byte FOCA code page with a default character,
// or a CID-keyed outline font split into font subsets.
#include <cstring>
#include <string>

#include "vmrFuzz.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPParserRecords.h"
#include "zorCodePage.h"
#include "zorIOStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorParser.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaPage.h"
#include "zorUtils.h"

namespace
{
unsigned char* copy(const std::string& text)
{
    auto* b = new unsigned char[text.size()];
    std::memcpy(b, text.data(), text.size());
    return b;
}

// A CID-keyed outline font whose rearranged font splits X'81xx' and X'FFxx'
// into two subsets; made once and kept.
zorAFPFont* cidFont()
{
    static zorAFPFont* font = [] {
        const std::string rearranged = "%!PS-Adobe-3.0 Resource-CMap\nStartRearrangedFont\n[\n/F0\n/F1\n/F2\n"
                                       "] beginrearrangedfont\n1 usefont\n1 beginbfrange\n<8140> <81FE> 1\n"
                                       "endbfrange\n2 usefont\n1 beginbfrange\n<FF00> <FFFF> 0\nendbfrange\n"
                                       "endrearrangedfont\n";
        auto* cid = new zorAFPCIDFontData();
        cid->addCIDFontEntity(CID_FONT_ENTITY_PFB, zorUtils::newText("f1", 2), copy("%!PS"), 4);
        cid->addCIDFontEntity(CID_FONT_ENTITY_RAF, zorUtils::newText("RAF", 3), copy(rearranged), rearranged.size());
        cid->processRearrangedFont();
        auto* rep = new zorAFPFontRepresentation();
        rep->setPatTechId(zorIPSFontRepresentation::PATTECH_CID_OUTLINE);
        rep->setCIDFontData(cid);
        auto* f = new zorAFPFont("CZJHMNC0", "T1120000");
        f->setIPFontRepresentation(rep);
        return f;
    }();
    return font;
}

// A FOCA code page without a code page file: no byte has an output code,
// so each shows the default character.
zorCodePage* focaCodePage()
{
    static zorCodePage* page = [] {
        auto* cp = new zorCodePage();
        cp->createAndInitMappingTable(256);
        cp->setCharName(0xC1, "LA010000");
        cp->setCharName(0x40, "SP010000");
        cp->setDefaultCharName("SP010000");
        return cp;
    }();
    return page;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool withConditions = input.ConsumeBool();
    const int fontKind = input.ConsumeIntegralInRange<int>(0, 2);
    std::vector<unsigned char> bytes;
    vmrFuzz::appendField(bytes, 0xA89B, {});
    while (input.remaining_bytes() > 0) {
        size_t n = input.ConsumeIntegralInRange<size_t>(0, 300);
        vmrFuzz::appendField(bytes, 0xEE9B, input.ConsumeBytes<unsigned char>(n));
    }
    vmrFuzz::appendField(bytes, 0xA99B, {});
    vmrFuzz::run([&] {
        zorIOStream in;
        in.open(bytes.data(), (long)bytes.size());
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &in;
        zorAFPFont plain("C0H20000", "T1V10500"); // outlives the page's texts
        zorPtocaPage page;
        if (fontKind != 0) {
            auto* mapped = new zorMappedRes(1, fontKind == 2 ? cidFont() : &plain);
            auto* mcf = new zorMapCodedFont();
            if (fontKind == 2)
                mcf->setEncodingSchemeForUserData(0x8200);
            mapped->setMapCodedFont(mcf);
            mapped->setMappedCodePage(fontKind == 1 ? focaCodePage() : nullptr);
            page.addMappedRes(mapped);
        }
        textCondition conditions;
        conditions.initialInline = 10;
        conditions.initialBaseline = 20;
        conditions.iAxisDegrees = 90;
        conditions.bAxisDegrees = 180;
        try {
            zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
            parser->readPtocaText(parser->getSFIBlock(), &page, withConditions ? &conditions : nullptr);
        } catch (...) {
            zorParser::pmIOStream = shared;
            throw;
        }
        zorParser::pmIOStream = shared;
    });
    return 0;
}
