// BCOCA bar code objects read by the bar code parser: symbols with their
// translated data and HRI text, the bar code parameters, the object area,
// the HRI fonts, the translation tables, unsupported symbols and damaged
// objects.

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <memory>
#include <string>

#include "vmrAfpFixture.h"
#include "vmrConsoleCapture.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "zorBarcodeObject.h"
#include "zorBarcodeParser.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIni.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorModcaParser.h"
#include "zorPageParser.h"
#include "zorPtocaPage.h"
#include "zorSFIBlock.h"
#include "zorTextObject.h"

namespace
{
// Builds bar code objects field by field, has the bar code parser read them and checks the
// objects, symbols and HRI text that result. In most tests the fixture's read puts the begin and
// end fields around the given ones and hands back either an object or the exception that ended it.
// The parser, its translation table and the count of unsupported objects live in the global pool,
// so they carry over from one object to the next within a test, and some tests depend on that. The
// last test goes through the page parser instead, to see the object arrive in a page.
const unsigned int kBBC = 0xA8EB, kEBC = 0xA9EB, kBOG = 0xA8C7, kEOG = 0xA9C7, kBDD = 0xA6EB, kBDA = 0xEEEB;

// What read returns belongs to the test. The symbols, texts and mapped fonts reached through the
// object are borrowed: no test deletes them, and the object is held until the checks on them are
// done.
class zorBarcodeParserTest : public vmrSharedStreamTest
{
protected:
    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        // The document parser's stream (which it deletes) is the one to restore.
        zorGlobalDSPool::getSingleton()->getModcaParser();
        // The getModcaParser call above is made for its effect alone and its result is dropped.
        // The stream pointer must be read after it, not before.
        shared = zorParser::pmIOStream;
        // No code page files: the built-in tables.
        ini()->setCodePagePath(dir);
    }
    static zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
    static zorBarcodeParser* parser() { return zorGlobalDSPool::getSingleton()->getBarcodeParser(); }

    // Reads one object: BBC, the fields, EBC. The object (the caller's), or
    // null with the exception that ended it in error.
    std::unique_ptr<zorBarcodeObject> read(const vmrBytes& fields, zorException** error = nullptr,
                                           bool withEnd = true)
    {
        // Leaving out the end field makes the input stop inside the object, which is how a test
        // provokes a parse that fails at the end of the data.
        feed(vmrJoin({vmrField(kBBC, vmrEbcdic("BAR1    ")), fields, withEnd ? vmrField(kEBC) : vmrBytes()}));
        zorBarcodeObject* object = nullptr;
        // When parse throws, the assignment never happens and object stays null. An exception and
        // an object are thus never returned together.
        zorException* e = vmrThrown([&] { object = parser()->parse(parser()->getSFIBlock()); });
        // A caller that passes error takes over the exception and has to free it; the pointer is
        // set to null if nothing was thrown. Otherwise the exception is freed here, and a null
        // object is the only sign of failure.
        if (error != nullptr)
            *error = e;
        else
            delete e;
        return std::unique_ptr<zorBarcodeObject>(object);
    }

    // An object environment group around the fields.
    static vmrBytes group(const vmrBytes& fields) { return vmrJoin({vmrField(kBOG), fields, vmrField(kEOG)}); }

    // A Bar Code Data Descriptor of the type with the given module width,
    // element height, multiplier and wide-to-narrow ratio.
    static vmrBytes descriptor(unsigned char type, const char* tail = "01 0008 FF 0000 01 FFFF")
    {
        // X'0960' is 2400 units per ten inches, so 240 per inch, and the width and height of
        // X'FFFF' leave the size open. After the type come modifier 2 and then the tail, which
        // starts with HRI font id 1 and colour 8. The default tail ends in X'FFFF', which asks for
        // the default ratio.
        return vmrField(kBDD, vmrJoin({vmrHex("00 00 0960 0960 FFFF FFFF 0000"), {type}, vmrHex("02"), vmrHex(tail)}));
    }

