// Font logging: the input and output font blocks that the output engines
// write into the log for each change of font. Every item goes through log(),
// so a block is a run of KEY=value texts without line prefix or indentation.
#include "zorLogStream.h"

#include <cstdio>
#include <string>

#include "FontResource.h"
#include "GlyphCollection.h"
#include "velmora.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIPSFontRepresentation.h"
#include "zorIni.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorMappingDef.h"
#include "zorString.h"
#include "zorTextObject.h"

namespace {

// Representation kinds of zorFontRepresentation::getType; a font without
// representation counts as kind 10.
const int kRepAFPFont = ZOR_REP_AFP;
const int kRepType3 = ZOR_REP_TYPE3;
const int kRepCharSet = ZOR_REP_AFP_CHARSET;
const int kRepCodePage = ZOR_REP_AFP_CODEPAGE;
const int kRepPDFFont = ZOR_REP_PDF;
const int kRepNone = 10;

// Output format codes of zorIni::getOutputFormat.
const uint64_t kOutAFP = 1;

// Used-font kinds of tagCODEPAGE_USEDCHAR.
const int kUsedDefault = 2;
const int kUsedResourceImage = 9;

// "(null)" for an absent text, as printf shows it.
const char* nz(const char* s)
{
    return s ? s : "(null)";
}

const char* orEmpty(const char* s)
{
    return s ? s : "";
}

bool isSet(const char* s)
{
    return s && *s;
}

zorIni* ini()
{
    return zorGlobalDSPool::getSingleton()->getIni();
}

// Bit 0 of the developer test level prints Begin and End trace lines of the
// AFP font blocks on the console.
bool traceOn()
{
    zorIni* i = ini();
    return i && (i->devTestLevel & 1);
}

void trace(const char* what, const char* block)
{
    if (traceOn())
        fprintf(pSTDERR, "[zorLogStream]: (%s): %s\n", what, block);
}

int repKind(const zorAFPFont* font)
{
    zorFontRepresentation* rep = font ? font->getIPFontRepresentation() : nullptr;
    return rep ? rep->getType() : kRepNone;
}

// A name counts as found when it is DEFAULT or its found flag is set.
bool isFound(const char* name, bool flag)
{
    return zorString::compare(name, "DEFAULT", true) || flag;
}

// Weight letters: B bold, L light, I italic in this order; M for none.
std::string weightLetters(bool bold, bool light, bool italic)
{
    std::string w;
    if (bold)
        w += 'B';
    if (light)
        w += 'L';
    if (italic)
        w += 'I';
    return w.empty() ? "M" : w;
}

std::string weightLetters(const zorAFPFont* font)
{
    return font ? weightLetters(font->isBold(), font->isLight(), font->isItalic()) : "M";
}

// "TF=<type face>", or "TF= " for an empty one, after lead.
void logTypeFace(zorLogStream& out, const char* lead, const char* typeFace)
{
    out.log("%sTF=%s", lead, isSet(typeFace) ? typeFace : " ");
}

// Item texts of font type numbers (zorAFPFont::getFontType and the font
// header's type use the same numbering).
struct TypeText {
    int type;
    const char* text;
};
const TypeText kInputFontTypes[] = {
    {zorAFPFont::FONT_TYPE_TYPE1, ", Type1"},
    {zorAFPFont::FONT_TYPE_TYPE3, ", Type3"},
    {zorAFPFont::FONT_TYPE_TRUETYPE, ", TrueType"},
    {zorAFPFont::FONT_TYPE_OPENTYPE, ", OpenType"},
    {zorAFPFont::FONT_TYPE_TRUETYPE_CID, ", TrueType(CID)"},
    {zorAFPFont::FONT_TYPE_TYPE1_CID, ", Type1(CID)"},
    {zorAFPFont::FONT_TYPE_TYPE1C_CID, ", Type1C(CID)"},
    {zorAFPFont::FONT_TYPE_OPENTYPE_TT_CID, ", OpenType(TrueType-CID)"},
    {zorAFPFont::FONT_TYPE_OPENTYPE_T1_CID, ", OpenType(Type1-CID)"},
};
// Kind texts of raster output for a font resource with a header.
const TypeText kRasterHeaderTypes[] = {
    {3, "T1"}, {4, "T1C"}, {5, "Type3"}, {6, "TT"}, {9, "CID-TT"},
    {10, "CID-T1"}, {11, "CID-T1C"}, {12, "CID-OT"}, {13, "CID-OT"},
};

template <size_t N>
const char* typeText(const TypeText (&table)[N], int type)
{
    for (const TypeText& t : table)
        if (t.type == type)
            return t.text;
    return "";
}

// Size rule: the height in tenths of a point; 0 counts as 1, -1 is the
// default size.
std::string sizeText(int height)
{
    const float v = height == 0 ? 1.0f : static_cast<float>(height);
    if (v == -1.0f)
        return "10.00(D)";
    char buf[64];
    snprintf(buf, sizeof buf, "%.2f", v / 10.0f);
    return buf;
}

// The font whose details are logged: for a coded font, the character set font
// of the pool (structured-field lists for a font built from structured
// fields); otherwise the font itself.
zorAFPFont* detailFont(zorAFPFont* font)
{
    if (!font)
        return nullptr;
    if (!isSet(font->getCodedFontName()))
        return font;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (!pool)
        return nullptr;
    return dynamic_cast<zorAFPFont*>(pool->findFontResource(font->getCharacterSetName(), font->isSFResource()));
}

// The character set font of the structured-field lists under name, or null.
zorAFPFont* sfCharSetFont(const char* name)
{
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (!pool || !isSet(name))
        return nullptr;
    return dynamic_cast<zorAFPFont*>(pool->findFontResource(name, true));
}

// ", ACP=<location>:<file>" of a mapped code page.
std::string acpItem(const zorCodePage* cp)
{
    if (!cp)
        return ", ACP=PG-DEF:500.cp";
    static const char* const kLocations[] = {nullptr, "NC", "MD", "CP-DSC", "MD-DEF", "INI", "HC", "IBM"};
    const int loc = cp->getMapFileLocation();
    if (loc < 1 || loc > 7)
        return ", ACP=PG-DEF";
    return std::string(", ACP=") + kLocations[loc] + ":" + orEmpty(cp->getMapFileName());
}

// The default code page file: the mapping definition's entry of the default
// AFP code page (or its DEFAULT entry) with ".cp"; empty without one.
std::string defaultCodePageFile()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    zorIni* i = pool->getIni();
    zorMappingDef* def = pool->getMappingDef();
    if (!i || !def)
        return "";
    FOCA_CODEPAGEMAP* e = def->getCodePage(i->getDefaultAFPCodePage(), true);
    if (!e || !e->fileBaseName[0])
        return "";
    return std::string(e->fileBaseName) + ".cp";
}

