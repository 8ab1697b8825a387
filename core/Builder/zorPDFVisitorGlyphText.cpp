// zorPDFVisitor: text of PDF input in the TrueType program the input
// embeds, shown by glyph ids. Such a program is often a subset without a
// character map, its glyphs reached only through the input's CIDs, so the
// text cannot be shown through an encoding. Each block of 256 glyph ids
// becomes one simple symbolic TrueType font whose codes are the low bytes of
// the ids (zorPDFGlyphProgram gives its program a character map for that);
// its widths come from the program's horizontal metrics, and the Unicode
// values the input gave each glyph make its ToUnicode map, so the text can
// be extracted. Only the Unicode values grow as more glyphs are used.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorCodePage.h"
#include "zorCoordinateSystem.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorPDFGlyphProgram.h"
#include "zorFontRecords.h"
#include "zorFontRepresentation.h"
#include "zorGlobalRes.h"
#include "zorMappedRes.h"
#include "zorPDFVisitor.h"
#include "zorSystemFonts.h"
#include "zorTTFRepresentation.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

// W036: a letter no font of the system has.
const int LETTER_WITHOUT_GLYPH = 36;

// Above this a file is no font program the output would carry.
const size_t MAX_PROGRAM_SIZE = 64u << 20;

// A program of the input and what the fonts made of its blocks know.
struct GlyphFont {
    zorPDFGlyphProgram program;
    // The name the fonts are set under (the file's own name) and the
    // font's name in the output.
    std::string name;
    std::string baseName;
    // What the font of one block of 256 glyph ids keeps.
    struct Block {
        // The Unicode value of each code (-1 unknown) and how many are known.
        std::vector<int32_t> unicodes = std::vector<int32_t>(256, -1);
        int knownUnicodes = 0;
        // The widths of the codes and the program with the block's
        // character map, made once.
        uint16_t widths[256] = {};
        std::vector<unsigned char> program;
    };
    std::map<int, Block> blocks;
};

} // namespace

namespace {

// A TrueType program that shows text by Unicode, and the glyphs its font
// has shown so far with their Unicode values (-1 for none).
struct UnicodeFont {
    zorPDFGlyphProgram program;
    std::string name;
    std::string baseName;
    _zpdf_font_desc descriptor = {};
    std::string file;
    bool bold = false, italic = false;
    std::map<uint16_t, int32_t> glyphs;
};

} // namespace

class zorPDFGlyphPrograms {
public:
    std::map<std::string, std::unique_ptr<GlyphFont>> byFile;
    // Programs that show text by Unicode, by file; null for a file that
    // holds no usable TrueType program.
    std::map<std::string, std::unique_ptr<UnicodeFont>> unicodeByFile;
    // The file of the system's font that shows a letter a font's program
    // lacks, by program and letter ("" for none), and the letters no font
    // has that were reported.
    std::map<std::pair<std::string, int>, std::string> fallbackFiles;
    std::set<std::pair<std::string, int>> reported;
};

namespace {

// The file of the program the input embeds for the font, or null.
const char* embeddedProgramOf(zorAFPFont* font)
{
    if (font == nullptr || !font->isPDFFont() || !font->isFontEmbeded() || font->getFontResource() == nullptr)
        return nullptr;
    auto* files = dynamic_cast<de::tovi::ips::FileGlyphCollection*>(font->getFontResource()->getGlyphCollection());
    return files != nullptr && !zorUtils::isEmpty(files->getFilename()) ? files->getFilename() : nullptr;
}

bool isCIDKeyed(zorAFPFont* font)
{
    const int type = font->getFontType();
    return type >= de::tovi::ips::FONT_TYPE_CID && type <= de::tovi::ips::FONT_TYPE_CID_OT_TYPE0C;
}

// The glyph ids of the text: its CIDs (two-byte codes) or its single-byte
// codes, through the font's encoding table where it has one (a CID font
// without one maps each CID to the glyph of that number).
std::vector<int> glyphIdsOf(zorTextObject* text, zorAFPFont* font)
{
    std::vector<int> codes;
    if (isCIDKeyed(font)) {
        for (int i = 0; i < text->getCIDCount(); ++i)
            codes.push_back(static_cast<int>(text->getCIDs()[i]));
    } else {
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text->getOrgText());
        for (int i = 0; bytes != nullptr && i < text->getOrgTextStored(); ++i)
            codes.push_back(bytes[i]);
    }
    de::tovi::ips::EncodingTableResource* table = font->getEncodingTableResource(font->getEncoding());
    de::tovi::ips::_EncTable** entries = table != nullptr ? table->getEncondingTable() : nullptr;
    if (entries == nullptr) {
        // A simple font's codes are no glyph ids without its table.
        if (!isCIDKeyed(font))
            codes.clear();
        return codes;
    }
    std::vector<int> ids;
    for (int code : codes)
        if (code >= 0 && code < table->getEncondingTableLength() && entries[code] != nullptr)
            ids.push_back(entries[code]->glyphId);
    return ids;
}

} // namespace

