#include "Request.h"

#include "Config.h"
#include "Exception.h"
#include "ServiceSettings.h"
#include "svrPropertyList.h"
#include "svrGlobals.h"
#include "zorIni.h"
#include "zorString.h"
#include "velmora.h"
#include "zorUtils.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {
bool same(const char* a, const char* b) { return zorString::compare(a, b, true); }

char* copyText(const char* text) { return text != nullptr ? zorString::extractString(text, 0) : nullptr; }

// Replaces an owned secret, wiping the old characters before they are freed.
void replaceSecret(char*& member, const char* value)
{
    char* copy = copyText(value);
    if (member != nullptr) {
        memset(member, 0, strlen(member));
        delete[] member;
    }
    member = copy;
}

void replaceText(char*& member, const char* value)
{
    char* copy = copyText(value);
    delete[] member;
    member = copy;
}
} // namespace

#define REQ_DEBUG(expr) SVR_DEBUG("request", expr)

Request::Request() = default;

Request::~Request() { delete[] scriptName; }

void Request::setResponseFormat(const char* value)
{
    if (same(value, "html"))
        responseFormat = FORMAT_HTML;
    else if (same(value, "json"))
        responseFormat = FORMAT_JSON;
    else
        responseFormat = FORMAT_UNSET;
}

void Request::setScriptName(const char* value) { replaceText(scriptName, value); }

void Request::invalid(const char* reason) const
{
    throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_REQUEST, true, requestNumber, reason);
}

void Request::refuseCutField(const char* kind) const
{
    if (fieldCut)
        invalid(("Invalid " + (cutField.empty() ? std::string("field") : cutField) + " parameter on " + kind +
                 " request: the value holds a NUL byte")
                    .c_str());
}

// ---- Usage ----

