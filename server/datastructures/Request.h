// The parsed form of one request. The parser makes it, the service process
// validates it and hands it to a handler, and deletes it once answered.
#ifndef SVR_REQUEST_H
#define SVR_REQUEST_H

#include <sys/timeb.h>
#include <string>
#include <vector>

class ModuleConfig;
struct svrBuffer;

class Request {
public:
    enum Type { USAGE = 1, VERSION = 2, TRANSFORM = 3, GET_STATUS = 5, ENCRYPT_PASSWORD = 6 };
    enum ProcessingMode { SYNCHRONOUS = 1, ASYNCHRONOUS = 2 };
    enum ResponseFormat { FORMAT_UNSET = 0, FORMAT_HTML = 1, FORMAT_JSON = 2 };

    Request();
    virtual ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    virtual int getType() const = 0;
    // Logs the parameters at debug level on the "request" logger.
    virtual void logParameters() const = 0;
    // True when usable; otherwise throws a server Exception with code 3.
    virtual bool validate() = 0;

    int getRequestNumber() const { return requestNumber; }
    void setRequestNumber(int value) { requestNumber = value; }
    const timeb& getStartTime() const { return startTime; }
    void setStartTime(const timeb& value) { startTime = value; }
    int getProcessingMode() const { return processingMode; }
    void setProcessingMode(int value) { processingMode = value; }
    int getResponseFormat() const { return responseFormat; }
    // "html" 1, "json" 2 (letter case ignored), anything else 0.
    void setResponseFormat(const char* value);
    void setResponseFormat(int value) { responseFormat = value; }
    const char* getScriptName() const { return scriptName; }
    void setScriptName(const char* value);

    // A field whose name or value held a NUL byte: its text would be cut
    // there and taken as another value, so validation refuses the request,
    // naming the field (the first one noted).
    void markCutField(const std::string& name)
    {
        if (!fieldCut)
            cutField = name.substr(0, name.find('\0'));
        fieldCut = true;
    }

protected:
    // Throws the code 3 exception for this request with the reason.
    [[noreturn]] void invalid(const char* reason) const;
    // Throws the code 3 exception when a field held a NUL byte.
    void refuseCutField(const char* kind) const;

private:
    int requestNumber = 0;
    timeb startTime{};
    int processingMode = 0;
    int responseFormat = 0;
    char* scriptName = nullptr;
    std::string cutField;
    bool fieldCut = false;
};

class UsageRequest : public Request {
public:
    int getType() const override { return USAGE; }
    void logParameters() const override;
    bool validate() override;
};

class VersionRequest : public Request {
public:
    enum Module { MODULE_VMR = 1, MODULE_H2X = 2 };

    int getType() const override { return VERSION; }
    void logParameters() const override;
    bool validate() override;

    // 0 taken, -1 not a version parameter (or a module switch not "on").
    int setOption(const char* name, const char* value);
    bool getVersion() const { return version; }
    bool getVersionAll() const { return versionAll; }
    bool isModuleVersion() const { return modules != 0; }
    bool isModuleVersionAll() const { return modulesAll != 0; }
    bool isModuleRequested(const char* module) const;

private:
    bool version = true;
    bool versionAll = false;
    int modules = 0;
    int modulesAll = 0;
};

class TransformRequest : public Request {
public:
    enum OutputMode { OUTPUT_UNSET = 0, OUTPUT_BUFFER = 1, OUTPUT_FILE = 2, OUTPUT_URL = 3 };
    enum InputMode { INPUT_UNSET = 0, INPUT_BUFFER = 1, INPUT_FILES = 2, INPUT_URLS = 3 };

    ~TransformRequest() override;
    int getType() const override { return TRANSFORM; }
    void logParameters() const override;
    // Completes the output and input modes; throws code 3 for a request
    // that cannot be served.
    bool validate() override;

