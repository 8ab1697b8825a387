// The standard security handler with RC4: revision 2 (40-bit key, V 1) and
// revision 3 (longer keys or permissions above bit 8, V 2). The options are
// set by the caller; the identifier and the O and U entries are computed when
// the document is initialised (or, for options set later, when it is
// written); every string and stream of the file is then encrypted with the
// key of its object.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zpdfPrivate.h"

namespace {

// The password padding string of the PDF standard's security handler.
const unsigned char padding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                   0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                   0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                   0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

void md5(_zpdf_encrypt_options* o, const unsigned char* data, uint32_t length)
{
    zpdf_MD5_update(&o->md5, data, length);
}

// RC4 with key once over length bytes in place.
void rc4Pass(_zpdf_encrypt_options* o, const unsigned char* key, int keyLength, unsigned char* data,
             size_t length)
{
    RC4_prepareKey(&o->rc4, keyLength, key);
    RC4_encrypt(&o->rc4, length, data, data);
}

// Revision 3: nineteen more passes, each with every key byte XOR the round.
void rc4Rounds(_zpdf_encrypt_options* o, const unsigned char* key, int keyLength, unsigned char* data,
               size_t length)
{
    unsigned char roundKey[16];
    for (int i = 1; i <= 19; ++i) {
        for (int k = 0; k < keyLength; ++k)
            roundKey[k] = static_cast<unsigned char>(key[k] ^ i);
        rc4Pass(o, roundKey, keyLength, data, length);
    }
    zpdfWipe(roundKey, sizeof roundKey);
}

// Up to 128 characters are kept whole; a longer password keeps its first 127
// (only the first 32 take part in the computations).
void storePassword(char* field, const char* password)
{
    const size_t length = std::strlen(password);
    if (length == 0)
        return;
    const size_t kept = length <= 128 ? length : 127;
    zpdfWipe(field, 129);
    std::memcpy(field, password, kept);
}

} // namespace

