// Scanned PDFs: tiff2pdf's PDF of 20 and of 200 Group 4 pages (A4 at 300
// dpi, one image object a page) to AFP through the command
// line's path (-pdfin -AFP), pages a second and the peak resident size (200
// pages within 1.2 times 20: a written page's image is let go); and Flate
// data of 16 MB inflated by our ZlibFlateStream beside the engine's own
// FlateStream, both read as the image reader reads them, MB a second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/Stream.h>
#include <zlib.h>

#include "vmrBenchFax.h"
#include "vmrBenchFiles.h"
#include "vmrEngineMessages.h"
#include "zorZlibFlateStream.h"

namespace {

const int kWidth = 2480, kHeight = 3508;

// The fax document's pages (each its own image in the PDF) in the folder of
// ws and through tiff2pdf into ws.pdf (cleared when either step fails).
void makeScanPdf(vmrBenchJoinedPdf& ws, int pages)
{
    const std::string tif = ws.dir + "/scan.tif";
    ws.pdf = ws.dir + "/scan.pdf";
    const std::vector<unsigned char> document = vmrBenchFaxDocument(kWidth, kHeight, pages);
    FILE* out = std::fopen(tif.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(document.data(), 1, document.size(), out) == document.size();
    if (out == nullptr || std::fclose(out) != 0 || !written || document.empty()) {
        ws.pdf.clear();
        return;
    }
    const std::string command = "tiff2pdf -o '" + ws.pdf + "' '" + tif + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        ws.pdf.clear();
    std::remove(tif.c_str());
}

void BM_ScanPdfToAfp(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    // The joined PDF of no copies is only the scratch folder.
    vmrBenchJoinedPdf ws("", 0);
    makeScanPdf(ws, pages);
    vmrBenchVelmoraPdfPages(state, ws, pages, "-AFP");
}
BENCHMARK(BM_ScanPdfToAfp)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 16 MB of 8-bit grey scan rows packed: flat paper with dark strokes and a
// little noise, about as compressible as a scanned page; with the checksum
// of the plain bytes.
struct FlateData {
    std::string packed;
    uLong plainSum;
};

const FlateData& flateData()
{
    static const FlateData data = [] {
        std::string plain(16 << 20, '\0');
        unsigned seed = 12345;
        for (size_t i = 0; i < plain.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const size_t x = i % 4096, y = i / 4096;
            const bool ink = (y / 20) % 3 == 0 && (x * 7 + y / 60) % 13 < 5;
            plain[i] = static_cast<char>((ink ? 40 : 235) + ((seed >> 16) & 7));
        }
        const uLong sum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(plain.data()),
                                  static_cast<uInt>(plain.size()));
        return FlateData{vmrDeflate(plain), sum};
    }();
    return data;
}

// The bytes read in chunks as the image reader reads them, MB a second.
template <class MakeFlate>
void inflateAll(benchmark::State& state, MakeFlate makeFlate)
{
    const std::string& packed = flateData().packed;
    std::vector<unsigned char> buffer(65536);
    size_t total = 0;
    uLong sum = adler32(0L, Z_NULL, 0);
    for (auto _ : state) {
        std::unique_ptr<Stream> flate(
            makeFlate(new MemStream(packed.data(), 0, static_cast<Goffset>(packed.size()), Object(objNull))));
        flate->reset();
        sum = adler32(0L, Z_NULL, 0);
        for (int n; (n = flate->doGetChars(static_cast<int>(buffer.size()), buffer.data())) > 0;) {
            total += static_cast<size_t>(n);
            sum = adler32(sum, buffer.data(), static_cast<uInt>(n));
        }
    }
    // Both decoders deliver the bytes that were packed.
    if (total != static_cast<size_t>(state.iterations()) * (16 << 20) || sum != flateData().plainSum)
        state.SkipWithError("wrong output");
    state.SetBytesProcessed(static_cast<int64_t>(total));
}

void BM_FlateOurs(benchmark::State& state)
{
    inflateAll(state, [](Stream* data) -> Stream* { return new ZlibFlateStream(data, 1, 1, 1, 8); });
}
BENCHMARK(BM_FlateOurs)->Unit(benchmark::kMillisecond);

// The engine's class is not exported: its filter comes from a stream
// dictionary naming FlateDecode.
void BM_FlateEngine(benchmark::State& state)
{
    inflateAll(state, [](Stream* data) -> Stream* {
        Dict dict(static_cast<XRef*>(nullptr));
        dict.add("Filter", Object(objName, "FlateDecode"));
        return data->addFilters(&dict);
    });
}
BENCHMARK(BM_FlateEngine)->Unit(benchmark::kMillisecond);

} // namespace
