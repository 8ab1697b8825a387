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
    // Runs the sample with an input-side script whose initializeDoc sub is
    // the body given, and returns the PDF written.
    std::string runWith(const std::string& initializeDoc)
    {
        std::ofstream(path("doc.pm"), std::ios::binary)
            << "sub initialize { vmr::Document->bootstrap; vmr::UserData->bootstrap; vmr::Bookmark->bootstrap; 0 }\n"
               "sub initializeDoc { my $d = shift; "
            << initializeDoc
            << "; 0 }\n"
               "sub initializePage { 0 } sub velmora { 0 } sub finalizePage { 0 } sub finalizeDoc { 0 } "
               "sub finalize { 0 }\n";
        writeIni("OutputFormat=PDF\nFileCreationMode=DOC_COLD\nAutoSplit=off\nScriptProcedure=doc.pm\n");
        std::string input = sample("fop-twopages.afp");
        vmrFilenameList files = {&input[0], nullptr};
        velmora_setErrorHandler(recordError);
        EXPECT_EQ(0, velmora_File(attributes(), &files)) << (calls().empty() ? "" : calls()[0].message);
        for (const std::string& name : filesStartingWith("fop-twopages"))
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

} // namespace
