#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_CID_H

#include "vmrTestSupport.h"
#include "zpdfFontData.h"
#include "zpdfPrivate.h"
#include "zpdfTestSupport.h"

namespace {

const char letter[] = "0 0 612 792";
const std::string fontData = std::string(VMR_TEST_DATA_DIR) + "/fonts/";

// A document in memory with one open page, reports caught.
_zpdf_doc* openWithPage()
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdfCaught().clear();
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    return doc;
}

std::string contentOf(_zpdf_doc* doc)
{
    const _zpdf_memoryStream* s = doc->currentContentStream;
    return s != nullptr ? std::string(reinterpret_cast<char*>(s->buffer), s->length) : std::string();
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Widths by code and the header values of an AFM file.
struct Afm {
    std::map<int, int> widths;
    int capHeight = 0, xHeight = 0, ascender = 0, descender = 0;
};

Afm readAfm(const std::string& path)
{
    Afm afm;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "C") {
            int code, width;
            std::string semi, wx;
            words >> code >> semi >> wx >> width;
            if (code >= 0)
                afm.widths[code] = width;
        } else if (key == "CapHeight") {
            words >> afm.capHeight;
        } else if (key == "XHeight") {
            words >> afm.xHeight;
        } else if (key == "Ascender") {
            words >> afm.ascender;
        } else if (key == "Descender") {
            words >> afm.descender;
        }
    }
    return afm;
}

