// zorUtils: file, path and directory routines over the Linux file interface,
// with the console and log warnings that callers rely on.
#include "zorUtils.h"
#include "zorWatchdog.h"
#include "zorPlainName.h"

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorString.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Wraps the C library and POSIX file calls for paths, files, directories, temporary names and
// comma-separated name lists. Most queries run from a path through statPath to an st_mode value,
// and the small predicates then test its bits, so a path that cannot be examined yields mode 0 and
// fails them all. Texts built with newText are separate arrays, released with delete[] where this
// code drops one, while a few methods return pointers into their argument or into static storage
// that must not be freed. The process name token and the unique-file counter are static and shared
// by all callers, and generateUniqueFileName combines them. Failures come back as null, false or
// negative codes, except that getBytes and getFilenameList throw.
uint32_t zorUtils::uiUniqueFileCount = 0;
// An empty first byte means the token has not been made yet. getProcessId fills the array once and
// then hands out the same pointer, so callers must not free it or write to it.
char zorUtils::sTempFileName[24] = {0};

namespace {

// File type and owner permission bits of st_mode that the library tests.
const long MODE_TYPE_MASK = 0xF000;
const long MODE_DIRECTORY = 0x4000;
const long MODE_REGULAR = 0x8000;
// The socket value contains both the directory and the regular-file bit (0xC000 = 0x4000 +
// 0x8000). The type predicates therefore compare the whole masked field instead of testing one
// bit.
const long MODE_SOCKET = 0xC000;
const long MODE_OWNER_READ = 0x100;
const long MODE_OWNER_WRITE = 0x80;



// User-given paths may use backslashes; the file system wants "/". Works on a
// copy: the caller's text is left as it was.
std::string systemPath(const char* path)
{
    std::string p(path);
    for (char& c : p) {
        if (c == '\\')
            c = '/';
    }
    return p;
}

// Uses stat, which follows symbolic links, so the answer describes the link's target. On false the
// contents of st must not be used.
bool statPath(const char* path, struct stat* st)
{
    if (path == nullptr || *path == 0)
        return false;
    return stat(systemPath(path).c_str(), st) == 0;
}

// Formats the modification time, as UTC or local time depending on the flag. The result is a new
// text, or null when the file cannot be examined, the time cannot be converted or the formatted
// text does not fit the 32-byte buffer.
char* formatFileTime(const char* path, const char* format, bool utc)
{
    struct stat st;
    if (!statPath(path, &st))
        return nullptr;
    struct tm tmv;
    time_t t = st.st_mtime;
    // The _r variants write into tmv, so no static buffer of the C library is shared with other
    // callers.
    if ((utc ? gmtime_r(&t, &tmv) : localtime_r(&t, &tmv)) == nullptr)
        return nullptr;
    char buf[32];
    if (strftime(buf, sizeof buf, format, &tmv) == 0)
        return nullptr;
    return zorUtils::newText(buf, strlen(buf));
}

} // namespace

// ---------------------------------------------------------------------------
// Path texts
// ---------------------------------------------------------------------------

char* zorUtils::getFileExtension(char* path)
{
    return const_cast<char*>(getFileExtension(static_cast<const char*>(path)));
}

// The result points into path, so it lives only as long as path does and is not freed separately.
// Both "report" and "report." give null, while "report.afp" gives "afp" without the dot.
const char* zorUtils::getFileExtension(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* dot = strrchr(path, '.');
    if (dot == nullptr || dot[1] == 0)
        return nullptr;
    return dot + 1;
}

// Keeps the final slash, so the result can be put directly in front of a file name: "in/a.afp"
// gives "in/". A path without any slash gives null, not an empty text.
char* zorUtils::getPathString(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = strrchr(path, '/');
    if (slash == nullptr)
        return nullptr;
    return newText(std::string(path, static_cast<size_t>(slash - path) + 1));
}

// The directory is cut off first, so a dot in a directory name cannot be taken for the extension.
// Only the last extension goes: "in/a.tar.gz" becomes "a.tar" when keepExtension is false, and
// ".profile" becomes an empty text.
char* zorUtils::getFileNameOnly(const char* path, bool keepExtension)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = strrchr(path, '/');
    std::string name(slash ? slash + 1 : path);
    if (!keepExtension) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    return newText(name);
}

