/*
 * Gathers the bytes of one object as heap copies and switches to a temporary file when the next
 * append would pass the limit. append picks the form, spill moves the copies to the file in order,
 * and takeMerged joins either form into one buffer and empties the list. A non-null file marks the
 * spilled state, while total counts the bytes in both forms.
 */
#include "zorDataBufferList.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "zorException.h"

zorDataBufferList::~zorDataBufferList()
{
    clear();
}

void zorDataBufferList::clear()
{
    for (unsigned char* b : buffers)
        delete[] b;
    buffers.clear();
    lengths.clear();
    total = 0;
    removeFile();
}

void zorDataBufferList::removeFile()
{
    // The file is closed and unlinked before its folder, since rmdir takes only an empty one. Each
    // part is tested on its own because spill can fail when only the folder exists.
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!fileName.empty())
        unlink(fileName.c_str());
    if (!folder.empty())
        rmdir(folder.c_str());
    fileName.clear();
    folder.clear();
}

void zorDataBufferList::fail(const char* name, int error)
{
    // Copied first, because name may point into fileName, which removeFile clears.
    std::string shown = name != nullptr ? name : "";
    removeFile();
    throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR, true,
                           shown.c_str(), std::strerror(error));
}

void zorDataBufferList::append(const unsigned char* data, uint64_t count, uint64_t limit, const char* tempPath)
{
    if (count == 0)
        return;
    // Reaching the limit exactly is still allowed: with 60 bytes held and a limit of 100, 40 more
    // stay in memory and 41 cause the spill.
    if (file == nullptr && total + count > limit)
        spill(tempPath);
    if (file != nullptr) {
        writeToFile(data, count);
        total += count;
        return;
    }
    unsigned char* copy = new unsigned char[count];
    std::memcpy(copy, data, count);
    buffers.push_back(copy);
    lengths.push_back(count);
    total += count;
}

void zorDataBufferList::spill(const char* tempPath)
{
    std::string base = tempPath != nullptr && tempPath[0] != 0 ? tempPath : "";
    if (base.empty()) {
        const char* env = std::getenv("TMPDIR");
        base = env != nullptr && env[0] != 0 ? env : "/tmp";
    }
    if (base.back() != '/')
        base += '/';
    std::string pattern = base + "vmrspill_XXXXXX";
    // mkdtemp writes the name it chose over the X characters, so it needs a writable, terminated
    // copy.
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (mkdtemp(dir.data()) == nullptr)
        fail(pattern.c_str(), errno);
    folder = dir.data();
    std::string name = folder + "/data_XXXXXX";
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    int fd = mkstemp(path.data());
    if (fd < 0)
        fail(name.c_str(), errno);
    fileName = path.data();
    file = fdopen(fd, "w+b");
    if (file == nullptr) {
        // Saved at once, since close may change errno.
        int error = errno;
        ::close(fd);
        fail(fileName.c_str(), error);
    }
    for (size_t i = 0; i < buffers.size(); i++) {
        writeToFile(buffers[i], lengths[i]);
        delete[] buffers[i];
        // Nulled so that clear does not delete it a second time if a later write throws.
        buffers[i] = nullptr;
    }
    buffers.clear();
    lengths.clear();
}

void zorDataBufferList::writeToFile(const unsigned char* data, uint64_t count)
{
    if (std::fwrite(data, 1, count, file) != count)
        fail(fileName.c_str(), errno != 0 ? errno : EIO);
}

unsigned char* zorDataBufferList::takeMerged(uint64_t& length)
{
    length = 0;
    if (total == 0) {
        clear();
        return nullptr;
    }
    if (file == nullptr && buffers.size() == 1) {
        // One field: its buffer is handed over as it is.
        unsigned char* only = buffers[0];
        length = total;
        buffers.clear();
        lengths.clear();
        total = 0;
        return only;
    }
    // Held by a unique_ptr so that the exception from fail frees it.
    std::unique_ptr<unsigned char[]> merged(new unsigned char[total]);
    if (file != nullptr) {
        // The seek also makes the switch from writing to reading that a stream opened for both
        // requires.
        if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
            std::fread(merged.get(), 1, total, file) != total)
            fail(fileName.c_str(), errno != 0 ? errno : EIO);
    } else {
        uint64_t at = 0;
        for (size_t i = 0; i < buffers.size(); i++) {
            std::memcpy(merged.get() + at, buffers[i], lengths[i]);
            at += lengths[i];
        }
    }
    length = total;
    clear();
    return merged.release();
}
