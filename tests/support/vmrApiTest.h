#ifndef VMRAPITEST_H
#define VMRAPITEST_H

// Fixture of the exported API's tests: a temporary folder with a velmora.ini
// (outputs, logs and error records go to the folder), an attribute list
// builder, and an error callback that records every call. Callbacks,
// switches and the console stream are put back after every test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "velmora.h"
#include "velmoraCheckin.h"
#include "velmoraCheckout.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"

struct vmrErrorCall {
    int number;
    std::string message;
};

class vmrApiTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        // The folder is also the current one: an INI file is never found
        // in the folder the tests happen to run from.
        ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
        ASSERT_EQ(0, chdir(dir));
        calls().clear();
        writeIni("");
    }
    void TearDown() override
    {
        velmora_setErrorHandler(nullptr);
        velmora_setStatisticsHandler(nullptr);
        setNoConsoleMessage(false);
        closeSTDERRFile();
        cleanVelmora();
        cleanVelmora_f();
        cleanVelmora_s();
        cleanTIFF2PDF();
        cleanCheckIn();
        cleanCheckOut();
        velmora_setDocumentWriter(nullptr);
        velmora_setDocumentReader(nullptr);
        if (previous[0] != '\0') {
            EXPECT_EQ(0, chdir(previous));
        }
        vmrTempDirTest::TearDown();
    }

public:
    char* folder() { return dir; }

    // velmora.ini in the folder: text output, outputs and logs there, plus the
    // given lines (a later line for the same setting wins).
    void writeIni(const std::string& extra)
    {
        std::ofstream out(path("velmora.ini"), std::ios::binary);
        out << "[Settings]\nOutputFilePath=" << dir << "\nLogPath=" << dir << "\nCpPath=" << dir
            << "\nQuietMode=on\nOutputFormat=ASCII\n"
            << extra;
    }

    // An attribute list: IniFilePath is the folder, then the pairs given.
    vmrPropertyList* attributes(std::vector<std::pair<std::string, std::string>> pairs = {})
    {
        pairs.insert(pairs.begin(), {"IniFilePath", dir});
        texts.clear();
        nodes.assign(pairs.size(), vmrPropertyList{});
        for (size_t i = 0; i < pairs.size(); ++i) {
            texts.push_back(pairs[i].first);
            nodes[i].name = &texts.back()[0];
            texts.push_back(pairs[i].second);
            nodes[i].value = &texts.back()[0];
            nodes[i].next = i + 1 < pairs.size() ? &nodes[i + 1] : nullptr;
        }
        return nodes.data();
    }

    static std::vector<vmrErrorCall>& calls()
    {
        static std::vector<vmrErrorCall> all;
        return all;
    }
    static int recordError(vmrException* e)
    {
        calls().push_back({e->number, e->message != nullptr ? e->message : ""});
        return 0;
    }

    // Names of the files in the folder that begin with prefix.
    std::vector<std::string> filesStartingWith(const std::string& prefix)
    {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir)) {
            while (struct dirent* entry = readdir(d))
                if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
                    names.push_back(entry->d_name);
            closedir(d);
        }
        return names;
    }

    // The command line's entry in this process, with the folder's velmora
    // as its program name; what it printed goes to console when asked for.
    int runVelmora(std::vector<std::string> args, std::string* console = nullptr)
    {
        args.insert(args.begin(), path("velmora"));
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        vmrConsoleCapture capture;
        const int rc = _velmora_m(static_cast<int>(args.size()), argv.data());
        if (console != nullptr)
            *console = capture.text();
        return rc;
    }

    static std::string sample(const char* name) { return std::string(VMR_TEST_DATA_DIR) + "/afp/" + name; }
    static std::vector<unsigned char> bytesOf(const std::string& file)
    {
        std::string text = vmrReadFile(file);
        return std::vector<unsigned char>(text.begin(), text.end());
    }

private:
    char previous[4096] = {0};
    std::list<std::string> texts;
    std::vector<vmrPropertyList> nodes;
};

#endif
