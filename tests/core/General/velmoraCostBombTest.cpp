// Inputs of a few kilobytes that once cost the program gigabytes, minutes or
// a log of millions of lines, made here: each ends within seconds and under a
// gigabyte, its page whole or with a numbered message, and writes a few
// lines at most, in text, PDF and PNG output alike. The program runs from an
// empty folder with its installed settings, as a user runs it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "vmrJpeg.h"
#include "vmrPdfFixture.h"
#include "vmrPicture.h"
#include "vmrTestSupport.h"
#include "zpdfTestSupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
struct Scratch : vmrScratchFolder {
    Scratch() : vmrScratchFolder("vmrBomb") {}
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
};

// What one run cost and said.
struct Outcome {
    int status = -1;
    double seconds = 0;
    long peakKilobytes = -1;
    std::string out, err;
};

// The program with arguments in the folder, measured by GNU time and ended
// hard after a minute: the program itself may not take signals inside a
// page, and a bomb must not hold the test. sanitizer: more of the address
// sanitizer's options (its quarantine of freed memory hides what a run
// lets go early).
Outcome run(const Scratch& scratch, const std::string& arguments, const std::string& sanitizer = "")
{
    Outcome result;
    const std::string errName = scratch.path + ".stderr";
    // The PDF engine's font lookup keeps fontconfig's memory to the end.
    const std::string line = "cd " + scratch.path + " && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" + sanitizer + " " +
                             "timeout -s KILL 60 /usr/bin/time -f 'peak %M' " + VMR_VELMORA_PROGRAM + " " +
                             arguments + " 2>" + errName;
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.err = vmrReadFile(errName);
    unlink(errName.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::smatch peak;
    if (std::regex_search(result.err, peak, std::regex("peak ([0-9]+)")))
        result.peakKilobytes = std::stol(peak[1]);
    return result;
}

// Every bomb is held to the same costs.
void expectBounded(const Outcome& r)
{
    EXPECT_LT(r.seconds, 30) << r.err.substr(0, 2000);
    EXPECT_GT(r.peakKilobytes, 0) << r.err.substr(0, 2000);
    EXPECT_LT(r.peakKilobytes, 1024L * 1024) << "peak resident kilobytes";
    EXPECT_LT(r.err.size(), 16000u) << r.err.substr(0, 2000);
}

std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (struct dirent* entry = readdir(d))
            if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
                names.push_back(entry->d_name);
        closedir(d);
    }
    return names;
}

// pdftotext's text of a PDF file.
std::string wordsOf(const std::string& pdf) { return vmrPdftotext(pdf); }

