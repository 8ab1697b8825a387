#include "zorPDFInputStream.h"

#include <algorithm>
#include <cstdlib>

#include <libdeflate.h>
#include <poppler/goo/gmem.h>

namespace {

bool isFlateName(const Object& name) { return name.isName("FlateDecode") || name.isName("Fl"); }

// Whether a stream of this dictionary is inflated here: FlateDecode as its
// one filter, no parameters, no external file, not an image.
bool inflatesHere(const Object& dict)
{
    if (!dict.isDict())
        return false;
    const Object filter = dict.dictLookup("Filter");
    bool flate = isFlateName(filter);
    if (!flate && filter.isArray() && filter.arrayGetLength() == 1) {
        const Object first = filter.arrayGet(0);
        flate = isFlateName(first);
    }
    if (!flate)
        return false;
    const Object params = dict.dictLookup("DecodeParms");
    if (!params.isNull() && !(params.isArray() && params.arrayGetLength() == 1 && params.arrayGet(0).isNull()))
        return false;
    if (!dict.dictLookupNF("F").isNull())
        return false;
    const Object subtype = dict.dictLookup("Subtype");
    return !subtype.isName("Image");
}

// Inflated bytes of a stream that are not kept: freed with the stream.
class OwnedBytes : public MemStream {
public:
    OwnedBytes(char* bytes, size_t length, Object&& dict)
        : MemStream(bytes, 0, static_cast<Goffset>(length), std::move(dict)), owned(bytes)
    {
    }
    ~OwnedBytes() override { gfree(owned); }
    OwnedBytes(const OwnedBytes&) = delete;
    OwnedBytes& operator=(const OwnedBytes&) = delete;

private:
    char* owned;
};

// The input from an offset to its end, as the engine reads an object: the
// streams its parser makes of it are made by the input.
class InputView : public MemStream {
public:
    InputView(zorPDFInputStream* input, const char* bytes, Goffset start, Goffset length, Object&& dict)
        : MemStream(bytes, start, length, std::move(dict)), owner(input)
    {
    }
    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override
    {
        return owner->makeSubStream(start, limited, length, std::move(dict));
    }

private:
    zorPDFInputStream* owner;
};

} // namespace

zorPDFInputStream::zorPDFInputStream(const char* bytes, Goffset length)
    : MemStream(bytes, 0, length, Object(objNull)), input(bytes), inputLength(length)
{
}

zorPDFInputStream::~zorPDFInputStream()
{
    for (auto& entry : kept)
        gfree(entry.second.bytes);
    if (decompressor != nullptr)
        libdeflate_free_decompressor(decompressor);
}

bool zorPDFInputStream::inflate(Goffset start, Goffset length, Inflated& out)
{
    if (decompressor == nullptr && (decompressor = libdeflate_alloc_decompressor()) == nullptr)
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(input + start);
    const auto inLength = static_cast<size_t>(length);
    // Text and fonts inflate to a few times their size; a short guess is
    // tried again larger, up to the limit.
    size_t capacity = std::min<size_t>(STREAM_LIMIT, std::max<size_t>(inLength * 4, 16384));
    for (;;) {
        char* buffer = static_cast<char*>(gmalloc(capacity));
        size_t used = 0, made = 0;
        const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor, in, inLength, buffer, capacity, &used, &made);
        if (result == LIBDEFLATE_SUCCESS) {
            if (made < capacity) {
                void* fitted = std::realloc(buffer, made > 0 ? made : 1);
                if (fitted != nullptr)
                    buffer = static_cast<char*>(fitted);
            }
            out.bytes = buffer;
            out.length = made;
            return true;
        }
        gfree(buffer);
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || capacity >= STREAM_LIMIT)
            return false;
        capacity = std::min<size_t>(STREAM_LIMIT, capacity * 4);
    }
}

Stream* zorPDFInputStream::makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict)
{
    if (!inflating || start < 0 || start >= inputLength)
        return MemStream::makeSubStream(start, limited, length, std::move(dict));
    if (!limited)
        return new InputView(this, input, start, inputLength - start, std::move(dict));
    if (length <= 0 || !inflatesHere(dict))
        return MemStream::makeSubStream(start, limited, length, std::move(dict));
    length = std::min(length, inputLength - start);
    const auto key = std::make_pair(start, length);
    if (refused.count(key) != 0)
        return MemStream::makeSubStream(start, limited, length, std::move(dict));
    // The engine's filters are not made over inflated bytes. A dictionary
    // may give a key twice (the engine reads the last one); every copy goes,
    // or the one left would be applied to the inflated bytes.
    auto served = [&dict]() {
        for (const char* key : {"Filter", "DecodeParms"})
            while (dict.getDict()->hasKey(key))
                dict.dictRemove(key);
    };
    const auto found = kept.find(key);
    if (found != kept.end()) {
        served();
        ++keptServed;
        return new MemStream(found->second.bytes, 0, static_cast<Goffset>(found->second.length), std::move(dict));
    }
    Inflated made{};
    if (!inflate(start, length, made)) {
        if (refused.size() >= SEEN_LIMIT)
            refused.clear();
        refused.insert(key);
        return MemStream::makeSubStream(start, limited, length, std::move(dict));
    }
    ++inflatedCount;
    served();
    // Kept from the second time on, while the kept bytes stay in bounds.
    if (seen.size() >= SEEN_LIMIT)
        seen.clear();
    if (!seen.insert(key).second && keptBytes + made.length <= KEPT_LIMIT) {
        kept.emplace(key, made);
        keptBytes += made.length;
        return new MemStream(made.bytes, 0, static_cast<Goffset>(made.length), std::move(dict));
    }
    return new OwnedBytes(made.bytes, made.length, std::move(dict));
}