// Plain joining: no slash is put between dir and name, but a dot is put before ext. So "out/", "a"
// and "pdf" give "out/a.pdf", and dir must bring its own slash. A null dir or ext is left out.
char* zorUtils::getFileWithExtension(const char* dir, const char* name, const char* ext)
{
    if (name == nullptr)
        return nullptr;
    std::string r(dir ? dir : "");
    r += name;
    if (ext != nullptr) {
        r += '.';
        r += ext;
    }
    return newText(r);
}

// Returns the directory name just before the last slash. For "/in/jobs/a.afp" the last slash is at
// 8 and the one before it at 3, which leaves "jobs". With a single slash, as in "jobs/a.afp",
// everything before it is returned.
char* zorUtils::getLastSubDirectory(const char* path)
{
    if (path == nullptr)
        return nullptr;
    std::string p(path);
    size_t last = p.rfind('/');
    if (last == std::string::npos)
        return nullptr;
    // A slash at position 0 is the only one, so the file lies in the root and there is no
    // directory name. Leaving here also keeps last - 1 below from wrapping around.
    if (last == 0)
        return zorUtils::newText("", 0);
    size_t before = p.rfind('/', last - 1);
    if (before == std::string::npos)
        return newText(p.substr(0, last));
    return newText(p.substr(before + 1, last - before - 1));
}

// Changes the text in place and returns the same pointer. The caller's array needs room for one
// more character plus the terminator, that is strlen + 2 bytes. An empty text becomes "/".
char* zorUtils::checkAndAddSlash(char* path)
{
    if (path == nullptr)
        return nullptr;
    size_t n = strlen(path);
    if (n == 0 || path[n - 1] != '/') {
        path[n] = '/';
        path[n + 1] = 0;
    }
    return path;
}

zorString* zorUtils::checkAndAddSlash(zorString* path)
{
    if (path == nullptr || path->getValue() == nullptr)
        return path;
    int n = path->getLength();
    if (n == 0 || path->getValue()[n - 1] != '/')
        path->append("/");
    return path;
}

void zorUtils::convertPath(char* path)
{
    replace(path, '\\', '/');
}

// Accepts a leading "/" or two leading backslashes. A single leading backslash does not count as
// absolute.
bool zorUtils::isAbsolutePath(const char* path)
{
    if (path == nullptr || *path == 0)
        return false;
    return path[0] == '/' || (path[0] == '\\' && path[1] == '\\');
}

bool zorUtils::hasWildcards(const char* path)
{
    if (path == nullptr || *path == 0)
        return false;
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return strpbrk(name, "*?") != nullptr;
}

bool zorUtils::isFTPPath(const char* path)
{
    return path != nullptr && path[0] == '@';
}

// Skips the first character without testing it and looks up the rest as a logical location in the
// settings. Whether that character is the "@" marker is answered by isFTPPath.
bool zorUtils::isFTPPathValid(const char* path)
{
    if (path == nullptr || *path == 0)
        return false;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    return ini != nullptr && ini->getLogicalLocation(path + 1) != nullptr;
}

// ---------------------------------------------------------------------------
// File system queries
// ---------------------------------------------------------------------------

long zorUtils::getFileMode(const char* path)
{
    struct stat st;
    if (!statPath(path, &st))
        return 0;
    return static_cast<long>(st.st_mode);
}

bool zorUtils::isDirectory(long mode) { return (mode & MODE_TYPE_MASK) == MODE_DIRECTORY; }
bool zorUtils::isFile(long mode) { return (mode & MODE_TYPE_MASK) == MODE_REGULAR; }
bool zorUtils::isSocket(long mode) { return (mode & MODE_TYPE_MASK) == MODE_SOCKET; }
// Tests the owner's permission bit in the mode. It does not ask whether the current process may
// open the file.
bool zorUtils::isReadable(long mode) { return (mode & MODE_OWNER_READ) != 0; }
bool zorUtils::isWritable(long mode) { return (mode & MODE_OWNER_WRITE) != 0; }
bool zorUtils::isDirectory(const char* path) { return isDirectory(getFileMode(path)); }
bool zorUtils::isFile(const char* path) { return isFile(getFileMode(path)); }
bool zorUtils::isSocket(const char* path) { return isSocket(getFileMode(path)); }
bool zorUtils::isReadable(const char* path) { return isReadable(getFileMode(path)); }
bool zorUtils::isWritable(const char* path) { return isWritable(getFileMode(path)); }
bool zorUtils::isPathValid(const char* path) { return isDirectory(path); }

