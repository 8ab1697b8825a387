/*
 * Takes one finished image per page and adds it as a page to an image output, either by handing on
 * its encoded data or by running the bitmap through resize, scale, threshold and turn before
 * encoding. The image processor and its stream are shared state: opened at document start, or at
 * page start with single-page output, and closed in the matching end step. The expected order is
 * document start, then page start, image and page end for each page, then document end and
 * cleanup. Page extent and rotation settled at page start steer the later encoding, and page calls
 * before document start do nothing.
 */
#include "zorSimpleRasterVisitor.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "zorException.h"
#include "zorImageConversion.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLogStream.h"
#include "zorPage.h"
#include "zorRasterVisitor.h"
#include "zorUtils.h"

namespace {
// A single shared bit turns the timing lines on, because logs() tests for overlap with the log
// level, not for the whole mask.
const uint32_t LOG_TIMES = 0x800EFFF;

// Only differences between two readings mean anything. The steady clock never runs backwards, so a
// measured time cannot turn negative.
long long simpleNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// For example, 600 pels at 300 per inch give 600 * 25.4 / 300 = 50.8 mm. A zero or negative
// resolution divides by 1, which keeps the log line from dividing by zero.
double simpleMillimetres(long pels, int resolution) { return pels * 25.4 / (resolution > 0 ? resolution : 1); }

// The page bitmap under way and the image object's data it may wrap: the
// data stays the image's until the first new bitmap replaces it, when the
// image lets it go; every other bitmap is the visitor's.
class PageBitmap {
public:
    PageBitmap(zorImageObject* image, _zorImgDIB* wrapped) : image(image), dib(wrapped), wraps(true) {}
    ~PageBitmap() { drop(); }
    PageBitmap(const PageBitmap&) = delete;
    PageBitmap& operator=(const PageBitmap&) = delete;
    _zorImgDIB* get() const { return dib; }
    // A new bitmap (null keeps the current one).
    void replace(_zorImgDIB* next)
    {
        // A step that hands back the current bitmap must not reach drop(), which would delete the
        // bitmap about to be kept.
        if (next == nullptr || next == dib)
            return;
        drop();
        dib = next;
        // From here on the visitor owns the bitmap with its data, so the next drop() deletes it
        // whole and leaves the image alone.
        wraps = false;
    }

private:
    // Runs from the destructor as well as from replace(), so the image gives up its buffer even
    // when no step made a new bitmap. An image can therefore be encoded only once from that
    // buffer.
    void drop()
    {
        if (dib == nullptr)
            return;
        if (wraps) {
            // Must come before the delete below, so that the wrapper goes without the data it
            // shares with the image.
            dib->Buffer = nullptr; // the image's own data
            image->setImageBuffer(nullptr);
        }
        delete dib;
        dib = nullptr;
    }
    zorImageObject* image;
    _zorImgDIB* dib;
    bool wraps;
};

long widthOf(const _zorImgDIB* dib) { return dib->Header->biWidth; }
// A DIB stored top-down has a negative height: -3508 counts as 3508 rows here.
long heightOf(const _zorImgDIB* dib) { return dib->Header->biHeight < 0 ? -dib->Header->biHeight : dib->Header->biHeight; }
} // namespace

// A rotation of -1 marks that no page is under way; initializePage() sets the real value and
// finalizePage() puts -1 back.
zorSimpleRasterVisitor::zorSimpleRasterVisitor()
    : currentRotation(-1), initialized(false), imgProcessor(nullptr), outputStream(nullptr)
{
    setVisitorType("SimpleRaster");
}

zorSimpleRasterVisitor::~zorSimpleRasterVisitor()
{
    delete imgProcessor;
    delete outputStream;
}

// True implies that log is not null, so callers may use log directly after this test.
bool zorSimpleRasterVisitor::logs(uint32_t mask) const { return log != nullptr && (log->getLogLevel() & mask) != 0; }

