#include "VMRTransformAction.h"

#include "Config.h"
#include "Exception.h"
#include "Request.h"
#include "ServiceSettings.h"
#include "SignalHandler.h"
#include "mod_vmr.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "velmora.h"
#include "zorString.h"
#include "zorUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

#define ACT_DEBUG(expr) SVR_DEBUG("reqhandler", expr)
#define ACT_INFO(expr) SVR_INFO("reqhandler", expr)

namespace {
bool sameVMRText(const char* a, const char* b) { return zorString::compare(a, b, true); }

bool hasURLScheme(const char* text)
{
    static const char* const schemes[] = {"file://", "http://", "https://", "ftp://", "tftp://"};
    for (const char* scheme : schemes) {
        if (zorString::subString(text, scheme, false) != nullptr)
            return true;
    }
    return false;
}

bool terminating() { return SignalHandler::isTerminateRequested() && !SignalHandler::isGracefulStopRequested(); }

// The request-and-process name of a document without a name of its own.
std::string requestDocumentName(const TransformRequest* request) { return request->getOutputName(); }

void freeAttributes(vmrPropertyList* list)
{
    while (list != nullptr) {
        vmrPropertyList* next = list->next;
        delete list;
        list = next;
    }
}

// A name list of one path, whatever characters it holds.
vmrFilenameList* singleName(const std::string& path)
{
    vmrFilenameList* node = static_cast<vmrFilenameList*>(malloc(sizeof(vmrFilenameList)));
    if (node == nullptr)
        throw "Unable to allocate the input file name list";
    node->name = zorString::extractString(path.c_str(), 0);
    node->next = nullptr;
    return node;
}

// The output format the library runs with: the request's library option,
// else the action's own.
std::string runFormat(const TransformRequest* request, const char* actionFormat)
{
    const char* option = request->getModuleOption("vmr", "settings", "OutputFormat");
    std::string format = option != nullptr ? option : (actionFormat != nullptr ? actionFormat : "");
    size_t first = format.find_first_not_of(" \t\"");
    size_t last = format.find_last_not_of(" \t\"");
    return first == std::string::npos ? std::string() : format.substr(first, last - first + 1);
}

// Formats whose every page is a file of its own: PNG, JPEG, GIF and PCX
// always, TIFF when the run asks for page output.
bool writesFilePerPage(const TransformRequest* request, const std::string& format)
{
    for (const char* raster : {"jpeg", "jpg", "gif", "png", "pcx"}) {
        if (strcasecmp(format.c_str(), raster) == 0)
            return true;
    }
    if (strcasecmp(format.c_str(), "tiff") != 0 && strcasecmp(format.c_str(), "tif") != 0)
        return false;
    const char* pageOutput = request->getModuleOption("vmr", "settings", "PageOutput");
    return pageOutput != nullptr && strcasecmp(pageOutput, "on") == 0;
}

// A page file named with the token: "[input_]TOKEN.DOC.PAGE.EXT".
bool isPageFileOf(const std::string& name, const std::string& token, const std::string& extension)
{
    const std::string end = "." + extension;
    if (name.size() <= end.size() || name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    std::string rest = name.substr(0, name.size() - end.size());
    for (int number = 0; number < 2; ++number) {
        size_t dot = rest.find_last_of('.');
        if (dot == std::string::npos || dot + 1 == rest.size() ||
            rest.find_first_not_of("0123456789", dot + 1) != std::string::npos)
            return false;
        rest.erase(dot);
    }
    if (rest.size() < token.size() || rest.compare(rest.size() - token.size(), token.size(), token) != 0)
        return false;
    return rest.size() == token.size() || rest[rest.size() - token.size() - 1] == '_';
}

// The page files of a run in the folder of the file the library reports,
// named with the run's token and written since the run began, in page
// order; empty when the report names no file.
std::vector<std::string> pageFilesOf(const char* reported, const std::string& token, time_t since)
{
    std::vector<std::string> files;
    std::string path = reported != nullptr ? reported : "";
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == base.size())
        return files;
    std::string extension = base.substr(dot + 1);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info;
        // A file of an earlier process that had the same number and
        // request number is older than this run.
        if (isPageFileOf(name, token, extension) && stat((folder + name).c_str(), &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_mtime >= since - 1)
            files.push_back(name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return strverscmp(a.c_str(), b.c_str()) < 0; });
    for (std::string& name : files)
        name = folder + name;
    return files;
}

void freeStatisticsTexts(vmrStatistics& statistics)
{
    delete[] statistics.parameters;
    delete[] statistics.inputFileName;
    delete[] statistics.outputFileName;
    statistics.parameters = statistics.inputFileName = statistics.outputFileName = nullptr;
}
} // namespace

