// AFP output of page objects: texts with their positions, fonts in the
// resource group, colours, rules and images, read back by the core's
// presentation text parser and structured-field reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrAfpWalk.h"
#include "vmrSharedStreamTest.h"
#include "vmrTestSupport.h"
#include "zorAFPFont.h"
#include "zorAFPObject.h"
#include "DataPool.h"
#include "zorAFPVisitor.h"
#include "zorCodePage.h"
#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorIncludedRes.h"
#include "zorResPSEG.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLogStream.h"
#include "zorPresentationTextParser.h"
#include "zorPtocaPage.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

const unsigned BRS = 0xD3A8CE, BCF = 0xD3A88A, BCP = 0xD3A887, BFN = 0xD3A889;
const long PAGE_WIDTH = 2040, PAGE_HEIGHT = 2640;

zorIni* settings() { return zorGlobalDSPool::getSingleton()->getIni(); }

vmrBytes readBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return vmrBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fields of a print file, each whole with its X'5A'.
std::vector<vmrBytes> fieldsOf(const vmrBytes& bytes)
{
    std::vector<vmrBytes> out;
    size_t i = 0;
    while (i + 3 <= bytes.size() && bytes[i] == 0x5A) {
        size_t length = (bytes[i + 1] << 8) | bytes[i + 2];
        if (length < 8 || i + 1 + length > bytes.size())
            break;
        out.emplace_back(bytes.begin() + i, bytes.begin() + i + 1 + length);
        i += 1 + length;
    }
    return out;
}

std::string textOfEbcdic(const vmrBytes& bytes)
{
    std::string out;
    for (unsigned char c : bytes)
        if (c != 0x40)
            out += static_cast<char>(zorUtils::toAscii[c]);
    return out;
}

unsigned idOf(const vmrBytes& field) { return (field[3] << 16) | (field[4] << 8) | field[5]; }

long countOf(const vmrWalk& walk, unsigned id)
{
    long n = 0;
    for (const vmrWalkedField& f : walk.fields)
        n += f.id == id;
    return n;
}

// The colour values of the RGB Set Extended Text Color sequences in the
// presentation text of a print file, as hex of their four value bytes:
// X'10' length, X'80'/X'81' type, reserved, X'01' RGB, four reserved bytes,
// component sizes 8, 8, 8, 0, then the value.
std::vector<std::string> rgbColoursOf(const vmrBytes& bytes)
{
    std::vector<std::string> out;
    for (const vmrBytes& f : fieldsOf(bytes)) {
        if (idOf(f) != 0xD3EE9B)
            continue;
        for (size_t i = 9; i + 16 <= f.size(); i++) {
            const unsigned char* s = &f[i];
            if (s[0] != 0x10 || (s[1] & 0xFE) != 0x80 || s[3] != 0x01 || s[8] != 8 || s[9] != 8 || s[10] != 8 ||
                s[11] != 0)
                continue;
            char hex[9];
            std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", s[12], s[13], s[14], s[15]);
            out.push_back(hex);
            i += 15;
        }
    }
    return out;
}

class AFPVisitorObjectsTest : public vmrSharedStreamTest {
protected:
    std::unique_ptr<zorCodePage> codePage;
    std::unique_ptr<zorAFPFont> font;
    std::vector<std::unique_ptr<zorTextObject>> texts;
    zorPtocaPage readPage;

    void SetUp() override
    {
        vmrSharedStreamTest::SetUp();
        settings()->setColor(true);
        settings()->initAFPColorList();
        settings()->processAFPColors();
        // A code page of the letters used here: GCGID, EBCDIC, Unicode, byte.
        std::ofstream cp(path("500.cp"), std::ios::binary);
        for (char c = 'A'; c <= 'Z'; c++)
            cp << "L" << c << "010000 " << std::hex << (unsigned)vmrEbcdic(std::string(1, c))[0] << " 00"
               << (unsigned)c << " " << (unsigned)c << "\n";
        for (char c = 'a'; c <= 'z'; c++)
            cp << "L" << (char)(c - 32) << "020000 " << std::hex << (unsigned)vmrEbcdic(std::string(1, c))[0]
               << " 00" << (unsigned)c << " " << (unsigned)c << "\n";
        cp << "SP010000 40 0020 20\n";
        cp.close();
        settings()->setDefaultCodePagePath(dir);
        codePage.reset(new zorCodePage("T1V10500", settings()->getCodePagePath()));
        codePage->setCPGID("500");
        codePage->mapCodePage(true);
        font = makeFont("X0H20000", "C0H20000", "T1V10500");
    }
    void TearDown() override
    {
        delete readPage.getObjectList();
        readPage.setObjectList(nullptr);
        vmrSharedStreamTest::TearDown();
    }

    // A found font of 10 points whose three files are small fields in dir.
    std::unique_ptr<zorAFPFont> makeFont(const char* cf, const char* cs, const char* cp)
    {
        std::unique_ptr<zorAFPFont> f(new zorAFPFont(cs, cp));
        f->setCodedFontName(cf);
        f->setHeight(100);
        f->setFound(true);
        const unsigned ids[] = {0xA88A, 0xA889, 0xA887};
        const char* names[] = {cf, cs, cp};
        std::string files[3];
        for (int i = 0; i < 3; i++) {
            files[i] = path(std::string(names[i]) + ".res");
            vmrWriteFile(files[i], vmrJoin({vmrField(ids[i]), vmrField(ids[i] + 0x100)}));
        }
        f->setPhysicalFileName(100, cf, cs, cp, files[0].c_str(), files[1].c_str(), files[2].c_str(),
                               codePage.get(), nullptr, 0, false);
        f->setMappedCodePage(codePage.get());
        return f;
    }

