#include "zorRasterVisitor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorAFPFont.h"
#include "zorBarcodeObject.h"
#include "zorAFPTextMetrics.h"
#include "zorCodePage.h"
#include "zorCompositeVisitors.h"
#include "zorControlObjects.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"
#include "zorCoordinateSystem.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIPSPage.h"
#include "zorImageConversion.h"
#include "zorImageObject.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorPDFPage.h"
#include "zorPage.h"
#include "zorPageImages.h"
#include "zorRasterImplementor.h"
#include "zorSpillFile.h"
#include "zorUtils.h"

namespace {
const int RASTER_DEFAULT_RESOLUTION = 240;
// PageRotation codes that turn a page only when it has the other
// orientation, and the code that counts as no rotation.
const int ROTATE_PORTRAIT = 362;
const int ROTATE_LANDSCAPE = 363;
const int ROTATE_NONE = 360;
// FormatType values: TIFF with JPEG compression, JPEG; the TIFF and PNG
// encodings that take grey pages as they are.
const int FT_TIFF_JPEG = 5;
const int FT_JPEG = 8;

// Standard output's file, spooled in the temporary folder while its pages
// are written: a multi-page TIFF patches offsets behind its pages, and a
// document of thousands of pages held in memory grows with every page.
// Copied out once the file is complete; the spool goes with the stream.
class StandardOutputSpool : public zorImgFileIOStream {
public:
    explicit StandardOutputSpool(std::unique_ptr<zorSpillFile> file)
        : zorImgFileIOStream(file->getPath().c_str(), ZORIMG_SRM_OPRN_READWRITE), spill(std::move(file))
    {
    }
    ~StandardOutputSpool() override { close(); }
    // Copies the whole file to out; false with errno set when a read or a
    // write fails.
    bool copyTo(FILE* out)
    {
        close();
        errno = getWriteError();
        if (errno != 0)
            return false;
        FILE* in = std::fopen(getName(), "rb");
        if (in == nullptr)
            return false;
        std::vector<unsigned char> chunk(1 << 20);
        bool ok = true;
        size_t n;
        while (ok && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
            ok = std::fwrite(chunk.data(), 1, n, out) == n;
        const int readError = std::ferror(in);
        std::fclose(in);
        if (ok && readError != 0) {
            errno = EIO;
            ok = false;
        }
        return ok;
    }

private:
    std::unique_ptr<zorSpillFile> spill;
};

long long rasterNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The bar code type of Data Matrix symbols.
const int kDataMatrix = 28;

// Image library failures become the system's error 13.
template <class F> void imageGuard(F&& f)
{
    try {
        f();
    } catch (zorImgException* e) {
        zorImageConversion::raiseImageError(e);
    }
}
} // namespace

zorRasterVisitor::zorRasterVisitor()
    : currentRotation(-1), backEnd(nullptr), initialized(false), imgProcessor(nullptr), outputStream(nullptr),
      keptPageDIB(nullptr), passThrough(false), barcodeWarned(false), subFont(nullptr), subFontSet(false)
{
    backEnd = getRMImp();
    setVisitorType("Raster");
}

zorRasterVisitor::~zorRasterVisitor()
{
    delete backEnd;
    delete imgProcessor;
    delete outputStream;
    delete keptPageDIB;
    // Fonts converted for this run go with it; a later run converts again.
    if (!outlineFolder.empty())
        zorUtils::removeDirectory(outlineFolder.c_str(), true);
}

void zorRasterVisitor::setCoordinateSystemAxisOrigin()
{
    if (backEnd != nullptr)
        backEnd->setCoordinateSystemAxisOrigin(coordinateSystem);
}

bool zorRasterVisitor::isProcessable(_zorImgInfo* info) { return info != nullptr && info->Compression == 0; }

// ================================================================ document

int zorRasterVisitor::initializeDoc(zorDocument* document)
{
    if (backEnd == nullptr)
        return -1;
    pageNoInDocument = 0;
    zorVisitor::initializeDoc(document);
    barcodeWarned = false;
    if (operationMode == OPMODE_OUTPUT && settings != nullptr && !settings->isSinglePageOutput())
        createImgProcInstance(getOutputFileName());
    currentDocName = documentName;
    backEnd->initializeDoc();
    initialized = true;
    passThrough = false;
    subFontSet = false;
    substituteFiles.clear();
    return 1;
}

void zorRasterVisitor::createImgProcInstance(const char* name)
{
    outputName = name != nullptr ? name : "";
    openImageOutput(settings, documentName, documentFileNumber, name, &outputStream, &imgProcessor);
}

void zorRasterVisitor::openImageOutput(zorIni* settings, const char* documentName, long documentNumber,
                                       const char* name, zorImgIOStream** stream, zorImgProcessor** processor)
{
    if (*processor != nullptr || settings == nullptr)
        return;
    // Standard output holds one file: a run that writes a file per page
    // cannot go there.
    const bool console = settings->isStdout() && !settings->isMemoryOutputStream();
    if (console && settings->isSinglePageOutput())
        throw new zorException(__FILE__, __LINE__, zorException::OPTION_NOT_ALLOWED, zorException::SEVERITY_ERROR,
                               true, "Standard output", "-so", "IOMode",
                               settings->getOutputFormatAsText() != nullptr ? settings->getOutputFormatAsText() : "");
    imageGuard([&] {
        if (console) {
            // Spooled and written out when the file is complete.
            std::unique_ptr<zorSpillFile> spill(new zorSpillFile());
            spill->create(settings->getTempPath(), "stdout");
            *stream = new StandardOutputSpool(std::move(spill));
        } else if (settings->isMemoryOutputStream()) {
            std::string streamName;
            if (documentName != nullptr && *documentName != '\0') {
                streamName = documentName;
            } else {
                char text[32];
                std::snprintf(text, sizeof text, "DOC_%ld", documentNumber);
                streamName = text;
            }
            *stream = new zorImgBufferIOStream(streamName.c_str(), ZORIMG_SRM_OPRN_READWRITE);
        } else {
            // The output is created here, so that one that cannot be
            // written is reported as such before any page is drawn.
            // Written under its hidden name, which becomes its name when the
            // run has ended well.
            const char* file = name != nullptr ? name : "";
            const std::string staged = *file != '\0' ? stageOutputFile(file) : std::string();
            if (FILE* probe = std::fopen(staged.c_str(), "wb")) {
                std::fclose(probe);
            } else {
                const int err = errno;
                throw new zorException(__FILE__, __LINE__, zorException::FILE_OPEN_FAILED,
                                       zorException::SEVERITY_ERROR, true, file, std::strerror(err));
            }
            auto* output = new zorImgFileIOStream(file, ZORIMG_SRM_OPRN_WRITE);
            output->setPath(staged.c_str());
            *stream = output;
        }
        *processor = new zorImgProcessor(*stream, static_cast<ZORIMG_ENCODETYPE>(settings->getFormatType()));
        (*processor)->setParameter(ZORIMG_PARAM_X_RESOLUTION, settings->getPageResolution());
        (*processor)->setParameter(ZORIMG_PARAM_Y_RESOLUTION, settings->getPageResolution());
    });
}

std::string zorRasterVisitor::pageOutputName(zorIni* settings, zorPage* page)
{
    std::string name = settings->getOutputFilePath() != nullptr ? settings->getOutputFilePath() : "";
    if (page != nullptr && page->getOutputFilename() != nullptr) {
        // A page file named from the root (by a script) stays where it is.
        if (page->getOutputFilename()[0] == '/')
            name.clear();
        name += page->getOutputFilename();
    }
    return name;
}

void zorRasterVisitor::saveImage()
{
    closeImageOutput(this, &outputStream, &imgProcessor);
}

void zorRasterVisitor::closeImageOutput(zorVisitor* owner, zorImgIOStream** stream, zorImgProcessor** processor)
{
    zorIni* settings = owner->getSettings();
    // Released whatever the finishing does.
    std::unique_ptr<zorImgProcessor> ownedProcessor(*processor);
    std::unique_ptr<zorImgIOStream> ownedStream(*stream);
    *processor = nullptr;
    *stream = nullptr;
    imageGuard([&] {
        if (ownedProcessor)
            ownedProcessor->finalize();
        auto* memory = dynamic_cast<zorImgBufferIOStream*>(ownedStream.get());
        if (settings != nullptr && settings->isMemoryOutputStream() && memory != nullptr &&
            !settings->isSinglePageOutput()) {
            // The document's one file goes to the caller as it was built,
            // never copied.
            unsigned long length = 0;
            unsigned char* data = memory->takeData(&length);
            owner->setMallocOutput(data, static_cast<long>(length));
        } else if (settings != nullptr && settings->isMemoryOutputStream() && ownedStream) {
            unsigned char* data = nullptr;
            unsigned long length = 0;
            ownedStream->getData(&data, &length, false);
            std::unique_ptr<unsigned char[]> owned(data);
            owner->setOutputBufferLength(static_cast<long>(length));
            owner->setOutputBuffer(reinterpret_cast<const char*>(data));
        } else if (auto* spool = dynamic_cast<StandardOutputSpool*>(ownedStream.get())) {
            // A full disk or a closed pipe is a failed run, never a short file.
            errno = 0;
            if (!spool->copyTo(stdout) || std::fflush(stdout) != 0 || std::ferror(stdout)) {
                const int err = errno != 0 ? errno : EIO;
                std::clearerr(stdout);
                throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR,
                                       zorException::SEVERITY_ERROR, true, "standard output", std::strerror(err));
            }
        } else if (settings != nullptr && settings->isStdout() && ownedStream) {
            unsigned char* data = nullptr;
            unsigned long length = 0;
            ownedStream->getData(&data, &length, false);
            std::unique_ptr<unsigned char[]> owned(data);
            writeToStandardOutput(data, length);
        } else if (auto* file = dynamic_cast<zorImgFileIOStream*>(ownedStream.get())) {
            // A page file cut short by a full disk is a failed run, never a
            // file that looks written.
            file->close();
            if (file->getWriteError() != 0)
                throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR,
                                       zorException::SEVERITY_ERROR, true,
                                       file->getName() != nullptr ? file->getName() : "",
                                       std::strerror(file->getWriteError()));
            // Whole: the file takes its name.
            commitOutputFile(file->getName());
        }
    });
}

