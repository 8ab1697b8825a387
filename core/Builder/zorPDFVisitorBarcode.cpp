// zorPDFVisitor: bar codes. Code 39 and Code 128 symbols become filled
// rectangles, one per bar, filled once per object; Data Matrix symbols are
// placed as the 1-bit image their encoder rendered.
//
// R is the page resolution (device units per inch), U the object's units
// per inch, S = R / U. Positions are device units; sizes in points.

#include "zorPDFVisitor.h"

#include <cstdio>
#include <string>

#include "zor2DDataMatrixBarcodeImplementor.h"
#include "zorBarcodeObject.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"
#include "zorAFPFont.h"

namespace {
// These three values are the only barcode types writeBarcodeObject() passes on to a writer. An
// object of another type is marked but draws nothing.
const int CODE39 = 1;
const int CODE128 = 17;
const int DATA_MATRIX = 28;
// Narrow element of Code 39 when the object gives the default bar width.
const double DEFAULT_NARROW_INCH = 0.00745;
// Compared with getBarWidth(), whose other values are thousandths of an inch: 20 is 0.020 inch,
// while 255 selects DEFAULT_NARROW_INCH.
const int DEFAULT_BAR_WIDTH = 255;
// Data Matrix size index of a size the encoder does not know.
const int UNKNOWN_SIZE = 15;
// The font local id that no mapped font has: the next text selects anew.
const int BARCODE_NO_FONT = 256;

// Gives the log formats a string for %s even when the object has no name.
const char* nameOf(zorBarcodeObject* barcode) { return barcode->getName() != nullptr ? barcode->getName() : "None"; }

// The same name as unsigned bytes, for outOfPageBounds(). Unlike nameOf(), it passes a null name
// on as null.
const unsigned char* nameBytes(zorBarcodeObject* barcode)
{
    return reinterpret_cast<const unsigned char*>(barcode->getName());
}

// Units per inch of an object; an object without units is in pixels.
float unitsOf(zorGraphicObject* object, float resolution)
{
    // The fallback to the resolution keeps divisions by the units away from zero and agrees with
    // scaleOf(), where such an object has S = 1.
    return object->getUnitsPerInch() != 0 ? object->getUnitsPerInch() : resolution;
}

// Code 39 and Data Matrix are drawn along the page's axes and turned by
// the object's I-axis rotation: the object's rotation becomes 360 - I.
unsigned short placeUpright(zorCoordinateSystem* cs, zorBarcodeObject* barcode)
{
    // The returned angle is what the callers switch on afterwards. With the coordinate system
    // fixed at 0 and 90, increments no longer follow the object, so each caller must turn its own
    // offsets and steps.
    const unsigned short iAxis = barcode->getIAxisRot();
    barcode->setRotation(iAxis, 0);
    cs->setIAxisOrientation(0);
    cs->setBAxisOrientation(90);
    return iAxis;
}

// The message is written only when logging for the mask is on. moduleInches must already be in
// inches; the height is converted here from object units.
void logSymbol(zorBarcodeObject* barcode, zorBarcodeSymbol* symbol, uint32_t mask, float moduleInches,
               float resolution)
{
    if (zorLogStream* out = zorGlobalDSPool::logWith(mask))
        out->log("\n==>Barcode=%s, Data=>%s<, CheckSumDigit=%d, ModuleWidth:%.3f inches,  ModuleHeight:%.3f inches",
                 nameOf(barcode), symbol->getData() != nullptr ? symbol->getData() : "", symbol->getCheckDigit(),
                 static_cast<double>(moduleInches),
                 static_cast<double>(symbol->getHeight() / unitsOf(barcode, resolution)));
}

// The bars of an object are filled once, after its last symbol.
void finishBars(zorPDFVisitor* visitor, zorBarcodeObject* barcode, bool anyBar)
{
    // zpdf_rect() only adds to the current path, and this single fill paints all of it. Without a
    // bar there is no path, so the fill is skipped.
    if (anyBar)
        zpdf_fill(visitor->getPDFDoc());
    // Tested with the same mask as logContainerBegin() in the writers, so that begin and end
    // appear in pairs.
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        visitor->logContainerEnd(barcode);
}

// Factor from object units to device units: a 600 per inch page and an object with 240 units per
// inch give 2.5. An object without units is in pixels already and gives 1.
float scaleOf(float resolution, zorGraphicObject* object)
{
    return object->getUnitsPerInch() == 0 ? 1 : resolution / object->getUnitsPerInch();
}
} // namespace

