// Pulling the pages of a 5,000-page print file shaped like FOP output (one
// page group per page sequence, Tag Logical Elements on every group, a NOP
// before every page, presentation text inside every page) from the MO:DCA
// document parser page by page, as the kernel does under immediate page
// write. Reports pages per second and the peak resident memory, which stays
// flat in the page count since a pull holds one page.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorModcaParser.h"
#include "zorStream.h"

namespace
{
const int kPages = 5000;
const int kPagesPerSequence = 50;

void field(std::vector<unsigned char>& out, unsigned int id, const std::vector<unsigned char>& data)
{
    size_t length = 8 + data.size();
    unsigned char head[] = {0x5A, (unsigned char)(length >> 8), (unsigned char)length, 0xD3,
                            (unsigned char)(id >> 8), (unsigned char)id, 0, 0, 0};
    out.insert(out.end(), head, head + sizeof head);
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<unsigned char> ebcdicName(int n, unsigned char prefix)
{
    std::vector<unsigned char> name(8, 0xF0);
    name[0] = prefix;
    for (int i = 7; i > 0 && n > 0; --i, n /= 10)
        name[(size_t)i] = (unsigned char)(0xF0 + n % 10);
    return name;
}

std::vector<unsigned char> makeSpool()
{
    std::vector<unsigned char> out;
    std::vector<unsigned char> text(400, 0x40);
    std::vector<unsigned char> tle = {0x0B, 0x02, 0x0B, 0x00, 0xC1, 0xC3, 0xC3, 0xD6, 0xE4, 0xD5, 0xE3,
                                      0x0C, 0x36, 0x00, 0x00, 0xC4, 0xC5, 0xF0, 0xF0, 0xF0, 0xF0, 0xF1, 0xF1};
    field(out, 0xA8A8, ebcdicName(1, 0xC4));
    for (int p = 0; p < kPages; ++p) {
        if (p % kPagesPerSequence == 0) {
            field(out, 0xA8AD, ebcdicName(p / kPagesPerSequence, 0xD7));
            field(out, 0xA090, tle);
        }
        field(out, 0xEEEE, std::vector<unsigned char>(40, 0xC1));
        field(out, 0xA8AF, ebcdicName(p, 0xD7));
        field(out, 0xA8C9, {});
        field(out, 0xA9C9, {});
        field(out, 0xA89B, {});
        for (int t = 0; t < 4; ++t)
            field(out, 0xEE9B, text);
        field(out, 0xA99B, {});
        field(out, 0xA9AF, ebcdicName(p, 0xD7));
        if (p % kPagesPerSequence == kPagesPerSequence - 1)
            field(out, 0xA9AD, {});
    }
    field(out, 0xA9A8, ebcdicName(1, 0xC4));
    return out;
}

long peakResidentKiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ModcaPagePulls(benchmark::State& state)
{
    std::vector<unsigned char> spool = makeSpool();
    long pages = 0;
    for (auto _ : state) {
        zorGlobalDSPool::getSingleton()->getIni()->setQuiet(true);
        zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(spool.data(), (long)spool.size());
        for (zorDocument* doc = parser->parseFirst(nullptr); doc != nullptr; doc = parser->parseNext(nullptr)) {
            pages += doc->getPageCount();
            delete doc;
        }
        delete zorGlobalDSPool::getSingleton();
    }
    state.counters["pages/s"] = benchmark::Counter((double)pages, benchmark::Counter::kIsRate);
    state.counters["peak RSS KiB"] = (double)peakResidentKiB();
}
BENCHMARK(BM_ModcaPagePulls)->Unit(benchmark::kMillisecond);
} // namespace
