// Tests of the TIFF library additions: the padded-data test of Group 3
// data, the scan-line hooks, the row reads that count rows past a strip's
// end as failed, and the openers' handlers of each handle.
#include "zorTIFFAdditions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vmrTestSupport.h"
#include "zorIOCAInternal.h"
#include "zorImgErrorHandler.h"
#include "zorImgException.h"
#include "zorImgRecords.h"
#include "zorImgIOStream.h"
#include "zorImgTIFFDecoder.h"
#include "zorImgTIFFEncoder.h"
#include "zorImgTIFFProcessor.h"
#include "zorImgUtils.h"
#include "zpdflib.h"

using Bytes = std::vector<unsigned char>;

namespace {

// A record of one hook call, shared by both hooks: a and b hold the decoded and expected lengths
// for a bad row, or the position and 0 for a premature end.
struct HookCall {
    std::string module;
    uint32_t row, a, b;
};
// The hooks are plain functions without a context of their own, so they report through these
// globals. The fixture empties them before each test.
std::vector<HookCall> badLengths, prematureEnds;

void onBadLength(TIFF*, const char* module, uint32_t row, uint32_t decoded, uint32_t expected)
{
    // A null module name is stored as an empty text, because building a std::string from a null
    // pointer is undefined.
    badLengths.push_back({module != nullptr ? module : "", row, decoded, expected});
}

void onPrematureEOF(TIFF*, const char* module, uint32_t row, uint32_t position)
{
    prematureEnds.push_back({module != nullptr ? module : "", row, position, 0});
}

std::string dataPath(const std::string& name)
{
    return std::string(VMR_TEST_DATA_DIR) + "/images/" + name;
}

Bytes readImage(const std::string& name)
{
    std::string text = vmrReadFile(dataPath(name));
    return Bytes(text.begin(), text.end());
}

// A layout-2 Group 3 file around data.
Bytes g3File(int width, int height, const Bytes& data)
{
    unsigned char* header = nullptr;
    unsigned long length = 0;
    // The header is allocated by the callee and released here with delete[] once it has been
    // copied. The data size goes into the header, so the image data must follow it unchanged.
    zorImg_getTIFFG3Header(width, height, 1, 0, 0, 0, 1, 1, 200, 200, data.size(), &header, &length);
    Bytes file(header, header + length);
    delete[] header;
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// Sets the value of tag in the first directory of a little-endian file (the
// low 16 bits of a SHORT, all 32 of a LONG); false when the tag is absent.
bool patchTag(Bytes& file, uint16_t tag, uint32_t value)
{
    // Bytes 4 to 7 of the file hold the offset of the first directory. The top byte is widened
    // before the shift, since an int shifted by 24 could run into the sign bit.
    size_t directory = file[4] | file[5] << 8 | file[6] << 16 | static_cast<size_t>(file[7]) << 24;
    uint16_t entries = static_cast<uint16_t>(file[directory] | file[directory + 1] << 8);
    for (uint16_t i = 0; i < entries; ++i) {
        // Entries are 12 bytes long and follow a 2-byte count. With the directory at 8, entry 1
        // starts at 8 + 2 + 12 = 22.
        size_t at = directory + 2 + 12u * i;
        if ((file[at] | file[at + 1] << 8) != tag)
            continue;
        bool isShort = (file[at + 2] | file[at + 3] << 8) == TIFF_SHORT;
        // The value field starts 8 bytes into the entry, lowest byte first: 2048 as a SHORT is
        // written as 00 08. This suits single values; for a longer array the field holds an offset
        // instead of the values.
        for (int b = 0; b < (isShort ? 2 : 4); ++b)
            file[at + 8 + b] = static_cast<unsigned char>(value >> (8 * b));
        return true;
    }
    return false;
}

// The file is taken by value so that callers can pass temporaries or patched copies. The memory
// handle reads from this copy, which lives until after TIFFClose.
int paddedOf(Bytes file)
{
    TIFF* tif = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    EXPECT_NE(nullptr, tif);
    int answer = TIFFIsDataPadded(tif);
    TIFFClose(tif);
    return answer;
}

// Installs the recording hooks around each test and puts the former ones back. The hooks are
// shared library state, so leaving them in place would affect later tests.
class TIFFAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        badLengths.clear();
        prematureEnds.clear();
        oldBadLength = TIFFSetScanlineBadLengthHandler(onBadLength);
        oldPrematureEOF = TIFFSetScanlinePrematureEOFHandler(onPrematureEOF);
        oldWarning = TIFFSetWarningHandler(nullptr); // the warnings are expected here
    }
    // Runs after a failed assertion as well, so the former hooks return in that case too.
    void TearDown() override
    {
        TIFFSetScanlineBadLengthHandler(oldBadLength);
        TIFFSetScanlinePrematureEOFHandler(oldPrematureEOF);
        TIFFSetWarningHandler(oldWarning);
    }
    TIFFScanlineBadLengthHandler oldBadLength = nullptr;
    TIFFScanlinePrematureEOFHandler oldPrematureEOF = nullptr;
    TIFFErrorHandler oldWarning = nullptr;
};

