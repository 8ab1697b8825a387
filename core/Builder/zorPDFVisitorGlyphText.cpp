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
#include <string>
#include <vector>

#include "EncodingTableResource.h"
#include "FontResource.h"
#include "GlyphCollection.h"
#include "zorAFPFont.h"
#include "zorCoordinateSystem.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorPDFGlyphProgram.h"
#include "zorPDFVisitor.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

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

class zorPDFGlyphPrograms {
public:
    std::map<std::string, std::unique_ptr<GlyphFont>> byFile;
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
    // The library's current font is none the visitor chose: the next text
    // sets its own.
    currentAFPFont = nullptr;
    currentFontHeight = -2;
    fontLocalMapId = etFontLocalMapId = 256;
    currentCodePageName.clear();
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, start, end);
    return true;
}
