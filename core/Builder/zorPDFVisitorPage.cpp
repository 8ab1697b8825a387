// zorPDFVisitor: pages. A page opens with its size in points, its rotation,
// the plot domain that maps page units (origin bottom-left) to points and
// its background, and closes as soon as it ends.

#include "zorPDFBMImpl.h"
#include "zorPDFBookMark.h"
#include "zorPDFVisitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "zorCoordinateSystem.h"
#include "zorIPSPage.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMedia.h"
#include "zorPage.h"
#include "zorRasterPage.h"
#include "zorTiffPage.h"

namespace {
// Native origin at the bottom-left, Y up: PDF's own.
const int AXIS_ORIGIN_BOTTOM_LEFT = 0;
const long PAGE_DEFAULT_RESOLUTION = 240;
const long LINE_DATA_RESOLUTION = 72;
// FileCreationMode of one merged output.
const int PAGE_MODE_DOC_MERGE = 5;
// TIFF resolution unit of centimetres, and inches per centimetre.
const int TIFF_UNIT_CM = 3;
const double INCH_PER_CM = 0.3937007874;
// TIFF orientation of a page turned left (row 0 is the left side).
const int TIFF_LEFT_BOTTOM = 8;
// Rotation codes of the library.
enum { ROT_NONE = 0, ROT_270 = 1, ROT_90 = 2, ROT_180 = 3, ROT_UNDECIDED = -1 };

int rotationCodeOf(int degrees)
{
    switch (degrees) {
    case 0:
        return ROT_NONE;
    case 90:
        return ROT_90;
    case 180:
        return ROT_180;
    case 270:
        return ROT_270;
    default:
        return ROT_UNDECIDED;
    }
}

float toPoints(long units, long resolution) { return static_cast<float>(units) / resolution * 72.0f; }
} // namespace

void zorPDFVisitor::setCoordinateSystemAxisOrigin()
{
    if (coordinateSystem != nullptr)
        coordinateSystem->setNativeAxisOrgin(AXIS_ORIGIN_BOTTOM_LEFT);
}

int zorPDFVisitor::fetchPageRotationFromINI()
{
    const unsigned short setting = settings != nullptr ? static_cast<unsigned short>(settings->getPageRotation()) : 0;
    switch (setting) {
    case 90:
    case 180:
    case 270:
        return rotationCodeOf(setting);
    case ZOR_ROTATION_PORTRAIT:
        return pageWidth > pageHeight ? ROT_90 : ROT_NONE;
    case ZOR_ROTATION_LANDSCAPE:
        return pageWidth < pageHeight ? ROT_270 : ROT_UNDECIDED;
    default:
        return ROT_NONE;
    }
}

void zorPDFVisitor::createAndSetPlotDomain(float widthPoints, float heightPoints, long widthUnits, long heightUnits,
                                           float, float)
{
    if (widthUnits <= 0)
        widthUnits = pageWidth;
    if (heightUnits <= 0)
        heightUnits = pageHeight;
    if (pdfDoc == nullptr)
        return;
    // Linear axes (type 0) over the whole page, x and y in page units.
    plotDomain = zpdf_createPlotDomain(0, 0, 0, 0.0f, 0.0f, widthPoints, heightPoints, 0.0f,
                                       static_cast<float>(widthUnits), 0.0f, static_cast<float>(heightUnits));
    checkLibraryCall("createAndSetPlotDomain()->zpdf_createPlotDomain()");
    _zpdf_domain* previous = zpdf_setPlotDomain(pdfDoc, plotDomain);
    if (savedLibraryDomain == nullptr)
        savedLibraryDomain = previous;
}

void zorPDFVisitor::setDomainToCurPage()
{
    if (pdfDoc != nullptr)
        zpdf_setPlotDomain(pdfDoc, plotDomain);
}

