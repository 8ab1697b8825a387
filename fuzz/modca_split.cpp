// The MO:DCA document parser in its document-cutting modes: by page group
// (indexed documents) and by a script's answer after every page. The first
// byte picks the mode and the script's answers; the rest is the print file.
#include <vector>

#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorIni.h"
#include "zorModcaParser.h"
#include "zorSFMethodsFactory.h"
#include "zorStream.h"

namespace {
class AnsweringScript : public zorSFMethodsFactory {
public:
    explicit AnsweringScript(unsigned char seed) : seed(seed) {}

protected:
    // Answers cycle through the bits of the seed, three at a time.
    int runVelmora() override { return (seed >> ((calls++ % 3) * 3)) & 7; }

private:
    unsigned char seed;
    unsigned int calls = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    unsigned char control = data[0];
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setOPFileCreationMode((control & 1) != 0 ? zorIni::FCM_DOC_INDEX : zorIni::FCM_DOC_COLD);
        ini->setAutoSplit((control & 2) != 0);
        if ((control & 4) != 0)
            ini->setEndDocumentID(2);
        if ((control & 8) != 0)
            ini->setStartDocumentID(2);
        AnsweringScript script((unsigned char)(control >> 4));
        zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
        parser->setSFMethodsFactory(&script);
        parser->setStreamType(zorStream::STREAM_BUFFER);
        parser->setParseBuffer(const_cast<unsigned char*>(data + 1), (long)size - 1);
        vmrFuzz::step([&] {
            for (zorDocument* doc = parser->parseFirst(nullptr); doc != nullptr; doc = parser->parseNext(nullptr))
                delete doc;
        });
        parser->setSFMethodsFactory(nullptr);
    });
    return 0;
}
