/*
 * Carries conversions into the velmora library and turns its return codes and error callbacks into
 * server Exceptions. The transform variants check their arguments, log the attributes and hand the
 * call to runLibrary, which clears the last error, registers the error callback and judges the
 * outcome. The library answers through callbacks that fill or read process-wide variables: the
 * last error, the document to serve, the statistics record and the console switch. A run therefore
 * needs them to itself, in this order: vmrsdk_setContext, then vmrsdk_setOption, then the
 * transform, then vmrsdk_clearContext. Setting the context after the options would undo them.
 */
#include "mod_vmr.h"

#include "Exception.h"
#include "URLStream.h"
#include "svrGlobals.h"
#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorString.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#define MOD_DEBUG(expr) SVR_DEBUG("mod_vmr", expr)
#define MOD_WARN(expr) SVR_WARN("mod_vmr", expr)
#define MOD_ERROR(expr) SVR_ERROR("mod_vmr", expr)

svrModuleError modVMRException;
// Both pointers are borrowed from whoever calls vmrsdk_setContext. They are dropped, not freed, by
// vmrsdk_clearContext, so their targets must live until then.
svrReaderContext* ptrContext = nullptr;
_vmr_Statistics* pStat = nullptr;
unsigned char eRedirectMsgs2 = 1;

int vmrsdk_initialize() { return 0; }

int vmrsdk_finalize() { return 0; }

namespace {
// Shared by the two version getters, which differ only in the library function they pass. Only a
// null text is a failure; an empty one is returned as it is.
const char* fetchVersion(const char* (*get)(), const char* apiName, const char* failure)
{
    SVR_DEBUG("mod_vmr", "_vmrsdk_getInfo: Calling " << apiName << "() API");
    const char* text = get();
    SVR_DEBUG("mod_vmr", "_vmrsdk_getInfo: " << apiName << "() API returned " << svrOrNull(text));
    if (text == nullptr)
        throw new Exception(__FILE__, __LINE__, Exception::E_VMR_MODULE, true, failure);
    return text;
}
} // namespace

const char* vmrsdk_getVersion()
{
    return fetchVersion(velmora_getVersion, "velmora_getVersion", "Unable to get version");
}

const char* vmrsdk_getVersionAll()
{
    return fetchVersion(velmora_getVersionAll, "velmora_getVersionAll", "Unable to get version all");
}

char* vmrsdk_encryptPassword(const char* password)
{
    if (password == nullptr)
        return nullptr;
    // The API takes a modifiable text; it gets a copy that is wiped after use.
    std::string copy(password);
    // For an empty password &copy[0] still points at the terminating NUL, so the library gets an
    // empty text and not a null pointer.
    char* encrypted = velmora_encryptPassword(&copy[0]);
    std::fill(copy.begin(), copy.end(), '\0');
    return encrypted;
}

void vmrsdk_freePassword(char* encrypted) { velmora_freePassword(encrypted); }

const char* vmr_assertOptionForKnownSection(const char* optionName)
{
    static const char* const sections[] = {"settings", "pdfoutput", "afpcolortable"};
    if (optionName == nullptr)
        return nullptr;
    for (const char* section : sections) {
        size_t n = strlen(section);
        // A match proves that the name has at least n characters, so reading optionName[n] reaches
        // its terminator at worst. "settings_X" matches with n = 8, while "settingsX" does not,
        // because an 'X' stands where the underscore must be.
        if (strncmp(optionName, section, n) == 0 && optionName[n] == '_')
            return section;
    }
    return nullptr;
}

// ---- Callbacks ----

int _vmrsdk_Error(_vmr_Exception* exception)
{
    if (exception == nullptr)
        return -1;
    // Each report replaces the one before, so after several errors in a run the last one stands.
    // The old text goes first, and the number and message are then set together so that they
    // describe the same error.
    delete[] modVMRException.message;
    modVMRException.message = nullptr;
    modVMRException.number = exception->number;
    if (exception->message != nullptr)
        modVMRException.message = zorString::extractString(exception->message, 0);
    return exception->number;
}

namespace {
// Replaces a statistics text by a copy of the library's (none for empty).
void keepText(char*& member, const char* text)
{
    // The old text is released with delete[], so the members of a statistics record must be null
    // or hold new[] texts before its first use here.
    delete[] member;
    member = (text != nullptr && *text != '\0') ? zorString::extractString(text, 0) : nullptr;
}
} // namespace