// A Flate stream object of head, count times unit, and tail, compressed a
// block at a time: a few hundred kilobytes for hundreds of megabytes.
std::string deflatedStream(const std::string& head, const std::string& unit, size_t count, const std::string& tail,
                           const std::string& entries = "")
{
    z_stream z{};
    deflateInit(&z, 1);
    std::string packed;
    std::vector<unsigned char> out(1 << 16);
    std::string block;
    while (block.size() < (1u << 20))
        block += unit;
    const size_t perBlock = block.size() / unit.size();
    auto push = [&](const std::string& data, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    push(head, Z_NO_FLUSH);
    for (size_t left = count; left > 0;) {
        const size_t n = left < perBlock ? left : perBlock;
        push(n == perBlock ? block : block.substr(0, n * unit.size()), Z_NO_FLUSH);
        left -= n;
    }
    push(tail, Z_FINISH);
    deflateEnd(&z);
    return "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode " + entries + ">>\nstream\n" +
           packed + "\nendstream";
}

// One row of an RGB picture of the given width: red on its left half, blue
// on its right.
std::string twoHalvesRow(int side)
{
    std::string row;
    for (int x = 0; x < side; ++x)
        row += x < side / 2 ? std::string("\xE0\x10\x10", 3) : std::string("\x10\x10\xE0", 3);
    return row;
}

// One Letter page drawing content (object 4) with Helvetica as /F1 and the
// extra objects from 6 on (a form as /X1 when there is one).
std::string onePage(const std::string& content, const std::vector<std::string>& extra = {},
                    const std::string& box = "0 0 612 792")
{
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >>" +
            std::string(extra.empty() ? "" : " /XObject << /X1 6 0 R >>") + " >> >>",
        content, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    objects.insert(objects.end(), extra.begin(), extra.end());
    return vmrPdfFile(objects);
}

// A form with one text field (object 5) whose appearance the engine makes:
// it has none. listed: how the form's field list names it ("R", the
// broken "r", or "" for an empty list).
std::string formPdf(const std::string& value, bool multiline, const std::string& listed, bool needAppearances,
                    const std::string& options = "")
{
    // With options, a choice field: /Opt lists them.
    const std::string kind = options.empty() ? "/FT /Tx" : "/FT /Ch /Opt " + options;
    const std::string fields = listed.empty() ? "[]" : "[5 0 " + listed + "]";
    return vmrPdfFile(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields +
             (needAppearances ? " /NeedAppearances true" : "") +
             " /DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 6 0 R >> >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R] /Contents 4 0 R "
         "/Resources << /Font << /F1 6 0 R >> >> >>",
         vmrPdfStream("BT /F1 12 Tf 72 72 Td (Beside the form.) Tj ET"),
         "<< /Type /Annot /Subtype /Widget /P 3 0 R " + kind + " /T (name)" + std::string(multiline ? " /Ff 4096" : "") +
             " /V " + value + " /Rect [50 600 300 700] >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

// An AFP document of one empty page of the size given in pels at 240 an
// inch: a few structured fields, and the fields given inside the page.
std::string afpPage(unsigned width, unsigned height, const std::string& inside = "")
{
    auto field = [](unsigned id, const std::string& data) {
        const unsigned length = 8 + static_cast<unsigned>(data.size());
        std::string f{'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF),
                      static_cast<char>(id >> 16), static_cast<char>((id >> 8) & 0xFF), static_cast<char>(id & 0xFF),
                      0, 0, 0};
        return f + data;
    };
    auto three = [](unsigned v) {
        return std::string{static_cast<char>(v >> 16), static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    };
    const std::string name(8, '\x40');
    const std::string descriptor = std::string{0, 0, '\x09', '\x60', '\x09', '\x60'} + three(width) + three(height) +
                                   std::string(3, '\0');
    return field(0xD3A8A8, name) + field(0xD3A8AF, name) + field(0xD3A8C9, name) + field(0xD3A6AF, descriptor) +
           field(0xD3A9C9, name) + inside + field(0xD3A9AF, name) + field(0xD3A9A8, name);
}

// A page of this many structured fields of a kind MO:DCA does not define.
std::string afpPageOfUnknownFields(int count)
{
    std::string unknown;
    for (int i = 0; i < count; ++i)
        unknown += std::string{'\x5A', 0, 8, '\xD3', 0, 0, 0, 0, 0};
    return afpPage(2040, 2640, unknown);
}

// A page with this many text fields whose value the engine cannot lay out
// (UTF-16 with a stray byte), each named apart.
std::string pageOfBrokenFields(int count)
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /NeedAppearances true "
                                     "/DA (/Helv 10 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "",
                                     vmrPdfStream("BT /F1 12 Tf 72 72 Td (Beside the form.) Tj ET"),
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string annots;
    for (int i = 0; i < count; ++i) {
        annots += std::to_string(6 + i) + " 0 R ";
        objects.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (f" + std::to_string(i) +
                          ") /Ff 4096 /V <FEFFx00480069> /Rect [50 600 300 700] >>");
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annots +
                 "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
    return vmrPdfFile(objects);
}
} // namespace

// A text field whose value is UTF-16 text with an odd number of bytes (a
// stray byte in its hex string, an odd literal) sent the engine's layout of
// a multi-line field round without end, growing to gigabytes; a widget the
// form's field list misses, or names with a broken reference, escaped the
// check. Each variant is left out with W028 and the rest of its page is
// converted; a whole value in the same places is drawn.
TEST(CostBombTest, FormFieldsTheEngineCannotLayOutAreLeftOutWithAWarning)
{
    const struct {
        const char* what;
        std::string value;
        bool multiline;
        const char* listed;
        bool needAppearances;
        bool drawn;
        bool everyOutput;
    } cases[] = {
        {"a stray byte after the mark, in the field list", "<FEFFx00480069>", true, "R", true, false, true},
        {"a stray byte after the mark, listed as 5 0 r", "<FEFFx00480069>", true, "r", true, false, true},
        {"an odd hex digit count, missing from the list", "<FEFF004800690>", true, "", false, false, false},
        {"an odd literal, in the list", "(\\376\\377\\000H\\000i\\000)", true, "R", true, false, false},
        {"one line, listed as 5 0 r", "<FEFFx00480069>", false, "r", true, false, false},
        {"a whole UTF-16 value, listed as 5 0 r", "<FEFF00480069>", true, "r", true, true, true},
        {"a whole UTF-16 value, in the list", "<FEFF00480069>", true, "R", false, true, false},
    };
    Scratch scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.write("form.pdf", formPdf(c.value, c.multiline, c.listed, c.needAppearances));
        Outcome text = run(scratch, "-ASCII -so form.pdf");
        expectBounded(text);
        ASSERT_EQ(0, text.status) << text.err;
        EXPECT_THAT(text.out, HasSubstr("Beside the form."));
        if (c.drawn) {
            EXPECT_THAT(text.out, HasSubstr("Hi"));
            EXPECT_THAT(text.err, Not(HasSubstr("W028")));
        } else {
            EXPECT_THAT(text.out, Not(HasSubstr("Hi")));
            EXPECT_THAT(text.err, HasSubstr("W028: Form field name on page 1 of "));
            EXPECT_THAT(text.err, HasSubstr("form.pdf is not drawn: its value is UTF-16 text with an odd number of "
                                            "bytes. The rest of the page is converted."));
        }
        if (!c.everyOutput)
            continue;
        mkdir(scratch.file("out").c_str(), 0755);
        Outcome pdf = run(scratch, "-PDF -op:out form.pdf");
        expectBounded(pdf);
        EXPECT_EQ(0, pdf.status) << pdf.err;
        EXPECT_THAT(wordsOf(scratch.file("out/form.pdf")), HasSubstr("Beside the form."));
        unlink(scratch.file("out/form.pdf").c_str());
        Outcome png = run(scratch, "-PNG form.pdf");
        expectBounded(png);
        EXPECT_EQ(0, png.status) << png.err;
        EXPECT_EQ(1u, namesIn(scratch.path, "form.1.1.png").size());
        unlink(scratch.file("form.1.1.png").c_str());
    }
}

// A choice field's options are texts, or pairs of an export value and the
// text shown: an odd UTF-16 text among them, a pair's included, is left out
// with W028 as a value is; whole ones are drawn.
TEST(CostBombTest, ChoiceFieldOptionsTheEngineCannotLayOutAreLeftOut)
{
    const struct {
        const char* what;
        const char* options;
        bool drawn;
    } cases[] = {
        {"a pair's text of odd UTF-16", "[[(a) <FEFFx00480069>]]", false},
        {"an option of odd UTF-16", "[(b) <FEFFx00480069>]", false},
        {"whole pairs", "[[(a) <FEFF00480069>] [(b) (Ho)]]", true},
    };
    Scratch scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.write("choice.pdf", formPdf("<FEFF00480069>", false, "R", true, c.options));
        Outcome text = run(scratch, "-ASCII -so choice.pdf");
        expectBounded(text);
        ASSERT_EQ(0, text.status) << text.err;
        EXPECT_THAT(text.out, HasSubstr("Beside the form."));
        if (c.drawn)
            EXPECT_THAT(text.err, Not(HasSubstr("W028")));
        else
            EXPECT_THAT(text.err, HasSubstr("is not drawn: its value is UTF-16 text with an odd number of bytes."));
    }
}

// An operand the engine's lexer holds whole (a string, an array, an inline
// image's data) inflated from a few hundred kilobytes weighs its bytes in
// the page's drawing operations: past them the page ends with E233 before
// the engine reads it; a long string within them converts whole.
TEST(CostBombTest, OperandsAreWeighedBeforeTheEngineReadsThem)
{
    const size_t huge = 64u << 20;
    const struct {
        const char* what;
        std::string pdf;
    } bombs[] = {
        {"a string shown", onePage(deflatedStream("BT /F1 12 Tf 72 700 Td (", "x", huge, ") Tj ET"))},
        // Small enough to be inflated whole as the input is read, still
        // past the limit, and never shown: only its weighing ends the page.
        {"a dash array, inflated with the input",
         onePage(deflatedStream("BT /F1 12 Tf 72 700 Td (Shown.) Tj ET [", "1 ", 6u << 20, "] 0 d"))},
        {"a hex string in a form",
         onePage(vmrPdfStream("/X1 Do"),
                 {deflatedStream("BT /F1 12 Tf 72 700 Td <", "4", huge, "> Tj ET",
                                 "/Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                                 "/Resources << /Font << /F1 5 0 R >> >> ")})},
        {"an array of numbers", onePage(deflatedStream("BT /F1 12 Tf 72 700 Td [", "1 ", huge / 2, "(x)] TJ ET"))},
        {"an inline image's data",
         onePage(deflatedStream("q 100 0 0 100 72 72 cm BI /W 8192 /H 8192 /BPC 8 /CS /G ID ", "\x80", huge,
                                " EI Q"))},
    };
    Scratch scratch;
    for (const auto& b : bombs) {
        SCOPED_TRACE(b.what);
        scratch.write("bomb.pdf", b.pdf);
        for (const char* format : {"-ASCII -so", "-PDF", "-PNG"}) {
            SCOPED_TRACE(format);
            // The outputs share the page's parse: one kind of operand runs
            // through each of them.
            if (&b != &bombs[0] && std::string(format) != "-ASCII -so")
                continue;
            Outcome r = run(scratch, std::string("-q ") + format + " bomb.pdf");
            expectBounded(r);
            // Within a few megabytes of an empty page's peak: the engine
            // never held the operand (the inline image held costs 155 MB).
            EXPECT_LT(r.peakKilobytes, 128L * 1024) << "peak resident kilobytes";
            EXPECT_EQ(233, r.status) << r.err;
            EXPECT_THAT(r.err, HasSubstr("E233: Page 1 of the PDF input exceeds its limit of 500000 drawing "
                                         "operations (setting PDFInputPageOperations)"));
            EXPECT_EQ(std::vector<std::string>{}, namesIn(scratch.path, "bomb.1"));
            EXPECT_EQ(std::vector<std::string>{}, namesIn(scratch.path, "bomb.pdf."));
        }
    }
    // A megabyte of text on a line is far within the limit (in letters
    // small enough for the line to stay on the page).
    scratch.write("long.pdf",
                  onePage(deflatedStream("BT /F1 0.01 Tf 10 700 Td (", "y", 1u << 20, ") Tj ET"), {}, "0 0 9000 792"));
    Outcome r = run(scratch, "-q -ASCII -so long.pdf");
    expectBounded(r);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_THAT(r.out, HasSubstr(std::string(1000, 'y')));
}

// One dash pattern of a thousand dashes set once, then paths of nine
// segments each stroked with it, page after page of them: the strokes share
// the pattern, so the page holds it once, not once for each stroke and each
// segment (which took 180 to 240 MB more, in PNG output as in PDF output).
TEST(CostBombTest, StrokesShareTheirDashPattern)
{
    std::string content = "0 G 0.5 w [";
    for (int i = 0; i < 1000; ++i)
        content += "3 2 ";
    content += "] 0 d\n";
    for (int j = 0; j < 1500; ++j) {
        const int y = 50 + j % 700;
        content += "60 " + std::to_string(y) + " m";
        for (int k = 1; k < 10; ++k)
            content += " " + std::to_string(60 + 50 * k) + " " + std::to_string(y + 3 * (k % 2)) + " l";
        content += " S\n";
    }
    Scratch scratch;
    scratch.write("dashes.pdf", onePage(vmrPdfStream(content)));
    // Peaks of the sanitized program: PNG 565 MB, PDF 413 MB while each
    // held its own copies; 321 MB and 232 MB shared.
    const struct {
        const char* format;
        long megabytes;
    } outputs[] = {{"-PNG", 450}, {"-PDF", 330}};
    ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.format);
        const Outcome r = run(scratch, std::string("-q -op:out -pdfin ") + output.format + " dashes.pdf");
        EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
        EXPECT_GT(r.peakKilobytes, 0);
        EXPECT_LT(r.peakKilobytes, output.megabytes * 1024) << "peak resident kilobytes";
    }
}

// A line of dashes far finer than a pel, millions of them: AFP output draws
// it solid from end to end, as viewers show a pattern too fine to see, and
// names it with W042 (it wrote a million dashes in minutes, then left the
// rest of the line out unsaid). A dashed line beside it keeps its dashes.
TEST(CostBombTest, ADashedLineOfMoreDashesThanAfpOutputWritesIsDrawnSolid)
{
    Scratch scratch;
    scratch.write("fine.pdf", onePage(vmrPdfStream("4 w [0.0001 0.0001] 0 d 50 400 m 550 400 l S "
                                                   "[6 6] 0 d 50 200 m 550 200 l S")));
    ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
    const Outcome r = run(scratch, "-q -op:out -pdfin -AFP fine.pdf");
    expectBounded(r);
    EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
    EXPECT_THAT(r.err, HasSubstr("W042: 1 stroke(s) of ./fine.pdf, the first on page 1"));
    const Outcome back = run(scratch, "-q -op:out -PDF out/fine.afp");
    ASSERT_EQ(0, back.status) << back.err.substr(0, 2000);
    std::system(("pdftoppm -q -gray -r 72 '" + scratch.file("out/fine.pdf") + "' > '" + scratch.file("fine.pgm") +
                 "'").c_str());
    const vmrPicture page = vmrReadNetpbm(vmrReadFile(scratch.file("fine.pgm")));
    ASSERT_EQ(792u, page.height);
    // Inked columns of the rows about a line at y (points from the bottom).
    const auto inked = [&](int y) {
        int columns = 0;
        for (uint32_t x = 0; x < page.width; ++x) {
            bool ink = false;
            for (int row = 792 - y - 3; row <= 792 - y + 3; ++row)
                ink = ink || page.rgb[(static_cast<size_t>(row) * page.width + x) * 3] < 128;
            columns += ink ? 1 : 0;
        }
        return columns;
    };
    EXPECT_NEAR(500, inked(400), 5) << "the fine line solid, whole";
    EXPECT_NEAR(250, inked(200), 10) << "the coarse dashes half inked";
}

// A thousand shadings in a form, each clipped to a cell of its own, side by
// side: PDF output composes them onto one picture of the page as they are
// drawn, so the run holds one page of pels, not a picture (and its
// description) for each; it held a thousand, 500 MB and 40 seconds. A page
// beyond the pels of one picture (1400 points square, 22 Mpel at 240 an
// inch) composes them coarser onto one: it held a picture each.
TEST(CostBombTest, ShadingsOneAfterAnotherAreOnePicture)
{
    std::string content;
    for (int i = 0; i < 1000; ++i) {
        const int x = 20 + i % 40 * 14, y = 20 + i / 40 * 30;
        content += "q " + std::to_string(x) + " " + std::to_string(y) + " 12 28 re W n 12 0 0 28 " +
                   std::to_string(x) + " " + std::to_string(y) + " cm /" + (i % 2 != 0 ? "R" : "A") + " sh Q\n";
    }
    std::string form = vmrPdfStream(content);
    const std::string ramp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0.2] /C1 [0.9 0.9 0.9] /N 1 >>";
    form.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Shading << /A << /ShadingType 2 "
                   "/ColorSpace /DeviceRGB /Coords [0 0 1 0] /Extend [true true] " + ramp + " >> /R << /ShadingType 3 "
                   "/ColorSpace /DeviceRGB /Coords [0.5 0.5 0 0.5 0.5 0.5] /Extend [false true] " + ramp + " >> >> >> ");
    for (const char* box : {"0 0 612 792", "0 0 1400 1400"}) {
        SCOPED_TRACE(box);
        Scratch scratch;
        scratch.write("shadings.pdf", onePage(vmrPdfStream("/X1 Do"), {form}, box));
        ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
        const Outcome r = run(scratch, "-q -c -op:out -pdfin -PDF shadings.pdf");
        EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
        expectBounded(r);
        EXPECT_LT(r.peakKilobytes, 360L * 1024) << "peak resident kilobytes";
        // pdfimages lists each picture ("image", its soft mask "smask") on
        // a line of its own.
        const std::string list = zpdfRun("pdfimages -list " + scratch.file("out/shadings.pdf"));
        const std::regex picture(" image +[0-9]+ +[0-9]+ ");
        const auto pictures =
            std::distance(std::sregex_iterator(list.begin(), list.end(), picture), std::sregex_iterator());
        EXPECT_GE(pictures, 1) << list.substr(0, 2000);
        EXPECT_LE(pictures, 2) << list.substr(0, 2000);
    }
}

// A mesh shading (a Coons patch) over the whole page costs PDF output
// about two and a half copies of its picture's pels (5.4 Mpel at 240 an
// inch, 22 MB with their alpha): the page's canvas is let go, its pels
// taken over, before the picture is made of it. It cost more than three
// (68 MB), the canvas kept beside the copy taken of it.
TEST(CostBombTest, AShadingOverThePageLetsItsCanvasGoBeforeItsPictureIsMade)
{
    // Twelve points round the page, 16 bits each from 0 to 65535, and four
    // colours, in hex.
    const std::string mesh = "00 0000 0000 0000 5555 0000 AAAA 0000 FFFF 5555 FFFF AAAA FFFF FFFF FFFF FFFF AAAA "
                             "FFFF 5555 FFFF 0000 AAAA 0000 5555 0000 FF0000 00FF00 0000FF FFFF00 >";
    std::string patch = vmrPdfStream(mesh);
    patch.insert(3, "/ShadingType 6 /ColorSpace /DeviceRGB /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
                    "/Decode [0 612 0 792 0 1 0 1 0 1] /Filter /ASCIIHexDecode ");
    Scratch scratch;
    scratch.write("none.pdf", onePage(vmrPdfStream("q Q")));
    scratch.write("mesh.pdf",
                  vmrPdfOnePage("0 0 612 792", "/Resources << /Shading << /M 5 0 R >> >>", "/M sh", {patch}));
    ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
    const Outcome bare = run(scratch, "-q -c -op:out -pdfin -PDF none.pdf", ":quarantine_size_mb=0");
    ASSERT_EQ(0, bare.status) << bare.err;
    const Outcome r = run(scratch, "-q -c -op:out -pdfin -PDF mesh.pdf", ":quarantine_size_mb=0");
    expectBounded(r);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_LT(r.peakKilobytes - bare.peakKilobytes, 58 * 1024) << "peak resident kilobytes above the bare page";
    const std::string list = zpdfRun("pdfimages -list " + scratch.file("out/mesh.pdf"));
    EXPECT_TRUE(std::regex_search(list, std::regex("image +2040 +2640 +rgb"))) << list;
}

// Soft masks within soft masks, five deep, each drawing four shadings over
// the whole page (450 points square) under the next: PDF output draws each
// mask once for all the pictures under it over the same pels, keeping its
// levels in two bytes a pel. It drew the masks again for each picture,
// eight bytes a pel a depth (a 1000-point page ended with E233 at its
// minute). The masks are drawn a band of rows at a time, every depth over
// the same band, and a large shading's picture is drawn in bands too: a
// page of one shading under them costs little more than the shading drawn
// without masks (each depth held its levels, its mask within and a
// shading's pels over the whole page, and a shading's picture was held
// twice while drawn: 37 MB above, now 23).
TEST(CostBombTest, SoftMasksWithinSoftMasksAreDrawnOnceForThePage)
{
    const std::string ramp = "/Function << /FunctionType 2 /Domain [0 1] /C0 [0.1 0.1 0.6] /C1 [1 0.9 0.3] /N 1 >>";
    const std::string shadings =
        "<< /A << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 450 0] /Extend [true true] " + ramp +
        " >> /B << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [225 225 0 225 225 225] /Extend [false true] " +
        ramp + " >> /C << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 450] /Extend [true true] " + ramp +
        " >> /D << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [150 150 0 150 150 112] " + ramp + " >> >>";
    const std::string four = "/A sh /B sh /C sh /D sh";
    // Objects 1 to 5 the page's; 6 the shadings; 7 to 11 the masks' groups,
    // 12 to 16 the states that set them.
    std::vector<std::string> objects{"<< >>", shadings};
    for (int level = 0; level < 5; ++level) {
        const bool inner = level < 4;
        std::string group = vmrPdfStream((inner ? "/G gs " : "") + four);
        group.insert(3, "/Type /XObject /Subtype /Form /BBox [0 0 450 450] /Group << /S /Transparency /CS "
                        "/DeviceRGB >> /Resources << /Shading 6 0 R" +
                            (inner ? " /ExtGState << /G " + std::to_string(13 + level) + " 0 R >>" : std::string()) +
                            " >> ");
        objects.push_back(group);
    }
    for (int level = 0; level < 5; ++level)
        objects.push_back("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " + std::to_string(7 + level) +
                          " 0 R >> >>");
    Scratch scratch;
    ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
    // The page's shadings under the masks; the most the page may take
    // above the same shadings without them (0: bounded as every bomb).
    const struct {
        std::string drawn;
        long aboveBare;
    } pages[] = {{four, 0}, {"/A sh", 28 * 1024}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.drawn);
        const std::string resources = "/Resources << /Shading 6 0 R /ExtGState << /G 12 0 R >> >>";
        scratch.write("masks.pdf", vmrPdfOnePage("0 0 450 450", resources, "/G gs " + page.drawn, objects));
        scratch.write("bare.pdf", vmrPdfOnePage("0 0 450 450", resources, page.drawn, objects));
        const Outcome bare = run(scratch, "-q -c -op:out -pdfin -PDF bare.pdf", ":quarantine_size_mb=0");
        ASSERT_EQ(0, bare.status) << bare.err;
        const Outcome r = run(scratch, "-q -c -op:out -pdfin -PDF masks.pdf", ":quarantine_size_mb=0");
        EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
        expectBounded(r);
        EXPECT_EQ(0, access(scratch.file("out/masks.pdf").c_str(), F_OK)) << r.err.substr(0, 2000);
        if (page.aboveBare > 0)
            EXPECT_LT(r.peakKilobytes - bare.peakKilobytes, page.aboveBare) << "peak resident kilobytes above";
    }
}

