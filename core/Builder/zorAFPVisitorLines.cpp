// AFP output: rules of presentation text.
#include "zorAFPVisitor.h"

#include <memory>

#include "Error.h"
#include "PtocaText.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"

short zorAFPVisitor::atLeastPrintable(int value) const
{
    // A rule prints only from this many page units on; the sign (the
    // rule's direction) is kept.
    int printable = settings != nullptr ? settings->getPrintableLineWidth() : 1;
    if (value >= 0 && value < printable)
        return static_cast<short>(printable);
    if (value < 0 && value > -printable)
        return static_cast<short>(-printable);
    return static_cast<short>(value);
}

void zorAFPVisitor::writeLineObject(zorLineObject* line)
{
    if (line == nullptr || line->isRemoved() || inRasterizedArea || inRasterizedClip || line->hasTobeRasterized() ||
        afpPage == nullptr)
        return;
    if (line->isGOCALine()) {
        writeGOCALineObject(line);
        return;
    }
    float s = pageFactor(line);
    auto i = toShort(line->getAbsoluteXPos() * s);
    auto b = toShort(line->getAbsoluteYPos() * s);
    auto relI = toShort(static_cast<float>(toShort(line->getRelativeXPos())) * s);
    auto relB = toShort(static_cast<float>(toShort(line->getRelativeYPos())) * s);
    unsigned short iRot = line->getIAxisRot();
    unsigned short bRot = line->getBAxisRot();

    std::unique_ptr<zor::afp::Line> rule;
    if (line->getLineLength() == 0 && line->getLineWidth() == 0) {
        rule.reset(new zor::afp::Line(0, 0, i, b, line->isIAbsolute(), line->isBAbsolute(), line->isIRelative(),
                                      line->isBRelative(), static_cast<short>(iRot), static_cast<short>(bRot),
                                      zor::Line::NONE));
        rule->setColorSpace(zor::Drawable::NO_COLOR);
    } else {
        if (line->isSuppressed()) {
            if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
                log->log("\n @(%.2f,%.2f) Line Object is Skipped!", line->getAbsoluteXPos(),
                         line->getAbsoluteYPos());
            return;
        }
        float widthUnits = line->getLineWidth() * s;
        if (widthUnits == 0)
            widthUnits = 1.0f;
        short length = atLeastPrintable(toShort(line->getLineLength() * s));
        short width = atLeastPrintable(toShort(widthUnits));
        short x = i, y = b;
        if (iRot == 90 && bRot == 180) {
            x = b;
            y = static_cast<short>(pageWidth - i);
        } else if (iRot == 180 && bRot == 270) {
            x = static_cast<short>(pageWidth - i);
            y = static_cast<short>(pageHeight - b);
        } else if (iRot == 270 && bRot == 0) {
            x = static_cast<short>(pageHeight - b);
            y = i;
        }
        rule.reset(new zor::afp::Line(width, length, x, y, line->isIAbsolute(), line->isBAbsolute(),
                                      line->isIRelative(), line->isBRelative(), static_cast<short>(iRot),
                                      static_cast<short>(bRot),
                                      line->isILine() ? zor::Line::INLINE : zor::Line::BASELINE));
        std::unique_ptr<_zorAFPColor> color(evaluateAFPColor(line));
        rule->setColor(color != nullptr ? static_cast<long>(color->color) : 0);
        rule->setColorSpace(static_cast<zor::Drawable::ColorSpace>(color != nullptr ? color->colorSpace : 0));
    }
    rule->setRelXPosition(relI);
    rule->setRelYPosition(relB);
    try {
        ++presentationWrites;
        afpPage->addLine(rule.get());
    } catch (zor::Error* e) {
        dropPage(e);
    }
    zor::afp::Line* added = rule.release();
    if (log != nullptr && (log->logLevel & ZOR_LOG_OUTWARN) != 0 && added->getWarnings() != nullptr) {
        log->log("\n  %s", added->getWarnings());
        added->setWarnings(nullptr);
    }
    line->setIncludePos(0, 0);
}