extern "C" {

void _zpdf_encrypt_clearEncryptOptionAttributes(_zpdf_encrypt_options* o)
{
    if (o != nullptr)
        zpdfWipe(o, sizeof *o);
}

_zpdf_encrypt_options* _zpdf_encrypt_createEncryptOptions(void)
{
    _zpdf_encrypt_options* o = static_cast<_zpdf_encrypt_options*>(std::malloc(sizeof(_zpdf_encrypt_options)));
    _zpdf_malloc_check(o);
    if (o == nullptr)
        return nullptr;
    _zpdf_encrypt_clearEncryptOptionAttributes(o);
    o->permissions = 192;
    o->keyLengthBits = 40;
    o->keyLength = 5;
    std::snprintf(o->filterName, sizeof o->filterName, "%s", "Standard");
    return o;
}

void _zpdf_encrypt_deleteEncryptOptions(_zpdf_encrypt_options* o)
{
    if (o == nullptr)
        return;
    // Passwords, key and every intermediate digest leave no trace in freed memory.
    _zpdf_encrypt_clearEncryptOptionAttributes(o);
    std::free(o);
}

void _zpdf_encrypt_padPassword(const char* password, unsigned char out[32])
{
    if (out == nullptr)
        return;
    size_t length = password != nullptr ? std::strlen(password) : 0;
    if (length > 32)
        length = 32;
    if (length > 0)
        std::memcpy(out, password, length);
    std::memcpy(out + length, padding, 32 - length);
}

int zpdf_setEncryptOptions(_zpdf_doc* doc, const char* ownerPassword, const char* userPassword,
                           unsigned long permissions, unsigned keyLength)
{
    const unsigned bits = keyLength & 0xFF;
    if (doc == nullptr || ownerPassword == nullptr || userPassword == nullptr || bits < 40 || bits > 128)
        return -1;
    if (doc->encryptOptions == nullptr) {
        doc->encryptOptions = _zpdf_encrypt_createEncryptOptions();
        if (doc->encryptOptions == nullptr)
            return -2;
    }
    _zpdf_encrypt_options* o = doc->encryptOptions;
    storePassword(o->ownerPassword, ownerPassword);
    storePassword(o->userPassword, userPassword);
    o->keyLengthBits = static_cast<uint8_t>(bits);
    o->keyLength = static_cast<uint8_t>(bits / 8);
    o->V = o->keyLength == 5 ? 1 : 2;
    // Bits 7 and 8 are reserved and must be set; the bits above the ones
    // a revision knows are set too (the value is a signed 32-bit pattern).
    uint64_t p = (static_cast<uint64_t>(permissions) | 0xC0u) & 0xFFFFFFFFu;
    o->R = (o->V == 1 && p <= 255) ? 2 : 3;
    p |= o->R == 2 ? 0xFFFFFF00u : 0xFFFFF000u;
    o->permissions = p;
    if (bits > 40)
        zpdf_setPDFLevel(doc, 1, 4);
    o->prepared = 0;
    doc->encrypt = 1;
    return 0;
}

int _zpdf_encrypt_computeID(_zpdf_doc* doc, const char* producer, const char* extra)
{
    if (doc == nullptr || producer == nullptr || extra == nullptr)
        return -1;
    _zpdf_encrypt_options* o = doc->encryptOptions;
    if (o == nullptr)
        return -2;
    _zpdf_computeID(doc, producer, extra, &o->md5, o->fileId);
    return o->fileId[0] == 0 ? -1 : 0;
}

int _zpdf_encrypt_computeKey(_zpdf_encrypt_options* o)
{
    if (o == nullptr)
        return -1;
    const int n = o->keyLength <= 16 ? o->keyLength : 16;
    _zpdf_encrypt_padPassword(o->userPassword, o->paddedPassword);
    zpdf_MD5_init(&o->md5);
    md5(o, o->paddedPassword, 32);
    md5(o, o->O, 32);
    const uint32_t p = static_cast<uint32_t>(o->permissions);
    const unsigned char pBytes[4] = {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                                     static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 24)};
    md5(o, pBytes, 4);
    md5(o, o->fileId, 16);
    zpdf_MD5_final(o->digest, &o->md5);
    if (o->R == 3) {
        for (int i = 0; i < 50; ++i) {
            zpdf_MD5_init(&o->md5);
            md5(o, o->digest, static_cast<uint32_t>(n));
            zpdf_MD5_final(o->digest, &o->md5);
        }
    }
    std::memcpy(o->key, o->digest, static_cast<size_t>(n));
    return 0;
}

int _zpdf_encrypt_computeOwnerPassword(_zpdf_encrypt_options* o)
{
    if (o == nullptr)
        return -1;
    const int n = o->keyLength <= 16 ? o->keyLength : 16;
    _zpdf_encrypt_padPassword(o->ownerPassword[0] != '\0' ? o->ownerPassword : o->userPassword,
                              o->paddedPassword);
    zpdf_MD5_init(&o->md5);
    md5(o, o->paddedPassword, 32);
    zpdf_MD5_final(o->digest, &o->md5);
    // Readers rehash only the n key bytes, as for the file key; hashing the
    // whole digest agrees with them at 128 bits alone.
    if (o->R == 3) {
        for (int i = 0; i < 50; ++i) {
            zpdf_MD5_init(&o->md5);
            md5(o, o->digest, static_cast<uint32_t>(n));
            zpdf_MD5_final(o->digest, &o->md5);
        }
    }
    _zpdf_encrypt_padPassword(o->userPassword, o->O);
    rc4Pass(o, o->digest, n, o->O, 32);
    if (o->R == 3)
        rc4Rounds(o, o->digest, n, o->O, 32);
    zpdfWipe(o->paddedPassword, sizeof o->paddedPassword);
    zpdfWipe(o->digest, sizeof o->digest);
    return 0;
}

