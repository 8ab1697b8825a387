#include "zorPDFInputStream.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <libdeflate.h>
#include <zlib.h>
#include <poppler/goo/gfile.h>
#include <poppler/goo/gmem.h>

#include "zorXPDFEngine.h"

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

// Whether zlib data end before their compressed stream does. The engine's
// filter says nothing where they end inside a stored block; data whole but
// for their checksum decode whole, as the engine has them. At most limit
// bytes are inflated (and thrown away) to tell.
bool endsEarly(const unsigned char* in, size_t length, size_t limit)
{
    // The compressed stream alone, after the two bytes of its header (no
    // preset dictionary), without the checksum after it.
    if (length < 2 || (in[1] & 0x20) != 0)
        return false;
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    unsigned char out[16384];
    zs.next_in = const_cast<unsigned char*>(in + 2);
    zs.avail_in = static_cast<uInt>(std::min<size_t>(length - 2, 0x7FFFFFFF));
    size_t made = 0;
    int result = Z_OK;
    while (result == Z_OK && made < limit) {
        zs.next_out = out;
        zs.avail_out = sizeof out;
        result = inflate(&zs, Z_NO_FLUSH);
        made += sizeof out - zs.avail_out;
        if (result == Z_BUF_ERROR && zs.avail_in == 0)
            break;
    }
    const bool early = (result == Z_OK || result == Z_BUF_ERROR) && zs.avail_in == 0 && made < limit;
    inflateEnd(&zs);
    return early;
}

// Whether a stream of this dictionary is drawn as a page's contents are: no
// font program, character map or other data of a type of its own.
bool drawnAsContents(const Object& dict)
{
    if (!dict.isDict())
        return false;
    for (const char* key : {"Length1", "Length2", "Length3"})
        if (!dict.dictLookupNF(key).isNull())
            return false;
    const Object type = dict.dictLookup("Type");
    const Object subtype = dict.dictLookup("Subtype");
    return (type.isNull() || type.isName("XObject") || type.isName("Pattern")) &&
           (subtype.isNull() || subtype.isName("Form"));
}

// The page being drawn is told of contents whose data end early.
void tellInflatingCutShort(const Object& dict)
{
    if (zorUndecodableData* undecodable = zorUndecodableData::current())
        if (drawnAsContents(dict))
            undecodable->note(zorUndecodableData::CONTENT_STREAM,
                              "FlateDecode: Unexpected end of file in flate stream");
}

// The input from an offset to its end, as the engine reads an object: the
// streams its parser makes of it are made by the input.
template <class Base, class Input> class InputView : public Base {
public:
    template <class Bytes>
    InputView(Input* input, Bytes bytes, Goffset start, Goffset length, Object&& dict)
        : Base(bytes, start, length, std::move(dict)), owner(input)
    {
    }
    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override
    {
        return owner->makeSubStream(start, limited, length, std::move(dict));
    }

private:
    Input* owner;
};

// The file from an offset to its end, as the engine reads an object, read
// through the file's kept blocks; the streams its parser makes of it are
// made by the input, as from the file itself.
class BlockFileView : public BaseStream {
public:
    BlockFileView(zorPDFFileInputStream* input, zorPDFFileBlocks* blocks, Goffset start, Object&& dict)
        : BaseStream(std::move(dict), blocks->getLength() - start), owner(input), blocks(blocks), start(start),
          offset(start)
    {
    }
    BaseStream* copy() override { return new BlockFileView(owner, blocks, start, dict.copy()); }
    Stream* makeSubStream(Goffset subStart, bool limited, Goffset subLength, Object&& subDict) override
    {
        return owner->makeSubStream(subStart, limited, subLength, std::move(subDict));
    }
    StreamKind getKind() const override { return strFile; }
    void reset() override
    {
        savePos = getPos();
        saved = true;
        seek(start);
    }
    void close() override
    {
        if (saved) {
            seek(savePos);
            saved = false;
        }
    }
    int getChar() override { return (next >= end && !fill()) ? EOF : *next++; }
    int lookChar() override { return (next >= end && !fill()) ? EOF : *next; }
    Goffset getPos() override { return block ? block->start + (next - block->bytes.data()) : offset; }
    void setPos(Goffset pos, int dir) override
    {
        // From the end of the file when dir is negative, as the engine's
        // own file streams do.
        const Goffset size = blocks->getLength();
        if (dir >= 0)
            seek(pos);
        else
            seek(pos > size ? 0 : size - pos);
    }
    Goffset getStart() override { return start; }
    void moveStart(Goffset delta) override
    {
        start += delta;
        length -= delta;
        seek(start);
    }
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

private:
    bool hasGetChars() override { return true; }
    int getChars(int count, unsigned char* buffer) override
    {
        int done = 0;
        while (done < count && (next < end || fill())) {
            const int n = static_cast<int>(std::min<Goffset>(end - next, count - done));
            std::copy(next, next + n, buffer + done);
            next += n;
            done += n;
        }
        return done;
    }
    // The block is read when a byte is.
    void seek(Goffset pos)
    {
        block.reset();
        offset = pos < 0 ? 0 : pos;
        next = end = nullptr;
    }
    bool fill()
    {
        offset = getPos();
        block = blocks->at(offset);
        if (!block) {
            next = end = nullptr;
            return false;
        }
        next = block->bytes.data() + (offset - block->start);
        end = block->bytes.data() + block->length;
        return true;
    }

