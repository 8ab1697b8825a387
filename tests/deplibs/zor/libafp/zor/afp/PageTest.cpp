/*
 * Builds pages from texts, rules, images, includes and structured fields, writes them to memory or
 * through a spool, and compares the result with expected field orders, hex bytes or log lines. The
 * helpers a4(), text() and font() make the input, and written() turns a page into bytes and
 * deletes it, so whatever a case needs from the page has to be read first. ids() reduces the bytes
 * to field identifiers, which shows the order without the contents. The closing cases send a whole
 * document through the spool: one checks field lengths for two pages, the other parses the file
 * again and compares the objects read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "Document.h"
#include "DocumentFields.h"
#include "Error.h"
#include "IncludeObject.h"
#include "Page.h"
#include "PresentationText.h"
#include "PtocaText.h"
#include "ResFont.h"
#include "Spool.h"
#include "afpWriterTest.h"
#include "vmrConsoleCapture.h"
#include "zorDocument.h"
#include "zorFileStream.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorLinkedList.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorMedia.h"
#include "zorModcaParser.h"
#include "zorPage.h"
#include "zorStream.h"
#include "zorTextObject.h"

namespace {

using namespace zor::afp;
// Field identifier, then length. The length leaves out X'5A': a BPG is 8 bytes of introducer and 8
// of name, 16 in all.
typedef std::vector<std::pair<unsigned, unsigned>> Fields;

// MO:DCA identifiers are three bytes: X'D3', a type and a category. Type A8 begins an object and
// A9 ends it, so D3A8AF and D3A9AF bracket a page, as D3A8C9 and D3A9C9 bracket its active
// environment group.
const unsigned BPG = 0xD3A8AF, EPG = 0xD3A9AF, BAG = 0xD3A8C9, EAG = 0xD3A9C9, PGD = 0xD3A6AF, PTD = 0xD3B19B,
               MCF = 0xD3AB8A, MPO = 0xD3ABD8, BPT = 0xD3A89B, EPT = 0xD3A99B, PTX = 0xD3EE9B, NOP = 0xD3EEEE,
               IPO = 0xD3AFD8, IPS = 0xD3AF5F, IOB = 0xD3AFC3, TLE = 0xD3A090;

// Tests hand the result to a page and do not delete it; the one that expects a refusal takes its
// own reference first. The 0 and 90 are the text directions. They are written as 00 00 2D 00,
// because PTOCA counts degrees in units of 1/128 and 90 * 128 is X'2D00'.
Text* text(const char* characters, short x, short y)
{
    return new Text(characters, x, y, true, true, false, false, 0, 90, 0, 0);
}

class PageTest : public afpStreamTest
{
protected:
    // Owns the fonts that texts refer to by raw pointer. It lives as long as the fixture, so a
    // font still exists when its page is written, and since it holds pointers, growing it does not
    // move a font already handed out.
    std::vector<std::unique_ptr<zor::ResFont>> fonts;

    // 14400 units per 10 inches is 1440 per inch, so the page is 11906 / 1440 = 8.27 by 16838 /
    // 1440 = 11.69 inches, which is 210 by 297 mm.
    static Page* a4() { return new Page("PAGE0001", 0, 14400, 11906, 16838); }

    // The page's bytes with X'5A' before each field; the page is deleted.
    static vmrBytes written(Page* page)
    {
        afpMemoryOut out;
        page->write(&out.stream, zor::WRITE_INTRODUCER, nullptr);
        delete page;
        return out.bytes();
    }
    static std::vector<unsigned> ids(const vmrBytes& bytes)
    {
        std::vector<unsigned> out;
        for (const auto& f : afpFieldsOf(bytes, true))
            out.push_back(f.first);
        return out;
    }
    zor::ResFont* font(const char* name, float size)
    {
        fonts.emplace_back(new zor::ResFont(name, size, zor::ResFont::WEIGHT_NORMAL, false, 0));
        // The code page the mapped font will name: ReadBackByTheAfpInput finds T1V10500 again
        // beside the character set.
        fonts.back()->setINICodePageName("T1V10500");
        return fonts.back().get();
    }
};

} // namespace

TEST_F(PageTest, PageDescriptorAndFrame)
{
    Page* page = a4();
    vmrBytes bytes = written(page);
    // BPG, BAG, PGD, EAG, EPG: no text, no PTD.
    EXPECT_EQ((std::vector<unsigned>{BPG, BAG, PGD, EAG, EPG}), ids(bytes));
    // Skips X'5A' and the 16-byte BPG, X'5A' and the 8-byte BAG, then the PGD's own X'5A', 27
    // bytes in all. The slice thus starts at the length bytes, X'0017' = 23.
    size_t pgd = 1 + 16 + 1 + 8 + 1;
    // After the eight-byte introducer come two unit bases of 0, 14400 = X'3840' for each axis, and
    // the size in three bytes per axis: 11906 = X'002E82' and 16838 = X'0041C6'.
    EXPECT_EQ(afpHexOf("00 17 D3 A6 AF 00 00 00 00 00 38 40 38 40 00 2E 82 00 41 C6 00 00 00"),
              afpHexText(vmrBytes(bytes.begin() + (long)pgd, bytes.begin() + (long)pgd + 23)));
    // X'0010' = 16 covers introducer and name but not X'5A', hence slices of 17 bytes. The name is
    // in EBCDIC: D7 C1 C7 C5 is PAGE, F0 F0 F0 F1 is 0001.
    EXPECT_EQ(afpHexOf("5A 00 10 D3 A8 AF 00 00 00 D7 C1 C7 C5 F0 F0 F0 F1"),
              afpHexText(vmrBytes(bytes.begin(), bytes.begin() + 17)));
    EXPECT_EQ(afpHexOf("5A 00 10 D3 A9 AF 00 00 00 D7 C1 C7 C5 F0 F0 F0 F1"),
              afpHexText(vmrBytes(bytes.end() - 17, bytes.end())));

    // The name takes exactly eight bytes: ten characters are cut to PAGE0001, and a null name
    // becomes eight EBCDIC blanks, X'40'.
    struct
    {
        const char* name;
        const char* hex;
    } names[] = {{"PAGE000123", "D7 C1 C7 C5 F0 F0 F0 F1"}, {nullptr, "40 40 40 40 40 40 40 40"}};
    for (const auto& n : names)
    {
        vmrBytes b = written(new Page(n.name, 0, 14400, 100, 100));
        // The BPG name starts at 1 + 8 = 9, after X'5A' and the introducer; the EPG name is the
        // last eight bytes of the page. Both must agree.
        EXPECT_EQ(afpHexOf(n.hex), afpHexText(vmrBytes(b.begin() + 9, b.begin() + 17)));
        EXPECT_EQ(afpHexOf(n.hex), afpHexText(vmrBytes(b.end() - 8, b.end())));
    }
    // A unit base the descriptor does not know is written as it is.
    PageDescriptor odd(2, 0, 14400, 14400, 100, 100);
    afpMemoryOut out;
    odd.write(&out.stream, 0, nullptr);
    // Flags of 0 leave out X'5A', so byte 8 is the first one after the introducer, the X unit
    // base.
    EXPECT_EQ(2, out.bytes()[8]);
    EXPECT_NE(std::string::npos, log.lines.find("Page unit base for X axis (XpgBase): invalid value( 2 )"));
}

// Text, an image, then text: two presentation text objects around the
// image. A rule between texts stays in the same object.
TEST_F(PageTest, ObjectsInTheOrderAdded)
{
    Page* page = a4();
    page->addText(text("AB", 100, 100));
    page->addLine(new Line(3, 100, 100, 120, true, true, false, false, 0, 90, zor::Line::INLINE));
    page->addText(text("CD", 100, 140));
    // The image ends the open presentation text object, so EF has to start a new one. The probe
    // image writes itself as a NOP, which makes its place visible in the list of identifiers.
    page->addImage(new afpProbeImage("IMG"));
    page->addText(text("EF", 100, 300));
    // The second argument fixes the place: 1 puts the field right after BPG, 2 just ahead of EPG,
    // whatever is added before or after it.
    page->addStructuredField(new NoOperation((const unsigned char*)"FIRST", 5), 1);
    page->addStructuredField(new NoOperation((const unsigned char*)"LAST", 4), 2);
    page->addText(text("GH", 100, 400)); // into the open object, ahead of the NOP
    vmrBytes bytes = written(page);
    // The three NOPs are FIRST, the image and LAST, in that order. One PTD in the environment
    // group serves both text objects.
    EXPECT_EQ((std::vector<unsigned>{BPG, NOP, BAG, PGD, PTD, EAG, BPT, PTX, EPT, NOP, BPT, PTX, EPT, NOP, EPG}),
              ids(bytes));
}

TEST_F(PageTest, ARuleAloneWritesThePresentationTextDescriptor)
{
    Page* page = a4();
    page->addLine(new Line(3, 100, 100, 120, true, true, false, false, 0, 90, zor::Line::INLINE));
    EXPECT_EQ((std::vector<unsigned>{BPG, BAG, PGD, PTD, EAG, BPT, PTX, EPT, EPG}), ids(written(page)));
    // An image is no part of a presentation text object, so this page gets neither a PTD nor a
    // BPT.
    Page* images = a4();
    images->addImage(new afpProbeImage("IMG"));
    EXPECT_EQ((std::vector<unsigned>{BPG, BAG, PGD, EAG, NOP, EPG}), ids(written(images)));
}

// Two texts at one Y in one font: the second adds an AMI only.
TEST_F(PageTest, OneFontOneLocalId)
{
    Page* page = a4();
    zor::ResFont* f = font("Times New Roman", 12);
    for (short x : {100, 500})
    {
        Text* t = text("AB", x, 200);
        t->setFont(f);
        page->addText(t);
    }
    // Both texts point to the same ResFont, so the page maps it once. Its local id 1 is what the
    // SCFL carries, as 03 F1 01.
    ActiveEnvironmentGroup* group = page->getActiveEnvironmentGroup();
    EXPECT_EQ(1, group->getMappedFontCount());
    vmrBytes bytes = written(page);
    // The PTX: STO, STC (colour 0 as a named colour), SCFL 1, AMI, AMB, TRN,
    // then AMI, TRN.
    std::string hex = afpHexText(bytes);
    // Each sequence starts with its length: 06 F7 is STO, 04 C7 00 64 is AMI 100, 04 D3 00 C8 is
    // AMB 200 and 04 DB C1 C2 is AB in EBCDIC. The second text adds 04 C7 01 F4, AMI 500, and its
    // TRN; 02 F8 ends the chain.
    EXPECT_NE(std::string::npos,
              hex.find(afpHexOf("2B D3 06 F7 00 00 2D 00 04 75 00 00 03 F1 01 04 C7 00 64 04 D3 00 C8 04 DB C1 C2"
                                " 04 C7 01 F4 04 DB C1 C2 02 F8")));
}

TEST_F(PageTest, WrittenOnceAndClosedAfterwards)
{
    Page* page = a4();
    page->addText(text("AB", 100, 100));
    afpMemoryOut out;
    EXPECT_EQ(0, page->write(&out.stream, 0, nullptr));
    size_t size = out.bytes().size();
    // The first write closes the page. Another one also returns 0 but adds no bytes, so the size
    // must not change.
    EXPECT_EQ(0, page->write(&out.stream, 0, nullptr));
    EXPECT_EQ(size, out.bytes().size());
    // A closed page logs a message and leaves the object with the caller, hence the deletes below.
    // includeObject() differs: it takes over what it refuses, so deleting the segment here would
    // free it twice.
    NoOperation* nop = new NoOperation((const unsigned char*)"N", 1);
    page->addNoOperation(nop);
    delete nop;
    TagLogicalElement* tle = new TagLogicalElement("\xC1", "\xC2", 1, 1);
    page->addTaglogicalElement(tle);
    delete tle;
    page->includeObject(new IncludePageSegment("S1", 0, 0)); // taken over and deleted
    afpProbeImage* goca = new afpProbeImage("G");
    page->addGraphicObject(goca);
    delete goca;
    EXPECT_NE(std::string::npos,
              log.lines.find("zor::afp::Page::addNoOperation = AFP Page is finalized, unable to add given no operation"));
    EXPECT_NE(std::string::npos, log.lines.find("zor::afp::Page::addTagLogicalElement = AFP Page is finalized, unable "
                                                "to add given tag logical element"));
    EXPECT_NE(std::string::npos, log.lines.find("zor::afp::Page::IncludeObject = AFP Page is finalized, unable to add "
                                                "given include Object"));
    EXPECT_NE(std::string::npos, log.lines.find("zor::afp::Page::addGraphicObject = AFP Page is finalized, unable to "
                                                "add given Graphics Object"));
    delete page;
}

// At MO:DCA IS/2 Tag Logical Elements, page segments and objects are
// refused; overlays are mapped and written. Other levels write all four.
TEST_F(PageTest, IncludesByComplianceLevel)
{
    for (int level : {2, 3, 4})
    {
        afpSetComplianceLevel(level);
        // A message from an earlier round must not satisfy the log checks of a later one.
        log.lines.clear();
        Page* page = a4();
        TagLogicalElement* tle = new TagLogicalElement("\xC1", "\xC2", 1, 1);
        tle->incrementReferenceCount(1); // the caller keeps a refused element
        page->addTaglogicalElement(tle);
        page->includeObject(new IncludePageSegment("S1", 0, 0));
        IncludeObject* object = new IncludeObject("O1", 0, 0, 0);
        object->setObjectType(zor::afp::ObjectClassificationTriplet::OT_TIFF);
        page->includeObject(object);
        // Two includes of the same overlay give two IPO fields, but OV1 is mapped once, so a
        // single MPO stands ahead of the PGD.
        page->includeObject(new IncludePageOverlay("OV1", 10, 20, 0));
        page->includeObject(new IncludePageOverlay("OV1", 30, 40, 0));
        vmrBytes bytes = written(page);
        // written() has deleted the page by now. The extra reference kept the element alive until
        // here whether the page took it or not, and whoever drops the last one deletes it.
        if (tle->decrementReferenceCount(1) < 1)
            delete tle;
        if (level == 4)
        {
            EXPECT_EQ((std::vector<unsigned>{BPG, BAG, MPO, PGD, EAG, IPO, IPO, EPG}), ids(bytes));
            EXPECT_NE(std::string::npos, log.lines.find("Tag Logical Element(TLE) not allowed for MODCA-IS2 AFP "
                                                        "Compliance. Ignoring the TLE"));
            EXPECT_NE(std::string::npos, log.lines.find("Include PageSegment(IPS) is not allowed for MODCA-IS2 AFP "
                                                        "Compliance. Ignoring the Include PageSegment"));
            EXPECT_NE(std::string::npos, log.lines.find("Include Object(Containter Object) is not allowed for "
                                                        "MODCA-IS2 AFP Compliance. Ignoring the Include Object"));
        }
        else
        {
            // The fields after EAG keep the order in which they were added, the TLE included.
            EXPECT_EQ((std::vector<unsigned>{BPG, BAG, MPO, PGD, EAG, TLE, IPS, IOB, IPO, IPO, EPG}), ids(bytes))
                << level;
        }
    }
}

// With forced value control an out-of-range text raises E002 through the
// page and leaves the page as it was.
TEST_F(PageTest, ARefusedTextChangesNothing)
{
    zor::OutputProfile* profile = zor::DataPool::getSingleton()->getOutputProfile();
    profile->setActiveComplianceLevel(zor::OutputProfile::MODCA_IS2);
    profile->setForcePTIValueControlEnabled(true);
    Page* page = new Page("P", 0, 2400, 2040, 2640);
    page->addText(text("AB", 100, 100));
    // The page has 2400 units per 10 inches, 240 per inch. The IS/2 limit of 32767 at 1440 per
    // inch becomes 32767 * 240 / 1440 = 5461 here, so a Y of 6000 is out of range.
    Text* bad = text("CD", 100, 6000);
    // An own reference lets the test release the text below, whatever the page did with its count
    // before throwing.
    bad->incrementReferenceCount(1);
    zor::Error* e = nullptr;
    try
    {
        page->addText(bad);
    }
    catch (zor::Error* thrown)
    {
        e = thrown;
    }
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(2, e->getErrorCode());
    delete e;
    if (bad->decrementReferenceCount(1) < 1)
        delete bad;
    std::string hex = afpHexText(written(page));
    // Text without a font goes out as it is.
    EXPECT_EQ(std::string::npos, hex.find(afpHexOf("43 44")));
    // The closing 02 F8 follows AB directly, so no sequence of the refused text, not even a
    // position, is left in the chain.
    EXPECT_NE(std::string::npos, hex.find(afpHexOf("04 DB 41 42 02 F8")));
}

// A document of pages written through the spool: FOP's parser and the
// core's reader walk it field by field.
TEST_F(PageTest, PagesThroughTheSpool)
{
    zorBufferStream* core = new zorBufferStream(16L);
    vmrBytes bytes;
    {
        Spool spool;
        spool.set5A(true);
        spool.attachOutputStream(new zor::DataStream(core));
        spool.initialize();
        Document* doc = new Document("DOC1");
        spool.addDocument(doc);
        PageGroup* group = new PageGroup("G1");
        doc->addPageGroup(group);
        zor::ResFont* f = font("HELVETICA", 10);
        // Declared outside the loop so that the second flush gets back what the first one stored
        // and goes on from there.
        zor::DNode<zor::WritableContext>* node = nullptr;
        for (int i = 0; i < 2; i++)
        {
            Page* page = a4();
            Text* t = text("Hello", 1440, 1440);
            t->setFont(f);
            page->addText(t);
            page->addLine(new Line(20, 2880, 1440, 1500, true, true, false, false, 0, 90, zor::Line::INLINE));
            page->includeObject(new IncludePageOverlay("OV1", 0, 0, 0));
            group->addPage(page);
            spool.flush(spool.getOutputStream(), spool.getWriteControlFlags(), &node);
        }
        spool.finalize();
        // Copied while the spool still exists, because core was handed over to it and is not
        // deleted here.
        bytes.assign(core->getData(), core->getData() + core->getDataLen());
    }
    // Identifiers and lengths expected of one page. The 0 for PTX is a placeholder that the loop
    // below fills in.
    Fields page = {{BPG, 16}, {BAG, 8}, {MCF, 38}, {MPO, 26}, {PGD, 23}, {PTD, 22}, {EAG, 8},
                   {BPT, 8},  {PTX, 0}, {EPT, 8},  {IPO, 24}, {EPG, 16}};
    Fields all = afpFieldsOf(bytes, true);
    // Two fields open the document and the group, two close them, and each page has 12: 2 + 2 + 2
    // * 12 = 28. The first page starts at index 2, the second at 2 + 12 = 14.
    ASSERT_EQ(2u + 2 + 2 * page.size(), all.size());
    for (size_t i = 0; i < page.size(); i++)
    {
        // Takes the PTX length from the first page, so its size is not fixed here, but the second
        // page still has to match the first.
        page[i].second = page[i].first == PTX ? all[2 + i].second : page[i].second;
        EXPECT_EQ(page[i], all[2 + i]) << i;
        EXPECT_EQ(page[i], all[2 + page.size() + i]) << i;
    }
    expectWalks(bytes, all);
}

// The AFP input reads the written page back: the same characters at the
// same positions in the fonts mapped.
TEST_F(PageTest, ReadBackByTheAfpInput)
{
    std::string file = path("pages.afp");
    {
        // The block ends the spool, and its use of the file stream, before the parser opens the
        // same file.
        Spool spool;
        spool.set5A(true);
        zorFileStream* out = new zorFileStream();
        out->setName((char*)file.c_str());
        spool.attachOutputStream(new zor::DataStream(out));
        spool.initialize();
        Document* doc = new Document("DOC1");
        spool.addDocument(doc);
        Page* page = a4();
        Text* hello = text("Hello", 1440, 2880);
        hello->setFont(font("HELVETICA", 10));
        page->addText(hello);
        Text* world = text("World", 4320, 2880);
        world->setFont(font("Courier", 12));
        page->addText(world);
        // Width 20 and length 2880 at X 1440, Y 3000, which has to come back as "rule 2880 by 20
        // at 1440,3000".
        page->addLine(new Line(20, 2880, 1440, 3000, true, true, false, false, 0, 90, zor::Line::INLINE));
        doc->addPage(page);
        spool.finalize();
    }
    vmrConsoleCapture console; // the reader reports the fonts it does not find
    zorGlobalDSPool::getSingleton()->getIni()->setOPFileCreationMode(zorIni::FCM_DOC);
    zorModcaParser* parser = zorGlobalDSPool::getSingleton()->getModcaParser();
    parser->setStreamType(zorStream::STREAM_FILE);
    parser->setFileName(file.c_str());
    zorDocument* doc = nullptr;
    zorException* e = vmrThrown([&] { doc = parser->parseFirst(nullptr); });
    ASSERT_EQ(nullptr, e) << vmrMessageOf(e);
    ASSERT_NE(nullptr, doc);
    ASSERT_EQ(1, doc->getPageCount());
    zorMedia* read = dynamic_cast<zorMedia*>(doc->getPageList()->getFirst()->getInfo());
    ASSERT_NE(nullptr, read);
    ASSERT_NE(nullptr, read->getObjectList());
    // Each object becomes one string, so a single comparison covers kind, order, position and
    // font, and an unexpected object shows up in the difference.
    std::vector<std::string> seen;
    for (zorNode<zorGraphicObject>* n = read->getObjectList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
    {
        zorGraphicObject* o = n->getInfo();
        char line[160];
        if (zorTextObject* t = dynamic_cast<zorTextObject*>(o))
        {
            zorMappedRes* mapped = t->getMappedFont();
            zorMapCodedFont* mcf = mapped != nullptr ? mapped->getMapCodedFont() : nullptr;
            // Text is printed by its length and needs no terminating zero. A text without a mapped
            // font shows as font -1 and "-" instead of following a null pointer.
            std::snprintf(line, sizeof line, "text %.*s at %.0f,%.0f font %d %s %s", (int)t->getTextLen(),
                          (const char*)t->getText(), o->getAbsoluteXPos(), o->getAbsoluteYPos(),
                          mapped != nullptr ? (int)mapped->getLocalID() : -1,
                          mcf != nullptr ? mcf->getFontCharacterSetNameReference() : "-",
                          mcf != nullptr ? mcf->getCodePageNameReference() : "-");
        }
        else if (zorLineObject* l = dynamic_cast<zorLineObject*>(o))
        {
            // The reader carries a position pending at an orientation in an
            // empty rule.
            if (l->getLineLength() == 0 && l->getLineWidth() == 0)
                continue;
            std::snprintf(line, sizeof line, "rule %.0f by %.0f at %.0f,%.0f", l->getLineLength(), l->getLineWidth(),
                          o->getAbsoluteXPos(), o->getAbsoluteYPos());
        }
        else
            std::snprintf(line, sizeof line, "object %d", o->getType());
        seen.push_back(line);
    }
    // Local ids follow the order in which the fonts were first used: HELVETICA gets 1, Courier 2.
    EXPECT_EQ((std::vector<std::string>{"text Hello at 1440,2880 font 1 C0H20000 T1V10500",
                                        "text World at 4320,2880 font 2 C04200B0 T1V10500",
                                        "rule 2880 by 20 at 1440,3000"}),
              seen);
    delete doc;
}
