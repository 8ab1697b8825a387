// Mixed-mode data read from memory with a fixed page definition: two data
// maps (DM1 with a skip and space chain and a reused descriptor, DM2 with
// fixed text), so IDM fields in the data switch between them, and
// conditional processing: fields of DM1 and DM2 compared with controls that
// invoke data maps and step medium maps at each timing. The first
// byte picks the record format (low three bits, 1 to 6) and the
// carriage-control kind (next four bits), the high bit writes the log
// (to /dev/null), the second the record length and
// whether the data is EBCDIC with table reference characters; the rest is
// the spool.
#include <cstring>
#include <memory>
#include <vector>

#include "ResPageDefinition.h"
#include "vmrFuzzLineData.h"
#include "zorGlobalRes.h"
#include "zorLogStream.h"
#include "zorMMDASADataParser.h"
#include "zorMMDMachineCodeDataParser.h"
#include "zorMMDSiemensMachineCodeDataParser.h"
#include "zorResPageDef.h"

namespace
{
using zor::afp::CCPRepeatingGroup;
using zor::afp::ConditionalProcessingControl;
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

// A descriptor that only names the field a control compares.
LineDescriptor* condition(unsigned long start, unsigned short length, unsigned short id, unsigned short nextCCP)
{
    LineDescriptor* d = lnd(LineDescriptor::CONDITIONAL_PROCESSING, 0, 0, 0, 0, start, length, 0);
    d->setCCPId(id);
    d->setNextCCPLND(nextCCP);
    return d;
}

ConditionalProcessingControl* control(unsigned short id, CCPRepeatingGroup::Comparison comparison, const char* string,
                                      CCPRepeatingGroup::TimingOfAction timing,
                                      CCPRepeatingGroup::MediumMapAction mediumAction, const char* mediumMap,
                                      CCPRepeatingGroup::DataMapAction dataAction, const char* dataMap)
{
    ConditionalProcessingControl* ccp = new ConditionalProcessingControl(id);
    ccp->setComparisonStringLength(static_cast<unsigned short>(std::strlen(string)));
    CCPRepeatingGroup* group = new CCPRepeatingGroup();
    group->setComparison(comparison);
    group->setComparisonString(string);
    group->setTimingOfAction(timing);
    group->setMediumMapAction(mediumAction);
    group->setMediumMapName(mediumMap);
    group->setDataMapAction(dataAction);
    group->setDataMapName(dataMap);
    ccp->addRepeatingGroup(group);
    return ccp;
}

void pageDefinition()
{
    // DM1's first descriptor asks LND 4, then 5 and 6, whose control the
    // definition lacks and whose chain comes back to 4; DM2's asks LND 2,
    // then 3, whose chain names a descriptor DM2 lacks.
    DataMap* dm1 = new DataMap("DM1");
    LineDescriptor* first = lnd(0x8000 | 0x2000 | 0x1000 | 0x0004, 40, 2, 2, 1, 0, 20, 0);
    first->setNextCCPLND(4);
    dm1->addLineDescriptor(first);
    dm1->addLineDescriptor(lnd(0x4000 | 0x1000 | 0x0200, 200, 3, 3, 2, 0, 5, 3));
    dm1->addLineDescriptor(lnd(0x1000 | 0x0004, 12, 1, 1, 3, 5, 300, 0));
    dm1->addLineDescriptor(condition(0, 2, 1, 5));
    dm1->addLineDescriptor(condition(2, 3, 2, 6));
    dm1->addLineDescriptor(condition(0, 1, 9, 4));
    DataMap* dm2 = new DataMap("DM2");
    LineDescriptor* fixed = lnd(0x1000 | 0x0100, 50, 1, 0, 1, 0, 8, 0);
    fixed->setNextCCPLND(2);
    dm2->addLineDescriptor(fixed);
    dm2->addLineDescriptor(condition(1, 1, 3, 3));
    dm2->addLineDescriptor(condition(0, 1, 4, 7));
    zor::afp::ResPageDefinition* def = new zor::afp::ResPageDefinition();
    def->addDataMap(dm1);
    def->addDataMap(dm2);
    def->addConditionalProcessingControl(control(1, CCPRepeatingGroup::EQ, "AB", CCPRepeatingGroup::AIBPCL,
                                                 CCPRepeatingGroup::MM_IGN, nullptr, CCPRepeatingGroup::IDM, "DM2"));
    def->addConditionalProcessingControl(control(2, CCPRepeatingGroup::GT, "M", CCPRepeatingGroup::AIAPCL,
                                                 CCPRepeatingGroup::INM, nullptr, CCPRepeatingGroup::IND, nullptr));
    def->addConditionalProcessingControl(control(3, CCPRepeatingGroup::NC, "A", CCPRepeatingGroup::ABPCSP,
                                                 CCPRepeatingGroup::IMM, "MM1", CCPRepeatingGroup::IDM, "DM1"));
    def->addConditionalProcessingControl(control(4, CCPRepeatingGroup::LE, "Z", CCPRepeatingGroup::AAPCSP,
                                                 CCPRepeatingGroup::CCM, nullptr, CCPRepeatingGroup::CCD, nullptr));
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
        if ((data[0] & 0x80) != 0) {
            zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
            log->setLogLevel("1");
            log->open("/dev/null");
        }
        std::unique_ptr<zorMMDDataParser> parser(kind((data[0] >> 3) & 0x0F));
        try {
            vmrFuzz::readSpool(*parser, spool);
        } catch (const char*) {
            // An IDM naming no data map of the definition ends the run with
            // this text, as the library's entry points report it.
        }
    });
    return 0;
}