// Serves the log lines of this class and does not steer the encoder. Types 2 to 4 give 1 and type
// 28 gives 8 whatever the colour setting, while an unlisted type gives 0.
int zorSimpleRasterVisitor::getOutputBPP(int encodeType, bool colour)
{
    switch (encodeType) {
    case 0: case 1: case 5: case 6: case 7: case 8: case 9: case 10: case 27: case 29:
        return colour ? 24 : 8;
    case 2: case 3: case 4:
        return 1;
    case 28:
        return 8;
    default:
        return 0;
    }
}

void zorSimpleRasterVisitor::createImgProcInstance(const char* name)
{
    // Kept for cleanup(), which needs the name to drop the page output of an aborted run. A null
    // name is held as an empty string, but passed on below as it came.
    outputName = name != nullptr ? name : "";
    zorRasterVisitor::openImageOutput(settings, documentName, documentFileNumber, name, &outputStream, &imgProcessor);
}

void zorSimpleRasterVisitor::saveImage() { zorRasterVisitor::closeImageOutput(this, &outputStream, &imgProcessor); }

// ================================================================ document and page

int zorSimpleRasterVisitor::initializeDoc(zorDocument* document)
{
    pageNoInDocument = 0;
    // Must run before the output is opened: it sets the document name, the file number and the
    // output file name used below.
    zorVisitor::initializeDoc(document);
    if (settings != nullptr && !settings->isSinglePageOutput())
        createImgProcInstance(getOutputFileName());
    // Borrowed, not copied: the base class owns the text and frees it.
    currentDocName = documentName;
    initialized = true;
    return 1;
}

void zorSimpleRasterVisitor::initializePage(zorPage* page)
{
    if (!initialized)
        return;
    // Both counters go up before the base call, which builds the page's file name from one of them
    // in single-page output. The first page of a document is thus number 1, not 0.
    ++currentPageNo;
    ++pageNoInDocument;
    resetPageOffset();
    zorVisitor::initializePage(page);
    if (settings != nullptr && settings->isSinglePageOutput()) {
        // Opened only after the base call, which has by then given the page its output file name
        // if it had none.
        createImgProcInstance(zorRasterVisitor::pageOutputName(settings, page).c_str());
    }
    // Starts from the extent the visitor already holds, so a page of another type than PAGE_IPS
    // begins with those values.
    int64_t width = pageWidth, height = pageHeight, resolution = pageResolution;
    if (page != nullptr && page->getType() == zorPage::PAGE_IPS)
        getPageGeometry(page, &width, &height, &resolution);
    zorRasterVisitor::settlePageExtent(page, &width, &height, &resolution);
    pageWidth = static_cast<long>(width);
    pageHeight = static_cast<long>(height);
    pageResolution = static_cast<long>(resolution);
    // Needs the settled width and height, so it must follow settlePageExtent().
    currentRotation = zorRasterVisitor::pageRotation(page, settings, width, height);
    if (logs(ZOR_LOG_WARNINGS))
        logContainerBegin(page);
}

void zorSimpleRasterVisitor::finalizePage()
{
    if (!initialized)
        return;
    // Output per document stays open here to take further pages; cleanup() closes it.
    if (settings != nullptr && settings->isSinglePageOutput())
        saveImage();
    currentRotation = -1;
}

void zorSimpleRasterVisitor::finalizeDoc()
{
    if (!initialized)
        return;
    zorVisitor::finalizeDoc();
    pageNoInDocument = 0;
}

void zorSimpleRasterVisitor::cleanup()
{
    // Missing settings count as output per document, as they do in finalizePage(). With
    // single-page output a normal run has nothing left to close, since finalizePage() closed each
    // page.
    if (settings == nullptr || !settings->isSinglePageOutput()) {
        if (isExceptionProcess())
            zorRasterVisitor::dropImageOutput(this, &outputStream, &imgProcessor);
        else
            saveImage();
    } else if (isExceptionProcess()) {
        // The page the failure interrupted was never finished.
        zorRasterVisitor::dropPageOutput(settings, outputName, &outputStream, &imgProcessor);
    }
    // Page and image calls are ignored from here until initializeDoc() runs again.
    initialized = false;
}

