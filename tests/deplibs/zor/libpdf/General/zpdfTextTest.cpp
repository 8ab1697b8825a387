#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

namespace {

const char letter[] = "0 0 612 792";

struct Page {
    _zpdf_doc* doc;
    Page()
    {
        doc = zpdf_open(0, nullptr);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
    }
    ~Page() { zpdf_close(doc); }
    // Content written since the last call.
    std::string take()
    {
        _zpdf_memoryStream* s = doc->currentContentStream;
        std::string out(reinterpret_cast<char*>(s->buffer), s->length);
        zpdf_clearMemoryStream(s);
        return out;
    }
};

TEST(zpdfText, StateOperators)
{
    Page page;
    zpdf_beginText(page.doc, 0);
    zpdf_endText(page.doc);
    EXPECT_EQ("\nBT\nET\n", page.take());
    const struct {
        void (*call)(_zpdf_doc*);
        const char* text;
    } cases[] = {
        {[](_zpdf_doc* d) { zpdf_setHorizontalScaling(d, 85.5f); }, "85.50 Tz\n"},
        {[](_zpdf_doc* d) { zpdf_setTextRenderingMode(d, 7); }, "7 Tr\n"},
        {[](_zpdf_doc* d) { zpdf_setWordSpacing(d, 1.25f); }, "1.250 Tw\n"},
        {[](_zpdf_doc* d) { zpdf_setCharacterSpacing(d, -0.5f); }, "-0.500 Tc\n"},
        {[](_zpdf_doc* d) { zpdf_setTextLeading(d, 14); }, "14.00 TL\n"},
        {[](_zpdf_doc* d) { zpdf_setTextRise(d, 3); }, "3.000 Ts\n"},
        {[](_zpdf_doc* d) { zpdf_rawSetNextTextLineOffset(d, 10, -12); }, "10.000 -12.000 Td\n"},
        {[](_zpdf_doc* d) { zpdf_textCRLF(d); }, "T*\n"},
        {[](_zpdf_doc* d) {
             zpdf_setTextMatrix(d, 2, 0, 0, 2, 10, 20);
             zpdf_rawSetTextPosition(d, 30, 40);
         },
         "2.0000 0.0000 0.0000 2.0000 10.0000 20.0000 Tm\n2.0000 0.0000 0.0000 2.0000 30.0000 40.0000 Tm\n"},
        {[](_zpdf_doc* d) {
             zpdf_beginText(d, 0);
             zpdf_rotateText(d, 90);
         },
         "\nBT\n-0.0000 1.0000 -1.0000 -0.0000 0.0000 0.0000 Tm\n"},
    };
    for (const auto& c : cases) {
        c.call(page.doc);
        EXPECT_EQ(c.text, page.take());
    }
}

TEST(zpdfText, ShowCutsLongTextAndEscapes)
{
    Page page;
    zpdf_textShow(page.doc, "a(b)c\\d", 7); // no font yet: shown as plain text
    EXPECT_EQ("(a\\(b\\)c\\\\d) Tj\n", page.take());
    zpdf_setFont(page.doc, "Helvetica", nullptr, 0, 0, 0, 10, nullptr, nullptr);
    page.take();
    const struct {
        size_t length;
        std::vector<size_t> pieces;
    } cases[] = {{64000, {32000, 32000}}, {32001, {32000, 1}}, {32000, {32000}}};
    for (const auto& c : cases) {
        zpdf_textShow(page.doc, std::string(c.length, 'x').c_str(), static_cast<int64_t>(c.length));
        std::string expected;
        for (size_t n : c.pieces)
            expected += "(" + std::string(n, 'x') + ") Tj\n";
        EXPECT_EQ(expected, page.take()) << c.length;
    }
    zpdf_textShow(page.doc, "x", 0);
    EXPECT_EQ("", page.take());

    _zpdf_font_desc box = {};
    const uint16_t widths[1] = {500};
    _zpdf_char_entry proc = {const_cast<char*>("x"), reinterpret_cast<unsigned char*>(const_cast<char*>("0 0 m")), 5};
    zpdf_setFontUsingType3Stream(page.doc, 3, "T3", "set", nullptr, 120, 10, 120, widths, &box, &proc, nullptr, 0,
                                 nullptr, 1);
    page.take();
    zpdf_textShow(page.doc, std::string(20000, 'x').c_str(), 20000);
    std::string sixteen, four;
    for (int i = 0; i < 16000; ++i)
        sixteen += "78";
    for (int i = 0; i < 4000; ++i)
        four += "78";
    EXPECT_EQ("<" + sixteen + "> Tj\n<" + four + "> Tj\n", page.take());
    EXPECT_EQ(0, page.doc->hexStringMode);

    zpdf_hexStringMode(page.doc, 1);
    zpdf_textShow(page.doc, "48 65 6c", 8);
    EXPECT_EQ("<48656C> Tj\n", page.take());
    zpdf_textShow(page.doc, "4865ZZZZ6c6c", 4); // digits past the length are not read
    EXPECT_EQ("<4865> Tj\n", page.take());
    zpdf_hexStringMode(page.doc, 0);
}

// Numbers that come again are written as they were the first time, at the
// precision each operator asks for: the same value at another precision,
// values that differ in their last bit and values that take each other's
// place among the recent ones are each written as printf writes them.
TEST(zpdfText, RecurringNumbersKeepTheirPrecision)
{
    Page page;
    const float seeds[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 12.25f, 700.123f, 1e9f, -3.75f, 1e-5f, 0.00049999f};
    std::mt19937 rng(3);
    std::string expected;
    char line[512];
    // Each value at once at three precisions: among so many values some
    // take the same place among the recent ones at two of them.
    for (int k = 0; k < 512; ++k) {
        const float v = static_cast<float>(k) / 7.0f;
        zpdf_setWordSpacing(page.doc, v);
        zpdf_setHorizontalScaling(page.doc, v);
        zpdf_setTextMatrix(page.doc, 1, 0, -0.0f, 1, v, v);
        const double d = static_cast<double>(v);
        std::snprintf(line, sizeof line, "%.3f Tw\n%.2f Tz\n1.0000 0.0000 -0.0000 1.0000 %.4f %.4f Tm\n", d, d, d, d);
        expected += line;
    }
    for (int i = 0; i < 20000; ++i) {
        float v = seeds[rng() % (sizeof seeds / sizeof seeds[0])];
        if (rng() % 3 == 0)
            v += static_cast<float>(rng() % 4000) / 8.0f;
        if (rng() % 5 == 0)
            v = std::nextafter(v, 1e10f);
        switch (rng() % 3) {
        case 0:
            zpdf_setWordSpacing(page.doc, v);
            std::snprintf(line, sizeof line, "%.3f Tw\n", static_cast<double>(v));
            break;
        case 1:
            zpdf_setHorizontalScaling(page.doc, v);
            std::snprintf(line, sizeof line, "%.2f Tz\n", static_cast<double>(v));
            break;
        default:
            zpdf_setTextMatrix(page.doc, 1, 0, -0.0f, 1, v, -v);
            std::snprintf(line, sizeof line, "1.0000 0.0000 -0.0000 1.0000 %.4f %.4f Tm\n", static_cast<double>(v),
                          static_cast<double>(-v));
            break;
        }
        expected += line;
    }
    EXPECT_EQ(expected, page.take());
}

// A long string is escaped piece by piece: an escape that falls on the
// edge of a piece is written whole, and nothing is lost or doubled there.
TEST(zpdfText, EscapesAcrossPiecesOfALongString)
{
    Page page;
    for (size_t length : {1021u, 1022u, 1023u, 1024u, 2047u, 5000u}) {
        std::string text, escaped = "(";
        for (size_t i = 0; i < length; ++i) {
            const char c = "ab(c)d\\e\nf\r"[i % 11];
            text += c;
            switch (c) {
            case '(': escaped += "\\("; break;
            case ')': escaped += "\\)"; break;
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\r': escaped += "\\r"; break;
            default: escaped += c;
            }
        }
        zpdf_textShow(page.doc, text.data(), static_cast<int64_t>(text.size()));
        EXPECT_EQ(escaped + ") Tj\n", page.take()) << length;
    }
}

TEST(zpdfText, AlignedRunsPutTheirReferenceOnThePoint)
{
    Page page;
    // Ten characters of 1000 at size 10: 100 points; cap height 700: 7 points.
    _zpdf_font_desc desc = {};
    desc.capHeight = 700;
    const std::vector<uint16_t> widths(95, 1000);
    ASSERT_EQ(0, zpdf_setFontUsingStream(page.doc, 0, "Wide", "Wide", nullptr, 32, 10, 126, widths.data(), &desc,
                                         nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0));
    page.take();
    const struct {
        int code;
        float angle;
        const char* matrix;
    } cases[] = {
        {4, 0, "1.0000 0.0000 -0.0000 1.0000 150.0000 196.5000 Tm\n"},
        {0, 0, "1.0000 0.0000 -0.0000 1.0000 200.0000 200.0000 Tm\n"},
        {8, 0, "1.0000 0.0000 -0.0000 1.0000 100.0000 193.0000 Tm\n"},
        {9, 0, "1.0000 0.0000 -0.0000 1.0000 200.0000 200.0000 Tm\n"},
        {-4, 0, "1.0000 0.0000 -0.0000 1.0000 200.0000 200.0000 Tm\n"},
        {2, 90, "-0.0000 1.0000 -1.0000 -0.0000 200.0000 100.0000 Tm\n"},
    };
    for (const auto& c : cases) {
        zpdf_rawTextAligned(page.doc, c.code, "0123456789", 10, 200, 200, c.angle);
        EXPECT_EQ(std::string(c.matrix) + "(0123456789) Tj\n", page.take()) << c.code;
    }
    zpdf_rawTextAligned(page.doc, 4, "x", 0, 200, 200, 0);
    EXPECT_EQ("", page.take());
    // In plot-domain units: the page domain maps one unit to 72 points.
    zpdf_text(page.doc, "A", 1, 1, 2, 0);
    EXPECT_EQ("1.0000 0.0000 -0.0000 1.0000 72.0000 144.0000 Tm\n(A) Tj\n", page.take());
}

// Joined text objects: a text object begun right after another goes on in
// it (no ET and BT, the same font not selected again, a matrix that moves
// only the origin written as a Td from the line the reader is on); what is
// written between two text objects, or a change of font, stays as it was;
// a text object with no matrix of its own shows at BT's identity.
TEST(zpdfText, TextObjectsOneAfterAnotherGoOnInOne)
{
    const auto run = [](const std::function<void(_zpdf_doc*)>& between) {
        Page page;
        zpdf_joinTextObjects(page.doc, 1);
        zpdf_setFont(page.doc, "Helvetica", nullptr, 0, 0, 0, 10, nullptr, nullptr);
        page.take();
        zpdf_beginText(page.doc, 0);
        zpdf_setFont(page.doc, "Helvetica", nullptr, 0, 0, 0, 10, nullptr, nullptr);
        zpdf_setTextMatrix(page.doc, 2, 0, 0, 2, 10, 20);
        zpdf_textShow(page.doc, "A", 1);
        zpdf_endText(page.doc);
        between(page.doc);
        zpdf_beginText(page.doc, 0);
        zpdf_setFont(page.doc, "Helvetica", nullptr, 0, 0, 0, 10, nullptr, nullptr);
        zpdf_setTextMatrix(page.doc, 2, 0, 0, 2, 17.5f, 19);
        zpdf_textShow(page.doc, "B", 1);
        zpdf_endText(page.doc);
        zpdf_beginText(page.doc, 0);
        zpdf_textShow(page.doc, "C", 1);
        zpdf_endText(page.doc);
        zpdf_settleText(page.doc);
        return page.take();
    };
    const std::string first = "\nBT\n/F1 10.000 Tf\n2.0000 0.0000 0.0000 2.0000 10.0000 20.0000 Tm\n(A) Tj\n";
    const std::string last = "1.0000 0.0000 0.0000 1.0000 0.0000 0.0000 Tm\n(C) Tj\nET\n";
    EXPECT_EQ(first + "3.7500 -0.5000 Td\n(B) Tj\n" + last, run([](_zpdf_doc*) {}));
    EXPECT_EQ(first + "1.000 Tc\n3.7500 -0.5000 Td\n(B) Tj\n" + last,
              run([](_zpdf_doc* d) { zpdf_setCharacterSpacing(d, 1); }));
    EXPECT_EQ(first + "ET\n\nq\n\nBT\n/F1 10.000 Tf\n2.0000 0.0000 0.0000 2.0000 17.5000 19.0000 Tm\n(B) Tj\n" + last,
              run([](_zpdf_doc* d) { zpdf_gsave(d); }));
    EXPECT_EQ(first + "/F2 12.000 Tf\n/F1 10.000 Tf\n3.7500 -0.5000 Td\n(B) Tj\n" + last,
              run([](_zpdf_doc* d) { zpdf_setFont(d, "Courier", nullptr, 0, 0, 0, 12, nullptr, nullptr); }));
}

// Glyphs placed one by one along a line in a joined text object: each Td
// is worked out from where the reader is, so the thousandth glyph stands
// where its own matrix would have put it.
TEST(zpdfText, MovesOfJoinedTextObjectsDoNotDrift)
{
    Page page;
    zpdf_joinTextObjects(page.doc, 1);
    double x = 0;
    for (int i = 0; i < 1000; ++i) {
        zpdf_beginText(page.doc, 0);
        zpdf_setTextMatrix(page.doc, 0.6f, 0, 0, 0.6f, static_cast<float>(100 + i * 0.33333), 500);
        zpdf_textShow(page.doc, "x", 1);
        zpdf_endText(page.doc);
    }
    zpdf_settleText(page.doc);
    const std::string content = page.take();
    std::istringstream in(content);
    std::string word;
    std::vector<std::string> stack;
    bool first = true;
    while (in >> word) {
        if (word == "Tm" && first) {
            x = std::stod(stack[stack.size() - 2]);
            first = false;
        } else if (word == "Td") {
            x += 0.6 * std::stod(stack[stack.size() - 2]);
        }
        stack.push_back(word);
    }
    EXPECT_EQ(1u, static_cast<size_t>(std::count(stack.begin(), stack.end(), "BT")));
    EXPECT_NEAR(static_cast<double>(static_cast<float>(100 + 999 * 0.33333)), x, 1e-4);
}

// Where a reader puts each string it shows (each string of a TJ too): the x
// and y of its origin, from Tm, Td, Tf's size, Tc, Tw, Tz, the kerns of a
// TJ and the widths of the font's codes from 32 on. Strings are plain
// letters.
std::vector<std::pair<double, double>> readerPlaces(const std::string& content, const std::vector<float>& widths)
{
    std::vector<std::pair<double, double>> places;
    double tm[6] = {1, 0, 0, 1, 0, 0}, line[6] = {1, 0, 0, 1, 0, 0};
    double size = 0, tc = 0, tw = 0, th = 1;
    std::vector<double> numbers;
    bool inArray = false;
    const auto move = [&](double tx) {
        tm[4] += tx * tm[0];
        tm[5] += tx * tm[1];
    };
    const auto showString = [&](const std::string& text) {
        places.emplace_back(tm[4], tm[5]);
        for (unsigned char c : text)
            move((widths[c - 32] / 1000 * size + tc + (c == 32 ? tw : 0)) * th);
    };
    std::string pending;
    for (size_t i = 0; i < content.size();) {
        const char c = content[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(') {
            const size_t end = content.find(')', i);
            pending = content.substr(i + 1, end - i - 1);
            if (inArray)
                showString(pending);
            i = end + 1;
        } else if (c == '[' || c == ']') {
            inArray = c == '[';
            ++i;
        } else {
            size_t end = i;
            while (end < content.size() && !std::isspace(static_cast<unsigned char>(content[end])) &&
                   content[end] != '(' && content[end] != '[' && content[end] != ']')
                ++end;
            const std::string word = content.substr(i, end - i);
            i = end;
            if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.') {
                if (inArray)
                    move(-std::stod(word) / 1000 * size * th);
                else
                    numbers.push_back(std::stod(word));
                continue;
            }
            const size_t n = numbers.size();
            if (word == "Tm") {
                for (int k = 0; k < 6; ++k)
                    tm[k] = line[k] = numbers[n - 6 + k];
            } else if (word == "Td") {
                line[4] += numbers[n - 2] * line[0] + numbers[n - 1] * line[2];
                line[5] += numbers[n - 2] * line[1] + numbers[n - 1] * line[3];
                std::copy(line, line + 6, tm);
            } else if (word == "Tf") {
                size = numbers[n - 1];
            } else if (word == "Tc") {
                tc = numbers[n - 1];
            } else if (word == "Tw") {
                tw = numbers[n - 1];
            } else if (word == "Tz") {
                th = numbers[n - 1] / 100;
            } else if (word == "Tj") {
                showString(pending);
            } else if (word == "BT") {
                std::fill(tm, tm + 6, 0.0);
                tm[0] = tm[3] = 1;
                std::copy(tm, tm + 6, line);
            }
            numbers.clear();
        }
    }
    return places;
}

// Glyphs placed one by one along lines in joined text objects, in a font
// whose widths the library writes: a line's glyphs go into one TJ, each
// kern worked out from where the reader's pen stands, so that every glyph
// stands where its own matrix put it (under character and word spacing and
// horizontal scaling too) at a fraction of a move's cost.
TEST(zpdfText, GlyphsAlongALineShareOneKernedArray)
{
    Page page;
    zpdf_joinTextObjects(page.doc, 1);
    _zpdf_font_desc desc = {};
    desc.capHeight = 700;
    std::vector<uint16_t> widths(95);
    std::vector<float> fine(95);
    for (size_t i = 0; i < widths.size(); ++i) {
        fine[i] = 400 + static_cast<float>((i * 37) % 400) + 0.3125f;
        widths[i] = static_cast<uint16_t>(fine[i]);
    }
    ASSERT_EQ(0, zpdf_setFontUsingStream(page.doc, 0, "Fine", "Fine", nullptr, 32, 10, 126, widths.data(), &desc,
                                         nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0));
    ASSERT_EQ(0, zpdf_setFontFineWidths(page.doc, fine.data()));
    zpdf_setCharacterSpacing(page.doc, 0.3333f);
    zpdf_setWordSpacing(page.doc, 1.25f);
    zpdf_setHorizontalScaling(page.doc, 90);
    std::vector<std::pair<double, double>> wanted;
    const char text[] = "Placed one by one, as some makers place every glyph.";
    for (int lineNumber = 0; lineNumber < 20; ++lineNumber) {
        double x = 72;
        const float y = 700 - 14.4f * static_cast<float>(lineNumber);
        for (size_t i = 0; text[i] != '\0'; ++i) {
            zpdf_beginText(page.doc, 0);
            zpdf_setTextMatrix(page.doc, 0.6f, 0, 0, 0.6f, static_cast<float>(x), y);
            zpdf_textShow(page.doc, text + i, 1);
            zpdf_endText(page.doc);
            wanted.emplace_back(static_cast<double>(static_cast<float>(x)), static_cast<double>(y));
            // The glyph's own advance, and a little more or less (a maker's
            // rounding, a kern of its own).
            x += 0.6 * fine[static_cast<unsigned char>(text[i]) - 32] / 100 + static_cast<double>(i % 5) * 0.07 - 0.1;
        }
    }
    zpdf_settleText(page.doc);
    const std::string content = page.take();
    const auto places = readerPlaces(content, fine);
    ASSERT_EQ(wanted.size(), places.size()) << content.substr(0, 400);
    double worst = 0;
    for (size_t i = 0; i < wanted.size(); ++i)
        worst = std::max({worst, std::fabs(places[i].first - wanted[i].first),
                          std::fabs(places[i].second - wanted[i].second)});
    EXPECT_LT(worst, 1e-3) << content.substr(0, 400);
    EXPECT_LT(content.size(), 14 * wanted.size()) << content.substr(0, 400);
}

// Text shown in a clipping mode clips at its object's ET what follows: a
// joined object may not carry the next text into it (drawn there, before
// the clip is set). A page of joined objects shows as pdftoppm draws it
// with every object closed, in each clipping mode.
class zpdfTextFiles : public vmrTempDirTest {};

TEST_F(zpdfTextFiles, ClippingTextEndsItsObject)
{
    const auto shown = [this](int mode, int join) {
        _zpdf_doc* doc = zpdf_open(0, nullptr);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        zpdf_joinTextObjects(doc, join);
        zpdf_gsave(doc);
        zpdf_beginText(doc, 0);
        zpdf_setFont(doc, "Helvetica-Bold", nullptr, 0, 0, 0, 72, nullptr, nullptr);
        zpdf_setTextRenderingMode(doc, mode);
        zpdf_rawText(doc, "IO", 2, 72, 700, 0);
        zpdf_endText(doc);
        zpdf_beginText(doc, 0);
        zpdf_setTextRenderingMode(doc, 0);
        zpdf_rawText(doc, "MMMM", 4, 60, 690, 0);
        zpdf_endText(doc);
        zpdf_grestore(doc);
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        const std::string pdf = zpdfMemoryPDF(doc);
        zpdf_close(doc);
        const std::string name = "clip" + std::to_string(mode) + "-" + std::to_string(join);
        vmrWriteFile(path(name + ".pdf"), std::vector<unsigned char>(pdf.begin(), pdf.end()));
        int status = -1;
        zpdfRun("pdftoppm -r 36 -gray -singlefile " + path(name + ".pdf") + " " + path(name), &status);
        EXPECT_EQ(0, status);
        return vmrReadFile(path(name + ".pgm"));
    };
    for (int mode : {4, 5, 6, 7}) {
        const std::string apart = shown(mode, 0);
        ASSERT_GT(apart.size(), 306u * 396) << mode;
        EXPECT_TRUE(apart == shown(mode, 1)) << "mode " << mode;
    }
}

} // namespace
