// Embedded-file attachments: the name tree of the catalog's /Names, one file
// specification and one embedded-file stream per attachment, and for PDF/A-3
// the associated-file relationship and the catalog's /AF array.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "zpdfPrivate.h"

namespace {

const char attachModule[] = "Attachments";

// Gates the parts that are written only for PDF/A-3: the /AF array in the catalog, /AFRelationship
// in the file specification and /Subtype on the embedded stream.
bool pdfa3(const _zpdf_doc* doc)
{
    return doc->pdfaEnabled && doc->pdfaPart == 3;
}

// The bytes of a name: regular characters as they are, every other byte
// (delimiters, white space, '#', the slash between type and subtype) as #XX.
std::string nameBytes(const char* text)
{
    // For example "text/plain" becomes "text#2Fplain". Since '#' is escaped too, the input must be
    // raw text: a name that is already escaped would be escaped a second time. Reading through
    // unsigned char keeps bytes above 0x7F positive, so %02X yields two digits and the result fits
    // hex with its terminator.
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < 0x21 || *p > 0x7E || std::strchr("#()<>[]{}/%", *p) != nullptr) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "#%02X", *p);
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out;
}

// The file name of a path: after the last slash, else after the last
// backslash, else the whole path.
const char* baseName(const char* path)
{
    // The result points into path, so it lives only as long as path does. A path ending in a slash
    // gives an empty name, and "a\b/c\d" gives "c\d" because a slash takes precedence over any
    // backslash.
    const char* slash = std::strrchr(path, '/');
    if (slash != nullptr)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash != nullptr ? backslash + 1 : path;
}

void writeString(_zpdf_doc* doc, const char* text, int objectNumber)
{
    zpdfWriteString(doc, text, std::strlen(text), objectNumber);
}

void writeDate(_zpdf_doc* doc, const char* key, time_t time, int objectNumber)
{
    // Zero means the time is unknown, which is what calloc leaves in an entry, and then neither
    // key nor value is written. The key goes out only once the date has been formatted, so a
    // failure cannot leave a key without a value. "D:" plus 14 digits and the terminator take 17
    // of the 32 bytes.
    if (time <= 0)
        return;
    struct tm utc;
    char date[32] = "D:";
    if (gmtime_r(&time, &utc) == nullptr || std::strftime(date + 2, sizeof date - 2, "%Y%m%d%H%M%S", &utc) == 0)
        return;
    _zpdf_pdfWrite(doc, key);
    writeString(doc, date, objectNumber);
}

const char* relationshipName(int relationship)
{
    switch (relationship) {
    case 0: return "source";
    case 1: return "data";
    case 2: return "alternative";
    case 3: return "supplement";
    default: return "unspecified";
    }
}

// Releases an entry with everything it owns. Fields still null are fine for free, so it also
// serves a half-built entry. It does not follow next: a caller walking the list has to read that
// pointer first.
void freeEntry(_zpdf_attachment* entry)
{
    std::free(entry->name);
    std::free(entry->path);
    std::free(entry->description);
    std::free(entry->file.filter);
    std::free(entry->file.data);
    std::free(entry->file.mediaType);
    std::free(entry);
}

} // namespace

extern "C" {

// Only records the attachment; the contents are read in _zpdf_attachment_writeEmbeddedFiles, so
// the file has to exist until then. Returns 0 on success, -1 for a null document or path, -2 when
// the list and -3 when the entry cannot be allocated. A failed entry is never linked in.
int zpdf_addAttachment(_zpdf_doc* doc, const char* path, const char* description,
                       const char* mediaType, int relationship)
{
    if (doc == nullptr || path == nullptr)
        return -1;
    if (doc->attachments == nullptr) {
        doc->attachments = static_cast<_zpdf_attachment_list*>(std::calloc(1, sizeof(_zpdf_attachment_list)));
        if (doc->attachments == nullptr) {
            zpdf_Error(doc, -2, attachModule, "Unable to allocate attachments list");
            return -2;
        }
    }
    // Zeroed memory matters here: a null name asks for a generated one, a null filter means
    // uncompressed data, and zero size and times keep /Params out.
    auto* entry = static_cast<_zpdf_attachment*>(std::calloc(1, sizeof(_zpdf_attachment)));
    if (entry != nullptr) {
        entry->path = zpdfCopy(path);
        entry->description = zpdfCopy(description);
        entry->file.mediaType = zpdfCopy(mediaType);
    }
    // Description and media type are optional, so a null copy counts as a failure only when there
    // was text to copy.
    if (entry == nullptr || entry->path == nullptr || (description != nullptr && entry->description == nullptr) ||
        (mediaType != nullptr && entry->file.mediaType == nullptr)) {
        if (entry != nullptr)
            freeEntry(entry);
        zpdf_Error(doc, -3, attachModule, "Unable to allocate attachment entry for file %s", path);
        return -3;
    }
    entry->relationship = relationship;
    // A file missing now is reported when it is written.
    struct stat info;
    if (::stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IRUSR)) {
        entry->file.size = static_cast<int64_t>(info.st_size);
        entry->file.modificationTime = info.st_mtime;
    }
    _zpdf_attachment_list* list = doc->attachments;
    // Appending at the tail keeps the order of the calls, and an entry's position in the list
    // determines its object numbers.
    if (list->tail != nullptr)
        list->tail->next = entry;
    else
        list->head = entry;
    list->tail = entry;
    ++list->count;
    return 0;
}

