// SHA-256 (FIPS 180-4): the digest by which equal pictures are found again.
// No two different inputs with one SHA-256 are known, where two different
// pictures with one MD5 can be made.
#ifndef ZPDFSHA256_H
#define ZPDFSHA256_H

#include <cstdint>

// The running state: eight chaining words, the bytes hashed so far and the
// block being filled.
typedef struct _zpdf_SHA256Context {
    uint32_t state[8];
    uint64_t length;
    unsigned char block[64];
    unsigned filled;
} _zpdf_SHA256Context;

void zpdf_SHA256_init(_zpdf_SHA256Context* context);
void zpdf_SHA256_update(_zpdf_SHA256Context* context, const void* bytes, uint64_t length);
void zpdf_SHA256_final(unsigned char digest[32], _zpdf_SHA256Context* context);

#endif
