// vmr::Font: fonts for the texts a script adds. new makes or fetches a font
// in the resource pool's script lists: the global list in initialize, the
// document list (thinned after each document) in every other callback. The
// pool owns every font; a font deleted with its document is refused.
#include <cmath>

#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "vmrsfState.h"
#include "vmrsfFrame.h"

namespace {

// Each mask lists the callbacks in which a method is refused, not those in which it works. This
// one is used by new and by every setter in the table, so a script cannot make or alter a font in
// those callbacks.
const unsigned changes = VMRSF_END_OF_DOCUMENT;
// The three file name getters are refused in callbacks 1 and 2 as well as 14. The other getters,
// apart from getTypefaceName, are refused in 14 alone.
const unsigned files = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14);
// Allowed only in velmora, writeText, finalizePage and finalizeDoc.
const unsigned typefaceTime = 0x7fffu & ~(VMRSF_IN(5) | VMRSF_IN(7) | VMRSF_IN(12) | VMRSF_IN(13));

// Resolves THIS to a font in two steps: a lookup among the live resources, then a type test. Null
// means that the call has no font to work on, and the methods below answer it with undef before
// touching anything.
zorAFPFont* font(vmrsfCall& call)
{
    // The live resource tag covers zorRes objects in general, so the pointer is taken as that base
    // first. Casting straight to zorAFPFont would skip the type test that follows.
    auto* r = static_cast<zorRes*>(call.argObject(0, "THIS", ZOR_LIVE_RESOURCE));
    if (r == nullptr)
        return nullptr;
    // The run-time cast tells a font from another kind of live resource, which the lookup alone
    // would let through.
    if (auto* f = dynamic_cast<zorAFPFont*>(r))
        return f;
    call.refuse("THIS", "is not a blessed SV reference");
    return nullptr;
}

// Flags a pool resource as belonging to the scripts. Null is accepted because a pool lookup may
// leave one half of the pair, or the font itself, unset.
void markScriptResource(zorRes* r)
{
    if (r != nullptr)
        r->setSFResource(true);
}

// Takes one of two routes: types -1 and 0 build a new font and list it in the pool, while type 1
// asks the pool for a font by name. Any other type, or type 0 or 1 without a name, leaves f null,
// and that null goes to call.object.
int makeFont(vmrsfCall& call)
{
    const char* className = call.argText(0);
    // Leaving the type out is the same as passing -1. The name and code page become null when
    // absent, and the branches below test for that.
    int64_t type = call.has(1) ? call.argInteger(1) : -1;
    const char* name = call.has(2) ? call.argText(2) : nullptr;
    const char* codePage = call.has(3) ? call.argText(3) : nullptr;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    // The phase is read once and used on both routes, so a new font and a fetched one follow the
    // same choice between global and document list.
    bool global = vmrsf_getProcessLevel() == VMRSF_PHASE_INITIALIZE;
    zorAFPFont* f = nullptr;
    // With no arguments but the class, type is -1 and an unnamed font is made. With type 0 and no
    // name, both conditions fail and no font is made. A name given along with -1 is not used.
    if (type == -1 || (type == 0 && name != nullptr)) {
        f = new zorAFPFont();
        f->setSFResource(true);
        // Type 0 sets the same two names as setName, so a font named here and one named later end
        // up alike.
        if (type == 0) {
            f->setSFFontName(name);
            f->setFontTypeFaceName(name);
        }
        // Listing the font hands it to the pool. Nothing else in this method keeps or frees it, so
        // a new font must not leave this branch unlisted.
        if (global)
            pool->addResourceToSFGlobalList(f);
        else
            pool->addResourceToSFDocumentList(f);
    } else if (type == 1 && name != nullptr) {
        // Both members start as null so that whatever the pool does not fill in is skipped by the
        // marking below.
        _zorCSAndCPReference pair = {nullptr, nullptr};
        // The code page argument decides what the name means: without it the name is a coded font,
        // with it the name is a character set to be paired with that code page.
        if (codePage == nullptr) {
            f = pool->getCodedFont(name, &pair, global);
            markScriptResource(f);
        } else {
            pool->getCharSetAndCodePage2(name, codePage, &pair, 0, nullptr, 0, 0, global);
            // The script receives the character set as its font object. The code page is only
            // marked, and is reached later through getMappedCodePage.
            f = pair.charSet;
        }
        // On the route with a code page, f is this same character set, so this call marks the
        // returned font too.
        markScriptResource(pair.charSet);
        markScriptResource(pair.codePage);
    }
    return call.object(f, className);
}

