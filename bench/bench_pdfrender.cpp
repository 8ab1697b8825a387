// PDF page rendering for raster output: a FOP PDF of 500 pages (the
// tests' five-page statement a hundred times over, joined by qpdf) rendered
// page by page by the PDF page renderer in mono at 150 dpi and encoded as
// TIFF G4, against `pdftoppm -r 150 -mono` on the same file. Pages a
// second should stay within 1.2 times pdftoppm's; the peak resident size
// of 500 pages should stay near the one of 50, as every page leaves memory
// once encoded.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "velmoraPageMemory.h"
#include "vmrBenchFiles.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorXPDFSplashVisitor.h"

namespace {


// Renders and encodes every page; the number of pages done.
int renderAll(const std::string& path)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setPageResolution(150);
    ini->setColor(false);
    // Rendered at one bit, as pdftoppm -mono renders.
    if (!ini->isCustomer("MonoPDFRenderer"))
        ini->addPrivateKey("MonoPDFRenderer");
    PDFDoc* document = zorPDFDocumentParser::openEngineDocument(path.c_str());
    if (document == nullptr)
        return 0;
    const int count = zorPDFDocumentParser::getEnginePageCount(document);
    // The visitor (and the device it keeps) goes before the document.
    auto visitorOwner = std::make_unique<zorXPDFSplashVisitor>();
    zorXPDFSplashVisitor& visitor = *visitorOwner;
    zorDocument doc("statement", 0);
    visitor.initializeDoc(&doc);
    int done = 0;
    for (int n = 1; n <= count; ++n) {
        // A4 at 2880 units an inch, as PDF input gives its pages.
        zorPDFPage page;
        page.setParseId(static_cast<unsigned>(n));
        page.setResolution(2880);
        page.setWidth(23811);
        page.setHeight(33676);
        page.setPDFDocumentRef(document);
        visitor.initializePage(&page);
        std::unique_ptr<zorLinkedList<zorGraphicObject>> list(visitor.processAndFetchPageAsImage(&page, true));
        if (!list || list->getFirst() == nullptr)
            break;
        auto* image = static_cast<zorImageObject*>(list->getFirst()->getInfo());
        zorImgProcessor encoder(image->getImageBuffer(), static_cast<unsigned long>(image->getImageDataLength()));
        unsigned char* data = nullptr;
        unsigned long length = 0;
        encoder.encode(&data, &length, ZORIMG_ENCODETYPE_TIFF_G4);
        delete[] data;
        ++done;
    }
    visitorOwner.reset();
    zorPDFDocumentParser::closeEngineDocument(document);
    return done;
}

void BM_PdfToTiffG4(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    // The velmora command's memory policy (the library leaves the
    // program's own alone).
    vmrKeepPageMemory();
    vmrBenchJoinedPdf ws(VMR_TEST_DATA_DIR "/afp/fop-statement5.pdf", pages / 5);
    // FOP's PDF names Helvetica and Times-Roman without embedding them: the
    // renderer takes them from the external font folder, here the URW fonts
    // pdftoppm substitutes too.
    const std::string fonts = ws.dir + "/fonts";
    const std::string urw = "/usr/share/fonts/opentype/urw-base35/";
    mkdir(fonts.c_str(), 0755);
    symlink((urw + "NimbusSans-Regular.otf").c_str(), (fonts + "/Helvetica.otf").c_str());
    symlink((urw + "NimbusRoman-Regular.otf").c_str(), (fonts + "/Times-Roman.otf").c_str());
    zorGlobalDSPool::getSingleton()->getIni()->setExtFontDir((fonts + "/").c_str());
    if (!vmrBenchPdfPages(state, ws, pages, "rendering failed", renderAll))
        return;
    // The reference: pdftoppm on the same file, timed here.
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "pdftoppm -r 150 -mono " + ws.pdf + " " + ws.dir + "/p 2>/dev/null";
    if (std::system(command.c_str()) == 0) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["pdftoppm pages/s"] = static_cast<double>(pages) / seconds;
    }
}
BENCHMARK(BM_PdfToTiffG4)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
