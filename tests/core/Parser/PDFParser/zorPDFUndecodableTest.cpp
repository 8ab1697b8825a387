// PDF input whose content streams or pictures cannot be decoded, converted
// by the program as a user runs it, from an empty folder with its installed
// settings, and judged by pdftotext.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "vmrJpeg.h"
#include "vmrPdfFixture.h"
#include "vmrTestSupport.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{
struct Outcome {
    int status = -1;
    std::string out, err;
};

// The program with arguments, run in the folder.
Outcome run(const vmrScratchFolder& scratch, const std::string& arguments)
{
    Outcome result;
    const std::string errName = scratch.file("stderr.txt");
    const std::string line = "cd " + scratch.path + " && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 timeout -s KILL 60 " +
                             VMR_VELMORA_PROGRAM + " " + arguments + " 2>" + errName;
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    result.err = vmrReadFile(errName);
    return result;
}

void writeFile(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

// A stream object of data with its filter broken as how says: a filter of
// no known name, Flate data cut in the middle, Flate data whose first
// block is of no known type, or Flate data with a byte in the middle
// flipped.
std::string brokenStream(const std::string& data, const std::string& how, const std::string& entries)
{
    if (how == "unknown filter")
        return "<< /Length " + std::to_string(data.size()) + " /Filter /Junk " + entries + ">>\nstream\n" + data +
               "\nendstream";
    uLongf size = compressBound(data.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
    packed.resize(size);
    if (how == "cut short")
        packed.resize(packed.size() / 2);
    else if (how == "far back")
        packed[packed.size() / 2] = static_cast<char>(packed[packed.size() / 2] ^ 0xFF);
    else
        packed[2] = static_cast<char>(packed[2] | 0x06);
    return "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode " + entries + ">>\nstream\n" +
           packed + "\nendstream";
}
} // namespace

// A content stream or a picture whose data cannot be decoded is named once
// with a numbered warning giving the page, the kind and the filter, in text
// and PDF output alike, and what decodes is converted: a blank page or a
// lost picture never passes unsaid.
TEST(PDFUndecodableData, StreamsThatCannotBeDecodedAreNamedAndTheRestKept)
{
    const struct {
        const char* how;
        const char* content;  // the warning's reason for a content stream
        const char* picture;  // and for a picture
    } cases[] = {
        {"unknown filter", "(unknown filter Junk)", "(unknown filter Junk)"},
        {"cut short", "(FlateDecode: Unexpected end of file in flate stream)",
         "(FlateDecode: Unexpected end of file in flate stream)"},
        {"bad block", "(FlateDecode: Damaged data in flate stream (invalid block type))",
         "(FlateDecode: Damaged data in flate stream (invalid block type))"},
        // Damage the engine's own inflater reads on through, drawing what
        // it makes of the rest: a distance back beyond the data inflated
        // (content streams here; pictures are the image reader's).
        {"far back", "(FlateDecode: Damaged data in flate stream (invalid distance too far back))", nullptr},
    };
    const std::string kept = "BT /F1 12 Tf 72 700 Td (Kept words.) Tj ET q 100 0 0 100 72 500 cm /X1 Do Q";
    std::string lost = "BT /F1 12 Tf 72 400 Td (Decoded words.) Tj ET";
    for (int line = 0; line < 40; ++line)
        lost += " BT /F1 12 Tf 72 " + std::to_string(380 - 8 * line) + " Td (Line " + std::to_string(line) + ") Tj ET";
    std::string pels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pels += static_cast<char>((x * 3 + y + (x * y) % 7) & 0xFF);
    const std::string picture = "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray "
                                "/BitsPerComponent 8 ";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [4 0 R 6 0 R] "
                             "/Resources << /Font << /F1 5 0 R >> /XObject << /X1 7 0 R >> >> >>";
    vmrScratchFolder scratch("vmrUndecodable");
    mkdir(scratch.file("out").c_str(), 0755);
    for (const auto& c : cases)
        for (const bool content : {true, false}) {
            if (!content && c.picture == nullptr)
                continue;
            const std::string kind = content ? "content stream" : "picture";
            SCOPED_TRACE(std::string(c.how) + " in a " + kind);
            writeFile(scratch.file("broken.pdf"),
                          vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      page,
                                      "<< /Length " + std::to_string(kept.size()) + " >>\nstream\n" + kept +
                                          "\nendstream",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      content ? brokenStream(lost, c.how, "") : "<< /Length 0 >>\nstream\n\nendstream",
                                      content ? "<< " + picture + "/Length 4096 >>\nstream\n" + pels + "\nendstream"
                                              : brokenStream(pels, c.how, picture)}));
            const std::string warning = "W039: A " + kind + " of page 1 of ./broken.pdf cannot be decoded " +
                                        (content ? c.content : c.picture) + ": it is converted as far as it decodes.";
            const std::string other = std::string("W039: A ") + (content ? "picture" : "content stream");
            Outcome text = run(scratch, "-ASCII -so broken.pdf");
            EXPECT_THAT(text.out, HasSubstr("Kept words."));
            // Text output need not read a picture's data, which it does not
            // write; a filter of no known name is named as the engine makes
            // the picture's stream.
            if (content || std::string(c.how) == "unknown filter")
                EXPECT_THAT(text.err, HasSubstr(warning));
            EXPECT_EQ(text.err.find("W039"), text.err.rfind("W039")) << "once a page and kind";
            EXPECT_THAT(text.err, Not(HasSubstr(other)));
            Outcome pdf = run(scratch, "-PDF -op:out broken.pdf");
            EXPECT_EQ(0, pdf.status) << pdf.err;
            const std::string words = vmrPdftotext(scratch.file("out/broken.pdf"));
            EXPECT_THAT(words, HasSubstr("Kept words."));
            // Flate data cut in the middle keep what comes before the cut.
            if (content && std::string(c.how) == "cut short")
                EXPECT_THAT(words, HasSubstr("Decoded words."));
            EXPECT_THAT(pdf.err, HasSubstr(warning));
            EXPECT_THAT(pdf.err, Not(HasSubstr(other)));
            unlink(scratch.file("out/broken.pdf").c_str());
        }
}

