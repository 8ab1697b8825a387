// Check-in and check-out through the C API, 1,000 one-page documents made at
// run time from the pages of a FOP-made file: check-in hands every document
// to a counting writer (documents per second; the peak resident growth stays
// near the same for 1,000 documents as for 100, since each document is
// built, handed over and freed before the next); check-out fetches 1,000
// ids through a reader and merges them into one text file.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrBenchFiles.h"
#include "vmrBenchMemory.h"

namespace
{
// The sample cut into what comes before its document, the document with
// its first page only, and what follows the document.
struct OnePageDocument {
    // Joined in this order the parts form a whole print file, and repeating the middle one gives a
    // file of many documents.
    std::string before, document, after;
    bool ok = false;

    OnePageDocument()
    {
        std::string afp = vmrBenchReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/fop-twopages.afp");
        size_t beginDoc = std::string::npos, firstPage = std::string::npos, firstPageEnd = std::string::npos;
        size_t lastPageEnd = std::string::npos, endDoc = std::string::npos;
        // Each field is a 0x5A byte, a two-byte big-endian length and a three-byte identifier,
        // hence the six bytes needed to go on. The length counts itself but not the 0x5A, so the
        // next field begins length + 1 bytes further: a length of 16 moves on by 17. The walk ends
        // at the first byte that is not 0x5A.
        for (size_t at = 0; at + 6 <= afp.size() && afp[at] == 0x5A;) {
            size_t length = (unsigned char)afp[at + 1] << 8 | (unsigned char)afp[at + 2];
            unsigned id = vmrBenchFieldId(afp, at);
            // Begin fields (D3A8A8 for the document, D3A8AF for a page) are noted before the step,
            // so the offset is where they start. End fields (D3A9AF, D3A9A8) are noted after it,
            // so the offset is just past them.
            if (id == 0xD3A8A8 && beginDoc == std::string::npos)
                beginDoc = at;
            if (id == 0xD3A8AF && firstPage == std::string::npos)
                firstPage = at;
            at += length + 1;
            if (id == 0xD3A9AF) {
                if (firstPageEnd == std::string::npos)
                    firstPageEnd = at;
                lastPageEnd = at;
            }
            if (id == 0xD3A9A8)
                endDoc = at;
        }
        if (beginDoc == std::string::npos || firstPage == std::string::npos || endDoc == std::string::npos)
            return;
        before = afp.substr(0, beginDoc);
        // Dropping the bytes from the end of the first page to the end of the last removes all
        // later pages but keeps what leads up to the first page and the End Document field. With a
        // single page both offsets are equal and nothing is cut.
        document = afp.substr(beginDoc, firstPageEnd - beginDoc) + afp.substr(lastPageEnd, endDoc - lastPageEnd);
        after = afp.substr(endDoc);
        ok = true;
    }
    // The whole print file of a single document.
    std::string alone() const { return before + document + after; }
};

const OnePageDocument& sample()
{
    // The sample is read and cut on the first call only; every later caller shares the same
    // object.
    static OnePageDocument one;
    return one;
}

// A fresh folder with a velmora.ini that asks for quiet text output there.
struct Folder {
    std::string path;
    bool ready = false;

