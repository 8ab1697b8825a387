// Mixed-mode data read from memory with a fixed page definition: two data
// maps (DM1 with a skip and space chain and a reused descriptor, DM2 with
// fixed text), so IDM fields in the data switch between them. The first
// byte picks the record format (low three bits, 1 to 6) and the
// carriage-control kind (next two bits), the second the record length and
// whether the data is EBCDIC with table reference characters; the rest is
// the spool.
#include <memory>
#include <vector>

#include "ResPageDefinition.h"
#include "vmrFuzzLineData.h"
#include "zorGlobalRes.h"
#include "zorMMDASADataParser.h"
#include "zorMMDMachineCodeDataParser.h"
#include "zorMMDSiemensMachineCodeDataParser.h"
#include "zorResPageDef.h"

namespace
{
using zor::afp::DataMap;
using zor::afp::LineDescriptor;

LineDescriptor* lnd(unsigned short flags, short baseline, unsigned short nextSpace, unsigned short nextSkip,
                    unsigned char channel, unsigned long start, unsigned short length, unsigned short nextReuse)
{
    LineDescriptor* d = new LineDescriptor();
    d->setFlags(flags);
    d->setBaselinePosition(baseline);
    d->setInlinePosition(20);
    d->setNextSpaceLND(nextSpace);
    d->setNextSkipLND(nextSkip);
    d->setChannelCode(channel);
    d->setDataStart(start);
    d->setDataLength(length);
    d->setNextReuseDataLND(nextReuse);
    return d;
}

void pageDefinition()
{
    DataMap* dm1 = new DataMap("DM1");
    dm1->addLineDescriptor(lnd(0x8000 | 0x2000 | 0x1000 | 0x0004, 40, 2, 2, 1, 0, 20, 0));
    dm1->addLineDescriptor(lnd(0x4000 | 0x1000 | 0x0200, 200, 3, 3, 2, 0, 5, 3));
    dm1->addLineDescriptor(lnd(0x1000 | 0x0004, 12, 1, 1, 3, 5, 300, 0));
    DataMap* dm2 = new DataMap("DM2");
    dm2->addLineDescriptor(lnd(0x1000 | 0x0100, 50, 1, 0, 1, 0, 8, 0));
    zor::afp::ResPageDefinition* def = new zor::afp::ResPageDefinition();
    def->addDataMap(dm1);
    def->addDataMap(dm2);
    zorResPageDef* res = new zorResPageDef();
    res->setResPageDefinition(def);
    zorGlobalDSPool::getSingleton()->getGlobalRes()->setResPageDef(res);
}

zorMMDDataParser* kind(int n)
{
    switch (n % 3) {
    case 0: return new zorMMDASADataParser();
    case 1: return new zorMMDMachineCodeDataParser();
    default: return new zorMMDSiemensMachineCodeDataParser();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<unsigned char> spool(data + 2, data + size);
    vmrFuzz::run([&] {
        vmrFuzz::setSpoolFileType("MD", data);
        pageDefinition();
        std::unique_ptr<zorMMDDataParser> parser(kind(data[0] >> 3));
        try {
            vmrFuzz::readSpool(*parser, spool);
        } catch (const char*) {
            // An IDM naming no data map of the definition ends the run with
            // this text, as the library's entry points report it.
        }
    });
    return 0;
}
