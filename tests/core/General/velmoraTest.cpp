#include <gtest/gtest.h>

#include <cstdio>

#include "vmrConsoleCapture.h"
#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"

// The console stream is standard error from load time and can be pointed at
// a stream of the host's own; every console message follows it.
TEST(velmoraTest, ConsoleStreamIsStandardErrorAndRedirectable)
{
    EXPECT_EQ(stderr, pSTDERR);
    {
        vmrConsoleCapture console;
        EXPECT_NE(stderr, pSTDERR);
        delete new zorException(__FILE__, __LINE__, 72, zorException::SEVERITY_ERROR, false, "a.afp");
        EXPECT_EQ("E072: File (a.afp) is empty.\r\n", console.text());
    }
    EXPECT_EQ(stderr, pSTDERR);
    if (zorGlobalDSPool::hasSingleton())
        delete zorGlobalDSPool::getSingleton();
}
