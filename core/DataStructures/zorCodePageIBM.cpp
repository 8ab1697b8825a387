// IBM's code pages by number, for a code page that names its number (a CPGID
// such as 37, 500 or 1140, or an AFP code page such as T1001140) but has no
// code page file: the system's iconv knows the EBCDIC code pages as IBM037,
// IBM500, IBM1140 and so on. Each code point gets its Unicode value from
// iconv, the Windows-1252 code the outputs use for it, and the glyph name
// (GCGID) that AFP fonts index their characters by.

#include "zorCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "zorException.h"
#include "zorGCGID2UnicodeDef.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// W038: characters named by GCGIDs no table gives a letter for; the message
// names the first few.
const int GCGIDS_WITHOUT_LETTER = 38;
const int MAX_NAMED_GCGIDS = 8;

// A character of the IBM EBCDIC code pages and the GCGID (CDRA graphic
// character global id) AFP fonts index it by.
struct GcgidLetter {
    const char* gcgid;
    int unicode;
};

#include "zorCodePageGcgids.inc"

// The Windows-1252 code of a Unicode value; 0 for one it lacks (as
// "nomatch" in a code page file).
unsigned char windows1252Of(int unicode)
{
    for (int b = 0x20; b < 0x100; ++b)
        if (zorUtils::windows1252ToUnicode(static_cast<unsigned char>(b)) == unicode)
            return static_cast<unsigned char>(b);
    return 0;
}

const char* ibmGlyphName(int unicode)
{
    const GcgidLetter* end = kLetterGcgids + sizeof kLetterGcgids / sizeof kLetterGcgids[0];
    const GcgidLetter* at = std::lower_bound(kLetterGcgids, end, unicode,
                                             [](const GcgidLetter& g, int u) { return g.unicode < u; });
    return at != end && at->unicode == unicode ? at->gcgid : nullptr;
}

// One iconv conversion, closed with the object.
class IbmConversion {
public:
    IbmConversion(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~IbmConversion()
    {
        if (ok())
            iconv_close(cd);
    }
    IbmConversion(const IbmConversion&) = delete;
    IbmConversion& operator=(const IbmConversion&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    // The bytes that in converts to, empty when it cannot be converted.
    std::string convert(const std::string& in)
    {
        char out[16];
        char* ip = const_cast<char*>(in.data());
        char* op = out;
        size_t il = in.size(), ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0)
            return std::string();
        return std::string(out, sizeof out - ol);
    }

private:
    iconv_t cd;
};

// The Unicode value of each code point of an IBM code page, -1 for code
// points it does not define. False when iconv does not know the name.
bool ibmUnicodes(const char* iconvName, int unicodes[256])
{
    IbmConversion toUnicode("UTF-32LE", iconvName);
    if (!toUnicode.ok())
        return false;
    for (int code = 0; code < 256; ++code) {
        const std::string u = toUnicode.convert(std::string(1, static_cast<char>(code)));
        unicodes[code] = u.size() == 4 ? static_cast<unsigned char>(u[0]) | static_cast<unsigned char>(u[1]) << 8 |
                                             static_cast<unsigned char>(u[2]) << 16
                                       : -1;
    }
    return true;
}

} // namespace

int zorCodePage::unicodeOfGcgid(const char* gcgid)
{
    if (gcgid == nullptr || *gcgid == '\0')
        return -1;
    // GCGIDs are upper case; a code page may write them in either.
    char key[9] = {};
    for (size_t i = 0; i < 8 && gcgid[i] != '\0'; ++i)
        key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(gcgid[i])));
    const GcgidLetter* end = kGcgidLetters + sizeof kGcgidLetters / sizeof kGcgidLetters[0];
    const GcgidLetter* at = std::lower_bound(kGcgidLetters, end, key, [](const GcgidLetter& g, const char* k) {
        return std::strcmp(g.gcgid, k) < 0;
    });
    if (at != end && std::strlen(gcgid) == 8 && std::strcmp(at->gcgid, key) == 0)
        return at->unicode;
    zorGCGID2UnicodeDef* table = zorGlobalDSPool::getSingleton()->getGCGID2UnicodeDef();
    return table != nullptr && table->isLoaded() ? table->getUnicodeValue(gcgid) : -1;
}

