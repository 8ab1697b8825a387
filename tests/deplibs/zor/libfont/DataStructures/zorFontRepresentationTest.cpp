/*
 * Tests the font record shared by the font kinds: its width range, font program bytes and styled
 * name, and the glyph strip image an AFP font draws through the gd library. The first two tests
 * use a bare subclass. The strip tests build an AFP font with known ink, call createBMP and check
 * the result as pels, log text or a dump file. Metrics handed to a font are its own from then on,
 * so a strip test ends by deleting just the font.
 */
#include <gtest/gtest.h>

#include <gd.h>

#include <cstring>
#include <string>

#include "vmrTestSupport.h"
#include "zorFontMetrics.h"
#include "zorFontRepresentation.h"
#include "zorGDImplementor.h"
#include "zorAFPFontRepresentation.h"
#include "zorIPSFontRepresentation.h"
#include "zorLogStream.h"

namespace {

// The base class with a kind, as the concrete representations have.
struct PlainRep : zorFontRepresentation {
    ZOR_REP_TYPE getType() override { return ZOR_REP_TRUETYPE; }
};

std::string styled(zorFontRepresentation& rep)
{
    char out[ZOR_STYLED_NAME_SIZE];
    // Returned as std::string, so the text is copied before the local buffer goes out of scope.
    return rep.getNameWithStyle(out, sizeof out);
}

} // namespace

TEST(zorFontRepresentationTest, WidthRangeAndFontProgram)
{
    PlainRep rep;
    EXPECT_EQ(-1, rep.getFirstUsedChar());
    EXPECT_EQ(-1, rep.getHeight());
    EXPECT_EQ(-1, rep.getSpaceCharCodePoint());
    // No range is set yet, so there is nothing to copy from.
    EXPECT_EQ(nullptr, rep.getWidthArray(32, 33));
    rep.setFirstUsedChar(32);
    rep.setLastUsedChar(35);
    // Four widths for characters 32 to 35. An entry's index is the character minus the first used
    // one, so 33 is entry 1 (333) and 34 is entry 2 (408).
    rep.setUsedCharWidthArray(new int16_t[4]{250, 333, 408, 500});
    // Null comes back for a reversed range, and for one that leaves 32 to 35 by a single character
    // at either end. The range is not clipped.
    EXPECT_EQ(nullptr, rep.getWidthArray(10, 9));
    EXPECT_EQ(nullptr, rep.getWidthArray(31, 33));
    EXPECT_EQ(nullptr, rep.getWidthArray(34, 36));
    int16_t* w = rep.getWidthArray(33, 34);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(333, w[0]);
    EXPECT_EQ(408, w[1]);
    // The returned slice is a new array that belongs to the caller.
    delete[] w;

    unsigned char bytes[] = {1, 2, 3};
    // A length of zero leaves the font without data, even with a valid pointer.
    rep.setData(bytes, 0, true);
    EXPECT_EQ(nullptr, rep.getData());
    EXPECT_EQ(0u, rep.getDataLen());
    rep.addData(bytes, 2);
    rep.addData(bytes + 2, 1);
    // A null source adds nothing whatever its length says: the total stays 2 + 1 = 3.
    rep.addData(nullptr, 5);
    ASSERT_EQ(3u, rep.getDataLen());
    EXPECT_EQ(0, memcmp(bytes, rep.getData(), 3));
    rep.setData(new unsigned char[2]{9, 8}, 2, false); // taken over
    EXPECT_EQ(9, rep.getData()[0]);

    EXPECT_EQ(-1, rep.writeToFile("/tmp/never-written"));
}

