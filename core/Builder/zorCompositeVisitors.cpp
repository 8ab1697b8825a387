#include "zorCompositeVisitors.h"

#include "zorException.h"
#include "zorGraphicObject.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorUtils.h"

namespace {
// Output format codes.
const uint64_t OUT_JPEG = 16, OUT_PDF = 32, OUT_PNG = 64, OUT_TIFF = 128, OUT_PDFA = 512, OUT_PDFUA = 4096;
// FormatType codes.
const int FT_G3_1D = 2, FT_G3_2D = 3, FT_G4 = 4, FT_TIFF_JPEG = 5, FT_TIFF_LZW = 6, FT_JPEG = 8, FT_PNG = 27;
} // namespace

// ---- Shared forwarding
zorCompositeVisitor::zorCompositeVisitor() : outputEngine(nullptr), rasterEngine(nullptr) {}

zorCompositeVisitor::~zorCompositeVisitor()
{
    delete outputEngine;
    delete rasterEngine;
}

void zorCompositeVisitor::setOutputEngine(zorVisitor* engine)
{
    if (engine != outputEngine)
        delete outputEngine;
    outputEngine = engine;
}

void zorCompositeVisitor::setRasterEngine(zorVisitor* engine)
{
    if (engine != rasterEngine)
        delete rasterEngine;
    rasterEngine = engine;
}

void zorCompositeVisitor::setTransparency(bool on) { both([&](zorVisitor* v) { v->setTransparency(on); }); }
void zorCompositeVisitor::setPageCount(int count) { both([&](zorVisitor* v) { v->setPageCount(count); }); }
void zorCompositeVisitor::setPageOffset(tagSIZE offset) { both([&](zorVisitor* v) { v->setPageOffset(offset); }); }
void zorCompositeVisitor::resetPageOffset() { both([](zorVisitor* v) { v->resetPageOffset(); }); }

void zorCompositeVisitor::setOutputFileName(const char* name)
{
    if (outputEngine != nullptr)
        outputEngine->setOutputFileName(name);
}

void zorCompositeVisitor::setOutputBuffer(const char* data, long length)
{
    both([&](zorVisitor* v) { v->setOutputBuffer(data, length); });
}

void zorCompositeVisitor::setOutputBuffer(const char* data) { both([&](zorVisitor* v) { v->setOutputBuffer(data); }); }

void zorCompositeVisitor::setOutputBufferLength(long length)
{
    both([&](zorVisitor* v) { v->setOutputBufferLength(length); });
}

void zorCompositeVisitor::setCurrentFontLocalMapId(int id)
{
    both([&](zorVisitor* v) { v->setCurrentFontLocalMapId(id); });
}

void zorCompositeVisitor::setCurrentException(zorException* e)
{
    // Each engine deletes the exception it held before: handing one object
    // to both would delete it twice. The output engine takes it.
    if (outputEngine != nullptr)
        outputEngine->setCurrentException(e);
    else if (rasterEngine != nullptr)
        rasterEngine->setCurrentException(e);
    else
        delete e;
}

void zorCompositeVisitor::setExceptionProcess(bool aborted)
{
    both([&](zorVisitor* v) { v->setExceptionProcess(aborted); });
}

bool zorCompositeVisitor::isTransparent() { return outputEngine != nullptr && outputEngine->isTransparent(); }
int zorCompositeVisitor::getPageCount() { return outputEngine != nullptr ? outputEngine->getPageCount() : 0; }
tagSIZE zorCompositeVisitor::getPageOffset() { return outputEngine != nullptr ? outputEngine->getPageOffset() : tagSIZE{0, 0}; }
char* zorCompositeVisitor::getVisitorType() { return outputEngine != nullptr ? outputEngine->getVisitorType() : nullptr; }
char* zorCompositeVisitor::getOutputFileName() { return outputEngine != nullptr ? outputEngine->getOutputFileName() : nullptr; }
char* zorCompositeVisitor::getOutputBuffer() { return outputEngine != nullptr ? outputEngine->getOutputBuffer() : nullptr; }
long zorCompositeVisitor::getOutputBufferLength() { return outputEngine != nullptr ? outputEngine->getOutputBufferLength() : 0; }
int zorCompositeVisitor::getCurrentPageNo() { return outputEngine != nullptr ? outputEngine->getCurrentPageNo() : 0; }
bool zorCompositeVisitor::isInitialized() { return outputEngine != nullptr && outputEngine->isInitialized(); }
bool zorCompositeVisitor::isProcessable(_zorImgInfo* info) { return outputEngine != nullptr && outputEngine->isProcessable(info); }