void zorPDFVisitor::writeBarcodeObject(zorBarcodeObject* barcode)
{
    // The writers use the document and the symbol list without testing them again, so they rely on
    // the checks made here.
    if (barcode == nullptr || pdfDoc == nullptr)
        return;
    // The mark comes before the check for symbols, so an object without any is marked as well, and
    // before a writer adds its first bar or image.
    markContent(barcode, MARK_ARTIFACT_ONLY);
    if (barcode->getSymbolList() == nullptr || barcode->getSymbolList()->getCount() == 0) {
        if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            out->log("\n\tWarning! Barcode Object has no barcode symbols. Object Name:%s", nameOf(barcode));
        return;
    }
    switch (barcode->getBarcodeType()) {
    case CODE128:
        writeCODE128BarcodeObject(barcode);
        break;
    case DATA_MATRIX:
        write2DDMBarcodeObject(barcode);
        break;
    case CODE39:
        writeCODE39BarcodeObject(barcode);
        break;
    default:
        break;
    }
}

void zorPDFVisitor::writeCODE128BarcodeObject(zorBarcodeObject* barcode)
{
    zorCoordinateSystem* cs = coordinateSystem;
    cs->setIAxisOrientation(barcode->getIAxisRot());
    cs->setBAxisOrientation(barcode->getBAxisRot());
    if (barcode->getIAxisRot() != 0 || barcode->getBAxisRot() != 90) {
        // A skipped symbol is never silent: the console hears of it too.
        char text[512];
        // One buffer serves the log and the console. A name too long for 512 bytes is cut, and the
        // text still ends in a null byte.
        std::snprintf(text, sizeof(text),
                      "\n\tWarning! Orientation other than IAxis=0, BAxis=90 not supported for barcode objects. "
                      "Object Name=%s.",
                      nameOf(barcode));
        if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
            out->log("%s", text);
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(stderr, "%s\n", text);
        return;
    }
    setZPDFColor(barcode);
    const _zorFloatPoint base = cs->translatePoint(barcode->getAbsoluteXPos(), barcode->getAbsoluteYPos());
    const float resolution = cs->getResolution();
    const float s = scaleOf(resolution, barcode);
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logContainerBegin(barcode, base);
    bool anyBar = false;
    // Declared outside the loop because a suppressed symbol uses the width of the last one drawn.
    // It is 0 until then, which makes writeBarcodeText() leave the text at its parsed place.
    float symbolWidth = 0;
    for (zorNode<zorBarcodeSymbol>* node = barcode->getSymbolList()->getFirst(); node != nullptr;
         node = node->getNextNodePtr()) {
        zorBarcodeSymbol* symbol = node->getInfo();
        // Each symbol is placed from the object's origin. Without this reset it would start where
        // the bars of the previous symbol ended.
        cs->setNativePos(base);
        if (symbol == nullptr)
            continue;
        const int length = symbol->getPrintDataLength();
        const unsigned char* data = symbol->getPrintData();
        // No modules: nothing to divide the symbol width by, nothing drawn.
        if (symbol->isPresentSymbol() && length > 0 && data != nullptr) {
            cs->incrementIValue(static_cast<float>(barcode->getContentXOrigin()) * s + symbol->getXPosition() * s);
            cs->incrementBValue(static_cast<float>(barcode->getContentYOrigin()) * s + symbol->getYPosition() * s);
            // The symbol's width is shared evenly among its modules: 288 units over 96 modules are
            // 3 units each, which S = 2.5 turns into 7.5 device units.
            const float module = symbol->getWidth() / length * s;
            const float height = symbol->getHeight() * s;
            logSymbol(barcode, symbol, ZOR_LOG_FONT, symbol->getWidth() / unitsOf(barcode, resolution), resolution);
            // Must be read before the bars are drawn, since drawing moves the position; the bounds
            // check needs both ends.
            const _zorFloatPoint start = cs->getNativePos();
            symbolWidth = displayCODE128BarcodeSymbol(data, length, module, height);
            anyBar = anyBar || symbolWidth > 0;
            outOfPageBounds(start, cs->getNativePos(), static_cast<unsigned short>(barcode->getRotation()),
                            nameBytes(barcode), GOT_BARCODE);
        }
        // A suppressed symbol shows its text alone, as wide as the last
        // symbol drawn.
        if (symbol->isPrintHRI())
            writeBarcodeText(barcode, symbol, symbolWidth);
    }
    finishBars(this, barcode, anyBar);
}

