// AFP output: presentation text and the colour of texts and rules.
#include "zorAFPVisitor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "ActiveEnvironmentGroup.h"
#include "Error.h"
#include "FontResource.h"
#include "PtocaText.h"
#include "ResFont.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorColor.h"
#include "zorException.h"
#include "zorFontRecords.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorMedia.h"
#include "zorPage.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

// Standard OCA colour numbers.
const int64_t SOCA_WHITE = 7;
const int64_t SOCA_BLACK = 8;
const int64_t SOCA_GREY = 15;
const int64_t SOCA_DEFAULT = 0xFF07;
const int64_t SOCA_MEDIUM = 0xFF08;
const int FORMAT_TYPE_BW = 33;
const uint32_t LOG_COLOR_MASK = 0x10F;
const uint32_t LOG_WARNING_BIT = 0x2;
const unsigned char BLANK = 0x20;

enum Fidelity { FIDELITY_TEXT = 0, FIDELITY_CHAR = 1, FIDELITY_OCHAR = 2 };

void setBytes(zor::afp::Text* text, const unsigned char* bytes, int length)
{
    text->setText(reinterpret_cast<const char*>(bytes), static_cast<unsigned short>(length));
    text->setLength(static_cast<unsigned short>(length));
}

// An increment of the text in page units; 0 when the text sets none.
float incrementOf(float value, float factor) { return zorTextObject::isIncrementSet(value) ? value * factor : 0; }

int64_t greyTriple(unsigned char g) { return g + g * 256 + g * 65536; }

bool isIdentityEncoding(const char* encoding)
{
    return encoding != nullptr && (strcasecmp(encoding, "identity-h") == 0 || strcasecmp(encoding, "identity-v") == 0);
}

// Text positions are kept in I and B coordinates, measured along the text's
// own axes from the corner its orientation starts at: that is what the
// presentation text moves (AMI, AMB) take, so a position is written as held.

// Moves the position along the I axis: forward in every orientation, as the
// I coordinate grows in the direction the characters are set; an orientation
// that is not one of the four does not move.
void advance(unsigned short i, float step, float* x)
{
    if (i == 0 || i == 90 || i == 180 || i == 270)
        *x += step;
}

} // namespace

float zorAFPVisitor::pageFactor(zorGraphicObject* object) const
{
    float units = object->getUnitsPerInch() != 0 ? static_cast<float>(object->getUnitsPerInch()) : 1440.0f;
    return static_cast<float>(pageResolution) / units;
}

// ---- colour

bool zorAFPVisitor::nearestSOCA(int space, int64_t value, int64_t* soca) const
{
    zorColor** table = settings != nullptr ? settings->getAFPColorTable() : nullptr;
    if (table == nullptr)
        return false;
    double distance = 0;
    zorColor* entry = nullptr;
    if (space == zorGraphicObject::COLOR_SPACE_RGB)
        entry = zorUtils::getNearestSOCAColorFromRGB(table, value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                                                     &distance);
    else if (space == zorGraphicObject::COLOR_SPACE_CMYK)
        entry = zorUtils::getNearestSOCAColorFromCMYK(table, (value >> 24) & 0xFF, (value >> 16) & 0xFF,
                                                      (value >> 8) & 0xFF, value & 0xFF, &distance);
    if (entry == nullptr)
        return false;
    *soca = entry->getSpotColorValue();
    return true;
}

int64_t zorAFPVisitor::socaOf(int space, int64_t value, const char* objectKind)
{
    int64_t soca = SOCA_BLACK;
    if (nearestSOCA(space, value, &soca))
        return soca;
    if (log != nullptr && (log->logLevel & LOG_WARNING_BIT) != 0)
        log->log("Warning! Color (0x%08X) of %s, does not match with any IBM SOCA color values. Using black color. ",
                 static_cast<unsigned>(value), objectKind);
    return SOCA_BLACK;
}

_zorAFPColor* zorAFPVisitor::evaluateAFPColor(zorGraphicObject* object)
{
    if (object == nullptr)
        return nullptr;
    bool logColor = log != nullptr && (log->logLevel & LOG_COLOR_MASK) != 0 &&
                    (object->getFGColorSpace() != lastLoggedColorSpace || object->getForeColor() != lastLoggedColor);
    if (logColor) {
        logIPColorSpace(object);
        lastLoggedColorSpace = object->getFGColorSpace();
        lastLoggedColor = object->getForeColor();
    }

    bool strict = complianceLevel == LEVEL_MODCAIS1 || complianceLevel == LEVEL_MODCAIS2;
    bool is2 = complianceLevel == LEVEL_MODCAIS2;
    bool colorOn = settings == nullptr || settings->isColor();
    bool bw = settings != nullptr && settings->getFormatType() == FORMAT_TYPE_BW;
    bool socaOn = settings == nullptr || settings->isIS2SOCAColorEnabled();
    bool fullRangeSwitch = settings != nullptr && settings->isIS2AllowFullRangeOfColorsForPTOCA();
    bool fullRange = fullRangeSwitch && object->getType() == GOT_LINE;
    bool socaOff = !socaOn;
    int space = 0;
    // A PDF page's inks go out as the red, green and blue the page shows
    // them in: an AFP reader converts CMYK by the plain complement of its
    // inks, darker than the page.
    int64_t value = object->getShownColor();
    auto nearestRGB = [&](int64_t rgb) { return socaOf(1, rgb, "object"); };
    auto nearestCMYK = [&](int64_t cmyk) { return socaOf(2, cmyk, "object"); };
    // Plain level: the colour stays in its space when colour is on, black
    // and white keeps only the space's "no ink" value, grey otherwise.
    auto plain = [&](int inSpace, int64_t noInk, unsigned char grey) {
        space = inSpace;
        if (colorOn)
            return;
        if (bw) {
            if (value != noInk) {
                space = 5;
                value = SOCA_BLACK;
            }
            return;
        }
        space = 1;
        value = greyTriple(grey);
    };
    // Strict level, spaces other than RGB and CMYK: no SOCA gives the
    // device default, which the colour-off rule then reads as any other.
    auto strictOther = [&](int inSpace, int64_t (*toRGB)(int64_t, int)) {
        space = 5;
        if (socaOff)
            value = SOCA_DEFAULT;
        if (!colorOn) {
            if (bw && value != 0)
                value = SOCA_BLACK;
        } else if (fullRange) {
            space = inSpace;
        } else {
            value = nearestRGB(toRGB(value, object->getColorPercentage()));
        }
    };

    switch (object->getShownColorSpace()) {
    case zorGraphicObject::COLOR_SPACE_NONE:
        if (strict) {
            space = 5;
            value = is2 && socaOff ? SOCA_DEFAULT : SOCA_BLACK;
        }
        break;
    case zorGraphicObject::COLOR_SPACE_RGB:
        if (!strict) {
            space = 1;
            if (!colorOn && bw) {
                if (value != 0xFFFFFF) {
                    space = 5;
                    value = SOCA_BLACK;
                }
            } else if (!colorOn) {
                value = greyTriple(zorColor::RGB2GS(static_cast<long>(value)));
            }
        } else {
            space = 5;
            unsigned char r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
            if (socaOff)
                value = SOCA_DEFAULT;
            else if (!colorOn) {
                if (value == 0xFFFFFF)
                    value = SOCA_WHITE;
                else if (value == 0 || bw || r != g || g != b)
                    value = SOCA_BLACK;
                else
                    value = SOCA_GREY;
            } else if (fullRange)
                space = 1;
            else
                value = nearestRGB(value);
        }
        break;
    case zorGraphicObject::COLOR_SPACE_CMYK:
        if (!strict) {
            plain(2, 0, zorColor::CMYK2GS(static_cast<long>(value)));
        } else {
            space = 5;
            if (socaOff)
                value = SOCA_DEFAULT;
            else if (!colorOn) {
                if (bw && value != 0)
                    value = SOCA_BLACK;
            } else if (fullRange)
                space = 2;
            else
                value = nearestCMYK(value);
        }
        break;
    case zorGraphicObject::COLOR_SPACE_HIGHLIGHT:
        if (!strict)
            plain(3, 0, zorColor::HIGHLIGHT2GS(static_cast<long>(value), object->getColorPercentage()));
        else
            strictOther(3, [](int64_t v, int percentage) -> int64_t {
                return zorColor::HIGHLIGHT2RGB(static_cast<long>(zorUtils::toRGB(5, static_cast<unsigned long>(v))),
                                               percentage);
            });
        break;
    case zorGraphicObject::COLOR_SPACE_CIELAB:
        if (!strict)
            plain(4, 0, zorColor::CIELAB2GS(static_cast<long>(value)));
        else
            strictOther(4, [](int64_t v, int) -> int64_t { return zorColor::CIELAB2RGB(static_cast<long>(v)); });
        break;
    case zorGraphicObject::COLOR_SPACE_SOCA:
        space = 5;
        if (socaOff)
            value = SOCA_DEFAULT;
        if (!colorOn && value != SOCA_WHITE && value != SOCA_GREY)
            value = SOCA_BLACK;
        break;
    default:
        break;
    }
    // IS/2 prints white as the colour of the medium.
    if (is2 && space == 5 && socaOn && !fullRangeSwitch && value == SOCA_WHITE)
        value = SOCA_MEDIUM;

    auto* result = new _zorAFPColor();
    result->colorSpace = space;
    result->color = value;
    if (logColor)
        logOPColorSpace(space, static_cast<unsigned long>(value));
    return result;
}

void zorAFPVisitor::setTextColor(zorTextObject* text, zor::afp::Text* afpText)
{
    if (text == nullptr || afpText == nullptr)
        return;
    std::unique_ptr<_zorAFPColor> color(evaluateAFPColor(text));
    afpText->setColor(color != nullptr ? static_cast<long>(color->color) : 0);
    afpText->setColorSpace(static_cast<zor::Drawable::ColorSpace>(color != nullptr ? color->colorSpace : 0));
}

// ---- text

