// Decoding an A4 page at 300 dpi (2,480 x 3,508 one-bit pixels) of IOCA
// bilevel data: IBM MMR and G4 with the library's own row decoder, G4
// through the TIFF library, and RL4. The page (text-like blocks and rules)
// is coded at start-up: G4 by the TIFF library, IBM MMR from that G4 data
// (its first row is white), RL4 by a small encoder here.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <tiffio.h>

#include "zorIOCAInternal.h"
#include "zorImgRecords.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Rounded up to whole bytes; 2480 pixels take exactly 310.
const uint32_t kWidth = 2480, kHeight = 3508, kRowBytes = (kWidth + 7) / 8;

// Lines of word-like black blocks with a white top margin.
Bytes makePage()
{
    // A 0 bit is white and a 1 bit is black, which matches the MINISWHITE setting in encodeG4.
    Bytes page(static_cast<size_t>(kRowBytes) * kHeight, 0);
    // Blocks are 30 rows high at a pitch of 50, which leaves 20 white rows between lines. The
    // first 150 rows stay white, and makeIbmMmr depends on row 0 being so.
    for (uint32_t y = 150; y + 40 < kHeight - 150; y += 50) {
        uint32_t x = 180 + (y * 7) % 60;
        // A word is 40 to 199 pixels wide, so keeping x + 200 below 2300 keeps every word inside
        // the right margin.
        while (x + 200 < kWidth - 180) {
            uint32_t word = 40 + (x * 13 + y) % 160;
            // After each pixel where col + row is a multiple of five, one pixel is skipped. Inside
            // a word this gives runs of four black and one white pixel that shift by one from row
            // to row, so the decoders meet many short runs.
            for (uint32_t row = y; row < y + 30; row++)
                for (uint32_t col = x; col < x + word; col += ((col + row) % 5 == 0) ? 2 : 1)
                    page[row * kRowBytes + col / 8] |= static_cast<unsigned char>(0x80 >> (col % 8));
            x += word + 25;
        }
    }
    return page;
}

