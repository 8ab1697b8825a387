// The structured fields are built in one place: a frame of length, identifier,
// flags and sequence number, preceded by X'5A' when asked, around fixed data.
#include "zorImgAFPSFI.h"

#include "zorImgIOStream.h"
#include "zorImgUtils.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// An empty write answers 1 without touching the stream. The sign is tested before the cast, since
// a negative result would otherwise turn into a huge count. A short write is a failure too, and
// the bytes that did go out stay in the stream.
int writeAll(zorImgIOStream* stream, const unsigned char* bytes, size_t count)
{
    if (count == 0)
        return 1;
    long written = stream->writeBytes(bytes, count);
    return written >= 0 && static_cast<size_t>(written) == count ? 1 : -1;
}

int writeAll(zorImgIOStream* stream, const Bytes& bytes)
{
    return writeAll(stream, bytes.data(), bytes.size());
}

// Appends the low 16 bits, high byte first, whatever the platform: 0x1234 gives 12 34. Higher bits
// are dropped, so a length must not exceed 65,535.
void put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void put24(Bytes& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value >> 16));
    put16(out, value & 0xFFFF);
}

void put32(Bytes& out, uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// One structured field: X'5A' (as its own write) when with5A is 1, then the
// frame of the identifier and the data.
int writeField(zorImgIOStream* stream, int with5A, uint32_t id, const Bytes& data, unsigned declaredLength = 0)
{
    if (with5A == 1) {
        const unsigned char cc = 0x5A;
        if (writeAll(stream, &cc, 1) != 1)
            return -1;
    }
    Bytes field;
    field.reserve(8 + data.size());
    // The length counts its own two bytes, three of identifier, one of flags and two of sequence
    // number, hence 8 plus the data; the X'5A' is not counted. A nonzero declaredLength replaces
    // the sum, for content that is written later.
    put16(field, declaredLength != 0 ? declaredLength : static_cast<unsigned>(8 + data.size()));
    put24(field, id);
    field.push_back(0x00);
    put16(field, 0x0000);
    field.insert(field.end(), data.begin(), data.end());
    return writeAll(stream, field);
}

// Each begin and end pair differs only in the middle byte, A8 against A9. put24 writes from the
// high byte down, so BDT goes out as D3 A8 A8.
const uint32_t BDT = 0xD3A8A8, EDT = 0xD3A9A8, BPG = 0xD3A8AF, EPG = 0xD3A9AF, BAG = 0xD3A8C9, EAG = 0xD3A9C9,
               PGD = 0xD3A6AF, BIM = 0xD3A8FB, EIM = 0xD3A9FB, BOG = 0xD3A8C7, EOG = 0xD3A9C7, OBD = 0xD3A66B,
               OBP = 0xD3AC6B, IDD = 0xD3A6FB, IPD = 0xD3EEFB, BMO = 0xD3A8DF, EMO = 0xD3A9DF, NOP = 0xD3EEEE;

const Bytes kBlankName = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};

} // namespace

// The data is 73 bytes: 8 of name, 17 in rest and 48 zeros. The last triplet declares 0x34, or 52,
// for its 4 bytes in rest and the 48 zeros, so the resize and that length byte have to change
// together.
int zorImgAFPSFI::writeBeginDoc(zorImgIOStream* stream, int with5A)
{
    Bytes data = kBlankName;
    const Bytes rest = {0x00, 0x00, 0x06, 0x01, 0x02, 0xB9, 0x01, 0xF4, // CGCSGID 697 / 500
                        0x05, 0x18, 0x01, 0x0C, 0x00,                   // MO:DCA interchange set
                        0x34, 0x02, 0x01, 0x00};                        // FQN type 01, 48 zero bytes
    data.insert(data.end(), rest.begin(), rest.end());
    data.resize(data.size() + 48, 0x00);
    return writeField(stream, with5A, BDT, data);
}

int zorImgAFPSFI::writeEndDoc(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, EDT, kBlankName);
}

int zorImgAFPSFI::writeBeginAEG(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, BAG, {});
}

