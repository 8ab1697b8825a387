#include "zorSplashOutputDev.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

#include <poppler/GfxState.h>
#include <poppler/GlobalParams.h>
#include <poppler/Gfx.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/goo/GooString.h>
#include <poppler/goo/gmem.h>
#include <poppler/splash/Splash.h>
#include <poppler/splash/SplashBitmap.h>
#include <poppler/splash/SplashFont.h>
#include <poppler/splash/SplashGlyphBitmap.h>
#include <poppler/splash/SplashPath.h>

#include "zorAFPFont.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorJpegStream.h"
#include "zorLogStream.h"
#include "zorMappingDef.h"
#include "zorVisitor.h"
#include "zorPDFFontText.h"
#include "zorSystemFonts.h"
#include "zorXPDFEngine.h"

namespace {
const unsigned int LOG_PDFINFO = 0x100;

// Draws the meshes the engine has no fill of its own for (the patch
// meshes, a triangle mesh whose vertices carry colours) as the page's
// drawing does: small pieces of one colour each, halved while their
// corners' colours differ by more than three levels in 256 and the piece
// is larger than a pel. The pieces of one mesh are bounded: past the
// bound the rest is drawn in the pieces reached, coarser, not left out.
class MeshPainter {
public:
    MeshPainter(SplashOutputDev& deviceA, GfxState& stateA, GfxShading* shading)
        : device(deviceA), state(stateA), components(shading->getColorSpace()->getNComps())
    {
        state.setFillColorSpace(shading->getColorSpace()->copy());
        state.setFillPattern(nullptr);
        // Pieces of one colour meet edge to edge: smoothed edges would
        // leave the paper showing through the seams between them.
        smoothed = device.getVectorAntialias();
        device.setVectorAntialias(false);
    }
    ~MeshPainter() { device.setVectorAntialias(smoothed); }
    MeshPainter(const MeshPainter&) = delete;
    MeshPainter& operator=(const MeshPainter&) = delete;

    bool triangles(GfxGouraudTriangleShading* mesh)
    {
        gouraud = mesh;
        const int n = measure(mesh, mesh->getNTriangles());
        for (int i = 0; i < n; ++i) {
            Vertex v[3];
            if (parameterized) {
                mesh->getTriangle(i, &v[0].x, &v[0].y, &v[0].c[0], &v[1].x, &v[1].y, &v[1].c[0], &v[2].x, &v[2].y,
                                  &v[2].c[0]);
            } else {
                GfxColor c[3];
                mesh->getTriangle(i, &v[0].x, &v[0].y, &c[0], &v[1].x, &v[1].y, &c[1], &v[2].x, &v[2].y, &c[2]);
                for (int k = 0; k < 3; ++k)
                    for (int j = 0; j < components; ++j)
                        v[k].c[j] = colToDbl(c[k].c[j]);
            }
            pieces = 0;
            triangle(v[0], v[1], v[2], 0);
        }
        return true;
    }

    bool patches(GfxPatchMeshShading* mesh)
    {
        patchMesh = mesh;
        const int n = measure(mesh, mesh->getNPatches());
        for (int i = 0; i < n; ++i) {
            const GfxPatch* from = mesh->getPatch(i);
            Patch p;
            std::memcpy(p.x, from->x, sizeof p.x);
            std::memcpy(p.y, from->y, sizeof p.y);
            // The corners' colours come in the engine's colour units, the
            // parameter as it is.
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    for (int j = 0; j < compared; ++j)
                        p.c[a][b][j] = parameterized ? from->color[a][b].c[j] : from->color[a][b].c[j] / 65536.0;
            pieces = 0;
            patch(p, 0);
        }
        return true;
    }

private:
    // How near a piece's corners must come to one colour (3/256 of the
    // parameter's domain, or of each colour component), and each of the
    // mesh's n triangles or patches' share of the pieces; gives back n.
    template <class Mesh> int measure(Mesh* mesh, int n)
    {
        parameterized = mesh->isParameterized();
        if (parameterized) {
            delta = 3.0 / 256 * std::fabs(mesh->getParameterDomainMax() - mesh->getParameterDomainMin());
            compared = 1;
        } else {
            delta = 3.0 / 256;
            compared = components;
        }
        budget = n > 0 ? std::max(1L, MAX_PIECES / n) : 0;
        return n;
    }

    // Pieces of one mesh at most, shared out between its triangles or
    // patches; and the halvings of one piece at most.
    static constexpr long MAX_PIECES = 1L << 20;
    static constexpr int MAX_DEPTH = 8;
    struct Vertex {
        double x = 0, y = 0;
        double c[gfxColorMaxComps] = {};
    };
    // A tensor-product patch: its sixteen points, rows first, and the
    // colours of its corners (row 0 and 3, column 0 and 3).
    struct Patch {
        double x[4][4], y[4][4];
        double c[2][2][gfxColorMaxComps];
    };

    // Whether the pels' box of the points is larger than a pel.
    bool largerThanAPel(const double* xs, const double* ys, int n) const
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (int i = 0; i < n; ++i) {
            double dx = 0, dy = 0;
            state.transform(xs[i], ys[i], &dx, &dy);
            if (i == 0 || dx < x0)
                x0 = dx;
            if (i == 0 || dx > x1)
                x1 = dx;
            if (i == 0 || dy < y0)
                y0 = dy;
            if (i == 0 || dy > y1)
                y1 = dy;
        }
        return x1 - x0 > 1 || y1 - y0 > 1;
    }

    bool apart(const double* a, const double* b) const
    {
        for (int j = 0; j < compared; ++j)
            if (std::fabs(a[j] - b[j]) > delta)
                return true;
        return false;
    }

    // Sets the fill colour of the mean of the colours given.
    void setColour(const double* const* colours, int n)
    {
        GfxColor colour;
        double mean[gfxColorMaxComps] = {};
        for (int j = 0; j < compared; ++j) {
            for (int i = 0; i < n; ++i)
                mean[j] += colours[i][j];
            mean[j] /= n;
        }
        if (parameterized) {
            if (gouraud != nullptr)
                gouraud->getParameterizedColor(mean[0], &colour);
            else
                patchMesh->getParameterizedColor(mean[0], &colour);
        } else {
            for (int j = 0; j < components; ++j)
                colour.c[j] = dblToCol(mean[j]);
        }
        state.setFillColor(&colour);
        device.updateFillColor(&state);
    }

