/*
 * Writes a TIFF file page by page, each page as a single strip. encode reads a page's rows from a
 * decoder and codes them apart from the output, either through a TIFF handle in memory or with
 * zorImgG4Coder; addPage then writes the coded strip unchanged into the output file.
 * addEncodedPageData brings a strip that is already coded and goes straight to addPage. The output
 * is opened by the first page and closed by finalize, or by cleanup when a run is given up.
 * setProperties puts the tags on both handles, which keeps the strip coded under one readable
 * under the other.
 */
#include "zorImgTIFFEncoder.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "zorImgConverter.h"
#include "zorImgDIBDecoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgTIFF.h"
#include "zorImgTIFFIOStreamProcessor.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"

namespace {
const char* const TIFF_ENCODER_NAME = "zorImgTIFFEncoder";

// The exception is allocated and thrown as a pointer, so a handler has to catch a pointer.
template <class... Args> [[noreturn]] void failTIFFEncoder(int id, Args... args)
{
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}



// The document's private text tags.
const TIFFFieldInfo DOC_FIELDS[] = {
    {667, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("Keyword")},
    {668, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("Subject")},
    {669, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("Title")},
    {670, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("Author")},
};

// These codings take one-bit pixels only, so encode dithers an 8-bit source when one of them is
// chosen.
bool isCCITTType(int type)
{
    return type == ZORIMG_ENCODETYPE_TIFF_G3_1D || type == ZORIMG_ENCODETYPE_TIFF_G3_2D ||
           type == ZORIMG_ENCODETYPE_TIFF_G4;
}

// A 16-bit colour map from a colour table: each 8-bit value in the high
// byte.
void colourMap(zorImgTIFF* page, const _zorRGBQuad* table, int tableSize, int bitsPerPixel)
{
    // TIFF wants a map entry for every possible index: 16 for 4 bits, 256 for 8. Entries beyond
    // the given table stay 0, which is black, and surplus table entries are ignored.
    int n = 1 << bitsPerPixel;
    std::vector<unsigned short> red(static_cast<size_t>(n)), green(static_cast<size_t>(n)), blue(static_cast<size_t>(n));
    for (int i = 0; i < n && i < tableSize; ++i) {
        // 255 becomes 255 * 256 = 65,280.
        red[static_cast<size_t>(i)] = static_cast<unsigned short>(table[i].Red * 256);
        green[static_cast<size_t>(i)] = static_cast<unsigned short>(table[i].Green * 256);
        blue[static_cast<size_t>(i)] = static_cast<unsigned short>(table[i].Blue * 256);
    }
    page->setColorTableSize(n);
    page->setRed(red.data());
    page->setGreen(green.data());
    page->setBlue(blue.data());
}
// The photometric a JPEG page of palette indices declares: parameter 16, or
// black-is-zero without parameters.
int jpegPalettePhotometric(const zorImgParamValue* parameters)
{
    return parameters != nullptr ? parameters[ZORIMG_PARAM_PHOTOMETRIC].IntValue : PHOTOMETRIC_MINISBLACK;
}

// Whether the palette runs from light to dark: its indices then read as
// white-is-zero grey levels. A page without a map holds grey levels.
bool paletteWhiteIsZero(const zorImgTIFF* page)
{
    // A map needs at least two entries to have a direction.
    const int last = page->getColorTableSize() - 1;
    if (last < 1 || page->getRed() == nullptr || page->getGreen() == nullptr || page->getBlue() == nullptr)
        return false;
    auto level = [page](int i) {
        // The usual luma weights in thousandths. With 16-bit map values the sum stays below
        // 65,536,000, which fits a long of 32 bits as well.
        return 299L * page->getRed()[i] + 587L * page->getGreen()[i] + 114L * page->getBlue()[i];
    };
    // Only the two ends are compared. A map from white to black gives 65,280,000 against 0 and
    // counts as white-is-zero; equal ends do not.
    return level(0) > level(last);
}
// Called straight after a libtiff call with its return code. Calls that have no such code, such as
// opening and closing, pass 0.
void checkTIFFCall(const char* description, int rc)
{
    zorImgErrorHandler::checkLibTIFFCall(TIFF_ENCODER_NAME, description, rc);
}
} // namespace

zorImgTIFFEncoder::zorImgTIFFEncoder()
    : zorImgEncoder(), output(nullptr), pageCount(0), started(false), pageHandle(nullptr), rowNumber(0),
      invertRows(false), pageRowBytes(0)
{
}

zorImgTIFFEncoder::zorImgTIFFEncoder(zorImgIOStream* stream)
    : zorImgEncoder(stream), output(nullptr), pageCount(0), started(false), pageHandle(nullptr), rowNumber(0),
      invertRows(false), pageRowBytes(0)
{
}

zorImgTIFFEncoder::~zorImgTIFFEncoder()
{
    cleanup();
}

