/*
 * Sits between a document and two engines and decides, call by call, which engine hears what and
 * in which order. The calls go through a few small routing templates, which skip an engine that is
 * null and read the coded flag fixed at construction. A page starts with initializePage, which
 * stores the page. It ends with finalizePage, where the raster engine closes first, its result is
 * fetched as a list of images, and those are written into the output engine before that engine
 * closes its own page. A non-coded composite first tries to hand over a PDF page's own picture,
 * and has the page rendered as an image if that is refused.
 */
#include "zorCompositeVisitors.h"

#include <memory>
#include <new>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorGraphicObject.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorPDFPage.h"
#include "zorUtils.h"

namespace {
// Output format codes.
const uint64_t OUT_JPEG = 16, OUT_PDF = 32, OUT_PNG = 64, OUT_TIFF = 128, OUT_PDFA = 512, OUT_PDFUA = 4096;
// FormatType codes.
const int FT_G3_1D = 2, FT_G3_2D = 3, FT_G4 = 4, COMPOSITE_FT_TIFF_JPEG = 5, FT_TIFF_LZW = 6, COMPOSITE_FT_JPEG = 8, FT_PNG = 27;
} // namespace

// ---- Shared forwarding
zorCompositeVisitor::zorCompositeVisitor(bool isCoded) : outputEngine(nullptr), rasterEngine(nullptr), coded(isCoded) {}

// Both engines belong to the composite, so the two pointers must not name the same object: it
// would be deleted twice here. A null engine is harmless to delete.
zorCompositeVisitor::~zorCompositeVisitor()
{
    delete outputEngine;
    delete rasterEngine;
}

void zorCompositeVisitor::setOutputEngine(zorVisitor* engine)
{
    // Setting the engine already held must not delete it, or the pointer stored next would dangle.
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

// The raster engine is not told the file name: what it draws reaches the output as images at page
// end.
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
    // Unlike the exception object, this flag is a plain value with no owner, so both engines can
    // take it.
    both([&](zorVisitor* v) { v->setExceptionProcess(aborted); });
}

bool zorCompositeVisitor::isTransparent() { return outputEngine != nullptr && outputEngine->isTransparent(); }
int zorCompositeVisitor::getPageCount() { return outputEngine != nullptr ? outputEngine->getPageCount() : 0; }
tagSIZE zorCompositeVisitor::getPageOffset() { return outputEngine != nullptr ? outputEngine->getPageOffset() : tagSIZE{0, 0}; }
// This and the two getters after it return null without an output engine, so a caller must test
// the pointer before using it as a string.
char* zorCompositeVisitor::getVisitorType() { return outputEngine != nullptr ? outputEngine->getVisitorType() : nullptr; }
char* zorCompositeVisitor::getOutputFileName() { return outputEngine != nullptr ? outputEngine->getOutputFileName() : nullptr; }
char* zorCompositeVisitor::getOutputBuffer() { return outputEngine != nullptr ? outputEngine->getOutputBuffer() : nullptr; }
long zorCompositeVisitor::getOutputBufferLength() { return outputEngine != nullptr ? outputEngine->getOutputBufferLength() : 0; }
int zorCompositeVisitor::getCurrentPageNo() { return outputEngine != nullptr ? outputEngine->getCurrentPageNo() : 0; }
bool zorCompositeVisitor::isInitialized() { return outputEngine != nullptr && outputEngine->isInitialized(); }
bool zorCompositeVisitor::isProcessable(_zorImgInfo* info) { return outputEngine != nullptr && outputEngine->isProcessable(info); }

void zorCompositeVisitor::initialize()
{
    // The composite's own base state is set up before either engine is touched.
    zorVisitor::initialize();
    both([](zorVisitor* v) { v->initialize(); });
}

int zorCompositeVisitor::initializeDoc(zorDocument* document)
{
    // The raster engine is initialised even when the output engine reports a failure, and its own
    // result is dropped; the caller learns the output engine's result alone.
    int result = outputEngine != nullptr ? outputEngine->initializeDoc(document) : -1;
    if (rasterEngine != nullptr)
        rasterEngine->initializeDoc(document);
    return result;
}

