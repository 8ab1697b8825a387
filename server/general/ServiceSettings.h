// The service's own settings, read once when the process starts from its
// working folder and never from a file that a request can write:
//
// - "./vmrserver.prop" (name:value lines): the folders requests may name,
//   "InputFolder" for files and folders read and "OutputFolder" for folders
//   written (each line names one folder; none by default, so a request can
//   name no file of the server; the first output folder takes file output
//   that names no folder), "ClientLogOptions: on" to honour the request
//   options server_log, server_log_level and server_dump_request,
//   "AllowedHost" lines naming hosts of the service's own network that
//   input addresses, HTML pages and status callbacks may reach, "ScriptFolder"
//   for the scripts a request's mode or format selects (the program's folder
//   by default) and "RepostAddress", the address at which the service takes
//   the asynchronous transforms it re-posts to itself.
// - "./mod_vmr.prop" and "./mod_h2x.prop": the module options every
//   transform request starts from.
//
// Paths a request names are resolved (symbolic links, "." and "..") without
// creating anything and must lie under a listed folder; the working folder,
// the program's folder, the files directly in them and the service directory
// are never taken, whatever the lists say.
#ifndef SVR_SERVICESETTINGS_H
#define SVR_SERVICESETTINGS_H

#include <memory>
#include <string>
#include <vector>

class ModuleConfig;
struct sockaddr;

class ServiceSettings {
public:
    ServiceSettings();
    ~ServiceSettings();
    ServiceSettings(const ServiceSettings&) = delete;
    ServiceSettings& operator=(const ServiceSettings&) = delete;

    // Reads the three files of the working folder, replacing what was read
    // before; a file that is missing leaves its part empty. The program path
    // (argv[0]; null for the running executable) names the program's folder.
    void load(const char* programPath);
    // Forgets everything: no folders, no module options, no client logging.
    void clear();

    bool allowsClientLogOptions() const { return clientLogOptions; }
    const std::vector<std::string>& inputFolders() const { return inputs; }
    const std::vector<std::string>& outputFolders() const { return outputs; }
    // Where file output goes when a request names no folder: the first
    // output folder; empty when none is listed.
    std::string defaultOutputFolder() const { return outputs.empty() ? std::string() : outputs.front(); }
    // The folder of the scripts a run's mode or format selects, with its
    // closing slash.
    const std::string& scriptFolder() const { return scripts; }
    // A script's path: a name without folder is taken in the script folder,
    // none gives the default name there; a path from the root stays.
    std::string scriptPath(const char* name, const char* defaultName) const;
    // The address the asynchronous transforms are re-posted to; empty when
    // the settings give none.
    const std::string& repostAddress() const { return repost; }
    // The folder of the library's log and error files (below the service
    // directory), with its closing slash.
    std::string libraryLogFolder() const;
    // Keeps the newest error records (error_*.txt) of the library's log
    // folder, at most the setting VMRSERVER_MAX_ERROR_FILES (default 100),
    // and removes the older ones; answers how many it removed.
    int pruneErrorRecords() const;
    // Keeps the newest records of ended asynchronous jobs (<jobid>_done,
    // <jobid>_error) of the service directory, at most the setting
    // VMRSERVER_MAX_JOB_FILES (default 100), and removes the older ones;
    // answers how many it removed. getStatus of a removed job finds nothing.
    int pruneJobRecords() const;
    // Whether the service may open a connection to the address (of a host
    // named host, when known): any address outside the service's own
    // network, and those of the hosts "AllowedHost" names.
    bool mayConnect(const struct sockaddr* address, const char* host) const;

    // Copies of the module options read at start for one request (the
    // caller owns them); null when the module file was absent. Throws the
    // module file's read failure, when it had one, as a modifiable text.
    ModuleConfig* copyVMRConfig() const;
    ModuleConfig* copyH2XConfig() const;

    // A file a request names for reading: true when it exists and lies under
    // an input folder outside the protected folders.
    bool isReadableFile(const char* path) const;
    // A folder a request names for reading (resource and font folders).
    bool isReadableFolder(const char* path) const;
    // A folder a request names for writing: its existing part resolved, the
    // rest free of "." and ".." steps, under an output folder and outside
    // the protected folders. It need not exist yet.
    bool isWritableFolder(const char* path) const;

private:
    bool underAny(const std::string& resolved, const std::vector<std::string>& roots) const;
    bool isProtected(const std::string& resolved, bool folder) const;

    void takeScriptFolder(const std::string& value);
    void takeAllowedHost(const std::string& value);

    bool clientLogOptions = false;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<std::string> allowedNames;
    std::vector<std::string> allowedAddresses;
    std::string programFolder;
    std::string scripts;
    std::string scriptSetting;
    std::string repost;
    std::unique_ptr<ModuleConfig> vmr;
    std::unique_ptr<ModuleConfig> h2x;
    std::string vmrFailure;
    std::string h2xFailure;
};

extern ServiceSettings srvSettings;

// The real path of an existing file or folder; empty when it cannot be resolved.
std::string svrRealPath(const char* path);
// True when path equals root or lies below it (both resolved, no closing
// slash), compared by whole path steps: /x/outside is not below /x/out.
bool svrIsUnder(const std::string& path, const std::string& root);

// True for an address of the machine's or a private network's own: the
// addresses of every interface of the machine (svrIsOwnAddress), the
// unspecified, loopback, link-local, private (RFC 1918, unique local,
// shared address space), multicast and reserved ranges, IPv4 mapped or
// translated into IPv6 alike.
bool svrIsInternalAddress(const struct sockaddr* address);
// True for an address one of the machine's interfaces holds now (IPv4 and
// IPv6, an IPv4 address carried in IPv6 alike), and when the interfaces
// cannot be read.
bool svrIsOwnAddress(const struct sockaddr* address);
// Why a connection to such an address is refused: the same text whatever
// listens there.
extern const char* const SVR_REFUSED_ADDRESS_TEXT;
// The address as text without port ("127.0.0.1", "::1").
std::string svrAddressText(const struct sockaddr* address);

// True for a file inside one of the requests' own cache folders (a
// "vmrupload_" folder of the temporary folder): the only files the service
// deletes for a request.
bool svrIsRequestCacheFile(const char* path);

#endif
