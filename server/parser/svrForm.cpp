/*
 * Reads one request's body into form fields and upload files. The constructor passes a multipart
 * body through readMultipart, which scans it in a sliding window, writes upload contents to files
 * in the request's folder and rebuilds the rest as a smaller canonical body; another body is held
 * whole. BodyInput then gives cgicc that body in place of the original. A refusal goes through
 * formFailed, which keeps its reason in file-wide state next to the answer format asked.
 * svrFormBegin has to run before each form is built, or the previous request's values remain.
 */
#include "svrForm.h"

#include "FCgiIO.h"
#include "VMRTransformAction.h"
#include "svrGlobals.h"
#include "zorUtils.h"

#include <cgicc/CgiInput.h>
#include <cgicc/CgiUtils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

// Applied in two ways: to the whole length of a body that is not multipart, and to the running sum
// of headers and field values in a multipart one, where upload contents do not count.
uint64_t svrMaxFieldBytes() { return svrNumberSetting("VMRSERVER_MAX_FIELD_BYTES", 8UL * 1024 * 1024); }

namespace {
// The body is read in windows of this size.
const size_t kReadWindow = 64 * 1024;
// A part's header lines, and the padding after a delimiter, stay within this.
const size_t kMaxHeader = 16 * 1024;
// Uploads a request may carry.
const size_t kMaxUploads = 16;

// What the request read so far asked for its answer, and why it was
// refused: a refused body still gets its answer in the format asked, with
// the reason.
std::string sAskedFormat;
// Set by formFailed and cleared only by svrFormBegin, so it describes one request at a time.
std::string sRefusal;

// Records the reason before throwing, because the thrown text is the same for every refusal and
// the constructor's handler builds its message from sRefusal. As it never returns, callers need no
// return after it.
[[noreturn]] void formFailed(const std::string& why)
{
    SVR_ERROR(nullptr, "Refused request: " << why);
    sRefusal = why;
    throw "Request parsing failed.";
}

// The value of a field in a query string, decoded; empty without one.
std::string queryField(const std::string& query, const char* name)
{
    size_t at = 0;
    // The bound includes query.size() so that an empty last pair, as after the final '&' of
    // "a=1&", is still a valid substr; the next step puts at past the end and stops the loop.
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        std::string pair = query.substr(at, end - at);
        size_t equals = pair.find('=');
        // The name is decoded before it is compared, ignoring case, and the first match wins. A
        // pair without '=' is passed over.
        if (equals != std::string::npos && strcasecmp(cgicc::form_urldecode(pair.substr(0, equals)).c_str(), name) == 0)
            return cgicc::form_urldecode(pair.substr(equals + 1));
        at = end + 1;
    }
    return std::string();
}

// The boundary of a multipart/form-data content type; empty for another type.
std::string boundaryOf(const std::string& contentType)
{
    const char* const type = "multipart/form-data";
    if (strncasecmp(contentType.c_str(), type, strlen(type)) != 0)
        return std::string();
    // The lower-case copy only locates the parameter. The boundary itself is cut from the original
    // text, since its case matters when it is matched against the body.
    std::string lower = contentType;
    for (char& c : lower)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    size_t at = lower.find("boundary=");
    if (at == std::string::npos)
        formFailed("a multipart body without boundary");
    std::string boundary = contentType.substr(at + 9);
    boundary = boundary.substr(0, boundary.find(';'));
    while (!boundary.empty() && (boundary.back() == ' ' || boundary.back() == '\t'))
        boundary.pop_back();
    if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    // A line break could not be part of a one-line delimiter, and the length limit keeps the tail
    // that readMultipart holds back between reads short.
    if (boundary.empty() || boundary.size() > 200 || boundary.find_first_of("\r\n\"") != std::string::npos)
        formFailed("a multipart body with an unusable boundary");
    return boundary;
}
} // namespace