std::string VMRTransformAction::cacheFileName(const char* uploadName)
{
    if (uploadName == nullptr)
        return std::string();
    std::string name(uploadName);
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    size_t start = name.find_first_not_of('.');
    name = start == std::string::npos ? std::string() : name.substr(start);
    // The cached copy is handed on as one path in a comma-separated list and
    // named in answers: anything but letters, digits, '.', '_' and '-'
    // becomes '_'.
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(isalnum(u) || c == '.' || c == '_' || c == '-'))
            c = '_';
    }
    return name;
}

namespace {
// The request's cache and upload folders; the watchdog's thread reads them.
std::mutex cacheFoldersLock;
std::vector<std::string> cacheFolders;
} // namespace

std::string VMRTransformAction::makeCacheFolder()
{
    std::string pattern = std::string(sTempDir) + "vmrupload_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return std::string();
    std::string folder = std::string(buffer.data()) + "/";
    std::lock_guard<std::mutex> hold(cacheFoldersLock);
    cacheFolders.push_back(folder);
    return folder;
}

void VMRTransformAction::removeCacheFolders()
{
    std::lock_guard<std::mutex> hold(cacheFoldersLock);
    for (const std::string& folder : cacheFolders)
        zorUtils::removeDirectory(folder.c_str(), true);
    cacheFolders.clear();
}

void VMRTransformAction::forgetCacheFolders()
{
    std::lock_guard<std::mutex> hold(cacheFoldersLock);
    cacheFolders.clear();
}

vmrPropertyList* VMRTransformAction::buildPropertyList(svrActionParam* param)
{
    ACT_DEBUG("Build property list");
    ModuleConfig* config = param->request->getVMRModuleConfig();
    if (config == nullptr)
        return nullptr;
    vmrPropertyList* head = nullptr;
    vmrPropertyList** next = &head;
    auto append = [&](char* name, char* value) {
        vmrPropertyList* node = new vmrPropertyList();
        node->name = name;
        node->value = value;
        node->next = nullptr;
        *next = node;
        next = &node->next;
        ACT_DEBUG("Property: " << name << "=" << svrShownValue(name, value));
    };
    bool on = true;
    try {
        svrPropertyList* settings = config->getSection("settings");
        for (size_t i = 0; settings != nullptr && i < settings->size(); ++i) {
            const svrProperty& entry = settings->at(i);
            if (entry.name == nullptr || entry.value == nullptr)
                continue;
            if (sameVMRText(entry.name, "noconsolemessage")) {
                if (sameVMRText(entry.value, "on"))
                    vmrsdk_setOption(VMRSDK_OPTION_NO_CONSOLE, &on);
                continue;
            }
            if (sameVMRText(entry.name, "statistic") && sameVMRText(entry.value, "on")) {
                vmrsdk_setOption(VMRSDK_OPTION_STATISTICS, &on);
                param->statisticsOn = true;
            }
            append(entry.name, entry.value);
        }
        // Statistics are always on for a run with attributes.
        if (!param->statisticsOn) {
            param->statisticsOn = true;
            vmrsdk_setOption(VMRSDK_OPTION_STATISTICS, &on);
            append(const_cast<char*>("Statistic"), const_cast<char*>("on"));
        }
        for (const char* sectionName : {"pdfoutput", "afpcolortable"}) {
            svrPropertyList* section = config->getSection(sectionName);
            for (size_t i = 0; section != nullptr && i < section->size(); ++i) {
                const svrProperty& entry = section->at(i);
                if (entry.name != nullptr && entry.value != nullptr)
                    append(entry.name, entry.value);
            }
        }
    } catch (...) {
        freeAttributes(head);
        throw;
    }
    ACT_DEBUG("Build property list done");
    return head;
}