void zorPDFVisitor::initializePage(zorPage* page)
{
    if (page == nullptr)
        return;
    horizontalScaling = 100;
    drawingClipOpen = false;
    clipLinks.clear();
    clipLinkAt.clear();
    clipLevels.clear();
    openClipBlock = nullptr;
    currentAFPFont = nullptr;
    currentFontHeight = 0;
    currentFontSubsetId = -1;
    resetPageOffset();
    pageWidth = 0;
    pageHeight = 0;
    bool newDomain = false;
    ++currentPageNo;
    ++pageNoInDocument;
    // An input's outline points to its pages as this file numbers them.
    if (bookmarkWriter != nullptr)
        bookmarkWriter->pageWritten(page->getParseId(), currentPageNo);
    markedContentId = NO_MARKED_CONTENT;
    markedContentOpen = false;
    tableHeaderOpen = false;
    listLabelOpen = false;
    // A page whose model tags none of its objects tags its own content.
    ownTagging = universalAccessibility && page->getTaggedObjectMap().empty();
    ownElements.clear();
    nextOwnId = 0;
    blockFigureBoxes.clear();
    blockFigureId = -1;
    // A page's bookmarks point to it as the file numbers it.
    if (zorLinkedList<zorPDFBookMark>* list = page->getBookmarkList()) {
        page->setBookmarkListToNULL();
        bookmarks()->addBookmark(list, currentPageNo);
    }
    if (settings != nullptr && settings->isPDFBookMarkOn())
        bookmarks()->addBookmark(page, currentPageNo);

    int rotation = rotationCodeOf(page->getRotation());
    zorMedia* media = dynamic_cast<zorMedia*>(page);
    const int type = page->getType();
    if (type == zorPage::PAGE_TIFF) {
        zorVisitor::initializePage(page);
        zorTiffPage* tiff = dynamic_cast<zorTiffPage*>(page);
        if (tiff == nullptr)
            return;
        // Heights take the Y resolution: fax pages of 204 x 98 dpi keep their
        // aspect. A missing resolution takes the default, a missing Y one X's.
        const double xResolution = tiff->getResolutionX() != 0 ? tiff->getResolutionX() : PAGE_DEFAULT_RESOLUTION;
        const double yResolution = tiff->getResolutionY() != 0 ? tiff->getResolutionY() : xResolution;
        if (pageNoInDocument == 1)
            newDomain = true;
        double widthInches = tiff->getWidth() / xResolution;
        double heightInches = tiff->getHeight() / yResolution;
        const bool centimetres = tiff->getResolutionUnit() == TIFF_UNIT_CM;
        if (centimetres) {
            widthInches *= INCH_PER_CM;
            heightInches *= INCH_PER_CM;
        }
        // Page units are pixels along X; a unit under one per inch would
        // never divide.
        long resolution = std::max(1L, static_cast<long>(centimetres ? xResolution * INCH_PER_CM : xResolution));
        long width = tiff->getWidth();
        long height = tiff->getHeight();
        if (centimetres || yResolution != xResolution) {
            width = static_cast<long>(resolution * widthInches);
            height = static_cast<long>(resolution * heightInches);
        }
        tiffPageWidthPoints = static_cast<float>(widthInches * 72);
        tiffPageHeightPoints = static_cast<float>(heightInches * 72);
        pageResolution = resolution;
        pageWidth = width;
        pageHeight = height;
        if (tiff->getOrientation() == TIFF_LEFT_BOTTOM) {
            static const int turned[] = {ROT_270, ROT_180, ROT_NONE, ROT_90};
            rotation = rotation >= 0 && rotation <= 3 ? turned[rotation] : ROT_UNDECIDED;
        } else if (rotation == ROT_UNDECIDED) {
            rotation = ROT_NONE;
        }
        char box[96];
        std::snprintf(box, sizeof box, "0 0 %f %f", widthInches * 72, heightInches * 72);
        int rc = zpdf_pageInit(pdfDoc, currentPageNo, rotation, box, box);
        checkLibraryCall("initializePage()->zpdf_pageInit()", rc);
        rc = zpdf_setCurrentPage(pdfDoc, currentPageNo);
        checkLibraryCall("initializePage()->zpdf_setCurrentPage( 1 )", rc);
        if (newDomain) {
            if (plotDomain != nullptr) {
                zpdf_freePlotDomain(plotDomain);
                plotDomain = nullptr;
            }
            createAndSetPlotDomain(static_cast<float>(widthInches * 72), static_cast<float>(heightInches * 72),
                                   pageWidth, pageHeight, 0, 0);
        } else {
            setDomainToCurPage();
        }
        return;
    }

    zorVisitor::initializePage(page);
    if (media != nullptr) {
        pageWidth = static_cast<long>(media->getWidth());
        pageHeight = static_cast<long>(media->getHeight());
    }
    long resolution = media != nullptr ? media->getResolution() : 0;
    if (type == zorPage::PAGE_AFP) {
        if (resolution == 0)
            resolution = PAGE_DEFAULT_RESOLUTION;
        // A new output file has no domain yet, whatever the resolution.
        if (resolution != pageResolution || plotDomain == nullptr) {
            pageResolution = resolution;
            newDomain = true;
        }
        // A medium larger than the page's content widens the page to it.
        if (static_cast<long>(page->getMediumWidth()) > pageWidth)
            pageWidth = static_cast<long>(page->getMediumWidth());
        if (static_cast<long>(page->getMediumHeight()) > pageHeight)
            pageHeight = static_cast<long>(page->getMediumHeight());
        if (rotation == ROT_UNDECIDED)
            rotation = fetchPageRotationFromINI();
    } else {
        zorIPSPage* ips = dynamic_cast<zorIPSPage*>(page);
        const int sub = ips != nullptr ? ips->getSubType() : 0;
        if (sub == zorIPSPage::SUB_LINEDATA && rotation == ROT_UNDECIDED)
            rotation = fetchPageRotationFromINI();
        if (resolution == 0)
            resolution = sub == zorIPSPage::SUB_LINEDATA ? LINE_DATA_RESOLUTION : PAGE_DEFAULT_RESOLUTION;
        pageResolution = resolution;
        if (pageNoInDocument == 1)
            newDomain = true;
        if (sub == zorIPSPage::SUB_RASTER) {
            if (zorRasterPage* raster = dynamic_cast<zorRasterPage*>(page)) {
                float rx = raster->getResolutionX() != 0 ? raster->getResolutionX() : PAGE_DEFAULT_RESOLUTION;
                float ry = raster->getResolutionY() != 0 ? raster->getResolutionY() : PAGE_DEFAULT_RESOLUTION;
                pageWidth = static_cast<long>(pageWidth / rx * resolution);
                pageHeight = static_cast<long>(pageHeight / ry * resolution);
            }
        }
    }

    // Drawing places positions in page units: the shared coordinate system
    // works at the page's resolution and extent, its origin at the bottom.
    if (coordinateSystem != nullptr) {
        coordinateSystem->setResolution(static_cast<unsigned short>(std::min(pageResolution, 65535L)));
        coordinateSystem->setIExtent(static_cast<float>(std::max(pageWidth, 0L)));
        coordinateSystem->setBExtent(static_cast<float>(std::max(pageHeight, 0L)));
    }
    const float widthPoints = toPoints(pageWidth, pageResolution);
    const float heightPoints = toPoints(pageHeight, pageResolution);
    char box[96];
    std::snprintf(box, sizeof box, "0 0 %f %f", widthPoints, heightPoints);
    int rc = zpdf_pageInit(pdfDoc, currentPageNo, rotation, box, box);
    checkLibraryCall("initializePage()->zpdf_pageInit()", rc);

    if (isTransparent() && blendModesAllowed) {
        activeBlendMode = 1;
        zpdf_setBlendMode(pdfDoc, 1);
        checkLibraryCall("initializePage()->zpdf_setBlendMode(1)");
    }
    rc = zpdf_setCurrentPage(pdfDoc, currentPageNo);
    checkLibraryCall("initializePage()->zpdf_setCurrentPage( 2 )", rc);

    const bool mergeStart = settings != nullptr && settings->getOPFileCreationMode() == PAGE_MODE_DOC_MERGE &&
                            pageNoInDocument == 1;
    if (mergeStart || newDomain) {
        if (plotDomain != nullptr) {
            zpdf_freePlotDomain(plotDomain);
            plotDomain = nullptr;
        }
        createAndSetPlotDomain(widthPoints, heightPoints, pageWidth, pageHeight, 0, 0);
    } else {
        setDomainToCurPage();
    }
    addPageComments(pdfDoc, page, currentPageNo);

    strokeColorSpace = zorGraphicObject::COLOR_SPACE_SOCA;
    fillColorSpace = zorGraphicObject::COLOR_SPACE_SOCA;
    strokeColor = 0;
    fillColor = 0;
    setOPColorSpace("RGB");

    if (page->getBackgroundColorSpace() != 0) {
        // The page's colour is decoration: an artifact in tagged output.
        _zpdf_marked_content artifact = {-1, "Artifact", 1};
        if (universalAccessibility)
            zpdf_beginMarkedContent(pdfDoc, &artifact);
        zpdf_gsave(pdfDoc);
        checkLibraryCall("initializePage()->zpdf_gsave()");
        zpdf_rect(pdfDoc, 0, 0, static_cast<float>(pageWidth), static_cast<float>(pageHeight));
        checkLibraryCall("initializePage()->zpdf_rect()");
        setZPDFColor(static_cast<zorGraphicObject::zorColorSpace>(page->getBackgroundColorSpace()),
                     page->getBackgroundColor(), 1, 0, 0);
        zpdf_fill(pdfDoc);
        checkLibraryCall("initializePage()->zpdf_fill()");
        zpdf_grestore(pdfDoc);
        checkLibraryCall("initializePage()->zpdf_grestore()");
        if (universalAccessibility)
            zpdf_endMarkedContent(pdfDoc);
    }
    if (log != nullptr && (log->logLevel & ZOR_LOG_WARNINGS) != 0)
        logContainerBegin(page);
}