// Kind text and used font of a used-character record.
struct UsedKind {
    std::string kindText;
    std::string usedFont;
};

UsedKind usedKind(const tagCODEPAGE_USEDCHAR* used, const char* charSetName, bool pdfOutput)
{
    const std::string fileOrName =
        used->fontFileName[0] ? used->fontFileName : used->usedFontName;
    switch (used->fontKind) {
    case 4:
    case 5:
        return {"RF", orEmpty(charSetName)};
    case 6:
        if (used->embeddingMode == 0)
            return {"OF", orEmpty(charSetName)};
        return {"T1", fileOrName};
    case 7:
        return {"TT", fileOrName};
    case 8:
        return {"OT", fileOrName};
    case 9:
        return {"RI", fileOrName};
    case 10:
        if (!pdfOutput)
            return {"SF", used->usedFontName};
        if (used->embeddingMode == 0)
            return {"OF(CID)", isSet(charSetName) ? charSetName : used->usedFontName};
        return {"OF(CID)", ""};
    default: // 0, 1, 3 and unknown kinds
        return {"SF", used->usedFontName};
    }
}

std::string usedWeight(const tagCODEPAGE_USEDCHAR* used, const zorAFPFont* detail)
{
    if (used->embeddingMode == 0)
        return weightLetters(detail);
    if (used->fontKind == 1)
        return "M";
    return weightLetters(used->bold != 0, used->light != 0, used->italic != 0);
}

// The line written in place of an output block when the output uses its
// default font.
void logDefaultFontLine(zorLogStream& out, int defaultSize, const char* defaultFontName,
                        const char* defaultTypeFace, const char* defaultKind)
{
    out.log("UsedFont=%s, TF=%s(D), W=%s, S=%.2f, %s,  ACP=%s:%s, ENC=%s", orEmpty(defaultFontName),
            orEmpty(defaultTypeFace), "M", defaultSize / 10.0, orEmpty(defaultKind), "INI",
            defaultCodePageFile().c_str(), "Ansi");
}

