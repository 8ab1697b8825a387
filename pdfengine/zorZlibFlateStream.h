// ZlibFlateStream: a FlateDecode filter of the PDF engine that inflates
// through zlib in large chunks, applies a PNG or TIFF predictor through the
// engine's predictor and ends at damaged or cut data, delivering the bytes
// inflated before the damage and saying so through the engine's message
// callback, as the engine's own filter does. With the engine's developer test setting it
// reports every inflate step and writes every chunk to a file of the
// temporary folder.
#ifndef ZORZLIBFLATESTREAM_H
#define ZORZLIBFLATESTREAM_H

#include <memory>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>
#include <zlib.h>

#include "zorPDFStreamInfo.h"

class zorPredictor;

class ZlibFlateStream : public zorFilterStream {
public:
    enum : int { DEFAULT_INPUT_CHUNK = 4096, DEFAULT_OUTPUT_SIZE = 524288 };

    // inputChunk: bytes read from str per refill (at most 4096; 1 reads
    // no byte past the compressed data); outputSize: bytes per chunk.
    // ownsStream false leaves str to its owner.
    ZlibFlateStream(Stream* str, int predictor, int columns, int colors, int bitsPerComponent,
                    int inputChunk = DEFAULT_INPUT_CHUNK, int outputSize = DEFAULT_OUTPUT_SIZE, bool ownsStream = true);
    ~ZlibFlateStream() override;
    ZlibFlateStream(const ZlibFlateStream&) = delete;
    ZlibFlateStream& operator=(const ZlibFlateStream&) = delete;

    StreamKind getKind() const override { return strFlate; }
    void reset() override;
    int getChar() override;
    int lookChar() override;
    int getRawChar() override { return doGetRawChar(); }
    // Readers of many bytes (image rows) take them a chunk at a time.
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;
    void getRawChars(int count, int* values) override;
    GooString* getPSFilter(int psLevel, const char* indent) override;
    bool isBinary(bool last = true) const override;

    // 0 when the output buffer holds bytes, -1 at the end of the data.
    int fill_buffer();
    int doGetRawChar();
    // Decoded bytes of the current chunk.
    int getChunkLength() const { return outputLength; }
    // Fills made since construction.
    int getChunkCount() const { return chunkCount; }

private:
    void startInflate();
    void report(int available);
    void dumpChunk();

    z_stream zs;
    std::unique_ptr<zorPredictor> predictor;
    int status = Z_OK;
    int chunkCount = 0;
    long inputChunk;
    long outputSize;
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    int outputLength = 0;
    int outputPosition = 0;
};

#endif
