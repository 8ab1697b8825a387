// AFP output: TrueType fonts that travel with the print file for texts the
// printer's resident fonts cannot show (letters their code page 500 lacks:
// the euro sign, typographic quotes and dashes, anything beyond Latin-1).
// The font file is carried in the resource group as an object container,
// mapped on the page by Map Data Resource under its full name, and the
// text is written in UTF-16BE.
#include "zorAFPVisitor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "ObjectTriplets.h"
#include "ResFont.h"
#include "ResObjectContainer.h"
#include "ResourceGroup.h"
#include "Triplet.h"
#include "zorAFPFont.h"
#include "zorLogStream.h"
#include "zorSystemFonts.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

// A font file opened by FreeType for the time of one question; it holds its
// own library instance, so nothing is shared between callers.
class FontFace {
public:
    explicit FontFace(const std::vector<unsigned char>& font)
    {
        if (font.empty() || FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return;
        }
        if (FT_New_Memory_Face(library, font.data(), static_cast<FT_Long>(font.size()), 0, &face) != 0)
            face = nullptr;
    }
    ~FontFace()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    // The face with its Unicode character map selected (the full repertoire
    // where the font has one), or null.
    FT_Face unicodeFace() const
    {
        return face != nullptr && FT_IS_SFNT(face) && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 ? face
                                                                                                       : nullptr;
    }
    FT_Face get() const { return face; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

} // namespace

bool zorAFPVisitor::isUnicodeTrueType(const std::vector<unsigned char>& font)
{
    FontFace face(font);
    FT_Face unicode = face.unicodeFace();
    FT_ULong glyphs = 0;
    // Outlines of its own ('glyf'): a CFF program cannot travel as TrueType.
    return unicode != nullptr && FT_Load_Sfnt_Table(unicode, TTAG_glyf, 0, nullptr, &glyphs) == 0 && glyphs > 0;
}

int zorAFPVisitor::lettersWithoutGlyph(const std::vector<unsigned char>& font, const std::vector<uint32_t>& characters)
{
    FontFace face(font);
    FT_Face unicode = face.unicodeFace();
    int missing = 0;
    for (uint32_t c : characters)
        if (c > 0x20 && (unicode == nullptr || FT_Get_Char_Index(unicode, c) == 0))
            missing++;
    return missing;
}

int zorAFPVisitor::lettersWithoutGlyph(const CarriedFontFile& file, const std::vector<uint32_t>& characters)
{
    std::unique_ptr<FontFace> face;
    int missing = 0;
    for (uint32_t c : characters) {
        if (c <= 0x20)
            continue;
        auto known = file.glyphs.find(c);
        if (known == file.glyphs.end()) {
            if (face == nullptr)
                face.reset(new FontFace(file.data));
            FT_Face unicode = face->unicodeFace();
            known = file.glyphs.emplace(c, unicode != nullptr && FT_Get_Char_Index(unicode, c) != 0).first;
        }
        if (!known->second)
            missing++;
    }
    return missing;
}

std::string zorAFPVisitor::trueTypeName(const std::vector<unsigned char>& font, uint16_t id)
{
    FontFace face(font);
    if (face.get() == nullptr || !FT_IS_SFNT(face.get()))
        return std::string();
    // The Windows Unicode name first, else the Macintosh one; letters beyond
    // printable ASCII become '?'.
    auto printable = [](unsigned c) { return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?'; };
    std::string mac;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face.get());
    for (FT_UInt i = 0; i < count; i++) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face.get(), i, &name) != 0 || name.name_id != id)
            continue;
        std::string text;
        if (name.platform_id == TT_PLATFORM_MICROSOFT &&
            (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4)) {
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
                text += printable((name.string[k] << 8) | name.string[k + 1]);
            if (!text.empty())
                return text;
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH && mac.empty()) {
            for (FT_UInt k = 0; k < name.string_len; k++)
                mac += printable(name.string[k]);
        }
    }
    return mac;
}


namespace {

bool readFile(const char* path, std::vector<unsigned char>* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !bytes->empty();
}

} // namespace

const zorAFPVisitor::CarriedFontFile* zorAFPVisitor::carriedFontFileOf(zorAFPFont* font)
{
    const char* face = !zorUtils::isEmpty(font->getAfpFontName())         ? font->getAfpFontName()
                       : !zorUtils::isEmpty(font->getFontTypeFaceName()) ? font->getFontTypeFaceName()
                                                                : "Helvetica";
    return carriedFontFileOf(face, font->isBold(), font->isItalic(), font);
}

