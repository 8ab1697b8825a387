/*
 * Reads the service's own settings and the two module files, then answers from them what a request
 * may use: the files and folders it may name, the script a name stands for and the hosts it may
 * connect to. load has to run first, since it fills the lists the later checks read; before that
 * no folder and no internal host is allowed. Paths are compared after links and dots are resolved,
 * addresses as numbers, bytes or text. Module configurations are kept here and handed out as
 * copies. Two further methods prune old record files.
 */
#include "ServiceSettings.h"

#include "Config.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "zorString.h"
#include "zorUtils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

ServiceSettings srvSettings;

const char* const SVR_REFUSED_ADDRESS_TEXT =
    "the address lies in the service's own network (an AllowedHost line of ./vmrserver.prop lets it be reached)";

namespace {
const char* const kSettingsFile = "./vmrserver.prop";
const char* const kVMRFile = "./mod_vmr.prop";
const char* const kH2XFile = "./mod_h2x.prop";

bool sameSetting(const char* a, const char* b) { return zorString::compare(a, b, true); }

std::string parentOf(const std::string& path)
{
    // Gives /a for /a/b, / for /a, and an empty text when there is no slash at all.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string workingFolder()
{
    char buffer[PATH_MAX];
    // Resolved like the paths it is compared with, so that a link in the working folder's path
    // makes no difference. Empty when the folder cannot be told.
    return getcwd(buffer, sizeof buffer) != nullptr ? svrRealPath(buffer) : std::string();
}

// A module file read into a fresh configuration; a failure to read it is
// kept as its text, to be told by every transform request.
std::unique_ptr<ModuleConfig> readModuleFile(const char* path, const char* module, int count,
                                             const char* const* sections, std::string& failure)
{
    failure.clear();
    // A module file that is not there is no failure: the result is null with an empty failure
    // text, and copyOf then answers null instead of throwing.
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
    // A partly read configuration is dropped as well, so a failure text and a configuration never
    // exist together.
    if (!failure.empty()) {
        SVR_ERROR(nullptr, failure);
        return nullptr;
    }
    return config;
}

// Builds a new configuration that the caller owns, or throws the failure text kept from load. Null
// means that the module has no file.
ModuleConfig* copyOf(const ModuleConfig* config, const std::string& failure)
{
    // The text goes in as an argument, not as the format, so a percent sign in a path or reason is
    // printed as it is.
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
            // setOption refuses null, so a missing text is passed as an empty one;
            // svrPropertyList::add turns it back into null, and the copy equals its source.
            copy->setOption(section, entry.name != nullptr ? entry.name : "",
                            entry.value != nullptr ? entry.value : "");
        }
    }
    return copy;
}
} // namespace

// The absolute path with links, "." and ".." resolved. Empty for null, for an empty path and for
// one that cannot be resolved, such as a missing file; callers take empty as "does not exist".
std::string svrRealPath(const char* path)
{
    if (path == nullptr || *path == '\0')
        return std::string();
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    // With a null second argument realpath allocates the result by malloc, hence free and not
    // delete[].
    free(resolved);
    return result;
}