// True for a name that stays a single path component. Two dots in a row are refused anywhere, so
// "a..b" fails as well as "../a".
bool zorUtils::isPlainFileName(const char* name)
{
    return name != nullptr && *name != '\0' && std::strchr(name, '/') == nullptr &&
           std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr;
}

// dir and name are joined as they are, so dir must end in a slash. Only a regular file, or a link
// to one, counts as existing; a directory gives false.
bool zorUtils::isFileExists(const char* name, const char* dir)
{
    if (name == nullptr)
        return false;
    std::string p(dir ? dir : "");
    p += name;
    return isFile(p.c_str());
}

// Zero can mean an empty file as well as one that is missing or lacks the owner read bit. readFile
// relies on this and treats all these cases as failure.
int64_t zorUtils::getFileSize(const char* path)
{
    struct stat st;
    if (!statPath(path, &st))
        return 0;
    long mode = static_cast<long>(st.st_mode);
    if ((mode & MODE_REGULAR) == 0 || (mode & MODE_OWNER_READ) == 0)
        return 0;
    return static_cast<int64_t>(st.st_size);
}

char* zorUtils::getFileDate(const char* path)
{
    return formatFileTime(path, "%Y-%m-%d", true);
}

char* zorUtils::getFileTime(const char* path)
{
    return formatFileTime(path, "%H:%M:%S", false);
}

// ---------------------------------------------------------------------------
// Opening, reading, writing, deleting
// ---------------------------------------------------------------------------

FILE* zorUtils::openASCII(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    return fopen(path, mode);
}

FILE* zorUtils::openEBCDIC(const char* path)
{
    if (path == nullptr)
        return nullptr;
    return fopen(path, "r");
}

FILE* zorUtils::openFile(const char* path, char mode)
{
    if (path == nullptr)
        return nullptr;
    FILE* f = nullptr;
    if (mode == 'r' || mode == 'R')
        f = fopen(path, "rb");
    else if (mode == 'w' || mode == 'W')
        f = fopen(path, "wb");
    if (f != nullptr)
        return f;

    // errno is saved at once because the console and log calls below may change it before the
    // reason has been printed.
    int e = errno;
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "Warning! Unable to open file %s : %s (rc=%d)\n", path, strerror(e), e);
    if (zorLogStream* log = zorGlobalDSPool::logWith(0x10F))
        log->logInfo("Warning! Unable to open file %s : %s (rc=%d)", path, strerror(e), e);
    return nullptr;
}

FILE* zorUtils::openFile(const char* dir, const char* name, char mode)
{
    if (dir == nullptr || name == nullptr)
        return nullptr;
    std::string p(dir);
    // The empty test has to come first, since back() must not be called on an empty string.
    if (p.empty() || p.back() != '/')
        p += '/';
    p += name;
    return openFile(p.c_str(), mode);
}

void zorUtils::closeFile(FILE* file)
{
    if (file == nullptr)
        return;
    // fclose writes out what is still buffered, so a failure here can mean that the last data did
    // not reach the file. The caller gets only the warning, as nothing is returned.
    if (fclose(file) != 0) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x10F))
            log->logInfo("Warning! cannot close the file ");
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "Warning! cannot close the file \n");
    }
}

// Returns 1 on success and -1 otherwise. len is set only on success, whereas data may already hold
// a new array after a short read. Set the caller's pointer to null beforehand so that it can be
// told whether there is something to delete[].
int zorUtils::readFile(const char* path, unsigned char** data, unsigned long* len)
{
    if (path == nullptr || data == nullptr || len == nullptr)
        return -1;
    int64_t size = getFileSize(path);
    if (size <= 0)
        return -1;
    FILE* f = fopen(systemPath(path).c_str(), "rb");
    if (f == nullptr)
        return -1;
    // From here on the array belongs to the caller, also on failure.
    *data = new unsigned char[static_cast<size_t>(size)];
    size_t got = fread(*data, 1, static_cast<size_t>(size), f);
    fclose(f);
    if (got < static_cast<size_t>(size))
        return -1;
    *len = static_cast<unsigned long>(got);
    return 1;
}

// Creates the file or empties an existing one. A null data pointer is accepted with length 0 and
// leaves an empty file.
int zorUtils::writeFile(const char* path, const unsigned char* data, unsigned long len)
{
    if (path == nullptr || (data == nullptr && len > 0))
        return -1;
    FILE* f = fopen(path, "wb");
    if (f == nullptr)
        return -1;
    size_t put = len > 0 ? fwrite(data, 1, len, f) : 0;
    // The close result counts too, because buffered bytes may fail to be written only at this
    // point. Success needs both the full count and a clean close.
    bool closed = fclose(f) == 0;
    return (put == len && closed) ? 1 : -1;
}

