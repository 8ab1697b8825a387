#ifndef ZORTTFTESTSUPPORT_H
#define ZORTTFTESTSUPPORT_H

// TrueType material of the font parser tests: the reduced fixtures under
// tests/data/fonts, the fonts Debian installs (the benchmark reads them too), byte patches of a font's
// tables, tiny fonts assembled from table bytes, and a reader that holds a
// font in a memory stream with its table directory read.

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <utility>
#include <vector>

#include "zorException.h"
#include "zorIOStream.h"
#include "zorParser.h"
#include "zorTTFParser.h"

#ifdef VMR_TEST_DATA_DIR
inline std::string ttfFixture(const std::string& name)
{
    return std::string(VMR_TEST_DATA_DIR) + "/fonts/" + name;
}
#endif

// Every .ttf of the two installed families, sorted.
inline std::vector<std::string> ttfInstalledFonts()
{
    std::vector<std::string> out;
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation"})
    {
        DIR* d = opendir(dir);
        if (d == nullptr)
            continue;
        while (dirent* e = readdir(d))
        {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ttf") == 0)
                out.push_back(std::string(dir) + "/" + n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string be16(unsigned v)
{
    return std::string{(char)(v >> 8), (char)v};
}

inline std::string be32(unsigned long v)
{
    return be16((unsigned)(v >> 16) & 0xFFFF) + be16((unsigned)v & 0xFFFF);
}

inline unsigned long ttfGet32(const std::string& b, size_t at)
{
    return ((unsigned long)(unsigned char)b[at] << 24) | ((unsigned long)(unsigned char)b[at + 1] << 16) |
           ((unsigned long)(unsigned char)b[at + 2] << 8) | (unsigned char)b[at + 3];
}

// Position of the table record of tag in the directory; npos when missing.
inline size_t ttfRecord(const std::string& font, const char* tag)
{
    unsigned n = ((unsigned char)font[4] << 8) | (unsigned char)font[5];
    for (unsigned i = 0; i < n; i++)
    {
        if (font.compare(12 + 16 * i, 4, tag, 4) == 0)
            return 12 + 16 * i;
    }
    return std::string::npos;
}

inline size_t ttfTable(const std::string& font, const char* tag)
{
    return ttfGet32(font, ttfRecord(font, tag) + 8);
}

// The font with bytes written at an offset inside table tag.
inline std::string ttfPatch(std::string font, const char* tag, size_t at, const std::string& bytes)
{
    font.replace(ttfTable(font, tag) + at, bytes.size(), bytes);
    return font;
}

// A font of the given tables, in order, each padded to 4 bytes.
inline std::string ttfBuild(const std::vector<std::pair<std::string, std::string>>& tables)
{
    std::string head = be32(0x00010000) + be16((unsigned)tables.size()) + be16(0) + be16(0) + be16(0);
    std::string body;
    size_t offset = 12 + 16 * tables.size();
    for (const auto& t : tables)
    {
        head += t.first + be32(0) + be32(offset + body.size()) + be32(t.second.size());
        body += t.second;
        body.append((4 - body.size() % 4) % 4, '\0');
    }
    return head + body;
}

// The reason of an E120 (memory streams name themselves by address), or
// what else e was; deletes e.
inline std::string ttfReason(zorException* e)
{
    std::string m = e != nullptr && e->getExcMsg() != nullptr ? e->getExcMsg() : "(none)";
    delete e;
    size_t at = m.find(". Reason: ");
    return m.compare(0, 6, "E120: ") == 0 && at != std::string::npos ? m.substr(at + 10) : "not E120: " + m;
}

// A font in a memory stream, made the shared stream, with its directory read.
class ttfReader
{
public:
    explicit ttfReader(const std::string& bytes)
        : stream(reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())), (long)bytes.size()),
          previous(zorParser::pmIOStream)
    {
        zorParser::pmIOStream = &stream;
        parser.readTableDirectory();
    }
    ~ttfReader() { zorParser::pmIOStream = previous; }
    sfnt_table_directory* dir() { return parser.getDirectory(); }

    zorIOStream stream;
    zorTTFParser parser;

private:
    zorIOStream* previous;
};

#endif
