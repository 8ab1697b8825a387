// User scripts: the per-line call of a line-data run (10^6 isNewPage calls
// with 80-byte lines to a sub answering 0, at most 2 microseconds each),
// 200 inputs each creating, compiling and destroying an interpreter, whose
// peak memory must stay flat (the peak after 200 matches the peak after 20),
// a page walk of texts alone and in a 5,000-page statement run,
// and 10^6 package method calls from a script (NOP getValue, Config
// getAttribute), each through the method table without allocating.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vmrBenchStatement.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zorSFMethodsFactory.h"
#include "zorScriptExecutor.h"
#include "zorTextObject.h"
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

// The input-side script compiled, its page sub called through the factory.
struct PageScript {
    explicit PageScript(const ScriptFile& script)
    {
        executor.createScriptEngineAndMethodsFactory();
        executor.parseScript(script.path());
        factory = executor.getSFMethodsFactory();
    }
    zorSFExecutor executor;
    zorSFMethodsFactory* factory = nullptr;
};

// A page of a statement as FOP writes it: 60 text runs.
void fillStatementPage(zorPtocaPage& page)
{
    static const unsigned char words[] = "Account statement line with amount 1,234.56";
    for (int i = 0; i < 60; ++i)
        page.addObject(new zorTextObject(_zorFloatPoint{100, static_cast<float>(40 * i)}, nullptr,
                                         reinterpret_cast<const char*>(words), words, sizeof words - 1, 0, 90, 0, 0));
}

// initializePage walking every text of the page and reading it: a statement
// of 5,000 such pages is 300,000 texts; the rate counts texts.
void BM_PageTextWalk(benchmark::State& state)
{
    ScriptFile script("BEGIN { vmr::Page::bootstrap('vmr::Page'); vmr::Text::bootstrap('vmr::Text') }\n"
                      "our $chars = 0;\nsub initialize { 0 }\nsub finalize { 0 }\n"
                      "sub initializePage { my $p = shift;\n"
                      "  for (my $t = $p->getFirstText; $t; $t = $p->getNextText) { $chars += length $t->getText }\n"
                      "  0 }\n");
    PageScript run(script);
    zorPtocaPage page;
    fillStatementPage(page);
    for (auto _ : state)
        benchmark::DoNotOptimize(run.factory->initializePage(&page));
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_PageTextWalk)->Iterations(5000);

// The same walk in a whole run: velmora walking every text of each page of
// a 5,000-page FOP statement (text output), the script counting what it
// saw; the rate counts texts.
void BM_StatementTextWalk(benchmark::State& state)
{
    const int pages = 5000;
    FileRun run(pages, "OutputFormat=ASCII\nFileCreationMode=DOC_COLD\nAutoSplit=off\nQuietMode=on\n");
    const std::string counted = run.folder + "/texts";
    FILE* script = run.ready ? std::fopen((run.folder + "/walk.pm").c_str(), "w") : nullptr;
    FILE* ini = run.ready ? std::fopen((run.folder + "/velmora.ini").c_str(), "a") : nullptr;
    const bool named = ini != nullptr && std::fprintf(ini, "ScriptProcedure=%s/walk.pm\n", run.folder.c_str()) > 0;
    if (ini != nullptr)
        std::fclose(ini);
    if (script == nullptr || !named) {
        if (script != nullptr)
            std::fclose(script);
        state.SkipWithError("cannot write the statement");
        return;
    }
    std::fprintf(script,
                 "our ($page, $texts) = (undef, 0);\n"
                 "sub initialize { vmr::Page->bootstrap; vmr::Text->bootstrap; 0 }\n"
                 "sub initializeDoc { 0 } sub initializePage { $page = shift; 0 }\n"
                 "sub velmora { for (my $t = $page->getFirstText; $t; $t = $page->getNextText) { $texts++ } 0 }\n"
                 "sub finalizePage { 0 } sub finalizeDoc { 0 }\n"
                 "sub finalize { open(my $f, '>', '%s') or die; print $f $texts; close $f; 0 }\n",
                 counted.c_str());
    std::fclose(script);
    long peak = 0, growth = 0;
    const int rc = runFileFamily(state, run, &peak, &growth);
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return;
    }
    // The script's count of the last run: texts per run.
    const long texts = std::atol(vmrBenchReadFile(counted).c_str());
    state.counters["textsPerRun"] = static_cast<double>(texts);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * texts);
}
BENCHMARK(BM_StatementTextWalk)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10^4 texts made and added to one page by one call of the script.
void BM_AddText(benchmark::State& state)
{
    ScriptFile script("BEGIN { vmr::Page::bootstrap('vmr::Page'); vmr::Text::bootstrap('vmr::Text') }\n"
                      "sub initialize { 0 }\nsub finalize { 0 }\n"
                      "sub initializePage { my $p = shift;\n"
                      "  for my $i (1 .. 10000) { my $t = vmr::Text->new; $t->setText('Line'); $t->setXPos($i);\n"
                      "    $p->addText($t) } 0 }\n");
    PageScript run(script);
    for (auto _ : state) {
        zorPtocaPage page;
        benchmark::DoNotOptimize(run.factory->initializePage(&page));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_AddText)->Iterations(5)->Unit(benchmark::kMillisecond);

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