// Spacing of billions of units sends a run's later glyphs far beyond the
// page: raster output draws the first where it stands and leaves the rest,
// whose origins fit no pel number, undrawn (their conversion overflowed).
TEST(CostBombTest, GlyphsSpacedFarBeyondThePageAreLeftUndrawn)
{
    Scratch scratch;
    for (const char* spacing : {"99999999999 Tc", "-99999999999 Tc", "99999999999 Tw", "1e30 Tc"}) {
        SCOPED_TRACE(spacing);
        scratch.write("spaced.pdf", onePage(vmrPdfStream(std::string("BT /F1 12 Tf ") + spacing +
                                                         " 72 700 Td (Far apart) Tj ET")));
        Outcome r = run(scratch, "-q -pdfin -PNG -pr:72 spaced.pdf");
        expectBounded(r);
        EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
        EXPECT_THAT(r.err, Not(HasSubstr("runtime error"))) << r.err.substr(0, 2000);
    }
}

// A line of letters set apart one by one, each shown on its own, after a
// word of two letters drawn last: judging the letters' gaps beside the word
// costs a step a letter, not a walk back over the letters before each.
TEST(CostBombTest, ALineOfLettersSetApartAfterAWordIsJudgedInOneWalk)
{
    Scratch scratch;
    scratch.write("letters.pdf", onePage(deflatedStream("BT /F1 0.05 Tf 10 700 Td ", "(x) Tj 0.0325 0 Td ", 60000,
                                                        " ET BT /F1 0.05 Tf 9.94 700 Td (ab) Tj ET"),
                                         {}, "0 0 9000 792"));
    Outcome r = run(scratch, "-q -ASCII -so letters.pdf");
    expectBounded(r);
    EXPECT_EQ(0, r.status) << r.err;
}