void zorCompositeVisitor::initialize()
{
    zorVisitor::initialize();
    both([](zorVisitor* v) { v->initialize(); });
}

int zorCompositeVisitor::initializeDoc(zorDocument* document)
{
    int result = outputEngine != nullptr ? outputEngine->initializeDoc(document) : -1;
    if (rasterEngine != nullptr)
        rasterEngine->initializeDoc(document);
    return result;
}

void zorCompositeVisitor::initializePage(zorPage* page)
{
    currentPage = page;
    both([&](zorVisitor* v) { v->initializePage(page); });
}

void zorCompositeVisitor::setCoordinateSystemAxisOrigin() { both([](zorVisitor* v) { v->setCoordinateSystemAxisOrigin(); }); }
void zorCompositeVisitor::writeIndex(zorDocument* d) { both([&](zorVisitor* v) { v->writeIndex(d); }); }
void zorCompositeVisitor::writeAttachments(zorDocument* d) { both([&](zorVisitor* v) { v->writeAttachments(d); }); }
void zorCompositeVisitor::cleanup() { rasterFirst([](zorVisitor* v) { v->cleanup(); }); }

void zorCompositeVisitor::writeImagesToOutput(zorLinkedList<zorGraphicObject>* images, bool fix)
{
    if (images != nullptr && outputEngine != nullptr) {
        for (zorNode<zorGraphicObject>* n = images->getFirst(); n != nullptr; n = images->getNext(n)) {
            zorGraphicObject* image = n->getInfo();
            if (image == nullptr)
                continue;
            if (fix)
                image->fixAbsPosition();
            image->write(outputEngine);
        }
    }
    delete images;
}

// ---- Coded composite: everything to the output engine, then the raster engine
#define CODED_BOTH(signature, call)                                                                \
    void zorCodedVisitor::signature { both([&](zorVisitor* v) { v->call; }); }
#define CODED_OUTPUT(signature, call)                                                              \
    void zorCodedVisitor::signature                                                                \
    {                                                                                              \
        if (outputEngine != nullptr)                                                               \
            outputEngine->call;                                                                    \
    }

CODED_BOTH(writePageUsedResource(zorRes* r), writePageUsedResource(r))
CODED_BOTH(writeWatermark(), writeWatermark())

int zorCodedVisitor::writeObjectReference(zorIncludedRes* placement, bool medium)
{
    int result = outputEngine != nullptr ? outputEngine->writeObjectReference(placement, medium) : 0;
    if (rasterEngine != nullptr)
        rasterEngine->writeObjectReference(placement, medium);
    return result;
}

int zorCodedVisitor::writeIndirectObjectReference(zorIncludedRes* placement)
{
    int result = outputEngine != nullptr ? outputEngine->writeIndirectObjectReference(placement) : 0;
    if (rasterEngine != nullptr)
        rasterEngine->writeIndirectObjectReference(placement);
    return result;
}

int zorCodedVisitor::writeIndirectObjectReference(zorMappedRes* mapped)
{
    int result = outputEngine != nullptr ? outputEngine->writeIndirectObjectReference(mapped) : 0;
    if (rasterEngine != nullptr)
        rasterEngine->writeIndirectObjectReference(mapped);
    return result;
}

