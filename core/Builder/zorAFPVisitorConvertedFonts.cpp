// AFP output: the font programs PDF input embeds (Type 1, CFF, TrueType)
// travel with the print file as TrueType fonts made from them (a printer
// takes TrueType fonts only, and whole programs would carry every glyph
// of theirs), so that their texts stay text in the program's own glyphs:
// signs without a letter of their own (the pieces of radicals and big
// delimiters) included, at the private code points the input's text gives
// them or at ones of their own. One font a program a document, of the
// glyphs the document shows, put into the resource group when the
// document ends; mapped by Map Data Resource under its full name, its
// texts written in UTF-16BE.
#include "zorAFPVisitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "ResFont.h"
#include "zorAFPFont.h"
#include "zorException.h"
#include "zorLogStream.h"
#include "zorOutlineTrueType.h"
#include "zorTextObject.h"
#include "zorUtils.h"

struct zorAFPVisitor::ConvertedProgram {
    zorOutlineTrueType font;
    std::string fullName;
    std::string name;
    // The widths of the input's font it was made for (widthsOf).
    std::string widths;
    bool warned = false;
};

namespace {

// W037: a program of the input that cannot be carried as TrueType.
const int PROGRAM_NOT_CONVERTED = 37;

// What the converted programs of a document may hold together: their
// bytes, the glyphs made of them, and a share for what FreeType keeps of
// each (some 22 KB a small program). A program past it is not converted,
// nor is a glyph new to a program once it is reached.
const size_t CONVERTED_BUDGET = 64u << 20;
const size_t PROGRAM_SHARE = 24u << 10;
const char* const PAST_BUDGET = "past the 64 MB a document's converted programs may hold";

void warnNotConverted(const std::string& program, const char* font, const char* reason)
{
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, PROGRAM_NOT_CONVERTED,
                            zorException::SEVERITY_WARNING, true, program.c_str(), font, reason);
}

const char* failureText(int failure)
{
    switch (failure) {
    case zorOutlineTrueType::TOO_MANY_GLYPHS:
        return "more glyphs than a font may hold";
    case zorOutlineTrueType::TOO_MANY_POINTS:
        return "a glyph of more points than a glyph may hold";
    case zorOutlineTrueType::TOO_LARGE:
        return "larger than a font may be";
    case zorOutlineTrueType::OUT_OF_RANGE:
        return "a glyph past the coordinates a glyph may hold";
    default:
        return "a glyph the program cannot draw";
    }
}

} // namespace

unsigned short zorAFPVisitor::horizontalScaleOf(zorTextObject* text, float size)
{
    // The page's horizontal scaling (Tz) draws its glyphs narrower or wider
    // than they are high, while their places already follow it: the font's
    // mapping takes it as its horizontal size, in twentieths of a point, in
    // hundredths of the scale so that a page's runs share a few mappings.
    // Mirrored (negative) or vanishing scales and sizes past the field keep
    // the font's own proportions.
    const double scale = text != nullptr ? std::round(100.0 * text->getHScaleFactor()) / 100.0 : 1.0;
    if (!(scale > 0) || scale == 1.0 || !(size > 0))
        return 0;
    const double twentieths = std::round(static_cast<double>(size) * 20.0 * scale);
    return twentieths >= 1 && twentieths <= 65535 ? static_cast<unsigned short>(twentieths) : 0;
}

namespace {

bool isCIDKeyedFont(zorAFPFont* font)
{
    const int type = font->getFontType();
    return type >= de::tovi::ips::FONT_TYPE_CID && type <= de::tovi::ips::FONT_TYPE_CID_OT_TYPE0C;
}

// The widths a font of the input gives its codes or CIDs, which its glyphs
// advance by in the font made of its program: a font whose glyph has one
// advance keeps a glyph at another apart, at a private code point that no
// reader of the print file reads as the letter.
std::string widthsOf(zorAFPFont* font)
{
    de::tovi::ips::FontHeader* header =
        font->getFontResource() != nullptr ? font->getFontResource()->getHeader() : nullptr;
    de::tovi::ips::_WidthExcept** list = header != nullptr ? header->getWidthExcept() : nullptr;
    std::string widths;
    for (int i = 0; list != nullptr && i < header->getWidthExceptCount(); ++i) {
        char part[64];
        const int n = list[i] == nullptr ? std::snprintf(part, sizeof part, "-;")
                                         : std::snprintf(part, sizeof part, "%u-%u:%.4f;", list[i]->first,
                                                         list[i]->last, list[i]->width);
        widths.append(part, static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(sizeof part) - 1))));
    }
    return widths;
}

} // namespace