    void triangle(const Vertex& a, const Vertex& b, const Vertex& c, int depth)
    {
        const double xs[3] = {a.x, b.x, c.x}, ys[3] = {a.y, b.y, c.y};
        const bool split = depth < MAX_DEPTH && pieces + 3 < budget && largerThanAPel(xs, ys, 3) &&
                           (apart(a.c, b.c) || apart(b.c, c.c) || apart(a.c, c.c));
        if (!split) {
            const double* colours[3] = {a.c, b.c, c.c};
            setColour(colours, 3);
            state.moveTo(a.x, a.y);
            state.lineTo(b.x, b.y);
            state.lineTo(c.x, c.y);
            state.closePath();
            device.fill(&state);
            state.clearPath();
            ++pieces;
            return;
        }
        auto middle = [this](const Vertex& p, const Vertex& q) {
            Vertex m;
            m.x = (p.x + q.x) / 2, m.y = (p.y + q.y) / 2;
            for (int j = 0; j < compared; ++j)
                m.c[j] = (p.c[j] + q.c[j]) / 2;
            return m;
        };
        const Vertex ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
        triangle(a, ab, ca, depth + 1);
        triangle(ab, b, bc, depth + 1);
        triangle(ca, bc, c, depth + 1);
        triangle(ab, bc, ca, depth + 1);
    }

    // Halves the cubic p[0], p[s], p[2s], p[3s] into l and r (each the
    // same stride).
    static void halve(const double* p, int s, double* l, double* r)
    {
        const double m = (p[s] + p[2 * s]) / 2;
        l[0] = p[0];
        l[s] = (p[0] + p[s]) / 2;
        r[3 * s] = p[3 * s];
        r[2 * s] = (p[2 * s] + p[3 * s]) / 2;
        l[2 * s] = (l[s] + m) / 2;
        r[s] = (m + r[2 * s]) / 2;
        l[3 * s] = r[0] = (l[2 * s] + r[s]) / 2;
    }

    void patch(const Patch& p, int depth)
    {
        bool split = depth < MAX_DEPTH && pieces + 3 < budget &&
                     largerThanAPel(&p.x[0][0], &p.y[0][0], 16) &&
                     (apart(p.c[0][0], p.c[0][1]) || apart(p.c[0][0], p.c[1][0]) || apart(p.c[0][0], p.c[1][1]) ||
                      apart(p.c[0][1], p.c[1][0]) || apart(p.c[0][1], p.c[1][1]) || apart(p.c[1][0], p.c[1][1]));
        if (!split) {
            const double* colours[4] = {p.c[0][0], p.c[0][1], p.c[1][0], p.c[1][1]};
            setColour(colours, 4);
            state.moveTo(p.x[0][0], p.y[0][0]);
            state.curveTo(p.x[0][1], p.y[0][1], p.x[0][2], p.y[0][2], p.x[0][3], p.y[0][3]);
            state.curveTo(p.x[1][3], p.y[1][3], p.x[2][3], p.y[2][3], p.x[3][3], p.y[3][3]);
            state.curveTo(p.x[3][2], p.y[3][2], p.x[3][1], p.y[3][1], p.x[3][0], p.y[3][0]);
            state.curveTo(p.x[2][0], p.y[2][0], p.x[1][0], p.y[1][0], p.x[0][0], p.y[0][0]);
            state.closePath();
            device.fill(&state);
            state.clearPath();
            ++pieces;
            return;
        }
        // Halved across the columns, then each half across the rows.
        Patch half[2];
        for (int i = 0; i < 4; ++i) {
            halve(&p.x[i][0], 1, &half[0].x[i][0], &half[1].x[i][0]);
            halve(&p.y[i][0], 1, &half[0].y[i][0], &half[1].y[i][0]);
        }
        for (int a = 0; a < 2; ++a)
            for (int j = 0; j < compared; ++j) {
                const double m = (p.c[a][0][j] + p.c[a][1][j]) / 2;
                half[0].c[a][0][j] = p.c[a][0][j], half[0].c[a][1][j] = m;
                half[1].c[a][0][j] = m, half[1].c[a][1][j] = p.c[a][1][j];
            }
        for (const Patch& h : half) {
            Patch quarter[2];
            for (int j = 0; j < 4; ++j) {
                halve(&h.x[0][j], 4, &quarter[0].x[0][j], &quarter[1].x[0][j]);
                halve(&h.y[0][j], 4, &quarter[0].y[0][j], &quarter[1].y[0][j]);
            }
            for (int b = 0; b < 2; ++b)
                for (int j = 0; j < compared; ++j) {
                    const double m = (h.c[0][b][j] + h.c[1][b][j]) / 2;
                    quarter[0].c[0][b][j] = h.c[0][b][j], quarter[0].c[1][b][j] = m;
                    quarter[1].c[0][b][j] = m, quarter[1].c[1][b][j] = h.c[1][b][j];
                }
            patch(quarter[0], depth + 1);
            patch(quarter[1], depth + 1);
        }
    }

    SplashOutputDev& device;
    GfxState& state;
    const int components;
    bool smoothed = false;
    bool parameterized = false;
    int compared = 0;
    double delta = 0;
    long budget = 0, pieces = 0;
    GfxGouraudTriangleShading* gouraud = nullptr;
    GfxPatchMeshShading* patchMesh = nullptr;
};

// An RGB colour of 0 to 255 a channel as the engine holds colours.
GfxColor rgbColour(const unsigned char* rgb)
{
    GfxColor colour;
    for (int i = 0; i < 3; ++i)
        colour.c[i] = dblToCol(rgb[i] / 255.0);
    return colour;
}

} // namespace

zorSplashOutputDev::zorSplashOutputDev(SplashColorMode mode, int rowPad, bool reverseVideo,
                                       SplashColorPtr paperColour, bool topDown, bool antiAlias)
    : SplashOutputDev(mode, rowPad, reverseVideo, paperColour, topDown), bitmapMode(mode)
{
    // This engine release takes anti-aliasing as two settings, not as an
    // argument of the device.
    setFontAntialias(antiAlias);
    setVectorAntialias(antiAlias);
}

