/*
 * Turns option texts into typed server settings and into per-section property lists for the vmr
 * and h2x modules. A ModuleConfig gets its section names when it is built, since options are taken
 * only for names it already has; its load method then hands it to ConfigUtils, which splits each
 * line, asks the module's own function for the section and stores the pair through setOption.
 * Names are compared without regard to letter case, both when storing and when looking up. Lines
 * and values pass through a masking step before they are logged.
 */
#include "Config.h"

#include "mod_h2x.h"
#include "mod_vmr.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "zorString.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {
struct LevelName {
    const char* name;
    long long level;
};
// Config starts at 20000, which is the info row of this table.
const LevelName levelNames[] = {
    {"fatal", 50000}, {"error", 40000}, {"warn", 30000},
    {"info", 20000},  {"debug", 10000}, {"trace", 0},
};

bool isEmpty(const char* text) { return text == nullptr || *text == '\0'; }
bool same(const char* a, const char* b) { return zorString::compare(a, b, true); }

// The value after the separator without its trailing white space.
std::string trailingTrimmed(const char* text)
{
    std::string value(text);
    size_t end = value.find_last_not_of(" \t\n\v\f\r");
    // With npos there is nothing but white space, so the whole text goes. Leading blanks stay. The
    // line end that fgets keeps is removed here too.
    value.erase(end == std::string::npos ? 0 : end + 1);
    return value;
}

// Reads one line of at most 2,047 characters, as the readers take them: a
// longer line comes in several chunks, each handled as a line of its own.
bool readChunk(FILE* file, char (&line)[2048]) { return fgets(line, sizeof(line), file) != nullptr; }

// A line of a configuration file as the log shows it: the value of a
// password or other secret is masked.
std::string shownLine(const char* line)
{
    const char* separator = strchr(line, ':');
    // The colon is tried before the equals sign, the same preference loadModuleConfig has, because
    // the name in front decides whether the value is masked.
    if (separator == nullptr)
        separator = strchr(line, '=');
    if (separator == nullptr)
        return line;
    std::string name(line, static_cast<size_t>(separator - line));
    return name + *separator + svrShownValue(name.c_str(), separator + 1);
}

// Closes the file on each way out of a reader, early returns and exceptions included.
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
} // namespace

const char* const parrVMRConfigSections[] = {"settings", "pdfoutput", "afpcolortable"};
// ServiceSettings passes this count with the array to ModuleConfig, which reads that many names,
// so the two must change together.
const int iVMRConfigSectionsCount = 3;
const char* const parrH2XConfigSections[] = {"global", "object"};
const int iH2XConfigSectionsCount = 2;

// ---- Config ----

int Config::set(const char* name, const char* value)
{
    // An empty value is refused before the name is looked at, so even an unknown name gives -1
    // here, not -2.
    if (isEmpty(name) || isEmpty(value))
        return -1;
    if (same(name, "server_log")) {
        // A word other than "on" switches the option off and is not an error.
        serverLog = same(value, "on");
        return 0;
    }
    if (same(name, "server_log_level")) {
        for (const LevelName& level : levelNames) {
            if (same(value, level.name))
                serverLogLevel = level.level;
        }
        return 0;
    }
    if (same(name, "server_dump_request")) {
        serverDumpRequest = same(value, "on");
        return 0;
    }
    return -2;
}

bool Config::isOption(const char* name)
{
    return same(name, "server_log") || same(name, "server_log_level") || same(name, "server_dump_request");
}

bool Config::getBool(int id) const
{
    if (id == SERVER_LOG)
        return serverLog;
    if (id == SERVER_DUMP_REQUEST)
        return serverDumpRequest;
    return false;
}

long long Config::getLong(int id) const { return id == SERVER_LOG_LEVEL ? serverLogLevel : 0; }

// ---- ModuleConfig ----

ModuleConfig::ModuleConfig(const char* moduleName, int sectionCount, const char* const* names)
{
    setName(moduleName);
    if (sectionCount < 1)
        return;
    count = sectionCount;
    // The () sets the pointers to null, which the destructor, log and getSection rely on: a
    // section has no list until setOption first stores into it.
    sectionNames = new char*[count]();
    sectionOptions = new svrPropertyList*[count]();
    for (int i = 0; i < count; ++i) {
        if (names != nullptr && !isEmpty(names[i]))
            sectionNames[i] = zorString::extractString(names[i], 0);
    }
}

ModuleConfig::~ModuleConfig()
{
    delete[] name;
    for (int i = 0; i < count; ++i) {
        delete[] sectionNames[i];
        delete sectionOptions[i];
    }
    delete[] sectionNames;
    delete[] sectionOptions;
}

void ModuleConfig::setName(const char* value)
{
    // Copied before the old text is deleted, so the object's own current name may be passed in.
    char* copy = isEmpty(value) ? nullptr : zorString::extractString(value, 0);
    delete[] name;
    name = copy;
}

int ModuleConfig::setOption(const char* section, const char* option, const char* value)
{
    if (section == nullptr || option == nullptr || value == nullptr)
        return -1;
    // If two sections share a name, both get a list but the last one takes the option; getSection
    // answers the last as well, so storing and reading meet.
    int last = -1;
    for (int i = 0; i < count; ++i) {
        if (same(sectionNames[i], section)) {
            if (sectionOptions[i] == nullptr)
                sectionOptions[i] = new svrPropertyList();
            last = i;
        }
    }
    if (last < 0)
        return -2;
    // A repeated option is appended, not replaced, and get answers the first match: with A stored
    // as 1 and then as 2, getOption gives 1.
    return sectionOptions[last]->add(option, value);
}