int _vmrsdk_statisticsHandler(_vmr_Statistics* statistics)
{
    // Without a record to fill, the callback answers -1 and touches nothing.
    if (statistics == nullptr || pStat == nullptr)
        return -1;
    // The counts are overwritten, not added up, so a record holds the figures of the last report.
    pStat->inputPages = statistics->inputPages;
    pStat->pages = statistics->pages;
    pStat->documents = statistics->documents;
    pStat->files = statistics->files;
    pStat->elapsedTime = statistics->elapsedTime;
    keepText(pStat->parameters, statistics->parameters);
    keepText(pStat->inputFileName, statistics->inputFileName);
    keepText(pStat->outputFileName, statistics->outputFileName);
    return 0;
}

_vmr_DocumentObject* _vmrsdk_documentReader(char* id)
{
    // Serves the one document that vmrsdk_setContext installed. A null answer tells the library
    // there is no document, and each refusal logs its own reason because the library is given
    // none.
    if (ptrContext == nullptr || ptrContext->id == nullptr || ptrContext->data == nullptr || ptrContext->length == 0) {
        MOD_ERROR(svrFormat("NULL input buffer on Velmora document reader callback for id %s", svrOrNull(id)));
        return nullptr;
    }
    if (id == nullptr) {
        MOD_ERROR("NULL id on Velmora document reader callback");
        return nullptr;
    }
    if (!zorString::compare(id, ptrContext->id, true)) {
        MOD_ERROR(svrFormat("Mismatching id %s on Velmora document reader callback for id %s.", ptrContext->id, id));
        return nullptr;
    }
    // The library releases the record and its buffer with free().
    vmrDocument* document = static_cast<vmrDocument*>(malloc(sizeof(vmrDocument)));
    if (document == nullptr) {
        MOD_ERROR(svrFormat("Unable to allocate document object on Velmora document reader callback for id %s. "
                            "Reason: %s", id, strerror(errno)));
        return nullptr;
    }
    // Zeroing the record leaves the fields that are not set below at null or 0 instead of malloc's
    // leftovers.
    memset(document, 0, sizeof(vmrDocument));
    // The name is the context's own pointer and not a copy, unlike the buffer below, so the
    // context's id must outlast the library's use of the record.
    document->name = ptrContext->id;
    document->length = static_cast<long>(ptrContext->length);
    document->buffer = static_cast<unsigned char*>(malloc(static_cast<size_t>(ptrContext->length)));
    if (document->buffer == nullptr) {
        free(document);
        MOD_ERROR(svrFormat("Unable to allocate document buffer on Velmora document reader callback for id %s. "
                            "Reason: %s", id, strerror(errno)));
        return nullptr;
    }
    memcpy(document->buffer, ptrContext->data, static_cast<size_t>(ptrContext->length));
    return document;
}

// ---- Run frame ----

void vmrsdk_resetError()
{
    // runLibrary takes a non-zero number as a failed run, so an error left over from an earlier
    // call would condemn the next one.
    modVMRException.number = 0;
    delete[] modVMRException.message;
    modVMRException.message = nullptr;
    velmora_setErrorHandler(_vmrsdk_Error);
}

int vmrsdk_getErrorCode() { return modVMRException.number; }

const char* vmrsdk_getErrorMessage() { return modVMRException.message; }

void vmrsdk_clearContext()
{
    // Puts back the state between runs. With the handler removed before pStat is cleared, the
    // library has no statistics callback left to call for a record that is gone.
    eRedirectMsgs2 = 1;
    velmora_setStatisticsHandler(nullptr);
    ptrContext = nullptr;
    pStat = nullptr;
}

void vmrsdk_setContext(svrReaderContext* context, _vmr_Statistics* statistics)
{
    // Clearing first means that a null argument leaves null behind and not the pointer of an
    // earlier run.
    vmrsdk_clearContext();
    if (context != nullptr)
        ptrContext = context;
    if (statistics != nullptr)
        pStat = statistics;
}

int vmrsdk_setOption(int option, bool* value)
{
    if (value == nullptr)
        return -1;
    // The console option works both ways, but a false statistics option does not remove a handler
    // already set; vmrsdk_clearContext does that. An option number not listed here is ignored and
    // still answers 0.
    if (option == VMRSDK_OPTION_NO_CONSOLE)
        eRedirectMsgs2 = *value ? 2 : 1;
    else if (option == VMRSDK_OPTION_STATISTICS && *value)
        velmora_setStatisticsHandler(_vmrsdk_statisticsHandler);
    return 0;
}

