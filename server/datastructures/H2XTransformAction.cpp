/*
 * Converts HTML inputs to PDF or images through the h2x module, as one action of a chain in which
 * param carries the result onward. transform() lets chooseAPI pick the route from the kind of
 * input and the output mode; a buffer input is turned into a file there, so the module is given
 * names only. The result goes back into param as a new buffer or as a comma-separated list of
 * output files. Cached inputs and intermediate files live in one folder per action, made on first
 * use and removed by the destructor. Failed conversions leave as exceptions, after the output
 * block and the name list are released.
 */
#include "H2XTransformAction.h"

#include "Config.h"
#include "Exception.h"
#include "Request.h"
#include "SignalHandler.h"
#include "VMRTransformAction.h"
#include "mod_h2x.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "velmora.h"
#include "zorString.h"
#include "zorUtils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#define H2XA_DEBUG(expr) SVR_DEBUG("reqhandler", expr)
#define H2XA_INFO(expr) SVR_INFO("reqhandler", expr)

namespace {
bool sameH2XText(const char* a, const char* b) { return zorString::compare(a, b, true); }

// A graceful stop lets the running request finish, so a terminate request counts only when no
// graceful stop was asked for.
bool terminationRequested() { return SignalHandler::isTerminateRequested() && !SignalHandler::isGracefulStopRequested(); }

bool hasInputURLScheme(const char* text)
{
    // strstr searches the whole comma-separated text, so a single entry with a scheme among plain
    // paths makes the entire input count as URLs.
    for (const char* scheme : {"file://", "http://", "ftp://", "tftp://"}) {
        if (strstr(text, scheme) != nullptr)
            return true;
    }
    return false;
}

// The input's last path component without its extension; may be empty.
std::string baseName(const char* input)
{
    // The returned array has to be released here with delete[], hence the copy into a string; null
    // becomes an empty name.
    char* name = zorUtils::getFileNameOnly(input, false);
    std::string result = name != nullptr ? name : "";
    delete[] name;
    return result;
}

void addObject(svrPropertyList& objects, const char* input)
{
    // Each page is followed by its own marker entry, so three inputs make six entries in input
    // order.
    objects.add("page", input);
    objects.add("===object===", "Y");
}
} // namespace

H2XTransformAction::~H2XTransformAction()
{
    // The request's folder goes with everything in it, at any log level.
    if (!folder.empty())
        zorUtils::removeDirectory(folder.c_str(), true);
}

const std::string& H2XTransformAction::requestFolder()
{
    // Made by the first caller that needs it and reused afterwards, so an action without files of
    // its own creates no folder. Callers append a file name directly, which needs a path ending in
    // a slash.
    if (folder.empty()) {
        folder = VMRTransformAction::makeCacheFolder();
        if (folder.empty())
            throw svrServiceError("Could not create the request's folder in %s", sTempDir);
    }
    return folder;
}

// Moves the input from param's buffer to its inputURLs, so the rest of the action deals with file
// names only. Returns 0 also when there is no buffer; a failure to cache is thrown.
int H2XTransformAction::setupParamsForBufferInAnyOut(svrActionParam* param)
{
    H2XA_DEBUG("Setting up parameters for Buffer In, Any Out API");
    svrBuffer* buffer = param->inputBuffer;
    if (buffer == nullptr)
        return 0;
    if (!buffer->path.empty()) {
        // An upload is converted from its own file, which the form removes.
        std::string path = buffer->path;
        // From here on the local copy of the path is used, since the buffer must not be read once
        // param has let go of it.
        param->setInputBuffer(nullptr, false);
        param->setInputURLs(path.c_str(), false);
        H2XA_DEBUG("Input buffer read from its file " << path);
        return 0;
    }
    // A document in memory is cached in the request's own folder; the
    // client's file name contributes only its last component.
    std::string file = VMRTransformAction::cacheFileName(buffer->fileName);
    // Without a usable client name the file is named after the request number.
    std::string name = requestFolder() + (file.empty() ? svrRequestName(param->request->getRequestNumber()) : file);
    H2XA_DEBUG("Caching input buffer for transformation action as " << name);
    // param is changed only after a successful write, which is reported as 1; when this throws,
    // the buffer is still in place.
    if (zorUtils::writeFile(name.c_str(), buffer->data, buffer->length) != 1)
        throw svrServiceError("Could not cache input document buffer as file (%s)", name.c_str());
    param->setInputBuffer(nullptr, false);
    param->setInputURLs(name.c_str(), true);
    H2XA_INFO("Caching input buffer for transformation action as " << name << " done");
    H2XA_DEBUG("Setting up parameters for Buffer In, Any Out API done");
    return 0;
}

