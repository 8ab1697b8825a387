// The web service's two configuration file readers: the name:value file of
// job files and the module configuration file ("./mod_vmr.prop",
// "./mod_h2x.prop") for both modules, then the logging of what was read.
// Input: the file's bytes.
#include "Config.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"

#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string path = [] {
        // Lines are formed at debug level (that code runs) and dropped.
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        root.addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender()));
        root.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
        char name[] = "/tmp/vmrModuleConfigFuzz.XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    ConfigUtils utils;
    std::unique_ptr<svrPropertyList> pairs(utils.load(path.c_str()));
    ModuleConfig vmr("vmr", iVMRConfigSectionsCount, parrVMRConfigSections);
    vmr.load(path.c_str());
    vmr.log();
    ModuleConfig h2x("h2x", iH2XConfigSectionsCount, parrH2XConfigSections);
    h2x.load(path.c_str());
    h2x.log();
    return 0;
}
