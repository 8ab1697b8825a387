// The document record's life: open, init, pages (begin, switch, finish),
// page boxes and transitions, viewer preferences, compression and close.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "zpdfPrivate.h"

namespace {

// Process-wide defaults of the limits (caps, not sizes: tables grow on use).
int g_nMaxPages = 100;
int g_nMaxFonts = 100;
int g_nMaxImages = 100;
int g_nMaxAnnotations = 100;
int g_nMaxObjects = 5000;

const char* const englishMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The member pointer lets one function serve all five caps. A null structure or a zero field means
// the process-wide default.
int limitOf(const _zpdf_limits* limits, int64_t _zpdf_limits::*field, int fallback)
{
    if (limits == nullptr || limits->*field == 0)
        return fallback;
    return static_cast<int>(limits->*field); // taken as a 32-bit value
}

void freeList(_zpdf_index_node* node)
{
    while (node != nullptr) {
        _zpdf_index_node* next = node->next;
        std::free(node);
        node = next;
    }
}

// Unlike the index nodes, a comment node owns its text, so both are freed.
void freeComments(_zpdf_comment* node)
{
    while (node != nullptr) {
        _zpdf_comment* next = node->next;
        std::free(node->text);
        std::free(node);
        node = next;
    }
}

// Frees a full page record with the lists and streams it owns. The document's "current" pointers
// only borrow from the record, so each one that matches is cleared before its target is freed;
// otherwise later drawing would go through a dangling pointer.
void freeInfo(_zpdf_doc* doc, _zpdf_page_info* info)
{
    if (info == nullptr)
        return;
    if (info->contentFile != nullptr) {
        if (doc->currentContentFile == info->contentFile)
            doc->currentContentFile = nullptr;
        std::fclose(info->contentFile);
    }
    if (doc->currentContentStream == info->contentStream)
        doc->currentContentStream = nullptr;
    zpdf_closeMemoryStream(info->contentStream);
    std::free(info->compressedContents);
    if (doc->currentPlotDomain == info->plotDomain)
        doc->currentPlotDomain = nullptr;
    if (doc->pagePlotDomain == info->plotDomain)
        doc->pagePlotDomain = nullptr;
    zpdf_freePlotDomain(info->plotDomain);
    freeList(info->fontRefs);
    freeList(info->imageRefs);
    freeList(info->annotationRefs);
    freeList(info->extGStateRefs);
    freeList(info->patternRefs);
    freeList(info->colorSpaceRefs);
    freeList(info->extraAnnotationObjects);
    std::free(info->transition);
    freeComments(info->pageCommentsHead);
    std::free(info);
}

// Releases what a page owns, removes its content file, empties its slot.
void releasePage(_zpdf_doc* doc, int pageNumber, _zpdf_page_slot* slot)
{
    freeInfo(doc, slot->info);
    if ((slot->flags & ZPDF_PAGE_CONTENT_FILE) && doc->contentFilePrefix != nullptr) {
        char name[ZPDF_PATH_SIZE + 64];
        zpdfContentFileName(doc, pageNumber, name, sizeof name);
        std::remove(name);
    }
    // Zeroing also drops the slot's boxes and resources pointers. Those are not freed here,
    // because the document's own lists hold them and other pages may share them.
    std::memset(slot, 0, sizeof *slot);
}

// True when the text is four numbers (a page box); they go into the file as
// they are, so nothing else may pass.
bool parseBox(const char* text, float box[4])
{
    if (text == nullptr)
        return false;
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        // strtod() sets errno on a range error but does not clear it on success, so an old value
        // would make a good number fail.
        errno = 0;
        double v = std::strtod(p, &end);
        // No progress means a number is missing, as for the fourth one in "0 0 612". The finite
        // test is needed because strtod() also accepts "inf" and "nan".
        if (end == p || errno != 0 || !std::isfinite(v))
            return false;
        box[i] = static_cast<float>(v);
        p = end;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Only blanks may follow the fourth number: "0 0 612 792 " passes, "0 0 612 792 R" does not.
    return *p == '\0';
}

// The shared copy of a pair of box texts; the most recent pair is looked at
// first, as pages mostly repeat the box of the page before.
const _zpdf_box_pair* internBoxes(_zpdf_doc* doc, const char* media, const char* crop)
{
    // link points at the pointer that leads to the node being looked at, so a match can be
    // unhooked without a special case for the list head.
    _zpdf_box_pair** link = &doc->boxPairs;
    for (_zpdf_box_pair* node = doc->boxPairs; node != nullptr; node = node->next) {
        // Pairs are compared as text, not as numbers: "0 0 612 792" and "0 0 612 792.0" become two
        // entries.
        if (std::strcmp(node->mediaBox, media) == 0 && std::strcmp(node->cropBox, crop) == 0) {
            *link = node->next;
            node->next = doc->boxPairs;
            doc->boxPairs = node;
            return node;
        }
        link = &node->next;
    }
    // A new pair stays in the list until zpdf_close(), so page slots can keep a bare pointer to it
    // without counting users.
    _zpdf_box_pair* node = static_cast<_zpdf_box_pair*>(std::calloc(1, sizeof(_zpdf_box_pair)));
    _zpdf_malloc_check(node);
    if (node == nullptr)
        return nullptr;
    node->mediaBox = zpdfCopy(media);
    node->cropBox = zpdfCopy(crop);
    if (node->mediaBox == nullptr || node->cropBox == nullptr) {
        std::free(node->mediaBox);
        std::free(node->cropBox);
        std::free(node);
        return nullptr;
    }
    node->next = doc->boxPairs;
    doc->boxPairs = node;
    return node;
}

// "Full Name [login]" from the account database.
void setAuthorFromAccount(_zpdf_doc* doc)
{
    // The strings in the account entry point into this buffer, so it has to outlive the formatting
    // below.
    char scratch[4096];
    struct passwd entry;
    struct passwd* found = nullptr;
    char author[1024];
    // getpwuid_r() also returns 0 when the user has no entry and then leaves found null, so both
    // results are tested.
    if (getpwuid_r(getuid(), &entry, scratch, sizeof scratch, &found) == 0 && found != nullptr) {
        const char* gecos = found->pw_gecos != nullptr ? found->pw_gecos : "";
        // The account's comment field may hold more parts after the full name, split by commas;
        // only the text before the first comma is used.
        const size_t nameLength = std::strcspn(gecos, ",");
        std::snprintf(author, sizeof author, "%.*s [%s]", static_cast<int>(nameLength), gecos,
                      found->pw_name != nullptr ? found->pw_name : "");
    } else {
        std::snprintf(author, sizeof author, "Unknown user [%ld]", static_cast<long>(getuid()));
    }
    zpdf_setAuthor(doc, author);
}

// A name other users may predict in a shared folder: created afresh, for the
// owner only, never through a file or link planted there.
FILE* createPrivateFile(const char* path)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "w");
    // fdopen() takes over the descriptor only when it succeeds, so on failure it is still ours to
    // close.
    if (file == nullptr)
        ::close(fd);
    return file;
}

} // namespace

