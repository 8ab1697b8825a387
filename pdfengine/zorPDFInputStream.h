// zorPDFInputStream: the bytes of a PDF input held in memory, as the PDF
// engine reads them (zorPDFFileInputStream: a file read in place). A stream
// compressed by FlateDecode alone, with no predictor, that is not an image is inflated here in one pass when the
// engine makes it, and from the second time the engine makes it on, its
// inflated bytes are kept: the engine makes a font anew on every page that
// shows it (its file inflated each time, a byte at a time), and a form on
// every page that draws it. Images keep the engine's filters, which their
// writers look at. Bytes that do not inflate whole and sound (damaged or
// cut data, a bad checksum) go through the engine's filters, as before.
#ifndef ZORPDFINPUTSTREAM_H
#define ZORPDFINPUTSTREAM_H

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>

struct libdeflate_decompressor;
class GooFile;

// The inflating and keeping of the streams of one input, whichever way its
// bytes are read.
class zorPDFInflatedStreams {
public:
    // The inflated bytes of one stream at most, and of all kept streams.
    enum : size_t { STREAM_LIMIT = 16u << 20, KEPT_LIMIT = 32u << 20 };
    // Streams remembered as seen once (or refused) before that memory starts
    // anew: every page brings streams of its own, and a record of each kept
    // to the end grew with the pages.
    enum : size_t { SEEN_LIMIT = 4096 };

    // Gives the compressed bytes of start..start+length, valid until the
    // next call, or null when they cannot be read.
    using Reader = const unsigned char* (*)(void* source, Goffset start, size_t length);

    zorPDFInflatedStreams(Reader read, void* source) : reader(read), readerSource(source) { }
    ~zorPDFInflatedStreams();
    zorPDFInflatedStreams(const zorPDFInflatedStreams&) = delete;
    zorPDFInflatedStreams& operator=(const zorPDFInflatedStreams&) = delete;

    // The stream of start..start+length inflated here, or null where the
    // engine's own filters make it (dict is then left as it was).
    Stream* make(Goffset start, Goffset length, Object& dict);

    long getInflatedCount() const { return inflatedCount; }
    long getKeptServed() const { return keptServed; }
    size_t getKeptBytes() const { return keptBytes; }

    // A page ended: bytes kept that neither it nor the page before used go
    // (a page's own contents, which its drawing reads twice, would fill
    // the kept bytes with what no later page reads).
    void endPage();

private:
    struct Inflated {
        char* bytes;
        size_t length;
    };
    struct Kept {
        std::shared_ptr<char> bytes;
        size_t length;
        unsigned long page;
    };
    // The stream inflated last and not kept, held until the next is made
    // or the page ends, when no larger than this.
    enum : size_t { LAST_LIMIT = 1u << 20 };
    struct Last {
        std::pair<Goffset, Goffset> key{-1, -1};
        std::shared_ptr<char> bytes;
        size_t length = 0;
    };
    // The inflated bytes of start..start+length (malloc'd), or false; then
    // cutShort tells data that end before the compressed stream does.
    bool inflate(Goffset start, Goffset length, Inflated& out, bool* cutShort);

    Reader reader;
    void* readerSource;
    libdeflate_decompressor* decompressor = nullptr;
    std::set<std::pair<Goffset, Goffset>> seen;
    // Refused streams, and whether their data end before the compressed
    // stream does.
    std::map<std::pair<Goffset, Goffset>, bool> refused;
    std::map<std::pair<Goffset, Goffset>, Kept> kept;
    Last last;
    size_t keptBytes = 0;
    unsigned long pages = 0;
    long inflatedCount = 0;
    long keptServed = 0;
};

// What both inputs share: the switch and the streams inflated here.
class zorPDFInflatingInput {
public:
    // Streams are inflated here only once the document is known not to be
    // encrypted (the engine decrypts a stream before its filters).
    void setInflating(bool on) { inflating = on; }

    // Streams inflated here, and those of them served from kept bytes.
    long getInflatedCount() const { return streams.getInflatedCount(); }
    long getKeptServed() const { return streams.getKeptServed(); }
    zorPDFInflatedStreams& getInflatedStreams() { return streams; }

protected:
    zorPDFInflatingInput(zorPDFInflatedStreams::Reader read, void* source) : streams(read, source) { }

    bool inflating = false;
    zorPDFInflatedStreams streams;
};

class zorPDFInputStream : public MemStream, public zorPDFInflatingInput {
public:
    enum : size_t {
        STREAM_LIMIT = zorPDFInflatedStreams::STREAM_LIMIT,
        KEPT_LIMIT = zorPDFInflatedStreams::KEPT_LIMIT,
        SEEN_LIMIT = zorPDFInflatedStreams::SEEN_LIMIT
    };

    // bytes stay the caller's and must outlive the stream.
    zorPDFInputStream(const char* bytes, Goffset length);
    zorPDFInputStream(const zorPDFInputStream&) = delete;
    zorPDFInputStream& operator=(const zorPDFInputStream&) = delete;

    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override;

private:
    const char* input;
    Goffset inputLength;
};

// The last blocks read of a file, so that an object read near one read
// before costs no call to the system: the engine reads every object it
// fetches through a stream of its own, a few hundred bytes at a time, and
// reads the same places again (a page's dictionary, its fonts, the lengths
// of its streams) many times over.
class zorPDFFileBlocks {
public:
    enum : size_t { BLOCK = 16u << 10, KEPT = 8 };
    struct Block {
        Goffset start = -1;
        size_t length = 0;
        std::vector<unsigned char> bytes;
    };

    zorPDFFileBlocks(GooFile* file, Goffset length) : file(file), fileLength(length) { }

    // The block that holds the byte at pos, from pos on to the end of its
    // block; null at the end of the file or when it cannot be read. A block
    // stays while the caller holds it.
    std::shared_ptr<const Block> at(Goffset pos);
    Goffset getLength() const { return fileLength; }
    // Blocks read from the file so far.
    long getReadCount() const { return readCount; }

private:
    GooFile* file;
    Goffset fileLength;
    // The most recently used first.
    std::vector<std::shared_ptr<Block>> kept;
    long readCount = 0;
};

// The same over a file read in place, a piece at a time: memory does not grow
// with the size of the file. The stream owns the file.
class zorPDFFileInputStream : public FileStream, public zorPDFInflatingInput {
public:
    // Null when the file cannot be opened or its size is unknown.
    static zorPDFFileInputStream* open(const char* path);
    ~zorPDFFileInputStream() override;
    zorPDFFileInputStream(const zorPDFFileInputStream&) = delete;
    zorPDFFileInputStream& operator=(const zorPDFFileInputStream&) = delete;

    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override;

    // Blocks of the file read for the objects the engine fetched.
    long getBlocksRead() const { return blocks.getReadCount(); }

private:
    zorPDFFileInputStream(GooFile* file, Goffset length);
    static const unsigned char* readPiece(void* self, Goffset start, size_t length);

    GooFile* file;
    Goffset fileLength;
    zorPDFFileBlocks blocks;
    // The compressed bytes of the stream being inflated; a buffer up to
    // this size serves the next stream too.
    enum : size_t { PIECE_KEPT = 1u << 20 };
    std::vector<unsigned char> piece;
};

#endif
