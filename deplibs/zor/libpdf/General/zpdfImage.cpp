// Image records and their placement: one record per distinct image, found
// again by (lookup name, selection key) through a hash index, or, for data
// placed from memory under a name not seen yet, by a digest of their
// content, drawn any number of times with q, cm, Do and Q. Data in memory are copied once into
// the record, or compressed straight from the caller's buffer (DCT for 8-bit
// gray and RGB, CCITT Group 4 for 1-bit, Flate otherwise); files are read
// only when the document is written.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>

#include <zlib.h>

#include "zpdfPrivate.h"
#include "zpdfSHA256.h"

// Keeps the document's table of image records and emits the page operators that draw them. A
// placement first looks for a record it can reuse. Failing that, it appends one, fills it from the
// call or from a header reader, files it in the index and then draws it. The index maps hold
// positions in doc->images, so removing records must also remove their entries. The calls share
// doc->imageCount, doc->imageIndex and doc->currentImage, the selection that becomes half of the
// lookup key. Records that were placed stay until _zpdf_freeAllImageInfos releases them together
// with the index.
struct _zpdf_image_index {
    // Values are positions in doc->images, not pointers. Pictures from memory and image files
    // share this map, so a data name equal to the path of a file registered under the same
    // selection key finds the file's record.
    std::unordered_map<std::string, int> byKey;
    // Placed data by their content (digest of the bytes and of everything
    // that describes them): the record made for the first placement.
    std::unordered_map<std::string, int> byContent;
    // Names whose data matched an earlier record's content, so that placing
    // them again costs no digest. Bounded: every print file names its
    // pictures anew, and a name of a finished print file is never placed
    // again.
    std::unordered_map<std::string, int> sameAs;
};

namespace {

// The name's bytes, a zero byte (never part of a name) and the key.
std::string keyOf(const char* name, int selection)
{
    // The key may contain zero bytes, which std::string keeps because it stores its length. With a
    // 4-byte int, "a.tif" and selection 2 give 5 + 1 + 4 = 10 bytes, a different key from "a.tif"
    // with selection 0. The int goes in as it lies in memory, which is enough for a map that lives
    // only in this process.
    std::string key(name);
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&selection), sizeof selection);
    return key;
}

void freeRecord(_zpdf_image* image)
{
    // The record owns what is freed here. image->mask is left out on purpose: it points to another
    // record of the same table, which is freed in its own turn, so freeing it here would free it
    // twice.
    if (image == nullptr)
        return;
    std::free(image->resourceName);
    std::free(image->fileName);
    std::free(image->lookupName);
    std::free(image->data);
    if (image->colorTable != nullptr)
        std::free(image->colorTable->entries);
    std::free(image->colorTable);
    std::free(image->decodeParms);
    std::free(image);
}

// Makes the name the record's lookup name and files it in the index; the
// first record of a key keeps it.
bool setLookupName(_zpdf_doc* doc, int index, const char* name)
{
    _zpdf_image* image = doc->images[index];
    // A nameless record counts as success but stays out of byKey; it can still be found again
    // through its content.
    if (name == nullptr)
        return true;
    image->lookupName = zpdfCopy(name);
    if (image->lookupName == nullptr)
        return false;
    if (doc->imageIndex == nullptr) {
        doc->imageIndex = new (std::nothrow) _zpdf_image_index;
        _zpdf_malloc_check(doc->imageIndex);
        if (doc->imageIndex == nullptr)
            return false;
    }
    // The key is built from the record's own selectedImage, not from doc->currentImage, so
    // dropRecordsFrom can rebuild the same key after the selection has changed.
    doc->imageIndex->byKey.emplace(keyOf(name, image->selectedImage), index);
    return true;
}

// Files the record under the content of the data it was placed from.
bool setContentKey(_zpdf_doc* doc, int index, const std::string& content)
{
    if (doc->imageIndex == nullptr) {
        doc->imageIndex = new (std::nothrow) _zpdf_image_index;
        _zpdf_malloc_check(doc->imageIndex);
        if (doc->imageIndex == nullptr)
            return false;
    }
    // emplace leaves an existing entry alone, so the content keeps pointing to the record that was
    // filed for it first.
    doc->imageIndex->byContent.emplace(content, index);
    return true;
}

// Forgets the content and shortcut entries of records from count on.
void forgetContentFrom(_zpdf_doc* doc, int count)
{
    if (doc->imageIndex == nullptr)
        return;
    // Positions from count on will be given to later records, so an entry left behind would make a
    // later placement draw some other picture. erase returns the next iterator, which keeps the
    // walk valid while entries go away.
    for (auto* entries : {&doc->imageIndex->byContent, &doc->imageIndex->sameAs})
        for (auto it = entries->begin(); it != entries->end();)
            it = it->second >= count ? entries->erase(it) : std::next(it);
}

// A placement that fails leaves no record behind: the records made since
// count are removed, so they are never found, numbered or written.
void dropRecordsFrom(_zpdf_doc* doc, int count)
{
    forgetContentFrom(doc, count);
    while (doc->imageCount > count) {
        // Works from the last record down and lowers imageCount first, so a slot is outside the
        // table's used part before its record is freed.
        const int index = --doc->imageCount;
        _zpdf_image* image = doc->images[index];
        if (image->lookupName != nullptr && doc->imageIndex != nullptr) {
            // The key is read from the record's lookupName, so this lookup has to come before
            // freeRecord.
            auto found = doc->imageIndex->byKey.find(keyOf(image->lookupName, image->selectedImage));
            // Only the entry that points to this very record is erased. If an earlier record holds
            // the same key, setLookupName did not replace it, and it must stay findable.
            if (found != doc->imageIndex->byKey.end() && found->second == index)
                doc->imageIndex->byKey.erase(found);
        }
        freeRecord(image);
        doc->images[index] = nullptr;
    }
}

