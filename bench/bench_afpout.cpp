// AFP to AFP: a FOP statement of 500 and 5,000 pages (the first page of a
// FOP file repeated, made at run time) written as MO:DCA with its resource
// file, from a file on disk through the file family. A page leaves memory
// when it is flushed, so the run's peak resident growth stays near the
// same for 5,000 pages as for 500. Reports pages per second.

#include <benchmark/benchmark.h>

#include "vmrBenchStatement.h"

namespace {

void BM_AfpToAfp(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    // The input under another name than the output's.
    FileRun run("statement.in", "InputFormat=AFP\nOutputFormat=AFP\nQuietMode=on\n", "", [&](FILE* afp) {
        std::vector<unsigned char> bytes = statement(pages);
        return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), afp) == bytes.size();
    });
    if (!run.ready) {
        state.SkipWithError("no input");
        return;
    }
    runFileFamilyCounted(state, run, pages);
}
BENCHMARK(BM_AfpToAfp)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