    // A Bar Code Data field: flags, origin (16, 32), then the data.
    static vmrBytes symbolField(unsigned char flags, const vmrBytes& data)
    {
        return vmrField(kBDA, vmrJoin({{flags}, vmrHex("0010 0020"), data}));
    }

    // Gives null when there is no list or the index lies past its end, so tests assert the result
    // before they use it.
    static zorBarcodeSymbol* symbolAt(zorBarcodeObject* object, int index)
    {
        zorLinkedList<zorBarcodeSymbol>* list = object->getSymbolList();
        if (list == nullptr)
            return nullptr;
        zorNode<zorBarcodeSymbol>* n = list->getFirst();
        for (int i = 0; n != nullptr && i < index; ++i)
            n = n->getNextNodePtr();
        return n != nullptr ? n->getInfo() : nullptr;
    }

    static int symbolCount(zorBarcodeObject* object)
    {
        // An object without symbols may have no list at all, which counts as 0.
        return object->getSymbolList() != nullptr ? (int)object->getSymbolList()->getCount() : 0;
    }
};
} // namespace

TEST_F(zorBarcodeParserTest, Code128DataTranslatedWithItsHRIText)
{
    std::unique_ptr<zorBarcodeObject> object =
        read(vmrJoin({group(descriptor(17)), symbolField(0x00, vmrHex("C1C2F1F2"))}));
    ASSERT_NE(nullptr, object);
    EXPECT_STREQ("BAR1", object->getName());
    EXPECT_EQ(17, object->getBarcodeType());
    // The code page is state of the parser, set by the object read last. Code 128 selects 1303.
    EXPECT_EQ(1303u, parser()->getCurrentCodePage());
    zorBarcodeSymbol* symbol = symbolAt(object.get(), 0);
    ASSERT_NE(nullptr, symbol);
    EXPECT_NE(nullptr, dynamic_cast<zorCODE128BarcodeSymbol*>(symbol));
    EXPECT_STREQ("AB12", symbol->getData());
    EXPECT_EQ(16.0f, symbol->getXPosition());
    EXPECT_EQ(32.0f, symbol->getYPosition());
    // The HRI text is a text object of its own, placed at the symbol's origin (16, 32).
    zorTextObject* hri = symbol->getHRIText();
    ASSERT_NE(nullptr, hri);
    EXPECT_STREQ("AB12", reinterpret_cast<char*>(hri->getText()));
    // The text keeps the EBCDIC bytes it came from beside the translated ones. They are compared
    // by length, since nothing here promises a terminator.
    EXPECT_EQ(0, std::memcmp("\xC1\xC2\xF1\xF2", hri->getOrgText(), 4));
    EXPECT_EQ(16.0f, hri->getAbsoluteXPos());
    EXPECT_EQ(32.0f, hri->getAbsoluteYPos());
    // The font id comes from the descriptor, where the first byte of the default tail is 01.
    EXPECT_EQ(1, hri->getCodedFontLocalId());
}

TEST_F(zorBarcodeParserTest, TableLoadedOncePerCodePage)
{
    // The first Code 128 object looks for 1303.cp and takes the built-in
    // table; the next one keeps it without looking again.
    read(vmrJoin({group(descriptor(17)), symbolField(0x80, vmrHex("F1"))}));
    EXPECT_NE(std::string::npos, console.text().find("1303.cp"));
    // The console text keeps growing, so the second search starts where the first object's output
    // ended. Without the offset it would find the earlier message again.
    size_t before = console.text().size();
    read(vmrJoin({group(descriptor(17)), symbolField(0x80, vmrHex("F1"))}));
    EXPECT_EQ(std::string::npos, console.text().find("1303.cp", before));

    // A code page file in CpPath replaces the built-in table.
    ASSERT_TRUE(vmrWriteFile(path("500.cp"), vmrJoin({{';', '\n'}, {'Z', 'Z', ' ', 'C', '1', ' ', '0', '0', '5',
                                                                      'A', ' ', '5', 'A', '\n'}})));
    // Code 39 uses code page 500, not the 1303 loaded so far, so the parser has to look for a file
    // now. The file maps X'C1' to X'5A', which is 'Z', where the built-in table has 'A'. It must
    // exist before this read, because a loaded table is kept.
    std::unique_ptr<zorBarcodeObject> object =
        read(vmrJoin({group(descriptor(1)), symbolField(0x80, vmrHex("C1"))}));
    ASSERT_NE(nullptr, symbolAt(object.get(), 0));
    EXPECT_STREQ("Z", symbolAt(object.get(), 0)->getData());
}

