#ifndef VMRBENCHFILES_H
#define VMRBENCHFILES_H

// Files of the benchmarks that build their inputs from the tests' sample
// files: whole files read, AFP fields found, scratch folders removed, PDFs
// joined and their pages run.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "velmora.h"
#include "vmrBenchMemory.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPDFDocumentParser.h"
#include "zorStream.h"

// The whole file; empty when it cannot be read.
inline std::string vmrBenchReadFile(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The field id at a field start (after X'5A' and the length).
inline unsigned vmrBenchFieldId(const std::string& afp, size_t at)
{
    return (unsigned char)afp[at + 3] << 16 | (unsigned char)afp[at + 4] << 8 | (unsigned char)afp[at + 5];
}

// Removes a folder of plain files.
inline void vmrBenchRemoveFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(folder.c_str());
}

// A PDF of the pages of a sample PDF repeated (qpdf joins them) in a
// scratch folder, which goes with the object; pdf is empty when qpdf
// failed, and of no copies only the folder is made. qpdf gives each joined file its own page-label range in the
// catalog, so the catalog would grow with the copies, and the PDF engine
// parses the catalog again for every page it displays (its display-profile
// lookup): the labels are left out, as a PDF written in one piece has one
// catalog of fixed size.
struct vmrBenchJoinedPdf {
    std::string dir;
    std::string pdf;
    vmrBenchJoinedPdf(const char* sample, int copies)
    {
        char name[] = "/tmp/vmrBenchPdf.XXXXXX";
        dir = mkdtemp(name) != nullptr ? name : "/tmp";
        pdf = dir + "/joined.pdf";
        if (copies == 0) {
            pdf.clear();
            return;
        }
        std::string command = "qpdf --empty --remove-page-labels --pages";
        for (int i = 0; i < copies; ++i)
            command += std::string(" ") + sample;
        command += " -- " + pdf + " 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            pdf.clear();
    }
    ~vmrBenchJoinedPdf() { std::system(("rm -rf '" + dir + "'").c_str()); }
    vmrBenchJoinedPdf(const vmrBenchJoinedPdf&) = delete;
    vmrBenchJoinedPdf& operator=(const vmrBenchJoinedPdf&) = delete;
};

// A velmora.ini in the folder, which the command line's path reads from the
// current folder: outputs and logs there, quiet.
inline bool vmrBenchWriteIni(const std::string& folder)
{
    FILE* f = std::fopen((folder + "/velmora.ini").c_str(), "w");
    if (f == nullptr)
        return false;
    std::fprintf(f, "[Settings]\nOutputFilePath=%s\nLogPath=%s\nQuietMode=on\n", folder.c_str(), folder.c_str());
    return std::fclose(f) == 0;
}

// The command line's run of a PDF in its folder with the output switch given
// (-ASCII, -AFP...): its return code.
inline int vmrBenchVelmoraPdf(const std::string& pdf, const char* output)
{
    std::vector<std::string> args = {pdf.substr(0, pdf.rfind('/')) + "/velmora", "-pdfin", output, pdf};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return _velmora_m(static_cast<int>(args.size()), argv.data());
}

// Every page of a PDF into its one-page document, quiet and with immediate
// page write (other settings are the caller's): the number of pages read.
inline int vmrBenchReadPdfDocuments(const std::string& path)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    ini->setQuiet(true);
    ini->setOPFileCreationMode(zorIni::FCM_DOC);
    ini->setImmediatePageWrite(true);
    zorPDFDocumentParser parser;
    parser.setStreamType(zorStream::STREAM_FILE);
    parser.setFileName(path.c_str());
    int pages = 0;
    std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
    while (doc) {
        pages += doc->getPageCount();
        doc.reset(parser.parseNext(nullptr));
    }
    return pages;
}

// Runs pass on the joined PDF once per iteration; pass gives the pages it
// did, and a count other than pages ends the run with failure. Pages a
// second, the peak resident size and what the runs added to the size
// before them; false (the run ended) when qpdf gave no input.
template <class Pass>
bool vmrBenchPdfPages(benchmark::State& state, const vmrBenchJoinedPdf& ws, int pages, const char* failure, Pass pass)
{
    if (ws.pdf.empty()) {
        state.SkipWithError("qpdf could not build the input");
        return false;
    }
    vmrResetPeakResident();
    const long before = vmrStatusKiB("VmRSS");
    for (auto _ : state) {
        if (pass(ws.pdf) != pages)
            state.SkipWithError(failure);
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
    state.counters["peakKiB"] = static_cast<double>(vmrStatusKiB("VmHWM"));
    state.counters["addedKiB"] = static_cast<double>(vmrStatusKiB("VmHWM") - before);
    return true;
}

// vmrBenchPdfPages of the command line's run of the PDF with the output
// switch given, in the PDF's folder beside a velmora.ini of it.
inline void vmrBenchVelmoraPdfPages(benchmark::State& state, const vmrBenchJoinedPdf& ws, int pages,
                                    const char* output)
{
    char previous[4096];
    if (!vmrBenchWriteIni(ws.dir) || getcwd(previous, sizeof previous) == nullptr || chdir(ws.dir.c_str()) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    vmrBenchPdfPages(state, ws, pages, "transformation failed", [pages, output](const std::string& pdf) {
        return vmrBenchVelmoraPdf(pdf, output) == 0 ? pages : -1;
    });
    if (chdir(previous) != 0)
        state.SkipWithError("working folder lost");
}

#endif
