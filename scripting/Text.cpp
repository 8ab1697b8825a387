// vmr::Text: the text runs of pages and overlays and new ones a script puts
// on a page: the text as characters and as the bytes of its code page,
// position, angle, colour, underline and overstrike, font, tagged-PDF fields
// and removal.
#include <cstring>
#include <string>
#include <vector>

#include "zorAFPFont.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"
#include "zorUtils.h"
#include "vmrsfObjects.h"

namespace {

using namespace vmrsfGraphic;
const unsigned text = VMRSF_KIND_TEXT;
const unsigned writes = VMRSF_END_OF_DOCUMENT;
const unsigned reads = VMRSF_IN(14);
const unsigned ids = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14);
// Allowed only in initializePage, velmora, writeText and finalizePage.
const unsigned pageTime = 0x7FFFu & ~(VMRSF_IN(4) | VMRSF_IN(5) | VMRSF_IN(7) | VMRSF_IN(12));

zorTextObject* object(vmrsfCall& call)
{
    return static_cast<zorTextObject*>(vmrsfGraphicArg(call, 0, "THIS", text));
}

int create(vmrsfCall& call)
{
    const char* className = call.argText(0);
    auto* t = new zorTextObject();
    vmrsfInitNewObject(t);
    return vmrsfGraphicResult(call, t, className);
}

// The letters of a Perl character string (its UTF-8 form), one code point
// each; a sequence Perl would not make gives U+FFFD.
std::vector<int> codePointsOf(const unsigned char* s, size_t n)
{
    std::vector<int> out;
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        const int length = b < 0x80 ? 1 : b >= 0xC0 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF8 ? 4 : 0;
        if (length == 0 || i + static_cast<size_t>(length) > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        int c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (s[i + static_cast<size_t>(k)] & 0x3F);
        out.push_back(c > 0x10FFFF ? 0xFFFD : c);
        i += static_cast<size_t>(length);
    }
    return out;
}

// The Windows-1252 byte of a letter (the form a page's converted text is
// held in), '?' for a letter it lacks.
unsigned char windows1252Of(int c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (int b = 0x80; b < 0xA0; ++b)
        if (zorUtils::windows1252ToUnicode(static_cast<unsigned char>(b)) == c)
            return static_cast<unsigned char>(b);
    return '?';
}

// The letters of a text are decided once, as Unicode, from what the script
// gives: a Perl character string (`use utf8`, "\x{141}") as its letters, a
// byte string as Windows-1252 text. The converted text keeps their
// Windows-1252 form ('?' for a letter it lacks); the outputs choose the
// fonts that hold the letters themselves. A text a script made keeps the
// form it is given, marked as changed (the page translates it when it
// binds); a text of the input gets its code page bytes rebuilt at once.
int setText(vmrsfCall& call)
{
    SV* argument = call.arg(1);
    STRLEN n = 0;
    const char* value = SvPV(argument, n);
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    std::vector<int> codes;
    if (SvUTF8(argument)) {
        codes = codePointsOf(reinterpret_cast<const unsigned char*>(value), n);
    } else {
        // A byte string ends at its first zero byte, as a text does.
        const size_t length = strnlen(value, n);
        codes.reserve(length);
        for (size_t i = 0; i < length; ++i)
            codes.push_back(zorUtils::windows1252ToUnicode(static_cast<unsigned char>(value[i])));
    }
    // The 16-bit length of a text keeps the first 65,535 letters.
    const size_t kept = codes.size() > 0xFFFF ? 0xFFFF : codes.size();
    std::string bytes;
    for (size_t i = 0; i < kept; ++i)
        bytes += static_cast<char>(windows1252Of(codes[i]));
    t->setText(reinterpret_cast<const unsigned char*>(bytes.c_str()));
    t->setTextLen(static_cast<unsigned short>(kept));
    t->setUnicodeText(codes.data(), static_cast<int>(kept));
    if (t->isSFObject()) {
        t->setAsciiTextChange(true);
        return call.none();
    }
    t->rebuildOrgText();
    t->fillCodePageUsedChar();
    return call.none();
}

int setEBCDICText(vmrsfCall& call)
{
    int64_t n = 0;
    const char* bytes = call.argBytes(1, 2, n);
    if (bytes == nullptr)
        return -1;
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    // The length is a 16-bit count; the bytes stored never pass the string.
    t->setTextLen(static_cast<unsigned short>(n));
    t->setOrgText(bytes);
    // The letters are the new bytes' in the text's code page.
    t->setUnicodeText(nullptr, 0);
    if (t->isSFObject()) {
        t->setOrgTextChange(true);
        return call.none();
    }
    t->rebuildText();
    t->fillCodePageUsedChar();
    return call.none();
}

