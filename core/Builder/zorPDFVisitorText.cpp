// zorPDFVisitor: text runs. Each text object becomes one PDF text object:
// the font (a standard PDF font by name, or the Helvetica face of the AFP
// font's attributes), character and word spacing, the run at the pen of the
// coordinate system, the pen advanced by the run's width, then underscore
// and overstrike lines outside the text object.
//
// Units: the coordinate system's native units (its resolution per inch, 240
// when it has none); the library measures in points, so a width w in points
// is w / 72 x resolution native units.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "zorAFPFont.h"
#include "zorAFPParserRecords.h"
#include "zorAliasFont.h"
#include "zorCodePage.h"
#include "zorCoordinateSystem.h"
#include "FontResource.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorMappingDef.h"
#include "zorPDFVisitor.h"
#include "zorSystemFonts.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"
#include "zorUtils.h"

const char* const zorPDFVisitor::aPDFFonts[STANDARD_FONT_COUNT] = {
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
    "Symbol", "-", "-", "-",
    "ZapfDingbats", "-", "-", "-",
    "AvantGarde-Book", "-", "AvantGarde-BookOblique", "-",
    "AvantGarde-Demi", "-", "AvantGarde-DemiOblique", "-",
    "Bookman-Demi", "-", "Bookman-DemiItalic", "-",
    "Bookman-Light", "-", "Bookman-LightItalic", "-",
    "Helvetica-Narrow", "Helvetica-Narrow-Bold", "Helvetica-Narrow-Oblique", "Helvetica-Narrow-BoldOblique",
    "NewCenturySchlbk-Roman", "NewCenturySchlbk-Bold", "NewCenturySchlbk-Italic", "NewCenturySchlbk-BoldItalic",
    "Palatino-Roman", "Palatino-Bold", "Palatino-Italic", "Palatino-BoldItalic",
    "Helvetica-Condensed", "Helvetica-Condensed-Bold", "Helvetica-Condensed-Oblique", "Helvetica-Condensed-BoldObl",
    "-", "-", "ZapfChancery-MediumItalic", "-",
    "ZPDF-Monospace", "-", "-", "-",
    "ZPDF-SmallCap", "-", "-", "-",
    "Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic",
};

namespace {

const size_t FONT_NAME_SIZE = 256;

bool logsFonts()
{
    return zorGlobalDSPool::logWith(ZOR_LOG_FONT) != nullptr;
}

bool sameName(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// The encoding a substitute font is set with: none for "NULL", "Symbol" for
// "SYMBOL", else WinAnsiEncoding. A font without an encoding of its own (no
// mapping definition entry names one) gets WinAnsiEncoding too: its text
// bytes are in the Windows code page, which a font without /Encoding would
// read in its built-in encoding, dropping or changing every accented letter.
const char* substituteEncoding(zorTextObject* text, zorAFPFont* font)
{
    const char* name = text->getMappedFont() != nullptr ? text->getMappedFont()->getEncoding() : font->getEncoding();
    if (zorUtils::isEmpty(name))
        return "WinAnsiEncoding";
    if (strcasecmp(name, "NULL") == 0)
        return nullptr;
    if (strcasecmp(name, "SYMBOL") == 0)
        return "Symbol";
    return "WinAnsiEncoding";
}

// Differences of the text's mapped code page: their text and the code page
// name, or nothing.
struct Differences {
    const char* text = nullptr;
    size_t length = 0;
    const char* codePageName = nullptr;
};

Differences differencesOf(zorTextObject* text, zorAFPFont* font)
{
    Differences d;
    zorCodePage* page = nullptr;
    const char* name = nullptr;
    if (zorMappedRes* mapped = text->getMappedFont()) {
        page = mapped->getMappedCodePage();
        name = mapped->getCodePageName();
    } else if (font->isSFResource()) {
        page = font->getMappedCodePage();
        name = font->getCodePageName();
    }
    if (page != nullptr && page->isDifferencesExist() && !zorUtils::isEmpty(page->getDifferences())) {
        d.text = page->getDifferences();
        d.length = std::strlen(d.text);
        d.codePageName = name;
    }
    return d;
}

float resolutionOf(zorCoordinateSystem* cs)
{
    return cs != nullptr && cs->getResolution() != 0 ? static_cast<float>(cs->getResolution()) : 240.0f;
}

} // namespace

// ---- font selection

char* zorPDFVisitor::getFontNameFromArray(char* out, const char* family, const char* weight, bool italic)
{
    if (out == nullptr)
        return out;
    int found = -1;
    for (int i = 0; family != nullptr && i < STANDARD_FONT_COUNT && found < 0; ++i)
        if (strcasecmp(aPDFFonts[i], family) == 0)
            found = i;
    if (found < 0 && family != nullptr) {
        std::string roman = std::string(family) + "-Roman";
        for (int i = 0; i < STANDARD_FONT_COUNT && found < 0; ++i)
            if (strcasecmp(aPDFFonts[i], roman.c_str()) == 0)
                found = i;
    }
    if (found < 0 && family != nullptr) {
        // The typefaces whose standard font their name makes plain, however
        // written ("TimesNewRoman", "Arial", "Courier New"): their standard
        // font rather than another typeface's.
        static const struct {
            const char* family;
            const char* standard;
        } STANDARD_FAMILIES[] = {
            {"Times New Roman", "Times-Roman"}, {"Times", "Times-Roman"}, {"Arial", "Helvetica"},
            {"Helvetica", "Helvetica"},         {"Courier New", "Courier"}, {"Courier", "Courier"},
        };
        const std::string plain = zorSystemFonts::familyOf(family, nullptr, nullptr);
        for (const auto& f : STANDARD_FAMILIES)
            if (strcasecmp(plain.c_str(), f.family) == 0)
                for (int i = 0; i < STANDARD_FONT_COUNT && found < 0; ++i)
                    if (std::strcmp(aPDFFonts[i], f.standard) == 0)
                        found = i;
        // Another typeface stands for the standard font the system's
        // aliases make metric-compatible with it (Ghostscript's NimbusRoman
        // for Times).
        if (found < 0) {
            const std::string standard = zorSystemFonts::standardFamilyOf(family);
            for (const auto& f : STANDARD_FAMILIES)
                if (!standard.empty() && strcasecmp(standard.c_str(), f.family) == 0)
                    for (int i = 0; i < STANDARD_FONT_COUNT && found < 0; ++i)
                        if (std::strcmp(aPDFFonts[i], f.standard) == 0)
                            found = i;
        }
    }
    if (found < 0) {
        out[0] = '\0';
        return out;
    }
    // The style is counted from the group's regular face, whichever face of
    // the group the name matched: "Helvetica-Bold" in bold stays bold.
    int index = found - found % 4 + (sameName(weight, "BOLD") ? 1 : 0) + (italic ? 2 : 0);
    if (index < STANDARD_FONT_COUNT && std::strcmp(aPDFFonts[index], "-") != 0) {
        std::strncpy(out, aPDFFonts[index], FONT_NAME_SIZE - 1);
        out[FONT_NAME_SIZE - 1] = '\0';
    }
    return out;
}

float zorPDFVisitor::fontSizeOf(int height)
{
    if (height == -1)
        return 10.0f;
    return static_cast<float>(height == 0 ? 1 : height) / 10.0f;
}

void zorPDFVisitor::setFont(zorTextObject* text, zorAFPFont* font, int mode)
{
    // A font without representation has no attributes to choose by; a
    // font carried as a data object brings its own file.
    if (font == nullptr || (font->getIPFontRepresentation() == nullptr && !font->isDataObject()) || mode < 0 ||
        mode > 2) {
        setDefPDFFont("Helvetica");
    } else if (mode != 0 || !setAFPFontItself(text, font, false)) {
        // A substitute; in mode 0 for a font whose own glyphs cannot be
        // drawn, by reference.
        setSubRefFont(text, font, mode == 0 ? 1 : mode);
        currentAFPFont = font;
    }
    // Every text is shown in a font: a path that left none current takes
    // the default.
    if (pdfDoc != nullptr && zorUtils::isEmpty(zpdf_getCurrentFontName(pdfDoc)))
        setDefPDFFont("Helvetica");
}

void zorPDFVisitor::setDefPDFFont(const char* name)
{
    setLibraryFont(name, 10.0f);
}

void zorPDFVisitor::setRecordFont(float points)
{
    setLibraryFont("Courier", points);
}

void zorPDFVisitor::setLibraryFont(const char* name, float points)
{
    const char* current = pdfDoc != nullptr ? zpdf_getCurrentFontName(pdfDoc) : nullptr;
    if (current == nullptr)
        current = "";
    const int previousHeight = currentFontHeight;
    const bool same = strcasecmp(name, current) == 0;
    // The height in tenths of a point, as the font heights are kept.
    const int height = static_cast<int>(points * 10 + 0.5f);
    if (currentFontHeight != height || currentAFPFont != nullptr || !same) {
        currentAFPFont = nullptr;
        currentFontHeight = height;
        currentCodePageName.clear();
        fontLocalMapId = etFontLocalMapId = 256;
        if (logsFonts())
            logFontDetails(nullptr, nullptr, nullptr, true);
    }
    if (previousHeight == height && same)
        return;
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }
    int rc = zpdf_setFont(pdfDoc, name, "WinAnsiEncoding", 0, 0, 0, height / 10.0f, nullptr, nullptr);
    checkLibraryCall("setDefPDFFont()->zpdf_setFont()", rc);
}

