// The outline half of the AFP character set parser: the technology-specific
// objects that an outline set (technology 31, a Type 1 program; 30, a
// CID-keyed font) carries in its Font Patterns fields, collected across the
// fields they span and handed to the representation once whole.
#include "zorAFPFontParser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zorAFPCIDFontData.h"
#include "zorAFPFontRepresentation.h"
#include "zorAFPParser.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorUtils.h"

namespace {
// The header bytes of every object: total length, checksum and the
// identifier length.
constexpr int64_t kFixedHeader = 4 + 4 + 2;

struct EntityKind
{
    CID_FONT_ENTITY_TYPE kind;
    const char* extension;
};

EntityKind entityKind(const _afp_fng_result& r)
{
    switch (r.descriptorType) {
    case 1: {
        // The text is searched as a C string, so the last byte and anything
        // after a zero byte are left out.
        const size_t n = r.data.empty() ? 0 : r.data.size() - 1;
        const unsigned char* end = std::find(r.data.data(), r.data.data() + n, 0);
        static const char key[] = "beginrearrangedfont";
        if (std::search(r.data.data(), end, key, key + sizeof key - 1) != end)
            return {CID_FONT_ENTITY_RAF, ".raf"};
        return {CID_FONT_ENTITY_CMAP, ".cmap"};
    }
    case 5: return {CID_FONT_ENTITY_CID, ".cid"};
    case 6: return {CID_FONT_ENTITY_PFB, ".pfb"};
    case 7: return {CID_FONT_ENTITY_AFM, ".afm"};
    case 8: return {CID_FONT_ENTITY_DATA, ".dat"};
    default: return {CID_FONT_ENTITY_NONE, ""};
    }
}

// A name from the print file made fit to be a file name inside one folder:
// path separators, dots and control bytes become '_', so the name can never
// lead out of the folder.
std::string plainPart(const char* text)
{
    std::string out = text != nullptr ? text : "";
    for (char& c : out)
        if (c == '/' || c == '\\' || c == '.' || (unsigned char)c < 0x20)
            c = '_';
    return out;
}

void logPrecedence(zorLogStream* log, unsigned v)
{
    if (v == 0)
        log->logInfo("Technology-specific Object Descriptor: Precendence Code: 0x00 (0) - Primary");
    else if (v == 1)
        log->logInfo("Technology-specific Object Descriptor: Precendence Code: 0x01 (1) - Auxiliary");
}
} // namespace

void zorAFPFontParser::outlinePatterns()
{
    parseOFData(fngCount++, &fngResult);
    _afp_fng_result& r = fngResult;
    if (r.received < r.size)
        return; // the object goes on in the next FNG field
    if (representation->getPatTechId() == zorIPSFontRepresentation::PATTECH_CID_OUTLINE)
        processCIDData(&r);
    else
        processPFBData(&r);
    r.reset();
}

void zorAFPFontParser::endOfOutline()
{
    if (representation->getPatTechId() == zorIPSFontRepresentation::PATTECH_CID_OUTLINE &&
        representation->getCIDFontData() != nullptr)
        representation->getCIDFontData()->processRearrangedFont();
    // An object still incomplete is dropped: the font lacks it.
    fngResult.reset();
}