    zorTextObject* text(const char* s, float x, float y, unsigned short i = 0, unsigned short b = 90,
                        zorAFPFont* with = nullptr)
    {
        auto* t = new zorTextObject();
        t->setTextLen(static_cast<unsigned short>(std::strlen(s)));
        t->setText(reinterpret_cast<const unsigned char*>(s));
        t->setOrgText(s);
        t->setAbsolutePos(x, y);
        t->setIAxisRot(i);
        t->setBAxisRot(b);
        t->setUnitsPerInch(1440);
        t->setIAbsolute(true);
        t->setBAbsolute(true);
        t->setAfpFont(with != nullptr ? with : font.get());
        texts.emplace_back(t);
        return t;
    }

    // One page of the texts; memory output unless an output file is named.
    vmrBytes write(const std::vector<zorTextObject*>& objects, const char* output = nullptr)
    {
        return writeWith([&](zorAFPVisitor& visitor) {
            for (zorTextObject* t : objects)
                visitor.writeTextObject(t);
        }, output);
    }
    template <class F> vmrBytes writeWith(F body, const char* output = nullptr)
    {
        settings()->setMemoryOutputStream(output == nullptr);
        settings()->setOutputFilePath((std::string(dir) + "/").c_str());
        zorAFPVisitor visitor;
        zorDocument doc("DOC1", 1);
        if (output != nullptr)
            doc.setOutputFilename(output);
        EXPECT_EQ(0, visitor.initializeDoc(&doc));
        auto* page = new zorPtocaPage();
        std::unique_ptr<zorPtocaPage> owned(page);
        page->setName("P1");
        page->setSize(PAGE_WIDTH, PAGE_HEIGHT);
        page->setResolution(240);
        visitor.initializePage(page);
        body(visitor);
        visitor.finalizePage();
        visitor.finalizeDoc();
        visitor.cleanup();
        if (output != nullptr)
            return readBytes(path(output));
        char* buffer = visitor.getOutputBuffer();
        vmrBytes bytes(reinterpret_cast<unsigned char*>(buffer),
                       reinterpret_cast<unsigned char*>(buffer) + visitor.getOutputBufferLength());
        delete[] buffer;
        return bytes;
    }

