// The MO:DCA document parser pulled to the end over a memory buffer, page
// by page, as the kernel pulls it.
#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorModcaParser.h"
#include "zorStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(const_cast<unsigned char*>(data), (long)size);
        for (zorDocument* doc = parser->parseFirst(nullptr); doc != nullptr; doc = parser->parseNext(nullptr))
            delete doc;
    });
    return 0;
}
