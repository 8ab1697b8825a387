// zorIPSLPDPage: a page of line data (sub-type 2, media type 2).
#ifndef ZORIPSLPDPAGE_H
#define ZORIPSLPDPAGE_H

#include "zorIPSPage.h"

class zorIPSLPDPage : public zorIPSPage {
public:
    zorIPSLPDPage() : zorIPSPage(SUB_LINEDATA, MEDIA_LINEDATA), maxRecordLength(0) {}
    // Keeps the longest record length seen.
    void updateMaxRecordLength(int n)
    {
        if (n > maxRecordLength)
            maxRecordLength = n;
    }
    int getMaxRecordLength() const { return maxRecordLength; }

private:
    int maxRecordLength;
};

#endif