// A warning the engine gives again and again on a page is written once,
// then once more with how often it came.
TEST(CostBombTest, ARepeatedEngineWarningIsWrittenOnceWithItsCount)
{
    Scratch scratch;
    std::string content = "BT /F1 12 Tf 72 700 Td (Still converted.) Tj ET ";
    for (int i = 0; i < 100000; ++i)
        content += "nonsense ";
    scratch.write("noisy.pdf", onePage(deflatedStream(content, " ", 1, "")));
    Outcome r = run(scratch, "-ASCII -so noisy.pdf");
    expectBounded(r);
    EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
    EXPECT_THAT(r.out, HasSubstr("Still converted."));
    const std::string warning = "PDFParser: LibXPDF Warning! Unknown operator 'nonsense'";
    const size_t first = r.err.find(warning);
    ASSERT_NE(std::string::npos, first) << r.err.substr(0, 2000);
    const size_t second = r.err.find(warning, first + 1);
    ASSERT_NE(std::string::npos, second);
    EXPECT_EQ(std::string::npos, r.err.find(warning, second + 1));
    EXPECT_THAT(r.err.substr(second), HasSubstr(": repeated 99999 more time(s)"));
}

// An AFP page declared 20,400 x 26,400 pels in 126 bytes would take
// gigabytes as one picture: it ends with its size named and writes no file;
// a page of real size is drawn.
TEST(CostBombTest, ARasterPageBeyondItsMemoryEndsNamingItsSize)
{
    Scratch scratch;
    scratch.write("huge.afp", afpPage(20400, 26400));
    Outcome r = run(scratch, "-q -PNG huge.afp");
    expectBounded(r);
    EXPECT_NE(0, r.status);
    EXPECT_THAT(r.err, HasSubstr("Page image of 20400 x 26400 pels cannot be made: it needs 1027 MB, more than the "
                                 "256 MB a page image may take"));
    EXPECT_EQ(std::vector<std::string>{}, namesIn(scratch.path, "huge.1"));
    scratch.write("letter.afp", afpPage(2040, 2640));
    r = run(scratch, "-q -PNG letter.afp");
    expectBounded(r);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(1u, namesIn(scratch.path, "letter.1.1.png").size());
}

