// zorUtils: input format detection. The kernel calls these in every run: a set
// InputFormat option is returned unchanged, otherwise the format is told from
// the first bytes of the file, buffer or stream.
#include "zorUtils.h"

#include "velmora.h"
#include "zorException.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorStream.h"
#include "zorString.h"

#include <cstring>
#include <memory>

namespace {

// Bytes the AFP, PDF and image tests look at, and the markup window.
const long PROBE_LENGTH = 80;
const long MARKUP_LENGTH = 1024;
const long FILE_PROBE_LENGTH = 1024;

bool isKnownFormat(uint64_t code)
{
    switch (code) {
    case FILE_FORMAT_AFP: case FILE_FORMAT_ASCII: case FILE_FORMAT_LPD: case FILE_FORMAT_TIFF:
    case FILE_FORMAT_PDF: case FILE_FORMAT_JPEG: case FILE_FORMAT_GIF: case FILE_FORMAT_BMP:
    case FILE_FORMAT_PCX: case FILE_FORMAT_MMD: case FILE_FORMAT_PNG: case FILE_FORMAT_HTML:
    case FILE_FORMAT_XML:
        return true;
    default:
        return false;
    }
}

int imageTypeToFormat(int imageType)
{
    switch (imageType) {
    case ZORIMG_IMGTYPE_JPEG: return FILE_FORMAT_JPEG;
    case ZORIMG_IMGTYPE_TIFF: return FILE_FORMAT_TIFF;
    case ZORIMG_IMGTYPE_BMP: return FILE_FORMAT_BMP;
    case ZORIMG_IMGTYPE_PNG: return FILE_FORMAT_PNG;
    case ZORIMG_IMGTYPE_PCX: return FILE_FORMAT_PCX;
    case ZORIMG_IMGTYPE_GIF: return FILE_FORMAT_GIF;
    default: return FILE_FORMAT_UNKNOWN;
    }
}

} // namespace

int zorUtils::getFileFormat(const unsigned char* data, long len)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr && !ini->isDefault(1)) {
        uint64_t configured = ini->getInputFormat();
        return isKnownFormat(configured) ? static_cast<int>(configured) : FILE_FORMAT_UNKNOWN;
    }
    if (data == nullptr || len <= 0)
        return FILE_FORMAT_UNKNOWN;

    // Bytes beyond len read as 0, so a short input is judged on what it has.
    unsigned char b[PROBE_LENGTH] = {0};
    memcpy(b, data, static_cast<size_t>(len < PROBE_LENGTH ? len : PROBE_LENGTH));

    int r = FILE_FORMAT_UNKNOWN;
    // AFP: a structured field with the 0x5A introducer: length (not 0),
    // class 0xD3, and a type and category that are not both 0.
    if (b[0] == 0x5A && (b[1] != 0 || b[2] != 0) && b[3] == 0xD3 && (b[4] != 0 || b[5] != 0))
        r = FILE_FORMAT_AFP;
    // AFP without introducer. The same pair b4, b5 is tested here too,
    // though without the introducer they are the category and the flags.
    if (r == FILE_FORMAT_UNKNOWN && (b[0] != 0 || b[1] != 0) && b[2] == 0xD3 && (b[4] != 0 || b[5] != 0))
        r = FILE_FORMAT_AFP;
    if (r == FILE_FORMAT_UNKNOWN && memcmp(b, "%PDF-", 5) == 0)
        r = FILE_FORMAT_PDF;

    int imageFormat = imageTypeToFormat(zorImgUtils::getImageType(data, static_cast<unsigned long>(len)));
    if (r == FILE_FORMAT_UNKNOWN)
        r = imageFormat;

    if (r == FILE_FORMAT_UNKNOWN) {
        char text[MARKUP_LENGTH + 1];
        long n = len < MARKUP_LENGTH ? len : MARKUP_LENGTH;
        memcpy(text, data, static_cast<size_t>(n));
        text[n] = 0;
        if (zorString::subString(static_cast<const char*>(text), "<html", false) != nullptr)
            r = FILE_FORMAT_HTML;
        else if (zorString::subString(static_cast<const char*>(text), "<xml", false) != nullptr ||
                 zorString::subString(static_cast<const char*>(text), "<?xml", false) != nullptr)
            r = FILE_FORMAT_XML;   // "<?xml" is how every XML declaration begins
    }
    return r;
}

int zorUtils::getFileFormat(const char* path)
{
    if (path == nullptr)
        return FILE_FORMAT_UNKNOWN;
    if (zorString::compare(path, "stdin", true, 0))
        return FILE_FORMAT_UNKNOWN;
    if (!isFileExists(path, nullptr))
        return FILE_FORMAT_UNKNOWN;

    int64_t size = getFileSize(path);
    long n = size < FILE_PROBE_LENGTH ? static_cast<long>(size) : FILE_PROBE_LENGTH;
    unsigned char buf[FILE_PROBE_LENGTH] = {0};
    long got = 0;
    if (n > 0) {
        std::unique_ptr<char[]> name(new char[strlen(path) + 1]);
        strcpy(name.get(), path);
        // Exceptions of the file stream go to the caller; the stream is
        // released in every case.
        std::unique_ptr<zorFileStream> stream(new zorFileStream(name.get()));
        stream->open();
        got = stream->readBytes(buf, n);
        stream->close();
    }
    return getFileFormat(buf, got);
}

int zorUtils::getFileFormat(zorStream* stream)
{
    if (stream == nullptr)
        return FILE_FORMAT_UNKNOWN;
    unsigned char buf[PROBE_LENGTH] = {0};
    long got = 0;
    try {
        if (!stream->isOpen())
            stream->open();
        long where = stream->getOffset();
        if (where != 0)
            stream->setOffset(0);
        // Read no further than the data the stream says it holds: a short
        // input is detected from what it has, and a check-out stream is not
        // pushed on into its next document (which would release the first
        // one before the parser has read it).
        long want = PROBE_LENGTH;
        long length = stream->getDataLen();
        if (length > 0 && length < want)
            want = length;
        got = stream->readBytes(buf, want);
        stream->setOffset(where);
    } catch (zorException* e) {
        delete e;
        if (!zorGlobalDSPool::isQuietMode()) {
            char* name = stream->getName();
            fprintf(pSTDERR, "Warning! Unable to read header details from %s\n", name ? name : "null");
        }
        return FILE_FORMAT_UNKNOWN;
    }
    return getFileFormat(buf, got);
}

const char* zorUtils::getFileFormatAsString(_zorFileFormat code)
{
    switch (code) {
    case FILE_FORMAT_AFP: return "afp";
    case FILE_FORMAT_ASCII: return "text";
    case FILE_FORMAT_LPD: return "lpd";
    case FILE_FORMAT_TIFF: return "tiff";
    case FILE_FORMAT_PDF: return "pdf";
    case FILE_FORMAT_JPEG: return "jpeg";
    case FILE_FORMAT_GIF: return "gif";
    case FILE_FORMAT_BMP: return "bmp";
    case FILE_FORMAT_PCX: return "pcx";
    case FILE_FORMAT_MMD: return "mmd";
    case FILE_FORMAT_PNG: return "png";
    case FILE_FORMAT_HTML: return "html";
    case FILE_FORMAT_XML: return "xml";
    default: return "";
    }
}

const char* zorUtils::getFileFormatAsString(const char* path)
{
    return getFileFormatAsString(static_cast<_zorFileFormat>(getFileFormat(path)));
}

const char* zorUtils::getFileFormatAsString(const unsigned char* data, long len)
{
    return getFileFormatAsString(static_cast<_zorFileFormat>(getFileFormat(data, len)));
}
