#ifndef VMRTESTSUPPORT_H
#define VMRTESTSUPPORT_H

// Helpers shared by the library's tests: exceptions, which the library throws
// as pointers; a fresh registry for every test, as every exported API call
// starts from one; a fresh temporary folder; whole-file reads and writes.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"

// Runs body and returns the zorException it threw, or null when it threw
// none. The caller deletes the exception.
template <class F> zorException* vmrThrown(F body)
{
    try
    {
        body();
    }
    catch (zorException* e)
    {
        return e;
    }
    return nullptr;
}

// The message of e (empty when there is none); deletes e.
inline std::string vmrMessageOf(zorException* e)
{
    std::string text = e != nullptr && e->getExcMsg() != nullptr ? e->getExcMsg() : "";
    delete e;
    return text;
}

// The code of e (-1 for null); deletes e.
inline int vmrCodeOf(zorException* e)
{
    int code = e != nullptr ? e->getErrorCode() : -1;
    delete e;
    return code;
}

// Information 1 or 199: the end of input that readers take as normal.
inline bool vmrIsEndOfInput(zorException* e)
{
    return e != nullptr && e->getExceptionType() == zorException::TYPE_INFO &&
           (e->getErrorCode() == 1 || e->getErrorCode() == 199);
}

// Deletes the registry, so the next use builds a fresh one.
inline void vmrResetRegistry()
{
    if (zorGlobalDSPool::hasSingleton())
        delete zorGlobalDSPool::getSingleton();
}

// The whole file; empty when it cannot be read.
inline std::string vmrReadFile(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// Creates or empties the file and writes the bytes; false on failure.
inline bool vmrWriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

#ifdef VMR_TEST_DATA_DIR
// True when xmllint finds the XML index file valid against the tests' Index.dtd,
// which is copied beside it (the file names it as a system identifier).
inline bool vmrValidIndexXml(const std::string& file)
{
    const std::string folder = file.find('/') != std::string::npos ? file.substr(0, file.rfind('/') + 1) : "";
    const std::string dtd = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/index/Index.dtd");
    if (dtd.empty() || !vmrWriteFile(folder + "Index.dtd", std::vector<unsigned char>(dtd.begin(), dtd.end())))
        return false;
    return std::system(("xmllint --valid --noout '" + file + "'").c_str()) == 0;
}
#endif

// Removes a file, or a folder with everything below it, without following
// links. Folders a test made unreadable or unwritable are opened up first.
inline void vmrRemoveTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode))
    {
        unlink(path.c_str());
        return;
    }
    chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str()))
    {
        while (struct dirent* entry = readdir(d))
        {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(d);
    }
    for (const std::string& name : names)
        vmrRemoveTree(path + "/" + name);
    rmdir(path.c_str());
}

// Fixture: a fresh registry before and after every test.
class vmrRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { vmrResetRegistry(); }
    void TearDown() override { vmrResetRegistry(); }
};

// Fixture: a fresh registry and a fresh temporary folder for every test; the
// folder goes with everything in it.
class vmrTempDirTest : public vmrRegistryTest
{
protected:
    void SetUp() override
    {
        vmrRegistryTest::SetUp();
        // Table tests call SetUp again for each case (some read files of the
        // folder before): the earlier folders go with the test's own.
        if (dir[0] != 0)
            earlier.emplace_back(dir);
        std::snprintf(dir, sizeof dir, "/tmp/vmrTest.XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(dir));
    }
    void TearDown() override
    {
        vmrRegistryTest::TearDown();
        if (dir[0] != 0)
            vmrRemoveTree(dir);
        for (const std::string& folder : earlier)
            vmrRemoveTree(folder);
    }
    std::string path(const std::string& name) const { return std::string(dir) + "/" + name; }

    char dir[64] = {0};
    std::vector<std::string> earlier;
};

// The registry's log, opened at dir/name with every level on, for a test that
// reads the log lines it causes: written() closes the log and gives what was
// logged since it was opened (without the header the log writes on opening).
class vmrLogCapture
{
public:
    void open(const std::string& dir, const char* name)
    {
        file = dir + "/" + name;
        log = zorGlobalDSPool::getSingleton()->getLogStream();
        log->setLogLevel("ALL");
        log->open(name, dir.c_str());
        log->close();
        start = vmrReadFile(file).size();
        log->open(name, dir.c_str());
    }
    std::string written()
    {
        log->close();
        std::string all = vmrReadFile(file);
        return all.size() >= start ? all.substr(start) : all;
    }
    zorLogStream* get() const { return log; }

private:
    zorLogStream* log = nullptr;
    std::string file;
    size_t start = 0;
};

// A fresh folder under /tmp, removed with everything in it when the object
// goes; its path as the system resolves it (prefix: the folder name's start).
struct vmrScratchFolder {
    explicit vmrScratchFolder(const char* prefix = "vmrProgram")
    {
        std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
        std::vector<char> folder(pattern.begin(), pattern.end());
        folder.push_back('\0');
        char real[PATH_MAX];
        if (mkdtemp(folder.data()) != nullptr)
            path = realpath(folder.data(), real) != nullptr ? real : folder.data();
    }
    ~vmrScratchFolder()
    {
        if (!path.empty())
            vmrRemoveTree(path);
    }
    vmrScratchFolder(const vmrScratchFolder&) = delete;
    vmrScratchFolder& operator=(const vmrScratchFolder&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

#endif