// len is the wanted count on entry and the count read on return: asking for 100 bytes with 30 left
// gives a 30-byte result in a 100-byte array. The caller releases the array with delete[]. At end
// of file the result is null and len keeps its old value.
unsigned char* zorUtils::getBytes(const char* name, FILE* file, int* len)
{
    (void)name;
    if (len == nullptr || *len <= 0 || file == nullptr)
        return nullptr;
    unsigned char* buf = new unsigned char[static_cast<size_t>(*len)];
    size_t got = fread(buf, 1, static_cast<size_t>(*len), file);
    if (got == 0 && !ferror(file)) {
        delete[] buf;
        return nullptr;
    }
    // A short count alone is just the end of the file; only together with ferror is it a failure.
    // The bytes already read are then dropped and an exception is thrown as a pointer, which the
    // handler has to delete.
    if (got < static_cast<size_t>(*len) && ferror(file)) {
        int e = errno;
        delete[] buf;
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_READ_ERROR,
                               zorException::SEVERITY_ERROR, true, "N/A", strerror(e));
    }
    *len = static_cast<int>(got);
    return buf;
}

// Reads into the caller's buffer, which needs room for the requested count. Data that was read
// gets no terminator, so len must be used for its length. At end of file len becomes 0, unlike in
// the overload that allocates.
char* zorUtils::getBytes(const char* name, FILE* file, char* buf, int* len)
{
    (void)name;
    if (buf == nullptr || len == nullptr)
        return buf;
    if (*len <= 0 || file == nullptr) {
        buf[0] = 0;
        return buf;
    }
    size_t got = fread(buf, 1, static_cast<size_t>(*len), file);
    if (got == 0 && !ferror(file)) {
        buf[0] = 0;
        *len = 0;
        return buf;
    }
    if (got < static_cast<size_t>(*len) && ferror(file)) {
        int e = errno;
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_READ_ERROR,
                               zorException::SEVERITY_ERROR, true, "N/A", strerror(e));
    }
    *len = static_cast<int>(got);
    return buf;
}

bool zorUtils::deleteFile(const char* path)
{
    if (path == nullptr) {
        if (zorLogStream* log = zorGlobalDSPool::logWith(0xFFFFFFFFu))
            log->logInfo("Warning! Cannot delete a filename with NULL value.");
        return false;
    }
    if (remove(path) != 0) {
        int e = errno;
        if (zorLogStream* log = zorGlobalDSPool::logWith(0xFFFFFFFFu))
            log->logInfo("Warning! Unable to delete file (%s), reason: %s", path, strerror(e));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Directories, temporary and unique names
// ---------------------------------------------------------------------------

int zorUtils::makePath(const char* path)
{
    if (path == nullptr || *path == 0)
        return 0;
    if (strlen(path) > 4095) {
        errno = ENAMETOOLONG;
        return -2;
    }
    std::string p(path);
    // A leading "/" of an absolute path is not a separator to stop at.
    size_t cut = p.find('/', 1);
    for (;;) {
        std::string prefix = cut == std::string::npos ? p : p.substr(0, cut);
        struct stat st;
        if (stat(prefix.c_str(), &st) != 0) {
            // The process umask still takes bits away from 0777.
            if (mkdir(prefix.c_str(), 0777) != 0)
                return -1;
        } else if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return -3;
        }
        if (cut == std::string::npos)
            return 0;
        cut = p.find('/', cut + 1);
    }
}

// Makes one level only; missing parents are the business of makePath. An existing directory with
// the owner write bit counts as success, while any other existing entry makes mkdir fail.
int zorUtils::makeDirectory(const char* path)
{
    if (path == nullptr)
        return -1;
    long mode = getFileMode(path);
    if (isDirectory(mode) && isWritable(mode))
        return 0;
    // The new directory gets the permissions of its parent. Trailing "/"
    // are passed over first: the parent of "out/a/" is "out", not "out/a",
    // which does not exist yet and would give the new directory no
    // permissions at all.
    std::string p(path);
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    // A name without a slash has the current directory as parent, and an entry directly under the
    // root has "/", where cutting at position 0 would leave an empty path.
    std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    long parentMode = getFileMode(parent.c_str());
    return mkdir(path, static_cast<mode_t>(parentMode & 07777));
}

// Without recursive, files are deleted but subdirectories stay, and the result is -1 if there were
// any. With recursive, results of the inner calls are not collected; anything left behind shows up
// as a failing rmdir at the end. Returns -2 when the directory cannot be opened.
int zorUtils::removeDirectory(const char* path, bool recursive)
{
    if (path == nullptr)
        return -1;
    // O_NOFOLLOW: a symbolic link given as the directory is not entered, so
    // the removal never reaches outside the tree it was asked to clean.
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -2;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        // Only a failed fdopendir leaves the descriptor with us. After success the DIR owns it and
        // closedir closes it.
        close(fd);
        return -2;
    }
    std::string base(path);
    if (base.empty() || base.back() != '/')
        base += '/';
    bool keptSubDirectory = false;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        std::string child = base + entry->d_name;
        struct stat st;
        // lstat: a link to a directory is removed as a link, not followed.
        bool isDir = lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // An entry that lstat cannot examine also takes the delete branch, where deleteFile logs
        // the reason if the removal fails.
        if (isDir) {
            if (recursive)
                removeDirectory(child.c_str(), true);
            else
                keptSubDirectory = true;
        } else {
            deleteFile(child.c_str());
        }
    }
    closedir(dir);
    if (keptSubDirectory)
        return -1;
    return rmdir(path);
}

