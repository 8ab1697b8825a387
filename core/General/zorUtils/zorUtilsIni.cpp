// zorUtils: INI-style lines and sections, standard OCA colours and the
// settings' colour table, MIME types, paper sizes, trimmed images, owned
// texts of records and the masking of secrets in parameter lists.
#include "zorUtils.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "velmora.h"
#include "zorColor.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorSize.h"
#include "zorString.h"

namespace {

// Colour spaces of zorGraphicObject::zorColorSpace used here.
const int kSpaceRGB = 1;
const int kSpaceCMYK = 2;
const int kSpaceSOCA = 5;

// Slots of the settings' colour table.
const int kColorTableSize = 18;
const int kGraySlot = 15;

zorIni* getIni()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    return pool ? pool->getIni() : nullptr;
}

// The standard OCA colours: name looked up in the settings and the built-in
// RGB value (packed red | green << 8 | blue << 16) when there is no entry.
struct OcaColor {
    unsigned long code;
    const char* name;
    unsigned long rgb;
};
const OcaColor kOcaColors[] = {
    {0x0001, "Blue", 0xFF0000},   {0xFF01, "Blue", 0xFF0000},
    {0x0002, "Red", 0x0000FF},    {0xFF02, "Red", 0x0000FF},
    {0x0003, "Pink", 0xFF00FF},   {0xFF03, "Pink", 0xFF00FF},
    {0x0004, "Green", 0x00FF00},  {0xFF04, "Green", 0x00FF00},
    {0x0005, "Cyan", 0xFFFF00},   {0xFF05, "Cyan", 0xFFFF00},
    {0x0006, "Yellow", 0x00FFFF}, {0xFF06, "Yellow", 0x00FFFF},
    {0x0007, "White", 0xFFFFFF},  {0x0008, "Black", 0x000000},
    {0x0009, "DarkBlue", 0xAA0000},   {0x000A, "Orange", 0x0080FF},
    {0x000B, "Purple", 0xAA00AA},     {0x000C, "DarkGreen", 0x009200},
    {0x000D, "DarkCyan", 0xAA9200},   {0x000E, "Mustard", 0x02A0C4},
    {0x000F, "Gray", 0x838383},       {0x0010, "Brown", 0x003090},
    {0xFF08, "Medium", 0xFFFFFF},
};
const char* const kDefaultColorName = "Default";

// Codes of the colour names of the settings' colour list. Code 3 is named
// "Pink" in the colour table and "Magenta" by the AFP output; both count.
struct NamedCode {
    const char* name;
    unsigned long code;
};
const NamedCode kNamedCodes[] = {
    {"Default", 0},    {"Blue", 1},       {"Red", 2},        {"Pink", 3},
    {"Magenta", 3},    {"Green", 4},      {"Cyan", 5},       {"Yellow", 6},
    {"White", 7},      {"Black", 8},      {"DarkBlue", 9},   {"Orange", 10},
    {"Purple", 11},    {"DarkGreen", 12}, {"DarkCyan", 13},  {"Mustard", 14},
    {"Gray", 15},      {"Brown", 16},     {"Medium", 0xFF08},
};

// Built-in RGB triples of the OCA colours and their codes. Black is code 0
// here: only a list entry named Black gives 8.
struct RgbCode {
    unsigned char r, g, b;
    unsigned long code;
};
const RgbCode kRgbCodes[] = {
    {0x00, 0x00, 0x00, 0},  {0x00, 0x00, 0xAA, 9},  {0x00, 0x00, 0xFF, 1},
    {0x00, 0x92, 0x00, 12}, {0x00, 0x92, 0xAA, 13}, {0x00, 0xFF, 0x00, 4},
    {0x00, 0xFF, 0xFF, 5},  {0x83, 0x83, 0x83, 15}, {0x90, 0x30, 0x00, 16},
    {0xAA, 0x00, 0xAA, 11}, {0xC4, 0xA0, 0x02, 14}, {0xFF, 0x00, 0x00, 2},
    {0xFF, 0x00, 0xFF, 3},  {0xFF, 0x80, 0x00, 10}, {0xFF, 0xFF, 0x00, 6},
    {0xFF, 0xFF, 0xFF, 7},
};

