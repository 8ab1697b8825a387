// A FastCGI request held in memory: CGI variables, a body to read and an
// answer collected, so the service's adapter, parser and writers run
// without a socket (tests and the request fuzz harness).
#ifndef VMRFCGIMEMORY_H
#define VMRFCGIMEMORY_H

#include <fcgiapp.h>

#include <map>
#include <string>
#include <vector>

// The constructor points one stream at a string holding the body and the other at a fixed
// 4096-byte buffer, with callbacks in place of the library's socket reads and writes. Output
// gathers in the buffer and moves to a growing string when the buffer fills or the answer is asked
// for. Streams and variables point into the object's own members, so it cannot be copied and must
// outlive their use.
class vmrFcgiMemory {
public:
    vmrFcgiMemory(const std::map<std::string, std::string>& variables, const std::string& body)
        : input(body)
    {
        for (const auto& v : variables)
            environment.push_back(v.first + "=" + v.second);
        // Pointers are taken once every string is in place, since a push_back that regrows the
        // vector would leave earlier ones dangling.
        for (std::string& e : environment)
            envp.push_back(&e[0]);
        envp.push_back(nullptr);

        in.rdNext = in.stopUnget = reinterpret_cast<unsigned char*>(&input[0]);
        in.stop = in.rdNext + input.size();
        in.wrNext = in.stop;
        in.isReader = 1;
        // Called when rdNext meets stop; marking the stream closed makes the library report end of
        // input, at once for an empty body.
        in.fillBuffProc = [](FCGX_Stream* s) { s->isClosed = 1; };
        in.emptyBuffProc = [](FCGX_Stream*, int) {};

        out.isReader = 0;
        out.data = this;
        out.wrNext = outBuffer;
        out.stop = outBuffer + sizeof(outBuffer);
        out.rdNext = out.stop;
        out.stopUnget = nullptr;
        out.fillBuffProc = [](FCGX_Stream*) {};
        out.emptyBuffProc = [](FCGX_Stream* s, int) {
            vmrFcgiMemory* self = static_cast<vmrFcgiMemory*>(s->data);
            self->answer.append(reinterpret_cast<char*>(self->outBuffer),
                                static_cast<size_t>(s->wrNext - self->outBuffer));
            s->wrNext = self->outBuffer;
        };
    }
    vmrFcgiMemory(const vmrFcgiMemory&) = delete;
    vmrFcgiMemory& operator=(const vmrFcgiMemory&) = delete;

    FCGX_Stream* inStream() { return &in; }
    FCGX_Stream* outStream() { return &out; }
    FCGX_ParamArray params() { return envp.data(); }

    // Everything written so far.
    const std::string& written()
    {
        // Moves out the tail still in the buffer; the callback rewinds wrNext, so a repeated call
        // appends nothing twice.
        out.emptyBuffProc(&out, 0);
        return answer;
    }

private:
    std::string input;
    std::vector<std::string> environment;
    std::vector<char*> envp;
    FCGX_Stream in{};
    FCGX_Stream out{};
    unsigned char outBuffer[4096];
    std::string answer;
};

#endif
