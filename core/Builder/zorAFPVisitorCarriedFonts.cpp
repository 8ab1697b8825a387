// AFP output: TrueType fonts that travel with the print file for texts the
// printer's resident fonts cannot show (letters their code page 500 lacks:
// the euro sign, typographic quotes and dashes, anything beyond Latin-1).
// The font file is carried in the resource group as an object container,
// mapped on the page by Map Data Resource under its full name, and the
// text is written in UTF-16BE.
#include "zorAFPVisitor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ObjectTriplets.h"
#include "ResFont.h"
#include "ResObjectContainer.h"
#include "ResourceGroup.h"
#include "Triplet.h"
#include "zorAFPFont.h"
#include "zorLogStream.h"

namespace {

bool isEmpty(const char* s) { return s == nullptr || *s == '\0'; }

uint32_t be32(const std::vector<unsigned char>& b, size_t at)
{
    return at + 4 <= b.size() ? (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
                                    b[at + 3]
                              : 0;
}

uint16_t be16(const std::vector<unsigned char>& b, size_t at)
{
    return at + 2 <= b.size() ? static_cast<uint16_t>((b[at] << 8) | b[at + 1]) : 0;
}

// The offset and length of a table of a TrueType font; false when the font
// has no such table or it lies outside the file.
bool findTable(const std::vector<unsigned char>& font, const char* tag, size_t* offset, size_t* length)
{
    const uint16_t tables = be16(font, 4);
    for (uint16_t i = 0; i < tables; i++) {
        const size_t record = 12 + 16u * i;
        if (record + 16 > font.size())
            return false;
        if (std::memcmp(&font[record], tag, 4) != 0)
            continue;
        *offset = be32(font, record + 8);
        *length = be32(font, record + 12);
        return *offset <= font.size() && *length <= font.size() - *offset;
    }
    return false;
}

} // namespace

bool zorAFPVisitor::isUnicodeTrueType(const std::vector<unsigned char>& font)
{
    const uint32_t version = be32(font, 0);
    if (version != 0x00010000 && version != 0x74727565) // 'true'
        return false;
    size_t offset = 0, length = 0, glyphs = 0, unused = 0;
    if (!findTable(font, "glyf", &glyphs, &unused) || !findTable(font, "cmap", &offset, &length))
        return false;
    const uint16_t subtables = be16(font, offset + 2);
    for (uint16_t i = 0; i < subtables; i++) {
        const size_t record = offset + 4 + 8u * i;
        if (record + 8 > offset + length)
            return false;
        const uint16_t platform = be16(font, record), encoding = be16(font, record + 2);
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
            return true;
    }
    return false;
}

int zorAFPVisitor::lettersWithoutGlyph(const std::vector<unsigned char>& font, const std::vector<uint32_t>& characters)
{
    size_t offset = 0, length = 0;
    if (!findTable(font, "cmap", &offset, &length))
        return static_cast<int>(characters.size());
    const size_t end = offset + length;
    // The Unicode subtable: the full repertoire (format 12) first, else the
    // basic plane (format 4).
    size_t best = 0;
    uint16_t bestFormat = 0;
    const uint16_t subtables = be16(font, offset + 2);
    for (uint16_t i = 0; i < subtables; i++) {
        const size_t record = offset + 4 + 8u * i;
        if (record + 8 > end)
            break;
        const uint16_t platform = be16(font, record), encoding = be16(font, record + 2);
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))))
            continue;
        const size_t at = offset + be32(font, record + 4);
        if (at + 4 > end)
            continue;
        const uint16_t format = be16(font, at);
        if ((format == 12 && bestFormat != 12) || (format == 4 && bestFormat == 0)) {
            best = at;
            bestFormat = format;
        }
    }
    auto glyphOf = [&](uint32_t c) -> uint32_t {
        if (bestFormat == 12) {
            const uint32_t groups = be32(font, best + 12);
            for (uint32_t g = 0; g < groups; g++) {
                const size_t group = best + 16 + 12u * g;
                if (group + 12 > end)
                    return 0;
                const uint32_t first = be32(font, group), last = be32(font, group + 4);
                if (c >= first && c <= last)
                    return be32(font, group + 8) + (c - first);
            }
            return 0;
        }
        if (bestFormat != 4 || c > 0xFFFF)
            return 0;
        const size_t segments = be16(font, best + 6) / 2;
        const size_t ends = best + 14, starts = ends + 2 * segments + 2;
        const size_t deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
        if (ranges + 2 * segments > end)
            return 0;
        for (size_t k = 0; k < segments; k++) {
            if (be16(font, ends + 2 * k) < c)
                continue;
            const uint16_t start = be16(font, starts + 2 * k);
            if (start > c)
                return 0;
            const uint16_t delta = be16(font, deltas + 2 * k), range = be16(font, ranges + 2 * k);
            if (range == 0)
                return static_cast<uint16_t>(c + delta);
            const size_t at = ranges + 2 * k + range + 2 * (c - start);
            if (at + 2 > end)
                return 0;
            const uint16_t glyph = be16(font, at);
            return glyph == 0 ? 0 : static_cast<uint16_t>(glyph + delta);
        }
        return 0;
    };
    int missing = 0;
    for (uint32_t c : characters)
        if (c > 0x20 && glyphOf(c) == 0)
            missing++;
    return missing;
}