    // The page's presentation text as the core's parser reads it.
    std::vector<zorTextObject*> readBack(const vmrBytes& bytes) { return readBackOf<zorTextObject>(bytes); }
    template <class T> std::vector<T*> readBackOf(const vmrBytes& bytes)
    {
        vmrBytes ptoca;
        bool in = false;
        for (const vmrBytes& f : fieldsOf(bytes)) {
            in = in || idOf(f) == 0xD3A89B;
            if (in)
                ptoca.insert(ptoca.end(), f.begin(), f.end());
            if (idOf(f) == 0xD3A99B)
                break;
        }
        std::vector<T*> out;
        if (ptoca.empty())
            return out;
        feed(ptoca);
        zorPresentationTextParser* parser = zorGlobalDSPool::getSingleton()->getPresentationTextParser();
        zorException* e = vmrThrown([&] { parser->readPtocaText(parser->getSFIBlock(), &readPage, nullptr); });
        EXPECT_EQ(nullptr, e) << vmrMessageOf(e);
        delete e;
        if (readPage.getObjectList() == nullptr)
            return out;
        for (auto* n = readPage.getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
            if (auto* t = dynamic_cast<T*>(n->getInfo()))
                out.push_back(t);
        return out;
    }
    // The reader carries a position met before an orientation change as a
    // rule of no size: those are not the page's rules.
    static std::vector<zorLineObject*> rulesOf(const std::vector<zorLineObject*>& lines)
    {
        std::vector<zorLineObject*> out;
        for (zorLineObject* l : lines)
            if (l->getLineLength() != 0 || l->getLineWidth() != 0)
                out.push_back(l);
        return out;
    }
    static std::string textOf(zorTextObject* t)
    {
        return t->getText() != nullptr ? reinterpret_cast<const char*>(t->getText()) : "";
    }
};

TEST_F(AFPVisitorObjectsTest, RunsKeepTheirIAndBPositionInEveryRotation)
{
    // (1, 2) inches along the text's I and B axes, at 1,440 units an inch on
    // a page of 240 units an inch: the model holds positions along the
    // text's own axes, which is what the text moves take, so every rotation
    // writes (240, 480) and reads back as it was.
    struct {
        unsigned short i, b;
        long x, y;
    } cases[] = {{0, 90, 240, 480}, {90, 180, 240, 480}, {180, 270, 240, 480}, {270, 0, 240, 480}};
    for (const auto& c : cases) {
        std::vector<zorTextObject*> read = readBack(write({text("Hello", 1440, 2880, c.i, c.b)}));
        ASSERT_EQ(1u, read.size()) << c.i;
        EXPECT_EQ("Hello", textOf(read[0])) << c.i;
        EXPECT_EQ(c.i, read[0]->getIAxisRot());
        EXPECT_FLOAT_EQ(static_cast<float>(c.x), read[0]->getAbsoluteXPos()) << c.i;
        EXPECT_FLOAT_EQ(static_cast<float>(c.y), read[0]->getAbsoluteYPos()) << c.i;
        delete readPage.getObjectList();
        readPage.setObjectList(nullptr);
    }
}

TEST_F(AFPVisitorObjectsTest, TextsBeforeThePagesEdgeAreLeftOutNotWrapped)
{
    // The text moves reach from the page's edge on, and readers take them
    // unsigned: a text before the edge, written as it stood, was read far
    // beyond the page's other edge. Without widths to place its letters
    // from the edge on, it is left out (the page does not show it).
    struct {
        const char* name;
        bool withFont;
        float x, y; // 1,440 units an inch
        size_t texts;
    } cases[] = {
        {"without a font, inside the page", false, 1440, 2880, 1},
        {"without a font, before the left edge", false, -2880, 2880, 0},
        {"without a font, above the top edge", false, 1440, -1440, 0},
        {"in a font of no widths, before the left edge", true, -2880, 2880, 0},
    };
    for (const auto& c : cases) {
        zorTextObject* t = text("Hello", c.x, c.y);
        if (!c.withFont)
            t->setAfpFont(nullptr);
        std::vector<zorTextObject*> read = readBack(write({t}));
        EXPECT_EQ(c.texts, read.size()) << c.name;
        delete readPage.getObjectList();
        readPage.setObjectList(nullptr);
    }
}

TEST_F(AFPVisitorObjectsTest, FontFilesGoOnceIntoTheResourceFileBesideTheOutput)
{
    // Two texts and a second font object of the same names share the files.
    std::unique_ptr<zorAFPFont> same = makeFont("X0H20000", "C0H20000", "T1V10500");
    write({text("One", 1440, 1440), text("Two", 1440, 2880), text("Three", 1440, 4320, 0, 90, same.get())},
          "out.AFP");
    vmrWalk group = vmrWalkWithReader(readBytes(path("out.rgp")));
    EXPECT_EQ("", group.error);
    EXPECT_EQ(3, countOf(group, BRS));
    EXPECT_EQ(1, countOf(group, BCF));
    EXPECT_EQ(1, countOf(group, BFN));
    EXPECT_EQ(1, countOf(group, BCP));
    std::vector<vmrWalk> fop = vmrWalkWithFop({readBytes(path("out.rgp")), readBytes(path("out.AFP"))}, dir);
    EXPECT_EQ("", fop[0].error);
    EXPECT_EQ("", fop[1].error);
    EXPECT_EQ(3u, readBack(readBytes(path("out.AFP"))).size());
}

TEST_F(AFPVisitorObjectsTest, ResourceFileNamesByMode)
{
    struct {
        const char* mode;
        const char* output;
        const char* resources; // null: none is written
    } cases[] = {{"n", "out.AFP", "out.rgp"}, {"n", "out.dat", "out.dat.rgp"}, {"0", "zero.afp", nullptr}};
    for (const auto& c : cases) {
        settings()->setResourceGroup(c.mode);
        write({text("Hi", 1440, 1440)}, c.output);
        EXPECT_FALSE(readBytes(path(c.output)).empty()) << c.output;
        if (c.resources != nullptr)
            EXPECT_EQ(3, countOf(vmrWalkWithReader(readBytes(path(c.resources))), BRS)) << c.output;
        else
            EXPECT_TRUE(readBytes(path("zero.rgp")).empty()) << "no resource file in mode 0";
    }
}

TEST_F(AFPVisitorObjectsTest, IdentityTextsWriteOneCharacterForTwoBytes)
{
    std::unique_ptr<zorAFPFont> identity = makeFont("X0H30000", "C0H30000", "T1V10500");
    identity->setEncoding("Identity-H");
    std::vector<zorTextObject*> read = readBack(write({text("ABCDEFGHIJ", 1440, 1440, 0, 90, identity.get())}));
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ(5, read[0]->getTextLen());
}

TEST_F(AFPVisitorObjectsTest, CharactersOneByOneWithAnIncrement)
{
    // 9 units at 960 an inch are 2.25 page units: the steps round up once
    // the gathered fraction passes 0.8.
    settings()->setTextPresentationFidelity("OChar");
    zorTextObject* t = text("ABCDEFGH", 960, 960);
    t->setUnitsPerInch(960);
    t->setInterCharacterIncrement(9);
    std::vector<zorTextObject*> read = readBack(write({t}));
    ASSERT_EQ(8u, read.size());
    std::vector<float> steps;
    for (size_t i = 1; i < read.size(); i++) {
        EXPECT_TRUE(read[i]->isIRelative()) << i;
        steps.push_back(read[i]->getRelativeXPos());
    }
    EXPECT_EQ(std::vector<float>({2, 2, 2, 3, 3, 2, 2}), steps);
    EXPECT_FLOAT_EQ(240, read[0]->getAbsoluteXPos());
}

TEST_F(AFPVisitorObjectsTest, ColourEvaluation)
{
    const long WHITE = 0xFFFFFF, RED = 0x0000FF, GREY = 0x808080;
    struct {
        const char* name;
        const char* level;
        bool color;
        const char* format;
        const char* is2;
        int type; // 0 text, 1 line
        zorGraphicObject::zorColorSpace space;
        long value;
        int outSpace;
        long outValue;
    } cases[] = {
        {"plain colour RGB kept", "modcap", true, "", "", 0, zorGraphicObject::COLOR_SPACE_RGB, RED, 1, RED},
        {"plain BW white stays", "modcap", false, "BW", "", 0, zorGraphicObject::COLOR_SPACE_RGB, WHITE, 1, WHITE},
        {"plain BW other black", "modcap", false, "BW", "", 0, zorGraphicObject::COLOR_SPACE_RGB, RED, 5, 8},
        {"plain grey triple", "modcap", false, "", "", 0, zorGraphicObject::COLOR_SPACE_RGB, RED, 1,
         0x4C4C4C},
        {"IS/1 grey", "modcais1", false, "", "", 0, zorGraphicObject::COLOR_SPACE_RGB, GREY, 5, 15},
        {"IS/1 white", "modcais1", false, "", "", 0, zorGraphicObject::COLOR_SPACE_RGB, WHITE, 5, 7},
        {"IS/1 black", "modcais1", false, "", "", 0, zorGraphicObject::COLOR_SPACE_RGB, 0, 5, 8},
        {"IS/2 no SOCA RGB", "modcais2", true, "", "off", 0, zorGraphicObject::COLOR_SPACE_RGB, RED, 5, 0xFF07},
        {"IS/2 no SOCA CMYK", "modcais2", true, "", "off", 0, zorGraphicObject::COLOR_SPACE_CMYK, 0xFF, 5, 0xFF07},
        {"IS/2 no SOCA none", "modcais2", true, "", "off", 0, zorGraphicObject::COLOR_SPACE_NONE, 0, 5, 0xFF07},
        {"IS/2 white is medium", "modcais2", true, "", "", 0, zorGraphicObject::COLOR_SPACE_SOCA, 7, 5, 0xFF08},
        {"full range keeps a line", "modcais1", true, "", "on,off,on", 1, zorGraphicObject::COLOR_SPACE_RGB, RED, 1,
         RED},
        {"full range not a text", "modcais1", true, "", "on,off,on", 0, zorGraphicObject::COLOR_SPACE_RGB, RED, 5,
         2},
        {"YCbCr none", "modcap", true, "", "", 0, zorGraphicObject::COLOR_SPACE_YCBCR, 5, 0, 5},
    };
    for (const auto& c : cases) {
        settings()->setAFPComplianceLevel(c.level);
        settings()->setColor(c.color);
        settings()->setFormatType(c.format[0] != '\0' ? 33 : 0);
        settings()->setAFPIS2Flags(c.is2);
        zorAFPVisitor visitor;
        std::unique_ptr<zorGraphicObject> object;
        if (c.type == 1)
            object.reset(new zorLineObject());
        else
            object.reset(new zorTextObject());
        object->setFGColorSpace(c.space);
        object->setForeColor(c.value);
        std::unique_ptr<_zorAFPColor> color(visitor.evaluateAFPColor(object.get()));
        ASSERT_NE(nullptr, color);
        EXPECT_EQ(c.outSpace, color->colorSpace) << c.name;
        EXPECT_EQ(c.outValue, color->color) << c.name;
    }
    zorAFPVisitor visitor;
    EXPECT_EQ(nullptr, visitor.evaluateAFPColor(nullptr));
}

TEST_F(AFPVisitorObjectsTest, RulesKeepTheirPrintableSizeAndPlace)
{
    struct {
        const char* name;
        unsigned short i, b;
        float length, width; // page units
        bool iLine;
        float x, y, readLength, readWidth;
        float atX = 300, atY = 500; // where the rule starts
        size_t rules = 1;            // rules read back
    } cases[] = {
        {"a zero width counts as one unit", 0, 90, 0.3f, 0, true, 300, 500, 1, 1},
        {"a B-axis rule", 0, 90, 100, 3, false, 300, 500, 100, 3},
        {"turned by 90 degrees", 90, 180, 100, 2, true, 500, PAGE_WIDTH - 300, 100, 2},
        // The page shows nothing before its edges, and the text moves reach
        // from there on: a rule across the edge keeps the part inside it.
        {"across the left edge", 0, 90, 100, 3, true, 0, 500, 60, 3, -40, 500},
        {"across the top edge", 0, 90, 100, 3, false, 300, 0, 70, 3, 300, -30},
        {"drawn up across the top edge", 0, 90, 100, -20, true, 300, 10, 100, -10, 300, 10},
        {"turned by 90 degrees across the edge", 90, 180, 100, 2, true, 0, PAGE_WIDTH - 300, 70, 2, 300, -30},
        {"wholly before the edge", 0, 90, 100, 3, true, 0, 0, 0, 0, -140, 500, 0},
    };
    for (const auto& c : cases) {
        zorLineObject line;
        line.setUnitsPerInch(240);
        line.setAbsolutePos(c.atX, c.atY);
        line.setIAbsolute(true);
        line.setBAbsolute(true);
        line.setIAxisRot(c.i);
        line.setBAxisRot(c.b);
        line.setLineLength(c.length);
        line.setLineWidth(c.width);
        line.setILine(c.iLine);
        line.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
        line.setForeColor(0x0000FF);
        vmrBytes bytes = writeWith([&](zorAFPVisitor& v) { v.writeLineObject(&line); });
        std::vector<zorLineObject*> read = rulesOf(readBackOf<zorLineObject>(bytes));
        ASSERT_EQ(c.rules, read.size()) << c.name;
        delete readPage.getObjectList();
        readPage.setObjectList(nullptr);
        if (c.rules == 0)
            continue;
        EXPECT_EQ(std::vector<std::string>({"FF000000"}), rgbColoursOf(bytes)) << c.name << ": red";
        read = rulesOf(readBackOf<zorLineObject>(bytes));
        EXPECT_FLOAT_EQ(c.readLength, read[0]->getLineLength()) << c.name;
        EXPECT_FLOAT_EQ(c.readWidth, read[0]->getLineWidth()) << c.name;
        EXPECT_FLOAT_EQ(c.x, read[0]->getAbsoluteXPos()) << c.name;
        EXPECT_FLOAT_EQ(c.y, read[0]->getAbsoluteYPos()) << c.name;
        EXPECT_EQ(c.iLine, read[0]->isILine()) << c.name;
        delete readPage.getObjectList();
        readPage.setObjectList(nullptr);
    }
}

TEST_F(AFPVisitorObjectsTest, ASinglePelBecomesARuleOfItsColour)
{
    // One pel over 2 x 1 inches at 240 units an inch. The rule's colour is
    // judged by the bytes of its Set Extended Text Color: RGB (X'01'), eight
    // bits in each of three components, then red, green and blue.
    struct {
        const char* name;
        int bits;
        std::vector<unsigned char> pixels; // after the 40-byte header
        uint64_t cut;                      // bytes of the bitmap held, 0 all
        const char* sec;                   // colour value bytes, null: none
        float atX = 100;                   // where the picture starts
        float x = 100, length = 480;       // the rule read back
    } cases[] = {
        {"24 bits: blue, green, red in the pel", 24, {0x00, 0x00, 0xFF}, 0, "FF000000"},
        {"24 bits: three different channels", 24, {0x33, 0x66, 0x99}, 0, "99663300"},
        {"8 bits: a palette entry of blue, green, red, reserved", 8, {}, 0, "99663300"},
        {"pel cut off: no colour", 24, {0x00, 0x00, 0xFF}, 41, nullptr},
        // The page shows nothing before its left edge.
        {"across the left edge: the part inside it", 24, {0x00, 0x00, 0xFF}, 0, "FF000000", -80, 0, 400},
    };
    for (const auto& c : cases) {
        zorImageObject image;
        image.setImageType(zorImageObject::IMG_DIB);
        image.setInline(true);
        std::vector<unsigned char> bitmap(40, 0);
        if (c.bits == 8) {
            // Entry 5 of the table holds the colour; the pel points at it.
            bitmap.resize(40 + 256 * 4 + 1, 0);
            const unsigned char entry[] = {0x33, 0x66, 0x99, 0};
            std::memcpy(&bitmap[40 + 5 * 4], entry, 4);
            bitmap[40 + 256 * 4] = 5;
        } else {
            bitmap.insert(bitmap.end(), c.pixels.begin(), c.pixels.end());
        }
        image.setImageBuffer(bitmap.data(), c.cut != 0 ? c.cut : bitmap.size());
        _zorImgInfo info;
        info.Width = 1;
        info.Height = 1;
        info.BitsPerPixel = c.bits;
        image.setIPImgInfo(&info);
        image.setUnitsPerInch(240);
        image.setSize(480, 240);
        image.setAbsolutePos(c.atX, 200);
        image.setBAxisRot(90);
        vmrBytes bytes = writeWith([&](zorAFPVisitor& v) { v.writeImageObject(&image); });
        std::vector<zorLineObject*> read = rulesOf(readBackOf<zorLineObject>(bytes));
        ASSERT_EQ(1u, read.size()) << c.name;
        EXPECT_FLOAT_EQ(c.length, read[0]->getLineLength()) << c.name;
        EXPECT_FLOAT_EQ(240, read[0]->getLineWidth()) << c.name;
        EXPECT_FLOAT_EQ(c.x, read[0]->getAbsoluteXPos()) << c.name;
        EXPECT_FLOAT_EQ(200, read[0]->getAbsoluteYPos()) << c.name;
        std::vector<std::string> colours = rgbColoursOf(bytes);
        if (c.sec != nullptr) {
            ASSERT_EQ(1u, colours.size()) << c.name;
            EXPECT_EQ(c.sec, colours[0]) << c.name;
        } else {
            EXPECT_TRUE(colours.empty()) << c.name;
        }
        delete readPage.getObjectList();
        readPage.setObjectList(nullptr);
    }
}

TEST_F(AFPVisitorObjectsTest, InlinePngIsRefused)
{
    zorImageObject image;
    image.setImageType(zorImageObject::IMG_PNG);
    image.setInline(true);
    zorException* e = nullptr;
    writeWith([&](zorAFPVisitor& v) { e = vmrThrown([&] { v.writeImageObject(&image); }); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ("E018: \"png\" compressed png images is not supported.", vmrMessageOf(e));
}

TEST_F(AFPVisitorObjectsTest, FontLogReportsEachFontChangeAndEveryPlace)
{
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    FILE* logFile = tmpfile();
    ASSERT_NE(nullptr, logFile);
    log->setOutStreamHandle(logFile);
    log->logLevel = ZOR_LOG_FONT;
    std::unique_ptr<zorAFPFont> other = makeFont("X0H30000", "C0H30000", "T1V10500");
    zorTextObject* one = text("One", 1440, 2880);
    zorTextObject* two = text("Two", 1440, 4320);
    zorTextObject* three = text("Three", 2880, 4320, 0, 90, other.get());
    one->setCodedFontLocalId(1);
    two->setCodedFontLocalId(1);
    three->setCodedFontLocalId(2);
    write({one, two, three});
    log->logLevel = 0;
    std::fflush(logFile);
    std::rewind(logFile);
    std::string logged;
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, logFile)) > 0;)
        logged.append(block, n);
    // Every text gives its place; the output font is reported when the font
    // changes, not for the second text in the same font.
    size_t first = logged.find("\n  @(240,480)>One<");
    size_t second = logged.find("\n  @(240,720)>Two<");
    size_t third = logged.find("\n  @(480,720)>Three<");
    ASSERT_NE(std::string::npos, first) << logged;
    ASSERT_NE(std::string::npos, second) << logged;
    ASSERT_NE(std::string::npos, third) << logged;
    EXPECT_EQ(std::string::npos, logged.substr(first + 1, second - first - 1).find("\n-->")) << logged;
    EXPECT_NE(std::string::npos, logged.substr(second, third - second).find("\n-->")) << logged;
    EXPECT_NE(std::string::npos, logged.substr(0, first).find("\n-->")) << logged;
}