// Whether path is root itself or lies below it. Both are compared as plain text, so callers pass
// resolved paths.
bool svrIsUnder(const std::string& path, const std::string& root)
{
    if (path.empty() || root.empty())
        return false;
    if (root == "/")
        return path[0] == '/';
    // The character after the root must be a slash: with root /data, /data/x has one at position 5
    // and passes, while /data2 has a 2 there and does not.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

bool svrIsRequestCacheFile(const char* path)
{
    if (path == nullptr || path[0] != '/')
        return false;
    std::string temp = svrRealPath(sTempDir);
    std::string file = svrRealPath(path);
    // file == temp has to be sorted out before the substr below, whose start would lie one past
    // the end of the text and make it throw.
    if (temp.empty() || file.empty() || !svrIsUnder(file, temp) || file == temp)
        return false;
    const char* const prefix = "vmrupload_";
    // The part below the temporary folder, without a leading slash. For /tmp that is from position
    // 5 on; the root folder already ends in its slash, so there it is from 1.
    std::string inside = file.substr(temp == "/" ? 1 : temp.size() + 1);
    size_t slash = inside.find('/');
    // The file must lie inside a folder whose name starts with the prefix: vmrupload_1/a passes,
    // while vmrupload_1 directly in the temporary folder has no slash and does not.
    return inside.compare(0, strlen(prefix), prefix) == 0 && slash != std::string::npos && slash + 1 < inside.size();
}

ServiceSettings::ServiceSettings() = default;
ServiceSettings::~ServiceSettings() = default;

// Empties what the settings and module files filled, so that a second load does not add to the
// lists of the first. programFolder and scripts are not touched here, as load sets both anew.
void ServiceSettings::clear()
{
    clientLogOptions = false;
    inputs.clear();
    outputs.clear();
    allowedNames.clear();
    allowedAddresses.clear();
    scripts.clear();
    scriptSetting.clear();
    repost.clear();
    vmr.reset();
    h2x.reset();
    vmrFailure.clear();
    h2xFailure.clear();
}

void ServiceSettings::load(const char* programPath)
{
    clear();
    // A program name without a slash was found through the search path and says nothing about its
    // folder, so the running executable's own link is resolved instead.
    std::string program = svrRealPath(programPath != nullptr && strchr(programPath, '/') != nullptr
                                          ? programPath
                                          : "/proc/self/exe");
    programFolder = parentOf(program);
    // Without a settings file the cleared values stand: no input or output folders, no allowed
    // hosts, and scripts from the program's folder.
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
            // The reader trims only the end of a value, so the blanks after the colon go here. For
            // a value of blanks alone the search gives npos and the whole text is erased.
            value.erase(0, value.find_first_not_of(" \t"));
            if (sameSetting(line.name, "ScriptFolder")) {
                // Only remembered here, so of several ScriptFolder lines the last one counts.
                // InputFolder, OutputFolder and AllowedHost lines add up instead.
                scriptSetting = value;
                continue;
            }
            if (sameSetting(line.name, "AllowedHost")) {
                takeAllowedHost(value);
                continue;
            }
            if (sameSetting(line.name, "RepostAddress")) {
                // The service's own address, as the machine reaches it.
                bool web = strncmp(value.c_str(), "http://", 7) == 0 || strncmp(value.c_str(), "https://", 8) == 0;
                // Both ends of the address are checked; a line that fails leaves an earlier
                // accepted address in force.
                if (web && zorString::endsWith(value.c_str(), "vmrtransformation.async")) {
                    repost = value;
                    SVR_INFO(nullptr, "Asynchronous transforms are re-posted to " << repost);
                } else {
                    SVR_ERROR(nullptr, kSettingsFile << ": RepostAddress " << value
                                                     << " is not an http:// or https:// address ending in "
                                                        "vmrtransformation.async; ignored");
                }
                continue;
            }
            if (sameSetting(line.name, "InputFolder") || sameSetting(line.name, "OutputFolder")) {
                std::string folder = svrRealPath(value.c_str());
                // The first character of the value as written is tested because realpath would
                // also resolve a relative path, against the working folder. What is stored is the
                // resolved folder, the form underAny expects.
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
    // The script folder is judged once the output folders are known.
    takeScriptFolder(scriptSetting);
    // A module file that cannot be read does not stop the start: its text is kept and thrown
    // later, when a copy of that configuration is asked for. Each module fails on its own.
    vmr = readModuleFile(kVMRFile, "vmr", iVMRConfigSectionsCount, parrVMRConfigSections, vmrFailure);
    h2x = readModuleFile(kH2XFile, "h2x", iH2XConfigSectionsCount, parrH2XConfigSections, h2xFailure);
}

ModuleConfig* ServiceSettings::copyVMRConfig() const { return copyOf(vmr.get(), vmrFailure); }

ModuleConfig* ServiceSettings::copyH2XConfig() const { return copyOf(h2x.get(), h2xFailure); }

// With no roots the answer is false, so without an InputFolder or OutputFolder line no path of
// that kind is accepted.
bool ServiceSettings::underAny(const std::string& resolved, const std::vector<std::string>& roots) const
{
    for (const std::string& root : roots) {
        if (svrIsUnder(resolved, root))
            return true;
    }
    return false;
}

// Refuses places of the service itself even when they lie in an allowed folder. The folder flag
// tells whether resolved names a folder or a file, since the two are judged differently for the
// working and program folders.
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
        // With /srv as such a place, the folder /srv and the file /srv/a are protected, but the
        // folder /srv/in and the file /srv/in/a are not. This lets an input folder lie below the
        // working folder.
        if (resolved == place || (!folder && parentOf(resolved) == place))
            return true;
    }
    // The service directory is protected at full depth, unlike the two places above.
    return svrIsUnder(resolved, service);
}

