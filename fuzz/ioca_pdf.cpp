// One IOCA image segment drawn by the PDF engine on a page written to
// memory: whole, trimmed, replicated or tile by tile, colour bands as
// planes or RGB. The first byte chooses the mapping option (position,
// position and trim with a trim size, replicate and trim, scale to fill),
// CMYKTORGB, "ENC_FLATE" and whether the best-compression conversion runs.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorDocument.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorPDFVisitor.h"
#include "zorPtocaPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned int choice = data[0];
    std::vector<unsigned char> segment(data + 1, data + size);
    vmrFuzz::run([&] {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        ini->setMemoryOutputStream(true);
        ini->setPDFCompression(false);
        ini->setCMYKTORGB((choice & 0x04) != 0);
        ini->setAttribute("PKEY", (choice & 0x08) != 0 ? "ENC_FLATE" : "", false);
        ini->setImageProcessFlags(uint64_t{(choice & 0x10) != 0 ? 7u : 6u});
        static const unsigned char mappings[4] = {0x00, 0x10, 0x50, 0x60};
        zorPDFVisitor engine;
        zorDocument document("DOC", zorDocument::DOC_AFP);
        engine.initializeDoc(&document);
        zorPtocaPage page;
        page.setWidth(2040);
        page.setHeight(2640);
        page.setResolution(240);
        engine.initializePage(&page);
        engine.setCoordinateSystemAxisOrigin();
        zorImageObject image;
        image.setImageType(zorImageObject::IMG_IOCA);
        image.setImgName("FUZZ");
        image.setUniqueImgName("FUZZ");
        image.setImageBuffer(segment.empty() ? nullptr : segment.data(), segment.size());
        image.setUnitsPerInch(240);
        image.setXUnitsPerInch(240);
        image.setYUnitsPerInch(240);
        image.setXResol(2400);
        image.setYResol(2400);
        image.setFullImageSize(tagSIZE{600, 400});
        image.setMappingOption(mappings[choice & 0x03]);
        if ((choice & 0x03) == 1)
            image.setTrimSize(tagSIZE{40, 30});
        try {
            engine.writeImageObject(&image);
            engine.finalizePage();
            engine.finalizeDoc();
        } catch (...) {
            engine.cleanup();
            delete[] engine.getOutputBuffer();
            throw;
        }
        engine.cleanup();
        delete[] engine.getOutputBuffer();
    });
    return 0;
}