zorSplashOutputDev::~zorSplashOutputDev() { delete pendingError; }

void zorSplashOutputDev::raisePendingError()
{
    zorException* e = pendingError;
    pendingError = nullptr;
    if (e != nullptr)
        throw e;
}

bool zorSplashOutputDev::tilingPatternFill(GfxState* state, Gfx* gfx, Catalog* catalog, GfxTilingPattern* pattern,
                                           const double* mat, int x0, int y0, int x1, int y1, double xStep,
                                           double yStep)
{
    if (SplashOutputDev::tilingPatternFill(state, gfx, catalog, pattern, mat, x0, y0, x1, y1, xStep, yStep))
        return true;
    const double columns = static_cast<double>(x1) - x0, rows = static_cast<double>(y1) - y0;
    if (columns <= 0 || rows <= 0 || columns * rows <= MAX_PATTERN_CELLS || gfx == nullptr || pattern == nullptr ||
        mat == nullptr)
        return false;
    // Every kx-th cell of a row and every ky-th row, each drawn larger from
    // its own corner for the kx by ky cells it stands for: the area is
    // painted about as densely as the cells would paint it. The direction
    // with more cells left is thinned first.
    double kx = 1, ky = 1;
    while (std::ceil(columns / kx) * std::ceil(rows / ky) > MAX_PATTERN_CELLS) {
        if (columns / kx >= rows / ky)
            kx *= 2;
        else
            ky *= 2;
    }
    // Cells apart from one another grow by k, keeping the share of the
    // block they paint; cells wider than their step grow to the block's
    // width at most.
    const double* box = pattern->getBBox();
    auto scale = [](double k, double step, double extent) {
        if (extent <= 0)
            return 1.0;
        return extent <= std::fabs(step) ? k : std::max(1.0, k * std::fabs(step) / extent);
    };
    const double sx = scale(kx, xStep, box[2] - box[0]), sy = scale(ky, yStep, box[3] - box[1]);
    const long long stepX = static_cast<long long>(kx), stepY = static_cast<long long>(ky);
    for (long long iy = y0; iy < y1; iy += stepY)
        for (long long ix = x0; ix < x1; ix += stepX) {
            const double tx = static_cast<double>(ix) * xStep, ty = static_cast<double>(iy) * yStep;
            const double m[6] = {sx * mat[0], sx * mat[1], sy * mat[2], sy * mat[3], tx * mat[0] + ty * mat[2] + mat[4],
                                 tx * mat[1] + ty * mat[3] + mat[5]};
            gfx->drawForm(pattern->getContentStream(), pattern->getResDict(), m, pattern->getBBox());
        }
    return true;
}

void zorSplashOutputDev::startDoc(PDFDoc* document)
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini != nullptr) {
        // A PDF page's glyphs are drawn as PDF engines draw them: outlines
        // unhinted, whatever the hinting asked for the fonts of other
        // inputs, and smoothed; without anti-aliasing a pel is inked where
        // the glyph covers at least half of it (drawChar). Hinting and a
        // one-bit rasteriser keep every stem a whole pel wide, which inks
        // a page of text a twentieth to a tenth heavier. A one-bit bitmap
        // has no levels to smooth with: the engine draws its glyphs in one
        // bit, a pel inked where its centre lies inside the outline and a
        // stem thinner than a pel kept one pel wide, unhinted too: hinting
        // widens the stems of a one-bit page by as much again. Cut at half
        // coverage instead, such a page would lose the thin stems and
        // hairlines of small text at low resolutions.
        const bool smooth = ini->getFontAntiAliasing();
        const bool oneBit = bitmapMode == splashModeMono1;
        cutAtHalf = !smooth && !oneBit;
        setFontAntialias(smooth || cutAtHalf);
    }
    setFreeTypeHinting(false, false);
    cutFont = nullptr;
    registeredFonts.clear();
    documentXRef = document != nullptr ? document->getXRef() : nullptr;
    pdfDocument = document;
    customFont = nullptr;
    customEncodings.clear();
    inlineFontDicts.clear();
    SplashOutputDev::startDoc(document);
}

void zorSplashOutputDev::startPage(int pageNum, GfxState* state, XRef* xref)
{
    // A font with no object of its own gets the engine's made-up object
    // number: the same fonts made again from the same resources carry it.
    inlineFontDicts.clear();
    customFont = nullptr;
    cutFont = nullptr;
    shownStrings = 0;
    glyphDepth = 0;
    leavingOut = false;
    customEncodings.clear();
    const bool known = pdfDocument != nullptr && documentXRef != nullptr && pageNum >= 1 &&
                       pageNum <= pdfDocument->getNumPages();
    Page* page = known ? pdfDocument->getPage(pageNum) : nullptr;
    Dict* resources = page != nullptr ? page->getResourceDict() : nullptr;
    Object fonts = resources != nullptr ? resources->lookup("Font") : Object(objNull);
    bool anyInline = false;
    for (int i = 0; fonts.isDict() && i < fonts.dictGetLength() && !anyInline; ++i)
        anyInline = !fonts.dictGetValNF(i).isRef();
    // Fonts are made again only for a page that writes one inline.
    if (anyInline) {
        GfxResources engineResources(documentXRef, resources, nullptr);
        for (int i = 0; i < fonts.dictGetLength(); ++i) {
            if (fonts.dictGetValNF(i).isRef())
                continue;
            Object dict = fonts.dictGetVal(i);
            if (!dict.isDict())
                continue;
            const std::shared_ptr<GfxFont> made = engineResources.lookupFont(fonts.dictGetKey(i));
            if (made == nullptr || made->getID() == nullptr)
                continue;
            const Ref* id = made->getID();
            inlineFontDicts[std::make_pair(id->num, id->gen)] = std::move(dict);
        }
    }
    SplashOutputDev::startPage(pageNum, state, xref);
}

// ================================================================ fonts

const char* zorSplashOutputDev::getFontEncodingName(GfxFont* font)
{
    if (font == nullptr || font->getType() == fontType3 || font->getType() == fontUnknownType)
        return nullptr;
    if (font->isCIDFont())
        return font->getEncodingName().empty() ? nullptr : font->getEncodingName().c_str();
    zorPDFFontFlags flags;
    flags.baseEncodingName = font->getEncodingName();
    static const char* const names[] = {"WinAnsi", "MacRoman", "MacExpert", "AdobeStandard",
                                        "Symbol",  "zapfDingbats", "Built-in"};
    const std::string name = xpdf_fontEncodingName(font, flags);
    for (const char* n : names)
        if (name == n)
            return n;
    return "Built-in";
}