unsigned char* zorAFPVisitor::getEBCDIC(zorTextObject* text)
{
    if (text == nullptr)
        return nullptr;
    zorAFPFont* font = text->getAfpFont();
    zorCodePage* codePage = font != nullptr ? font->getMappedCodePage() : nullptr;
    if (text->getUnicodeText() != nullptr && text->getUnicodeTextLen() > 0) {
        // The letters go in the code page the run names.
        if (codePage == nullptr || !codePage->isFound())
            codePage = runCodePage(text, font);
        if (codePage == nullptr)
            return nullptr;
        unsigned char* out = nullptr;
        unsigned short count = 0;
        codePage->mapUnicodeToEbcdic(text->getUnicodeText(), static_cast<unsigned short>(text->getUnicodeTextLen()),
                                     &out, &count);
        return out;
    }
    if (text->getText() == nullptr)
        return nullptr;
    unsigned long length = text->getTextLen();
    // A text read from AFP and written with the very code page it was read
    // in keeps the bytes it was read as: a round trip through the converted
    // text would lose every character the code page maps to no single byte
    // (a raster set's blank came back as X'FF').
    if (const unsigned char* read = inputBytesOf(text, font)) {
        auto* out = new unsigned char[length + 1]();
        std::memcpy(out, read, length);
        return out;
    }
    auto* out = new unsigned char[length + 1]();
    // The core's own table stands where no code page maps a byte, so that
    // no text is written as zero bytes.
    for (unsigned long i = 0; i < length; i++)
        out[i] = zorUtils::toEbcdic[text->getText()[i]];
    if (codePage == nullptr && font != nullptr && font->getEncoding() != nullptr) {
        zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
        codePage = pool != nullptr ? pool->getCodePage(font->getEncoding()) : nullptr;
    }
    if (codePage != nullptr)
        codePage->mapDataToEbcdic(text->getText(), out, length);
    return out;
}

namespace {

// The name of the code page a text was read in: its own, else its mapped
// font's; null when it names none.
const char* inputCodePageOf(zorTextObject* text)
{
    const char* name = text->getCodePageName();
    if ((name == nullptr || *name == '\0') && text->getMappedFont() != nullptr)
        name = text->getMappedFont()->getCodePageName();
    return name != nullptr && *name != '\0' ? name : nullptr;
}

} // namespace

const unsigned char* zorAFPVisitor::inputBytesOf(zorTextObject* text, zorAFPFont* font)
{
    const char* read = inputCodePageOf(text);
    if (read == nullptr || text->getOrgText() == nullptr || text->getCodePointLength() != 1 ||
        text->isSFObject() || static_cast<unsigned long>(text->getOrgTextStored()) < text->getTextLen())
        return nullptr;
    // The output names the font's own code page, else the text's.
    const char* written = font != nullptr ? font->getCodePageName() : nullptr;
    if (written != nullptr && *written != '\0' && strcasecmp(written, read) != 0)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(text->getOrgText());
}

bool zorAFPVisitor::isResidentFont(const zor::ResFont* resource) const
{
    for (const auto& held : unmappedFonts)
        if (held.second.get() == resource)
            return held.first.compare(0, 9, "resident/") == 0;
    return false;
}

namespace {

// A Latin-1 character in code page 500, the resident fonts' code page: the
// inverse of the core's built-in code page 500 table, so that accented
// letters and the punctuation where code page 500 differs from the core's
// ASCII table ('!', '[', ']', '^', '|') keep their character. X'FF' for a
// character code page 500 does not hold.
unsigned char residentCodeOf(unsigned char latin1)
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t;
        t.fill(0xFF);
        const unsigned char* toLatin1 = zorUtils::getBuiltInASCIICodePage();
        for (int e = 0xFE; e >= 0x40; e--)
            t[toLatin1[e]] = static_cast<unsigned char>(e);
        t[0x20] = 0x40;
        // The middle dot, which the built-in table reads as 0 at X'B3'.
        t[0xB7] = 0xB3;
        // Controls as the core's table has them.
        for (int c = 0; c < 0x20; c++)
            t[c] = zorUtils::getBuiltInEBCDICCodePage()[c];
        return t;
    }();
    return table[latin1];
}

// The resident fonts' second code page: IBM's 1148, code page 500 with the
// euro sign at X'9F' in place of the currency sign. A text that code page
// 500 cannot hold but 1148 can is written in it; printers and AFP readers
// know it by its number.
const char* const EURO_CODE_PAGE = "T1001148";
const unsigned char EURO_CODE = 0x9F;

// A character of the converted text (Windows Latin 1) as a code point.
uint32_t windowsCodePoint(unsigned char c)
{
    // Windows Latin 1 where it differs from ISO Latin 1 (0 for its gaps).
    static const uint16_t windows[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    return c >= 0x80 && c < 0xA0 && windows[c - 0x80] != 0 ? windows[c - 0x80] : c;
}

// A character in the resident code page 500 (or 1148 with the euro):
// X'FF' where it holds none. A character the code page lacks is never
// written as another that looks like it (a dash as the hyphen): its text
// travels in a font that has it.
unsigned char residentCodeOfCharacter(uint32_t c, bool euro)
{
    if (euro && c == 0x20AC)
        return EURO_CODE;
    if (euro && c == 0xA4)
        return 0xFF;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return residentCodeOf(static_cast<unsigned char>(c));
    return 0xFF;
}

// The resident code of a character the input gave (0 for none) whose
// converted text shows it as the byte shown: the character itself where the
// code page holds it; else the byte shown, read as Windows Latin 1 (code
// page 1148's X'9F' is the euro, not the currency sign), as it stands for a
// control character and where a ligature glyph is written as its letters
// afterwards.
unsigned char residentCode(uint32_t given, unsigned char shown, bool euro)
{
    if (given >= 0x20) {
        const unsigned char code = residentCodeOfCharacter(given, euro);
        if (code != 0xFF)
            return code;
    }
    const unsigned char code = residentCodeOf(shown);
    if (code != 0xFF && !(euro && code == EURO_CODE))
        return code;
    return residentCodeOfCharacter(windowsCodePoint(shown), euro);
}

} // namespace

bool zorAFPVisitor::isEuroPage(const zor::ResFont* resource)
{
    return resource != nullptr && resource->getCodePageName() != nullptr &&
           strcmp(resource->getCodePageName(), EURO_CODE_PAGE) == 0;
}

const char* zorAFPVisitor::residentCodePageFor(const std::vector<uint32_t>& characters)
{
    if (lettersOutsideResidentCodePage(characters, false) == 0)
        return "";
    if (lettersOutsideResidentCodePage(characters, true) == 0)
        return EURO_CODE_PAGE;
    return nullptr;
}

unsigned char* zorAFPVisitor::residentEBCDIC(zorTextObject* text, int* length, bool euro)
{
    // The text as the page shows it, one byte a character, in the resident
    // fonts' code page 500 (1148 with the euro): each character as the
    // input gave it (its Unicode value, else the converted text's Windows
    // Latin 1), not the converted text's stand-in for it.
    const unsigned char* shown = text->getText();
    *length = 0;
    if (shown == nullptr)
        return nullptr;
    const int n = static_cast<int>(strnlen(reinterpret_cast<const char*>(shown), text->getTextLen()));
    // The letters of AFP and line-data input are their code points as
    // their code page gave them, PDF input's its Unicode values.
    const std::vector<int> letters = text->getCodePoints();
    const bool byIndex = letters.size() == static_cast<size_t>(n);
    auto* out = new unsigned char[static_cast<size_t>(n) + 1]();
    for (int i = 0; i < n; i++) {
        const uint32_t given = byIndex && letters[i] > 0 ? static_cast<uint32_t>(letters[i]) : 0;
        out[i] = residentCode(given, shown[i], euro);
    }
    *length = n;
    return out;
}

unsigned char zorAFPVisitor::letterCode(const zor::ResFont* resource, zorAFPFont* font, unsigned char letter)
{
    if (isResidentFont(resource))
        return residentCodeOf(letter);
    unsigned char out = zorUtils::toEbcdic[letter];
    zorCodePage* codePage = font != nullptr ? font->getMappedCodePage() : nullptr;
    if (codePage == nullptr && font != nullptr && font->getEncoding() != nullptr) {
        zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
        codePage = pool != nullptr ? pool->getCodePage(font->getEncoding()) : nullptr;
    }
    if (codePage != nullptr)
        codePage->mapDataToEbcdic(&letter, &out, 1);
    return out;
}

unsigned char* zorAFPVisitor::spellRun(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource,
                                       unsigned char* bytes, int* length)
{
    const auto& spelled = text->getSpelledChars();
    if (bytes == nullptr || spelled.empty() || isCarriedFont(resource) || isDataObjectFont(resource))
        return bytes;
    std::vector<unsigned char> out;
    size_t next = 0;
    for (int i = 0; i < *length; i++) {
        while (next < spelled.size() && spelled[next].first < i)
            ++next;
        if (next < spelled.size() && spelled[next].first == i) {
            for (char c : spelled[next].second)
                out.push_back(letterCode(resource, font, static_cast<unsigned char>(c)));
            continue;
        }
        out.push_back(bytes[i]);
    }
    delete[] bytes;
    auto* result = new unsigned char[out.size() + 1]();
    std::copy(out.begin(), out.end(), result);
    *length = static_cast<int>(out.size());
    return result;
}

bool zorAFPVisitor::isCarriedFont(const zor::ResFont* resource) const
{
    for (const auto& held : unmappedFonts)
        if (held.second.get() == resource)
            return held.first.compare(0, 8, "carried/") == 0 || held.first.compare(0, 10, "converted/") == 0;
    return false;
}

std::vector<uint32_t> zorAFPVisitor::codePointsOf(zorTextObject* text)
{
    std::vector<uint32_t> out;
    if (text->getUnicodeText() != nullptr && text->getUnicodeTextLen() > 0) {
        // A ligature glyph counts as the letters it is written as.
        const auto& spelled = text->getSpelledChars();
        size_t next = 0;
        for (int i = 0; i < text->getUnicodeTextLen(); i++) {
            while (next < spelled.size() && spelled[next].first < i)
                ++next;
            if (next < spelled.size() && spelled[next].first == i) {
                for (char c : spelled[next].second)
                    out.push_back(static_cast<unsigned char>(c));
                continue;
            }
            const int c = text->getUnicodeText()[i];
            out.push_back(c > 0 && c <= 0x10FFFF ? static_cast<uint32_t>(c) : 0xFFFDu);
        }
        return out;
    }
    // The letters as the text's code page gave them: the converted text is
    // narrowed to Windows Latin 1, where every letter beyond it reads "?".
    const unsigned char* shown = text->getText();
    if (shown == nullptr)
        return out;
    const size_t n = strnlen(reinterpret_cast<const char*>(shown), text->getTextLen());
    const std::vector<int> letters = text->getCodePoints();
    for (size_t i = 0; i < n; i++)
        out.push_back(i < letters.size() && letters[i] > 0 ? static_cast<uint32_t>(letters[i]) : windowsCodePoint(shown[i]));
    return out;
}

