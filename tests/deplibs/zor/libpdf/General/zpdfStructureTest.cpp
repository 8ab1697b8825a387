/*
 * Drives the structure-tagging calls of the PDF library and compares the objects they write with
 * exact text. A test opens a document and page, builds elements with element(), hands them to
 * zpdf_tagElement under a parent or nullptr, and finishes the document. The bodies are then looked
 * up by object number, so a change in the order in which objects are allocated breaks the
 * expectations even if the tree stays correct. Elements that were not tagged are freed by the test
 * itself; tagged ones are left to the document.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"
#include "zpdfWriterTestSupport.h"

namespace {

class zpdfStructure : public zpdfWrittenTest {
};

// An element of a type on a page with its MCIDs as kids.
_zpdf_struct_element* element(_zpdf_doc* doc, const char* type, int page, std::initializer_list<int> mcids)
{
    _zpdf_struct_element* e = zpdf_createElement(doc);
    // The pointer itself is stored, so type has to outlive the element; the callers pass string
    // literals.
    e->pcS = type;
    e->iPageId = page;
    for (int mcid : mcids) {
        ZPDFkNode kid{};
        kid.iMCID = mcid;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns the element. The node lives for one pass of the loop, so its content
        // has to be taken over during the call.
        EXPECT_EQ(0, zpdf_addChildToElement(doc, e, &kid));
    }
    return e;
}

TEST_F(zpdfStructure, MarkedContentOperatorsReachTheContentOfEitherTarget)
{
    // The same calls have to give the same bytes whichever content target is chosen, and the
    // choice is made before zpdf_init.
    for (int inMemory : {1, 0}) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_useContentMemStream(doc, inMemory);
        zpdf_setTemporaryPath(doc, (std::string(dir) + "/").c_str());
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, "0 0 612 792", "0 0 612 792");
        const _zpdf_marked_content tagged{3, "P", 0};
        const _zpdf_marked_content artifact{-1, "Artifact", 1};
        const _zpdf_marked_content noTag{1, nullptr, 0};
        zpdf_beginMarkedContent(doc, &tagged);
        zpdf_endMarkedContent(doc);
        zpdf_beginMarkedContent(doc, &artifact);
        // Neither a content without a tag nor a null one writes an operator, so the single end
        // call below closes the artifact and the operators stay balanced.
        zpdf_beginMarkedContent(doc, &noTag);
        zpdf_beginMarkedContent(doc, nullptr);
        zpdf_endMarkedContent(doc);
        ASSERT_EQ(0, zpdf_finalizeAll(doc));
        // The length counts 19 bytes for the BDC line, 4 for EMC, 14 for the BMC line and 4 for
        // EMC, 41 in all; the newline before endstream is not part of it.
        EXPECT_EQ("<</Length 41>>\nstream\n/P <</MCID 3>> BDC\nEMC\n/Artifact BMC\nEMC\n\nendstream\n",
                  zpdfObjectBody(zpdfMemoryPDF(doc), 5))
            << "memory " << inMemory;
        zpdf_close(doc);
    }
}

TEST_F(zpdfStructure, FirstElementHangsUnderTheDocumentElement)
{
    zpdfTestDocument t;
    t.page(1);
    const _zpdf_marked_content mc0{0, "P", 0}, mc1{1, "P", 0};
    zpdf_beginMarkedContent(t.doc, &mc0);
    zpdf_endMarkedContent(t.doc);
    zpdf_beginMarkedContent(t.doc, &mc1);
    zpdf_endMarkedContent(t.doc);
    // A null parent puts the element under the Document element, which the library creates by
    // itself as object 4.
    ASSERT_EQ(0, zpdf_tagElement(t.doc, element(t.doc, "P", 1, {0, 1}), nullptr));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    // 1 catalog, 2 page tree, 3 ProcSet, 4 Document, 5 P, 6 root, 7 page.
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 1).find("/MarkInfo<</Marked true>>\n/StructTreeRoot 6 0 R\n"));
    EXPECT_EQ("<</S/Document/P 6 0 R/K [5 0 R]/T(No Title)>>\n", zpdfObjectBody(pdf, 4));
    EXPECT_EQ("<</S/P/P 4 0 R/Pg 7 0 R /K [0 1]>>\n", zpdfObjectBody(pdf, 5));
    // The page has MCIDs 0 and 1 and both belong to object 5, hence the reference twice. The next
    // key is one more than the highest key in use, 0.
    EXPECT_EQ("<<\n/Type/StructTreeRoot\n/K 4 0 R\n/ParentTree<</Nums[\n0[5 0 R 5 0 R]\n]>>\n/ParentTreeNextKey 1\n>>\n",
              zpdfObjectBody(pdf, 6));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 7).find("/StructParents 0\n/Tabs/S\n"));

    int status = -1;
    const std::string info = zpdfToolOn("pdfinfo", pdf, path("t.pdf"), &status);
    EXPECT_TRUE(std::regex_search(info, std::regex("Tagged: +yes"))) << info;
    expectQpdfClean(pdf);
}

// Each page's parent-tree array names the element of every marked-content
// id at the id's own index, gaps as null; an element of two ids is named
// twice. The array listed elements in tagging order, so that MCID 1 of a
// paragraph with MCIDs 0 and 1, and MCID 3 below, had no parent.
TEST_F(zpdfStructure, ParentTreeKeysFollowThePagesInTheOrderTheyAreMet)
{
    zpdfTestDocument t;
    t.page(1);
    t.page(2);
    // Page 0 and no MCIDs make a pure grouping element: its body has no /Pg, and its kids are the
    // elements tagged under it later.
    _zpdf_struct_element* sect = element(t.doc, "Sect", 0, {});
    ASSERT_EQ(0, zpdf_tagElement(t.doc, sect, nullptr));
    // Page 2 is tagged before page 1, so it gets key 0 and page 1 gets key 1, as the
    // /StructParents values below confirm.
    ASSERT_EQ(0, zpdf_tagElement(t.doc, element(t.doc, "H1", 2, {0}), sect));
    ASSERT_EQ(0, zpdf_tagElement(t.doc, element(t.doc, "P", 1, {3}), sect));
    ASSERT_EQ(0, zpdf_tagElement(t.doc, element(t.doc, "P", 2, {1}), sect));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    // 4 Document, 5 Sect, 6 H1, 7 P, 8 P, 9 root, 10/12 pages.
    EXPECT_EQ("<</S/Sect/P 4 0 R/K [6 0 R 7 0 R 8 0 R]>>\n", zpdfObjectBody(pdf, 5));
    // A single MCID is written bare, while the two MCIDs of the test before came out as an array.
    EXPECT_EQ("<</S/P/P 5 0 R/Pg 10 0 R /K 3>>\n", zpdfObjectBody(pdf, 7));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 9).find("/Nums[\n0[6 0 R 8 0 R]\n1[null null null 7 0 R]\n]>>\n/ParentTreeNextKey 2\n"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 10).find("/StructParents 1\n"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 12).find("/StructParents 0\n"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfStructure, TypesAttributesAndTextsAreWrittenOnceEscaped)
{
    struct Case {
        const char* type;
        const char* expected;
    };
    // The lower-case "th" has to be recognised as a table header too. The Span entry checks the
    // order of the optional keys and the escaping of parentheses and backslash.
    const Case cases[] = {
        {"Figure", "/A[<</O/Layout/BBox[10 10 10 10]/Placement/Block>>]"},
        {"th", "/A[<</O/Table/Scope/Column>>]"},
        {"Span", "/K 0/R 2/T(a\\(b)/Lang(en-US)/Alt(x\\\\y)/E(e)/ActualText(\\))>>"},
    };
    for (const Case& c : cases) {
        for (int hex : {0, 1}) {
            zpdfTestDocument t;
            zpdf_hexStringMode(t.doc, hex);
            t.page(1);
            _zpdf_struct_element* e = element(t.doc, c.type, 1, {0});
            e->iR = 2;
            // The text fields get heap copies that the test does not free once the element is
            // tagged.
            e->pcT = zpdfCopy("a(b");
            e->pcLang = zpdfCopy("en-US");
            e->pcAlt = zpdfCopy("x\\y");
            e->pcE = zpdfCopy("e");
            e->pcActualText = zpdfCopy(")");
            ASSERT_EQ(0, zpdf_tagElement(t.doc, e, nullptr));
            const std::string body = zpdfObjectBody(t.finish(), 5);
            // In hex mode the same texts appear as byte codes, with nothing to escape: a(b becomes
            // 612862.
            if (!hex)
                EXPECT_NE(std::string::npos, body.find(c.expected)) << c.type << ": " << body;
            else
                EXPECT_NE(std::string::npos, body.find("/T<612862>/Lang<656E2D5553>/Alt<785C79>/E<65>/ActualText<29>>>"))
                    << body;
        }
    }
}

TEST_F(zpdfStructure, NullArgumentsAreReportedAndRefused)
{
    ZPDFkNode kid{};
    EXPECT_EQ(nullptr, zpdf_createElement(nullptr));
    // Checks run in argument order and stop at the first failure: with everything null the result
    // is -1 and a single report about the document.
    EXPECT_EQ(-1, zpdf_tagElement(nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, zpdf_addChildToElement(nullptr, nullptr, &kid));
    zpdfTestDocument t;
    EXPECT_EQ(-2, zpdf_tagElement(t.doc, nullptr, nullptr));
    _zpdf_struct_element* e = zpdf_createElement(t.doc);
    EXPECT_EQ(-2, zpdf_addChildToElement(t.doc, nullptr, &kid));
    EXPECT_EQ(-3, zpdf_addChildToElement(t.doc, e, nullptr));
    std::free(e);
    t.page(1);
    _zpdf_struct_element* twice = element(t.doc, "P", 1, {0});
    ASSERT_EQ(0, zpdf_tagElement(t.doc, twice, nullptr));
    // The return value is -7, but the report for it carries the code 1.
    EXPECT_EQ(-7, zpdf_tagElement(t.doc, twice, nullptr));
    const std::vector<std::string> expected = {
        "-1 StructElement: NULL PDF document parameter passed to zpdf_createElement()",
        "-1 StructElement: NULL PDF document parameter passed to zpdf_tagElement()",
        "-1 StructElement: NULL PDF document parameter passed to zpdf_addChildToElement()",
        "-2 StructElement: NULL Element parameter passed to zpdf_tagElement()",
        "-2 StructElement: NULL Element parameter passed to zpdf_addChildToElement()",
        "-3 StructElement: NULL Element node parameter passed to zpdf_addChildToElement()",
        "1 StructElement: Element already tagged passed to zpdf_tagElement()",
    };
    EXPECT_EQ(expected, catcher.reports());
}

TEST_F(zpdfStructure, DocumentWithoutTaggedElementsHasNoTree)
{
    zpdfTestDocument t;
    t.page(1);
    _zpdf_struct_element* untagged = zpdf_createElement(t.doc);
    const std::string pdf = t.finish();
    // Finishing the document does not take over an element that was merely created, so it is still
    // the test's to free.
    std::free(untagged);
    EXPECT_EQ(std::string::npos, pdf.find("StructTreeRoot"));
    EXPECT_EQ(std::string::npos, pdf.find("/StructParents"));
}

} // namespace
