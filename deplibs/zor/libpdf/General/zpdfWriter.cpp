// zpdf_finalizeAll: the whole file in one sequential pass. Every object takes
// its number in a numbering pass, then the writing pass visits the same
// objects in the same order, so numbers ascend through the file. Both passes
// walk one table of steps; a kind of object that has no records in a
// document adds nothing to either pass.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "zpdfPrivate.h"

namespace {

// Bytes of the header's second line: a comment of four bytes above 127 marks
// the file as binary for transfer programs.
const unsigned char binaryMarker[] = {0xD4, 0xC1, 0xC1, 0xE2, 0};

// The next free object number while the numbering pass runs.
struct Numbering {
    _zpdf_doc* doc;
    int next;

    int take() { return next++; }
};

// The offset table, sized once the numbering pass knows the count.
bool makeOffsetTable(_zpdf_doc* doc, int count)
{
    std::free(doc->objectOffsets);
    doc->objectOffsets = static_cast<uint64_t*>(std::calloc(static_cast<size_t>(count), sizeof(uint64_t)));
    _zpdf_malloc_check(doc->objectOffsets);
    doc->objectCapacity = doc->objectOffsets != nullptr ? count : 0;
    return doc->objectOffsets != nullptr;
}

// A text written through the string writer, so that no byte of it can end
// the string early; an empty text is an empty string.
void writeStringValue(_zpdf_doc* doc, const char* key, const char* text, int objectNumber)
{
    if (text == nullptr)
        return;
    _zpdf_pdfWrite(doc, key);
    zpdfWriteString(doc, text, std::strlen(text), objectNumber);
    _zpdf_pdfWrite(doc, "\n");
}

// "%" + text + "\n"; every line break of the text starts a new comment line.
void writeComment(_zpdf_doc* doc, const char* text)
{
    const char* p = text;
    for (;;) {
        const size_t length = std::strcspn(p, "\r\n");
        _zpdf_pdfWrite(doc, "%");
        _zpdf_pdfBinaryWrite(doc, p, length);
        _zpdf_pdfWrite(doc, "\n");
        p += length;
        if (*p == '\0')
            return;
        if (p[0] == '\r' && p[1] == '\n')
            ++p;
        ++p;
    }
}

void writeComments(_zpdf_doc* doc, const _zpdf_comment* node)
{
    for (; node != nullptr; node = node->next)
        writeComment(doc, node->text);
}

// ---------------------------------------------------------------- catalog

int numberCatalog(Numbering& n)
{
    n.doc->roleObjects[ZPDF_ROLE_CATALOG] = n.take();
    return 0;
}

const char* pageModeName(int mode)
{
    switch (mode & 0xFF) {
    case 1: return "UseOutlines";
    case 2: return "UseThumbs";
    case 4: return "UseAttachments";
    default: return nullptr;
    }
}

int writeCatalog(_zpdf_doc* doc)
{
    const int* roles = doc->roleObjects;
    const int* prefs = doc->viewerPreferences;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, roles[ZPDF_ROLE_CATALOG]);
    zpdfPrintf(doc, "<<\n/Type /Catalog\n/Pages %d 0 R\n", roles[ZPDF_ROLE_PAGES]);
    if (roles[ZPDF_ROLE_OUTLINES] > 0)
        zpdfPrintf(doc, "/Outlines %d 0 R\n", roles[ZPDF_ROLE_OUTLINES]);
    if (roles[ZPDF_ROLE_EMBEDDED_FILES] > 0)
        _zpdf_attachment_writePropertiesOnCatalog(doc, roles[ZPDF_ROLE_EMBEDDED_FILES]);
    if (roles[ZPDF_ROLE_ACROFORM] > 0)
        zpdfPrintf(doc, "/AcroForm %d 0 R\n", roles[ZPDF_ROLE_ACROFORM]);
    if (roles[ZPDF_ROLE_STRUCT_TREE] > 0) {
        _zpdf_pdfWrite(doc, "/MarkInfo<</Marked true>>\n");
        zpdfPrintf(doc, "/StructTreeRoot %d 0 R\n", roles[ZPDF_ROLE_STRUCT_TREE]);
    }
    // The metadata stream is referred to only when it has a number, so the
    // catalog never points at an object that is not in the file.
    if (doc->pdfaEnabled)
        zpdfWriteOutputIntentRefs(doc);
    if (doc->pdfaEnabled && roles[ZPDF_ROLE_METADATA] > 0)
        zpdfPrintf(doc, "/Metadata %d 0 R\n", roles[ZPDF_ROLE_METADATA]);
    if (doc->pdfuaEnabled && doc->language != nullptr)
        writeStringValue(doc, "/Lang", doc->language, roles[ZPDF_ROLE_CATALOG]);
    if (!doc->pdfaEnabled && doc->pdfuaEnabled && roles[ZPDF_ROLE_METADATA] > 0)
        zpdfPrintf(doc, "/Metadata %d 0 R\n", roles[ZPDF_ROLE_METADATA]);
    const int mode = prefs[0];
    bool fullScreen = false;
    if (mode != 0) {
        if ((mode & 0xF0) == 0xF0) {
            _zpdf_pdfWrite(doc, "/PageMode /FullScreen\n");
            fullScreen = true;
        } else if (const char* name = pageModeName(mode)) {
            zpdfPrintf(doc, "/PageMode /%s\n", name);
        }
    }
    static const char* const layouts[4] = {"SinglePage", "OneColumn", "TwoColumnLeft",
                                           "TwoColumnRight"};
    if (prefs[7] != 0)
        zpdfPrintf(doc, "/PageLayout /%s\n", layouts[((prefs[7] % 4) + 4) % 4]);
    static const char* const flags[6] = {"/HideToolbar true\n",  "/HideMenubar true\n",
                                         "/HideWindowUI true\n", "/FitWindow true\n",
                                         "/CenterWindow true\n", "/DisplayDocTitle true\n"};
    bool anyFlag = false;
    for (int i = 0; i < 6; ++i)
        anyFlag = anyFlag || prefs[1 + i] != 0;
    if (fullScreen || anyFlag) {
        _zpdf_pdfWrite(doc, "/ViewerPreferences <<\n");
        for (int i = 0; i < 6; ++i)
            if (prefs[1 + i] != 0)
                _zpdf_pdfWrite(doc, flags[i]);
        if (fullScreen) {
            const char* name = pageModeName((mode & 0xFF) - 0xF0);
            zpdfPrintf(doc, "/NonFullScreenPageMode /%s\n", name != nullptr ? name : "UseNone");
        }
        _zpdf_pdfWrite(doc, ">>\n");
    }
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return 0;
}