// The writer's switches are process-wide: each case starts from none.
void resetProfile()
{
    zor::OutputProfile* profile = zor::DataPool::getSingleton()->getOutputProfile();
    profile->setForcePTIValueControlEnabled(false);
    profile->setAllowFullRangeOfColorsForPTOCA(false);
    profile->setAllowFullRangeOfColorsForGOCA(false);
}

TEST_F(AFPVisitorObjectsTest, StrictSwitchesReachTheWriterAndAForcedRefusalDropsThePage)
{
    // Text 30 inches down: outside what a presentation text position holds
    // at 240 units an inch.
    struct {
        const char* level;
        const char* flags;
        bool forced, ptoca, goca;
    } cases[] = {{"modcais2", "on,on,on,on", true, true, true},
                 {"modcais1", "on,off,on,off", false, true, false},
                 {"modcap", "on,on,on,on", false, false, false}};
    for (const auto& c : cases) {
        resetProfile();
        settings()->setAFPComplianceLevel(c.level);
        settings()->setAFPIS2Flags(c.flags);
        zorException* e = nullptr;
        vmrBytes bytes = writeWith([&](zorAFPVisitor& v) {
            e = vmrThrown([&] { v.writeTextObject(text("Far", 1440, 43200)); });
        });
        zor::OutputProfile* profile = zor::DataPool::getSingleton()->getOutputProfile();
        EXPECT_EQ(c.forced, profile->isForcePTIValueControlEnabled()) << c.level;
        EXPECT_EQ(c.ptoca, profile->isAllowFullRangeOfColorsForPTOCA()) << c.level;
        EXPECT_EQ(c.goca, profile->isAllowFullRangeOfColorsForGOCA()) << c.level;
        std::vector<unsigned> ids;
        for (const vmrBytes& f : fieldsOf(bytes))
            ids.push_back(idOf(f));
        bool pageWritten = std::count(ids.begin(), ids.end(), 0xD3A8AFu) == 1;
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0xD3A8A8u), 1) << c.level;
        bool thrown = e != nullptr;
        std::string message = vmrMessageOf(e);
        EXPECT_EQ(c.forced, thrown) << c.level << " " << message;
        // A refused page is dropped whole; the document is still finished.
        EXPECT_EQ(!c.forced, pageWritten) << c.level;
        if (c.forced)
            EXPECT_EQ(0u, message.rfind("E201: AFP library Error: ", 0)) << message;
    }
    resetProfile();
}