int zorAFPVisitor::lettersOutsideResidentCodePage(const std::vector<uint32_t>& characters, bool euro)
{
    int outside = 0;
    for (uint32_t c : characters)
        if (c >= 0x80 && residentCodeOfCharacter(c, euro) == 0xFF)
            outside++;
    return outside;
}

unsigned char* zorAFPVisitor::utf16Of(zorTextObject* text, int* length)
{
    std::vector<unsigned char> bytes;
    auto put = [&](uint32_t unit) {
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    };
    for (uint32_t c : codePointsOf(text)) {
        if (c < 0x20)
            c = ' ';
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 + (c >> 10));
            put(0xDC00 + (c & 0x3FF));
        } else {
            put(c);
        }
    }
    *length = static_cast<int>(bytes.size());
    if (bytes.empty())
        return nullptr;
    auto* out = new unsigned char[bytes.size() + 1]();
    std::memcpy(out, bytes.data(), bytes.size());
    return out;
}

zor::ResFont* zorAFPVisitor::textFont(zorTextObject* text, zorAFPFont* font)
{
    if (zor::ResFont* dataObject = getDataObjectResFont(text, font))
        return dataObject;
    // A Type 1 or CFF program the input embeds travels as a TrueType font.
    if (zor::ResFont* converted = getConvertedResFont(text, font))
        return converted;
    zor::ResFont* resource = getAFPResFont(font);
    if (resource == nullptr)
        resource = getUnmappedResFont(font, inputCodePageOf(text));
    if (resource != nullptr) {
        // The font names a code page: a text whose letters it cannot all
        // hold (a script's Greek in a font of code page 500) travels with
        // a TrueType font of its own instead, or the page fails.
        const int outside = lettersOutsideCodePage(text, font);
        if (outside > 0)
            return getCarriedResFont(text, font, outside);
        carryInputFont(text, font, resource);
        return resource;
    }
    // The printer's resident font holds the text when its code page 500
    // (or 1148, for the euro) has every letter; otherwise the text travels
    // with a TrueType font of its own, or the page fails.
    const std::vector<uint32_t> characters = codePointsOf(text);
    const char* page = residentCodePageFor(characters);
    if (page == nullptr && font != nullptr)
        return getCarriedResFont(text, font, lettersOutsideResidentCodePage(characters, true));
    // A named TrueType font of other widths than the resident fonts' keeps
    // its face where it can travel.
    if (zor::ResFont* standIn = getStandInResFont(text, font))
        return standIn;
    return getResidentResFont(font, page != nullptr && *page != '\0' ? page : nullptr,
                              horizontalScaleOf(text, sizeOf(font)));
}

zorCodePage* zorAFPVisitor::runCodePage(zorTextObject* text, zorAFPFont* font)
{
    zorCodePage* codePage = font != nullptr ? font->getMappedCodePage() : nullptr;
    if (codePage != nullptr && codePage->isFound())
        return codePage;
    // A font that was not found is still named with its code page (its
    // own, else the one the text was read in), which the run knows by its
    // number.
    const char* name = font != nullptr && !zorUtils::isEmpty(font->getCodePageName()) ? font->getCodePageName()
                                                                                      : inputCodePageOf(text);
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    auto* named = name != nullptr && pool != nullptr ? dynamic_cast<zorCodePage*>(pool->get(name, zorRes::RES_CODEPAGE))
                                                     : nullptr;
    return named != nullptr && named->isFound() ? named : nullptr;
}

int zorAFPVisitor::lettersOutsideCodePage(zorTextObject* text, zorAFPFont* font)
{
    // Only letters decided from their source say what the text holds: the
    // bytes of an input's text are the code page's own.
    if (font == nullptr || text->getUnicodeText() == nullptr || text->getUnicodeTextLen() <= 0)
        return 0;
    zorCodePage* codePage = runCodePage(text, font);
    // A font of no code page holds none of them.
    if (codePage == nullptr)
        return static_cast<int>(codePointsOf(text).size());
    int outside = 0;
    for (const uint32_t c : codePointsOf(text))
        if (c >= 0x20 && (c > 0xFFFF || codePage->getUnicodeEntry(static_cast<int>(c)) == nullptr))
            ++outside;
    return outside;
}

void zorAFPVisitor::addTextToPage(zor::afp::Text* afpText, bool keepWarnings)
{
    ++presentationWrites;
    zor::afp::ActiveEnvironmentGroup* group = afpPage->getActiveEnvironmentGroup();
    const long givenWay = group != nullptr ? group->getFontsGivenWay() : 0;
    afpPage->addText(afpText);
    // With every font local id of the page in use, a text whose font got no
    // entry of its own is drawn at another scale, or in the page's current
    // font: said once a document.
    if (group != nullptr && group->getFontsGivenWay() > givenWay && textsGivenWay++ == 0)
        firstGivenWayPage = currentPageNo;
    if (afpText->getWarnings() != nullptr && keepWarnings) {
        fontDetailText += afpText->getWarnings();
        afpText->setWarnings(nullptr);
    }
}

unsigned char* zorAFPVisitor::runEBCDIC(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource, int* length)
{
    *length = text->getTextLen();
    if (isResidentFont(resource))
        return residentEBCDIC(text, length, isEuroPage(resource));
    if (isConvertedFont(resource) && convertedRunOf == text) {
        *length = static_cast<int>(convertedRun.size());
        auto* out = new unsigned char[convertedRun.size() + 1]();
        std::copy(convertedRun.begin(), convertedRun.end(), out);
        return out;
    }
    if (isCarriedFont(resource))
        return utf16Of(text, length);
    if (isDataObjectFont(resource)) {
        // The UTF-16 bytes as read: the font's text encoding.
        auto* out = new unsigned char[static_cast<size_t>(*length) + 1]();
        std::memcpy(out, text->getOrgText(), static_cast<size_t>(*length));
        return out;
    }
    unsigned char* ebcdic = getEBCDIC(text);
    if (isIdentityEncoding(font->getEncoding()))
        *length /= 2;
    return ebcdic;
}

void zorAFPVisitor::countInvisibleText(zorTextObject* text)
{
    // Invisible text (the text layer of a scanned page) shows nothing, and
    // AFP text always shows: it is left out, and said so once a document.
    if (!text->isInvisible() || text->isRemoved() || text->isSuppressed() || text->getTextLen() == 0)
        return;
    if (invisibleTexts++ == 0)
        firstInvisiblePage = currentPageNo;
}

void zorAFPVisitor::writeTextObject(zorTextObject* text)
{
    if (text == nullptr)
        return;
    if (text->isOverRaster() && !writingOverRaster) {
        textsOverRaster.push_back(text);
        return;
    }
    if ((!writingOverRaster && (inRasterizedArea || inRasterizedClip)) || text->hasTobeRasterized()) {
        if (log != nullptr && (log->logLevel & ZOR_LOG_FONT) != 0)
            logTextObject(text);
        return;
    }
    if (afpPage == nullptr)
        return;
    zorAFPFont* font = text->getAfpFont();
    if (font == nullptr && text->getMappedFont() != nullptr) {
        font = dynamic_cast<zorAFPFont*>(text->getMappedFont()->getMappedRes());
        text->setAfpFont(font);
    }
    countInvisibleText(text);
    countUnsaidStroke(text);
    if (font == nullptr) {
        if (!isTextSuppresed(text)) {
            try {
                if (text->isRecordText())
                    writeRecordText(text);
                else
                    writeTextWithoutFont(text);
            } catch (zor::Error* e) {
                dropPage(e);
            }
        }
        return;
    }
    assertTextForOutline(text, font);
    tagZOR_PHYSICAL_FONT_FILE_NAME* entry = font->getPhysicalFileName(static_cast<float>(font->getHeight()));
    if (entry != nullptr) {
        font->setCodedFontName(entry->codedFontName);
        font->setCharacterSetName(entry->charSetName);
        font->setCodePageName(entry->codePageName);
        if (entry->codePage != nullptr) {
            font->setMappedCodePage(entry->codePage);
            font->setCodePageFound(entry->codePage->isFound());
        }
        if (entry->baseFont != nullptr)
            font->setCharSetFound(entry->baseFont->isCharSetFound());
    }
    if (isTextSuppresed(text) || text->getTextLen() == 0)
        return;

    // Texts of an AFP page turned by 90 or 270 degrees exchange their
    // absolute flags while they are written.
    bool exchange = !text->isSFObject() && pageType == zorPage::PAGE_AFP &&
                    (text->getIAxisRot() == 90 || text->getIAxisRot() == 270);
    struct Exchange {
        zorTextObject* text;
        bool on;
        void swap()
        {
            if (!on)
                return;
            bool i = text->isIAbsolute();
            text->setIAbsolute(text->isBAbsolute());
            text->setBAbsolute(i);
        }
        ~Exchange() { swap(); }
    } exchanged{text, exchange};
    exchanged.swap();
    fontDetailText.clear();

    de::tovi::ips::FontHeader* header =
        font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
    unsigned fidelity =
        settings != nullptr ? static_cast<unsigned>(settings->getTextPresentationFidelity()) : static_cast<unsigned>(FIDELITY_TEXT);
    try {
        if (fidelity == FIDELITY_OCHAR) {
            if (text->isSFObject())
                writeSFTextObject(text);
            else if (header != nullptr && header->getWidthExcept() != nullptr && header->getWidthExceptCount() >= 1 &&
                     header->isWidthArrayExists())
                writeTextObjectWithWidthInfo(text);
            else
                writeRegularTextObject(text);
        } else {
            writeTextRun(text, font, fidelity == FIDELITY_CHAR ? header : nullptr);
        }
    } catch (zor::Error* e) {
        dropPage(e);
    }
    // A font without names of its own has only its input side to report.
    inputFontLogged = zorUtils::isEmpty(font->getCodedFontName()) && zorUtils::isEmpty(font->getCharacterSetName()) &&
                      zorUtils::isEmpty(font->getCodePageName());
    if (inputFontLogged && log != nullptr)
        log->logInputFontDetails(text, text->getMappedFont(), font);
    if (log != nullptr && (log->logLevel & ZOR_LOG_FONT) != 0)
        logTextFont(text, font);
    if (log != nullptr && (log->logLevel & ZOR_LOG_OUTWARN) != 0 && !fontDetailText.empty())
        log->log("\n  %s", fontDetailText.c_str());
}

