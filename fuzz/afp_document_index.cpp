// The document index parser over a memory buffer.
#include "vmrFuzz.h"
#include "zorAFPDocumentIndexParser.h"
#include "zorIOStream.h"
#include "zorParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vmrFuzz::run([&] {
        zorGlobalDSPool::getSingleton()->getDocumentIndexParser()->parse(const_cast<unsigned char*>(data),
                                                                         (unsigned long)size);
    });
    // Without a document parser the index parser made the shared stream.
    delete zorParser::pmIOStream;
    zorParser::pmIOStream = nullptr;
    return 0;
}
