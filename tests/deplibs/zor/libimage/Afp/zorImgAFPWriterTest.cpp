/*
 * Checks the AFP bytes that the library writes for structured fields, IOCA images and overlays.
 * Some tests call the zorImgAFPSFI functions directly on a memory stream; others build a
 * zorImgAFPVisitor on the stream and parameters held by Writer and let it write an image made by
 * ioca(). The result goes through contents() and then fieldsOf(), or afpFields(), so that tests
 * can compare single fields, and one test feeds it back to the IOCA reader. Failures come from
 * shortStream, which runs out of room, and zilOf() turns the thrown exception into its message.
 * The last test covers who deletes an encoder's visitor.
 */
#include "vmrTestSupport.h"
#include "zorImgAFPTestSupport.h"
#include "zioca.h"
#include "zorImgAFPEncoder.h"
#include "zorImgAFPObjects.h"
#include "zorImgAFPSFI.h"
#include "zorImgException.h"
#include "zorImgIOStream.h"
#include "zorImgVisitor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads pairs of hex digits and skips anything else between pairs, so expected bytes can be
// written with spaces. The two digits of a byte must stand together, and a single digit at the
// very end is dropped.
Bytes hex(const std::string& text)
{
    Bytes out;
    // The bound i + 1 keeps two characters available for substr. In "5A 00" the pair at 0 gives
    // 0x5A, the blank at 2 is stepped over and the pair at 3 gives 0x00.
    for (size_t i = 0; i + 1 < text.size();) {
        if (!isxdigit(static_cast<unsigned char>(text[i]))) {
            i++;
            continue;
        }
        out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Copies what the stream holds into a vector and frees the buffer that getData returned, which
// belongs to the caller here. A stream without bytes gives an empty vector.
Bytes contents(zorImgIOStream& stream)
{
    unsigned char* data = nullptr;
    unsigned long length = 0;
    stream.getData(&data, &length, false);
    Bytes out(data, data + length);
    delete[] data;
    return out;
}

// A memory stream that takes only the first limit bytes.
class shortStream : public zorImgBufferIOStream {
public:
    explicit shortStream(unsigned long limit) : zorImgBufferIOStream("short", ZORIMG_SRM_OPRN_WRITE), limit(limit) {}
    long writeBytes(const unsigned char* src, unsigned long count) override
    {
        // Comparing before subtracting matters because both values are unsigned: a difference
        // below zero would wrap to a huge room.
        unsigned long room = limit > written ? limit - written : 0;
        unsigned long n = count < room ? count : room;
        written += n;
        // Once the limit is reached the base class is not called and 0 is returned. A write that
        // crosses the limit is shortened, so the caller sees fewer bytes taken than it asked for.
        return n > 0 ? zorImgBufferIOStream::writeBytes(src, n) : 0;
    }
    unsigned long limit;
    unsigned long written = 0;
};

// The structured fields of AFP bytes: (identifier, data) in order.
std::vector<std::pair<unsigned, Bytes>> fieldsOf(const Bytes& afp)
{
    std::vector<std::pair<unsigned, Bytes>> fields;
    // Nine bytes are the smallest field: the 0x5A, two of length, three of identifier, one of
    // flags and two more before the data. Fewer bytes than that at the end are ignored.
    for (size_t i = 0; i + 9 <= afp.size();) {
        EXPECT_EQ(0x5A, afp[i]);
        // The length counts itself and everything after it but not the 0x5A, so the data holds
        // length - 8 bytes and the next field starts at i + 1 + length. For 5A 00 08 D3 A8 FB 00
        // 00 00 the length is 8, the data is empty and the next field starts at 9.
        size_t length = static_cast<size_t>(afp[i + 1] << 8 | afp[i + 2]);
        unsigned id = static_cast<unsigned>(afp[i + 3] << 16 | afp[i + 4] << 8 | afp[i + 5]);
        fields.push_back({id, Bytes(afp.begin() + static_cast<long>(i) + 9, afp.begin() + static_cast<long>(i + 1 + length))});
        i += 1 + length;
    }
    return fields;
}

// Keeps the output stream and the parameter array together, since a visitor is given pointers to
// both. Declare it before the visitor so that it is destroyed after it. Parameters not set in the
// constructor stay zero.
struct Writer {
    zorImgBufferIOStream stream{"a.oly", ZORIMG_SRM_OPRN_WRITE};
    zorImgParamValue parameters[ZORIMG_PARAM_COUNT] = {};
    Writer(int wrapper, int colorSpace = 0)
    {
        parameters[ZORIMG_PARAM_WRITE_IOCA_WITH_WRAPPER_SFIS].IntValue = wrapper;
        parameters[ZORIMG_PARAM_COLOR_SPACE].IntValue = colorSpace;
    }
};

// Builds an image with different X and Y resolutions, 240 and 300, so that a swap of the two shows
// in the bytes. The fields carry them per ten inches, as 2400 (0x0960) and 3000 (0x0BB8).
std::unique_ptr<zorImgAFPIOCAImage> ioca(const Bytes& data, ZORIMG_COMPRESSION compression, int bpp, long width = 1728,
                                         long height = 2200)
{
    std::unique_ptr<zorImgAFPIOCAImage> image(new zorImgAFPIOCAImage());
    image->setData(data.data(), data.size());
    image->setCompressionType(compression);
    image->setBitsPerPixel(bpp);
    image->setImageSize({width, height});
    image->setResolution(240);
    image->setYResolution(300);
    return image;
}

// Runs body and returns the message of the exception it throws, or an empty string when it throws
// none. The library throws pointers, so the text is copied before the exception is deleted.
std::string zilOf(std::function<void()> body)
{
    try {
        body();
    } catch (zorImgException* e) {
        std::string text = e->getExcMsg() != nullptr ? e->getExcMsg() : "";
        delete e;
        return text;
    }
    return "";
}

} // namespace

// Single fields and their bytes, one case per row.
TEST(zorImgAFPSFI, FieldsByteForByte)
{
    const unsigned char c1c2c3[] = {0xC1, 0xC2, 0xC3};
    const unsigned char twelve[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const unsigned char text[] = "123456789012345678901";
    // Each row pairs a call with the full bytes it must leave in an empty stream. In the rows,
    // only the argument 1 puts a 0x5A in front; 0 and 2 leave it out. Overlay names fill exactly
    // eight bytes: three are padded with zeros and twelve are cut, so both rows have the length
    // 0x10, eight bytes of header and eight of name.
    const struct {
        const char* name;
        std::function<int(zorImgIOStream*)> write;
        const char* bytes;
    } cases[] = {
        {"BIM with 5A", [](zorImgIOStream* s) { return zorImgAFPSFI::writeBIM(s, 1); }, "5A 00 08 D3 A8 FB 00 00 00"},
        {"BIM without 5A", [](zorImgIOStream* s) { return zorImgAFPSFI::writeBIM(s, 2); }, "00 08 D3 A8 FB 00 00 00"},
        {"Begin Overlay", [&](zorImgIOStream* s) { return zorImgAFPSFI::writeBeginOly(s, 1, c1c2c3, 3); },
         "5A 00 10 D3 A8 DF 00 00 00 C1 C2 C3 00 00 00 00 00"},
        {"Begin Overlay, long name", [&](zorImgIOStream* s) { return zorImgAFPSFI::writeBeginOly(s, 0, twelve, 12); },
         "00 10 D3 A8 DF 00 00 00 01 02 03 04 05 06 07 08"},
        {"Page Descriptor", [](zorImgIOStream* s) { return zorImgAFPSFI::writePageDescriptor(s, 0, 1728, 2200, 2400, 2400); },
         "00 17 D3 A6 AF 00 00 00 00 00 09 60 09 60 00 06 C0 00 08 98 00 00 00"},
        {"No Operation", [&](zorImgIOStream* s) { return zorImgAFPSFI::writeNOP(s, 0, text, 3); },
         "00 0B D3 EE EE 00 00 00 31 32 33"},
        {"IDE Structure CMYK 32", [](zorImgIOStream* s) { return zorImgAFPSFI::writeIDEStructure(s, 1, 0, 2, 32); },
         "9B 09 00 04 00 00 00 08 08 08 08"},
        {"IDE Structure RGB 24", [](zorImgIOStream* s) { return zorImgAFPSFI::writeIDEStructure(s, 1, 0, 1, 24); },
         "9B 08 00 01 00 00 00 08 08 08"},
        {"IDE Structure YCbCr 8", [](zorImgIOStream* s) { return zorImgAFPSFI::writeIDEStructure(s, 1, 0, 3, 8); },
         "9B 08 00 12 00 00 00 08 00 00"},
        {"IDE Structure, unknown space", [](zorImgIOStream* s) { return zorImgAFPSFI::writeIDEStructure(s, 1, 0, 7, 24); },
         "9B 08 00 01 00 00 00 00 00 00"},
        {"Begin Segment G4", [](zorImgIOStream* s) { return zorImgAFPSFI::writeBeginSegment(s, 1, 16, 8, 2400, 3000, 0x82, 1, 0, 1); },
         "70 00 91 01 FF 94 09 00 09 60 0B B8 00 10 00 08 95 03 82 01 00 96 01 01"},
        {"Begin Segment JPEG", [](zorImgIOStream* s) { return zorImgAFPSFI::writeBeginSegment(s, 1, 16, 8, 2400, 3000, 0x83, 1, 0, 24); },
         "70 00 91 01 FF 94 09 00 09 60 0B B8 00 10 00 08 95 03 83 01 00 96 01 18 9F 0A 10 00 83 00 00 00 C0 00 00 00"},
        {"Band Image Data", [&](zorImgIOStream* s) { return zorImgAFPSFI::writeBandImageData(s, 1, 2, c1c2c3, 3); },
         "FE 9C 00 06 02 00 00 C1 C2 C3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stream for each row keeps the bytes of one case out of the next.
        zorImgBufferIOStream stream("s", ZORIMG_SRM_OPRN_WRITE);
        EXPECT_EQ(1, c.write(&stream));
        EXPECT_EQ(hex(c.bytes), contents(stream));
    }
    zorImgBufferIOStream nop("s", ZORIMG_SRM_OPRN_WRITE);
    zorImgAFPSFI::writeNOP(&nop, 0, text, 21);
    Bytes nopBytes = contents(nop);
    // 21 bytes of text and 8 of header make 29, which is the 0x1D in the length; no 0x5A is
    // written because the second argument is 0.
    EXPECT_EQ(29u, nopBytes.size());
    EXPECT_EQ(hex("00 1D D3 EE EE 00 00 00"), Bytes(nopBytes.begin(), nopBytes.begin() + 8));
    zorImgBufferIOStream fs45("s", ZORIMG_SRM_OPRN_WRITE);
    zorImgAFPSFI::writeBeginSegmentFS45(&fs45, 1, 711, 497, 3000, 3000);
    // Only the total size is checked for this segment, not its bytes.
    EXPECT_EQ(60u, contents(fs45).size());
}

// A write that takes fewer bytes than asked has to come back as -1, from a single field as well as
// from a function that writes several in a row.
TEST(zorImgAFPSFI, ShortWritesFailAndStopComposites)
{
    shortStream none(0);
    EXPECT_EQ(-1, zorImgAFPSFI::writeBIM(&none, 1));
    // BAG (9 bytes) and a cut PGD: no EAG follows.
    shortStream cut(12);
    // Here the first part succeeds and a later one fails, so the -1 must be passed up from inside
    // the sequence. The limit of 12 leaves 3 bytes for the field after the 9 of BAG.
    EXPECT_EQ(-1, zorImgAFPSFI::writeAEG(&cut, 1, 10, 10, 3000, 3000));
    EXPECT_EQ(12u, cut.written);
}

namespace {

// A big-endian value of n bytes at offset of a field's data; -1 past its end.
long valueAt(const afpField* field, size_t offset, size_t n)
{
    // A missing field or a range past the data gives -1, which no expected value in the table
    // below equals, so a field that is too short fails its row.
    if (field == nullptr || offset + n > field->data.size())
        return -1;
    long value = 0;
    // The bytes 00 06 C0 become 0, then 6, then 6 * 256 + 192 = 1728. Eight bytes fill a 64-bit
    // long completely, which the row for the EDT name uses.
    for (size_t i = 0; i < n; i++)
        value = value << 8 | field->data[offset + i];
    return value;
}

} // namespace

// A document with one image page, read back by the core's field reader:
// every value of the descriptors and positions against what was asked, so a
// swapped width and height, swapped resolutions or a wrong rotation fail.
TEST(zorImgAFPSFI, PageFieldsReadBackWithTheirInputs)
{
    // The first two rows exchange width with height and the two resolutions with each other. The
    // third uses the ends of the 16-bit range, where a value cut to fewer bytes or read as signed
    // would differ.
    const struct {
        uint16_t width, height, xUnits, yUnits;
        unsigned char functionSet;
    } inputs[] = {
        {1728, 2200, 2400, 3000, 0x0A},
        {2200, 1728, 3000, 2400, 0x0B},
        {65535, 1, 1, 65535, 0x2D},
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(std::to_string(in.width) + "x" + std::to_string(in.height) + " at " +
                     std::to_string(in.xUnits) + "/" + std::to_string(in.yUnits));
        zorImgBufferIOStream stream("p.afp", ZORIMG_SRM_OPRN_WRITE);
        // The order of calls is the nesting of the document: the page opens and closes between its
        // begin and its end. ASSERT stops at the first failed write, as the fields after it would
        // be meaningless.
        ASSERT_EQ(1, zorImgAFPSFI::writeBeginDoc(&stream, 1));
        ASSERT_EQ(1, zorImgAFPSFI::writeBeginPage(&stream, 1, in.width, in.height, in.xUnits, in.yUnits,
                                                  in.functionSet));
        ASSERT_EQ(1, zorImgAFPSFI::writeEndPage(&stream, 1));
        ASSERT_EQ(1, zorImgAFPSFI::writeEndDoc(&stream, 1));
        const std::vector<afpField> fields = afpFields(contents(stream));

        std::vector<unsigned> order;
        for (const afpField& f : fields)
            order.push_back(f.id);
        // Four calls yield fourteen fields, because the page functions also write the page's
        // environment group and its image with descriptor and position. The identifiers here lack
        // the leading D3 that fieldsOf() keeps.
        EXPECT_EQ((std::vector<unsigned>{0xA8A8, 0xA8AF, 0xA8C9, 0xA6AF, 0xA9C9, 0xA8FB, 0xA8C7, 0xA66B, 0xAC6B,
                                         0xA6FB, 0xA9C7, 0xA9FB, 0xA9AF, 0xA9A8}),
                  order);

        const afpField* bdt = afpFirst(fields, 0xA8A8);
        const afpField* pgd = afpFirst(fields, 0xA6AF);
        const afpField* obd = afpFirst(fields, 0xA66B);
        const afpField* obp = afpFirst(fields, 0xAC6B);
        const afpField* idd = afpFirst(fields, 0xA6FB);
        const afpField* edt = afpFirst(fields, 0xA9A8);
        // Offsets count from the start of a field's data, after its header. The lengths follow
        // from the parts: in the BDT the triplets start at 10, 16 and 21 and take 6, 5 and 0x34 =
        // 52 bytes, which ends at 73. The OBD is 3 + 8 + 9 = 20 bytes, and the OBP is one byte and
        // a group of 23.
        const struct {
            const char* what;
            const afpField* field;
            size_t offset, n;
            long expected;
        } values[] = {
            {"BDT data length", bdt, 0, 0, 73},
            {"BDT name", bdt, 0, 4, 0x40404040},
            {"BDT name, second half", bdt, 4, 4, 0x40404040},
            {"BDT reserved", bdt, 8, 2, 0},
            {"BDT CGCSGID triplet length and id", bdt, 10, 2, 0x0601},
            {"BDT character set", bdt, 12, 2, 697},
            {"BDT code page", bdt, 14, 2, 500},
            {"BDT interchange set triplet length and id", bdt, 16, 2, 0x0518},
            {"BDT interchange set type", bdt, 18, 1, 1},
            {"BDT interchange set identifier", bdt, 19, 2, 0x0C00},
            {"BDT qualified name triplet length and id", bdt, 21, 2, 0x3402},
            {"BDT qualified name type and format", bdt, 23, 2, 0x0100},
            {"BDT qualified name, last bytes", bdt, 69, 4, 0},
            {"EDT name", edt, 0, 8, 0x4040404040404040},
            {"PGD data length", pgd, 0, 0, 15},
            {"PGD unit bases", pgd, 0, 2, 0},
            {"PGD X units", pgd, 2, 2, in.xUnits},
            {"PGD Y units", pgd, 4, 2, in.yUnits},
            {"PGD width", pgd, 6, 3, in.width},
            {"PGD height", pgd, 9, 3, in.height},
            {"PGD reserved", pgd, 12, 3, 0},
            {"OBD data length", obd, 0, 0, 20},
            {"OBD descriptor position triplet", obd, 0, 3, 0x034301},
            {"OBD units triplet length and id", obd, 3, 2, 0x084B},
            {"OBD unit bases", obd, 5, 2, 0},
            {"OBD X units", obd, 7, 2, in.xUnits},
            {"OBD Y units", obd, 9, 2, in.yUnits},
            {"OBD size triplet length, id and type", obd, 11, 3, 0x094C02},
            {"OBD width", obd, 14, 3, in.width},
            {"OBD height", obd, 17, 3, in.height},
            {"OBP data length", obp, 0, 0, 24},
            {"OBP position id", obp, 0, 1, 1},
            {"OBP repeating group length", obp, 1, 1, 23},
            {"OBP X offset", obp, 2, 3, 0},
            {"OBP Y offset", obp, 5, 3, 0},
            {"OBP X axis rotation", obp, 8, 2, 0x0000},
            {"OBP Y axis rotation", obp, 10, 2, 0x2D00},
            {"OBP reserved", obp, 12, 1, 0},
            {"OBP content X offset", obp, 13, 3, 0},
            {"OBP content Y offset", obp, 16, 3, 0},
            {"OBP content X axis rotation", obp, 19, 2, 0x0000},
            {"OBP content Y axis rotation", obp, 21, 2, 0x2D00},
            {"OBP reference coordinate system", obp, 23, 1, 1},
            {"IDD data length", idd, 0, 0, 13},
            {"IDD unit base", idd, 0, 1, 0},
            {"IDD X resolution", idd, 1, 2, in.xUnits},
            {"IDD Y resolution", idd, 3, 2, in.yUnits},
            {"IDD width", idd, 5, 2, in.width},
            {"IDD height", idd, 7, 2, in.height},
            {"IDD function set field code and length", idd, 9, 2, 0xF702},
            {"IDD function set category", idd, 11, 1, 1},
            {"IDD function set", idd, 12, 1, in.functionSet},
        };
        for (const auto& v : values) {
            SCOPED_TRACE(v.what);
            // Must come before the size is read, because a row with n == 0 uses the pointer
            // directly and not through valueAt().
            ASSERT_NE(nullptr, v.field);
            // A row of no bytes holds the field's data length.
            const long got = v.n == 0 ? static_cast<long>(v.field->data.size()) : valueAt(v.field, v.offset, v.n);
            EXPECT_EQ(v.expected, got);
        }
    }
}

// Image data is split into pieces of 8,000 bytes, one IPD field each. The first field also carries
// the segment's opening and the last its end, so the lengths differ even where the pieces are
// equal.
TEST(zorImgAFPVisitor, ImagePictureDataOfChunks)
{
    const struct {
        const char* name;
        size_t bytes;
        ZORIMG_COMPRESSION compression;
        int bpp;
        // Lengths as stored in the fields, with the 8 header bytes. For 20,000 bytes: 8 + 24 of
        // opening + 4 + 8000 = 8036, then 8 + 4 + 8000 = 8012, then 8 + 4 + 4000 + 4 of end =
        // 4016. Exactly 8,000 bytes stay in one field, 8 + 24 + 4 + 8000 + 4 = 8040. JPEG at 24
        // bits has an opening of 36 and an IDE structure of 10, so 8 + 36 + 10 + 4 + 100 + 4 =
        // 162.
        std::vector<size_t> ipdLengths;
    } cases[] = {
        {"20,000 G4 bytes", 20000, ZORIMG_COMPRESSION_G4, 1, {8036, 8012, 4016}},
        {"8,000 G4 bytes", 8000, ZORIMG_COMPRESSION_G4, 1, {8040}},
        {"100 JPEG bytes at 24 bits", 100, ZORIMG_COMPRESSION_JPEG, 24, {162}},
        {"100 JPEG bytes at 32 bits", 100, ZORIMG_COMPRESSION_JPEG, 32, {152}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Writer w(1, 1);
        zorImgAFPVisitor visitor(&w.stream, w.parameters);
        auto image = ioca(Bytes(c.bytes, 0x11), c.compression, c.bpp);
        EXPECT_EQ(1, image->write(&visitor));
        auto fields = fieldsOf(contents(w.stream));
        // Six fields come before the image data and one after it. The count is asserted because
        // the checks below index into the list.
        ASSERT_EQ(7 + c.ipdLengths.size(), fields.size());
        EXPECT_EQ(0xD3A8FBu, fields[0].first);
        EXPECT_EQ(0xD3A9FBu, fields.back().first);
        for (size_t i = 0; i < c.ipdLengths.size(); i++) {
            EXPECT_EQ(0xD3EEFBu, fields[6 + i].first);
            // fieldsOf() strips the header, so its 8 bytes are added back to compare with the
            // stored length.
            EXPECT_EQ(c.ipdLengths[i], fields[6 + i].second.size() + 8);
        }
        // The IDD names the function set and the resolutions per ten inches.
        const Bytes& idd = fields[4].second;
        EXPECT_EQ(hex("00 09 60 0B B8"), Bytes(idd.begin(), idd.begin() + 5));
        // The last byte of the IDD depends on the depth: 0x0B at 24 bits, 0x2D at 32 and 0x0A for
        // the one-bit images.
        EXPECT_EQ(c.bpp == 24 ? 0x0B : c.bpp == 32 ? 0x2D : 0x0A, idd.back());
    }
}

TEST(zorImgAFPVisitor, JpegSegmentCarriesItsIdeStructure)
{
    Writer w(1, 1);
    zorImgAFPVisitor visitor(&w.stream, w.parameters);
    auto image = ioca(Bytes(100, 0x22), ZORIMG_COMPRESSION_JPEG, 24);
    visitor.writeIOCAImage(image.get());
    Bytes ipd = fieldsOf(contents(w.stream))[6].second;
    EXPECT_EQ(hex("70 00 91 01 FF 94 09 00"), Bytes(ipd.begin(), ipd.begin() + 8));
    // The JPEG opening is 36 bytes long, so the IDE structure starts at 36 and takes 10. The image
    // data follows at 46 with its own length, 0x0064 for the 100 bytes.
    EXPECT_EQ(hex("9B 08 00 01 00 00 00 08 08 08 FE 92 00 64"), Bytes(ipd.begin() + 36, ipd.begin() + 50));

    // The same image with colour space 0 in the parameters: the choice comes from the writer's
    // parameters, not from the image.
    Writer ycbcr(1, 0);
    zorImgAFPVisitor second(&ycbcr.stream, ycbcr.parameters);
    second.writeIOCAImage(image.get());
    // Byte 39 is the fourth of the IDE structure, the one that names the colour space: 0x12 here
    // against 0x01 above.
    EXPECT_EQ(0x12, fieldsOf(contents(ycbcr.stream))[6].second[39]);
}

// With the wrapper parameter at 0 the output is the IOCA segment alone, with no structured fields
// around it, so the bytes are compared without fieldsOf().
TEST(zorImgAFPVisitor, BareSegmentWithoutWrapper)
{
    Writer w(0);
    zorImgAFPVisitor visitor(&w.stream, w.parameters);
    auto image = ioca(Bytes(10, 0x33), ZORIMG_COMPRESSION_G4, 1, 16, 8);
    EXPECT_EQ(0, visitor.writeIOCAImage(image.get()));
    Bytes out = contents(w.stream);
    EXPECT_EQ(hex("70 00 91 01 FF"), Bytes(out.begin(), out.begin() + 5));
    // 24 bytes of opening, 4 in front of the data, the 10 data bytes and 4 that end the image and
    // the segment.
    EXPECT_EQ(24u + 4 + 10 + 4, out.size());
    EXPECT_EQ(hex("93 00 71 00"), Bytes(out.end() - 4, out.end()));

    auto empty = ioca(Bytes(), ZORIMG_COMPRESSION_G4, 1);
    // The data() of an empty vector may or may not be null, so null is set explicitly to reach the
    // message.
    empty->setData(nullptr, 0);
    EXPECT_EQ("ZIL048: Image data is null", zilOf([&] { visitor.writeIOCAImage(empty.get()); }));
}

// A written image reads back through the IOCA library unchanged.
TEST(zorImgAFPVisitor, WrittenSegmentsParseBack)
{
    // More than two pieces of 8,000 bytes, so reading back also proves that the pieces join
    // correctly. The step of 7 runs through all 256 byte values before it repeats, and 8,000 is no
    // multiple of 256, so a lost or exchanged piece changes the data.
    Bytes data(20000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<unsigned char>(i * 7);
    Writer w(1);
    zorImgAFPVisitor visitor(&w.stream, w.parameters);
    auto image = ioca(data, ZORIMG_COMPRESSION_G4, 1, 1728, 2200);
    visitor.writeIOCAImage(image.get());
    // The segment is spread over several IPD fields, and the reader takes it as one block. Joining
    // the field data in order restores it without the field headers.
    Bytes segment;
    for (auto& field : fieldsOf(contents(w.stream)))
        if (field.first == 0xD3EEFB)
            segment.insert(segment.end(), field.second.begin(), field.second.end());
    _zorIOCA* handle = nullptr;
    zioca_initialize(segment.data(), segment.size(), 0, &handle);
    // The calls build on each other: the header first, then the first tile, then that tile's data.
    // Each is asserted because the next one uses its result.
    ASSERT_EQ(0, zioca_readHeader(handle));
    _zorTile* tile = nullptr;
    ASSERT_EQ(0, zioca_getFirstTile(handle, &tile));
    ASSERT_EQ(0, zioca_readTileImageData(handle, tile));
    EXPECT_EQ(1728u, tile->props->width);
    EXPECT_EQ(2200u, tile->props->height);
    EXPECT_EQ(2400, tile->props->xResolution);
    EXPECT_EQ(3000, tile->props->yResolution);
    EXPECT_EQ(0x82, tile->props->compression);
    EXPECT_EQ(data, Bytes(tile->bandData[0]->data, tile->bandData[0]->data + tile->bandData[0]->length));
    zioca_finalize(&handle);
}

TEST(zorImgAFPVisitor, OverlayWithCommentsAndItsImage)
{
    Writer w(1);
    strcpy(w.parameters[ZORIMG_PARAM_CREATOR].StringValue, "V");
    zorImgAFPVisitor visitor(&w.stream, w.parameters);
    // Page numbers count from zero here and from one in the written comment, which says Page:1.
    visitor.setPageNr(0);
    visitor.setIPFileName("C:\\in\\x.tif");
    zorImgAFPOly overlay;
    overlay.setSize({100, 50});
    overlay.setResolution(300);
    // release() gives up the image, so nothing in this test deletes it afterwards.
    overlay.setObject(ioca(Bytes(5, 0x44), ZORIMG_COMPRESSION_G4, 1, 100, 50).release());
    EXPECT_EQ(1, overlay.write(&visitor));
    auto fields = fieldsOf(contents(w.stream));
    ASSERT_GE(fields.size(), 18u);
    EXPECT_EQ(0xD3A8DFu, fields[0].first);
    EXPECT_EQ(hex("E9 D6 D9 00 00 00 00 00"), fields[0].second); // "ZOR" in EBCDIC
    // Six comment fields follow the overlay's begin. The creator appears twice, in EBCDIC in field
    // 1 and in ASCII in field 4.
    for (int i = 1; i <= 6; i++)
        EXPECT_EQ(0xD3EEEEu, fields[static_cast<size_t>(i)].first);
    EXPECT_EQ(Bytes{0xE5}, fields[1].second); // "V" in EBCDIC
    EXPECT_EQ(Bytes{'V'}, fields[4].second);
    std::string third(fields[6].second.begin(), fields[6].second.end());
    // The backslashes of the input path come out as slashes, and the overlay's name is that of the
    // stream.
    EXPECT_EQ("TIFF:C:/in/x.tif, Page:1, OLY:a.oly", third);
    // The rest of the text depends on the time of the run, so only its start is compared; find()
    // gives 0 when the text begins with it.
    EXPECT_EQ(0, std::string(fields[5].second.begin(), fields[5].second.end()).find("Creation Date: "));
    EXPECT_EQ(0xD3A8C9u, fields[7].first);
    // 300 per inch becomes 3000 (0x0BB8) in both directions, and the size 100 by 50 is 0x64 by
    // 0x32.
    EXPECT_EQ(hex("00 00 0B B8 0B B8 00 00 64 00 00 32 00 00 00"), fields[8].second);
    EXPECT_EQ(0xD3A8FBu, fields[10].first);
    EXPECT_EQ(0xD3A9DFu, fields.back().first);

    // Five bytes end inside the very first field. The visitor turns that failed write into an
    // exception whose message names the field.
    shortStream cut(5);
    zorImgAFPVisitor failing(&cut, w.parameters);
    EXPECT_EQ("ZIL047: Error while writing Begin Overlay SFI", zilOf([&] { overlay.write(&failing); }));
}

namespace {

// The smallest AFP encoder: the base class does everything the test looks at.
class bareAFPEncoder : public zorImgAFPEncoder {
public:
    using zorImgAFPEncoder::zorImgAFPEncoder;
    // These overrides do nothing; they are there so that the class can be instantiated.
    void initialize(zorImgParamValue*, _zorImgInfo*) override {}
    void finalize() override {}
    int writeLine(unsigned char*, unsigned long) override { return 0; }
    int writeColorTable(_zorRGBQuad*, int) override { return 0; }
    void encode(zorImgDecoder*) override {}
    void encode(_zorImgDIB*) override {}
};

// A writer that counts its own destruction.
class countedVisitor : public zorImgAFPVisitor {
public:
    explicit countedVisitor(int& destroyed) : destroyed(destroyed) {}
    ~countedVisitor() override { destroyed++; }
    // A reference to the test's counter, so the count can still be read after the object is gone.
    // The counter has to outlive the visitor.
    int& destroyed;
};

} // namespace

// The encoder deletes its visitor when another one or null replaces it, and when it is itself
// destroyed. Callers must therefore pass a visitor made with new and not delete it.
TEST(zorImgAFPEncoder, OwnsItsWriter)
{
    int first = 0, second = 0;
    {
        // Declared before the encoder, so the stream still exists while the encoder is destroyed.
        zorImgBufferIOStream stream("e.afp", ZORIMG_SRM_OPRN_WRITE);
        bareAFPEncoder encoder(&stream);
        EXPECT_EQ(3, encoder.getType());
        EXPECT_EQ(nullptr, encoder.getVisitor());
        countedVisitor* a = new countedVisitor(first);
        encoder.setVisitor(a);
        encoder.setVisitor(a); // the present writer again stays alive
        EXPECT_EQ(0, first);
        encoder.setVisitor(new countedVisitor(second));
        EXPECT_EQ(1, first);
        encoder.setVisitor(nullptr);
        EXPECT_EQ(1, second);
        EXPECT_EQ(nullptr, encoder.getVisitor());
        // Counts on first again: it stands at 1 from the replacement above and reaches 2 when the
        // block ends.
        encoder.setVisitor(new countedVisitor(first));
    }
    EXPECT_EQ(2, first); // destroyed with the encoder
}
