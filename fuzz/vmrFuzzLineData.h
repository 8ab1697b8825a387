#ifndef VMRFUZZLINEDATA_H
#define VMRFUZZLINEDATA_H

// What the line-data harnesses share: the spool file type taken from the
// first two input bytes, and the documents a data parser reads from the
// spool in memory.

#include <cstdint>
#include <vector>

#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorIni.h"
#include "zorSpoolFileType.h"
#include "zorStream.h"

namespace vmrFuzz
{
// The option model's spool file type, named name: the first byte gives the
// record format (low three bits, 1 to 6), the second the record length and
// whether the data is EBCDIC with table reference characters.
inline void setSpoolFileType(const char* name, const uint8_t* data)
{
    zorSpoolFileType* sft = new zorSpoolFileType();
    sft->setName(name);
    sft->setRecordFormat(static_cast<zorSpoolFileType::RecordFormat>(1 + (data[0] & 7) % 6));
    sft->setRecordLength(1 + (data[1] & 0x7F));
    const bool ebcdic = (data[1] & 0x80) != 0;
    sft->setCodePageFile(ebcdic ? "500" : "ASCII");
    sft->setTRC(ebcdic);
    zorGlobalDSPool::getSingleton()->getIni()->setSpoolFileType(sft);
}

// Every document the parser reads from the spool, each asked for its
// pages and deleted.
template <class Parser> void readSpool(Parser& parser, std::vector<unsigned char>& spool)
{
    parser.setStreamType(zorStream::STREAM_BUFFER);
    parser.setParseBuffer(spool.data(), static_cast<long>(spool.size()));
    unsigned sum = 0;
    for (zorDocument* doc = parser.parseFirst(nullptr); doc != nullptr; doc = parser.parseNext(nullptr)) {
        sum += static_cast<unsigned>(doc->getPageCount());
        delete doc;
    }
    (void)sum;
}
} // namespace vmrFuzz

#endif