bool zorRasterVisitor::writesStandardOutput() const
{
    return settings != nullptr && settings->isStdout() && !settings->isMemoryOutputStream();
}

void zorRasterVisitor::writeToStandardOutput(const unsigned char* data, unsigned long length)
{
    // A full disk or a closed pipe is a failed run, never a short file.
    errno = 0;
    const bool written = (length == 0 || std::fwrite(data, 1, length, stdout) == length) && std::fflush(stdout) == 0 &&
                         !std::ferror(stdout);
    if (!written) {
        const int err = errno != 0 ? errno : EIO;
        std::clearerr(stdout);
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR,
                               true, "standard output", std::strerror(err));
    }
}

void zorRasterVisitor::dropImageOutput(zorVisitor* owner, zorImgIOStream** stream, zorImgProcessor** processor)
{
    // An aborted run leaves no partly written file behind.
    delete *processor;
    *processor = nullptr;
    delete *stream;
    *stream = nullptr;
    zorIni* settings = owner->getSettings();
    // Memory and standard output made no file, and a file of that name
    // is not this run's.
    if (owner->getOutputFileName() != nullptr &&
        (settings == nullptr || (!settings->isMemoryOutputStream() && !settings->isStdout())))
        dropOutputFile(owner->getOutputFileName());
}

