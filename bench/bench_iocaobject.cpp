// Reading a 20 MB IOCA image object (Begin Image Object, environment group,
// Image Picture Data fields of 32 KB, End Image Object) into an image
// object, with the picture data held in memory and, with a cache size below
// the object, spilled to a temporary file as it arrives.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorIocaParser.h"
#include "zorParser.h"

namespace
{
const size_t kObjectSize = 20u * 1024u * 1024u;

void field(std::vector<unsigned char>& out, unsigned int id, const unsigned char* data, size_t length)
{
    // The length counts everything after the 0x5A byte: two bytes of length, three of identifier,
    // three zero bytes and the data. It has to fit in 16 bits, so data may be at most 65,527
    // bytes.
    size_t total = 8 + length;
    const unsigned char head[] = {0x5A, (unsigned char)(total >> 8), (unsigned char)total, 0xD3,
                                  (unsigned char)(id >> 8), (unsigned char)id, 0, 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    // For a field without data this inserts an empty range, so a null pointer with length 0 is
    // fine.
    out.insert(out.end(), data, data + length);
}

std::vector<unsigned char> makeObject()
{
    std::vector<unsigned char> out;
    out.reserve(kObjectSize + 8192);
    field(out, 0xA8FB, nullptr, 0);
    const unsigned char idd[] = {0x00, 0x09, 0x60, 0x09, 0x60, 0x13, 0x88, 0x13, 0x88, 0xF7, 0x02, 0x01, 0x0B};
    field(out, 0xA8C7, nullptr, 0);
    field(out, 0xA6FB, idd, sizeof idd);
    field(out, 0xA9C7, nullptr, 0);
    // With the 8 bytes that field counts in, each picture data field has a length of exactly
    // 32,768.
    std::vector<unsigned char> chunk(32760);
    unsigned int seed = 7;
    for (unsigned char& b : chunk) {
        seed = seed * 1103515245u + 12345u;
        b = (unsigned char)(seed >> 16);
    }
    // Whole chunks are written until the size is reached, so the data ends slightly above it: 641
    // chunks, or 20,999,160 bytes. Every field repeats the same chunk.
    for (size_t written = 0; written < kObjectSize; written += chunk.size())
        field(out, 0xEEFB, chunk.data(), chunk.size());
    field(out, 0xA9FB, nullptr, 0);
    return out;
}

void readObject(benchmark::State& state, float cacheMegabytes)
{
    // Built once and shared by both benchmarks, so they read the same bytes.
    static const std::vector<unsigned char> object = makeObject();
    // Diagnostics go to the null device so that printing does not disturb the times. If it cannot
    // be opened, pSTDERR stays as it was.
    static FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere != nullptr)
        pSTDERR = nowhere;
    char folder[] = "/tmp/vmrbench.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setTempPath(folder);
    // The settings belong to the global pool and outlast this call, so each benchmark sets its own
    // cache size before its loop.
    ini->setImageMaxCacheSize(cacheMegabytes);
    zorIocaParser* parser = zorGlobalDSPool::getSingleton()->getIocaParser();
    // The parser reads from a static stream pointer. It is saved here and put back after the loop,
    // because it would otherwise point at a stream that no longer exists.
    zorIOStream* shared = zorParser::pmIOStream;
    for (auto _ : state) {
        // A new stream in each pass starts at the first byte of the object again.
        zorIOStream in;
        in.open(const_cast<unsigned char*>(object.data()), (long)object.size());
        zorParser::pmIOStream = &in;
        try {
            // getSFIBlock supplies the field that parse starts from. The image is owned here and
            // destroyed inside the try block, while the stream it was read from still exists.
            std::unique_ptr<zorImageObject> image(parser->parse(parser->getSFIBlock()));
            benchmark::DoNotOptimize(image->getImageBuffer());
        } catch (zorException* e) {
            delete e;
            state.SkipWithError("the object was not read");
            // A break and not a return, so that the shared stream is restored and the folder
            // removed after a failure too.
            break;
        }
    }
    zorParser::pmIOStream = shared;
    // This succeeds only if the folder is empty, so any spill file has to be gone by now.
    rmdir(folder);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)object.size());
}

void BM_IocaObjectInMemory(benchmark::State& state)
{
    // 64 MB is well above the 20 MB object, so the picture data stays in memory.
    readObject(state, 64.0f);
}
void BM_IocaObjectSpilled(benchmark::State& state)
{
    // 1 MB is far below the object size, so the data has to spill while it is still arriving.
    readObject(state, 1.0f);
}
} // namespace

BENCHMARK(BM_IocaObjectInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IocaObjectSpilled)->Unit(benchmark::kMillisecond);
