/*
 * Joins the separately stored colour planes of an IOCA image (cyan, magenta, yellow, black or red,
 * green, blue) into one picture and encodes it to a stream. The caller hands over the planes with
 * setSource, then calls convert, which has createPlaneDecoders build a decoder per plane and
 * passes a description of the result to joinRows. There one row is read from each decoder, merged
 * by the subclass's convertRow and given to the encoder. Both handlers share the plane pointers,
 * decoders and ownership flag of the base class, which cleanup releases when the conversion ends
 * or fails.
 */
#include "zorImgIOCABandHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zorIOCAInternal.h"
#include "zorImgDIBDecoder.h"
#include "zorImgAFPIOCAEncoder.h"
#include "zorImgDIBEncoder.h"
#include "zorImgDIBUtils.h"
#include "zorImgDecoder.h"
#include "zorImgException.h"
#include "zorImgFlateEncoder.h"
#include "zorImgIOStream.h"
#include "zorImgJPEGDecoder.h"
#include "zorImgJPEGEncoder.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgRawDataDecoder.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"

namespace {

// The exception is thrown as a pointer, so a handler has to catch zorImgException* or use catch
// (...); a catch by reference would not match. The recorded file and line are the ones of this
// helper, so the id and its arguments are what tell the failing steps apart.
template <class... Args> [[noreturn]] void raise(int id, Args... args)
{
    throw new zorImgException(__FILE__, __LINE__, id, zorImgException::ZORIMG_SEVERITY_ERROR, true, args...);
}

// The fallback applies only when there is no parameter array. With an array the stored value is
// used as it is, even a 0.
int intParameter(const zorImgParamValue* params, ZORIMG_PARAM id, int fallback)
{
    return params != nullptr ? params[id].IntValue : fallback;
}

const char* const CMYK_LETTERS[4] = {"c", "m", "y", "k"};
const char* const CMYK_NAMES[4] = {"Cyan", "Magenta", "Yellow", "Black"};
// The unused fourth entry keeps these tables the same shape as the CMYK ones, and loops stop at
// planeCount, which is 3 for RGB.
const char* const RGB_LETTERS[4] = {"r", "g", "b", nullptr};
const char* const RGB_NAMES[4] = {"Red", "Green", "Blue", nullptr};

// Puts a parameter back when the step that changed it ends, also by an
// exception.
class zorParameterRestore {
public:
    // The old value is saved in the initializer list, before the body overwrites the cell. The
    // array must outlive this object, because the destructor writes to it.
    zorParameterRestore(zorImgParamValue* params, ZORIMG_PARAM id, int value)
        : cell(&params[id]), saved(params[id].IntValue)
    {
        cell->IntValue = value;
    }
    ~zorParameterRestore() { cell->IntValue = saved; }
    // A copy would write the saved value back a second time, perhaps after a later step had
    // changed the cell again.
    zorParameterRestore(const zorParameterRestore&) = delete;
    zorParameterRestore& operator=(const zorParameterRestore&) = delete;

private:
    zorImgParamValue* cell;
    int saved;
};

} // namespace

// The stream is only borrowed. All four plane slots start out null, also for a handler of three
// planes, so cleanup can walk all four whatever planeCount is.
zorImgIOCABandHandler::zorImgIOCABandHandler(zorImgIOStream* stream, int planes)
    : outputStream(stream), imageInfo(nullptr), planeCount(planes), planeData{}, planeLength{}, planeDecoder{},
      ownsPlanes(false), planeLetters(nullptr), planeNames(nullptr)
{
}

// A parameter array decides alone, so an array that leaves the option off wins over a global
// setting that turns it on. Only without an array is the global value asked.
bool zorImgIOCABandHandler::ignoresErrors(const zorImgParamValue* params)
{
    if (params != nullptr)
        return params[ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR].ByteValue == 1;
    return zorImgProcessor::getGlobalParameterAsByte(ZORIMG_PARAM_IGNORE_DECOMPRESSION_ERROR) == 1;
}

// Dumping needs a logger at exactly level 3 and a temp path; any other level leaves it off.
bool zorImgIOCABandHandler::isDumping()
{
    zorImgLogger* log = zorImgLogger::getLibraryLogger();
    return log != nullptr && log->getLogLevel() == 3 && zorImgProcessor::getTempPath() != nullptr;
}

// Dumps are a side product: with dumping off, no data or no path this returns quietly, so callers
// need no test of their own.
void zorImgIOCABandHandler::writeDebugFile(const char* name, const unsigned char* data, unsigned long length)
{
    if (!isDumping() || data == nullptr)
        return;
    // In this run's own debug folder, never under a guessable name in a
    // shared one.
    std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath(name));
    if (path)
        zorImgUtils::writeFile(path.get(), data, length);
}