// A new zeroed record at index imageCount with the defaults every record
// starts with; -1 when the table is full (reported) or memory runs out.
int newRecord(_zpdf_doc* doc)
{
    if (doc->imageCount >= doc->maxImages) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Too many images in this PDF: %d. Increase limits by zpdf_open()",
                   doc->imageCount);
        return -1;
    }
    if (doc->imageCount >= doc->imageCapacity) {
        // The pointer table doubles from 16 and is cut at maxImages: with a limit of 40 it grows
        // 16, 32, 40. Only the pointers move; the records are separate allocations, so pointers to
        // them, such as image->mask, survive the growth.
        int capacity = doc->imageCapacity < 16 ? 16 : doc->imageCapacity * 2;
        if (capacity > doc->maxImages)
            capacity = doc->maxImages;
        void* grown = std::realloc(doc->images, static_cast<size_t>(capacity) * sizeof(_zpdf_image*));
        _zpdf_malloc_check(grown);
        // A failed realloc leaves the old table untouched, and doc->images and imageCapacity still
        // describe it.
        if (grown == nullptr)
            return -1;
        doc->images = static_cast<_zpdf_image**>(grown);
        doc->imageCapacity = capacity;
    }
    _zpdf_image* image = static_cast<_zpdf_image*>(std::calloc(1, sizeof(_zpdf_image)));
    _zpdf_malloc_check(image);
    if (image == nullptr)
        return -1;
    const int index = doc->imageCount;
    char name[24];
    // The resource name comes from the position, so it is unique among the records in the table:
    // the first is MA0. A position freed by dropRecordsFrom gives the same name again, which does
    // no harm because a record is drawn only after its registration has succeeded.
    std::snprintf(name, sizeof name, "MA%d", index);
    image->resourceName = zpdfCopy(name);
    if (image->resourceName == nullptr) {
        std::free(image);
        return -1;
    }
    image->photometric = 1;
    image->orientation = 1;
    // The selection in force now becomes part of the record's lookup key, so callers must set
    // doc->currentImage before they make the record.
    image->selectedImage = doc->currentImage;
    image->transparentIndex = -1;
    // Zero is a legal sample value and a legal index, so -1 marks the key ranges, the transparent
    // index and the separation as not set; calloc alone would not do.
    for (auto& row : image->colorKeyRanges)
        for (int& v : row)
            v = -1;
    image->separationIndex = -1;
    doc->images[index] = image;
    // The count goes up last. Each failure above returns with the table's used part as it was, so
    // the caller has nothing to undo.
    doc->imageCount = index + 1;
    return index;
}

// ProcSet: a gray image asks for /ImageB, a colour image for /ImageC.
void noteColorUse(_zpdf_doc* doc, int components)
{
    // The bits add up over the whole document and are not cleared here. A count of 2 sets neither
    // of them.
    if (components == 1)
        doc->procSetFlags |= 1;
    if (components > 2)
        doc->procSetFlags |= 2;
}

// Group 4 codes 0 bits as white; data whose 0 bits are black (photometric
// 1) then decode as a negative, which the inverting /Decode array undoes.
void noteGroup4(_zpdf_image* image)
{
    image->compression = 4;
    image->stripCount = 1;
    // Toggled rather than set, because the caller may already have asked for inversion. With
    // photometric 1, a record with inverted 0 ends with 1, and one made with flag 4 ends with 0:
    // the two inversions cancel out.
    if (image->photometric == 1)
        image->inverted = !image->inverted;
}

// Flate into the record, or the data as they are when zlib fails.
bool storeFlateOrRaw(_zpdf_image* image, const unsigned char* data, int64_t length)
{
    unsigned char* packed = nullptr;
    int64_t packedLength = 0;
    // compression records which form was kept: 8 with the packed length, or 1 with the original
    // length. A zlib failure alone is therefore no error; false comes back only when the plain
    // copy fails too.
    if (zpdfFlate(data, length, "ZLIB compress RAW", &packed, &packedLength)) {
        image->data = packed;
        image->length = packedLength;
        image->compression = 8;
        return true;
    }
    image->data = zpdfCopyBytes(data, length);
    image->length = length;
    image->compression = 1;
    return image->data != nullptr;
}

// Adds the image to the current page's list unless it is there; the
// record remembers the page that listed it last, so drawing an image again
// costs no walk of the list.
void listOnPage(_zpdf_doc* doc, int index)
{
    // An image drawn into an open pattern is a resource of the pattern's
    // cell, not of the page.
    if (doc->patternOpen) {
        // The page's list and listedPage stay untouched, so drawing the same image on the page
        // itself later still lists it there.
        if (doc->patternsTail != nullptr)
            zpdfAddIndexOnce(&doc->patternsTail->imageRefs, index);
        return;
    }
    _zpdf_image* image = doc->images[index];
    // listedPage remembers a single page. If an image is listed on page 1, then on page 2, and
    // currentPage goes back to 1, this test fails and the walk below finds the old node instead of
    // adding a second one.
    if (image->listedPage == doc->currentPage)
        return;
    _zpdf_page_info* page = zpdfCurrentPageInfo(doc);
    if (page == nullptr)
        return;
    for (const _zpdf_index_node* n = page->imageRefs; n != nullptr; n = n->next) {
        if (n->index == index) {
            image->listedPage = doc->currentPage;
            return;
        }
    }
    _zpdf_index_node* node = static_cast<_zpdf_index_node*>(std::calloc(1, sizeof(_zpdf_index_node)));
    _zpdf_malloc_check(node);
    if (node == nullptr)
        return;
    node->index = index;
    // The tail pointer makes appending cost the same for any list length. Head, tail and count
    // must change together; an empty list has no tail, so the node becomes the head.
    if (page->imageRefsTail != nullptr)
        page->imageRefsTail->next = node;
    else
        page->imageRefs = node;
    page->imageRefsTail = node;
    ++page->imageRefCount;
    image->listedPage = doc->currentPage;
}

