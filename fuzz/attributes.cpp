// Options set and read back by name, as a caller of the exported API sets
// them, then the checks a run makes on its settings (the run's and the PDF
// output's) and a file name built from the pattern they leave. One "name=value" per
// input line; a "[section]" line makes the following lines use the section
// form; a line starting with '!' sets through the INI path (as the INI reader
// does).
#include <cstdlib>
#include <string>
#include <vector>

#include "vmrFuzz.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPDFOutConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        std::string section;
        std::vector<std::pair<std::string, std::string> > asked;
        for (size_t start = 0; start < text.size();)
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.size() >= 2 && line[0] == '[' && line.back() == ']')
            {
                section = line.substr(1, line.size() - 2);
                continue;
            }
            bool fromIni = !line.empty() && line[0] == '!';
            if (fromIni)
                line.erase(0, 1);
            size_t equals = line.find('=');
            std::string name = line.substr(0, equals);
            const char* value = nullptr;
            std::string valueText;
            if (equals != std::string::npos)
            {
                valueText = line.substr(equals + 1);
                value = valueText.c_str();
            }
            vmrFuzz::step([&] {
                if (section.empty())
                    ini->setAttribute(name.c_str(), value, fromIni);
                else
                    ini->setAttribute(section.c_str(), name.c_str(), value, fromIni);
            });
            asked.emplace_back(section, name);
        }
        for (const auto& a : asked)
        {
            vmrFuzz::step([&] {
                if (a.first.empty())
                {
                    (void)ini->getAttribute(a.second.c_str());
                    (void)ini->getAttributeExt1(a.second.c_str());
                }
                else
                {
                    (void)ini->getAttribute(a.first.c_str(), a.second.c_str());
                }
            });
        }
        (void)ini->validateSelf();
        (void)ini->getPDFOutConfig()->validateSelf(ini->getINIFilePath());
        free(ini->buildFilename(1, 2, "P1", "SPOOL"));
    });
    return 0;
}