void put16(std::vector<unsigned char>& b, size_t at, int v)
{
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A Type 1 PFM file for codes 32 to 255, written from an AFM file.
std::vector<unsigned char> pfmFromAfm(const Afm& afm, const std::string& name, int slant,
                                      uint32_t dfSize = 0, int sizeFields = 30,
                                      uint32_t driverInfo = 0)
{
    const size_t header = 147, etm = header, extent = etm + 52, face = extent + 2 * 224;
    std::vector<unsigned char> b(face + name.size() + 1, 0);
    put16(b, 0, 0x100);
    put32(b, 2, dfSize);
    put16(b, 74, afm.ascender);
    b[90] = 1; // variable pitch
    put16(b, 91, 500);
    put16(b, 93, 1000);
    b[95] = 32;
    b[96] = 255;
    put16(b, 117, sizeFields);
    put32(b, 119, static_cast<uint32_t>(etm));
    put32(b, 123, static_cast<uint32_t>(extent));
    put32(b, 139, driverInfo != 0 ? driverInfo : static_cast<uint32_t>(face));
    put16(b, etm + 14, afm.capHeight);
    put16(b, etm + 16, afm.xHeight);
    put16(b, etm + 20, -afm.descender);
    put16(b, etm + 22, slant);
    for (int c = 32; c <= 255; ++c) {
        auto w = afm.widths.find(c);
        put16(b, extent + 2 * (c - 32), w != afm.widths.end() ? w->second : 500);
    }
    std::memcpy(&b[face], name.c_str(), name.size());
    return b;
}

class zpdfFontFiles : public vmrTempDirTest {
protected:
    // Writes the document's PDF and returns what the tool prints about it.
    std::string tool(_zpdf_doc* doc, const std::string& command, const std::string& name = "out.pdf")
    {
        const std::string pdf = zpdfMemoryPDF(doc);
        vmrWriteFile(path(name), std::vector<unsigned char>(pdf.begin(), pdf.end()));
        int status = -1;
        std::string out = zpdfRun("qpdf --check " + path(name), &status);
        EXPECT_EQ(0, status) << out;
        return zpdfRun(command + " " + path(name));
    }
};

TEST_F(zpdfFontFiles, PredefinedFontsAreRegisteredOncePerNameAndEncoding)
{
    _zpdf_doc* doc = openWithPage();
    EXPECT_EQ(0, zpdf_setFont(doc, "Helvetica", "WinAnsiEncoding", 0, 0, 0, 10, nullptr, nullptr));
    EXPECT_EQ(0, zpdf_setFont(doc, "Helvetica", "WinAnsiEncoding", 0, 0, 0, 10, nullptr, nullptr));
    EXPECT_EQ(2u, count(contentOf(doc), "/F1 10.000 Tf\n"));
    EXPECT_EQ(0, zpdf_setFont(doc, "Helvetica", "MacRomanEncoding", 0, 0, 0, 12, nullptr, nullptr));
    EXPECT_NE(std::string::npos, contentOf(doc).find("/F2 12.000 Tf\n"));
    EXPECT_EQ(0, zpdf_setFont(doc, "NoSuchFont", "WinAnsiEncoding", 0, 0, 0, 10, nullptr, nullptr));
    EXPECT_NE(zpdfCaught().end(), std::find(zpdfCaught().begin(), zpdfCaught().end(),
                                            "1 zorPDFLib: Font not found: NoSuchFont >> substituting Times-Roman."));
    EXPECT_STREQ("Times-Roman", zpdf_getCurrentFontName(doc));
    EXPECT_EQ(3, doc->fontCount);
    zpdf_beginText(doc, 0);
    zpdf_rawText(doc, "Hello", 5, 72, 700, 0);
    zpdf_endText(doc);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    EXPECT_NE(std::string::npos, pdf.find("/Font <<\n/F1 6 0 R\n/F2 7 0 R\n/F3 8 0 R\n>>\n"));
    EXPECT_NE(std::string::npos,
              pdf.find("<<\n/Type /Font\n/Subtype /Type1\n/Name /F1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>\n"));
    const std::string fonts = tool(doc, "pdffonts");
    EXPECT_NE(std::string::npos, fonts.find("Helvetica                            Type 1            WinAnsi          no  no  no")) << fonts;
    EXPECT_EQ("Hello", zpdfRun("pdftotext -q " + path("out.pdf") + " - | head -1 | tr -d '\\n'"));
    zpdf_close(doc);
}

TEST(zpdfFont, WidthsAnswerForLayout)
{
    _zpdf_doc* doc = openWithPage();
    EXPECT_FLOAT_EQ(-1, zpdf_stringWidth(doc, "A B", 3)); // no font yet
    zpdf_setFont(doc, "Helvetica", "WinAnsiEncoding", 0, 0, 0, 10, nullptr, nullptr);
    EXPECT_NEAR(16.12, zpdf_stringWidth(doc, "A B", 3), 1e-4);
    zpdf_setCharacterSpacing(doc, 1);
    EXPECT_NEAR(18.12, zpdf_stringWidth(doc, "A B", 3), 1e-4);
    zpdf_setCharacterSpacing(doc, 0);
    zpdf_setHorizontalScaling(doc, 50);
    EXPECT_NEAR(8.06, zpdf_stringWidth(doc, "A B", 3), 1e-4);
    zpdf_setHorizontalScaling(doc, 100);
    EXPECT_NEAR(7.18, zpdf_capHeight(doc), 1e-4);
    EXPECT_NEAR(-2.07, zpdf_descent(doc), 1e-4);
    EXPECT_NEAR(16.12, zpdf_stringWidth(doc, std::string("A B\0C", 5).c_str(), 3), 1e-4);
    // Bytes past a zero byte count too: exactly the length given.
    EXPECT_GT(zpdf_stringWidth(doc, std::string("A\0B", 3).data(), 3), zpdf_stringWidth(doc, "AB", 2) - 0.01f);
    std::string big(70000, 'W'); // 944 each in Helvetica
    EXPECT_NEAR(70000 * 0.944, zpdf_stringEMWidth(doc, "Helvetica", big.data(), 70000), 1);
    EXPECT_FLOAT_EQ(0, zpdf_stringEMWidth(doc, "NoSuchFont", "A", 1));

    zpdf_setFont(doc, "Palatino-Roman", "MacRomanEncoding", 0, 0, 0, 10, nullptr, nullptr);
    zpdf_setFont(doc, "HeiseiMin-W3,Bold", nullptr, 0, 0, 0, 10, nullptr, nullptr);
    EXPECT_NEAR(5 + 10, zpdf_stringWidth(doc, "A\x81\x40", 3), 1e-4); // half, then a whole
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    EXPECT_EQ(0u, pdf.find("%PDF-1.2\n"));
    // Palatino: 224 widths, a line break before the 16th, 32nd... value, and
    // MacRoman code 128 (Adieresis) takes the width entry 196.
    const size_t widths = pdf.find("/Name /F2\n");
    ASSERT_NE(std::string::npos, widths);
    const size_t open = pdf.find("/Widths [\n", widths) + 10;
    const std::string list = pdf.substr(open, pdf.find("]", open) - open);
    std::istringstream values(list);
    std::vector<int> numbers;
    for (int v; values >> v;)
        numbers.push_back(v);
    ASSERT_EQ(224u, numbers.size());
    EXPECT_EQ(charWidth[30][196], numbers[128 - 32]);
    EXPECT_EQ(14u, count(list, "\n"));
    EXPECT_EQ(0u, list.find("250 278 371 500 500 840 778 208 333 333 389 606 250 333 250 \n"));
    EXPECT_NE(std::string::npos, pdf.find("/Subtype /Type0\n/Name /F3\n/BaseFont /HeiseiMin-W3,Bold\n"));
    EXPECT_NE(std::string::npos, pdf.find("/DescendantFonts [ "));
    EXPECT_NE(std::string::npos, pdf.find("/Subtype /CIDFontType2\n/BaseFont /HeiseiMin-W3,Bold\n"));
    EXPECT_NE(std::string::npos, pdf.find("/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>"));
    zpdf_close(doc);
}

TEST(zpdfFont, FullTableAndTypeThreeConflicts)
{
    _zpdf_limits limits = {0, 2, 0, 0, 0};
    _zpdf_doc* doc = zpdf_open(0, &limits);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdfReportCatcher catcher;
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    EXPECT_EQ(0, zpdf_setFont(doc, "Helvetica", nullptr, 0, 0, 0, 10, nullptr, nullptr));
    EXPECT_EQ(0, zpdf_setFont(doc, "Courier", nullptr, 0, 0, 0, 10, nullptr, nullptr));
    EXPECT_EQ(1, zpdf_setFont(doc, "Symbol", nullptr, 0, 0, 0, 10, nullptr, nullptr));
    EXPECT_EQ("1 zorPDFLib: Too many fonts in this PDF: 2. Increase limit by zpdf_open()", zpdfCaught().back());
    EXPECT_EQ(1, doc->currentFont);

    _zpdf_font_desc desc = {};
    desc.bbox[2] = desc.bbox[3] = 1000;
    const uint16_t widths[1] = {500};
    _zpdf_char_entry proc = {const_cast<char*>("a"), reinterpret_cast<unsigned char*>(const_cast<char*>("0 0 m")), 5};
    EXPECT_EQ(-1, zpdf_setFontUsingType3Stream(doc, 3, "Courier", "set", "X", 97, 10, 97, widths, &desc,
                                               &proc, nullptr, 0, nullptr, 1));
    EXPECT_EQ("4 Font name conflict: Can not create font Courier as Type3 Font. Font Courier already exists as Type1 font",
              catcher.reports().back());
    EXPECT_EQ(-1, zpdf_setFontUsingType3Stream(doc, 1, "T3", "set", nullptr, 97, 10, 97, widths, &desc, &proc,
                                               nullptr, 0, nullptr, 1));
    zpdf_close(doc);
}

TEST_F(zpdfFontFiles, Type1FontEmbeddedFromItsProgramAndMetrics)
{
    const Afm afm = readAfm(fontData + "qhvr.afm");
    const std::vector<unsigned char> pfm = pfmFromAfm(afm, "TeXGyreHeros-Regular", -120);
    vmrWriteFile(path("qhvr.pfm"), pfm);
    _zpdf_doc* doc = openWithPage();
    EXPECT_EQ(0, zpdf_setFont(doc, "TeXGyreHeros-Regular", "WinAnsiEncoding", 1, 0, 0, 12,
                              path("qhvr.pfm").c_str(), (fontData + "qhvr.pfb").c_str()));
    const char text[] = "Caf\xE9 \x80 5";
    zpdf_beginText(doc, 0);
    zpdf_rawTextAligned(doc, 0, text, static_cast<int64_t>(std::strlen(text)), 72, 700, 0);
    zpdf_endText(doc);
    // Selected again: the files are not read a second time.
    EXPECT_EQ(0, zpdf_setFont(doc, "TeXGyreHeros-Regular", "WinAnsiEncoding", 1, 0, 0, 12, "/nonexistent.pfm",
                              "/nonexistent.pfb"));
    EXPECT_EQ(1, doc->externalFontCount);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    EXPECT_NE(std::string::npos, pdf.find("/ItalicAngle -12.0000\n"));
    // The three lengths are those of the PFB segments.
    const std::string pfb = vmrReadFile(fontData + "qhvr.pfb");
    auto segment = [&](size_t at) {
        return static_cast<long>(static_cast<unsigned char>(pfb[at + 2]) | static_cast<unsigned char>(pfb[at + 3]) << 8 |
                                 static_cast<unsigned char>(pfb[at + 4]) << 16);
    };
    const long l1 = segment(0), l2 = segment(6 + l1), l3 = segment(12 + l1 + l2);
    EXPECT_NE(std::string::npos, pdf.find("/Length1 " + std::to_string(l1) + "\n/Length2 " + std::to_string(l2) +
                                          "\n/Length3 " + std::to_string(l3) + "\n"));
    const std::string fonts = tool(doc, "pdffonts");
    EXPECT_NE(std::string::npos, fonts.find("TeXGyreHeros-Regular")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("Type 1            WinAnsi          yes no  no")) << fonts;
    EXPECT_EQ("Caf\xC3\xA9 \xE2\x82\xAC 5", zpdfRun("pdftotext -q " + path("out.pdf") + " - | head -1 | tr -d '\\n'"));
    zpdf_close(doc);
}

TEST(zpdfFont, Type1ReadersRefuseBadFiles)
{
    zpdfReportCatcher catcher;
    _zpdf_ext_font record = {};
    // A first section length bytes 10 00 00 00 give 16.
    std::vector<unsigned char> pfb = {0x80, 1, 0x10, 0, 0, 0};
    pfb.insert(pfb.end(), 16, 'a');
    const std::vector<unsigned char> binary = {0x80, 2, 2, 0, 0, 0, 0xFF, 0xFE};
    const std::vector<unsigned char> trailer = {0x80, 1, 1, 0, 0, 0, '\r'};
    std::vector<unsigned char> whole = pfb;
    whole.insert(whole.end(), binary.begin(), binary.end());
    whole.insert(whole.end(), trailer.begin(), trailer.end());
    EXPECT_EQ(0, _zpdf_readPFBFromBuffer(nullptr, whole.data(), static_cast<int64_t>(whole.size()), &record, "ok"));
    EXPECT_EQ(16, record.length1);
    EXPECT_EQ(2, record.length2);
    EXPECT_EQ(1, record.length3);
    EXPECT_EQ('\n', record.program->buffer[18]); // carriage returns of text sections
    zpdf_closeMemoryStream(record.program);
    record.program = nullptr;

    const struct {
        size_t keep;
        int result;
        const char* report;
    } cases[] = {
        {10, 4, "1 zorPDFLib: ReadPFB - ASCII section-1 read error: short"},
        {pfb.size() + 7, 5, "1 zorPDFLib: ReadPFB - BINARY section-2 read error: short"},
        {whole.size() - 1, 6, "1 zorPDFLib: ReadPFB - ASCII section-3 read error: short"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, _zpdf_readPFBFromBuffer(nullptr, whole.data(), static_cast<int64_t>(c.keep), &record, "short"));
        EXPECT_EQ(c.report, catcher.reports().back());
    }
    std::vector<unsigned char> huge = whole;
    huge[5] = 0x7F; // a length of 2 GiB in a file of a few bytes
    EXPECT_EQ(4, _zpdf_readPFBFromBuffer(nullptr, huge.data(), static_cast<int64_t>(huge.size()), &record, "huge"));
    EXPECT_EQ(1, _zpdf_readPFBFromBuffer(nullptr, nullptr, 0, &record, "none"));
    EXPECT_EQ("1 zorPDFLib: ReadPFB - Input buffer is null for none", catcher.reports().back());
}

TEST_F(zpdfFontFiles, MetricsFilesAndTheFontMap)
{
    zpdfReportCatcher catcher;
    const Afm afm = readAfm(fontData + "qhvr.afm");
    vmrWriteFile(path("bad.pfm"), pfmFromAfm(afm, "X", 0, 5000, 28, 199));
    _zpdf_font font = {};
    _zpdf_font_desc desc = {};
    EXPECT_EQ(2, _zpdf_readPFM(path("bad.pfm").c_str(), &font, &desc, 0, 0));
    EXPECT_EQ("1 zorPDFLib: ReadPFM - Not a valid Type1 PFM file:  " + path("bad.pfm"), catcher.reports().back());
    EXPECT_EQ(1, _zpdf_readPFM(path("missing.pfm").c_str(), &font, &desc, 0, 0));
    std::vector<unsigned char> reversed = pfmFromAfm(afm, "X", 0);
    reversed[95] = 200;
    reversed[96] = 100; // last below first
    vmrWriteFile(path("reversed.pfm"), reversed);
    EXPECT_EQ(2, _zpdf_readPFM(path("reversed.pfm").c_str(), &font, &desc, 0, 0));
    std::vector<unsigned char> longName = pfmFromAfm(afm, std::string(100, 'N'), 0);
    vmrWriteFile(path("long.pfm"), longName);
    EXPECT_EQ(0, _zpdf_readPFM(path("long.pfm").c_str(), &font, &desc, 0, 0));
    EXPECT_EQ(64u, std::strlen(font.baseFontName));
    EXPECT_EQ(224, font.lastChar - font.firstChar + 1);
    std::free(font.baseFontName);
    std::free(font.ownWidths);
    std::free(desc.fontName);

    vmrWriteFile(path("good.pfm"), pfmFromAfm(afm, "Mapped", 0));
    const std::string map = "# fonts\n%x\nab\n$Font_Directories (" + std::string(dir) + ") (" + fontData +
                            ")\n$Abs_Path_Prefix (/nope)\nMapped (good.pfm) (qhvr.pfb)\n";
    vmrWriteFile(path("fontmap.lst"), std::vector<unsigned char>(map.begin(), map.end()));
    _zpdf_doc* doc = openWithPage();
    zpdf_setFontMapFile(doc, path("fontmap.lst").c_str());
    EXPECT_EQ(0, zpdf_setFont(doc, "Mapped", nullptr, 1, 0, 0, 10, nullptr, nullptr));
    EXPECT_STREQ("Mapped", zpdf_getCurrentFontName(doc));
    EXPECT_EQ(2, doc->fonts[0].kind);
    zpdf_close(doc);

    // A font with metrics only, selected again in another encoding after its
    // metrics file is gone: the first reading serves, no record is taken.
    doc = openWithPage();
    EXPECT_EQ(0, zpdf_setFont(doc, "Plain", "WinAnsiEncoding", 0, 0, 32, 10, path("good.pfm").c_str(), nullptr));
    ASSERT_EQ(0, unlink(path("good.pfm").c_str()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, zpdf_setFont(doc, "Plain", i % 2 ? "WinAnsiEncoding" : "MacRomanEncoding", 0, 0, 32, 10,
                                  path("good.pfm").c_str(), nullptr));
    EXPECT_EQ(2, doc->fontCount);
    EXPECT_EQ(0, doc->externalFontCount);
    EXPECT_EQ(4, doc->fonts[1].kind);
    EXPECT_STREQ("Mapped", doc->fonts[1].baseFontName);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    zpdf_close(doc);

    const std::string broken = "$Font_Directories (only)\n";
    vmrWriteFile(path("broken.lst"), std::vector<unsigned char>(broken.begin(), broken.end()));
    doc = openWithPage();
    zpdf_setFontMapFile(doc, path("broken.lst").c_str());
    EXPECT_EQ(0, zpdf_setFont(doc, "Mapped", nullptr, 1, 0, 0, 10, nullptr, nullptr));
    EXPECT_NE(zpdfCaught().end(), std::find(zpdfCaught().begin(), zpdfCaught().end(),
                                            "1 zorPDFLib: _zpdf_loadExternalFont() Syntax error in fontmap file: " +
                                                path("broken.lst")));
    EXPECT_STREQ("Times-Roman", zpdf_getCurrentFontName(doc));
    zpdf_close(doc);
}

TEST_F(zpdfFontFiles, TrueTypeInMemoryAndTypeThreeGlyphs)
{
    const std::string ttf = vmrReadFile(fontData + "DejaVuSans-subset.ttf");
    ASSERT_FALSE(ttf.empty());
    std::vector<uint16_t> widths(95, 600);
    std::vector<int32_t> unicodes(95);
    for (int c = 32; c <= 126; ++c)
        unicodes[c - 32] = c;
    _zpdf_font_desc desc = {};
    desc.ascent = 760;
    desc.capHeight = 729;
    desc.descent = -240;
    desc.flags = 32;
    desc.bbox[0] = -1021; desc.bbox[1] = -463; desc.bbox[2] = 1793; desc.bbox[3] = 1232;
    desc.fontName = const_cast<char*>("DejaVuSans");
    desc.stemV = 80;
    _zpdf_doc* doc = openWithPage();
    EXPECT_EQ(0, zpdf_setFontUsingStream(doc, 1, "DejaVu", "DejaVuSans", "WinAnsiEncoding", 32, 12, 126,
                                         widths.data(), &desc, "DejaVuSans.ttf",
                                         reinterpret_cast<const unsigned char*>(ttf.data()),
                                         static_cast<int64_t>(ttf.size()), nullptr, nullptr, 0, unicodes.data(), 95));
    zpdf_beginText(doc, 0);
    zpdf_rawText(doc, "TrueType", 8, 72, 700, 0);

    // A Type 3 font of three glyphs: filled squares of three sizes.
    _zpdf_font_desc box = {};
    box.bbox[2] = box.bbox[3] = 1000;
    _zpdf_char_entry procs[3] = {
        {const_cast<char*>("g1"), reinterpret_cast<unsigned char*>(const_cast<char*>("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f")), 42},
        {const_cast<char*>("g2"), reinterpret_cast<unsigned char*>(const_cast<char*>("1000 0 0 0 1000 1000 d1 0 0 600 600 re f")), 40},
        {const_cast<char*>("g3"), reinterpret_cast<unsigned char*>(const_cast<char*>("1000 0 0 0 1000 1000 d1 0 0 300 300 re f")), 40},
    };
    const uint16_t boxWidths[3] = {1000, 1000, 1000};
    const int32_t boxUnicodes[3] = {'X', 'Y', 0x1F600};
    const char differences[] = "65 /g1 /g2 /g3";
    EXPECT_EQ(0, zpdf_setFontUsingType3Stream(doc, 3, "Boxes", "boxes", nullptr, 65, 24, 67, boxWidths, &box, procs,
                                              differences, 14, boxUnicodes, 3));
    zpdf_rawText(doc, "ABC", 3, 72, 600, 0);
    zpdf_endText(doc);
    EXPECT_NE(std::string::npos, contentOf(doc).find("<414243> Tj\n"));
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    EXPECT_NE(std::string::npos, pdf.find("1 begincodespacerange <00> <FF> endcodespacerange\n"));
    EXPECT_NE(std::string::npos, pdf.find("<43> <43> <D83DDE00> \n")); // beyond the basic plane
    EXPECT_NE(std::string::npos, pdf.find("95 beginbfrange\n")); // no block of more than 100
    const std::string fonts = tool(doc, "pdffonts");
    EXPECT_NE(std::string::npos, fonts.find("TrueType          WinAnsi          yes yes yes")) << fonts;
    EXPECT_NE(std::string::npos, fonts.find("Type 3")) << fonts;
    EXPECT_EQ("TrueType", zpdfRun("pdftotext -q " + path("out.pdf") + " - | head -1 | tr -d '\\n'"));
    EXPECT_NE(std::string::npos, zpdfRun("pdftotext -q " + path("out.pdf") + " -").find("XY"));
    int status = -1;
    zpdfRun("pdftoppm -r 20 -png " + path("out.pdf") + " " + path("page"), &status);
    EXPECT_EQ(0, status);
    EXPECT_LT(0u, vmrReadFile(path("page-1.png")).size());
    zpdf_close(doc);
}

// A Type 3 font taken over with its own matrix, widths in its glyph space
// and resources: a form that draws a picture, reached through "@i@"
// references that become the objects' numbers after the procedures. The
// letters read on a later use fill the ToUnicode map; readers find the
// file sound, read both letters and draw the picture and the bar. In an
// encrypted document the strings of the resources and the objects (the
// picture's palette, a name in its properties) are encrypted with their
// objects' keys, as its streams are: decrypted, they read as given.
TEST_F(zpdfFontFiles, TypeThreeFontWithItsOwnMatrixWidthsAndResources)
{
    std::string picture(16, '\0'); // 4x4 of the palette's four dark greys
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i % 4);
    const std::string form = "q 100 0 0 100 0 0 cm /Im Do Q";
    _zpdf_type3_object objects[2] = {
        {const_cast<char*>("<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace [/Indexed /DeviceGray "
                           "3 <00102030>] /BitsPerComponent 8 >>"),
         reinterpret_cast<unsigned char*>(const_cast<char*>(picture.data())), 16},
        {const_cast<char*>("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Im @0@ "
                           ">> >> >>"),
         reinterpret_cast<unsigned char*>(const_cast<char*>(form.data())), static_cast<int64_t>(form.size())},
    };
    // A string in the resources themselves too (the font's object).
    _zpdf_type3_own own = {
        const_cast<char*>("0.01 0 0 0.01 0 0"), const_cast<char*>("0 0 100 100"), const_cast<char*>("100 60"),
        const_cast<char*>("<< /XObject << /Fm @1@ >> /Properties << /P << /Name <48656C6C6F> >> >> >>"), objects, 2};
    const std::string picturing = "100 0 d0 /Fm Do", bar = "60 0 d0 0 0 50 100 re f";
    _zpdf_char_entry procs[2] = {
        {const_cast<char*>("pic"), reinterpret_cast<unsigned char*>(const_cast<char*>(picturing.data())),
         static_cast<int64_t>(picturing.size())},
        {const_cast<char*>("bar"), reinterpret_cast<unsigned char*>(const_cast<char*>(bar.data())),
         static_cast<int64_t>(bar.size())},
    };
    const uint16_t measured[2] = {1000, 600};
    _zpdf_font_desc desc = {};
    desc.bbox[2] = desc.bbox[3] = 1000;
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "in the clear");
        _zpdf_doc* doc = openWithPage();
        if (encrypted)
            EXPECT_EQ(0, zpdf_setEncryptOptions(doc, "owner", "", 4, 128));
        zpdf_beginText(doc, 0);
        const int32_t first[2] = {'A', -1}, later[2] = {-1, 'B'};
        EXPECT_EQ(0, zpdf_setOwnType3Font(doc, "Own", 36, 65, 66, measured, &desc, procs, 2, "65 /pic /bar", 12,
                                          first, &own));
        EXPECT_FLOAT_EQ(36 * 1.6f, zpdf_stringWidth(doc, "AB", 2));
        zpdf_rawText(doc, "AB", 2, 72, 600, 0);
        EXPECT_EQ(0, zpdf_setOwnType3Font(doc, "Own", 36, 65, 66, measured, &desc, procs, 2, "65 /pic /bar", 12,
                                          later, &own));
        zpdf_rawText(doc, "AB", 2, 72, 500, 0);
        zpdf_endText(doc);
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        const std::string pdf = zpdfMemoryPDF(doc);
        EXPECT_NE(std::string::npos, pdf.find("/FontMatrix [0.01 0 0 0.01 0 0]")) << pdf;
        EXPECT_NE(std::string::npos, pdf.find("/Widths [100 60]")) << pdf;
        EXPECT_EQ(std::string::npos, pdf.find("@0@"));
        EXPECT_EQ(std::string::npos, pdf.find("@1@"));
        // The strings in the clear only where the document is.
        EXPECT_EQ(!encrypted, pdf.find("<48656C6C6F>") != std::string::npos);
        EXPECT_EQ(!encrypted, pdf.find("<00102030>") != std::string::npos);
        const std::string fonts = tool(doc, "pdffonts");
        EXPECT_NE(std::string::npos, fonts.find("Type 3")) << fonts;
        EXPECT_EQ("ABAB", zpdfRun("pdftotext -q " + path("out.pdf") + " - | tr -d ' \n\f'"));
        // What a reader decrypts.
        const std::string clear =
            zpdfRun("qpdf --decrypt --qdf --object-streams=disable " + path("out.pdf") + " - | tr -d '\n '");
        EXPECT_NE(std::string::npos, clear.find("/Name(Hello)")) << clear;
        EXPECT_NE(std::string::npos, clear.find("3<00102030>]")) << clear;
        // The picture fills the first glyph's square, the bar most of the second.
        int status = -1;
        zpdfRun("pdftoppm -r 72 -gray -x 72 -y 156 -W 62 -H 40 -singlefile " + path("out.pdf") + " " + path("page"),
                &status);
        EXPECT_EQ(0, status);
        const std::string gray = vmrReadFile(path("page.pgm"));
        const size_t dark = gray.size() < 62 * 40 ? 0 :
            static_cast<size_t>(std::count_if(gray.end() - 62 * 40, gray.end(),
                                              [](char c) { return static_cast<unsigned char>(c) < 128; }));
        EXPECT_GT(dark, 36u * 36 + 18u * 30) << dark;
        zpdf_close(doc);
    }
}

