// Line data read from memory into pages and documents. The first byte picks
// the record format (low three bits, 1 to 6) and the carriage-control kind
// (the rest, n: kind n % 6, records without carriage control when n / 12 is
// 1, ASCII data declared UTF-8 when it is 2), the second the record length and whether the data is EBCDIC with
// table reference characters (when n / 12 is 2, declared by number: code
// page 870, or the ASCII-based 1252 when n / 6 is even); the rest is the spool.
#include <memory>
#include <vector>

#include "vmrFuzzLineData.h"
#include "zorCarriageControlKinds.h"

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
        vmrFuzz::setSpoolFileType("LD", data);
        zorSpoolFileType* sft = zorGlobalDSPool::getSingleton()->getIni()->getSpoolFileType();
        if ((data[0] >> 3) / 12 == 1)
            sft->setCC(false);
        // n / 12 == 2: ASCII data is declared UTF-8 (code page 1208).
        if ((data[0] >> 3) / 12 == 2 && (data[1] & 0x80) == 0)
            sft->setCodePageFile("1208");
        if ((data[0] >> 3) / 12 == 2 && (data[1] & 0x80) != 0)
            sft->setCodePageFile((data[0] >> 3) / 6 % 2 != 0 ? "870" : "1252");
        std::unique_ptr<zorDataParser> parser(kind(data[0] >> 3));
        vmrFuzz::readSpool(*parser, spool);
    });
    return 0;
}
