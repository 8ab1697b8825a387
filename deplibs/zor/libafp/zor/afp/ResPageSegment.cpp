/*
 * Brackets the image objects of a page segment with its begin and end fields. The base class's
 * write calls finalize first, so both are in the content list before it is walked.
 */
#include "ResPageSegment.h"

#include "BeginEnd.h"
#include "Image.h"
#include "Logger.h"

namespace zor {
namespace afp {

int ResPageSegment::initialize()
{
    setInitialize(true);
    _ao_logDebugInfoVA("zor::afp::ResPageSegmentTmp::initialize  : %s", getName() != nullptr ? getName() : "");
    addStructuredField(new BeginPageSegment(getName()), 1);
    return 0;
}

int ResPageSegment::finalize()
{
    _ao_logDebugInfoVA("zor::afp::PageSegment::finalize: %s", getName() != nullptr ? getName() : "");
    // The End Page Segment goes in once, however often the segment is
    // written.
    if (ended)
        return 0;
    // Images may already be in the list here; initialize puts the begin field at the head, so it
    // still precedes them.
    if (!isInitialized())
        initialize();
    addStructuredField(new EndPageSegment(getName()), 2);
    setInitialize(false);
    ended = true;
    return 0;
}

void ResPageSegment::addImage(Image* image)
{
    _ao_logDebugInfo("zor::afp::ResPageSegment::Image");
    if (image == nullptr) {
        _ao_logDebugInfo("\tImage = (NULL)");
        return;
    }
    add(image);
}

} // namespace afp
} // namespace zor
