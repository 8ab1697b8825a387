/*
 * Decodes images through the CxImage kit and presents them to the imaging library as header data,
 * colour table, mask and a DIB with the top row first. The file and memory constructors create the
 * kit file and call open, which loads the image and lets readHeader describe the current page.
 * decode copies the pixels on demand; readNextLine calls it when needed and then hands out one row
 * at a time. Both readHeader and decode first bring the kit to the frame in pageNumber. The
 * decoder owns cxImage and cxFile, and finalize releases them when the kit reports an error.
 */
#include "zorImgCxDecoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "CxFile.h"
#include "CxImage.h"
#include "zorImgDIBUtils.h"
#include "zorImgException.h"
#include "zorImgLogger.h"
#include "zorImgProcessor.h"
#include "zorImgUtils.h"
#include "zorString.h"

namespace {
const char* const CX_DECODER_NAME = "zorImgCxDecoder";

void trace(const char* operation)
{
    zorImgLogger::traceCall(CX_DECODER_NAME, operation);
}

// Turns a kit message into the library's exception, which is thrown as a pointer, so handlers must
// catch zorImgException*. A null or empty text is replaced, so the message always has something to
// print.
[[noreturn]] void kitFailure(const char* text)
{
    throw new zorImgException(__FILE__, __LINE__, MSG_KIT, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                              text != nullptr && text[0] != 0 ? text : "(null)");
}

struct KitFormat {
    unsigned int id;
    const char* text;
    ZORIMG_IMGTYPE type;
};

// Used by getFormat only. It knows more formats than getKitType and getImgLibType; entries with
// ZORIMG_IMGTYPE_UNKNOWN still supply a name for the log.
const KitFormat KIT_FORMATS[] = {
    {CxImage::FORMAT_BMP, "bmp", ZORIMG_IMGTYPE_BMP},     {CxImage::FORMAT_GIF, "gif", ZORIMG_IMGTYPE_GIF},
    {CxImage::FORMAT_JPG, "jpeg", ZORIMG_IMGTYPE_JPEG},   {CxImage::FORMAT_PNG, "png", ZORIMG_IMGTYPE_PNG},
    {CxImage::FORMAT_ICO, "ico", ZORIMG_IMGTYPE_UNKNOWN}, {CxImage::FORMAT_TGA, "tga", ZORIMG_IMGTYPE_UNKNOWN},
    {CxImage::FORMAT_PCX, "pcx", ZORIMG_IMGTYPE_PCX},     {CxImage::FORMAT_WBMP, "wbmp", ZORIMG_IMGTYPE_UNKNOWN},
    {CxImage::FORMAT_WMF, "wmf", ZORIMG_IMGTYPE_UNKNOWN}, {CxImage::FORMAT_SKA, "ska", ZORIMG_IMGTYPE_UNKNOWN},
    {CxImage::FORMAT_DIB, "dib", ZORIMG_IMGTYPE_DIB},
};

// Photometric of a palette: 1 when entry 0 is black, else 0.
int blackFirst(const _zorRGBQuad* table, int count)
{
    // The fourth byte of the entry is not looked at. A missing or empty table counts as not black.
    return table != nullptr && count > 0 && table[0].Blue == 0 && table[0].Green == 0 && table[0].Red == 0 ? 1 : 0;
}
} // namespace

// Opens the file for binary reading and loads it at once. An empty name is refused before anything
// is allocated.
zorImgCxDecoder::zorImgCxDecoder(char* fileName, ZORIMG_IMGTYPE type)
    : zorImgDecoder(fileName), cxImage(nullptr), cxFile(nullptr), lineNr(-1), cxMaskImage(nullptr)
{
    trace("zorImgCxDecoder(char *)");
    if (zorString::strLength(fileName) == 0)
        throw new zorImgException(__FILE__, __LINE__, MSG_NO_FILE_NAME, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true);
    setSrcType(ZORIMG_SRCDEST_FILE);
    CxIOFile* file = new CxIOFile(nullptr);
    cxFile = file;
    if (!file->Open(fileName, "rb")) {
        // errno is saved first, because the clean-up in finalize may change it. finalize has to be
        // called here, since the destructor does not run when a constructor throws.
        int error = errno;
        finalize();
        throw new zorImgException(__FILE__, __LINE__, MSG_OPEN_FAILED, zorImgException::ZORIMG_SEVERITY_ERROR, true,
                                  fileName, error, std::strerror(error));
    }
    open(getKitType(type));
}