void zorImgIOCABandHandler::writeDebugFile(const char* name, const _zorImgDIB* dib)
{
    if (!isDumping() || dib == nullptr)
        return;
    std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath(name));
    if (path)
        zorImgDIBUtils::writeDIB(path.get(), dib);
}

// Each name is the plane's letter followed by the suffix, so ".tif" gives c.tif, m.tif, y.tif and
// k.tif. It writes what planeData holds at the moment of the call, so it has to run after the
// planes were replaced if the new ones are wanted.
void zorImgIOCABandHandler::dumpPlanes(const char* suffix) const
{
    if (!isDumping() || planeLetters == nullptr)
        return;
    for (int i = 0; i < planeCount; ++i)
        writeDebugFile((std::string(planeLetters[i]) + suffix).c_str(), planeData[i], planeLength[i]);
}

zorImgIOCABandHandler::~zorImgIOCABandHandler()
{
    imageInfo = nullptr;
    cleanup();
}

// Can run repeatedly: released slots are set to null, so the call at the end of convert and the
// one in the destructor do not free anything twice. Planes of the caller stay in their slots and
// are not deleted. Planes the handler made are gone afterwards, so another convert then needs a
// new setSource.
void zorImgIOCABandHandler::cleanup()
{
    // The decoders first: they read the planes and bitmaps in place.
    for (int i = 0; i < 4; ++i) {
        delete planeDecoder[i];
        planeDecoder[i] = nullptr;
    }
    for (_zorImgDIB* bitmap : mmrBitmaps)
        delete bitmap;
    mmrBitmaps.clear();
    for (int i = 0; i < 4; ++i) {
        if (ownsPlanes) {
            delete[] planeData[i];
            planeData[i] = nullptr;
            planeLength[i] = 0;
        }
    }
    // Cleared so that planes set by a later setSource count as the caller's again.
    ownsPlanes = false;
}

// Decodes a whole IBM MMR plane at once into a 1-bit bitmap and returns a decoder that reads rows
// from that bitmap. The bitmap stays in mmrBitmaps, because the decoder does not own the memory it
// reads; cleanup deletes the decoder first and the bitmap after it.
zorImgDecoder* zorImgIOCABandHandler::createDecoderForMMR(const char* planeName, unsigned char* data,
                                                         unsigned long length, zorImgParamValue* params)
{
    if (imageInfo == nullptr)
        return nullptr;
    if (imageInfo->Width <= 0 || imageInfo->Height <= 0 || data == nullptr)
        raise(51, "CMYK");
    tagBITMAPINFOHEADER* header = nullptr;
    zorImgDIBUtils::createDIBHeader(static_cast<unsigned long>(imageInfo->Width),
                                    static_cast<unsigned long>(imageInfo->Height), 1, imageInfo->XResolution,
                                    imageInfo->YResolution, &header);
    std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
    if (header == nullptr)
        return nullptr;
    bool ignoreErrors = ignoresErrors(params);
    std::unique_ptr<_zorImgDIB> bitmap(zorImgDIBUtils::createDIB(header, 2, nullptr, 0));
    uint64_t written = 0;
    int64_t rows = 0;
    int rc = decodeIBMMMR(data, length, "IBMMMR", static_cast<uint32_t>(imageInfo->Width),
                          static_cast<uint32_t>(imageInfo->Height), imageInfo->FillOrder, bitmap->Bits, &written,
                          ignoreErrors, &rows);
    // With errors ignored, a plane of 1000 rows that failed after 400 goes on as a bitmap of 400
    // rows. A failure with no row decoded, or with errors not ignored, ends in message 51.
    if (rc != 1) {
        // A plane is used as far as it was decoded only when the caller
        // accepts partial images and there is something to show.
        if (!ignoreErrors || rows <= 0 || rows >= imageInfo->Height)
            raise(51, "CMYK");
        // The height is cut before the dump and the length below are taken, so both work with the
        // shortened header.
        bitmap->Header->biHeight = static_cast<int32_t>(rows);
        // Width is rounded up to whole bytes and multiplied by the rows kept: 1728 pixels and 400
        // rows give 216 * 400 = 86400. The 64-bit cast comes first so that the product is not
        // formed in 32 bits.
        bitmap->Header->biSizeImage =
            static_cast<uint32_t>((static_cast<int64_t>(bitmap->Header->biWidth) + 7) / 8 * rows);
    }
    writeDebugFile((std::string(planeName != nullptr ? planeName : "plane") + ".dib").c_str(), bitmap.get());
    unsigned long blockLength = zorImgDIBUtils::getDIBDataLength(bitmap.get());
    // Entered in the list while the unique_ptr still owns it: if push_back throws, the bitmap is
    // freed here, and after release the list is its only owner.
    mmrBitmaps.push_back(bitmap.get());
    _zorImgDIB* kept = bitmap.release();
    return new zorImgDIBDecoder(kept->Buffer, blockLength);
}