// Finds a page's slot in a two-level table: a directory of chunks, each holding ZPDF_PAGE_CHUNK
// slots. Page ZPDF_PAGE_CHUNK + 3 is entry 3 of chunk 1. With grow false nothing is allocated and
// a page whose chunk does not exist gives null; with grow true null means a number out of range or
// no memory.
_zpdf_page_slot* zpdfSlot(_zpdf_doc* doc, int pageNumber, bool grow)
{
    if (doc == nullptr || pageNumber < 0 || pageNumber > doc->maxPages)
        return nullptr;
    const int chunk = pageNumber / ZPDF_PAGE_CHUNK;
    if (chunk >= doc->pageChunkCount) {
        if (!grow)
            return nullptr;
        // Only the directory can move here. The chunks are separate blocks, so slot pointers that
        // callers already hold stay valid.
        void* grown = std::realloc(doc->pageChunks, static_cast<size_t>(chunk + 1) * sizeof(_zpdf_page_slot*));
        _zpdf_malloc_check(grown);
        if (grown == nullptr)
            return nullptr;
        doc->pageChunks = static_cast<_zpdf_page_slot**>(grown);
        // realloc() leaves the added entries undefined, and null is what marks a chunk that has
        // not been made yet.
        for (int i = doc->pageChunkCount; i <= chunk; ++i)
            doc->pageChunks[i] = nullptr;
        doc->pageChunkCount = chunk + 1;
    }
    if (doc->pageChunks[chunk] == nullptr) {
        if (!grow)
            return nullptr;
        // Zeroed memory gives slots with no flags and no record, which is the state of a page that
        // was never initialised.
        doc->pageChunks[chunk] =
            static_cast<_zpdf_page_slot*>(std::calloc(ZPDF_PAGE_CHUNK, sizeof(_zpdf_page_slot)));
        _zpdf_malloc_check(doc->pageChunks[chunk]);
        if (doc->pageChunks[chunk] == nullptr)
            return nullptr;
    }
    return &doc->pageChunks[chunk][pageNumber % ZPDF_PAGE_CHUNK];
}

// Returns the page's full record and makes the slot and the record when they are absent. Use
// zpdfInitialisedPage() for a mere lookup, as this call leaves a record behind.
_zpdf_page_info* zpdfPage(_zpdf_doc* doc, int pageNumber)
{
    _zpdf_page_slot* slot = zpdfSlot(doc, pageNumber, true);
    if (slot == nullptr)
        return nullptr;
    if (slot->info == nullptr) {
        slot->info = static_cast<_zpdf_page_info*>(std::calloc(1, sizeof(_zpdf_page_info)));
        _zpdf_malloc_check(slot->info);
        if (slot->info == nullptr)
            return nullptr;
        // These defaults must agree with the tests in zpdfCompactPage() and zpdfShareResources(),
        // which take a record with other values to hold something worth keeping.
        slot->info->structParents = -1;
        slot->info->duration = -1.0f;
    }
    return slot->info;
}

_zpdf_page_slot* zpdfInitialisedPage(_zpdf_doc* doc, int pageNumber)
{
    _zpdf_page_slot* slot = zpdfSlot(doc, pageNumber, false);
    return slot != nullptr && (slot->flags & ZPDF_PAGE_INITIALIZED) ? slot : nullptr;
}

// Builds the name from the prefix, process id, document number and page. With prefix "/tmp/",
// process 4321, document 2 and page 7 it gives "/tmp/_zpdf4321-2-7". The same call must give the
// same name later, because releasePage() and zpdf_setCurrentPage() rebuild it instead of storing
// it per page.
void zpdfContentFileName(const _zpdf_doc* doc, int pageNumber, char* out, size_t size)
{
    std::snprintf(out, size, "%s_zpdf%ld-%d-%d",
                  doc->contentFilePrefix != nullptr ? doc->contentFilePrefix : doc->temporaryPath,
                  static_cast<long>(getpid()), doc->documentId, pageNumber);
}

// Frees a full record that holds nothing but defaults, leaving just the small slot. A new field
// that owns memory or carries page data has to be added to this test, or its content is lost with
// the record. Afterwards slot->info is null, so code that visits finished pages must expect that.
void zpdfCompactPage(_zpdf_page_slot* slot)
{
    _zpdf_page_info* info = slot->info;
    if (info == nullptr || info->contentStream != nullptr || info->compressedContents != nullptr ||
        info->contentFile != nullptr || info->plotDomain != nullptr || info->fontRefs != nullptr ||
        info->imageRefs != nullptr || info->annotationRefs != nullptr ||
        info->extGStateRefs != nullptr || info->patternRefs != nullptr ||
        info->colorSpaceRefs != nullptr || info->extraAnnotationObjects != nullptr ||
        info->transition != nullptr || info->pageCommentsHead != nullptr ||
        info->duration > 0 || info->structParents != -1)
        return;
    std::free(info);
    slot->info = nullptr;
}

namespace {

// Equal means the same indexes in the same order; two lists with the same members in another order
// count as different.
bool sameList(const _zpdf_index_node* a, const _zpdf_index_node* b)
{
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next)
        if (a->index != b->index)
            return false;
    // The loop stops once either list has ended, so the two pointers are equal only if both ended
    // together.
    return a == b;
}

// The two counts are compared first because they are cheap and settle many mismatches without
// walking a list.
bool sameResources(const _zpdf_page_resources* set, const _zpdf_page_info* info)
{
    return set->fontRefCount == info->fontRefCount && set->imageRefCount == info->imageRefCount &&
           sameList(set->fontRefs, info->fontRefs) && sameList(set->imageRefs, info->imageRefs) &&
           sameList(set->extGStateRefs, info->extGStateRefs) && sameList(set->patternRefs, info->patternRefs) &&
           sameList(set->colorSpaceRefs, info->colorSpaceRefs);
}

// How many of the most recent sets a finished page is compared with: pages
// mostly repeat the lists of the pages just before, and a document of
// pages that all differ stays linear.
const int sharedSetsLooked = 8;

// The sets own their lists and the page slots only point at them, so each list is freed once,
// here, however many pages use it.
void freeResources(_zpdf_doc* doc)
{
    for (_zpdf_page_resources* set = doc->pageResources; set != nullptr;) {
        _zpdf_page_resources* next = set->next;
        freeList(set->fontRefs);
        freeList(set->imageRefs);
        freeList(set->extGStateRefs);
        freeList(set->patternRefs);
        freeList(set->colorSpaceRefs);
        std::free(set);
        set = next;
    }
    doc->pageResources = nullptr;
}

} // namespace