_vmrsdk_api VMRTransformAction::chooseAPI(svrActionParam* param)
{
    const char* name = svrOrNull(getName());
    svrBuffer* buffer = param->inputBuffer;
    if (buffer != nullptr && buffer->data != nullptr && buffer->length != 0) {
        ACT_DEBUG(TransformAction::describeBuffer(buffer));
        switch (getOutputMode()) {
        case TransformRequest::OUTPUT_BUFFER:
            ACT_DEBUG("API selected for action " << name << ": Buffer In, Buffer Out");
            return VMRSDK_API_BUFFER_IN_BUFFER_OUT;
        case TransformRequest::OUTPUT_FILE:
            // The library reads the upload from its file (never a copy in
            // memory), whatever the input format: PDF and images need a
            // file or memory to seek in.
            ACT_DEBUG("API selected for action " << name << ": File In, File Out");
            setupParamsForFileInFileOut(param);
            return VMRSDK_API_FILE_IN_FILE_OUT;
        case TransformRequest::OUTPUT_URL:
            throw "Buffer input to URL output transformation is not supported";
        default:
            return VMRSDK_API_NONE;
        }
    }
    if (param->inputURLs == nullptr)
        return VMRSDK_API_NONE;
    bool urls = hasURLScheme(param->inputURLs);
    switch (getOutputMode()) {
    case TransformRequest::OUTPUT_FILE:
        ACT_DEBUG("API selected for action " << name << (urls ? ": Stream In, File Out" : ": File In, File Out"));
        return urls ? VMRSDK_API_STREAM_IN_FILE_OUT : VMRSDK_API_FILE_IN_FILE_OUT;
    case TransformRequest::OUTPUT_URL:
        throw urls ? "URL input to URL output transformation is not supported"
                   : "File input to URL output transformation is not supported";
    case TransformRequest::OUTPUT_BUFFER:
        throw urls ? "URL input to Buffer output transformation is not supported"
                   : "File input to Buffer output transformation is not supported";
    default:
        return VMRSDK_API_NONE;
    }
}

int VMRTransformAction::setupParamsForFileInFileOut(svrActionParam* param)
{
    ACT_DEBUG("Setting up parameters for File In, File Out API");
    TransformRequest* request = param->request;
    const char* creationMode = request->getModuleOption("vmr", "settings", "FileCreationMode");
    const char* pattern = request->getModuleOption("vmr", "settings", "FilenamePattern");
    if (pattern == nullptr || *pattern == '\0') {
        if (writesFilePerPage(request, runFormat(request, getOutputFormat()))) {
            // Every page of the upload under the request-and-process name,
            // by which the run's page files are found afterwards.
            pageFileToken = requestDocumentName(request);
            std::string value = "\"" + pageFileToken + ".%ld.%ld\",DOCID,PAGEID";
            request->setModuleOption("vmr", "settings", "FilenamePattern", value.c_str());
        } else if (creationMode != nullptr && !sameVMRText(creationMode, "all")) {
            std::string value = "\"" + requestDocumentName(request) + ".%d\",DOCID";
            request->setModuleOption("vmr", "settings", "FilenamePattern", value.c_str());
        } else {
            // One file for the run, under the request-and-process name.
            std::string value = "\"" + requestDocumentName(request) + "\"";
            request->setModuleOption("vmr", "settings", "FilenamePattern", value.c_str());
        }
    }
    svrBuffer* buffer = param->inputBuffer;
    if (buffer != nullptr && !buffer->path.empty()) {
        // The upload's own file, named after the request: the form removes it.
        std::string path = buffer->path;
        param->setInputBuffer(nullptr, false);
        param->setInputURLs(path.c_str(), false);
        cachedInput = path;
        ACT_DEBUG("Input buffer read from its file " << path << " for action " << svrOrNull(getName()));
    } else if (buffer != nullptr) {
        // The upload is cached in a folder of its own under the temporary
        // folder; the client's file name contributes only its last component.
        std::string folder = makeCacheFolder();
        if (folder.empty()) {
            throw svrServiceError("Could not cache input document buffer as file (%s)",
                                  (std::string(sTempDir) + "vmrupload_XXXXXX").c_str());
        }
        std::string file = cacheFileName(buffer->fileName);
        std::string path = folder + (file.empty() ? requestDocumentName(request) : file);
        ACT_DEBUG("Caching input buffer as " << path << " for action " << svrOrNull(getName()));
        if (zorUtils::writeFile(path.c_str(), buffer->data, buffer->length) != 1) {
            zorUtils::removeDirectory(folder.c_str(), true);
            throw svrServiceError("Could not cache input document buffer as file (%s)", path.c_str());
        }
        // The cached copy goes with its folder after the run, at any log
        // level; it is the run's one input, never split as a list.
        param->setInputBuffer(nullptr, false);
        param->setInputURLs(path.c_str(), false);
        cacheFolder = folder;
        cachedInput = path;
        ACT_INFO("Cached input buffer as " << path << " for action " << svrOrNull(getName()));
    }
    ACT_DEBUG("Setting up parameters for File In, File Out API done");
    return 0;
}

