// A FOCA font character set (BFN..EFN) read from memory as an inline
// resource through the font library, then the font's names and sizes, its
// characters' names and widths, its glyphs' bits, and the font programs and
// CID objects of an outline set read.
#include <memory>

#include "vmrFuzz.h"
#include "zorAFPCIDFontData.h"
#include "zorAFPFont.h"
#include "zorAFPFontRepresentation.h"
#include "zorCharSetParser.h"
#include "zorFontMetrics.h"
#include "zorIOStream.h"

namespace {
// Everything read from the font is folded into this value. Being volatile, its writes must be
// carried out, so the optimizer cannot drop the reads that feed them. The value itself is never
// tested.
volatile unsigned sink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorIOStream stream;
        stream.open(const_cast<unsigned char*>(data), (long)size);
        stream.setSpoolStream(true);
        // The parsers' input stream is a static pointer, so the current one is kept here and put
        // back once the step returns.
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &stream;
        vmrFuzz::step([&] {
            zorCharSetParser* parser = zorGlobalDSPool::getSingleton()->getCharSetParser();
            // The caller owns the parsed resource. A null result, or one of another type, makes
            // the cast below give null and skips all the reads.
            std::unique_ptr<zorRes> res(parser->parse("C0H20000", zorResParser::SPOOL_LEVEL, nullptr));
            if (auto* font = dynamic_cast<zorAFPFont*>(res.get())) {
                sink ^= vmrFuzz::readText(font->getAliasName()) + (unsigned)font->getHeight();
                if (auto* rep = dynamic_cast<zorAFPFontRepresentation*>(font->getIPFontRepresentation())) {
                    sink ^= vmrFuzz::readText(rep->getAFPTypeFaceName()) + vmrFuzz::readText(rep->getFontWeight()) +
                            rep->getPatTechId();
                    // Reading up to the reported length checks that length against the real
                    // buffer; a null buffer ends the loop before any byte is indexed.
                    for (uint64_t i = 0; rep->getData() != nullptr && i < rep->getDataLen(); ++i)
                        sink ^= rep->getData()[i];
                    if (zorAFPCIDFontData* cid = rep->getCIDFontData()) {
                        for (_cid_font_entity* e = cid->getEntityList()->head; e != nullptr; e = e->next)
                            sink ^= vmrFuzz::readText(e->name) + (unsigned)e->length + e->data[e->length - 1];
                        // Steps of 0x101 sample 256 of the 65536 codes, those whose two bytes are
                        // equal: 0x0000, 0x0101, 0x0202 and so on to 0xFFFF. A code without a
                        // mapping returns null and is skipped.
                        for (unsigned code = 0; code < 0x10000; code += 0x101)
                            if (_dbcp2sbcp* m = cid->mapCodePoint((uint16_t)code))
                                sink ^= m->sbCode + (m->entity != nullptr ? (unsigned)m->entity->length : 0u);
                    }
                    if (zorFontMetrics* metrics = rep->getFontMetrics()) {
                        zorCharMetrics** chars = metrics->getCharMetricsArr();
                        // Both the array and its single slots may be null: the first ends the
                        // loop, the second skips one character.
                        for (int32_t i = 0; chars != nullptr && i < metrics->getCharMetricsCount(); ++i)
                            if (auto* c = static_cast<zorAFPCharMetrics*>(chars[i]))
                                sink ^= vmrFuzz::readText(c->getId()) + vmrFuzz::readText(c->getPSName()) +
                                        c->getWidth(0);
                        for (int32_t i = 0; i < metrics->getFontGlyphCount(); ++i)
                            if (zorFontGlyph* g = metrics->getFontGlyph(i))
                                for (int32_t j = 0; g->getData() != nullptr && j < g->getDataLen(); ++j)
                                    sink ^= g->getData()[j];
                    }
                }
            }
        });
        // The stream is a local of this lambda, so the static pointer must stop referring to it
        // before the lambda ends.
        zorParser::pmIOStream = shared;
    });
    return 0;
}