void zorPDFVisitor::setSubRefFont(zorTextObject* text, zorAFPFont* font, int mode)
{
    if (text == nullptr || font == nullptr)
        return;
    zorMappedRes* mapped = text->getMappedFont();
    int localId = text->getCodedFontLocalId();
    if (localId == 0 && mapped != nullptr)
        localId = mapped->getLocalID();
    if (localId == 0 && currentAFPFont != nullptr && currentAFPFont->getId() != font->getId())
        localId = font->getId();
    const char* libraryFont = pdfDoc != nullptr ? zpdf_getCurrentFontName(pdfDoc) : nullptr;
    if (!zorUtils::isEmpty(libraryFont)) {
        if (text->isSFObject() ? font == currentAFPFont : localId == fontLocalMapId)
            return;
    }
    fontLocalMapId = etFontLocalMapId = localId;

    const float scaling = static_cast<float>(text->mappedFontScale() * 100);
    if (horizontalScaling != 100 || scaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, scaling);
        horizontalScaling = scaling;
    }

    // A font the page carries as a data object, or a PC font file of the
    // name, else a standard font by name or alias, else the Helvetica face
    // of the attributes.
    if (text->isGOCAText() && getCodePageUsedCharObj(text, font, false) == nullptr) {
        // Character strings of graphics count no used characters: the
        // Helvetica face of the attributes by name.
        char name[FONT_NAME_SIZE];
        std::snprintf(name, sizeof name, "Helvetica%s%s%s", font->isBold() || font->isItalic() ? "-" : "",
                      font->isBold() ? "Bold" : "", font->isItalic() ? "Oblique" : "");
        int rc = zpdf_setFont(pdfDoc, name, "WinAnsiEncoding", 0, 0, 0, fontSizeOf(font->getHeight()), nullptr,
                              nullptr);
        checkLibraryCall("setSubRefFont()->zpdf_setFont()", rc);
    } else {
        const bool named = !zorUtils::isEmpty(font->getAfpFontName());
        int result = -1;
        if (font->isDataObject())
            result = setDataFont(text, font, mode);
        else if (named)
            result = setExternalFont(text, font, mode);
        if (result == -1 && named)
            result = checkAndSetStandardFont(text, font);
        if (result == -1) {
            fillPCFontUsingAttr(text, font);
            chkResAndSetFont(text, font, nullptr);
        } else if (result < -1) {
            // A data object that holds no usable TrueType font: the text
            // is shown in the default font, never without one.
            setDefPDFFont("Helvetica");
        }
    }

    currentAFPFont = font;
    currentFontHeight = font->getHeight();
    const char* page = mapped != nullptr ? mapped->getCodePageName() : settings->getDefaultAFPCodePage();
    currentCodePageName = page != nullptr ? page : "";
    if (logsFonts())
        logFontDetails(text, mapped, text->getAfpFont(), true);
}

int zorPDFVisitor::checkAndSetStandardFont(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr)
        return -1;
    tagCODEPAGE_USEDCHAR* used = getCodePageUsedCharObj(text, font, true);
    if (used->fontKind == 0)
        fillPCFont(text, font, used);
    if (used->fontKind != 3)
        return -1;
    chkResAndSetFont(text, font, used);
    return 1;
}

void zorPDFVisitor::fillPCFont(zorTextObject*, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    if (font == nullptr || used == nullptr || zorUtils::isEmpty(font->getAfpFontName()))
        return;
    const char* weight = font->isBold() ? "BOLD" : "MEDIUM";
    char name[FONT_NAME_SIZE] = {};
    getFontNameFromArray(name, font->getAfpFontName(), weight, font->isItalic());
    if (zorLinkedList<zorAliasFont>* aliases = font->getAliasNamesList()) {
        for (zorNode<zorAliasFont>* node = aliases->getFirst(); node != nullptr && name[0] == '\0';
             node = node->getNextNodePtr())
            if (node->getInfo() != nullptr)
                getFontNameFromArray(name, node->getInfo()->getName(), weight, font->isItalic());
    }
    if (name[0] == '\0')
        return;
    std::snprintf(used->usedFontName, sizeof used->usedFontName, "%s", name);
    used->bold = font->isBold();
    used->italic = font->isItalic();
    used->fontKind = 3;
}

void zorPDFVisitor::fillPCFontUsingAttr(zorTextObject* text, zorAFPFont* font)
{
    tagCODEPAGE_USEDCHAR* used = getCodePageUsedCharObj(text, font, true);
    if (used == nullptr)
        return;
    const bool bold = font->isBold();
    const bool italic = font->isItalic();
    std::snprintf(used->usedFontName, sizeof used->usedFontName, "Helvetica%s%s%s", bold || italic ? "-" : "",
                  bold ? "Bold" : "", italic ? "Oblique" : "");
    used->fontKind = 1;
    used->bold = bold;
    used->italic = italic;
}

void zorPDFVisitor::chkResAndSetFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    if (text == nullptr || font == nullptr)
        return;
    if (used == nullptr)
        used = getCodePageUsedCharObj(text, font, true);
    used->embeddingMode = 1;
    if (std::strcmp(used->codePageName, "ALLCDEPG") == 0)
        setStandardFont(text, font, used);
    else
        setStandardFontWithWidth(text, font, used);
}

void zorPDFVisitor::setStandardFont(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    Differences d = differencesOf(text, font);
    if (text->getMappedFont() == nullptr)
        d = Differences();
    std::string name = used->usedFontName;
    zorFontRepresentation* rep = font->getIPFontRepresentation();
    if (d.text != nullptr && rep != nullptr && font->isAFPFont()) {
        const char* cs = font->getCharacterSetName();
        name = std::string(zorUtils::isEmpty(cs) ? "NULL" : cs) + "_" + used->codePageName;
    }
    const char* current = zpdf_getCurrentFontName(pdfDoc);
    if (currentFontHeight == font->getHeight() && sameName(name.c_str(), current))
        return;
    int rc = zpdf_setFontUsingStream(pdfDoc, 0, name.c_str(), used->usedFontName, substituteEncoding(text, font),
                                     used->firstUsedChar, fontSizeOf(font->getHeight()), used->lastUsedChar, nullptr,
                                     nullptr, nullptr, nullptr, 0, d.codePageName, d.text,
                                     static_cast<int64_t>(d.length), nullptr, used->usedCharCount);
    checkLibraryCall("setStandardFontWithWidth()->zpdf_setFontUsingStream()", rc);
}