void VMRTransformAction::nameOutputsAfterRequest(TransformRequest* request)
{
    // Server files and addresses: their output files carry the input's name
    // and the request-and-process name, so that requests of any process
    // never share one; page files add document and page, and are found by
    // that name after the run. TIFF files of whole documents keep the
    // library's names.
    if (request->getModuleOption("vmr", "settings", "FilenamePattern") != nullptr)
        return;
    const char* format = request->getModuleOption("vmr", "settings", "OutputFormat");
    if (format == nullptr)
        return;
    if (writesFilePerPage(request, runFormat(request, format))) {
        pageFileToken = requestDocumentName(request);
        std::string value = "\"%s_" + pageFileToken + ".%ld.%ld\",SPOOLNAME,DOCID,PAGEID";
        request->setModuleOption("vmr", "settings", "FilenamePattern", value.c_str());
        return;
    }
    if (request->getModuleOption("vmr", "settings", "PageOutput") != nullptr)
        return;
    for (const char* raster : {"tiff", "tif"}) {
        if (sameVMRText(format, raster))
            return;
    }
    std::string value = "\"%s_" + requestDocumentName(request) + ".%d\",SPOOLNAME,DOCID";
    request->setModuleOption("vmr", "settings", "FilenamePattern", value.c_str());
}