void zorCompositeVisitor::initializePage(zorPage* page)
{
    // finalizePage passes this pointer to the raster engine later, so the page must stay alive
    // until then.
    currentPage = page;
    both([&](zorVisitor* v) { v->initializePage(page); });
}

void zorCompositeVisitor::setCoordinateSystemAxisOrigin() { both([](zorVisitor* v) { v->setCoordinateSystemAxisOrigin(); }); }
void zorCompositeVisitor::writeIndex(zorDocument* d) { both([&](zorVisitor* v) { v->writeIndex(d); }); }
void zorCompositeVisitor::writeAttachments(zorDocument* d) { both([&](zorVisitor* v) { v->writeAttachments(d); }); }
void zorCompositeVisitor::cleanup() { rasterFirst([](zorVisitor* v) { v->cleanup(); }); }

// Takes over the list whatever happens: it is freed even without an output engine, and a null list
// is a no-op. Whether the images go with it depends on how the list was built; the pass-through
// list is built so that its image survives.
void zorCompositeVisitor::writeImagesToOutput(zorLinkedList<zorGraphicObject>* images, bool fix)
{
    // The list goes also when the output engine throws.
    std::unique_ptr<zorLinkedList<zorGraphicObject>> owner(images);
    if (images != nullptr && outputEngine != nullptr) {
        for (zorNode<zorGraphicObject>* n = images->getFirst(); n != nullptr; n = images->getNext(n)) {
            zorGraphicObject* image = n->getInfo();
            if (image == nullptr)
                continue;
            // The position has to be settled before the write, which is what places the image in
            // the output.
            if (fix)
                image->fixAbsPosition();
            // The image gets the output engine itself, not this composite. Through the composite,
            // the raster engine would be sent its own result as new drawing.
            image->write(outputEngine);
        }
    }
}

// ---- Drawing, references, tags: routed by the composite's kind
#define DRAW(signature, call)                                                                      \
    void zorCompositeVisitor::signature { draw([&](zorVisitor* v) { v->call; }); }
// As in DRAW, the first argument becomes the method's header and the second the call made on each
// engine. Commas inside the parentheses of a parameter list do not split a macro argument, so long
// signatures work. The lambda captures by reference, which holds because it runs before the method
// returns.
#define TAG(signature, call)                                                                       \
    void zorCompositeVisitor::signature { tag([&](zorVisitor* v) { v->call; }); }

// Begin and end events take the same route, so an engine that saw a begin also sees its end,
// provided the engines are not exchanged in between.
DRAW(writePageUsedResource(zorRes* r), writePageUsedResource(r))
DRAW(writeWatermark(), writeWatermark())

int zorCompositeVisitor::writeObjectReference(zorIncludedRes* placement, bool medium)
{
    // In a coded composite, if the output engine answers 5 and the raster engine 9, the caller
    // gets 5; the raster call is still made for its effect on that engine.
    return reference([&](zorVisitor* v) { return v->writeObjectReference(placement, medium); });
}

int zorCompositeVisitor::writeIndirectObjectReference(zorIncludedRes* placement)
{
    return reference([&](zorVisitor* v) { return v->writeIndirectObjectReference(placement); });
}

int zorCompositeVisitor::writeIndirectObjectReference(zorMappedRes* mapped)
{
    return reference([&](zorVisitor* v) { return v->writeIndirectObjectReference(mapped); });
}