// Moves a finished page's resource lists into a set shared by the document, so that pages with
// equal lists store them once. It acts only when the lists are all the record still holds; the
// record is then back to its defaults and zpdfCompactPage() can free it. A page whose contents
// stayed in memory therefore keeps its own lists.
void zpdfShareResources(_zpdf_doc* doc, _zpdf_page_slot* slot)
{
    _zpdf_page_info* info = slot->info;
    if (info == nullptr || slot->resources != nullptr || info->contentStream != nullptr ||
        info->compressedContents != nullptr || info->contentFile != nullptr || info->plotDomain != nullptr ||
        info->annotationRefs != nullptr || info->annotationRefCount != 0 || info->extraAnnotationObjects != nullptr ||
        info->transition != nullptr || info->pageCommentsHead != nullptr || info->duration > 0 ||
        info->structParents != -1)
        return;
    if (info->fontRefs == nullptr && info->imageRefs == nullptr && info->extGStateRefs == nullptr &&
        info->patternRefs == nullptr && info->colorSpaceRefs == nullptr)
        return; // a plain page: its record simply goes
    _zpdf_page_resources** link = &doc->pageResources;
    _zpdf_page_resources* found = nullptr;
    int looked = 0;
    for (_zpdf_page_resources* set = doc->pageResources; set != nullptr && looked < sharedSetsLooked;
         set = set->next, ++looked) {
        if (sameResources(set, info)) {
            found = set;
            *link = set->next; // to the front: the next page most likely uses it again
            break;
        }
        link = &set->next;
    }
    // On a match the page's own lists are duplicates and are freed. Otherwise the new set takes
    // over the same nodes without copying them.
    if (found != nullptr) {
        freeList(info->fontRefs);
        freeList(info->imageRefs);
        freeList(info->extGStateRefs);
        freeList(info->patternRefs);
        freeList(info->colorSpaceRefs);
    } else {
        found = static_cast<_zpdf_page_resources*>(std::calloc(1, sizeof(_zpdf_page_resources)));
        _zpdf_malloc_check(found);
        if (found == nullptr)
            return; // the page keeps its own record
        found->fontRefCount = info->fontRefCount;
        found->imageRefCount = info->imageRefCount;
        found->fontRefs = info->fontRefs;
        found->imageRefs = info->imageRefs;
        found->extGStateRefs = info->extGStateRefs;
        found->patternRefs = info->patternRefs;
        found->colorSpaceRefs = info->colorSpaceRefs;
    }
    // Both paths end here: a matched set was unhooked above and a new one was never linked, so
    // either can be put at the front.
    found->next = doc->pageResources;
    doc->pageResources = found;
    // The nodes now belong to the set or are already freed. Leaving the pointers in the record
    // would make freeInfo() free them a second time.
    info->fontRefCount = info->imageRefCount = 0;
    info->fontRefs = info->imageRefs = info->imageRefsTail = nullptr;
    info->extGStateRefs = info->patternRefs = info->colorSpaceRefs = nullptr;
    slot->resources = found;
}

// Gives one view of a page, whether its lists sit in its own record or in a shared set. Without a
// set the record itself is returned, which may be null. With a set, *out is filled in and
// returned; its lists are borrowed from the set, so the caller must not free them.
const _zpdf_page_info* zpdfWrittenPage(const _zpdf_page_slot* slot, _zpdf_page_info* out)
{
    const _zpdf_page_resources* set = slot->resources;
    if (set == nullptr)
        return slot->info;
    if (slot->info != nullptr) {
        *out = *slot->info;
    } else {
        // The record was compacted away, so it is rebuilt with the defaults that zpdfPage() gives
        // a new one.
        std::memset(out, 0, sizeof *out);
        out->structParents = -1;
        out->duration = -1.0f;
    }
    out->fontRefCount = set->fontRefCount;
    out->imageRefCount = set->imageRefCount;
    out->fontRefs = set->fontRefs;
    out->imageRefs = set->imageRefs;
    out->imageRefsTail = nullptr;
    out->extGStateRefs = set->extGStateRefs;
    out->patternRefs = set->patternRefs;
    out->colorSpaceRefs = set->colorSpaceRefs;
    return out;
}

// The content spool: one unlinked file in the temporary folder (the
// system's when none is set), made for the owner only. Null when it cannot
// be made.
static FILE* openContentSpool(_zpdf_doc* doc)
{
    if (doc->contentSpool != nullptr)
        return doc->contentSpool;
    const char* prefix = doc->contentFilePrefix != nullptr ? doc->contentFilePrefix : doc->temporaryPath;
    if (prefix[0] == '\0') {
        doc->contentSpool = std::tmpfile();
    } else {
        char name[ZPDF_PATH_SIZE + 64];
        // Page numbers start at 1, so 0 cannot clash with the name of a real page's content file.
        zpdfContentFileName(doc, 0, name, sizeof name);
        std::strncat(name, "-contents", sizeof name - std::strlen(name) - 1);
        // Opened for reading as well as writing, because the pages are read back from this same
        // descriptor; once the name is unlinked there is no other way to reach the data.
        const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return nullptr;
        ::unlink(name);
        doc->contentSpool = ::fdopen(fd, "w+b");
        if (doc->contentSpool == nullptr)
            ::close(fd);
    }
    doc->contentSpoolSize = 0;
    return doc->contentSpool;
}

// Moves a finished page's contents from memory to the end of the spool file and notes their place
// in the slot. Failure is not reported: the page simply keeps its memory and lacks
// ZPDF_PAGE_SPOOLED. A document written to memory skips this, and so does a page with its own
// content file, which has no stream here.
void zpdfSpoolContents(_zpdf_doc* doc, _zpdf_page_slot* slot)
{
    _zpdf_page_info* info = slot->info;
    if (doc->outputToMemory || info == nullptr)
        return;
    // The flag tells which buffer holds the contents: the compressed block, or the stream when
    // compression was off or failed.
    const bool packed = (slot->flags & ZPDF_PAGE_COMPRESSED) != 0;
    if (packed ? info->compressedContents == nullptr : info->contentStream == nullptr)
        return;
    const unsigned char* bytes = packed ? info->compressedContents : info->contentStream->buffer;
    const size_t length = static_cast<size_t>(packed ? info->compressedLength : info->contentStream->length);
    FILE* file = openContentSpool(doc);
    // Reading a page back moves the file position, so each write seeks to the recorded end first.
    if (file == nullptr || fseeko(file, static_cast<off_t>(doc->contentSpoolSize), SEEK_SET) != 0)
        return;
    // Flushed at once: a full disk or a file-size limit met only when the
    // page is read back would lose it. A page the spool cannot take stays
    // in memory; whatever part went out is written over by the next page,
    // and what was left in the buffer is dropped, not written later.
    if (length > 0 && (std::fwrite(bytes, 1, length, file) != length || std::fflush(file) != 0)) {
        __fpurge(file);
        std::clearerr(file);
        return;
    }
    // Offset and length are all that is needed to find the page again. If the first page has 1200
    // bytes and the second 800, they start at 0 and 1200, and the third starts at 2000.
    slot->spoolOffset = static_cast<int64_t>(doc->contentSpoolSize);
    slot->spoolLength = static_cast<int64_t>(length);
    slot->flags |= ZPDF_PAGE_SPOOLED;
    // The end moves only after a complete write, which is what lets the next page overwrite a
    // partial one.
    doc->contentSpoolSize += length;
    std::free(info->compressedContents);
    info->compressedContents = nullptr;
    zpdf_closeMemoryStream(info->contentStream);
    info->contentStream = nullptr;
}