// Not a mere query: a buffer input is cached as a file on the way, which is why it maps to a
// FILE_IN route, and param then holds inputURLs instead of the buffer. The result is H2X_API_NONE
// without any input or for an unknown output mode, and transform turns that into an exception.
_h2x_api H2XTransformAction::chooseAPI(svrActionParam* param)
{
    const char* name = svrOrNull(getName());
    _h2x_api api = H2X_API_NONE;
    svrBuffer* buffer = param->inputBuffer;
    // A buffer with data takes precedence; the input URLs count only when there is none.
    if (buffer != nullptr && buffer->data != nullptr && buffer->length != 0) {
        H2XA_DEBUG(TransformAction::describeBuffer(buffer));
        switch (getOutputMode()) {
        case TransformRequest::OUTPUT_FILE:
            setupParamsForBufferInAnyOut(param);
            api = H2X_API_FILE_IN_FILE_OUT;
            break;
        case TransformRequest::OUTPUT_BUFFER:
            setupParamsForBufferInAnyOut(param);
            api = H2X_API_FILE_IN_BUFFER_OUT;
            break;
        case TransformRequest::OUTPUT_URL:
            throw "Buffer input to URL output transformation is not supported";
        default:
            break;
        }
    } else if (param->inputURLs != nullptr) {
        bool urls = hasInputURLScheme(param->inputURLs);
        switch (getOutputMode()) {
        case TransformRequest::OUTPUT_FILE:
            api = urls ? H2X_API_URL_IN_FILE_OUT : H2X_API_FILE_IN_FILE_OUT;
            break;
        case TransformRequest::OUTPUT_BUFFER:
            api = urls ? H2X_API_URL_IN_BUFFER_OUT : H2X_API_FILE_IN_BUFFER_OUT;
            break;
        case TransformRequest::OUTPUT_URL:
            throw urls ? "URL input to URL output transformation is not supported"
                       : "File input to URL output transformation is not supported";
        default:
            break;
        }
    }
    // Indexed by the api value, so the order must follow the _h2x_api enum: file to buffer at 3,
    // file to file at 4, URL to buffer at 5, URL to file at 6.
    static const char* const texts[] = {"", "", "", ": File In, Buffer Out", ": File In, File Out",
                                        ": URL In, Buffer Out", ": URL In, File Out"};
    if (api != H2X_API_NONE)
        H2XA_DEBUG("API selected for action " << name << texts[api]);
    return api;
}

