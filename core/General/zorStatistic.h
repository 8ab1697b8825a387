// zorStatistic: what a run did (documents, pages, input pages, output
// files). The counters are process-wide: the visitor base counts documents,
// pages and output files of the engines that write output of their own; the
// kernel counts input pages and resets the counters between inputs and runs.
#ifndef ZORSTATISTIC_H
#define ZORSTATISTIC_H

#include "zorProcessInfo.h"

class zorStatistic : public zorProcessInfo {
public:
    zorStatistic();
    ~zorStatistic() override = default;

    // A negative n adds one; otherwise the counter becomes n.
    static void setDocumentCounter(int n);
    static void setTotalPageCount(int n);
    static void setTotalInputPageCount(int n) { iTotalInputPageCount = n; }
    static void setOutputFileCount(int n) { iOutputFileCount = n; }
    static void setTotalOutputFileCount(int n) { iTotalOutputFileCount = n; }
    // One more output file of the current input and of the run.
    static void incrementOutputFileCount();
    static int getDocumentCounter() { return iDocumentCounter; }
    static int getTotalPageCount() { return iTotalPageCount; }
    static int getTotalInputPageCount() { return iTotalInputPageCount; }
    static int getOutputFileCount() { return iOutputFileCount; }
    static int getTotalOutputFileCount() { return iTotalOutputFileCount; }
    // Before each input: pages, documents and the input's files start again;
    // the input pages and the run's files go on.
    static void resetAll();
    // At the start of a run: every counter is 0.
    static void reInitialize();

    void invokeCallback(bool on) { callback = on; }
    bool isCallback() const { return callback; }

    // Reports the run: to the statistics callback when the callback flag is
    // set, else into stat_YYYYMMDD_HHMMSS.txt in OutputFilePath (error 102
    // when it cannot be created).
    void write();

private:
    static int iDocumentCounter;
    static int iTotalPageCount;
    static int iTotalInputPageCount;
    static int iOutputFileCount;
    static int iTotalOutputFileCount;

    bool callback;
};

#endif