float zorPDFVisitor::displayCODE128BarcodeSymbol(const unsigned char* printData, int length, float module,
                                                 float height)
{
    zorCoordinateSystem* cs = coordinateSystem;
    for (int i = 0; i < length; ++i) {
        if (printData[i] == 'b') {
            const _zorFloatPoint at = cs->getNativePos();
            // The current position is the top edge of the bars. Native y grows up the page, so the
            // rectangle's lower corner is one bar height less.
            zpdf_rect(pdfDoc, at.x, at.y - height, module, height);
            cs->incrementIValue(module);
        } else if (printData[i] == 's') {
            cs->incrementIValue(module);
        }
    }
    return static_cast<float>(length) * module;
}

void zorPDFVisitor::writeCODE39BarcodeObject(zorBarcodeObject* barcode)
{
    zorCoordinateSystem* cs = coordinateSystem;
    // The coordinate system is set upright before the base point is translated and stays so for
    // all symbols. The object's own angle lives on in iAxis, which steers both switches below.
    const unsigned short iAxis = placeUpright(cs, barcode);
    setZPDFColor(barcode);
    const _zorFloatPoint base = cs->translatePoint(barcode->getAbsoluteXPos(), barcode->getAbsoluteYPos());
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logContainerBegin(barcode, base);
    const float resolution = cs->getResolution();
    const float s = scaleOf(resolution, barcode);
    // A bar width of 20 gives 0.020 inch, or 12 device units at 600 per inch. The default of
    // 0.00745 inch gives 4.47 there.
    const double narrowInch =
        barcode->getBarWidth() == DEFAULT_BAR_WIDTH ? DEFAULT_NARROW_INCH : barcode->getBarWidth() / 1000.0;
    // The width is in inches, so it is multiplied by the resolution and not by S. The object's
    // units play no part in it.
    const auto narrow = static_cast<float>(narrowInch * resolution);
    const float wide = narrow * barcode->getWeNeRatio();
    bool anyBar = false;
    float symbolLength = 0;
    for (zorNode<zorBarcodeSymbol>* node = barcode->getSymbolList()->getFirst(); node != nullptr;
         node = node->getNextNodePtr()) {
        zorBarcodeSymbol* symbol = node->getInfo();
        cs->setNativePos(base);
        if (symbol == nullptr)
            continue;
        // symbolLength still holds the length of the symbol before, or 0 if none was drawn, and
        // the text is centred on that.
        if (!symbol->isPresentSymbol()) {
            // A suppressed symbol shows its text alone.
            if (symbol->isPrintHRI())
                writeBarcodeText(barcode, symbol, symbolLength);
            continue;
        }
        // The symbol's position is cut to whole units before the content origin is added: 10.7
        // with an origin of 5 gives 15 units.
        const float dx = static_cast<float>(static_cast<int>(symbol->getXPosition()) + barcode->getContentXOrigin()) * s;
        const float dy = static_cast<float>(static_cast<int>(symbol->getYPosition()) + barcode->getContentYOrigin()) * s;
        const float height = symbol->getHeight() * s;
        logSymbol(barcode, symbol, ZOR_LOG_DETAIL, static_cast<float>(narrowInch), resolution);
        switch (iAxis) {
        case 0:
        case 360:
            cs->incrementIValue(dx);
            cs->incrementBValue(dy);
            break;
        case 90:
            cs->incrementIValue(-dy);
            cs->incrementBValue(dx);
            break;
        case 180:
            cs->incrementIValue(-dx);
            cs->incrementBValue(-dy);
            break;
        case 270:
            cs->incrementIValue(dy);
            cs->incrementBValue(-dx);
            break;
        default:
            break;
        }
        const unsigned char* data = symbol->getPrintData();
        // Null data counts as length 0, so the loop below never reads it.
        const int length = data != nullptr ? symbol->getPrintDataLength() : 0;
        bool bar = false;
        // Starts anew for each symbol drawn, so that its text is centred on its own bars and not
        // on the sum of several.
        symbolLength = 0;
        _zorFloatPoint first{0, 0};
        // A character takes ten elements: bars at 0, 2, 4, 6 and 8, spaces between them, and the
        // gap to the next character at 9.
        for (int i = 0; i < length; ++i) {
            // The data gives only the width of an element, 'W' for wide and anything else for
            // narrow. Whether it is a bar follows from its index.
            const float e = data[i] == 'W' ? wide : narrow;
            // Every tenth element starts a character with a bar; bars and
            // spaces alternate after it.
            bar = i % 10 == 0 ? true : !bar;
            const _zorFloatPoint at = cs->getNativePos();
            _zorFloatPoint origin = at;
            // The symbol runs right at 0, down at 90, left at 180 and up at 270, with the bars'
            // height at right angles to that. Each rectangle starts at the current position and
            // the step afterwards equals its width, so neighbours touch. Spaces take the step
            // without a rectangle.
            switch (iAxis) {
            case 0:
            case 360:
                origin = {at.x, at.y - height};
                if (bar)
                    zpdf_rect(pdfDoc, origin.x, origin.y, e, height);
                cs->incrementIValue(e);
                break;
            case 90:
                // B increments lower the native y, so the element covers y - e to y, and the bar's
                // height extends to the left.
                origin = {at.x - height, at.y - e};
                if (bar)
                    zpdf_rect(pdfDoc, origin.x, origin.y, height, e);
                cs->incrementBValue(e);
                break;
            case 180:
                origin = {at.x - e, at.y};
                if (bar)
                    zpdf_rect(pdfDoc, origin.x, origin.y, e, height);
                cs->incrementIValue(-e);
                break;
            case 270:
                // Here the current position is itself the lower left corner, so origin keeps the
                // value of at.
                if (bar)
                    zpdf_rect(pdfDoc, origin.x, origin.y, height, e);
                cs->incrementBValue(-e);
                break;
            default:
                break;
            }
            anyBar = anyBar || bar;
            symbolLength += e;
            if (i == 0)
                first = origin;
        }
        // The check gets the corner of the first element and the position after the last one.
        outOfPageBounds(first, cs->getNativePos(), static_cast<unsigned short>(barcode->getRotation()),
                        nameBytes(barcode), GOT_BARCODE);
        if (symbol->isPrintHRI())
            writeBarcodeText(barcode, symbol, symbolLength);
    }
    finishBars(this, barcode, anyBar);
}

