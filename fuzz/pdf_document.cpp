// The PDF document parser over memory and over a file read in place: the
// engine opens the bytes, and at most three pages are drawn into pages of
// one-page documents at a low page resolution, with the settings of a plain
// run.
#include <memory>
#include <string>

#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorPDFDocumentParser.h"
#include "zorStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input never reaches a parser: the kernel refuses it.
    if (size == 0)
        return 0;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    memcpy(bytes.get(), data, size);
    const std::string file = vmrFuzz::writeFile("input.pdf", data, size);
    for (bool fromFile : {false, true}) {
        vmrFuzz::run([&] {
            zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
            ini->setQuiet(true);
            ini->setOPFileCreationMode(zorIni::FCM_DOC);
            ini->setImmediatePageWrite(true);
            ini->setEndPageId(3);
            ini->setIPSPageResolution(72);
            // A page stops at limits below the defaults: the bombs among the
            // seeds reach them in a second.
            ini->setPDFInputPageOperations(50000);
            ini->setPDFInputPageSeconds(10);
            zorPDFDocumentParser parser;
            if (fromFile) {
                parser.setStreamType(zorStream::STREAM_FILE);
                parser.setFileName(file.c_str());
            } else {
                parser.setStreamType(zorStream::STREAM_BUFFER);
                parser.setParseBuffer(bytes.get(), static_cast<long>(size));
            }
            std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
            for (int pulls = 0; doc && pulls < 4; ++pulls) {
                vmrFuzz::readText(doc->getProperty("Title"));
                doc.reset(parser.parseNext(nullptr));
            }
        });
    }
    return 0;
}
