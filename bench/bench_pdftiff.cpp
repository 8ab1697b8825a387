// TIFF pages in the PDF writing library: a 1,000-page Group 4 TIFF (one
// strip a page, A4 at 200 dpi), made at run time, imported page by page into
// one document of 1,000 pages and written to a file. Each page's strip
// passes through: the time per page is the file's directory walk and one
// copy of the strip. Items are pages; compare with
// "tiff2pdf -o out.pdf pages.tif" on the same file (VMR_BENCH_KEEP=1 keeps
// it; the path is printed). The same file also goes through the exported
// tiff2pdf call: the TIFF page reader's directory walk, the kernel and the
// PDF output, into memory. VMR_BENCH_TIFF=file takes a kept file instead of
// making one; VMR_BENCH_PDF=file keeps the PDF of the tiff2pdf call, so
// that two builds can be held byte for byte against each other.

#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "velmora.h"
#include "zpdflib.h"

namespace
{
const char kBox[] = "0 0 612 792";
const int kPages = 1000;
const uint32_t kWidth = 1728, kHeight = 2292;

// A page of text-like lines, different on every page.
std::string makeTIFF()
{
    // VMR_BENCH_TIFF names a file made before (kept with VMR_BENCH_KEEP=1):
    // a profile then sees the conversion alone.
    if (const char* kept = std::getenv("VMR_BENCH_TIFF"))
        return kept;
    const std::string path = "/tmp/bench_pdftiff_" + std::to_string(getpid()) + ".tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return std::string();
    std::vector<unsigned char> row(kWidth / 8);
    for (int page = 0; page < kPages; ++page)
    {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        for (uint32_t y = 0; y < kHeight; ++y)
        {
            const bool line = (y / 12) % 3 == 0 && y > 100 && y < kHeight - 100;
            for (uint32_t x = 0; x < kWidth / 8; ++x)
                row[x] = line && x > 20 && x < 200 && ((x * 7 + y / 36 + page) % 11) < 6 ? 0x6D : 0;
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return path;
}

void BM_Group4PagesPassThrough(benchmark::State& state)
{
    const std::string path = makeTIFF();
    if (path.empty())
    {
        state.SkipWithError("cannot write the TIFF file");
        return;
    }
    std::printf("TIFF file: %s\n", path.c_str());
    const std::string pdf = path + ".pdf";
    for (auto _ : state)
    {
        _zpdf_limits limits = {kPages + 1, 0, kPages, 0, 10 * kPages};
        _zpdf_doc* doc = zpdf_open(0, &limits);
        zpdf_setOutputFilename(doc, pdf.c_str());
        zpdf_init(doc);
        for (int page = 0; page < kPages; ++page)
        {
            zpdf_pageInit(doc, page + 1, 0, kBox, kBox);
            zpdf_selectImage(doc, page);
            float w = 612, h = 792, sx = 0, sy = 0;
            if (zpdf_rawImportImage(doc, path.c_str(), 3, &w, &h, &sx, 0, 0, 0, &sy, 1) != 0)
                state.SkipWithError("import failed");
            zpdf_finalizePage(doc, page + 1);
        }
        if (zpdf_finalizeAll(doc) < 0)
            state.SkipWithError("writing failed");
        zpdf_close(doc);
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    std::remove(pdf.c_str());
    if (std::getenv("VMR_BENCH_KEEP") == nullptr && std::getenv("VMR_BENCH_TIFF") == nullptr)
        std::remove(path.c_str());
}
BENCHMARK(BM_Group4PagesPassThrough)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Group4PagesThroughTiff2pdf(benchmark::State& state)
{
    const std::string path = makeTIFF();
    const std::string folder = "/tmp/bench_tiff2pdf_" + std::to_string(getpid());
    const std::string ini = folder + "/velmora.ini";
    FILE* f = nullptr;
    if (path.empty() || mkdir(folder.c_str(), 0700) != 0 || (f = std::fopen(ini.c_str(), "w")) == nullptr)
    {
        state.SkipWithError("cannot write the TIFF or the INI file");
        return;
    }
    std::fprintf(f, "[Settings]\nQuietMode=on\nOutputFilePath=%s\nLogPath=%s\n", folder.c_str(), folder.c_str());
    std::fclose(f);
    setIniPath(const_cast<char*>(folder.c_str()));
    _vmr_TiffFileElement file = {};
    std::snprintf(file.fileName, sizeof file.fileName, "%s", path.c_str());
    for (auto _ : state)
    {
        char* pdf = nullptr;
        long length = 0;
        if (tiff2pdf(&file, &pdf, &length) != 0 || pdf == nullptr)
            state.SkipWithError("tiff2pdf failed");
        state.PauseTiming();
        if (const char* kept = std::getenv("VMR_BENCH_PDF"))
            if (FILE* out = pdf != nullptr ? std::fopen(kept, "wb") : nullptr) {
                std::fwrite(pdf, 1, static_cast<size_t>(length), out);
                std::fclose(out);
            }
        state.ResumeTiming();
        free(pdf);
    }
    cleanTIFF2PDF();
    state.SetItemsProcessed(state.iterations() * kPages);
    std::remove(ini.c_str());
    rmdir(folder.c_str());
    if (std::getenv("VMR_BENCH_KEEP") == nullptr && std::getenv("VMR_BENCH_TIFF") == nullptr)
        std::remove(path.c_str());
}
BENCHMARK(BM_Group4PagesThroughTiff2pdf)->Unit(benchmark::kMillisecond)->Iterations(1);
}
