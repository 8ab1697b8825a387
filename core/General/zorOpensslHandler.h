// zorOpensslHandler: loads OpenSSL's algorithms and error strings for the
// run and holds the password cipher (AES-256 in CFB mode with 128-bit
// feedback, as hexadecimal text). The registry builds one on first use and
// deletes it with the run's registry.
#ifndef ZOROPENSSLHANDLER_H
#define ZOROPENSSLHANDLER_H

class zorOpensslHandler {
public:
    enum {
        KEY_LENGTH = 32, // AES-256: 32 key bytes
        IV_LENGTH = 16   // one AES block
    };

    zorOpensslHandler();
    ~zorOpensslHandler();
    zorOpensslHandler(const zorOpensslHandler&) = delete;
    zorOpensslHandler& operator=(const zorOpensslHandler&) = delete;

    // Loads the algorithms (without reading OpenSSL's configuration file) and
    // the crypto error strings once; returns 0.
    int loadOpenssl();
    // Drops the loaded state; returns 0. OpenSSL frees its tables itself at
    // process exit, and a later run in the same process loads them again.
    int unloadOpenssl();
    bool isLoaded() const { return loaded; }

    // key: KEY_LENGTH bytes, iv: IV_LENGTH bytes. The whole text is one
    // CFB-128 stream, so the cipher text has exactly as many bytes as the
    // plain text; it is written as upper-case hexadecimal digits in groups
    // of 8, 9, 9, ... separated by '-'. A new array (delete[]); null for a
    // null text or when the cipher cannot be used.
    char* encryptAES(const unsigned char* key, const unsigned char* iv, const char* plain);
    // The plain text of such a hexadecimal text: hexadecimal digits of either
    // case are taken in pairs, every other character ('-', blanks) is
    // skipped. A new zero-terminated array (delete[]); null for a null text
    // or when the cipher cannot be used.
    char* decryptAES(const unsigned char* key, const unsigned char* iv, const char* hex);

private:
    bool loaded;
};

#endif
