/*
 * Drives the IOCA library from segment bytes to finished bitmaps and pins down return codes,
 * header fields, pixels and error texts. Opened makes the calls in the order that decoding needs:
 * initialize, read the header, take the first tile, load its image data, then decompress on
 * request and finalize at the end. The CCITT row decoders are also called directly; they answer 1
 * for success where zioca_decompress answers 0. Their last message is fetched without a handle, so
 * a test reads it right after the call that failed.
 */
#include "iocaTestSupport.h"
#include "zorIOCAInternal.h"
#include "zorImgRecords.h"
#include "zorImgUtils.h"

#include <cstdio>
#include <memory>

namespace {

// Keeps a segment together with the handle opened over it. The library is given a pointer into
// bytes, so the buffer has to outlive the handle; it does, because the destructor body finalizes
// the handle before the members are destroyed. Of the results in the constructor, only that of
// zioca_readHeader is kept. A segment without a tile leaves tile null, and a failed data load
// shows up later, in decompress.
struct Opened {
    Bytes bytes;
    _zorIOCA* handle = nullptr;
    _zorTile* tile = nullptr;
    int readResult = 0;
    explicit Opened(Bytes data, int trace = 0) : bytes(std::move(data))
    {
        zioca_initialize(bytes.data(), bytes.size(), trace, &handle);
        readResult = zioca_readHeader(handle);
        zioca_getFirstTile(handle, &tile);
        if (tile != nullptr)
            zioca_readTileImageData(handle, tile);
    }
    ~Opened() { zioca_finalize(&handle); }
    // The caller's pointer takes ownership of the new bitmap. After a failure raw is still null,
    // so reset also drops the bitmap of an earlier call; a test can reuse one pointer and still
    // check it for null.
    int decompress(std::unique_ptr<_zorDIB>* dib)
    {
        _zorDIB* raw = nullptr;
        int result = zioca_decompress(handle, tile, &raw);
        dib->reset(raw);
        return result;
    }
};

const tagBITMAPINFOHEADER* headerOf(const _zorDIB& dib)
{
    return reinterpret_cast<const tagBITMAPINFOHEADER*>(dib.header);
}

// Valid for one-bit bitmaps, where the pixels follow a 40-byte header and a colour table of two
// 4-byte entries. Rows come in image order and are packed to whole bytes, not padded to four: in a
// mask 8 pixels wide, row 1 starts at offset 1.
const unsigned char* pixelsOf(const _zorDIB& dib)
{
    return dib.buffer + 40 + 8;
}

// IBM MMR: end of line, tag bit, a white first row of the width in MH, end
// of line, tag bit, then two-dimensional rows.
iocaBitWriter mmrStart(const std::string& whiteRow)
{
    iocaBitWriter bits;
    bits << "000000000001" << "1" << whiteRow << "000000000001" << "1";
    return bits;
}

// MH of a white run of 1,728: make-up 1728, terminating 0.
const char* const kWhite1728 = "010011011" "00110101";

} // namespace

TEST(zioca, TextsOfCodesAndNames)
{
    // -12 and -28 are results that other tests do get from the library, yet both have the same
    // fallback text as 5.
    const struct {
        int code;
        const char* text;
    } messages[] = {
        {0, ""},
        {-1, "Object type is not an IOCA Image."},
        {-12, "Unknown error"},
        {-19, "Band count is invalid"},
        {-28, "Unknown error"},
        {-29, "Decompression of IBM MMR image data failed."},
        {5, "Unknown error"},
    };
    for (const auto& m : messages)
        EXPECT_STREQ(m.text, zioca_getErrorMessage(m.code)) << m.code;
    EXPECT_STREQ("G4 Modified Modified Read", zioca_getCompressionName(0x182));
    EXPECT_STREQ("Unknown", zioca_getCompressionName(2));
    EXPECT_STREQ("YCbCr color space", zioca_getColorSpaceName(18));
    EXPECT_STREQ("1.8", zioca_getVersion());
}