// Returns the document's one scratch buffer with room for at least size bytes, or null without
// memory. The document owns it, and a later call may move it or have its bytes replaced, so use
// the contents before asking again.
unsigned char* zpdfContentBuffer(_zpdf_doc* doc, size_t size)
{
    // A request for nothing still gets a real block, so null can only mean failure.
    if (size < 1)
        size = 1;
    if (size > doc->contentBufferSize) {
        // Grown in steps, so pages that get a little longer each time do not
        // move the buffer every time.
        size_t capacity = doc->contentBufferSize < 4096 ? 4096 : doc->contentBufferSize;
        // Capacity doubles: a first request for 10000 bytes goes 4096, 8192, 16384. Where doubling
        // would overflow size_t, the exact size is used instead.
        while (capacity < size)
            capacity = capacity > SIZE_MAX / 2 ? size : capacity * 2;
        void* grown = std::realloc(doc->contentBuffer, capacity);
        _zpdf_malloc_check(grown);
        if (grown == nullptr)
            return nullptr;
        doc->contentBuffer = static_cast<unsigned char*>(grown);
        doc->contentBufferSize = capacity;
    }
    return doc->contentBuffer;
}

// Reads a spooled page into the shared scratch buffer. The result is borrowed and lasts until the
// next use of zpdfContentBuffer(); null means the page could not be read in full.
unsigned char* zpdfSpooledContents(_zpdf_doc* doc, const _zpdf_page_slot* slot)
{
    const size_t length = static_cast<size_t>(slot->spoolLength);
    unsigned char* bytes = zpdfContentBuffer(doc, length);
    FILE* file = doc->contentSpool;
    // An empty page succeeds without touching the file, so its result is a valid pointer and not
    // mistaken for an error.
    if (bytes == nullptr || (length > 0 && (file == nullptr || std::fflush(file) != 0 ||
                                            fseeko(file, static_cast<off_t>(slot->spoolOffset), SEEK_SET) != 0 ||
                                            std::fread(bytes, 1, length, file) != length)))
        return nullptr;
    return bytes;
}

// Closing also gives back the disk space when the file was unlinked at creation. Slots still
// marked as spooled cannot be read after this, so zpdf_close() releases the pages first.
void zpdfFreeContentSpool(_zpdf_doc* doc)
{
    if (doc->contentSpool != nullptr)
        std::fclose(doc->contentSpool);
    doc->contentSpool = nullptr;
    doc->contentSpoolSize = 0;
    std::free(doc->contentBuffer);
    doc->contentBuffer = nullptr;
    doc->contentBufferSize = 0;
}