// True for a regular file in an input folder and also for a missing one whose folder exists there.
// Links are followed first, so a link in an input folder is judged by where it points.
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
        // realpath fails for a missing file, so its folder is resolved alone and the name put back
        // behind it. For /in/a.txt the slash is at 3, the folder /in and the name a.txt; a slash
        // at 0 means the root folder.
        std::string folder = svrRealPath(slash == 0 ? "/" : given.substr(0, slash).c_str());
        // The names "." and ".." would be joined unresolved and so denote another folder than the
        // text shows.
        if (folder.empty() || name.empty() || name == "." || name == ".." || !zorUtils::isDirectory(folder.c_str()))
            return false;
        // The root already ends in a slash; a second one would spoil the text comparison in
        // svrIsUnder.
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
    // A missing folder is refused, unlike a missing file in isReadableFile.
    return !resolved.empty() && zorUtils::isDirectory(resolved.c_str()) && underAny(resolved, inputs) &&
           !isProtected(resolved, true);
}

// Accepts a folder that exists or could still be created below an output folder; nothing is
// created here. The path is split into the longest existing part and the steps after it, and the
// two are joined again for the check.
bool ServiceSettings::isWritableFolder(const char* path) const
{
    if (path == nullptr || path[0] != '/')
        return false;
    // The longest part that exists is resolved; the steps after it must be
    // plain names, so that the folder made from them stays where it shows.
    std::string given(path);
    // Trailing slashes would give empty steps below. The size test keeps the path / whole.
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    std::string existing = given;
    std::string rest;
    std::string resolved;
    // Moves one step at a time from the end of existing to the front of rest. If only /out exists,
    // /out/a/b leaves rest as b, then a/b, and existing as /out. The path starts with a slash, so
    // the walk ends at / at the latest.
    while (!existing.empty()) {
        resolved = svrRealPath(existing.c_str());
        if (!resolved.empty())
            break;
        size_t slash = existing.find_last_of('/');
        rest = existing.substr(slash + 1) + (rest.empty() ? "" : "/" + rest);
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
    // The longest existing part may be a file, and no folder can be made below that.
    if (resolved.empty() || !zorUtils::isDirectory(resolved.c_str()))
        return false;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string step = rest.substr(start, end - start);
        // realpath never saw these steps, so dots in them are still unresolved: /out/new/../x with
        // new missing leaves new/../x, and is refused at its second step.
        if (step.empty() || step == "." || step == "..")
            return false;
        resolved += (resolved == "/" ? "" : "/") + step;
        start = end + 1;
    }
    return underAny(resolved, outputs) && !isProtected(resolved, true);
}

// Sets scripts to the given folder if it passes the checks, otherwise to the program's folder.
// Needs programFolder and the complete list of outputs, so load calls it after the last line is
// read.
void ServiceSettings::takeScriptFolder(const std::string& value)
{
    scripts = programFolder;
    if (!value.empty()) {
        // A folder a request may write, the working folder and the
        // service's own folders never hold the scripts the service runs.
        std::string folder = svrRealPath(value.c_str());
        std::string work = workingFolder();
        // Checked in both directions: the script folder may neither lie in an output folder nor
        // contain one.
        bool writable = false;
        for (const std::string& output : outputs)
            writable = writable || svrIsUnder(folder, output) || svrIsUnder(output, folder);
        // An unresolvable folder is empty here, and svrIsUnder is false for an empty path, so it
        // is this test and not the next that reports it.
        if (value[0] != '/' || folder.empty() || !zorUtils::isDirectory(folder.c_str())) {
            SVR_ERROR(nullptr, kSettingsFile << ": ScriptFolder " << value
                                             << " is not an absolute path of a folder; the program's folder is used");
        } else if (writable || folder == work || svrIsUnder(folder, svrRealPath(sServiceDir))) {
            SVR_ERROR(nullptr, kSettingsFile << ": ScriptFolder " << value
                                             << " is a folder requests or the service write; the program's folder "
                                                "is used");
        } else {
            scripts = folder;
        }
    }
    // The warning is only for the default; a value that was given and turned down has its error
    // logged above.
    if (scripts == workingFolder() && value.empty())
        SVR_WARN(nullptr, "The program's folder is the working folder: a ScriptFolder line of " << kSettingsFile
                                                                                               << " keeps the scripts apart");
    // scriptPath joins folder and name without a separator, so the slash is added here. An empty
    // folder stays empty, otherwise it would turn into the root.
    if (!scripts.empty() && scripts.back() != '/')
        scripts += '/';
    SVR_INFO(nullptr, "Scripts that a request's mode or format selects are read from " << scripts);
}