void zorImgTIFFEncoder::initialize(zorImgParamValue* params, _zorImgInfo* record)
{
    zorImgLogger::traceCall(TIFF_ENCODER_NAME, "initialize");
    // A missing description leaves the encoder as it was. The output stream is not opened here but
    // with the first page.
    if (record == nullptr)
        return;
    parameters = params;
    info = record;
    initialized = true;
    // Lets finalize produce an output even if no page follows.
    started = true;
}

void zorImgTIFFEncoder::cleanup()
{
    zorImgLogger::traceCall(TIFF_ENCODER_NAME, "cleanup");
    if (output != nullptr) {
        // An output left unfinished (a run given up) is closed as it
        // stands: the pages written so far are complete directories.
        zorImgTIFFHandlerScope scope;
        TIFFClose(output);
        // Cleared because the destructor runs cleanup again and must not close the handle twice.
        output = nullptr;
    }
    if (pageHandle != nullptr)
        TIFFClose(pageHandle);
    pageHandle = nullptr;
}

void zorImgTIFFEncoder::chkEncodable(int bitsPerPixel)
{
    // The encode methods here do not apply this test: they also take grey, palette and RGB pages.
    // It serves callers that ask for one-bit input beforehand.
    if (bitsPerPixel != 1)
        failTIFFEncoder(MSG_CANNOT_CONVERT, bitsPerPixel, "TIFF");
}

void zorImgTIFFEncoder::chkEncodable(const tagBITMAPINFOHEADER* header)
{
    // A missing header counts as depth 0 and is refused.
    chkEncodable(header != nullptr ? header->biBitCount : 0);
}

void zorImgTIFFEncoder::chkEncodable(const _zorImgInfo* record)
{
    chkEncodable(record != nullptr ? record->BitsPerPixel : 0);
}

zorImgDecoder* zorImgTIFFEncoder::getDIBDecoder(_zorImgDIB* dib)
{
    if (dib == nullptr || dib->Buffer == nullptr)
        return nullptr;
    // The caller owns the decoder. A null result means there was no image, which encode turns into
    // an error.
    return new zorImgDIBDecoder(dib->Buffer, zorImgDIBUtils::getDIBDataLength(dib));
}

