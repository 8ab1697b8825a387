// The clip paths of a PDF page: each clip block of the page becomes a saved
// graphics state cut by the block's paths (its own and those of the clips
// it was set inside), restored where the block ends.
#include "zorPDFVisitor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "zorControlObjects.h"
#include "zorGOCAObjects.h"

namespace {

bool placed(const _zorFloatPoint& p) { return !std::isnan(p.x) && !std::isnan(p.y); }

} // namespace

void zorPDFVisitor::beginControlObject(zorBeginControlObject* begin)
{
    if (begin == nullptr || pdfDoc == nullptr || areaFlag || (begin->getFlags() & CTRL_CLIP_BEGIN) == 0)
        return;
    openClipBlock = begin;
    settleInputClips(begin->getClipChain().get());
}

void zorPDFVisitor::settleInputClips(const zorClipChain* chain)
{
    // The links of chain not written yet, innermost first, down to the
    // first one written: those written up to it are its outer links.
    std::vector<const zorClipChain*> missing;
    size_t keep = 0;
    for (const zorClipChain* link = chain; link != nullptr; link = link->outer.get()) {
        const auto at = clipLinkAt.find(link);
        if (at != clipLinkAt.end()) {
            keep = at->second + 1;
            break;
        }
        missing.push_back(link);
    }
    keepClipLinks(keep);
    std::reverse(missing.begin(), missing.end());
    pushClipLinks(missing);
}

size_t zorPDFVisitor::clipLevelSize(size_t level) const
{
    const size_t end = level + 1 < clipLevels.size() ? clipLevels[level + 1].from : clipLinks.size();
    return end - clipLevels[level].from;
}

void zorPDFVisitor::keepClipLinks(size_t count)
{
    if (count >= clipLinks.size())
        return;
    while (!clipLevels.empty() && clipLevels.back().from >= count)
        restoreClipLevel();
    if (count >= clipLinks.size() || clipLevels.empty())
        return;
    // The level holding the last link kept holds later ones too: what it
    // keeps is written again, in levels of the ranks its count has in
    // binary (all below the level's own, the outermost rank's multiple of
    // it on top of that).
    const size_t from = clipLevels.back().from;
    const unsigned topRank = clipLevels.back().rank;
    const std::vector<const zorClipChain*> again(clipLinks.begin() + static_cast<long>(from),
                                                 clipLinks.begin() + static_cast<long>(count));
    restoreClipLevel();
    size_t at = 0;
    const size_t capped = static_cast<size_t>(1) << (MAX_CLIP_LEVELS - 1);
    if (topRank == MAX_CLIP_LEVELS - 1 && again.size() >= capped) {
        const size_t whole = again.size() / capped * capped;
        writeClipLevel(again, 0, whole, topRank);
        at = whole;
    }
    for (unsigned rank = MAX_CLIP_LEVELS; rank-- > 0;) {
        const size_t size = static_cast<size_t>(1) << rank;
        if (again.size() - at >= size) {
            writeClipLevel(again, at, at + size, rank);
            at += size;
        }
    }
}

void zorPDFVisitor::pushClipLinks(const std::vector<const zorClipChain*>& links)
{
    for (const zorClipChain* link : links)
        pushClipLink(link);
}

void zorPDFVisitor::pushClipLink(const zorClipChain* link)
{
    // Full levels at the inner end (ranks 0, 1, ... holding twice their
    // 2^rank) are joined: each keeps 2^rank, the rest and the new link go
    // one rank up.
    size_t level = clipLevels.size();
    unsigned rank = 0;
    while (level > 0 && rank < MAX_CLIP_LEVELS - 1 && clipLevels[level - 1].rank == rank &&
           clipLevelSize(level - 1) == (static_cast<size_t>(2) << rank)) {
        --level;
        ++rank;
    }
    std::vector<const zorClipChain*> moved;
    if (level < clipLevels.size())
        moved.assign(clipLinks.begin() + static_cast<long>(clipLevels[level].from), clipLinks.end());
    moved.push_back(link);
    while (clipLevels.size() > level)
        restoreClipLevel();
    // The rank above them takes 2^rank: into its level when it has one
    // (it was not full), else in a level of its own; then one level of
    // each rank below.
    const size_t size = static_cast<size_t>(1) << rank;
    if (!clipLevels.empty() && clipLevels.back().rank == rank)
        appendClipLinks(moved, 0, size);
    else
        writeClipLevel(moved, 0, size, rank);
    size_t at = size;
    for (unsigned below = rank; below-- > 0;) {
        writeClipLevel(moved, at, at + (static_cast<size_t>(1) << below), below);
        at += static_cast<size_t>(1) << below;
    }
}

void zorPDFVisitor::writeClipLevel(const std::vector<const zorClipChain*>& links, size_t begin, size_t end,
                                   unsigned rank)
{
    saveClipLevel(clipLinks.size(), rank);
    appendClipLinks(links, begin, end);
}

void zorPDFVisitor::appendClipLinks(const std::vector<const zorClipChain*>& links, size_t begin, size_t end)
{
    for (size_t i = begin; i < end && i < links.size(); ++i) {
        clipLinkAt[links[i]] = clipLinks.size();
        clipLinks.push_back(links[i]);
        writeClipPath(links[i]->path.get());
    }
}

void zorPDFVisitor::saveClipLevel(size_t from, unsigned rank)
{
    // Marked content and the saved state nest: a sequence open before the
    // clip ends before it.
    if (universalAccessibility)
        endMarkedContent();
    clipLevels.push_back(ClipLevel{from, writtenState(), rank});
    zpdf_gsave(pdfDoc);
    checkLibraryCall("saveClipLevel()->zpdf_gsave()");
}

void zorPDFVisitor::restoreClipLevel()
{
    if (clipLevels.empty())
        return;
    if (universalAccessibility)
        endMarkedContent();
    zpdf_grestore(pdfDoc);
    checkLibraryCall("restoreClipLevel()->zpdf_grestore()");
    restoreWrittenState(clipLevels.back().before);
    for (size_t i = clipLevels.back().from; i < clipLinks.size(); ++i)
        clipLinkAt.erase(clipLinks[i]);
    clipLinks.resize(clipLevels.back().from);
    clipLevels.pop_back();
}

void zorPDFVisitor::writeClipPath(zorAreaObject* path)
{
    if (path == nullptr)
        return;
    bool any = false;
    path->forEachSegment([&](const zorAreaObject::Segment& segment) {
        if (segment.points == 0) {
            if (any)
                zpdf_closepath(pdfDoc);
            return;
        }
        _zorFloatPoint p[4];
        for (int i = 0; i < segment.points; ++i) {
            p[i] = getAbsolutePosition(segment.object, segment.p[i]);
            if (!placed(p[i]))
                return;
        }
        if (!segment.consecutive || !any)
            zpdf_moveto(pdfDoc, p[0].x, p[0].y);
        if (segment.points == 2)
            zpdf_lineto(pdfDoc, p[1].x, p[1].y);
        else
            zpdf_curveto(pdfDoc, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        any = true;
    });
    checkLibraryCall("writeClipPath()->zpdf_lineto()");
    // A clip of no path at all lets nothing through.
    if (!any)
        zpdf_rect(pdfDoc, 0, 0, 0, 0);
    if (path->getFillType() == FILL_EVEN_ODD)
        zpdf_eoclip(pdfDoc);
    else
        zpdf_clip(pdfDoc);
    zpdf_newpath(pdfDoc);
    checkLibraryCall("writeClipPath()->zpdf_clip()");
}
