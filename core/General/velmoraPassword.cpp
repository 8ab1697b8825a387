#include "velmoraPassword.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorOpensslHandler.h"
#include "zorUtils.h"

namespace {

// The cipher parameters are fixed for every build that must read the
// passwords encrypted by another: 32 characters of key (AES-256) and 16 of
// initialisation vector.
const unsigned char kKey[33] = "Vm7q!R2x#Lp9@Zt4$Wc8^Hn3&Kd6*Jf1";
const unsigned char kIV[17] = "Qb5%Ys0(Xe2)Ug7=";

// AES-256 in CFB mode with 128-bit feedback over the whole text as one
// stream; false when the cipher cannot be used.
bool cfb128(const unsigned char* in, unsigned char* out, int len, bool encrypt)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr)
        return false;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_cfb128(), nullptr, kKey, kIV, encrypt ? 1 : 0) == 1;
    int outLen = 0, finalLen = 0;
    if (ok && len > 0)
        ok = EVP_CipherUpdate(ctx, out, &outLen, in, len) == 1;
    if (ok)
        ok = EVP_CipherFinal_ex(ctx, out + outLen, &finalLen) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok && outLen + finalLen == len;
}

bool cipherAvailable()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    return pool != nullptr && pool->getOpensslHandler() != nullptr;
}

int hexDigits(const char* text)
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

extern "C" char* velmora_encryptPassword(char* plain)
{
    if (plain == nullptr || !cipherAvailable())
        return nullptr;
    int len = static_cast<int>(strlen(plain));
    std::unique_ptr<unsigned char[]> cipher(new unsigned char[len + 1]());
    if (!cfb128(reinterpret_cast<const unsigned char*>(plain), cipher.get(), len, true))
        return nullptr;
    char* hex = new char[2 * len + len / 4 + 2]();
    zorUtils::bin2hex(reinterpret_cast<const char*>(cipher.get()), hex, len, true);
    memset(cipher.get(), 0, static_cast<size_t>(len));
    return hex;
}

extern "C" char* velmora_decryptPassword(char* encrypted)
{
    if (encrypted == nullptr || !cipherAvailable())
        return nullptr;
    int textLen = static_cast<int>(strlen(encrypted));
    int a = textLen / 2 + 1;
    std::unique_ptr<char[]> bytes(new char[a + 1]());
    zorUtils::hex2bin(encrypted, bytes.get(), textLen);
    int n = hexDigits(encrypted) / 2;
    char* plain = new char[a + 1]();
    if (!cfb128(reinterpret_cast<const unsigned char*>(bytes.get()), reinterpret_cast<unsigned char*>(plain), n,
                false)) {
        delete[] plain;
        return nullptr;
    }
    plain[n] = '\0';
    return plain;
}

extern "C" const char* velmora_getVersionAll(void)
{
    static std::string all;
    if (all.empty()) {
        const char* version = nullptr;
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        if (pool != nullptr && pool->getIni() != nullptr)
            version = pool->getIni()->getVelmoraVersion();
        all += version != nullptr ? version : "";
        all += "\n";
        // The second word of OpenSSL's version text ("OpenSSL 3.0.x ...").
        char buf[128];
        snprintf(buf, sizeof(buf), "%s", OpenSSL_version(OPENSSL_VERSION));
        const char* word = strchr(buf, ' ');
        std::string number;
        if (word != nullptr) {
            while (*word == ' ')
                ++word;
            while (*word != '\0' && *word != ' ')
                number += *word++;
        }
        char line[256];
        snprintf(line, sizeof(line), "%-36s: V%s\n", "OpenSSL Library", number.c_str());
        all += line;
    }
    return all.c_str();
}