void zorAFPVisitor::writeTextWithoutFont(zorTextObject* text)
{
    // A text that names no font (one a script adds) is written in the
    // printer's resident Helvetica of 10 points with the international
    // code page, as the other outputs draw it in their default font.
    if (text->getTextLen() == 0 || text->getText() == nullptr)
        return;
    const short rotation = static_cast<short>(text->getIAxisRot());
    const std::vector<uint32_t> characters = codePointsOf(text);
    const char* page = residentCodePageFor(characters);
    zor::ResFont* resource = nullptr;
    int length = 0;
    std::unique_ptr<unsigned char[]> ebcdic;
    if (page != nullptr) {
        resource = residentResFont("CZH", false, false, 10.0f, rotation, *page != '\0' ? page : nullptr);
        ebcdic.reset(residentEBCDIC(text, &length, isEuroPage(resource)));
    } else {
        // Letters no resident code page holds travel in a TrueType font.
        resource = carriedResFont(carriedFontFileOf("Helvetica", false, false, nullptr), "Helvetica", characters,
                                  lettersOutsideResidentCodePage(characters, true), 10.0f, rotation);
        if (resource == nullptr)
            return;
        ebcdic.reset(utf16Of(text, &length));
    }
    if (ebcdic == nullptr || length <= 0)
        return;
    const float f = pageFactor(text);
    const float placedX = text->getAbsoluteXPos() * f, placedY = text->getAbsoluteYPos() * f;
    if (!isTextMove(placedX) || !isTextMove(placedY)) {
        // No widths of the input place its letters inside the edge.
        leaveOutAcrossEdge(text, placedX, placedY, static_cast<int>(characters.size()));
        return;
    }
    std::unique_ptr<zor::afp::Text> run(new zor::afp::Text());
    setBytes(run.get(), ebcdic.get(), length);
    run->setIOrientationDegrees(static_cast<short>(text->getIAxisRot()));
    run->setBOrientationDegrees(static_cast<short>(text->getBAxisRot()));
    setTextColor(text, run.get());
    run->setEBCDICData(true);
    run->setFont(resource);
    run->setAbsXPosition(toShort(text->getAbsoluteXPos() * f));
    run->setAbsYPosition(toShort(text->getAbsoluteYPos() * f));
    run->setXPositionIsAbsolute(true);
    run->setYPositionIsAbsolute(true);
    addTextToPage(run.get(), true);
    run.release();
}

zorAFPFont* zorAFPVisitor::characterSetFontOf(zorTextObject* text, zorAFPFont* font)
{
    if (font == nullptr || zorUtils::isEmpty(font->getCharacterSetName()))
        return font;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (pool == nullptr)
        return font;
    zorRes* found = nullptr;
    if (text->isSFObject() || !zorUtils::isEmpty(font->getCodedFontName()))
        found = pool->findFontResource(font->getCharacterSetName(), text->isSFObject());
    zorAFPFont* characterSet = dynamic_cast<zorAFPFont*>(found);
    return characterSet != nullptr ? characterSet : font;
}

void zorAFPVisitor::logTextFont(zorTextObject* text, zorAFPFont* font)
{
    float units = text->getUnitsPerInch() != 0 ? static_cast<float>(text->getUnitsPerInch())
                                               : static_cast<float>(pageResolution);
    float factor = units > 0 ? static_cast<float>(pageResolution) / units : 0;
    short x = toShort(text->getAbsoluteXPos() * factor);
    short y = toShort(text->getAbsoluteYPos() * factor);
    int id = text->getCodedFontLocalId();
    if (id == 0 && text->getMappedFont() != nullptr)
        id = text->getMappedFont()->getLocalID();
    bool unchanged = text->isSFObject() ? font == lastLoggedFont : id == getCurrentFontLocalMapId();
    if (!unchanged) {
        setCurrentFontLocalMapId(id);
        lastLoggedFont = font;
        tagCODEPAGE_USEDCHAR* record = getCodePageUsedCharObj(text, characterSetFontOf(text, font), false);
        if (record != nullptr) {
            const char* cs = font->getCharacterSetName();
            bool outline = cs != nullptr && std::strlen(cs) > 1 && (cs[1] == 'Z' || cs[1] == 'z');
            record->fontKind = outline ? 6 : 5;
        }
        logFontDetails(text, text->getMappedFont(), font, true);
    }
    const char* shown = text->getText() != nullptr ? reinterpret_cast<const char*>(text->getText()) : "(null)";
    log->log("\n  @(%d,%d)>%s<", x, y, shown);
}

void zorAFPVisitor::logFontDetails(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font, bool output)
{
    if (log == nullptr)
        return;
    if (!inputFontLogged)
        log->logInputFontDetails(text, mapped, font);
    if (!output)
        return;
    tagCODEPAGE_USEDCHAR* record = nullptr;
    zorAFPFont* characterSet = text != nullptr ? characterSetFontOf(text, font) : nullptr;
    if (characterSet != nullptr && getCodePageUsedCharObj(text, characterSet, false) != nullptr) {
        // The record kept under the font's own names: the names are cleared
        // while it is fetched and put back afterwards exactly as they were
        // (a missing name stays missing), so logging never changes what a
        // later text of this font writes.
        struct Names {
            zorAFPFont* font;
            bool hasCs, hasCp;
            std::string cs, cp;
            explicit Names(zorAFPFont* f)
                : font(f), hasCs(f->getCharacterSetName() != nullptr), hasCp(f->getCodePageName() != nullptr),
                  cs(hasCs ? f->getCharacterSetName() : ""), cp(hasCp ? f->getCodePageName() : "")
            {
            }
            ~Names()
            {
                font->setCharacterSetName(hasCs ? cs.c_str() : nullptr);
                font->setCodePageName(hasCp ? cp.c_str() : nullptr);
            }
        } kept(characterSet);
        characterSet->setCharacterSetName("");
        characterSet->setCodePageName("");
        record = getCodePageUsedCharObj(text, characterSet, false);
    }
    const char* family = font == nullptr ? "Helvetica" : nullptr;
    log->logOutputFontDetails(true, text, mapped, font, currentFontHeight, family, family, nullptr, record);
}

bool zorAFPVisitor::isTextMove(float value)
{
    // The absolute moves of presentation text reach from the page's start
    // edge on; readers take their two bytes unsigned, so a position before
    // the edge would be read far beyond the page's other edge.
    return value >= 0 && value <= static_cast<float>(SHRT_MAX);
}

bool zorAFPVisitor::showsAcrossEdge(float at, float reach, float baseline, float em)
{
    // The letter's box: its advance along the line, an em above the
    // baseline and a quarter below it (descenders); shown where it meets
    // the page.
    return reach > 0 && at + reach > 0.5f && at < static_cast<float>(SHRT_MAX) && baseline + 0.25f * em > 0.5f &&
           baseline - em < static_cast<float>(SHRT_MAX);
}

void zorAFPVisitor::countAcrossEdge(long letters)
{
    if (letters <= 0)
        return;
    if (lettersAcrossEdge == 0)
        firstAcrossEdgePage = currentPageNo;
    lettersAcrossEdge += letters;
}

void zorAFPVisitor::leaveOutAcrossEdge(zorTextObject* text, float x, float y, int letters)
{
    // Without the input's widths the letters' reach is guessed: six tenths
    // of an em each.
    const int height = text->getCurrentFontHeight();
    const float points = height > 0 && height != zorMedia::NO_FONT_SIZE ? static_cast<float>(height) / 10.0f : 10.0f;
    const float em = points * static_cast<float>(pageResolution) / 72.0f;
    if (showsAcrossEdge(x, 0.6f * em * static_cast<float>(std::max(letters, 0)), y, em))
        countAcrossEdge(letters);
    runPen.valid = false;
}

