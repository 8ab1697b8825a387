// One request's form as the service reads it: cgicc's view of the CGI
// environment and the fields, and the uploads of a multipart body, which go
// to files while the body is read and are never held in memory. A request's
// memory is thus the size of its fields (at most svrMaxFieldBytes()) plus a
// window of the body, whatever its uploads weigh.
//
// The uploads lie in a folder of the request's own under the temporary
// folder (a "vmrupload_" folder), each named after the request, the process
// and its file name as sent (only letters, digits, '.', '_' and '-' kept),
// so that names derived from it carry the request; the folder goes with
// the form. Their bytes are mapped on demand, read-only.
//
// cgicc parses a canonical body made of the fields alone: the parts of the
// multipart body in their order, each upload's contents left out.
#ifndef SVR_SVRFORM_H
#define SVR_SVRFORM_H

#include <cgicc/Cgicc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cgicc {
class FCgiIO;
}

// One uploaded file of the body.
struct svrUpload {
    std::string name;     // its form field name as sent
    std::string fileName; // its file name as sent (decoded as cgicc does)
    std::string dataType; // its Content-Type
    std::string path;     // the file that holds its bytes
    uint64_t length = 0;
};

class svrForm {
public:
    // Reads the request's body through io: see FCGIRequestParser::readForm
    // for what is refused. Throws "Request parsing failed." (a modifiable
    // text) on any failure, after removing what it wrote.
    explicit svrForm(cgicc::FCgiIO& io);
    ~svrForm();
    svrForm(const svrForm&) = delete;
    svrForm& operator=(const svrForm&) = delete;

    const cgicc::CgiEnvironment& getEnvironment() const { return cgi->getEnvironment(); }
    const std::vector<cgicc::FormEntry>& getElements() const { return cgi->getElements(); }
    const std::vector<svrUpload>& getUploads() const { return uploads; }
    // The bytes of upload i, mapped read-only for the form's life; null for
    // an empty one or one that cannot be mapped.
    unsigned char* mapUpload(size_t i);
    // The folder of the uploads, with its closing slash; empty without any.
    const std::string& uploadFolder() const { return folder; }

private:
    class BodyInput;
    void readMultipart(cgicc::FCgiIO& io, uint64_t length, const std::string& boundary, std::string& canonical);
    std::string newUploadFile(const std::string& fileName);
    void removeAll();

    std::unique_ptr<cgicc::Cgicc> cgi;
    std::vector<svrUpload> uploads;
    std::vector<std::pair<void*, size_t>> mappings;
    std::string folder;
};

// For a body refused while it was read: the responseformat its query
// string or fields read so far asked (empty when none), and why it was
// refused.
// svrFormBegin starts a request's record from its query string.
void svrFormBegin(cgicc::FCgiIO& io);
const std::string& svrFormAskedFormat();
const std::string& svrFormRefusal();

// The most bytes of field names, values and part headers a request may
// carry (the setting VMRSERVER_MAX_FIELD_BYTES replaces the default of 8 MiB).
uint64_t svrMaxFieldBytes();

#endif