void drawImage(_zpdf_doc* doc, int index, float x, float y, float rotation, float width,
               float height, int flags)
{
    listOnPage(doc, index);
    if (doc->paintBoxCollecting != 0) {
        // The image's unit square as the matrix below places it.
        const double turn = static_cast<double>(rotation) * 3.14159265358979 / 180.0;
        // The threshold is the same as for the zpdf_rotate call below, so the box and the drawn
        // matrix agree on whether the image is turned at all.
        const double c = std::fabs(rotation) > 0.001f ? std::cos(turn) : 1.0;
        const double s = std::fabs(rotation) > 0.001f ? std::sin(turn) : 0.0;
        // All four corners are needed because a turn can make any of them the outermost. An image
        // of 100 by 50 at (10, 20) turned by 90 degrees has corners at about (10, 20), (10, 120),
        // (-40, 20) and (-40, 120), which gives the box -40, 20, 10, 120.
        const double corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
        for (const auto& k : corners) {
            const auto px = static_cast<float>(x + k[0] * c - k[1] * s);
            const auto py = static_cast<float>(y + k[0] * s + k[1] * c);
            // The first corner of a collection starts the box at itself. Without this the box
            // would be stretched to whatever values paintBox held before.
            if (doc->paintBoxSet == 0) {
                doc->paintBox[0] = doc->paintBox[2] = px;
                doc->paintBox[1] = doc->paintBox[3] = py;
                doc->paintBoxSet = 1;
            }
            doc->paintBox[0] = std::min(doc->paintBox[0], px);
            doc->paintBox[1] = std::min(doc->paintBox[1], py);
            doc->paintBox[2] = std::max(doc->paintBox[2], px);
            doc->paintBox[3] = std::max(doc->paintBox[3], py);
        }
    }
    // Flag 1 wraps the drawing in a saved graphics state. Without it the translation, rotation and
    // scaling below stay in effect for whatever the caller writes next.
    if (flags & 1)
        zpdf_gsave(doc);
    // Each new matrix is applied before the ones already in force, so the unit square is scaled
    // first, then turned about its lower left corner, then moved to (x, y). Another order would
    // scale or turn the offset as well.
    zpdf_rawTranslate(doc, x, y);
    if (std::fabs(rotation) > 0.001f)
        zpdf_rotate(doc, rotation);
    zpdf_rawConcat(doc, width, 0, 0, height, 0, 0);
    zpdfContentPrintf(doc, "/%s Do\n", doc->images[index]->resourceName);
    if (flags & 1)
        zpdf_grestore(doc);
}

bool unsupportedCompression(_zpdf_doc* doc, int compression)
{
    // -1 leaves the choice of encoder to the code, and 8 asks for Flate. Any other value is
    // reported and refused.
    if (compression == -1 || compression == 8)
        return false;
    zpdf_Error(doc, 1, ZPDF_MODULE, "Unsupported compression(%d) passed to zorPDFLib", compression);
    return true;
}

void storeColorKey(_zpdf_image* image, const int colorKey[2][3], int64_t transparentIndex)
{
    // -1 stands for no transparency: the record keeps hasColorKey at 0 and its key ranges at -1,
    // even if key rows were passed.
    if (transparentIndex == -1)
        return;
    image->hasColorKey = 1;
    // Without key rows only the palette index is kept.
    if (colorKey != nullptr)
        std::memcpy(image->colorKeyRanges, colorKey, sizeof image->colorKeyRanges);
    image->transparentIndex = transparentIndex;
}

bool inRange(int kind, int low, int high)
{
    return kind >= low && kind <= high;
}

// The kind a record of a placement kind gets: codes outside the table are
// uncompressed samples (6), the Flate planes are Flate data (9).
int recordKindOf(int kind)
{
    // Only kind 6 is compressed by the placement code, so this mapping also decides which data are
    // taken as already encoded. For example, 111 stays 111, 114 becomes 9, and 3 or 42 becomes 6.
    if (kind == 0 || kind == 1 || kind == 2 || kind == 7 || kind == 8 || inRange(kind, 101, 112))
        return kind;
    if (kind == 9 || inRange(kind, 113, 116))
        return 9;
    return 6;
}

// Outcome of registering an image file.
enum class Registered { ok, full, failed };

int registerImageFile(_zpdf_doc* doc, const char* path, int kind, int flags, Registered* outcome)
{
    *outcome = Registered::failed;
    // Only kind 3 honours the selection made by zpdf_selectImage. With selection 2 a TIFF is
    // looked up and filed under (path, 2), apart from (path, 0); for the other kinds a selection
    // left over would split one file into several records.
    if (kind != 3)
        doc->currentImage = 0;
    int index = 0;
    if (!_isNewImage(doc, path, doc->currentImage, &index)) {
        *outcome = Registered::ok;
        return index;
    }
    // Kind 4 has neither a size nor a data source, so the object could not
    // be written.
    if (kind != 0 && kind != 3 && kind != 5)
        return -4;
    const int start = doc->imageCount;
    index = newRecord(doc);
    // newRecord gives -1 for a full table and for lack of memory alike, so the count is compared
    // with the limit again to tell them apart.
    if (index < 0) {
        *outcome = doc->imageCount >= doc->maxImages ? Registered::full : Registered::failed;
        return doc->imageCount >= doc->maxImages ? 1 : -1;
    }
    _zpdf_image* image = doc->images[index];
    image->isImageMask = (flags & 2) != 0;
    image->inverted = (flags & 4) != 0;
    // The length is the size of the whole file, taken before the header readers run, which get the
    // record and can work on it.
    image->length = static_cast<int64_t>(_zpdf_getFileSize(path));
    image->kind = kind;
    int result = 0;
    if (kind == 0) {
        result = _zpdf_read_JPEG_header(path, image);
        if (result == -2)
            zpdf_Error(doc, 1, ZPDF_MODULE, "Not a JPEG file?: %s", path);
        else if (result >= 0 && image->compression != 0xC0)
            zpdf_setPDFLevel(doc, 1, 3);
    } else if (kind == 3) {
        result = zpdf_readTIFFheader(doc, path, image);
    } else {
        const int64_t offset = zpdf_readPDFimageHeader(path, image);
        // Only the sign of the offset matters here: a negative one means the header could not be
        // used.
        result = offset < 0 ? -1 : 0;
    }
    // The half-filled record is removed before the error code goes back, so a later attempt with
    // the same path starts anew instead of finding it.
    if (result < 0) {
        dropRecordsFrom(doc, start);
        return result;
    }
    image->fileName = zpdfCopy(path);
    if (image->fileName == nullptr || !setLookupName(doc, index, path)) {
        dropRecordsFrom(doc, start);
        return -1;
    }
    // A palette TIFF is written as RGB.
    noteColorUse(doc, kind == 3 && image->photometric == 3 ? 3 : image->components);
    *outcome = Registered::ok;
    return index;
}

// A value counts as given when its magnitude is above 0.00001.
bool given(float value)
{
    // Callers pass 0 for a size or scale they want worked out; the margin keeps float noise around
    // 0 from counting as a value.
    return std::fabs(value) > 0.00001f;
}

} // namespace