// A TrueType program of two tables: "name" with one copyright record and
// "OS/2" with its embedding bits and vendor.
std::vector<unsigned char> twoTables(int fsType)
{
    std::vector<unsigned char> b(12 + 32, 0);
    auto be16 = [&](size_t at, int v) { b[at] = static_cast<unsigned char>(v >> 8); b[at + 1] = static_cast<unsigned char>(v); };
    auto be32 = [&](size_t at, uint32_t v) { be16(at, static_cast<int>(v >> 16)); be16(at + 2, static_cast<int>(v & 0xFFFF)); };
    be16(4, 2);
    const std::string copyright = "(c) Maker";
    const size_t name = b.size(), nameSize = 6 + 12 + copyright.size();
    const size_t os2 = name + nameSize, os2Size = 62;
    b.resize(os2 + os2Size, 0);
    std::memcpy(&b[12], "name", 4);
    be32(12 + 8, static_cast<uint32_t>(name));
    be32(12 + 12, static_cast<uint32_t>(nameSize));
    std::memcpy(&b[28], "OS/2", 4);
    be32(28 + 8, static_cast<uint32_t>(os2));
    be32(28 + 12, static_cast<uint32_t>(os2Size));
    be16(name + 2, 1);
    be16(name + 4, 18);
    be16(name + 6, 1); // Macintosh, Roman, English, copyright
    be16(name + 6 + 8, static_cast<int>(copyright.size()));
    std::memcpy(&b[name + 18], copyright.data(), copyright.size());
    be16(os2 + 8, fsType);
    std::memcpy(&b[os2 + 58], "ZORV", 4);
    return b;
}