// The start of the PDF and raster output blocks: without a font, or for a
// record of kind 2, the default line; without a record nothing. True when the
// block ends here.
bool outputBlockEndsEarly(zorLogStream& out, const zorAFPFont* font,
                          const tagCODEPAGE_USEDCHAR* used, int defaultSize,
                          const char* defaultFontName, const char* defaultTypeFace,
                          const char* defaultKind)
{
    if (!font || (used && used->fontKind == kUsedDefault)) {
        logDefaultFontLine(out, defaultSize, defaultFontName, defaultTypeFace, defaultKind);
        return true;
    }
    return used == nullptr;
}

bool isKind1or3(const tagCODEPAGE_USEDCHAR* used)
{
    return used->fontKind == 1 || used->fontKind == 3;
}

// The items of the PDF and raster output blocks from the used font to the
// embedding: UsedFont, TF, W, S, the kind text and ", Ref" or ", Emb"; raster
// output adds ", RF" for a font that is not embedded.
void logUsedFontItems(zorLogStream& out, const UsedKind& k, const tagCODEPAGE_USEDCHAR* used,
                      const zorAFPFont* shown, bool raster)
{
    out.log("UsedFont=%s, ", k.usedFont.c_str());
    out.log("TF=%s%s, ", used->usedFontName, used->fontKind == 1 ? "(D)" : "");
    out.log("W=%s, ", usedWeight(used, shown).c_str());
    out.log("S=%s, ", sizeText(shown->getHeight()).c_str());
    if (!k.kindText.empty())
        out.log("%s", k.kindText.c_str());
    if (used->embeddingMode == 1 && !isKind1or3(used))
        out.log("%s", ", Ref");
    else if (used->embeddingMode == 2)
        out.log("%s", ", Emb");
    else if (raster && used->embeddingMode == 0 && k.kindText != "RF")
        out.log("%s", ", RF");
}

// The code page item of the PDF and raster output blocks: none for a font
// taken from a file of the text's font resource; ",CP=" for a text built from
// structured fields; otherwise the ACP item of the mapped code page, which is
// returned (null when no ACP item names a code page).
zorCodePage* logOutputCodePage(zorLogStream& out, zorTextObject* text, zorMappedRes* mapped,
                               zorAFPFont* font, const zorAFPFont* shown,
                               const tagCODEPAGE_USEDCHAR* used)
{
    if (font->getFontResource() && used->fontOrigin == 1)
        return nullptr;
    if (text && text->isSFObject()) {
        if (isSet(shown->getCodePageName()))
            out.log(",CP=%s", shown->getCodePageName());
        return nullptr;
    }
    zorCodePage* cp = mapped ? mapped->getMappedCodePage() : nullptr;
    out.log("%s", acpItem(cp).c_str());
    return cp;
}

} // namespace

void zorLogStream::logFontWeightAndSlant(zorAFPFont* font)
{
    if (!font)
        return;
    log(", W=%s", weightLetters(font).c_str());
    log(", S=%s", sizeText(font->getHeight()).c_str());
}

bool zorLogStream::logTextObjectFonts(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                                      int defaultSize, const char* defaultFontName,
                                      const char* defaultTypeFace, const char* defaultKind,
                                      tagCODEPAGE_USEDCHAR* used)
{
    if (!(logLevel & ZOR_LOG_FONT))
        return false;
    logInputFontDetails(text, mapped, font);
    logOutputFontDetails(true, text, mapped, font, defaultSize, defaultFontName, defaultTypeFace,
                         defaultKind, used);
    return true;
}

void zorLogStream::logInputFontDetails(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font)
{
    setInputFont(true);
    log("%s", "\n==>");
    logInputFont(text, mapped, font, nullptr, true);
    setInputFont(false);
}

void zorLogStream::logInputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                                tagCODEPAGE_USEDCHAR* used, bool details)
{
    if (!font || !font->getIPFontRepresentation())
        return;
    const int kind = repKind(font);
    if (kind == kRepAFPFont || kind == kRepCharSet || kind == kRepCodePage)
        logAFPInputFont(text, mapped, font, used, details);
    else if (kind >= 1 && kind <= kRepPDFFont)
        logPDFInputFont(text, mapped, font, details);
}

