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

// Closes a file written through f, checked: a write or close that failed
// (a full disk) is said, and the short file removed, so that no part of a
// document passes for the whole. True when the file is complete.
bool closeWritten(FILE* f, bool written, const std::string& name, const char* what)
{
    int err = errno;
    if (std::ferror(f))
        written = false;
    errno = 0;
    if (std::fclose(f) != 0 && written) {
        written = false;
        err = errno;
    }
    if (written)
        return true;
    if (err == 0)
        err = EIO;
    fprintf(consoleStream(), "Error! Unable to write file %s (rc=%d, msg=%s) with %s\n", name.c_str(), err,
            std::strerror(err), what);
    zorUtils::deleteFile(name.c_str());
    return false;
}

bool writeBytes(const std::string& name, const unsigned char* data, size_t length, const char* what)
{
    FILE* f = openFor(name, "wb", what);
    if (f == nullptr)
        return false;
    errno = 0;
    bool written = fwrite(data, 1, length, f) == length;
    return closeWritten(f, written, name, what);
}

int writeList(const std::string& name, const _vmr_AttributeKeyValue* list, const char* what)
{
    FILE* f = openFor(name, "w", what);
    if (f == nullptr)
        return -3;
    bool written = true;
    errno = 0;
    for (; list != nullptr && written; list = list->next)
        written = fprintf(f, "%s=%s\n", list->name != nullptr ? list->name : "",
                          list->value != nullptr ? list->value : "") >= 0;
    return closeWritten(f, written, name, what) ? 0 : -3;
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
        if (!writeBytes(target, document->buffer, static_cast<size_t>(document->length), "document"))
            return -2;
    }
    // The side files take the document's name without its extension; a dot
    // in a folder name is no extension ("out.dir/doc1" gives
    // "out.dir/doc1.idx"), nor is the leading dot of a hidden file.
    std::string base = target;
    const size_t slash = base.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > nameStart)
        base.resize(dot);

    if (document->indexList != nullptr && writeList(base + ".idx", document->indexList, "document indexes") < 0)
        return -3;
    for (const _vmr_UserDataElement* u = document->userDataList; u != nullptr; u = u->next) {
        if (u->data == nullptr || u->length == 0)
            continue;
        std::string name = base + "_" + plainId(u->id) + ".dat";
        if (!writeBytes(name, u->data, static_cast<size_t>(u->length), "document user data"))
            return -4;
    }
    if (document->properties != nullptr &&
        writeList(base + ".prop", document->properties, "document properties") < 0)
        return -3;
    return 0;
}