void zorCodePage::takeLettersFromGcgids(bool ownTable)
{
    if (cpTable == nullptr)
        return;
    // Each entry's letter: its GCGID's where one is known, else the one the
    // loaded table gives (its Unicode column, or the Windows-1252 reading
    // of its single-byte code where the table has none) when that table is
    // the code page's own; U+FFFD when it is only a default's.
    bool named = false;
    for (int cp = 0; cp < size && !named; ++cp)
        named = cpTable[cp] != nullptr && unicodeOfGcgid(cpTable[cp]->getGlyphName()) >= 0;
    if (!named)
        return;
    std::string unknown;
    int unknownCount = 0;
    for (int cp = 0; cp < size; ++cp) {
        tagCPMapping* e = cpTable[cp];
        if (e == nullptr)
            continue;
        const int u = unicodeOfGcgid(e->getGlyphName());
        if (u >= 0) {
            e->unicode = u;
            e->singleByte = windows1252Of(u);
        } else if (!ownTable && !zorUtils::isEmpty(e->getGlyphName())) {
            e->unicode = 0xFFFD;
            e->singleByte = 0;
            if (++unknownCount <= MAX_NAMED_GCGIDS)
                unknown += (unknown.empty() ? "" : ", ") + std::string(e->getGlyphName());
        } else if (!cpUnicode) {
            e->unicode = zorUtils::windows1252ToUnicode(e->singleByte);
        }
    }
    if (unknownCount > 0) {
        if (unknownCount > MAX_NAMED_GCGIDS)
            unknown += ", ...";
        delete new zorException(__FILE__, __LINE__, zorException::TYPE_WARNING, GCGIDS_WITHOUT_LETTER,
                                zorException::SEVERITY_WARNING, true, getCodePageName() != nullptr ? getCodePageName() : "(null)",
                                unknownCount, unknown.c_str());
    }
    cpUnicode = true;
    dropGlyphIndex();
    for (auto& page : unicodePages) {
        delete[] page;
        page = nullptr;
    }
    for (int b = 0; b < size; ++b)
        sbTable[b] = nullptr;
    // A letter the code page names by GCGID wins its single-byte code and
    // its Unicode value over a code point that only the loaded table gives
    // it: the reverse lookups find the code point the font draws it with.
    const char* defName = getDefaultCharName() != nullptr ? getDefaultCharName() : "";
    for (bool byGcgid : {false, true})
        for (int cp = 0; cp < size; ++cp) {
            tagCPMapping* e = cpTable[cp];
            if (e == nullptr || (unicodeOfGcgid(e->getGlyphName()) >= 0) != byGcgid)
                continue;
            if (e->unicode > 0) {
                enterUnicode(e, e->unicode);
                if (e->singleByte != 0)
                    sbTable[e->singleByte] = e;
            }
            if (byGcgid && zorString::compare(e->getGlyphName(), defName, true))
                defGCGIDUniCode = e->unicode;
        }
}

bool zorCodePage::isIBMCodePage(int number)
{
    return zorCodePage().findIBM(number);
}

bool zorCodePage::findIBM(int number)
{
    if (number <= 0)
        return false;
    char iconvName[16];
    for (const char* form : {"IBM%03d", "IBM%d", "CP%03d"}) {
        std::snprintf(iconvName, sizeof iconvName, form, number);
        int unicodes[256];
        if (!ibmUnicodes(iconvName, unicodes))
            continue;
        // A single-byte code page defines most of its 256 code points; a
        // stateful double-byte one is no table of single bytes.
        int defined = 0;
        for (int u : unicodes)
            defined += u >= 0;
        if (defined < 128)
            return false;
        setMapFileName(iconvName);
        return true;
    }
    return false;
}

int zorCodePage::fillFromIBM()
{
    int unicodes[256];
    if (getMapFileName() == nullptr || !ibmUnicodes(getMapFileName(), unicodes)) {
        setMapFileName(nullptr);
        mapFileLocation = MAP_PAGEDEF_DEFAULT;
        return fillCodePageArray();
    }
    const bool keepNames = cpTable != nullptr && isFound();
    dropGlyphIndex();
    if (!cpTable)
        createAndInitMappingTable(size < 1 ? 256 : size);
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const unsigned char d = static_cast<unsigned char>(ini ? ini->getCodePageDefaultCharacter() : ' ');
    // The same preset as a code page file's: code points the code page does
    // not define show as the default character.
    presetTables(d);
    cpUnicode = true;
    const char* defName = getDefaultCharName() ? getDefaultCharName() : "";
    IbmConversion toAnsi("CP1252", "UTF-32LE");
    for (int code = 0; code < 256 && code < size; ++code) {
        const int u = unicodes[code];
        // A control (EBCDIC's X'00' to X'3F' and X'FF', the C0 and C1 codes
        // of an ASCII-based page) is no letter a font has: such a byte in a
        // text is the default character, a blank, as in a code page file
        // that leaves it out, never a font's empty glyph.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            continue;
        tagCPMapping* e = cpTable[code];
        const std::string in{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                             static_cast<char>((u >> 16) & 0xFF), 0};
        const std::string ansi = toAnsi.ok() ? toAnsi.convert(in) : std::string();
        // A character Windows-1252 lacks has no single-byte code, as
        // "nomatch" in a code page file.
        e->singleByte = ansi.size() == 1 ? static_cast<unsigned char>(ansi[0]) : 0;
        if (!keepNames) {
            delete e->glyphName;
            const char* gcgid = ibmGlyphName(u);
            e->glyphName = gcgid ? new zorString(gcgid) : nullptr;
        }
        e->unicode = u;
        if (e->getGlyphName() && zorString::compare(e->getGlyphName(), defName, true))
            defGCGIDUniCode = u;
        enterUnicode(e, u);
        sbTable[e->singleByte] = e;
        if (u == '?') {
            // The question mark stands for characters the code page lacks.
            tagCPMapping* def = new tagCPMapping();
            def->singleByte = '?';
            def->codePoint = static_cast<unsigned char>(code);
            def->unicode = u;
            setDefCharValue(def);
        }
    }
    return 1;
}
