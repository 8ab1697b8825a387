/*
 * Turns the PDF engine's page, state and colour calls into settings on the current zorPDFPage and
 * into the drawing state kept between calls. startPage() clears what the page before left and
 * gives the page its matrix, size and name; endPage() writes what is still held back and closes
 * the open clip block. Between them, saveState() and restoreState() keep stacks of clips, dashes,
 * soft masks and opacities in step with the engine's own state. The document, page and log
 * references have to be set before startPage().
 */
#include "zorIPSOutputDev.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <poppler/Catalog.h>
#include <poppler/GfxState.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorPDFFontText.h"
#include "zorPDFPage.h"
#include "zorSFMethodsFactory.h"

namespace {
const int DEFAULT_PAGE_RESOLUTION = 2880;
// The colour space of a pattern, which has no colour value.
const auto PATTERN_SPACE = static_cast<zorGraphicObject::zorColorSpace>(7);

zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

// A page dimension in page units as the model holds it. The PDF may give any
// number for its boxes (a damaged MediaBox of 1e50, or one that is not a
// number); the size is held to the range of a 32-bit count, the largest any
// output can write, and a size that is not a number counts as none.
int64_t pageUnits(double v)
{
    // The limits apply before the cast because converting a double outside the range of int64_t is
    // undefined. A box of 1e50 gives 2147483647 and one of -1e50 gives -2147483647. The test for
    // NaN has to come first: fmin passes over a NaN and returns its other argument, so such a size
    // would come out as the upper limit.
    const double limit = static_cast<double>(INT32_MAX);
    if (std::isnan(v))
        return 0;
    return static_cast<int64_t>(std::fmax(-limit, std::fmin(limit, v)));
}

// Falls back to DEFAULT_PAGE_RESOLUTION without settings or when the configured value is 0 or
// negative, so callers can rely on a positive number.
int pageResolution()
{
    zorIni* ini = settings();
    const int r = ini != nullptr ? ini->getIPSPageResolution() : 0;
    return r > 0 ? r : DEFAULT_PAGE_RESOLUTION;
}

// How a colour space gives its colour: as RGB with the log's name, as
// CMYK, or not at all (a pattern).
enum class Taken { RGB, CMYK, NONE };

// An alternate space of DeviceCMYK keeps the colour in CMYK.
bool cmykAlternate(GfxColorSpace* alternate) { return alternate != nullptr && alternate->getMode() == csDeviceCMYK; }

// space must not be null. ICC, Separation and DeviceN colours follow their alternate space: a
// Separation over DeviceCMYK is taken as CMYK, one over DeviceRGB as RGB. An Indexed space is
// taken as RGB whatever its base. The name matters to the RGB log line alone, as the CMYK and
// pattern lines carry fixed text.
Taken takenAs(GfxColorSpace* space, const char** name)
{
    *name = "";
    switch (space->getMode()) {
    case csDeviceGray: *name = "Gray"; return Taken::RGB;
    case csCalGray: *name = "CALGray"; return Taken::RGB;
    case csDeviceRGB: *name = "RGB"; return Taken::RGB;
    case csCalRGB: *name = "CALRGB"; return Taken::RGB;
    case csDeviceCMYK: return Taken::CMYK;
    case csLab: *name = "CIELab"; return Taken::RGB;
    case csICCBased:
        *name = "ICC";
        return cmykAlternate(static_cast<GfxICCBasedColorSpace*>(space)->getAlt()) ? Taken::CMYK : Taken::RGB;
    case csIndexed: *name = "Indexed"; return Taken::RGB;
    case csSeparation:
        *name = "Seperate";
        return cmykAlternate(static_cast<GfxSeparationColorSpace*>(space)->getAlt()) ? Taken::CMYK : Taken::RGB;
    case csDeviceN:
        *name = "DeviceN";
        return cmykAlternate(static_cast<GfxDeviceNColorSpace*>(space)->getAlt()) ? Taken::CMYK : Taken::RGB;
    case csPattern: return Taken::NONE;
    }
    // Reached for a mode the switch does not list, which is then treated like a pattern.
    return Taken::NONE;
}
} // namespace

zorIPSOutputDev::zorIPSOutputDev() = default;

zorIPSOutputDev::~zorIPSOutputDev()
{
    freeDash();
    freeTextFonts();
}

void zorIPSOutputDev::setLogStreamReference(zorLogStream* log)
{
    // Without a log the mask keeps its last value; pdfInfo() tests the stream before the mask, so
    // that value is not consulted.
    logStream = log;
    if (log != nullptr)
        logMask = log->getLogLevel();
}

// Callers write to logStream straight after this returns true, so the stream's presence is part of
// the answer.
bool zorIPSOutputDev::devTest() const
{
    zorIni* ini = settings();
    return logStream != nullptr && ini != nullptr && ini->isDevTest();
}

