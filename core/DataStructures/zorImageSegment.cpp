/*
 * Manages the memory behind an image tile: descriptions are copied in and replaced, while output
 * data, mask and bands are taken over from the caller, and all of it is released with the segment.
 */
#include "zorImageSegment.h"

#include "zorImgRecords.h"
#include "zorModelRecords.h"
#include "zorUtils.h"

namespace {
void replaceSegmentInfo(_zorImgInfo*& slot, const _zorImgInfo* info)
{
    // The copy is made before the old description is deleted, so passing the segment's own
    // description back in works, and a failed allocation leaves the old one in place.
    _zorImgInfo* copy = info != nullptr ? new _zorImgInfo(*info) : nullptr;
    delete slot;
    slot = copy;
}
} // namespace

zorImageSegment::zorImageSegment(int n) : nr(n)
{
}

zorImageSegment::~zorImageSegment()
{
    delete ipInfo;
    delete opInfo;
    delete ipMaskInfo;
    delete opMaskInfo;
    delete[] opBuffer;
    delete[] opMask;
    delete bands;
}

void zorImageSegment::setIPImgInfo(const _zorImgInfo* info) { replaceSegmentInfo(ipInfo, info); }
void zorImageSegment::setOPImgInfo(const _zorImgInfo* info) { replaceSegmentInfo(opInfo, info); }
void zorImageSegment::setIPMaskInfo(const _zorImgInfo* info) { replaceSegmentInfo(ipMaskInfo, info); }
void zorImageSegment::setOPMaskInfo(const _zorImgInfo* info) { replaceSegmentInfo(opMaskInfo, info); }

void zorImageSegment::setOPImageBuffer(unsigned char* data, uint64_t length)
{
    // Null data forces the length to 0, so a length never stands without a buffer.
    zorUtils::takeOverArray(opBuffer, opLength, data, data != nullptr ? length : 0);
}

void zorImageSegment::setOPMaskBuffer(unsigned char* data, uint64_t length)
{
    zorUtils::takeOverArray(opMask, opMaskLength, data, data != nullptr ? length : 0);
}

void zorImageSegment::setImgBandData(_zorImgBandData* b)
{
    zorUtils::takeOver(bands, b);
}
