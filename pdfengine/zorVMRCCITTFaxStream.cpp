/*
 * Decodes a whole CCITT fax image when the first byte is asked for, then serves it from memory.
 * lookChar() starts decodeImage(), which has readImageBuffer() fill encoded and decodeUsingXPDF()
 * fill decoded; if the engine reports damage, decodeUsingZIL() tries the image library, and the
 * engine's partial rows serve as the last resort. Engine messages arrive through a callback that
 * writes static fields, so two decodes must not overlap. decodedByXPDF remembers whose bytes are
 * in decoded, because the two decoders differ in bit polarity. A set failed flag makes reads
 * return EOF until reset().
 */
#include "zorVMRCCITTFaxStream.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Dict.h>
#include <poppler/goo/GooString.h>

#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgProcessor.h"
#include "zorXPDFEngine.h"

// These are static because xpdf_CCITTFaxDecodeError() is installed with null data and so has no
// object to write to. Their content is meaningful from the first clearDecodeError() in
// decodeImage() to the second.
bool VMRCCITTFaxStream::bCCITTFaxDecodeError = false;
int VMRCCITTFaxStream::iCCITTFaxDecodeErrorCode = 0;
char VMRCCITTFaxStream::sCCITTFaxDecodeErrMsg[1024] = "";

namespace {
// Four below the largest 32-bit int, so adding up to 4 to a column count stays in range.
const int MAX_COLUMNS = 2147483643;

// Takes pointers because the fields are private statics, which a free function cannot name itself.
void clearDecodeError(bool* flag, int* code, char* message)
{
    *flag = false;
    *code = 0;
    message[0] = '\0';
}

// An integer entry of the dictionary, else its abbreviation; -1 when
// neither is an integer.
int dimension(Dict* dict, const char* key, const char* abbreviation)
{
    if (dict == nullptr)
        return -1;
    // The abbreviation is looked up only when the full key is absent. With /Width 12.5 and /W 12
    // the result is -1, since a present value of the wrong type does not fall back.
    Object value = dict->lookup(key);
    if (value.isNull())
        value = dict->lookup(abbreviation);
    return value.isInt() ? value.getInt() : -1;
}
} // namespace

// columns and rows are the filter's parameters and go to the engine's decoder and getPSFilter().
// width and height come from the dictionary and set the size of the buffers and of the output, so
// the two pairs must not be interchanged.
VMRCCITTFaxStream::VMRCCITTFaxStream(Stream* strA, int K, bool endOfLineA, bool byteAlignA, int columnsA, int rowsA,
                                     bool endOfBlockA, bool blackIs1A, bool ownsStream)
    : zorFilterStream(strA, ownsStream), k(K), endOfLine(endOfLineA), byteAlign(byteAlignA),
      endOfBlock(endOfBlockA), blackIs1(blackIs1A), columns(columnsA < 1 ? 1 : (columnsA > MAX_COLUMNS ? MAX_COLUMNS
                                                                                                        : columnsA)),
      rows(rowsA)
{
    Dict* dict = str != nullptr ? str->getDict() : nullptr;
    const int h = dimension(dict, "Height", "H");
    const int w = dimension(dict, "Width", "W");
    if (h < 0)
        callError(static_cast<int>(str != nullptr ? str->getPos() : -1), "BadImageParameters: Image height is invalid");
    if (w < 0)
        callError(static_cast<int>(str != nullptr ? str->getPos() : -1), "BadImageParameters: Image width is invalid");
    // An invalid dimension is stored as 0, which is how reset() recognises that the failure
    // reported above must stay.
    height = h < 0 ? 0 : h;
    width = w < 0 ? 0 : w;
}

VMRCCITTFaxStream::~VMRCCITTFaxStream() { cleanup(); }

// Frees both buffers but leaves failed, position and decodedByXPDF alone. The pointers are nulled
// because null means "not yet read" to decodeImage() and "not yet decoded" to lookChar(), and
// because the destructor calls this again.
void VMRCCITTFaxStream::cleanup()
{
    delete[] decoded;
    decoded = nullptr;
    decodedLength = 0;
    delete[] encoded;
    encoded = nullptr;
    encodedLength = 0;
}