// The setter is a template argument, so each table entry gets a plain function of the one
// signature the table needs. The text is read before THIS is resolved, an order the other setters
// here share.
template <void (zorAFPFont::*set)(const char*)> int setText(vmrsfCall& call)
{
    const char* text = call.argText(1);
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    (f->*set)(text);
    return call.none();
}

// Works as setText does, for flags. The table casts setBold and setLight to their bool signature,
// which is how one overload is picked for a template argument.
template <void (zorAFPFont::*set)(bool)> int setFlag(vmrsfCall& call)
{
    bool on = call.argFlag(1);
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    (f->*set)(on);
    return call.none();
}

// The getter's result is passed on untested, so a name that was never set reaches call.text as
// whatever the font returns for it.
template <char* (zorAFPFont::*get)() const> int getText(vmrsfCall& call)
{
    zorAFPFont* f = font(call);
    return f == nullptr ? call.undef() : call.text((f->*get)());
}

template <bool (zorAFPFont::*get)() const> int getFlag(vmrsfCall& call)
{
    zorAFPFont* f = font(call);
    return f == nullptr ? call.undef() : call.flag((f->*get)());
}

// Keeps the font name and the typeface name equal. The coded font, character set, code page and
// family names have setters of their own and are not touched here.
int setName(vmrsfCall& call)
{
    const char* text = call.argText(1);
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    f->setSFFontName(text);
    f->setFontTypeFaceName(text);
    return call.none();
}

// Points in, tenths of a point stored (single precision, cut toward zero).
int setHeight(vmrsfCall& call)
{
    float points = static_cast<float>(call.argNumber(1));
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    // For example, 10.5 points give 105, and 9.99 give 99.9, which is cut to 99.
    int tenths = static_cast<int>(std::trunc(points * 10.0f));
    // Both heights are set to the same value, so no earlier original height stays behind to
    // disagree with the new one.
    f->setHeight(tenths);
    f->setOriginalFontHeight(tenths);
    return call.none();
}

int setWidth(vmrsfCall& call)
{
    int64_t width = call.argInteger(1);
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    // The width is stored as given, with no conversion like the one for height. It is narrowed to
    // int, so a value beyond that range does not survive.
    f->setWidth(static_cast<int>(width));
    return call.none();
}

// Whole points; an unset height (-1 tenths) reads 0.
int getHeight(vmrsfCall& call)
{
    zorAFPFont* f = font(call);
    // A height set as 10.5 points is stored as 105 and reads back as 10, so the getter does not
    // return fractions. The unset -1 becomes -0.1 and is cut to 0.
    return f == nullptr ? call.undef()
                        : call.integer(static_cast<int64_t>(std::trunc(static_cast<float>(f->getHeight()) / 10.0f)));
}

int getWidth(vmrsfCall& call)
{
    zorAFPFont* f = font(call);
    return f == nullptr ? call.undef() : call.integer(f->getWidth());
}

// Decides how the file name getters find a file: for these types they look the name up in the pool
// instead of using the font's own file name.
bool builtFromPdf(const zorAFPFont* f)
{
    int t = f->getFontType();
    // Types 4, 7 and 8 lie between the accepted values and give false.
    return t == 3 || t == 5 || t == 6 || (t >= 9 && t <= 13);
}