TEST(zpdfFont, TrueTypeTablesAreReadWithinTheirBounds)
{
    const struct {
        int fsType;
        const char* rights;
    } cases[] = {{8, "Edit allowed"}, {4, "Preview & Print allowed"}, {2, "Modification/Copying restricted"},
                 {0, "All operations are allowed"}};
    for (const auto& c : cases) {
        const std::vector<unsigned char> b = twoTables(c.fsType);
        _zpdf_ext_font record = {};
        record.program = zpdf_openMemoryStream();
        zpdf_writeMemoryStream(record.program, b.data(), static_cast<int32_t>(b.size()));
        _zpdf_font_ttf_readMetadata(&record);
        EXPECT_STREQ("(c) Maker", record.copyright);
        EXPECT_STREQ("ZORV", record.vendor);
        EXPECT_STREQ(c.rights, record.rights);
        std::free(record.copyright);
        std::free(record.vendor);
        std::free(record.rights);
        zpdf_closeMemoryStream(record.program);
    }
    std::vector<unsigned char> b = twoTables(0);
    int64_t size = 0;
    EXPECT_EQ(-1, _zpdf_font_ttf_fetchTableOffset(b.data(), static_cast<int64_t>(b.size()), "nam", &size));
    EXPECT_EQ(-2, _zpdf_font_ttf_fetchTableOffset(b.data(), 8, "name", &size));
    EXPECT_EQ(-3, _zpdf_font_ttf_fetchTableOffset(b.data(), static_cast<int64_t>(b.size()), "glyf", &size));
    b[5] = 200; // more tables than the data holds
    EXPECT_EQ(-3, _zpdf_font_ttf_fetchTableOffset(b.data(), static_cast<int64_t>(b.size()), "glyf", &size));
    b = twoTables(0);
    b[12 + 15] = 0xFF; // "name" runs past the data
    EXPECT_EQ(-3, _zpdf_font_ttf_fetchTableOffset(b.data(), static_cast<int64_t>(b.size()), "name", &size));
    b = twoTables(0);
    b[44 + 6 + 9] = 200; // a copyright longer than its table
    _zpdf_ext_font record = {};
    record.program = zpdf_openMemoryStream();
    zpdf_writeMemoryStream(record.program, b.data(), static_cast<int32_t>(b.size()));
    _zpdf_font_ttf_readMetadata(&record);
    EXPECT_EQ(nullptr, record.copyright);
    std::free(record.vendor);
    std::free(record.rights);
    zpdf_closeMemoryStream(record.program);
}