TEST(zorFontRepresentationTest, StyledNames)
{
    // The type face wins over the name, which serves only when the type face is empty or null.
    // Blanks become hyphens, and the styles follow one hyphen in a fixed order. "Arial Bold" does
    // not get a second "-Bold", but "Arial bold" does, because the check minds case.
    struct Case {
        const char* typeFace;
        const char* name;
        bool bold, italic, underline, strike, hollow;
        const char* expected;
    } cases[] = {
        {"Times New Roman", nullptr, true, true, false, false, false, "Times-New-Roman-BoldItalic"},
        {"Arial Bold", nullptr, true, false, false, false, false, "Arial-Bold"},
        {"Arial bold", nullptr, true, false, false, false, false, "Arial-bold-Bold"},
        {nullptr, nullptr, true, false, false, false, false, "-Bold"},
        {"", "Courier", false, false, true, true, true, "Courier-UnderlineStrikeOverHollow"},
        {"Courier", "Other", false, false, false, false, false, "Courier"},
    };
    for (const Case& c : cases) {
        PlainRep rep;
        rep.setFontTypeFaceName(c.typeFace);
        rep.setName(c.name);
        rep.setBold(c.bold);
        rep.setItalic(c.italic);
        rep.setUnderLine(c.underline);
        rep.setStrikeOver(c.strike);
        rep.setHollow(c.hollow);
        EXPECT_EQ(c.expected, styled(rep)) << (c.typeFace ? c.typeFace : "(none)");
    }

    // Overlong names are cut to their rooms, never written past them.
    PlainRep rep;
    rep.setFontTypeFaceName(std::string(2000, 'N').c_str());
    rep.setBold(true);
    // The face is cut to 511 characters before the style is added, so the style survives and the
    // result has 516.
    EXPECT_EQ(std::string(511, 'N') + "-Bold", styled(rep));
    char small[8];
    // A small output buffer cuts the result instead: 7 characters and the terminator fill its 8
    // bytes.
    EXPECT_STREQ("NNNNNNN", rep.getNameWithStyle(small, sizeof small));
}

class zorFontStripTest : public vmrTempDirTest {
protected:
    // Characters of 8 x 3-pel glyphs; glyph i has ink in pel (i, row i % 3).
    zorAFPFontRepresentation* font(int count, int maxX, int maxY)
    {
        zorAFPFontRepresentation* rep = new zorAFPFontRepresentation();
        rep->setName("C0../x y");
        zorFontMetrics* m = new zorAFPFontMetrics();
        m->setMaximumXBoundary(maxX);
        m->setMaximumYBoundary(maxY);
        zorCharMetrics** chars = new zorCharMetrics*[count];
        // Each glyph is reachable by two routes, through its character and through the metrics'
        // glyph array.
        zorFontGlyph** glyphs = new zorFontGlyph*[count];
        for (int i = 0; i < count; ++i) {
            unsigned char bits[3] = {0, 0, 0};
            // Glyph 4, for example, gets 0x80 >> 4 = 0x08 in bits[1], which is pel 4 of row 1.
            // From glyph 8 on the pel starts again at 0.
            bits[i % 3] = static_cast<unsigned char>(0x80 >> (i % 8));
            glyphs[i] = new zorFontGlyph();
            glyphs[i]->setWidth(8);
            glyphs[i]->setHeight(3);
            glyphs[i]->setData(bits, 3);
            chars[i] = new zorAFPCharMetrics();
            chars[i]->setFontGlyph(glyphs[i]);
        }
        m->setCharMetricsArr(chars, count);
        m->setFontGlyphArr(glyphs, count);
        rep->setFontMetrics(m);
        return rep;
    }
    // Counts the pels that are not the transparent colour. gd reports -1 when no such colour is
    // set, and then every pel would count as ink.
    int inkPels(gdImagePtr img)
    {
        int n = 0;
        for (int y = 0; y < gdImageSY(img); ++y)
            for (int x = 0; x < gdImageSX(img); ++x)
                n += gdImageGetPixel(img, x, y) != gdImageGetTransparent(img);
        return n;
    }
    zorGDImplementor drawing;
};

