// RC4 as published: the key schedule and the output generator. The security
// handler uses it for strings, streams and its password entries. Key
// material copied onto the stack is overwritten after each call.
#include <cstring>

#include "zpdfPrivate.h"

// Through a volatile pointer, so the stores stay even when the buffer is not
// read again.
void zpdfWipe(void* bytes, size_t length)
{
    volatile unsigned char* v = static_cast<volatile unsigned char*>(bytes);
    while (length-- > 0)
        *v++ = 0;
}

extern "C" {

__attribute__((noinline)) void _RC4_clearStack(int count)
{
    volatile unsigned char area[64];
    for (unsigned i = 0; i < sizeof area; ++i)
        area[i] = 0;
    count -= 64;
    if (count > 0)
        _RC4_clearStack(count);
    // Keeps the call from turning into a jump that would reuse this frame.
    __asm__ __volatile__("" : : "r"(area) : "memory");
}

void RC4_prepareKey(_zpdf_RC4State* rc4, int keyLength, const unsigned char* key)
{
    if (rc4 == nullptr || key == nullptr || keyLength <= 0)
        return;
    if (keyLength > 256)
        keyLength = 256;
    unsigned char expanded[256];
    for (int i = 0; i < 256; ++i) {
        rc4->state[i] = static_cast<unsigned char>(i);
        expanded[i] = key[i % keyLength];
    }
    unsigned j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + rc4->state[i] + expanded[i]) & 0xFF;
        const unsigned char t = rc4->state[i];
        rc4->state[i] = rc4->state[j];
        rc4->state[j] = t;
    }
    rc4->x = 0;
    rc4->y = 0;
    zpdfWipe(expanded, sizeof expanded);
    _RC4_clearStack(300);
}

void RC4_encrypt(_zpdf_RC4State* rc4, size_t length, const unsigned char* in, unsigned char* out)
{
    if (rc4 == nullptr || (length > 0 && (in == nullptr || out == nullptr)))
        return;
    unsigned x = static_cast<unsigned>(rc4->x) & 0xFF;
    unsigned y = static_cast<unsigned>(rc4->y) & 0xFF;
    unsigned char* s = rc4->state;
    for (size_t i = 0; i < length; ++i) {
        x = (x + 1) & 0xFF;
        y = (y + s[x]) & 0xFF;
        const unsigned char t = s[x];
        s[x] = s[y];
        s[y] = t;
        out[i] = static_cast<unsigned char>(in[i] ^ s[(s[x] + s[y]) & 0xFF]);
    }
    rc4->x = static_cast<int>(x);
    rc4->y = static_cast<int>(y);
    _RC4_clearStack(64);
}

} // extern "C"
