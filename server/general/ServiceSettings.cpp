#include "ServiceSettings.h"

#include "Config.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "zorString.h"
#include "zorUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

ServiceSettings srvSettings;

namespace {
const char* const kSettingsFile = "./vmrserver.prop";
const char* const kVMRFile = "./mod_vmr.prop";
const char* const kH2XFile = "./mod_h2x.prop";

bool sameSetting(const char* a, const char* b) { return zorString::compare(a, b, true); }

std::string parentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string workingFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? svrRealPath(buffer) : std::string();
}

// A module file read into a fresh configuration; a failure to read it is
// kept as its text, to be told by every transform request.
std::unique_ptr<ModuleConfig> readModuleFile(const char* path, const char* module, int count,
                                             const char* const* sections, std::string& failure)
{
    failure.clear();
    if (!zorUtils::isFile(path))
        return nullptr;
    std::unique_ptr<ModuleConfig> config(new ModuleConfig(module, count, sections));
    try {
        config->load(path);
    } catch (const char* text) {
        failure = text;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        SVR_ERROR(nullptr, failure);
        return nullptr;
    }
    return config;
}

ModuleConfig* copyOf(const ModuleConfig* config, const std::string& failure)
{
    if (!failure.empty())
        throw svrServiceError("%s", failure.c_str());
    if (config == nullptr)
        return nullptr;
    // The sections are the module's own, in its order.
    const bool isVMR = sameSetting(config->getName(), "vmr");
    ModuleConfig* copy = isVMR ? new ModuleConfig("vmr", iVMRConfigSectionsCount, parrVMRConfigSections)
                 : new ModuleConfig("h2x", iH2XConfigSectionsCount, parrH2XConfigSections);
    for (int i = 0; i < config->getSectionCount(); ++i) {
        const char* section = config->getSectionName(i);
        svrPropertyList* list = section != nullptr ? config->getSection(section) : nullptr;
        for (size_t j = 0; list != nullptr && j < list->size(); ++j) {
            const svrProperty& entry = list->at(j);
            copy->setOption(section, entry.name != nullptr ? entry.name : "",
                            entry.value != nullptr ? entry.value : "");
        }
    }
    return copy;
}
} // namespace

std::string svrRealPath(const char* path)
{
    if (path == nullptr || *path == '\0')
        return std::string();
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    free(resolved);
    return result;
}