void zorPDFVisitor::write2DDMBarcodeObject(zorBarcodeObject* barcode)
{
    zorCoordinateSystem* cs = coordinateSystem;
    const unsigned short iAxis = placeUpright(cs, barcode);
    cs->setNativePos(cs->translatePoint(barcode->getAbsoluteXPos(), barcode->getAbsoluteYPos()));
    // The page offset goes into the position before base is read, so the reset for each symbol
    // keeps it.
    if (pageOffset.cx != 0 || pageOffset.cy != 0) {
        cs->incrementIValue(static_cast<float>(pageOffset.cx));
        cs->incrementBValue(static_cast<float>(pageOffset.cy));
    }
    const _zorFloatPoint base = cs->getNativePos();
    setZPDFColor(barcode);
    // Both values go unchanged to zpdf_placeImageData(). The other pair applies only when settings
    // exist, the test level is not 0 and the customer is not ENC_FLATE.
    int flags = 7, compression = 8;
    if (settings != nullptr && settings->getDevTestLevel() != 0 && !settings->isCustomer("ENC_FLATE")) {
        flags = 3;
        compression = -1;
    }
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logContainerBegin(barcode, base);
    const float resolution = cs->getResolution();
    const float s = scaleOf(resolution, barcode);
    const float units = unitsOf(barcode, resolution);
    for (zorNode<zorBarcodeSymbol>* node = barcode->getSymbolList()->getFirst(); node != nullptr;
         node = node->getNextNodePtr()) {
        // The cast gives null for an empty node as well as for a symbol of another class, so one
        // test skips both.
        auto* symbol = dynamic_cast<zor2DDataMatrixBarcodeSymbol*>(node->getInfo());
        cs->setNativePos(base);
        if (symbol == nullptr || !symbol->isPresentSymbol())
            continue;
        // Nothing is rendered here: the image must already be in the symbol's print data, or the
        // symbol is left out.
        if (symbol->getPrintData() == nullptr || symbol->getPrintDataLength() <= 0) {
            zor2DDataMatrixBarcodeImplementor* encoder =
                zorGlobalDSPool::getSingleton()->get2DDataMatrixBarcodeImplementor();
            // A size the encoder knows should have been rendered.
            if (encoder != nullptr && encoder->getIndex(symbol->getRowCount(), symbol->getRowSize()) != UNKNOWN_SIZE)
                if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
                    out->log("\n\tWarning! Image buffer of 2D Data Matrix Barcode Object (%s) is null",
                             nameOf(barcode));
            continue;
        }
        // Width and height serve twice below, as the image's pixel counts and as its size in
        // object units, so one pixel covers one unit.
        const float w = symbol->getWidth(), h = symbol->getHeight();
        const float dx = (symbol->getXPosition() + barcode->getContentXOrigin()) * s;
        const float dy = (symbol->getYPosition() + barcode->getContentYOrigin()) * s;
        float x = 0, y = 0;
        // x and y become the corner that is the image's lower left before it is turned: lower left
        // at 0, upper left at 90, upper right at 180 and lower right at 270. The order of steps
        // and reads matters, because each coordinate is taken at a different point of the walk.
        switch (iAxis) {
        case 0:
        case 360:
            cs->incrementIValue(dx);
            cs->incrementBValue(dy);
            x = cs->getNativeXPos();
            // x has been read already. This step only carries the position to the far side of the
            // image, where the bounds check picks it up.
            cs->incrementIValue(w * s);
            cs->incrementBValue(h * s);
            y = cs->getNativeYPos();
            break;
        case 90:
            cs->incrementIValue(-dy);
            cs->incrementBValue(dx);
            y = cs->getNativeYPos();
            cs->incrementIValue(-h * s);
            x = cs->getNativeXPos();
            break;
        case 180:
            cs->incrementIValue(-dx);
            cs->incrementBValue(-dy);
            x = cs->getNativeXPos();
            cs->incrementBValue(-h * s);
            y = cs->getNativeYPos();
            break;
        case 270:
            cs->incrementIValue(dy);
            cs->incrementBValue(-dx);
            y = cs->getNativeYPos();
            cs->incrementIValue(h * s);
            x = cs->getNativeXPos();
            break;
        default:
            break;
        }
        const long rc = zpdf_placeImageData(
            pdfDoc, symbol->getUniqueName(), symbol->getPrintData(), symbol->getPrintDataLength(),
            static_cast<int>(w), static_cast<int>(h), x, y, barcode->getRotation(), 72 * w / units, 72 * h / units, 1,
            1, flags, nullptr, 6, compression, nullptr, nullptr, -1, nullptr);
        checkLibraryCall("write2DDMBarcodeObject()->zpdf_placeImageData()", rc);
        if (zorLogStream* out = zorGlobalDSPool::logWith(ZOR_LOG_FONT))
            out->log("\n  @(%.2f,%.2f)>%s<, Size=%d x %d", static_cast<double>(x), static_cast<double>(y),
                     symbol->getData() != nullptr ? symbol->getData() : "", symbol->getRowSize(),
                     symbol->getRowCount());
        outOfPageBounds(_zorFloatPoint{x, y}, cs->getNativePos(), static_cast<unsigned short>(barcode->getRotation()),
                        nameBytes(barcode), GOT_BARCODE);
    }
    if (zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr)
        logContainerEnd(barcode);
}

