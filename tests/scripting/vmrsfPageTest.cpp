// The page and page-object packages as a script sees them: pages made and
// sized, what a page walk gives, what the adders record, and texts, lines,
// vectors and any page object read and changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vmrScriptProbe.h"
#include "zorAnnotationObject.h"
#include "zorGOCAObjects.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorLineObject.h"
#include "zorPDFPage.h"
#include "zorPtocaPage.h"
#include "zorTextObject.h"

namespace {

using P = zorInterpreterParameter;

// The fixture drives the script side through probe() and then reads the C++ model directly, so
// each test sees both ends of a call. A probe result is one string: collected warnings come first,
// each as "warn:...;", followed by the script's value, or "die:..." when the call died. An
// expected "undef" therefore also proves that nothing warned.
class vmrsfPageTest : public vmrScriptProbe
{
protected:
    // Cases run in table order against the same object, and both the object and the script's
    // $main:: variables keep their state between them. Many rows rely on what an earlier row did,
    // so reordering a table can change its results. A mismatch does not stop the rows after it.
    void run(const vmrProbeCase* cases, size_t n, P::eParamType type, void* object)
    {
        for (size_t i = 0; i < n; ++i) {
            // Puts the script text into any failure message, since the reported source line is the
            // same for every row.
            SCOPED_TRACE(cases[i].code);
            EXPECT_EQ(cases[i].result, probe(cases[i].phase, cases[i].code, type, object));
        }
    }
    // A text of the input: EBCDIC "AB" read as "AB", unrotated.
    static zorTextObject* inputText(const char* ebcdic, const char* text)
    {
        // One length serves both forms, so the two strings need the same number of bytes.
        auto n = static_cast<unsigned short>(strlen(text));
        // The callers hand the new object straight to a page and never delete it themselves.
        return new zorTextObject(_zorFloatPoint{10, 20}, nullptr, ebcdic,
                                 reinterpret_cast<const unsigned char*>(text), n, 0, 90, 0, 0);
    }
    // A script-side handle of a model object.
    static std::string handle(const void* object, const char* package)
    {
        // Builds Perl source for a reference to a scalar that holds the address in decimal,
        // blessed into the given package. Nothing ties the package to the object's real type,
        // which lets a test present an image as a text.
        return "bless(\\(my $x = " + std::to_string(reinterpret_cast<uintptr_t>(object)) + "), '" + package + "')";
    }
};

// The sizeof division needs a true array in scope; with a pointer it would give a wrong count.
#define RUN(cases, type, object) run(cases, sizeof cases / sizeof cases[0], type, object)

TEST_F(vmrsfPageTest, NewPagesHaveTheirTypesSizes)
{
    const vmrProbeCase cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined vmr::Page->new(5) ? 'page' : 'none'", "none"},
        // Only the low byte of the type counts: 257 is an AFP page.
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $p = vmr::Page->new(257); join '|', ref $p, $p->getResolution, "
                                      "$p->getWidth, $p->getHeight",
         "vmr::Page|240|1975|2806"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $p = vmr::Page->new(4); join '|', $p->getResolution, $p->getWidth, "
                                      "$p->getHeight",
         "72|595|842"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $p = vmr::Page->new(3); $p->setWidth(100); $p->getWidth", "100"},
        {VMRSF_PHASE_VELMORA, "vmr::Page->new->getId", "die:Error! \"Page->getId\" call is invalid in velmora"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::Page->new", "die:Error! \"Page->new\" call is invalid in finalizeDoc"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Page->new(1, 2)", "die:Usage: vmr::Page::new(CLASS, byPageTypePar = 1)"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $p = vmr::Page->new; $p->setRotation(45); $p->getRotation", "0"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $p = vmr::Page->new; $p->setRotation(270); $p->getRotation", "270"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $p = vmr::Page->new; "
                                      "join '|', $p->setBackgroundColor(1, 0x112233), $p->setBackgroundColor(3, 1)",
         "0|-1"},
    };
    // These scripts make their own pages, so no object is passed in and none of them uses $c.
    RUN(cases, P::PARAM_INT, nullptr);
    // Switched only after the table, whose rows expect sizes in the page's own units.
    vmrsf_setUnitBase(VMRSF_UNIT_MM);
    // 595 units at 72 per inch are 595 / 72 * 25.4 = 209.9 mm, which is cut to 209, not rounded.
    EXPECT_EQ("209", probe(VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Page->new(4)->getWidth"));
}

TEST_F(vmrsfPageTest, PagePropertiesReachTheModel)
{
    zorPtocaPage page;
    vmrsf_setUnitBase(VMRSF_UNIT_MM);
    // The filename row shows that only the last extension is dropped and the directory stays:
    // out/page.1.pdf becomes out/page.1.
    const vmrProbeCase cases[] = {
        // 210 mm at 240 dpi is 1984.25 pixels, read back as 209.9 mm.
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->setWidth(210); $c->getWidth", "209"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->setBackgroundColor(1, 0x112233); $c->setBackgroundColor(3, 0x445566)", "-1"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->setOutputFilename('out/page.1.pdf'); $c->setMediumMapName('MEDIUMMAP12')",
         "undef"},
        {VMRSF_PHASE_FINALIZE_DOC, "join '|', $c->getSimpleFilename, $c->getId", "out/page.1|0"},
        {VMRSF_PHASE_FINALIZE_PAGE, "$c->setMediumMapName('X')",
         "die:Error! \"Page->setMediumMapName\" call is invalid in finalizePage"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Page::setWidth(undef, 1)",
         "warn:vmr::Page::setWidth() -- THIS is not a blessed SV reference;undef"},
    };
    RUN(cases, P::PARAM_PAGE, &page);
    EXPECT_EQ(1984, page.getWidth());
    // Setting the width also sets the medium width, to the already truncated 1984 and not to
    // 1984.25.
    EXPECT_FLOAT_EQ(1984.0f, page.getMediumWidth());
    // The second setBackgroundColor call, with colour space 3, returned -1 and must leave the
    // first call's space and colour untouched.
    EXPECT_EQ(1u, page.getBackgroundColorSpace());
    // Scripts write colours with red in the high byte while the model keeps red in the low byte,
    // so 0x112233 is stored as 0x332211.
    EXPECT_EQ(0x332211u, page.getBackgroundColor());
    // The eleven characters given are cut to eight. The later 'X' died on its phase check, so it
    // must not have replaced the name.
    EXPECT_STREQ("MEDIUMMA", page.zorPage::getActiveMediumMapName());
}

TEST_F(vmrsfPageTest, WalksGiveOnlyTheInputsObjects)
{
    zorPtocaPage page;
    page.addObject(inputText("\xC1\xC2", "AB"));
    // The pointer is kept so that the object can be marked once it is in the page.
    auto* removed = inputText("\xC3", "C");
    page.addObject(removed);
    page.addObject(inputText("\xC4", "D"));
    // The mark leaves the object in the page; the walk has to skip it, giving AB and D without C.
    removed->setRemove(true);
    // The first row adds two texts before walking, yet the walk gives neither of them. Index
    // entries differ: those added by a script are walked, and after the end has been reported
    // once, the next getNextIndex starts again at the first entry, hence N|1|0|N. A text walk that
    // has ended keeps answering undef.
    const vmrProbeCase cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $t = vmr::Text->new; $t->setText('NEW'); $c->addText($t); "
                                      "$c->addText(vmr::Text->new, 0); my @s; "
                                      "for (my $x = $c->getFirstText; $x; $x = $c->getNextText) { push @s, $x->getText } "
                                      "join '|', @s",
         "AB|D"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined $c->getNextText ? 'text' : 'end'", "end"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined $c->getFirstLine || defined $c->getFirstVector ? 'some' : 'none'", "none"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined $c->getText('1') ? 'text' : 'none'", "none"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->addIndex(do { my $i = vmr::Index->new; $i->setName('N'); $i }); "
                                      "$c->addIndex(vmr::Index->new); "
                                      "join '|', $c->getFirstIndex->getName, defined $c->getNextIndex ? 1 : 0, "
                                      "defined $c->getNextIndex ? 1 : 0, $c->getNextIndex->getName",
         "N|1|0|N"},
    };
    RUN(cases, P::PARAM_PAGE, &page);
    ASSERT_NE(nullptr, page.getBelowSFObjectsList());
    // addText without a second argument puts the text below the page content, and a second
    // argument of 0 puts it above, so each list holds one.
    EXPECT_EQ(1, page.getBelowSFObjectsList()->getCount());
    EXPECT_EQ(1, page.getAboveSFObjectsList()->getCount());
    // Binding gives the script's text its code-page form.
    page.bindScriptIncludedRes();
    // The cast relies on the only entry below being the text 'NEW' from the first row.
    auto* added = static_cast<zorTextObject*>(page.getBelowSFObjectsList()->getFirst()->getInfo());
    ASSERT_NE(nullptr, added->getOrgText());
    // D5 C5 E6 is NEW in EBCDIC. The length is passed explicitly so that the comparison does not
    // depend on a terminator.
    EXPECT_EQ(std::string("\xD5\xC5\xE6"), std::string(added->getOrgText(), added->getTextLen()));
    EXPECT_FALSE(added->isAsciiTextChange());
}