namespace
{
// A 64 x 64 grey JPEG of a pattern.
std::string greyJpeg()
{
    return vmrJpeg(64, 64, 1, 90, [](unsigned x, unsigned y, int) { return (x * 3 + y + (x * y) % 7) & 0xFF; });
}

// Content deflated in stored blocks only, as some makers write it.
std::string storedBlocks(const std::string& data)
{
    uLongf size = compressBound(data.size()) + 64;
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
              0);
    packed.resize(size);
    return packed;
}

std::string pdfStream(const std::string& entries, const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " " + entries + ">>\nstream\n" + data + "\nendstream";
}

// Runs of 128 literal bytes, without the end-of-data byte.
std::string runLength(const std::string& data)
{
    std::string out;
    for (size_t at = 0; at < data.size(); at += 128) {
        const std::string run = data.substr(at, 128);
        out += static_cast<char>(run.size() - 1) + run;
    }
    return out;
}

// Groups of five, without the end mark.
std::string ascii85(const std::string& data)
{
    std::string out;
    for (size_t at = 0; at < data.size(); at += 4) {
        unsigned long word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word * 256 + (at + k < data.size() ? static_cast<unsigned char>(data[at + k]) : 0);
        char group[5];
        for (int k = 4; k >= 0; --k, word /= 85)
            group[k] = static_cast<char>('!' + word % 85);
        out.append(group, at + 4 <= data.size() ? 5 : data.size() - at + 1);
    }
    return out;
}

// LZW codes (early change) from a clear code on, without the end-of-data code.
std::string lzwWithoutEnd(const std::string& data)
{
    std::map<std::string, int> table;
    for (int c = 0; c < 256; ++c)
        table[std::string(1, static_cast<char>(c))] = c;
    std::vector<std::pair<int, int>> codes{{256, 9}};
    int next = 258, width = 9;
    std::string word;
    for (const char c : data) {
        if (table.count(word + c) != 0) {
            word += c;
            continue;
        }
        codes.push_back({table[word], width});
        table[word + c] = next++;
        if (next + 1 > (1 << width) && width < 12)
            ++width;
        word = std::string(1, c);
    }
    codes.push_back({table[word], width});
    std::string out;
    unsigned long bits = 0;
    int held = 0;
    for (const auto& code : codes) {
        bits = (bits << code.second) | static_cast<unsigned long>(code.first);
        for (held += code.second; held >= 8; held -= 8)
            out += static_cast<char>((bits >> (held - 8)) & 0xFF);
    }
    if (held > 0)
        out += static_cast<char>((bits << (8 - held)) & 0xFF);
    return out;
}

