// zorPDFVisitor: colours. A page object's colour space and packed value
// become DeviceRGB, DeviceCMYK or DeviceGray operators; highlight colours
// are lightened by their coverage; an unchanged colour is not written
// again; with "Transparent" dark colours print through light ones in
// Multiply blending.

#include "zorPDFVisitor.h"

#include <algorithm>

#include "zorColor.h"
#include "zorGOCAObjects.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorUtils.h"

namespace {
// GOCA line type 8 draws nothing: the stroke takes the colour of medium.
const int COLOR_LINE_TYPE_INVISIBLE = 8;
// Standard OCA colour of medium.
const unsigned long OCA_COLOR_OF_MEDIUM = 0xFF08;
// PKEY switch: invisible lines stroke in their own colour.
const char LINE_TYPE_8_OWN_COLOR[] = "LT8OWNCOLOR";

float component(unsigned long value, int shift) { return ((value >> shift) & 0xFF) / 255.0f; }

struct Rgb {
    float red, green, blue;
};

// Whether a colour is darker than the light colour limit in any channel
// (colour mode) or in its grey level (grey mode).
bool isDark(bool colorMode, Rgb colour, float grey, const unsigned char (&limit)[3])
{
    if (colorMode) {
        const float channels[3] = {colour.red, colour.green, colour.blue};
        for (int i = 0; i < 3; ++i)
            if (static_cast<int>(channels[i] * 255) < limit[i])
                return true;
        return false;
    }
    const float limitGrey = (0.3f * limit[0] + 0.59f * limit[1] + 0.11f * limit[2]) / 255.0f;
    return limitGrey > grey;
}
} // namespace

void zorPDFVisitor::setZPDFColor(zorGraphicObject::zorColorSpace space, unsigned long value,
                                 unsigned char paintFlags, unsigned char colorPercentage, unsigned char)
{
    if (pdfDoc == nullptr)
        return;
    const bool fill = (paintFlags & 1) != 0;
    const bool stroke = (paintFlags & 2) != 0;
    const bool transparentMode = blendModesAllowed && settings != nullptr && settings->isCustomer("Transparent");
    unsigned char limit[3] = {0, 0, 0};
    if (transparentMode && settings->getLightColorLimit() != nullptr) {
        const unsigned long rgb = settings->getLightColorLimit()->getRGB();
        limit[0] = static_cast<unsigned char>((rgb >> 8) & 0xFF);
        limit[1] = static_cast<unsigned char>((rgb >> 16) & 0xFF);
        limit[2] = static_cast<unsigned char>((rgb >> 24) & 0xFF);
    }
    // An archival file's output intent is RGB: it may hold no inks, so a
    // CMYK colour is written as the red, green and blue it prints as.
    const bool inks = space == zorGraphicObject::COLOR_SPACE_CMYK;
    const bool cmyk = inks && !pdfDoc->pdfaEnabled;
    const bool highlight = space == zorGraphicObject::COLOR_SPACE_HIGHLIGHT;
    const float c = component(value, 24), m = component(value, 16), y = component(value, 8), k = component(value, 0);
    Rgb rgb = {component(value, 0), component(value, 8), component(value, 16)};
    if (cmyk) {
        // The light test reads a CMYK colour as the RGB it prints as.
        rgb = {c + k < 1 ? 1 - (c + k) : 0, m + k < 1 ? 1 - (m + k) : 0, y + k < 1 ? 1 - (y + k) : 0};
    } else if (inks) {
        // As the pictures' inks are converted.
        rgb = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    } else if (highlight && colorPercentage >= 1 && colorPercentage <= 100) {
        // The colour at that coverage on white paper.
        const float keep = (100 - colorPercentage) / 100.0f;
        rgb.red += keep * (1 - rgb.red);
        rgb.green += keep * (1 - rgb.green);
        rgb.blue += keep * (1 - rgb.blue);
    }
    const char* name = cmyk ? "CMYK" : highlight ? "HIGHLIGHT" : "RGB";
    const char* fillLabel = cmyk ? "setZPDFColor()->zpdf_setcmykcolorFill()" : "setZPDFColor()->zpdf_setrgbcolorFill()";
    const char* strokeLabel =
        cmyk ? "setZPDFColor()->zpdf_setcmykcolorStroke()" : "setZPDFColor()->zpdf_setrgbColorStroke()";
    const bool colorMode = settings == nullptr || settings->isColor();
    float grey = 0;
    if (!colorMode)
        grey = inks ? 1 - std::min(1.0f, 0.299f * c + 0.587f * m + 0.114f * y + k)
                    : 0.3f * rgb.red + 0.59f * rgb.green + 0.11f * rgb.blue;

    if (transparentMode && (fill || stroke)) {
        const bool dark = isDark(colorMode, rgb, grey, limit);
        if (activeBlendMode == 1 && !dark) {
            activeBlendMode = 0;
            zpdf_setBlendMode(pdfDoc, 0);
            checkLibraryCall("setZPDFColor()->zpdf_setBlendMode(1)");
        } else if (activeBlendMode != 1 && dark) {
            activeBlendMode = 1;
            zpdf_setBlendMode(pdfDoc, 1);
            checkLibraryCall("setZPDFColor()->zpdf_setBlendMode(2)");
        }
    }

    if (fill) {
        if (!colorMode)
            zpdf_setgrayFill(pdfDoc, grey);
        else if (cmyk)
            zpdf_setcmykcolorFill(pdfDoc, c, m, y, k);
        else
            zpdf_setrgbcolorFill(pdfDoc, rgb.red, rgb.green, rgb.blue);
        checkLibraryCall(fillLabel);
    }
    if (stroke) {
        if (!colorMode)
            zpdf_setgrayStroke(pdfDoc, grey);
        else if (cmyk)
            zpdf_setcmykcolorStroke(pdfDoc, c, m, y, k);
        else
            zpdf_setrgbcolorStroke(pdfDoc, rgb.red, rgb.green, rgb.blue);
        checkLibraryCall(strokeLabel);
    }
    setOPColorSpace(name);
}