    zorPDFFileInputStream* owner;
    zorPDFFileBlocks* blocks;
    Goffset start;
    // The position while no block is held.
    Goffset offset;
    Goffset savePos = 0;
    bool saved = false;
    std::shared_ptr<const zorPDFFileBlocks::Block> block;
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
};

// The page being drawn learns whose stream starts where: the engine names
// a filter it does not know by the stream's place as it makes its filters.
void tellMade(Goffset start, const Object& dict)
{
    if (zorUndecodableData* undecodable = zorUndecodableData::current())
        undecodable->streamMade(start, dict.isDict() && dict.dictLookup("Subtype").isName("Image"));
}

const unsigned char* inMemory(void* source, Goffset start, size_t)
{
    return reinterpret_cast<const unsigned char*>(static_cast<const char*>(source) + start);
}

// Why the encoded data of a stream with this one filter end before their
// end of data where the engine's filter ends quietly, or empty. Data cut at
// a run's or a group's end decode whole, as the engine has them; the
// compression codes are counted, not decoded.
std::string cutShort(const std::string& filter, const unsigned char* p, size_t n, int early)
{
    if (filter == "RunLengthDecode") {
        for (size_t i = 0; i < n;) {
            const unsigned length = p[i++];
            if (length == 128)
                return "";
            const size_t need = length < 128 ? length + 1 : 1;
            if (n - i < need)
                return "RunLengthDecode: the data end inside a run";
            i += need;
        }
        return "";
    }
    if (filter == "ASCII85Decode") {
        int group = 0;
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = p[i];
            if (c == '~')
                return "";
            if (c >= '!' && c <= 'u')
                group = (group + 1) % 5;
            else if (c == 'z' && group == 0)
                continue;
            else if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'))
                return "";
        }
        return group != 0 ? "ASCII85Decode: the data end inside a group, before ~>" : "";
    }
    if (filter == "LZWDecode") {
        // The code width follows the table's size as the decoder's does.
        size_t bit = 0;
        int nextCode = 258, width = 9;
        bool first = true;
        while (bit + static_cast<size_t>(width) <= n * 8) {
            int code = 0;
            for (int k = 0; k < width; ++k, ++bit)
                code = (code << 1) | ((p[bit / 8] >> (7 - bit % 8)) & 1);
            if (code == 257)
                return "";
            if (code == 256) {
                nextCode = 258;
                width = 9;
                first = true;
                continue;
            }
            // A code of no entry yet: the engine says so itself.
            if (code > nextCode)
                return "";
            if (first) {
                first = false;
            } else if (nextCode < 4097) {
                ++nextCode;
                if (nextCode + early == 512)
                    width = 10;
                else if (nextCode + early == 1024)
                    width = 11;
                else if (nextCode + early == 2048)
                    width = 12;
            }
        }
        return "LZWDecode: the data end before their end-of-data code";
    }
    return "";
}