zorImgCxDecoder::zorImgCxDecoder(unsigned char* data, unsigned long length, ZORIMG_IMGTYPE type)
    : zorImgDecoder(data, length), cxImage(nullptr), cxFile(nullptr), lineNr(-1), cxMaskImage(nullptr)
{
    trace("zorImgCxDecoder(zorByte *, unsigned long )");
    setSrcType(ZORIMG_SRCDEST_MEMORY);
    // The kit takes a 32-bit length, so a longer buffer is cut to the maximum instead of wrapping
    // round to a small number.
    cxFile = new CxMemFile(data, static_cast<unsigned int>(length > 0xFFFFFFFFul ? 0xFFFFFFFFul : length));
    open(getKitType(type));
}

zorImgCxDecoder::zorImgCxDecoder(_zorImgInfo*, unsigned char*, unsigned long)
    : cxImage(nullptr), cxFile(nullptr), lineNr(-1), cxMaskImage(nullptr)
{
    notImplemented("zorImgCxDecoder( zorImgInfo* pmImgInfoPar,  unsigned char* pcDataPar, unsigned long ulDataLenPar)",
                   CX_DECODER_NAME);
}

zorImgCxDecoder::zorImgCxDecoder(int)
    : cxImage(nullptr), cxFile(nullptr), lineNr(-1), cxMaskImage(nullptr)
{
    notImplemented("zorImgCxDecoder(int iFileDescPar)", CX_DECODER_NAME);
}

// The mask image is deleted here because finalize leaves it alone; finalize also runs after errors
// during the life of the decoder.
zorImgCxDecoder::~zorImgCxDecoder()
{
    delete cxMaskImage;
    finalize();
}

// Loads the image with the given format and reads the header of page 0. cxFile must already be
// set, and kitType may be FORMAT_UNKNOWN.
void zorImgCxDecoder::open(unsigned int kitType)
{
    cxImage = new CxImage(cxFile, kitType);
    pageNumber = 0;
    pageCount = static_cast<int>(cxImage->GetNumFrames());
    lineNr = -1;
    // A kit that could not read the data leaves an empty image: the reason
    // is its last error.
    if (!cxImage->IsValid()) {
        // Copied into a string, because finalize deletes the image that supplied the text.
        std::string reason = cxImage->GetLastError();
        finalize();
        kitFailure(reason.c_str());
    }
    try {
        readHeader();
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        delete cxMaskImage;
        cxMaskImage = nullptr;
        throw;
    }
}

// Sets both pointers to null after deleting, so a second call does no harm and later calls can
// tell that the image is gone: readHeader and decode return at once, and doesPageExist accepts
// only page 0.
void zorImgCxDecoder::finalize()
{
    delete cxImage;
    cxImage = nullptr;
    delete cxFile;
    cxFile = nullptr;
}

// Types without a kit format of their own here become FORMAT_UNKNOWN, the value getFormat also
// passes to have the format detected.
unsigned int zorImgCxDecoder::getKitType(ZORIMG_IMGTYPE type)
{
    switch (type) {
    case ZORIMG_IMGTYPE_BMP: return CxImage::FORMAT_BMP;
    case ZORIMG_IMGTYPE_GIF: return CxImage::FORMAT_GIF;
    case ZORIMG_IMGTYPE_PCX: return CxImage::FORMAT_PCX;
    case ZORIMG_IMGTYPE_PNG: return CxImage::FORMAT_PNG;
    default: return CxImage::FORMAT_UNKNOWN;
    }
}