// A warning of our own that comes once an item (a structured field of a kind
// no page knows, a form field the engine cannot lay out) is written the
// first three times of a run, then counted in one line: thousands of them
// write a few lines, and the page is converted.
TEST(CostBombTest, RepeatedWarningsOfOurOwnAreWrittenAFewTimesThenCounted)
{
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
        const char* number;
        int count;
        const char* last;
    } cases[] = {
        {"structured fields of no known kind", "fields.afp", afpPageOfUnknownFields(5000), "W060", 5000,
         "Invalid SFI. "},
        {"form fields left out", "fields.pdf", pageOfBrokenFields(2000), "W028", 2000,
         "Form field f1999 on page 1 of "},
    };
    Scratch scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.write(c.file, c.bytes);
        Outcome r = run(scratch, std::string("-q -ASCII -so ") + c.file);
        expectBounded(r);
        EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
        const std::string number = c.number;
        const std::regex written("(^|\n)" + number + ": ");
        EXPECT_EQ(4, std::distance(std::sregex_iterator(r.err.begin(), r.err.end(), written), std::sregex_iterator()))
            << r.err.substr(0, 2000);
        const std::string counted =
            number + ": " + std::to_string(c.count - 3) + " more warning(s) " + number + " not written; the last: ";
        EXPECT_NE(std::string::npos, r.err.find(counted + c.last)) << r.err.substr(0, 2000);
        EXPECT_LT(std::count(r.err.begin(), r.err.end(), '\n'), 16) << r.err.substr(0, 2000);
    }
}

namespace
{
// The pel at x, y of a picture file as red, green and blue (netpbm reads
// it); -1 when it cannot be read.
long pelOf(const std::string& file, int x, int y)
{
    const bool tiff = file.size() > 4 && file.compare(file.size() - 4, 4, ".tif") == 0;
    const std::string command = std::string(tiff ? "tifftopnm" : "pngtopnm") + " '" + file +
                                "' 2>/dev/null | pnmcut " + std::to_string(x) + " " + std::to_string(y) +
                                " 1 1 2>/dev/null | pnmtoplainpnm 2>/dev/null";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        pclose(pipe);
    }
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("^P3\\s+1\\s+1\\s+255\\s+([0-9]+)\\s+([0-9]+)\\s+([0-9]+)")))
        return -1;
    return std::stol(m[1]) << 16 | std::stol(m[2]) << 8 | std::stol(m[3]);
}

::testing::AssertionResult nearColour(long expected, long actual)
{
    for (int shift : {16, 8, 0})
        if (actual < 0 || std::abs(((expected >> shift) & 0xFF) - ((actual >> shift) & 0xFF)) > 24)
            return ::testing::AssertionFailure() << std::hex << "pel " << actual << ", not near " << expected;
    return ::testing::AssertionSuccess();
}
} // namespace

