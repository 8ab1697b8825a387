/*
 * Writes AFP overlays and IOCA images to a stream through the zorImgAFPSFI functions, turning a
 * failed field into an exception that names it. writeOverlay puts the comment, the environment
 * group and the contained object between the begin and end of the overlay; the object is either
 * copied from ready-made bytes or asked to write itself through this visitor. writeIOCAImage adds
 * the optional image object around writeIOCAData, which cuts the data into chunks and works out
 * the length of the field around each. The stream, the parameter array and with5A are shared by
 * these steps.
 */
#include "zorImgVisitor.h"

#include "zorImgAFPObjects.h"
#include "zorImgAFPSFI.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgUtils.h"
#include "zorString.h"

#include <cstring>
#include <memory>
#include <string>

namespace {
// Image Data fields carry at most this many bytes each.
const unsigned long kChunkSize = 8000;

void failed(const char* field)
{
    throw new zorImgException(__FILE__, __LINE__, MSG_SFI_WRITE, zorImgException::ZORIMG_SEVERITY_ERROR, true, field);
}

void check(int result, const char* field)
{
    if (result != 1)
        failed(field);
}

// The IOCA compression identifier of an encoding.
unsigned char iocaCompression(ZORIMG_COMPRESSION compression)
{
    switch (compression) {
    case ZORIMG_COMPRESSION_G3_1D: return 0x80;
    case ZORIMG_COMPRESSION_G3_2D: return 0x81;
    case ZORIMG_COMPRESSION_G4: return 0x82;
    case ZORIMG_COMPRESSION_JPEG: return 0x83;
    case ZORIMG_COMPRESSION_IBM_MMR: return 0x01;
    case ZORIMG_COMPRESSION_IOCA_RL4: return 0x06;
    default: return 0x03; // no compression
    }
}

// 300 dots per inch become 3000. The result fits in 16 bits up to 6,553 dots per inch.
uint16_t units(uint16_t dotsPerInch)
{
    return static_cast<uint16_t>(dotsPerInch * 10); // IOCA resolutions are per ten inches
}

// A path with forward slashes, at most limit characters.
std::string slashed(const char* path, size_t limit)
{
    std::string text(path);
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text.substr(0, limit);
}

} // namespace

zorImgVisitor::zorImgVisitor(zorImgIOStream* stream, zorImgParamValue* parameters)
    : stream(stream), ipFileName(nullptr), parameters(parameters)
{
}

zorImgVisitor::~zorImgVisitor()
{
    delete ipFileName;
}

// Null clears the name, and writeComment then leaves out its TIFF part.
void zorImgVisitor::setIPFileName(const char* text)
{
    delete ipFileName;
    ipFileName = text != nullptr ? new zorString(text) : nullptr;
}

const char* zorImgVisitor::getIPFileName() const
{
    return ipFileName != nullptr ? ipFileName->getValue() : nullptr;
}

zorImgAFPVisitor::zorImgAFPVisitor() : zorImgVisitor(nullptr, nullptr), with5A(true), pageNr(-1) {}

zorImgAFPVisitor::zorImgAFPVisitor(zorImgIOStream* stream, zorImgParamValue* parameters)
    : zorImgVisitor(stream, parameters), with5A(true), pageNr(-1)
{
}

zorImgAFPVisitor::zorImgAFPVisitor(zorImgIOStream* stream, zorImgParamValue* parameters, bool with5A)
    : zorImgVisitor(stream, parameters), with5A(with5A), pageNr(-1)
{
}

zorImgAFPVisitor::~zorImgAFPVisitor() {}

// Without a parameter array the image is written bare, as IOCA fields alone.
bool zorImgAFPVisitor::withWrapper() const
{
    return parameters != nullptr && parameters[ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS].IntValue == 1;
}