ZORIMG_IMGTYPE zorImgCxDecoder::getImgLibType(unsigned int kitType)
{
    switch (kitType) {
    case CxImage::FORMAT_BMP: return ZORIMG_IMGTYPE_BMP;
    case CxImage::FORMAT_GIF: return ZORIMG_IMGTYPE_GIF;
    case CxImage::FORMAT_PNG: return ZORIMG_IMGTYPE_PNG;
    case CxImage::FORMAT_PCX: return ZORIMG_IMGTYPE_PCX;
    default: return ZORIMG_IMGTYPE_UNKNOWN;
    }
}

// Only GIF depends on the codec option: 0 is reported as LZW, 2 as RLE8 and other values as
// uncompressed. BMP, PNG and PCX are reported as uncompressed whatever the option says.
ZORIMG_COMPRESSION zorImgCxDecoder::getImgLibCompression(ZORIMG_IMGTYPE type, unsigned long codecOption)
{
    switch (type) {
    case ZORIMG_IMGTYPE_GIF:
        return codecOption == 0 ? ZORIMG_COMPRESSION_LZW
               : codecOption == 2 ? ZORIMG_COMPRESSION_RLE8
                                  : ZORIMG_COMPRESSION_UNCOMPRESSED;
    case ZORIMG_IMGTYPE_BMP:
    case ZORIMG_IMGTYPE_PNG:
    case ZORIMG_IMGTYPE_PCX: return ZORIMG_COMPRESSION_UNCOMPRESSED;
    default: return static_cast<ZORIMG_COMPRESSION>(19);
    }
}

// Brings the kit to the frame in pageNumber and does nothing when it is already there, so
// readHeader and decode can both call it without reading twice. It returns false when the frame
// cannot be decoded.
bool zorImgCxDecoder::selectFrame()
{
    if (cxImage->GetFrame() == pageNumber)
        return true;
    // The frame is read again from the start, by the format found first.
    cxImage->SetFrame(pageNumber);
    // The previous read has moved the file position, so it must go back to the start before
    // decoding again.
    cxFile->Seek(0, SEEK_SET);
    return cxImage->Decode(cxFile, cxImage->GetType());
}

// Drops what belongs to the old page and reads the header of the new one. The page is not checked
// here; doesPageExist does that. If the frame cannot be read, info stays null, and decode and
// readNextLine then produce nothing.
void zorImgCxDecoder::setPageNumber(int page)
{
    trace("setPageNumber");
    delete info;
    info = nullptr;
    delete[] colorTable;
    colorTable = nullptr;
    colorTableSize = 0;
    delete dib;
    dib = nullptr;
    pageNumber = page;
    readHeader();
    // readNextLine adds 1 before reading, so -1 makes it begin with the first row of the new page.
    lineNr = -1;
}

