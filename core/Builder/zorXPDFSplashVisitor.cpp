/*
 * Renders PDF pages to pixels with the Splash engine and turns the result into image objects: one
 * for a whole page, or one for each raster block. initializeDoc must run first, because it sets
 * the resolution that all scaling uses. A run obtains a device, draws the page, takes the bitmap
 * away from the device, copies regions of it into packed DIBs and wraps those in images. The
 * device is kept for the next page of the same document. Engine errors arrive through a callback,
 * are held in the visitor, and are raised at the next check after the engine call.
 */
#include "zorXPDFSplashVisitor.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <poppler/Error.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/gmem.h>
#include <poppler/splash/SplashBitmap.h>

#include "zorColor.h"
#include "zorCompositeVisitors.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIPSPage.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorPDFPageParser.h"
#include "zorPageImages.h"
#include "zorReferenceObject.h"
#include "zorSplashOutputDev.h"
#include "zorUtils.h"
#include "zorXPDFEngine.h"

namespace {
// Used by initializeDoc when the settings give no resolution above 0, so that later divisions by
// the resolution have a usable value.
const int DEFAULT_RESOLUTION = 240;
// The size of tagBITMAPINFOHEADER in bytes. The colour table starts at this offset in each DIB
// built here, and the rows follow the table.
const int DIB_HEADER = 40;
// The longest engine message that is kept. The rest is cut off.
const size_t MESSAGE_LIMIT = 1023;
// OutputFormat codes and FormatType codes this engine tests.
const uint64_t OUT_AFP = 1, OUT_TIFF = 128;
const int FT_LZW = 6, FT_BW = 33;

using Clock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is changed, so a measured time cannot become
// negative.
double elapsedMs(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Settings given to the visitor itself go before the global ones.
zorIni* settingsOf(zorIni* own) { return own != nullptr ? own : zorGlobalDSPool::getSingleton()->getIni(); }

// The pixel limit of a rendering's coordinates and sizes: far beyond any
// bitmap, yet a sum of two stays an int.
const double PIXEL_LIMIT = 1 << 30;

// Whole pixels of a coordinate (rounded), or false when damaged input put it
// beyond any bitmap: a box of no number or beyond the pixel limit.
bool wholePixels(double v, int* pixels)
{
    const double r = zorUtils::round(v);
    // The comparison is negated so that a value that is not a number, for which both tests are
    // false, is refused as well. The cast below is undefined for values an int cannot hold, so it
    // must come after this test. On refusal *pixels is left unchanged.
    if (!(r >= -PIXEL_LIMIT && r <= PIXEL_LIMIT))
        return false;
    *pixels = static_cast<int>(r);
    return true;
}

// The engine holds a bitmap's rows in one block of at most INT_MAX bytes
// (rows of whole bytes); a larger page would come back as a single pel.
bool fitsOneBitmap(int width, int height, int bits)
{
    // Computed in 64 bits, since the product may pass an int. At 24 bits, 30000 x 30000 pixels
    // need 90000 bytes a row and 2.7 billion in all, which does not fit. At one bit the same page
    // needs 3750 bytes a row and does.
    const int64_t row = (static_cast<int64_t>(width) * bits + 7) / 8;
    return width > 0 && height > 0 && row * height <= INT_MAX;
}

// Whole pixels of a coordinate held within the pixel limit; no number is 0.
int heldPixels(double v)
{
    int pixels = 0;
    if (wholePixels(v, &pixels))
        return pixels;
    // Values beyond the limit, infinity included, end at plus or minus the limit. A value that is
    // not a number fails both comparisons and gives 0. getDIBFromPageBMP then cuts the region to
    // the bitmap.
    return v > 0 ? static_cast<int>(PIXEL_LIMIT) : v < 0 ? -static_cast<int>(PIXEL_LIMIT) : 0;
}

// Null for a page that is not a medium. The callers test for it and go on without size or object
// list.
zorMedia* mediaOf(zorPage* page) { return dynamic_cast<zorMedia*>(page); }

PDFDoc* documentOf(zorPage* page)
{
    // Null for a page that does not come from a PDF. The document is borrowed from the page and
    // must not be deleted here.
    auto* pdf = dynamic_cast<zorPDFPage*>(page);
    return pdf != nullptr ? pdf->getPDFDocumentRef() : nullptr;
}

bool isPDFInputPage(zorPage* page)
{
    // The page is dereferenced without a test, so the caller must have ruled out null. Both the
    // page type and the subtype have to match.
    auto* ips = dynamic_cast<zorIPSPage*>(page);
    return page->getType() == zorPage::PAGE_IPS && ips != nullptr && ips->getSubType() == zorIPSPage::SUB_PDF;
}

// Pixels per page unit of the page.
float pixelScale(int resolution, zorPage* page)
{
    // A medium in 1440 units per inch at a resolution of 240 gives 1/6, so 6 units make one pixel.
    // Without a medium, or with a medium resolution of 0, units and pixels are the same and the
    // scale is 1. The resolution must be above 0, which initializeDoc sees to.
    zorMedia* media = mediaOf(page);
    const float units = media != nullptr && media->getResolution() != 0 ? static_cast<float>(media->getResolution())
                                                                        : static_cast<float>(resolution);
    return static_cast<float>(resolution) / units;
}

// Modes other than the two listed count as three bytes a pel, in line with the devices created
// here, which use one bit, grey or RGB.
int bitsOf(int mode) { return mode == splashModeMono1 ? 1 : (mode == splashModeMono8 ? 8 : 24); }

// Pels of a region, first and last column and row, as they grow.
struct InkBox {
    // All four edges are inclusive and count from the region's corner, not the page's. The caller
    // starts with left at width and right at -1, so the first inked row replaces them.
    int left, right, top, bottom;
};

// Grows ink to the pels of width x height at column x of the rows (first
// the region's top one) that are not white paper: a set bit of a one-bit
// rendering, 255 in grey, 255 in red, green and blue.
void inkOf(const unsigned char* rows, int rowSize, int x, int width, int height, int bits, InkBox& ink)
{
    // Bytes per pel. It is 0 for a one-bit rendering, where the lambda returns before it is used.
    const int step = bits / 8;
    auto white = [&](const unsigned char* row, int at) {
        // The leftmost pel is the highest bit of its byte: column 10 is in byte 1, shifted down by
        // 5.
        if (bits == 1)
            return ((row[(x + at) / 8] >> (7 - (x + at) % 8)) & 1) != 0;
        const unsigned char* pel = row + static_cast<size_t>(x + at) * step;
        // The AND of the three bytes is 255 only when each of them is 255, so one comparison tests
        // all three colours.
        return step == 3 ? (pel[0] & pel[1] & pel[2]) == 255 : pel[0] == 255;
    };
    for (int y = 0; y < height; ++y) {
        // The signed offset allows for a negative row size, as a bottom-up bitmap has.
        const unsigned char* row = rows + static_cast<ptrdiff_t>(y) * rowSize;
        // Only what lies beyond the columns known already needs a look.
        int first = 0;
        // The scan stops at the left edge already known, because a pel to the right of it cannot
        // move that edge. This keeps the cost low once the first rows have set the box.
        while (first < width && first < ink.left && white(row, first))
            ++first;
        // The whole row was white and no ink is known yet, so there is nothing to add.
        if (first == width)
            continue;
        int last = width - 1;
        // The same from the right, down to the known right edge. The test against first keeps the
        // two scans from crossing.
        while (last > ink.right && last > first && white(row, last))
            --last;
        // A row whose left part is white up to the known columns may still
        // be white there too: it inks only if a pel is not.
        bool inks = !white(row, first) || !white(row, last);
        // Both ends can be white because the scans stopped at known columns. With columns 3 to 8
        // known and ink at 5 alone, the scans stop at 3 and 8, and this loop finds the pel. The
        // row then stretches the box downwards even though its columns do not change.
        for (int at = first; !inks && at <= last; ++at)
            inks = !white(row, at);
        if (!inks)
            continue;
        ink.left = std::min(ink.left, first);
        ink.right = std::max(ink.right, last);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
    }
}

// Text for the development log of processRasterBlocks. A code without a case reads "(none)".
const char* colourSpaceName(int space)
{
    switch (space) {
    case 1: return "RGB";
    case 2: return "CMYK";
    case 3: return "Highlight";
    case 4: return "CIELab";
    case 5: return "SOCA";
    case 6: return "YCbCr";
    case 7: return "YCrCb";
    default: return "(none)";
    }
}

// Bridges the engine's callback signature, with its category enum, to the static handler, which
// takes an int. The data pointer is the visitor that Rendering registered.
void relayError(void* data, ErrorCategory category, int code, char* message)
{
    zorXPDFSplashVisitor::pdfrendererErrorHandler(data, static_cast<int>(category), code, message);
}

// Inside a catch block: error 231 and texts thrown as char* pass on; any
// other failure becomes error 231 with code -1, the text made with the
// page id, and the place.
[[noreturn]] void rethrowAsEngineError(const char* format, int pageId, const char* place)
{
    // The format must contain exactly one integer conversion, for the page id. A longer text is
    // cut to the buffer.
    char text[200];
    std::snprintf(text, sizeof text, format, pageId);
    xpdf_rethrowAsEngineError(text, place);
}

// What a rendering holds until it returns: the device, the taken pixels and
// the engine callback it replaced, released on every way out.
class Rendering {
public:
    // The engine must be initialized before the callback is installed. The earlier callback and
    // its data are stored in the members, from where the destructor puts them back.
    explicit Rendering(zorXPDFSplashVisitor* visitor) : owner(visitor)
    {
        xpdf_initialize();
        xpdf_setErrorHandler(relayError, visitor, &previous, &previousData);
    }
    // The device goes first, while this visitor's callback is still installed, so a message sent
    // during its removal still finds a valid receiver. The earlier callback is restored last.
    ~Rendering()
    {
        dropDevice();
        dropPixels();
        xpdf_setErrorHandler(previous, previousData);
    }
    // Copying is forbidden because two copies would delete the same device and restore the
    // callback twice.
    Rendering(const Rendering&) = delete;
    Rendering& operator=(const Rendering&) = delete;

    // The device renders the page in the bitmap kind.
    zorSplashOutputDev* use(zorPage* page, int type)
    {
        // The earlier device is overwritten without being deleted, so it must have been given up
        // by take() or be null. Page and kind are remembered because take() needs them to file the
        // device for reuse.
        device = owner->createSplashOutputDevice(page, type);
        devicePage = page;
        deviceType = type;
        return device;
    }
    void dropDevice();
    // The raw pointer is cleared together with its owner, so it cannot point at freed pels.
    void dropPixels()
    {
        taken.reset();
        pixels = nullptr;
    }
    // The bitmap taken over with its pixels, without a copy; the device is
    // kept for the next page of the document.
    void take(SplashBitmap* bitmap)
    {
        // The measures are copied out first, and then the bitmap changes owner: from here on,
        // taken keeps the pixels alive independently of the device. keepDevice receives the
        // device, so the member is set to null. Otherwise the destructor would delete a device
        // that the visitor still holds.
        width = bitmap->getWidth();
        height = bitmap->getHeight();
        rowSize = bitmap->getRowSize();
        mode = bitmap->getMode();
        taken.reset(device->takeBitmap());
        pixels = taken->getDataPtr();
        owner->keepDevice(device, devicePage, deviceType);
        device = nullptr;
    }

    // The pixels belong to taken and are valid until dropPixels() or the next take(). The measures
    // beside them describe that bitmap and are meaningless before the first take().
    zorSplashOutputDev* device = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0, rowSize = 0;
    int mode = splashModeRGB8;

private:
    zorXPDFSplashVisitor* owner;
    zorPage* devicePage = nullptr;
    int deviceType = 0;
    std::unique_ptr<SplashBitmap> taken;
    zorXPDFErrorHandler previous = nullptr;
    void* previousData = nullptr;
};

void Rendering::dropDevice()
{
    // Setting null afterwards makes a second call harmless, so the destructor may call it whatever
    // has happened before.
    delete device;
    device = nullptr;
}

// A block drawn in black alone: its picture is the mask of its black pels.
bool blackBlock(const _RBBox* block)
{
    // Both flags must be set: one colour in the whole block, and that colour fit to be drawn
    // through a mask. A null block counts as not black.
    if (block == nullptr || !block->singleColor || !block->socaColor)
        return false;
    // CMYK is converted and RGB is taken as it is. In any other space the value cannot be compared
    // with black here, so the answer is no.
    unsigned long rgb = static_cast<unsigned long>(block->color);
    if (block->colorSpace == zorGraphicObject::COLOR_SPACE_CMYK)
        rgb = static_cast<unsigned long>(zorColor::CMYK2RGB(static_cast<long>(rgb)));
    else if (block->colorSpace != zorGraphicObject::COLOR_SPACE_RGB)
        return false;
    // Only the low 24 bits carry colour. Anything above them is ignored.
    return (rgb & 0xFFFFFF) == 0;
}

// The kind a page's raster blocks are rendered in. A fax page's blocks are
// rendered in one bit, as a fax renderer draws a page (pdftoppm -mono):
// strokes, glyphs and edges in whole pels, greys in its screen. A block
// of black alone is the mask of its black pels; any other is the picture
// of its black and white pels as they stand. A grey rendering would be
// cut to the same two tones by the page's dithering, which thins every
// smoothed edge, at many times the time and memory of the page.
int blocksMode(zorIni* ini, zorLinkedList<_RBBox>*)
{
    // Fax output is tested first, so it wins over a colour setting. Without settings the rendering
    // is grey.
    if (ini != nullptr && ini->isFaxOutput())
        return zorXPDFSplashVisitor::PAGEBMP_MONO;
    return ini != nullptr && ini->isColor() ? zorXPDFSplashVisitor::PAGEBMP_COLOR : zorXPDFSplashVisitor::PAGEBMP_GREY;
}

// A list that owns its images, made at the first one.
void addImage(std::unique_ptr<zorLinkedList<zorGraphicObject>>& list, zorImageObject* image)
{
    // Ownership is taken before the list is made, so the image is freed if that allocation throws.
    // The list is created with the first image, so a page whose blocks give nothing ends with a
    // null list and not an empty one.
    std::unique_ptr<zorImageObject> owned(image);
    if (!list)
        list.reset(new zorLinkedList<zorGraphicObject>(true));
    list->add(owned.release());
}
// A packed DIB of width x height pixels at the rendering resolution: its
// 40-byte header and a colour table of the depth's size cleared, the rows
// left to fill; failing allocation throws the given text.
std::unique_ptr<unsigned char[]> newPackedDIB(int width, int height, int bits, size_t rowBytes, int resolution,
                                              const char* failure, size_t* length)
{
    // The total is header, 4 bytes for each colour entry, and the rows. For 100 x 50 grey pels
    // with 256 entries and 100 bytes a row that is 40 + 1024 + 5000 = 6064 bytes. The sum is done
    // in size_t so that a large page does not overflow an int.
    const int entries = zorImgDIBUtils::getDIBNumColors(bits);
    *length = DIB_HEADER + 4 * static_cast<size_t>(entries) + rowBytes * static_cast<size_t>(height);
    // The non-throwing form lets a failure be reported with the caller's own text. The text is
    // thrown as a bare string, not as an exception object.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[*length]);
    if (!buffer)
        throw failure;
    // Only the header and the table are cleared. The caller must write each byte of the rows, and
    // fill in a table if the depth has one.
    std::memset(buffer.get(), 0, DIB_HEADER + 4 * static_cast<size_t>(entries));
    tagBITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = DIB_HEADER;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = static_cast<uint16_t>(bits == 24 ? 3 : 1);
    header.biBitCount = static_cast<uint16_t>(bits);
    header.biSizeImage = static_cast<uint32_t>(rowBytes * static_cast<size_t>(height));
    // The header wants pels per metre: 240 per inch is 240 / 0.0254, rounded to 9449.
    const auto perMetre = static_cast<int32_t>(zorUtils::round(static_cast<float>(resolution) / 0.0254f));
    header.biXPelsPerMeter = perMetre;
    header.biYPelsPerMeter = perMetre;
    // Copied as bytes because the buffer is a plain byte array with no alignment promised for the
    // structure.
    std::memcpy(buffer.get(), &header, DIB_HEADER);
    return buffer;
}

// rowBytes bytes of a one-bit row from pel srcX on, shifted to the bit: the
// region may start inside a byte. Bytes past the source row are never read.
void copyBits(const unsigned char* src, int srcRowSize, int srcX, unsigned char* out, size_t rowBytes)
{
    // From column 13 the copy starts in byte 1 with a shift of 5: each output byte gets the low 3
    // bits of one source byte and the high 5 bits of the next.
    const unsigned char* from = src + srcX / 8;
    const int shift = srcX % 8;
    const size_t available = static_cast<size_t>(srcRowSize) - static_cast<size_t>(srcX / 8);
    // A region that starts on a byte boundary needs no shifting, so its bytes are copied as a
    // block.
    if (shift == 0) {
        std::memcpy(out, from, rowBytes);
        return;
    }
    for (size_t k = 0; k < rowBytes; ++k) {
        // The last output byte may need bits from a byte that the source row does not have. Zero
        // bits are put in their place.
        const unsigned char next = k + 1 < available ? from[k + 1] : 0;
        out[k] = static_cast<unsigned char>((from[k] << shift) | (next >> (8 - shift)));
    }
}

} // namespace

// The resolution of 0 marks a visitor that has no document yet. Rendering and scaling need
// initializeDoc to have run.
zorXPDFSplashVisitor::zorXPDFSplashVisitor()
    : iPageResolution(0), bErrorTriggered(false), iErrorCode(0)
{
}

zorXPDFSplashVisitor::~zorXPDFSplashVisitor() = default;

int zorXPDFSplashVisitor::initializeDoc(zorDocument* document)
{
    // Nothing is changed on this path: the earlier document's name, resolution and kept device
    // stay in place.
    if (document == nullptr)
        return -1;
    // A device serves the pages of one document.
    keptDevice.reset();
    keptDocument = nullptr;
    // The name is an own copy, freed and replaced for each document. It may stay null, and the
    // names of the development files then have an empty part in its place.
    delete[] documentName;
    documentName = nullptr;
    if (document->getDocName() != nullptr)
        documentName = zorUtils::newText(document->getDocName(), std::strlen(document->getDocName()));
    documentFileNumber = static_cast<long>(document->getId());
    // The resolution is read once for each document, so a change of the setting takes effect with
    // the next one.
    iPageResolution = settingsOf(settings)->getPageResolution();
    if (iPageResolution <= 0)
        iPageResolution = DEFAULT_RESOLUTION;
    return 0;
}

// The page is borrowed. getDIBFromPageBMP takes its scale from it and falls back to its own page
// argument when none was set.
void zorXPDFSplashVisitor::initializePage(zorPage* page) { currentPage = page; }

void zorXPDFSplashVisitor::keepDevice(zorSplashOutputDev* device, zorPage* page, int type)
{
    // The visitor becomes the owner, and a device kept earlier is deleted here. The document and
    // the kind stored beside it decide in createSplashOutputDevice whether it can be used again.
    // Without a page the document is null, which rules reuse out.
    keptDevice.reset(device);
    keptDocument = page != nullptr ? documentOf(page) : nullptr;
    keptType = type;
}

// ================================================================ engine messages

void zorXPDFSplashVisitor::pdfrendererErrorHandler(void* data, int category, int code, char* message)
{
    // Nothing is thrown from this callback, as the engine is in the middle of its work when it
    // calls. Serious messages are only stored, and checkEngineError raises them once the engine
    // has returned.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    // The development print stands before the category test, so it also shows messages that are
    // dropped below.
    if (ini != nullptr && (ini->getDevTestLevel() & 0x1) != 0)
        std::fprintf(stderr, "[zorXPDFSplashVisitor]: Error: pdfrendererErrorHandler: Category=%s Code=%d Msg=%s\n",
                     xpdf_getErrorCategoryName(category), code, message != nullptr ? message : "");
    if (category > 7 || category < 0)
        return;
    // These three categories end the rendering. The others within the range are passed on as
    // warnings, and the page goes on.
    if (category == errIO || category == errNotAllowed || category == errInternal) {
        auto* self = static_cast<zorXPDFSplashVisitor*>(data);
        // The first error is kept and later ones are dropped until a rendering clears the flag,
        // because follow-up messages would hide the cause.
        if (self == nullptr || self->bErrorTriggered)
            return;
        self->bErrorTriggered = true;
        self->iErrorCode = code;
        // A null message is stored as an empty text. The string is built before the cut, so no
        // byte past the end of a short message is read.
        self->sErrorMessage = message != nullptr ? std::string(message).substr(0, MESSAGE_LIMIT) : std::string();
        return;
    }
    pdfrendererWarningHandler(data, category, code, message);
}

// A warning goes to two places: the log, when its warning level gives a stream, and the error
// output, unless the settings ask for quiet. Missing settings count as not quiet.
void zorXPDFSplashVisitor::pdfrendererWarningHandler(void*, int, int code, char* message)
{
    const char* text = message != nullptr ? message : "";
    zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS);
    if (log != nullptr)
        log->logInfo("\r\nPDFRenderer: LibXPDF Warning! %s, rc=%d\r\n", text, code);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini == nullptr || !ini->isQuiet())
        std::fprintf(stderr, "PDFRenderer: LibXPDF Warning! %s, rc=%d\n", text, code);
}