void zorPDFVisitor::setStandardFontWithWidth(zorTextObject* text, zorAFPFont* font, tagCODEPAGE_USEDCHAR* used)
{
    zorFontRepresentation* rep = font->getIPFontRepresentation();
    if (rep == nullptr)
        return;
    std::string name;
    if (font->isAFPFont()) {
        const char* cs = font->getCharacterSetName();
        name = std::string(zorUtils::isEmpty(cs) ? "NULL" : cs) + "_" + used->codePageName;
    } else {
        const char* own = font->getName();
        name = zorUtils::isEmpty(own) ? "NULL" : own;
    }
    const char* current = zpdf_getCurrentFontName(pdfDoc);
    if (currentFontHeight == font->getHeight() && sameName(name.c_str(), current))
        return;
    Differences d = differencesOf(text, font);
    // The widths of the AFP font (or its .zfm record), so the substitute
    // keeps the AFP line lengths.
    prepareWidthArray(text, font, used);
    int rc = zpdf_setFontUsingStream(pdfDoc, 0, name.c_str(), used->usedFontName, substituteEncoding(text, font),
                                     used->firstUsedChar, fontSizeOf(font->getHeight()), used->lastUsedChar, used->widths,
                                     nullptr, nullptr, nullptr, 0, d.codePageName, d.text,
                                     static_cast<int64_t>(d.length), nullptr, used->usedCharCount);
    checkLibraryCall("setStandardFontWithWidth()->zpdf_setFontUsingStream()", rc);
}

// ---- text writing

void zorPDFVisitor::writeTextObject(zorTextObject* text)
{
    if (text == nullptr || pdfDoc == nullptr)
        return;
    if (text->getAfpFont() == nullptr && text->getMappedFont() != nullptr)
        text->setAfpFont(dynamic_cast<zorAFPFont*>(text->getMappedFont()->getMappedRes()));
    moveAbsolutePosition(text);
    // Marked where it starts: a page that tags its own text reads the line
    // from there.
    markContent(text, MARK_SHARED);
    text->setRotation(text->getIAxisRot(), 0);
    setZPDFColor(text);
    // Given back after everything the text sets inside (its rendering mode
    // too): declared before it.
    struct Turned {
        zorPDFVisitor* visitor;
        bool on;
        ~Turned()
        {
            if (on)
                visitor->endTurnedText();
        }
    } turned{this, beginTurnedText(text)};
    // Invisible text stays searchable text that shows nothing (rendering
    // mode 3); the mode is a text state that outlives the text object, so
    // it is set back for the next text.
    struct Unseen {
        _zpdf_doc* doc;
        bool on;
        ~Unseen()
        {
            if (on)
                zpdf_setTextRenderingMode(doc, 0);
        }
    } unseen{pdfDoc, text->isInvisible()};
    if (unseen.on)
        zpdf_setTextRenderingMode(pdfDoc, 3);
    const StrokedText stroked(this, text);
    if (text->isRecordText() && text->getAfpFont() == nullptr) {
        writeRecordText(text);
        return;
    }

    zorAFPFont* font = text->getAfpFont();
    int mode = 1;
    if (writeTextUsingGlyphIds(text, font) || writeTextUsingType3Procedures(text, font) ||
        writeTextUsingType3Glyphs(text, font)) {
        // A font the input embeds is shown in its own program, a Type 3
        // font in its own procedures, else, where its letters no reader
        // knows, in its own glyph images.
        mode = -1;
    } else if (font != nullptr && !font->doesFontMetricExist()) {
        zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
        const char* cs = font->getCharacterSetName();
        if (!zorUtils::isEmpty(cs))
            mode = mapping != nullptr ? mapping->getProcessFlag(cs) : 0;
        else if (font->isSFResource())
            mode = mapping != nullptr ? mapping->getProcessFlag(font->getAfpFontName()) : 0;
        else if (font->isDataObject())
            mode = 2;
        // Character strings of graphics count no used characters: they
        // take the substitute.
        const bool counted = !text->isGOCAText() || getCodePageUsedCharObj(text, font, false) != nullptr;
        if (mode == 0 && (!counted || !checkAFPResources(text, font)))
            mode = 1;
    }
    if (mode == 0)
        writeTextUsingAFPFont(text);
    else if (mode == 1 || mode == 2)
        writeTextUsingSub(text, mode);

    if (logsFonts()) {
        const int state = isPresentable(text);
        const char* how = state == -3 ? "Suppressed & Removed" : state == -2 ? "Removed" : state == -1 ? "Suppressed" : "";
        const char* shown = text->getText() != nullptr ? reinterpret_cast<const char*>(text->getText()) : "";
        zorGlobalDSPool::logWith(ZOR_LOG_FONT)
            ->log("\n  @(%.2f,%.2f)>%s< %s", text->getAbsoluteXPos(), text->getAbsoluteYPos(), shown, how);
    }
}

bool zorPDFVisitor::beginTurnedText(zorTextObject* text)
{
    if (text == nullptr || pdfDoc == nullptr || text->getTextMatrix() == nullptr || text->getCTM() == nullptr ||
        text->getFontSize() == 0)
        return false;
    // A Type 3 font of the input's own procedures takes the residual into
    // its matrix.
    zorAFPFont* font = text->getAfpFont();
    zorFontRepresentation* representation = font != nullptr ? font->getIPFontRepresentation() : nullptr;
    if (representation != nullptr && representation->getType() == ZOR_REP_TYPE3 &&
        static_cast<zorType3FontRepresentation*>(representation)->getProcedures() != nullptr)
        return false;
    // The input's size in points: the height of its text space on the page.
    const double* tm = text->getTextMatrix();
    const double* ctm = text->getCTM();
    const double upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0;
    const double x1 = tm[2] * text->getFontSize(), y1 = tm[3] * text->getFontSize();
    const double size = std::hypot(ctm[0] * x1 + ctm[2] * y1, ctm[1] * x1 + ctm[3] * y1) * 72.0 / upi;
    if (!std::isfinite(size) || size < 0.01 || size > 1e5)
        return false;
    // What the input does beyond the size, the horizontal scaling and the
    // rotation the text is written along, in that rotation's axes: turned
    // back onto the page's.
    const double angle = text->getRotation();
    double k[4];
    if (!type3Residual(text, size, angle, k))
        return false;
    // The residual is taken in glyph space, before the size and the page's
    // Tz (as a font's matrix takes it): moved past the size and the
    // scaling written, which holds the text matrix's own widening too.
    const double th = pageScalingOf(text), tz = inputScalingOf(text);
    k[0] *= tz / th;
    k[1] /= th;
    k[2] *= tz;
    const double r = angle * M_PI / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double a[4] = {k[0] * c - k[1] * s, k[0] * s + k[1] * c, k[2] * c - k[3] * s, k[2] * s + k[3] * c};
    const double x[4] = {c * a[0] - s * a[2], c * a[1] - s * a[3], s * a[0] + c * a[2], s * a[1] + c * a[3]};
    const double det = x[0] * x[3] - x[1] * x[2];
    if (std::fabs(x[0] - 1) < 2e-3 && std::fabs(x[1]) < 2e-3 && std::fabs(x[2]) < 2e-3 && std::fabs(x[3] - 1) < 2e-3)
        return false;
    if (!std::isfinite(det) || std::fabs(det) < 1e-3 || std::fabs(det) > 1e3)
        return false;
    // About the text's origin, where the writers start it.
    const double ox = x_Domain2Points(pdfDoc, coordinateSystem->getNativeXPos());
    const double oy = y_Domain2Points(pdfDoc, coordinateSystem->getNativeYPos());
    zpdf_gsave(pdfDoc);
    zpdf_rawConcat(pdfDoc, static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]),
                   static_cast<float>(x[3]), static_cast<float>(ox - (ox * x[0] + oy * x[2])),
                   static_cast<float>(oy - (ox * x[1] + oy * x[3])));
    checkLibraryCall("beginTurnedText()->zpdf_rawConcat()");
    turnedState = writtenState();
    textTurned = true;
    return true;
}