// Takes the first of TMP, TMPDIR and /tmp that is a directory with the owner write bit, and makes
// sure the result ends in a slash. Null means none of them qualified.
char* zorUtils::getSystemTempPath()
{
    const char* candidates[] = {getenv("TMP"), getenv("TMPDIR"), "/tmp"};
    for (const char* c : candidates) {
        if (c == nullptr || *c == 0)
            continue;
        if (isPathValid(c) && isWritable(c)) {
            std::string r(c);
            if (r.back() != '/')
                r += '/';
            return newText(r);
        }
    }
    return nullptr;
}

char* zorUtils::getProcessId()
{
    if (sTempFileName[0] != 0)
        return sTempFileName;
    // A name in the form of the system's temporary names ("file" and six
    // letters or digits), unique to this process and free in the temporary
    // directory. Made here rather than with tmpnam, which the C library
    // flags as unsafe; the name is only ever a file-name token.
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    uint64_t seed = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(ts.tv_nsec) ^
                    (static_cast<uint64_t>(ts.tv_sec) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[11] = "file";
        for (int i = 4; i < 10; ++i) {
            // One step of a linear congruential generator in wrapping 64-bit arithmetic. The
            // character is taken from the bits above 33, since the low bits of such a generator
            // repeat in short cycles.
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            name[i] = chars[(seed >> 33) % (sizeof chars - 1)];
        }
        std::string probe = std::string(P_tmpdir) + "/" + name;
        struct stat st;
        // lstat failing is taken to mean that the name is free. The last of the 100 attempts is
        // accepted either way, so the token is filled in when the loop ends.
        if (lstat(probe.c_str(), &st) != 0 || attempt == 99) {
            snprintf(sTempFileName, sizeof sTempFileName, "%s", name);
            break;
        }
    }
    return sTempFileName;
}

void zorUtils::checkStopSignal()
{
    zorWatchdog::check();
}

// For prefix "job", extension "afp" and n = 0, the first call gives "job_" plus the process token
// plus ".1.afp". A nonzero n is used as the number and leaves the counter alone, so repeating the
// same n repeats the name.
char* zorUtils::generateUniqueFileName(const char* prefix, const char* ext, unsigned int n)
{
    if (prefix == nullptr || ext == nullptr)
        return nullptr;
    unsigned int number = n != 0 ? n : ++uiUniqueFileCount;
    char num[16];
    snprintf(num, sizeof num, ".%u", number);
    std::string r(prefix);
    r += "_";
    r += getProcessId();
    r += num;
    r += ".";
    r += ext;
    return newText(r);
}

// ---------------------------------------------------------------------------
// Host and viewer
// ---------------------------------------------------------------------------

const char* zorUtils::getOperatingSystemName()
{
    return "Linux";
}

// The result lies in a static buffer: it must not be freed, and a later call overwrites it. Null
// means that the host name could not be read or resolved.
const char* zorUtils::getIPAddress()
{
    static char address[INET_ADDRSTRLEN];
    char host[256];
    if (gethostname(host, sizeof host) != 0)
        return nullptr;
    // gethostname need not terminate a name it had to cut off, so the last byte is set here.
    host[sizeof host - 1] = 0;
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    struct addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
        return nullptr;
    const struct sockaddr_in* sin = reinterpret_cast<const struct sockaddr_in*>(found->ai_addr);
    const char* r = inet_ntop(AF_INET, &sin->sin_addr, address, sizeof address);
    freeaddrinfo(found);
    return r;
}