void zorXPDFSplashVisitor::checkEngineError(const char* place)
{
    // The flag is left set. Each rendering must clear it before it starts, or an error of an
    // earlier page would be raised again here. The place names the engine call that has just
    // returned.
    if (bErrorTriggered)
        xpdf_raiseEngineError(iErrorCode, sErrorMessage.c_str(), place);
}

// ================================================================ rendering

zorSplashOutputDev* zorXPDFSplashVisitor::createSplashOutputDevice(zorPage* page, int type)
{
    // Null means that no picture can be made: there is no page, or it is not PDF input. The
    // callers pass this on as a null result and not as an error. The device returned belongs to
    // the caller.
    if (page == nullptr)
        return nullptr;
    zorIni* ini = settingsOf(settings);
    if (!isPDFInputPage(page)) {
        if (log != nullptr && (log->getLogLevel() & ZOR_LOG_ALL) != 0)
            log->logInfo("\nWarning! Page Bitmap creation not yet supported for %s input format",
                         ini->getInputFormatAsText());
        return nullptr;
    }
    // The parse id names the page in messages, and the rendering methods also use it as the page
    // number in the document.
    const int pageId = static_cast<int>(page->getParseId());
    // The device of the last page of the document, with its font engine
    // and glyph caches, renders the next page in the same kind.
    if (keptDevice && keptDocument != nullptr && keptDocument == documentOf(page) && keptType == type)
        return keptDevice.release();
    // A device that does not fit is deleted before the new one is made, so two font engines and
    // their caches are not held at the same time.
    keptDevice.reset();
    const Clock::time_point start = Clock::now();
    // Held by a smart pointer until the end, so the device is deleted when one of the checks below
    // throws.
    std::unique_ptr<zorSplashOutputDev> device;
    try {
        // Kinds other than mono and grey render in RGB, which sets three bytes a pel for all later
        // copying.
        SplashColorMode mode = type == PAGEBMP_MONO ? splashModeMono1 : (type == PAGEBMP_GREY ? splashModeMono8
                                                                                              : splashModeRGB8);
        if (ini->isDevTest() && log != nullptr)
            log->logInfo("\nCreate SplashOutputDevice. Color: %s",
                         type == PAGEBMP_MONO ? "Mono" : (type == PAGEBMP_GREY ? "N" : "Y"));
        // The paper colour. The search for ink in inkOf depends on it, since it treats full white
        // as the empty page.
        SplashColor white;
        white[0] = white[1] = white[2] = 255;
        white[3] = 0;
        // A 1-bit bitmap has no levels to smooth edges with.
        device.reset(new zorSplashOutputDev(mode, 1, false, white, true, type != PAGEBMP_MONO));
        checkEngineError("zorXPDFSplashVisitor::createSplashOutputDevice()->new zorSplashOutputDevice()");
        device->setLogStreamReference(log);
        // The document has to be started on a new device before its first page. A kept device has
        // been through this already and skips it.
        if (PDFDoc* document = documentOf(page)) {
            device->startDoc(document);
            checkEngineError("zorXPDFSplashVisitor::createSplashOutputDevice()->startDoc()");
        }
    } catch (...) {
        rethrowAsEngineError("\nError while creating splashoutput device for page: %d", pageId,
                             "zorXPDFSplashVisitor::createSplashOutputDevice()");
    }
    if (ini->isDevTest() && log != nullptr)
        log->logInfo(" Time(ms)=%.2f", elapsedMs(start));
    return device.release();
}