TEST(zpdfFont, TypeOneNoticeInPDFA)
{
    const std::string clear = "%!PS\n/Notice (Copyright (c) 2020 Maker) readonly def\n";
    std::vector<unsigned char> pfb = {0x80, 1, static_cast<unsigned char>(clear.size()), 0, 0, 0};
    pfb.insert(pfb.end(), clear.begin(), clear.end());
    const std::vector<unsigned char> rest = {0x80, 2, 1, 0, 0, 0, 0xAA, 0x80, 1, 1, 0, 0, 0, '\n'};
    pfb.insert(pfb.end(), rest.begin(), rest.end());
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_generatePDFA(doc, 1, 1, 0, 0, 0, 0, 'B');
    zpdf_init(doc);
    zpdf_pageInit(doc, 1, 0, letter, letter);
    _zpdf_font_desc desc = {};
    const std::vector<uint16_t> widths(224, 500);
    EXPECT_EQ(0, zpdf_setFontUsingStream(doc, 0, "Mine", "Mine", nullptr, 32, 10, 255, widths.data(), &desc, "mine.pfb",
                                         pfb.data(), static_cast<int64_t>(pfb.size()), nullptr, nullptr, 0, nullptr, 0));
    ASSERT_EQ(1, doc->externalFontCount);
    EXPECT_STREQ("Copyright (c) 2020 Maker", doc->externalFonts[0]->copyright);
    EXPECT_EQ(4, doc->pdfMinorVersion);
    zpdf_close(doc);
}

