// The font objects of the file: font dictionaries with their widths and
// encodings, ToUnicode maps, descriptors, composite descendants, embedded
// programs, Type 3 glyph procedures, and the named encoding dictionaries.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

#include "zpdfFontData.h"
#include "zpdfPrivate.h"

namespace {

// Writes a document's fonts as PDF objects in two passes over the same font array. zpdfNumberFonts
// gives out object numbers and moves descriptors, descendants and programs from state 0 to 1;
// zpdfWriteFonts writes them and moves them to 2, so parts shared by several fonts go out once.
// Before any font is written, the embedded programs are cut to the glyphs shown, because the
// cutting sets the subset tags and glyph lists that the dictionaries and descriptors print. The
// numbers written must agree with those reserved, above all font + 1 for the ToUnicode map.
// zpdf_unicodeString must have registered a string before the maps that read it are written.
bool isType3(const _zpdf_font* f)
{
    return f->fontTypeName != nullptr && std::strcmp(f->fontTypeName, "Type3") == 0;
}

// Compresses a stream body when the document compresses; the filter text to
// write, empty when the bytes go as they are.
const char* maybeCompress(_zpdf_doc* doc, const unsigned char* data, size_t length,
                          unsigned char** packed, uLongf* packedLength)
{
    *packed = nullptr;
    // Every way out but the last leaves packed null, and callers test that pointer to choose
    // between the packed and the plain bytes. When it is set, the caller owns the buffer and frees
    // it.
    if (!doc->compress || data == nullptr || length == 0)
        return "";
    *packedLength = compressBound(static_cast<uLong>(length));
    *packed = static_cast<unsigned char*>(std::malloc(*packedLength));
    // The buffer has compressBound's size, zlib's worst case for that length, so data that grows
    // under compression still fits.
    _zpdf_malloc_check(*packed);
    if (*packed == nullptr)
        return "";
    int code = zpdfCompress(doc, *packed, packedLength, data, static_cast<uLong>(length));
    if (code != Z_OK) {
        zpdf_Error(doc, -1, "ZLIB compress", "code=%d", code);
        std::free(*packed);
        *packed = nullptr;
        return "";
    }
    return "/Filter /FlateDecode ";
}

// One stream object "<</Length n  filter>>\n" + stream, compressed when the
// document compresses.
void writeSmallStream(_zpdf_doc* doc, int number, const unsigned char* data, size_t length,
                      const char* lengthFormat)
{
    unsigned char* packed = nullptr;
    uLongf packedLength = 0;
    // Compression comes before the object is begun because the dictionary states the stream's
    // length ahead of its bytes, so the final size must be known first.
    const char* filter = maybeCompress(doc, data, length, &packed, &packedLength);
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    const size_t size = packed != nullptr ? packedLength : length;
    // The format must take a long and then a string, in that order. The filter text ends in a
    // space of its own or is empty, so it can stand right before the next key or the closing
    // brackets.
    zpdfPrintf(doc, lengthFormat, static_cast<long>(size), filter);
    if (size > 0)
        _zpdf_WriteStream(doc, packed != nullptr ? packed : const_cast<unsigned char*>(data), size, number, 0);
    else
        _zpdf_pdfWrite(doc, "\nstream\n\nendstream\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    std::free(packed);
}

// Whether a font's name says its program is a subset already ("ABCDEF+").
bool namesASubset(const char* name)
{
    // Eight characters are the least: six capitals, the plus sign and one character of name.
    // "ABCDEF+X" passes and "ABCDEF+" does not, so skipping seven characters, as writtenName does,
    // still leaves a name.
    if (name == nullptr || std::strlen(name) < 8 || name[6] != '+')
        return false;
    for (int k = 0; k < 6; ++k)
        if (name[k] < 'A' || name[k] > 'Z')
            return false;
    return true;
}

// The name of a font as written: "ABCDEF+" before it where its program is
// written as a subset, in place of the tag of the input's subset it names.
std::string writtenName(const _zpdf_font* f, const char* name)
{
    // The tag is empty until tagSubset fills it, so the subsets have to be made before any name is
    // written. With the tag "QWERTY", the name "ABCDEF+Serif" becomes "QWERTY+Serif" and "Serif"
    // becomes "QWERTY+Serif" as well. The name must not be null, since a std::string is made from
    // it.
    const _zpdf_ext_font* e = f->descriptor != nullptr ? f->descriptor->extFont : nullptr;
    if (e == nullptr || e->subsetTag[0] == '\0')
        return name;
    return std::string(e->subsetTag) + "+" + (namesASubset(name) ? name + 7 : name);
}

// Text of a taken-over Type 3 font with each "@i@" written as a reference
// to its object i (numbered after the glyph procedures). Its strings, which
// the text holds in hexadecimal (as "<...>", apart from the "<<" of a
// dictionary), are encrypted with the key of the object they stand in when
// the document encrypts.
void writeWithReferences(_zpdf_doc* doc, const _zpdf_ext_font* e, const char* text, int objectNumber)
{
    // The glyph procedures take the first charCount numbers from objectNumber on, and the objects
    // of the resources follow. With objectNumber 20 and 5 glyphs the base is 25, so "@2@" is
    // written as "27 0 R".
    const int base = e->objectNumber + e->charCount;
    const bool encrypting = zpdfEncrypting(doc);
    std::string out;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        if (*c == '@') {
            const char* end = c + 1;
            long index = 0;
            // The bound on the index keeps a long row of digits from overflowing. When it stops
            // the loop early, the next character is still a digit and the reference test below
            // fails.
            while (*end >= '0' && *end <= '9' && index < 1000000)
                index = index * 10 + (*end++ - '0');
            // A reference needs at least one digit, a closing sign and an index the font has.
            // Otherwise the "@" is copied as an ordinary character, and the text after it is
            // scanned as usual.
            if (*end == '@' && end > c + 1 && index < e->own->objectCount) {
                out += std::to_string(base + index) + " 0 R";
                c = end;
                continue;
            }
        } else if (*c == '<' && c[1] == '<') {
            // Both brackets are consumed together. Otherwise the second one would be seen on the
            // next round as the start of a hexadecimal string, and the dictionary's contents would
            // be encrypted.
            out += "<<";
            ++c;
            continue;
        } else if (*c == '<' && encrypting) {
            // A string without its closing bracket is not touched: the "<" falls through to the
            // plain copy at the end of the loop.
            const char* end = std::strchr(c, '>');
            if (end != nullptr) {
                std::string bytes;
                // A last digit alone stands for its pair with 0.
                for (const char* h = c + 1; h < end; h += 2) {
                    const char pair[3] = {h[0], h + 1 < end ? h[1] : '0', '\0'};
                    bytes.push_back(static_cast<char>(std::strtoul(pair, nullptr, 16)));
                }
                unsigned char* sealed = zpdfEncryptedCopy(doc, bytes.data(), bytes.size(), objectNumber, 0);
                out += "<";
                char hex[3];
                for (size_t i = 0; i < bytes.size(); ++i) {
                    const unsigned char b = sealed != nullptr ? sealed[i] : static_cast<unsigned char>(bytes[i]);
                    std::snprintf(hex, sizeof hex, "%02X", b);
                    out += hex;
                }
                out += ">";
                std::free(sealed);
                // Leaves c on the closing bracket, which has been written already; the loop's own
                // step then moves past it.
                c = end;
                continue;
            }
        }
        out.push_back(*c);
    }
    _zpdf_pdfBinaryWrite(doc, out.data(), out.size());
}

// The entries of a Type 3 font that brings its own matrix, widths and
// resources.
void writeOwnType3(_zpdf_doc* doc, const _zpdf_font* f)
{
    const _zpdf_ext_font* e = f->descriptor->extFont;
    const _zpdf_type3_own* own = e->own;
    const int* b = f->descriptor->bbox;
    // The box and the widths may come as ready text, which is written unchanged. Without it, the
    // integers of the descriptor and the font's width array, indexed from firstChar, serve
    // instead.
    if (own->bbox != nullptr)
        zpdfPrintf(doc, "/FontBBox [%s]\n", own->bbox);
    else
        zpdfPrintf(doc, "/FontBBox [%d %d %d %d]\n", b[0], b[1], b[2], b[3]);
    zpdfPrintf(doc, "/FontMatrix [%s]\n", own->matrix != nullptr ? own->matrix : "0.001 0 0 0.001 0 0");
    zpdfPrintf(doc, "/FirstChar %d\n/LastChar %d\n/Widths [", f->firstChar, f->lastChar);
    if (own->widths != nullptr) {
        _zpdf_pdfWrite(doc, own->widths);
    } else {
        for (int c = f->firstChar; c <= f->lastChar; ++c)
            zpdfPrintf(doc, c == f->firstChar ? "%d" : " %d", f->widths[c - f->firstChar]);
    }
    _zpdf_pdfWrite(doc, "]\n/Resources ");
    // The resources may hold "@i@" references and strings. They stand inside the font's own
    // dictionary, so their strings are encrypted under the font's object number rather than under
    // that of the glyph procedures.
    if (own->resources != nullptr)
        writeWithReferences(doc, e, own->resources, f->objectNumber);
    else
        _zpdf_pdfWrite(doc, "<<>>");
    _zpdf_pdfWrite(doc, "\n/Encoding <<");
    if (f->encodingDict != nullptr && f->encodingDict->differencesLength > 0) {
        _zpdf_pdfWrite(doc, "/Differences [");
        _zpdf_pdfBinaryWrite(doc, f->encodingDict->differences, static_cast<size_t>(f->encodingDict->differencesLength));
        _zpdf_pdfWrite(doc, "]");
    }
    _zpdf_pdfWrite(doc, ">>\n/CharProcs <<");
    // Glyph i is referred to as objectNumber + i, the number writeGlyphProcedures writes it under.
    // Both have to walk the glyphs in the same order.
    for (int i = 0; i < e->charCount; ++i)
        zpdfPrintf(doc, i == 0 ? "/%s %d 0 R" : " /%s %d 0 R", e->chars[i].name != nullptr ? e->chars[i].name : "",
                   e->objectNumber + i);
    _zpdf_pdfWrite(doc, ">>\n");
    if (f->unicodes != nullptr)
        zpdfPrintf(doc, "/ToUnicode %d 0 R\n", f->objectNumber + 1);
}

// The objects a taken-over Type 3 font's resources reach.
void writeOwnType3Objects(_zpdf_doc* doc, const _zpdf_ext_font* e)
{
    // The same base as in writeWithReferences. The two must stay equal, or the references would
    // lead to other objects than those written here.
    const int base = e->objectNumber + e->charCount;
    for (int i = 0; i < e->own->objectCount; ++i) {
        const _zpdf_type3_object& o = e->own->objects[i];
        _zpdf_FillAndWriteIndirectObjectBegin(doc, base + i);
        // An object without data is a plain value, written from its text alone. One with data is a
        // stream, whose text is its dictionary.
        if (o.data == nullptr) {
            writeWithReferences(doc, e, o.text, base + i);
            _zpdf_pdfWrite(doc, "\n");
        } else {
            // The dictionary without its closing brackets, then the length.
            std::string dict = o.text != nullptr ? o.text : "<<>>";
            // The last ">>" closes the outer dictionary, and nested dictionaries before it are
            // kept. For 12 bytes of data, "<</Type /XObject>>" becomes "<</Type /XObject /Length
            // 12>>". The bytes go to the stream writer as they are stored, without compression
            // here, so the stated length is theirs.
            const size_t close = dict.rfind(">>");
            writeWithReferences(doc, e, dict.substr(0, close == std::string::npos ? 0 : close).c_str(), base + i);
            zpdfPrintf(doc, " /Length %ld>>", static_cast<long>(o.length));
            if (o.length > 0)
                _zpdf_WriteStream(doc, o.data, static_cast<size_t>(o.length), base + i, 0);
            else
                _zpdf_pdfWrite(doc, "\nstream\n\nendstream\n");
        }
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
    }
}

// Writes one font dictionary, choosing its entries by the kind. Kinds 1, 2, 4 and 5 list widths by
// code, kind 3 points to a descendant kept in cid, and kind 6 to the descendant of its glyph list.
// A Type 3 font takes a path of its own and must have a descriptor, which is read there without a
// test. Numbering must have run before, since the dictionary is full of references.
void writeFontDict(_zpdf_doc* doc, const _zpdf_font* f)
{
    _zpdf_FillAndWriteIndirectObjectBegin(doc, f->objectNumber);
    zpdfPrintf(doc, "<<\n/Type /Font\n/Subtype /%s\n/Name /%s\n/BaseFont /%s\n", f->fontTypeName,
               f->resourceName, writtenName(f, f->baseFontName).c_str());
    // An encoding with a name is an object of its own, written by zpdfWriteEncodingDicts, and is
    // referred to here. One without a name has no object and is written inline further down, after
    // the widths.
    if (f->encodingDict != nullptr && f->encodingDict->name != nullptr)
        zpdfPrintf(doc, "/Encoding %d 0 R\n", f->encodingDict->objectNumber);
    else if (f->encodingName != nullptr && f->fontIndex != 12 && f->fontIndex != 13 && !isType3(f))
        zpdfPrintf(doc, "/Encoding /%s\n", f->encodingName);
    if (!isType3(f)) {
        if (f->kind == 1 || f->kind == 2 || f->kind == 4 || f->kind == 5) {
            // Zero means that a kind 1 font's widths are looked up by the code itself. Otherwise
            // encodingCode 1 to 4 picks row 0 to 3 of zpdf_encode2WinAnsi, which turns the code
            // into the one whose width is stored. Fonts with index 12 or 13 skip the translation.
            const int table = (f->kind != 1 || f->fontIndex == 12 || f->fontIndex == 13) ? 0 : f->encodingCode;
            zpdfPrintf(doc, "/FirstChar %d\n/LastChar %d\n/Widths [\n", f->firstChar, f->lastChar);
            // The counter is one byte wide and wraps at 256. As 256 is a multiple of 16, the line
            // breaks keep their rhythm across the wrap.
            uint8_t counter = 0;
            for (int c = f->firstChar; c <= f->lastChar; ++c) {
                if (++counter % 16 == 0)
                    _zpdf_pdfWrite(doc, "\n");
                if (f->fineWidths != nullptr && f->kind != 1) {
                    // Four decimals, the zeros after the last figure left out.
                    char number[32];
                    // The fixed four decimals guarantee a decimal point, so cutting zeros cannot
                    // reach the digits before it. "500.2500" becomes "500.25", and "1000.0000"
                    // becomes "1000." and then, with the point cut below, "1000".
                    std::snprintf(number, sizeof number, "%.4f", static_cast<double>(f->fineWidths[c - f->firstChar]));
                    char* end = number + std::strlen(number);
                    while (end > number && end[-1] == '0')
                        --end;
                    if (end > number && end[-1] == '.')
                        --end;
                    *end = '\0';
                    zpdfPrintf(doc, "%s ", number);
                    continue;
                }
                int width;
                // Kind 1 reads a table indexed by the full code, while the widths of the other
                // kinds begin at firstChar. For firstChar 32, code 65 is entry 33 of such an
                // array.
                if (f->kind != 1)
                    width = f->widths[c - f->firstChar];
                else
                    width = f->widths[table == 0 ? c : zpdf_encode2WinAnsi[table - 1][c & 0xFF]];
                zpdfPrintf(doc, "%d ", width);
            }
            _zpdf_pdfWrite(doc, "]\n");
            // This is the same condition under which zpdfNumberFonts gives a descriptor its
            // number. A change to one needs the same change to the other, or the reference would
            // name an object that was never numbered.
            if (f->descriptor != nullptr && (f->kind != 5 || f->fontIndex > 13))
                zpdfPrintf(doc, "/FontDescriptor %d 0 R\n", f->descriptor->objectNumber);
            if (f->encodingDict != nullptr && f->encodingDict->name == nullptr &&
                f->encodingDict->differencesLength > 0) {
                _zpdf_pdfWrite(doc, "/Encoding <<\n/Differences [");
                _zpdf_pdfBinaryWrite(doc, f->encodingDict->differences,
                                     static_cast<size_t>(f->encodingDict->differencesLength));
                _zpdf_pdfWrite(doc, "]>>\n");
            }
            // The number after the font's own is the one set aside for its map by zpdfNumberFonts,
            // which makes the same test on unicodes.
            if (f->unicodes != nullptr)
                zpdfPrintf(doc, "/ToUnicode %d 0 R\n", f->objectNumber + 1);
        }
    } else if (f->descriptor->extFont != nullptr && f->descriptor->extFont->own != nullptr) {
        writeOwnType3(doc, f);
    } else {
        // A Type 3 font without entries of its own uses a matrix of a thousandth, so its box and
        // widths count in thousandths of the text size like those of other fonts.
        const int* b = f->descriptor->bbox;
        zpdfPrintf(doc, "/FontBBox [%d %d %d %d]\n/FontMatrix [0.001 0 0 0.001 0 0]\n", b[0], b[1], b[2], b[3]);
        zpdfPrintf(doc, "/FirstChar %d\n/LastChar %d\n/Widths [", f->firstChar, f->lastChar);
        int written = 0;
        bool lineStart = true;
        for (int c = f->firstChar; c <= f->lastChar; ++c) {
            zpdfPrintf(doc, lineStart ? "%d" : " %d", f->widths[c - f->firstChar]);
            lineStart = false;
            // The break comes after each sixteenth width and takes the place of the separating
            // space, which lineStart then leaves out.
            if (++written % 16 == 0) {
                _zpdf_pdfWrite(doc, "\n");
                lineStart = true;
            }
        }
        _zpdf_pdfWrite(doc, "]\n/Resources <</ProcSet [/PDF /ImageB]>>\n/Encoding <<");
        if (f->encodingDict != nullptr && f->encodingDict->differencesLength > 0) {
            _zpdf_pdfWrite(doc, "/Differences [");
            _zpdf_pdfBinaryWrite(doc, f->encodingDict->differences,
                                 static_cast<size_t>(f->encodingDict->differencesLength));
            _zpdf_pdfWrite(doc, "]");
        }
        _zpdf_pdfWrite(doc, ">>\n");
        const _zpdf_ext_font* set = f->descriptor->extFont;
        if (set != nullptr && set->charCount > 0) {
            _zpdf_pdfWrite(doc, "/CharProcs <<");
            for (int i = 0; i < set->charCount; ++i)
                zpdfPrintf(doc, i == 0 ? "/%s %d 0 R" : " /%s %d 0 R", set->chars[i].name != nullptr ? set->chars[i].name : "",
                           set->objectNumber + i);
            _zpdf_pdfWrite(doc, ">>\n");
        }
        if (f->unicodes != nullptr)
            zpdfPrintf(doc, "/ToUnicode %d 0 R\n", f->objectNumber + 1);
    }
    if (f->kind == 3 && f->cid != nullptr)
        zpdfPrintf(doc, "/DescendantFonts [ %d 0 R ]\n", f->cid->objectNumber);
    // Kind 6 names its ToUnicode map without testing unicodes, because its letters lie in the
    // glyph list. zpdfNumberFonts reserves the number for this kind on the same terms.
    if (f->kind == 6)
        zpdfPrintf(doc, "/DescendantFonts [ %d 0 R ]\n/ToUnicode %d 0 R\n", f->glyphList->descendantObject,
                   f->objectNumber + 1);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

} // namespace

// Strings of several letters that single glyphs read as, kept in both directions. The vector finds
// a string from its value and the map finds the value from a string. It stands outside the unnamed
// namespace because the document's unicodeStrings pointer has this type.
struct _zpdf_unicode_strings {
    // Entry i belongs to the value FIRST_STRING_VALUE + i. Entries are appended and must not be
    // removed or moved, since fonts hold those values in their unicodes.
    std::vector<std::vector<int32_t>> strings;
    // Lets an equal string get the value it was given before instead of a second entry.
    std::map<std::vector<int32_t>, int32_t> values;
};

namespace {

// The first value zpdf_unicodeString gives: one past the last code point.
const int32_t FIRST_STRING_VALUE = 0x110000;

// A ligature or a lam-alef that stands for several letters: its letters,
// so that a reader searches and copies the words it joins; null for other
// characters.
const char32_t* lettersOfLigature(uint32_t u)
{
    // Entries follow the code points from U+FB00 on. The last two are equal because both the long
    // s with t and the plain st ligature read as "st".
    static const char32_t* const latin[] = {U"ff", U"fi", U"fl", U"ffi", U"ffl", U"st", U"st"};
    static const char32_t* const armenian[] = {U"\u0574\u0576", U"\u0574\u0565", U"\u0574\u056B", U"\u057E\u0576",
                                               U"\u0574\u056D"};
    static const char32_t* const lamAlef[] = {U"\u0644\u0622", U"\u0644\u0623", U"\u0644\u0625", U"\u0644\u0627"};
    if (u >= 0xFB00 && u <= 0xFB06)
        return latin[u - 0xFB00];
    if (u >= 0xFB13 && u <= 0xFB17)
        return armenian[u - 0xFB13];
    // Each pair of letters has two neighbouring code points, the isolated and the final form, so
    // halving the distance gives the entry. U+FEF7 and U+FEF8 are 2 and 3 away and both give entry
    // 1, lam with hamza above alef.
    if (u >= 0xFEF5 && u <= 0xFEFC)
        return lamAlef[(u - 0xFEF5) / 2];
    return nullptr;
}

// One code point as a ToUnicode destination writes it: UTF-16, in
// hexadecimal, values beyond the basic plane as surrogate pairs.
void appendUtf16Hex(std::string& out, uint32_t u)
{
    // Lone surrogates and values beyond Unicode cannot be written as UTF-16 and become the
    // replacement character. That also catches a negative value, which turns into a very large one
    // when cast to unsigned.
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        u = 0xFFFD;
    char hex[16];
    if (u > 0xFFFF) {
        // For U+1F600, v is 0xF600. Its upper bits give 0x3D and its lower ten give 0x200, so the
        // pair is written as "D83DDE00".
        const uint32_t v = u - 0x10000;
        std::snprintf(hex, sizeof hex, "%04X%04X", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    } else {
        std::snprintf(hex, sizeof hex, "%04X", u);
    }
    out += hex;
}

// What a glyph of that Unicode value reads as, in a ToUnicode
// destination's hexadecimal: a string the document keeps, a ligature's
// letters, or the value itself.
std::string readingHex(const _zpdf_doc* doc, int32_t value)
{
    std::string hex;
    const _zpdf_unicode_strings* kept = doc->unicodeStrings;
    // Values from FIRST_STRING_VALUE on are indices into the kept strings. One with no string
    // behind it falls through to appendUtf16Hex, which writes the replacement character for it.
    if (value >= FIRST_STRING_VALUE && kept != nullptr &&
        static_cast<size_t>(value - FIRST_STRING_VALUE) < kept->strings.size()) {
        for (int32_t u : kept->strings[static_cast<size_t>(value - FIRST_STRING_VALUE)])
            appendUtf16Hex(hex, static_cast<uint32_t>(u));
        return hex;
    }
    // Only single values are spelled out this way. Letters of a kept string go out one by one as
    // they are, even where one of them is itself a ligature.
    if (const char32_t* letters = lettersOfLigature(static_cast<uint32_t>(value))) {
        for (const char32_t* l = letters; *l != 0; ++l)
            appendUtf16Hex(hex, *l);
        return hex;
    }
    appendUtf16Hex(hex, static_cast<uint32_t>(value));
    return hex;
}

// The ToUnicode map of a font's one-byte codes: its code space is one byte,
// ranges go at most 100 to a block, and values beyond the basic plane are
// written as UTF-16 surrogate pairs, so every reader takes it.
void writeUnicode(_zpdf_doc* doc, const _zpdf_font* f)
{
    _zpdf_memoryStream* s = zpdf_openMemoryStream();
    if (s == nullptr)
        return;
    char line[256];
    std::snprintf(line, sizeof line,
                  "/CIDInit /ProcSet find begin 12 dict begin begincmap /CIDSystemInfo <</Registry (ZOR) /Ordering (%s) /Supplement 0>>\ndef\n"
                  "/CMapName /%s def\n1 begincodespacerange <00> <FF> endcodespacerange\n",
                  f->resourceName, f->resourceName);
    zpdf_memPuts(line, s);
    // Codes of a glyph of no letter map to nothing, one by one: readers
    // that take an empty range's destination (PDFBox) reject the whole map.
    std::vector<int> codes, letterless;
    // Codes are written with two hexadecimal digits, so those outside 0 to 255 are passed over.
    // ZPDF_NO_LETTER has to be negative to reach the second test, and codes with another negative
    // value are left out of the map.
    for (int c = f->firstChar; c <= f->lastChar && c <= 255; ++c)
        if (c >= 0 && f->unicodes[c - f->firstChar] >= 0)
            codes.push_back(c);
        else if (c >= 0 && f->unicodes[c - f->firstChar] == ZPDF_NO_LETTER)
            letterless.push_back(c);
    // With 230 codes the blocks hold 100, 100 and 30 entries. The count is printed ahead of its
    // entries, so it is worked out first.
    for (size_t start = 0; start < codes.size(); start += 100) {
        const size_t count = codes.size() - start < 100 ? codes.size() - start : 100;
        std::snprintf(line, sizeof line, "%d beginbfrange\n", static_cast<int>(count));
        zpdf_memPuts(line, s);
        for (size_t i = start; i < start + count; ++i) {
            const int c = codes[i];
            // A ligature reads as its letters, as its maker spelled it.
            const std::string hex = readingHex(doc, f->unicodes[c - f->firstChar]);
            // Each range covers one code, so every code has a destination of its own and that
            // destination may be a string of several letters.
            std::snprintf(line, sizeof line, "<%02X> <%02X> <", c, c);
            zpdf_memPuts(line, s);
            // The destination bypasses the line buffer on purpose. A kept string may have 32
            // letters, and beyond the basic plane each takes 8 digits, 256 in all, which would
            // leave no room for the terminator.
            zpdf_memPuts(hex.c_str(), s);
            zpdf_memPuts("> \n", s);
        }
        zpdf_memPuts("endbfrange\n", s);
    }
    for (size_t start = 0; start < letterless.size(); start += 100) {
        const size_t count = letterless.size() - start < 100 ? letterless.size() - start : 100;
        std::snprintf(line, sizeof line, "%d beginbfchar\n", static_cast<int>(count));
        zpdf_memPuts(line, s);
        for (size_t i = start; i < start + count; ++i) {
            std::snprintf(line, sizeof line, "<%02X> <>\n", letterless[i]);
            zpdf_memPuts(line, s);
        }
        zpdf_memPuts("endbfchar\n", s);
    }
    // Without codes of either sort, an empty block stands in, so that the map still has a mapping
    // section.
    if (codes.empty() && letterless.empty())
        zpdf_memPuts("0 beginbfrange\nendbfrange\n", s);
    zpdf_memPuts("endcmap CMapName currentdict /CMap defineresource pop end end \n", s);
    // Written under the number after the font's, which the font dictionary refers to. The stream's
    // buffer has to stay open until this call is done.
    writeSmallStream(doc, f->objectNumber + 1, s->buffer, static_cast<size_t>(s->length), "<</Length %ld  %s>>\n");
    zpdf_closeMemoryStream(s);
}

// The ToUnicode map of a font shown by glyph id: two-byte codes, one
// mapping a glyph, at most 100 to a block.
void writeGlyphUnicode(_zpdf_doc* doc, const _zpdf_font* f)
{
    _zpdf_memoryStream* s = zpdf_openMemoryStream();
    if (s == nullptr)
        return;
    char line[256];
    std::snprintf(line, sizeof line,
                  "/CIDInit /ProcSet find begin 12 dict begin begincmap /CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>>\ndef\n"
                  "/CMapName /%s-UCS def\n/CMapType 2 def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n",
                  f->resourceName);
    zpdf_memPuts(line, s);
    const _zpdf_glyph_list* g = f->glyphList;
    std::vector<int> known;
    // Collects positions in the glyph list, not glyph ids: glyphs, unicodes and widths are
    // parallel arrays. Glyphs with another negative value stay out of the map.
    for (int i = 0; i < g->count; ++i)
        if (g->unicodes[i] >= 0 || g->unicodes[i] == ZPDF_NO_LETTER)
            known.push_back(i);
    for (size_t start = 0; start < known.size(); start += 100) {
        const size_t count = known.size() - start < 100 ? known.size() - start : 100;
        std::snprintf(line, sizeof line, "%d beginbfchar\n", static_cast<int>(count));
        zpdf_memPuts(line, s);
        for (size_t k = start; k < start + count; ++k) {
            const int i = known[k];
            // An empty destination says that the glyph stands for no letter, while glyphs left out
            // of the map say nothing about their reading.
            const std::string hex = g->unicodes[i] == ZPDF_NO_LETTER ? std::string() : readingHex(doc, g->unicodes[i]);
            std::snprintf(line, sizeof line, "<%04X> <", g->glyphs[i]);
            zpdf_memPuts(line, s);
            zpdf_memPuts(hex.c_str(), s);
            zpdf_memPuts(">\n", s);
        }
        zpdf_memPuts("endbfchar\n", s);
    }
    zpdf_memPuts("endcmap CMapName currentdict /CMap defineresource pop end end \n", s);
    // The map is written even when no glyph has a known reading, because the dictionary of a kind
    // 6 font refers to it regardless.
    writeSmallStream(doc, f->objectNumber + 1, s->buffer, static_cast<size_t>(s->length), "<</Length %ld  %s>>\n");
    zpdf_closeMemoryStream(s);
}

// The CIDFontType2 of a font shown by glyph id: CIDs are glyph ids, and
// the widths of the glyphs shown are given in runs of consecutive ids.
void writeGlyphDescendant(_zpdf_doc* doc, const _zpdf_font* f)
{
    const _zpdf_glyph_list* g = f->glyphList;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, g->descendantObject);
    // A CID-keyed compact program finds its glyphs by CID itself.
    const bool compact = f->descriptor->extFont != nullptr && f->descriptor->extFont->kind == 5;
    zpdfPrintf(doc, "<<\n/Type /Font\n/Subtype /%s\n/BaseFont /%s\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n"
                    "/FontDescriptor %d 0 R\n%s/DW 1000\n/W [",
               compact ? "CIDFontType0" : "CIDFontType2", writtenName(f, f->baseFontName).c_str(),
               f->descriptor->objectNumber, compact ? "" : "/CIDToGIDMap /Identity\n");
    // Glyphs 5, 6, 7 and 10 give "5 [a b c]" and "10 [d]", with a to d their widths. The inner
    // loop runs at least once, so the outer one moves forward each time. Ascending order gives the
    // fewest runs; a step back or a repeated id merely starts a new one.
    for (int i = 0; i < g->count;) {
        zpdfPrintf(doc, "\n%d [", g->glyphs[i]);
        int j = i;
        do {
            zpdfPrintf(doc, j == i ? "%d" : " %d", g->widths[j]);
            ++j;
        } while (j < g->count && g->glyphs[j] == g->glyphs[j - 1] + 1);
        _zpdf_pdfWrite(doc, "]");
        i = j;
    }
    _zpdf_pdfWrite(doc, "\n]\n>>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

// cidSet: the descriptor names its program's CIDSet.
void writeDescriptor(_zpdf_doc* doc, const _zpdf_font* f, bool cidSet)
{
    const _zpdf_font_desc* d = f->descriptor;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, d->objectNumber);
    zpdfPrintf(doc, "<<\n/Type /FontDescriptor\n/Ascent %d\n/CapHeight %d\n/Descent %d\n/Flags %ld\n",
               d->ascent, d->capHeight, d->descent, static_cast<long>(d->flags));
    zpdfPrintf(doc, "/FontBBox [%d %d %d %d]\n", d->bbox[0], d->bbox[1], d->bbox[2], d->bbox[3]);
    zpdfPrintf(doc, "/FontName /%s\n/ItalicAngle %.4f\n/StemV %d\n/XHeight %d\n",
               writtenName(f, d->fontName != nullptr ? d->fontName : f->baseFontName).c_str(),
               static_cast<double>(d->italicAngle),
               d->stemV, d->xHeight);
    // Kind 3 fonts have no program here, so their descriptor carries more measures and a style
    // entry for a reader to find a substitute by.
    if (f->kind == 3)
        zpdfPrintf(doc, "/StemH %d\n/MissingWidth %d\n/Leading %d\n/MaxWidth %d\n/AvgWidth %d\n/Style << %s >>\n",
                   d->stemH, d->missingWidth, d->leading, d->maxWidth, d->avgWidth,
                   d->style != nullptr ? d->style : "");
    // The list of glyph names goes with programs of named glyphs, kinds 0 and 4. For a subset it
    // is the list put there by setSubsetCharSet, so the subsets must be made before this runs.
    if (d->extFont != nullptr && (d->extFont->kind == 0 || d->extFont->kind == 4) && d->extFont->charSet != nullptr) {
        _zpdf_pdfWrite(doc, "/CharSet (");
        _zpdf_pdfWrite(doc, d->extFont->charSet);
        _zpdf_pdfWrite(doc, ")\n");
    }
    // The key follows the format of the program: FontFile for Type 1 (kind 0), FontFile2 for
    // TrueType (1 and 2) and FontFile3 for compact programs (4 and 5). writeFontData has to write
    // the matching length or subtype entries.
    if (d->extFont != nullptr && d->extFont->kind == 0)
        zpdfPrintf(doc, "/FontFile %d 0 R\n", d->extFont->objectNumber);
    else if (d->extFont != nullptr && (d->extFont->kind == 1 || d->extFont->kind == 2))
        zpdfPrintf(doc, "/FontFile2 %d 0 R\n", d->extFont->objectNumber);
    else if (d->extFont != nullptr && (d->extFont->kind == 4 || d->extFont->kind == 5))
        zpdfPrintf(doc, "/FontFile3 %d 0 R\n", d->extFont->objectNumber);
    // True may be passed only for a descriptor with an extFont, which is read here without a test.
    if (cidSet)
        zpdfPrintf(doc, "/CIDSet %d 0 R\n", d->extFont->cidSetObject);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

// Writes the descendant of a kind 3 font. Its system info and its width array are kept as ready
// PDF text and go in unchanged, so whatever fills them must supply correct syntax.
void writeDescendant(_zpdf_doc* doc, const _zpdf_font* f)
{
    _zpdf_FillAndWriteIndirectObjectBegin(doc, f->cid->objectNumber);
    zpdfPrintf(doc, "<<\n/Type /Font\n/Subtype /CIDFontType2\n/BaseFont /%s\n/FontDescriptor %d 0 R\n"
                    "/CIDSystemInfo << %s >>\n/DW %d\n/W %s\n>>\n",
               f->baseFontName, f->descriptor->objectNumber, f->cid->systemInfo, f->cid->defaultWidth,
               f->cid->widths);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
}

// Reads a big-endian number, the byte order of TrueType files, from any alignment. The casts come
// before the shifts so that a high byte is not shifted into the sign of an int. There is no bounds
// check here: callers make sure the bytes exist.
uint32_t be32At(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t be16At(const unsigned char* p) { return (uint32_t(p[0]) << 8) | p[1]; }
void putBe32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// The sum of a table's 32-bit words, its last word padded with zeros.
uint32_t tableSum(const std::vector<unsigned char>& font, size_t offset, size_t length)
{
    // Unsigned arithmetic wraps at 32 bits, which is how TrueType defines its check sums. The
    // caller guarantees that offset and length lie within the font.
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        unsigned char word[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < 4 && i + k < length; ++k)
            word[k] = font[offset + i + k];
        sum += be32At(word);
    }
    return sum;
}

} // namespace

// The program with one cmap encoding (see zpdfPrivate.h); a program that
// cannot be read as TrueType is written as it is.
std::vector<unsigned char> zpdfTrueTypeWithOneCmap(const unsigned char* data, size_t size)
{
    // An empty result tells the caller to keep the program it has. It is returned for unreadable
    // input and also where there is nothing to reduce.
    std::vector<unsigned char> none;
    if (data == nullptr || size < 12)
        return none;
    // The header takes 12 bytes and each directory entry 16, so the check below proves that the
    // whole directory is present before any entry is read.
    const size_t tables = be16At(data + 4);
    if (12 + 16 * tables > size)
        return none;
    size_t cmapEntry = 0, headOffset = 0, headLength = 0;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* r = data + 12 + 16 * i;
        const size_t offset = be32At(r + 8), length = be32At(r + 12);
        // The length is compared with the room left rather than added to the offset, since the sum
        // of two large values could wrap and seem to fit.
        if (offset > size || length > size - offset)
            return none;
        if (std::memcmp(r, "cmap", 4) == 0)
            cmapEntry = 12 + 16 * i;
        else if (std::memcmp(r, "head", 4) == 0) {
            headOffset = offset;
            headLength = length;
        }
    }
    // Zero can mean "not found" because directory entries begin at byte 12.
    if (cmapEntry == 0)
        return none;
    const size_t cmap = be32At(data + cmapEntry + 8), cmapLength = be32At(data + cmapEntry + 12);
    if (cmapLength < 4)
        return none;
    const size_t count = be16At(data + cmap + 2);
    // With a single encoding the table already has the wanted form. Otherwise all the 8-byte
    // encoding records must lie within the table before they are searched.
    if (count <= 1 || 4 + 8 * count > cmapLength)
        return none;
    // Zero means "none yet", as the first record begins at byte 4. The passes go by preference:
    // the Windows symbol encoding (3, 0), then the Macintosh Roman one (1, 0), then simply the
    // first record. The last pass accepts any record, so something is always chosen.
    size_t chosen = 0;
    for (size_t pass = 0; pass < 3 && chosen == 0; ++pass)
        for (size_t i = 0; i < count && chosen == 0; ++i) {
            const unsigned char* r = data + cmap + 4 + 8 * i;
            const uint32_t platform = be16At(r), encoding = be16At(r + 2);
            if ((pass == 0 && platform == 3 && encoding == 0) || (pass == 1 && platform == 1 && encoding == 0) ||
                pass == 2)
                chosen = 4 + 8 * i;
        }
    const size_t sub = be32At(data + cmap + chosen + 4);
    // Eight bytes cover the length field in whichever of the places below the format puts it.
    if (sub + 8 > cmapLength)
        return none;
    const unsigned char* s = data + cmap + sub;
    const uint32_t format = be16At(s);
    // The older formats hold a 16-bit length at byte 2, the wider ones a 32-bit length at byte 4,
    // and format 14 a 32-bit length at byte 2. An unknown format leaves zero and is refused below.
    size_t subLength = 0;
    if (format == 0 || format == 2 || format == 4 || format == 6)
        subLength = be16At(s + 2);
    else if (format == 8 || format == 10 || format == 12 || format == 13)
        subLength = be32At(s + 4);
    else if (format == 14)
        subLength = be32At(s + 2);
    // The new table has 12 bytes of header before the subtable and is written over the old one. It
    // must therefore fit in the old length, so that no other table has to move.
    if (subLength < 4 || subLength > cmapLength - sub || 12 + subLength > cmapLength)
        return none;
    std::vector<unsigned char> font(data, data + size);
    std::vector<unsigned char> table(12 + subLength, 0);
    table[3] = 1;                                              // version 0, one encoding
    std::memcpy(&table[4], data + cmap + chosen, 4);           // its platform and encoding
    putBe32(&table[8], 12);                                    // the subtable follows
    std::memcpy(&table[12], s, subLength);
    // The old table is cleared first, so that what the shorter one does not cover is zeros instead
    // of remains of the other encodings.
    std::memset(&font[cmap], 0, cmapLength);
    std::memcpy(&font[cmap], table.data(), table.size());
    // The length and check sum in the directory are part of the whole program's sum, so they must
    // be final before the head's adjustment is worked out below.
    putBe32(&font[cmapEntry + 12], static_cast<uint32_t>(table.size()));
    putBe32(&font[cmapEntry + 4], tableSum(font, cmap, table.size()));
    // The whole program's check sum adjustment in the head table.
    if (headLength >= 12) {
        // The adjustment is defined over the program with this field at zero, so it is cleared
        // before summing. The head's own directory sum is also defined with the field at zero and
        // needs no update.
        putBe32(&font[headOffset + 8], 0);
        const uint32_t total = tableSum(font, 0, font.size());
        putBe32(&font[headOffset + 8], 0xB1B0AFBAu - total);
    }
    return font;
}

namespace {

// A TrueType program's tables by tag: offset and length, each within it.
struct SfntTable {
    uint32_t tag, offset, length;
};

// Reads the table directory and proves that each table lies within the data, so later code may
// index from a table's offset up to its length. On false the vector may already hold some entries
// and must not be used.
bool sfntTables(const unsigned char* data, size_t size, std::vector<SfntTable>* tables)
{
    if (data == nullptr || size < 12)
        return false;
    const size_t count = be16At(data + 4);
    if (12 + 16 * count > size)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = data + 12 + 16 * i;
        const SfntTable t{be32At(r), be32At(r + 8), be32At(r + 12)};
        if (t.offset > size || t.length > size - t.offset)
            return false;
        tables->push_back(t);
    }
    return true;
}

// Turns a tag into the number stored in the directory, so that tags compare as integers. The name
// must have at least four characters.
uint32_t tagOf(const char* name) { return be32At(reinterpret_cast<const unsigned char*>(name)); }

// Returns the first table of that tag, or null. The pointer leads into the vector and holds only
// while the vector is not changed.
const SfntTable* findTable(const std::vector<SfntTable>& tables, const char* name)
{
    for (const SfntTable& t : tables)
        if (t.tag == tagOf(name))
            return &t;
    return nullptr;
}

// The glyph of a character in one cmap subtable (formats 0, 4, 6 and 12);
// 0 for none.
uint16_t glyphInSubtable(const unsigned char* s, size_t room, uint32_t c)
{
    if (room < 6)
        return 0;
    const uint32_t format = be16At(s);
    if (format == 0) {
        // Format 0 has a 6-byte header and one byte for each of 256 codes, 262 bytes in all.
        return room >= 262 && c < 256 ? s[6 + c] : 0;
    }
    if (format == 6) {
        const uint32_t first = be16At(s + 6), count = room >= 10 ? be16At(s + 8) : 0;
        // The first test guards the subtraction in the second: with c below first, the unsigned
        // difference would wrap to a huge number.
        if (c < first || c - first >= count || 10 + 2 * static_cast<size_t>(count) > room)
            return 0;
        return static_cast<uint16_t>(be16At(s + 10 + 2 * (c - first)));
    }
    if (format == 4) {
        if (room < 14 || c > 0xFFFF)
            return 0;
        // The field holds twice the number of segments, hence the halving.
        const size_t segments = be16At(s + 6) / 2;
        // Four parallel arrays of 16-bit values, with two reserved bytes after the first. For 3
        // segments they begin at 14, 22, 28 and 34.
        const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                     ranges = deltas + 2 * segments;
        if (ranges + 2 * segments > room)
            return 0;
        for (size_t i = 0; i < segments; ++i) {
            // Segments are sorted by their end code, so the first one ending at or after c is the
            // only one that can hold it. If it starts after c, the character lies in a gap.
            const uint32_t end = be16At(s + ends + 2 * i), start = be16At(s + starts + 2 * i);
            if (c > end)
                continue;
            if (c < start)
                return 0;
            const uint32_t delta = be16At(s + deltas + 2 * i), range = be16At(s + ranges + 2 * i);
            // With no range offset, the glyph is the code plus the delta, modulo 65536. A large
            // delta thus acts as a negative one: code 65 with delta 65510 gives 65575, which wraps
            // to glyph 39.
            if (range == 0)
                return static_cast<uint16_t>((c + delta) & 0xFFFF);
            // The range offset counts from its own place in the array, not from the start of the
            // subtable, so that place is added in. The sum comes from the file and is checked
            // against the room before it is read.
            const size_t at = ranges + 2 * i + range + 2 * (c - start);
            if (at + 2 > room)
                return 0;
            const uint32_t g = be16At(s + at);
            // A zero in the glyph array means a missing glyph and must stay zero; adding the delta
            // would turn it into some other glyph.
            return g == 0 ? 0 : static_cast<uint16_t>((g + delta) & 0xFFFF);
        }
        return 0;
    }
    if (format == 12) {
        if (room < 16)
            return 0;
        const size_t groups = be32At(s + 12);
        // Dividing the room avoids multiplying a 32-bit group count from the file, which could
        // overflow where size_t is narrow.
        if (groups > (room - 16) / 12)
            return 0;
        for (size_t i = 0; i < groups; ++i) {
            const unsigned char* g = s + 16 + 12 * i;
            const uint32_t first = be32At(g), last = be32At(g + 4);
            // A group maps a run of characters to a run of glyphs. A group from 100 to 110 that
            // starts at glyph 7 gives character 103 glyph 10.
            if (c >= first && c <= last)
                return static_cast<uint16_t>(be32At(g + 8) + (c - first));
        }
    }
    return 0;
}

// Windows ANSI codes 128 to 159 as Unicode (0 where the code has none).
const uint16_t winAnsiHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
                                  0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

} // namespace

// Gathers the glyphs that a one-byte code can lead to through the program's cmap encodings.
// Readers differ in which encoding they use, so a subset needs the glyphs of all the readable
// ones. The same glyph may appear more than once, and an empty result means that no glyph was
// found or that the table could not be read.
std::vector<uint16_t> zpdfTrueTypeGlyphsOfCode(const unsigned char* data, size_t size, unsigned char code)
{
    std::vector<uint16_t> glyphs;
    std::vector<SfntTable> tables;
    const SfntTable* cmap = sfntTables(data, size, &tables) ? findTable(tables, "cmap") : nullptr;
    if (cmap == nullptr || cmap->length < 4)
        return glyphs;
    const unsigned char* c = data + cmap->offset;
    const size_t count = be16At(c + 2);
    if (4 + 8 * count > cmap->length)
        return glyphs;
    // Code 128 becomes U+20AC, and codes outside 128 to 159 equal their Unicode values. A code
    // without a character becomes 0, which the loop below does not look up.
    const uint32_t unicode = code >= 128 && code < 160 ? winAnsiHigh[code - 128] : code;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = c + 4 + 8 * i;
        const uint32_t platform = be16At(r), encoding = be16At(r + 2), at = be32At(r + 4);
        if (at >= cmap->length)
            continue;
        const unsigned char* sub = c + at;
        const size_t room = cmap->length - at;
        std::vector<uint32_t> asked;
        // Unicode encodings are asked for the character. A Windows symbol encoding is asked for
        // the code itself and for its place in the private area, 0xF041 for code 65, as such fonts
        // use either. The Macintosh one gets the bare code, and other encodings are not asked.
        if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0)
            asked = {unicode};
        else if (platform == 3 && encoding == 0)
            asked = {code, 0xF000u + code};
        else if (platform == 1 && encoding == 0)
            asked = {code};
        for (uint32_t a : asked)
            if (const uint16_t g = a != 0 ? glyphInSubtable(sub, room, a) : 0)
                glyphs.push_back(g);
    }
    return glyphs;
}