unsigned char* zpdfCopyBytes(const unsigned char* data, int64_t length)
{
    // Null comes back for bad input or lack of memory, not for zero length: that yields a one-byte
    // buffer, so callers can treat null as failure. The extra byte is set to zero and is not
    // counted in the length.
    if (data == nullptr || length < 0)
        return nullptr;
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length) + 1));
    _zpdf_malloc_check(copy);
    if (copy == nullptr)
        return nullptr;
    if (length > 0)
        std::memcpy(copy, data, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

bool zpdfFlate(const unsigned char* data, int64_t length, const char* module, unsigned char** out,
               int64_t* outLength)
{
    if (data == nullptr || length < 0)
        return false;
    const uLong size = static_cast<uLong>(length);
    // 1000 bytes give an estimate of 1000 + 17 = 1017. The compressBound floor is what matters:
    // below it, compress could run out of room on data that do not shrink.
    uLongf capacity = size + static_cast<uLong>(static_cast<float>(size) * 0.001f + 16.0f);
    if (capacity < compressBound(size))
        capacity = compressBound(size);
    unsigned char* packed = static_cast<unsigned char*>(std::malloc(capacity + 1));
    int code = Z_MEM_ERROR;
    // If the buffer could not be allocated, code keeps Z_MEM_ERROR and the failure takes the same
    // path as an error from zlib. On that path out and outLength are not written.
    if (packed != nullptr)
        code = compress(packed, &capacity, data, size);
    if (code != Z_OK) {
        zpdf_GlobalError(4, module, "code=%d", code);
        std::free(packed);
        return false;
    }
    // compress has replaced capacity with the real packed length, so this gives back the unused
    // tail. If realloc fails, the larger block is still valid and is handed out instead. The
    // caller owns the result and releases it with free.
    void* exact = std::realloc(packed, capacity + 1);
    *out = static_cast<unsigned char*>(exact != nullptr ? exact : packed);
    *outLength = static_cast<int64_t>(capacity);
    return true;
}

extern "C" {

int zpdf_selectImage(_zpdf_doc* doc, int key)
{
    if (doc == nullptr)
        return -1;
    const int previous = doc->currentImage;
    // A negative key changes nothing, so passing one just reads the current selection.
    if (key >= 0)
        doc->currentImage = key;
    return previous;
}

int _isNewImage(_zpdf_doc* doc, const char* name, int key, int* index)
{
    // Set before the lookup so that a name not found yields the position the next record will get.
    // The return value is 1 for new and 0 for found, which is why callers test it with a negation.
    if (index != nullptr && doc != nullptr)
        *index = doc->imageCount;
    if (doc == nullptr || name == nullptr || doc->imageIndex == nullptr)
        return 1;
    auto found = doc->imageIndex->byKey.find(keyOf(name, key));
    if (found == doc->imageIndex->byKey.end())
        return 1;
    if (index != nullptr)
        *index = found->second;
    return 0;
}

void copyColorTable(_zpdf_doc* doc, _zpdf_image* image, const unsigned char* entries, int type,
                    int count)
{
    if (image == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Null Image passed as parameter");
        return;
    }
    // The record must already have its colorTable allocated; this fills in the entries alone and
    // leaves type and count to the caller.
    if (entries == nullptr || count <= 0 || image->colorTable == nullptr)
        return;
    unsigned char* copy = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(count), 4));
    _zpdf_malloc_check(copy);
    if (copy == nullptr)
        return;
    // An entry takes 4 bytes in the source and in the copy, whatever the type; only the first 1, 3
    // or 4 of them are kept. A type 2 table of 256 entries takes 1024 bytes, and the fourth byte
    // of each entry stays 0 from calloc.
    const int kept = type == 1 ? 1 : type == 2 ? 3 : 4;
    for (int i = 0; i < count; ++i)
        std::memcpy(copy + 4 * i, entries + 4 * i, static_cast<size_t>(kept));
    image->colorTable->entries = copy;
}

int _zpdf_createRawImage(_zpdf_doc* doc, const char*, int width, int height, int components,
                         int bits, int flags, const _zpdf_color_table* colorTable, int kind)
{
    if (doc == nullptr)
        return -1;
    const int index = newRecord(doc);
    if (index < 0)
        return -1;
    _zpdf_image* image = doc->images[index];
    image->isImageMask = (flags & 2) != 0;
    image->inverted = (flags & 4) != 0;
    image->width = width;
    image->height = height;
    image->components = components;
    image->bitsPerComponent = bits;
    image->kind = recordKindOf(kind);
    // Kinds that arrive encoded get their compression fixed here, since the placement code stores
    // their bytes unchanged. Plain samples keep photometric 1 from newRecord and compression 0
    // until an encoder or the caller settles it.
    if (kind == 1 || kind == 2 || kind == 7 || inRange(kind, 109, 112)) {
        image->photometric = 0;
        image->stripCount = 1;
        image->compression = 4;
    } else if (kind == 8 || inRange(kind, 105, 108)) {
        image->photometric = 0;
        image->stripCount = 1;
        image->compression = 5;
    } else if (image->kind == 9) {
        image->compression = 8;
    }
    noteColorUse(doc, components);
    if (colorTable != nullptr) {
        image->colorTable = static_cast<_zpdf_color_table*>(std::calloc(1, sizeof(_zpdf_color_table)));
        _zpdf_malloc_check(image->colorTable);
        if (image->colorTable == nullptr) {
            // Nothing was appended after this record, so cutting the table at its own position
            // removes just this one.
            dropRecordsFrom(doc, index);
            return -1;
        }
        image->colorTable->predictor = colorTable->predictor;
        // Only the three table types name a base colour space.
        if (colorTable->entries != nullptr && colorTable->count > 0 && colorTable->type >= 1 &&
            colorTable->type <= 3) {
            copyColorTable(doc, image, colorTable->entries, colorTable->type, colorTable->count);
            // type and count are set only when the entries were really copied. If memory ran out
            // they stay 0, and the record does not claim entries it lacks.
            if (image->colorTable->entries != nullptr) {
                image->colorTable->type = colorTable->type;
                image->colorTable->count = colorTable->count;
            }
        }
    }
    return index;
}

