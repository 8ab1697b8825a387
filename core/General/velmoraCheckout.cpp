// The document reader slot and the check-out family: stored documents
// fetched by id through the reader, merged into one file or one buffer.

#include "velmoraCheckout.h"
#include "velmoraFrame.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"
#include "zorVelmora.h"

extern zorString* pmsInputFileName;

static vmrDocumentReader vmrDocumentReaderHandler = nullptr;

extern "C" vmrDocumentReader velmora_setDocumentReader(vmrDocumentReader reader)
{
    vmrDocumentReader previous = vmrDocumentReaderHandler;
    vmrDocumentReaderHandler = reader;
    return previous;
}

vmrDocument* invokeDocumentReaderCallback(char* id)
{
    if (vmrDocumentReaderHandler == nullptr)
        velmora_setDocumentReader(_vmr_defaultDocumentReaderMem);
    return vmrDocumentReaderHandler(id);
}

vmrDocument* _vmr_defaultDocumentReaderMem(char* path)
{
    if (path == nullptr)
        return nullptr;
    errno = 0;
    long size = (long)zorUtils::getFileSize(path);
    if (size <= 0)
    {
        fprintf(pSTDERR, "Error! Invalid file size for document %s (rc=%d, msg=%s)\n", path, errno,
                strerror(errno));
        return nullptr;
    }
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
    {
        fprintf(pSTDERR, "Error! Unable to open the document %s (rc=%d, msg=%s)\n", path, errno,
                strerror(errno));
        return nullptr;
    }
    vmrDocument* document = (vmrDocument*)calloc(1, sizeof(vmrDocument));
    if (document == nullptr)
    {
        fclose(file);
        fprintf(pSTDERR, "Error! Unable to allocate memory for document %s object while reading (rc=%d, msg=%s)\n",
                path, errno, strerror(errno));
        return nullptr;
    }
    unsigned char* buffer = (unsigned char*)malloc((size_t)size);
    if (buffer == nullptr)
    {
        fclose(file);
        free(document);
        fprintf(pSTDERR, "Error! Unable to allocate memory for document %s buffer while reading (rc=%d, msg=%s)\n",
                path, errno, strerror(errno));
        return nullptr;
    }
    size_t got = fread(buffer, 1, (size_t)size, file);
    int err = errno;
    fclose(file);
    if (got < (size_t)size)
    {
        free(buffer);
        free(document);
        fprintf(pSTDERR, "Error! Unable to read document %s data (rc=%d, msg=%s)\n", path, err, strerror(err));
        return nullptr;
    }
    document->buffer = buffer;
    document->length = size;
    return document;
}

// ---- the check-out family ----

namespace
{

bool bIsCheckOutInitialized = false;

void installDefaultReader()
{
    if (vmrDocumentReaderHandler == nullptr)
        velmora_setDocumentReader(_vmr_defaultDocumentReaderMem);
}

void forgetReader()
{
    vmrDocumentReaderHandler = nullptr;
}

const vmrFamily kCheckOutFamily = {&bIsCheckOutInitialized, installDefaultReader, forgetReader};
const vmrRunLines kCheckOutRunLines = {"\n\nCheckOut started at : %s\n", "\n\nCheckOut finished at : %s\n", nullptr};
// Log mask of the kernel's general messages.
const uint32_t kLogGeneral = 0x10F;

// The settings one output file name gives (see build2file). The name is the
// caller's text, not a pattern: '%' is doubled so that no conversion runs
// on it, and the pattern's format is found by its closing quote, so quotes
// and commas in the name stay what they are.
void applyOutputName(zorIni* ini, const std::string& output)
{
    const size_t slash = output.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (slash != std::string::npos)
        ini->setOutputFilePath(output.substr(0, nameStart).c_str());
    std::string name = output.substr(nameStart);
    // A dot in a folder name is no extension.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        if (dot + 1 < name.size())
            ini->setCustomFileExtension(name.c_str() + dot + 1);
        name.resize(dot);
    }
    std::string pattern = "\"";
    for (char c : name) {
        if (c == '%')
            pattern += '%';
        pattern += c;
    }
    pattern += '"';
    ini->setFilenamePattern(pattern.c_str());
}

// The option model of a check-out run, with the check-out mark.
zorIni* checkOutSettings()
{
    pmIni = zorGlobalDSPool::getSingleton()->getIni();
    pmIni->setCheckOut(true);
    return pmIni;
}

// The steps both check-out runs share after their own settings: no
// document range, the consistency check, the start of the run with the
// run's own input check and then the id list's, the kernel made and
// started.
vmrRunClock startCheckOutRun(vmrFilenameList* ids, const std::function<void()>& checkOutput)
{
    pmIni->setStartDocumentID(0);
    pmIni->setEndDocumentID(0);
    bool settingsOk = pmIni->validateSelf();
    vmrRunClock clock = beginKernelRun(settingsOk, [&] {
        checkOutput();
        if (ids == nullptr)
            throw new zorException(__FILE__, __LINE__, zorException::NULL_DOC_LIST, zorException::SEVERITY_ERROR,
                                   true);
    });
    initialize();
    pmVelmora->initialize();
    return clock;
}

