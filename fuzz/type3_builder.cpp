// A FOCA raster character set read by the font library's character set
// parser, then built twice as the outputs would: into a PDF Type 3 font
// (every character mapped to a code point, the space at X'40') and, through
// a Type 3 font of its metrics and bitmaps as the PDF input makes one, into
// an AFP raster character set.
#include <memory>
#include <string>
#include <vector>

#include "ResCharacterSet.h"
#include "vmrFuzz.h"
#include "zorAFPCSBuilder.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPResourceRepresentation.h"
#include "zorFontMetrics.h"
#include "zorIOStream.h"
#include "zorString.h"
#include "zorType3FontBuilder.h"
#include "zorType3FontRepresentation.h"

namespace {
// Parses one raster character set and feeds the resulting font to two builders in turn, first
// directly and then through a Type 3 copy of its metrics and bitmaps. Both builds depend on the
// code point range set on the parsed font beforehand, and parsing runs while the parser's shared
// stream pointer refers to the input. Built bytes are folded into this volatile, which keeps the
// compiler from dropping the reads, so a bad pointer or length in the output is really touched.
volatile unsigned sink;

// The characters and glyphs of font as a Type 3 font of PDF input.
zorType3FontRepresentation* asType3(zorAFPFontRepresentation& font, zorFontMetrics& metrics)
{
    // Held here so that an exception during the copying frees the object; the caller takes
    // ownership at the release.
    std::unique_ptr<zorType3FontRepresentation> t3(new zorType3FontRepresentation());
    t3->setName(font.getCharacterSetName());
    t3->setUniqueId(font.getCharacterSetName());
    t3->setHeight(font.getHeight());
    t3->setFontResolution(font.getFontResolution());
    t3->setFirstUsedChar(font.getFirstUsedChar());
    t3->setLastUsedChar(font.getLastUsedChar());
    t3->setUniformCharIncrement(font.isUniformCharIncrement());
    zorType3FontMetrics* m3 = new zorType3FontMetrics();
    t3->setFontMetrics(m3);
    const int32_t n = metrics.getCharMetricsCount();
    const int32_t g = metrics.getFontGlyphCount();
    if (n > 0 && metrics.getCharMetricsArr()) {
        // The parentheses zero the array, so a skipped character leaves a null slot and the others
        // keep their positions.
        zorCharMetrics** chars = new zorCharMetrics*[n]();
        for (int32_t i = 0; i < n; ++i) {
            // The cast gives null for an empty slot as well as for another metrics type, so one
            // test covers both.
            auto* a = dynamic_cast<zorAFPCharMetrics*>(metrics.getCharMetricsArr()[i]);
            if (!a)
                continue;
            zorType3CharMetrics* c = new zorType3CharMetrics();
            c->setId(a->getId());
            c->setAliasId(a->getAliasId());
            c->setGlyphIndex(a->getGlyphIndex());
            // Width, ascender, descender and the three spaces are all read at index 0, so they
            // belong to the same set of metrics.
            c->setWidth(a->getWidth(0));
            c->setAscender(a->getAscender(0));
            c->setDescender(a->getDescender(0));
            c->setASpace(a->getASpace(0));
            c->setBSpace(a->getBSpace(0));
            c->setCSpace(a->getCSpace(0));
            chars[i] = c;
        }
        m3->setCharMetricsArr(chars, n);
    }
    if (g > 0 && metrics.getFontGlyphArr()) {
        // Glyphs keep their positions, with null for missing ones, because the glyph indexes
        // copied above are not renumbered.
        zorFontGlyph** glyphs = new zorFontGlyph*[g]();
        for (int32_t i = 0; i < g; ++i) {
            zorFontGlyph* from = metrics.getFontGlyph(i);
            if (!from)
                continue;
            glyphs[i] = new zorFontGlyph();
            glyphs[i]->setWidth(from->getWidth());
            glyphs[i]->setHeight(from->getHeight());
            // A glyph without bitmap data still keeps its width and height.
            if (from->getData() && from->getDataLen() > 0)
                glyphs[i]->setData(from->getData(), from->getDataLen());
        }
        m3->setFontGlyphArr(glyphs, g);
    }
    return t3.release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorIOStream stream;
        stream.open(const_cast<unsigned char*>(data), (long)size);
        zorIOStream* shared = zorParser::pmIOStream;
        // The pointer is static, so the old value is saved and put back before the local stream
        // goes out of scope; otherwise it would point at a dead object.
        zorParser::pmIOStream = &stream;
        vmrFuzz::step([&] {
            zorAFPFontParser parser;
            parser.setName("C0H20000");
            parser.setQuietMode(true);
            std::unique_ptr<zorAFPFontRepresentation> font(
                dynamic_cast<zorAFPFontRepresentation*>(parser.parse(&stream)));
            // A null result or another representation type ends the step here, as does a font
            // without metrics.
            zorFontMetrics* metrics = font ? font->getFontMetrics() : nullptr;
            if (!metrics)
                return;
            // Code point c shows character c (the first 256).
            std::vector<char*> ids(256, nullptr);
            int count = 0;
            for (int32_t i = 0; i < metrics->getCharMetricsCount() && count < 256; ++i) {
                zorCharMetrics* c = metrics->getCharMetricsArr()[i];
                // Characters without an identifier take no code point: if character 1 has none,
                // character 2 gets code point 1.
                if (c && c->getId())
                    ids[count++] = c->getId();
            }
            // Without this exit the last used code point would be -1 and the default character
            // null.
            if (count == 0)
                return;
            font->setUsedCharIdArray(ids.data());
            font->setUsedCharCount(count);
            font->setFirstUsedChar(0);
            font->setLastUsedChar(count - 1);
            font->setSpaceCharCodePoint(0x40);
            // With 65 or more characters the space is the one at index 64; with 10 it falls back
            // to the first, while its code point stays 0x40.
            font->setSpaceCharGCGID(ids[0x40 < count ? 0x40 : 0]);
            font->setDefCharGCGID(ids[0]);

            vmrFuzz::step([&] {
                zorType3FontBuilder builder;
                builder.setQuiet(true);
                std::unique_ptr<zorType3FontRepresentation> t3(
                    static_cast<zorType3FontRepresentation*>(builder.build(font.get())));
                sink ^= vmrFuzz::readText(t3->getEncodeStream()->getValue());
                for (int i = 0; i < t3->getCharInfoCount(); ++i) {
                    const _zorFontCharInfo* info = t3->getCharInfoArr()[i];
                    sink ^= vmrFuzz::readText(info->glyphName);
                    // Read by its length, since a glyph procedure may hold zero bytes and cannot
                    // be treated as text.
                    for (uint64_t j = 0; j < info->procedureLength; ++j)
                        sink ^= info->procedure[j];
                }
                // Code points start at 0, so the first count widths are those of the mapped
                // characters.
                for (int i = 0; i < count; ++i)
                    sink ^= (unsigned)t3->getUsedCharWidthArray()[i];
            });
            vmrFuzz::step([&] {
                // The copy takes its name and code point range from the font, so the setters above
                // must have run first.
                std::unique_ptr<zorType3FontRepresentation> t3(asType3(*font, *metrics));
                zorAFPCSBuilder builder;
                builder.setQuiet(true);
                std::unique_ptr<zorAFPCSRepresentation> cs(
                    static_cast<zorAFPCSRepresentation*>(builder.build(t3.get())));
                for (const auto& p : cs->getResCharacterSet()->getPatterns())
                    for (unsigned char b : p.data)
                        sink ^= b;
            });
        });
        zorParser::pmIOStream = shared;
    });
    return 0;
}