// The file of the font resource the pool gives for the name.
int fileOfFont(vmrsfCall& call, const char* name)
{
    // The lookup is limited to font resources, so another kind of resource with the same name is
    // not asked for. A miss sends null on as the text.
    zorRes* r = zorGlobalDSPool::getSingleton()->getGlobalRes()->get(name, zorRes::RES_FONT);
    return call.text(r != nullptr ? r->getFileName() : nullptr);
}

int getCodedFontFilename(vmrsfCall& call)
{
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    // Without a coded font name the answer is undef whatever the type, and this test also keeps a
    // null name out of the pool lookup below.
    if (f->getCodedFontName() == nullptr)
        return call.undef();
    if (builtFromPdf(f))
        return fileOfFont(call, f->getCodedFontName());
    return call.text(f->getFileName());
}

int getCharSetFilename(vmrsfCall& call)
{
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    // When both names are set, the font's own file is the one getCodedFontFilename reports, so the
    // character set must be looked up by its name.
    if ((f->getCodedFontName() != nullptr && f->getCharacterSetName() != nullptr) || builtFromPdf(f)) {
        // This can only be true for a font that came in through the type test, since the other
        // half of the condition already requires the name.
        if (f->getCharacterSetName() == nullptr)
            return call.undef();
        return fileOfFont(call, f->getCharacterSetName());
    }
    // Reached when at least one of the two names is missing and the type is not in the list. The
    // font's own file then stands for the character set.
    return call.text(f->getFileName());
}

int getCodePageFilename(vmrsfCall& call)
{
    zorAFPFont* f = font(call);
    if (f == nullptr)
        return call.undef();
    // The file comes from the code page object mapped to the font, not from the code page name, so
    // a font with no mapped object passes null on.
    zorCodePage* cp = f->getMappedCodePage();
    return call.text(cp != nullptr ? cp->getFileName() : nullptr);
}

using F = zorAFPFont;

} // namespace