void zorRasterVisitor::dropPageOutput(zorIni* settings, const std::string& file, zorImgIOStream** stream,
                                      zorImgProcessor** processor)
{
    bool open = *processor != nullptr;
    delete *processor;
    *processor = nullptr;
    delete *stream;
    *stream = nullptr;
    if (open && !file.empty() && (settings == nullptr || !settings->isMemoryOutputStream()))
        dropOutputFile(file.c_str());
}

void zorRasterVisitor::finalizeDoc()
{
    if (!initialized)
        return;
    zorVisitor::finalizeDoc();
    pageNoInDocument = 0;
    backEnd->finalizeDoc();
}

void zorRasterVisitor::cleanup()
{
    if (settings == nullptr || !settings->isSinglePageOutput()) {
        if (isExceptionProcess()) {
            dropImageOutput(this, &outputStream, &imgProcessor);
        } else {
            saveImage();
        }
    } else if (isExceptionProcess()) {
        // The page the failure interrupted was never finished.
        dropPageOutput(settings, outputName, &outputStream, &imgProcessor);
    }
    initialized = false;
}

// ================================================================ page

void zorRasterVisitor::initializePage(zorPage* page)
{
    if (!initialized)
        return;
    passThrough = false;
    const bool colourOn = settings != nullptr && settings->isColor();
    const int formatType = settings != nullptr ? settings->getFormatType() : 0;
    const uint64_t outputFormat = settings != nullptr ? settings->getOutputFormat() : 0;

    ++currentPageNo;
    ++pageNoInDocument;
    // The back end forgets its font at every page.
    subFontSet = false;
    resetPageOffset();
    zorVisitor::initializePage(page);
    inRasterizedArea = false;
    inRasterizedClip = false;
    findRasterBlocks(page);

    if (operationMode == OPMODE_OUTPUT && settings != nullptr && settings->isSinglePageOutput()) {
        createImgProcInstance(pageOutputName(settings, page).c_str());
    }
    const bool colour = operationMode == OPMODE_RASTER ? colourOn
                                                       : colourOn && (formatType == FT_JPEG || formatType == FT_TIFF_JPEG);

    int depth = 1;
    int64_t width = pageWidth, height = pageHeight, resolution = pageResolution;
    if (getPageGeometry(page, &width, &height, &resolution)) {
        zorMedia* media = dynamic_cast<zorMedia*>(page);
        depth = media->getColorDepth();
        zorIPSPage* ips = dynamic_cast<zorIPSPage*>(page);
        if (page->getType() == zorPage::PAGE_IPS && ips != nullptr && ips->getSubType() == zorIPSPage::SUB_PDF) {
            zorPDFPage* pdf = dynamic_cast<zorPDFPage*>(page);
            auto* image = dynamic_cast<zorImageObject*>(media->getFirstImage());
            if (pdf != nullptr && !pdf->assertToBeRasterized() && image != nullptr &&
                image->isPassable(static_cast<unsigned>(outputFormat), formatType, colourOn) &&
                atOutputResolution(image->getCompressedDataInfo(), width, resolution,
                                   settings != nullptr ? settings->getPageResolution() : 0))
                passThrough = true;
        }
    }
    settlePageExtent(page, &width, &height, &resolution);
    pageWidth = static_cast<long>(width);
    pageHeight = static_cast<long>(height);
    pageResolution = static_cast<long>(resolution);
    // Positions are placed in page units.
    if (coordinateSystem != nullptr) {
        coordinateSystem->setResolution(static_cast<unsigned short>(resolution > 65535 ? 65535 : resolution));
        coordinateSystem->setIExtent(static_cast<float>(width < 0 ? 0 : width));
        coordinateSystem->setBExtent(static_cast<float>(height < 0 ? 0 : height));
    }

    currentRotation = pageRotation(page, settings, width, height);

    if (!passThrough) {
        const auto space = static_cast<zorGraphicObject::zorColorSpace>(page != nullptr ? page->getBackgroundColorSpace()
                                                                                         : 0);
        backEnd->initializePage(pageWidth, pageHeight, pageResolution, settings != nullptr ? settings->getPageResolution() : 300,
                                space, page != nullptr ? page->getBackgroundColor() : 0, depth, colour,
                                currentRotation, currentPageNo);
    }
    if (log != nullptr && (log->getLogLevel() & ZOR_LOG_WARNINGS) != 0)
        logContainerBegin(page);
}

// ================================================================ raster blocks