TEST(zpdfFont, NamedEncodingDictionariesAreSharedObjects)
{
    zpdfReportCatcher catcher;
    _zpdf_doc* doc = openWithPage();
    const uint16_t widths[2] = {250, 600};
    for (const char* name : {"One", "Two"})
        EXPECT_EQ(0, zpdf_setFontUsingStream(doc, 0, name, "Helvetica", "WinAnsiEncoding", 32, 10, 33, widths, nullptr,
                                             nullptr, nullptr, 0, "Enc1", "32 /space", 9, nullptr, 0));
    EXPECT_EQ(5, doc->fonts[0].kind); // a predefined base name with its own widths
    EXPECT_EQ(doc->fonts[0].encodingDict, doc->fonts[1].encodingDict);
    EXPECT_NEAR(8.5, zpdf_stringWidth(doc, " !", 2), 1e-4);
    // A has no width: measured as the blank shown in its place, a warning.
    EXPECT_NEAR(5.0, zpdf_stringWidth(doc, " A", 2), 1e-4);
    EXPECT_EQ("2 zorPDFLib: Font Helvetica has no character 65 (0x41) (its characters are 32 to 33): its blank is "
              "shown in its place",
              zpdfCaught().back());
    EXPECT_EQ(1u, zpdfCaught().size()); // no error beside it
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    EXPECT_EQ(2u, count(pdf, "/Encoding 8 0 R\n"));
    EXPECT_NE(std::string::npos,
              pdf.find("8 0 obj\n<<\n/Type /Encoding\n/BaseEncoding /WinAnsiEncoding\n/Differences [ 32 /space ]\n>>\n"));
    zpdf_close(doc);
}

// Codes outside a font's own widths (a Type 3 font of letters, an embedded
// font of a few) end nothing: each is measured and shown as the font's
// blank where it has one, else as nothing of the descriptor's missing
// width, with one warning a code, and never an error.
TEST(zpdfFont, CodesWithoutWidthShowTheBlankOrNothing)
{
    _zpdf_font_desc desc = {};
    desc.bbox[2] = desc.bbox[3] = 1000;
    desc.missingWidth = 100;
    _zpdf_char_entry procs[2] = {
        {const_cast<char*>("a32"), reinterpret_cast<unsigned char*>(const_cast<char*>("250 0 0 0 0 0 d1")), 16},
        {const_cast<char*>("a97"), reinterpret_cast<unsigned char*>(const_cast<char*>("500 0 0 0 500 500 d1 0 0 500 500 re f")), 37},
    };
    const struct {
        const char* what;
        int first, last;
        const char* differences;
        const char* text;
        double width;      // at 10 points
        const char* shown; // the string in the content
        int warnings;
    } cases[] = {
        {"blank in the font", 32, 97, "32 /a32 97 /a97", "as", 5.0 + 2.5, "<6120> Tj", 1},
        {"no blank: nothing of the missing width", 97, 97, "97 /a97", "asz", 5.0 + 1.0 + 1.0, "<61737A> Tj", 2},
        {"below the first code", 97, 97, "97 /a97", "\x01" "a", 1.0 + 5.0, "<0161> Tj", 1},
        {"every code known", 32, 97, "32 /a32 97 /a97", "a a", 12.5, "<612061> Tj", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zpdfReportCatcher catcher;
        _zpdf_doc* doc = openWithPage();
        std::vector<uint16_t> widths(static_cast<size_t>(c.last - c.first + 1), 0);
        widths.front() = c.first == 32 ? 250 : 500;
        widths.back() = 500;
        const int count = c.first == 32 ? 2 : 1;
        ASSERT_EQ(0, zpdf_setFontUsingType3Stream(doc, 3, "Bits", "bits", nullptr, c.first, 10, c.last, widths.data(),
                                                  &desc, c.first == 32 ? procs : procs + 1, c.differences,
                                                  static_cast<int64_t>(std::strlen(c.differences)), nullptr, count));
        const int64_t length = static_cast<int64_t>(std::strlen(c.text));
        EXPECT_NEAR(c.width, zpdf_stringWidth(doc, c.text, length), 1e-4);
        zpdf_beginText(doc, 0);
        zpdf_rawTextAligned(doc, 2, c.text, length, 300, 700, 0); // measured and shown
        zpdf_endText(doc);
        EXPECT_NE(std::string::npos, contentOf(doc).find(c.shown)) << contentOf(doc);
        EXPECT_EQ(static_cast<size_t>(c.warnings), zpdfCaught().size());
        for (const std::string& r : zpdfCaught())
            EXPECT_EQ(0u, r.find("2 zorPDFLib: Font ")) << r;
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        zpdf_close(doc);
    }
}

} // namespace