zorAFPVisitor::ConvertedProgram* zorAFPVisitor::convertedProgramOf(const char* file, zorAFPFont* font)
{
    auto known = convertedProgramFiles.find(file);
    if (known != convertedProgramFiles.end()) {
        auto program = convertedPrograms.find(known->second);
        return program != convertedPrograms.end() ? program->second.get() : nullptr;
    }
    std::string& digest = convertedProgramFiles[file];
    const char* fontName = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : "(unnamed)";
    std::vector<unsigned char> bytes;
    const int64_t size = zorUtils::getFileSize(file);
    if (size > 0 && static_cast<uint64_t>(size) <= zorOutlineTrueType::MAX_PROGRAM) {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Fonts that embed the same program share its font: the same bytes, not
    // only the same digest (a digest that is no cryptographic one is easily
    // made equal for other bytes), and the same widths; each other program
    // with its digest numbered on.
    const std::string widths = widthsOf(font);
    const size_t hash = std::hash<std::string>()(std::string(bytes.begin(), bytes.end()));
    char key[64];
    for (size_t other = 0;; ++other) {
        std::snprintf(key, sizeof key, "%zx/%zu/%zu", hash, bytes.size(), other);
        auto same = convertedPrograms.find(key);
        if (same == convertedPrograms.end())
            break;
        if (same->second->widths == widths && same->second->font.isProgram(bytes.data(), bytes.size())) {
            digest = key;
            return same->second.get();
        }
    }
    auto program = std::make_shared<ConvertedProgram>();
    program->widths = widths;
    if (!program->font.load(bytes.data(), bytes.size())) {
        warnNotConverted(fontName, fontName, "FreeType cannot read it");
        return nullptr;
    }
    const size_t held = program->font.heldBytes() + PROGRAM_SHARE;
    if (convertedBytes + held > CONVERTED_BUDGET) {
        const std::string& named = program->font.programName();
        warnNotConverted(named.empty() ? std::string(fontName) : named, fontName, PAST_BUDGET);
        return nullptr;
    }
    // Each container of the print file's resource group has a name of its
    // own: "VMROT" and three letters or digits, numbered through the run (a
    // name given twice left the later font out, its texts mapped to the
    // earlier one's).
    static const char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int number = convertedContainers + 1;
    if (number >= 36 * 36 * 36) {
        warnNotConverted(fontName, fontName, "more programs than the print file can name");
        return nullptr;
    }
    convertedContainers = number;
    program->name = std::string("VMROT") + symbols[number / (36 * 36)] + symbols[number / 36 % 36] + symbols[number % 36];
    std::string own = program->font.programName();
    if (own.empty())
        own = fontName;
    program->fullName = own + " " + program->name;
    digest = key;
    convertedPrograms[key] = program;
    convertedBytes += held;
    if (log != nullptr && (log->logLevel & ZOR_LOG_FONT) != 0)
        log->log("\n==>TF=%s Embedded program carried as TrueType font \"%s\" (%s).", fontName,
                 program->fullName.c_str(), program->name.c_str());
    return program.get();
}

zor::ResFont* zorAFPVisitor::getConvertedResFont(zorTextObject* text, zorAFPFont* font)
{
    const int type = font != nullptr ? font->getFontType() : -1;
    const char* file = font != nullptr ? font->getEmbeddedProgramFile() : nullptr;
    if (text == nullptr || file == nullptr || type == de::tovi::ips::FONT_TYPE_TYPE3)
        return nullptr;
    ConvertedProgram* program = convertedProgramOf(file, font);
    if (program == nullptr)
        return nullptr;

    // The program's glyph of each code, as the page draws it. A TrueType
    // program's glyph index: a CID's by the input's CIDToGIDMap (the CID
    // itself without one), a byte's as the input's encoding and the
    // program's cmap give it. A CID of a CFF program itself. A byte of other
    // simple fonts by its glyph's name in the input's encoding, else by the
    // program's own encoding. A ligature's glyph is written at its ligature
    // character: the input reads it as its letters, or as its first letter
    // alone.
    static const char* const ligatureNames[] = {"ff", "fi", "fl", "ffi", "ffl"};
    const auto ligatureOf = [](const char* spelled) {
        for (int l = 0; spelled != nullptr && l < 5; ++l)
            if (std::strcmp(spelled, ligatureNames[l]) == 0)
                return 0xFB00 + static_cast<uint32_t>(l);
        return uint32_t{0};
    };
    de::tovi::ips::EncodingTableResource* table = font->getEncodingTableResource(font->getEncoding());
    de::tovi::ips::_EncTable** entries = table != nullptr ? table->getEncondingTable() : nullptr;
    const auto entryOf = [&](unsigned int code) -> const de::tovi::ips::_EncTable* {
        return entries != nullptr && code < static_cast<unsigned int>(table->getEncondingTableLength()) ? entries[code]
                                                                                                        : nullptr;
    };
    const bool trueType = program->font.isTrueType();
    std::vector<unsigned int> glyphs;
    // Each glyph advances by the width the input gives its code, as every
    // reader of the input places it (a program's own metrics may say
    // otherwise: ReportLab's subsets give their last glyph the advance of
    // the one before); the program's advance where the input gives none.
    std::vector<int> advances;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    const auto advanceOf = [&](unsigned int code) {
        const double width = inputWidthOf(font, code, upi);
        return width > 0 ? static_cast<int>(std::lround(width * program->font.unitsPerEm() / 1000)) : -1;
    };
    std::vector<uint32_t> ligatures;
    size_t spelled = 0;
    if (isCIDKeyedFont(font)) {
        // A glyph of several letters reads as them where they make a
        // ligature; other clusters keep the ways of the substitute.
        const std::vector<std::pair<unsigned short, int>>& further = text->getFurtherUnicodes();
        const int* unicode = text->getUnicodeText();
        size_t more = 0;
        for (int i = 0; text->getCIDs() != nullptr && i < text->getCIDCount(); ++i) {
            const unsigned int cid = text->getCIDs()[i];
            unsigned int glyph = cid;
            if (trueType && entries != nullptr) {
                const de::tovi::ips::_EncTable* entry = entryOf(cid);
                if (entry == nullptr)
                    return nullptr;
                glyph = entry->glyphId;
            }
            glyphs.push_back(glyph);
            advances.push_back(advanceOf(cid));
            std::string letters;
            if (unicode != nullptr && i < text->getUnicodeTextLen() && unicode[i] > 0 && unicode[i] < 0x80)
                letters.push_back(static_cast<char>(unicode[i]));
            bool several = false;
            for (; more < further.size() && further[more].first == i; ++more) {
                several = true;
                if (further[more].second > 0 && further[more].second < 0x80)
                    letters.push_back(static_cast<char>(further[more].second));
            }
            const uint32_t ligature = several ? ligatureOf(letters.c_str()) : 0;
            if (several && ligature == 0)
                return nullptr;
            ligatures.push_back(ligature);
        }
        spelled = glyphs.size();
    } else {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text->getOrgText());
        for (int i = 0; bytes != nullptr && i < text->getOrgTextStored(); ++i) {
            const unsigned int code = bytes[i];
            const de::tovi::ips::_EncTable* entry = entryOf(code);
            const char* name = entry != nullptr ? entry->glyphName : nullptr;
            unsigned int glyph = 0;
            if (trueType) {
                glyph = entry != nullptr ? entry->glyphId : 0;
            } else {
                glyph = program->font.glyphOfName(name);
                if (glyph == 0)
                    glyph = program->font.glyphOfCode(code);
            }
            if (glyph == 0)
                return nullptr;
            glyphs.push_back(glyph);
            advances.push_back(advanceOf(code));
            const uint32_t ligature = ligatureOf(name);
            ligatures.push_back(ligature);
            spelled += ligature != 0 ? std::strlen(name) : 1;
        }
    }
    if (glyphs.empty())
        return nullptr;
    // The letters the input's text layer gives, one a code or a ligature's
    // spelled out; a text whose letters pair with its codes neither way
    // keeps the ways of the substitute.
    std::vector<int> letters;
    if (text->getUnicodeText() != nullptr)
        letters.assign(text->getUnicodeText(), text->getUnicodeText() + std::max(0, text->getUnicodeTextLen()));
    else
        letters = text->getCodePoints();
    const bool paired = letters.size() == glyphs.size();
    if (!paired && letters.size() != spelled)
        return nullptr;
    std::vector<unsigned char> run;
    size_t next = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const bool past = convertedBytes > CONVERTED_BUDGET && !program->font.hasGlyph(glyphs[i], advances[i]);
        const size_t before = program->font.heldBytes();
        const int glyph = past ? 0 : program->font.glyph(glyphs[i], advances[i]);
        convertedBytes += program->font.heldBytes() - before;
        if (glyph <= 0) {
            if (!program->warned) {
                program->warned = true;
                // A program without a name of its own (a TrueType subset
                // without a name table) goes by its font's.
                const char* fontName =
                    !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : "(unnamed)";
                const std::string& named = program->font.programName();
                warnNotConverted(named.empty() ? std::string(fontName) : named, fontName,
                                 past ? PAST_BUDGET : failureText(glyph));
            }
            return nullptr;
        }
        int letter = 0;
        if (ligatures[i] != 0) {
            letter = static_cast<int>(ligatures[i]);
            next += paired ? 1 : ligatures[i] == 0xFB03 || ligatures[i] == 0xFB04 ? 3 : 2;
        } else {
            letter = letters[next++];
        }
        // In UTF-16: a letter beyond the basic plane as a pair of
        // surrogates, as the font's character map gives it.
        const uint32_t wanted = letter > 0 ? static_cast<uint32_t>(letter) : 0;
        uint32_t written = program->font.codePointFor(glyph, wanted);
        if (written == 0)
            return nullptr;
        if (written > 0xFFFF) {
            written -= 0x10000;
            run.push_back(static_cast<unsigned char>(0xD8 | written >> 18));
            run.push_back(static_cast<unsigned char>(written >> 10 & 0xFF));
            written = 0xDC00 | (written & 0x3FF);
        }
        run.push_back(static_cast<unsigned char>(written >> 8));
        run.push_back(static_cast<unsigned char>(written & 0xFF));
    }
    convertedRunOf = text;
    convertedRun.swap(run);

    const float size = sizeOf(font);
    const short rotation = static_cast<short>(font->getCharRotation());
    const unsigned short scale = horizontalScaleOf(text, size);
    const std::string key = "converted/" + program->fullName + "/" + std::to_string(size) + "/" +
                            std::to_string(rotation) + "/" + std::to_string(scale);
    std::unique_ptr<zor::ResFont>& held = unmappedFonts[key];
    if (held == nullptr) {
        held.reset(new zor::ResFont(program->fullName.c_str(), size, zor::ResFont::WEIGHT_NORMAL, false, rotation));
        held->setType(zor::ResFont::TYPE_DATA_OBJECT);
        held->setHorizontalScale(scale);
    }
    return held.get();
}

bool zorAFPVisitor::isConvertedFont(const zor::ResFont* resource) const
{
    for (const auto& held : unmappedFonts)
        if (held.second.get() == resource)
            return held.first.compare(0, 10, "converted/") == 0;
    return false;
}

std::string zorAFPVisitor::addConvertedFonts()
{
    std::string failure;
    for (const auto& entry : convertedPrograms) {
        const ConvertedProgram& program = *entry.second;
        if (program.font.glyphCount() == 0)
            continue;
        CarriedFontFile file;
        file.fullName = program.fullName;
        file.name = program.name;
        file.data = program.font.build(program.fullName);
        if ((file.data.empty() || !addCarriedFontToResourceGroup(file)) && failure.empty())
            failure = "the font made of program " + program.fullName + " could not be carried";
    }
    convertedPrograms.clear();
    convertedProgramFiles.clear();
    convertedBytes = 0;
    return failure;
}
