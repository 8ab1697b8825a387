#ifndef VMRCONSOLECAPTURE_H
#define VMRCONSOLECAPTURE_H

// Points the library's console stream at a temporary file for the lifetime of
// the object, so a test can read what the library printed.

#include <cstdio>
#include <string>

#include "velmora.h"

class vmrConsoleCapture
{
public:
    vmrConsoleCapture() : saved(pSTDERR), file(std::tmpfile())
    {
        if (file != nullptr)
            pSTDERR = file;
    }
    ~vmrConsoleCapture()
    {
        pSTDERR = saved;
        if (file != nullptr)
            std::fclose(file);
    }
    vmrConsoleCapture(const vmrConsoleCapture&) = delete;
    vmrConsoleCapture& operator=(const vmrConsoleCapture&) = delete;

    // Everything printed since the capture started.
    std::string text()
    {
        std::string out;
        if (file == nullptr)
            return out;
        std::fflush(file);
        long end = std::ftell(file);
        std::rewind(file);
        out.resize(static_cast<size_t>(end));
        size_t got = std::fread(&out[0], 1, out.size(), file);
        out.resize(got);
        std::fseek(file, 0, SEEK_END);
        return out;
    }

private:
    FILE* saved;
    FILE* file;
};

#endif