void zorPDFVisitor::forgetCurrentFont()
{
    // The library's current font is none the font setters chose: the next
    // text sets its own.
    currentAFPFont = nullptr;
    currentFontHeight = -2;
    fontLocalMapId = etFontLocalMapId = 256;
    currentCodePageName.clear();
}

bool zorPDFVisitor::writeTextUsingGlyphIds(zorTextObject* text, zorAFPFont* font)
{
    const char* file = embeddedProgramOf(font);
    if (text == nullptr || file == nullptr || pdfDoc == nullptr)
        return false;
    if (!glyphPrograms)
        glyphPrograms = std::make_shared<zorPDFGlyphPrograms>();
    std::unique_ptr<GlyphFont>& slot = glyphPrograms->byFile[file];
    if (!slot) {
        auto loaded = std::make_unique<GlyphFont>();
        unsigned char* bytes = nullptr;
        unsigned long length = 0;
        if (zorUtils::getFileSize(file) <= static_cast<int64_t>(MAX_PROGRAM_SIZE) &&
            zorUtils::readFile(file, &bytes, &length) == 1)
            loaded->program.load(bytes, length);
        delete[] bytes;
        const char* base = std::strrchr(file, '/');
        loaded->name = base != nullptr ? base + 1 : file;
        loaded->baseName = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : loaded->name;
        slot = std::move(loaded);
    }
    GlyphFont* held = slot.get();
    // Not a TrueType program the output can carry: the font's substitute.
    if (!held->program.isLoaded())
        return false;
    const std::vector<int> ids = glyphIdsOf(text, font);
    if (ids.empty())
        return false;

    assertTextForOutline(text, font);
    // The Unicode values the input gave the characters, one a glyph when
    // they pair up.
    const int* unicode = text->getUnicodeText();
    const bool paired = unicode != nullptr && text->getUnicodeTextLen() == static_cast<int>(ids.size());
    const float size = fontSizeOf(font->getHeight());
    const float resolution =
        coordinateSystem->getResolution() != 0 ? static_cast<float>(coordinateSystem->getResolution()) : 240.0f;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    const bool shown = isPresentable(text) > 0;
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }

    for (size_t from = 0; from < ids.size();) {
        const int block = ids[from] >> 8;
        size_t to = from;
        std::string bytes;
        GlyphFont::Block& state = held->blocks[block];
        // The library takes the program the first time the font is set in
        // a document and only refers to it afterwards.
        if (state.program.empty()) {
            state.program = held->program.programOf(block);
            for (int c = 0; c < 256; ++c)
                state.widths[c] = held->program.getAdvance(block * 256 + c);
        }
        for (; to < ids.size() && ids[to] >> 8 == block; ++to) {
            const int code = ids[to] & 0xFF;
            bytes.push_back(static_cast<char>(code));
            if (paired && unicode[to] > 0 && state.unicodes[static_cast<size_t>(code)] < 0) {
                state.unicodes[static_cast<size_t>(code)] = unicode[to];
                ++state.knownUnicodes;
            }
        }
        from = to;

        _zpdf_font_desc desc;
        fillFontDesc(nullptr, &desc);
        desc.ascent = held->program.getAscent();
        desc.descent = held->program.getDescent();
        desc.capHeight = desc.ascent;
        std::copy(held->program.getBBox(), held->program.getBBox() + 4, desc.bbox);
        desc.stemV = 80;
        desc.flags = 4 + (font->isItalic() ? 64 : 0);
        std::string baseName = held->baseName;
        desc.fontName = &baseName[0];
        const std::string name = held->name + "_G" + std::to_string(block);

        zpdf_beginText(pdfDoc, 0);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_beginText()");
        int rc = zpdf_setFontUsingStream(pdfDoc, 1, name.c_str(), baseName.c_str(), nullptr, 0, size, 255,
                                         state.widths, &desc, name.c_str(), state.program.data(),
                                         static_cast<int64_t>(state.program.size()), nullptr, nullptr, 0,
                                         state.unicodes.data(), state.knownUnicodes);
        checkLibraryCall("writeTextUsingGlyphIds()->zpdf_setFontUsingStream()", rc);
        const bool spaced = zorTextObject::isIncrementSet(text->getInterCharacterIncrement());
        if (spaced)
            zpdf_setCharacterSpacing(pdfDoc, text->getInterCharacterIncrement() * 72 / upi);
        const float width = zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size())) / 72 * resolution;
        if (shown) {
            zpdf_textAligned(pdfDoc, 0, bytes.data(), static_cast<int64_t>(bytes.size()),
                             coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos(), text->getRotation());
            checkLibraryCall("writeTextUsingGlyphIds()->zpdf_textAligned()");
        }
        coordinateSystem->incrementIValue(width);
        endText(spaced ? 2ul : 0ul);
    }
    forgetCurrentFont();
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
    return true;
}

