/*
 * Builds bookmark trees through the outline functions and compares the written PDF objects with
 * exact texts. Entries are linked while they are added, whereas object numbers, sibling links and
 * counts are seen in the finished file, so a tree must be complete before finish() is called. The
 * expected strings depend on the object numbering of these small documents: another object written
 * before the outlines would shift the numbers. One test calls the destination formatter directly,
 * and qpdf serves as a second reader of several results.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"
#include "zpdfWriterTestSupport.h"

namespace {

class zpdfOutlines : public zpdfWrittenTest {
};

// A{A1, A2} and B on page 1 (object 5): A1 added as A's child, A2 as A1's
// sibling, B as A's sibling. Objects: 2 Outlines, 7 A, 8 A1, 9 A2, 10 B.
std::string bookmarks(zpdfTestDocument& t, int openA)
{
    t.page(1);
    // The argument after the entry chooses the relation: 1 makes the new entry a child of the
    // given one, 0 a following sibling. With a null entry the new one starts the top level. The
    // last argument, 2, is the destination kind written as /Fit.
    _zpdf_outline* a = zpdf_addOutlineEntry(t.doc, nullptr, 0, openA, 1, "A", 0, 0, 0, 0, 2);
    _zpdf_outline* a1 = zpdf_addOutlineEntry(t.doc, a, 1, 0, 1, "A1", 0, 0, 0, 0, 2);
    zpdf_addOutlineEntry(t.doc, a1, 0, 0, 1, "A2", 0, 0, 0, 0, 2);
    zpdf_addOutlineEntry(t.doc, a, 0, 0, 1, "B", 0, 0, 0, 0, 2);
    return t.finish();
}

TEST_F(zpdfOutlines, ClosedTreeIsNumberedDepthFirstWithItsCounts)
{
    zpdfTestDocument t;
    const std::string pdf = bookmarks(t, 0);
    ASSERT_EQ(0, t.result);
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 1).find("/Pages 3 0 R\n/Outlines 2 0 R\n"));
    // Closed, A hides its children, so the root counts just A and B. A itself carries -2, the
    // minus sign marking two entries that appear once it is opened. B gets number 10, after A's
    // children 8 and 9, although it follows A directly in the /Next chain.
    EXPECT_EQ("<<\n/Type /Outlines\n/Count 2\n/First 7 0 R\n/Last 10 0 R\n>>\n", zpdfObjectBody(pdf, 2));
    EXPECT_EQ("<<\n/Parent 2 0 R\n/Dest [5 0 R /Fit]\n/Title (A)\n/Next 10 0 R\n/First 8 0 R\n/Last 9 0 R\n"
              "/Count -2\n>>\n",
              zpdfObjectBody(pdf, 7));
    EXPECT_EQ("<<\n/Parent 7 0 R\n/Dest [5 0 R /Fit]\n/Title (A1)\n/Next 9 0 R\n>>\n", zpdfObjectBody(pdf, 8));
    EXPECT_EQ("<<\n/Parent 7 0 R\n/Dest [5 0 R /Fit]\n/Title (A2)\n/Prev 8 0 R\n>>\n", zpdfObjectBody(pdf, 9));
    EXPECT_EQ("<<\n/Parent 2 0 R\n/Dest [5 0 R /Fit]\n/Title (B)\n/Prev 7 0 R\n>>\n", zpdfObjectBody(pdf, 10));
    expectQpdfClean(pdf);
}

TEST_F(zpdfOutlines, OpenEntryCountsItsChildrenAsVisible)
{
    zpdfTestDocument t;
    const std::string pdf = bookmarks(t, 1);
    // With A open, the root counts A, A1, A2 and B, and A's own count turns positive.
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 2).find("/Count 4\n"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 7).find("/Count 2\n"));
}

TEST_F(zpdfOutlines, SecondChildAddedAsChildIsLinkedAfterTheFirst)
{
    zpdfTestDocument t;
    t.page(1);
    _zpdf_outline* a = zpdf_addOutlineEntry(t.doc, nullptr, 0, 0, 1, "A", 0, 0, 0, 0, 2);
    zpdf_addOutlineEntry(t.doc, a, 1, 0, 1, "A1", 0, 0, 0, 0, 2);
    // A already has a child, so the new entry must go behind A1. If it replaced the first child
    // instead, A1 would drop out of the chain and /Last would not differ from /First.
    zpdf_addOutlineEntry(t.doc, a, 1, 0, 1, "A2", 0, 0, 0, 0, 2);
    const std::string pdf = t.finish();
    EXPECT_EQ("<<\n/Parent 2 0 R\n/Dest [5 0 R /Fit]\n/Title (A)\n/First 8 0 R\n/Last 9 0 R\n/Count -2\n>>\n",
              zpdfObjectBody(pdf, 7));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 8).find("/Next 9 0 R\n"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 9).find("/Prev 8 0 R\n"));
    expectQpdfClean(pdf);
}

TEST(zpdfOutlineDestinations, KindsGiveTheirDestinationTexts)
{
    struct Case {
        int kind;
        const char* text;
    };
    // Kind 1 writes 1.25 with three decimals, while the kinds with plain coordinates round: 700.4
    // becomes 700 and, for kind 5, 1.25 becomes 1. Kind 9 uses the first value as the middle one.
    // The unknown kinds 12 and -1 fall back to the text of kind 0.
    const Case cases[] = {
        {0, "/XYZ null null null"},   {1, "/XYZ 72 700 1.250"},   {2, "/Fit"},
        {3, "/FitH 72"},              {4, "/FitV 72"},            {5, "/FitR 72 700 1 3"},
        {6, "/FitB"},                 {7, "/FitBH 72"},           {8, "/FitBV 72"},
        {9, "/XYZ null 72 null"},     {12, "/XYZ null null null"}, {-1, "/XYZ null null null"},
    };
    for (const Case& c : cases) {
        char* text = _zpdf_dest_attribute(c.kind, 72, 700.4f, 1.25f, 3);
        EXPECT_STREQ(c.text, text) << c.kind;
        // The text is allocated for the caller, who releases it with free.
        std::free(text);
    }
}

TEST_F(zpdfOutlines, TitlesGoThroughTheStringWriterOnce)
{
    struct Case {
        int hex;
        const char* title;
        const char* written;
    };
    // In hex mode the title is passed as hex digits already: 61 28 62 is a(b. A second pass
    // through the writer would escape the backslash again or encode the digits themselves, and
    // qpdf would no longer read the same title from both forms.
    const Case cases[] = {
        {0, "a(b", "/Title (a\\(b)\n"},
        {1, "612862", "/Title <612862>\n"},
    };
    for (const Case& c : cases) {
        zpdfTestDocument t;
        zpdf_hexStringMode(t.doc, c.hex);
        t.page(1);
        zpdf_addOutlineEntry(t.doc, nullptr, 0, 0, 1, c.title, 0, 0, 0, 0, 2);
        const std::string pdf = t.finish();
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 7).find(c.written)) << zpdfObjectBody(pdf, 7);
        int status = -1;
        const std::string json = zpdfToolOn("qpdf --json --json-key=outlines", pdf, path("o.pdf"), &status);
        EXPECT_NE(std::string::npos, json.find("\"title\": \"a(b\"")) << json;
    }
}

TEST_F(zpdfOutlines, ActionEntriesAndPagesNotCreated)
{
    zpdfTestDocument t;
    t.page(1);
    t.page(3);
    // Page 5 is above the highest page made, so no entry is created and the caller gets null. The
    // next entry therefore starts the top level.
    EXPECT_EQ(nullptr, zpdf_addOutlineEntry(t.doc, nullptr, 0, 0, 5, "late", 0, 0, 0, 0, 2));
    _zpdf_outline* next = zpdf_addOutlineAction(t.doc, nullptr, 0, 0, "/S /Named /N /NextPage", "Next");
    // Page 2 lies within the pages made but was never begun.
    zpdf_addOutlineEntry(t.doc, next, 0, 0, 2, "gap", 0, 0, 0, 0, 2);
    const std::string pdf = t.finish();
    // 2 Outlines, 3 tree, 4 ProcSet, 5/7 pages, 9 Next, 10 gap.
    EXPECT_EQ("<<\n/Parent 2 0 R\n/A <<\n/S /Named /N /NextPage\n>>\n/Title (Next)\n/Next 10 0 R\n>>\n",
              zpdfObjectBody(pdf, 9));
    // The entry stays in the tree with its title and links, and just /Dest is left out, because
    // there is no page object it could name.
    EXPECT_EQ("<<\n/Parent 2 0 R\n/Title (gap)\n/Prev 9 0 R\n>>\n", zpdfObjectBody(pdf, 10));
    const std::vector<std::string> expected = {
        "1 zorPDFLib: Page 5 has not yet been created for outline (book mark).",
        "1 zorPDFLib: Page 2 of outline (book mark) was never created; no destination written",
    };
    EXPECT_EQ(expected, catcher.reports());
    expectQpdfClean(pdf);
}

} // namespace