// ================================================================ page image

void zorSimpleRasterVisitor::writeImageObject(zorImageObject* image)
{
    if (!initialized || image == nullptr || settings == nullptr)
        return;
    // Asked before the buffer is checked, since a passable image goes out by its encoded data and
    // needs no DIB.
    if (image->isPassable(static_cast<unsigned>(settings->getOutputFormat()), settings->getFormatType(),
                          settings->isColor())) {
        passImageThrough(image);
        return;
    }
    if (image->getImageBuffer() == nullptr || image->getImageDataLength() < 1)
        throw new zorException(__FILE__, __LINE__, zorException::EMPTY_IMAGE_BUFFER, zorException::SEVERITY_ERROR,
                               true);
    if (image->getImageType() != ZORIMG_IMGTYPE_DIB) {
        if (logs(ZOR_LOG_WARNINGS))
            log->logInfo("\n-->\"%s\" Image type is not supported in Non Coded output",
                         zorImgUtils::getImageTypeName(static_cast<ZORIMG_IMGTYPE>(image->getImageType())));
        return;
    }
    encodePageImage(image);
}

void zorSimpleRasterVisitor::passImageThrough(zorImageObject* image)
{
    _zorImgInfo* info = image->getCompressedDataInfo();
    if (info == nullptr || imgProcessor == nullptr)
        return;
    const int resolution = settings->getPageResolution();
    // The encoded data is not touched, so a threshold asked for the page has no effect on an image
    // deeper than one bit; the log says so.
    if (zorPage* page = getCurrentPage())
        if (page->getThreshold() && info->BitsPerPixel > 1 && logs(ZOR_LOG_WARNINGS))
            log->logInfo("Image %s is passed through, Applying threshold is disabled",
                         image->getImgName() != nullptr ? image->getImgName() : "null");
    zorRasterVisitor::addEncodedImagePage(*imgProcessor, image, resolution);
    if (logs(ZOR_LOG_WARNINGS)) {
        log->logInfo("\n-->Image, ImgSize=(W:%d[%0.2fmm], H:%d[%0.2fmm]), Type=%s, BPP=%d, Resolution=%d",
                     static_cast<int>(info->Width), simpleMillimetres(static_cast<long>(info->Width), resolution),
                     static_cast<int>(info->Height), simpleMillimetres(static_cast<long>(info->Height), resolution),
                     zorImgUtils::getEncodeTypeName(settings->getFormatType()),
                     getOutputBPP(settings->getFormatType(), settings->isColor()), resolution);
        logContainerEnd(getCurrentPage());
    }
}