namespace {
void logAttributes(const char* tag, vmrPropertyList* attributes)
{
    MOD_DEBUG("vmrsdk_transform(" << tag << "): Properties:");
    // A null list is allowed and logs the heading alone.
    for (vmrPropertyList* node = attributes; node != nullptr; node = node->next) {
        // Passwords among the attributes show masked.
        MOD_DEBUG(svrOrNull(node->name) << "=>" << svrShownValue(node->name, node->value) << "<");
    }
}

// The library call of every variant: console switch, fresh error, call, and
// the library's failure turned into code 100 with its own message.
template <typename Call>
int runLibrary(const char* tag, const char* api, Call call)
{
    // The switch is handed over for each run, since a vmrsdk_setOption or vmrsdk_clearContext in
    // between changes only the variable.
    setNoConsoleMessage(eRedirectMsgs2 == 2);
    // Clients share output folders: a name one request gives (its own
    // FilenamePattern) never takes the place of a file it did not write.
    zorGlobalDSPool::setExclusiveNames(true);
    vmrsdk_resetError();
    MOD_DEBUG("vmrsdk_transform(" << tag << "): Calling " << api << " API");
    int rc = call();
    MOD_DEBUG("vmrsdk_transform(" << tag << "): " << api << " API returned " << rc);
    // A reported error fails the run even when the return code looks good. With rc = 0 and a
    // reported number of 27 the message says rc=27; with rc = -3 it keeps rc=-3.
    if (modVMRException.number != 0) {
        if (rc >= 0)
            rc = modVMRException.number;
        std::string text = svrFormat("vmrsdk_transform(%s): Transformation failed. Reason: %s, rc=%d", tag,
                                     modVMRException.message != nullptr ? modVMRException.message : "", rc);
        throw new Exception(__FILE__, __LINE__, Exception::E_VMR_MODULE, true, text.c_str());
    }
    // A negative code without a report through the callback still fails the run, with the code as
    // the only reason.
    if (rc < 0) {
        std::string text = svrFormat("vmrsdk_transform(%s): Transformation failed. Reason: rc=%d", tag, rc);
        throw new Exception(__FILE__, __LINE__, Exception::E_VMR_MODULE, true, text.c_str());
    }
    return rc;
}

// Opens every address and reads its first window before the library runs:
// the library takes an input it cannot read for one of unknown format, so an
// address that answers with an error is reported here with the stream's own
// message. The window stays for the library's first reads.
void checkStreams(vmrStreamSet* sets)
{
    // The first address that fails ends the check, and the caller releases the whole list,
    // including the streams already opened.
    for (vmrStreamSet* set = sets; set != nullptr; set = set->next) {
        try {
            set->input->open();
            set->input->setOffset(0);
        } catch (zorException* e) {
            // The exception arrives as a pointer to be deleted. Holding it here keeps its message
            // readable while the text is built and releases it when the handler is left by the
            // throw.
            std::unique_ptr<zorException> failure(e);
            const char* message = e->getExcMsg();
            std::string text = svrFormat("vmrsdk_transform(StreamIn-FileOut): Transformation failed. Reason: %s, "
                                         "rc=%d",
                                         message != nullptr ? message : "", -e->getErrorCode());
            MOD_ERROR(text);
            throw new Exception(__FILE__, __LINE__, Exception::E_VMR_MODULE, true, text.c_str());
        }
    }
}

[[noreturn]] void badArgument(const std::string& text)
{
    throw new Exception(__FILE__, __LINE__, Exception::E_INVALID_PARAMETER, true, text.c_str());
}
} // namespace

int vmrsdk_transform(vmrPropertyList* attributes, unsigned char* input, long length, unsigned char** output,
                     long* outputLength)
{
    const char* tag = "BufIn-BufOut";
    // A missing property list is no error: it is logged, and the null pointer goes on to the
    // library.
    if (attributes == nullptr)
        MOD_WARN("vmrsdk_transform(" << tag << "): Null property list ignored");
    if (input == nullptr)
        badArgument("vmrsdk_transform(BufIn-BufOut): Null input buffer");
    if (length < 1)
        badArgument(svrFormat("vmrsdk_transform(BufIn-BufOut): Invalid input buffer length (%ld)", length));
    MOD_DEBUG("vmrsdk_transform(" << tag << "): Input buffer length: " << length);
    logAttributes(tag, attributes);
    return runLibrary(tag, "velmora_Mem",
                      [&] { return velmora_Mem(attributes, input, length, output, outputLength); });
}

void vmrsdk_freeStreamSets(vmrStreamSet* sets)
{
    while (sets != nullptr) {
        // The link is read before the set that holds it is freed.
        vmrStreamSet* next = sets->next;
        // The library never deletes caller-supplied streams: they are ours.
        delete sets->input;
        delete sets->documentIndex;
        delete sets->resource;
        delete sets->formDefinition;
        // The sets come from calloc, so they go back with free(), while their streams are C++
        // objects and need delete.
        free(sets);
        sets = next;
    }
}