void VMRCCITTFaxStream::callZILError(int code, const char* where, int zilCode, const char* zilMessage, int width)
{
    char report[512];
    // zorUndecodableData::engineMessage() parses this layout: it finds the filter by words such as
    // "ZILDecoder=>" and keeps what follows the first "Msg:" up to the line's end. That is the
    // engine's message; the library's is written "Msg=" so that it is not picked. Precisions cap
    // both messages, and snprintf cuts the whole at 511 characters.
    std::snprintf(report, sizeof report, "%s%sXPDFDecoder=>RC=%d, Msg:%.200s\nZILDecoder=>RC=%d, Msg=%.*s",
                  where != nullptr ? where : "", where != nullptr ? "\n" : "", iCCITTFaxDecodeErrorCode,
                  sCCITTFaxDecodeErrMsg, zilCode, width, zilMessage != nullptr ? zilMessage : "");
    callError(code, report);
}

void VMRCCITTFaxStream::callError(int code, const char* message)
{
    failed = true;
    // The message is passed as an argument, not as the format, so braces in it are not read as
    // placeholders.
    error(errSyntaxError, code, "{0:s}", message);
}

// Rewinds to the first byte but keeps decoded, so a second pass over the image does not decode it
// again. Clearing failed lets a stream with valid dimensions try once more.
void VMRCCITTFaxStream::reset()
{
    if (str != nullptr)
        str->reset();
    position = 0;
    // A stream whose dimensions are missing stays failed.
    failed = width <= 0 || height <= 0 ? failed : false;
}

int VMRCCITTFaxStream::lookChar()
{
    if (failed)
        return EOF;
    // The test for null makes decoding happen once; later calls go straight to the buffer.
    if (decoded == nullptr && (decodeImage() < 0 || failed))
        return EOF;
    if (position >= decodedLength)
        return EOF;
    // The engine's decoder was given BlackIs1 and its bytes pass unchanged. The library's bytes
    // fit BlackIs1 true as they are and are inverted otherwise: 0xF0, four black pels and four
    // white, is delivered as 0x0F.
    const unsigned char byte = decoded[position];
    // The image library gives 1 bits for black.
    return decodedByXPDF || blackIs1 ? byte : static_cast<unsigned char>(~byte);
}

int VMRCCITTFaxStream::getChar()
{
    const int c = lookChar();
    // The position stays put at the end, so repeated calls keep returning EOF.
    if (c != EOF)
        ++position;
    return c;
}

int VMRCCITTFaxStream::decodeImage()
{
    if (width <= 0 || height <= 0)
        return -1;
    // The encoded bytes are read once and shared by both decoders, since the source may not be
    // readable a second time.
    if (encoded == nullptr && (readImageBuffer() < 0 || failed))
        return -1;
    // Must precede decodeUsingXPDF(), whose loop stops as soon as the flag is set; a flag left
    // over would end it before the first byte.
    clearDecodeError(&bCCITTFaxDecodeError, &iCCITTFaxDecodeErrorCode, sCCITTFaxDecodeErrMsg);
    decodedByXPDF = true;
    int result = decodeUsingXPDF();
    if (result < 0 || bCCITTFaxDecodeError) {
        // decodeUsingXPDF() may have set this through callError(), and decodeUsingZIL() derives
        // its result from it, so a leftover failure would spoil a good second decode.
        failed = false;
        // The engine's rows up to the damage stay at hand.
        std::unique_ptr<unsigned char[]> engineRows(decoded);
        const long engineLength = decodedLength;
        // engineRows owns the buffer now. Without this, cleanup() on a library failure would free
        // it a second time, and a library success would overwrite the pointer.
        decoded = nullptr;
        decodedLength = 0;
        decodedByXPDF = false;
        result = decodeUsingZIL();
        // When the image library fails too (its failure is reported), the
        // image keeps the engine's rows up to the damage, white after it.
        if ((result < 0 || failed) && engineRows) {
            delete[] decoded;
            decoded = engineRows.release();
            decodedLength = engineLength;
            // Restored together with the rows, or lookChar() would invert bytes that already have
            // the right polarity.
            decodedByXPDF = true;
            failed = false;
            result = 0;
        }
    }
    // Cleared only now because callZILError() quotes the engine's code and message while the
    // library is tried.
    clearDecodeError(&bCCITTFaxDecodeError, &iCCITTFaxDecodeErrorCode, sCCITTFaxDecodeErrMsg);
    return result >= 0 && !failed ? 0 : -1;
}

