// MD5 (RFC 1321), in the structure of the reference implementation. It is the
// one MD5 of the SDK: the file identifier and the security handler of the
// PDF writer and the core's digests all go through these functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zpdfPrivate.h"

namespace {

// Looks at the byte stored at the lowest address of the integer 1: a little-endian host puts the 1
// there, a big-endian host a 0. memcpy reads it without an aliasing problem.
bool hostIsBigEndian()
{
    const uint32_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

// Reverses the four bytes of a word, so 0x11223344 becomes 0x44332211. Applying it twice gives the
// word back, which is why the same swap serves both for loading blocks and for storing the digest.
uint32_t swapWord(uint32_t w)
{
    return (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
}

} // namespace

// Bitwise choice without a branch: where a bit of x is 1 the result takes the bit of y, elsewhere
// that of z.
#define ZPDF_MD5_F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The same choice with the roles turned: z selects between x (bit 1) and y (bit 0).
#define ZPDF_MD5_F2(x, y, z) ZPDF_MD5_F1(z, x, y)
#define ZPDF_MD5_F3(x, y, z) ((x) ^ (y) ^ (z))
#define ZPDF_MD5_F4(x, y, z) ((y) ^ ((x) | ~(z)))
// One step: adds the mix of x, y, z and the data to w, rotates w left by s bits, then adds x. The
// order matters, as the last addition must not be rotated. Arguments are expanded several times,
// so they must have no side effects, and s must stay within 1 to 31 because a shift by 32 is
// undefined.
#define ZPDF_MD5_STEP(f, w, x, y, z, data, s) \
    ((w) += f(x, y, z) + (data), (w) = ((w) << (s)) | ((w) >> (32 - (s))), (w) += (x))

extern "C" {

void zpdf_MD5_byteSwap(uint32_t* words, unsigned count, const _zpdf_MD5Context* context)
{
    // MD5 reads its words least significant byte first; only a big-endian
    // host has anything to turn.
    if (words == nullptr || context == nullptr || !context->bigEndian)
        return;
    for (unsigned i = 0; i < count; ++i)
        words[i] = swapWord(words[i]);
}

// Must run before the first update, and again before a context is reused after zpdf_MD5_final,
// which leaves it all zero. The four words are the start state MD5 prescribes; any other start
// gives digests that match no other implementation.
void zpdf_MD5_init(_zpdf_MD5Context* ctx)
{
    if (ctx == nullptr)
        return;
    ctx->buf[0] = 0x67452301u;
    ctx->buf[1] = 0xefcdab89u;
    ctx->buf[2] = 0x98badcfeu;
    ctx->buf[3] = 0x10325476u;
    ctx->bytes[0] = 0;
    ctx->bytes[1] = 0;
    std::memset(ctx->in, 0, sizeof ctx->in);
    ctx->bigEndian = hostIsBigEndian() ? 1 : 0;
}

// Can be called any number of times with pieces of any size; the digest depends only on the joined
// bytes. On return fewer than 64 bytes wait in the buffer, and zpdf_MD5_final relies on that for
// its padding byte.
void zpdf_MD5_update(_zpdf_MD5Context* ctx, const unsigned char* data, uint32_t length)
{
    // A null pointer is accepted with length 0. The call then ends at the short-input return
    // below, since space is at least 1.
    if (ctx == nullptr || (data == nullptr && length != 0))
        return;
    // Bytes already waiting in the block buffer.
    uint32_t used = ctx->bytes[0] & 0x3F;
    // The byte count is 64 bits wide, split over two words. Unsigned addition wraps, so a sum
    // smaller than the old value means overflow: 0xFFFFFFF0 + 0x20 gives 0x10, and the high word
    // goes up by one.
    uint32_t low = ctx->bytes[0] + length;
    if (low < ctx->bytes[0])
        ctx->bytes[1]++; // carry into the high word
    ctx->bytes[0] = low;

    unsigned char* block = reinterpret_cast<unsigned char*>(ctx->in);
    uint32_t space = 64 - used;
    // Input that does not fill the block is only stored. With 60 bytes waiting, space is 4: 3 more
    // bytes are kept, while 4 complete the block and are hashed at once.
    if (length < space) {
        if (length > 0)
            std::memcpy(block + used, data, length);
        return;
    }
    std::memcpy(block + used, data, space);
    zpdf_MD5_byteSwap(ctx->in, 16, ctx);
    zpdf_MD5_transform(ctx, ctx->in);
    data += space;
    length -= space;
    // Whole blocks are copied into the context first, so the caller's data needs no alignment and
    // is not altered by the byte swap.
    while (length >= 64) {
        std::memcpy(ctx->in, data, 64);
        zpdf_MD5_byteSwap(ctx->in, 16, ctx);
        zpdf_MD5_transform(ctx, ctx->in);
        data += 64;
        length -= 64;
    }
    if (length > 0)
        std::memcpy(ctx->in, data, length);
}

// Pads the message, hashes the last one or two blocks and stores the digest. Does nothing on a
// null argument, so digest then keeps its old content.
void zpdf_MD5_final(unsigned char digest[16], _zpdf_MD5Context* ctx)
{
    if (ctx == nullptr || digest == nullptr)
        return;
    uint32_t used = ctx->bytes[0] & 0x3F;
    unsigned char* block = reinterpret_cast<unsigned char*>(ctx->in);
    // The padding byte always fits, because at most 63 bytes are waiting here.
    block[used++] = 0x80;
    // The last 8 bytes of the final block hold the length. A tail of 55 bytes makes used 56 and
    // still fits; a tail of 56 makes it 57, so this block is zero-filled and hashed, and the
    // length goes into a further one.
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        zpdf_MD5_byteSwap(ctx->in, 16, ctx);
        zpdf_MD5_transform(ctx, ctx->in);
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    // Only the 14 words filled as bytes are swapped. Words 14 and 15 are set below as numbers,
    // which the transform takes as they are.
    zpdf_MD5_byteSwap(ctx->in, 14, ctx);
    // The message length in bits, modulo 2^64.
    ctx->in[14] = ctx->bytes[0] << 3;
    // The three bits that the shift by 3 pushes out of the low word come in here at the bottom of
    // the high word.
    ctx->in[15] = (ctx->bytes[1] << 3) | (ctx->bytes[0] >> 29);
    zpdf_MD5_transform(ctx, ctx->in);
    // The digest is the state with each word's least significant byte first, so a big-endian host
    // has to turn it before the copy.
    zpdf_MD5_byteSwap(ctx->buf, 4, ctx);
    std::memcpy(digest, ctx->buf, 16);
    // Wipes the state and the buffered message bytes; it must follow the copy of the digest.
    std::memset(ctx, 0, sizeof *ctx);
}

// Mixes one 64-byte block into the state. The words must already be in host order, as no swapping
// happens here. The block is only read, so passing the context's own buffer is fine.
void zpdf_MD5_transform(_zpdf_MD5Context* ctx, const uint32_t in[16])
{
    if (ctx == nullptr || in == nullptr)
        return;
    uint32_t* buf = ctx->buf;
    uint32_t a = buf[0], b = buf[1], c = buf[2], d = buf[3];

    // Round 1 takes the words in order. The roles of a, b, c and d rotate from step to step, so
    // each step builds on the one before and none can be reordered.
    ZPDF_MD5_STEP(ZPDF_MD5_F1, a, b, c, d, in[0] + 0xd76aa478u, 7);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, d, a, b, c, in[1] + 0xe8c7b756u, 12);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, c, d, a, b, in[2] + 0x242070dbu, 17);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, b, c, d, a, in[3] + 0xc1bdceeeu, 22);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, a, b, c, d, in[4] + 0xf57c0fafu, 7);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, d, a, b, c, in[5] + 0x4787c62au, 12);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, c, d, a, b, in[6] + 0xa8304613u, 17);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, b, c, d, a, in[7] + 0xfd469501u, 22);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, a, b, c, d, in[8] + 0x698098d8u, 7);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, d, a, b, c, in[9] + 0x8b44f7afu, 12);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, c, d, a, b, in[10] + 0xffff5bb1u, 17);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, b, c, d, a, in[11] + 0x895cd7beu, 22);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, a, b, c, d, in[12] + 0x6b901122u, 7);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, d, a, b, c, in[13] + 0xfd987193u, 12);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, c, d, a, b, in[14] + 0xa679438eu, 17);
    ZPDF_MD5_STEP(ZPDF_MD5_F1, b, c, d, a, in[15] + 0x49b40821u, 22);

    // Round 2 starts at word 1 and moves on by 5 modulo 16: 1, 6, 11, 0 and so on.
    ZPDF_MD5_STEP(ZPDF_MD5_F2, a, b, c, d, in[1] + 0xf61e2562u, 5);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, d, a, b, c, in[6] + 0xc040b340u, 9);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, c, d, a, b, in[11] + 0x265e5a51u, 14);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, b, c, d, a, in[0] + 0xe9b6c7aau, 20);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, a, b, c, d, in[5] + 0xd62f105du, 5);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, d, a, b, c, in[10] + 0x02441453u, 9);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, c, d, a, b, in[15] + 0xd8a1e681u, 14);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, b, c, d, a, in[4] + 0xe7d3fbc8u, 20);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, a, b, c, d, in[9] + 0x21e1cde6u, 5);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, d, a, b, c, in[14] + 0xc33707d6u, 9);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, c, d, a, b, in[3] + 0xf4d50d87u, 14);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, b, c, d, a, in[8] + 0x455a14edu, 20);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, a, b, c, d, in[13] + 0xa9e3e905u, 5);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, d, a, b, c, in[2] + 0xfcefa3f8u, 9);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, c, d, a, b, in[7] + 0x676f02d9u, 14);
    ZPDF_MD5_STEP(ZPDF_MD5_F2, b, c, d, a, in[12] + 0x8d2a4c8au, 20);

    // Round 3 starts at word 5 and moves on by 3 modulo 16: 5, 8, 11, 14, 1.
    ZPDF_MD5_STEP(ZPDF_MD5_F3, a, b, c, d, in[5] + 0xfffa3942u, 4);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, d, a, b, c, in[8] + 0x8771f681u, 11);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, c, d, a, b, in[11] + 0x6d9d6122u, 16);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, b, c, d, a, in[14] + 0xfde5380cu, 23);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, a, b, c, d, in[1] + 0xa4beea44u, 4);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, d, a, b, c, in[4] + 0x4bdecfa9u, 11);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, c, d, a, b, in[7] + 0xf6bb4b60u, 16);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, b, c, d, a, in[10] + 0xbebfbc70u, 23);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, a, b, c, d, in[13] + 0x289b7ec6u, 4);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, d, a, b, c, in[0] + 0xeaa127fau, 11);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, c, d, a, b, in[3] + 0xd4ef3085u, 16);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, b, c, d, a, in[6] + 0x04881d05u, 23);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, a, b, c, d, in[9] + 0xd9d4d039u, 4);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, d, a, b, c, in[12] + 0xe6db99e5u, 11);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, c, d, a, b, in[15] + 0x1fa27cf8u, 16);
    ZPDF_MD5_STEP(ZPDF_MD5_F3, b, c, d, a, in[2] + 0xc4ac5665u, 23);

    // Round 4 starts at word 0 and moves on by 7 modulo 16: 0, 7, 14, 5.
    ZPDF_MD5_STEP(ZPDF_MD5_F4, a, b, c, d, in[0] + 0xf4292244u, 6);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, d, a, b, c, in[7] + 0x432aff97u, 10);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, c, d, a, b, in[14] + 0xab9423a7u, 15);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, b, c, d, a, in[5] + 0xfc93a039u, 21);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, a, b, c, d, in[12] + 0x655b59c3u, 6);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, d, a, b, c, in[3] + 0x8f0ccc92u, 10);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, c, d, a, b, in[10] + 0xffeff47du, 15);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, b, c, d, a, in[1] + 0x85845dd1u, 21);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, a, b, c, d, in[8] + 0x6fa87e4fu, 6);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, d, a, b, c, in[15] + 0xfe2ce6e0u, 10);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, c, d, a, b, in[6] + 0xa3014314u, 15);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, b, c, d, a, in[13] + 0x4e0811a1u, 21);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, a, b, c, d, in[4] + 0xf7537e82u, 6);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, d, a, b, c, in[11] + 0xbd3af235u, 10);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, c, d, a, b, in[2] + 0x2ad7d2bbu, 15);
    ZPDF_MD5_STEP(ZPDF_MD5_F4, b, c, d, a, in[9] + 0xeb86d391u, 21);

    // The result is added to the old state rather than replacing it, which chains the blocks
    // together.
    buf[0] += a;
    buf[1] += b;
    buf[2] += c;
    buf[3] += d;
}

#undef ZPDF_MD5_STEP
#undef ZPDF_MD5_F4
#undef ZPDF_MD5_F3
#undef ZPDF_MD5_F2
#undef ZPDF_MD5_F1

// Gives two uppercase digits per byte, high half first: 0xAF becomes "AF". The text comes from
// malloc and the caller must free it; null means no input or no memory.
char* zpdf_MD5_convertKeyToHexString(const unsigned char* bytes, int length)
{
    if (bytes == nullptr || length <= 0)
        return nullptr;
    // A 16-byte digest needs 33 bytes, the last one for the terminator.
    const size_t size = 2 * static_cast<size_t>(length) + 1;
    char* text = static_cast<char*>(std::malloc(size));
    _zpdf_malloc_check(text);
    if (text == nullptr)
        return nullptr;
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < length; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    text[size - 1] = '\0';
    return text;
}

} // extern "C"
