/*
 * Turns a font-metric file, or the same bytes in memory, into a new zorToviFontMetric. The parse
 * by name opens the file, reads it whole, closes it and passes the bytes to the static parse,
 * which uses no parser state. That one walks them in a fixed order: version, header, an optional
 * table of code page names, then one block of widths per code page. Read errors and short data are
 * thrown as zorException pointers.
 */
#include "zorZFMParser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorToviFontMetric.h"
#include "zorUtils.h"

namespace {

[[noreturn]] void readError(const char* path, const char* reason)
{
    throw new zorException(__FILE__, __LINE__, zorException::STREAM_READ_ERROR,
                           zorException::SEVERITY_ERROR, true, path, reason);
}

// Bytes of widths for one code page: four rotations, each of WIDTH_COUNT two-byte values.
const size_t kBlockSize = 4 * _zorCharWidthArray::WIDTH_COUNT * 2;

} // namespace

zorZFMParser::zorZFMParser() {}

zorZFMParser::~zorZFMParser()
{
    close();
}

int zorZFMParser::open(const char* name)
{
    // A file left from an earlier call is closed first, even when name is null, so at most one
    // FILE is held.
    close();
    if (name == nullptr)
        return -1;
    // A character set asked for any rotation family ('?') is read from the
    // file of family 0; the record carries that name.
    usedName = fileNameOf(name);
    std::string path = zorToviFontMetric::getFilePath(usedName.c_str());
    if (path.empty())
        return -2;
    // The length test comes before the swap because sibling[1] needs a second character. Any
    // character other than '0' turns into '0': C1X tries C0X, and C0X tries C1X.
    if (!zorUtils::isFile(path.c_str()) && usedName.size() <= 8 && usedName.size() >= 2) {
        // Character sets differ in their second character by rotation
        // family only; a file of the sibling serves as well.
        std::string sibling(usedName);
        sibling[1] = sibling[1] == '0' ? '1' : '0';
        path = zorToviFontMetric::getFilePath(sibling.c_str());
    }
    if (path.empty() || !zorUtils::isFile(path.c_str()))
        return -3;
    // Read only: the file is never written here, and font folders are
    // often read-only.
    file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // Taken before any output, since the calls below may change errno.
        const char* reason = std::strerror(errno);
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Error! Unable to open ZFM file %s: %s\n", path.c_str(), reason);
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x10))
            log->logInfo("Error! Unable to open ZFM file %s: %s", path.c_str(), reason);
        return -4;
    }
    fileName = path;
    return 0;
}

int zorZFMParser::close()
{
    if (file == nullptr)
        return -1;
    std::fclose(file);
    file = nullptr;
    fileName.clear();
    return 0;
}

zorToviFontMetric* zorZFMParser::parse(const char* name)
{
    if (name == nullptr || zorString::compare(name, "DEFAULT", true))
        return nullptr;
    if (open(name) < 0)
        return nullptr;
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data.insert(data.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    // Copied, like errno above, before close(): it clears fileName, which the messages still need.
    const std::string path = fileName;
    close();
    if (failed)
        readError(path.c_str(), std::strerror(error));
    return parse(usedName.c_str(), data.data(), data.size(), path.c_str());
}

std::string zorZFMParser::fileNameOf(const char* name)
{
    std::string used(name ? name : "");
    if (used.size() >= 2 && used[1] == '?')
        used[1] = '0';
    return used;
}

zorToviFontMetric* zorZFMParser::parse(const char* name, const unsigned char* data, size_t length,
                                       const char* path)
{
    const char* where = path ? path : "(memory)";
    // This also keeps length - offset below from wrapping round, as offset is the same sum.
    if (data == nullptr || length < zorToviFontMetric::VERSION_SIZE + _zorFontMetricHeader::SIZE)
        readError(where, "file shorter than its header");
    char version[zorToviFontMetric::VERSION_SIZE + 1] = {0};
    std::memcpy(version, data, zorToviFontMetric::VERSION_SIZE);
    std::unique_ptr<_zorFontMetricHeader> header(new _zorFontMetricHeader());
    header->fromBytes(data + zorToviFontMetric::VERSION_SIZE);
    int count = header->codePageCount;
    if (count < 1)
        return nullptr;

    std::unique_ptr<zorToviFontMetric> record(new zorToviFontMetric());
    record->setVersion(version);
    record->setName(name);
    // Only versions 1.0 and 1.1 are read with a name table, each with its own entry size; for any
    // other version the width blocks follow the header directly.
    size_t nameSize = record->getVersionNumber() == 1.0f   ? zorToviFontMetric::NAME10_SIZE
                      : record->getVersionNumber() == 1.1f ? zorToviFontMetric::NAME11_SIZE
                                                           : 0;
    size_t offset = zorToviFontMetric::VERSION_SIZE + _zorFontMetricHeader::SIZE;
    // The count comes from the file: check it against the bytes present
    // before anything is allocated for it.
    size_t left = length - offset;
    size_t perPage = nameSize + kBlockSize;
    // Dividing avoids the overflow that multiplying a large count could cause. With room for two
    // and a half pages, left / perPage is 2, so a count of 3 is refused; bytes after the last page
    // are ignored.
    if (static_cast<size_t>(count) > left / perPage)
        readError(where, "file shorter than its code page count says");

    record->setHeader(header.release());
    if (nameSize == zorToviFontMetric::NAME10_SIZE) {
        char(*names)[zorToviFontMetric::NAME10_SIZE] = new char[count][zorToviFontMetric::NAME10_SIZE];
        std::memcpy(names, data + offset, count * nameSize);
        // The last byte of each entry is overwritten with zero, so a name that fills its whole
        // field still ends, one character shorter.
        for (int i = 0; i < count; ++i)
            names[i][zorToviFontMetric::NAME10_SIZE - 1] = 0;
        record->setMCPNameArray(names);
    } else if (nameSize == zorToviFontMetric::NAME11_SIZE) {
        char(*names)[zorToviFontMetric::NAME11_SIZE] = new char[count][zorToviFontMetric::NAME11_SIZE];
        std::memcpy(names, data + offset, count * nameSize);
        for (int i = 0; i < count; ++i)
            names[i][zorToviFontMetric::NAME11_SIZE - 1] = 0;
        record->setMCPNameArray(names);
    }
    offset += count * nameSize;

    unsigned short widths[_zorCharWidthArray::WIDTH_COUNT];
    for (int page = 0; page < count; ++page) {
        _zorCharWidthArray* set = new _zorCharWidthArray();
        for (int r = 0; r < 4; ++r) {
            const unsigned char* in = data + offset + r * _zorCharWidthArray::WIDTH_COUNT * 2;
            // Widths are stored low byte first: the bytes 0x58 0x02 give 0x0258, which is 600.
            for (int i = 0; i < _zorCharWidthArray::WIDTH_COUNT; ++i)
                widths[i] = static_cast<unsigned short>(in[2 * i] | (in[2 * i + 1] << 8));
            set->setCharWidthArray(r, widths);
        }
        record->addCharWidthArray(set);
        offset += kBlockSize;
    }
    // Until here the unique_ptr frees the record if something throws; from now on the caller owns
    // it.
    return record.release();
}
