// Bar code encoders: Code 39 and Code 128 elements and check values, Data
// Matrix symbols rendered through Zint; symbols drawn to PBM or placed in a
// PDF are read back by zbarimg and dmtxread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrTestSupport.h"
#include "zorImgTestSupport.h"
#include "zor2DDataMatrixBarcodeImplementor.h"
#include "zorBarcodeObject.h"
#include "zorCODE128BarcodeImplementor.h"
#include "zorCODE39BarcodeImplementor.h"
#include "zorLogStream.h"
#include "zpdflib.h"

namespace {
// The shell prints the path of a command it knows, so the tool's name appears in the output when
// it is installed. The name goes into the command line as it is and must be a plain word.
bool haveTool(const char* tool)
{
    return imgRun(std::string("command -v ") + tool).find(tool) != std::string::npos;
}

// A plain PBM of a one-row symbol: widths per element in pixels, bars dark,
// 40 pixels of quiet zone on each side, 80 rows.
void writeLinearPbm(const std::string& path, const std::vector<std::pair<int, bool>>& elements)
{
    // In a plain PBM the digit 1 is black. The picture is as wide as the elements plus 80 pixels:
    // the 68 modules of "ABC" at 3 pixels each give 204 + 80 = 284.
    const int quiet = 40, rows = 80;
    std::string row(quiet, '0');
    for (const auto& e : elements)
        row.append(static_cast<size_t>(e.first), e.second ? '1' : '0');
    row.append(quiet, '0');
    FILE* f = std::fopen(path.c_str(), "w");
    // A failed ASSERT leaves this function but not its caller. The test then goes on without a
    // picture, and its own expectation on the reader's output fails too.
    ASSERT_NE(nullptr, f);
    std::fprintf(f, "P1\n%zu %d\n", row.size(), rows);
    for (int y = 0; y < rows; ++y) {
        for (char c : row)
            std::fputc(c, f);
        std::fputc('\n', f);
    }
    std::fclose(f);
}

// Builds an object that the caller owns. Ten mils at 1,440 units per inch make a bar 14.4 units
// wide, and the ratio makes a wide element three times that. Tests that need other measures must
// set them before the symbols are encoded.
zorBarcodeObject* newBarcode(int type, int modifier, const std::vector<std::string>& data)
{
    zorBarcodeObject* barcode = new zorBarcodeObject();
    barcode->setBarcodeType(type);
    barcode->setModifier(modifier);
    barcode->setUnitsPerInch(1440);
    barcode->setBarWidth(10);
    barcode->setWeNeRatio(3.0f);
    for (const std::string& d : data) {
        // Data Matrix symbols need their own class, since the tests cast them to it to set the row
        // count and size.
        zorBarcodeSymbol* s = type == BCT_DATAMATRIX ? new zor2DDataMatrixBarcodeSymbol() : new zorBarcodeSymbol();
        s->setData(d.data(), static_cast<int>(d.size()));
        barcode->addBarcodeSymbol(s);
    }
    return barcode;
}

// The object must hold at least one symbol, as the first node is used without a check. The symbol
// stays with the object.
zorBarcodeSymbol* firstSymbol(zorBarcodeObject* barcode)
{
    return barcode->getSymbolList()->getFirst()->getInfo();
}

class zorBarcodeObjectTest : public vmrTempDirTest {};
} // namespace