void zorRasterVisitor::findRasterBlocks(zorPage* page)
{
    rasterBlocks.clear();
    auto* pdf = dynamic_cast<zorPDFPage*>(page);
    blocksPageKnown = pdf != nullptr;
    if (pdf != nullptr)
        blocksPage = _BBox{{0, 0}, {static_cast<float>(pdf->getWidth()), static_cast<float>(pdf->getHeight())}};
    zorLinkedList<_RBBox>* blocks = page != nullptr ? page->getRasterBlocks() : nullptr;
    if (blocks == nullptr)
        return;
    for (zorNode<_RBBox>* n = blocks->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        const _RBBox* block = n->getInfo();
        if (block != nullptr && block->bbox != nullptr)
            rasterBlocks.push_back(*block->bbox);
    }
}

bool zorRasterVisitor::passesOver(zorGraphicObject* object) const
{
    return inRasterizedArea || inRasterizedClip || (object != nullptr && object->hasTobeRasterized());
}

bool zorRasterVisitor::leftToBlock(zorGraphicObject* object) const
{
    if (object == nullptr || !object->hasTobeRasterized() || object->getBBox() == nullptr)
        return false;
    // Blocks end at the page's edges: a glyph reaching past one (a line
    // set across the top of the page) is in its block by what is on the
    // page.
    _BBox box = *object->getBBox();
    if (blocksPageKnown) {
        box.topLeft.x = std::max(box.topLeft.x, blocksPage.topLeft.x);
        box.topLeft.y = std::max(box.topLeft.y, blocksPage.topLeft.y);
        box.bottomRight.x = std::min(box.bottomRight.x, blocksPage.bottomRight.x);
        box.bottomRight.y = std::min(box.bottomRight.y, blocksPage.bottomRight.y);
    }
    for (const _BBox& block : rasterBlocks)
        if (isWithinOnWholeUnits(box, block))
            return true;
    return false;
}

void zorRasterVisitor::beginControlObject(zorBeginControlObject* control)
{
    if (control == nullptr || inRasterizedClip)
        return;
    if (control->hasTobeRasterized() && (control->getFlags() & CTRL_CLIP_BEGIN) != 0)
        inRasterizedClip = true;
}

void zorRasterVisitor::endControlObject(zorEndControlObject* control)
{
    if (control != nullptr && !inRasterizedClip && !inRasterizedArea)
        endSubpath(control->getFlags());
    if (control != nullptr && inRasterizedClip && (control->getFlags() & CTRL_CLIP_END) != 0)
        inRasterizedClip = false;
}

// The page's one image goes out as read only at the output resolution: its
// data carry no other, so an image of another resolution would give a page
// of another size. Its resolution is its pixels over the page's inches,
// snapped to a standard one.
bool zorRasterVisitor::atOutputResolution(_zorImgInfo* info, int64_t width, int64_t resolution, int output)
{
    if (info == nullptr || width <= 0 || resolution <= 0)
        return false;
    const float inches = static_cast<float>(width) / static_cast<float>(resolution);
    const int d = zorNonCodedVisitor::snapResolution(static_cast<int>(static_cast<float>(info->Width) / inches));
    info->XResolution = d;
    info->YResolution = d;
    return d == output;
}

void zorRasterVisitor::settlePageExtent(zorPage* page, int64_t* width, int64_t* height, int64_t* resolution)
{
    if (*resolution == 0)
        *resolution = RASTER_DEFAULT_RESOLUTION;
    // The medium, where larger, widens the page.
    if (page != nullptr) {
        *width = std::max(*width, static_cast<int64_t>(page->getMediumWidth()));
        *height = std::max(*height, static_cast<int64_t>(page->getMediumHeight()));
    }
}

int zorRasterVisitor::pageRotation(zorPage* page, zorIni* settings, int64_t width, int64_t height)
{
    int rotation = page != nullptr ? page->getRotation() : -1;
    if (rotation == -1) {
        const int code = settings != nullptr ? static_cast<int16_t>(settings->getPageRotation()) : 0;
        rotation = code;
        if (code == ROTATE_PORTRAIT && width > height)
            rotation = 90;
        else if (code == ROTATE_LANDSCAPE && width < height)
            rotation = 90;
    }
    return rotation == ROTATE_NONE ? 0 : rotation;
}

void zorRasterVisitor::finalizePage()
{
    if (!initialized)
        return;
    // A page with texts no font can draw is never written without them.
    failOnTextsWithoutFont();
    if (passThrough && currentPage != nullptr && currentPage->getType() == zorPage::PAGE_IPS) {
        finalizePassThroughPage();
        currentRotation = -1;
        return;
    }
    long w = pageWidth, h = pageHeight;
    bool resized = false;
    resizePage(&w, &h, &resized);

    backEnd->finalizePage();
    _zorImgDIB* bitmap = backEnd->getPageDIB();
    bool thresholded = false;
    if (bitmap != nullptr) {
        _zorImgDIB* bw = thresholdPageBitmap(bitmap);
        if (bw == nullptr && operationMode == OPMODE_OUTPUT)
            bw = twoTonePageBitmap(bitmap);
        if (bw != nullptr) {
            bitmap = bw;
            thresholded = true;
            w = bitmap->Header->biWidth;
            h = bitmap->Header->biHeight;
        }
    }
    if (operationMode == OPMODE_RASTER) {
        delete keptPageDIB;
        keptPageDIB = bitmap;
        if (thresholded) {
            backEnd->deletePageObjects();
        } else {
            backEnd->unlinkPageObjects();
        }
        currentRotation = -1;
        return;
    }
    std::unique_ptr<_zorImgDIB> ownedThreshold(thresholded ? bitmap : nullptr);
    if (bitmap != nullptr)
        encodePage(bitmap, w, h, resized, thresholded);
    ownedThreshold.reset();
    if (settings != nullptr && settings->isSinglePageOutput())
        saveImage();
    backEnd->deletePageObjects();
    currentRotation = -1;
}

