// zorPDFStreamInfo: what the image code asks of an engine stream beyond the
// engine's own interface: the concrete class of a stream, its length, the
// decode parameters of its filter as the engine's filter factory reads them
// (with which of them the PDF actually gave) and the names of its filters.
#ifndef ZORPDFSTREAMINFO_H
#define ZORPDFSTREAMINFO_H

#include <cstdint>
#include <string>

#include <poppler/Object.h>
#include <poppler/Stream.h>

// The decode parameters whose presence a filter records.
enum DecodeParms {
    dpPredictor = 0,
    dpColumns = 1,
    dpRows = 2,
    dpColors = 3,
    dpBitsPerComponent = 4,
    dpEarlyChange = 5,
    dpK = 6,
    dpEndOfBlock = 7,
    dpEndOfLine = 8,
    dpEncodedByteAlign = 9,
    dpBlackIs1 = 10,
    dpColorTransform = 11,
    dpJBIG2Globals = 12
};

// Concrete classes of streams: 0 file, 1 to 7 the ASCIIHex, ASCII85, LZW,
// RunLength, CCITTFax, DCT and Flate filters, 12 any other base stream, 13
// any other filter (ours included), 14 inline image data inside a content
// stream, 15 memory.
enum zorStreamClass {
    STREAM_CLASS_FILE = 0,
    STREAM_CLASS_CCITT = 5,
    STREAM_CLASS_DCT = 6,
    STREAM_CLASS_FLATE = 7,
    STREAM_CLASS_BASE = 12,
    STREAM_CLASS_FILTER = 13,
    STREAM_CLASS_EMBEDDED = 14,
    STREAM_CLASS_MEMORY = 15
};
int xpdf_getActualKind(Stream* str);



// Bytes of a base stream (0 for inline image data, which has no length),
// the wrapped stream's for a decrypting stream, -1 for any other filter.
int64_t xpdf_getLength(Stream* str);

// The parameters of one filter: its defaults, the values a decode parameter
// dictionary gives (an entry of the wrong type keeps the default) and a
// flag per parameter given. Properties are asked by name, without regard to
// case: integers default to -1, booleans to false, unsigned values to 0.
class zorFilterParams {
public:
    zorFilterParams() = default;
    // filter: the full name or its abbreviation; params: its decode
    // parameters (anything but a dictionary gives the defaults).
    zorFilterParams(const char* filter, Object* params);
    // The outermost filter of str's dictionary (the last of a Filter array)
    // with its parameters; no filter when the dictionary names none.
    static zorFilterParams ofStream(Stream* str);

    // The full name of the filter ("FlateDecode"...), empty when none.
    const std::string& getFilter() const { return filter; }
    int getIntProperty(const char* name) const;
    unsigned int getUnsignedIntProperty(const char*) const { return 0; }
    bool getBoolProperty(const char* name) const;
    void setDecodeParmFound(DecodeParms id, int given);
    bool isDecodeParmFound(DecodeParms id) const;
    // A JBIG2Decode filter with a JBIG2Globals entry.
    bool hasJBIG2Globals() const { return jbig2Globals; }

    // Values as the decoders take them.
    int predictor = 1, columns = 1, colors = 1, bitsPerComponent = 8, earlyChange = 1;
    int k = 0, faxColumns = 1728, rows = 0;
    bool endOfLine = false, byteAlign = false, endOfBlock = true, blackIs1 = false;
    int colorTransform = -1;

private:
    std::string filter;
    unsigned char found[13] = {};
    bool jbig2Globals = false;
};

// A filter of ours over the stream below it (the engine keeps its own
// filter base to itself): everything but the decoding passes to that stream.
// An owned stream goes with the filter.
class zorFilterStream : public Stream {
public:
    zorFilterStream(Stream* below, bool ownsStream) : str(below), owns(ownsStream) {}
    ~zorFilterStream() override;
    zorFilterStream(const zorFilterStream&) = delete;
    zorFilterStream& operator=(const zorFilterStream&) = delete;

    void close() override { str->close(); }
    Goffset getPos() override { return str->getPos(); }
    // Decoded data cannot be positioned.
    void setPos(Goffset, int) override {}
    BaseStream* getBaseStream() override { return str->getBaseStream(); }
    Stream* getUndecodedStream() override { return str->getUndecodedStream(); }
    Dict* getDict() override { return str->getDict(); }
    Object* getDictObject() override { return str->getDictObject(); }
    Stream* getNextStream() const override { return str; }
    int getUnfilteredChar() override { return str->getUnfilteredChar(); }
    void unfilteredReset() override { str->unfilteredReset(); }

    // The parameters the filter was made with, asked by name.
    void setFilterParams(const zorFilterParams& params) { filterParams = params; }
    const zorFilterParams& getFilterParams() const { return filterParams; }
    int getIntProperty(const char* name) const { return filterParams.getIntProperty(name); }
    unsigned int getUnsignedIntProperty(const char* name) const { return filterParams.getUnsignedIntProperty(name); }
    bool getBoolProperty(const char* name) const { return filterParams.getBoolProperty(name); }
    bool isDecodeParmFound(DecodeParms id) const { return filterParams.isDecodeParmFound(id); }
    // The number of the PDF object the data belong to (-1 unknown); inline
    // image data take their content stream's number x 100000 plus their
    // count on the page, which can pass 32 bits.
    void setObjectId(long long id) { objectId = id; }
    long long getObjectId() const { return objectId; }

protected:
    Stream* str;
    long long objectId = -1;

private:
    bool owns;
    zorFilterParams filterParams;
};

// The first filter named by str's dictionary (Filter, else F): a name, or
// the first element of an array when it is a name; empty otherwise.
std::string xpdf_getFirstFilterName(Stream* str);
// The number of filters str's dictionary names (0 without any).
int xpdf_getFilterCount(Stream* str);
// The data below str when its dictionary names one filter and they are
// read from the file, from memory or from a content stream (an inline
// picture's): what a decoder of ours may decode in the engine's place.
// Null otherwise.
Stream* xpdf_getDecodableData(Stream* str);

#endif
