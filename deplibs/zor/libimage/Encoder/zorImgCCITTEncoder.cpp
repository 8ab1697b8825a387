/*
 * Produces bare Group 3 or Group 4 data by letting libtiff write a one-strip TIFF into a memory
 * stream and then taking only the compressed strip out of it. initialize opens the handle and sets
 * the tags, writeLine or one of the encode methods supplies the pixels, and finalize reads strip 0
 * back and sends it to the output stream without any TIFF header. lineNr carries the row position
 * between writeLine calls. After finalize the handle is gone, so another image needs a new
 * initialize.
 */
#include "zorImgCCITTEncoder.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgTIFFIOStreamProcessor.h"
#include "zorImgUtils.h"

namespace {
const char* const CCITT_ENCODER_NAME = "zorImgCCITTEncoder";

template <class... Args> [[noreturn]] void failCCITTEncoder(int id, Args... args)
{
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}


// Clears every bit from the source's last pixel on: a wider output is
// padded with white (0 in the coded image), also after an inversion
// turned the row's padding bits black.
void whitenBeyond(std::vector<unsigned char>& row, int64_t sourceBits)
{
    // For a 10 pixel source, whole is 1 and kept is 2: the mask's low byte is 0xC0, so byte 1
    // keeps its top two bits and all later bytes become 0. With 16 pixels kept is 0, the low byte
    // is 0x00 and byte 2 is cleared entirely.
    size_t whole = static_cast<size_t>(sourceBits / 8);
    if (whole >= row.size())
        return;
    int kept = static_cast<int>(sourceBits % 8);
    row[whole] &= static_cast<unsigned char>(0xFF00 >> kept);
    std::memset(row.data() + whole + 1, 0, row.size() - whole - 1);
}

void checkCCITTCall(const char* description, int rc)
{
    zorImgErrorHandler::checkLibTIFFCall(CCITT_ENCODER_NAME, description, rc);
}
} // namespace

zorImgCCITTEncoder::zorImgCCITTEncoder()
    : zorImgEncoder(), tiffHandle(nullptr), scratchStream(nullptr), invert(false), rowBytes(0)
{
    // Group 4 is the default; a change to Group 3 has to come before initialize, which fixes the
    // compression tag.
    encodeType = ZORIMG_ENCODETYPE_CCITT_G4;
}

zorImgCCITTEncoder::zorImgCCITTEncoder(zorImgIOStream* stream)
    : zorImgEncoder(stream), tiffHandle(nullptr), scratchStream(nullptr), invert(false), rowBytes(0)
{
    encodeType = ZORIMG_ENCODETYPE_CCITT_G4;
}

zorImgCCITTEncoder::~zorImgCCITTEncoder()
{
    // Closing the handle can still use the scratch stream, so the stream is deleted after it.
    // initialize keeps the same order when it is called again.
    if (tiffHandle != nullptr)
        TIFFClose(tiffHandle);
    delete scratchStream;
}

void zorImgCCITTEncoder::chkEncodable(int bitsPerPixel)
{
    if (bitsPerPixel != 1)
        failCCITTEncoder(MSG_CANNOT_CONVERT, bitsPerPixel, "CCITT");
}

void zorImgCCITTEncoder::initialize(zorImgParamValue* params, _zorImgInfo* record)
{
    if (record == nullptr)
        return;
    parameters = params;
    info = record;
    chkEncodable(record->BitsPerPixel);
    initialize(record->Width, record->Height, record->BitsPerPixel);
}

