#include "zorOpensslHandler.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

zorOpensslHandler::zorOpensslHandler()
    : loaded(false)
{
    loadOpenssl();
}

zorOpensslHandler::~zorOpensslHandler()
{
    // Since OpenSSL 1.1 the library frees its tables itself at process exit;
    // an explicit cleanup here would keep a later run in the same process from
    // loading them again, so unloading only drops the flag.
    loaded = false;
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