int zpdf_hasAttachments(_zpdf_doc* doc)
{
    return doc != nullptr && doc->attachments != nullptr && doc->attachments->count > 0 ? 1 : 0;
}

// Writes the /Names entry whether or not there are attachments, so that check is left to the
// caller. nameTreeObject has to be the number zpdfNumberAttachments stored, since the /AF
// references are counted from the stored one.
int _zpdf_attachment_writePropertiesOnCatalog(_zpdf_doc* doc, int nameTreeObject)
{
    if (doc == nullptr)
        return -1;
    zpdfPrintf(doc, "/Names <</EmbeddedFiles %d 0 R>>\n", nameTreeObject);
    if (pdfa3(doc) && doc->attachments != nullptr) {
        _zpdf_pdfWrite(doc, "/AF [");
        // File specifications sit at every second number after the name tree. With the tree at 10
        // and three attachments the array is "11 0 R 13 0 R 15 0 R".
        const int first = doc->roleObjects[ZPDF_ROLE_EMBEDDED_FILES] + 1;
        for (int i = 0; i < doc->attachments->count; ++i) {
            // Six references go on a line. The newline after the sixth replaces the space, so the
            // seventh (i = 6) is written without one.
            zpdfPrintf(doc, i % 6 == 0 ? "%d 0 R" : " %d 0 R", first + 2 * i);
            if (i % 6 == 5)
                _zpdf_pdfWrite(doc, "\n");
        }
        _zpdf_pdfWrite(doc, "]\n");
    }
    return 0;
}

int64_t _zpdf_attachment_writeFileSpec(_zpdf_doc* doc, _zpdf_attachment* entry, int objectNumber,
                                       int embeddedFileObject)
{
    if (doc == nullptr || entry == nullptr)
        return -1;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, objectNumber);
    _zpdf_pdfWrite(doc, "<</Type /Filespec");
    // Just the last path component goes into the document, under both /F and /UF, so the
    // directories of the writing machine are not exposed.
    if (entry->path != nullptr) {
        _zpdf_pdfWrite(doc, " /F ");
        writeString(doc, baseName(entry->path), objectNumber);
        _zpdf_pdfWrite(doc, " /UF ");
        writeString(doc, baseName(entry->path), objectNumber);
    }
    if (entry->description != nullptr) {
        _zpdf_pdfWrite(doc, " /Desc ");
        writeString(doc, entry->description, objectNumber);
    }
    if (pdfa3(doc)) {
        _zpdf_pdfWrite(doc, " /AFRelationship /");
        _zpdf_pdfWrite(doc, relationshipName(entry->relationship));
    }
    zpdfPrintf(doc, " /EF <</F %d 0 R>>", embeddedFileObject);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

// The data must already be loaded and, if filter is set, already encoded by that filter, because
// the bytes are written as they stand. length counts those stored bytes, while size is that of the
// file on disk.
int64_t _zpdf_attachment_writeEmbeddedFile(_zpdf_doc* doc, _zpdf_embedded_file* file, int objectNumber)
{
    if (doc == nullptr || file == nullptr || file->data == nullptr)
        return -1;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, objectNumber);
    if (file->filter != nullptr) {
        _zpdf_pdfWrite(doc, "<</Filter /");
        _zpdf_pdfWrite(doc, file->filter);
    } else {
        _zpdf_pdfWrite(doc, "<<");
    }
    zpdfPrintf(doc, " /Length %lld", static_cast<long long>(file->length));
    if (pdfa3(doc)) {
        if (file->mediaType == nullptr) {
            _zpdf_pdfWrite(doc, " /Subtype /application#2Foctet-stream\n");
        } else {
            // The whole type goes into the name #-escaped, the slash as #2F.
            _zpdf_pdfWrite(doc, " /Subtype /");
            _zpdf_pdfWrite(doc, nameBytes(file->mediaType).c_str());
            // The newline is layout only: whatever follows begins with a space or with ">>", and
            // either one ends the name.
            if (std::strchr(file->mediaType, '/') == nullptr)
                _zpdf_pdfWrite(doc, "\n");
        }
    }
    bool checksum = false;
    for (unsigned char b : file->checksum)
        checksum = checksum || b != 0;
    if (file->size > 0 || file->creationTime > 0 || file->modificationTime > 0 || checksum) {
        _zpdf_pdfWrite(doc, " /Params <<");
        if (file->size > 0)
            zpdfPrintf(doc, "/Size %lld", static_cast<long long>(file->size));
        writeDate(doc, " /ModDate ", file->modificationTime, objectNumber);
        writeDate(doc, " /CreationDate ", file->creationTime, objectNumber);
        _zpdf_pdfWrite(doc, ">>");
    }
    _zpdf_pdfWrite(doc, ">>");
    _zpdf_WriteStream(doc, file->data, static_cast<size_t>(file->length), objectNumber, 0);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