// A picture of far more pels than raster output draws it with (2400 x 2400
// shown three inches wide, 720 pels at the default resolution) costs the
// run about what it is drawn with, in grey and colour, PNG and TIFF, with a
// soft mask or without: it is decoded a row at a time into the pels drawn,
// never held whole (it took its decoded copy and each drawing copy of it at
// full size), and its halves keep their colours and sides.
TEST(CostBombTest, APictureCostsRasterOutputThePelsItIsDrawnWith)
{
    Scratch scratch;
    const int side = 2400;
    const std::string row = twoHalvesRow(side);
    const std::string image = "/Type /XObject /Subtype /Image /Width 2400 /Height 2400 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 ";
    const std::string draw = "q 216 0 0 216 72 360 cm /X1 Do Q";
    scratch.write("none.pdf", onePage(vmrPdfStream("q Q"), {deflatedStream("", row, side, "", image)}));
    scratch.write("photo.pdf", onePage(vmrPdfStream(draw), {deflatedStream("", row, side, "", image)}));
    scratch.write("masked.pdf", onePage(vmrPdfStream(draw), {deflatedStream("", row, side, "", image + "/SMask 7 0 R "),
                                                              deflatedStream("", std::string(side, '\xFF'), side, "",
                                                                             "/Type /XObject /Subtype /Image /Width 2400 "
                                                                             "/Height 2400 /ColorSpace /DeviceGray "
                                                                             "/BitsPerComponent 8 ")}));
    const struct {
        const char* options;
        const char* extension;
        bool colour;
        std::vector<const char*> pictures;
    } kinds[] = {
        {"-PNG", "png", false, {"photo"}},
        {"-PNG -c", "png", true, {"photo", "masked"}},
        {"-TIFF -c", "tif", true, {"photo"}},
    };
    for (const auto& kind : kinds) {
        const Outcome bare = run(scratch, std::string("-q -pdfin ") + kind.options + " none.pdf");
        ASSERT_EQ(0, bare.status) << bare.err;
        for (const char* picture : kind.pictures) {
            SCOPED_TRACE(std::string(kind.options) + " " + picture);
            const Outcome r = run(scratch, std::string("-q -pdfin ") + kind.options + " " + picture + ".pdf");
            expectBounded(r);
            EXPECT_EQ(0, r.status) << r.err;
            // Less than one whole copy of the picture's pels (17 MB). A
            // masked picture is drawn from the page by the engine, composed
            // over what lies under it, whose working rows cost a few MB more
            // (the same at ten times the side, as pdftoppm's).
            const long bound = std::strcmp(picture, "masked") == 0 ? 24 * 1024 : 16 * 1024;
            EXPECT_LT(r.peakKilobytes - bare.peakKilobytes, bound) << "peak resident kilobytes above the bare page";
            const std::string out = scratch.file(std::string(picture) + ".1.1." + kind.extension);
            const std::string single = scratch.file(std::string(picture) + "." + kind.extension);
            const std::string file = access(out.c_str(), F_OK) == 0 ? out : single;
            ASSERT_EQ(0, access(file.c_str(), F_OK)) << r.err;
            if (kind.colour) {
                // 240 pels an inch: the picture spans 240 to 960 across and
                // 720 to 1440 down.
                EXPECT_TRUE(nearColour(0xE01010, pelOf(file, 420, 1080)));
                EXPECT_TRUE(nearColour(0x1010E0, pelOf(file, 780, 1080)));
            }
            unlink(file.c_str());
        }
    }
}

// "none.pdf", a bare page, and "photo.pdf", a page of one 2400 x 2400 RGB
// picture (Flate data, red left half, blue right half) drawn 216 points
// wide from (72, 360).
static void writeBareAndPhotoPages(Scratch& scratch)
{
    const int side = 2400;
    const std::string row = twoHalvesRow(side);
    const std::string image = "/Type /XObject /Subtype /Image /Width 2400 /Height 2400 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 ";
    scratch.write("none.pdf", onePage(vmrPdfStream("q Q")));
    scratch.write("photo.pdf", onePage(vmrPdfStream("q 216 0 0 216 72 360 cm /X1 Do Q"),
                                       {deflatedStream("", row, side, "", image)}));
}

// A colour picture goes into PDF output with one copy of its pels at most
// (2400 x 2400, 17 MB decoded): its Flate data of its own samples are
// written as read, not decoded, copied and encoded again (three copies
// once); a grey page and raster output still draw it from its pels.
TEST(CostBombTest, APictureCostsPdfOutputOneCopyOfItsPels)
{
    Scratch scratch;
    writeBareAndPhotoPages(scratch);
    ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
    const Outcome bare = run(scratch, "-q -op:out -pdfin -PDF -c none.pdf");
    ASSERT_EQ(0, bare.status) << bare.err;
    const Outcome r = run(scratch, "-q -op:out -pdfin -PDF -c photo.pdf");
    expectBounded(r);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_LT(r.peakKilobytes - bare.peakKilobytes, 26 * 1024) << "peak resident kilobytes above the bare page";
    const std::string list = zpdfRun("pdfimages -list " + scratch.file("out/photo.pdf"));
    EXPECT_TRUE(std::regex_search(list, std::regex("image +2400 +2400 +rgb +3 +8 +image"))) << list;
    // pdftoppm at 72 dpi: the picture spans 72 to 288 across and 216 to
    // 432 down.
    ASSERT_EQ(0, std::system(("pdftoppm -png -r 72 -singlefile " + scratch.file("out/photo.pdf") + " " +
                              scratch.file("photo") + " 2>/dev/null")
                                 .c_str()));
    EXPECT_TRUE(nearColour(0xE01010, pelOf(scratch.file("photo.png"), 120, 324)));
    EXPECT_TRUE(nearColour(0x1010E0, pelOf(scratch.file("photo.png"), 240, 324)));
}

// A colour picture costs AFP output, and PDF output without colour, the
// bitmap the page holds (2400 x 2400, 17 MB) and little more: its rows are
// read from that bitmap and greyed and encoded one at a time (a decoded
// copy, a grey copy and a copy for each encoding were made once), and the
// AFP resource takes the grey levels written over rather than a copy of
// them, or, more than a picture may keep in memory, a file of them. Its halves keep their colours, or their greys, as pdftoppm draws
// them (AFP through our PDF output).
TEST(CostBombTest, APictureCostsAfpAndGreyPdfOutputTheBitmapThePageHolds)
{
    Scratch scratch;
    writeBareAndPhotoPages(scratch);
    const struct {
        const char* options;
        const char* folder;
        bool afp;
        bool colour;
        long budgetKilobytes; // above the bare page
    } kinds[] = {
        {"-PDF", "grey-pdf", false, false, 30 * 1024},
        {"-AFP -c", "colour-afp", true, true, 30 * 1024},
        // The grey levels written uncompressed (6 MB, more than a picture
        // may keep in memory) wait for the resource group in a file.
        {"-AFP", "grey-afp", true, false, 26 * 1024},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.options);
        const std::string folder = kind.folder;
        ASSERT_EQ(0, mkdir(scratch.file(folder).c_str(), 0755));
        const Outcome bare = run(scratch, "-q -op:" + folder + " -pdfin " + kind.options + " none.pdf");
        ASSERT_EQ(0, bare.status) << bare.err;
        const Outcome r = run(scratch, "-q -op:" + folder + " -pdfin " + kind.options + " photo.pdf");
        expectBounded(r);
        ASSERT_EQ(0, r.status) << r.err;
        EXPECT_LT(r.peakKilobytes - bare.peakKilobytes, kind.budgetKilobytes)
            << "peak resident kilobytes above the bare page";
        std::string pdf = scratch.file(folder + "/photo.pdf");
        if (kind.afp) {
            ASSERT_EQ(0, mkdir(scratch.file(folder + "/back").c_str(), 0755));
            const Outcome back = run(scratch, "-q -op:" + folder + "/back -PDF -c -rf:" + folder + "/photo.rgp " +
                                                  folder + "/photo.afp");
            ASSERT_EQ(0, back.status) << back.err;
            pdf = scratch.file(folder + "/back/photo.pdf");
        }
        // pdftoppm at 72 dpi: the picture spans 72 to 288 across and 216 to
        // 432 down; red and blue are the greys 78 and 40 without colour.
        const std::string drawn = scratch.file(folder + "/drawn");
        ASSERT_EQ(0, std::system(("pdftoppm -png -r 72 -singlefile " + pdf + " " + drawn + " 2>/dev/null").c_str()));
        EXPECT_TRUE(nearColour(kind.colour ? 0xE01010 : 0x4E4E4E, pelOf(drawn + ".png", 120, 324)));
        EXPECT_TRUE(nearColour(kind.colour ? 0x1010E0 : 0x282828, pelOf(drawn + ".png", 240, 324)));
    }
}