namespace {

// A program of the tables kept (each its own bytes, or those given), in tag
// order, with their check sums and the head's adjustment; with longOffsets
// the head says the glyphs' offsets are long.
std::vector<unsigned char> assembleSfnt(const unsigned char* data,
                                        std::vector<std::pair<SfntTable, const std::vector<unsigned char>*>> kept,
                                        bool longOffsets)
{
    // The table directory has to be in ascending order of tags, because readers may search it by
    // halving.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first.tag < b.first.tag; });
    const size_t count = kept.size();
    // Finds the largest power of two not above the table count, for the header's search fields.
    // Ten tables give power 8 and selector 3, then a range of 128 and a shift of 160 - 128 = 32.
    size_t power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    // The directory's room is set aside before any table is appended, so the offsets taken from
    // the vector's size are final.
    std::vector<unsigned char> font(12 + 16 * count, 0);
    std::memcpy(font.data(), data, 4);
    font[4] = static_cast<unsigned char>(count >> 8);
    font[5] = static_cast<unsigned char>(count);
    const size_t range = power * 16;
    font[6] = static_cast<unsigned char>(range >> 8);
    font[7] = static_cast<unsigned char>(range);
    font[8] = static_cast<unsigned char>(selector >> 8);
    font[9] = static_cast<unsigned char>(selector);
    const size_t shift = count * 16 - range;
    font[10] = static_cast<unsigned char>(shift >> 8);
    font[11] = static_cast<unsigned char>(shift);
    size_t headAt = 0;
    for (size_t i = 0; i < count; ++i) {
        const SfntTable& t = kept[i].first;
        const std::vector<unsigned char>* own = kept[i].second;
        const size_t at = font.size();
        if (own != nullptr)
            font.insert(font.end(), own->begin(), own->end());
        else
            font.insert(font.end(), data + t.offset, data + t.offset + t.length);
        // The length is taken before padding. The directory states the true length, while the
        // padding only brings the next table to a multiple of four.
        const size_t length = font.size() - at;
        font.resize((font.size() + 3) / 4 * 4, 0);
        // The adjustment must be zero before the head's check sum is taken below, and the offset
        // format has to be changed before it too. Bytes 50 and 51 exist because both callers
        // refuse a head table shorter than 54 bytes; they also make sure that there is one.
        if (t.tag == tagOf("head")) {
            headAt = at;
            putBe32(&font[at + 8], 0);
            if (longOffsets) {
                font[at + 50] = 0;
                font[at + 51] = 1;
            }
        }
        // Taken only now because appending and padding may have moved the vector's storage, which
        // would leave an earlier pointer dangling.
        unsigned char* r = &font[12 + 16 * i];
        putBe32(r, t.tag);
        putBe32(r + 4, tableSum(font, at, length));
        putBe32(r + 8, static_cast<uint32_t>(at));
        putBe32(r + 12, static_cast<uint32_t>(length));
    }
    // Comes last, once the directory and all tables have their final bytes, since it sums the
    // entire program.
    putBe32(&font[headAt + 8], 0xB1B0AFBAu - tableSum(font, 0, font.size()));
    return font;
}

} // namespace