void zorSplashOutputDev::parseFontname(GfxFont* font, char* name, char* baseName, bool* bold, bool* italic)
{
    *bold = *italic = false;
    name[0] = baseName[0] = '\0';
    if (font == nullptr || !font->getName() || font->getName()->empty())
        return;
    std::string compact, base;
    for (char c : *font->getName())
        if (c != ' ')
            compact += c;
    zorSplitFontName(font->getName()->c_str(), base, *bold, *italic);
    std::memcpy(name, compact.c_str(), compact.size() + 1);
    std::memcpy(baseName, base.c_str(), base.size() + 1);
    *bold = *bold || font->isBold();
    *italic = *italic || font->isItalic();
}

GooString* zorSplashOutputDev::getExtFontFile(GfxFont* font, GfxFontType* fontType)
{
    if (font == nullptr)
        return nullptr;
    const bool logged = logStream != nullptr && (logStream->getLogLevel() & LOG_PDFINFO) != 0;
    if (!font->getName() || font->getName()->empty()) {
        if (logged)
            logStream->log("\nWarning! Fontname is null zorSplashOutputDev");
        return nullptr;
    }
    // A subset tag goes: "ABCDEF+Helvetica" is Helvetica.
    const std::string fontName = xpdf_plainFontName(font);
    std::string name, baseName;
    for (char c : fontName)
        if (c != ' ')
            name += c;
    // The standard Symbol and Dingbats fonts are drawn from the system's
    // own programs of them: no other font has their signs (the pieces of
    // big delimiters have no letter a stand-in could show).
    if (font->getType() == fontType1 && zorSystemFonts::isStandardSymbolic(fontName.c_str())) {
        const std::string program = zorSystemFonts::symbolicProgram(fontName.c_str());
        if (!program.empty()) {
            if (fontType != nullptr)
                *fontType = fontType1;
            return new GooString(program);
        }
    }
    bool bold = false, italic = false;
    zorSplitFontName(fontName.c_str(), baseName, bold, italic);
    bold = bold || font->isBold();
    italic = italic || font->isItalic();
    zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
    tagInputFontAlias* alias = mapping != nullptr ? mapping->getInputFontAlias(baseName.c_str(), true) : nullptr;
    char path[zorVisitor::FONT_FILE_NAME_SIZE] = "";
    char metrics[zorVisitor::FONT_FILE_NAME_SIZE] = "";
    ZOR_FONT_TYPE kind{};
    const int found = zorAFPFont::findExtFontFile(name.c_str(), baseName.c_str(), bold, italic,
                                                  alias != nullptr ? alias->aliasList : nullptr, path, metrics, &kind);
    if (found == -1 || path[0] == '\0') {
        if (logged)
            logStream->log("\n==>TF=%s Warning! External font file not found. Rasterization not done\n",
                           fontName.c_str());
        const std::string text = "\nExternal Fontfile " + fontName + " not found.";
        xpdf_raiseEngineError(-1, text.c_str(), "zorSplashOutputDev::getExtFontFile()");
    }
    if (found == 2 && logged)
        logStream->log("\n==>TF=%s Warning! External font file not found. Using Default font entry in "
                       "CodedFontInput section in mapping.def \n",
                       fontName.c_str());
    if (fontType != nullptr) {
        const bool trueType = kind == ZOR_FONT_TRUETYPE;
        *fontType = font->isCIDFont() ? (trueType ? fontCIDType2 : fontCIDType0) : (trueType ? fontTrueType : fontType1);
    }
    return new GooString(path);
}

void zorSplashOutputDev::updateFont(GfxState* state)
{
    GfxFont* font = state != nullptr ? state->getFont().get() : nullptr;
    Ref embedded;
    if (font != nullptr && font->getType() != fontType3 && !font->getEmbeddedFontID(&embedded) &&
        font->getName() && !font->getName()->empty() && registeredFonts.count(*font->getName()) == 0) {
        // The engine takes a font file registered under the font's name
        // before any substitute of its own.
        GfxFontType type = fontUnknownType;
        std::unique_ptr<GooString> path;
        try {
            path.reset(getExtFontFile(font, &type));
        } catch (zorException* e) {
            // Raised once the engine is out of the page: thrown through it,
            // it would leave the page's drawing state behind.
            if (pendingError == nullptr)
                pendingError = e;
            else
                delete e;
        }
        // A font found nowhere is looked for again: every rendering that
        // needs it fails.
        if (path && globalParams != nullptr) {
            const GooString name(*font->getName());
            globalParams->addFontFile(&name, path.get());
            registeredFonts.insert(*font->getName());
        }
    }
    SplashOutputDev::updateFont(state);
}

void zorSplashOutputDev::beginString(GfxState* state, const GooString* s)
{
    SplashOutputDev::beginString(state, s);
    // Strings a Type 3 glyph shows are not the page's own.
    if (glyphDepth > 0)
        return;
    const int ordinal = shownStrings++;
    leavingOut = false;
    if (leftOut == nullptr || s == nullptr)
        return;
    const auto found = leftOut->find(ordinal);
    leavingOut = found != leftOut->end() && found->second == s->toStr();
}

void zorSplashOutputDev::endString(GfxState* state)
{
    SplashOutputDev::endString(state);
    if (glyphDepth == 0)
        leavingOut = false;
}

bool zorSplashOutputDev::beginType3Char(GfxState* state, double x, double y, double dx, double dy, CharCode code,
                                        const Unicode* u, int uLen)
{
    // True tells the engine the glyph is done: nothing to draw.
    if (leavingOut && glyphDepth == 0)
        return true;
    const bool done = SplashOutputDev::beginType3Char(state, x, y, dx, dy, code, u, uLen);
    if (!done)
        ++glyphDepth;
    return done;
}

void zorSplashOutputDev::endType3Char(GfxState* state)
{
    if (glyphDepth > 0)
        --glyphDepth;
    SplashOutputDev::endType3Char(state);
}

