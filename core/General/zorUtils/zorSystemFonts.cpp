// zorSystemFonts: the system's fonts through fontconfig. Names come from
// documents: they are handed to fontconfig only as a family value of a
// pattern, never as a path or a pattern text of its own.
#include "zorSystemFonts.h"

#include <map>
#include <mutex>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <unistd.h>

namespace {

// Families documents name by a spelling the system's aliases do not know,
// and the name the system knows them by. The standard fonts' metric aliases
// (Helvetica, Times, Courier, Arial, Times New Roman, Courier New) are the
// system's own.
struct FamilySpelling {
    const char* written;
    const char* family;
};

const FamilySpelling SPELLINGS[] = {
    {"TimesNewRoman", "Times New Roman"},
    {"TimesNewRomanPS", "Times New Roman"},
    {"CourierNew", "Courier New"},
    {"CourierNewPS", "Courier New"},
    {"ArialMT", "Arial"},
    {"Times-Roman", "Times"},
    {"TimesRoman", "Times"},
    // Ghostscript's URW fonts, by their PostScript names.
    {"NimbusRoman", "Nimbus Roman"},
    {"NimbusSans", "Nimbus Sans"},
    {"NimbusSansNarrow", "Nimbus Sans Narrow"},
    {"NimbusMono", "Nimbus Mono PS"},
    {"NimbusRomNo9L", "Nimbus Roman No9 L"},
    {"NimbusSanL", "Nimbus Sans L"},
    {"NimbusMonL", "Nimbus Mono L"},
    {"SegoeUI", "Segoe UI"},
    // The generic families of AFP font descriptions.
    {"SWISS", "sans-serif"},
    {"ROMAN", "serif"},
    {"MODERN", "monospace"},
};

bool isSubsetTag(const std::string& name)
{
    if (name.size() < 7 || name[6] != '+')
        return false;
    for (size_t i = 0; i < 6; ++i)
        if (name[i] < 'A' || name[i] > 'Z')
            return false;
    return true;
}

bool containsNoCase(const std::string& text, const char* word)
{
    const size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, word, n) == 0)
            return true;
    return false;
}

void readStyle(const std::string& style, bool* bold, bool* italic)
{
    if (containsNoCase(style, "bold") || containsNoCase(style, "black") || containsNoCase(style, "heavy") ||
        containsNoCase(style, "demi"))
        *bold = true;
    if (containsNoCase(style, "italic") || containsNoCase(style, "oblique") || containsNoCase(style, "kursiv"))
        *italic = true;
}

bool endsWith(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() > n && text.compare(text.size() - n, n, tail) == 0;
}

bool hasTrueTypeName(const char* file)
{
    const size_t n = std::strlen(file);
    return n > 4 && strcasecmp(file + n - 4, ".ttf") == 0;
}

// The system's font configuration, loaded once for the process: loading it
// reads every configuration file and font cache of the system, some thousand
// file opens, and what it describes (the installed fonts and their aliases)
// stays as it is for the life of the process. Lookups only read it, which
// fontconfig allows from several threads at once; nothing a conversion does
// changes it. With it, the answers it gives a family name that every text
// run of a page asks again (the standard family of its aliases), so that
// they are the configuration's own and are the same for every conversion.
struct SystemConfiguration {
    FcConfig* config = FcInitLoadConfigAndFonts();
    std::mutex lock;
    std::map<std::string, std::string> standardFamilies;
};

SystemConfiguration& systemFonts()
{
    static SystemConfiguration* const fonts = new SystemConfiguration;
    return *fonts;
}

FcConfig* systemConfiguration()
{
    return systemFonts().config;
}

} // namespace

