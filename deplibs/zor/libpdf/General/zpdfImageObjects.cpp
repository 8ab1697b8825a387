// The image XObjects of a document, written once each in table order by
// zpdf_finalizeAll, and the /XObject resources of the pages naming them.
// The filter follows the stored data: a record says what its bytes are
// (kind, and for raw samples the compression applied), so the dictionary
// never claims a filter the data do not carry.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zpdfPrivate.h"

namespace {

const char* const colorSpaceNames[5] = {"DeviceGray", "DeviceGray", "DeviceGray", "DeviceRGB", "DeviceCMYK"};
const char* const decodeArrays[5] = {"[1 0]", "[1 0]", "[1 0]", "[1 0 1 0 1 0]", "[1 0 1 0 1 0 1 0]"};

// Tables by components; counts outside 0..4 take the nearest row.
int row(int components)
{
    return components < 0 ? 0 : components > 4 ? 4 : components;
}

bool kindInRange(int kind, int low, int high)
{
    return kind >= low && kind <= high;
}

void writeCCITTParms(_zpdf_doc* doc, const _zpdf_image* image, int k)
{
    _zpdf_pdfWrite(doc, "/Filter /CCITTFaxDecode\n");
    if (image->decodeParms == nullptr)
        zpdfPrintf(doc, "/DecodeParms << /K %d /Columns %d >>\n", k, image->width);
}

void writeLZWParms(_zpdf_doc* doc, const _zpdf_image* image)
{
    _zpdf_pdfWrite(doc, "/Filter /LZWDecode\n");
    if (image->decodeParms == nullptr && image->colorTable != nullptr && image->colorTable->predictor >= 2)
        zpdfPrintf(doc, "/DecodeParms<</Predictor %d\n/Columns %d\n/Colors %d>>\n",
                   image->colorTable->predictor, image->width, image->components);
}

// The filter lines of a record; flips *invert where the data ask for it.
void writeFilter(_zpdf_doc* doc, const _zpdf_image* image, int* invert)
{
    const int kind = image->kind;
    const bool faxOneStrip = image->compression == 4 && image->stripCount == 1;
    // TIFF samples with 0 as white read as a negative, except in Group 4
    // data, whose codes carry the colours.
    if (kind == 3 && image->photometric == 0 && !faxOneStrip)
        *invert = !*invert;
    if (kind == 0 || kindInRange(kind, 101, 104)) {
        _zpdf_pdfWrite(doc, "/Filter /DCTDecode\n");
    } else if (kind == 1 || kind == 2 || kind == 7 || kindInRange(kind, 109, 112)) {
        if (image->photometric == 0 && !faxOneStrip)
            *invert = !*invert;
        writeCCITTParms(doc, image, kind == 2 ? 0 : kind == 7 ? 1 : -1);
    } else if (kind == 8 || kindInRange(kind, 105, 108)) {
        writeLZWParms(doc, image);
    } else if (kind == 9) {
        if (image->components == 1 && image->bitsPerComponent == 1)
            *invert = !*invert;
        // The caller's bytes are zlib data whether or not the document
        // compresses its own streams.
        _zpdf_pdfWrite(doc, "/Filter /FlateDecode\n");
    } else if (faxOneStrip) {
        writeCCITTParms(doc, image, -1);
    } else if (image->compression == 5) {
        writeLZWParms(doc, image);
    } else if (image->compression == 6 || image->compression == 7) {
        _zpdf_pdfWrite(doc, "/Filter /DCTDecode\n");
    } else if (image->compression == 8) {
        _zpdf_pdfWrite(doc, "/Filter /FlateDecode\n");
    }
    if (image->decodeParms != nullptr)
        zpdfPrintf(doc, "/DecodeParms %s\n", image->decodeParms);
}

// The spool: one unlinked file beside the page content files, so it goes
// away with the process whatever happens. Null when it cannot be made.
FILE* openSpool(_zpdf_doc* doc)
{
    if (doc->imageSpool != nullptr)
        return doc->imageSpool;
    char name[ZPDF_PATH_SIZE + 64];
    zpdfContentFileName(doc, 0, name, sizeof name);
    std::strncat(name, "-images", sizeof name - std::strlen(name) - 1);
    const int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    ::unlink(name);
    doc->imageSpool = ::fdopen(fd, "w+b");
    if (doc->imageSpool == nullptr)
        ::close(fd);
    doc->imageSpoolSize = 0;
    return doc->imageSpool;
}

// Moves a record's bytes to the end of the spool; a record that cannot go
// stays in memory as before. The bytes are written past any buffer, so that
// a full folder shows here and not when they are read back: only a record
// whose every byte reached the file leaves memory.
void spool(_zpdf_doc* doc, _zpdf_image* image)
{
    FILE* file = openSpool(doc);
    if (file == nullptr)
        return;
    const int fd = fileno(file);
    const size_t length = static_cast<size_t>(image->length);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, image->data + done, length - done,
                                   static_cast<off_t>(doc->imageSpoolSize + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // whatever part went out is written over by the next record
        done += static_cast<size_t>(n);
    }
    image->spoolOffset = static_cast<int64_t>(doc->imageSpoolSize);
    image->spooled = 1;
    doc->imageSpoolSize += length;
    std::free(image->data);
    image->data = nullptr;
}

// A spooled record's bytes, read back into a new buffer.
int spooledData(_zpdf_doc* doc, _zpdf_image* image, unsigned char** data, int64_t* length, bool* owned)
{
    FILE* file = doc->imageSpool;
    const size_t size = static_cast<size_t>(image->length);
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size + 1));
    _zpdf_malloc_check(bytes);
    size_t done = 0;
    while (file != nullptr && bytes != nullptr && done < size) {
        const ssize_t n = ::pread(fileno(file), bytes + done, size - done,
                                  static_cast<off_t>(image->spoolOffset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (file == nullptr || bytes == nullptr || done != size) {
        std::free(bytes);
        zpdf_Error(doc, 1, ZPDF_MODULE, "Cannot read back the data of image %s", image->resourceName);
        return -1;
    }
    *data = bytes;
    *length = image->length;
    *owned = true;
    return 0;
}

// The data of a record from memory or its file; *owned is set when the
// buffer must be freed. 0, or negative when a file cannot be read whole
// (reported): for a TIFF file the TIFF reader's result.
int imageData(_zpdf_doc* doc, _zpdf_image* image, unsigned char** data, int64_t* length, bool* owned)
{
    *owned = false;
    *data = image->data;
    *length = image->length;
    if (image->spooled)
        return spooledData(doc, image, data, length, owned);
    if (image->kind == 3) {
        const int read = zpdf_readTIFFimageData(doc, data, image, doc->compress);
        *length = read == 0 ? image->length : 0;
        *owned = read == 0;
        return read;
    }
    if (image->data != nullptr || image->fileName == nullptr)
        return 0;
    unsigned char* bytes = nullptr;
    uint64_t size = 0;
    if (_zpdf_readFile(image->fileName, &bytes, &size) != 1 || size == 0 ||
        size < static_cast<uint64_t>(image->length)) {
        std::free(bytes);
        zpdf_Error(doc, 1, ZPDF_MODULE, "Cannot read image file %s", image->fileName);
        return -1;
    }
    *data = bytes;
    *length = image->length > 0 ? image->length : static_cast<int64_t>(size);
    *owned = true;
    // Raw samples of a file are compressed now, as the document asks.
    if (image->kind == 6 && doc->compress && (image->compression == 0 || image->compression == 1)) {
        unsigned char* packed = nullptr;
        int64_t packedLength = 0;
        const int64_t saved = image->length;
        image->length = *length;
        compressRawImage(doc, image, bytes, &packed, &packedLength);
        image->length = saved;
        if (packed != nullptr) {
            std::free(bytes);
            *data = packed;
            *length = packedLength;
        }
    }
    return 0;
}

// A stream that could not be filled is written empty, so the file stays
// whole; the document then fails.
void writeBody(_zpdf_doc* doc, int objectNumber, unsigned char* data, int64_t length)
{
    if (data != nullptr && length > 0)
        _zpdf_WriteStream(doc, data, static_cast<size_t>(length), objectNumber, 0);
    else
        _zpdf_pdfWrite(doc, "\nstream\n\nendstream\n");
}

int writePrivateImage(_zpdf_doc* doc, _zpdf_image* image)
{
    const int64_t offset = _zpdf_copyPDFimageHeader(doc, image);
    unsigned char* data = nullptr;
    int result = offset > 0 ? zpdf_readPDFimageData(&data, image, offset) : -1;
    if (result != 0 && offset > 0)
        zpdf_Error(doc, 1, ZPDF_MODULE, "Cannot read image file %s", image->fileName);
    _zpdf_pdfWrite(doc, ">>");
    writeBody(doc, image->objectNumber, data, result == 0 ? image->length : 0);
    std::free(data);
    return result;
}

} // namespace

extern "C" {

void _zpdf_writeIndexedCS(_zpdf_doc* doc, _zpdf_image* image)
{
    const _zpdf_color_table* table = image != nullptr ? image->colorTable : nullptr;
    if (doc == nullptr || table == nullptr || table->entries == nullptr || table->count <= 0)
        return;
    const int bytes = table->type == 1 ? 1 : table->type == 2 ? 3 : 4;
    const char* base = table->type == 1 ? "DeviceGray" : table->type == 2 ? "DeviceRGB" : "DeviceCMYK";
    const size_t size = static_cast<size_t>(table->count) * static_cast<size_t>(bytes);
    char* lookup = static_cast<char*>(std::malloc(size));
    _zpdf_malloc_check(lookup);
    if (lookup == nullptr)
        return;
    for (int i = 0; i < table->count; ++i)
        std::memcpy(lookup + static_cast<size_t>(i) * bytes, table->entries + 4 * static_cast<size_t>(i),
                    static_cast<size_t>(bytes));
    zpdfPrintf(doc, "/ColorSpace [/Indexed /%s %d ", base, table->count - 1);
    _zpdf_WriteStringOnPDFStream(doc, lookup, static_cast<uint32_t>(size), image->objectNumber, 0);
    _zpdf_pdfWrite(doc, "]\n");
    std::free(lookup);
}

int _zpdf_WriteImage(_zpdf_doc* doc, _zpdf_image* image)
{
    if (doc == nullptr || image == nullptr)
        return -1;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, image->objectNumber);
    zpdfPrintf(doc, "<<\n/Type /XObject\n/Subtype /Image\n/Name /%s\n", image->resourceName);
    int result = 0;
    if (image->kind == 5) {
        result = writePrivateImage(doc, image);
    } else {
        zpdfPrintf(doc, "/Width %d\n/Height %d\n", image->width, image->height);
        if (image->mask != nullptr)
            zpdfPrintf(doc, image->mask->isImageMask ? "/Mask %d 0 R\n" : "/SMask %d 0 R\n",
                       image->mask->objectNumber);
        unsigned char* data = nullptr;
        int64_t length = 0;
        bool owned = false;
        result = imageData(doc, image, &data, &length, &owned);
        int invert = image->inverted;
        writeFilter(doc, image, &invert);
        if (invert)
            zpdfPrintf(doc, "/Decode %s\n", decodeArrays[row(image->components)]);
        zpdfPrintf(doc, "/BitsPerComponent %d\n", image->bitsPerComponent);
        const _zpdf_color_table* table = image->colorTable;
        if (image->separationIndex >= 0 && image->separationIndex < doc->separationCount) {
            zpdfPrintf(doc, "/ColorSpace %d 0 R\n", doc->separations[image->separationIndex].objectNumber);
        } else if (image->isImageMask && image->components == 1 && image->bitsPerComponent == 1) {
            _zpdf_pdfWrite(doc, "/ImageMask true\n");
        } else if (table != nullptr && table->entries != nullptr && table->count > 0) {
            _zpdf_writeIndexedCS(doc, image);
            // A colour key is matched against the samples as stored, before
            // /Decode: an inverted image keys the inverted index.
            if (image->transparentIndex != -1) {
                const int64_t top = (int64_t{1} << image->bitsPerComponent) - 1;
                const int64_t key = invert ? top - image->transparentIndex : image->transparentIndex;
                zpdfPrintf(doc, "/Mask [%" PRId64 " %" PRId64 " ]\n", key, key);
            }
        } else {
            zpdfPrintf(doc, "/ColorSpace /%s\n", colorSpaceNames[row(image->components)]);
            const int(*k)[3] = image->colorKeyRanges;
            bool keyed = table == nullptr;
            for (int i = 0; i < 6 && keyed; ++i)
                keyed = k[i / 3][i % 3] != -1;
            if (keyed)
                zpdfPrintf(doc, "/Mask [%d %d %d %d %d %d]\n", k[0][0], k[1][0], k[0][1], k[1][1], k[0][2],
                           k[1][2]);
        }
        if (result != 0)
            length = 0;
        zpdfPrintf(doc, "/Length %" PRId64 "\n>>", length);
        writeBody(doc, image->objectNumber, result == 0 ? data : nullptr, length);
        if (owned)
            std::free(data);
    }
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    if (result != 0)
        zpdfFail(doc);
    return result;
}

} // extern "C"

