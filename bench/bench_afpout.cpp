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
    FileRun run(pages, "InputFormat=AFP\nOutputFormat=AFP\nQuietMode=on\n", "fop-twopages.afp", "statement.in");
    if (!run.ready) {
        state.SkipWithError("no input");
        return;
    }
    runFileFamilyCounted(state, run, pages);
}
BENCHMARK(BM_AfpToAfp)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
