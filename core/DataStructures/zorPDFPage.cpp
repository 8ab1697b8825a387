#include "zorPDFPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "zorAFPFont.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"
#include "zorLinkedList.h"
#include "zorReferenceObject.h"
#include "zorSystemFonts.h"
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
    if (object == nullptr)
        return true;
    // The size the image is placed at, in its units: a reference's own area
    // (a pooled image is placed at each drawing's size), else the image's.
    double placedWidth = 0, placedHeight = 0;
    if (object->getType() == GOT_REFERENCE) {
        auto* reference = static_cast<zorReferenceObject*>(object);
        placedWidth = reference->getObjectSize().x;
        placedHeight = reference->getObjectSize().y;
        object = reference->getObject();
    }
    if (object == nullptr || object->getType() != GOT_IMAGE)
        return true;
    auto* image = static_cast<zorImageObject*>(object);
    if (placedWidth == 0 && placedHeight == 0) {
        placedWidth = static_cast<double>(image->getSize().cx);
        placedHeight = static_cast<double>(image->getSize().cy);
    }
    // Without units or a page resolution there is no size to compare.
    if (image->getFlip() != 0 || image->getUnitsPerInch() == 0 || getResolution() == 0)
        return true;
    const double units = image->getUnitsPerInch();
    const double resolution = getResolution();
    return !(sameSize(placedWidth / units, getWidth() / resolution) &&
             sameSize(placedHeight / units, getHeight() / resolution));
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

bool zorPDFPage::isSlantedOrMirrored(const zorTextObject* text)
{
    const double* tm = text->getTextMatrix();
    const double* ctm = text->getCTM();
    if (tm == nullptr || ctm == nullptr)
        return false;
    // The baseline's unit and the text's up on the device (y down).
    const double ux = tm[0] * ctm[0] + tm[1] * ctm[2], uy = tm[0] * ctm[1] + tm[1] * ctm[3];
    const double vx = tm[2] * ctm[0] + tm[3] * ctm[2], vy = tm[2] * ctm[1] + tm[3] * ctm[3];
    // Lengths without hypot's guard against overflow: an overflowing one is
    // not finite and judged below (every text of a page passes here).
    const double along = std::sqrt(ux * ux + uy * uy), up = std::sqrt(vx * vx + vy * vy);
    if (!(along > 0) || !(up > 0) || !std::isfinite(along * up))
        return false;
    // Up a right angle counter-clockwise from the baseline: with y down,
    // the cross product is negative; the cosine between them is 0.
    const double cross = (ux * vy - uy * vx) / (along * up);
    const double cosine = (ux * vx + uy * vy) / (along * up);
    return cross > 0 || std::fabs(cosine) > 2e-3;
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
    // Nor does text that its matrix slants or mirrors: no font of an output
    // that turns text by right angles draws it so.
    if (isSlantedOrMirrored(text))
        return true;
    // A sign the input draws from the program it embeds, or from the
    // standard Symbol or Dingbats font it names, that has no letter of its
    // own (the pieces of a radical or of a big delimiter sit at private
    // code points): no font of the output has its glyph, so the text is
    // drawn as the page shows it. AFP output carries a program the input
    // embeds as a font of its own, signs and all.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const bool carried = ini != nullptr && ini->getOutputFormat() == zorIni::OUT_AFP && font->hasEmbeddedOutlineProgram();
    if (!carried && font->isPDFFont() &&
        (font->isFontEmbeded() || zorSystemFonts::isStandardSymbolic(font->getAfpFontName()))) {
        auto sign = [](int u) { return (u >= 0xE000 && u <= 0xF8FF) || u == 0xFFFD; };
        // The Unicode text read in place (a value outside Unicode reads as
        // U+FFFD), without a copy for every text.
        const int* unicode = text->getUnicodeText();
        const int count = text->getUnicodeTextLen();
        if (unicode != nullptr && count > 0) {
            if (std::any_of(unicode, unicode + count, [&](int u) { return u <= 0 || u > 0x10FFFF || sign(u); }))
                return true;
        } else {
            const std::vector<int> letters = text->getCodePoints();
            if (std::any_of(letters.begin(), letters.end(), sign))
                return true;
        }
    }
    zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
    const char* typeface = font->getFontTypeFaceName();
    if (isRenderedTypeface(typeface))
        return true;
    if (mapping != nullptr && mapping->getAFPFontName(typeface, font->getFamilyName(), font->isBold() ? 2 : 0,
                                                      font->isItalic(), static_cast<float>(text->getCurrentFontHeight())))
        return false;
    return isRenderedTypeface("*");
}