void zorAFPFontParser::parseOFData(int, _afp_fng_result* r)
{
    zorStructuredField* f = currentField;
    const long A = zorAFPParser::bytesLeft(f);
    if (r == nullptr || A <= 0)
        return;
    if (r->begun) {
        const long n = std::min<long>(A, (long)(r->size - r->received));
        const size_t at = r->data.size();
        r->data.resize(at + (size_t)n);
        f->getChars(reinterpret_cast<char*>(r->data.data() + at), (int)n);
        r->received += (uint32_t)n;
        return;
    }
    r->reset();
    zorLogStream* log = detail();
    // Too short for the lengths and the checksum: a cut header.
    if (A < kFixedHeader)
        return;
    const uint32_t total = f->getInt();
    if (log != nullptr)
        log->logInfo("Total length of the outline font object: 0x%08X (%d)", total - 4, (int)(total - 4));
    r->checksum = f->getInt();
    if (log != nullptr)
        log->logInfo("Checksum value for the technology specific object data: 0x%08X (%ld)", r->checksum,
                     (long)r->checksum);
    const unsigned n = f->getShort();
    if (log != nullptr)
        log->logInfo("Technology specific object identifier length 0x%x", n);
    // The identifier length counts its own two bytes.
    if (n < 2 || zorAFPParser::bytesLeft(f) < (long)n - 2)
        return;
    r->objectId = new char[n - 1];
    f->getChars(r->objectId, (int)n - 2);
    r->objectId[n - 2] = '\0';
    if (log != nullptr)
        log->logInfo("Technology specific object identifier: %s", r->objectId);
    int64_t header = kFixedHeader + (n - 2);
    if (representation->getPatTechId() == zorIPSFontRepresentation::PATTECH_CID_OUTLINE) {
        const int64_t read = readCIDDescriptor(r);
        if (read < 0)
            return;
        header += read;
    }
    // A total length below the header bytes would leave a negative data
    // length: the header is taken as cut, and nothing is stored.
    if ((int64_t)total < header) {
        if (log != nullptr)
            log->logInfo("Insufficient total length 0x%08X for the outline font object header of %ld bytes", total,
                         (long)header);
        r->reset();
        return;
    }
    r->size = (uint32_t)(total - header);
    r->begun = true;
    const long stored = std::min<long>(zorAFPParser::bytesLeft(f), (long)r->size);
    r->data.resize((size_t)stored);
    if (stored > 0)
        f->getChars(reinterpret_cast<char*>(r->data.data()), (int)stored);
    r->received = (uint32_t)stored;
}

int64_t zorAFPFontParser::readCIDDescriptor(_afp_fng_result* r)
{
    zorStructuredField* f = currentField;
    zorLogStream* log = detail();
    if (zorAFPParser::bytesLeft(f) < 2) {
        if (log != nullptr)
            log->logInfo("Insufficient SFI data for CID keyed font object descriptor length");
        return -1;
    }
    // The descriptor length counts its own two bytes.
    const unsigned d = f->getShort();
    const long body = (long)d - 2;
    static const int kFieldBytes[9] = {0, 7, 0, 0, 0, 5, 0, 0, 0};
    if (zorAFPParser::bytesLeft(f) < std::max(body, 1L)) {
        if (log != nullptr)
            log->logInfo("Insufficient SFI data for CID keyed font object descriptor");
        return -1;
    }
    const unsigned type = f->getByte();
    const long fields = type < 9 ? kFieldBytes[type] : 0;
    if (zorAFPParser::bytesLeft(f) < fields) {
        if (log != nullptr)
            log->logInfo("Insufficient SFI data for CID keyed font object descriptor");
        return -1;
    }
    r->descriptorType = (uint8_t)type;
    switch (type) {
    case 0:
        if (log != nullptr)
            log->logInfo("Technology-specific Object Descriptor: Type: 0x00 (0) - N/A");
        break;
    case 1: {
        r->precedenceCode = (uint8_t)f->getByte();
        r->linkageCode = (uint8_t)f->getByte();
        r->writingDirection = (uint8_t)f->getByte();
        r->gcsgid = (uint16_t)f->getShort();
        r->cpgid = (uint16_t)f->getShort();
        if (log == nullptr)
            break;
        log->logInfo("Technology-specific Object Descriptor: Type: 0x01 (1) - CMAP File");
        logPrecedence(log, r->precedenceCode);
        if (r->linkageCode == 0)
            log->logInfo("Technology-specific Object Descriptor: Linkage Code: 0x00 (0) - Linked");
        else if (r->linkageCode == 1)
            log->logInfo("Technology-specific Object Descriptor: Linkage Code: 0x01 (1) - Unlinked");
        static const char* const kDirections[4] = {"N/A", "Horizontal", "Vertical", "Both"};
        const unsigned w = r->writingDirection;
        log->logInfo("Technology-specific Object Descriptor: Writing Direction Code: 0x%02X (%d) - %s", w, (int)w,
                     w < 4 ? kDirections[w] : "Reserved");
        log->logInfo("Technology-specific Object Descriptor: IBM GCSGID of the CMAP: 0x%02X (%d)", r->gcsgid,
                     (int)r->gcsgid);
        log->logInfo("Technology-specific Object Descriptor: IBM CPGID of the CMAP: 0x%02X (%d)", r->cpgid,
                     (int)r->cpgid);
        break;
    }
    case 5:
        r->precedenceCode = (uint8_t)f->getByte();
        r->maxVy = (uint16_t)f->getShort();
        r->maxWy = (uint16_t)f->getShort();
        if (log == nullptr)
            break;
        log->logInfo("Technology-specific Object Descriptor: Type: 0x05 (5) - CID File");
        logPrecedence(log, r->precedenceCode);
        log->logInfo("Technology-specific Object Descriptor: Maximum V(y): 0x%02X (%d)", r->maxVy, (int)r->maxVy);
        log->logInfo("Technology-specific Object Descriptor: Maximum W(y): 0x%02X (%d)", r->maxWy, (int)r->maxWy);
        break;
    case 6:
    case 7:
    case 8:
        if (log != nullptr) {
            static const char* const kFiles[3] = {"PFB File", "AFM File", "Filename Map File"};
            log->logInfo("Technology-specific Object Descriptor: Type: 0x%02X (%d) - %s", type, (int)type,
                         kFiles[type - 6]);
        }
        break;
    default:
        if (log != nullptr)
            log->logInfo("Technology-specific Object Descriptor: Type: 0x%02X (%d) - Reserved", type, (int)type);
        break;
    }
    // A descriptor longer than its type's fields: the rest belongs to the
    // descriptor, not to the object data.
    const long extra = body - 1 - fields;
    if (extra > 0)
        f->skipBytes((int)extra);
    return 2 + 1 + fields + std::max(extra, 0L);
}