TEST_F(vmrsfPageTest, AddersRecordWhereTheyPutThings)
{
    zorPtocaPage page;
    vmrsf_setUnitBase(VMRSF_UNIT_MM);
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE,
                             "$c->addOverlay('O1', 10, 20); $c->addPSEG('S1', 0, 0, 10, 10); "
                             "$c->addImage('img/Logo.PNG', 0, 0, 10, 10, 90); $c->addImage('b.jpg', 0, 0, 10, 10, 0, 0); "
                             "$c->addAnnotation(1, 1, 10, 5, 'https://example.com/a', 0.1); undef",
                             P::PARAM_PAGE, &page));
    zorLinkedList<zorIncludedRes>* includes = page.getScriptIncludedResList();
    ASSERT_NE(nullptr, includes);
    // One entry each for the overlay, the page segment and the two images, in the order of the
    // calls. These checks are fatal because the lines below follow the list's pointers.
    ASSERT_EQ(4, includes->getCount());
    zorNode<zorIncludedRes>* n = includes->getFirst();
    zorIncludedRes* overlay = n->getInfo();
    EXPECT_EQ(zorRes::RES_OVERLAY, overlay->getResType());
    // 10 mm at 240 per inch is 94.49 and 20 mm is 188.98; both are truncated, to 94 and 188.
    EXPECT_FLOAT_EQ(94, overlay->getIncludePos().x);
    EXPECT_FLOAT_EQ(188, overlay->getIncludePos().y);
    zorIncludedRes* segment = (n = n->getNextNodePtr())->getInfo();
    // With the rotation argument left out, the X orientation is recorded as 360, whereas an
    // explicit 0, as in the last image, is recorded as 0.
    EXPECT_EQ(360, segment->getXOrientation());
    EXPECT_EQ(90, segment->getYOrientation());
    zorIncludedRes* logo = (n = n->getNextNodePtr())->getInfo();
    EXPECT_EQ(zorRes::RES_OBJECTCONTAINER, logo->getResType());
    EXPECT_STREQ("Logo", logo->getResName());
    // The file was named with .PNG, so the extension has to be matched without regard to case.
    EXPECT_EQ(zorMedia::getIncludeObjectType("png"), logo->getObjectType());
    // A rotation of 90 is recorded as 360 - 90 = 270 for X, and Y lies a further 90 on, where 360
    // wraps to 0.
    EXPECT_EQ(270, logo->getXOrientation());
    EXPECT_EQ(0, logo->getYOrientation());
    zorIncludedRes* plain = n->getNextNodePtr()->getInfo();
    EXPECT_EQ(0, plain->getXOrientation());
    EXPECT_EQ(90, plain->getYOrientation());
    // The images' placeholders: one below, one above.
    EXPECT_EQ(1, page.getBelowSFObjectsList()->getCount());
    // The second image was added with a trailing 0, the same argument that sends a text above; the
    // first left it out.
    EXPECT_EQ(1, page.getAboveSFObjectsList()->getCount());
    // The link, blue by default (red in the model's low byte).
    ASSERT_NE(nullptr, page.getObjectList());
    // Links go into the page's ordinary object list, not into the lists below and above. The page
    // started empty, so the link is the first entry.
    auto* link = static_cast<zorAnnotationObject*>(page.getObjectList()->getFirst()->getInfo());
    EXPECT_EQ(GOT_ANNOTATION, link->getType());
    EXPECT_STREQ("https://example.com/a", link->getUrlText());
    EXPECT_EQ(0xFF0000, link->getForeColor());

    // A PDF input page takes no link.
    zorPDFPage pdf;
    // The call is ignored silently: a warning would show up in front of "undef".
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE, "$c->addAnnotation(1, 1, 10, 5, 'u', 0); undef",
                             P::PARAM_PAGE, &pdf));
    // The list is not even created, so it stays null instead of being empty.
    EXPECT_EQ(nullptr, pdf.getObjectList());
}