void zorPDFVisitor::endTurnedText()
{
    textTurned = false;
    // Q ends the text object the writers leave open for the next text.
    zpdf_grestore(pdfDoc);
    checkLibraryCall("endTurnedText()->zpdf_grestore()");
    // The colours and line state are those before the q again; the font
    // is set anew for the next text (the library measures in the font it
    // set last).
    restoreWrittenState(turnedState);
    forgetCurrentFont();
}

unsigned long zorPDFVisitor::beginText(zorTextObject* text, zorAFPFont* font, int mode)
{
    if (text == nullptr)
        return 0;
    beginText(0);
    setFont(text, font, mode);
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const char* converted = reinterpret_cast<const char*>(text->getText());
    const bool blanks = mode != 0 && zorTextObject::isIncrementSet(text->getVariableSpaceIncrement()) &&
                        converted != nullptr && std::strchr(converted, ' ') != nullptr;
    return setSpacing(text, upi, blanks);
}

float zorPDFVisitor::pageScalingOf(const zorTextObject* text)
{
    const float h = text != nullptr ? text->getHScaleFactor() : 1;
    return std::isfinite(h) && h > 0.001f && h < 1000 ? h : 1;
}

unsigned long zorPDFVisitor::setSpacing(zorTextObject* text, float upi, bool blanks)
{
    unsigned long flags = 0;
    // A PDF page's horizontal scaling narrows or widens the glyphs, and the
    // character and word spacing with them, as it does there: it is
    // written as scaling, never folded into the widths.
    const float scaled = pageScalingOf(text);
    if (scaled != 1) {
        scalingBeforeText = pdfDoc->horizontalScaling;
        zpdf_setHorizontalScaling(pdfDoc, scalingBeforeText * scaled);
        flags |= 4;
    }
    // The blank's own width, before any spacing counts in it.
    const float blankWidth = blanks ? zpdf_stringWidth(pdfDoc, " ", 1) - pdfDoc->characterSpacing - pdfDoc->wordSpacing : 0;
    float characterSpacing = 0;
    if (zorTextObject::isIncrementSet(text->getInterCharacterIncrement())) {
        characterSpacing = text->getInterCharacterIncrement() * 72 / upi;
        zpdf_setCharacterSpacing(pdfDoc, characterSpacing);
        flags |= 2;
    }
    // A blank advances by its variable space (Tw is what the blank's width
    // and the character spacing, which PDF gives every code, leave of it).
    if (blanks) {
        zpdf_setWordSpacing(pdfDoc, text->getVariableSpaceAdvance() * 72 / upi - blankWidth - characterSpacing);
        flags |= 1;
    }
    return flags;
}

void zorPDFVisitor::endText(unsigned long flags)
{
    if (flags & 1)
        zpdf_setWordSpacing(pdfDoc, 0);
    if (flags & 2)
        zpdf_setCharacterSpacing(pdfDoc, 0);
    if (flags & 4)
        zpdf_setHorizontalScaling(pdfDoc, scalingBeforeText);
    zpdf_endText(pdfDoc);
    checkLibraryCall("endText(unsigned long)->zpdf_endText()");
}

namespace {

bool rotatedCharacters(zorTextObject* text) { return text->getCharRotation() != 0 && text->getCharRotation() != 360; }

} // namespace

// A text in its AFP font: shown in the PDF font made of the font's own
// glyphs (or its substitute where the font has none), the bytes as the
// font's code points; a variable space increment widens the space runs by
// horizontal scaling.
void zorPDFVisitor::writeTextUsingAFPFont(zorTextObject* text)
{
    if (text == nullptr || isTextNULL(text, reinterpret_cast<const char*>(text->getText()),
                                      text->getText() != nullptr ? static_cast<int>(std::strlen(
                                                                        reinterpret_cast<const char*>(text->getText())))
                                                                 : 0))
        return;
    zorAFPFont* font = text->getAfpFont();
    assertTextForOutline(text, font);
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    if (writeTextChunks(text, font)) {
        _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
        handleUnderScore(text, font, start, end);
        return;
    }
    unsigned long flags = beginText(text, font, 0);
    const int increment = static_cast<int16_t>(static_cast<int>(text->getVariableSpaceIncrement()));
    const char* bytes = reinterpret_cast<const char*>(text->getText());
    int length = static_cast<int>(std::strlen(bytes));
    // The text is shown in the working code page (its space is 0x20), or
    // in the print file's own bytes where the font is coded by them.
    char space = ' ';
    if (showsOwnCodes(text, font)) {
        length = std::min(length, static_cast<int>(text->getOrgTextStored()));
        bytes = text->getOrgText();
        zorCodePage* page = text->getMappedFont() != nullptr ? text->getMappedFont()->getMappedCodePage()
                                                             : font->getMappedCodePage();
        const int own = page != nullptr ? page->getSpaceCharCodePoint() : -1;
        space = static_cast<char>(own > 0 && own < 256 ? own : 0x40);
    }
    if (increment != 0 && increment != -1 && font != nullptr) {
        writeVSpaceTextUsingAFPFont(text, font, bytes, length, space);
    } else if (length > 0) {
        const float width = zpdf_stringWidth(pdfDoc, bytes, length) / 72 * resolutionOf(coordinateSystem);
        if (isPresentable(text) > 0) {
            if (rotatedCharacters(text)) {
                writeRotatedText(text, font, bytes, length);
            } else {
                zpdf_textAligned(pdfDoc, 0, bytes, length, coordinateSystem->getNativeXPos(),
                                 coordinateSystem->getNativeYPos(), std::trunc(text->getRotation()));
                checkLibraryCall("writeTextUsingAFPFont()->zpdf_textAligned(2)");
            }
        }
        coordinateSystem->incrementIValue(width);
    }
    endText(flags);
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
}

bool zorPDFVisitor::writeTextChunks(zorTextObject* text, zorAFPFont* font)
{
    zorLinkedList<_vmr_text_chunk>* chunks = text->getTextChunks();
    if (chunks == nullptr || chunks->getFirst() == nullptr || text->getCodePointLength() != 2)
        return false;
    const int ownSubset = text->getFontSubsetId();
    const float resolution = resolutionOf(coordinateSystem);
    const bool shown = isPresentable(text) > 0;
    for (zorNode<_vmr_text_chunk>* n = chunks->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
        const _vmr_text_chunk* chunk = n->getInfo();
        // Code points no subset maps have no glyph to show.
        if (chunk == nullptr || chunk->fontSubsetId < 0 || chunk->text == nullptr || chunk->textLength <= 0)
            continue;
        text->setFontSubsetId(chunk->fontSubsetId);
        const unsigned long flags = beginText(text, font, 0);
        const float width = zpdf_stringWidth(pdfDoc, chunk->text, chunk->textLength) / 72 * resolution;
        if (shown) {
            if (rotatedCharacters(text)) {
                writeRotatedText(text, font, chunk->text, chunk->textLength);
            } else {
                zpdf_textAligned(pdfDoc, 0, chunk->text, chunk->textLength, coordinateSystem->getNativeXPos(),
                                 coordinateSystem->getNativeYPos(), std::trunc(text->getRotation()));
                checkLibraryCall("writeTextUsingAFPFont()->zpdf_textAligned(2)");
            }
        }
        coordinateSystem->incrementIValue(width);
        endText(flags);
    }
    text->setFontSubsetId(ownSubset);
    return true;
}