int VMRTransformAction::transform(svrActionParam* param)
{
    ACT_DEBUG("VMR Transformation action");
    if (param == nullptr || param->request == nullptr)
        return -1;
    TransformRequest* request = param->request;
    vmrPropertyList* attributes = nullptr;
    vmrFilenameList* names = nullptr;
    unsigned char* output = nullptr;
    long outputLength = 0;
    bool inRun = false;
    svrReaderContext context;
    vmrStatistics statistics;
    memset(&statistics, 0, sizeof statistics);
    cacheFolder.clear();
    cachedInput.clear();
    pageFileToken.clear();
    const time_t started = time(nullptr);
    // The document another action wrote for a memory answer, read in.
    std::vector<unsigned char> intermediate;
    auto cleanUp = [&]() {
        freeAttributes(attributes);
        attributes = nullptr;
        free(output);
        output = nullptr;
        zorUtils::deleteFilenameList(names);
        names = nullptr;
        if (inRun) {
            vmrsdk_clearContext();
            inRun = false;
        }
        freeStatisticsTexts(statistics);
    };
    try {
        if (!isFirst() && getOutputMode() == TransformRequest::OUTPUT_BUFFER)
            readIntermediate(param, intermediate);
        svrBuffer* input = param->inputBuffer;
        _vmrsdk_api api = chooseAPI(param);
        if (terminating()) {
            ACT_INFO("Terminate signal recognized before request execution, Transformation aborted.");
            removeCache(param);
            return -100;
        }
        // Behind another action the library reads that action's output (PDF
        // made from HTML), not what the request sent.
        if (!isFirst() && getInputFormat() != nullptr && !sameVMRText(getInputFormat(), "any"))
            request->setModuleOption("vmr", "settings", "InputFormat", getInputFormat());
        if (request->getModuleOption("vmr", "settings", "OutputFormat") == nullptr)
            request->setModuleOption("vmr", "settings", "OutputFormat", getOutputFormat());
        if (request->getOutputFilePath() != nullptr) {
            request->setModuleOption("vmr", "settings", "OutputFilePath", request->getOutputFilePath());
        } else if (api == VMRSDK_API_BUFFER_IN_BUFFER_OUT) {
            // A memory run writes no file; whatever it would is written
            // into a folder of its own that goes after the run, never into
            // the folder the service's INI file names.
            cacheFolder = makeCacheFolder();
            if (cacheFolder.empty())
                throw svrServiceError("Could not create the request's folder in %s", sTempDir);
            request->setModuleOption("vmr", "settings", "OutputFilePath", cacheFolder.c_str());
        }
        setServiceFolders(request);
        if ((api == VMRSDK_API_FILE_IN_FILE_OUT && cachedInput.empty()) || api == VMRSDK_API_STREAM_IN_FILE_OUT)
            nameOutputsAfterRequest(request);
        switch (api) {
        case VMRSDK_API_BUFFER_IN_BUFFER_OUT: {
            request->setModuleOption("vmr", "settings", "MemoryOutputStream", "on");
            vmrsdk_setContext(&context, &statistics);
            inRun = true;
            attributes = buildPropertyList(param);
            vmrsdk_transform(attributes, input->data, static_cast<long>(input->length), &output, &outputLength);
            vmrsdk_clearContext();
            inRun = false;
            const std::string format = runFormat(request, getOutputFormat());
            const int pages = std::max(statistics.pages, statistics.files);
            if (writesFilePerPage(request, format) && pages > 1) {
                // An answer carries one file: the other pages would be lost.
                std::string reason = "Invalid outputmode parameter on transform request: output format " + format +
                                     " writes one file per page and the input has " + std::to_string(pages) +
                                     " pages, but an answer carries one file; ask for outputmode=file, or "
                                     "outputformat=tiff without PageOutput for all pages in one file";
                throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_REQUEST, true,
                                    request->getRequestNumber(), reason.c_str());
            }
            svrBuffer* result = new (std::nothrow) svrBuffer();
            if (result == nullptr)
                throw "Unable to allocate document buffer on transformation action";
            result->set(output, static_cast<unsigned long>(outputLength > 0 ? outputLength : 0), input->name,
                        input->fileName, getOutputFormat());
            if (result->data == nullptr) {
                // An empty document: nothing to hand on.
                free(output);
            }
            output = nullptr;
            param->setInputBuffer(result, !isLast());
            param->setInputURLs(nullptr, false);
            removeCache(param);
            break;
        }
        case VMRSDK_API_FILE_IN_FILE_OUT:
        case VMRSDK_API_STREAM_IN_FILE_OUT: {
            bool stream = api == VMRSDK_API_STREAM_IN_FILE_OUT;
            vmrsdk_setContext(&context, &statistics);
            inRun = true;
            attributes = buildPropertyList(param);
            ACT_DEBUG((stream ? "Input URL(s): " : "Input file(s): ") << svrOrNull(param->inputURLs));
            names = cachedInput.empty() ? zorUtils::getFilenameList(param->inputURLs) : singleName(cachedInput);
            vmrsdk_transform(attributes, names, stream);
            vmrsdk_clearContext();
            inRun = false;
            zorUtils::deleteFilenameList(names);
            names = nullptr;
            break;
        }
        default:
            throw "Unsupported Velmora SDK API invoked for transformation";
        }
        if (api != VMRSDK_API_BUFFER_IN_BUFFER_OUT) {
            param->setInputURLs(nullptr, false);
            removeCache(param);
            // Every page file the run wrote, else the file the library names.
            std::vector<std::string> pageFiles;
            if (!pageFileToken.empty())
                pageFiles = pageFilesOf(statistics.outputFileName, pageFileToken, started);
            std::string written;
            for (const std::string& file : pageFiles)
                written += (written.empty() ? "" : ",") + file;
            if (!written.empty())
                param->setInputURLs(written.c_str(), false);
            else if (statistics.outputFileName != nullptr)
                param->setInputURLs(statistics.outputFileName, false);
        }
        param->inputPageCount = statistics.inputPages;
        param->documentCount = statistics.documents;
        param->pageCount = statistics.pages;
        param->fileCount = statistics.files;
        if (terminating())
            ACT_INFO("Terminate signal recognized after request execution.");
        cleanUp();
    } catch (Exception*) {
        cleanUp();
        removeCache(param);
        throw;
    } catch (const char*) {
        cleanUp();
        removeCache(param);
        throw;
    } catch (const std::exception& e) {
        cleanUp();
        removeCache(param);
        throw std::runtime_error(e.what());
    } catch (...) {
        cleanUp();
        removeCache(param);
        throw "Unknown error while processing transformation request";
    }
    ACT_DEBUG("VMR Transformation action done");
    return 0;
}