extern "C" {

// Changes the defaults that later zpdf_open() calls start from; documents already open keep their
// caps. Zero or a negative value leaves that default alone.
void zpdf_setGlobalDocumentLimits(int maxPages, int maxFonts, int maxImages, int maxAnnotations,
                                  int maxObjects)
{
    if (maxPages > 0)
        g_nMaxPages = maxPages;
    if (maxFonts > 0)
        g_nMaxFonts = maxFonts;
    if (maxImages > 0)
        g_nMaxImages = maxImages;
    if (maxAnnotations > 0)
        g_nMaxAnnotations = maxAnnotations;
    if (maxObjects > 0)
        g_nMaxObjects = maxObjects;
}

// Sets only the fields whose starting value is not zero, so it relies on the record coming zeroed
// from calloc().
void _zpdf_initDocumentStruct(_zpdf_doc* doc)
{
    doc->documentId = -1;
    doc->pdfMajorVersion = 1;
    doc->pdfMinorVersion = 1;
    doc->pdfaPart = 1;
    doc->pdfaConformance = 'B';
    doc->pdfuaPart = 1;
    // The state is 1 after opening and 2 after zpdf_init(); zpdf_init() and zpdf_pageInit() check
    // it to enforce the order of calls.
    doc->state = 1;
    doc->defaultDomainUnit = 72.0f;
    doc->currentRotation = 270;
    doc->errorHandler = _zpdf_defaultErrorHandler;
    doc->domainScaleX = 1.0f;
    doc->domainScaleY = 1.0f;
    doc->currentFont = -1;
    doc->fontSize = 12.0f;
    doc->horizontalScaling = 100.0f;
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(doc->textMatrix, identity, sizeof identity);
    doc->outputToMemory = 1;
    doc->contentInMemory = 1;
    doc->currentPage = 1;
    doc->highestPage = 1;
    for (int i = 1; i <= 16; ++i)
        doc->predefinedPatterns[i] = -1;
    doc->jpegQuality = 50;
    doc->maxBlendModes = ZPDF_MAX_BLEND_MODES;
    doc->maxSeparations = ZPDF_MAX_SEPARATIONS;
    doc->currentPattern = -1;
    doc->currentPatternColorSpace = -1;
}

_zpdf_doc* zpdf_open(int openTag, const _zpdf_limits* limits)
{
    _zpdf_doc* doc = static_cast<_zpdf_doc*>(std::calloc(1, sizeof(_zpdf_doc)));
    _zpdf_malloc_check(doc);
    if (doc == nullptr)
        return nullptr;
    doc->maxPages = limitOf(limits, &_zpdf_limits::maxPages, g_nMaxPages);
    doc->maxFonts = limitOf(limits, &_zpdf_limits::maxFonts, g_nMaxFonts);
    doc->maxImages = limitOf(limits, &_zpdf_limits::maxImages, g_nMaxImages);
    doc->maxAnnotations = limitOf(limits, &_zpdf_limits::maxAnnotations, g_nMaxAnnotations);
    doc->maxObjects = limitOf(limits, &_zpdf_limits::maxObjects, g_nMaxObjects);
    _zpdf_initDocumentStruct(doc);
    doc->openTag = openTag;
    zpdf_setCreator(doc, "A zorPDFLib program");
    zpdf_setTitle(doc, "No Title");
    zpdf_setSubject(doc, "None");
    zpdf_setKeywords(doc, "zorPDFLib");
    zpdfCopyField(doc->fontMapFile, sizeof doc->fontMapFile, "fontmap.lst");
    zpdfCopyField(doc->fontDirectory1, sizeof doc->fontDirectory1, "/usr/share/fonts/default/Type1");
    zpdfCopyField(doc->fontDirectory2, sizeof doc->fontDirectory2, "/usr/share/fonts/default/Type1");
    zpdf_setCompressionFilter(doc, "/usr/local/bin/zlibcomp", "/FlateDecode");
    doc->monthNames = static_cast<char**>(std::calloc(12, sizeof(char*)));
    _zpdf_malloc_check(doc->monthNames);
    zpdf_setMonthNames(doc, englishMonths);
    doc->textScratchStream = zpdf_openMemoryStream();
    // The allocations above are tested together here. The record was zeroed, so zpdf_close() can
    // tell what was made from what was not and clean up a half-built document.
    if (doc->creator == nullptr || doc->title == nullptr || doc->subject == nullptr ||
        doc->keywords == nullptr || doc->filterName == nullptr || doc->monthNames == nullptr ||
        doc->textScratchStream == nullptr) {
        zpdf_close(doc);
        return nullptr;
    }
    return doc;
}

namespace
{
void raiseCap(int* cap, int64_t extra)
{
    if (extra <= 0)
        return;
    // Added in 64 bits and then clamped, since the sum may not fit an int: 100 plus 50 gives 150,
    // while 2147483600 plus 100 gives INT_MAX.
    const int64_t raised = static_cast<int64_t>(*cap) + extra;
    *cap = raised > INT_MAX ? INT_MAX : static_cast<int>(raised);
}
} // namespace

// The amounts are added to the present caps, unlike in zpdf_open(), where they replace the
// defaults. Zero or negative amounts change nothing, so a cap can never be lowered this way.
int zpdf_raiseLimits(_zpdf_doc* doc, const _zpdf_limits* extra)
{
    if (doc == nullptr || extra == nullptr)
        return -1;
    raiseCap(&doc->maxPages, extra->maxPages);
    raiseCap(&doc->maxFonts, extra->maxFonts);
    raiseCap(&doc->maxImages, extra->maxImages);
    raiseCap(&doc->maxAnnotations, extra->maxAnnotations);
    raiseCap(&doc->maxObjects, extra->maxObjects);
    return 0;
}

// Makes the opened document ready for pages: author, document number, output target and file
// identifier. Called in the wrong state it reports the error and returns -1, but still carries out
// the remaining steps.
int zpdf_init(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return -1;
    setAuthorFromAccount(doc);
    // The number must be settled before any content file is named and before the identifier is
    // computed, as both use it.
    _zpdf_inc_docID(doc);
    const bool opened = doc->state == 1;
    if (!opened)
        zpdf_Error(doc, -1, ZPDF_MODULE, "zpdf_open() has not been called.");
    doc->state = 2;
    _zpdf_freeAllPageInfos(doc);
    int result = opened ? 0 : -1;
    // Content file names keep the prefix in force now.
    std::free(doc->contentFilePrefix);
    doc->contentFilePrefix = zpdfCopy(doc->temporaryPath);
    if (doc->outputToMemory) {
        zpdf_closeMemoryStream(doc->outputStream);
        doc->outputStream = zpdf_openMemoryStream();
        if (doc->outputStream == nullptr) {
            zpdfFail(doc);
            result = -1;
        }
    } else if (doc->outputFile == nullptr && _zpdf_file_open(doc) != 0) {
        result = -1;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", doc->documentId);
    _zpdf_MD5Context context;
    _zpdf_computeID(doc, _zpdf_getProducer(), number, &context, doc->fileId);
    zpdfPrepareEncryption(doc); // an encrypted document's identifier replaces it
    return result;
}

// Starts a page and makes it current. Returns -1 for bad arguments or a wrong state and -2 when
// memory or the content file cannot be had. Everything that can fail is done before the slot is
// marked as initialised, so a failed call does not leave a half-started page.
int zpdf_pageInit(_zpdf_doc* doc, int pageNumber, int rotationCode, const char* mediaBox,
                  const char* cropBox)
{
    if (doc == nullptr)
        return -1;
    // Pending text belongs to the page that is current now, so it is settled before the content
    // stream changes.
    zpdf_settleText(doc);
    if (pageNumber <= 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page number must be 1 or greater");
        return -1;
    }
    // The cap itself is excluded: with the default of 100 the last usable page is 99.
    if (pageNumber >= doc->maxPages) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Too many pages: %d. Increase limit by zpdf_open()",
                   pageNumber);
        return -1;
    }
    if (doc->state != 2) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "zpdf_init() has not been called.");
        return -1;
    }
    doc->currentFont = -1;
    _zpdf_page_slot* slot = zpdfSlot(doc, pageNumber, true);
    if (slot == nullptr)
        return -1;
    if (slot->flags & ZPDF_PAGE_INITIALIZED) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page %d is already initialized", pageNumber);
        zpdf_setCurrentPage(doc, pageNumber);
        return 0;
    }
    float box[4];
    // Both calls fill the same array, so after success box holds the crop box; the plot domain
    // below is built from that one.
    if (!parseBox(mediaBox, box) || !parseBox(cropBox, box)) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page box must be four numbers: %s",
                   parseBox(mediaBox, box) ? cropBox : (mediaBox != nullptr ? mediaBox : "(null)"));
        return -1;
    }
    const _zpdf_box_pair* boxes = internBoxes(doc, mediaBox, cropBox);
    _zpdf_page_info* info = zpdfPage(doc, pageNumber);
    if (boxes == nullptr || info == nullptr)
        return -2;
    // The content target first, so a page that cannot start leaves the
    // document as it was.
    _zpdf_memoryStream* stream = nullptr;
    FILE* file = nullptr;
    char name[ZPDF_PATH_SIZE + 64];
    if (doc->contentInMemory) {
        stream = zpdf_openMemoryStream();
        if (stream == nullptr)
            return -2;
    } else {
        zpdfContentFileName(doc, pageNumber, name, sizeof name);
        file = createPrivateFile(name);
        if (file == nullptr) {
            zpdf_Error(doc, 2, ZPDF_MODULE, "Cannot open %s as temporary content file", name);
            // zpdfPage() may have made a blank record just above; with nothing in it, it is freed
            // again.
            zpdfCompactPage(slot);
            return -2;
        }
    }
    // The domain spans the box in points and in user units. For a crop box of "0 0 612 792" and a
    // unit of 72 that is 612 by 792 points, or 8.5 by 11 units.
    _zpdf_domain* domain = zpdf_createPlotDomain(0, 0, 0, box[0], box[1], box[2] - box[0],
                                                 box[3] - box[1], box[0] / doc->defaultDomainUnit,
                                                 (box[2] - box[0]) / doc->defaultDomainUnit,
                                                 box[1] / doc->defaultDomainUnit,
                                                 (box[3] - box[1]) / doc->defaultDomainUnit);
    if (domain == nullptr) {
        zpdf_closeMemoryStream(stream);
        if (file != nullptr) {
            std::fclose(file);
            std::remove(name);
        }
        zpdfCompactPage(slot);
        return -2;
    }
    // From here on nothing can fail. The file flag is recorded per page because later calls must
    // know which kind of target this page has, whatever the document's setting is by then.
    slot->flags = ZPDF_PAGE_INITIALIZED | (file != nullptr ? ZPDF_PAGE_CONTENT_FILE : 0);
    doc->currentPage = pageNumber;
    if (pageNumber > doc->highestPage)
        doc->highestPage = pageNumber;
    // The codes are not in order of angle: 1 is 270 degrees, 2 is 90, 3 is 180 and all others are
    // 0. The slot stores quarter turns, so code 1 is kept as 3.
    switch (rotationCode) {
    case 1: doc->currentRotation = 270; break;
    case 2: doc->currentRotation = 90; break;
    case 3: doc->currentRotation = 180; break;
    default: doc->currentRotation = 0; break;
    }
    slot->quarterTurns = static_cast<uint8_t>(doc->currentRotation / 90);
    zpdfCopyField(doc->mediaBoxText, sizeof doc->mediaBoxText, mediaBox);
    zpdfCopyField(doc->cropBoxText, sizeof doc->cropBoxText, cropBox);
    slot->boxes = boxes;
    info->structParents = -1;
    info->plotDomain = domain;
    doc->pagePlotDomain = domain;
    zpdf_setLinearMeshParams(domain, 1, 0, 1, 0, 0.5f);
    zpdf_setLinearMeshParams(domain, 0, 0, 1, 0, 0.5f);
    zpdf_setPlotDomain(doc, domain);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(doc->textMatrix, identity, sizeof identity);
    if (stream != nullptr) {
        info->contentStream = stream;
        doc->currentContentStream = stream;
    } else {
        info->contentFile = file;
        doc->currentContentFile = file;
        zpdfCopyField(doc->contentFileName, sizeof doc->contentFileName, name);
    }
    return 0;
}

