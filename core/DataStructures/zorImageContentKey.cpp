/*
 * Feeds one SHA-256 context with a head of two lengths, the image bytes and the colour table, in
 * that order, and spells the digest as text. Changing the order or the head changes every key.
 */
#include "zorImageContentKey.h"

#include <cstdint>

#include "zorImageObject.h"
#include "zpdfSHA256.h"

std::string zorImageContentKey(const zorImageObject* image)
{
    if (image == nullptr)
        return std::string();
    // The choice rests on the pointer alone: compressed data of length 0 gives an empty key, with
    // no fall back to the input data.
    const bool compressed = image->getCompressedData() != nullptr;
    const unsigned char* source = compressed ? image->getCompressedData() : image->getImageBuffer();
    const uint64_t length = compressed ? image->getCompressedDataLen() : image->getImageDataLength();
    if (source == nullptr || length == 0)
        return std::string();
    const unsigned char* table = image->getColorTable();
    // A table entry takes 4 bytes, so 256 entries add 1024 bytes.
    const uint64_t tableBytes =
        table != nullptr && image->getColorTableSize() > 0 ? static_cast<uint64_t>(image->getColorTableSize()) * 4 : 0;
    _zpdf_SHA256Context context;
    zpdf_SHA256_init(&context);
    // The lengths first (64-bit, most significant byte first), so that no
    // other split between data and table gives the same key.
    unsigned char head[16];
    // A length of 300 is stored as six zero bytes, then 1 and 44.
    for (int i = 0; i < 8; ++i) {
        head[i] = static_cast<unsigned char>(length >> (56 - 8 * i));
        head[8 + i] = static_cast<unsigned char>(tableBytes >> (56 - 8 * i));
    }
    zpdf_SHA256_update(&context, head, sizeof head);
    zpdf_SHA256_update(&context, source, length);
    if (tableBytes > 0)
        zpdf_SHA256_update(&context, table, tableBytes);
    unsigned char digest[32];
    zpdf_SHA256_final(digest, &context);
    static const char digits[] = "0123456789ABCDEF";
    std::string key;
    // High half first: byte 0xA7 becomes "A7".
    for (unsigned char b : digest) {
        key += digits[b >> 4];
        key += digits[b & 0xF];
    }
    return key;
}