std::string ServiceSettings::scriptPath(const char* name, const char* defaultName) const
{
    if (name == nullptr || *name == '\0')
        return scripts + defaultName;
    return name[0] == '/' ? std::string(name) : scripts + name;
}

// Joined without a separator, so sServiceDir has to end in a slash; the pruning of job records
// relies on that too.
std::string ServiceSettings::libraryLogFolder() const { return std::string(sServiceDir) + "log/"; }

namespace {
// Keeps the newest of the regular files in the folder that the test picks,
// at most the number the setting gives (default 100), and removes the
// older ones; answers how many it removed.
template <typename Pick>
int keepNewest(const std::string& folder, const char* setting, const char* what, Pick pick)
{
    const unsigned long keep = svrNumberSetting(setting, 100);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    // Newest first by modification time, then by name.
    std::vector<std::pair<struct timespec, std::string>> records;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!pick(name))
            continue;
        struct stat info;
        // The link itself is looked at, not its target, and only regular files count. An entry
        // that vanished since readdir fails the call and is passed over.
        if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        records.emplace_back(info.st_mtim, name);
    }
    closedir(dir);
    // Must come before the removal loop only as a shortcut for the sort; with no more records than
    // the limit there is nothing to remove.
    if (records.size() <= keep)
        return 0;
    // Whole seconds decide first, then nanoseconds, then the name in descending order, so that
    // files with equal times still have one fixed order in each process.
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        if (a.first.tv_sec != b.first.tv_sec)
            return a.first.tv_sec > b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec)
            return a.first.tv_nsec > b.first.tv_nsec;
        return a.second > b.second;
    });
    // After the sort the records from index keep on are the oldest: with 103 records and a limit
    // of 100, those at 100, 101 and 102 go. Only successful removals are counted.
    int removed = 0;
    // Processes side by side may remove the same file: a name already gone
    // is no failure.
    for (size_t i = keep; i < records.size(); ++i)
        removed += unlink((folder + records[i].second).c_str()) == 0 ? 1 : 0;
    if (removed > 0)
        SVR_INFO(nullptr, "Removed " << removed << " older " << what << " of " << folder << ", keeping " << keep
                                     << " (" << setting << ")");
    return removed;
}

bool hasEnding(const char* name, const char* tail)
{
    size_t n = strlen(name), m = strlen(tail);
    // Strictly longer, so a name that consists of the ending alone, such as _done, does not match.
    return n > m && strcmp(name + n - m, tail) == 0;
}
} // namespace

int ServiceSettings::pruneErrorRecords() const
{
    // Without a service directory the path would be the relative log/, a folder below the working
    // folder.
    if (*sServiceDir == '\0')
        return 0;
    return keepNewest(libraryLogFolder(), "VMRSERVER_MAX_ERROR_FILES", "error record(s)", [](const char* name) {
        // The shortest name that matches is error_.txt, with 6 + 4 = 10 characters.
        return strncmp(name, "error_", 6) == 0 && strlen(name) >= 10 && hasEnding(name, ".txt");
    });
}

