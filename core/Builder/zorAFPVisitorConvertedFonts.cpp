// AFP output: the Type 1 and CFF programs PDF input embeds travel with the
// print file as TrueType fonts made from them (a printer takes TrueType
// fonts only), so that their texts stay text in the program's own glyphs:
// signs without a letter of their own (the pieces of radicals and big
// delimiters) included, at the private code points the input's text gives
// them or at ones of their own. One font a program a document, of the
// glyphs the document shows, put into the resource group when the
// document ends; mapped by Map Data Resource under its full name, its
// texts written in UTF-16BE.
#include "zorAFPVisitor.h"

#include <algorithm>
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
    bool warned = false;
};

namespace {

// W037: a program of the input that cannot be carried as TrueType.
const int PROGRAM_NOT_CONVERTED = 37;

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
    default:
        return "a glyph the program cannot draw";
    }
}

bool isCIDKeyedFont(zorAFPFont* font)
{
    const int type = font->getFontType();
    return type >= de::tovi::ips::FONT_TYPE_CID && type <= de::tovi::ips::FONT_TYPE_CID_OT_TYPE0C;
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
    // Fonts that embed the same program share its font.
    const std::string content(bytes.begin(), bytes.end());
    char key[48];
    std::snprintf(key, sizeof key, "%zx/%zu", std::hash<std::string>()(content), content.size());
    auto same = convertedPrograms.find(key);
    if (same != convertedPrograms.end()) {
        digest = key;
        return same->second.get();
    }
    auto program = std::make_shared<ConvertedProgram>();
    if (!program->font.load(bytes.data(), bytes.size())) {
        // A TrueType program needs no converting.
        const bool trueType = bytes.size() >= 4 && ((bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0) ||
                                                    std::memcmp(bytes.data(), "true", 4) == 0);
        if (!trueType)
            warnNotConverted(fontName, fontName, "FreeType cannot read it");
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
    if (log != nullptr && (log->logLevel & ZOR_LOG_FONT) != 0)
        log->log("\n==>TF=%s Embedded program carried as TrueType font \"%s\" (%s).", fontName,
                 program->fullName.c_str(), program->name.c_str());
    return program.get();
}

zor::ResFont* zorAFPVisitor::getConvertedResFont(zorTextObject* text, zorAFPFont* font)
{
    // A TrueType program goes the ways of TrueType fonts.
    const int type = font != nullptr ? font->getFontType() : -1;
    const char* file = font != nullptr ? font->getEmbeddedProgramFile() : nullptr;
    if (text == nullptr || file == nullptr || type == de::tovi::ips::FONT_TYPE_TRUETYPE ||
        type == de::tovi::ips::FONT_TYPE_CID_TRUETYPE || type == de::tovi::ips::FONT_TYPE_CID_OT_TRUETYPE ||
        type == de::tovi::ips::FONT_TYPE_TYPE3)
        return nullptr;
    ConvertedProgram* program = convertedProgramOf(file, font);
    if (program == nullptr)
        return nullptr;

    // The program's glyph of each code: a CID of a composite font, a byte
    // of a simple one by its glyph's name in the input's encoding, else by
    // the program's own encoding. A ligature's glyph is written at its
    // ligature character: the input reads it as its letters, or as its
    // first letter alone.
    std::vector<unsigned int> glyphs;
    std::vector<uint32_t> ligatures;
    size_t spelled = 0;
    if (isCIDKeyedFont(font)) {
        for (int i = 0; text->getCIDs() != nullptr && i < text->getCIDCount(); ++i)
            glyphs.push_back(text->getCIDs()[i]);
        ligatures.assign(glyphs.size(), 0);
        spelled = glyphs.size();
    } else {
        de::tovi::ips::EncodingTableResource* table = font->getEncodingTableResource(font->getEncoding());
        de::tovi::ips::_EncTable** entries = table != nullptr ? table->getEncondingTable() : nullptr;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text->getOrgText());
        for (int i = 0; bytes != nullptr && i < text->getOrgTextStored(); ++i) {
            const unsigned int code = bytes[i];
            const char* name = entries != nullptr && static_cast<int>(code) < table->getEncondingTableLength() &&
                                       entries[code] != nullptr
                                   ? entries[code]->glyphName
                                   : nullptr;
            unsigned int glyph = program->font.glyphOfName(name);
            if (glyph == 0)
                glyph = program->font.glyphOfCode(code);
            if (glyph == 0)
                return nullptr;
            glyphs.push_back(glyph);
            static const char* const ligatureNames[] = {"ff", "fi", "fl", "ffi", "ffl"};
            uint32_t ligature = 0;
            for (int l = 0; name != nullptr && l < 5; ++l)
                if (std::strcmp(name, ligatureNames[l]) == 0)
                    ligature = 0xFB00 + static_cast<uint32_t>(l);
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
        const int glyph = program->font.glyph(glyphs[i]);
        if (glyph < 0) {
            if (!program->warned) {
                program->warned = true;
                warnNotConverted(program->font.programName(),
                                 !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : "(unnamed)",
                                 failureText(glyph));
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
        // One UTF-16 unit a code: a letter beyond the basic plane takes a
        // private code point as a sign without letter does.
        const uint32_t wanted = letter > 0 && letter <= 0xFFFF ? static_cast<uint32_t>(letter) : 0;
        const uint32_t written = program->font.codePointFor(glyph, wanted);
        if (written == 0)
            return nullptr;
        run.push_back(static_cast<unsigned char>(written >> 8));
        run.push_back(static_cast<unsigned char>(written & 0xFF));
    }
    convertedRunOf = text;
    convertedRun.swap(run);

    const float size = sizeOf(font);
    const short rotation = static_cast<short>(font->getCharRotation());
    const std::string key =
        "converted/" + program->fullName + "/" + std::to_string(size) + "/" + std::to_string(rotation);
    std::unique_ptr<zor::ResFont>& held = unmappedFonts[key];
    if (held == nullptr) {
        held.reset(new zor::ResFont(program->fullName.c_str(), size, zor::ResFont::WEIGHT_NORMAL, false, rotation));
        held->setType(zor::ResFont::TYPE_DATA_OBJECT);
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
    return failure;
}