// ================================================================ pictures

void zorSplashOutputDev::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                   GfxImageColorMap* colorMap, bool interpolate, const int* maskColors, bool inlineImg)
{
    std::unique_ptr<Stream> own = zorJpegStream::replacing(str);
    SplashOutputDev::drawImage(state, ref, own ? own.get() : str, width, height, colorMap, interpolate, maskColors,
                               inlineImg);
}

void zorSplashOutputDev::drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                         GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                                         int maskWidth, int maskHeight, bool maskInvert, bool maskInterpolate)
{
    std::unique_ptr<Stream> own = zorJpegStream::replacing(str);
    SplashOutputDev::drawMaskedImage(state, ref, own ? own.get() : str, width, height, colorMap, interpolate, maskStr,
                                     maskWidth, maskHeight, maskInvert, maskInterpolate);
}

void zorSplashOutputDev::drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                                             int maskWidth, int maskHeight, GfxImageColorMap* maskColorMap,
                                             bool maskInterpolate)
{
    std::unique_ptr<Stream> own = zorJpegStream::replacing(str);
    std::unique_ptr<Stream> ownMask = zorJpegStream::replacing(maskStr);
    SplashOutputDev::drawSoftMaskedImage(state, ref, own ? own.get() : str, width, height, colorMap, interpolate,
                                         ownMask ? ownMask.get() : maskStr, maskWidth, maskHeight, maskColorMap,
                                         maskInterpolate);
}

void zorSplashOutputDev::drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                                  double originY, CharCode code, int nBytes, const Unicode* u, int uLen)
{
    if (leavingOut && glyphDepth == 0)
        return;
    GfxFont* font = state != nullptr ? state->getFont().get() : nullptr;
    if (font == nullptr)
        return;
    const char* encoding = getFontEncodingName(font);
    // A Differences array makes the codes the PDF's own.
    if (font != customFont) {
        customFont = font;
        const Ref* id = font->getID();
        const auto known = id != nullptr ? customEncodings.find(std::make_pair(id->num, id->gen))
                                         : customEncodings.end();
        if (known != customEncodings.end()) {
            customEncoding = known->second;
        } else {
            zorPDFFontFlags flags;
            Dict* inlineDict = nullptr;
            if (id != nullptr) {
                const auto found = inlineFontDicts.find(std::make_pair(id->num, id->gen));
                if (found != inlineFontDicts.end())
                    inlineDict = found->second.getDict();
            }
            customEncoding = documentXRef != nullptr &&
                             xpdf_readFontFlags(documentXRef, font, flags, inlineDict) && flags.customEncoding;
            if (id != nullptr)
                customEncodings[std::make_pair(id->num, id->gen)] = customEncoding;
        }
    }
    const bool custom = customEncoding;
    if (!custom && encoding != nullptr &&
        (strcasecmp(encoding, "WinAnsi") == 0 || strcasecmp(encoding, "MacRoman") == 0 ||
         strcasecmp(encoding, "MacExpert") == 0 || strcasecmp(encoding, "AdobeStandard") == 0) &&
        (code == 8 || code == 9 || code == 10 || code == 12 || code == 13))
        code = 32;
    if (cutAtHalf)
        cutGlyphAtHalf(state, x - originX, y - originY, code);
    SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
}

void zorSplashOutputDev::cutGlyphAtHalf(GfxState* state, double x, double y, CharCode code)
{
    // The engine's font for the state, made now if the state has changed
    // since the last glyph: the engine would make it before drawing.
    const double* text = state->getTextMat();
    const double* ctm = state->getCTM();
    const std::array<double, 10> key = {state->getFontSize(), state->getHorizScaling(), text[0], text[1], text[2],
                                        text[3], ctm[0], ctm[1], ctm[2], ctm[3]};
    if (cutFont != state->getFont().get() || key != cutKey) {
        doUpdateFont(state);
        cutFont = state->getFont().get();
        cutKey = key;
    }
    SplashFont* font = getCurrentFont();
    if (font == nullptr)
        return;
    // The glyph is smoothed into the font's cache, where the engine takes
    // it from, at each fraction of a pel it may be placed at; its levels
    // are cut there at half coverage. A glyph larger than the cache holds
    // is drawn smoothed.
    Splash* splash = getSplash();
    SplashClip* clip = splash != nullptr ? splash->getClip() : nullptr;
    if (clip == nullptr)
        return;
    double deviceX = 0, deviceY = 0;
    state->transform(x, y, &deviceX, &deviceY);
    if (!std::isfinite(deviceX) || !std::isfinite(deviceY) || std::fabs(deviceX) > 1e9 || std::fabs(deviceY) > 1e9)
        return;
    const int x0 = static_cast<int>(std::floor(deviceX)), y0 = static_cast<int>(std::floor(deviceY));
    for (int fraction = 0; fraction < splashFontFraction; ++fraction) {
        SplashGlyphBitmap glyph{};
        SplashClipResult where = splashClipAllOutside;
        if (!font->getGlyph(static_cast<int>(code), fraction, 0, &glyph, x0, y0, clip, &where))
            continue;
        if (glyph.aa && glyph.data != nullptr && !glyph.freeData) {
            const size_t size = static_cast<size_t>(glyph.w) * static_cast<size_t>(glyph.h);
            for (size_t i = 0; i < size; ++i)
                glyph.data[i] = glyph.data[i] >= 128 ? 255 : 0;
        }
        if (glyph.freeData)
            gfree(glyph.data);
    }
}

// ================================================================ a shading by itself

// Traces path into the state's path; false when it holds nothing.
bool zorSplashOutputDev::tracePath(const PelPath& path, GfxState* state)
{
    size_t at = 0;
    for (char op : path.ops) {
        if (op == 'h') {
            if (state->isCurPt())
                state->closePath();
            continue;
        }
        const size_t need = op == 'c' ? 6 : 2;
        if (at + need > path.xy.size())
            break;
        const double* p = path.xy.data() + at;
        at += need;
        if (op == 'm')
            state->moveTo(p[0], p[1]);
        else if (state->isCurPt() && op == 'l')
            state->lineTo(p[0], p[1]);
        else if (state->isCurPt() && op == 'c')
            state->curveTo(p[0], p[1], p[2], p[3], p[4], p[5]);
    }
    return state->isPath();
}

