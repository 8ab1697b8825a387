// Cutting a 20 MB AFP print file into structured fields with the
// structured-field reader, from a file and from memory; and what the parsers
// then do with each field: decode its fixed parameters through the cursor
// and cut its triplets.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "velmora.h"
#include "vmrCallersRead.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"

namespace
{
const size_t kFileSize = 20u * 1024u * 1024u;

// How a generated print file looks.
struct SpoolShape
{
    size_t size;
    unsigned int seed;
    // Every field with its 0x5A introducer, and now and then (one draw in
    // 32) a long image data field among the page structure fields and
    // short text runs.
    bool clean;
};

// A print file of the usual mix. The damaged shape has no introducers (in an
// introducer file a wrong length ends the input with E074) and no images;
// the length of every tenth field is wrong (its low byte changed, but still
// the size of a header: a shorter length is an error that ends the input),
// and the data holds no 0xD3, so every damage is found again at the next
// field and a read goes on to the end (a false field start inside data may
// end an input with an error, which is not what is measured).
std::vector<unsigned char> makeSpool(const SpoolShape& shape)
{
    static const unsigned int ids[] = {0xA8AF, 0xEE9B, 0xEE9B, 0xEE9B, 0xA89B, 0xA99B, 0xA9AF, 0xEEEE};
    std::vector<unsigned char> out;
    out.reserve(shape.size + 40000);
    unsigned int seed = shape.seed;
    unsigned short seq = 0;
    while (out.size() < shape.size)
    {
        seed = seed * 1103515245u + 12345u;
        bool image = shape.clean && (seed >> 11) % 32 == 0;
        unsigned int id = image ? 0xEEFB : ids[(seed >> 16) % 8];
        unsigned int data = image ? 8192 + (seed >> 8) % 24000 : (seed >> 8) % 600;
        unsigned int length = 8 + data;
        unsigned char lengthLow = (unsigned char)length;
        if (!shape.clean && seq % 10 == 9)
        {
            lengthLow ^= (unsigned char)(1 + (seed >> 4) % 255);
            if (length < 256 && lengthLow < 8)
                lengthLow = (unsigned char)(lengthLow + 8);
        }
        if (shape.clean)
            out.push_back(0x5A);
        out.push_back((unsigned char)(length >> 8));
        out.push_back(lengthLow);
        out.push_back(0xD3);
        out.push_back((unsigned char)(id >> 8));
        out.push_back((unsigned char)id);
        out.push_back(0x00);
        out.push_back((unsigned char)(seq >> 8));
        out.push_back((unsigned char)seq);
        seq++;
        for (unsigned int i = 0; i < data; i++)
        {
            unsigned char b = (unsigned char)(i * 31 + seq);
            out.push_back(!shape.clean && b == 0xD3 ? 0xD4 : b);
        }
    }
    return out;
}

const std::vector<unsigned char>& spool()
{
    static const std::vector<unsigned char> bytes = makeSpool({kFileSize, 12345, true});
    return bytes;
}

const std::string& spoolFile()
{
    static std::string name;
    if (name.empty())
    {
        char path[] = "/tmp/bench_sfreaderXXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            std::abort();
        const std::vector<unsigned char>& bytes = spool();
        if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
            std::abort();
        close(fd);
        name = path;
        std::atexit([] { std::remove(name.c_str()); });
    }
    return name;
}

// The end of a memory input is information 199, which would otherwise be
// printed on the console once per iteration.
void quietInformation()
{
    zorGlobalDSPool::getSingleton()->getIni()->setQuiet2(true);
}

// Reads fields until the input ends; returns the number of fields.
long cutIntoFields(zorIOStream& reader)
{
    long fields = 0;
    try
    {
        for (;;)
        {
            zorStructuredField* sf = reader.getSFIBlock();
            benchmark::DoNotOptimize(sf->getSFData());
            fields++;
        }
    }
    catch (zorException* e)
    {
        int code = e->getErrorCode();
        delete e;
        if (code != 1 && code != 199)
            std::abort();
    }
    return fields;
}

void BM_SFReaderFile(benchmark::State& state)
{
    const std::string& file = spoolFile();
    quietInformation();
    long fields = 0;
    for (auto _ : state)
    {
        zorIOStream reader;
        reader.open((char*)file.c_str(), false);
        fields = cutIntoFields(reader);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)spool().size());
    state.counters["fields"] = (double)fields;
}
BENCHMARK(BM_SFReaderFile)->Unit(benchmark::kMillisecond);