// The order of the checks matters. A pending error of the device comes first, then one reported
// during drawing, then one caused by fetching the bitmap, so the message names the step that
// failed. The bitmap returned still belongs to the device and is gone with it unless
// Rendering::take removes it first.
SplashBitmap* zorXPDFSplashVisitor::takeRendering(zorSplashOutputDev* device, int pageId, const char* renderPlace,
                                                  const char* bitmapPlace, const char* nullText, const char* place)
{
    // A font found nowhere ends the rendering.
    device->raisePendingError();
    checkEngineError(renderPlace);
    SplashBitmap* bitmap = device->getBitmap();
    checkEngineError(bitmapPlace);
    // A bitmap object without pixels is as useless as none, so both raise an engine error with
    // code -1. Callers inside the try block can rely on pixels being there.
    if (bitmap == nullptr || bitmap->getDataPtr() == nullptr) {
        char text[160];
        std::snprintf(text, sizeof text, nullText, pageId);
        xpdf_raiseEngineError(-1, text, place);
    }
    return bitmap;
}

// Draws the rectangle between two corners given in page units. Both corner pixels belong to it.
// The bitmap returned is owned by the device. Null means there was nothing to draw on or from,
// while a failed rendering throws.
SplashBitmap* zorXPDFSplashVisitor::createSplashBMP(zorPage* page, zorSplashOutputDev* device,
                                                    _zorFloatPoint topLeft, _zorFloatPoint bottomRight, int blockId)
{
    PDFDoc* document = page != nullptr ? documentOf(page) : nullptr;
    if (device == nullptr || document == nullptr)
        return nullptr;
    const int pageId = static_cast<int>(page->getParseId());
    const float s = pixelScale(iPageResolution, page);
    // The corners are scaled to pixels before the size is taken, so page units that are finer than
    // a pixel do not add up to an error.
    const float left = topLeft.x * s, top = topLeft.y * s, right = bottomRight.x * s, bottom = bottomRight.y * s;
    int width = 0, height = 0, x = 0, y = 0;
    // A slice of a box beyond any bitmap (damaged input) is not rendered:
    // the page fails as one whose bitmap cannot be made.
    const bool drawable = wholePixels(right - left, &width) && wholePixels(bottom - top, &height) &&
                          std::isfinite(left) && std::isfinite(top) && std::fabs(left) <= PIXEL_LIMIT &&
                          std::fabs(top) <= PIXEL_LIMIT;
    if (drawable) {
        // Both corners are inside the slice: from pixel 10 to pixel 19 the difference is 9 and the
        // width 10.
        width += 1;
        height += 1;
        // The start is cut to a whole pixel, which the finite and range tests above have made
        // possible.
        x = static_cast<int>(left);
        y = static_cast<int>(top);
    }
    // Checked before drawing with the depth of the device, since the same slice can fit in one bit
    // a pel and be too large in three bytes.
    const bool fits = drawable && fitsOneBitmap(width, height, bitsOf(device->getBitmapMode()));
    zorIni* ini = settingsOf(settings);
    const Clock::time_point start = Clock::now();
    if (ini->isDevTest() && log != nullptr)
        log->logInfo("\nCreatingSplashImage=>PageId=%d, X=%d, Y=%d, Wd=%d, Ht=%d", pageId, x, y, width, height);
    SplashBitmap* bitmap = nullptr;
    try {
        if (!fits) {
            char text[160];
            std::snprintf(text, sizeof text, "\nPage Bitmap creation failed while writing page. PageId:%d ", pageId);
            xpdf_raiseEngineError(-1, text, "zorXPDFSplashVisitor::createSplashBMP()");
        }
        // The budget limits the time spent on one page. The engine calls abortCheck with it while
        // drawing and stops when the limit is passed.
        zorPageBudget budget(pageId, 0, ini->getPDFInputPageSeconds(),
                             zorPDFDocumentParser::checkAndAbortProcessingPage);
        // Text written over the blocks is not drawn into them.
        auto* pdfPage = dynamic_cast<zorPDFPage*>(page);
        // The device receives a pointer to the page's own list, not a copy.
        device->leaveOutStrings(pdfPage != nullptr ? &pdfPage->getStringsOverRaster() : nullptr);
        // Takes the pointer back on each way out, a throw included. The device may be kept for the
        // next page, and the list of this page may be gone by then.
        struct Forget {
            zorSplashOutputDev* device;
            ~Forget() { device->leaveOutStrings(nullptr); }
        } forget{device};
        // The page is drawn with no extra rotation, cropped to its crop box and in screen mode,
        // not print mode. The same resolution is used on both axes.
        document->displayPageSlice(device, pageId, iPageResolution, iPageResolution, 0, false, true, false, x, y,
                                   width, height, zorPageBudget::abortCheck, &budget, xpdf_decideAnnot, nullptr);
        // Tested before the bitmap is fetched. A page that was stopped leaves a half-drawn bitmap,
        // which must not pass as the finished page.
        if (budget.isExceeded())
            budget.raise(pageId);
        bitmap = takeRendering(device, pageId, "zorXPDFSplashVisitor::createSplashBMP()->()displayPageSlice",
                               "zorXPDFSplashVisitor::createSplashBMP()->()getBitmap",
                               "\nPage Bitmap creation failed while writing page. PageId:%d ",
                               "zorXPDFSplashVisitor::createSplashBMP()");
        // The engine gives a single pel for a page whose bitmap it could not
        // make: that is no picture of the page.
        if (bitmap->getWidth() == 1 && bitmap->getHeight() == 1 && (width > 1 || height > 1)) {
            char text[160];
            std::snprintf(text, sizeof text, "\nPage Bitmap creation failed while writing page. PageId:%d ", pageId);
            xpdf_raiseEngineError(-1, text, "zorXPDFSplashVisitor::createSplashBMP()");
        }
    } catch (...) {
        rethrowAsEngineError("\nError while parsing PageId \"%d\" using SplashOutput Device", pageId,
                             "zorXPDFSplashVisitor::createSplashBMP()");
    }
    // The bitmap is set here for certain, because the catch block above does not return.
    if (ini->isDevTest()) {
        if (log != nullptr) {
            log->logInfo("\nSplashImageCreationOver=>PageId=%d, Wd=%d, Ht=%d", pageId, bitmap->getWidth(),
                         bitmap->getHeight());
            log->logInfo(" Time(ms)=%.2f", elapsedMs(start));
        }
        saveSplashBMP(page, bitmap, blockId);
    }
    return bitmap;
}

