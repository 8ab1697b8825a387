// zor::afp::ResPageSegment: a page segment as a resource: Begin Page
// Segment, the image objects in the order added, End Page Segment.
#ifndef ZOR_AFP_RESPAGESEGMENT_H
#define ZOR_AFP_RESPAGESEGMENT_H

#include "Resource.h"

namespace zor {

class Image;

namespace afp {

class ResPageSegment : public Resource {
public:
    ResPageSegment() = default;
    ResPageSegment(const char* name, int lastIncludedPageId) : Resource(name, lastIncludedPageId) {}

    // BPS at the head.
    int initialize() override;
    // Initialises when needed, then EPS at the end (once).
    int finalize() override;
    // Null is ignored; otherwise appended with one reference.
    void addImage(Image* image);

private:
    bool ended = false;
};

} // namespace afp
} // namespace zor

#endif