void zorLogStream::logAFPInputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                                   tagCODEPAGE_USEDCHAR*, bool)
{
    const char* block = "logAFPInputFont";
    trace("Begin", block);
    if (!text || !font)
        return;

    bool fgid = false;
    zorMapCodedFont* mcf = nullptr;
    const char* mappedCodePage = nullptr;
    if (mapped) {
        fgid = mapped->isFGIDFont();
        mcf = mapped->getMapCodedFont();
        mappedCodePage = mapped->getCodePageName();
    }
    zorAFPFont* detail = detailFont(font);
    if (!detail) {
        log("%s", "CharacterSet resource is NULL");
        trace("End", block);
        return;
    }
    const int detailKind = repKind(detail);
    const int fontKind = repKind(font);
    const bool csFound = isFound(detail->getCharacterSetName(), detail->isCharSetFound());

    // Coded font and character set.
    if (detailKind == kRepAFPFont && !fgid) {
        const char* cf = font->getCodedFontName();
        if (isSet(cf))
            log(isFound(cf, font->isCodedFontFound()) ? "CF=%s, " : "CF=%s(*), ", cf);
        const char* cs = detail->getCharacterSetName();
        if (isSet(cs)) {
            if (!csFound)
                log("CS=%s(*), ", cs);
            else if (fontKind == kRepAFPFont || fontKind == kRepCharSet)
                log("CS=%s, ", cs);
        }
    }

    // Type face.
    std::string typeFace = orEmpty(detail->getAfpFontName());
    zorIPSFontRepresentation* usedRep = nullptr;
    if (detailKind == kRepType3) {
        typeFace = orEmpty(detail->getFontTypeFaceName());
    } else {
        const char* fgidName = detail->getFGIDName();
        if (isSet(fgidName))
            log("FGID=%s, ", fgidName);
        if (mcf) {
            zorMappingDef* def = zorGlobalDSPool::getSingleton()->getMappingDef();
            const char* cs = def ? def->getCharSetNamefromGCSGID(mcf->getGCSGID(), fgidName) : nullptr;
            if (cs)
                log("CS=%s, ", cs);
        }
        if (detailKind == kRepAFPFont) {
            usedRep = dynamic_cast<zorIPSFontRepresentation*>(detail->getIPFontRepresentation());
            const char* afpTypeFace = usedRep ? usedRep->getAFPTypeFaceName() : nullptr;
            typeFace = isSet(afpTypeFace) ? afpTypeFace : orEmpty(detail->getFontTypeFaceName());
        }
    }
    logTypeFace(*this, "", typeFace.c_str());

    log(", W=%s", weightLetters(detail).c_str());
    const int height = (fgid && mcf) ? mcf->getFontHeight() : detail->getOriginalFontHeight();
    log(", S=%s", sizeText(height).c_str());

    // Font technology.
    zorIPSFontRepresentation* tech = usedRep;
    if (!tech && csFound && !text->isSFObject() && !fgid && fontKind == kRepAFPFont)
        tech = dynamic_cast<zorIPSFontRepresentation*>(font->getIPFontRepresentation());
    if (tech && tech->getPatTechId() == zorIPSFontRepresentation::PATTECH_CID_OUTLINE)
        log("%s", ", OF(CID Font)");
    else if (tech && tech->getPatTechId() == zorIPSFontRepresentation::PATTECH_OUTLINE)
        log("%s", ", OF");
    else if (tech && tech->getPatTechId() == zorIPSFontRepresentation::PATTECH_RASTER)
        log("%s", ", RF");
    else if (tech && tech->isOutlineFont())
        log("%s", ", OF");
    else if (font->isSFResource()) {
        if (!isSet(font->getCodedFontName()) ||
            (!isSet(font->getCodePageName()) && !isSet(font->getCharacterSetName())))
            log("%s", ", SF");
    } else {
        log("%s", ", InvalidFontType");
    }

    const bool cpFound = isFound(detail->getCodePageName(), detail->isCodePageFound());
    if (isSet(mappedCodePage) && cpFound)
        log(", CP=%s", mappedCodePage);
    const char* cp = font->getCodePageName();
    if (isSet(cp) && !isFound(cp, detail->isCodePageFound()))
        log(", CP=%s(*)", cp);
    if (fgid)
        log(", CPGID=%s", mcf ? orEmpty(mcf->getCPGID()) : "");
    trace("End", block);
}