// Builds a one-strip-style file in memory: a TIFF header made from the image description, followed
// directly by the plane's compressed bytes. The result is a new[] buffer that the caller must
// delete; without a description it stays null with length 0.
void zorImgIOCABandHandler::prefixTIFFHeader(int xResolution, int yResolution, unsigned char* data,
                                             unsigned long length, unsigned char** result,
                                             unsigned long* resultLength)
{
    *result = nullptr;
    *resultLength = 0;
    if (imageInfo == nullptr)
        return;
    // These are the values of the TIFF Compression tag: 5 for LZW, 4 for Group 4 fax.
    // createPlaneDecoders calls this for those two kinds only, so the 0 is not reached from there.
    int compression = imageInfo->Compression == ZORIMG_COMPRESSION_LZW  ? 5
                      : imageInfo->Compression == ZORIMG_COMPRESSION_G4 ? 4
                                                                         : 0;
    unsigned char* header = nullptr;
    unsigned long headerLength = 0;
    zorImg_getTIFFHeader(imageInfo->Width, imageInfo->Height, imageInfo->BitsPerSample, compression,
                         imageInfo->Photometric, imageInfo->FillOrder, 1, static_cast<unsigned long>(xResolution),
                         static_cast<unsigned long>(yResolution), length, &header, &headerLength, nullptr);
    std::unique_ptr<unsigned char[]> owned(header);
    *resultLength = headerLength + length;
    *result = new unsigned char[*resultLength];
    if (headerLength > 0)
        std::memcpy(*result, header, headerLength);
    if (length > 0)
        std::memcpy(*result + headerLength, data, length);
}

// Fills planeDecoder with one decoder per plane, chosen by the compression of the image. False
// means that no decoder fits, which the convert methods turn into an unsupported-compression
// message. planeBits matters only for uncompressed planes, which carry no header to state their
// depth.
bool zorImgIOCABandHandler::createPlaneDecoders(zorImgParamValue* params, int planeBits)
{
    if (imageInfo == nullptr)
        return false;
    // A resolution given by the caller replaces the image's own, but only in the TIFF headers made
    // below; the other cases do not use these two values.
    int xResolution = intParameter(params, ZORIMG_PARAM_X_RESOLUTION, imageInfo->XResolution);
    int yResolution = intParameter(params, ZORIMG_PARAM_Y_RESOLUTION, imageInfo->YResolution);
    switch (imageInfo->Compression) {
    case ZORIMG_COMPRESSION_LZW:
    case ZORIMG_COMPRESSION_G4: {
        // The planes become synthetic TIFF files of the handler's own.
        std::unique_ptr<unsigned char[]> made[4];
        unsigned long madeLength[4] = {};
        // The new files are collected apart from planeData. If building one of them throws, the
        // slots still hold the caller's planes, ownsPlanes is still false and the finished files
        // are freed by their unique_ptr.
        for (int i = 0; i < planeCount; ++i) {
            unsigned char* joined = nullptr;
            prefixTIFFHeader(xResolution, yResolution, planeData[i], planeLength[i], &joined, &madeLength[i]);
            made[i].reset(joined);
        }
        for (int i = 0; i < planeCount; ++i) {
            planeData[i] = made[i].release();
            planeLength[i] = madeLength[i];
        }
        // Set as soon as all slots hold the handler's own buffers and before any decoder is made,
        // so that a throwing constructor still leaves cleanup able to free them.
        ownsPlanes = true;
        dumpPlanes(".tif");
        for (int i = 0; i < planeCount; ++i)
            planeDecoder[i] = new zorImgTIFFDecoder(planeData[i], planeLength[i]);
        return true;
    }
    case ZORIMG_COMPRESSION_JPEG:
        dumpPlanes(".jpeg");
        for (int i = 0; i < planeCount; ++i)
            planeDecoder[i] = new zorImgJPEGDecoder(planeData[i], planeLength[i]);
        return true;
    case ZORIMG_COMPRESSION_IBM_MMR:
        // The parameters go along because they decide whether a partly decoded plane is accepted.
        for (int i = 0; i < planeCount; ++i)
            planeDecoder[i] = createDecoderForMMR(planeNames != nullptr ? planeNames[i] : "plane", planeData[i],
                                                  planeLength[i], params);
        return true;
    case ZORIMG_COMPRESSION_UNCOMPRESSED: {
        _zorImgInfo plane;
        plane.Width = imageInfo->Width;
        plane.Height = imageInfo->Height;
        plane.Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
        plane.BitsPerPixel = planeBits;
        plane.BitsPerSample = planeBits;
        plane.SamplesPerPixel = 1;
        plane.BandCount = 1;
        plane.XResolution = imageInfo->XResolution;
        plane.YResolution = imageInfo->YResolution;
        plane.Photometric = planeBits == 1 ? 0 : 1;
        plane.FillOrder = 1;
        for (int i = 0; i < planeCount; ++i) {
            zorImgRawDataDecoder* raw = new zorImgRawDataDecoder(planeData[i], planeLength[i]);
            // Stored in its slot before setImgInfo runs, so cleanup finds and deletes the decoder
            // should that call throw.
            planeDecoder[i] = raw;
            raw->setImgInfo(&plane);
        }
        return true;
    }
    default: return false;
    }
}

