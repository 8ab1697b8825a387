/*
 * Serialises a font-metric record to disk through a temporary file. The write method checks the
 * record, calls open, sends version, header, names and width blocks through put in that order,
 * then calls close, which renames the result into place. The opened flag, the stream and tempPath
 * together describe the unfinished file. Errors while writing or closing go through fail, which
 * calls discard before throwing.
 */
#include "zorZFMVisitor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "velmora.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorToviFontMetric.h"

zorZFMVisitor::zorZFMVisitor() : opened(false), file(nullptr)
{
}

zorZFMVisitor::~zorZFMVisitor()
{
    discard();
}

// Safe to repeat, since it resets all three state members. fullPath is kept because fail still
// needs it for its message.
void zorZFMVisitor::discard()
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
    if (opened && !tempPath.empty())
        unlink(tempPath.c_str());
    opened = false;
    tempPath.clear();
}

int zorZFMVisitor::open(const char* name)
{
    if (name == nullptr)
        return -1;
    discard();
    fullPath = zorToviFontMetric::getFilePath(name);
    if (fullPath.empty())
        return -2;
    // Being in the target's folder keeps both names on one file system, which rename requires.
    std::string pattern = fullPath + ".XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd >= 0) {
        file = fdopen(fd, "wb");
        if (file == nullptr)
            ::close(fd);
    }
    if (file == nullptr) {
        // Saved now because unlink and the logging below may change errno.
        int error = errno;
        // discard would not remove this file, as opened is still false and tempPath is not set.
        if (fd >= 0)
            unlink(pattern.c_str());
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Error! Unable to open ZFM file %s: %s\n", fullPath.c_str(),
                         std::strerror(error));
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x10))
            log->logInfo("Error! Unable to open ZFM file %s: %s", fullPath.c_str(), std::strerror(error));
        return -3;
    }
    // A created file is readable like any other output file, whatever
    // mkstemp's private mode says.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fileno(file), 0666 & ~mask);
    tempPath = pattern;
    opened = true;
    return 0;
}

void zorZFMVisitor::fail(int error)
{
    discard();
    throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR,
                           zorException::SEVERITY_ERROR, true, fullPath.c_str(), std::strerror(error));
}

void zorZFMVisitor::put(const void* bytes, size_t n)
{
    // Cleared so that an old error is not reported; EIO stands in when the failed write sets none.
    errno = 0;
    if (n > 0 && (std::fwrite(bytes, 1, n, file) != n || std::ferror(file)))
        fail(errno ? errno : EIO);
}

int zorZFMVisitor::write(zorToviFontMetric* record)
{
    if (record == nullptr)
        return -1;
    _zorFontMetricHeader* header = record->getHeader();
    if (header == nullptr)
        return -2;
    if (header->codePageCount < 1)
        return -3;
    zorLinkedList<_zorCharWidthArray>* sets = record->getCharWidthArrayList();
    if (sets == nullptr)
        return -4;
    const void* names = nullptr;
    size_t nameSize = 0;
    // Any other version leaves nameSize at 0, and no name table is written.
    if (record->getVersionNumber() == 1.0f) {
        names = record->getMCPNameArray10();
        nameSize = zorToviFontMetric::NAME10_SIZE;
    } else if (record->getVersionNumber() == 1.1f) {
        names = record->getMCPNameArray11();
        nameSize = zorToviFontMetric::NAME11_SIZE;
    }
    if (nameSize > 0 && names == nullptr)
        return -6;
    // Opened only after the record checks, so a refused record creates no temporary file.
    if (open(record->getName()) != 0 || !opened)
        return -5;

    put(record->getVersion(), zorToviFontMetric::VERSION_SIZE);
    unsigned char head[_zorFontMetricHeader::SIZE];
    header->toBytes(head);
    put(head, sizeof head);
    if (nameSize > 0)
        put(names, static_cast<size_t>(header->codePageCount) * nameSize);

    // One block per code page: the four rotations, little-endian; a rotation
    // the set lacks is written as zero widths so the file keeps its shape.
    unsigned char block[4 * _zorCharWidthArray::WIDTH_COUNT * 2];
    for (zorNode<_zorCharWidthArray>* n = sets->getFirst(); n; n = sets->getNext(n)) {
        std::memset(block, 0, sizeof block);
        _zorCharWidthArray* set = n->getInfo();
        for (int r = 0; set != nullptr && r < 4; ++r) {
            if (set->widths[r] == nullptr)
                continue;
            unsigned char* out = block + r * _zorCharWidthArray::WIDTH_COUNT * 2;
            for (int i = 0; i < _zorCharWidthArray::WIDTH_COUNT; ++i) {
                // Low byte first: a width of 500 (0x01F4) is stored as F4 01.
                out[2 * i] = static_cast<unsigned char>(set->widths[r][i] & 0xFF);
                out[2 * i + 1] = static_cast<unsigned char>(set->widths[r][i] >> 8);
            }
        }
        put(block, sizeof block);
    }
    return close();
}

int zorZFMVisitor::close()
{
    if (!opened || file == nullptr)
        return -1;
    errno = 0;
    // Data must reach the disk before the rename, or a crash could leave an incomplete file under
    // the final name.
    bool ok = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    int error = errno;
    // fclose stands first so that it runs even after a failed flush.
    ok = std::fclose(file) == 0 && ok;
    if (!ok && error == 0)
        error = errno;
    // Cleared before fail can run, so discard does not close the stream twice; opened stays true
    // so that it still removes the temporary file.
    file = nullptr;
    if (ok && std::rename(tempPath.c_str(), fullPath.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        fail(error ? error : EIO);
    opened = false;
    tempPath.clear();
    return 0;
}