std::string zorSystemFonts::familyOf(const char* name, bool* bold, bool* italic)
{
    bool ignoredBold = false, ignoredItalic = false;
    if (bold == nullptr)
        bold = &ignoredBold;
    if (italic == nullptr)
        italic = &ignoredItalic;
    std::string family = name != nullptr ? name : "";
    while (!family.empty() && std::isspace(static_cast<unsigned char>(family.back())))
        family.pop_back();
    while (!family.empty() && std::isspace(static_cast<unsigned char>(family.front())))
        family.erase(0, 1);
    if (isSubsetTag(family))
        family.erase(0, 7);
    for (const FamilySpelling& s : SPELLINGS)
        if (strcasecmp(family.c_str(), s.written) == 0)
            return s.family;
    // "Family-Style", "Family,Style".
    size_t cut = family.find_first_of("-,");
    if (cut != std::string::npos) {
        readStyle(family.substr(cut + 1), bold, italic);
        family.erase(cut);
    }
    // "Family Bold Italic": trailing style words.
    static const char* const WORDS[] = {"bold", "italic", "oblique", "regular", "normal", "medium"};
    for (bool again = true; again;) {
        again = false;
        size_t space = family.find_last_of(' ');
        if (space == std::string::npos)
            break;
        std::string last = family.substr(space + 1);
        for (const char* w : WORDS)
            if (strcasecmp(last.c_str(), w) == 0) {
                readStyle(last, bold, italic);
                family.erase(space);
                again = true;
                break;
            }
    }
    // "FamilyBold", "FamilyBoldItalic": style words glued to the name, as a
    // configured font name is written ("ArialBold", "SegoeUIBold"); only a
    // capitalised word after the family's own letters counts.
    static const char* const GLUED[] = {"BoldItalic", "BoldOblique", "Bold", "Italic", "Oblique"};
    for (const char* w : GLUED)
        if (endsWith(family, w)) {
            readStyle(w, bold, italic);
            family.erase(family.size() - std::strlen(w));
            break;
        }
    // PostScript names of the commercial fonts carry a vendor tail.
    if (endsWith(family, "MT"))
        family.erase(family.size() - 2);
    if (endsWith(family, "PS"))
        family.erase(family.size() - 2);
    for (const FamilySpelling& s : SPELLINGS)
        if (strcasecmp(family.c_str(), s.written) == 0)
            return s.family;
    return family;
}

bool zorSystemFonts::find(const char* name, bool bold, bool italic, char* file, size_t size)
{
    return findForCharacter(name, bold, italic, 0, file, size);
}

namespace {

// The file of the first TrueType font, in the order of fontconfig's match for
// the pattern, that the caller accepts: one font a file (collections hold
// several under one path), with a name that says TrueType.
template <typename Accept>
bool firstTrueTypeFile(FcConfig* config, FcPattern* pattern, char* file, size_t size, Accept accept)
{
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    bool found = false;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && !found; ++i) {
        FcChar8* path = nullptr;
        FcChar8* format = nullptr;
        int index = 0;
        FcPattern* font = fonts->fonts[i];
        if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch ||
            FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        const char* p = reinterpret_cast<const char*>(path);
        if (index != 0 || std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 ||
            !hasTrueTypeName(p) || std::strlen(p) >= size || !accept(font))
            continue;
        std::snprintf(file, size, "%s", p);
        found = true;
    }
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    return found;
}

} // namespace

bool zorSystemFonts::findForCharacter(const char* name, bool bold, bool italic, unsigned int character, char* file,
                                      size_t size)
{
    if (file == nullptr || size == 0)
        return false;
    file[0] = '\0';
    std::string family = familyOf(name, &bold, &italic);
    if (family.empty())
        return false;
    FcConfig* config = systemConfiguration();
    if (config == nullptr)
        return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The format weighs more than the family in the match: the closest
    // TrueType font, which for a standard name is its metric-compatible one.
    // Of those, the closest face that has the character, in the order of the
    // match.
    const bool found = firstTrueTypeFile(config, pattern, file, size, [character](FcPattern* font) {
        FcCharSet* characters = nullptr;
        return character == 0 || (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch &&
                                  FcCharSetHasChar(characters, character));
    });
    FcPatternDestroy(pattern);
    return found;
}

