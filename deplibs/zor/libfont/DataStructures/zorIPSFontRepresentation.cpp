/*
 * Keeps the AFP attributes of a font and can derive some of them from an AFP resource name. The
 * text members are heap copies the object owns: a setter hands the old pointer and the new text to
 * zorUtils::copyText and stores what comes back, and the destructor deletes them. The text
 * overloads of setBold and setLight reduce a weight class to the flags of the base class.
 * fillAttrUsingName reads a name by character position through two lookup tables and writes to the
 * representation after its checks have passed.
 */
#include "zorIPSFontRepresentation.h"

#include <cstring>
#include <strings.h>

#include "zorUtils.h"

// The text pointers must start as null, because the first call of a setter already passes the old
// pointer to copyText and the destructor deletes whatever they hold.
zorIPSFontRepresentation::zorIPSFontRepresentation()
    : ipsName(nullptr), aliasName(nullptr), characterSetName(nullptr), FGIDName(nullptr),
      afpFontName(nullptr), style(nullptr), AFPTypeFaceName(nullptr), fontWeight(nullptr),
      fontWidth(nullptr), figureSpaceIncrement(0), underScorePosition(0), fontGlobalId(0),
      nominalVerticalSize(0), nominalHorizontalSize(0), MICRPrint(false), extensionFont(false),
      uniformCharBox(false), kerning(false), uniformASpace(false), uniformBaselineOffset(false),
      relativeMetricUnitBase(false), outlineFont(false), strikeOverChar(0), charRotation(0),
      patTechId(0)
{
    // X'40', the EBCDIC space.
    setSpaceCharCodePoint(64);
}

zorIPSFontRepresentation::~zorIPSFontRepresentation()
{
    // Deleting null does nothing, so texts that were not set need no test.
    delete[] ipsName;
    delete[] aliasName;
    delete[] characterSetName;
    delete[] FGIDName;
    delete[] afpFontName;
    delete[] style;
    delete[] AFPTypeFaceName;
    delete[] fontWeight;
    delete[] fontWidth;
}

void zorIPSFontRepresentation::setName(const char* text) { ipsName = zorUtils::copyText(ipsName, text); }
char* zorIPSFontRepresentation::getName() { return ipsName; }
void zorIPSFontRepresentation::setAliasName(const char* text) { aliasName = zorUtils::copyText(aliasName, text); }
void zorIPSFontRepresentation::setFGIDName(const char* text) { FGIDName = zorUtils::copyText(FGIDName, text); }
void zorIPSFontRepresentation::setAfpFontName(const char* text) { afpFontName = zorUtils::copyText(afpFontName, text); }
void zorIPSFontRepresentation::setStyle(const char* text) { style = zorUtils::copyText(style, text); }
void zorIPSFontRepresentation::setFontWeight(const char* text) { fontWeight = zorUtils::copyText(fontWeight, text); }
void zorIPSFontRepresentation::setFontWidth(const char* text) { fontWidth = zorUtils::copyText(fontWidth, text); }

void zorIPSFontRepresentation::setAFPTypeFaceName(const char* text)
{
    AFPTypeFaceName = zorUtils::copyText(AFPTypeFaceName, text);
}

void zorIPSFontRepresentation::setCharacterSetName(const char* text)
{
    // Empty text is turned into null here, so a reader of the name has one case of "no name" to
    // test for.
    characterSetName = zorUtils::copyText(characterSetName, text && *text ? text : nullptr);
}

namespace {

// Compares whole words without regard to case: "SemiBold" matches SEMIBOLD, but "BOLD ITALIC"
// matches nothing. The reference to an array of four makes a list of another length fail to
// compile. The text must not be null.
bool isOneOf(const char* text, const char* const (&words)[4])
{
    for (const char* w : words) {
        if (strcasecmp(text, w) == 0)
            return true;
    }
    return false;
}

} // namespace

// isOneOf yields a bool, so the inner call picks the inherited flag setter and does not recurse.
// "MEDIUM" therefore clears the bold flag, while the light flag stays as it was.
void zorIPSFontRepresentation::setBold(const char* weight)
{
    static const char* const bolds[4] = {"BOLD", "SEMIBOLD", "EXTRABOLD", "ULTRABOLD"};
    if (weight)
        setBold(isOneOf(weight, bolds));
}

void zorIPSFontRepresentation::setLight(const char* weight)
{
    static const char* const lights[4] = {"LIGHT", "SEMILIGHT", "EXTRALIGHT", "ULTRALIGHT"};
    if (weight)
        setLight(isOneOf(weight, lights));
}

char* zorIPSFontRepresentation::getNameWithStyle(char* out, size_t outSize)
{
    // Candidates in order of preference: the AFP typeface name, the base class's typeface name,
    // then the AFP font name. An empty text counts as absent and passes the choice on. The last
    // one is taken as it is, so base may still be null or empty when styledName gets it.
    const char* base = AFPTypeFaceName;
    if (!base || !*base)
        base = getFontTypeFaceName();
    if (!base || !*base)
        base = afpFontName;
    return styledName(base, out, outSize);
}