long VMRCCITTFaxStream::readImageBuffer()
{
    if (failed)
        return -1;
    if (str == nullptr) {
        callError(-1, "Stream is null in VMRCCITTFaxStream::readImageBuffer( 1 )");
        return -1;
    }
    // Inline data have no length to rely on and share their stream with the page's operators, so
    // they are read by searching for their end.
    if (xpdf_getActualKind(str) == STREAM_CLASS_EMBEDDED) {
        unsigned char* data = nullptr;
        const long n = getInlineImageBuffer(&data);
        if (n < 0)
            return n;
        if (n == 0) {
            delete[] data;
            callError(-2, "Stream Length is zero in VMRCCITTFaxStream::readImageBuffer( 2 )");
            return -2;
        }
        encoded = data;
        encodedLength = n;
        return encodedLength;
    }
    const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
    int64_t size = rowBytes * height;
    Dict* dict = str->getDict();
    Object length = dict != nullptr ? dict->lookup("Length") : Object();
    // The size is an upper bound for reading, not an exact length. For 1728 x 1000 pels a row is
    // 216 bytes, giving 216000: a Length of 300000 raises it to 300000, a Length of 20000 leaves
    // it, and no integer Length doubles it to 432000.
    if (length.isInt()) {
        if (length.getInt() > size)
            size = length.getInt();
    } else {
        size *= 2;
    }
    std::unique_ptr<unsigned char[]> buffer;
    // A size refused by requireDIBSize() and a failed allocation both leave buffer null, so one
    // report below covers them. The exception is thrown as a pointer and has to be deleted here.
    try {
        zorImgDIBUtils::requireDIBSize(static_cast<uint64_t>(size), "VMRCCITTFaxStream::readImageBuffer");
        buffer.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size > 0 ? size : 1)]);
    } catch (zorImgException* e) {
        delete e;
    }
    if (!buffer) {
        callError(-3, "Memory Allocation Error while creating buffer for XObject image at "
                      "VMRCCITTFaxStream::readImageBuffer( 3 )");
        return -3;
    }
    // Starts from the first byte, whatever was read from the source before.
    str->reset();
    int64_t n = 0;
    int c;
    while (n < size && (c = str->getChar()) != EOF)
        buffer[static_cast<size_t>(n++)] = static_cast<unsigned char>(c);
    encoded = buffer.release();
    encodedLength = static_cast<long>(n);
    return encodedLength;
}

namespace {
// What may follow the EI that ends inline image data: white space, a
// delimiter or the end of the content.
bool endsInlineData(int c)
{
    return c == EOF || c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' ||
           std::strchr("()<>[]{}/%", c) != nullptr;
}
} // namespace