    const char* getJobId() const { return jobId; }
    void setJobId(const char* value);
    const char* getInputURLs() const { return inputURLs; }
    void setInputURLs(const char* value);
    svrBuffer* getInputBuffer() const { return inputBuffer; }
    // The bytes stay the caller's (the upload in the request's form); an
    // empty upload sets nothing.
    void setInputBuffer(unsigned char* data, unsigned long length, const char* name, const char* fileName,
                        const char* dataType);
    int getInputMode() const { return inputMode; }
    void setInputMode(int value) { inputMode = value; }
    int getOutputMode() const { return outputMode; }
    // "buffer" 1, "file" 2, "url" 3 (letter case ignored), anything else 0.
    void setOutputMode(const char* value);
    const char* getOutputFormat() const { return outputFormat; }
    void setOutputFormat(const char* value);
    const char* getOutputFilePath() const { return outputFilePath; }
    void setOutputFilePath(const char* value);
    const char* getStatusCallback() const { return statusCallback; }
    void setStatusCallback(const char* value);
    // The token of the front door's claim of the job id, which a re-posted
    // request carries (field "jobclaim").
    const char* getJobClaim() const { return jobClaim; }
    void setJobClaim(const char* value);

    ModuleConfig* getVMRModuleConfig() const { return vmrConfig; }
    ModuleConfig* getH2XModuleConfig() const { return h2xConfig; }
    void createVMRModuleConfig();
    void createH2XModuleConfig();
    void setVMRModuleConfig(ModuleConfig* config);
    void setH2XModuleConfig(ModuleConfig* config);
    // Stores an option of module "vmr" or "h2x" (a section the module lacks
    // drops it); another module is logged and stores nothing.
    void setModuleOption(const char* module, const char* section, const char* key, const char* value);
    const char* getModuleOption(const char* module, const char* section, const char* key) const;

    // Records an option of the library module that the request itself set,
    // under the parameter that carried it: validation checks the files,
    // folders and names such options give.
    void noteClientOption(const char* parameter, const char* key, const char* value);
    // The check of one library option a request sets: null when it is
    // taken, else why it is not.
    static const char* refusedClientOption(const char* key, const char* value);
    // The upload's file name as sent held characters its copy cannot keep
    // (a NUL byte).
    void markUnsafeUploadName() { unsafeUploadName = true; }
    // The name of the request's own output files: the request-and-process
    // name with an unpredictable part ("000012_004711_3f09a1c2"), made once
    // per request so that every file of the run carries the same one.
    const std::string& getOutputName() const;
    // The uploads named inputbuffer the request carried.
    void setInputUploadCount(int count) { inputUploadCount = count; }
    // A library output format name (letter case ignored).
    static bool isKnownOutputFormat(const char* name);
    // A value as the library takes it: white space (blank, tab, line feed,
    // vertical tab, form feed, carriage return) trimmed from both ends.
    static std::string libraryValue(const char* value);
    // True when the text holds a control character (any byte below 32, or 127).
    static bool hasControlCharacter(const char* text);
    // A job file of the id exists in the service directory: working, done
    // or failed.
    static bool isJobIdInUse(const char* id);
    // The front door claimed the job id with this token (its <job>_claim
    // file holds it).
    static bool isJobIdClaimedBy(const char* id, const char* token);

private:
    struct ClientOption {
        std::string parameter;
        std::string key;
        std::string value;
    };
    void validateFiles();
    void validateOutputFolder();
    bool cachesUpload() const;

    std::vector<ClientOption> clientOptions;
    bool unsafeUploadName = false;
    mutable std::string outputName;
    int inputUploadCount = 0;
    char* jobId = nullptr;
    char* inputURLs = nullptr;
    svrBuffer* inputBuffer = nullptr;
    int inputMode = 0;
    int outputMode = 0;
    char* outputFormat = nullptr;
    char* outputFilePath = nullptr;
    char* statusCallback = nullptr;
    char* jobClaim = nullptr;
    ModuleConfig* vmrConfig = nullptr;
    ModuleConfig* h2xConfig = nullptr;
};

class GetStatusRequest : public Request {
public:
    ~GetStatusRequest() override;
    int getType() const override { return GET_STATUS; }
    void logParameters() const override;
    bool validate() override;

    const char* getJobId() const { return jobId; }
    void setJobId(const char* value);

    // A job id names files in the service directory: 1 to 64 of
    // [A-Za-z0-9._-], not starting with a dot.
    static bool isSafeJobId(const char* id);

private:
    char* jobId = nullptr;
};

class EncryptPasswordRequest : public Request {
public:
    ~EncryptPasswordRequest() override;
    int getType() const override { return ENCRYPT_PASSWORD; }
    void logParameters() const override;
    bool validate() override;

    const char* getPassword() const { return password; }
    void setPassword(const char* value);

private:
    char* password = nullptr;
};

#endif
