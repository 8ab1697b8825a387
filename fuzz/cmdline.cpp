// The command-line reader: one argument per input line, read as the
// command-line program reads them (first the options needed before the INI
// file, then all of them), then the output file-name pattern they set (or the
// last line, when none set one) built into a name.
#include <cstdlib>
#include <string>
#include <vector>

#include "vmrFuzz.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorOptionsParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words = {"vmr"};
    std::string text((const char*)data, size);
    for (size_t start = 0; start <= text.size() && words.size() < 64;)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Arguments are C texts: a NUL inside a line ends that argument.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        {
            zorOptionsParser parser((int)words.size(), argv.data());
            vmrFuzz::step([&] { parser.parsePrimaryConfigOptions(); });
            vmrFuzz::step([&] { parser.parse(); });
        }
        if (ini->getFilenamePattern() == nullptr)
            ini->setFilenamePattern(words.back().c_str());
        for (int round = 0; round < 2; round++)
            free(ini->buildFilename(round + 1, 7, "P1", "SPOOL"));
    });
    return 0;
}
