#include "zorCrypter.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "zorString.h"
#include "zorUtils.h"

// ---------------------------------------------------------------- zorCrypter

int zorCrypter::charToHex(char c)
{
    return zorUtils::charToHex(c);
}

int zorCrypter::strToHex(const char* text)
{
    if (text == nullptr)
        return 0;
    int value = 0;
    for (int i = 0; i < 4 && text[i] != '\0'; ++i)
        value = value * 16 + charToHex(text[i]);
    return value;
}

// ------------------------------------------------------------- zorMD5Crypter

zorMD5Crypter::zorMD5Crypter()
    : initialized(false), context(nullptr)
{
    std::memset(digest, 0, sizeof digest);
}

zorMD5Crypter::~zorMD5Crypter()
{
    std::memset(digest, 0, sizeof digest);
    delete context;
    context = nullptr;
}

int zorMD5Crypter::initialize()
{
    std::memset(digest, 0, sizeof digest);
    MD5Context* fresh = new (std::nothrow) MD5Context();
    if (fresh == nullptr)
        return -1;
    delete context;
    context = fresh;
    MD5Init(context);
    initialized = true;
    return 0;
}

int zorMD5Crypter::update(unsigned char* bytes, uint64_t length)
{
    if (context == nullptr || (bytes == nullptr && length != 0))
        return 0;
    // The MD5 core counts in 32 bits; longer data goes through in pieces so
    // that nothing beyond 4 GiB is dropped.
    while (length > 0) {
        uint32_t piece = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
        MD5Update(context, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    return 0;
}

int zorMD5Crypter::finalize()
{
    if (context != nullptr) {
        MD5Final(digest, context);
        delete context;
        context = nullptr;
    }
    initialized = false;
    return 0;
}

char* zorMD5Crypter::getKey()
{
    return convertKeyToHexString(digest, sizeof digest);
}

char* zorMD5Crypter::convertKeyToHexString(const unsigned char* bytes, int count)
{
    if (bytes == nullptr || count <= 0)
        return nullptr;
    const size_t size = 2 * static_cast<size_t>(count) + 1;
    char* text = new char[size];
    for (int i = 0; i < count; ++i)
        std::snprintf(text + 2 * i, size - 2 * i, "%02X", bytes[i]);
    text[size - 1] = '\0';
    return text;
}

unsigned char* zorMD5Crypter::encrypt(unsigned char* bytes, uint64_t)
{
    return bytes;
}

unsigned char* zorMD5Crypter::decrypt(unsigned char* bytes, uint64_t)
{
    return bytes;
}

char* zorMD5Crypter::generateKey(unsigned char* bytes, uint64_t length, unsigned int flag)
{
    if (bytes == nullptr)
        return nullptr;
    initialize();
    if (!isInitialized())
        return nullptr;
    update(bytes, length);
    finalize();
    if (flag != 0)
        return nullptr;
    return getKey();
}

bool zorMD5Crypter::verifyKey(const char* key, unsigned char* bytes, uint64_t length)
{
    if (key == nullptr || bytes == nullptr)
        return false;
    char* own = generateKey(bytes, length, 0);
    if (own == nullptr)
        return false;
    bool same = zorString::compare(key, own, true);
    delete[] own;
    return same;
}

// The MD5 core, in the structure of the reference implementation.

void zorMD5Crypter::byteSwap(uint32_t* words, unsigned count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (unsigned i = 0; i < count; ++i) {
        uint32_t w = words[i];
        words[i] = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    }
#else
    (void)words;
    (void)count;
#endif
}

void zorMD5Crypter::MD5Init(MD5Context* ctx)
{
    ctx->buf[0] = 0x67452301u;
    ctx->buf[1] = 0xefcdab89u;
    ctx->buf[2] = 0x98badcfeu;
    ctx->buf[3] = 0x10325476u;
    ctx->bytes[0] = 0;
    ctx->bytes[1] = 0;
    std::memset(ctx->in, 0, sizeof ctx->in);
}

void zorMD5Crypter::MD5Update(MD5Context* ctx, const unsigned char* data, uint32_t length)
{
    // Bytes already waiting in the block buffer.
    uint32_t used = ctx->bytes[0] & 0x3F;
    uint32_t low = ctx->bytes[0] + length;
    if (low < ctx->bytes[0])
        ctx->bytes[1]++; // carry into the high word
    ctx->bytes[0] = low;

    unsigned char* block = reinterpret_cast<unsigned char*>(ctx->in);
    uint32_t space = 64 - used;
    if (length < space) {
        std::memcpy(block + used, data, length);
        return;
    }
    std::memcpy(block + used, data, space);
    byteSwap(ctx->in, 16);
    MD5Transform(ctx->buf, ctx->in);
    data += space;
    length -= space;
    while (length >= 64) {
        std::memcpy(ctx->in, data, 64);
        byteSwap(ctx->in, 16);
        MD5Transform(ctx->buf, ctx->in);
        data += 64;
        length -= 64;
    }
    std::memcpy(ctx->in, data, length);
}

void zorMD5Crypter::MD5Final(unsigned char out[16], MD5Context* ctx)
{
    uint32_t used = ctx->bytes[0] & 0x3F;
    unsigned char* block = reinterpret_cast<unsigned char*>(ctx->in);
    block[used++] = 0x80;
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        byteSwap(ctx->in, 16);
        MD5Transform(ctx->buf, ctx->in);
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    byteSwap(ctx->in, 14);
    // The message length in bits, modulo 2^64.
    ctx->in[14] = ctx->bytes[0] << 3;
    ctx->in[15] = (ctx->bytes[1] << 3) | (ctx->bytes[0] >> 29);
    MD5Transform(ctx->buf, ctx->in);
    byteSwap(ctx->buf, 4);
    std::memcpy(out, ctx->buf, 16);
    std::memset(ctx, 0, sizeof *ctx);
}

#define ZOR_MD5_F1(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZOR_MD5_F2(x, y, z) ZOR_MD5_F1(z, x, y)
#define ZOR_MD5_F3(x, y, z) ((x) ^ (y) ^ (z))
#define ZOR_MD5_F4(x, y, z) ((y) ^ ((x) | ~(z)))
#define ZOR_MD5_STEP(f, w, x, y, z, data, s) \
    ((w) += f(x, y, z) + (data), (w) = ((w) << (s)) | ((w) >> (32 - (s))), (w) += (x))

void zorMD5Crypter::MD5Transform(uint32_t buf[4], const uint32_t in[16])
{
    uint32_t a = buf[0], b = buf[1], c = buf[2], d = buf[3];

    ZOR_MD5_STEP(ZOR_MD5_F1, a, b, c, d, in[0] + 0xd76aa478u, 7);
    ZOR_MD5_STEP(ZOR_MD5_F1, d, a, b, c, in[1] + 0xe8c7b756u, 12);
    ZOR_MD5_STEP(ZOR_MD5_F1, c, d, a, b, in[2] + 0x242070dbu, 17);
    ZOR_MD5_STEP(ZOR_MD5_F1, b, c, d, a, in[3] + 0xc1bdceeeu, 22);
    ZOR_MD5_STEP(ZOR_MD5_F1, a, b, c, d, in[4] + 0xf57c0fafu, 7);
    ZOR_MD5_STEP(ZOR_MD5_F1, d, a, b, c, in[5] + 0x4787c62au, 12);
    ZOR_MD5_STEP(ZOR_MD5_F1, c, d, a, b, in[6] + 0xa8304613u, 17);
    ZOR_MD5_STEP(ZOR_MD5_F1, b, c, d, a, in[7] + 0xfd469501u, 22);
    ZOR_MD5_STEP(ZOR_MD5_F1, a, b, c, d, in[8] + 0x698098d8u, 7);
    ZOR_MD5_STEP(ZOR_MD5_F1, d, a, b, c, in[9] + 0x8b44f7afu, 12);
    ZOR_MD5_STEP(ZOR_MD5_F1, c, d, a, b, in[10] + 0xffff5bb1u, 17);
    ZOR_MD5_STEP(ZOR_MD5_F1, b, c, d, a, in[11] + 0x895cd7beu, 22);
    ZOR_MD5_STEP(ZOR_MD5_F1, a, b, c, d, in[12] + 0x6b901122u, 7);
    ZOR_MD5_STEP(ZOR_MD5_F1, d, a, b, c, in[13] + 0xfd987193u, 12);
    ZOR_MD5_STEP(ZOR_MD5_F1, c, d, a, b, in[14] + 0xa679438eu, 17);
    ZOR_MD5_STEP(ZOR_MD5_F1, b, c, d, a, in[15] + 0x49b40821u, 22);

    ZOR_MD5_STEP(ZOR_MD5_F2, a, b, c, d, in[1] + 0xf61e2562u, 5);
    ZOR_MD5_STEP(ZOR_MD5_F2, d, a, b, c, in[6] + 0xc040b340u, 9);
    ZOR_MD5_STEP(ZOR_MD5_F2, c, d, a, b, in[11] + 0x265e5a51u, 14);
    ZOR_MD5_STEP(ZOR_MD5_F2, b, c, d, a, in[0] + 0xe9b6c7aau, 20);
    ZOR_MD5_STEP(ZOR_MD5_F2, a, b, c, d, in[5] + 0xd62f105du, 5);
    ZOR_MD5_STEP(ZOR_MD5_F2, d, a, b, c, in[10] + 0x02441453u, 9);
    ZOR_MD5_STEP(ZOR_MD5_F2, c, d, a, b, in[15] + 0xd8a1e681u, 14);
    ZOR_MD5_STEP(ZOR_MD5_F2, b, c, d, a, in[4] + 0xe7d3fbc8u, 20);
    ZOR_MD5_STEP(ZOR_MD5_F2, a, b, c, d, in[9] + 0x21e1cde6u, 5);
    ZOR_MD5_STEP(ZOR_MD5_F2, d, a, b, c, in[14] + 0xc33707d6u, 9);
    ZOR_MD5_STEP(ZOR_MD5_F2, c, d, a, b, in[3] + 0xf4d50d87u, 14);
    ZOR_MD5_STEP(ZOR_MD5_F2, b, c, d, a, in[8] + 0x455a14edu, 20);
    ZOR_MD5_STEP(ZOR_MD5_F2, a, b, c, d, in[13] + 0xa9e3e905u, 5);
    ZOR_MD5_STEP(ZOR_MD5_F2, d, a, b, c, in[2] + 0xfcefa3f8u, 9);
    ZOR_MD5_STEP(ZOR_MD5_F2, c, d, a, b, in[7] + 0x676f02d9u, 14);
    ZOR_MD5_STEP(ZOR_MD5_F2, b, c, d, a, in[12] + 0x8d2a4c8au, 20);

    ZOR_MD5_STEP(ZOR_MD5_F3, a, b, c, d, in[5] + 0xfffa3942u, 4);
    ZOR_MD5_STEP(ZOR_MD5_F3, d, a, b, c, in[8] + 0x8771f681u, 11);
    ZOR_MD5_STEP(ZOR_MD5_F3, c, d, a, b, in[11] + 0x6d9d6122u, 16);
    ZOR_MD5_STEP(ZOR_MD5_F3, b, c, d, a, in[14] + 0xfde5380cu, 23);
    ZOR_MD5_STEP(ZOR_MD5_F3, a, b, c, d, in[1] + 0xa4beea44u, 4);
    ZOR_MD5_STEP(ZOR_MD5_F3, d, a, b, c, in[4] + 0x4bdecfa9u, 11);
    ZOR_MD5_STEP(ZOR_MD5_F3, c, d, a, b, in[7] + 0xf6bb4b60u, 16);
    ZOR_MD5_STEP(ZOR_MD5_F3, b, c, d, a, in[10] + 0xbebfbc70u, 23);
    ZOR_MD5_STEP(ZOR_MD5_F3, a, b, c, d, in[13] + 0x289b7ec6u, 4);
    ZOR_MD5_STEP(ZOR_MD5_F3, d, a, b, c, in[0] + 0xeaa127fau, 11);
    ZOR_MD5_STEP(ZOR_MD5_F3, c, d, a, b, in[3] + 0xd4ef3085u, 16);
    ZOR_MD5_STEP(ZOR_MD5_F3, b, c, d, a, in[6] + 0x04881d05u, 23);
    ZOR_MD5_STEP(ZOR_MD5_F3, a, b, c, d, in[9] + 0xd9d4d039u, 4);
    ZOR_MD5_STEP(ZOR_MD5_F3, d, a, b, c, in[12] + 0xe6db99e5u, 11);
    ZOR_MD5_STEP(ZOR_MD5_F3, c, d, a, b, in[15] + 0x1fa27cf8u, 16);
    ZOR_MD5_STEP(ZOR_MD5_F3, b, c, d, a, in[2] + 0xc4ac5665u, 23);

    ZOR_MD5_STEP(ZOR_MD5_F4, a, b, c, d, in[0] + 0xf4292244u, 6);
    ZOR_MD5_STEP(ZOR_MD5_F4, d, a, b, c, in[7] + 0x432aff97u, 10);
    ZOR_MD5_STEP(ZOR_MD5_F4, c, d, a, b, in[14] + 0xab9423a7u, 15);
    ZOR_MD5_STEP(ZOR_MD5_F4, b, c, d, a, in[5] + 0xfc93a039u, 21);
    ZOR_MD5_STEP(ZOR_MD5_F4, a, b, c, d, in[12] + 0x655b59c3u, 6);
    ZOR_MD5_STEP(ZOR_MD5_F4, d, a, b, c, in[3] + 0x8f0ccc92u, 10);
    ZOR_MD5_STEP(ZOR_MD5_F4, c, d, a, b, in[10] + 0xffeff47du, 15);
    ZOR_MD5_STEP(ZOR_MD5_F4, b, c, d, a, in[1] + 0x85845dd1u, 21);
    ZOR_MD5_STEP(ZOR_MD5_F4, a, b, c, d, in[8] + 0x6fa87e4fu, 6);
    ZOR_MD5_STEP(ZOR_MD5_F4, d, a, b, c, in[15] + 0xfe2ce6e0u, 10);
    ZOR_MD5_STEP(ZOR_MD5_F4, c, d, a, b, in[6] + 0xa3014314u, 15);
    ZOR_MD5_STEP(ZOR_MD5_F4, b, c, d, a, in[13] + 0x4e0811a1u, 21);
    ZOR_MD5_STEP(ZOR_MD5_F4, a, b, c, d, in[4] + 0xf7537e82u, 6);
    ZOR_MD5_STEP(ZOR_MD5_F4, d, a, b, c, in[11] + 0xbd3af235u, 10);
    ZOR_MD5_STEP(ZOR_MD5_F4, c, d, a, b, in[2] + 0x2ad7d2bbu, 15);
    ZOR_MD5_STEP(ZOR_MD5_F4, b, c, d, a, in[9] + 0xeb86d391u, 21);

    buf[0] += a;
    buf[1] += b;
    buf[2] += c;
    buf[3] += d;
}

// ------------------------------------------------------------ zorDataCrypter

zorDataCrypter::zorDataCrypter(zorCrypter::zorType kind)
    : crypter(nullptr)
{
    if (kind == zorCrypter::MD5)
        crypter = new zorMD5Crypter();
}

zorDataCrypter::~zorDataCrypter()
{
    delete crypter;
    crypter = nullptr;
}

int zorDataCrypter::initialize()
{
    return crypter != nullptr ? crypter->initialize() : 0;
}

int zorDataCrypter::finalize()
{
    return crypter != nullptr ? crypter->finalize() : 0;
}

int zorDataCrypter::update(unsigned char* bytes, uint64_t length)
{
    return crypter != nullptr ? crypter->update(bytes, length) : 0;
}

char* zorDataCrypter::getKey()
{
    return crypter != nullptr ? crypter->getKey() : nullptr;
}

unsigned char* zorDataCrypter::encrypt(unsigned char* bytes, uint64_t length)
{
    return crypter != nullptr ? crypter->encrypt(bytes, length) : nullptr;
}

unsigned char* zorDataCrypter::decrypt(unsigned char* bytes, uint64_t length)
{
    return crypter != nullptr ? crypter->decrypt(bytes, length) : nullptr;
}

char* zorDataCrypter::generateKey(unsigned char* bytes, uint64_t length)
{
    return crypter != nullptr ? crypter->generateKey(bytes, length, 0) : nullptr;
}

bool zorDataCrypter::verifyKey(const char* key, unsigned char* bytes, uint64_t length)
{
    return crypter != nullptr ? crypter->verifyKey(key, bytes, length) : false;
}
