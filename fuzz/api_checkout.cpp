// Whole check-out calls as a caller makes them: the input is the store, its
// documents separated by lines "--document--"; the ids are the documents'
// numbers with an id between them that has no document. Both calls run: the
// documents read as one input into one merged file, and each transformed
// from its own buffer into one merged buffer. Every call must end in a
// result code, with every fetched document released.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vmrFuzz.h"

namespace
{
std::vector<std::string> stored;

vmrDocument* storeReader(char* id)
{
    char* end = nullptr;
    unsigned long n = std::strtoul(id != nullptr ? id : "", &end, 10);
    if (id == nullptr || end == id || *end != '\0' || n >= stored.size())
        return nullptr;
    const std::string& bytes = stored[n];
    vmrDocument* document = static_cast<vmrDocument*>(std::calloc(1, sizeof(vmrDocument)));
    if (document == nullptr)
        return nullptr;
    document->buffer = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
    if (document->buffer != nullptr)
        std::memcpy(document->buffer, bytes.data(), bytes.size());
    document->length = static_cast<long>(bytes.size());
    return document;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string ini = [] {
        const std::string dir = vmrFuzz::scratch();
        const std::string text = "[Settings]\nOutputFormat=ASCII\nQuietMode=on\nLogPath=" + dir +
                                 "\nOutputFilePath=" + dir + "\nIndexPath=" + dir + "\n";
        vmrFuzz::writeFile("velmora.ini", text.data(), text.size());
        return dir;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string separator = "\n--document--\n";
    stored.clear();
    for (size_t start = 0; stored.size() < 8;) {
        size_t end = text.find(separator, start);
        stored.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + separator.size();
    }

    // 0, missing, 1, 2, ...
    std::vector<std::string> names = {"0", "missing"};
    for (size_t i = 1; i < stored.size(); ++i)
        names.push_back(std::to_string(i));
    std::vector<vmrFilenameList> ids(names.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = {&names[i][0], i + 1 < ids.size() ? &ids[i + 1] : nullptr};
    std::string texts[] = {"IniFilePath", ini};
    vmrPropertyList attributes = {&texts[0][0], &texts[1][0], nullptr};
    std::string output = ini + "/merged.txt";

    vmrFuzz::run([&] { velmora_File_Reader(&attributes, ids.data(), storeReader, &output[0]); });
    vmrFuzz::run([&] {
        char* merged = nullptr;
        long length = 0;
        velmora_Mem_Reader(&attributes, ids.data(), storeReader, &merged, &length);
        std::free(merged);
    });
    return 0;
}