void zorAFPVisitor::writeTextRun(zorTextObject* text, zorAFPFont* font, de::tovi::ips::FontHeader* header)
{
    if (header != nullptr &&
        (header->getWidthExceptCount() < 1 || header->getWidthExcept() == nullptr || !header->isWidthArrayExists()))
        header = nullptr;
    if (isTextNULL(text, reinterpret_cast<const char*>(text->getText()), text->getTextLen()))
        return;
    zor::ResFont* resource = textFont(text, font);
    if (resource == nullptr)
        return;
    float f = pageFactor(text);
    const float placedX = zorUtils::round(text->getAbsoluteXPos() * f);
    const float placedY = zorUtils::round(text->getAbsoluteYPos() * f);
    // A run that starts beyond what the moves reach (left of the page's
    // edge, above its top, in the text's own orientation) goes letter by
    // letter, each by the input's width where the input placed it: the
    // letters inside the reach keep their places, and those before the
    // edge, which the page does not show, are left out. The input's widths
    // place them, whether or not the input gave them in a Widths array.
    const bool acrossEdge = (text->isIAbsolute() && !text->isIRelative() && !isTextMove(placedX)) ||
                            (text->isBAbsolute() && !text->isBRelative() && !isTextMove(placedY));
    if (acrossEdge) {
        header = font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
        if (header != nullptr && (header->getWidthExceptCount() < 1 || header->getWidthExcept() == nullptr))
            header = nullptr;
        runPen.valid = false;
    }
    short x = acrossEdge ? 0 : toShort(placedX);
    short y = acrossEdge ? 0 : toShort(placedY);
    short relX = toShort(toShort(text->getRelativeXPos()) * f);
    short relY = toShort(toShort(text->getRelativeYPos()) * f);
    float vsi = text->getVariableSpaceAdvance() * f;
    float ici = incrementOf(text->getInterCharacterIncrement(), f);
    int length = 0;
    std::unique_ptr<unsigned char[]> ebcdic(runEBCDIC(text, font, resource, &length));
    if (ebcdic == nullptr || length <= 0)
        return;
    // The width table counts the input's single-byte codes: a carried
    // font's UTF-16 text is placed by it character by character, as the
    // other fonts' text is, two bytes a character; an input font's UTF-16
    // text goes as one run.
    std::vector<unsigned char> wide;
    if (header != nullptr && isConvertedFont(resource)) {
        wide.assign(ebcdic.get(), ebcdic.get() + length);
    } else if (header != nullptr && isCarriedFont(resource)) {
        if (!carriedCharacters(text, &wide))
            header = nullptr;
    } else if (isDataObjectFont(resource)) {
        header = nullptr;
    }
    if (acrossEdge && header == nullptr) {
        // Without the input's widths no letter of the run can be placed
        // inside the page's edge.
        leaveOutAcrossEdge(text, placedX, placedY, text->getTextLen());
        return;
    }

    std::unique_ptr<zor::afp::Text> run(new zor::afp::Text());
    run->setIOrientationDegrees(static_cast<short>(text->getIAxisRot()));
    run->setBOrientationDegrees(static_cast<short>(text->getBAxisRot()));
    run->setFont(resource);
    run->setEBCDICData(true);
    setTextColor(text, run.get());
    run->setUnderScore(text->getUnderScore() ? 1 : 0);
    run->setOverStrike(text->getOverStrike() ? 1 : 0);
    run->setOverStrikeCharacter(text->getOverStrikeCharacter());
    if (header != nullptr) {
        // Its letters are placed from where the input starts the run, each
        // rounded as it is placed: a start rounded first moved every letter
        // by up to half a unit, a kerned letter past a reader's word gap.
        float startX = acrossEdge || !text->isIAbsolute() ? placedX : text->getAbsoluteXPos() * f;
        float startY = acrossEdge ? placedY : y;
        if (text->isIRelative())
            startX += relX;
        if (text->isBRelative())
            startY += relY;
        if (!wide.empty())
            writeCharactersByWidth(text, run.get(), wide.data(), static_cast<int>(wide.size() / 2), header, startX,
                                   startY, false, 2);
        else
            writeCharactersByWidth(text, run.get(), ebcdic.get(), length, header, startX, startY, false);
        return;
    }
    // Ligature glyphs go as their letters: the run's own font places them.
    ebcdic.reset(spellRun(text, font, resource, ebcdic.release(), &length));
    setBytes(run.get(), ebcdic.get(), length);
    // The rest of a word the input kerned or moved inside its TJ array goes
    // on from where the font ends the run before, moved on (or back) by the
    // gap the input set: placed by the input's widths, a font of other
    // widths would set its letters apart or over each other, and a reader
    // of the page part the word. A kern left out would move the rest of
    // the word on by its width, each kern of the word further.
    const float gap = gapToRunBefore(text, f);
    const bool goesOn = std::isfinite(gap);
    if (goesOn) {
        // Rounded to the page's units, a gap the input left below a
        // reader's word gap (a tenth of the size) stays below it.
        float moved = zorUtils::round(gap);
        const float tenth =
            static_cast<float>(text->getCurrentFontHeight()) / 100.0f * static_cast<float>(pageResolution) / 72.0f;
        if (moved > 0 && moved >= tenth)
            moved = std::max(0.0f, std::ceil(tenth) - 1);
        relX = toShort(moved);
        run->setXPositionIsRelative(relX != 0);
        y = baselineAfterRunBefore(text->getAbsoluteYPos() * f);
    } else {
        run->setXPositionIsAbsolute(text->isIAbsolute());
        run->setXPositionIsRelative(text->isIRelative());
        // A run parted from the word before by a blank keeps at least the
        // input's gap, or its move back, when rounded to the page's units.
        const int parted = writeBlankBeforeRun(text, font, resource, f);
        if (parted != 0)
            x = toShort(parted > 0 ? std::ceil(text->getAbsoluteXPos() * f)
                                   : std::max(0.0f, std::floor(text->getAbsoluteXPos() * f)));
    }
    run->setYPositionIsAbsolute(text->isBAbsolute());
    run->setYPositionIsRelative(text->isBRelative());
    run->setRelXPosition(relX);
    run->setRelYPosition(relY);
    run->setAbsXPosition(x);
    run->setAbsYPosition(y);
    // A negative inter-character increment goes as its size in the
    // negative direction.
    run->setInterCharacterIncrement(toShort(zorUtils::round(std::fabs(ici))));
    run->setDirection(ici < 0 ? 1 : 0);
    if (vsi != 0)
        run->setVariableSpaceIncrement(blankIncrement(vsi));
    if (!goesOn && writeRunByWords(text, font, resource, *run, f)) {
        keepRunEnd(text, f, y);
        return;
    }
    addTextToPage(run.get(), true);
    run.release();
    keepRunEnd(text, f, y);
}

bool zorAFPVisitor::blankOf(zor::ResFont* resource, zorAFPFont* font, unsigned char* blank, int* bytes)
{
    if (isCarriedFont(resource) || isDataObjectFont(resource)) {
        blank[0] = 0;
        blank[1] = BLANK;
        *bytes = 2;
        return true;
    }
    if (font == nullptr || isIdentityEncoding(font->getEncoding()))
        return false;
    blank[0] = letterCode(resource, font, BLANK);
    *bytes = 1;
    return true;
}

bool zorAFPVisitor::writeRunByWords(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource,
                                    const zor::afp::Text& whole, float f)
{
    // Words the input parts inside a run by spacing alone (letters set far
    // apart one by one, a word gap set as character spacing) have no blank
    // between them: a reader of the print file would read the run as one
    // word. The run goes word by word instead, each word where the input
    // placed it, a blank character from the end of the word before to it.
    const std::vector<unsigned short>& breaks = text->getWordBreaks();
    const std::vector<zorTextObject::PlacedWord>& placed = text->getPlacedWords();
    const unsigned char* converted = text->getText();
    const int chars = text->getTextLen();
    unsigned char blank[2] = {0, 0};
    int blankBytes = 0;
    if (breaks.empty() || placed.size() < 2 || converted == nullptr || !text->getSpelledChars().empty() ||
        !whole.isAbsoluteXPosition() || whole.isRelativeXPosition() || !blankOf(resource, font, blank, &blankBytes))
        return false;
    const int unit = blankBytes;
    if (static_cast<int>(whole.getLength()) != unit * chars)
        return false;
    // The words that start after a gap alone, and the placed word each is.
    std::vector<std::pair<int, size_t>> splits;
    size_t k = 0;
    for (unsigned short b : breaks) {
        if (b == 0 || b >= chars || converted[b - 1] == BLANK)
            continue;
        while (k < placed.size() && placed[k].first < b)
            ++k;
        if (k == 0 || k >= placed.size() || placed[k].first != b || !std::isfinite(placed[k].from) ||
            !std::isfinite(placed[k - 1].to))
            continue;
        splits.emplace_back(b, k);
    }
    if (splits.empty())
        return false;
    // Two-byte text holds no pair of surrogates here: one character a unit.
    const auto* bytes = reinterpret_cast<const unsigned char*>(whole.getText());
    if (unit == 2)
        for (int i = 0; i < chars; ++i)
            if ((bytes[2 * i] & 0xF8) == 0xD8)
                return false;
    const float runX = text->getAbsoluteXPos() * f;
    auto make = [&](const unsigned char* from, int n) {
        std::unique_ptr<zor::afp::Text> t(new zor::afp::Text());
        setBytes(t.get(), from, n);
        t->setIOrientationDegrees(whole.getIOrientationDegrees());
        t->setBOrientationDegrees(whole.getBOrientationDegrees());
        t->setFont(whole.getFont());
        t->setEBCDICData(true);
        t->setColor(whole.getColor());
        t->setColorSpace(whole.getColorSpace());
        t->setUnderScore(whole.getUnderScore());
        t->setOverStrike(whole.getOverStrike());
        t->setOverStrikeCharacter(whole.getOverStrikeCharacter());
        t->setInterCharacterIncrement(whole.getInterCharacterIncrement());
        t->setDirection(whole.getDirection());
        t->setVariableSpaceIncrement(whole.getVariableSpaceIncrement());
        t->setXPositionIsAbsolute(true);
        t->setYPositionIsAbsolute(whole.isAbsoluteYPosition());
        t->setYPositionIsRelative(whole.isRelativeYPosition());
        t->setAbsYPosition(whole.getAbsYPosition());
        t->setRelYPosition(whole.getRelYPosition());
        return t;
    };
    int start = 0;
    bool firstWrite = true;
    for (size_t s = 0; s <= splits.size(); ++s) {
        const int end = s < splits.size() ? splits[s].first : chars;
        std::unique_ptr<zor::afp::Text> piece = make(bytes + unit * start, unit * (end - start));
        if (s == 0) {
            piece->setAbsXPosition(whole.getAbsXPosition());
        } else {
            const zorTextObject::PlacedWord& before = placed[splits[s - 1].second - 1];
            const zorTextObject::PlacedWord& word = placed[splits[s - 1].second];
            const float from = runX + before.to * f, to = runX + word.from * f;
            std::unique_ptr<zor::afp::Text> space = make(blank, unit);
            space->setAbsXPosition(toShort(zorUtils::round(from)));
            space->setInterCharacterIncrement(0);
            space->setYPositionIsAbsolute(false);
            space->setYPositionIsRelative(false);
            space->setVariableSpaceIncrement(std::max<unsigned short>(1, blankIncrement(to - from)));
            addTextToPage(space.get(), false);
            space.release();
            // Rounded away from the word before: the gap stays at least
            // the input's.
            piece->setAbsXPosition(toShort(std::ceil(to)));
            // The baseline stays where the first word set it.
            piece->setYPositionIsAbsolute(false);
            piece->setYPositionIsRelative(false);
        }
        addTextToPage(piece.get(), firstWrite);
        piece.release();
        firstWrite = false;
        start = end;
    }
    return true;
}

namespace {

// A character that starts a word: not a mark or accent set over a letter
// (combining marks, modifier letters and the spacing accents).
bool startsWord(int u)
{
    if (u <= ' ' || (u >= 0x0300 && u <= 0x036F) || (u >= 0x02B0 && u <= 0x02FF))
        return false;
    static const int accents[] = {'`', '^', '~', 0xA8, 0xAF, 0xB4, 0xB8};
    return std::find(std::begin(accents), std::end(accents), u) == std::end(accents);
}

} // namespace

