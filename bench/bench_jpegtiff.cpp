// JPEG and TIFF memory paths of the image library: an A4 page at 300 dpi in
// RGB (2,480 x 3,508) JPEG-encoded from a bitmap and decoded back, and
// 100 MB written through a memory TIFF handle in 64 KiB pieces (the buffer
// grows geometrically, so the copying stays linear).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "vmrBenchFax.h"
#include "zorImgDIBUtils.h"
#include "zorImgIOStream.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgJPEGEncoder.h"
#include "zorImgProcessor.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"

namespace
{
const int kWidth = 2480;
const int kHeight = 3508;

std::unique_ptr<_zorImgDIB> a4Page()
{
    tagBITMAPINFOHEADER* header = nullptr;
    zorImgDIBUtils::createDIBHeader(kWidth, kHeight, 24, 300, 300, &header, 48, "bench");
    // createDIBHeader hands back an allocated header through its pointer argument. This owner
    // frees it when the function returns, so it stays valid through the createDIB call.
    std::unique_ptr<tagBITMAPINFOHEADER> owned(header);
    std::unique_ptr<_zorImgDIB> dib(zorImgDIBUtils::createDIB(header, 0, nullptr, 1));
    // 7440 bytes, a multiple of four, so the rows have no padding and the index below can use this
    // as the row length.
    size_t row = static_cast<size_t>(kWidth) * 3;
    // The value changes every 7 bytes and every 5 rows and wraps at 256. Since 7 is not a multiple
    // of the 3 bytes of a pixel, the steps fall on different channels along the row.
    for (int y = 0; y < kHeight; ++y)
        for (size_t x = 0; x < row; ++x)
            dib->Bits[row * static_cast<size_t>(y) + x] = static_cast<unsigned char>((x / 7 + static_cast<size_t>(y) / 5) & 0xFF);
    return dib;
}

std::vector<unsigned char> encode(_zorImgDIB* dib, zorImgParamValue* params)
{
    // Declared before the encoder, which keeps a pointer to it, so that it is destroyed after the
    // encoder.
    zorImgBufferIOStream stream("bench", ZORIMG_SRM_OPRN_WRITE);
    zorImgJPEGEncoder encoder(&stream);
    std::unique_ptr<_zorImgInfo> info(zorImgUtils::getImgInfo(dib->Header));
    encoder.initialize(params, info.get());
    encoder.encode(dib);
    // The end of a JPEG is written only when compression finishes, so the bytes are taken from the
    // stream after this call.
    encoder.finalize();
    return vmrBenchStreamBytes(stream);
}

void BM_JPEGEncodeA4(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = a4Page();
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
    zorImgUtils::fillDefaultParamValue(params);
    // Each pass covers the whole of encode, including the growth of the stream and the copy into
    // the returned vector.
    for (auto _ : state)
        benchmark::DoNotOptimize(encode(page.get(), params));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_JPEGEncodeA4)->Unit(benchmark::kMillisecond);

void BM_JPEGDecodeA4(benchmark::State& state)
{
    std::unique_ptr<_zorImgDIB> page = a4Page();
    zorImgParamValue params[ZORIMG_PARAM_COUNT];
    zorImgUtils::fillDefaultParamValue(params);
    // Encoded once before the loop, so only decoding is timed. The vector must outlive each
    // decoder, which is given its address.
    std::vector<unsigned char> jpeg = encode(page.get(), params);
    for (auto _ : state)
    {
        zorImgJPEGDecoder decoder(jpeg.data(), jpeg.size());
        decoder.decode(nullptr);
        // The bitmap is read before finalize, which ends the decoder's work.
        benchmark::DoNotOptimize(decoder.getDIBBuffer());
        decoder.finalize();
    }
    // The rate counts decoded RGB bytes, 26,099,520 a page, and not the JPEG's size, so it
    // compares directly with the encoder's.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_JPEGDecodeA4)->Unit(benchmark::kMillisecond);

void BM_TIFFMemoryHandleWrite100MB(benchmark::State& state)
{
    const tmsize_t piece = 64 * 1024;
    const int64_t total = 100ll * 1000 * 1000;
    std::vector<unsigned char> bytes(static_cast<size_t>(piece), 0x5A);
    for (auto _ : state)
    {
        TIFF* tif = zorImg_openTIFFMemoryToWrite();
        // The client data is the memory buffer behind the handle. Passing it straight to the write
        // function measures the buffer alone, without the library's coding or directory work.
        thandle_t context = TIFFClientdata(tif);
        // The last piece runs past the total: 1526 pieces make 100,007,936 bytes, while the
        // reported rate counts 100,000,000.
        for (int64_t written = 0; written < total; written += piece)
            zorImg_TIFF_MEM_W_Write(context, bytes.data(), piece);
        // The size is asked for before TIFFClose, since the context belongs to the open handle.
        benchmark::DoNotOptimize(zorImg_TIFF_MEM_W_Size(context));
        TIFFClose(tif);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * total);
}
BENCHMARK(BM_TIFFMemoryHandleWrite100MB)->Unit(benchmark::kMillisecond);
} // namespace
