// Password functions of the exported interface.

#include "velmora.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <openssl/crypto.h>
#include "zorLazyCrypto.h"

#include "zorGlobalDSPool.h"
#include "zorOpensslHandler.h"

namespace {

// The password cipher's key and initialisation vector are settings: every
// component that reads a password must use the values it was encrypted with.
// These built-in values are the defaults, so passwords encrypted before the
// settings existed still decrypt.
const char kKeySetting[] = "VMR_PASSWORD_KEY";
const char kIVSetting[] = "VMR_PASSWORD_IV";
const char kDefaultKey[] = "Vm7q!R2x#Lp9@Zt4$Wc8^Hn3&Kd6*Jf1";
const char kDefaultIV[] = "Qb5%Ys0(Xe2)Ug7=";
static_assert(sizeof kDefaultKey == zorOpensslHandler::KEY_LENGTH + 1, "key of 32 characters");
static_assert(sizeof kDefaultIV == zorOpensslHandler::IV_LENGTH + 1, "vector of 16 characters");

bool isPrintableAscii(const char* text, size_t length)
{
    if (std::strlen(text) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] > 0x7E)
            return false;
    return true;
}

// The setting's value, read now (length characters into out, which holds
// length + 1 bytes), or the default when it is unset. A value of another
// length or with other than printable ASCII characters is refused with a
// console warning that does not show it, and the default is used.
void readCipherSetting(const char* name, const char* fallback, size_t length, char* out)
{
    const char* value = std::getenv(name);
    if (value != nullptr && !isPrintableAscii(value, length)) {
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR,
                         "Warning! %s must be %d printable ASCII characters; the built-in value is used.\n",
                         name, static_cast<int>(length));
        value = nullptr;
    }
    std::memcpy(out, value != nullptr ? value : fallback, length);
    out[length] = '\0';
}

// The key and vector of the current settings, wiped when they go.
struct CipherParameters {
    char key[zorOpensslHandler::KEY_LENGTH + 1];
    char iv[zorOpensslHandler::IV_LENGTH + 1];

    CipherParameters()
    {
        readCipherSetting(kKeySetting, kDefaultKey, zorOpensslHandler::KEY_LENGTH, key);
        readCipherSetting(kIVSetting, kDefaultIV, zorOpensslHandler::IV_LENGTH, iv);
    }
    ~CipherParameters()
    {
        OPENSSL_cleanse(key, sizeof key);
        OPENSSL_cleanse(iv, sizeof iv);
    }
    const unsigned char* keyBytes() const { return reinterpret_cast<const unsigned char*>(key); }
    const unsigned char* ivBytes() const { return reinterpret_cast<const unsigned char*>(iv); }
};

// Runs one direction of the password cipher with the current settings; null
// for a null text or without an OpenSSL handler. The result crosses the C
// boundary, so it is a malloc'd copy; the cipher's own buffer is wiped
// before it goes.
char* runCipher(char* (zorOpensslHandler::*direction)(const unsigned char*, const unsigned char*,
                                                       const char*),
                const char* text)
{
    if (text == nullptr)
        return nullptr;
    zorOpensslHandler* handler = zorGlobalDSPool::getSingleton()->getOpensslHandler();
    if (handler == nullptr)
        return nullptr;
    CipherParameters cipher;
    char* result = (handler->*direction)(cipher.keyBytes(), cipher.ivBytes(), text);
    if (result == nullptr)
        return nullptr;
    size_t length = std::strlen(result);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, result, length + 1);
    OPENSSL_cleanse(result, length);
    delete[] result;
    return copy;
}

} // namespace

extern "C" char* velmora_encryptPassword(char* plain)
{
    return runCipher(&zorOpensslHandler::encryptAES, plain);
}

extern "C" char* velmora_decryptPassword(char* encrypted)
{
    return runCipher(&zorOpensslHandler::decryptAES, encrypted);
}

extern "C" void velmora_freePassword(char* password)
{
    if (password == nullptr)
        return;
    OPENSSL_cleanse(password, std::strlen(password));
    std::free(password);
}