TEST(zioca, NullArgumentsAndIteration)
{
    _zorTile* tile = nullptr;
    EXPECT_EQ(-15, zioca_readHeader(nullptr));
    EXPECT_EQ(-15, zioca_getFirstTile(nullptr, &tile));
    EXPECT_EQ(0, zioca_getWidthFromData(nullptr));
    EXPECT_EQ(-15, zioca_finalize(nullptr));
    // The address of a null handle is accepted, while a null address is an error. Finalizing also
    // sets the caller's handle to null, as the end of this test checks.
    _zorIOCA* none = nullptr;
    EXPECT_EQ(0, zioca_finalize(&none));

    // A segment that begins and ends with no image content between. Reading it succeeds, but
    // asking for a tile answers -22 both before and after the read.
    Bytes noContent = iocaHex("70 00 71 00");
    _zorIOCA* handle = nullptr;
    zioca_initialize(noContent.data(), noContent.size(), 0, &handle);
    EXPECT_EQ(-22, zioca_getFirstTile(handle, &tile));
    EXPECT_EQ(nullptr, handle->traceList);
    EXPECT_EQ(0, zioca_readHeader(handle));
    EXPECT_EQ(-22, zioca_getFirstTile(handle, &tile));
    EXPECT_EQ(nullptr, tile);
    EXPECT_EQ(-16, zioca_readTileImageData(handle, nullptr));
    // Only the address matters here. The setter returns the handler it replaces: null the first
    // time, then &marker when null is put back.
    int marker = 0;
    EXPECT_EQ(nullptr, zioca_setErrorHandler(handle, &marker));
    EXPECT_EQ(&marker, zioca_setErrorHandler(handle, nullptr));
    EXPECT_EQ(0, zioca_finalize(&handle));
    EXPECT_EQ(nullptr, handle);
}