vmrStreamSet* vmrsdk_makeStreamSets(vmrFilenameList* names)
{
    vmrStreamSet* head = nullptr;
    vmrStreamSet* last = nullptr;
    int count = 0;
    for (vmrFilenameList* node = names; node != nullptr; node = node->next) {
        // Skipped entries count too, so the number in the warning is the position in the caller's
        // list, starting at 1.
        count++;
        if (node->name == nullptr || node->name[0] == '\0') {
            MOD_WARN("vmrsdk_transform(StreamIn-FileOut): Ignored NULL URL (" << count << ") of input list");
            continue;
        }
        // calloc leaves the streams that are not set here null, which vmrsdk_freeStreamSets relies
        // on when it deletes all four.
        vmrStreamSet* set = static_cast<vmrStreamSet*>(calloc(1, sizeof(vmrStreamSet)));
        if (set == nullptr) {
            vmrsdk_freeStreamSets(head);
            throw "vmrsdk_transform(StreamIn-FileOut): Unable to allocate spools list";
        }
        (last != nullptr ? last->next : head) = set;
        // Appending at the tail keeps the sets in the order of the addresses.
        last = set;
        URLStream* input = new URLStream(node->name);
        set->input = input;
        // The run's input is named after the address's last path component.
        const char* slash = strrchr(node->name, '/');
        // "dir/in.afp" gives the name "in.afp"; a text without a slash is used whole.
        input->setName(const_cast<char*>(slash != nullptr ? slash + 1 : node->name));
    }
    return head;
}

int vmrsdk_transform(vmrPropertyList* attributes, vmrFilenameList* names, bool stream)
{
    const char* tag = stream ? "StreamIn-FileOut" : "FileIn-FileOut";
    if (attributes == nullptr)
        MOD_WARN("vmrsdk_transform(" << tag << "): Null property list ignored");
    if (names == nullptr)
        badArgument(stream ? "vmrsdk_transform(StreamIn-FileOut): Null input URL list"
                           : "vmrsdk_transform(FileIn-FileOut): Null input file name list");
    MOD_DEBUG("vmrsdk_transform(" << tag << "): Input " << (stream ? "URLs:" : "files:"));
    for (vmrFilenameList* node = names; node != nullptr; node = node->next) {
        if (node->name != nullptr)
            MOD_DEBUG(node->name);
    }
    logAttributes(tag, attributes);
    if (stream) {
        // The sets belong to this function, which releases them once on either way out: in the
        // handler before the exception goes on, or after the library has returned.
        vmrStreamSet* sets = vmrsdk_makeStreamSets(names);
        int rc;
        try {
            checkStreams(sets);
            rc = runLibrary(tag, "velmora_Stream", [&] { return velmora_Stream(attributes, sets); });
        } catch (...) {
            vmrsdk_freeStreamSets(sets);
            throw;
        }
        vmrsdk_freeStreamSets(sets);
        return rc;
    }
    return runLibrary(tag, "velmora_File", [&] { return velmora_File(attributes, names); });
}

int vmrsdk_transform(vmrPropertyList* attributes, vmrFilenameList* ids, vmrDocumentReader reader,
                     char* outputFileName)
{
    const char* tag = "ReaderIn-FileOut";
    if (attributes == nullptr)
        MOD_WARN("vmrsdk_transform(" << tag << "): Null property list ignored");
    if (ids == nullptr)
        badArgument("vmrsdk_transform(ReaderIn-FileOut): Null input file name list");
    // The reader is the library's only source for the documents, since the list carries just their
    // ids. With _vmrsdk_documentReader, the context must be installed before this call and its id
    // must match the one asked for.
    if (reader == nullptr)
        badArgument("vmrsdk_transform(ReaderIn-FileOut): Null reader callback");
    if (outputFileName == nullptr)
        badArgument("vmrsdk_transform(ReaderIn-FileOut): Null output filename");
    MOD_DEBUG("vmrsdk_transform(" << tag << "): Document ids:");
    for (vmrFilenameList* node = ids; node != nullptr; node = node->next) {
        if (node->name != nullptr)
            MOD_DEBUG(node->name);
    }
    logAttributes(tag, attributes);
    MOD_DEBUG("vmrsdk_transform(ReaderIn-FileOut): Output file name: " << outputFileName);
    return runLibrary(tag, "velmora_File_Reader",
                      [&] { return velmora_File_Reader(attributes, ids, reader, outputFileName); });
}