_zorImgDIB* zorRasterVisitor::twoTonePageBitmap(_zorImgDIB* bitmap)
{
    // Fax encodings store one bit a pixel: a page drawn in black and white
    // only goes there without the dithering a grey page needs, pixel for
    // pixel the same.
    if (settings == nullptr || settings->isColor() || bitmap->Header == nullptr || bitmap->Header->biBitCount != 8 ||
        bitmap->ColorTable == nullptr)
        return nullptr;
    const int ft = settings->getFormatType();
    if (ft != ZORIMG_ENCODETYPE_TIFF_G3_1D && ft != ZORIMG_ENCODETYPE_TIFF_G3_2D && ft != ZORIMG_ENCODETYPE_TIFF_G4)
        return nullptr;
    // 0 black, 1 white, 2 any other colour.
    unsigned char tone[256];
    bool coloured = false;
    for (int i = 0; i < 256; ++i) {
        const _zorRGBQuad& c = bitmap->ColorTable[i];
        tone[i] = c.Red == 0 && c.Green == 0 && c.Blue == 0 ? 0 : c.Red == 255 && c.Green == 255 && c.Blue == 255 ? 1 : 2;
        coloured = coloured || tone[i] == 2;
    }
    const int width = bitmap->Header->biWidth;
    const int height = bitmap->Header->biHeight < 0 ? -bitmap->Header->biHeight : bitmap->Header->biHeight;
    const size_t inStride = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, 8));
    // Entry 0 white, entry 1 black: ink is a set bit. Each row is cleared
    // below as it is made.
    std::unique_ptr<_zorImgDIB> bw(zorImgDIBUtils::createDIB(
        static_cast<unsigned long>(width), static_cast<unsigned long>(height), 1, settings->getPageResolution(),
        settings->getPageResolution(), 2, nullptr, 0, false));
    if (!bw || bw->Bits == nullptr)
        return nullptr;
    const size_t outStride = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, 1));
    unsigned char ink[256];
    for (int i = 0; i < 256; ++i)
        ink[i] = tone[i] == 0 ? 1 : 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bitmap->Bits + inStride * static_cast<size_t>(y);
        unsigned char* out = bw->Bits + outStride * static_cast<size_t>(y);
        std::memset(out, 0, outStride);
        // Eight pixels a byte, then the pixels of the last, partial byte;
        // eight pixels like the eight before (a page's blank stretches)
        // give the same byte. Only a palette with a colour of its own can
        // have a pixel of it, which ends the making.
        int x = 0;
        uint64_t lastEight = 0;
        unsigned char lastByte = 0;
        bool known = false;
        for (; x + 8 <= width; x += 8) {
            const unsigned char* p = row + x;
            uint64_t eight;
            std::memcpy(&eight, p, sizeof eight);
            if (!known || eight != lastEight) {
                if (coloured && (tone[p[0]] | tone[p[1]] | tone[p[2]] | tone[p[3]] | tone[p[4]] | tone[p[5]] |
                                 tone[p[6]] | tone[p[7]]) >= 2)
                    return nullptr;
                lastByte = static_cast<unsigned char>(ink[p[0]] << 7 | ink[p[1]] << 6 | ink[p[2]] << 5 |
                                                      ink[p[3]] << 4 | ink[p[4]] << 3 | ink[p[5]] << 2 |
                                                      ink[p[6]] << 1 | ink[p[7]]);
                lastEight = eight;
                known = true;
            }
            out[x >> 3] = lastByte;
        }
        for (; x < width; ++x) {
            if (tone[row[x]] == 2)
                return nullptr;
            if (ink[row[x]] != 0)
                out[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    }
    return bw.release();
}

void zorRasterVisitor::resizePage(long* w, long* h, bool* resized)
{
    if (settings == nullptr)
        return;
    const bool timed = log != nullptr && log->getLogLevel() != 0;
    const float outRes = static_cast<float>(settings->getPageResolution());
    const float pageRes = static_cast<float>(pageResolution != 0 ? pageResolution : RASTER_DEFAULT_RESOLUTION);
    _zorFloatSize outputSize = settings->getOutputSize();
    if (outputSize.width > 0 || outputSize.height > 0) {
        const float fw = static_cast<float>(*w) * outRes / pageRes;
        const float fh = static_cast<float>(*h) * outRes / pageRes;
        _zorFloatSize target = getResizeInfo(static_cast<float>(static_cast<long>(fw)),
                                             static_cast<float>(static_cast<long>(fh)));
        const long nw = static_cast<long>(zorUtils::round(target.width));
        const long nh = static_cast<long>(zorUtils::round(target.height));
        if (target.width != fw || target.height != fh) {
            const long long start = timed ? rasterNowMs() : 0;
            *resized = true;
            backEnd->resize(static_cast<int>(nw), static_cast<int>(nh));
            *w = nw;
            *h = nh;
            if (timed)
                log->logInfo("\n==>Resized, OldSize:(%d, %d), NewSize:(%ld, %ld),  TimeTaken=%ld(ms)\n",
                             static_cast<int>(zorUtils::round(fw)), static_cast<int>(zorUtils::round(fh)), nw, nh,
                             static_cast<long>(rasterNowMs() - start));
        }
    }
    _ScaleSize* scale = settings->getOutputScale();
    if (scale != nullptr) {
        // The size test works at the record's own resolution: the page's
        // size in output pixels is brought to it first.
        float sw = *resized ? static_cast<float>(*w) : static_cast<float>(*w) * outRes / pageRes;
        float sh = *resized ? static_cast<float>(*h) : static_cast<float>(*h) * outRes / pageRes;
        if (scale->resolution > 0 && outRes > 0) {
            sw = sw * static_cast<float>(scale->resolution) / outRes;
            sh = sh * static_cast<float>(scale->resolution) / outRes;
        }
        if (scale->assertSize(_zorFloatSize{sw, sh})) {
            const long nw = static_cast<long>(zorUtils::round(scale->width));
            const long nh = static_cast<long>(zorUtils::round(scale->height));
            const long long start = timed ? rasterNowMs() : 0;
            *resized = true;
            backEnd->resize(static_cast<int>(nw), static_cast<int>(nh));
            if (timed) {
                const char* text = settings->getAttribute("OutputScale");
                log->logInfo("\n==>Resize=Yes, OldSize:(%ld, %ld), NewSize:(%ld, %ld), OutputScaleInfo:%s, "
                             "TimeTaken=%ld(ms)\n",
                             *w, *h, nw, nh, text != nullptr ? text : "", static_cast<long>(rasterNowMs() - start));
            }
            *w = nw;
            *h = nh;
        }
    }
}

