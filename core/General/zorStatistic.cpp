/*
 * Counts the documents, pages and files of a run in static members and turns them into a report.
 * The counters belong to the class, so every object reports the same totals, while the elapsed
 * time and the file names come from the base class. write() takes one of two ways: with callback
 * set it packs the totals into a record for the statistics handler, otherwise it opens a text
 * file, prints into it and closes it.
 */
#include "zorStatistic.h"

#include "velmoraFrame.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"

int zorStatistic::iDocumentCounter = 0;
int zorStatistic::iTotalPageCount = 0;
int zorStatistic::iTotalInputPageCount = 0;
int zorStatistic::iOutputFileCount = 0;
int zorStatistic::iTotalOutputFileCount = 0;

// With a statistics handler installed the record goes to it: the kernel need
// not look the handler up itself.
zorStatistic::zorStatistic() : callback(isStatisticsHandlerInstalled()) { setProcessInfoType(PROCESS_INFO_STATISTIC); }

void zorStatistic::setDocumentCounter(int n) { iDocumentCounter = n < 0 ? iDocumentCounter + 1 : n; }

void zorStatistic::setTotalPageCount(int n) { iTotalPageCount = n < 0 ? iTotalPageCount + 1 : n; }

void zorStatistic::incrementOutputFileCount()
{
    ++iOutputFileCount;
    ++iTotalOutputFileCount;
}

void zorStatistic::resetAll()
{
    iTotalPageCount = 0;
    iDocumentCounter = 0;
    iOutputFileCount = 0;
}

void zorStatistic::reInitialize()
{
    resetAll();
    iTotalInputPageCount = 0;
    iTotalOutputFileCount = 0;
}

void zorStatistic::write()
{
    if (callback) {
        // The record is a local of this block, so the pointer passed to the handler holds only
        // while the call runs.
        _vmr_Statistics record;
        record.inputPages = iTotalInputPageCount;
        record.pages = iTotalPageCount;
        record.documents = iDocumentCounter;
        record.files = iTotalOutputFileCount;
        record.elapsedTime = static_cast<time_t>(elapsed);
        record.parameters = getParmList();
        record.inputFileName = getInputFileName();
        record.outputFileName = getOutputFilename();
        invokeStatisticsHandlerCallback(&record);
        return;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    open("stat", ini->getOutputFilePath() != nullptr ? ini->getOutputFilePath() : "./");
    // Rates per minute; a run under a second has none.
    float factor = elapsed > 0 ? 60.0f / static_cast<float>(elapsed) : 0.0f;
    zorProcessInfo::write();
    if (getAdditionalProcessInfo() != nullptr)
        print("%s\r\n", getAdditionalProcessInfo());
    print("Document processed:          %i ", iDocumentCounter);
    // factor is 60 / elapsed: with 30 in elapsed it is 2, so 10 documents print as 20 per minute.
    print("(%.0f Documents/min)\r\n\r\n", static_cast<double>(iDocumentCounter * factor));
    // The pages read from the input, not the pages written.
    print("Total Input Pages processed: %i ", iTotalInputPageCount);
    print("(%.0f Pages/min)\r\n\r\n", static_cast<double>(iTotalInputPageCount * factor));
    closeRecordFile();
}