// The answer has three values: 1 for padded data, 0 for data that ends with its last row, and -1
// when there is no answer, as for Group 4 data, a null handle or a strip that claims more than the
// file holds.
TEST_F(TIFFAdditionsTest, PaddedDataAnswers)
{
    struct Case {
        const char* file;
        int expected;
    } cases[] = {{"g3.tif", 1}, {"g3fill.tif", 1}, {"g3-2d.tif", 1}, {"g3onerow.tif", 0}, {"g4.tif", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, paddedOf(readImage(c.file))) << c.file;
    EXPECT_EQ(-1, TIFFIsDataPadded(nullptr));
    // A strip declared far past the file's end is refused before any
    // allocation for it.
    Bytes huge = readImage("g3.tif");
    // If the tag were missing, the next check would run on the unchanged file, which answers 1.
    ASSERT_TRUE(patchTag(huge, TIFFTAG_STRIPBYTECOUNTS, 0x7FFFFFFF));
    EXPECT_EQ(-1, paddedOf(huge));

    // tiffcp's one-row strip ends with its row. One row of 64 white pixels: end of line, make-up 64, terminating 0.
    const Bytes oneRow = {0x00, 0x1D, 0x9A, 0x80};
    // The row takes 12 + 5 + 8 = 25 bits, so 7 zero bits fill up the fourth byte. That filling
    // does not count as padding; one whole extra byte, added below, does.
    EXPECT_EQ(0, paddedOf(g3File(64, 1, oneRow)));
    Bytes withMore = oneRow;
    withMore.push_back(0);
    EXPECT_EQ(1, paddedOf(g3File(64, 1, withMore)));
    EXPECT_TRUE(badLengths.empty());

    // The data ends right behind row 0's end of line.
    EXPECT_EQ(0, paddedOf(g3File(64, 4, {0x00, 0x01})));
    // This check and the one on badLengths stop the test before an empty list is indexed.
    ASSERT_EQ(1u, prematureEnds.size());
    EXPECT_EQ("Fax3DataPadded1D", prematureEnds[0].module);
    EXPECT_EQ(0u, prematureEnds[0].row);
    ASSERT_FALSE(badLengths.empty());
    EXPECT_EQ(0u, badLengths[0].a);
    EXPECT_EQ(64u, badLengths[0].b);
}

// A row shorter than the directory claims is no read failure: the read returns 1, and the
// difference shows solely through the hook, which leaves the directory's width alone.
TEST_F(TIFFAdditionsTest, RowsOfTheWrongLengthReachTheHookAndTheWidthStays)
{
    // The page's rows are 1,728 pixels; its directory claims 2,048.
    Bytes file = readImage("g3page.tif");
    ASSERT_TRUE(patchTag(file, TIFFTAG_IMAGEWIDTH, 2048));

    zorImgErrorHandler::initialize();
    // The image library's handlers take the place of the fixture's hooks here, so the result is
    // read from zorImgErrorHandler and not from badLengths.
    zorImgErrorHandler::setLibTIFFHandlers();
    TIFF* tif = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_NE(nullptr, tif);
    // One bit per pixel at the claimed width, 256 bytes. The real 1,728 pixels need 216, but the
    // decoder works with the width in the directory.
    Bytes row(2048 / 8);
    EXPECT_EQ(1, zorTIFFReadScanline(tif, row.data(), 0, 0));
    EXPECT_EQ(0u, zorImgErrorHandler::getLine());
    EXPECT_EQ(1728u, zorImgErrorHandler::getActualWidth());
    EXPECT_EQ(2048u, zorImgErrorHandler::getExpected());
    uint32_t width = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    EXPECT_EQ(2048u, width);
    TIFFClose(tif);
    zorImgErrorHandler::resetLibTIFFHandlers();
    // The pending exception is released while getCurrentException still hands it out, then the
    // handler is told to forget it. The other order would lose the pointer.
    delete zorImgErrorHandler::getCurrentException();
    zorImgErrorHandler::resetCurrentException();
}

TEST_F(TIFFAdditionsTest, RowsPastTheStripsEndFail)
{
    // Group 3 rows that stop after the first of eight.
    Bytes file = readImage("g3.tif");
    TIFF* probe = zorImg_openTIFFMemoryToRead(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_NE(nullptr, probe);
    uint64_t offset = TIFFGetStrileOffset(probe, 0);
    TIFFClose(probe);
    // The first six bytes of the real strip are kept, while the new header below still announces
    // eight rows.
    Bytes strip(file.begin() + static_cast<long>(offset), file.begin() + static_cast<long>(offset) + 6);
    Bytes cut = g3File(64, 8, strip);
    TIFF* tif = zorImg_openTIFFMemoryToRead(cut.data(), static_cast<int64_t>(cut.size()));
    ASSERT_NE(nullptr, tif);
    Bytes row(8);
    int last = 1;
    // The loop stops at the first row that does not return 1, so last holds the result of the
    // first failing read.
    for (uint32_t r = 0; r < 8 && last == 1; ++r)
        last = zorTIFFReadScanline(tif, row.data(), r, 0);
    EXPECT_EQ(-1, last);
    // Either hook may report the break, so one entry in one of the two lists is enough.
    EXPECT_FALSE(prematureEnds.empty() && badLengths.empty());
    TIFFClose(tif);
}

// A setter returns the hook it replaces, and null switches reporting off: the call made in between
// leaves no record. After the hook is set again, the same call arrives with the row 1, decoded 2
// and expected 3.
TEST_F(TIFFAdditionsTest, SettersHandBackThePreviousHook)
{
    EXPECT_EQ(onBadLength, TIFFSetScanlineBadLengthHandler(nullptr));
    TIFFScanlineBadLength(nullptr, "m", 1, 2, 3);
    EXPECT_TRUE(badLengths.empty());
    EXPECT_EQ(nullptr, TIFFSetScanlineBadLengthHandler(onBadLength));
    TIFFScanlineBadLength(nullptr, "m", 1, 2, 3);
    ASSERT_EQ(1u, badLengths.size());
    EXPECT_EQ(3u, badLengths[0].b);
}

// ------------------------------------------------------------ handlers

// The program's own process-wide handlers, which no path may replace or call.
std::atomic<int> programCalls{0};
// Leaves its arguments alone and just counts. The counter is atomic because the library may be
// entered from several threads at once.
void programHandler(const char*, const char*, va_list)
{
    ++programCalls;
}
void programHandlerExt(thandle_t, const char*, const char*, va_list)
{
    ++programCalls;
}

std::vector<std::string> documentReports;
// Turns a report into one "module: text" line. vsnprintf cuts the text to the buffer, so an
// overlong message is shortened and not written past the end.
void documentHandler(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    documentReports.push_back(std::string(module != nullptr ? module : "") + ": " + text);
}

// A memory TIFF the library refuses with its version number in the report.
Bytes badVersion(unsigned char version)
{
    // A little-endian header: the mark II, the version in two bytes, the directory offset 8, then
    // zeros. Classic TIFF has 42 in the version field, so any other number chosen by a test comes
    // back in the refusal.
    return {'I', 'I', version, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// Returns what the decoder's exception says, or an empty text if the file was accepted. Callers
// search the result for their version number, so an accepted file fails the search as well.
std::string imageDecoderMessage(Bytes file)
{
    try {
        zorImgTIFFDecoder decoder(file.data(), static_cast<unsigned long>(file.size()));
    } catch (zorImgException* e) {
        // The text belongs to the exception, so it is copied before the delete.
        std::string text = e->getExcMsg() != nullptr ? e->getExcMsg() : "";
        delete e;
        return text;
    }
    return "";
}

// Group 4 data of g4.tif and its header record for the IOCA decoder.
struct G4Strip {
    // Zeroed as a whole, since g4Strip fills in just the width, the height and the image size.
    tagBITMAPINFOHEADER header = {};
    Bytes data;
};

G4Strip g4Strip()
{
    G4Strip s;
    TIFF* tif = zorTIFFOpen(dataPath("g4.tif").c_str(), "r", nullptr);
    EXPECT_NE(nullptr, tif);
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    s.data.resize(static_cast<size_t>(TIFFGetStrileByteCount(tif, 0)));
    // Reads the compressed bytes as they stand in the file, without decoding them, because the
    // IOCA decoder is to do that work. Strip 0 alone is taken.
    TIFFReadRawStrip(tif, 0, s.data.data(), static_cast<tmsize_t>(s.data.size()));
    TIFFClose(tif);
    s.header.biWidth = static_cast<int32_t>(width);
    s.header.biHeight = static_cast<int32_t>(height);
    // Rows are rounded up to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes.
    s.header.biSizeImage = (width + 7) / 8 * height;
    return s;
}

int iocaDecode(const G4Strip& s, Bytes& pixels)
{
    // The decoder writes into this buffer, so it must have its full size beforehand. Refilling it
    // with zeros keeps pixels of an earlier call from passing as the result of this one.
    pixels.assign(s.header.biSizeImage, 0);
    return decodeG4(&s.header, 0, 300, 300, s.data.data(), static_cast<int64_t>(s.data.size()), pixels.data());
}

// Puts counting handlers into all four process-wide slots, two plain and two extended, and
// restores the former ones at the end. Tests then call expectProgramHandlers after a library path
// has run.
class TIFFHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        programCalls = 0;
        oldError = TIFFSetErrorHandler(programHandler);
        oldWarning = TIFFSetWarningHandler(programHandler);
        oldErrorExt = TIFFSetErrorHandlerExt(programHandlerExt);
        oldWarningExt = TIFFSetWarningHandlerExt(programHandlerExt);
    }
    void TearDown() override
    {
        TIFFSetErrorHandler(oldError);
        TIFFSetWarningHandler(oldWarning);
        TIFFSetErrorHandlerExt(oldErrorExt);
        TIFFSetWarningHandlerExt(oldWarningExt);
    }
    // The program's handlers are still installed and were never called.
    static void expectProgramHandlers(const std::string& path)
    {
        SCOPED_TRACE(path);
        EXPECT_EQ(0, programCalls.load());
        // The way to see an installed handler is to set one and look at what comes back. Setting
        // the same handler again changes nothing if it was still there, and puts it back for the
        // next path if it was not.
        TIFFErrorHandler error = TIFFSetErrorHandler(programHandler);
        TIFFErrorHandler warning = TIFFSetWarningHandler(programHandler);
        TIFFErrorHandlerExt errorExt = TIFFSetErrorHandlerExt(programHandlerExt);
        TIFFErrorHandlerExt warningExt = TIFFSetWarningHandlerExt(programHandlerExt);
        EXPECT_TRUE(error == programHandler && warning == programHandler);
        EXPECT_TRUE(errorExt == programHandlerExt && warningExt == programHandlerExt);
    }
    TIFFErrorHandler oldError = nullptr, oldWarning = nullptr;
    TIFFErrorHandlerExt oldErrorExt = nullptr, oldWarningExt = nullptr;
};

TEST_F(TIFFHandlersTest, EveryPathLeavesTheProgramsHandlers)
{
    // The image library: a refused file is its own exception.
    EXPECT_NE(std::string::npos, imageDecoderMessage(badVersion(99)).find("bad version number 99"));
    // Checked after each path and not once at the end, so that a failure names the path that
    // caused it.
    expectProgramHandlers("image library decoder");

    // A page through the image library's TIFF encoder.
    {
        // The objects live in a block of their own, so their destructors have run before the
        // handlers are checked.
        zorImgTIFFDecoder source(dataPath("g4.tif").c_str());
        zorImgBufferIOStream stream("out", ZORIMG_SRM_OPRN_WRITE);
        zorImgTIFFEncoder encoder(&stream);
        encoder.setEncodeType(ZORIMG_ENCODETYPE_TIFF_G4);
        zorImgParamValue params[ZORIMG_PARAM_COUNT];
        // The parameter array starts out uninitialised, and pageInitialize reads it, so the
        // defaults have to be filled in first.
        zorImgUtils::fillDefaultParamValue(params);
        encoder.pageInitialize(params, source.getInfo());
        encoder.encode(&source);
        encoder.finalize();
        // A TIFF header alone takes 8 bytes, so anything above that means that page data was
        // written.
        EXPECT_GT(stream.getDataLength(), 8u);
    }
    expectProgramHandlers("image library encoder");

    // IOCA Group 4 data that does not decode.
    G4Strip broken = g4Strip();
    // Group 4 code words contain a one bit, so data made of zeros alone cannot be decoded.
    std::fill(broken.data.begin(), broken.data.end(), 0);
    Bytes pixels;
    EXPECT_NE(ZIOCA_OK, iocaDecode(broken, pixels));
    expectProgramHandlers("IOCA");

    // The PDF library's TIFF reader and fax encoder report to the document.
    const std::string junk = ::testing::TempDir() + "junk.tif";
    Bytes version = badVersion(98);
    vmrWriteFile(junk, version);
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    // These handlers belong to the document. The refusal must reach documentHandler while the
    // process-wide counters stay at zero.
    zpdf_setTIFFErrorHandler(doc, documentHandler);
    zpdf_setTIFFWarningHandler(doc, documentHandler);
    // Emptied right before the read, so entry 0 is a report about this file.
    documentReports.clear();
    _zpdf_image image = {};
    EXPECT_NE(0, zpdf_readTIFFheader(doc, junk.c_str(), &image));
    ASSERT_FALSE(documentReports.empty());
    EXPECT_NE(std::string::npos, documentReports[0].find("bad version number 98")) << documentReports[0];
    // 64 pixels make 8 bytes a row, and there are 8 rows.
    const Bytes white(8 * 8, 0);
    unsigned char* fax = nullptr;
    int64_t faxLength = 0;
    EXPECT_EQ(0, zpdf_ccitt_fax_compress(doc, 64, 8, 200, 2, white.data(), static_cast<int64_t>(white.size()), &fax,
                                         &faxLength));
    // The encoder allocates the output and the caller releases it with free, which accepts null if
    // nothing was produced.
    std::free(fax);
    zpdf_close(doc);
    expectProgramHandlers("PDF library");
}

// Four threads run side by side, two refusing files with different version numbers and two
// decoding IOCA data, one good and one broken. A message or state shared between calls would show
// up as a foreign version number or as wrong pixels.
TEST_F(TIFFHandlersTest, ThreadsSideBySideKeepTheirOwnMessages)
{
    // Two threads refuse different files at once: each exception tells of
    // its own file. Meanwhile IOCA data decodes right beside data that fails.
    const G4Strip good = g4Strip();
    G4Strip broken = good;
    std::fill(broken.data.begin(), broken.data.end(), 0);
    Bytes expected;
    // The reference pixels are decoded before any thread starts, so they cannot be disturbed by
    // the others.
    ASSERT_EQ(ZIOCA_OK, iocaDecode(good, expected));

    // The threads count their mismatches here, and the test looks at the sum once after the joins.
    std::atomic<int> wrong{0};
    auto refuse = [&wrong](unsigned char version) {
        const std::string own = "bad version number " + std::to_string(version);
        for (int i = 0; i < 200; ++i)
            if (imageDecoderMessage(badVersion(version)).find(own) == std::string::npos)
                ++wrong;
    };
    // With pixelsWanted given, the strip must decode to exactly those pixels; with null it must
    // fail. The buffer is local, so each thread has its own.
    auto decode = [&wrong](const G4Strip& strip, const Bytes* pixelsWanted) {
        Bytes pixels;
        for (int i = 0; i < 200; ++i) {
            const int rc = iocaDecode(strip, pixels);
            // The conditional binds last: it chooses between "failed or wrong pixels" and "decoded
            // although it should not".
            if (pixelsWanted != nullptr ? rc != ZIOCA_OK || pixels != *pixelsWanted : rc == ZIOCA_OK)
                ++wrong;
        }
    };
    // std::thread copies its arguments, so the strips go in through std::cref. They and expected
    // are locals of the test and stay alive until the joins are done.
    std::thread a(refuse, 97), b(refuse, 98), c(decode, std::cref(good), &expected), d(decode, std::cref(broken), nullptr);
    a.join();
    b.join();
    c.join();
    d.join();
    EXPECT_EQ(0, wrong.load());
    expectProgramHandlers("threads");
}

} // namespace

// ------------------------------------------------------ buffered reading

namespace {

std::vector<std::string> openReports;
// The nonzero return tells the library that the report has been dealt with, so it is not passed on
// to the process-wide handlers.
int collectReport(TIFF*, void*, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    openReports.push_back(std::string(module != nullptr ? module : "") + ": " + text);
    return 1;
}

// Pages whose strips lie below and above the read-ahead buffer's size, one
// of them in three strips.
void writePages(const std::string& path)
{
    // The columns are width, height and rows per strip. At one byte a pixel the strips hold 256,
    // 20,000, 1,600 and 30,000 bytes; the last page has 300 / 100 = 3 of them.
    const uint32_t sizes[][3] = {{16, 16, 16}, {200, 100, 100}, {40, 40, 40}, {300, 300, 100}};
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(nullptr, tif);
    for (int p = 0; p < 4; ++p) {
        const uint32_t width = sizes[p][0], height = sizes[p][1];
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, sizes[p][2]);
        // The resolutions rise by one from page to page, so a handle standing on the wrong page or
        // keeping old values gives a different text.
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0f + p);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f + p);
        Bytes row(width);
        for (uint32_t y = 0; y < height; ++y) {
            // The pattern depends on column, row and page, so shifted or swapped data does not
            // compare equal. On page 1, x = 40 and y = 10 give 280 + 30 + 50 = 360, stored as 104.
            for (uint32_t x = 0; x < width; ++x)
                row[x] = static_cast<unsigned char>(x * 7 + y * 3 + p * 50);
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        // Ends the page. The next one starts with an empty directory, which is why the fields are
        // set again in each round.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// What a handle shows of its current page: sizes, resolutions, every raw
// strip and every row.
std::string pageOf(TIFF* tif)
{
    uint32_t width = 0, height = 0;
    float x = 0, y = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y);
    std::string page = std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(x) + " " +
                       std::to_string(y) + " strips " + std::to_string(TIFFNumberOfStrips(tif)) + ":";
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        // Sized from the directory's byte count, and the read below must return just as many
        // bytes, so a short read is reported.
        std::string raw(static_cast<size_t>(TIFFGetStrileByteCount(tif, s)), '\0');
        EXPECT_EQ(static_cast<tmsize_t>(raw.size()), TIFFReadRawStrip(tif, s, &raw[0], static_cast<tmsize_t>(raw.size())));
        page += raw;
    }
    std::string row(static_cast<size_t>(TIFFScanlineSize(tif)), '\0');
    // Reads the same data again as decoded rows from the top down, so the page text covers both
    // the raw and the row-wise way of reading.
    for (uint32_t r = 0; r < height; ++r) {
        EXPECT_EQ(1, TIFFReadScanline(tif, &row[0], r, 0));
        page += row;
    }
    return page;
}