CODED_BOTH(beginControlObject(zorBeginControlObject* o), beginControlObject(o))
CODED_BOTH(endControlObject(zorEndControlObject* o), endControlObject(o))
CODED_BOTH(writeLineListObject(zorLineListObject* o), writeLineListObject(o))
CODED_BOTH(writeCurveObject(zorCurveObject* o), writeCurveObject(o))
CODED_BOTH(addCurvePoint(float x, float y, bool c), addCurvePoint(x, y, c))
CODED_BOTH(beginGOCAObject(zorGOCAObject* o), beginGOCAObject(o))
CODED_BOTH(endGOCAObject(zorGOCAObject* o), endGOCAObject(o))
CODED_BOTH(beginAreaObject(zorAreaObject* o), beginAreaObject(o))
CODED_BOTH(endAreaObject(zorAreaObject* o), endAreaObject(o))
CODED_BOTH(writeTextObject(zorTextObject* o), writeTextObject(o))
CODED_BOTH(writeLineObject(zorLineObject* o), writeLineObject(o))
CODED_BOTH(writeImageObject(zorImageObject* o), writeImageObject(o))
CODED_BOTH(writeCellObject(zorCell* o), writeCellObject(o))
CODED_BOTH(writeAFPObject(zorAFPObject* o), writeAFPObject(o))
CODED_BOTH(writeBarcodeObject(zorBarcodeObject* o), writeBarcodeObject(o))
CODED_BOTH(writeBoxObject(zorBoxObject* o), writeBoxObject(o))
CODED_BOTH(writeFilletObject(zorFilletObject* o), writeFilletObject(o))
CODED_BOTH(writeFullArcObject(zorFullArcObject* o), writeFullArcObject(o))
CODED_BOTH(writeMarkerObject(zorMarkerObject* o), writeMarkerObject(o))
CODED_BOTH(writePartialArcObject(zorPartialArcObject* o), writePartialArcObject(o))
CODED_BOTH(writeNOP(zorNOP* n, bool c), writeNOP(n, c))
CODED_BOTH(writeTiffObject(zorTiffObject* o), writeTiffObject(o))
CODED_BOTH(writeIntContainerObject(zorContainerObject* o), writeIntContainerObject(o))
CODED_BOTH(writeExtContainerObject(zorContainerObject* o), writeExtContainerObject(o))
CODED_BOTH(writeAnnotationObject(zorAnnotationObject* o), writeAnnotationObject(o))

void zorCodedVisitor::finalizePage()
{
    zorLinkedList<zorGraphicObject>* blocks = nullptr;
    if (rasterEngine != nullptr) {
        rasterEngine->finalizePage();
        blocks = rasterEngine->processAndFetchRasterBlocksAsImage(currentPage);
    }
    // The raster blocks come after the rest of the page, before its end.
    writeImagesToOutput(blocks, false);
    if (outputEngine != nullptr)
        outputEngine->finalizePage();
}

void zorCodedVisitor::finalizeDoc() { rasterFirst([](zorVisitor* v) { v->finalizeDoc(); }); }

