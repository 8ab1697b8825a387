/*
 * Exercises AcroForm fields end to end: a test opens a small document, adds check boxes or text
 * fields, finishes it and compares the PDF text that comes out. Expectations find their objects by
 * arithmetic. The form's number is read from object 1, and the objects of the fields follow it in
 * the order in which the fields were added. Adding or reordering a field therefore shifts the
 * offsets used later in that test. finish() must run before t.result is checked, and external PDF
 * tools give a second opinion on the finished bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <zlib.h>

#include "vmrTestSupport.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"
#include "zpdfWriterTestSupport.h"

namespace {

// TEST_F takes the suite name from this class, so the tests run as zpdfForms.*.
class zpdfForms : public zpdfWrittenTest {
};

// The number after a key in a written text ("/AcroForm 10 0 R": 10).
int numberAfter(const std::string& text, const std::string& key)
{
    // The first occurrence wins, so the key must be specific enough, trailing space included. atoi
    // stops at the first non-digit, which leaves 10 from "10 0 R". A missing key gives -1, never a
    // valid object number.
    const size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size());
}

int acroformObject(const std::string& pdf)
{
    // Without a form this is -1, so callers that go on to compute form + 1 should check for a
    // positive number first.
    return numberAfter(zpdfObjectBody(pdf, 1), "/AcroForm ");
}

_zpdf_checkbox_field_input checkbox(const char* name, uint8_t on)
{
    // Value initialisation zeroes whatever is not set below, including the fieldFlags that one
    // test overrides. The geometry yields /Rect[100.00 700.00 112.00 712.00], since the written
    // corners are x, y, x + width and y + height.
    _zpdf_checkbox_field_input in{};
    in.x = 100;
    in.y = 700;
    in.width = 12;
    in.height = 12;
    in.name = name;
    in.isOn = on;
    in.annotFlags = 4;
    return in;
}

_zpdf_text_field_input textField(const char* name, const char* font, char alignment, uint8_t numeric)
{
    // Fields not set here start as zero, so the colour is black unless a test changes it. The box
    // becomes /Rect[72.00 600.00 272.00 620.00], and separatorStyle 3 returns as the second
    // argument of the AFNumber calls.
    _zpdf_text_field_input in{};
    in.x = 72;
    in.y = 600;
    in.width = 200;
    in.height = 20;
    in.name = name;
    in.fontName = font;
    in.fontSize = 10;
    in.alignment = alignment;
    in.numeric = numeric;
    in.separatorStyle = 3;
    in.annotFlags = 4;
    return in;
}

// Stream data of an object: what lies between "stream\n" and "\nendstream".
std::string streamData(const std::string& body)
{
    // Both markers include their line breaks. The opening one is 8 characters long, which is the 8
    // added to the start and taken off the length below. An absent marker and an empty stream both
    // give an empty string.
    const size_t start = body.find("\nstream\n");
    const size_t end = body.find("\nendstream\n");
    if (start == std::string::npos || end == std::string::npos)
        return std::string();
    return body.substr(start + 8, end - start - 8);
}

TEST_F(zpdfForms, CheckBoxWritesWidgetAndOnOffAppearances)
{
    // Only the value 1 means checked; 2 is there to show that other non-zero values still write
    // Off.
    const struct {
        uint8_t isOn;
        const char* state;
    } cases[] = {{1, "On"}, {0, "Off"}, {2, "Off"}};
    for (const auto& c : cases) {
        zpdfTestDocument t;
        t.page(1);
        _zpdf_checkbox_field_input in = checkbox("Agree", c.isOn);
        ASSERT_EQ(0, zpdf_acroform_rawAddCheckboxField(t.doc, 1, &in));
        const std::string pdf = t.finish();
        ASSERT_EQ(0, t.result);
        const int form = acroformObject(pdf);
        ASSERT_GT(form, 0);
        // A check box takes three objects in a row: the widget, its On stream and its Off stream.
        // With the form at 10 they are 11, 12 and 13.
        const int widget = form + 1;
        const std::string state = c.state;
        // The state name has to agree in /AS, /DV and /V, and must be one of the keys under /AP /N
        // for a viewer to find the appearance. The font is /F2 because the page selects none and
        // the form's default font has already taken /F1.
        EXPECT_EQ("<</Type/Annot/Subtype/Widget\n/FT/Btn\n/F 4\n/Ff 0\n/T(Agree)\n/Rect[100.00 700.00 112.00 712.00]\n"
                  "/P 4 0 R\n/MK<</CA(8)>>\n/DA(/F2 10.00 Tf 0.00 0.00 0.00 rg)\n/AS/" + state + "/DV/" + state +
                      "/V/" + state + "\n/AP<</N<</On " + std::to_string(widget + 1) + " 0 R/Off " +
                      std::to_string(widget + 2) + " 0 R>>\n>>\n>>\n",
                  zpdfObjectBody(pdf, widget));
        // The On stream paints a white background, clips to a box 1 point inside each edge (12 - 2
        // = 10 wide) and strokes that box with two diagonals. The clip sits between q and Q so
        // that it ends with the drawing.
        EXPECT_EQ("1.0 1.0 1.0 rg\n0.00 0.00 12.00 12.00 re\nf\nq\n1.00 1.00 10.00 10.00 re\nW\nn\n"
                  "1.00 1.00 10.00 10.00 re\n2.00 10.00 m\n10.00 2.00 l\n10.00 10.00 m\n2.00 2.00 l\ns\nQ\n",
                  streamData(zpdfObjectBody(pdf, widget + 1)));
        // Off is the same background and border without the diagonals, so it needs neither clip
        // nor q/Q.
        EXPECT_EQ("1.0 1.0 1.0 rg\n0.00 0.00 12.00 12.00 re\nf\n1.00 1.00 10.00 10.00 re\ns\n",
                  streamData(zpdfObjectBody(pdf, widget + 2)));
        // Appearance coordinates start at the widget's own corner, so the BBox carries only the
        // size and not the position on the page.
        EXPECT_NE(std::string::npos,
                  zpdfObjectBody(pdf, widget + 1).find("/BBox[0.0 0.0 12.00 12.00]/Resources<</ProcSet[/PDF]>>"));
        // Object 4 is the page, the same one the widget names in /P. The link has to exist in both
        // directions.
        EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, 4).find("/Annots [ " + std::to_string(widget) + " 0 R ]"));
        expectQpdfClean(pdf);
        if (c.isOn == 1) {
            int status = -1;
            const std::string info = zpdfToolOn("pdfinfo", pdf, path("box.pdf"), &status);
            // The leading line break ties the match to the start of a line. "\nForm:" is 6
            // characters, so form + 6 is where the padding begins, and the first non-blank after
            // it must be the word AcroForm.
            const size_t form = info.find("\nForm:");
            ASSERT_NE(std::string::npos, form) << info;
            EXPECT_EQ(info.find("AcroForm", form), info.find_first_not_of(' ', form + 6)) << info;
        }
    }
}

TEST_F(zpdfForms, RadioAndPushButtonFlagsAreRefused)
{
    // In the PDF field flags 0x8000 is bit 16, a radio button, and 0x10000 is bit 17, a push
    // button. A refused field must leave the document able to finish with result 0 and without a
    // form.
    for (uint32_t flags : {0x8000u, 0x10000u}) {
        zpdfTestDocument t;
        t.page(1);
        _zpdf_checkbox_field_input in = checkbox("Choice", 0);
        in.fieldFlags = flags;
        EXPECT_EQ(-1, zpdf_acroform_rawAddCheckboxField(t.doc, 1, &in));
        EXPECT_TRUE(zpdfHas(catcher.reports(), "only check boxes are supported")) << flags;
        const std::string pdf = t.finish();
        EXPECT_EQ(0, t.result);
        EXPECT_EQ(std::string::npos, pdf.find("/Choice"));
        EXPECT_EQ(std::string::npos, pdf.find("/AcroForm"));
        expectQpdfClean(pdf);
    }
}

TEST_F(zpdfForms, TextFieldAlignmentAndNumericActions)
{
    // Upper and lower case count alike. /Q 1 is centred and /Q 2 is right-aligned; centring is
    // asked for with z, while C falls through to the left default, which writes no /Q.
    const struct {
        char alignment;
        const char* q;
    } alignments[] = {{'z', "/Q 1\n"}, {'Z', "/Q 1\n"}, {'R', "/Q 2\n"}, {'r', "/Q 2\n"}, {'L', ""}, {'C', ""}};
    for (const auto& a : alignments) {
        zpdfTestDocument t;
        t.page(1);
        _zpdf_text_field_input in = textField("Amount", "Helvetica", a.alignment, 0);
        ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &in));
        const std::string pdf = t.finish();
        const std::string widget = zpdfObjectBody(pdf, acroformObject(pdf) + 1);
        // The expected text runs on to the closing >>, so for an empty q it also proves that
        // nothing stands between /DA and the end of the dictionary.
        EXPECT_NE(std::string::npos,
                  widget.find("/Rect[72.00 600.00 272.00 620.00]\n/P 4 0 R\n/DA(/F1 10.00 Tf 0.00 0.00 0.00 rg)\n" +
                              std::string(a.q) + ">>\n"))
            << a.alignment << widget;
    }
    // Numeric: widget, keystroke and format action take numbers in a row;
    // numeric 2 is a plain text field.
    for (uint8_t numeric : {1, 2}) {
        zpdfTestDocument t;
        t.page(1);
        _zpdf_text_field_input in = textField("Amount", "Helvetica", 'L', numeric);
        ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &in));
        const std::string pdf = t.finish();
        ASSERT_EQ(0, t.result);
        const int widget = acroformObject(pdf) + 1;
        const std::string body = zpdfObjectBody(pdf, widget);
        if (numeric == 2) {
            EXPECT_EQ(std::string::npos, body.find("/AA"));
            continue;
        }
        // /K is the keystroke action and /F the format action, which must point at the two objects
        // right after the widget, in that order.
        EXPECT_NE(std::string::npos, body.find("/AA<</K " + std::to_string(widget + 1) + " 0 R/F " +
                                               std::to_string(widget + 2) + " 0 R>>\n>>\n"))
            << body;
        // The script is a PDF literal string, so its own parentheses are written with a backslash.
        EXPECT_EQ("<</Type/Action/S/JavaScript/JS(AFNumber_Keystroke\\(0, 3, 0, 0, \"\", false\\);)>>",
                  zpdfObjectBody(pdf, widget + 1));
        EXPECT_EQ("<</Type/Action/S/JavaScript/JS(AFNumber_Format\\(0, 3, 0, 0, \"\", false\\);)>>",
                  zpdfObjectBody(pdf, widget + 2));
        expectQpdfClean(pdf);
    }
}

TEST_F(zpdfForms, WidgetsAndActionsStayLiteralInHexStringMode)
{
    zpdfTestDocument t;
    zpdf_hexStringMode(t.doc, 1);
    t.page(1);
    _zpdf_text_field_input in = textField("Amount", "Helvetica", 'L', 1);
    ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &in));
    _zpdf_checkbox_field_input box = checkbox("Agree", 1);
    ASSERT_EQ(0, zpdf_acroform_rawAddCheckboxField(t.doc, 1, &box));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    // Offsets from the form: 1 is the text widget, 2 and 3 its keystroke and format actions, 4 the
    // check box widget.
    const int form = acroformObject(pdf);
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, form + 1).find("/T(Amount)\n"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, form + 2).find("/JS(AFNumber_Keystroke"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, form + 4).find("/T(Agree)\n"));
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, form + 4).find("/DA(/F2 10.00"));
    // The form's own /DA follows the document's mode; so does the Info
    // dictionary written after the fields had theirs.
    EXPECT_NE(std::string::npos, zpdfObjectBody(pdf, form).find("/DA<2F4631"));
    EXPECT_NE(std::string::npos, pdf.find("/Producer <"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfForms, AcroFormListsFieldsFontsAndOneSharedEncoding)
{
    zpdfTestDocument t;
    t.page(1);
    // Courier is selected before the first field is added, so it takes F1 and pushes the form's
    // own font to F2.
    zpdf_setFont(t.doc, "Courier", nullptr, 0, 0, 0, 12, nullptr, nullptr);
    _zpdf_text_field_input a = textField("First", "Times-Roman", 'L', 0);
    _zpdf_text_field_input b = textField("Second", "Helvetica", 'L', 0);
    _zpdf_text_field_input c = textField("Third", "Times-Roman", 'L', 0);
    ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &a));
    ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &b));
    ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &c));
    // The page's font stays the one its content selected.
    EXPECT_STREQ("Courier", zpdf_getCurrentFontName(t.doc));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    const int form = acroformObject(pdf);
    const std::string dict = zpdfObjectBody(pdf, form);
    // F1 Courier (page), F2 Helvetica (the form's own), F3 Times-Roman.
    const int helvetica = numberAfter(dict, "/F2 ");
    const int times = numberAfter(dict, "/F3 ");
    const int encoding = numberAfter(dict, "/PDFDocEncoding ");
    ASSERT_GT(encoding, 0);
    // Plain text fields take one object each, hence form + 1 to form + 3. Times-Roman serves two
    // fields but is listed once, and Courier, which only the page uses, is absent.
    EXPECT_EQ("<</Fields[" + std::to_string(form + 1) + " 0 R " + std::to_string(form + 2) + " 0 R " +
                  std::to_string(form + 3) + " 0 R]\n/DR<<\n/Encoding <</PDFDocEncoding " + std::to_string(encoding) +
                  " 0 R>>\n/Font<</F3 " + std::to_string(times) + " 0 R/F2 " + std::to_string(helvetica) +
                  " 0 R>>\n>>\n/DA(/F2 10.0 Tf 0 g)\n>>\n",
              dict);
    // The name occurs a single time in the whole file, as the key inside /DR.
    EXPECT_EQ(1, zpdfCount(pdf, "/PDFDocEncoding"));
    const std::string encodingBody = zpdfObjectBody(pdf, encoding);
    const size_t start = encodingBody.find("32/space/exclam/quotedbl");
    const size_t end = encodingBody.find("/thorn/ydieresis");
    ASSERT_NE(std::string::npos, start) << encodingBody;
    ASSERT_NE(std::string::npos, end);
    // The length covers the whole run of glyph names from code 32 to the last one, so a dropped,
    // added or misspelt name of another length shows up even where no fragment below looks.
    EXPECT_EQ(1560u, end + std::string("/thorn/ydieresis").size() - start);
    EXPECT_NE(std::string::npos, encodingBody.find("/Euro/bullet/quotesinglbase"));
    EXPECT_NE(std::string::npos, encodingBody.find("/yen/brokenbar/section/dieresis/copyright/ordfeminine/"
                                                   "guillemotleft/logicalnot/hyphen/registered"));
    int status = -1;
    const std::string fonts = zpdfToolOn("pdffonts", pdf, path("f.pdf"), &status);
    EXPECT_EQ(0, status) << fonts;
    expectQpdfClean(pdf);
}

TEST_F(zpdfForms, FieldFontsAndTheirFailures)
{
    zpdfTestDocument t;
    t.page(1);
    // The font name is given in lower case on purpose of the lookup: the font object further down
    // must still carry /ZapfDingbats.
    _zpdf_text_field_input dingbats = textField("Mark", "zapfdingbats", 'L', 0);
    // The colour is packed as red, green, blue, so 0x00FF00 becomes 0.00 1.00 0.00 in the widget's
    // /DA.
    dingbats.color = 0x00FF00;
    ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &dingbats));
    _zpdf_text_field_input missing = textField("Lost", "NoSuchFont", 'L', 1);
    EXPECT_EQ(-1, zpdf_acroform_rawAddTextField(t.doc, 1, &missing));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "Error while creating font object for text/numeric field, added to acroform"));
    // An empty font name is refused with the same message as a null one.
    _zpdf_text_field_input unnamed = textField("Blank", "", 'L', 0);
    EXPECT_EQ(-1, zpdf_acroform_rawAddTextField(t.doc, 1, &unnamed));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "Font creation for Acroform failed. FontName is null"));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    const int form = acroformObject(pdf);
    // Comparing with 0 demands that the dictionary begins this way. The bracket closes after one
    // reference, so neither failed field left an entry in /Fields.
    EXPECT_EQ(0u, zpdfObjectBody(pdf, form).find("<</Fields[" + std::to_string(form + 1) + " 0 R]\n"));
    const std::string widget = zpdfObjectBody(pdf, form + 1);
    EXPECT_NE(std::string::npos, widget.find("/DA(/F2 10.00 Tf 0.00 1.00 0.00 rg)")) << widget;
    EXPECT_EQ(std::string::npos, pdf.find("/Lost"));
    // The symbol font keeps its own encoding.
    const std::string dingbatsFont = zpdfObjectBody(pdf, numberAfter(zpdfObjectBody(pdf, form), "/F2 "));
    EXPECT_NE(std::string::npos, dingbatsFont.find("/ZapfDingbats")) << dingbatsFont;
    EXPECT_EQ(std::string::npos, dingbatsFont.find("/Encoding")) << dingbatsFont;
    expectQpdfClean(pdf);
}

TEST_F(zpdfForms, FullFontTableLeavesNoForm)
{
    // The second limit is the number of fonts. Courier uses up the single slot, so the form's
    // default font cannot be created, and both the font table and the form report it.
    const _zpdf_limits limits = {10, 1, 10, 10, 100};
    zpdfTestDocument t(&limits);
    t.page(1);
    zpdf_setFont(t.doc, "Courier", nullptr, 0, 0, 0, 12, nullptr, nullptr);
    _zpdf_checkbox_field_input in = checkbox("Agree", 1);
    EXPECT_EQ(-1, zpdf_acroform_rawAddCheckboxField(t.doc, 1, &in));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "Too many fonts in this PDF: 1. Increase limit by zpdf_open()"));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "Error while creating default font for Acroform"));
    const std::string pdf = t.finish();
    EXPECT_EQ(0, t.result);
    EXPECT_EQ(std::string::npos, pdf.find("/AcroForm"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfForms, WidgetOnAPageNeverBegunFailsTheDocument)
{
    zpdfTestDocument t;
    t.page(1);
    _zpdf_checkbox_field_input in = checkbox("Agree", 1);
    // The page number is not checked at this point: the call succeeds, and the error appears when
    // the document is finished.
    ASSERT_EQ(0, zpdf_acroform_rawAddCheckboxField(t.doc, 3, &in));
    const std::string pdf = t.finish();
    EXPECT_LT(t.result, 0);
    EXPECT_TRUE(zpdfHas(catcher.reports(), "Page 3 of form field \"Agree\" has not been created"));
    // The rest of the file stays whole, without the form.
    EXPECT_EQ(std::string::npos, pdf.find("/AcroForm"));
    // Object number 0 is never a valid target, so such a reference would mean that an unresolved
    // page or form had been written out.
    EXPECT_EQ(std::string::npos, pdf.find(" 0 0 R"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfForms, WidgetsFollowLinksInTheirPagesAnnots)
{
    zpdfTestDocument t;
    t.page(1);
    t.page(2);
    // The link goes to the current page, whereas the field calls name their page themselves.
    zpdf_setCurrentPage(t.doc, 2);
    zpdf_rawSetActionURL(t.doc, "http://example.com", nullptr, 0, 0, 10, 10);
    _zpdf_checkbox_field_input first = checkbox("A", 0);
    _zpdf_text_field_input second = textField("B", "Helvetica", 'L', 0);
    ASSERT_EQ(0, zpdf_acroform_rawAddCheckboxField(t.doc, 2, &first));
    ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 2, &second));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    const int form = acroformObject(pdf);
    const int link = numberAfter(pdf, "/Annots [ ");
    // The check box takes its widget and two streams, then the text widget.
    EXPECT_NE(std::string::npos, pdf.find("/Annots [ " + std::to_string(link) + " 0 R " + std::to_string(form + 1) +
                                          " 0 R " + std::to_string(form + 4) + " 0 R ]\n"));
    // Page 1 has no annotations and must get no array, and page 2 must gather links and widgets in
    // a single one.
    EXPECT_EQ(1, zpdfCount(pdf, "/Annots"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfForms, CompressedAppearanceStreams)
{
    zpdfTestDocument t;
    zpdf_enableCompression(t.doc, 1);
    t.page(1);
    _zpdf_checkbox_field_input in = checkbox("Agree", 1);
    ASSERT_EQ(0, zpdf_acroform_rawAddCheckboxField(t.doc, 1, &in));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    // form + 2 is the On stream, right after the check box widget.
    const std::string on = zpdfObjectBody(pdf, acroformObject(pdf) + 2);
    const std::string packed = streamData(on);
    // /Length must count the compressed bytes as they stand in the file, not the size of the
    // drawing text.
    EXPECT_EQ(0u, on.find("<</Length " + std::to_string(packed.size()) + "/Filter /FlateDecode /Type/XObject"));
    std::string plain(1000, '\0');
    // uncompress reads this as the room available and overwrites it with the size produced. A
    // drawing of more than 1000 bytes would fail with Z_BUF_ERROR, so the buffer must grow with
    // the appearance.
    uLongf plainLength = plain.size();
    ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(&plain[0]), &plainLength,
                               reinterpret_cast<const Bytef*>(packed.data()), packed.size()));
    EXPECT_EQ(0u, plain.find("1.0 1.0 1.0 rg\n0.00 0.00 12.00 12.00 re\nf\nq\n"));
    expectQpdfClean(pdf);
}

TEST_F(zpdfForms, FieldStringsAndStreamsAreEncryptedWithTheDocument)
{
    zpdfTestDocument t;
    // Encryption is set before the first page and field, ahead of anything that would need
    // encrypting.
    ASSERT_EQ(0, zpdf_setEncryptOptions(t.doc, "owner", "user", 4, 128));
    t.page(1);
    _zpdf_text_field_input text = textField("Amount", "Helvetica", 'R', 1);
    ASSERT_EQ(0, zpdf_acroform_rawAddTextField(t.doc, 1, &text));
    _zpdf_checkbox_field_input box = checkbox("Agree", 1);
    ASSERT_EQ(0, zpdf_acroform_rawAddCheckboxField(t.doc, 1, &box));
    const std::string pdf = t.finish();
    ASSERT_EQ(0, t.result);
    EXPECT_EQ(std::string::npos, pdf.find("(Amount)"));
    EXPECT_EQ(std::string::npos, pdf.find("AFNumber"));
    EXPECT_EQ(std::string::npos, pdf.find("1.0 1.0 1.0 rg"));
    const std::string file = path("encrypted.pdf");
    // The command itself does nothing with its input; the call is here to put the PDF bytes into
    // the file that the qpdf runs below open.
    zpdfToolOn("true", pdf, file);
    // Encryption covers strings and streams but not dictionary keys or references, so the form
    // number can still be read from the raw text.
    const int form = acroformObject(pdf);
    EXPECT_NE(std::string::npos, zpdfRun("qpdf --check --password=user " + file).find("No syntax or stream"));
    // qpdf prints the decrypted object in its own layout, which is why a space follows /T here.
    const std::string widget = zpdfRun("qpdf --password=user --show-object=" + std::to_string(form + 1) + " " + file);
    EXPECT_NE(std::string::npos, widget.find("/T (Amount)")) << widget;
    const std::string action = zpdfRun("qpdf --password=user --show-object=" + std::to_string(form + 2) + " " + file);
    EXPECT_NE(std::string::npos, action.find("AFNumber_Keystroke")) << action;
    // The numeric text field takes offsets 1 to 3 and the check box widget 4, which leaves 5 for
    // the On stream.
    const std::string on =
        zpdfRun("qpdf --password=user --show-object=" + std::to_string(form + 5) + " --filtered-stream-data " + file);
    EXPECT_EQ(0u, on.find("1.0 1.0 1.0 rg\n")) << on;
}

TEST_F(zpdfForms, PlotDomainVariantsConvertIntoTheCallersRecord)
{
    zpdfTestDocument t;
    t.page(1);
    // 0..10 over 100 points from x = 100, 0..50 over 100 points from y = 100.
    _zpdf_domain* domain = zpdf_createPlotDomain(0, 0, 0, 100, 100, 100, 100, 0, 10, 0, 50);
    ASSERT_NE(nullptr, domain);
    zpdf_setPlotDomain(t.doc, domain);
    _zpdf_checkbox_field_input in = checkbox("Agree", 0);
    in.x = 1;
    in.y = 10;
    in.width = 2;
    in.height = 5;
    ASSERT_EQ(0, zpdf_acroform_addCheckboxField(t.doc, 1, &in));
    // The record now holds points instead of plot units. Passing it to the same call again would
    // treat 110 as a plot value, so a caller must refill it first.
    EXPECT_FLOAT_EQ(110, in.x);
    EXPECT_FLOAT_EQ(120, in.y);
    EXPECT_FLOAT_EQ(20, in.width);
    EXPECT_FLOAT_EQ(10, in.height);
    EXPECT_EQ(-1, zpdf_acroform_addCheckboxField(nullptr, 1, &in));
    EXPECT_EQ(-1, zpdf_acroform_addTextField(t.doc, 1, nullptr));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "addCheckboxField: NULL PDF document handle"));
    EXPECT_TRUE(zpdfHas(catcher.reports(), "addTextField: NULL field input context"));
    // The domain is detached before it is freed, and both happen before finish(). The /Rect
    // expected below is still in points because the conversion was done when the field was added.
    zpdf_setPlotDomain(t.doc, nullptr);
    zpdf_freePlotDomain(domain);
    const std::string pdf = t.finish();
    EXPECT_EQ(0, t.result);
    EXPECT_NE(std::string::npos, pdf.find("/Rect[110.00 120.00 130.00 130.00]"));
    expectQpdfClean(pdf);
}

} // namespace
