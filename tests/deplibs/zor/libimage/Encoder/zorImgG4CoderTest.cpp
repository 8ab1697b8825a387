// The Group 4 coder against the TIFF library's own coder: every page codes
// to the library's bytes, and the library reads our bytes back to the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <tiffio.h>

#include "vmrTestSupport.h"
#include "zorImgG4Coder.h"
#include "zorImgTIFFTestSupport.h"

namespace {

struct G4Page {
    const char* name;
    uint32_t width;
    uint32_t height;
    // The rows, (width + 7) / 8 bytes each, a set bit black.
    imgBytes rows;
};

uint32_t rowBytesOf(uint32_t width) { return (width + 7) / 8; }

void setPixel(G4Page& page, uint32_t x, uint32_t y)
{
    page.rows[y * rowBytesOf(page.width) + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
}

G4Page blank(const char* name, uint32_t width, uint32_t height)
{
    return {name, width, height, imgBytes(static_cast<size_t>(rowBytesOf(width)) * height, 0)};
}

std::vector<G4Page> pages()
{
    std::vector<G4Page> all;
    all.push_back(blank("white page", 1728, 20));
    G4Page black = blank("black page", 1728, 20);
    std::fill(black.rows.begin(), black.rows.end(), 0xFF);
    all.push_back(black);
    // Runs past the longest make-up code, in both colours, on a row of
    // 6000 pels.
    G4Page wide = blank("runs beyond 2560 pels", 6000, 4);
    for (uint32_t x = 2700; x < 5500; ++x)
        setPixel(wide, x, 1);
    for (uint32_t x = 0; x < 6000; ++x)
        setPixel(wide, x, 2);
    all.push_back(wide);
    // A width off the byte, its padding bits set to show they are no pels.
    G4Page odd = blank("width of 13 pels", 13, 6);
    for (uint32_t y = 0; y < 6; ++y) {
        odd.rows[y * 2 + 1] |= 0x07;
        setPixel(odd, y, y);
        setPixel(odd, 12 - y, y);
    }
    all.push_back(odd);
    G4Page one = blank("one pel", 1, 3);
    setPixel(one, 0, 1);
    all.push_back(one);
    // Text-like strokes: short runs that move a few pels a row (vertical
    // modes), change under one another (pass modes) and jump (horizontal).
    G4Page strokes = blank("strokes", 300, 40);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 300; ++x)
            if ((x + y / 3) % 17 < 3 || (y % 11 < 2 && x % 50 < 20) || ((x * 7 + y * 13) % 97 == 0))
                setPixel(strokes, x, y);
    all.push_back(strokes);
    // Changes on and beside the edges of 64-pel words, on rows of 64, 65
    // and 128 pels.
    for (uint32_t width : {64u, 65u, 128u}) {
        G4Page edges = blank("changes at word edges", width, 8);
        const uint32_t at[] = {0, 1, 62, 63, 64, 65, 126, 127};
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if ((x >= at[y] && x < at[(y + 3) % 8]) || x == width - 1 - y)
                    setPixel(edges, x, y);
        all.push_back(edges);
    }
    G4Page noise = blank("random pels", 517, 60);
    std::mt19937 random(7);
    for (unsigned char& b : noise.rows)
        b = static_cast<unsigned char>(random() & random());
    all.push_back(noise);
    return all;
}

// The library's strip of the page, coded as the image library's TIFF pages
// are: white is zero, Group 4, one strip.
imgBytes libraryStrip(const G4Page& page, const std::string& path)
{
    imgWriteTIFF(
        path, 1,
        [&](TIFF* tif, int) {
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        },
        [&](int) { return page.rows; }, static_cast<int>(rowBytesOf(page.width)));
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    imgBytes strip(static_cast<size_t>(TIFFRawStripSize(tif, 0)));
    TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    TIFFClose(tif);
    return strip;
}

// Our strip written raw into a TIFF and read back row by row by the library,
// the padding bits of each row cleared.
imgBytes rowsReadBack(const G4Page& page, const imgBytes& strip, const std::string& path)
{
    TIFF* out = TIFFOpen(path.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, page.height);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFWriteRawStrip(out, 0, const_cast<unsigned char*>(strip.data()), static_cast<tmsize_t>(strip.size()));
    TIFFClose(out);
    TIFF* in = TIFFOpen(path.c_str(), "r");
    imgBytes rows(page.rows.size(), 0);
    const uint32_t n = rowBytesOf(page.width);
    for (uint32_t y = 0; y < page.height; ++y)
        TIFFReadScanline(in, rows.data() + y * n, y, 0);
    TIFFClose(in);
    return rows;
}

imgBytes withoutPadding(const G4Page& page, imgBytes rows)
{
    const uint32_t n = rowBytesOf(page.width);
    const unsigned char keep = static_cast<unsigned char>(0xFF00 >> (page.width % 8 == 0 ? 8 : page.width % 8));
    for (uint32_t y = 0; y < page.height; ++y)
        rows[y * n + n - 1] &= keep;
    return rows;
}

class G4CoderTest : public vmrTempDirTest {
};

TEST_F(G4CoderTest, CodesEveryPageToTheLibrarysBytes)
{
    for (const G4Page& page : pages()) {
        zorImgG4Coder coder(page.width);
        for (uint32_t y = 0; y < page.height; ++y)
            coder.addRow(page.rows.data() + y * rowBytesOf(page.width));
        const imgBytes ours = coder.finish();
        EXPECT_EQ(libraryStrip(page, std::string(dir) + "/library.tif"), ours) << page.name;
        EXPECT_EQ(withoutPadding(page, page.rows), withoutPadding(page, rowsReadBack(page, ours, std::string(dir) + "/ours.tif")))
            << page.name;
    }
}

TEST_F(G4CoderTest, EndsOnceAndTakesNoRowsAfterwards)
{
    G4Page page = blank("white", 64, 2);
    zorImgG4Coder coder(page.width);
    coder.addRow(page.rows.data());
    coder.addRow(page.rows.data() + 8);
    const imgBytes first = coder.finish();
    coder.addRow(page.rows.data());
    EXPECT_EQ(first, coder.finish());
    EXPECT_EQ(libraryStrip(page, std::string(dir) + "/library.tif"), first);
}

} // namespace