// A composite font over a TrueType program, its text two bytes a glyph id:
// the characters come back through its ToUnicode map, the widths are the
// program's, the lists grow with the glyphs given later, and the program of
// a file is embedded once for every font over it.
TEST_F(zpdfFontFiles, GlyphFontShowsTextByGlyphIds)
{
    const std::string program = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    FT_Library lib;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    FT_Face face;
    ASSERT_EQ(0, FT_New_Face(lib, program.c_str(), 0, &face));
    // The glyphs of the characters, sorted by id, with their widths.
    std::map<uint16_t, std::pair<uint16_t, int32_t>> glyphs;
    auto glyphOf = [&](int32_t u) {
        const uint16_t g = static_cast<uint16_t>(FT_Get_Char_Index(face, static_cast<FT_ULong>(u)));
        FT_Fixed advance = 0;
        FT_Get_Advance(face, g, FT_LOAD_NO_SCALE, &advance);
        glyphs[g] = {static_cast<uint16_t>(std::floor(0.5 + advance * 1000.0 / face->units_per_EM)), u};
        return g;
    };
    auto set = [&](_zpdf_doc* doc, const char* name) {
        std::vector<uint16_t> ids, widths;
        std::vector<int32_t> unicodes;
        for (const auto& g : glyphs) {
            ids.push_back(g.first);
            widths.push_back(g.second.first);
            unicodes.push_back(g.second.second);
        }
        _zpdf_font_desc desc = {};
        desc.ascent = 928;
        desc.descent = -236;
        desc.capHeight = 729;
        desc.flags = 4;
        desc.bbox[0] = -1021; desc.bbox[1] = -463; desc.bbox[2] = 1793; desc.bbox[3] = 1232;
        desc.fontName = const_cast<char*>("DejaVuSans");
        desc.stemV = 80;
        return zpdf_setGlyphFontUsingFile(doc, name, "DejaVuSans", 20, &desc, program.c_str(),
                                          static_cast<int>(ids.size()), ids.data(), widths.data(), unicodes.data());
    };
    auto bytesOf = [](const std::vector<uint16_t>& ids) {
        std::string b;
        for (uint16_t g : ids) {
            b.push_back(static_cast<char>(g >> 8));
            b.push_back(static_cast<char>(g & 0xFF));
        }
        return b;
    };
    _zpdf_doc* doc = openWithPage();
    const std::vector<uint16_t> first = {glyphOf(0x416), glyphOf(0x436), glyphOf(0x2192)};
    ASSERT_EQ(0, set(doc, "DejaVu-Identity"));
    zpdf_beginText(doc, 0);
    const std::string one = bytesOf(first);
    zpdf_rawText(doc, one.data(), static_cast<int64_t>(one.size()), 72, 700, 0);
    // The width of the run: the glyphs' widths at 20 points.
    float expected = 0;
    for (uint16_t g : first)
        expected += glyphs[g].first * 20 / 1000.0f;
    EXPECT_FLOAT_EQ(expected, zpdf_stringWidth(doc, one.data(), static_cast<int64_t>(one.size())));
    // More glyphs later: the same font with longer lists. A ligature
    // glyph reads as its letters, by its own value or by the string the
    // document keeps for it.
    const std::vector<uint16_t> second = {glyphOf(0x3A9), glyphOf(0x141), glyphOf(0xFB03), glyphOf(0xFB01)};
    const int32_t fi[] = {'f', 'i'};
    glyphs[second[3]].second = zpdf_unicodeString(doc, fi, 2);
    EXPECT_EQ(glyphs[second[3]].second, zpdf_unicodeString(doc, fi, 2));
    ASSERT_EQ(0, set(doc, "DejaVu-Identity"));
    const std::string two = bytesOf(second);
    zpdf_rawText(doc, two.data(), static_cast<int64_t>(two.size()), 72, 650, 0);
    // A second font over the same file shares its program.
    ASSERT_EQ(0, set(doc, "DejaVu-Identity-2"));
    zpdf_rawText(doc, one.data(), static_cast<int64_t>(one.size()), 72, 600, 0);
    zpdf_endText(doc);
    // Two-byte strings go in hex form.
    char shown[32];
    std::snprintf(shown, sizeof shown, "<%04X%04X%04X> Tj", first[0], first[1], first[2]);
    EXPECT_NE(std::string::npos, contentOf(doc).find(shown)) << contentOf(doc);
    EXPECT_EQ(0, zpdf_finalizeAll(doc));
    const std::string pdf = zpdfMemoryPDF(doc);
    EXPECT_EQ(2u, count(pdf, "/Subtype /CIDFontType2"));
    EXPECT_EQ(1u, count(pdf, "/Length1 "));
    EXPECT_NE(std::string::npos, pdf.find("1 begincodespacerange <0000> <FFFF> endcodespacerange"));
    const std::string fonts = tool(doc, "pdffonts");
    // Each embeds the glyphs it shows, a subset by its tag.
    EXPECT_EQ(2u, count(fonts, "CID TrueType      Identity-H       yes yes yes")) << fonts;
    EXPECT_EQ("Жж→\nΩŁffifi\nЖж→", zpdfRun("pdftotext -q -raw " + path("out.pdf") + " - | head -3 | sed -z 's/\\n$//'"));
    zpdf_close(doc);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // Refusals: missing arguments, a program that cannot be read, a name
    // another kind of font holds.
    doc = openWithPage();
    const uint16_t id = 36, width = 600;
    const int32_t unicode = 'A';
    _zpdf_font_desc desc = {};
    EXPECT_EQ(-1, zpdf_setGlyphFontUsingFile(doc, "G", "G", 10, nullptr, program.c_str(), 1, &id, &width, &unicode));
    EXPECT_EQ(-1, zpdf_setGlyphFontUsingFile(doc, "G", "G", 10, &desc, program.c_str(), 1, nullptr, &width, &unicode));
    EXPECT_EQ(-1, zpdf_setGlyphFontUsingFile(doc, "G", "G", 10, &desc, path("none.ttf").c_str(), 1, &id, &width,
                                             &unicode));
    EXPECT_TRUE(zpdfHas(zpdfCaught(), "Error while opening Font File: " + path("none.ttf")));
    ASSERT_EQ(0, zpdf_setFont(doc, "Helvetica", "WinAnsiEncoding", 0, 0, 0, 10, nullptr, nullptr));
    EXPECT_EQ(-1, zpdf_setGlyphFontUsingFile(doc, "Helvetica", "G", 10, &desc, program.c_str(), 1, &id, &width,
                                             &unicode));
    EXPECT_TRUE(zpdfHas(zpdfCaught(), "Can not create font Helvetica as Type0 Font"));
    zpdf_close(doc);
}

namespace {

// The CFF table of an OpenType program; empty when the file has none.
std::vector<unsigned char> cffTableOfFile(const std::string& file)
{
    const std::string otf = vmrReadFile(file);
    const auto* p = reinterpret_cast<const unsigned char*>(otf.data());
    if (otf.size() < 12 || otf.compare(0, 4, "OTTO") != 0)
        return {};
    const size_t tables = (size_t(p[4]) << 8) | p[5];
    for (size_t i = 0; i < tables && 12 + 16 * (i + 1) <= otf.size(); ++i) {
        const unsigned char* r = p + 12 + 16 * i;
        const size_t at = (size_t(r[8]) << 24) | (size_t(r[9]) << 16) | (size_t(r[10]) << 8) | r[11];
        const size_t length = (size_t(r[12]) << 24) | (size_t(r[13]) << 16) | (size_t(r[14]) << 8) | r[15];
        if (std::memcmp(r, "CFF ", 4) == 0 && at <= otf.size() && length <= otf.size() - at)
            return std::vector<unsigned char>(p + at, p + at + length);
    }
    return {};
}

// Each glyph of a face: its advance and its outline's points, by glyph
// name, or by CID (in decimal) where the face is a bare CID-keyed program
// (FreeType numbers its glyphs by CID, and loads none for a CID it lacks).
std::map<std::string, std::pair<long, std::vector<long>>> glyphsOf(FT_Library lib, const std::vector<unsigned char>& cff)
{
    std::map<std::string, std::pair<long, std::vector<long>>> glyphs;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, cff.data(), static_cast<FT_Long>(cff.size()), 0, &face) != 0)
        return glyphs;
    FT_Bool keyed = 0;
    if (FT_Get_CID_Is_Internally_CID_Keyed(face, &keyed) != 0)
        keyed = 0;
    for (FT_Long g = 0; g < face->num_glyphs; ++g) {
        char name[64] = "";
        if ((!keyed && FT_Get_Glyph_Name(face, static_cast<FT_UInt>(g), name, sizeof name) != 0) ||
            FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE) != 0)
            continue;
        auto& glyph = glyphs[keyed ? std::to_string(g) : std::string(name)];
        glyph.first = face->glyph->metrics.horiAdvance;
        for (short k = 0; k < face->glyph->outline.n_points; ++k) {
            glyph.second.push_back(face->glyph->outline.points[k].x);
            glyph.second.push_back(face->glyph->outline.points[k].y);
        }
    }
    FT_Done_Face(face);
    return glyphs;
}

// Copies of a program damaged: cut short at several lengths, a foreign
// header, and the five-byte integers (offsets) of its first span bytes
// pointing past the end.
std::vector<std::vector<unsigned char>> damagedCopies(const std::vector<unsigned char>& cff, size_t span)
{
    std::vector<std::vector<unsigned char>> damaged;
    for (size_t length : {size_t(0), size_t(3), size_t(40), cff.size() / 3, cff.size() - 1})
        damaged.emplace_back(cff.begin(), cff.begin() + static_cast<long>(length));
    damaged.push_back(cff);
    damaged.back()[0] = 2;
    damaged.push_back(cff);
    for (size_t at = 4; at + 5 < span && at + 5 < damaged.back().size(); ++at)
        if (damaged.back()[at] == 29)
            damaged.back()[at + 1] = 0x7F;
    return damaged;
}

} // namespace