TEST_F(vmrsfPageTest, HostileArgumentsWarnAndAddNothing)
{
    zorPtocaPage page;
    auto* image = new zorImageObject();
    page.addObject(image);
    // Makes the image an object that scripts may refer to, so that the refusal below turns on its
    // type and not on an unknown address.
    image->showToScripts();
    // Must be a named string that outlives the table, because the row keeps only its c_str()
    // pointer.
    const std::string imageAsText = "$c->addText(" + handle(image, "vmr::Text") + ")";
    // The numbers sit just past 16-bit ranges: 70000 is above 65535 and 40000 is above 32767. In
    // the rows that add the same object twice, the first call succeeds and only the second warns.
    const vmrProbeCase cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, imageAsText.c_str(),
         "warn:vmr::Page::addText() -- pmGraphicObjectPar is not a blessed SV reference;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->addLine(vmr::Text->new)",
         "warn:vmr::Page::addLine() -- pmGraphicObjectPar is not a blessed SV reference;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $t = vmr::Text->new; $c->addText($t); $c->addText($t)",
         "warn:vmr::Page::addText() -- pmGraphicObjectPar is held by a page already;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->addOverlay('O1', 70000, 0)",
         "warn:vmr::Page::addOverlay() -- usXPositionPar is out of range;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->addPSEG('S1', 0, 0, 10, 10, 45)",
         "warn:vmr::Page::addPSEG() -- sRotationPar is not 0, 90, 180 or 270;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Line->new->setLength(40000)",
         "warn:vmr::Line::setLength() -- sLengthPar 40000 is out of range;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $c->addNOP($n); $c->addNOP($n)",
         "warn:vmr::Page::addNOP() -- pmNOPPar is held by a document or page already;undef"},
    };
    RUN(cases, P::PARAM_PAGE, &page);
    // A refused overlay or segment must not leave an empty list behind.
    EXPECT_EQ(nullptr, page.getScriptIncludedResList());
    // The one entry is the first addText of the duplicate row; the input image is not held in this
    // list.
    EXPECT_EQ(1, page.getBelowSFObjectsList()->getCount());

    // A page that is gone, and the objects it held, are refused.
    auto* dropped = new zorPtocaPage();
    // Allocated on the heap so that the page can be destroyed while the script still holds handles
    // to it.
    dropped->addObject(inputText("\xC1", "A"));
    // The handles go into $main:: variables, which survive into the next probe.
    EXPECT_EQ("A", probe(VMRSF_PHASE_FINALIZE_PAGE, "$main::p = $c; $main::t = $c->getFirstText; $main::t->getText",
                         P::PARAM_PAGE, dropped));
    delete dropped;
    // Both variables are still blessed references as far as Perl is concerned, so the refusal has
    // to come from knowing that the objects are gone. Deleting the page also ends the text it
    // held.
    EXPECT_EQ("warn:vmr::Page::getFirstText() -- THIS is not a blessed SV reference;"
              "warn:vmr::Text::getText() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE_PAGE, "$main::p->getFirstText; $main::t->getText"));
}