void zorPDFVisitor::finalizePage()
{
    if (pdfDoc == nullptr)
        return;
    // A drawing's clip left open by a page that lost its closing bracket.
    closeDrawingClip();
    // Clip blocks left open by a page that lost its closing brackets.
    openClipBlock = nullptr;
    settleInputClips(nullptr);
    if (universalAccessibility)
        endMarkedContent();
    if (universalAccessibility)
        tagOwnContent();
    if (isTransparent() && blendModesAllowed) {
        activeBlendMode = 0;
        zpdf_setBlendMode(pdfDoc, 0);
        checkLibraryCall("finalizePage()->zpdf_setBlendMode(1)");
    }
    zpdf_finalizePage(pdfDoc, currentPageNo);
    checkLibraryCall("finalizePage()->zpdf_finalizePage()");
    if (log != nullptr && (log->logLevel & ZOR_LOG_WARNINGS) != 0 && getCurrentPage() != nullptr)
        logContainerEnd(getCurrentPage());
}

// ---- Watermark

void zorPDFVisitor::writeWatermark()
{
    if (pdfDoc == nullptr || settings == nullptr)
        return;
    const char* text = settings->getWaterMarkText();
    if (text == nullptr || *text == '\0')
        return;
    // Multiply lets the page show through the mark; a transparent engine
    // draws the whole page so already.
    if (!isTransparent()) {
        zpdf_setBlendMode(pdfDoc, 1);
        checkLibraryCall("writeWatermark()->zpdf_setBlendMode(1)");
    }
    // A decoration of the page, no content of it.
    _zpdf_marked_content artifact = {-1, "Artifact", 1};
    if (universalAccessibility)
        zpdf_beginMarkedContent(pdfDoc, &artifact);
    writeWatermark2();
    if (universalAccessibility)
        zpdf_endMarkedContent(pdfDoc);
    if (!isTransparent()) {
        zpdf_setBlendMode(pdfDoc, 0);
        checkLibraryCall("writeWatermark()->zpdf_setBlendMode(2)");
    }
}