// Builds three texts, creator, date and origin, and writes them all in EBCDIC first, then all once
// more unconverted. Empty texts are skipped. When parameters are given, the creator string must
// not be null, as strnlen reads it at once.
int zorImgAFPVisitor::writeComment()
{
    std::string texts[3];
    if (parameters != nullptr) {
        const char* creator = parameters[ZORIMG_PARAM_CREATOR].StringValue;
        texts[0] = std::string(creator, strnlen(creator, 1023));
    }
    std::unique_ptr<char[]> date(zorImgUtils::getDate());
    texts[1] = std::string("Creation Date: ") + (date ? date.get() : "");
    // Each part is bounded: the page part to 255 characters, the others to
    // 1,023, the whole to 2,047.
    if (getIPFileName() != nullptr)
        texts[2] += ("TIFF:" + slashed(getIPFileName(), 1023 - 7) + ", ");
    // The stored number is zero-based, so page 0 appears as Page:1; a negative one leaves the part
    // out.
    if (pageNr >= 0)
        texts[2] += ("Page:" + std::to_string(pageNr + 1) + ", ").substr(0, 255);
    if (stream != nullptr && stream->getName() != nullptr)
        texts[2] += "OLY:" + slashed(stream->getName(), 1023 - 4);
    texts[2] = texts[2].substr(0, 2047);
    for (int pass = 0; pass < 2; pass++) {
        for (const std::string& text : texts) {
            if (text.empty())
                continue;
            int result;
            if (pass == 0) {
                std::unique_ptr<unsigned char[]> ebcdic(
                    zorImgUtils::asciiToEBCDIC(reinterpret_cast<const unsigned char*>(text.c_str())));
                result = zorImgAFPSFI::writeNOP(stream, flag5A(), ebcdic.get(), static_cast<int>(text.size()));
            } else {
                result = zorImgAFPSFI::writeNOP(stream, flag5A(), reinterpret_cast<const unsigned char*>(text.data()),
                                                static_cast<int>(text.size()));
            }
            check(result, "Version NOP");
        }
    }
    return 1;
}

int zorImgAFPVisitor::writeOverlay(zorImgAFPOly* overlay)
{
    std::unique_ptr<unsigned char[]> name(zorImgUtils::asciiToEBCDIC(reinterpret_cast<const unsigned char*>("ZOR")));
    check(zorImgAFPSFI::writeBeginOly(stream, flag5A(), name.get(), 3), "Begin Overlay");
    writeComment();
    zorImgSize size = overlay->getSize();
    check(zorImgAFPSFI::writeAEG(stream, flag5A(), static_cast<uint16_t>(size.cx), static_cast<uint16_t>(size.cy),
                                 units(overlay->getResolution()), units(overlay->getYResolution())),
          "Active Env. Group");
    zorImgAFPGO* object = overlay->getObject();
    // An overlay without an object holds only the comment and the environment group. An image that
    // already carries its fields bypasses the writers here; any other object is handed this
    // visitor.
    if (object != nullptr) {
        zorImgAFPImage* image = dynamic_cast<zorImgAFPImage*>(object);
        if (image != nullptr && image->getSFIData() != nullptr && image->getSFIDataLength() != 0)
            stream->writeBytes(image->getSFIData(), image->getSFIDataLength()); // ready-made fields, as they are
        else
            object->write(this);
    }
    check(zorImgAFPSFI::writeEndOly(stream, flag5A()), "End Overlay");
    return 1;
}

// Writes nothing and answers 1; ready-made fields are copied in writeOverlay instead.
int zorImgAFPVisitor::writeImage(zorImgAFPImage*)
{
    return 1;
}