// The data of the fields of one id, in order.
std::vector<vmrBytes> dataOf(const vmrBytes& bytes, unsigned id)
{
    std::vector<vmrBytes> out;
    for (const vmrBytes& f : fieldsOf(bytes))
        if (idOf(f) == id)
            out.emplace_back(f.begin() + 9, f.end());
    return out;
}

std::string hexOf(const vmrBytes& bytes)
{
    std::string out;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

const unsigned BGR = 0xD3A8BB, GAD = 0xD3EEBB, IPS = 0xD3AF5F, BPS = 0xD3A85F;

TEST_F(AFPVisitorObjectsTest, AreasAndLinesBecomeGraphicsObjects)
{
    // A filled rectangle of one sub-path, its boundary drawn, then a line
    // outside any area.
    zorAreaObject area;
    area.setFillType(FILL_EVEN_ODD);
    area.setUnitsPerInch(72);
    area.setLineWidth(1.08f);
    zorBeginControlObject begin;
    begin.setFlags(CTRL_FIRST_SUBPATH | CTRL_BOUNDARY);
    zorEndControlObject end;
    end.setFlags(CTRL_LAST_SUBPATH);
    const _zorFloatPoint corners[] = {{72, 72}, {144, 72}, {144, 144}, {72, 144}, {72, 72}};
    std::vector<std::unique_ptr<zorLineObject>> sides;
    for (int i = 0; i < 4; i++) {
        sides.emplace_back(new zorLineObject());
        zorLineObject* side = sides.back().get();
        side->setGOCALine(true);
        side->setUnitsPerInch(72);
        side->setAbsolutePos(corners[i].x, corners[i].y);
        side->setLineTo(corners[i + 1]);
        side->setConsecutive(i > 0);
    }
    zorLineObject alone;
    alone.setGOCALine(true);
    alone.setUnitsPerInch(72);
    alone.setAbsolutePos(0, 0);
    alone.setLineTo(_zorFloatPoint{72, 36});
    alone.setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    alone.setForeColor(0x0000FF);
    vmrBytes bytes = writeWith([&](zorAFPVisitor& v) {
        v.beginAreaObject(&area);
        v.beginControlObject(&begin);
        for (auto& side : sides)
            v.writeLineObject(side.get());
        v.endControlObject(&end);
        v.endAreaObject(&area);
        EXPECT_EQ(nullptr, v.getCurrentGOCA());
        v.writeLineObject(&alone);
        EXPECT_EQ(nullptr, v.getCurrentGOCA());
    });
    EXPECT_EQ("", vmrWalkWithReader(bytes).error);
    std::vector<vmrBytes> objects = dataOf(bytes, BGR);
    ASSERT_EQ(2u, objects.size());
    EXPECT_EQ("G0001001", textOfEbcdic(vmrBytes(objects[0].begin(), objects[0].begin() + 8)));
    EXPECT_EQ("G0001002", textOfEbcdic(vmrBytes(objects[1].begin(), objects[1].begin() + 8)));
    std::vector<vmrBytes> data = dataOf(bytes, GAD);
    ASSERT_EQ(2u, data.size());
    std::string area1 = hexOf(data[0]);
    // Width 1.08 at 72 units an inch is 1.5 hundredths: the fractional
    // width (1, 128); then Begin Area with the boundary, one line from the
    // first corner (page units of 240 an inch, y downward as negative), three
    // lines on from the current position, End Area.
    EXPECT_NE(std::string::npos, area1.find("11020180")) << area1;
    size_t beginArea = area1.find("68C0");
    ASSERT_NE(std::string::npos, beginArea) << area1;
    EXPECT_NE(std::string::npos, area1.find("C10800F0FF1001E0FF10", beginArea)) << area1;
    EXPECT_NE(std::string::npos, area1.find("810401E0FE20810400F0FE20810400F0FF10", beginArea)) << area1;
    EXPECT_NE(std::string::npos, area1.find("6000", beginArea)) << area1;
    std::string line = hexOf(data[1]);
    EXPECT_NE(std::string::npos, line.find("C1080000000000F0FF88")) << line;
    EXPECT_EQ(std::string::npos, line.find("68C0")) << "no area around a lone line";
}

TEST_F(AFPVisitorObjectsTest, DashedLinesAndCurvesKeepTheirGraphicsState)
{
    // Line types: 1807 solid, 1808 invisible.
    struct {
        const char* name;
        std::vector<double> dashes;
        float length;
        bool solidLast;
        bool anyType;
    } cases[] = {
        {"ends on a gap: solid again after it", {30, 20}, 40, true, true},
        {"a pattern of no length is drawn solid", {0, 0}, 70, false, false},
    };
    for (const auto& c : cases) {
        zorLineObject line;
        line.setGOCALine(true);
        line.setUnitsPerInch(240);
        line.setAbsolutePos(0, 0);
        line.setLineTo(_zorFloatPoint{c.length, 0});
        line.setDashArray(c.dashes.data(), static_cast<int>(c.dashes.size()));
        vmrBytes bytes = writeWith([&](zorAFPVisitor& v) { v.writeLineObject(&line); });
        std::vector<vmrBytes> data = dataOf(bytes, GAD);
        ASSERT_EQ(1u, data.size()) << c.name;
        std::string hex = hexOf(data[0]);
        EXPECT_EQ(c.anyType, hex.find("1808") != std::string::npos) << c.name << " " << hex;
        if (c.solidLast)
            EXPECT_EQ(hex.size() - 4, hex.rfind("1807")) << hex;
        else
            EXPECT_NE(std::string::npos, hex.find("C1080000000000460000")) << hex;
    }
    // A sampling factor below two still samples both ends of a curve.
    settings()->setCurveSamplingFactor(1);
    zorCurveObject curve;
    curve.setUnitsPerInch(240);
    for (const _zorFloatPoint p : {_zorFloatPoint{0, 0}, {10, 10}, {20, 10}, {30, 0}})
        curve.addPoint(p);
    std::vector<vmrBytes> data = dataOf(writeWith([&](zorAFPVisitor& v) { v.writeCurveObject(&curve); }), GAD);
    ASSERT_EQ(1u, data.size());
    // Set Current Position at the start, one line to the end.
    EXPECT_NE(std::string::npos, hexOf(data[0]).find("210400000000")) << hexOf(data[0]);
    EXPECT_NE(std::string::npos, hexOf(data[0]).find("8104001E0000")) << hexOf(data[0]);
}

TEST_F(AFPVisitorObjectsTest, PassedThroughFieldsStayWithinTheBytesRead)
{
    // Two fields read: a NOP of 9 bytes, and one whose length claims more
    // than was held.
    auto* records = new zorLinkedList<char>(true);
    const vmrBytes fields[] = {vmrHex("0009D3EEEE000000C1"), vmrHex("00C8D3EEEE000000C2")};
    for (const vmrBytes& f : fields) {
        char* held = new char[f.size()];
        std::memcpy(held, f.data(), f.size());
        records->add(held);
    }
    zorAFPObject object(records, 18);
    vmrBytes bytes = writeWith([&](zorAFPVisitor& v) { v.writeAFPObject(&object); });
    EXPECT_EQ("", vmrWalkWithReader(bytes).error);
    std::vector<vmrBytes> nops;
    for (const vmrBytes& d : dataOf(bytes, 0xD3EEEE))
        if (d.size() == 1)
            nops.push_back(d);
    ASSERT_EQ(1u, nops.size());
    EXPECT_EQ(0xC1, nops[0][0]);
}

TEST_F(AFPVisitorObjectsTest, AResourceThatCannotBeCopiedAtTheEndFailsTheRun)
{
    // The font's files are copied into the resource file only when the
    // output is finished: a character set removed in between leaves a
    // resource file without the font its print file names, which must end
    // in E201 rather than pass for a finished output.
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    zorAFPVisitor visitor;
    zorDocument doc("DOC1", 1);
    doc.setOutputFilename("gone.afp");
    ASSERT_EQ(0, visitor.initializeDoc(&doc));
    std::unique_ptr<zorPtocaPage> page(new zorPtocaPage());
    page->setName("P1");
    page->setSize(PAGE_WIDTH, PAGE_HEIGHT);
    page->setResolution(240);
    visitor.initializePage(page.get());
    visitor.writeTextObject(text("Hello", 1440, 1440));
    visitor.finalizePage();
    visitor.finalizeDoc();
    ASSERT_EQ(0, std::remove(path("C0H20000.res").c_str()));
    zorException* e = vmrThrown([&] { visitor.cleanup(); });
    ASSERT_NE(nullptr, e) << "a print file without its font passed for finished";
    EXPECT_EQ(201, e->getErrorCode());
    std::string message = vmrMessageOf(e);
    EXPECT_EQ(0u, message.rfind("E201: AFP library Error: ", 0)) << message;
    EXPECT_NE(std::string::npos, message.find("C0H20000.res")) << message;
    // The visitor is idle again: a second cleanup has nothing to finish.
    EXPECT_EQ(nullptr, vmrThrown([&] { visitor.cleanup(); }));
}

TEST_F(AFPVisitorObjectsTest, AnImageSegmentLeftInTheOutputFolderIsCopiedByItsDigest)
{
    zorImageObject image;
    image.setImageType(zorImageObject::IMG_IOCA);
    unsigned char data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    image.setImageBuffer(data, sizeof data);
    image.generateMD5Id();
    ASSERT_NE(nullptr, image.getMD5Id());
    // An earlier run's segment of the same data, named by its digest.
    vmrBytes segment = vmrJoin({vmrField(0xA85F), vmrField(0xA95F)});
    vmrWriteFile(path(std::string("S1AB12CD.") + image.getMD5Id()), segment);
    vmrWriteFile(path("S1OTHER.0123"), segment);
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    {
        zorAFPVisitor visitor;
        zorDocument doc("DOC1", 1);
        doc.setOutputFilename("img.afp");
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        EXPECT_EQ(nullptr, visitor.getResourceFilename(nullptr));
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(0, visitor.chkAndAddPageSegmentToResourceGroup(&image));
            EXPECT_STREQ("S1AB12CD", image.getUniqueImgName());
            EXPECT_STREQ("AB12CD", image.getUniqueId());
        }
        EXPECT_EQ(nullptr, visitor.getResourceFilename("4567"));
        EXPECT_NE(nullptr, visitor.getResourceFilename("0123"));
        visitor.cleanup();
    }
    vmrBytes group = readBytes(path("img.rgp"));
    EXPECT_EQ(1u, dataOf(group, BPS).size());
    EXPECT_EQ("", vmrWalkWithReader(group).error);
}