void zorLogStream::logPDFInputFont(zorTextObject* text, zorMappedRes*, zorAFPFont* font, bool)
{
    if (!text || !font)
        return;
    const char* tf = font->getFontTypeFaceName();
    if (!isSet(tf))
        tf = font->getAfpFontName();
    log("TF=%s, ", orEmpty(tf));
    log("W=%s, ", weightLetters(font).c_str());
    // The text's height: 0 counts as 1, divided by 10 before the default test.
    const int h = text->getCurrentFontHeight();
    const float v = h != 0 ? h / 10.0f : 1.0f;
    if (v == -1.0f)
        log("%s", "S=10.00(D)");
    else
        log("S=%.2f", v);
    const int type = font->getFontType();
    log("%s", typeText(kInputFontTypes, type));
    if (type != zorAFPFont::FONT_TYPE_TYPE3 && isSet(font->getEncoding()))
        log(", ENC=%s", font->getEncoding());
    if (font->isFontEmbeded())
        log("%s", ", Emb");
}

void zorLogStream::logLPDInputFont(zorTextObject*, zorMappedRes*, zorAFPFont*,
                                   tagCODEPAGE_USEDCHAR*, bool)
{
}

void zorLogStream::logOutputFontDetails(bool, zorTextObject* text, zorMappedRes* mapped,
                                        zorAFPFont* font, int defaultSize,
                                        const char* defaultFontName, const char* defaultTypeFace,
                                        const char* defaultKind, tagCODEPAGE_USEDCHAR* used)
{
    log("%s", "\n-->");
    logOutputFont(text, mapped, font, defaultSize, defaultFontName, defaultTypeFace, defaultKind,
                  used);
}

void zorLogStream::logOutputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                                 int defaultSize, const char* defaultFontName,
                                 const char* defaultTypeFace, const char* defaultKind,
                                 tagCODEPAGE_USEDCHAR* used)
{
    zorIni* i = ini();
    const uint64_t format = i ? i->getOutputFormat() : 0;
    switch (format) {
    case kOutAFP:
        logAFPOutputFont(text, mapped, font, used);
        break;
    case 4:    // GIF
    case 16:   // JPEG
    case 64:   // PNG
    case 128:  // TIFF
    case 1024: // raster engine of a coded output
    case 2048: // PCX
        logRasterOutputFont(text, mapped, font, defaultSize, defaultFontName, defaultTypeFace,
                            defaultKind, used);
        break;
    case 32:   // PDF
    case 512:  // PDF/A
    case 4096: // PDF/UA
        logPDFOutputFont(text, mapped, font, defaultSize, defaultFontName, defaultTypeFace,
                         defaultKind, used);
        break;
    default:
        break;
    }
}

void zorLogStream::logAFPOutputFont(zorTextObject* text, zorMappedRes*, zorAFPFont* font,
                                    tagCODEPAGE_USEDCHAR* used)
{
    const char* block = "logAFPOutputFont";
    trace("Begin", block);
    if (!text)
        return;
    if (!font) {
        log("CS=%s, TF=%s, CP=%s", "Undefined", "Undefined", "Undefined");
        trace("End", block);
        return;
    }

    tagZOR_PHYSICAL_FONT_FILE_NAME* pf = font->getPhysicalFileName(static_cast<float>(font->getHeight()));
    const char* cf = pf ? pf->codedFontName : nullptr;
    const char* cs = pf ? pf->charSetName : nullptr;
    const char* cp = pf ? pf->codePageName : nullptr;
    zorCodePage* mappedCP = pf ? pf->codePage : nullptr;
    const int mark = pf ? pf->mappingKind : -1;
    const char* typeFace = font->getFontTypeFaceName();
    const int kind = repKind(font);
    zorAFPFont* cur = font;

    if (font->getFontResource() && used && used->fontKind == kUsedResourceImage) {
        de::tovi::ips::FileGlyphCollection* files = dynamic_cast<de::tovi::ips::FileGlyphCollection*>(
            font->getFontResource()->getGlyphCollection());
        log("UsedFont=%s", files ? orEmpty(files->getFilename()) : "");
        logTypeFace(*this, ", ", typeFace);
        logFontWeightAndSlant(font);
        log("%s", ", RI");
        return;
    }

    if (kind == kRepType3) {
        const char* uid = font->getIPFontRepresentation()->getUniqueId();
        log("CS=%s, ", isSet(uid) ? uid : "(null)");
        logTypeFace(*this, "", typeFace);
        logFontWeightAndSlant(font);
        if (uid)
            log("%s", ", RF");
    } else {
        if (font->isSFResource()) {
            cf = font->getCodedFontName();
            cs = font->getCharacterSetName();
            if (zorAFPFont* csFont = sfCharSetFont(cs)) {
                cur = csFont;
                cp = csFont->getCodePageName();
                typeFace = csFont->getFontTypeFaceName();
            }
        }
        if (isSet(cf) && !font->isSFResource())
            log(isFound(cf, cur->isCodedFontFound()) ? "CF=%s, " : "CF=%s(*), ", cf);
        if (isSet(cs)) {
            if (!isFound(cs, cur->isCharSetFound()))
                log("CS=%s(*), ", cs);
            else if (mark == 0)
                log("CS=%s, ", cs);
            else if (mark == 1)
                log("CS=%s(MD-DEF), ", cs);
            else if (mark == 2)
                log("CS=%s(PG-DEF), ", cs);
        }
        if (isSet(cur->getFGIDName()))
            log("FGID=%s, ", cur->getFGIDName());
        logTypeFace(*this, "", typeFace);
        logFontWeightAndSlant(cur);
        // The second character of an AFP character set name is "Z" for
        // outline fonts.
        if (cs && cs[0] && (cs[1] == 'Z' || cs[1] == 'z'))
            log("%s", ", OF");
        else
            log("%s", ", RF");
    }

    if (isSet(cp))
        log(isFound(cp, cur->isCodePageFound()) ? ", CP=%s" : ", CP=%s(*)", cp);
    log("%s", acpItem(mappedCP).c_str());
    trace("End", block);
}

