/*
 * Keeps a block of bytes in a temporary file that is created, written, perhaps parked (closed but
 * left on disk), read back and removed. create() has to come before write(), and park() ends the
 * writing. The open stream, the two paths, the size and the parked flag together form the state;
 * remove() resets them all, and create(), fail() and the destructor build on that.
 */
#include "zorSpillFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "zorException.h"

zorSpillFile::zorSpillFile() : file(nullptr), size(0) {}

zorSpillFile::~zorSpillFile()
{
    remove();
}

void zorSpillFile::fail(const std::string& what)
{
    // Saved first, because the calls in remove() may change errno.
    const int error = errno;
    remove();
    throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED, zorException::SEVERITY_ERROR, true,
                           what.c_str(), strerror(error));
}

void zorSpillFile::create(const char* tempPath, const char* prefix)
{
    remove();
    std::string base = tempPath != nullptr && *tempPath != 0 ? tempPath : "/tmp/";
    if (base.back() != '/')
        base += '/';
    std::string pattern = base + "vmrspill_XXXXXX";
    // mkdtemp and mkstemp write the final name over the X characters, so each needs a writable,
    // terminated buffer.
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (mkdtemp(dir.data()) == nullptr)
        fail(pattern);
    folder = dir.data();
    // The prefix is a fixed word of the caller, never an object's name.
    std::string name = folder + "/" + (prefix != nullptr && *prefix != 0 ? prefix : "data") + "_XXXXXX";
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    int fd = mkstemp(templ.data());
    if (fd < 0)
        fail(name);
    path = templ.data();
    file = fdopen(fd, "w+b");
    if (file == nullptr) {
        // remove() closes only a stream, so the bare descriptor has to be closed here.
        close(fd);
        fail(path);
    }
    size = 0;
}

void zorSpillFile::write(const unsigned char* data, uint64_t length)
{
    if (length == 0)
        return;
    if (file == nullptr || fwrite(data, 1, length, file) != length) {
        if (errno == 0)
            errno = EIO;
        fail(path);
    }
    size += length;
}

unsigned char* zorSpillFile::readAll()
{
    if (size == 0)
        return nullptr;
    auto* bytes = new unsigned char[size];
    if (readAt(0, bytes, size))
        return bytes;
    delete[] bytes;
    if (errno == 0)
        errno = EIO;
    fail(path);
}

// On a file that is not parked, the position returns to the end after the read, so that the next
// write() appends.
bool zorSpillFile::readAt(uint64_t at, unsigned char* bytes, size_t n)
{
    // Written as a subtraction so that at + n cannot overflow: with size 100 and at 90, n may be
    // 10 at most.
    if (at > size || n > size - at)
        return false;
    if (file == nullptr && parked && !path.empty())
        file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    if (parked) {
        const bool read = fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 && fread(bytes, 1, n, file) == n;
        // Read through to its end (or failed): the descriptor goes.
        if (!read || at + n == size) {
            fclose(file);
            file = nullptr;
        }
        return read;
    }
    // Written bytes still in the stream's buffer go to the file first.
    return fflush(file) == 0 && fseeko(file, static_cast<off_t>(at), SEEK_SET) == 0 &&
           fread(bytes, 1, n, file) == n && fseeko(file, 0, SEEK_END) == 0;
}

void zorSpillFile::park()
{
    if (parked || file == nullptr)
        return;
    // Cleared so that an older error is not reported as the reason.
    errno = 0;
    const bool flushed = fflush(file) == 0;
    const bool closed = fclose(file) == 0;
    file = nullptr;
    if (!flushed || !closed) {
        if (errno == 0)
            errno = EIO;
        fail(path);
    }
    parked = true;
}

void zorSpillFile::remove()
{
    if (file != nullptr)
        fclose(file);
    file = nullptr;
    // The file goes before the folder, since rmdir removes only an empty one.
    if (!path.empty())
        unlink(path.c_str());
    if (!folder.empty())
        rmdir(folder.c_str());
    path.clear();
    folder.clear();
    size = 0;
    parked = false;
}