// Grey pictures more than a picture may keep in memory wait for AFP
// output's resource group in files of their own: each file, once written,
// waits without a descriptor, so that a document of more such pictures than
// the process may hold files open converts whole (it ended with E098 "Too
// many open files" once the descriptors ran out), and the files go.
TEST(CostBombTest, PicturesWaitingInFilesForAfpOutputHoldNoDescriptorEach)
{
    Scratch scratch;
    const int count = 80;
    vmrPdfSpec spec;
    spec.pages.clear();
    const int first = vmrPdfFirstExtra(count);
    for (int i = 0; i < count; ++i) {
        spec.pages.push_back("q 200 0 0 200 72 360 cm /X" + std::to_string(first + i) + " Do Q");
        std::string pels(64 * 64, static_cast<char>(i * 3));
        spec.extra.push_back("<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8 /Length 4096 >>\nstream\n" + pels + "\nendstream");
    }
    std::string xobjects;
    for (int i = 0; i < count; ++i)
        xobjects += " /X" + std::to_string(first + i) + " " + std::to_string(first + i) + " 0 R";
    spec.page = "/Resources << /XObject <<" + xobjects + " >> >>";
    scratch.write("pictures.pdf", vmrPdf(spec));
    ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
    ASSERT_EQ(0, mkdir(scratch.file("temp").c_str(), 0755));
    ASSERT_EQ(0, mkdir(scratch.file("back").c_str(), 0755));
    // Fewer descriptors than pictures, in the program's shell alone.
    const std::string line = "cd " + scratch.path + " && ulimit -n 48 && ASAN_OPTIONS=detect_leaks=0 " +
                             VMR_VELMORA_PROGRAM + " -q -op:out -tp:" + scratch.file("temp/") +
                             " -imcs:0.001 -pdfin -AFP pictures.pdf 2>" + scratch.file("afp.stderr");
    const int status = std::system(line.c_str());
    ASSERT_EQ(0, status) << vmrReadFile(scratch.file("afp.stderr"));
    EXPECT_THAT(namesIn(scratch.file("temp"), "vmrspill"), ::testing::IsEmpty());
    const Outcome back = run(scratch, "-q -op:back -PDF -rf:out/pictures.rgp out/pictures.afp");
    ASSERT_EQ(0, back.status) << back.err;
    // Every picture, as pdfimages lists them (two heading lines).
    ASSERT_EQ(0, std::system(("pdfimages -list " + scratch.file("back/pictures.pdf") + " >" +
                              scratch.file("listed.txt") + " 2>/dev/null").c_str()));
    const std::string listed = vmrReadFile(scratch.file("listed.txt"));
    EXPECT_EQ(count + 2, std::count(listed.begin(), listed.end(), '\n')) << listed;
}