// Fills info, the colour table and the transparency data from the kit's current frame. On a
// zorImgException or a text thrown by the kit it releases the kit objects and passes the error on
// as a zorImgException.
void zorImgCxDecoder::readHeader()
{
    trace("readHeader");
    if (cxImage == nullptr)
        return;
    try {
        if (!selectFrame()) {
            std::string reason = cxImage->GetLastError();
            kitFailure(reason.c_str());
        }
        // Held by a unique_ptr until it replaces info, so an exception in between does not leak
        // it.
        std::unique_ptr<_zorImgInfo> record(new _zorImgInfo());
        record->Type = getImgLibType(cxImage->GetType());
        record->BitsPerPixel = static_cast<int32_t>(cxImage->GetBpp());
        // Below 8 bits a pixel is a single sample. From 8 bits on samples have 8 bits each: 8
        // gives one sample, 24 gives three.
        if (record->BitsPerPixel < 8) {
            record->BitsPerSample = record->BitsPerPixel;
            record->SamplesPerPixel = 1;
        } else {
            record->SamplesPerPixel = record->BitsPerPixel / 8;
            record->BitsPerSample = record->BitsPerPixel / record->SamplesPerPixel;
        }
        record->Compression = getImgLibCompression(record->Type, cxImage->GetCodecOption(0));
        record->FillOrder = 1;
        record->Height = static_cast<int32_t>(cxImage->GetHeight());
        record->Width = static_cast<int32_t>(cxImage->GetWidth());
        record->XResolution = static_cast<int32_t>(cxImage->GetXDPI());
        record->YResolution = static_cast<int32_t>(cxImage->GetYDPI());
        // Without a usable horizontal resolution both values are replaced by the processor's
        // default.
        if (record->XResolution <= 0) {
            record->XResolution = static_cast<int32_t>(zorImgProcessor::getDefaultInputImageResolution());
            record->YResolution = record->XResolution;
        }
        record->ColorCount = static_cast<int32_t>(cxImage->GetNumColors());
        delete info;
        info = record.release();
        delete[] colorTable;
        colorTable = nullptr;
        colorTableSize = info->ColorCount;
        if (colorTableSize > 0) {
            colorTable = new _zorRGBQuad[static_cast<size_t>(colorTableSize)];
            const _zorRGBQuad* palette = cxImage->GetPalette();
            // The fourth byte is set to 0 instead of being taken over from the kit.
            for (int i = 0; i < colorTableSize; ++i)
                colorTable[i] = _zorRGBQuad{palette[i].Blue, palette[i].Green, palette[i].Red, 0};
        }
        // Must come after info and colorTable are filled, since getPhotometric reads both.
        info->Photometric = getPhotometric();
        // A transparent colour index takes precedence over an alpha plane. Only the alpha case
        // needs a separate mask description.
        if (cxImage->IsTransparent()) {
            info->Transparent = true;
            info->TransparencyType = ZORIMG_TRANSPARENCY_BINARY;
            info->TransparentColorIndex = cxImage->GetTransIndex();
            info->TransparentColor = cxImage->GetTransColor();
        } else if (cxImage->AlphaIsValid()) {
            info->Transparent = true;
            info->TransparencyType = ZORIMG_TRANSPARENCY_MASK;
            fetchTransparentMaskImageDetails();
        }
        logImageInfo();
    } catch (zorImgException*) {
        finalize();
        throw;
    } catch (const char* text) {
        finalize();
        kitFailure(text);
    }
}

// Returns 2 for 24 bits and 3 for 4 or 8 bits with a colour table. Other depths with a table give
// 1 when its first entry is black and 0 otherwise. Without a table the result is 1 for a 1-bit PNG
// and 0 for the rest.
int zorImgCxDecoder::getPhotometric()
{
    trace("getPhotometric");
    if (info == nullptr)
        return 0;
    if (info->BitsPerPixel == 24)
        return 2;
    if (info->Type == ZORIMG_IMGTYPE_PNG && info->BitsPerPixel == 1)
        return colorTable == nullptr || colorTableSize <= 0 ? 1 : blackFirst(colorTable, colorTableSize);
    if (colorTable == nullptr || colorTableSize <= 0)
        return 0;
    if (info->BitsPerPixel == 4 || info->BitsPerPixel == 8)
        return 3;
    return blackFirst(colorTable, colorTableSize);
}

