// The script packages in whole runs: what a script adds to its documents
// reaches the PDF written from AFP input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "vmrApiTest.h"
#include "vmrPicture.h"
#include "vmrType3Pdf.h"
#include "zpdfTestSupport.h"

namespace
{

class vmrsfRunTest : public vmrApiTest
{
protected:
    // Runs the sample with an input-side script whose initializeDoc and
    // finalizePage subs are the bodies given ($p the page), and returns the
    // PDF written.
    std::string runWith(const std::string& initializeDoc, const std::string& finalizePage = "",
                        const std::string& sampleName = "fop-twopages.afp", const std::string& settings = "")
    {
        std::ofstream(path("doc.pm"), std::ios::binary)
            << "sub initialize { vmr::Document->bootstrap; vmr::UserData->bootstrap; vmr::Bookmark->bootstrap; "
               "vmr::Page->bootstrap; vmr::Text->bootstrap; vmr::ContentBlock->bootstrap; vmr::Container->bootstrap; "
               "vmr::Image->bootstrap; vmr::Font->bootstrap; 0 }\n"
               "sub initializeDoc { my $d = shift; "
            << initializeDoc
            << "; 0 }\n"
               "sub initializePage { $main::page = shift; 0 } sub velmora { 0 }\n"
               "sub finalizePage { my $p = $main::page; "
            << finalizePage
            << "; 0 } sub finalizeDoc { 0 } "
               "sub finalize { 0 }\n";
        writeIni("OutputFormat=PDF\nFileCreationMode=DOC_COLD\nAutoSplit=off\nScriptProcedure=doc.pm\n" + settings);
        std::string input = sample(sampleName.c_str());
        vmrFilenameList files = {&input[0], nullptr};
        velmora_setErrorHandler(recordError);
        EXPECT_EQ(0, velmora_File(attributes(), &files)) << (calls().empty() ? "" : calls()[0].message);
        for (const std::string& name : filesStartingWith(sampleName.substr(0, sampleName.size() - 4)))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
                return path(name);
        ADD_FAILURE() << "no PDF written";
        return path("none.pdf");
    }
    // Runs the two-page sample with the script given and returns the PDFs
    // written, in name order.
    std::vector<std::string> pdfsOf(const std::string& script)
    {
        std::ofstream(path("pages.pm"), std::ios::binary)
            << "my $p;\nsub initialize { vmr::Document->bootstrap; vmr::Page->bootstrap; vmr::Line->bootstrap;\n"
            << script << "\nsub finalizePage { 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n";
        writeIni("OutputFormat=PDF\nFileCreationMode=DOC_COLD\nAutoSplit=off\nScriptProcedure=pages.pm\n");
        std::string input = sample("fop-twopages.afp");
        vmrFilenameList files = {&input[0], nullptr};
        velmora_setErrorHandler(recordError);
        EXPECT_EQ(0, velmora_File(attributes(), &files))
            << (calls().empty() ? "" : calls()[0].message);
        std::vector<std::string> pdfs;
        for (const std::string& name : filesStartingWith("fop-twopages"))
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
                pdfs.push_back(path(name));
        std::sort(pdfs.begin(), pdfs.end());
        return pdfs;
    }
};

// A script that keeps what the run shows it in its variables and writes
// them, joined by "|", to the file trace in finalize.
const char* const stateScript =
    "my ($cfg, $k, @seen);\n"
    "sub initialize { ($cfg, $k) = @_; vmr::Config->bootstrap; vmr::Kernel->bootstrap;\n"
    "  push @seen, $k->getSpoolFilename; $cfg->setAttribute('OutputFilePath', 'sub'); 0 }\n"
    "sub initializeDoc { return 0 if @seen > 1; my $was = $cfg->getOutputFilePath; push @seen, $was;\n"
    "  $cfg->setAttribute('OutputFilePath', 'rel'); push @seen, $cfg->getOutputFilePath;\n"
    "  $cfg->setAttribute('OutputFilePath', $was); 0 }\n"
    "sub initializePage { 0 } sub velmora { 0 } sub finalizePage { 0 } sub finalizeDoc { 0 }\n"
    "sub finalize { push @seen, $k->getExitStatus, $k->getLastErrorMessage // 'undef';\n"
    "  open(my $f, '>', 'trace') or die; print $f join('|', @seen); close $f; 0 }\n";

TEST_F(vmrsfRunTest, PathsSetInInitializeAreTakenAgainstTheIniFolder)
{
    ASSERT_EQ(0, mkdir(path("sub").c_str(), 0755));
    std::ofstream(path("state.pm"), std::ios::binary) << stateScript;
    writeIni("OutputFormat=PDF\nFileCreationMode=DOC_COLD\nScriptProcedure=state.pm\n");
    std::string input = sample("fop-twopages.afp");
    vmrFilenameList files = {&input[0], nullptr};
    ASSERT_EQ(0, velmora_File(attributes(), &files));
    // The folder set in initialize is the INI file's sub; the one set in
    // initializeDoc stays as the script gave it.
    const std::string trace = vmrReadFile(path("trace"));
    EXPECT_EQ(input + "|" + path("sub") + "/|rel|0|undef", trace);
}

TEST_F(vmrsfRunTest, FinalizeSeesTheParsersErrorAsTheRunEndsWithIt)
{
    // A structured field cut short in its data.
    const std::string whole = vmrReadFile(sample("fop-twopages.afp"));
    const std::string input = path("cut.afp");
    std::ofstream(input, std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(path("state.pm"), std::ios::binary) << stateScript;
    writeIni("OutputFormat=PDF\nFileCreationMode=DOC_COLD\nScriptProcedure=state.pm\n");
    mkdir(path("sub").c_str(), 0755);
    std::string name = input;
    vmrFilenameList files = {&name[0], nullptr};
    velmora_setErrorHandler(recordError);
    const int rc = velmora_File(attributes(), &files);
    ASSERT_NE(0, rc);
    ASSERT_FALSE(calls().empty());
    const std::string trace = vmrReadFile(path("trace"));
    EXPECT_EQ(input + "|" + path("sub") + "/|rel|" + std::to_string(rc) + "|" + calls()[0].message, trace);
}

int pageCount(const std::string& pdf)
{
    const std::string info = zpdfRun("pdfinfo '" + pdf + "'");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

TEST_F(vmrsfRunTest, APageMadeInInitializeJoinsEveryDocument)
{
    // Each input page ends its document; each document takes the page too.
    const std::vector<std::string> pdfs =
        pdfsOf("  $p = vmr::Page->new(1); 0 }\n"
                      "sub initializeDoc { $_[0]->addPage($p, 0); 0 }\n"
                      "sub initializePage { 0 } sub velmora { 4 }");
    ASSERT_EQ(2u, pdfs.size());
    for (const std::string& pdf : pdfs) {
        EXPECT_TRUE(vmrQpdfCheck(pdf)) << pdf;
        EXPECT_EQ(2, pageCount(pdf)) << pdf;
    }
}

TEST_F(vmrsfRunTest, ARuleAddedToAnEmptyPageIsDrawn)
{
    // The input's pages are skipped: the document holds only the script's
    // page, a 240-pel rule 2 inches long and 0.1 inch thick, one inch from
    // the left and two from the top.
    const std::vector<std::string> pdfs =
        pdfsOf("  0 }\n"
                      "sub initializeDoc { $p = vmr::Page->new(1); my $l = vmr::Line->new; $l->setHorizontal(1);\n"
                      "  $l->setXPos(240); $l->setYPos(480); $l->setLength(480); $l->setWidth(24);\n"
                      "  $p->addLine($l); $_[0]->addPage($p, 0); 0 }\n"
                      "sub initializePage { 0 } sub velmora { 1 }");
    ASSERT_EQ(1u, pdfs.size());
    ASSERT_EQ(1, pageCount(pdfs[0]));
    const vmrPbm page = vmrRenderMono(pdfs[0], 72);
    // Ink in the rule, none above or below it or past its end.
    EXPECT_TRUE(page.ink(144, 146));
    EXPECT_TRUE(page.ink(74, 146));
    EXPECT_FALSE(page.ink(144, 120));
    EXPECT_FALSE(page.ink(144, 170));
    EXPECT_FALSE(page.ink(240, 146));
}

// Texts a script adds in the font of the page's own text and in a font it
// names by character set and code page are bound and written in them.
TEST_F(vmrsfRunTest, ScriptTextsAreWrittenInTheirFonts)
{
    const std::string pdf = runWith(
        "", "my $t = vmr::Text->new; $t->setText('MAPPEDWORD'); $t->setXPos(240); $t->setYPos(240); "
            "$t->setFont($p->getFirstText->getFont); $p->addText($t); "
            "my $s = vmr::Text->new; $s->setText('SCRIPTWORD'); $s->setXPos(240); $s->setYPos(480); "
            "$s->setFont(vmr::Font->new(1, 'C0H20000', 'T1V10500')); $p->addText($s, 1)");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    // Both words on each of the two pages, each in a font of the page.
    const std::string text = zpdfRun("pdftotext '" + pdf + "' -");
    for (const char* word : {"MAPPEDWORD", "SCRIPTWORD"}) {
        const size_t first = text.find(word);
        ASSERT_NE(std::string::npos, first) << word << "\n" << text;
        EXPECT_NE(std::string::npos, text.find(word, first + 1)) << word << "\n" << text;
    }
    EXPECT_NE(std::string::npos, zpdfRun("pdffonts '" + pdf + "'").find("Type 1"));
}

// A script's text is taken as Perl gives it: a character string (`use
// utf8`, "\x{...}") as its letters, whatever font has them; a byte string
// as Windows-1252 text, as before.
TEST_F(vmrsfRunTest, ScriptTextsKeepTheirLetters)
{
    struct {
        const char* name;
        std::string perl; // the expression setText is given
        std::string shown; // pdftotext's UTF-8
    } cases[] = {
        {"characters", "do { use utf8; 'Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xACuro \xC5\x81\xC3\xB3" "d\xC5\xBA \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1' }",
         "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xACuro \xC5\x81\xC3\xB3" "d\xC5\xBA \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},
        {"characters by escape", "\"\\x{141}\\x{F3}d\\x{17A}\"", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
        {"Windows-1252 bytes", "\"Gr\\xF6\\xDFe \\x80uro\"", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xACuro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = runWith("", "my $t = vmr::Text->new; $t->setText(" + c.perl +
                                                "); $t->setXPos(240); $t->setYPos(240); "
                                                "$t->setFont($p->getFirstText->getFont); $p->addText($t)");
        EXPECT_TRUE(vmrQpdfCheck(pdf));
        // Word by word: runs of other fonts may be set apart in the read.
        const std::string text = zpdfRun("pdftotext '" + pdf + "' -");
        std::istringstream words(c.shown);
        for (std::string word; words >> word;)
            EXPECT_NE(std::string::npos, text.find(word)) << word << "\n" << text;
    }
}

TEST_F(vmrsfRunTest, AttachmentsAndBookmarksReachThePdf)
{
    std::ofstream(path("a.txt")) << "attached";
    const std::string pdf = runWith("$d->addAttachment('" + path("a.txt") +
                                    "', 'd'); $d->addBookmark('Part', 'A') for 1 .. 2; $d->addBookmark('Part', 'B')");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    EXPECT_NE(std::string::npos, zpdfRun("pdfdetach -list '" + pdf + "'").find("a.txt"));
    const std::string outline = zpdfRun("qpdf --json --json-key=outlines '" + pdf + "'");
    EXPECT_EQ(1, zpdfCount(outline, "\"title\": \"Part\"")) << outline;
    EXPECT_EQ(1, zpdfCount(outline, "\"title\": \"A\"")) << outline;
    EXPECT_EQ(1, zpdfCount(outline, "\"title\": \"B\"")) << outline;
    // A and B are the kids of Part, in that order.
    const size_t part = outline.find("\"title\": \"Part\""), a = outline.find("\"title\": \"A\""),
                 b = outline.find("\"title\": \"B\"");
    EXPECT_LT(a, b);
    EXPECT_NE(std::string::npos, outline.find("\"kids\""));
    EXPECT_NE(std::string::npos, part);
}

TEST_F(vmrsfRunTest, ContentBlocksReachTheStructureTree)
{
    // Each page's text as one paragraph that it opens and closes; the page
    // files it under its sequence id.
    const std::string open = "my $t = $p->getFirstText; my $b = vmr::ContentBlock->new; $b->setType(1); "
                             "$t->setTagId(1); $t->setTagClassificationId(0x01000301); "
                             "$b->addObject($t, $t->getSequenceId); ";
    std::string pdf = runWith("", open + "$p->addContentBlock($b)");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    std::string tree = zpdfRun("pdfinfo -struct '" + pdf + "'");
    EXPECT_NE(std::string::npos, tree.find("  P")) << tree;
    // A text the script added to the block, then removed, is passed over:
    // the block writes the other one. A page does not take a block twice; a
    // block no page took goes at the end of the input.
    pdf = runWith("", open + "my $n = vmr::Text->new; $n->setText('x'); $p->addText($n); $n->setTagId(2); "
                             "$n->setTagClassificationId(0x01000301); $b->addObject($n, 99); $n->remove; "
                             "$p->addContentBlock($b); vmr::ContentBlock->new; $p->addContentBlock($b)");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    tree = zpdfRun("pdfinfo -struct '" + pdf + "'");
    EXPECT_NE(std::string::npos, tree.find("  P")) << tree;
}

TEST_F(vmrsfRunTest, PageWalkHandsOutTheJpegContainers)
{
    const std::string pdf = runWith("", "open(my $f, '>>', '" + path("walk.txt") + "') or die; "
                                        "for (my $c = $p->getFirstContainer; $c; $c = $p->getNextContainer) { "
                                        "print $f join('|', $c->getObjectTypeName, $c->getWidth, $c->getHeight, "
                                        "$c->getAngle, $c->getMappingOption), \"\\n\" } "
                                        // A removed container is no longer handed out.
                                        "$p->getFirstContainer->remove; my $n = 0; "
                                        "for (my $c = $p->getFirstContainer; $c; $c = $p->getNextContainer) { $n++ } "
                                        "print $f \"left $n\\n\"; close $f",
                                    "fop-jpeg-container.afp");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    EXPECT_EQ("JPEG|32|16|360|32\nJPEG|32|16|360|32\nleft 1\n", vmrReadFile(path("walk.txt")));
}

// A method that croaks of a model error ends the run with that error when
// the script dies of it; one the script catches is dropped, and a die of its
// own afterwards is a script error.
TEST_F(vmrsfRunTest, AnImageErrorInAGetterEndsTheRunWithIt)
{
    // The first container's JPEG header broken behind its start marker.
    std::string afp = vmrReadFile(sample("fop-jpeg-container.afp"));
    const size_t jpeg = afp.find("\xff\xd8\xff");
    ASSERT_NE(std::string::npos, jpeg);
    for (size_t i = jpeg + 2; i < jpeg + 40; ++i)
        afp[i] = 0;
    const std::string input = path("bad.afp");
    std::ofstream(input, std::ios::binary) << afp;
    struct Case {
        const char* finalizePage;
        int rc;
        const char* message;
    } const cases[] = {
        {"$p->getFirstContainer->getWidth", -13, "E013: "},
        {"eval { $p->getFirstContainer->getWidth }; die \"own\\n\" if $@", -88,
         "E088: Scripting Facility Error (rc=-999): own"},
    };
    for (const Case& c : cases) {
        std::ofstream(path("bad.pm"), std::ios::binary)
            << "sub initialize { vmr::Page->bootstrap; vmr::Container->bootstrap; 0 }\n"
               "sub initializeDoc { 0 } sub initializePage { $main::page = shift; 0 } sub velmora { 0 }\n"
               "sub finalizePage { my $p = $main::page; "
            << c.finalizePage << "; 0 } sub finalizeDoc { 0 } sub finalize { 0 }\n";
        writeIni("OutputFormat=PDF\nFileCreationMode=DOC_COLD\nScriptProcedure=bad.pm\n");
        std::string name = input;
        vmrFilenameList files = {&name[0], nullptr};
        calls().clear();
        velmora_setErrorHandler(recordError);
        EXPECT_EQ(c.rc, velmora_File(attributes(), &files)) << c.finalizePage;
        ASSERT_FALSE(calls().empty()) << c.finalizePage;
        EXPECT_EQ(0u, calls()[0].message.find(c.message)) << calls()[0].message;
    }
}

// Rows of pdfimages -list: pictures drawn as images or as stencils.
int placedImages(const std::string& pdf)
{
    const std::string list = zpdfRun("pdfimages -list '" + pdf + "'");
    return zpdfCount(list, " image ") + zpdfCount(list, " stencil ");
}

TEST_F(vmrsfRunTest, ARemovedImageIsGoneFromThePdf)
{
    // The logo is an image of the print file's resource group, placed by an
    // include: the walk hands it out behind its reference.
    EXPECT_EQ(1, placedImages(runWith("", "", "fop-image.afp")));
    const std::string pdf = runWith("", "my @i; for (my $i = $p->getFirstImage; $i; $i = $p->getNextImage) { push @i, $i } "
                                        "$_->remove for @i",
                                    "fop-image.afp");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    EXPECT_EQ(0, placedImages(pdf));
}

TEST_F(vmrsfRunTest, AnImageFileAddedByTheScriptReachesThePdf)
{
    // A 20 x 10 GIF: red with a blue square, red its transparent colour;
    // and the same picture as a PNG without transparency.
    std::string ppm = "P6\n20 10\n255\n";
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ppm += x >= 5 && x < 10 && y >= 2 && y < 7 ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\x00", 3);
    std::ofstream(path("logo.ppm"), std::ios::binary) << ppm;
    ASSERT_EQ(0, std::system(("ppmtogif -transparent=rgb:ff/00/00 '" + path("logo.ppm") + "' > '" + path("Logo.gif") +
                              "' 2>/dev/null && pnmtopng '" + path("logo.ppm") + "' > '" + path("Flat.png") + "'")
                                 .c_str()));
    const std::string pdf = runWith("", "$p->addImage('" + path("Logo.gif") + "', 240, 240, 480, 240, 0); "
                                        "$p->addImage('" + path("Flat.png") + "', 240, 720, 480, 240, 0, 0)",
                                    "fop-twopages.afp", "ResPath=" + std::string(folder()) + "/\nColor=on\n");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    // Each page draws both pictures; each is one image of the PDF.
    const std::string list = zpdfRun("pdfimages -list '" + pdf + "'");
    EXPECT_EQ(4, zpdfCount(list, "image      20    10  index")) << list;
    EXPECT_EQ(2, zpdfCount(list, "   1     0 image") + zpdfCount(list, "   2     2 image")) << list;
    // The pictures come out in their colours: the PNG's red field around
    // its blue square, the GIF's blue square alone, its red see-through.
    // Pure red pels are then 175 for 50 blue ones at any scale (350 with
    // the GIF's red drawn; palettes or bits the wrong way round give blue
    // the most).
    const vmrPicture page = vmrReadNetpbm(zpdfRun("pdftoppm -r 288 -f 1 -l 1 '" + pdf + "'"));
    ASSERT_FALSE(page.rgb.empty());
    long red = 0, blue = 0;
    for (size_t i = 0; i + 2 < page.rgb.size(); i += 3) {
        const unsigned char* c = &page.rgb[i];
        red += c[0] > 200 && c[1] < 60 && c[2] < 60;
        blue += c[0] < 60 && c[1] < 60 && c[2] > 200;
    }
    ASSERT_GT(blue, 0);
    EXPECT_NEAR(3.5, static_cast<double>(red) / blue, 0.5) << red << " red, " << blue << " blue";
    // The GIF's transparent red is a colour key of its palette index; the
    // PNG has none.
    const std::string objects = zpdfRun("qpdf --qdf --object-streams=disable '" + pdf + "' -");
    const size_t mask = objects.find("/Mask [");
    EXPECT_EQ(1, zpdfCount(objects, "/Mask [")) << objects.substr(mask == std::string::npos ? 0 : mask - 300, 600);
}

TEST_F(vmrsfRunTest, ALosslessPictureAddedByTheScriptStaysLossless)
{
    // A 64 x 32 RGB PNG of many colours: no palette can hold it, and JPEG
    // would change its pels.
    std::string ppm = "P6\n64 32\n255\n";
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ppm += std::string{static_cast<char>(x * 4), static_cast<char>(y * 8), static_cast<char>(x * y)};
    std::ofstream(path("many.ppm"), std::ios::binary) << ppm;
    ASSERT_EQ(0, std::system(("pnmtopng -force '" + path("many.ppm") + "' > '" + path("Many.png") + "' 2>/dev/null").c_str()));
    const std::string pdf = runWith("", "$p->addImage('" + path("Many.png") + "', 240, 240, 640, 320, 0)", "fop-twopages.afp");
    EXPECT_TRUE(vmrQpdfCheck(pdf));
    const std::string list = zpdfRun("pdfimages -list '" + pdf + "'");
    EXPECT_EQ(2, zpdfCount(list, "image      64    32  rgb     3   8  image")) << list;
    EXPECT_EQ(0, zpdfCount(list, "jpeg")) << list;
    // The picture as the PDF holds it is the PNG's, pel for pel.
    ASSERT_EQ(0, std::system(("pdfimages -f 1 -l 1 '" + pdf + "' '" + path("held") + "'").c_str()));
    EXPECT_TRUE(vmrReadFile(path("held-000.ppm")) == ppm);
}

} // namespace