void zorUtils::preview(const char* file)
{
    if (file == nullptr)
        return;
    // The viewer gets the file name as its one argument, without a shell, so
    // no character of the name can change the command. It runs detached in a
    // grandchild (so no zombie is left), ignores hang-ups like under nohup,
    // and its output is discarded. A missing viewer goes unnoticed.
    pid_t child = fork();
    if (child < 0)
        return;
    if (child == 0) {
        pid_t grandChild = fork();
        if (grandChild == 0) {
            setsid();
            signal(SIGHUP, SIG_IGN);
            int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                dup2(devNull, STDOUT_FILENO);
                close(devNull);
            }
            char program[] = "acroread";
            char* argv[] = {program, const_cast<char*>(file), nullptr};
            execvp(program, argv);
            // Reached only if execvp failed. _exit skips the exit handlers and stream flushing
            // inherited from the parent, which would otherwise run a second time in this copy.
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    // The child exits right after its fork, so this wait is short. It collects the child's status
    // and is repeated only when a signal interrupts it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// ---------------------------------------------------------------------------
// File-name lists
// ---------------------------------------------------------------------------

_vmr_NameElement* zorUtils::getFilenameList(const char* names)
{
    if (names == nullptr || *names == 0)
        throw "Input document name(s) is null or empty";

    _vmr_NameElement* first = nullptr;
    _vmr_NameElement* last = nullptr;
    std::string all(names);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t comma = all.find(',', pos);
        size_t end = comma == std::string::npos ? all.size() : comma;
        if (end > pos) {
            std::string item = all.substr(pos, end - pos);
            char* name = newText(item);
            convertPath(name);
            zorString::stripSpaces(name);
            _vmr_NameElement* node = static_cast<_vmr_NameElement*>(malloc(sizeof(_vmr_NameElement)));
            if (node == nullptr) {
                delete[] name;
                deleteFilenameList(first);
                // Static because only a pointer to its characters is thrown; a local string would
                // be destroyed before the handler could read it.
                static std::string message;
                message = "Memory allocation failed while creating input document name list. "
                          "Input document name(s): ";
                message += names;
                throw message.c_str();
            }
            node->name = name;
            node->next = nullptr;
            if (last == nullptr)
                first = node;
            else
                last->next = node;
            last = node;
        }
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return first;
}

void zorUtils::deleteFilenameList(_vmr_NameElement* list)
{
    while (list != nullptr) {
        // The successor is read before the node is freed. Names come from new[] and nodes from
        // malloc, hence the two different ways of releasing them.
        _vmr_NameElement* next = list->next;
        delete[] list->name;
        free(list);
        list = next;
    }
}

// Joins the names with commas in the caller's buffer and returns that buffer: nodes "a" and "b"
// give "a,b". Nodes without a name are passed over, and a null list gives an empty text. A name is
// copied whole or the list stops before it.
char* zorUtils::getFilenameAsString(_vmr_NameElement* list, char* buf, int size)
{
    if (buf == nullptr)
        return nullptr;
    buf[0] = 0;
    size_t written = 0;
    for (_vmr_NameElement* node = list; node != nullptr; node = node->next) {
        if (node->name == nullptr)
            continue;
        size_t n = strlen(node->name);
        if (size < 0 || written + n > static_cast<size_t>(size))
            break;
        memcpy(buf + written, node->name, n);
        written += n;
        buf[written++] = ',';
        buf[written] = 0;
    }
    // Each name was written with a comma behind it, so the last one is turned into the terminator.
    if (written > 0 && buf[written - 1] == ',')
        buf[written - 1] = 0;
    return buf;
}

// Replaces every byte other than ASCII letters, digits and those in keep with "_", so the length
// stays the same. Null text gives an empty result.
std::string zorPlainName(const char* text, const char* keep)
{
    std::string out;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        const char c = *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     (keep != nullptr && std::strchr(keep, c) != nullptr);
        // Even when keep allows dots, a dot directly after a kept dot is replaced, so the result
        // cannot contain "..". With keep ".", the text "../x" becomes ".__x".
        if (c == '.' && !out.empty() && out.back() == '.')
            plain = false;
        out += plain ? c : '_';
    }
    return out;
}