int zorAFPVisitor::writeBlankBeforeRun(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource, float f)
{
    // A run the input parts from the word before it by a gap alone (a move
    // inside a TJ array, a string of its own set a little apart) is a word
    // apart for a reader of the page. A reader of the print file that
    // knows no widths of the printer's font (it counts cells) would join
    // the two where the gap is narrow, and a reader of a PDF made of it
    // where the font's widths fill the gap: a blank character stands in
    // the gap, from the end of the word before as the input placed it, its
    // variable space the gap, so that no reader needs widths to see the
    // word break. The run keeps its own place after it.
    const std::vector<zorTextObject::PlacedWord>& placed = text->getPlacedWords();
    if (text->getSeamBefore() == zorTextObject::SEAM_JOINED || !runPen.valid || runPen.endsWithBlank ||
        afpPage == nullptr || runPen.text != afpPage->getPresentationText() || runPen.writes != presentationWrites ||
        placed.empty() || placed.front().first != 0 || !std::isfinite(placed.front().from) || !text->isIAbsolute() ||
        text->isIRelative() || !text->isBAbsolute() || text->isBRelative() ||
        runPen.iRotation != static_cast<short>(text->getIAxisRot()) ||
        runPen.bRotation != static_cast<short>(text->getBAxisRot()))
        return 0;
    const float start = text->getAbsoluteXPos() * f + placed.front().from * f;
    const float gap = start - runPen.end;
    if (!std::isfinite(gap))
        return 0;
    if (text->getSeamBefore() == zorTextObject::SEAM_UNJUDGED) {
        // A run placed by its position alone that starts on the baseline of
        // the word before, in its size, set back over it by more than half
        // that size (letters kerned back so far) is a word apart too for
        // readers of the page, as long as it starts after the word before
        // starts and with a letter (an accent set back over its letter
        // joins it).
        const int height = text->getCurrentFontHeight();
        const float em = static_cast<float>(height) / 10.0f * static_cast<float>(pageResolution) / 72.0f;
        const int* unicode = text->getUnicodeText();
        const int first = unicode != nullptr && text->getUnicodeTextLen() > 0 ? unicode[0]
                          : text->getText() != nullptr ? text->getText()[0]
                                                       : 0;
        if (height <= 0 || height == zorMedia::NO_FONT_SIZE || height != runPen.height ||
            std::fabs(text->getAbsoluteYPos() * f - runPen.placedY) > 0.5f ||
            !(gap < -0.5f * em) || !(start > runPen.start) || !startsWord(first))
            return 0;
    } else if (!(gap > 0)) {
        return 0;
    }
    unsigned char blank[2] = {0, 0};
    int bytes = 0;
    if (!blankOf(resource, font, blank, &bytes))
        return 0;
    std::unique_ptr<zor::afp::Text> space(new zor::afp::Text());
    setBytes(space.get(), blank, bytes);
    space->setIOrientationDegrees(static_cast<short>(text->getIAxisRot()));
    space->setBOrientationDegrees(static_cast<short>(text->getBAxisRot()));
    space->setFont(resource);
    space->setEBCDICData(true);
    setTextColor(text, space.get());
    space->setXPositionIsAbsolute(true);
    space->setYPositionIsAbsolute(true);
    space->setAbsXPosition(toShort(zorUtils::round(runPen.end)));
    space->setAbsYPosition(runPen.y);
    space->setVariableSpaceIncrement(std::max<unsigned short>(1, blankIncrement(gap)));
    addTextToPage(space.get(), true);
    space.release();
    return gap > 0 ? 1 : -1;
}

float zorAFPVisitor::gapToRunBefore(zorTextObject* text, float f) const
{
    const std::vector<zorTextObject::PlacedWord>& placed = text->getPlacedWords();
    const int height = text->getCurrentFontHeight();
    if (text->getSeamBefore() != zorTextObject::SEAM_JOINED || !runPen.valid || afpPage == nullptr ||
        runPen.text != afpPage->getPresentationText() || runPen.writes != presentationWrites || placed.empty() ||
        !std::isfinite(placed.front().from) || !text->isIAbsolute() || text->isIRelative() || !text->isBAbsolute() ||
        text->isBRelative() || height <= 0 || height == zorMedia::NO_FONT_SIZE ||
        runPen.iRotation != static_cast<short>(text->getIAxisRot()) ||
        runPen.bRotation != static_cast<short>(text->getBAxisRot()))
        return NAN;
    // A run the input judged part of the word before on a baseline of its
    // own (a superscript, a subscript, the letter after one) goes on from
    // it too: placed where the input placed it, a reader that knows no
    // widths of the printer's font would part the word.
    const float em = static_cast<float>(height) / 10.0f * static_cast<float>(pageResolution) / 72.0f;
    if (std::fabs(text->getAbsoluteYPos() * f - runPen.placedY) > 2 * em)
        return NAN;
    const float gap = text->getAbsoluteXPos() * f + placed.front().from * f - runPen.end;
    // Kerning sets letters closer by up to a fifth of their size (a "T"
    // and an "o", an "A" and a "V"); readers of the page join letters set
    // back by up to half their size (a thousandth of an em more for the
    // input's own rounding), so such a run goes on from the run before
    // too, its move rounded towards that run so that the unit it is
    // rounded to does not take it past the half. A run set further back
    // keeps its place. The interchange sets move on only (a move rounded
    // to none aside): there a run set back keeps its own place too.
    const bool onwardOnly = complianceLevel == LEVEL_MODCAIS1 || complianceLevel == LEVEL_MODCAIS2;
    if (onwardOnly)
        return gap > -0.5f ? gap : NAN;
    if (gap > -0.2f * em)
        return gap;
    if (gap < -0.501f * em)
        return NAN;
    // A move of just half an em, whole units of the page, is where readers
    // part the word or join it by the last bit of their arithmetic: the
    // move stops a unit short of the half.
    const float half = 0.5f * em;
    const float moved = std::ceil(gap);
    return moved > -half ? moved : std::floor(-half) + 1;
}

short zorAFPVisitor::baselineAfterRunBefore(float placedY) const
{
    // Rounded on its own, a baseline raised 5 points (16.7 units) would go
    // up 17 and a reader find it more than half its word's size above its
    // line: the move is rounded towards none.
    const float move = placedY - runPen.placedY;
    return toShort(runPen.y + std::trunc(move));
}

void zorAFPVisitor::keepRunEnd(zorTextObject* text, float f, short y)
{
    const std::vector<zorTextObject::PlacedWord>& placed = text->getPlacedWords();
    runPen.valid = !placed.empty() && std::isfinite(placed.back().to) && text->isIAbsolute() && !text->isIRelative() &&
                   afpPage != nullptr;
    if (!runPen.valid)
        return;
    runPen.text = afpPage->getPresentationText();
    runPen.writes = presentationWrites;
    runPen.end = text->getAbsoluteXPos() * f + placed.back().to * f;
    // Blanks after its last word: the run ends with its own word break.
    runPen.endsWithBlank = placed.back().end < text->getTextLen();
    runPen.start = text->getAbsoluteXPos() * f + placed.front().from * f;
    runPen.height = text->getCurrentFontHeight();
    runPen.y = y;
    runPen.placedY = text->getAbsoluteYPos() * f;
    runPen.iRotation = static_cast<short>(text->getIAxisRot());
    runPen.bRotation = static_cast<short>(text->getBAxisRot());
}

void zorAFPVisitor::writeRecordText(zorTextObject* text)
{
    const char* converted = reinterpret_cast<const char*>(text->getText());
    const size_t length = converted != nullptr ? strnlen(converted, text->getTextLen()) : 0;
    const size_t skip = text->getRecordControlBytes();
    if (length <= skip)
        return;
    // The printable part of the record in the resident font's code page
    // 500, else 1148 for the euro, else in UTF-16BE with a monospaced
    // TrueType font that travels with the file.
    int n = static_cast<int>(length - skip);
    // The record's letters as its code page gave them, not the converted
    // text's Windows Latin 1.
    const std::vector<int> letters = text->getCodePoints();
    std::vector<uint32_t> characters;
    for (int i = 0; i < n; i++) {
        const size_t at = skip + static_cast<size_t>(i);
        characters.push_back(at < letters.size() && letters[at] > 0 ? static_cast<uint32_t>(letters[at])
                                                                     : windowsCodePoint(static_cast<unsigned char>(converted[at])));
    }
    const char* page = residentCodePageFor(characters);
    const float f = pageFactor(text);
    // One run of the record's letters in a font, from x on (the page's
    // units).
    auto writeRun = [&](zor::ResFont* resource, const std::vector<unsigned char>& bytes, float x) {
        std::unique_ptr<zor::afp::Text> run(new zor::afp::Text());
        run->setIOrientationDegrees(static_cast<short>(text->getIAxisRot()));
        run->setBOrientationDegrees(static_cast<short>(text->getBAxisRot()));
        run->setFont(resource);
        run->setEBCDICData(true);
        setTextColor(text, run.get());
        setBytes(run.get(), bytes.data(), static_cast<int>(bytes.size()));
        run->setXPositionIsAbsolute(true);
        run->setYPositionIsAbsolute(true);
        run->setAbsXPosition(toShort(zorUtils::round(x)));
        run->setAbsYPosition(toShort(zorUtils::round(text->getAbsoluteYPos() * f)));
        addTextToPage(run.get(), true);
        run.release();
    };
    if (page != nullptr) {
        const bool euro = *page != '\0';
        zor::ResFont* resource = residentResFont("CZ4", false, false, text->getRecordPointSize(), 0, euro ? page : nullptr);
        std::vector<unsigned char> bytes;
        for (int i = 0; i < n; i++) {
            bytes.push_back(residentCode(characters[static_cast<size_t>(i)],
                                         static_cast<unsigned char>(converted[skip + i]), euro));
        }
        writeRun(resource, bytes, text->getAbsoluteXPos() * f);
        return;
    }
    // A letter the system's Courier lacks (Armenian, a mathematical letter
    // beyond the 16-bit range) comes with a monospaced font that has it,
    // else with any TrueType font of the system that holds every letter of
    // the record.
    const CarriedFontFile* courier = carriedFontFileOf("Courier", false, false, nullptr);
    const CarriedFontFile* mono = carriedFontFileOf("DejaVu Sans Mono", false, false, nullptr);
    const CarriedFontFile* file = courier;
    if (file == nullptr || lettersWithoutGlyph(*file, characters) > 0) {
        const CarriedFontFile* fallback = mono;
        if (fallback == nullptr || lettersWithoutGlyph(*fallback, characters) > 0)
            fallback = carriedFontFileCovering(characters);
        if (fallback != nullptr && lettersWithoutGlyph(*fallback, characters) == 0)
            file = fallback;
    }
    // Letters no one font holds (an emoji of DejaVu Sans beside a
    // mathematical letter of DejaVu Serif) go in pieces, each in the first
    // of those fonts that has its letters, one after the other at their
    // fonts' own advances.
    std::vector<std::pair<const CarriedFontFile*, std::vector<uint32_t>>> pieces;
    if (file != nullptr && lettersWithoutGlyph(*file, characters) == 0) {
        pieces.emplace_back(file, characters);
    } else {
        for (uint32_t c : characters) {
            // A blank goes with the letters before it.
            if (!pieces.empty() && c <= 0x20) {
                pieces.back().second.push_back(c);
                continue;
            }
            const CarriedFontFile* holder = nullptr;
            for (const CarriedFontFile* candidate : {courier, mono})
                if (holder == nullptr && candidate != nullptr && lettersWithoutGlyph(*candidate, {c}) == 0)
                    holder = candidate;
            if (holder == nullptr)
                holder = carriedFontFileCovering({c});
            if (holder == nullptr || lettersWithoutGlyph(*holder, {c}) > 0) {
                // Said with a number at the page's end, as any letter no
                // font has.
                pieces.clear();
                break;
            }
            if (!pieces.empty() && pieces.back().first == holder)
                pieces.back().second.push_back(c);
            else
                pieces.emplace_back(holder, std::vector<uint32_t>{c});
        }
        if (pieces.empty()) {
            carriedResFont(file, "Courier", characters, lettersOutsideResidentCodePage(characters, true),
                           text->getRecordPointSize(), 0);
            return;
        }
    }
    const double upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0;
    const double em = text->getRecordPointSize() / 72.0 * upi * f;
    double x = text->getAbsoluteXPos() * f;
    for (const auto& piece : pieces) {
        zor::ResFont* resource = carriedResFont(piece.first, "Courier", piece.second,
                                                lettersOutsideResidentCodePage(piece.second, true),
                                                text->getRecordPointSize(), 0);
        if (resource == nullptr)
            return;
        std::vector<unsigned char> bytes;
        auto put = [&](uint32_t unit) {
            bytes.push_back(static_cast<unsigned char>(unit >> 8));
            bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        };
        for (uint32_t c : piece.second) {
            if (c < 0x20)
                c = ' ';
            if (c >= 0x10000) {
                c -= 0x10000;
                put(0xD800 + (c >> 10));
                put(0xDC00 + (c & 0x3FF));
            } else {
                put(c);
            }
        }
        writeRun(resource, bytes, static_cast<float>(x));
        x += carriedWidth(*piece.first, piece.second) * em;
    }
}

