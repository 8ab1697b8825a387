#ifndef VMRBENCHFILES_H
#define VMRBENCHFILES_H

// Whole-file reads for the benchmarks that build their inputs from the
// tests' sample files.

#include <cstdio>
#include <string>

// The whole file; empty when it cannot be read.
inline std::string vmrBenchReadFile(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

#endif
