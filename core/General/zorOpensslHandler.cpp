#include "zorOpensslHandler.h"

#include <cstring>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include "zorLazyCrypto.h"

#include "zorUtils.h"

namespace {

// AES-256-CFB-128 over len bytes as one stream; false when the cipher cannot
// be used.
bool cfb128(const unsigned char* key, const unsigned char* iv, const unsigned char* in,
            unsigned char* out, int len, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr)
        return false;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cfb128(), nullptr, key, iv, encrypt ? 1 : 0) == 1;
    int outLen = 0, finalLen = 0;
    if (ok && len > 0)
        ok = EVP_CipherUpdate(ctx, out, &outLen, in, len) == 1;
    if (ok)
        ok = EVP_CipherFinal_ex(ctx, out + outLen, &finalLen) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok && outLen + finalLen == len;
}

int hexDigitCount(const char* text)
{
    int n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        char c = *p;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            ++n;
    }
    return n;
}

} // namespace

zorOpensslHandler::zorOpensslHandler()
    : loaded(false)
{
    loadOpenssl();
}

zorOpensslHandler::~zorOpensslHandler()
{
    unloadOpenssl();
}

int zorOpensslHandler::loadOpenssl()
{
    if (loaded)
        return 0;
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS |
                            OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_NO_LOAD_CONFIG,
                        nullptr);
    loaded = true;
    return 0;
}

int zorOpensslHandler::unloadOpenssl()
{
    // Since OpenSSL 1.1 the library frees its tables itself at process exit;
    // an explicit cleanup here would keep a later run in the same process from
    // loading them again, so unloading only drops the flag.
    loaded = false;
    return 0;
}

char* zorOpensslHandler::encryptAES(const unsigned char* key, const unsigned char* iv,
                                    const char* plain)
{
    if (key == nullptr || iv == nullptr || plain == nullptr)
        return nullptr;
    int len = static_cast<int>(std::strlen(plain));
    std::unique_ptr<unsigned char[]> cipher(new unsigned char[len + 1]());
    if (!cfb128(key, iv, reinterpret_cast<const unsigned char*>(plain), cipher.get(), len, true))
        return nullptr;
    // Two digits per byte and a '-' before every ninth digit.
    char* hex = new char[2 * len + len / 4 + 2]();
    zorUtils::bin2hex(reinterpret_cast<const char*>(cipher.get()), hex, len, true);
    OPENSSL_cleanse(cipher.get(), static_cast<size_t>(len));
    return hex;
}

char* zorOpensslHandler::decryptAES(const unsigned char* key, const unsigned char* iv,
                                    const char* hex)
{
    if (key == nullptr || iv == nullptr || hex == nullptr)
        return nullptr;
    int textLen = static_cast<int>(std::strlen(hex));
    int size = textLen / 2 + 1;
    std::unique_ptr<char[]> bytes(new char[size + 1]());
    zorUtils::hex2bin(hex, bytes.get(), textLen);
    // Every decoded byte is deciphered, zero bytes included; a single digit
    // left at the end is dropped.
    int n = hexDigitCount(hex) / 2;
    char* plain = new char[size + 1]();
    if (!cfb128(key, iv, reinterpret_cast<const unsigned char*>(bytes.get()),
                reinterpret_cast<unsigned char*>(plain), n, false)) {
        OPENSSL_cleanse(plain, static_cast<size_t>(size + 1));
        delete[] plain;
        return nullptr;
    }
    plain[n] = '\0';
    return plain;
}