const zorAFPVisitor::CarriedFontFile* zorAFPVisitor::carriedFontFileOf(const char* face, bool bold, bool italic,
                                                                       zorAFPFont* font)
{
    const std::string key = std::string(face) + (bold ? "/bold" : "/") + (italic ? "/italic" : "/");
    auto known = carriedFontFiles.find(key);
    if (known != carriedFontFiles.end())
        return known->second.path.empty() ? nullptr : &known->second;
    CarriedFontFile& file = carriedFontFiles[key];

    // The font's file as every output finds it; a file that cannot carry
    // UTF-16 text (a Type 1 program, a font embedded without a Unicode
    // character map) gives way to the system's TrueType font of the name.
    auto usable = [&](const char* path) {
        std::vector<unsigned char> bytes;
        if (zorUtils::isEmpty(path) || !readFile(path, &bytes) || !isUnicodeTrueType(bytes))
            return false;
        file.path = path;
        file.data.swap(bytes);
        return true;
    };
    char metrics[FONT_FILE_NAME_SIZE] = {0};
    char path[FONT_FILE_NAME_SIZE] = {0};
    ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
    bool found = false;
    if (font != nullptr) {
        try {
            found = findExternalFontFile(font, font->getAfpFontName(), bold, italic, nullptr, metrics, path, true, true,
                                         &type, false) == 1 &&
                    usable(path);
        } catch (const char*) {
            // A font file of the document that cannot be read: the system's.
        }
    }
    if (!found) {
        metrics[0] = path[0] = '\0';
        found = findSystemFontFile(face, bold, italic, metrics, path, &type) == 1 && usable(path);
    }
    if (!found) {
        file.path.clear();
        return nullptr;
    }
    return nameCarriedFile(file, face);
}

const zorAFPVisitor::CarriedFontFile* zorAFPVisitor::carriedFontFileCovering(const std::vector<uint32_t>& characters)
{
    char path[FONT_FILE_NAME_SIZE] = {0};
    // DejaVu Sans first: its repertoire is the widest of the common faces.
    if (!zorSystemFonts::findCovering(characters, "DejaVu Sans", path, sizeof path))
        return nullptr;
    const std::string key = std::string("file/") + path;
    auto known = carriedFontFiles.find(key);
    if (known != carriedFontFiles.end())
        return known->second.path.empty() ? nullptr : &known->second;
    CarriedFontFile& file = carriedFontFiles[key];
    std::vector<unsigned char> bytes;
    if (!readFile(path, &bytes) || !isUnicodeTrueType(bytes))
        return nullptr;
    file.path = path;
    file.data.swap(bytes);
    return nameCarriedFile(file, path);
}

const zorAFPVisitor::CarriedFontFile* zorAFPVisitor::nameCarriedFile(CarriedFontFile& file, const char* face)
{
    file.fullName = trueTypeName(file.data, 4);
    if (file.fullName.empty())
        file.fullName = trueTypeName(file.data, 6);
    if (file.fullName.empty())
        file.fullName = face;
    // Containers are named in the order their fonts are first met; a file
    // already carried under another font keeps its container.
    for (const auto& other : carriedFontFiles)
        if (&other.second != &file && other.second.path == file.path && !other.second.name.empty()) {
            file.name = other.second.name;
            file.fullName = other.second.fullName;
        }
    if (file.name.empty()) {
        int carried = 0;
        for (const auto& other : carriedFontFiles)
            if (&other.second != &file && !other.second.name.empty())
                carried++;
        char name[16];
        std::snprintf(name, sizeof name, "VMRTT%03d", carried + 1);
        file.name = name;
    }
    if (log != nullptr && (log->logLevel & ZOR_LOG_FONT) != 0)
        log->log("\n==>TF=%s Carried as TrueType font \"%s\" (%s) from \"%s\".", face, file.fullName.c_str(),
                 file.name.c_str(), file.path.c_str());
    return &file;
}