// JPEG data of several scans (progressive) hold every coefficient of their
// frame at once: a few hundred bytes whose frame says 30000 x 30000 pels, in
// a picture of 16 x 16, asked for 1.7 GB and half a minute. Such data are
// left undecoded at once with W039, in the page's own pictures and inline
// ones alike, and the rest of the page is converted.
TEST(CostBombTest, JpegDataOfSeveralScansBeyondTheirPictureAreLeftAtOnce)
{
    Scratch scratch;
    std::string jpeg = vmrJpeg(64, 64, 1, 90, [](unsigned x, unsigned, int) { return x < 32 ? 40 : 200; }, true);
    // The frame's height and width, after its marker, length and precision.
    const size_t frame = jpeg.find("\xFF\xC2");
    ASSERT_NE(std::string::npos, frame);
    jpeg.replace(frame + 5, 4, std::string("\x75\x30\x75\x30", 4));
    const std::string beside = "BT /F1 12 Tf 72 100 Td (Beside the picture) Tj ET";
    scratch.write("object.pdf",
                  onePage(vmrPdfStream("q 200 0 0 200 72 360 cm /X1 Do Q " + beside),
                          {"<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
                           std::to_string(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream"}));
    scratch.write("inline.pdf", onePage(vmrPdfStream("q 200 0 0 200 72 360 cm BI /W 16 /H 16 /CS /G /BPC 8 /F /DCT "
                                                     "ID " + jpeg + "\nEI Q " + beside)));
    ASSERT_EQ(0, mkdir(scratch.file("out").c_str(), 0755));
    for (const char* input : {"object", "inline"}) {
        for (const char* type : {"-PDF", "-AFP"}) {
            SCOPED_TRACE(std::string(input) + " " + type);
            const Outcome r = run(scratch, "-op:out -pdfin " + std::string(type) + " " + input + ".pdf");
            expectBounded(r);
            EXPECT_EQ(0, r.status) << r.err;
            EXPECT_THAT(r.err + r.out, HasSubstr("W039")) << r.err;
        }
        EXPECT_THAT(wordsOf(scratch.file("out/" + std::string(input) + ".pdf")), HasSubstr("Beside the picture"));
    }
}

// A mask whose bitmap fits the memory a conversion may hold, but not with
// what the conversion holds already and the copy an output makes of it, is
// left out at once with W029 in PDF and AFP output: it took its rows and
// ended the run with E235 once the copies were made.
TEST(CostBombTest, AMaskBeyondWhatTheConversionMayStillHoldIsRefusedAtOnce)
{
    Scratch scratch;
    ASSERT_EQ(0, mkdir(scratch.file("limit").c_str(), 0755));
    scratch.write("limit/velmora.ini",
                  "[Settings]\nOutputFilePath=.\nLogPath=.\nResPath=.\nCpPath=.\nConversionMemoryMB=150\n");
    // 34000 x 34000 pels: 138 MB of bitmap.
    scratch.write("mask.pdf", onePage(vmrPdfStream("q 0 0 1 rg 200 0 0 200 72 360 cm /X1 Do Q "
                                                   "BT /F1 12 Tf 72 100 Td (Beside the mask) Tj ET"),
                                      {deflatedStream("", std::string("\xF0\x0F", 2), 34000 / 16 * 34000, "",
                                                      "/Type /XObject /Subtype /Image /Width 34000 /Height 34000 "
                                                      "/ImageMask true ")}));
    for (const char* output : {"-PDF", "-AFP"}) {
        SCOPED_TRACE(output);
        const Outcome r = run(scratch, std::string("-ip:limit -op:limit -q -pdfin ") + output + " mask.pdf");
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_THAT(r.err, HasSubstr("W029: A picture of 34000 x 34000 pixels is more than a page may hold in memory "
                                     "(138 MB and a working copy beside the"));
        EXPECT_LT(r.seconds, 5) << r.err;
    }
}

namespace
{
// A page of AFP text of this many rules each as large as the page (2040 x
// 2640 pels), a few hundred to a text field.
std::string afpPageOfFullPageRules(int count)
{
    // Chained controls: baseline and inline moves to the corner, then a
    // rule across the page as thick as the page.
    const std::string rule("\x04\xD3\x00\x00\x04\xC7\x00\x00\x07\xE5\x07\xF8\x0A\x50\x00", 15);
    std::string inside;
    auto field = [](unsigned id, const std::string& data) {
        const unsigned length = 8 + static_cast<unsigned>(data.size());
        return std::string{'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF),
                           static_cast<char>(id >> 16), static_cast<char>((id >> 8) & 0xFF),
                           static_cast<char>(id & 0xFF), 0, 0, 0} +
               data;
    };
    inside += field(0xD3A89B, std::string(8, '\x40'));
    for (int left = count; left > 0;) {
        const int n = std::min(left, 2000);
        std::string controls("\x2B\xD3", 2);
        for (int i = 0; i < n; ++i)
            controls += rule;
        inside += field(0xD3EE9B, controls + std::string("\x02\xF8", 2));
        left -= n;
    }
    inside += field(0xD3A99B, std::string(8, '\x40'));
    return afpPage(2040, 2640, inside);
}
} // namespace

// A page's clock runs from the start of its reading to the end of its
// drawing in every output, and the run's over all of it: small inputs whose
// drawing takes minutes (400,000 draws of a 2 x 2 picture over the page,
// 10,000 letters 5,000 points high, 300,000 rules as large as the page) end
// at the limit with its number and leave no picture. The clock once covered
// only the PDF engine's reading of a page, and drawing ran for many minutes.
TEST(CostBombTest, APagesClockHoldsThroughItsDrawingForEveryInput)
{
    Scratch scratch;
    scratch.write("draws.pdf",
                  onePage(deflatedStream("q 612 0 0 792 0 0 cm\n", "/X1 Do\n", 400000, "Q\n"),
                          {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8 /Length 4 >>\nstream\n" +
                           std::string("\x00\xFF\xFF\x00", 4) + "\nendstream"}));
    scratch.write("letters.pdf",
                  onePage(deflatedStream("BT /F1 5000 Tf 0 0 Td (", "W", 10000, ") Tj ET\n")));
    scratch.write("rules.afp", afpPageOfFullPageRules(300000));
    const struct {
        const char* input;
        const char* arguments;
        const char* limit;
        const char* message;
        int status;
    } bombs[] = {
        {"draws.pdf", "-pdfin", "PDFInputPageSeconds=2",
         "E233: Page 1 of the PDF input exceeds its limit of 2 seconds (setting PDFInputPageSeconds)", 233},
        {"letters.pdf", "-pdfin", "PDFInputPageSeconds=2",
         "E233: Page 1 of the PDF input exceeds its limit of 2 seconds (setting PDFInputPageSeconds)", 233},
        {"rules.afp", "-afpin", "PDFInputPageSeconds=2",
         "E233: Page 1 of the AFP input exceeds its limit of 2 seconds (setting PDFInputPageSeconds)", 233},
        {"rules.afp", "-afpin", "PDFInputPageSeconds=0\nPDFInputDocumentSeconds=3",
         "E234: Page 1 of the AFP input takes its document past its limit of 3 seconds (setting "
         "PDFInputDocumentSeconds)",
         234},
    };
    int row = 0;
    for (const auto& bomb : bombs) {
        SCOPED_TRACE(std::string(bomb.input) + " " + bomb.limit);
        const std::string folder = "limit" + std::to_string(++row);
        ASSERT_EQ(0, mkdir(scratch.file(folder).c_str(), 0755));
        scratch.write(folder + "/velmora.ini",
                      "[Settings]\nOutputFilePath=.\nLogPath=.\nResPath=.\nCpPath=.\n" + std::string(bomb.limit) + "\n");
        const Outcome r = run(scratch, "-ip:" + folder + " -op:" + folder + " -q " + bomb.arguments + " -PNG " +
                                           bomb.input);
        EXPECT_EQ(bomb.status, r.status) << r.err;
        EXPECT_THAT(r.err, HasSubstr(bomb.message));
        expectBounded(r);
        EXPECT_LT(r.seconds, 15) << r.err;
        EXPECT_TRUE(namesIn(scratch.file(folder), bomb.input).empty());
    }
}

// Warnings that repeat through a whole input are written a few times a run
// and then counted, whatever the page: 50 AFP pages whose Begin Page fields
// carry 8,000 triplets that have no place there each, and 2,000 PDF pages
// each drawing 20 operators the engine does not know. The triplet lines were
// neither numbered nor counted (a line each: 400,000 lines), and the
// engine's were counted per page (20 lines and 20 counts a page).
TEST(CostBombTest, WarningsRepeatedThroughAnInputAreCountedForTheRun)
{
    Scratch scratch;
    std::string pages;
    auto field = [](unsigned id, const std::string& data) {
        const unsigned length = 8 + static_cast<unsigned>(data.size());
        return std::string{'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF),
                           static_cast<char>(id >> 16), static_cast<char>((id >> 8) & 0xFF),
                           static_cast<char>(id & 0xFF), 0, 0, 0} +
               data;
    };
    const std::string name(8, '\x40');
    std::string triplets;
    for (int i = 0; i < 8000; ++i)
        triplets += std::string("\x04\x24\x05\x00", 4);
    const std::string page = afpPage(2040, 2640);
    // The page of afpPage with its Begin Page field carrying the triplets.
    const std::string begin = field(0xD3A8AF, name);
    const size_t at = page.find(begin);
    ASSERT_NE(std::string::npos, at);
    const std::string inner = page.substr(at + begin.size(), page.size() - at - begin.size() - 17);
    for (int i = 0; i < 50; ++i)
        pages += field(0xD3A8AF, name + triplets) + inner;
    scratch.write("triplets.afp", field(0xD3A8A8, name) + pages + field(0xD3A9A8, name));

    std::string noise;
    for (int i = 0; i < 20; ++i)
        noise += "unknown" + std::to_string(i) + " ";
    std::string kids;
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "", vmrPdfStream(noise)};
    for (int i = 0; i < 2000; ++i) {
        kids += std::to_string(4 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 2000 >>";
    scratch.write("noisy.pdf", vmrPdfFile(objects));

    for (const char* input : {"-afpin triplets.afp", "-pdfin noisy.pdf"}) {
        SCOPED_TRACE(input);
        const Outcome r = run(scratch, std::string("-ASCII -so ") + input);
        EXPECT_EQ(0, r.status) << r.err.substr(0, 2000);
        // What the run says beside its progress lines (two a page).
        const std::string said = std::regex_replace(r.err, std::regex("(Writing Page [0-9]+\\.\\.\\.|Parsing Page [0-9]+)\n"), "");
        EXPECT_LT(said.size(), 16000u) << said.substr(0, 2000);
        if (std::string(input).find("afp") != std::string::npos) {
            EXPECT_THAT(said, HasSubstr("W067: Unexpected Triplet: 0x24."));
            EXPECT_THAT(said, HasSubstr("W067: 399999 more warning(s) W067 not written; the last: Unexpected "
                                        "Triplet: 0x24."));
        }
    }
}
