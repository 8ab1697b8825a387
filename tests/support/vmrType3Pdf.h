#ifndef VMRTYPE3PDF_H
#define VMRTYPE3PDF_H

// Draws the glyph procedures of a built Type 3 font: a one-page PDF is
// written by hand around them (the font with /FontMatrix [0.001 0 0 0.001 0
// 0], /CharProcs, /Encoding with the built /Differences and /Widths), shown
// glyph by glyph at whole-pel positions, and rendered with pdftoppm in
// black and white at the font's resolution, so a test can compare pels.
//
//   vmrType3Page page{240, 200, 100, 10.0};
//   page.glyphs.push_back({65, 20, 80});   // code 65, origin x 20, baseline 80
//   std::string pdf = vmrWriteType3Pdf(dir + "/t.pdf", *font, first, last, page);
//   vmrPbm drawn = vmrRenderMono(pdf, page.resolution);

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "vmrPdfFixture.h"
#include "zorString.h"
#include "zorType3FontRepresentation.h"

struct vmrType3Page
{
    int resolution;     // pels per inch of the page and the font
    int width, height;  // page size in pels
    double pointSize;   // the font size the text is shown at
    struct Glyph
    {
        int code;
        int x, baseline; // origin in pels from the top left corner
    };
    std::vector<Glyph> glyphs;
};

// The PDF file written; first and last are the codes of the font's first
// and last width.
inline std::string vmrWriteType3Pdf(const std::string& path, zorType3FontRepresentation& font, int first,
                                    int last, const vmrType3Page& page)
{
    auto pt = [&](double pels) { return pels * 72.0 / page.resolution; };
    auto num = [](double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%.6f", v);
        return std::string(b);
    };
    std::vector<std::string> objects; // bodies of objects 1, 2, ...
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(pt(page.width)) + " " +
                      num(pt(page.height)) + "] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>");

    std::ostringstream widths;
    const int16_t* w = font.getUsedCharWidthArray();
    for (int c = first; c <= last; ++c)
        widths << (w ? w[c - first] : 0) << ' ';
    const char* differences = font.getEncodeStream() ? font.getEncodeStream()->getValue() : "";
    objects.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0]"
                      " /CharProcs 6 0 R /Encoding << /Type /Encoding /Differences [" +
                      std::string(differences) + " ] >> /FirstChar " + std::to_string(first) + " /LastChar " +
                      std::to_string(last) + " /Widths [ " + widths.str() + "] /Resources << >> >>");

    std::string content;
    for (const auto& g : page.glyphs)
    {
        char code[8];
        std::snprintf(code, sizeof code, "%02X", g.code & 0xFF);
        content += "BT /F1 " + num(page.pointSize) + " Tf 1 0 0 1 " + num(pt(g.x)) + " " +
                   num(pt(page.height - g.baseline)) + " Tm <" + code + "> Tj ET\n";
    }
    objects.push_back(vmrPdfStream(content));

    std::string procs = "<<";
    const int n = font.getCharInfoCount();
    for (int i = 0; i < n; ++i)
    {
        const _zorFontCharInfo* info = font.getCharInfoArr()[i];
        procs += " /" + std::string(info->glyphName) + " " + std::to_string(7 + i) + " 0 R";
    }
    objects.push_back(procs + " >>");
    for (int i = 0; i < n; ++i)
    {
        const _zorFontCharInfo* info = font.getCharInfoArr()[i];
        objects.push_back(
            vmrPdfStream(std::string(reinterpret_cast<const char*>(info->procedure), info->procedureLength)));
    }

    const std::string out = vmrPdfFile(objects);
    std::ofstream f(path, std::ios::binary);
    f << out;
    if (!f)
        throw std::runtime_error("cannot write " + path);
    return path;
}

// A black and white page: 1 = ink.
struct vmrPbm
{
    int width = 0, height = 0;
    std::vector<unsigned char> bits; // rows of (width + 7) / 8 bytes, high bit leftmost
    bool ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return false;
        return (bits[(size_t)y * (size_t)((width + 7) / 8) + (size_t)x / 8] >> (7 - x % 8)) & 1;
    }
};

// Renders page 1 with pdftoppm -mono; throws when it fails.
inline vmrPbm vmrRenderMono(const std::string& pdf, int resolution)
{
    const std::string base = pdf + ".render";
    const std::string command = "pdftoppm -mono -aa no -singlefile -r " + std::to_string(resolution) + " '" + pdf +
                                "' '" + base + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("pdftoppm failed on " + pdf);
    std::ifstream in(base + ".pbm", std::ios::binary);
    std::string magic;
    vmrPbm page;
    in >> magic >> page.width >> page.height;
    in.get();
    if (magic != "P4" || page.width <= 0 || page.height <= 0)
        throw std::runtime_error("not a PBM page: " + base + ".pbm");
    page.bits.resize((size_t)((page.width + 7) / 8) * (size_t)page.height);
    in.read(reinterpret_cast<char*>(page.bits.data()), (std::streamsize)page.bits.size());
    if (!in)
        throw std::runtime_error("short PBM page: " + base + ".pbm");
    return page;
}

// ---- Fonts of image glyphs, as the PDF input meets them

// An image-mask glyph procedure of 30 x 30 pels painting where ink(x, y)
// holds, over 750 x 750 units of the glyph space.
template <class Ink> std::string vmrMaskGlyph(Ink ink)
{
    std::string rows;
    for (int y = 0; y < 30; ++y)
        for (int byte = 0; byte < 4; ++byte) {
            unsigned char bits = 0xFF;
            for (int b = 0; b < 8; ++b)
                if (byte * 8 + b < 30 && ink(byte * 8 + b, y))
                    bits = static_cast<unsigned char>(bits & ~(0x80 >> b)); // 0 paints
            rows += static_cast<char>(bits);
        }
    return "1000 0 0 0 750 750 d1 750 0 0 750 0 0 cm BI /IM true /W 30 /H 30 /BPC 1 ID " + rows + " EI";
}

// A letter page showing a Type 3 font (object 5) of two image glyphs, an
// "L" at code 65 and a slash at 66, at 12 and at 24 points: 30 pels a glyph
// at 240 dots an inch for 12 points.
inline std::string vmrType3ImagePdf()
{
    const std::string l = vmrMaskGlyph([](int x, int y) { return x < 5 || y > 24; });
    const std::string slash = vmrMaskGlyph([](int x, int y) { return std::abs(x - y) < 3 || (x < 4 && y < 4); });
    const std::string content = "BT /F1 12 Tf 72 700 Td (ABAB) Tj ET BT /F1 24 Tf 100 500 Td (BA) Tj ET";
    return vmrPdfFile({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
                       ">> /Contents 4 0 R >>",
                       vmrPdfStream(content),
                       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FontMatrix [0.001 0 0 0.001 0 0] "
                       "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Type /Encoding /Differences [65 /a /b] >> "
                       "/FirstChar 65 /LastChar 66 /Widths [1000 1000] >>",
                       vmrPdfStream(l), vmrPdfStream(slash)});
}

// qpdf's structural check of a file: true when it finds nothing to report.
inline bool vmrQpdfCheck(const std::string& pdf)
{
    const std::string command = "qpdf --check '" + pdf + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

#endif