void entryRGB(const zorColor* c, unsigned char& r, unsigned char& g, unsigned char& b)
{
    const unsigned long v = c->getRGB();
    r = static_cast<unsigned char>((v >> 8) & 0xFF);
    g = static_cast<unsigned char>((v >> 16) & 0xFF);
    b = static_cast<unsigned char>((v >> 24) & 0xFF);
}

double rgbDistance(const zorColor* c, unsigned char r, unsigned char g, unsigned char b)
{
    unsigned char er, eg, eb;
    entryRGB(c, er, eg, eb);
    const double dr = double(er) - r, dg = double(eg) - g, db = double(eb) - b;
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// The standard paper sizes in inches, single precision as stored.
struct PaperSize {
    const char* name;
    float width;
    float height;
};
const PaperSize stdPaperSize[37] = {
    {"A0", 33.11f, 46.81f},
    {"A1", 23.39f, 33.11f},
    {"A2", 16.54f, 23.39f},
    {"A3", 11.69f, 16.54f},
    {"A4", 8.27f, 11.69f},
    {"A5", 5.83f, 8.27f},
    {"A6", 4.13f, 5.83f},
    {"A7", 2.91f, 4.13f},
    {"A8", 2.05f, 2.91f},
    {"A9", 1.46f, 2.05f},
    {"A10", 1.02f, 1.46f},
    {"B0", 39.37f, 55.67f},
    {"B1", 27.87f, 39.37f},
    {"B2", 19.67f, 27.87f},
    {"B3", 12.87f, 19.67f},
    {"B4", 9.87f, 12.87f},
    {"B5", 7.0f, 9.87f},
    {"B6", 5.0f, 7.0f},
    {"B7", 3.5f, 5.0f},
    {"B8", 2.5f, 3.5f},
    {"B9", 1.75f, 2.5f},
    {"B10", 1.25f, 1.75f},
    {"C0", 36.12f, 51.0f},
    {"C1", 25.5f, 36.12f},
    {"C2", 18.0f, 25.5f},
    {"C3", 12.75f, 18.0f},
    {"C4", 9.0f, 12.75f},
    {"C5", 6.37f, 9.0f},
    {"C6", 4.5f, 6.37f},
    {"C7", 3.25f, 4.5f},
    {"C8", 2.25f, 3.25f},
    {"C9", 1.67f, 2.25f},
    {"C10", 1.12f, 1.67f},
    {"4A0", 66.25f, 93.37f},
    {"2A0", 46.75f, 66.25f},
    {"Letter", 8.5f, 11.0f},
    {"Ledger", 11.0f, 17.0f},
};

// The line itself is not shown: a settings line may hold a password.
void warnLineCut(int limit)
{
    if (!zorGlobalDSPool::isQuietMode())
        fprintf(pSTDERR, "Warning! Line longer than %d characters cut\n", limit);
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        log->logInfo("Warning! Line longer than %d characters cut", limit);
}

// Reads one whole line (line end included) of any length into line.
// Returns false at the end of the file with nothing read.
bool readWhole(FILE* file, std::string& line)
{
    line.clear();
    char chunk[512];
    while (fgets(chunk, sizeof chunk, file)) {
        line += chunk;
        if (!line.empty() && line.back() == '\n')
            return true;
    }
    if (ferror(file))
        throw new zorException(__FILE__, __LINE__, zorException::FILE_READ_ERROR,
                               zorException::SEVERITY_ERROR, true);
    return !line.empty();
}

// A "-name:value" or "name=value" word of a parameter list with the secrets
// it carries replaced by zorUtils::MASKED_SECRET.
std::string maskWord(const std::string& word)
{
    const std::string masked(zorUtils::MASKED_SECRET);
    size_t nameStart = 0, sep;
    if (!word.empty() && word[0] == '-' && (sep = word.find(':')) != std::string::npos) {
        // A mistyped "--ps:" is echoed as unknown: mask it all the same.
        nameStart = word.find_first_not_of('-');
        if (nameStart > sep)
            nameStart = sep;
    } else if ((sep = word.find('=')) == std::string::npos) {
        return word;
    }
    std::string name = word.substr(nameStart, sep - nameStart);
    for (char& c : name)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    std::string value = word.substr(sep + 1);
    if (value.empty())
        return word;

    if (name == "ps" || name == "pdfsecurity") {
        // [owner],[user],[key length],[permissions], after an optional
        // "...=" prefix: only the two passwords are hidden, so that the key
        // length and the permissions stay readable.
        size_t start = value.find('=');
        start = (start == std::string::npos) ? 0 : start + 1;
        std::string out = value.substr(0, start);
        size_t pos = start;
        for (int field = 1;; ++field) {
            size_t comma = value.find(',', pos);
            std::string f = value.substr(pos, comma == std::string::npos ? std::string::npos
                                                                         : comma - pos);
            out += (field <= 2 && !f.empty()) ? masked : f;
            if (comma == std::string::npos)
                break;
            out += ',';
            pos = comma + 1;
        }
        return word.substr(0, sep + 1) + out;
    }
    if (name.find("pwd") != std::string::npos || name.find("password") != std::string::npos ||
        name.find("passwd") != std::string::npos || name.find("secret") != std::string::npos)
        return word.substr(0, sep + 1) + masked;
    return word;
}

} // namespace

