// PDF input into documents: a FOP PDF of 500 and of 5,000 pages (the
// tests' five-page statement over and over, joined by qpdf) read by the
// PDF document parser with immediate page write, every one-page document
// deleted as the kernel deletes it once written. Pages a second, and the
// peak resident size of 5,000 pages within 1.2 times the one of 500: a
// pull holds one page.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "vmrBenchFiles.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPDFDocumentParser.h"
#include "zorStream.h"

namespace {

void BM_PdfIntoDocuments(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    vmrBenchJoinedPdf ws(VMR_TEST_DATA_DIR "/afp/fop-statement5.pdf", pages / 5);
    vmrBenchPdfPages(state, ws, pages, "reading failed", vmrBenchReadPdfDocuments);
}
BENCHMARK(BM_PdfIntoDocuments)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