void UsageRequest::logParameters() const
{
    REQ_DEBUG("Request Parameters:");
    REQ_DEBUG("Type:>Usage<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
}

bool UsageRequest::validate()
{
    REQ_DEBUG("Validating Usage request");
    refuseCutField("usage");
    REQ_DEBUG("Validating Usage request done");
    return true;
}

// ---- Version ----

int VersionRequest::setOption(const char* name, const char* value)
{
    if (name == nullptr || *name == '\0' || value == nullptr || *value == '\0')
        return -1;
    char lower[256];
    if (strlen(name) >= sizeof(lower))
        return -1; // no version parameter is that long
    svrCopy(lower, sizeof(lower), name);
    zorString::lowerCase(lower);
    bool on = same(value, "on");
    if (strcmp(lower, "version_all") == 0) {
        version = versionAll = on;
        return 0;
    }
    if (strcmp(lower, "version") == 0) {
        version = on;
        return 0;
    }
    if (on && strcmp(lower, "vmr_all") == 0) {
        modulesAll = MODULE_VMR;
        return 0;
    }
    if (on && strcmp(lower, "vmr") == 0) {
        modules |= MODULE_VMR;
        return 0;
    }
    if (on && strcmp(lower, "h2x_all") == 0) {
        modulesAll = MODULE_H2X;
        return 0;
    }
    if (on && strcmp(lower, "h2x") == 0) {
        modules |= MODULE_H2X;
        return 0;
    }
    return -1;
}

bool VersionRequest::isModuleRequested(const char* module) const
{
    int bit = 0;
    if (same(module, "vmr"))
        bit = MODULE_VMR;
    else if (same(module, "h2x"))
        bit = MODULE_H2X;
    return bit != 0 && ((modules & bit) != 0 || (modulesAll & bit) != 0);
}

bool VersionRequest::validate()
{
    REQ_DEBUG("Validating Version request");
    refuseCutField("version");
    if (!versionAll && modules == 0 && modulesAll == 0)
        version = true;
    if (!version && modules == 0 && modulesAll == 0)
        invalid("Neither server version nor modules version requested.");
    REQ_DEBUG("Validating Version request done");
    return true;
}

void VersionRequest::logParameters() const
{
    REQ_DEBUG("Version Request Parameters");
    REQ_DEBUG("Type:>Version<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
    if (versionAll)
        REQ_DEBUG("Version:>All<");
    else if (version)
        REQ_DEBUG("Version:>On<");
    int bits = modulesAll != 0 ? modulesAll : modules;
    if (bits != 0) {
        REQ_DEBUG((modulesAll != 0 ? "ModuleVersion:>All<" : "ModuleVersion:>On<"));
        if (bits == (MODULE_VMR | MODULE_H2X))
            REQ_DEBUG("Modules:>vmr,h2x<");
        else if (bits == MODULE_VMR)
            REQ_DEBUG("Modules:>vmr<");
        else
            REQ_DEBUG("Modules:>h2x<");
    }
}

// ---- Transform ----

TransformRequest::~TransformRequest()
{
    delete[] jobId;
    delete[] inputURLs;
    delete inputBuffer;
    delete[] outputFormat;
    delete[] outputFilePath;
    delete[] statusCallback;
    delete[] jobClaim;
    delete vmrConfig;
    delete h2xConfig;
}

void TransformRequest::setJobId(const char* value) { replaceText(jobId, value); }

const std::string& TransformRequest::getOutputName() const
{
    if (outputName.empty())
        outputName = svrOutputName(getRequestNumber());
    return outputName;
}

void TransformRequest::setInputURLs(const char* value) { replaceText(inputURLs, value); }
void TransformRequest::setOutputFormat(const char* value) { replaceText(outputFormat, value); }
void TransformRequest::setOutputFilePath(const char* value) { replaceText(outputFilePath, value); }
void TransformRequest::setStatusCallback(const char* value) { replaceText(statusCallback, value); }

void TransformRequest::setJobClaim(const char* value) { replaceText(jobClaim, value); }

void TransformRequest::setInputBuffer(unsigned char* data, unsigned long length, const char* name,
                                      const char* fileName, const char* dataType)
{
    if (data == nullptr || length == 0)
        return;
    svrBuffer* buffer = new svrBuffer();
    buffer->set(data, length, name, fileName, dataType);
    delete inputBuffer;
    inputBuffer = buffer;
}

void TransformRequest::setOutputMode(const char* value)
{
    if (same(value, "buffer"))
        outputMode = OUTPUT_BUFFER;
    else if (same(value, "file"))
        outputMode = OUTPUT_FILE;
    else if (same(value, "url"))
        outputMode = OUTPUT_URL;
    else
        outputMode = OUTPUT_UNSET;
}

void TransformRequest::createVMRModuleConfig()
{
    delete vmrConfig;
    vmrConfig = nullptr;
    vmrConfig = new ModuleConfig("vmr", iVMRConfigSectionsCount, parrVMRConfigSections);
}

void TransformRequest::createH2XModuleConfig()
{
    delete h2xConfig;
    h2xConfig = nullptr;
    h2xConfig = new ModuleConfig("h2x", iH2XConfigSectionsCount, parrH2XConfigSections);
}

void TransformRequest::setVMRModuleConfig(ModuleConfig* config)
{
    if (config == nullptr || config == vmrConfig)
        return;
    delete vmrConfig;
    vmrConfig = config;
}

void TransformRequest::setH2XModuleConfig(ModuleConfig* config)
{
    if (config == nullptr || config == h2xConfig)
        return;
    delete h2xConfig;
    h2xConfig = config;
}

void TransformRequest::setModuleOption(const char* module, const char* section, const char* key, const char* value)
{
    if (module == nullptr || section == nullptr || key == nullptr || value == nullptr)
        return;
    if (same(module, "vmr")) {
        if (vmrConfig == nullptr)
            createVMRModuleConfig();
        vmrConfig->setOption(section, key, value);
    } else if (same(module, "h2x")) {
        if (h2xConfig == nullptr)
            createH2XModuleConfig();
        h2xConfig->setOption(section, key, value);
    } else {
        SVR_INFO("request", svrFormat("Invalid %s module to set option %s=%s on section %s", module, key,
                                      svrShownValue(key, value).c_str(), section));
    }
}

const char* TransformRequest::getModuleOption(const char* module, const char* section, const char* key) const
{
    if (module == nullptr || section == nullptr || key == nullptr)
        return nullptr;
    ModuleConfig* config = same(module, "vmr") ? vmrConfig : same(module, "h2x") ? h2xConfig : nullptr;
    return config != nullptr ? config->getOption(section, key) : nullptr;
}

// ---- Files and names a request gives ----

namespace {
// How the library uses the value of an option that names something of the server.
enum OptionUse {
    USE_CODE,        // code or configuration of the service: never from a request
    USE_READ_FILE,   // a file read
    USE_READ_FOLDER, // a folder read
    USE_READ_FOLDERS, // a comma-separated list of folders read
    USE_WRITE_FOLDER, // a folder written
    USE_NAME_PATTERN, // the output file-name pattern
    USE_EXTENSION,    // the output file extension
    USE_OUTPUT_FORMAT, // the output format
    USE_LIMIT          // a limit that guards the machine: the server's alone
};

struct PathOption {
    const char* key;
    OptionUse use;
};

const PathOption kPathOptions[] = {
    {"ScriptProcedure", USE_CODE},
    {"ScriptWriter", USE_CODE},
    {"IniFilePath", USE_CODE},
    {"IniPath", USE_CODE},
    {"IniFilename", USE_CODE},
    {"PDFParserConfFile", USE_CODE},
    // Its bracketed list names files to embed in the output.
    {"Attachments", USE_CODE},
    {"MappingDefFilename", USE_READ_FILE},
    {"ResourceGroupFilename", USE_READ_FILE},
    {"DocumentIndexFilename", USE_READ_FILE},
    {"FormdefFilename", USE_READ_FILE},
    {"PagedefFilename", USE_READ_FILE},
    {"PDFAExtSchemaDefFile", USE_READ_FILE},
    {"SignCertificateFile", USE_READ_FILE},
    {"ResPath", USE_READ_FOLDER},
    {"CpPath", USE_READ_FOLDER},
    {"ExtFontPath", USE_READ_FOLDER},
    {"ZFMFontPath", USE_READ_FOLDER},
    {"AFPFontPath", USE_READ_FOLDERS},
    {"OverlayPath", USE_READ_FOLDERS},
    {"PageSegmentPath", USE_READ_FOLDERS},
    {"FormDefPath", USE_READ_FOLDERS},
    {"PageDefPath", USE_READ_FOLDERS},
    {"ObjectContainerPath", USE_READ_FOLDERS},
    {"OutputFilePath", USE_WRITE_FOLDER},
    {"LogPath", USE_WRITE_FOLDER},
    {"IndexPath", USE_WRITE_FOLDER},
    {"TempPath", USE_WRITE_FOLDER},
    {"FilenamePattern", USE_NAME_PATTERN},
    {"CustomFileExtension", USE_EXTENSION},
    {"OutputFormat", USE_OUTPUT_FORMAT},
    // The limits of a conversion's time and memory guard every other
    // request of the process: a request may lift none of them, nor lower
    // them (its own number would make them its own).
    {"PDFInputPageOperations", USE_LIMIT},
    {"PDFInputPageSeconds", USE_LIMIT},
    {"PDFInputDocumentOperations", USE_LIMIT},
    {"PDFInputDocumentSeconds", USE_LIMIT},
    {"ConversionMemoryMB", USE_LIMIT},
    {"ImageMaxCacheSize", USE_LIMIT},
};

const char* const kOutputFormats[] = {"AFP", "ASCII", "GIF",  "HTML", "JPEG", "JPG",  "PDF",
                                      "PNG", "TIFF",  "TIF",  "XML",  "PDFA", "PCX",  "PDFUA"};

// Extensions of scripts and configuration files, which no output may carry.
const char* const kRefusedExtensions[] = {"pm", "pl", "prop", "ini", "conf"};

const char* const kOutsideFolders = "not in a folder the service allows";
const char* const kNotUTF8 = "the value holds bytes that are not UTF-8";

// Each entry of a comma-separated list, as the library splits it.
template <typename Check> bool everyEntry(const char* list, Check check)
{
    _vmr_NameElement* names = nullptr;
    try {
        names = zorUtils::getFilenameList(list);
    } catch (...) {
        return false;
    }
    bool all = names != nullptr;
    for (_vmr_NameElement* node = names; all && node != nullptr; node = node->next)
        all = node->name != nullptr && check(node->name);
    zorUtils::deleteFilenameList(names);
    return all;
}

// The value without one pair of surrounding double quotes and blanks.
std::string bare(const char* value)
{
    std::string text(value != nullptr ? value : "");
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}
} // namespace

bool TransformRequest::isKnownOutputFormat(const char* name)
{
    std::string format = bare(name);
    for (const char* known : kOutputFormats) {
        if (strcasecmp(format.c_str(), known) == 0)
            return true;
    }
    return false;
}

std::string TransformRequest::libraryValue(const char* value) { return zorIni::takenValue(value); }

bool TransformRequest::hasControlCharacter(const char* text)
{
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        if (iscntrl(static_cast<unsigned char>(*c)))
            return true;
    }
    return false;
}

namespace {
// Why a file-name pattern cannot name the run's files, judged by the
// library's own option model; null when it can.
const char* refusedPattern(const char* pattern)
{
    static char why[256];
    if (!zorIni::isFilenamePatternSafe(pattern, why, sizeof why))
        return why;
    std::unique_ptr<zorIni> ini(new zorIni());
    ini->setFilenamePattern(pattern);
    char* built = ini->buildFilename(1, 1, "P", "S");
    std::string name = built != nullptr ? built : "";
    bool none = built == nullptr;
    free(built);
    if (none || name.empty())
        return "the pattern gives no file name";
    // A time stamp (%D, %x) may put a folder step into every name.
    if (name.find_first_of("/\\") != std::string::npos)
        return "a file name may not name a folder";
    return nullptr;
}
} // namespace

const char* TransformRequest::refusedClientOption(const char* key, const char* rawValue)
{
    if (key == nullptr || rawValue == nullptr)
        return nullptr;
    for (const PathOption& option : kPathOptions) {
        if (strcasecmp(key, option.key) != 0)
            continue;
        // The library trims white space from both ends of a value: a line
        // feed, tab or form feed after a folder would move it after it was
        // judged. Such values are refused, the rest judged as taken.
        if (hasControlCharacter(rawValue))
            return "the value holds a control character";
        if (!svrIsUTF8(rawValue))
            return kNotUTF8;
        const std::string taken = libraryValue(rawValue);
        const char* value = taken.c_str();
        switch (option.use) {
        case USE_CODE:
            return "names code or configuration of the service";
        case USE_READ_FILE:
            // A plain name is looked up where the service's settings say.
            if (strpbrk(value, "/\\") == nullptr)
                return nullptr;
            return srvSettings.isReadableFile(value) ? nullptr : kOutsideFolders;
        case USE_READ_FOLDER:
            return srvSettings.isReadableFolder(value) ? nullptr : kOutsideFolders;
        case USE_READ_FOLDERS:
            return everyEntry(value, [](const char* f) { return srvSettings.isReadableFolder(f); }) ? nullptr
                                                                                                     : kOutsideFolders;
        case USE_WRITE_FOLDER:
            return srvSettings.isWritableFolder(value) ? nullptr : kOutsideFolders;
        case USE_NAME_PATTERN:
            return strpbrk(value, "/\\") == nullptr ? refusedPattern(value) : "a file name may not name a folder";
        case USE_EXTENSION: {
            std::string extension = bare(value);
            if (extension.empty() || extension.find_first_of("/\\.") != std::string::npos)
                return "not a file name extension";
            for (const char* refused : kRefusedExtensions) {
                if (strcasecmp(extension.c_str(), refused) == 0)
                    return "the extension of a script or configuration file";
            }
            return nullptr;
        }
        case USE_OUTPUT_FORMAT:
            return isKnownOutputFormat(value) ? nullptr : "unknown output format";
        case USE_LIMIT:
            return "a limit of the server, which only its own settings set";
        }
    }
    return nullptr;
}

void TransformRequest::noteClientOption(const char* parameter, const char* key, const char* value)
{
    if (parameter == nullptr || key == nullptr || value == nullptr)
        return;
    clientOptions.push_back({parameter, key, value});
}

bool TransformRequest::cachesUpload() const
{
    // HTML pages are always converted from a file, and the library reads an
    // upload from its file for file output.
    const char* input = getModuleOption("vmr", "settings", "InputFormat");
    if (input != nullptr && same(bare(input).c_str(), "html"))
        return true;
    return outputMode == OUTPUT_FILE;
}

void TransformRequest::validateFiles()
{
    auto refuse = [this](const std::string& parameter, const std::string& why) {
        invalid(("Invalid " + parameter + " parameter on transform request: " + why).c_str());
    };
    // Values that name files, folders, formats and addresses: a control
    // character has no place in any of them, and the library would trim it
    // from the ends after the service judged the value.
    struct {
        const char* parameter;
        const char* value;
    } const named[] = {{"inputurls", inputURLs},
                       {"outputfilepath", outputFilePath},
                       {"outputformat", outputFormat},
                       {"statuscallback", statusCallback}};
    for (const auto& n : named) {
        if (hasControlCharacter(n.value))
            refuse(n.parameter, "the value holds a control character");
        // A name that is no UTF-8 could not be shown in an answer as it is
        // on disk: refused, so that every name an answer gives is exact.
        if (!svrIsUTF8(n.value))
            refuse(n.parameter, kNotUTF8);
    }
    // What the library takes: blanks trimmed, and the format's own name.
    if (outputFilePath != nullptr)
        setOutputFilePath(libraryValue(outputFilePath).c_str());
    if (outputFormat != nullptr)
        setOutputFormat(bare(libraryValue(outputFormat).c_str()).c_str());
    if (inputURLs != nullptr && *inputURLs != '\0') {
        if (strcasestr(inputURLs, "file://") != nullptr)
            refuse("inputurls", "file addresses are not taken");
        // Addresses of the web, and server files only from the folders the
        // service lists: an entry without a scheme is read as a file by the
        // HTML converter even among addresses.
        if (!everyEntry(inputURLs, [](const char* name) {
                if (strstr(name, "://") == nullptr)
                    return srvSettings.isReadableFile(name);
                for (const char* scheme : {"http://", "https://", "ftp://", "tftp://"}) {
                    if (strncasecmp(name, scheme, strlen(scheme)) == 0)
                        return true;
                }
                return false;
            }))
            refuse("inputurls", kOutsideFolders);
    }
    if (inputBuffer != nullptr && cachesUpload()) {
        // The upload is cached under its file name: a name that is not a
        // plain file name, or that could not stand as one path in a list,
        // is refused.
        const char* name = inputBuffer->fileName != nullptr ? inputBuffer->fileName : "";
        bool plain = !unsafeUploadName && strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
        for (const char* c = name; plain && *c != '\0'; ++c)
            plain = !iscntrl(static_cast<unsigned char>(*c)) && strchr("/\\,\"'", *c) == nullptr;
        if (!plain)
            refuse("inputbuffer", "the file name may hold no folder, comma, quote or control character");
        if (!svrIsUTF8(name))
            refuse("inputbuffer", "the file name holds bytes that are not UTF-8");
    }
    if (outputFormat != nullptr && !isKnownOutputFormat(outputFormat)) {
        const char* input = getModuleOption("vmr", "settings", "InputFormat");
        // The HTML module writes SVG itself.
        if (!(same(bare(outputFormat).c_str(), "svg") && input != nullptr && same(bare(input).c_str(), "html")))
            refuse("outputformat", std::string("unknown output format (") + outputFormat + ")");
    }
    for (const ClientOption& option : clientOptions) {
        const char* why = refusedClientOption(option.key.c_str(), option.value.c_str());
        if (why != nullptr)
            refuse(option.parameter, why);
    }
    validateOutputFolder();
}

void TransformRequest::validateOutputFolder()
{
    // The folder the library would write into: outputfilepath, else the
    // last OutputFilePath among the library options (the request's own or
    // the module file's), else, for file output, the configured one.
    std::string parameter = "outputfilepath";
    std::string folder = outputFilePath != nullptr ? outputFilePath : "";
    if (folder.empty()) {
        svrPropertyList* settings = vmrConfig != nullptr ? vmrConfig->getSection("settings") : nullptr;
        for (size_t i = 0; settings != nullptr && i < settings->size(); ++i) {
            const svrProperty& entry = settings->at(i);
            if (entry.name != nullptr && entry.value != nullptr && strcasecmp(entry.name, "OutputFilePath") == 0) {
                folder = libraryValue(entry.value);
                parameter = "OutputFilePath";
            }
        }
    }
    if (folder.empty() && outputMode == OUTPUT_FILE) {
        // Never the working folder or the program's: without a folder of the
        // request's, file output goes to the first configured output folder.
        folder = srvSettings.defaultOutputFolder();
        if (folder.empty()) {
            invalid("Invalid outputfilepath parameter on transform request: file output needs outputfilepath, or an "
                    "OutputFolder in ./vmrserver.prop");
        }
        parameter = "outputfilepath (the first OutputFolder of ./vmrserver.prop)";
    }
    if (folder.empty())
        return;
    if (!srvSettings.isWritableFolder(folder.c_str()))
        invalid(("Invalid " + parameter + " parameter on transform request: " + kOutsideFolders).c_str());
    // Every writer of the run (the library, the HTML converter) takes this one.
    setOutputFilePath(folder.c_str());
}

bool TransformRequest::validate()
{
    REQ_DEBUG("Validating Transform request");
    refuseCutField(getProcessingMode() == ASYNCHRONOUS ? "asynchronous transform" : "transform");
    bool buffer = inputBuffer != nullptr;
    bool urls = inputURLs != nullptr && *inputURLs != '\0';
    if (!buffer && !urls)
        invalid("None of the inputs (Buffer, URL) were specified on transform request");
    if (buffer && urls)
        invalid("Not both inputs (Buffer, URL) can be specified on transform request");
    if (inputUploadCount > 1)
        invalid(svrFormat("Invalid inputbuffer parameter on transform request: one upload per request (%d sent)",
                          inputUploadCount)
                    .c_str());
    if (getProcessingMode() == ASYNCHRONOUS && (jobId == nullptr || *jobId == '\0'))
        invalid("Missing or empty JobId parameter on asynchronous transform request");
    if (getProcessingMode() == ASYNCHRONOUS) {
        // The job id names the job's files, and a job that still runs keeps
        // its id; values go into the job file's lines unescaped, so none may
        // break a line.
        if (!GetStatusRequest::isSafeJobId(jobId))
            invalid("Invalid JobId parameter on asynchronous transform request");
        // A job id names one job: a running or a finished one keeps it, so
        // that its status is never mixed with another's.
        if (isJobIdInUse(jobId) && !isJobIdClaimedBy(jobId, jobClaim))
            invalid("Invalid JobId parameter on asynchronous transform request: the job id is in use");
        if (inputURLs != nullptr && strpbrk(inputURLs, "\r\n") != nullptr)
            invalid("Invalid InputURLs parameter on asynchronous transform request");
    }
    if (outputMode == OUTPUT_UNSET)
        outputMode = getProcessingMode() == ASYNCHRONOUS ? OUTPUT_FILE : OUTPUT_BUFFER;
    else if (outputMode == OUTPUT_URL)
        invalid("Unsupported Output mode (URL) parameter on transform request");
    // HTML output is a set of files a script writes: an answer in memory
    // would hold none of it.
    if (outputMode == OUTPUT_BUFFER && outputFormat != nullptr && same(bare(outputFormat).c_str(), "html"))
        invalid("Invalid outputformat parameter on transform request: html is written to files only "
                "(outputmode=file)");
    if (buffer)
        inputMode = INPUT_BUFFER;
    else if (zorString::subString(inputURLs, "file://", false) != nullptr ||
             zorString::subString(inputURLs, "http://", false) != nullptr ||
             zorString::subString(inputURLs, "ftp://", false) != nullptr ||
             zorString::subString(inputURLs, "tftp://", false) != nullptr)
        inputMode = INPUT_URLS;
    else
        inputMode = INPUT_FILES;
    if (statusCallback != nullptr && strncmp(statusCallback, "http://", 7) != 0) {
        std::string reason = std::string("Unsupported protocol in status callback URL (") + statusCallback +
                             "). Only http protocol is supported.";
        invalid(reason.c_str());
    }
    validateFiles();
    REQ_DEBUG("Validating Transform request done");
    return true;
}

void TransformRequest::logParameters() const
{
    REQ_DEBUG("Transform Request Parameters");
    if (getProcessingMode() == ASYNCHRONOUS) {
        REQ_DEBUG("Type:>Asynchronous Transform<");
        REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
        REQ_DEBUG("JobId:>" << svrOrNull(jobId) << "<");
    } else {
        REQ_DEBUG("Type:>Synchronous Transform<");
        REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
    }
    if (inputURLs != nullptr)
        REQ_DEBUG("InputURLs:>" << inputURLs << "<");
    if (inputBuffer != nullptr && inputBuffer->data != nullptr && inputBuffer->length != 0) {
        std::string line = "InputBuffer: Length=>" + std::to_string(inputBuffer->length) + "<";
        const char* fields[] = {inputBuffer->name, inputBuffer->fileName, inputBuffer->dataType};
        const char* labels[] = {" Name=>", " Filename=>", " DataType=>"};
        for (int i = 0; i < 3 && fields[i] != nullptr; ++i)
            line += std::string(labels[i]) + fields[i] + "<";
        REQ_DEBUG(line);
    }
    static const char* const modes[] = {"Unknown", "Buffer", "File", "URL"};
    REQ_DEBUG("OutputMode:>" << modes[outputMode >= 1 && outputMode <= 3 ? outputMode : 0] << "<");
    if (outputFilePath != nullptr)
        REQ_DEBUG("OutputFilePath:>" << outputFilePath << "<");
    if (outputFormat != nullptr)
        REQ_DEBUG("OutputFormat:>" << outputFormat << "<");
    if (statusCallback != nullptr)
        REQ_DEBUG("StatusCallback:>" << statusCallback << "<");
    if (vmrConfig != nullptr)
        vmrConfig->log();
    if (h2xConfig != nullptr)
        h2xConfig->log();
}

// ---- GetStatus ----

GetStatusRequest::~GetStatusRequest() { delete[] jobId; }

void GetStatusRequest::setJobId(const char* value) { replaceText(jobId, value); }

bool TransformRequest::isJobIdInUse(const char* id)
{
    for (const char* state : {"working", "done", "error"}) {
        if (zorUtils::isFile(svrFormat("%s%s_%s", sServiceDir, id, state).c_str()))
            return true;
    }
    return false;
}

bool TransformRequest::isJobIdClaimedBy(const char* id, const char* token)
{
    if (id == nullptr || token == nullptr || strlen(token) != 32)
        return false;
    const std::string claim = svrFormat("%s%s_claim", sServiceDir, id);
    int fd = open(claim.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    char held[33] = {0};
    ssize_t n = read(fd, held, 32);
    close(fd);
    return n == 32 && strcmp(held, token) == 0;
}

bool GetStatusRequest::isSafeJobId(const char* id)
{
    if (id == nullptr || id[0] == '\0' || id[0] == '.')
        return false;
    size_t n = 0;
    for (; id[n] != '\0'; ++n) {
        unsigned char c = static_cast<unsigned char>(id[n]);
        if (n >= 64 || !(isalnum(c) || c == '.' || c == '_' || c == '-'))
            return false;
    }
    return true;
}

bool GetStatusRequest::validate()
{
    REQ_DEBUG("Validating GetStatus request");
    refuseCutField("GetStatus");
    if (jobId == nullptr || *jobId == '\0')
        invalid("Missing or empty JobId parameter on GetStatus request");
    // Surrounding blanks are not part of the id; what remains names a file.
    zorString::stripSpaces(jobId);
    if (!isSafeJobId(jobId))
        invalid("Invalid JobId parameter on GetStatus request");
    REQ_DEBUG("Validating GetStatus request done");
    return true;
}

void GetStatusRequest::logParameters() const
{
    REQ_DEBUG("Get Status Request Parameters");
    REQ_DEBUG("Type:>GetStatus<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
    REQ_DEBUG("JobId:>" << svrOrNull(jobId) << "<");
}

// ---- EncryptPassword ----

EncryptPasswordRequest::~EncryptPasswordRequest() { replaceSecret(password, nullptr); }

void EncryptPasswordRequest::setPassword(const char* value) { replaceSecret(password, value); }

bool EncryptPasswordRequest::validate()
{
    REQ_DEBUG("Validating EncryptPassword request");
    refuseCutField("EncryptPassword");
    if (password == nullptr || *password == '\0')
        invalid("Missing or empty password parameter on EncryptPassword request");
    REQ_DEBUG("Validating EncryptPassword request done");
    return true;
}

void EncryptPasswordRequest::logParameters() const
{
    REQ_DEBUG("Request Parameters:");
    REQ_DEBUG("Type:>EncryptPassword<");
    REQ_DEBUG("Service Path:>" << svrOrNull(getScriptName()) << "<");
    // The password itself is never logged.
    REQ_DEBUG("Password is " << (password != nullptr ? "valid" : "null"));
}