// What zioca_decompress answers, by the kind of tile.
TEST(zioca, DecompressRefusesWhatItCannotDecode)
{
    Bytes oneBandJpeg = iocaBilevelSegment(8, 8, 0x83, Bytes(10, 0));
    Bytes noData = iocaHex("70 00 91 01 FF 94 09 00 0B B8 0B B8 00 08 00 08 93 00 71 00");
    // Width and height are both 0xFFFFFFFF. At one bit a pixel that is about 2^29 bytes a row
    // times 2^32 rows, which no 32-bit size can hold.
    Bytes huge = iocaHex("70 00 91 01 FF FE BB 00 02 00 00 8C 00 B6 09 FF FF FF FF FF FF FF FF 01 95 02 03 01"
                         "FE 92 00 01 00 8D 00 93 00 71 00");
    const struct {
        const char* name;
        Bytes segment;
        int result;
    } cases[] = {
        {"four bands", iocaSegmentOf("bim.afp"), -17},
        {"one JPEG band", oneBandJpeg, -28},
        {"no data", noData, -18},
        {"bitmap beyond 32 bits", huge, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened does not stop at a failed data load, so the segment without data still reaches
        // zioca_decompress, which has to report the lack itself.
        Opened o(c.segment);
        std::unique_ptr<_zorDIB> dib;
        EXPECT_EQ(c.result, o.decompress(&dib));
        EXPECT_EQ(nullptr, dib);
    }
}

TEST(zioca, UncompressedSampleBecomesItsBitmap)
{
    Opened o(iocaSegmentOf("resource_name_match.afp"));
    std::unique_ptr<_zorDIB> dib;
    ASSERT_EQ(0, o.decompress(&dib));
    const tagBITMAPINFOHEADER* h = headerOf(*dib);
    EXPECT_EQ(608, h->biWidth);
    EXPECT_EQ(200, h->biHeight);
    EXPECT_EQ(1, h->biBitCount);
    // 608 pixels take 608 / 8 = 76 bytes a row, so the 200 rows are 15,200 bytes, and the
    // uncompressed band can be compared with the bitmap as one block.
    EXPECT_EQ(76u * 200, h->biSizeImage);
    EXPECT_EQ(11811, h->biXPelsPerMeter); // 3000 per ten inches
    EXPECT_EQ(0, memcmp(o.tile->bandData[0]->data, pixelsOf(*dib), 76 * 200));
    // Offset 44 is the first byte of the second colour entry: 40 bytes of header plus 4 for the
    // first entry.
    EXPECT_EQ(255, dib->buffer[44]); // colour table: black, then white
}

TEST(zioca, PixelsPerMetreByUnitBase)
{
    // Each string holds the unit base and the horizontal resolution. Base 0 counts per ten inches:
    // 0x0960 is 2400, so 240 per inch or 9448.8 per metre, cut to 9448. Base 1 counts per ten
    // centimetres: 0x049D is 1181, which gives 11810. Base 2 passes the number through, 0x0100 as
    // 256. The 7873 for 2000 is one below the rounded value of 7874, so a change in the arithmetic
    // shows up here.
    const struct {
        const char* unitAndResolution;
        int perMetre;
    } cases[] = {{"00 07 D0", 7873}, {"00 09 60", 9448}, {"01 04 9D", 11810}, {"02 01 00", 256}};
    for (const auto& c : cases) {
        Bytes segment = iocaHex(std::string("70 00 91 01 FF 94 09 ") + c.unitAndResolution +
                                " 00 00 00 08 00 01 FE 92 00 01 00 93 00 71 00");
        Opened o(segment);
        std::unique_ptr<_zorDIB> dib;
        ASSERT_EQ(0, o.decompress(&dib)) << c.unitAndResolution;
        EXPECT_EQ(c.perMetre, headerOf(*dib)->biXPelsPerMeter) << c.unitAndResolution;
    }
}

// The G4 strip of the test page, through the library's bitmap decoding
// (the TIFF library) and through the library's own row decoder.
TEST(zioca, G4AndG3StripsDecodeToThePage)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    Bytes g3 = iocaFileBytes("ioca/page-g3.bin");

    Opened o(iocaBilevelSegment(width, height, 0x82, g4));
    std::unique_ptr<_zorDIB> dib;
    ASSERT_EQ(0, o.decompress(&dib));
    EXPECT_EQ(0, memcmp(page.data(), pixelsOf(*dib), page.size()));

    Bytes rows(page.size(), 0);
    uint64_t written = 0;
    // Success is 1 here, not 0. The argument after the height is the fill order, and written
    // receives the number of bytes produced, which must be the whole page.
    EXPECT_EQ(1, decodeG4MMR(g4.data(), g4.size(), "G4", width, height, 1, rows.data(), &written));
    EXPECT_EQ(page.size(), written);
    EXPECT_EQ(page, rows);

    Bytes g3rows(page.size(), 0);
    EXPECT_EQ(1, decodeG31D(g3.data(), g3.size(), "G3", width, height, 1, g3rows.data(), &written));
    EXPECT_EQ(page, g3rows);

    // Least significant bit first data with fill order 2.
    Bytes reversed = g4;
    for (unsigned char& b : reversed)
        b = reverseByte(b);
    Bytes lsbRows(page.size(), 0);
    // Mirroring the bits of each byte and passing fill order 2 must cancel out and give the same
    // page.
    EXPECT_EQ(1, decodeG4MMR(reversed.data(), reversed.size(), "G4", width, height, 2, lsbRows.data(), &written));
    EXPECT_EQ(page, lsbRows);
}