void zorRasterVisitor::encodePage(_zorImgDIB* bitmap, long w, long h, bool resized, bool thresholded)
{
    std::unique_ptr<_zorImgDIB> rotated;
    imageGuard([&] {
        _zorImgDIB* page = bitmap;
        if (settings->isDevTest()) {
            char path[1024];
            std::snprintf(path, sizeof path, "%sgd_page_%03d.dib",
                          settings->getTempPath() != nullptr ? settings->getTempPath() : "", currentPageNo);
            zorImgDIBUtils::writeDIB(path, page);
        }
        if (currentRotation != 0 && currentRotation != 360) {
            rotated.reset(imgProcessor != nullptr ? rotatePageBitmap(this, *imgProcessor, page, w, h) : nullptr);
            if (rotated)
                page = rotated.get();
        }
        const float outRes = static_cast<float>(settings->getPageResolution());
        const float pageRes = static_cast<float>(pageResolution != 0 ? pageResolution : RASTER_DEFAULT_RESOLUTION);
        int outputWidth = 0;
        if (currentRotation == 0 || currentRotation == 180)
            outputWidth = resized || thresholded ? static_cast<int>(w)
                                                 : static_cast<int>(static_cast<float>(pageWidth) / pageRes * outRes);
        else if (currentRotation == 90 || currentRotation == 270)
            outputWidth = resized || thresholded ? static_cast<int>(h)
                                                 : static_cast<int>(static_cast<float>(pageHeight) / pageRes * outRes);
        if (imgProcessor == nullptr)
            return;
        zorImgProcessor& p = *imgProcessor;
        if (settings->isColor()) {
            p.setParameter(ZORIMG_PARAM_COLOR_SPACE, 1);
        } else if (thresholded) {
            p.setParameter(ZORIMG_PARAM_COLOR_SPACE, 6);
        } else {
            p.setParameter(ZORIMG_PARAM_COLOR_SPACE, 0);
            const int ft = settings->getFormatType();
            if (ft == 0 || ft == 6 || ft == 7 || ft == 27)
                p.setParameter(ZORIMG_PARAM_FILL_DATA_WITH_GRAYSCALE_VALUE, 0);
        }
        p.setParameter(ZORIMG_PARAM_JPEG_QUALITY, settings->getJPEGQuality());
        p.setParameter(ZORIMG_PARAM_OUTPUT_WIDTH, outputWidth);
        p.setParameter(ZORIMG_PARAM_X_RESOLUTION, settings->getPageResolution());
        p.setParameter(ZORIMG_PARAM_Y_RESOLUTION, settings->getPageResolution());
        p.setParameter(ZORIMG_PARAM_PHOTOMETRIC, 1);
        if (settings->isBWSamplerDither())
            p.setParameter(ZORIMG_PARAM_DITHER_METHOD, settings->getDitherMethodId());
        p.setParameter(ZORIMG_PARAM_SWAP_RGB2BGR, 1);
        p.pageInitialize(nullptr);
        p.encode(page);
        p.pageFinalize();
        if (log != nullptr && (log->getLogLevel() & ZOR_LOG_WARNINGS) != 0)
            logContainerEnd(currentPage);
    });
}

_zorImgDIB* zorRasterVisitor::rotatePageBitmap(zorVisitor* owner, zorImgProcessor& processor, _zorImgDIB* bitmap,
                                               long width, long height)
{
    zorIni* settings = owner->getSettings();
    const int angle = owner->getOutputRotation(static_cast<float>(width), static_cast<float>(height));
    const int filter = settings != nullptr && settings->getRotationFilter() > 0 ? settings->getRotationFilter() : 0;
    return processor.rotateDIB(bitmap, static_cast<ZORIMG_ROTATION>(angle), static_cast<ZORIMG_IPM>(filter));
}