void zorPDFVisitor::writeVSpaceTextUsingAFPFont(zorTextObject* text, zorAFPFont* font, const char* bytes, int length,
                                                char space)
{
    if (text == nullptr || font == nullptr || bytes == nullptr)
        return;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const float resolution = resolutionOf(coordinateSystem);
    // A blank advances by the variable space alone, without the
    // character spacing the letters take: a run of blanks is shown without
    // it, scaled to that advance. The letters keep the scaling they are
    // shown with (a page's, or the font mapping's), set back after each run
    // of blanks.
    const float characterSpacing = pdfDoc->characterSpacing;
    const float letterScaling = pdfDoc->horizontalScaling > 0 ? pdfDoc->horizontalScaling : 100;
    const float blank = text->getVariableSpaceAdvance() * 72 / upi;
    float scaling = 0;
    // The blank as the library measures one code: without character
    // spacing, scaled; its width at a scaling of 100 here.
    const float spaceWidth = zpdf_stringWidth(pdfDoc, &space, 1) * 100 / letterScaling;
    if (std::memchr(bytes, space, static_cast<size_t>(length)) != nullptr && spaceWidth > 0)
        scaling = 100 * blank / spaceWidth;
    const bool shown = isPresentable(text) > 0;
    for (int at = 0; at < length;) {
        const bool spaces = bytes[at] == space;
        int end = at;
        while (end < length && (bytes[end] == space) == spaces)
            ++end;
        const int n = end - at;
        const bool last = end == length;
        if (spaces && scaling != 0) {
            zpdf_setHorizontalScaling(pdfDoc, scaling);
            if (characterSpacing != 0)
                zpdf_setCharacterSpacing(pdfDoc, 0);
        }
        const float width =
            (spaces && scaling != 0 ? blank * n : zpdf_stringWidth(pdfDoc, bytes + at, n)) / 72 * resolution;
        if (shown) {
            if (rotatedCharacters(text)) {
                writeRotatedText(text, font, bytes + at, n);
            } else {
                zpdf_textAligned(pdfDoc, 0, bytes + at, n, coordinateSystem->getNativeXPos(),
                                 coordinateSystem->getNativeYPos(), std::trunc(text->getRotation()));
                checkLibraryCall(last ? "writeVSpaceTextUsingAFPFont()->zpdf_textAligned(2)"
                                      : "writeVSpaceTextUsingAFPFont()->zpdf_textAligned(1)");
            }
        }
        if (spaces && scaling != 0) {
            zpdf_setHorizontalScaling(pdfDoc, letterScaling);
            if (characterSpacing != 0)
                zpdf_setCharacterSpacing(pdfDoc, characterSpacing);
        }
        coordinateSystem->incrementIValue(width);
        at = end;
    }
}

namespace {

// Whether the input sets a glyph of a placed word on the next one (at no
// width, a code its widths leave out): such words are written glyph by
// glyph, as the input places them; fitted to their width, their letters
// would stand apart. size: the font's, in points.
bool glyphsStacked(zorTextObject* text, float size)
{
    const std::vector<zorTextObject::PlacedWord>& places = text->getPlacedWords();
    const std::vector<float>& starts = text->getGlyphStarts();
    if (places.empty() || starts.size() < places.back().end)
        return false;
    // A glyph the input advances by less than a twentieth of the size
    // (a code its widths leave out, at no width) stands on the next one.
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const float least = size / 20 / 72 * upi;
    for (const zorTextObject::PlacedWord& place : places)
        for (size_t i = place.first; i + 1 < place.end; ++i)
            if (starts[i + 1] - starts[i] < least)
                return true;
    return false;
}

} // namespace

void zorPDFVisitor::writeTextUsingSub(zorTextObject* text, int mode)
{
    if (text == nullptr)
        return;
    // A text whose converted bytes lose letters (a ligature glyph of PDF
    // input: "fi" read as one character) is shown as a reader reads it.
    const char* converted = text->getReadingText() != nullptr ? text->getReadingText()
                                                              : reinterpret_cast<const char*>(text->getText());
    const int length = converted != nullptr ? static_cast<int>(std::strlen(converted)) : 0;
    if (isTextNULL(text, converted, length))
        return;
    zorAFPFont* font = text->getAfpFont();
    assertTextForOutline(text, font);
    if (writeTextUsingUnicodeFont(text, font, mode))
        return;
    // PDF input: each word where the input placed it, its ligatures in
    // their letters.
    const unsigned char* bytes = text->getText();
    const std::vector<int> own(bytes, bytes != nullptr ? bytes + std::strlen(reinterpret_cast<const char*>(bytes)) : bytes);
    const std::vector<std::vector<int>> words = placedWordCharacters(text, own, false);
    if (!words.empty()) {
        beginText(0);
        setFont(text, font, mode);
        if (writeRunAtInputWidths(text, font, own))
            return;
        const bool glyphsPlaced = glyphsStacked(text, pdfDoc->fontSize);
        // The letters are spaced as the page spaces them: each word is
        // fitted to its place with that spacing, not by widening its glyphs.
        const unsigned long flags =
            setSpacing(text, text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f, false);
        _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
        std::vector<std::string> shown;
        for (const std::vector<int>& word : words)
            shown.emplace_back(word.begin(), word.end());
        // A blank parts the words where the font has one: a font embedded
        // for the characters the text uses may have none.
        const _zpdf_font* current = pdfDoc->currentFont >= 0 && pdfDoc->currentFont < pdfDoc->fontCount
                                        ? &pdfDoc->fonts[pdfDoc->currentFont]
                                        : nullptr;
        const bool blank = current != nullptr &&
                           (current->kind == 0 || current->kind == 1 ||
                            (current->widths != nullptr && current->firstChar <= ' ' && current->lastChar >= ' ' &&
                             current->widths[' ' - current->firstChar] != 0));
        if (glyphsPlaced)
            writePlacedGlyphs(text, own, blank ? " " : "", "writeTextUsingSub()->zpdf_textAligned()");
        else
            writePlacedWords(text, shown, blank ? " " : "", "writeTextUsingSub()->zpdf_textAligned()");
        endText(flags);
        _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
        handleUnderScore(text, font, start, end);
        return;
    }
    unsigned long flags = beginText(text, font, mode);
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    float width = zpdf_stringWidth(pdfDoc, converted, length) * resolutionOf(coordinateSystem) / 72;
    // A stand-in font's wider letters are squeezed into the room the page
    // gives the run, so that they do not run into the next word.
    const float fitted = fittedScaling(text, font, converted, length, width);
    const float scaling = pdfDoc->horizontalScaling;
    if (fitted < 100) {
        zpdf_setHorizontalScaling(pdfDoc, scaling * fitted / 100);
        width = width * fitted / 100;
    }
    if (isPresentable(text) > 0) {
        if (font != nullptr && rotatedCharacters(text)) {
            writeRotatedText(text, font, converted, length);
        } else {
            zpdf_textAligned(pdfDoc, 0, converted, length, coordinateSystem->getNativeXPos(),
                             coordinateSystem->getNativeYPos(), text->getRotation());
            checkLibraryCall("writeTextUsingSub()->zpdf_textAligned()");
        }
    }
    if (fitted < 100)
        zpdf_setHorizontalScaling(pdfDoc, scaling);
    coordinateSystem->incrementIValue(width);
    endText(flags);
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
}

