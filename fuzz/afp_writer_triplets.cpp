// The writer-library triplet converter over one field's data: the first
// byte chooses the field (its low bit also attaches the triplets to a line
// descriptor and asks it for colour and included resources), the rest is
// the field's data (at most 20 KiB, so that the converted triplets fit a
// line descriptor). Every triplet converted is written back to memory.
#include <memory>
#include <vector>

#include "DataStream.h"
#include "PageDefinitionFields.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"
#include "vmrFuzz.h"
#include "zorAFPTripletParser.h"
#include "zorBufferStream.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"

namespace
{
// Begin Data Map, Line Descriptor, Begin Active Environment Group, Page
// Descriptor: fields a page definition carries triplets in.
const unsigned int kFieldIds[] = {0xA8CA, 0xA6E7, 0xA8C9, 0xA6AF};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    vmrFuzz::run([&] {
        unsigned char choice = in.ConsumeIntegral<uint8_t>();
        std::vector<unsigned char> bytes = in.ConsumeRemainingBytes<unsigned char>();
        if (bytes.size() > 0x5000)
            bytes.resize(0x5000);

        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        log->setLogLevel("1,2,3,4");
        log->open("/dev/null");
        zorStructuredField field;
        field.setSFTypeID(kFieldIds[(choice >> 1) % 4]);
        unsigned char* copy = new unsigned char[bytes.empty() ? 1 : bytes.size()];
        if (!bytes.empty())
            memcpy(copy, bytes.data(), bytes.size());
        field.setSFData(copy, (unsigned short)bytes.size());

        zorAFPTripletParser parser;
        std::unique_ptr<zor::DLinkedList<zor::afp::Triplet>> list(parser.parse(&field));
        if (list == nullptr)
            return;
        std::unique_ptr<zor::afp::LineDescriptor> descriptor(new zor::afp::LineDescriptor());
        zor::DataStream out(new zorBufferStream(64L));
        for (zor::DNode<zor::afp::Triplet>* n = list->getFirst(); n != nullptr; n = n->getNextNode()) {
            zor::afp::Triplet* t = n->getInfo();
            t->evaluateLength();
            t->write(&out, 0, nullptr);
            if ((choice & 1) != 0)
                descriptor->addTriplet(t); // the descriptor holds it from here
            else
                delete t;
        }
        if ((choice & 1) != 0) {
            zor::Drawable::ColorSpace space;
            unsigned long value;
            descriptor->getColorInfo(&space, &value);
            const char* name = nullptr;
            short i, b;
            unsigned short orientation;
            unsigned char type;
            descriptor->getFirstResourceInfo(&name, &i, &b, &orientation, &type);
            while (name != nullptr) {
                vmrFuzz::readText(name);
                descriptor->getNextResourceInfo(&name, &i, &b, &orientation, &type);
            }
            descriptor->write(&out, 1, nullptr);
        }
        log->close();
    });
    return 0;
}
