/*
 * Checks how four grey JPEG bands, in the order cyan, magenta, yellow and black, are merged into
 * one RGB JPEG, and how the TIFF header placed before G4 data is filled in. The merged picture is
 * judged from outside: djpeg decodes both the bands and the result, and cmyk2rgb turns the band
 * samples into the expected colours. The commands djpeg and file must therefore be available to
 * the shell. Both the text for error -21 and the TIFF header are state shared between calls, so
 * the order of calls and checks matters.
 */
#include "iocaTestSupport.h"
#include "zorIOCAInternal.h"
#include "zorImgRecords.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vmrJpeg.h"

namespace {

// A grey JPEG of the size whose pixel (x, y) is value(x, y).
template <class F> Bytes greyJpeg(unsigned width, unsigned height, F value)
{
    const std::string jpeg = vmrJpeg(width, height, 1, 75, [&](unsigned x, unsigned y, int) { return value(x, y); });
    return Bytes(jpeg.begin(), jpeg.end());
}

// Owns the buffer that a conversion returns, which is released with free, not delete. After a
// failure data stays null, which free accepts.
struct Jpeg {
    unsigned char* data = nullptr;
    uint64_t length = 0;
    ~Jpeg() { free(data); }
};

// bands must point to four elements.
int convert(const Bytes* bands, Jpeg* out, int density = 300, int quality = 75)
{
    return convertToRGBJpeg(density, quality, &out->data, &out->length, bands[0].data(), bands[0].size(),
                            bands[1].data(), bands[1].size(), bands[2].data(), bands[2].size(), bands[3].data(),
                            bands[3].size());
}

// Output of a command.
std::string run(const std::string& command)
{
    // Collects standard output alone and drops the exit status. A command that fails gives short
    // or empty output, which the callers notice through their size and text checks.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The samples of a binary PNM (P5 or P6) of 8-bit samples.
Bytes pnmSamples(const std::string& pnm, unsigned* width, unsigned* height)
{
    unsigned maxval = 0;
    int consumed = 0;
    // %n stores the characters read so far and is not counted in the result, hence 3. Exactly one
    // whitespace byte separates the header from the samples: for "P5", "711 497" and "255" on
    // lines of their own, consumed is 14 and the samples start at 15. A header that does not match
    // gives an empty result.
    if (sscanf(pnm.c_str(), "P%*d %u %u %u%n", width, height, &maxval, &consumed) != 3)
        return {};
    return Bytes(pnm.begin() + consumed + 1, pnm.end());
}

class zorIOCAJpeg : public vmrTempDirTest {};

} // namespace

TEST(zorIOCAJpegColour, Cmyk2Rgb)
{
    // 0 is no ink and 255 is full ink. 128 of cyan leaves red at 255 - 128 = 127, while 128 of
    // black lowers all three channels to 127.
    const struct {
        int c, m, y, k;
        int r, g, b;
    } cases[] = {{0, 0, 0, 0, 255, 255, 255}, {255, 0, 0, 0, 0, 255, 255}, {0, 0, 0, 255, 0, 0, 0},
                 {128, 0, 0, 0, 127, 255, 255}, {0, 0, 0, 128, 127, 127, 127}};
    for (const auto& c : cases) {
        unsigned char r, g, b;
        cmyk2rgb(c.c, c.m, c.y, c.k, &r, &g, &b);
        EXPECT_EQ(c.r, r);
        EXPECT_EQ(c.g, g);
        EXPECT_EQ(c.b, b);
    }
}

// bim.afp's four bands become one RGB JPEG whose pixels are the CMYK
// conversion of the bands' pixels, as djpeg reads them all.
TEST_F(zorIOCAJpeg, SampleBandsBecomeOneRgbJpeg)
{
    Bytes segment = iocaSegmentOf("bim.afp");
    _zorIOCA* handle = nullptr;
    zioca_initialize(segment.data(), segment.size(), 0, &handle);
    ASSERT_EQ(0, zioca_readHeader(handle));
    _zorTile* tile = nullptr;
    zioca_getFirstTile(handle, &tile);
    Jpeg out;
    // The header has been read but no image data, so there is nothing to convert yet and the
    // answer is -18.
    EXPECT_EQ(-18, zioca_getRGBJpeg(handle, tile, 300, 75, &out.data, &out.length));
    ASSERT_EQ(0, zioca_readTileImageData(handle, tile));
    ASSERT_EQ(0, zioca_getRGBJpeg(handle, tile, 300, 75, &out.data, &out.length));
    ASSERT_TRUE(vmrWriteFile(path("rgb.jpg"), Bytes(out.data, out.data + out.length)));
    std::vector<Bytes> bands;
    for (int i = 0; i < 4; i++) {
        std::string name = path("band" + std::to_string(i) + ".jpg");
        ASSERT_TRUE(vmrWriteFile(name, Bytes(tile->bandData[i]->data, tile->bandData[i]->data + tile->bandData[i]->length)));
        unsigned w = 0, h = 0;
        bands.push_back(pnmSamples(run("djpeg -grayscale -pnm " + name), &w, &h));
        ASSERT_EQ(711u * 497u, bands.back().size());
    }
    // The bands were read from the tile above, before the handle that provides it is finalized.
    // The result lives on in out.
    zioca_finalize(&handle);

    EXPECT_NE(std::string::npos, run("file " + path("rgb.jpg")).find("density 300x300"));
    unsigned width = 0, height = 0;
    Bytes rgb = pnmSamples(run("djpeg -pnm " + path("rgb.jpg")), &width, &height);
    ASSERT_EQ(711u, width);
    ASSERT_EQ(497u, height);
    ASSERT_EQ(711u * 497u * 3, rgb.size());
    double total = 0;
    for (size_t i = 0; i < 711u * 497u; i++) {
        unsigned char r, g, b;
        cmyk2rgb(bands[0][i], bands[1][i], bands[2][i], bands[3][i], &r, &g, &b);
        // The result has been through JPEG compression once more, so exact equality is out of
        // reach. The absolute differences are summed over 711 * 497 * 3 = 1,060,101 samples, and
        // their mean is held below 8 of 255.
        total += abs(rgb[3 * i] - r) + abs(rgb[3 * i + 1] - g) + abs(rgb[3 * i + 2] - b);
    }
    EXPECT_LT(total / (711.0 * 497 * 3), 8.0); // mean error within JPEG tolerance at quality 75
}

TEST_F(zorIOCAJpeg, BadBandsFailWithTheLibrarysMessage)
{
    // For 100 by 50 pixels the highest value is 2 * 99 + 49 = 247, so the ramp never wraps and the
    // picture has no hard edges.
    auto ramp = [](unsigned x, unsigned y) { return (x * 2 + y) & 0xFF; };
    Bytes good = greyJpeg(100, 50, ramp);
    Bytes bands[4] = {good, good, good, good};
    Jpeg out;
    ASSERT_EQ(0, convert(bands, &out));
    EXPECT_EQ(0, memcmp(out.data, "\xFF\xD8", 2));

    // Each case replaces a single band, so the failure comes from that band. The first band sets
    // the number of rows: with 50 in cyan and 40 in black, the output cannot be completed. A band
    // with too few columns, by contrast, is accepted further down.
    const struct {
        const char* name;
        int band;
        Bytes data;
        const char* message;
    } cases[] = {
        {"not JPEG", 1, Bytes(64, 0x41), "Error while creating RGB Jpeg.\nMsg:Not a JPEG file"},
        {"cut", 2, Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "Error while creating RGB Jpeg.\nMsg:Premature end of JPEG file"},
        {"fewer rows than cyan", 3, greyJpeg(100, 40, ramp),
         "Error while creating RGB Jpeg.\nMsg:Jpeg output buffer is not completely written. Rows written:40 of 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes broken[4] = {good, good, good, good};
        broken[c.band] = c.data;
        Jpeg none;
        EXPECT_EQ(-21, convert(broken, &none));
        EXPECT_EQ(nullptr, none.data);
        // The text for -21 describes the latest failure, so it is read before the next conversion
        // can change it.
        EXPECT_EQ(0, std::string(zioca_getErrorMessage(-21)).find(c.message)) << zioca_getErrorMessage(-21);
    }
    // A narrower band reads as no ink beyond its width.
    Bytes narrow[4] = {good, greyJpeg(60, 50, ramp), good, good};
    Jpeg fine;
    EXPECT_EQ(0, convert(narrow, &fine));
}

// The fixed header before G4 data, and its 32-bit form for large sizes.
TEST(zorIOCATiffHeader, PrepareTiffFillsTheTemplate)
{
    tagBITMAPINFOHEADER h{};
    h.biWidth = 1728;
    h.biHeight = 2200;
    Bytes data(5000, 0);
    prepareTiff(&h, 4, 1, 2000, 2000, data.data(), 5000);
    // The pointer is fetched once, and the checks after the second prepareTiff read through it
    // again, so both calls fill the same buffer. Values from one call must be used before the
    // next.
    const unsigned char* t = getTiffHeader();
    // Directory entries start at offset 10 and take 12 bytes, with the type at +2 and the value at
    // +8. The second entry starts at 22, so its type is at 24 and its value at 30: C0 06 is
    // 0x06C0, 1728. At 138, 88 13 is the data size, 5000. The resolutions at 178 and 186 are
    // fractions, 2000 / 10.
    const struct {
        int offset;
        const char* bytes;
    } expected[] = {{0, "49 49 2A 00 08 00 00 00 0D 00"}, {24, "03 00"}, {30, "C0 06"}, {42, "98 08"}, {66, "04"},
                    {90, "01"}, {102, "C2 00 00 00"}, {126, "98 08 00 00"}, {138, "88 13 00 00"},
                    {178, "D0 07 00 00 0A 00 00 00"}, {186, "D0 07 00 00 0A 00 00 00"}};
    for (const auto& e : expected) {
        Bytes want = iocaHex(e.bytes);
        EXPECT_EQ(want, Bytes(t + e.offset, t + e.offset + want.size())) << e.offset;
    }
    // 70000 needs more than 16 bits, so its type changes from 3 to 4 and the value fills four
    // bytes, 0x00011170. 65535 is the largest value that keeps the short type.
    h.biWidth = 70000;
    h.biHeight = 65535;
    prepareTiff(&h, 4, 2, 3000, 3000, data.data(), 5000);
    EXPECT_EQ(iocaHex("04 00 01 00 00 00 70 11 01 00"), Bytes(t + 24, t + 34));
    EXPECT_EQ(iocaHex("03 00 01 00 00 00 FF FF 00 00"), Bytes(t + 36, t + 46));
    EXPECT_EQ(2, t[90]);
}