int zorPDFVisitor::getLineType(zorGraphicObject* object)
{
    if (object == nullptr)
        return 0;
    switch (object->getType()) {
    case GOT_LINE:
        if (auto* line = dynamic_cast<zorLineObject*>(object))
            return line->getLineType();
        break;
    case GOT_BOX:
        if (auto* box = dynamic_cast<zorBoxObject*>(object))
            return box->getLineType();
        break;
    case GOT_FULLARC:
    case GOT_PARTIALARC:
        if (auto* arc = dynamic_cast<zorFullArcObject*>(object))
            return arc->getLineType();
        break;
    case GOT_FILLET:
        if (auto* fillet = dynamic_cast<zorPointsCollectionObject*>(object))
            return fillet->getLineType();
        break;
    case GOT_AREA:
        if (auto* area = dynamic_cast<zorAreaObject*>(object))
            return area->getLineType();
        break;
    default:
        break;
    }
    return 0;
}

void zorPDFVisitor::setZPDFColor(zorGraphicObject* object)
{
    if (object == nullptr)
        return;
    // An archival file holds no inks: a PDF page's CMYK goes in as the red,
    // green and blue the page shows it in. Other files keep the inks.
    const bool shown = pdfDoc != nullptr && pdfDoc->pdfaEnabled;
    const zorGraphicObject::zorColorSpace space = shown ? object->getShownColorSpace() : object->getFGColorSpace();
    const uint64_t fillValue =
        zorUtils::toRGB(space, static_cast<unsigned long>(shown ? object->getShownColor() : object->getForeColor()));
    bool logged = false;
    if (log != nullptr && (log->logLevel & ZOR_LOG_WARNINGS) != 0 &&
        (space != lastLoggedColorSpace || static_cast<long>(fillValue) != lastLoggedColor)) {
        logIPColorSpace(object);
        lastLoggedColorSpace = space;
        lastLoggedColor = static_cast<long>(fillValue);
        logged = true;
    }
    zorGraphicObject::zorColorSpace strokeSpace = space;
    uint64_t strokeValue = fillValue;
    if (getLineType(object) == COLOR_LINE_TYPE_INVISIBLE &&
        (settings == nullptr || !settings->isCustomer(LINE_TYPE_8_OWN_COLOR))) {
        strokeSpace = zorGraphicObject::COLOR_SPACE_SOCA;
        strokeValue = zorUtils::toRGB(zorGraphicObject::COLOR_SPACE_SOCA, OCA_COLOR_OF_MEDIUM);
    }
    const auto percentage = static_cast<unsigned char>(object->getColorPercentage());
    const auto shading = static_cast<unsigned char>(object->getShadingPercentage());
    if (strokeSpace != strokeColorSpace || strokeValue != strokeColor) {
        setZPDFColor(strokeSpace, static_cast<unsigned long>(strokeValue), 2, percentage, shading);
        strokeColorSpace = strokeSpace;
        strokeColor = strokeValue;
    }
    if (space != fillColorSpace || fillValue != fillColor) {
        setZPDFColor(space, static_cast<unsigned long>(fillValue), 1, percentage, shading);
        fillColorSpace = space;
        fillColor = fillValue;
    }
    if (logged && getOPColorSpace() != nullptr)
        logOPColorSpace(getOPColorSpace(), static_cast<unsigned long>(fillValue != 0 ? fillValue : strokeValue));
}

void zorPDFVisitor::resetZPDFColor()
{
    setZPDFColor(zorGraphicObject::COLOR_SPACE_RGB, 0, 3, 0, 0);
    strokeColorSpace = zorGraphicObject::COLOR_SPACE_RGB;
    strokeColor = 0;
    fillColorSpace = zorGraphicObject::COLOR_SPACE_RGB;
    fillColor = 0;
}