// ---------------------------------------------------------------------------
// Reading files and lines
// ---------------------------------------------------------------------------

char* zorUtils::readLine(FILE*& file, char* buf, int size, bool skipComments)
{
    if (!file || !buf || size < 1)
        return nullptr;
    for (;;) {
        if (!fgets(buf, size, file)) {
            buf[0] = 0;
            if (ferror(file))
                throw new zorException(__FILE__, __LINE__, zorException::FILE_READ_ERROR,
                                       zorException::SEVERITY_ERROR, true);
            return nullptr;
        }
        // A line longer than the buffer is cut here and the rest of it is read
        // over, so that the rest never comes back as a line of its own; the
        // cut is reported (readers that need whole lines use the zorString
        // form).
        size_t n = strlen(buf);
        if (n > 0 && buf[n - 1] != '\n' && static_cast<int>(n) == size - 1) {
            int c;
            bool more = false;
            while ((c = fgetc(file)) != EOF && c != '\n')
                more = more || c != '\r';
            if (c == EOF && ferror(file))
                throw new zorException(__FILE__, __LINE__, zorException::FILE_READ_ERROR,
                                       zorException::SEVERITY_ERROR, true);
            if (more)
                warnLineCut(size - 1);
        }
        if (skipComments && buf[0] == ';')
            continue;
        return buf;
    }
}

bool zorUtils::readLine(FILE*& file, zorString* line, bool skipComments)
{
    if (!file || !line)
        return false;
    std::string text;
    for (;;) {
        if (!readWhole(file, text)) {
            line->setValue("");
            return false;
        }
        if (skipComments && !text.empty() && text[0] == ';')
            continue;
        line->setValue(text.c_str());
        return true;
    }
}

bool zorUtils::goToSection(const char* name, FILE* file, const char* fileName)
{
    if (!name || !*name || !file)
        return false;
    if (fseek(file, 0L, SEEK_SET) != 0)
        throw new zorException(__FILE__, __LINE__, zorException::FILE_SEEK_ERROR,
                               zorException::SEVERITY_ERROR, true, fileName ? fileName : "NULL");
    clearerr(file);
    // Lines are read whole, whatever their length, so that a long header (or
    // the tail of a long value) is never mistaken for another line.
    std::string line;
    while (readWhole(file, line)) {
        if (line.empty() || line[0] == ';' || line[0] == 0)
            continue;
        std::vector<char> work(line.begin(), line.end());
        work.push_back(0);
        char* text = stripSpaces(work.data());
        size_t n = strlen(text);
        if (n >= 2 && text[0] == '[' && text[n - 1] == ']') {
            text[n - 1] = 0;
            if (zorString::compare(text + 1, name, true))
                return true;
        }
    }
    return false;
}

char* zorUtils::fetchKeyOfLine(char* line)
{
    if (!line)
        return nullptr;
    stripSpaces(line);
    if (!*line || line[0] == ';')
        return nullptr;
    char* e = strchr(line, '=');
    if (!e || e == line)
        return nullptr;
    return newText(line, static_cast<size_t>(e - line));
}