int H2XTransformAction::transform(svrActionParam* param)
{
    H2XA_DEBUG("H2X Transformation action");
    if (param == nullptr || param->request == nullptr)
        return -1;
    TransformRequest* request = param->request;
    ModuleConfig* config = request->getH2XModuleConfig();
    svrPropertyList* globals = nullptr;
    svrPropertyList* objectOptions = nullptr;
    std::string outName;
    if (config != nullptr) {
        globals = config->getSection("global");
        objectOptions = config->getSection("object");
        // The configured name is meant for the final result, so earlier actions ignore it and make
        // up their own.
        const char* out = isLast() ? config->getOption("global", "out") : nullptr;
        if (out != nullptr)
            outName = out;
    }
    svrPropertyList settings;
    svrPropertyList objects;
    const char* format = svrOrNull(getOutputFormat());
    bool pdf = sameH2XText(format, "pdf");
    svrBuffer* input = param->inputBuffer;
    // The names are copied and fromBuffer is set before chooseAPI runs, because that call detaches
    // the buffer. The result buffer later takes over these names.
    std::string inputName = input != nullptr && input->name != nullptr ? input->name : "";
    std::string inputFile = input != nullptr && input->fileName != nullptr ? input->fileName : "";
    bool fromBuffer = input != nullptr;
    vmrFilenameList* names = nullptr;
    unsigned char* output = nullptr;
    unsigned long outputLength = 0;
    // Releases what the attempt still holds. Both pointers are reset, so whatever was handed over
    // or released before must be null by the time this runs.
    auto cleanUp = [&]() {
        free(output);
        output = nullptr;
        zorUtils::deleteFilenameList(names);
        names = nullptr;
    };
    try {
        _h2x_api api = chooseAPI(param);
        // Returning without cleanUp is fine at this point, as neither the name list nor the output
        // block exists yet.
        if (terminationRequested()) {
            H2XA_INFO("Terminate signal recognized before request execution, Transformation aborted.");
            return -100;
        }
        if (api == H2X_API_FILE_IN_BUFFER_OUT || api == H2X_API_URL_IN_BUFFER_OUT) {
            names = zorUtils::getFilenameList(param->inputURLs);
            if (names == nullptr)
                throw "Unable to create file name list on transformation action";
            // Merging applies to PDF only; for an image format the merge setting has no effect,
            // and a second input is refused below.
            bool merge = isMerge() && pdf;
            // One document answers a memory request: several pages without
            // merging would silently lose all but the first.
            if (names->next != nullptr && !merge)
                throw "Several HTML inputs to buffer output need vmr_FileCreationMode=doc_merge and PDF output";
            if (pdf) {
                if (merge)
                    H2XA_DEBUG("Merging inputs");
                for (vmrFilenameList* node = names; node != nullptr; node = node->next) {
                    H2XA_DEBUG("page:" << node->name);
                    addObject(objects, node->name);
                }
                h2x_transform2PDF(globals, &settings, &objects, objectOptions, &output, &outputLength);
            } else {
                // The first node is enough: without PDF there is no merging, and the check above
                // has thrown if a second input exists.
                settings.add("in", names->name);
                if (param->imageFormat != nullptr)
                    settings.add("fmt", param->imageFormat);
                h2x_transform2Image(globals, &settings, &output, &outputLength);
            }
            svrBuffer* result = new (std::nothrow) svrBuffer();
            if (result == nullptr)
                throw "Unable to allocate document buffer on transformation action";
            // For file or URL input the names come from the first entry: /in/a.html gives the name
            // a.html and the full path as file name.
            if (!fromBuffer) {
                const char* slash = strrchr(names->name, '/');
                inputName = slash != nullptr ? slash + 1 : names->name;
                inputFile = names->name;
            }
            // The scenario hands the malloc'd block to the response.
            result->set(output, outputLength, inputName.c_str(), inputFile.c_str(), format);
            // If the result did not take the block, it is released here. In both cases output is
            // set to null next, so a later cleanUp cannot free it again.
            if (result->data == nullptr)
                free(output);
            output = nullptr;
            zorUtils::deleteFilenameList(names);
            names = nullptr;
            // The converted document becomes the input of what follows, and the old names are
            // cleared so that none remain beside it.
            param->setInputBuffer(result, !isLast());
            param->setInputURLs(nullptr, false);
        } else if (api == H2X_API_FILE_IN_FILE_OUT || api == H2X_API_URL_IN_FILE_OUT) {
            names = zorUtils::getFilenameList(param->inputURLs);
            if (names == nullptr)
                throw "Unable to create file name list on transformation action";
            // A name from the option "out" serves a single input only.
            if (strchr(param->inputURLs, ',') != nullptr)
                outName.clear();
            // The last action writes into the request's output folder (which
            // validation settled, the configured one when the request names
            // none); intermediate files go to the request's folder.
            std::string target;
            if (isLast()) {
                if (request->getOutputFilePath() == nullptr)
                    throw "No output folder for the converted pages";
                target = request->getOutputFilePath();
                if (!target.empty() && target.back() != '/')
                    target += '/';
                // The folder is created on demand, so the request may name one that does not exist
                // yet.
                if (!zorUtils::isDirectory(target.c_str()))
                    zorUtils::makePath(target.c_str());
            } else {
                target = requestFolder();
            }
            std::string outputs;
            if (isMerge() && pdf) {
                H2XA_DEBUG("Merging inputs");
                for (vmrFilenameList* node = names; node != nullptr; node = node->next) {
                    H2XA_DEBUG("page:" << node->name);
                    addObject(objects, node->name);
                }
                if (outName.empty()) {
                    outName = target + "merge_" + request->getOutputName() + ".pdf";
                    settings.add("out", outName.c_str());
                    H2XA_DEBUG("Output file name: " << outName);
                    outputs = outName;
                }
                h2x_transform2PDF(globals, &settings, &objects, objectOptions);
            } else {
                const char* separator = "";
                // Keeps intermediate files apart when inputs share a base name: with the output
                // name R, two files a.html from different folders become a_R_1.pdf and a_R_2.pdf.
                int index = 1;
                for (vmrFilenameList* node = names; node != nullptr; node = node->next, ++index) {
                    H2XA_DEBUG("Transforming file: " << node->name);
                    // The output folder's file, named after the input, is
                    // written under a hidden name of the request's and takes
                    // its name only where no file has it: a page of the same
                    // name from another request keeps its file.
                    std::string hidden;
                    // A name still set here came from the option "out". It is then used as the
                    // final name directly, without a hidden file or a move.
                    if (outName.empty()) {
                        std::string base = baseName(node->name);
                        if (isLast()) {
                            outName = target + base + "." + format;
                            // With base a, output name R and format pdf, the module writes
                            // .a.R.pdf, which is then moved to a.pdf. Both names lie in the same
                            // folder, so the move stays within it.
                            hidden = target + "." + base + "." + request->getOutputName() + "." + format;
                        } else {
                            outName = target + svrFormat("%s_%s_%d.%s", base.c_str(),
                                                         request->getOutputName().c_str(), index, format);
                        }
                        settings.add("out", (hidden.empty() ? outName : hidden).c_str());
                    }
                    // Builds the list for param, such as x.pdf,y.pdf; the separator is empty for
                    // the first entry only.
                    outputs += separator + outName;
                    H2XA_DEBUG("Output file name: " << outName);
                    separator = ",";
                    try {
                        if (pdf) {
                            addObject(objects, node->name);
                            h2x_transform2PDF(globals, &settings, &objects, objectOptions);
                        } else {
                            settings.add("in", node->name);
                            if (param->imageFormat != nullptr)
                                settings.add("fmt", param->imageFormat);
                            h2x_transform2Image(globals, &settings);
                        }
                    } catch (...) {
                        // A partly written file must not stay behind in the output folder. If none
                        // was created, unlink just fails and its result is ignored.
                        if (!hidden.empty())
                            unlink(hidden.c_str());
                        throw;
                    }
                    if (!hidden.empty() && !svrMoveWithoutReplacing(hidden, outName)) {
                        // The reason is saved before unlink, which may overwrite errno.
                        const std::string reason = strerror(errno);
                        unlink(hidden.c_str());
                        throw new Exception(__FILE__, __LINE__, Exception::E_H2X_MODULE, true,
                                            svrFormat("Unable to name the output file %s. Reason: %s",
                                                      outName.c_str(), reason.c_str())
                                                .c_str());
                    }
                    // Everything is reset for the next input: a kept outName would make it reuse
                    // this file's name, and kept objects would put this page into the next PDF as
                    // well.
                    outName.clear();
                    settings.clear();
                    objects.clear();
                }
            }
            zorUtils::deleteFilenameList(names);
            names = nullptr;
            // Set only after all conversions, so param keeps its inputs when one of them throws. A
            // following action reads this list as its input.
            param->setInputURLs(outputs.c_str(), true);
            H2XA_DEBUG("File name(s): " << outputs);
        } else {
            throw "Unsupported h2x API invoked for transformation";
        }
        // Unlike the check before the conversion, this one only logs: the result exists already
        // and is handed on.
        if (terminationRequested())
            H2XA_INFO("Terminate signal recognized after request execution.");
        cleanUp();
    } catch (Exception*) {
        cleanUp();
        throw;
    } catch (const char*) {
        cleanUp();
        throw;
    } catch (const std::exception& e) {
        cleanUp();
        // Only the message is kept, not the original type. Callers therefore meet three kinds of
        // exception from the conversion: Exception*, const char* and std::runtime_error.
        throw std::runtime_error(e.what());
    } catch (...) {
        cleanUp();
        throw "Unknown error while processing transformation request";
    }
    H2XA_DEBUG("H2X Transformation action done");
    return 0;
}
