#ifndef ZPDFWRITERTESTSUPPORT_H
#define ZPDFWRITERTESTSUPPORT_H

// The fixture of the tests that write whole documents: a scratch folder for
// the checking tools and the reports caught.

#include <gtest/gtest.h>

#include <string>

#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

class zpdfWrittenTest : public vmrTempDirTest
{
protected:
    zpdfReportCatcher catcher;

    // qpdf --check passes the bytes.
    void expectQpdfClean(const std::string& pdf)
    {
        int status = -1;
        const std::string out = zpdfToolOn("qpdf --check", pdf, path("checked.pdf"), &status);
        EXPECT_EQ(0, status) << out;
    }
};

#endif
