// A FOCA code page (BCP..ECP) read from memory as an inline resource, then
// every code point's name and the space and default characters looked up;
// the same bytes read again as a coded font (BCF..ECF).
#include <memory>

#include "vmrFuzz.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorCodePageParser.h"
#include "zorCodedFontParser.h"
#include "zorIOStream.h"

namespace {
// Reads every byte of a looked-up text, so a bad pointer shows.
unsigned text(const char* t)
{
    unsigned sum = 0;
    for (; t != nullptr && *t != '\0'; ++t)
        sum += (unsigned char)*t;
    return sum;
}
volatile unsigned sink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorIOStream stream;
        stream.open(const_cast<unsigned char*>(data), (long)size);
        stream.setSpoolStream(true);
        zorCodePageParser* parser = zorGlobalDSPool::getSingleton()->getCodePageParser();
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &stream;
        vmrFuzz::step([&] {
            std::unique_ptr<zorRes> page(parser->parse("T1V10500", zorResParser::SPOOL_LEVEL, nullptr));
            if (auto* cp = dynamic_cast<zorCodePage*>(page.get())) {
                for (int i = 0; i < cp->getMaxSize(); i += (i < 512 ? 1 : 97))
                    sink ^= text(cp->getCharName(i));
                sink ^= text(cp->getSpaceCharName());
                sink ^= text(cp->getDefaultCharName());
                sink ^= text(cp->getCPGID());
            }
        });
        zorIOStream again;
        again.open(const_cast<unsigned char*>(data), (long)size);
        again.setSpoolStream(true);
        zorParser::pmIOStream = &again;
        vmrFuzz::step([&] {
            zorCodedFontParser* fonts = zorGlobalDSPool::getSingleton()->getCodedFontParser();
            std::unique_ptr<zorRes> font(fonts->parse("X0H20000", zorResParser::SPOOL_LEVEL, nullptr));
            if (auto* f = dynamic_cast<zorAFPFont*>(font.get())) {
                sink ^= text(f->getCharacterSetName());
                sink ^= text(f->getCodePageName());
            }
        });
        zorParser::pmIOStream = shared;
    });
    return 0;
}