// Describes the page that encode is about to make, without any pixels. An output size of 1 or more
// in the parameters replaces the source's, while the resolution is the source's own. The caller
// owns the result.
zorImgTIFF* zorImgTIFFEncoder::createNewTIFF(zorImgDecoder* decoder)
{
    if (decoder == nullptr)
        return nullptr;
    _zorImgInfo* source = decoder->getInfo();
    int width = parameters != nullptr && parameters[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue >= 1
                    ? parameters[ZORIMG_PARAM_OUTPUT_WIDTH].IntValue
                    : source->Width;
    int height = parameters != nullptr && parameters[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue >= 1
                     ? parameters[ZORIMG_PARAM_OUTPUT_HEIGHT].IntValue
                     : source->Height;
    int bitsPerPixel = source->BitsPerPixel, bitsPerSample = source->BitsPerSample;
    int samples = source->SamplesPerPixel, photometric = source->Photometric;
    // Such a page is dithered, so it is declared with one bit a pixel from the start. The source's
    // photometric describes grey levels or indices and no longer applies; the parameter, or 0
    // (white-is-zero), takes its place.
    if (isCCITTType(encodeType) && source->BitsPerPixel == 8) {
        bitsPerPixel = bitsPerSample = samples = 1;
        photometric = parameters != nullptr ? parameters[ZORIMG_PARAM_PHOTOMETRIC].IntValue : 0;
    }
    std::unique_ptr<_zorImgInfo> record(new _zorImgInfo());
    record->Width = width;
    record->Height = height;
    record->Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    record->BitsPerPixel = bitsPerPixel;
    record->BitsPerSample = bitsPerSample;
    record->SamplesPerPixel = samples;
    record->Photometric = photometric;
    record->XResolution = source->XResolution;
    record->YResolution = source->YResolution;
    record->FillOrder = source->FillOrder;
    record->ColorCount = zorImgDIBUtils::getDIBNumColors(bitsPerPixel);
    std::unique_ptr<zorImgTIFF> page(new zorImgTIFF("TIFF"));
    // The page takes over the record here.
    page->setInfo(record.release());
    // A 4-bit page gets a map whatever its photometric; an 8-bit page only when it holds palette
    // indices and not grey levels.
    if (bitsPerPixel == 4 || (bitsPerPixel == 8 && photometric == PHOTOMETRIC_PALETTE)) {
        _zorRGBQuad* table = nullptr;
        int size = 0;
        decoder->getColorTable(&table, &size);
        if (table != nullptr && size > 0)
            colourMap(page.get(), table, size, bitsPerPixel);
    }
    return page.release();
}

// The variant for data that is already coded: depth and photometric are taken over unchanged.
// Unlike the variant for a decoder, it lets the parameters replace the resolution as well as the
// size.
zorImgTIFF* zorImgTIFFEncoder::createNewTIFF(_zorImgInfo* source, _zorRGBQuad* colors, int count)
{
    if (source == nullptr)
        return nullptr;
    _zorImgInfo* record = new (std::nothrow) _zorImgInfo();
    if (record == nullptr)
        throw "Unable to allocate info for new TIFF page";
    std::unique_ptr<zorImgTIFF> page(new zorImgTIFF("TIFF"));
    page->setInfo(record);
    // A parameter below 1 counts as not given.
    auto cell = [this](ZORIMG_PARAM id, int fallback) {
        return parameters != nullptr && parameters[id].IntValue >= 1 ? parameters[id].IntValue : fallback;
    };
    record->Width = cell(ZORIMG_PARAM_OUTPUT_WIDTH, source->Width);
    record->Height = cell(ZORIMG_PARAM_OUTPUT_HEIGHT, source->Height);
    record->Compression = source->Compression;
    record->BitsPerPixel = source->BitsPerPixel;
    record->BitsPerSample = source->BitsPerSample;
    record->SamplesPerPixel = source->SamplesPerPixel;
    record->Photometric = source->Photometric;
    record->XResolution = cell(ZORIMG_PARAM_X_RESOLUTION, source->XResolution);
    record->YResolution = cell(ZORIMG_PARAM_Y_RESOLUTION, source->YResolution);
    record->FillOrder = source->FillOrder;
    record->ColorCount = zorImgDIBUtils::getDIBNumColors(record->BitsPerPixel);
    if (colors != nullptr && count >= 1 &&
        (record->BitsPerPixel == 4 || (record->BitsPerPixel == 8 && record->Photometric == PHOTOMETRIC_PALETTE)))
        colourMap(page.get(), colors, count, record->BitsPerPixel);
    return page.release();
}

void zorImgTIFFEncoder::openOutput()
{
    // All pages share one handle, so only the first page or finalize really opens it. Callers must
    // have made sure that outputStream is set.
    if (output != nullptr)
        return;
    outputStream->open();
    output = zorImg_iosrm_openTIFFIOStreamToWrite(outputStream);
    // Checked before the null test, so that a failure libtiff has recorded comes before the
    // general message.
    checkTIFFCall("zorImgTIFFEncoder::openOutput()->TIFFClientOpen(openTIFFIOStreamToWrite )", 0);
    if (output == nullptr)
        failTIFFEncoder(MSG_NO_TIFF_HANDLE);
}

void zorImgTIFFEncoder::addPage(zorImgTIFF* made)
{
    // Takes ownership at once, so the page is freed on every way out, exceptions included.
    std::unique_ptr<zorImgTIFF> page(made);
    started = true;
    // Without a stream there is nowhere to write: the page is counted only.
    if (outputStream == nullptr) {
        // Nothing is coded or stored for it.
        ++pageCount;
        return;
    }
    zorImgTIFFHandlerScope scope;
    openOutput();
    _zorImgInfo* q = page->getInfo();
    // Repeated for each page, because the tags belong to a directory and each page has its own.
    setDocProperties(output);
    // 24 bits a pixel with 8 a sample give 3 samples. A sample depth of 0 falls back to 1 sample,
    // which avoids a division by zero.
    int samples = q->BitsPerSample > 0 ? q->BitsPerPixel / q->BitsPerSample : 1;
    setProperties(output, q->Width, q->Height, samples, q->BitsPerSample, static_cast<float>(q->XResolution),
                  static_cast<float>(q->YResolution), q->Photometric, q->FillOrder, page->getRed(), page->getGreen(),
                  page->getBlue(), encodeType);
    // The strip was coded without its quantization and Huffman tables, so it cannot be decoded
    // unless they stand in this tag. It must come after setProperties, since libtiff knows the tag
    // only once JPEG compression is chosen.
    if (encodeType == ZORIMG_ENCODETYPE_TIFF_JPEG) {
        void* tables = nullptr;
        unsigned int tablesLength = 0;
        if (page->getJPEGTableData(&tables, &tablesLength) == 1 && tables != nullptr && tablesLength > 0) {
            int rc = TIFFSetField(output, TIFFTAG_JPEGTABLES, tablesLength, tables);
            checkTIFFCall(" addPage()->TIFFSetField(TIFFTAG_JPEGTABLES):(1)", rc);
            if (rc != 1)
                failTIFFEncoder(MSG_TIFF_LIBRARY, "Error while setting TIFFTAG_JPEGTABLES on tiff output");
        }
    }
    unsigned char* data = nullptr;
    unsigned long length = 0;
    page->getEncodedData(&data, &length);
    // The buffer handed out by getEncodedData is released here with delete[].
    std::unique_ptr<unsigned char[]> owned(data);
    // Writes the bytes as they are, without running the codec. Strip 0 is the whole page, as
    // setProperties makes the strip as high as the image.
    tmsize_t rc = TIFFWriteRawStrip(output, 0, data, static_cast<tmsize_t>(length));
    checkTIFFCall("addPage()->TIFFWriteRawStrip()", static_cast<int>(rc));
    // Completes this page's directory and makes the handle ready for the next one. The flush after
    // it brings the finished page out to the stream.
    int written = TIFFWriteDirectory(output);
    checkTIFFCall("addPage()->TIFFWriteDirectory():(1)", written);
    written = TIFFFlush(output);
    checkTIFFCall("addPage()->TIFFFlush()", written);
    ++pageCount;
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

void zorImgTIFFEncoder::encode(_zorImgDIB* dib)
{
    zorImgLogger::traceCall(TIFF_ENCODER_NAME, "encode");
    std::unique_ptr<zorImgDecoder> decoder(getDIBDecoder(dib));
    if (!decoder)
        failTIFFEncoder(MSG_NO_DIB);
    encode(decoder.get());
}

void zorImgTIFFEncoder::encode(zorImgDecoder* decoder)
{
    zorImgLogger::traceCall(TIFF_ENCODER_NAME, "encode");
    if (decoder == nullptr)
        return;
    // Declared outside the try block, so the scope still covers the TIFFClose in the catch
    // handler.
    zorImgTIFFHandlerScope scope;
    decoder->setParameters(parameters);
    std::unique_ptr<zorImgTIFF> page;
    std::unique_ptr<unsigned char[]> strip;
    try {
        page.reset(createNewTIFF(decoder));
        _zorImgInfo* q = page->getInfo();
        // A scratch file in memory: the page is coded there in full before the output is touched.
        pageHandle = zorImg_openTIFFMemoryToWrite();
        checkTIFFCall("zorImgTIFFEncoder::encode()->TIFFClientOpen(openTIFFMemoryToWrite)", 0);
        if (pageHandle == nullptr)
            failTIFFEncoder(MSG_NO_TIFF_HANDLE);
        invertRows = false;
        // Kept because the page's own value may change below, while the rows from the decoder, and
        // what counts as white in them, still follow the source.
        int sourcePhotometric = q->Photometric;
        if (q->Photometric == PHOTOMETRIC_MINISBLACK) {
            // Black-is-zero pages are stored white-is-zero, every byte
            // complemented.
            invertRows = true;
            q->Photometric = PHOTOMETRIC_MINISWHITE;
        }
        int samples = q->BitsPerSample > 0 ? q->BitsPerPixel / q->BitsPerSample : 1;
        // Such a page is stored as grey levels, so the direction of its palette decides about the
        // inversion.
        if (encodeType == ZORIMG_ENCODETYPE_TIFF_JPEG && q->Photometric == PHOTOMETRIC_PALETTE &&
            samples * q->BitsPerSample != 24)
            invertRows = jpegIndicesInverted(page.get());
        setProperties(pageHandle, q->Width, q->Height, samples, q->BitsPerSample, static_cast<float>(q->XResolution),
                      static_cast<float>(q->YResolution), q->Photometric, q->FillOrder, page->getRed(),
                      page->getGreen(), page->getBlue(), encodeType);
        rowNumber = 0;
        // The length writeLine brings shorter rows up to.
        pageRowBytes = zorImgDIBUtils::getScanlineSize(q->Width, q->BitsPerPixel);
        g4Coder.reset();
        // The own coder takes over only for plain Group 4 pages with the highest bit first and a
        // real size; libtiff codes the rest. pageHandle stays open even so, because writeLine
        // refuses rows without it.
        if (encodeType == ZORIMG_ENCODETYPE_TIFF_G4 && q->FillOrder != 2 && q->BitsPerPixel == 1 &&
            q->BitsPerSample == 1 && q->Width >= 1 && q->Height >= 1)
            g4Coder.reset(new zorImgG4Coder(static_cast<uint32_t>(q->Width)));
        // Both ways advance rowNumber, which then tells how many rows the source really delivered.
        if (isCCITTType(encodeType) && decoder->getInfo()->BitsPerPixel == 8)
            ditherAndEncode(decoder);
        else
            writeRows(decoder, q->Width, q->Height, q->BitsPerPixel, sourcePhotometric);
        // Rows the source did not have are white.
        if (rowNumber < q->Height) {
            // The fill is given as the source would have it, since writeLine applies the
            // inversion: for a black-is-zero page 0xFF turns into 0x00, which is white in the
            // stored white-is-zero form.
            std::vector<unsigned char> white(static_cast<size_t>(pageRowBytes > 0 ? pageRowBytes : 1),
                                             invertRows ? 0xFF : 0x00);
            if (sourcePhotometric == PHOTOMETRIC_RGB)
                std::fill(white.begin(), white.end(), 0xFF);
            while (rowNumber < q->Height) {
                // A fresh copy for each row, because writeLine may complement the buffer it gets
                // in place.
                std::vector<unsigned char> row(white);
                writeLine(row.data(), row.size());
            }
        }
        if (g4Coder) {
            // A reference into the coder, so the strip must be handed to the page before the coder
            // is reset.
            const std::vector<unsigned char>& coded = g4Coder->finish();
            page->addStripData(coded.data(), static_cast<unsigned long>(coded.size()));
            g4Coder.reset();
            TIFFClose(pageHandle);
            pageHandle = nullptr;
            // This strip never passed through the memory file, so the steps below that read one
            // back are skipped.
            addPage(page.release());
            return;
        }
        // Writing the directory makes libtiff finish the strip and record its size. It also moves
        // on to a new directory, so the first one has to be selected again before its strip can be
        // read.
        int rc = TIFFWriteDirectory(pageHandle);
        checkTIFFCall("encode()->TIFFWriteDirectory()", rc);
        rc = TIFFFlush(pageHandle);
        checkTIFFCall("encode()->TIFFFlush()", rc);
        rc = TIFFSetDirectory(pageHandle, 0);
        checkTIFFCall("encode()->TIFFSetDirectory()", rc);
        // The library keeps the coding tables apart from the strip, so they are carried over with
        // the page for addPage to write.
        if (encodeType == ZORIMG_ENCODETYPE_TIFF_JPEG) {
            uint32_t tablesLength = 0;
            void* tables = nullptr;
            rc = TIFFGetField(pageHandle, TIFFTAG_JPEGTABLES, &tablesLength, &tables);
            zorImgErrorHandler::assertLibTIFFCall("zorImgTIFFEncode", "Encode()->TIFFGetField(TIFFTAG_JPEGTABLES) ", rc);
            zorImgErrorHandler::setLibTIFFHandlers();
            if ((tablesLength != 0 && tables == nullptr) || (tables != nullptr && rc != 1))
                failTIFFEncoder(MSG_TIFF_LIBRARY, "Error while getting TIFFTAG_JPEGTABLES from the tiff output handle");
            if (tables != nullptr && tablesLength != 0)
                page->setJPEGTableData(tables, tablesLength);
        }
        tmsize_t size = TIFFRawStripSize(pageHandle, 0);
        checkTIFFCall("encode()->TIFFRawStripSize()", static_cast<int>(size));
        if (size <= 0)
            failTIFFEncoder(MSG_TIFF_LIBRARY, "Error while reading the encoded strip of the page");
        strip.reset(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
        if (!strip) {
            if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
                log->logDebug("%s: Memory allocation failure", "zorImgTIFFEncoder::encode()");
            failTIFFEncoder(MSG_NO_MEMORY);
        }
        // Reads the coded bytes without decoding them.
        tmsize_t got = TIFFReadRawStrip(pageHandle, 0, strip.get(), size);
        checkTIFFCall("encode()->TIFFReadRawStrip()", static_cast<int>(got));
        // Closed and cleared before the size is tested, so the catch block does not close it a
        // second time.
        TIFFClose(pageHandle);
        pageHandle = nullptr;
        if (got != size)
            failTIFFEncoder(MSG_STRIP_EXTRACT, 1);
        page->addStripData(strip.get(), static_cast<unsigned long>(size));
        // The page is given away here; addPage frees it even when it fails.
        addPage(page.release());
    } catch (...) {
        // A failed page drops only itself: the pages kept before stay.
        g4Coder.reset();
        // Still set only if the failure came before the page's strip was taken out of it.
        if (pageHandle != nullptr)
            TIFFClose(pageHandle);
        pageHandle = nullptr;
        throw;
    }
}

bool zorImgTIFFEncoder::jpegIndicesInverted(const zorImgTIFF* page) const
{
    // JPEG keeps no colour map: the indices are stored as grey levels, so
    // they are complemented when the declared photometric reads them the
    // other way round (a grey page declared white-is-zero would be a
    // negative).
    const int photometric = jpegPalettePhotometric(parameters);
    // A photometric other than the two grey ones has no direction to compare, so the indices stay
    // as they are.
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK)
        return false;
    // True when the two disagree: a palette from dark to light declared white-is-zero is
    // complemented, while one from light to dark under the same declaration is not.
    return (photometric == PHOTOMETRIC_MINISWHITE) != paletteWhiteIsZero(page);
}

void zorImgTIFFEncoder::writeRows(zorImgDecoder* decoder, int width, int height, int bitsPerPixel, int photometric)
{
    int lineSize = decoder->getScanLineSize();
    if (lineSize < 0)
        failTIFFEncoder(MSG_DECODE_ROW, decoder->getName() != nullptr ? decoder->getName() : "", 0);
    // Rows are read whole and cut or padded with white to the width the
    // page declares (Output Width).
    size_t declared = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(width, bitsPerPixel));
    // The decoder writes lineSize bytes whatever the declared width, so the buffer holds the
    // larger of the two. With lineSize 300 and 360 declared, 60 bytes are padding; the other way
    // round, the last 60 bytes are left out.
    size_t room = declared > static_cast<size_t>(lineSize) ? declared : static_cast<size_t>(lineSize);
    // White as the source's photometric has it, because the padding is put in before the inversion
    // and goes through it with the pixels.
    unsigned char white = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_RGB ||
                                  photometric == PHOTOMETRIC_YCBCR
                              ? 0xFF
                              : 0x00;
    std::vector<unsigned char> row(room > 0 ? room : 1);
    while (rowNumber < height) {
        // Clears the previous row, so that a decoder filling only part of the buffer leaves no old
        // pixels behind.
        std::memset(row.data(), 0, row.size());
        int rc = decoder->readNextLine(row.data());
        // The source ended early; encode fills the remaining rows with white.
        if (rc == 0)
            break;
        if (rc < 0)
            failTIFFEncoder(MSG_DECODE_ROW, decoder->getName() != nullptr ? decoder->getName() : "", rowNumber);
        if (declared > static_cast<size_t>(lineSize))
            std::memset(row.data() + lineSize, white, declared - static_cast<size_t>(lineSize));
        // Only the declared bytes are complemented, as the rest is not written.
        if (invertRows)
            zorImgUtils::inverseBytes(row.data(), static_cast<unsigned long>(declared));
        int written = writeRow(row.data(), "encode()->TIFFWriteScanline()");
        if (written < 0)
            failTIFFEncoder(MSG_TIFF_LIBRARY, "Error while writing a row of the page");
        ++rowNumber;
    }
}

// Takes rows from outside the decoder loop: the white rows encode adds, and those of a converter
// that was given this encoder. It is usable only while encode holds a page open.
int zorImgTIFFEncoder::writeLine(unsigned char* line, unsigned long length)
{
    if (pageHandle == nullptr)
        failTIFFEncoder(MSG_NO_TIFF_HANDLE);
    // Reported by the return value alone; the row is not counted.
    if (line == nullptr)
        return -1;
    // The library takes the page's whole row: a shorter row is copied and
    // padded first.
    std::vector<unsigned char> copy;
    unsigned char* row = line;
    if (pageRowBytes > 0 && length < static_cast<unsigned long>(pageRowBytes)) {
        copy.assign(line, line + length);
        copy.resize(static_cast<size_t>(pageRowBytes), 0);
        row = copy.data();
        length = static_cast<unsigned long>(pageRowBytes);
    }
    // Works in place: unless the row was copied above, the caller's buffer is changed.
    if (invertRows)
        zorImgUtils::inverseBytes(row, length);
    int rc = writeRow(row, "writeLine()->TIFFWriteScanline()");
    ++rowNumber;
    return rc;
}

// The one place where a row reaches a coder, whichever is in use. The row must already be inverted
// and hold the page's full width.
int zorImgTIFFEncoder::writeRow(unsigned char* row, const char* call)
{
    if (g4Coder) {
        g4Coder->addRow(row);
        // addRow has no result of its own, so this is libtiff's value for success.
        return 1;
    }
    // Rows arrive in ascending order, which compressed strips need since they cannot be entered in
    // the middle. The last argument, the sample, has no meaning for interleaved samples.
    int rc = TIFFWriteScanline(pageHandle, row, static_cast<uint32_t>(rowNumber), 0);
    checkTIFFCall(call, rc);
    return rc;
}

void zorImgTIFFEncoder::ditherAndEncode(zorImgDecoder* decoder)
{
    // Parameter 24 left at 0 dithers with the default method.
    zorImg1BPPConverter converter;
    converter.initialize(parameters);
    // This encoder is passed as the target, so the page handle, invertRows and the row count must
    // be set up before, as encode does.
    int rc = converter.convert(decoder, this, parameters);
    converter.finalize();
    // Tested after the converter has been finalized, so it is wound up on a failed conversion too.
    if (rc < 0)
        failTIFFEncoder(MSG_DECODE_ROW, decoder->getName() != nullptr ? decoder->getName() : "", rowNumber);
}

// Adds a strip coded elsewhere without looking into it. Its coding must match encodeType, because
// addPage derives the compression tag from that and not from the record. Empty input is ignored
// without an error.
void zorImgTIFFEncoder::addEncodedPageData(_zorImgInfo* record, unsigned char* data, unsigned int length)
{
    zorImgLogger::traceCall(TIFF_ENCODER_NAME, "addEncodedPageData");
    if (record == nullptr || data == nullptr || length == 0)
        return;
    std::unique_ptr<zorImgTIFF> page(createNewTIFF(record, nullptr, 0));
    if (!page)
        throw "Unable to allocate new TIFF page with encoded data";
    page->addStripData(data, length);
    addPage(page.release());
}

// ---------------------------------------------------------------------------
// Tags
// ---------------------------------------------------------------------------

void zorImgTIFFEncoder::setDocProperties(TIFF* tif)
{
    // libtiff refuses tags it has no description for, so the private ones are made known first.
    // The four are merged together, so looking up one of them answers for all.
    if (TIFFFindField(tif, 667, TIFF_ANY) == nullptr) {
        int rc = TIFFMergeFieldInfo(tif, DOC_FIELDS, sizeof DOC_FIELDS / sizeof DOC_FIELDS[0]);
        checkTIFFCall("setDocProperties()->TIFFMergeFieldInfo()", rc);
    }
    auto text = [this](ZORIMG_PARAM id, const char* fallback) -> const char* {
        if (parameters == nullptr)
            return fallback;
        const char* value = parameters[id].StringValue;
        // An empty parameter falls back to the library-wide value.
        return value[0] != 0 ? value : fallback;
    };
    // Here an empty parameter counts as the answer: put then leaves the tag out, and the fallback
    // serves only when there are no parameters at all.
    auto textOnly = [this](ZORIMG_PARAM id, const char* fallback) -> const char* {
        return parameters != nullptr ? parameters[id].StringValue : fallback;
    };
    char cell[1024];
    auto put = [&](uint32_t tag, const char* value) {
        if (value == nullptr || value[0] == 0)
            return;
        int rc = TIFFSetField(tif, tag, value);
        checkTIFFCall("setDocProperties()->TIFFSetField()", rc);
    };
    auto labelled = [&](uint32_t tag, const char* label, const char* value) {
        if (value == nullptr || value[0] == 0)
            return;
        char textValue[2100];
        // The value carries its own label, so the title "Report" is stored as "Title=Report".
        std::snprintf(textValue, sizeof textValue, "%s=%s", label, value);
        put(tag, textValue);
    };
    // Parameter cells hold at most 1,023 characters and a zero byte.
    auto bounded = [&cell](const char* value) -> const char* {
        if (value == nullptr)
            return nullptr;
        // Longer text is cut. All calls share one cell, so a result has to be used before the next
        // call; libtiff copies the string when the tag is set.
        std::snprintf(cell, sizeof cell, "%s", value);
        return cell;
    };
    const char* producer = text(ZORIMG_PARAM_PRODUCER, zorImgProcessor::getProducer());
    std::string producerText = producer != nullptr ? producer : "";
    put(TIFFTAG_SOFTWARE, bounded(producer));
    put(TIFFTAG_ARTIST, bounded(text(ZORIMG_PARAM_CREATOR, zorImgProcessor::getCreator())));
    labelled(667, "Keywords", textOnly(ZORIMG_PARAM_KEYWORDS, zorImgProcessor::getKeywords()));
    labelled(668, "Subject", textOnly(ZORIMG_PARAM_SUBJECT, zorImgProcessor::getSubject()));
    labelled(669, "Title", textOnly(ZORIMG_PARAM_TITLE, zorImgProcessor::getTitle()));
    labelled(670, "Author", textOnly(ZORIMG_PARAM_AUTHOR, zorImgProcessor::getAuthor()));
    if (!producerText.empty() && strcasecmp(producerText.c_str(), "devtest") != 0) {
        // TIFF's DateTime is "YYYY:MM:DD HH:MM:SS".
        char stamp[32] = {0};
        time_t now = std::time(nullptr);
        struct tm local;
        // If the time cannot be converted, the stamp stays empty and put skips the tag.
        if (localtime_r(&now, &local) != nullptr)
            std::strftime(stamp, sizeof stamp, "%Y:%m:%d %H:%M:%S", &local);
        put(TIFFTAG_DATETIME, stamp);
        if (parameters != nullptr)
            put(TIFFTAG_COPYRIGHT, parameters[ZORIMG_PARAM_COPYRIGHT].StringValue);
    }
}

// Sets a page's tags on either handle. Rows per strip equals the height, which makes the page one
// strip, as encode and addPage rely on. The compression comes late, but before the options of its
// codec: libtiff accepts tags such as the Group 3 options or the JPEG quality only once the codec
// is chosen.
void zorImgTIFFEncoder::setProperties(TIFF* tif, int width, int height, int samplesPerPixel, int bitsPerSample,
                                      float xResolution, float yResolution, int photometric, int fillOrder,
                                      unsigned short* red, unsigned short* green, unsigned short* blue,
                                      ZORIMG_ENCODETYPE type)
{
    // The number in each text tells which tag failed.
    auto set = [](const char* text, int rc) { checkTIFFCall(text, rc); };
    set(" setProperties()->TIFFSetField():(1)", TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)));
    set(" setProperties()->TIFFSetField():(2)", TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)));
    set(" setProperties()->TIFFSetField():(3)", TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT));
    set(" setProperties()->TIFFSetField():(4)", TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel));
    set(" setProperties()->TIFFSetField():(5)", TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample));
    set(" setProperties()->TIFFSetField():(6)", TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH));
    set(" setProperties()->TIFFSetField():(7)", TIFFSetField(tif, TIFFTAG_XRESOLUTION, xResolution));
    // The page's own YResolution: fax pages of 204 x 98 keep their aspect.
    set(" setProperties()->TIFFSetField():(8)",
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, yResolution > 0 ? yResolution : xResolution));
    set(" setProperties()->TIFFSetField():(9)", TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG));
    set(" setProperties()->TIFFSetField():(10)", TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric));
    set(" setProperties()->TIFFSetField():(11)", TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder == 2 ? 2 : 1));
    set(" setProperties()->TIFFSetField():(12)", TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height)));
    // libtiff reads 1 << bitsPerSample entries from each array, so the depth must have been set
    // before and the arrays must be that long. JPEG pages keep no map.
    if ((bitsPerSample == 4 || bitsPerSample == 8) && red != nullptr && green != nullptr && blue != nullptr &&
        type != ZORIMG_ENCODETYPE_TIFF_JPEG)
        set(" setProperties()->TIFFSetField():(13)", TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue));
    switch (static_cast<int>(type)) {
    case ZORIMG_ENCODETYPE_TIFF_UNCOMPRESSED:
        set(" setProperties()->TIFFSetField():(14)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE));
        break;
    case 1: set(" setProperties()->TIFFSetField():(15)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE)); break;
    case ZORIMG_ENCODETYPE_TIFF_G3_1D:
        set(" setProperties()->TIFFSetField():(16)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3));
        break;
    case ZORIMG_ENCODETYPE_TIFF_G3_2D:
        set(" setProperties()->TIFFSetField():(17)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3));
        set(" setProperties()->TIFFSetField():(17)", TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING));
        break;
    case ZORIMG_ENCODETYPE_TIFF_JPEG:
        // Replaces the photometric set above: JPEG cannot store palette indices as such, so they
        // are declared as grey levels, matching the inversion chosen in encode.
        if (samplesPerPixel * bitsPerSample == 24)
            set(" setProperties()->TIFFSetField():(18)", TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB));
        else if (photometric == PHOTOMETRIC_PALETTE)
            set(" setProperties()->TIFFSetField():(19)",
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, jpegPalettePhotometric(parameters)));
        set(" setProperties()->TIFFSetField():(20)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG));
        set(" setProperties()->TIFFSetField():(21)",
            TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, JPEGTABLESMODE_QUANT | JPEGTABLESMODE_HUFF));
        // The rows are RGB and are stored that way: raw mode keeps libtiff from converting
        // colours.
        if (samplesPerPixel == 3) {
            set(" setProperties()->TIFFSetField():(22)", TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB));
            set(" setProperties()->TIFFSetField():(22)", TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RAW));
        }
        set(" setProperties()->TIFFSetField():(23)",
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY,
                         parameters != nullptr && parameters[ZORIMG_PARAM_JPEG_QUALITY].IntValue > 0
                             ? parameters[ZORIMG_PARAM_JPEG_QUALITY].IntValue
                             : 75));
        break;
    case ZORIMG_ENCODETYPE_TIFF_LZW:
        set(" setProperties()->TIFFSetField():(24)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW));
        break;
    case ZORIMG_ENCODETYPE_TIFF_PACKBITS:
        set(" setProperties()->TIFFSetField():(25)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS));
        break;
    // Every type not named above, Group 4 among them, is declared as Group 4. The strips of
    // zorImgG4Coder depend on this.
    default:
        set(" setProperties()->TIFFSetField():(26)", TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4));
        break;
    }
}

// ---------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------

void zorImgTIFFEncoder::finalize()
{
    zorImgLogger::traceCall(TIFF_ENCODER_NAME, "finalize");
    // Nothing to do if the encoder was never started or has no place to write to.
    if (!started || outputStream == nullptr)
        return;
    zorImgTIFFHandlerScope scope;
    // Opens the output if no page has done so, for instance after initialize alone.
    openOutput();
    TIFFClose(output);
    // Cleared before the check, which may throw; cleanup would otherwise close the handle again.
    output = nullptr;
    checkTIFFCall("finalize()->TIFFClose()", 0);
    // Only after TIFFClose, which may still write through the stream.
    outputStream->close();
}