bool zorSplashOutputDev::renderShading(GfxShading* shading, const std::array<double, 6>& ctm, double tMin,
                                       double tMax, int width, int height, const PelPath* clip,
                                       ShadingPels* pels, SplashOutputDev* use)
{
    if (shading == nullptr)
        return false;
    return renderPels(ctm, width, height, clip, pels, [&](SplashOutputDev& device, GfxState& state) {
        switch (shading->getType()) {
        case 1:
            return device.functionShadedFill(&state, static_cast<GfxFunctionShading*>(shading));
        case 2:
            return device.axialShadedFill(&state, static_cast<GfxAxialShading*>(shading), tMin, tMax);
        case 3:
            return device.radialShadedFill(&state, static_cast<GfxRadialShading*>(shading), tMin, tMax);
        case 4:
        case 5: {
            // The engine fills a mesh with a parameter itself, not one whose
            // vertices carry colours.
            auto* mesh = static_cast<GfxGouraudTriangleShading*>(shading);
            return device.gouraudTriangleShadedFill(&state, mesh) ||
                   MeshPainter(device, state, shading).triangles(mesh);
        }
        case 6:
        case 7:
            return MeshPainter(device, state, shading).patches(static_cast<GfxPatchMeshShading*>(shading));
        default:
            return false;
        }
    }, use);
}

bool zorSplashOutputDev::renderFill(const PelPath& path, const unsigned char* rgb, const std::array<double, 6>& ctm,
                                    int width, int height, const PelPath* clip, ShadingPels* pels)
{
    return renderPainted(path, nullptr, rgb, ctm, width, height, clip, pels);
}

bool zorSplashOutputDev::renderStroke(const PelPath& path, GfxState& style, const unsigned char* rgb,
                                      const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                                      ShadingPels* pels)
{
    return renderPainted(path, &style, rgb, ctm, width, height, clip, pels);
}

bool zorSplashOutputDev::renderPainted(const PelPath& path, GfxState* pen, const unsigned char* rgb,
                                       const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                                       ShadingPels* pels)
{
    if (rgb == nullptr)
        return false;
    return renderPels(ctm, width, height, clip, pels, [&](SplashOutputDev& device, GfxState& state) {
        if (!tracePath(path, &state))
            return false;
        GfxColor colour = rgbColour(rgb);
        if (pen == nullptr) {
            state.setFillColorSpace(new GfxDeviceRGBColorSpace());
            state.setFillPattern(nullptr);
            state.setFillColor(&colour);
            device.updateFillColor(&state);
            if (path.evenOdd)
                device.eoFill(&state);
            else
                device.fill(&state);
            state.clearPath();
            return true;
        }
        state.setStrokeColorSpace(new GfxDeviceRGBColorSpace());
        state.setStrokePattern(nullptr);
        state.setStrokeColor(&colour);
        state.setLineWidth(pen->getLineWidth());
        double start = 0;
        std::vector<double> dash = pen->getLineDash(&start);
        state.setLineDash(std::move(dash), start);
        state.setLineCap(pen->getLineCap());
        state.setLineJoin(pen->getLineJoin());
        state.setMiterLimit(pen->getMiterLimit());
        state.setStrokeAdjust(pen->getStrokeAdjust());
        device.updateStrokeColor(&state);
        device.updateLineWidth(&state);
        device.updateLineDash(&state);
        device.updateLineCap(&state);
        device.updateLineJoin(&state);
        device.updateMiterLimit(&state);
        device.updateStrokeAdjust(&state);
        device.stroke(&state);
        state.clearPath();
        return true;
    });
}

bool zorSplashOutputDev::renderText(const GooString& s, GfxState& style, const std::array<double, 6>& ctm,
                                    int width, int height, const PelPath* clip, ShadingPels* pels)
{
    GfxFont* font = style.getFont().get();
    if (font == nullptr || getBitmapMode() != splashModeRGB8)
        return false;
    if (font->getType() == fontType3)
        return renderType3Text(s, style, ctm, width, height, clip, pels);
    const bool drawn = renderPels(
        ctm, width, height, clip, pels,
        [&](SplashOutputDev&, GfxState& page) {
            // The text state as the page has it, placed on the pels.
            std::unique_ptr<GfxState> state(style.copy(true));
            state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
            // Constant alpha goes with the picture, not into its pels.
            state->setFillOpacity(1);
            state->setStrokeOpacity(1);
            (void)page;
            updateAll(state.get());
            if (pendingError != nullptr)
                return false;
            // The glyphs one by one, as the page's drawing places them.
            beginString(state.get(), &s);
            forEachShownGlyph(state.get(), s, [&](const ShownGlyph& g) {
                drawChar(state.get(), g.x, g.y, g.dx, g.dy, g.originX, g.originY, g.code, g.bytes, g.u, g.uLen);
                return true;
            });
            endString(state.get());
            return pendingError == nullptr;
        },
        this, documentXRef);
    return painted(drawn, pels);
}

namespace {

// The fill and pen colours of the page's state, for a drawing of its own.
void takeColours(GfxState& from, GfxState& to)
{
    to.setFillColorSpace(from.getFillColorSpace()->copy());
    to.setFillColor(from.getFillColor());
    if (from.getStrokeColorSpace() != nullptr) {
        to.setStrokeColorSpace(from.getStrokeColorSpace()->copy());
        to.setStrokeColor(from.getStrokeColor());
    }
}

} // namespace

bool zorSplashOutputDev::painted(bool drawn, const ShadingPels* pels)
{
    // A drawing that met an error is taken back whole: the caller draws
    // the object another way.
    if (pendingError != nullptr) {
        delete pendingError;
        pendingError = nullptr;
        return false;
    }
    return drawn && std::any_of(pels->alpha.begin(), pels->alpha.end(), [](unsigned char a) { return a != 0; });
}

