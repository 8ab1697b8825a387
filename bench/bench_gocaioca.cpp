// Writing image and graphics objects with the AFP writer: 1,000 pages, each
// with an A4 300-dpi Group 4 IOCA image (the segment made once by the image
// library's IOCA encoder, as the AFP output makes it) and a GOCA area of
// 500 lines, written to a file. Reports megabytes written per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

#include "DataStream.h"
#include "GOCAOrders.h"
#include "Graphics.h"
#include "IOCAImage.h"
#include "Library.h"
#include "zorFileStream.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"

namespace
{

const int kWidth = 2480, kHeight = 3508; // A4 at 300 dpi

// A bare IOCA segment of a page of text-like strokes.
std::vector<unsigned char> makeSegment()
{
    const std::string tif = "/tmp/bench_gocaioca." + std::to_string((long)getpid()) + ".tif";
    // Rows are padded to whole bytes: 2480 pixels take 310 bytes.
    const int rowBytes = (kWidth + 7) / 8;
    std::vector<unsigned char> page((size_t)rowBytes * kHeight, 0);
    // Ink fills 24 rows out of every 40 and 8 pixels out of every 12, inside a margin of 200.
    // Every fifth cell stays blank like a gap between words, shifted by one cell from band to
    // band. The leftmost pixel is the highest bit: x = 204 sets 0x08 in byte 25 of its row.
    for (int y = 200; y < kHeight - 200; y++)
        if (y % 40 < 24)
            for (int x = 200; x < kWidth - 200; x++)
                if ((x / 12 + y / 40) % 5 != 0 && x % 12 < 8)
                    page[(size_t)y * rowBytes + x / 8] |= (unsigned char)(0x80 >> (x % 8));
    TIFF* out = TIFFOpen(tif.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Zero bits are white here, so the zeroed buffer is blank paper and the set bits are ink.
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip covers the whole height, which lets a single call write the page as strip 0.
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFWriteEncodedStrip(out, 0, page.data(), (tmsize_t)page.size());
    // The file must be closed before the image processor opens it by name, since closing writes
    // out the TIFF directory.
    TIFFClose(out);

    zorImgProcessor processor(tif.c_str());
    processor.setParameter(ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS, 0);
    unsigned char* data = nullptr;
    unsigned long length = 0;
    processor.encode(&data, &length, ZORIMG_ENCODETYPE_IOCA);
    // A null result adds a length of 0 and yields an empty segment. The bytes are copied because
    // the encoder's array is freed right after.
    std::vector<unsigned char> segment(data, data + (data != nullptr ? length : 0));
    delete[] data;
    std::remove(tif.c_str());
    return segment;
}

void writePages(benchmark::State& state)
{
    // Static, so the image is encoded once even when the benchmark library calls this function
    // again, and encoding stays out of the timed loop.
    static const std::vector<unsigned char> segment = makeSegment();
    const int pages = (int)state.range(0);
    const std::string path = "/tmp/bench_gocaioca." + std::to_string((long)getpid()) + ".afp";
    zor::finalizeLibrary();
    zor::initializeLibrary();
    long long bytes = 0;
    for (auto _ : state)
    {
        zorFileStream* file = new zorFileStream();
        file->setName((char*)path.c_str());
        zor::DataStream stream(file);
        stream.open();
        for (int p = 0; p < pages; p++)
        {
            zor::afp::IOCAImage image("I0000001", segment.data(), segment.size(), 0, 0, 0, 0, 3000, 3000, 0, 90);
            image.setXResol(3000);
            image.setYResol(3000);
            image.setXSize(kWidth);
            image.setYSize(kHeight);
            image.setXoaSize(kWidth);
            image.setYoaSize(kHeight);
            image.setIOCA_FCNSET(10);
            image.setColor(8);
            image.setMappingOption(0x10);
            image.write(&stream, 1, nullptr);

            zor::afp::GOCA graphics("G0001001", 0, 0, 0, 0, 3000, 3000, 0, 90, 0, 0, 3000, 3000, 0, 0, kWidth,
                                    -kHeight, 0, 0x50, 0xB0, 2, 0, 1, 0);
            graphics.setObjectAreaDescriptorDetails(1, kWidth, kHeight, 0, 1, 1, 16, 2, 0,
                                                    zor::afp::ColorSpecificationTriplet::CS_NONE);
            // The lines must be added between the begin and end orders, as those two enclose the
            // area the lines outline.
            graphics.addOrder(new zor::afp::BeginAreaOrder());
            for (int i = 0; i < 500; i++)
            {
                zor::afp::LineOrder* line = new zor::afp::LineOrder();
                // Y runs downwards as negative values, matching the negative height given to the
                // graphics object. The last line, i = 499, goes from (1996, -499) to (2096, -549),
                // well within the page and the range of a short.
                line->setFirstLineStartPoint((short)(i * 4), (short)-i);
                line->addEndPoint((short)(i * 4 + 100), (short)(-i - 50));
                graphics.addOrder(line);
            }
            graphics.addOrder(new zor::afp::EndAreaOrder());
            graphics.write(&stream, 1, nullptr);
        }
        // Closing comes before the size is taken, so bytes still buffered in the stream are
        // counted.
        stream.close();
        struct stat info;
        if (stat(path.c_str(), &info) == 0)
            bytes = (long long)info.st_size;
    }
    std::remove(path.c_str());
    zor::finalizeLibrary();
    // Every pass writes the same pages, so the size found after the last one stands for each of
    // them.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["segmentBytes"] = (double)segment.size();
}

BENCHMARK(writePages)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
