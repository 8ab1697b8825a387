// A FOCA font character set (BFN..EFN) read from memory as an inline
// resource through the font library, then the font's names and sizes read.
#include <memory>

#include "vmrFuzz.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorCharSetParser.h"
#include "zorIOStream.h"

namespace {
volatile unsigned sink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorIOStream stream;
        stream.open(const_cast<unsigned char*>(data), (long)size);
        stream.setSpoolStream(true);
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &stream;
        vmrFuzz::step([&] {
            zorCharSetParser* parser = zorGlobalDSPool::getSingleton()->getCharSetParser();
            std::unique_ptr<zorRes> res(parser->parse("C0H20000", zorResParser::SPOOL_LEVEL, nullptr));
            if (auto* font = dynamic_cast<zorAFPFont*>(res.get())) {
                sink ^= vmrFuzz::readText(font->getAliasName()) + (unsigned)font->getHeight();
                if (auto* rep = dynamic_cast<zorAFPFontRepresentation*>(font->getIPFontRepresentation()))
                    sink ^= vmrFuzz::readText(rep->getAFPTypeFaceName()) + vmrFuzz::readText(rep->getFontWeight()) +
                            rep->getPatTechId();
            }
        });
        zorParser::pmIOStream = shared;
    });
    return 0;
}
