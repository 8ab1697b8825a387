// Digests of byte buffers. zorCrypter is the interface of a crypter kind,
// zorMD5Crypter the MD5 digest (RFC 1321) and zorDataCrypter the front end
// that callers build on the stack: it makes the crypter of the kind asked for
// and forwards every operation to it.
//
// Image objects take the digest of their data as their identity and the PDF
// output names shared tiling patterns after it, so equal bytes must give
// equal text: 32 upper-case hexadecimal digits.
#ifndef ZORCRYPTER_H
#define ZORCRYPTER_H

#include <cstdint>

#include "zpdflib.h"

class zorCrypter {
public:
    enum zorType {
        MD5 = 2 // the only kind the library builds
    };

    virtual ~zorCrypter() {}
    virtual zorType getType() = 0;
    virtual int initialize() = 0;
    virtual int finalize() = 0;
    virtual int update(unsigned char* bytes, uint64_t length) = 0;
    virtual char* getKey() = 0;
    virtual unsigned char* encrypt(unsigned char* bytes, uint64_t length) = 0;
    virtual unsigned char* decrypt(unsigned char* bytes, uint64_t length) = 0;
    virtual char* generateKey(unsigned char* bytes, uint64_t length, unsigned int flag) = 0;
    virtual bool verifyKey(const char* key, unsigned char* bytes, uint64_t length) = 0;

    // Value of one hexadecimal digit; 0 for any other character.
    int charToHex(char c);
    // Value of a hexadecimal text of up to four digits; 0 for null. Only the
    // first four digits count, so the result always fits 16 bits.
    int strToHex(const char* text);
};

// The running MD5 state: four chaining values, the number of bytes hashed so
// far (64 bits, low word first) and the block being filled.
typedef _zpdf_MD5Context MD5Context;

class zorMD5Crypter : public zorCrypter {
public:
    zorMD5Crypter();
    ~zorMD5Crypter() override;
    zorMD5Crypter(const zorMD5Crypter&) = delete;
    zorMD5Crypter& operator=(const zorMD5Crypter&) = delete;

    zorType getType() override { return MD5; }
    // Starts a new digest (also in the middle of one); -1 when no context
    // could be made.
    int initialize() override;
    int finalize() override;
    int update(unsigned char* bytes, uint64_t length) override;
    // The digest as a new text of 32 upper-case hexadecimal digits (delete[]).
    char* getKey() override;
    // MD5 is no cipher: both return the bytes handed in.
    unsigned char* encrypt(unsigned char* bytes, uint64_t length) override;
    unsigned char* decrypt(unsigned char* bytes, uint64_t length) override;
    // Digest of the bytes in one call; with a flag other than 0 the text is
    // not made (null) but the digest stays readable through getKey.
    char* generateKey(unsigned char* bytes, uint64_t length, unsigned int flag) override;
    bool verifyKey(const char* key, unsigned char* bytes, uint64_t length) override;

    void setInitialized(bool b) { initialized = b; }
    bool isInitialized() { return initialized; }
    // count bytes as a new text of 2 * count upper-case hexadecimal digits;
    // null for null bytes or a count of 0.
    char* convertKeyToHexString(const unsigned char* bytes, int count);

    void MD5Init(MD5Context* ctx);
    void MD5Update(MD5Context* ctx, const unsigned char* data, uint32_t length);
    void MD5Final(unsigned char digest[16], MD5Context* ctx);
    void MD5Transform(uint32_t buf[4], const uint32_t in[16]);
    // Converts words between host order and MD5's little-endian order.
    void byteSwap(uint32_t* words, unsigned count);

private:
    bool initialized;
    unsigned char digest[16];
    MD5Context* context;
};

class zorDataCrypter {
public:
    explicit zorDataCrypter(zorCrypter::zorType kind);
    ~zorDataCrypter();
    zorDataCrypter(const zorDataCrypter&) = delete;
    zorDataCrypter& operator=(const zorDataCrypter&) = delete;

    int initialize();
    int finalize();
    int update(unsigned char* bytes, uint64_t length);
    char* getKey();
    unsigned char* encrypt(unsigned char* bytes, uint64_t length);
    unsigned char* decrypt(unsigned char* bytes, uint64_t length);
    char* generateKey(unsigned char* bytes, uint64_t length);
    bool verifyKey(const char* key, unsigned char* bytes, uint64_t length);

private:
    zorCrypter* crypter; // owned; null for a kind the library does not build
};

#endif
