// vmr::Image as a script sees it: a PNG made here and put on a page is read
// in the script's units, moved, turned, counted, removed and saved in the
// formats scripts ask for, each file checked by a tool that is not ours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vmrPicture.h"
#include "vmrScriptProbe.h"
#include "vmrTestSupport.h"
#include "zorGlobalDSPool.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zpdfTestSupport.h"

namespace {

using P = zorInterpreterParameter;

class vmrsfImageTest : public vmrScriptProbe
{
protected:
    void SetUp() override
    {
        vmrScriptProbe::SetUp();
        ASSERT_EQ("1", probe(VMRSF_PHASE_NONE, "vmr::Image->bootstrap; 1"));
        zorGlobalDSPool::getSingleton()->getIni()->setOutputFilePath(dir);
    }
    // A 4 x 2 PNG of three colours, made by netpbm, as a page image of 240
    // units per inch, 300 x 120 units large.
    zorImageObject* pngImage()
    {
        std::string ppm = "P6\n4 2\n255\n";
        const unsigned char pels[8][3] = {{255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 255, 0},
                                          {0, 0, 255}, {0, 0, 255}, {255, 0, 0}, {0, 0, 255}};
        for (const auto& p : pels)
            ppm.append(reinterpret_cast<const char*>(p), 3);
        vmrWriteFile(path("in.ppm"), std::vector<unsigned char>(ppm.begin(), ppm.end()));
        zpdfRun("pnmtopng " + path("in.ppm") + " > " + path("in.png"));
        std::string png = vmrReadFile(path("in.png"));
        EXPECT_EQ(0, png.compare(1, 3, "PNG"));
        auto* image = new zorImageObject();
        image->setImageType(zorImageObject::IMG_PNG);
        image->setImageBuffer(reinterpret_cast<const unsigned char*>(png.data()), png.size());
        image->setImgName("LOGO");
        image->setUnitsPerInch(240);
        image->setIAxisRot(0);
        image->setSize(300, 120);
        return image;
    }
    std::string on(zorImageObject* image, const std::string& code, int phase = VMRSF_PHASE_INITIALIZE_PAGE)
    {
        return probe(phase, code, P::PARAM_IMAGE, image);
    }
};

TEST_F(vmrsfImageTest, ReadsMovesTurnsCountsAndRemoves)
{
    zorPtocaPage page;
    zorImageObject* image = pngImage();
    page.addObject(image);
    EXPECT_EQ("LOGO|10|360|32", probe(VMRSF_PHASE_INITIALIZE_PAGE,
                                      "my $i = $c->getFirstImage; join '|', $i->getName, $i->getFormat, "
                                      "$i->getAngle, $i->getMappingOption",
                                      P::PARAM_PAGE, &page));
    vmrsf_setUnitBase(VMRSF_UNIT_MM);
    EXPECT_EQ("25.4", on(image, "$c->setXPos(25.4); sprintf '%.1f', $c->getXPos"));
    EXPECT_EQ(240.0f, image->getAbsoluteXPos());
    EXPECT_EQ("90", on(image, "$c->setAngle(90); $c->getAngle"));
    EXPECT_EQ(270, image->getIAxisRot());
    EXPECT_EQ(0, image->getBAxisRot());
    vmrsf_setUnitBase(VMRSF_UNIT_INCH);
    EXPECT_EQ("1|0", on(image, "join '|', $c->getPresentationWidth, $c->getPresentationHeight"));
    EXPECT_EQ("-3|-3|1|3|2", on(image, "join '|', $c->getUniqueColorsCount(0), $c->getUniqueColorsCount(-2), "
                                       "$c->getUniqueColorsCount(1), $c->getUniqueColorsCount, "
                                       "$c->getUniqueColorsCount(2)"));
    // Removed: the walk passes over it, the reference still answers.
    EXPECT_EQ("none|LOGO", probe(VMRSF_PHASE_INITIALIZE_PAGE,
                                 "my $i = $c->getFirstImage; $i->remove; "
                                 "(defined $c->getFirstImage ? 'some' : 'none') . '|' . $i->getName",
                                 P::PARAM_PAGE, &page));
    EXPECT_TRUE(image->isRemoved());
    EXPECT_EQ("die:Error! \"Image->remove\" call is invalid in finalizeDoc",
              on(image, "$c->remove", VMRSF_PHASE_FINALIZE_DOC));
}

TEST_F(vmrsfImageTest, ImagesWithoutInputInformationAnswerMinusOne)
{
    zorImageObject im;
    im.setUnitsPerInch(300);
    im.setIAxisRot(90);
    im.showToScripts();
    EXPECT_EQ("-1|-1|-1|-1|-1|300|300|300|270|255|undef|undef|-4|-2",
              on(&im, "join '|', $c->getCompression, $c->getBitsPerPixel, $c->getSamplesPerPixel, $c->getWidth, "
                      "$c->getHeight, $c->getResolution, $c->getXResolution, $c->getYResolution, $c->getAngle, "
                      "$c->getFunctionSetId, map({ defined $_ ? $_ : 'undef' } $c->getData, $c->getMD5Id), "
                      "$c->getUniqueColorsCount, $c->saveAs('x.png', 'png')"));

    // An IOCA image the library cannot read: the failure reaches the script
    // as a die it can catch, not as an exception through the interpreter.
    zorImageObject bad;
    bad.setImageType(zorImageObject::IMG_IOCA);
    const unsigned char junk[] = {0x70, 0x04, 0x00, 0x01, 0x02, 0x03};
    bad.setImageBuffer(junk, sizeof junk);
    bad.showToScripts();
    std::string got = on(&bad, "my $w = eval { $c->getWidth }; ($@ ne '' ? 'died' : 'lived') . '|' . "
                               "$c->saveAs('bad.png', 'png')");
    EXPECT_EQ("died|-3", got);
}

TEST_F(vmrsfImageTest, SavesInTheFormatsAsked)
{
    zorImageObject* image = pngImage();
    zorPtocaPage page;
    page.addObject(image);
    image->showToScripts();
    const std::string lzw = path("abs.tif");
    EXPECT_EQ("0|0|0|0|0|0|TIF:LZW", on(image, "my $f = 'TIF:LZW'; join '|', $c->saveAs('rel.png', 'PNG'), "
                                               "$c->saveAs('" + lzw + "', $f), $c->saveAs('g3.out', ':g3'), "
                                               "$c->saveAs('q.jpg', 'jpg', {Quality => 80, Other => 1}), "
                                               "$c->saveAs('u.out', 'png:x', 5), $c->saveAs('big.bmp', 'bmp', "
                                               "{Width => 8, Height => 4}), $f"));
    int status = 0;
    EXPECT_NE(std::string::npos, zpdfRun("pngcheck " + path("rel.png"), &status).find("OK"));
    EXPECT_EQ(0, status);
    EXPECT_NE(std::string::npos, zpdfRun("tiffinfo " + lzw).find("Compression Scheme: LZW"));
    EXPECT_NE(std::string::npos, zpdfRun("file " + path("g3.out")).find("PNG image data, 4 x 2"));
    EXPECT_NE(std::string::npos, zpdfRun("file " + path("u.out")).find("PNG image data"));
    // Without the option Color the library writes grey.
    EXPECT_NE(std::string::npos, zpdfRun("djpeg -pnm " + path("q.jpg") + " | head -c 6").find("P5\n4 2"));
    EXPECT_NE(std::string::npos, zpdfRun("file " + path("big.bmp")).find("8 x 4"));
    // With Color on, the pels come back as they went in.
    zorGlobalDSPool::getSingleton()->getIni()->setColor(true);
    EXPECT_EQ("0", on(image, "$c->saveAs('colour.png', 'png')"));
    vmrPicture back = vmrReadNetpbm(zpdfRun("pngtopam " + path("colour.png")));
    std::string ppm = vmrReadFile(path("in.ppm"));
    EXPECT_EQ(4u, back.width);
    EXPECT_EQ(std::vector<unsigned char>(ppm.end() - 24, ppm.end()), back.rgb);
    // An unwritable target fails through the result, not the script.
    EXPECT_EQ("-3", on(image, "$c->saveAs('/proc/none/x.png', 'png')"));
}

TEST_F(vmrsfImageTest, ColouredGocaImagesAreSavedInTheirColour)
{
    // 8 x 2 pels, the left half of the top row set: a red image (OCA
    // colour 2) and a blue one given as RGB, which the model keeps with red
    // in the low byte. Each format is read back by a reader that is not ours.
    zorGlobalDSPool::getSingleton()->getIni()->setColor(true);
    const unsigned char pels[] = {0xF0, 0x00};
    struct Case {
        zorGraphicObject::zorColorSpace space;
        long color;
        unsigned char rgb[3];
    } const colours[] = {
        {zorGraphicObject::COLOR_SPACE_SOCA, 0x0002, {255, 0, 0}},
        {zorGraphicObject::COLOR_SPACE_RGB, 0xFF0000, {0, 0, 255}},
    };
    const struct {
        const char* format;
        const char* reader;
    } formats[] = {{"png", "pngtopam"}, {"bmp", "bmptopnm"}, {"tif:uncompressed", "tifftopnm"}};
    for (const Case& c : colours) {
        zorImageObject goca;
        goca.setImageType(zorImageObject::IMG_GOCA);
        goca.setImageBuffer(pels, sizeof pels);
        goca.setXSize(8);
        goca.setYSize(2);
        goca.setUnitsPerInch(240);
        goca.setFGColorSpace(c.space);
        goca.setForeColor(c.color);
        goca.showToScripts();
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(f.format) + " " + std::to_string(c.color));
            EXPECT_EQ("0", on(&goca, std::string("$c->saveAs('goca.out', '") + f.format + "')"));
            ASSERT_EQ(0, std::system((std::string(f.reader) + " " + path("goca.out") + " > " + path("goca.pnm") + " 2>/dev/null").c_str()));
            vmrPicture back = vmrReadNetpbm(vmrReadFile(path("goca.pnm")));
            ASSERT_EQ(8u, back.width);
            ASSERT_EQ(2u, back.height);
            for (size_t i = 0; i < 16; ++i) {
                const bool set = i < 4;
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(set ? c.rgb[k] : 255, back.rgb[i * 3 + k]) << "pel " << i;
            }
        }
    }
}

} // namespace