DRAW(beginControlObject(zorBeginControlObject* o), beginControlObject(o))
DRAW(endControlObject(zorEndControlObject* o), endControlObject(o))
DRAW(writeLineListObject(zorLineListObject* o), writeLineListObject(o))
DRAW(writeCurveObject(zorCurveObject* o), writeCurveObject(o))
DRAW(addCurvePoint(float x, float y, bool c), addCurvePoint(x, y, c))
DRAW(beginGOCAObject(zorGOCAObject* o), beginGOCAObject(o))
DRAW(endGOCAObject(zorGOCAObject* o), endGOCAObject(o))
DRAW(beginAreaObject(zorAreaObject* o), beginAreaObject(o))
DRAW(endAreaObject(zorAreaObject* o), endAreaObject(o))
DRAW(writeTextObject(zorTextObject* o), writeTextObject(o))
DRAW(writeLineObject(zorLineObject* o), writeLineObject(o))
DRAW(writeImageObject(zorImageObject* o), writeImageObject(o))
DRAW(writeCellObject(zorCell* o), writeCellObject(o))
DRAW(writeAFPObject(zorAFPObject* o), writeAFPObject(o))
DRAW(writeBarcodeObject(zorBarcodeObject* o), writeBarcodeObject(o))
DRAW(writeBoxObject(zorBoxObject* o), writeBoxObject(o))
DRAW(writeFilletObject(zorFilletObject* o), writeFilletObject(o))
DRAW(writeFullArcObject(zorFullArcObject* o), writeFullArcObject(o))
DRAW(writeMarkerObject(zorMarkerObject* o), writeMarkerObject(o))
DRAW(writePartialArcObject(zorPartialArcObject* o), writePartialArcObject(o))
DRAW(writeNOP(zorNOP* n, bool c), writeNOP(n, c))
DRAW(writeTiffObject(zorTiffObject* o), writeTiffObject(o))
DRAW(writeIntContainerObject(zorContainerObject* o), writeIntContainerObject(o))
DRAW(writeExtContainerObject(zorContainerObject* o), writeExtContainerObject(o))
DRAW(writeAnnotationObject(zorAnnotationObject* o), writeAnnotationObject(o))

void zorCodedVisitor::finalizePage()
{
    // Stays null without a raster engine, and writeImagesToOutput then does nothing.
    zorLinkedList<zorGraphicObject>* blocks = nullptr;
    if (rasterEngine != nullptr) {
        // The raster page is closed before its blocks are fetched, so the fetch sees the finished
        // page.
        rasterEngine->finalizePage();
        blocks = rasterEngine->processAndFetchRasterBlocksAsImage(currentPage);
    }
    // The raster blocks come after the rest of the page, before its end.
    writeImagesToOutput(blocks, false);
    if (outputEngine != nullptr)
        outputEngine->finalizePage();
}

void zorCompositeVisitor::finalizeDoc()
{
    // In the coded case the output engine's document is still open while the raster engine
    // finishes its own.
    if (coded)
        rasterFirst([](zorVisitor* v) { v->finalizeDoc(); });
    else
        both([](zorVisitor* v) { v->finalizeDoc(); });
}

void zorCompositeVisitor::writeContainerObject(zorContainerObject* o)
{
    // The base method runs on this composite rather than on each engine, so what it calls in turn
    // is routed to both. In the non-coded case the raster engine handles the container by itself
    // and the output engine hears nothing of it.
    if (coded)
        zorVisitor::writeContainerObject(o);
    else if (rasterEngine != nullptr)
        rasterEngine->writeContainerObject(o);
}