bool svrIsUnder(const std::string& path, const std::string& root)
{
    if (path.empty() || root.empty())
        return false;
    if (root == "/")
        return path[0] == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

bool svrIsRequestCacheFile(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return false;
    std::string temp = svrRealPath(sTempDir);
    std::string file = svrRealPath(path);
    if (temp.empty() || file.empty() || !svrIsUnder(file, temp) || file == temp)
        return false;
    const char* const prefix = "vmrupload_";
    std::string inside = file.substr(temp == "/" ? 1 : temp.size() + 1);
    size_t slash = inside.find('/');
    return inside.compare(0, strlen(prefix), prefix) == 0 && slash != std::string::npos && slash + 1 < inside.size();
}

ServiceSettings::ServiceSettings() = default;
ServiceSettings::~ServiceSettings() = default;

void ServiceSettings::clear()
{
    clientLogOptions = false;
    inputs.clear();
    outputs.clear();
    vmr.reset();
    h2x.reset();
    vmrFailure.clear();
    h2xFailure.clear();
}

void ServiceSettings::load(const char* programPath)
{
    clear();
    std::string program = svrRealPath(programPath != nullptr && strchr(programPath, '/') != nullptr
                                          ? programPath
                                          : "/proc/self/exe");
    programFolder = parentOf(program);
    if (zorUtils::isFile(kSettingsFile)) {
        std::unique_ptr<svrPropertyList> lines;
        try {
            ConfigUtils utils;
            lines.reset(utils.load(kSettingsFile));
        } catch (const char* text) {
            SVR_ERROR(nullptr, text);
        }
        for (size_t i = 0; lines && i < lines->size(); ++i) {
            const svrProperty& line = lines->at(i);
            if (line.name == nullptr)
                continue;
            std::string value = line.value != nullptr ? line.value : "";
            value.erase(0, value.find_first_not_of(" \t"));
            if (sameSetting(line.name, "InputFolder") || sameSetting(line.name, "OutputFolder")) {
                std::string folder = svrRealPath(value.c_str());
                if (value.empty() || value[0] != '/' || folder.empty() || !zorUtils::isDirectory(folder.c_str())) {
                    SVR_ERROR(nullptr, kSettingsFile << ": " << line.name << " " << value
                                                     << " is not an absolute path of a folder; ignored");
                    continue;
                }
                (sameSetting(line.name, "InputFolder") ? inputs : outputs).push_back(folder);
                SVR_INFO(nullptr, "Requests may name " << (sameSetting(line.name, "InputFolder") ? "input" : "output")
                                                       << " files in " << folder);
            } else if (sameSetting(line.name, "ClientLogOptions")) {
                clientLogOptions = sameSetting(value.c_str(), "on");
            } else {
                SVR_WARN(nullptr, kSettingsFile << ": unknown setting " << line.name << "; ignored");
            }
        }
    }
    vmr = readModuleFile(kVMRFile, "vmr", iVMRConfigSectionsCount, parrVMRConfigSections, vmrFailure);
    h2x = readModuleFile(kH2XFile, "h2x", iH2XConfigSectionsCount, parrH2XConfigSections, h2xFailure);
}

ModuleConfig* ServiceSettings::copyVMRConfig() const { return copyOf(vmr.get(), vmrFailure); }

ModuleConfig* ServiceSettings::copyH2XConfig() const { return copyOf(h2x.get(), h2xFailure); }

bool ServiceSettings::underAny(const std::string& resolved, const std::vector<std::string>& roots) const
{
    for (const std::string& root : roots) {
        if (svrIsUnder(resolved, root))
            return true;
    }
    return false;
}

bool ServiceSettings::isProtected(const std::string& resolved, bool folder) const
{
    // The working folder holds the service's configuration, log and usage
    // pages, the program's folder the program; the service directory holds
    // the job files.
    std::string work = workingFolder();
    std::string service = svrRealPath(sServiceDir);
    const std::string places[] = {work, programFolder};
    for (const std::string& place : places) {
        if (place.empty())
            continue;
        if (resolved == place || (!folder && parentOf(resolved) == place))
            return true;
    }
    return svrIsUnder(resolved, service);
}

bool ServiceSettings::isReadableFile(const char* path) const
{
    if (path == nullptr || path[0] != '/')
        return false;
    std::string resolved = svrRealPath(path);
    if (resolved.empty()) {
        // A file that is missing from an allowed folder: the run tells so.
        std::string given(path);
        size_t slash = given.find_last_of('/');
        std::string name = given.substr(slash + 1);
        std::string folder = svrRealPath(slash == 0 ? "/" : given.substr(0, slash).c_str());
        if (folder.empty() || name.empty() || name == "." || name == ".." || !zorUtils::isDirectory(folder.c_str()))
            return false;
        resolved = folder + (folder == "/" ? "" : "/") + name;
    } else if (!zorUtils::isFile(resolved.c_str())) {
        return false;
    }
    return underAny(resolved, inputs) && !isProtected(resolved, false);
}

bool ServiceSettings::isReadableFolder(const char* path) const
{
    if (path == nullptr || path[0] != '/')
        return false;
    std::string resolved = svrRealPath(path);
    return !resolved.empty() && zorUtils::isDirectory(resolved.c_str()) && underAny(resolved, inputs) &&
           !isProtected(resolved, true);
}

bool ServiceSettings::isWritableFolder(const char* path) const
{
    if (path == nullptr || path[0] != '/')
        return false;
    // The longest part that exists is resolved; the steps after it must be
    // plain names, so that the folder made from them stays where it shows.
    std::string given(path);
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    std::string existing = given;
    std::string rest;
    std::string resolved;
    while (!existing.empty()) {
        resolved = svrRealPath(existing.c_str());
        if (!resolved.empty())
            break;
        size_t slash = existing.find_last_of('/');
        rest = existing.substr(slash + 1) + (rest.empty() ? "" : "/" + rest);
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
    if (resolved.empty() || !zorUtils::isDirectory(resolved.c_str()))
        return false;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string step = rest.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        resolved += (resolved == "/" ? "" : "/") + step;
        start = end + 1;
    }
    return underAny(resolved, outputs) && !isProtected(resolved, true);
}