// Asks the kit for the mask as an image of its own and describes it in maskInfo in the way
// readHeader fills info. The previous mask image and description are deleted, so it can run again
// for another page.
void zorImgCxDecoder::fetchTransparentMaskImageDetails()
{
    delete cxMaskImage;
    cxMaskImage = new CxImage(0u);
    cxImage->GetTransparentMask(cxMaskImage);
    std::unique_ptr<_zorImgInfo> mask(new _zorImgInfo());
    mask->Type = getImgLibType(cxMaskImage->GetType());
    mask->Width = static_cast<int32_t>(cxMaskImage->GetWidth());
    mask->Height = static_cast<int32_t>(cxMaskImage->GetHeight());
    mask->BitsPerPixel = static_cast<int32_t>(cxMaskImage->GetBpp());
    mask->Compression = getImgLibCompression(mask->Type, cxMaskImage->GetCodecOption(0));
    if (mask->BitsPerPixel < 8) {
        mask->BitsPerSample = mask->BitsPerPixel;
        mask->SamplesPerPixel = 1;
    } else if (mask->BitsPerPixel > 0) {
        mask->SamplesPerPixel = mask->BitsPerPixel / 8;
        mask->BitsPerSample = mask->BitsPerPixel / mask->SamplesPerPixel;
    }
    mask->FillOrder = 1;
    mask->XResolution = static_cast<int32_t>(cxMaskImage->GetXDPI());
    mask->YResolution = static_cast<int32_t>(cxMaskImage->GetYDPI());
    if (mask->XResolution == 0) {
        mask->XResolution = static_cast<int32_t>(zorImgProcessor::getDefaultInputImageResolution());
        mask->YResolution = mask->XResolution;
    }
    mask->ColorCount = static_cast<int32_t>(cxMaskImage->GetNumColors());
    mask->Photometric = mask->BitsPerPixel == 4 || mask->BitsPerPixel == 8 ? 3 : mask->BitsPerPixel == 24 ? 2 : 0;
    const _zorRGBQuad* palette = cxMaskImage->GetPalette();
    // These checks override the value chosen by depth: a mask without a palette gets 0, and one
    // whose palette starts with black gets 1, even at 4 or 8 bits.
    if (palette == nullptr || mask->ColorCount <= 0)
        mask->Photometric = 0;
    else if (blackFirst(palette, mask->ColorCount) == 1)
        mask->Photometric = 1;
    delete maskInfo;
    maskInfo = mask.release();
}

bool zorImgCxDecoder::doesPageExist(int page)
{
    trace("doesPageExist");
    // Page 0 is reported as present without looking at the image, even after finalize has released
    // it. Other pages need a loaded image and must be below pageCount.
    if (page == 0)
        return true;
    if (cxImage == nullptr)
        return false;
    return page > 0 && page < pageCount;
}

// Refuses depths that decode does not take, among them 16 bits, although getDecodeBPS has an
// answer for that one. Without a header there is nothing to check.
void zorImgCxDecoder::chkDecodable()
{
    if (info == nullptr)
        return;
    int depth = info->BitsPerPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
        throw new zorImgException(__FILE__, __LINE__, MSG_UNSUPPORTED_DEPTH, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true, depth, zorImgUtils::getImageTypeName(info->Type));
}