void zorIPSOutputDev::freeDash()
{
    // This drops the device's own references only: saved states share the same lengths and keep
    // them alive. The fresh StrokeDashes has known false, which marks the pattern as still to be
    // made. dashPhase is left alone, so callers set it themselves.
    segmentDashes.reset();
    strokeDashes = StrokeDashes();
}

// ================================================================ page

void zorIPSOutputDev::startPage(int pageNum, GfxState* state, XRef* xref)
{
    pageNumber = pageNum;
    pageXRef = xref;
    outlinePageBegun = false;
    textClip = zorSplashOutputDev::PelPath();
    textClipShown = textClipLost = false;
    releaseUnheldImages();
    shownStrings = 0;
    // Glyphs held when the last page ended without its end: not this page's.
    held = HeldGlyphs();
    heldApart = 0;
    // Nothing of the last page's fonts is kept for this one.
    std::fill(glyphDecodings.begin(), glyphDecodings.end(), GlyphDecoding());
    // The decodings hold plain font addresses, which identify a font only while decodedFonts keeps
    // it alive. Both are emptied together, or a new font at an old address could match a stale
    // entry.
    decodedFonts.clear();
    if (pdfInfo())
        logStream->log("Begin page (%d): ", pageNum);
    if (pageNum < 1 || state == nullptr || page == nullptr) {
        // Ends the log line that "Begin page" left open; on the normal path the resolution text
        // ends it.
        if (pdfInfo())
            logStream->log("\r\n");
        return;
    }
    {
        // The page's own turn leaves one of the two at 0.
        const double* base = state->getCTM();
        // At 2880 units an inch an upright page has 40 in base[0] and 0 in base[1], and a page
        // turned by 90 degrees has them the other way round, so the larger magnitude is 40 in both
        // cases. A zero or non-finite scale becomes 1.
        const double scale = std::max(std::fabs(base[0]), std::fabs(base[1]));
        pageScale = std::isfinite(scale) && scale > 0 ? scale : 1;
    }
    const int resolution = pageResolution();
    Page* pdfPage = enginePage(pageNum, "Could not get page object for page: %d\r\n");
    startInlineImages(pdfPage);
    if (pdfPage == nullptr)
        return;
    double* ctm = page->getDefaultCTM();
    // The 0 adds no turn to the page's own rotation, and false bases the matrix on the crop box
    // rather than the media box.
    pdfPage->getDefaultCTM(ctm, resolution, resolution, 0, false, upsideDown());
    page->setDefaultCTM(ctm);

    const double width = state->getPageWidth();
    const double height = state->getPageHeight();
    const int rotation = state->getRotate();
    if (page->getSubType() == zorIPSPage::SUB_PDF)
        page->setPageRotation(rotation);
    if (pdfInfo())
        logStream->log("Resolution=%d, Width=%.2f, Height=%.2f, Rotation:%d\r\n", resolution, width, height,
                       rotation);

    char name[32];
    // Four digits at least: page 7 is "Page0007", page 12345 is "Page12345".
    std::snprintf(name, sizeof name, "Page%04d", pageNum);
    page->setName(name);
    page->setSize(pageUnits(width), pageUnits(height));
    page->setResolution(static_cast<unsigned short>(resolution));
    page->setId(pageNum);
    page->setPDFDocumentRef(pdfDocument);

    chkFontsForRasterization(pageNum, state);

    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALRES))
        if (zorTagList* tags = pool->getGlobalRes()->getMetainfoTagList())
            page->setMetainfoTagList(tags);
    if (sfMethodsFactory != nullptr)
        sfMethodsFactory->initializePage(page);

    // The last font and the output font found for it are plain pointers, so they must not outlive
    // the page they were met on.
    lastFontId = -1;
    lastFont = nullptr;
    forgetLastResource();
    lastShown = ShownEnd();
    // True discards the pieces unjudged: they point to text objects of an earlier page. A page
    // that ended normally had them judged in endPage().
    endLetterSpacedLine(true);
    joinLettersBesidePieces(true);
    freeDash();
    savedDashes.clear();
    dashPhase = 0;
    pathCount = 0;
    // These point into the earlier page's objects, so they are only forgotten here; closing an
    // open block is endPage()'s work.
    clipBegin = nullptr;
    clipBeforeBlock = nullptr;
    state->getClipBBox(&clipBBox[0], &clipBBox[1], &clipBBox[2], &clipBBox[3]);
    // At this point the clip box is still the whole page. The copy keeps that box, while clipBBox
    // changes as clips are restored.
    std::copy(clipBBox, clipBBox + 4, pageBox);
    shadingCanvas.reset();
    shadingArea = ShadingArea();
    maskLevels.clear();
    maskScratch.clear();
    maskRenderer.reset();
    clipActive = false;
    clipChain.reset();
    savedClips.clear();
    groups.clear();
    maskDrawn.reset();
    softMask.reset();
    savedMasks.clear();
    savedOpacities.clear();
    // Started on the page's document, which may be another one's.
    maskedTextRenderer.reset();
}

