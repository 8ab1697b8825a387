// Signing a PDF of 100 MB written in memory: the signed ranges are digested
// straight from the output, so signing costs about one SHA-512 pass over the
// file (compare SignedFinalize - UnsignedFinalize with Sha512) and adds
// little memory beyond the output (the peakGrowthMiB counters).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <openssl/evp.h>

#include "vmrBenchMemory.h"
#include "zpdflib.h"

namespace
{
const char kBox[] = "0 0 612 792";
const int kPages = 100;
const size_t kPageBytes = 1 << 20;

// A throwaway key and certificate in a PKCS#12 file, made once.
const std::string& certificateFile()
{
    static std::string file;
    if (file.empty())
    {
        char dir[] = "/tmp/bench_pdfsignXXXXXX";
        if (mkdtemp(dir) == nullptr)
            std::abort();
        const std::string d = dir;
        const std::string command =
            "cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2"
            " -subj /CN=Bench >/dev/null 2>&1 && openssl pkcs12 -export -inkey k.pem -in c.pem -out s.p12"
            " -passout pass:secret";
        if (std::system(command.c_str()) != 0)
            std::abort();
        file = d + "/s.p12";
    }
    return file;
}

// 100 pages of 1 MiB of content each, kept in memory.
_zpdf_doc* bigDocument(bool sign)
{
    const _zpdf_limits limits = {kPages + 1, 0, 0, 0, 4 * kPages + 64};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_init(doc);
    std::string line = "0 0 m 612 792 l S % ";
    line.resize(127, 'x');
    line += '\n';
    std::string content;
    while (content.size() < kPageBytes)
        content += line;
    for (int p = 1; p <= kPages; p++)
    {
        zpdf_pageInit(doc, p, 0, kBox, kBox);
        zpdf_comments(doc, content.c_str());
    }
    if (sign)
    {
        ZPDFSign request{};
        request.sigFlags = 3;
        request.certificateFile = certificateFile().c_str();
        request.password = "secret";
        request.signerName = "Bench";
        zpdf_sign(doc, &request);
    }
    return doc;
}

void finalize(benchmark::State& state, bool sign)
{
    long growth = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        _zpdf_doc* doc = bigDocument(sign);
        vmrResetPeakResident();
        const long before = vmrStatusKiB("VmHWM");
        state.ResumeTiming();
        if (zpdf_finalizeAll(doc) != 0)
            state.SkipWithError("zpdf_finalizeAll failed");
        state.PauseTiming();
        growth = vmrStatusKiB("VmHWM") - before;
        zpdf_close(doc);
        state.ResumeTiming();
    }
    state.counters["peakGrowthMiB"] = static_cast<double>(growth) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPages * static_cast<int64_t>(kPageBytes));
}

void BM_UnsignedFinalize100MB(benchmark::State& state)
{
    finalize(state, false);
}

void BM_SignedFinalize100MB(benchmark::State& state)
{
    finalize(state, true);
}

// What openssl dgst -sha512 does over the same bytes, in process.
void BM_Sha512_100MB(benchmark::State& state)
{
    std::vector<unsigned char> bytes(kPages * kPageBytes, 'x');
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state)
    {
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha512(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_UnsignedFinalize100MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SignedFinalize100MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sha512_100MB)->Unit(benchmark::kMillisecond);
} // namespace