std::string zorAFPVisitor::trueTypeName(const std::vector<unsigned char>& font, uint16_t id)
{
    size_t offset = 0, length = 0;
    if (!findTable(font, "name", &offset, &length))
        return std::string();
    const size_t end = offset + length;
    const uint16_t count = be16(font, offset + 2);
    const size_t strings = offset + be16(font, offset + 4);
    std::string mac;
    for (uint16_t i = 0; i < count; i++) {
        const size_t record = offset + 6 + 12u * i;
        if (record + 12 > end)
            break;
        const uint16_t platform = be16(font, record), encoding = be16(font, record + 2);
        if (be16(font, record + 6) != id)
            continue;
        const size_t size = be16(font, record + 8), at = strings + be16(font, record + 10);
        if (at + size > end)
            continue;
        std::string text;
        if (platform == 3 && (encoding == 1 || encoding == 10)) {
            for (size_t k = 0; k + 1 < size; k += 2) {
                const uint16_t c = be16(font, at + k);
                text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
            }
            if (!text.empty())
                return text;
        } else if (platform == 1 && mac.empty()) {
            for (size_t k = 0; k < size; k++)
                mac += font[at + k] >= 0x20 && font[at + k] < 0x7F ? static_cast<char>(font[at + k]) : '?';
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
    const char* face = !isEmpty(font->getAfpFontName())         ? font->getAfpFontName()
                       : !isEmpty(font->getFontTypeFaceName()) ? font->getFontTypeFaceName()
                                                                : "Helvetica";
    const std::string key = std::string(face) + (font->isBold() ? "/bold" : "/") + (font->isItalic() ? "/italic" : "/");
    auto known = carriedFontFiles.find(key);
    if (known != carriedFontFiles.end())
        return known->second.path.empty() ? nullptr : &known->second;
    CarriedFontFile& file = carriedFontFiles[key];

    // The font's file as every output finds it; a file that cannot carry
    // UTF-16 text (a Type 1 program, a font embedded without a Unicode
    // character map) gives way to the system's TrueType font of the name.
    auto usable = [&](const char* path) {
        std::vector<unsigned char> bytes;
        if (isEmpty(path) || !readFile(path, &bytes) || !isUnicodeTrueType(bytes))
            return false;
        file.path = path;
        file.data.swap(bytes);
        return true;
    };
    char metrics[FONT_FILE_NAME_SIZE] = {0};
    char path[FONT_FILE_NAME_SIZE] = {0};
    ZOR_FONT_TYPE type = ZOR_FONT_UNKNOWN;
    bool found = false;
    try {
        found = findExternalFontFile(font, font->getAfpFontName(), font->isBold(), font->isItalic(), nullptr, metrics,
                                     path, true, true, &type, false) == 1 &&
                usable(path);
    } catch (const char*) {
        // A font file of the document that cannot be read: the system's.
    }
    if (!found) {
        metrics[0] = path[0] = '\0';
        found = findSystemFontFile(face, font->isBold(), font->isItalic(), metrics, path, &type) == 1 && usable(path);
    }
    if (!found) {
        file.path.clear();
        return nullptr;
    }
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

zor::ResFont* zorAFPVisitor::getCarriedResFont(zorTextObject* text, zorAFPFont* font, int lettersOutside)
{
    const CarriedFontFile* file = carriedFontFileOf(font);
    if (file == nullptr || !addCarriedFontToResourceGroup(*file)) {
        noteTextWithoutFont(describeFont(font, "Helvetica"), lettersOutside);
        return nullptr;
    }
    // A letter the font has no glyph for would print as its empty box.
    const int withoutGlyph = lettersWithoutGlyph(file->data, codePointsOf(text));
    if (withoutGlyph > 0) {
        noteTextWithoutFont(describeFont(font, "Helvetica"), withoutGlyph);
        return nullptr;
    }
    const float size = sizeOf(font);
    const short rotation = static_cast<short>(font->getCharRotation());
    const std::string key = "carried/" + file->fullName + "/" + std::to_string(size) + "/" + std::to_string(rotation);
    std::unique_ptr<zor::ResFont>& held = unmappedFonts[key];
    if (held == nullptr) {
        held.reset(new zor::ResFont(file->fullName.c_str(), size, zor::ResFont::WEIGHT_NORMAL, false, rotation));
        held->setType(zor::ResFont::TYPE_DATA_OBJECT);
    }
    return held.get();
}