TEST_F(vmrsfPageTest, TextReadsAndChangesBothForms)
{
    zorPtocaPage page;
    zorTextObject* text = inputText("\xC1\xC2", "AB");
    page.addObject(text);
    // The text is passed to the scripts directly and not found through a page walk, so it has to
    // be shown to them first.
    text->showToScripts();
    // Rows build on each other: 'XYZ' is read back as its EBCDIC bytes E7 E8 E9, then the two
    // bytes C1 C2 replace it, and the length of 40 is set over those two bytes. The angle reads
    // 360 until a script sets it.
    const vmrProbeCase cases[] = {
        {VMRSF_PHASE_VELMORA, "$c->setText('XYZ'); join '|', unpack('H*', $c->getEBCDICText), $c->getTextLen",
         "e7e8e9|3"},
        // Without a code page the bytes are taken as they are.
        {VMRSF_PHASE_VELMORA, "$c->setEBCDICText(\"\\xC1\\xC2\", 2); unpack('H*', $c->getText)", "c1c2"},
        {VMRSF_PHASE_INITIALIZE, "$c->setEBCDICText('a', 1)",
         "die:Error! \"Text->setEBCDICText\" call is invalid in initialize"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->getEBCDICText",
         "die:Error! \"Text->getEBCDICText\" call is invalid in initializePage"},
        // A raised length gives no more than the bytes stored.
        {VMRSF_PHASE_VELMORA, "$c->setTextLen(40); join '|', length $c->getEBCDICText, $c->getTextLen", "2|40"},
        {VMRSF_PHASE_VELMORA, "$c->getAngle", "360"},
        {VMRSF_PHASE_VELMORA, "$c->setAngle(90); $c->getAngle", "90"},
        {VMRSF_PHASE_VELMORA, "$c->setColor(0xFF0000); sprintf '%06X', $c->getColor", "FF0000"},
        {VMRSF_PHASE_VELMORA, "my @u = $c->getUnicodeText; scalar @u", "0"},
        {VMRSF_PHASE_VELMORA, "my $t = vmr::Text->new; join '|', $t->getAngle, $t->getXPos, $t->getSequenceId, "
                              "vmr::GraphicObject::getType($t), defined $t->getText ? 't' : 'u'",
         "360|0|-1|0|u"},
    };
    RUN(cases, P::PARAM_TEXT, text);
    EXPECT_EQ(0x0000FF, text->getForeColor());
    // setColor takes an RGB value, so it must set the colour space along with the colour.
    EXPECT_EQ(zorGraphicObject::COLOR_SPACE_RGB, text->getFGColorSpace());
    vmrsf_setUnitBase(VMRSF_UNIT_MM);
    EXPECT_EQ("25.4", probe(VMRSF_PHASE_VELMORA, "$c->setXPos(25.4); sprintf '%.1f', $c->getXPos", P::PARAM_TEXT, text));
    // 25.4 mm is one inch, which is 240 units in the model. Setting a position also makes it
    // absolute.
    EXPECT_FLOAT_EQ(240, text->getAbsoluteXPos());
    EXPECT_TRUE(text->isIAbsolute());
    EXPECT_EQ("undef", probe(VMRSF_PHASE_VELMORA, "$c->remove", P::PARAM_TEXT, text));
    // It was the page's only text, so once removed the walk finds nothing.
    EXPECT_EQ("undef", probe(VMRSF_PHASE_VELMORA, "$c->getFirstText", P::PARAM_PAGE, &page));
}