bool zorAFPVisitor::carriedCharacters(zorTextObject* text, std::vector<unsigned char>* out)
{
    const unsigned char* converted = text->getText();
    if (converted == nullptr)
        return false;
    const int n = static_cast<int>(strnlen(reinterpret_cast<const char*>(converted), text->getTextLen()));
    const int* unicode = text->getUnicodeText();
    if (n == 0 || (unicode != nullptr && text->getUnicodeTextLen() != n))
        return false;
    out->clear();
    const std::vector<int> letters = unicode == nullptr ? text->getCodePoints() : std::vector<int>();
    for (int i = 0; i < n; i++) {
        uint32_t c = unicode != nullptr && unicode[i] > 0 ? static_cast<uint32_t>(unicode[i])
                     : static_cast<size_t>(i) < letters.size() && letters[static_cast<size_t>(i)] > 0
                         ? static_cast<uint32_t>(letters[static_cast<size_t>(i)])
                         : windowsCodePoint(converted[i]);
        if (c > 0xFFFF)
            return false;
        if (c < 0x20)
            c = ' ';
        out->push_back(static_cast<unsigned char>(c >> 8));
        out->push_back(static_cast<unsigned char>(c & 0xFF));
    }
    return true;
}

int zorAFPVisitor::utf16CharacterBytes(const unsigned char* at, size_t left)
{
    const bool high = left >= 4 && (at[0] & 0xFC) == 0xD8;
    return high && (at[2] & 0xFC) == 0xDC ? 4 : 2;
}

void zorAFPVisitor::writeCharactersByWidth(zorTextObject* text, zor::afp::Text* model, const unsigned char* ebcdic,
                                           int length, de::tovi::ips::FontHeader* header, float x, float y,
                                           bool identityBlankWidths, int unit)
{
    zorAFPFont* font = text->getAfpFont();
    float f = pageFactor(text);
    float z = static_cast<float>(font->getHeight()) / 10.0f;
    if (z == -1.0f)
        z = 10.0f;
    float ici = incrementOf(text->getInterCharacterIncrement(), f);
    float vsi = text->getVariableSpaceAdvance() * f;
    bool identity = isIdentityEncoding(font->getEncoding());
    bool asRead = text->isUsesCustomEnc() || (font->getEncoding() != nullptr && strcasecmp(font->getEncoding(), "Built-in") == 0);
    const unsigned char* read = reinterpret_cast<const unsigned char*>(text->getOrgText());
    const unsigned char* converted = text->getText();
    int readLength = text->getTextLen();
    unsigned short rotation = text->getIAxisRot();
    // A font mapped at the page's horizontal scale (Tz) advances its
    // characters and their spacing by it, as the page does (a stand-in
    // narrowed into its room keeps the input's places).
    const zor::ResFont* mapped = model->getFont();
    const unsigned short pageScale = mapped != nullptr ? horizontalScaleOf(text, mapped->getSize()) : 0;
    const float h = pageScale != 0 && mapped->getHorizontalScale() == pageScale
                        ? static_cast<float>(pageScale) / (mapped->getSize() * 20.0f)
                        : 1.0f;
    // A font made of the input's program holds the ligature glyphs the
    // page draws, at code points of their own that read as their letters.
    const bool ownLigatures = isConvertedFont(mapped);
    bool firstWarnings = true;
    const float em = z * static_cast<float>(pageResolution) / 72.0f;
    // One character as a text of its own, placed at (at, y); reach: its
    // advance (none for a blank). A character outside what the moves reach
    // is left out: the page does not show what lies beyond its edge, and
    // what it would show of a letter across the edge is counted.
    auto place = [&](const unsigned char* code, float at, float baseline, int bytes, float reach) {
        if (!isTextMove(zorUtils::round(at)) || !isTextMove(baseline)) {
            if (showsAcrossEdge(at, reach, baseline, em))
                countAcrossEdge(1);
            return;
        }
        std::unique_ptr<zor::afp::Text> one(new zor::afp::Text());
        one->setIOrientationDegrees(model->getIOrientationDegrees());
        one->setBOrientationDegrees(model->getBOrientationDegrees());
        one->setFont(model->getFont());
        one->setEBCDICData(true);
        one->setColor(model->getColor());
        one->setColorSpace(model->getColorSpace());
        one->setUnderScore(model->getUnderScore());
        one->setOverStrike(model->getOverStrike());
        one->setOverStrikeCharacter(model->getOverStrikeCharacter());
        setBytes(one.get(), code, bytes);
        one->setXPositionIsAbsolute(true);
        one->setYPositionIsAbsolute(true);
        // The position is carried as a float along the I and B axes and
        // rounded to whole units as the character is placed: cut, a letter
        // stood up to a unit before its place, and the gap after it read as
        // a word gap where the input kerned its letters apart.
        float placedAt = zorUtils::round(at);
        // A glyph set back into the one before by up to half an em (and the
        // input's own rounding, and the run's start rounded to whole units)
        // stays a unit short of the half once both are rounded.
        if (reach > 0 && glyphPen.valid && glyphPen.rotation == model->getIOrientationDegrees() &&
            glyphPen.y == baseline) {
            const float gap = at - glyphPen.end;
            const float half = 0.5f * em;
            if (gap < 0 && gap >= -0.501f * em - 0.5f && placedAt - glyphPen.placedEnd <= -half)
                placedAt = std::floor(glyphPen.placedEnd - half) + 1;
            // A glyph set apart by up to a tenth of an em (a reader's word
            // gap, where the input's own sums joined it; a word the input
            // parted there has its blank) stays a unit short of the tenth.
            const float tenth = 0.1f * em;
            if (gap >= 0 && gap <= tenth * 1.001f && placedAt - glyphPen.placedEnd >= tenth)
                placedAt = std::ceil(glyphPen.placedEnd + tenth) - 1;
        }
        if (reach > 0)
            glyphPen = GlyphPen{true, at + reach, placedAt + reach, baseline, model->getIOrientationDegrees()};
        one->setAbsXPosition(toShort(placedAt));
        one->setAbsYPosition(toShort(baseline));
        addTextToPage(one.get(), firstWarnings);
        one.release();
        firstWarnings = false;
    };
    // Each character stands at its own place and blank characters only
    // advance. Where the input judged the words (PDF input), a word start
    // gets a blank right after the glyph before it, whether blank
    // characters or a gap part the words, so that a reader of the page
    // finds the words.
    static const unsigned char blankEBCDIC[] = {0x40};
    static const unsigned char blankUTF16[] = {0x00, 0x20};
    const unsigned char* const blankCode = unit == 2 ? blankUTF16 : blankEBCDIC;
    const std::vector<unsigned short>& wordStarts = text->getWordBreaks();
    // So does a word raised or lowered from the glyph before (an exponent
    // apart from its base, a sum sign set lower than the sign before it):
    // the blank stands on the glyph before's baseline, where its word ends.
    if (text->getSeamBefore() == zorTextObject::SEAM_BLANK && textPen.valid && textPen.rotation == rotation &&
        std::fabs(textPen.y - y) <= z * static_cast<float>(pageResolution) / 72.0f)
        place(blankCode, textPen.x, textPen.y, unit, 0);
    const std::vector<std::pair<unsigned short, std::string>>& spelled = text->getSpelledChars();
    // Where the input placed its words (PDF input), each word starts there:
    // the font's widths alone would lose a gap that a move inside the
    // shown string set, and run the words together.
    const std::vector<zorTextObject::PlacedWord>& placed = text->getPlacedWords();
    const bool placeable = rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
    const float runX = x;
    size_t nextPlaced = 0;
    size_t nextStart = 0, nextSpelled = 0;
    float penX = x;
    bool glyphs = false;
    // Where the character's bytes start: a letter beyond the basic plane
    // is a pair of UTF-16 units, one character.
    const size_t total = static_cast<size_t>(std::max(0, length)) * static_cast<size_t>(unit);
    size_t byteAt = 0;
    int bytes = unit;
    for (int i = 0; byteAt < total; byteAt += static_cast<size_t>(bytes), i++) {
        bytes = unit == 2 ? utf16CharacterBytes(ebcdic + byteAt, total - byteAt) : unit;
        int code = converted[i];
        if (identity)
            code = read != nullptr && 2 * i + 1 < readLength ? (read[2 * i] << 8) | read[2 * i + 1] : 0;
        else if (asRead)
            code = read != nullptr && i < readLength ? read[i] : 0;
        float width = static_cast<float>(header->getWidthExcept(code));
        if (converted[i] == BLANK) {
            // A variable space is the blank's whole advance.
            float step = width * z * f + ici;
            if (vsi != 0)
                step = identityBlankWidths && identity && code != 0x0020 ? width * f * z + ici : vsi;
            advance(rotation, step, &x);
            continue;
        }
        while (nextPlaced < placed.size() && placed[nextPlaced].first < i)
            ++nextPlaced;
        if (placeable && nextPlaced < placed.size() && placed[nextPlaced].first == i &&
            std::isfinite(placed[nextPlaced].from)) {
            x = runX + placed[nextPlaced].from * f;
            // The blank before the word goes where the word before ends.
            if (nextPlaced > 0 && std::isfinite(placed[nextPlaced - 1].to))
                penX = std::min(x, runX + placed[nextPlaced - 1].to * f);
        }
        while (nextStart < wordStarts.size() && wordStarts[nextStart] < i)
            ++nextStart;
        if (nextStart < wordStarts.size() && wordStarts[nextStart] == i && glyphs)
            place(blankCode, penX, y, unit, 0);
        while (nextSpelled < spelled.size() && spelled[nextSpelled].first < i)
            ++nextSpelled;
        if (!ownLigatures && nextSpelled < spelled.size() && spelled[nextSpelled].first == i) {
            // A ligature glyph is written as its letters, each by its own
            // width from the glyph's place (evenly where the font's widths
            // are not by letter).
            const std::string& letters = spelled[nextSpelled].second;
            float at = x;
            for (char c : letters) {
                const auto letter = static_cast<unsigned char>(c);
                // A UTF-16 letter is its byte after a zero byte.
                const unsigned char out[2] = {unit == 2 ? static_cast<unsigned char>(0)
                                                        : letterCode(model->getFont(), font, letter),
                                              letter};
                const float share = !identity && !asRead ? static_cast<float>(header->getWidthExcept(letter)) * f * z
                                                         : width * f * z / static_cast<float>(letters.size());
                place(out, at, y, unit, share * h);
                advance(rotation, share * h, &at);
            }
        } else {
            place(ebcdic + byteAt, x, y, bytes, (width * f * z + ici) * h);
        }
        advance(rotation, (width * f * z + ici) * h, &x);
        penX = x;
        glyphs = true;
    }
    if (glyphs) {
        textPen.valid = true;
        textPen.x = penX;
        textPen.y = y;
        textPen.rotation = rotation;
    }
}

