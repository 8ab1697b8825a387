#ifndef VMRBENCHSTATEMENT_H
#define VMRBENCHSTATEMENT_H

// AFP statements of any length for the whole-conversion benchmarks, made at
// run time from the pages of a FOP-made file, and a fresh folder that holds
// one with a velmora.ini.

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrAfpRepeat.h"
#include "vmrBenchFiles.h"
#include "vmrBenchMemory.h"

// The sample's first page repeated, between its resources and its end.
inline std::vector<unsigned char> statement(int pages, const char* sample = "fop-twopages.afp")
{
    std::string out =
        vmrRepeatFirstPage(vmrBenchReadFile(std::string(VMR_TEST_DATA_DIR) + "/afp/" + sample), pages);
    return {out.begin(), out.end()};
}

// An input file of a fresh folder beside a velmora.ini with the given
// settings (and sections after them), outputs and logs going into the
// folder. fill writes the input into its open file and answers whether it
// could.
struct FileRun {
    std::string folder;
    std::string input;
    bool ready = false;

    template <class Fill>
    FileRun(const char* inputName, const char* settings, const char* sections, Fill fill)
    {
        char name[] = "/tmp/vmrBenchRun.XXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        folder = name;
        input = folder + "/" + inputName;
        FILE* in = std::fopen(input.c_str(), "wb");
        FILE* ini = std::fopen((folder + "/velmora.ini").c_str(), "w");
        ready = in != nullptr && ini != nullptr && fill(in) &&
                std::fprintf(ini, "[Settings]\n%sOutputFilePath=%s/\nLogPath=%s/\n%s", settings, folder.c_str(),
                             folder.c_str(), sections) > 0;
        if (in != nullptr)
            ready = std::fclose(in) == 0 && ready;
        if (ini != nullptr)
            ready = std::fclose(ini) == 0 && ready;
    }
    // The statement of the sample's pages; its copy in memory goes once
    // written. An AFP output needs the input under another name than its
    // own (statement.afp).
    FileRun(int pages, const char* settings, const char* sample = "fop-twopages.afp",
            const char* inputName = "statement.afp")
        : FileRun(inputName, settings, "", [&](FILE* afp) {
              std::vector<unsigned char> bytes = statement(pages, sample);
              return !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), afp) == bytes.size();
          })
    {
    }
    ~FileRun() { vmrBenchRemoveFolder(folder); }
    // Size of the text written for the statement (the one file of the
    // folder named after it but the input).
    long outputBytes() const
    {
        long size = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strncmp(e->d_name, "statement", 9) == 0 && folder + "/" + e->d_name != input)
                    size += static_cast<long>(vmrBenchReadFile(folder + "/" + e->d_name).size());
            closedir(d);
        }
        return size;
    }
};

// velmora_File on the run's input once per iteration of the state; the
// result of the last run, the peak resident size and its growth over the
// size before the first run (both KiB).
template <class State> int runFileFamily(State& state, FileRun& run, long* peak, long* peakGrowth)
{
    std::vector<std::string> texts = {"IniFilePath", run.folder};
    vmrPropertyList attributes = {&texts[0][0], &texts[1][0], nullptr};
    vmrFilenameList files = {&run.input[0], nullptr};
    // The growth is taken from here: the input lies on disk, the libraries
    // are loaded.
    const bool reset = vmrResetPeakResident();
    const long baseline = reset ? vmrStatusKiB("VmRSS") : 0;
    int rc = 0;
    for (auto _ : state) {
        rc = velmora_File(&attributes, &files);
        if (rc < 0)
            break;
    }
    *peak = vmrStatusKiB("VmHWM");
    *peakGrowth = *peak - baseline;
    return rc;
}

// runFileFamily with its figures as the state's counters (peakGrowthKB,
// peakRssKB) and the pages as the items processed; false, the state
// skipped with the error, when velmora_File failed.
template <class State> bool runFileFamilyCounted(State& state, FileRun& run, int pages)
{
    long peak = 0, growth = 0;
    const int rc = runFileFamily(state, run, &peak, &growth);
    if (rc < 0) {
        state.SkipWithError(("velmora_File gave " + std::to_string(rc)).c_str());
        return false;
    }
    state.counters["peakGrowthKB"] = static_cast<double>(growth);
    state.counters["peakRssKB"] = static_cast<double>(peak);
    state.SetItemsProcessed(state.iterations() * pages);
    return true;
}

#endif