// The caller owns *data and releases it with delete[], also when the length is 0. *data stays null
// on a negative result.
long VMRCCITTFaxStream::getInlineImageBuffer(unsigned char** data)
{
    *data = nullptr;
    if (failed)
        return -1;
    if (str == nullptr) {
        callError(-1, "Stream is null in VMRCCITTFaxStream::getInlineImageBuffer(1)");
        return -1;
    }
    // The data run to the E I that ends them, both read and not kept; an E I
    // inside the data (not followed by white space or a delimiter) is data.
    std::vector<unsigned char> bytes;
    try {
        const int64_t guess = 4 * ((static_cast<int64_t>(width) + 7) / 8) * height;
        // This is a reservation and no limit; the vector grows as needed. 1728 x 1000 pels reserve
        // 4 * 216 * 1000 = 864000 bytes, while a guess of 1 MB or more, or of 0, falls back to
        // 4096. The product is formed in 64 bits, where two int dimensions cannot overflow it.
        bytes.reserve(static_cast<size_t>(guess > 0 && guess < (1 << 20) ? guess : 4096));
        int c1 = str->getChar();
        int c2 = c1 == EOF ? EOF : str->getChar();
        while (c1 != EOF) {
            if (c1 == 'E' && c2 == 'I' && endsInlineData(str->lookChar()))
                break;
            bytes.push_back(static_cast<unsigned char>(c1));
            c1 = c2;
            c2 = c1 == EOF ? EOF : str->getChar();
        }
    } catch (const std::bad_alloc&) {
        callError(-1, "Memory Allocation Error while creating buffer for inline image at "
                      "VMRCCITTFaxStream::getInlineImageBuffer(3)");
        return -3;
    }
    // The content interpreter looks for the E I itself once the image is
    // drawn, reading the image's data stream on: replayed from its start
    // (what it recorded, if anything), that search ends there instead of
    // running on through the page's content.
    if (auto* embedded = dynamic_cast<EmbedStream*>(str))
        embedded->rewind();
    // At least one byte is allocated, so an empty image still yields a pointer the caller can
    // delete.
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[bytes.size() > 0 ? bytes.size() : 1]);
    if (!out) {
        callError(-1, "Memory Allocation Error while creating buffer for inline image at "
                      "VMRCCITTFaxStream::getInlineImageBuffer(4)");
        return -4;
    }
    if (!bytes.empty())
        std::memcpy(out.get(), bytes.data(), bytes.size());
    *data = out.release();
    return static_cast<long>(bytes.size());
}

// Keeps the first message of a decode and drops later ones. The category is ignored, so even a
// warning counts as damage. The text is copied because it is valid during the call only.
void VMRCCITTFaxStream::xpdf_CCITTFaxDecodeError(void*, ErrorCategory, int position, char* message)
{
    if (bCCITTFaxDecodeError)
        return;
    bCCITTFaxDecodeError = true;
    iCCITTFaxDecodeErrorCode = position;
    std::snprintf(sCCITTFaxDecodeErrMsg, sizeof sCCITTFaxDecodeErrMsg, "%s", message != nullptr ? message : "");
}

