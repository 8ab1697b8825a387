// User scripts: the per-line call of a line-data run (10^6 isNewPage calls
// with 80-byte lines to a sub answering 0, at most 2 microseconds each),
// 200 inputs each creating, compiling and destroying an interpreter, whose
// peak memory must stay flat (the peak after 200 matches the peak after 20),
// and 10^6 package method calls from a script (NOP getValue, Config
// getAttribute), each through the method table without allocating.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zorIni.h"
#include "zorSFMethodsFactory.h"
#include "zorScriptExecutor.h"
#include "zorVelmora.h"

namespace
{

// A script in a temporary file, removed with the object.
class ScriptFile
{
public:
    explicit ScriptFile(const char* text)
    {
        char pattern[] = "/tmp/vmr_bench_scriptXXXXXX";
        int fd = mkstemp(pattern);
        if (fd < 0)
            std::abort();
        name = pattern;
        FILE* f = fdopen(fd, "w");
        std::fputs(text, f);
        std::fclose(f);
    }
    ~ScriptFile() { unlink(name.c_str()); }
    const char* path() const { return name.c_str(); }

private:
    std::string name;
};

const char kScript[] = "our $lines = 0;\n"
                       "sub initialize { 0 }\n"
                       "sub isNewPage { $lines++; return 0 }\n"
                       "sub finalize { 0 }\n";

double peakMiB()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_IsNewPage(benchmark::State& state)
{
    ScriptFile script(kScript);
    zorSFExecutor executor;
    executor.createScriptEngineAndMethodsFactory();
    executor.parseScript(script.path());
    zorSFMethodsFactory* factory = executor.getSFMethodsFactory();
    unsigned char line[80];
    for (int i = 0; i < 80; ++i)
        line[i] = static_cast<unsigned char>('A' + i % 26);
    for (auto _ : state)
        benchmark::DoNotOptimize(factory->isNewPage(line, sizeof line));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsNewPage)->Iterations(1000000);

void BM_InterpreterPerInput(benchmark::State& state)
{
    ScriptFile script(kScript);
    auto oneInput = [&] {
        zorSFExecutor executor;
        executor.createScriptEngineAndMethodsFactory();
        executor.parseScript(script.path());
        executor.getSFMethodsFactory()->finalize();
    };
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i)
            oneInput();
        double after20 = peakMiB();
        for (int i = 20; i < 200; ++i)
            oneInput();
        state.counters["peak_MiB_after_20"] = after20;
        state.counters["peak_MiB_after_200"] = peakMiB();
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_InterpreterPerInput)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10^6 calls of one package method inside initialize.
const char* const kMethodScripts[] = {
    "BEGIN { vmr::NOP->bootstrap }\n"
    "sub initialize { my $n = vmr::NOP->new; $n->setValue('x'); $n->getValue for 1 .. 1000000; 0 }\n",
    "BEGIN { vmr::Config->bootstrap }\n"
    "sub initialize { my $c = shift; $c->getAttribute('OutputFormat') for 1 .. 1000000; 0 }\n",
};

void BM_PackageMethodCalls(benchmark::State& state)
{
    ScriptFile script(kMethodScripts[state.range(0)]);
    zorSFExecutor executor;
    executor.createScriptEngineAndMethodsFactory();
    executor.parseScript(script.path());
    zorIni settings;
    zorVelmora kernel;
    for (auto _ : state)
        benchmark::DoNotOptimize(executor.getSFMethodsFactory()->initialize(&settings, &kernel));
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.SetLabel(state.range(0) == 0 ? "NOP getValue" : "Config getAttribute");
}
BENCHMARK(BM_PackageMethodCalls)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