// Cuts a TrueType program to the glyphs marked in keep, the missing-glyph shape and the components
// these need. Glyph ids do not change: a dropped glyph becomes an empty one, so the cmap, the
// metrics and the codes in the pages stay valid. An empty result means the program could not be
// read as expected. The caller's keep is left as it was, because the marks added here go into a
// copy.
std::vector<unsigned char> zpdfTrueTypeSubset(const unsigned char* data, size_t size, std::vector<bool> keep)
{
    std::vector<unsigned char> none;
    std::vector<SfntTable> tables;
    if (!sfntTables(data, size, &tables))
        return none;
    const SfntTable* head = findTable(tables, "head");
    const SfntTable* maxp = findTable(tables, "maxp");
    const SfntTable* loca = findTable(tables, "loca");
    const SfntTable* glyf = findTable(tables, "glyf");
    if (head == nullptr || maxp == nullptr || loca == nullptr || glyf == nullptr || head->length < 54 ||
        maxp->length < 6)
        return none;
    const size_t glyphs = be16At(data + maxp->offset + 4);
    const bool longOffsets = be16At(data + head->offset + 50) != 0;
    // The offset table has one entry more than there are glyphs, as a glyph's end is the start of
    // the next.
    if (glyphs == 0 || loca->length < (glyphs + 1) * (longOffsets ? 4 : 2))
        return none;
    // Short offsets are stored halved, so a stored 50 means byte 100. The index may go up to
    // glyphs inclusive.
    auto offsetOf = [&](size_t g) -> size_t {
        const unsigned char* at = data + loca->offset + g * (longOffsets ? 4 : 2);
        return longOffsets ? be32At(at) : 2 * static_cast<size_t>(be16At(at));
    };
    // Once the offsets are known to rise and to stay within the glyph table, end - start cannot
    // wrap and the copying below cannot leave the data.
    for (size_t g = 0; g < glyphs; ++g)
        if (offsetOf(g) > offsetOf(g + 1) || offsetOf(g + 1) > glyf->length)
            return none;
    // Brings the marks to exactly one for each glyph. Ids beyond the program's glyph count are cut
    // off here, so callers may mark them without harm.
    keep.resize(glyphs, false);
    keep[0] = true; // .notdef
    // Components of composite glyphs join the glyphs that use them.
    std::vector<size_t> work;
    for (size_t g = 0; g < glyphs; ++g)
        if (keep[g])
            work.push_back(g);
    while (!work.empty()) {
        const size_t g = work.back();
        work.pop_back();
        const size_t start = offsetOf(g), end = offsetOf(g + 1);
        // A composite glyph has a negative contour count in its 10-byte header. Simple glyphs, and
        // empty ones with no header at all, have no components to follow.
        if (end - start < 10 || static_cast<int16_t>(be16At(data + glyf->offset + start)) >= 0)
            continue;
        size_t at = start + 10;
        for (;;) {
            if (at + 4 > end)
                break;
            const uint32_t flags = be16At(data + glyf->offset + at);
            const size_t component = be16At(data + glyf->offset + at + 2);
            // A component is marked as it is queued, so no glyph is queued twice. This ends the
            // loop even for composites that refer to each other in a circle.
            if (component < glyphs && !keep[component]) {
                keep[component] = true;
                work.push_back(component);
            }
            // Steps over the component's flags and id, then its arguments (4 bytes as words, else
            // 2), then a scale of 2, 4 or 8 bytes if there is one. Flags 0x29 mean words, a single
            // scale and more to come, so the step is 4 + 4 + 2 = 10 bytes.
            at += 4 + ((flags & 0x1) != 0 ? 4 : 2);
            at += (flags & 0x8) != 0 ? 2 : (flags & 0x40) != 0 ? 4 : (flags & 0x80) != 0 ? 8 : 0;
            if ((flags & 0x20) == 0)
                break;
        }
    }
    // The new glyph data and their offsets (long), each glyph 4-aligned.
    std::vector<unsigned char> newGlyf, newLoca;
    // Runs one past the last glyph to write the closing offset. A dropped glyph adds no data, so
    // its offset equals the next one, which is how the format marks an empty glyph.
    for (size_t g = 0; g <= glyphs; ++g) {
        const uint32_t offset = static_cast<uint32_t>(newGlyf.size());
        newLoca.insert(newLoca.end(), {static_cast<unsigned char>(offset >> 24), static_cast<unsigned char>(offset >> 16),
                                       static_cast<unsigned char>(offset >> 8), static_cast<unsigned char>(offset)});
        if (g == glyphs || !keep[g])
            continue;
        const size_t start = offsetOf(g), end = offsetOf(g + 1);
        newGlyf.insert(newGlyf.end(), data + glyf->offset + start, data + glyf->offset + end);
        newGlyf.resize((newGlyf.size() + 3) / 4 * 4, 0);
    }
    // Tables for layout, kerning, device metrics and signatures. The text in a PDF comes with its
    // glyphs already chosen and placed, so drawing does not need them, and a signature would no
    // longer match the changed program.
    static const char* const unused[] = {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "kern", "hdmx", "VDMX",
                                         "LTSH", "DSIG", "FFTM", "PCLT", "morx", "mort", "feat", "prop"};
    std::vector<std::pair<SfntTable, const std::vector<unsigned char>*>> kept;
    for (const SfntTable& t : tables) {
        bool drop = false;
        for (const char* name : unused)
            drop = drop || t.tag == tagOf(name);
        // The list keeps pointers to the two local vectors, which must not be moved or destroyed
        // until assembleSfnt has copied them.
        if (!drop)
            kept.emplace_back(t, t.tag == tagOf("glyf") ? &newGlyf : t.tag == tagOf("loca") ? &newLoca : nullptr);
    }
    // Offsets are written long.
    return assembleSfnt(data, std::move(kept), true);
}