int VMRCCITTFaxStream::decodeUsingXPDF()
{
    const int64_t rowBytes = (static_cast<int64_t>(width) + 7) / 8;
    const int64_t size = rowBytes * height;
    try {
        zorImgDIBUtils::requireDIBSize(static_cast<uint64_t>(size), "VMRCCITTFaxStream::decodeUsingXPDF");
    } catch (zorImgException* e) {
        delete e;
        callError(-1, "Memory allocation error while creating output buffer to store decompressed CCITT Fax image "
                      "at VMRCCITTFaxStream::decodeUsingXPDF(3)");
        return -3;
    }
    // The buffer is sized from the dictionary's dimensions, so decoded has its full length however
    // little data the decoder delivers.
    std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[static_cast<size_t>(size)]());
    if (!out) {
        callError(-1, "Memory allocation error while creating output buffer to store decompressed CCITT Fax image at "
                      "VMRCCITTFaxStream::decodeUsingXPDF(3)");
        return -3;
    }
    // The engine's own decoder, made through its filter chain over the
    // bytes read.
    Object parameters(new Dict(static_cast<XRef*>(nullptr)));
    parameters.dictAdd("K", Object(k));
    parameters.dictAdd("EndOfLine", Object(endOfLine));
    parameters.dictAdd("EncodedByteAlign", Object(byteAlign));
    parameters.dictAdd("Columns", Object(columns));
    parameters.dictAdd("Rows", Object(rows));
    parameters.dictAdd("EndOfBlock", Object(endOfBlock));
    // Because the decoder applies BlackIs1 itself, lookChar() must not touch its output.
    parameters.dictAdd("BlackIs1", Object(blackIs1));
    Object filter(new Dict(static_cast<XRef*>(nullptr)));
    filter.dictAdd("Filter", Object(objName, "CCITTFaxDecode"));
    filter.dictAdd("DecodeParms", std::move(parameters));
    // The memory stream reads encoded in place without owning it, so encoded has to outlive the
    // decoder. The filter built on top owns the memory stream, and deleting decoder releases both.
    auto* memory = new MemStream(reinterpret_cast<const char*>(encoded), 0, encodedLength, Object(objNull));
    std::unique_ptr<Stream> decoder(memory->addFilters(filter.getDict()));
    if (!decoder) {
        callError(-1, "Memory allocation error while creating CCITT Fax stream to decode image at "
                      "VMRCCITTFaxStream::decodeUsingXPDF(2)");
        return -2;
    }
    zorXPDFErrorHandler saved = nullptr;
    void* savedData = nullptr;
    // Installed before reset() so that messages from there on are caught. They do not reach the
    // run's own handler meanwhile. No path between here and the restoring call may return, or the
    // run would lose its handler.
    xpdf_setErrorHandler(xpdf_CCITTFaxDecodeError, nullptr, &saved, &savedData);
    decoder->reset();
    int64_t i = 0;
    // The byte during which damage is reported is still stored. With 200 bytes wanted and damage
    // at i = 50, bytes 0 to 50 are kept, i ends at 51 and the remaining 149 are filled with 255.
    for (; i < size && !bCCITTFaxDecodeError; ++i) {
        // The decoder's end of data counts as white bytes.
        const int c = decoder->getChar();
        out[static_cast<size_t>(i)] = static_cast<unsigned char>(c == EOF ? 255 : c);
    }
    // Rows after a damage are white.
    if (i < size)
        std::memset(out.get() + i, 255, static_cast<size_t>(size - i));
    // The run's handler comes back whatever it was, none included.
    xpdf_setErrorHandler(saved, savedData);
    // The rows are handed over even on damage, with -1 as result: decodeImage() needs them if the
    // library fails too.
    decoded = out.release();
    decodedLength = static_cast<long>(size);
    return bCCITTFaxDecodeError ? -1 : 0;
}

zorImgProcessor* VMRCCITTFaxStream::getImgProcessorInstance()
{
    _zorImgInfo info;
    info.Type = ZORIMG_IMGTYPE_TIFF;
    info.Width = width;
    info.Height = height;
    // The sign of K selects the scheme: 0 is one-dimensional Group 3, a positive K such as 4 is
    // mixed Group 3, and a negative one such as -1 is Group 4.
    info.Compression = k == 0 ? ZORIMG_COMPRESSION_G3_1D : (k > 0 ? ZORIMG_COMPRESSION_G3_2D : ZORIMG_COMPRESSION_G4);
    info.BitsPerPixel = 1;
    info.BitsPerSample = 1;
    info.SamplesPerPixel = 1;
    info.XResolution = 200;
    info.YResolution = 200;
    info.Photometric = 0;
    info.FillOrder = 1;
    info.Predictor = 0;
    info.DataPadded = byteAlign;
    try {
        return new zorImgProcessor(&info, encoded, static_cast<unsigned long>(encodedLength), nullptr);
    } catch (zorImgException* e) {
        const int code = e->getErrorCode();
        // The exception's message is copied into the report here, so this has to come before the
        // delete.
        callZILError(code, "Error while creating image processor instance in VMRCCITTFaxStream::getImgProcessorInstance(1)", code, e->getExceptionMessage(), 225);
        delete e;
        cleanup();
    } catch (const char* text) {
        callZILError(-100, "Error while creating image processor instance in VMRCCITTFaxStream::getImgProcessorInstance(1)", -100, text, 200);
        cleanup();
    }
    return nullptr;
}

