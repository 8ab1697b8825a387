// IBM's code pages by number, for a code page that names its number (a CPGID
// such as 37, 500 or 1140, or an AFP code page such as T1001140) but has no
// code page file: the system's iconv knows the EBCDIC code pages as IBM037,
// IBM500, IBM1140 and so on. Each code point gets its Unicode value from
// iconv, the Windows-1252 code the outputs use for it, and the glyph name
// (GCGID) that AFP fonts index their characters by.

#include "zorCodePage.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "zorGCGID2UnicodeDef.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// Unicode value -> GCGID of the characters of the Latin-1 EBCDIC code pages
// (CDRA graphic character global ids), in Unicode order.
struct IbmGlyph {
    int unicode;
    const char* gcgid;
};

const IbmGlyph kIbmGlyphs[] = {
    {0x0020, "SP010000"}, {0x0021, "SP020000"}, {0x0022, "SP040000"}, {0x0023, "SM010000"},
    {0x0024, "SC030000"}, {0x0025, "SM020000"}, {0x0026, "SM030000"}, {0x0027, "SP050000"},
    {0x0028, "SP060000"}, {0x0029, "SP070000"}, {0x002A, "SM040000"}, {0x002B, "SA010000"},
    {0x002C, "SP080000"}, {0x002D, "SP100000"}, {0x002E, "SP110000"}, {0x002F, "SP120000"},
    {0x0030, "ND100000"}, {0x0031, "ND010000"}, {0x0032, "ND020000"}, {0x0033, "ND030000"},
    {0x0034, "ND040000"}, {0x0035, "ND050000"}, {0x0036, "ND060000"}, {0x0037, "ND070000"},
    {0x0038, "ND080000"}, {0x0039, "ND090000"}, {0x003A, "SP130000"}, {0x003B, "SP140000"},
    {0x003C, "SA030000"}, {0x003D, "SA040000"}, {0x003E, "SA050000"}, {0x003F, "SP150000"},
    {0x0040, "SM050000"}, {0x0041, "LA020000"}, {0x0042, "LB020000"}, {0x0043, "LC020000"},
    {0x0044, "LD020000"}, {0x0045, "LE020000"}, {0x0046, "LF020000"}, {0x0047, "LG020000"},
    {0x0048, "LH020000"}, {0x0049, "LI020000"}, {0x004A, "LJ020000"}, {0x004B, "LK020000"},
    {0x004C, "LL020000"}, {0x004D, "LM020000"}, {0x004E, "LN020000"}, {0x004F, "LO020000"},
    {0x0050, "LP020000"}, {0x0051, "LQ020000"}, {0x0052, "LR020000"}, {0x0053, "LS020000"},
    {0x0054, "LT020000"}, {0x0055, "LU020000"}, {0x0056, "LV020000"}, {0x0057, "LW020000"},
    {0x0058, "LX020000"}, {0x0059, "LY020000"}, {0x005A, "LZ020000"}, {0x005B, "SM060000"},
    {0x005C, "SM070000"}, {0x005D, "SM080000"}, {0x005E, "SD150000"}, {0x005F, "SP090000"},
    {0x0060, "SD130000"}, {0x0061, "LA010000"}, {0x0062, "LB010000"}, {0x0063, "LC010000"},
    {0x0064, "LD010000"}, {0x0065, "LE010000"}, {0x0066, "LF010000"}, {0x0067, "LG010000"},
    {0x0068, "LH010000"}, {0x0069, "LI010000"}, {0x006A, "LJ010000"}, {0x006B, "LK010000"},
    {0x006C, "LL010000"}, {0x006D, "LM010000"}, {0x006E, "LN010000"}, {0x006F, "LO010000"},
    {0x0070, "LP010000"}, {0x0071, "LQ010000"}, {0x0072, "LR010000"}, {0x0073, "LS010000"},
    {0x0074, "LT010000"}, {0x0075, "LU010000"}, {0x0076, "LV010000"}, {0x0077, "LW010000"},
    {0x0078, "LX010000"}, {0x0079, "LY010000"}, {0x007A, "LZ010000"}, {0x007B, "SM110000"},
    {0x007C, "SM130000"}, {0x007D, "SM140000"}, {0x007E, "SD190000"}, {0x00A0, "SP300000"},
    {0x00A1, "SP030000"}, {0x00A2, "SC040000"}, {0x00A3, "SC020000"}, {0x00A4, "SC010000"},
    {0x00A5, "SC050000"}, {0x00A6, "SM650000"}, {0x00A7, "SM240000"}, {0x00A8, "SD170000"},
    {0x00A9, "SM520000"}, {0x00AA, "SM210000"}, {0x00AB, "SP170000"}, {0x00AC, "SM660000"},
    {0x00AD, "SP320000"}, {0x00AE, "SM530000"}, {0x00AF, "SM150000"}, {0x00B0, "SM190000"},
    {0x00B1, "SA020000"}, {0x00B2, "ND021000"}, {0x00B3, "ND031000"}, {0x00B4, "SD110000"},
    {0x00B5, "SM170000"}, {0x00B6, "SM250000"}, {0x00B7, "SD630000"}, {0x00B8, "SD410000"},
    {0x00B9, "ND011000"}, {0x00BA, "SM200000"}, {0x00BB, "SP180000"}, {0x00BC, "NF040000"},
    {0x00BD, "NF010000"}, {0x00BE, "NF050000"}, {0x00BF, "SP160000"}, {0x00C0, "LA140000"},
    {0x00C1, "LA120000"}, {0x00C2, "LA160000"}, {0x00C3, "LA200000"}, {0x00C4, "LA180000"},
    {0x00C5, "LA280000"}, {0x00C6, "LA520000"}, {0x00C7, "LC420000"}, {0x00C8, "LE140000"},
    {0x00C9, "LE120000"}, {0x00CA, "LE160000"}, {0x00CB, "LE180000"}, {0x00CC, "LI140000"},
    {0x00CD, "LI120000"}, {0x00CE, "LI160000"}, {0x00CF, "LI180000"}, {0x00D0, "LD620000"},
    {0x00D1, "LN200000"}, {0x00D2, "LO140000"}, {0x00D3, "LO120000"}, {0x00D4, "LO160000"},
    {0x00D5, "LO200000"}, {0x00D6, "LO180000"}, {0x00D7, "SA070000"}, {0x00D8, "LO620000"},
    {0x00D9, "LU140000"}, {0x00DA, "LU120000"}, {0x00DB, "LU160000"}, {0x00DC, "LU180000"},
    {0x00DD, "LY120000"}, {0x00DE, "LT640000"}, {0x00DF, "LS610000"}, {0x00E0, "LA130000"},
    {0x00E1, "LA110000"}, {0x00E2, "LA150000"}, {0x00E3, "LA190000"}, {0x00E4, "LA170000"},
    {0x00E5, "LA270000"}, {0x00E6, "LA510000"}, {0x00E7, "LC410000"}, {0x00E8, "LE130000"},
    {0x00E9, "LE110000"}, {0x00EA, "LE150000"}, {0x00EB, "LE170000"}, {0x00EC, "LI130000"},
    {0x00ED, "LI110000"}, {0x00EE, "LI150000"}, {0x00EF, "LI170000"}, {0x00F0, "LD630000"},
    {0x00F1, "LN190000"}, {0x00F2, "LO130000"}, {0x00F3, "LO110000"}, {0x00F4, "LO150000"},
    {0x00F5, "LO190000"}, {0x00F6, "LO170000"}, {0x00F7, "SA060000"}, {0x00F8, "LO610000"},
    {0x00F9, "LU130000"}, {0x00FA, "LU110000"}, {0x00FB, "LU150000"}, {0x00FC, "LU170000"},
    {0x00FD, "LY110000"}, {0x00FE, "LT630000"}, {0x00FF, "LY170000"}, {0x20AC, "SC200000"},
};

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
    size_t low = 0, high = sizeof kIbmGlyphs / sizeof kIbmGlyphs[0];
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (kIbmGlyphs[mid].unicode == unicode)
            return kIbmGlyphs[mid].gcgid;
        if (kIbmGlyphs[mid].unicode < unicode)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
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
    for (const IbmGlyph& g : kIbmGlyphs)
        if (strcasecmp(g.gcgid, gcgid) == 0)
            return g.unicode;
    zorGCGID2UnicodeDef* table = zorGlobalDSPool::getSingleton()->getGCGID2UnicodeDef();
    return table != nullptr && table->isLoaded() ? table->getUnicodeValue(gcgid) : -1;
}

void zorCodePage::takeLettersFromGcgids()
{
    if (cpTable == nullptr)
        return;
    // Each entry's letter: its GCGID's where one is known, else the one the
    // loaded table gives (its Unicode column, or the Windows-1252 reading
    // of its single-byte code where the table has none).
    bool named = false;
    for (int cp = 0; cp < size && !named; ++cp)
        named = cpTable[cp] != nullptr && unicodeOfGcgid(cpTable[cp]->getGlyphName()) >= 0;
    if (!named)
        return;
    for (int cp = 0; cp < size; ++cp) {
        tagCPMapping* e = cpTable[cp];
        if (e == nullptr)
            continue;
        const int u = unicodeOfGcgid(e->getGlyphName());
        if (u >= 0) {
            e->unicode = u;
            e->singleByte = windows1252Of(u);
        } else if (!cpUnicode) {
            e->unicode = zorUtils::windows1252ToUnicode(e->singleByte);
        }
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
        if (u < 0)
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
