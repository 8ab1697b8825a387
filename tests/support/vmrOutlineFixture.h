#ifndef VMROUTLINEFIXTURE_H
#define VMROUTLINEFIXTURE_H

// Outline AFP character sets built in a test: font programs laid behind the
// outline object header and cut into Font Patterns (FNG) fields, inside a
// character set with its control, orientation, position, index and name
// map records. Type 1 sets (technology 31) carry one program per object;
// CID-keyed sets (technology 30) carry CMap, rearranged-font, CID and PFB
// objects, each with its descriptor.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "vmrAfpFixture.h"
#include "vmrTestSupport.h"

namespace vmrOutline
{
const unsigned int BFN = 0xA889, EFN = 0xA989, FND = 0xA689, FNC = 0xA789, FNO = 0xAE89, FNP = 0xAC89, FNI = 0x8C89,
                   FNN = 0xAB89, FNG = 0xEE89;
const unsigned char TYPE1 = 0x1F, CID_KEYED = 0x1E;
// Metric units of a set: absolute (240 to the inch) or relative (1000 to
// the em, as outline fonts are made).
enum Units { ABSOLUTE_240, RELATIVE };

// The largest data of one structured field: its length is 16 bits and
// counts the 8 introducer bytes after X'5A'.
const size_t kMaxFieldData = 32759;

inline vmrBytes be16(unsigned v)
{
    return {(unsigned char)(v >> 8), (unsigned char)v};
}

inline vmrBytes be32(uint32_t v)
{
    return {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v};
}

inline vmrBytes ascii(const std::string& text)
{
    return vmrBytes(text.begin(), text.end());
}

// The object header: total length (counting its own 4 bytes), checksum,
// identifier length (counting its own 2 bytes), identifier, then for a
// CID-keyed object the descriptor behind its length. The total length is
// what a whole object declares; tests of damaged headers give their own.
inline vmrBytes object(const std::string& id, const vmrBytes& descriptor, const vmrBytes& data,
                       const vmrBytes& descriptorLength, uint32_t checksum = 0x12345678)
{
    const size_t total = 4 + 4 + 2 + id.size() + descriptorLength.size() + descriptor.size() + data.size();
    return vmrJoin({be32((uint32_t)total), be32(checksum), be16((unsigned)id.size() + 2), ascii(id), descriptorLength,
                    descriptor, data});
}

// A Type 1 object: the program (PFB bytes) behind the header.
inline vmrBytes type1Object(const std::string& id, const vmrBytes& program)
{
    return object(id, {}, program, {});
}

// A CID-keyed object: descriptor type and its fields, then the data.
inline vmrBytes cidObject(const std::string& id, const vmrBytes& descriptor, const vmrBytes& data)
{
    return object(id, descriptor, data, be16((unsigned)descriptor.size() + 2));
}

// Descriptors: type 1 CMap (precedence, linkage, writing direction,
// GCSGID, CPGID), type 5 CID file (precedence, maximum V(y) and W(y)),
// and the types without fields (0, 6 PFB, 7 AFM, 8 file name map).
inline vmrBytes cmapDescriptor(unsigned char precedence, unsigned char linkage, unsigned char direction,
                               unsigned gcsgid, unsigned cpgid)
{
    return vmrJoin({{0x01, precedence, linkage, direction}, be16(gcsgid), be16(cpgid)});
}

inline vmrBytes cidFileDescriptor(unsigned char precedence, unsigned maxVy, unsigned maxWy)
{
    return vmrJoin({{0x05, precedence}, be16(maxVy), be16(maxWy)});
}

inline vmrBytes typeDescriptor(unsigned char type)
{
    return {type};
}

// One object laid into FNG fields: the pieces give the data length of the
// fields in turn (the first holds at least the header); what is left after
// them goes into fields of the largest size.
inline vmrBytes patterns(const vmrBytes& object, const std::vector<size_t>& pieces = {})
{
    vmrBytes out;
    size_t at = 0;
    for (size_t n : pieces)
    {
        if (at >= object.size())
            break;
        n = std::min(n, object.size() - at);
        out = vmrJoin({out, vmrField(FNG, vmrBytes(object.begin() + (long)at, object.begin() + (long)(at + n)))});
        at += n;
    }
    while (at < object.size())
    {
        const size_t n = std::min(kMaxFieldData, object.size() - at);
        out = vmrJoin({out, vmrField(FNG, vmrBytes(object.begin() + (long)at, object.begin() + (long)(at + n)))});
        at += n;
    }
    return out;
}

// Several objects, each starting a field of its own and cut at the same
// pieces.
inline vmrBytes patternsOf(const std::vector<vmrBytes>& objects, const std::vector<size_t>& pieces = {})
{
    vmrBytes out;
    for (const vmrBytes& o : objects)
        out = vmrJoin({out, patterns(o, pieces)});
    return out;
}

// One character of the set: its GCGID and the PostScript name the FNN
// gives it (empty: none).
struct Char
{
    std::string gcgid;
    std::string psName;
    unsigned increment;
};

// The records of an outline set around the given FNG fields: BFN, FND,
// FNC (no pattern map, FNI groups of 28 bytes, FNN groups of 12), one 0°
// orientation, its position, one FNI group per character, one FNN map with
// the names, the patterns and EFN.
inline vmrBytes characterSet(const std::string& name, unsigned char technology, const std::vector<Char>& chars,
                             const vmrBytes& fngFields, Units units = ABSOLUTE_240)
{
    std::string face = "TeX Gyre Heros";
    face.resize(32, ' ');
    unsigned names = 0;
    for (const Char& c : chars)
        names += c.psName.empty() ? 0 : 1;
    const vmrBytes descriptor = vmrJoin({vmrEbcdic(face), {0x05, 0x05}, be16(120), be16(120), be16(80), be16(120),
                                         be16(100), be16(80), vmrHex("01 02 03"), vmrBytes(15, 0), be16(0),
                                         vmrBytes(10, 0), be16(0x0153), be16(2308)});
    const vmrBytes control =
        vmrJoin({{0x01, technology}, vmrHex(units == RELATIVE ? "00 00 0202 03E8 03E8" : "00 00 0000 0960 0960"),
                 be16(1000), be16(1000),
                 vmrHex("1A 1C 00 000000 16 00"), vmrHex("0000 0960 0960 00000000 000000 0C 00000000"), be16(names)});
    const vmrBytes orientation = vmrJoin({be16(0), be16(0), be16(40), be16(600), be16(300), be16(50), {0, 0}, be16(60),
                                          be16(0), be16(200), be16(30), be16(70), be16(0)});
    const vmrBytes position = vmrJoin({be16(0), be16(500), be16(700), be16(702), be16(9), vmrBytes(5, 0), {0, 0},
                                       be16(50), {0x80}, be16(100)});
    vmrBytes index;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        std::string id = chars[i].gcgid;
        id.resize(8, ' ');
        const unsigned inc = chars[i].increment;
        index = vmrJoin({index, vmrEbcdic(id), be16(inc), be16(700), be16((unsigned)-3), be16(0), be16((unsigned)i + 1),
                         be16(10), be16(inc - 20), be16(10), be16(0), be16(20)});
    }
    // The name map: a header of two id types (GCGID, then the names),
    // a 12-byte group per named character, then the names, each behind its
    // length byte (counting itself).
    vmrBytes groups, entries;
    const size_t entriesAt = 2 + 12 * names;
    for (const Char& c : chars)
    {
        if (c.psName.empty())
            continue;
        std::string id = c.gcgid;
        id.resize(8, ' ');
        groups = vmrJoin({groups, vmrEbcdic(id), be32((uint32_t)(entriesAt + entries.size()))});
        entries = vmrJoin({entries, {(unsigned char)(c.psName.size() + 1)}, ascii(c.psName)});
    }
    vmrBytes records = vmrJoin({vmrField(BFN, vmrEbcdic(name)), vmrField(FND, descriptor), vmrField(FNC, control),
                                vmrField(FNO, orientation), vmrField(FNP, position), vmrField(FNI, index)});
    if (names != 0)
        records = vmrJoin({records, vmrField(FNN, vmrJoin({{0x02, 0x03}, groups, entries}))});
    return vmrJoin({records, fngFields, vmrField(EFN, vmrEbcdic(name))});
}