// In a non-coded composite both engines receive the same object and id arrays, raster engine
// first, so anything the first one changed in them would be seen by the second.
TAG(tagBeginParagraph(), tagBeginParagraph())
TAG(tagParagraphObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagParagraphObjects(t, o, n, i, c))
TAG(tagEndParagraph(), tagEndParagraph())
TAG(tagBeginTable(), tagBeginTable())
TAG(tagEndTable(), tagEndTable())
TAG(tagBeginTableHeader(), tagBeginTableHeader())
TAG(tagEndTableHeader(), tagEndTableHeader())
TAG(tagBeginTableBody(), tagBeginTableBody())
TAG(tagEndTableBody(), tagEndTableBody())
TAG(tagBeginTableFooter(), tagBeginTableFooter())
TAG(tagEndTableFooter(), tagEndTableFooter())
TAG(tagBeginTableRow(bool h), tagBeginTableRow(h))
TAG(tagEndTableRow(bool h), tagEndTableRow(h))
TAG(tagTableCellObjects(bool h, zorGraphicObject** o, int n, int* i, int c), tagTableCellObjects(h, o, n, i, c))
TAG(tagBeginIllustration(), tagBeginIllustration())
TAG(tagIllustrationObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagIllustrationObjects(t, o, n, i, c))
TAG(tagEndIllustration(), tagEndIllustration())
TAG(tagBeginList(), tagBeginList())
TAG(tagBeginListItem(), tagBeginListItem())
TAG(tagEndListItem(), tagEndListItem())
TAG(tagListItemObjects(const char* t, zorGraphicObject** o, int n, int* i, int c), tagListItemObjects(t, o, n, i, c))
TAG(tagEndList(), tagEndList())
TAG(writeBeginContentBlock(zorContentBlock* b), writeBeginContentBlock(b))
TAG(writeEndContentBlock(), writeEndContentBlock())

#undef DRAW
#undef TAG

// ---- Non-coded composite: the rendered page as one image
void zorNonCodedVisitor::setRasterEngine(zorVisitor* engine)
{
    // Must come first: until it returns, rasterEngine still names the old engine, and the mode
    // would be set on an object about to be deleted.
    zorCompositeVisitor::setRasterEngine(engine);
    if (rasterEngine != nullptr)
        rasterEngine->setOperationMode(OPMODE_RASTER);
}

void zorNonCodedVisitor::finalizePage()
{
    zorLinkedList<zorGraphicObject>* images = nullptr;
    if (rasterEngine != nullptr) {
        // The raster page is closed even if its drawing is then replaced by the page's own
        // picture.
        rasterEngine->finalizePage();
        // Tried before rendering, because a picture that passes spares the conversion of the whole
        // page. Null means refused, not failed.
        images = passThroughPageImage();
        if (images == nullptr)
            images = rasterEngine->processAndFetchPageAsImage(currentPage, true);
    }
    // The output engine's axis origin is set before the images are written, since they fix their
    // positions on the way (the true below).
    if (outputEngine != nullptr)
        outputEngine->setCoordinateSystemAxisOrigin();
    writeImagesToOutput(images, true);
    if (outputEngine != nullptr)
        outputEngine->finalizePage();
    // Done after the output engine has closed the page, so that the raster engine's setting is the
    // last one made here.
    if (rasterEngine != nullptr)
        rasterEngine->setCoordinateSystemAxisOrigin();
}