TEST_F(zorBarcodeParserTest, BuiltInTablesAgreeWithIconv)
{
    struct
    {
        int type;
        const char* charset;
    } cases[] = {{1, "IBM500"}, {17, "IBM037"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        // Picks and fills the table by bar code type alone, so no object has to be read first.
        parser()->fillCodePageArray(c.type);
        iconv_t cd = iconv_open("ISO-8859-1", c.charset);
        // The skip leaves the whole test, so the checks after the loop are not run either.
        if (cd == (iconv_t)-1)
            GTEST_SKIP() << "iconv lacks " << c.charset;
        const unsigned char* table = parser()->getCodePageTable();
        // Bytes below X'40' and the byte X'FF' are control codes in EBCDIC and are not compared.
        for (int b = 0x40; b < 0xFF; ++b) {
            char in[1] = {(char)b}, out[4] = {0};
            // iconv moves the pointers and lowers the counts it is given, so all of them are set
            // up anew for each byte.
            char* pin = in;
            char* pout = out;
            size_t inLeft = 1, outLeft = sizeof out;
            ASSERT_NE((size_t)-1, iconv(cd, &pin, &inLeft, &pout, &outLeft));
            unsigned char latin = (unsigned char)out[0];
            unsigned char expected = latin;
            if (c.type == 1 && b == 0xB3)
                expected = 0; // not a bar code character
            // Code page 037 has the cent sign at X'4A', which is X'A2' in Latin-1 and so outside
            // the range: the table has to hold a blank there.
            if (c.type == 17 && (latin < 0x20 || latin > 0x7E))
                expected = 0x20; // only printable ASCII passes
            EXPECT_EQ(expected, table[b]) << "byte " << b;
        }
        iconv_close(cd);
    }
    // Code page 893 digits and letters, and the default table.
    parser()->fillCodePageArray(3);
    EXPECT_EQ('0', parser()->getCodePageTable()[0xF0]);
    EXPECT_EQ('A', parser()->getCodePageTable()[0xC1]);
    EXPECT_EQ(0x20, parser()->getCodePageTable()[0x00]);
    // Type 34 has no code page of its own, so 0 is returned. The table can still be used and maps
    // X'C1' to 'A'.
    EXPECT_EQ(0u, parser()->fillCodePageArray(34));
    EXPECT_EQ('A', parser()->getCodePageTable()[0xC1]);
}

TEST_F(zorBarcodeParserTest, DescriptorValues)
{
    struct
    {
        const char* name;
        const char* head; // unit base, reserved, X and Y units, width, height
        const char* tail; // module width, element height, multiplier, ratio
        // Unit base 00 counts per ten inches: X'0960' is 2400, so 240 per inch. Base 01 counts per
        // ten centimetres: X'03B1' is 945, and 94.5 times 2.54 is 240.03, cut to 240.
        int unitsPerInch;
        // X'FFFF' means that no width is given and reads as 0. X'0200' is 512.
        float width;
        int barWidth;
        // Element height times multiplier: X'0032' is 50, and twice that is 100. A multiplier of 0
        // gives 0, while a height of X'FFFF' stays 65535 whatever the multiplier.
        int barHeight;
        // The number of decimal digits sets the point: X'0019' is 25 and gives 2.5, X'00E1' is 225
        // and gives 2.25, and 3 stays 3.0. For X'FFFF' the module width decides: 255 mils gives
        // 3.0 and 10 mils gives 2.2.
        float ratio;
    } cases[] = {
        {"default ratio above 20 mils", "00 00 0960 0960 FFFF FFFF", "FF FFFF 02 FFFF", 240, 0, 255, 65535, 3.0f},
        {"default ratio up to 20 mils", "00 00 0960 0960 0200 0100", "0A 0032 02 FFFF", 240, 512, 10, 100, 2.2f},
        {"two digits", "00 00 0960 0960 FFFF FFFF", "0A 0032 00 0019", 240, 0, 10, 0, 2.5f},
        {"three digits", "00 00 0960 0960 FFFF FFFF", "0A 0032 02 00E1", 240, 0, 10, 100, 2.25f},
        {"one digit is the integer part", "00 00 0960 0960 FFFF FFFF", "0A 0032 02 0003", 240, 0, 10, 100, 3.0f},
        {"ratio 0", "00 00 0960 0960 FFFF FFFF", "0A 0032 02 0000", 240, 0, 10, 100, 0.0f},
        {"ten centimetres", "01 00 03B1 03B1 FFFF FFFF", "0A 0032 02 0000", 240, 0, 10, 100, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes in the middle are the same for each case: type 1, modifier 2, HRI font id 5
        // and colour 8, which the last four checks look for.
        vmrBytes bdd = vmrField(kBDD, vmrJoin({vmrHex(c.head), vmrHex("0000 01 02 05 0008"), vmrHex(c.tail)}));
        // No symbol field is given: a descriptor in its group is enough for an object.
        std::unique_ptr<zorBarcodeObject> object = read(group(bdd));
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.unitsPerInch, object->getUnitsPerInch());
        EXPECT_EQ(c.width, object->getWidth());
        EXPECT_EQ(c.barWidth, object->getBarWidth());
        EXPECT_EQ(c.barHeight, object->getBarHeight());
        EXPECT_FLOAT_EQ(c.ratio, object->getWeNeRatio());
        EXPECT_EQ(8, object->getForeColor());
        EXPECT_EQ(zorGraphicObject::COLOR_SPACE_SOCA, object->getFGColorSpace());
        EXPECT_EQ(2, object->getModifier());
        EXPECT_EQ(5, object->getHRIFontLocalId());
    }
}

TEST_F(zorBarcodeParserTest, SymbolFlags)
{
    struct
    {
        // X'80' turns the HRI text off. X'40' and X'20' place it above and below, and both
        // together fall back to the default position.
        unsigned char flags;
        bool hri;
        int position;
        // For the first two a set bit means no: X'16' sets three bits, which turn the asterisk and
        // the symbol off and blank suppression on.
        bool asterisk, present, suppress;
    } cases[] = {
        {0x00, true, zorBarcodeSymbol::HRI_DEFAULT, true, true, false},
        {0x80, false, zorBarcodeSymbol::HRI_DEFAULT, true, true, false},
        {0x40, true, zorBarcodeSymbol::HRI_ABOVE, true, true, false},
        {0x20, true, zorBarcodeSymbol::HRI_BELOW, true, true, false},
        {0x60, true, zorBarcodeSymbol::HRI_DEFAULT, true, true, false},
        {0x16, true, zorBarcodeSymbol::HRI_DEFAULT, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::unique_ptr<zorBarcodeObject> object =
            read(vmrJoin({group(descriptor(1)), symbolField(c.flags, vmrHex("F1F2"))}));
        zorBarcodeSymbol* symbol = symbolAt(object.get(), 0);
        ASSERT_NE(nullptr, symbol);
        EXPECT_NE(nullptr, dynamic_cast<zorCODE39BarcodeSymbol*>(symbol));
        EXPECT_EQ(c.hri, symbol->isPrintHRI());
        // The text object is made only when the HRI is to be printed, so users of a symbol must
        // expect null here.
        EXPECT_EQ(c.hri, symbol->getHRIText() != nullptr);
        EXPECT_EQ(c.position, symbol->getHRIPosition());
        EXPECT_EQ(c.asterisk, symbol->isPrintAsterisk());
        EXPECT_EQ(c.present, symbol->isPresentSymbol());
        EXPECT_EQ(c.suppress, symbol->isSuppressBlanks());
    }
}

TEST_F(zorBarcodeParserTest, DataMatrixTranslatesOnlyWhenAsked)
{
    std::string log = vmrOpenLog(path("log.txt"), "2");
    // Control flags, row size 20, rows 0, sequence 1 of 2, file id X'0102',
    // special flags (UCC/EAN, data symbol, ASCII encodation), then the data.
    std::unique_ptr<zorBarcodeObject> object =
        read(vmrJoin({group(descriptor(28)), symbolField(0x80, vmrHex("00 0014 0000 01 02 01 02 A1 C1F1")),
                      symbolField(0x80, vmrHex("80 0000 0000 00 00 00 00 00 C1F1"))}));
    // The two symbols carry the same data bytes and differ in the control flags: X'00' leaves the
    // data as it is, X'80' asks for translation from EBCDIC.
    ASSERT_EQ(2, symbolCount(object.get()));
    auto* raw = dynamic_cast<zor2DDataMatrixBarcodeSymbol*>(symbolAt(object.get(), 0));
    auto* translated = dynamic_cast<zor2DDataMatrixBarcodeSymbol*>(symbolAt(object.get(), 1));
    ASSERT_NE(nullptr, raw);
    ASSERT_NE(nullptr, translated);
    // Without the flag the bytes X'C1F1' come through unchanged, although the parser has a table
    // that would make "A1" of them.
    EXPECT_STREQ("\xC1\xF1", raw->getData());
    EXPECT_STREQ("A1", translated->getData());
    EXPECT_FALSE(raw->isEBCDIC2ASCII());
    EXPECT_EQ(20, raw->getRowSize());
    EXPECT_EQ(0, raw->getRowCount());
    EXPECT_EQ(1, raw->getSeqIndicator());
    EXPECT_EQ(2, raw->getSeqCount());
    // The two id bytes are joined with the first one as the high byte: 01 and 02 give X'0102',
    // which is 258.
    EXPECT_EQ(0x102, raw->getSeqId());
    EXPECT_TRUE(raw->isUCCEANStd());
    EXPECT_FALSE(raw->isIndustryStd());
    EXPECT_TRUE(raw->isDataSymbol());
    EXPECT_TRUE(raw->isProcessEscSeq());
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Encodation scheme: 1 (ASCII)"));
    EXPECT_NE(std::string::npos, text.find("EBCDIC Data:(C1 F1 )"));
    EXPECT_NE(std::string::npos, text.find("ASCII  Data:( A  1 )"));
}

TEST_F(zorBarcodeParserTest, UnsupportedSymbolsCountedAndDropped)
{
    std::string log = vmrOpenLog(path("log.txt"), "2");
    // A symbol before any descriptor keeps type 0 and stays; the QR Code
    // symbol after the descriptor goes.
    std::unique_ptr<zorBarcodeObject> object =
        read(vmrJoin({symbolField(0x80, vmrHex("F1")), group(descriptor(0x20)), symbolField(0x00, vmrHex("F1"))}));
    // Dropping a symbol does not fail the object, so a caller can get an object with fewer symbols
    // than the input had.
    ASSERT_NE(nullptr, object);
    // The one left is the symbol read before the descriptor. The type is applied when a symbol is
    // read, so a descriptor that follows does not change its fate.
    EXPECT_EQ(1, symbolCount(object.get()));
    // The count is kept by the document parser and not by the bar code parser, so it adds up over
    // objects: the second one below brings it to 2.
    EXPECT_EQ(1u, zorGlobalDSPool::getSingleton()->getModcaParser()->getUnsupportedObjectCount());
    EXPECT_NE(std::string::npos, console.text().find("Barcode Type: 0x20(2D QR Code) not supported"));
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    std::string text = vmrReadFile(log);
    EXPECT_NE(std::string::npos, text.find("Barcode Type: 0x20(2D QR Code) not supported"));
    EXPECT_NE(std::string::npos, text.find("CodePage handling not done for barcode Type: 0x20 <2D QR Code>"));

    // QuietMode keeps the console clean but still counts.
    ini()->setQuiet(true);
    // Taken after quiet mode is switched on, so any growth would come from the object read next.
    size_t before = console.text().size();
    read(vmrJoin({group(descriptor(30)), symbolField(0x00, vmrHex("F1"))}));
    EXPECT_EQ(before, console.text().size());
    EXPECT_EQ(2u, zorGlobalDSPool::getSingleton()->getModcaParser()->getUnsupportedObjectCount());
}

TEST_F(zorBarcodeParserTest, ObjectArea)
{
    // The area size is given in three-byte numbers in triplet X'4C': X'000200' is 512 and
    // X'000100' is 256. The units in X'4B' follow the descriptor's rule, 2400 per ten inches.
    vmrBytes obd = vmrField(0xA66B, vmrJoin({vmrTriplet(0x43, vmrHex("00")),
                                             vmrTriplet(0x4B, vmrHex("00 00 0960 0960")),
                                             vmrTriplet(0x4C, vmrHex("02 000200 000100"))}));
    // X offset -10 in three bytes, Y 300, X axis 90 degrees, an illegal Y
    // axis, content origin (-2, 5), reference coordinate system 1.
    vmrBytes obp = vmrField(0xAC6B, vmrHex("01 17 FFFFF6 00012C 2D00 2D01 00 FFFFFE 000005 0000 2D00 01"));
    // X'0005' is the length of the group and counts its own two bytes, plus the three of the
    // mapping triplet.
    vmrBytes mbc = vmrField(0xABEB, vmrJoin({vmrHex("0005"), vmrTriplet(0x04, vmrHex("20"))}));
    std::unique_ptr<zorBarcodeObject> object = read(group(vmrJoin({obd, obp, mbc})));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(240, object->getUnitsPerInch());
    EXPECT_EQ(512.0f, object->getWidth());
    EXPECT_EQ(256.0f, object->getHeight());
    // Three-byte offsets are signed: X'FFFFF6' less X'1000000' is -10, and in the content origin
    // X'FFFFFE' is -2.
    EXPECT_EQ(-10.0f, object->getAbsoluteXPos());
    EXPECT_EQ(300.0f, object->getAbsoluteYPos());
    // The upper byte of X'2D00' is 45 and stands for steps of two degrees, which gives 90.
    EXPECT_EQ(90, object->getIAxisRot());
    EXPECT_EQ(90, object->getBAxisRot()); // the default stays
    EXPECT_EQ(-2, object->getContentXOrigin());
    EXPECT_EQ(5, object->getContentYOrigin());
    EXPECT_EQ(1, object->getRefCoordinateSystem());
    EXPECT_EQ(0x20, object->getMappingOption());

    // Without its mandatory triplets the descriptor fails the object.
    zorException* e = nullptr;
    // The triplet X'43' alone gives neither units nor size. The failure takes the whole object
    // with it, not just the descriptor.
    EXPECT_EQ(nullptr, read(group(vmrField(0xA66B, vmrTriplet(0x43, vmrHex("00")))), &e));
    EXPECT_EQ(9, vmrCodeOf(e));
}

TEST_F(zorBarcodeParserTest, HRIFontsMapped)
{
    std::string log = vmrOpenLog(path("log.txt"), "2");
    // One group: local id 5, CPGID 500 and FGID 416 (X'84'), no font names.
    vmrBytes group1 = vmrJoin({vmrTriplet(0x02, vmrHex("84 00 019A 01F4 01A0 0000")), vmrTriplet(0x24, vmrHex("05 05"))});
    // The group's length counts its own two bytes: triplets of 12 and 4 bytes make 18. The high
    // byte is fixed at 0, so this way of building it holds for at most 253 bytes of triplets.
    vmrBytes mcf = vmrField(0xAB8A, vmrJoin({{0x00, (unsigned char)(group1.size() + 2)}, group1}));
    std::unique_ptr<zorBarcodeObject> object = read(group(mcf));
    ASSERT_NE(nullptr, object);
    ASSERT_NE(nullptr, object->getMappedResList());
    zorMappedRes* font = object->getMappedResList()->getFirst()->getInfo();
    // The local id is the second data byte of triplet X'24', after the resource type. HRI text
    // refers to its font by such an id.
    EXPECT_EQ(5, font->getLocalID());
    EXPECT_TRUE(font->isFGIDFont());
    // The group carries ids only, so the character set name is supplied by the parser, as is the
    // code page name checked next.
    EXPECT_STREQ("C0H20000", font->getMappedResName());
    EXPECT_STREQ("T1000500", font->getMapCodedFont()->getCodePageNameReference());
    EXPECT_TRUE(object->isMappedResListBounded());
    zorGlobalDSPool::getSingleton()->getLogStream()->close();
    EXPECT_NE(std::string::npos, vmrReadFile(log).find("Using default codepage T1000500"));
}

TEST_F(zorBarcodeParserTest, DamagedObjects)
{
    // Fields cut short: what is missing reads 0; nothing is read past a field.
    std::unique_ptr<zorBarcodeObject> object = read(vmrJoin({
        group(vmrJoin({vmrField(kBDD, vmrHex("00 00 0960 0960 0100")), vmrField(0xAC6B, vmrHex("01 17 FF"))})),
        vmrField(kBDA, vmrHex("00 00")),
    }));
    // The descriptor stops after the width, X'0100', so the width is 256 while the height and the
    // type are 0. The position field claims 23 bytes but holds one more, which does not stop the
    // object.
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(0, object->getBarcodeType());
    EXPECT_EQ(256.0f, object->getWidth());
    EXPECT_EQ(0.0f, object->getHeight());
    EXPECT_EQ(1, symbolCount(object.get()));
    // The symbol field ends inside its origin. The symbol is kept all the same, with null data
    // rather than an empty string, so whoever reads the data has to allow for null.
    EXPECT_EQ(nullptr, symbolAt(object.get(), 0)->getData());

    // A group left open ends with the object, and the field after it is
    // not taken.
    feed(vmrJoin({vmrField(kBBC), vmrField(kBOG), descriptor(17), vmrField(kEBC), vmrField(0xA9AF)}));
    // The parser is called directly, since read always starts the object with a name and offers no
    // place for a field after its end.
    object.reset(parser()->parse(parser()->getSFIBlock()));
    ASSERT_NE(nullptr, object);
    // The descriptor inside the open group was still applied, so the missing end of the group
    // loses nothing.
    EXPECT_EQ(17, object->getBarcodeType());
    EXPECT_EQ(0xA9AFu, parser()->getSFIBlock()->getSFTypeID());

    // The input ending inside the object is an error, not an object.
    zorException* e = nullptr;
    EXPECT_EQ(nullptr, read(group(descriptor(17)), &e, false));
    // The descriptor was read without trouble before the input ran out, yet no partial object is
    // returned.
    ASSERT_NE(nullptr, e);
    delete e;
}

TEST_F(zorBarcodeParserTest, BarcodeBecomesAPageObject)
{
    // A complete page: the begin page field, the bar code object with one symbol, and the end page
    // field.
    feed(vmrJoin({vmrField(0xA8AF, vmrEbcdic("PAGE0001")), vmrField(kBBC), group(descriptor(17)),
                     symbolField(0x00, vmrHex("C1")), vmrField(kEBC), vmrField(0xA9AF)}));
    zorPageParser* pages = zorGlobalDSPool::getSingleton()->getPageParser();
    // The page parser is started on its own first field, the begin page, and finds the bar code
    // object by itself.
    std::unique_ptr<zorPtocaPage> page(pages->readPage(pages->getSFIBlock()));
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->getObjectList());
    zorGraphicObject* object = page->getObjectList()->getFirst()->getInfo();
    EXPECT_EQ(GOT_BARCODE, object->getType());
    // Code 128 is supported, so passing through the page must not count it as left out.
    EXPECT_EQ(0u, zorGlobalDSPool::getSingleton()->getModcaParser()->getUnsupportedObjectCount());
}
