/*
 * Checks a PDF-writing C library from three sides: the exact operator text a drawing call leaves
 * in the content stream, the objects in the finished PDF, and how outside tools read that PDF.
 * Most tests open a one-page document held in memory, draw, take the stream text and compare it,
 * then finish the document and search its bytes. Where structure or looks matter, the bytes are
 * saved to a temporary file for qpdf to check or pdftoppm to render. Error reports gather in one
 * list shared by the tests, so their number and order are part of what is expected. Further tests
 * cover axis and calendar steps, number formatting and the box around painted paths.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vmrPicture.h"
#include "zpdfTestSupport.h"

namespace {
// A part of the first page as pdftoppm shows it at 72 dots an inch: from
// (x, y) pixels of the page's top-left corner, w x h pixels.
vmrPicture shownAt72(const std::string& path, int x, int y, int w, int h)
{
    // At 72 dots an inch one pixel is one point, so tests can turn page points into pixels by
    // flipping y alone. No output name is passed, so pdftoppm writes the picture to standard
    // output.
    return vmrReadNetpbm(zpdfRun("pdftoppm -r 72 -singlefile -x " + std::to_string(x) + " -y " + std::to_string(y) +
                                 " -W " + std::to_string(w) + " -H " + std::to_string(h) + " '" + path + "'"));
}

// The three colour bytes of a pixel, from the top-left corner.
std::string colourAt(const vmrPicture& p, int x, int y)
{
    // Rows follow each other without padding, three bytes a pixel: (25, 75) in a picture 200 wide
    // starts at byte (75 * 200 + 25) * 3 = 45075. The point must lie inside the picture. The
    // explicit length 3 keeps zero bytes in the string.
    return std::string(reinterpret_cast<const char*>(&p.rgb[(static_cast<size_t>(y) * p.width + x) * 3]), 3);
}
} // namespace

namespace {

// Width and height in points; the tests that render rely on the height 792 to find the bottom of
// the page.
const char letter[] = "0 0 612 792";

// A document with its first page open and its content in memory. It owns doc and closes it on
// leaving scope, also when an ASSERT ends a test early, so it must not be copied.
struct Page {
    _zpdf_doc* doc;
    Page()
    {
        doc = zpdf_open(0, nullptr);
        zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        // The list of reports outlives a single document; without clearing it, reports from an
        // earlier test would upset the counts.
        zpdfCaught().clear();
    }
    ~Page() { zpdf_close(doc); }
    // Hands over what was drawn since the last call and empties the stream. What is taken no
    // longer reaches the finished page, so a test that needs marks in the PDF draws them after its
    // last take().
    std::string take()
    {
        _zpdf_memoryStream* s = doc->currentContentStream;
        // The text is copied by its length, before the stream is cleared and its buffer can be
        // reused.
        std::string out(reinterpret_cast<char*>(s->buffer), s->length);
        zpdf_clearMemoryStream(s);
        return out;
    }
    // Closes the page's writing and returns the whole PDF as bytes. Nothing can be drawn
    // afterwards, though doc itself stays open until the destructor.
    std::string finish()
    {
        zpdf_setDevTest(doc, 1);
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        return zpdfMemoryPDF(doc);
    }
};

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search moves on by one character, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string saved(const std::string& pdf, const char* name)
{
    const std::string path = std::string(::testing::TempDir()) + name;
    // Binary mode matters: a PDF locates its objects by byte offset, and a translated line end
    // would shift them.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
    return path;
}

// qpdf ends with a status other than 0 for warnings as well as errors, so a file it could repair
// fails here too. Its output is shown on failure.
void expectCleanQpdf(const std::string& path)
{
    int status = 0;
    const std::string out = zpdfRun("qpdf --check " + path, &status);
    EXPECT_EQ(0, status) << out;
}

TEST(zpdfGraphics, OperatorTexts)
{
    Page page;
    // The cases run in order on one page, so graphics state carries over while take() keeps the
    // texts apart. Some expectations are easy to misread: stroke adjustment writes no operator, so
    // "3 i" stands alone; rotating by 90 gives a tiny negative cosine, printed as -0.0000; and a
    // line relative to a rectangle starts at its lower-left corner, (1, 2) + (1, 1) = (2, 3).
    const struct {
        // Lambdas that capture nothing convert to this plain function pointer, so a case can use
        // nothing but the document it is given.
        void (*call)(_zpdf_doc*);
        const char* text;
    } cases[] = {
        {[](_zpdf_doc* d) { zpdf_setgray(d, 0.5f); }, "0.5000 g\n0.5000 G\n"},
        {[](_zpdf_doc* d) { zpdf_gsave(d); zpdf_grestore(d); }, "\nq\nQ\n"},
        {[](_zpdf_doc* d) { zpdf_setrgbcolor(d, 1, 0, 0.25f); }, "1.0000 0.0000 0.2500 rg\n1.0000 0.0000 0.2500 RG\n"},
        {[](_zpdf_doc* d) { zpdf_setcmykcolorStroke(d, 0, 1, 0, 0.5f); }, "0.0000 1.0000 0.0000 0.5000 K\n"},
        {[](_zpdf_doc* d) { zpdf_nodash(d); zpdf_setdash(d, "[2 3] 0"); }, "[] 0 d\n[2 3] 0 d\n"},
        {[](_zpdf_doc* d) { zpdf_setstrokeadjust(d, 1); zpdf_setflat(d, 3); }, "3 i\n"},
        {[](_zpdf_doc* d) { zpdf_setlinejoin(d, 1); zpdf_setlinecap(d, 2); }, "1 j\n2 J\n"},
        {[](_zpdf_doc* d) { zpdf_setmiterlimit(d, 4); zpdf_setlinewidth(d, 0.15f); }, "4.0000 M\n0.1500 w\n"},
        {[](_zpdf_doc* d) { zpdf_rotate(d, 90); }, "-0.0000 1.0000 -1.0000 -0.0000 0.0000 0.0000 cm\n"},
        {[](_zpdf_doc* d) { zpdf_rawTranslate(d, 5, 6); zpdf_scale(d, 2, 3); },
         "1.0000 0.0000 0.0000 1.0000 5.0000 6.0000 cm\n2.0000 0.0000 0.0000 3.0000 0.0000 0.0000 cm\n"},
        {[](_zpdf_doc* d) { zpdf_rawMoveto(d, 1.23456f, 2); }, "1.235 2.000 m\n"},
        {[](_zpdf_doc* d) {
             // Relative calls come out as absolute points: 10 + 5 gives 15, 15, and then 15 - 5
             // gives 15, 10. The library therefore has to keep the current point up to date after
             // each call.
             zpdf_rawMoveto(d, 10, 10);
             zpdf_rawRmoveto(d, 5, 5);
             zpdf_rawRlineto(d, 0, -5);
         },
         "10.000 10.000 m\n15.000 15.000 m\n15.000 10.000 l\n"},
        {[](_zpdf_doc* d) { zpdf_rawRect(d, 1, 2, 3, 4); zpdf_rawRlineto(d, 1, 1); }, "1.000 2.000 3.000 4.000 re\n2.000 3.000 l\n"},
        {[](_zpdf_doc* d) { zpdf_rawRectRotated(d, 10, 20, 30, 40, 0); },
         "10.000 20.000 m\n40.000 20.000 l\n40.000 60.000 l\n10.000 60.000 l\nh\n"},
        {[](_zpdf_doc* d) { zpdf_rawQuickCircle(d, 5, 5, 0); },
         "5.000 5.000 m\n5.000 5.000 5.000 5.000 5.000 5.000 c\n5.000 5.000 5.000 5.000 5.000 5.000 c\nh\n"},
        {[](_zpdf_doc* d) {
             zpdf_stroke(d); zpdf_fill(d); zpdf_eofill(d); zpdf_fillAndStroke(d);
             zpdf_eofillAndStroke(d); zpdf_clip(d); zpdf_eoclip(d); zpdf_newpath(d); zpdf_closepath(d);
         },
         "S\nf\nf*\nB\nB*\nW\nW*\nn\nh\n"},
    };
    for (const auto& c : cases) {
        c.call(page.doc);
        EXPECT_EQ(c.text, page.take());
    }
}

// A dash pattern of thousands of entries (longer than a formatted line may
// be) is written whole: it was left out.
TEST(zpdfGraphics, ALongDashPatternIsWrittenWhole)
{
    Page page;
    // The pattern is 1 + 2000 * 7 + 14 = 14015 characters long. Its last entry is 9 where the
    // others are 4, so a cut at the end would show.
    std::string dash = "[";
    for (int i = 0; i < 2000; ++i)
        dash += "4.0000 ";
    dash += "9.0000] 0.0000";
    zpdf_setdash(page.doc, dash.c_str());
    EXPECT_EQ(dash + " d\n", page.take());
}

TEST(zpdfGraphics, CirclesAndArcs)
{
    Page page;
    zpdf_rawCircle(page.doc, 100, 100, 10);
    const std::string circle = page.take();
    // Position 0 means the text begins with this move: the circle starts at its rightmost point,
    // 100 + 10. Four curves follow, one for each quarter, and then the path is closed.
    EXPECT_EQ(0u, circle.find("110.000 100.000 m\n"));
    EXPECT_EQ(4, count(circle, " c\n"));
    EXPECT_EQ("h\n", circle.substr(circle.size() - 2));

    // An arc is split into pieces of at most 90 degrees, so 360 needs 4 curves, 100 needs 2 and 90
    // needs 1. With connect 1 the arc starts with a move of its own; with 0 a line joins it to the
    // current point.
    const struct {
        int connect;
        float start, end;
        int curves;
        const char* first;
    } arcs[] = {
        {1, 0, 360, 4, " m\n"}, {1, 0, 100, 2, " m\n"}, {0, 90, 0, 1, " l\n"}, {1, 0, 90, 1, " m\n"},
    };
    for (const auto& a : arcs) {
        zpdf_rawArc(page.doc, a.connect, 0, 0, 10, a.start, a.end);
        const std::string text = page.take();
        EXPECT_EQ(a.curves, count(text, " c\n")) << a.start << " " << a.end;
        // Checks that the operator ends the very first line: in "10.000 0.000 m\n" the line end is
        // at 14 and " m\n" starts at 12, two before it.
        EXPECT_EQ(text.find('\n') - 2, text.find(a.first)) << text;
    }
    // A sweep of 1e30 degrees would take about 1e28 curves, so it must be refused, with nothing
    // written. The count of one report also shows that the arcs above raised none.
    zpdf_rawArc(page.doc, 1, 0, 0, 10, 0, 1e30f);
    EXPECT_EQ("", page.take());
    EXPECT_EQ(1u, zpdfCaught().size());
    // 90 to 0 runs clockwise: from (0, 10) to (10, 0).
    zpdf_rawArc(page.doc, 1, 0, 0, 10, 90, 0);
    const std::string cw = page.take();
    EXPECT_EQ(0u, cw.find("0.000 10.000 m\n")) << cw;
    EXPECT_NE(std::string::npos, cw.find("10.000 0.000 c\n")) << cw;
}

TEST(zpdfGraphics, DomainUnitsAndMesh)
{
    Page page;
    _zpdf_domain* chart = zpdf_createPlotDomain(0, 0, 0, 100, 100, 200, 100, 0, 10, 0, 50);
    // The domain that was in force is kept, to be put back before the test's own domains are
    // freed.
    _zpdf_domain* pageDomain = zpdf_setPlotDomain(page.doc, chart);
    // The chart covers 200 x 100 points from (100, 100), with x from 0 to 10 and y from 0 to 50.
    // So (5, 25) lands on 100 + 5 / 10 * 200 = 200 and 100 + 25 / 50 * 100 = 150. Sizes are scaled
    // but not shifted: 10 by 50 becomes 200 by 100.
    zpdf_moveto(page.doc, 5, 25);
    zpdf_rect(page.doc, 0, 0, 10, 50);
    EXPECT_EQ("200.000 150.000 m\n100.000 100.000 200.000 100.000 re\n", page.take());

    // The second argument picks the axis, 0 for x and 1 for y; the fourth is the major step and
    // the last the minor one.
    zpdf_setLinearMeshParams(chart, 0, 0, 5, 0, 0);
    zpdf_setLinearMeshParams(chart, 1, 0, 50, 0, 25);
    zpdf_drawMeshForDomain(chart);
    const std::string mesh = page.take();
    // Minor x step 0 draws no minor x lines and is reported; the major ones
    // at 0, 5 and 10 and the y lines at 0, 25, 50 (minor) and 0, 50 (major).
    EXPECT_EQ(3 + 3 + 2, count(mesh, "S\n"));
    ASSERT_EQ(1u, zpdfCaught().size());
    EXPECT_NE(std::string::npos, zpdfCaught()[0].find("Mesh step 0"));

    // The x axis is logarithmic from 1 to 100 over 300 points, so 10 sits halfway: log 10 / log
    // 100 * 300 = 150.
    _zpdf_domain* log = zpdf_createPlotDomain(1, 0, 0, 0, 0, 300, 100, 1, 100, 0, 1);
    zpdf_setPlotDomain(page.doc, log);
    // Step 2 is wider than the y range of 0 to 1, so a single line at 0 remains, drawn once as
    // major and once as minor. These are the two ones in the sum below.
    zpdf_setLinearMeshParams(log, 1, 0, 2, 0, 2);
    zpdf_drawMeshForDomain(log);
    const std::string logMesh = page.take();
    // 1, 10, 100 in the major width, 2..9 and 20..90 in the minor one.
    EXPECT_EQ(19 + 1 + 1, count(logMesh, "S\n"));
    EXPECT_NE(std::string::npos, logMesh.find("150.000 0.000 m\n")); // x 10
    // The fill sits between q and Q so its grey does not leak into later drawing. The clip first
    // drops any open path with n, and ends with n so the rectangle limits drawing without being
    // painted.
    zpdf_fillDomainWithGray(log, 0.5f);
    zpdf_clipDomain(log);
    EXPECT_EQ("\nq\n0.000 0.000 300.000 100.000 re\n0.5000 g\nf\nQ\nn\n0.000 0.000 300.000 100.000 re\nW\nn\n",
              page.take());

    _zpdf_domain* orphan = zpdf_createPlotDomain(0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1);
    // The orphan was never set on a document, so its report is looked for in this catcher and not
    // in the document's list.
    zpdfReportCatcher catcher;
    zpdf_drawMeshForDomain(orphan);
    EXPECT_EQ("", page.take());
    EXPECT_EQ(1u, catcher.reports().size());
    // The page's own domain goes back first; otherwise the document would still point at a domain
    // freed just below.
    zpdf_setPlotDomain(page.doc, pageDomain);
    zpdf_freePlotDomain(orphan);
    zpdf_freePlotDomain(log);
    zpdf_freePlotDomain(chart);
}

TEST(zpdfGraphics, BlendModesAndSeparations)
{
    Page page;
    // Setting the same mode again must reuse GS0, which is why the finished file holds one /BM
    // /Screen. The unknown mode 16 writes nothing and is reported.
    zpdf_setBlendMode(page.doc, 2);
    zpdf_setBlendMode(page.doc, 2);
    zpdf_setBlendMode(page.doc, 16);
    EXPECT_EQ("/GS0 gs\n/GS0 gs\n", page.take());
    for (int plane = 0; plane < 4; ++plane)
        _zpdf_checkAndCreateSeparationCS(page.doc, plane, 3);
    // Plane 0 is already there and adds nothing; plane 4 and colour space value 2 are refused. The
    // count therefore stays at 4, with one report for each refusal.
    _zpdf_checkAndCreateSeparationCS(page.doc, 0, 3);
    _zpdf_checkAndCreateSeparationCS(page.doc, 4, 3);
    _zpdf_checkAndCreateSeparationCS(page.doc, 0, 2);
    EXPECT_EQ(4, page.doc->separationCount);
    const std::vector<std::string> reports = {
        "1 zorPDFLib: Invalid BlendMode: 16.",
        "1 zorPDFLib: Color Plane passed to _zpdf_checkAndCreateSeparationCS() is invalid",
        "1 zorPDFLib: Color space value passed to _zpdf_checkAndCreateSeparationCS() is invalid. Value is 2",
    };
    EXPECT_EQ(reports, zpdfCaught());
    // A plane that is present must be found before the limit is looked at, so asking for it in a
    // full table is no error.
    page.doc->maxSeparations = 4;
    _zpdf_checkAndCreateSeparationCS(page.doc, 3, 3); // present: no report
    page.doc->separationCount = 4;
    page.doc->separations[3].plane = 2; // leave plane 3 out to force the limit
    _zpdf_checkAndCreateSeparationCS(page.doc, 3, 3);
    EXPECT_EQ("1 zorPDFLib: Too many Separation color spaces in this PDF.Maximum is 4", zpdfCaught().back());
    // Plane 3 is restored because the finished file must still hold all four separations, Black
    // included.
    page.doc->separations[3].plane = 3;

    const std::string pdf = page.finish();
    EXPECT_EQ(0u, pdf.find("%PDF-1.4\n"));
    EXPECT_EQ(1, count(pdf, "/BM /Screen \n"));
    EXPECT_EQ(1, count(pdf, "/ExtGState <<\n/GS0 "));
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black"})
        EXPECT_NE(std::string::npos, pdf.find(std::string("[/Separation /") + name + " /DeviceCMYK ")) << name;
    // This is the Magenta function. From a tint t the stack grows to t 0, exch makes it 0 t, and
    // two more sums give 0 t 0 0: the tint in the second of four inks. The range lets that ink
    // alone reach 1. The code between the braces, braces included, is 32 characters, matching
    // /Length.
    EXPECT_NE(std::string::npos,
              pdf.find("/FunctionType 4 /Domain [0.0 1.0] /Range [0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0] /Length 32>>\n"
                       "stream\n{ 0 0 add exch 0 0 add 0 0 add }\nendstream\n"));
    expectCleanQpdf(saved(pdf, "blend.pdf"));
}

TEST(zpdfGraphics, ProfilesAndOutputIntents)
{
    Page page;
    const unsigned char* bytes = nullptr;
    EXPECT_EQ(-1, zpdf_color_getProfileBuffer(page.doc, 0, &bytes));
    EXPECT_EQ(-1, zpdf_color_getProfileBuffer(page.doc, 1, nullptr));
    // Both sRGB kinds are the published version 2 profile: its header names
    // its own size, the 'acsp' signature, version 2 and the RGB to XYZ class.
    for (int kind : {1, 2}) {
        ASSERT_EQ(3024, zpdf_color_getProfileBuffer(page.doc, kind, &bytes)) << kind;
        // The size is stored highest byte first: 0x0BD0 = 11 * 256 + 208 = 3024, the length
        // returned above. The explicit 4 is needed because the text starts with zero bytes.
        EXPECT_EQ(std::string("\x00\x00\x0b\xd0", 4), std::string(reinterpret_cast<const char*>(bytes), 4));
        EXPECT_EQ(2, bytes[8]);
        EXPECT_EQ("mntrRGB XYZ ", std::string(reinterpret_cast<const char*>(bytes) + 12, 12));
        EXPECT_EQ("acsp", std::string(reinterpret_cast<const char*>(bytes) + 36, 4));
    }
    EXPECT_STREQ("sRGB IEC61966-2-1 withBPC", zpdf_color_getProfileName(page.doc, 2));
    EXPECT_EQ(3, zpdf_color_getProfileComponentCount(page.doc, 1));
    EXPECT_EQ(0, zpdf_color_getProfileComponentCount(page.doc, 3));
    // A kind without a profile must be refused before anything joins the list, so its head is
    // still null afterwards.
    for (int kind : {0, 3, -1})
        EXPECT_EQ(-1, zpdf_addOutputIntent(page.doc, kind, "GTS_PDFA1"));
    EXPECT_EQ(nullptr, page.doc->outputIntentsHead);
    EXPECT_EQ(1, zpdf_addOutputIntent(page.doc, 1, "GTS_PDFA1"));
    EXPECT_STREQ("sRGB IEC61966-2-1 noBPC", page.doc->outputIntentsHead->identifier);
}

TEST(zpdfPattern, PatternsAndColourSpaces)
{
    Page page;
    // Refused calls use up no id: after the bad type the first pattern is 0, and after the nested
    // attempt the next is 1. Each accepted pattern has to be ended before another can begin.
    EXPECT_EQ(-1, zpdf_beginPattern(page.doc, 4, 1, "1 0 0 1 0 0", nullptr, 1, 1, 1, 1));
    EXPECT_EQ(0, zpdf_beginPattern(page.doc, 2, 1, "1 0 0 1 0 0", "dots", 4, 4, 4, 4));
    EXPECT_EQ(-2, zpdf_beginPattern(page.doc, 2, 1, "1 0 0 1 0 0", nullptr, 1, 1, 1, 1));
    zpdf_rawRect(page.doc, 0, 0, 2, 2);
    zpdf_fill(page.doc);
    zpdf_endPattern(page.doc, 0);
    EXPECT_EQ("", page.take()); // the cell took the drawing
    // A name may be used twice; the pattern gets a new id, but looking up "dots" below still gives
    // the first one, 0.
    EXPECT_EQ(1, zpdf_beginPattern(page.doc, 2, 1, "1 0 0 1 0 0", "dots", 1, 1, 1, 1));
    zpdf_endPattern(page.doc, 1);
    EXPECT_EQ(2, zpdf_beginPattern(page.doc, 2, 1, "1 0 0 1 0 0", nullptr, 1, 1, 1, 1));
    zpdf_endPattern(page.doc, 2);
    EXPECT_EQ(3, zpdf_beginPattern(page.doc, 2, 1, "1 0 0 1 0 0", nullptr, 1, 1, 1, 1));
    zpdf_endPattern(page.doc, 3);
    EXPECT_EQ(0, zpdf_getPattern(page.doc, "dots"));
    EXPECT_EQ(-1, zpdf_getPattern(page.doc, "none"));

    // The result is the index of the colour space, not of the pattern. RGB takes 0, CMYK takes 1,
    // and RGB again finds 0, so two spaces exist after three calls.
    EXPECT_EQ(0, zpdf_setUncoloredPattern(page.doc, 0, 2, 1, 0, 0, 0));
    EXPECT_EQ(1, zpdf_setUncoloredPattern(page.doc, 0, 3, 0, 0, 0, 1));
    EXPECT_EQ(0, zpdf_setUncoloredPattern(page.doc, 0, 2, 0, 1, 0, 0));
    EXPECT_EQ(2, page.doc->patternColorSpaceCount);
    page.take();
    // Grey needs a third space, hence Cs2, and a single colour number before the pattern's name.
    zpdf_setUncoloredPattern(page.doc, 3, 1, 0.5f, 0, 0, 0);
    EXPECT_EQ("/Cs2 cs\n0.5000 /P3 scn\n", page.take());
    zpdf_setUncoloredPattern(page.doc, 9, 1, 0.5f, 0, 0, 0);
    EXPECT_EQ("", page.take());
    const std::vector<std::string> reports = {"1 zorPDFLib: Invalid Pattern Type: 4",
                                              "1 zorPDFLib: Nested Patterns not supported",
                                              "1 zorPDFLib: Invalid pattern id: 9"};
    EXPECT_EQ(reports, zpdfCaught());

    zpdf_rawRect(page.doc, 10, 10, 100, 100);
    zpdf_fill(page.doc);
    const std::string pdf = page.finish();
    EXPECT_EQ(4, count(pdf, "/Type /Pattern\n")); // the empty ones too
    EXPECT_NE(std::string::npos, pdf.find("/Cs0 "));
    EXPECT_NE(std::string::npos, pdf.find("[/Pattern /DeviceRGB]\n"));
    EXPECT_NE(std::string::npos, pdf.find("[/Pattern /DeviceCMYK]\n"));
    EXPECT_EQ(1, count(pdf, "/P0 ")); // listed once in the page resources
    expectCleanQpdf(saved(pdf, "patterns.pdf"));
}

TEST(zpdfPattern, PredefinedPatterns)
{
    Page page;
    for (int bad : {0, -1, 17})
        EXPECT_EQ(-2, zpdf_setPredefinedPattern(page.doc, bad, 2, 0));
    EXPECT_EQ("1 zorPDFLib: Invalid predefined pattern id: 17", zpdfCaught().back());
    // For RGB the lowest byte is red: 255 gives 1 0 0. For CMYK below, the highest byte is cyan,
    // and the u in 255u keeps the shift out of the sign bit. Both select P0, since the cell holds
    // no colour and one pattern serves both spaces.
    EXPECT_EQ(0, zpdf_setPredefinedPattern(page.doc, 3, 2, 255));
    EXPECT_EQ("/Cs0 cs\n1.0000 0.0000 0.0000 /P0 scn\n", page.take());
    EXPECT_EQ(0, zpdf_setPredefinedPattern(page.doc, 3, 3, 255u << 24));
    EXPECT_EQ("/Cs1 cs\n1.0000 0.0000 0.0000 0.0000 /P0 scn\n", page.take());
    EXPECT_EQ(1, page.doc->patternCount);
    // Every predefined pattern builds; 16 paints a square solid, 15 nothing.
    for (int n = 1; n <= 16; ++n)
        zpdf_setPredefinedPattern(page.doc, n, 2, 0x0000FF);
    // Drops the sixteen selections, so the finished page holds just the two squares drawn next.
    page.take();
    zpdf_setPredefinedPattern(page.doc, 16, 2, 0xFF0000); // blue: red is the lowest byte
    zpdf_rawRect(page.doc, 0, 0, 50, 50);
    zpdf_fill(page.doc);
    zpdf_setPredefinedPattern(page.doc, 15, 2, 0x0000FF);
    zpdf_rawRect(page.doc, 100, 0, 50, 50);
    zpdf_fill(page.doc);
    const std::string pdf = page.finish();
    EXPECT_NE(std::string::npos, pdf.find("/BBox [0 0 0.600000 0.600000]\n/XStep 1.200000\n/YStep 1.200000\n"));
    EXPECT_NE(std::string::npos, pdf.find("/XStep 9.537499\n"));
    EXPECT_NE(std::string::npos, pdf.find("0.000 8.387 m\n1.262 9.650 l\n3.562 9.650 l\n0.000 6.087 l\n"));
    EXPECT_NE(std::string::npos, pdf.find("9.650 7.787 m\n5.925 9.650 l\n3.725 9.650 l\n9.650 6.687 l\n"));
    const std::string path = saved(pdf, "predefined.pdf");
    expectCleanQpdf(path);
    // The page is 792 high, so rows from 692 on show its bottom 100 points. The point (25, 25) is
    // row 792 - 25 - 692 = 75, the middle of the first square; column 125 is the middle of the
    // second.
    const vmrPicture shown = shownAt72(path, 0, 692, 200, 100);
    ASSERT_EQ(200u, shown.width);
    auto at = [&](int x, int y) { return colourAt(shown, x, y); };
    EXPECT_EQ(std::string("\x00\x00\xff", 3), at(25, 75)); // inside the solid square
    EXPECT_EQ(std::string("\xff\xff\xff", 3), at(125, 75)); // the empty pattern
}

TEST(zpdfCalendar, StepsAndWidening)
{
    // The range is widened to multiples of the major step: -12 to 47 with step 10 becomes -20 to
    // 50. An empty range, 0 to 0, still gets a width. The values are small whole numbers, which
    // float holds exactly, so plain equality will do.
    const struct {
        float lo, hi, min, max, major, minor;
    } linear[] = {{0, 73, 0, 80, 20, 10}, {0, 0, -10, 0, 5, 1}, {-12, 47, -20, 50, 10, 5}};
    for (const auto& c : linear) {
        float out[6];
        zpdf_suggestLinearDomainParams(&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], c.lo, c.hi);
        EXPECT_EQ(c.min, out[0]);
        EXPECT_EQ(c.max, out[1]);
        EXPECT_EQ(c.major, out[3]);
        EXPECT_EQ(c.minor, out[5]);
    }
    int u[4];
    _setDefaultTimeBumpVar(&u[0], &u[1], &u[2], &u[3], 1.1f);
    EXPECT_EQ(6, u[3]);
    _setDefaultTimeBumpVar(&u[0], &u[1], &u[2], &u[3], 1.2f);
    EXPECT_EQ(3, u[1]);
    _setDefaultTimeBumpVar(&u[0], &u[1], &u[2], &u[3], 200000.0f);
    EXPECT_EQ(100, u[3]);

    struct tm start {};
    // struct tm counts years from 1900 and months from 0, so 126 is 2026 and 3 is April.
    start.tm_year = 126;
    start.tm_mon = 3; // April: 30 days
    start.tm_mday = 28;
    struct tm t = start;
    // Unit 3 steps by days. 28 April + 5 runs past the month's 30 days and lands on 1 May rather
    // than 3 May; the next steps then fall on 5 and 10, multiples of the step.
    _bump_tm_Time(&start, &t, 3, 5);
    EXPECT_EQ(4, t.tm_mon);
    EXPECT_EQ(1, t.tm_mday);
    _bump_tm_Time(&start, &t, 3, 5);
    EXPECT_EQ(5, t.tm_mday);
    _bump_tm_Time(&start, &t, 3, 5);
    EXPECT_EQ(10, t.tm_mday);
    struct tm dec = start;
    dec.tm_mon = 11;
    dec.tm_mday = 31;
    // Unit 4 steps by months; from December it must wrap to month 0 and carry into the year. The
    // same struct serves as start and target here.
    _bump_tm_Time(&dec, &dec, 4, 1);
    EXPECT_EQ(0, dec.tm_mon);
    EXPECT_EQ(127, dec.tm_year);

    struct tm from = start, to = start, outFrom, outTo;
    from.tm_mday = to.tm_mday = 5;
    from.tm_hour = 10;
    from.tm_min = 17;
    to.tm_hour = 11;
    to.tm_min = 43;
    // The ends move outward to full hours: 10:17 goes back to 10:00 and 11:43 goes on to 12:00.
    zpdf_suggestTimeDomainParams(&from, &to, &outFrom, &outTo);
    EXPECT_EQ(10, outFrom.tm_hour);
    EXPECT_EQ(0, outFrom.tm_min);
    EXPECT_EQ(12, outTo.tm_hour);
    EXPECT_EQ(0, outTo.tm_min);
}

// An image drawn while a coloured pattern is open is a resource of the
// pattern's cell, not of the page; the cell repeats it wherever the pattern
// fills. A pattern set as a coloured one must be coloured.
TEST(zpdfPattern, ImageInColouredPatternIsTheCellsResource)
{
    Page page;
    // 2 x 2 RGB pixels, all red, in the lower-left 5 x 5 points of a cell of
    // 10 x 10; a grey pixel drawn on the page itself.
    const unsigned char red[12] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    const unsigned char grey[1] = {128};
    const int id = zpdf_beginPattern(page.doc, 1, 1, "1 0 0 1 0 0", nullptr, 10, 10, 10, 10);
    ASSERT_EQ(0, id);
    EXPECT_EQ(0, zpdf_rawPlaceImageData(page.doc, "CELLIMG", red, sizeof red, 2, 2, 0, 0, 0, 5, 5, 3, 8, 1,
                                        nullptr, 6, 8, nullptr, nullptr, -1, nullptr));
    zpdf_endPattern(page.doc, id);
    // An empty page stream shows that the image's drawing went into the cell, and ending the
    // pattern gives the page its stream back for the next image.
    EXPECT_EQ("", page.take());
    EXPECT_EQ(0, zpdf_rawPlaceImageData(page.doc, "PAGEIMG", grey, sizeof grey, 1, 1, 300, 300, 0, 10, 10, 1, 8, 1,
                                        nullptr, 6, 8, nullptr, nullptr, -1, nullptr));
    EXPECT_EQ(0, zpdf_setColoredPattern(page.doc, id));
    zpdf_rawRect(page.doc, 0, 0, 100, 100);
    zpdf_fill(page.doc);
    // Refused: an uncoloured pattern and no pattern at all.
    const int uncoloured = zpdf_beginPattern(page.doc, 2, 1, "1 0 0 1 0 0", nullptr, 1, 1, 1, 1);
    zpdf_endPattern(page.doc, uncoloured);
    EXPECT_EQ(-1, zpdf_setColoredPattern(page.doc, uncoloured));
    EXPECT_EQ(-1, zpdf_setColoredPattern(page.doc, 7));
    EXPECT_EQ((std::vector<std::string>{"1 zorPDFLib: Invalid pattern id: 1", "1 zorPDFLib: Invalid pattern id: 7"}),
              zpdfCaught());
    const std::string pdf = page.finish();
    EXPECT_NE(std::string::npos, pdf.find("/Pattern cs\n/P0 scn\n"));
    const std::string path = saved(pdf, "image-pattern.pdf");
    expectCleanQpdf(path);

    // Read back: the pattern's resources name the cell's image, the page's
    // only its own.
    auto objectOf = [&](const std::string& head) {
        const size_t at = pdf.find(head);
        if (at == std::string::npos)
            return std::string();
        const size_t start = pdf.rfind("\n", pdf.rfind(" 0 obj", at)) + 1;
        return pdf.substr(start, pdf.find(' ', start) - start);
    };
    const std::string patternObject = objectOf("/Type /Pattern\n/PatternType 1\n/PaintType 1");
    ASSERT_FALSE(patternObject.empty()) << pdf;
    const std::string shown = zpdfRun("qpdf --show-object=" + patternObject + " " + path);
    const size_t xobject = shown.find("/XObject << /MA0 ");
    ASSERT_NE(std::string::npos, xobject) << shown;
    EXPECT_EQ(std::string::npos, shown.find("/MA1")) << shown;
    // 17 is the length of the text searched for above, so this starts right after "/MA0 " and
    // takes the object number, up to the next space.
    const std::string imageObject = shown.substr(xobject + 17, shown.find(' ', xobject + 17) - xobject - 17);
    const std::string image = zpdfRun("qpdf --show-object=" + imageObject + " " + path);
    EXPECT_NE(std::string::npos, image.find("/Subtype /Image")) << image;
    EXPECT_NE(std::string::npos, image.find("/Width 2")) << image;
    // The line end in the search text keeps it from matching the page tree's "/Type /Pages".
    const std::string pageObject = objectOf("/Type /Page\n");
    ASSERT_FALSE(pageObject.empty()) << pdf;
    const std::string pageShown = zpdfRun("qpdf --show-object=" + pageObject + " " + path);
    EXPECT_NE(std::string::npos, pageShown.find("/MA1 ")) << pageShown;
    EXPECT_EQ(std::string::npos, pageShown.find("/MA0 ")) << pageShown;
    EXPECT_NE(std::string::npos, pageShown.find("/Pattern << /P0 ")) << pageShown;

    // Rendered at 72 dots per inch: red in the lower-left quarter of every
    // 10-point cell up to 100 points, white elsewhere; the grey pixel apart.
    const vmrPicture rendered = shownAt72(path, 0, 672, 120, 120);
    ASSERT_EQ(120u, rendered.width);
    // (x, y) in points from the page's lower-left corner.
    auto at = [&](int x, int y) { return colourAt(rendered, x, 119 - y); };
    int redCells = 0, whiteCells = 0;
    for (int cx = 0; cx < 10; ++cx)
        for (int cy = 0; cy < 10; ++cy) {
            // The samples at 2 and 7 sit well inside the red quarter and the white rest of a cell,
            // away from edges that smoothing could tint. For cell (3, 0) they are points (32, 2)
            // and (37, 7).
            redCells += at(10 * cx + 2, 10 * cy + 2) == std::string("\xff\x00\x00", 3) ? 1 : 0;
            whiteCells += at(10 * cx + 7, 10 * cy + 7) == std::string("\xff\xff\xff", 3) ? 1 : 0;
        }
    EXPECT_EQ(100, redCells);
    EXPECT_EQ(100, whiteCells);
    // At (102, 2) the next cell would be red if the pattern ran on past the rectangle's edge at
    // 100.
    EXPECT_EQ(std::string("\xff\xff\xff", 3), at(102, 2)) << "nothing beyond the filled rectangle";
}

TEST(zpdfPattern, FileModePageGetsItsContentBack)
{
    const std::string dir = ::testing::TempDir();
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setOutputFilename(doc, (dir + "pattern-file.pdf").c_str());
    // Content goes to a temporary file instead of memory; this and the paths are set before
    // zpdf_init.
    zpdf_useContentMemStream(doc, 0);
    zpdf_setTemporaryPath(doc, dir.c_str());
    zpdf_setDevTest(doc, 1);
    zpdf_enableCompression(doc, 1);
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    zpdf_setPredefinedPattern(doc, 11, 3, 0xFF000000u); // built in memory, selected in the file
    zpdf_rawRect(doc, 10, 10, 200, 200);
    zpdf_fill(doc);
    // Building the pattern switches to memory for a while. The switch must be undone, or the
    // rectangle and fill would miss the page's file.
    EXPECT_EQ(0, doc->contentInMemory);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    // The document is closed before qpdf opens the output, so the file is complete on disk.
    zpdf_close(doc);
    int status = 0;
    const std::string out = zpdfRun("qpdf --check " + dir + "pattern-file.pdf", &status);
    EXPECT_EQ(0, status) << out;
    // The page was compressed; the --qdf form has its streams unpacked, so operators can be
    // searched as plain text.
    const std::string content = zpdfRun("qpdf --qdf --object-streams=disable " + dir + "pattern-file.pdf -");
    EXPECT_NE(std::string::npos, content.find("/Cs0 cs\n1.0000 0.0000 0.0000 0.0000 /P0 scn\n\n10.000 10.000 200.000 200.000 re\nf\n"))
        << content;
    EXPECT_NE(std::string::npos, content.find("/PaintType 2"));
}

} // namespace

// Content numbers are written by our own formatter; it must give printf's
// bytes for every value, ties and signed zeros included, and the value a
// reader reads back from them is worked out without reading them.
#include "zpdfPrivate.h"
#include <cmath>
#include <random>

namespace {

TEST(zpdfFormatFixed, WritesWhatPrintfWrites)
{
    std::vector<double> values = {0.0,     -0.0,     -0.0001,  0.0005, 0.00049999, 1.0005,  2.5,     -2.5,
                                  99.9995, 0.999999, 1e8,      -1e9,   1e300,      HUGE_VAL, -HUGE_VAL, NAN,
                                  612.0,   791.9999, 0.33333333, 12345678.9};
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-20000, 20000);
    for (int i = 0; i < 200000; i++) {
        values.push_back(wide(rng));
        values.push_back(std::round(wide(rng) * 2000) / 2000); // ties at three decimals
        // Passing through float gives values with float's rounding error, as the drawing calls
        // that take float arguments do.
        values.push_back(static_cast<double>(static_cast<float>(wide(rng) / 1440.0 * 72.0)));
    }
    // Each buffer must hold the longest text: 1e300 at six decimals is 301 digits, a point and 6
    // more, 308 characters, plus the closing zero.
    char ours[ZPDF_FIXED_MAX], theirs[ZPDF_FIXED_MAX];
    int wrong = 0;
    for (double v : values)
        for (int decimals = 0; decimals <= 6; decimals++) {
            size_t n = zpdfFormatFixed(ours, v, decimals);
            // The returned length marks where the text ends; strcmp needs the zero put there.
            ours[n] = 0;
            std::snprintf(theirs, sizeof theirs, "%.*f", decimals, v);
            // The counter rises on a mismatch alone, and both checks share it: the first five are
            // described, the rest just counted.
            if (std::strcmp(ours, theirs) != 0 && wrong++ < 5)
                ADD_FAILURE() << v << " at " << decimals << ": " << ours << " != " << theirs;
            const double read = std::strtod(theirs, nullptr), known = zpdfWrittenValue(v, decimals);
            // NaN never equals itself, so it needs its own test. Signed zeros compare equal here;
            // the text comparison above is what tells them apart.
            if (!(read == known || (std::isnan(read) && std::isnan(known))) && wrong++ < 5)
                ADD_FAILURE() << v << " at " << decimals << " reads " << read << ", not " << known;
        }
    EXPECT_EQ(0, wrong);
}

} // namespace

// The paint box a tagged figure takes its layout box from covers the paths
// stroked or filled while it is collected, by the curves' own extent (not
// their control points), and not the paths that only clip or are dropped;
// it held pictures alone.
TEST(zpdfGraphics, PaintBoxCoversPaintedPathsNotClips)
{
    struct Case {
        const char* name;
        std::function<void(_zpdf_doc*)> draw;
        // What zpdf_endPaintBox must return: 1 if something was painted, 0 if not, in which case
        // box is not compared.
        int painted;
        float box[4]; // left, bottom, right, top
    } cases[] = {
        {"clip",
         [](_zpdf_doc* d) {
             zpdf_rawRect(d, 10, 10, 50, 50);
             zpdf_clip(d);
             zpdf_newpath(d);
         },
         0, {0, 0, 0, 0}},
        {"dropped path",
         [](_zpdf_doc* d) {
             zpdf_rawMoveto(d, 10, 10);
             zpdf_rawLineto(d, 90, 90);
             zpdf_newpath(d);
         },
         0, {0, 0, 0, 0}},
        {"stroked line after a clip",
         [](_zpdf_doc* d) {
             // If the clip counted, the box would reach 510. The line alone gives 100 to 200 by
             // 100 to 150, and as it falls from left to right its ends have to be sorted in y.
             zpdf_rawRect(d, 10, 10, 500, 500);
             zpdf_clip(d);
             zpdf_newpath(d);
             zpdf_rawMoveto(d, 100, 150);
             zpdf_rawLineto(d, 200, 100);
             zpdf_stroke(d);
         },
         1, {100, 100, 200, 150}},
        {"filled circle",
         [](_zpdf_doc* d) {
             // Two curves make this circle, so their control points lie outside it: a half circle
             // that peaks at 50 needs them 50 * 4 / 3 = 66.7 out. A box taken from those points
             // would miss the expected 250 to 350 by far.
             zpdf_rawQuickCircle(d, 300, 300, 50);
             zpdf_fill(d);
         },
         1, {250, 250, 350, 350}},
        {"rectangle and line",
         [](_zpdf_doc* d) {
             zpdf_rawRect(d, 20, 30, 40, 50);
             zpdf_fillAndStroke(d);
             zpdf_rawMoveto(d, 5, 200);
             zpdf_rawLineto(d, 30, 210);
             zpdf_stroke(d);
         },
         1, {5, 30, 60, 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps paths and boxes of one case out of the next.
        Page page;
        zpdf_beginPaintBox(page.doc);
        c.draw(page.doc);
        float box[4] = {0, 0, 0, 0};
        ASSERT_EQ(c.painted, zpdf_endPaintBox(page.doc, box));
        for (int i = 0; c.painted != 0 && i < 4; ++i)
            EXPECT_NEAR(c.box[i], box[i], 0.5) << i;
        // Nothing is collected once the box is taken.
        zpdf_rawRect(page.doc, 0, 0, 5, 5);
        zpdf_fill(page.doc);
        EXPECT_EQ(0, zpdf_endPaintBox(page.doc, box));
    }
}