// Each row gives the name, usage text, least and most arguments, refused callbacks, label and
// function. The counts include CLASS or THIS, so a getter has 1 and 1, and new has 1 to 4. The
// array carries no length, so the row of nulls must stay last.
const vmrsfMethod vmrsfFontMethods[] = {
    {"new", "Usage: vmr::Font::new(CLASS, iFontTypePar = -1, pcNamePar = NULL, pcCodePageNamePar = NULL)", 1, 4,
     changes, "Font->new", makeFont},
    {"setName", "Usage: vmr::Font::setName(THIS, pcNamePar)", 2, 2, changes, "Font->setName", setName},
    {"setCodedFontName", "Usage: vmr::Font::setCodedFontName(THIS, pcCodedFontNamePar)", 2, 2, changes,
     "Font->setCodedFontName", setText<&F::setCodedFontName>},
    {"setCharacterSetName", "Usage: vmr::Font::setCharacterSetName(THIS, pcCharSetNamePar)", 2, 2, changes,
     "Font->setCharacterSetName", setText<&F::setCharacterSetName>},
    {"setCodePageName", "Usage: vmr::Font::setCodePageName(THIS, pcCodePageNamePar)", 2, 2, changes,
     "Font->setCodePageName", setText<&F::setCodePageName>},
    {"setFamilyName", "Usage: vmr::Font::setFamilyName(THIS, pcFamilyNamePar)", 2, 2, changes,
     "Font->setFamilyName", setText<&F::setFamilyName>},
    {"setEncoding", "Usage: vmr::Font::setEncoding(THIS, pcEncodingPar)", 2, 2, changes, "Font->setEncoding",
     setText<&F::setEncoding>},
    {"setHeight", "Usage: vmr::Font::setHeight(THIS, fHeightPar)", 2, 2, changes, "Font->setHeight", setHeight},
    {"setWidth", "Usage: vmr::Font::setWidth(THIS, iWidthPar)", 2, 2, changes, "Font->setWidth", setWidth},
    {"setBold", "Usage: vmr::Font::setBold(THIS, bBoldPar)", 2, 2, changes, "Font->setBold",
     setFlag<static_cast<void (F::*)(bool)>(&F::setBold)>},
    {"setLight", "Usage: vmr::Font::setLight(THIS, bLightPar)", 2, 2, changes, "Font->setLight",
     setFlag<static_cast<void (F::*)(bool)>(&F::setLight)>},
    {"setItalic", "Usage: vmr::Font::setItalic(THIS, bItalicPar)", 2, 2, changes, "Font->setItalic",
     setFlag<&F::setItalic>},
    {"setUnderline", "Usage: vmr::Font::setUnderline(THIS, bUnderlinePar)", 2, 2, changes, "Font->setUnderline",
     setFlag<&F::setUnderline>},
    {"setStrikeover", "Usage: vmr::Font::setStrikeover(THIS, bStrikeoverPar)", 2, 2, changes, "Font->setStrikeover",
     setFlag<&F::setStrikeOver>},
    {"getName", "Usage: vmr::Font::getName(THIS)", 1, 1, VMRSF_IN(14), "Font->getName", getText<&F::getAfpFontName>},
    {"getCodedFontName", "Usage: vmr::Font::getCodedFontName(THIS)", 1, 1, VMRSF_IN(14), "Font->getCodedFontName",
     getText<&F::getCodedFontName>},
    {"getCharacterSetName", "Usage: vmr::Font::getCharacterSetName(THIS)", 1, 1, VMRSF_IN(14),
     "Font->getCharacterSetName", getText<&F::getCharacterSetName>},
    {"getCodePageName", "Usage: vmr::Font::getCodePageName(THIS)", 1, 1, VMRSF_IN(14), "Font->getCodePageName",
     getText<&F::getCodePageName>},
    {"getCodedFontFilename", "Usage: vmr::Font::getCodedFontFilename(THIS)", 1, 1, files,
     "Font->getCodedFontFilename", getCodedFontFilename},
    {"getCharSetFilename", "Usage: vmr::Font::getCharSetFilename(THIS)", 1, 1, files, "Font->getCharSetFilename",
     getCharSetFilename},
    {"getCodePageFilename", "Usage: vmr::Font::getCodePageFilename(THIS)", 1, 1, files,
     "Font->getCodePageFilename", getCodePageFilename},
    {"getTypefaceName", "Usage: vmr::Font::getTypefaceName(THIS)", 1, 1, typefaceTime, "Font->getTypefaceName",
     getText<&F::getFontTypeFaceName>},
    {"getEncoding", "Usage: vmr::Font::getEncoding(THIS)", 1, 1, VMRSF_IN(14), "Font->getEncoding",
     getText<&F::getEncoding>},
    {"getHeight", "Usage: vmr::Font::getHeight(THIS)", 1, 1, VMRSF_IN(14), "Font->getHeight", getHeight},
    {"getWidth", "Usage: vmr::Font::getWidth(THIS)", 1, 1, VMRSF_IN(14), "Font->getWidth", getWidth},
    {"isLight", "Usage: vmr::Font::isLight(THIS)", 1, 1, VMRSF_IN(14), "Font->isLight", getFlag<&F::isLight>},
    {"isBold", "Usage: vmr::Font::isBold(THIS)", 1, 1, VMRSF_IN(14), "Font->isBold", getFlag<&F::isBold>},
    {"isItalic", "Usage: vmr::Font::isItalic(THIS)", 1, 1, VMRSF_IN(14), "Font->isItalic", getFlag<&F::isItalic>},
    {"isUnderline", "Usage: vmr::Font::isUnderline(THIS)", 1, 1, VMRSF_IN(14), "Font->isUnderline",
     getFlag<&F::isUnderline>},
    {"isStrikeover", "Usage: vmr::Font::isStrikeover(THIS)", 1, 1, VMRSF_IN(14), "Font->isStrikeover",
     getFlag<&F::isStrikeOver>},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
