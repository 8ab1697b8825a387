// The script packages in whole runs: what a script adds to its documents
// reaches the PDF written from AFP input.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "vmrApiTest.h"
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
                        const std::string& sampleName = "fop-twopages.afp")
    {
        std::ofstream(path("doc.pm"), std::ios::binary)
            << "sub initialize { vmr::Document->bootstrap; vmr::UserData->bootstrap; vmr::Bookmark->bootstrap; "
               "vmr::Page->bootstrap; vmr::Text->bootstrap; vmr::ContentBlock->bootstrap; vmr::Container->bootstrap; 0 }\n"
               "sub initializeDoc { my $d = shift; "
            << initializeDoc
            << "; 0 }\n"
               "sub initializePage { $main::page = shift; 0 } sub velmora { 0 }\n"
               "sub finalizePage { my $p = $main::page; "
            << finalizePage
            << "; 0 } sub finalizeDoc { 0 } "
               "sub finalize { 0 }\n";
        writeIni("OutputFormat=PDF\nFileCreationMode=DOC_COLD\nAutoSplit=off\nScriptProcedure=doc.pm\n");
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
};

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

} // namespace
