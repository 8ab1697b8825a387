/*
 * Inflates compressed data chunk by chunk: fill_buffer moves bytes from the source stream into
 * input, runs zlib over them and leaves the result in output, which the readers then use up by
 * outputPosition. With a predictor set, getChar, lookChar and getChars go through it, and it takes
 * its bytes from that same buffer through doGetRawChar, so raw and predicted reads advance one
 * shared position. status carries the end of the data from one fill to the next: once it is
 * Z_STREAM_END, fill_buffer gives nothing more until reset starts both zlib and the source again.
 */
#include "zorZlibFlateStream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include <poppler/Error.h>
#include <poppler/goo/GooString.h>

#include "zorGlobalParams.h"

// The PNG (10 to 15) and TIFF (2) predictors over the raw bytes of a
// stream: rows of columns x colours x bits, each PNG row after its tag.
class zorPredictor {
public:
    // Only stores source and reads nothing from it, because the stream passes itself in while its
    // own constructor is still running.
    zorPredictor(ZlibFlateStream* source, int predictor, int columns, int colors, int bits)
        : str(source), png(predictor >= 10), bits(bits)
    {
        // The product is taken in 64 bits so that large columns cannot overflow before they are
        // compared; the bound then keeps rowBytes within an int. Predictor 2 is accepted for 8 and
        // 16 bits alone, the two depths nextRow has code for.
        ok = columns > 0 && colors > 0 && colors <= 32 && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
             (predictor == 2 || (predictor >= 10 && predictor <= 15)) &&
             static_cast<int64_t>(columns) * colors * bits / 8 < (1 << 28) && (predictor != 2 || bits == 8 || bits == 16);
        if (!ok)
            return;
        // The distance back to the same byte of the pixel on the left, at least 1: 3 colours of 8
        // bits give 3, 1 colour of 1 bit gives (1 + 7) / 8 = 1.
        pixelBytes = (colors * bits + 7) / 8;
        // Rounded up to whole bytes: 10 columns of 1 colour and 1 bit are 10 bits, so 2 bytes.
        rowBytes = static_cast<int>((static_cast<int64_t>(columns) * colors * bits + 7) / 8);
        row.assign(static_cast<size_t>(rowBytes), 0);
        previous.assign(static_cast<size_t>(rowBytes), 0);
    }
    bool isOk() const { return ok; }
    void reset()
    {
        // The first row of a stream is predicted from a row of zeros, so the last row of an
        // earlier pass must not stay here.
        std::fill(previous.begin(), previous.end(), 0);
        available = position = 0;
        ended = false;
    }
    int lookChar()
    {
        if (position >= available && !nextRow())
            return EOF;
        return row[static_cast<size_t>(position)];
    }
    int getChar()
    {
        const int c = lookChar();
        if (c != EOF)
            ++position;
        return c;
    }

private:
    // Reads one row from the stream and undoes its prediction in place; false at the end of the
    // data, with row left as it was or holding nothing to deliver.
    bool nextRow()
    {
        if (ended)
            return false;
        int tag = 0;
        // The tag read here chooses the filter of each PNG row; which value from 10 to 15 was
        // declared makes no difference.
        if (png && (tag = str->doGetRawChar()) == EOF) {
            ended = true;
            return false;
        }
        int got = 0;
        // The count is tested before the read, so a full row never takes the tag of the next one.
        for (int c; got < rowBytes && (c = str->doGetRawChar()) != EOF; ++got)
            row[static_cast<size_t>(got)] = static_cast<unsigned char>(c);
        if (got == 0) {
            ended = true;
            return false;
        }
        // A short last row is delivered as far as it goes.
        if (got < rowBytes)
            ended = true;
        if (png) {
            // Runs from left to right because row[k - pixelBytes] must already be decoded when it
            // is added; previous holds the decoded row above.
            for (int i = 0; i < got; ++i) {
                const size_t k = static_cast<size_t>(i);
                const int left = i >= pixelBytes ? row[k - pixelBytes] : 0;
                const int up = previous[k];
                const int upLeft = i >= pixelBytes ? previous[k - pixelBytes] : 0;
                int add = 0;
                switch (tag) {
                case 1: add = left; break;
                case 2: add = up; break;
                case 3: add = (left + up) / 2; break;
                case 4: {
                    // The neighbour nearest to left + up - upLeft is taken, ties going to left,
                    // then up. With left 10, up 20, upLeft 15: p is 15, the distances are 5, 5 and
                    // 0, so 15 is added.
                    const int p = left + up - upLeft;
                    const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
                    add = pa <= pb && pa <= pc ? left : (pb <= pc ? up : upLeft);
                    break;
                }
                default: break;
                }
                row[k] = static_cast<unsigned char>(row[k] + add);
            }
        } else if (bits == 8) {
            // The first pixel stands as it is and each later byte adds the decoded one a pixel
            // before it: 10, 5, 5 in one colour becomes 10, 15, 20.
            for (int i = pixelBytes; i < got; ++i)
                row[static_cast<size_t>(i)] =
                    static_cast<unsigned char>(row[static_cast<size_t>(i)] + row[static_cast<size_t>(i - pixelBytes)]);
        } else {
            // 16-bit samples, high byte first.
            for (int i = pixelBytes; i + 1 < got; i += 2) {
                const size_t k = static_cast<size_t>(i);
                // Summed as whole samples so that the low byte carries into the high one: 00 FF
                // plus 00 01 gives 01 00. A sum past 65535 wraps.
                const int sum = ((row[k] << 8) | row[k + 1]) + ((row[k - pixelBytes] << 8) | row[k + 1 - pixelBytes]);
                row[k] = static_cast<unsigned char>(sum >> 8);
                row[k + 1] = static_cast<unsigned char>(sum);
            }
        }
        // Copied only after decoding, since the next row is predicted from the decoded bytes.
        previous = row;
        available = got;
        position = 0;
        return true;
    }

