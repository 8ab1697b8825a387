// The active environment group of a page-definition data map read into a
// writer-library group: the input is a stream of structured fields whose
// first is taken as the BAG; every field kept is then queried as the
// line-data formatters query it (fonts by local id, descriptors) and
// written to memory.
#include <memory>

#include "ActiveEnvironmentGroup.h"
#include "DataStream.h"
#include "PresentationText.h"
#include "ZorDLinkedList.h"
#include "vmrFuzz.h"
#include "zorAFPAEGParser.h"
#include "zorAFPTripletParser.h"
#include "zorBufferStream.h"
#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        log->setLogLevel("1,2,3,4");
        log->open("/dev/null");
        zorIOStream stream;
        stream.open(const_cast<unsigned char*>(data), (long)size);
        zorIOStream* shared = zorParser::pmIOStream;
        zorParser::pmIOStream = &stream;
        zorAFPAEGParser parser;
        zorAFPTripletParser triplets;
        std::unique_ptr<zor::afp::ActiveEnvironmentGroup> group;
        vmrFuzz::step([&] { group.reset(parser.parse(parser.getSFIBlock(), &triplets)); });
        zorParser::pmIOStream = shared;
        if (group != nullptr)
        {
            for (int id = 0; id < 256; ++id)
            {
                std::unique_ptr<zor::afp::_MappedResInfo> info(group->getNthMappedRes((unsigned char)id));
                if (info != nullptr)
                    (void)(vmrFuzz::readText(info->codedFontName) + vmrFuzz::readText(info->characterSetName) +
                           vmrFuzz::readText(info->codePageName));
            }
            zor::DataStream out(new zorBufferStream(64L));
            if (group->getPageDescriptor() != nullptr)
                group->getPageDescriptor()->write(&out, 1, nullptr);
            if (group->getPresentationTextDescriptor() != nullptr)
                group->getPresentationTextDescriptor()->write(&out, 1, nullptr);
            for (auto* n = group->getFieldList()->getFirst(); n != nullptr; n = n->getNextNode())
                if (auto* field = dynamic_cast<zor::afp::StructuredField*>(n->getInfo()->getWritable()))
                {
                    vmrFuzz::readText(field->getName());
                    if (field->getTripletList() != nullptr)
                        for (auto* t = field->getTripletList()->getFirst(); t != nullptr; t = t->getNextNode())
                            t->getInfo()->getWritable()->write(&out, 0, nullptr);
                }
        }
        log->close();
    });
    return 0;
}