int VMRCCITTFaxStream::decodeUsingZIL()
{
    std::unique_ptr<zorImgProcessor> processor(getImgProcessorInstance());
    // A null processor follows a reported error, which has set failed, so this yields -1.
    if (!processor)
        return failed ? -1 : 0;
    try {
        _zorImgDIB* dib = processor->getDIBData();
        if (dib == nullptr || dib->Bits == nullptr) {
            callZILError(-1, nullptr, -1, "Tovi Image library returns a null for CCITT Fax image at "
                          "VMRCCITTFaxStream::decodeUsingZIL(1)", 200);
            return -1;
        }
        // The library's rows are whole bytes, top row first, as ours; only
        // as many as the image has are taken.
        const long rowBytes = (static_cast<long>(width) + 7) / 8;
        // The height of a DIB may be negative to mark its row order, hence the absolute value.
        // Without a header no rows are counted and the image stays at 0 bits.
        const long rowsGiven = dib->Header != nullptr ? std::labs(static_cast<long>(dib->Header->biHeight)) : 0;
        const long libraryRow = dib->Header != nullptr
                                    ? zorImgDIBUtils::getScanlineSize(static_cast<int>(dib->Header->biWidth), 1)
                                    : rowBytes;
        const long size = rowBytes * height;
        std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
        if (!out) {
            callZILError(-2, nullptr, -1, "Memory allocation error while creating output buffer to store decompressed CCITT Fax image "
                          "at VMRCCITTFaxStream::decodeUsingZIL(2)", 200);
            return -2;
        }
        // Rows the library did not give are white (0 bits there).
        std::memset(out.get(), 0, static_cast<size_t>(size));
        // The copy takes the narrower of the two row sizes while each side advances by its own.
        // For 20 pels our row is 3 bytes: from a library row of 4 the last byte is skipped, from
        // one of 2 our third byte stays 0.
        for (long row = 0; row < height && row < rowsGiven; ++row)
            std::memcpy(out.get() + row * rowBytes, dib->Bits + row * libraryRow,
                        static_cast<size_t>(rowBytes < libraryRow ? rowBytes : libraryRow));
        // Expects decoded to be null, as decodeImage() arranges; a buffer still held there would
        // be lost.
        decoded = out.release();
        decodedLength = size;
    } catch (zorImgException* e) {
        const int code = e->getErrorCode();
        callZILError(code, "Error while getting DIB from Tovi Image library for CCITT Fax image at "
                      "VMRCCITTFaxStream::decodeUsingZIL(3)", code, e->getExceptionMessage(), 225);
        delete e;
        // Also frees encoded. The engine's rows survive because decodeImage() has moved them out
        // of decoded.
        cleanup();
    } catch (const char* text) {
        callZILError(-100, "Error while getting DIB from Tovi Image library for CCITT Fax image at "
                      "VMRCCITTFaxStream::decodeUsingZIL(2)", -100, text, 200);
        cleanup();
    }
    return failed ? -1 : 0;
}

// Extends the text of the stream below, so its filters come first, and returns that same string to
// the caller. Entries equal to the PostScript filter's defaults are left out, except Columns. K -1
// with 1728 columns and defaults otherwise adds "<< /K -1 /Columns 1728 >> /CCITTFaxDecode
// filter".
GooString* VMRCCITTFaxStream::getPSFilter(int psLevel, const char* indent)
{
    if (psLevel < 2 || str == nullptr)
        return nullptr;
    GooString* text = str->getPSFilter(psLevel, indent);
    if (text == nullptr)
        return nullptr;
    text->append(indent);
    text->append("<< ");
    if (k != 0)
        text->appendf("/K {0:d} ", k);
    if (endOfLine)
        text->append("/EndOfLine true ");
    if (byteAlign)
        text->append("/EncodedByteAlign true ");
    text->appendf("/Columns {0:d} ", columns);
    if (rows != 0)
        text->appendf("/Rows {0:d} ", rows);
    if (!endOfBlock)
        text->append("/EndOfBlock false ");
    if (blackIs1)
        text->append("/BlackIs1 true ");
    text->append(">> /CCITTFaxDecode filter\n");
    return text;
}

// The argument is ignored: fax data are binary, so the stream below is asked with true, and an
// ASCII filter there can still answer false.
bool VMRCCITTFaxStream::isBinary(bool) const { return str != nullptr && str->isBinary(true); }
