// The INI section reader: a section and a key that the input holds (and one
// it does not), read in every form, with the comma and another separator.
#include <memory>
#include <string>

#include "vmrFuzz.h"
#include "zorIniParser.h"
#include "zorLinkedList.h"

namespace
{
// Opens the scratch copy of the input with a parser of its own, so the file must be written before
// the call. Each form runs in a separate step on that one open parser.
void readAllForms(const char* section, const char* key, char separator)
{
    zorIniParser parser;
    parser.setINIFilePath(vmrFuzz::scratch().c_str());
    parser.setINIFileName("sections.ini");
    parser.open();
    vmrFuzz::step([&] { (void)parser.isSectionFound(section); });
    // The returned text is an array that the caller frees; deleting null does nothing.
    vmrFuzz::step([&] { delete[] parser.readSingleEntry(section, key, separator); });
    vmrFuzz::step([&] { delete parser.getKeyValuesList(section, key, separator); });
    vmrFuzz::step([&] { delete parser.getSection(section, separator); });
    vmrFuzz::step([&] {
        zorLinkedList<char>** lines = parser.getSectionList(section, separator);
        // This return leaves only the lambda, so the line-by-line read below still runs.
        if (lines == nullptr)
            return;
        // The array has a fixed number of slots, and each list is deleted before the array that
        // holds it. Empty slots may be null.
        for (int i = 0; i < zorIniParser::SECTION_LIST_SLOTS; i++)
            delete lines[i];
        delete[] lines;
    });
    vmrFuzz::step([&] {
        for (char* line = parser.readFirstLine(); line != nullptr; line = parser.readNextLine())
        {
        }
    });
    parser.close();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    vmrFuzz::writeFile("sections.ini", data, size);
    std::string section = vmrFuzz::firstSection(text);
    std::string key = vmrFuzz::firstKey(text);
    // The last input byte serves as the second separator, so the input can choose any character,
    // even a newline; empty input uses a semicolon.
    char other = size > 0 ? (char)data[size - 1] : ';';
    vmrFuzz::run([&] {
        readAllForms(section.c_str(), key.c_str(), ',');
        readAllForms(section.c_str(), key.c_str(), other);
        readAllForms("NoSuchSection", "NoSuchKey", ',');
    });
    return 0;
}
