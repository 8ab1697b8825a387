/*
 * Places pictures in PDF documents and checks the result at three levels: the library's image
 * records, the bytes of page content and finished PDF, and what outside tools read back from them.
 * A typical test builds a Doc, adds samples through place(), looks at the records, then calls
 * finish() and searches the returned PDF or hands it to qpdf and pdfimages. Reports gather in the
 * one list behind zpdfCaught(), which the documents of a test share, so it is cleared before a
 * check that depends on exact reports. The command line tools cjpeg, djpeg, qpdf and pdfimages
 * have to be installed.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "zpdfPrivate.h"
#include "vmrHeapPeak.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"


namespace {

// Page box in points: at 72 points to the inch, 612 x 792 is 8.5 x 11 inches.
const char letter[] = "0 0 612 792";

using Bytes = std::vector<unsigned char>;

// A document with page 1 open, reports caught, written reproducibly.
struct Doc {
    // Owned: opened in the constructor and closed in the destructor, so pointers taken from it,
    // such as those of image(), end with the Doc.
    _zpdf_doc* doc;
    zpdfReportCatcher catcher;
    // The error handler is set before zpdf_init, so reports from there on reach the catcher. A
    // maxImages of 0 does not mean "no images": tests that leave it at 0 place eight of them,
    // while a value of 2 makes the third image fail.
    explicit Doc(bool compress = false, int maxImages = 0)
    {
        _zpdf_limits limits = {0, 0, maxImages, 0, 0};
        doc = zpdf_open(0, &limits);
        zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
        zpdf_enableCompression(doc, compress ? 1 : 0);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        // Drops what the set-up reported, so a test sees only reports that its own calls cause.
        zpdfCaught().clear();
    }
    ~Doc() { zpdf_close(doc); }
    std::string content() const
    {
        // Copies by length, because the stream is not a terminated string. The copy stays valid
        // when later drawing changes the buffer.
        _zpdf_memoryStream* s = doc->currentContentStream;
        return std::string(reinterpret_cast<char*>(s->buffer), s->length);
    }
    // Places uncompressed-kind data under a name at (10, 20), 100 x 50 points.
    int place(const char* name, const Bytes& data, int width, int height, int components, int bits,
              int flags = 1, const _zpdf_color_table* table = nullptr, int kind = 6, int compression = -1,
              const _zpdf_image_mask* mask = nullptr, const int (*key)[3] = nullptr, int64_t index = -1)
    {
        // The defaults describe plain samples held in memory: kind 6, and compression -1, which
        // leaves the choice of coding to the library. JPEG data go in with kind 0 and zeros for
        // size, components and bits, which are then taken from the JPEG header.
        return zpdf_rawPlaceImageData(doc, name, data.data(), static_cast<int64_t>(data.size()), width, height,
                                      10, 20, 0, 100, 50, components, bits, flags, table, kind, compression,
                                      mask, key, index, nullptr);
    }
    // Writes the whole document and returns its bytes. Pass -1 when the writing is meant to fail.
    std::string finish(int expected = 0)
    {
        // Has to be set before the document is finalized, since it affects how the file is
        // written.
        zpdf_setDevTest(doc, 1);
        // Any negative result is folded into -1, so a test states only whether writing fails and
        // not with which code.
        EXPECT_EQ(expected, zpdf_finalizeAll(doc) < 0 ? -1 : 0);
        return zpdfMemoryPDF(doc);
    }
    _zpdf_image* image(int i) const { return doc->images[i]; }
};

// Test programs run side by side: each process has names of its own.
std::string tempPath(const std::string& name)
{
    // The process id keeps apart two programs running at once, but not two uses of one name in a
    // process: the later write replaces the earlier file.
    return std::string(::testing::TempDir()) + "zpdfImage" + std::to_string(getpid()) + "_" + name;
}

// Hands bytes to tools and library calls that want a file. A file of the same name is overwritten,
// so use its content before saving under that name again.
std::string saved(const std::string& bytes, const std::string& name)
{
    const std::string path = tempPath(name);
    vmrWriteFile(path, Bytes(bytes.begin(), bytes.end()));
    return path;
}

void expectCleanQpdf(const std::string& path)
{
    int status = 0;
    // The tool's output is kept only to be shown when the status is not 0.
    const std::string out = zpdfRun("qpdf --check " + path, &status);
    EXPECT_EQ(0, status) << out;
}

// A JPEG of cjpeg from a generated RGB picture; progressive on request.
std::string cjpeg(int width, int height, bool progressive)
{
    // Binary PPM: a short text header, then three bytes a pixel, rows from the top, with 255 as
    // the highest sample.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The mask makes the ramps start again after 255: in a picture 640 wide, x = 256 gives
            // red 0 once more.
            ppm.push_back(static_cast<char>(x & 0xFF));
            ppm.push_back(static_cast<char>(y & 0xFF));
            ppm.push_back(static_cast<char>((x + y) & 0xFF));
        }
    const std::string in = saved(ppm, "in.ppm");
    const std::string out = tempPath(progressive ? "p.jpg" : "b.jpg");
    zpdfRun(std::string("cjpeg ") + (progressive ? "-progressive " : "") + "-outfile " + out + " " + in);
    // The JPEG comes back by value, so the next call may reuse the same temporary files.
    return vmrReadFile(out);
}

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// ------------------------------------------------------- JPEG header scan

TEST(zpdfImage, JpegHeaderScan)
{
    // The header scan takes no document, so this test catches the reports without a Doc.
    zpdfReportCatcher catcher;
    const std::string baseline = cjpeg(640, 480, false);
    ASSERT_GT(baseline.size(), 100u);
    _zpdf_image record{};
    // The result is the marker code at which the scan stopped. 0xDA is start of scan, after which
    // entropy-coded data follow, so a usable header ends there.
    EXPECT_EQ(0xDA, _zpdf_read_buffer_JPEG_header(reinterpret_cast<const unsigned char*>(baseline.data()),
                                                  static_cast<int64_t>(baseline.size()), &record));
    // The record keeps the code of the frame marker as its compression: 0xC0 for baseline here,
    // 0xC2 for the progressive file below.
    EXPECT_EQ(0xC0, record.compression);
    EXPECT_EQ(640, record.width);
    EXPECT_EQ(480, record.height);
    EXPECT_EQ(3, record.components);
    EXPECT_EQ(8, record.bitsPerComponent);
    _zpdf_image fromFile{};
    // Same scan, reading from a file instead of a buffer.
    EXPECT_EQ(0xDA, _zpdf_read_JPEG_header(saved(cjpeg(64, 32, true), "p64.jpg").c_str(), &fromFile));
    EXPECT_EQ(0xC2, fromFile.compression);
    EXPECT_EQ(64, fromFile.width);
    EXPECT_TRUE(catcher.reports().empty());

    // SOF0 of 2 x 1 pixels, 1 component.
    const std::string sof = std::string("\xFF\xC0\x00\x0B\x08\x00\x01\x00\x02\x01\x01\x11\x00", 13);
    const std::string soi = "\xFF\xD8";
    // Each row bends one rule. A wrong first byte is only reported, but a wrong second one ends
    // the scan with -2. Extra 0xFF bytes before a marker code are legal fill and pass silently. A
    // segment length counts its own two bytes, so 1 is impossible and gives -3. A frame with 3
    // components needs 8 + 3 * 3 = 17 bytes; the row that says 16 is reported and still read. The
    // frame cut after 7 bytes ends before the width, which therefore stays 7.
    const struct {
        std::string data;
        int result;
        const char* report; // null: none
        int width;          // after the scan (7 untouched)
    } cases[] = {
        {soi + sof + "\xFF\xDA", 0xDA, nullptr, 2},
        {std::string("\xFF\xD9", 2), -2, "1 zorPDFLib jpegsize: Not a JPEG file", 7},
        {std::string("\x00\xD8", 2) + sof + "\xFF\xDA", 0xDA, "Not a JPEG file", 2},
        {soi + std::string("\xFF\xE0\x00\x04\x00\x00\x12\x34", 8) + sof + "\xFF\xDA", 0xDA,
         "Warning: garbage data found in JPEG file", 2},
        {soi + "\xFF\xFF\xFF" + sof.substr(1) + "\xFF\xDA", 0xDA, nullptr, 2},
        {soi + "\xFF\xD9", 0xD9, nullptr, 7},
        {soi + std::string("\xFF\xC0\x00\x10\x08\x00\x01\x00\x02\x03", 10) + std::string(9, '\0') + "\xFF\xDA",
         0xDA, "Bogus SOF marker length", 2},
        {soi + sof.substr(0, 7), -3, "Premature EOF in JPEG file", 7},
        {soi + std::string("\xFF\xE0\x00\x40\x00", 5), -3, "Premature EOF in JPEG file", 7},
        {soi + std::string("\xFF\xC4\x00\x01", 4) + sof + "\xFF\xDA", -3, "Erroneous JPEG marker length", 7},
    };
    for (const auto& c : cases) {
        // The report list is shared by the rows, and a row without a report expects it to be
        // empty.
        zpdfCaught().clear();
        _zpdf_image r{};
        r.width = 7;
        // c.report may be null here; gtest prints a null character pointer as "(null)".
        EXPECT_EQ(c.result, _zpdf_read_buffer_JPEG_header(reinterpret_cast<const unsigned char*>(c.data.data()),
                                                          static_cast<int64_t>(c.data.size()), &r))
            << c.report;
        EXPECT_EQ(c.width, r.width) << c.report;
        if (c.report == nullptr)
            EXPECT_TRUE(catcher.reports().empty()) << catcher.reports()[0];
        else
            EXPECT_TRUE(zpdfHas(catcher.reports(), c.report)) << c.report;
    }
    zpdfCaught().clear();
    _zpdf_image r{};
    // The length of 5 is positive, so it is the null pointer alone that is refused.
    EXPECT_EQ(-1, _zpdf_read_buffer_JPEG_header(nullptr, 5, &r));
    EXPECT_EQ(-1, _zpdf_read_JPEG_header(tempPath("absent.jpg").c_str(), &r));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "Passed Jpeg buffer is null"));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "Can't open image file: "));
}

// ------------------------------------------------------------- encoders

TEST(zpdfImage, DctStreamDecodesWithDensity)
{
    // The encoder is called directly and nothing is placed; the Doc is there to receive the
    // reports.
    Doc d;
    Bytes gray(16 * 16);
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = static_cast<unsigned char>(i);
    unsigned char* out = nullptr;
    int64_t length = 0;
    // On success the caller owns the buffer in out and releases it with free(), so the bytes are
    // copied into a string first.
    ASSERT_EQ(0, zpdf_dct_compress(d.doc, 16, 16, 300, 1, 50, gray.data(), 256, &out, &length));
    const std::string jpeg(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    std::free(out);
    EXPECT_EQ(0u, jpeg.find("\xFF\xD8"));
    // Finding the last end marker at size - 2 shows that the reported length stops exactly behind
    // it, with no stray bytes.
    EXPECT_EQ(jpeg.size() - 2, jpeg.rfind("\xFF\xD9"));
    const std::string verbose = zpdfRun("djpeg -verbose -outfile /dev/null " + saved(jpeg, "g16.jpg"));
    // djpeg prints the density from the JFIF header; the 1 behind it is the unit, dots per inch.
    EXPECT_NE(std::string::npos, verbose.find("density 300x300  1")) << verbose;
    EXPECT_NE(std::string::npos, verbose.find("Start Of Frame 0xc0: width=16, height=16, components=1")) << verbose;

    // Output well past the first 8 KiB comes out as one stream.
    Bytes noise(256 * 256 * 3);
    // A fixed seed gives the same noise on every run, and unsigned arithmetic wraps by definition.
    // Noise is used because it compresses badly: a smooth picture of this size could stay below
    // the 8 KiB that the test has to pass.
    unsigned seed = 1;
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 16);
    ASSERT_EQ(0, zpdf_dct_compress(d.doc, 256, 256, 72, 3, 90, noise.data(), static_cast<int64_t>(noise.size()),
                                   &out, &length));
    // 256 x 256 x 3 is 196608 bytes of input; more than 24576 bytes of output means over three
    // times 8 KiB.
    EXPECT_GT(length, 3 * 8192);
    const std::string big(reinterpret_cast<char*>(out), static_cast<size_t>(length));
    std::free(out);
    int status = 0;
    // Decoding to the end catches a piece lost or doubled in the middle, which the marker checks
    // at both ends would miss.
    zpdfRun("djpeg -outfile /dev/null " + saved(big, "noise.jpg"), &status);
    EXPECT_EQ(0, status);

    // Refusals leave the out values untouched: short data, and libjpeg's
    // own limit, which comes back as a report instead of ending anything.
    out = nullptr;
    length = 0;
    // Three components need 16 * 16 * 3 = 768 bytes and only 256 are given. The out pointer was
    // set to null just before, as it still held the address freed above and the check further down
    // would mean nothing.
    EXPECT_EQ(-1, zpdf_dct_compress(d.doc, 16, 16, 0, 3, 50, gray.data(), 256, &out, &length));
    Bytes wide(70000);
    // The 70000 bytes are enough for 70000 x 1 grey samples, so the length check passes and the
    // refusal comes from libjpeg, with -2 instead of -1. JPEG stores each side in 16 bits, which
    // cannot hold 70000.
    EXPECT_EQ(-2, zpdf_dct_compress(d.doc, 70000, 1, 0, 1, 50, wide.data(), 70000, &out, &length));
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "1 zorPDFLib: LibJPEG Error: Maximum supported image dimension"));
}

// Goes from the Group 4 encoder back through libtiff, then drives the client procedures of the
// memory files by hand. The order matters at the end: the count of free slots is right only when
// the files opened before it are closed.
TEST(zpdfImage, Group4RoundTripAndMemoryFiles)
{
    Doc d;
    // 8 pels at one bit are one byte a row, so two rows take two bytes.
    const Bytes white(2, 0);
    unsigned char* out = nullptr;
    int64_t length = 0;
    ASSERT_EQ(0, zpdf_ccitt_fax_compress(d.doc, 8, 2, 300, 2, white.data(), 2, &out, &length));
    // The encoder works through a memory file of its own and has to give the slot back before it
    // returns.
    EXPECT_EQ(0, zpdfTIFFMemoryFilesInUse());
    // The strip behind the Group 4 header template reads back as the input
    // (minimum-is-white: white is 0).
    unsigned char* header = zpdf__zpdf_getG4Header();
    // Carries the width 8 and height 2 for the header, which is a template and needs the size of
    // the actual image.
    const int64_t size[3] = {0, 8, 2};
    TIFF* tif = zpdf__zpdf_OpenTIFFMemoryToRead(header, size, out, length);
    ASSERT_NE(nullptr, tif);
    // Filled with 0xAA so that the zeros checked below can only come from the decoder.
    unsigned char rows[2] = {0xAA, 0xAA};
    EXPECT_EQ(2, TIFFReadEncodedStrip(tif, 0, rows, 2));
    EXPECT_EQ(0, rows[0]);
    EXPECT_EQ(0, rows[1]);
    // The read side: 194 header bytes, then the data.
    thandle_t handle = TIFFClientdata(tif);
    // libtiff sees one file of 194 + length bytes, though header and data lie in two separate
    // buffers.
    EXPECT_EQ(static_cast<toff_t>(194 + length), TIFFGetSizeProc(tif)(handle));
    // Starting at 190, a read of ten bytes crosses the seam at 194: four come from the header and
    // six from the data. With only 4 data bytes there would be 8 to read, hence the minimum in the
    // check.
    TIFFGetSeekProc(tif)(handle, 190, SEEK_SET);
    unsigned char ten[10];
    ASSERT_EQ(std::min<tmsize_t>(10, 4 + length), TIFFGetReadProc(tif)(handle, ten, 10));
    EXPECT_EQ(0, std::memcmp(ten, header + 190, 4));
    EXPECT_EQ(0, std::memcmp(ten + 4, out, static_cast<size_t>(std::min<int64_t>(6, length))));
    // Handles outside the table.
    EXPECT_EQ(-1, TIFFGetReadProc(tif)(reinterpret_cast<thandle_t>(0), ten, 1));
    // 0 and -257 are the neighbours of the range -1 to -256, which is as many handles as the 256
    // files that can be open at once.
    EXPECT_EQ(-1, TIFFGetReadProc(tif)(reinterpret_cast<thandle_t>(static_cast<intptr_t>(-257)), ten, 1));
    // Closed before the two buffers it was opened over are freed, so no read can reach freed
    // memory.
    TIFFClose(tif);
    std::free(header);
    std::free(out);

    // Bad arguments touch nothing.
    EXPECT_EQ(-1, zpdf_ccitt_fax_compress(d.doc, 0, 2, 0, 2, white.data(), 2, &out, &length));
    EXPECT_EQ(-1, zpdf_ccitt_fax_compress(d.doc, 8, 2, 0, 2, nullptr, 2, &out, &length));
    // 16 pels take two bytes a row, so two rows need 4 bytes and the 2 given are too few.
    EXPECT_EQ(-1, zpdf_ccitt_fax_compress(d.doc, 16, 2, 0, 2, white.data(), 2, &out, &length));

    // The write side: a write past the end leaves a gap of zero bytes.
    TIFF* w = zpdf__zpdf_OpenTIFFMemoryToWrite();
    ASSERT_NE(nullptr, w);
    thandle_t wh = TIFFClientdata(w);
    // libtiff may already have written its file header when opening for write, so the positions
    // below are relative to this size and not to 0.
    const toff_t sizeBefore = TIFFGetSizeProc(w)(wh);
    TIFFGetSeekProc(w)(wh, sizeBefore + 6, SEEK_SET);
    unsigned char four[4] = {1, 2, 3, 4};
    // The write begins 6 bytes past the end and adds 4, so the size grows by 10.
    EXPECT_EQ(4, TIFFGetWriteProc(w)(wh, four, 4));
    EXPECT_EQ(sizeBefore + 10, TIFFGetSizeProc(w)(wh));
    unsigned char back[10];
    TIFFGetSeekProc(w)(wh, sizeBefore, SEEK_SET);
    ASSERT_EQ(10, TIFFGetReadProc(w)(wh, back, 10));
    EXPECT_EQ(Bytes(6, 0), Bytes(back, back + 6));
    TIFFClose(w);

    // 256 memory files at most.
    std::vector<TIFF*> open;
    // Stops at the first refusal; 300 only keeps the loop finite if no refusal came. A slot still
    // held from the steps above would make the count fall short of 256.
    for (TIFF* t; (t = zpdf__zpdf_OpenTIFFMemoryToWrite()) != nullptr && open.size() < 300;)
        open.push_back(t);
    EXPECT_EQ(256u, open.size());
    for (TIFF* t : open)
        TIFFClose(t);
    EXPECT_EQ(0, zpdfTIFFMemoryFilesInUse());
}

// ---------------------------------------------------- records and placement

TEST(zpdfImage, SameJpegTwiceIsOneImage)
{
    Doc d;
    const Bytes jpeg = bytesOf(cjpeg(32, 16, false));
    // Width, height, components and bits are 0, so they have to come from the JPEG itself. The two
    // calls differ only in the rotation.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0, zpdf_rawPlaceImageData(d.doc, "photo", jpeg.data(), static_cast<int64_t>(jpeg.size()), 0, 0,
                                            10, 20, i == 0 ? 0.0005f : 0.002f, 64, 32, 0, 0, 1, nullptr, 0, -1,
                                            nullptr, nullptr, -1, nullptr));
    EXPECT_EQ(1, d.doc->imageCount);
    EXPECT_EQ(32, d.image(0)->width);
    // A baseline JPEG leaves the document at PDF 1.1; the progressive one at the end of this test
    // raises it to 1.3.
    EXPECT_EQ(1, d.doc->pdfMinorVersion);
    const std::string content = d.content();
    // Each placement draws the one record. It writes two matrices, one to move and one to scale,
    // and the second placement adds one for its rotation: 2 + 2 + 1 = 5.
    EXPECT_EQ(2, zpdfCount(content, "/MA0 Do\n"));
    // The rotation of 0.0005 degrees writes no matrix, 0.002 one.
    EXPECT_EQ(5, zpdfCount(content, " cm\n"));
    // An image fills the unit square, so it is moved to (10, 20) and then stretched to 64 x 32
    // points. The q and Q around it keep the matrices from affecting later content.
    EXPECT_EQ(0u, content.find("\nq\n1.0000 0.0000 0.0000 1.0000 10.0000 20.0000 cm\n"
                               "64.0000 0.0000 0.0000 32.0000 0.0000 0.0000 cm\n/MA0 Do\nQ\n"));
    // Drawn on page 2 and again on page 1: each page lists it once.
    zpdf_pageInit(d.doc, 2, 0, letter, letter);
    // Page 2 draws the picture twice in this loop and page 1 gets its third drawing, with a change
    // of page in between. A resource list that forgot its entries on such a change would name the
    // image twice.
    for (int page : {2, 1, 2}) {
        zpdf_setCurrentPage(d.doc, page);
        EXPECT_EQ(0, d.place("photo", jpeg, 0, 0, 0, 0, 1, nullptr, 0));
    }
    const std::string pdf = d.finish();
    EXPECT_EQ(1, zpdfCount(pdf, "/Subtype /Image\n"));
    EXPECT_EQ(2, zpdfCount(pdf, "/XObject <<\n/MA0 "));
    EXPECT_NE(std::string::npos, pdf.find("[/PDF /Text /ImageC ]"));
    expectCleanQpdf(saved(pdf, "twice.pdf"));

    // A new document, because the first has its version settled by the baseline picture.
    Doc p;
    const Bytes progressive = bytesOf(cjpeg(32, 16, true));
    EXPECT_EQ(0, p.place("p", progressive, 0, 0, 0, 0, 1, nullptr, 0));
    EXPECT_EQ(3, p.doc->pdfMinorVersion);
}

// Width, height and both scales are read and written through the pointers: a zero asks the library
// to work the value out, and the answer is stored in its place.
TEST(zpdfImage, ImportScalesFromWhatIsGiven)
{
    Doc d;
    const std::string path = saved(cjpeg(200, 100, false), "200x100.jpg");
    float w = 100, h = 0, sx = 0, sy = 0;
    // The picture is 200 x 100 and the width 100, so the scale is 100 / 200 = 0.5 and the height
    // follows as 100 * 0.5 = 50.
    EXPECT_EQ(0, zpdf_rawImportImage(d.doc, path.c_str(), 0, &w, &h, &sx, 0, 0, 0, &sy, 0));
    EXPECT_FLOAT_EQ(50, h);
    EXPECT_FLOAT_EQ(0.5f, sx);
    EXPECT_FLOAT_EQ(0.5f, sy);
    EXPECT_NE(std::string::npos, d.content().find("100.0000 0.0000 0.0000 50.0000 0.0000 0.0000 cm\n/MA0 Do\n"));
    // The first call filled these in, so they are set back to zero. With nothing given, the
    // picture keeps its own size at scale 1.
    w = h = sx = sy = 0;
    EXPECT_EQ(0, zpdf_rawImportImage(d.doc, path.c_str(), 0, &w, &h, &sx, 0, 0, 0, &sy, 0));
    EXPECT_FLOAT_EQ(200, w);
    EXPECT_FLOAT_EQ(1, sy);
    // The same path imported twice shares one record, although the two sizes differ.
    EXPECT_EQ(1, d.doc->imageCount);
    // Kind 4 has neither size nor data: refused; a file that is not JPEG.
    const std::string other = saved(cjpeg(8, 8, false), "8x8.jpg");
    // A path not used before, so that the refusal cannot be hidden by a record already there.
    EXPECT_EQ(-4, zpdf_rawImportImage(d.doc, other.c_str(), 4, &w, &h, &sx, 0, 0, 0, &sy, 0));
    const std::string text = saved("not a jpeg", "text.jpg");
    EXPECT_EQ(-2, zpdf_rawImportImage(d.doc, text.c_str(), 0, &w, &h, &sx, 0, 0, 0, &sy, 0));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "Not a JPEG file?: " + text));
    EXPECT_EQ(1, d.doc->imageCount);
    expectCleanQpdf(saved(d.finish(), "import.pdf"));
}

// Raw samples with compression on: what pdfimages lists and decodes.
TEST(zpdfImage, CompressionChoicesDecodeToTheInput)
{
    // Compression is on and no coding is named, so the library chooses by the kind of samples.
    Doc d(true);
    // 3600 bytes of RGB, 32 one-byte indexes, and 16 rows of 2 bytes at one bit a pel.
    Bytes rgb(40 * 30 * 3), indexed(8 * 4), bits(2 * 16);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 7);
    for (size_t i = 0; i < indexed.size(); ++i)
        indexed[i] = static_cast<unsigned char>(i % 2);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = static_cast<unsigned char>(i % 3 == 0 ? 0xF0 : 0x0F);
    // Two entries of four bytes each: red, green, blue and a filler byte. The fillers 40 and 80
    // are there to show that they are not kept.
    unsigned char palette[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    _zpdf_color_table table = {palette, 2, 2, 0};
    EXPECT_EQ(0, d.place("rgb", rgb, 40, 30, 3, 8));
    EXPECT_EQ(0, d.place("indexed", indexed, 8, 4, 1, 8, 1, &table));
    EXPECT_EQ(0, d.place("bits", bits, 16, 16, 1, 1));
    // 8-bit RGB becomes JPEG (7), indexes become Flate (8) and one-bit samples Group 4 (4).
    // Indexes need a lossless coding, since an index that changed slightly would name quite
    // another colour.
    EXPECT_EQ(7, d.image(0)->compression);
    EXPECT_EQ(8, d.image(1)->compression);
    EXPECT_EQ(4, d.image(2)->compression);
    // The record has a colour table of its own in which the filler bytes are 0.
    EXPECT_EQ(Bytes({10, 20, 30, 0, 50, 60, 70, 0}),
              Bytes(d.image(1)->colorTable->entries, d.image(1)->colorTable->entries + 8));
    const std::string pdf = d.finish();
    // The table is written without fillers, as 10 20 30 50 60 70. In the literal, 10 is the PDF
    // escape \n, \024 is 20 and \036 is 30; an octal escape ends after three digits, so the 2
    // behind it is a character of its own, 50.
    EXPECT_NE(std::string::npos, pdf.find("/ColorSpace [/Indexed /DeviceRGB 1 (\\n\024\0362<F)]\n"));
    // A K of -1 means Group 4, and the decoder needs Columns because the default of the format is
    // 1728 and not 16.
    EXPECT_NE(std::string::npos, pdf.find("/Filter /CCITTFaxDecode\n/DecodeParms << /K -1 /Columns 16 >>\n"));
    const std::string path = saved(pdf, "choices.pdf");
    expectCleanQpdf(path);
    const std::string list = zpdfRun("pdfimages -list " + path);
    EXPECT_NE(std::string::npos, list.find("rgb     3   8  jpeg")) << list;
    EXPECT_NE(std::string::npos, list.find("index   1   8  image")) << list;
    EXPECT_NE(std::string::npos, list.find("gray    1   1  ccitt")) << list;

    const std::string prefix = tempPath("choices");
    // Files are numbered from 000 in the order of the images. The RGB picture, 000, is not
    // compared, since JPEG does not return the exact samples.
    zpdfRun("pdfimages " + path + " " + prefix);
    std::string expectedRgb = "P6\n8 4\n255\n";
    // Each index is replaced by the first three bytes of its entry: index 1 starts at palette + 4
    // and gives 50 60 70.
    for (unsigned char i : indexed)
        expectedRgb.append(reinterpret_cast<const char*>(palette + 4 * i), 3);
    EXPECT_EQ(expectedRgb, vmrReadFile(prefix + "-001.ppm"));
    // PBM: 1 is black; the image's 0 bits are black (DeviceGray).
    std::string expectedPbm = "P4\n16 16\n";
    for (unsigned char b : bits)
        expectedPbm.push_back(static_cast<char>(~b));
    EXPECT_EQ(expectedPbm, vmrReadFile(prefix + "-002.pbm"));

    // Compression off: the samples go as they are, and the bilevel image
    // shows the same picture as its Group 4 form above.
    Doc off;
    // With compression off, the 5 asked for here is passed over and the record says 0. With
    // compression on, the same value is refused, as FailuresLeaveNoRecord shows.
    EXPECT_EQ(0, off.place("rgb", rgb, 40, 30, 3, 8, 1, nullptr, 6, 5));
    EXPECT_EQ(0, off.place("bits", bits, 16, 16, 1, 1));
    EXPECT_EQ(0, off.image(0)->compression);
    const std::string plain = off.finish();
    // The length is that of the raw samples, 40 * 30 * 3 = 3600.
    EXPECT_NE(std::string::npos, plain.find("/ColorSpace /DeviceRGB\n/Length 3600\n>>\nstream\n"));
    EXPECT_EQ(std::string::npos, plain.find("/Filter"));
    const std::string plainPrefix = tempPath("plain");
    zpdfRun("pdfimages " + saved(plain, "plain.pdf") + " " + plainPrefix);
    EXPECT_EQ(expectedPbm, vmrReadFile(plainPrefix + "-001.pbm"));
}

// Records are numbered as they are made, and a mask takes its number just before the picture that
// uses it: keyed 0, stencil 1, inverted 2, then 3 and 4 for logo and its mask, 5 and 6 for deep
// and its mask, and wide 7. The MA names in the PDF follow the same numbers.
TEST(zpdfImage, KeysMasksAndDecodeArrays)
{
    Doc d;
    const Bytes rgb(4 * 2 * 3, 7), gray(4 * 2, 9), bilevel(2, 0x55);
    // The first row holds the lowest value of each component, the second row the highest. PDF
    // wants them in pairs by component, so the file has [0 30 10 40 20 50].
    const int key[2][3] = {{0, 10, 20}, {30, 40, 50}};
    EXPECT_EQ(0, d.place("keyed", rgb, 4, 2, 3, 8, 1, nullptr, 6, -1, nullptr, key, 0));
    // The flag values change the kind of image: 2 here makes a stencil, written as /ImageMask, and
    // 4 on the next line inverts the samples, written as /Decode [1 0].
    EXPECT_EQ(0, d.place("stencil", bilevel, 8, 2, 1, 1, 2));
    EXPECT_EQ(0, d.place("inverted", gray, 4, 2, 1, 8, 4));
    const Bytes maskBits(2, 0xF0);
    // The mask is 8 x 2 over a picture of 4 x 2: the two sizes need not agree, as both are
    // stretched over the same area.
    _zpdf_image_mask mask = {8, 2, 1, 1, 0, 0, maskBits.data(), 2, 6, 0};
    EXPECT_EQ(0, d.place("logo", gray, 4, 2, 1, 8, 1, nullptr, 6, -1, &mask));
    int index = -1;
    // A mask is recorded under the picture's name with ZOR_MASK behind it. The result 0 means that
    // the name is already known, and index then receives its record number.
    EXPECT_EQ(0, _isNewImage(d.doc, "logoZOR_MASK", 0, &index));
    EXPECT_EQ(3, index);
    EXPECT_EQ(d.image(3), d.image(4)->mask);
    // An 8-bit mask is a soft mask: a grey image the picture names as its
    // /SMask. A mask of other bits is refused; the image goes without.
    _zpdf_image_mask deep = {4, 2, 8, 1, 0, 0, gray.data(), 8, 6, 0};
    EXPECT_EQ(0, d.place("deep", gray, 4, 2, 1, 8, 1, nullptr, 6, -1, &deep));
    // An assertion, because the next line compares pointers and would also hold if both were null.
    ASSERT_NE(nullptr, d.image(6)->mask);
    EXPECT_EQ(d.image(5), d.image(6)->mask);
    EXPECT_EQ(0, d.image(5)->isImageMask);
    _zpdf_image_mask wide = {4, 2, 16, 1, 0, 0, gray.data(), 8, 6, 0};
    // The placement still returns 0: losing the mask is reported but does not fail the picture.
    EXPECT_EQ(0, d.place("wide", gray, 4, 2, 1, 8, 1, nullptr, 6, -1, &wide));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "Image mask with 16 bits per pixel not supported"));
    EXPECT_EQ(nullptr, d.image(7)->mask);
    const std::string pdf = d.finish();
    EXPECT_NE(std::string::npos, pdf.find("/ColorSpace /DeviceRGB\n/Mask [0 30 10 40 20 50]\n"));
    EXPECT_NE(std::string::npos, pdf.find("/Name /MA1\n/Width 8\n/Height 2\n/BitsPerComponent 1\n/ImageMask true\n"));
    EXPECT_NE(std::string::npos, pdf.find("/Name /MA2\n/Width 4\n/Height 2\n/Decode [1 0]\n"));
    // Object numbers are looked up in the records instead of being fixed here, so the test does
    // not depend on the order in which objects are written.
    const int maskObject = d.image(3)->objectNumber;
    EXPECT_NE(std::string::npos, pdf.find("/Name /MA4\n/Width 4\n/Height 2\n/Mask " + std::to_string(maskObject) +
                                          " 0 R\n"));
    EXPECT_NE(std::string::npos, pdf.find("/Name /MA6\n/Width 4\n/Height 2\n/SMask " +
                                          std::to_string(d.image(5)->objectNumber) + " 0 R\n"));
    expectCleanQpdf(saved(pdf, "masks.pdf"));
}

// One call places a chain of colour planes, each drawn with its own Separation colour space on top
// of the others.
TEST(zpdfImage, PlanesInSeparationsUnderMultiply)
{
    Doc d;
    const Bytes jpeg = bytesOf(cjpeg(16, 16, false));
    _zpdf_image_plane planes[4];
    // Fields not set in the loop stay zero, among them compression, which is set only for the
    // single plane further down.
    std::memset(planes, 0, sizeof planes);
    for (int i = 0; i < 4; ++i) {
        // The planes share the same JPEG bytes, so the names and plane numbers are what tells them
        // apart.
        std::snprintf(planes[i].name, sizeof planes[i].name, "plane%d", i);
        planes[i].data = jpeg.data();
        planes[i].length = static_cast<int64_t>(jpeg.size());
        planes[i].plane = i;
        planes[i].colorSpace = 3;
        planes[i].flags = 1;
        // The planes are linked into a list that ends with null.
        planes[i].next = i < 3 ? &planes[i + 1] : nullptr;
    }
    EXPECT_EQ(1, zpdf_rawPlaceImagePlanes(d.doc, planes, 16, 16, 1, 8, 0, 0, 0, 16, 16, 8, nullptr, 0, nullptr));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(101 + i, d.image(i)->kind);
    EXPECT_EQ(4, d.doc->separationCount);
    const std::string content = d.content();
    // The first graphics state has to come before the first plane and the second after the last
    // one, so that Multiply does not reach later content. If GS0 were missing, find would give the
    // largest size_t and the comparison below would fail.
    const size_t multiply = content.find("/GS0 gs\n"), normal = content.find("/GS1 gs\n");
    ASSERT_NE(std::string::npos, normal);
    EXPECT_LT(multiply, content.find("/MA0 Do"));
    EXPECT_LT(content.find("/MA3 Do"), normal);
    EXPECT_EQ(4, zpdfCount(content, " Do\n"));

    const std::string pdf = d.finish();
    EXPECT_EQ(4, zpdfCount(pdf, "[/Separation /"));
    EXPECT_NE(std::string::npos, pdf.find("/BM /Multiply"));
    // The colour space is referred to by object number, so the separation is written as an object
    // of its own.
    EXPECT_NE(std::string::npos, pdf.find("/ColorSpace " + std::to_string(d.doc->separations[0].objectNumber) + " 0 R\n"));
    expectCleanQpdf(saved(pdf, "planes.pdf"));

    Doc other;
    // A copy of the last plane, changed to stand alone as a list of one.
    _zpdf_image_plane lzw = planes[3];
    std::snprintf(lzw.name, sizeof lzw.name, "yellow");
    lzw.plane = 2;
    lzw.compression = 8;
    lzw.next = nullptr;
    EXPECT_EQ(1, zpdf_rawPlaceImagePlanes(other.doc, &lzw, 16, 16, 1, 8, 0, 0, 0, 16, 16, 0, nullptr, 0, nullptr));
    // With compression 8 the same plane number gives another kind: plane 2 is 107 here, where the
    // JPEG form above has 103.
    EXPECT_EQ(107, other.image(0)->kind);
    lzw.compression = 5;
    // The name was already placed above, yet the compression 5 is still refused.
    EXPECT_EQ(-1, zpdf_rawPlaceImagePlanes(other.doc, &lzw, 16, 16, 1, 8, 0, 0, 0, 16, 16, 0, nullptr, 0, nullptr));
    EXPECT_TRUE(zpdfHas(other.catcher.reports(), "Only JPEG compressed plane data handled"));
    // An empty list is an error and not a picture without planes.
    EXPECT_EQ(-1, zpdf_rawPlaceImagePlanes(other.doc, nullptr, 16, 16, 1, 8, 0, 0, 0, 16, 16, 0, nullptr, 0, nullptr));
}

// ----------------------------------------------------- private image file

TEST(zpdfImage, PrivateImageFile)
{
    Doc d;
    std::string header = "%*PDFIMG\nImageDataOffset 120\n%c\n/Width 10\n/Height 20\n\n/BitsPerComponent 8\n"
                         "/ColorSpace /DeviceRGB\n/Length 600\nstream\n";
    // Makes sure that the resize below only pads. A longer header would be cut, and the samples
    // would no longer begin at byte 120 as ImageDataOffset says.
    ASSERT_LE(header.size(), 120u);
    header.resize(120, ' ');
    const std::string path = saved(header + std::string(600, '\x42'), "image.pdfimg");
    _zpdf_image record{};
    // The result is the offset at which the image data begin.
    EXPECT_EQ(120, zpdf_readPDFimageHeader(path.c_str(), &record));
    EXPECT_EQ(10, record.width);
    EXPECT_EQ(20, record.height);
    EXPECT_EQ(8, record.components);
    // 10 x 20 pixels of three bytes are 600.
    EXPECT_EQ(600, record.length);
    float w = 0, h = 0, sx = 0, sy = 0;
    EXPECT_EQ(0, zpdf_rawImportImage(d.doc, path.c_str(), 5, &w, &h, &sx, 0, 0, 0, &sy, 1));

    const struct {
        std::string text;
        const char* report;
    } bad[] = {
        {"%PDFIMG\nImageDataOffset 20\nstream\n", "File is not a PDFIMG format image: "},
        {"%*PDFIMG\n/Width 10\nstream\n", "] lacks ImageDataOffset entry"},
    };
    for (const auto& b : bad) {
        const std::string p = saved(b.text, "bad.pdfimg");
        EXPECT_EQ(-1, zpdf_rawImportImage(d.doc, p.c_str(), 5, &w, &h, &sx, 0, 0, 0, &sy, 1));
        EXPECT_TRUE(zpdfHas(d.catcher.reports(), b.report)) << b.report;
    }
    // The two refused files have added no record.
    EXPECT_EQ(1, d.doc->imageCount);
    const std::string pdf = d.finish();
    // 0x42 is the letter B, so BBBB right after the stream keyword shows that the copy starts at
    // the offset and brings no padding along.
    EXPECT_NE(std::string::npos, pdf.find("<<\n/Type /XObject\n/Subtype /Image\n/Name /MA0\n/Width 10\n/Height 20\n"
                                          "/BitsPerComponent 8\n/ColorSpace /DeviceRGB\n/Length 600\n>>\nstream\nBBBB"));
    EXPECT_NE(std::string::npos, pdf.find("/ImageC"));
    expectCleanQpdf(saved(pdf, "pdfimg.pdf"));

    // Data beyond the file's end fail the image and the document.
    Doc late;
    // The header promises 600 bytes but only 100 follow. The import still succeeds, as the data
    // are not read until the document is written, so the error comes from finish().
    const std::string shortFile = saved(header + std::string(100, 'x'), "short.pdfimg");
    EXPECT_EQ(0, zpdf_rawImportImage(late.doc, shortFile.c_str(), 5, &w, &h, &sx, 0, 0, 0, &sy, 1));
    late.finish(-1);
    EXPECT_TRUE(zpdfHas(late.catcher.reports(), "cannot be read"));
}

// ------------------------------------------------------- long documents

// Pages of distinct images: once a page ends, its image bytes leave memory
// for the spool, so what the records hold stays flat in page count; the
// file is the same as one built with everything in memory, and an image
// drawn on every page stays one object.
TEST(zpdfImage, FinishedPagesHoldNoImageBytes)
{
    const std::string folder = tempPath("spool");
    // The folder has to be new and empty, since the test ends by checking that nothing is left in
    // it.
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const int pages = 40;
    const Bytes logo(16 * 16, 0x5A);
    zpdfCaught().clear();
    // Builds the same document either way and notes, after each page, how many image bytes the
    // records still hold.
    auto build = [&](bool contentInFiles, std::vector<int64_t>* held) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
        zpdf_enableCompression(doc, 1);
        // The only setting in which the two builds differ: 0 sends finished content to the spool,
        // 1 keeps it in memory.
        zpdf_useContentMemStream(doc, contentInFiles ? 0 : 1);
        zpdf_setTemporaryPath(doc, (folder + "/").c_str());
        zpdf_init(doc);
        for (int p = 1; p <= pages; ++p) {
            zpdf_pageInit(doc, p, 0, letter, letter);
            // 64 x 64 grey samples of their own per page, Flate-compressed
            // by the library, with a mask; and the shared logo.
            Bytes samples(64 * 64);
            // Page p starts at p * 13, so page 1 begins with 13 and page 2 with 26. The pages need
            // different samples, or they would share one record and nothing could pile up.
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<unsigned char>(i * 7 + static_cast<size_t>(p) * 13);
            const Bytes maskBits(8 * 64, static_cast<unsigned char>(p));
            const _zpdf_image_mask mask = {64, 64, 1, 1, 0, 0, maskBits.data(), static_cast<int64_t>(maskBits.size()),
                                           6, 0};
            const std::string name = "page" + std::to_string(p);
            // Compression 8 asks for Flate, which makes the library hold a compressed buffer of
            // its own for each page.
            EXPECT_LE(0, zpdf_rawPlaceImageData(doc, name.c_str(), samples.data(), static_cast<int64_t>(samples.size()),
                                                64, 64, 10, 20, 0, 100, 100, 1, 8, 1, nullptr, 6, 8, &mask, nullptr,
                                                -1, nullptr));
            EXPECT_LE(0, zpdf_rawPlaceImageData(doc, "logo", logo.data(), static_cast<int64_t>(logo.size()), 16, 16,
                                                200, 20, 0, 50, 50, 1, 8, 1, nullptr, 6, 8, nullptr, nullptr, -1,
                                                nullptr));
            EXPECT_EQ(0, zpdf_finalizePage(doc, p));
            int64_t bytes = 0;
            // A record without a data pointer holds no bytes in memory, though its length is still
            // set, so it is left out of the sum.
            for (int i = 0; i < doc->imageCount; ++i)
                if (doc->images[i]->data != nullptr)
                    bytes += doc->images[i]->length;
            held->push_back(bytes);
        }
        // Without this the two files could not be compared byte for byte.
        zpdf_setDevTest(doc, 1);
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        const std::string pdf = zpdfMemoryPDF(doc);
        zpdf_close(doc);
        return pdf;
    };
    std::vector<int64_t> inMemory;
    std::vector<int64_t> spooled;
    const std::string expected = build(false, &inMemory);
    const std::string pdf = build(true, &spooled);
    // Guards the check below: in memory the sum must grow, or zeros for the spooled build would
    // prove nothing.
    EXPECT_GT(inMemory.back(), inMemory.front());
    EXPECT_EQ(std::vector<int64_t>(pages, 0), spooled);
    EXPECT_EQ(expected, pdf);
    EXPECT_TRUE(zpdfCaught().empty()) << zpdfCaught().front();
    // Distinct images and masks once each, the logo once.
    EXPECT_EQ(2 * pages + 1, zpdfCount(pdf, "/Subtype /Image\n"));
    const std::string list = zpdfToolOn("pdfimages -list", pdf, folder + "/pages.pdf");
    // The logo has no mask, so there is one mask row a page.
    EXPECT_EQ(pages, zpdfCount(list, " mask ")) << list;
    expectCleanQpdf(folder + "/pages.pdf");
    std::remove((folder + "/pages.pdf").c_str());
    // The spool is unlinked when made: nothing is left behind.
    EXPECT_EQ("", zpdfRun("ls " + folder));
    ::rmdir(folder.c_str());
}

// Every print file of a concatenated input names the pictures of its own
// resources anew. The same picture under a new name is drawn from the
// record its first placement made: the file holds it once, and the
// document keeps nothing more per name (it kept a record, its names and a
// resource list of the page each time, some 600 bytes a print file).
TEST(zpdfImage, TheSamePictureUnderNewNamesIsOneImage)
{
    const std::string folder = tempPath("renamed");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    Bytes logo(16 * 16);
    for (size_t i = 0; i < logo.size(); ++i)
        logo[i] = static_cast<unsigned char>(i * 5);
    zpdfCaught().clear();
    const int pages = 300, names = 20;
    // Leaves room for one page more than the 300 that are made.
    const _zpdf_limits limits = {pages + 1, 0, 0, 0, 0};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdf_enableCompression(doc, 1);
    // The document goes to a file, so the finished PDF is not built up on the heap that is
    // measured here.
    zpdf_setOutputFilename(doc, (folder + "/renamed.pdf").c_str());
    zpdf_setTemporaryPath(doc, (folder + "/").c_str());
    zpdf_init(doc);
    size_t settled = 0;
    for (int p = 1; p <= pages; ++p) {
        ASSERT_EQ(0, zpdf_pageInit(doc, p, 0, letter, letter));
        for (int n = 0; n < names; ++n) {
            // A copy of the bytes, as each print file's resource gives them.
            const Bytes copy = logo;
            // Page and running number together make a name that occurs once, 6000 in all.
            const std::string name = "logo" + std::to_string(p) + "." + std::to_string(n);
            EXPECT_LE(0, zpdf_rawPlaceImageData(doc, name.c_str(), copy.data(), static_cast<int64_t>(copy.size()), 16,
                                                16, 10 + n, 20, 0, 50, 50, 1, 8, 1, nullptr, 6, 8, nullptr, nullptr,
                                                -1, nullptr));
        }
        ASSERT_EQ(0, zpdf_finalizePage(doc, p));
        // Measured after 30 pages, when buffers and tables made on first use are in place, so that
        // what follows is growth per page and not set-up.
        if (p == 30)
            settled = vmrHeapInUse();
    }
    const size_t grown = vmrHeapInUse() - settled;
    // What stays per page (its slot in the page table) is a few dozen bytes.
    EXPECT_LT(grown, 128u * 1024) << grown << " bytes for " << (pages - 30) * names << " more names";
    zpdf_setDevTest(doc, 1);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    zpdf_close(doc);
    const std::string pdf = vmrReadFile(folder + "/renamed.pdf");
    EXPECT_EQ(1, zpdfCount(pdf, "/Subtype /Image\n"));
    EXPECT_TRUE(zpdfCaught().empty()) << zpdfCaught().front();
    expectCleanQpdf(folder + "/renamed.pdf");
    const std::string list = zpdfRun("pdfimages -list " + folder + "/renamed.pdf");
    // pdfimages lists a row for each drawing on a page, so the single object appears 300 * 20 =
    // 6000 times.
    EXPECT_EQ(pages * names, zpdfCount(list, " gray ")) << list.substr(0, 400);
    std::remove((folder + "/renamed.pdf").c_str());
    ::rmdir(folder.c_str());

    // Data that differ in anything the image object says stay images of
    // their own.
    Bytes otherByte = logo;
    // One bit in the middle: a comparison of length or first bytes alone would take the two for
    // the same.
    otherByte[100] ^= 1;
    const Bytes maskBits(2 * 16, 0xF0);
    const _zpdf_image_mask mask = {16, 16, 1, 1, 0, 0, maskBits.data(), static_cast<int64_t>(maskBits.size()), 6, 0};
    unsigned char entries[2 * 4] = {0, 0, 0, 0, 255, 255, 255, 0};
    const _zpdf_color_table table = {entries, 2, 2, 0};
    unsigned char otherEntries[2 * 4] = {255, 0, 0, 0, 0, 0, 255, 0};
    const _zpdf_color_table otherTable = {otherEntries, 2, 2, 0};
    const int key[2][3] = {{5, 0, 0}, {5, 0, 0}};
    // Each variant runs in a new document that already holds the plain logo as "a", and images
    // counts that one too. The changed sizes still use exactly 256 bytes: 32 x 8 at 8 bits, and 32
    // x 16 at 4 bits. A mask adds an object of its own, which makes 3.
    struct Variant {
        const char* what;
        std::function<int(Doc&)> place;
        int images;
    } variants[] = {
        {"the same bytes", [&](Doc& d) { return d.place("b", logo, 16, 16, 1, 8); }, 1},
        {"one byte another", [&](Doc& d) { return d.place("b", otherByte, 16, 16, 1, 8); }, 2},
        {"another width", [&](Doc& d) { return d.place("b", logo, 32, 8, 1, 8); }, 2},
        {"another depth", [&](Doc& d) { return d.place("b", logo, 32, 16, 1, 4); }, 2},
        {"inverted", [&](Doc& d) { return d.place("b", logo, 16, 16, 1, 8, 1 | 4); }, 2},
        {"a palette", [&](Doc& d) { return d.place("b", logo, 16, 16, 1, 8, 1, &table); }, 2},
        // The same pels under two palettes of one size: the colours tell
        // them apart, not the table's size.
        {"palettes of one size in other colours",
         [&](Doc& d) {
             // Two placements in one step; the sum is 0 when both succeed.
             return d.place("b", logo, 16, 16, 1, 8, 1, &table) + d.place("c", logo, 16, 16, 1, 8, 1, &otherTable);
         },
         3},
        {"a mask", [&](Doc& d) { return d.place("b", logo, 16, 16, 1, 8, 1, nullptr, 6, -1, &mask); }, 3},
        {"a colour key", [&](Doc& d) { return d.place("b", logo, 16, 16, 1, 8, 1, nullptr, 6, -1, nullptr, key, 5); },
         2},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        Doc d(true);
        EXPECT_EQ(0, d.place("a", logo, 16, 16, 1, 8));
        EXPECT_EQ(0, v.place(d));
        EXPECT_EQ(v.images, zpdfCount(d.finish(), "/Subtype /Image\n"));
    }

    // pdfimages reads the two palettes' placements as two image objects.
    Doc both(true);
    EXPECT_EQ(0, both.place("b", logo, 16, 16, 1, 8, 1, &table));
    EXPECT_EQ(0, both.place("c", logo, 16, 16, 1, 8, 1, &otherTable));
    std::istringstream rows(zpdfRun("pdfimages -list " + saved(both.finish(), "palettes.pdf")));
    std::set<std::string> objects;
    std::string row;
    // The first two rows are the heading and the line of dashes. Of the rest, field 2 is the type
    // and field 10 the object number; the set keeps each number once, so two drawings of one
    // object would count as one.
    for (int n = 0; std::getline(rows, row); ++n) {
        std::istringstream fields(row);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
        // page num type width height color comp bpc enc interp object ...
        if (n >= 2 && f.size() > 10 && f[2] == "image")
            objects.insert(f[10]);
    }
    EXPECT_EQ(2u, objects.size());
}

// ------------------------------------------------------------ failures

TEST(zpdfImage, FailuresLeaveNoRecord)
{
    // Room for two images only, so that the third can be refused below.
    Doc d(true, 2);
    const Bytes gray(16, 1);
    const Bytes text = bytesOf("not a jpeg at all");
    // Kind 0 promises a JPEG, and the text has no start marker.
    EXPECT_EQ(-2, d.place("j", text, 0, 0, 0, 0, 1, nullptr, 0));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "1 zorPDFLib: Not a JPEG buffer?"));
    EXPECT_EQ(-1, d.place("c", gray, 4, 4, 1, 8, 1, nullptr, 6, 5));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "Unsupported compression(5) passed to zorPDFLib"));
    EXPECT_EQ(-1, zpdf_rawPlaceImageFile(d.doc, tempPath("missing.jpg").c_str(), 0, 0, 0, 0, 0, 0, 0, 1, 1, 1,
                                         nullptr, 0, -1, nullptr, -1));
    // The three failed calls have used up none of the two places.
    EXPECT_EQ(0, d.doc->imageCount);
    int index = 0;
    // The result 1 means that the name is new: the failed placement did not leave it behind.
    EXPECT_EQ(1, _isNewImage(d.doc, "j", 0, &index));
    // Short raw data and an encoder limit fall back to Flate.
    EXPECT_EQ(0, d.place("short", gray, 8, 8, 1, 8));
    EXPECT_EQ(8, d.image(0)->compression);
    EXPECT_EQ(0, d.place("also", gray, 4, 4, 1, 8));
    // The samples must differ from those of "also". The same bytes at the same size would be drawn
    // from that record, and the limit would not be met.
    EXPECT_EQ(-3, d.place("full", Bytes(16, 2), 4, 4, 1, 8));
    EXPECT_TRUE(zpdfHas(d.catcher.reports(), "Too many images in this PDF: 2. Increase limits by zpdf_open()"));
    EXPECT_EQ(2, d.doc->imageCount);
    expectCleanQpdf(saved(d.finish(), "failures.pdf"));

    // A file gone by the time the document is written fails it.
    Doc gone;
    const std::string path = saved(std::string(16, '\x01'), "gone.raw");
    // Placing succeeds because the file is read only when the document is written, which is why it
    // can vanish in between.
    EXPECT_EQ(0, zpdf_rawPlaceImageFile(gone.doc, path.c_str(), 4, 4, 1, 8, 0, 0, 0, 4, 4, 1, nullptr, 6, -1,
                                        nullptr, -1));
    std::remove(path.c_str());
    gone.finish(-1);
    EXPECT_TRUE(zpdfHas(gone.catcher.reports(), "Cannot read image file " + path));
}

// A picture named by its path is recorded at once, but its samples are read and compressed during
// finish().
TEST(zpdfImage, RawFileCompressedWhenWritten)
{
    Doc d(true);
    Bytes gray(32 * 8);
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = static_cast<unsigned char>(i);
    const std::string path = saved(std::string(gray.begin(), gray.end()), "gray.raw");
    EXPECT_EQ(0, zpdf_rawPlaceImageFile(d.doc, path.c_str(), 32, 8, 1, 8, 0, 0, 0, 32, 8, 1, nullptr, 6, -1,
                                        nullptr, -1));
    // The path is already known, so the first record is drawn again and the other size, kind and
    // compression given here do not change it.
    EXPECT_EQ(0, zpdf_rawPlaceImageFile(d.doc, path.c_str(), 1, 1, 1, 8, 5, 5, 0, 32, 8, 1, nullptr, 3, 4,
                                        nullptr, -1));
    EXPECT_EQ(1, d.doc->imageCount);
    const std::string pdf = d.finish();
    // The samples were raw in the file, so the DCT filter shows that they were encoded on the way
    // into the PDF.
    EXPECT_NE(std::string::npos, pdf.find("/Filter /DCTDecode\n/BitsPerComponent 8\n/ColorSpace /DeviceGray\n"));
    expectCleanQpdf(saved(pdf, "rawfile.pdf"));
}

} // namespace
