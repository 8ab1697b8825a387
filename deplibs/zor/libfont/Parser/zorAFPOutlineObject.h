// _afp_fng_result: one technology-specific object of an outline AFP
// character set (a Type 1 program, or a CMap, CID, PFB, AFM or file name
// map file of a CID-keyed font) as it is collected from the Font Patterns
// fields it spans.
#ifndef ZORAFPOUTLINEOBJECT_H
#define ZORAFPOUTLINEOBJECT_H

#include <cstdint>
#include <vector>

struct _afp_fng_result
{
    _afp_fng_result() : objectId(nullptr) { reset(); }
    ~_afp_fng_result() { delete[] objectId; }
    _afp_fng_result(const _afp_fng_result&) = delete;
    _afp_fng_result& operator=(const _afp_fng_result&) = delete;

    // Frees the data and the identifier and zeroes every other field.
    void reset()
    {
        std::vector<unsigned char>().swap(data);
        delete[] objectId;
        objectId = nullptr;
        size = received = checksum = 0;
        begun = false;
        descriptorType = precedenceCode = linkageCode = writingDirection = 0;
        gcsgid = cpgid = maxVy = maxWy = 0;
    }

    // The object data stored so far: it grows with the bytes that arrive,
    // never ahead of them, so a declared length costs nothing until its
    // bytes come.
    std::vector<unsigned char> data;
    uint32_t size;     // the object data length the header declares
    uint32_t received; // object data bytes stored so far
    uint32_t checksum; // as read, not verified
    // The header was read whole: the next fields continue the object even
    // when its first field ended with the header.
    bool begun;
    char* objectId; // owned (new[]), zero-terminated
    uint8_t descriptorType;
    uint8_t precedenceCode;   // 0 primary, 1 auxiliary
    uint8_t linkageCode;      // 0 linked, 1 unlinked
    uint8_t writingDirection; // 0 not applicable, 1 horizontal, 2 vertical, 3 both
    uint16_t gcsgid;          // of a CMap
    uint16_t cpgid;           // of a CMap
    uint16_t maxVy;           // of a CID file
    uint16_t maxWy;           // of a CID file
};

#endif