bool zorSplashOutputDev::renderType3Text(const GooString& s, GfxState& style, const std::array<double, 6>& ctm,
                                         int width, int height, const PelPath* clip, ShadingPels* pels)
{
    GfxFont* font = style.getFont().get();
    // A Type 3 glyph is a content stream of its font: the string is shown
    // by a drawing of its own, in the page's font itself (one written
    // inline in the resources has no object to name it by).
    if (font == nullptr || pdfDocument == nullptr || style.getFillColorSpace() == nullptr)
        return false;
    std::string content = "BT ";
    char number[320];
    const double* tm = style.getTextMat();
    std::snprintf(number, sizeof number, "%.9g %.9g %.9g %.9g %.9g %.9g Tm %.9g Tc %.9g Tw %.9g Tz %.9g Ts %d Tr ",
                  tm[0] * style.getFontSize(), tm[1] * style.getFontSize(), tm[2] * style.getFontSize(),
                  tm[3] * style.getFontSize(), style.getCurX(), style.getCurY(),
                  style.getCharSpace() / (style.getFontSize() != 0 ? style.getFontSize() : 1),
                  style.getWordSpace() / (style.getFontSize() != 0 ? style.getFontSize() : 1),
                  style.getHorizScaling() * 100, style.getRise() / (style.getFontSize() != 0 ? style.getFontSize() : 1),
                  style.getRender() & 3);
    content += number;
    content += '<';
    for (int i = 0; i < s.getLength(); ++i) {
        std::snprintf(number, sizeof number, "%02x", static_cast<unsigned char>(s.getChar(i)));
        content += number;
    }
    content += "> Tj ET";
    const bool drawn = renderPels(
        ctm, width, height, clip, pels,
        [&](SplashOutputDev&, GfxState&) {
            const PDFRectangle box(0, 0, width, height);
            Gfx glyphs(pdfDocument, this, nullptr, &box, nullptr);
            GfxState* state = glyphs.getState();
            state->setFont(style.getFont(), 1);
            // The user space as the page has it on these pels, in the
            // page's colours; constant alpha goes with the picture.
            state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
            takeColours(style, *state);
            state->setLineWidth(style.getLineWidth());
            updateAll(state);
            Object bytes(static_cast<Stream*>(new MemStream(content.c_str(), 0,
                                       static_cast<Goffset>(content.size()), Object(new Dict(documentXRef)))));
            glyphs.display(&bytes);
            return pendingError == nullptr;
        },
        this, documentXRef);
    return painted(drawn, pels);
}

bool zorSplashOutputDev::renderTiles(GfxState& style, GfxTilingPattern* pattern, const double* mat, int x0,
                                     int y0, int x1, int y1, double xStep, double yStep,
                                     const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                                     ShadingPels* pels)
{
    if (pattern == nullptr || mat == nullptr || pdfDocument == nullptr || getBitmapMode() != splashModeRGB8 ||
        style.getFillColorSpace() == nullptr)
        return false;
    const bool drawn = renderPels(
        ctm, width, height, clip, pels,
        [&](SplashOutputDev&, GfxState& page) {
            // An uncoloured pattern paints in the colour the page fills
            // with; constant alpha goes with the picture, not into its pels.
            takeColours(style, page);
            updateFillColor(&page);
            updateStrokeColor(&page);
            // The cells are drawn by a drawing of their own on these pels.
            const PDFRectangle box(0, 0, width, height);
            Gfx cells(pdfDocument, this, nullptr, &box, nullptr);
            cells.getState()->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
            // The engine repeats turned, skewed or mirrored cells (cairo's
            // under its upside-down space) as one bitmap out of step with
            // where the cells lie: drawn one by one instead, as many as are
            // drawn so elsewhere.
            const double cellCount = (static_cast<double>(x1) - x0) * (static_cast<double>(y1) - y0);
            const bool turned = (mat[1] != 0 || mat[2] != 0 || mat[0] < 0 || mat[3] < 0) &&
                                cellCount <= MAX_PATTERN_CELLS;
            if (turned || !tilingPatternFill(&page, &cells, pdfDocument->getCatalog(), pattern, mat, x0, y0, x1, y1,
                                             xStep, yStep)) {
                // Cells the engine leaves to its caller (few of them, or
                // stepped otherwise than their box) are drawn one by one.
                const double columns = static_cast<double>(x1) - x0, rows = static_cast<double>(y1) - y0;
                if (columns * rows > MAX_PATTERN_CELLS)
                    return false;
                // Cells meet edge to edge: smoothed, each one's edge pels
                // are covered in part twice over and come out pale, a seam
                // about every cell.
                const bool smooth = getVectorAntialias();
                setVectorAntialias(false);
                struct Smooth {
                    zorSplashOutputDev* device;
                    bool was;
                    ~Smooth() { device->setVectorAntialias(was); }
                } restore{this, smooth};
                for (int iy = y0; iy < y1; ++iy)
                    for (int ix = x0; ix < x1; ++ix) {
                        const double tx = ix * xStep, ty = iy * yStep;
                        const double m[6] = {mat[0], mat[1], mat[2], mat[3], tx * mat[0] + ty * mat[2] + mat[4],
                                             tx * mat[1] + ty * mat[3] + mat[5]};
                        cells.drawForm(pattern->getContentStream(), pattern->getResDict(), m, pattern->getBBox());
                    }
            }
            return pendingError == nullptr;
        },
        this, documentXRef);
    return painted(drawn, pels);
}

