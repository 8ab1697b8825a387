#include "zorPDFPage.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "zorAFPFont.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"
#include "zorLinkedList.h"
#include "zorReferenceObject.h"
#include "zorUtils.h"

namespace {

// How far an image may differ from the page, in inches, and still stand for
// the whole page.
const double PAGE_SIZE_TOLERANCE = 0.5;

// The page's texts have counted their characters.
const int BIND_TEXTS = 32;

bool sameSize(double image, double page)
{
    return page - PAGE_SIZE_TOLERANCE <= image && image <= page + PAGE_SIZE_TOLERANCE;
}

} // namespace

zorPDFPage::zorPDFPage() : zorIPSPage(SUB_PDF, MEDIA_PDF), pageRotation(0)
{
    setSize(595, 842);
    setResolution(72);
}

zorPDFPage::~zorPDFPage()
{
    delete pdfFontList;
    pdfDocument = nullptr;
}

void zorPDFPage::deleteObjects()
{
    zorIPSPage::deleteObjects();
    delete pdfFontList;
    pdfFontList = nullptr;
}

void zorPDFPage::bindTextObjects()
{
    zorIPSPage::bindTextObjects();
    zorLinkedList<zorGraphicObject>* objects = getObjectList();
    if (objects == nullptr || (getBindFlags() & BIND_TEXTS) != 0)
        return;
    for (zorNode<zorGraphicObject>* n = objects->getFirst(); n != nullptr; n = n->getNextNodePtr())
        if (n->getInfo() != nullptr && n->getInfo()->getType() == GOT_TEXT)
            bindTextWithFont(static_cast<zorTextObject*>(n->getInfo()));
    setBind(BIND_TEXTS);
}

void zorPDFPage::bindTextWithFont(zorTextObject* text)
{
    if (text != nullptr)
        text->fillCodePageUsedChar();
}

tagZOR_PDFFONT* zorPDFPage::createPDFFont(const char* name, float height, zorAFPFont* font)
{
    if (pdfFontList == nullptr)
        pdfFontList = new zorLinkedList<tagZOR_PDFFONT>(true);
    auto* entry = new tagZOR_PDFFONT();
    entry->id = pdfFontList->getCount() + 1;
    entry->name = zorUtils::copyText(entry->name, name);
    entry->afpFont = font;
    entry->height = height;
    pdfFontList->add(entry);
    return entry;
}

tagZOR_PDFFONT* zorPDFPage::getPDFFont(const char* name, float height)
{
    if (pdfFontList == nullptr || name == nullptr)
        return nullptr;
    for (zorNode<tagZOR_PDFFONT>* node = pdfFontList->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        tagZOR_PDFFONT* entry = node->getInfo();
        if (entry != nullptr && entry->name != nullptr && strcasecmp(entry->name, name) == 0 && entry->height == height)
            return entry;
    }
    return nullptr;
}

bool zorPDFPage::assertToBeRasterized()
{
    zorLinkedList<zorGraphicObject>* objects = getObjectList();
    if (objects == nullptr || objects->getCount() != 1 || pageRotation != 0)
        return true;
    zorGraphicObject* object = objects->getFirst() ? objects->getFirst()->getInfo() : nullptr;
    if (object != nullptr && object->getType() == GOT_REFERENCE)
        object = static_cast<zorReferenceObject*>(object)->getObject();
    if (object == nullptr || object->getType() != GOT_IMAGE)
        return true;
    auto* image = static_cast<zorImageObject*>(object);
    // Without units or a page resolution there is no size to compare.
    if (image->getFlip() != 0 || image->getUnitsPerInch() == 0 || getResolution() == 0)
        return true;
    const double units = image->getUnitsPerInch();
    const double resolution = getResolution();
    return !(sameSize(image->getXSize() / units, getWidth() / resolution) &&
             sameSize(image->getYSize() / units, getHeight() / resolution));
}

namespace {
// The union of the blocks' rectangles; false when there is none.
bool rasterArea(zorLinkedList<_RBBox>* blocks, _zorFloatPoint* low, _zorFloatPoint* high)
{
    bool any = false;
    for (zorNode<_RBBox>* node = blocks != nullptr ? blocks->getFirst() : nullptr; node != nullptr;
         node = node->getNextNodePtr()) {
        const _RBBox* block = node->getInfo();
        if (block == nullptr || block->bbox == nullptr)
            continue;
        const _BBox& b = *block->bbox;
        if (!any) {
            *low = b.topLeft;
            *high = b.bottomRight;
            any = true;
            continue;
        }
        low->x = std::min(low->x, b.topLeft.x);
        low->y = std::min(low->y, b.topLeft.y);
        high->x = std::max(high->x, b.bottomRight.x);
        high->y = std::max(high->y, b.bottomRight.y);
    }
    return any;
}
} // namespace

_zorFloatPoint zorPDFPage::getMinRaster() const
{
    _zorFloatPoint low{0, 0}, high{0, 0};
    rasterArea(getRasterBlocks(), &low, &high);
    return low;
}

_zorFloatPoint zorPDFPage::getMaxRaster() const
{
    _zorFloatPoint low{0, 0}, high{0, 0};
    rasterArea(getRasterBlocks(), &low, &high);
    return high;
}

bool zorPDFPage::isRenderedTypeface(const char* name)
{
    zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
    tagCHARSET_RENDERING* r = mapping != nullptr && name != nullptr ? mapping->getCSRendering(name) : nullptr;
    return r != nullptr && r->mode == 0 && r->subMode == 1;
}

bool zorPDFPage::isConvertedType1Name(const char* name)
{
    const size_t n = name != nullptr ? std::strlen(name) : 0;
    return n >= 11 && n <= 17 && name[0] == 'C' && name[8] == '_' && name[9] == 'T' && name[10] == '1';
}

bool zorPDFPage::hasTextTobeRasterized(zorTextObject* text)
{
    if (text == nullptr)
        return false;
    if (!text->doesGlyphNamesExist()) {
        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        if (log != nullptr && log->getLogLevel() == 0x0800EFFF)
            log->log("\r\nText>%s< rasterized since glyph names used in this text are not found either in font file "
                     "or in nostdencoding.def file",
                     text->getText() != nullptr ? reinterpret_cast<const char*>(text->getText()) : "");
        return true;
    }
    zorAFPFont* font = text->getAfpFont();
    if (font == nullptr)
        return false;
    zorFontRepresentation* representation = font->getIPFontRepresentation();
    if (representation != nullptr && representation->getType() == ZOR_REP_TYPE3) {
        if (isConvertedType1Name(font->getAfpFontName()))
            return false;
        const char* name = font->getName();
        return (name != nullptr && *name != '\0') ||
               static_cast<zorType3FontRepresentation*>(representation)->hasVectorGlyph();
    }
    const float rotation = text->getRotation();
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270 && rotation != 360)
        return true;
    zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
    const char* typeface = font->getFontTypeFaceName();
    if (isRenderedTypeface(typeface))
        return true;
    if (mapping != nullptr && mapping->getAFPFontName(typeface, font->getFamilyName(), font->isBold() ? 2 : 0,
                                                      font->isItalic(), static_cast<float>(text->getCurrentFontHeight())))
        return false;
    return isRenderedTypeface("*");
}