// Fills in what every output has in common: the size from a decoded plane, the resolution from the
// image description. It describes one sample per pixel; the convert methods set the bit depths and
// raise the sample count for colour output.
void zorImgIOCABandHandler::describeOutput(const _zorImgInfo* plane, _zorImgInfo* output) const
{
    output->Width = plane->Width;
    output->Height = plane->Height;
    output->XResolution = imageInfo->XResolution;
    output->YResolution = imageInfo->YResolution;
    output->Compression = ZORIMG_COMPRESSION_UNCOMPRESSED;
    output->SamplesPerPixel = 1;
    output->BandCount = 1;
}

// Moves every plane on by one row. A decoder that has no more rows (0) and one that fails (-1)
// both give false. Planes before the failing one have already advanced, so the call cannot be
// repeated to recover the row.
bool zorImgIOCABandHandler::readPlaneRows(unsigned char** rows)
{
    for (int i = 0; i < planeCount; ++i)
        if (planeDecoder[i]->readNextLine(rows[i]) != 1)
            return false;
    return true;
}

// Runs the conversion proper: sets up the encoder, then reads, merges and writes row by row, so
// only the current row of each plane is buffered here. The table is used by the bitmap output
// alone. An exception on the way destroys the encoder without finalizing it and leaves the plane
// decoders to the cleanup in convert.
void zorImgIOCABandHandler::joinRows(ZORIMG_ENCODETYPE encodeType, zorImgParamValue* params, _zorImgInfo* output,
                                     const _zorRGBQuad* table, int tableSize, unsigned long rowBytes,
                                     const char* kind)
{
    std::unique_ptr<zorImgEncoder> encoder;
    switch (encodeType) {
    case ZORIMG_ENCODETYPE_JPEG:
        encoder.reset(new zorImgJPEGEncoder(outputStream));
        encoder->initialize(params, output);
        break;
    case ZORIMG_ENCODETYPE_FLATE:
        encoder.reset(new zorImgFlateEncoder(outputStream));
        encoder->initialize(params, output);
        break;
    case ZORIMG_ENCODETYPE_IOCA:
    case ZORIMG_ENCODETYPE_IOCA_G3_MH:
    case ZORIMG_ENCODETYPE_IOCA_G3_MR:
    case ZORIMG_ENCODETYPE_IOCA_G4:
    case ZORIMG_ENCODETYPE_IOCA_JPEG: {
        // An IOCA image asked for is written as one, rows handed in line by
        // line; the type set first chooses its function set.
        zorImgAFPIOCAEncoder* ioca = new zorImgAFPIOCAEncoder(outputStream);
        encoder.reset(ioca);
        ioca->setEncodeType(encodeType);
        ioca->initialize(params, output, true);
        break;
    }
    default: {
        // The encoder takes the whole bitmap's room at once: a size the
        // planes declare is held to the bitmap cap before that.
        uint64_t rows = static_cast<uint64_t>(output->Height > 0 ? output->Height : 0);
        // For 1000 rows of 3000 bytes the check is made for 3000000 + 1024 + 40 = 3001064 bytes;
        // the 1064 are added whether or not there is a colour table. Widening rowBytes first keeps
        // the product from wrapping where unsigned long has 32 bits.
        zorImgDIBUtils::requireDIBSize(static_cast<uint64_t>(rowBytes) * rows + 4u * 256u + 40u, kind);
        zorImgDIBEncoder* dibEncoder = new zorImgDIBEncoder(outputStream);
        encoder.reset(dibEncoder);
        dibEncoder->initialize(params, output);
        // Header, then colour table, then rows: the output is written in this order, so both calls
        // must come before the first writeLine.
        dibEncoder->writeDIBHeader();
        if (table != nullptr && tableSize > 0)
            dibEncoder->writeColorTable(const_cast<_zorRGBQuad*>(table), tableSize);
        break;
    }
    }
    _zorImgInfo* planeInfo = planeDecoder[planeCount - 1]->getInfo();
    unsigned int width = static_cast<unsigned int>(planeInfo->Width > 0 ? planeInfo->Width : 0);
    // Each plane's row holds what its own decoder writes and what the join
    // reads: planes of one image may still disagree on their size.
    std::vector<std::vector<unsigned char>> rows;
    rows.reserve(static_cast<size_t>(planeCount));
    // These point into the buffers held by rows, so the buffers may be cleared during the loop but
    // not resized.
    unsigned char* rowPointers[4] = {};
    size_t lineSizes[4] = {};
    for (int i = 0; i < planeCount; ++i) {
        int lineSize = planeDecoder[i]->getScanLineSize();
        // A size of 0 or less would become a useless or huge buffer size in the cast below.
        if (lineSize <= 0)
            raise(51, kind);
        lineSizes[i] = static_cast<size_t>(lineSize);
        rows.emplace_back(std::max(lineSizes[i], static_cast<size_t>(planeRowBytes(width))) + 1, 0);
        rowPointers[i] = rows.back().data();
    }
    // The planes' rows as read, one raw file per plane in the debug folder.
    std::vector<std::unique_ptr<FILE, int (*)(FILE*)>> dumps;
    if (isDumping() && planeLetters != nullptr)
        for (int i = 0; i < planeCount; ++i) {
            std::unique_ptr<char[]> path(
                zorImgUtils::getDebugFilePath((std::string(planeLetters[i]) + ".raw").c_str()));
            // A file that cannot be opened still gets its null entry, which keeps dumps[i] matched
            // to plane i; the loop below skips it.
            dumps.emplace_back(path ? std::fopen(path.get(), "wb") : nullptr, [](FILE* f) {
                return f != nullptr ? std::fclose(f) : 0;
            });
        }
    std::vector<unsigned char> out(rowBytes + 1, 0);
    for (int row = 0; row < planeInfo->Height; ++row) {
        // The loop runs for the declared height, so a plane that ends early raises message 51
        // instead of leaving blank rows.
        if (!readPlaneRows(rowPointers))
            raise(51, kind);
        for (size_t i = 0; i < dumps.size(); ++i)
            if (dumps[i])
                std::fwrite(rowPointers[i], 1, lineSizes[i], dumps[i].get());
        std::memset(out.data(), 0, out.size());
        convertRow(width, rowPointers, out.data());
        encoder->writeLine(out.data(), rowBytes);
        // Where a decoder fills less than its buffer, the join then reads zeros and not pixels of
        // the row before.
        for (auto& r : rows)
            std::memset(r.data(), 0, r.size());
    }
    for (int i = 0; i < planeCount; ++i)
        planeDecoder[i]->finalize();
    // Completes the output, so it comes after the last row and is reached only when every row was
    // joined.
    encoder->finalize();
}

