#ifndef VMRSHAREDSTREAMTEST_H
#define VMRSHAREDSTREAMTEST_H

// A test of parsers that read the one shared input stream: feed() makes a
// memory input of fields that stream, and the stream of before comes back
// after every test. What the library prints is captured.

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrTestSupport.h"
#include "zorIOStream.h"
#include "zorParser.h"

class vmrSharedStreamTest : public vmrTempDirTest
{
protected:
    vmrConsoleCapture console;
    zorIOStream in;
    vmrBytes bytes;
    zorIOStream* shared = nullptr;

    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        shared = zorParser::pmIOStream;
    }
    void TearDown() override
    {
        zorParser::pmIOStream = shared;
        vmrTempDirTest::TearDown();
    }
    // The fields become the shared stream's input.
    void feed(const vmrBytes& fields)
    {
        bytes = fields;
        in.open(bytes.data(), (long)bytes.size());
        zorParser::pmIOStream = &in;
    }
};

#endif