bool zorUtils::isKeyFound(char* line, const char* key)
{
    if (!line || !key || !*key)
        return false;
    stripSpaces(line);
    if (!*line || line[0] == ';')
        return false;
    char* e = strchr(line, '=');
    if (!e)
        return false;
    std::vector<char> k(line, e);
    k.push_back(0);
    return zorString::compare(stripSpaces(k.data()), key, true);
}

namespace {

// The position just after the count-th separator from `from`; null when one
// is missing or is the last character of the line. A NUL separator is never
// found inside a line (strchr would return the terminator itself), so such a
// line has a single field.
const char* skipFields(const char* from, int count, char sep)
{
    for (int i = 0; i < count; ++i) {
        const char* p = strchr(from, sep);
        if (!p || !*p || !p[1])
            return nullptr;
        from = p + 1;
    }
    return from;
}

// A new text with the field at `from`, up to the next separator or the end of
// the line. An empty field (two separators in a row) gives an empty text, or
// null with emptyIsNull.
char* fieldText(const char* from, char sep, bool emptyIsNull)
{
    const char* f = strchr(from, sep);
    if (!f)
        return zorUtils::newText(from, strlen(from));
    if (f == from && emptyIsNull)
        return nullptr;
    return zorUtils::newText(from, static_cast<size_t>(f - from));
}

} // namespace

char* zorUtils::fetchValue(char* line, int n, char sep)
{
    if (!line || !*line || line[0] == ';' || n <= 0)
        return nullptr;
    char* e = strchr(line, '=');
    char* s = e ? strchr(e, sep) : nullptr;
    if (n == 1) {
        if (e && s && s > e) {
            if (s == e + 1)
                return nullptr;
            return newText(e + 1, static_cast<size_t>(s - e - 1));
        }
        if (e && !s) {
            if (!e[1])
                return nullptr;
            return newText(e + 1, strlen(e + 1));
        }
        return nullptr;
    }
    if (!s)
        return nullptr;
    // Separators are counted from the "=", so the first one found is s.
    const char* cur = skipFields(e, n - 1, sep);
    return cur ? fieldText(cur, sep, false) : nullptr; // an empty text for ",,"
}

char* zorUtils::fetchValueWithoutKey(char* line, int n, char sep)
{
    if (!line || !*line || line[0] == ';' || n <= 0)
        return nullptr;
    const char* cur = skipFields(line, n - 1, sep);
    return cur ? fieldText(cur, sep, true) : nullptr; // null for ",,"
}

namespace {

// Copies [from, to) into buf (at most size - 1 bytes) and strips it.
void copyField(char* buf, int size, const char* from, const char* to)
{
    size_t n = static_cast<size_t>(to - from);
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    memcpy(buf, from, n);
    buf[n] = 0;
    zorUtils::stripSpaces(buf);
}

// The start of the buffer forms: nothing for a null buf; an empty buf and
// false for a null, empty or comment line or a field number below 1;
// otherwise buf cleared to size zero bytes and true.
bool clearFieldBuffer(const char* line, int n, char* buf, int size)
{
    if (!buf || size < 1)
        return false;
    if (!line || !*line || line[0] == ';' || n <= 0) {
        buf[0] = 0;
        return false;
    }
    memset(buf, 0, static_cast<size_t>(size));
    return true;
}

} // namespace

void zorUtils::getValue(char* line, int n, char* buf, int size, char sep)
{
    if (!clearFieldBuffer(line, n, buf, size))
        return;
    char* e = strchr(line, '=');
    if (n == 1) {
        if (!e || !e[1])
            return;
        char* s = strchr(line, sep);
        const char* end = (s && s > e) ? s : line + strlen(line);
        copyField(buf, size, e + 1, end);
        return;
    }
    // Later fields count their separators from the start of the line; a NUL
    // separator ends the search at the terminator.
    char* cur = line;
    for (int i = 0; i < n - 1; ++i) {
        char* p = strchr(cur, sep);
        if (!p || !*p)
            return;
        cur = p + 1;
    }
    char* f = strchr(cur, sep);
    copyField(buf, size, cur, f ? f : cur + strlen(cur));
}

