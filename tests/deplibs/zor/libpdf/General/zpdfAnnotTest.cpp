/*
 * Builds small documents with links, notes and buttons, finishes them and compares the written
 * objects with exact text. The document tests share one path: a zpdfTestDocument gets its pages,
 * the annotation calls add to it, finish() returns the whole PDF as a string, and zpdfObjectBody()
 * picks an object out by number. The expected numbers follow from the layout: with one page, the
 * page is object 4 and its contents 5, so whatever the annotations need starts at 6. Problems that
 * do not stop the document are read back as reports made of a code, a module and a message. The
 * last test needs no document and calls the border parser directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"
#include "zpdfWriterTestSupport.h"

namespace {

class zpdfAnnotations : public zpdfWrittenTest {
};

// The button test depends on the size of this image: its 32 by 16 pixels appear in the button's
// rectangle and in the appearance stream.
const std::string icon = std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg";

// On a single page (object 4), the first annotation is object 6.
TEST_F(zpdfAnnotations, LinksWriteTheirActionsBordersAndColours)
{
    zpdfTestDocument t;
    t.page(1);
    // The rectangle is written in whole numbers, with halves going to the even neighbour as printf
    // does: 10.4 gives 10, 20.6 gives 21, 100.5 gives 100 and 40.5 gives 40. Without attributes
    // this kind of link gets the border [0 0 0], while the page link below gets [0 0 1].
    zpdf_rawSetActionURL(t.doc, "http://example.com/a(b)", nullptr, 10.4f, 20.6f, 100.5f, 40.5f);
    zpdf_rawSetLinkGoToPage(t.doc, 1, "/XYZ 0 792 0", nullptr, 0, 0, 10, 10);
    // With these attributes the URL goes out as a launchURL script instead of a /URI action. The
    // border text is null and the style text is set, so a /BS dictionary takes the place of
    // /Border.
    const _zpdf_annot_attributes script{4, 1, nullptr, "/W 2 /S /D", 1, 0, 0};
    // A quote in the URL becomes \" for the script and then \\" in the PDF; the single backslash
    // at its end becomes two and then four.
    zpdf_rawSetActionURL(t.doc, "http://x/\"q\"\\", &script, 0, 0, 10, 10);
    const _zpdf_annot_attributes dashed{0, 0, "[0 0 2]", nullptr, 0, 1, 0};
    zpdf_rawSetLinkAction(t.doc, "/S /Named /N /FirstPage", &dashed, 0, 0, 10, 10);
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    // The page lists its annotations in the order of the calls, so objects 6 to 9 match the four
    // calls above one by one.
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 4).find("/Annots [ 6 0 R 7 0 R 8 0 R 9 0 R ]\n"));
    EXPECT_EQ("<<\n/Type /Annot\n/Subtype /Link\n/Rect [10 21 100 40]\n/A << /S /URI\n/URI (http://example.com/a\\(b\\))\n"
              ">>\n/Border [0 0 0]\n/C [0.0000 0.0000 1.0000]\n/F 0\n>>\n",
              zpdfObjectBody(pdf, 6));
    EXPECT_EQ("<<\n/Type /Annot\n/Subtype /Link\n/Rect [0 0 10 10]\n/Dest [4 0 R /XYZ 0 792 0]\n/Border [0 0 1]\n"
              "/C [0.0000 0.0000 1.0000]\n/F 0\n>>\n",
              zpdfObjectBody(pdf, 7));
    // The URL is a JavaScript string inside a PDF string: quotes and
    // backslashes escaped for the script, then the call's parentheses and
    // the backslashes for the PDF.
    EXPECT_NE(std::string::npos,
              zpdfObjectBody(pdf, 8).find("/A <</S /JavaScript /JS (app.launchURL\\(\"http://x/\\\\\"q\\\\\"\\\\\\\\\", "
                                          "true\\);)>>\n/BS <<\n/W 2 /S /D\n>>\n/C [1.0000 0.0000 0.0000]\n/F 4\n"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 9).find("/A <<\n/S /Named /N /FirstPage\n>>\n/Border [0 0 2]\n"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfAnnotations, GoToLinkToAPageNeverBegunHasNoDestination)
{
    zpdfTestDocument t;
    t.page(1);
    t.page(3);
    // Page 2 is a gap between two pages that exist, not a number past the end. There is no page
    // object for /Dest to name, so the link is written without that entry and a report tells of
    // it.
    zpdf_rawSetLinkGoToPage(t.doc, 2, "/Fit", nullptr, 0, 0, 10, 10);
    const std::string pdf = t.finish();
    EXPECT_EQ(std::string::npos, pdf.find("/Dest"));
    EXPECT_EQ(std::vector<std::string>{"1 zorPDFLib: Page 2 of a link has not been created; link written without "
                                       "destination"},
              catcher.reports());
    expectQpdfClean(pdf);
}

TEST_F(zpdfAnnotations, NotesAreEscapedOnceAndHexNotesDecoded)
{
    // Both rounds store the same note: hex 54 is "T" and 28296E is "()n". In hex mode the digits
    // are written as given between angle brackets; otherwise the parentheses are escaped.
    for (int hex : {0, 1}) {
        zpdfTestDocument t;
        zpdf_hexStringMode(t.doc, hex);
        t.page(1);
        zpdf_rawSetAnnotation(t.doc, hex ? "54" : "T", hex ? "28296E" : "()n", nullptr, 1, 2, 3, 4);
        const std::string pdf = t.finish();
        EXPECT_EQ(hex ? "<<\n/Type /Annot\n/Subtype /Text\n/Rect [1 2 3 4]\n/T <54>\n/Contents <28296E>\n/Border [0 0 1]\n"
                        "/C [1.0000 1.0000 0.0000]\n/F 0\n>>\n"
                      : "<<\n/Type /Annot\n/Subtype /Text\n/Rect [1 2 3 4]\n/T (T)\n/Contents (\\(\\)n)\n/Border [0 0 1]\n"
                        "/C [1.0000 1.0000 0.0000]\n/F 0\n>>\n",
                  zpdfObjectBody(pdf, 6));
        int status = -1;
        // qpdf prints the string decoded, so both spellings must come back as ()n. A note escaped
        // twice would still show backslashes here.
        const std::string json = zpdfToolOn("qpdf --json=1 --json-key=objects", pdf, path("n.pdf"), &status);
        EXPECT_NE(std::string::npos, json.find("\"/Contents\": \"()n\"")) << json;
    }
}

TEST_F(zpdfAnnotations, NoteFromATextFile)
{
    zpdfTestDocument t;
    t.page(1);
    vmrWriteFile(path("note.txt"), {'l', 'i', 'n', 'e', '\n', '(', 0, 'x'});
    EXPECT_EQ(0, zpdf_rawIncludeTextFileAsAnnotation(t.doc, "Title", path("note.txt").c_str(), nullptr, 0, 0, 9, 9));
    // A text file that cannot be opened gives -1 and one report; the annotation made before it is
    // still written.
    EXPECT_EQ(-1, zpdf_rawIncludeTextFileAsAnnotation(t.doc, "Title", path("absent.txt").c_str(), nullptr, 0, 0, 9, 9));
    const std::string pdf = t.finish();
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 6).find(std::string("/Contents (line\\n\\(\0x)\n", 17)));
    EXPECT_EQ(std::vector<std::string>{"1 zorPDFLib: cannot open annotation text file: " + path("absent.txt")},
              catcher.reports());
}

TEST_F(zpdfAnnotations, FullTableIsReportedAndTheAnnotationSkipped)
{
    // The fourth limit is the number of annotations, here one. Notes and links share that table:
    // the second note and the URL link are both refused, each with its own report, and /Annots
    // lists object 6 alone.
    const _zpdf_limits limits = {0, 0, 0, 1, 0};
    zpdfTestDocument t(&limits);
    t.page(1);
    zpdf_rawSetAnnotation(t.doc, "a", "b", nullptr, 0, 0, 1, 1);
    zpdf_rawSetAnnotation(t.doc, "a", "b", nullptr, 0, 0, 1, 1);
    zpdf_rawSetActionURL(t.doc, "u", nullptr, 0, 0, 1, 1);
    const std::string pdf = t.finish();
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 4).find("/Annots [ 6 0 R ]\n"));
    const std::vector<std::string> expected = {"1 zpdf: too many annotations in this PDF: 1",
                                               "1 zorPDFLib: too many annotations in this PDF: 1"};
    EXPECT_EQ(expected, catcher.reports());
}

TEST_F(zpdfAnnotations, ButtonWithHighlightAndIconTakesFourNumbers)
{
    zpdfTestDocument t;
    t.page(1);
    // The icon is image object 6; the button, its scripts and its icon
    // appearance are 7 to 10.
    zpdf_rawSetWidgetAnnotation(t.doc, 5, "http://example.com", nullptr, icon.c_str(), 0, 10, 20, -1, 0, 0x0000FF);
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    EXPECT_EQ("<<\n/Type /Annot\n/Subtype /Widget\n/Rect [10 20 42 36]\n/A << /S /URI\n/URI (http://example.com)\n>>\n"
              "/F 0\n/H /N\n/AA << /Fo 8 0 R /Bl 9 0 R>>\n/FT /Btn\n/Ff 65536\n/T (Button_7)\n/TU (http://example.com)\n"
              "/MK << /BC 0 /I 10 0 R /TP 1>>\n/AP <</N 10 0 R >>\n>>\n",
              zpdfObjectBody(pdf, 7));
    // The field name carries the widget's object number, and the script finds the button by that
    // name. The script for gaining focus draws the border; the one for losing it, object 9, makes
    // it transparent again.
    EXPECT_EQ("<<\n/S /JavaScript\n/JS (var f = this.getField\\(\"Button_7\"\\);\\rf.strokeColor = [\"RGB\", 1.0000, "
              "0.0000, 0.0000];\\rf.fillColor = color.transparent;\\r)\n>>\n",
              zpdfObjectBody(pdf, 8));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 9).find("f.strokeColor = color.transparent;"));
    EXPECT_NE(std::string::npos,
              zpdfObjectBody(pdf, 10).find("/Resources << /XObject << /MA0 6 0 R >> /ProcSet [ /PDF /ImageC ] >> >>\n"
                                           "stream\nq\n1 0 0 1 0 0 cm\n32.00 0 0 16.00 0 0 cm\n/MA0 Do\nQ\nendstream\n"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfAnnotations, ButtonVariants)
{
    // withAttributes decides whether the call gets the attributes or null, so a case with {} tests
    // the defaults and not a set of zeros.
    struct Case {
        const char* name;
        int type;
        const char* action;
        _zpdf_annot_attributes attributes;
        bool withAttributes;
        int highlight;
        const char* present;  // in the widget, or null
        const char* absent;   // not in the document, or null
    };
    // Flag 0x40 suppresses the scripts although a highlight is given, and adds 1 to /Ff. Without
    // scripts the appearance directly follows button 10 as object 11. In the last case the page
    // part has nine zeros before 3999; it is read as page 0, so no /Dest is written.
    const Case cases[] = {
        {"no scripts with flag 0x40", 4, "", {0x40, 0, nullptr, nullptr, 1, 0, 0}, true, 0xFF, "/Ff 65537\n", "/AA"},
        {"no colour: no appearance", 4, "", {0, 0, nullptr, nullptr, -1, 0, 0}, true, -1, "/Ff 65536\n", "/AP"},
        {"default colour: a rectangle", 4, "", {}, false, -1, "/MK << /BC 0 /I 11 0 R /TP 1>>", nullptr},
        {"page and destination", 6, "3;/XYZ 0 0 0", {}, false, -1, "/Dest [8 0 R /XYZ 0 0 0]\n", nullptr},
        {"page alone", 6, "3", {}, false, -1, "/Dest [8 0 R /Fit]\n", nullptr},
        {"long page part", 6, "0000000003999;/Fit", {}, false, -1, "/TU (Page 0)\n", "/Dest"},
    };
    for (const Case& c : cases) {
        zpdfReportCatcher reports;
        zpdfTestDocument t;
        t.page(1);
        t.page(2);
        t.page(3);
        zpdf_setCurrentPage(t.doc, 1);
        zpdf_rawSetWidgetAnnotation(t.doc, c.type, c.action, c.withAttributes ? &c.attributes : nullptr, nullptr, 0,
                                    0, 0, 20, 10, c.highlight);
        const std::string pdf = t.finish();
        // Pages 4, 6, 8; the button is 10.
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 10).find(c.present)) << c.name << zpdfObjectBody(pdf, 10);
        if (c.absent != nullptr) {
            EXPECT_EQ(std::string::npos, pdf.find(c.absent)) << c.name;
        }
        expectQpdfClean(pdf);
    }
}

TEST(zpdfAnnotationBorders, WidthIsTheThirdNumberOfTheBorder)
{
    struct Case {
        const char* border;
        float width;
    };
    // The width falls back to 1 when there is no border text, when it has fewer than three
    // numbers, or when the third is not a number. A space after the closing bracket does no harm.
    const Case cases[] = {{"[0 0 2]", 2}, {"[1 1]", 1}, {nullptr, 1}, {"[0 0 x]", 1}, {"[0 0 0.5] ", 0.5f}};
    for (const Case& c : cases) {
        _zpdf_annotation a{};
        a.border = const_cast<char*>(c.border);
        EXPECT_FLOAT_EQ(c.width, _zpdf_getAnnotBorderWidth(&a)) << (c.border ? c.border : "none");
    }
}

} // namespace