// The CGI variables of the request as the adapter gives them, but the body
// and its length (and, for a multipart body, its type) of the canonical body.
class svrForm::BodyInput : public cgicc::CgiInput {
public:
    // The body is kept by reference and must outlive this object; the content type is copied. An
    // empty content type means that the adapter's own is passed on.
    BodyInput(cgicc::FCgiIO& io, const std::string& body, const std::string& contentType)
        : io(io), body(body), contentType(contentType)
    {
    }
    // Continues where the last call stopped and returns 0 once the body is used up. The inner min
    // keeps the subtraction from wrapping below zero.
    size_t read(char* data, size_t length) override
    {
        size_t n = std::min(length, body.size() - std::min(body.size(), offset));
        memcpy(data, body.data() + offset, n);
        offset += n;
        return n;
    }
    std::string getenv(const char* name) override
    {
        // The canonical body is shorter than the one sent when uploads were left out, so the
        // client's length would promise cgicc bytes that are not there.
        if (name != nullptr && strcmp(name, "CONTENT_LENGTH") == 0)
            return std::to_string(body.size());
        if (name != nullptr && strcmp(name, "CONTENT_TYPE") == 0 && !contentType.empty())
            return contentType;
        return io.getenv(name);
    }

private:
    cgicc::FCgiIO& io;
    const std::string& body;
    std::string contentType;
    size_t offset = 0;
};

const std::string& svrFormAskedFormat() { return sAskedFormat; }
const std::string& svrFormRefusal() { return sRefusal; }

void svrFormBegin(cgicc::FCgiIO& io)
{
    sRefusal.clear();
    // Only a starting value: a responseformat field in a multipart body replaces it as soon as
    // that part is complete, and the last such field wins.
    sAskedFormat = queryField(io.getenv("QUERY_STRING"), "responseformat");
}

svrForm::svrForm(cgicc::FCgiIO& io)
{
    try {
        const char* text = io.param("CONTENT_LENGTH");
        uint64_t length = text != nullptr && *text != '\0' ? strtoull(text, nullptr, 10) : 0;
        std::string contentType = io.getenv("CONTENT_TYPE");
        std::string body;
        std::string canonicalType;
        // An empty boundary selects the fields-only path below. With a length of 0 the type is not
        // examined and cgicc gets an empty body.
        std::string boundary = length > 0 ? boundaryOf(contentType) : std::string();
        if (!boundary.empty()) {
            readMultipart(io, length, boundary, body);
            canonicalType = "multipart/form-data; boundary=" + boundary;
        } else if (length > 0) {
            // Fields only: held whole, so they are bounded.
            if (length > svrMaxFieldBytes())
                formFailed("a body of " + std::to_string(length) + " bytes without uploads, above the limit of " +
                           std::to_string(svrMaxFieldBytes()) + " bytes for fields");
            body.resize(static_cast<size_t>(length));
            if (io.read(&body[0], body.size()) != body.size())
                formFailed("the body ended before its length");
        }
        BodyInput input(io, body, canonicalType);
        // An upload reaches cgicc as a part with its header but no contents, so its bytes are
        // found through getUploads and mapUpload, not through the form's elements.
        cgi.reset(new cgicc::Cgicc(&input));
    } catch (const char*) {
        // The destructor does not run for an object whose constructor throws, so each handler must
        // remove the files written so far itself.
        removeAll();
        throw svrServiceError("Request parsing failed. Reason: %s", sRefusal.c_str());
    } catch (const std::exception& e) {
        SVR_ERROR(nullptr, "Reading the request failed: " << e.what());
        removeAll();
        throw svrServiceError("Request parsing failed.");
    } catch (...) {
        SVR_ERROR(nullptr, "Reading the request failed");
        removeAll();
        throw svrServiceError("Request parsing failed.");
    }
}

svrForm::~svrForm() { removeAll(); }

// Leaves mappings and folder empty, so a second call does nothing. Pointers returned by mapUpload
// are invalid afterwards.
void svrForm::removeAll()
{
    for (const auto& m : mappings)
        munmap(m.first, m.second);
    mappings.clear();
    if (!folder.empty())
        zorUtils::removeDirectory(folder.c_str(), true);
    folder.clear();
}

// Creates an empty file to reserve its name and returns the path; startPart opens it again for
// writing. The folder is made at the first upload, so a request without uploads creates none.
std::string svrForm::newUploadFile(const std::string& fileName)
{
    if (uploads.size() >= kMaxUploads)
        formFailed("more than " + std::to_string(kMaxUploads) + " uploads");
    if (folder.empty()) {
        folder = VMRTransformAction::makeCacheFolder();
        if (folder.empty())
            formFailed(std::string("no folder for the uploads in ") + sTempDir + ": " + strerror(errno));
    }
    std::string plain = VMRTransformAction::cacheFileName(fileName.c_str());
    std::string base = svrRequestName(iRequestCount);
    // Uploads of the same name get a number: two files "a.pdf" become base_a.pdf and base_2_a.pdf.
    // At most 15 earlier uploads exist here, so they cannot use up the 17 tries.
    for (int n = 1; n <= static_cast<int>(kMaxUploads) + 1; ++n) {
        std::string name = base + (n > 1 ? "_" + std::to_string(n) : std::string()) + (plain.empty() ? "" : "_" + plain);
        std::string path = folder + name;
        // O_EXCL makes an existing name fail with EEXIST, which leads to the next number instead
        // of overwriting an earlier upload. Any other error ends the request.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            formFailed("cannot write " + path + ": " + strerror(errno));
    }
    formFailed("no file name for an upload");
}