// Each test that fails returns null, which sends the page to normal rendering. Nothing here counts
// or measures pictures: that the page is one page-size picture has to follow from
// assertToBeRasterized() and getFirstImage().
zorLinkedList<zorGraphicObject>* zorNonCodedVisitor::passThroughPageImage()
{
    if (currentPage == nullptr || currentPage->getType() != zorPage::PAGE_IPS)
        return nullptr;
    auto* page = dynamic_cast<zorPDFPage*>(currentPage);
    if (page == nullptr || page->getSubType() != zorIPSPage::SUB_PDF || page->assertToBeRasterized())
        return nullptr;
    zorGraphicObject* first = page->getFirstImage();
    // This type check is what makes the static_cast below valid.
    if (first == nullptr || first->getType() != GOT_IMAGE)
        return nullptr;
    auto* image = static_cast<zorImageObject*>(first);
    if (!passThrough(image, image->getCompressedDataInfo(), static_cast<long>(page->getWidth()),
                     static_cast<long>(page->getResolution())))
        return nullptr;
    // The image stays the page's: the list only lends it to the output.
    auto* list = new (std::nothrow) zorLinkedList<zorGraphicObject>(false);
    // The nothrow allocation gives null instead of std::bad_alloc, and what is thrown is a plain
    // string, so a handler has to catch const char*.
    if (list == nullptr)
        throw "Unable to allocate list to hold pass through image";
    if (zorLogStream* l = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        l->logInfo("PDF page has only one image of page size, so using the image as page content and skipping PDF "
                   "page rasterization");
    list->add(image);
    return list;
}

// The limits are tested in rising order, so each range begins just above the one before: 203 gives
// 200, 221 gives 240 and 400 gives 600. Anything up to 220, 0 included, becomes 200, and a value
// above 1220 is returned unchanged.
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
    // Without settings there is no output format to judge by, so the page is rendered.
    if (image == nullptr || settings == nullptr)
        return false;
    uint64_t format = settings->getOutputFormat();
    bool pdf = format == OUT_PDF || format == OUT_PDFA || format == OUT_PDFUA;
    // With no compressed data info there is nothing to compare, and just the three PDF formats
    // accept the image.
    if (info == nullptr)
        return pdf;
    // The picture is taken to span the page's width. A page 2040 units wide at 240 per inch is 8.5
    // inches; a picture of 1728 pels gives 1728 / 8.5 = 203, which snaps to 200. A zero resolution
    // gives 0 inches, and the test below avoids the division.
    float inches = resolution != 0 ? static_cast<float>(width) / static_cast<float>(resolution) : 0.0f;
    int d = inches > 0 ? static_cast<int>(static_cast<float>(info->Width) / inches) : 0;
    d = snapResolution(d);
    // Stored before the decision, so isImagePassable gets info with the snapped value, and the
    // value remains there even if the image is refused. The height plays no part: both axes take
    // the resolution found from the width.
    info->XResolution = d;
    info->YResolution = d;
    if (!isImagePassable(info))
        return false;
    int type = settings->getFormatType();
    bool color = settings->isColor();
    // Eight bits a pel counts as grey, which lets such a picture through the rules below even when
    // the settings do not ask for colour.
    bool gray = info->BitsPerPixel == 8;
    switch (format) {
    // TIFF is the strictest case: the picture's compression must be the very one the format type
    // asks for, and its snapped resolution must equal the page's. A G4 picture at 200 passes for
    // FT_G4 at page resolution 200, but is rendered for a page at 300.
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
            rule = type == COMPOSITE_FT_TIFF_JPEG && (color || gray);
            break;
        case ZORIMG_COMPRESSION_LZW:
            rule = type == FT_TIFF_LZW && (color || gray);
            break;
        // Any other compression leaves rule false, so the picture is refused.
        default:
            break;
        }
        if (!rule || d != settings->getPageResolution())
            return false;
        // The image becomes the page at the snapped resolution.
        if (image->getImageBuffer() != nullptr && image->getImageDataLength() != 0 &&
            image->getImageDataLength() >= sizeof(tagBITMAPINFOHEADER)) {
            // The buffer is taken to begin with a bitmap header; the length test above keeps both
            // writes inside it.
            auto* header = reinterpret_cast<tagBITMAPINFOHEADER*>(image->getImageBuffer());
            // Bitmap headers count pels per metre and an inch is 0.0254 m: 200 per inch becomes
            // 7874, and 300 becomes 11811.
            int32_t perMetre = static_cast<int32_t>(zorUtils::round(static_cast<float>(d) / 0.0254f));
            header->biXPelsPerMeter = perMetre;
            header->biYPelsPerMeter = perMetre;
        }
        image->setXUnitBase(0);
        image->setYUnitBase(0);
        // The unit and resolution setters take ten times d, the units-per-inch setters d itself:
        // 2000 and 200 for a 200 picture. They describe one resolution and must change together.
        // Ten times d fits an unsigned short up to d = 6553.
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
        // The format type and colour are checked just for a picture that is JPEG already; one with
        // another compression passes. PNG below follows the same pattern with its own codes.
        return info->Compression != ZORIMG_COMPRESSION_JPEG || (type == COMPOSITE_FT_JPEG && (color || gray));
    case OUT_PNG:
        return info->Compression != ZORIMG_COMPRESSION_PNG || (type == FT_PNG && (color || gray));
    // The PDF formats end up here: once isImagePassable has agreed, neither compression nor
    // resolution is tested further.
    default:
        return true;
    }
}