// Pictures placed as page segments are merged by their content key: the
// same pels under two palettes of one size (two GIFs of one drawing in two
// colours) are two segments, the same pels under the same palette one.
TEST_F(AFPVisitorObjectsTest, ThePaletteTellsPageSegmentsOfTheSamePelsApart)
{
    // A 16 x 16 bitmap of 8-bit pels (header, 256 grey entries, rows).
    std::vector<unsigned char> bitmap(40 + 256 * 4 + 16 * 16, 0);
    tagBITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = 16;
    h.biHeight = 16;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biSizeImage = 16 * 16;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 11811;
    h.biClrUsed = 256;
    std::memcpy(bitmap.data(), &h, 40);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            bitmap[40 + i * 4 + c] = static_cast<unsigned char>(i);
    for (size_t i = 40 + 1024; i < bitmap.size(); ++i)
        bitmap[i] = static_cast<unsigned char>(i % 2);
    const unsigned char blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    const unsigned char redBlue[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    auto pictureWith = [&](const unsigned char* table) {
        std::unique_ptr<zorImageObject> image(new zorImageObject());
        image->setImageType(zorImageObject::IMG_DIB);
        image->setImageBuffer(bitmap.data(), bitmap.size());
        image->setColorTable(table, 2);
        _zorImgInfo info;
        info.Width = 16;
        info.Height = 16;
        info.BitsPerPixel = 8;
        image->setIPImgInfo(&info);
        image->setUnitsPerInch(240);
        image->setAbsolutePos(10, 10);
        image->setSize(160, 160);
        return image;
    };
    std::unique_ptr<zorImageObject> first = pictureWith(blackWhite), same = pictureWith(blackWhite),
                                    other = pictureWith(redBlue);
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    zorAFPVisitor visitor;
    zorDocument doc("DOC1", 1);
    doc.setOutputFilename("palettes.afp");
    ASSERT_EQ(0, visitor.initializeDoc(&doc));
    std::vector<std::string> names;
    for (zorImageObject* image : {first.get(), same.get(), other.get()}) {
        visitor.chkAndAddPageSegmentToResourceGroup(image);
        ASSERT_NE(nullptr, image->getUniqueImgName());
        names.push_back(image->getUniqueImgName());
    }
    EXPECT_EQ(names[0], names[1]);
    EXPECT_NE(names[0], names[2]);
    visitor.cleanup();
}

TEST_F(AFPVisitorObjectsTest, APageSegmentOnTwoPagesTravelsOnce)
{
    vmrWriteFile(path("S1LOGO.psg"), vmrJoin({vmrField(0xA85F), vmrField(0xA95F)}));
    zorResPSEG segment("S1LOGO");
    segment.setFound(true);
    segment.setPhysicalName(path("S1LOGO.psg").c_str());
    zorIncludedRes include(_zorFloatPoint{1000, 500}, &segment, "S1LOGO", zorRes::RES_PAGESEGMENT);
    include.setIncludeRes(&segment);
    include.setResolution(1440);
    settings()->setMemoryOutputStream(false);
    settings()->setOutputFilePath((std::string(dir) + "/").c_str());
    {
        zorAFPVisitor visitor;
        zorDocument doc("DOC1", 1);
        doc.setOutputFilename("seg.afp");
        ASSERT_EQ(0, visitor.initializeDoc(&doc));
        for (int i = 0; i < 2; i++) {
            std::unique_ptr<zorPtocaPage> page(new zorPtocaPage());
            page->setName("P1");
            page->setSize(PAGE_WIDTH, PAGE_HEIGHT);
            page->setResolution(240);
            visitor.initializePage(page.get());
            EXPECT_EQ(1, visitor.writeObjectReference(&include, false));
            EXPECT_EQ(0, visitor.writeIndirectObjectReference(&include));
            visitor.finalizePage();
        }
        visitor.cleanup();
    }
    std::vector<vmrBytes> includes = dataOf(readBytes(path("seg.afp")), IPS);
    ASSERT_EQ(2u, includes.size());
    for (const vmrBytes& i : includes) {
        EXPECT_EQ("S1LOGO", textOfEbcdic(vmrBytes(i.begin(), i.begin() + 6)));
        // (1000, 500) at 1,440 units an inch on a page of 240.
        EXPECT_EQ("0000A6000053", hexOf(vmrBytes(i.begin() + 8, i.begin() + 14)));
    }
    EXPECT_EQ(1u, dataOf(readBytes(path("seg.rgp")), BPS).size());
}

} // namespace