// Returns the program with the advances of some glyphs replaced; the map gives them by glyph id in
// thousandths of the em. Outlines and glyph ids stay the same. An empty result means that a needed
// table is missing or too short.
std::vector<unsigned char> zpdfTrueTypeWithAdvances(const unsigned char* data, size_t size,
                                                    const std::map<uint16_t, double>& advances)
{
    std::vector<unsigned char> none;
    std::vector<SfntTable> tables;
    if (!sfntTables(data, size, &tables))
        return none;
    const SfntTable* head = findTable(tables, "head");
    const SfntTable* hhea = findTable(tables, "hhea");
    const SfntTable* maxp = findTable(tables, "maxp");
    const SfntTable* hmtx = findTable(tables, "hmtx");
    if (head == nullptr || hhea == nullptr || maxp == nullptr || hmtx == nullptr || head->length < 54 ||
        hhea->length < 36 || maxp->length < 6)
        return none;
    const double em = be16At(data + head->offset + 18);
    const size_t glyphs = be16At(data + maxp->offset + 4);
    // The number of glyphs that have both an advance and a side bearing. The glyphs after them
    // store only a bearing and share the last advance.
    const size_t longs = be16At(data + hhea->offset + 34);
    if (em < 16 || glyphs == 0 || longs == 0 || longs > glyphs || hmtx->length < 4 * longs + 2 * (glyphs - longs))
        return none;
    // Every glyph's advance and side bearing written long.
    std::vector<unsigned char> metrics(4 * glyphs);
    uint16_t widest = 0;
    for (size_t g = 0; g < glyphs; ++g) {
        const unsigned char* m = data + hmtx->offset;
        // All glyphs get an advance of their own in the new table, so changing one cannot affect
        // the others that shared the last stored advance.
        uint16_t advance = be16At(m + 4 * (g < longs ? g : longs - 1));
        const uint16_t bearing = g < longs ? be16At(m + 4 * g + 2) : be16At(m + 4 * longs + 2 * (g - longs));
        auto given = advances.find(static_cast<uint16_t>(g));
        // A negative width leaves the program's own advance. Otherwise the width is turned into
        // font units and rounded: 333 at an em of 2048 is 681.98 and becomes 682. The limit keeps
        // the result within 16 bits.
        if (given != advances.end() && given->second >= 0)
            advance = static_cast<uint16_t>(std::min(65535.0, std::floor(0.5 + given->second * em / 1000)));
        widest = std::max(widest, advance);
        metrics[4 * g] = static_cast<unsigned char>(advance >> 8);
        metrics[4 * g + 1] = static_cast<unsigned char>(advance);
        metrics[4 * g + 2] = static_cast<unsigned char>(bearing >> 8);
        metrics[4 * g + 3] = static_cast<unsigned char>(bearing);
    }
    std::vector<unsigned char> header(data + hhea->offset, data + hhea->offset + hhea->length);
    // The header's widest advance is brought in line with the new table, and the count of long
    // metrics now covers all glyphs. With the old count, a reader would take the new table for the
    // short layout.
    header[10] = static_cast<unsigned char>(widest >> 8);
    header[11] = static_cast<unsigned char>(widest);
    header[34] = static_cast<unsigned char>(glyphs >> 8);
    header[35] = static_cast<unsigned char>(glyphs);
    // The device metrics would give the glyphs their old advances.
    std::vector<std::pair<SfntTable, const std::vector<unsigned char>*>> kept;
    for (const SfntTable& t : tables)
        if (t.tag != tagOf("hdmx") && t.tag != tagOf("LTSH") && t.tag != tagOf("VDMX"))
            kept.emplace_back(t, t.tag == tagOf("hmtx") ? &metrics : t.tag == tagOf("hhea") ? &header : nullptr);
    // False leaves the head's offset format alone, since the glyph offsets are copied unchanged. A
    // program that was cut before already states the long format.
    return assembleSfnt(data, std::move(kept), false);
}

