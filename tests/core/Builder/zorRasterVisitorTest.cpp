#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vmrApiTest.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorImgRecords.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorPtocaPage.h"
#include "zorRasterImplementor.h"
#include "zorRasterVisitor.h"

using ::testing::HasSubstr;

namespace {

// What a program prints for a command.
std::string outputOf(const std::string& command)
{
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            text.append(buffer, n);
        pclose(p);
    }
    return text;
}

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class RasterOutputTest : public vmrApiTest {
protected:
    // Converts one sample into the folder; the names of the outputs.
    int convert(const char* sampleName, const std::string& ini)
    {
        writeIni(ini);
        std::string input = sample(sampleName);
        vmrFilenameList files = {&input[0], nullptr};
        return velmora_File(attributes(), &files);
    }
};

class RasterBackEndTest : public vmrTempDirTest {
protected:
    zorIni* ini() { return zorGlobalDSPool::getSingleton()->getIni(); }
};

} // namespace

// The page image and its bitmap: size by page units and resolutions, kind
// by the colour settings.
TEST_F(RasterBackEndTest, PageBitmapSizeAndKind)
{
    struct Case {
        long width, height, pageRes, outRes;
        bool colourSetting;
        int depth;
        bool colourFlag;
        const char* outputSize;
        int pixelsWide, pixelsHigh, bits;
    } cases[] = {
        {12240, 15840, 1440, 300, false, 1, false, nullptr, 2550, 3300, 8},
        {2040, 2640, 240, 150, true, 24, false, nullptr, 1275, 1650, 24},
        {2040, 2640, 240, 150, true, 8, false, nullptr, 1275, 1650, 8},
        {2040, 2640, 240, 150, false, 1, true, nullptr, 1275, 1650, 24},
        {2040, 2640, 240, 150, false, 1, false, "0,1000", 1275, 1650, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsWide * 100 + c.bits);
        ini()->setColor(c.colourSetting);
        if (c.outputSize != nullptr) // the last case: the setting stays
            ini()->setOutputSize(c.outputSize);
        zorRasterVisitor visitor;
        zorRasterImplementor* gd = visitor.getBackEnd();
        gd->initializePage(c.width, c.height, c.pageRes, c.outRes, zorGraphicObject::COLOR_SPACE_NONE, 0, c.depth,
                           c.colourFlag, 0, 1);
        gd->finalizePage();
        _zorImgDIB* dib = gd->getPageDIB();
        ASSERT_NE(nullptr, dib);
        EXPECT_EQ(c.pixelsWide, dib->Header->biWidth);
        EXPECT_EQ(c.pixelsHigh, dib->Header->biHeight);
        EXPECT_EQ(c.bits, dib->Header->biBitCount);
        if (c.bits == 8) {
            EXPECT_EQ(256u, dib->Header->biClrUsed);
            EXPECT_EQ(255, dib->ColorTable[0].Red) << "entry 0 is white";
            EXPECT_EQ(255, dib->ColorTable[0].Blue);
        } else {
            EXPECT_EQ(255, dib->Bits[0]) << "a white page";
        }
        gd->deletePageObjects();
        EXPECT_EQ(nullptr, gd->getPageDIB());
        EXPECT_EQ(-1, gd->getPageRotation());
    }
}