int _zpdf_encrypt_computeUserPassword(_zpdf_encrypt_options* o)
{
    if (o == nullptr)
        return -1;
    if (o->R != 2 && o->R != 3)
        return -3;
    _zpdf_encrypt_computeKey(o);
    const int n = o->keyLength <= 16 ? o->keyLength : 16;
    if (o->R == 2) {
        std::memcpy(o->U, padding, 32);
        rc4Pass(o, o->key, n, o->U, 32);
    } else {
        zpdf_MD5_init(&o->md5);
        md5(o, padding, 32);
        md5(o, o->fileId, 16);
        zpdf_MD5_final(o->U, &o->md5);
        rc4Pass(o, o->key, n, o->U, 16);
        rc4Rounds(o, o->key, n, o->U, 16);
        std::memcpy(o->U + 16, padding, 16);
    }
    zpdfWipe(o->paddedPassword, sizeof o->paddedPassword);
    zpdfWipe(o->digest, sizeof o->digest);
    return 0;
}

int _zpdf_encrypt_data(_zpdf_encrypt_options* o, int objectNumber, int generation, unsigned char* data,
                       size_t length)
{
    if (o == nullptr || data == nullptr || length == 0)
        return -1;
    const int n = o->keyLength <= 16 ? o->keyLength : 16;
    std::memcpy(o->objectKeyInput, o->key, static_cast<size_t>(n));
    unsigned char* tail = o->objectKeyInput + n;
    tail[0] = static_cast<unsigned char>(objectNumber);
    tail[1] = static_cast<unsigned char>(objectNumber >> 8);
    tail[2] = static_cast<unsigned char>(objectNumber >> 16);
    tail[3] = static_cast<unsigned char>(generation);
    tail[4] = static_cast<unsigned char>(generation >> 8);
    zpdf_MD5_init(&o->md5);
    md5(o, o->objectKeyInput, static_cast<uint32_t>(n + 5));
    zpdf_MD5_final(o->digest, &o->md5);
    rc4Pass(o, o->digest, n + 5 < 16 ? n + 5 : 16, data, length);
    zpdfWipe(o->digest, sizeof o->digest);
    return 0;
}

} // extern "C"

bool zpdfEncrypting(const _zpdf_doc* doc)
{
    return doc != nullptr && doc->encrypt && doc->encryptOptions != nullptr;
}

int zpdfPrepareEncryption(_zpdf_doc* doc)
{
    if (!zpdfEncrypting(doc))
        return 0;
    _zpdf_encrypt_options* o = doc->encryptOptions;
    if (o->prepared)
        return 0;
    char number[16];
    std::snprintf(number, sizeof number, "%d", doc->documentId);
    _zpdf_encrypt_computeID(doc, _zpdf_getProducer(), number);
    std::memcpy(doc->fileId, o->fileId, sizeof doc->fileId);
    if (_zpdf_encrypt_computeOwnerPassword(o) != 0 || _zpdf_encrypt_computeUserPassword(o) != 0)
        return -1;
    o->prepared = 1;
    return 0;
}

unsigned char* zpdfEncryptedCopy(_zpdf_doc* doc, const void* data, size_t length, int objectNumber,
                                 int generation)
{
    if (!zpdfEncrypting(doc) || data == nullptr || length == 0)
        return nullptr;
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(length));
    _zpdf_malloc_check(copy);
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, data, length);
    _zpdf_encrypt_data(doc->encryptOptions, objectNumber, generation, copy, length);
    return copy;
}

int _zpdf_WriteEncryption(_zpdf_doc* doc, int objectNumber)
{
    if (doc == nullptr)
        return -1;
    if (!doc->encrypt)
        return -2;
    const _zpdf_encrypt_options* o = doc->encryptOptions;
    if (o == nullptr)
        return -3;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, objectNumber);
    zpdfPrintf(doc, "<<\n/Filter /%s\n/V %d\n/Length %d\n/R %d\n", o->filterName, o->V, o->keyLength * 8, o->R);
    _zpdf_pdfWrite(doc, "/O ");
    _zpdf_WriteHexStringOnPDFStream(doc, reinterpret_cast<const char*>(o->O), 32);
    _zpdf_pdfWrite(doc, "\n/U ");
    _zpdf_WriteHexStringOnPDFStream(doc, reinterpret_cast<const char*>(o->U), 32);
    // P is a signed 32-bit integer in the file: readers take 4294967236 as
    // out of range where -60 is meant.
    zpdfPrintf(doc, "\n/P %ld\n>>\n", static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(o->permissions))));
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return 0;
}