// Makes another open page current again, so drawing can alternate between pages. Returns -1 for a
// page that was never initialised and -2 for one already finished, whose stream and plot domain
// are gone.
int zpdf_setCurrentPage(_zpdf_doc* doc, int pageNumber)
{
    if (doc == nullptr)
        return -1;
    if (pageNumber == doc->currentPage)
        return 0;
    zpdf_settleText(doc);
    _zpdf_page_slot* slot = pageNumber >= 1 ? zpdfInitialisedPage(doc, pageNumber) : nullptr;
    if (slot == nullptr) {
        zpdf_Error(doc, 2, ZPDF_MODULE, "Cannot switch to page %d because it has not been initialized",
                   pageNumber);
        return -1;
    }
    if ((slot->flags & ZPDF_PAGE_FINALIZED) || slot->info == nullptr) {
        zpdf_Error(doc, 2, ZPDF_MODULE,
                   "Cannot switch to page %d because it has already been finalized", pageNumber);
        return -2;
    }
    _zpdf_page_info* info = slot->info;
    doc->currentPage = pageNumber;
    doc->pagePlotDomain = info->plotDomain;
    zpdf_setPlotDomain(doc, info->plotDomain);
    if (slot->flags & ZPDF_PAGE_CONTENT_FILE) {
        doc->currentContentFile = info->contentFile;
        zpdfContentFileName(doc, pageNumber, doc->contentFileName, sizeof doc->contentFileName);
    } else {
        doc->currentContentStream = info->contentStream;
    }
    // The document's box texts describe the current page, so they are brought back from the slot's
    // shared pair.
    zpdfCopyField(doc->mediaBoxText, sizeof doc->mediaBoxText, slot->boxes->mediaBox);
    zpdfCopyField(doc->cropBoxText, sizeof doc->cropBoxText, slot->boxes->cropBox);
    return 0;
}

// Ends a page: closes and compresses its contents, frees its plot domain and reduces it to as
// little memory as possible. A page that is not initialised, or already finished, is left alone
// and gives 0. After a compression or file error the clean-up still runs to its end, and the error
// is returned last.
int zpdf_finalizePage(_zpdf_doc* doc, int pageNumber)
{
    if (doc == nullptr)
        return -1;
    // Only the current page can have pending text, and its stream must still be open to take it.
    if (pageNumber == doc->currentPage)
        zpdf_settleText(doc);
    if (pageNumber < 1 || pageNumber > doc->maxPages) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Cannot finalize page %d: no such page", pageNumber);
        return -1;
    }
    _zpdf_page_slot* slot = zpdfInitialisedPage(doc, pageNumber);
    if (slot == nullptr || (slot->flags & (ZPDF_PAGE_FINALIZED | ZPDF_PAGE_COMPRESSED)))
        return 0;
    _zpdf_page_info* info = slot->info;
    int result = 0;
    if (info->contentStream != nullptr) {
        if (doc->currentContentStream == info->contentStream)
            doc->currentContentStream = nullptr;
        result = _zpdf_closeContentMemStreamForPage(doc, pageNumber);
    }
    if (info->contentFile != nullptr) {
        if (doc->currentContentFile == info->contentFile)
            doc->currentContentFile = nullptr;
        // Buffered data may reach the disk only now, so a failing close means that the contents
        // are incomplete.
        if (std::fclose(info->contentFile) != 0) {
            zpdf_Error(doc, -1, ZPDF_MODULE, "Cannot write temporary content file %s: %s",
                       doc->contentFileName, std::strerror(errno));
            result = -2;
        }
        info->contentFile = nullptr;
    }
    // No drawing may reach a finished page, so its plot domain goes now.
    if (doc->currentPlotDomain == info->plotDomain)
        doc->currentPlotDomain = nullptr;
    if (doc->pagePlotDomain == info->plotDomain)
        doc->pagePlotDomain = nullptr;
    zpdf_freePlotDomain(info->plotDomain);
    info->plotDomain = nullptr;
    zpdfSpoolImages(doc);
    // The order matters: spooling takes the contents out of the record, sharing acts only on a
    // record without contents, and compacting frees the record only once the lists are gone too.
    zpdfSpoolContents(doc, slot);
    zpdfShareResources(doc, slot);
    slot->flags |= ZPDF_PAGE_FINALIZED;
    zpdfCompactPage(slot);
    return result;
}

