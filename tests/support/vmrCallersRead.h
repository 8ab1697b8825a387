#ifndef VMRCALLERSREAD_H
#define VMRCALLERSREAD_H

// Reads a structured-field reader to its end the way the AFP parsers' wrapper
// does: warning 60 reads on, warning 62 recovers with skipToNextSFIBlock
// unless no byte is left, and every other exception ends the input. Used by
// the reader's tests and by its fuzz harnesses, without GoogleTest.

#include <string>
#include <vector>

#include "zorException.h"
#include "zorIOStream.h"
#include "zorSFIBlock.h"

struct vmrCallersRead
{
    // The message numbers met, in order ("W062", "E041", "I199", ...).
    std::vector<std::string> messages;
    long fields = 0;
    // False when a W062 was raised at or before the stream position of the
    // previous one: a recovery that did not move the input forward.
    bool advanced = true;
    // True when the reads ran out before the input ended.
    bool cutShort = false;
};

// onField is called with every field read; maxReads bounds the reads, so a
// reader that never ends shows as cutShort instead of hanging.
template <class OnField> vmrCallersRead vmrReadAsCallersDo(zorIOStream& reader, long maxReads, OnField onField)
{
    vmrCallersRead out;
    long lastW062 = -1;
    for (long reads = 0; reads < maxReads; reads++)
    {
        zorException* e = nullptr;
        try
        {
            zorStructuredField* sf = reader.getSFIBlock();
            out.fields++;
            onField(sf);
            continue;
        }
        catch (zorException* caught)
        {
            e = caught;
        }
        const char* text = e->getExcMsg();
        out.messages.push_back(std::string(text != nullptr ? text : "?").substr(0, 4));
        bool w060 = e->getExceptionType() == zorException::TYPE_WARNING && e->getErrorCode() == 60;
        bool w062 = e->getExceptionType() == zorException::TYPE_WARNING && e->getErrorCode() == 62;
        delete e;
        if (w060)
            continue;
        if (!w062 || reader.getAvailableBytes() == 0)
            return out;
        long at = reader.getOffset();
        if (at <= lastW062)
            out.advanced = false;
        lastW062 = at;
        try
        {
            reader.skipToNextSFIBlock();
        }
        catch (zorException* lost)
        {
            const char* lostText = lost->getExcMsg();
            out.messages.push_back(std::string(lostText != nullptr ? lostText : "?").substr(0, 4));
            delete lost;
            return out;
        }
    }
    out.cutShort = true;
    return out;
}

#endif
