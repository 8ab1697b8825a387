// SHA-256 (FIPS 180-4), as its header describes.
#include "zpdfSHA256.h"

#include <cstring>

namespace {

// Hashes a byte stream with SHA-256 in blocks of 64 bytes. The start call sets the chaining words,
// the update call takes input in pieces of any size, and the final call pads the message and
// writes the digest. Whole blocks are compressed straight from the caller's data; only leftovers
// wait in the context's buffer until they fill a block. A context has to be started before use,
// and started again after the final call, because the padding has gone into its state.
const uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

uint32_t rotateRight(uint32_t x, unsigned n)
{
    return (x >> n) | (x << (32 - n));
}

void compress(uint32_t state[8], const unsigned char block[64])
{
    uint32_t w[64];
    // Shifting the bytes together reads big-endian words whatever the byte order of the machine.
    for (int i = 0; i < 16; ++i)
        w[i] = static_cast<uint32_t>(block[4 * i]) << 24 | static_cast<uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<uint32_t>(block[4 * i + 2]) << 8 | static_cast<uint32_t>(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        // Unsigned sums wrap modulo 2^32, which the algorithm relies on here and in the rounds.
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25)) + ((e & f) ^ (~e & g)) +
                            kRounds[i] + w[i];
        const uint32_t t2 = (rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace

void zpdf_SHA256_init(_zpdf_SHA256Context* context)
{
    static const uint32_t start[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(context->state, start, sizeof start);
    context->length = 0;
    context->filled = 0;
}

void zpdf_SHA256_update(_zpdf_SHA256Context* context, const void* bytes, uint64_t length)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    context->length += length;
    while (length > 0) {
        if (context->filled == 0 && length >= 64) {
            compress(context->state, data);
            data += 64;
            length -= 64;
            continue;
        }
        // With 60 bytes waiting and 10 arriving, 4 complete the block, which is compressed, and
        // the other 6 start the next one.
        const uint64_t room = 64 - context->filled;
        const uint64_t part = length < room ? length : room;
        std::memcpy(context->block + context->filled, data, static_cast<size_t>(part));
        context->filled += static_cast<unsigned>(part);
        data += part;
        length -= part;
        if (context->filled == 64) {
            compress(context->state, context->block);
            context->filled = 0;
        }
    }
}

void zpdf_SHA256_final(unsigned char digest[32], _zpdf_SHA256Context* context)
{
    // Taken before the padding, because each update below adds to the length as well.
    const uint64_t bits = context->length * 8;
    const unsigned char one = 0x80, zero = 0;
    zpdf_SHA256_update(context, &one, 1);
    // A message of 3 bytes stands at 4 after the marker and gets 52 zeros. One of 60 bytes stands
    // at 61, so 3 zeros finish that block and 56 more go into another.
    while (context->filled != 56)
        zpdf_SHA256_update(context, &zero, 1);
    unsigned char tail[8];
    for (int i = 0; i < 8; ++i)
        tail[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // These 8 bytes fill the block exactly, so the last compression happens inside this call and
    // the state is final afterwards.
    zpdf_SHA256_update(context, tail, sizeof tail);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(context->state[i] >> (24 - 8 * j));
}