void zorSimpleRasterVisitor::encodePageImage(zorImageObject* image)
{
    // The result shares the image's data, which is why PageBitmap takes it as wrapped and not as
    // its own.
    _zorImgDIB* wrapped = zorImgDIBUtils::copyDIB(nullptr, image->getImageBuffer());
    if (wrapped == nullptr || wrapped->Header == nullptr)
        throw "Memory allocation error occurred while allocating memory for image buffer";
    PageBitmap bitmap(image, wrapped);
    const int resolution = settings->getPageResolution();
    const bool threshold = getCurrentPage() != nullptr && getCurrentPage()->getThreshold();
    _zorImgInfo* input = image->getIPImgInfo();
    // Fixed before any step changes the bitmap. It is the depth of the input image where that is
    // known, and later decides on the threshold and the colour space; inputRes only feeds log
    // lines.
    const int inputBPP = input != nullptr ? static_cast<int>(input->BitsPerPixel) : wrapped->Header->biBitCount;
    const int inputRes = input != nullptr ? static_cast<int>(input->XResolution) : resolution;
    long w = widthOf(wrapped), h = heightOf(wrapped);
    const char* name = image->getImgName() != nullptr ? image->getImgName() : "(NoName)";
    if (logs(ZOR_LOG_WARNINGS)) {
        char page[32];
        std::snprintf(page, sizeof page, "Page%d", currentPageNo);
        log->logInfo("\n==>Image=%s, ImgSize=(W:%d[%0.2fmm], H:%d[%0.2fmm]), Type=%s, BPP=%d, Resolution=%d", page,
                     static_cast<int>(w), simpleMillimetres(w, resolution), static_cast<int>(h), simpleMillimetres(h, resolution), "DIB",
                     static_cast<int>(wrapped->Header->biBitCount), inputRes);
    }
    const bool timed = logs(LOG_TIMES);
    // After a resize step: its log line (the OutputScale line puts two
    // spaces before the new size) and the bitmap's new size taken.
    auto resized = [&](const char* gap, int filter, long long start) {
        const _zorImgDIB* now = bitmap.get();
        if (timed)
            log->logInfo("\n-->ImageResized, ImageName=%s, OldImgSize=(W:%d[%0.2fmm], H:%d[%0.2fmm]),%s"
                         "NewImgSize=(W:%d[%0.2fmm], H:%d[%0.2fmm]), Type=%s, BPP=%d, Resolution=%d, "
                         "ResizeFilterName=%s, TimeTaken=%ld(ms)",
                         name, static_cast<int>(w), simpleMillimetres(w, resolution), static_cast<int>(h), simpleMillimetres(h, resolution), gap,
                         static_cast<int>(widthOf(now)), simpleMillimetres(widthOf(now), resolution), static_cast<int>(heightOf(now)),
                         simpleMillimetres(heightOf(now), resolution), "DIB", static_cast<int>(now->Header->biBitCount), inputRes,
                         zorImgUtils::getResizeFilterName(filter), static_cast<long>(simpleNowMs() - start));
        // Taken after the log line, which still needs the old size. The later steps work from w
        // and h, so each resize must end here.
        w = widthOf(now);
        h = heightOf(now);
    };
    try {
        // OutputSize in the image's own orientation.
        const _zorFloatSize size = settings->getOutputSize();
        if (size.width > 0 || size.height > 0) {
            // Turns the wanted size to suit the bitmap: a size of 2480 x 3508 becomes 3508 x 2480
            // for a bitmap wider than it is high.
            const _zorFloatSize target = getResizeInfo(static_cast<float>(w), static_cast<float>(h));
            const long nw = static_cast<long>(zorUtils::round(target.width));
            const long nh = static_cast<long>(zorUtils::round(target.height));
            // Shrinking needs both sides to get smaller: 4000 x 5000 to 2480 x 3508 takes the
            // shrink filter, but 2480 x 3508 to 2000 x 3508 takes the stretch filter because one
            // side stays. An unchanged size gives 0, which skips the resize.
            const int filter = nw == w && nh == h ? 0
                               : nw < w && nh < h ? settings->getShrinkResizeFilter()
                                                  : settings->getStretchResizeFilter();
            if (filter != 0 && imgProcessor != nullptr) {
                const long long start = timed ? simpleNowMs() : 0;
                char resizer[] = "ncoimage";
                // The old bitmap is the source, and is dropped only after resize() has returned. A
                // null result keeps it.
                bitmap.replace(imgProcessor->resize(resizer, bitmap.get(), static_cast<int>(nw),
                                                    static_cast<int>(nh), static_cast<ZORIMG_IPM>(filter)));
                resized(" ", filter, start);
            }
        }
        if (_ScaleSize* scale = settings->getOutputScale()) {
            const long long start = timed ? simpleNowMs() : 0;
            // Works on the bitmap as the output size left it, so the two settings add up. Null
            // means there is no new bitmap, and nothing is replaced or logged.
            if (_zorImgDIB* scaled = scalePageBitmap(bitmap.get(), scale)) {
                bitmap.replace(scaled);
                // This choice only names a filter in the log; the scaling is already done.
                resized("  ", scale->mode == _ScaleSize::MODE_GT ? settings->getShrinkResizeFilter()
                                                                : settings->getStretchResizeFilter(),
                        start);
            }
        }
        // A one-bit input has only two levels, so there is nothing to threshold.
        if (threshold && inputBPP > 1) {
            bitmap.replace(thresholdPageBitmap(bitmap.get()));
            w = widthOf(bitmap.get());
            h = heightOf(bitmap.get());
        }
        long outputWidth = w;
        if (currentRotation != 0 && currentRotation != 360 && imgProcessor != nullptr) {
            // A full turn of 360 is skipped like 0. The call gets the size before the turn, so w
            // and h are read again only afterwards.
            bitmap.replace(zorRasterVisitor::rotatePageBitmap(this, *imgProcessor, bitmap.get(), w, h));
            // A quarter turn makes the image's height the output's width.
            if (currentRotation == 90 || currentRotation == 270)
                outputWidth = h;
            w = widthOf(bitmap.get());
            h = heightOf(bitmap.get());
            if (timed)
                log->logInfo("\n-->ImageRotated, ImgSize=(W:%d[%0.2fmm], H:%d[%0.2fmm]), Type=%s, BPP=%d, Resolution=%d",
                             static_cast<int>(w), simpleMillimetres(w, resolution), static_cast<int>(h), simpleMillimetres(h, resolution), "DIB",
                             static_cast<int>(bitmap.get()->Header->biBitCount), inputRes);
        }
        if (imgProcessor == nullptr)
            return;
        zorImgProcessor& p = *imgProcessor;
        // Colour output wins over the rest, even for a one-bit input. Without colour, a threshold
        // or one-bit input gives 6, and an 8-bit input without threshold gives 0.
        p.setParameter(ZORIMG_PARAM_COLOR_SPACE, settings->isColor() ? 1 : threshold || inputBPP == 1 ? 6 : 0);
        p.setParameter(ZORIMG_PARAM_JPEG_QUALITY, settings->getJPEGQuality());
        p.setParameter(ZORIMG_PARAM_OUTPUT_WIDTH, static_cast<int>(outputWidth));
        p.setParameter(ZORIMG_PARAM_X_RESOLUTION, resolution);
        p.setParameter(ZORIMG_PARAM_Y_RESOLUTION, resolution);
        p.setParameter(ZORIMG_PARAM_PHOTOMETRIC, settings->isCustomer("MonoPDFRenderer") ? 0 : 1);
        if (settings->isBWSamplerDither())
            p.setParameter(ZORIMG_PARAM_DITHER_METHOD, settings->getDitherMethodId());
        p.setParameter(ZORIMG_PARAM_SWAP_RGB2BGR, 1);
        if (image->getFlip() != 0)
            p.setParameter(ZORIMG_PARAM_FLIP_IMAGE, image->getFlip());
        // The parameters are set before the page begins. Each such round adds one page to the open
        // output, so output per document grows by one page per image.
        p.pageInitialize(nullptr);
        p.encode(bitmap.get());
        p.pageFinalize();
    } catch (zorImgException* e) {
        // The image library throws its errors by pointer. If this call throws in turn, unwinding
        // still runs PageBitmap's destructor, which frees the bitmap.
        zorImageConversion::raiseImageError(e);
    }
    if (logs(ZOR_LOG_WARNINGS)) {
        // The size is the one after all steps, and the depth is that of the output format, not of
        // the bitmap.
        log->logInfo("\n-->Image, ImgSize=(W:%d[%0.2fmm], H:%d[%0.2fmm]), Type=%s, BPP=%d, Resolution=%d",
                     static_cast<int>(w), simpleMillimetres(w, resolution), static_cast<int>(h), simpleMillimetres(h, resolution),
                     zorImgUtils::getEncodeTypeName(settings->getFormatType()),
                     getOutputBPP(settings->getFormatType(), settings->isColor()), resolution);
        // Closes the log entry that initializePage() began, under the same log mask.
        logContainerEnd(getCurrentPage());
    }
}
