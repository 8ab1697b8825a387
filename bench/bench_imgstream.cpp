// An encoder's output growing in a memory image stream: 200 MB written in
// 8,192-byte pieces, then taken back whole with getData. The buffer doubles
// as it grows, so the copying stays linear in the data written.

#include <benchmark/benchmark.h>

#include <vector>

#include "zorImgIOStream.h"

namespace
{
const unsigned long kTotal = 200ul * 1000ul * 1000ul;
const unsigned long kPiece = 8192;

void BM_MemoryStreamWriteAndGetData(benchmark::State& state)
{
    std::vector<unsigned char> piece(kPiece, 0xA5);
    for (auto _ : state)
    {
        zorImgBufferIOStream stream("bench", ZORIMG_SRM_OPRN_WRITE);
        stream.open();
        for (unsigned long written = 0; written < kTotal; written += kPiece)
            stream.writeBytes(piece.data(), kPiece);
        unsigned char* data = nullptr;
        unsigned long length = 0;
        stream.getData(&data, &length, false);
        benchmark::DoNotOptimize(data);
        delete[] data;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kTotal));
}
BENCHMARK(BM_MemoryStreamWriteAndGetData)->Unit(benchmark::kMillisecond);
} // namespace