namespace {

// True when a character has no Windows ANSI code (WinAnsiEncoding).
bool outsideWinAnsi(int u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return false;
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (zorUtils::windows1252ToUnicode(static_cast<unsigned char>(byte)) == u)
            return false;
    return true;
}

// The letters a ligature character (U+FB00 to U+FB06) stands for; null for
// other characters.
const char* ligatureLetters(int u)
{
    static const char* const letters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    return u >= 0xFB00 && u <= 0xFB06 ? letters[u - 0xFB00] : nullptr;
}

// The characters a text shows: its own, but where it has a reading text (a
// ligature of PDF input spelled out) and no character beyond Windows ANSI
// but ligatures, the reading text's; ligatures among other characters are
// spelled out in their letters.
std::vector<int> shownCharacters(zorTextObject* text, const std::vector<int>& own)
{
    const char* reading = text->getReadingText();
    bool others = false;
    for (int u : own)
        others = others || (outsideWinAnsi(u) && ligatureLetters(u) == nullptr);
    std::vector<int> shown;
    shown.reserve(own.size());
    if (reading != nullptr && !others) {
        for (const char* p = reading; *p != '\0'; ++p) {
            const int u = zorUtils::windows1252ToUnicode(static_cast<unsigned char>(*p));
            shown.push_back(u < 0 ? static_cast<unsigned char>(*p) : u);
        }
        return shown;
    }
    for (int u : own) {
        if (const char* letters = ligatureLetters(u))
            for (const char* p = letters; *p != '\0'; ++p)
                shown.push_back(*p);
        else
            shown.push_back(u);
    }
    return shown;
}

} // namespace

std::string zorPDFVisitor::trueTypeProgramOf(zorTextObject* text, zorAFPFont* font)
{
    if (font != nullptr && font->isDataObject()) {
        const char* file = font->getDataFontFile();
        return file != nullptr ? file : "";
    }
    tagCODEPAGE_USEDCHAR* used = font != nullptr ? getCodePageUsedCharObj(text, font, false) : nullptr;
    if (used != nullptr && used->fontRep != nullptr && used->fontRep->getType() == ZOR_REP_TRUETYPE &&
        !zorUtils::isEmpty(used->fontRep->getName()))
        return used->fontRep->getName();
    // A standard or attribute face (or a Type 1 file): the system's
    // TrueType font of the face's name and style.
    const char* name = used != nullptr && used->usedFontName[0] != '\0' ? used->usedFontName
                       : font != nullptr && !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName()
                                                                                        : "Helvetica";
    char file[FONT_FILE_NAME_SIZE] = {};
    const bool bold = font != nullptr && font->isBold();
    const bool italic = font != nullptr && font->isItalic();
    return zorSystemFonts::find(name, bold, italic, file, sizeof file) ? file : "";
}