int ServiceSettings::pruneJobRecords() const
{
    if (*sServiceDir == '\0')
        return 0;
    // Only ended jobs: a working job's file and a front door's claim stay.
    return keepNewest(sServiceDir, "VMRSERVER_MAX_JOB_FILES", "job record(s)", [](const char* name) {
        // Names that start with a dot are left alone whatever their ending.
        return name[0] != '.' && (hasEnding(name, "_done") || hasEnding(name, "_error"));
    });
}

namespace {
std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The IPv4 address an IPv6 address carries (mapped ::ffff:a.b.c.d, the
// translation prefix 64:ff9b::/96, or the old compatible ::a.b.c.d), as a
// host-order number; false for any other.
bool embeddedIPv4(const in6_addr& a, uint32_t& v4)
{
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static const unsigned char translated[12] = {0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
    static const unsigned char compatible[12] = {0};
    // The first 12 bytes decide and the last 4 are the IPv4 address. The unspecified and the
    // loopback IPv6 addresses match the compatible form as well and come out as 0 and 1, which
    // internalIPv4 finds in its first range.
    if (memcmp(a.s6_addr, mapped, 12) != 0 && memcmp(a.s6_addr, translated, 12) != 0 &&
        memcmp(a.s6_addr, compatible, 12) != 0)
        return false;
    // The first byte is the highest, as in the table of internalIPv4: bytes 0a 00 00 01 give
    // 0x0a000001.
    v4 = (uint32_t(a.s6_addr[12]) << 24) | (uint32_t(a.s6_addr[13]) << 16) | (uint32_t(a.s6_addr[14]) << 8) |
         a.s6_addr[15];
    return true;
}

bool internalIPv4(uint32_t a)
{
    struct Range {
        uint32_t base;
        int bits;
    };
    // Bases are in host order and must have no bits set beyond their prefix, or the comparison
    // below could not match.
    static const Range ranges[] = {
        {0x00000000, 8},  // "this network", the unspecified address
        {0x0a000000, 8},  // private
        {0x64400000, 10}, // shared address space
        {0x7f000000, 8},  // loopback
        {0xa9fe0000, 16}, // link-local
        {0xac100000, 12}, // private
        {0xc0000000, 24}, // protocol assignments
        {0xc0a80000, 16}, // private
        {0xc6120000, 15}, // benchmarking
        {0xe0000000, 3},  // multicast, reserved and broadcast
    };
    for (const Range& r : ranges) {
        // For 12 bits the mask is 0xfff00000: 0xac1f0001 gives 0xac100000 and matches, 0xac200001
        // gives 0xac200000 and does not. The bits must be 1 to 32, since shifting a 32-bit number
        // by 32 is undefined.
        uint32_t mask = ~uint32_t(0) << (32 - r.bits);
        if ((a & mask) == r.base)
            return true;
    }
    return false;
}
} // namespace

// Whether the address belongs to one of this machine's interfaces, public ones included. Ports
// play no part. Families other than IPv4 and IPv6 give false here; svrIsInternalAddress deals with
// them itself.
bool svrIsOwnAddress(const sockaddr* address)
{
    if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
        return false;
    // An IPv4 address carried in IPv6 is the IPv4 address as well.
    bool isV4 = address->sa_family == AF_INET;
    uint32_t v4 = 0;
    const in6_addr* v6 = nullptr;
    if (isV4) {
        v4 = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    } else {
        v6 = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        // v6 stays set even when an IPv4 address was found in it, so the loop can match an
        // interface by either form.
        isV4 = embeddedIPv4(*v6, v4);
    }
    // Read anew at each check: interfaces and their addresses come and go.
    ifaddrs* all = nullptr;
    // If the interfaces cannot be listed the address counts as own, so that mayConnect then asks
    // for an AllowedHost entry.
    if (getifaddrs(&all) != 0)
        return true;
    bool own = false;
    for (ifaddrs* i = all; i != nullptr && !own; i = i->ifa_next) {
        const sockaddr* mine = i->ifa_addr;
        // An interface without an address is listed with a null pointer.
        if (mine == nullptr)
            continue;
        if (mine->sa_family == AF_INET && isV4)
            own = ntohl(reinterpret_cast<const sockaddr_in*>(mine)->sin_addr.s_addr) == v4;
        else if (mine->sa_family == AF_INET6 && v6 != nullptr)
            own = memcmp(&reinterpret_cast<const sockaddr_in6*>(mine)->sin6_addr, v6, sizeof(in6_addr)) == 0;
    }
    freeifaddrs(all);
    return own;
}

// Whether an address needs an AllowedHost entry before a request may reach it. What cannot be
// judged, a null address or another family, counts as internal.
bool svrIsInternalAddress(const sockaddr* address)
{
    if (address == nullptr)
        return true;
    // Comes before the range tests because the machine's own address may be a public one that no
    // range covers.
    if (svrIsOwnAddress(address))
        return true;
    if (address->sa_family == AF_INET)
        return internalIPv4(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
    if (address->sa_family != AF_INET6)
        return true;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    uint32_t v4 = 0;
    // A carried IPv4 address is judged by the IPv4 ranges alone; none of the IPv6 prefixes below
    // would recognise it.
    if (embeddedIPv4(a, v4))
        return internalIPv4(v4);
    const unsigned char* b = a.s6_addr;
    // The masks keep just the prefix bits: 0xfd & 0xfe is 0xfc, so both fc and fd count as unique
    // local; after fe, a second byte of 0x80 to 0xbf gives 0x80 and one of 0xc0 to 0xff gives
    // 0xc0.
    return (b[0] & 0xfe) == 0xfc                 // unique local fc00::/7
           || (b[0] == 0xfe && (b[1] & 0xc0) == 0x80) // link-local fe80::/10
           || (b[0] == 0xfe && (b[1] & 0xc0) == 0xc0) // site-local fec0::/10
           || b[0] == 0xff                       // multicast
           || IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_UNSPECIFIED(&a);
}

// The numeric text without port, or an empty text for null and other families. takeAllowedHost and
// mayConnect both use it, so equal addresses of one family give equal texts.
std::string svrAddressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {0};
    if (address != nullptr && address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address != nullptr && address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

void ServiceSettings::takeAllowedHost(const std::string& value)
{
    std::string host = lowered(value);
    while (!host.empty() && isspace(static_cast<unsigned char>(host.back())))
        host.pop_back();
    // An IPv6 address may be written in brackets as in a URL; mayConnect removes them in the same
    // way, so both spellings meet.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // A name or an address, without scheme, port or path.
    in6_addr v6;
    // A colon is accepted only as part of a complete IPv6 address, which turns down a host with a
    // port such as name:80.
    bool colonOk = host.find(':') == std::string::npos || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
    if (host.empty() || host.find_first_of(" \t/@?#") != std::string::npos || !colonOk) {
        SVR_ERROR(nullptr, kSettingsFile << ": AllowedHost " << value
                                         << " is not a host name or address (without scheme or port); ignored");
        return;
    }
    // Kept before the lookup, so the name is allowed even if it has no address at the moment.
    allowedNames.push_back(host);
    // The host's addresses as they are now: a connection names only its
    // address.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
        for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
            std::string text = svrAddressText(a->ai_addr);
            // Several allowed hosts may share an address; it is stored once.
            if (!text.empty() && std::find(allowedAddresses.begin(), allowedAddresses.end(), text) == allowedAddresses.end())
                allowedAddresses.push_back(text);
        }
        freeaddrinfo(found);
    }
    SVR_INFO(nullptr, "Requests may reach the host " << host << " of the service's own network");
}

// Addresses outside the internal ranges pass at once. An internal one needs its host name among
// the allowed names or, failing that, its address among those found when the settings were loaded.
bool ServiceSettings::mayConnect(const sockaddr* address, const char* host) const
{
    if (address == nullptr)
        return false;
    if (!svrIsInternalAddress(address))
        return true;
    if (host != nullptr && *host != '\0') {
        // Lowered and freed of brackets like the stored names, since std::find compares exactly.
        std::string name = lowered(host);
        if (name.size() > 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        if (std::find(allowedNames.begin(), allowedNames.end(), name) != allowedNames.end())
            return true;
    }
    // Also reached with a null or unlisted host. It sees only the addresses from the time of
    // loading; one that a host received later passes by name alone.
    std::string text = svrAddressText(address);
    return !text.empty() && std::find(allowedAddresses.begin(), allowedAddresses.end(), text) != allowedAddresses.end();
}