void BM_SFReaderMemory(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = spool();
    quietInformation();
    long fields = 0;
    for (auto _ : state)
    {
        zorIOStream reader;
        reader.open((unsigned char*)bytes.data(), (long)bytes.size());
        fields = cutIntoFields(reader);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
    state.counters["fields"] = (double)fields;
}
BENCHMARK(BM_SFReaderMemory)->Unit(benchmark::kMillisecond);

// A damaged megabyte (see makeSpool) read to the end as the parsers read: the
// cost of recovery, beside the clean-file figures.
void BM_SFReaderDamaged(benchmark::State& state)
{
    static const std::vector<unsigned char> bytes = makeSpool({1024u * 1024u, 4242, false});
    quietInformation();
    // Every recovery is a numbered warning on the console.
    FILE* saved = pSTDERR;
    FILE* nowhere = std::fopen("/dev/null", "w");
    if (nowhere != nullptr)
        pSTDERR = nowhere;
    vmrCallersRead got;
    for (auto _ : state)
    {
        zorIOStream reader;
        reader.open((unsigned char*)bytes.data(), (long)bytes.size());
        got = vmrReadAsCallersDo(reader, 2 * (long)bytes.size(),
                                 [](zorStructuredField* sf) { benchmark::DoNotOptimize(sf->getSFData()); });
    }
    pSTDERR = saved;
    if (nowhere != nullptr)
        std::fclose(nowhere);
    // Every damage is recovered from, and the read reaches the end.
    if (got.cutShort || !got.advanced || got.messages.empty() || got.messages.back() != "I199")
        std::abort();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
    state.counters["fields"] = (double)got.fields;
    state.counters["messages"] = (double)got.messages.size();
}
BENCHMARK(BM_SFReaderDamaged)->Unit(benchmark::kMillisecond);

// A field as a resource or page descriptor carries it: 12 bytes of fixed
// parameters, then a long run of triplets of 4 to 19 bytes.
std::vector<unsigned char> makeTripletData()
{
    std::vector<unsigned char> out(12, 0x01);
    unsigned int seed = 777;
    while (out.size() < 30000)
    {
        seed = seed * 1103515245u + 12345u;
        unsigned char length = (unsigned char)(4 + (seed >> 16) % 16);
        out.push_back(length);
        out.push_back(zorTriplet::abyTripletIDs[(seed >> 8) % 48]);
        for (unsigned char i = 2; i < length; i++)
            out.push_back((unsigned char)(i * 13));
    }
    return out;
}

void BM_SFTriplets(benchmark::State& state)
{
    std::vector<unsigned char> bytes = makeTripletData();
    zorStructuredField sf;
    unsigned char* copy = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    sf.setSFData(copy, (unsigned short)bytes.size());
    long triplets = 0;
    for (auto _ : state)
    {
        sf.setSFDataIndex(0);
        unsigned long sum = sf.getShort() + sf.getInt() + sf.getByte();
        sf.skipBytes(5);
        triplets = 0;
        while (zorTriplet* t = sf.getTriplet())
        {
            // Every triplet decoder tests the identifier and reads at least
            // its first two data bytes.
            if (t->isValidTriplet())
                sum += t->getShort();
            triplets++;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
    state.counters["triplets"] = (double)triplets;
}
BENCHMARK(BM_SFTriplets)->Unit(benchmark::kMicrosecond);
}