// Moves from PREAMBLE to HEADER at the first delimiter, then alternates between HEADER and CONTENT
// until the closing delimiter leads to EPILOGUE. Text before the first delimiter is dropped.
void svrForm::readMultipart(cgicc::FCgiIO& io, uint64_t length, const std::string& boundary, std::string& canonical)
{
    // Parts are delimited by a line break, two dashes and the boundary; the
    // body's first delimiter may start it, so a line break stands before it.
    const std::string delimiter = "\r\n--" + boundary;
    const std::string marker = "--" + boundary;
    enum State { PREAMBLE, HEADER, CONTENT, EPILOGUE } state = PREAMBLE;
    // Lets a body that starts directly with "--" and the boundary match the delimiter, which
    // includes a leading line break.
    std::string window = "\r\n";
    std::string header;
    std::string value;
    bool uploading = false;
    FILE* file = nullptr;
    uint64_t fieldBytes = 0;
    uint64_t left = length;
    std::vector<char> chunk(kReadWindow);
    struct Closer {
        FILE*& file;
        ~Closer()
        {
            // The reference follows the current value of file, so an upload left open by a throw
            // is closed here. Code that closes the file itself must set it to null, or it would be
            // closed twice.
            if (file != nullptr)
                fclose(file);
        }
    } closer{file};

    // Counts before the bytes are stored, so a value never grows past the limit.
    auto countField = [&](size_t n) {
        fieldBytes += n;
        if (fieldBytes > svrMaxFieldBytes())
            formFailed("fields and part headers above the limit of " + std::to_string(svrMaxFieldBytes()) +
                       " bytes (VMRSERVER_MAX_FIELD_BYTES)");
    };
    auto take = [&](const char* bytes, size_t n) {
        if (n == 0)
            return;
        if (uploading) {
            if (fwrite(bytes, 1, n, file) != n)
                formFailed("an upload could not be written: " + std::string(strerror(errno)));
            // The open upload is the last entry, since parts are handled one after another.
            uploads.back().length += n;
        } else {
            countField(n);
            value.append(bytes, n);
        }
    };
    // Completes a part. The marker may stand in the canonical body only where it is written here,
    // as a copy inside a value could split the part when it is parsed again. With boundary XY, a
    // field value "a--XYb" passes the scan as plain text but is refused here.
    auto endPart = [&]() {
        // The canonical part: its header, and a field's value or nothing.
        if (header.find(marker) != std::string::npos || value.find(marker) != std::string::npos)
            formFailed("a part that holds its body's boundary");
        canonical += marker + "\r\n" + header + "\r\n\r\n" + (uploading ? std::string() : value) + "\r\n";
        if (!uploading && strcasecmp(cgicc::extractBetween(header + "\r\n\r\n", "name=\"", "\"").c_str(),
                                     "responseformat") == 0)
            sAskedFormat = value;
        // Closing writes out what is still buffered, so a full disk may show only now.
        if (uploading && fclose(file) != 0) {
            file = nullptr;
            formFailed("an upload could not be written: " + std::string(strerror(errno)));
        }
        file = nullptr;
        uploading = false;
        value.clear();
        header.clear();
    };
    // Decides whether the part is an upload. Without a file name, as when a file field is left
    // empty, it stays a field and its contents count towards the limit.
    auto startPart = [&]() {
        // Names as cgicc reads them from the header.
        const std::string lines = header + "\r\n\r\n";
        std::string fileName = cgicc::form_urldecode(cgicc::extractBetween(lines, "filename=\"", "\""));
        if (fileName.empty())
            return;
        // The name goes into the cached file's name, which a file system
        // holds to 255 bytes.
        if (fileName.size() > 200)
            formFailed("an upload's file name of " + std::to_string(fileName.size()) + " bytes, above 200");
        svrUpload upload;
        upload.name = cgicc::extractBetween(lines, "name=\"", "\"");
        upload.fileName = fileName;
        upload.dataType = cgicc::extractBetween(lines, "Content-Type: ", "\r\n\r\n");
        upload.path = newUploadFile(fileName);
        // Added only after newUploadFile has checked the count, and before any contents arrive,
        // since take adds to the length of the last entry.
        uploads.push_back(upload);
        file = fopen(upload.path.c_str(), "wb");
        if (file == nullptr)
            formFailed("cannot write " + upload.path + ": " + strerror(errno));
        uploading = true;
    };

    for (bool more = true; more;) {
        if (left > 0) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
            size_t got = io.read(chunk.data(), want);
            if (got != want)
                formFailed("the body ended before its length");
            left -= got;
            // After the closing delimiter the rest of the body is still read to its stated length,
            // but not kept.
            if (state != EPILOGUE)
                window.append(chunk.data(), got);
        }
        const bool last = left == 0;
        // Works through the window as far as it goes.
        for (bool progress = true; progress && state != EPILOGUE;) {
            progress = false;
            if (state == HEADER) {
                // A line break at the very start means a part without header lines: 2 bytes are
                // removed instead of the header and its 4-byte end.
                size_t end = window.compare(0, 2, "\r\n") == 0 ? 0 : window.find("\r\n\r\n");
                if (end == std::string::npos) {
                    if (window.size() > kMaxHeader)
                        formFailed("a part header of more than " + std::to_string(kMaxHeader) + " bytes");
                    continue;
                }
                header = window.substr(0, end);
                countField(header.size());
                // What stays in the window is the start of the contents, which the next round
                // scans.
                window.erase(0, end == 0 ? 2 : end + 4);
                startPart();
                state = CONTENT;
                progress = true;
                continue;
            }
            // A delimiter is a line of its own: the boundary, then blanks
            // and the line's end, or two dashes at the body's end. The same
            // letters inside a line are the part's own.
            for (size_t from = 0;;) {
                size_t at = window.find(delimiter, from);
                if (at == std::string::npos) {
                    // All but what could begin a delimiter.
                    size_t keep = std::min(window.size(), delimiter.size() - 1);
                    // A delimiter may be split between two reads. With boundary XY it has 6 bytes,
                    // so 5 are held back: of "hello\r\n--X" only "hello" is passed on, and
                    // "\r\n--X" waits for the next read.
                    if (state == CONTENT)
                        take(window.data(), window.size() - keep);
                    window.erase(0, window.size() - keep);
                    break;
                }
                size_t after = at + delimiter.size();
                size_t blanks = window.find_first_not_of(" \t", after);
                bool closing = window.compare(after, 2, "--") == 0;
                bool line = blanks != std::string::npos && window.compare(blanks, 2, "\r\n") == 0;
                // The bytes after the boundary do not settle the matter yet: only blanks, or a
                // single byte such as '-' or a carriage return, have arrived. After the last read,
                // or past kMaxHeader bytes, it no longer waits and treats the match as contents.
                bool undecided = !closing && !line && !last && window.size() - after < kMaxHeader &&
                                 (blanks == std::string::npos || blanks + 2 > window.size());
                if (!closing && !line && !undecided) {
                    // Not a delimiter after all; the search goes on one byte later while the
                    // window keeps the text as contents.
                    from = at + 1;
                    continue;
                }
                if (state == CONTENT)
                    take(window.data(), at);
                if (undecided) {
                    // The rest of its line is still to come.
                    window.erase(0, at);
                    break;
                }
                if (state == CONTENT)
                    endPart();
                if (closing) {
                    state = EPILOGUE;
                    window.clear();
                    break;
                }
                window.erase(0, blanks + 2);
                state = HEADER;
                progress = true;
                break;
            }
        }
        more = left > 0;
    }
    // A body that has its full length but no closing delimiter is refused, so its last part is not
    // taken for complete.
    if (state != EPILOGUE)
        formFailed("a multipart body without its closing delimiter");
    canonical += marker + "--\r\n";
}

// Each call makes a new mapping, kept until removeAll. The bytes have no terminating zero, so
// callers need the upload's length. An empty upload is turned away first because mmap rejects a
// length of 0.
unsigned char* svrForm::mapUpload(size_t i)
{
    if (i >= uploads.size() || uploads[i].length == 0)
        return nullptr;
    int fd = open(uploads[i].path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    size_t size = static_cast<size_t>(uploads[i].length);
    // A private mapping: whoever writes into the bytes changes a copy, never
    // the file.
    void* bytes = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (bytes == MAP_FAILED)
        return nullptr;
    mappings.emplace_back(bytes, size);
    return static_cast<unsigned char*>(bytes);
}
