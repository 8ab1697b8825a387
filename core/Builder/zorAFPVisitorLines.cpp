// AFP output: rules of presentation text.
#include "zorAFPVisitor.h"

#include <algorithm>
#include <climits>
#include <cmath>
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

bool zorAFPVisitor::clipRuleToField(double* at, double* extent)
{
    // The presentation text moves reach from the page's start edge (0) to
    // 32,767 units, and the page shows nothing before that edge: a rule
    // that starts before it (a bar bled off the page's left or top) starts
    // at the edge and keeps only the part the page shows, its direction
    // kept. A rule with nothing inside the reach shows nothing.
    if (!std::isfinite(*at) || !std::isfinite(*extent))
        return false;
    const double from = std::min(*at, *at + *extent), to = std::max(*at, *at + *extent);
    const double low = std::max(from, 0.0), high = std::min(to, static_cast<double>(SHRT_MAX));
    if (low > high || (high == low && *extent != 0))
        return false;
    if (low == from && high == to)
        return true;
    *at = *extent >= 0 ? low : high;
    *extent = *extent >= 0 ? high - low : low - high;
    return true;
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
    auto relI = toShort(static_cast<float>(toShort(line->getRelativeXPos())) * s);
    auto relB = toShort(static_cast<float>(toShort(line->getRelativeYPos())) * s);
    unsigned short iRot = line->getIAxisRot();
    unsigned short bRot = line->getBAxisRot();

    std::unique_ptr<zor::afp::Line> rule;
    if (line->getLineLength() == 0 && line->getLineWidth() == 0) {
        auto i = toShort(line->getAbsoluteXPos() * s);
        auto b = toShort(line->getAbsoluteYPos() * s);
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
        // Whole units, as the fields hold them, before the rule is turned
        // and cut to the page's edges.
        const double i = std::trunc(static_cast<double>(line->getAbsoluteXPos()) * s);
        const double b = std::trunc(static_cast<double>(line->getAbsoluteYPos()) * s);
        double along = atLeastPrintable(toShort(line->getLineLength() * s));
        double across = atLeastPrintable(toShort(widthUnits));
        double x = i, y = b;
        if (iRot == 90 && bRot == 180) {
            x = b;
            y = pageWidth - i;
        } else if (iRot == 180 && bRot == 270) {
            x = pageWidth - i;
            y = pageHeight - b;
        } else if (iRot == 270 && bRot == 0) {
            x = pageHeight - b;
            y = i;
        }
        // An I-axis rule runs along I and is as wide along B; a B-axis rule
        // the other way round.
        const bool inline_ = line->isILine();
        if (line->isIAbsolute() && line->isBAbsolute() && !line->isIRelative() && !line->isBRelative() &&
            !(clipRuleToField(&x, inline_ ? &along : &across) && clipRuleToField(&y, inline_ ? &across : &along)))
            return;
        short length = atLeastPrintable(toShort(along));
        short width = atLeastPrintable(toShort(across));
        rule.reset(new zor::afp::Line(width, length, toShort(x), toShort(y), line->isIAbsolute(), line->isBAbsolute(),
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
