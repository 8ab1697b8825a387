// zorImageSegment: one tile of an image as the outputs place it: its input
// and output descriptions, its output data and mask, and its colour bands.
#ifndef ZORIMAGESEGMENT_H
#define ZORIMAGESEGMENT_H

#include <cstdint>

struct _zorImgInfo;
struct _zorImgBandData;

class zorImageSegment {
public:
    explicit zorImageSegment(int nr);
    // Not virtual: an owning list runs it.
    ~zorImageSegment();
    zorImageSegment(const zorImageSegment&) = delete;
    zorImageSegment& operator=(const zorImageSegment&) = delete;

    int getNr() const { return nr; }
    // Descriptions are copied; null clears.
    void setIPImgInfo(const _zorImgInfo* info);
    _zorImgInfo* getIPImgInfo() const { return ipInfo; }
    void setOPImgInfo(const _zorImgInfo* info);
    _zorImgInfo* getOPImgInfo() const { return opInfo; }
    void setIPMaskInfo(const _zorImgInfo* info);
    _zorImgInfo* getIPMaskInfo() const { return ipMaskInfo; }
    void setOPMaskInfo(const _zorImgInfo* info);
    _zorImgInfo* getOPMaskInfo() const { return opMaskInfo; }
    // Data taken over (new[]).
    void setOPImageBuffer(unsigned char* data, uint64_t length);
    unsigned char* getOPImageBuffer() const { return opBuffer; }
    uint64_t getOPImageLength() const { return opLength; }
    void setOPMaskBuffer(unsigned char* data, uint64_t length);
    unsigned char* getOPMaskBuffer() const { return opMask; }
    uint64_t getOPMaskLength() const { return opMaskLength; }
    // The tile's colour bands, owned.
    void setImgBandData(_zorImgBandData* bands);
    _zorImgBandData* getImgBandData() const { return bands; }

private:
    int nr;
    _zorImgInfo* ipInfo = nullptr;
    _zorImgInfo* opInfo = nullptr;
    _zorImgInfo* ipMaskInfo = nullptr;
    _zorImgInfo* opMaskInfo = nullptr;
    unsigned char* opBuffer = nullptr;
    uint64_t opLength = 0;
    unsigned char* opMask = nullptr;
    uint64_t opMaskLength = 0;
    _zorImgBandData* bands = nullptr;
};

#endif
