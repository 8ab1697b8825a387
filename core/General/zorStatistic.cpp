#include "zorStatistic.h"

int zorStatistic::iDocumentCounter = 0;
int zorStatistic::iTotalPageCount = 0;
int zorStatistic::iTotalInputPageCount = 0;
int zorStatistic::iOutputFileCount = 0;
int zorStatistic::iTotalOutputFileCount = 0;

zorStatistic::zorStatistic() : callback(false) { setProcessInfoType(PROCESS_INFO_STATISTIC); }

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
