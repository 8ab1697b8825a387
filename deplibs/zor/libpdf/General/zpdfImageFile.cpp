// The library's private image file: a text header whose lines beginning
// with "/" are entries of the image dictionary, ready made, then the encoded
// bytes, embedded as they are. The first line begins "%*PDFIMG"; keyword
// lines give the data offset and the values the image record needs; the
// line "stream" ends the header.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "zpdfPrivate.h"

namespace {

// One header line at a time, of any length; the line end is kept.
struct LineReader {
    FILE* file;
    char* line = nullptr;
    size_t size = 0;
    ssize_t length = 0;

    explicit LineReader(FILE* f) : file(f) {}
    ~LineReader() { std::free(line); }
    bool next()
    {
        length = ::getline(&line, &size, file);
        return length >= 0;
    }
    // A comment or an empty line (at most one character) says nothing.
    bool ignorable() const { return line[0] == '%' || length <= 1; }
    bool startsWith(const char* text) const { return std::strncmp(line, text, std::strlen(text)) == 0; }
};

// The integer after a keyword and white space, as scanf reads it.
bool valueAfter(const char* line, const char* keyword, int64_t* value)
{
    const size_t n = std::strlen(keyword);
    if (std::strncmp(line, keyword, n) != 0 || (line[n] != ' ' && line[n] != '\t'))
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(line + n, &end, 10);
    if (end == line + n || errno != 0)
        return false;
    *value = v;
    return true;
}

// The first word of a line equals the keyword exactly.
bool firstWordIs(const char* line, const char* keyword)
{
    const size_t n = std::strlen(keyword);
    return std::strncmp(line, keyword, n) == 0 &&
           (line[n] == '\0' || line[n] == ' ' || line[n] == '\t' || line[n] == '\r' || line[n] == '\n');
}

int clampInt(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

} // namespace

extern "C" {

int64_t zpdf_readPDFimageHeader(const char* path, _zpdf_image* image)
{
    if (path == nullptr || image == nullptr)
        return -1;
    FILE* file = std::fopen(path, "rbe");
    if (file == nullptr) {
        zpdf_GlobalError(1, ZPDF_MODULE, "Can't open PDFIMG file (possibly an invalid file): %s", path);
        return -1;
    }
    LineReader reader(file);
    if (!reader.next() || !reader.startsWith("%*PDFIMG")) {
        std::fclose(file);
        zpdf_GlobalError(1, ZPDF_MODULE, "File is not a PDFIMG format image: %s", path);
        return -1;
    }
    int64_t offset = 0, length = 0, value = 0;
    while (reader.next()) {
        if (reader.ignorable())
            continue;
        const char* line = reader.line;
        if (firstWordIs(line, "stream"))
            break;
        if (valueAfter(line, "ImageDataOffset", &value))
            offset = value;
        else if (valueAfter(line, "/Length", &value))
            length = value;
        else if (valueAfter(line, "/Width", &value))
            image->width = clampInt(value);
        else if (valueAfter(line, "/Height", &value))
            image->height = clampInt(value);
        else if (valueAfter(line, "/BitsPerComponent", &value))
            image->components = clampInt(value);
    }
    std::fclose(file);
    image->length = length;
    // The data cannot start at the first byte: that is the header's.
    if (offset <= 0) {
        zpdf_GlobalError(1, ZPDF_MODULE, "PDFIMG file [%s] lacks ImageDataOffset entry", path);
        return -1;
    }
    return offset;
}

int64_t _zpdf_copyPDFimageHeader(_zpdf_doc* doc, _zpdf_image* image)
{
    if (doc == nullptr || image == nullptr || image->fileName == nullptr)
        return -1;
    int64_t offset = 0, value = 0;
    if (FILE* file = std::fopen(image->fileName, "rbe")) {
        LineReader reader(file);
        while (reader.next()) {
            if (reader.startsWith("stream"))
                break;
            if (reader.ignorable())
                continue;
            if (reader.line[0] == '/')
                _zpdf_pdfBinaryWrite(doc, reader.line, static_cast<size_t>(reader.length));
            else if (valueAfter(reader.line, "ImageDataOffset", &value))
                offset = value;
        }
        std::fclose(file);
    }
    if (offset <= 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "PDFIMG file [%s] lacks ImageDataOffset entry", image->fileName);
        return -1;
    }
    return offset;
}

int zpdf_readPDFimageData(unsigned char** out, _zpdf_image* image, int64_t offset)
{
    if (out != nullptr)
        *out = nullptr;
    if (out == nullptr || image == nullptr) {
        zpdf_GlobalError(1, ZPDF_MODULE, "PDFIMG - invalid imageInfo");
        return -1;
    }
    const char* path = image->fileName != nullptr ? image->fileName : "";
    FILE* file = std::fopen(path, "rbe");
    struct stat info;
    // The data must lie whole inside the file: no byte of the stream may
    // be left unread.
    const bool inReach = file != nullptr && ::fstat(::fileno(file), &info) == 0 && offset > 0 &&
                         image->length > 0 && offset <= info.st_size &&
                         image->length <= info.st_size - offset;
    unsigned char* data = inReach ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(image->length) + 1)) : nullptr;
    const bool read = data != nullptr && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
                      std::fread(data, 1, static_cast<size_t>(image->length), file) ==
                          static_cast<size_t>(image->length);
    if (file != nullptr)
        std::fclose(file);
    if (!read) {
        std::free(data);
        zpdf_GlobalError(1, ZPDF_MODULE, "PDFIMG file [%s]: %" PRId64 " data bytes at offset %" PRId64 " cannot be read",
                         path, image->length, offset);
        return -1;
    }
    *out = data;
    return 0;
}

} // extern "C"