namespace {

// subset: the program to write in place of the font's own, when not empty
// (parts: a Type 1 subset's three parts' lengths).
void writeFontData(_zpdf_doc* doc, const _zpdf_ext_font* e, int64_t flags, std::vector<unsigned char>& subset,
                   const size_t* parts = nullptr)
{
    _zpdf_FillAndWriteIndirectObjectBegin(doc, e->objectNumber);
    int32_t length = e->program != nullptr ? e->program->length : 0;
    unsigned char* program = e->program != nullptr ? e->program->buffer : nullptr;
    if (!subset.empty()) {
        program = subset.data();
        length = static_cast<int32_t>(subset.size());
    }
    // Declared outside the block below because program may point into it until the stream has been
    // written.
    std::vector<unsigned char> single;
    // A TrueType program (version 1.0 or "true") of a symbolic font.
    if (doc->pdfaEnabled && (flags & 4) != 0 && length > 12 && program != nullptr &&
        (std::memcmp(program, "\0\1\0\0", 4) == 0 || std::memcmp(program, "true", 4) == 0)) {
        // Replaces the program by one with a single encoding, which PDF/A asks of symbolic
        // TrueType fonts. An empty result keeps the bytes as they are.
        single = zpdfTrueTypeWithOneCmap(program, static_cast<size_t>(length));
        if (!single.empty()) {
            program = single.data();
            length = static_cast<int32_t>(single.size());
        }
    }
    // A program goes compressed where the document compresses: a subset,
    // and a program written whole (the fonts made of an input's glyph
    // blocks are whole programs, one for each block).
    unsigned char* packed = nullptr;
    uLongf packedLength = 0;
    const char* filter = length > 0 ? maybeCompress(doc, program, static_cast<size_t>(length), &packed,
                                                    &packedLength)
                                    : "";
    // The uncompressed length is kept aside because Length1 states it for TrueType programs, while
    // Length is the size of the bytes actually in the stream.
    const int32_t plainLength = length;
    if (packed != nullptr) {
        program = packed;
        length = static_cast<int32_t>(packedLength);
    }
    // Compact programs state their format as a subtype and have no part lengths. A kind 0 program
    // gives the lengths of its three parts, from the cut when there is one and else from the font
    // itself; other kinds give their plain length as Length1.
    if (e->kind == 4 || e->kind == 5)
        zpdfPrintf(doc, "<<\n/Length %ld\n%s/Subtype /%s\n", static_cast<long>(length), filter,
                   e->kind == 4 ? "Type1C" : "CIDFontType0C");
    else
        zpdfPrintf(doc, "<<\n/Length %ld\n%s/Length1 %ld\n", static_cast<long>(length), filter,
                   static_cast<long>(e->kind != 0 ? plainLength : parts != nullptr ? static_cast<int64_t>(parts[0])
                                                                                    : e->length1));
    if (e->kind == 0)
        zpdfPrintf(doc, "/Length2 %ld\n/Length3 %ld\n",
                   static_cast<long>(parts != nullptr ? static_cast<int64_t>(parts[1]) : e->length2),
                   static_cast<long>(parts != nullptr ? static_cast<int64_t>(parts[2]) : e->length3));
    if (e->metadataObject > 0)
        zpdfPrintf(doc, "/Metadata %d 0 R\n", e->metadataObject);
    _zpdf_pdfWrite(doc, ">>");
    if (length > 0)
        _zpdf_WriteStream(doc, program, static_cast<size_t>(length), e->objectNumber, 0);
    else
        _zpdf_pdfWrite(doc, "\nstream\n\nendstream\n");
    std::free(packed);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    // The metadata stream is an object of its own, so it can begin only after the program's object
    // has ended.
    if (e->metadataObject > 0)
        _zpdf_WriteFontMetadata(doc, const_cast<_zpdf_ext_font*>(e));
}

// Writes the glyphs of a Type 3 font under consecutive numbers from objectNumber, in the order the
// font dictionaries list them, and then the objects its resources reach, whose numbers follow on.
void writeGlyphProcedures(_zpdf_doc* doc, const _zpdf_ext_font* e)
{
    for (int i = 0; i < e->charCount; ++i)
        writeSmallStream(doc, e->objectNumber + i, e->chars[i].data, static_cast<size_t>(e->chars[i].length),
                         "<< /Length %ld  %s>>");
    if (e->own != nullptr)
        writeOwnType3Objects(doc, e);
}

} // namespace

