// PDF strings on the current content stream and on the PDF body: literal
// strings with their escapes, or hexadecimal strings in hexStringMode.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zpdfPrivate.h"

namespace {

// The escape letter of a byte a literal string cannot carry, or 0.
char escapeOf(char c)
{
    switch (c) {
    case '\b': return 'b';
    case '\t': return 't';
    case '\n': return 'n';
    case '\f': return 'f';
    case '\r': return 'r';
    case '(': return '(';
    case ')': return ')';
    case '\\': return '\\';
    default: return 0;
    }
}

char* escape(const char* bytes, uint64_t length, uint64_t* outLength)
{
    uint64_t count = 0;
    for (uint64_t i = 0; bytes != nullptr && i < length; ++i)
        if (escapeOf(bytes[i]) != 0)
            ++count;
    if (outLength != nullptr)
        *outLength = length + count;
    char* out = static_cast<char*>(std::malloc(length + count + 1));
    _zpdf_malloc_check(out);
    if (out == nullptr)
        return nullptr;
    char* p = out;
    for (uint64_t i = 0; bytes != nullptr && i < length; ++i) {
        char letter = escapeOf(bytes[i]);
        if (letter != 0) {
            *p++ = '\\';
            *p++ = letter;
        } else {
            *p++ = bytes[i];
        }
    }
    *p = '\0';
    return out;
}

// "<" + two upper-case digits per byte + ">".
std::vector<char> hexForm(const char* bytes, uint32_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::vector<char> out;
    out.reserve(2 * static_cast<size_t>(length) + 2);
    out.push_back('<');
    for (uint32_t i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    out.push_back('>');
    return out;
}

// "(", the escaped bytes, ")" through a sink: the content target or the body.
// A string is escaped through a buffer on the stack, a run of text costing
// no allocation; a longer string passes in pieces.
template <class Sink> void writeLiteral(const char* bytes, uint32_t length, Sink sink)
{
    // The escape letters by byte, looked up once a byte.
    static const struct Letters {
        char of[256];
        Letters()
        {
            for (int b = 0; b < 256; ++b)
                of[b] = escapeOf(static_cast<char>(b));
        }
    } letters;
    char piece[1024];
    size_t at = 0;
    piece[at++] = '(';
    for (uint32_t i = 0; i < length; ++i) {
        if (at + 2 > sizeof piece) {
            sink(piece, at);
            at = 0;
        }
        const char letter = letters.of[static_cast<unsigned char>(bytes[i])];
        if (letter != 0) {
            piece[at++] = '\\';
            piece[at++] = letter;
        } else {
            piece[at++] = bytes[i];
        }
    }
    if (at + 1 > sizeof piece) {
        sink(piece, at);
        at = 0;
    }
    piece[at++] = ')';
    sink(piece, at);
}

} // namespace

extern "C" {

char* zpdf_escapeSpecialChars(const char* bytes, uint32_t length, uint32_t* outLength)
{
    uint64_t escaped = 0;
    char* out = escape(bytes, length, &escaped);
    if (outLength != nullptr)
        *outLength = static_cast<uint32_t>(escaped);
    return out;
}

char* zpdf_escapeSpecialCharsBinary(const char* bytes, int64_t length, uint64_t* outLength)
{
    return escape(bytes, length > 0 ? static_cast<uint64_t>(length) : 0, outLength);
}

void _zpdf_WriteLiteralStringOnContentStream(_zpdf_doc* doc, const char* bytes, uint32_t length)
{
    if (doc == nullptr || bytes == nullptr || length == 0)
        return;
    writeLiteral(bytes, length, [doc](const char* p, size_t n) { zpdfContentWrite(doc, p, n); });
}

void _zpdf_WriteHexStringOnContentStream(_zpdf_doc* doc, const char* bytes, uint32_t length)
{
    if (doc == nullptr || bytes == nullptr || length == 0)
        return;
    std::vector<char> hex = hexForm(bytes, length);
    zpdfContentWrite(doc, hex.data(), hex.size());
}

void _zpdf_WriteStringOnContentStream(_zpdf_doc* doc, const char* bytes, uint32_t length)
{
    if (doc == nullptr)
        return;
    if (doc->hexStringMode)
        _zpdf_WriteHexStringOnContentStream(doc, bytes, length);
    else
        _zpdf_WriteLiteralStringOnContentStream(doc, bytes, length);
}

void _zpdf_WriteLiteralStringOnPDFStream(_zpdf_doc* doc, const char* bytes, uint32_t length)
{
    if (doc == nullptr || bytes == nullptr || length == 0)
        return;
    writeLiteral(bytes, length, [doc](const char* p, size_t n) { _zpdf_pdfBinaryWrite(doc, p, n); });
}

uint64_t _zpdf_WriteHexStringOnPDFStream(_zpdf_doc* doc, const char* bytes, uint32_t length)
{
    if (doc == nullptr)
        return 0;
    if (bytes == nullptr || length == 0)
        return doc->bytesWritten;
    std::vector<char> hex = hexForm(bytes, length);
    return _zpdf_pdfBinaryWrite(doc, hex.data(), hex.size());
}

void _zpdf_WriteStringOnPDFStream(_zpdf_doc* doc, char* bytes, uint32_t length, int objectNumber,
                                  int generation)
{
    if (doc == nullptr || bytes == nullptr || length == 0)
        return;
    // Encrypted documents: the bytes are encrypted with the object's key
    // first, then escaped or turned into hex; the caller's text stays as it is.
    unsigned char* encrypted = zpdfEncryptedCopy(doc, bytes, length, objectNumber, generation);
    const char* text = encrypted != nullptr ? reinterpret_cast<const char*>(encrypted) : bytes;
    if (doc->hexStringMode)
        _zpdf_WriteHexStringOnPDFStream(doc, text, length);
    else
        _zpdf_WriteLiteralStringOnPDFStream(doc, text, length);
    std::free(encrypted);
}

} // extern "C"

void zpdfWriteString(_zpdf_doc* doc, const char* bytes, size_t length, int objectNumber)
{
    if (doc == nullptr)
        return;
    if (bytes == nullptr || length == 0) {
        _zpdf_pdfWrite(doc, doc->hexStringMode ? "<>" : "()");
        return;
    }
    // The string writer may change its bytes (encryption): it gets a copy.
    std::vector<char> copy(bytes, bytes + length);
    _zpdf_WriteStringOnPDFStream(doc, copy.data(), static_cast<uint32_t>(length), objectNumber, 0);
}