// Draws the whole page, without a slice. The callers choose it when a scale-to-size setting is
// present, because the resolution then follows from the page's size. As in createSplashBMP, the
// bitmap belongs to the device.
SplashBitmap* zorXPDFSplashVisitor::renderPage(zorPage* page, zorSplashOutputDev* device, int blockId)
{
    PDFDoc* document = page != nullptr ? documentOf(page) : nullptr;
    if (device == nullptr || document == nullptr)
        return nullptr;
    const int pageId = static_cast<int>(page->getParseId());
    // Both axes start at the page resolution, and getScaledResolution may replace each of them.
    // The two can differ, so a page can be stretched to its target size.
    double hRes = iPageResolution, vRes = iPageResolution;
    zorIni* ini = settingsOf(settings);
    zorPDFPageParser::getScaledResolution(document, pageId, iPageResolution, ini->getScaleToSize(), &hRes, &vRes);
    const Clock::time_point start = Clock::now();
    if (ini->isDevTest() && log != nullptr)
        log->logInfo("\nRendering page (%d)", pageId);
    SplashBitmap* bitmap = nullptr;
    try {
        zorPageBudget budget(pageId, 0, ini->getPDFInputPageSeconds(),
                             zorPDFDocumentParser::checkAndAbortProcessingPage);
        // Runs under the same time budget as a slice, and the budget is again tested before the
        // bitmap is fetched.
        document->displayPage(device, pageId, hRes, vRes, 0, false, true, false, zorPageBudget::abortCheck, &budget,
                              xpdf_decideAnnot, nullptr);
        if (budget.isExceeded())
            budget.raise(pageId);
        bitmap = takeRendering(device, pageId, "zorXPDFSplashVisitor::renderPage()->displayPage()",
                               "zorXPDFSplashVisitor::renderPage()->getBitmap()", "\nNull rendered page (%d) bitmap",
                               "zorXPDFSplashVisitor::renderPage()");
    } catch (...) {
        rethrowAsEngineError("\nPDF renderer failed to render page (%d) with unknown error", pageId,
                             "zorXPDFSplashVisitor::renderPage()");
    }
    if (ini->isDevTest()) {
        if (log != nullptr) {
            log->logInfo("\nPDF renderer: Page=%d, Wd=%d, Ht=%d", pageId, bitmap->getWidth(), bitmap->getHeight());
            log->logInfo(" Time(ms)=%.2f", elapsedMs(start));
        }
        saveSplashBMP(page, bitmap, blockId);
    }
    return bitmap;
}

void zorXPDFSplashVisitor::saveSplashBMP(zorPage* page, SplashBitmap* bitmap, int blockId)
{
    if (page == nullptr || bitmap == nullptr || bitmap->getDataPtr() == nullptr)
        return;
    zorIni* ini = settingsOf(settings);
    // Writes a file only in a development run. The test is repeated here, so a new caller cannot
    // write files by accident.
    if (!ini->isDevTest())
        return;
    const int mode = bitmap->getMode();
    const int bits = mode == splashModeMono1 ? 1 : (mode == splashModeMono8 ? 8 : 24);
    const int entries = zorImgDIBUtils::getDIBNumColors(bits);
    const int rowSize = bitmap->getRowSize();
    const int height = bitmap->getHeight();
    // The row size is negative for a bottom-up bitmap. The absolute value is the number of bytes
    // to copy, while the signed one is still needed to step through the source.
    const size_t rowBytes = static_cast<size_t>(rowSize < 0 ? -rowSize : rowSize);
    size_t length = 0;
    std::unique_ptr<unsigned char[]> buffer =
        newPackedDIB(bitmap->getWidth(), height, bits, rowBytes, iPageResolution,
                     "Unable to allocate memory to create DIB buffer for splash BMP", &length);
    unsigned char* table = buffer.get() + DIB_HEADER;
    // Black is 0: two entries black and white, or 256 grey levels.
    for (int i = 0; i < entries; ++i) {
        // With two entries the levels are 0 and 255, and with 256 entries the index is the level.
        // A depth without a table skips the loop.
        const auto level = static_cast<unsigned char>(entries == 2 ? i * 255 : i);
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = level;
    }
    unsigned char* rows = table + 4 * entries;
    const SplashColorPtr data = bitmap->getDataPtr();
    // Stepping by the signed row size writes the rows from the top down, whichever way the bitmap
    // lies in memory.
    for (int y = 0; y < height; ++y)
        std::memcpy(rows + static_cast<size_t>(y) * rowBytes, data + static_cast<ptrdiff_t>(y) * rowSize, rowBytes);
    char name[1024];
    // Page 3 and block 1 of a document give a name ending in "_p3_r1_sbmp.dib". The temp path is
    // joined without a separator, so it must bring its own.
    std::snprintf(name, sizeof name, "%s%s_p%d_r%d_sbmp.dib", ini->getTempPath() != nullptr ? ini->getTempPath() : "",
                  documentName != nullptr ? documentName : "", static_cast<int>(page->getParseId()), blockId);
    zorUtils::writeFile(name, buffer.get(), static_cast<unsigned long>(length));
}