int zorImgAFPSFI::writeEndAEG(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, EAG, {});
}

// Width and height are counted in the units of the resolutions: at 3000 units per ten inches, a
// width of 2480 is about 8.27 inches. Each 16-bit size fills a three-byte field and so starts with
// a zero byte.
int zorImgAFPSFI::writePageDescriptor(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                      uint16_t xUnits, uint16_t yUnits)
{
    Bytes data = {0x00, 0x00}; // unit bases: ten inches
    put16(data, xUnits);
    put16(data, yUnits);
    put24(data, width);
    put24(data, height);
    data.insert(data.end(), {0x00, 0x00, 0x00});
    return writeField(stream, with5A, PGD, data);
}

int zorImgAFPSFI::writeBIM(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, BIM, {});
}

int zorImgAFPSFI::writeEIM(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, EIM, {});
}

int zorImgAFPSFI::writeBeginOEG(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, BOG, {});
}

int zorImgAFPSFI::writeEndOEG(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, EOG, {});
}

// Three triplets of 3, 8 and 9 bytes, each led by a length byte that counts itself. A value added
// to one of them means raising its length byte as well.
int zorImgAFPSFI::writeObjectAreaDescriptor(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                            uint16_t xUnits, uint16_t yUnits)
{
    Bytes data = {0x03, 0x43, 0x01,              // Descriptor Position 1
                  0x08, 0x4B, 0x00, 0x00};       // Measurement Units, ten-inch bases
    put16(data, xUnits);
    put16(data, yUnits);
    data.insert(data.end(), {0x09, 0x4C, 0x02}); // Object Area Size
    put24(data, width);
    put24(data, height);
    return writeField(stream, with5A, OBD, data);
}

int zorImgAFPSFI::writeObjectAreaPosition(zorImgIOStream* stream, int with5A)
{
    // One position identifier, then a group whose length byte, 0x17 or 23, counts itself: 24 bytes
    // in all. The offsets are zero, so the area sits at the origin.
    const Bytes data = {0x01, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2D, 0x00, 0x01};
    return writeField(stream, with5A, OBP, data);
}

// In the closing four bytes the 02 counts only the two bytes after it, unlike the triplets above,
// whose length includes itself.
int zorImgAFPSFI::writeBeginIDD(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                uint16_t xUnits, uint16_t yUnits, unsigned char functionSet)
{
    Bytes data = {0x00};
    put16(data, xUnits);
    put16(data, yUnits);
    put16(data, width);
    put16(data, height);
    data.insert(data.end(), {0xF7, 0x02, 0x01, functionSet}); // IOCA function set identification
    return writeField(stream, with5A, IDD, data);
}

// length is that of the whole field, its 8 frame bytes included: for 100 bytes of content pass
// 108. Exactly that content must follow before the next structured field, or a reader looks for
// that field in the wrong place.
int zorImgAFPSFI::writePictureData(zorImgIOStream* stream, int with5A, uint16_t length)
{
    return writeField(stream, with5A, IPD, {}, length);
}

// A null name gives eight zero bytes, and so does a negative nameLength, because the loop then
// never runs.
int zorImgAFPSFI::writeBeginOly(zorImgIOStream* stream, int with5A, const unsigned char* name, int nameLength)
{
    Bytes data(8, 0x00);
    for (int i = 0; name != nullptr && i < nameLength && i < 8; i++)
        data[static_cast<size_t>(i)] = name[i];
    return writeField(stream, with5A, BMO, data);
}

int zorImgAFPSFI::writeEndOly(zorImgIOStream* stream, int with5A)
{
    return writeField(stream, with5A, EMO, {});
}

int zorImgAFPSFI::writeNOP(zorImgIOStream* stream, int with5A, const unsigned char* text, int textLength)
{
    // The length field is 16 bits: a longer text is cut to what fits.
    if (textLength < 0 || text == nullptr)
        textLength = 0;
    // 65,527 bytes of text and the 8 of the frame make 65,535, the largest length put16 can hold;
    // one byte more would wrap to 0.
    if (textLength > 65535 - 8)
        textLength = 65535 - 8;
    return writeField(stream, with5A, NOP, Bytes(text, text + textLength));
}