void VMRTransformAction::setServiceFolders(TransformRequest* request)
{
    // The scripts that a run's mode (DOC_COLD) or format (HTML) selects come
    // from the script folder: never from the working folder, where the
    // library would look for a name without folder.
    const char* procedure = request->getModuleOption("vmr", "settings", "ScriptProcedure");
    const char* writer = request->getModuleOption("vmr", "settings", "ScriptWriter");
    // A script the run names must be there; the folder's velmora.pm only
    // when it is (an empty name names none: line data is then read without).
    std::string script = srvSettings.scriptPath(procedure, "velmora.pm");
    if ((procedure == nullptr || *procedure == '\0') && access(script.c_str(), F_OK) != 0)
        script.clear();
    request->setModuleOption("vmr", "settings", "ScriptProcedure", script.c_str());
    request->setModuleOption("vmr", "settings", "ScriptWriter", srvSettings.scriptPath(writer, "html.pm").c_str());
    // The library's log and error files go to the service's own folder.
    if (request->getModuleOption("vmr", "settings", "LogPath") == nullptr && *sServiceDir != '\0') {
        std::string logs = srvSettings.libraryLogFolder();
        if (zorUtils::isDirectory(logs.c_str()) || zorUtils::makePath(logs.c_str()) >= 0)
            request->setModuleOption("vmr", "settings", "LogPath", logs.c_str());
    }
}

void VMRTransformAction::readIntermediate(svrActionParam* param, std::vector<unsigned char>& bytes)
{
    // Only a file the action before wrote for this one: never the request's.
    if (param->inputBuffer != nullptr || param->inputURLs == nullptr || !param->deleteInputFiles)
        return;
    if (strchr(param->inputURLs, ',') != nullptr)
        throw "Several HTML inputs to buffer output need vmr_FileCreationMode=doc_merge";
    std::string path = param->inputURLs;
    std::ifstream in(path, std::ios::binary);
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw svrServiceError("Could not read the intermediate document (%s)", path.c_str());
    ACT_DEBUG("Read intermediate document " << path << " for action " << svrOrNull(getName()));
    svrBuffer* buffer = new (std::nothrow) svrBuffer();
    if (buffer == nullptr)
        throw "Unable to allocate document buffer on transformation action";
    buffer->set(bytes.data(), bytes.size(), nullptr, nullptr, getInputFormat());
    // The file goes now; the bytes live as long as the run.
    param->setInputURLs(nullptr, false);
    param->setInputBuffer(buffer, true);
}

void VMRTransformAction::removeCache(svrActionParam* param)
{
    if (cacheFolder.empty())
        return;
    // The cached copy goes with its folder, and nothing else is touched.
    if (param->deleteInputFiles)
        param->setInputURLs(nullptr, false);
    zorUtils::removeDirectory(cacheFolder.c_str(), true);
    cacheFolder.clear();
    cachedInput.clear();
}