// Frees pixels that were detached from a bitmap. They come from the engine's allocator, so they go
// back through gfree and not through delete. With a row size of -100 and 50 rows, the block starts
// 4900 bytes before the pointer.
void zorXPDFSplashVisitor::deleteSplashDataBuffer(unsigned char* data, int height, int rowSize)
{
    if (data == nullptr)
        return;
    // A bottom-up bitmap's pointer is its last row.
    gfree(rowSize >= 0 ? data : data + static_cast<ptrdiff_t>(rowSize) * (height - 1));
}

// ================================================================ regions

void zorXPDFSplashVisitor::getDIBFromPageBMP(zorPage* page, int srcWidth, int srcHeight, int srcRowSize,
                                             unsigned char* srcData, int srcMode,
                                             _zorFloatPoint origin, _zorFloatPoint, _RBBox* block,
                                             unsigned char** dib, unsigned long* dibLength, int blockId,
                                             bool extractColor, unsigned long color, bool cutToInk,
                                             _zorFloatPoint* inked)
{
    // Each early return from this method leaves *dib and *dibLength untouched, so the caller must
    // set them to null and 0 first. On success the caller owns the buffer.
    if (page == nullptr || srcData == nullptr || block == nullptr || block->bbox == nullptr || dib == nullptr ||
        dibLength == nullptr || srcWidth <= 0 || srcHeight <= 0)
        return;
    zorIni* ini = settingsOf(settings);
    const bool devTest = ini->isDevTest() && log != nullptr;
    const int srcBits = bitsOf(srcMode);
    // Searching for a colour gives a one-bit mask whatever the depth of the source. Otherwise the
    // region keeps the depth of the rendering.
    const int bits = extractColor ? 1 : srcBits;
    unsigned char search[3] = {0, 0, 0};
    if (extractColor && srcBits == 8) {
        // A grey rendering no longer holds the colour itself, so the search looks for the grey
        // that the colour turns into.
        search[0] = search[1] = search[2] = zorColor::RGB2GS(static_cast<long>(color));
        if (devTest)
            log->logInfo("\n\tColorspace=SOCA, ColorValue=0x%08X, Gray=%02X", static_cast<unsigned>(color), search[0]);
    } else if (extractColor && srcBits == 24) {
        // The lowest byte is red: 0x804020 is searched as red 20, green 40 and blue 80, all
        // hexadecimal.
        search[0] = static_cast<unsigned char>(color & 0xFF);
        search[1] = static_cast<unsigned char>((color >> 8) & 0xFF);
        search[2] = static_cast<unsigned char>((color >> 16) & 0xFF);
        if (devTest)
            log->logInfo("\n\tColorspace=SOCA, ColorValue=0x%08X, R=%02X, G=%02X, B=%02X",
                         static_cast<unsigned>(color), search[0], search[1], search[2]);
    }
    // Page units to pixels of the page being processed.
    const float s = pixelScale(iPageResolution, currentPage != nullptr ? currentPage : page);
    // The origin is the page position of the bitmap's first pixel. Subtracting it turns page
    // positions into bitmap columns and rows.
    const _zorFloatPoint o{origin.x * s, origin.y * s};
    const _zorFloatPoint tl{block->bbox->topLeft.x * s, block->bbox->topLeft.y * s};
    const _zorFloatPoint br{block->bbox->bottomRight.x * s, block->bbox->bottomRight.y * s};
    // Held within the pixel limit: a region beyond the bitmap is cut below.
    int srcX = heldPixels(tl.x - o.x);
    int srcY = heldPixels(tl.y - o.y);
    // Both edges belong to the block. With a block from pixel 100 to 149 and an origin of 40, the
    // region starts at column 60 and is 50 wide.
    int width = heldPixels(br.x - tl.x) + 1;
    int height = heldPixels(br.y - tl.y) + 1;
    // A region reaching outside the bitmap keeps only the part inside it,
    // on all four sides; a region wholly outside gives no DIB.
    if (srcX < 0) {
        // A start of -5 with a width of 50 becomes a start of 0 with a width of 45, so the right
        // edge stays where it was. The width must be reduced before the start is set to 0.
        width += srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        height += srcY;
        srcY = 0;
    }
    if (srcX + width > srcWidth) {
        if (devTest)
            log->logInfo("\n\tDestination width exceeds Splash BMP width. SrcWidth=%d, StartXPos=%d, OrgDestWd=%d, "
                         "ModifiedWidth=%d",
                         srcWidth, srcX, width, srcWidth - srcX);
        // In a bitmap 1000 wide, a region of 50 starting at 980 keeps 20 columns.
        width = srcWidth - srcX;
    }
    if (srcY + height > srcHeight) {
        if (devTest)
            log->logInfo("\n\tDestination height exceeds Splash BMP height. SrcHeight=%d, StartYPos=%d, OrgDestHt:%d, "
                         "ModifiedHeight=%d",
                         srcHeight, srcY, height, srcHeight - srcY);
        height = srcHeight - srcY;
    }
    // A region wholly outside has no width or height left after the cuts. Testing once here covers
    // all four sides.
    if (width <= 0 || height <= 0)
        return;
    // Applies to pictures and not to colour masks, whose unmarked pels carry no white of their
    // own.
    if (cutToInk && !extractColor) {
        // The block is opaque: where the page shows white paper and the
        // output draws nothing of its own, the paper shows as well without
        // it. Drawing the output keeps (not left to a block) may lie under
        // the block's white, which hides it as the page does: its box stays.
        InkBox ink{width, -1, height, -1};
        // The rows handed over start at the region's top, so the box found counts from the
        // region's corner. The objects below are brought to the same base before they widen it.
        inkOf(srcData + static_cast<ptrdiff_t>(srcY) * srcRowSize, srcRowSize, srcX, width, height, srcBits, ink);
        zorMedia* media = mediaOf(page);
        zorLinkedList<zorGraphicObject>* objects = media != nullptr ? media->getObjectList() : nullptr;
        for (zorNode<zorGraphicObject>* n = objects != nullptr ? objects->getFirst() : nullptr; n != nullptr;
             n = n->getNextNodePtr()) {
            zorGraphicObject* object = n->getInfo();
            // Left out are objects that will not be drawn on their own: suppressed ones, those
            // that go into a block, control marks, and objects without a box.
            if (object == nullptr || object->isSuppressed() || object->hasTobeRasterized() ||
                object->getType() == GOT_BEGINCONTROL || object->getType() == GOT_ENDCONTROL ||
                object->getBBox() == nullptr)
                continue;
            const _BBox& box = *object->getBBox();
            // Rounded outwards, down on the left and top and up on the right and bottom, so a pel
            // that is partly covered counts as covered.
            const double left = std::floor(box.topLeft.x * s - o.x) - srcX,
                         right = std::ceil(box.bottomRight.x * s - o.x) - srcX,
                         top = std::floor(box.topLeft.y * s - o.y) - srcY,
                         bottom = std::ceil(box.bottomRight.y * s - o.y) - srcY;
            // Skips boxes that do not touch the region. The negated form also skips a box with a
            // coordinate that is not a number.
            if (!(right >= 0 && bottom >= 0 && left < width && top < height))
                continue;
            // The values are held to the region while still doubles, and only then cast. A huge
            // coordinate would not survive the cast the other way round.
            ink.left = std::min(ink.left, static_cast<int>(std::max(0.0, left)));
            ink.right = std::max(ink.right, static_cast<int>(std::min<double>(width - 1, right)));
            ink.top = std::min(ink.top, static_cast<int>(std::max(0.0, top)));
            ink.bottom = std::max(ink.bottom, static_cast<int>(std::min<double>(height - 1, bottom)));
        }
        // The region shows nothing but paper. No DIB is made, and the block gets no image at all.
        if (ink.right < 0 || ink.bottom < 0)
            return;
        // A margin of paper about the ink: a viewer that smooths the
        // block's pels as it scales them blends its edge with white, not
        // with its edge's own ink stretched past it.
        const int margin = 2;
        // The margin stops at the region's edges, so it cannot reach pels outside the block.
        ink.left = std::max(0, ink.left - margin), ink.top = std::max(0, ink.top - margin);
        ink.right = std::min(width - 1, ink.right + margin), ink.bottom = std::min(height - 1, ink.bottom + margin);
        // Cut on the page's half inches: a viewer at any even resolution
        // then samples the block's pels where it samples the page's, as it
        // did the uncut block's from the page's corner (a sharp edge moved
        // by a pel or two otherwise).
        const double step = std::max(1, iPageResolution / 2);
        // The cut is moved back to a multiple of the step counted from the page's corner. With a
        // step of 120, a block at 50 and a cut at 100, the position 150 goes back to 120, which is
        // column 70 of the block. A cut at 30 would go back to before the block and ends at 0.
        auto onStep = [step](int cut, float at) {
            return std::max(0, static_cast<int>(std::floor(std::floor((at + cut) / step) * step - at)));
        };
        // The minimum allows the cut to move outwards alone, so no ink is lost. The right and
        // bottom edges are not put on the step, since the sampling starts at the top left.
        ink.left = std::min(ink.left, onStep(ink.left, tl.x));
        ink.top = std::min(ink.top, onStep(ink.top, tl.y));
        srcX += ink.left, srcY += ink.top;
        width = ink.right - ink.left + 1, height = ink.bottom - ink.top + 1;
        // The caller has to shift the image by this offset in pels, or the smaller picture would
        // sit at the old corner of the block.
        if (inked != nullptr)
            *inked = _zorFloatPoint{static_cast<float>(ink.left), static_cast<float>(ink.top)};
    }
    // Rows fill whole bytes and are not padded further: 13 one-bit pels take 2 bytes.
    const size_t rowBytes = (static_cast<size_t>(width) * bits + 7) / 8;
    const int entries = zorImgDIBUtils::getDIBNumColors(bits);
    if (devTest)
        log->logInfo("\n\t\tInfo=> SOCAColor=%s, TL=(%.2f, %.2f) BR=(%.2f, %.2f), SrcXPos=%d, SrcYPos=%d, SrcPtr:%p, "
                     "DestWd=%d, DestHt=%d, DestRowSize=%d",
                     extractColor ? "Y" : "N", tl.x, tl.y, br.x, br.y, srcX, srcY, static_cast<void*>(srcData), width,
                     height, static_cast<int>(rowBytes));
    size_t length = 0;
    std::unique_ptr<unsigned char[]> buffer =
        newPackedDIB(width, height, bits, rowBytes, iPageResolution,
                     "Unable to allocate memory to create DIB buffer for page raster blocks", &length);
    unsigned char* table = buffer.get() + DIB_HEADER;
    // The grey table maps each value to itself, so the pels can be copied unchanged. Depths
    // without a table need neither branch.
    if (entries == 256) {
        for (int i = 0; i < 256; ++i)
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<unsigned char>(i);
    } else if (entries == 2) {
        // The renderer's bits: 1 is white. A colour mask marks the colour's
        // pels with 1, drawn black.
        const int white = extractColor ? 0 : 1;
        // The other entry stays black, because the table was cleared when the buffer was made.
        std::memset(table + 4 * white, 255, 3);
    }
    unsigned char* rows = table + 4 * entries;
    const float p = ini->getColorMapPercentage();
    unsigned char low[3], high[3];
    for (int c = 0; c < 3; ++c) {
        // The tolerance is a share of the distance to each end of the scale. For 200 and a share
        // of 0.1 the limits are 180 and 205. With a share from 0 to 1 they stay within a byte, and
        // with 0 only the exact value matches.
        low[c] = static_cast<unsigned char>(search[c] - static_cast<int>(search[c] * p));
        high[c] = static_cast<unsigned char>(search[c] + static_cast<int>((255 - search[c]) * p));
    }
    if (extractColor && devTest)
        log->logInfo("\n\t\tSearch Color: LowerLimit: R=%02X, G=%02X, B=%02X UpperLimit: R=%02X, G=%02X, B=%02X",
                     low[0], low[1], low[2], high[0], high[1], high[2]);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < height; ++i) {
        // The signed offset works for both directions of the bitmap. Together with srcX it stays
        // inside the source because the region was cut above.
        const unsigned char* src = srcData + static_cast<ptrdiff_t>(srcY + i) * srcRowSize;
        unsigned char* out = rows + static_cast<size_t>(i) * rowBytes;
        if (!extractColor) {
            if (srcBits == 1) {
                // A column of a one-bit source need not begin on a byte, so the bits are shifted
                // into place and not just copied.
                copyBits(src, srcRowSize, srcX, out, rowBytes);
                // Pels past the region's width stay clear.
                if (width % 8 != 0)
                    out[rowBytes - 1] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
            } else {
                // Source and target have the same depth here, so one copy moves the whole row.
                std::memcpy(out, src + static_cast<size_t>(srcX) * (srcBits / 8), rowBytes);
            }
            continue;
        }
        if (srcBits == 1) {
            // A one-bit rendering holds black and white only: the mask of
            // black is its clear bits.
            copyBits(src, srcRowSize, srcX, out, rowBytes);
            // The renderer marks white with 1 and the mask marks its colour with 1, so each bit is
            // turned round.
            for (size_t k = 0; k < rowBytes; ++k)
                out[k] = static_cast<unsigned char>(~out[k]);
            // This has to follow the inversion, which turns the unused bits at the end of the row
            // into ones. With a width of 13 the last byte keeps its upper 5 bits, a mask of 0xF8.
            if (width % 8 != 0)
                out[rowBytes - 1] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
            continue;
        }
        // The row starts with no pel marked, and the loop below sets the bits of those that match.
        // Fresh rows are not cleared by newPackedDIB.
        std::memset(out, 0, rowBytes);
        const int step = srcBits / 8;
        const unsigned char* pel = src + static_cast<size_t>(srcX) * step;
        for (int j = 0; j < width; ++j, pel += step) {
            // A grey pel gives its single byte for all three colours, so the same range test
            // serves both depths.
            const unsigned char r = pel[0], g = step == 3 ? pel[1] : pel[0], b = step == 3 ? pel[2] : pel[0];
            // All three colours must lie within their limits, which are inclusive. Column 10 sets
            // the bit 0x20 in byte 1.
            if (r >= low[0] && r <= high[0] && g >= low[1] && g <= high[1] && b >= low[2] && b <= high[2])
                out[j / 8] |= static_cast<unsigned char>(0x80 >> (j % 8));
        }
    }
    if (devTest) {
        log->logInfo("\n\t\tExtract Image From PageBMP=>");
        log->logInfo(" Time(ms)=%.2f", elapsedMs(start));
        char name[1024];
        // The capital R sets these files of single regions apart from the ones that saveSplashBMP
        // writes for whole renderings.
        std::snprintf(name, sizeof name, "%s%s_p%d_R%d.dib", ini->getTempPath() != nullptr ? ini->getTempPath() : "",
                      documentName != nullptr ? documentName : "", static_cast<int>(page->getParseId()), blockId);
        zorUtils::writeFile(name, buffer.get(), static_cast<unsigned long>(length));
    }
    *dib = buffer.release();
    *dibLength = static_cast<unsigned long>(length);
}