// Tells the page being drawn of a drawn stream whose data end before their
// /Length does (promised bytes at start, of which the input holds
// available) or before their filter's end of data.
void tellCutShort(Goffset start, Goffset promised, Goffset available, const Object& dict,
                  zorPDFInflatedStreams::Reader read, void* source)
{
    zorUndecodableData* undecodable = zorUndecodableData::current();
    if (undecodable == nullptr || promised <= 0 || !dict.isDict())
        return;
    const bool picture = dict.dictLookup("Subtype").isName("Image");
    if (!picture && !drawnAsContents(dict))
        return;
    if (promised > available) {
        undecodable->note(picture ? zorUndecodableData::PICTURE : zorUndecodableData::CONTENT_STREAM,
                          "the input ends " + std::to_string(promised - available) + " bytes before its /Length does");
        return;
    }
    const Goffset length = promised;
    Object filter = dict.dictLookup("Filter");
    if (filter.isArray() && filter.arrayGetLength() == 1)
        filter = filter.arrayGet(0);
    if (!filter.isName())
        return;
    static const char* const names[][2] = {{"RunLengthDecode", "RunLengthDecode"}, {"RL", "RunLengthDecode"},
                                           {"ASCII85Decode", "ASCII85Decode"},     {"A85", "ASCII85Decode"},
                                           {"LZWDecode", "LZWDecode"},             {"LZW", "LZWDecode"}};
    const char* name = nullptr;
    for (const auto& pair : names)
        if (filter.isName(pair[0]))
            name = pair[1];
    const auto kind = picture ? zorUndecodableData::PICTURE : zorUndecodableData::CONTENT_STREAM;
    if (name == nullptr || !undecodable->reason(kind).empty() ||
        static_cast<size_t>(length) > zorPDFInflatedStreams::STREAM_LIMIT)
        return;
    int early = 1;
    Object params = dict.dictLookup("DecodeParms");
    if (params.isArray() && params.arrayGetLength() == 1)
        params = params.arrayGet(0);
    if (params.isDict()) {
        const Object value = params.dictLookup("EarlyChange");
        if (value.isInt())
            early = value.getInt();
    }
    const unsigned char* bytes = read(source, start, static_cast<size_t>(length));
    if (bytes == nullptr)
        return;
    const std::string why = cutShort(name, bytes, static_cast<size_t>(length), early);
    if (!why.empty())
        undecodable->note(kind, why);
}

} // namespace

std::shared_ptr<const zorPDFFileBlocks::Block> zorPDFFileBlocks::at(Goffset pos)
{
    if (pos < 0 || pos >= fileLength)
        return nullptr;
    const Goffset first = pos - pos % static_cast<Goffset>(BLOCK);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i]->start == first) {
            std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return kept.front();
        }
    }
    // The least recently used block is read over unless a stream still
    // holds it.
    std::shared_ptr<Block> block;
    if (kept.size() >= KEPT) {
        if (kept.back().use_count() == 1)
            block = kept.back();
        kept.pop_back();
    }
    if (!block)
        block = std::make_shared<Block>();
    block->start = -1;
    const size_t length = static_cast<size_t>(std::min<Goffset>(BLOCK, fileLength - first));
    block->bytes.resize(length);
    size_t done = 0;
    while (done < length) {
        const int got = file->read(reinterpret_cast<char*>(block->bytes.data() + done), static_cast<int>(length - done),
                                   first + static_cast<Goffset>(done));
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    ++readCount;
    // A file cut short since it was opened ends where it ends now.
    if (done == 0)
        return nullptr;
    block->start = first;
    block->length = done;
    kept.insert(kept.begin(), block);
    if (pos - first >= static_cast<Goffset>(done))
        return nullptr;
    return block;
}

// Kept bytes served: they stay while the stream lives, whether or not they
// are still kept.
class SharedBytes : public MemStream {
public:
    SharedBytes(std::shared_ptr<char> bytes, size_t length, Object&& dict)
        : MemStream(bytes.get(), 0, static_cast<Goffset>(length), std::move(dict)), held(std::move(bytes))
    {
    }

private:
    std::shared_ptr<char> held;
};

zorPDFInflatedStreams::~zorPDFInflatedStreams()
{
    if (decompressor != nullptr)
        libdeflate_free_decompressor(decompressor);
}

bool zorPDFInflatedStreams::inflate(Goffset start, Goffset length, Inflated& out, bool* cutShort)
{
    *cutShort = false;
    if (decompressor == nullptr && (decompressor = libdeflate_alloc_decompressor()) == nullptr)
        return false;
    const auto inLength = static_cast<size_t>(length);
    const unsigned char* in = reader(readerSource, start, inLength);
    if (in == nullptr)
        return false;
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
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
            *cutShort = endsEarly(in, inLength, STREAM_LIMIT);
            return false;
        }
        if (capacity >= STREAM_LIMIT)
            return false;
        capacity = std::min<size_t>(STREAM_LIMIT, capacity * 4);
    }
}

