#ifndef VMRBENCHFILES_H
#define VMRBENCHFILES_H

// Files of the benchmarks that build their inputs from the tests' sample
// files: whole files read, AFP fields found, scratch folders removed.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

// The field id at a field start (after X'5A' and the length).
inline unsigned vmrBenchFieldId(const std::string& afp, size_t at)
{
    return (unsigned char)afp[at + 3] << 16 | (unsigned char)afp[at + 4] << 8 | (unsigned char)afp[at + 5];
}

// Removes a folder of plain files.
inline void vmrBenchRemoveFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(folder.c_str());
}

#endif
