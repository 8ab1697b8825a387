/*
 * Checks how TIFF pages are imported into a PDF and what image stream comes out. Test files are
 * written with libtiff, or byte by byte through IfdWriter for old-style JPEG, then go through
 * Doc::import and Doc::finish. The import opens the file and records the image, while the pixel
 * data is read when the document is finalized, so a failure can surface at either step and the
 * tests state which. Results are compared with independent decoders: libtiff for the source,
 * pdfimages for the PDF, djpeg for old-style JPEG. The tools qpdf, pdfimages, tiffcp, cjpeg and
 * djpeg have to be runnable.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zpdfPrivate.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

namespace {

const char letter[] = "0 0 612 792";

using Bytes = std::vector<unsigned char>;

// The process id keeps runs in parallel apart. Within one process the same name gives the same
// file, so cases that reuse a name overwrite the file of the case before.
std::string tempPath(const std::string& name)
{
    return std::string(::testing::TempDir()) + "zpdfTIFF" + std::to_string(getpid()) + "_" + name;
}

// A document with page 1 open and reports caught, written reproducibly.
struct Doc {
    _zpdf_doc* doc;
    zpdfReportCatcher catcher;
    explicit Doc(bool compress)
    {
        doc = zpdf_open(0, nullptr);
        // The handler is set before zpdf_init so that reports from the set-up are caught as well;
        // the list is emptied as the last step, so tests see what their own calls raise.
        zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
        zpdf_enableCompression(doc, compress ? 1 : 0);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        zpdfCaught().clear();
    }
    ~Doc() { zpdf_close(doc); }
    // Size and scale start at zero and whatever the call leaves in them is dropped; the tests
    // judge by the result and by the records in doc->images.
    int import(const std::string& path)
    {
        float w = 0, h = 0, sx = 0, sy = 0;
        return zpdf_rawImportImage(doc, path.c_str(), 3, &w, &h, &sx, 0, 0, 0, &sy, 1);
    }
    // The written file, checked by qpdf; its path.
    std::string finish(const std::string& name, int expected = 0)
    {
        zpdf_setDevTest(doc, 1);
        // Any negative result is folded to -1, so expected is either 0 or -1. The file is written
        // in both cases, which lets a test look into a failed document, but qpdf checks it only
        // when success is expected.
        EXPECT_EQ(expected, zpdf_finalizeAll(doc) < 0 ? -1 : 0);
        const std::string pdf = zpdfMemoryPDF(doc);
        const std::string path = tempPath(name);
        vmrWriteFile(path, Bytes(pdf.begin(), pdf.end()));
        if (expected == 0) {
            int status = 0;
            const std::string out = zpdfRun("qpdf --check " + path, &status);
            EXPECT_EQ(0, status) << out;
        }
        return path;
    }
};

// ----------------------------------------------------------- TIFF files

// One page as the TIFF library writes it.
struct Page {
    uint32_t width = 0, height = 0;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG, fillOrder = FILLORDER_MSB2LSB;
    uint32_t rowsPerStrip = 0; // 0: one strip
    uint16_t resolutionUnit = RESUNIT_INCH;
    float resolution = 200.0f;
    uint16_t predictor = 0;             // 0: none written
    const uint16_t* colorMap = nullptr; // 3 x 2^bits entries
    Bytes samplesData;                  // contiguous rows, or plane after plane
    std::vector<Bytes> rawStrips;       // written as they are when given
};

// The order of the fields matters to libtiff. The compression is set before the predictor and the
// JPEG settings, as those tags are known only once their codec is chosen, and the bit depth before
// the colour map, whose length derives from it. All of them precede the first data.
void writePage(TIFF* tif, const Page& p)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, p.planar);
    TIFFSetField(tif, TIFFTAG_FILLORDER, p.fillOrder);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.resolution);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, p.resolutionUnit);
    const uint32_t rows = p.rowsPerStrip == 0 ? p.height : p.rowsPerStrip;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    if (p.predictor != 0)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, p.predictor);
    if (p.colorMap != nullptr) {
        // The map holds all reds, then all greens, then all blues. With 4 bits n is 16, so the
        // three parts start at entries 0, 16 and 32.
        const size_t n = size_t(1) << p.bits;
        TIFFSetField(tif, TIFFTAG_COLORMAP, p.colorMap, p.colorMap + n, p.colorMap + 2 * n);
    }
    if (p.compression == COMPRESSION_JPEG && p.photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        // Lets the codec take RGB rows and do the conversion and subsampling itself. It has to be
        // set before TIFFScanlineSize is asked below, so that a row of 100 pixels counts 300
        // bytes.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    }
    // Raw strips skip the encoder, so a test can store data that no codec would produce;
    // samplesData is not used then.
    if (!p.rawStrips.empty()) {
        for (size_t i = 0; i < p.rawStrips.size(); ++i)
            TIFFWriteRawStrip(tif, static_cast<uint32_t>(i), const_cast<unsigned char*>(p.rawStrips[i].data()),
                              static_cast<tmsize_t>(p.rawStrips[i].size()));
    } else {
        const tmsize_t line = TIFFScanlineSize(tif);
        // Contiguous data has its samples side by side in one row, so a single pass over the rows
        // is enough; separate data needs a pass for each sample.
        const uint16_t planes = p.planar == PLANARCONFIG_SEPARATE ? p.samples : 1;
        std::vector<unsigned char> row(static_cast<size_t>(line));
        for (uint16_t s = 0; s < planes; ++s)
            for (uint32_t y = 0; y < p.height; ++y) {
                // Row y of plane s starts at (s * height + y) * line. With 10 rows of 30 bytes,
                // plane 1 starts at byte 300. The copy is needed because libtiff takes a writable
                // buffer while the page is const.
                std::memcpy(row.data(), p.samplesData.data() + (static_cast<size_t>(s) * p.height + y) * line,
                            static_cast<size_t>(line));
                EXPECT_EQ(1, TIFFWriteScanline(tif, row.data(), y, s));
            }
    }
    TIFFWriteDirectory(tif);
}

// Each page becomes a directory of its own, in the order of the vector, so the vector's index is
// also the number to give to zpdf_selectImage.
std::string writeTIFF(const std::string& name, const std::vector<Page>& pages)
{
    const std::string path = tempPath(name);
    // Mode "w" truncates a file of that name and writes in the byte order of the host, which
    // matters for samples of 16 bits.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(nullptr, tif);
    for (const Page& p : pages)
        writePage(tif, p);
    TIFFClose(tif);
    return path;
}

// A bilevel picture of width x height, rows padded to bytes: 1 marks ink.
Bytes inkPattern(uint32_t width, uint32_t height)
{
    // Rounded up to whole bytes: 61 pixels take 8 bytes and leave 3 padding bits.
    const uint32_t line = (width + 7) / 8;
    Bytes bits(static_cast<size_t>(line) * height, 0);
    // Ink comes in blocks of 3 x 5 pixels, with the diagonal x == y added to break the regularity.
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if ((x / 3 + y / 5) % 3 == 0 || x == y)
                bits[y * line + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    return bits;
}

// Values step by 4 along x, by 2 along y and by 60 between components, and wrap at 256: in the
// first row component 0 is back at 0 when x reaches 64.
Bytes gradient(uint32_t width, uint32_t height, int components)
{
    Bytes data(static_cast<size_t>(width) * height * components);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                data[(static_cast<size_t>(y) * width + x) * components + c] =
                    static_cast<unsigned char>((x * 4 + y * 2 + c * 60) & 0xFF);
    return data;
}

// ------------------------------------------------------------- oracles

using Picture = vmrPicture;

Picture shownByLibtiff(const std::string& path, int directory = 0)
{
    return vmrShownByLibtiff(path, directory);
}

Picture readNetpbm(const std::string& bytes)
{
    return vmrReadNetpbm(bytes);
}

// The first image of a PDF as pdfimages decodes it.
Picture shownByPoppler(const std::string& pdf)
{
    // pdfimages numbers its files from 000 and picks the extension by the kind of image, hence the
    // search over three of them.
    const std::string prefix = pdf + "-img";
    zpdfRun("pdfimages " + pdf + " " + prefix);
    for (const char* ext : {".pbm", ".pgm", ".ppm"}) {
        const std::string file = prefix + "-000" + ext;
        if (access(file.c_str(), R_OK) == 0)
            return readNetpbm(vmrReadFile(file));
    }
    return Picture();
}

double psnr(const Picture& a, const Picture& b)
{
    return vmrPSNR(a, b);
}

// The stream of the first image XObject of a PDF written without
// compression of its own streams.
std::string imageStream(const std::string& pdf)
{
    const size_t image = pdf.find("/Subtype /Image");
    const size_t begin = pdf.find("stream\n", image);
    const size_t end = pdf.find("\nendstream", begin);
    // A failed search hands npos to the next one, which then fails too, so testing all three once
    // after the searches is enough.
    if (image == std::string::npos || begin == std::string::npos || end == std::string::npos)
        return std::string();
    // The 7 is the length of "stream\n". The newline before endstream is left out as well, so the
    // result can be compared byte by byte with a TIFF strip.
    return pdf.substr(begin + 7, end - begin - 7);
}

// Returns the strip as it is stored, before any decoding, which is what a passed-through PDF
// stream has to equal.
std::string rawStrip(const std::string& path, uint32_t strip)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    std::string bytes(static_cast<size_t>(TIFFRawStripSize(tif, strip)), '\0');
    TIFFReadRawStrip(tif, strip, &bytes[0], static_cast<tmsize_t>(bytes.size()));
    TIFFClose(tif);
    return bytes;
}

// ----------------------------------------------------------- bilevel pages

// Group 4, uncompressed and reversed bilevel pages, with compression on and
// off: the stream chosen, and the picture shown, which is the TIFF's.
TEST(zpdfTIFF, BilevelPagesShowTheirPicture)
{
    const uint32_t width = 61, height = 40;
    const Bytes ink = inkPattern(width, height);
    // The same picture for files in which 0 means black. The padding bits are turned along with
    // the pixels.
    Bytes inverted(ink);
    for (unsigned char& b : inverted)
        b = static_cast<unsigned char>(~b);
    // A single Group 4 strip in MSB order is expected to pass through untouched, even with
    // compression off. Two strips do not pass: they are encoded again when compressing and written
    // plain otherwise. A false rawStrip means that the bytes are not compared, not that they must
    // differ.
    const struct {
        const char* name;
        uint16_t compression, photometric, fillOrder;
        uint32_t rowsPerStrip;
        bool compress;
        const char* filter; // in the image dictionary; null: none
        bool rawStrip;      // the stream is the TIFF's strip
    } cases[] = {
        {"g4", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, false,
         "/Filter /CCITTFaxDecode\n/DecodeParms << /K -1 /Columns 61 >>", true},
        {"g4 min-is-black", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, true,
         "/Filter /CCITTFaxDecode", true},
        {"g4 lsb2msb", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, FILLORDER_LSB2MSB, 0, false,
         "/Filter /CCITTFaxDecode", false},
        {"g4 two strips, compressing", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 20, true,
         "/Filter /CCITTFaxDecode\n/DecodeParms << /K -1 /Columns 61 >>", false},
        {"g4 two strips, plain", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 20, false,
         nullptr, false},
        {"g3 min-is-black", COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, true,
         "/Filter /CCITTFaxDecode", false},
        {"none min-is-white", COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, false, nullptr, false},
        {"none min-is-black, plain", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, false, nullptr,
         false},
        {"none min-is-black, compressing", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, true,
         "/Filter /CCITTFaxDecode", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.width = width;
        page.height = height;
        page.bits = 1;
        page.compression = c.compression;
        page.photometric = c.photometric;
        page.fillOrder = c.fillOrder;
        page.rowsPerStrip = c.rowsPerStrip;
        // Samples and photometric change together, so all cases depict the same ink and differ in
        // storage alone.
        page.samplesData = c.photometric == PHOTOMETRIC_MINISWHITE ? ink : inverted;
        const std::string tiff = writeTIFF("bilevel.tif", {page});
        Doc d(c.compress);
        ASSERT_EQ(0, d.import(tiff));
        const std::string pdf = d.finish("bilevel.pdf");
        const std::string bytes = vmrReadFile(pdf);
        // Without an expected filter the word may not occur anywhere in the file, so the content
        // stream has to be plain as well.
        if (c.filter != nullptr)
            EXPECT_NE(std::string::npos, bytes.find(c.filter)) << bytes.substr(0, 1200);
        else
            EXPECT_EQ(std::string::npos, bytes.find("/Filter")) << bytes.substr(0, 1200);
        if (c.rawStrip) {
            EXPECT_EQ(rawStrip(tiff, 0), imageStream(bytes));
        }
        const Picture shown = shownByPoppler(pdf);
        EXPECT_EQ(width, shown.width);
        // Bilevel codings lose nothing, so the pixels have to match exactly, without any
        // tolerance.
        EXPECT_TRUE(shownByLibtiff(tiff).rgb == shown.rgb);
    }
}

// ----------------------------------------------------- pages and failures

TEST(zpdfTIFF, PagesAndRefusals)
{
    Page page;
    page.width = 16;
    page.height = 8;
    page.bits = 8;
    page.resolutionUnit = RESUNIT_NONE;
    std::vector<Page> pages;
    // The pages can be told apart by width, 16, 17 and 18, and by their gray, 40, 120 and 200.
    for (int i = 0; i < 3; ++i) {
        page.width = 16 + static_cast<uint32_t>(i);
        page.samplesData = Bytes(page.width * 8, static_cast<unsigned char>(40 + 80 * i));
        pages.push_back(page);
    }
    const std::string three = writeTIFF("three.tif", pages);
    // The shorter file lacks the third page, so an index that is good for three.tif runs past its
    // end.
    pages.pop_back();
    const std::string two = writeTIFF("two.tif", pages);

    Doc d(false);
    // The index counts from zero: 2 picks the third page, whose width is 18.
    EXPECT_EQ(0, zpdf_selectImage(d.doc, 2));
    EXPECT_EQ(0, d.import(three));
    EXPECT_EQ(18, d.doc->images[0]->width);
    // The file says RESUNIT_NONE, yet the record holds 2, the value of RESUNIT_INCH.
    EXPECT_EQ(2, d.doc->images[0]->resolutionUnit);
    // The selection outlasts an import, so page index 2 is asked of a file with two pages. The
    // report counts from one and speaks of the 3-th image.
    EXPECT_EQ(-1, d.import(two));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "1 zorPDFLib: Can't open TIFF directory for 3-th image for file: " + two));
    // The same file, other pages, in any order.
    for (int selected : {0, 1}) {
        zpdf_selectImage(d.doc, selected);
        EXPECT_EQ(0, d.import(three));
        EXPECT_EQ(16 + selected, d.doc->images[d.doc->imageCount - 1]->width);
    }
    // One import before the loop and two in it; the refused one left no record behind.
    EXPECT_EQ(3, d.doc->imageCount);
    const std::string missing = tempPath("missing.tif");
    EXPECT_EQ(-1, d.import(missing));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "1 zorPDFLib: Can't open TIFF file (possibly an invalid file): " + missing));
    const std::string text = tempPath("text.tif");
    vmrWriteFile(text, Bytes(100, 'x'));
    EXPECT_EQ(-1, d.import(text));
    // Layouts the reader cannot show are refused at the import.
    zpdf_selectImage(d.doc, 0);
    const std::string tiled = tempPath("tiled.tif");
    // libtiff's own tool turns the strips into tiles of 16 x 16, as writePage writes strips only.
    zpdfRun("tiffcp -t -w 16 -l 16 " + three + " " + tiled);
    EXPECT_EQ(-1, d.import(tiled));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "1 zorPDFLib: Tiled TIFF is not supported, file: " + tiled));
    Page five;
    five.width = 4;
    five.height = 2;
    five.samples = 5;
    five.planar = PLANARCONFIG_SEPARATE;
    five.samplesData = Bytes(4 * 2 * 5, 9);
    const std::string planes = writeTIFF("five.tif", {five});
    EXPECT_EQ(-1, d.import(planes));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "1 zorPDFLib: TIFF with 5 separate planes is not supported, file: " + planes));
    EXPECT_EQ(3, d.doc->imageCount);
    const Picture shown = shownByPoppler(d.finish("pages.pdf"));
    EXPECT_EQ(18u, shown.width);
    // The first image in the PDF is the first import, the page of width 18 with gray 200, seen as
    // 18 x 8 pixels of three equal bytes.
    EXPECT_EQ(Bytes(18 * 8 * 3, 200), shown.rgb);

    // A file that changed since it was imported fails the document, with
    // the report, and leaves no half-written stream.
    Doc late(false);
    EXPECT_EQ(0, late.import(two));
    // The import has succeeded by now; the data is wanted when finish writes the document, and
    // that is where the missing file shows.
    std::remove(two.c_str());
    const std::string gone = vmrReadFile(late.finish("gone.pdf", -1));
    EXPECT_NE(std::string::npos, gone.find("/Length 0\n>>\nstream\n\nendstream"));
}

TEST(zpdfTIFF, LzwPassesThroughInOneStripOnly)
{
    Page page;
    page.width = 40;
    page.height = 30;
    page.samples = 3;
    page.photometric = PHOTOMETRIC_RGB;
    page.compression = COMPRESSION_LZW;
    page.samplesData = gradient(40, 30, 3);
    // With horizontal differencing the dictionary names PDF's TIFF predictor.
    for (uint16_t predictor : {0, 2}) {
        SCOPED_TRACE(predictor);
        page.predictor = predictor;
        const std::string one = writeTIFF("lzw1.tif", {page});
        Doc d(true);
        ASSERT_EQ(0, d.import(one));
        const std::string pdf = d.finish("lzw1.pdf");
        const std::string bytes = vmrReadFile(pdf);
        EXPECT_NE(std::string::npos, bytes.find("/Filter /LZWDecode\n"));
        // Checks both directions: the parameters must be there for predictor 2 and absent without
        // one, since a reader would otherwise undo a differencing that was not applied.
        EXPECT_EQ(predictor == 2, bytes.find("/DecodeParms << /Predictor 2 /Columns 40 /Colors 3 /BitsPerComponent 8 >>") !=
                                      std::string::npos);
        // The strip is passed on undecoded, differencing included, which is why the reader has to
        // be told of the predictor.
        EXPECT_EQ(rawStrip(one, 0), imageStream(bytes));
        EXPECT_TRUE(shownByLibtiff(one).rgb == shownByPoppler(pdf).rgb);
    }
    // Clears the 2 left by the loop, so that the number of strips is what sets this file apart
    // from the first one that passed.
    page.predictor = 0;

    // 30 rows at 10 a strip make three LZW strips, each coded on its own. The import still returns
    // 0; the refusal comes when the document is written.
    page.rowsPerStrip = 10;
    const std::string three = writeTIFF("lzw3.tif", {page});
    Doc split(true);
    ASSERT_EQ(0, split.import(three));
    split.finish("lzw3.pdf", -1);
    EXPECT_TRUE(zpdfHas(split.catcher.reports(), "1 zorPDFLib: LZW-compressed TIFF is not supported, file: " + three));
}

// A page's stored strip is found when it is imported and read when the
// document is written: a file rewritten in between, or changed in place to
// the same size, gives its bytes as they are then, never stale ones.
TEST(zpdfTIFF, AFileChangedAfterItsImportIsReadAsItIsThen)
{
    Page page;
    page.width = 64;
    page.height = 40;
    page.bits = 1;
    page.photometric = PHOTOMETRIC_MINISWHITE;
    page.compression = COMPRESSION_CCITTFAX4;
    page.samplesData = inkPattern(64, 40);
    const std::string path = writeTIFF("changed.tif", {page});
    const std::string first = rawStrip(path, 0);

    Doc rewritten(true);
    ASSERT_EQ(0, rewritten.import(path));
    Page other = page;
    other.samplesData = Bytes(other.samplesData.size(), 0x81);
    // Writes to the path that the document has already imported, so the record made at the import
    // refers to content that is gone.
    writeTIFF("changed.tif", {other});
    const std::string second = rawStrip(path, 0);
    // Guards the test itself: if both pictures gave the same strip, the comparison below would
    // prove nothing.
    ASSERT_NE(first, second);
    EXPECT_EQ(second, imageStream(vmrReadFile(rewritten.finish("rewritten.pdf"))));

    Doc inPlace(true);
    ASSERT_EQ(0, inPlace.import(path));
    // The strip's bytes turned, the size kept; the time moves on a second,
    // as a later write would set it.
    const std::string read = vmrReadFile(path);
    Bytes bytes(read.begin(), read.end());
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    // Where the strip's data starts in the file, so that the loop below changes the data and
    // leaves the header and directory intact.
    const uint64_t offset = TIFFGetStrileOffset(tif, 0);
    TIFFClose(tif);
    // The turned bytes need not be valid Group 4 data, because the check compares stored bytes and
    // does not decode them.
    for (size_t i = 0; i < second.size(); ++i)
        bytes[offset + i] = static_cast<unsigned char>(~bytes[offset + i]);
    struct stat before;
    ASSERT_EQ(0, stat(path.c_str(), &before));
    vmrWriteFile(path, bytes);
    // The access time is kept and the modification time moved on by one second. As the size is
    // unchanged, the time is what reveals the change.
    const struct timespec times[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    const std::string third = rawStrip(path, 0);
    ASSERT_EQ(second.size(), third.size());
    ASSERT_NE(second, third);
    EXPECT_EQ(third, imageStream(vmrReadFile(inPlace.finish("in-place.pdf"))));

    // Another file of the same size and time renamed over it: the page
    // keeps the bytes of the file its directory came from, never those of
    // the other file at its offsets.
    Doc renamed(true);
    ASSERT_EQ(0, renamed.import(path));
    // bytes already holds the turned strip, so this gives a third content, different from the one
    // just imported, at the same offsets.
    for (size_t i = 0; i < third.size(); ++i)
        bytes[offset + i] = static_cast<unsigned char>(bytes[offset + i] ^ 0x55);
    const std::string replacement = tempPath("replacement.tif");
    vmrWriteFile(replacement, bytes);
    struct stat now;
    ASSERT_EQ(0, stat(path.c_str(), &now));
    // Gives the replacement the times of the original; with the same size too, neither can tell
    // the two files apart.
    const struct timespec same[2] = {now.st_atim, now.st_mtim};
    ASSERT_EQ(0, utimensat(AT_FDCWD, replacement.c_str(), same, 0));
    // The rename exchanges what the name refers to. On POSIX systems a handle opened earlier goes
    // on reading the old file, whose bytes are expected below.
    ASSERT_EQ(0, std::rename(replacement.c_str(), path.c_str()));
    // Confirms that the path now leads to other bytes, so that getting third below cannot come
    // from reading the path afresh.
    ASSERT_NE(third, rawStrip(path, 0));
    EXPECT_EQ(third, imageStream(vmrReadFile(renamed.finish("renamed.pdf"))));
}

// ---------------------------------------------------------- JPEG strips

std::string markerRun(const std::string& stream)
{
    std::string run;
    for (size_t i = 0; i + 1 < stream.size(); ++i) {
        const unsigned char m = static_cast<unsigned char>(stream[i + 1]);
        if (static_cast<unsigned char>(stream[i]) == 0xFF && m >= 0xD0 && m <= 0xD7)
            run += "RST" + std::to_string(m - 0xD0) + " ";
    }
    return run;
}

TEST(zpdfTIFF, JpegStripsJoinIntoOneStream)
{
    Page page;
    page.width = 100;
    page.height = 48;
    page.samples = 3;
    page.photometric = PHOTOMETRIC_YCBCR;
    page.compression = COMPRESSION_JPEG;
    // 48 rows at 16 a strip make three strips, joined by two restart markers.
    page.rowsPerStrip = 16;
    page.samplesData = gradient(100, 48, 3);
    const std::string tiff = writeTIFF("ycbcr.tif", {page});
    Doc d(false);
    ASSERT_EQ(0, d.import(tiff));
    const std::string pdf = d.finish("ycbcr.pdf");
    const std::string stream = imageStream(vmrReadFile(pdf));
    EXPECT_EQ(0u, stream.find("\xFF\xD8"));
    EXPECT_EQ(1, zpdfCount(stream, "\xFF\xC0"));
    // The frame header has to state the whole image: height 0x0030 is 48, not the 16 rows of a
    // strip, and width 0x0064 is 100. The explicit length 9 is needed because the bytes contain
    // zeros.
    EXPECT_NE(std::string::npos, stream.find(std::string("\xFF\xC0\x00\x11\x08\x00\x30\x00\x64", 9)));
    // The restart interval is one strip. With 2 x 2 subsampling a coding unit is 16 x 16 pixels,
    // so 100 pixels take 7 units and a strip of 16 rows is one row of them.
    EXPECT_NE(std::string::npos, stream.find(std::string("\xFF\xDD\x00\x04\x00\x07", 6)));
    EXPECT_EQ("RST0 RST1 ", markerRun(stream));
    EXPECT_EQ(stream.size() - 2, stream.rfind("\xFF\xD9"));
    // Two decoders may round and upsample a little differently, so the pictures are required to be
    // close, not equal.
    EXPECT_GE(psnr(shownByLibtiff(tiff), shownByPoppler(pdf)), 40.0);

    // Ten gray strips: RST7 is followed by RST0; strips with their own
    // tables and no JPEGTables still make a stream that opens with SOI.
    Page gray;
    gray.width = 16;
    gray.height = 80;
    gray.compression = COMPRESSION_JPEG;
    gray.rowsPerStrip = 8;
    gray.samplesData = gradient(16, 80, 1);
    const std::string ten = writeTIFF("ten.tif", {gray});
    Doc many(false);
    ASSERT_EQ(0, many.import(ten));
    const std::string tenPdf = many.finish("ten.pdf");
    EXPECT_EQ("RST0 RST1 RST2 RST3 RST4 RST5 RST6 RST7 RST0 ", markerRun(imageStream(vmrReadFile(tenPdf))));
    EXPECT_GE(psnr(shownByLibtiff(ten), shownByPoppler(tenPdf)), 40.0);

    // A strip without a scan fails the image with its report.
    const std::string first = rawStrip(ten, 0);
    Page broken = gray;
    broken.height = 16;
    // Two strips of 8 rows: a good one, then one that holds nothing but the start and end markers.
    // The report counts strips from zero and so names strip 1.
    broken.rawStrips = {Bytes(first.begin(), first.end()), Bytes{0xFF, 0xD8, 0xFF, 0xD9}};
    const std::string bad = writeTIFF("nosos.tif", {broken});
    Doc failing(false);
    ASSERT_EQ(0, failing.import(bad));
    failing.finish("nosos.pdf", -1);
    EXPECT_TRUE(zpdfHas(failing.catcher.reports(), "1 zorPDFLib: Error while extracting JPEG data from strip 1 in tiff file " + bad));
}

// ------------------------------------------------------ old-style JPEG

// The segments of a baseline JPEG: tables and scan data split at RST.
struct JpegParts {
    std::vector<std::string> quant, dc, ac; // table bytes without their id byte
    std::vector<std::string> intervals;     // entropy-coded data between RSTs
};

JpegParts splitJpeg(const std::string& jpeg)
{
    JpegParts parts;
    // Skips the two bytes of the SOI marker, which has no length field. The segments after it are
    // walked by their lengths.
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        const unsigned char code = static_cast<unsigned char>(jpeg[at + 1]);
        // Big-endian, and it counts its own two bytes. Hence the body is length - 2 bytes long,
        // and the next segment starts 2 + length further on.
        const size_t length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
        const std::string body = jpeg.substr(at + 4, length - 2);
        if (code == 0xDB) {
            // One segment may hold several tables, each an id byte and 64 values, which is why the
            // step is 65.
            for (size_t t = 0; t + 65 <= body.size(); t += 65)
                parts.quant.push_back(body.substr(t + 1, 64));
        } else if (code == 0xC4) {
            // A Huffman table is an id byte, 16 counts and as many symbols as the counts add up
            // to; with 12 symbols it takes 29 bytes. Bit 0x10 of the id byte separates AC tables
            // from DC tables.
            for (size_t t = 0; t < body.size();) {
                size_t symbols = 0;
                for (int i = 0; i < 16; ++i)
                    symbols += static_cast<unsigned char>(body[t + 1 + i]);
                (body[t] & 0x10 ? parts.ac : parts.dc).push_back(body.substr(t + 1, 16 + symbols));
                t += 17 + symbols;
            }
        } else if (code == 0xDA) {
            // The data starts after the scan header, and the last two bytes, the EOI marker, are
            // cut off. The scan is taken to reach to the end of the file, so the JPEG must have a
            // single scan.
            std::string data = jpeg.substr(at + 2 + length, jpeg.size() - at - 2 - length - 2);
            std::string current;
            for (size_t i = 0; i < data.size(); ++i) {
                const unsigned char next = i + 1 < data.size() ? static_cast<unsigned char>(data[i + 1]) : 0;
                if (static_cast<unsigned char>(data[i]) == 0xFF && next >= 0xD0 && next <= 0xD7) {
                    parts.intervals.push_back(current);
                    current.clear();
                    // Steps over the second byte of the marker, so that neither of its bytes ends
                    // up in an interval.
                    ++i;
                } else {
                    current.push_back(data[i]);
                }
            }
            // No marker follows the last interval, so it is added here. A JPEG without restarts
            // thus gives exactly one interval.
            parts.intervals.push_back(current);
            break;
        }
        at += 2 + length;
    }
    return parts;
}

// A little-endian TIFF of one directory whose values live behind it; tags
// in ascending order. Each value list is SHORT (3) or LONG (4).
struct IfdWriter {
    struct Entry {
        uint16_t tag, type;
        std::vector<uint32_t> values;
    };
    std::vector<Entry> entries;
    std::string blobs; // placed after the directory
    // For each entry made by addBlobs, its index in entries and the positions of its blobs counted
    // from the start of blobs.
    std::vector<std::pair<size_t, std::vector<size_t>>> blobRefs;
    // Entries are written in the order they are added and are not sorted, so the caller has to add
    // the tags in ascending order.
    void add(uint16_t tag, uint16_t type, std::vector<uint32_t> values) { entries.push_back({tag, type, values}); }
    // An entry whose LONG values are the file offsets of the blobs.
    void addBlobs(uint16_t tag, const std::vector<std::string>& items)
    {
        std::vector<size_t> at;
        for (const std::string& b : items) {
            at.push_back(blobs.size());
            blobs += b;
        }
        // The file offsets are unknown until the directory has its final size, so zeros stand in
        // as values and build() fills them in.
        blobRefs.push_back({entries.size(), at});
        entries.push_back({tag, 4, std::vector<uint32_t>(items.size(), 0)});
    }
    std::string build()
    {
        // A count of 2 bytes, 12 bytes an entry and 4 bytes for the next directory's offset. With
        // 14 entries that is 174, so the value arrays start at byte 182.
        const size_t dirSize = 2 + 12 * entries.size() + 4;
        const size_t arrays = 8 + dirSize;
        size_t arraySize = 0;
        // Values that fit into 4 bytes stay in the entry. Longer lists are given 4 bytes a value,
        // even for SHORT, and the writing below pads them to match: three SHORTs take 6 bytes plus
        // 6 of padding. If the two disagreed, the offsets of the blobs would be wrong.
        for (const Entry& e : entries)
            if (e.values.size() * (e.type == 3 ? 2 : 4) > 4)
                arraySize += e.values.size() * 4;
        const size_t blobStart = arrays + arraySize;
        // Must come before any entry is written, as it replaces the zeros with the real offsets.
        // It assigns and does not add, so calling build() again gives the same file.
        for (auto& ref : blobRefs)
            for (size_t i = 0; i < ref.second.size(); ++i)
                entries[ref.first].values[i] = static_cast<uint32_t>(blobStart + ref.second[i]);
        std::string out = "II*";
        out.push_back(0);
        auto put = [&out](uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        put(8, 4);
        put(static_cast<uint32_t>(entries.size()), 2);
        std::string arrayBytes;
        for (const Entry& e : entries) {
            const int size = e.type == 3 ? 2 : 4;
            put(e.tag, 2);
            put(e.type, 2);
            put(static_cast<uint32_t>(e.values.size()), 4);
            if (e.values.size() * size <= 4) {
                for (uint32_t v : e.values)
                    put(v, size);
                for (size_t pad = e.values.size() * size; pad < 4; ++pad)
                    out.push_back(0);
            } else {
                put(static_cast<uint32_t>(arrays + arrayBytes.size()), 4);
                // put() appends to out, so out is set aside while the array is built in its place,
                // and swapped back once the array has moved to arrayBytes.
                std::string saved;
                saved.swap(out);
                for (uint32_t v : e.values)
                    put(v, size);
                for (size_t pad = e.values.size() * size; pad < e.values.size() * 4; ++pad)
                    out.push_back(0);
                arrayBytes += out;
                out.swap(saved);
            }
        }
        put(0, 4);
        // The order has to be the one assumed when arrays and blobStart were computed.
        return out + arrayBytes + blobs;
    }
};

std::string cjpeg(const std::string& options, uint32_t width, uint32_t height, int components)
{
    const Bytes pixels = gradient(width, height, components);
    // Three components make a binary PPM and one a binary PGM, both with 255 as the highest value.
    std::string pnm = std::string(components == 3 ? "P6\n" : "P5\n") + std::to_string(width) + " " +
                      std::to_string(height) + "\n255\n" + std::string(pixels.begin(), pixels.end());
    const std::string in = tempPath("src.pnm"), out = tempPath("src.jpg");
    vmrWriteFile(in, Bytes(pnm.begin(), pnm.end()));
    zpdfRun("cjpeg " + options + " -outfile " + out + " " + in);
    return vmrReadFile(out);
}

// An old-style JPEG TIFF of the JPEG's restart intervals as strips,
// without JPEGInterchangeFormat: its header must be built from the tags.
std::string ojpegTIFF(const std::string& name, const std::string& jpeg, uint32_t width, uint32_t height,
                      uint32_t rowsPerStrip, int components, uint32_t planar = 1)
{
    const JpegParts parts = splitJpeg(jpeg);
    IfdWriter w;
    // Each restart interval becomes a strip, so the JPEG has to be made with an interval that
    // covers exactly the rows of a strip.
    const uint32_t strips = static_cast<uint32_t>(parts.intervals.size());
    w.add(256, 4, {width});
    w.add(257, 4, {height});
    w.add(258, 3, std::vector<uint32_t>(static_cast<size_t>(components), 8));
    w.add(259, 3, {6});
    w.add(262, 3, {components == 3 ? 6u : 1u});
    w.addBlobs(273, parts.intervals);
    w.add(277, 3, {static_cast<uint32_t>(components)});
    w.add(278, 4, {rowsPerStrip});
    std::vector<uint32_t> sizes;
    for (const std::string& s : parts.intervals)
        sizes.push_back(static_cast<uint32_t>(s.size()));
    w.add(279, 4, sizes);
    w.add(284, 3, {planar});
    w.add(512, 3, {1});
    // One quantization table for each component. When the JPEG has fewer, its last one is
    // repeated: with two tables, three components use 0, 1 and 1.
    std::vector<std::string> quant;
    for (int c = 0; c < components; ++c)
        quant.push_back(parts.quant[std::min<size_t>(static_cast<size_t>(c), parts.quant.size() - 1)]);
    w.addBlobs(519, quant);
    w.addBlobs(520, parts.dc);
    w.addBlobs(521, parts.ac);
    // States the 1x1 sampling that the colour JPEG was made with; without the tag a reader has to
    // assume 2 x 2.
    if (components == 3)
        w.add(530, 3, {1, 1});
    // Catches options and rowsPerStrip that do not belong together: 32 rows at 8 a strip need four
    // intervals.
    EXPECT_EQ(strips, (height + rowsPerStrip - 1) / rowsPerStrip);
    const std::string path = tempPath(name);
    const std::string bytes = w.build();
    vmrWriteFile(path, Bytes(bytes.begin(), bytes.end()));
    return path;
}

// The picture djpeg makes of a JPEG.
Picture djpeg(const std::string& jpeg)
{
    const std::string in = tempPath("d.jpg"), out = tempPath("d.pnm");
    vmrWriteFile(in, Bytes(jpeg.begin(), jpeg.end()));
    zpdfRun("djpeg -outfile " + out + " " + in);
    return readNetpbm(vmrReadFile(out));
}

TEST(zpdfTIFF, OldStyleJpegHeaderBuiltFromTheTags)
{
    const struct {
        const char* name;
        int components;
        uint32_t rowsPerStrip;
        const char* options;
        const char* restarts;
    } cases[] = {
        {"gray, four strips", 1, 8, "-grayscale -restart 1", "RST0 RST1 RST2 "},
        {"colour, four strips", 3, 8, "-sample 1x1 -restart 1", "RST0 RST1 RST2 "},
        {"gray, one strip", 1, 32, "-grayscale", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jpeg = cjpeg(c.options, 64, 32, c.components);
        const std::string tiff = ojpegTIFF("ojpeg.tif", jpeg, 64, 32, c.rowsPerStrip, c.components);
        Doc d(false);
        ASSERT_EQ(0, d.import(tiff));
        const std::string pdf = d.finish("ojpeg.pdf");
        const std::string stream = imageStream(vmrReadFile(pdf));
        // The header is built from the tags: the frame header follows the start marker directly,
        // with no application segment between.
        EXPECT_EQ(0u, stream.find("\xFF\xD8\xFF\xC0"));
        EXPECT_EQ(stream.size() - 2, stream.rfind("\xFF\xD9"));
        // One quantization table for each component, and for Huffman tables a DC and AC pair for
        // gray and two pairs for colour.
        EXPECT_EQ(c.components, zpdfCount(stream, "\xFF\xDB"));
        EXPECT_EQ(c.components == 3 ? 4 : 2, zpdfCount(stream, "\xFF\xC4"));
        // An interval of 8 units is one row of blocks, 64 pixels over 8. With a single strip there
        // is nothing to join and the segment must be missing.
        EXPECT_EQ(c.rowsPerStrip < 32 ? 1 : 0, zpdfCount(stream, std::string("\xFF\xDD\x00\x04\x00\x08", 6)));
        EXPECT_EQ(c.restarts, markerRun(stream));
        // The coded data is passed on, not encoded again, so the picture must equal that of the
        // source JPEG exactly.
        EXPECT_TRUE(djpeg(jpeg).rgb == shownByPoppler(pdf).rgb);
    }

    // Separate planes: the header builder refuses them, and the image fails.
    const std::string jpeg = cjpeg("-grayscale -restart 1", 64, 32, 1);
    const std::string planes = ojpegTIFF("ojpeg-planes.tif", jpeg, 64, 32, 8, 1, 2);
    TIFF* tif = TIFFOpen(planes.c_str(), "r");
    ASSERT_NE(nullptr, tif);
    // A record made by hand is enough to call the header builder directly and tell its two
    // refusals apart.
    _zpdf_image record{};
    record.components = 1;
    _zpdf_memoryStream* out = zpdf_openMemoryStream();
    EXPECT_EQ(-2, zpdf_prepareOJPEGHeader(tif, &record, out));
    // The same file with separate planes now gives -1, so the missing output stream is noticed
    // before the planes are.
    EXPECT_EQ(-1, zpdf_prepareOJPEGHeader(tif, &record, nullptr));
    zpdf_closeMemoryStream(out);
    TIFFClose(tif);
    Doc d(false);
    ASSERT_EQ(0, d.import(planes));
    d.finish("ojpeg-planes.pdf", -1);
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "Unable to prepare header for OJPEG multiple strip data " + planes));

    // A height that asks for far more strips than the file has bytes is
    // refused before any strip is read.
    std::string tall = vmrReadFile(ojpegTIFF("ojpeg-tall.tif", jpeg, 64, 32, 8, 1));
    const uint32_t height = 2490400;
    // The value of the second entry lies at 8 bytes of header, 2 of count, 12 of the first entry
    // and 8 into the second: byte 30. At 8 rows a strip the new height asks for 311300 strips,
    // while the file has four.
    for (int i = 0; i < 4; ++i) // ImageLength, the second entry
        tall[30 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
    const std::string tallPath = tempPath("ojpeg-tall.tif");
    vmrWriteFile(tallPath, Bytes(tall.begin(), tall.end()));
    Doc t(false);
    ASSERT_EQ(0, t.import(tallPath));
    t.finish("ojpeg-tall.pdf", -1);
    EXPECT_TRUE(zpdfHas(t.catcher.reports(), "1 zorPDFLib: Invalid image size or data offsets in TIFF file " + tallPath));
}

// ------------------------------------------------------- decoded pages

uint16_t paletteMap[3 * 16];

TEST(zpdfTIFF, DecodedPagesEncodedAgain)
{
    // Red and blue rise with the index while green falls, so that mixed-up channels or indexes
    // change the picture.
    for (int i = 0; i < 16; ++i) {
        paletteMap[i] = static_cast<uint16_t>(i * 4096);
        paletteMap[16 + i] = static_cast<uint16_t>(65535 - i * 2048);
        paletteMap[32 + i] = static_cast<uint16_t>(i * 1024);
    }
    Page palette;
    palette.width = 33;
    palette.height = 20;
    palette.bits = 4;
    palette.photometric = PHOTOMETRIC_PALETTE;
    palette.colorMap = paletteMap;
    palette.compression = COMPRESSION_PACKBITS;
    // 33 pixels of 4 bits are 132 bits, rounded up to 17 bytes a row.
    palette.samplesData.resize(17 * 20);
    for (size_t i = 0; i < palette.samplesData.size(); ++i) // bands of 8 x 5 pixels
        palette.samplesData[i] = static_cast<unsigned char>(((i % 17) / 4 + i / 17 / 5) % 16 * 17);
    Page cmyk;
    cmyk.width = 20;
    cmyk.height = 10;
    cmyk.samples = 4;
    cmyk.photometric = PHOTOMETRIC_SEPARATED;
    cmyk.compression = COMPRESSION_ADOBE_DEFLATE;
    cmyk.samplesData = gradient(20, 10, 4);
    Page grayWhite;
    grayWhite.width = 24;
    grayWhite.height = 12;
    grayWhite.photometric = PHOTOMETRIC_MINISWHITE;
    grayWhite.samplesData = gradient(24, 12, 1);
    // A resolution far beyond what an encoder can write is held to 16 bits.
    Page hugeResolution = grayWhite;
    hugeResolution.resolution = 4.2e9f;
    Page planes;
    planes.width = 30;
    planes.height = 10;
    planes.samples = 3;
    planes.photometric = PHOTOMETRIC_RGB;
    planes.planar = PLANARCONFIG_SEPARATE;
    // Thirty rows serve as three planes of ten. Each plane carries on the gradient of the one
    // before, so its values are 20 higher and a swapped plane shows.
    planes.samplesData = gradient(30, 30, 1);
    const struct {
        const char* name;
        // A reference, so the pages above have to outlive the table.
        const Page& page;
        bool compress;
        const char* list; // what pdfimages -list says of the image
        bool exact;       // lossless: the very picture
    } cases[] = {
        {"palette, compressing", palette, true, "rgb     3   8  jpeg", false},
        {"palette, plain", palette, false, "rgb     3   8  image", true},
        {"cmyk, compressing", cmyk, true, "cmyk    4   8  image", false},
        {"min-is-white gray, plain", grayWhite, false, "gray    1   8  image", true},
        {"min-is-white gray, compressing", grayWhite, true, "gray    1   8  jpeg", false},
        {"resolution beyond 16 bits, compressing", hugeResolution, true, "gray    1   8  jpeg", false},
        {"separate planes, compressing", planes, true, "rgb     3   8  jpeg", false},
        {"separate planes, plain", planes, false, "rgb     3   8  image", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tiff = writeTIFF("decoded.tif", {c.page});
        Doc d(c.compress);
        zpdf_setJPEGQuality(d.doc, 95);
        ASSERT_EQ(0, d.import(tiff));
        const std::string pdf = d.finish("decoded.pdf");
        const std::string list = zpdfRun("pdfimages -list " + pdf);
        EXPECT_NE(std::string::npos, list.find(c.list)) << list;
        // CMYK is checked by its dictionary alone, Flate even with compression on, and the
        // comparison is skipped because converting to RGB may differ between the decoders.
        if (c.page.photometric == PHOTOMETRIC_SEPARATED) {
            EXPECT_NE(std::string::npos, vmrReadFile(pdf).find("/Filter /FlateDecode\n/BitsPerComponent 8\n"
                                                               "/ColorSpace /DeviceCMYK\n"));
            continue;
        }
        const Picture expected = shownByLibtiff(tiff), shown = shownByPoppler(pdf);
        if (c.exact)
            EXPECT_TRUE(expected.rgb == shown.rgb);
        else
            EXPECT_GE(psnr(expected, shown), 30.0);
    }
}

// Separate planes of 1, 2, 4 and 16 bits interleave pixel by pixel.
TEST(zpdfTIFF, SeparatePlanesInterleave)
{
    for (uint16_t bits : {1, 2, 4, 16}) {
        SCOPED_TRACE(bits);
        Page p;
        p.width = 7;
        p.height = 3;
        p.bits = bits;
        p.samples = 3;
        p.photometric = PHOTOMETRIC_RGB;
        p.planar = PLANARCONFIG_SEPARATE;
        const size_t line = (7 * bits + 7) / 8;
        p.samplesData.resize(line * 3 * 3);
        for (size_t i = 0; i < p.samplesData.size(); ++i)
            p.samplesData[i] = static_cast<unsigned char>(i * 29 + 7);
        const std::string tiff = writeTIFF("planes.tif", {p});
        Doc d(false);
        ASSERT_EQ(0, d.import(tiff));
        unsigned char* out = nullptr;
        _zpdf_image* image = d.doc->images[0];
        ASSERT_EQ(0, zpdf_readTIFFimageData(d.doc, &out, image, 0));
        const size_t outLine = (7 * 3 * bits + 7) / 8;
        ASSERT_EQ(static_cast<int64_t>(outLine * 3), image->length);
        auto sampleAt = [](const unsigned char* row, size_t index, int bits) -> unsigned {
            if (bits == 16)
                return static_cast<unsigned>(row[2 * index] << 8 | row[2 * index + 1]);
            const size_t bit = index * bits;
            return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        };
        for (size_t y = 0; y < 3; ++y)
            for (size_t x = 0; x < 7; ++x)
                for (size_t s = 0; s < 3; ++s) {
                    const unsigned char* plane = p.samplesData.data() + (s * 3 + y) * line;
                    unsigned expected = sampleAt(plane, x, bits);
                    if (bits == 16) // written in host (little-endian) order
                        expected = static_cast<unsigned>(plane[2 * x] | plane[2 * x + 1] << 8);
                    EXPECT_EQ(expected, sampleAt(out + y * outLine, x * 3 + s, bits)) << x << "," << y << "," << s;
                }
        std::free(out);
    }
}

// The document's TIFF handlers hear the TIFF library's reports for their
// handle, and the process-wide handlers stay as they were.
std::vector<std::string> tiffReports;
void catchTIFF(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    tiffReports.push_back(std::string(module != nullptr ? module : "") + ": " + text);
}

TEST(zpdfTIFF, DocumentHandlersHearTheTIFFLibrary)
{
    const std::string text = tempPath("junk.tif");
    vmrWriteFile(text, Bytes{'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    Doc d(false);
    zpdf_setTIFFErrorHandler(d.doc, catchTIFF);
    zpdf_setTIFFWarningHandler(d.doc, catchTIFF);
    tiffReports.clear();
    EXPECT_EQ(-1, d.import(text));
    EXPECT_FALSE(tiffReports.empty());
    const TIFFErrorHandler before = TIFFSetErrorHandler(nullptr);
    TIFFSetErrorHandler(before);
    EXPECT_NE(reinterpret_cast<void*>(catchTIFF), reinterpret_cast<void*>(before));
}

} // namespace