// Reduces a DIB to one bit. On 0 the caller owns the new buffer in *result and still owns the old
// one. On -1 both results are left as they were.
int zorXPDFSplashVisitor::ditherDIB(unsigned char* dib, unsigned long length, unsigned char** result,
                                    unsigned long* resultLength, int)
{
    if (dib == nullptr || result == nullptr || resultLength == nullptr)
        return -1;
    try {
        // The processor works on the caller's buffer, which must therefore stay alive until the
        // reduction is done.
        zorImgProcessor processor(dib, length);
        std::unique_ptr<_zorImgDIB> mono(processor.bitDemote(1, settingsOf(settings)->getDitherMethodId()));
        // No bitmap back: the caller keeps the DIB it has.
        if (!mono || mono->Buffer == nullptr)
            return -1;
        *resultLength = zorImgDIBUtils::getDIBDataLength(mono.get());
        *result = mono->Buffer;
        // The buffer now belongs to the caller, so the record lets go of it before it is
        // destroyed. The length had to be read before this, while the record was complete.
        mono->Buffer = nullptr;
        return 0;
    } catch (zorImgException* e) {
        // The message belongs to the exception, so it is copied, up to 500 characters, before the
        // exception is deleted.
        char text[501];
        std::snprintf(text, sizeof text, "%s", e->getExceptionMessage() != nullptr ? e->getExceptionMessage() : "");
        delete e;
        // Thrown as a pointer, like the exception that was caught, so whoever catches it has to
        // delete it.
        throw new zorException(__FILE__, __LINE__, zorException::GENERIC_ERROR, zorException::SEVERITY_ERROR, true,
                               text);
    }
}