int _zpdf_createImageMask(_zpdf_doc* doc, const char* name, const _zpdf_image_mask* mask,
                          int compression)
{
    if (doc == nullptr || mask == nullptr)
        return -1;
    // A stencil of one bit a pel, or a soft mask of one byte of alpha.
    const int bitsPerPixel = static_cast<int>(mask->bitsPerComponent) * static_cast<int>(mask->components);
    if (bitsPerPixel != 1 && bitsPerPixel != 8) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Image mask with %d bits per pixel not supported", bitsPerPixel);
        return -1;
    }
    if (mask->data == nullptr || mask->length <= 0)
        return -1;
    char maskName[128];
    // The suffix keeps the mask's key apart from that of the picture it belongs to, because both
    // are filed in the same index.
    std::snprintf(maskName, sizeof maskName, "%sZOR_MASK", name != nullptr ? name : "");
    int index = 0;
    if (!_isNewImage(doc, maskName, doc->currentImage, &index))
        return index;
    // A mask whose kind says it is already encoded is copied as it is, and the compression
    // argument is then not checked.
    const bool compressing = doc->compress && recordKindOf(mask->kind) == 6;
    if (compressing && compression != -1 && unsupportedCompression(doc, compression))
        return -1;
    const int start = doc->imageCount;
    index = _zpdf_createRawImage(doc, maskName, static_cast<int>(mask->width), static_cast<int>(mask->height),
                                 mask->components, mask->bitsPerComponent, mask->flags, nullptr, mask->kind);
    if (index < 0)
        return -1;
    _zpdf_image* image = doc->images[index];
    // What /Mask refers to must be a stencil mask; a soft mask is a grey
    // image.
    image->isImageMask = bitsPerPixel == 1 ? 1 : 0;
    // This is the length for the plain copy below; a successful encoder or storeFlateOrRaw
    // replaces it with the length of what it stored.
    image->length = mask->length;
    bool stored = false;
    if (compressing) {
        unsigned char* packed = nullptr;
        int64_t packedLength = 0;
        // Group 4 needs one bit a pel, so an 8-bit soft mask goes to Flate, which keeps its alpha
        // values exact. Flate also takes over when the fax encoder reports failure or the caller
        // asked for compression 8.
        if (compression == -1 && bitsPerPixel == 1 &&
            zpdf_ccitt_fax_compress(doc, image->width, image->height, zpdfEncoderResolution(image->xResolution), 2,
                                    mask->data, mask->length, &packed, &packedLength) == 0) {
            image->data = packed;
            image->length = packedLength;
            noteGroup4(image);
            stored = true;
        } else {
            stored = storeFlateOrRaw(image, mask->data, mask->length);
        }
    } else {
        image->data = zpdfCopyBytes(mask->data, mask->length);
        stored = image->data != nullptr;
    }
    if (!stored || !setLookupName(doc, index, maskName)) {
        dropRecordsFrom(doc, start);
        return -1;
    }
    return index;
}

} // extern "C"