// The characters of the sets below.
inline std::vector<Char> someChars()
{
    return {{"LA010000", "a", 556}, {"LB010000", "b", 556}, {"SP010000", "", 278}};
}

// A Type 1 program of the tex-gyre fonts (TeX Gyre Heros, GUST Font
// License), installed with the Debian package; empty when it is missing.
inline const char* texGyrePath()
{
    return "/usr/share/texmf/fonts/type1/public/tex-gyre/qhvr.pfb";
}

inline vmrBytes texGyreProgram()
{
    return ascii(vmrReadFile(texGyrePath()));
}

// A Type 1 set: the program as one object, cut at the given pieces.
inline vmrBytes type1Set(const vmrBytes& program, const std::vector<size_t>& pieces = {}, Units units = ABSOLUTE_240)
{
    return characterSet("CZHR0000", TYPE1, someChars(), patterns(type1Object("QHVR0000", program), pieces), units);
}

// A rearranged-font text mapping two ranges of two-byte codes onto the
// component fonts F0 and F1 (font 0 is the CID font itself).
inline std::string rearrangedFontText()
{
    return "%!PS-Adobe-3.0 Resource-CMap\n/CIDInit /ProcSet findresource begin\nStartRearrangedFont\n[\n/CIDFONT1\n"
           "/F0\n/F1\n] beginrearrangedfont\n2 usefont\n1 beginbfrange\n<8140> <817F> 0\nendbfrange\n1 usefont\n"
           "1 beginbfrange\n<4141> <415A> 65\nendbfrange\nendrearrangedfont\n";
}

// The objects of a CID-keyed set: the rearranged-font CMap, a plain CMap,
// a CID file and the two component fonts as PFB objects.
inline std::vector<vmrBytes> cidObjects(const vmrBytes& componentProgram)
{
    return {cidObject("RAF00001", cmapDescriptor(0, 0, 1, 1001, 300), ascii(rearrangedFontText())),
            cidObject("UNIH0001", cmapDescriptor(1, 1, 1, 1001, 300),
                      ascii("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\nendcmap\n")),
            cidObject("CIDFONT1", cidFileDescriptor(0, 880, 1000), ascii("%!PS-Adobe-3.0 Resource-CIDFont\n")),
            cidObject("F0", typeDescriptor(6), componentProgram), cidObject("F1", typeDescriptor(6), componentProgram)};
}

inline vmrBytes cidSet(const vmrBytes& componentProgram, const std::vector<size_t>& pieces = {})
{
    return characterSet("CZJR0000", CID_KEYED, someChars(), patternsOf(cidObjects(componentProgram), pieces));
}
} // namespace vmrOutline

#endif