// ---------------------------------------------------------------------------
// CMYK
// ---------------------------------------------------------------------------

zorImgIOCACMYKHandler::zorImgIOCACMYKHandler(zorImgIOStream* stream)
    : zorImgIOCABandHandler(stream, 4), colorSpace(ZORIMG_COLORSPACE_GRAYSCALE)
{
    // The letters name the debug files, the full names the bitmaps of MMR planes; both follow the
    // plane order of setSource. The colour space set above is a start value that convert replaces
    // before any row is joined.
    planeLetters = CMYK_LETTERS;
    planeNames = CMYK_NAMES;
}

zorImgIOCACMYKHandler::~zorImgIOCACMYKHandler() = default;

// Stores pointers only: the description and the four buffers must stay valid until convert has
// returned. The slot order cyan, magenta, yellow, black is relied on by convertRow and by convert,
// which takes the output size from slot 3.
unsigned long zorImgIOCACMYKHandler::setSource(_zorImgInfo* info, unsigned char* cyan, unsigned long cyanLength,
                                               unsigned char* magenta, unsigned long magentaLength,
                                               unsigned char* yellow, unsigned long yellowLength,
                                               unsigned char* black, unsigned long blackLength)
{
    imageInfo = info;
    unsigned char* planes[4] = {cyan, magenta, yellow, black};
    unsigned long lengths[4] = {cyanLength, magentaLength, yellowLength, blackLength};
    for (int i = 0; i < 4; ++i) {
        planeData[i] = planes[i];
        planeLength[i] = lengths[i];
    }
    return blackLength;
}

