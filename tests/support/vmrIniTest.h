#ifndef VMRINITEST_H
#define VMRINITEST_H

// Fixtures of the option model's tests: a fresh registry, and so a fresh
// option model, for every test; optionally a fresh temporary folder as the
// INI folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "vmrTestSupport.h"
#include "zorIni.h"

class vmrIniTest : public vmrRegistryTest
{
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    // The read-back text of an option, "(null)" for null.
    std::string get(const char* name)
    {
        const char* v = ini()->getAttribute(name);
        return v != nullptr ? v : "(null)";
    }
    // Sets an option as the exported API does (INI flag clear).
    void set(const char* name, const char* value) { ini()->setAttribute(name, value, false); }
};

// `dir` is the INI folder, ending with '/'; it goes with everything in it.
class vmrIniFolderTest : public vmrIniTest
{
protected:
    void SetUp() override
    {
        vmrIniTest::SetUp();
        char tmpl[] = "/tmp/vmr_ini_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        ini()->setINIFilePath(dir.c_str());
    }
    void TearDown() override
    {
        vmrIniTest::TearDown();
        if (!dir.empty())
            vmrRemoveTree(dir);
    }
    // Writes a file into the INI folder.
    void write(const std::string& text, const char* name = "velmora.ini")
    {
        std::ofstream out(dir + name, std::ios::binary);
        out << text;
    }

    std::string dir;
};

#endif