int zorImgAFPSFI::writeAEG(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height, uint16_t xUnits,
                           uint16_t yUnits)
{
    // Each step runs only while the result is 1, so the first -1 reaches the caller. Fields
    // already written are not taken back; the composites below work the same way.
    int result = writeBeginAEG(stream, with5A);
    if (result == 1)
        result = writePageDescriptor(stream, with5A, width, height, xUnits, yUnits);
    if (result == 1)
        result = writeEndAEG(stream, with5A);
    return result;
}

// Leaves the image object open: the picture data and then writeEIM or writeEndPage have to follow.
// Area and image get the same size and resolution.
int zorImgAFPSFI::writeBeginImage(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                  uint16_t xUnits, uint16_t yUnits, unsigned char functionSet)
{
    int result = writeBIM(stream, with5A);
    if (result == 1)
        result = writeBeginOEG(stream, with5A);
    if (result == 1)
        result = writeObjectAreaDescriptor(stream, with5A, width, height, xUnits, yUnits);
    if (result == 1)
        result = writeObjectAreaPosition(stream, with5A);
    if (result == 1)
        result = writeBeginIDD(stream, with5A, width, height, xUnits, yUnits, functionSet);
    if (result == 1)
        result = writeEndOEG(stream, with5A);
    return result;
}

int zorImgAFPSFI::writeAEGIMG(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height, uint16_t xUnits,
                              uint16_t yUnits, unsigned char functionSet)
{
    int result = writeAEG(stream, with5A, width, height, xUnits, yUnits);
    if (result == 1)
        result = writeBeginImage(stream, with5A, width, height, xUnits, yUnits, functionSet);
    return result;
}

int zorImgAFPSFI::writeBeginPage(zorImgIOStream* stream, int with5A, uint16_t width, uint16_t height,
                                 uint16_t xUnits, uint16_t yUnits, unsigned char functionSet)
{
    int result = writeField(stream, with5A, BPG, {});
    if (result == 1)
        result = writeAEGIMG(stream, with5A, width, height, xUnits, yUnits, functionSet);
    return result;
}

// Closes the image object before the page that holds it, the reverse of writeBeginPage.
int zorImgAFPSFI::writeEndPage(zorImgIOStream* stream, int with5A)
{
    int result = writeEIM(stream, with5A);
    if (result == 1)
        result = writeField(stream, with5A, EPG, {});
    return result;
}

// Writes 24 bytes, or 36 for compression 0x83. zorImgAFPVisitor::writeIOCAData declares its field
// lengths from these two totals, so a byte added here must be added there. A length byte in these
// fields counts only what follows it: the 09 after 94 covers one unit base byte and four 16-bit
// values.
int zorImgAFPSFI::writeBeginSegment(zorImgIOStream* stream, int, uint16_t width, uint16_t height, uint16_t xUnits,
                                    uint16_t yUnits, unsigned char compression, unsigned char recording,
                                    unsigned char bitOrder, unsigned char ideSize)
{
    Bytes data = {0x70, 0x00, 0x91, 0x01, 0xFF, 0x94, 0x09, 0x00};
    put16(data, xUnits);
    put16(data, yUnits);
    put16(data, width);
    put16(data, height);
    data.insert(data.end(), {0x95, 0x03, compression, recording, bitOrder, 0x96, 0x01, ideSize});
    if (compression == 0x83)
        data.insert(data.end(), {0x9F, 0x0A, 0x10, 0x00, 0x83, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00});
    return writeAll(stream, data);
}

