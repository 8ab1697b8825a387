/*
 * Opens document handles and checks how their version, conformance and descriptive settings
 * respond to the setter functions. Results are read straight from the handle's fields, because
 * several setters return nothing or give the same code whether or not a field changed. The
 * conformance calls also move the PDF version, and a PDF/A part then limits what a later version
 * request may do, so the order of calls within those tests matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "zpdfTestSupport.h"

namespace {

struct LevelCase {
    int fromMajor, fromMinor, major, minor, toMajor, toMinor;
};

class zpdfPDFLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(zpdfPDFLevel, OnlyRisesComparingMajorThenMinor)
{
    const LevelCase& c = GetParam();
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    doc->pdfMajorVersion = c.fromMajor;
    doc->pdfMinorVersion = c.fromMinor;
    // The return value is 0 even when nothing changes: a 1.4 document asked for 1.2 reports
    // success and stays at 1.4.
    EXPECT_EQ(0, zpdf_setPDFLevel(doc, c.major, c.minor));
    EXPECT_EQ(c.toMajor, doc->pdfMajorVersion);
    EXPECT_EQ(c.toMinor, doc->pdfMinorVersion);
    zpdf_close(doc);
}

// The minor number decides only between equal majors: 2.0 asked for 1.5 stays 2.0 although 5 is
// above 0, and 1.7 asked for 2.0 takes the lower minor 0.
INSTANTIATE_TEST_SUITE_P(Cases, zpdfPDFLevel,
                         ::testing::Values(LevelCase{1, 4, 1, 2, 1, 4}, LevelCase{1, 4, 1, 7, 1, 7},
                                           LevelCase{1, 7, 2, 0, 2, 0}, LevelCase{2, 0, 1, 5, 2, 0},
                                           LevelCase{1, 1, 1, 1, 1, 1}));

TEST(zpdfConformance, PDFAPartsRaiseTheVersionAndLimitIt)
{
    // Parts 0 and 4 are stored as 1, the letter is stored in upper case, and 'x' becomes 'B'. Part
    // 1 gives version 1.4, parts 2 and 3 give 1.7.
    const struct {
        int part, storedPart, minor;
        char conformance, storedConformance;
    } cases[] = {{0, 1, 4, 'x', 'B'}, {1, 1, 4, 'a', 'A'}, {4, 1, 4, 'u', 'U'},
                 {2, 2, 7, 'A', 'A'}, {3, 3, 7, 'b', 'B'}};
    for (const auto& c : cases) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_generatePDFA(doc, 1, c.part, 0, 0, 0, 0, c.conformance);
        EXPECT_EQ(c.storedPart, doc->pdfaPart);
        EXPECT_EQ(c.storedConformance, doc->pdfaConformance);
        EXPECT_EQ(1, doc->pdfMajorVersion);
        EXPECT_EQ(c.minor, doc->pdfMinorVersion);
        zpdf_close(doc);
    }

    zpdfReportCatcher catcher;
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_generatePDFA(doc, 1, 1, 0, 0, 0, 0, 'B');
    EXPECT_EQ(-1, zpdf_setPDFLevel(doc, 1, 5));
    EXPECT_EQ(4, doc->pdfMinorVersion);
    ASSERT_EQ(1u, catcher.reports().size());
    EXPECT_EQ("-1 zpdf_setPDFLevel: Error! Invalid pdf level (1.5) for PDF/A output",
              catcher.reports()[0]);
    // Success is 1 here, not 0 as in zpdf_setPDFLevel. Moving to part 2 lifts the limit to 1.7,
    // while 2.0 stays refused.
    EXPECT_EQ(1, zpdf_updatePDFAPartNumber(doc, 2));
    EXPECT_EQ(0, zpdf_setPDFLevel(doc, 1, 7));
    EXPECT_EQ(-1, zpdf_setPDFLevel(doc, 2, 0));
    zpdf_close(doc);
}

TEST(zpdfConformance, PDFUAIsAlwaysPartOne)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    // Part 2 is requested and 1 is stored, but the amendment is kept as given.
    zpdf_generatePDFUA(doc, 1, 2, 1, 0, 0, 0);
    EXPECT_EQ(1, doc->pdfuaPart);
    EXPECT_EQ(7, doc->pdfMinorVersion);
    EXPECT_EQ(1, doc->pdfuaAmendmentMajor);
    EXPECT_EQ(0, zpdf_updatePDFUAPartNumber(nullptr, 2));
    zpdf_close(doc);
}

TEST(zpdfInfo, SettersCopyAndResultCodes)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    EXPECT_STREQ("No Title", doc->title);
    EXPECT_STREQ("A zorPDFLib program", doc->creator);
    // Changing the source string after the call shows that the document holds its own copy.
    std::string title = "Report";
    zpdf_setTitle(doc, title.c_str());
    title[0] = 'X';
    EXPECT_STREQ("Report", doc->title);
    zpdf_setTitle(doc, nullptr);
    EXPECT_EQ(nullptr, doc->title);
    zpdf_setTitle(nullptr, "ignored");

    EXPECT_EQ(-1, zpdf_setLanguage(doc, ""));
    EXPECT_EQ(nullptr, doc->language);
    EXPECT_EQ(0, zpdf_setLanguage(doc, "de-DE"));
    EXPECT_STREQ("de-DE", doc->language);
    // A null handle gives 0, the same as success, so the code alone doesn't tell the two apart.
    EXPECT_EQ(0, zpdf_setLanguage(nullptr, "x"));

    // The codes tell the causes apart: -1 for the handle, -2 for empty or null text, -3 for a page
    // number outside the document, here 101 and -1.
    EXPECT_EQ(-1, zpdf_addDocumentComment(nullptr, "x"));
    EXPECT_EQ(-2, zpdf_addDocumentComment(doc, ""));
    EXPECT_EQ(-2, zpdf_addDocumentComment(doc, nullptr));
    EXPECT_EQ(0, zpdf_addDocumentComment(doc, "one"));
    EXPECT_EQ(0, zpdf_addDocumentComment(doc, "two"));
    EXPECT_STREQ("two", doc->documentCommentsHead->next->text);
    EXPECT_EQ(-3, zpdf_addPageComment(doc, "x", 101));
    EXPECT_EQ(-3, zpdf_addPageComment(doc, "x", -1));
    EXPECT_EQ(0, zpdf_addPageComment(doc, "x", 100));

    // A name of 1500 characters is cut to 1022 without an error.
    EXPECT_EQ(doc, zpdf_setOutputFilename(doc, std::string(1500, 'n').c_str()));
    EXPECT_EQ(1022u, std::string(zpdf_getOutputFilename(doc)).size());
    EXPECT_EQ(0, doc->outputToMemory);
    // After two values out of range the quality reads 50, while 0 is a legal setting and is stored
    // as it is.
    zpdf_setJPEGQuality(doc, 101);
    zpdf_setJPEGQuality(doc, -1);
    EXPECT_EQ(50, doc->jpegQuality);
    zpdf_setJPEGQuality(doc, 0);
    EXPECT_EQ(0, doc->jpegQuality);
    zpdf_close(doc);
}

} // namespace