bool zorPDFVisitor::writeTextUsingUnicodeFont(zorTextObject* text, zorAFPFont* font, int mode, const char* face,
                                              float points, int skip)
{
    if (text == nullptr || pdfDoc == nullptr)
        return false;
    // A font of the Symbol encoding, or one whose code page renames its
    // codes, shows its own characters.
    const char* encoding = text->getMappedFont() != nullptr ? text->getMappedFont()->getEncoding()
                           : font != nullptr                ? font->getEncoding()
                                                            : nullptr;
    if (!zorUtils::isEmpty(encoding) && strcasecmp(encoding, "SYMBOL") == 0)
        return false;
    zorCodePage* page = text->getTextCodePage();
    if (page != nullptr && page->isDifferencesExist() && !zorUtils::isEmpty(page->getDifferences()))
        return false;
    // The Symbol and Dingbats faces show their own codes alone: a text in
    // Windows ANSI set in one of them (PDF input's text of such a font, as
    // the reader maps it) is shown by Unicode, whatever its characters.
    const char* fontFace = font != nullptr ? font->getAfpFontName() : nullptr;
    const bool ownCodes =
        fontFace != nullptr && (strcasecmp(fontFace, "Symbol") == 0 || strcasecmp(fontFace, "ZapfDingbats") == 0);
    // Most texts show Windows ANSI alone: without a reading text those
    // need no list of shown characters to know it.
    std::vector<int> own = text->getCodePoints();
    own.erase(own.begin(), own.begin() + std::min(own.size(), static_cast<size_t>(skip > 0 ? skip : 0)));
    if (!ownCodes && text->getReadingText() == nullptr && std::none_of(own.begin(), own.end(), outsideWinAnsi))
        return false;
    // PDF input places its words: each is shown where the input has it.
    const std::vector<std::vector<int>> words = placedWordCharacters(text, own, true);
    std::vector<int> characters;
    for (const std::vector<int>& word : words)
        characters.insert(characters.end(), word.begin(), word.end());
    if (words.empty())
        characters = shownCharacters(text, own);
    if (!ownCodes && std::none_of(characters.begin(), characters.end(), outsideWinAnsi))
        return false;
    std::string file;
    if (face != nullptr) {
        char found[FONT_FILE_NAME_SIZE] = {};
        if (zorSystemFonts::find(face, false, false, found, sizeof found))
            file = found;
    } else {
        file = trueTypeProgramOf(text, font);
    }
    if (file.empty())
        return false;
    if (!glyphPrograms)
        glyphPrograms = std::make_shared<zorPDFGlyphPrograms>();
    // The program of a file, loaded once; null for a file that holds no
    // usable TrueType program.
    auto programOf = [this](const std::string& path) -> UnicodeFont* {
        auto known = glyphPrograms->unicodeByFile.find(path);
        if (known != glyphPrograms->unicodeByFile.end())
            return known->second.get();
        std::unique_ptr<UnicodeFont> loaded(new UnicodeFont);
        unsigned char* bytes = nullptr;
        unsigned long length = 0;
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        zorFontRepresentation* rep = pool->getFontRep(path.c_str());
        if (rep == nullptr) {
            std::string copy = path;
            rep = parseFontFile(&copy[0], ZOR_FONT_TRUETYPE, true);
            if (rep != nullptr)
                rep->setUniqueId(path.c_str());
        }
        if (rep != nullptr && rep->getType() == ZOR_REP_TRUETYPE &&
            zorUtils::getFileSize(path.c_str()) <= static_cast<int64_t>(MAX_PROGRAM_SIZE) &&
            zorUtils::readFile(path.c_str(), &bytes, &length) == 1 && loaded->program.load(bytes, length)) {
            auto* ttf = static_cast<zorTTFRepresentation*>(rep);
            loaded->baseName = !zorUtils::isEmpty(ttf->getPSFontName()) ? ttf->getPSFontName() : "NULL";
            loaded->name = loaded->baseName + "-Identity-H/" + path;
            loaded->file = path;
            loaded->bold = rep->isBold();
            loaded->italic = rep->isItalic();
            fillFontDesc(rep, &loaded->descriptor);
            // Symbolic: the glyphs are reached by id, not by a standard
            // character set.
            loaded->descriptor.flags = 4 + (rep->isFixedPitch() ? 1 : 0) + (rep->isItalic() ? 64 : 0);
        } else {
            loaded.reset();
        }
        delete[] bytes;
        return glyphPrograms->unicodeByFile.emplace(path, std::move(loaded)).first->second.get();
    };
    UnicodeFont* held = programOf(file);
    if (held == nullptr)
        return false;

    // Each character's program and glyph: a letter the font lacks comes
    // from the system's font closest to it that has the letter; one no
    // font has is the font's empty box, noted (refused in PDF/A) before
    // anything of the text is written.
    std::vector<uint16_t> glyphs;
    std::vector<UnicodeFont*> programs;
    for (int u : characters) {
        UnicodeFont* shownIn = held;
        uint16_t g = held->program.glyphOf(static_cast<uint32_t>(u));
        if (g == 0 && u > 0x20) {
            std::string& fallback = glyphPrograms->fallbackFiles[{file, u}];
            if (fallback.empty()) {
                char found[FONT_FILE_NAME_SIZE] = {};
                const std::string family = font != nullptr && !zorUtils::isEmpty(font->getAfpFontName())
                                               ? font->getAfpFontName()
                                               : held->baseName;
                fallback = zorSystemFonts::findForCharacter(family.c_str(), held->bold, held->italic,
                                                            static_cast<unsigned int>(u), found, sizeof found) &&
                                   file != found
                               ? found
                               : "-";
            }
            UnicodeFont* other = fallback != "-" ? programOf(fallback) : nullptr;
            const uint16_t og = other != nullptr ? other->program.glyphOf(static_cast<uint32_t>(u)) : 0;
            if (og != 0) {
                shownIn = other;
                g = og;
            } else {
                letterWithoutGlyph(held->baseName, u);
                if (zorLogStream* l = zorGlobalDSPool::logWith(ZOR_LOG_FONT))
                    l->log("\n==>Font=%s Warning! No glyph for character U+%04X", held->baseName.c_str(), u);
            }
        }
        glyphs.push_back(g);
        programs.push_back(shownIn);
        // The empty box reads as the replacement character: several
        // letters may share it.
        auto at = shownIn->glyphs.emplace(g, g != 0 ? u : u > 0x20 ? 0xFFFD : -1).first;
        if (at->second == 0xFFFD && g != 0)
            at->second = u;
    }
    // The blank that parts placed words.
    std::string parting;
    if (!words.empty()) {
        const uint16_t g = held->program.glyphOf(0x20);
        if (g != 0) {
            auto at = held->glyphs.emplace(g, 0x20).first;
            if (at->second < 0)
                at->second = 0x20;
            parting = {static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)};
        }
    }
    const float resolution =
        coordinateSystem->getResolution() != 0 ? static_cast<float>(coordinateSystem->getResolution()) : 240.0f;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    // Placed words carry the input's spacing in their places.
    unsigned long flags = 0;
    if (face != nullptr) {
        beginText(0);
        setRecordFont(points);
    } else if (words.empty()) {
        flags = beginText(text, font, mode);
    } else {
        beginText(0);
        setFont(text, font, mode);
    }
    // Sets the composite font of a program with every glyph it has shown.
    const float size = points > 0 ? points : fontSizeOf(font != nullptr ? font->getHeight() : -1);
    UnicodeFont* current = nullptr;
    auto setProgram = [&](UnicodeFont* program) {
        if (program == current)
            return;
        current = program;
        std::vector<uint16_t> ids, widths;
        std::vector<int32_t> unicodes;
        for (const auto& g : program->glyphs) {
            ids.push_back(g.first);
            widths.push_back(program->program.getAdvance(g.first));
            unicodes.push_back(g.second);
        }
        std::string baseName = program->baseName;
        _zpdf_font_desc desc = program->descriptor;
        desc.fontName = &baseName[0];
        int rc = zpdf_setGlyphFontUsingFile(pdfDoc, program->name.c_str(), baseName.c_str(), size, &desc,
                                            program->file.c_str(), static_cast<int>(ids.size()), ids.data(),
                                            widths.data(), unicodes.data());
        checkLibraryCall("writeTextUsingUnicodeFont()->zpdf_setGlyphFontUsingFile()", rc);
    };
    // Placed words start in the font's own program; other texts set the
    // program of each run.
    if (!words.empty())
        setProgram(held);

    // Word spacing applies to no two-byte code: with a variable space
    // increment the blanks are steps of the pen between the words.
    const bool spaced = zorTextObject::isIncrementSet(text->getVariableSpaceIncrement());
    const float scaling = pdfDoc->horizontalScaling / 100.0f;
    const float blank = (text->getVariableSpaceIncrement() * 72 / upi + pdfDoc->characterSpacing) * scaling;
    const bool shown = isPresentable(text) > 0;
    // Each placed word in runs of one program: the font's own (0) and the
    // fallbacks that show the letters it lacks, numbered as first met.
    std::vector<UnicodeFont*> shownIn{held};
    PlacedRuns placed;
    for (size_t k = 0, at = 0; k < words.size(); at += words[k].size(), ++k) {
        placed.emplace_back();
        for (size_t i = at; i < at + words[k].size(); ++i) {
            const int number =
                static_cast<int>(std::find(shownIn.begin(), shownIn.end(), programs[i]) - shownIn.begin());
            if (number == static_cast<int>(shownIn.size()))
                shownIn.push_back(programs[i]);
            if (placed.back().empty() || placed.back().back().first != number)
                placed.back().emplace_back(number, std::string());
            placed.back().back().second.push_back(static_cast<char>(glyphs[i] >> 8));
            placed.back().back().second.push_back(static_cast<char>(glyphs[i] & 0xFF));
        }
    }
    if (!placed.empty())
        writePlacedWords(text, placed, parting, "writeTextUsingUnicodeFont()->zpdf_textAligned()",
                         [&](int number) { setProgram(shownIn[static_cast<size_t>(number)]); });
    // A stand-in font's wider letters, and those of the fonts that show the
    // letters it lacks, are squeezed into the room the page gives the run,
    // as a text of Windows ANSI alone is: they would run over the blank or
    // the word that follows.
    const float unfitted = pdfDoc->horizontalScaling;
    if (placed.empty() && !glyphs.empty() && text->getRoom() > 0) {
        float total = 0;
        for (size_t from = 0; from < glyphs.size();) {
            if (spaced && characters[from] == ' ') {
                total += blank;
                ++from;
                continue;
            }
            size_t to = from;
            std::string bytes;
            for (; to < glyphs.size() && !(spaced && characters[to] == ' ') && programs[to] == programs[from]; ++to) {
                bytes.push_back(static_cast<char>(glyphs[to] >> 8));
                bytes.push_back(static_cast<char>(glyphs[to] & 0xFF));
            }
            setProgram(programs[from]);
            total += zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size()));
            from = to;
        }
        setProgram(held);
        // Only the run's length and whether it ends in a blank count.
        std::string shape(characters.size(), 'x');
        if (characters.back() == ' ')
            shape.back() = ' ';
        const float fitted =
            fittedScaling(text, font, shape.data(), static_cast<int>(shape.size()), total / 72 * resolution);
        if (fitted < 100)
            zpdf_setHorizontalScaling(pdfDoc, unfitted * fitted / 100);
    }
    for (size_t from = placed.empty() ? 0 : glyphs.size(); from < glyphs.size();) {
        if (spaced && characters[from] == ' ') {
            coordinateSystem->incrementIValue(blank / 72 * resolution);
            ++from;
            continue;
        }
        size_t to = from;
        std::string bytes;
        for (; to < glyphs.size() && !(spaced && characters[to] == ' ') && programs[to] == programs[from]; ++to) {
            bytes.push_back(static_cast<char>(glyphs[to] >> 8));
            bytes.push_back(static_cast<char>(glyphs[to] & 0xFF));
        }
        setProgram(programs[from]);
        float width = zpdf_stringWidth(pdfDoc, bytes.data(), static_cast<int64_t>(bytes.size()));
        // The character spacing after a word's last glyph, before a blank.
        if (to < glyphs.size())
            width += pdfDoc->characterSpacing * scaling;
        if (shown) {
            zpdf_textAligned(pdfDoc, 0, bytes.data(), static_cast<int64_t>(bytes.size()),
                             coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos(), text->getRotation());
            checkLibraryCall("writeTextUsingUnicodeFont()->zpdf_textAligned()");
        }
        coordinateSystem->incrementIValue(width / 72 * resolution);
        from = to;
    }
    if (pdfDoc->horizontalScaling != unfitted)
        zpdf_setHorizontalScaling(pdfDoc, unfitted);
    endText(flags);
    forgetCurrentFont();
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
    return true;
}

void zorPDFVisitor::letterWithoutGlyph(const std::string& font, int character)
{
    if (!glyphPrograms->reported.insert({font, character}).second)
        return;
    delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, LETTER_WITHOUT_GLYPH,
                            zorException::SEVERITY_WARNING, true, character, font.c_str());
}
