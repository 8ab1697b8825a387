// The statistics record of a run: to the statistics callback when one is
// installed, else into the "stat" file of the output folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include "velmora.h"
#include "vmrTestSupport.h"
#include "zorIni.h"
#include "zorStatistic.h"

using ::testing::HasSubstr;

namespace
{
// keep() fills this list and SetUp empties it, so a test sees only the records of its own writes.
std::vector<vmrStatistics> received;
// The copied struct holds just a pointer to the name, so the text is kept here by value and can be
// compared after the record object in write() is gone.
std::vector<std::string> receivedNames;
int keep(vmrStatistics* s)
{
    received.push_back(*s);
    receivedNames.push_back(s->inputFileName != nullptr ? s->inputFileName : "");
    return 0;
}

class zorStatisticTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        received.clear();
        receivedNames.clear();
        // The counters are static and would carry over from an earlier test, so they are reset
        // before the run is counted.
        zorStatistic::reInitialize();
        // A run of 3 documents with 10 pages read and 12 written in 2 files.
        for (int i = 0; i < 3; ++i)
            zorStatistic::setDocumentCounter(-1);
        zorStatistic::setTotalPageCount(12);
        zorStatistic::setTotalInputPageCount(10);
        zorStatistic::incrementOutputFileCount();
        zorStatistic::incrementOutputFileCount();
        // Sends the output to the temporary folder of the test, the same one that statFile()
        // searches.
        zorGlobalDSPool::getSingleton()->getIni()->setAttribute("OutputFilePath", dir, false);
    }
    void TearDown() override
    {
        // The handler is global; left installed, it would take the records of later tests that
        // expect a file.
        velmora_setStatisticsHandler(nullptr);
        zorStatistic::reInitialize();
        vmrTempDirTest::TearDown();
    }
    // Gives the path of an entry whose name starts with "stat_", or the empty string when there is
    // none. rfind with position 0 matches only at the start of the name.
    std::string statFile()
    {
        std::string found;
        if (DIR* d = opendir(dir)) {
            while (struct dirent* e = readdir(d))
                if (std::string(e->d_name).rfind("stat_", 0) == 0)
                    found = path(e->d_name);
            closedir(d);
        }
        return found;
    }
    // Writes one record with a made-up start time, so the elapsed time is exactly the given
    // seconds and does not depend on the clock.
    void write(time_t seconds)
    {
        zorStatistic record;
        record.setTimeStamp(1000000, 1000000 + seconds);
        record.setInputFileName("in.afp");
        record.setParmList("-ASCII");
        record.write();
    }
};
} // namespace

TEST_F(zorStatisticTest, HandlerGetsTheCountsAndNoFileIsWritten)
{
    velmora_setStatisticsHandler(keep);
    write(120);
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(10, received[0].inputPages);
    EXPECT_EQ(12, received[0].pages);
    EXPECT_EQ(3, received[0].documents);
    EXPECT_EQ(2, received[0].files);
    EXPECT_EQ(120, received[0].elapsedTime);
    EXPECT_EQ("in.afp", receivedNames[0]);
    EXPECT_EQ("", statFile());
}

TEST_F(zorStatisticTest, FileShowsInputPagesAndRatesPerMinute)
{
    write(120);
    std::string name = statFile();
    ASSERT_NE("", name);
    std::string text = vmrReadFile(name);
    // 3 documents in 2 minutes: 1.5 per minute, printed without decimals.
    EXPECT_THAT(text, HasSubstr("Document processed:          3 (2 Documents/min)\r\n\r\n"));
    // The pages read, not the pages written.
    EXPECT_THAT(text, HasSubstr("Total Input Pages processed: 10 (5 Pages/min)\r\n\r\n"));
    // 120 seconds are split into hours, minutes and seconds, each with two digits.
    EXPECT_THAT(text, HasSubstr("Elapsed time:                00:02:00\r\n\r\n"));
    EXPECT_THAT(text, HasSubstr("List of Parameters:          -ASCII\r\n\r\n"));
}

TEST_F(zorStatisticTest, RunUnderASecondHasNoRates)
{
    // With no elapsed time there is no span to divide by: the rates are shown as 0 while the
    // counts stay at 3 and 10.
    write(0);
    std::string text = vmrReadFile(statFile());
    EXPECT_THAT(text, HasSubstr("Document processed:          3 (0 Documents/min)\r\n\r\n"));
    EXPECT_THAT(text, HasSubstr("Total Input Pages processed: 10 (0 Pages/min)\r\n\r\n"));
}