// A compact program is cut to the glyphs named and .notdef, each drawn as
// the whole program draws it (charstrings and subroutines intact), and
// lists them; a name the program lacks, a damaged program, or one of
// another kind leaves it whole (nothing cut).
TEST(zpdfFont, CompactProgramsAreCutToTheGlyphsNamed)
{
    const std::vector<unsigned char> cff =
        cffTableOfFile("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf");
    ASSERT_GT(cff.size(), 10000u) << "fonts-urw-base35 missing";
    FT_Library lib = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    const auto whole = glyphsOf(lib, cff);
    ASSERT_GT(whole.size(), 300u);
    const struct {
        std::set<std::string> keep;
        const char* charSet; // null: not cut
    } cases[] = {
        {{"A", "a", "eacute", "fi", "parenleft"}, "/A/a/eacute/fi/parenleft"},
        {{"space"}, "/space"},
        {{".notdef", "zero"}, "/zero"},
        {{"A", "nosuchglyph"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charSet != nullptr ? c.charSet : "refused");
        std::string charSet;
        const std::vector<unsigned char> cut = zpdfCFFSubset(cff.data(), cff.size(), c.keep, &charSet);
        if (c.charSet == nullptr) {
            EXPECT_TRUE(cut.empty());
            continue;
        }
        ASSERT_FALSE(cut.empty());
        // The subroutines, kept whole, are most of what is left.
        EXPECT_LT(cut.size(), cff.size() / 2);
        // The glyphs kept, and they alone, listed.
        std::string listed;
        for (const auto& name : glyphsOf(lib, cut))
            if (name.first != ".notdef")
                listed += "/" + name.first;
        std::set<std::string> expected(c.keep);
        expected.erase(".notdef");
        std::string sorted;
        for (const auto& name : expected)
            sorted += "/" + name;
        EXPECT_EQ(sorted, listed);
        EXPECT_EQ(expected.size(), static_cast<size_t>(std::count(charSet.begin(), charSet.end(), '/')));
        for (const auto& [name, glyph] : glyphsOf(lib, cut)) {
            ASSERT_EQ(1u, whole.count(name)) << name;
            EXPECT_EQ(whole.at(name), glyph) << name;
        }
        // Cut again with the same names, it stays as it is.
        std::string again;
        EXPECT_EQ(cut, zpdfCFFSubset(cut.data(), cut.size(), c.keep, &again));
    }
    // Damaged programs: cut short, a foreign header, a dictionary offset
    // past the end. Nothing is cut, or what is cut reads.
    const std::set<std::string> keep = {"A", "a"};
    for (const auto& bytes : damagedCopies(cff, 200)) {
        std::string charSet;
        const std::vector<unsigned char> cut = zpdfCFFSubset(bytes.data(), bytes.size(), keep, &charSet);
        if (!cut.empty())
            EXPECT_EQ(3u, glyphsOf(lib, cut).size());
    }
    FT_Done_FreeType(lib);
}


// A CID-keyed compact program (glyph g keyed as CID 2g+1, the capitals
// under a font DICT of their own) is cut to the CIDs asked for and .notdef:
// each glyph kept draws as in the whole program, under the font DICT it had
// there (as fontTools reads the cut), a font DICT no glyph kept uses is left
// out, and a CID the program lacks is not kept (drawn as .notdef by the cut
// as by the whole). Programs keyed by name, damaged or cut short are not cut.
TEST_F(zpdfFontFiles, CidKeyedProgramsAreCutToTheCidsAsked)
{
    const std::string support = std::string(VMR_TEST_DATA_DIR) + "/../support/cidcff.py";
    int status = -1;
    const std::string made = zpdfRun("/usr/bin/python3 '" + support +
                                         "' make /usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf '" +
                                         path("whole.cff") + "' 2>&1",
                                     &status);
    ASSERT_EQ(0, status) << made;
    const std::string file = vmrReadFile(path("whole.cff"));
    const std::vector<unsigned char> cff(file.begin(), file.end());
    FT_Library lib = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    const auto whole = glyphsOf(lib, cff);
    ASSERT_GT(whole.size(), 300u);
    const std::string wholeRead = zpdfRun("/usr/bin/python3 '" + support + "' read '" + path("whole.cff") + "'");
    // The font DICT of each CID in the whole program.
    std::map<std::string, std::string> fdOf;
    {
        std::istringstream lines(wholeRead);
        std::string cid, fd;
        std::getline(lines, cid);
        while (lines >> cid >> fd)
            fdOf[cid] = fd;
    }
    const struct {
        std::set<uint16_t> keep;
        std::vector<uint16_t> kept; // CIDs of the cut's glyphs in their order
        int fds;                    // font DICTs kept
    } cases[] = {
        // No capital: their font DICT goes. CID 200 is none of the program's.
        {{131, 67, 3, 200}, {0, 3, 67, 131}, 1},
        // Both font DICTs, glyphs of each in turn.
        {{67, 69, 71, 131, 1709}, {0, 67, 69, 71, 131, 1709}, 2},
        // Nothing but .notdef.
        {{}, {0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept.size());
        std::vector<uint16_t> kept;
        const std::vector<unsigned char> cut = zpdfCIDCFFSubset(cff.data(), cff.size(), c.keep, &kept);
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(c.kept, kept);
        // The subroutines, kept whole, are most of what is left.
        EXPECT_LT(cut.size(), cff.size() / 2);
        const auto glyphs = glyphsOf(lib, cut);
        EXPECT_EQ(c.kept.size(), glyphs.size());
        for (const auto& [cid, glyph] : glyphs) {
            ASSERT_EQ(1u, whole.count(cid)) << cid;
            EXPECT_EQ(whole.at(cid), glyph) << cid;
        }
        vmrWriteFile(path("cut.cff"), cut);
        const std::string read = zpdfRun("/usr/bin/python3 '" + support + "' read '" + path("cut.cff") + "'");
        std::istringstream lines(read);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ("glyphs " + std::to_string(c.kept.size()) + " fds " + std::to_string(c.fds), line) << read;
        std::string cid, fd;
        while (lines >> cid >> fd)
            EXPECT_EQ(fdOf[cid], fd) << cid;
        // Cut again with the same CIDs, it stays as it is.
        EXPECT_EQ(cut, zpdfCIDCFFSubset(cut.data(), cut.size(), c.keep, nullptr));
    }
    std::vector<uint16_t> all(1, 0);
    for (const auto& [cid, fd] : fdOf)
        if (cid != "0")
            all.push_back(static_cast<uint16_t>(std::stoi(cid)));
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, zpdfCIDCFFCids(cff.data(), cff.size()));

    // Not CID-keyed, or damaged: cut short, a foreign header, an offset
    // past the end. Nothing is cut, or what is cut reads.
    const std::set<uint16_t> keep = {67, 69};
    const std::vector<unsigned char> named =
        cffTableOfFile("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf");
    EXPECT_TRUE(zpdfCIDCFFSubset(named.data(), named.size(), keep, nullptr).empty());
    EXPECT_TRUE(zpdfCIDCFFCids(named.data(), named.size()).empty());
    for (const auto& bytes : damagedCopies(cff, 300)) {
        const std::vector<unsigned char> cut = zpdfCIDCFFSubset(bytes.data(), bytes.size(), keep, nullptr);
        if (!cut.empty())
            EXPECT_EQ(3u, glyphsOf(lib, cut).size());
    }
    FT_Done_FreeType(lib);
}