void zorAFPFontParser::processPFBData(_afp_fng_result* r)
{
    if (r == nullptr || representation == nullptr || r->data.empty() || r->size == 0)
        return;
    // A later object of the same font replaces this one.
    unsigned char* program = new unsigned char[r->data.size()];
    std::memcpy(program, r->data.data(), r->data.size());
    representation->setData(program, r->data.size(), false);
    writeDevTestFile(r, nullptr, ".pfb");
    std::vector<unsigned char>().swap(r->data);
    r->size = 0;
}

void zorAFPFontParser::processCIDData(_afp_fng_result* r)
{
    if (r == nullptr || representation == nullptr || r->data.empty() || r->size == 0 || r->objectId == nullptr)
        return;
    zorAFPCIDFontData* cid = representation->getCIDFontData();
    if (cid == nullptr) {
        cid = new zorAFPCIDFontData();
        representation->setCIDFontData(cid);
        cid->setLogStream(pmLogStream);
    }
    const EntityKind kind = entityKind(*r);
    writeDevTestFile(r, r->objectId, kind.extension);
    unsigned char* data = new unsigned char[r->data.size()];
    std::memcpy(data, r->data.data(), r->data.size());
    // The CID font data takes identifier and data; it refuses an object of
    // no known kind, which is dropped.
    if (cid->addCIDFontEntity(kind.kind, r->objectId, data, r->data.size()) == 0)
        r->objectId = nullptr;
    else
        delete[] data;
    std::vector<unsigned char>().swap(r->data);
    r->size = 0;
}

void zorAFPFontParser::writeDevTestFile(const _afp_fng_result* r, const char* objectId, const char* extension)
{
    if (devTestFolder.empty())
        return;
    const char* font = representation->getName() != nullptr ? representation->getName()
                                                             : representation->getAfpFontName();
    if (font == nullptr || *font == '\0')
        return;
    // Font name and object identifier come from the print file: both are
    // reduced to plain names, so the file stays inside the folder.
    std::string file = plainPart(font);
    if (objectId != nullptr)
        file += "_" + plainPart(objectId);
    file += extension;
    if (!zorUtils::isPlainFileName(file.c_str()))
        return;
    std::string path = devTestFolder;
    if (path.back() != '/')
        path += '/';
    path += file;
    zorUtils::writeFile(path.c_str(), r->data.data(), (unsigned long)r->data.size());
}
