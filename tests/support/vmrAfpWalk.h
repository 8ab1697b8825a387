#ifndef VMRAFPWALK_H
#define VMRAFPWALK_H

// AFP bytes walked field by field by two readers that are not the AFP
// writer: the core's structured-field reader (zorAFPParser::getSFIBlock)
// and FOP's MO:DCA parser (tests/tools/Walk.java, run with java). A
// writer's test compares both walks with what it meant to write.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrJava.h"
#include "zorAFPParser.h"
#include "zorException.h"
#include "zorIOStream.h"
#include "zorSFIBlock.h"

struct vmrWalkedField
{
    unsigned int id;     // the three identifier bytes, as 0xD3A8A8
    unsigned int length; // the length bytes
    bool operator==(const vmrWalkedField& o) const { return id == o.id && length == o.length; }
};

struct vmrWalk
{
    std::vector<vmrWalkedField> fields;
    std::string error; // empty when the reader went to the end
};

inline std::ostream& operator<<(std::ostream& out, const vmrWalkedField& f)
{
    char text[32];
    std::snprintf(text, sizeof text, "%06X/%u", f.id, f.length);
    return out << text;
}

// Every field of the bytes as the core's AFP parsers read them.
inline vmrWalk vmrWalkWithReader(vmrBytes bytes)
{
    vmrWalk walk;
    vmrConsoleCapture console; // the reader reports the end of the input
    zorIOStream in;
    in.open(bytes.data(), (long)bytes.size());
    zorAFPParser parser(false);
    for (;;)
    {
        try
        {
            zorStructuredField* sf = parser.getSFIBlock(&in);
            walk.fields.push_back({0xD30000u | sf->getSFTypeID(), sf->getSFLength()});
        }
        catch (zorException* e)
        {
            if (e->getErrorCode() != 199)
                walk.error = e->getExcMsg() != nullptr ? e->getExcMsg() : "?";
            delete e;
            return walk;
        }
    }
}

// Every field of each stream as FOP's parser reads it. FOP reads only
// streams with X'5A' before each field. Files go into dir.
inline std::vector<vmrWalk> vmrWalkWithFop(const std::vector<vmrBytes>& streams, const std::string& dir)
{
    std::vector<vmrWalk> walks(streams.size());
    std::string command = VMR_JAVA "-cp /usr/share/java/fop-core.jar:/usr/share/java/commons-logging.jar:"
                          "/usr/share/java/commons-io.jar " VMR_TEST_DATA_DIR "/../tools/Walk.java";
    for (size_t i = 0; i < streams.size(); i++)
    {
        std::string name = dir + "/walk" + std::to_string(i) + ".afp";
        std::ofstream(name, std::ios::binary).write((const char*)streams[i].data(), (long)streams[i].size());
        command += " " + name;
    }
    std::string listing = dir + "/walk.txt";
    command += " > " + listing + " 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        for (vmrWalk& w : walks)
            w.error = "java failed: " + command;
        return walks;
    }
    std::ifstream in(listing);
    std::string word;
    long current = -1;
    while (in >> word)
    {
        if (word == "FILE")
        {
            in >> word;
            current++;
        }
        else if (word == "END")
            in >> word;
        else if (word == "ERROR")
        {
            std::getline(in, word);
            if (current >= 0 && current < (long)walks.size())
                walks[current].error = word;
        }
        else if (current >= 0 && current < (long)walks.size())
        {
            std::string length;
            in >> length;
            walks[current].fields.push_back({(unsigned)std::stoul(word, nullptr, 16), (unsigned)std::stoul(length, nullptr, 16)});
        }
    }
    return walks;
}

#endif
