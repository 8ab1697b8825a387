// Server options of the request in hand (Config), module options by section
// (ModuleConfig) and the readers of the name:value and module files
// (ConfigUtils).
#ifndef SVR_CONFIG_H
#define SVR_CONFIG_H

class svrPropertyList;

class Config {
public:
    enum Option { SERVER_LOG = 1, SERVER_LOG_LEVEL = 2, SERVER_DUMP_REQUEST = 3 };

    Config() = default;

    // 0 taken, -1 empty or missing name or value, -2 not a server option.
    // Names and values compare without regard to letter case; an unknown
    // level word keeps the level and still answers 0.
    int set(const char* name, const char* value);
    static bool isOption(const char* name);

    bool getBool(int id) const;
    long long getLong(int id) const;
    int getInt(int) const { return -1; }
    double getDouble(int) const { return -1.0; }
    const char* getString(int) const { return nullptr; }

private:
    bool serverLog = false;
    long long serverLogLevel = 20000;
    bool serverDumpRequest = false;
};

class ModuleConfig {
public:
    ModuleConfig(const char* moduleName, int sectionCount, const char* const* sectionNames);
    ~ModuleConfig();
    ModuleConfig(const ModuleConfig&) = delete;
    ModuleConfig& operator=(const ModuleConfig&) = delete;

    const char* getName() const { return name; }
    void setName(const char* value);
    // -1 missing argument, -2 no such section, else svrPropertyList::add's result.
    int setOption(const char* section, const char* option, const char* value);
    svrPropertyList* getSection(const char* section) const;
    const char* getOption(const char* section, const char* option) const;
    int load(const char* path);
    void log() const;

    int getSectionCount() const { return count; }
    const char* getSectionName(int i) const { return sectionNames[i]; }

private:
    char* name = nullptr;
    int count = 0;
    char** sectionNames = nullptr;
    svrPropertyList** sectionOptions = nullptr;
};

extern const char* const parrVMRConfigSections[];
extern const int iVMRConfigSectionsCount;
extern const char* const parrH2XConfigSections[];
extern const int iH2XConfigSectionsCount;

class ConfigUtils {
public:
    // The pairs of a name:value file in file order (caller deletes); null
    // for a null path; throws sServiceError when the file cannot be opened.
    svrPropertyList* load(const char* path);
    // 0 read, -1 missing argument, -2 unknown module; throws sServiceError
    // when the file cannot be opened.
    int loadModuleConfig(ModuleConfig* config, const char* path);
};

#endif