    ZlibFlateStream* str;
    bool png;
    int bits;
    bool ok = false;
    int pixelBytes = 1, rowBytes = 0, available = 0, position = 0;
    bool ended = false;
    std::vector<unsigned char> row, previous;
};

namespace {
bool devTest()
{
    zorGlobalParams* params = zorGlobalParams::current();
    return params != nullptr && params->getDevTest() != 0;
}
} // namespace

// outputSize has to be declared before output in the class, as it gives the buffer its size here.
// inputChunk is held to 1 to 4096 because input always has 4096 bytes.
ZlibFlateStream::ZlibFlateStream(Stream* str, int predictorValue, int columns, int colors, int bitsPerComponent,
                                 int inputChunkValue, int outputSizeValue, bool ownsStream)
    : zorFilterStream(str, ownsStream),
      inputChunk(inputChunkValue < 1 ? 1 : (inputChunkValue > DEFAULT_INPUT_CHUNK ? DEFAULT_INPUT_CHUNK : inputChunkValue)),
      outputSize(outputSizeValue < 1 ? DEFAULT_OUTPUT_SIZE : outputSizeValue), input(DEFAULT_INPUT_CHUNK, 0),
      output(static_cast<size_t>(outputSize), 0)
{
    if (predictorValue != 1) {
        predictor.reset(new zorPredictor(this, predictorValue, columns, colors, bitsPerComponent));
        // An unusable predictor is dropped: the data come as inflated.
        if (!predictor->isOk())
            predictor.reset();
    }
    std::memset(&zs, 0, sizeof zs);
    inflateInit(&zs);
}

ZlibFlateStream::~ZlibFlateStream()
{
    inflateEnd(&zs);
}

void ZlibFlateStream::startInflate()
{
    // Clearing zs also sets avail_in to 0, so input left over from an earlier pass is dropped and
    // the next fill reads from the source.
    inflateEnd(&zs);
    std::memset(&zs, 0, sizeof zs);
    inflateInit(&zs);
}

void ZlibFlateStream::reset()
{
    startInflate();
    str->reset();
    if (predictor)
        predictor->reset();
    // Lifts the end mark that stops fill_buffer, and the empty buffer makes the next read fill it.
    // chunkCount is left to run on.
    status = Z_OK;
    outputPosition = 0;
    outputLength = 0;
}

int ZlibFlateStream::getChar() { return predictor ? predictor->getChar() : doGetRawChar(); }

int ZlibFlateStream::lookChar()
{
    if (predictor)
        return predictor->lookChar();
    if (outputPosition >= outputLength && fill_buffer() != 0)
        return EOF;
    return output[outputPosition];
}

int ZlibFlateStream::doGetRawChar()
{
    if (outputPosition >= outputLength && fill_buffer() != 0)
        return EOF;
    return output[outputPosition++];
}

// Returns fewer than nChars only when the data end; without a predictor it copies whole runs out
// of the buffer and refills it between them.
int ZlibFlateStream::getChars(int nChars, unsigned char* buffer)
{
    int got = 0;
    if (predictor) {
        for (int c; got < nChars && (c = predictor->getChar()) != EOF; ++got)
            buffer[got] = static_cast<unsigned char>(c);
        return got;
    }
    while (got < nChars) {
        if (outputPosition >= outputLength && fill_buffer() != 0)
            break;
        const int n = std::min(nChars - got, outputLength - outputPosition);
        std::memcpy(buffer + got, output.data() + outputPosition, static_cast<size_t>(n));
        outputPosition += n;
        got += n;
    }
    return got;
}

void ZlibFlateStream::getRawChars(int count, int* values)
{
    for (int i = 0; i < count; ++i)
        values[i] = doGetRawChar();
}

