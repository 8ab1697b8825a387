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
// Volatile, so that the lookups whose results are folded in here cannot be optimized away; nothing
// reads it as a result.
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
                // The first 512 code points are read one by one, then every 97th: 511, 512, 609,
                // 706. This keeps a large table affordable while still reaching into its upper
                // part.
                for (int i = 0; i < cp->getMaxSize(); i += (i < 512 ? 1 : 97))
                    sink ^= vmrFuzz::readText(cp->getCharName(i));
                sink ^= vmrFuzz::readText(cp->getSpaceCharName());
                sink ^= vmrFuzz::readText(cp->getDefaultCharName());
                sink ^= vmrFuzz::readText(cp->getCPGID());
                sink ^= cp->getDefaultSingleByte();
            }
        });
        // A second stream over the same bytes makes the coded font parser start at the first byte,
        // wherever the code page parser stopped.
        zorIOStream again;
        again.open(const_cast<unsigned char*>(data), (long)size);
        again.setSpoolStream(true);
        // The switch must come before the parse call, which is given no stream of its own and
        // reads through this pointer.
        zorParser::pmIOStream = &again;
        vmrFuzz::step([&] {
            zorCodedFontParser* fonts = zorGlobalDSPool::getSingleton()->getCodedFontParser();
            std::unique_ptr<zorRes> font(fonts->parse("X0H20000", zorResParser::SPOOL_LEVEL, nullptr));
            if (auto* f = dynamic_cast<zorAFPFont*>(font.get())) {
                sink ^= vmrFuzz::readText(f->getCharacterSetName());
                sink ^= vmrFuzz::readText(f->getCodePageName());
            }
        });
        // Restored only after both parses; the two local streams are destroyed when the lambda
        // ends.
        zorParser::pmIOStream = shared;
    });
    return 0;
}