std::string zorSystemFonts::standardFamilyOf(const char* name)
{
    static const char* const STANDARD[] = {"Times", "Times New Roman", "Helvetica", "Arial", "Courier",
                                           "Courier New"};
    const std::string family = familyOf(name, nullptr, nullptr);
    if (family.empty())
        return std::string();
    SystemConfiguration& fonts = systemFonts();
    if (fonts.config == nullptr)
        return std::string();
    {
        std::lock_guard<std::mutex> held(fonts.lock);
        const auto known = fonts.standardFamilies.find(family);
        if (known != fonts.standardFamilies.end())
            return known->second;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return std::string();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The system's aliases put the face and the names bound to it as the
    // same face first (strongly bound), then the family metric-compatible
    // with it (Nimbus Roman: Times); after that come faces merely of its
    // kind, which are no stand-in.
    FcConfigSubstitute(fonts.config, pattern, FcMatchPattern);
    std::string standard;
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    int i = 0;
    while (FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch &&
           binding == FcValueBindingStrong)
        ++i;
    if (i > 0 && FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch &&
        value.type == FcTypeString)
        for (const char* s : STANDARD)
            if (strcasecmp(reinterpret_cast<const char*>(value.u.s), s) == 0)
                standard = s;
    FcPatternDestroy(pattern);
    // Names come from documents: the answers kept are bounded.
    std::lock_guard<std::mutex> held(fonts.lock);
    if (fonts.standardFamilies.size() >= 1024)
        fonts.standardFamilies.clear();
    fonts.standardFamilies.emplace(family, standard);
    return standard;
}

namespace
{

// 1 for the Helvetica widths, 2 for Times, 3 for Courier; 0 for a family
// of none of them.
std::string lettersOf(const std::string& name);

int widthsOf(const std::string& standard)
{
    const std::string letters = lettersOf(standard);
    if (letters == "helvetica" || letters == "arial")
        return 1;
    if (letters == "times" || letters == "timesnewroman")
        return 2;
    if (letters == "courier" || letters == "couriernew")
        return 3;
    return 0;
}

// A drawn font's face: a file's name without its folder and extension, a
// subset's name without its tag.
std::string faceOf(const char* drawn)
{
    std::string face = drawn;
    const size_t slash = face.rfind('/');
    if (slash != std::string::npos)
        face.erase(0, slash + 1);
    const size_t plus = face.find('+');
    if (plus == 6)
        face.erase(0, plus + 1);
    const size_t dot = face.rfind('.');
    if (dot != std::string::npos && dot > 0)
        face.erase(dot);
    return face;
}

std::string lettersOf(const std::string& name)
{
    std::string letters;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            letters.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return letters;
}

} // namespace

bool zorSystemFonts::standsIn(const char* named, const char* drawn)
{
    if (named == nullptr || drawn == nullptr)
        return false;
    const std::string family = lettersOf(familyOf(named, nullptr, nullptr));
    const std::string face = lettersOf(faceOf(drawn));
    return !family.empty() && face.compare(0, family.size(), family) != 0 && !setsTheWidthsOf(named, drawn);
}

bool zorSystemFonts::setsTheWidthsOf(const char* named, const char* drawn)
{
    if (named == nullptr || drawn == nullptr)
        return false;
    const std::string face = faceOf(drawn);
    const std::string family = familyOf(named, nullptr, nullptr);
    const int own = widthsOf(family) != 0 ? widthsOf(family) : widthsOf(standardFamilyOf(named));
    return own != 0 && own == widthsOf(standardFamilyOf(face.c_str()));
}

bool zorSystemFonts::findCovering(const std::vector<uint32_t>& characters, const char* family, char* file, size_t size)
{
    if (file == nullptr || size == 0)
        return false;
    file[0] = '\0';
    FcConfig* config = systemConfiguration();
    if (config == nullptr)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern == nullptr || wanted == nullptr) {
        if (pattern != nullptr)
            FcPatternDestroy(pattern);
        if (wanted != nullptr)
            FcCharSetDestroy(wanted);
        return false;
    }
    for (uint32_t c : characters)
        if (c > 0x20)
            FcCharSetAddChar(wanted, c);
    if (family != nullptr && *family != '\0')
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    const bool found = firstTrueTypeFile(config, pattern, file, size, [wanted](FcPattern* font) {
        FcCharSet* held = nullptr;
        return FcPatternGetCharSet(font, FC_CHARSET, 0, &held) == FcResultMatch && FcCharSetIsSubset(wanted, held);
    });
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}

bool zorSystemFonts::isStandardSymbolic(const char* name)
{
    if (name == nullptr)
        return false;
    // Read in place: the page asks it of every string shown in a font that
    // embeds no program.
    bool tagged = true;
    for (int i = 0; i < 6 && tagged; ++i)
        tagged = name[i] >= 'A' && name[i] <= 'Z';
    const char* plain = tagged && name[6] == '+' ? name + 7 : name;
    return std::strcmp(plain, "Symbol") == 0 || std::strcmp(plain, "ZapfDingbats") == 0;
}

namespace {

// A Type 1 program file that can be read and has its metrics beside it.
bool isType1WithMetrics(const std::string& file)
{
    if (!endsWith(file, ".t1"))
        return false;
    const std::string metrics = file.substr(0, file.size() - 3) + ".afm";
    FILE* a = std::fopen(file.c_str(), "rb");
    FILE* b = a != nullptr ? std::fopen(metrics.c_str(), "rb") : nullptr;
    if (a != nullptr)
        std::fclose(a);
    if (b != nullptr)
        std::fclose(b);
    return b != nullptr;
}

} // namespace

