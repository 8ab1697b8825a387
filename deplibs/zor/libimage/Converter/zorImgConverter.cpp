/*
 * Converts bitmaps to 1 bit by dithering, to 24 bits by reducing deeper pels, and to 8-bit grey.
 * The 1-bit and 24-bit converters work row by row between a decoder and an encoder. For a bitmap
 * in memory, convertThroughBlock puts a decoder on its block and an encoder on a memory stream,
 * then runs that same row conversion. The grey converter reads the bitmap's rows directly and
 * first decides whether 8-bit indices stay or become grey values. A parameter array held by the
 * object selects the dither method, the threshold and the grey mode.
 */
#include "zorImgConverter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "zorImgDIBDecoder.h"
#include "zorImgDIBEncoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"

namespace {
zorImgLogger* logger()
{
    return zorImgLogger::getLibraryLogger();
}

// At log level 3 the result is kept as a debug file of this process's own
// debug folder, never under a name others could guess in a shared folder.
void writeDebugFile(const _zorImgDIB* dib, const char* name)
{
    zorImgLogger* log = logger();
    if (log == nullptr || log->getLogLevel() != 3 || zorImgProcessor::getTempPath() == nullptr || dib == nullptr)
        return;
    std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath(name));
    if (path)
        zorImgDIBUtils::writeDIB(path.get(), dib);
}

// The 8 x 8 clustered-dot matrix by column, then row; every value 0 to 31
// twice.
const unsigned char CLUSTERED_DOT[8][8] = {
    {18, 20, 19, 16, 13, 11, 12, 15}, {27, 28, 29, 22, 4, 3, 2, 9},   {26, 31, 30, 21, 5, 0, 1, 10},
    {23, 25, 24, 17, 8, 6, 7, 14},    {13, 11, 12, 15, 18, 20, 19, 16}, {4, 3, 2, 9, 27, 28, 29, 22},
    {5, 0, 1, 10, 26, 31, 30, 21},    {8, 6, 7, 14, 23, 25, 24, 17},
};

// 16 times the 4 x 4 Bayer index, by row, then column.
const unsigned char BAYER[4][4] = {
    {0, 192, 48, 240},
    {128, 64, 176, 112},
    {32, 224, 16, 208},
    {160, 96, 144, 80},
};
} // namespace

// ---------------------------------------------------------------------------
// Bitmaps through a DIB block in memory
// ---------------------------------------------------------------------------

_zorImgDIB* zorImgConverter::convertThroughBlock(_zorImgDIB* dib, zorImgParamValue* params, int depth,
                                                 bool writeTable, const char* debugName)
{
    zorImgDIBDecoder decoder(dib->Buffer, zorImgDIBUtils::getDIBDataLength(dib));
    _zorImgInfo copy = *decoder.getInfo();
    // Only the copy gets the new depth: the encoder is set up for the target while the decoder
    // goes on describing the source, which the 1-bit conversion checks.
    copy.BitsPerPixel = depth;
    zorImgBufferIOStream stream("encode", ZORIMG_SRM_OPRN_WRITE);
    zorImgDIBEncoder encoder(&stream);
    encoder.initialize(params, &copy);
    encoder.writeDIBHeader();
    if (writeTable)
        encoder.writeColorTable();
    // The result is not looked at: rows missing after an early stop are filled with zeros below.
    convert(&decoder, &encoder, params);
    // Rows the source could not deliver are left 0, so the block always
    // holds what its header says.
    unsigned long expected =
        zorImgDIBUtils::getDIBDataLength(depth, copy.Width > 0 ? copy.Width : 0, copy.Height > 0 ? copy.Height : 0);
    if (stream.getDataLength() < expected) {
        std::vector<unsigned char> zeros(expected - stream.getDataLength());
        // The zeros belong after the last byte written, wherever the encoder left the position.
        stream.setOffset(stream.getDataLength());
        stream.writeBytes(zeros.data(), zeros.size());
    }
    encoder.finalize();
    unsigned char* block = nullptr;
    unsigned long length = 0;
    stream.getData(&block, &length, false);
    _zorImgDIB* result = zorImgDIBUtils::copyDIB(nullptr, block);
    writeDebugFile(result, debugName);
    return result;
}