TEST(zioca, IbmMmrDecodesAndKeepsRowsBeforeAnError)
{
    unsigned width = 0, height = 0;
    Bytes page = iocaPbmRows("ioca/page.pbm", &width, &height);
    Opened o(iocaBilevelSegment(width, height, 0x01, iocaFileBytes("ioca/page-mmr.bin")));
    std::unique_ptr<_zorDIB> dib;
    ASSERT_EQ(0, o.decompress(&dib));
    EXPECT_EQ(page, Bytes(pixelsOf(*dib), pixelsOf(*dib) + page.size()));

    // 500 declared rows: 100 white rows (row 1 in MH, 99 vertical-0 rows),
    // then an end of line with a non-zero tail, a bad code in row 101.
    iocaBitWriter bits = mmrStart(kWhite1728);
    // A vertical-0 code is the single bit 1 and repeats the row above, so 99 ones make 99 more
    // white rows. The 64 ones at the end keep the data from running out at the bad code.
    bits << std::string(99, '1') << "0000000" << "1111" << std::string(64, '1');
    Bytes corrupt = iocaBilevelSegment(1728, 500, 0x01, bits.bytes());
    {
        Opened failing(corrupt);
        // dib still holds the page decoded above, so the null check also shows that a failure
        // replaces the old bitmap.
        EXPECT_EQ(-29, failing.decompress(&dib));
        EXPECT_EQ(nullptr, dib);
        EXPECT_STREQ("Decompression of IBM MMR image data failed.", zioca_getErrorMessage(-29));
        // The message counts scanlines from 0, so the bad 101st row is reported as 100.
        EXPECT_EQ("ImageName=IBMMMR, Bad code word at scanline 100 (XPos=0)", std::string(getLastCCITTErrorMsg()));
    }
    Opened kept(corrupt);
    // The flag is set on the handle and has to be there before decompress. The result then is 0,
    // and the header gives the rows decoded rather than the 500 declared: 100 rows of 216 bytes,
    // 21,600 in all.
    zioca_setIgnoreDecompError(kept.handle, 1);
    ASSERT_EQ(0, kept.decompress(&dib));
    EXPECT_EQ(100, headerOf(*dib)->biHeight);
    EXPECT_EQ(216u * 100, headerOf(*dib)->biSizeImage);

    // A corrupt first row (ten zeros and a one code nothing) fails whatever
    // the flag says.
    iocaBitWriter cut;
    cut << "000000000001" << "1" << "00000000001" << "11111111";
    Opened first(iocaBilevelSegment(1728, 10, 0x01, cut.bytes()));
    zioca_setIgnoreDecompError(first.handle, 1);
    // No row was completed before the error, so there is nothing to keep.
    EXPECT_EQ(-29, first.decompress(&dib));
}

TEST(zioca, WidthFromIbmMmrData)
{
    // The first row codes 1,700 white pixels (make-up 1664, terminating 36),
    // then ends on an end of line; 1,703 are declared.
    iocaBitWriter bits = mmrStart("011000" "00010101");
    bits << std::string(8, '1');
    Opened o(iocaBilevelSegment(1703, 8, 0x01, bits.bytes()), 1);
    // The measured width, 1664 + 36 = 1700, is returned and stored in actualWidth, while the
    // declared 1703 stays in width. The mode is checked as well, since measuring must leave the
    // handle ready for normal decoding.
    EXPECT_EQ(1700, zioca_getWidthFromData(o.handle));
    EXPECT_EQ(1700u, o.tile->props->actualWidth);
    EXPECT_EQ(1703u, o.tile->props->width);
    EXPECT_EQ(ZIOCA_MODE_NORMAL, o.handle->mode);

    Opened g4(iocaBilevelSegment(1703, 8, 0x82, Bytes(4, 0xFF)));
    // For compression 0x82 the answer is the declared width, even with four 0xFF bytes as data.
    EXPECT_EQ(1703, zioca_getWidthFromData(g4.handle));
}

TEST(zioca, CcittDataEndingEarlyOrMalformedFails)
{
    Bytes output(216 * 4, 0);
    uint64_t written = 99;
    int64_t rows = 0;
    // Three white rows decoded, four declared.
    iocaBitWriter three = mmrStart(kWhite1728);
    // Two vertical-0 codes after the MH row make three rows of 216 bytes, 648 in all.
    three << "11";
    Bytes data = three.bytes();
    EXPECT_EQ(1, decodeIBMMMR(data.data(), data.size(), "IBMMMR", 1728, 3, 1, output.data(), &written, false, &rows));
    EXPECT_EQ(3, rows);
    EXPECT_EQ(216u * 3, written);
    // One row too few is an error. Without the flag written drops to 0; with it, in the next call,
    // written is 648, but the decoder still answers -29. Turning such a case into a 0 with a
    // shorter bitmap happens in zioca_decompress.
    EXPECT_EQ(-29, decodeIBMMMR(data.data(), data.size(), "IBMMMR", 1728, 4, 1, output.data(), &written, false, &rows));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(-29, decodeIBMMMR(data.data(), data.size(), "IBMMMR", 1728, 4, 1, output.data(), &written, true, &rows));
    EXPECT_EQ(216u * 3, written);
    // No end of line before row 1.
    Bytes noEol(40, 0xAA);
    // 0xAA is 10101010, which never has two zeros in a row, so the eleven zeros of an end of line
    // cannot occur.
    EXPECT_EQ(-29, decodeIBMMMR(noEol.data(), noEol.size(), "IBMMMR", 1728, 2, 1, output.data(), &written, false,
                                &rows));
    EXPECT_EQ(-6, decodeIBMMMR(data.data(), data.size(), "IBMMMR", 1728, 3, 1, nullptr, &written, false, &rows));
    // Uncompressed mode in a two-dimensional row.
    iocaBitWriter ext = mmrStart(kWhite1728);
    // The prefix 0000001 announces an extension, and the 111 after it selects uncompressed mode.
    // The MH row before it is complete, so rows is 1.
    ext << "0000001111" << std::string(40, '1');
    Bytes extData = ext.bytes();
    EXPECT_EQ(-29, decodeIBMMMR(extData.data(), extData.size(), "IBMMMR", 1728, 3, 1, output.data(), &written, false,
                                &rows));
    EXPECT_EQ(1, rows);
    // A find result of 0 means the message starts with this text; what follows it is left open.
    EXPECT_EQ(0, std::string(getLastCCITTErrorMsg()).find("ImageName=IBMMMR, Uncompressed data (not supported)"));
}