// Writes 10 bytes, or 11 for CMYK with its fourth component size. writeIOCAData relies on both
// totals.
int zorImgAFPSFI::writeIDEStructure(zorImgIOStream* stream, int, unsigned char flags, int colorSpace,
                                    int bitsPerPixel)
{
    Bytes data = {0x9B, 0x08, flags, 0x01, 0x00, 0x00, 0x00};
    if (colorSpace == 2) {
        data[1] = 0x09;
        data[3] = 0x04;
        // The pel is split evenly over four components: 4 bits give 1 each, 32 bits give 8 each.
        unsigned char size = bitsPerPixel == 4 ? 1 : bitsPerPixel == 32 ? 8 : 0;
        data.insert(data.end(), {size, size, size, size});
        return writeAll(stream, data);
    }
    data[3] = colorSpace == 3 ? 0x12 : colorSpace == 4 ? 0x02 : 0x01;
    // Outside the four colour spaces: an RGB structure of zero sizes, its
    // length matching its bytes.
    if (colorSpace < 1 || colorSpace > 4) {
        data.insert(data.end(), {0x00, 0x00, 0x00});
    } else if (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8) {
        // One component holds the whole pel, so the other two sizes stay zero.
        data.insert(data.end(), {static_cast<unsigned char>(bitsPerPixel), 0x00, 0x00});
    } else if (bitsPerPixel == 24) {
        data.insert(data.end(), {0x08, 0x08, 0x08});
    } else {
        data.insert(data.end(), {0x00, 0x00, 0x00});
    }
    return writeAll(stream, data);
}

// The length in the header counts the data alone, not the 4 header bytes. With length 0 only the
// header is written and data is not read. The last parameter is ignored; the bytes go out as they
// are.
int zorImgAFPSFI::writeImageData(zorImgIOStream* stream, int, const unsigned char* data, uint16_t length, int)
{
    Bytes head = {0xFE, 0x92};
    put16(head, length);
    int result = writeAll(stream, head);
    if (result == 1 && length > 0)
        result = writeAll(stream, data, length);
    return result;
}

// Ends the image content and then the segment, in reverse of how writeBeginSegment opened them.
// The visitor counts these 4 bytes into its last field.
int zorImgAFPSFI::writeEndSegment(zorImgIOStream* stream, int)
{
    return writeAll(stream, Bytes{0x93, 0x00, 0x71, 0x00});
}

// Describes the image as a single JPEG tile at position 0, 0 with four 8-bit components. Only the
// tile size varies; the resolutions are ignored. The tile stays open, so writeEndTile must come
// before writeEndSegment.
int zorImgAFPSFI::writeBeginSegmentFS45(zorImgIOStream* stream, int, uint32_t tileWidth, uint32_t tileHeight,
                                        uint16_t, uint16_t)
{
    Bytes data = {0x70, 0x00, 0x91, 0x01, 0xFF, 0xFE, 0xBB, 0x00, 0x02, 0x00, 0x00, 0x8C, 0x00,
                  0xB5, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB6, 0x09};
    put32(data, tileWidth);
    put32(data, tileHeight);
    data.insert(data.end(), {0x01, 0x95, 0x03, 0x83, 0x01, 0x00, 0x96, 0x01, 0x20, 0x98, 0x05, 0x04, 0x08, 0x08,
                             0x08, 0x08, 0x9B, 0x09, 0x00, 0x04, 0x00, 0x00, 0x00, 0x08, 0x08, 0x08, 0x08});
    return writeAll(stream, data);
}

int zorImgAFPSFI::writeBandImageData(zorImgIOStream* stream, int, unsigned char band, const unsigned char* data,
                                     uint16_t length)
{
    Bytes head = {0xFE, 0x9C};
    // The length also covers the band number and the two zero bytes after it: 1000 bytes of data
    // declare 1003. The sum fits in 16 bits for up to 65,532 bytes of data.
    put16(head, static_cast<unsigned>(length + 3) & 0xFFFF);
    head.insert(head.end(), {band, 0x00, 0x00});
    int result = writeAll(stream, head);
    if (result == 1 && length > 0)
        result = writeAll(stream, data, length);
    return result;
}

int zorImgAFPSFI::writeEndTile(zorImgIOStream* stream, int)
{
    return writeAll(stream, Bytes{0x8D, 0x00});
}

unsigned char zorImgAFPSFI::reverseByte(unsigned char b)
{
    return zorImgUtils::reverseByte(b);
}