TEST(zorCODE39BarcodeImplementorTest, ElementsAndCheckCharacter)
{
    struct Case {
        const char* data;
        bool check;
        int checkValue;
        size_t elements;
    };
    // A character takes ten elements, and start and stop count as characters: "AB" has 4 * 10 =
    // 40, or 50 with the check character, and empty data has 30 from start, check and stop. The
    // long sum is 348, and 348 mod 43 = 4. Data that can't be encoded gives no elements at all.
    const Case cases[] = {
        {"AB", true, 21, 50},        // A 10 + B 11 = 21, the character 'L'
        {"AB", false, -1, 40},
        {"CODE-39 $/+%.", true, (12 + 24 + 13 + 14 + 36 + 3 + 9 + 38 + 39 + 40 + 41 + 42 + 37) % 43, 160},
        {"", true, 0, 30},
        {"ab", true, -1, 0},         // lower case is not Code 39
        {"A*B", false, -1, 0},       // the start character inside the data
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a check value that encode failed to set would be
        // noticed.
        int check = 99;
        std::string e = zorCODE39BarcodeImplementor::encode(c.data, (int)strlen(c.data), c.check, &check);
        EXPECT_EQ(c.elements, e.size()) << c.data;
        if (c.elements == 0)
            continue;
        // Without a check character the value reported is -1, which can't be mistaken for a real
        // one, as those run from 0 to 42.
        EXPECT_EQ(c.checkValue, check) << c.data;
        // Each character has three wide elements and ends with a narrow gap.
        for (size_t at = 0; at < e.size(); at += 10) {
            EXPECT_EQ(3, std::count(e.begin() + at, e.begin() + at + 9, 'W')) << c.data << " @" << at;
            EXPECT_EQ('N', e[at + 9]);
        }
    }
    // 'L' is the character after start, A and B.
    std::string ab = zorCODE39BarcodeImplementor::encode("AB", 2, true, nullptr);
    // Adding the 'L' by hand with the check turned off must give the same elements, which shows
    // that the check character stands between the data and the stop. The null pointer says that
    // the caller doesn't want the value.
    EXPECT_EQ(zorCODE39BarcodeImplementor::encode("ABL", 3, false, nullptr), ab);
}

TEST(zorCODE128BarcodeImplementorTest, StartCodeSetCheckValueAndModules)
{
    struct Case {
        const char* data;
        bool fnc1;
        const char* startModules; // the first eleven modules
        int check;
        size_t modules;
    };
    // One letter per module, 'b' for bar and 's' for space. The first eleven modules tell which
    // code set a symbol starts in.
    const char* startB = "bbsbssbssss";
    const char* startC = "bbsbssbbbss";
    // A character has 11 modules and the stop 13: "ABC" with start and check is 5 * 11 + 13 = 68.
    // "12345" needs start, 12, 34, the change to B, '5' and the check, so 6 * 11 + 13 = 79. In
    // "AB1234567" the odd digit stays in set B and the other six are paired in set C, giving 9 *
    // 11 + 13 = 112.
    const Case cases[] = {
        {"ABC", false, startB, 1, 68},         // (104 + 33 + 2x34 + 3x35) mod 103
        {"1234", false, startC, 82, 57},       // (105 + 12 + 2x34) mod 103
        {"ABC", true, startB, 102, 79},        // FNC1 counts as the first value
        {"12345", false, startC, 54, 79},      // 12 34, code B, '5'
        {"123", false, startB, (104 + 17 + 2 * 18 + 3 * 19) % 103, 68},
        {"AB1234567", false, startB, (104 + 33 + 2 * 34 + 3 * 17 + 4 * 99 + 5 * 23 + 6 * 45 + 7 * 67) % 103, 112},
        {"A\tB", false, startB, (104 + 33 + 2 * 98 + 3 * 73 + 4 * 34) % 103, 79}, // a shift to code set A
        {"A\xC4", false, "", -1, 0},
    };
    for (const Case& c : cases) {
        int check = 99;
        // The start counts once and each value after it is weighted by its place. With FNC1 in
        // first place "ABC" moves up by one: 104 + 102 + 2 * 33 + 3 * 34 + 4 * 35 = 514, and 514
        // mod 103 = 102.
        std::string m = zorCODE128BarcodeImplementor::encode(c.data, (int)strlen(c.data), c.fnc1, &check);
        EXPECT_EQ(c.modules, m.size()) << c.data;
        EXPECT_EQ(c.check, check) << c.data;
        if (c.modules == 0)
            continue;
        EXPECT_EQ(c.startModules, m.substr(0, 11)) << c.data;
        // The stop is 13 modules long because it ends in an extra bar of two modules.
        EXPECT_EQ("bbsssbbbsbsbb", m.substr(m.size() - 13)) << c.data; // stop
    }
}