void zorRasterVisitor::addEncodedImagePage(zorImgProcessor& p, zorImageObject* image, int resolution)
{
    _zorImgInfo* info = image->getCompressedDataInfo();
    imageGuard([&] {
        p.setParameter(ZORIMG_PARAM_COLOR_SPACE, info->BitsPerPixel == 1 ? 6 : info->BitsPerPixel == 8 ? 0 : 1);
        p.setParameter(ZORIMG_PARAM_PHOTOMETRIC, static_cast<int>(info->Photometric));
        p.setParameter(ZORIMG_PARAM_X_RESOLUTION, resolution);
        p.setParameter(ZORIMG_PARAM_Y_RESOLUTION, resolution);
        p.pageInitialize(nullptr);
        p.addEncodedPageData(info, image->getCompressedData(), static_cast<unsigned int>(image->getCompressedDataLen()));
        p.pageFinalize();
    });
}

void zorRasterVisitor::finalizePassThroughPage()
{
    zorMedia* media = dynamic_cast<zorMedia*>(currentPage);
    auto* image = media != nullptr ? dynamic_cast<zorImageObject*>(media->getFirstImage()) : nullptr;
    _zorImgInfo* info = image != nullptr ? image->getCompressedDataInfo() : nullptr;
    if (info != nullptr && imgProcessor != nullptr) {
        // Unlike the drawn pages, failures here used to escape as image
        // library exceptions: they become error 13 too.
        addEncodedImagePage(*imgProcessor, image, settings->getPageResolution());
        if (log != nullptr && (log->getLogLevel() & ZOR_LOG_WARNINGS) != 0) {
            const int res = settings->getPageResolution() > 0 ? settings->getPageResolution() : 1;
            log->logInfo("\n-->Image, ImgSize=(W:%d[%0.2fmm], H:%d[%0.2fmm]), Type=%s, BPP=%d, Resolution=%d",
                         static_cast<int>(info->Width), info->Width * 25.4 / res, static_cast<int>(info->Height),
                         info->Height * 25.4 / res, zorImgUtils::getEncodeTypeName(settings->getFormatType()),
                         static_cast<int>(info->BitsPerPixel), res);
            logContainerEnd(currentPage);
        }
    }
    if (settings->isSinglePageOutput())
        saveImage();
}

// ================================================================ page objects

void zorRasterVisitor::writeTextUsingSubFont(zorTextObject* text)
{
    const unsigned char* converted = text->getText();
    if (converted == nullptr ||
        isTextNULL(text, reinterpret_cast<const char*>(converted),
                   static_cast<int>(std::strlen(reinterpret_cast<const char*>(converted)))))
        return;
    zorAFPFont* font = text->getAfpFont();
    if (font == nullptr && text->getMappedFont() != nullptr) {
        font = dynamic_cast<zorAFPFont*>(text->getMappedFont()->getMappedRes());
        if (font != nullptr)
            text->setAfpFont(font);
    }
    // An outline font is drawn at the size its Map Coded Font names, as in
    // PDF output.
    assertTextForOutline(text, font);
    tagCODEPAGE_USEDCHAR* record = font != nullptr ? getCodePageUsedCharObj(text, font, false) : nullptr;
    // The back end's font is chosen for every text: outline, font-file and
    // raster texts between two texts of one font set the back end's font
    // themselves, and a page or overlay start clears it, so a font kept from
    // an earlier text could draw in another font or in none.
    subFontSet = true;
    subFont = font;
    if (!backEnd->setFont(text, font, record)) {
        // Neither the font nor the default font has a file anywhere.
        noteTextWithoutFont(font, "Helvetica");
        return;
    }
    long colour = 0;
    // A font whose character set and code page were found keeps the AFP
    // positions: the substitute's glyphs are drawn one at a time and
    // advanced by the set's own metrics. Other fonts, and .zfm records,
    // whose widths belong to another font, draw the text whole.
    zorCodePage* codePage = zorAFPTextMetrics::codePageOf(text, font);
    const bool found = font != nullptr && font->isCharSetFound() && codePage != nullptr && codePage->isFound();
    float width = 0;
    if (found && record != nullptr && !font->doesFontMetricExist()) {
        const int spaceCode = text->getMappedFont() != nullptr ? codePage->getSpaceCharCodePoint() : 0x40;
        width = backEnd->writeText(text, font, record, reinterpret_cast<char*>(const_cast<unsigned char*>(converted)),
                                   static_cast<int>(std::strlen(reinterpret_cast<const char*>(converted))), spaceCode,
                                   &colour, false);
    } else {
        width = backEnd->writeText(text, font, &colour);
    }
    if (width > 0 && coordinateSystem != nullptr)
        coordinateSystem->incrementIValue(width);
    if (log != nullptr && (log->getLogLevel() & ZOR_LOG_FONT) != 0) {
        _zorFloatPoint at = coordinateSystem != nullptr ? coordinateSystem->getNativePos() : _zorFloatPoint{0, 0};
        log->logInfo("\n  @(%.2f,%.2f)>%s< %s", at.x, at.y, reinterpret_cast<const char*>(converted),
                     width < 0 ? " (text not written)" : "");
    }
}

void zorRasterVisitor::writeBarcodeObject(zorBarcodeObject* barcode)
{
    if (!initialized || barcode == nullptr)
        return;
    if (barcode->getBarcodeType() == kDataMatrix) {
        if (drawsFigure(barcode) && barcode->getSymbolList() != nullptr)
            writeDataMatrixSymbols(barcode);
        return;
    }
    if (barcodeWarned)
        return;
    barcodeWarned = true;
    const char* text = "Warning! Bar codes are not drawn in raster output.";
    if (log != nullptr && (log->getLogLevel() & ZOR_LOG_DETAIL) != 0)
        log->logInfo("\n%s", text);
    if (!zorGlobalDSPool::isQuietMode())
        std::fprintf(pSTDERR != nullptr ? pSTDERR : stderr, "%s\n", text);
}