// A line or a picture whose place does not fit AFP's 16-bit fields ends the
// run with E201 before its object is made, or with its object released: the
// run's memory holds nothing of it afterwards (the leak check of the test
// build fails the program otherwise).
TEST_F(AFPVisitorObjectsTest, AValueOutOfRangeLeavesNoObjectBehind)
{
    zorLineObject line;
    line.setGOCALine(true);
    line.setUnitsPerInch(240);
    line.setAbsolutePos(0, 0);
    line.setLineTo(_zorFloatPoint{3.0e9f, 0});
    zorException* e = nullptr;
    writeWith([&](zorAFPVisitor& v) { e = vmrThrown([&] { v.writeLineObject(&line); }); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(201, vmrCodeOf(e));

    // A 16 x 16 colour picture, a bitmap behind its 40-byte header.
    zorImageObject image;
    image.setImageType(zorImageObject::IMG_DIB);
    image.setInline(true);
    std::vector<unsigned char> bitmap(40 + 16 * 48, 0x80);
    std::fill(bitmap.begin(), bitmap.begin() + 40, 0);
    const unsigned char header[] = {40, 0, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 1, 0, 24, 0};
    std::copy(std::begin(header), std::end(header), bitmap.begin());
    image.setImageBuffer(bitmap.data(), bitmap.size());
    _zorImgInfo info;
    info.Width = 16;
    info.Height = 16;
    info.BitsPerPixel = 24;
    image.setIPImgInfo(&info);
    image.setUnitsPerInch(240);
    image.setAbsolutePos(10, 10);
    // The place fits; the area, 300,000 units wide, does not.
    image.setSize(300000, 240);
    e = nullptr;
    writeWith([&](zorAFPVisitor& v) { e = vmrThrown([&] { v.writeImageObject(&image); }); });
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(201, vmrCodeOf(e));
}