// Cuts one block out of a rendering and wraps it as an image placed on the page. Null is a normal
// result for a block that lies outside the bitmap or shows only paper. The image returned belongs
// to the caller.
zorImageObject* zorXPDFSplashVisitor::createImageFromPageBMP(zorPage* page, int srcWidth, int srcHeight,
                                                             int srcRowSize, unsigned char* srcData,
                                                             int srcMode, _zorFloatPoint origin,
                                                             _zorFloatPoint originBottomRight, _RBBox* block,
                                                             int blockId, bool extractColor,
                                                             zorGraphicObject::zorColorSpace colorSpace,
                                                             unsigned long color, bool cutToInk)
{
    if (block == nullptr || block->bbox == nullptr)
        return nullptr;
    const float s = pixelScale(iPageResolution, page);
    // Two forms of the colour are needed. The pels are searched with its RGB value, while the
    // image keeps the colour as given, in its own space.
    unsigned long search = color;
    if (colorSpace == zorGraphicObject::COLOR_SPACE_CMYK)
        search = static_cast<unsigned long>(zorColor::CMYK2RGB(static_cast<long>(color))) & 0xFFFFFF;
    // The null and the zero matter: getDIBFromPageBMP returns without touching them when there is
    // nothing to cut.
    unsigned char* raw = nullptr;
    unsigned long length = 0;
    _zorFloatPoint inked{0, 0};
    getDIBFromPageBMP(page, srcWidth, srcHeight, srcRowSize, srcData, srcMode, origin, originBottomRight, block, &raw,
                      &length, blockId, extractColor, search, cutToInk, &inked);
    std::unique_ptr<unsigned char[]> dib(raw);
    if (!dib || length == 0)
        return nullptr;
    zorIni* ini = settingsOf(settings);
    // Black-and-white AFP output that is not coded needs one-bit images, so pictures with more
    // levels are dithered here.
    const bool ditherForAFP =
        ini->getOutputFormat() == OUT_AFP && ini->getFormatType() == FT_BW && !ini->isCodedOutput();
    tagBITMAPINFOHEADER header;
    std::memcpy(&header, dib.get(), sizeof header);
    // A colour mask has one bit already and passes by, as does a picture from a one-bit rendering.
    if ((extractColor || ditherForAFP) && header.biBitCount != 1) {
        unsigned char* mono = nullptr;
        unsigned long monoLength = 0;
        // When dithering gives nothing back, the image is made from the DIB with its full depth.
        // On success the old buffer is freed, and the header is read again because its bit count
        // has changed.
        if (ditherDIB(dib.get(), length, &mono, &monoLength, blockId) == 0 && mono != nullptr) {
            dib.reset(mono);
            length = monoLength;
            std::memcpy(&header, dib.get(), sizeof header);
        }
    }
    // The buffer is handed over to the new image, so it is not used through dib after this.
    std::unique_ptr<zorImageObject> image(zorPageImages::newPageImage(dib.release(), length, blockId, iPageResolution));
    if (!image)
        throw "Unable to allocate image object for Page Raster Block";
    // The position is in pels of the page resolution. A block at column 240 whose picture was cut
    // by 70 columns is placed at 310.
    image->setAbsolutePos(block->bbox->topLeft.x * s + inked.x, block->bbox->topLeft.y * s + inked.y);
    // A one-bit image says where to draw but not in which colour, so the colour goes with the
    // object. Deeper images carry their colours in the pels.
    if (header.biBitCount == 1) {
        image->setFGColorSpace(colorSpace);
        image->setForeColor(static_cast<long>(color));
    }
    image->setRasterizedBlock(true);
    return image.release();
}

// ================================================================ page images and raster blocks

int zorXPDFSplashVisitor::pageModeFor(zorPage* page, zorImageObject* candidate)
{
    zorIni* ini = settingsOf(settings);
    // The starting choice, which the rules below may change one after the other. Their order
    // matters, since a later rule can override an earlier one.
    int mode = ini->isColor() ? PAGEBMP_COLOR : PAGEBMP_GREY;
    const _zorImgInfo* info = candidate != nullptr ? candidate->getIPImgInfo() : nullptr;
    // A page whose candidate image has one bit a pel is rendered in one bit too, unless the output
    // is LZW-coded TIFF.
    if (info != nullptr && info->BitsPerPixel == 1 &&
        !(ini->getOutputFormat() == OUT_TIFF && ini->getFormatType() == FT_LZW))
        mode = PAGEBMP_MONO;
    if (mode != PAGEBMP_MONO && ini->isCustomer("MonoPDFRenderer"))
        mode = PAGEBMP_MONO;
    // Black-and-white output is either rendered in one bit by the engine's own screen or rendered
    // in grey, to be dithered later by createImageFromPageBMP.
    if (mode != PAGEBMP_MONO && ini->getFormatType() == FT_BW)
        mode = ini->isCustomer("UseXPDFDither") ? PAGEBMP_MONO : PAGEBMP_GREY;
    // A page with a threshold needs the full colours to apply it, so grey is raised to colour. A
    // page that is already in one bit stays so.
    if (page->getThreshold() && (mode == PAGEBMP_GREY || mode == PAGEBMP_COLOR))
        mode = PAGEBMP_COLOR;
    return mode;
}

// Gives the page as a list of one image. Unless all is set, an image that already has the page
// resolution is used as it is, without rendering. Null means the page gave no picture.
zorLinkedList<zorGraphicObject>* zorXPDFSplashVisitor::processAndFetchPageAsImage(zorPage* page, bool all)
{
    if (page == nullptr)
        return nullptr;
    zorMedia* media = mediaOf(page);
    const float mediaW = media != nullptr ? static_cast<float>(media->getWidth()) : 0.0f;
    const float mediaH = media != nullptr ? static_cast<float>(media->getHeight()) : 0.0f;
    // The value 1 avoids a division by zero. Without a medium the width is 0, and the resolution
    // of the candidate is then not derived from it.
    const float units = media != nullptr && media->getResolution() != 0 ? media->getResolution() : 1.0f;
    const float widthInches = mediaW / units;

    zorImageObject* candidate = nullptr;
    auto* pdf = dynamic_cast<zorPDFPage*>(page);
    // A page marked for rasterizing gets no candidate, because its content has to be drawn.
    // Otherwise the first object of the page is looked at, through a reference if it is one.
    if (pdf != nullptr && !pdf->assertToBeRasterized() && media != nullptr && media->getObjectList() != nullptr &&
        media->getObjectList()->getFirst() != nullptr) {
        zorGraphicObject* first = media->getObjectList()->getFirst()->getInfo();
        if (first != nullptr && first->getType() == GOT_REFERENCE)
            first = static_cast<zorReferenceObject*>(first)->getObject();
        if (first != nullptr && first->getType() == GOT_IMAGE)
            candidate = static_cast<zorImageObject*>(first);
    }
    if (!all && candidate != nullptr) {
        int r = iPageResolution;
        if (_zorImgInfo* info = candidate->getIPImgInfo()) {
            // The resolution follows from how many pels cover the page's width: 1700 pels on 8.5
            // inches give 200. It is then snapped, so small rounding differences do not prevent a
            // match.
            r = widthInches > 0 ? static_cast<int>(static_cast<float>(info->Width) / widthInches) : r;
            r = zorNonCodedVisitor::snapResolution(r);
            info->XResolution = r;
            info->YResolution = r;
        }
        // At another resolution the image cannot stand for the page as it is, so the page is
        // rendered below.
        if (r == iPageResolution) {
            unsigned char* data = candidate->getImageBuffer();
            // The data must be long enough to hold a header before one is read from it. The header
            // is copied out, changed and copied back, because the buffer may not be aligned for
            // the structure.
            if (data != nullptr && candidate->getImageDataLength() >= DIB_HEADER) {
                tagBITMAPINFOHEADER h;
                std::memcpy(&h, data, sizeof h);
                h.biXPelsPerMeter = h.biYPelsPerMeter =
                    static_cast<int32_t>(zorUtils::round(static_cast<float>(r) / 0.0254f));
                std::memcpy(data, &h, sizeof h);
            }
            zorPageImages::setPageImageUnits(candidate, r);
            candidate->setXUnitsPerInch(static_cast<unsigned short>(r));
            candidate->setYUnitsPerInch(static_cast<unsigned short>(r));
            // This list does not own its image, which still belongs to the page. Deleting the list
            // must leave the image alone, unlike the list made after a rendering.
            auto* list = new (std::nothrow) zorLinkedList<zorGraphicObject>(false);
            if (list == nullptr)
                throw "Unable to allocate page image block";
            list->add(candidate);
            if (log != nullptr && (log->getLogLevel() & ZOR_LOG_WARNINGS) != 0)
                log->logInfo("PDF page has only one 1 bpp image of page size, so using the image as page content and "
                             "skipping PDF page rasterization");
            return list;
        }
    }

    const int mode = pageModeFor(page, candidate);
    // Created before the try block, so the device, the pixels and the callback are released after
    // the catch block has run, on each way out.
    Rendering rendering(this);
    // An error stored by an earlier page would otherwise be raised by the first check of this one.
    bErrorTriggered = false;
    std::unique_ptr<zorImageObject> image;
    try {
        rendering.use(page, mode);
        if (rendering.device == nullptr)
            return nullptr;
        // A region's corners are its first and last pixel: the page ends a
        // pixel before its media size.
        const float pixel = 1.0f / pixelScale(iPageResolution, page);
        // For a medium 12240 units wide at 1440 per inch and a resolution of 240, one pixel is 6
        // units. The last corner is then 12234, or pixel 2039, and the slice is 2040 wide.
        const _zorFloatPoint last{mediaW - pixel, mediaH - pixel};
        SplashBitmap* bitmap = settingsOf(settings)->getScaleToSize() != nullptr
                                   ? renderPage(page, rendering.device, 1)
                                   : createSplashBMP(page, rendering.device, {0, 0}, last, 1);
        if (bitmap == nullptr)
            return nullptr;
        // From here on the bitmap belongs to the rendering, and the device is already back with
        // the visitor.
        rendering.take(bitmap);
        _RBBox whole;
        whole.bbox = new _BBox{{0, 0}, last};
        image.reset(createImageFromPageBMP(page, rendering.width, rendering.height, rendering.rowSize, rendering.pixels,
                                           rendering.mode, {0, 0}, last, &whole, 1, false,
                                           zorGraphicObject::COLOR_SPACE_RGB, 0));
        // The image has its own copy of the pels, so the large bitmap is freed at once and not at
        // the end of the method.
        rendering.dropPixels();
        if (!image)
            return nullptr;
        // This list owns the image, so the caller deletes both by deleting the list.
        auto* list = new zorLinkedList<zorGraphicObject>(true);
        list->add(image.release());
        return list;
    } catch (...) {
        rethrowAsEngineError("\nError while creating image for PDF input Page Id \"%d\" using SplashOutput Device",
                             static_cast<int>(page->getParseId()),
                             "zorXPDFSplashVisitor::processAndFetchPageAsImage()");
    }
}

