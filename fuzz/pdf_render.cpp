// The PDF page renderer: the bytes are opened as PDF input, at most two
// pages are parsed, and each is rendered by the engine's rasteriser into a
// page bitmap at a small resolution, whole and, when the parse found raster
// blocks, block by block. The input's length picks grey or colour, so the
// seeds stay plain PDF files.
#include <memory>

#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorPDFDocumentParser.h"
#include "zorPage.h"
#include "zorStream.h"
#include "zorXPDFSplashVisitor.h"

namespace
{
// Reads every byte of each image the renderer handed out.
unsigned readImages(zorLinkedList<zorGraphicObject>* list)
{
    unsigned sum = 0;
    for (zorNode<zorGraphicObject>* n = list != nullptr ? list->getFirst() : nullptr; n != nullptr;
         n = n->getNextNodePtr()) {
        auto* image = dynamic_cast<zorImageObject*>(n->getInfo());
        if (image == nullptr || image->getImageBuffer() == nullptr)
            continue;
        const unsigned char* bytes = image->getImageBuffer();
        for (unsigned long i = 0; i < image->getImageDataLength(); ++i)
            sum += bytes[i];
    }
    return sum;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input never reaches a parser: the kernel refuses it.
    if (size == 0)
        return 0;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size]);
    memcpy(bytes.get(), data, size);
    vmrFuzz::run(size, [&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setQuiet(true);
        ini->setOPFileCreationMode(zorIni::FCM_DOC);
        ini->setEndPageId(2);
        ini->setIPSPageResolution(72);
        // A page stops at limits below the defaults: the bombs among the
        // seeds reach them in a second.
        ini->setPDFInputPageOperations(50000);
        ini->setPDFInputPageSeconds(10);
        ini->setPageResolution(24);
        ini->setColor(size % 2 == 1);
        zorPDFDocumentParser parser;
        parser.setStreamType(zorStream::STREAM_BUFFER);
        parser.setParseBuffer(bytes.get(), static_cast<long>(size));
        std::unique_ptr<zorDocument> doc(parser.parseFirst(nullptr));
        if (!doc)
            return;
        zorXPDFSplashVisitor renderer;
        if (renderer.initializeDoc(doc.get()) != 0)
            return;
        zorPage* page = nullptr;
        for (long i = 0; (page = doc->getPage(i)) != nullptr; ++i) {
            renderer.initializePage(page);
            vmrFuzz::step([&] {
                std::unique_ptr<zorLinkedList<zorGraphicObject>> whole(renderer.processAndFetchPageAsImage(page, true));
                readImages(whole.get());
            });
            vmrFuzz::step([&] {
                std::unique_ptr<zorLinkedList<zorGraphicObject>> blocks(
                    renderer.processAndFetchRasterBlocksAsImage(page));
                readImages(blocks.get());
            });
        }
    });
    return 0;
}
