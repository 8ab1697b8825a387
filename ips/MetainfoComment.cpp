/*
 * Holds the text of one comment as two separately allocated buffers, ASCII and EBCDIC, with a
 * single length field between them. The plain setters replace one buffer; the All setters run the
 * plain setter first and then build the other buffer by translating a copy in place. Each
 * constructor nulls the fields before it sets a text, because the setters delete whatever the
 * pointers hold. Parent and list node are references that are not deleted here.
 */
#include "MetainfoComment.h"

#include <climits>
#include <cstring>

#include "zorLiveObjects.h"
#include "zorUtils.h"

namespace de {
namespace tovi {
namespace ips {
namespace metainfo {

namespace {
// A new copy of n bytes with a terminating zero after them.
unsigned char* copyBytes(const void* bytes, long n)
{
    // The extra byte holds the zero, so n counts only the text: 3 bytes of input allocate 4.
    unsigned char* copy = new unsigned char[static_cast<size_t>(n) + 1];
    std::memcpy(copy, bytes, static_cast<size_t>(n));
    copy[n] = 0;
    return copy;
}

// The translation helpers take an int count; longer texts go in pieces.
template <class Translate>
void translateInPieces(unsigned char* bytes, long n, Translate translate)
{
    // Where long has 64 bits, INT_MAX + 10 bytes give one call with INT_MAX and one with 10. The
    // cut can fall anywhere, so translate must handle each byte on its own.
    for (long done = 0; done < n;) {
        const int part = static_cast<int>(n - done > INT_MAX ? INT_MAX : n - done);
        translate(bytes + done, part);
        done += part;
    }
}
} // namespace

Comment::Comment()
{
    initInstance();
    zorLiveAdd(ZOR_LIVE_COMMENT, this);
}

Comment::Comment(const char* text)
{
    initInstance();
    zorLiveAdd(ZOR_LIVE_COMMENT, this);
    setValue(text);
}

Comment::Comment(const unsigned char* ebcdic, long length)
{
    initInstance();
    zorLiveAdd(ZOR_LIVE_COMMENT, this);
    setEBCDICValue(ebcdic, length);
}

Comment::~Comment()
{
    zorLiveRemove(ZOR_LIVE_COMMENT, this);
    clear();
    initInstance();
}

void Comment::initInstance()
{
    // Frees nothing; on a comment that holds text, clear() has to run first, as in the destructor.
    value = nullptr;
    ebcdicValue = nullptr;
    length = 0;
    parentType = PARENT_NONE;
    parent = nullptr;
    node = nullptr;
}

void Comment::clear()
{
    delete[] value;
    value = nullptr;
    delete[] ebcdicValue;
    ebcdicValue = nullptr;
    length = 0;
}

void Comment::setValue(const char* text)
{
    // An emptied comment keeps no bytes of its old text in either form, so
    // no writer emits it.
    if (text == nullptr || *text == 0) {
        clear();
        return;
    }
    delete[] value;
    length = static_cast<long>(std::strlen(text));
    value = reinterpret_cast<char*>(copyBytes(text, length));
}

void Comment::setEBCDICValue(const unsigned char* bytes, long n)
{
    if (bytes == nullptr || n <= 0) {
        clear();
        return;
    }
    delete[] ebcdicValue;
    // The count decides, not a terminator, so zero bytes inside the data are kept.
    ebcdicValue = copyBytes(bytes, n);
    length = n;
}

void Comment::setValueAll(const char* text)
{
    setValue(text);
    // Null here means the argument was null or empty and clear() has already dropped both forms.
    if (value == nullptr)
        return;
    delete[] ebcdicValue;
    ebcdicValue = copyBytes(value, length);
    translateInPieces(ebcdicValue, length,
                      [](unsigned char* p, int n) { zorUtils::reverseXlateData(p, n); });
}

void Comment::setEBCDICValueAll(const unsigned char* bytes, long n)
{
    setEBCDICValue(bytes, n);
    if (ebcdicValue == nullptr)
        return;
    delete[] value;
    unsigned char* ascii = copyBytes(ebcdicValue, length);
    translateInPieces(ascii, length, [](unsigned char* p, int n) {
        zorUtils::XlateData(reinterpret_cast<char*>(p), n);
    });
    value = reinterpret_cast<char*>(ascii);
}

void Comment::setParent(zorDocument* d)
{
    parent = d;
    parentType = PARENT_DOCUMENT;
}

void Comment::setParent(zorPage* p)
{
    parent = p;
    parentType = PARENT_PAGE;
}

void Comment::getParent(zorDocument** out) const
{
    // The cast from void* checks nothing, so parentType must name the kind really stored.
    if (out != nullptr)
        *out = parentType == PARENT_DOCUMENT ? static_cast<zorDocument*>(parent) : nullptr;
}

void Comment::getParent(zorPage** out) const
{
    if (out != nullptr)
        *out = parentType == PARENT_PAGE ? static_cast<zorPage*>(parent) : nullptr;
}

} // namespace metainfo
} // namespace ips
} // namespace tovi
} // namespace de
