// The FastCGI adapter of one request: cgicc reads the CGI environment and
// the body through it (read from the request's input stream, getenv from
// its parameters), and the answer is written to it as an output stream over
// the request's output.
#ifndef SVR_FCGIIO_H
#define SVR_FCGIIO_H

#include <cgicc/CgiInput.h>
#include <fcgiapp.h>
#include <fcgio.h>

#include <string>

namespace cgicc {

class FCgiIO : public fcgi_ostream, public CgiInput {
public:
    explicit FCgiIO(FCGX_Request& request);
    FCgiIO(FCGX_Stream* in, FCGX_Stream* out, FCGX_ParamArray envp);
    ~FCgiIO() override = default;
    FCgiIO(const FCgiIO&) = delete;
    FCgiIO& operator=(const FCgiIO&) = delete;

    // Up to length bytes of the body; fewer only at its end.
    size_t read(char* data, size_t length) override;
    // The CGI variable's value, empty when the request does not carry it.
    std::string getenv(const char* varName) override;

    // The variable, or null when the request does not carry it.
    const char* param(const char* name) const;
    // Writes bytes unformatted to the request's output; false on failure.
    bool writeBytes(const unsigned char* data, unsigned long length);

private:
    FCGX_Stream* in;
    FCGX_Stream* out;
    FCGX_ParamArray envp;
};

} // namespace cgicc

#endif