void zorImgCCITTEncoder::initialize(int width, int height, int)
{
    zorImgLogger::traceCall(CCITT_ENCODER_NAME, "initialize");
    zorImgTIFFHandlerScope scope;
    if (tiffHandle != nullptr)
        TIFFClose(tiffHandle);
    tiffHandle = nullptr;
    delete scratchStream;
    scratchStream = new zorImgBufferIOStream("CCITTEncoder", ZORIMG_SRM_OPRN_WRITE);
    scratchStream->open();
    tiffHandle = zorImg_iosrm_openTIFFIOStreamToWrite(scratchStream);
    checkCCITTCall("zorImgCCITTEncoder::initialize()->TIFFClientOpen(openTIFFIOStreamToWrite)", 0);
    if (tiffHandle == nullptr)
        failCCITTEncoder(MSG_NO_TIFF_HANDLE);
    float resolution = parameters != nullptr ? static_cast<float>(parameters[ZORIMG_PARAM_X_RESOLUTION].IntValue) : 0;
    // Missing, zero or negative resolution becomes 300, and the one value serves both axes. It
    // ends up only in the TIFF directory, which finalize doesn't pass on.
    if (resolution <= 0)
        resolution = 300;
    TIFF* tif = tiffHandle;
    const char* text = "initialize()->TIFFSetField()";
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_SOFTWARE, "Velmora"));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_ARTIST, "Varnholt, All rights reserved"));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width > 0 ? width : 0)));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height > 0 ? height : 0)));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_XRESOLUTION, resolution));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_YRESOLUTION, resolution));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    // 0 is white under this setting. The zero bytes used as padding in writeLine, whitenBeyond and
    // encode depend on it.
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB));
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_COMPRESSION,
                             encodeType == ZORIMG_ENCODETYPE_CCITT_G3 ? COMPRESSION_CCITTFAX3 : COMPRESSION_CCITTFAX4));
    // One strip for the full height: finalize reads strip 0 alone, so smaller strips would lose
    // the rest of the image.
    checkCCITTCall(text, TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height > 0 ? height : 0)));
    rowBytes = zorImgDIBUtils::getScanlineSize(width > 0 ? width : 0, 1);
    lineNr = 0;
    initialized = true;
}

int zorImgCCITTEncoder::writeLine(unsigned char* line, unsigned long length)
{
    if (tiffHandle == nullptr)
        failCCITTEncoder(MSG_NO_TIFF_HANDLE);
    // A null row doesn't advance lineNr, so the next row takes its place.
    if (line == nullptr)
        return -1;
    // The library takes a whole row of the declared width.
    std::vector<unsigned char> copy;
    unsigned char* row = line;
    // With rowBytes 100 and a row of 80 bytes, the copy gains 20 zero bytes, which are white;
    // otherwise libtiff would read past the caller's buffer.
    if (length < static_cast<unsigned long>(rowBytes)) {
        copy.assign(line, line + length);
        copy.resize(static_cast<size_t>(rowBytes), 0);
        row = copy.data();
    }
    int rc = TIFFWriteScanline(tiffHandle, row, static_cast<uint32_t>(lineNr), 0);
    checkCCITTCall("writeLine()->TIFFWriteScanline()", rc);
    ++lineNr;
    return 0;
}

void zorImgCCITTEncoder::encode(zorImgDecoder* decoder)
{
    zorImgLogger::traceCall(CCITT_ENCODER_NAME, "encode");
    if (decoder == nullptr)
        failCCITTEncoder(MSG_NO_DECODER, "");
    if (!initialized)
        failCCITTEncoder(MSG_NOT_INITIALIZED, "CCITT");
    // initialized stays true after finalize, so this is the test that stops an encode on a
    // finished image.
    if (tiffHandle == nullptr)
        failCCITTEncoder(MSG_NO_TIFF_HANDLE);
    int size = decoder->getScanLineSize();
    // The decoder fills size bytes while libtiff reads a row of the output width, so the buffer
    // takes the larger of the two.
    size_t room = static_cast<size_t>(size > rowBytes ? size : rowBytes);
    std::vector<unsigned char> row(room > 0 ? room : 1);
    lineNr = 0;
    zorImgTIFFHandlerScope scope;
    decoder->setParameters(parameters);
    // While info is null the height is 0 and no row is read or written.
    int height = info != nullptr ? info->Height : 0;
    const _zorImgInfo* source = decoder->getInfo();
    // The exact pixel width lets whitenBeyond clear padding bits inside the last byte; without it
    // the whole scan line counts as pixels.
    int64_t sourceBits = source != nullptr && source->Width > 0 ? source->Width : static_cast<int64_t>(size) * 8;
    int handled = 0;
    for (; handled < height; ++handled) {
        std::memset(row.data(), 0, row.size());
        int rc = decoder->readNextLine(row.data());
        // 0 means the source has no more rows, and the loop at the end fills the remainder; a
        // negative value is a decoding error, reported with the zero-based row number.
        if (rc == 0)
            break;
        if (rc < 0)
            failCCITTEncoder(MSG_DECODE_ROW, decoder->getName() != nullptr ? decoder->getName() : "", handled);
        if (invert)
            zorImgUtils::inverseBytes(row.data(), static_cast<unsigned long>(size > 0 ? size : 0));
        // Has to follow the inversion: in a 10 pixel row the six padding bits go from 0 to 1 there
        // and would show as black in a wider output.
        whitenBeyond(row, sourceBits);
        writeLine(row.data(), static_cast<unsigned long>(room));
    }
    // An output taller than the source gets white rows (0 is white here), so
    // the image holds every row its header declares.
    std::memset(row.data(), 0, row.size());
    // handled carries on from the first loop: with a height of 100 and 90 source rows, it writes
    // rows 90 to 99.
    for (; handled < height; ++handled)
        writeLine(row.data(), static_cast<unsigned long>(room));
}