// With a trace, the G4 strip behind its synthetic header is left as ioca.tif
// in the run's debug folder.
TEST(zioca, TracedG4DecodingLeavesItsTiff)
{
    std::unique_ptr<char[]> path(zorImgUtils::getDebugFilePath("ioca.tif"));
    ASSERT_NE(nullptr, path);
    // A file left by an earlier run would otherwise satisfy the checks below.
    remove(path.get());
    unsigned width = 0, height = 0;
    iocaPbmRows("ioca/page.pbm", &width, &height);
    Bytes g4 = iocaFileBytes("ioca/page-g4.bin");
    Opened o(iocaBilevelSegment(width, height, 0x82, g4), 1);
    std::unique_ptr<_zorDIB> dib;
    ASSERT_EQ(0, o.decompress(&dib));
    std::string file = vmrReadFile(path.get());
    // 194 is the length of the synthetic header, the same number that the header itself stores as
    // the offset of the strip data (C2 hex). The G4 bytes follow unchanged in length.
    EXPECT_EQ(194 + g4.size(), file.size());
    // The explicit length 4 is needed because the signature ends in a zero byte, where a plain
    // string comparison would stop.
    EXPECT_EQ(0, file.compare(0, 4, "II*\0", 4));
}

TEST(zioca, TransparencyMaskDecodesOnItsOwn)
{
    Bytes segment = iocaHex("70 00 91 01 FF 94 09 00 0B B8 0B B8 00 10 00 02 95 02 03 01"
                            "FE 92 00 04 FF FF FF FF"
                            "8E 00 94 09 00 0B B8 0B B8 00 08 00 02 95 02 03 01 FE 92 00 02 A5 5A 8F 00"
                            "93 00 71 00");
    Opened o(segment);
    ASSERT_EQ(0, o.readResult);
    _zorImageProps* mask = nullptr;
    ASSERT_EQ(0, zioca_getTileTMImageProperties(o.handle, o.tile, &mask));
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ(8u, mask->width);
    _zorDIB* raw = nullptr;
    // Loading the tile's data does not load its mask. Until zioca_readTileTMImageData has run, the
    // mask counts as having no data and the answer is -18.
    EXPECT_EQ(-18, zioca_decompressMask(o.handle, o.tile, &raw));
    ASSERT_EQ(0, zioca_readTileTMImageData(o.handle, o.tile));
    ASSERT_EQ(0, zioca_decompressMask(o.handle, o.tile, &raw));
    std::unique_ptr<_zorDIB> dib(raw);
    EXPECT_EQ(8, headerOf(*dib)->biWidth);
    EXPECT_EQ(0xA5, pixelsOf(*dib)[0]);
    EXPECT_EQ(0x5A, pixelsOf(*dib)[1]);

    Opened plain(iocaBilevelSegment(8, 1, 0x03, Bytes(1, 0xFF)));
    // A tile without a mask is no error: the result is 0 and the bitmap is null, so a caller must
    // test the pointer as well. raw still held the earlier bitmap's address, so the null shows
    // that the call sets it.
    EXPECT_EQ(0, zioca_decompressMask(plain.handle, plain.tile, &raw));
    EXPECT_EQ(nullptr, raw);
}