void zpdfSpoolImages(_zpdf_doc* doc)
{
    // A document kept whole in memory holds the bytes in its output anyway.
    if (doc == nullptr || (doc->contentInMemory && doc->outputToMemory))
        return;
    if (doc->imagesSpooled > doc->imageCount)
        doc->imagesSpooled = doc->imageCount;
    for (int i = doc->imagesSpooled; i < doc->imageCount; ++i) {
        _zpdf_image* image = doc->images[i];
        // TIFF records and PDF pages read their files when written.
        if (image->data != nullptr && image->length > 0 && image->kind != 3 && image->kind != 5)
            spool(doc, image);
    }
    doc->imagesSpooled = doc->imageCount;
}

void zpdfFreeImageSpool(_zpdf_doc* doc)
{
    if (doc->imageSpool != nullptr)
        std::fclose(doc->imageSpool);
    doc->imageSpool = nullptr;
    doc->imageSpoolSize = 0;
    doc->imagesSpooled = 0;
}

void zpdfNumberImages(_zpdf_doc* doc, int* next)
{
    for (int i = 0; i < doc->imageCount; ++i)
        doc->images[i]->objectNumber = (*next)++;
}

int zpdfWriteImages(_zpdf_doc* doc)
{
    int result = 0;
    for (int i = 0; i < doc->imageCount; ++i)
        if (_zpdf_WriteImage(doc, doc->images[i]) < 0)
            result = -1;
    return result;
}

void zpdfWritePageImages(_zpdf_doc* doc, const _zpdf_page_info* info)
{
    if (info == nullptr || info->imageRefCount == 0)
        return;
    _zpdf_pdfWrite(doc, "/XObject <<\n");
    for (const _zpdf_index_node* n = info->imageRefs; n != nullptr; n = n->next)
        if (n->index >= 0 && n->index < doc->imageCount)
            zpdfPrintf(doc, "/%s %d 0 R\n", doc->images[n->index]->resourceName,
                       doc->images[n->index]->objectNumber);
    _zpdf_pdfWrite(doc, ">>\n");
}