// Two passes over the list: the first writes the name tree, the second loads and writes the files
// one by one. The tree can refer to objects not yet written because the numbers are fixed in
// advance: with the tree at 10, entry 0 has its specification at 11 and its stream at 12, entry 1
// has 13 and 14. Both passes must therefore count i alike.
int64_t _zpdf_attachment_writeEmbeddedFiles(_zpdf_doc* doc, _zpdf_attachment_list* list, int nameTreeObject)
{
    if (doc == nullptr || list == nullptr || list->head == nullptr)
        return -1;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, nameTreeObject);
    _zpdf_pdfWrite(doc, "<</Names[\n");
    int generated = 0;
    int i = 0;
    for (_zpdf_attachment* e = list->head; e != nullptr; e = e->next, ++i) {
        if (e->name != nullptr) {
            writeString(doc, e->name, nameTreeObject);
        } else {
            // The counter advances only for entries without a name, so those become mef0, mef1 and
            // so on, whatever named entries stand between them.
            const std::string name = "mef" + std::to_string(generated++);
            writeString(doc, name.c_str(), nameTreeObject);
        }
        zpdfPrintf(doc, " %d 0 R\n", nameTreeObject + 1 + 2 * i);
    }
    _zpdf_pdfWrite(doc, "]>>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);

    i = 0;
    for (_zpdf_attachment* e = list->head; e != nullptr; e = e->next, ++i) {
        _zpdf_embedded_file& file = e->file;
        const char* path = e->path != nullptr ? e->path : "null";
        if (doc->compress) {
            _zpdf_flate_output out;
            const int rc = _zpdf_zlib_encodeFile(doc, e->path, &out);
            if (rc < 0) {
                zpdf_Error(doc, -2, attachModule, "Unable to compress attachment file %s", path);
                return rc;
            }
            file.data = out.data;
            file.length = out.length;
            // The previous filter name is released first, so writing the same list again does not
            // leak it.
            std::free(file.filter);
            file.filter = zpdfCopy("FlateDecode");
        } else {
            uint64_t size = 0;
            if (e->path == nullptr || _zpdf_readFile(e->path, &file.data, &size) != 1) {
                zpdf_Error(doc, -2, attachModule, "Unable to read attachment file %s", path);
                return -2;
            }
            file.length = static_cast<int64_t>(size);
        }
        _zpdf_attachment_writeFileSpec(doc, e, nameTreeObject + 1 + 2 * i, nameTreeObject + 2 + 2 * i);
        _zpdf_attachment_writeEmbeddedFile(doc, &file, nameTreeObject + 2 + 2 * i);
        // Each file is held only while it is written.
        std::free(file.data);
        // Clearing the pointer keeps freeEntry from freeing the same buffer again.
        file.data = nullptr;
    }
    return static_cast<int64_t>(doc->bytesWritten);
}

void _zpdf_freeAttachments(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->attachments == nullptr)
        return;
    for (_zpdf_attachment* e = doc->attachments->head; e != nullptr;) {
        _zpdf_attachment* next = e->next;
        freeEntry(e);
        e = next;
    }
    std::free(doc->attachments);
    // With the pointer cleared, a second call does nothing and zpdf_addAttachment can start a new
    // list.
    doc->attachments = nullptr;
}

} // extern "C"

// Reserves one number for the name tree and two for each attachment: with *next at 10 and three
// attachments the tree gets 10 and *next becomes 17. It has to run after the last
// zpdf_addAttachment and before the catalog and the attachments are written, as both rely on the
// stored number.
void zpdfNumberAttachments(_zpdf_doc* doc, int* next)
{
    if (!zpdf_hasAttachments(doc))
        return;
    doc->roleObjects[ZPDF_ROLE_EMBEDDED_FILES] = (*next)++;
    *next += 2 * doc->attachments->count;
}

int zpdfWriteAttachments(_zpdf_doc* doc)
{
    const int number = doc->roleObjects[ZPDF_ROLE_EMBEDDED_FILES];
    // No number was reserved, so there is nothing to write and that counts as success.
    if (number <= 0)
        return 0;
    return _zpdf_attachment_writeEmbeddedFiles(doc, doc->attachments, number) < 0 ? -1 : 0;
}