// Releases a document the loop fetched, on every path: its buffer and the
// record are the library's once the reader returned them.
struct FetchedDocument {
    vmrDocument* document;
    ~FetchedDocument()
    {
        if (document != nullptr)
            free(document->buffer);
        free(document);
    }
};

} // namespace

int initCheckOut()
{
    return initFamily(kCheckOutFamily);
}

int cleanCheckOut()
{
    return cleanFamily(kCheckOutFamily);
}

int mergedCheckoutProcess(vmrFilenameList* ids)
{
    int count = 0;
    for (vmrFilenameList* node = ids; node != nullptr; node = node->next)
        ++count;
    const bool quiet = pmIni->isQuiet();
    // The check-out stream fetches the documents one after another while
    // the kernel reads; an id without document is skipped there.
    int unsupported = processOneInput("checkout", [&] { pmVelmora->initializeCheckoutProcess(ids, "checkout"); });
    if (!quiet)
        fprintf(pSTDERR, "\nTotal number of files processed: %d \n", count);
    return unsupported;
}

int checkoutProcess(vmrFilenameList* ids)
{
    int count = 0;
    int unsupported = 0;
    const bool quiet = pmIni->isQuiet();
    for (vmrFilenameList* node = ids; node != nullptr; node = node->next) {
        ++count;
        const char* id = node->name != nullptr ? node->name : "";
        FetchedDocument fetched{invokeDocumentReaderCallback(node->name)};
        if (fetched.document == nullptr) {
            if (!quiet)
                fprintf(pSTDERR, "Warning! There is no document object corresponding to the Doc Id:%s\n", id);
            if (zorLogStream* log = zorGlobalDSPool::logWith(kLogGeneral))
                log->log("Warning! There is no document object corresponding to the Doc Id:%s\n", id);
            continue;
        }
        delete pmsInputFileName;
        pmsInputFileName = new zorString(id);
        vmrDocument* document = fetched.document;
        int n = processOneInput(id, [&] {
            pmVelmora->initializeBufferProcess(document->buffer,
                                               document->length > 0 ? static_cast<uint64_t>(document->length) : 0,
                                               id);
        });
        // The first document with skipped objects decides the result.
        if (unsupported == 0)
            unsupported = n;
    }
    if (!quiet)
        fprintf(pSTDERR, "\nTotal number of files processed: %d \n", count);
    return unsupported;
}

int build2file(vmrFilenameList* ids, char* output)
{
    if (int rc = startFamily(kCheckOutFamily); rc < 0)
        return rc;
    vmrRunHandling handling;
    return guardRun(handling, [&] {
        checkOutSettings();
        if (output != nullptr && *output != '\0')
            applyOutputName(pmIni, output);
        vmrRunClock clock = startCheckOutRun(ids, [&] {
            if (output == nullptr || *output == '\0')
                throw new zorException(__FILE__, __LINE__, zorException::NULL_OUTPUT_FILE_NAME,
                                       zorException::SEVERITY_ERROR, true);
        });
        int unsupported = mergedCheckoutProcess(ids);
        return endKernelRun(unsupported, true, clock, kCheckOutRunLines);
    });
}

int build2mem(vmrFilenameList* ids, char** output, long* outputLength)
{
    if (output == nullptr || outputLength == nullptr)
        return -1;
    *output = nullptr;
    *outputLength = 0;
    if (int rc = startFamily(kCheckOutFamily); rc < 0)
        return rc;
    vmrRunHandling handling;
    return guardRun(handling, [&] {
        checkOutSettings()->setMemoryOutputStream(true);
        vmrRunClock clock = startCheckOutRun(ids, [] {});
        int unsupported = checkoutProcess(ids);
        // The merged output is finished with the kernel; held here until the
        // run has ended well, then the caller's.
        struct Taken {
            unsigned char* data = nullptr;
            long length = 0;
            ~Taken() { free(data); }
        } taken;
        int status = endKernelRun(unsupported, true, clock, kCheckOutRunLines, [&] {
            taken.data = pmVelmora->getDocumentBuffer();
            taken.length = static_cast<long>(pmVelmora->getDocumentBufferLength());
            pmVelmora->resetDocumentBufferAndLength();
        });
        *output = reinterpret_cast<char*>(taken.data);
        *outputLength = taken.data != nullptr ? taken.length : 0;
        taken.data = nullptr;
        return status;
    });
}

extern "C" int velmora_File_Reader(vmrPropertyList* attributes, vmrFilenameList* ids, vmrDocumentReader reader,
                                   char* output)
{
    if (ids == nullptr)
        return -1;
    velmora_setDocumentReader(reader);
    return runPublicCall(kCheckOutFamily, attributes, [&] { return build2file(ids, output); });
}

extern "C" int velmora_Mem_Reader(vmrPropertyList* attributes, vmrFilenameList* ids, vmrDocumentReader reader,
                                  char** output, long* outputLength)
{
    if (ids == nullptr)
        return -1;
    velmora_setDocumentReader(reader);
    return runPublicCall(kCheckOutFamily, attributes, [&] {
        // The documents' outputs always merge into the one buffer.
        pmIni = zorGlobalDSPool::getSingleton()->getIni();
        pmIni->setOPFileCreationMode(zorIni::FCM_DOC_MERGE);
        return build2mem(ids, output, outputLength);
    });
}