TEST_F(RasterBackEndTest, BackgroundsTrimAndSaving)
{
    zorRasterVisitor visitor;
    zorRasterImplementor* gd = visitor.getBackEnd();
    // Red (red in the lowest byte) fills a palette page; a CMYK value of
    // no ink is white.
    struct Case {
        zorGraphicObject::zorColorSpace space;
        unsigned long value;
        unsigned char red, green, blue;
    } cases[] = {
        {zorGraphicObject::COLOR_SPACE_RGB, 0x0000FF, 255, 0, 0},
        {zorGraphicObject::COLOR_SPACE_RGB, 0xFF0000, 0, 0, 255},
        {zorGraphicObject::COLOR_SPACE_CMYK, 0, 255, 255, 255},
    };
    for (const Case& c : cases) {
        gd->initializePage(240, 240, 240, 10, c.space, c.value, 1, false, 0, 1);
        gd->finalizePage();
        _zorImgDIB* dib = gd->getPageDIB();
        const _zorRGBQuad& pixel = dib->ColorTable[dib->Bits[0]];
        EXPECT_EQ(c.red, pixel.Red);
        EXPECT_EQ(c.green, pixel.Green);
        EXPECT_EQ(c.blue, pixel.Blue);
        gd->deletePageObjects();
    }

    gd->initializePage(240, 240, 240, 10, zorGraphicObject::COLOR_SPACE_NONE, 0, 1, false, 0, 1);
    EXPECT_NE(0, gd->trimImage(4, 6, 20, 20));
    gd->resize(12, 3);
    gd->finalizePage();
    EXPECT_EQ(12, gd->getPageDIB()->Header->biWidth);
    EXPECT_EQ(3, gd->getPageDIB()->Header->biHeight);
    gd->deletePageObjects();

    unsigned char* buffer = nullptr;
    unsigned long length = 7;
    EXPECT_EQ(-1, gd->saveAsBuf(128, &buffer, &length));
    EXPECT_EQ(0, gd->saveAsBuf(4, &buffer, &length));
    EXPECT_EQ(nullptr, buffer);
    EXPECT_EQ(7ul, length);
    gd->setOutputFilename(path("none/x.jpg").c_str());
    zorException* e = vmrThrown([&] { gd->saveAsFile(16); });
    ASSERT_NE(nullptr, e);
    EXPECT_THAT(vmrMessageOf(e), HasSubstr("E098: Unable to open file (" + path("none/x.jpg") + "). Reason: "));
}

// In a non-coded composite the visitor keeps the page and hands it over once
// as an image named after the page.
TEST_F(RasterBackEndTest, PageImageForTheComposite)
{
    ini()->setPageResolution(100);
    zorRasterVisitor visitor;
    visitor.setOperationMode(zorVisitor::OPMODE_RASTER);
    zorDocument document("doc", 0);
    ASSERT_EQ(1, visitor.initializeDoc(&document));
    visitor.setCurrentPageNo(6);
    zorPtocaPage page;
    page.setWidth(2480);
    page.setHeight(3508);
    page.setResolution(240);
    visitor.initializePage(&page);
    visitor.finalizePage();
    ASSERT_NE(nullptr, visitor.getKeptPageDIB());
    std::unique_ptr<zorLinkedList<zorGraphicObject>> list(visitor.processAndFetchPageAsImage(&page, true));
    ASSERT_NE(nullptr, list);
    auto* image = static_cast<zorImageObject*>(list->getFirst()->getInfo());
    EXPECT_STREQ("R0000007", image->getImgName());
    EXPECT_EQ(5, image->getImageType());
    EXPECT_EQ(1033, image->getSize().cx);
    EXPECT_EQ(1462, image->getSize().cy);
    EXPECT_EQ(1000, image->getXResol());
    EXPECT_EQ(nullptr, visitor.getKeptPageDIB());
    EXPECT_EQ(nullptr, visitor.processAndFetchPageAsImage(&page, true)) << "handed over once";
    visitor.finalizeDoc();
    visitor.cleanup();
}