int setTextLen(vmrsfCall& call)
{
    auto n = static_cast<unsigned short>(call.argUnsigned(1));
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    t->setTextLen(n);
    return call.none();
}

template <void (zorTextObject::*Set)(bool)> int setFlag(vmrsfCall& call)
{
    bool value = call.argFlag(1);
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    (t->*Set)(value);
    return call.none();
}

template <bool (zorTextObject::*Get)() const> int getFlag(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    return t == nullptr ? call.undef() : call.flag((t->*Get)());
}

int setFont(vmrsfCall& call)
{
    auto* font = static_cast<zorAFPFont*>(call.argObject(1, "pmAFPFontPar", ZOR_LIVE_RESOURCE));
    if (font == nullptr)
        return call.undef();
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    if (font->isSFResource())
        font->incrementReferenceCount(1);
    t->setAfpFont(font);
    return call.none();
}

int getFont(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    zorRes* font = t->getAfpFont();
    if (font == nullptr && t->getMappedFont() != nullptr)
        font = t->getMappedFont()->getMappedRes();
    return call.object(font, "vmr::Font");
}

// The text's letters as a Perl character string, as every output takes
// them: those decided from its source (a script's string, UTF-16 text, each
// byte's letter in the text's code page), else its converted text read as
// Windows-1252.
int getText(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    if (t->getText() == nullptr && (t->getUnicodeText() == nullptr || t->getUnicodeTextLen() <= 0))
        return call.undef();
    std::vector<int> codes;
    t->getCodePoints(codes);
    return call.characters(codes.data(), codes.size());
}

// Text-length bytes, but never more than were stored.
int getEBCDICText(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    unsigned short n = t->getTextLen() < t->getOrgTextStored() ? t->getTextLen() : t->getOrgTextStored();
    return call.bytes(t->getOrgText(), n);
}

int getTextLen(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    return t == nullptr ? call.undef() : call.unsignedInteger(t->getTextLen());
}

int getUnicodeText(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    int n = t->getUnicodeText() != nullptr ? t->getUnicodeTextLen() : 0;
    PerlInterpreter* my_perl = call.my_perl;
    PERL_UNUSED_VAR(my_perl);
    SV** sp = PL_stack_base + call.ax - 1;
    EXTEND(sp, n);
    for (int i = 0; i < n; ++i)
        PL_stack_base[call.ax + i] = sv_2mortal(newSViv(t->getUnicodeText()[i]));
    return n;
}

int getUnicodeTextLen(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    return t == nullptr ? call.undef() : call.unsignedInteger(static_cast<unsigned short>(t->getUnicodeTextLen()));
}

int getMappedFontLocalId(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    if (t == nullptr)
        return call.undef();
    unsigned char id = t->getCodedFontLocalId();
    if (id == 0 && t->getMappedFont() != nullptr)
        id = t->getMappedFont()->getLocalID();
    return call.integer(id);
}

int getFontSize(vmrsfCall& call)
{
    zorTextObject* t = object(call);
    return t == nullptr ? call.undef() : call.integer(t->getCurrentFontHeight());
}

} // namespace

