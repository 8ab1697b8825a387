/*
 * Adds texts, rules and comments to a presentation text object and checks the PTOCA control
 * sequences it writes. fields() does the measuring: it writes the object, finds the PTX fields and
 * turns each chain into strings such as "AMI 00 64", so that a case can compare whole chains. The
 * object carries its text state (orientation, colour, font, spacing, position) from one addition
 * to the next, so expected output depends on the order of adding. A case that needs a clean state
 * replaces pt. The drawables stay with the fixture, which also lets a case read the warnings left
 * on them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ControlSequence.h"
#include "Error.h"
#include "PresentationText.h"
#include "PtocaText.h"
#include "ResFont.h"
#include "afpWriterTest.h"

namespace {

using namespace zor::afp;
// The sequences of one PTX field, in the order written.
typedef std::vector<std::string> Chain;

// A text at (x, y) in absolute positions, 0 and 90 degrees.
Text* text(const std::string& characters, short x, short y)
{
    // The length is passed apart from the characters because UTF-16 text can hold zero bytes. As
    // an unsigned short it reaches 65535 at most.
    Text* t = new Text((const unsigned char*)characters.data(), (unsigned short)characters.size(), x, y, true, true,
                       false, false, 0, 90, 0, 0);
    // Keeps colour sequences out of the expected chains; without it the first text would bring an
    // STC 00 00.
    t->setColorSpace(zor::Drawable::NO_COLOR);
    return t;
}

class PresentationTextTest : public afpStreamTest
{
protected:
    // 1440 units per inch, so 12240 by 15840 is 8.5 by 11 inches. It has to stay declared ahead of
    // pt, which is built with its address and destroyed before it.
    PresentationTextDescriptor descriptor{0, 0, 14400, 14400, 12240, 15840};
    std::unique_ptr<PresentationText> pt{new PresentationText(&descriptor)};
    // Owns the drawables, which pt does not delete. They outlive the call that adds them, so their
    // warnings can be read afterwards.
    std::vector<std::unique_ptr<zor::Drawable>> kept;

    void add(Text* t)
    {
        // Stored before it is added, so a text refused by an exception is still freed.
        kept.emplace_back(t);
        pt->addText(t);
    }

    // Each PTX field of the object as its sequences, "AMB 05A0" (name and
    // parameters); the chain's X'2BD3' and closing no-operation left out.
    std::vector<Chain> fields(std::vector<unsigned>* lengths = nullptr)
    {
        // Function bytes in their odd, chained form. X'F9' is a no-operation inside the chain,
        // while X'F8' is the unchained one that ends it. A byte not listed turns into "?" and
        // fails the comparison.
        static const std::map<unsigned char, const char*> names = {
            {0xD3, "AMB"}, {0xC7, "AMI"}, {0xD5, "RMB"},  {0xC9, "RMI"}, {0xE7, "DBR"}, {0xE5, "DIR"},
            {0xF1, "SCFL"}, {0x81, "SEC"}, {0x75, "STC"}, {0xF7, "STO"}, {0xC5, "SVI"}, {0xC3, "SIA"},
            {0x77, "USC"}, {0x73, "OVS"}, {0xDB, "TRN"},  {0xF9, "NOP"}};
        afpMemoryOut out;
        pt->write(&out.stream, 0, nullptr);
        vmrBytes b = out.bytes();
        std::vector<Chain> result;
        size_t at = 0;
        while (at + 8 <= b.size())
        {
            // Written with flags 0, the fields have no X'5A' before them: two bytes of length,
            // which counts itself, three of identifier, and data from byte 8 on.
            unsigned length = (unsigned)(b[at] << 8 | b[at + 1]);
            unsigned id = (unsigned)(b[at + 2] << 16 | b[at + 3] << 8 | b[at + 4]);
            if (id == 0xD3EE9B)
            {
                if (lengths != nullptr)
                    lengths->push_back(length);
                EXPECT_EQ(0x2B, b[at + 8]);
                EXPECT_EQ(0xD3, b[at + 9]);
                Chain chain;
                // Starts behind the introducer (8) and X'2BD3' (2). The first byte of a sequence,
                // n, counts itself and the function byte, so n - 2 bytes of parameters follow from
                // p + 2.
                for (size_t p = at + 10; p < at + length;)
                {
                    unsigned char n = b[p];
                    // A length of 0 would keep p in place for ever, and one past the end of the
                    // field would read bytes that belong to the next.
                    if (n < 2 || p + n > at + length)
                    {
                        ADD_FAILURE() << "broken sequence at " << p;
                        break;
                    }
                    if (b[p + 1] == 0xF8 && p + n == at + length)
                        break; // the end of the chain
                    auto name = names.find(b[p + 1]);
                    std::string s = name != names.end() ? name->second : "?";
                    // Text is reduced to its byte count to keep expectations short: 04 DB C1 C2
                    // becomes "TRN 2".
                    if (b[p + 1] == 0xDB)
                        s += " " + std::to_string(n - 2);
                    else if (n > 2)
                        s += " " + afpHexText(vmrBytes(b.begin() + (long)p + 2, b.begin() + (long)p + n));
                    chain.push_back(s);
                    p += n;
                }
                result.push_back(chain);
            }
            at += length;
        }
        return result;
    }
};

} // namespace

TEST_F(PresentationTextTest, OnlyTheStateThatChangesIsWritten)
{
    add(text("AB", 100, 200));
    add(text("CD", 300, 200));
    Text* red = text("EF", 300, 400);
    red->setColorSpace(zor::Drawable::RGB);
    red->setColor(0x0000FF);
    add(red);
    // CD stays at Y 200 and needs no AMB. EF has the same X as CD, yet AMI 01 2C comes again,
    // because drawing text moves the current position. In the SEC, 01 means RGB with 8 bits per
    // component, and the value goes out lowest byte first: 0x0000FF as FF 00 00.
    EXPECT_EQ((std::vector<Chain>{{"STO 00 00 2D 00", "SCFL 00", "AMI 00 64", "AMB 00 C8", "TRN 2",
                                   "AMI 01 2C", "TRN 2",
                                   "SEC 00 01 00 00 00 00 08 08 08 00 FF 00 00 00", "AMI 01 2C", "AMB 01 90", "TRN 2"}}),
              fields());
}

// A drawable made with a position has colour 0 as a named colour: the
// first text sets it. Spacing that goes back to 0 asks for the font's own.
TEST_F(PresentationTextTest, FirstColourAndSpacingBackToTheFont)
{
    Text* first = new Text("A", 0, 0, true, true, false, false, 0, 90, 0, 0);
    first->setVariableSpaceIncrement(500);
    first->setInterCharacterIncrement(20);
    add(first);
    Text* second = text("B", 0, 0);
    // Same colour space and value 0 as the first text, so no second STC is expected.
    second->setColorSpace(zor::Drawable::NAMED);
    add(second);
    // 500 is X'01F4' and 20 is X'0014'. Going back, the variable space becomes X'FFFF' while the
    // character increment becomes a plain 0. Y stays 0, so the second text has an AMI but no AMB.
    EXPECT_EQ((std::vector<Chain>{{"STO 00 00 2D 00", "STC 00 00", "SCFL 00", "SVI 01 F4", "SIA 00 14 00", "AMI 00 00",
                                   "AMB 00 00", "TRN 1", "SVI FF FF", "SIA 00 00 00", "AMI 00 00", "TRN 1"}}),
              fields());
}

TEST_F(PresentationTextTest, LongTextsAreCutIntoTransparentDataAndFields)
{
    add(text(std::string(300, 'x'), 0, 0));
    std::vector<Chain> f = fields();
    ASSERT_EQ(1u, f.size());
    // The length byte reaches 255 and counts itself and the function byte, which leaves 253 for
    // data: 300 = 253 + 47.
    EXPECT_EQ("TRN 253", f[0][f[0].size() - 2]);
    EXPECT_EQ("TRN 47", f[0].back());

    // The longest text a run holds goes on over fields that each restate
    // the text state; none passes the largest field length.
    pt.reset(new PresentationText(&descriptor));
    // Two fields of at most 32767 bytes give 65534, too few even before any control sequence, so
    // three fields are expected.
    Text* longest = text(std::string(65535, 'y'), 0, 0);
    longest->setColorSpace(zor::Drawable::CMYK);
    // CMYK goes out highest byte first, 01 02 03 04, the reverse of the order used for RGB.
    longest->setColor(0x01020304);
    add(longest);
    std::vector<unsigned> lengths;
    f = fields(&lengths);
    ASSERT_EQ(3u, f.size());
    unsigned characters = 0;
    for (size_t i = 0; i < f.size(); i++)
    {
        EXPECT_LE(lengths[i], 32767u);
        if (i > 0)
            EXPECT_EQ((Chain{"STO 00 00 2D 00", "SEC 00 04 00 00 00 00 08 08 08 08 01 02 03 04", "SCFL 00"}),
                      Chain(f[i].begin(), f[i].begin() + 3));
        // Sums the text bytes over all fields, so characters lost or repeated where one field ends
        // and the next begins change the total.
        for (const std::string& s : f[i])
            if (s.compare(0, 4, "TRN ") == 0)
                characters += (unsigned)std::stoul(s.substr(4));
    }
    EXPECT_EQ(65535u, characters);
}

// UTF-16 text of a TrueType font (a data-object font) is cut between
// characters: each transparent data sequence holds whole code units and no
// half of a surrogate pair; single-byte text fills each sequence.
TEST_F(PresentationTextTest, UnicodeTextIsCutBetweenCharacters)
{
    // Every text is 300 bytes long. 253 is odd, so UTF-16 is cut at 252, leaving 48. A pair at 250
    // covers bytes 250 to 253 and would be split there, so the cut moves back to 250, leaving 50.
    // A pair at 248 ends with byte 251 and fits. A pairAt of 1000 lies past the end and gives no
    // pair.
    struct Case {
        const char* name;
        zor::ResFont::Type type;
        size_t pairAt; // the byte where a surrogate pair starts (none past the end)
        Chain lengths;
    } cases[] = {
        {"single-byte", zor::ResFont::TYPE_SHORT, 1000, {"TRN 253", "TRN 47"}},
        {"UTF-16", zor::ResFont::TYPE_DATA_OBJECT, 1000, {"TRN 252", "TRN 48"}},
        {"pair across the cut", zor::ResFont::TYPE_DATA_OBJECT, 250, {"TRN 250", "TRN 50"}},
        {"pair before the cut", zor::ResFont::TYPE_DATA_OBJECT, 248, {"TRN 252", "TRN 48"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt.reset(new PresentationText(&descriptor));
        std::string bytes;
        // Adds one code unit per step: the high surrogate at pairAt, the low one two bytes later,
        // U+0410 elsewhere. The low one needs the explicit length 2, since the string would
        // otherwise stop at its zero byte.
        for (size_t i = 0; i < 300; i += 2)
            bytes += i == c.pairAt ? std::string("\xD8\x35") : i == c.pairAt + 2 ? std::string("\xDC\x00", 2) : std::string("\x04\x10");
        zor::ResFont font("F", 10, zor::ResFont::WEIGHT_NORMAL, false, 0);
        font.setType(c.type);
        Text* t = text(bytes, 0, 0);
        t->setFont(&font);
        add(t);
        const std::vector<Chain> f = fields();
        ASSERT_EQ(1u, f.size());
        EXPECT_EQ(c.lengths, Chain(f[0].end() - 2, f[0].end()));
    }
}

// A new field starts with the state in force, and with the colour that
// was set last, whichever kind of sequence set it.
TEST_F(PresentationTextTest, ANewFieldRestatesTheColourInForce)
{
    Text* named = text("A", 0, 0);
    named->setColorSpace(zor::Drawable::NAMED);
    // An STC comes first and an SEC replaces it, so restating the older named colour in the next
    // field would be caught.
    named->setColor(2);
    add(named);
    Text* rgb = text("B", 0, 0);
    rgb->setColorSpace(zor::Drawable::RGB);
    rgb->setColor(0x112233);
    rgb->setFont(nullptr);
    add(rgb);
    // Neither this text nor the next fits in the field before it.
    Text* big = text(std::string(8100, 'z'), 0, 0);
    big->setColorSpace(zor::Drawable::RGB);
    big->setColor(0x112233);
    // 8100 bytes take 32 sequences of 253 and one of 4, so the text needs 8100 + 33 * 2 = 8166
    // bytes before any state is counted.
    add(big);
    Text* same = text("C", 10, 0);
    same->setColorSpace(zor::Drawable::RGB);
    same->setColor(0x112233);
    add(same);
    std::vector<Chain> f = fields();
    ASSERT_EQ(3u, f.size());
    Chain restated{"STO 00 00 2D 00", "SEC 00 01 00 00 00 00 08 08 08 00 33 22 11 00", "SCFL 00"};
    EXPECT_EQ(restated, Chain(f[1].begin(), f[1].begin() + 3));
    // Orientation, colour and font are restated, but the Y position is not: it is still 0, so just
    // AMI 00 0A stands ahead of the text.
    EXPECT_EQ((Chain{"STO 00 00 2D 00", "SEC 00 01 00 00 00 00 08 08 08 00 33 22 11 00", "SCFL 00", "AMI 00 0A",
                     "TRN 1"}),
              f[2]);
}

TEST_F(PresentationTextTest, RulesAndComments)
{
    // Width 3, length 200, at (10, 20). BASELINE gives a DBR with the length first, X'00C8', then
    // the width X'0003' and a zero fraction byte; INLINE would give a DIR.
    Line* rule = new Line(3, 200, 10, 20, true, true, false, false, 0, 90, zor::Line::BASELINE);
    rule->setColorSpace(zor::Drawable::NO_COLOR);
    kept.emplace_back(rule);
    pt->addLine(rule);
    // NONE draws nothing but still sets its position, hence the second AMI 00 0A with no rule
    // after it. No AMB follows, as Y is unchanged.
    Line* none = new Line(3, 200, 10, 20, true, true, false, false, 0, 90, zor::Line::NONE);
    none->setColorSpace(zor::Drawable::NO_COLOR);
    kept.emplace_back(none);
    pt->addLine(none);
    // Comments are cut at the same limit as text, 600 = 253 + 253 + 94, and converted: n is X'95'
    // in EBCDIC. The chain has no SCFL, as neither rules nor comments use a font.
    std::string comment(600, 'n');
    NoOperation nop((const unsigned char*)comment.data(), comment.size());
    EXPECT_EQ(0, pt->addNoOperation(&nop));
    EXPECT_EQ((std::vector<Chain>{{"STO 00 00 2D 00", "AMI 00 0A", "AMB 00 14", "DBR 00 C8 00 03 00", "AMI 00 0A",
                                   "NOP " + afpHexText(vmrBytes(253, 0x95)), "NOP " + afpHexText(vmrBytes(253, 0x95)),
                                   "NOP " + afpHexText(vmrBytes(94, 0x95))}}),
              fields());
    // Return values tell the failures apart: -1 for a null pointer, -2 for an object with no
    // content.
    EXPECT_EQ(-1, pt->addText(nullptr));
    Text empty;
    EXPECT_EQ(-2, pt->addText(&empty));
    NoOperation nothing;
    EXPECT_EQ(-2, pt->addNoOperation(&nothing));
    // Nothing added: nothing written, no BPT or EPT.
    PresentationText unused(&descriptor);
    afpMemoryOut out;
    EXPECT_EQ(-1, unused.write(&out.stream, 0, nullptr));
    EXPECT_TRUE(out.bytes().empty());
}

// MO:DCA IS/2 at 240 units per inch: positions 0 to 5,461. Out-of-range
// values are reported on the text, or refused with E002 when the output
// profile forces value control; rules are turned to positive lengths.
TEST_F(PresentationTextTest, CompliantLevelsReportOrRefuse)
{
    afpSetComplianceLevel(4);
    PresentationTextDescriptor coarse(0, 0, 2400, 2400, 2040, 2640);
    pt.reset(new PresentationText(&coarse));
    // The limit is 32767 at 1440 units per inch, scaled to the descriptor: 32767 * 240 / 1440 =
    // 5461, rounded down.
    EXPECT_EQ(5461, pt->getRangeMaximum());
    Text* far = text("A", 6000, 10);
    add(far);
    // Without forced control the value is just reported. The text is still added, and 6000 goes
    // out unchanged as AMI 17 70.
    ASSERT_NE(nullptr, far->getWarnings());
    EXPECT_STREQ("Warning! Absolute X position (PTOCA AMI displacement) value \"6000\" is not within valid "
                 "range(0-5461) for Modca-IS2 compliance.",
                 far->getWarnings());

    // A length of -300 from X 1000 covers 700 to 1000, so the rule itself is changed to start at
    // 700 with length 300, which is in range and gives no warning. Its colour is left at the
    // default, which is where the STC 00 00 in the chain below comes from.
    Line* rule = new Line(2, -300, 1000, 50, true, true, false, false, 0, 90, zor::Line::INLINE);
    kept.emplace_back(rule);
    pt->addLine(rule);
    EXPECT_EQ(700, rule->getAbsXPosition());
    EXPECT_EQ(300, rule->getLength());
    EXPECT_EQ(nullptr, rule->getWarnings());

    // Applies to an object already in use: the text added before this call keeps its warning, the
    // next one is refused.
    zor::DataPool::getSingleton()->getOutputProfile()->setForcePTIValueControlEnabled(true);
    Text* low = text("B", 10, 7000);
    kept.emplace_back(low);
    zor::Error* e = nullptr;
    try
    {
        pt->addText(low);
    }
    catch (zor::Error* thrown)
    {
        // The error is thrown as a pointer, so the catching side has to delete it.
        e = thrown;
    }
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(2, e->getErrorCode());
    EXPECT_STREQ("E002: Error while adding text/line to Page as PTOCA object. Msg: \"Absolute Y position (PTOCA AMB "
                 "displacement) value \"7000\" is not within valid range(0-5461) for Modca-IS2 compliance\"",
                 e->getErrorMsg());
    delete e;
    // Nothing of the refused text.
    EXPECT_EQ((std::vector<Chain>{{"STO 00 00 2D 00", "SCFL 00", "AMI 17 70", "AMB 00 0A", "TRN 1", "STC 00 00",
                                   "AMI 02 BC", "AMB 00 32", "DIR 01 2C 00 02 00"}}),
              fields());
}

// What each check reports at IS/2 (1,440 units per inch), read from the
// text or rule it was added with.
TEST_F(PresentationTextTest, RangeChecksByKind)
{
    afpSetComplianceLevel(4);
    // Wraps a change to a text into a function that makes the changed text later. The change is
    // captured by value because the returned function outlives this call's argument.
    auto withText = [](std::function<void(Text*)> change) {
        return [change]() -> zor::Drawable* {
            Text* t = text("A", 0, 0);
            change(t);
            return t;
        };
    };
    struct Case
    {
        const char* name;
        std::function<zor::Drawable*()> make;
        // Null stands for no warning: EXPECT_STREQ then accepts a null pointer only, not an empty
        // string.
        const char* warnings;
    } cases[] = {
        {"RMI below 0", withText([](Text* t) {
             t->setXPositionIsRelative(true);
             t->setRelXPosition(-10);
         }),
         "Warning! Relative X position (PTOCA RMI displacement) value \"-10\" is not within valid range(0-32767) for "
         "Modca-IS2 compliance."},
        {"RMB below 0 is allowed", withText([](Text* t) {
             t->setYPositionIsRelative(true);
             t->setRelYPosition(-10);
         }),
         nullptr},
        {"SCFL past 127", withText([](Text* t) { t->setFontLocalId(128); }),
         "Warning! Coded Font Local(PTOCA SCFL) value \"128\" is not within valid range(0-127) for Modca-IS2 "
         "compliance."},
        {"SVI past 4,095", withText([](Text* t) { t->setVariableSpaceIncrement(5000); }),
         "Warning! Variable Space Increment(PTOCA SVI) value \"5000\" is not within valid range(0-4095) for Modca-IS2 "
         "compliance."},
        {"STO of 45 degrees", withText([](Text* t) { t->setIOrientationDegrees(45); }),
         "Warning! Text I-Axis Orientation (PTOCA STO) value \"45\" is not valid. Using default value of zero degree"},
        {"STC not a standard colour", withText([](Text* t) {
             t->setColorSpace(zor::Drawable::NAMED);
             t->setColor(0x1234);
         }),
         "Warning! Set Text Color(PTOCA STC) value \"4660\" is not valid SOCA Color for Modca-IS2 compliance. Using "
         "default device color \"0xFF07\""},
        {"a wide rule and a position",
         []() -> zor::Drawable* {
             // Breaks two rules at once, width 200 against 192 and X -5 against 0. Both end up on
             // the one drawable, position first, separated by a line break.
             Line* l = new Line(200, 10, -5, 0, true, true, false, false, 0, 90, zor::Line::INLINE);
             l->setColorSpace(zor::Drawable::NO_COLOR);
             return l;
         },
         "Warning! Absolute X position (PTOCA AMI displacement) value \"-5\" is not within valid range(0-32767) for "
         "Modca-IS2 compliance.\n  Warning! Draw I Axis Line(PTOCA DIR) Width value \"200\" is not within valid "
         "range(0-192) for Modca-IS2 compliance."},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each case, so that state set by one drawable cannot hide or change
        // what the next one reports.
        pt.reset(new PresentationText(&descriptor));
        zor::Drawable* d = c.make();
        kept.emplace_back(d);
        const char* warnings;
        if (Text* t = dynamic_cast<Text*>(d))
        {
            pt->addText(t);
            warnings = t->getWarnings();
        }
        else
        {
            // make() returns either a Text or a Line, so whatever is not a Text can be cast
            // without a check.
            Line* l = static_cast<Line*>(d);
            pt->addLine(l);
            warnings = l->getWarnings();
        }
        EXPECT_STREQ(c.warnings, warnings) << c.name;
    }
    // Replaced values are written replaced.
    pt.reset(new PresentationText(&descriptor));
    // The 45 degrees go out as 0 and the colour as X'FF07'. Out-of-range positions are treated
    // differently: they are reported but written as given.
    Text* turned = text("A", 0, 0);
    turned->setIOrientationDegrees(45);
    turned->setColorSpace(zor::Drawable::NAMED);
    turned->setColor(0x1234);
    add(turned);
    std::vector<Chain> f = fields();
    ASSERT_EQ(1u, f.size());
    EXPECT_EQ((Chain{"STO 00 00 2D 00", "STC FF 07"}), Chain(f[0].begin(), f[0].begin() + 2));
    // A null sequence is answered with -2, not with an exception.
    EXPECT_EQ(-2, pt->assertControlSequence(nullptr, 1.0f, "label"));
}