void zorIPSOutputDev::endPage()
{
    // The order matters. Held glyphs become objects first, then the composed shadings are placed,
    // and only then is the clip block closed. The shading canvas may be dropped only after
    // flushShadings() has placed it.
    flushGlyphs();
    if (pdfInfo())
        logStream->log("End page\r\n");
    flushShadings();
    chkAndEndClipping();
    // The composed shadings' pels and the masks' values are the page's
    // alone.
    shadingCanvas.reset();
    maskLevels.clear();
    maskScratch.clear();
    maskRenderer.reset();
    // Judged after flushGlyphs(), so that the last glyphs held can still count as part of their
    // line.
    endLetterSpacedLine();
    joinLettersBesidePieces();
    lastFontId = -1;
    forgetLastResource();
    pathCount = 0;
}

// ================================================================ state

void zorIPSOutputDev::saveState(GfxState* state)
{
    flushGlyphs();
    // A saved state costs the engine memory until it is restored.
    spend();
    // Every stack gets one entry for each save, even with a null state (opacity 1.0 then), so that
    // entries of one depth belong together. The clip chain is shared, not copied, which lets
    // restoreState() compare by address.
    savedClips.push_back(clipChain);
    savedDashes.push_back(SavedDashes{strokeDashes, segmentDashes, dashPhase});
    // The soft mask is the state's, given back with it.
    savedMasks.push_back(softMask);
    savedOpacities.push_back(state != nullptr ? state->getFillOpacity() : 1.0);
    if (state == nullptr || !devTest())
        return;
    double box[4];
    state->getClipBBox(&box[0], &box[1], &box[2], &box[3]);
    logStream->log("gsscbx> %0.2f, %0.2f, %0.2f, %0.2f\r\n", box[0], box[1], box[2], box[3]);
}

void zorIPSOutputDev::restoreState(GfxState* state)
{
    // The held glyphs were shown under the state about to go, so they are written before its mask,
    // dashes and clips are replaced. The tests for empty stacks below let a restore without a
    // matching save leave the current values standing.
    flushGlyphs();
    if (!savedMasks.empty()) {
        softMask = std::move(savedMasks.back());
        savedMasks.pop_back();
    }
    // The restored state's pattern is the one it was saved with.
    if (!savedDashes.empty()) {
        strokeDashes = std::move(savedDashes.back().stroke);
        segmentDashes = std::move(savedDashes.back().segments);
        dashPhase = savedDashes.back().phase;
        savedDashes.pop_back();
    }
    if (!savedOpacities.empty())
        savedOpacities.pop_back();
    if (state == nullptr)
        return;
    // The clips the restored state holds: those set since it was saved
    // end, and the ones it had go on cutting what follows.
    if (!savedClips.empty()) {
        std::shared_ptr<const zorClipChain> restored = std::move(savedClips.back());
        savedClips.pop_back();
        // The same address means no clip was set since the save, and the open block simply goes
        // on. Otherwise the old block is closed before clipChain changes, and a new block is
        // opened for the restored chain. A null chain means an unclipped page and opens none.
        if (restored != clipChain) {
            state->getClipBBox(&clipBBox[0], &clipBBox[1], &clipBBox[2], &clipBBox[3]);
            chkAndEndClipping();
            clipChain = std::move(restored);
            if (clipChain)
                openClipBlock(state, clipChain);
        }
    }
    if (devTest())
        logStream->log("grscbx> %0.2f, %0.2f, %0.2f, %0.2f, ClipOn=%s\r\n", clipBBox[0], clipBBox[1], clipBBox[2],
                       clipBBox[3], clipBegin != nullptr ? "yes" : "no");
}