namespace {

// Family by character 3 of an AFP resource name, and whether a weight digit
// follows in character 5.
struct FamilyRow {
    // Matched exactly, so a lower-case letter is accepted where it has a row of its own, as 'b',
    // 'h', 'i' and 'n' do.
    char code;
    // Null accepts the name but leaves the AFP font name unset.
    const char* family;
    bool weightDigit;
};
const FamilyRow kFamilies[] = {
    {'2', "Proprinter Emulation", true},
    {'4', "Courier", false},
    {'5', "Letter Gothic", false},
    {'6', "Gothic Text", false},
    {'7', "Prestige", false},
    {'8', "BoldFace", false},
    {'9', "OCR", false},
    {'A', "Sonoran Sans Serif", true},
    {'B', "BookMaster", false},
    {'b', "BookMaster", false},
    {'C', "Century School Book", true},
    {'G', "Monotype Garamond", true},
    {'H', "Helvetica", false},
    {'h', "Helvetica", false},
    {'I', "IBM LOGO", false},
    {'i', "IBM LOGO", false},
    {'J', "Sonoran Display", true},
    {'M', "Mathematics and Science", true},
    {'N', "Times New Roman", false},
    {'n', "Times New Roman", false},
    {'O', "Optical Character Recognition", true},
    {'P', "Pi Sans Serif", true},
    {'Q', "Pi Serif", true},
    {'S', "ITC Souvenir", true},
    {'T', "Sonoran Serif", true},
    {'V', "ITC AvantiGarde Gothic", true},
    {'X', nullptr, true},
    {'Y', nullptr, true},
    {'Z', "Sonoran Petite", true},
};

// Style by character 4; barCode: a BookMaster name is a bar code font, whose
// weight digit follows.
struct StyleRow {
    char code;
    bool barCode;
    // Null leaves the style text alone; the italic rows rely on their flag instead.
    const char* style;
    bool italic;
    bool bold;
};
const StyleRow kStyles[] = {
    {'0', true, "ROMAN", false, false},
    {'1', true, nullptr, true, false},
    {'2', false, "ROMAN", false, false},
    {'6', false, "ROMAN", false, false},
    {'3', false, nullptr, true, false},
    {'4', false, "ROMAN", false, true},
    {'5', false, nullptr, true, true},
    {'O', true, nullptr, false, false},
    {'P', true, nullptr, false, false},
    {'Q', true, nullptr, false, false},
    {'o', true, nullptr, false, false},
    {'p', true, nullptr, false, false},
    {'q', true, nullptr, false, false},
    {'B', false, nullptr, false, false},
    {'b', false, nullptr, false, false},
};

} // namespace

// Works in two stages: decode into locals, returning on a name that does not fit, then apply.
// "C0H200B0" gives Helvetica from 'H', ROMAN from '2' and height 120 from 'B'; its fifth character
// is not looked at, since Helvetica has no weight digit.
void zorIPSFontRepresentation::fillAttrUsingName(zorIPSFontRepresentation* rep, const char* name)
{
    if (!rep || !name || strcasecmp(name, "DEFAULT") == 0)
        return;
    const size_t length = strlen(name);
    // Character k counted from 1; a missing one matches no table row.
    auto at = [&](size_t k) { return k <= length ? name[k - 1] : '\0'; };

    const bool outline = at(2) == 'Z' || at(2) == 'z';

    const FamilyRow* family = nullptr;
    for (const FamilyRow& row : kFamilies) {
        // The test for zero keeps a name that is too short from being looked up at all.
        if (at(3) != '\0' && row.code == at(3))
            family = &row;
    }
    if (!family)
        return;
    const char* familyName = family->family;
    bool weightDigit = family->weightDigit;

    const StyleRow* style = nullptr;
    for (const StyleRow& row : kStyles) {
        if (at(4) != '\0' && row.code == at(4))
            style = &row;
    }
    if (!style)
        return;
    bool italic = style->italic;
    bool bold = style->bold;
    bool light = false;
    // Works on the local copies, as the table rows are shared. With "B1" in places 3 and 4 the
    // family becomes BARCODE instead of BookMaster, and character 5 must then be a weight digit.
    if (style->barCode && (at(3) == 'B' || at(3) == 'b')) {
        familyName = "BARCODE";
        weightDigit = true;
    }

    // 1 to 4 mean light, 5 sets neither flag and 6 to 9 mean bold. Anything else, including '0' or
    // a missing character, rejects the whole name.
    if (weightDigit) {
        const char w = at(5);
        if (w >= '1' && w <= '4')
            light = true;
        else if (w >= '6' && w <= '9')
            bold = true;
        else if (w != '5')
            return;
    }

    int size = 0;
    // Character 7 codes the size: '4' to '9' give 40 to 90, '0' gives 100, and letters of either
    // case go on from 'A' = 110 to 'Z' = (11 + 25) * 10 = 360. Other characters leave 0, which
    // sets no height but does not reject the name.
    if (length > 6) {
        const char s = at(7);
        if (s == '0')
            size = 100;
        else if (s >= '4' && s <= '9')
            size = (s - '0') * 10;
        else if (s >= 'A' && s <= 'Z')
            size = (11 + s - 'A') * 10;
        else if (s >= 'a' && s <= 'z')
            size = (11 + s - 'a') * 10;
    } else if (!outline) {
        // A name of six characters or fewer has no size position, which is accepted for outline
        // fonts alone.
        return;
    }

    // Nothing returns early from here on, so a rejected name leaves rep untouched. Attributes are
    // set but not cleared: flags and texts from before the call survive where the name says
    // nothing about them.
    if (outline)
        rep->setOutlineFont(true);
    if (familyName)
        rep->setAfpFontName(familyName);
    if (style->style)
        rep->setStyle(style->style);
    if (italic)
        rep->setItalic(true);
    if (bold)
        rep->zorFontRepresentation::setBold(true);
    if (light)
        rep->zorFontRepresentation::setLight(true);
    if (size)
        rep->setHeight(size);
}