bool zorPDFPage::hasTobeRasterized(zorGraphicObject* object)
{
    if (object == nullptr)
        return false;
    switch (object->getType()) {
    case GOT_TEXT:
        return hasTextTobeRasterized(static_cast<zorTextObject*>(object));
    case GOT_LINE:
        return hasLineTobeRasterized(static_cast<zorLineObject*>(object));
    case GOT_IMAGE:
        return hasImageTobeRasterized(static_cast<zorImageObject*>(object));
    case GOT_REFERENCE: {
        // A mask drawn from the document's pictures is one too.
        zorGraphicObject* placed = static_cast<zorReferenceObject*>(object)->getObject();
        return placed != nullptr && placed->getType() == GOT_IMAGE &&
               (isAFPMaskInOwnColour(static_cast<zorImageObject*>(placed)) || isAFPPictureBeforeEdge(object));
    }
    case GOT_AREA:
        return hasAreaTobeRasterized(static_cast<zorAreaObject*>(object));
    case GOT_ENDCONTROL:
        return true;
    case GOT_BEGINCONTROL: {
        zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
        zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
        if (ini != nullptr && ini->isDevTest() && log != nullptr)
            log->log("\nWarning! BeginControlObject not expected in zorPDFPage::hasTobeRasterized()");
        return false;
    }
    default:
        return false;
    }
}

bool zorPDFPage::hasAreaTobeRasterized(zorAreaObject* area)
{
    // The budget counts the orders of the areas that stay vectors so far.
    return area != nullptr && area->hasObjectTobeRasterized(getGOCAObjectCount());
}

namespace {

// The image's input description; null when there is none or it cannot be
// decoded (the image is then drawn from the page, which needs no decoding).
_zorImgInfo* inputInfo(zorImageObject* image)
{
    try {
        return image->getIPImgInfo();
    } catch (zorException* e) {
        delete e;
        return nullptr;
    }
}

// Bits a pel: a bitmap's from its input description, others as set.
int colourDepth(zorImageObject* image)
{
    if (!image->isDIBImage())
        return image->getColorDepth();
    const _zorImgInfo* info = inputInfo(image);
    return info != nullptr ? info->BitsPerPixel : 0;
}

} // namespace

bool zorPDFPage::isAFPMaskInOwnColour(zorImageObject* image)
{
    // A mask paints its colour through its set pels and leaves what lies
    // under the others as it is. AFP keeps that for a bilevel picture in
    // one of the printer's named colours; a mask in another colour would
    // go as a picture of two colours that hides what lies under it. Drawn
    // from the page, it is composed over what it lies on. Without colour
    // every mask goes bilevel.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (image == nullptr || !image->isMask() || ini == nullptr || ini->getOutputFormat() != zorIni::OUT_AFP ||
        !ini->isColor())
        return false;
    return !zorUtils::isSOCAColor(static_cast<int>(image->getFGColorSpace()),
                                  static_cast<unsigned long>(image->getForeColor()), true);
}

bool zorPDFPage::isAFPPictureBeforeEdge(zorGraphicObject* object)
{
    // Drawn from the page, the part on it is written in samples and the
    // rest cut at the edge, as the page shows it. Less than a point before
    // the edge is a picture made to fill the page.
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const _BBox* box = object != nullptr ? object->getBBox() : nullptr;
    if (box == nullptr || ini == nullptr || ini->getOutputFormat() != zorIni::OUT_AFP)
        return false;
    const float point = static_cast<float>(getResolution()) / 72.0f;
    return box->topLeft.x < -point || box->topLeft.y < -point;
}

bool zorPDFPage::hasImageTobeRasterized(zorImageObject* image)
{
    if (image == nullptr)
        return false;
    // YCrCb has no output form.
    if (static_cast<int>(image->getFGColorSpace()) == 7)
        return true;
    const int depth = colourDepth(image);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        return true;
    if (image->getMaskType() == MASK_COLOR_KEY || isAFPMaskInOwnColour(image) || isAFPPictureBeforeEdge(image))
        return true;
    const int64_t wide = image->getXSize(), high = image->getYSize();
    // A rule drawn as an image one pel high across most of the page (or one
    // pel wide down most of it) stays an image; shorter hairlines are drawn
    // from the page, where they keep their width.
    if (high == 1 && image->getSize().cx > static_cast<int64_t>(getWidth()) * 75 / 100)
        return false;
    if (wide == 1 && image->getSize().cy > static_cast<int64_t>(getHeight()) * 75 / 100)
        return false;
    return (wide == 1 && high > 1) || (high == 1 && wide > 1);
}

bool zorPDFPage::isSOCAColor(zorGraphicObject* object)
{
    if (object == nullptr)
        return false;
    zorGraphicObject* placed = object;
    if (placed->getType() == GOT_REFERENCE)
        placed = static_cast<zorReferenceObject*>(placed)->getObject();
    if (placed != nullptr && placed->getType() == GOT_IMAGE) {
        const _zorImgInfo* info = inputInfo(static_cast<zorImageObject*>(placed));
        if (info != nullptr && info->BitsPerSample != 1)
            return false;
    }
    return zorUtils::isSOCAColor(static_cast<int>(object->getFGColorSpace()),
                                 static_cast<unsigned long>(object->getForeColor()), false);
}