zorLinkedList<zorGraphicObject>* zorXPDFSplashVisitor::processAndFetchRasterBlocksAsImage(zorPage* page)
{
    // A page without raster blocks gives null, and no device is created for it.
    zorLinkedList<_RBBox>* blocks = page != nullptr ? page->getRasterBlocks() : nullptr;
    if (blocks == nullptr || blocks->getCount() == 0)
        return nullptr;
    // One rendering for all blocks is the normal way. The slice setting renders each block by
    // itself, which draws the page once for each block but holds smaller bitmaps.
    return settingsOf(settings)->isCustomer("SLICE") ? processRasterBlocksAsPageSlices(page, blocks)
                                                     : processRasterBlocks(page, blocks);
}

zorLinkedList<zorGraphicObject>* zorXPDFSplashVisitor::processRasterBlocks(zorPage* page,
                                                                           zorLinkedList<_RBBox>* blocks)
{
    if (page == nullptr || blocks == nullptr)
        return nullptr;
    zorIni* ini = settingsOf(settings);
    const bool devTest = ini->isDevTest() && log != nullptr;
    auto* pdf = dynamic_cast<zorPDFPage*>(page);
    // The smallest and largest corner of all raster blocks. The one bitmap spans them, and low is
    // the origin from which each block's place in it is counted.
    const _zorFloatPoint low = pdf != nullptr ? pdf->getMinRaster() : _zorFloatPoint{0, 0};
    const _zorFloatPoint high = pdf != nullptr ? pdf->getMaxRaster() : _zorFloatPoint{0, 0};
    Rendering rendering(this);
    bErrorTriggered = false;
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list;
    try {
        rendering.use(page, blocksMode(ini, blocks));
        if (rendering.device == nullptr)
            return nullptr;
        SplashBitmap* bitmap = ini->getScaleToSize() != nullptr ? renderPage(page, rendering.device, 1)
                                                                : createSplashBMP(page, rendering.device, low, high, 1);
        if (bitmap == nullptr)
            return nullptr;
        if (devTest)
            log->logInfo("\nGet Block Images from SplashImage");
        rendering.take(bitmap);
        // The number counts empty entries of the list too, so it stays the block's position in the
        // list. Images and development files carry it.
        int blockId = 0;
        for (zorNode<_RBBox>* node = blocks->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
            _RBBox* block = node->getInfo();
            ++blockId;
            if (block == nullptr)
                continue;
            const Clock::time_point start = Clock::now();
            if (devTest)
                log->logInfo("\n\tProcessing RasterBlockId=%d ColorSpace=%s ColorValue=0x%08X", blockId,
                             colourSpaceName(block->colorSpace), static_cast<unsigned>(block->color));
            // A one-bit rendering shows black and white alone: only a block
            // of black is searched for its colour there.
            const bool oneColour = block->singleColor && block->socaColor &&
                                   (rendering.mode != splashModeMono1 || blackBlock(block));
            // All blocks are cut from the same pixels, each into its own copy. The colour is
            // passed only when the block is searched for it, and the last argument asks for white
            // margins to be cut away.
            zorImageObject* image = createImageFromPageBMP(
                page, rendering.width, rendering.height, rendering.rowSize, rendering.pixels, rendering.mode, low, high,
                block, blockId, oneColour, static_cast<zorGraphicObject::zorColorSpace>(block->colorSpace),
                oneColour ? static_cast<unsigned long>(block->color) : 0, true);
            // A block without ink gives no image and is left out, so the list can be shorter than
            // the number of blocks.
            if (image != nullptr)
                addImage(list, image);
            if (devTest) {
                log->logInfo("\n\t\tTotal Processing");
                log->logInfo(" Time(ms)=%.2f", elapsedMs(start));
            }
        }
        // The list is null when no block gave an image.
        return list.release();
    } catch (...) {
        rethrowAsEngineError("\nError while creating image for PDF input Page Id \"%d\" using SplashOutput Device",
                             static_cast<int>(page->getParseId()),
                             "zorXPDFSplashVisitor::processAndFetchPageAsImage()");
    }
}

zorLinkedList<zorGraphicObject>* zorXPDFSplashVisitor::processRasterBlocksAsPageSlices(
    zorPage* page, zorLinkedList<_RBBox>* blocks)
{
    if (page == nullptr || blocks == nullptr)
        return nullptr;
    zorIni* ini = settingsOf(settings);
    // One-bit rendering is not among the choices here, unlike in blocksMode, so fax output gets
    // grey or colour slices.
    const int mode = ini->isColor() ? PAGEBMP_COLOR : PAGEBMP_GREY;
    Rendering rendering(this);
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list;
    try {
        int blockId = 0;
        for (zorNode<_RBBox>* node = blocks->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
            _RBBox* block = node->getInfo();
            ++blockId;
            if (block == nullptr || block->bbox == nullptr)
                continue;
            // Cleared for each block, because each one is a rendering of its own.
            bErrorTriggered = false;
            const bool oneColour = block->singleColor && block->socaColor;
            // A block of one colour is searched for it, which a 1-bit
            // rendering cannot show: it is rendered like the others.
            rendering.use(page, mode);
            // A missing device or bitmap ends the loop, but the images made so far are still
            // returned.
            if (rendering.device == nullptr)
                break;
            // The slice is the block itself, so its corner is also the origin for the cut below
            // and the region starts at column and row 0.
            SplashBitmap* bitmap =
                createSplashBMP(page, rendering.device, block->bbox->topLeft, block->bbox->bottomRight, blockId);
            if (bitmap == nullptr)
                break;
            // Gives the device back to the visitor, so the next pass through use() gets the same
            // one with its fonts already loaded.
            rendering.take(bitmap);
            zorImageObject* image = createImageFromPageBMP(
                page, rendering.width, rendering.height, rendering.rowSize, rendering.pixels, rendering.mode,
                block->bbox->topLeft, block->bbox->bottomRight, block, blockId, oneColour,
                static_cast<zorGraphicObject::zorColorSpace>(block->colorSpace),
                oneColour ? static_cast<unsigned long>(block->color) : 0);
            // Frees the pixels before the next slice is drawn, so one slice at a time is held in
            // memory.
            rendering.dropPixels();
            if (image != nullptr)
                addImage(list, image);
        }
        return list.release();
    } catch (...) {
        rethrowAsEngineError("\nError while creating images for Rastter Block for PDF input Page Id \"%d\" using "
                             "SplashOutput Device",
                             static_cast<int>(page->getParseId()),
                             "mzorXPDFSplashVisitor::processRasterBlocksAsPageSlices()");
    }
}