void zorIPSOutputDev::updateLineDash(GfxState* state)
{
    if (state == nullptr)
        return;
    freeDash();
    double phase = 0;
    const std::vector<double>& dash = state->getLineDash(&phase);
    // The phase kept is the one reduced to a single period and scaled to device units, while the
    // log shows the raw one. With lengths (3), phase 7 and a uniform scale of 40, the period is 6,
    // so the start is 1 and dashPhase 40; the log reads DashArray=(120.00) SP=7.00.
    dashPhase = state->transformWidth(dashStartOf(state));
    // An empty array is a solid line: segmentDashes stays null after freeDash().
    if (dash.empty())
        return;
    auto shared = std::make_shared<std::vector<float>>(dash.size());
    for (size_t i = 0; i < dash.size(); ++i)
        (*shared)[i] = static_cast<float>(state->transformWidth(dash[i]));
    segmentDashes = shared;
    if (!pdfInfo())
        return;
    // The lengths that fit one line of the log; the phase always shows.
    std::string line = "LineDashPattern: DashArray=(";
    char number[64];
    // The length is tested before each append, so the text can pass 960 characters by one number
    // at most.
    for (size_t i = 0; i < shared->size() && line.size() < 960; ++i) {
        std::snprintf(number, sizeof number, i + 1 < shared->size() ? "%.2f " : "%.2f", (*shared)[i]);
        line += number;
    }
    std::snprintf(number, sizeof number, ") SP=%.2f", phase);
    line += number;
    logStream->log("%s\r\n", line.c_str());
}

void zorIPSOutputDev::updateFillColor(GfxState* state)
{
    if (state == nullptr || !pdfInfo())
        return;
    zorGraphicObject::zorColorSpace space;
    unsigned long value;
    // Called for its log line alone; space and value are dropped, which is why nothing is done
    // when page information is not logged.
    getColorInfo(state, &space, &value, true, true);
}

void zorIPSOutputDev::updateStrokeColor(GfxState* state)
{
    if (state == nullptr || !pdfInfo())
        return;
    zorGraphicObject::zorColorSpace space;
    unsigned long value;
    // As for the fill colour, only the log line is wanted; false selects the stroke colour.
    getColorInfo(state, &space, &value, false, true);
}

void zorIPSOutputDev::updateCharSpace(GfxState* state)
{
    // The held glyphs were placed with the old spacing, so they are written before the change is
    // noted.
    flushGlyphs();
    if (state != nullptr)
        charSpaceChanged = true;
}

void zorIPSOutputDev::updateWordSpace(GfxState* state)
{
    flushGlyphs();
    if (state != nullptr)
        wordSpaceChanged = true;
}

// ================================================================ colour

void zorIPSOutputDev::getColorInfo(GfxState* state, zorGraphicObject::zorColorSpace* space, unsigned long* value,
                                   bool fill, bool log)
{
    // Cleared ahead of the other checks, so a call that gives up still leaves 0 here. space is not
    // touched in that case; a caller that reads it afterwards has to preset it.
    if (value != nullptr)
        *value = 0;
    if (state == nullptr || space == nullptr || value == nullptr)
        return;
    GfxColorSpace* colourSpace = fill ? state->getFillColorSpace() : state->getStrokeColorSpace();
    if (colourSpace == nullptr)
        return;
    const char role = fill ? 'F' : 'S';
    // The level mask is not consulted here: the caller decides through log.
    const bool logged = log && logStream != nullptr;
    const char* name = "";
    switch (takenAs(colourSpace, &name)) {
    case Taken::RGB: {
        GfxRGB rgb;
        if (fill)
            state->getFillRGB(&rgb);
        else
            state->getStrokeRGB(&rgb);
        // Red goes into the lowest byte: R=255, G=128, B=0 gives 0x0080FF.
        const unsigned r = colToByte(rgb.r), g = colToByte(rgb.g), b = colToByte(rgb.b);
        *space = zorGraphicObject::COLOR_SPACE_RGB;
        *value = r | g << 8 | b << 16;
        if (logged)
            logStream->log("clr> R=%c, S=%s, R=%d(0x%02X) G=%d(0x%02X) B=%d(0x%02X)\r\n", role, name, r, r, g, g, b,
                           b);
        break;
    }
    case Taken::CMYK: {
        GfxCMYK cmyk;
        if (fill)
            state->getFillCMYK(&cmyk);
        else
            state->getStrokeCMYK(&cmyk);
        // Black goes into the lowest byte and cyan into the highest: C=255, M=0, Y=128, K=16 gives
        // 0xFF008010.
        const unsigned c = colToByte(cmyk.c), m = colToByte(cmyk.m), y = colToByte(cmyk.y), k = colToByte(cmyk.k);
        *space = zorGraphicObject::COLOR_SPACE_CMYK;
        *value = static_cast<unsigned long>(k | y << 8 | m << 16) | static_cast<unsigned long>(c) << 24;
        if (logged)
            logStream->log("clr> R=%c, S=CMYK, C=%d(0x%02X) M=%d(0x%02X) Y=%d(0x%02X) K=%d(0x%02X)\r\n", role, c, c,
                           m, m, y, y, k, k);
        break;
    }
    // The value 0 would read as black in RGB, so callers have to look at the space before using
    // it.
    case Taken::NONE:
        *space = PATTERN_SPACE;
        *value = 0;
        if (logged)
            logStream->log("clr> R=%c, S=Pattern, <Not Supported>\r\n", role);
        break;
    }
}
