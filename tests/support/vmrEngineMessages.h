#ifndef VMRENGINEMESSAGES_H
#define VMRENGINEMESSAGES_H

// The PDF engine's messages while an object of this type lives, through the
// process-wide callback (the one it replaced comes back at its end), and the
// zlib compression of bytes for Flate data.

#include <string>
#include <vector>

#include <zlib.h>

#include "zorXPDFEngine.h"

struct vmrEngineMessages {
    std::vector<std::string> texts;
    zorXPDFErrorHandler previous = nullptr;
    void* previousData = nullptr;
    vmrEngineMessages() { xpdf_setErrorHandler(record, this, &previous, &previousData); }
    ~vmrEngineMessages() { xpdf_setErrorHandler(previous, previousData); }
    vmrEngineMessages(const vmrEngineMessages&) = delete;
    vmrEngineMessages& operator=(const vmrEngineMessages&) = delete;
    static void record(void* data, ErrorCategory, int, char* message)
    {
        static_cast<vmrEngineMessages*>(data)->texts.push_back(message);
    }
    std::string all() const
    {
        std::string out;
        for (const std::string& t : texts)
            out += t + "\n";
        return out;
    }
};

inline std::string vmrDeflate(const std::string& plain)
{
    uLongf size = compressBound(plain.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    out.resize(size);
    return out;
}

#endif