// The HRI text sits centred along the symbol, below it (one font height
// beyond the bars) or one millimetre above it, turned with the object.
// The parser placed it at the symbol's position in object units.
void zorPDFVisitor::writeBarcodeText(zorBarcodeObject* barcode, zorBarcodeSymbol* symbol, float symbolWidth)
{
    // symbolWidth is in device units, while the text's position is in object units. A null symbol
    // is treated like one without text.
    zorTextObject* text = symbol != nullptr ? symbol->getHRIText() : nullptr;
    if (barcode == nullptr || text == nullptr || pdfDoc == nullptr)
        return;
    // The font is looked up once and kept in the text. If the mapped resource is not a zorAFPFont,
    // the cast gives null and the 10-point default below applies.
    if (text->getAfpFont() == nullptr && text->getMappedFont() != nullptr)
        text->setAfpFont(dynamic_cast<zorAFPFont*>(text->getMappedFont()->getMappedRes()));
    const float resolution = coordinateSystem->getResolution();
    const float units = unitsOf(barcode, resolution);
    // Font height in decipoints; -1 (and a text without a font, which is
    // shown in the 10-point default) is 10 points.
    int decipoints = text->getAfpFont() != nullptr ? text->getAfpFont()->getHeight() : -1;
    // A height of 0 is raised to a tenth of a point, so the font height used below is never zero.
    if (decipoints == 0)
        decipoints = 1;
    // A height of 120 is 12 points, which makes fh 40 in an object with 240 units per inch.
    const float points = decipoints == -1 ? 10.0f : static_cast<float>(decipoints) / 10;
    // Font height, symbol height and the millimetre above are object units,
    // as the text's position is.
    const float fh = points * units / 72;
    const float hs = symbol->getHeight();
    const float mm = units / 25.4f;
    setCurrentFontLocalMapId(BARCODE_NO_FONT);

    const _zorFloatPoint parsed = text->getAbsolutePos();
    if (symbolWidth != 0) {
        // Half the space left beside the text, in object units. Bars 600 wide and text 400 wide
        // leave 100 device units on each side, or 40 units at 240 per inch and resolution 600.
        // Text wider than the bars gives a negative value and starts before them.
        const float c = (symbolWidth - getPDFStringWidth(text)) / 2 * units / resolution;
        const float tx = parsed.x, ty = parsed.y;
        const bool above = symbol->getHRIPosition() == zorBarcodeSymbol::HRI_ABOVE;
        // The default position counts as below. A value that is neither below nor above keeps the
        // parsed place, without centring.
        const bool below = symbol->getHRIPosition() == zorBarcodeSymbol::HRI_DEFAULT ||
                           symbol->getHRIPosition() == zorBarcodeSymbol::HRI_BELOW;
        const float beyond = hs + fh;
        _zorFloatPoint at = parsed;
        // Centring follows the direction of the bars, and the distance from them is at right
        // angles to it. At 90 the bars run down the page, so c is added to y and "below" means a
        // smaller x.
        switch (barcode->getIAxisRot()) {
        case 0:
        case 360:
            at = below ? _zorFloatPoint{tx + c, ty + beyond} : above ? _zorFloatPoint{tx + c, ty - mm} : parsed;
            break;
        case 90:
            at = below ? _zorFloatPoint{tx - beyond, ty + c} : above ? _zorFloatPoint{tx + mm, ty + c} : parsed;
            break;
        case 180:
            at = below ? _zorFloatPoint{tx - c, ty - beyond} : above ? _zorFloatPoint{tx - c, ty + mm} : parsed;
            break;
        case 270:
            at = below ? _zorFloatPoint{tx + beyond, ty - c} : above ? _zorFloatPoint{tx - mm, ty - c} : parsed;
            break;
        default:
            break;
        }
        text->setAbsoluteXPos(at.x);
        text->setAbsoluteYPos(at.y);
    }
    // The place is on the page's axes from the object's position; a turned
    // text measures its absolute position along its own axes.
    const float s = scaleOf(resolution, barcode);
    // The object's position is in device units and the text's in object units, so only the latter
    // is scaled: 1000 plus 40 units at S = 2.5 is 1100.
    const _zorFloatPoint page{barcode->getAbsoluteXPos() + text->getAbsoluteXPos() * s,
                              barcode->getAbsoluteYPos() + text->getAbsoluteYPos() * s};
    const int iRot = text->getIAxisRot(), bRot = text->getBAxisRot();
    // Only a text whose two axes are at right angles counts as turned. Any other pair is placed as
    // if it were 0 and 90.
    const bool turned = (iRot == 90 || iRot == 180 || iRot == 270) &&
                        (bRot == (iRot + 90) % 360 || bRot == (iRot + 270) % 360);
    const float iExtent = coordinateSystem->getIExtent(), bExtent = coordinateSystem->getBExtent();
    // Distance of the place from the page edge where the given axis begins. At 180 that is the
    // right edge: with an extent of 5100, an x of 1100 becomes 4000.
    const auto along = [&](int orientation) {
        return orientation == 90    ? page.y
               : orientation == 180 ? iExtent - page.x
               : orientation == 270 ? bExtent - page.y
                                    : page.x;
    };
    // Divided by S because the text keeps its position in object units.
    text->setAbsolutePos(along(turned ? iRot : 0) / s, along(turned ? bRot : 90) / s);
    // The object's position is already part of the absolute position, so the include position must
    // add nothing to it.
    text->setIncludePos(0, 0);
    writeTextObject(text);
    // A page that tags its own text made the symbol's text a paragraph; the
    // bars still to come are decoration again.
    if (ownTagging && universalAccessibility)
        beginArtifact();
    // Set again after writing, so that the next text does not build on the font chosen for this
    // one.
    setCurrentFontLocalMapId(BARCODE_NO_FONT);
    // The parsed position stays: a page written again places its text anew.
    text->setAbsolutePos(parsed);
}