CODED_OUTPUT(tagBeginParagraph(), tagBeginParagraph())
CODED_OUTPUT(tagParagraphObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagParagraphObjects(t, o, n, i, c))
CODED_OUTPUT(tagEndParagraph(), tagEndParagraph())
CODED_OUTPUT(tagBeginTable(), tagBeginTable())
CODED_OUTPUT(tagEndTable(), tagEndTable())
CODED_OUTPUT(tagBeginTableHeader(), tagBeginTableHeader())
CODED_OUTPUT(tagEndTableHeader(), tagEndTableHeader())
CODED_OUTPUT(tagBeginTableBody(), tagBeginTableBody())
CODED_OUTPUT(tagEndTableBody(), tagEndTableBody())
CODED_OUTPUT(tagBeginTableFooter(), tagBeginTableFooter())
CODED_OUTPUT(tagEndTableFooter(), tagEndTableFooter())
CODED_OUTPUT(tagBeginTableRow(bool h), tagBeginTableRow(h))
CODED_OUTPUT(tagEndTableRow(bool h), tagEndTableRow(h))
CODED_OUTPUT(tagTableCellObjects(bool h, zorGraphicObject** o, int n, int* i, int c), tagTableCellObjects(h, o, n, i, c))
CODED_OUTPUT(tagBeginIllustration(), tagBeginIllustration())
CODED_OUTPUT(tagIllustrationObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagIllustrationObjects(t, o, n, i, c))
CODED_OUTPUT(tagEndIllustration(), tagEndIllustration())
CODED_OUTPUT(tagBeginList(), tagBeginList())
CODED_OUTPUT(tagBeginListItem(), tagBeginListItem())
CODED_OUTPUT(tagEndListItem(), tagEndListItem())
CODED_OUTPUT(tagListItemObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagListItemObjects(t, o, n, i, c))
CODED_OUTPUT(tagEndList(), tagEndList())
CODED_OUTPUT(writeBeginContentBlock(zorContentBlock* b), writeBeginContentBlock(b))
CODED_OUTPUT(writeEndContentBlock(), writeEndContentBlock())

#undef CODED_BOTH
#undef CODED_OUTPUT

// ---- Non-coded composite: drawing to the raster engine alone
#define RASTER_ONLY(signature, call)                                                               \
    void zorNonCodedVisitor::signature                                                             \
    {                                                                                              \
        if (rasterEngine != nullptr)                                                               \
            rasterEngine->call;                                                                    \
    }
#define RASTER_FIRST(signature, call)                                                              \
    void zorNonCodedVisitor::signature { rasterFirst([&](zorVisitor* v) { v->call; }); }

void zorNonCodedVisitor::setRasterEngine(zorVisitor* engine)
{
    zorCompositeVisitor::setRasterEngine(engine);
    if (rasterEngine != nullptr)
        rasterEngine->setOperationMode(OPMODE_RASTER);
}

RASTER_ONLY(writePageUsedResource(zorRes* r), writePageUsedResource(r))
RASTER_ONLY(writeWatermark(), writeWatermark())

int zorNonCodedVisitor::writeObjectReference(zorIncludedRes* placement, bool medium)
{
    return rasterEngine != nullptr ? rasterEngine->writeObjectReference(placement, medium) : 0;
}

int zorNonCodedVisitor::writeIndirectObjectReference(zorIncludedRes* placement)
{
    return rasterEngine != nullptr ? rasterEngine->writeIndirectObjectReference(placement) : 0;
}

int zorNonCodedVisitor::writeIndirectObjectReference(zorMappedRes* mapped)
{
    return rasterEngine != nullptr ? rasterEngine->writeIndirectObjectReference(mapped) : 0;
}