TEST_F(RasterOutputTest, TiffG4PagesAtTheResolution)
{
    ASSERT_EQ(0, convert("fop-twopages.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=300\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages");
    ASSERT_EQ(1u, outputs.size());
    std::string info = outputOf("tiffinfo " + path(outputs[0]) + " 2>&1");
    EXPECT_EQ(2, countOf(info, "TIFF Directory")) << info;
    EXPECT_EQ(2, countOf(info, "Image Width: 2480 Image Length: 3507")) << info;
    EXPECT_EQ(2, countOf(info, "Bits/Sample: 1")) << info;
    EXPECT_EQ(2, countOf(info, "CCITT Group 4")) << info;
    EXPECT_EQ(2, countOf(info, "Resolution: 300, 300 pixels/inch")) << info;
}

TEST_F(RasterOutputTest, PageOutputWritesAFilePerPage)
{
    ASSERT_EQ(0, convert("fop-twopages.afp",
                         "OutputFormat=TIFF\nFormatType=G4\nResolution=100\nPageOutput=on\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages");
    ASSERT_EQ(2u, outputs.size());
    for (const std::string& name : outputs) {
        std::string info = outputOf("tiffinfo " + path(name) + " 2>&1");
        EXPECT_EQ(1, countOf(info, "TIFF Directory")) << info;
    }
}

TEST_F(RasterOutputTest, OutputSizeFollowsTheOrientation)
{
    ASSERT_EQ(0, convert("fop-landscape.afp",
                         "OutputFormat=TIFF\nFormatType=LZW\nResolution=100\nOutputSize=1700,2200\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-landscape");
    ASSERT_EQ(1u, outputs.size());
    std::string info = outputOf("tiffinfo " + path(outputs[0]) + " 2>&1");
    EXPECT_THAT(info, HasSubstr("Image Width: 2200 Image Length: 1700"));
}

// Every format gives the same picture.
TEST_F(RasterOutputTest, FormatsAgree)
{
    struct Case {
        const char* ini;
        const char* decoder;
    } cases[] = {
        {"OutputFormat=PNG\n", "pngtopnm"},
        {"OutputFormat=GIF\n", "giftopnm"},
        {"OutputFormat=PCX\n", "pcxtoppm"},
        {"OutputFormat=TIFF\nFormatType=LZW\n", "tifftopnm"},
    };
    std::string reference;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decoder);
        for (const std::string& name : filesStartingWith("fop-twopages"))
            unlink(path(name).c_str());
        ASSERT_EQ(0, convert("fop-twopages.afp", std::string(c.ini) + "Resolution=50\nPageOutput=on\n"));
        std::vector<std::string> outputs = filesStartingWith("fop-twopages");
        ASSERT_EQ(2u, outputs.size());
        std::sort(outputs.begin(), outputs.end());
        std::string picture =
            outputOf(std::string(c.decoder) + " " + path(outputs[0]) + " 2>/dev/null | pnmtopnm -plain 2>/dev/null");
        if (std::string(c.decoder) == "pngtopnm") {
            EXPECT_THAT(outputOf("pngcheck " + path(outputs[0]) + " 2>&1"), HasSubstr("OK"));
        }
        // One grey or colour picture, compared as pixel values.
        std::string grey = outputOf(std::string(c.decoder) + " " + path(outputs[0]) +
                                    " 2>/dev/null | ppmtopgm 2>/dev/null | pnmtoplainpnm 2>/dev/null");
        ASSERT_FALSE(grey.empty());
        if (reference.empty())
            reference = grey;
        else
            EXPECT_TRUE(grey == reference);
    }
}

TEST_F(RasterOutputTest, JpegDecodesAtTheSameSize)
{
    ASSERT_EQ(0, convert("fop-twopages.afp", "OutputFormat=JPEG\nResolution=50\nPageOutput=on\n"));
    std::vector<std::string> outputs = filesStartingWith("fop-twopages");
    ASSERT_EQ(2u, outputs.size());
    std::string header = outputOf("djpeg -pnm " + path(outputs[0]) + " 2>&1 | head -c 20");
    EXPECT_THAT(header, HasSubstr("413 585"));
}

// An output that does not open, and a run that breaks off after its first
// page, leave no file behind.
TEST_F(RasterOutputTest, FailuresLeaveNoFile)
{
    velmora_setErrorHandler(recordError);
    ASSERT_EQ(0, mkdir(path("fop-twopages.tif").c_str(), 0700));
    EXPECT_NE(0, convert("fop-twopages.afp", "OutputFormat=TIFF\nFormatType=G4\nResolution=50\n"));
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ("E098: Unable to open file (" + path("fop-twopages.tif") + "). Reason: Is a directory",
              calls()[0].message);
    rmdir(path("fop-twopages.tif").c_str());

    std::string afp = vmrReadFile(sample("fop-twopages.afp"));
    {
        std::ofstream cut(path("cut.afp"), std::ios::binary);
        // Cut inside the second page.
        cut << afp.substr(0, afp.size() - 40);
    }
    calls().clear();
    writeIni("OutputFormat=TIFF\nFormatType=G4\nResolution=50\n");
    std::string input = path("cut.afp");
    vmrFilenameList files = {&input[0], nullptr};
    EXPECT_NE(0, velmora_File(attributes(), &files));
    EXPECT_TRUE(filesStartingWith("cut.tif").empty());
}