namespace {

// Names the content index keeps as shortcuts before it forgets them all.
constexpr size_t kSameAsNames = 256;

void digestBytes(_zpdf_SHA256Context* digest, const void* bytes, int64_t length)
{
    // The guard matters for negative lengths, which the cast would turn into huge unsigned ones.
    if (length > 0)
        zpdf_SHA256_update(digest, bytes, static_cast<uint64_t>(length));
}

// Hashes the bytes of the value as they lie in memory. It suits plain integers and bool; a pointer
// would add its address, and a struct with padding could give different digests for equal values.
template <typename T>
void digestValue(_zpdf_SHA256Context* sha, T value)
{
    digestBytes(sha, &value, sizeof value);
}

// What makes two placements one image object: the data and every value
// the record takes from the call (not the place, size or rotation), under
// SHA-256: two pictures with one MD5 can be made, and the second would
// print as the first.
std::string contentKeyOf(const unsigned char* data, int64_t length, int width, int height, int components,
                         int bits, int flags, const _zpdf_color_table* colorTable, int kind, int compression,
                         const _zpdf_image_mask* mask, const int colorKey[2][3], int64_t transparentIndex,
                         const char* decodeParms)
{
    _zpdf_SHA256Context sha;
    zpdf_SHA256_init(&sha);
    // The order and the width of the fields are part of the key, so a new argument that changes
    // the record must be added here as well. Otherwise placements that differ only in that
    // argument would share one record.
    for (int v : {width, height, components, bits, flags, kind, compression})
        digestValue(&sha, v);
    digestValue(&sha, transparentIndex);
    digestValue(&sha, length);
    // The presence of each optional part is hashed before its contents, and lengths or counts
    // before the bytes they measure. Without these, bytes could pass from one field to the next
    // and two different placements could give the same input.
    digestValue(&sha, colorKey != nullptr);
    if (colorKey != nullptr)
        digestBytes(&sha, colorKey, sizeof(int) * 6);
    digestValue(&sha, colorTable != nullptr);
    if (colorTable != nullptr) {
        for (int v : {colorTable->type, colorTable->count, colorTable->predictor})
            digestValue(&sha, v);
        digestValue(&sha, colorTable->entries != nullptr);
        if (colorTable->entries != nullptr && colorTable->count > 0)
            digestBytes(&sha, colorTable->entries, static_cast<int64_t>(colorTable->count) * 4);
    }
    digestValue(&sha, mask != nullptr);
    if (mask != nullptr) {
        for (uint32_t v : {mask->width, mask->height})
            digestValue(&sha, v);
        for (uint16_t v : {mask->bitsPerComponent, mask->components})
            digestValue(&sha, v);
        for (int v : {mask->kind, mask->flags})
            digestValue(&sha, v);
        digestValue(&sha, mask->length);
        if (mask->data != nullptr && mask->length > 0)
            digestBytes(&sha, mask->data, mask->length);
    }
    // The length includes the ending zero, so a null string (0) and an empty one (1) give
    // different keys.
    const size_t parmsLength = decodeParms != nullptr ? std::strlen(decodeParms) + 1 : 0;
    digestValue(&sha, parmsLength);
    if (parmsLength > 0)
        digestBytes(&sha, decodeParms, static_cast<int64_t>(parmsLength));
    digestBytes(&sha, data, length);
    unsigned char digest[32];
    zpdf_SHA256_final(digest, &sha);
    // The 32 raw bytes serve as the map key and may contain zeros, hence the constructor that
    // takes a length.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The record an earlier placement made of the same content, or -1.
int sameContentAs(_zpdf_doc* doc, const char* name, const std::string& content)
{
    if (doc->imageIndex == nullptr)
        return -1;
    auto found = doc->imageIndex->byContent.find(content);
    if (found == doc->imageIndex->byContent.end())
        return -1;
    if (name != nullptr) {
        auto& sameAs = doc->imageIndex->sameAs;
        // Clearing the whole map at 256 names bounds its memory. A forgotten name costs one more
        // digest when it is placed again and then finds the same record through byContent.
        if (sameAs.size() >= kSameAsNames)
            sameAs.clear();
        sameAs.emplace(name, found->second);
    }
    return found->second;
}

// Places data as zpdf_rawPlaceImageData does; the index of the record
// drawn, or the (negative) error code.
int placeImageData(_zpdf_doc* doc, const char* name, const unsigned char* data, int64_t length,
                   int width, int height, float x, float y, float rotation, float widthPoints,
                   float heightPoints, int components, int bits, int flags,
                   const _zpdf_color_table* colorTable, int kind, int compression,
                   const _zpdf_image_mask* mask, const int colorKey[2][3],
                   int64_t transparentIndex, const char* decodeParms)
{
    // The lookups below use key 0, and newRecord and the mask lookup read doc->currentImage. A
    // selection left over from a TIFF would file the record under a key these lookups never try.
    doc->currentImage = 0;
    int index = 0;
    // A known name wins without a look at the data: only place, size, rotation and the drawing
    // flags are taken from this call, and the rest of the record stays as first placed.
    if (name != nullptr && !_isNewImage(doc, name, 0, &index)) {
        drawImage(doc, index, x, y, rotation, widthPoints, heightPoints, flags);
        return index;
    }
    if (name != nullptr && doc->imageIndex != nullptr) {
        auto same = doc->imageIndex->sameAs.find(name);
        if (same != doc->imageIndex->sameAs.end()) {
            drawImage(doc, same->second, x, y, rotation, widthPoints, heightPoints, flags);
            return same->second;
        }
    }
    // Tested after the name lookups, so a picture placed once can be drawn again by name with null
    // data. For kind 0 the header reader supplies the error code.
    if (data == nullptr || length <= 0) {
        if (kind == 0)
            return _zpdf_read_buffer_JPEG_header(data, length, nullptr);
        zpdf_Error(doc, 1, ZPDF_MODULE, "No image data passed for image %s", name != nullptr ? name : "");
        return -1;
    }
    // The same picture under a new name (each print file of a concatenated
    // input names the pictures of its own resources anew) is drawn from the
    // record made for it first: one object in the file, and nothing kept
    // per print file.
    const std::string content = contentKeyOf(data, length, width, height, components, bits, flags, colorTable, kind,
                                             compression, mask, colorKey, transparentIndex, decodeParms);
    const int same = sameContentAs(doc, name, content);
    if (same >= 0) {
        drawImage(doc, same, x, y, rotation, widthPoints, heightPoints, flags);
        return same;
    }
    const bool compressing = doc->compress && recordKindOf(kind) == 6;
    if (compressing && unsupportedCompression(doc, compression))
        return -1;
    const int start = doc->imageCount;
    // Checked before the mask is built, since the mask takes a record of its own. If the mask then
    // uses up the last slot, the image's record fails and the cut at start removes the new mask
    // too.
    if (doc->imageCount >= doc->maxImages) {
        newRecord(doc); // reports the full table
        return -3;
    }
    // -1 here also covers the plain case of no mask, and the image is then placed without one. The
    // mask record is made before the image's, so both lie at or after start and a failure removes
    // them together.
    const int maskIndex = _zpdf_createImageMask(doc, name, mask, compression);
    index = _zpdf_createRawImage(doc, name, width, height, components, bits, flags, colorTable, kind);
    if (index < 0) {
        dropRecordsFrom(doc, start);
        return -3;
    }
    _zpdf_image* image = doc->images[index];
    image->length = length;
    image->mask = maskIndex >= 0 ? doc->images[maskIndex] : nullptr;
    if (kind == 0) {
        const int scan = _zpdf_read_buffer_JPEG_header(data, length, image);
        if (scan < 0) {
            if (scan == -2)
                zpdf_Error(doc, 1, ZPDF_MODULE, "Not a JPEG buffer?");
            dropRecordsFrom(doc, start);
            return scan;
        }
        if (image->compression != 0xC0)
            zpdf_setPDFLevel(doc, 1, 3);
        // Called a second time because _zpdf_createRawImage counted the components the caller
        // gave, while this uses the record after its header has been read.
        noteColorUse(doc, image->components);
    }
    storeColorKey(image, colorKey, transparentIndex);
    if (decodeParms != nullptr)
        image->decodeParms = zpdfCopy(decodeParms);
    bool stored = false;
    if (compressing) {
        unsigned char* packed = nullptr;
        int64_t packedLength = 0;
        const bool palette = colorTable != nullptr && colorTable->entries != nullptr;
        // With compression -1, 8-bit gray or RGB goes to DCT and 1-bit single-component data to
        // Group 4. Everything else, such as 4 components or a palette, ends in Flate. Palette
        // samples are kept from DCT because it is lossy, and a slightly changed index would pick
        // an unrelated colour.
        if (compression == -1 && bits == 8 && !palette && (components == 1 || components == 3) &&
            zpdf_dct_compress(doc, width, height, zpdfEncoderResolution(image->xResolution), components,
                              doc->jpegQuality, data, length, &packed, &packedLength) == 0) {
            image->compression = 7;
        } else if (compression == -1 && bits == 1 && components == 1 &&
                   zpdf_ccitt_fax_compress(doc, width, height, zpdfEncoderResolution(image->xResolution), 2, data,
                                           length, &packed, &packedLength) == 0) {
            noteGroup4(image);
        }
        if (packed != nullptr) {
            image->data = packed;
            image->length = packedLength;
            stored = true;
        } else {
            stored = storeFlateOrRaw(image, data, length);
        }
    } else {
        image->data = zpdfCopyBytes(data, length);
        stored = image->data != nullptr;
    }
    // The record is filed only once its data are in place. If the second entry fails after the
    // first was made, dropRecordsFrom takes the first out again.
    if (!stored || !setLookupName(doc, index, name) || !setContentKey(doc, index, content)) {
        dropRecordsFrom(doc, start);
        return -1;
    }
    drawImage(doc, index, x, y, rotation, widthPoints, heightPoints, flags);
    return index;
}

} // namespace

extern "C" {

int zpdf_rawPlaceImageData(_zpdf_doc* doc, const char* name, const unsigned char* data,
                           int64_t length, int width, int height, float x, float y,
                           float rotation, float widthPoints, float heightPoints, int components,
                           int bits, int flags, const _zpdf_color_table* colorTable, int kind,
                           int compression, const _zpdf_image_mask* mask,
                           const int colorKey[2][3], int64_t transparentIndex,
                           const char* decodeParms)
{
    if (doc == nullptr)
        return -1;
    const int placed = placeImageData(doc, name, data, length, width, height, x, y, rotation, widthPoints,
                                      heightPoints, components, bits, flags, colorTable, kind, compression,
                                      mask, colorKey, transparentIndex, decodeParms);
    // Positions are of use only inside the document's own table, so success is reduced to 0 and
    // the negative error codes pass through.
    return placed < 0 ? placed : 0;
}

int zpdf_placeImageData(_zpdf_doc* doc, const char* name, const unsigned char* data,
                        int64_t length, int width, int height, float x, float y, float rotation,
                        float widthPoints, float heightPoints, int components, int bits,
                        int flags, const _zpdf_color_table* colorTable, int kind, int compression,
                        const _zpdf_image_mask* mask, const int colorKey[2][3],
                        int64_t transparentIndex, const char* decodeParms)
{
    if (doc == nullptr)
        return -1;
    // Only the position is converted to points; the width and height are given in points already.
    return zpdf_rawPlaceImageData(doc, name, data, length, width, height, x_Domain2Points(doc, x),
                                  y_Domain2Points(doc, y), rotation, widthPoints, heightPoints,
                                  components, bits, flags, colorTable, kind, compression, mask,
                                  colorKey, transparentIndex, decodeParms);
}

int zpdf_rawPlaceImageFile(_zpdf_doc* doc, const char* fileName, int width, int height,
                           int components, int bits, float x, float y, float rotation,
                           float widthPoints, float heightPoints, int flags,
                           const _zpdf_color_table* colorTable, int kind, int compression,
                           const int colorKey[2][3], int64_t transparentIndex)
{
    if (doc == nullptr || fileName == nullptr)
        return -1;
    doc->currentImage = 0;
    int index = 0;
    // A file name already known is drawn from its record, and the size, colour table and
    // compression of this call are ignored.
    if (_isNewImage(doc, fileName, 0, &index)) {
        const int start = doc->imageCount;
        index = _zpdf_createRawImage(doc, fileName, width, height, components, bits, flags, colorTable, kind);
        if (index < 0)
            return -3;
        _zpdf_image* image = doc->images[index];
        image->length = static_cast<int64_t>(_zpdf_getFileSize(fileName));
        if (kind == 0) {
            const int scan = _zpdf_read_JPEG_header(fileName, image);
            if (scan < 0) {
                if (scan == -2)
                    zpdf_Error(doc, 1, ZPDF_MODULE, "Not a JPEG file?: %s", fileName);
                dropRecordsFrom(doc, start);
                return scan;
            }
            if (image->compression != 0xC0)
                zpdf_setPDFLevel(doc, 1, 3);
            noteColorUse(doc, image->components);
        } else if (image->kind == 6 && compression != -1) {
            image->compression = compression;
        }
        image->fileName = zpdfCopy(fileName);
        if (image->fileName == nullptr || !setLookupName(doc, index, fileName)) {
            dropRecordsFrom(doc, start);
            return -1;
        }
        storeColorKey(image, colorKey, transparentIndex);
    }
    drawImage(doc, index, x, y, rotation, widthPoints, heightPoints, flags);
    return 0;
}

int zpdf_placeImageFile(_zpdf_doc* doc, const char* fileName, int width, int height,
                        int components, int bits, float x, float y, float rotation,
                        float widthPoints, float heightPoints, int flags,
                        const _zpdf_color_table* colorTable, int kind, int compression,
                        const int colorKey[2][3], int64_t transparentIndex)
{
    if (doc == nullptr)
        return -1;
    return zpdf_rawPlaceImageFile(doc, fileName, width, height, components, bits, x_Domain2Points(doc, x),
                                  y_Domain2Points(doc, y), rotation, widthPoints, heightPoints, flags,
                                  colorTable, kind, compression, colorKey, transparentIndex);
}

int zpdf_rawPlaceImagePlanes(_zpdf_doc* doc, const _zpdf_image_plane* planes, int width,
                             int height, int components, int bits, float x, float y,
                             float rotation, float widthPoints, float heightPoints, int flags,
                             const _zpdf_color_table* colorTable, int, const _zpdf_image_mask* mask)
{
    if (doc == nullptr)
        return -1;
    if (planes == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "ImageList parameter is null in zpdf_rawplaceImagePlanes()");
        return -1;
    }
    if (flags & 8)
        zpdf_setBlendMode(doc, 1);
    const int maskIndex = mask != nullptr ? _zpdf_createImageMask(doc, planes->name, mask, -1) : -1;
    int separation = -1;
    for (const _zpdf_image_plane* p = planes; p != nullptr; p = p->next) {
        if (p->colorSpace == 3) {
            // A separation not yet known is created, and the new one is then taken from the end of
            // the list, at separationCount - 1.
            separation = _zpdf_getSeparationCSIdx(doc, p->plane, 3);
            if (separation < 0) {
                _zpdf_checkAndCreateSeparationCS(doc, p->plane, 3);
                separation = doc->separationCount - 1;
            }
        }
        if (p->plane < 0 || p->plane > 3) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "Color Plane passed to zpdf_rawplaceImagePlanes() is invalid");
            return -1;
        }
        int kind = 0;
        // Each compression maps to a block of four kinds, and adding the plane, 0 to 3, picks one
        // of them. Compression 1 and plane 2 give 109 + 2 = 111, which _zpdf_createRawImage marks
        // as Group 4. A plane above 3 would fall into the next block, hence the range check.
        switch (p->compression) {
        case 0: kind = 101; break;
        case 8: kind = 105; break;
        case 1: kind = 109; break;
        case 9: kind = 113; break;
        default:
            zpdf_Error(doc, 1, ZPDF_MODULE,
                       "Only JPEG compressed plane data handled. Other image types not handled");
            return -1;
        }
        // A fixed-size name may lack its end: it is cut at the field's size.
        char name[sizeof p->name + 1];
        std::memcpy(name, p->name, sizeof p->name);
        name[sizeof p->name] = '\0';
        const int index = placeImageData(doc, name, p->data, p->length, width, height, x, y, rotation,
                                         widthPoints, heightPoints, components, bits, p->flags, colorTable,
                                         kind + p->plane, -1, nullptr, nullptr, -1, nullptr);
        // The mask and the separation are attached after the draw call, which uses only the
        // resource name, so this order does not change the page content.
        if (index >= 0) {
            if (maskIndex >= 0)
                doc->images[index]->mask = doc->images[maskIndex];
            doc->images[index]->separationIndex = separation;
        }
    }
    if (flags & 8)
        zpdf_setBlendMode(doc, 0);
    // Finishing the walk gives 1 here, where the other placement calls give 0.
    return 1;
}

