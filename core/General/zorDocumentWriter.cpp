// The document writer slot and the default writer of check-in runs.

#include "zorDocumentWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zorUtils.h"
#include "zorVelmora.h"

namespace
{
vmrDocumentWriter vmrDocumentWriterHandler = nullptr;

FILE* consoleStream() { return pSTDERR != nullptr ? pSTDERR : stderr; }

FILE* openFor(const std::string& name, const char* mode, const char* what)
{
    FILE* f = zorUtils::openASCII(name.c_str(), mode);
    if (f == nullptr) {
        int rc = errno;
        fprintf(consoleStream(), "Error! Unable to open file %s (rc=%d, msg=%s) to write %s\n", name.c_str(), rc,
                std::strerror(rc), what);
    }
    return f;
}

int writeList(const std::string& name, const _vmr_AttributeKeyValue* list, const char* what)
{
    FILE* f = openFor(name, "w", what);
    if (f == nullptr)
        return -3;
    for (; list != nullptr; list = list->next)
        fprintf(f, "%s=%s\n", list->name != nullptr ? list->name : "", list->value != nullptr ? list->value : "");
    zorUtils::closeFile(f);
    return 0;
}

// A user-data id comes from the input and names a file beside the document:
// its path separators become '_', and so does the second dot of "..", so no
// id reaches another folder. Plain ids keep their file names.
std::string plainId(const char* id)
{
    std::string out;
    for (const char* p = id != nullptr ? id : ""; *p != '\0'; ++p) {
        const bool separator = *p == '/' || *p == '\\';
        const bool secondDot = *p == '.' && !out.empty() && out.back() == '.';
        out += separator || secondDot ? '_' : *p;
    }
    return out;
}
} // namespace

extern "C" vmrDocumentWriter velmora_setDocumentWriter(vmrDocumentWriter writer)
{
    vmrDocumentWriter previous = vmrDocumentWriterHandler;
    vmrDocumentWriterHandler = writer;
    return previous;
}

vmrDocumentWriter getDocumentWriter() { return vmrDocumentWriterHandler; }

int invokeDocumentWriterCallback(vmrDocument* document)
{
    if (vmrDocumentWriterHandler == nullptr)
        vmrDocumentWriterHandler = _defaultDocumentWriterMem;
    return vmrDocumentWriterHandler(document);
}

int _defaultDocumentWriterMem(vmrDocument* document)
{
    if (document == nullptr)
        return -1;
    // The writer owns the buffer it receives: the default one releases it
    // once written, whatever the outcome.
    struct Release {
        vmrDocument* d;
        ~Release()
        {
            free(d->buffer);
            d->buffer = nullptr;
            d->length = 0;
        }
    } release{document};

    const std::string target = zorVelmora::sCheckInOutputFilename;
    if (document->buffer != nullptr && document->length != 0) {
        FILE* f = openFor(target, "wb", "document");
        if (f == nullptr)
            return -2;
        fwrite(document->buffer, 1, static_cast<size_t>(document->length), f);
        zorUtils::closeFile(f);
    }
    std::string base = target;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot != 0)
        base.resize(dot);

    if (document->indexList != nullptr && writeList(base + ".idx", document->indexList, "document indexes") < 0)
        return -3;
    for (const _vmr_UserDataElement* u = document->userDataList; u != nullptr; u = u->next) {
        if (u->data == nullptr || u->length == 0)
            continue;
        std::string name = base + "_" + plainId(u->id) + ".dat";
        FILE* f = openFor(name, "wb", "document user data");
        if (f == nullptr)
            return -4;
        fwrite(u->data, 1, static_cast<size_t>(u->length), f);
        zorUtils::closeFile(f);
    }
    if (document->properties != nullptr &&
        writeList(base + ".prop", document->properties, "document properties") < 0)
        return -3;
    return 0;
}
