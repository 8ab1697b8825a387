// The triplet decoder over one field's data, walked the way its callers walk
// it: the first byte chooses the walk and the field it stands in, the next
// four the masks or the context, the rest is the field's data. The group
// walks read a two-byte group length before every group, as the Map Coded
// Font, Map Data Resource and Map Page Overlay readers do. Every trace line
// is formatted into a log that goes nowhere.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorAFPParserRecords.h"
#include "zorIndexEntries.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorResGroupParser.h"
#include "zorSFIBlock.h"
#include "zorTripletParser.h"

namespace
{
// Fields whose identifier changes what a triplet means: any field, Begin
// Resource (X'21'), Begin Code Page and Begin Font (FOCA X'62', X'63').
const unsigned int kFieldIds[] = {0xA090, 0xA8CE, 0xA887, 0xA889};

unsigned char* newArray(const std::vector<unsigned char>& bytes)
{
    unsigned char* out = new unsigned char[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty())
        memcpy(out, bytes.data(), bytes.size());
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    vmrFuzz::run([&] {
        unsigned char choice = in.ConsumeIntegral<uint8_t>();
        uint32_t masks = in.ConsumeIntegral<uint32_t>();
        std::vector<unsigned char> bytes = in.ConsumeRemainingBytes<unsigned char>();
        if (bytes.size() > 0xFFFF)
            bytes.resize(0xFFFF);

        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        zorLogStream* log = pool->getLogStream();
        log->setLogLevel("1,2,3,4,5,6,7,8");
        log->open("/dev/null");
        pool->getResGroupParser()->setFoca((choice & 0x80) != 0);
        zorTripletParser* decoder = pool->getTripletParser();
        decoder->setLogLevel((choice & 0x40) != 0 ? 4 : 2);
        // The caller owns the elements the decoder fills.
        std::unique_ptr<zorIndexElement> index(decoder->createIndexElement());
        std::unique_ptr<zorAttributeElement> attribute(decoder->createAttributeElement());

        zorStructuredField field;
        field.setSFTypeID(kFieldIds[(choice >> 2) % 4]);
        field.setSFData(newArray(bytes), (unsigned short)bytes.size());
        switch (choice & 3)
        {
        case 0:
        {
            long mandatory = (long)(masks & 0x0F0F0F0F), optional = (long)masks;
            vmrFuzz::step([&] { decoder->parse(mandatory, optional, &field); });
            break;
        }
        default:
            while (field.getSFDataLength() > 0 && field.getAvailableBytes() >= 2)
            {
                long group = (long)field.getShort() - 2;
                zorMapCodedFont font;
                _zor_MDRRepeatingGroup record;
                vmrFuzz::step([&] {
                    if ((choice & 3) == 1)
                        decoder->MCF_Triplets(2, 0x101F9003, group, &field, &font);
                    else if ((choice & 3) == 2)
                        decoder->parseMDRRepeatingTriplets((unsigned short)group, &field, &record,
                                                           (unsigned char)(masks & 3));
                    else
                        decoder->repeatedTriplets(0x1002, (long)masks, (int)group, &field);
                });
            }
            break;
        }
        decoder->resetIndexElement();
        decoder->resetAttributeElement();
        log->close();
    });
    return 0;
}