// Replaces a page's content stream by its compressed form. With compression off, or no stream, it
// does nothing and returns 0; on failure it returns -2 and the stream stays as it was.
int _zpdf_closeContentMemStreamForPage(_zpdf_doc* doc, int pageNumber)
{
    _zpdf_page_slot* slot = zpdfInitialisedPage(doc, pageNumber);
    _zpdf_page_info* info = slot != nullptr ? slot->info : nullptr;
    if (info == nullptr || !doc->compress || info->contentStream == nullptr)
        return 0;
    const uLong length = static_cast<uLong>(info->contentStream->length);
    // zlib's upper limit for this input, so compression cannot run out of room. The variable goes
    // in as the capacity and comes back as the length really used.
    uLongf packedLength = compressBound(length);
    unsigned char* packed = static_cast<unsigned char*>(std::malloc(packedLength));
    _zpdf_malloc_check(packed);
    if (packed == nullptr) {
        zpdfFail(doc);
        return -2;
    }
    int code = zpdfCompress(doc, packed, &packedLength, info->contentStream->buffer, length);
    if (code != Z_OK) {
        // The page keeps its contents uncompressed.
        zpdf_Error(doc, -1, "ZLIB compress", "code=%d", code);
        std::free(packed);
        return -2;
    }
    // The block was sized for the worst case, the contents' own length: a
    // page kept in memory until the document is written keeps only what
    // the compression made of it.
    if (packedLength < compressBound(length)) {
        // If shrinking fails the old block is still valid and stays in use, merely larger than
        // needed.
        if (void* trimmed = std::realloc(packed, packedLength > 0 ? packedLength : 1))
            packed = static_cast<unsigned char*>(trimmed);
    }
    info->compressedContents = packed;
    info->compressedLength = static_cast<int64_t>(packedLength);
    // The flag has to change together with the buffers, because zpdfSpoolContents() uses it to
    // choose which one to read.
    slot->flags |= ZPDF_PAGE_COMPRESSED;
    zpdf_closeMemoryStream(info->contentStream);
    info->contentStream = nullptr;
    return 0;
}

// Empties each used slot but keeps the chunks, so the same document can take new pages;
// zpdf_close() frees the chunks themselves.
void _zpdf_freeAllPageInfos(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    for (int c = 0; c < doc->pageChunkCount; ++c) {
        if (doc->pageChunks[c] == nullptr)
            continue;
        for (int i = 0; i < ZPDF_PAGE_CHUNK; ++i) {
            _zpdf_page_slot* slot = &doc->pageChunks[c][i];
            if (slot->flags != 0 || slot->info != nullptr)
                releasePage(doc, c * ZPDF_PAGE_CHUNK + i, slot);
        }
    }
    doc->pageObjectCount = 0;
}

// Frees the document and everything it owns; also used by zpdf_open() on a partly built record.
// Buffers from zpdf_getBufferForPDF() die with it, those from zpdf_takeBufferForPDF() do not.
void zpdf_close(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    if (!doc->outputToMemory)
        _zpdf_file_close(doc);
    // Pages go first: releasing them needs the chunks, the content file prefix and the document's
    // current pointers, all of which are freed or cleared further down.
    _zpdf_freeAllPageInfos(doc);
    zpdfFreeContentSpool(doc);
    freeResources(doc);
    zpdfFreeFonts(doc);
    _zpdf_freeAllImageInfos(doc);
    zpdfFreeGraphics(doc);
    _zpdf_freeAllAnnotInfos(doc);
    _zpdf_freeAttachments(doc);
    _zpdf_freeAllOutlineEntries(doc->firstOutline, doc->lastOutline);
    _zpdf_freeStructElements(doc);
    zpdfFreeForm(doc);
    zpdfFreeUnicodeStrings(doc);
    for (int c = 0; c < doc->pageChunkCount; ++c)
        std::free(doc->pageChunks[c]);
    std::free(doc->pageChunks);
    std::free(doc->filterProgram);
    std::free(doc->filterName);
    doc->annotationCount = 0;
    doc->pagePlotDomain = nullptr;
    doc->currentPlotDomain = nullptr;
    doc->state = 0;
    zpdf_closeMemoryStream(doc->textScratchStream);
    zpdf_closeMemoryStream(doc->textArray);
    doc->textArray = nullptr;
    zpdf_closeMemoryStream(doc->outputStream);
    zpdfFreeDeflater(doc);
    // The names are freed before the array that points to them.
    _zpdf_freeMonthNames(doc);
    std::free(doc->monthNames);
    std::free(doc->objectOffsets);
    std::free(doc->creator);
    std::free(doc->title);
    std::free(doc->subject);
    std::free(doc->keywords);
    std::free(doc->author);
    freeComments(doc->documentCommentsHead);
    for (_zpdf_box_pair* node = doc->boxPairs; node != nullptr;) {
        _zpdf_box_pair* next = node->next;
        std::free(node->mediaBox);
        std::free(node->cropBox);
        std::free(node);
        node = next;
    }
    std::free(doc->contentFilePrefix);
    std::free(doc->language);
    _zpdf_encrypt_deleteEncryptOptions(doc->encryptOptions);
    doc->encrypt = 0;
    zpdf_closeMemoryStream(doc->rdfDescriptionStream);
    std::free(doc);
}

// Sets the box texts and, if the current page is still open, that page's boxes as well. Bad text
// is reported and changes nothing. Before the page exists, or once it is finished, only the
// document's texts change.
void zpdf_setPageSize(_zpdf_doc* doc, const char* mediaBox, const char* cropBox)
{
    if (doc == nullptr)
        return;
    float box[4];
    if (!parseBox(mediaBox, box) || !parseBox(cropBox, box)) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page box must be four numbers: %s",
                   parseBox(mediaBox, box) ? cropBox : (mediaBox != nullptr ? mediaBox : "(null)"));
        return;
    }
    zpdfCopyField(doc->mediaBoxText, sizeof doc->mediaBoxText, mediaBox);
    zpdfCopyField(doc->cropBoxText, sizeof doc->cropBoxText, cropBox);
    _zpdf_page_slot* slot = zpdfInitialisedPage(doc, doc->currentPage);
    if (slot == nullptr || (slot->flags & ZPDF_PAGE_FINALIZED))
        return;
    // Taken from the document's fields instead of the arguments, so the page records exactly the
    // text that the fields hold.
    const _zpdf_box_pair* boxes = internBoxes(doc, doc->mediaBoxText, doc->cropBoxText);
    if (boxes != nullptr)
        slot->boxes = boxes;
}

// Changes only the document's text. A page already started keeps the box pair in its slot;
// zpdf_setPageSize() is the call that updates both.
void zpdf_setMediaBox(_zpdf_doc* doc, int llx, int lly, int urx, int ury)
{
    if (doc != nullptr)
        std::snprintf(doc->mediaBoxText, sizeof doc->mediaBoxText - 1, "%d %d %d %d", llx, lly, urx, ury);
}