// Copies the current page into dib and, for a transparent image, a 1-bit mask into maskDIB. A
// second call for the same page returns early. It can also return without a DIB, when no image is
// loaded, the frame cannot be selected or no header was made, so callers must test dib.
void zorImgCxDecoder::decode(zorImgParamValue* params)
{
    trace("decode");
    if (dib != nullptr) {
        if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
            log->logDebug("Image is already decoded");
        return;
    }
    if (info == nullptr || cxImage == nullptr)
        return;
    tagBITMAPINFOHEADER* header = nullptr;
    try {
        chkDecodable();
        // Kept so that readNextLine can pass the same parameters when it has to decode by itself.
        parameters = params;
        if (!selectFrame())
            return;
        createDIBHeader(static_cast<unsigned long>(info->Width), static_cast<unsigned long>(info->Height),
                        getDecodeBPS(), info->XResolution, info->YResolution, &header);
        if (header == nullptr)
            return;
        // Ownership moves to the unique_ptr, and header is set to null so that the handlers below
        // do not delete it a second time.
        std::unique_ptr<tagBITMAPINFOHEADER> ownedHeader(header);
        header = nullptr;
        createDIB(ownedHeader.get());
        long height = static_cast<long>(cxImage->GetHeight());
        if (info->Transparent) {
            // Set before createAlphaData, which receives info along with the empty maskDIB.
            info->ExtraSamples = 1;
            info->ExtraSampleBits = 1;
            info->AlphaBitsPerPixel = 1;
            delete maskDIB;
            maskDIB = new _zorImgDIB();
            zorImgDIBUtils::createAlphaData(info, maskDIB);
            if (maskDIB->Buffer == nullptr) {
                if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
                    log->logDebug("%s: Memory allocation failure", "zorImgCxDecoder::decode()");
                throw new zorImgException(__FILE__, __LINE__, MSG_NO_MEMORY, zorImgException::ZORIMG_SEVERITY_ERROR,
                                          true);
            }
            CxImage mask(0u);
            if (cxImage->GetTransparentMask(&mask)) {
                size_t maskRow = static_cast<size_t>(
                    zorImgDIBUtils::getScanlineSize(maskDIB->Header->biWidth, maskDIB->Header->biBitCount));
                // The kit counts rows from the bottom and the mask starts with the top row: with
                // height 3, row 0 takes kit row 2. The shorter of the two row sizes is copied, so
                // neither buffer is overrun.
                for (long i = 0; i < height && i < maskDIB->Header->biHeight; ++i)
                    std::memcpy(maskDIB->Bits + maskRow * static_cast<size_t>(i),
                                mask.GetBits(static_cast<unsigned int>(height - 1 - i)),
                                maskRow < mask.GetEffWidth() ? maskRow : mask.GetEffWidth());
            }
        }
        // readNextLine steps through the same buffer by getScanLineSize, so the two row sizes have
        // to agree.
        size_t rowBytes = static_cast<size_t>(zorImgDIBUtils::getScanlineSize(dib->Header->biWidth,
                                                                              dib->Header->biBitCount));
        for (long i = 0; i < height; ++i)
            std::memcpy(dib->Bits + rowBytes * static_cast<size_t>(i),
                        cxImage->GetBits(static_cast<unsigned int>(height - 1 - i)),
                        rowBytes < cxImage->GetEffWidth() ? rowBytes : cxImage->GetEffWidth());
        // The kit keeps blue first, so the swap puts red first. The buffer is handled as one run
        // of triples, which stay aligned from row to row only if rowBytes is a multiple of 3.
        if (info->BitsPerPixel == 24)
            zorImgDIBUtils::swapRedAndBlue(reinterpret_cast<_zorRGBTRIPLE*>(dib->Bits),
                                           static_cast<long>(rowBytes * static_cast<size_t>(height) / 3));
    } catch (zorImgException*) {
        // header is not null here only if the error came before the unique_ptr took it over.
        delete header;
        finalize();
        throw;
    } catch (const char* text) {
        delete header;
        finalize();
        kitFailure(text);
    }
}

// Returns 1 with a row copied, 0 after the last row and -1 when there is no header, no target or
// no decoded image. The target must have room for getScanLineSize bytes.
int zorImgCxDecoder::readNextLine(unsigned char* line)
{
    trace("readNextLine");
    if (info == nullptr || line == nullptr)
        return -1;
    if (dib == nullptr)
        decode(parameters);
    if (dib == nullptr)
        return -1;
    // lineNr is the last row handed out. It moves on only after the copy, so reaching the end
    // leaves it unchanged and further calls keep returning 0.
    int r = lineNr + 1;
    if (r >= info->Height)
        return 0;
    if (zorImgLogger* log = zorImgLogger::getLibraryLogger())
        log->logDebug("\tzorImgCxDecoder::readNextLine.LineNr=>%d", r);
    size_t size = static_cast<size_t>(getScanLineSize());
    std::memcpy(line, dib->Bits + size * static_cast<size_t>(r), size);
    lineNr = r;
    return 1;
}

// Depth of the decoded rows: 1, 4 and 8 bits stay as they are, while 16, 24 and 32 become 24.
// Without a header it returns -1.
int zorImgCxDecoder::getDecodeBPS()
{
    trace("getDecodeBPS");
    if (info == nullptr)
        return -1;
    switch (info->BitsPerPixel) {
    case 1:
    case 4:
    case 8: return info->BitsPerPixel;
    case 16:
    case 24:
    case 32: return 24;
    default: return 1;
    }
}

