#ifndef VMRFUZZFIELDS_H
#define VMRFUZZFIELDS_H

// The field reader's harnesses: every field read is used as the parsers use
// it (fixed parameters through the cursor, then the triplets cut one by one
// and read through their own cursor), and the input must end, with the
// recovery always moving forward.

#include <cstdlib>

#include "vmrCallersRead.h"
#include "vmrFuzz.h"
#include "zorIOStream.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"

namespace vmrFuzz
{
inline void useTriplets(zorStructuredField* sf)
{
    step([&] {
        while (zorTriplet* t = sf->getTriplet())
        {
            (void)t->isValidTriplet();
            step([&] {
                if (t->getAvailableBytes() >= 2)
                    (void)t->getShort();
                while (t->getAvailableBytes() > 0)
                    (void)t->getByte();
                // One read too many: error 43, a fault of the triplet.
                (void)t->getByte();
            });
        }
    });
}

inline void useField(zorStructuredField* sf)
{
    (void)sf->isValidSFType();
    if (sf->getExtLength() > 0 && sf->getExtensionData() == nullptr)
        abort();
    if (sf->getSFDataLength() == 0)
        return;
    // Triplets from the start, and behind a fixed part of 8 bytes (a name,
    // as many begin fields carry).
    useTriplets(sf);
    sf->setSFDataIndex(0);
    step([&] {
        char name[9] = {0};
        sf->getChars(name, 8);
        useTriplets(sf);
    });
    sf->setSFDataIndex(0);
    step([&] {
        (void)sf->getByte();
        (void)sf->getShort();
        (void)sf->getSignedShort();
        (void)sf->getInt();
        delete[] sf->getBytes((int)sf->getAvailableBytes());
    });
}

// Reads the whole input as callers do; a reader that does not end within a
// read per input byte, or a recovery that does not move on, is a finding.
inline void readToTheEnd(zorIOStream& reader, size_t size)
{
    vmrCallersRead got = vmrReadAsCallersDo(reader, 2 * (long)size + 16, useField);
    if (got.cutShort || !got.advanced)
        abort();
}
}

#endif
