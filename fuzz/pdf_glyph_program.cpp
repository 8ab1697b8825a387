// A TrueType program that PDF input embeds, made fit for PDF output: the
// table directory and metrics are read and the programs of the first two
// glyph blocks are built with their character maps, and one of codes
// taken from the input's own bytes (past the last glyph among them);
// characters are looked up in the program's own Unicode character map.
#include "vmrFuzz.h"
#include "zorPDFGlyphProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorPDFGlyphProgram program;
        if (!program.load(data, size))
            return;
        for (int block : {0, 1}) {
            std::vector<unsigned char> made = program.programOf(block);
            zorPDFGlyphProgram again;
            // What was built reads as a program with the same glyphs.
            if (!again.load(made.data(), made.size()) || again.getGlyphCount() != program.getGlyphCount())
                abort();
        }
        uint16_t codes[256];
        for (size_t c = 0; c < 256; ++c)
            codes[c] = static_cast<uint16_t>(data[c % size] << 8 | data[(c * 7 + 1) % size]);
        const std::vector<unsigned char> kept = program.programOfCodes(codes);
        zorPDFGlyphProgram again;
        if (!again.load(kept.data(), kept.size()) || again.getGlyphCount() != program.getGlyphCount())
            abort();
        for (int glyph = 0; glyph <= program.getGlyphCount() && glyph < 4096; ++glyph)
            (void)program.getAdvance(glyph), (void)program.getFineAdvance(glyph);
        for (uint32_t u : {0x20u, 0x41u, 0xE9u, 0x3A9u, 0x416u, 0x2192u, 0xFFFFu, 0x10000u, 0x10FFFFu})
            if (program.glyphOf(u) >= program.getGlyphCount() && program.glyphOf(u) != 0)
                abort();
    });
    return 0;
}
