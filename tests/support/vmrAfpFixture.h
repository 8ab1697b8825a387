#ifndef VMRAFPFIXTURE_H
#define VMRAFPFIXTURE_H

// Small AFP fixtures built in a test: one structured field per call, so a
// print file reads as a list of fields.

#include <initializer_list>
#include <string>
#include <vector>

#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"

typedef std::vector<unsigned char> vmrBytes;

// Bytes from hex text; blanks are ignored.
inline vmrBytes vmrHex(const char* text)
{
    vmrBytes out;
    std::string digits;
    for (const char* p = text; *p; ++p)
        if (*p != ' ')
            digits += *p;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back((unsigned char)std::stoul(digits.substr(i, 2), nullptr, 16));
    return out;
}

// EBCDIC bytes of an ASCII text of letters, digits, blanks, '=', ',', '#'.
inline vmrBytes vmrEbcdic(const std::string& text)
{
    vmrBytes out;
    for (char c : text)
    {
        unsigned char e = 0x40;
        if (c >= 'A' && c <= 'I') e = (unsigned char)(0xC1 + (c - 'A'));
        else if (c >= 'J' && c <= 'R') e = (unsigned char)(0xD1 + (c - 'J'));
        else if (c >= 'S' && c <= 'Z') e = (unsigned char)(0xE2 + (c - 'S'));
        else if (c >= 'a' && c <= 'i') e = (unsigned char)(0x81 + (c - 'a'));
        else if (c >= 'j' && c <= 'r') e = (unsigned char)(0x91 + (c - 'j'));
        else if (c >= 's' && c <= 'z') e = (unsigned char)(0xA2 + (c - 's'));
        else if (c >= '0' && c <= '9') e = (unsigned char)(0xF0 + (c - '0'));
        else if (c == '=') e = 0x7E;
        else if (c == ',') e = 0x6B;
        else if (c == '#') e = 0x7B;
        out.push_back(e);
    }
    return out;
}

// One field with its X'5A': the id is the two bytes after X'D3'.
inline vmrBytes vmrField(unsigned int id, const vmrBytes& data = {})
{
    size_t length = 8 + data.size();
    vmrBytes out = {0x5A, (unsigned char)(length >> 8), (unsigned char)length, 0xD3,
                    (unsigned char)(id >> 8), (unsigned char)id, 0x00, 0x00, 0x00};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The same as text bytes, for inputs kept in a std::string.
inline std::string vmrFieldText(unsigned int id, const std::string& data = {})
{
    const size_t length = 8 + data.size();
    std::string out = {'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\xD3',
                       static_cast<char>(id >> 8), static_cast<char>(id & 0xFF), '\0', '\0', '\0'};
    return out + data;
}

// A triplet: length, identifier, data.
inline vmrBytes vmrTriplet(unsigned char id, const vmrBytes& data)
{
    vmrBytes out = {(unsigned char)(data.size() + 2), id};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline vmrBytes vmrJoin(std::initializer_list<vmrBytes> parts)
{
    vmrBytes out;
    for (const vmrBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Opens the run's log at file with the LoggingLevel list levels, so a test
// can read the parsers' log lines.
inline std::string vmrOpenLog(const std::string& file, const char* levels)
{
    zorGlobalDSPool::getSingleton()->getIni()->setLogLevel(levels);
    zorLogStream* log = zorGlobalDSPool::getSingleton()->getLogStream();
    log->setLogLevel(levels);
    log->open(file.c_str());
    return file;
}

#endif