TEST_F(vmrsfPageTest, LineIsMadeMeasuredAndRemoved)
{
    zorPtocaPage page;
    auto* rule = new zorLineObject();
    page.addObject(rule);
    vmrsf_setUnitBase(VMRSF_UNIT_MM);
    // A length of 100 mm is 944.88 units, stored as 944 and read back as 99.9, cut to 99. The
    // third row keeps that line in $main::l for the rows after it; its sequence id is -1 until a
    // page takes it. After the input line is removed, getFirstLine gives nothing although the
    // added line is on the page.
    const vmrProbeCase cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $l = vmr::Line->new; join '|', $l->isVertical ? 'v' : 'h', "
                                      "$l->getSequenceId, $l->getTagId, $l->getTagClassificationId, $l->getLength",
         "v|-1|-1|0|0"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $l = vmr::Line->new; $l->setVertical(0); $l->isHorizontal ? 'h' : 'v'", "h"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $l = vmr::Line->new; $l->setLength(100); $main::l = $l; $l->getLength", "99"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->addLine($main::l); vmr::GraphicObject::getSequenceId($main::l)", "2"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $l = $c->getFirstLine; $l->remove; defined $c->getFirstLine ? 1 : 0", "0"},
        {VMRSF_PHASE_FINALIZE, "$main::l->getColor", "die:Error! \"Line->getColor\" call is invalid in finalize"},
        {VMRSF_PHASE_INITIALIZE, "vmr::GraphicObject::getType($main::l)",
         "die:Error! \"GraphicObject->getType\" call is invalid in initialize"},
        {VMRSF_PHASE_NONE, "vmr::GraphicObject::getType($main::l)", "1"},
    };
    RUN(cases, P::PARAM_PAGE, &page);
    // Removing only marks the object, so the pointer can still be read here.
    EXPECT_TRUE(rule->isRemoved());
    auto* added = static_cast<zorLineObject*>(page.getBelowSFObjectsList()->getFirst()->getInfo());
    EXPECT_FLOAT_EQ(944, added->getLineLength());
}