// ------------------------------------------------- page tree and ProcSet

int numberPageTree(Numbering& n)
{
    n.doc->roleObjects[ZPDF_ROLE_PAGES] = n.take();
    n.doc->roleObjects[ZPDF_ROLE_PROCSET] = n.take();
    return 0;
}

int writePageTree(_zpdf_doc* doc)
{
    _zpdf_FillAndWriteIndirectObjectBegin(doc, doc->roleObjects[ZPDF_ROLE_PAGES]);
    zpdfPrintf(doc, "<<\n/Type /Pages\n/Count %d\n/Kids [ ", doc->pageObjectCount);
    // The tree is flat: every page is a kid, in page-number order.
    for (int p = 1; p <= doc->highestPage; ++p)
        if (const _zpdf_page_slot* slot = zpdfInitialisedPage(doc, p))
            zpdfPrintf(doc, "%d 0 R ", slot->objectNumber);
    _zpdf_pdfWrite(doc, "]\n>>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);

    _zpdf_FillAndWriteIndirectObjectBegin(doc, doc->roleObjects[ZPDF_ROLE_PROCSET]);
    if (doc->imageCount != 0) {
        _zpdf_pdfWrite(doc, "[/PDF /Text");
        if (doc->procSetFlags & 1)
            _zpdf_pdfWrite(doc, " /ImageB ");
        if (doc->procSetFlags & 2)
            _zpdf_pdfWrite(doc, " /ImageC ");
        if (doc->procSetFlags & 4)
            _zpdf_pdfWrite(doc, " /ImageI ");
        _zpdf_pdfWrite(doc, "]\n");
    } else {
        _zpdf_pdfWrite(doc, "[/PDF /Text]\n");
    }
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return 0;
}

// ------------------------------------------------------------------ pages

int numberPages(Numbering& n)
{
    _zpdf_doc* doc = n.doc;
    doc->pageObjectCount = 0;
    for (int p = 1; p <= doc->highestPage; ++p) {
        _zpdf_page_slot* slot = zpdfInitialisedPage(doc, p);
        if (slot == nullptr)
            continue;
        slot->objectNumber = n.take();
        n.take(); // the contents
        ++doc->pageObjectCount;
        if (zpdf_finalizePage(doc, p) < 0)
            zpdfFail(doc);
    }
    return 0;
}

void writePageObject(_zpdf_doc* doc, const _zpdf_page_slot* slot)
{
    _zpdf_page_info shared;
    const _zpdf_page_info* info = zpdfWrittenPage(slot, &shared);
    _zpdf_FillAndWriteIndirectObjectBegin(doc, slot->objectNumber);
    zpdfPrintf(doc, "<<\n/Type /Page\n/Parent %d 0 R\n/Resources <<\n", doc->roleObjects[ZPDF_ROLE_PAGES]);
    zpdfWritePageFonts(doc, info);
    zpdfWritePageImages(doc, info);
    zpdfWritePageGraphicsResources(doc, info);
    zpdfPrintf(doc, "/ProcSet %d 0 R >>\n", doc->roleObjects[ZPDF_ROLE_PROCSET]);
    _zpdf_pdfWrite(doc, "/MediaBox [");
    _zpdf_pdfWrite(doc, slot->boxes->mediaBox);
    _zpdf_pdfWrite(doc, "]\n/CropBox [");
    _zpdf_pdfWrite(doc, slot->boxes->cropBox);
    zpdfPrintf(doc, "]\n/Rotate %d\n/Contents %d 0 R\n", slot->quarterTurns * 90, slot->objectNumber + 1);
    if (info != nullptr) {
        zpdfWritePageAnnots(doc, info);
        if (info->duration > 0)
            zpdfPrintf(doc, "/Dur %.3f\n", static_cast<double>(info->duration));
        if (info->transition != nullptr) {
            _zpdf_pdfWrite(doc, "/Trans << ");
            _zpdf_pdfWrite(doc, info->transition);
            _zpdf_pdfWrite(doc, " >>\n");
        }
        writeComments(doc, info->pageCommentsHead);
        if (info->structParents != -1)
            zpdfPrintf(doc, "/StructParents %d\n/Tabs/S\n", info->structParents);
    }
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

// A stream object body: the data, or an empty stream for no data.
void writeStreamBody(_zpdf_doc* doc, unsigned char* data, size_t length, int objectNumber)
{
    if (data != nullptr && length > 0)
        _zpdf_WriteStream(doc, data, length, objectNumber, 0);
    else
        _zpdf_pdfWrite(doc, "\nstream\n\nendstream\n");
}

// Bytes of written contents after which the free memory they leave is
// given back to the system.
const uint64_t contentsTrimStep = 1u << 20;

// Gives back the memory of contents already written. A document written to
// memory keeps its pages' contents in small blocks until it is written,
// while the output grows in a block of its own: without this the freed
// blocks stay resident, and the process holds the contents twice.
void releaseWrittenContents(_zpdf_doc* doc, size_t freed)
{
    doc->contentsFreed += freed;
    if (doc->contentsFreed < contentsTrimStep)
        return;
    doc->contentsFreed = 0;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The contents kept in memory, compressed or not; freed once written.
void writeContentsFromMemory(_zpdf_doc* doc, _zpdf_page_slot* slot)
{
    _zpdf_page_info* info = slot->info;
    const int number = slot->objectNumber + 1;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    if (info != nullptr && info->compressedContents != nullptr) {
        zpdfPrintf(doc, "<<\n/Length %ld\n/Filter [%s]\n>>", static_cast<long>(info->compressedLength),
                   doc->filterName != nullptr ? doc->filterName : "/FlateDecode");
        writeStreamBody(doc, info->compressedContents, static_cast<size_t>(info->compressedLength), number);
        std::free(info->compressedContents);
        info->compressedContents = nullptr;
        releaseWrittenContents(doc, static_cast<size_t>(info->compressedLength));
    } else {
        _zpdf_memoryStream* s = info != nullptr ? info->contentStream : nullptr;
        const int32_t length = s != nullptr ? s->length : 0;
        zpdfPrintf(doc, "<</Length %d>>", length);
        writeStreamBody(doc, s != nullptr ? s->buffer : nullptr, static_cast<size_t>(length), number);
        const size_t freed = s != nullptr ? static_cast<size_t>(s->capacity) : 0;
        zpdf_closeMemoryStream(s);
        if (info != nullptr)
            info->contentStream = nullptr;
        releaseWrittenContents(doc, freed);
    }
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

// The contents waiting in the content spool, read back into the reused
// buffer and written as they were kept (compressed or not).
int writeContentsFromSpool(_zpdf_doc* doc, int pageNumber, _zpdf_page_slot* slot)
{
    const int number = slot->objectNumber + 1;
    unsigned char* data = zpdfSpooledContents(doc, slot);
    int result = 0;
    if (data == nullptr) {
        zpdf_Error(doc, -1, ZPDF_MODULE, "Cannot read back the contents of page %d", pageNumber);
        result = -1;
    }
    const size_t length = data != nullptr ? static_cast<size_t>(slot->spoolLength) : 0;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    if (data != nullptr && (slot->flags & ZPDF_PAGE_COMPRESSED))
        zpdfPrintf(doc, "<<\n/Length %ld\n/Filter [%s]\n>>", static_cast<long>(length),
                   doc->filterName != nullptr ? doc->filterName : "/FlateDecode");
    else
        zpdfPrintf(doc, "<</Length %d>>", static_cast<int>(length));
    writeStreamBody(doc, data, length, number);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    slot->flags &= static_cast<uint8_t>(~ZPDF_PAGE_SPOOLED);
    return result;
}

// A page's temporary content file read whole through one descriptor into
// the document's reused buffer (an empty file gives no data); false when it
// cannot be read.
bool readContentFile(_zpdf_doc* doc, const char* path, unsigned char** data, uint64_t* size)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && S_ISREG(info.st_mode) && info.st_size > 0) {
        const size_t length = static_cast<size_t>(info.st_size);
        unsigned char* bytes = zpdfContentBuffer(doc, length);
        size_t got = 0;
        while (bytes != nullptr && got < length) {
            const ssize_t n = ::read(fd, bytes + got, length - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        ok = bytes != nullptr && got == length;
        if (ok) {
            *data = bytes;
            *size = length;
        }
    }
    ::close(fd);
    return ok;
}

// The contents of a temporary file, compressed when the document compresses;
// the file is removed once written.
int writeContentsFromFile(_zpdf_doc* doc, int pageNumber, _zpdf_page_slot* slot)
{
    zpdfContentFileName(doc, pageNumber, doc->contentFileName, sizeof doc->contentFileName);
    const char* path = doc->contentFileName;
    const int number = slot->objectNumber + 1;
    unsigned char* data = nullptr;
    uint64_t size = 0;
    int result = 0;
    if (!readContentFile(doc, path, &data, &size)) {
        zpdf_Error(doc, -1, ZPDF_MODULE, "Cannot read temporary content file %s", path);
        result = -1;
    }
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    unsigned char* packed = nullptr;
    uLongf packedLength = 0;
    if (doc->compress && data != nullptr) {
        packedLength = compressBound(static_cast<uLong>(size));
        packed = static_cast<unsigned char*>(std::malloc(packedLength));
        _zpdf_malloc_check(packed);
        int code = packed != nullptr ? zpdfCompress(doc, packed, &packedLength, data, static_cast<uLong>(size))
                                     : Z_MEM_ERROR;
        if (code != Z_OK) {
            // The contents go uncompressed rather than as broken data.
            zpdf_Error(doc, -1, "ZLIB compress", "code=%d", code);
            std::free(packed);
            packed = nullptr;
        }
    }
    if (packed != nullptr) {
        zpdfPrintf(doc, "<<\n/Length %ld\n/Filter [%s]\n>>", static_cast<long>(packedLength),
                   doc->filterName != nullptr ? doc->filterName : "/FlateDecode");
        writeStreamBody(doc, packed, packedLength, number);
    } else {
        zpdfPrintf(doc, "<</Length %ld>>", static_cast<long>(data != nullptr ? size : 0));
        writeStreamBody(doc, data, data != nullptr ? size : 0, number);
    }
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    std::free(packed);
    std::remove(path);
    slot->flags &= static_cast<uint8_t>(~ZPDF_PAGE_CONTENT_FILE);
    return result;
}

int writePages(_zpdf_doc* doc)
{
    int result = 0;
    for (int p = 1; p <= doc->highestPage; ++p) {
        _zpdf_page_slot* slot = zpdfInitialisedPage(doc, p);
        if (slot == nullptr)
            continue;
        writePageObject(doc, slot);
        if (slot->flags & ZPDF_PAGE_SPOOLED) {
            if (writeContentsFromSpool(doc, p, slot) < 0)
                result = -1;
        } else if (!(slot->flags & ZPDF_PAGE_CONTENT_FILE)) {
            writeContentsFromMemory(doc, slot);
        } else if (writeContentsFromFile(doc, p, slot) < 0) {
            result = -1;
        }
        zpdfCompactPage(slot);
    }
    // Every page is out: the spool's disk space goes back now.
    zpdfFreeContentSpool(doc);
    return result;
}

// ------------------------------------------------------------------ fonts

int numberFonts(Numbering& n)
{
    zpdfNumberFonts(n.doc, &n.next);
    return 0;
}

int numberEncodingDicts(Numbering& n)
{
    zpdfNumberEncodingDicts(n.doc, &n.next);
    return 0;
}

// ------------------------------------- graphics states, colour spaces, patterns

int numberGraphics(Numbering& n)
{
    zpdfNumberGraphics(n.doc, &n.next);
    return 0;
}

int numberPatterns(Numbering& n)
{
    zpdfNumberPatterns(n.doc, &n.next);
    return 0;
}

// ------------------------------------------------------------------ images

int numberImages(Numbering& n)
{
    zpdfNumberImages(n.doc, &n.next);
    return 0;
}

// ------------------------------------------------------ Info dictionary

int numberInfo(Numbering& n)
{
    _zpdf_doc* doc = n.doc;
    if (doc->pdfaEnabled) {
        // Output intents come before the Info dictionary, the metadata
        // stream after it; PDF/A asks for at least 1.4.
        zpdfNumberOutputIntents(doc, &n.next);
        doc->roleObjects[ZPDF_ROLE_INFO] = n.take();
        doc->roleObjects[ZPDF_ROLE_METADATA] = n.take();
        zpdf_setPDFLevel(doc, 1, 4);
    } else {
        doc->roleObjects[ZPDF_ROLE_INFO] = n.take();
        if (doc->pdfuaEnabled)
            doc->roleObjects[ZPDF_ROLE_METADATA] = n.take();
    }
    return 0;
}

int writeInfo(_zpdf_doc* doc)
{
    const int number = doc->roleObjects[ZPDF_ROLE_INFO];
    // A time the caller fixed is kept, so a test can hold whole files.
    if (doc->creationTime == 0)
        zpdf_setCreationTimeStamp(doc, std::time(nullptr));
    char stamp[20];
    char date[32];
    std::snprintf(date, sizeof date, "D:%sZ", _zpdf_time_generateTimeStamp(doc->creationTime, 0, stamp));
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    _zpdf_pdfWrite(doc, "<<\n");
    // An encrypted test document leaves the creator out as well.
    if (!doc->devTest || !zpdfEncrypting(doc))
        writeStringValue(doc, "/Creator ", doc->creator, number);
    if (!doc->devTest)
        writeStringValue(doc, "/CreationDate ", date, number);
    writeStringValue(doc, "/Producer ", _zpdf_getProducer(), number);
    writeStringValue(doc, "/Author ", doc->author, number);
    if (!doc->devTest)
        writeStringValue(doc, "/Title ", doc->title, number);
    writeStringValue(doc, "/Subject ", doc->subject, number);
    writeStringValue(doc, "/Keywords ", doc->keywords, number);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return 0;
}

int writeInfoAndMetadata(_zpdf_doc* doc)
{
    if (doc->pdfaEnabled)
        _zpdf_WriteDocumentOutputIntent(doc);
    writeInfo(doc);
    // A packet that cannot be made is reported; writing goes on.
    if (doc->roleObjects[ZPDF_ROLE_METADATA] > 0)
        _zpdf_WriteDocumentMetadata(doc, doc->roleObjects[ZPDF_ROLE_METADATA]);
    return 0;
}

// ------------------------------------------------- encryption dictionary

int numberEncryption(Numbering& n)
{
    if (!zpdfEncrypting(n.doc))
        return 0;
    // Options set after zpdf_init take effect here.
    if (zpdfPrepareEncryption(n.doc) < 0)
        return -1;
    n.doc->roleObjects[ZPDF_ROLE_ENCRYPT] = n.take();
    return 0;
}

int writeEncryption(_zpdf_doc* doc)
{
    if (doc->roleObjects[ZPDF_ROLE_ENCRYPT] <= 0)
        return 0;
    return _zpdf_WriteEncryption(doc, doc->roleObjects[ZPDF_ROLE_ENCRYPT]) < 0 ? -1 : 0;
}

// ------------------------------------------- cross-reference and trailer

int writeXrefTrailer(_zpdf_doc* doc, int count)
{
    int result = 0;
    doc->xrefOffset = doc->bytesWritten;
    zpdfPrintf(doc, "xref\n0 %d\n", count);
    _zpdf_pdfWrite(doc, "0000000000 65535 f \n");
    // Entries go out in blocks: one write per 200 entries of 20 bytes.
    char block[200 * 20 + 1];
    size_t used = 0;
    for (int i = 1; i < count; ++i) {
        const uint64_t offset = i < doc->objectCapacity ? doc->objectOffsets[i] : 0;
        if (offset == 0 && result == 0) {
            zpdf_Error(doc, -1, ZPDF_MODULE, "Object %d was numbered but not written", i);
            result = -1;
        }
        std::snprintf(block + used, sizeof block - used, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offset));
        used += 20;
        if (used == sizeof block - 1) {
            _zpdf_pdfBinaryWrite(doc, block, used);
            used = 0;
        }
    }
    _zpdf_pdfBinaryWrite(doc, block, used);
    writeComments(doc, doc->documentCommentsHead);
    zpdfPrintf(doc, "trailer\n<<\n/Size %d\n/Root %d 0 R\n", count, doc->roleObjects[ZPDF_ROLE_CATALOG]);
    if (doc->roleObjects[ZPDF_ROLE_ENCRYPT] > 0)
        zpdfPrintf(doc, "/Encrypt %d 0 R\n", doc->roleObjects[ZPDF_ROLE_ENCRYPT]);
    zpdfPrintf(doc, "/Info %d 0 R\n", doc->roleObjects[ZPDF_ROLE_INFO]);
    // Every identifier is written, whatever its first bytes; only the
    // reproducible test mode leaves it out, and never from an encrypted
    // file, whose key is made from it.
    if (!doc->devTest || zpdfEncrypting(doc)) {
        char* id = zpdf_MD5_convertKeyToHexString(doc->fileId, 16);
        if (id != nullptr)
            zpdfPrintf(doc, "/ID [<%s> <%s>]\n", id, id);
        std::free(id);
    }
    zpdfPrintf(doc, ">>\nstartxref\n%llu\n%%%%EOF\n", static_cast<unsigned long long>(doc->xrefOffset));
    return result;
}

// ------------------- outlines, attachments, structure tree, annotations

// A numbering step of a kind whose numbering function takes the counter.
template <void (*numberKind)(_zpdf_doc*, int*)> int numberWith(Numbering& n)
{
    numberKind(n.doc, &n.next);
    return 0;
}

// ------------------------------------------------------------ the steps

// One kind of object in both passes. A step without functions has no
// records yet in this library; its place in the order is kept.
struct Step {
    const char* kind;
    int (*number)(Numbering&);
    int (*write)(_zpdf_doc*);
};

const Step steps[] = {
    {"catalog", numberCatalog, writeCatalog},
    {"outline root", numberWith<zpdfNumberOutlineRoot>, zpdfWriteOutlineRoot},
    {"embedded files", numberWith<zpdfNumberAttachments>, zpdfWriteAttachments},
    {"page tree and ProcSet", numberPageTree, writePageTree},
    {"structure tree", numberWith<zpdfNumberStructTree>, zpdfWriteStructTree},
    {"pages and contents", numberPages, writePages},
    {"fonts", numberFonts, zpdfWriteFonts},
    {"encoding dictionaries", numberEncodingDicts, zpdfWriteEncodingDicts},
    {"blend modes and separations", numberGraphics, zpdfWriteBlendModes},
    {"separations (numbered with the blend modes)", nullptr, zpdfWriteSeparations},
    {"images", numberImages, zpdfWriteImages},
    {"annotations", numberWith<zpdfNumberAnnotations>, zpdfWriteAnnotations},
    {"pattern colour spaces and patterns", numberPatterns, zpdfWritePatterns},
    {"outline entries", numberWith<zpdfNumberOutlineEntries>, zpdfWriteOutlineEntries},
    {"encryption dictionary", numberEncryption, writeEncryption},
    {"output intents, Info and metadata", numberInfo, writeInfoAndMetadata},
    {"form", numberWith<zpdfNumberForm>, zpdfWriteForm},
};

} // namespace

extern "C" {

int zpdf_finalizeAll(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return -1;
    if (doc->finalized) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "zpdf_finalizeAll() has already been called");
        return -1;
    }
    if (doc->state != 2) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "zpdf_init() has not been called.");
        return -1;
    }
    doc->finalized = 1;
    if (doc->maxObjects - 1 <= 9) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Very less Objects specified for this PDF: %d. Increase limit by zpdf_open()", 10);
        return -2;
    }
    if (!doc->outputToMemory && doc->outputFile == nullptr) {
        zpdf_Error(doc, 2, ZPDF_MODULE, "Cannot open %s for PDF output", doc->outputFileName);
        return -3;
    }

    // Header, with the version in force now.
    if (!doc->outputToMemory && !doc->useStdout)
        std::fseek(doc->outputFile, 0, SEEK_SET);
    doc->bytesWritten = 0;
    zpdfPrintf(doc, "%%PDF-%d.%d\n%%%s\n", doc->pdfMajorVersion, doc->pdfMinorVersion,
               reinterpret_cast<const char*>(binaryMarker));

    Numbering numbering{doc, 1};
    std::memset(doc->roleObjects, 0, sizeof doc->roleObjects);
    for (const Step& step : steps)
        if (step.number != nullptr && step.number(numbering) < 0)
            zpdfFail(doc);
    const int count = numbering.next;
    if (count < doc->maxObjects && !makeOffsetTable(doc, count))
        zpdfFail(doc);
    if (count >= doc->maxObjects) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Too many Objects in this PDF: %d. Increase limit by zpdf_open()",
                   count);
        _zpdf_file_close(doc);
        return -4;
    }

    int result = 0;
    for (const Step& step : steps)
        if (step.write != nullptr && step.write(doc) < 0)
            result = -5;
    if (writeXrefTrailer(doc, count) < 0)
        result = -5;
    // The signature goes into the finished file while it is still open; a
    // file that asked for one is no success without it.
    if (zpdfSignaturePending(doc) && _zpdf_sign_generateAndAddSignature(doc) != 0)
        result = -8;
    if (!doc->outputToMemory && _zpdf_file_close(doc) != 0)
        result = -6;
    if (result == 0 && (doc->failed || doc->outputFailed))
        result = -7;
    return result;
}

} // extern "C"