void zorImgCCITTEncoder::encode(_zorImgDIB* dib)
{
    zorImgTIFFHandlerScope scope;
    zorImgLogger::traceCall(CCITT_ENCODER_NAME, "encode");
    if (dib == nullptr || dib->Header == nullptr)
        failCCITTEncoder(MSG_NO_DIB);
    if (!initialized)
        failCCITTEncoder(MSG_NOT_INITIALIZED, "CCITT");
    if (tiffHandle == nullptr)
        failCCITTEncoder(MSG_NO_TIFF_HANDLE);
    // Hands over the bitmap as the complete strip 0 in one call, so writeLine's padding, the
    // inversion and lineNr play no part.
    tmsize_t rc = TIFFWriteEncodedStrip(tiffHandle, 0, dib->Bits, static_cast<tmsize_t>(dib->Header->biSizeImage));
    checkCCITTCall("encode()->TIFFWriteEncodedStrip()", static_cast<int>(rc));
}

void zorImgCCITTEncoder::finalize()
{
    zorImgLogger::traceCall(CCITT_ENCODER_NAME, "finalize");
    if (!initialized)
        failCCITTEncoder(MSG_NOT_INITIALIZED, "CCITT");
    // A second finalize finds the handle closed and writes nothing.
    if (tiffHandle == nullptr)
        return;
    zorImgTIFFHandlerScope scope;
    TIFF* tif = tiffHandle;
    try {
        checkCCITTCall("finalize()->TIFFWriteDirectory()", TIFFWriteDirectory(tif));
        checkCCITTCall("finalize()->TIFFFlush()", TIFFFlush(tif));
        // Writing the directory leaves libtiff on a fresh one; going back to directory 0 makes the
        // finished strip's size and data readable.
        checkCCITTCall("finalize()->TIFFSetDirectory()", TIFFSetDirectory(tif, 0));
        tmsize_t size = TIFFRawStripSize(tif, 0);
        checkCCITTCall("finalize()->TIFFRawStripSize()", static_cast<int>(size));
        // The nothrow form gives null on failure, which lets the shortage be logged and reported
        // as MSG_NO_MEMORY.
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
        if (!buffer) {
            if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
                log->logDebug("%s: Memory allocation failure", "zorImgCCITTEncoder::finalize()");
            failCCITTEncoder(MSG_NO_MEMORY);
        }
        tmsize_t got = size > 0 ? TIFFReadRawStrip(tif, 0, buffer.get(), size) : 0;
        checkCCITTCall("finalize()->TIFFReadRawStrip()", static_cast<int>(got));
        // An empty strip counts as a failure too, so an image that received no rows ends here
        // instead of producing empty output.
        if (got < size || size <= 0)
            failCCITTEncoder(MSG_STRIP_EXTRACT, 1);
        TIFFClose(tif);
        // Cleared before the output is written: if that write throws, the handler below must not
        // close the handle a second time.
        tiffHandle = nullptr;
        // TIFFClose returns no status, so a fixed value is passed.
        checkCCITTCall("finalize()->TIFFClose()", -1);
        if (outputStream != nullptr) {
            outputStream->open();
            outputStream->writeBytes(buffer.get(), static_cast<unsigned long>(size));
            outputStream->close();
        }
    } catch (...) {
        if (tiffHandle != nullptr)
            TIFFClose(tiffHandle);
        tiffHandle = nullptr;
        throw;
    }
}