TEST_F(vmrsfPageTest, VectorCountsColoursAndMeasures)
{
    zorPtocaPage page;
    auto* area = new zorAreaObject();
    area->setUnitsPerInch(240);
    // The fraction shows the truncation: a height of 10.7 is reported as 10.
    area->setMaxPoint(_zorFloatPoint{300, 10.7f});
    area->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
    area->setForeColor(0x0000FF);
    // Five members but four distinct colours, as 0x00FF00 occurs twice. The last equals the area's
    // own colour, so the total is four whether or not that one is counted.
    const long colours[] = {0x00FF00, 0xFF0000, 0x00FF00, 0x123456, 0x0000FF};
    for (long colour : colours) {
        auto* member = new zorLineObject();
        member->setFGColorSpace(zorGraphicObject::COLOR_SPACE_RGB);
        member->setForeColor(colour);
        area->addObject(member);
    }
    page.addObject(area);
    // The argument of getUniqueColorsCount caps the count: 2 gives 2 although there are four, 0
    // gives 0, and -7 gives -1. The getColor row passes undef and still dies on the phase, so the
    // phase is checked before the handle.
    const vmrProbeCase cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $v = $c->getFirstVector; join '|', map { $v->getUniqueColorsCount(@$_) } "
                                      "[], [2], [1], [0], [-7]",
         "4|2|1|0|-1"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $v = $c->getFirstVector; join '|', sprintf('%06X', $v->getColor), "
                                      "vmr::GraphicObject::getType($v), $v->getWidth, $v->getHeight, $v->saveAs('x', 'y')",
         "FF0000|9|300|10|0"},
        {VMRSF_PHASE_FINALIZE, "vmr::Vector::getColor(undef)", "die:Error! \"Vetor->getColor\" call is invalid in finalize"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->getFirstVector->remove; defined $c->getFirstVector ? 1 : 0", "0"},
    };
    RUN(cases, P::PARAM_PAGE, &page);
    // The last row removed the area; clearing the mark lets the walk find it again.
    area->setRemove(false);
    vmrsf_setUnitBase(VMRSF_UNIT_MM);
    // 300 units at 240 per inch are 31.75 mm, cut to 31.
    EXPECT_EQ("31", probe(VMRSF_PHASE_INITIALIZE_PAGE, "$c->getFirstVector->getWidth", P::PARAM_PAGE, &page));
}

} // namespace