bool zorPDFVisitor::setInputWidths(zorTextObject* text, zorAFPFont* font, const std::vector<int>& shown,
                                   float* narrowed)
{
    *narrowed = 1;
    de::tovi::ips::FontHeader* header =
        font != nullptr && font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
    if (text == nullptr || header == nullptr || pdfDoc == nullptr || !font->isPDFFont() || font->isFontEmbeded() ||
        !header->isWidthArrayExists() || pdfDoc->currentFont < 0 || pdfDoc->currentFont >= pdfDoc->fontCount ||
        pdfDoc->fonts[pdfDoc->currentFont].lookupName == nullptr)
        return false;
    const float size = pdfDoc->fontSize;
    const float scaling = pdfDoc->horizontalScaling;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    if (!(size > 0) || !(scaling > 0))
        return false;
    // The stand-in's own width of a code, in thousandths of the size.
    auto ownWidth = [&](int code) {
        const char byte = static_cast<char>(code);
        float w = zpdf_stringWidth(pdfDoc, &byte, 1);
        if (code == ' ')
            w -= pdfDoc->wordSpacing * scaling / 100;
        return w * 100 / scaling / size * 1000;
    };
    uint16_t widths[256];
    float fine[256];
    for (int c = 0; c < 256; ++c) {
        double w = inputWidthOf(font, static_cast<unsigned int>(c), upi);
        if (w < 0)
            w = ownWidth(c);
        fine[c] = static_cast<float>(std::min(65535.0, std::max(0.0, w)));
        widths[c] = static_cast<uint16_t>(std::floor(0.5 + fine[c]));
    }
    // Only a run one of whose glyphs the stand-in would set otherwise.
    bool differs = false;
    for (int c : shown)
        differs = differs || (c >= 0 && c < 256 && std::fabs(fine[c] - ownWidth(c)) >= 1);
    if (!differs)
        return false;
    // Viewers draw a font the page does not embed, and gives no descriptor,
    // narrower as a whole where its "m" is set far narrower than their
    // stand-in's (by more than a tenth): a stand-in the output embeds is
    // drawn so by horizontal scaling, its widths widened to match.
    const int m = 'm';
    const float ownM = ownWidth(m);
    if (pdfDoc->fonts[pdfDoc->currentFont].kind == 2 && !header->isDescribed() && fine[m] > 10 && ownM > 0 &&
        fine[m] < 0.9f * ownM) {
        *narrowed = fine[m] / ownM;
        for (int c = 0; c < 256; ++c) {
            fine[c] = std::min(65535.0f, fine[c] / *narrowed);
            widths[c] = static_cast<uint16_t>(std::floor(0.5 + fine[c]));
        }
    }
    // One font a set of widths: named after the stand-in and the widths.
    uint32_t hash = 2166136261u;
    for (float w : fine) {
        const auto hundredths = static_cast<uint32_t>(std::lround(w * 100));
        for (int k = 0; k < 4; ++k)
            hash = (hash ^ ((hundredths >> (8 * k)) & 0xFF)) * 16777619u;
    }
    char name[FONT_NAME_SIZE + 16];
    std::snprintf(name, sizeof name, "%s~W%08X", pdfDoc->fonts[pdfDoc->currentFont].lookupName, hash);
    const int rc = zpdf_setFontWithWidths(pdfDoc, name, 0, 255, widths, size);
    if (rc > 0)
        checkLibraryCall("setInputWidths()->zpdf_setFontWithWidths()", rc);
    if (rc != 0) {
        *narrowed = 1;
        return false;
    }
    zpdf_setFontFineWidths(pdfDoc, fine);
    return true;
}

bool zorPDFVisitor::writeRunAtInputWidths(zorTextObject* text, zorAFPFont* font, const std::vector<int>& own)
{
    // The run's own codes, each the letter it shows (no ligature spelled
    // out, no code of another encoding).
    const char* codes = text->getOrgText();
    const size_t count = text->getOrgTextStored();
    const std::vector<zorTextObject::PlacedWord>& places = text->getPlacedWords();
    if (codes == nullptr || count != own.size() || count == 0 || places.empty() || !text->getSpelledChars().empty())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (static_cast<unsigned char>(codes[i]) != own[i])
            return false;
    float narrowed = 1;
    if (!setInputWidths(text, font, own, &narrowed))
        return false;
    // The stand-in advances as the input: the run goes out whole, its
    // letters, blanks and spacing where the input has them.
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const bool wordSpaced = zorTextObject::isIncrementSet(text->getVariableSpaceIncrement());
    const float scaling = pdfDoc->horizontalScaling;
    const unsigned long flags =
        setSpacing(text, upi, wordSpaced && std::find(own.begin(), own.end(), ' ') != own.end());
    const float spaced = pdfDoc->horizontalScaling;
    if (narrowed != 1) {
        // The spacing is scaled too: it is widened as the widths are; the
        // blank's word spacing is what its widened width leaves of its
        // space (which holds the page's scaling of the blank's width).
        const float blank = spaced > 0 ? zpdf_stringWidth(pdfDoc, " ", 1) * 100 / spaced - pdfDoc->wordSpacing : 0;
        zpdf_setHorizontalScaling(pdfDoc, spaced * narrowed);
        if (pdfDoc->characterSpacing != 0)
            zpdf_setCharacterSpacing(pdfDoc, pdfDoc->characterSpacing / narrowed);
        if (pdfDoc->wordSpacing != 0)
            zpdf_setWordSpacing(pdfDoc, (pdfDoc->wordSpacing + blank * (1 - narrowed) * spaced / 100) / narrowed);
    }
    const _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    if (isPresentable(text) > 0) {
        zpdf_textAligned(pdfDoc, 0, codes, static_cast<int64_t>(count), start.x, start.y, text->getRotation());
        checkLibraryCall("writeRunAtInputWidths()->zpdf_textAligned()");
    }
    coordinateSystem->incrementIValue(places.back().to / upi * resolutionOf(coordinateSystem));
    if (narrowed != 1)
        zpdf_setHorizontalScaling(pdfDoc, spaced);
    endText(flags);
    if (pdfDoc->horizontalScaling != scaling)
        zpdf_setHorizontalScaling(pdfDoc, scaling);
    const _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
    return true;
}