// Checks come in a fixed order: a bad colour space raises message 29, a missing description
// returns without output, and an empty plane raises message 30. After that, decoders and replaced
// planes exist only inside the try block, and cleanup runs on both ways out of it.
void zorImgIOCACMYKHandler::convert(ZORIMG_ENCODETYPE encodeType, zorImgParamValue* params)
{
    int space = intParameter(params, ZORIMG_PARAM_COLOR_SPACE, ZORIMG_COLORSPACE_RGB);
    if (space < 0 || space > 3)
        raise(29, "CMYK", zorImgUtils::getColorSpaceName(space));
    if (imageInfo == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        if (planeData[i] == nullptr || planeLength[i] == 0)
            raise(30);
    // Four bits per pixel means one bit for each of the four planes; any other depth is handled as
    // 8 bits per plane.
    bool bilevel = imageInfo->BitsPerPixel == 4;
    try {
        if (!createPlaneDecoders(params, bilevel ? 1 : 8))
            raise(MSG_DECOMPRESSION_UNSUPPORTED, "IOCA CMYK", zorImgUtils::getCompressionName(imageInfo->Compression));
        // This depends on the quality value and not on encodeType, so bitmap or Flate output is
        // built from the recompressed planes too. A quality of 100, or no parameters, leaves the
        // planes as they are.
        if (!bilevel && params != nullptr && params[ZORIMG_PARAM_JPEG_QUALITY].IntValue <= 99)
            reduceQuality(params);
        colorSpace = static_cast<ZORIMG_COLORSPACE>(space);
        // Asked for only now, because reduceQuality deletes the decoders and puts new ones in
        // their slots.
        _zorImgInfo* black = planeDecoder[3]->getInfo();
        _zorImgInfo output;
        describeOutput(black, &output);
        unsigned long width = static_cast<unsigned long>(black->Width);
        unsigned long rowBytes;
        std::unique_ptr<_zorRGBQuad[]> table;
        int tableSize = 0;
        if (bilevel) {
            output.BitsPerPixel = 4;
            output.BitsPerSample = 4;
            rowBytes = static_cast<unsigned long>(zorImgDIBUtils::getByteAlignedWidth(black->Width, 4)) * 4 / 8;
            // The joined pixel is an index of 0 to 15, so the colour space shows only in the
            // choice of palette: RGB gets the colour table, every other space the grey one.
            table.reset(space == ZORIMG_COLORSPACE_RGB ? zorImgDIBUtils::getRGBColorTableFor4BPPCMYK()
                                                       : zorImgDIBUtils::getGSColorTableFor4BPPCMYK());
            tableSize = 16;
        } else if (space == ZORIMG_COLORSPACE_CMYK) {
            output.BitsPerPixel = 32;
            output.BitsPerSample = 8;
            output.SamplesPerPixel = 4;
            rowBytes = width * 4;
        } else if (space == ZORIMG_COLORSPACE_GRAYSCALE) {
            output.BitsPerPixel = 8;
            output.BitsPerSample = 8;
            rowBytes = width;
            // Luminance grows with the value: 0 black, 255 white.
            table.reset(zorImgDIBUtils::getGrayColorTable(256, true));
            tableSize = 256;
        } else {
            // Taken by each accepted space that is neither CMYK nor grayscale; convertLine makes
            // the same choice, and the two must agree or the row size no longer fits what is
            // written.
            output.BitsPerPixel = 24;
            output.BitsPerSample = 8;
            output.SamplesPerPixel = 3;
            rowBytes = width * 3;
        }
        joinRows(encodeType, params, &output, table.get(), tableSize, rowBytes, "CMYK");
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

// Recompresses each plane as a grey JPEG at the caller's quality and swaps the results in. It
// reads the decoders to their end, so it must run before joinRows takes any row, and the new
// decoders start again at the first one. With any decoder missing it changes nothing.
void zorImgIOCACMYKHandler::reduceQuality(zorImgParamValue* params)
{
    if (params == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        if (planeDecoder[i] == nullptr)
            return;
    // All four planes are compressed before the first is replaced, so a failure in the third
    // leaves the old decoders and planes in place for cleanup.
    std::unique_ptr<unsigned char[]> jpeg[4];
    unsigned long jpegLength[4] = {};
    {
        // Each plane is a grey picture of its own; never a palette.
        zorParameterRestore grey(params, ZORIMG_PARAM_COLOR_SPACE, ZORIMG_COLORSPACE_GRAYSCALE);
        // Both settings return to the caller's values at the end of this block, since the same
        // array later goes to the final encoder in joinRows.
        zorParameterRestore noPalette(params, ZORIMG_PARAM_DECODE_PALETTE_AS_RGB, 0);
        for (int i = 0; i < 4; ++i) {
            unsigned char* data = nullptr;
            convertToJPEG(planeDecoder[i], &data, &jpegLength[i], params);
            jpeg[i].reset(data);
        }
    }
    // The old decoders read the old planes in place: both go before the new
    // planes take their places.
    for (int i = 0; i < 4; ++i) {
        planeDecoder[i]->finalize();
        delete planeDecoder[i];
        planeDecoder[i] = nullptr;
        // Planes from setSource belong to the caller and are only dropped from the slot; TIFF
        // files made by createPlaneDecoders are freed.
        if (ownsPlanes)
            delete[] planeData[i];
        planeData[i] = jpeg[i].release();
        planeLength[i] = jpegLength[i];
    }
    // Must wait until the loop is over: set earlier, it would make the next pass delete a buffer
    // of the caller.
    ownsPlanes = true;
    // Gives cr.jpeg, mr.jpeg and so on, apart from the c.jpeg written for planes that arrived as
    // JPEG.
    dumpPlanes("r.jpeg");
    for (int i = 0; i < 4; ++i)
        planeDecoder[i] = new zorImgJPEGDecoder(planeData[i], planeLength[i]);
}

// Reads the decoder from its current row to the end and returns the picture as a buffer the caller
// must delete[]. A null decoder gives a null buffer of length 0; a row that cannot be read raises
// message 51.
void zorImgIOCACMYKHandler::convertToJPEG(zorImgDecoder* decoder, unsigned char** data, unsigned long* length,
                                          zorImgParamValue* params)
{
    *data = nullptr;
    *length = 0;
    if (decoder == nullptr)
        return;
    _zorImgInfo* plane = decoder->getInfo();
    int lineSize = decoder->getScanLineSize();
    if (plane == nullptr || lineSize <= 0)
        raise(51, "CMYK-1");
    zorImgBufferIOStream stream("convertToJPEG", ZORIMG_SRM_OPRN_WRITE);
    zorImgJPEGEncoder encoder(&stream);
    encoder.initialize(params, plane);
    // The encoder reads a whole grey row of the plane's width.
    size_t rowSize = std::max(static_cast<size_t>(lineSize), static_cast<size_t>(plane->Width > 0 ? plane->Width : 0));
    std::vector<unsigned char> row(rowSize + 1, 0);
    for (int r = 0; r < plane->Height; ++r) {
        if (decoder->readNextLine(row.data()) != 1) {
            encoder.cleanup();
            raise(51, "CMYK-1");
        }
        encoder.writeLine(row.data(), static_cast<unsigned long>(lineSize));
        std::memset(row.data(), 0, row.size());
    }
    // The encoder has to finish the JPEG before the bytes are fetched from the stream.
    encoder.finalize();
    stream.getData(data, length, false);
}

// Bytes of one plane's row that convertLine reads: 17 pixels take (17 + 7) / 8 = 3 bytes in a
// bilevel image and 17 bytes otherwise. joinRows uses it as the least size of a row buffer.
unsigned long zorImgIOCACMYKHandler::planeRowBytes(unsigned int width) const
{
    return imageInfo != nullptr && imageInfo->BitsPerPixel == 4 ? (width + 7) / 8 : width;
}

void zorImgIOCACMYKHandler::convertRow(unsigned int width, unsigned char** planes, unsigned char* output)
{
    convertLine(width, imageInfo->BitsPerPixel, colorSpace, planes[0], planes[1], planes[2], planes[3], output);
}

// Merges one row, pixel by pixel. The output must have room for width pixels: half a byte each for
// bilevel input, otherwise 1 byte for grayscale, 4 for CMYK and 3 for RGB. The colour space is
// checked for bilevel rows as well, although it does not affect them.
void zorImgIOCACMYKHandler::convertLine(unsigned int width, int bitsPerPixel, ZORIMG_COLORSPACE space,
                                        unsigned char* cyan, unsigned char* magenta, unsigned char* yellow,
                                        unsigned char* black, unsigned char* output)
{
    if (space < 0 || space > 3)
        raise(29, "CMYK", zorImgUtils::getColorSpaceName(space));
    if (cyan == nullptr || magenta == nullptr || yellow == nullptr || black == nullptr || output == nullptr)
        raise(30);
    for (unsigned int x = 0; x < width; ++x) {
        int at = static_cast<int>(x);
        if (bitsPerPixel == 4) {
            // Cyan is the highest bit and black the lowest: a pixel with cyan and yellow set gives
            // 8 + 2 = 10. The palettes chosen in convert are indexed by this value, so the weights
            // must not change on their own.
            unsigned char value = static_cast<unsigned char>(
                zorImgDIBUtils::getPixelIndex(cyan, at, 1) * 8 + zorImgDIBUtils::getPixelIndex(magenta, at, 1) * 4 +
                zorImgDIBUtils::getPixelIndex(yellow, at, 1) * 2 + zorImgDIBUtils::getPixelIndex(black, at, 1));
            zorImgDIBUtils::setPixelIndex(output, at, 4, value);
            continue;
        }
        unsigned char c = cyan[x], m = magenta[x], y = yellow[x], k = black[x];
        if (space == ZORIMG_COLORSPACE_GRAYSCALE) {
            zorImgUtils::cmyk2gs(c, m, y, k, &output[x]);
        } else if (space == ZORIMG_COLORSPACE_CMYK) {
            output[4 * x] = c;
            output[4 * x + 1] = m;
            output[4 * x + 2] = y;
            output[4 * x + 3] = k;
        } else {
            // Pixel 2 goes to bytes 6, 7 and 8.
            zorImgUtils::cmyk2rgb(c, m, y, k, &output[3 * x], &output[3 * x + 1], &output[3 * x + 2]);
        }
    }
}

// ---------------------------------------------------------------------------
// RGB
// ---------------------------------------------------------------------------

zorImgIOCARGBHandler::zorImgIOCARGBHandler(zorImgIOStream* stream)
    : zorImgIOCABandHandler(stream, 3), colorSpace(ZORIMG_COLORSPACE_RGB)
{
    planeLetters = RGB_LETTERS;
    planeNames = RGB_NAMES;
}

zorImgIOCARGBHandler::~zorImgIOCARGBHandler() = default;

// The pointers are kept, not the data, so the buffers and the description have to live until
// convert is done.
unsigned long zorImgIOCARGBHandler::setSource(_zorImgInfo* info, unsigned char* red, unsigned long redLength,
                                              unsigned char* green, unsigned long greenLength, unsigned char* blue,
                                              unsigned long blueLength)
{
    imageInfo = info;
    planeData[0] = red;
    planeLength[0] = redLength;
    planeData[1] = green;
    planeLength[1] = greenLength;
    planeData[2] = blue;
    planeLength[2] = blueLength;
    return blueLength;
}

// Works like the CMYK conversion with a narrower choice: only grayscale and RGB output, otherwise
// message 29. The planes are checked before the description here, so an empty plane raises message
// 31 even when there is no description.
void zorImgIOCARGBHandler::convert(ZORIMG_ENCODETYPE encodeType, zorImgParamValue* params)
{
    int space = intParameter(params, ZORIMG_PARAM_COLOR_SPACE, ZORIMG_COLORSPACE_RGB);
    if (space != ZORIMG_COLORSPACE_GRAYSCALE && space != ZORIMG_COLORSPACE_RGB)
        raise(29, "RGB", zorImgUtils::getColorSpaceName(space));
    for (int i = 0; i < 3; ++i)
        if (planeData[i] == nullptr || planeLength[i] == 0)
            raise(31);
    if (imageInfo == nullptr)
        return;
    try {
        // Three-band images come as 8-bit planes, never bilevel ones.
        if (imageInfo->Compression == ZORIMG_COMPRESSION_G4 || imageInfo->Compression == ZORIMG_COMPRESSION_IBM_MMR ||
            !createPlaneDecoders(params, 8))
            raise(MSG_DECOMPRESSION_UNSUPPORTED, "IOCA RGB", zorImgUtils::getCompressionName(imageInfo->Compression));
        colorSpace = static_cast<ZORIMG_COLORSPACE>(space);
        _zorImgInfo* red = planeDecoder[0]->getInfo();
        _zorImgInfo output;
        describeOutput(red, &output);
        output.BitsPerSample = 8;
        bool rgb = space == ZORIMG_COLORSPACE_RGB;
        output.BitsPerPixel = rgb ? 24 : 8;
        output.SamplesPerPixel = rgb ? 3 : 1;
        unsigned long rowBytes = static_cast<unsigned long>(red->Width) * (rgb ? 3 : 1);
        // RGB output has no palette; grayscale gets 256 entries, and the table size passed to
        // joinRows follows the same choice.
        std::unique_ptr<_zorRGBQuad[]> table(rgb ? nullptr : zorImgDIBUtils::getGrayColorTable(256, true));
        joinRows(encodeType, params, &output, table.get(), rgb ? 0 : 256, rowBytes, "RGB");
    } catch (...) {
        cleanup();
        throw;
    }
    cleanup();
}

void zorImgIOCARGBHandler::convertRow(unsigned int width, unsigned char** planes, unsigned char* output)
{
    convertLine(width, colorSpace, planes[0], planes[1], planes[2], output);
}

// Writes 3 bytes per pixel for RGB and 1 for grayscale, matching the row size computed in convert.
// Each plane must hold at least width bytes, one sample per pixel.
void zorImgIOCARGBHandler::convertLine(unsigned int width, ZORIMG_COLORSPACE space, unsigned char* red,
                                       unsigned char* green, unsigned char* blue, unsigned char* output)
{
    if (space != ZORIMG_COLORSPACE_GRAYSCALE && space != ZORIMG_COLORSPACE_RGB)
        raise(29, "RGB", zorImgUtils::getColorSpaceName(space));
    if (red == nullptr || green == nullptr || blue == nullptr || output == nullptr)
        raise(31);
    for (unsigned int x = 0; x < width; ++x) {
        if (space == ZORIMG_COLORSPACE_RGB) {
            output[3 * x] = red[x];
            output[3 * x + 1] = green[x];
            output[3 * x + 2] = blue[x];
        } else {
            zorImgUtils::rgb2gs(red[x], green[x], blue[x], &output[x]);
        }
    }
}