// Reserves object numbers for the fonts and all that belongs to them, with next as the running
// counter. It must run before zpdfWriteFonts and before anything refers to a font. Descriptors,
// descendants and programs may be shared; their state leaves 0 when they get a number, so a later
// font does not number them again.
void zpdfNumberFonts(_zpdf_doc* doc, int* next)
{
    for (int i = 0; i < doc->fontCount; ++i) {
        _zpdf_font* f = &doc->fonts[i];
        f->objectNumber = (*next)++;
        if (f->unicodes != nullptr || f->kind == 6)
            ++*next; // the ToUnicode map is always font + 1
        if (f->kind == 6 && f->glyphList != nullptr)
            f->glyphList->descendantObject = (*next)++;
        _zpdf_font_desc* d = f->descriptor;
        // A descriptor numbered for an earlier font also had its program and descendant handled
        // then, so the rest of the round is skipped.
        if (f->kind <= 0 || d == nullptr || d->state != 0)
            continue;
        // A Type 3 font gets no descriptor object, and neither does a kind 5 font with an index up
        // to 13. Their state stays 0, which later keeps zpdfWriteFonts from writing one.
        if ((f->kind == 5 && f->fontIndex > 13) || (f->kind != 5 && !isType3(f))) {
            d->objectNumber = (*next)++;
            d->state = 1;
        }
        if (f->kind == 3 && f->cid != nullptr && f->cid->state == 0) {
            f->cid->objectNumber = (*next)++;
            f->cid->state = 1;
        }
        _zpdf_ext_font* e = d->extFont;
        if ((f->kind == 2 || f->kind == 6) && e != nullptr && e->state == 0) {
            // A Type 3 font takes a run of numbers for its glyphs and then its objects: 12 glyphs
            // and 3 objects from 40 on use 40 to 54, and the next free number is 55. Other
            // programs take one.
            e->objectNumber = *next;
            *next += isType3(f) ? e->charCount + (e->own != nullptr ? e->own->objectCount : 0) : 1;
            // PDF/A: the program's XMP stream follows it.
            e->metadataObject = (!isType3(f) && doc->pdfaEnabled) ? (*next)++ : 0;
            // and a CID-keyed program's CIDSet that.
            e->cidSetObject = (e->kind == 5 && doc->pdfaEnabled) ? (*next)++ : 0;
            e->state = 1;
        }
    }
}