RASTER_ONLY(beginControlObject(zorBeginControlObject* o), beginControlObject(o))
RASTER_ONLY(endControlObject(zorEndControlObject* o), endControlObject(o))
RASTER_ONLY(writeLineListObject(zorLineListObject* o), writeLineListObject(o))
RASTER_ONLY(writeCurveObject(zorCurveObject* o), writeCurveObject(o))
RASTER_ONLY(addCurvePoint(float x, float y, bool c), addCurvePoint(x, y, c))
RASTER_ONLY(beginGOCAObject(zorGOCAObject* o), beginGOCAObject(o))
RASTER_ONLY(endGOCAObject(zorGOCAObject* o), endGOCAObject(o))
RASTER_ONLY(beginAreaObject(zorAreaObject* o), beginAreaObject(o))
RASTER_ONLY(endAreaObject(zorAreaObject* o), endAreaObject(o))
RASTER_ONLY(writeTextObject(zorTextObject* o), writeTextObject(o))
RASTER_ONLY(writeLineObject(zorLineObject* o), writeLineObject(o))
RASTER_ONLY(writeImageObject(zorImageObject* o), writeImageObject(o))
RASTER_ONLY(writeCellObject(zorCell* o), writeCellObject(o))
RASTER_ONLY(writeAFPObject(zorAFPObject* o), writeAFPObject(o))
RASTER_ONLY(writeBarcodeObject(zorBarcodeObject* o), writeBarcodeObject(o))
RASTER_ONLY(writeBoxObject(zorBoxObject* o), writeBoxObject(o))
RASTER_ONLY(writeFilletObject(zorFilletObject* o), writeFilletObject(o))
RASTER_ONLY(writeFullArcObject(zorFullArcObject* o), writeFullArcObject(o))
RASTER_ONLY(writeMarkerObject(zorMarkerObject* o), writeMarkerObject(o))
RASTER_ONLY(writePartialArcObject(zorPartialArcObject* o), writePartialArcObject(o))
RASTER_ONLY(writeNOP(zorNOP* n, bool c), writeNOP(n, c))
RASTER_ONLY(writeTiffObject(zorTiffObject* o), writeTiffObject(o))
RASTER_ONLY(writeContainerObject(zorContainerObject* o), writeContainerObject(o))
RASTER_ONLY(writeIntContainerObject(zorContainerObject* o), writeIntContainerObject(o))
RASTER_ONLY(writeExtContainerObject(zorContainerObject* o), writeExtContainerObject(o))
RASTER_ONLY(writeAnnotationObject(zorAnnotationObject* o), writeAnnotationObject(o))

void zorNonCodedVisitor::finalizePage()
{
    zorLinkedList<zorGraphicObject>* images = nullptr;
    if (rasterEngine != nullptr) {
        rasterEngine->finalizePage();
        images = rasterEngine->processAndFetchPageAsImage(currentPage, true);
    }
    if (outputEngine != nullptr)
        outputEngine->setCoordinateSystemAxisOrigin();
    writeImagesToOutput(images, true);
    if (outputEngine != nullptr)
        outputEngine->finalizePage();
    if (rasterEngine != nullptr)
        rasterEngine->setCoordinateSystemAxisOrigin();
}

void zorNonCodedVisitor::finalizeDoc() { both([](zorVisitor* v) { v->finalizeDoc(); }); }

RASTER_FIRST(tagBeginParagraph(), tagBeginParagraph())
RASTER_FIRST(tagParagraphObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagParagraphObjects(t, o, n, i, c))
RASTER_FIRST(tagEndParagraph(), tagEndParagraph())
RASTER_FIRST(tagBeginTable(), tagBeginTable())
RASTER_FIRST(tagEndTable(), tagEndTable())
RASTER_FIRST(tagBeginTableHeader(), tagBeginTableHeader())
RASTER_FIRST(tagEndTableHeader(), tagEndTableHeader())
RASTER_FIRST(tagBeginTableBody(), tagBeginTableBody())
RASTER_FIRST(tagEndTableBody(), tagEndTableBody())
RASTER_FIRST(tagBeginTableFooter(), tagBeginTableFooter())
RASTER_FIRST(tagEndTableFooter(), tagEndTableFooter())
RASTER_FIRST(tagBeginTableRow(bool h), tagBeginTableRow(h))
RASTER_FIRST(tagEndTableRow(bool h), tagEndTableRow(h))
RASTER_FIRST(tagTableCellObjects(bool h, zorGraphicObject** o, int n, int* i, int c), tagTableCellObjects(h, o, n, i, c))
RASTER_FIRST(tagBeginIllustration(), tagBeginIllustration())
RASTER_FIRST(tagIllustrationObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagIllustrationObjects(t, o, n, i, c))
RASTER_FIRST(tagEndIllustration(), tagEndIllustration())
RASTER_FIRST(tagBeginList(), tagBeginList())
RASTER_FIRST(tagBeginListItem(), tagBeginListItem())
RASTER_FIRST(tagEndListItem(), tagEndListItem())
RASTER_FIRST(tagListItemObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagListItemObjects(t, o, n, i, c))
RASTER_FIRST(tagEndList(), tagEndList())
RASTER_FIRST(writeBeginContentBlock(zorContentBlock* b), writeBeginContentBlock(b))
RASTER_FIRST(writeEndContentBlock(), writeEndContentBlock())