int zpdf_placeImagePlanes(_zpdf_doc* doc, const _zpdf_image_plane* planes, int width, int height,
                          int components, int bits, float x, float y, float rotation,
                          float widthPoints, float heightPoints, int flags,
                          const _zpdf_color_table* colorTable, int unused,
                          const _zpdf_image_mask* mask)
{
    if (doc == nullptr)
        return -1;
    return zpdf_rawPlaceImagePlanes(doc, planes, width, height, components, bits, x_Domain2Points(doc, x),
                                    y_Domain2Points(doc, y), rotation, widthPoints, heightPoints, flags,
                                    colorTable, unused, mask);
}

int _zpdf_createImage(_zpdf_doc* doc, const char* path, int kind, int flags)
{
    if (doc == nullptr || path == nullptr)
        return -1;
    Registered outcome;
    return registerImageFile(doc, path, kind, flags, &outcome);
}

int zpdf_rawImportImage(_zpdf_doc* doc, const char* path, int kind, float* width, float* height,
                        float* xScale, float x, float y, float rotation, float* yScale, int flags)
{
    if (doc == nullptr || path == nullptr || width == nullptr || height == nullptr ||
        xScale == nullptr || yScale == nullptr)
        return -1;
    Registered outcome;
    const int index = registerImageFile(doc, path, kind, flags, &outcome);
    // The outcome decides, not the sign of index: a full table gives 1, which is also a valid
    // position.
    if (outcome != Registered::ok)
        return index;
    const _zpdf_image* image = doc->images[index];
    // A header without a size scales as if it had one pixel.
    const float W = image->width > 0 ? static_cast<float>(image->width) : 1.0f;
    const float H = image->height > 0 ? static_cast<float>(image->height) : 1.0f;
    // Width is settled first, then height, and a size beats a scale when both are given. For an
    // image of 200 by 100 with only width 50, sx = 50 / 200 = 0.25, and the height follows as sy =
    // 0.25, h = 25. With only height 50, sx = 0.5 and w = 100, so proportions are kept.
    float w = *width, h = *height, sx = *xScale, sy = *yScale;
    if (given(w)) {
        sx = w / W;
    } else if (given(sx)) {
        w = sx * W;
    } else if (given(h)) {
        sy = sx = h / H;
        w = sx * W;
    } else if (given(sy)) {
        sx = sy;
        w = sx * W;
    } else {
        w = W;
        sx = 1;
    }
    // By now w and sx agree with each other, so a height left open takes its scale from the width.
    // With nothing given at all, w is the pixel width, sy becomes 1 and the image is drawn at one
    // point a pixel.
    if (given(h)) {
        sy = h / H;
    } else if (given(sy)) {
        h = sy * H;
    } else if (given(w)) {
        sx = sy = w / W;
        h = sy * H;
    } else if (given(sx)) {
        sy = sx;
        h = sy * H;
    } else {
        h = H;
        sy = 1;
    }
    *width = w;
    *height = h;
    *xScale = sx;
    *yScale = sy;
    // The four in-out values are already updated, so the caller learns the size and scales used.
    // An earlier error return leaves them as they were passed.
    drawImage(doc, index, x, y, rotation, w, h, flags);
    return 0;
}