Bytes encodeG4(const Bytes& page)
{
    char path[] = "/tmp/bench_ioca.XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return {};
    // Only the unique name is needed from mkstemp, since the TIFF library opens the file by path.
    close(fd);
    TIFF* out = TIFFOpen(path, "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // The whole page is one strip, so raw strip 0 holds the complete G4 stream.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFWriteEncodedStrip(out, 0, const_cast<unsigned char*>(page.data()), static_cast<tmsize_t>(page.size()));
    // Closing writes out the directory, without which the file could not be opened again for
    // reading.
    TIFFClose(out);
    TIFF* in = TIFFOpen(path, "r");
    Bytes strip(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    // The raw read returns the coded bytes as stored, without decoding them.
    TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(in);
    remove(path);
    return strip;
}

// IBM MMR: end of line, tag bit, the white first row in MH (2,432 + 48),
// end of line, tag bit, then the G4 rows after the first one (whose code is
// one vertical-0 bit).
Bytes makeIbmMmr(const Bytes& g4)
{
    // These codes take 13 + 12 + 8 + 13 = 46 bits, so the G4 rows that follow do not start on a
    // byte boundary. That is why the stream is put together as a string of bits and packed at the
    // end.
    std::string bits = "0000000000011" "000000011101" "00001011" "0000000000011";
    bits.reserve(bits.size() + g4.size() * 8 + 8);
    // Starting at bit 1 drops the code of the first row. This holds only while that row is white;
    // any other first row would have a longer code.
    for (size_t i = 1; i < g4.size() * 8; i++)
        bits += (g4[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    Bytes out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i] == '1')
            out[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
    return out;
}

// Appends one run in the shortest form that holds it. Each range subtracts its own first value, so
// no two forms code the same length.
void putRun(std::vector<int>& nibbles, uint32_t run)
{
    if (run == 0) {
        // Rows start with a white run, so a row starting in black would need this empty run first.
        // The rows of this page all start with a white margin.
        nibbles.insert(nibbles.end(), {0xF, 0xE});
    } else if (run <= 8) {
        nibbles.push_back(static_cast<int>(run - 1));
    } else if (run <= 72) {
        // v is 0 to 63, with its top two bits in the first nibble. A run of 40 gives v = 31 and
        // the nibbles 9, F.
        uint32_t v = run - 9;
        nibbles.insert(nibbles.end(), {static_cast<int>(0x8 | v >> 4), static_cast<int>(v & 15)});
    } else if (run <= 584) {
        // v is 0 to 511, so the first nibble is C or D. A run of 400 gives v = 327, or 0x147, and
        // the nibbles D, 4, 7.
        uint32_t v = run - 73;
        nibbles.insert(nibbles.end(), {static_cast<int>(0xC | v >> 8), static_cast<int>(v >> 4 & 15), static_cast<int>(v & 15)});
    } else {
        // Twelve bits hold runs up to 4680, well above the page width. A fully white row of 2480
        // gives v = 1895, or 0x767, and the nibbles E, 7, 6, 7.
        uint32_t v = run - 585;
        nibbles.insert(nibbles.end(), {0xE, static_cast<int>(v >> 8), static_cast<int>(v >> 4 & 15), static_cast<int>(v & 15)});
    }
}

Bytes encodeRL4(const Bytes& page)
{
    Bytes out;
    for (uint32_t y = 0; y < kHeight; y++) {
        std::vector<int> nibbles;
        uint32_t x = 0;
        bool black = false;
        while (x < kWidth) {
            // Takes pixels while they match the current colour, then switches colour, so runs
            // alternate from white and together fill the row exactly.
            uint32_t start = x;
            while (x < kWidth && ((page[y * kRowBytes + x / 8] & (0x80 >> (x % 8))) != 0) == black)
                x++;
            putRun(nibbles, x - start);
            black = !black;
        }
        nibbles.insert(nibbles.end(), {0xF, 0xF});
        // The row must end on a whole byte, so an odd count gets one filler nibble after the end
        // mark.
        if (nibbles.size() & 1)
            nibbles.push_back(0);
        // The length includes the four bytes of row number and length. A white row has four run
        // nibbles and two end nibbles, so it is 4 + 3 = 7.
        size_t length = 4 + nibbles.size() / 2;
        out.insert(out.end(), {static_cast<unsigned char>(y >> 8), static_cast<unsigned char>(y),
                               static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
        for (size_t i = 0; i < nibbles.size(); i += 2)
            out.push_back(static_cast<unsigned char>(nibbles[i] << 4 | nibbles[i + 1]));
    }
    return out;
}

// The members are initialised in the order they are declared, and g4 and rl4 read pixels while mmr
// reads g4. Moving one above its source would make it read a member that is not built yet.
struct Page {
    Bytes pixels = makePage();
    Bytes g4 = encodeG4(pixels);
    Bytes mmr = makeIbmMmr(g4);
    Bytes rl4 = encodeRL4(pixels);
};

const Page& page()
{
    // Built on the first call and shared by all the benchmarks here. Each calls page() for its
    // buffer size before its loop, so the coding is not timed.
    static const Page p;
    return p;
}

tagBITMAPINFOHEADER header()
{
    tagBITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = static_cast<int32_t>(kWidth);
    h.biHeight = static_cast<int32_t>(kHeight);
    h.biBitCount = 1;
    h.biSizeImage = kRowBytes * kHeight;
    return h;
}

void finish(benchmark::State& state, const Bytes& out, const char* name)
{
    // Runs after the timed loop, so the comparison costs no measured time. It checks the output of
    // the last pass, and a difference turns the result into an error instead of a time.
    if (out != page().pixels)
        state.SkipWithError(name);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_IbmMmrA4(benchmark::State& state)
{
    Bytes out(page().pixels.size());
    for (auto _ : state) {
        uint64_t written = 0;
        int64_t rows = 0;
        decodeIBMMMR(page().mmr.data(), page().mmr.size(), "IBMMMR", kWidth, kHeight, 1, out.data(), &written, false,
                     &rows);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out, "IBM MMR decoded to another page");
}

void BM_G4OwnDecoderA4(benchmark::State& state)
{
    Bytes out(page().pixels.size());
    for (auto _ : state) {
        uint64_t written = 0;
        decodeG4MMR(page().g4.data(), page().g4.size(), "G4", kWidth, kHeight, 1, out.data(), &written);
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out, "G4 decoded to another page");
}

void BM_G4TiffLibraryA4(benchmark::State& state)
{
    Bytes out(page().pixels.size());
    tagBITMAPINFOHEADER h = header();
    for (auto _ : state) {
        decodeG4(&h, 0, 3000, 3000, page().g4.data(), static_cast<int64_t>(page().g4.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out, "G4 through the TIFF library decoded to another page");
}

void BM_RL4A4(benchmark::State& state)
{
    Bytes out(page().pixels.size());
    tagBITMAPINFOHEADER h = header();
    for (auto _ : state) {
        // The buffer is reused, so it is cleared to white to give each pass the same start as the
        // first. The clearing is part of the measured time.
        std::fill(out.begin(), out.end(), 0);
        decodeRL4(&h, page().rl4.data(), static_cast<int64_t>(page().rl4.size()), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, out, "RL4 decoded to another page");
}

BENCHMARK(BM_IbmMmrA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4OwnDecoderA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_G4TiffLibraryA4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RL4A4)->Unit(benchmark::kMillisecond);

} // namespace