// Collects the four pages in file order, then pages two and three again after a jump: six texts in
// all. The loop tests at its end because an opened handle already stands on the first page.
std::vector<std::string> walk(TIFF* tif)
{
    std::vector<std::string> pages;
    do
        pages.push_back(pageOf(tif));
    while (TIFFReadDirectory(tif));
    // Back to the second page by number, and on.
    EXPECT_EQ(1, TIFFSetDirectory(tif, 1));
    pages.push_back(pageOf(tif));
    EXPECT_EQ(1, TIFFReadDirectory(tif));
    pages.push_back(pageOf(tif));
    return pages;
}

class TIFFBufferedReadingTest : public vmrTempDirTest {};

TEST_F(TIFFBufferedReadingTest, PagesReadAsThroughTheFileItself)
{
    const std::string file = path("pages.tif");
    writePages(file);
    // The "m" turns memory mapping off, so this handle gets its data through read calls and serves
    // as the standard for the buffered one.
    TIFF* plain = zorTIFFOpen(file.c_str(), "rm", nullptr);
    TIFF* buffered = zorTIFFOpenForReading(file.c_str(), nullptr);
    ASSERT_TRUE(plain != nullptr && buffered != nullptr);
    EXPECT_EQ(4, TIFFNumberOfDirectories(buffered));
    const std::vector<std::string> expected = walk(plain);
    ASSERT_EQ(6u, expected.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print the pages' binary contents.
    EXPECT_TRUE(expected == walk(buffered));
    EXPECT_STREQ(file.c_str(), TIFFFileName(buffered));

    // Its seeks are lseek's: from the end, back from the current place, and
    // never before the start.
    thandle_t handle = TIFFClientdata(buffered);
    TIFFSeekProc seek = TIFFGetSeekProc(buffered);
    TIFFReadWriteProc read = TIFFGetReadProc(buffered);
    const toff_t size = static_cast<toff_t>(vmrReadFile(file).size());
    // toff_t is unsigned, so -4 is passed as a huge number that the seek has to take as a negative
    // offset.
    EXPECT_EQ(size - 4, seek(handle, static_cast<toff_t>(-4), SEEK_END));
    EXPECT_EQ(size - 6, seek(handle, static_cast<toff_t>(-2), SEEK_CUR));
    // A refused seek returns -1 and must leave the position where it was, which the following seek
    // by 0 confirms.
    EXPECT_EQ(static_cast<toff_t>(-1), seek(handle, static_cast<toff_t>(-1), SEEK_SET));
    EXPECT_EQ(size - 6, seek(handle, 0, SEEK_CUR));
    char tail[16];
    // Sixteen bytes are asked for, but 6 are left before the end. The next read returns 0, the
    // sign for the end of the file.
    EXPECT_EQ(6, read(handle, tail, sizeof tail));
    EXPECT_EQ(0, read(handle, tail, sizeof tail));
    TIFFClose(plain);
    TIFFClose(buffered);
}

// One name does not exist and the other file is plain text. For both, the buffered opener must
// give the same messages in the same order as the direct one.
TEST_F(TIFFBufferedReadingTest, FilesThatDoNotOpenReportAsThroughTheFileItself)
{
    const std::string text = path("text.tif");
    vmrWriteFile(text, Bytes(64, 'x'));
    const zorTIFFHandlers handlers = {collectReport, collectReport, nullptr, nullptr, nullptr};
    for (const std::string& name : {path("missing.tif"), text}) {
        SCOPED_TRACE(name);
        openReports.clear();
        EXPECT_EQ(nullptr, zorTIFFOpen(name.c_str(), "rm", &handlers));
        // Kept as a copy, because the list is emptied before the second opener runs.
        const std::vector<std::string> expected = openReports;
        // Without this check two openers that both said nothing would count as equal.
        ASSERT_FALSE(expected.empty());
        openReports.clear();
        EXPECT_EQ(nullptr, zorTIFFOpenForReading(name.c_str(), &handlers));
        EXPECT_EQ(expected, openReports);
    }
}

} // namespace
