// Line data read from memory into pages and documents. The first byte picks
// the record format (low three bits, 1 to 6) and the carriage-control kind
// (next three bits), the second the record length and whether the data is
// EBCDIC with table reference characters; the rest is the spool.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorCarriageControlKinds.h"
#include "zorDocument.h"
#include "zorIni.h"
#include "zorSpoolFileType.h"
#include "zorStream.h"

namespace
{
unsigned char hexId[] = {0xF1, 0xF2};

zorDataParser* kind(int n)
{
    switch (n % 6) {
    case 0: return new zorASADataParser();
    case 1: return new zorMachineCodeDataParser();
    case 2: return new zorSiemensMachineCodeDataParser();
    case 3: return new zorHexIDDataParser(hexId, 1 + (n / 6) % 2);
    case 4: return new zorS1PDataParser();
    default: return new zorSFDataParser();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<unsigned char> spool(data + 2, data + size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        zorSpoolFileType* sft = new zorSpoolFileType();
        sft->setName("LD");
        sft->setRecordFormat(static_cast<zorSpoolFileType::RecordFormat>(1 + (data[0] & 7) % 6));
        sft->setRecordLength(1 + (data[1] & 0x7F));
        const bool ebcdic = (data[1] & 0x80) != 0;
        sft->setCodePageFile(ebcdic ? "500" : "ASCII");
        sft->setTRC(ebcdic);
        ini->setSpoolFileType(sft);
        std::unique_ptr<zorDataParser> parser(kind(data[0] >> 3));
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(spool.data(), static_cast<long>(spool.size()));
        unsigned sum = 0;
        for (zorDocument* doc = parser->parseFirst(nullptr); doc != nullptr; doc = parser->parseNext(nullptr)) {
            sum += static_cast<unsigned>(doc->getPageCount());
            delete doc;
        }
        (void)sum;
    });
    return 0;
}