void zorRasterVisitor::writeDataMatrixSymbols(zorBarcodeObject* barcode)
{
    // Drawn along the page's axes from the object's position, turned by the
    // object's I-axis rotation, as PDF output places the symbol's image; the
    // coordinate system is given back as it was.
    struct Keep {
        zorCoordinateSystem* cs;
        _zorFloatPoint position;
        int iAxis, bAxis;
        ~Keep()
        {
            cs->setNativePos(position);
            cs->setIAxisOrientation(iAxis);
            cs->setBAxisOrientation(bAxis);
        }
    } keep{coordinateSystem, coordinateSystem->getNativePos(), coordinateSystem->getIAxisOrientation(),
           coordinateSystem->getBAxisOrientation()};
    coordinateSystem->setIAxisOrientation(0);
    coordinateSystem->setBAxisOrientation(90);
    _zorFloatPoint base = coordinateSystem->translatePoint(barcode->getAbsoluteXPos(), barcode->getAbsoluteYPos());
    base.x += static_cast<float>(pageOffset.cx);
    base.y += static_cast<float>(pageOffset.cy);
    const float s = figureScale(barcode, false);
    const unsigned short turn = barcode->getIAxisRot() % 360;
    // A point of the symbol, (u, v) page units along its I and B axes.
    auto onPage = [&](float u, float v) {
        switch (turn) {
        case 90: return _zorFloatPoint{base.x - v, base.y + u};
        case 180: return _zorFloatPoint{base.x - u, base.y - v};
        case 270: return _zorFloatPoint{base.x + v, base.y - u};
        default: return _zorFloatPoint{base.x + u, base.y + v};
        }
    };
    const unsigned long colour =
        static_cast<unsigned long>(zorUtils::toRGB(barcode->getFGColorSpace(),
                                                   static_cast<unsigned long>(barcode->getForeColor())));
    for (zorNode<zorBarcodeSymbol>* node = barcode->getSymbolList()->getFirst(); node != nullptr;
         node = node->getNextNodePtr()) {
        zorBarcodeSymbol* symbol = node->getInfo();
        if (symbol == nullptr || !symbol->isPresentSymbol() || symbol->getPrintData() == nullptr ||
            symbol->getPrintDataLength() <= 0)
            continue;
        // One bit an object unit, rows whole bytes, set bits dark.
        const auto width = static_cast<long>(symbol->getWidth());
        const auto height = static_cast<long>(symbol->getHeight());
        const long rowBytes = (width + 7) / 8;
        if (width <= 0 || height <= 0 || rowBytes * height > symbol->getPrintDataLength())
            continue;
        const float u0 = (symbol->getXPosition() + barcode->getContentXOrigin()) * s;
        const float v0 = (symbol->getYPosition() + barcode->getContentYOrigin()) * s;
        const unsigned char* bits = symbol->getPrintData();
        for (long y = 0; y < height; ++y) {
            const unsigned char* row = bits + y * rowBytes;
            for (long x = 0; x < width;) {
                if ((row[x >> 3] & (0x80 >> (x & 7))) == 0) {
                    ++x;
                    continue;
                }
                long end = x;
                while (end < width && (row[end >> 3] & (0x80 >> (end & 7))) != 0)
                    ++end;
                // The back end fills both corners: the far one stays just
                // inside the run, or runs would grow by a pel.
                const float inside = 0.01f;
                const _zorFloatPoint a = onPage(u0 + static_cast<float>(x) * s, v0 + static_cast<float>(y) * s);
                const _zorFloatPoint b =
                    onPage(u0 + static_cast<float>(end) * s - inside, v0 + static_cast<float>(y + 1) * s - inside);
                backEnd->writeRectangle(_zorFloatPoint{std::min(a.x, b.x), std::min(a.y, b.y)},
                                        _zorFloatPoint{std::max(a.x, b.x), std::max(a.y, b.y)},
                                        zorGraphicObject::COLOR_SPACE_RGB, colour, true);
                x = end;
            }
        }
        const _zorFloatPoint far = onPage(u0 + static_cast<float>(width) * s, v0 + static_cast<float>(height) * s);
        outOfPageBounds(onPage(u0, v0), far, turn, reinterpret_cast<const unsigned char*>("Barcode"), static_cast<GraphObjectType>(barcode->getType()));
    }
}

// ================================================================ page images

zorLinkedList<zorGraphicObject>* zorRasterVisitor::processAndFetchPageAsImage(zorPage* page, bool)
{
    if (page == nullptr || keptPageDIB == nullptr)
        return nullptr;
    std::unique_ptr<_zorImgDIB> bitmap(keptPageDIB);
    keptPageDIB = nullptr;
    const unsigned long length = zorImgDIBUtils::getDIBDataLength(bitmap.get());
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[length]);
    if (!data)
        throw "Unable to allocate memory for image data\n";
    std::memcpy(data.get(), bitmap->Buffer, length);
    const int res = settings != nullptr ? settings->getPageResolution() : 300;
    std::unique_ptr<zorImageObject> image(zorPageImages::newPageImage(data.release(), length, currentPageNo, res));
    if (!image)
        throw "Unable to allocate memory for creating image object";
    auto* list = new (std::nothrow) zorLinkedList<zorGraphicObject>(true);
    if (list == nullptr)
        throw "Unable to allocate page image block";
    list->add(image.release());
    return list;
}