std::vector<std::vector<int>> zorPDFVisitor::placedWordCharacters(zorTextObject* text, const std::vector<int>& own,
                                                                 bool unicode)
{
    std::vector<std::vector<int>> words;
    const std::vector<zorTextObject::PlacedWord>& places = text->getPlacedWords();
    if (places.empty() || places.back().end > own.size() || rotatedCharacters(text))
        return words;
    const auto& spelled = text->getSpelledChars();
    size_t nextSpelled = 0;
    for (const zorTextObject::PlacedWord& place : places) {
        std::vector<int> word;
        for (size_t i = place.first; i < place.end; ++i) {
            while (nextSpelled < spelled.size() && spelled[nextSpelled].first < i)
                ++nextSpelled;
            if (nextSpelled < spelled.size() && spelled[nextSpelled].first == i) {
                for (char c : spelled[nextSpelled].second) {
                    const auto letter = static_cast<unsigned char>(c);
                    const int u = unicode ? zorUtils::windows1252ToUnicode(letter) : -1;
                    word.push_back(u > 0 ? u : letter);
                }
            } else if (own[i] != ' ' && own[i] != 0xA0) {
                word.push_back(own[i]);
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

void zorPDFVisitor::writePlacedGlyphs(zorTextObject* text, const std::vector<int>& own, const std::string& blank,
                                      const char* label)
{
    const std::vector<zorTextObject::PlacedWord>& places = text->getPlacedWords();
    const std::vector<float>& starts = text->getGlyphStarts();
    const float resolution = resolutionOf(coordinateSystem);
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    const bool presentable = isPresentable(text) > 0;
    const auto& spelled = text->getSpelledChars();
    size_t nextSpelled = 0;
    // Each glyph (a ligature's letters together) where the input's widths
    // put it: the library joins them into one string with kerns along the
    // line, as the reader sets them, whatever the output font's widths.
    std::vector<std::pair<float, std::string>> glyphs;
    for (size_t k = 0; k < places.size(); ++k) {
        const zorTextObject::PlacedWord& place = places[k];
        glyphs.clear();
        for (size_t i = place.first; i < place.end && i < own.size() && i < starts.size(); ++i) {
            std::string bytes;
            while (nextSpelled < spelled.size() && spelled[nextSpelled].first < i)
                ++nextSpelled;
            if (nextSpelled < spelled.size() && spelled[nextSpelled].first == i)
                bytes = spelled[nextSpelled].second;
            else if (own[i] != ' ' && own[i] != 0xA0)
                bytes.push_back(static_cast<char>(own[i]));
            if (!bytes.empty())
                glyphs.emplace_back((starts[i] - place.from) / upi * 72, std::move(bytes));
        }
        if (!presentable || glyphs.empty())
            continue;
        // A blank after the word tells a reader where it ends; one before
        // the first word where the input parts it from the run before, as
        // the words are written otherwise.
        if (k + 1 < places.size() && !blank.empty())
            glyphs.back().second += blank;
        if (k == 0 && text->getSeamBefore() == zorTextObject::SEAM_BLANK && !blank.empty()) {
            const float lead =
                zpdf_stringWidth(pdfDoc, blank.data(), static_cast<int64_t>(blank.size())) + pdfDoc->characterSpacing *
                pdfDoc->horizontalScaling / 100;
            glyphs.front().first -= lead;
            glyphs.front().second = blank + glyphs.front().second;
        }
        for (const auto& glyph : glyphs) {
            coordinateSystem->setNativePos(start);
            coordinateSystem->incrementIValue(place.from / upi * resolution + glyph.first / 72 * resolution);
            zpdf_textAligned(pdfDoc, 0, glyph.second.data(), static_cast<int64_t>(glyph.second.size()),
                             coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos(), text->getRotation());
            checkLibraryCall(label);
        }
    }
    coordinateSystem->setNativePos(start);
    if (!places.empty())
        coordinateSystem->incrementIValue(places.back().to / upi * resolution);
}

void zorPDFVisitor::writePlacedWords(zorTextObject* text, const std::vector<std::string>& shown,
                                     const std::string& blank, const char* label)
{
    PlacedRuns runs;
    runs.reserve(shown.size());
    for (const std::string& bytes : shown) {
        runs.emplace_back();
        if (!bytes.empty())
            runs.back().emplace_back(0, bytes);
    }
    writePlacedWords(text, runs, blank, label, [](int) {});
}

void zorPDFVisitor::writePlacedWords(zorTextObject* text, const PlacedRuns& shown, const std::string& blank,
                                     const char* label, const std::function<void(int)>& setFont)
{
    const std::vector<zorTextObject::PlacedWord>& places = text->getPlacedWords();
    const float resolution = resolutionOf(coordinateSystem);
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const _zorFloatPoint start = coordinateSystem->getNativePos();
    const bool presentable = isPresentable(text) > 0;
    const float scaling = pdfDoc->horizontalScaling;
    float current = scaling;
    auto unscaledWidth = [&](const std::string& bytes) {
        const float measured = zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size()));
        return current != 0 ? measured * 100 / current : measured;
    };
    // Shows bytes in the current font at a distance (points) along the
    // baseline from where the word is placed.
    auto showAt = [&](const zorTextObject::PlacedWord& place, float along, const std::string& bytes) {
        coordinateSystem->setNativePos(start);
        coordinateSystem->incrementIValue(place.from / upi * resolution + along / 72 * resolution);
        zpdf_textAligned(pdfDoc, 0, bytes.data(), static_cast<int64_t>(bytes.size()), coordinateSystem->getNativeXPos(),
                         coordinateSystem->getNativeYPos(), text->getRotation());
        checkLibraryCall(label);
    };
    std::vector<float> widths;
    for (size_t k = 0; k < places.size() && k < shown.size(); ++k) {
        const std::vector<std::pair<int, std::string>>& runs = shown[k];
        if (runs.empty())
            continue;
        // The glyphs take the input's width: a substitute's wider letters
        // would run into the next word, narrower ones open a gap in a word
        // that goes on in the next run.
        // The library measures at the scaling in force (the word before's):
        // the word's own width is taken at 100, each run in its own font.
        // The character spacing in force parts the runs as it parts the
        // letters of each (the library leaves it out after a run's last).
        widths.clear();
        const float spacing = pdfDoc->characterSpacing;
        float width = spacing * static_cast<float>(runs.size() - 1);
        for (const auto& run : runs) {
            setFont(run.first);
            widths.push_back(unscaledWidth(run.second));
            width += widths.back();
        }
        const float wanted = (places[k].to - places[k].from) / upi * 72;
        float percent = 100;
        if (width > 0 && wanted > 0)
            percent = std::min(1000.0f, std::max(10.0f, 100 * wanted / width));
        if (std::fabs(percent - current) > 0.01f) {
            zpdf_setHorizontalScaling(pdfDoc, percent);
            current = percent;
        }
        if (!presentable)
            continue;
        // Letters the input joins into a word with a gap of a tenth of the
        // size, where readers part words, join or part there by the last
        // bits of their sums: the gap is set a hair below it.
        const float joinedSpacing = joinedLetterSpacing(spacing, current);
        const bool nudged = joinedSpacing != spacing && (runs.size() > 1 || runs.front().second.size() > 1);
        if (nudged)
            zpdf_setCharacterSpacing(pdfDoc, joinedSpacing);
        // A blank after the word tells a reader where it ends, however
        // narrow the input's gap; so does one before the first word where
        // the input parts it from the run before: it ends where the word
        // starts. The text's own font shows them.
        const bool after = k + 1 < places.size() && k + 1 < shown.size() && !blank.empty();
        const bool before = k == 0 && text->getSeamBefore() == zorTextObject::SEAM_BLANK && !blank.empty();
        float along = 0;
        for (size_t j = 0; j < runs.size(); ++j) {
            std::string written = runs[j].second;
            float lead = 0;
            if (j == 0 && before) {
                setFont(0);
                lead = (unscaledWidth(blank) + spacing) * current / 100;
                if (runs[j].first == 0)
                    written = blank + written;
                else
                    showAt(places[k], -lead, blank);
            }
            if (j + 1 == runs.size() && after && runs[j].first == 0)
                written += blank;
            setFont(runs[j].first);
            showAt(places[k], runs[j].first == 0 ? along - lead : along, written);
            along += (widths[j] + spacing) * current / 100;
        }
        if (after && runs.back().first != 0) {
            setFont(0);
            showAt(places[k], along, blank);
        }
        if (nudged)
            zpdf_setCharacterSpacing(pdfDoc, spacing);
    }
    if (current != scaling)
        zpdf_setHorizontalScaling(pdfDoc, scaling);
    coordinateSystem->setNativePos(start);
    if (!places.empty())
        coordinateSystem->incrementIValue(places.back().to / upi * resolution);
}

float zorPDFVisitor::joinedLetterSpacing(float spacing, float percent) const
{
    // The gap between two letters as a reader has it once written: the
    // character spacing (three decimals) at the scaling (two), against a
    // tenth of the size, which a gap must pass to part a word.
    auto written = [](double v, double scale) { return std::round(v * scale) / scale; };
    const double size = written(pdfDoc->fontSize, 1000);
    const double tc = written(spacing, 1000), tz = written(percent, 100);
    const double limit = 0.1 * size;
    const double gap = tc * tz / 100;
    if (!(size > 0) || !(tz > 0) || gap < limit * (1 - 1e-6) || gap > limit * 1.002)
        return spacing;
    return static_cast<float>(std::floor(limit * 0.996 * 100 / tz * 1000) / 1000);
}

void zorPDFVisitor::writeRecordText(zorTextObject* text)
{
    const char* converted = reinterpret_cast<const char*>(text->getText());
    const int length = converted != nullptr ? static_cast<int>(std::strlen(converted)) : 0;
    const int skip = text->getRecordControlBytes();
    if (length <= skip || isPresentable(text) <= 0)
        return;
    // Letters beyond Windows ANSI (a record of an EBCDIC or ASCII code page
    // by number, or of UTF-8) go by glyph ids in the system's TrueType
    // Courier.
    if (writeTextUsingUnicodeFont(text, nullptr, 1, "Courier", text->getRecordPointSize(), skip))
        return;
    beginText(0);
    setRecordFont(text->getRecordPointSize());
    zpdf_textAligned(pdfDoc, 0, converted + skip, length - skip, coordinateSystem->getNativeXPos(),
                     coordinateSystem->getNativeYPos(), 0);
    checkLibraryCall("writeRecordText()->zpdf_textAligned()");
    endText(0);
}

void zorPDFVisitor::writeRotatedText(zorTextObject* text, zorAFPFont* font, const char* bytes, int length)
{
    float x = coordinateSystem->getNativeXPos();
    float y = coordinateSystem->getNativeYPos();
    const float resolution = resolutionOf(coordinateSystem);
    const int rotation = font != nullptr ? font->getCharRotation() : text->getCharRotation();
    const int iAxis = text->getIAxisRot();
    const int bAxis = text->getBAxisRot();
    if (rotation == 180 && (iAxis == 180 || bAxis == 270)) {
        // Upside down: the page turned by 180 degrees, the pen negated.
        if (iAxis == 90)
            x = y;
        else if (iAxis == 180)
            x = -x;
        else if (iAxis == 270)
            x = -y;
        if (bAxis == 90 || bAxis == 270)
            y = -y;
        else if (bAxis == 180)
            y = -x;
        zpdf_rotate(pdfDoc, 180);
        for (int i = 0; i < length; ++i) {
            x += zpdf_stringWidth(pdfDoc, bytes + i, 1) / 72 * resolution;
            zpdf_textAligned(pdfDoc, 0, bytes + i, 1, x, y, text->getRotation());
            checkLibraryCall("writeRotatedText()->zpdf_textAligned(2)");
        }
        zpdf_rotate(pdfDoc, -180);
        return;
    }
    if (zorLogStream* l = getLog()) {
        if (rotation == 180)
            l->log("Warning! Character rotation (%d) not handled for text objects having I,B orientation as (%d, %d)\n",
                   rotation, iAxis, bAxis);
        else
            l->log("Warning! Character rotation (%d) not handled\n", rotation);
    }
    zpdf_textAligned(pdfDoc, 0, bytes, length, x, y, text->getRotation());
    checkLibraryCall("writeRotatedText()->zpdf_textAligned()");
}

void zorPDFVisitor::handleUnderScore(zorTextObject* text, zorAFPFont* font, _zorFloatPoint start, _zorFloatPoint end)
{
    const int orientation = static_cast<int>(text->getRotation());
    if (text->getUnderScore() || (font != nullptr && font->isUnderline()))
        checkAndWriteScore(start, end, font, orientation, true);
    if (text->getOverStrike() || (font != nullptr && font->isStrikeOver()))
        checkAndWriteScore(start, end, font, orientation, false);
}

void zorPDFVisitor::checkAndWriteScore(_zorFloatPoint start, _zorFloatPoint end, zorAFPFont* font, int orientation,
                                       bool underscore)
{
    const float r = resolutionOf(coordinateSystem);
    if (orientation == 360)
        orientation = 0;
    int hs = font != nullptr ? font->getHeight() / 10 : 10;
    if (font != nullptr && font->getHeight() == -1 && underscore)
        hs = 10;
    float w = 50.0f * hs * r / 72000;
    float d;
    if (underscore) {
        d = 75.0f * hs * r / 72000 + w / 2;
        d = -d;
    } else {
        if (font != nullptr && font->isRelativeMetricUnitBase())
            w = r * 50 / 1000;
        const float pageResolution = this->pageResolution != 0 ? static_cast<float>(this->pageResolution) : r;
        d = static_cast<float>(hs) / 72 * pageResolution / 2;
    }
    // d is the move along y for orientation 0: down for the underscore, up
    // for the overstrike; the other orientations turn it.
    switch (orientation) {
    case 0:
        start.y += d;
        end.y += d;
        break;
    case 180:
        start.y -= d;
        end.y -= d;
        break;
    case 90:
        start.x -= d;
        end.x -= d;
        break;
    case 270:
        start.x += d;
        end.x += d;
        break;
    default:
        break;
    }
    zpdf_setlinewidth(pdfDoc, w / r * 72);
    zpdf_moveto(pdfDoc, start.x, start.y);
    checkLibraryCall("checkAndWriteScore()->zpdf_moveto()");
    zpdf_lineto(pdfDoc, end.x, end.y);
    checkLibraryCall("checkAndWriteScore()->zpdf_lineto()");
    zpdf_stroke(pdfDoc);
    checkLibraryCall("checkAndWriteScore()->zpdf_stroke()");
}

float zorPDFVisitor::getPDFStringWidth(zorTextObject* text)
{
    if (text == nullptr || pdfDoc == nullptr)
        return -1;
    zorAFPFont* font = text->getAfpFont();
    if (font == nullptr && text->getMappedFont() != nullptr)
        font = dynamic_cast<zorAFPFont*>(text->getMappedFont()->getMappedRes());
    setFont(text, font, 1);
    const char* converted = reinterpret_cast<const char*>(text->getText());
    if (converted == nullptr)
        return 0;
    const size_t length = std::min<size_t>(text->getTextLen(), std::strlen(converted));
    return zpdf_stringWidth(pdfDoc, converted, static_cast<int64_t>(length)) / 72 * resolutionOf(coordinateSystem);
}

namespace {

// Whether the font drawn stands in for the one named: of another family,
// and not of its widths. Judged once for a pair of names, as every text of a run asks
// about the same pair (the family lookup compares the name with every
// known family).
bool drawnStandsIn(const char* name, const char* drawnName)
{
    struct Judged {
        std::string name, drawn;
        bool standsIn = false, known = false;
    };
    thread_local Judged last;
    const char* named = name != nullptr ? name : "";
    const char* drawn = drawnName != nullptr ? drawnName : "";
    if (last.known && last.name == named && last.drawn == drawn)
        return last.standsIn;
    last.name = named;
    last.drawn = drawn;
    last.standsIn = zorSystemFonts::standsIn(named, drawn);
    last.known = true;
    return last.standsIn;
}

} // namespace

float zorPDFVisitor::fittedScaling(zorTextObject* text, zorAFPFont* font, const char* bytes, int length, float width,
                                   bool lettersFromOtherFonts)
{
    const float room = text->getRoom();
    if (!(room > 0) || !(width > 0) || font == nullptr || length <= 0 || pdfDoc == nullptr ||
        pdfDoc->currentFont < 0 || pdfDoc->currentFont >= pdfDoc->fontCount)
        return 100;
    // Only a font that stands in for the one named, or a run some of whose
    // letters other fonts give: the named font itself (the page's own
    // program too) fits the places the page was set with.
    if (font->isDataObject() && font->getFontData() != nullptr && font->getFontData()->isFound())
        return 100;
    const char* name = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : font->getFontTypeFaceName();
    if (!lettersFromOtherFonts && !drawnStandsIn(name, pdfDoc->fonts[pdfDoc->currentFont].baseFontName))
        return 100;
    const float resolution = resolutionOf(coordinateSystem);
    // A word of several letters keeps a blank's room before the next run.
    const float blank =
        length > 1 && bytes[length - 1] != ' ' ? zpdf_stringWidth(pdfDoc, " ", 1) * resolution / 72 : 0;
    return static_cast<float>(100 * text->roomShare(width, blank, resolution));
}
