// A whole call of the exported memory function as a caller makes it: the
// attribute list ("name=value" lines up to the first empty line; the INI
// file, INI path and profile names among them) and then the input buffer.
// The INI file of the scratch folder asks for text output and has a profile
// section; attributes may name other INI files and profiles. Paths other
// than the INI folder are left out (records and outputs stay in the scratch
// folder, which is emptied after every call). Every call must end in a
// result code: the frame catches everything.
#include <cstdlib>
#include <strings.h>
#include <list>
#include <string>
#include <vector>

#include "vmrFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string ini = [] {
        const std::string dir = vmrFuzz::scratch();
        const std::string text = "[Settings]\nOutputFormat=ASCII\nQuietMode=on\nLogPath=" + dir +
                                 "\nOutputFilePath=" + dir + "\nIndexPath=" + dir +
                                 "\n[Plain]\nOutputFormat=ASCII\nFileCreationMode=DOC\nStatistic=on\n";
        vmrFuzz::writeFile("velmora.ini", text.data(), text.size());
        return dir;
    }();
    std::string text((const char*)data, size);
    size_t split = text.find("\n\n");
    std::string head = split == std::string::npos ? std::string() : text.substr(0, split);
    std::string body = split == std::string::npos ? text : text.substr(split + 2);

    // The INI folder first, so a later IniFilePath line overrides it.
    std::list<std::string> texts = {"IniFilePath", ini};
    std::vector<vmrPropertyList> nodes(1);
    for (size_t start = 0; start < head.size() && nodes.size() < 32;) {
        size_t end = head.find('\n', start);
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(start, end - start);
        start = end + 1;
        size_t eq = line.find('=');
        std::string name = line.substr(0, eq);
        if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, "Path") == 0 &&
            strcasecmp(name.c_str(), "IniFilePath") != 0 && strcasecmp(name.c_str(), "IniPath") != 0)
            continue;
        texts.push_back(line.substr(0, eq));
        texts.push_back(eq == std::string::npos ? std::string() : line.substr(eq + 1));
        nodes.emplace_back();
    }
    auto text_it = texts.begin();
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].name = &(*text_it++)[0];
        nodes[i].value = &(*text_it++)[0];
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    std::vector<unsigned char> input(body.begin(), body.end());
    unsigned char* out = nullptr;
    long length = 0;
    vmrFuzz::run([&] {
        velmora_Mem(nodes.data(), input.empty() ? nullptr : input.data(), static_cast<long>(input.size()), &out,
                    &length);
    });
    free(out);
    cleanVelmora();
    // Error records and statistics of this call go, so that names never pile up.
    if (DIR* d = opendir(ini.c_str())) {
        while (dirent* entry = readdir(d))
            if (entry->d_name[0] != '.' && strcmp(entry->d_name, "velmora.ini") != 0)
                unlink((ini + "/" + entry->d_name).c_str());
        closedir(d);
    }
    return 0;
}