void zorAFPVisitor::writeTextObjectWithWidthInfo(zorTextObject* text)
{
    if (text == nullptr || afpPage == nullptr || text->getAfpFont() == nullptr)
        return;
    zorAFPFont* font = text->getAfpFont();
    if (isTextNULL(text, reinterpret_cast<const char*>(text->getText()), text->getTextLen()))
        return;
    de::tovi::ips::FontHeader* header =
        font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
    zor::ResFont* resource = textFont(text, font);
    if (header == nullptr || resource == nullptr)
        return;
    float f = pageFactor(text);
    float x = text->getAbsoluteXPos() * f, y = text->getAbsoluteYPos() * f;
    if (text->isIRelative())
        x += static_cast<float>(toShort(text->getRelativeXPos())) * f;
    if (text->isBRelative())
        y += static_cast<float>(toShort(text->getRelativeYPos())) * f;
    // The width table counts single-byte code points: a font of UTF-16 text
    // is written as one run.
    if (isDataObjectFont(resource)) {
        writeRegularTextObject(text);
        return;
    }
    int length = 0;
    std::unique_ptr<unsigned char[]> ebcdic(runEBCDIC(text, font, resource, &length));
    if (ebcdic == nullptr || length <= 0)
        return;
    zor::afp::Text model;
    model.setIOrientationDegrees(static_cast<short>(text->getIAxisRot()));
    model.setBOrientationDegrees(static_cast<short>(text->getBAxisRot()));
    model.setFont(resource);
    setTextColor(text, &model);
    model.setUnderScore(text->getUnderScore() ? 1 : 0);
    model.setOverStrike(text->getOverStrike() ? 1 : 0);
    model.setOverStrikeCharacter(text->getOverStrikeCharacter());
    writeCharactersByWidth(text, &model, ebcdic.get(), length, header, x, y, true);
}

void zorAFPVisitor::writeSFTextObject(zorTextObject* text)
{
    if (text == nullptr || afpPage == nullptr || text->getAfpFont() == nullptr)
        return;
    if (isTextNULL(text, reinterpret_cast<const char*>(text->getText()), text->getTextLen()))
        return;
    zor::ResFont* resource = textFont(text, text->getAfpFont());
    std::unique_ptr<unsigned char[]> ebcdic;
    size_t length = 0;
    if (isDataObjectFont(resource)) {
        int n = 0;
        ebcdic.reset(runEBCDIC(text, text->getAfpFont(), resource, &n));
        length = n > 0 ? static_cast<size_t>(n) : 0;
    } else {
        ebcdic.reset(getEBCDIC(text));
        // The scripting facility's text ends at its first zero byte.
        if (ebcdic != nullptr)
            length = strnlen(reinterpret_cast<const char*>(ebcdic.get()), text->getTextLen());
    }
    if (ebcdic == nullptr)
        return;
    float f = pageFactor(text);
    short x = toShort(text->getAbsoluteXPos() * f);
    short y = toShort(text->getAbsoluteYPos() * f);
    std::unique_ptr<zor::afp::Text> run(new zor::afp::Text(
        ebcdic.get(), static_cast<unsigned short>(length), x, y, text->isIAbsolute(), text->isBAbsolute(),
        text->isIRelative(), text->isBRelative(), static_cast<short>(text->getIAxisRot()),
        static_cast<short>(text->getBAxisRot()), 0, 0));
    run->setEBCDICData(true);
    setTextColor(text, run.get());
    if (resource != nullptr)
        run->setFont(resource);
    addTextToPage(run.get(), true);
    run.release();
}

void zorAFPVisitor::writeRegularTextObject(zorTextObject* text)
{
    if (text == nullptr || afpPage == nullptr || text->getAfpFont() == nullptr)
        return;
    zorAFPFont* font = text->getAfpFont();
    if (isTextNULL(text, reinterpret_cast<const char*>(text->getText()), text->getTextLen()))
        return;
    zor::ResFont* resource = textFont(text, font);
    if (resource == nullptr)
        return;
    float f = pageFactor(text);
    short x = toShort(text->getAbsoluteXPos() * f);
    short y = toShort(text->getAbsoluteYPos() * f);
    short relX = toShort(text->getRelativeXPos() * f);
    short relY = toShort(text->getRelativeYPos() * f);
    auto vsi = blankIncrement(text->getVariableSpaceAdvance() * f);
    float ici = incrementOf(text->getInterCharacterIncrement(), f);
    int length = 0;
    std::unique_ptr<unsigned char[]> ebcdic(runEBCDIC(text, font, resource, &length));
    if (ebcdic == nullptr || length <= 0)
        return;
    ebcdic.reset(spellRun(text, font, resource, ebcdic.release(), &length));

    // The colour is the text's own: evaluated once, not once a character.
    zor::afp::Text coloured;
    setTextColor(text, &coloured);
    auto make = [&](const unsigned char* bytes, int n) {
        std::unique_ptr<zor::afp::Text> t(new zor::afp::Text());
        setBytes(t.get(), bytes, n);
        t->setIOrientationDegrees(static_cast<short>(text->getIAxisRot()));
        t->setBOrientationDegrees(static_cast<short>(text->getBAxisRot()));
        t->setVariableSpaceIncrement(vsi);
        t->setUnderScore(text->getUnderScore() ? 1 : 0);
        t->setOverStrike(text->getOverStrike() ? 1 : 0);
        t->setOverStrikeCharacter(text->getOverStrikeCharacter());
        t->setColor(coloured.getColor());
        t->setColorSpace(coloured.getColorSpace());
        t->setEBCDICData(true);
        t->setFont(resource);
        return t;
    };
    auto placeAsRun = [&](zor::afp::Text* t) {
        t->setAbsXPosition(x);
        t->setAbsYPosition(y);
        t->setXPositionIsAbsolute(text->isIAbsolute());
        t->setYPositionIsAbsolute(text->isBAbsolute());
        t->setXPositionIsRelative(text->isIRelative());
        t->setYPositionIsRelative(text->isBRelative());
        t->setRelXPosition(relX);
        t->setRelYPosition(relY);
    };
    if (ici == 0) {
        std::unique_ptr<zor::afp::Text> run = make(ebcdic.get(), length);
        placeAsRun(run.get());
        addTextToPage(run.get(), true);
        run.release();
        return;
    }
    // One text a character, each moved on from the last by the increment;
    // the fraction gathers and rounds up once it passes 0.8.
    float whole = std::trunc(ici);
    float fraction = ici - whole;
    float gathered = 0;
    // A character of UTF-16 text is two bytes, or four for a letter beyond
    // the basic plane.
    const int unit = isDataObjectFont(resource) ? 2 : 1;
    const auto total = static_cast<size_t>(length / unit * unit);
    int bytes = unit;
    for (size_t i = 0, at = 0; at < total; at += static_cast<size_t>(bytes), i++) {
        bytes = unit == 2 ? utf16CharacterBytes(ebcdic.get() + at, total - at) : unit;
        std::unique_ptr<zor::afp::Text> one = make(ebcdic.get() + at, bytes);
        if (i == 0) {
            placeAsRun(one.get());
        } else {
            int step = toShort(whole);
            if (ici > 0) {
                gathered += fraction;
                if (gathered > 0.8f)
                    step += 1;
                if (gathered > 1.0f)
                    gathered -= 1.0f;
            }
            one->setXPositionIsRelative(step != 0);
            one->setRelXPosition(static_cast<short>(step));
        }
        addTextToPage(one.get(), i == 0);
        one.release();
    }
}