int zpdf_importImage(_zpdf_doc* doc, const char* path, int kind, float* width, float* height,
                     float* xScale, float x, float y, float rotation, float* yScale, int flags)
{
    if (doc == nullptr)
        return -1;
    return zpdf_rawImportImage(doc, path, kind, width, height, xScale, x_Domain2Points(doc, x),
                               y_Domain2Points(doc, y), rotation, yScale, flags);
}

int compressRawImage(_zpdf_doc* doc, _zpdf_image* image, const unsigned char* raw,
                     unsigned char** outData, int64_t* outLength)
{
    // Cleared before the other checks, so on an early return a null *outData tells the caller
    // there is no packed copy. image->compression is unchanged in that case.
    if (outData != nullptr)
        *outData = nullptr;
    if (doc == nullptr || image == nullptr || raw == nullptr || outData == nullptr ||
        outLength == nullptr || !doc->compress)
        return 1;
    const bool palette = image->colorTable != nullptr && image->colorTable->entries != nullptr;
    const int resolution = zpdfEncoderResolution(image->xResolution);
    // DCT is refused for images with a colour key or a palette, since lossy coding shifts sample
    // values: a key that must match exact samples would miss some, and palette indexes would name
    // other colours.
    if (image->bitsPerComponent == 8 && (image->components == 1 || image->components == 3) &&
        !image->hasColorKey && !palette &&
        zpdf_dct_compress(doc, image->width, image->height, resolution, image->components,
                          doc->jpegQuality, raw, image->length, outData, outLength) == 0) {
        image->compression = 7;
    } else if (image->bitsPerComponent == 1 && image->components == 1 && image->compression != 8 &&
               !image->hasColorKey &&
               zpdf_ccitt_fax_compress(doc, image->width, image->height, resolution, 2, raw, image->length,
                                       outData, outLength) == 0) {
        noteGroup4(image);
    } else if (zpdfFlate(raw, image->length, "ZLIB compress RAW", outData, outLength)) {
        image->compression = 8;
    } else {
        *outData = nullptr;
        // The raw bytes are then to be written as they are. image->length keeps the raw size in
        // each branch; the packed size goes out only through outLength.
        image->compression = 1;
    }
    // The return value is 1 on the early path as well, so success is read from *outData and
    // image->compression.
    return 1;
}

void _zpdf_freeAllImageInfos(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    for (int i = 0; i < doc->imageCount; ++i)
        freeRecord(doc->images[i]);
    std::free(doc->images);
    // Pointer, count and capacity are reset together, so a second call finds nothing to free and
    // newRecord would start a fresh table.
    doc->images = nullptr;
    doc->imageCount = 0;
    doc->imageCapacity = 0;
    // The index goes with the records, because its positions would otherwise refer to an empty
    // table. Deleting a null index, when nothing was ever filed, does nothing.
    delete doc->imageIndex;
    doc->imageIndex = nullptr;
    zpdfFreeTIFFFile(doc);
    zpdfFreeImageSpool(doc);
}

} // extern "C"