// ---------------------------------------------------------------------------
// 1 bit
// ---------------------------------------------------------------------------

_zorImgDIB* zorImg1BPPConverter::convert(_zorImgDIB* dib, zorImgParamValue* params)
{
    zorImgLogger::traceCall("zorImg1BPPConverter", "convert(zorImgDIB*, zorImgParamValue[] )");
    if (dib == nullptr)
        return nullptr;
    return convertThroughBlock(dib, params, 1, true, "mono.dib");
}

int zorImg1BPPConverter::convert(zorImgDecoder* decoder, zorImgEncoder* encoder, zorImgParamValue* params)
{
    zorImgLogger::traceCall("zorImg1BPPConverter", "convert( zorImgDecoder*, zorImgEncoder*, zorImgParamValue[])");
    if (decoder == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_DECODER, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  "");
    if (encoder == nullptr)
        return -1;
    // Null leaves the parameters of an earlier call in force.
    if (params != nullptr)
        parameters = params;
    _zorImgInfo* info = decoder->getInfo();
    // The rows must arrive as 8-bit values, one byte a pixel.
    if (info->BitsPerPixel != 8 || decoder->getDecodeBPS() != 8)
        throw new zorImgException(__FILE__, __LINE__, MSG_MONO_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  info->BitsPerPixel != 8 ? info->BitsPerPixel : decoder->getDecodeBPS());
    int method = parameters != nullptr ? parameters[ZORIMG_PARAM_DITHER_METHOD].IntValue : 1;
    switch (method) {
    case ZORIMG_DITHER_FLOYD_STEINBERG: return fsDither(decoder, encoder);
    case ZORIMG_DITHER_BAYER: return bayerOrderedDither(decoder, encoder);
    default: return OrderedClusteredDot(decoder, encoder, 4);
    }
}