#undef RASTER_ONLY
#undef RASTER_FIRST

int zorNonCodedVisitor::snapResolution(int d)
{
    if (d <= 220)
        return 200;
    if (d <= 250)
        return 240;
    if (d <= 320)
        return 300;
    if (d <= 620)
        return 600;
    if (d <= 1220)
        return 1200;
    return d;
}

bool zorNonCodedVisitor::passThrough(zorImageObject* image, _zorImgInfo* info, long width, long resolution)
{
    if (image == nullptr || settings == nullptr)
        return false;
    uint64_t format = settings->getOutputFormat();
    bool pdf = format == OUT_PDF || format == OUT_PDFA || format == OUT_PDFUA;
    if (info == nullptr)
        return pdf;
    float inches = resolution != 0 ? static_cast<float>(width) / static_cast<float>(resolution) : 0.0f;
    int d = inches > 0 ? static_cast<int>(static_cast<float>(info->Width) / inches) : 0;
    d = snapResolution(d);
    info->XResolution = d;
    info->YResolution = d;
    if (!isImagePassable(info))
        return false;
    int type = settings->getFormatType();
    bool color = settings->isColor();
    bool gray = info->BitsPerPixel == 8;
    switch (format) {
    case OUT_TIFF: {
        bool rule = false;
        switch (info->Compression) {
        case ZORIMG_COMPRESSION_G3_1D:
            rule = type == FT_G3_1D;
            break;
        case ZORIMG_COMPRESSION_G3_2D:
            rule = type == FT_G3_2D;
            break;
        case ZORIMG_COMPRESSION_G4:
            rule = type == FT_G4;
            break;
        case ZORIMG_COMPRESSION_JPEG:
            rule = type == FT_TIFF_JPEG && (color || gray);
            break;
        case ZORIMG_COMPRESSION_LZW:
            rule = type == FT_TIFF_LZW && (color || gray);
            break;
        default:
            break;
        }
        if (!rule || d != settings->getPageResolution())
            return false;
        // The image becomes the page at the snapped resolution.
        if (image->getImageBuffer() != nullptr && image->getImageDataLength() != 0 &&
            image->getImageDataLength() >= sizeof(tagBITMAPINFOHEADER)) {
            auto* header = reinterpret_cast<tagBITMAPINFOHEADER*>(image->getImageBuffer());
            int32_t perMetre = static_cast<int32_t>(zorUtils::round(static_cast<float>(d) / 0.0254f));
            header->biXPelsPerMeter = perMetre;
            header->biYPelsPerMeter = perMetre;
        }
        image->setXUnitBase(0);
        image->setYUnitBase(0);
        image->setXUnit(static_cast<unsigned short>(d * 10));
        image->setYUnit(static_cast<unsigned short>(d * 10));
        image->setSizeType(2);
        image->setUnitBase(0);
        image->setXResol(static_cast<unsigned short>(d * 10));
        image->setYResol(static_cast<unsigned short>(d * 10));
        image->setUnitsPerInch(static_cast<unsigned short>(d));
        image->setXUnitsPerInch(static_cast<unsigned short>(d));
        image->setYUnitsPerInch(static_cast<unsigned short>(d));
        return true;
    }
    case OUT_JPEG:
        return info->Compression != ZORIMG_COMPRESSION_JPEG || (type == FT_JPEG && (color || gray));
    case OUT_PNG:
        return info->Compression != ZORIMG_COMPRESSION_PNG || (type == FT_PNG && (color || gray));
    default:
        return true;
    }
}