bool zorAFPVisitor::addCarriedFontToResourceGroup(const CarriedFontFile& file)
{
    if (resourceGroup == nullptr)
        chkAndCreateResourceGroup();
    if (resourceGroup == nullptr)
        return false;
    if (resourceGroup->isResourceFound(file.name.c_str(), zor::afp::ResourceGroup::OBJECT_CONTAINER, nullptr))
        return true;
    std::unique_ptr<zor::afp::ResObjectContainer> resource(new zor::afp::ResObjectContainer(
        file.name.c_str(), file.data.data(), file.data.size(), zor::afp::ObjectClassificationTriplet::OT_TRUETYPE,
        0x41));
    // The Map Data Resource names the font by its full name, which its
    // Begin Resource carries in UTF-16.
    std::vector<zor::afp::Triplet*> begin;
    begin.push_back(new zor::afp::CGCSGIDTriplet(0, 0, 1200));
    auto* full = new zor::afp::FQNTriplet(0x01, file.fullName.c_str());
    full->setUTF16(true);
    begin.push_back(full);
    if (resourceGroup->addResource(resource.get(), zor::afp::ResourceGroup::OBJECT_CONTAINER, true, begin) < 0)
        return false;
    resource.release();
    return true;
}

const zorAFPVisitor::CarriedFontFile* zorAFPVisitor::carriedFileFor(zorAFPFont* font,
                                                                     const std::vector<uint32_t>& characters)
{
    const CarriedFontFile* file = carriedFontFileOf(font);
    // PostScript's Symbol set is drawn to Times' measure: Liberation Serif
    // has its Greek letters and signs at the set's widths, so its text keeps
    // the room the page gives each sign (DejaVu Sans's are wider).
    const char* face = font->getAfpFontName();
    if (face != nullptr && strcasecmp(face, "Symbol") == 0) {
        const CarriedFontFile* serif = carriedFontFileOf("Liberation Serif", font->isBold(), font->isItalic(), nullptr);
        if (serif != nullptr && lettersWithoutGlyph(*serif, characters) == 0)
            file = serif;
    }
    // A font whose file cannot travel or lacks a letter (PostScript's Symbol,
    // which the system has as a CFF program only) gives way to DejaVu Sans,
    // whose repertoire holds the signs and scripts such fonts are used for.
    if (file == nullptr || lettersWithoutGlyph(*file, characters) > 0) {
        const CarriedFontFile* fallback = carriedFontFileOf("DejaVu Sans", font->isBold(), font->isItalic(), nullptr);
        // Else any TrueType font of the system that holds every letter.
        if (fallback == nullptr || lettersWithoutGlyph(*fallback, characters) > 0)
            fallback = carriedFontFileCovering(characters);
        if (fallback != nullptr && lettersWithoutGlyph(*fallback, characters) == 0)
            file = fallback;
    }
    return file;
}

zor::ResFont* zorAFPVisitor::getCarriedResFont(zorTextObject* text, zorAFPFont* font, int lettersOutside)
{
    const std::vector<uint32_t> characters = codePointsOf(text);
    const CarriedFontFile* file = carriedFileFor(font, characters);
    const unsigned short fitted = fittedScale(text, font, file, characters);
    return carriedResFont(file, describeFont(font, "Helvetica"), characters, lettersOutside, sizeOf(font),
                          static_cast<short>(font->getCharRotation()),
                          fitted != 0 ? fitted : horizontalScaleOf(text, sizeOf(font)));
}

zor::ResFont* zorAFPVisitor::getStandInResFont(zorTextObject* text, zorAFPFont* font)
{
    // Only a TrueType font the page names without carrying it: fonts of
    // PDF input and AFP fonts have resources of their own or are standard
    // fonts, which the resident fonts stand for.
    if (font == nullptr || !font->isDataObject() || (font->getFontData() != nullptr && font->getFontData()->isFound()))
        return nullptr;
    const char* name = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : font->getFontTypeFaceName();
    if (zorUtils::isEmpty(name))
        return nullptr;
    const char* resident = residentStandardOf(font);
    const auto judged = residentWidthsKept.emplace(std::make_pair(std::string(name), std::string(resident)), false);
    if (judged.second)
        judged.first->second = zorSystemFonts::setsTheWidthsOf(name, resident);
    if (judged.first->second)
        return nullptr;
    const std::vector<uint32_t> characters = codePointsOf(text);
    const CarriedFontFile* file = carriedFileFor(font, characters);
    if (file == nullptr || lettersWithoutGlyph(*file, characters) > 0 || !addCarriedFontToResourceGroup(*file))
        return nullptr;
    const unsigned short fitted = fittedScale(text, font, file, characters);
    return carriedResFont(file, describeFont(font, "Helvetica"), characters, 0, sizeOf(font),
                          static_cast<short>(font->getCharRotation()),
                          fitted != 0 ? fitted : horizontalScaleOf(text, sizeOf(font)));
}