void ZlibFlateStream::report(int available)
{
    // Indexed by status - Z_BUF_ERROR: -5 gives entry 0, Z_OK entry 5, Z_STREAM_END entry 6. The
    // null entry is Z_ERRNO, which is turned away below along with codes outside the table, such
    // as Z_NEED_DICT.
    static const char* const names[] = {"Buffer Error", "Memory Error", "Data Error", "Stream Error", nullptr,
                                        "Ok",           "Stream End"};
    if (status < Z_BUF_ERROR || status > Z_STREAM_END || status == Z_ERRNO) {
        error(errSyntaxWarning, getPos(), "");
        return;
    }
    const char* name = names[status - Z_BUF_ERROR];
    if (status < 0 && zs.msg != nullptr)
        error(errSyntaxWarning, getPos(),
              "Object {0:lld}: Chunk {1:d}: Available Input {2:d}: Zlib decoding returned {3:d} ({4:s}). Reason: {5:s}",
              objectId, chunkCount, available, status, name, zs.msg);
    else
        error(errSyntaxWarning, getPos(),
              "Object {0:lld}: Chunk {1:d}: Available Input {2:d}: Zlib decoding returned {3:d} ({4:s}).", objectId,
              chunkCount, available, status, name);
}

void ZlibFlateStream::dumpChunk()
{
    zorGlobalParams* params = zorGlobalParams::current();
    const char* folder = params != nullptr && params->getTempPath() != nullptr ? params->getTempPath() : "";
    const std::string name = std::string(folder) + std::to_string(objectId) + "_" + std::to_string(chunkCount) + ".dat";
    FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        // Saved at once, before another call can change errno.
        const int code = errno;
        error(errSyntaxWarning, getPos(), "Unable to open file {0:s}. Reason: {1:s} (rc={2:d})", name.c_str(),
              std::strerror(code), code);
        return;
    }
    std::fwrite(output.data(), 1, static_cast<size_t>(outputLength), file);
    std::fclose(file);
}

int ZlibFlateStream::fill_buffer()
{
    // The end was met by an earlier fill, whose bytes have been delivered; the source is not read
    // again.
    if (status == Z_STREAM_END)
        return -1;
    ++chunkCount;
    zs.next_out = output.data();
    zs.avail_out = static_cast<uInt>(outputSize);
    outputLength = 0;
    outputPosition = 0;
    const bool trace = devTest();
    for (;;) {
        // Input that zlib has not used yet stays in place between calls, so a fill that stopped on
        // a full output buffer goes on from there.
        if (zs.avail_in == 0) {
            long n = 0;
            int c;
            while (n < inputChunk && (c = str->getChar()) != EOF)
                input[static_cast<size_t>(n++)] = static_cast<unsigned char>(c);
            zs.next_in = input.data();
            zs.avail_in = static_cast<uInt>(n);
        }
        // outputLength still has the count of the turn before, so what was inflated ahead of the
        // cut goes out. Setting Z_STREAM_END makes the next call return at once, and the message
        // comes once.
        if (zs.avail_in == 0) {
            // The data end before the compressed stream does: what was
            // inflated is delivered, and the loss said, as the engine's own
            // filter says it.
            error(errSyntaxError, getPos(), "Unexpected end of file in flate stream");
            status = Z_STREAM_END;
            break;
        }
        status = inflate(&zs, Z_NO_FLUSH);
        if (trace)
            report(static_cast<int>(zs.avail_in));
        bool leave = false;
        if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
            // Damaged data end the stream after what was inflated so far. A
            // checksum found wrong comes after the last byte: nothing is lost.
            if (zs.msg == nullptr || std::strcmp(zs.msg, "incorrect data check") != 0)
                error(errSyntaxError, getPos(), "Damaged data in flate stream ({0:s})",
                      zs.msg != nullptr ? zs.msg : "a preset dictionary");
            status = Z_STREAM_END;
            // A regular Z_STREAM_END leaves here too: its last bytes are delivered now and the
            // next call reports the end.
            leave = true;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            leave = true;
        }
        // The filled part of the buffer, over all turns of this call: with 524288 bytes and 524000
        // still free, 288.
        outputLength = static_cast<int>(outputSize - static_cast<long>(zs.avail_out));
        if (leave || zs.avail_out == 0)
            break;
        // No progress possible on buffered input: more is read next turn.
        if (status == Z_BUF_ERROR && zs.avail_in != 0)
            break;
    }
    if (outputLength == 0)
        return -1;
    if (trace)
        dumpChunk();
    return 0;
}

GooString* ZlibFlateStream::getPSFilter(int psLevel, const char* indent)
{
    // FlateDecode is a filter of PostScript level 3, and the text appended below has no parameters
    // for a predictor, so either case gives null.
    if (psLevel < 3 || predictor)
        return nullptr;
    GooString* text = str->getPSFilter(psLevel, indent);
    if (text == nullptr)
        return nullptr;
    text->append(indent);
    text->append("<< >> /FlateDecode filter\n");
    return text;
}

// Compressed bytes are binary whatever the caller passes, hence true for the stream below.
bool ZlibFlateStream::isBinary(bool) const { return str->isBinary(true); }
