#include "zorPDFPageParser.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <poppler/Catalog.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIPSOutputDev.h"
#include "zorIni.h"
#include "zorIniValues.h"
#include "zorPDFDocumentParser.h"
#include "zorPDFPage.h"
#include "zorXPDFEngine.h"

namespace {
const int DEFAULT_PAGE_RESOLUTION = 2880;
// Points an inch: the unit of PDF page sizes.
const float POINTS = 72.0f;
} // namespace

zorPDFParser::zorPDFParser() { pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream(); }

zorPDFParser::~zorPDFParser() = default;

zorPDFPageParser::zorPDFPageParser() = default;

zorPDFPageParser::~zorPDFPageParser()
{
    documentReference = nullptr;
    outputDeviceReference = nullptr;
    sfMethodsFactory = nullptr;
}

void zorPDFPageParser::getScaledResolution(PDFDoc* document, long pageNumber, double resolution,
                                           const _ScaleSize* target, double* horizontal, double* vertical)
{
    double h = resolution, v = resolution;
    if (target != nullptr && document != nullptr) {
        Catalog* catalog = document->getCatalog();
        Page* page = catalog != nullptr && pageNumber >= 1 && pageNumber <= catalog->getNumPages()
                         ? catalog->getPage(static_cast<int>(pageNumber))
                         : nullptr;
        if (page != nullptr) {
            const float mediaW = static_cast<float>(page->getMediaWidth());
            const float mediaH = static_cast<float>(page->getMediaHeight());
            // The record's sizes are in its own units an inch.
            const float unit = target->resolution > 0 ? static_cast<float>(target->resolution) : 240.0f;
            if (mediaW > 0 && mediaH > 0 && target->assertSize(_zorFloatSize{mediaW / POINTS * unit, mediaH / POINTS * unit})) {
                h = resolution * (target->width / unit) / (mediaW / POINTS);
                v = resolution * (target->height / unit) / (mediaH / POINTS);
            }
        }
    }
    if (target != nullptr && target->proportional)
        h = v = std::min(h, v);
    *horizontal = h;
    *vertical = v;
}

zorPDFPage* zorPDFPageParser::parse(long pageNumber)
{
    undecodable.clear();
    if (documentReference == nullptr || outputDeviceReference == nullptr || pageNumber < 1)
        return nullptr;
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    double resolution = ini != nullptr ? ini->getIPSPageResolution() : 0;
    if (resolution <= 0)
        resolution = DEFAULT_PAGE_RESOLUTION;

    std::unique_ptr<zorPDFPage> page(new zorPDFPage());
    page->setParseId(static_cast<unsigned int>(pageNumber));
    page->setResolution(static_cast<unsigned short>(resolution));
    outputDeviceReference->setDocumentReference(documentReference);
    outputDeviceReference->setPageReference(page.get());

    double h = resolution, v = resolution;
    getScaledResolution(documentReference, pageNumber, resolution, ini != nullptr ? ini->getScaleToSize() : nullptr,
                        &h, &v);
    // The page stops drawing at its first limit and ends with E233.
    zorPageBudget budget(pageNumber, ini != nullptr ? ini->getPDFInputPageOperations() : 0,
                         ini != nullptr ? ini->getPDFInputPageSeconds() : 0,
                         zorPDFDocumentParser::checkAndAbortProcessingPage, nullptr);
    // An operand the engine would hold whole past the page's limit (a
    // string of hundreds of megabytes inflated from a small file) ends the
    // page before the engine reads it.
    if (!budget.spendLargestOperand(documentReference, static_cast<int>(pageNumber), &measuredObjects)) {
        outputDeviceReference->setPageReference(nullptr);
        budget.raise(pageNumber);
    }
    outputDeviceReference->setPageBudget(&budget);
    // Only what the drawing itself reads is judged: the measure above reads
    // what the page's resources hold, drawn or not.
    zorUndecodableData::Drawing collecting(&undecodable);
    undecodable.judgeContents(documentReference, static_cast<int>(pageNumber), &emptiedContents, false);
    const zorOwnContentInflater inflating(documentReference, static_cast<int>(pageNumber));
    try {
        xpdf_displayPages(documentReference, outputDeviceReference, outputDeviceReference,
                          static_cast<int>(pageNumber), static_cast<int>(pageNumber), h, v, 0, false, true, false,
                          zorPageBudget::abortCheck, &budget);
    } catch (...) {
        outputDeviceReference->setPageBudget(nullptr);
        outputDeviceReference->setPageReference(nullptr);
        // What failed is replaced by the text below.
        try {
            throw;
        } catch (zorException* e) {
            delete e;
        } catch (...) {
        }
        // Per thread: conversions running side by side keep their own text.
        static thread_local char text[256];
        std::snprintf(text, sizeof text,
                      "Unhandled exception from libXPDF while parsing page \"%ld\" at "
                      "zorPDFPageParser::parse()->displayPages()",
                      pageNumber);
        throw static_cast<char*>(text);
    }
    outputDeviceReference->setPageBudget(nullptr);
    outputDeviceReference->setPageReference(nullptr);
    undecodable.judgeContents(documentReference, static_cast<int>(pageNumber), &emptiedContents, true);
    if (budget.isExceeded())
        budget.raise(pageNumber);
    return page.release();
}
