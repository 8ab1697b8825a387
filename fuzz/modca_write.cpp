// Every document of a MO:DCA print file written through a visitor that
// draws every included resource in place, as the kernel writes them: the
// page walk and the resource expansion over crafted input (resources that
// include themselves, empty entries, gaps in the page ids).
#include "vmrFuzz.h"
#include "vmrRecordingVisitor.h"
#include "zorDocument.h"
#include "zorModcaParser.h"
#include "zorStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(const_cast<unsigned char*>(data), (long)size);
        vmrRecordingVisitor visitor(false);
        visitor.referenceAnswer = 2;
        for (zorDocument* doc = parser->parseFirst(nullptr); doc != nullptr; doc = parser->parseNext(nullptr)) {
            vmrFuzz::step([&] { doc->write(&visitor); });
            delete doc;
        }
    });
    return 0;
}