TEST_F(zorFontStripTest, CharacterIInCellIOnTransparentWhite)
{
    // Cells are one row taller than the glyphs, so a wrong row step would move the ink off the
    // expected pels.
    const int count = 5, cellHeight = 4;
    zorAFPFontRepresentation* rep = font(count, 33, cellHeight);
    rep->createBMP(&drawing);
    auto* handle = dynamic_cast<zorGDImageHandle*>(rep->getImageHandle());
    ASSERT_NE(nullptr, handle);
    gdImagePtr img = handle->getImage();
    // The strip's width is rounded up to a multiple of 32 pels: 33 becomes 64.
    EXPECT_EQ(64, gdImageSX(img));
    EXPECT_EQ(count * cellHeight, gdImageSY(img));
    const int white = gdImageGetTransparent(img);
    ASSERT_GE(white, 0);
    EXPECT_EQ(255, gdImageRed(img, white));
    EXPECT_EQ(255, gdImageBlue(img, white));
    EXPECT_EQ(count, inkPels(img));
    for (int i = 0; i < count; ++i) {
        // Character 4 has its ink at x = 4, y = 4 * 4 + 1 = 17.
        const int ink = gdImageGetPixel(img, i % 8, i * cellHeight + i % 3);
        EXPECT_NE(white, ink) << i;
        EXPECT_EQ(0, gdImageRed(img, ink));
        // createBMP also writes each character's cell number into its metrics.
        EXPECT_EQ(i, rep->getFontMetrics()->getCharMetricsArr()[i]->getBMPIndex());
    }
    rep->createBMP(&drawing); // once only
    EXPECT_EQ(handle, rep->getImageHandle());
    delete rep;
}

TEST_F(zorFontStripTest, ShortGlyphsMissingCharactersAndTooLargeStrips)
{
    zorAFPFontRepresentation* rep = font(3, 8, 2); // glyphs are cut to 2 rows
    zorFontMetrics* m = rep->getFontMetrics();
    // The glyph now claims 200 rows of 900 pels but still holds 3 bytes, so drawing has to stop at
    // the end of the data as well as at the cell's edge.
    m->getCharMetricsArr()[0]->getFontGlyph()->setHeight(200); // rows beyond its bytes
    m->getCharMetricsArr()[0]->getFontGlyph()->setWidth(900);
    delete m->getCharMetricsArr()[1];
    // Cleared after the delete so that the metrics do not free the character again. Its cell stays
    // blank.
    m->getCharMetricsArr()[1] = nullptr;
    rep->createBMP(&drawing);
    ASSERT_NE(nullptr, rep->getImageHandle());
    gdImagePtr img = static_cast<zorGDImageHandle*>(rep->getImageHandle())->getImage();
    EXPECT_EQ(32, gdImageSX(img));
    EXPECT_EQ(1, inkPels(img)); // glyph 0's ink; glyph 2's is in its cut third row
    delete rep;

    zorLogStream log;
    log.logLevel = 0x2;
    log.open(path("strip.log").c_str());
    // 40000 characters of 2000 rows need 80000000 rows, and 70000 pels round up to 70016. A
    // maximum width of 0 gives no image either.
    for (int maxX : {70000, 0}) {
        rep = font(40000, maxX, 2000);
        rep->createBMP(&drawing, &log);
        EXPECT_EQ(nullptr, rep->getImageHandle()) << maxX;
        delete rep;
    }
    // Closed before reading, so that buffered lines are in the file.
    log.close();
    const std::string written = vmrReadFile(path("strip.log"));
    EXPECT_NE(std::string::npos, written.find("Glyph strip of font C0../x y not built: 70016 x 80000000 pels"))
        << written;
}

TEST_F(zorFontStripTest, DeveloperDumpStaysInTheTempFolder)
{
    zorAFPFontRepresentation* rep = font(2, 8, 1);
    // The folder is passed with its closing slash, and the file name follows it directly. In that
    // name the second dot, the slash and the blank of the font name become underscores.
    const std::string temp = std::string(dir) + "/";
    rep->createBMP(&drawing, nullptr, true, temp.c_str());
    const std::string dib = vmrReadFile(temp + "C0.__x_y.dib");
    // A 40-byte header, two palette entries of 4 bytes, then two rows of 32 pels at one bit each,
    // 4 bytes a row.
    ASSERT_EQ(40u + 8 + 2 * 4, dib.size());
    EXPECT_EQ(2, dib[8]); // height positive in the dump
    EXPECT_EQ(std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8), dib.substr(40, 8));
    // The pels start at 40 + 8 = 48, with glyph 0's single ink bit.
    EXPECT_EQ('\x80', dib[48]);
    delete rep;
}