// A PDF file whose object 6 follows its cross-reference table and trailer,
// the file ending keep bytes into that object.
std::string pdfEndingInObject6(const std::vector<std::string>& objects, size_t keep)
{
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i == 5)
            continue;
        offsets[i] = out.size();
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    auto table = [&]() {
        std::string t = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (size_t offset : offsets) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            t += line;
        }
        return t + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n";
    };
    offsets[5] = xref + table().size();
    out += table();
    return out + ("6 0 obj\n" + objects[5]).substr(0, keep);
}
} // namespace

// Damage the engine passes over without a word: JPEG data cut, flipped or
// of another size than their dictionary's, Flate data that end inside a
// stored block, and contents naming an object that does not exist or is
// not a stream. Each is named once with W039 in every output that reads
// it (as a picture where a picture's data, an inline one's too, are
// damaged), nothing else is printed of it, and the rest of the page is
// converted: the members of a contents array after one that is missing or
// not a stream too.
TEST(PDFUndecodableData, DamageTheEngineLeavesUnsaidIsNamed)
{
    const std::string jpeg = greyJpeg();
    const size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(std::string::npos, scan);
    std::string flipped = jpeg;
    // Flipped to markers in the scan: the decoder (and djpeg) tells.
    for (size_t at = scan + 40; at + 40 < flipped.size(); at += 11)
        flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
    std::string noScan = jpeg;
    noScan[scan + 1] = '\xD9';
    std::string words = "BT /F1 12 Tf 72 400 Td (Decoded words.) Tj ET";
    for (int line = 0; line < 40; ++line)
        words += " BT /F1 12 Tf 72 " + std::to_string(380 - 8 * line) + " Td (Line " + std::to_string(line) + ") Tj ET";
    const std::string stored = storedBlocks(words);
    const std::string kept = "BT /F1 12 Tf 72 700 Td (Kept words.) Tj ET q 100 0 0 100 72 500 cm /X1 Do Q";
    auto form = [](const std::string& resources) {
        return "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << " + resources + " >> ";
    };
    const std::string type3 = "/Font << /T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix "
                              "[0.001 0 0 0.001 0 0] /CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> "
                              "/FirstChar 97 /LastChar 97 /Widths [1000] /Resources << /XObject << /I 8 0 R >> >> >> >>";
    auto picture = [](int size) {
        return "/Type /XObject /Subtype /Image /Width " + std::to_string(size) + " /Height " + std::to_string(size) +
               " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode ";
    };
    const struct {
        const char* what;
        const char* kind;
        std::string contents;  // the page's /Contents; 4 0 R holds the kept words
        std::string object6, object7;
        const char* reason;
        const char* lost;  // words pdftotext reads of the input that are not kept, if any
        size_t cut = 0;    // when not 0, object 6 ends the file after this many bytes
        std::string object8 = "";
    } cases[] = {
        {"cut JPEG", "picture", "4 0 R", "<< /Foo 1 >>", pdfStream(picture(64), jpeg.substr(0, scan + (jpeg.size() - scan) / 2)),
         "(DCTDecode: Premature end of JPEG file)", ""},
        {"flipped JPEG", "picture", "4 0 R", "<< /Foo 1 >>", pdfStream(picture(64), flipped),
         "(DCTDecode: Corrupt JPEG data", ""},
        {"JPEG without its scan", "picture", "4 0 R", "<< /Foo 1 >>", pdfStream(picture(64), noScan),
         "(DCTDecode: ", ""},
        {"JPEG smaller than declared", "picture", "4 0 R", "<< /Foo 1 >>", pdfStream(picture(128), jpeg),
         "(DCTDecode: the data hold 64 x 64 pels, the dictionary 128 x 128)", ""},
        {"file cut inside the contents", "content stream", "[4 0 R 6 0 R]", pdfStream("", words),
         pdfStream(picture(64), jpeg), "(the input ends ", "", 700},
        {"run cut", "content stream", "[4 0 R 6 0 R]",
         pdfStream("/Filter /RunLengthDecode ", runLength(words).substr(0, 129 * 3 + 50)), pdfStream(picture(64), jpeg),
         "(RunLengthDecode: the data end inside a run)", ""},
        {"runs without their end", "content stream", "[4 0 R 6 0 R]",
         pdfStream("/Filter /RunLengthDecode ", runLength(words)), pdfStream(picture(64), jpeg), "", ""},
        {"group cut", "content stream", "[4 0 R 6 0 R]",
         pdfStream("/Filter /ASCII85Decode ", ascii85(words).substr(0, 5 * 100 + 3)), pdfStream(picture(64), jpeg),
         "(ASCII85Decode: the data end inside a group, before ~>)", ""},
        {"groups without their end", "content stream", "[4 0 R 6 0 R]",
         pdfStream("/Filter /ASCII85Decode ", ascii85(words).substr(0, 5 * 100)), pdfStream(picture(64), jpeg), "", ""},
        {"codes without their end", "content stream", "[4 0 R 6 0 R]",
         pdfStream("/Filter /LZWDecode ", lzwWithoutEnd(words)), pdfStream(picture(64), jpeg),
         "(LZWDecode: the data end before their end-of-data code)", ""},
        {"stored block cut", "content stream", "[4 0 R 6 0 R]",
         pdfStream("/Filter /FlateDecode ", stored.substr(0, stored.size() / 2)), pdfStream(picture(64), jpeg),
         "(FlateDecode: Unexpected end of file in flate stream)", ""},
        {"missing contents", "content stream", "12 0 R", "<< /Foo 1 >>", pdfStream(picture(64), jpeg),
         "(object 12 0 is missing)", "Kept words."},
        {"missing member of contents", "content stream", "[4 0 R 12 0 R]", "<< /Foo 1 >>", pdfStream(picture(64), jpeg),
         "(object 12 0 is missing)", ""},
        {"contents not a stream", "content stream", "6 0 R", "<< /Foo 1 >>", pdfStream(picture(64), jpeg),
         "(object 6 0 is not a stream)", "Kept words."},
        {"member of contents not a stream", "content stream", "[6 0 R 4 0 R]", "<< /Foo 1 >>",
         pdfStream(picture(64), jpeg), "(object 6 0 is not a stream)", ""},
        {"inline picture of an unknown filter", "picture", "[4 0 R 6 0 R]",
         pdfStream("", "q 40 0 0 40 72 300 cm BI /W 4 /H 4 /BPC 8 /CS /G /F /Junk ID " + std::string(16, '\x80') +
                           " EI Q"),
         pdfStream(picture(64), jpeg), "(unknown filter Junk)", ""},
        {"flipped JPEG soft mask", "picture", "4 0 R",
         pdfStream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                   "/Filter /DCTDecode ",
                   flipped),
         pdfStream(picture(64) + "/SMask 6 0 R ", jpeg), "(DCTDecode: Corrupt JPEG data", ""},
        {"flipped inline JPEG", "picture", "[4 0 R 6 0 R]",
         pdfStream("", "q 64 0 0 64 72 300 cm BI /W 64 /H 64 /BPC 8 /CS /G /F /DCT ID " + flipped + " EI Q"),
         pdfStream(picture(64), jpeg), "(DCTDecode: Corrupt JPEG data", ""},
        // Pictures the page's rendering decodes on its own: the four cells
        // of a pattern, and a Type 3 glyph's picture (an inline one too),
        // which the page's reading decodes only as a glyph (the form X1
        // draws them).
        {"flipped JPEG in a pattern", "picture", "4 0 R",
         pdfStream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.5 0.5] /XStep 0.5 /YStep 0.5 "
                   "/Resources << /XObject << /I 8 0 R >> >> ",
                   "/I Do"),
         pdfStream(form("/Pattern << /P1 6 0 R >>"), "/Pattern cs /P1 scn 0 0 1 1 re f"),
         "(DCTDecode: Corrupt JPEG data", "", 0, pdfStream(picture(64), flipped)},
        {"flipped JPEG in a Type 3 glyph", "picture", "4 0 R", pdfStream("", "1000 0 d0 1000 0 0 1000 0 0 cm /I Do"),
         pdfStream(form(type3), "BT /T3 1 Tf (a) Tj ET"), "(DCTDecode: Corrupt JPEG data", "", 0,
         pdfStream(picture(64), flipped)},
        {"cut JPEG in a Type 3 glyph", "picture", "4 0 R", pdfStream("", "1000 0 d0 1000 0 0 1000 0 0 cm /I Do"),
         pdfStream(form(type3), "BT /T3 1 Tf (a) Tj ET"), "(DCTDecode: Premature end of JPEG file)", "", 0,
         pdfStream(picture(64), jpeg.substr(0, scan + (jpeg.size() - scan) / 2))},
        {"flipped inline JPEG in a Type 3 glyph", "picture", "4 0 R",
         pdfStream("", "1000 0 d0 1000 0 0 1000 0 0 cm BI /W 64 /H 64 /BPC 8 /CS /G /F /DCT ID " + flipped + " EI"),
         pdfStream(form(type3), "BT /T3 1 Tf (a) Tj ET"), "(DCTDecode: Corrupt JPEG data", "", 0,
         pdfStream(picture(64), jpeg)},
    };
    vmrScratchFolder scratch("vmrUndecodable");
    mkdir(scratch.file("out").c_str(), 0755);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> objects{
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + c.contents +
                " /Resources << /Font << /F1 5 0 R >> /XObject << /X1 7 0 R >> >> >>",
            pdfStream("", kept), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", c.object6, c.object7};
        if (!c.object8.empty())
            objects.push_back(c.object8);
        writeFile(scratch.file("broken.pdf"), c.cut != 0 ? pdfEndingInObject6(objects, c.cut) : vmrPdfFile(objects));
        const std::string warning =
            std::string("W039: A ") + c.kind + " of page 1 of ./broken.pdf cannot be decoded " + c.reason;
        const bool content = std::string(c.kind) == "content stream";
        const std::string keptWords = c.lost[0] == '\0' ? "Kept words." : "";
        for (const char* output : {"-ASCII -so", "-PDF -op:out", "-PNG -op:out", "-AFP -op:out"}) {
            SCOPED_TRACE(output);
            // Text output does not read pictures, which it does not write.
            const bool text = std::string(output) == "-ASCII -so";
            Outcome outcome = run(scratch, std::string("-pdfin ") + output + " broken.pdf");
            EXPECT_EQ(0, outcome.status) << outcome.err;
            EXPECT_EQ(outcome.err.find("W039"), outcome.err.rfind("W039")) << "once a page and kind";
            // Data whole but for their end mark decode whole, and the
            // engine's filter and pdftoppm say nothing of them either.
            if (c.reason[0] == '\0') {
                EXPECT_THAT(outcome.err, Not(HasSubstr("W039")));
                continue;
            }
            // No decoder prints anything of its own: JPEG damage is told
            // by the numbered warning alone.
            for (size_t line = 0; line < outcome.err.size();) {
                const size_t end = std::min(outcome.err.find('\n', line), outcome.err.size());
                const std::string said = outcome.err.substr(line, end - line);
                if (said.find("JPEG") != std::string::npos || said.find("Premature end") != std::string::npos)
                    EXPECT_EQ(0u, said.find("W039: ")) << said;
                line = end + 1;
            }
            if (text && !content)
                continue;
            EXPECT_THAT(outcome.err, HasSubstr(warning));
            if (text && !keptWords.empty())
                EXPECT_THAT(outcome.out, HasSubstr(keptWords));
        }
        if (!keptWords.empty())
            EXPECT_THAT(vmrPdftotext(scratch.file("out/broken.pdf")), HasSubstr(keptWords));
        unlink(scratch.file("out/broken.pdf").c_str());
    }
}
