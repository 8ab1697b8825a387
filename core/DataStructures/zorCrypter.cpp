/*
 * Computes MD5 digests of byte buffers and renders them as hexadecimal text. A digest runs through
 * initialize, any number of updates and finalize, which fills the digest bytes and frees the
 * context; getKey then makes the text, and generateKey does the whole sequence in one call. The
 * front end at the bottom forwards to the crypter it built and answers 0, null or false when it
 * has none.
 */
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
    // Each digit shifts the value up by four bits: 1A4 goes 1, 26, 420. A character that is no
    // digit adds 0 but still takes up a place.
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
    // The old context goes only after the new one exists, so a failed allocation never leaves the
    // pointer dangling.
    delete context;
    context = fresh;
    MD5Init(context);
    initialized = true;
    return 0;
}

int zorMD5Crypter::update(unsigned char* bytes, uint64_t length)
{
    // Outside initialize and finalize there is no context, and the data is ignored with the same
    // result of 0. Null bytes are accepted only with a length of 0.
    if (context == nullptr || (bytes == nullptr && length != 0))
        return 0;
    // The MD5 core counts in 32 bits; longer data goes through in pieces so
    // that nothing beyond 4 GiB is dropped.
    while (length > 0) {
        // 5 GiB, for example, goes through as one piece of 4294967295 bytes and one of 1073741825.
        uint32_t piece = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(length);
        MD5Update(context, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    return 0;
}

int zorMD5Crypter::finalize()
{
    // A second finalize finds no context and leaves the digest bytes alone, so getKey still gives
    // the last result.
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
    // Two digits a byte and the closing zero: 16 bytes need 33 characters. Each snprintf also
    // writes a terminator, which the next pair overwrites.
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

// Runs on the object's own context, so a digest being built up through update is discarded by this
// call, and also by verifyKey, which comes through here.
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

// The MD5 core is the PDF writing library's: one MD5 for the whole SDK.

void zorMD5Crypter::byteSwap(uint32_t* words, unsigned count)
{
    // The library function asks for a context; this one serves only for the call and is then
    // dropped.
    MD5Context probe;
    zpdf_MD5_init(&probe);
    zpdf_MD5_byteSwap(words, count, &probe);
}

void zorMD5Crypter::MD5Init(MD5Context* ctx)
{
    zpdf_MD5_init(ctx);
}

void zorMD5Crypter::MD5Update(MD5Context* ctx, const unsigned char* data, uint32_t length)
{
    zpdf_MD5_update(ctx, data, length);
}

void zorMD5Crypter::MD5Final(unsigned char out[16], MD5Context* ctx)
{
    zpdf_MD5_final(out, ctx);
}

void zorMD5Crypter::MD5Transform(uint32_t buf[4], const uint32_t in[16])
{
    MD5Context ctx;
    zpdf_MD5_init(&ctx);
    // Only the four chaining values travel into the scratch context and back, so buf advances by
    // one block without a running digest being touched.
    std::memcpy(ctx.buf, buf, sizeof ctx.buf);
    zpdf_MD5_transform(&ctx, in);
    std::memcpy(buf, ctx.buf, sizeof ctx.buf);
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