// Answers 1 with the wrapper and 0 without it. Neither means failure, since failures are thrown.
int zorImgAFPVisitor::writeIOCAImage(zorImgAFPIOCAImage* image)
{
    int bpp = image->getBitsPerPixel();
    // 8 and 24 bits a pel are declared as function set 11, 32 bits as 45 and the rest as 10.
    unsigned char functionSet = (bpp == 8 || bpp == 24) ? 0x0B : bpp == 32 ? 0x2D : 0x0A;
    zorImgSize size = image->getImageSize();
    if (withWrapper())
        check(zorImgAFPSFI::writeBeginImage(stream, flag5A(), static_cast<uint16_t>(size.cx),
                                            static_cast<uint16_t>(size.cy), units(image->getResolution()),
                                            units(image->getYResolution()), functionSet),
              "Begin Image Object");
    writeIOCAData(image);
    if (!withWrapper())
        return 0;
    int result = zorImgAFPSFI::writeEIM(stream, flag5A());
    check(result, "End Image Object");
    return result;
}

// Writes one segment spread over chunks of at most 8,000 bytes: its header goes before the first
// chunk, its end after the last. With a data length of 0 the loop never runs and no segment is
// written at all.
int zorImgAFPVisitor::writeIOCAData(zorImgAFPIOCAImage* image)
{
    const unsigned char* data = image->getData();
    if (data == nullptr)
        throw new zorImgException(__FILE__, __LINE__, MSG_IMAGE_DATA_NULL, zorImgException::ZORIMG_SEVERITY_ERROR,
                                  true);
    const bool wrapped = withWrapper();
    const unsigned char bitOrder = image->getFillOrder() == 1 ? 0 : 1;
    const unsigned char compression = iocaCompression(image->getCompressionType());
    const int bpp = image->getBitsPerPixel();
    const bool jpeg = compression == 0x83;
    const bool ideStructure = jpeg && (bpp == 8 || bpp == 24);
    int colorSpace = parameters != nullptr ? parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue : 0;
    if (colorSpace == 0)
        colorSpace = 3; // YCbCr
    // These must equal the byte counts that writeBeginSegment and writeIDEStructure produce, since
    // the picture data length is declared before they run.
    const unsigned segmentStart = jpeg ? 36 : 24;
    const unsigned ideLength = ideStructure ? (colorSpace == 2 ? 11 : 10) : 0;
    const zorImgSize size = image->getImageSize();
    const unsigned long total = image->getDataLength();
    for (unsigned long offset = 0; offset < total;) {
        unsigned long chunk = total - offset < kChunkSize ? total - offset : kChunkSize;
        bool first = offset == 0;
        bool last = offset + chunk == total;
        if (wrapped) {
            // The 8 is the field's own frame, the 4 the header of Image Data. 20,000 bytes of
            // 24-bit YCbCr JPEG make three fields: 8 + 4 + 8000 + 36 + 10 = 8058, then 8012, then
            // 8 + 4 + 4000 + 4 = 4016. A wrong sum would make a reader miss the start of the next
            // field.
            unsigned length = 8 + 4 + static_cast<unsigned>(chunk) + (first ? segmentStart + ideLength : 0) +
                              (last ? 4 : 0);
            check(zorImgAFPSFI::writePictureData(stream, flag5A(), static_cast<uint16_t>(length)),
                  "Image Picture Data");
        }
        if (first) {
            check(zorImgAFPSFI::writeBeginSegment(stream, flag5A(), static_cast<uint16_t>(size.cx),
                                                  static_cast<uint16_t>(size.cy), units(image->getResolution()),
                                                  units(image->getYResolution()), compression,
                                                  static_cast<unsigned char>(image->getRecId()), bitOrder,
                                                  static_cast<unsigned char>(bpp)),
                  "Begin Segment");
            if (ideStructure)
                check(zorImgAFPSFI::writeIDEStructure(stream, flag5A(), 0, colorSpace, bpp), "IDE Strcuture");
        }
        check(zorImgAFPSFI::writeImageData(stream, flag5A(), data + offset, static_cast<uint16_t>(chunk),
                                           image->getFillOrder()),
              "Image Data");
        offset += chunk;
        // Belongs inside the last chunk's field, whose length already includes these 4 bytes.
        if (last)
            check(zorImgAFPSFI::writeEndSegment(stream, flag5A()), "End Segment");
    }
    return 0;
}