svrPropertyList* ModuleConfig::getSection(const char* section) const
{
    if (section == nullptr)
        return nullptr;
    // Null stands for an unknown section and also for a known one that has no options yet.
    svrPropertyList* found = nullptr;
    for (int i = 0; i < count; ++i) {
        if (same(sectionNames[i], section))
            found = sectionOptions[i];
    }
    return found;
}

const char* ModuleConfig::getOption(const char* section, const char* option) const
{
    svrPropertyList* list = getSection(section);
    return (list != nullptr && option != nullptr) ? list->get(option) : nullptr;
}

int ModuleConfig::load(const char* path)
{
    ConfigUtils utils;
    return utils.loadModuleConfig(this, path);
}

void ModuleConfig::log() const
{
    SVR_INFO(nullptr, svrOrNull(name) << " configuration:");
    // At debug level each option gets a line of its own; otherwise a section is gathered into one
    // info line. Options without a value are left out of both.
    bool detailed = svrLogger(nullptr).isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
    for (int i = 0; i < count; ++i) {
        svrPropertyList* list = sectionOptions[i];
        if (list == nullptr)
            continue;
        if (detailed) {
            SVR_DEBUG(nullptr, "[" << svrOrNull(sectionNames[i]) << "]");
            for (size_t j = 0; j < list->size(); ++j) {
                const svrProperty& p = list->at(j);
                if (p.name != nullptr && p.value != nullptr)
                    SVR_DEBUG(nullptr, "  " << p.name << ":>" << svrShownValue(p.name, p.value) << "<");
            }
        } else {
            std::string line = std::string("[") + svrOrNull(sectionNames[i]) + "]";
            for (size_t j = 0; j < list->size(); ++j) {
                const svrProperty& p = list->at(j);
                if (p.name != nullptr && p.value != nullptr)
                    line += std::string(" ") + p.name + ":>" + svrShownValue(p.name, p.value) + "<";
            }
            SVR_INFO(nullptr, line);
        }
    }
}

// ---- ConfigUtils ----

svrPropertyList* ConfigUtils::load(const char* path)
{
    SVR_DEBUG(nullptr, "Loading configuration file (" << svrOrNull(path) << ")");
    if (path == nullptr)
        return nullptr;
    std::unique_ptr<FILE, FileCloser> file(fopen(path, "r"));
    if (!file)
        throw svrServiceError("Could not open configuration file %s. Reason: %s", path, strerror(errno));
    std::unique_ptr<svrPropertyList> list(new (std::nothrow) svrPropertyList());
    // Thrown as plain text, which ServiceSettings catches as const char*.
    if (!list)
        throw "Unable to allocate properties list for reading configuration file.";
    char line[2048];
    int number = 0;
    while (readChunk(file.get(), line)) {
        ++number;
        SVR_DEBUG(nullptr, "Line " << number << ":>" << shownLine(line) << "<");
        const char* colon = strchr(line, ':');
        // Lines without a colon, or with nothing before it, are passed over. The first colon
        // splits, so A:b:c gives the name A and the value b:c.
        if (colon == nullptr || colon == line)
            continue;
        std::string name(line, static_cast<size_t>(colon - line));
        // Blanks after the colon stay in the value; ServiceSettings::load strips them.
        list->add(name.c_str(), trailingTrimmed(colon + 1).c_str());
    }
    SVR_DEBUG(nullptr, "Loading configuration file (" << path << ") done");
    return list.release();
}

int ConfigUtils::loadModuleConfig(ModuleConfig* config, const char* path)
{
    SVR_DEBUG(nullptr, "Loading module configuration file (" << svrOrNull(path) << ")");
    if (config == nullptr || path == nullptr)
        return -1;
    std::unique_ptr<FILE, FileCloser> file(fopen(path, "r"));
    // This comes before the module name is judged, so a file that cannot be opened throws even for
    // a name that would give -2.
    if (!file)
        throw svrServiceError("Could not open module configuration file %s. Reason: %s", path, strerror(errno));
    const char* (*classify)(const char*) = nullptr;
    if (same(config->getName(), "vmr"))
        classify = vmr_assertOptionForKnownSection;
    else if (same(config->getName(), "h2x"))
        classify = h2x_assertOptionForKnownSection;
    else
        return -2;
    char line[2048];
    int number = 0;
    while (readChunk(file.get(), line)) {
        line[strcspn(line, "\r\n")] = '\0';
        ++number;
        SVR_DEBUG(nullptr, "Line " << number << ":>" << shownLine(line) << "<");
        if (line[0] == '\0')
            continue;
        // A colon wins over an earlier equals sign: settings_A=b:c names settings_A=b.
        char* separator = strchr(line, ':');
        if (separator == nullptr || separator == line) {
            separator = strchr(line, '=');
            if (separator == nullptr || separator == line)
                continue;
        }
        *separator = '\0';
        // The separator is now a zero, so line ends after the name while the value still starts at
        // separator + 1.
        const char* optionName = line;
        // If the answer for settings_A is settings, 8 + 1 characters are skipped and the key is A.
        const char* section = classify(optionName);
        // The option is what follows the section prefix and its underscore.
        const char* key = section != nullptr ? optionName + strlen(section) + 1 : optionName;
        std::string value = trailingTrimmed(separator + 1);
        // The first line the store does not take ends the file; what follows
        // is not read, and the log says where it stopped.
        if (section == nullptr || config->setOption(section, key, value.c_str()) != 0) {
            SVR_WARN(nullptr, "Module configuration file " << path << ": line " << number << " (" << optionName
                                                           << ") has no known section; the lines from it on are ignored");
            break;
        }
    }
    SVR_DEBUG(nullptr, "Loading module configuration file (" << path << ") done");
    // Also the answer when reading stopped early; the options stored before that line stay in
    // place.
    return 0;
}