void zorUtils::getValueWithoutKey(char* line, int n, char* buf, int size, char sep)
{
    if (!clearFieldBuffer(line, n, buf, size))
        return;
    char* field = fetchValueWithoutKey(line, n, sep);
    if (field) {
        copyField(buf, size, field, field + strlen(field));
        delete[] field;
    }
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

unsigned long zorUtils::toRGB(int space, unsigned long value)
{
    if (space != kSpaceSOCA)
        return value;
    const char* name = kDefaultColorName;
    unsigned long rgb = 0x000000;
    for (const OcaColor& c : kOcaColors) {
        if (c.code == value) {
            name = c.name;
            rgb = c.rgb;
            break;
        }
    }
    zorIni* ini = getIni();
    zorColor* entry = ini ? ini->getAFPColor(name) : nullptr;
    // Code 3 is "Pink" here and "Magenta" in the settings' standard list.
    if (!entry && ini && (value == 0x0003 || value == 0xFF03))
        entry = ini->getAFPColor("Magenta");
    if (entry) {
        unsigned char r, g, b;
        entryRGB(entry, r, g, b);
        return static_cast<unsigned long>(r) | (static_cast<unsigned long>(g) << 8) |
               (static_cast<unsigned long>(b) << 16);
    }
    return rgb;
}

bool zorUtils::doesAFPSOCAColorExist(unsigned long value, int space, unsigned long* code)
{
    if (space == kSpaceSOCA) {
        if (code)
            *code = value;
        return true;
    }
    if (space != kSpaceRGB)
        return false;
    const unsigned char r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;

    zorIni* ini = getIni();
    zorLinkedList<zorColor>* list = ini ? ini->getAFPColorList() : nullptr;
    if (list) {
        for (zorNode<zorColor>* n = list->getFirst(); n; n = list->getNext(n)) {
            zorColor* c = n->getInfo();
            if (!c)
                continue;
            unsigned char er, eg, eb;
            entryRGB(c, er, eg, eb);
            if (er != r || eg != g || eb != b)
                continue;
            // An entry of another name matches without naming a code.
            for (size_t i = 0; code != nullptr && i < sizeof kNamedCodes / sizeof kNamedCodes[0]; ++i) {
                if (zorString::compare(c->getName(), kNamedCodes[i].name, true)) {
                    *code = kNamedCodes[i].code;
                    break;
                }
            }
            return true;
        }
    }
    for (const RgbCode& rc : kRgbCodes) {
        if (rc.r == r && rc.g == g && rc.b == b) {
            if (code)
                *code = rc.code;
            return true;
        }
    }
    return false;
}

bool zorUtils::isWhite(int space, unsigned long value)
{
    switch (space) {
    case kSpaceRGB:
        return value == 0xFFFFFF;
    case kSpaceCMYK:
        return value == 0;
    case kSpaceSOCA:
        return value == 7;
    default:
        return false;
    }
}

bool zorUtils::isMediumColor(int space, unsigned long value)
{
    if (space == kSpaceCMYK)
        return value == 0;
    return value == 0xFFFFFF;
}

bool zorUtils::isSOCAColor(int space, unsigned long value, bool tolerant)
{
    if (space == kSpaceSOCA)
        return true;
    zorIni* ini = getIni();
    zorColor** table = ini ? ini->getAFPColorTable() : nullptr;
    if (space == kSpaceRGB)
        return getSpotColorFromRGB(table, value & 0xFF, (value >> 8) & 0xFF,
                                   (value >> 16) & 0xFF, tolerant) != nullptr;
    if (space == kSpaceCMYK)
        return getSpotColorFromCMYK(table, (value >> 24) & 0xFF, (value >> 16) & 0xFF,
                                    (value >> 8) & 0xFF, value & 0xFF, tolerant) != nullptr;
    return false;
}

zorColor* zorUtils::getSpotColorFromRGB(zorColor** table, unsigned char r, unsigned char g,
                                        unsigned char b, bool tolerant)
{
    if (!table)
        return nullptr;
    for (int i = 0; i < kColorTableSize; ++i)
        if (table[i] && table[i]->doesRGBMatch(r, g, b, tolerant))
            return table[i];
    return nullptr;
}

zorColor* zorUtils::getSpotColorFromCMYK(zorColor** table, unsigned char c, unsigned char m,
                                         unsigned char y, unsigned char k, bool tolerant)
{
    if (!table)
        return nullptr;
    for (int i = 0; i < kColorTableSize; ++i)
        if (table[i] && table[i]->doesCMYKMatch(c, m, y, k, tolerant))
            return table[i];
    return nullptr;
}

zorColor* zorUtils::getNearestSOCAColorFromRGB(zorColor** table, unsigned char r,
                                               unsigned char g, unsigned char b,
                                               double* distance)
{
    if (!table)
        return nullptr;

    // Greys near the gray entry's shading range map to gray, even when another
    // entry is nearer by distance.
    if (zorColor* gray = table[kGraySlot]) {
        const int t = gray->getTolerance() & 0xFF;
        const int lo = r - t < 0 ? 0 : r - t;
        const int hi = r + t > 255 ? 255 : r + t;
        const bool inShading = r >= gray->getMinShadingValue() && r <= gray->getMaxShadingValue();
        const bool greyish = (r == g && g == b) || (g >= lo && g <= hi && b >= lo && b <= hi);
        if (inShading && greyish) {
            // The distance is reported on this path too, so callers never read
            // a stale or uninitialised value.
            if (distance)
                *distance = rgbDistance(gray, r, g, b);
            return gray;
        }
    }

    zorColor* best = nullptr;
    double bestDistance = 1.7e308;
    for (int i = 0; i < kColorTableSize; ++i) {
        if (!table[i])
            continue;
        const double d = rgbDistance(table[i], r, g, b);
        if (d < bestDistance) {
            bestDistance = d;
            best = table[i];
            if (distance)
                *distance = d;
        }
    }
    return best;
}

zorColor* zorUtils::getNearestSOCAColorFromCMYK(zorColor** table, unsigned char c,
                                                unsigned char m, unsigned char y,
                                                unsigned char k, double* distance)
{
    if (!table)
        return nullptr;
    unsigned char r, g, b;
    zorColor::CMYK2RGB(c, m, y, k, &r, &g, &b);
    return getNearestSOCAColorFromRGB(table, r, g, b, distance);
}

// ---------------------------------------------------------------------------
// MIME types, paper sizes, trimmed images
// ---------------------------------------------------------------------------

const char* zorUtils::getMimeType(const char* format)
{
    if (!format || !*format)
        return "application/pdf";
    struct Mime {
        const char* format;
        const char* type;
    };
    // Registered media types: these become HTTP Content-Type headers.
    static const Mime kMime[] = {
        {"pdf", "application/pdf"}, {"pdfa", "application/pdf"},
        {"tif", "image/tiff"},      {"tiff", "image/tiff"},
        {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},
        {"afp", "application/afp"}, {"ascii", "text/plain"},
        {"png", "image/png"},       {"gif", "image/gif"},
        {"pcx", "image/vnd.zbrush.pcx"}, {"html", "text/html"},
    };
    for (const Mime& m : kMime)
        if (zorString::compare(format, m.format, true))
            return m.type;
    return "";
}

zorPaperSize zorUtils::getPaperSize(const char* name)
{
    zorPaperSize size = {0.0f, 0.0f};
    if (!name)
        return size;
    for (const PaperSize& p : stdPaperSize) {
        if (zorString::compare(name, p.name, true)) {
            size.width = p.width;
            size.height = p.height;
            break;
        }
    }
    return size;
}

tagSIZE zorUtils::getTrimSize(tagSIZE image, int resolution, tagSIZE area, int unitsPerInch,
                              int rotation, unsigned short xOffset, unsigned short yOffset)
{
    tagSIZE none = {0, 0};
    if (resolution <= 0 || unitsPerInch <= 0)
        return none;
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return none;
    // The image's extent in area units; the rotation does not change the rule.
    const float w = static_cast<float>(unitsPerInch) * image.cx / resolution;
    const float h = static_cast<float>(unitsPerInch) * image.cy / resolution;
    int64_t trimX = 0, trimY = 0;
    if (xOffset + w > area.cx)
        trimX = static_cast<int64_t>(0.5f + resolution * (xOffset + w - area.cx) / unitsPerInch);
    if (yOffset + h > area.cy)
        trimY = static_cast<int64_t>(0.5f + resolution * (yOffset + h - area.cy) / unitsPerInch);
    if (trimX == 0 && trimY == 0)
        return none;
    tagSIZE cut = {image.cx - trimX, image.cy - trimY};
    return cut;
}

unsigned char* zorUtils::trimDIBImage(unsigned char* data, int bitsPerPixel, tagSIZE* size,
                                      tagSIZE trim)
{
    if (!data || !size || bitsPerPixel <= 0 || size->cx <= 0 || size->cy <= 0)
        return nullptr;
    int64_t cutW = size->cx, cutH = size->cy;
    if (trim.cx < size->cx && trim.cy < size->cy) {
        cutW = trim.cx;
        cutH = trim.cy;
    } else if (trim.cx < size->cx) {
        cutW = trim.cx;
    } else if (trim.cy < size->cy) {
        cutH = trim.cy;
    }
    if (cutW <= 0)
        cutW = size->cx;
    if (cutH <= 0)
        cutH = size->cy;

    const int64_t bits = cutW * bitsPerPixel;
    const int rem = static_cast<int>(bits % 8);
    const int64_t rowLen = bits / 8 + (rem > 0 ? 1 : 0);
    const unsigned char lastMask = rem > 0 ? static_cast<unsigned char>(0xFF << (8 - rem)) : 0xFF;
    // Source rows are the image's full width packed to whole bytes; a row
    // that ends inside a byte is padded to the next byte, as bit images are.
    const int64_t srcRow = (size->cx * bitsPerPixel + 7) / 8;
    const size_t copyLen = static_cast<size_t>(rowLen < srcRow ? rowLen : srcRow);

    unsigned char* out = new unsigned char[static_cast<size_t>(rowLen * cutH)]();
    const unsigned char* src = data;
    for (int64_t row = 0; row < cutH; ++row) {
        unsigned char* dst = out + row * rowLen;
        memcpy(dst, src, copyLen);
        dst[rowLen - 1] &= lastMask;
        src += srcRow;
    }
    size->cx = cutW + (rem > 0 ? 8 - rem : 0);
    size->cy = cutH;
    return out;
}

// ---------------------------------------------------------------------------
// Owned texts
// ---------------------------------------------------------------------------

// The copy is made before the old value goes, so that a text pointing into
// the old value (member = copyText(member, member + n)) stays valid.
char* zorUtils::copyText(char* old, const char* text)
{
    char* copy = text ? newText(text, strlen(text)) : nullptr;
    delete[] old;
    return copy;
}

zorString* zorUtils::copyText(zorString* old, const char* text)
{
    zorString* copy = text ? new zorString(text) : nullptr;
    delete old;
    return copy;
}

zorString* zorUtils::copySecret(zorString* old, const char* text)
{
    zorString* copy = text ? new zorString(text) : nullptr;
    if (old && old->getValue())
        memset(old->getValue(), 0, static_cast<size_t>(old->getLength()));
    delete old;
    return copy;
}

// ---------------------------------------------------------------------------
// Secrets in parameter lists
// ---------------------------------------------------------------------------

const char* const zorUtils::MASKED_SECRET = "********";

char* zorUtils::maskPasswords(const char* parameters, bool oneArgument)
{
    if (!parameters)
        return nullptr;
    std::string in(parameters), out;
    if (oneArgument) {
        // One command-line argument: its value may hold blanks.
        out = maskWord(in);
        return newText(out.c_str(), out.size());
    }
    size_t i = 0;
    // Words are separated by white space, ";" and "&" (the forms in which
    // the API's name/value parameters are joined).
    auto separator = [](char c) {
        return isspace(static_cast<unsigned char>(c)) || c == ';' || c == '&';
    };
    while (i < in.size()) {
        if (separator(in[i])) {
            out += in[i++];
            continue;
        }
        size_t j = i;
        while (j < in.size() && !separator(in[j]))
            ++j;
        out += maskWord(in.substr(i, j - i));
        i = j;
    }
    return newText(out.c_str(), out.size());
}