// Compares each pel with a threshold that depends only on its position, so unlike in fsDither no
// error passes between pels or rows. A row that cannot be read ends the work with -1; the rows
// before it have already gone to the encoder.
template <class Threshold>
int zorImg1BPPConverter::orderedDither(zorImgDecoder* decoder, zorImgEncoder* encoder, Threshold above)
{
    _zorImgInfo* info = decoder->getInfo();
    int width = info->Width > 0 ? info->Width : 0;
    int height = info->Height > 0 ? info->Height : 0;
    int lineSize = decoder->getScanLineSize();
    // The loop reads width bytes even if the decoder reports a shorter line, so the larger of the
    // two counts. The extra byte keeps the buffer from being empty at width 0.
    std::vector<unsigned char> source(static_cast<size_t>(lineSize > width ? lineSize : width) + 1);
    std::vector<unsigned char> out(static_cast<size_t>((width + 7) / 8) + 1);
    unsigned long outSize = static_cast<unsigned long>((width + 7) / 8);
    for (int y = 0; y < height; ++y) {
        if (decoder->readNextLine(source.data()) <= 0)
            return -1;
        // Bits are only ever set below, so those of the row before must go first.
        std::memset(out.data(), 0, out.size());
        // The first pel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < width; ++x)
            if (above(source[static_cast<size_t>(x)], x, y))
                out[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        encoder->writeLine(out.data(), outSize);
    }
    return 0;
}

int zorImg1BPPConverter::bayerOrderedDither(zorImgDecoder* decoder, zorImgEncoder* encoder)
{
    zorImgLogger::traceCall("zorImg1BPPConverter", "bayerOrderedDither");
    // The thresholds run from 0 to 240, so 0 never sets a bit and 255 always does. In row 0 a pel
    // of 100 is set at column 2 (48) but not at column 1 (192).
    return orderedDither(decoder, encoder, [](int v, int x, int y) { return v > BAYER[y % 4][x % 4]; });
}

int zorImg1BPPConverter::OrderedClusteredDot(zorImgDecoder* decoder, zorImgEncoder* encoder, int cellSize)
{
    if (cellSize != 4)
        return -1;
    // 256 / 32 = 8 spreads the matrix values 0 to 31 over thresholds 0 to 248. A pel value of 128
    // lies above the thresholds of matrix values 0 to 15, which fill 32 of the 64 cells, so an
    // even area gets half its bits set.
    int scale = 256 / (2 * cellSize * cellSize);
    // Above the threshold only, as the other two methods: solid black
    // stays black.
    return orderedDither(decoder, encoder,
                         [scale](int v, int x, int y) { return v > scale * CLUSTERED_DOT[x % 8][y % 8]; });
}

namespace {
// Whether the eight bytes are each 0 or 255.
inline bool extremes(uint64_t eight)
{
    // The lowest bit of each byte times 255 gives 0 or 255 without a carry into the next byte, so
    // the word comes out unchanged only if it held nothing else. A byte of 0x81 would become 0xFF
    // and fail.
    return eight == (eight & 0x0101010101010101ull) * 0xFF;
}

// Eight bytes of 0 or 255 as eight bits, the first byte the highest bit.
inline unsigned char bitsOfExtremes(uint64_t eight)
{
    // Needs a word that passed extremes. On a little-endian machine the swap puts the first byte
    // in memory on top; the mask keeps one bit a byte and the multiplication gathers these eight
    // in the top byte, no two terms falling on the same bit. FF 00 00 00 00 00 00 FF gives 0x81.
    return static_cast<unsigned char>(
        ((__builtin_bswap64(eight) & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
}
} // namespace

// Turns each pel black or white, from left to right, and passes its error on to the right
// neighbour and three pels below. Two shortcuts, for whole rows and for groups of eight, give the
// same bits as the full calculation where pels are pure black or white and no error reaches them.
// A row is written only after the one below it has been read, so a failed read answers -1 before
// the current row goes out.
int zorImg1BPPConverter::fsDither(zorImgDecoder* decoder, zorImgEncoder* encoder)
{
    zorImgLogger::traceCall("zorImg1BPPConverter", "fsDither");
    _zorImgInfo* info = decoder->getInfo();
    int width = info->Width > 0 ? info->Width : 0;
    int height = info->Height > 0 ? info->Height : 0;
    int threshold = parameters != nullptr ? parameters[ZORIMG_PARAM_THRESHOLD_VALUE].IntValue : 128;
    // Black stays black and white white, each without an error, for any
    // threshold from 0 to 254.
    const bool extremesKept = threshold >= 0 && threshold < 255;
    int lineSize = decoder->getScanLineSize();
    const size_t sourceSize = static_cast<size_t>(lineSize > width ? lineSize : width) + 1;
    std::vector<unsigned char> sourceA(sourceSize), sourceB(sourceSize);
    unsigned char* source = sourceA.data();
    unsigned char* ahead = sourceB.data();
    // The errors brought to the row being made and to the row below it.
    std::vector<int16_t> current(static_cast<size_t>(width) + 1), next(static_cast<size_t>(width) + 1);
    std::vector<unsigned char> out(static_cast<size_t>((width + 7) / 8) + 1);
    unsigned long outSize = static_cast<unsigned long>((width + 7) / 8);
    // The loop reads one row ahead, so the first is fetched here; an empty image reads nothing.
    if (height > 0 && decoder->readNextLine(source) <= 0)
        return -1;
    // Whether the row being made has any error brought to it.
    bool brought = false;
    for (int r = 0; r < height; ++r) {
        if (r < height - 1 && decoder->readNextLine(ahead) <= 0)
            return -1;
        std::memset(out.data(), 0, out.size());
        // A row of black and white only, with no error brought to it (a
        // page's text and rules), gives its own pels and spreads nothing.
        bool plain = extremesKept && !brought;
        // Eight pels like the eight before (blank stretches) give the same
        // byte.
        int x = 0;
        uint64_t lastEight = 0;
        unsigned char lastBits = 0;
        for (; plain && x + 8 <= width; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, source + x, sizeof eight);
            if (x == 0 || eight != lastEight) {
                // One grey pel ends the shortcut; the row is then cleared and made again from its
                // first pel.
                if (!extremes(eight)) {
                    plain = false;
                    break;
                }
                lastEight = eight;
                lastBits = bitsOfExtremes(eight);
            }
            out[static_cast<size_t>(x / 8)] = lastBits;
        }
        // The pels left over after the groups of eight: the last four for a width of 20.
        for (; plain && x < width; ++x) {
            if (source[x] != 0 && source[x] != 255)
                plain = false;
            else if (source[x] != 0)
                out[static_cast<size_t>(x / 8)] |= static_cast<unsigned char>(0x80u >> (x & 7));
        }
        bool spread = false;
        if (!plain) {
            std::memset(out.data(), 0, out.size());
            // The bits of the byte being filled, stored when it is full or
            // the row ends.
            unsigned int bits = 0;
            for (x = 0; x < width; ++x) {
                if ((x & 7) == 0) {
                    if (x > 0) {
                        out[static_cast<size_t>(x / 8) - 1] = static_cast<unsigned char>(bits);
                        bits = 0;
                    }
                    // Eight such pels with no error brought to them: their
                    // own bits at once.
                    if (extremesKept && x + 8 <= width) {
                        uint64_t eight, errors[2];
                        std::memcpy(&eight, source + x, sizeof eight);
                        // Eight 16-bit errors fill the two words. They include what the pel just
                        // to the left has passed on, since that is added to current as well.
                        std::memcpy(errors, &current[static_cast<size_t>(x)], sizeof errors);
                        if ((errors[0] | errors[1]) == 0 && extremes(eight)) {
                            bits = bitsOfExtremes(eight);
                            // Together with the loop's own step this reaches the next group, and
                            // bits is stored there or after the loop.
                            x += 7;
                            continue;
                        }
                    }
                }
                int v = source[x] + current[static_cast<size_t>(x)];
                // Whatever lies outside 0 to 255 is dropped, which keeps the errors small enough
                // for 16 bits.
                v = std::min(255, std::max(0, v));
                int e;
                // With threshold 128 a pel of 100 stays black with error 100: 43 go to the right
                // and 18, 31 and 6 to the row below. The divisions cut off fractions, so 2 of the
                // 100 are lost. A pel of 200 becomes white with error -55, which darkens its
                // neighbours.
                if (v > threshold) {
                    bits |= 0x80u >> (x & 7);
                    e = v - 255;
                } else {
                    e = v;
                }
                // No error to spread: the neighbours stay as they are
                // (every share of it is 0).
                if (e == 0)
                    continue;
                bool last = x == width - 1;
                if (!last)
                    current[static_cast<size_t>(x) + 1] =
                        static_cast<int16_t>(current[static_cast<size_t>(x) + 1] + 7 * e / 16);
                // The row below gets errors only if it is not the last one: with five rows, row 3
                // brings nothing to row 4.
                if (r < height - 2) {
                    const int left = 3 * e / 16, below = 5 * e / 16, right = e / 16;
                    if (x > 0)
                        next[static_cast<size_t>(x) - 1] = static_cast<int16_t>(next[static_cast<size_t>(x) - 1] + left);
                    next[static_cast<size_t>(x)] = static_cast<int16_t>(next[static_cast<size_t>(x)] + below);
                    if (!last)
                        next[static_cast<size_t>(x) + 1] = static_cast<int16_t>(next[static_cast<size_t>(x) + 1] + right);
                    // Only shares other than 0 count. An error of 3 gives 9 / 16 and 15 / 16, both
                    // 0, so the next row can still take the shortcut.
                    spread = spread || left != 0 || below != 0 || (!last && right != 0);
                }
            }
            // The loop stores a byte only when the next one starts, so the row's last byte is
            // stored here.
            if (width > 0)
                out[static_cast<size_t>((width - 1) / 8)] = static_cast<unsigned char>(bits);
            // After the swap this buffer collects the errors for the row two further down, so it
            // has to be zero. A plain row had no errors in it and needs no clearing.
            std::fill(current.begin(), current.end(), static_cast<int16_t>(0));
        }
        encoder->writeLine(out.data(), outSize);
        current.swap(next);
        brought = spread;
        // The row read ahead is made next, and the finished row's buffer takes the following read.
        std::swap(source, ahead);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// 24 bits
// ---------------------------------------------------------------------------

_zorImgDIB* zorImg24BPPConverter::convert(_zorImgDIB* dib, zorImgParamValue* params)
{
    zorImgLogger::traceCall("zorImg24BPPConverter", "convert(zorImgDIB*, zorImgParamValue[] )");
    if (dib == nullptr || dib->Header == nullptr)
        return nullptr;
    int depth = dib->Header->biBitCount;
    // The row conversion handles only these three depths. Testing them first gives null for the
    // others rather than a block filled with zeros.
    if (depth != 24 && depth != 32 && depth != 48) {
        if (zorImgLogger* log = logger())
            log->logDebug("\t\t %d Bits/Pixel to 24 Bits/Pixel conversion not yet supported!\n", depth);
        return nullptr;
    }
    return convertThroughBlock(dib, params, 24, false, "24bpp.dib");
}

// Answers 1 even when the depth is not handled or the rows end early, and -1 for a missing decoder
// or encoder or a line size of 0 or less. In the 1-bit conversion success is 0 instead.
int zorImg24BPPConverter::convert(zorImgDecoder* decoder, zorImgEncoder* encoder, zorImgParamValue* params)
{
    zorImgLogger::traceCall("zorImg24BPPConverter", "convert( zorImgDecoder*, zorImgEncoder*, zorImgParamValue[])");
    if (params != nullptr)
        parameters = params;
    if (decoder == nullptr || encoder == nullptr)
        return -1;
    int lineSize = decoder->getScanLineSize();
    if (lineSize <= 0)
        return -1;
    _zorImgInfo* info = decoder->getInfo();
    int width = info->Width > 0 ? info->Width : 0;
    int height = info->Height > 0 ? info->Height : 0;
    int depth = decoder->getDecodeBPS();
    if (depth != 24 && depth != 32 && depth != 48) {
        if (zorImgLogger* log = logger())
            log->logDebug("\t\t %d Bits/Pixel to 24 Bits/Pixel Conversion Not Yet Supported!\n", depth);
        return 1;
    }
    std::vector<unsigned char> source(static_cast<size_t>(lineSize));
    std::vector<unsigned char> out(3 * static_cast<size_t>(width) + 1);
    unsigned long outSize = 3 * static_cast<unsigned long>(width);
    for (int y = 0; y < height && decoder->readNextLine(source.data()) > 0; ++y) {
        // These rows need no change and go straight on, cut to the 3 bytes a pel that the width
        // needs.
        if (depth == 24) {
            encoder->writeLine(source.data(), outSize);
            continue;
        }
        // 32 bits are taken as CMYK, not as RGB with a fourth byte.
        if (depth == 32) {
            zorImgDIBUtils::convertCMYKtoRGB(source.data(), out.data(), width);
        } else {
            // The high byte of each little-endian 16-bit sample.
            for (size_t i = 0; i < 3 * static_cast<size_t>(width); ++i)
                out[i] = source[2 * i + 1];
        }
        encoder->writeLine(out.data(), outSize);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Grey
// ---------------------------------------------------------------------------

_zorImgDIB* zorImgGrayscaleConverter::convert(_zorImgDIB* dib)
{
    zorImgLogger::traceCall("zorImgGrayscaleConverter", "convert");
    if (dib == nullptr || dib->Header == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_DIB, zorImgException::ZORIMG_SEVERITY_ERROR, true);
    const tagBITMAPINFOHEADER& h = *dib->Header;
    int depth = h.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24)
        throw new zorImgException(__FILE__, __LINE__, MSG_GRAY_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  depth);
    int colors = zorImgDIBUtils::getDIBNumColors(depth);
    // The grey value of every source entry, by index.
    std::unique_ptr<_zorRGBQuad[]> sourceGray(
        colors > 0 ? zorImgDIBUtils::getGrayColorTable(colors, dib->ColorTable) : nullptr);
    // 8-bit indices copied unchanged keep the grey version of their table;
    // every other result holds grey values and gets the ascending ramp.
    bool copyIndices = depth == 8 && copiesIndices();
    std::unique_ptr<_zorRGBQuad[]> ascending(zorImgDIBUtils::getGrayColorTable(256, true));
    const _zorRGBQuad* table = copyIndices ? sourceGray.get() : ascending.get();
    // The header holds pels per metre, and a metre is 39.37 inches: 11,811 give 300 per inch.
    int xDpi = zorImgUtils::roundOff(static_cast<float>(h.biXPelsPerMeter) / 39.37f);
    int yDpi = zorImgUtils::roundOff(static_cast<float>(h.biYPelsPerMeter) / 39.37f);
    int width = h.biWidth > 0 ? h.biWidth : 0;
    int height = h.biHeight > 0 ? h.biHeight : 0;
    std::unique_ptr<_zorImgDIB> result(zorImgDIBUtils::createDIB(static_cast<unsigned long>(width),
                                                                 static_cast<unsigned long>(height), 8, xDpi, yDpi,
                                                                 256, table, 0));
    // Source rows lie this far apart, while the result's rows follow each other after exactly
    // width bytes.
    size_t sourceRow = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, depth));
    unsigned char grey[256] = {};
    if (depth == 8)
        greyOfIndices(dib, grey);
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = dib->Bits + sourceRow * static_cast<size_t>(y);
        unsigned char* out = result->Bits + static_cast<size_t>(width) * static_cast<size_t>(y);
        if (copyIndices) {
            std::memcpy(out, in, static_cast<size_t>(width));
        } else if (depth == 24) {
            for (int x = 0; x < width; ++x)
                zorImgUtils::rgb2gs(in[3 * x], in[3 * x + 1], in[3 * x + 2], &out[x]);
        } else if (depth == 8) {
            zorImgDIBUtils::mapBytes(in, out, width, grey);
        } else {
            // For 1 and 4 bits the index is unpacked and looked up, so the result holds grey
            // values, as the ascending table expects.
            for (int x = 0; x < width; ++x)
                out[x] = sourceGray[zorImgDIBUtils::getPixelIndex(in, x, depth)].Blue;
        }
    }
    writeDebugFile(result.get(), "grayscale.dib");
    return result.release();
}

// Indices stay when transparency is on or filling with grey values is off. Without parameters the
// answer is false and the pels become grey values. convert and greyOfIndices both ask here, so
// that they agree on the mode.
bool zorImgGrayscaleConverter::copiesIndices() const
{
    const bool transparent = parameters != nullptr && parameters[ZORIMG_PARAM_TRANSPARENT].ByteValue == 1;
    const bool fill = parameters == nullptr || parameters[ZORIMG_PARAM_FILL_DATA_WITH_GRAYSCALE_VALUE].IntValue == 1;
    return transparent || !fill;
}

// Gives each index itself when indices are copied, 0 throughout without a bitmap or color table,
// and otherwise the grey value of its table entry.
void zorImgGrayscaleConverter::greyOfIndices(const _zorImgDIB* dib, unsigned char grey[256]) const
{
    if (copiesIndices()) {
        for (int i = 0; i < 256; ++i)
            grey[i] = static_cast<unsigned char>(i);
        return;
    }
    std::memset(grey, 0, 256);
    if (dib == nullptr || dib->ColorTable == nullptr)
        return;
    std::unique_ptr<_zorRGBQuad[]> table(zorImgDIBUtils::getGrayColorTable(256, dib->ColorTable));
    for (int i = 0; i < 256; ++i)
        grey[i] = table[i].Blue;
}