std::string zorSystemFonts::symbolicProgram(const char* name)
{
    if (!isStandardSymbolic(name))
        return std::string();
    const bool dingbats = std::strstr(name, "ZapfDingbats") != nullptr;
    const char* family = dingbats ? "D050000L" : "Standard Symbols PS";
    std::string file;
    FcConfig* config = systemConfiguration();
    FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
    FcObjectSet* wanted = pattern != nullptr ? FcObjectSetBuild(FC_FILE, nullptr) : nullptr;
    if (wanted != nullptr) {
        // Only fonts of exactly that family: no stand-in of another kind.
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcFontSet* fonts = FcFontList(config, pattern, wanted);
        for (int i = 0; fonts != nullptr && i < fonts->nfont && file.empty(); ++i) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) == FcResultMatch &&
                isType1WithMetrics(reinterpret_cast<const char*>(path)))
                file = reinterpret_cast<const char*>(path);
        }
        if (fonts != nullptr)
            FcFontSetDestroy(fonts);
        FcObjectSetDestroy(wanted);
    }
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    const std::string known =
        std::string("/usr/share/fonts/type1/urw-base35/") + (dingbats ? "D050000L.t1" : "StandardSymbolsPS.t1");
    if (file.empty() && isType1WithMetrics(known))
        file = known;
    return file;
}

namespace {

// The standard families by the names documents give them, and the family
// of the free font with their glyphs and widths.
struct StandardFamily {
    const char* written;
    const char* drawn;
};

const StandardFamily STANDARD_FAMILIES[] = {
    {"Helvetica", "Nimbus Sans"},
    {"Arial", "Nimbus Sans"},
    {"Times", "Nimbus Roman"},
    {"Times New Roman", "Nimbus Roman"},
    {"Courier", "Nimbus Mono PS"},
    {"Courier New", "Nimbus Mono PS"},
    {"Symbol", "Standard Symbols PS"},
    {"ZapfDingbats", "D050000L"},
};

// A font program file the PDF engine draws from: Type 1 or OpenType.
bool isProgramFile(const std::string& file, bool type1Only)
{
    static const char* const KINDS[] = {".t1", ".pfb", ".pfa", ".otf"};
    for (const char* kind : KINDS) {
        if (type1Only && std::strcmp(kind, ".otf") == 0)
            continue;
        const size_t n = std::strlen(kind);
        if (file.size() > n && strcasecmp(file.c_str() + file.size() - n, kind) == 0)
            return true;
    }
    return false;
}

bool hasFamily(FcPattern* font, const char* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0)
            return true;
    return false;
}

} // namespace

std::string zorSystemFonts::standardProgram(const char* name, bool bold, bool italic)
{
    return standardProgramOf(name, bold, italic, false);
}

std::string zorSystemFonts::standardType1Program(const char* name, bool bold, bool italic)
{
    return standardProgramOf(name, bold, italic, true);
}

std::string zorSystemFonts::standardProgramOf(const char* name, bool bold, bool italic, bool type1Only)
{
    const std::string family = familyOf(name, &bold, &italic);
    const StandardFamily* standard = nullptr;
    for (const StandardFamily& s : STANDARD_FAMILIES)
        if (strcasecmp(family.c_str(), s.written) == 0)
            standard = &s;
    if (standard == nullptr)
        return std::string();
    // Symbol and Dingbats come in one face.
    const bool styled = std::strcmp(standard->drawn, "Nimbus Sans") == 0 ||
                        std::strcmp(standard->drawn, "Nimbus Roman") == 0 ||
                        std::strcmp(standard->drawn, "Nimbus Mono PS") == 0;
    bold = bold && styled;
    italic = italic && styled;
    FcConfig* config = systemConfiguration();
    FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
    std::string file;
    if (pattern != nullptr) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(standard->drawn));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        // In the order of the match, the first face of that family itself
        // with the weight and slant asked: a bold face drawn for a regular
        // one would be no closer than the stand-in.
        for (int i = 0; fonts != nullptr && i < fonts->nfont && file.empty(); ++i) {
            FcPattern* font = fonts->fonts[i];
            FcChar8* path = nullptr;
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, index = 0;
            if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !hasFamily(font, standard->drawn))
                continue;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch)
                index = 0;
            const std::string candidate = reinterpret_cast<const char*>(path);
            if (index == 0 && (weight >= FC_WEIGHT_DEMIBOLD) == bold && (slant != FC_SLANT_ROMAN) == italic &&
                isProgramFile(candidate, type1Only) && access(candidate.c_str(), R_OK) == 0)
                file = candidate;
        }
        if (fonts != nullptr)
            FcFontSetDestroy(fonts);
        FcPatternDestroy(pattern);
    }
    return file;
}