void zpdf_setCropBox(_zpdf_doc* doc, int llx, int lly, int urx, int ury)
{
    if (doc != nullptr)
        std::snprintf(doc->cropBoxText, sizeof doc->cropBoxText - 1, "%d %d %d %d", llx, lly, urx, ury);
}

void zpdf_setBoundingBox(_zpdf_doc* doc, int llx, int lly, int urx, int ury)
{
    zpdf_setMediaBox(doc, llx, lly, urx, ury);
    zpdf_setCropBox(doc, llx, lly, urx, ury);
}

// The full record of the current page while it is open, else null.
static _zpdf_page_info* openCurrentPage(_zpdf_doc* doc)
{
    _zpdf_page_slot* slot = doc != nullptr ? zpdfInitialisedPage(doc, doc->currentPage) : nullptr;
    if (slot == nullptr || (slot->flags & ZPDF_PAGE_FINALIZED))
        return nullptr;
    return slot->info;
}

// Ignored without an open current page. A duration above zero also keeps the full page record
// alive, since zpdfCompactPage() and zpdfShareResources() leave such a page alone.
void zpdf_setPageDuration(_zpdf_doc* doc, float seconds)
{
    if (_zpdf_page_info* page = openCurrentPage(doc))
        page->duration = seconds;
}

// Stores the transition as ready-made dictionary entries, with only the values that the style
// uses. Style 4 with duration 1.5 and direction 90 gives "/S /Wipe /D 1.500 /Di 90.00". An unknown
// style becomes a plain replacement without a duration. Returns -1 if no page is open.
int zpdf_setPageTransition(_zpdf_doc* doc, int style, int horizontal, int inward,
                           float duration, float direction)
{
    _zpdf_page_info* page = openCurrentPage(doc);
    if (page == nullptr)
        return -1;
    const char* dm = horizontal ? "/H" : "/V";
    const char* m = inward ? "/I" : "/O";
    const double d = duration;
    const double di = direction;
    char text[256];
    switch (style) {
    case 1: std::snprintf(text, sizeof text, "/S /Split /D %.3f /Dm %s /M %s", d, dm, m); break;
    case 2: std::snprintf(text, sizeof text, "/S /Blinds /D %.3f /Dm %s", d, dm); break;
    case 3: std::snprintf(text, sizeof text, "/S /Box /D %.3f /M %s", d, m); break;
    case 4: std::snprintf(text, sizeof text, "/S /Wipe /D %.3f /Di %.2f", d, di); break;
    case 5: std::snprintf(text, sizeof text, "/S /Dissolve /D %.3f", d); break;
    case 6: std::snprintf(text, sizeof text, "/S /Glitter /D %.3f /Di %.2f", d, di); break;
    default: std::snprintf(text, sizeof text, "/S /R"); break;
    }
    char* copy = zpdfCopy(text);
    if (copy == nullptr)
        return -1;
    // The old text is freed only after the copy succeeded, so a failed call leaves the earlier
    // transition in place.
    std::free(page->transition);
    page->transition = copy;
    return 0;
}

void zpdf_setViewerPreferences(_zpdf_doc* doc, const _zpdf_viewer_preferences* preferences)
{
    if (doc == nullptr || preferences == nullptr)
        return;
    // The order here fixes the meaning of each entry in doc->viewerPreferences: pageMode is 0,
    // pageLayout is 7. Code that reads the array by index depends on it.
    const int values[9] = {preferences->pageMode,     preferences->hideToolbar,
                           preferences->hideMenubar,  preferences->hideWindowUI,
                           preferences->fitWindow,    preferences->centerWindow,
                           preferences->displayDocTitle, preferences->pageLayout,
                           preferences->reserved};
    std::memcpy(doc->viewerPreferences, values, sizeof values);
    // The DisplayDocTitle preference came with PDF 1.4, so the document asks for that level.
    if (preferences->displayDocTitle)
        zpdf_setPDFLevel(doc, 1, 4);
}

void zpdf_enableCompression(_zpdf_doc* doc, int on)
{
    if (doc == nullptr)
        return;
    // Without a filter name the output could not say how to decode the data, so compression stays
    // off even when asked for.
    if (on && doc->filterName != nullptr) {
        doc->compress = on;
        // The Flate filter came with PDF 1.2, so using it asks for at least that level.
        if (std::strstr(doc->filterName, "FlateDecode") != nullptr)
            zpdf_setPDFLevel(doc, 1, 2);
    } else {
        doc->compress = 0;
    }
}

void zpdf_setCompressionFilter(_zpdf_doc* doc, const char* program, const char* filterName)
{
    if (doc == nullptr)
        return;
    std::free(doc->filterProgram);
    doc->filterProgram = zpdfCopy(program);
    std::free(doc->filterName);
    doc->filterName = zpdfCopy(filterName);
}

// Redirects drawing to another stream and returns the one in use before, so that the caller can
// put it back. Pending text is settled first and thus still goes to the old stream.
_zpdf_memoryStream* zpdf_setCurrentMemoryStream(_zpdf_doc* doc, _zpdf_memoryStream* stream)
{
    if (doc == nullptr)
        return nullptr;
    zpdf_settleText(doc);
    _zpdf_memoryStream* previous = doc->currentContentStream;
    doc->currentContentStream = stream;
    return previous;
}

// Lends out the finished bytes of a document written to memory. The document still owns them, so
// the caller must not free them. The length is set to 0 first and stays so when null is returned.
unsigned char* zpdf_getBufferForPDF(_zpdf_doc* doc, int* length)
{
    if (length != nullptr)
        *length = 0;
    if (doc == nullptr || !doc->outputToMemory || doc->outputStream == nullptr)
        return nullptr;
    if (length != nullptr)
        *length = doc->outputStream->length;
    return doc->outputStream->buffer;
}

// Like zpdf_getBufferForPDF(), but ownership passes to the caller. Clearing the stream's fields
// keeps zpdf_close() from freeing the block as well, and a second call returns null.
unsigned char* zpdf_takeBufferForPDF(_zpdf_doc* doc, int* length)
{
    unsigned char* buffer = zpdf_getBufferForPDF(doc, length);
    if (buffer != nullptr) {
        doc->outputStream->buffer = nullptr;
        doc->outputStream->length = 0;
        doc->outputStream->capacity = 0;
    }
    return buffer;
}

int zpdf_savePDFmemoryStreamToFile(_zpdf_doc* doc, const char* fileName)
{
    if (doc == nullptr || fileName == nullptr)
        return -1;
    // The name is remembered even if the call then returns -1 because the document is not written
    // to memory.
    zpdfCopyField(doc->outputFileName, sizeof doc->outputFileName, fileName);
    doc->outputNameSet = 1;
    if (!doc->outputToMemory || doc->outputStream == nullptr)
        return -1;
    return zpdf_saveMemoryStreamToFile(doc->outputStream, fileName);
}

} // extern "C"