bool zorSplashOutputDev::renderPels(const std::array<double, 6>& ctm, int width, int height, const PelPath* clip,
                                    ShadingPels* pels, const std::function<bool(SplashOutputDev&, GfxState&)>& draw,
                                    SplashOutputDev* use, XRef* xref)
{
    if (pels == nullptr || width <= 0 || height <= 0)
        return false;
    SplashColor paper;
    paper[0] = paper[1] = paper[2] = 255;
    std::unique_ptr<SplashOutputDev> own;
    if (use == nullptr)
        own.reset(new SplashOutputDev(splashModeRGB8, 1, false, paper, true));
    SplashOutputDev& device = use != nullptr ? *use : *own;
    // A page of the pels' size at 72 dpi: its device space is the pels'.
    const PDFRectangle box(0, 0, width, height);
    GfxState state(72, 72, &box, 0, true);
    // Page 0: no page's own fonts to gather.
    device.startPage(use != nullptr ? 0 : 1, &state, xref);
    if (clip != nullptr && !clip->ops.empty()) {
        state.setCTM(1, 0, 0, 1, 0, 0);
        device.updateCTM(&state, 0, 0, 0, 0, 0, 0);
        if (tracePath(*clip, &state)) {
            if (clip->stroked) {
                state.setLineWidth(clip->penWidth);
                state.setLineCap(clip->cap);
                state.setLineJoin(clip->join);
                state.setMiterLimit(clip->miter);
                // The pen's caps and joins shape its region as they shape
                // its stroke.
                device.updateLineWidth(&state);
                device.updateLineCap(&state);
                device.updateLineJoin(&state);
                device.updateMiterLimit(&state);
                device.clipToStrokePath(&state);
            } else if (clip->evenOdd)
                device.eoClip(&state);
            else
                device.clip(&state);
        }
        state.clearPath();
    }
    state.setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
    device.updateCTM(&state, 0, 0, 0, 0, 0, 0);
    const bool drawn = draw(device, state);
    SplashBitmap* bitmap = device.getBitmap();
    if (!drawn || bitmap == nullptr || bitmap->getWidth() != width || bitmap->getHeight() != height ||
        bitmap->getAlphaPtr() == nullptr)
        return false;
    pels->width = width;
    pels->height = height;
    const size_t w = static_cast<size_t>(width);
    pels->rgb.resize(w * 3 * static_cast<size_t>(height));
    pels->alpha.resize(w * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bitmap->getDataPtr() + static_cast<ptrdiff_t>(y) * bitmap->getRowSize();
        std::memcpy(pels->rgb.data() + static_cast<size_t>(y) * w * 3, row, w * 3);
        std::memcpy(pels->alpha.data() + static_cast<size_t>(y) * w,
                    bitmap->getAlphaPtr() + static_cast<size_t>(y) * static_cast<size_t>(bitmap->getAlphaRowSize()),
                    w);
    }
    return true;
}

// ================================================================ glyph outlines

bool zorSplashOutputDev::glyphOutlines(GfxState* state, const GooString* s, size_t maxPoints, PelPath* path)
{
    GfxFont* gfxFont = state != nullptr ? state->getFont().get() : nullptr;
    if (gfxFont == nullptr || s == nullptr || path == nullptr || gfxFont->getType() == fontType3 ||
        getBitmap() == nullptr)
        return false;
    // The engine's font for the state's text matrix, size and scaling, as
    // its drawing of the string would make it. Its outlines come in user
    // space from the glyph's origin; the device's own page (one pel at 72
    // dpi) keeps the font's pels small.
    updateFont(state);
    doUpdateFont(state);
    SplashFont* splashFont = getCurrentFont();
    if (splashFont == nullptr)
        return false;
    const size_t opsBefore = path->ops.size(), xyBefore = path->xy.size();
    size_t points = path->xy.size() / 2;
    // A point of the glyph at the origin (x0, y0), onto the device.
    double x0 = 0, y0 = 0;
    auto place = [&](double x, double y) {
        double dx = 0, dy = 0;
        state->transform(x + x0, y + y0, &dx, &dy);
        if (!std::isfinite(dx) || !std::isfinite(dy))
            return false;
        path->xy.push_back(dx);
        path->xy.push_back(dy);
        return true;
    };
    bool whole = true;
    forEachShownGlyph(state, *s, [&](const ShownGlyph& g) {
        x0 = g.x - g.originX;
        y0 = g.y - g.originY;
        std::unique_ptr<SplashPath> glyph(splashFont->getGlyphPath(static_cast<int>(g.code)));
        const int length = glyph != nullptr ? glyph->getLength() : 0;
        if (length <= 0)
            return true;
        points += static_cast<size_t>(length);
        if (points > maxPoints)
            return whole = false;
        for (int i = 0; i < length; ++i) {
            double x = 0, y = 0;
            unsigned char f = 0;
            glyph->getPoint(i, &x, &y, &f);
            if ((f & splashPathFirst) != 0) {
                path->ops.push_back('m');
            } else if ((f & splashPathCurve) != 0 && i + 2 < length) {
                // A curve's two control points and its end, one operation.
                path->ops.push_back('c');
                for (int k = 0; k < 2; ++k, ++i) {
                    if (!place(x, y))
                        return whole = false;
                    glyph->getPoint(i + 1, &x, &y, &f);
                }
            } else {
                path->ops.push_back('l');
            }
            if (!place(x, y))
                return whole = false;
            if ((f & splashPathLast) != 0 && (f & splashPathClosed) != 0)
                path->ops.push_back('h');
        }
        return true;
    });
    if (!whole) {
        path->ops.resize(opsBefore);
        path->xy.resize(xyBefore);
    }
    return whole;
}

void zorSplashOutputDev::forEachShownGlyph(GfxState* state, const GooString& s,
                                           const std::function<bool(const ShownGlyph&)>& visit)
{
    GfxFont* font = state != nullptr ? state->getFont().get() : nullptr;
    if (font == nullptr)
        return;
    const double size = state->getFontSize(), charSpace = state->getCharSpace();
    const double wordSpace = state->getWordSpace(), hScale = state->getHorizScaling();
    const bool vertical = font->getWMode() != 0;
    double riseX = 0, riseY = 0;
    state->textTransformDelta(0, state->getRise(), &riseX, &riseY);
    double x = state->getCurX() + riseX, y = state->getCurY() + riseY;
    const char* p = s.c_str();
    for (int left = s.getLength(); left > 0;) {
        ShownGlyph g{0, 0, nullptr, 0, x, y, 0, 0, 0, 0};
        double dx = 0, dy = 0, ox = 0, oy = 0;
        g.bytes = font->getNextChar(p, left, &g.code, &g.u, &g.uLen, &dx, &dy, &ox, &oy);
        if (g.bytes <= 0)
            break;
        // The advance as the engine's showing of text counts it.
        const bool blank = g.bytes == 1 && *p == ' ';
        if (vertical) {
            dx *= size;
            dy = dy * size + charSpace + (blank ? wordSpace : 0);
        } else {
            dx = (dx * size + charSpace + (blank ? wordSpace : 0)) * hScale;
            dy *= size;
        }
        state->textTransformDelta(dx, dy, &g.dx, &g.dy);
        state->textTransformDelta(ox * size, oy * size, &g.originX, &g.originY);
        if (!visit(g))
            return;
        x += g.dx, y += g.dy;
        p += g.bytes, left -= g.bytes;
    }
}