    // The extra text follows the fixed settings, so it must be whole lines, each with its own line
    // end, to be read as part of the Settings section.
    explicit Folder(const char* extra)
    {
        char name[] = "/tmp/vmrBenchCheck.XXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        path = name;
        FILE* ini = std::fopen((path + "/velmora.ini").c_str(), "w");
        ready = ini != nullptr && std::fprintf(ini,
                                               "[Settings]\nOutputFormat=ASCII\nQuietMode=on\nOutputFilePath=%s/\n"
                                               "LogPath=%s/\n%s",
                                               path.c_str(), path.c_str(), extra) > 0;
        // Closing comes first in the condition so that the file is closed even after a failed
        // print, and its result counts because buffered bytes may fail only when they are written
        // out here.
        if (ini != nullptr)
            ready = std::fclose(ini) == 0 && ready;
    }
    ~Folder() { vmrBenchRemoveFolder(path); }
    bool write(const std::string& name, const std::string& bytes) const
    {
        FILE* f = std::fopen((path + "/" + name).c_str(), "wb");
        if (f == nullptr)
            return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        return std::fclose(f) == 0 && ok;
    }
};

long documentsSeen = 0;
long bytesSeen = 0;

// The writer takes over the buffer and must free it, or memory would grow with the number of
// documents and distort the measured peak. The structure itself is left to the caller.
int countingWriter(vmrDocument* document)
{
    ++documentsSeen;
    bytesSeen += document->length;
    std::free(document->buffer);
    return 0;
}

void BM_CheckInDocuments(benchmark::State& state)
{
    // Static, so the stream is opened once and stays open: pSTDERR still points at it after the
    // benchmark returns.
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int documents = static_cast<int>(state.range(0));
    Folder folder("FileCreationMode=DOC\n");
    std::string input = sample().before;
    for (int i = 0; i < documents; ++i)
        input += sample().document;
    input += sample().after;
    if (!sample().ok || !folder.ready || !folder.write("documents.afp", input)) {
        state.SkipWithError("no sample or no temporary folder");
        return;
    }
    std::string file = folder.path + "/documents.afp";
    // The property list keeps bare pointers into these strings, so the vector must neither change
    // nor go away while the list is in use. The entry is a name, a value and a null link that ends
    // the list.
    std::vector<std::string> texts = {"IniFilePath", folder.path};
    vmrPropertyList attributes = {&texts[0][0], &texts[1][0], nullptr};
    vmrFilenameList files = {&file[0], nullptr};

    // The peak is reset after the input has been built and written, so that work does not show up
    // as growth. If the reset fails the baseline is 0 and the counter gives the whole peak.
    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    int rc = 0;
    // The benchmark library may call this function several times with different iteration counts,
    // so the global count has to start again for each call.
    documentsSeen = 0;
    for (auto _ : state) {
        rc = velmora_Mem_Writer(&attributes, &files, countingWriter);
        if (rc < 0)
            break;
    }
    const long peak = vmrStatusKiB("VmHWM");
    // The count runs over all passes: three passes over 100 documents must give 300. A call that
    // succeeds but delivers too few or too many documents is therefore reported as an error.
    if (rc < 0 || documentsSeen != static_cast<long>(state.iterations()) * documents) {
        state.SkipWithError(("velmora_Mem_Writer gave " + std::to_string(rc) + " after " +
                             std::to_string(documentsSeen) + " documents").c_str());
        return;
    }
    state.counters["peakGrowthKB"] = static_cast<double>(peak - baseline);
    // items_per_second: documents handed to the writer per second.
    state.SetItemsProcessed(documentsSeen);
}
BENCHMARK(BM_CheckInDocuments)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every id is the one stored document, handed out as a fresh copy.
vmrDocument* copyingReader(char*)
{
    // Joined once and then only copied, so a fetch costs one allocation and copy of the buffer
    // rather than rebuilding the file.
    static const std::string stored = sample().alone();
    // calloc leaves the members not set below at zero.
    vmrDocument* document = static_cast<vmrDocument*>(std::calloc(1, sizeof(vmrDocument)));
    document->buffer = static_cast<unsigned char*>(std::malloc(stored.size()));
    std::memcpy(document->buffer, stored.data(), stored.size());
    document->length = static_cast<long>(stored.size());
    return document;
}

void BM_CheckOutMergedFile(benchmark::State& state)
{
    static FILE* nowhere = std::fopen("/dev/null", "w");
    pSTDERR = nowhere != nullptr ? nowhere : stderr;
    const int documents = static_cast<int>(state.range(0));
    Folder folder("");
    if (!sample().ok || !folder.ready) {
        state.SkipWithError("no sample or no temporary folder");
        return;
    }
    std::vector<std::string> names(static_cast<size_t>(documents));
    std::vector<vmrFilenameList> ids(static_cast<size_t>(documents));
    // Both vectors have their full size before this loop, since the entries point at each other
    // and into the names, and growth would move them. Entry 0 links to entry 1 and so on; the last
    // gets a null link.
    for (size_t i = 0; i < ids.size(); ++i) {
        names[i] = "doc" + std::to_string(i);
        ids[i] = {&names[i][0], i + 1 < ids.size() ? &ids[i + 1] : nullptr};
    }
    std::vector<std::string> texts = {"IniFilePath", folder.path};
    vmrPropertyList attributes = {&texts[0][0], &texts[1][0], nullptr};
    std::string output = folder.path + "/merged.txt";

    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    int rc = 0;
    for (auto _ : state) {
        rc = velmora_File_Reader(&attributes, ids.data(), copyingReader, &output[0]);
        if (rc < 0)
            break;
    }
    const long peak = vmrStatusKiB("VmHWM");
    if (rc < 0) {
        state.SkipWithError(("velmora_File_Reader gave " + std::to_string(rc)).c_str());
        return;
    }
    // The merged file must be read here, before the folder's destructor removes it.
    state.counters["mergedBytes"] = static_cast<double>(vmrBenchReadFile(output).size());
    state.counters["peakGrowthKB"] = static_cast<double>(peak - baseline);
    state.SetItemsProcessed(state.iterations() * documents);
}
BENCHMARK(BM_CheckOutMergedFile)->Arg(1000)->Unit(benchmark::kMillisecond);
} // namespace
