// A whole call of the exported file function as a batch run makes it: the
// input read from a file, its outputs written into a folder of the harness's
// own with unique names claimed, every file written under its hidden name
// and renamed when whole (a resource file before its print file), documents
// with their XML index files, and what a failed run wrote removed. The first
// byte picks the output (PDF, AFP, text or TIFF) and whether each document is
// a file with its index (else one file for the run); the rest is the input.
// The folder is emptied after every call, so that claims and renames meet
// only their own and names never pile up.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vmrFuzz.h"

namespace
{
void empty(const std::string& folder)
{
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (struct dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != ".." &&
                std::string(entry->d_name) != "velmora.ini")
                names.push_back(folder + "/" + entry->d_name);
        ::closedir(dir);
        for (const std::string& name : names)
            ::unlink(name.c_str());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::string dir = [] {
        const std::string scratch = vmrFuzz::scratch();
        ::mkdir((scratch + "/files").c_str(), 0700);
        const std::string text = "[Settings]\nQuietMode=on\nLogPath=" + scratch + "\n";
        vmrFuzz::writeFile("velmora.ini", text.data(), text.size());
        return scratch;
    }();
    const std::string out = dir + "/files/";
    const std::string input = vmrFuzz::writeFile("input.bin", data + 1, size - 1);
    static const char* const outputs[] = {"PDF", "AFP", "ASCII", "TIFF"};
    const bool index = (data[0] & 4) != 0;
    vmrPropertyList list[] = {
        {const_cast<char*>("IniFilePath"), const_cast<char*>(dir.c_str()), &list[1]},
        {const_cast<char*>("OutputFormat"), const_cast<char*>(outputs[data[0] & 3]), &list[2]},
        {const_cast<char*>("OutputFilePath"), const_cast<char*>(out.c_str()), &list[3]},
        {const_cast<char*>("GenerateUniqueFile"), const_cast<char*>("on"), index ? &list[4] : nullptr},
        {const_cast<char*>("FileCreationMode"), const_cast<char*>("DOC_INDEX"), &list[5]},
        {const_cast<char*>("IndexFormat"), const_cast<char*>("xml"), &list[6]},
        {const_cast<char*>("IndexPath"), const_cast<char*>(out.c_str()), nullptr},
    };
    vmrFilenameList files{const_cast<char*>(input.c_str()), nullptr};
    vmrFuzz::run([&] { velmora_File(list, &files); });
    cleanVelmora();
    empty(dir + "/files");
    empty(dir);
    return 0;
}