void zorPDFVisitor::writeWatermark2()
{
    const char* text = settings->getWaterMarkText();
    beginText(0);
    const char* font = settings->getWaterMarkFont();
    setFontByName(font != nullptr ? font : "Helvetica", static_cast<float>(settings->getWaterMarkFontSize()));
    zpdf_setrgbcolor(pdfDoc, settings->getWaterMarkClrRed() / 255.0f, settings->getWaterMarkClrGreen() / 255.0f,
                     settings->getWaterMarkClrBlue() / 255.0f);
    checkLibraryCall("writeWatermark()->zpdf_setrgbColor( 1 )");
    // Alignment 4: centred both ways on the page centre.
    zpdf_textAligned(pdfDoc, 4, text, static_cast<int64_t>(std::strlen(text)), pageWidth / 2.0f, pageHeight / 2.0f,
                     static_cast<float>(settings->getWaterMarkAngle()));
    checkLibraryCall("writeWatermark()->zpdf_textAligned( 1 )");
    zpdf_setrgbcolor(pdfDoc, 0, 0, 0);
    endText(0);
}

void zorPDFVisitor::setFontByName(const char* name, float size)
{
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }
    // The size comes in tenths of a point.
    int rc = zpdf_setFont(pdfDoc, name, "WinAnsiEncoding", 0, 0, 0, size / 10, nullptr, nullptr);
    checkLibraryCall("setFontByName()->zpdf_setFont()", rc);
}

void zorPDFVisitor::beginText(int) { zpdf_beginText(pdfDoc, 0); }

void zorPDFVisitor::endText(int) { zpdf_endText(pdfDoc); }