double zorAFPVisitor::carriedWidth(const CarriedFontFile& file, const std::vector<uint32_t>& characters)
{
    // Each character's advance is read once a file, unhinted, in ems.
    std::unique_ptr<FontFace> face;
    double width = 0;
    for (uint32_t c : characters) {
        auto known = file.advances.find(c);
        if (known == file.advances.end()) {
            if (face == nullptr)
                face.reset(new FontFace(file.data));
            FT_Face unicode = face->unicodeFace();
            double ems = 0;
            if (unicode != nullptr && unicode->units_per_EM > 0 &&
                FT_Load_Char(unicode, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                ems = static_cast<double>(unicode->glyph->advance.x) / unicode->units_per_EM;
            known = file.advances.emplace(c, ems).first;
        }
        width += known->second;
    }
    return width;
}

unsigned short zorAFPVisitor::fittedScale(zorTextObject* text, zorAFPFont* font, const CarriedFontFile* file,
                                          const std::vector<uint32_t>& characters)
{
    // A file that stands in for the font the page names (another family, not
    // of its widths), or gives letters the named font's stand-in lacks, is
    // narrowed into the room the page gives the run, as PDF and raster
    // output narrow it, by a horizontal scale of the font's mapping. Runs
    // whose words the input placed (PDF input) keep those places instead.
    if (file == nullptr || text == nullptr || font == nullptr || characters.empty() || !(text->getRoom() > 0) ||
        text->getIAxisRot() != 0 || !text->getPlacedWords().empty())
        return 0;
    const char* name = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : font->getFontTypeFaceName();
    if (zorUtils::isEmpty(name) || !zorSystemFonts::standsIn(name, file->path.c_str()))
        return 0;
    // In the text's own units, with its spacing: the variable space for a
    // blank, the character increment after every other character but the
    // last.
    const float size = sizeOf(font);
    const double upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0;
    const double em = size / 72.0 * upi;
    const double ici =
        zorTextObject::isIncrementSet(text->getInterCharacterIncrement()) ? text->getInterCharacterIncrement() : 0;
    const double vsi = text->getVariableSpaceAdvance();
    double width = 0;
    for (size_t i = 0; i < characters.size(); ++i)
        width += vsi != 0 && characters[i] == ' '
                     ? vsi
                     : carriedWidth(*file, {characters[i]}) * em + (i + 1 < characters.size() ? ici : 0);
    const double blank = characters.size() > 1 && characters.back() != ' ' ? carriedWidth(*file, {' '}) * em : 0;
    const double share = text->roomShare(width, blank, upi);
    if (share >= 1)
        return 0;
    // In hundredths, as raster output narrows a run, so that the runs of a
    // page share a few mappings; in 1440ths of an inch of the font's size.
    const double hundredths = std::floor(100 * share) / 100;
    return static_cast<unsigned short>(std::max(1L, std::lround(hundredths * size * 20)));
}

zor::ResFont* zorAFPVisitor::carriedResFont(const CarriedFontFile* file, const std::string& described,
                                            const std::vector<uint32_t>& characters, int lettersOutside, float size,
                                            short rotation, unsigned short scale)
{
    if (file == nullptr || !addCarriedFontToResourceGroup(*file)) {
        noteTextWithoutFont(described, lettersOutside);
        return nullptr;
    }
    // A letter the font has no glyph for would print as its empty box.
    const int withoutGlyph = lettersWithoutGlyph(*file, characters);
    if (withoutGlyph > 0) {
        noteTextWithoutFont(described, withoutGlyph);
        return nullptr;
    }
    const std::string key = "carried/" + file->fullName + "/" + std::to_string(size) + "/" + std::to_string(rotation) +
                            "/" + std::to_string(scale);
    std::unique_ptr<zor::ResFont>& held = unmappedFonts[key];
    if (held == nullptr) {
        held.reset(new zor::ResFont(file->fullName.c_str(), size, zor::ResFont::WEIGHT_NORMAL, false, rotation));
        held->setType(zor::ResFont::TYPE_DATA_OBJECT);
        held->setHorizontalScale(scale);
    }
    return held.get();
}
