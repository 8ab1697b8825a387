/*
 * Joins one FastCGI request to cgicc, which pulls the body and variables from it, and to the
 * answer, written as formatted text or raw bytes. The streams and environment are borrowed from
 * the request and must outlive this object.
 */
#include "FCgiIO.h"

#include <climits>

namespace cgicc {

FCgiIO::FCgiIO(FCGX_Request& request) : FCgiIO(request.in, request.out, request.envp) {}

FCgiIO::FCgiIO(FCGX_Stream* input, FCGX_Stream* output, FCGX_ParamArray environment)
    : fcgi_ostream(output), in(input), out(output), envp(environment)
{
}

size_t FCgiIO::read(char* data, size_t length)
{
    if (in == nullptr || data == nullptr)
        return 0;
    size_t done = 0;
    // FCGX_GetStr takes an int count: large bodies come in slices.
    while (done < length) {
        size_t slice = length - done < static_cast<size_t>(INT_MAX) ? length - done : static_cast<size_t>(INT_MAX);
        int got = FCGX_GetStr(data + done, static_cast<int>(slice), in);
        // The body has ended or failed; the caller sees it as a count below length.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

std::string FCgiIO::getenv(const char* varName)
{
    const char* value = param(varName);
    return value != nullptr ? std::string(value) : std::string();
}

const char* FCgiIO::param(const char* name) const
{
    if (name == nullptr || envp == nullptr)
        return nullptr;
    return FCGX_GetParam(name, envp);
}

bool FCgiIO::writeBytes(const unsigned char* data, unsigned long length)
{
    if (out == nullptr)
        return false;
    // Formatted text may still wait in the stream's buffer. Flushing first keeps it, such as the
    // headers, ahead of these bytes, which bypass that buffer.
    flush();
    unsigned long done = 0;
    while (done < length) {
        unsigned long slice = length - done < static_cast<unsigned long>(INT_MAX) ? length - done : INT_MAX;
        int put = FCGX_PutStr(reinterpret_cast<const char*>(data + done), static_cast<int>(slice), out);
        if (put < 0)
            return false;
        done += static_cast<unsigned long>(put);
    }
    return true;
}

} // namespace cgicc