const vmrsfMethod vmrsfTextMethods[] = {
    {"new", "Usage: vmr::Text::new(CLASS)", 1, 1, writes, "Text->new", create},
    {"setText", "Usage: vmr::Text::setText(THIS, pcTextPar)", 2, 2, writes, "Text->setText", setText},
    {"setEBCDICText", "Usage: vmr::Text::setEBCDICText(THIS, pcEbcdicTextPar, lEbcdicTextLenPar)", 3, 3, pageTime,
     "Text->setEBCDICText", setEBCDICText},
    {"setXPos", "Usage: vmr::Text::setXPos(THIS, fXPosPar)", 2, 2, writes, "Text->setXPos", vmrsfFor<setXPos, text>},
    {"setYPos", "Usage: vmr::Text::setYPos(THIS, fYPosPar)", 2, 2, writes, "Text->setYPos", vmrsfFor<setYPos, text>},
    {"setTextLen", "Usage: vmr::Text::setTextLen(THIS, usTextLengthPar)", 2, 2, writes, "Text->setTextLen", setTextLen},
    {"setAngle", "Usage: vmr::Text::setAngle(THIS, usAnglePar)", 2, 2, writes, "Text->setAngle", vmrsfFor<setAngle, text>},
    {"setColor", "Usage: vmr::Text::setColor(THIS, lColorPar)", 2, 2, writes, "Text->setColor", vmrsfFor<setColor, text>},
    {"setUnderline", "Usage: vmr::Text::setUnderline(THIS, bUnderlinePar)", 2, 2, pageTime, "Text->setUnderline",
     setFlag<&zorTextObject::setUnderScore>},
    {"setOverstrike", "Usage: vmr::Text::setOverstrike(THIS, bOverstrikePar)", 2, 2, pageTime, "Text->setOverstrike",
     setFlag<&zorTextObject::setOverStrike>},
    {"setFont", "Usage: vmr::Text::setFont(THIS, pmAFPFontPar)", 2, 2, writes, "Text->setFont", setFont},
    {"setTagId", "Usage: vmr::Text::setTagId(THIS, lTagIdPar)", 2, 2, writes, "Text->setTagId", vmrsfFor<setTagId, text>},
    {"setTagClassificationId", "Usage: vmr::Text::setTagClassificationId(THIS, uiTagClassificationIdPar)", 2, 2,
     writes, "Text->setTagClassificationId", vmrsfFor<setTagClassificationId, text>},
    {"setAlternateText", "Usage: vmr::Text::setAlternateText(THIS, pcAltTextPar)", 2, 2, writes,
     "Text->setAlternateText", vmrsfFor<setAlternateText, text>},
    {"setActualText", "Usage: vmr::Text::setActualText(THIS, pcActualTextPar)", 2, 2, writes, "Text->setActualText",
     vmrsfFor<setActualText, text>},
    {"getXPos", "Usage: vmr::Text::getXPos(THIS)", 1, 1, reads, "Text->getXPos", vmrsfFor<getXPos, text>},
    {"getYPos", "Usage: vmr::Text::getYPos(THIS)", 1, 1, reads, "Text->getYPos", vmrsfFor<getYPos, text>},
    {"getText", "Usage: vmr::Text::getText(THIS)", 1, 1, reads, "Text->getText", getText},
    {"getEBCDICText", "Usage: vmr::Text::getEBCDICText(THIS)", 1, 1, VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(4) | reads,
     "Text->getEBCDICText", getEBCDICText},
    {"getTextLen", "Usage: vmr::Text::getTextLen(THIS)", 1, 1, reads, "Text->getTextLen", getTextLen},
    {"getUnicodeText", "Usage: vmr::Text::getUnicodeText(THIS)", 1, 1, reads, "Text->getUnicodeText", getUnicodeText},
    {"getUnicodeTextLen", "Usage: vmr::Text::getUnicodeTextLen(THIS)", 1, 1, reads, "Text->getUnicodeTextLen",
     getUnicodeTextLen},
    {"getAngle", "Usage: vmr::Text::getAngle(THIS)", 1, 1, reads, "Text->getAngle", vmrsfFor<getAngle, text>},
    {"getMappedFontLocalId", "Usage: vmr::Text::getMappedFontLocalId(THIS)", 1, 1, ids, "Text->getMappedFontLocalId",
     getMappedFontLocalId},
    {"getColor", "Usage: vmr::Text::getColor(THIS)", 1, 1, reads, "Text->getColor", vmrsfFor<getColor, text>},
    {"isUnderline", "Usage: vmr::Text::isUnderline(THIS)", 1, 1, ids, "Text->isUnderline",
     getFlag<&zorTextObject::getUnderScore>},
    {"isOverstrike", "Usage: vmr::Text::isOverstrike(THIS)", 1, 1, ids, "Text->isOverstrike",
     getFlag<&zorTextObject::getOverStrike>},
    {"getFont", "Usage: vmr::Text::getFont(THIS)", 1, 1, reads, "Text->getFont", getFont},
    {"getSequenceId", "Usage: vmr::Text::getSequenceId(THIS)", 1, 1, ids, "Text->getSequenceId",
     vmrsfFor<getSequenceId, text>},
    {"getTagId", "Usage: vmr::Text::getTagId(THIS)", 1, 1, ids, "Text->getTagId", vmrsfFor<getTagId, text>},
    {"getTagClassificationId", "Usage: vmr::Text::getTagClassificationId(THIS)", 1, 1, ids,
     "Text->getTagClassificationId", vmrsfFor<getTagClassificationId, text>},
    {"getAlternateText", "Usage: vmr::Text::getAlternateText(THIS)", 1, 1, writes, "Text->getAlternateText",
     vmrsfFor<getAlternateText, text>},
    {"getActualText", "Usage: vmr::Text::getActualText(THIS)", 1, 1, writes, "Text->getActualText",
     vmrsfFor<getActualText, text>},
    {"getFontSize", "Usage: vmr::Text::getFontSize(THIS)", 1, 1, reads, "Text->getFontSize", getFontSize},
    {"remove", "Usage: vmr::Text::remove(THIS)", 1, 1, writes, "Text->remove", vmrsfFor<remove, text>},
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