Stream* zorPDFInflatedStreams::make(Goffset start, Goffset length, Object& dict)
{
    if (length <= 0 || !inflatesHere(dict))
        return nullptr;
    const auto key = std::make_pair(start, length);
    const auto refusal = refused.find(key);
    if (refusal != refused.end()) {
        if (refusal->second)
            tellInflatingCutShort(dict);
        return nullptr;
    }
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
        found->second.page = pages;
        return new SharedBytes(found->second.bytes, found->second.length, std::move(dict));
    }
    // The stream inflated last, asked for again at once (a page's contents:
    // measured before the page is drawn, then drawn), is not inflated again.
    std::shared_ptr<char> bytes;
    size_t madeLength = 0;
    if (last.bytes && last.key == key) {
        bytes = std::move(last.bytes);
        madeLength = last.length;
        last = Last{};
    } else {
        Inflated made{};
        bool cutShort = false;
        if (!inflate(start, length, made, &cutShort)) {
            if (refused.size() >= SEEN_LIMIT)
                refused.clear();
            refused.emplace(key, cutShort);
            if (cutShort)
                tellInflatingCutShort(dict);
            return nullptr;
        }
        ++inflatedCount;
        bytes.reset(made.bytes, gfree);
        madeLength = made.length;
    }
    served();
    // Kept from the second time on, while the kept bytes stay in bounds.
    if (seen.size() >= SEEN_LIMIT)
        seen.clear();
    if (!seen.insert(key).second && keptBytes + madeLength <= KEPT_LIMIT) {
        kept.emplace(key, Kept{bytes, madeLength, pages});
        keptBytes += madeLength;
    } else if (madeLength <= LAST_LIMIT) {
        last = Last{key, bytes, madeLength};
    } else {
        last = Last{};
    }
    return new SharedBytes(std::move(bytes), madeLength, std::move(dict));
}

void zorPDFInflatedStreams::endPage()
{
    last = Last{};
    for (auto entry = kept.begin(); entry != kept.end();)
        if (entry->second.page + 1 < pages) {
            keptBytes -= entry->second.length;
            entry = kept.erase(entry);
        } else {
            ++entry;
        }
    ++pages;
}


zorPDFInputStream::zorPDFInputStream(const char* bytes, Goffset length)
    : MemStream(bytes, 0, length, Object(objNull)), zorPDFInflatingInput(inMemory, const_cast<char*>(bytes)),
      input(bytes), inputLength(length)
{
}

Stream* zorPDFInputStream::makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict)
{
    if (limited) {
        tellMade(start, dict);
        if (start >= 0 && start < inputLength)
            tellCutShort(start, length, inputLength - start, dict, inMemory, const_cast<char*>(input));
    }
    if (!inflating || start < 0 || start >= inputLength)
        return MemStream::makeSubStream(start, limited, length, std::move(dict));
    if (!limited)
        return new InputView<MemStream, zorPDFInputStream>(this, input, start, inputLength - start, std::move(dict));
    if (Stream* made = streams.make(start, std::min(length, inputLength - start), dict))
        return made;
    return MemStream::makeSubStream(start, limited, length, std::move(dict));
}

zorPDFFileInputStream* zorPDFFileInputStream::open(const char* path)
{
    struct stat info {};
    if (path == nullptr || stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    std::unique_ptr<GooFile> file = GooFile::open(std::string(path));
    const Goffset size = file ? file->size() : -1;
    if (size <= 0)
        return nullptr;
    return new zorPDFFileInputStream(file.release(), size);
}

zorPDFFileInputStream::zorPDFFileInputStream(GooFile* opened, Goffset length)
    : FileStream(opened, 0, false, length, Object(objNull)), zorPDFInflatingInput(readPiece, this), file(opened),
      fileLength(length), blocks(opened, length)
{
}

zorPDFFileInputStream::~zorPDFFileInputStream()
{
    close();
    delete file;
}

const unsigned char* zorPDFFileInputStream::readPiece(void* self, Goffset start, size_t length)
{
    auto* input = static_cast<zorPDFFileInputStream*>(self);
    // A stream larger than its inflated bytes may be goes through the
    // engine's filters.
    if (length > zorPDFInflatedStreams::STREAM_LIMIT)
        return nullptr;
    input->piece.resize(length);
    size_t done = 0;
    while (done < length) {
        const int got = input->file->read(reinterpret_cast<char*>(input->piece.data() + done),
                                          static_cast<int>(length - done), start + static_cast<Goffset>(done));
        if (got <= 0)
            return nullptr;
        done += static_cast<size_t>(got);
    }
    return input->piece.data();
}

Stream* zorPDFFileInputStream::makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict)
{
    if (limited) {
        tellMade(start, dict);
        if (start >= 0 && start < fileLength)
            tellCutShort(start, length, fileLength - start, dict, readPiece, this);
    }
    if (start < 0 || start >= fileLength)
        return FileStream::makeSubStream(start, limited, length, std::move(dict));
    if (!limited)
        return new BlockFileView(this, &blocks, start, std::move(dict));
    if (!inflating)
        return FileStream::makeSubStream(start, limited, length, std::move(dict));
    Stream* made = streams.make(start, std::min(length, fileLength - start), dict);
    // A large piece read for inflating is not kept for the next.
    if (piece.capacity() > PIECE_KEPT) {
        piece.clear();
        piece.shrink_to_fit();
    }
    if (made != nullptr)
        return made;
    return FileStream::makeSubStream(start, limited, length, std::move(dict));
}