namespace {

// Names a program written as a subset with six capitals made from the
// glyphs it keeps and the program's name.
void tagSubset(const _zpdf_ext_font* e, const std::string& kept)
{
    // A 32-bit FNV-1a hash. It depends on nothing but the glyphs kept and the name, so the same
    // subset gets the same tag each time the document is written.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](uint32_t v) { hash = (hash ^ v) * 16777619u; };
    for (char c : kept)
        mix(static_cast<unsigned char>(c));
    for (const char* c = e->name != nullptr ? e->name : ""; *c != '\0'; ++c)
        mix(static_cast<unsigned char>(*c));
    // The program is reached through a const pointer because the subset maps use it as their key;
    // the tag still has to be stored in the font, where writtenName finds it.
    auto* own = const_cast<_zpdf_ext_font*>(e);
    // Takes the hash as digits to the base 26, lowest first. A hash of 30 would give "EBAAAA": 30
    // leaves 4, then 1, then zeros.
    for (int k = 0; k < 6; ++k) {
        own->subsetTag[k] = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    own->subsetTag[6] = '\0';
}

// The TrueType programs the document embeds, each cut to the glyphs its
// fonts show (the glyphs of the shown codes of a simple font, the glyphs
// listed of a font shown by glyph id), by program; the program's tag
// ("ABCDEF", made from the glyphs kept) names the subset in every font
// using it. A program shown through an encoding of its own glyph names, or
// by glyph id in PDF/A, is written whole.
std::map<const _zpdf_ext_font*, std::vector<unsigned char>> trueTypeSubsets(_zpdf_doc* doc)
{
    // Several fonts can share a program, so their glyphs are gathered under it, and one font that
    // needs the whole program is enough to keep it uncut.
    std::map<const _zpdf_ext_font*, std::vector<bool>> glyphs;
    std::set<const _zpdf_ext_font*> whole;
    for (int i = 0; i < doc->fontCount; ++i) {
        const _zpdf_font* f = &doc->fonts[i];
        _zpdf_ext_font* e = f->descriptor != nullptr ? f->descriptor->extFont : nullptr;
        if (e == nullptr || e->kind != 1 || e->program == nullptr || e->program->buffer == nullptr || isType3(f))
            continue;
        const bool plain = f->kind == 2 && f->encodingDict == nullptr &&
                           (f->encodingName == nullptr || std::strcmp(f->encodingName, "WinAnsiEncoding") == 0);
        // Shown by glyph id: the glyphs listed. PDF/A would ask a subset of
        // such a font for the set of its glyphs as well (CIDSet).
        const bool byId = f->kind == 6 && f->glyphList != nullptr && !doc->pdfaEnabled;
        if (!plain && !byId) {
            whole.insert(e);
            continue;
        }
        const auto* data = e->program->buffer;
        const auto size = static_cast<size_t>(e->program->length);
        // The entry is made even before a glyph is marked. A program whose fonts show nothing is
        // therefore cut down to its missing-glyph shape.
        std::vector<bool>& keep = glyphs[e];
        if (byId) {
            for (int k = 0; k < f->glyphList->count; ++k) {
                const uint16_t g = f->glyphList->glyphs[k];
                if (keep.size() <= g)
                    keep.resize(static_cast<size_t>(g) + 1, false);
                keep[g] = true;
            }
            continue;
        }
        for (int code = 0; code < 256; ++code) {
            // shownCodes is a set of 256 bits, the highest bit of each byte first. Code 65 is bit
            // 0x40 of byte 8.
            if ((f->shownCodes[code >> 3] & (0x80 >> (code & 7))) == 0)
                continue;
            const std::vector<uint16_t> shown = zpdfTrueTypeGlyphsOfCode(data, size, static_cast<unsigned char>(code));
            // A code the tables do not lead to a glyph may reach one some
            // other way in a reader: the program stays whole.
            if (shown.empty())
                whole.insert(e);
            for (uint16_t g : shown) {
                if (keep.size() <= g)
                    keep.resize(static_cast<size_t>(g) + 1, false);
                keep[g] = true;
            }
        }
    }
    std::map<const _zpdf_ext_font*, std::vector<unsigned char>> subsets;
    for (auto& [e, keep] : glyphs) {
        if (whole.count(e) != 0)
            continue;
        std::vector<unsigned char> subset =
            zpdfTrueTypeSubset(e->program->buffer, static_cast<size_t>(e->program->length), keep);
        // A refused cut, or one that is no smaller, leaves the program whole. The tag is set only
        // after this test, so that a whole program does not get a subset's name.
        if (subset.empty() || subset.size() >= static_cast<size_t>(e->program->length))
            continue;
        std::string kept;
        for (size_t g = 0; g < keep.size(); ++g)
            if (keep[g])
                kept += std::to_string(g) + " ";
        tagSubset(e, kept);
        subsets[e] = std::move(subset);
    }
    return subsets;
}

// A Type 1 program written as a subset: its three parts' lengths.
struct Type1Cut {
    std::vector<unsigned char> program;
    size_t lengths[3] = {0, 0, 0};
};

// The glyph names a font's encoding gives the codes it shows, added to
// names; false when a code shown has no plain name there (the program's own
// encoding would say which glyph).
bool namesOfShownCodes(const _zpdf_font* f, std::set<std::string>& names)
{
    // Works in two steps: the differences list is spread over a table of 256 codes, and then the
    // names of the shown codes are picked from it. On false, names may hold unusable entries, and
    // the caller discards the whole set.
    const _zpdf_encoding_dict* d = f->encodingDict;
    if (d == nullptr || d->differences == nullptr)
        return false;
    // "32 /space /exclam 65 /A": a number sets the code of the names after it.
    std::vector<std::string> byCode(256);
    int code = -1;
    const std::string list(d->differences, static_cast<size_t>(d->differencesLength));
    for (size_t at = 0; at < list.size();) {
        if (std::isspace(static_cast<unsigned char>(list[at])) != 0) {
            ++at;
            continue;
        }
        size_t end = at + 1;
        // A name ends at white space or at the next slash, so names written without a space
        // between them are still told apart.
        while (end < list.size() && std::isspace(static_cast<unsigned char>(list[end])) == 0 && list[end] != '/')
            ++end;
        if (list[at] == '/') {
            // For "32 /space /exclam 65 /A" this stores "space" at 32 and "exclam" at 33, and
            // after the number "A" at 65. A name given later for the same code replaces the
            // earlier one.
            if (code >= 0 && code < 256)
                byCode[static_cast<size_t>(code)] = list.substr(at + 1, end - at - 1);
            ++code;
        } else {
            code = std::atoi(list.c_str() + at);
        }
        at = end;
    }
    bool plain = true;
    for (int c = 0; c < 256; ++c) {
        if ((f->shownCodes[c >> 3] & (0x80 >> (c & 7))) == 0)
            continue;
        // A code without a name would need the program's own encoding. A "#" begins an escaped
        // character in a PDF name, so such a name would not match the glyph name in the program.
        if (byCode[static_cast<size_t>(c)].empty() || byCode[static_cast<size_t>(c)].find('#') != std::string::npos)
            plain = false;
        names.insert(byCode[static_cast<size_t>(c)]);
    }
    return plain;
}

// The glyph names the fonts over each embedded program of the kind show,
// by program; the programs some font shows otherwise than by plain names
// (or, with subsetsWhole, that the input embeds as a subset already) are
// left out.
std::map<const _zpdf_ext_font*, std::set<std::string>> shownNames(_zpdf_doc* doc, int kind, bool subsetsWhole)
{
    std::map<const _zpdf_ext_font*, std::set<std::string>> names;
    std::set<const _zpdf_ext_font*> whole;
    for (int i = 0; i < doc->fontCount; ++i) {
        const _zpdf_font* f = &doc->fonts[i];
        _zpdf_ext_font* e = f->descriptor != nullptr ? f->descriptor->extFont : nullptr;
        if (e == nullptr || e->kind != kind || e->program == nullptr || e->program->buffer == nullptr || isType3(f))
            continue;
        // One font that cannot be reduced to plain names rules out the program for all fonts
        // sharing it. The removal waits until after the loop, since a later font could otherwise
        // add the program again.
        if ((subsetsWhole && (namesASubset(f->baseFontName) || namesASubset(e->name))) ||
            !namesOfShownCodes(f, names[e]))
            whole.insert(e);
    }
    for (const _zpdf_ext_font* e : whole)
        names.erase(e);
    // A program for which no code is shown has no names to cut by and is left out, so it will be
    // written whole.
    for (auto at = names.begin(); at != names.end();)
        at = at->second.empty() ? names.erase(at) : std::next(at);
    return names;
}

// A program written as a subset lists the glyphs it keeps (PDF/A asks it
// of a Type 1 subset), whether or not the whole program had a list.
void setSubsetCharSet(const _zpdf_ext_font* e, const std::string& charSet)
{
    // Must run before the descriptors are written, because they print this list. The font owns its
    // copy, so the old one is freed before the new one takes its place.
    tagSubset(e, charSet);
    auto* own = const_cast<_zpdf_ext_font*>(e);
    std::free(own->charSet);
    own->charSet = zpdfCopy(charSet.c_str());
}

// The Type 1 programs the document embeds whole, each cut to the glyphs its
// fonts' encodings name for the codes they show, by program. A program the
// cut refuses is written as it is.
std::map<const _zpdf_ext_font*, Type1Cut> type1Subsets(_zpdf_doc* doc)
{
    std::map<const _zpdf_ext_font*, Type1Cut> subsets;
    for (auto& [e, keep] : shownNames(doc, 0, true)) {
        const size_t lengths[3] = {static_cast<size_t>(e->length1), static_cast<size_t>(e->length2),
                                   static_cast<size_t>(e->length3)};
        // The three recorded parts must add up to the program exactly. Otherwise the boundaries
        // between them cannot be relied on, and the program is left uncut.
        if (lengths[0] + lengths[1] + lengths[2] != static_cast<size_t>(e->program->length))
            continue;
        Type1Cut cut;
        std::string charSet;
        cut.program = zpdfType1Subset(e->program->buffer, lengths, keep, cut.lengths, &charSet);
        // Tag and glyph list are changed only after this point, so a program that stays whole
        // keeps its own name and list.
        if (cut.program.empty() || cut.program.size() >= static_cast<size_t>(e->program->length))
            continue;
        setSubsetCharSet(e, charSet);
        subsets[e] = std::move(cut);
    }
    return subsets;
}

// The compact (CFF) programs of simple fonts, each cut to the glyphs its
// fonts show, as the Type 1 programs are; a program the input embeds as a
// subset is cut again to what the pages written show, and goes out as the
// subset it is, tagged, even where the cut saves nothing.
std::map<const _zpdf_ext_font*, std::vector<unsigned char>> cffSubsets(_zpdf_doc* doc)
{
    std::map<const _zpdf_ext_font*, std::vector<unsigned char>> subsets;
    for (auto& [e, keep] : shownNames(doc, 4, false)) {
        std::string charSet;
        std::vector<unsigned char> cut =
            zpdfCFFSubset(e->program->buffer, static_cast<size_t>(e->program->length), keep, &charSet);
        // Unlike the Type 1 case, the sizes are not compared: a cut that succeeded is used even
        // when it is no smaller.
        if (cut.empty())
            continue;
        setSubsetCharSet(e, charSet);
        subsets[e] = std::move(cut);
    }
    return subsets;
}

// A CID-keyed program's glyphs as the PDF/A descriptor lists them: a bit
// for each CID, the highest bit of the first byte CID 0.
void writeCIDSet(_zpdf_doc* doc, const _zpdf_ext_font* e, const std::vector<uint16_t>& cids)
{
    // The last CID sets the number of bytes, so the list must be in ascending order. CIDs 0 and 9
    // give two bytes, 0x80 and 0x40.
    std::vector<unsigned char> bits(cids.empty() ? 0 : static_cast<size_t>(cids.back() / 8) + 1, 0);
    for (uint16_t c : cids)
        bits[c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
    writeSmallStream(doc, e->cidSetObject, bits.data(), bits.size(), "<</Length %ld  %s>>\n");
}

// The CID-keyed compact (CFF) programs, each cut to the CIDs its fonts
// show, as the programs of simple fonts are (a subset of the input's cut
// again to what the pages written show); cids gets the CIDs each program
// written has, cut or whole, where PDF/A lists them.
std::map<const _zpdf_ext_font*, std::vector<unsigned char>>
cidCffSubsets(_zpdf_doc* doc, std::map<const _zpdf_ext_font*, std::vector<uint16_t>>& cids)
{
    std::map<const _zpdf_ext_font*, std::set<uint16_t>> shown;
    std::set<const _zpdf_ext_font*> whole;
    for (int i = 0; i < doc->fontCount; ++i) {
        const _zpdf_font* f = &doc->fonts[i];
        _zpdf_ext_font* e = f->descriptor != nullptr ? f->descriptor->extFont : nullptr;
        if (e == nullptr || e->kind != 5 || e->program == nullptr || e->program->buffer == nullptr)
            continue;
        // The entry is made before the font is tested, so that a program that must stay whole is
        // still visited by the second loop, where its CIDs are read for the CIDSet.
        std::set<uint16_t>& keep = shown[e];
        if (f->kind != 6 || f->glyphList == nullptr) {
            whole.insert(e);
            continue;
        }
        // The glyph list of such a font holds CIDs. The set puts them in order and merges those
        // that several fonts show.
        keep.insert(f->glyphList->glyphs, f->glyphList->glyphs + f->glyphList->count);
    }
    std::map<const _zpdf_ext_font*, std::vector<unsigned char>> subsets;
    for (auto& [e, keep] : shown) {
        std::vector<uint16_t> kept;
        std::vector<unsigned char> cut =
            whole.count(e) != 0
                ? std::vector<unsigned char>()
                : zpdfCIDCFFSubset(e->program->buffer, static_cast<size_t>(e->program->length), keep, &kept);
        if (cut.empty()) {
            // The program goes out whole here, so the set must list the CIDs it contains rather
            // than those shown. They are looked up only where an object was numbered for the set.
            if (e->cidSetObject > 0)
                cids[e] = zpdfCIDCFFCids(e->program->buffer, static_cast<size_t>(e->program->length));
            continue;
        }
        std::string listed;
        for (uint16_t c : kept)
            listed += std::to_string(c) + " ";
        tagSubset(e, listed);
        // writeCIDSet takes the size of its bit table from the last entry, which makes this
        // sorting necessary and not a matter of tidiness.
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        cids[e] = std::move(kept);
        subsets[e] = std::move(cut);
    }
    return subsets;
}

// The programs made for fonts of widths of their own (zpdf_setFontWithWidths)
// written with each shown code's glyph advancing by its font's width for it
// (subset or whole, as the subset writer left them).
void advanceByWidths(_zpdf_doc* doc, std::map<const _zpdf_ext_font*, std::vector<unsigned char>>& programs)
{
    // Gathered by program and glyph, because several fonts may use one program. Where two codes or
    // fonts reach the same glyph, the last width given to it wins.
    std::map<const _zpdf_ext_font*, std::map<uint16_t, double>> advances;
    for (int i = 0; i < doc->fontCount; ++i) {
        const _zpdf_font* f = &doc->fonts[i];
        const _zpdf_ext_font* e = f->descriptor != nullptr ? f->descriptor->extFont : nullptr;
        if (f->kind != 2 || e == nullptr || !e->advancesByWidths || e->kind != 1 || e->program == nullptr ||
            e->program->buffer == nullptr || f->widths == nullptr)
            continue;
        std::map<uint16_t, double>& given = advances[e];
        // Keeps the code within the 256 bits of shownCodes and within the widths, which begin at
        // firstChar.
        for (int code = std::max(0, f->firstChar); code <= f->lastChar && code < 256; ++code) {
            if ((f->shownCodes[code >> 3] & (0x80 >> (code & 7))) == 0)
                continue;
            const double w = f->fineWidths != nullptr ? f->fineWidths[code - f->firstChar] : f->widths[code - f->firstChar];
            // Glyphs are looked up in the uncut program, even where a subset will be changed. That
            // works because zpdfTrueTypeSubset keeps the glyph ids.
            for (uint16_t g : zpdfTrueTypeGlyphsOfCode(e->program->buffer, static_cast<size_t>(e->program->length),
                                                       static_cast<unsigned char>(code)))
                given[g] = w;
        }
    }
    for (const auto& [e, given] : advances) {
        // Starts from the subset where there is one, so the new advances are added to the cut
        // instead of undoing it. If the change fails, the map keeps what it had.
        auto cut = programs.find(e);
        const bool whole = cut == programs.end();
        const unsigned char* data = whole ? e->program->buffer : cut->second.data();
        const size_t size = whole ? static_cast<size_t>(e->program->length) : cut->second.size();
        std::vector<unsigned char> made = zpdfTrueTypeWithAdvances(data, size, given);
        if (!made.empty())
            programs[e] = std::move(made);
    }
}

} // namespace

// Writes the fonts in the order of the array, each followed by what belongs to it. All subsets are
// made first, since they set the tags and glyph lists that even the first dictionary may print.
// zpdfNumberFonts must have run, because parts whose state is not 1 are passed over.
int zpdfWriteFonts(_zpdf_doc* doc)
{
    std::map<const _zpdf_ext_font*, std::vector<unsigned char>> subsets = trueTypeSubsets(doc);
    std::map<const _zpdf_ext_font*, Type1Cut> type1 = type1Subsets(doc);
    // The three makers of these subsets look at different kinds of program (1, 4 and 5), so
    // merging them into one map cannot replace an entry.
    for (auto& cut : cffSubsets(doc))
        subsets[cut.first] = std::move(cut.second);
    std::map<const _zpdf_ext_font*, std::vector<uint16_t>> cids;
    for (auto& cut : cidCffSubsets(doc, cids))
        subsets[cut.first] = std::move(cut.second);
    advanceByWidths(doc, subsets);
    // Stays empty, which tells writeFontData to write the program the font came with.
    std::vector<unsigned char> whole;
    for (int i = 0; i < doc->fontCount; ++i) {
        _zpdf_font* f = &doc->fonts[i];
        writeFontDict(doc, f);
        if (f->kind == 6)
            writeGlyphUnicode(doc, f);
        else if (f->unicodes != nullptr)
            writeUnicode(doc, f);
        _zpdf_font_desc* d = f->descriptor;
        if (f->kind <= 0 || d == nullptr)
            continue;
        if (d->state == 1) {
            // The descriptor names a CIDSet only when its CIDs are known. The same two conditions
            // decide below whether the set or a null object is written, so the two must be kept
            // alike.
            writeDescriptor(doc, f, d->extFont != nullptr && d->extFont->cidSetObject > 0 &&
                                        !cids[d->extFont].empty());
            d->state = 2;
        }
        if (f->kind == 3 && f->cid != nullptr && f->cid->state == 1) {
            writeDescendant(doc, f);
            f->cid->state = 2;
        }
        if (f->kind == 6)
            writeGlyphDescendant(doc, f);
        _zpdf_ext_font* e = d->extFont;
        // The test of the state writes a program once, with the first font that uses it, and the
        // flags of that font's descriptor are the ones that count for it.
        if ((f->kind == 2 || f->kind == 6) && e != nullptr && e->state == 1) {
            if (isType3(f))
                writeGlyphProcedures(doc, e);
            else if (type1.count(e) != 0)
                writeFontData(doc, e, d->flags, type1[e].program, type1[e].lengths);
            else
                writeFontData(doc, e, d->flags, subsets.count(e) != 0 ? subsets[e] : whole);
            if (e->cidSetObject > 0 && !cids[e].empty()) {
                writeCIDSet(doc, e, cids[e]);
            } else if (e->cidSetObject > 0) {
                // Numbered, but the program's CIDs cannot be told.
                _zpdf_FillAndWriteIndirectObjectBegin(doc, e->cidSetObject);
                _zpdf_pdfWrite(doc, "null\n");
                _zpdf_FillAndWriteIndirectObjectEnd(doc);
            }
            e->state = 2;
        }
    }
    return 0;
}

// Numbers only encodings with a name. Those without one are written inside the font dictionaries
// and need no object. It has to run before the fonts are written, as their dictionaries refer to
// these numbers.
void zpdfNumberEncodingDicts(_zpdf_doc* doc, int* next)
{
    for (_zpdf_encoding_dict* e = doc->encodingDictsHead; e != nullptr; e = e->next)
        if (e->name != nullptr)
            e->objectNumber = (*next)++;
}

// Writes the objects numbered by zpdfNumberEncodingDicts, passing over the same nameless entries.
// The differences are written by length, from the same kind of text that namesOfShownCodes reads.
int zpdfWriteEncodingDicts(_zpdf_doc* doc)
{
    for (_zpdf_encoding_dict* e = doc->encodingDictsHead; e != nullptr; e = e->next) {
        if (e->name == nullptr)
            continue;
        _zpdf_FillAndWriteIndirectObjectBegin(doc, e->objectNumber);
        _zpdf_pdfWrite(doc, "<<\n/Type /Encoding\n");
        if (e->baseEncoding != nullptr && e->baseEncoding[0] != '\0')
            zpdfPrintf(doc, "/BaseEncoding /%s\n", e->baseEncoding);
        if (e->differences != nullptr && e->differencesLength > 0) {
            _zpdf_pdfWrite(doc, "/Differences [ ");
            _zpdf_pdfBinaryWrite(doc, e->differences, static_cast<size_t>(e->differencesLength));
            _zpdf_pdfWrite(doc, " ]\n");
        }
        _zpdf_pdfWrite(doc, ">>\n");
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
    }
    return 0;
}

// Writes the font entry of a page's resources, pairing each resource name with its font's object,
// or nothing for a page without fonts. The fonts must be numbered by then. Indices outside the
// font array are passed over, so a stale one gives no broken reference.
void zpdfWritePageFonts(_zpdf_doc* doc, const _zpdf_page_info* info)
{
    if (info == nullptr || info->fontRefCount == 0)
        return;
    _zpdf_pdfWrite(doc, "/Font <<\n");
    for (const _zpdf_index_node* n = info->fontRefs; n != nullptr; n = n->next)
        if (n->index >= 0 && n->index < doc->fontCount)
            zpdfPrintf(doc, "/%s %d 0 R\n", doc->fonts[n->index].resourceName, doc->fonts[n->index].objectNumber);
    _zpdf_pdfWrite(doc, ">>\n");
}

// Gives a string of letters a single value that fits in a font's unicodes, where readingHex turns
// it back into the letters. Equal strings get equal values. Bad arguments give -1, and where the
// string cannot be kept, its first letter stands in for it, so the glyph still reads as something.
int32_t zpdf_unicodeString(_zpdf_doc* doc, const int32_t* values, int count)
{
    if (doc == nullptr || values == nullptr || count <= 0)
        return -1;
    // One letter needs no entry: the value is the letter itself, below the range used for strings.
    if (count == 1)
        return values[0];
    // A glyph stands for a few letters: a longer string is no reading of one.
    const int MAX_LETTERS = 32;
    if (count > MAX_LETTERS)
        return values[0];
    try {
        if (doc->unicodeStrings == nullptr)
            doc->unicodeStrings = new _zpdf_unicode_strings;
        _zpdf_unicode_strings* kept = doc->unicodeStrings;
        std::vector<int32_t> string(values, values + count);
        auto known = kept->values.find(string);
        if (known != kept->values.end())
            return known->second;
        // Stops before the values would run past the largest 32-bit integer.
        if (kept->strings.size() >= static_cast<size_t>(INT32_MAX - FIRST_STRING_VALUE))
            return values[0];
        // The first string gets 0x110000 and the second 0x110001. Both lie above any real code
        // point, so they cannot be mistaken for a letter.
        const int32_t value = FIRST_STRING_VALUE + static_cast<int32_t>(kept->strings.size());
        // The string is stored before its value is entered in the map. If the second step runs out
        // of memory, no value without a string behind it has been recorded.
        kept->strings.push_back(string);
        kept->values.emplace(std::move(string), value);
        return value;
    } catch (const std::bad_alloc&) {
        return values[0];
    }
}

// Frees the kept strings, after which the values given out for them no longer lead to letters, so
// the ToUnicode maps must be written by then. Clearing the pointer makes a second call harmless
// and lets zpdf_unicodeString start afresh.
void zpdfFreeUnicodeStrings(_zpdf_doc* doc)
{
    delete doc->unicodeStrings;
    doc->unicodeStrings = nullptr;
}