int zorImgCxDecoder::getScanLineSize()
{
    trace("getScanLineSize");
    if (info == nullptr)
        return -1;
    // Rounds up to whole bytes without further padding: 10 pixels at 1 bit give 17 / 8 = 2 bytes,
    // at 24 bits 247 / 8 = 30. The product is formed in 64 bits, so a large width does not
    // overflow it.
    return static_cast<int>((static_cast<int64_t>(info->Width) * getDecodeBPS() + 7) / 8);
}

// This decoder gives out decoded rows only; the calls for encoded data, bands and tiles just
// report that they are not implemented.
void zorImgCxDecoder::getEncodedData(unsigned char**, unsigned long*)
{
    notImplemented("getEncodedData", CX_DECODER_NAME);
}

void zorImgCxDecoder::getEncodedBandData(_zorImgBandData*)
{
    notImplemented("getEncodedBandData", CX_DECODER_NAME);
}

void zorImgCxDecoder::getEncodedTileData(unsigned char**, unsigned long*, int)
{
    notImplemented("getEncodedTileData", CX_DECODER_NAME);
}

void zorImgCxDecoder::decodeTileImage(zorImgParamValue*, int)
{
    notImplemented("decodeTileImage", CX_DECODER_NAME);
}

// Loads the file through the kit to find its format, so it costs more than the signature tests
// below. Formats such as ICO or TGA are named in the log but still returned as unknown.
ZORIMG_IMGTYPE zorImgCxDecoder::getFormat(char* fileName)
{
    if (fileName == nullptr)
        return ZORIMG_IMGTYPE_UNKNOWN;
    CxImage image(fileName, CxImage::FORMAT_UNKNOWN);
    unsigned int id = image.IsValid() ? image.GetType() : CxImage::FORMAT_UNKNOWN;
    zorImgLogger* log = zorImgLogger::getLibraryLogger();
    for (const KitFormat& format : KIT_FORMATS) {
        // An image that could not be read has the id FORMAT_UNKNOWN and must not match a table
        // entry.
        if (id == CxImage::FORMAT_UNKNOWN || format.id != id)
            continue;
        if (log != nullptr)
            log->logInfo("\nCxImage detected format for file %s is %s", fileName, format.text);
        return format.type;
    }
    if (log != nullptr)
        log->logInfo("\nCxImage could not detect format for file %s", fileName);
    return ZORIMG_IMGTYPE_UNKNOWN;
}

void zorImgCxDecoder::getVersion(char* buffer)
{
    if (buffer == nullptr)
        return;
    // The processor hands a zero-filled buffer of 64 bytes.
    std::snprintf(buffer, 64, "%.5f", static_cast<double>(CxImage::GetVersionNumber()));
}

// Compares only the first four bytes, so both GIF87a and GIF89a match. The length is tested first,
// so shorter data is never read.
bool zorImgCxDecoder::isGIF(const unsigned char* data, unsigned long length)
{
    return length > 3 && data != nullptr && std::memcmp(data, "GIF8", 4) == 0;
}

// A single byte decides, so other data that begins with a line feed matches too.
bool zorImgCxDecoder::isPCX(const unsigned char* data, unsigned long length)
{
    return length >= 1 && data != nullptr && data[0] == 0x0A;
}

// Besides BM it accepts the OS/2 signatures PT and IC. At least 14 bytes are required, the size of
// the bitmap file header.
bool zorImgCxDecoder::isBMP(const unsigned char* data, unsigned long length)
{
    return length > 13 && data != nullptr &&
           (std::memcmp(data, "BM", 2) == 0 || std::memcmp(data, "PT", 2) == 0 || std::memcmp(data, "IC", 2) == 0);
}

// Checks the 8-byte PNG signature. The three letters may be in either case; the other bytes must
// match exactly.
bool zorImgCxDecoder::isPNG(const unsigned char* data, unsigned long length)
{
    return length > 7 && data != nullptr && data[0] == 0x89 && (data[1] == 'P' || data[1] == 'p') &&
           (data[2] == 'N' || data[2] == 'n') && (data[3] == 'G' || data[3] == 'g') &&
           std::memcmp(data + 4, "\x0D\x0A\x1A\x0A", 4) == 0;
}