TEST(zorBarcodeSymbolsTest, LinearSymbolsReadBackWithZbarimg)
{
    if (!haveTool("zbarimg"))
        GTEST_SKIP() << "zbarimg not installed";
    const std::string dir = ::testing::TempDir();
    struct Case {
        const char* data;
        bool code39;
        const char* expected;
    };
    // The check character of Code 39 comes back as part of the text, because the reader isn't told
    // that there is one: "AB" is read as "ABL".
    const Case cases[] = {
        {"AB", true, "CODE-39:ABL"},
        {"ABC", false, "CODE-128:ABC"},
        {"1234", false, "CODE-128:1234"},
        {"AB1234567", false, "CODE-128:AB1234567"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<std::pair<int, bool>> elements;
        if (c.code39) {
            std::string e = zorCODE39BarcodeImplementor::encode(c.data, (int)strlen(c.data), true, nullptr);
            // Bars and spaces alternate, so elements at even places are dark. This holds across
            // characters because each has ten elements, an even number, and the next one starts
            // with a bar again.
            for (size_t i = 0; i < e.size(); ++i)
                elements.push_back({e[i] == 'W' ? 9 : 3, i % 2 == 0});
        } else {
            for (char m : zorCODE128BarcodeImplementor::encode(c.data, (int)strlen(c.data), false, nullptr))
                elements.push_back({3, m == 'b'});
        }
        // The process id and the counter keep the names apart when several test processes share
        // the temporary folder.
        const std::string pbm = dir + "linear" + std::to_string(getpid()) + "_" + std::to_string(n++) + ".pbm";
        writeLinearPbm(pbm, elements);
        std::string typed = imgRun("zbarimg -q " + pbm);
        std::remove(pbm.c_str());
        EXPECT_NE(std::string::npos, typed.find(c.expected)) << typed;
    }
}

TEST(zor2DDataMatrixBarcodeImplementorTest, SizeIndex)
{
    zor2DDataMatrixBarcodeImplementor dm;
    // The square sizes get their place in the list of symbol sizes, from 10 x 10 at 0 to 52 x 52
    // at 14. The other pairs in this table, among them the rectangle 8 x 18 and 0 x 0, give 15.
    const struct {
        int rows, columns, index;
    } cases[] = {{10, 10, 0}, {11, 11, 15}, {18, 18, 4}, {52, 52, 14}, {64, 64, 15}, {8, 18, 15}, {0, 0, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, dm.getIndex(c.rows, c.columns)) << c.rows << "x" << c.columns;
}

TEST_F(zorBarcodeObjectTest, DataMatrixPrintDataIsOneBitPerObjectUnitWithDarkModulesSet)
{
    struct Case {
        int barWidth;   // mils at 1,000 units per inch: object units per module
        int rows, size; // requested size (0: smallest)
        int modules;    // modules of the rendered side
    };
    const Case cases[] = {
        {1, 0, 0, 10},   // "123456" fits 10 x 10
        {3, 0, 0, 10},
        {0, 18, 18, 18}, // a module below one unit takes one
    };
    for (const Case& c : cases) {
        std::unique_ptr<zorBarcodeObject> barcode(newBarcode(BCT_DATAMATRIX, 0, {"123456"}));
        // At 1,000 units per inch one mil is one unit, so the bar width can be used directly as
        // the pixels of a module.
        barcode->setUnitsPerInch(1000);
        barcode->setBarWidth(c.barWidth);
        auto* s = static_cast<zor2DDataMatrixBarcodeSymbol*>(firstSymbol(barcode.get()));
        // The size has to be set before encodeSymbols, which renders the symbol with it.
        s->setRowCount(c.rows);
        s->setRowSize(c.size);
        barcode->encodeSymbols();
        // For bar width 3 and 10 modules the side is 30 units, a row takes (30 + 7) / 8 = 4 bytes
        // and the image 120. For bar width 0 the unit becomes 1, so the side is 18, a row 3 bytes
        // and the image 54.
        int unit = c.barWidth < 1 ? 1 : c.barWidth;
        int side = c.modules * unit;
        int rowBytes = (side + 7) / 8;
        ASSERT_EQ(side, (int)s->getWidth());
        ASSERT_EQ(side, (int)s->getHeight());
        // These must be assertions, as the loops below index the image by the sizes just computed.
        ASSERT_EQ(rowBytes * side, s->getPrintDataLength());
        const unsigned char* p = s->getPrintData();
        // The finder pattern: the left column and the bottom row are dark,
        // the top row alternates from a dark module.
        for (int y = 0; y < side; ++y)
            EXPECT_EQ(0x80, p[y * rowBytes] & 0x80) << "row " << y;
        // The leftmost pixel is the highest bit of its byte. With three units per module the top
        // row is dark for x from 0 to 2, light from 3 to 5 and so on.
        for (int x = 0; x < side; ++x) {
            bool bottom = (p[(side - 1) * rowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
            bool top = (p[x / 8] & (0x80 >> (x % 8))) != 0;
            EXPECT_TRUE(bottom) << x;
            EXPECT_EQ((x / unit) % 2 == 0, top) << x;
        }
        ASSERT_NE(nullptr, s->getUniqueName());
    }
}

TEST_F(zorBarcodeObjectTest, EqualSymbolsShareOneNameAndRefusedDataLeavesNoImage)
{
    std::string log = vmrOpenLog(path("run.log"), "2");
    // A 10 x 10 symbol holds six digits, so sixty can't fit into the size that is forced on this
    // symbol below.
    std::string tooLong(60, '7');
    std::unique_ptr<zorBarcodeObject> barcode(newBarcode(BCT_DATAMATRIX, 0, {"123456", "123456", "654321", tooLong}));
    // Three steps from the first node lead to the fourth symbol, the one with too much data. The
    // other three keep their automatic size.
    auto* sizes = barcode->getSymbolList()->getFirst()->getNextNodePtr()->getNextNodePtr()->getNextNodePtr();
    static_cast<zor2DDataMatrixBarcodeSymbol*>(sizes->getInfo())->setRowCount(10);
    static_cast<zor2DDataMatrixBarcodeSymbol*>(sizes->getInfo())->setRowSize(10);
    barcode->setName("DMOBJ");
    barcode->write(nullptr);
    // The log is closed before it is read, so that the messages are in the file by then.
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::vector<zor2DDataMatrixBarcodeSymbol*> s;
    for (auto* n = barcode->getSymbolList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        s.push_back(static_cast<zor2DDataMatrixBarcodeSymbol*>(n->getInfo()));
    // The name follows from the content: the two symbols with "123456" share one, and "654321"
    // gets another.
    EXPECT_STREQ(s[0]->getUniqueName(), s[1]->getUniqueName());
    EXPECT_STRNE(s[0]->getUniqueName(), s[2]->getUniqueName());
    EXPECT_EQ(nullptr, s[3]->getPrintData());
    EXPECT_EQ(0, s[3]->getPrintDataLength());
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Data Matrix symbol of object DMOBJ not encoded: ")) << text;
}

TEST_F(zorBarcodeObjectTest, WriteEncodesPresentSymbolsOnceAndLogsOtherTypes)
{
    std::string log = vmrOpenLog(path("run.log"), "2");
    std::unique_ptr<zorBarcodeObject> code128(newBarcode(BCT_CODE128, 2, {"ABC", "XYZ"}));
    // A symbol that isn't to be presented is passed over by write and keeps a print data length of
    // 0.
    code128->getSymbolList()->getFirst()->getNextNodePtr()->getInfo()->setPresentSymbol(false);
    code128->write(nullptr);
    zorBarcodeSymbol* first = firstSymbol(code128.get());
    EXPECT_EQ(1, first->getCheckDigit());
    // The print data of a linear symbol has one byte per module here, in contrast to the bit image
    // of Data Matrix.
    EXPECT_EQ(68, first->getPrintDataLength());
    // 68 modules of 10 mils at 1,440 units per inch; the default height is half an inch.
    EXPECT_FLOAT_EQ(68 * 14.4f, first->getWidth());
    EXPECT_FLOAT_EQ(720.0f, first->getHeight());
    EXPECT_EQ(0, code128->getSymbolList()->getFirst()->getNextNodePtr()->getInfo()->getPrintDataLength());
    // A second write keeps what the first encoded.
    const unsigned char* before = first->getPrintData();
    code128->write(nullptr);
    // The same pointer shows that the data was neither built again nor released, so it stays valid
    // for a caller over a second write.
    EXPECT_EQ(before, first->getPrintData());

    std::unique_ptr<zorBarcodeObject> code39(newBarcode(BCT_CODE39, 2, {"AB"}));
    // Set before write, this height replaces the default of 720 units seen above. The check value
    // 21 is that of "AB" with its check character.
    code39->setBarHeight(300);
    code39->write(nullptr);
    EXPECT_EQ(21, firstSymbol(code39.get())->getCheckDigit());
    // 35 narrow and 15 wide elements of 14.4 units; wide ones three times.
    EXPECT_FLOAT_EQ((35 + 15 * 3) * 14.4f, firstSymbol(code39.get())->getWidth());
    EXPECT_FLOAT_EQ(300.0f, firstSymbol(code39.get())->getHeight());

    std::unique_ptr<zorBarcodeObject> postnet(newBarcode(BCT_POSTNET, 0, {"12345"}));
    postnet->setName("POST");
    // A type without an encoder doesn't stop the run: write logs a line with the object's name and
    // leaves the symbol without data.
    postnet->write(nullptr);
    EXPECT_EQ(nullptr, firstSymbol(postnet.get())->getPrintData());
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Barcode type 24 <POSTNET> is not supported. Object Name:POST")) << text;
}

TEST_F(zorBarcodeObjectTest, DataMatrixPlacedInPdfReadsBackWithDmtxread)
{
    if (!haveTool("dmtxread") || !haveTool("pdftoppm"))
        GTEST_SKIP() << "dmtxread or pdftoppm not installed";
    // These 34 digits pack two to a codeword, 17 in all, which fits the 18 data codewords of an 18
    // x 18 symbol.
    const char* data = "0010010100641000055100000000000000";
    // Flags 7 places a stencil with an inverted decode: 1 is a dark module,
    // whether compressed with Flate (8) or by the library's choice (-1).
    for (int compression : {8, -1}) {
        const int flags = 7;
        std::unique_ptr<zorBarcodeObject> barcode(newBarcode(BCT_DATAMATRIX, 0, {data}));
        barcode->setUnitsPerInch(240);
        barcode->setBarWidth(20); // 4.8 units: five units a module
        auto* s = static_cast<zor2DDataMatrixBarcodeSymbol*>(firstSymbol(barcode.get()));
        s->setRowCount(18);
        s->setRowSize(18);
        barcode->encodeSymbols();
        // 18 modules of 5 units each; the placement below and the place where the reader looks
        // depend on this side length.
        ASSERT_EQ(90, (int)s->getWidth());

        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_enableCompression(doc, 1);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        // 90 units at 240 per inch: 27 points, an inch from the corner (the
        // default plot unit is the inch).
        float points = 72.0f * s->getWidth() / 240;
        int rc = zpdf_placeImageData(doc, s->getUniqueName(), s->getPrintData(), s->getPrintDataLength(),
                                     (int)s->getWidth(), (int)s->getHeight(), 1, 1, 0, points, points, 1, 1,
                                     flags, nullptr, 6, compression, nullptr, nullptr, -1, nullptr);
        EXPECT_EQ(0, rc);
        EXPECT_GE(zpdf_finalizeAll(doc), 0);
        int length = 0;
        // The buffer is fetched after finalizing, when the document is complete, and copied to a
        // file before the document is closed.
        unsigned char* pdf = zpdf_getBufferForPDF(doc, &length);
        const std::string file = path("dm" + std::to_string(compression) + ".pdf");
        vmrWriteFile(file, std::vector<unsigned char>(pdf, pdf + length));
        zpdf_close(doc);
        // The symbol lies at (150, 1444) to (206, 1500) pixels of the page.
        imgRun("pdftoppm -r 150 -x 100 -y 1400 -W 200 -H 200 -mono " + file + " " + path("page"));
        // pdftoppm adds the page number and the ending to the name it is given, hence "-1.pbm".
        // The time limit of 5,000 milliseconds keeps the reader from searching on without end.
        std::string out = imgRun("dmtxread -m 5000 " + path("page") + "-1.pbm");
        // Compares the beginning alone, so that a line end after the text doesn't matter.
        EXPECT_EQ(std::string(data), out.substr(0, std::strlen(data))) << "compression " << compression << ": " << out;
        // Both rounds use the same picture name. Without the removal, a failed rendering in the
        // second round would go unnoticed, as the reader would find the picture of the first.
        std::remove((path("page") + "-1.pbm").c_str());
    }
}