void zorLogStream::logPDFOutputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                                    int defaultSize, const char* defaultFontName,
                                    const char* defaultTypeFace, const char* defaultKind,
                                    tagCODEPAGE_USEDCHAR* used)
{
    if (outputBlockEndsEarly(*this, font, used, defaultSize, defaultFontName, defaultTypeFace,
                             defaultKind))
        return;
    zorAFPFont* detail = detailFont(font);
    zorAFPFont* shown = detail ? detail : font;
    const UsedKind k = usedKind(used, font->getCharacterSetName(), true);

    logUsedFontItems(*this, k, used, shown, false);
    logOutputCodePage(*this, text, mapped, font, shown, used);
    const char* enc;
    if (used->embeddingMode == 0)
        enc = mapped ? mapped->getCodePageName() : shown->getCodePageName();
    else
        enc = shown->getEncoding();
    log(", ENC=%s", nz(enc));
}

void zorLogStream::logRasterOutputFont(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font,
                                       int defaultSize, const char* defaultFontName,
                                       const char* defaultTypeFace, const char* defaultKind,
                                       tagCODEPAGE_USEDCHAR* used)
{
    // The same default line as PDF output, with its "Ansi" encoding.
    if (outputBlockEndsEarly(*this, font, used, defaultSize, defaultFontName, defaultTypeFace,
                             defaultKind))
        return;

    const bool type3 = font->getFontType() == zorAFPFont::FONT_TYPE_TYPE3;
    const char* cs = (type3 && !isSet(font->getCodedFontName())) ? font->getFontTypeFaceName()
                                                                 : font->getCharacterSetName();
    zorAFPFont* detail = detailFont(font);
    zorAFPFont* shown = detail ? detail : font;

    UsedKind k;
    de::tovi::ips::FontHeader* header =
        font->getFontResource() ? font->getFontResource()->getHeader() : nullptr;
    if (header) {
        k.kindText = typeText(kRasterHeaderTypes, header->getFontType());
        k.usedFont = used->fontFileName[0] ? used->fontFileName : used->usedFontName;
    } else {
        k = usedKind(used, cs, false);
    }

    logUsedFontItems(*this, k, used, shown, true);
    if (type3)
        return;

    zorCodePage* readCP = logOutputCodePage(*this, text, mapped, font, shown, used);
    const char* enc;
    if (used->embeddingMode == 1 && !isKind1or3(used))
        enc = shown->getEncoding();
    else if (used->embeddingMode == 1)
        enc = readCP ? readCP->getEncoding() : nullptr;
    else if (used->embeddingMode == 2)
        enc = shown->getEncoding();
    else if (used->embeddingMode == 0 && font->getFontResource())
        enc = shown->getEncoding();
    else
        enc = shown->getCodePageName();
    log(", ENC=%s", nz(enc));
}
